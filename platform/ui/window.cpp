// The window core: the table of live windows, creation and destruction, the translation of toolkit events
// into messages, message dispatch through the message maps, posting across threads, timers and focus.
#include "platform/ui/window.h"

#include "platform/base/module.h"

#include <dlfcn.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/msgqueue.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "platform/base/modalloop.h"
#include "platform/ui/internal/fontengine.h"
#include "platform/ui/internal/iconinternal.h"
#include "platform/ui/internal/listboxinternal.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/windownumber.h"

CDC* (*g_qmDcFromHandle)(HDC) = nullptr;

namespace platform::ui {

void (*g_modalLoopStarted)(HWND hWnd) = nullptr;

namespace {

// Handles are the records' addresses. The set answers "is this a live window" from any thread; the
// widget map is used on the UI thread only.
std::mutex g_tableMutex;
std::unordered_set<const HWND__*>& LiveWindows() {
  static std::unordered_set<const HWND__*> set;
  return set;
}
// The 32-bit numbers of the windows that were asked for one (HandleToULong), both ways; guarded by
// g_tableMutex. Numbers count up and are never given twice.
std::unordered_map<const HWND__*, ULONG>& NumbersByWindow() {
  static std::unordered_map<const HWND__*, ULONG> map;
  return map;
}
std::unordered_map<ULONG, HWND>& WindowsByNumber() {
  static std::unordered_map<ULONG, HWND> map;
  return map;
}
ULONG g_nextWindowNumber = 0x10000;

std::unordered_map<const QWidget*, HWND>& WindowsByWidget() {
  static std::unordered_map<const QWidget*, HWND> map;
  return map;
}
std::map<CString, const WindowClass*>& WindowClasses() {
  static std::map<CString, const WindowClass*> classes;
  return classes;
}

HWND ToHandle(WindowRecord* record) { return reinterpret_cast<HWND>(record); }

// A handle is the address of its record. A freed record's memory is held back for a while, so that a new
// window does not take the handle of one just destroyed: a handle kept past its window's end then names no
// window rather than another one.
void FreeRecord(WindowRecord* rec) {
  constexpr size_t kHeldBack = 4096;
  // Never destroyed: what it holds stays reachable until the process has ended, for the leak check too.
  static auto* const held = new std::deque<void*>;
  rec->~WindowRecord();
  void* oldest = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    held->push_back(rec);
    if (held->size() > kHeldBack) {
      oldest = held->front();
      held->pop_front();
    }
  }
  ::operator delete(oldest);
}

// The message being handled on this thread (for Default and GetCurrentMessage).
thread_local MSG t_currentMessage{};
// When a message that came from a toolkit event reaches the default handling, the event goes on to the
// toolkit widget (a control's own reaction to the click or the key); otherwise it is consumed. `now`, when
// set, hands the event on at once, while the default handling runs.
struct ToolkitEventState {
  HWND hWnd;
  UINT message;
  bool passOn;
  std::function<void()> now;
};
thread_local ToolkitEventState* t_toolkitEvent = nullptr;
thread_local QWidget* t_paintingWidget = nullptr;

HWND g_focus = nullptr;
HWND g_capture = nullptr;
HWND g_lastMouseWindow = nullptr;

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

void NoteModifiers(Qt::KeyboardModifiers modifiers) {
  NoteKeyState(VK_SHIFT, (modifiers & Qt::ShiftModifier) != 0);
  NoteKeyState(VK_CONTROL, (modifiers & Qt::ControlModifier) != 0);
  NoteKeyState(VK_MENU, (modifiers & Qt::AltModifier) != 0);
}

void NoteButtons(Qt::MouseButtons buttons) {
  NoteKeyState(VK_LBUTTON, (buttons & Qt::LeftButton) != 0);
  NoteKeyState(VK_RBUTTON, (buttons & Qt::RightButton) != 0);
  NoteKeyState(VK_MBUTTON, (buttons & Qt::MiddleButton) != 0);
}

// Keys that the keyboard sends with the extended-key flag (lParam bit 24).
bool IsExtendedKey(UINT vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT:
    case VK_DOWN: case VK_INSERT: case VK_DELETE: case VK_DIVIDE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The virtual key of a toolkit key; 0 for keys the suite never sees.
UINT VirtualKeyOfToolkitKey(int key, bool keypad) {
  // The number pad's digits and operators have keys of their own (with Num Lock off its digits come as
  // the cursor keys, which the toolkit reports as such).
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Comma:
      case Qt::Key_Period: return VK_DECIMAL;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    default: return 0;
  }
}

bool IsKeypadKey(UINT vk) { return vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != VK_SEPARATOR; }

int ToolkitKeyOfVirtualKey(UINT vk) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_PAUSE: return Qt::Key_Pause;
    case VK_CAPITAL: return Qt::Key_CapsLock;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DIVIDE: return Qt::Key_Slash;
    case VK_DECIMAL: return Qt::Key_Comma;
    default: return Qt::Key_unknown;
  }
}

namespace {

void ChangeFocus(HWND newFocus) {
  // A combo box with an edit field gives the focus to its field.
  if (const HWND field = ComboEditWindow(newFocus)) newFocus = field;
  const HWND old = g_focus;
  if (old == newFocus) return;
  g_focus = newFocus;
  if (old && Record(old)) Dispatch(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(newFocus), 0);
  if (newFocus && Record(newFocus)) Dispatch(newFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

}  // namespace

// WM_NULL to the thread itself: DispatchMessage passes it to no window, and a loop taking it counts it as
// input for its idle work.
void NoteToolkitChange() { ::PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0); }

// What an HDROP stands for: the dropped files' names and the drop point in the window's client area.
struct DropFiles {
  std::vector<CString> files;
  POINT point{0, 0};
};

QWidget* InputViewport(const WindowRecord* rec) {
  if (!rec->windowClass || (std::strcmp(rec->windowClass->name, "LISTBOX") != 0 &&
                            std::strcmp(rec->windowClass->name, "SysListView32") != 0)) {
    return nullptr;
  }
  auto* area = qobject_cast<QAbstractScrollArea*>(rec->widget);
  return area ? area->viewport() : nullptr;
}

bool ViewportClientSize(const WindowRecord* rec, SIZE* size) {
  QWidget* viewport = InputViewport(rec);
  // The toolkit frames every list; the window's client area lies inside it when it has a border of its own.
  if (!viewport || !((rec->style & WS_BORDER) || (rec->exStyle & WS_EX_CLIENTEDGE))) return false;
  // The inside of the frame less the shown bars (in a window not shown yet, which has not laid its bars out,
  // those it shows whatever its contents).
  auto* area = static_cast<QAbstractScrollArea*>(rec->widget);
  const bool shown = area->isVisible();
  const auto barShown = [&](QScrollBar* bar, Qt::ScrollBarPolicy policy) {
    return shown ? bar->isVisible() : policy == Qt::ScrollBarAlwaysOn;
  };
  const QRect inside = area->contentsRect();
  int width = inside.width(), height = inside.height();
  if (QScrollBar* bar = area->verticalScrollBar(); barShown(bar, area->verticalScrollBarPolicy())) {
    width -= shown ? bar->width() : bar->sizeHint().width();
  }
  if (QScrollBar* bar = area->horizontalScrollBar(); barShown(bar, area->horizontalScrollBarPolicy())) {
    height -= shown ? bar->height() : bar->sizeHint().height();
  }
  *size = SIZE{std::max(0, width), std::max(0, height)};
  return true;
}

// The first QmSig_message entry for the message in the maps from `map` down to the base's; null when none.
static const AFX_MSGMAP_ENTRY* FindHandlerInMaps(const AFX_MSGMAP* map, UINT message) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != QmSig_end; ++e) {
      if (e->nSig == QmSig_message && e->nMessage == message) return e;
    }
  }
  return nullptr;
}

// Receives the toolkit's events for one window's widget, the messages posted to the window and its timers.
// Lives on the UI thread; `hWnd` is cleared when the window is destroyed, so late events are dropped.
class WindowBridge : public QObject {
 public:
  explicit WindowBridge(HWND window) : hWnd(window) {}
  HWND hWnd;

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!hWnd) return false;
    WindowRecord* rec = Record(hWnd);
    if (watched != rec->widget) {
      // A list's rows lie on its viewport, inside the toolkit's frame: the mouse there is the list's, in
      // the list's client coordinates.
      if (watched != InputViewport(rec)) return false;
      switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
          if (!rec->widget->isEnabled()) return true;
          return !IsPassedOn(e) && Mouse(static_cast<QMouseEvent*>(e), static_cast<QWidget*>(watched));
        default:
          return false;
      }
    }
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show: {
        // What the platform places itself it reports through WM_WINDOWPOSCHANGED.
        if (rec->positioning) return false;
        NoteToolkitGeometry(hWnd);
        const QSize size = rec->widget->size();
        if (size.width() != rec->lastWidth || size.height() != rec->lastHeight) {
          rec->lastWidth = size.width();
          rec->lastHeight = size.height();
          Dispatch(hWnd, WM_SIZE, SizeType(rec), ClientSizeParam(hWnd, size.width(), size.height()));
        }
        return false;
      }
      case QEvent::Move:
        if (rec->positioning || (rec->widget->x() == rec->lastX && rec->widget->y() == rec->lastY)) return false;
        NoteToolkitGeometry(hWnd);
        rec->lastX = rec->widget->x();
        rec->lastY = rec->widget->y();
        Dispatch(hWnd, WM_MOVE, 0, MAKELPARAM(rec->lastX, rec->lastY));
        return false;
      case QEvent::WindowStateChange:
        ToolkitStateChanged(hWnd);
        return false;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        ToolkitActivated(hWnd, e->type() == QEvent::WindowActivate);
        return false;
      case QEvent::Paint: {
        // A system control paints itself, unless its window paints it in a WM_PAINT handler of its own.
        const bool control = rec->windowClass && rec->windowClass->paintsItself;
        if (control && (!rec->wnd || !FindHandlerInMaps(static_cast<const CCmdTarget*>(rec->wnd)->GetMessageMap(),
                                                        WM_PAINT))) {
          return false;
        }
        QWidget* previous = t_paintingWidget;
        t_paintingWidget = rec->widget;
        const QRect area = static_cast<QPaintEvent*>(e)->rect();
        const RECT rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        bool painted = true;
        if (control) {
          painted = PaintControlFromToolkit(hWnd, rect);
        } else {
          std::vector<RECT> areas;
          for (const QRect& part : static_cast<QPaintEvent*>(e)->region())
            areas.push_back(RECT{part.left(), part.top(), part.right() + 1, part.bottom() + 1});
          PaintFromToolkit(hWnd, areas);
        }
        t_paintingWidget = previous;
        return painted;
      }
      case QEvent::Close:
        static_cast<QCloseEvent*>(e)->ignore();
        Dispatch(hWnd, WM_CLOSE, 0, 0);
        return true;
      case QEvent::FocusIn: {
        const HWND before = g_focus;
        ChangeFocus(hWnd);
        if (g_focus != before) NoteToolkitChange();
        return false;
      }
      case QEvent::FocusOut: {
        // The window losing the focus to another learns it before its widget reacts to the loss: an edit
        // drops its selection then, which its WM_KILLFOCUS must still see. Deactivation and pop-ups keep
        // the focus window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        const HWND next = WindowOfWidget(QApplication::focusWidget());
        if (next && next != hWnd && (g_focus == hWnd || g_focus == ComboEditWindow(hWnd))) {
          ChangeFocus(next);
          NoteToolkitChange();
        }
        return false;
      }
      // A disabled window, or one inside a disabled window, takes no input, as with the system; the
      // toolkit's own check comes after this filter.
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (!rec->widget->isEnabled()) return true;
        return !IsPassedOn(e) && Mouse(static_cast<QMouseEvent*>(e));
      case QEvent::Wheel:
        if (!rec->widget->isEnabled()) return true;
        return !IsPassedOn(e) && Wheel(static_cast<QWheelEvent*>(e));
      case QEvent::Leave:
        // The pointer left for a place outside the process's windows.
        NotePointer(nullptr, POINT{0, 0});
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!rec->widget->isEnabled()) return true;
        return !IsPassedOn(e) && Key(static_cast<QKeyEvent*>(e));
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (!(rec->exStyle & WS_EX_ACCEPTFILES) || !drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop:
        return Drop(static_cast<QDropEvent*>(e));
      default:
        return false;
    }
  }

 private:
  // The toolkit's input becomes queued messages; the event itself is consumed and handed back to the
  // widget only when its message reaches the default handling of a control (a click on a button, a key
  // in an edit). A plain window's widget has nothing to add and must not pass the input on to its parent
  // widget: the system gives a mouse message to one window only.
  // Local files dropped on a window that takes them: WM_DROPFILES, queued like input, with the names.
  bool Drop(QDropEvent* e) {
    WindowRecord* rec = Record(hWnd);
    if (!(rec->exStyle & WS_EX_ACCEPTFILES) || !e->mimeData()) return false;
    auto* drop = new DropFiles;
    for (const QUrl& url : e->mimeData()->urls()) {
      if (!url.isLocalFile()) continue;
      const QByteArray utf8 = url.toLocalFile().toUtf8();
      drop->files.emplace_back(platform::Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
    }
    const QPoint p = e->position().toPoint();
    drop->point = POINT{p.x(), p.y()};
    e->acceptProposedAction();
    if (drop->files.empty() || !::PostMessage(hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) delete drop;
    return true;
  }

  // `source` is the widget the event came to: the window's own, or its input viewport.
  bool Mouse(QMouseEvent* e, QWidget* source = nullptr) {
    if (!source) source = Record(hWnd)->widget;
    UINT message = WM_MOUSEMOVE;
    const Qt::MouseButton button = e->button();
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        message = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        message = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
        break;
      case QEvent::MouseButtonDblClick:
        message = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
      default:
        break;
    }
    NoteButtons(e->buttons());
    NoteModifiers(e->modifiers());
    g_lastMouseWindow = hWnd;
    WindowRecord* rec = Record(hWnd);
    // Only a class with CS_DBLCLKS gets double clicks; in a window of another the second press is a press.
    if (rec->registered && !(rec->registered->style & CS_DBLCLKS)) {
      if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
      if (message == WM_RBUTTONDBLCLK) message = WM_RBUTTONDOWN;
    }
    QPoint p = source->mapTo(rec->widget, e->position().toPoint());
    QPoint global = rec->widget->mapToGlobal(p);
    POINT screen{global.x(), global.y()};
    // A confined pointer stops at the confinement's edge.
    if (ConfinePointer(&screen)) {
      global = QPoint(screen.x, screen.y);
      p = rec->widget->mapFromGlobal(global);
    }
    NotePointerPosition(screen);
    NotePointer(hWnd, POINT{p.x(), p.y()});
    // Under capture the capturing window gets the mouse wherever the pointer is, in its own coordinates
    // (also where the toolkit cannot grab the pointer).
    HWND target = hWnd;
    QPoint client = p;
    if (g_capture && g_capture != hWnd) {
      if (WindowRecord* capture = Record(g_capture)) {
        target = g_capture;
        client = capture->widget->mapFromGlobal(global);
      }
    }
    const bool passes = target == hWnd && !IsPlain(rec);
    WPARAM wParam = MouseFlags(e->buttons(), e->modifiers());
    LPARAM lParam = MAKELPARAM(client.x(), client.y());
    // A button going down asks the window (and through its default handling its parents) whether the
    // click activates: views make themselves their frame's active view there.
    if (target == hWnd && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
      HWND top = hWnd;
      while (Record(top) && Record(top)->parent) top = Record(top)->parent;
      Dispatch(hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, message));
      if (!Record(hWnd)) return true;
      rec = Record(hWnd);
    }
    // A plain window's buttons are hit-tested: a window may make a part of itself its caption or border.
    // Under capture the window gets its button messages as they are.
    if (target == hWnd && !g_capture && IsPlain(rec) && message != WM_MOUSEMOVE) {
      message = HitTestInput(hWnd, message, screen, &wParam, &lParam);
      if (!Record(hWnd)) return true;
    }
    QueueInput(target, message, wParam, lParam, screen, passes ? source : nullptr, passes ? e : nullptr,
               std::string());
    return true;
  }

  // The wheel turns for the window with the focus (or the one under the pointer when none has it); the
  // message carries the screen position.
  bool Wheel(QWheelEvent* e) {
    NoteModifiers(e->modifiers());
    WindowRecord* rec = Record(hWnd);
    const QPoint global = rec->widget->mapToGlobal(e->position().toPoint());
    const HWND target = g_focus && Record(g_focus) ? g_focus : hWnd;
    const auto delta = static_cast<SHORT>(e->angleDelta().y());
    const WPARAM wParam = MAKEWPARAM(MouseFlags(e->buttons(), e->modifiers()), static_cast<WORD>(delta));
    const bool passes = target == hWnd && !IsPlain(rec);
    QueueInput(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(global.x(), global.y()), POINT{global.x(), global.y()},
               passes ? rec->widget : nullptr, passes ? e : nullptr, std::string());
    return true;
  }

  bool Key(QKeyEvent* e) {
    const bool down = e->type() == QEvent::KeyPress;
    NoteModifiers(e->modifiers());
    const UINT vk = VirtualKeyOfToolkitKey(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
    if (vk) NoteKeyState(vk, down);
    const std::string chars = down ? Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(e->text().utf16()),
                                                                     static_cast<size_t>(e->text().size())))
                                   : std::string();
    if (!vk && chars.empty()) return true;
    // lParam: repeat count 1, bit 24 the extended keys, bit 30 the previous state, bit 31 set on release.
    LPARAM lParam = down ? (e->isAutoRepeat() ? 0x40000001 : 1) : static_cast<LPARAM>(0xC0000001u);
    if (IsExtendedKey(vk)) lParam |= 0x01000000;
    // With Alt (and not Ctrl, which with Alt types the third level) keys are system keys.
    const bool system = (e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    WindowRecord* rec = Record(hWnd);
    const QPoint cursor = QCursor::pos();
    // A combo box's keys are its edit field's, and the box handles the field's keys for it (its list
    // moves with the arrows).
    HWND target = hWnd;
    QWidget* widget = IsPlain(rec) ? nullptr : rec->widget;
    if (const HWND field = ComboEditWindow(hWnd)) {
      target = field;
    } else if (const HWND box = ComboOfEditWindow(hWnd)) {
      widget = WidgetOf(box);
    }
    QueueInput(target, message, vk, lParam, POINT{cursor.x(), cursor.y()}, widget, widget ? e : nullptr, chars);
    return true;
  }

  static bool IsPlain(const WindowRecord* rec) { return !rec->windowClass || !rec->windowClass->paintsItself; }
};

WindowClassRegistrar::WindowClassRegistrar(const WindowClass* windowClass) {
  CString key(windowClass->name);
  key.MakeUpper();
  WindowClasses()[key] = windowClass;
}

bool IsSystemClass(const CString& upperName) { return WindowClasses().count(upperName) != 0; }

WindowRecord* Record(HWND hWnd) {
  if (!hWnd) return nullptr;
  std::lock_guard<std::mutex> lock(g_tableMutex);
  return LiveWindows().count(hWnd) ? reinterpret_cast<WindowRecord*>(hWnd) : nullptr;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  std::lock_guard<std::mutex> lock(g_tableMutex);
  for (const HWND__* h : LiveWindows()) {
    const auto* rec = reinterpret_cast<const WindowRecord*>(h);
    if (!(rec->style & WS_CHILD) && !rec->destroying && !IsHeadless(rec)) windows.push_back(const_cast<HWND>(h));
  }
  return windows;
}

QWidget* WidgetOf(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec ? rec->widget : nullptr;
}

void MapWidget(const QWidget* widget, HWND hWnd) {
  if (hWnd) {
    WindowsByWidget()[widget] = hWnd;
  } else {
    WindowsByWidget().erase(widget);
  }
}

HWND WindowOfWidget(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    auto it = WindowsByWidget().find(widget);
    if (it != WindowsByWidget().end()) return it->second;
  }
  return nullptr;
}

QWidget* PaintingWidget() { return t_paintingWidget; }

QString ToToolkitText(const CString& text) {
  const std::u16string utf16 = text.ToUtf16();
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

CString FromToolkitText(const char16_t* utf16, int length) {
  return CString(Utf16ToCp1252(std::u16string_view(utf16, static_cast<size_t>(length))));
}

LRESULT DispatchInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* passOn,
                      std::function<void()> passNow) {
  ToolkitEventState state{hWnd, message, false, std::move(passNow)};
  ToolkitEventState* previous = t_toolkitEvent;
  t_toolkitEvent = &state;
  const LRESULT result = Dispatch(hWnd, message, wParam, lParam);
  t_toolkitEvent = previous;
  *passOn = state.passOn;
  return result;
}

bool IsToolkitInput(HWND hWnd, UINT message) {
  return t_toolkitEvent && t_toolkitEvent->hWnd == hWnd && t_toolkitEvent->message == message;
}

LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return 0;
  const MSG saved = t_currentMessage;
  t_currentMessage = MSG{hWnd, message, wParam, lParam, 0, {0, 0}};
  LRESULT result = rec->wnd ? rec->wnd->WindowProc(message, wParam, lParam) : DefProc(hWnd, message, wParam, lParam);
  t_currentMessage = saved;
  return result;
}

LRESULT DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return 0;
  // F1 asks for help on the window with the focus, before any control handles the key itself.
  if (message == WM_KEYDOWN && wParam == VK_F1) {
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(rec->id), hWnd, 0, {0, 0}};
    GetCursorPos(&info.MousePos);
    Dispatch(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return 0;
  }
  // Help and mouse activation that a window leaves alone are its parent's to answer.
  if (message == WM_HELP) return rec->parent ? Dispatch(rec->parent, WM_HELP, wParam, lParam) : 0;
  if (message == WM_MOUSEACTIVATE) {
    const LRESULT parent = rec->parent ? Dispatch(rec->parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
    return parent ? parent : MA_ACTIVATE;
  }
  // A class procedure that handles an input message itself keeps it from the toolkit widget.
  if (rec->windowClass && rec->windowClass->proc) {
    bool handled = false;
    const LRESULT result = rec->windowClass->proc(hWnd, message, wParam, lParam, &handled);
    if (handled) return result;
    if (!Record(hWnd)) return 0;
  }
  if (t_toolkitEvent && t_toolkitEvent->hWnd == hWnd && t_toolkitEvent->message == message) {
    t_toolkitEvent->passOn = true;
    if (const std::function<void()> now = std::exchange(t_toolkitEvent->now, nullptr)) {
      now();
      if (!Record(hWnd)) return 0;
    }
  }
  if (IsHeadless(rec)) {
    // Nothing is drawn or placed by the toolkit for it: only the text and the closing have a default.
    if (message != WM_SETTEXT && message != WM_GETTEXT && message != WM_GETTEXTLENGTH && message != WM_CLOSE &&
        message != WM_SETFONT && message != WM_GETFONT) {
      return 0;
    }
  } else if (LRESULT placed = 0; DefaultPlacement(hWnd, message, wParam, lParam, &placed)) {
    return placed;
  }
  switch (message) {
    case WM_SETTEXT:
      rec->text = reinterpret_cast<LPCSTR>(lParam);
      if (IsHeadless(rec)) {
        HeadlessTextChanged(hWnd);
        return TRUE;
      }
      if (!rec->parent) {
        OuterWidget(rec)->setWindowTitle(QString::fromUtf16(rec->text.ToUtf16().c_str()));
      }
      // A caption of the window's own shows the new title.
      if (rec->frameWidget) Dispatch(hWnd, WM_NCPAINT, 1, 0);
      return TRUE;
    case WM_GETTEXT: {
      const int max = static_cast<int>(wParam);
      LPSTR buffer = reinterpret_cast<LPSTR>(lParam);
      if (max <= 0 || !buffer) return 0;
      const int n = std::min(max - 1, rec->text.GetLength());
      std::memcpy(buffer, rec->text.GetString(), static_cast<size_t>(n));
      buffer[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH:
      return rec->text.GetLength();
    case WM_SETFONT: {
      rec->font = reinterpret_cast<void*>(wParam);
      LOGFONT lf{};
      if (wParam && GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof lf, &lf) && rec->widget) {
        // Window fonts are in screen pixels: the logical height is the device height.
        rec->widget->setFont(fonts::ToQFont(fonts::Resolve(lf, lf.lfHeight)));
      }
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(rec->font);
    case WM_CLOSE:
      ::DestroyWindow(hWnd);
      return 0;
    case WM_RBUTTONUP: {
      if (IsHeadless(rec)) return 0;
      // The right button's release asks for the context menu, at the point on the screen.
      QPoint screen = rec->widget->mapToGlobal(QPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
      Dispatch(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(screen.x(), screen.y()));
      return 0;
    }
    case WM_CONTEXTMENU:
      // Unhandled, the request goes up to the parent.
      if (rec->parent) Dispatch(rec->parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_CANCELMODE:
      if (g_capture == hWnd) ::ReleaseCapture();
      return 0;
    case WM_SETCURSOR:
      // The parent may choose the cursor for its children; else the class's cursor is shown.
      if (rec->parent && Dispatch(rec->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (rec->registered && rec->registered->cursor && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(rec->registered->cursor);
        return TRUE;
      }
      return FALSE;
    case WM_ERASEBKGND:
      return DefaultErase(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_SETREDRAW:
      // Painting stops (what becomes invalid is kept) and starts again.
      rec->redrawOff = !wParam;
      if (rec->widget) rec->widget->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_PAINT:
      DefaultPaint(hWnd);
      return 0;
    default:
      return 0;
  }
}

BOOL PreTranslate(MSG* msg) {
  RelayToChildTips(*msg);
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    WindowRecord* rec = Record(h);
    if (!rec) break;
    if (rec->wnd && rec->wnd->PreTranslateMessage(msg)) return TRUE;
  }
  CWinThread* thread = AfxGetThread();
  return thread && thread->PreTranslateMessage(msg);
}

void NotifyParent(HWND control, UINT code) {
  WindowRecord* rec = Record(control);
  if (!rec || !rec->parent) return;
  Dispatch(rec->parent, WM_COMMAND, MAKEWPARAM(rec->id, code), reinterpret_cast<LPARAM>(control));
}

// A drop-down combo box's height includes its closed list; the window itself is one line high.
int ShownHeight(WindowRecord* rec, int height) {
  if (rec->className.CompareNoCase("COMBOBOX") == 0 && (rec->style & 0x3) != CBS_SIMPLE) {
    const int shown = std::min(height, rec->widget->sizeHint().height());
    // A height of the field alone (a window moved by its own rectangle) keeps the list as it was.
    if (height > shown) NoteDroppedListHeight(rec->widget, height - shown);
    return shown;
  }
  return height;
}

namespace {

// WM_CREATE (a window that refuses it is destroyed), then the first WM_SIZE with the client area of w x h
// pixels. False when the window is gone.
bool SendCreation(HWND hWnd, CREATESTRUCT cs, int w, int h) {
  if (Dispatch(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    ::DestroyWindow(hWnd);
    return false;
  }
  WindowRecord* rec = Record(hWnd);
  if (!rec) return false;
  rec->lastWidth = w;
  rec->lastHeight = h;
  Dispatch(hWnd, WM_SIZE, SIZE_RESTORED, IsHeadless(rec) ? MAKELPARAM(w, h) : ClientSizeParam(hWnd, w, h));
  return Record(hWnd) != nullptr;
}

// The rest of the creation of a window without widget: its place, its relatives' lists and its first
// messages.
HWND CreateHeadless(WindowRecord* rec, DWORD style, LPCSTR className, LPCSTR text, const RECT& rect,
                    WindowRecord* parentRec, LPVOID param) {
  const HWND hWnd = ToHandle(rec);
  const bool useDefault = rect.left == CW_USEDEFAULT || rect.right == CW_USEDEFAULT;
  const int x = useDefault ? 0 : rect.left, y = useDefault ? 0 : rect.top;
  const int w = useDefault ? 0 : std::max(0, static_cast<int>(rect.right - rect.left));
  const int h = useDefault ? 0 : std::max(0, static_cast<int>(rect.bottom - rect.top));
  rec->placed = RECT{x, y, x + w, y + h};
  rec->disabled = (style & WS_DISABLED) != 0;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    LiveWindows().insert(hWnd);
  }
  if (rec->parent) parentRec->children.push_back(hWnd);
  // An owner of another thread keeps no list of it: only each window's own thread touches its record.
  if (rec->owner && parentRec->thread == rec->thread) parentRec->owned.push_back(hWnd);
  CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(rec->id)),
                  rec->parent ? rec->parent : rec->owner, h, w, y, x, static_cast<LONG>(style), text, className,
                  rec->exStyle};
  return SendCreation(hWnd, cs, w, h) ? hWnd : nullptr;
}

}  // namespace

HWND CreateWindowRecord(CWnd* wnd, DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, const RECT& rect,
                        HWND parent, UINT id, LPVOID param) {
  WindowRecord* parentRec = Record(parent);
  if ((style & WS_CHILD) && !parentRec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window of a thread other than the main one has no widget, and so no system class behind it (the
  // system's classes are toolkit widgets); it stays where it was asked to be, hidden.
  const bool headless = MakesHeadlessWindows();
  if (headless && !MayMakeHeadlessWindow(style, parentRec)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // A window with a widget cannot sit in one without; nor can it keep a list in one of another thread.
  if (!headless && IsHeadless(parentRec)) {
    if (style & WS_CHILD) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    parentRec = nullptr;
    parent = nullptr;
  }
  auto* rec = new WindowRecord;
  const HWND hWnd = ToHandle(rec);
  CString upper(className ? className : "");
  upper.MakeUpper();
  rec->className = className ? className : "";
  auto found = WindowClasses().find(upper);
  rec->windowClass = found == WindowClasses().end() || headless ? nullptr : found->second;
  if (!rec->windowClass) rec->registered = FindRegisteredClass(className);
  if (rec->registered) ++rec->registered->windows;
  rec->style = style & ~(WS_VISIBLE | WS_DISABLED);
  rec->exStyle = exStyle;
  rec->thread = GetCurrentThreadId();
  rec->text = text ? text : "";
  const bool child = (style & WS_CHILD) != 0;
  if (child) {
    rec->parent = parent;
    rec->id = id;
  } else if (parentRec) {
    rec->owner = parent;
  }
  if (wnd) {
    rec->wnd = wnd;
  } else {
    rec->wnd = new CWnd;
    rec->ownsWnd = true;
  }
  rec->wnd->m_hWnd = hWnd;
  if (headless) return CreateHeadless(rec, style, className, text, rect, parentRec, param);

  // The window is live from here on: the class's widget maker reads its record.
  rec->bridge = new WindowBridge(hWnd);
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    LiveWindows().insert(hWnd);
  }
  QWidget* parentWidget = parentRec ? parentRec->widget : nullptr;
  if (rec->windowClass) {
    rec->widget = rec->windowClass->create(hWnd, child ? parentWidget : nullptr);
  } else {
    rec->widget = new QWidget(child ? parentWidget : nullptr);
    rec->widget->setMouseTracking(true);
    rec->widget->setFocusPolicy(Qt::ClickFocus);
    rec->widget->setAttribute(Qt::WA_OpaquePaintEvent);
  }
  if (!rec->windowClass && (style & (WS_HSCROLL | WS_VSCROLL))) CreateOwnScrollBars(hWnd);
  if (!child) {
    if (parentWidget) rec->widget->setParent(parentWidget, Qt::Window);
    ApplyToolkitFlags(rec);
    rec->widget->setWindowTitle(QString::fromUtf16(rec->text.ToUtf16().c_str()));
  }
  if (child) rec->widget->setAttribute(Qt::WA_DontShowOnScreen, false);
  rec->widget->installEventFilter(rec->bridge);
  if (QWidget* viewport = InputViewport(rec)) {
    // Moves without a button reach a widget only when it tracks the mouse; the window hears of all.
    viewport->setMouseTracking(true);
    viewport->installEventFilter(rec->bridge);
  }
  WindowsByWidget()[rec->widget] = hWnd;
  if (child) parentRec->children.push_back(hWnd);
  if (!child && parentRec) parentRec->owned.push_back(hWnd);

  int x = rect.left, y = rect.top, w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (rect.left == CW_USEDEFAULT) x = y = 0;
  if (rect.right == CW_USEDEFAULT || w < 0 || h < 0) {
    w = 640;
    h = 480;
  }
  // The rectangle is the window's; the client area lies inside its frame (WM_NCCALCSIZE).
  const int windowWidth = w, windowHeight = h;
  if (child && !(style & WS_VISIBLE)) rec->widget->hide();
  PlaceNewWindow(hWnd, RECT{x, y, x + w, y + h});
  if (!Record(hWnd)) return nullptr;
  w = rec->widget->width();
  h = rec->widget->height();
  rec->lastX = rec->widget->x();
  rec->lastY = rec->widget->y();
  if (style & WS_DISABLED) rec->widget->setEnabled(false);

  CREATESTRUCT cs{param, nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), parent, windowHeight, windowWidth, y, x,
                  static_cast<LONG>(style), text, className, exStyle};
  if (!SendCreation(hWnd, cs, w, h)) return nullptr;
  // A top-level window made visible is shown as ShowWindow would: on top, and active.
  if ((style & WS_VISIBLE) && !child) {
    ::SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (!Record(hWnd)) return nullptr;
  } else if (style & WS_VISIBLE) {
    SetWindowVisible(rec, true);
  }
  if (!child) PublishWindows();
  return hWnd;
}

namespace {

void DestroyRecord(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->destroying) return;
  rec->destroying = true;
  if (IsHeadless(rec)) ForgetHeadlessWindow(hWnd);
  ForgetPlacement(hWnd);
  platform::KillWindowTimers(hWnd);
  if (g_capture == hWnd) ReleaseCapture();
  if (g_lastMouseWindow == hWnd) g_lastMouseWindow = nullptr;
  if (rec->widget) rec->widget->hide();
  Dispatch(hWnd, WM_DESTROY, 0, 0);
  for (HWND owned : std::vector<HWND>(rec->owned)) DestroyRecord(owned);
  for (HWND child : std::vector<HWND>(rec->children)) DestroyRecord(child);
  if (g_focus == hWnd) g_focus = nullptr;
  // The plain object the record made is deleted with the window, even though CWnd::OnNcDestroy detaches it
  // from the record first.
  CWnd* const ownWnd = rec->ownsWnd ? rec->wnd : nullptr;
  Dispatch(hWnd, WM_NCDESTROY, 0, 0);
  // A derived OnNcDestroy that did not call the base leaves the object attached.
  if (rec->wnd && rec->wnd->m_hWnd == hWnd) rec->wnd->m_hWnd = nullptr;
  if (rec->ownsWnd) delete (rec->wnd ? rec->wnd : ownWnd);
  rec->wnd = nullptr;
  if (rec->registered) --rec->registered->windows;
  if (WindowRecord* parent = Record(rec->parent)) std::erase(parent->children, hWnd);
  if (WindowRecord* owner = Record(rec->owner); owner && owner->thread == rec->thread) std::erase(owner->owned, hWnd);
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    LiveWindows().erase(hWnd);
    auto numbered = NumbersByWindow().find(hWnd);
    if (numbered != NumbersByWindow().end()) {
      WindowsByNumber().erase(numbered->second);
      NumbersByWindow().erase(numbered);
    }
  }
  if (IsHeadless(rec)) {
    FreeRecord(rec);
    return;
  }
  WindowsByWidget().erase(rec->widget);
  rec->bridge->hWnd = nullptr;
  rec->widget->removeEventFilter(rec->bridge);
  rec->bridge->deleteLater();
  // The widget may be the one whose event is being handled; the toolkit deletes it when it is done.
  if (!rec->borrowedWidget) rec->widget->deleteLater();
  FreeRecord(rec);
}

}  // namespace

void ForgetThreadWindows(DWORD thread) {
  std::vector<WindowRecord*> gone;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (const HWND__* h : LiveWindows()) {
      auto* rec = reinterpret_cast<WindowRecord*>(const_cast<HWND>(h));
      if (rec->thread == thread && IsHeadless(rec)) gone.push_back(rec);
    }
    for (WindowRecord* rec : gone) {
      const HWND hWnd = ToHandle(rec);
      LiveWindows().erase(hWnd);
      auto numbered = NumbersByWindow().find(hWnd);
      if (numbered != NumbersByWindow().end()) {
        WindowsByNumber().erase(numbered->second);
        NumbersByWindow().erase(numbered);
      }
    }
  }
  // Their relatives are of the same thread (see CreateWindowRecord) and go with them.
  for (WindowRecord* rec : gone) {
    if (rec->registered) --rec->registered->windows;
    // The program's own object may be gone already; a plain one the record made goes with it.
    if (rec->ownsWnd) delete rec->wnd;
    FreeRecord(rec);
  }
}

}  // namespace platform::ui

using namespace platform::ui;

CWnd* qm_sig::WndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

// The same handle as the module functions give (LoadLibrary, GetModuleHandle), so resources register and
// load under one handle whichever way a module was found.
HINSTANCE QmModuleOfAddress(const void* address) { return platform::ModuleOf(address); }

// ---------------------------------------------------------------------------------------------------------
// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, QmSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID,
                                                     const AFX_MSGMAP_ENTRY* after) const {
  bool passed = after == nullptr;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != QmSig_end; ++e) {
      if (!passed) {
        passed = e == after;
        continue;
      }
      if (e->nSig == QmSig_command && e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID &&
          nID <= e->nLastID) {
        return e;
      }
    }
  }
  return nullptr;
}

namespace {
// A handler runs outside the routing that found it: a command it gives in turn (from a modal dialog it
// opens, say) is routed anew, from the window it is given to.
LRESULT CallOutsideRouting(const AFX_MSGMAP_ENTRY* entry, CCmdTarget* target, const QmMsgCall& call) {
  struct Outside {
    bool& routing = platform::ui::CommandRoutingActive();
    const bool was = routing;
    Outside() { routing = false; }
    ~Outside() { routing = was; }
  } outside;
  return entry->pfn(target, call);
}
}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  UINT message = WM_COMMAND;
  UINT code = static_cast<UINT>(nCode);
  if (code != CN_UPDATE_COMMAND_UI) {
    message = HIWORD(code) ? HIWORD(code) : WM_COMMAND;
    code = LOWORD(code);
  }
  // Handlers of the _EX kinds answer 0 to pass the command on to the next matching entry.
  for (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, code, nID); entry;
       entry = FindMessageEntry(message, code, nID, entry)) {
    if (pHandlerInfo) {
      static_cast<AFX_CMDHANDLERINFO*>(pHandlerInfo)->pTarget = this;
      return TRUE;
    }
    QmMsgCall call{message, 0, 0, nID, pExtra};
    if (CallOutsideRouting(entry, this, call) == 0) continue;
    if (code == CN_UPDATE_COMMAND_UI && pExtra) return !static_cast<CCmdUI*>(pExtra)->m_bContinueRouting;
    return TRUE;
  }
  return FALSE;
}


void CCmdTarget::BeginWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// ---------------------------------------------------------------------------------------------------------
// CCmdUI

void CCmdUI::Enable(BOOL bOn) {
  m_bEnableChanged = TRUE;
  if (m_pMenu) {
    if (!m_pSubMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    return;
  }
  if (m_pOther) m_pOther->EnableWindow(bOn);
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    if (!m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  if (m_pOther && m_pOther->GetClassName().CompareNoCase("BUTTON") == 0) {
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    // The item keeps its id and its enabled and checked state.
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    return;
  }
  if (m_pOther) m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  m_bEnableChanged = FALSE;
  m_bContinueRouting = FALSE;
  const BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // Unless an update handler decided, the item follows its command handler both ways: a bar's button that
  // was disabled while no document handled it comes back once one does.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

// ---------------------------------------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::~CWnd() {
  if (m_hWnd && Record(m_hWnd)) DestroyWindow();
}

HWND CWnd::GetSafeHwnd() const {
  const CWnd* volatile self = this;
  return self ? self->m_hWnd : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec ? rec->wnd : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew) {
  WindowRecord* rec = Record(hWndNew);
  if (!rec || m_hWnd) return FALSE;
  if (rec->ownsWnd) {
    rec->wnd->m_hWnd = nullptr;
    delete rec->wnd;
    rec->ownsWnd = false;
  } else if (rec->wnd) {
    rec->wnd->m_hWnd = nullptr;
  }
  rec->wnd = this;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  const HWND h = m_hWnd;
  if (WindowRecord* rec = Record(h)) {
    // The window lives on; a plain object of its own answers for it.
    rec->wnd = new CWnd;
    rec->wnd->m_hWnd = h;
    rec->ownsWnd = true;
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                  static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  const RECT rect{cs.x, cs.y, cs.x == CW_USEDEFAULT ? CW_USEDEFAULT : cs.x + cs.cx,
                  cs.y == CW_USEDEFAULT ? CW_USEDEFAULT : cs.y + cs.cy};
  const HWND h = CreateWindowRecord(this, cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), rect,
                                    cs.hwndParent, static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu)),
                                    cs.lpCreateParams);
  return h != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  WindowRecord* rec = Record(m_hWnd);
  WindowRecord* newParent = pWndNewParent ? Record(pWndNewParent->m_hWnd) : nullptr;
  if (!rec || !newParent || !rec->parent) return nullptr;
  CWnd* old = FromHandle(rec->parent);
  if (WindowRecord* oldRec = Record(rec->parent)) std::erase(oldRec->children, m_hWnd);
  rec->parent = pWndNewParent->m_hWnd;
  newParent->children.push_back(m_hWnd);
  QWidget* outer = OuterWidget(rec);
  const bool visible = outer->isVisibleTo(outer->parentWidget());
  outer->setParent(newParent->widget);
  outer->setVisible(visible);
  return old;
}

CWnd* CWnd::GetOwner() const {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return nullptr;
  return FromHandle(rec->owner ? rec->owner : rec->parent);
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
  if (WindowRecord* rec = Record(m_hWnd)) rec->owner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while (WindowRecord* rec = Record(h)) {
    if (!rec->parent) break;
    h = rec->parent;
  }
  return FromHandle(h);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

BOOL CWnd::IsChild(const CWnd* pWnd) const {
  if (!pWnd) return FALSE;
  for (HWND h = ::GetParent(pWnd->m_hWnd); h; h = ::GetParent(h)) {
    if (h == m_hWnd) return TRUE;
  }
  return FALSE;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

int CWnd::SetDlgCtrlID(int nID) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return 0;
  const int old = static_cast<int>(rec->id);
  rec->id = static_cast<UINT>(nID);
  return old;
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL ModifyStyleOf(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  const DWORD old = static_cast<DWORD>(GetWindowLong(hWnd, index));
  const DWORD now = (old & ~dwRemove) | dwAdd;
  if (old == now) return FALSE;
  SetWindowLong(hWnd, index, static_cast<LONG>(now));
  if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleOf(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleOf(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CString CWnd::GetClassName() const {
  WindowRecord* rec = Record(m_hWnd);
  return rec ? rec->className : CString();
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

CWnd* CWnd::GetCapture() { return FromHandle(g_capture); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->GetSafeHandle() : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  const auto font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
  return font ? CFont::FromHandle(font) : nullptr;
}

void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  const int length = GetWindowTextLength();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  const int n = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
  rString = CString(buffer.data(), n);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // The special places (HWND_TOPMOST, ...) come as CWnd pointers of those values, as in the framework.
  const HWND after = reinterpret_cast<const CWnd*>(HWND_TOPMOST) == pWndInsertAfter ||
                             reinterpret_cast<const CWnd*>(HWND_NOTOPMOST) == pWndInsertAfter ||
                             reinterpret_cast<const CWnd*>(HWND_BOTTOM) == pWndInsertAfter || !pWndInsertAfter
                         ? reinterpret_cast<HWND>(const_cast<CWnd*>(pWndInsertAfter))
                         : pWndInsertAfter->m_hWnd;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
  QWidget* w = WidgetOf(m_hWnd);
  if (!w) return;
  const QPoint p = w->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
  *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->left));
  ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
  QWidget* w = WidgetOf(m_hWnd);
  if (!w) return;
  const QPoint p = w->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
  *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->left));
  ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return;
  CWnd* over = pAlternateOwner ? pAlternateOwner : GetOwner();
  RECT area{0, 0, 0, 0};
  if (QWidget* o = over ? WidgetOf(over->m_hWnd) : nullptr) {
    const QPoint origin = o->mapToGlobal(QPoint(0, 0));
    area = RECT{origin.x(), origin.y(), origin.x() + o->width(), origin.y() + o->height()};
  } else if (rec->parent) {
    ::GetClientRect(rec->parent, &area);
    ::CWnd::FromHandle(rec->parent)->ClientToScreen(&area);
  } else {
    area = GetWorkArea();
  }
  RECT mine{0, 0, 0, 0};
  ::GetWindowRect(m_hWnd, &mine);
  POINT topLeft{(area.left + area.right) / 2 - (mine.right - mine.left) / 2,
                (area.top + area.bottom) / 2 - (mine.bottom - mine.top) / 2};
  if (rec->parent) ::CWnd::FromHandle(rec->parent)->ScreenToClient(&topLeft);
  SetWindowPos(nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    if (!Record(child)) continue;
    ::SendMessage(child, message, wParam, lParam);
    if (bDeep) {
      if (CWnd* c = FromHandle(child)) c->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
  }
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString); }

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
  return ::GetWindowText(::GetDlgItem(m_hWnd, nID), lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  CWnd* item = GetDlgItem(nID);
  if (!item) return 0;
  item->GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  CString text;
  if (bSigned) {
    text.Format("%d", static_cast<int>(nValue));
  } else {
    text.Format("%u", nValue);
  }
  SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  // The system's reading: blanks around the number are allowed, nothing else; out of range fails.
  if (lpTrans) *lpTrans = FALSE;
  CString text;
  if (!GetDlgItem(nID)) return 0;
  GetDlgItemText(nID, text);
  text.Trim();
  const char* p = text.GetString();
  bool negative = false;
  if (bSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (*p) return 0;
  if (bSigned && (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull)) return 0;
  if (lpTrans) *lpTrans = TRUE;
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, nIDButton), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
    if (::GetDlgItem(m_hWnd, id)) CheckDlgButton(id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  WindowRecord* rec = Record(m_hWnd);
  if (!rec) return;
  for (HWND child : std::vector<HWND>(rec->children)) {
    CWnd* wnd = FromHandle(child);
    if (!wnd) continue;
    CCmdUI state;
    state.m_nID = static_cast<UINT>(wnd->GetDlgCtrlID());
    state.m_pOther = wnd;
    // A control that handles its own update (reflected) answers first, then this window's own handlers.
    if (state.DoUpdate(wnd, FALSE) || CCmdTarget::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr)) continue;
    // Only push buttons and the check boxes and radio buttons that do not toggle themselves stand for
    // commands: lists, edits, automatic buttons and group boxes are never disabled for lack of a handler.
    BOOL disable = bDisableIfNoHndler;
    if (disable) {
      const UINT kind = static_cast<UINT>(wnd->GetStyle() & BS_TYPEMASK);
      disable = wnd->GetClassName().CompareNoCase("BUTTON") == 0 && kind != BS_AUTOCHECKBOX &&
                kind != BS_AUTO3STATE && kind != BS_GROUPBOX && kind != BS_AUTORADIOBUTTON;
    }
    state.DoUpdate(pTarget, disable);
  }
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  const HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT dummy = 0;
  if (!pResult) pResult = &dummy;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || !header->hwndFrom) return FALSE;
    return OnNotify(wParam, lParam, pResult);
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    if (const AFX_MSGMAP_ENTRY* e = FindMessageHandler(WM_CTLCOLOR)) {
      QmMsgCall call{message, wParam, lParam, 0, nullptr};
      *pResult = e->pfn(this, call);
    } else {
      CDC* dc = g_qmDcFromHandle ? g_qmDcFromHandle(reinterpret_cast<HDC>(wParam)) : nullptr;
      *pResult = reinterpret_cast<LRESULT>(
          OnCtlColor(dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));
    }
    return TRUE;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != QmSig_end; ++e) {
      const bool match = (e->nSig == QmSig_message && e->nMessage == message) ||
                         (e->nSig == QmSig_registered && e->pRegistered && *e->pRegistered == message);
      if (match) {
        QmMsgCall call{message, wParam, lParam, 0, nullptr};
        *pResult = e->pfn(this, call);
        return TRUE;
      }
    }
  }
  // Without a handler of its own, the parent passes an owner-drawn control's drawing on to the control.
  if (message == WM_DRAWITEM && wParam != 0) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item && ReflectLastMsg(item->hwndItem, pResult)) return TRUE;
  }
  if (message == WM_MEASUREITEM && wParam != 0) {
    const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
    if (item && item->CtlType != ODT_MENU && ReflectLastMsg(::GetDlgItem(m_hWnd, static_cast<int>(item->CtlID)), pResult)) {
      return TRUE;
    }
  }
  return FALSE;
}

// A window of a program's class hands the rest to the class's procedure.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(m_hWnd);
  if (rec && rec->registered && rec->registered->proc) return rec->registered->proc(m_hWnd, message, wParam, lParam);
  return DefProc(m_hWnd, message, wParam, lParam);
}

namespace {
// While a command climbs from a window to its parents and the application, the windows on the way do not
// start a climb of their own.
bool IsRoutedCommand(UINT nID, int nCode) {
  const UINT code = static_cast<UINT>(nCode);
  return (code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI) && nID >= 0x8000 && nID < 0xF000;
}
}  // namespace

namespace platform::ui {
bool& CommandRoutingActive() {
  thread_local bool routing = false;
  return routing;
}
}  // namespace platform::ui

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return RouteCmdToParents(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWnd::RouteCmdToParents(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  bool& routing = platform::ui::CommandRoutingActive();
  if (routing || !IsRoutedCommand(nID, nCode)) return FALSE;
  routing = true;
  BOOL handled = FALSE;
  for (CWnd* parent = GetParent(); parent && !handled; parent = parent->GetParent()) {
    handled = parent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  if (!handled) {
    CWinApp* app = AfxGetApp();
    handled = app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  routing = false;
  return handled;
}

namespace {
// Asks the update handlers whether a command is enabled, without touching any user-interface item.
class EnabledProbe : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    enabled = bOn;
  }
  void SetCheck(int) override {}
  void SetText(LPCSTR) override {}
  BOOL enabled = TRUE;
};
}  // namespace

// Commands from menus and accelerators (no control window) run only while their update handler leaves
// them enabled; the accelerator's code 1 is an ordinary command then.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  const HWND control = reinterpret_cast<HWND>(lParam);
  if (control) {
    if (ReflectLastMsg(control)) return TRUE;
  } else {
    if (nID == 0) return FALSE;
    EnabledProbe probe;
    probe.m_nID = nID;
    OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr);
    if (!probe.enabled) return FALSE;
    nCode = CN_COMMAND;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
  if (ReflectLastMsg(header->hwndFrom, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, header};
  // Handlers are found by the id of the window the notification comes from: a tip window (id 0) asking
  // for a tool whose id is a control's handle is found by ON_NOTIFY_EX(TTN_NEEDTEXT, 0, ...).
  const UINT id = Record(header->hwndFrom) ? static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom))
                                           : static_cast<UINT>(header->idFrom);
  return OnCmdMsg(id, MAKELONG(header->code, WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandle(hWndChild);
  if (!child) return FALSE;
  const MSG& msg = t_currentMessage;
  return child->OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

const AFX_MSGMAP_ENTRY* CWnd::FindMessageHandler(UINT message) const {
  return platform::ui::FindHandlerInMaps(GetMessageMap(), message);
}

// The default answer: the control's own colours (ON_WM_CTLCOLOR_REFLECT) when it has them, else the
// system's (null here: the toolkit's colours stay).
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT result = 0;
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  LRESULT result = 0;
  if (lpDrawItemStruct && ReflectLastMsg(lpDrawItemStruct->hwndItem, &result)) return;
  Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  LRESULT result = 0;
  if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType != ODT_MENU &&
      ReflectLastMsg(::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID)), &result)) {
    return;
  }
  Default();
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    const AFX_MSGMAP_ENTRY* e = FindMessageHandler(WM_REFLECT_BASE + WM_CTLCOLOR);
    if (!e) return FALSE;
    QmMsgCall call{message, wParam, lParam, 0, nullptr};
    const LRESULT brush = e->pfn(this, call);
    if (!brush) return FALSE;
    if (pResult) *pResult = brush;
    return TRUE;
  }
  if (message == WM_COMMAND) {
    return OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr);
  }
  if (message == WM_NOTIFY) {
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    LRESULT dummy = 0;
    AFX_NOTIFY notify{pResult ? pResult : &dummy, header};
    return OnCmdMsg(0, MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
  }
  return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::Default() {
  const MSG& msg = t_currentMessage;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

const MSG* CWnd::GetCurrentMessage() { return &t_currentMessage; }

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  Default();
  if (WindowRecord* rec = Record(m_hWnd)) {
    if (rec->wnd == this) rec->wnd = nullptr;
  }
  m_hWnd = nullptr;
  PostNcDestroy();
}
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnClose() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

// ---------------------------------------------------------------------------------------------------------
// The system's functions over handles.

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Record(hWnd);
  if (!rec && IsRemoteWindow(hWnd)) return RemoteSendMessage(hWnd, message, wParam, lParam);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const DWORD thread = rec->thread;
  if (thread == GetCurrentThreadId()) return Dispatch(hWnd, message, wParam, lParam);
  // From another thread the message waits until a loop of the window's thread (whichever runs there)
  // has handled it, as the calls of that thread's queue run before its messages.
  struct Reply {
    std::mutex lock;
    std::condition_variable done;
    bool handled = false;
    LRESULT result = 0;
  };
  auto reply = std::make_shared<Reply>();
  const BOOL queued = platform::PostThreadCall(thread, [reply, hWnd, message, wParam, lParam] {
    const LRESULT result = Dispatch(hWnd, message, wParam, lParam);
    std::lock_guard<std::mutex> guard(reply->lock);
    reply->result = result;
    reply->handled = true;
    reply->done.notify_all();
  });
  if (!queued) return 0;
  std::unique_lock<std::mutex> guard(reply->lock);
  reply->done.wait(guard, [&] { return reply->handled; });
  return reply->result;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsRemoteWindow(hWnd)) return RemotePostMessage(hWnd, message, wParam, lParam);
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!hWnd || !LiveWindows().count(hWnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = reinterpret_cast<WindowRecord*>(hWnd)->thread;
  }
  return platform::PostQueuedMessage(thread, MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
}

BOOL IsWindow(HWND hWnd) {
  if (IsRemoteWindow(hWnd)) return RemoteIsWindow(hWnd);
  return Record(hWnd) != nullptr;
}

ULONG HandleToULong(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  if (!hWnd || !LiveWindows().count(hWnd)) return 0;
  auto [it, added] = NumbersByWindow().emplace(hWnd, g_nextWindowNumber);
  if (added) {
    // Four billion windows in one process do not happen; the numbers would stop at the top rather than
    // wrap onto a live window's.
    if (g_nextWindowNumber == 0xFFFFFFFFu) {
      NumbersByWindow().erase(it);
      return 0;
    }
    WindowsByNumber().emplace(g_nextWindowNumber++, hWnd);
  }
  return it->second;
}

HWND ULongToHwnd(ULONG number) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  auto it = WindowsByNumber().find(number);
  return it == WindowsByNumber().end() ? nullptr : it->second;
}

HWND GetParent(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return nullptr;
  return rec->parent ? rec->parent : rec->owner;
}

HWND GetDlgItem(HWND hDlg, int nID) {
  WindowRecord* rec = Record(hDlg);
  if (!rec) return nullptr;
  for (HWND child : rec->children) {
    WindowRecord* c = Record(child);
    if (c && c->id == static_cast<UINT>(nID)) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec ? static_cast<int>(rec->id) : 0;
}

BOOL DestroyWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A window of another thread than the main one is destroyed by its own thread, which handles its
  // messages.
  if (IsHeadless(rec) && rec->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DestroyRecord(hWnd);
  return TRUE;
}

HWND GetFocus() { return g_focus; }

HWND SetFocus(HWND hWnd) {
  const HWND old = g_focus;
  WindowRecord* rec = Record(hWnd);
  if (hWnd && !rec) return nullptr;
  if (IsHeadless(rec)) return nullptr;
  if (rec) {
    rec->widget->activateWindow();
    rec->widget->setFocus(Qt::OtherFocusReason);
  }
  ChangeFocus(hWnd);
  return old;
}

HWND GetCapture() { return g_capture; }

namespace {
// The offscreen platform cannot grab the pointer; the capture is still kept (and the mouse routed) here.
bool CanGrab() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }
}  // namespace

// The window losing the capture gets WM_CAPTURECHANGED with the window that gains it (null on release).
HWND SetCapture(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || IsHeadless(rec)) return nullptr;
  const HWND old = g_capture;
  if (old == hWnd) return old;
  g_capture = hWnd;
  if (WindowRecord* oldRec = Record(old)) {
    if (CanGrab()) oldRec->widget->releaseMouse();
  }
  if (CanGrab()) rec->widget->grabMouse();
  if (old && Record(old)) Dispatch(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL ReleaseCapture() {
  const HWND old = g_capture;
  if (!old) return TRUE;
  g_capture = nullptr;
  EndPointerConfinement();
  if (WindowRecord* rec = Record(old)) {
    if (CanGrab()) rec->widget->releaseMouse();
    Dispatch(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  const BOOL wasDisabled = IsHeadless(rec) ? rec->disabled : !rec->widget->isEnabledTo(rec->widget->parentWidget());
  if (wasDisabled == !bEnable) return wasDisabled;
  if (IsHeadless(rec)) {
    rec->disabled = !bEnable;
  } else {
    rec->widget->setEnabled(bEnable != FALSE);
    // Windows owned by a disabled window keep taking input, as the system's do; the toolkit would disable
    // them with their owner's widget. Those the program disabled itself stay disabled.
    if (!bEnable) {
      for (QObject* child : rec->widget->children()) {
        auto* owned = qobject_cast<QWidget*>(child);
        if (owned && owned->isWindow() && !owned->testAttribute(Qt::WA_ForceDisabled)) owned->setEnabled(true);
      }
    }
  }
  if (!bEnable && (g_focus == hWnd || g_focus == ComboEditWindow(hWnd))) ChangeFocus(nullptr);
  Dispatch(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (IsHeadless(rec)) return !rec->disabled;
  return rec && rec->widget->isEnabledTo(rec->widget->parentWidget());
}

BOOL IsWindowVisible(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (IsHeadless(rec)) return rec->noteShown;
  return rec && rec->widget->isVisible();
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString) {
  if (!Record(hWnd)) return FALSE;
  return static_cast<BOOL>(SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")));
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (IsRemoteWindow(hWnd)) return RemoteGetWindowText(hWnd, lpString, nMaxCount);
  if (!Record(hWnd)) {
    if (lpString && nMaxCount > 0) *lpString = '\0';
    return 0;
  }
  return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                      reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
  if (IsRemoteWindow(hWnd)) return RemoteGetWindowText(hWnd, nullptr, 0);
  return Record(hWnd) ? static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return 0;
  switch (nIndex) {
    case GWL_STYLE: {
      DWORD style = rec->style & ~(WS_MINIMIZE | WS_MAXIMIZE);
      if (rec->showState == SW_SHOWMINIMIZED) style |= WS_MINIMIZE;
      if (rec->showState == SW_SHOWMAXIMIZED) style |= WS_MAXIMIZE;
      if (IsHeadless(rec)) {
        if (rec->noteShown) style |= WS_VISIBLE;
        if (rec->disabled) style |= WS_DISABLED;
        return static_cast<LONG>(style);
      }
      if (!rec->widget->isHidden()) style |= WS_VISIBLE;
      if (!rec->widget->isEnabledTo(rec->widget->parentWidget())) style |= WS_DISABLED;
      return static_cast<LONG>(style);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(rec->exStyle);
    case GWL_ID: return static_cast<LONG>(rec->id);
    default: return 0;
  }
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return 0;
  const LONG old = GetWindowLong(hWnd, nIndex);
  switch (nIndex) {
    case GWL_STYLE: {
      const DWORD style = static_cast<DWORD>(dwNewLong);
      rec->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
      if (IsHeadless(rec)) {
        rec->disabled = (style & WS_DISABLED) != 0;
        if ((style & WS_VISIBLE) && !rec->noteShown) ShowHeadlessWindow(hWnd, SW_SHOW);
        break;
      }
      SetWindowVisible(rec, (style & WS_VISIBLE) != 0);
      rec->widget->setEnabled((style & WS_DISABLED) == 0);
      break;
    }
    case GWL_EXSTYLE: {
      // WS_EX_TOPMOST changes only through SetWindowPos; a tool window tells the window manager at once.
      const bool tool = ((rec->exStyle ^ static_cast<DWORD>(dwNewLong)) & WS_EX_TOOLWINDOW) != 0;
      rec->exStyle = static_cast<DWORD>(dwNewLong);
      if (tool && !IsHeadless(rec) && QGuiApplication::platformName() != QLatin1String("offscreen")) ApplyToolkitFlags(rec);
      break;
    }
    case GWL_ID: rec->id = static_cast<UINT>(dwNewLong); break;
    default: return 0;
  }
  return old;
}

// Timers live in the queue of the thread that set them (a window's timers in its own thread's queue);
// their ticks are WM_TIMER messages that the thread's loops take (msgqueue.h).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  const auto proc = reinterpret_cast<LPARAM>(lpTimerFunc);
  if (!hWnd) return platform::SetQueueTimer(nullptr, 0, uElapse, proc);
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  platform::SetQueueTimer(hWnd, nIDEvent, uElapse, proc);
  return nIDEvent ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  if (hWnd && !Record(hWnd)) return FALSE;
  return platform::KillQueueTimer(hWnd, uIDEvent);
}

namespace {
std::mutex g_registeredMutex;
std::map<CString, UINT>& RegisteredIds() {
  static std::map<CString, UINT> ids;
  return ids;
}
}  // namespace

UINT RegisterWindowMessage(LPCSTR lpString) {
  if (!lpString || !*lpString) return 0;
  std::map<CString, UINT>& ids = RegisteredIds();
  CString key(lpString);
  key.MakeUpper();
  std::lock_guard<std::mutex> lock(g_registeredMutex);
  auto it = ids.find(key);
  if (it != ids.end()) return it->second;
  const UINT id = 0xC000 + static_cast<UINT>(ids.size());
  if (id > 0xFFFF) return 0;
  ids[key] = id;
  return id;
}

bool platform::ui::RegisteredMessageName(UINT id, CString* name) {
  std::lock_guard<std::mutex> lock(g_registeredMutex);
  for (const auto& entry : RegisteredIds()) {
    if (entry.second == id) {
      *name = entry.first;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Cursors: each system cursor is one static handle whose value names the toolkit's shape.

namespace {
struct CursorEntry {
  WORD id;
  Qt::CursorShape shape;
};
const CursorEntry kCursors[] = {
    {32512, Qt::ArrowCursor},      {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},      {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor},  {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},    {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},       {32651, Qt::WhatsThisCursor},
};
HCURSOR__ g_cursorHandles[std::size(kCursors)];
HCURSOR g_currentCursor = nullptr;

Qt::CursorShape ShapeOf(HCURSOR cursor) {
  for (size_t i = 0; i < std::size(kCursors); ++i) {
    if (cursor == &g_cursorHandles[i]) return kCursors[i].shape;
  }
  return Qt::BlankCursor;
}
}  // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance == nullptr && IS_INTRESOURCE(lpCursorName)) {
    const WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(lpCursorName));
    for (size_t i = 0; i < std::size(kCursors); ++i) {
      if (kCursors[i].id == id) return &g_cursorHandles[i];
    }
  }
  if (hInstance) return static_cast<HCURSOR>(LoadImage(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  const HCURSOR previous = g_currentCursor;
  g_currentCursor = hCursor;
  const HWND target = g_capture ? g_capture : g_lastMouseWindow;
  if (QWidget* w = WidgetOf(target)) {
    QCursor cursor(ShapeOf(hCursor));
    platform::ui::ResourceCursor(hCursor, &cursor);
    w->setCursor(cursor);
  }
  return previous;
}

HCURSOR GetCursor() { return g_currentCursor; }

// ---------------------------------------------------------------------------------------------------------
// Dropped files

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  const auto* drop = reinterpret_cast<const platform::ui::DropFiles*>(hDrop);
  if (!drop) return 0;
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(drop->files.size());
  if (iFile >= drop->files.size()) return 0;
  const CString& name = drop->files[iFile];
  if (!lpszFile) return static_cast<UINT>(name.GetLength());
  if (cch == 0) return 0;
  const UINT n = std::min(cch - 1, static_cast<UINT>(name.GetLength()));
  std::memcpy(lpszFile, name.GetString(), n);
  lpszFile[n] = '\0';
  return n;
}

void DragFinish(HDROP hDrop) { delete reinterpret_cast<platform::ui::DropFiles*>(hDrop); }

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  platform::ui::WindowRecord* rec = platform::ui::Record(hWnd);
  if (!rec) return;
  if (fAccept) {
    rec->exStyle |= WS_EX_ACCEPTFILES;
  } else {
    rec->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
  }
  rec->widget->setAcceptDrops(fAccept != FALSE);
}
