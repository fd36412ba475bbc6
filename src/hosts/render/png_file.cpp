/*
 * Writes and reads pictures as PNG through libpng's simplified interface, with pixels as packed
 * 8-bit RGB in both directions. A picture is first written in full to a temporary file beside its
 * destination and then renamed over it, so a failed write leaves the file that stood there as it
 * was. Both directions report a failure as the path followed by a reason.
 */
#include "hosts/render/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rivex {

namespace {

static_assert(sizeof(Rgb) == 3, "pixels are handed to libpng as packed RGB bytes");

bool Failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  if (image.width <= 0 || image.height <= 0) return Failed(error, path + ": the image is empty");
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Failed(error, path + ": " + std::strerror(errno));
  // mkstemp makes the file private; the picture gets the mode any new file would.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives the
  // picture mode 0644.
  umask(mask);
  FILE* file = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    // Taken before close and unlink, which may change errno.
    const int why = errno;
    close(fd);
    unlink(temporary.c_str());
    return Failed(error, path + ": " + std::strerror(why));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  std::string why;
  if (png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr) == 0) {
    why = png.message;
  } else if (std::fflush(file) != 0 || ferror(file)) {
    why = std::strerror(errno);
  }
  png_image_free(&png);
  // The file is closed even after a failed write, but the first reason is the one kept. Closing
  // can itself fail, and then the rename must not happen.
  if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
  if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) why = std::strerror(errno);
  if (why.empty()) return true;
  unlink(temporary.c_str());
  return Failed(error, path + ": " + why);
}

std::optional<Image> ReadPng(const std::string& path, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    Failed(error, path + ": " + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGB;
  Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  // The RGB format has no alpha, so transparent pixels are blended onto this black.
  const png_color black{0, 0, 0};
  if (png_image_finish_read(&png, &black, image.pixels.data(), 0, nullptr) == 0) {
    Failed(error, path + ": " + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  return image;
}

}  // namespace rivex
