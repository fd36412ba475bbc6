// The command line of build/rivex-shot: what to run, which keys to type, when to take the
// picture and where to write it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rivex {

enum class ShotFormat { kPng, kText, kAnsi };

// When the picture is taken.
enum class ShotMoment {
  kSettled,     // the program waits for a key once the script has been typed
  kAtEnd,       // Esc after the script until the program ends: what it leaves
  kEveryFrame,  // a numbered file for every frame that shows something new
};

// One key of a script: its name as given, and its codes as the keyboard gives them.
struct ScriptKey {
  std::string name;
  std::string codes;
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

struct ShotOptions {
  std::string dir = ".";
  std::vector<ScriptKey> keys;
  ShotMoment moment = ShotMoment::kSettled;
  std::optional<std::int64_t> after_ms;  // the picture this long after the last key
  int scale = 1;
  bool aspect = false;
  std::optional<std::string> draw;  // an ANSI file to draw instead of running the program
  ShotFormat format = ShotFormat::kPng;
  std::string output;
};

struct UsageError {
  std::string message;
};
struct HelpWanted {};

// The key script "Enter,Down,PgDn,q": the names Up, Down, PgUp, PgDn, Home, End, Enter and
// Esc (in any case) and single characters. An unknown name is an error that names it.
std::variant<std::vector<ScriptKey>, UsageError> ParseKeyScript(std::string_view script);

std::variant<ShotOptions, UsageError, HelpWanted> ParseShotArguments(
    std::span<const std::string_view> args);

extern const char* const kShotUsage;
extern const char* const kShotHelp;

}  // namespace rivex
