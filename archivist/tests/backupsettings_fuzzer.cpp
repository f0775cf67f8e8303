// Fuzz target of the backup dialog's reading of its remembered choices: the input is the text of the
// user's "KvDBase.Ini", read as the dialog reads its section "Backup".
#include <cstddef>
#include <cstdint>
#include <string>

#include "archivist/storage/backupfilesdlg.h"
#include "bedrock/assertion.h"
#include "commons/profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The profile holds text up to its first NUL, as a file read into it does.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size + 16));
  profile.SetContents(text.c_str());
  CString target = "before";
  int video = 7;
  int master = 7;
  CBackupFilesDialog::ReadBackupSettings(profile, target, video, master);
  if ((video != 0 && video != 1) || (master != 0 && master != 1)) __builtin_trap();
  if (static_cast<size_t>(target.GetLength()) > size) __builtin_trap();
  return 0;
}
