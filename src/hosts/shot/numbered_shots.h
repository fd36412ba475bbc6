// The files of --every-frame: FILE-0001.EXT, FILE-0002.EXT, ..., one for each frame that
// shows something new. They are written under temporary names as the run goes and put in
// place only once it has succeeded, so a failed run leaves none of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/shot/shot_output.h"
#include "platform/host.h"

namespace rivex {

class NumberedShots {
 public:
  NumberedShots(std::string path, ShotStyle style) : path_(std::move(path)), style_(style) {}
  ~NumberedShots();  // removes whatever was not kept
  NumberedShots(const NumberedShots&) = delete;
  NumberedShots& operator=(const NumberedShots&) = delete;

  // Writes the frame when it looks different from the frame before; false when the write
  // fails, with `error` saying why.
  bool Offer(const Frame& frame, std::string* error);
  // Puts every file in place; on failure none stays.
  bool Keep(std::string* error);

  std::size_t count() const { return files_.size(); }
  // "shots/menu.png" numbered 7: "shots/menu-0007.png".
  static std::string NumberedPath(const std::string& path, std::size_t number);

 private:
  std::string path_;
  ShotStyle style_;
  std::vector<std::uint8_t> last_look_;
  std::vector<std::string> files_;  // where each file goes, in order
  std::size_t renamed_ = 0;         // files_ before this are in place, the rest pending
  bool kept_ = false;
};

}  // namespace rivex
