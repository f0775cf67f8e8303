// CTools' operations on the workstation: the restart after a device recovery, and whether the recorder
// program runs.
#include <cstring>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "auxio/recoverrebootdlg.h"
#include "platform/base/identity.h"
#include "platform/base/power.h"
#include "platform/base/sync.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"

namespace {

constexpr UINT kRecorderTitle = 61248;
// The part of a window title that is searched.
constexpr int kTitleCharacters = 31;

struct RecorderSearch {
  CString title;
  int found = 0;
};

BOOL FindRecorder(HWND window, LPARAM search) {
  auto* recorder = reinterpret_cast<RecorderSearch*>(search);
  char title[kTitleCharacters + 1] = "";
  GetWindowText(window, title, sizeof title);
  if (!std::strstr(title, recorder->title)) return TRUE;
  recorder->found = 1;
  return FALSE;
}

}  // namespace

int CTools::AskForReboot(CWnd* parent) {
  CRecoverRebootDlg dialog(parent);
  if (dialog.DoModal() != IDOK) return 0;
  return RequestRestart();
}

void CTools::Reboot() { RequestRestart(); }

int CTools::RequestRestart() {
  // The privilege is asked for as the system wants it; whether the restart may happen is the power
  // service's answer to the request itself.
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
  }
  return ExitWindowsEx(EWX_REBOOT, 0) ? 1 : 0;
}

int CTools::IsRecorderRunning() {
  RecorderSearch search;
  search.title = ArchivistLoadString(kRecorderTitle);
  if (search.title.IsEmpty()) return 0;
  EnumWindows(FindRecorder, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
