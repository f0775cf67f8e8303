// Fuzz target of the channel mapping record that an acquisition driver fills: any bytes, padded with
// zeros or cut to the record's size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archivist/montage/chanmapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _KVTADD_Channel_Mapping mapping{};
  std::memcpy(&mapping, data, size < sizeof mapping ? size : sizeof mapping);
  CStringArray electrodes1, electrodes2;
  const int count = elecmap::ReadChannelMapping(mapping, electrodes1, electrodes2);
  if (count < 0 || count > KVDRV_MAX_CHANNELS || electrodes1.GetSize() != count || electrodes2.GetSize() != count)
    __builtin_trap();
  for (int channel = 0; channel < count; ++channel)
    if (electrodes1[channel].GetLength() > 8 || electrodes2[channel].GetLength() > 8) __builtin_trap();
  return 0;
}
