// ZIP archives for the tests, written with libarchive's writer.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivex::testing {

// Builds ZIP files on disk from members held in memory, so that a test can state an archive's
// contents in a few lines. WriteZip turns each ZipMember into one entry, in the order given, and
// throws std::runtime_error with libarchive's message when opening the file or writing an entry
// fails.
struct ZipMember {
  std::string path;
  std::string bytes;
  // Marks a folder's own record; its bytes stay empty, since WriteZip declares size 0 for it.
  bool directory = false;
};

enum class Compression { kStored, kDeflated };

// Writes the members, in order, into a ZIP archive at `path`.
inline void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members,
                     Compression compression = Compression::kDeflated) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (compression == Compression::kStored) {
    archive_write_zip_set_compression_store(a);
  } else {
    archive_write_zip_set_compression_deflate(a);
  }
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  for (const ZipMember& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_filetype(e, m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, m.directory ? 0755 : 0644);
    archive_entry_set_size(e, m.directory ? 0 : static_cast<la_int64_t>(m.bytes.size()));
    archive_entry_set_mtime(e, 1'000'000'000, 0);
    // A short write counts as a failure too: the count returned must equal the member's size. An
    // empty member writes its header alone.
    if (archive_write_header(a, e) != ARCHIVE_OK ||
        (!m.bytes.empty() && archive_write_data(a, m.bytes.data(), m.bytes.size()) !=
                                 static_cast<la_ssize_t>(m.bytes.size()))) {
      throw std::runtime_error(archive_error_string(a));
    }
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace rivex::testing
