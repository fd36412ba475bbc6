// The command line of rivex-shot: key names and their codes, and the usage errors, which
// name what is wrong and end with status 2 before anything runs.
#include "hosts/shot/shot_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shot/shot_tool.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace testing;

// Checks how the arguments of rivex-shot become options, in three layers. CodesOf runs the key
// script parser alone and keeps the code of each key; Parse runs the whole argument list and hands
// back a variant of options, usage error or help. The tests ask which alternative the variant
// holds before they read it, and tables of cases pair a command line with the words its error must
// have. The last test starts the tool as a process, to see the same errors come out as a status
// and as text on stderr.
std::vector<std::string> CodesOf(std::string_view script) {
  auto parsed = ParseKeyScript(script);
  // A script that does not parse fails the test here but does not stop it: the empty list goes
  // back to the caller, whose own comparison then runs as well.
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    ADD_FAILURE() << script << ": " << error->message;
    return {};
  }
  std::vector<std::string> codes;
  for (const ScriptKey& key : std::get<std::vector<ScriptKey>>(parsed)) codes.push_back(key.codes);
  return codes;
}

TEST(KeyScript, NamesGiveTheCodesTheKeyboardGives) {
  using namespace std::string_literals;
  // The cursor keys give two bytes, a zero and then the scan code. The s suffix keeps that zero:
  // made from a plain literal, the string would end at it and be empty.
  EXPECT_EQ(
      CodesOf("Up,Down,PgUp,PgDn,Home,End,Enter,Esc"),
      (std::vector<std::string>{"\0H"s, "\0P"s, "\0I"s, "\0Q"s, "\0G"s, "\0O"s, "\r", "\x1b"}));
  // Names match in any case, while a single character keeps its own.
  EXPECT_EQ(CodesOf("pgdn,ENTER,esc"), (std::vector<std::string>{"\0Q"s, "\r", "\x1b"}));
  // Single characters are taken as they are, in their case; a character beyond ASCII as
  // its code page 437 code.
  EXPECT_EQ(CodesOf("q,Q, ,\xC3\xA9"), (std::vector<std::string>{"q", "Q", " ", "\x82"}));
  // An empty script is a script of no keys, though an empty name beside a comma is an error.
  EXPECT_EQ(CodesOf(""), std::vector<std::string>{});
}

TEST(KeyScript, AnUnknownOrEmptyNameIsAnErrorThatNamesIt) {
  // Blanks are not trimmed, so " Down" is unknown and is quoted with its blank. A comma at the end
  // leaves an empty name after it.
  const struct {
    const char* script;
    const char* named;
  } cases[] = {
      {"Enter,Dwn,Enter", "\"Dwn\""},    {"F1", "\"F1\""},
      {"Enter, Down", "\" Down\""},      {"qq", "\"qq\""},
      {"Enter,,Down", "empty key name"}, {"Enter,", "empty key name"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseKeyScript(c.script);
    const auto* error = std::get_if<UsageError>(&parsed);
    // The assertion ends the test at a script that parsed, before the null pointer would be read
    // below.
    ASSERT_NE(error, nullptr) << c.script;
    EXPECT_NE(error->message.find(c.named), std::string::npos)
        << c.script << ": " << error->message;
  }
}

// Taking a vector lets the tests write the arguments as a braced list. The vector ends with the
// call, but its views point at string literals, which do not.
std::variant<ShotOptions, UsageError, HelpWanted> Parse(std::vector<std::string_view> args) {
  return ParseShotArguments(args);
}

TEST(ShotArguments, WhatIsGivenIsWhatRuns) {
  // Both ways to give a value are here: after an equals sign, and as the next argument.
  const auto parsed = Parse({"--dir", "mag", "--keys=Enter,PgDn", "--every-frame", "--scale", "3",
                             "--aspect", "--png", "out.png"});
  ASSERT_TRUE(std::holds_alternative<ShotOptions>(parsed));
  const ShotOptions& o = std::get<ShotOptions>(parsed);
  EXPECT_EQ(o.dir, "mag");
  ASSERT_EQ(o.keys.size(), 2u);
  EXPECT_EQ(o.keys[1].name, "PgDn");
  EXPECT_EQ(o.moment, ShotMoment::kEveryFrame);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.aspect);
  EXPECT_EQ(o.format, ShotFormat::kPng);
  EXPECT_EQ(o.output, "out.png");

  // The option sets the format, not the ending of the file name: --ansi with art.txt is still
  // ANSI.
  const auto draw = Parse({"--draw", "art.ans", "--ansi", "art.txt"});
  ASSERT_TRUE(std::holds_alternative<ShotOptions>(draw));
  EXPECT_EQ(std::get<ShotOptions>(draw).draw, "art.ans");
  EXPECT_EQ(std::get<ShotOptions>(draw).format, ShotFormat::kAnsi);
}

TEST(ShotArguments, UsageErrorsSayWhatIsWrong) {
  // Each case looks for a part of the message only. "2x" shows that a number must be the whole
  // value, and "-5" that the argument after --after is its value even with a dash in front.
  const struct {
    std::vector<std::string_view> args;
    const char* says;
  } cases[] = {
      {{"--keys", "Enter"}, "no output"},
      {{"--png", "a.png", "--text", "a.txt"}, "one output at a time"},
      {{"--at-end", "--every-frame", "--png", "a.png"}, "--at-end and --every-frame"},
      {{"--at-end", "--after", "100", "--png", "a.png"}, "--at-end and --after"},
      {{"--scale", "2", "--text", "a.txt"}, "--scale goes with --png only"},
      {{"--aspect", "--ansi", "a.ans"}, "--aspect goes with --png only"},
      {{"--scale", "0", "--png", "a.png"}, "--scale takes a whole number"},
      {{"--scale", "2x", "--png", "a.png"}, "--scale takes a whole number"},
      {{"--after", "-5", "--png", "a.png"}, "--after takes"},
      {{"--draw", "art.ans", "--keys", "Enter", "--png", "a.png"}, "--keys does not go with it"},
      {{"--draw", "art.ans", "--every-frame", "--png", "a.png"}, "--every-frame does not go"},
      {{"--keys", "Enter,Bogus", "--png", "a.png"}, "\"Bogus\""},
      {{"--png"}, "--png needs a value"},
      {{"--zoom", "2", "--png", "a.png"}, "unknown argument \"--zoom\""},
      {{"--png", "a.png", "extra"}, "unknown argument \"extra\""},
      {{"--aspect=yes", "--png", "a.png"}, "--aspect takes no value"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.args);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_NE(error, nullptr) << c.says;
    EXPECT_NE(error->message.find(c.says), std::string::npos) << error->message;
  }
}

// The first thing wrong is the one said: the arguments in their order, then the options that
// go together, each message whole.
TEST(ShotArguments, TheFirstUsageErrorIsTheOneSaid) {
  // An option that needs a value takes the next argument whatever it looks like: in --dir --png
  // a.png the folder is "--png", and a.png is left over as unknown. Options that clash are checked
  // in a fixed order, not as typed: with --aspect before --scale, --scale is still the one named.
  // An option counts as given even when its value is empty or zero, so --keys= and --after 0 both
  // clash with --draw.
  const struct {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"--zoom=2", "--png", "a.png"}, "unknown argument \"--zoom=2\""},
      {{"-h=1", "--png", "a.png"}, "unknown argument \"-h=1\""},
      {{"--bogus", "--help"}, "unknown argument \"--bogus\""},
      {{"--dir", "--png", "a.png"}, "unknown argument \"a.png\""},
      {{"--dir=", "--png", "a.png"}, "--dir needs a folder"},
      {{"--draw=", "--png", "a.png"}, "--draw needs a file"},
      {{"--text=", "--png", "a.png"}, "--text needs a file"},
      {{"--every-frame=1", "--png"}, "--every-frame takes no value"},
      {{"--keys"}, "--keys needs a value"},
      {{"--scale", "9", "--png", "a.png"}, "--scale takes a whole number from 1 to 8"},
      {{"--after", "3600001", "--png", "a.png"},
       "--after takes a whole number of milliseconds from 0 to 3600000"},
      {{"--after", "", "--png", "a.png"},
       "--after takes a whole number of milliseconds from 0 to 3600000"},
      {{"--png", "a.png", "--png", "b.png", "--at-end", "--every-frame"},
       "one output at a time: --png and --png were both given"},
      {{"--every-frame", "--at-end", "--after", "5", "--text", "a.txt"},
       "--at-end and --every-frame exclude each other"},
      {{"--at-end", "--at-end", "--every-frame", "--text", "a.txt"},
       "--at-end and --every-frame exclude each other"},
      {{"--after", "0", "--at-end", "--scale", "2", "--text", "a.txt"},
       "--at-end and --after exclude each other"},
      {{"--aspect", "--scale", "2", "--draw", "a.ans", "--dir", "d", "--text", "a.txt"},
       "--scale goes with --png only"},
      {{"--draw", "a.ans", "--keys", "Enter", "--dir", "d", "--png", "a.png"},
       "--draw draws a file without running the program: --dir does not go with it"},
      {{"--draw", "a.ans", "--keys=", "--png", "a.png"},
       "--draw draws a file without running the program: --keys does not go with it"},
      {{"--draw", "a.ans", "--every-frame", "--after", "0", "--png", "a.png"},
       "--draw draws a file without running the program: --after does not go with it"},
      {{"--draw", "a.ans", "--at-end", "--png", "a.png"},
       "--draw draws a file without running the program: --at-end does not go with it"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.args);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_NE(error, nullptr) << c.message;
    // The whole text is compared, so a message reworded in the parser must be reworded here too.
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(ShotArguments, HelpIsWantedWhereverItStandsBeforeAnError) {
  // The first list spells out its type because bare braces give the loop nothing to deduce an
  // element type from. Help stops the reading where it stands: --bogus after it is not reached,
  // and the clash of --at-end with --every-frame, looked for only after the last argument, is not
  // either.
  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"-h"},
                                                    {"--png", "a.png", "--help", "--bogus"},
                                                    {"--help=yes"},
                                                    {"--at-end", "--every-frame", "-h"}}) {
    EXPECT_TRUE(std::holds_alternative<HelpWanted>(Parse(args))) << args.front();
  }
}

TEST(ShotArguments, WhatIsLeftOutHasItsDefault) {
  // The value after the equals sign may hold a blank.
  const auto settled = Parse({"--after=0", "--ansi=a b.txt"});
  ASSERT_TRUE(std::holds_alternative<ShotOptions>(settled));
  const ShotOptions& o = std::get<ShotOptions>(settled);
  EXPECT_EQ(o.dir, ".");
  EXPECT_TRUE(o.keys.empty());
  // A delay leaves the moment at kSettled; it is held apart, in after_ms.
  EXPECT_EQ(o.moment, ShotMoment::kSettled);
  // Zero is a delay that was given, distinct from none, which tests as false further down.
  EXPECT_EQ(o.after_ms, 0);
  EXPECT_EQ(o.scale, 1);
  EXPECT_FALSE(o.aspect);
  EXPECT_FALSE(o.draw);
  EXPECT_EQ(o.format, ShotFormat::kAnsi);
  EXPECT_EQ(o.output, "a b.txt");

  // The same moment given twice is no error, unlike an output given twice.
  const auto at_end = Parse({"--at-end", "--at-end", "--keys", "Esc", "--text", "t.txt"});
  ASSERT_TRUE(std::holds_alternative<ShotOptions>(at_end));
  EXPECT_EQ(std::get<ShotOptions>(at_end).moment, ShotMoment::kAtEnd);
  EXPECT_EQ(std::get<ShotOptions>(at_end).format, ShotFormat::kText);
  EXPECT_FALSE(std::get<ShotOptions>(at_end).after_ms);
}

// As a process: status 2, the message and the usage on stderr, and nothing run or written.
TEST(ShotArguments, AUsageErrorEndsWithStatusTwoAndWritesNothing) {
  TempDir dir;
  const ToolRun unknown_key =
      RunShotTool({"--dir", kExamples, "--keys", "Enter,Dwon", "--png", "a.png"});
  EXPECT_EQ(unknown_key.status, 2);
  EXPECT_NE(unknown_key.err.find("unknown key name \"Dwon\""), std::string::npos)
      << unknown_key.err;
  EXPECT_NE(unknown_key.err.find("usage: rivex-shot"), std::string::npos);

  // The folder is a good one, so the missing output is all there is to refuse.
  const ToolRun no_output = RunShotTool({"--dir", kExamples});
  EXPECT_EQ(no_output.status, 2);
  EXPECT_NE(no_output.err.find("no output"), std::string::npos) << no_output.err;

  const ToolRun conflict = RunShotTool({"--at-end", "--every-frame", "--text", "a.txt"});
  EXPECT_EQ(conflict.status, 2);
  // Looked at after all three refused runs, so a picture or text left by an earlier one would show
  // here too.
  EXPECT_TRUE(FilesIn(dir.path()).empty());

  // Help that was asked for is no error: status 0, and the text on stdout instead of stderr.
  const ToolRun help = RunShotTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--every-frame"), std::string::npos);
}

}  // namespace
}  // namespace rivex
