// build/rivex-shot run as a process, as a user runs it: its arguments, its exit status and
// what it says; and the files it writes, read back.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/messages/message_text.h"

namespace rivex::testing {

inline const std::string kExamples = std::string(RIVEX_SOURCE_DIR) + "/examples";

struct ToolRun {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out, err;
};

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs rivex-shot in the current folder with `args`; a run still going after
// `seconds_allowed` is ended and does not exit normally.
inline ToolRun RunShotTool(const std::vector<std::string>& args, unsigned seconds_allowed = 300) {
  const std::filesystem::path out_file =
      std::filesystem::temp_directory_path() / ("rivex-shot-out-" + std::to_string(getpid()));
  const std::filesystem::path err_file = out_file.string() + "-err";
  const std::string binary = std::string(RIVEX_BINARY_DIR) + "/rivex-shot";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    alarm(seconds_allowed);  // kept across execv: a tool that blocks is ended
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = FileText(out_file);
  run.err = FileText(err_file);
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  return run;
}

// Whether every line of `text` is printable UTF-8: nothing a terminal would obey.
inline bool OnlyVisibleLines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (VisibleText(line) != line) return false;
    start = end + 1;
  }
  return true;
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rivex::testing
