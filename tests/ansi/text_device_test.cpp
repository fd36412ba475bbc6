// The ANSI text device and the text channel layer under it: the records, their modes and
// operation slots, the runs the interpreter is handed, the I/O status, and DetectSnow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace rivex::test {
namespace {

// The real device, with operations that note every run handed to the interpreter.
class RecordingDevice : public AnsiDevice {
 public:
  using AnsiDevice::AnsiDevice;

  // Copies the waiting bytes out first, because AnsiOutput empties the buffer and buffer_pos would
  // then be 0. Returning its status unchanged leaves the channel layer with the same result as
  // without the recording.
  std::uint16_t NoteTransfer(TextDevice& record) {
    transfers.emplace_back(record.buffer_ptr, record.buffer_pos);
    return AnsiOutput(record);
  }
  std::uint16_t NoteFlush(TextDevice& record) {
    flushes.emplace_back(record.buffer_ptr, record.buffer_pos);
    return AnsiOutput(record);
  }
  // The slots name operations of the device the record points to.
  void Watch(TextDevice& record) {
    // A pointer to a member of the derived class does not convert to the base class's type by
    // itself, hence the casts. Calling through the slot is only valid while the device behind the
    // record really is a RecordingDevice.
    record.transfer = static_cast<TextDevice::Operation>(&RecordingDevice::NoteTransfer);
    record.flush = static_cast<TextDevice::Operation>(&RecordingDevice::NoteFlush);
  }

  std::vector<std::string> transfers, flushes;
};

// Starts the machine much as Driver does, but around a RecordingDevice. Watch has to follow
// AnsiInit, which opens the channel and fills the same slots. The members are declared in the
// order they depend on each other: machine needs host, and ansi needs machine.
struct Recorded {
  Recorded() : machine(host) {
    machine.console.Init();
    ansi.AnsiInit();
    ansi.Watch(ansi.AnsiOut);
  }
  HeadlessHost host;
  Machine machine;
  RecordingDevice ansi{machine};
};

// 300 bytes split as 128 + 128 + 44. Each full buffer goes out through transfer, and the 44 left
// over go out through flush at the end of the same Write.
TEST(AnsiChannel, LongWriteReachesInterpreterInRunsOf128) {
  Recorded r;
  const std::string text(300, 'q');
  r.ansi.Write(r.ansi.AnsiOut, text);
  ASSERT_EQ(r.ansi.transfers.size(), 2u);
  EXPECT_EQ(r.ansi.transfers[0], text.substr(0, 128));
  EXPECT_EQ(r.ansi.transfers[1], text.substr(128, 128));
  ASSERT_EQ(r.ansi.flushes.size(), 1u);
  EXPECT_EQ(r.ansi.flushes[0], text.substr(256));
  EXPECT_EQ(r.ansi.AnsiOut.buffer_pos, 0);  // empty between calls
}

TEST(AnsiChannel, EmptyWriteLineHandsOnlyCarriageReturnLineFeed) {
  Recorded r;
  r.ansi.WriteLine(r.ansi.AnsiOut, "");
  EXPECT_TRUE(r.ansi.transfers.empty());
  EXPECT_EQ(r.ansi.flushes, std::vector<std::string>{"\r\n"});
}

// 127 characters and the carriage return make exactly 128, so the buffer is handed over between
// the two bytes of the line end. The line feed then travels alone in the flush, and the
// interpreter has to cope with the pair arriving in separate runs.
TEST(AnsiChannel, LineEndSplitsAcrossRunBoundary) {
  Recorded r;
  r.ansi.WriteLine(r.ansi.AnsiOut, std::string(127, 'w'));
  ASSERT_EQ(r.ansi.transfers.size(), 1u);
  EXPECT_EQ(r.ansi.transfers[0], std::string(127, 'w') + "\r");
  EXPECT_EQ(r.ansi.flushes, std::vector<std::string>{"\n"});
}

TEST(AnsiDevice, FlushWithNothingWaitingInterpretsNothing) {
  Driver d;
  // A marker that nothing else here sets; it would not survive if AnsiOutput passed on a stale
  // byte from the buffer.
  d.ansi.interpreter.PrevChar = 'z';
  EXPECT_EQ(d.ansi.AnsiOutput(d.ansi.AnsiOut), 0);
  EXPECT_EQ(d.ansi.interpreter.PrevChar, 'z');
  EXPECT_EQ(d.CursorColumn(), 1);
}

TEST(AnsiDevice, InitLeavesBothChannelsOpen) {
  Driver d;
  const TextDevice& out = d.ansi.AnsiOut;
  EXPECT_EQ(out.handle, 0xFFFF);
  EXPECT_EQ(out.mode, ModeOutput);
  EXPECT_EQ(out.buffer_size, 128);
  // The pointer refers to storage inside the record itself, so a plain memberwise copy of a record
  // would still point at the buffer of the old one.
  EXPECT_EQ(out.buffer_ptr, out.buffer.data());
  EXPECT_EQ(out.open, &AnsiDevice::AnsiOpen);
  EXPECT_EQ(out.transfer, &AnsiDevice::AnsiOutput);
  EXPECT_EQ(out.flush, &AnsiDevice::AnsiOutput);
  EXPECT_EQ(out.close, &AnsiDevice::AnsiCloseOutput);
  const TextDevice& in = d.ansi.AnsiIn;
  EXPECT_EQ(in.mode, ModeInput);
  EXPECT_EQ(in.buffer_ptr, in.buffer.data());
  EXPECT_EQ(in.transfer, &AnsiDevice::AnsiInput);
  EXPECT_EQ(in.flush, &AnsiDevice::AnsiFlushInput);
  EXPECT_EQ(in.close, &AnsiDevice::AnsiCloseInput);
  EXPECT_TRUE(d.ansi.AnsiEnabled);
}

// Each field gets junk first so that clearing it shows. Binding fills only the open slot;
// transfer, flush and close stay null until AnsiOpen chooses them by mode, so a bound record must
// be opened before use.
TEST(AnsiDevice, BindClearsTheWholeRecord) {
  Driver d;
  TextDevice record;
  record.buffer.fill('#');
  record.name.fill('n');
  record.user_data.fill(9);
  record.buffer_pos = 17;
  record.transfer = &AnsiDevice::AnsiOutput;
  d.ansi.BindAnsiDevice(record);
  EXPECT_EQ(record.mode, ModeClosed);
  EXPECT_EQ(record.handle, 0xFFFF);
  EXPECT_EQ(record.buffer_pos, 0);
  EXPECT_EQ(record.open, &AnsiDevice::AnsiOpen);
  EXPECT_EQ(record.transfer, nullptr);
  EXPECT_EQ(record.flush, nullptr);
  EXPECT_EQ(record.close, nullptr);
  EXPECT_EQ(record.buffer, decltype(record.buffer){});
  EXPECT_EQ(record.name, decltype(record.name){});
  EXPECT_EQ(record.user_data, decltype(record.user_data){});
}

TEST(AnsiDevice, OpenForAppendingIsWriting) {
  Driver d;
  TextDevice record;
  d.ansi.BindAnsiDevice(record);
  d.ansi.channels.OpenAppend(record);
  EXPECT_EQ(record.mode, ModeOutput);
  EXPECT_EQ(record.transfer, &AnsiDevice::AnsiOutput);
  EXPECT_EQ(record.close, &AnsiDevice::AnsiCloseOutput);
  d.ansi.Write(record, "hi");
  EXPECT_EQ(d.Text(1, 1, 3), "hi ");
}

// AnsiOpen is called directly with the mode set by hand, to reach values such as 0x1234. It does
// not reject them: it returns 0 and rewrites mode to ModeInput along with the input slots.
TEST(AnsiDevice, OpenWithAnyOtherModeIsReading) {
  for (const std::uint16_t mode :
       {ModeClosed, ModeInput, std::uint16_t{0}, std::uint16_t{0x1234}}) {
    Driver d;
    TextDevice record;
    d.ansi.BindAnsiDevice(record);
    record.mode = mode;
    EXPECT_EQ(d.ansi.AnsiOpen(record), 0);
    EXPECT_EQ(record.mode, ModeInput) << "mode " << mode;
    EXPECT_EQ(record.transfer, &AnsiDevice::AnsiInput);
    EXPECT_EQ(record.flush, &AnsiDevice::AnsiFlushInput);
    EXPECT_EQ(record.close, &AnsiDevice::AnsiCloseInput);
  }
}

// The status is 103 for a closed record and 104 for one open in a mode other than output. On
// either refusal the byte stays in the buffer, with buffer_pos still 1, and nothing is drawn.
TEST(AnsiDevice, OutputOnChannelNotOpenForWritingConsumesNothing) {
  struct {
    std::uint16_t mode, status;
  } const kCases[] = {{ModeClosed, 103}, {ModeInput, 104}, {ModeInOut, 104}};
  for (const auto& c : kCases) {
    Driver d;
    TextDevice& out = d.ansi.AnsiOut;
    out.buffer[0] = 'X';
    out.buffer_pos = 1;
    out.mode = c.mode;
    EXPECT_EQ(d.ansi.AnsiOutput(out), c.status);
    EXPECT_EQ(out.buffer_pos, 1);
    EXPECT_EQ(d.Char(1, 1), ' ');
  }
}

// Closing succeeds with status 0; it is the later Write that fails. The failure arrives as a
// ProgramExit carrying the status, not as a return value, so FAIL catches a write that returns
// normally.
TEST(AnsiDevice, WriteAfterCloseEndsProgramWithFileNotOpen) {
  Driver d;
  d.ansi.channels.Close(d.ansi.AnsiOut);
  ASSERT_EQ(d.ansi.channels.IoStatus, 0);
  EXPECT_EQ(d.ansi.AnsiOut.mode, ModeClosed);
  try {
    d.ansi.Write(d.ansi.AnsiOut, "lost");
    FAIL() << "the write went through";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, 103);
  }
  EXPECT_EQ(d.Char(1, 1), ' ');
}

TEST(AnsiDevice, WriteToInputChannelEndsProgram) {
  Driver d;
  try {
    d.ansi.WriteLine(d.ansi.AnsiIn, "lost");
    FAIL() << "the write went through";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, kNotOpenForOutput);
  }
  EXPECT_EQ(d.Char(1, 1), ' ');
}

TEST(AnsiDevice, ClosingOutputHandsOverWhatWaits) {
  Driver d;
  TextDevice& out = d.ansi.AnsiOut;
  // Placed in the buffer by hand, since Write flushes before it returns and would leave nothing
  // for Close to hand over.
  out.buffer[0] = 'K';
  out.buffer_pos = 1;
  d.ansi.channels.Close(out);
  EXPECT_EQ(d.Char(1, 1), 'K');
  EXPECT_EQ(out.mode, ModeClosed);
}

TEST(AnsiDevice, ReadingInputFindsItsEndAtOnce) {
  Driver d;
  TextChannels& channels = d.ansi.channels;
  EXPECT_TRUE(channels.AtEnd(d.ansi.AnsiIn));
  EXPECT_EQ(channels.ReadLine(d.ansi.AnsiIn), "");
  // Asked again to show that reading a line at the end neither moves past it nor raises an error;
  // buffer_pos and buffer_end both stay 0.
  EXPECT_TRUE(channels.AtEnd(d.ansi.AnsiIn));
  EXPECT_EQ(channels.IoStatus, 0);
  EXPECT_EQ(d.ansi.AnsiIn.buffer_pos, 0);
  EXPECT_EQ(d.ansi.AnsiIn.buffer_end, 0);
}

// The close has to run while the record still holds its output slots. Once AnsiOpen has put the
// input operations in their place, the waiting byte could no longer reach the screen.
TEST(AnsiDevice, ReopeningClosesFirst) {
  Driver d;
  TextDevice& out = d.ansi.AnsiOut;
  out.buffer[0] = 'R';
  out.buffer_pos = 1;
  d.ansi.channels.OpenRead(out);  // the waiting character is handed over as it closes
  EXPECT_EQ(d.Char(1, 1), 'R');
  EXPECT_EQ(out.mode, ModeInput);
  EXPECT_EQ(out.transfer, &AnsiDevice::AnsiInput);
}

// The first four fields set up the machine; snow_safe is the value DetectSnow should leave behind.
struct SnowCase {
  const char* name;
  std::uint8_t mode;
  bool ega_bios;
  bool video_direct;
  bool snow_safe;
};

TEST(DetectSnow, OnlyWithoutEgaOrVgaInColourMode) {
  const SnowCase kCases[] = {
      {"colour, no EGA answer", 3, false, true, true},
      {"colour, VGA", 3, true, true, false},
      {"colour, no EGA answer, through the BIOS", 3, false, false, true},
      {"colour, VGA, through the BIOS", 3, true, false, false},
      {"mono, not asked", 7, false, true, false},
      {"mono through the BIOS, not asked", 7, false, false, false},
  };
  for (const SnowCase& c : kCases) {
    MachineConfig config;
    config.ega_bios = c.ega_bios;
    Driver d(config);
    d.machine.bios.SetMode(c.mode);
    d.machine.console.VideoDirect = c.video_direct;
    // Starts as the opposite of the expected value, so a DetectSnow that left the flag alone would
    // fail in every case, including mode 7, where it has to be cleared without asking about the
    // adapter.
    d.machine.console.SnowSafe = !c.snow_safe;
    std::vector<int> requests;
    // Hooked up after SetMode, so the list holds only requests made from DetectSnow on. For mode 7
    // with VideoDirect on, neither 0Fh nor 12h may appear in it; for mode 3 through the BIOS, both
    // must.
    d.machine.bios.on_request = [&](std::uint8_t ah) { requests.push_back(ah); };
    d.ansi.DetectSnow();
    EXPECT_EQ(d.machine.console.SnowSafe, c.snow_safe) << c.name;
    // The mode comes from the BIOS only when cells do not go straight to text memory.
    const auto asked = [&](int ah) {
      return std::find(requests.begin(), requests.end(), ah) != requests.end();
    };
    EXPECT_EQ(asked(0x0F), !c.video_direct) << c.name;
    EXPECT_EQ(asked(0x12), c.mode != 7) << c.name;
  }
}

}  // namespace
}  // namespace rivex::test
