#include "platform/ui/winhelp.h"

#include <atomic>

namespace {
std::atomic<platform::ui::HelpHandler> g_handler{nullptr};
}

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  platform::ui::HelpHandler handler = g_handler.load();
  return handler ? handler(hWndMain, lpszHelp, uCommand, dwData) : FALSE;
}

namespace platform::ui {

HelpHandler SetHelpHandler(HelpHandler handler) { return g_handler.exchange(handler); }

}  // namespace platform::ui
