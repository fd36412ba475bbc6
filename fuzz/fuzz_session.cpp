// A folder of a few issue and contents files and a script of keys, run through the whole
// program on the headless host. The run must end in a screen: waiting for a key with the
// screen faded in (a menu or the pager), or ended with the farewell screen (code 0) or
// the report of a code it knows. It must never crash, go on for a minute of virtual time
// without reading a key, or keep heap memory after it ends.
//
// Input: a file count, then for each file a name choice and its contents (as RepeatedFile
// takes them); the rest of the input is the key script, one key a byte.
// max_len: 8192
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "core/program.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "support/temp_dir.h"

using namespace rivex;
using namespace rivex::fuzz;

namespace {

constexpr std::size_t kMaxFileBytes = 128 * 1024;
constexpr std::int64_t kMostUsWithoutAKey = 60'000'000;

// Names of issue pairs, and the odd names the search still returns.
constexpr std::string_view kNames[] = {"ZYRAN.001", "ZYRAN_C.001", "ZYRAN.002", "ZYRAN_C.002",
                                       "ZYRAN.010", "ZYRAN_C.010", "zyran.003", "zyran_c.003",
                                       "ZYRAN.0",   "ZYRAN_C.000", "ZYRAN.07",  "ZYRAN_C.007",
                                       "ZYRAN.0AB", "ZYRAN.0-1",   "ZYRAN.0$F", "ZYRAN_C.0-1"};

constexpr std::string_view kKeys[] = {HeadlessHost::kUp,         HeadlessHost::kDown,
                                      HeadlessHost::kPageUp,     HeadlessHost::kPageDown,
                                      HeadlessHost::kEnter,      HeadlessHost::kEnter,
                                      HeadlessHost::kEnter,      HeadlessHost::kEsc,
                                      HeadlessHost::kEsc,        "x",
                                      std::string_view("\0G", 2)};
constexpr std::size_t kNamedKeys = std::size(kKeys);

class SessionHost : public QuietHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever && wake_on_key) {
      last_key_us_ = NowUs();
      ++key_waits;
    } else if (until_us - last_key_us_ > kMostUsWithoutAKey) {
      Finding("no key read for a minute of virtual time", NowUs(), key_waits);
    }
    QuietHost::Wait(until_us, wake_on_key, keys);
  }
  int key_waits = 0;

 private:
  std::int64_t last_key_us_ = 0;
};

bool ShowsText(const Machine& m, std::string_view text) {
  std::string screen;
  for (std::size_t i = 0; i < kTextScreenBytes; i += 2) {
    screen += static_cast<char>(m.memory.Peek(addr::kColourText + i));
  }
  return screen.find(text) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const testing::TempDir dir;
  for (int files = in.Int(1, 4); files > 0; --files) {
    const std::string_view name = kNames[in.Byte() % std::size(kNames)];
    dir.Write(std::string(name), RepeatedFile(in, kMaxFileBytes));
  }

  SessionHost host;
  while (!in.empty()) {
    const std::uint8_t b = in.Byte();
    if (b < 240) {
      host.Press(kKeys[b % kNamedKeys]);
    } else {  // a raw code: 0 waits for its scan code in the next key
      host.Press(std::string(1, static_cast<char>(b - 240)));
    }
  }

  Machine m(host);
  const auto standard_palette = m.vga.dac();  // what a screen that has faded in shows
  Program program(m);
  std::optional<int> code;
  try {
    code = program.Run();
  } catch (const ScriptEnded&) {
  }
  Expect(m.dos.FreeMemory() == Dos::kHeapBytes, "heap not given back", m.dos.FreeMemory());
  if (!code) {  // waiting for a key in a menu or the pager
    Expect(m.memory.Peek(addr::kBiosMode) == 3, "key read outside text mode");
    Expect(m.vga.dac() == standard_palette, "key read on a screen not faded in");
  } else if (*code == 0) {
    Expect(std::memcmp(m.memory.At(addr::kColourText), FarewellScreen.data(), 22 * 160) == 0,
           "the end without the farewell screen");
  } else {
    Expect(IsExitCode(*code), "unknown exit code", *code);
    Expect(ShowsText(m, "EC: " + std::to_string(*code)), "the end without the report", *code);
  }
  return 0;
}
