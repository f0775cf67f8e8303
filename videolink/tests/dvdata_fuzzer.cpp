// The data packets of the recorded stream as an object stream from outside may hold them: read through the
// extraction operator (class tag, schema, then the packet) and through the packet's own Serialize. A packet
// that loads holds exactly the bytes its length names, and stores back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "videolink/record/dvctrlr.h"

namespace {

void Check(const CDvData& packet) {
  if (packet.m_length != 0 && packet.m_data == nullptr) __builtin_trap();
  if (packet.m_length == 0 && packet.m_data != nullptr) __builtin_trap();
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    const_cast<CDvData&>(packet).Serialize(ar);
  }
  if (file.GetLength() != 10u + packet.m_length) __builtin_trap();
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CDvData copy;
  copy.Serialize(ar);
  if (copy.m_position != packet.m_position || copy.m_length != packet.m_length) __builtin_trap();
  if (packet.m_length && std::memcmp(copy.m_data, packet.m_data, packet.m_length) != 0) __builtin_trap();
}

// A packet of 5 bytes at position 0x0000000100000002, as an object stream and in its own form.
std::string Seed(bool object) {
  CDvData packet;
  packet.m_position = 0x0000000100000002ULL;
  packet.m_length = 5;
  packet.m_data = new BYTE[5]{1, 2, 3, 4, 5};
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    if (object)
      ar << &packet;
    else
      packet.Serialize(ar);
  }
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vltest::WriteFuzzSeeds(*argc, *argv, {{"object", Seed(true)}, {"packet", Seed(false)}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  for (int kind = 0; kind < 2; ++kind) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CDvData* loaded = nullptr;
    try {
      CArchive ar(&file, CArchive::load);
      if (kind == 0) {
        ar >> loaded;
        if (loaded) Check(*loaded);
      } else {
        CDvData packet;
        packet.Serialize(ar);
        Check(packet);
      }
      ar.Abort();
    } catch (CException* error) {
      error->Delete();
    }
    delete loaded;
  }
  return 0;
}
