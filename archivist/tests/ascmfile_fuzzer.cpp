// Fuzz target of the hexadecimal text memory file, which reads binary values kept as hexadecimal text in
// catalogue columns: the input is the stored text, read back in pieces of changing sizes with seeks between
// them, and taken whole and line by line as a number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archivist/catalog/ado/ascmfile.h"
#include "bedrock/assertion.h"

// Failed preconditions (a text longer than the file may hold) are reported without the dialog.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> text(data, data + size);
  CAsciiMemFile file;
  if (!text.empty()) file.CMemFile::Write(text.data(), static_cast<UINT>(text.size()));
  file.Seek(0, CFile::begin);
  std::vector<BYTE> bytes(64);
  UINT piece = size > 0 ? data[0] % 17 : 1;
  for (;;) {
    const UINT got = file.Read(bytes.data(), piece);
    if (got > piece) __builtin_trap();
    if (got == 0) break;
    piece = piece % 63 + 1;
  }
  if (file.GetPosition() * 2 > size) __builtin_trap();
  if (size >= 2) {
    file.Seek(-1, CFile::end);
    file.Read(bytes.data(), 4);
  }
  const CString whole = file.AsString();
  if (static_cast<size_t>(whole.GetLength()) != size) __builtin_trap();
  const std::string terminated(reinterpret_cast<const char*>(data), size);
  (void)ahtoi(terminated.c_str());
  return 0;
}
