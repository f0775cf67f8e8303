// The common controls on toolkit widgets: progress bar, slider, spin button, tab control, list view.
#include "platform/ui/controlcommon.h"

#include <QHBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/systime.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/listviewinternal.h"
#include "platform/ui/internal/windowinternal.h"

// Backs the wrapper classes of the common controls with toolkit widgets: for each control one
// function creates the widget and its state, and a second answers the window messages sent to it.
// User actions travel the other way, from toolkit signals or keys through ControlNotify or
// Dispatch to the parent, as WM_NOTIFY or scroll messages. State hangs on the window record's
// classData or on the widget itself. Where a program's own change must stay silent, the widget's
// signals are blocked. A parent can destroy the control while it answers, which is why several
// handlers look the record up again before going on.
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Only a list with LVS_OWNERDRAWFIXED turns its measure and draw requests into calls of its own
  // MeasureItem and DrawItem; other messages, and these two on an ordinary list, keep the base
  // class's handling.
  if ((message != WM_DRAWITEM && message != WM_MEASUREITEM) || !(GetStyle() & LVS_OWNERDRAWFIXED)) {
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  }
  // The caller may pass no place for the answer. The TRUE returned below says that the control
  // dealt with the message itself.
  if (pResult) *pResult = TRUE;
  return TRUE;
}

namespace platform::ui {

// Sends a WM_NOTIFY to the control's parent and returns the parent's answer. The header may be the
// first member of a larger notification structure, which the parent reads, and may change, through
// the same address. Without a record or a parent the answer is 0, which callers take as no
// objection. The parent's code runs inside this call, so the control may no longer exist when it
// returns.
LRESULT ControlNotify(HWND control, UINT code, NMHDR* header) {
  WindowRecord* rec = Record(control);
  if (!rec || !rec->parent) return 0;
  header->hwndFrom = control;
  header->idFrom = rec->id;
  header->code = code;
  return Dispatch(rec->parent, WM_NOTIFY, rec->id, reinterpret_cast<LPARAM>(header));
}

namespace {

CString StringFromToolkit(const QString& text) {
  return FromToolkitText(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
}

// ---------------------------------------------------------------------------------------------------------
// Progress bar: range 0..100 and step 10 at first; positions are clamped to the range, and stepping past
// the end starts again at the beginning.

struct ProgressState {
  // The procedure answers from these fields, not from the bar; its show() copies them to the bar.
  // A program can set low above high, so code that clamps has to order the two first.
  int low = 0, high = 100, pos = 0, step = 10;
};

// The state allocated here belongs to the window and is freed by ProgressProc on WM_NCDESTROY. The
// bar starts with the same range and position as ProgressState, so both agree before the first
// message.
QWidget* CreateProgress(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new ProgressState;
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

LRESULT ProgressProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<ProgressState*>(rec->classData);
  auto* bar = static_cast<QProgressBar*>(rec->widget);
  // Taken before the switch because setting, moving and stepping the position all return the
  // position before the change.
  const int old = state->pos;
  auto show = [&](int pos) {
    // std::clamp needs its lower bound first, hence the min and max. Range changes pass the
    // current position through here too: at 80, a new range of 0 to 50 pulls it to 50.
    state->pos = std::clamp(pos, std::min(state->low, state->high), std::max(state->low, state->high));
    bar->setRange(state->low, state->high);
    bar->setValue(state->pos);
  };
  *handled = true;
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The old range comes back as two 16-bit halves, low in the low word: 0 to 100 gives
      // 0x00640000. Larger limits have to be read with PBM_GETRANGE.
      const LRESULT previous = MAKELONG(state->low, state->high);
      // PBM_SETRANGE packs both limits into lParam as signed 16-bit words, and the SHORT cast
      // keeps their sign: 0xFFF6 becomes -10. PBM_SETRANGE32 gives each limit a parameter of its
      // own.
      state->low = message == PBM_SETRANGE ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(wParam);
      state->high = message == PBM_SETRANGE ? static_cast<SHORT>(HIWORD(lParam)) : static_cast<int>(lParam);
      show(state->pos);
      return previous;
    }
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{state->low, state->high};
      return wParam ? state->low : state->high;
    case PBM_SETPOS: show(static_cast<int>(wParam)); return old;
    case PBM_DELTAPOS: show(state->pos + static_cast<int>(wParam)); return old;
    case PBM_SETSTEP: {
      const int previous = state->step;
      state->step = static_cast<int>(wParam);
      return previous;
    }
    case PBM_STEPIT: {
      int next = state->pos + state->step;
      // One step past the end lands on the low limit itself, hence the -1. With 0 to 100 and step
      // 10, position 95 gives 105 and then 0 + 5 - 1 = 4; with step 1, position 100 gives 101 and
      // then 0.
      if (next > state->high) next = state->low + (next - state->high) - 1;
      show(next);
      return old;
    }
    case PBM_GETPOS: return state->pos;
    case WM_NCDESTROY:
      // Frees what CreateProgress allocated. The message is reported as unhandled so that the
      // default processing of a window's end still takes place.
      delete state;
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default: *handled = false; return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Slider: moves with the user's actions and tells the parent with WM_HSCROLL/WM_VSCROLL.

void TellSlider(HWND hWnd, int code, int pos) {
  // The position travels in the high word of wParam, so only its low 16 bits arrive: 70000 reaches
  // the parent as 4464. A parent with a larger range has to ask with TBM_GETPOS.
  WindowRecord* r = Record(hWnd);
  if (r && r->parent) {
    Dispatch(r->parent, (r->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
             reinterpret_cast<LPARAM>(hWnd));
  }
}

// One of the system's slider actions: the thumb moves, then the parent hears the action and the end.
void SliderAction(HWND hWnd, int code) {
  auto* slider = static_cast<QSlider*>(Record(hWnd)->widget);
  const int before = slider->value();
  int after = before;
  switch (code) {
    case TB_LINEUP: after = before - slider->singleStep(); break;
    case TB_LINEDOWN: after = before + slider->singleStep(); break;
    case TB_PAGEUP: after = before - slider->pageStep(); break;
    case TB_PAGEDOWN: after = before + slider->pageStep(); break;
    case TB_TOP: after = slider->minimum(); break;
    case TB_BOTTOM: after = slider->maximum(); break;
    default: break;
  }
  // A step that would leave the range stops at its end: at 95 with a page of 20 and a maximum of
  // 100, the result is 100. The parent is told the clamped value.
  after = std::clamp(after, slider->minimum(), slider->maximum());
  {
    // Blocked so that the slider's own signals do not report this move as well; the parent hears
    // of it only through the two calls after the block, when the new value is already in place.
    const QSignalBlocker block(slider);
    slider->setValue(after);
    slider->setSliderPosition(after);
  }
  TellSlider(hWnd, code, after);
  TellSlider(hWnd, TB_ENDTRACK, after);
}

// The slider has no classData: its range, position and step sizes live in the QSlider, and
// SliderProc reads and writes them there.
QWidget* CreateSlider(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  const bool vertical = (rec->style & TBS_VERT) != 0;
  auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
  slider->setRange(0, 100);
  slider->setSingleStep(1);
  slider->setPageStep(20);
  slider->setTickPosition((rec->style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
  // Mouse actions on the groove and the thumb; the keys are handled by the slider's procedure.
  QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [hWnd, slider](int action) {
    switch (action) {
      case QAbstractSlider::SliderPageStepAdd:
      case QAbstractSlider::SliderPageStepSub:
        // The toolkit raises actionTriggered after it has moved the slider position but before it
        // takes that over as the value. Putting the position back to the value undoes the
        // toolkit's step, and SliderAction then makes the one step that counts; the position it
        // leaves is the one the toolkit adopts afterwards.
        slider->setSliderPosition(slider->value());
        SliderAction(hWnd, action == QAbstractSlider::SliderPageStepAdd ? TB_PAGEDOWN : TB_PAGEUP);
        break;
      case QAbstractSlider::SliderMove:
        // The value follows the thumb before the parent is told, so that a parent asking
        // TBM_GETPOS while it handles TB_THUMBTRACK reads the new position.
        slider->setValue(slider->sliderPosition());
        TellSlider(hWnd, TB_THUMBTRACK, slider->sliderPosition());
        break;
      default:
        break;
    }
  });
  // Letting go of the thumb ends a drag: the final position first, then the end of tracking, both
  // with the same value.
  QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [hWnd, slider] {
    TellSlider(hWnd, TB_THUMBPOSITION, slider->value());
    TellSlider(hWnd, TB_ENDTRACK, slider->value());
  });
  return slider;
}

LRESULT SliderProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto* slider = static_cast<QSlider*>(Record(hWnd)->widget);
  // Holds for the whole procedure, so positions and ranges set by the program are not reported to
  // the parent. Key steps still are, because SliderAction sends its messages directly and not
  // through signals.
  const QSignalBlocker block(slider);
  *handled = true;
  switch (message) {
    // Asks a dialog to leave the arrow keys to the slider instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: SliderAction(hWnd, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: SliderAction(hWnd, TB_LINEDOWN); return 0;
        case VK_PRIOR: SliderAction(hWnd, TB_PAGEUP); return 0;
        case VK_NEXT: SliderAction(hWnd, TB_PAGEDOWN); return 0;
        case VK_HOME: SliderAction(hWnd, TB_TOP); return 0;
        case VK_END: SliderAction(hWnd, TB_BOTTOM); return 0;
        default: *handled = false; return 0;
      }
    case TBM_GETPOS: return slider->value();
    case TBM_SETPOS: slider->setValue(static_cast<int>(lParam)); return 0;
    case TBM_GETRANGEMIN: return slider->minimum();
    case TBM_GETRANGEMAX: return slider->maximum();
    // Minimum in the low word and maximum in the high word, both signed: 0x0064FFF6 sets -10 to
    // 100.
    case TBM_SETRANGE: slider->setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))); return 0;
    case TBM_SETRANGEMIN: slider->setMinimum(static_cast<int>(lParam)); return 0;
    case TBM_SETRANGEMAX: slider->setMaximum(static_cast<int>(lParam)); return 0;
    case TBM_SETTICFREQ: slider->setTickInterval(static_cast<int>(wParam)); return 0;
    case TBM_SETPAGESIZE: {
      const int old = slider->pageStep();
      slider->setPageStep(static_cast<int>(lParam));
      return old;
    }
    case TBM_GETPAGESIZE: return slider->pageStep();
    case TBM_SETLINESIZE: {
      const int old = slider->singleStep();
      slider->setSingleStep(static_cast<int>(lParam));
      return old;
    }
    case TBM_GETLINESIZE: return slider->singleStep();
    default: *handled = false; return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Spin button. Its range starts as the system's: 100 at the bottom and 0 at the top (the up arrow moves
// towards the upper value of the range).

struct SpinState {
  // lower and upper are the values at the bottom and the top, not the smaller and the larger one.
  // Code that needs a minimum and a maximum takes std::min and std::max of the two.
  int lower = 100, upper = 0, pos = 0;
  HWND buddy = nullptr;
  // Pairs of seconds held and step size, read by HeldStep.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  UINT heldKey = 0;          // the arrow key held down (repeated key-downs without a key-up)
  int heldArrow = 0;         // the arrow held down with the mouse: 1 up, -1 down, 0 none
  ULONGLONG heldSince = 0;   // GetTickCount64 at its first key-down or at the press
  bool watchingBuddy = false;
};

// Writes the position as plain decimal text into the buddy, in the form UDM_GETPOS reads back.
// Does nothing without UDS_SETBUDDYINT or when the buddy's window no longer exists.
void SpinShowInBuddy(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<SpinState*>(rec->classData);
  if ((rec->style & UDS_SETBUDDYINT) && Record(state->buddy)) {
    CString text;
    text.Format("%d", state->pos);
    ::SetWindowText(state->buddy, text);
  }
}

void SpinArrow(HWND hWnd, bool up, int step = 1) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  auto* state = static_cast<SpinState*>(rec->classData);
  // Up means towards upper, whichever way the range runs. With the starting range (lower 100,
  // upper 0) the direction is -1, so the up arrow takes 50 to 49; with lower 0 and upper 100 it
  // takes 50 to 51.
  const int direction = state->upper >= state->lower ? 1 : -1;
  const int delta = up ? direction * step : -direction * step;
  const int low = std::min(state->lower, state->upper), high = std::max(state->lower, state->upper);
  int next = state->pos + delta;
  // With a range of 0 to 100, a step of 20 from 90 gives 110 and stops at 100. The next step from
  // 100 goes to 0 with UDS_WRAP; without it the function returns and the parent hears nothing.
  if (next < low || next > high) {
    // A larger step stops at the end of the range; from the end the position wraps or stays.
    const int end = next < low ? low : high;
    if (state->pos != end) {
      next = end;
    } else if (rec->style & UDS_WRAP) {
      next = next < low ? high : low;
    } else {
      return;
    }
  }
  NMUPDOWN change{{}, state->pos, delta};
  if (ControlNotify(hWnd, UDN_DELTAPOS, &change.hdr)) return;  // the parent refused the change
  // The parent may have destroyed the spin button while answering, and its state is deleted with
  // it, so the window is looked up before the state is touched.
  if (!Record(hWnd)) return;
  state->pos = next;
  SpinShowInBuddy(hWnd);
  // Sent after the new position is stored and shown in the buddy, so that a parent reading the
  // position from its scroll handler gets the new number. The high word carries only 16 bits of
  // it.
  const UINT scroll = (rec->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  if (rec->parent) {
    Dispatch(rec->parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, next), reinterpret_cast<LPARAM>(hWnd));
    Dispatch(rec->parent, scroll, MAKEWPARAM(SB_ENDSCROLL, next), reinterpret_cast<LPARAM>(hWnd));
  }
}

// The step of an arrow held since `since`: the increment of the last acceleration entry whose time has
// passed, 1 before the first.
int HeldStep(const SpinState* state, ULONGLONG since) {
  // Whole seconds only. With the starting table, 1.9 seconds give 1 and step 1, 3 seconds give
  // step 5, and 5 seconds or more give step 20.
  const ULONGLONG seconds = (GetTickCount64() - since) / 1000;
  int step = 1;
  for (const UDACCEL& a : state->accel) {
    // A later entry replaces an earlier one, so the table has to be in ascending order of time.
    // The limit keeps an unsigned increment from turning negative in the cast.
    if (a.nSec <= seconds) step = static_cast<int>(std::min<UINT>(a.nInc, 0x7FFFFFFF));
  }
  // An increment of 0 would leave the arrow without effect, so the step is at least 1.
  return std::max(step, 1);
}

// An arrow pressed with the mouse steps at once, then again after kSpinFirstRepeatMs and every
// kSpinRepeatMs while it stays down, by the acceleration table's step (window timers, so on the
// platform's clock).
constexpr UINT_PTR kSpinRepeatTimer = 1;
constexpr UINT kSpinFirstRepeatMs = 500;
constexpr UINT kSpinRepeatMs = 100;

void SpinPress(HWND hWnd, bool up) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  auto* state = static_cast<SpinState*>(rec->classData);
  // The held arrow and its start time are recorded before the first step because the timer handler
  // works from them.
  state->heldArrow = up ? 1 : -1;
  state->heldSince = GetTickCount64();
  SpinArrow(hWnd, up);
  // The first step runs the parent's code, which may destroy the spin button, so a timer is
  // started only for a window that still exists.
  if (Record(hWnd)) ::SetTimer(hWnd, kSpinRepeatTimer, kSpinFirstRepeatMs, nullptr);
}

void SpinRelease(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  // WM_TIMER steps only while heldArrow is nonzero, so a tick that was already on its way when the
  // button came up changes nothing.
  static_cast<SpinState*>(rec->classData)->heldArrow = 0;
  ::KillTimer(hWnd, kSpinRepeatTimer);
}

// An arrow key on the spin button or (with UDS_ARROWKEYS) its buddy: one step, which grows by the
// acceleration table while the key stays down. False for other keys.
bool SpinKey(HWND hWnd, UINT vk) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return false;
  // A horizontal spin button answers Right and Left, a vertical one Up and Down; the other pair is
  // left to whoever else wants it.
  const bool horizontal = (rec->style & UDS_HORZ) != 0;
  const UINT upKey = horizontal ? VK_RIGHT : VK_UP, downKey = horizontal ? VK_LEFT : VK_DOWN;
  if (vk != upKey && vk != downKey) return false;
  auto* state = static_cast<SpinState*>(rec->classData);
  // Repeated key-downs of the same arrow keep the first one's time, so the step can grow. Changing
  // to the other arrow starts the time again at step 1 of the starting table.
  if (state->heldKey != vk) {
    state->heldKey = vk;
    state->heldSince = GetTickCount64();
  }
  SpinArrow(hWnd, vk == upKey, HeldStep(state, state->heldSince));
  return true;
}

// Forgets the held key, so that the next key-down counts as a new press and the acceleration
// starts over.
void SpinKeyUp(HWND hWnd) {
  if (WindowRecord* rec = Record(hWnd)) static_cast<SpinState*>(rec->classData)->heldKey = 0;
}

// Catches the arrow keys on the buddy before the buddy sees them.
class SpinBuddyKeys : public QObject {
 public:
  SpinBuddyKeys(HWND spin, QObject* parent) : QObject(parent), m_spin(spin) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is passed along because the toolkit uses the same key codes for the keypad
    // and the main keys.
    const UINT vk = VirtualKeyOfToolkitKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_LEFT && vk != VK_RIGHT) return false;
    if (event->type() == QEvent::KeyRelease) {
      SpinKeyUp(m_spin);
      return true;
    }
    // A press that SpinKey does not take stays with the buddy: beside a vertical spin button, Left
    // and Right presses still reach an edit box and move its caret.
    return SpinKey(m_spin, vk);
  }

 private:
  // A handle and not a pointer: SpinKey and SpinKeyUp look it up on each event and do nothing once
  // the window is gone.
  HWND m_spin;
};

void WatchBuddyKeys(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<SpinState*>(rec->classData);
  // watchingBuddy keeps a second filter off the same buddy; two filters would be two chances to
  // step for one key.
  if (!(rec->style & UDS_ARROWKEYS) || state->watchingBuddy) return;
  if (QWidget* buddy = WidgetOf(state->buddy)) {
    // Owned by the spin button's widget, so that it ends with the spin button.
    buddy->installEventFilter(new SpinBuddyKeys(hWnd, rec->widget));
    state->watchingBuddy = true;
  }
}

QWidget* CreateSpin(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  // Owned by the window through classData and deleted by SpinProc on WM_NCDESTROY.
  auto* state = new SpinState;
  rec->classData = state;
  // With UDS_AUTOBUDDY the buddy is the window made just before the spin button.
  if ((rec->style & UDS_AUTOBUDDY) && rec->parent) {
    WindowRecord* parentRec = Record(rec->parent);
    if (parentRec && !parentRec->children.empty()) state->buddy = parentRec->children.back();
  }
  auto* box = new QWidget(parent);
  const bool horizontal = (rec->style & UDS_HORZ) != 0;
  QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* first = new QToolButton(box);
  auto* second = new QToolButton(box);
  first->setArrowType(horizontal ? Qt::LeftArrow : Qt::UpArrow);
  second->setArrowType(horizontal ? Qt::RightArrow : Qt::DownArrow);
  for (QToolButton* b : {first, second}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  // Horizontal: the right arrow moves up the range, as the system's.
  QObject::connect(first, &QToolButton::pressed, box, [hWnd, horizontal] { SpinPress(hWnd, !horizontal); });
  // The second button is Right or Down. Right moves up the range and Down moves down it, so
  // whether the layout is horizontal is exactly the `up` argument here, and its opposite for the
  // first button.
  QObject::connect(second, &QToolButton::pressed, box, [hWnd, horizontal] { SpinPress(hWnd, horizontal); });
  for (QToolButton* b : {first, second}) QObject::connect(b, &QToolButton::released, box, [hWnd] { SpinRelease(hWnd); });
  return box;
}

LRESULT SpinProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<SpinState*>(rec->classData);
  *handled = true;
  // The limits are ordered before clamping because the range may run downwards, as the starting
  // one from 100 to 0 does.
  auto clampPos = [&](int pos) {
    return std::clamp(pos, std::min(state->lower, state->upper), std::max(state->lower, state->upper));
  };
  switch (message) {
    case UDM_SETRANGE:
      // The upper value is in the low word and the lower value in the high word, the reverse of
      // the parameter order of UDM_SETRANGE32. Neither message moves the current position.
      state->upper = static_cast<SHORT>(LOWORD(lParam));
      state->lower = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE: return MAKELONG(state->upper, state->lower);
    case UDM_SETRANGE32:
      state->lower = static_cast<int>(wParam);
      state->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      // Either pointer may be null when the caller wants only one end of the range.
      if (wParam) *reinterpret_cast<int*>(wParam) = state->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = state->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = state->pos;
      state->pos = clampPos(message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
      SpinShowInBuddy(hWnd);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // With a buddy showing the number, the number in the buddy is the position.
      bool error = false;
      // The user may have typed into the buddy since the last step, so its text is read and taken
      // over as the position; a later arrow press goes on from there.
      if ((rec->style & UDS_SETBUDDYINT) && Record(state->buddy)) {
        char text[32] = "";
        ::GetWindowText(state->buddy, text, sizeof text);
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text has to be a number: an empty text and "12a" are errors and leave the
        // stored position alone. A number outside the range is no error: "150" with 0 to 100 is
        // read as 100.
        if (end == text || *end) {
          error = true;
        } else {
          state->pos = clampPos(static_cast<int>(value));
        }
      }
      if (message == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return state->pos;
      }
      // The position is in the low word and the error flag in the high word. A negative position
      // has to be read as a signed 16-bit value: -5 arrives as 0xFFFB.
      return MAKELONG(state->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      const HWND old = state->buddy;
      state->buddy = reinterpret_cast<HWND>(wParam);
      // Setting the same buddy again keeps the flag, so WatchBuddyKeys adds no second filter; a
      // different buddy clears it and gets a filter of its own.
      state->watchingBuddy = old == state->buddy && state->watchingBuddy;
      WatchBuddyKeys(hWnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_SETACCEL: {
      const auto* table = reinterpret_cast<const UDACCEL*>(lParam);
      if (wParam == 0 || !table) return FALSE;
      // The table is copied, so the caller's array is needed only during the call. An empty table
      // was refused above.
      state->accel.assign(table, table + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lParam);
      // Copies no more entries than the caller has room for, but returns the full count, so a call
      // without a buffer tells how large it has to be.
      const size_t n = out ? std::min<size_t>(wParam, state->accel.size()) : 0;
      std::copy_n(state->accel.begin(), n, out);
      return static_cast<LRESULT>(state->accel.size());
    }
    case WM_KEYDOWN:
      // Keys that are not this button's arrows go on to the default handling.
      if (!SpinKey(hWnd, static_cast<UINT>(wParam))) *handled = false;
      return 0;
    case WM_KEYUP:
      SpinKeyUp(hWnd);
      *handled = false;
      return 0;
    case WM_TIMER:
      if (wParam != kSpinRepeatTimer) {
        *handled = false;
      } else if (state->heldArrow != 0) {
        ::SetTimer(hWnd, kSpinRepeatTimer, kSpinRepeatMs, nullptr);
        // Setting the timer again under the same id has just replaced the first wait of 500 ms by
        // the repeat of 100 ms. That comes before the step because SpinArrow runs the parent's
        // code, which may destroy the window.
        SpinArrow(hWnd, state->heldArrow > 0, HeldStep(state, state->heldSince));
      }
      return 0;
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(state->buddy);
    case WM_NCDESTROY:
      delete state;
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default: *handled = false; return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Tab control: the user's choice is announced with TCN_SELCHANGING (a nonzero answer keeps the old tab)
// and TCN_SELCHANGE; TCM_SETCURSEL announces nothing.

QWidget* CreateTab(HWND hWnd, QWidget* parent) {
  auto* bar = new QTabBar(parent);
  bar->setDrawBase(true);
  // The tab last settled on, or -1 for none. The signal handler below and TabProc share it through
  // classData, and the bar's destroyed signal deletes it, so TabProc has no clean-up of its own.
  auto* previous = new int(-1);
  QObject::connect(bar, &QObject::destroyed, [previous] { delete previous; });
  QObject::connect(bar, &QTabBar::currentChanged, bar, [hWnd, bar, previous](int now) {
    const int before = *previous;
    *previous = now;
    if (bar->signalsBlocked()) return;
    {
      // The toolkit has already changed tabs when it signals. The old tab is put back silently
      // while the parent is asked, so that TCM_GETCURSEL during TCN_SELCHANGING still gives the
      // tab being left.
      const QSignalBlocker block(bar);
      bar->setCurrentIndex(before);
    }
    NMHDR header{};
    // A refusal needs no further change to the bar, since it already shows the old tab; only the
    // remembered index goes back.
    if (ControlNotify(hWnd, TCN_SELCHANGING, &header) || !Record(hWnd)) {
      *previous = before;
      return;
    }
    {
      // The accepted tab is set before TCN_SELCHANGE goes out, so that the parent reads the new
      // index when it fills the page.
      const QSignalBlocker block(bar);
      bar->setCurrentIndex(now);
    }
    *previous = now;
    ControlNotify(hWnd, TCN_SELCHANGE, &header);
  });
  Record(hWnd)->classData = previous;
  return bar;
}

LRESULT TabProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* bar = static_cast<QTabBar*>(rec->widget);
  auto* previous = static_cast<int*>(rec->classData);
  const int index = static_cast<int>(wParam);
  // Changes made by messages raise no currentChanged and so no notifications. The handler that
  // keeps `previous` up to date does not run either, so each case that can change the current tab
  // sets it itself.
  const QSignalBlocker block(bar);
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TCM_GETITEMCOUNT: return bar->count();
    case TCM_INSERTITEM: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (index < 0) return -1;
      // An index past the end appends: with 3 tabs, 10 inserts at 3, and that index is returned.
      // The first tab inserted becomes the current one without a signal, which is why `previous`
      // is read back below.
      const int at = bar->insertTab(std::min(index, bar->count()),
                                    (item->mask & TCIF_TEXT) && item->pszText ? ToToolkitText(CString(item->pszText)) : QString());
      if (item->mask & TCIF_PARAM) bar->setTabData(at, QVariant::fromValue<qlonglong>(item->lParam));
      *previous = bar->currentIndex();
      return at;
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      if (index < 0 || index >= bar->count()) return FALSE;
      if (message == TCM_SETITEM) {
        if (item->mask & TCIF_TEXT) bar->setTabText(index, ToToolkitText(CString(item->pszText)));
        if (item->mask & TCIF_PARAM) bar->setTabData(index, QVariant::fromValue<qlonglong>(item->lParam));
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const CString text = StringFromToolkit(bar->tabText(index));
        // One byte is kept for the terminator: with room for 4, "Files" is returned as "Fil".
        const int n = std::min(item->cchTextMax - 1, text.GetLength());
        std::memcpy(item->pszText, text.GetString(), static_cast<size_t>(n));
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_PARAM) item->lParam = static_cast<LPARAM>(bar->tabData(index).toLongLong());
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= bar->count()) return FALSE;
      // When the current tab goes, the toolkit picks another one silently; `previous` has to take
      // over that choice, or the next click would be compared with an outdated index.
      bar->removeTab(index);
      *previous = bar->currentIndex();
      return TRUE;
    case TCM_DELETEALLITEMS:
      while (bar->count()) bar->removeTab(0);
      *previous = -1;
      return TRUE;
    case TCM_GETCURSEL: return bar->currentIndex();
    case TCM_SETCURSEL: {
      // Read before the change because the message returns the tab that was current; an index
      // outside the bar returns -1 and changes nothing.
      const int old = bar->currentIndex();
      if (index < 0 || index >= bar->count()) return -1;
      bar->setCurrentIndex(index);
      *previous = index;
      return old;
    }
    default: *handled = false; return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// List view in report view: columns and rows of texts, item data and selection; a changed item state is
// announced with LVN_ITEMCHANGED, a double click with NM_DBLCLK.

constexpr const char* kExStyleProperty = "qmListExStyle";
// A row that never had this value reads as false, which matches the unchecked box a new row starts
// with.
constexpr int kCheckSeenRole = kParamRole + 1;  // the check state last announced
constexpr const char* kPressedSelectedProperty = "qmListPressedSelected";

// LVN_ITEMACTIVATE for a row: on a double click, and with LVS_EX_TWOCLICKACTIVATE on a click on a row that
// was selected already.
void Activate(HWND hWnd, QTreeWidget* tree, QTreeWidgetItem* item, int column) {
  // The item data is read from column 0, whichever column was clicked, because it is stored only
  // there.
  NMITEMACTIVATE activate{};
  activate.iItem = tree->indexOfTopLevelItem(item);
  activate.iSubItem = column;
  activate.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
  ControlNotify(hWnd, LVN_ITEMACTIVATE, &activate.hdr);
}

// A list that was never given extended styles has no such property and reads as 0.
DWORD ListExStyle(const QWidget* tree) { return static_cast<DWORD>(tree->property(kExStyleProperty).toUInt()); }

QColor ControlColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// Custom draw: before each paint the parent is asked (CDDS_PREPAINT); with CDRF_NOTIFYITEMDRAW each row is
// announced before it is drawn, and the colours the parent sets are used for the row (or each column with
// CDRF_NOTIFYSUBITEMDRAW); CDRF_SKIPDEFAULT leaves the row (or column) undrawn. The item stages get a
// context on an image of the cell being painted (the row's first cell for CDDS_ITEMPREPAINT, its last for
// CDDS_ITEMPOSTPAINT), in the view's coordinates; the toolkit's own drawing of the cell goes on the same
// image between the two. The whole-view stages get a null context.
class CustomDrawDelegate : public QStyledItemDelegate {
 public:
  CustomDrawDelegate(HWND hWnd, QTreeWidget* tree)
      : QStyledItemDelegate(tree), m_hWnd(hWnd), m_tree(tree), m_viewport(tree->viewport()) {}

  // Runs one paint of the view between CDDS_PREPAINT and CDDS_POSTPAINT. The viewport is compared by the
  // pointer kept from the start: while the tree is being destroyed its viewport still sends events here, and
  // the tree is no longer a tree to ask.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events of other objects, such as a label editor, belong to the base class, which ends the
    // editing on keys like Enter and Escape.
    if (watched != m_viewport) return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
      // Two-click activation needs to know whether the row was selected before this press selects it.
      const QTreeWidgetItem* row = m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      m_tree->setProperty(kPressedSelectedProperty, row && row->isSelected());
      return false;
    }
    if (event->type() != QEvent::Paint || m_inPaint) return false;
    // The paint event is taken over: the parent is asked, the same event is sent to the viewport
    // again, and true is returned so that it is not painted a second time. m_inPaint lets the
    // inner event pass this filter; without it the filter would call itself without end.
    m_paintAnswer = Ask(CDDS_PREPAINT, -1, 0, nullptr);
    // No row has been announced yet in this paint, so PaintCell asks about the first one again
    // even if it was also the last row painted before.
    m_row = -1;
    m_ownerRows.Reset();
    m_inPaint = true;
    QCoreApplication::sendEvent(watched, event);
    m_inPaint = false;
    m_ownerRows.Reset();
    if (m_paintAnswer & CDRF_NOTIFYPOSTPAINT) Ask(CDDS_POSTPAINT, -1, 0, nullptr);
    return true;
  }

  // Owner-drawn rows are as high as the parent measured them.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A result of 0 or less leaves the toolkit's own height in place.
    if (const int measured = MeasuredRowHeight(m_tree); measured > 0) size.setHeight(measured);
    return size;
  }

  // With LVS_EX_GRIDLINES each cell gets a line along its right and bottom edges.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    PaintCell(painter, option, index);
    // Painting the cell can run the parent's code, so the window is looked up again. The lines
    // come after the cell, since the cell's background would cover them.
    if (!(ListExStyle(m_tree) & LVS_EX_GRIDLINES) || !Record(m_hWnd)) return;
    painter->save();
    painter->setPen(ControlColor(GetSysColor(COLOR_BTNFACE)));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }

  // Draws a cell in one of three ways: by the owner-draw rows, by the toolkit alone, or between
  // the custom-draw stages when the parent's answer to CDDS_PREPAINT asked for rows.
  void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const WindowRecord* rec = Record(m_hWnd);
    if (rec && (rec->style & LVS_OWNERDRAWFIXED)) {
      m_ownerRows.PaintCell(m_hWnd, m_tree, painter, option, index);
      return;
    }
    // A virtual list's texts are asked for the cells being painted, and only for them.
    m_askTexts = rec && (rec->style & LVS_OWNERDATA);
    // Clears the flag on each way out of the function. Left set, it would make size calculations,
    // which also go through initStyleOption, ask the parent for texts.
    struct EndAsking {
      bool& flag;
      ~EndAsking() { flag = false; }
    } endAsking{m_askTexts};
    if (!m_inPaint || !(m_paintAnswer & CDRF_NOTIFYITEMDRAW)) {
      const COLORREF textBk = ListViewTextBkColor(m_tree);
      if (textBk != CLR_NONE) painter->fillRect(option.rect, ControlColor(textBk));
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const int row = index.row(), column = index.column();
    const UINT state = ((option.state & QStyle::State_Selected) ? CDIS_SELECTED : 0) |
                       ((option.state & QStyle::State_HasFocus) ? CDIS_FOCUS : 0);
    const QColor base = option.palette.color(QPalette::Base);
    ItemPaint cell(option.rect, RGB(base.red(), base.green(), base.blue()), rec ? rec->font : nullptr);
    // The parent is asked once per row and its answer serves the row's other cells, which relies
    // on the cells of a row being painted one after another. The colours start as CLR_DEFAULT, so
    // what the parent leaves alone stays the toolkit's.
    if (row != m_row) {
      m_row = row;
      m_itemColors = {CLR_DEFAULT, CLR_DEFAULT};
      m_itemAnswer = Ask(CDDS_ITEMPREPAINT, row, state, &m_itemColors, 0, option.rect, cell.Dc());
    }
    // A copy, so that the colours given for one column do not carry over to the next; each column
    // starts from the row's.
    std::pair<COLORREF, COLORREF> colors = m_itemColors;
    LRESULT answer = m_itemAnswer;
    if (m_itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
      answer = Ask(CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, state, &colors, column, option.rect, cell.Dc());
    }
    if (!(answer & CDRF_SKIPDEFAULT)) {
      QStyleOptionViewItem styled(option);
      // The highlighted text role is set as well, because a selected row is drawn with that one
      // and would otherwise lose the parent's colour.
      if (colors.first != CLR_DEFAULT) {
        styled.palette.setColor(QPalette::Text, ControlColor(colors.first));
        styled.palette.setColor(QPalette::HighlightedText, ControlColor(colors.first));
      }
      cell.PaintWith([&](QPainter* on) {
        if (colors.second != CLR_DEFAULT) on->fillRect(option.rect, ControlColor(colors.second));
        QStyledItemDelegate::paint(on, styled, index);
      });
    }
    // The row's closing stage goes out with the cell of the highest column number, and only if the
    // row's own answer asked for it.
    if ((m_itemAnswer & CDRF_NOTIFYPOSTPAINT) && column == m_tree->columnCount() - 1) {
      Ask(CDDS_ITEMPOSTPAINT, row, state, nullptr, 0, option.rect, cell.Dc());
    }
    cell.Show(painter);
  }

  // Label editing: the parent may refuse to begin and decides whether the new text is taken.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the first column holds the label; a null editor leaves the other columns as they are.
    if (index.column() != 0) return nullptr;
    const CString text = StringFromToolkit(index.data().toString());
    NMLVDISPINFO info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index.row();
    info.item.pszText = const_cast<LPSTR>(text.GetString());
    info.item.lParam = static_cast<LPARAM>(index.data(kParamRole).toLongLong());
    // A nonzero answer refuses the edit. `text` has to outlive this call, since the structure
    // points into it.
    if (ControlNotify(m_hWnd, LVN_BEGINLABELEDIT, &info.hdr) || !Record(m_hWnd)) return nullptr;
    m_committed = false;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The toolkit commits an edit before it closes the editor, so an editor closing with
    // m_committed still false was abandoned, and the parent gets the end of editing with a null
    // text. The connection is used once and ends with the editor, so one edit never answers for
    // another.
    QObject::connect(this, &QAbstractItemDelegate::closeEditor, editor, [this, row = index.row()](QWidget*) {
      if (!m_committed) EndEdit(row, nullptr);
    }, Qt::SingleShotConnection);
    return editor;
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Set first, so that the closing of the editor does not report the same edit again as
    // abandoned.
    m_committed = true;
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    const CString text = StringFromToolkit(line->text());
    // The row takes the new text only when the parent answers nonzero; otherwise the old label
    // stays.
    if (EndEdit(index.row(), text.GetString())) model->setData(index, line->text());
  }

  bool m_inPaint = false;

 protected:
  // The base painting gets its text from here. While PaintCell has the flag set, the text comes
  // from the parent instead of the row, which is how a virtual list shows texts it does not store.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_askTexts) option->text = ToToolkitText(AskDisplayText(m_hWnd, index.row(), index.column()));
  }

 private:
  // A null text tells the parent that the editing was abandoned. The row may have gone meanwhile,
  // in which case lParam stays 0.
  LRESULT EndEdit(int row, LPCSTR text) const {
    NMLVDISPINFO info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = row;
    info.item.pszText = const_cast<LPSTR>(text);
    if (QTreeWidgetItem* item = m_tree->topLevelItem(row)) {
      info.item.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
    }
    return ControlNotify(m_hWnd, LVN_ENDLABELEDIT, &info.hdr);
  }

  // Sends one NM_CUSTOMDRAW stage. `colors` goes both ways: its values are offered to the parent
  // and replaced by what the parent leaves in the structure. Row -1 stands for the whole view; any
  // other row has to exist, since its item data is read without a check.
  LRESULT Ask(DWORD stage, int row, UINT state, std::pair<COLORREF, COLORREF>* colors, int column = 0,
              const QRect& rect = QRect(), HDC hdc = nullptr) const {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = hdc;
    // A toolkit rectangle includes its right and bottom pixels while a RECT excludes them, hence
    // the +1: a cell from 0 with width 50 has right() 49 and becomes 0 to 50. An empty argument
    // means the whole viewport.
    draw.nmcd.rc = rect.isNull() ? RECT{0, 0, m_tree->viewport()->width(), m_tree->viewport()->height()}
                                 : RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row < 0 ? 0 : row);
    draw.nmcd.uItemState = state;
    if (row >= 0) {
      draw.nmcd.lItemlParam = static_cast<LPARAM>(m_tree->topLevelItem(row)->data(0, kParamRole).toLongLong());
    }
    draw.clrText = colors ? colors->first : CLR_DEFAULT;
    draw.clrTextBk = colors ? colors->second : CLR_DEFAULT;
    draw.iSubItem = column;
    const LRESULT answer = ControlNotify(m_hWnd, NM_CUSTOMDRAW, &draw.nmcd.hdr);
    if (colors) *colors = {draw.clrText, draw.clrTextBk};
    return answer;
  }

  HWND m_hWnd;
  QTreeWidget* m_tree;
  QWidget* m_viewport;
  LRESULT m_paintAnswer = 0;
  // Mutable because the toolkit's paint and editor functions are const, yet the answer for a row
  // has to last from its first cell to its last.
  mutable int m_row = -1;
  mutable LRESULT m_itemAnswer = 0;
  mutable std::pair<COLORREF, COLORREF> m_itemColors{CLR_DEFAULT, CLR_DEFAULT};
  mutable bool m_committed = false;
  mutable bool m_askTexts = false;
  mutable OwnerDrawnRows m_ownerRows;
};

// State image 1 is the empty box and 2 the checked one, kept from bit 12 upwards: 0x1000 and
// 0x2000. Without the check box style the result is 0, which means no state image.
UINT CheckStateImage(const QTreeWidgetItem* row, const QTreeWidget* tree) {
  if (!(ListExStyle(tree) & LVS_EX_CHECKBOXES)) return 0;
  return INDEXTOSTATEIMAGEMASK(row->checkState(0) == Qt::Checked ? 2 : 1);
}

UINT ItemState(const QTreeWidgetItem* row, const QTreeWidget* tree) {
  return (row->isSelected() ? LVIS_SELECTED : 0) | (tree->currentItem() == row ? LVIS_FOCUSED : 0) |
         CheckStateImage(row, tree);
}

QWidget* CreateListView(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  auto* tree = new QTreeWidget(parent);
  tree->setHeader(NewListHeader(hWnd, tree));
  tree->setRootIsDecorated(false);
  tree->setColumnCount(0);
  tree->setSelectionMode((rec->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                      : QAbstractItemView::ExtendedSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Rows are all as high as the first and scroll whole (the top index is the scroll position); columns
  // scroll by pixels.
  tree->setUniformRowHeights(true);
  tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tree->header()->setStretchLastSection(false);  // columns keep the widths they were given
  // Any width, 0 included, as the system's list view takes it: a column of width 0 is hidden.
  tree->header()->setMinimumSectionSize(0);
  // The low two style bits choose the view; only the report view shows column headings.
  tree->setHeaderHidden((rec->style & 0x3) != LVS_REPORT);
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [hWnd, tree] {
    // One notification per item whose selection changed.
    WindowRecord* r = Record(hWnd);
    if (!r) return;
    // The selection as last announced, one flag per row. The toolkit only says that something
    // changed, so each row is compared with its flag to find which ones did.
    auto* selected = static_cast<std::vector<bool>*>(r->classData);
    selected->resize(static_cast<size_t>(tree->topLevelItemCount()), false);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const bool now = tree->topLevelItem(i)->isSelected();
      // The flag is updated before the parent is told, so that a selection change made by the
      // parent's handler does not announce this row again.
      if (now == (*selected)[static_cast<size_t>(i)]) continue;
      (*selected)[static_cast<size_t>(i)] = now;
      NMLISTVIEW change{};
      change.iItem = i;
      change.uNewState = now ? LVIS_SELECTED : 0;
      change.uOldState = now ? 0 : LVIS_SELECTED;
      change.uChanged = LVIF_STATE;
      change.lParam = static_cast<LPARAM>(tree->topLevelItem(i)->data(0, kParamRole).toLongLong());
      ControlNotify(hWnd, LVN_ITEMCHANGED, &change.hdr);
      if (!Record(hWnd)) return;
    }
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [hWnd, tree](QTreeWidgetItem* item, int column) {
    NMLISTVIEW click{};
    click.iItem = tree->indexOfTopLevelItem(item);
    click.iSubItem = column;
    ControlNotify(hWnd, NM_DBLCLK, &click.hdr);
    // LVN_ITEMACTIVATE follows NM_DBLCLK only if the parent did not destroy the list while
    // handling the first one.
    if (Record(hWnd)) Activate(hWnd, tree, item, column);
  });
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [hWnd, tree](QTreeWidgetItem* item, int column) {
    NMLISTVIEW click{};
    click.iItem = tree->indexOfTopLevelItem(item);
    click.iSubItem = column;
    ControlNotify(hWnd, NM_CLICK, &click.hdr);
    if (Record(hWnd) && (ListExStyle(tree) & LVS_EX_TWOCLICKACTIVATE) && tree->property(kPressedSelectedProperty).toBool()) {
      Activate(hWnd, tree, item, column);
    }
  });
  // The user's check box: LVN_ITEMCHANGED with the state images before and after.
  QObject::connect(tree, &QTreeWidget::itemChanged, tree, [hWnd, tree](QTreeWidgetItem* item, int column) {
    if (column != 0 || !(ListExStyle(tree) & LVS_EX_CHECKBOXES)) return;
    // Other changes of the first column (its text) come here too; only a changed check box counts.
    const bool checked = item->checkState(0) == Qt::Checked;
    if (item->data(0, kCheckSeenRole).toBool() == checked) return;
    // Storing the value raises itemChanged once more; that inner call finds the stored and the
    // current state equal and returns, so the parent hears of the change once.
    item->setData(0, kCheckSeenRole, checked);
    NMLISTVIEW change{};
    change.iItem = tree->indexOfTopLevelItem(item);
    change.uNewState = CheckStateImage(item, tree);
    // A check box has only two states, so the old image is the other one: 2 now means 1 before,
    // and 1 now means 2 before.
    change.uOldState = INDEXTOSTATEIMAGEMASK(change.uNewState == INDEXTOSTATEIMAGEMASK(2) ? 1 : 2);
    change.uChanged = LVIF_STATE;
    change.lParam = static_cast<LPARAM>(item->data(0, kParamRole).toLongLong());
    ControlNotify(hWnd, LVN_ITEMCHANGED, &change.hdr);
  });
  tree->header()->setSectionsClickable(true);
  ApplyListViewExStyle(tree, 0);  // headers move only with LVS_EX_HEADERDRAGDROP
  QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [hWnd](int section) {
    NMLISTVIEW click{};
    // A click on a heading belongs to no row, which -1 says; the column is in iSubItem.
    click.iItem = -1;
    click.iSubItem = section;
    ControlNotify(hWnd, LVN_COLUMNCLICK, &click.hdr);
  });
  tree->setEditTriggers((rec->style & LVS_EDITLABELS) ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                                        : QAbstractItemView::NoEditTriggers);
  // One object does both jobs: as the delegate it draws the cells, and as the viewport's event
  // filter it puts the parent's stages around each paint. Both need the same per-paint state.
  auto* delegate = new CustomDrawDelegate(hWnd, tree);
  tree->setItemDelegate(delegate);
  tree->viewport()->installEventFilter(delegate);
  // Installed after the delegate, so that it sees the viewport's events first.
  WatchPendingRowCount(hWnd, tree);
  // Starts empty and gets one entry per row; freed on WM_NCDESTROY.
  rec->classData = new std::vector<bool>;
  if ((rec->style & 0x3) == LVS_ICON) SetUpIconView(hWnd, tree);
  return tree;
}

LRESULT ListViewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* tree = static_cast<QTreeWidget*>(rec->widget);
  // Comes before `count` is read, so that the cases below work with the number of rows it leaves.
  if (message != LVM_SETITEMCOUNT && message != WM_NCDESTROY) ApplyPendingRowCount(hWnd, tree);
  const int count = tree->topLevelItemCount();
  // Cut to 32 bits and taken as signed, so that -1 is recognised whether the caller widened it
  // with or without its sign.
  const int index = static_cast<int>(static_cast<LONG>(wParam));
  *handled = true;
  auto itemAt = [&](int i) -> QTreeWidgetItem* { return i >= 0 && i < count ? tree->topLevelItem(i) : nullptr; };
  // Copies what fits and always terminates it, returning the length without the terminator: with
  // room for 4, "abcdef" gives "abc" and 3. Without a buffer it writes nothing and returns 0.
  auto copyText = [](const QString& text, LPSTR out, int room) {
    if (!out || room <= 0) return 0;
    const CString bytes = StringFromToolkit(text);
    const int n = std::min(room - 1, bytes.GetLength());
    std::memcpy(out, bytes.GetString(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
  };
  switch (message) {
    case LVM_INSERTCOLUMN: {
      const auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
      const int columns = tree->columnCount();
      // An index past the last column appends and a negative one inserts at the front; the place
      // really used is returned.
      const int at = std::clamp(index, 0, columns);
      QStringList labels;
      for (int c = 0; c < columns; ++c) labels << tree->headerItem()->text(c);
      labels.insert(at, (column->mask & LVCF_TEXT) && column->pszText ? ToToolkitText(CString(column->pszText)) : QString());
      tree->setColumnCount(columns + 1);
      tree->setHeaderLabels(labels);
      if (column->mask & LVCF_WIDTH) tree->setColumnWidth(at, column->cx);
      InsertColumnRecord(tree, at, column);
      return at;
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= tree->columnCount()) return FALSE;
      {
        // Changing the columns keeps the selection as it was, without notifications.
        const QSignalBlocker block(tree);
        std::vector<bool> selected;
        for (int i = 0; i < count; ++i) selected.push_back(tree->topLevelItem(i)->isSelected());
        QStringList labels;
        for (int c = 0; c < tree->columnCount(); ++c) {
          if (c != index) labels << tree->headerItem()->text(c);
        }
        // The texts right of the deleted column move one place left before the column count
        // shrinks: with columns A, B and C, deleting 1 copies each row's text of C into place 1,
        // and the last place is then cut off.
        for (int i = 0; i < count; ++i) {
          QTreeWidgetItem* item = tree->topLevelItem(i);
          for (int c = index; c + 1 < tree->columnCount(); ++c) item->setText(c, item->text(c + 1));
        }
        tree->setColumnCount(tree->columnCount() - 1);
        tree->setHeaderLabels(labels);
        for (int i = 0; i < count; ++i) tree->topLevelItem(i)->setSelected(selected[static_cast<size_t>(i)]);
      }
      return TRUE;
    case LVM_GETCOLUMNWIDTH: return tree->columnWidth(index);
    case LVM_SETCOLUMNWIDTH: tree->setColumnWidth(index, static_cast<int>(lParam)); return TRUE;
    case LVM_GETITEMCOUNT: return count;
    case LVM_INSERTITEM: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      // A position past the end appends: with 3 rows, 99 inserts at 3. The caller learns the real
      // place from the return value.
      const int at = std::clamp(item->iItem, 0, count);
      auto* row = new QTreeWidgetItem;
      row->setFlags(row->flags() | Qt::ItemIsEditable);
      if ((item->mask & LVIF_TEXT) && item->pszText) row->setText(0, ToToolkitText(CString(item->pszText)));
      if (item->mask & LVIF_PARAM) row->setData(0, kParamRole, QVariant::fromValue<qlonglong>(item->lParam));
      if (item->mask & LVIF_IMAGE) SetItemImage(tree, row, item->iImage);
      if (ListExStyle(tree) & LVS_EX_CHECKBOXES) {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
      }
      const QSignalBlocker block(tree);
      tree->insertTopLevelItem(at, row);
      // The new row gets an unselected flag at its own place; otherwise the flags of the rows
      // below it would be off by one and the next selection change would announce the wrong rows.
      auto* selected = static_cast<std::vector<bool>*>(rec->classData);
      selected->insert(selected->begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(selected->size())), false);
      return at;
    }
    case LVM_DELETEITEM: {
      QTreeWidgetItem* row = itemAt(index);
      if (!row) return FALSE;
      auto* selected = static_cast<std::vector<bool>*>(rec->classData);
      if (static_cast<size_t>(index) < selected->size()) selected->erase(selected->begin() + index);
      delete row;
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      static_cast<std::vector<bool>*>(rec->classData)->clear();
      tree->clear();
      return TRUE;
    case LVM_SETITEMTEXT:
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      QTreeWidgetItem* row = itemAt(index);
      if (!row || item->iSubItem < 0) return message == LVM_SETITEMTEXT ? FALSE : 0;
      if (message == LVM_SETITEMTEXT) {
        // Unlike reading, writing needs an existing column, so a text for a column not yet
        // inserted is refused.
        if (item->iSubItem >= tree->columnCount()) return FALSE;
        row->setText(item->iSubItem, item->pszText ? ToToolkitText(CString(item->pszText)) : QString());
        return TRUE;
      }
      if (IsVirtualList(hWnd)) return CopyDisplayText(hWnd, index, item->iSubItem, item->pszText, item->cchTextMax);
      return copyText(row->text(item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEM:
    case LVM_GETITEM: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      QTreeWidgetItem* row = itemAt(item->iItem);
      if (!row) return FALSE;
      if (message == LVM_SETITEM) {
        if ((item->mask & LVIF_TEXT) && item->pszText) row->setText(item->iSubItem, ToToolkitText(CString(item->pszText)));
        if (item->mask & LVIF_PARAM) row->setData(0, kParamRole, QVariant::fromValue<qlonglong>(item->lParam));
        if (item->mask & LVIF_IMAGE) SetItemImage(tree, row, item->iImage);
        if (item->mask & LVIF_STATE) {
          if (item->stateMask & LVIS_SELECTED) row->setSelected((item->state & LVIS_SELECTED) != 0);
        }
        return TRUE;
      }
      if ((item->mask & LVIF_TEXT) && IsVirtualList(hWnd)) {
        CopyDisplayText(hWnd, item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
      } else if (item->mask & LVIF_TEXT) {
        copyText(row->text(item->iSubItem), item->pszText, item->cchTextMax);
      }
      if (item->mask & LVIF_PARAM) item->lParam = static_cast<LPARAM>(row->data(0, kParamRole).toLongLong());
      if (item->mask & LVIF_IMAGE) item->iImage = row->data(0, kItemImageRole).toInt();
      if (item->mask & LVIF_STATE) {
        item->state = ItemState(row, tree) & item->stateMask;
      }
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      // Index -1 means all rows: the loop then runs from 0 to count, and otherwise over the one
      // row. A row outside the list ends it with FALSE.
      for (int i = (index == -1 ? 0 : index); i < (index == -1 ? count : index + 1); ++i) {
        QTreeWidgetItem* row = itemAt(i);
        if (!row) return FALSE;
        // Signals are not blocked here, so a real change of selection reaches the parent as
        // LVN_ITEMCHANGED.
        if (item->stateMask & LVIS_SELECTED) row->setSelected((item->state & LVIS_SELECTED) != 0);
        if ((item->stateMask & LVIS_STATEIMAGEMASK) && (ListExStyle(tree) & LVS_EX_CHECKBOXES)) {
          // Announced with LVN_ITEMCHANGED like the user's change, as other state changes are.
          const bool checked = (item->state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
          row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
          // Changing the check box has told the parent, who may have destroyed the list; the
          // remaining rows must then not be touched.
          if (!Record(hWnd)) return TRUE;
        }
        if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
          // NoUpdate moves the focus without changing which rows are selected.
          tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        }
      }
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      QTreeWidgetItem* row = itemAt(index);
      if (!row) return 0;
      return ItemState(row, tree) & static_cast<UINT>(lParam);
    }
    case LVM_GETNEXTITEM: {
      const UINT flags = static_cast<UINT>(lParam);
      // The search starts after the given row, so -1 starts at the first and passing back each
      // result visits all matches. With both flags a row has to be selected and focused; with
      // neither the next row is returned.
      for (int i = index + 1; i < count; ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        if ((flags & LVNI_SELECTED) && !row->isSelected()) continue;
        if ((flags & LVNI_FOCUSED) && tree->currentItem() != row) continue;
        return i;
      }
      return -1;
    }
    case LVM_GETSELECTEDCOUNT: return static_cast<LRESULT>(tree->selectedItems().size());
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // wParam masks the styles that change; 0 changes them all.
      const DWORD old = ListExStyle(tree);
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      // Bits outside the mask keep their old value: old 0x21, mask 0x20 and a new value of 0 give
      // 0x01.
      const DWORD now = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      tree->setProperty(kExStyleProperty, static_cast<uint>(now));
      ApplyListViewExStyle(tree, now);
      tree->setSelectionBehavior(QAbstractItemView::SelectRows);
      tree->setAlternatingRowColors(false);
      // The rows are touched only when the check box style itself changes; setting it again would
      // otherwise clear the user's check marks. Signals are blocked, so the rows' changes are not
      // announced.
      if ((now ^ old) & LVS_EX_CHECKBOXES) {
        const QSignalBlocker block(tree);
        for (int i = 0; i < count; ++i) {
          QTreeWidgetItem* row = tree->topLevelItem(i);
          if (now & LVS_EX_CHECKBOXES) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
          } else {
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
            // Removing the flag only stops the user from changing the box; the box is drawn as
            // long as the row holds a check state, so that value is cleared too.
            row->setData(0, Qt::CheckStateRole, QVariant());
          }
        }
      }
      return static_cast<LRESULT>(old);
    }
    case LVM_EDITLABEL: {
      QTreeWidgetItem* row = itemAt(index);
      if (!row) return 0;
      tree->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
      tree->editItem(row, 0);
      return 0;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(ListExStyle(tree));
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      // Rows are taken out and put back in order; their selection goes with them, without notifications.
      const QSignalBlocker block(tree);
      QTreeWidgetItem* current = tree->currentItem();
      std::vector<std::pair<QTreeWidgetItem*, bool>> rows;
      // Taking a row out of the tree loses its selection, so the selection is noted before each
      // removal. While the comparisons run the tree has no rows, so the program's function has to
      // work from the item data it is given.
      while (tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* row = tree->topLevelItem(0);
        rows.emplace_back(row, row->isSelected());
        tree->takeTopLevelItem(0);
      }
      auto param = [](QTreeWidgetItem* row) { return static_cast<LPARAM>(row->data(0, kParamRole).toLongLong()); };
      // The function compares the rows' item data, not their indexes, with wParam handed through
      // as its third argument. Rows it calls equal keep their order.
      std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return compare(param(a.first), param(b.first), static_cast<LPARAM>(wParam)) < 0;
      });
      auto* selected = static_cast<std::vector<bool>*>(rec->classData);
      // Rebuilt in the new order, so that the flags match the rows again and the next selection
      // change announces only real differences.
      selected->clear();
      for (const auto& [row, isSelected] : rows) {
        tree->addTopLevelItem(row);
        row->setSelected(isSelected);
        selected->push_back(isSelected);
      }
      // The focused row lost its place when it was taken out; it gets the focus back wherever it
      // now stands, with the selection left alone.
      if (current) tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      // A button pressed on the rows gives the list the focus, as the system's list view does; the view then
      // handles the press as usual.
      if (::GetFocus() != hWnd) ::SetFocus(hWnd);
      *handled = false;
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      // The parent hears of the key first; the view then moves its selection as usual.
      NMLVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wParam);
      ControlNotify(hWnd, LVN_KEYDOWN, &key.hdr);
      *handled = false;
      return 0;
    }
    case WM_NOTIFY: {
      // The header's notifications that the list does not handle go on to its parent.
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Notifications from windows other than the list's own header are answered with 0 and go no
      // further.
      if (!header || !rec->parent || header->hwndFrom != ListHeaderWindow(hWnd)) return 0;
      return Dispatch(rec->parent, WM_NOTIFY, 0, lParam);
    }
    case WM_NCDESTROY:
      delete static_cast<std::vector<bool>*>(rec->classData);
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default: return ListViewMoreProc(hWnd, tree, message, wParam, lParam, handled);
  }
}

// Each entry ties a window class name to the function that makes its widget and the one that
// answers its messages; both have to agree on what classData holds.
const WindowClass kProgress{PROGRESS_CLASS, &CreateProgress, &ProgressProc};
const WindowClass kSlider{TRACKBAR_CLASS, &CreateSlider, &SliderProc};
const WindowClass kSpin{UPDOWN_CLASS, &CreateSpin, &SpinProc};
const WindowClass kTab{WC_TABCONTROL, &CreateTab, &TabProc};
const WindowClass kListView{WC_LISTVIEW, &CreateListView, &ListViewProc};

// Built during static initialization from the addresses of the entries above, which therefore have
// to stay objects of static lifetime.
const WindowClassRegistrar kCommonRegistrars[] = {WindowClassRegistrar(&kProgress), WindowClassRegistrar(&kSlider),
                                            WindowClassRegistrar(&kSpin), WindowClassRegistrar(&kTab),
                                            WindowClassRegistrar(&kListView)};

}  // namespace

}  // namespace platform::ui
