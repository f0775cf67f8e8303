// Colours of the system's controls chosen by their parent: before a static, edit, list box or button is
// drawn, its parent gets the WM_CTLCOLOR* message of the control's kind with a device context; the text
// colour, background colour and mode set on it and the brush returned become the toolkit widget's palette.
// A null brush gives the widget back its own palette; the hollow brush (BS_NULL) keeps its background and
// takes the text colour. A dialog asks itself (WM_CTLCOLORDLG) for its
// background the same way.
#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

// The handlers' CDC* comes from the context's handle; the drawing services may install their own converter.
const bool kDcConverterInstalled = [] {
  if (!g_qmDcFromHandle) g_qmDcFromHandle = &CDC::FromHandle;
  return true;
}();

QColor ColorOf(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// The message a control sends, by the system's rules: check boxes, radio buttons, group boxes and
// read-only or disabled edits ask as statics do.
UINT CtlColorMessage(const WindowRecord* rec) {
  if (rec->className.CompareNoCase("#32770") == 0) return WM_CTLCOLORDLG;
  if (rec->className.CompareNoCase("STATIC") == 0) return WM_CTLCOLORSTATIC;
  if (rec->className.CompareNoCase("LISTBOX") == 0) return WM_CTLCOLORLISTBOX;
  if (rec->className.CompareNoCase("EDIT") == 0) {
    return (rec->style & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  }
  if (rec->className.CompareNoCase("BUTTON") == 0) {
    const DWORD type = rec->style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? WM_CTLCOLORBTN
                                                                                    : WM_CTLCOLORSTATIC;
  }
  return 0;
}

// Asks the parent each time the widget is shown or painted; the palette changes only when the answer does.
class ColorWatcher : public QObject {
 public:
  ColorWatcher(HWND hWnd, QWidget* widget) : QObject(widget), m_hWnd(hWnd), m_original(widget->palette()) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Paint) Apply();
    return false;
  }
  void Apply() {
    WindowRecord* rec = Record(m_hWnd);
    if (!rec || rec->destroying || !rec->widget) return;
    const UINT message = CtlColorMessage(rec);
    const HWND asked = message == WM_CTLCOLORDLG ? m_hWnd : rec->parent;
    if (!message || !asked) return;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return;
    const auto brush = reinterpret_cast<HBRUSH>(
        Dispatch(asked, message, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(m_hWnd)));
    rec = Record(m_hWnd);
    if (!rec || !rec->widget) return;
    QWidget* widget = rec->widget;
    QPalette palette = m_original;
    LOGBRUSH fill{};
    const bool known = brush && ::GetObject(brush, sizeof fill, &fill) == sizeof fill;
    const bool custom = known && fill.lbStyle != BS_NULL;
    // The hollow brush of a see-through control paints no background, but the text colour set with it holds.
    if (known) {
      const QColor text = ColorOf(dc.GetTextColor());
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, text);
      }
    }
    if (custom) {
      const QColor back = ColorOf(fill.lbColor);
      palette.setColor(QPalette::Window, back);
      palette.setColor(QPalette::Button, back);
      palette.setColor(QPalette::Base, dc.GetBkMode() == OPAQUE ? ColorOf(dc.GetBkColor()) : back);
    }
    // A see-through control (WS_EX_TRANSPARENT) leaves the parent's pixels where it draws nothing.
    const bool paint = custom && !(rec->exStyle & WS_EX_TRANSPARENT);
    if (widget->autoFillBackground() != paint) widget->setAutoFillBackground(paint);
    if (!(palette == widget->palette())) widget->setPalette(palette);
  }

 private:
  HWND m_hWnd;
  QPalette m_original;
};

}  // namespace

void WatchControlColors(HWND hWnd, QWidget* widget) {
  auto* watcher = new ColorWatcher(hWnd, widget);
  widget->installEventFilter(watcher);
}

}  // namespace platform::ui
