// The X11 side of the placement tests: "x11place_helper" runs on an X server (DISPLAY, QT_QPA_PLATFORM=xcb)
// without a window manager, places a top-level frame, and reads back with xwininfo what the server holds. It writes one line per finding and ends with 0 when every check held, 1 otherwise.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "testsupport/childprocess.h"

namespace {

struct XWindow {
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
};

// The top-level windows of the server in xwininfo's order (from the top of the stacking order down).
std::vector<XWindow> ServerWindows() {
  std::string out;
  testsupport::RunProgram({"/usr/bin/xwininfo", "-root", "-children", "-int"}, &out, nullptr);
  std::vector<XWindow> windows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t open = line.find("\"Place");
    if (open == std::string::npos) continue;
    const size_t close = line.find('"', open + 1);
    XWindow w;
    w.title = line.substr(open + 1, close - open - 1);
    const size_t geometry = line.find(')', close);
    if (geometry == std::string::npos ||
        std::sscanf(line.c_str() + geometry + 1, " %dx%d+%d+%d", &w.width, &w.height, &w.x, &w.y) != 4) {
      continue;
    }
    windows.push_back(w);
  }
  return windows;
}

int g_failures = 0;
void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++g_failures;
}

void Settle() {
  for (int i = 0; i < 5; ++i) uitest::PumpUntil([] { return false; }, 40);
}

}  // namespace

int main() {
  uitest::StartToolkit();
  platform::ui::ResetSystemMetrics();
  CWnd a, b;
  if (!a.CreateEx(0, nullptr, "PlaceA", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 150), nullptr, 0) ||
      !b.CreateEx(0, nullptr, "PlaceB", WS_OVERLAPPEDWINDOW, CRect(50, 50, 350, 250), nullptr, 0)) {
    return 2;
  }
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.showCmd = SW_SHOWNORMAL;
  wp.ptMinPosition = POINT{-1, -1};
  wp.ptMaxPosition = POINT{-1, -1};
  wp.rcNormalPosition = RECT{100, 120, 500, 420};
  a.SetWindowPlacement(&wp);
  b.ShowWindow(SW_SHOW);
  Settle();

  // The X window is the client area of the placement's window rectangle.
  CRect client(wp.rcNormalPosition);
  client.DeflateRect(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
  client.top += GetSystemMetrics(SM_CYCAPTION);
  bool found = false;
  for (const XWindow& w : ServerWindows()) {
    if (w.title != "PlaceA") continue;
    found = true;
    Check(w.x == client.left && w.y == client.top && w.width == client.Width() && w.height == client.Height(),
          "geometry " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
              std::to_string(w.y));
  }
  Check(found, "window A on the server");
  // The placement's normal rectangle is kept while the window is maximised, and is where it returns.
  a.ShowWindow(SW_SHOWMAXIMIZED);
  Settle();
  a.ShowWindow(SW_RESTORE);
  Settle();
  for (const XWindow& w : ServerWindows()) {
    if (w.title == "PlaceA") Check(w.x == client.left && w.y == client.top, "restored to the normal rectangle");
  }
  a.DestroyWindow();
  b.DestroyWindow();
  return g_failures ? 1 : 0;
}
