/*
 * Turns the argument strings of the screenshot tool into options, a usage error or a wish for
 * help. ParseShotArguments walks the arguments once, finds each name in kShotOptions and calls
 * that row's setter, which checks its value alone and writes into one shared Given. Rules between
 * options wait for CheckTogether after the last argument, so they hold in whatever order the
 * options come. ParseKeyScript, which the --keys setter uses, turns key names into the bytes a
 * keyboard would give. Reading ends at the first error or request for help.
 */
#include "hosts/shot/shot_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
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

// The limits, defaults and option names in this text are written by hand; a change to kMaxScale,
// kMaxAfterMs, kShotOptions or kNamedKeys has to be repeated here.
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
// Two bytes without a closing zero, so the table below has to give the length 2 itself; a view
// made from the bare pointer would read on past the array.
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

// Folds only A to Z, whatever the locale, and leaves bytes of UTF-8 sequences as they are. Names
// of different length are never equal, so "PgU" does not stand for PgUp.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The one code page 437 code of a name that is a single character in UTF-8, or -1.
int SingleCharacter(std::string_view name) {
  // The name must not be empty, which ParseKeyScript sees to before it calls. A single byte is its
  // own code and skips the Unicode lookup.
  if (name.size() == 1) return static_cast<std::uint8_t>(name[0]);
  const auto lead = static_cast<std::uint8_t>(name[0]);
  // The lead byte tells the length of the sequence. A continuation byte (0x80 to 0xBF) cannot lead
  // and gives 0, and a name longer or shorter than its sequence is not one character.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || name.size() != length) return -1;
  // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For "é", C3 A9, this leaves 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(name[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = code_point << 6 | (next & 0x3F);
  }
  return Cp437FromUnicode(code_point);
}

// The digits must fill the whole text: "12x", "+5", " 5" and a number too large for 64 bits all
// give nothing. A leading minus is read, so callers check the lower bound themselves.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

}  // namespace

std::variant<std::vector<ScriptKey>, UsageError> ParseKeyScript(std::string_view script) {
  std::vector<ScriptKey> keys;
  // An empty script is valid and types nothing; without this line the loop would report an empty
  // key name.
  if (script.empty()) return keys;
  for (std::size_t start = 0;;) {
    // After the last name find returns npos, which min turns into the script's size; that value is
    // also what ends the loop below.
    const std::size_t comma = std::min(script.find(',', start), script.size());
    const std::string_view name = script.substr(start, comma - start);
    // Catches a leading, doubled or trailing comma. In "Enter," the second round starts at 6, the
    // script's size, and finds an empty name. As a comma always separates, it cannot be typed as a
    // key itself.
    if (name.empty()) {
      return UsageError{"an empty key name in \"" + std::string(script) +
                        "\" (the names are separated by single commas)"};
    }
    // Named keys are tried first. None of them is a single character, so "u" still types the
    // letter, in the case it was written.
    const auto named = std::ranges::find_if(
        kNamedKeys, [name](const NamedKey& k) { return SameName(k.name, name); });
    if (named != kNamedKeys.end()) {
      keys.push_back({std::string(name), std::string(named->codes)});
    } else if (const int code = SingleCharacter(name); code > 0) {
      // Codes above 127 may turn negative as char; whoever types them has to cast back to an
      // unsigned byte. Code 0 is refused together with -1 by the test above.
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

namespace {

// What the options read so far have set: the options themselves, and what the checks of
// which options go together need beside them.
struct Given {
  ShotOptions options;
  // Flags for options whose value cannot show that they were given: "--dir .", "--keys=" and
  // "--scale 1" leave the same values as the defaults. The optional fields after_ms and draw need
  // none.
  bool dir = false, keys = false, scale = false;
  std::vector<std::string_view> outputs;  // --png, --text and --ansi, as often as given
  std::vector<std::string_view> moments;  // --at-end and --every-frame, as often as given
};

using Set = std::optional<UsageError> (*)(Given& given, std::string_view name,
                                          std::string_view value);

// Given twice, the last folder wins. The text is copied, so the options do not depend on the
// argument strings staying alive.
std::optional<UsageError> SetDir(Given& given, std::string_view, std::string_view folder) {
  if (folder.empty()) return UsageError{"--dir needs a folder"};
  given.options.dir = std::string(folder);
  given.dir = true;
  return std::nullopt;
}

std::optional<UsageError> SetKeys(Given& given, std::string_view, std::string_view script) {
  auto parsed = ParseKeyScript(script);
  if (auto* error = std::get_if<UsageError>(&parsed)) return *error;
  given.options.keys = std::move(std::get<std::vector<ScriptKey>>(parsed));
  // Set for an empty script too, so that --draw refuses "--keys=" as it does any other script.
  given.keys = true;
  return std::nullopt;
}

std::optional<UsageError> SetMoment(Given& given, std::string_view name, std::string_view) {
  given.moments.push_back(name);
  // A later moment overwrites an earlier one here; the list above keeps both, and CheckTogether
  // refuses them if they differ.
  given.options.moment = name == "--at-end" ? ShotMoment::kAtEnd : ShotMoment::kEveryFrame;
  return std::nullopt;
}

std::optional<UsageError> SetAfter(Given& given, std::string_view, std::string_view number) {
  const auto ms = WholeNumber(number);
  if (!ms || *ms < 0 || *ms > kMaxAfterMs) {
    return UsageError{"--after takes a whole number of milliseconds from 0 to " +
                      std::to_string(kMaxAfterMs)};
  }
  // Zero is a valid delay and differs from an absent one, so later checks ask whether the optional
  // holds a value, not whether it is nonzero.
  given.options.after_ms = *ms;
  return std::nullopt;
}

std::optional<UsageError> SetScale(Given& given, std::string_view, std::string_view number) {
  const auto n = WholeNumber(number);
  if (!n || *n < 1 || *n > kMaxScale) {
    return UsageError{"--scale takes a whole number from 1 to " + std::to_string(kMaxScale)};
  }
  // The range check above has to come first: it makes the narrowing from 64 bits harmless.
  given.options.scale = static_cast<int>(*n);
  given.scale = true;
  return std::nullopt;
}

std::optional<UsageError> SetAspect(Given& given, std::string_view, std::string_view) {
  given.options.aspect = true;
  return std::nullopt;
}

std::optional<UsageError> SetDraw(Given& given, std::string_view, std::string_view file) {
  if (file.empty()) return UsageError{"--draw needs a file"};
  given.options.draw = std::string(file);
  return std::nullopt;
}

// Shared by the three output options; the name picks the format. Each use is recorded, so even
// "--png a --png b" counts as two outputs and is refused later, unlike a repeated moment.
std::optional<UsageError> SetOutput(Given& given, std::string_view name, std::string_view file) {
  if (file.empty()) return UsageError{std::string(name) + " needs a file"};
  given.outputs.push_back(name);
  given.options.format = name == "--png"    ? ShotFormat::kPng
                         : name == "--text" ? ShotFormat::kText
                                            : ShotFormat::kAnsi;
  given.options.output = std::string(file);
  return std::nullopt;
}

// An option: its name, whether it takes a value, and what it sets.
struct ShotOption {
  std::string_view name;
  bool takes_value;
  Set set;
};
// The size must equal the number of rows. A spare row would have an empty name and a null setter,
// and an empty argument would match it and call through null. Help is not listed, because
// ParseShotArguments answers it before the lookup.
constexpr std::array<ShotOption, 11> kShotOptions = {{
    {"--dir", true, SetDir},
    {"--keys", true, SetKeys},
    {"--at-end", false, SetMoment},
    {"--every-frame", false, SetMoment},
    {"--after", true, SetAfter},
    {"--png", true, SetOutput},
    {"--scale", true, SetScale},
    {"--aspect", false, SetAspect},
    {"--text", true, SetOutput},
    {"--ansi", true, SetOutput},
    {"--draw", true, SetDraw},
}};

// An argument as given: "--NAME=VALUE" is the name and its value attached.
struct Argument {
  std::string_view name;
  // An empty value and no value differ: "--dir=" attaches an empty text, while "--dir" leaves this
  // unset and takes the next argument.
  std::optional<std::string_view> attached;
};
Argument SplitAttached(std::string_view arg) {
  // Only the first '=' splits, so "--dir=a=b" names the folder "a=b". Arguments without the two
  // dashes stay whole.
  if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
    return {arg.substr(0, eq), arg.substr(eq + 1)};
  }
  return {arg, std::nullopt};
}

// The value of an option: the one attached to it, or else the next argument, which is then
// taken; none (an empty one) for an option that takes no value.
std::variant<std::string_view, UsageError> ValueOf(const ShotOption& option,
                                                   const Argument& argument,
                                                   std::span<const std::string_view> args,
                                                   std::size_t& i) {
  if (!option.takes_value) {
    if (argument.attached) return UsageError{std::string(argument.name) + " takes no value"};
    return std::string_view{};
  }
  // An empty attached value is passed on; the setter decides whether it will do.
  if (argument.attached) return *argument.attached;
  // Moves the caller's index on, so the loop does not read the value as an option. The next
  // argument is taken whatever it looks like: "--dir --help" names a folder and shows no help.
  if (i + 1 < args.size()) return args[++i];
  return UsageError{std::string(argument.name) + " needs a value"};
}

// Of the options that run the program, the first in this order that is given, or nullptr.
const char* RunningOption(const Given& given) {
  if (given.dir) return "--dir";
  if (given.keys) return "--keys";
  if (given.options.after_ms) return "--after";
  if (given.options.moment == ShotMoment::kAtEnd) return "--at-end";
  if (given.options.moment == ShotMoment::kEveryFrame) return "--every-frame";
  return nullptr;
}

// The options that go together only in some ways, checked once all are read, in this order.
std::optional<UsageError> CheckTogether(const Given& given) {
  const ShotOptions& options = given.options;
  if (given.outputs.empty()) {
    return UsageError{"no output: give --png FILE, --text FILE or --ansi FILE"};
  }
  if (given.outputs.size() > 1) {
    return UsageError{"one output at a time: " + std::string(given.outputs[0]) + " and " +
                      std::string(given.outputs[1]) + " were both given"};
  }
  // A moment given again is the same moment; any other with it is a contradiction.
  if (std::ranges::adjacent_find(given.moments, std::not_equal_to{}) != given.moments.end()) {
    return UsageError{"--at-end and --every-frame exclude each other"};
  }
  // Only --at-end clashes with a delay; --every-frame may be combined with --after.
  if (options.moment == ShotMoment::kAtEnd && options.after_ms) {
    return UsageError{"--at-end and --after exclude each other"};
  }
  // Needs to run after all arguments are read, as "--scale 2 --text FILE" names the scale before
  // the format is known.
  if (options.format != ShotFormat::kPng && (given.scale || options.aspect)) {
    return UsageError{std::string(given.scale ? "--scale" : "--aspect") + " goes with --png only"};
  }
  if (const char* with = options.draw ? RunningOption(given) : nullptr) {
    return UsageError{std::string("--draw draws a file without running the program: ") + with +
                      " does not go with it"};
  }
  return std::nullopt;
}

}  // namespace

// Each argument in its order, read by the table of options; help as soon as it is asked
// for, and the first thing wrong as the error.
std::variant<ShotOptions, UsageError, HelpWanted> ParseShotArguments(
    std::span<const std::string_view> args) {
  Given given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Argument argument = SplitAttached(args[i]);
    // Comes before the table lookup, so help needs no valid output. An error in an earlier
    // argument still wins, as it has already returned.
    if (argument.name == "--help" || argument.name == "-h") return HelpWanted{};
    // The match is exact, with case and without abbreviations. A bare file name is unknown too,
    // since outputs are given only as option values.
    const auto option = std::ranges::find(kShotOptions, argument.name, &ShotOption::name);
    if (option == kShotOptions.end()) {
      return UsageError{"unknown argument \"" + std::string(args[i]) + "\""};
    }
    const auto value = ValueOf(*option, argument, args, i);
    if (const auto* error = std::get_if<UsageError>(&value)) return *error;
    // Passes the table's name, not the argument's: Given keeps views of it, and the table's
    // literals live as long as the program.
    if (auto error = option->set(given, option->name, std::get<std::string_view>(value))) {
      return *error;
    }
  }
  if (auto error = CheckTogether(given)) return *error;
  return std::move(given.options);
}

}  // namespace rivex
