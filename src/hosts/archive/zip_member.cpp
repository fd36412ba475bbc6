// A member open for reading: its local header checked against the index, then its data
// read from its place, stored or inflated (zlib's raw inflate, with its 32 KB window) a
// stretch at a time, never further than the program reads and never past the bytes the
// member declares. At its end its size and checksum are checked.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "hosts/archive/zip_format.h"
#include "hosts/messages/message_text.h"

namespace rivex::zip {

namespace {

// The methods APPNOTE.TXT names, for a message about one rivex cannot unpack.
std::string MethodName(std::uint16_t method) {
  static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
      {1, "shrunk"},  {2, "reduced"},  {3, "reduced"},    {4, "reduced"},
      {5, "reduced"}, {6, "imploded"}, {9, "Deflate64"},  {10, "PKWARE DCL imploded"},
      {12, "bzip2"},  {14, "LZMA"},    {20, "Zstandard"}, {93, "Zstandard"},
      {95, "xz"},     {96, "JPEG"},    {97, "WavPack"},   {98, "PPMd"},
  };
  std::string text = "method " + std::to_string(method);
  for (const auto& [number, name] : kNames) {
    if (number == method) text += std::string(", ") + name;
  }
  return text;
}

std::string WhyUnreadable(const ZipFolder::Member& m) {
  switch (m.problem) {
    case Problem::kEncrypted:
      return "it is encrypted, and rivex reads no encrypted member";
    case Problem::kMethod:
      return "it is packed in a way rivex cannot unpack (" + MethodName(m.method) +
             "); rivex reads stored and deflated members";
    case Problem::kTooLarge:
      return "it says it holds " + UnsignedCount(m.size) + " bytes, more than the " +
             Count(static_cast<long long>(ZipLimits::kMemberBytes)) + " rivex reads of one member";
    case Problem::kSizes:
      return "it is stored, yet its directory record gives it two sizes (the archive is "
             "damaged)";
    case Problem::kNone:
      break;
  }
  return "";
}

class MemberReader : public FolderReader {
 public:
  MemberReader(std::shared_ptr<ZipFolder::Source> source, const ZipFolder::Member& member,
               std::uint64_t data_at, std::string path)
      : source_(std::move(source)),
        path_(std::move(path)),
        crc_expected_(member.crc),
        deflated_(member.method == 8),
        in_at_(data_at),
        in_left_(member.compressed),
        out_left_(member.size) {}
  ~MemberReader() override {
    if (inflating_) inflateEnd(&z_);
  }
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  // False when zlib has no memory for its state.
  bool Start() {
    if (!deflated_ || (out_left_ == 0 && in_left_ == 0)) return true;
    inflating_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
    return inflating_;
  }

  std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
    if (failed_) return -1;
    if (ended_ || size == 0) return 0;
    if (out_left_ == 0) return Finish();
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, out_left_, std::uint64_t{1} << 30}));
    const std::ptrdiff_t n = inflating_ ? Inflate(to, want) : Copy(to, want);
    if (n <= 0) return n;
    crc_ = static_cast<std::uint32_t>(crc32(crc_, to, static_cast<uInt>(n)));
    out_left_ -= static_cast<std::uint64_t>(n);
    source_->counts.bytes_given += static_cast<std::uint64_t>(n);
    return n;
  }

 private:
  std::ptrdiff_t Fail(const std::string& why) {
    failed_ = true;
    source_->Trouble(path_, why);
    return -1;
  }

  // The next stretch of the member's data from the file into the input buffer.
  bool Refill() {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(in_.size(), in_left_));
    const std::ptrdiff_t got = ReadAt(source_->fd, in_at_, in_.data(), count);
    if (got <= 0) return false;
    in_at_ += static_cast<std::uint64_t>(got);
    in_left_ -= static_cast<std::uint64_t>(got);
    source_->counts.data_bytes += static_cast<std::uint64_t>(got);
    z_.next_in = in_.data();
    z_.avail_in = static_cast<uInt>(got);
    return true;
  }

  // A stored member's bytes, through the input buffer too, so that the file is read a
  // stretch at a time however little the program asks for at once.
  std::ptrdiff_t Copy(std::uint8_t* to, std::size_t want) {
    if (z_.avail_in == 0 && !Refill()) return Fail("the archive ends before the member does");
    const std::size_t n = std::min<std::size_t>(want, z_.avail_in);
    std::memcpy(to, z_.next_in, n);
    z_.next_in += n;
    z_.avail_in -= static_cast<uInt>(n);
    return static_cast<std::ptrdiff_t>(n);
  }

  // One round of inflating into the output zlib has been given, with more of the data from
  // the file when the input has run out: false, after failing, when the data is short or
  // damaged. Every round takes input or gives output, so the work is bounded by the data.
  bool InflateRound() {
    if (z_.avail_in == 0 && in_left_ > 0 && !Refill()) {
      Fail("the archive ends before the member does");
      return false;
    }
    const uInt before = z_.avail_out;
    const int r = inflate(&z_, Z_NO_FLUSH);
    source_->counts.bytes_inflated += before - z_.avail_out;
    if (r == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (r == Z_BUF_ERROR && z_.avail_in == 0 && in_left_ == 0) {
      Fail("its packed data ends before the member does");
      return false;
    } else if (r != Z_OK) {
      Fail("its packed data is damaged");
      return false;
    }
    return true;
  }

  // Inflates into `to` until at least one byte has come.
  std::ptrdiff_t Inflate(std::uint8_t* to, std::size_t want) {
    z_.next_out = to;
    z_.avail_out = static_cast<uInt>(want);
    while (z_.avail_out == want) {
      if (stream_ended_) return Fail("it holds fewer bytes than it says");
      if (!InflateRound()) return -1;
    }
    const std::size_t made = want - z_.avail_out;
    if (stream_ended_ && made < out_left_) return Fail("it holds fewer bytes than it says");
    return static_cast<std::ptrdiff_t>(made);
  }

  // Every byte the member declares has been given: its data must end here, with not one
  // byte more, and the checksum must be the one it declares.
  std::ptrdiff_t Finish() {
    while (inflating_ && !stream_ended_) {
      std::uint8_t one = 0;
      z_.next_out = &one;
      z_.avail_out = 1;
      if (!InflateRound()) return -1;
      if (z_.avail_out == 0) return Fail("it holds more bytes than it says");
    }
    if (crc_ != crc_expected_) return Fail("its bytes do not match its checksum (CRC-32)");
    ended_ = true;
    return 0;
  }

  std::shared_ptr<ZipFolder::Source> source_;
  std::string path_;
  std::uint32_t crc_expected_;
  bool deflated_;
  std::uint64_t in_at_, in_left_;  // the data not yet read from the file
  std::uint64_t out_left_;         // the bytes declared and not yet given
  std::uint32_t crc_ = 0;
  bool inflating_ = false, stream_ended_ = false, ended_ = false, failed_ = false;
  z_stream z_{};
  std::array<std::uint8_t, 32 * 1024> in_{};
};

}  // namespace

std::unique_ptr<FolderReader> OpenMember(const std::shared_ptr<ZipFolder::Source>& source,
                                         const ZipFolder::Member& member, const std::string& path) {
  if (member.problem != Problem::kNone) {
    source->Trouble(path, WhyUnreadable(member));
    return nullptr;
  }
  // Its local header, where the index says: the same name's length and method, and its
  // data wholly before the next member's header (a local extra field of its own that makes
  // it reach further makes its bytes another's too).
  std::uint8_t header[kLocalHeaderBytes];
  ++source->counts.local_headers;
  const std::ptrdiff_t got = ReadAt(source->fd, member.offset, header, kLocalHeaderBytes);
  if (got != static_cast<std::ptrdiff_t>(kLocalHeaderBytes) || U32(header) != kLocalHeader) {
    source->Trouble(path,
                    "its header is not where the archive's directory says (the archive "
                    "is damaged)");
    return nullptr;
  }
  if (U16(header + 26) != member.name_size || U16(header + 8) != member.method) {
    source->Trouble(path,
                    "its header does not match the archive's directory (the archive is "
                    "damaged)");
    return nullptr;
  }
  const std::uint64_t data_at =
      member.offset + kLocalHeaderBytes + U16(header + 26) + U16(header + 28);
  if (data_at > member.limit || member.compressed > member.limit - data_at) {
    source->Trouble(path,
                    "it overlaps the member after it or the archive's directory "
                    "(possible zip bomb)");
    return nullptr;
  }
  auto reader = std::make_unique<MemberReader>(source, member, data_at, path);
  if (!reader->Start()) {
    source->Trouble(path, "there is no memory to inflate it");
    return nullptr;
  }
  return reader;
}

}  // namespace rivex::zip
