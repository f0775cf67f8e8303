// The rights cache "PD.Dat" and the group cache "QGSIDS.Dat" as a damaged or foreign file may hold them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  for (int kind = 0; kind < 2; ++kind) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
      CArchive archive(&file, CArchive::load);
      if (kind == 0) {
        CPermissions::RightsCache cache;
        CPermissions::ReadRightsCache(archive, &cache);
      } else {
        CPermissions::GroupCache cache;
        if (CPermissions::ReadGroupCache(archive, &cache) && cache.sids.size() != 6) __builtin_trap();
      }
      archive.Abort();
    } catch (CException* error) {
      error->Delete();
    }
  }
  return 0;
}
