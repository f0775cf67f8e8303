// Fuzz target of the link file another program hands over: the bytes are written as the file and loaded as
// the coherence program loads it. Whatever the file holds, reading must end, keep to what the file holds and
// delete the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "testsupport/tempfolder.h"
#include "workbench/framework/linkinfo.h"

namespace {
testsupport::TempFolder* g_folder = nullptr;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_folder) g_folder = new testsupport::TempFolder("linkinfofuzz");
  const std::string path = *g_folder / "lki.tmp";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CLinkInfo link;
  if (!link.Load(path.c_str())) __builtin_trap();
  // Two lines a section at the least: no section comes from nothing.
  if (link.GetNumSections() > size / 2 + 1) __builtin_trap();
  for (UINT i = 0; i < link.GetNumSections(); ++i) {
    LONG start = 0, end = 0;
    link.GetSectionAt(i, start, end);
  }
  return 0;
}
