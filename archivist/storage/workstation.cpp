// CTools' operations on the workstation: the restart after a device recovery, and whether the recorder
// program runs.
#include <cstring>
#include <vector>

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
// The part of a window title that is searched for the recorder's title.
constexpr int kRecorderTitleCharacters = 31;

struct TitleSearch {
  CString text;
  int characters;
  int found = 0;
};

BOOL FindTitle(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<TitleSearch*>(search);
  std::vector<char> title(static_cast<size_t>(wanted->characters) + 1, '\0');
  GetWindowText(window, title.data(), static_cast<int>(title.size()));
  if (!std::strstr(title.data(), wanted->text)) return TRUE;
  wanted->found = 1;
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

int CTools::IsRecorderRunning() { return IsWindowTitled(ArchivistLoadString(kRecorderTitle), kRecorderTitleCharacters); }

int CTools::IsWindowTitled(LPCSTR text, int characters) {
  if (!text || !*text || characters <= 0) return 0;
  TitleSearch search{text, characters};
  EnumWindows(FindTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
