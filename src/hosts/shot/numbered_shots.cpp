/*
 * Writes a numbered file for each frame that differs from the one before, under a pending name,
 * and renames them all once the run is over. Offer is called for each frame and Keep once at the
 * end. An object destroyed without a successful Keep deletes its files, using renamed_ to tell
 * which name each one bears by then.
 */
#include "hosts/shot/numbered_shots.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rivex {

namespace {

constexpr int kNumberDigits = 4;
constexpr std::string_view kPendingSuffix = ".part";

std::string PendingPath(const std::string& final_path) {
  return final_path + std::string(kPendingSuffix);
}

}  // namespace

std::string NumberedShots::NumberedPath(const std::string& path, std::size_t number) {
  std::string digits = std::to_string(number);
  // Four digits are the least, not the most: 7 becomes 0007, and 12345 stays whole.
  if (digits.size() < kNumberDigits) digits.insert(0, kNumberDigits - digits.size(), '0');
  const std::size_t name = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  std::size_t dot = path.rfind('.');
  // A dot in a folder's name or at the start of the file's name begins no extension: "a.b/menu"
  // becomes "a.b/menu-0001".
  if (dot == std::string::npos || dot <= name) dot = path.size();
  return path.substr(0, dot) + "-" + digits + path.substr(dot);
}

NumberedShots::~NumberedShots() {
  if (kept_) return;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    unlink((i < renamed_ ? files_[i] : PendingPath(files_[i])).c_str());
  }
}

bool NumberedShots::Offer(const Frame& frame, std::string* error) {
  std::vector<std::uint8_t> look = LookOfFrame(frame);
  // The first frame is written whatever it shows. Looks A, A, B, A give three files, as only
  // neighbours are compared.
  if (!files_.empty() && look == last_look_) return true;
  const std::string final_path = NumberedPath(path_, files_.size() + 1);
  if (!WriteShot(frame, style_, PendingPath(final_path), error)) {
    // The message names the file as the user will look for it.
    if (error && error->starts_with(PendingPath(final_path))) {
      error->replace(0, PendingPath(final_path).size(), final_path);
    }
    return false;
  }
  files_.push_back(final_path);
  last_look_ = std::move(look);
  return true;
}

bool NumberedShots::Keep(std::string* error) {
  for (; renamed_ < files_.size(); ++renamed_) {
    const std::string& final_path = files_[renamed_];
    if (std::rename(PendingPath(final_path).c_str(), final_path.c_str()) != 0) {
      if (error) *error = final_path + ": " + std::strerror(errno);
      return false;  // the destructor takes back what was put in place
    }
  }
  kept_ = true;
  return true;
}

}  // namespace rivex
