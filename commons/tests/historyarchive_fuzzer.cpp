// Fuzz target of the history combo box's object-stream reader: the input is the stream's bytes, in a
// buffer of their exact length so that a read past its end shows up under the address sanitizer. A stream
// is read whole or refused with the archive's exception; a refused one leaves nothing read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commons/historycombo.h"
#include "platform/base/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CStringArray entries;
  CString last;
  try {
    CArchive ar(&file, CArchive::load);
    commons::ReadHistoryArchive(ar, entries, last);
    // Every entry takes at least its length byte.
    if (static_cast<size_t>(entries.GetSize()) > size) __builtin_trap();
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
