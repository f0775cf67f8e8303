// Fuzz target of the reader of a processor's settings file, as the processor descriptions and the set-up
// dialog's "&Anzeigen" read it: the input is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "grouptest.h"
#include "proctest.h"
#include "testsupport/tempfolder.h"
#include "workbench/processing/procmgr.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;
std::string g_path;
using proctest::SettingsFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_folder = new testsupport::TempFolder("procsettings-fuzz");
  g_path = *g_folder / "settings.sng";
  grouptest::SeedCorpus(*argc, *argv,
                        {{"text", SettingsFile(70, std::string("Schwelle\0", 9))},
                         {"one-byte", SettingsFile(63, "Q")},
                         {"short-length", SettingsFile(10, "ohne", 100)},
                         {"long-length", SettingsFile(1000000, std::string(38, 'T'), 100)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
  CString text;
  const bool read = PrcReadSettingsFileText(g_path.c_str(), &text);
  // The text never reaches beyond the file.
  if (static_cast<size_t>(text.GetLength()) + 62 > size && text.GetLength() > 0) __builtin_trap();
  (void)read;
  return 0;
}
