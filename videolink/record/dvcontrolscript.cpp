#include "videolink/record/dvcontrolscript.h"

#include <string>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/cstring.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/base/winprocess.h"
#include "platform/ui/dialog.h"

namespace {

const DWORD kScriptWait = 10'000;  // ms

// A test's own scripts folder instead of the program's "DvControl".
std::string g_scriptFolder;

}  // namespace

void videolink::SetDecoderScriptFolderForTesting(const char* folder) { g_scriptFolder = folder ? folder : ""; }

BOOL videolink::RunDvControlScript(const char* script) {
  const CString folder = g_scriptFolder.empty() ? CString(KvtGetDvControlFolderPath()) : CString(g_scriptFolder.c_str());
  DWORD attributes = 0;
  const bool exists = KvtGetFileAttributes(folder + ".", &attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!exists) AfxMessageBox("Failed to do _chdir!", MB_OK);
  const CString path = folder + script;
  // The scripts run with the user's rights, as the decoder libraries beside them do: one that another user
  // may change (or that lies in a folder others may write) is not started, as such a library is not loaded.
  if (!platform::CheckCodeFile(path, "the script", "started")) return FALSE;
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcess(path, nullptr, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                     exists ? static_cast<LPCSTR>(folder) : nullptr, &startup, &process)) {
    return FALSE;
  }
  WaitForSingleObject(process.hProcess, kScriptWait);
  DWORD exitCode = STILL_ACTIVE;
  while (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode == STILL_ACTIVE) {
    WaitForSingleObject(process.hProcess, kScriptWait);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}
