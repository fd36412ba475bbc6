#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rivex {

std::string OpenedFile::Why() const {
  if (fd >= 0) return "";
  return error != 0 ? std::strerror(error) : "not a regular file";
}

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile file;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    file.error = errno;
    close(fd);
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return file;
  }
  // Reads from a regular file never wait anyway; the flag goes so that reads behave as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
  file.regular = true;
  file.size = st.st_size;
  return file;
}

FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  const OpenedFile file = OpenRegularFile(path);
  if (!file) return {std::nullopt, file.Why()};
  // Limits are whole MiB where they are large, and said so.
  constexpr std::size_t kMiB = 1 << 20;
  const std::string too_large =
      "larger than " + (limit >= kMiB && limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                                           : std::to_string(limit) + " bytes");
  if (static_cast<std::uint64_t>(file.size) > limit) {
    close(file.fd);
    return {std::nullopt, too_large};
  }
  // One byte past the limit is asked for, so that a file grown since it was opened is seen.
  std::string bytes(static_cast<std::size_t>(file.size), '\0');
  std::size_t done = 0;
  std::string why;
  for (;;) {
    if (done == bytes.size()) bytes.resize(std::min(limit + 1, bytes.size() * 2 + 4096));
    const ssize_t n = read(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    if (done > limit) {
      why = too_large;
      break;
    }
  }
  close(file.fd);
  if (!why.empty()) return {std::nullopt, why};
  bytes.resize(done);
  return {std::move(bytes), ""};
}

}  // namespace rivex
