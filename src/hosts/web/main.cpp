// build/web/rivex.js and rivex.wasm: the magazine reader in a page. It reads the files the
// page hands it (dropped or chosen by the user), or else the sample magazine packed into
// the build at /sample. The page starts it again for every new set of files.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "hosts/web/memory_folder.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"

namespace {

EM_JS(int, PageFileCount, (), { return Module.rivex.files.length; });
EM_JS(int, PageFileSize, (int i), { return Module.rivex.files[i].bytes.length; });
EM_JS(void, CopyPageFile, (int i, std::uint8_t* to),
      { HEAPU8.set(Module.rivex.files[i].bytes, to); });
EM_JS(int, PageFileNameLength, (int i), { return lengthBytesUTF8(Module.rivex.files[i].name); });
EM_JS(void, CopyPageFileName, (int i, char* to, int size),
      { stringToUTF8(Module.rivex.files[i].name, to, size); });

std::unique_ptr<rivex::DosFolder> FolderOfPage() {
  auto folder = std::make_unique<rivex::MemoryFolder>();
  const int count = PageFileCount();
  for (int i = 0; i < count; ++i) {
    std::string name(static_cast<std::size_t>(PageFileNameLength(i)) + 1, '\0');
    CopyPageFileName(i, name.data(), static_cast<int>(name.size()));
    name.pop_back();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(PageFileSize(i)));
    CopyPageFile(i, bytes.data());
    folder->Add(name, std::move(bytes));
  }
  if (folder->empty()) return std::make_unique<rivex::DiskFolder>("/sample");
  return folder;
}

}  // namespace

int main() {
  try {
    rivex::WebHost host;
    rivex::Machine machine(host, {}, FolderOfPage());
    rivex::Program program(machine);
    const int status = program.Run();
    host.Finish(machine.CurrentFrame(), status);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rivex: %s\n", e.what());
  }
  return 1;
}
