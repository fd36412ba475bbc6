#include "hosts/shot/shot_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "hosts/headless/headless_host.h"
#include "hosts/look/cp437.h"
#include "platform/key_codes.h"

namespace rivex {

const char* const kShotUsage =
    "usage: rivex-shot [--dir DIR] [--keys KEYS] [--at-end | --every-frame]\n"
    "                  [--after MS] [--scale N] [--aspect] OUTPUT\n"
    "       rivex-shot --draw ANSI-FILE [--scale N] [--aspect] OUTPUT\n"
    "       rivex-shot -h | --help\n"
    "where OUTPUT is one of --png FILE, --text FILE, --ansi FILE\n";

const char* const kShotHelp =
    "Runs the magazine reader in DIR (default: the current folder) on a virtual\n"
    "clock, types the keys, and writes what the screen shows.\n"
    "\n"
    "  --dir DIR       the folder of the magazine\n"
    "  --keys KEYS     keys to type, separated by commas: Up, Down, PgUp, PgDn, Home,\n"
    "                  End, Enter, Esc, or a single character (\"Enter,Down,Enter\")\n"
    "  (default)       the screen once the program waits for the key after the last\n"
    "  --at-end        after the keys, Esc until the program ends: the screen it\n"
    "                  leaves\n"
    "  --every-frame   FILE-0001, FILE-0002, ...: every frame that shows something\n"
    "                  new\n"
    "  --after MS      the screen MS milliseconds of the program's time after the\n"
    "                  last key (0 to 3600000)\n"
    "  --png FILE      the VGA's picture, 720x400 (or 320x200 for the logo)\n"
    "  --scale N       the picture N times as large (1 to 8)\n"
    "  --aspect        the shape of the VGA's 4:3 screen: 720x540, 640x480\n"
    "  --text FILE     the 25 rows in UTF-8\n"
    "  --ansi FILE     the 25 rows in truecolor, for `cat` in a terminal\n"
    "  --draw FILE     draws an ANSI file on a cleared screen as the title art is\n"
    "                  drawn, without its SAUCE record, and writes that screen\n"
    "                  instead; the file is a regular file of at most 1 MiB\n"
    "  -h, --help      this text\n"
    "\n"
    "An option's value may also be given as --NAME=VALUE.\n"
    "Exit status: 0 written, 1 not written (the message says why), 2 a usage error.\n";

namespace {

constexpr int kMaxScale = 8;
constexpr std::int64_t kMaxAfterMs = 3'600'000;

struct NamedKey {
  std::string_view name;
  std::string_view codes;
};
constexpr char kHomeCodes[] = {static_cast<char>(keys::kExtended), static_cast<char>(keys::kHome)};
constexpr char kEndCodes[] = {static_cast<char>(keys::kExtended), static_cast<char>(keys::kEnd)};
const std::array<NamedKey, 8> kNamedKeys = {{
    {"Up", HeadlessHost::kUp},
    {"Down", HeadlessHost::kDown},
    {"PgUp", HeadlessHost::kPageUp},
    {"PgDn", HeadlessHost::kPageDown},
    {"Home", {kHomeCodes, 2}},
    {"End", {kEndCodes, 2}},
    {"Enter", HeadlessHost::kEnter},
    {"Esc", HeadlessHost::kEsc},
}};

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The one code page 437 code of a name that is a single character in UTF-8, or -1.
int SingleCharacter(std::string_view name) {
  if (name.size() == 1) return static_cast<std::uint8_t>(name[0]);
  const auto lead = static_cast<std::uint8_t>(name[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || name.size() != length) return -1;
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(name[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = code_point << 6 | (next & 0x3F);
  }
  return Cp437FromUnicode(code_point);
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

}  // namespace

std::variant<std::vector<ScriptKey>, UsageError> ParseKeyScript(std::string_view script) {
  std::vector<ScriptKey> keys;
  if (script.empty()) return keys;
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(script.find(',', start), script.size());
    const std::string_view name = script.substr(start, comma - start);
    if (name.empty()) {
      return UsageError{"an empty key name in \"" + std::string(script) +
                        "\" (the names are separated by single commas)"};
    }
    const auto named = std::ranges::find_if(
        kNamedKeys, [name](const NamedKey& k) { return SameName(k.name, name); });
    if (named != kNamedKeys.end()) {
      keys.push_back({std::string(name), std::string(named->codes)});
    } else if (const int code = SingleCharacter(name); code > 0) {
      keys.push_back({std::string(name), std::string(1, static_cast<char>(code))});
    } else {
      return UsageError{"unknown key name \"" + std::string(name) +
                        "\" (known: Up, Down, PgUp, PgDn, Home, End, Enter, Esc, or a single "
                        "character)"};
    }
    if (comma == script.size()) break;
    start = comma + 1;
  }
  return keys;
}

std::variant<ShotOptions, UsageError, HelpWanted> ParseShotArguments(
    std::span<const std::string_view> args) {
  ShotOptions options;
  bool have_dir = false, have_keys = false, have_scale = false;
  std::vector<std::string_view> outputs;
  std::vector<std::string_view> moments;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> attached;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      attached = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const auto value = [&]() -> std::optional<std::string_view> {
      if (attached) return attached;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    const auto takes_no_value = [&]() -> std::optional<UsageError> {
      if (attached) return UsageError{std::string(arg) + " takes no value"};
      return std::nullopt;
    };

    if (arg == "--help" || arg == "-h") return HelpWanted{};
    if (arg == "--at-end" || arg == "--every-frame" || arg == "--aspect") {
      if (auto e = takes_no_value()) return *e;
      if (arg == "--aspect") {
        options.aspect = true;
      } else {
        moments.push_back(arg);
        options.moment = arg == "--at-end" ? ShotMoment::kAtEnd : ShotMoment::kEveryFrame;
      }
      continue;
    }
    const bool known = arg == "--dir" || arg == "--keys" || arg == "--after" || arg == "--scale" ||
                       arg == "--draw" || arg == "--png" || arg == "--text" || arg == "--ansi";
    if (!known) return UsageError{"unknown argument \"" + std::string(args[i]) + "\""};
    const std::optional<std::string_view> v = value();
    if (!v) return UsageError{std::string(arg) + " needs a value"};

    if (arg == "--dir") {
      if (v->empty()) return UsageError{"--dir needs a folder"};
      options.dir = std::string(*v);
      have_dir = true;
    } else if (arg == "--keys") {
      auto parsed = ParseKeyScript(*v);
      if (auto* error = std::get_if<UsageError>(&parsed)) return *error;
      options.keys = std::move(std::get<std::vector<ScriptKey>>(parsed));
      have_keys = true;
    } else if (arg == "--after") {
      const auto ms = WholeNumber(*v);
      if (!ms || *ms < 0 || *ms > kMaxAfterMs) {
        return UsageError{"--after takes a whole number of milliseconds from 0 to " +
                          std::to_string(kMaxAfterMs)};
      }
      options.after_ms = *ms;
    } else if (arg == "--scale") {
      const auto n = WholeNumber(*v);
      if (!n || *n < 1 || *n > kMaxScale) {
        return UsageError{"--scale takes a whole number from 1 to " + std::to_string(kMaxScale)};
      }
      options.scale = static_cast<int>(*n);
      have_scale = true;
    } else if (arg == "--draw") {
      if (v->empty()) return UsageError{"--draw needs a file"};
      options.draw = std::string(*v);
    } else {
      if (v->empty()) return UsageError{std::string(arg) + " needs a file"};
      outputs.push_back(arg);
      options.format = arg == "--png"    ? ShotFormat::kPng
                       : arg == "--text" ? ShotFormat::kText
                                         : ShotFormat::kAnsi;
      options.output = std::string(*v);
    }
  }

  if (outputs.empty()) return UsageError{"no output: give --png FILE, --text FILE or --ansi FILE"};
  if (outputs.size() > 1) {
    return UsageError{"one output at a time: " + std::string(outputs[0]) + " and " +
                      std::string(outputs[1]) + " were both given"};
  }
  if (moments.size() > 1 && moments[0] != moments[1]) {
    return UsageError{"--at-end and --every-frame exclude each other"};
  }
  if (options.moment == ShotMoment::kAtEnd && options.after_ms) {
    return UsageError{"--at-end and --after exclude each other"};
  }
  if (options.format != ShotFormat::kPng && (have_scale || options.aspect)) {
    return UsageError{std::string(have_scale ? "--scale" : "--aspect") + " goes with --png only"};
  }
  if (options.draw) {
    const char* with = have_dir                                    ? "--dir"
                       : have_keys                                 ? "--keys"
                       : options.after_ms                          ? "--after"
                       : options.moment == ShotMoment::kAtEnd      ? "--at-end"
                       : options.moment == ShotMoment::kEveryFrame ? "--every-frame"
                                                                   : nullptr;
    if (with)
      return UsageError{std::string("--draw draws a file without running the program: ") + with +
                        " does not go with it"};
  }
  return options;
}

}  // namespace rivex
