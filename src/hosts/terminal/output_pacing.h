// How far the host lets its output run ahead of what the terminal has drawn. The kernel's
// buffer and every buffer of a slow or distant link hold frames the terminal has not read,
// and the host cannot see them: so after a frame it asks the terminal a question every
// terminal answers (its device attributes), and the next frame goes out only when the answer
// is back. Frames offered meanwhile replace one another, so at most about one is in flight,
// and the one that goes is always the newest.
//
// A terminal that has never answered is not paced: frames go as fast as it takes them. An
// answer that does not come is given up on after a time limit (twice what the link was seen
// to need for the frame and the answer, a second at least), and the next frame goes anyway. Pure:
// fed with times and with the count of answers the key decoder has seen, so every decision can be
// checked by a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rivex {

class OutputPacing {
 public:
  // The question asked after each frame: the primary device attributes.
  static constexpr std::string_view kQuestion = "\x1b[c";
  // The shortest time an answer is waited for.
  static constexpr std::int64_t kShortestLimitUs = 1000000;
  // The longest: beyond it the screen would look stalled.
  static constexpr std::int64_t kLongestLimitUs = 20000000;
  // Until a frame's answer has shown how fast the link is, it is taken to be as slow as the
  // slowest it may be, a 9600-baud line: a frame still on its way is not given up on.
  static constexpr std::int64_t kSlowestNsPerByte = 1100000;
  // A frame this large tells how long the link takes for a byte.
  static constexpr std::size_t kMeasuredFrameBytes = 512;

  // The terminal answered its first question, asked at `asked_us`, at `answered_us`: from
  // now on frames are paced, and that wait is the link's round trip.
  void Answering(std::int64_t asked_us, std::int64_t answered_us);
  bool on() const { return on_; }

  // A frame of `bytes` went out at `now_us`, the question after it; `answers` is the count of
  // answers seen so far. Does nothing while not on.
  void Sent(std::int64_t now_us, std::int64_t answers, std::size_t bytes);
  // What has happened by `now_us`, with `answers` seen in all: the awaited answer came, or
  // the time limit passed and it is given up on.
  void Observe(std::int64_t now_us, std::int64_t answers);
  // Whether a frame may go out: no answer is awaited.
  bool Ready() const { return !awaiting_; }
  // Whether answers are still owed for questions asked, `answers` being the count seen,
  // given up on or not.
  bool Owed(std::int64_t answers) const { return on_ && answers < target_; }
  // When the awaited answer is given up on; a frame held back goes then at the latest.
  // Meaningless while Ready().
  std::int64_t DeadlineUs() const { return asked_us_ + limit_us_; }

  std::int64_t round_trip_us() const { return round_trip_us_; }
  // How long the link was last seen taking for a byte, in nanoseconds.
  std::int64_t ns_per_byte() const { return ns_per_byte_; }

 private:
  bool on_ = false;
  bool awaiting_ = false;
  std::int64_t target_ = 0;          // the count of answers once every question is answered
  std::int64_t answers_at_ask_ = 0;  // the count when the last question went
  std::int64_t asked_us_ = 0;
  std::int64_t limit_us_ = kShortestLimitUs;
  std::size_t asked_bytes_ = 0;
  std::int64_t round_trip_us_ = 0;
  std::int64_t ns_per_byte_ = kSlowestNsPerByte;
};

}  // namespace rivex
