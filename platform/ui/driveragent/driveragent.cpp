// The UI test driver's agent in a driven program (programdriver.h): preloaded by the test, it opens the
// endpoint "uidriver.p<pid>" when the program's toolkit starts and answers on the UI thread, between the
// program's own events (in its modal loops too). What the person does is done after the answer.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ipcframe.h"
#include "platform/base/ipcsocket.h"
#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/driverframes.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/menu.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/windowplace.h"

namespace {

using platform::ipc::FrameParser;
using platform::ipc::FrameWriter;
namespace driver = platform::ui::driver;

HWND HandleOf(uint64_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

void Rect(FrameWriter& w, const RECT& r) {
  w.U32(static_cast<uint32_t>(r.left)).U32(static_cast<uint32_t>(r.top));
  w.U32(static_cast<uint32_t>(r.right)).U32(static_cast<uint32_t>(r.bottom));
}

std::string TextOf(HWND h) {
  std::string text(static_cast<size_t>(::GetWindowTextLength(h)) + 1, '\0');
  text.resize(static_cast<size_t>(::GetWindowText(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

void ListWindow(FrameWriter& w, HWND h, uint32_t* count) {
  platform::ui::WindowRecord* rec = platform::ui::Record(h);
  if (!rec) return;
  uitest::DialogDriver dialog(h);
  RECT r{};
  ::GetWindowRect(h, &r);
  w.U64(reinterpret_cast<uintptr_t>(h))
      .U64(reinterpret_cast<uintptr_t>(rec->parent))
      .U32(static_cast<uint32_t>(::GetDlgCtrlID(h)))
      .Str(rec->className.GetString())
      .Str(TextOf(h))
      .U32(dialog.TemplateId())
      .Str(dialog.MessageText().GetString())
      .U32((::IsWindowVisible(h) ? 1u : 0u) | (::IsWindowEnabled(h) ? 2u : 0u))
      .U32(rec->parent ? static_cast<uint32_t>(::IsDlgButtonChecked(rec->parent, ::GetDlgCtrlID(h))) : 0u);
  Rect(w, r);
  ++*count;
  const std::vector<HWND> children = rec->children;  // a copy: answering changes no window, but be safe
  for (HWND child : children) ListWindow(w, child, count);
}

std::string Windows() {
  FrameWriter list(driver::kAnswer);
  uint32_t count = 0;
  for (HWND h : platform::ui::TopLevelWindows()) ListWindow(list, h, &count);
  FrameWriter w(driver::kAnswer);
  w.U32(count);
  return w.Bytes() + list.Bytes().substr(1);
}

// The person's actions, done after the answer went out and one after the other, as a person's input comes:
// an action waits until the one before it has been handled (a click's press and release), unless that one
// opened a modal loop (a dialog or a box), where the person goes on.
std::deque<std::function<void()>> g_actions;
std::vector<int> g_runningSince;  // the modal loops started when each running action began, innermost last
int g_modalLoops = 0;             // modal loops started so far

void RunActions() {
  while (!g_actions.empty()) {
    if (!g_runningSince.empty() && g_runningSince.back() == g_modalLoops) return;  // runs again at its end
    std::function<void()> action = std::move(g_actions.front());
    g_actions.pop_front();
    g_runningSince.push_back(g_modalLoops);
    action();
    g_runningSince.pop_back();
  }
}

void Later(std::function<void()> action) {
  g_actions.push_back(std::move(action));
  QMetaObject::invokeMethod(QCoreApplication::instance(), RunActions, Qt::QueuedConnection);
}

void ModalLoopStarted(HWND) {
  ++g_modalLoops;
  QMetaObject::invokeMethod(QCoreApplication::instance(), RunActions, Qt::QueuedConnection);
}

// The answer to one request; kRefused when it names no window of the program or is damaged.
std::string Serve(const std::string& frame) {
  FrameParser r(frame);
  const std::string refused = FrameWriter(driver::kRefused).Bytes();
  const std::string done = FrameWriter(driver::kAnswer).Bytes();
  switch (r.Type()) {
    case driver::kWindows:
      return r.Done() ? Windows() : refused;
    case driver::kClick: {
      const HWND h = HandleOf(r.U64());
      const POINT at{static_cast<int32_t>(r.U32()), static_cast<int32_t>(r.U32())};
      const UINT button = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h, at, button] { uitest::Click(h, at, button); });
      return done;
    }
    case driver::kMove: {
      const HWND h = HandleOf(r.U64());
      const POINT at{static_cast<int32_t>(r.U32()), static_cast<int32_t>(r.U32())};
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h, at] {
        // On a display the pointer itself moves, as the program asks for its place there (GetCursorPos).
        CPoint screen = at;
        if (CWnd* window = CWnd::FromHandle(h)) window->ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        uitest::MouseMove(h, at);
      });
      return done;
    }
    case driver::kDrag: {
      const HWND h = HandleOf(r.U64());
      const POINT from{static_cast<int32_t>(r.U32()), static_cast<int32_t>(r.U32())};
      const POINT to{static_cast<int32_t>(r.U32()), static_cast<int32_t>(r.U32())};
      const UINT button = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h, from, to, button] {
        uitest::QueuedInput queued;
        uitest::MouseMove(h, from, 0);
        uitest::MouseDown(h, from, button);
        uitest::MouseMove(h, to, button);
        uitest::MouseUp(h, to, button);
      });
      return done;
    }
    case driver::kPress: {
      const HWND h = HandleOf(r.U64());
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h] {
        if (::IsWindowEnabled(h)) ::SendMessage(h, BM_CLICK, 0, 0);
      });
      return done;
    }
    case driver::kKey: {
      const HWND h = HandleOf(r.U64());
      const UINT vk = r.U32();
      const std::string text = r.Str();
      const UINT keys = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h, vk, text, keys] { uitest::TypeKey(h, vk, text.empty() ? nullptr : text.c_str(), keys); });
      return done;
    }
    case driver::kCommand: {
      const HWND h = HandleOf(r.U64());
      const UINT id = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      Later([h, id] { ::PostMessage(h, WM_COMMAND, id, 0); });
      return done;
    }
    case driver::kItemRect: {
      const HWND h = HandleOf(r.U64());
      const uint32_t index = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      RECT item{LVIR_BOUNDS, 0, 0, 0};
      if (platform::ui::Record(h)->className.CompareNoCase("LISTBOX") == 0) {
        if (::SendMessage(h, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR) item = RECT{};
      } else if (!::SendMessage(h, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item))) {
        item = RECT{};
      }
      FrameWriter w(driver::kAnswer);
      Rect(w, item);
      return w.Bytes();
    }
    case driver::kItems: {
      const HWND h = HandleOf(r.U64());
      platform::ui::WindowRecord* rec = r.Done() ? platform::ui::Record(h) : nullptr;
      if (!rec) return refused;
      const std::vector<CString> items = uitest::DialogDriver(rec->parent).Items(::GetDlgCtrlID(h));
      FrameWriter w(driver::kAnswer);
      w.U32(static_cast<uint32_t>(items.size()));
      for (const CString& item : items) w.Str(item.GetString());
      return w.Bytes();
    }
    case driver::kMenu: {
      const HWND h = HandleOf(r.U64());
      const uint32_t steps = r.U32();
      std::vector<std::string> path;
      for (uint32_t i = 0; i < steps && r.Ok(); ++i) path.push_back(r.Str());
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      // Each pop-up on the way is opened as the person opens it: the window updates it first.
      HMENU menu = ::GetMenu(h);
      for (const std::string& text : path) {
        HMENU popup = nullptr;
        int index = 0;
        for (const int count = menu ? ::GetMenuItemCount(menu) : 0; index < count && !popup; ++index) {
          char item[256] = {};
          ::GetMenuString(menu, static_cast<UINT>(index), item, sizeof item, MF_BYPOSITION);
          if (text == item) popup = ::GetSubMenu(menu, index);
        }
        if (!popup) return FrameWriter(driver::kAnswer).U32(0).Bytes();
        ::SendMessage(h, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index - 1, FALSE));
        if (!platform::ui::Record(h) || !::IsMenu(popup)) return refused;
        menu = popup;
      }
      const int count = menu ? ::GetMenuItemCount(menu) : 0;
      FrameWriter w(driver::kAnswer);
      w.U32(static_cast<uint32_t>(std::max(count, 0)));
      for (int index = 0; index < count; ++index) {
        char item[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(index), item, sizeof item, MF_BYPOSITION);
        w.U32(::GetMenuItemID(menu, index))
            .U32(::GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION))
            .Str(item);
      }
      return w.Bytes();
    }
    case driver::kButton: {
      const HWND h = HandleOf(r.U64());
      const UINT id = r.U32();
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandlePermanent(h));
      const int index = bar ? bar->CommandToIndex(id) : -1;
      RECT item{};
      uint32_t flags = 0;
      if (index >= 0) {
        bar->GetItemRect(index, &item);
        const UINT style = bar->GetButtonStyle(index);
        flags = (style & TBBS_DISABLED ? 0u : 1u) | (style & TBBS_CHECKED ? 2u : 0u);
      }
      FrameWriter w(driver::kAnswer);
      Rect(w, item);
      w.U32(flags);
      return w.Bytes();
    }
    case driver::kGrab: {
      const HWND h = HandleOf(r.U64());
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      const uitest::WindowPicture picture = uitest::GrabWindow(h);
      std::string pixels;
      pixels.reserve(picture.pixels.size() * 4);
      for (COLORREF c : picture.pixels) {
        for (int b = 0; b < 4; ++b) pixels.push_back(static_cast<char>((c >> (8 * b)) & 0xFF));
      }
      FrameWriter w(driver::kAnswer);
      w.U32(static_cast<uint32_t>(picture.width)).U32(static_cast<uint32_t>(picture.height)).Str(pixels);
      return w.Bytes();
    }
    case driver::kBarLayout: {
      const HWND h = HandleOf(r.U64());
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      const std::vector<uitest::BarPlace> bars = uitest::BarLayout(h);
      FrameWriter w(driver::kAnswer);
      w.U32(static_cast<uint32_t>(bars.size()));
      for (const uitest::BarPlace& bar : bars) {
        w.U32(bar.id);
        Rect(w, bar.rect);
        w.U32(bar.dockBar).U64(reinterpret_cast<uintptr_t>(bar.floatingFrame)).U32(bar.visible ? 1 : 0);
      }
      return w.Bytes();
    }
    case driver::kStatus: {
      const HWND h = HandleOf(r.U64());
      if (!r.Done() || !platform::ui::Record(h)) return refused;
      const std::vector<CString> texts = uitest::StatusPaneTexts(h);
      FrameWriter w(driver::kAnswer);
      w.U32(static_cast<uint32_t>(texts.size()));
      for (const CString& text : texts) w.Str(text.GetString());
      return w.Bytes();
    }
    default:
      return refused;
  }
}

// One request's connection: read on the UI thread as its bytes come, answered once its frame is whole.
struct Connection {
  int socket = -1;
  platform::ipc::FrameReader reader;
  std::unique_ptr<QSocketNotifier> notifier;
};

void Accept(int listening) {
  for (int s; (s = platform::ipc::Accept(listening)) >= 0;) {
    auto* conn = new Connection;
    conn->socket = s;
    conn->notifier = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
    QObject::connect(conn->notifier.get(), &QSocketNotifier::activated, [conn] {
      std::vector<std::string> frames;
      const bool open = conn->reader.Read(conn->socket, &frames);
      if (!frames.empty()) {
        // A large answer (a picture) goes out while the asking side reads it: the send waits for room, up
        // to the endpoint's send time-out.
        ::fcntl(conn->socket, F_SETFL, ::fcntl(conn->socket, F_GETFL) & ~O_NONBLOCK);
        platform::ipc::SendFrame(conn->socket, Serve(frames[0]));
      }
      if (!open || !frames.empty()) {
        // One request per connection: the asking side closes after the answer.
        conn->notifier->setEnabled(false);
        ::close(conn->socket);
        Later([conn] { delete conn; });
      }
    });
  }
}

void StartAgent() {
  static std::string s_path;
  const int listening = platform::ipc::Listen(driver::EndpointName(::getpid()), &s_path);
  if (listening < 0) return;
  std::atexit([] { ::unlink(s_path.c_str()); });
  platform::ui::g_modalLoopStarted = &ModalLoopStarted;
  auto* notifier = new QSocketNotifier(listening, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [listening] { Accept(listening); });
}

// The programs the driven program starts are not driven: they do not inherit the agent.
[[maybe_unused]] const bool g_notInherited = [] {
  ::unsetenv("LD_PRELOAD");
  return true;
}();

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartAgent)
