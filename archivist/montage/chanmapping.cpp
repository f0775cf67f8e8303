/*
 * Turns a driver's fixed-size channel record into two parallel string lists, in which the same
 * index in each means the same channel.
 */
#include "archivist/montage/chanmapping.h"

namespace elecmap {

namespace {

CString Name(const char (&field)[KVDRV_NAME_SIZE]) {
  int length = 0;
  while (length < KVDRV_NAME_SIZE - 1 && field[length]) ++length;
  return CString(field, length);
}

}  // namespace

int ReadChannelMapping(const _KVTADD_Channel_Mapping& mapping, CStringArray& electrodes1, CStringArray& electrodes2) {
  // Emptied first, so afterwards each list holds exactly as many names as the returned count.
  electrodes1.RemoveAll();
  electrodes2.RemoveAll();
  const int count = mapping.wCount > KVDRV_MAX_CHANNELS ? KVDRV_MAX_CHANNELS : mapping.wCount;
  for (int channel = 0; channel < count; ++channel) {
    electrodes1.Add(Name(mapping.szElectrode1[channel]));
    electrodes2.Add(Name(mapping.szElectrode2[channel]));
  }
  return count;
}

}  // namespace elecmap
