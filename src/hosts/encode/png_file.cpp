/*
 * Converts between images in memory and PNG files through libpng's simplified API. Writing encodes
 * the whole file into memory before WriteFileWhole touches the disk, so a failed encoding leaves
 * the target alone. Reading takes the size from the header first, then decodes into an image of
 * that size.
 */
#include "hosts/encode/png_file.h"

#include <png.h>

#include "hosts/encode/whole_file.h"

namespace rivex {

namespace {

static_assert(sizeof(Rgb) == 3, "pixels are handed to libpng as packed RGB bytes");

// Callers may pass a null `error`; the constant false lets WritePng report and return in one
// statement.
bool Failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  // Checked before the casts below, which would turn a negative size into a huge unsigned one.
  if (image.width <= 0 || image.height <= 0) return Failed(error, path + ": the image is empty");
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // The first call only measures; the second writes into a buffer of that size.
  png_alloc_size_t size = 0;
  std::string bytes;
  bool encoded =
      png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
  if (encoded) {
    bytes.resize(size);
    encoded = png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0,
                                        nullptr) != 0;
  }
  const std::string why = png.message;
  png_image_free(&png);
  if (!encoded) return Failed(error, path + ": " + why);
  // The second call sets `size` to the bytes really written, so any excess is cut off.
  bytes.resize(size);
  return WriteFileWhole(path, bytes, error);
}

std::optional<Image> ReadPng(const std::string& path, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    Failed(error, path + ": " + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  // Set between the two calls: the first fills in the file's own format, and the second converts
  // to the one found here.
  png.format = PNG_FORMAT_RGB;
  Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  const png_color black{0, 0, 0};
  // A row stride of 0 means rows packed without gaps, as the image holds them.
  if (png_image_finish_read(&png, &black, image.pixels.data(), 0, nullptr) == 0) {
    Failed(error, path + ": " + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  return image;
}

}  // namespace rivex
