// The UI thread's queue joined to the toolkit: the toolkit's input becomes queued messages, the waiting of
// GetMessage keeps the toolkit's events going, paint requests and timer ticks come from the queue; and
// the loops and message functions over that queue: TranslateMessage, DispatchMessage, the modal loop,
// PumpWaitingMessages, the keyboard state, keybd_event, mouse tracking and cancelling the capture.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <deque>
#include <memory>

#include "platform/base/modalloop.h"
#include "platform/base/msgqueue.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/ui/window.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

using KeyState = std::array<bool, 256>;

// GetAsyncKeyState: as input arrives. GetKeyState: as of the last input message the thread took.
std::array<std::atomic<bool>, 256> g_asyncKeys{};
thread_local KeyState t_keys{};

KeyState AsyncKeys() {
  KeyState keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = g_asyncKeys[i].load();
  return keys;
}

// What came with one toolkit event: the event to hand back to its widget, the key's characters and the
// keyboard state at its arrival. Shared by the key message and the characters TranslateMessage makes.
struct ToolkitInput {
  QPointer<QWidget> widget;
  std::unique_ptr<QEvent> event;
  std::string chars;
  bool translated = false;  // TranslateMessage made characters: the event goes on with them
  bool passedOn = false;
  KeyState keys{};
};

struct PendingInput {
  MSG msg;
  std::shared_ptr<ToolkitInput> input;
  bool taken = false;
};

// Input messages in the queue or taken and not yet dispatched, oldest first (the UI thread only). A loop
// may take input and drop it: the oldest entries go when the list grows past its limit.
thread_local std::deque<PendingInput> t_pending;
constexpr size_t kMaxPending = 1024;

bool Same(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

PendingInput* FindPending(const MSG& msg, bool taken) {
  for (PendingInput& p : t_pending) {
    if (p.taken == taken && Same(p.msg, msg) && (p.msg.time == msg.time || p.msg.message == WM_CHAR ||
                                                  p.msg.message == WM_SYSCHAR)) {
      return &p;
    }
  }
  return nullptr;
}

void AddPending(const MSG& msg, std::shared_ptr<ToolkitInput> input, bool taken) {
  if (t_pending.size() >= kMaxPending) t_pending.pop_front();
  t_pending.push_back(PendingInput{msg, std::move(input), taken});
}

thread_local const QEvent* t_passingOn = nullptr;

// Keys with which a toolkit widget would move the focus itself: Tab (without Ctrl or Alt) in any widget
// but a multi-line edit, which types it, and the arrows in a button. The focus is the platform's: the
// dialog keyboard moves it, and a control that keeps such a key does nothing with it by default, as the
// system's controls do.
bool MovesToolkitFocus(const QEvent* event, const QWidget* widget) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return !qobject_cast<const QPlainTextEdit*>(widget) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return qobject_cast<const QAbstractButton*>(widget) != nullptr;
    default:
      return false;
  }
}

// Hands the toolkit event back to its widget, once.
void PassOn(ToolkitInput& input) {
  if (input.passedOn || !input.event || !input.widget) return;
  input.passedOn = true;
  if (MovesToolkitFocus(input.event.get(), input.widget)) return;
  const QEvent* previous = t_passingOn;
  t_passingOn = input.event.get();
  QCoreApplication::sendEvent(input.widget, input.event.get());
  t_passingOn = previous;
}

bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL;
}

class ToolkitQueueHooks : public ThreadMessageQueueHooks {
 public:
  // Any thread, under the queue's lock: one wake-up event at a time is enough. The wake-up runs the calls
  // posted to the thread also while a loop of the toolkit's own runs (a menu's).
  void MessagePosted() override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || m_wakePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [this] {
          m_wakePending = false;
          MSG msg;
          PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), WM_NULL + 1, WM_NULL + 1, PM_NOREMOVE);
        },
        Qt::QueuedConnection);
  }

  void WaitForMessages(DWORD timeoutMs) override {
    m_wakePending = false;
    if (!QCoreApplication::instance()) return;
    if (!m_timer) {
      m_timer = std::make_unique<QTimer>();
      m_timer->setSingleShot(true);
    }
    if (timeoutMs != INFINITE) m_timer->start(static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    m_timer->stop();
  }

  void PollEvents() override {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  bool FindPaint(HWND filter, MSG* msg) override {
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return false;
    const DWORD self = GetCurrentThreadId();
    HWND found = nullptr;
    if (filter) {
      WindowRecord* rec = Record(filter);
      if (rec && rec->thread == self && NeedsPaint(filter)) found = filter;
    } else {
      // Parents before their children, so that a child paints over its parent's fresh background.
      std::vector<HWND> pending = TopLevelWindows();
      while (!pending.empty() && !found) {
        const HWND h = pending.front();
        pending.erase(pending.begin());
        WindowRecord* rec = Record(h);
        if (!rec || rec->thread != self) continue;
        if (NeedsPaint(h)) found = h;
        pending.insert(pending.end(), rec->children.begin(), rec->children.end());
      }
    }
    if (!found) return false;
    *msg = MSG{found, WM_PAINT, 0, 0, 0, {0, 0}};
    return true;
  }

  void InputTaken(const MSG& msg) override {
    if (PendingInput* p = FindPending(msg, false)) {
      p->taken = true;
      t_keys = p->input->keys;
    }
    NoteMessagePosition(msg.pt);
    // The window under the pointer may choose the cursor, unless one holds the capture.
    if (IsMouseMessage(msg.message) && !::GetCapture() && Record(msg.hwnd)) {
      Dispatch(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, msg.message));
    }
  }

 private:
  std::atomic<bool> m_wakePending{false};
  std::unique_ptr<QTimer> m_timer;
};

// ---- mouse tracking ----

struct Tracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;
  UINT hoverTime = 400;
};
thread_local Tracking t_tracking;
thread_local HWND t_pointerWindow = nullptr;
thread_local POINT t_pointer{0, 0};
constexpr UINT_PTR kHoverTimer = 0xFFF0;  // the system's own timer id on the tracked window

void HoverTick(HWND hWnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hWnd, kHoverTimer);
  if (t_tracking.hwnd != hWnd || !(t_tracking.flags & TME_HOVER)) return;
  t_tracking.flags &= ~TME_HOVER;
  if (t_pointerWindow == hWnd) {
    PostMessage(hWnd, WM_MOUSEHOVER, 0, MAKELPARAM(t_pointer.x, t_pointer.y));
  }
}

void StartHover() {
  SetTimer(t_tracking.hwnd, kHoverTimer, t_tracking.hoverTime, &HoverTick);
}

}  // namespace

bool IsPassedOn(const QEvent* event) { return event && event == t_passingOn; }

void NoteKeyState(UINT vk, bool down) {
  if (vk < g_asyncKeys.size()) g_asyncKeys[vk] = down;
}

void QueueInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen, QWidget* widget,
                const QEvent* event, const std::string& chars) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  auto input = std::make_shared<ToolkitInput>();
  input->widget = widget;
  if (event && widget) input->event.reset(event->clone());
  input->chars = chars;
  input->keys = AsyncKeys();
  const MSG msg{hWnd, message, wParam, lParam, GetTickCount(), screen};
  if (!platform::QueueInputMessage(rec->thread, msg)) return;
  AddPending(msg, std::move(input), false);
}

void NotePointer(HWND hWnd, POINT client) {
  RECT bounds{0, 0, 0, 0};
  if (WindowRecord* rec = Record(hWnd)) bounds = RECT{0, 0, rec->widget->width(), rec->widget->height()};
  const bool inside = client.x >= bounds.left && client.x < bounds.right && client.y >= bounds.top &&
                      client.y < bounds.bottom;
  const HWND under = inside ? hWnd : nullptr;
  const bool moved = under != t_pointerWindow || client.x != t_pointer.x || client.y != t_pointer.y;
  t_pointerWindow = under;
  t_pointer = client;
  if (!t_tracking.hwnd) return;
  if (under != t_tracking.hwnd) {
    if (t_tracking.flags & TME_LEAVE) PostMessage(t_tracking.hwnd, WM_MOUSELEAVE, 0, 0);
    KillTimer(t_tracking.hwnd, kHoverTimer);
    t_tracking = Tracking{};
  } else if ((t_tracking.flags & TME_HOVER) && moved) {
    StartHover();  // the pointer has to rest for the whole hover time
  }
}

void CancelMode() {
  const HWND capture = ::GetCapture();
  if (!capture) return;
  Dispatch(capture, WM_CANCELMODE, 0, 0);
  if (::GetCapture() == capture) ::ReleaseCapture();
}

std::string CharsOfVirtualKey(UINT vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return std::string(1, static_cast<char>(vk - 'A' + 1));
    return std::string(1, static_cast<char>(shift ? vk : vk - 'A' + 'a'));
  }
  if (vk >= '0' && vk <= '9' && !shift && !control) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9 && !control) return std::string(1, static_cast<char>('0' + vk - VK_NUMPAD0));
  switch (vk) {
    case VK_MULTIPLY: return "*";
    case VK_ADD: return "+";
    case VK_SUBTRACT: return "-";
    case VK_DIVIDE: return "/";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1B";
    case VK_SPACE: return " ";
    default: return std::string();
  }
}

bool IsIdleMessage(const MSG& msg) {
  static thread_local POINT lastMove{-1, -1};
  if (msg.message == WM_PAINT || msg.message == WM_SYSTIMER) return false;
  if (msg.message == WM_MOUSEMOVE) {
    const bool same = msg.pt.x == lastMove.x && msg.pt.y == lastMove.y;
    lastMove = msg.pt;
    return !same;
  }
  return true;
}

// The platform's own loops (a synchronous DDE transaction's) hand window messages over here.
class WindowDispatcher : public WindowMessageDispatcher {
 public:
  LRESULT Dispatch(const MSG& msg) override { return ::DispatchMessage(&msg); }
};

void JoinThreadQueueToToolkit() {
  static ToolkitQueueHooks hooks;
  static WindowDispatcher dispatcher;
  SetThreadMessageQueueHooks(&hooks);
  SetWindowMessageDispatcher(&dispatcher);
  // The application losing the activation takes the capture from its window.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) CancelMode();
    });
  }
}

}  // namespace platform::ui

using platform::ui::PendingInput;
using platform::ui::Record;

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  return platform::ui::t_keys[static_cast<size_t>(nVirtKey)] ? static_cast<SHORT>(0x8000 - 0x10000) : 0;
}

SHORT GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  return platform::ui::g_asyncKeys[static_cast<size_t>(vKey)].load() ? static_cast<SHORT>(0x8000 - 0x10000) : 0;
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  const UINT message = lpMsg->message;
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) {
    return message == WM_KEYUP || message == WM_SYSKEYUP ? TRUE : FALSE;
  }
  PendingInput* pending = platform::ui::FindPending(*lpMsg, true);
  std::shared_ptr<platform::ui::ToolkitInput> input = pending ? pending->input : nullptr;
  std::string chars;
  if (input && !input->chars.empty()) {
    chars = input->chars;
  } else {
    chars = platform::ui::CharsOfVirtualKey(static_cast<UINT>(lpMsg->wParam), GetKeyState(VK_SHIFT) < 0,
                                            GetKeyState(VK_CONTROL) < 0);
  }
  if (chars.empty()) return TRUE;
  if (input) input->translated = true;
  const UINT charMessage = message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char ch : chars) {
    const MSG posted{lpMsg->hwnd, charMessage, static_cast<unsigned char>(ch), lpMsg->lParam, 0, lpMsg->pt};
    if (!PostMessage(lpMsg->hwnd, charMessage, posted.wParam, posted.lParam)) break;
    if (input) platform::ui::AddPending(posted, input, false);
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if ((lpMsg->message == WM_TIMER || lpMsg->message == WM_SYSTIMER) && lpMsg->lParam) {
    if (lpMsg->hwnd && !Record(lpMsg->hwnd)) return 0;
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (!lpMsg->hwnd || !Record(lpMsg->hwnd)) return 0;
  // Characters made by TranslateMessage are posted messages: they were never taken as input.
  const bool character = lpMsg->message == WM_CHAR || lpMsg->message == WM_SYSCHAR;
  PendingInput* pending = platform::ui::FindPending(*lpMsg, !character);
  if (!pending) return platform::ui::Dispatch(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  std::shared_ptr<platform::ui::ToolkitInput> input = pending->input;
  std::erase_if(platform::ui::t_pending, [&](const PendingInput& p) { return &p == pending; });
  bool passOn = false;
  // A character, and a key that types none (Delete, the arrows), reaches the control while its default
  // handling runs, so that a window that lets the control have it sees the result right after.
  const bool keyDown = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
  std::function<void()> passNow;
  if (character || (keyDown && !input->translated && input->chars.empty()))
    passNow = [input] { platform::ui::PassOn(*input); };
  const LRESULT result =
      platform::ui::DispatchInput(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam, &passOn, std::move(passNow));
  // A key that typed characters goes on to its control with the first character that reaches the
  // control's default handling (an edit that filters characters keeps the key from the control).
  if (passOn && !(keyDown && input->translated)) platform::ui::PassOn(*input);
  return result;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  using platform::ui::t_tracking;
  const HWND hWnd = lpEventTrack->hwndTrack;
  if (lpEventTrack->dwFlags & TME_CANCEL) {
    if (t_tracking.hwnd == hWnd) {
      t_tracking.flags &= ~(lpEventTrack->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!(t_tracking.flags & TME_HOVER)) KillTimer(hWnd, platform::ui::kHoverTimer);
      if (!t_tracking.flags) t_tracking = platform::ui::Tracking{};
    }
    return TRUE;
  }
  if (!Record(hWnd)) return FALSE;
  const DWORD flags = lpEventTrack->dwFlags & (TME_HOVER | TME_LEAVE);
  // A window the pointer is not over is left at once.
  if (platform::ui::t_pointerWindow != hWnd) {
    if (flags & TME_LEAVE) PostMessage(hWnd, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  if (t_tracking.hwnd != hWnd) t_tracking = platform::ui::Tracking{hWnd, 0, 400};
  t_tracking.flags |= flags;
  if (flags & TME_HOVER) {
    t_tracking.hoverTime = lpEventTrack->dwHoverTime == HOVER_DEFAULT ? 400 : lpEventTrack->dwHoverTime;
    platform::ui::StartHover();
  }
  return TRUE;
}

void keybd_event(BYTE bVk, BYTE, DWORD dwFlags, ULONG_PTR) {
  const HWND focus = ::GetFocus();
  QWidget* widget = platform::ui::WidgetOf(focus);
  if (!widget) return;
  const bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
  Qt::KeyboardModifiers modifiers;
  if (GetAsyncKeyState(VK_SHIFT) < 0 || (bVk == VK_SHIFT && !up)) modifiers |= Qt::ShiftModifier;
  if (GetAsyncKeyState(VK_CONTROL) < 0 || (bVk == VK_CONTROL && !up)) modifiers |= Qt::ControlModifier;
  if (GetAsyncKeyState(VK_MENU) < 0 || (bVk == VK_MENU && !up)) modifiers |= Qt::AltModifier;
  if (platform::ui::IsKeypadKey(bVk)) modifiers |= Qt::KeypadModifier;
  QString text;
  if (!up) {
    const std::string chars = platform::ui::CharsOfVirtualKey(bVk, modifiers & Qt::ShiftModifier,
                                                              modifiers & Qt::ControlModifier);
    text = platform::ui::ToToolkitText(CString(chars.c_str()));
  }
  // The key takes the way of a typed one: the window layer queues it for the focus window.
  QKeyEvent event(up ? QEvent::KeyRelease : QEvent::KeyPress, platform::ui::ToolkitKeyOfVirtualKey(bVk), modifiers,
                  text);
  QCoreApplication::sendEvent(widget, &event);
}

void PumpWaitingMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!platform::ui::PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The modal loop

// The loop runs while m_bContinueModal is set (by the caller, before the window was made, so that an
// EndModalLoop during creation ends it before it starts).
int CWnd::RunModalLoop(DWORD dwFlags) {
  if (!Record(m_hWnd)) return -1;
  if (!m_bContinueModal) return m_nModalResult;
  platform::ModalLoopScope modal;
  const HWND self = m_hWnd;
  const HWND owner = ::GetParent(self);
  bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  bool idle = true;
  bool announced = false;
  LONG idleCount = 0;
  MSG msg;
  auto ended = [&] { return !m_bContinueModal || !Record(self); };
  for (;;) {
    while (idle && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!(dwFlags & MLF_NOIDLEMSG) && owner && idleCount == 0) {
        ::SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
      }
      if ((dwFlags & MLF_NOKICKIDLE) || !::SendMessage(self, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
      if (ended()) return m_nModalResult;
    }
    if (showOnIdle) {
      ShowWindow(SW_SHOWNORMAL);
      UpdateWindow();
      showOnIdle = false;
    }
    // The test driver looks at the dialog once it is shown and its first messages are handled.
    if (!announced && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      announced = true;
      if (platform::ui::g_modalLoopStarted) platform::ui::g_modalLoopStarted(self);
    }
    if (ended()) return m_nModalResult;
    do {
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // WM_QUIT ends this loop and goes on to the loops outside.
        PostQuitMessage(static_cast<int>(msg.wParam));
        m_bContinueModal = FALSE;
        m_nModalResult = -1;
        return -1;
      }
      if (!platform::ui::PreTranslate(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (ended()) return m_nModalResult;
      if (platform::ui::IsIdleMessage(msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_bContinueModal) {
    m_bContinueModal = FALSE;
    // The loop may wait for a message: a null message wakes it.
    if (m_hWnd) ::PostMessage(m_hWnd, WM_NULL, 0, 0);
  }
}
