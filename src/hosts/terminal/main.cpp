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

}  // namespace

int main(int argc, char** argv) {
  const rivex::CommandLine line =
      rivex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
  // The folder DOS reads: a folder is entered below; an archive is opened and its directory
  // read here, so that a damaged one ends before the terminal is taken.
  std::unique_ptr<rivex::DosFolder> folder;
  const rivex::ZipFolder* archive = nullptr;
  bool enter_folder = false;
  if (!line.path.empty()) {
    struct stat st {};
    if (stat(line.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      enter_folder = true;
    } else {
      try {
        auto opened = rivex::OpenArchive(line.path);
        archive = opened.get();
        folder = std::move(opened);
      } catch (const rivex::ArchiveError& e) {
        return UsageError(e.what());
      }
    }
  }
  if (!rivex::Tty::StandardStreamsAreTerminals()) {
    std::fputs("rivex: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  if (!TerminalCanShowScreens()) {
    std::fputs("rivex: this terminal cannot show a full screen (TERM is dumb or not set)\n",
               stderr);
    return 1;
  }
  // The program sees one DOS folder: the archive's, or the current one.
  if (enter_folder && chdir(line.path.c_str()) != 0) {
    return UsageError("'" + line.path + "': " + std::strerror(errno));
  }
  try {
    rivex::TerminalHost host(rivex::TerminalHost::OptionsFromEnvironment());
    try {
      rivex::Machine machine(host, {}, std::move(folder));
      rivex::Program program(machine);
      const int status = program.Run();
      host.Finish(machine.CurrentFrame(), status);
      // The report has gone with the screen: what it said stays on stderr.
      if (status != 0) Say(rivex::FailureMessage(status, machine.dos.FileAtExit()));
      // Members left out of the archive's folder, and members that could not be read.
      if (archive != nullptr) {
        for (const std::string& note : archive->Notes()) Say(note);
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
