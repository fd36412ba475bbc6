// The ANSI text device: a text channel, AnsiOut, whose characters are interpreted as ANSI
// escape sequences and drawn in the console's window. Three layers, one file each:
//   text_device   the channel record, the text channel layer, the ANSI device on it
//   interpreter   characters into cursor moves, clears, colours and drawn cells
//   cell_output   the cursor inside the window, cell stores, wrap and scroll
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ansi/cell_output.h"
#include "ansi/interpreter.h"
#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

class AnsiDevice;

// The modes of a text channel.
inline constexpr std::uint16_t ModeClosed = 0xD7B0;
inline constexpr std::uint16_t ModeInput = 0xD7B1;   // open for reading
inline constexpr std::uint16_t ModeOutput = 0xD7B2;  // open for writing
inline constexpr std::uint16_t ModeInOut = 0xD7B3;   // open for appending

// A write call on a channel that is open only for reading.
inline constexpr std::uint16_t kNotOpenForOutput = 105;

// The record of one text channel. The text channel layer defines it and the device fills
// it in; each operation slot names an operation of the device the record points to.
struct TextDevice {
  using Operation = std::uint16_t (AnsiDevice::*)(TextDevice&);
  static constexpr std::size_t kBufferChars = 128;

  TextDevice() = default;
  // The buffer pointer points into the record itself, so a copy would write to the original.
  TextDevice(const TextDevice&) = delete;
  TextDevice& operator=(const TextDevice&) = delete;

  // Every field, the buffer included, to zero.
  void Clear();

  std::uint16_t handle = 0;
  std::uint16_t mode = 0;
  std::uint16_t buffer_size = 0;
  std::uint16_t private_word = 0;  // the text channel layer's own
  std::uint16_t buffer_pos = 0;    // output: characters waiting; input: the next to read
  std::uint16_t buffer_end = 0;    // input: characters in the buffer
  char* buffer_ptr = nullptr;
  Operation open = nullptr;
  Operation transfer = nullptr;  // output: empty the buffer; input: refill it
  Operation flush = nullptr;     // at the end of every read or write call
  Operation close = nullptr;
  AnsiDevice* device = nullptr;  // whose operations the slots name
  std::array<std::uint8_t, 16> user_data{};
  std::array<char, 80> name{};  // zero-terminated
  std::array<char, kBufferChars> buffer{};
};

// The text channel layer: the program's open, write, read and close calls on a channel.
// A non-zero status from a device operation becomes the pending I/O status; while one is
// pending, calls do nothing, and CheckIo ends the program with it.
class TextChannels {
 public:
  explicit TextChannels(Machine& machine) : m_(machine) {}

  void OpenWrite(TextDevice& channel) { Open(channel, ModeOutput); }
  void OpenRead(TextDevice& channel) { Open(channel, ModeInput); }
  void OpenAppend(TextDevice& channel) { Open(channel, ModeInOut); }
  // Characters go into the buffer and to the device in a transfer each time it fills;
  // the flush at the end of the call hands the device the rest.
  void Write(TextDevice& channel, std::string_view text);
  // The text, then carriage return and line feed.
  void WriteLine(TextDevice& channel, std::string_view text);
  // Up to a carriage return (a line feed right after it belongs to the line end), a
  // character 26, or the end of input; what does not fit is skipped.
  String255 ReadLine(TextDevice& channel);
  bool AtEnd(TextDevice& channel);
  void Close(TextDevice& channel);

  // The check made after every call: a non-zero status ends the program with it.
  void CheckIo();

  std::uint16_t IoStatus = 0;  // the pending I/O status

 private:
  void Open(TextDevice& channel, std::uint16_t mode);
  // Runs one operation slot; false when it left a status pending.
  bool Run(TextDevice& channel, TextDevice::Operation operation);
  // Whether the channel may be written (reads: read); otherwise the status is pending.
  bool ReadyToWrite(TextDevice& channel);
  bool ReadyToRead(TextDevice& channel);
  void Put(TextDevice& channel, std::string_view text);
  // The next input character without taking it, refilling the buffer when it is used
  // up; -1 at the end of input.
  int Peek(TextDevice& channel);

  Machine& m_;
};

class AnsiDevice {
 public:
  static constexpr std::uint16_t kNoHandle = 0xFFFF;

  explicit AnsiDevice(Machine& machine)
      : cells(machine), interpreter(machine, cells, AnsiEnabled), channels(machine), m_(machine) {}

  // The module's start-up step: both channels bound and opened, AnsiEnabled on, SnowSafe
  // decided. Runs after the console's own start-up step.
  void AnsiInit();

  // The program's write and write-line calls, each followed by the I/O check.
  void Write(TextDevice& channel, std::string_view text);
  void WriteLine(TextDevice& channel, std::string_view text);

  // Prepares a record for this device: closed, its own buffer, only the open operation set.
  void BindAnsiDevice(TextDevice& record);
  // The device operations, for the record's slots; each returns 0 or an I/O error code.
  std::uint16_t AnsiOpen(TextDevice& record);
  std::uint16_t AnsiOutput(TextDevice& record);
  std::uint16_t AnsiCloseOutput(TextDevice& record);
  std::uint16_t AnsiInput(TextDevice& record);
  std::uint16_t AnsiFlushInput(TextDevice& record);
  std::uint16_t AnsiCloseInput(TextDevice& record);
  // Video stores wait on the status port only on an adapter older than the EGA.
  void DetectSnow();

  bool AnsiEnabled = true;  // while off, no control sequence opens
  CellOutput cells;
  Interpreter interpreter;
  TextChannels channels;
  TextDevice AnsiOut;  // open for writing from AnsiInit to the end of the program
  TextDevice AnsiIn;   // open for reading from AnsiInit on, and never read

 private:
  Machine& m_;
};

}  // namespace rivex
