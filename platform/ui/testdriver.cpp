// The UI test driver's input, pumping and pictures (dialog and message-box scripts live in testdriver_dialogs.cpp).
#include "platform/ui/testdriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/windowinternal.h"

namespace uitest {

namespace {

Qt::MouseButton ButtonOf(UINT button) {
  if (button & MK_RBUTTON) return Qt::RightButton;
  if (button & MK_MBUTTON) return Qt::MiddleButton;
  return Qt::LeftButton;
}

Qt::MouseButtons ButtonsOf(UINT held) {
  Qt::MouseButtons buttons;
  if (held & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (held & MK_RBUTTON) buttons |= Qt::RightButton;
  if (held & MK_MBUTTON) buttons |= Qt::MiddleButton;
  return buttons;
}

Qt::KeyboardModifiers ModifiersOf(UINT keys) {
  Qt::KeyboardModifiers modifiers;
  if (keys & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) modifiers |= Qt::ControlModifier;
  return modifiers;
}

void SendMouse(HWND hWnd, QEvent::Type type, POINT point, Qt::MouseButton button, Qt::MouseButtons buttons,
               UINT keys) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return;
  const QPointF local(point.x, point.y);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, ModifiersOf(keys));
  QApplication::sendEvent(widget, &event);
}

int ToolkitKey(UINT vk) {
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
    default: return Qt::Key_unknown;
  }
}

void SendKey(HWND hWnd, QEvent::Type type, UINT vk, LPCSTR text, UINT keys) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return;
  QString qtext;
  if (text) {
    const std::u16string utf16 = platform::Cp1252ToUtf16(text);
    qtext = QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
  }
  QKeyEvent event(type, ToolkitKey(vk), ModifiersOf(keys), qtext);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

void StartToolkit() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static char name[] = "uitest";
  char* argv[] = {name, nullptr};
  AfxWinInit(1, argv);
}

void PumpMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

void MouseDown(HWND hWnd, POINT point, UINT button, UINT keys) {
  SendMouse(hWnd, QEvent::MouseButtonPress, point, ButtonOf(button), ButtonsOf(button), keys);
}

void MouseUp(HWND hWnd, POINT point, UINT button, UINT keys) {
  SendMouse(hWnd, QEvent::MouseButtonRelease, point, ButtonOf(button), Qt::NoButton, keys);
}

void MouseMove(HWND hWnd, POINT point, UINT buttonsHeld, UINT keys) {
  SendMouse(hWnd, QEvent::MouseMove, point, Qt::NoButton, ButtonsOf(buttonsHeld), keys);
}

void DoubleClick(HWND hWnd, POINT point, UINT button) {
  Click(hWnd, point, button);
  SendMouse(hWnd, QEvent::MouseButtonDblClick, point, ButtonOf(button), ButtonsOf(button), 0);
  MouseUp(hWnd, point, button);
}

void Click(HWND hWnd, POINT point, UINT button, UINT keys) {
  MouseDown(hWnd, point, button, keys);
  MouseUp(hWnd, point, button, keys);
}

void KeyDown(HWND hWnd, UINT vk, LPCSTR text, UINT keys) { SendKey(hWnd, QEvent::KeyPress, vk, text, keys); }

void KeyUp(HWND hWnd, UINT vk, UINT keys) { SendKey(hWnd, QEvent::KeyRelease, vk, nullptr, keys); }

void TypeKey(HWND hWnd, UINT vk, LPCSTR text, UINT keys) {
  KeyDown(hWnd, vk, text, keys);
  KeyUp(hWnd, vk, keys);
}

BOOL SaveWindowImage(HWND hWnd, LPCSTR utf8Path) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget || !utf8Path) return FALSE;
  const QPixmap picture = widget->grab();
  return picture.save(QString::fromUtf8(utf8Path), "PNG") ? TRUE : FALSE;
}

}  // namespace uitest
