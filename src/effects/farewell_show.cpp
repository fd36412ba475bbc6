#include "effects/farewell_show.h"

#include <cstring>

#include "assets/assets.h"

namespace rivex {

namespace {
constexpr std::uint8_t kTextMode = 3;
constexpr int kPictureShownMs = 2000;
constexpr std::size_t kHalfPicture = kPictureBytes / 2;
constexpr std::string_view kVersionCredit = "Rivex v1.O1";  // the letter O, not a zero
constexpr std::string_view kAuthorCredit = "Coded by Quelder";
}  // namespace

void Farewell::SetPictureMode() {
  m_.bios.SetMode(kPictureMode);
  m_.bios.LoadDacBlock(0, 256, LogoPalette.data());
}

void Farewell::ShowPicture() {
  CopyToPictureMemory(LogoPicture.data());
}

void Farewell::CopyToPictureMemory(const std::uint8_t* source) {
  std::memcpy(m_.memory.At(addr::kPictureMemory), source, kPictureBytes);
}

void Farewell::RestoreFarewellScreen() {
  std::memcpy(m_.memory.At(addr::kColourText), FarewellScreen.data(), kTextScreenBytes);
}

// Every change of picture happens while the palette is black, so nothing is seen
// between the logo fading out and the farewell screen fading in.
void Farewell::FarewellShow() {
  fades_.FadeOut();
  SetPictureMode();
  fades_.SavePalette();  // the logo's palette is the fade-in target
  fades_.BlackPalette();
  ShowPicture();
  fades_.FadeIn();
  m_.Pause(kPictureShownMs);
  fades_.FadeOut();
  m_.console.ClearWindow();
  std::memset(m_.memory.At(addr::kPictureMemory), 0, kHalfPicture);
  std::memset(m_.memory.At(addr::kPictureMemory + kHalfPicture), 0, kHalfPicture);
  m_.console.SetTextMode(kTextMode);  // loads the text mode's default palette
  fades_.SavePalette();
  fades_.BlackPalette();
  direct_.WriteAttr = 7;
  RestoreFarewellScreen();
  direct_.WriteBuffer = kVersionCredit;
  direct_.WriteAt(1, 23);
  direct_.WriteBuffer = kAuthorCredit;
  direct_.WriteAttr = 8;
  direct_.WriteAt(1, 24);
  m_.console.WindowGoto(1, 1);
  probe_.CursorOff();
  fades_.FadeIn();
  m_.console.WindowGoto(1, 1);
  probe_.CursorOn();
  m_.dos.Exit(0);
}

}  // namespace rivex
