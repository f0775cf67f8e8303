// The X11 side of the placement tests: "x11place_helper" runs on an X server (DISPLAY, QT_QPA_PLATFORM=xcb)
// without a window manager, places and stacks top-level windows, and reads back with xwininfo and xprop what
// the server holds. It writes one line per finding and ends with 0 when every check held, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <functional>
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
  std::string id;  // as xwininfo writes it (decimal)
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
    const size_t idStart = line.find_first_not_of(' ');
    if (idStart == std::string::npos || idStart >= open) continue;
    w.id = line.substr(idStart, line.find(' ', idStart) - idStart);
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

// The titles of our windows in the server's stacking order, top first.
std::vector<std::string> ServerOrder() {
  std::vector<std::string> titles;
  for (const XWindow& w : ServerWindows()) titles.push_back(w.title);
  return titles;
}
bool Above(const std::vector<std::string>& order, const std::string& upper, const std::string& lower) {
  const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
  return u != order.end() && l != order.end() && u < l;
}
std::string Joined(const std::vector<std::string>& order) {
  std::string text;
  for (const std::string& t : order) text += (text.empty() ? "" : " ") + t;
  return text;
}

// The window-manager properties of the X window of this title (xprop's lines), empty when there is none.
std::string Properties(const std::string& title) {
  for (const XWindow& w : ServerWindows()) {
    if (w.title != title) continue;
    std::string out;
    testsupport::RunProgram({"/usr/bin/xprop", "-id", w.id, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"}, &out, nullptr);
    return out;
  }
  return std::string();
}

int g_failures = 0;
void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++g_failures;
}

// Pumps the toolkit's queue until what the server holds (read afresh each time) satisfies `holds`: true, or
// false when twenty seconds passed without (the server is a process of its own, which a loaded machine may
// leave waiting for seconds). The server takes the requests in its own time; there is no event of
// it to wait for in the toolkit.
bool Await(const std::function<bool()>& holds) { return uitest::PumpUntil(holds, 20000); }

// The window of the title as the server holds it; false when it has none.
bool Find(const std::string& title, XWindow* found) {
  for (const XWindow& w : ServerWindows())
    if (w.title == title) {
      *found = w;
      return true;
    }
  return false;
}
std::string Geometry(const XWindow& w) {
  return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" + std::to_string(w.y);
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

  // The X window is the client area of the placement's window rectangle.
  CRect client(wp.rcNormalPosition);
  client.DeflateRect(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
  client.top += GetSystemMetrics(SM_CYCAPTION);
  XWindow w;
  auto atNormal = [&] {
    return Find("PlaceA", &w) && w.x == client.left && w.y == client.top && w.width == client.Width() &&
           w.height == client.Height();
  };
  Check(Await([&] { return Find("PlaceA", &w) && Find("PlaceB", &w); }), "windows A and B on the server");
  Check(Await(atNormal), "geometry " + Geometry(w));
  // The placement's normal rectangle is kept while the window is maximised, and is where it returns.
  a.ShowWindow(SW_SHOWMAXIMIZED);
  Check(Await([&] { return Find("PlaceA", &w) && w.width > client.Width() && w.height > client.Height(); }),
        "maximised " + Geometry(w));
  a.ShowWindow(SW_RESTORE);
  Check(Await(atNormal), "restored to the normal rectangle");

  // The stacking order follows SetWindowPos without activating; a topmost window stays above.
  const UINT keep = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
  const struct {
    const char* raised;
    const char* below;
  } raises[] = {{"PlaceA", "PlaceB"}, {"PlaceB", "PlaceA"}, {"PlaceA", "PlaceB"}};
  std::vector<std::string> order;
  for (const auto& r : raises) {
    CWnd* raised = std::string(r.raised) == "PlaceA" ? &a : &b;
    ::SetWindowPos(raised->m_hWnd, HWND_TOP, 0, 0, 0, 0, keep);
    Check(Await([&] { return Above(order = ServerOrder(), r.raised, r.below); }),
          std::string(r.raised) + " raised above " + r.below + ": " + Joined(order));
  }
  ::SetWindowPos(a.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, keep);
  Check(Await([&] { return Above(order = ServerOrder(), "PlaceB", "PlaceA"); }), "PlaceA put to the bottom: " + Joined(order));

  CWnd top;
  if (!top.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, nullptr, "PlaceTop", WS_POPUP | WS_VISIBLE, CRect(150, 150, 350, 250),
                    nullptr, 0)) {
    return 2;
  }
  Check(Await([&] { return Find("PlaceTop", &w); }), "the topmost window on the server");
  ::SetWindowPos(a.m_hWnd, HWND_TOP, 0, 0, 0, 0, keep);
  ::SetWindowPos(b.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  // B, raised last, comes to lie right beneath the topmost window.
  Check(Await([&] {
          order = ServerOrder();
          return Above(order, "PlaceB", "PlaceA") && Above(order, "PlaceTop", "PlaceB");
        }),
        "the topmost window stays above: " + Joined(order));
  // What the window manager is told of a topmost tool window, and of a normal window made one later.
  const std::string tool = Properties("PlaceTop");
  Check(tool.find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos && tool.find("_NET_WM_STATE_ABOVE") != std::string::npos,
        "tool window's properties: " + tool);
  const std::string plain = Properties("PlaceA");
  Check(plain.find("_NET_WM_WINDOW_TYPE_NORMAL") != std::string::npos, "normal window's properties: " + plain);
  a.ModifyStyleEx(0, WS_EX_TOOLWINDOW, SWP_FRAMECHANGED);
  std::string changed;
  Check(Await([&] { return (changed = Properties("PlaceA")).find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos; }),
        "made a tool window: " + changed);

  top.DestroyWindow();
  a.DestroyWindow();
  b.DestroyWindow();
  return g_failures ? 1 : 0;
}
