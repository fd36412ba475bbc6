// Turns the files of assets/ into the C++ source of the built-in assets' constant data.
//
//   embed_assets OUT.cpp ISSUE_ART.ans ARTICLE_ART.ans FAREWELL.bin LOGO.bmp
//
// The title art is ANSI text, one art line per file line (LF or CR LF). The farewell
// screen is 4,000 bytes of character/attribute pairs. The logo is an uncompressed 8-bit
// BMP of 320x200 pixels; its palette's 8-bit components become 6-bit DAC values.
// Any file that breaks its format stops the build with a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kArtLineCapacity = 80;  // a line of the art fills one screen row at most

[[noreturn]] void Fail(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "embed_assets: %s: %s\n", file.c_str(), why.c_str());
  std::exit(1);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Le(const Bytes& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

void WriteByteArray(std::ostream& out, const char* name, const Bytes& data) {
  out << "const std::array<std::uint8_t, " << data.size() << "> " << name << " = {{";
  for (std::size_t i = 0; i < data.size(); ++i) {
    out << (i % 20 == 0 ? "\n    " : " ") << static_cast<int>(data[i]) << ',';
  }
  out << "\n}};\n\n";
}

// Lines of the art, each kept exactly; octal escapes keep every byte as it is.
void WriteArt(std::ostream& out, const char* name, const std::string& path,
              std::size_t expected_lines) {
  const Bytes data = ReadFile(path);
  std::vector<std::string> lines(1);
  for (const std::uint8_t b : data) {
    if (b == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(b));
    }
  }
  if (lines.back().empty()) lines.pop_back();
  if (lines.size() != expected_lines) {
    Fail(path,
         "holds " + std::to_string(lines.size()) + " lines, not " + std::to_string(expected_lines));
  }
  out << "const std::array<ArtLine, " << lines.size() << "> " << name << " = {{\n";
  for (const std::string& line : lines) {
    if (line.size() > kArtLineCapacity) Fail(path, "a line is longer than 80 characters");
    out << "    ArtLine(std::string_view(\"";
    for (const char c : line) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b == '\r') Fail(path, "a carriage return inside a line");
      if (b >= 32 && b < 127 && c != '"' && c != '\\' && c != '?') {
        out << c;
      } else {
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", b);
        out << esc;
      }
    }
    out << "\", " << line.size() << ")),\n";
  }
  out << "}};\n\n";
}

Bytes ReadScreen(const std::string& path) {
  Bytes data = ReadFile(path);
  if (data.size() != 4000) Fail(path, "a text screen is 4,000 bytes");
  return data;
}

// The picture top row first, and its palette as 6-bit components.
void ReadLogo(const std::string& path, Bytes& picture, Bytes& palette) {
  const Bytes b = ReadFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') Fail(path, "not a BMP file");
  const std::uint32_t offset = Le(b, 10, 4);
  const std::uint32_t header = Le(b, 14, 4);
  const auto width = static_cast<std::int32_t>(Le(b, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(b, 22, 4));
  const std::uint32_t bits = Le(b, 28, 2);
  const std::uint32_t compression = Le(b, 30, 4);
  std::uint32_t colours = Le(b, 46, 4);
  if (colours == 0) colours = 256;
  if (header < 40 || width != 320 || (height != 200 && height != -200) || bits != 8 ||
      compression != 0 || colours > 256) {
    Fail(path, "the logo must be an uncompressed 8-bit BMP of 320x200 pixels");
  }
  if (14 + header + 4 * colours > b.size() || offset + 64000 > b.size()) {
    Fail(path, "the file is cut short");
  }
  palette.assign(768, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::size_t at = 14 + header + 4 * i;  // blue, green, red, unused
    for (int c = 0; c < 3; ++c) {
      palette[3 * i + c] = static_cast<std::uint8_t>((b[at + 2 - c] * 63 + 127) / 255);
    }
  }
  picture.assign(64000, 0);
  for (int row = 0; row < 200; ++row) {
    const int stored = height > 0 ? 199 - row : row;  // BMP rows run bottom up
    for (int x = 0; x < 320; ++x) picture[320 * row + x] = b[offset + 320 * stored + x];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s OUT.cpp ISSUE.ans ARTICLE.ans SCREEN.bin LOGO.bmp\n", argv[0]);
    return 2;
  }
  Bytes picture, palette;
  ReadLogo(argv[5], picture, palette);
  std::ostringstream out;
  out << "// Made by tools/embed_assets.cpp from the files in assets/; do not edit.\n"
      << "#include \"assets/assets.h\"\n\nnamespace rivex {\n\n";
  WriteArt(out, "IssueArt", argv[2], 33);
  WriteArt(out, "ArticleArt", argv[3], 22);
  WriteByteArray(out, "FarewellScreen", ReadScreen(argv[4]));
  WriteByteArray(out, "LogoPicture", picture);
  WriteByteArray(out, "LogoPalette", palette);
  out << "}  // namespace rivex\n";
  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  if (!file.flush()) Fail(argv[1], "cannot be written");
  return 0;
}
