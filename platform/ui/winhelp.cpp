#include "platform/ui/winhelp.h"

#include <atomic>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/winprocess.h"

namespace {

std::atomic<platform::ui::HelpHandler> g_handler{nullptr};

constexpr char kViewerKey[] = "Software\\Quilmara\\Help";

// The viewer program named in the user's registry store; empty when none is.
CString ViewerProgram() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kViewerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  DWORD type = 0, size = 0;
  CString program;
  if (RegQueryValueEx(key, "Viewer", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
    std::vector<BYTE> data(size + 1, 0);
    if (RegQueryValueEx(key, "Viewer", nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      program = reinterpret_cast<const char*>(data.data());
    }
  }
  RegCloseKey(key);
  return program;
}

// Starts the viewer with the help file, the command and its data as three arguments. Nothing goes
// through a shell; a file name holding a quote cannot be passed as one argument and is refused.
BOOL StartViewer(LPCSTR helpFile, UINT command, ULONG_PTR data) {
  if (command == HELP_QUIT) return TRUE;
  const CString viewer = ViewerProgram();
  const CString file = helpFile ? helpFile : "";
  if (viewer.IsEmpty() || file.Find('"') >= 0 || viewer.Find('"') >= 0) return FALSE;
  CString commandLine;
  commandLine.Format("\"%s\" \"%s\" %u %lu", viewer.GetString(), file.GetString(), command,
                     static_cast<unsigned long>(data));
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcess(viewer.GetString(), commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    return FALSE;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}

}  // namespace

// The program's handler (tests record there); without one the viewer of the registry store, if any.
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  platform::ui::HelpHandler handler = g_handler.load();
  return handler ? handler(hWndMain, lpszHelp, uCommand, dwData) : StartViewer(lpszHelp, uCommand, dwData);
}

namespace platform::ui {

HelpHandler SetHelpHandler(HelpHandler handler) { return g_handler.exchange(handler); }

}  // namespace platform::ui
