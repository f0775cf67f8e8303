// Fuzz target of the storage profiles' readers: the input is the text of a volume file ("Volume.Inf"), of
// the storage device list ("Storage.Ini") and of the media list ("VolList.Ini"), read as the volume scan, the
// device list and the storage device query read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archivist/storage/diskvolume.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/storagequery.h"
#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "testsupport/tempfolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  // A damaged list is told in the event report: into a log of the fuzzer's own, not the program folder's.
  static const testsupport::TempFolder log{"storageprofiles-fuzz-log"};  // removed when the run ends
  bedrock::SetLogFolder(log.path() + "/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The profile holds text up to its first NUL, as a file read into it does.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size + 16));
  profile.SetContents(text.c_str());

  CString id, name;
  const int read = CDiskVolume::ReadVolumeInfo(profile, id, name);
  if (read && size == 0) __builtin_trap();

  CStringArray paths;
  CByteArray jukebox;
  CStorageDevices::ReadDevices(profile, paths, jukebox);
  if (paths.GetSize() != jukebox.GetSize() || paths.GetSize() > CStorageDevices::kMaxStorageDevices) __builtin_trap();
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    if (!paths[i].IsEmpty() && !CStorageDevices::IsStorageDevicePath(paths[i])) __builtin_trap();
    if (jukebox[i] > 1) __builtin_trap();
  }

  CStringArray ids, names, drives;
  CStorageDeviceQuery::ReadMediaList(profile, ids, names, drives);
  if (ids.GetSize() != names.GetSize() || ids.GetSize() != drives.GetSize() ||
      ids.GetSize() > CStorageDeviceQuery::kMaxMediaRows)
    __builtin_trap();
  for (INT_PTR i = 0; i < ids.GetSize(); ++i)
    if (ids[i].IsEmpty() || !CStorageDevices::IsStorageDevicePath(drives[i])) __builtin_trap();
  return 0;
}
