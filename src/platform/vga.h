// The VGA registers behind the I/O ports: the DAC, the attribute controller and the input
// status register, which the frame clock of display.h drives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/display.h"

namespace rivex {

class Machine;

// The ports: the DAC (3C7h, 3C8h, 3C9h), the attribute controller (3C0h, 3C1h) and the
// input status register (3DAh).
class Vga {
 public:
  static constexpr std::uint16_t kAttributePort = 0x3C0;
  static constexpr std::uint16_t kAttributeRead = 0x3C1;
  static constexpr std::uint16_t kDacReadIndex = 0x3C7;
  static constexpr std::uint16_t kDacWriteIndex = 0x3C8;
  static constexpr std::uint16_t kDacData = 0x3C9;
  static constexpr std::uint16_t kInputStatus = 0x3DA;
  static constexpr std::uint8_t kStatusDisplayOff = 0x01;  // horizontal or vertical blank
  static constexpr std::uint8_t kStatusRetrace = 0x08;     // vertical retrace

  explicit Vga(Machine& m) : m_(m) {}

  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);

  // Loads the palette a mode set loads, and the attribute registers with it.
  void LoadDefaultTextPalette();
  void LoadDefaultPicturePalette();

  std::array<std::uint8_t, kDacBytes>& dac() { return dac_; }
  const std::array<std::uint8_t, kDacBytes>& dac() const { return dac_; }
  const std::array<std::uint8_t, kAttributeRegisterCount>& attribute_registers() const {
    return attribute_;
  }

  // The program did something other than read the status port: its next reads are not
  // the repeats of a polling loop.
  void NoteActivity() { repeats_ = 0; }

  // The status register's value at a moment of the 70 Hz frame clock.
  static std::uint8_t StatusAt(std::int64_t time_us);
  // The first moment after `time_us` at which the status register changes.
  static std::int64_t NextStatusChange(std::int64_t time_us);

  // Test hook; nothing in the program sets it.
  // Sees every port write, as a logic analyser on the bus would.
  std::function<void(std::uint16_t port, std::uint8_t value)> on_out;

 private:
  std::uint8_t ReadStatus();

  Machine& m_;
  std::array<std::uint8_t, kDacBytes> dac_{};
  std::array<std::uint8_t, kAttributeRegisterCount> attribute_{};
  std::uint8_t read_index_ = 0, read_component_ = 0;
  std::uint8_t write_index_ = 0, write_component_ = 0;
  bool attribute_flip_ = false;  // false: next 3C0h write is an index
  std::uint8_t attribute_index_ = 0;
  std::optional<std::uint8_t> last_status_;
  int repeats_ = 0;  // reads in a row that gave last_status_ again
};

}  // namespace rivex
