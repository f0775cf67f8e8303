// The other process of the remote-window tests: "remotewnd_helper <title> [<message>]" makes a top-level
// window with that title and writes "ready <id>" (its own id of the registered message "QM_REMOTE_PING", or
// of the message named) on standard output. It reports what reaches the window, a line each: "ping <wParam> <lParam>",
// "copydata <dwData> <bytes in hex> <sender's window text>"; WM_USER+5 ends it ("quit"), 20 s at most.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"

namespace {

UINT g_ping = 0;
bool g_quit = false;

class HelperWnd : public CWnd {
 public:
  afx_msg LRESULT OnPing(WPARAM w, LPARAM l) {
    std::printf("ping %d %d\n", static_cast<int>(w), static_cast<int>(l));
    std::fflush(stdout);
    return 0;
  }
  afx_msg LRESULT OnCopyData(WPARAM w, LPARAM l) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
    std::string hex;
    for (DWORD i = 0; i < data->cbData; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(data->lpData)[i]);
      hex += two;
    }
    char sender[64] = "";
    ::GetWindowText(reinterpret_cast<HWND>(w), sender, sizeof sender);
    std::printf("copydata %d %s %s\n", static_cast<int>(data->dwData), hex.c_str(), sender);
    std::fflush(stdout);
    return 1000 + data->cbData;
  }
  afx_msg LRESULT OnQuit(WPARAM, LPARAM) {
    std::printf("quit\n");
    std::fflush(stdout);
    g_quit = true;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelperWnd, CWnd)
ON_REGISTERED_MESSAGE(g_ping, OnPing)
ON_MESSAGE(WM_COPYDATA, OnCopyData)
ON_MESSAGE(WM_USER + 5, OnQuit)
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  alarm(20);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  uitest::StartToolkit();
  // Other names first, so that this process's id of the ping differs from the test's.
  for (int i = 0; i < 40; ++i) RegisterWindowMessage(("QM_REMOTE_FILLER_" + std::to_string(i)).c_str());
  g_ping = RegisterWindowMessage(argc == 3 ? argv[2] : "QM_REMOTE_PING");
  HelperWnd wnd;
  if (!wnd.CreateEx(0, nullptr, argv[1], WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0)) return 3;
  std::printf("ready %u\n", g_ping);
  std::fflush(stdout);
  uitest::PumpUntil([] { return g_quit; }, 20000);
  wnd.DestroyWindow();
  return 0;
}
