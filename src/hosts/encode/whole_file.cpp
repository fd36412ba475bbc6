/*
 * Writes to a temporary file and renames it over the target once every step has succeeded. The
 * first failure is kept in `why`, which skips the remaining writes and the rename and leads to the
 * cleanup.
 */
#include "hosts/encode/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rivex {

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error) {
  // The same directory keeps both names on one file system, as rename needs.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; the file gets the mode any new file would.
  const mode_t mask = umask(0);
  // The mask can be read only by setting one, so the old value goes straight back.
  umask(mask);
  std::string why;
  if (fchmod(fd, 0666 & ~mask) != 0) why = std::strerror(errno);
  for (std::size_t done = 0; why.empty() && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing could be written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // An error may surface only at close, so it is checked before the rename.
  if (close(fd) != 0 && why.empty()) why = std::strerror(errno);
  if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) why = std::strerror(errno);
  if (why.empty()) return true;
  unlink(temporary.c_str());
  if (error) *error = path + ": " + why;
  return false;
}

}  // namespace rivex
