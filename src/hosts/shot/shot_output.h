// What a screenshot file holds for a frame, in each of the three formats, and the look of
// a frame by which --every-frame tells a new picture from a repeated one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/look/image.h"
#include "hosts/shot/shot_options.h"
#include "platform/host.h"

namespace rivex {

struct ShotStyle {
  ShotFormat format = ShotFormat::kPng;
  int scale = 1;
  bool aspect = false;
};

// The raster as the VGA shows it, blinking characters and the cursor in their on phase.
Image ShotPicture(const Frame& frame, int scale, bool aspect);
// The 25 rows in UTF-8, each ended by a line feed. The mode 13h picture has no text; it
// shows as 80x50 dots in block characters, a dot set wherever the picture is not black.
std::string ShotText(const Frame& frame);
// The 25 rows with truecolor SGR; the picture in coloured half blocks.
std::string ShotAnsi(const Frame& frame);

// Writes the frame's file whole or not at all; on failure says why, naming the path.
bool WriteShot(const Frame& frame, const ShotStyle& style, const std::string& path,
               std::string* error);

// What the monitor shows of a frame, as bytes: two frames with the same look give the same
// picture. A glyph in its own background colour looks like a blank, and the palette counts
// only through the colours on screen, so the steps of a fade over a blank screen are one.
std::vector<std::uint8_t> LookOfFrame(const Frame& frame);

}  // namespace rivex
