#include "hosts/shot/ansi_art.h"

#include "ansi/text_device.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "probe/display_probe.h"

namespace rivex {

namespace {

// A SAUCE record: 128 bytes at the very end of the file. Byte 104 counts the 64-byte lines
// of the comment block that stands right before it, after the five bytes "COMNT".
constexpr std::size_t kSauceBytes = 128;
constexpr std::size_t kSauceCommentCount = 104;
constexpr std::size_t kCommentLineBytes = 64;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr char kEndOfText = 26;

// Only the screen the art leaves is wanted: the frames on the way and the bell's tones, of
// which a file of bells has a million, are not kept.
class ArtHost : public HeadlessHost {
 public:
  void Present(const Frame&) override {}
  void Tone(int) override {}
};

}  // namespace

std::string_view DrawnPartOfArt(std::string_view file) {
  if (file.size() >= kSauceBytes && file.substr(file.size() - kSauceBytes).starts_with(kSauceId)) {
    const std::size_t comments =
        static_cast<std::uint8_t>(file[file.size() - kSauceBytes + kSauceCommentCount]);
    file.remove_suffix(kSauceBytes);
    const std::size_t block = kCommentId.size() + comments * kCommentLineBytes;
    if (comments > 0 && file.size() >= block &&
        file.substr(file.size() - block).starts_with(kCommentId)) {
      file.remove_suffix(block);
    }
  }
  return file.substr(0, file.find(kEndOfText));
}

FrameCopy DrawAnsiArt(std::string_view bytes) {
  ArtHost host;
  Machine machine(host);
  machine.console.Init();
  AnsiDevice ansi(machine);
  ansi.AnsiInit();
  DisplayProbe probe(machine);
  // As the program's start-up leaves the screen for the issue menu.
  machine.console.SetTextMode(3);
  probe.CursorOff();
  machine.console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  machine.console.ClearWindow();
  ansi.Write(ansi.AnsiOut, bytes);
  return FrameCopy(machine.CurrentFrame());
}

}  // namespace rivex
