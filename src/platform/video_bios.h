// The video BIOS (interrupt 10h) functions the program uses and the equipment list
// (interrupt 11h), and how the emulated adapter answers them.
#pragma once

#include <cstdint>
#include <functional>

namespace rivex {

class Machine;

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

// Parameters are named after the registers that carry them.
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

  // Test hook; nothing in the program sets it.
  // Sees every interrupt 10h request by its AH, as a debugger on the interrupt would.
  std::function<void(std::uint8_t ah)> on_request;

 private:
  void Note(std::uint8_t ah) const {
    if (on_request) on_request(ah);
  }

  Machine& m_;
};

}  // namespace rivex
