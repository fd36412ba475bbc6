// A virtual X display for the window tests, and what a user does on it: look at a window
// (a screenshot through xwd), type keys (xdotool, through the XTEST extension), close it
// (as a window manager asks a window to close).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hosts/look/image.h"

#if RIVEX_WITH_X11
#include <X11/Xlib.h>
#endif

namespace rivex::testing {

inline bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The tools the window tests need, or a reason to skip them when they cannot be had.
inline std::optional<std::string> MissingXTools() {
#if !RIVEX_WITH_X11
  return "Xlib was not found at build time (install libx11-dev: make deps-test)";
#else
  for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
    if (!HaveCommand(tool)) {
      return std::string(tool) + " is not installed (xvfb, xdotool, x11-apps: make deps-test)";
    }
  }
  return std::nullopt;
#endif
}

// Output of a shell command run with DISPLAY set to `display`.
inline std::string RunOn(const std::string& display, const std::string& command,
                         int* status = nullptr) {
  std::string out;
  if (FILE* p = popen(("DISPLAY=" + display + " " + command).c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int s = pclose(p);
    if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  return out;
}

// An Xvfb server on a display number of its own choosing, gone with the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(ready[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", nullptr);
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    while (poll(&fd, 1, 10000) > 0) {
      char c;
      if (read(ready[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

  // The visible window of process `pid`, or 0 while there is none.
  unsigned long WindowOf(pid_t pid) const {
    const std::string out =
        RunOn(name_, "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    return std::strtoul(out.c_str(), nullptr, 10);
  }

  // Gives the window the keyboard's focus and types X key names (as "Return", "Escape").
  bool Type(unsigned long window, const std::string& keys) const {
    int status = -1;
    RunOn(name_,
          "xdotool windowfocus --sync " + std::to_string(window) + " key --delay 30 " + keys +
              " 2>&1",
          &status);
    return status == 0;
  }

  // The window's pixels as the X server holds them.
  std::optional<Image> Screenshot(unsigned long window) const {
    return ParseXwd(RunOn(name_, "xwd -silent -id " + std::to_string(window) + " 2>/dev/null"));
  }

  // Asks the window to close, as a window manager does when its close button is pressed.
  bool Close(unsigned long window) const {
#if RIVEX_WITH_X11
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
#else
    (void)window;
    return false;
#endif
  }

  // An X window dump of a TrueColor window (the header's numbers big-endian, the pixels in
  // the byte order it names) as an RGB image.
  static std::optional<Image> ParseXwd(const std::string& dump) {
    const auto word = [&dump](std::size_t index) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(dump[4 * index + k]);
      return v;
    };
    if (dump.size() < 100) return std::nullopt;
    const std::uint32_t header_size = word(0), width = word(4), height = word(5),
                        byte_order = word(7), bits_per_pixel = word(11), bytes_per_line = word(12),
                        red_mask = word(14), green_mask = word(15), blue_mask = word(16),
                        colours = word(19);
    if (bits_per_pixel != 32 || width == 0 || height == 0) return std::nullopt;
    const std::size_t start = header_size + 12 * static_cast<std::size_t>(colours);
    if (dump.size() < start + static_cast<std::size_t>(bytes_per_line) * height) {
      return std::nullopt;
    }
    const auto component = [](std::uint32_t pixel, std::uint32_t mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<std::uint8_t>((pixel >> shift) & mask);
    };
    Image image(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
      const char* row = dump.data() + start + static_cast<std::size_t>(y) * bytes_per_line;
      for (std::uint32_t x = 0; x < width; ++x) {
        const auto* b = reinterpret_cast<const unsigned char*>(row + 4 * x);
        const std::uint32_t pixel = byte_order == 0
                                        ? b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24
                                        : std::uint32_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3];
        image.At(static_cast<int>(x), static_cast<int>(y)) = {
            component(pixel, red_mask), component(pixel, green_mask), component(pixel, blue_mask)};
      }
    }
    return image;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace rivex::testing
