/*
 * Splits a line into the START and END markers its author meant, then sets each against what the
 * reader took from the same line. Split is all or nothing: one piece that is not a marker and the
 * line yields nothing. LookForMarkers walks the pieces from left to right, lets at most one of
 * each keyword count as taken, and words a reason for every other. The pieces are views into the
 * caller's line, and the results hold copies.
 */
#include "tools/check/marker_looks.h"

#include "platform/bounded_string.h"
#include "platform/number_text.h"

namespace rivex {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Deliberately loose: it only finds where the number stops, and ReadNumber then decides whether
// the characters make one.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '$' ||
         c == '+' || c == '-';
}

std::string Upper(std::string_view s) {
  return std::string(UpperCopy(String255(s)).view());
}

// One marker as written: the keyword, blanks, a number, blanks, ";".
struct Written {
  std::string_view text, keyword, number;
  std::size_t gap = 0, blanks_before_semicolon = 0;
};

std::optional<std::vector<Written>> Split(std::string_view line) {
  std::vector<Written> found;
  std::size_t i = 0;
  const auto blanks = [&] {
    const std::size_t from = i;
    while (i < line.size() && line[i] == ' ') ++i;
    return i - from;
  };
  blanks();
  while (i < line.size()) {
    Written w;
    const std::size_t from = i;
    while (i < line.size() && IsLetter(line[i])) ++i;
    w.keyword = line.substr(from, i - from);
    const std::string keyword = Upper(w.keyword);
    // Compared in capitals, so "start 12;" still counts as a marker here and can be reported as
    // one the reader passes over.
    if (keyword != "START" && keyword != "END") return std::nullopt;
    w.gap = blanks();
    const std::size_t number_from = i;
    while (i < line.size() && IsNumberChar(line[i])) ++i;
    w.number = line.substr(number_from, i - number_from);
    // Refusing unreadable numbers here is what lets LookForMarkers dereference ReadNumber's result
    // unchecked.
    if (!ReadNumber(w.number)) return std::nullopt;
    w.blanks_before_semicolon = blanks();
    if (i == line.size() || line[i] != ';') return std::nullopt;
    ++i;
    w.text = line.substr(from, i - from);
    found.push_back(w);
    blanks();
  }
  // An empty or blank line gets here without a marker and counts as no marker line.
  if (found.empty()) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::vector<MarkerLook>> LookForMarkers(std::string_view line,
                                                      const LineMarks& read) {
  const auto written = Split(line);
  if (!written) return std::nullopt;
  std::vector<MarkerLook> looks;
  bool start_taken = false, end_taken = false, holds_start = false;
  // Only a START in capitals counts, as the reader passes over the others.
  for (const Written& w : *written) holds_start |= w.keyword == "START";
  for (const Written& w : *written) {
    MarkerLook look;
    look.written = std::string(w.text);
    look.start = Upper(w.keyword) == "START";
    look.number = *ReadNumber(w.number);
    const std::string keyword = look.start ? "START" : "END";
    const std::optional<std::int32_t> reader = look.start ? read.start : read.end;
    bool& taken_already = look.start ? start_taken : end_taken;
    // START reaches four characters of blank and number before its ";", END three.
    const std::size_t room = look.start ? 4 : 3;
    // An empty reader value equals no number. In "START 5; START 5;" both numbers match, but the
    // flag lets only the first be taken.
    look.taken = w.keyword == keyword && !taken_already && reader == look.number;
    if (look.taken) {
      taken_already = true;
    } else if (w.keyword != keyword) {
      look.why = "markers are read in capital letters only";
    } else if (taken_already || (!look.start && holds_start)) {
      look.why =
          "the reader takes one marker from a line, and the START rule cuts the line at "
          "its first \";\" before the END rule reads it";
    } else if (w.blanks_before_semicolon > 0) {
      look.why = "the blank before the \";\" spoils the number";
    } else if (w.gap == 0) {
      // For "START12;" with 2 read, the words end in "the reader takes it as START 2;".
      look.why = "the character right after \"" + keyword + "\" is always dropped, so " +
                 (reader ? "the reader takes it as " + keyword + " " + std::to_string(*reader) + ";"
                         : "no number is left");
    } else if (w.gap + w.number.size() > room) {
      // "START  123;" has 2 blanks and 3 digits, 5 against a room of 4; "END 123;" has 4 against
      // 3.
      look.why =
          "the \";\" stands too far after \"" + keyword + "\": " +
          (look.start ? "a START marker has room for three" : "an END marker has room for two") +
          " characters of number";
    } else {
      look.why = "the reader does not take it as a marker";
    }
    looks.push_back(look);
  }
  return looks;
}

}  // namespace rivex
