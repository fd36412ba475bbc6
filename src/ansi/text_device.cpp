/*
 * Moves text between the program's channel calls and the ANSI interpreter. A write call checks the
 * channel's mode, copies into the record's buffer and runs the record's operation slots, which
 * lead into the device and from there to the screen. BindAnsiDevice has to come before an open,
 * because Run refuses a record with no device, and the open operation then picks the remaining
 * slots by direction. Both channels share one IoStatus, so an error on either holds up calls on
 * the other until CheckIo takes it.
 */
#include "ansi/text_device.h"

#include <algorithm>
#include <cstring>

namespace rivex {

namespace {

constexpr char kCtrlZ = 26;  // ends the text of a channel

}  // namespace

void TextDevice::Clear() {
  handle = mode = buffer_size = private_word = buffer_pos = buffer_end = 0;
  buffer_ptr = nullptr;
  open = transfer = flush = close = nullptr;
  device = nullptr;
  user_data.fill(0);
  name.fill(0);
  buffer.fill(0);
}

// The text channel layer.

bool TextChannels::Run(TextDevice& channel, TextDevice::Operation operation) {
  if (operation == nullptr || channel.device == nullptr) {
    IoStatus = dos_error::kFileNotOpen;  // a slot the device never filled
    return false;
  }
  const std::uint16_t status = (channel.device->*operation)(channel);
  // Success leaves IoStatus alone, so it cannot wipe out an error already pending.
  if (status != 0) IoStatus = status;
  return status == 0;
}

void TextChannels::Open(TextDevice& channel, std::uint16_t mode) {
  if (IoStatus != 0) return;
  // Closing first sends out characters still waiting, before the positions below are reset.
  if (channel.mode == ModeInput || channel.mode == ModeOutput) Close(channel);
  // Set before the open operation runs, since AnsiOpen reads the mode to choose its slots.
  channel.mode = mode;
  channel.buffer_pos = 0;
  channel.buffer_end = 0;
  if (!Run(channel, channel.open)) channel.mode = ModeClosed;
}

bool TextChannels::ReadyToWrite(TextDevice& channel) {
  if (IoStatus != 0) return false;
  if (channel.mode == ModeOutput) return true;
  IoStatus = channel.mode == ModeInput ? kNotOpenForOutput : dos_error::kFileNotOpen;
  return false;
}

bool TextChannels::ReadyToRead(TextDevice& channel) {
  if (IoStatus != 0) return false;
  if (channel.mode == ModeInput) return true;
  IoStatus = channel.mode == ModeOutput ? dos_error::kNotOpenForInput : dos_error::kFileNotOpen;
  return false;
}

// Copies as much as the buffer holds at a time; a full buffer goes to the device at once.
void TextChannels::Put(TextDevice& channel, std::string_view text) {
  // With an empty 128-character buffer, 300 characters go as 128, 128 and 44: two transfers, and
  // 44 left for the caller's flush. The loop relies on the transfer setting buffer_pos back to 0;
  // otherwise there would be no room and no progress.
  while (IoStatus == 0) {
    const std::size_t room = channel.buffer_size - channel.buffer_pos;
    const std::size_t n = std::min(room, text.size());
    std::memcpy(channel.buffer_ptr + channel.buffer_pos, text.data(), n);
    channel.buffer_pos = static_cast<std::uint16_t>(channel.buffer_pos + n);
    text.remove_prefix(n);
    if (channel.buffer_pos < channel.buffer_size) return;
    if (!Run(channel, channel.transfer) || text.empty()) return;
  }
}

void TextChannels::Write(TextDevice& channel, std::string_view text) {
  if (!ReadyToWrite(channel)) return;
  Put(channel, text);
  if (IoStatus == 0) Run(channel, channel.flush);
}

void TextChannels::WriteLine(TextDevice& channel, std::string_view text) {
  if (!ReadyToWrite(channel)) return;
  Put(channel, text);
  // Does nothing if the first Put left a status pending, since its loop tests IoStatus before
  // copying.
  Put(channel, "\r\n");
  if (IoStatus == 0) Run(channel, channel.flush);
}

int TextChannels::Peek(TextDevice& channel) {
  if (channel.buffer_pos >= channel.buffer_end) {
    if (!Run(channel, channel.transfer)) return -1;
    // A refill that succeeds but brings nothing is the end of input; -1 comes back with no status
    // pending, unlike a failed transfer.
    if (channel.buffer_pos >= channel.buffer_end) return -1;
  }
  // Through unsigned char, characters 128 to 255 stay positive and cannot be taken for -1.
  return static_cast<unsigned char>(channel.buffer_ptr[channel.buffer_pos]);
}

String255 TextChannels::ReadLine(TextDevice& channel) {
  String255 line;
  if (!ReadyToRead(channel)) return line;
  for (;;) {
    const int c = Peek(channel);
    // The character 26 is not consumed, so later reads and AtEnd meet it again.
    if (c < 0 || c == kCtrlZ) break;
    ++channel.buffer_pos;
    if (c == '\r') {
      // Peek may refill here, so a line feed that starts the next buffer still belongs to this
      // line end.
      if (Peek(channel) == '\n') ++channel.buffer_pos;
      break;
    }
    line.Append(static_cast<char>(c));
  }
  if (IoStatus == 0) Run(channel, channel.flush);
  return line;
}

bool TextChannels::AtEnd(TextDevice& channel) {
  if (!ReadyToRead(channel)) return true;
  const int c = Peek(channel);
  return c < 0 || c == kCtrlZ;
}

void TextChannels::Close(TextDevice& channel) {
  if (IoStatus != 0) return;
  if (channel.mode != ModeInput && channel.mode != ModeOutput) {
    IoStatus = dos_error::kFileNotOpen;
    return;
  }
  if (channel.mode == ModeOutput) Run(channel, channel.transfer);
  if (IoStatus == 0) Run(channel, channel.close);
  // Closed even when the transfer or close operation failed.
  channel.mode = ModeClosed;
}

void TextChannels::CheckIo() {
  if (IoStatus == 0) return;
  const int status = IoStatus;
  IoStatus = 0;
  m_.dos.Exit(status);
}

// The ANSI device.

void AnsiDevice::Write(TextDevice& channel, std::string_view text) {
  channels.Write(channel, text);
  channels.CheckIo();
}

void AnsiDevice::WriteLine(TextDevice& channel, std::string_view text) {
  channels.WriteLine(channel, text);
  channels.CheckIo();
}

void AnsiDevice::BindAnsiDevice(TextDevice& record) {
  // Clear comes first because it would wipe the fields set below; transfer, flush and close stay
  // null until AnsiOpen.
  record.Clear();
  record.handle = kNoHandle;
  record.mode = ModeClosed;
  record.buffer_ptr = record.buffer.data();
  record.buffer_size = TextDevice::kBufferChars;
  record.open = &AnsiDevice::AnsiOpen;
  record.device = this;
}

// Appending to the screen is writing to it; any other mode opens the channel for reading.
std::uint16_t AnsiDevice::AnsiOpen(TextDevice& record) {
  if (record.mode == ModeInOut) record.mode = ModeOutput;
  record.buffer_pos = 0;
  if (record.mode == ModeOutput) {
    record.transfer = &AnsiDevice::AnsiOutput;
    record.flush = &AnsiDevice::AnsiOutput;
    record.close = &AnsiDevice::AnsiCloseOutput;
  } else {
    record.mode = ModeInput;
    record.transfer = &AnsiDevice::AnsiInput;
    record.flush = &AnsiDevice::AnsiFlushInput;
    record.close = &AnsiDevice::AnsiCloseInput;
  }
  return 0;
}

// Transfer and flush alike: everything waiting is interpreted, and drawn, now.
std::uint16_t AnsiDevice::AnsiOutput(TextDevice& record) {
  if (record.mode != ModeOutput) {
    return record.mode == ModeClosed ? dos_error::kFileNotOpen : dos_error::kNotOpenForInput;
  }
  interpreter.InterpretChars(reinterpret_cast<const std::uint8_t*>(record.buffer_ptr),
                             record.buffer_pos);
  // Gives Put its room back. A sequence cut by the buffer's end continues in the next call, as the
  // interpreter keeps its own state.
  record.buffer_pos = 0;
  return 0;
}

std::uint16_t AnsiDevice::AnsiCloseOutput(TextDevice& record) {
  record.mode = ModeClosed;
  return 0;
}

// The screen has nothing to read: the buffer stays empty, so input ends at once.
std::uint16_t AnsiDevice::AnsiInput(TextDevice& /*record*/) {
  // Both positions remain equal, so Peek gives -1, ReadLine an empty line and AtEnd true.
  return 0;
}

std::uint16_t AnsiDevice::AnsiFlushInput(TextDevice& /*record*/) {
  return 0;
}

std::uint16_t AnsiDevice::AnsiCloseInput(TextDevice& record) {
  record.mode = ModeClosed;
  return 0;
}

void AnsiDevice::AnsiInit() {
  BindAnsiDevice(AnsiOut);
  channels.OpenWrite(AnsiOut);
  channels.CheckIo();
  BindAnsiDevice(AnsiIn);
  channels.OpenRead(AnsiIn);
  channels.CheckIo();
  AnsiEnabled = true;
  DetectSnow();
}

void AnsiDevice::DetectSnow() {
  Console& console = m_.console;
  const std::uint8_t mode =
      console.VideoDirect ? m_.memory.Peek(addr::kBiosMode) : m_.bios.GetMode().al;
  // Mode 7 is monochrome text, which needs no wait.
  if (mode == 7) {
    console.SnowSafe = false;
    return;
  }
  // BH goes in as FFh; an EGA or VGA BIOS answers with its display type there.
  const VideoBios::EgaInfo info = m_.bios.GetEgaInfo(0xFF10);
  // BX coming back as FF10h means BH was left untouched, so SnowSafe goes on; 0003h has BH 0 and
  // turns it off.
  console.SnowSafe = (info.bx >> 8) == 0xFF;
}

}  // namespace rivex
