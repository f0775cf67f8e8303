// Fuzz target of the stand-in file-type server's profile: the input is written as the profile and read by
// the catalogue reader, whose every entry, field and flag comes from the input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "standins/filetypes/catalogue.h"
#include "testsupport/tempfolder.h"

namespace {

const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder folder{"filetypesfuzz"};
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() / "types.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  filetypes::Catalogue catalogue;
  std::string error;
  if (filetypes::ReadCatalogue(path, catalogue, error)) {
    for (const filetypes::Format& format : catalogue.formats) {
      if (format.name.empty()) __builtin_trap();
      catalogue.Find(format.name);
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
