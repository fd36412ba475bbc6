// What the fuzz targets share: a host that keeps nothing, a finding that stops the run,
// and a guard that tells whether memory outside the places a step may write has changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex::fuzz {

// A fault the target has found: said on stderr, then the process aborts, which the
// fuzzer records as a crash and the replay as a failed test.
[[noreturn]] inline void Finding(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "fuzz finding: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

inline void Expect(bool holds, const char* what, long long a = 0, long long b = 0) {
  if (!holds) Finding(what, a, b);
}

// The headless host without its frame copies: a frame is presented every 1/70 s of
// virtual time, and copying each one would cost more than the run itself.
// `on_key_wait` sees every blocking key read before the next scripted key is delivered.
class QuietHost : public HeadlessHost {
 public:
  void Present(const Frame&) override { ++presents; }
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever && wake_on_key && on_key_wait) on_key_wait();
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  std::function<void()> on_key_wait;
};

// A file made from the input: a head, a body repeated as often as a word says (up to
// `max_bytes` in all) and a tail, each run with a two-byte length in front. Small inputs so
// reach the thousands of lines that the tables' bounds are about.
inline std::string RepeatedFile(FuzzInput& in, std::size_t max_bytes) {
  std::string file(in.Piece(true));
  const std::string_view body = in.Piece(true);
  std::size_t times = in.Word();
  if (!body.empty()) times = std::min(times, max_bytes / body.size());
  for (std::size_t k = 0; k < times; ++k) file += body;
  file += in.Piece(true);
  return file;
}

// The exit codes a run may end with: 0, or a DOS error that the report shows.
inline bool IsExitCode(int code) {
  switch (code) {
    case 0:
    case dos_error::kFileNotFound:
    case dos_error::kPathNotFound:
    case dos_error::kTooManyOpenFiles:
    case dos_error::kAccessDenied:
    case dos_error::kDiskRead:
    case dos_error::kFileNotOpen:
    case dos_error::kNotOpenForInput:
    case dos_error::kHeapOverflow:
      return true;
    default:
      return false;
  }
}

// A half-open range of real-mode addresses.
struct Span {
  std::uint32_t from, to;
};

// The memory as it stood when the guard was made, to be compared later outside the spans
// the step in between may write. One guard at a time: the copy reuses one buffer, since a
// fresh megabyte for every input costs more in page faults than the run itself.
class MemoryGuard {
 public:
  explicit MemoryGuard(const Memory& memory) : memory_(memory) {
    Expect(!in_use_, "two memory guards at once");
    in_use_ = true;
    std::memcpy(Buffer().data(), memory.At(0), Buffer().size());
  }
  ~MemoryGuard() { in_use_ = false; }
  MemoryGuard(const MemoryGuard&) = delete;
  MemoryGuard& operator=(const MemoryGuard&) = delete;

  // The first changed address outside `allowed`, or -1.
  long long FirstChange(std::initializer_list<Span> allowed) const {
    const std::vector<std::uint8_t>& before = Buffer();
    std::uint32_t at = 0;
    const auto end = static_cast<std::uint32_t>(before.size());
    while (at < end) {
      std::uint32_t stop = end;
      bool skip = false;
      for (const Span& s : allowed) {
        if (at >= s.from && at < s.to) {
          at = s.to;
          skip = true;
          break;
        }
        if (s.from > at && s.from < stop) stop = s.from;
      }
      if (skip) continue;
      if (std::memcmp(memory_.At(at), before.data() + at, stop - at) != 0) {
        while (memory_.Peek(at) == before[at]) ++at;
        return at;
      }
      at = stop;
    }
    return -1;
  }

 private:
  static std::vector<std::uint8_t>& Buffer() {
    static std::vector<std::uint8_t> bytes(1u << 20);
    return bytes;
  }
  static inline bool in_use_ = false;

  const Memory& memory_;
};

// The bytes of the text screen of page 0 in the current mode, and the page-0 cursor word.
inline Span TextScreenSpan(const Machine& m) {
  const std::uint32_t base = m.bios.TextBase();
  return {base, base + static_cast<std::uint32_t>(kTextScreenBytes)};
}
inline constexpr Span kCursorWord{addr::kBiosCursor, addr::kBiosCursor + 2};

// Whether the page-0 cursor stands inside the console's window.
inline bool CursorInWindow(const Machine& m) {
  const std::uint8_t column = m.memory.Peek(addr::kBiosCursor);
  const std::uint8_t row = m.memory.Peek(addr::kBiosCursor + 1);
  const WindowBounds& w = m.console.ScreenWindow;
  return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
}

}  // namespace rivex::fuzz
