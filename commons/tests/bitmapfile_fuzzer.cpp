// Fuzz target of the bitmap file reader: the input is a file's bytes, copied to a buffer of its exact
// length so that a read past its end shows up under the address sanitizer. What it accepts is made into a
// DIB section from the rows it found, as CBitmapFile::LoadBitmapA does, and read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commons/bitmapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  commons::BitmapFileParts parts;
  if (!commons::ReadBitmapFile(bytes.data(), bytes.size(), parts)) return 0;
  CBitmapFile bitmap;
  if (bitmap.CreateBitmapIndirect(reinterpret_cast<BITMAPINFO*>(parts.info.data()), bytes.data() + parts.bitsOffset)) {
    std::vector<uint8_t> back(bytes.size() - parts.bitsOffset);
    bitmap.GetBitmapBits(static_cast<DWORD>(back.size()), back.data());
  }
  return 0;
}
