// PNG files of images, through libpng: 8-bit RGB, no other chunks, so that the same image
// always gives the same file.
#pragma once

#include <optional>
#include <string>

#include "hosts/look/image.h"

namespace rivex {

// Writes the image to `path`. The file appears whole or not at all: it is written beside
// the target and renamed over it. On failure returns false and, when `error` is given,
// says why.
bool WritePng(const Image& image, const std::string& path, std::string* error);

// Reads a PNG of any kind as 8-bit RGB (transparency shown over black).
std::optional<Image> ReadPng(const std::string& path, std::string* error);

}  // namespace rivex
