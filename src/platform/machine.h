// The emulated PC: one Machine object holds every piece of hardware and DOS state.
// Program modules call only this; the machine meets the real world only through a Host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bounded_string.h"
#include "platform/dos_folder.h"
#include "platform/host.h"

namespace rivex {

class Machine;

// Linear addresses of the real-mode memory the program touches.
namespace addr {
inline constexpr std::uint32_t kBiosMode = 0x449;         // current video mode (byte)
inline constexpr std::uint32_t kBiosColumns = 0x44A;      // screen width in columns (word)
inline constexpr std::uint32_t kBiosCursor = 0x450;       // page-0 cursor: column, row
inline constexpr std::uint32_t kBiosCursorShape = 0x460;  // end line, start line
inline constexpr std::uint32_t kBiosRows = 0x484;         // rows on screen minus one
inline constexpr std::uint32_t kBiosCharHeight = 0x485;   // scan lines per character (word)
inline constexpr std::uint32_t kPictureMemory = 0xA0000;  // mode 13h, 320x200 bytes
inline constexpr std::uint32_t kMonoText = 0xB0000;       // text memory in mode 7
inline constexpr std::uint32_t kColourText = 0xB8000;     // text memory in other modes
}  // namespace addr

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kTextScreenBytes = 4000;
inline constexpr std::size_t kPictureBytes = 64000;

// How the emulated adapter answers the BIOS queries. The defaults are a VGA on a colour
// display; tests change them to stand in for older adapters.
struct MachineConfig {
  // An EGA or VGA BIOS: answers int 10h AH=12h BL=10h and AX=1130h. Without one (a CGA or
  // an MDA) neither request is known and the registers come back as they went in.
  bool ega_bios = true;
  bool mono_display = false;         // what the AH=12h query reports in BH
  std::uint8_t equipment_video = 2;  // int 11h AL bits 4-5: 2 = 80x25 colour, 3 = mono
  std::uint8_t font_height = 16;     // scan lines per character an EGA BIOS loads and reports
};

// Real-mode memory: 1 MiB of bytes at their real addresses.
class Memory {
 public:
  Memory() : bytes_(1u << 20, 0) {}
  std::uint8_t Peek(std::uint32_t a) const { return bytes_[a & 0xFFFFF]; }
  void Poke(std::uint32_t a, std::uint8_t v) { bytes_[a & 0xFFFFF] = v; }
  std::uint16_t Peek16(std::uint32_t a) const {
    return static_cast<std::uint16_t>(Peek(a) | (Peek(a + 1) << 8));
  }
  void Poke16(std::uint32_t a, std::uint16_t v) {
    Poke(a, static_cast<std::uint8_t>(v));
    Poke(a + 1, static_cast<std::uint8_t>(v >> 8));
  }
  std::uint8_t* At(std::uint32_t a) { return bytes_.data() + (a & 0xFFFFF); }
  const std::uint8_t* At(std::uint32_t a) const { return bytes_.data() + (a & 0xFFFFF); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The VGA registers behind the I/O ports: the DAC (3C7h, 3C8h, 3C9h), the attribute
// controller (3C0h, 3C1h) and the input status register (3DAh), driven by the clock.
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

  std::array<std::uint8_t, 768>& dac() { return dac_; }
  const std::array<std::uint8_t, 768>& dac() const { return dac_; }
  std::array<std::uint8_t, 16>& attribute_registers() { return attribute_; }
  // Sees every port write, as a logic analyser on the bus would; for tests.
  std::function<void(std::uint16_t port, std::uint8_t value)> on_out;
  const std::array<std::uint8_t, 16>& attribute_registers() const { return attribute_; }

  // The program did something other than read the status port: its next reads are not
  // the repeats of a polling loop.
  void NoteActivity() { repeats_ = 0; }

  // The status register's value at a moment of the 70 Hz frame clock.
  static std::uint8_t StatusAt(std::int64_t time_us);
  // The first moment after `time_us` at which the status register changes.
  static std::int64_t NextStatusChange(std::int64_t time_us);

 private:
  std::uint8_t ReadStatus();

  Machine& m_;
  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, 16> attribute_{};
  std::uint8_t read_index_ = 0, read_component_ = 0;
  std::uint8_t write_index_ = 0, write_component_ = 0;
  bool attribute_flip_ = false;  // false: next 3C0h write is an index
  std::uint8_t attribute_index_ = 0;
  std::optional<std::uint8_t> last_status_;
  int repeats_ = 0;  // reads in a row that gave last_status_ again
};

// The video BIOS (interrupt 10h) functions the program uses, and the equipment list
// (interrupt 11h). Parameters are named after the registers that carry them.
class VideoBios {
 public:
  explicit VideoBios(Machine& m) : m_(m) {}

  void SetMode(std::uint8_t al);                                              // AH=00h
  void SetCursorShape(std::uint8_t ch, std::uint8_t cl);                      // AH=01h
  void SetCursorPosition(std::uint8_t bh, std::uint8_t dh, std::uint8_t dl);  // AH=02h
  struct CursorInfo {
    std::uint8_t dh, dl, ch, cl;  // row, column, shape start, shape end
  };
  CursorInfo GetCursorPosition(std::uint8_t bh) const;  // AH=03h
  void ScrollUp(std::uint8_t al, std::uint8_t bh, std::uint8_t ch, std::uint8_t cl, std::uint8_t dh,
                std::uint8_t dl);  // AH=06h
  void WriteCharAttr(std::uint8_t al, std::uint8_t bl, std::uint8_t bh,
                     std::uint16_t cx);  // AH=09h
  struct ModeInfo {
    std::uint8_t al, ah, bh;  // mode, columns, active page
  };
  ModeInfo GetMode() const;  // AH=0Fh
  void LoadDacBlock(std::uint16_t bx, std::uint16_t cx,
                    const std::uint8_t* table);  // AX=1012h
  struct FontInfo {
    std::uint16_t cx;  // scan lines per character
    std::uint8_t dl;   // rows on screen minus one
  };
  // AX=1130h, with the caller's CX and DL, which a BIOS that does not know the request
  // hands back unchanged.
  FontInfo GetFontInfo(std::uint8_t bh, std::uint16_t cx, std::uint8_t dl) const;
  struct EgaInfo {
    std::uint16_t bx, cx;
  };
  EgaInfo GetEgaInfo(std::uint16_t bx) const;  // AH=12h BL=10h
  std::uint16_t Equipment() const;             // INT 11h

  // Where page 0 of text memory lies in the current mode.
  std::uint32_t TextBase() const;

  // Sees every interrupt 10h request by its AH, as a debugger on the interrupt would; for
  // tests.
  std::function<void(std::uint8_t ah)> on_request;

 private:
  void Note(std::uint8_t ah) const {
    if (on_request) on_request(ah);
  }

  Machine& m_;
};

// The keyboard buffer. Hosts push into it; the program tests and reads it.
class Keyboard : public KeySink {
 public:
  explicit Keyboard(Machine& m) : m_(m) {}

  void PushKey(std::uint8_t code) override { buffer_.push_back(code); }
  void PressBreak() override { break_pending_ = true; }

  // Whether a code is waiting; never waits.
  bool KeyWaiting();
  // One code from the buffer, waiting for it when the buffer is empty.
  std::uint8_t ReadKey();
  void SetBreakChecking(bool on) { break_checking_ = on; }
  bool break_checking() const { return break_checking_; }

 private:
  void CheckBreak();

  Machine& m_;
  std::vector<std::uint8_t> buffer_;
  std::size_t head_ = 0;
  bool break_checking_ = true;
  bool break_pending_ = false;
};

// A text window: 0-based screen coordinates, inclusive.
struct WindowBounds {
  std::uint8_t left = 0, top = 0, right = kScreenColumns - 1, bottom = kScreenRows - 1;
};

// The text console: window, current and normal attribute, clears, text output.
// Coordinates given to it are 1-based and relative to the window.
class Console {
 public:
  explicit Console(Machine& m) : m_(m) {}

  // The console's start-up step: attributes from the screen, the window the whole screen.
  void Init();
  void SetTextMode(std::uint8_t mode);
  void SetWindow(int left, int top, int right, int bottom);
  void ClearWindow();
  void ClearLineEnd();
  void WindowGoto(int column, int row);
  int WindowCol() const;
  int WindowRow() const;
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  void RestoreNormalAttr() { ConsoleAttr = NormalAttr; }
  void Write(std::string_view text);
  void WriteLine(std::string_view text);

  WindowBounds ScreenWindow;     // the current window
  std::uint8_t ConsoleAttr = 7;  // the attribute of every write, clear and scroll
  std::uint8_t NormalAttr = 7;   // the attribute found on the screen at start-up
  bool VideoDirect = true;       // cells go straight to text memory, not through the BIOS
  bool SnowSafe = false;         // each store into text memory waits on the status port

 private:
  void DecideSnowSafe();
  void PutAtCursor(std::uint8_t ch);
  void NewLine(int column, int row);

  Machine& m_;
};

// A DOS text-file variable. One that goes while open gives its handle back.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() = default;  // an open file's reader goes with it, and its handle
  bool is_open() const { return reader_ != nullptr; }

 private:
  friend class Dos;
  std::unique_ptr<FolderReader> reader_;
  std::string name_;  // as it was opened
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0, end_ = 0;
};

// A block of the program's heap; gives its bytes back to the budget when it goes.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(HeapBlock&& other) noexcept { *this = std::move(other); }
  HeapBlock& operator=(HeapBlock&& other) noexcept;
  ~HeapBlock() { Release(); }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  void Release();

 private:
  friend class Dos;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::int64_t* free_ = nullptr;
};

// The end of the program: thrown by Dos::Exit, caught at the program entry.
struct ProgramExit {
  int code;
};

// DOS error numbers.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kDiskRead = 100;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kHeapOverflow = 203;
}  // namespace dos_error

class Dos {
 public:
  static constexpr std::int64_t kHeapBytes = 100000;

  explicit Dos(Machine& m) : m_(m) {}

  // Directory search of the machine's folder. The result is the DOS error number of the
  // request (0 when a file was found) and the name found, in its upper-case 8.3 form.
  struct SearchResult {
    int error = 0;
    BoundedString<12> name;
  };
  SearchResult FindFirst(std::string_view pattern, std::uint8_t attributes);
  SearchResult FindNext();
  static bool MatchesPattern(std::string_view name83, std::string_view pattern);
  // Whether a DOS directory could hold the name, in upper case: a base of one to eight
  // characters, and an extension of one to three after a dot if there is one; no control
  // character, blank or any of " * + , / : ; < = > ? [ \ ] |. Only such names are found
  // by the search or by an opening's match in any case.
  static bool IsDosName(std::string_view name);

  // Text files. Every failure ends the program with the DOS error number.
  void OpenRead(TextFile& file, std::string_view name);
  bool AtEnd(TextFile& file);
  template <std::size_t Cap>
  BoundedString<Cap> ReadLine(TextFile& file) {
    std::array<char, Cap> chars;
    const std::size_t n = ReadLineInto(file, chars.data(), Cap);
    return BoundedString<Cap>(std::string_view(chars.data(), n));
  }
  void SkipLine(TextFile& file) { ReadLineInto(file, nullptr, 0); }
  void Close(TextFile& file);

  // The heap: a budget of kHeapBytes. An allocation beyond it ends the program with 203.
  HeapBlock Allocate(std::size_t size);
  std::int64_t FreeMemory() const { return heap_free_; }
  // The free memory at the moment the program ended.
  std::int64_t FreeMemoryAtExit() const { return free_at_exit_; }
  // The name of the file whose operation failed and ended the program, as the program gave
  // it; empty when the end was no failed operation on a named file.
  const std::string& FileAtExit() const { return file_at_exit_; }

  void InstallExitStep(std::function<void(int)> step) { exit_steps_.push_back(std::move(step)); }
  [[noreturn]] void Exit(int code);
  void RunExitSteps(int code);

 private:
  std::size_t ReadLineInto(TextFile& file, char* out, std::size_t capacity);
  int Fill(TextFile& file);  // -1 at the end of the file, else the next byte
  // Ends the program with `code`, a failed operation on the file `name` (empty: on none).
  [[noreturn]] void FailOn(std::string_view name, int code);

  Machine& m_;
  std::vector<std::string> search_results_;
  std::size_t search_next_ = 0;
  std::int64_t heap_free_ = kHeapBytes;
  std::int64_t free_at_exit_ = kHeapBytes;
  std::string file_at_exit_;
  std::vector<std::function<void(int)>> exit_steps_;
};

class Machine {
 public:
  // Starts as DOS leaves a PC: text mode 3, default palette, a blank screen in
  // attribute 07, the cursor at the start of the last row. DOS reads `folder`, or the
  // current directory when none is given.
  explicit Machine(Host& host, MachineConfig config = {},
                   std::unique_ptr<DosFolder> folder = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return host_; }
  const MachineConfig& config() const { return config_; }
  DosFolder& folder() { return *folder_; }

  // Time, as the 70 Hz display and the timer see it.
  std::int64_t NowUs();
  // Waits until `until_us` (keys typed meanwhile reach the buffer); offers frames on the way.
  void SleepUntil(std::int64_t until_us);
  void Pause(int ms);
  void SpeakerOn(int hz) { host_.Tone(hz); }
  void SpeakerOff() { host_.Tone(0); }

  // The display as a monitor sees it now.
  Frame CurrentFrame();
  // Offers the current frame to the host.
  void Present();
  // Called whenever time moves: presents once at the start of every display frame.
  void OnTime(std::int64_t now_us);

  // Interrupt flag, as the snow-safe stores clear and set it.
  void DisableInterrupts() {
    interrupts_enabled_ = false;
    vga.NoteActivity();
  }
  void EnableInterrupts() {
    interrupts_enabled_ = true;
    vga.NoteActivity();
  }
  bool interrupts_enabled() const { return interrupts_enabled_; }

  Memory memory;
  Vga vga{*this};
  VideoBios bios{*this};
  Keyboard keyboard{*this};
  Console console{*this};
  Dos dos{*this};

  static constexpr std::int64_t FrameStartUs(std::int64_t frame) {
    return (frame * 1000000 + 69) / 70;
  }
  static constexpr std::int64_t FrameAt(std::int64_t time_us) { return time_us * 70 / 1000000; }

 private:
  Host& host_;
  MachineConfig config_;
  std::unique_ptr<DosFolder> folder_;
  std::int64_t last_frame_ = -1;
  bool interrupts_enabled_ = true;
};

}  // namespace rivex
