// How a host that runs the program in a process says how it ended: the line a failure
// leaves on standard error once the screen is gone, and the exit statuses of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivex {

// A command line the host cannot follow: EX_USAGE of <sysexits.h>, the number Unix programs
// give a wrong command line. The other statuses are the program's exit code (a DOS error
// number: 2 to 5 for files and paths, 100 to 104 for reads, 203 for memory; DOS gives 64 only
// for a lost network name, which no folder or archive read here can give), 1 where there is
// nothing to show the program on, and 128 + n for a signal.
inline constexpr int kUsageStatus = 64;

// The program's exit code in words, after the name of the file whose operation failed
// (none when `file` is empty): "ZYRAN.003: file not found (error 2)". The file's name is
// made visible.
std::string FailureMessage(int exit_code, std::string_view file);

// What a run leaves to say, line by line, once the screen is gone: the failure in words when
// the program ended with one (`file` the one concerned), then what the archive read noted
// of members it left out or could not read.
std::vector<std::string> WordsAfterTheRun(int status, std::string_view file,
                                          const std::vector<std::string>& archive_notes);

}  // namespace rivex
