// build/rivex: the magazine reader in a terminal. The exit status is the program's exit
// code, or 128 + the number of the signal that ended it; kUsageStatus for a command line it
// cannot follow, 1 where there is no terminal to show the screen on.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/issue_catalogue.h"
#include "core/program.h"
#include "hosts/archive/zip_folder.h"
#include "hosts/messages/message_text.h"
#include "hosts/messages/program_end.h"
#include "hosts/terminal/command_line.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tty.h"
#include "platform/machine.h"
#include "writers/menu_frame.h"

#ifndef RIVEX_BUILD_VERSION
#define RIVEX_BUILD_VERSION "unknown"
#endif

namespace {

// Whether TERM names a terminal that can show a full screen.
bool TerminalCanShowScreens() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// A message names the user's paths: none of their bytes reaches the terminal raw.
void Say(const std::string& message) {
  std::fprintf(stderr, "rivex: %s\n", rivex::VisibleText(message).c_str());
}

int UsageError(const std::string& problem) {
  Say(problem);
  std::fprintf(stderr, "%s\n", rivex::kUsageLine);
  return rivex::kUsageStatus;
}

// Once the terminal is given back after a run in a folder that holds no issue (the menu was
// empty), says so, and where the sample magazine installed with the reader is: in
// share/rivex/examples beside the bin/ the program runs from.
void SayWhenNoIssueWasFound(rivex::Machine& machine) {
  if (machine.dos.FindFirst(rivex::kIssueSearchPattern, rivex::kIssueSearchAttributes).error == 0) {
    return;
  }
  Say("no issue (ZYRAN.0nn) in the folder read");
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path sample =
      program.parent_path().parent_path() / "share" / "rivex" / "examples";
  if (!error && std::filesystem::is_directory(sample, error)) {
    Say("to read the sample magazine: rivex " + sample.string());
  }
}

// What the command line asks for other than reading: help, the version or a usage error,
// with the exit status; nothing for a reading.
std::optional<int> AnswerWithoutReading(const rivex::CommandLine& line) {
  switch (line.action) {
    case rivex::CommandLine::Action::kHelp:
      std::fputs(rivex::kHelpText, stdout);
      return 0;
    case rivex::CommandLine::Action::kVersion:
      std::printf("%s %s\nbuild %s\n", std::string(rivex::ProgramName.view()).c_str(),
                  std::string(rivex::ProgramVersion.view()).c_str(), RIVEX_BUILD_VERSION);
      return 0;
    case rivex::CommandLine::Action::kUsageError:
      return UsageError(line.error);
    case rivex::CommandLine::Action::kRead:
      break;
  }
  return std::nullopt;
}

// The magazine named on the command line: a folder, entered once the terminal is known to
// show screens, or an archive, opened and its directory read here, so that a damaged one ends
// before the terminal is taken. Nothing named: the current folder.
struct Magazine {
  std::unique_ptr<rivex::DosFolder> folder;  // an archive's, or none for the current folder
  const rivex::ZipFolder* archive = nullptr;
  bool enter_folder = false;
};

// The magazine at `path`; throws ArchiveError for an archive that cannot be read.
Magazine FindMagazine(const std::string& path) {
  Magazine magazine;
  if (path.empty()) return magazine;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    magazine.enter_folder = true;
  } else {
    auto opened = rivex::OpenArchive(path);
    magazine.archive = opened.get();
    magazine.folder = std::move(opened);
  }
  return magazine;
}

std::vector<std::string> ArchiveNotes(const Magazine& magazine) {
  return magazine.archive != nullptr ? magazine.archive->Notes() : std::vector<std::string>();
}

// Why the program's standard streams cannot show the screen, if they cannot.
std::optional<std::string> WhyNoScreen() {
  if (!rivex::Tty::StandardStreamsAreTerminals()) {
    return "standard input and output must be a terminal";
  }
  if (!TerminalCanShowScreens())
    return "this terminal cannot show a full screen (TERM is dumb or not set)";
  return std::nullopt;
}

// The program run in the terminal on the magazine; what stays to say goes to stderr once the
// terminal is given back.
int ReadInTerminal(Magazine magazine) {
  try {
    rivex::TerminalHost host(rivex::TerminalHost::OptionsFromEnvironment());
    try {
      rivex::Machine machine(host, {}, std::move(magazine.folder));
      rivex::Program program(machine);
      const int status = program.Run();
      host.Finish(machine.CurrentFrame(), status);
      // The report has gone with the screen: what it said stays on stderr.
      for (const std::string& words :
           rivex::WordsAfterTheRun(status, machine.dos.FileAtExit(), ArchiveNotes(magazine))) {
        Say(words);
      }
      SayWhenNoIssueWasFound(machine);
      return status;
    } catch (const rivex::TerminalSignalled& ended) {
      host.Leave();
      return 128 + ended.signal;
    }
  } catch (const std::exception& e) {  // the host has given the terminal back by now
    Say(e.what());
  } catch (...) {
    std::fputs("rivex: unexpected failure\n", stderr);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const rivex::CommandLine line =
      rivex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const std::optional<int> status = AnswerWithoutReading(line)) return *status;
  Magazine magazine;
  try {
    magazine = FindMagazine(line.path);
  } catch (const rivex::ArchiveError& e) {
    return UsageError(e.what());
  }
  if (const std::optional<std::string> why = WhyNoScreen()) {
    std::fprintf(stderr, "rivex: %s\n", why->c_str());
    return 1;
  }
  // The program sees one DOS folder: the archive's, or the current one.
  if (magazine.enter_folder && chdir(line.path.c_str()) != 0) {
    return UsageError("'" + line.path + "': " + std::strerror(errno));
  }
  return ReadInTerminal(std::move(magazine));
}
