// Fuzz target of the settings-text reader: any bytes as the text, then look-ups of every kind, a section
// added and removed, under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dossier/sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CSections sections;
  const std::string text(reinterpret_cast<const char*>(data), size);
  sections.SetContents(text.c_str());
  const char* names[] = {"", "Net", "net", "A", "[", "]", "="};
  for (const char* section : names) {
    for (const char* key : names) {
      UINT u;
      int i;
      WORD w;
      double d;
      char buffer[8];
      sections.Read(section, key, u, 0u);
      sections.Read(section, key, i, 0);
      sections.Read(section, key, w, WORD{0});
      sections.Read(section, key, d, 0.0);
      sections.Read(section, key, buffer, sizeof buffer);
    }
  }
  sections.CreateSection("Net");
  sections.DeleteSection("Net");
  return 0;
}
