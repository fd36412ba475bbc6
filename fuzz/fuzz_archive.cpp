// The input as a ZIP archive in a fresh folder, opened as build/rivex opens one: listed, every
// file read to its end a stretch at a time, then each folder it lists opened as the folder
// DOS sees and read the same way. Refusing the archive (ArchiveError) is a normal outcome,
// and so is a member that fails to open or read, with DOS error 100. Every read gives at
// most what was asked and no member more than the member cap; a reader that has ended stays
// ended; the work (directory records, members' headers, bytes read and inflated) stays in
// proportion to the input and to what was read; messages and notes show no control byte and
// stay short.
//
// Input: the archive's bytes, all of them.
// max_len: 16384
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hosts/archive/zip_folder.h"
#include "support/temp_dir.h"

using namespace rivex;
using namespace rivex::fuzz;

namespace {

constexpr std::size_t kStretch = 4096;
constexpr std::size_t kMostFolders = 4;  // folders inside opened as the folder DOS sees

void CheckText(const std::string& text, std::size_t most, const char* what) {
  Expect(!text.empty() && text.size() <= most, what, static_cast<long long>(text.size()));
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Expect(byte >= 0x20 && byte != 0x7F, "a control byte in a message", byte);
  }
}

// Lists the folder and reads every file in it to its end; the names of the folders in it.
std::vector<std::string> ReadFolder(ZipFolder& folder, std::uint64_t archive_bytes) {
  const auto entries = folder.List();
  Expect(entries.has_value(), "an archive's folder that cannot be listed");
  std::set<std::string> names;
  std::vector<std::string> folders;
  std::uint64_t files = 0;
  std::vector<std::uint8_t> buffer(kStretch);
  for (const FolderEntry& entry : *entries) {
    Expect(names.insert(entry.name).second, "two entries of one name");
    Expect(!entry.name.empty() && entry.name.find('/') == std::string::npos,
           "an entry's name that is empty or a path");
    DosFolder::Opened opened = folder.Open(entry.name);
    if (entry.kind != EntryKind::kFile) {
      Expect(!opened.reader && opened.error == dos_error::kAccessDenied,
             "an entry that is no file opened", opened.error);
      if (entry.kind == EntryKind::kDirectory) folders.push_back(entry.name);
      continue;
    }
    ++files;
    if (!opened.reader) {
      Expect(opened.error == dos_error::kDiskRead, "a file that failed to open with", opened.error);
      continue;
    }
    std::uint64_t bytes = 0;
    for (;;) {
      const std::ptrdiff_t n = opened.reader->Read(buffer.data(), buffer.size());
      Expect(n >= -1 && n <= static_cast<std::ptrdiff_t>(buffer.size()), "a read of", n);
      if (n <= 0) {
        Expect(opened.reader->Read(buffer.data(), buffer.size()) == n,
               "a reader that went on after its end or its failure", n);
        break;
      }
      bytes += static_cast<std::uint64_t>(n);
      Expect(bytes <= ZipLimits::kMemberBytes, "a member read past the cap",
             static_cast<long long>(bytes));
    }
  }
  // The work, against the input and what was read.
  const ZipFolder::Counts& c = folder.counts();
  Expect(c.directory_records <= archive_bytes / 46, "more directory records than fit",
         static_cast<long long>(c.directory_records));
  Expect(c.name_bytes <= 3 * archive_bytes, "names kept out of proportion",
         static_cast<long long>(c.name_bytes));
  Expect(c.local_headers <= files, "more members' headers read than files opened",
         static_cast<long long>(c.local_headers), static_cast<long long>(files));
  Expect(c.data_bytes <= files * archive_bytes, "more data read than the members hold",
         static_cast<long long>(c.data_bytes));
  // Inflating makes at most what is given, and for each member one stretch and the byte
  // that shows it holds more.
  Expect(c.bytes_inflated <= c.bytes_given + files * (kStretch + 1), "inflated past what was read",
         static_cast<long long>(c.bytes_inflated), static_cast<long long>(c.bytes_given));
  for (const std::string& note : folder.Notes()) CheckText(note, 4096, "a note of");
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const testing::TempDir dir;
  dir.Write("A.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> inside;
  try {
    ZipFolder folder("A.ZIP");
    for (const std::string& name : ReadFolder(folder, size)) {
      if (inside.size() == kMostFolders) break;
      inside.push_back(folder.folder().empty() ? name : folder.folder() + "/" + name);
    }
  } catch (const ArchiveError& e) {
    CheckText(e.what(), 8192, "a message of");
    return 0;
  }
  // A folder the archive lists opens as the folder DOS sees, the archive being the same.
  for (const std::string& path : inside) {
    try {
      ZipFolder folder("A.ZIP", path);
      Expect(folder.folder() == path, "another folder than the one named");
      ReadFolder(folder, size);
    } catch (const ArchiveError&) {
      Finding("a folder the archive lists does not open");
    }
  }
  return 0;
}
