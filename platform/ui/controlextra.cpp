// The date and time picker and tool tips on toolkit widgets.
#include "platform/ui/controlextra.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/internal/windowinternal.h"

// Backs two Windows common controls with toolkit widgets: a date and time picker on QDateTimeEdit
// and a tool tip window on QLabel. Each has a create function that builds the widget and a
// procedure that answers its messages; the control classes at the end mostly pack arguments and
// send those messages. Fixed tip texts go straight to the tool's widget, while asking tools run
// from relayed mouse moves through a show timer to ShowTip, which asks the owner and starts the
// pop timer. A tip window's state hangs on its record from creation until WM_NCDESTROY.
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace platform::ui {

namespace {

QDateTime FromSystemTime(const SYSTEMTIME& st) {
  return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

SYSTEMTIME ToSystemTime(const QDateTime& dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  // The toolkit counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0, so the remainder
  // maps 7 to 0 and leaves 1 to 6 alone.
  return SYSTEMTIME{static_cast<WORD>(d.year()), static_cast<WORD>(d.month()), static_cast<WORD>(d.dayOfWeek() % 7),
                    static_cast<WORD>(d.day()),  static_cast<WORD>(t.hour()),  static_cast<WORD>(t.minute()),
                    static_cast<WORD>(t.second()), static_cast<WORD>(t.msec())};
}

// A Windows format picture in the toolkit's terms: the letters agree but for the AM/PM marker and quotes.
QString ToolkitFormat(const CString& picture) {
  QString format = ToToolkitText(picture);
  // The pair must go first: "h:mm tt" becomes "h:mm AP", whereas replacing single letters first
  // would turn it into "h:mm AA".
  format.replace(QStringLiteral("tt"), QStringLiteral("AP"));
  format.replace(QLatin1Char('t'), QStringLiteral("A"));
  return format;
}

QWidget* CreateDateTime(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  // DTS_TIMEFORMAT (0x0009) contains the DTS_UPDOWN bit (0x0001), so all its bits are compared; a
  // plain test would take an up-down date picker for a time picker.
  const bool time = (rec->style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
  edit->setDisplayFormat(time ? QStringLiteral("HH:mm:ss") : (rec->style & DTS_LONGDATEFORMAT)
                                                                  ? QStringLiteral("dddd, d. MMMM yyyy")
                                                                  : QStringLiteral("dd.MM.yyyy"));
  edit->setCalendarPopup(!time && !(rec->style & DTS_UPDOWN));
  // The handler captures the window handle and looks the record up on each change, since the
  // record may be gone by then. With `edit` as context object, the connection ends with the
  // widget.
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [hWnd](const QDateTime& now) {
    WindowRecord* r = Record(hWnd);
    if (!r || !r->parent) return;
    NMDATETIMECHANGE change{{hWnd, r->id, DTN_DATETIMECHANGE}, GDT_VALID, ToSystemTime(now)};
    Dispatch(r->parent, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(&change));
  });
  return edit;
}

LRESULT DateTimeProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto* edit = static_cast<QDateTimeEdit*>(Record(hWnd)->widget);
  // Holds back dateTimeChanged until this call returns, so a time or range set by message sends no
  // DTN_DATETIMECHANGE to the parent.
  const QSignalBlocker block(edit);
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case DTM_GETSYSTEMTIME:
      if (!lParam) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = ToSystemTime(edit->dateTime());
      return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
      // GDT_NONE leaves the widget's time as it is and still answers TRUE.
      if (wParam == GDT_NONE) return TRUE;
      // A null pointer or an impossible date such as 31 February gives an invalid QDateTime; the
      // picker then keeps its time and the answer is FALSE.
      const QDateTime value = lParam ? FromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lParam)) : QDateTime();
      if (!value.isValid()) return FALSE;
      edit->setDateTime(value);
      return TRUE;
    }
    case DTM_SETRANGE: {
      const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // Element 0 is the lower end and element 1 the upper. An end without its flag is not read
      // and keeps the limit it had.
      if (wParam & GDTR_MIN) edit->setMinimumDateTime(FromSystemTime(range[0]));
      if (wParam & GDTR_MAX) edit->setMaximumDateTime(FromSystemTime(range[1]));
      return TRUE;
    }
    case DTM_GETRANGE: {
      // The toolkit's picker always has both ends.
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!range) return 0;
      range[0] = ToSystemTime(edit->minimumDateTime());
      range[1] = ToSystemTime(edit->maximumDateTime());
      return GDTR_MIN | GDTR_MAX;
    }
    case DTM_SETFORMAT:
      if (lParam) edit->setDisplayFormat(ToolkitFormat(CString(reinterpret_cast<LPCSTR>(lParam))));
      return TRUE;
    // The window's text is the date and time as the picker shows them.
    case WM_GETTEXT: {
      const CString shown = FromToolkitText(reinterpret_cast<const char16_t*>(edit->text().utf16()), static_cast<int>(edit->text().size()));
      const int max = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (max <= 0 || !buffer) return 0;
      // One byte is kept for the terminator: with room for 6 and "24.12.2024" shown, the buffer
      // gets "24.12" and the answer is 5.
      const int n = std::min(max - 1, shown.GetLength());
      std::memcpy(buffer, shown.GetString(), static_cast<size_t>(n));
      buffer[n] = '\0';
      return n;
    }
    case WM_GETTEXTLENGTH:
      // Measured after the same conversion as in WM_GETTEXT, so the length counts the bytes that
      // message would copy and not the toolkit's UTF-16 units.
      return FromToolkitText(reinterpret_cast<const char16_t*>(edit->text().utf16()), static_cast<int>(edit->text().size())).GetLength();
    default:
      *handled = false;
      return 0;
  }
}

// Tool tips keep their tools here. Tools with a fixed text show it through the tool's own widget, timed by
// the toolkit; tools whose text the owner gives on request (LPSTR_TEXTCALLBACK) are shown by the tip window
// itself from the mouse moves relayed to it, timed by its own timers (so on the test clock too).
using ToolKey = std::pair<HWND, UINT_PTR>;  // the tool's owner window and id
struct Tool {
  CString text;
  bool asks = false;  // LPSTR_TEXTCALLBACK
  // The TTF_ flags given when the tool was added; they are also passed to the owner when it is
  // asked for the text.
  UINT flags = 0;
  // A tool that is a part of its window (a tool-bar button) answers only in this rectangle (client
  // coordinates of the window); empty for a tool that is the whole window.
  RECT rect{0, 0, 0, 0};
};
struct ToolTipState {
  bool active = true;
  std::map<ToolKey, Tool> tools;
  int initial = 500, autopop = 5000, reshow = 100;  // milliseconds, the system's defaults
  int maxWidth = -1;                                // pixels; -1: one line of any length
  std::optional<ToolKey> hovered;                   // the asking tool under the pointer
  bool shown = false;
  bool done = false;  // the hovered tool's tip has been up and went: it waits for the pointer to leave
};
// Ids of the two timers set on the tip window itself; WM_TIMER tells them apart by wParam.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

HWND ToolWindow(const TOOLINFO& info) {
  return (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) : info.hwnd;
}

// Finds the window from the key alone, without the tool's flags: an id that names a live window is
// the tool's own window, while 0 or a plain part id falls back to the owner.
HWND ToolWindowOf(const ToolKey& key) {
  return (key.second && Record(reinterpret_cast<HWND>(key.second))) ? reinterpret_cast<HWND>(key.second) : key.first;
}

// Writes the texts of the tools to their widgets again. Asking tools get an empty one, so that the
// toolkit doesn't show a tip of its own beside the label; an inactive tip empties them all, and
// the stored texts allow them to be restored later.
void ShowTips(ToolTipState* state) {
  for (const auto& [key, tool] : state->tools) {
    if (QWidget* w = WidgetOf(ToolWindowOf(key))) {
      w->setToolTip(state->active && !tool.asks ? ToToolkitText(tool.text) : QString());
    }
  }
}

// One window's answer to TTN_NEEDTEXTA, or else to TTN_NEEDTEXTW; empty when it gives none.
CString AskForText(HWND hWnd, HWND asked, const ToolKey& key, UINT flags) {
  NMTTDISPINFOA narrow{};
  narrow.hdr = NMHDR{hWnd, key.second, TTN_NEEDTEXTA};
  narrow.uFlags = flags;
  Dispatch(asked, WM_NOTIFY, key.second, reinterpret_cast<LPARAM>(&narrow));
  // The owner may have filled all 80 characters without a terminator, so the last one is forced to
  // zero before the buffer is read as a string.
  narrow.szText[sizeof narrow.szText - 1] = '\0';
  CString text;
  // A small value in lpszText is a string resource id and not an address, so it has to be loaded;
  // otherwise a set pointer wins over szText.
  if (narrow.lpszText && IS_INTRESOURCE(narrow.lpszText)) {
    QmLoadString(narrow.hinst, LOWORD(reinterpret_cast<ULONG_PTR>(narrow.lpszText)), text);
  } else {
    text = narrow.lpszText ? narrow.lpszText : narrow.szText;
  }
  // The owner's handler may have destroyed its own window while answering, so the second question
  // is sent only if that window still has a record.
  if (!text.IsEmpty() || !Record(asked)) return text;
  NMTTDISPINFOW wide{};
  wide.hdr = NMHDR{hWnd, key.second, TTN_NEEDTEXTW};
  wide.uFlags = flags;
  Dispatch(asked, WM_NOTIFY, key.second, reinterpret_cast<LPARAM>(&wide));
  wide.szText[79] = u'\0';
  const char16_t* answer = wide.lpszText && !IS_INTRESOURCE(wide.lpszText) ? wide.lpszText : wide.szText;
  return CString(Utf16ToCp1252(std::u16string_view(answer)));
}

// The text of an asking tool: the tool's window is asked first, then the top-level window the tip belongs
// to (a dialog answering for each of its buttons).
CString AskOwner(HWND hWnd, const ToolKey& key, UINT flags) {
  CString text = AskForText(hWnd, key.first, key, flags);
  HWND top = ::GetParent(hWnd);
  while (top && ::GetParent(top)) top = ::GetParent(top);
  // The top-level window is skipped if it was the one just asked. The tip's record is checked
  // because the first question runs the owner's code, which may have destroyed the tip.
  if (text.IsEmpty() && top && top != key.first && Record(hWnd)) text = AskForText(hWnd, top, key, flags);
  return text;
}

void PopTip(HWND hWnd, ToolTipState* state) {
  ::KillTimer(hWnd, kShowTimer);
  ::KillTimer(hWnd, kPopTimer);
  // `hovered` and `done` stay as they are: a tip that timed out doesn't come back while the
  // pointer rests on the same tool, but one stopped before it was up can start its delay again
  // with the next move.
  state->shown = false;
  if (QWidget* label = WidgetOf(hWnd)) label->hide();
}

// Whether the top-level window of the tip's owner is the active window (a tip without TTS_ALWAYSTIP shows
// only then).
bool OwnerActive(const WindowRecord* rec) {
  // The climb starts at the owner, or at the parent if there is no owner, and goes up to the
  // window that has no parent.
  HWND top = rec->owner ? rec->owner : rec->parent;
  while (top && ::GetParent(top)) top = ::GetParent(top);
  return top && top == ::GetActiveWindow();
}

// Shows the hovered tool's tip at the pointer, its text asked anew, and starts the time it stays up.
void ShowTip(HWND hWnd, ToolTipState* state) {
  ::KillTimer(hWnd, kShowTimer);
  if (!state->active || !state->hovered) return;
  if (!(Record(hWnd)->style & TTS_ALWAYSTIP) && !OwnerActive(Record(hWnd))) {
    PopTip(hWnd, state);
    return;
  }
  // The tool is looked up by key, since it may have been removed after the pointer came over it.
  auto it = state->tools.find(*state->hovered);
  if (it == state->tools.end()) return;
  const CString text = it->second.asks ? AskOwner(hWnd, it->first, it->second.flags) : it->second.text;
  // Asking the owner runs its code, which may destroy the tip window and with it `state`. The
  // record is therefore fetched again, and `state` must not be touched before this check.
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  auto* label = static_cast<QLabel*>(rec->widget);
  if (text.IsEmpty()) {
    PopTip(hWnd, state);
    return;
  }
  label->setText(ToToolkitText(text));
  // Wrapping and width limit have to be set before adjustSize, which computes the size from them.
  // A maxWidth of -1 turns wrapping off and lifts the limit.
  label->setWordWrap(state->maxWidth >= 0);
  label->setMaximumWidth(state->maxWidth >= 0 ? state->maxWidth : QWIDGETSIZE_MAX);
  label->adjustSize();
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  const QPoint at(cursor.x, cursor.y + 20);  // below the pointer
  // move() takes parent coordinates for a child widget and screen coordinates for a top-level one,
  // so the point is mapped only for a child label.
  label->move(label->parentWidget() && !label->isWindow() ? label->parentWidget()->mapFromGlobal(at) : at);
  label->show();
  label->raise();
  state->shown = true;
  state->done = true;
  ::SetTimer(hWnd, kPopTimer, static_cast<UINT>(state->autopop), nullptr);
}

// A relayed mouse message: over an asking tool its tip shows after the initial delay (the re-show delay
// when another tip is up); over nothing, or with a button pressed, the tip goes.
void Relayed(HWND hWnd, ToolTipState* state, const MSG& msg) {
  if (msg.message != WM_MOUSEMOVE) {
    // The range takes in the left and right button messages with their double clicks, and the
    // middle button's press and release.
    if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONUP) PopTip(hWnd, state);
    return;
  }
  std::optional<ToolKey> under;
  // The halves of lParam are signed: with the mouse captured, a point left of the window may
  // arrive as 0xFFFB, which must read as -5 and not 65531.
  const POINT point{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
  for (const auto& [key, tool] : state->tools) {
    // Fixed-text tools never match, because the toolkit shows those. The loop has no break, so
    // where part rectangles overlap the last tool in key order wins.
    if (tool.asks && ToolWindowOf(key) == msg.hwnd && (::IsRectEmpty(&tool.rect) || ::PtInRect(&tool.rect, point))) {
      under = key;
    }
  }
  if (under == state->hovered) {
    // Each further move sets the same timer again, so the tip appears only after the pointer has
    // rested for the whole initial delay. Once the tip has been up, `done` prevents a restart.
    if (under && !state->shown && !state->done) ::SetTimer(hWnd, kShowTimer, static_cast<UINT>(state->initial), nullptr);
    return;
  }
  // Has to be read before PopTip clears it: it decides whether the next tool waits for the re-show
  // delay (100 ms by default) or the initial one (500 ms).
  const bool wasShown = state->shown;
  PopTip(hWnd, state);
  state->hovered = under;
  state->done = false;
  if (under) ::SetTimer(hWnd, kShowTimer, static_cast<UINT>(wasShown ? state->reshow : state->initial), nullptr);
}

QWidget* CreateToolTip(HWND hWnd, QWidget* parent) {
  // The record holds the only owning pointer; ToolTipProc deletes the state on WM_NCDESTROY.
  Record(hWnd)->classData = new ToolTipState;
  auto* label = new QLabel(parent);
  label->hide();
  return label;
}

LRESULT ToolTipProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<ToolTipState*>(rec->classData);
  const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
  *handled = true;
  switch (message) {
    case TTM_ADDTOOL:
    case TTM_UPDATETIPTEXT: {
      if (!info) return FALSE;
      const ToolKey key{info->hwnd, info->uId};
      // Without this check the lookups below would create the unknown tool, since operator[]
      // inserts a missing key.
      if (message == TTM_UPDATETIPTEXT && !state->tools.count(key)) return 0;
      Tool tool;
      tool.flags = message == TTM_ADDTOOL ? info->uFlags : state->tools[key].flags;
      // An update keeps the rectangle stored for the tool. For a newly added window tool,
      // operator[] creates an entry with an empty rectangle, which stands for the whole window.
      tool.rect = message == TTM_ADDTOOL && !(info->uFlags & TTF_IDISHWND) ? info->rect : state->tools[key].rect;
      // Must be tested before the text is copied: the callback marker is -1 cast to a pointer, and
      // reading a string from there would fail.
      if (info->lpszText == LPSTR_TEXTCALLBACK) {
        tool.asks = true;
      } else if (info->lpszText && IS_INTRESOURCE(info->lpszText)) {
        QmLoadString(info->hinst, LOWORD(reinterpret_cast<ULONG_PTR>(info->lpszText)), tool.text);
      } else if (info->lpszText) {
        tool.text = info->lpszText;
      }
      // A tool added again under the same window and id replaces the earlier one, so the count
      // doesn't grow.
      state->tools[key] = tool;
      ShowTips(state);
      return TRUE;
    }
    case TTM_DELTOOL:
      if (info) {
        // The widget's text is cleared here because ShowTips visits only tools still in the map
        // and would leave the removed one's text in place.
        if (QWidget* w = WidgetOf(ToolWindow(*info))) w->setToolTip(QString());
        const ToolKey key{info->hwnd, info->uId};
        if (state->hovered == key) {
          PopTip(hWnd, state);
          state->hovered.reset();
        }
        state->tools.erase(key);
      }
      return 0;
    case TTM_GETTEXT: {
      if (!info || !info->lpszText) return 0;
      // An asking tool has no stored text, so it gives an empty string here, just as an unknown
      // tool does; the owner is not asked.
      auto it = state->tools.find({info->hwnd, info->uId});
      const CString text = it == state->tools.end() ? CString() : it->second.text;
      const int room = wParam ? static_cast<int>(wParam) : 80;  // the classic buffer size when none is given
      const int n = std::min(room - 1, text.GetLength());
      std::memcpy(info->lpszText, text.GetString(), static_cast<size_t>(n));
      info->lpszText[n] = '\0';
      return n;
    }
    case TTM_ACTIVATE:
      state->active = wParam != 0;
      if (!state->active) PopTip(hWnd, state);
      ShowTips(state);
      return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(state->tools.size());
    case TTM_RELAYEVENT:
      if (const auto* msg = reinterpret_cast<const MSG*>(lParam)) Relayed(hWnd, state, *msg);
      return 0;
    case TTM_SETDELAYTIME: {
      // A negative time restores the default.
      const int time = static_cast<SHORT>(LOWORD(lParam));
      switch (wParam) {
        case TTDT_INITIAL: state->initial = time < 0 ? 500 : time; break;
        case TTDT_AUTOPOP: state->autopop = time < 0 ? 5000 : time; break;
        case TTDT_RESHOW: state->reshow = time < 0 ? 100 : time; break;
        default: {
          // The other two follow from the initial delay: 200 gives 2000 ms up and 40 ms between
          // tips, and the default 500 gives 5000 and 100.
          const int base = time < 0 ? 500 : time;
          state->initial = base;
          state->autopop = base * 10;
          state->reshow = base / 5;
        }
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam == TTDT_AUTOPOP ? state->autopop : wParam == TTDT_RESHOW ? state->reshow : state->initial;
    case TTM_SETMAXTIPWIDTH: {
      const int previous = state->maxWidth;
      // Any negative width is stored as -1. A tip already up keeps its shape until ShowTip runs
      // again.
      state->maxWidth = static_cast<int>(lParam) < 0 ? -1 : static_cast<int>(lParam);
      return previous;
    }
    case TTM_UPDATE:
      // Does nothing unless a tip is up; otherwise ShowTip fetches the text anew, moves the label
      // to the pointer and restarts the pop timer.
      if (state->shown) ShowTip(hWnd, state);
      return 0;
    case TTM_POP:
      PopTip(hWnd, state);
      return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        ShowTip(hWnd, state);
      } else if (wParam == kPopTimer) {
        PopTip(hWnd, state);
      } else {
        *handled = false;
      }
      return 0;
    case WM_NCDESTROY:
      // Last use of the state. The pointer in the record is cleared as well, and the message is
      // left unhandled so that its further processing goes on.
      delete state;
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

const WindowClass kDateTime{DATETIMEPICK_CLASS, &CreateDateTime, &DateTimeProc};
const WindowClass kToolTip{TOOLTIPS_CLASS, &CreateToolTip, &ToolTipProc};
const WindowClassRegistrar kRegistrars[] = {WindowClassRegistrar(&kDateTime), WindowClassRegistrar(&kToolTip)};

// The windows with tips over their child controls (CWnd::EnableToolTips) and their tip windows, which they
// own (so each goes with its window). UI thread only.
std::map<HWND, HWND>& ChildTips() {
  static std::map<HWND, HWND> tips;
  return tips;
}

// The window's tip window; null when it has none (or its window went).
HWND ChildTipOf(HWND hWnd) {
  auto it = ChildTips().find(hWnd);
  if (it == ChildTips().end()) return nullptr;
  const WindowRecord* tip = Record(it->second);
  // Handles alone prove nothing, so an entry counts only while both windows have records, the tip
  // is still owned by this window and it is of the tool tip class. Otherwise the entry is dropped,
  // and EnableToolTips can make a new tip.
  if (Record(hWnd) && tip && tip->owner == hWnd && tip->windowClass == &kToolTip) return it->second;
  ChildTips().erase(it);
  return nullptr;
}

}  // namespace

void SetChildTipParts(HWND hWnd, std::vector<std::pair<UINT_PTR, RECT>> parts) {
  const HWND tip = ChildTipOf(hWnd);
  if (!tip) return;
  // One tool per id (the first part with it), in the order the tip keeps them.
  std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique removes only neighbours, so it depends on the sort. Parts 7:A, 3:B, 7:C become 3:B,
  // 7:A, as the stable sort keeps the first 7 in front.
  parts.erase(std::unique(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              parts.end());
  auto* state = static_cast<ToolTipState*>(Record(tip)->classData);
  std::vector<std::pair<UINT_PTR, RECT>> present;
  // The map is ordered by window and then id, so `present` comes out sorted by id like `parts` and
  // the two can be compared in step. It is also a copy, needed because deleting the tools below
  // changes the map.
  for (const auto& [key, tool] : state->tools) {
    if (key.first == hWnd && !(tool.flags & TTF_IDISHWND)) present.emplace_back(key.second, tool.rect);
  }
  auto same = [](const std::pair<UINT_PTR, RECT>& a, const std::pair<UINT_PTR, RECT>& b) {
    return a.first == b.first && ::EqualRect(&a.second, &b.second);
  };
  // An unchanged list must leave the tools alone: deleting the hovered one pops its tip, so
  // repeated calls would keep a tip from staying up.
  if (std::equal(present.begin(), present.end(), parts.begin(), parts.end(), same)) return;
  for (const auto& [id, rect] : present) {
    TOOLINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hWnd;
    info.uId = id;
    ::SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
  }
  for (const auto& [id, rect] : parts) {
    TOOLINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hWnd;
    info.uId = id;
    info.rect = rect;
    info.lpszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
  }
}

void PopChildTip(HWND hWnd) {
  if (const HWND tip = ChildTipOf(hWnd)) ::SendMessage(tip, TTM_POP, 0, 0);
}

void RelayToChildTips(const MSG& msg) {
  if (ChildTips().empty() || (msg.message != WM_MOUSEMOVE && (msg.message < WM_LBUTTONDOWN || msg.message > WM_MBUTTONUP))) {
    return;
  }
  // The nearest window with tips; the tool is its child that holds the pointer's window.
  HWND below = nullptr;
  // `below` trails one step behind `h`. For an edit field in a pane of a dialog with tips, the
  // climb ends with `h` at the dialog and `below` at the pane, so the pane is the tool.
  for (HWND h = msg.hwnd; h && Record(h); below = h, h = ::GetParent(h)) {
    const HWND tip = ChildTipOf(h);
    if (!tip) continue;
    auto* state = static_cast<ToolTipState*>(Record(tip)->classData);
    // A child that is gone has to leave the map: ToolWindowOf would fall back to `h` for it, and
    // its empty rectangle would make it match anywhere in `h`.
    std::erase_if(state->tools, [h](const auto& tool) {
      return tool.first.first == h && (tool.second.flags & TTF_IDISHWND) && !Record(reinterpret_cast<HWND>(tool.first.second));
    });
    // Children become tools when the first mouse message reaches them, so nobody has to register
    // them beforehand.
    if (below && !state->tools.count({h, reinterpret_cast<UINT_PTR>(below)})) {
      TOOLINFO info{};
      info.cbSize = sizeof info;
      info.uFlags = TTF_IDISHWND;
      info.hwnd = h;
      info.uId = reinterpret_cast<UINT_PTR>(below);
      info.lpszText = LPSTR_TEXTCALLBACK;
      ::SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
    MSG relayed = msg;
    // Relayed matches tools by this handle. The coordinates stay relative to the original window,
    // which does no harm for a child tool, as its rectangle is empty; part rectangles are used
    // when the message came to `h` itself.
    relayed.hwnd = below ? below : h;
    ::SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    return;
  }
}

}  // namespace platform::ui

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange) {
  SYSTEMTIME range[2] = {};
  WPARAM flags = 0;
  if (pMinRange) {
    range[0] = *pMinRange;
    flags |= GDTR_MIN;
  }
  if (pMaxRange) {
    range[1] = *pMaxRange;
    flags |= GDTR_MAX;
  }
  return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const {
  SYSTEMTIME time{};
  // A failed request comes back as GDT_ERROR converted to DWORD, which differs from GDT_VALID, so
  // the destination is marked null.
  if (GetTime(&time) != GDT_VALID) {
    timeDest.m_dt = 0;
    timeDest.SetStatus(COleDateTime::null);
    return FALSE;
  }
  timeDest = COleDateTime(time);
  return timeDest.GetStatus() == COleDateTime::valid;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew) {
  SYSTEMTIME time{};
  if (timeNew.GetStatus() != COleDateTime::valid || !timeNew.GetAsSystemTime(time)) return SetTime(nullptr);
  return SetTime(&time);
}

BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
  SYSTEMTIME low{}, high{};
  // The tests run from left to right: pointer, status, conversion. An end that fails one is passed
  // on as null, so its flag stays off and DTM_SETRANGE ignores it.
  const bool hasLow = pMinRange && pMinRange->GetStatus() == COleDateTime::valid && pMinRange->GetAsSystemTime(low);
  const bool hasHigh = pMaxRange && pMaxRange->GetStatus() == COleDateTime::valid && pMaxRange->GetAsSystemTime(high);
  return SetRange(hasLow ? &low : nullptr, hasHigh ? &high : nullptr);
}

BOOL CWnd::EnableToolTips(BOOL bEnable) {
  using namespace platform::ui;
  HWND tip = ChildTipOf(m_hWnd);
  // The tip window is made only at the first enabling. Disabling merely deactivates it, so its
  // tools and delays are still there when it is enabled again.
  if (bEnable && !tip && Record(m_hWnd)) {
    tip = CreateWindowRecord(nullptr, 0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, RECT{0, 0, 0, 0}, m_hWnd, 0, nullptr);
    if (!tip) return FALSE;
    ChildTips()[m_hWnd] = tip;
  }
  if (tip) ::SendMessage(tip, TTM_ACTIVATE, static_cast<WPARAM>(bEnable), 0);
  // TRUE only after enabling; a successful disabling answers FALSE.
  return bEnable && tip;
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // The window starts with no size, since ShowTip fits the label to its text each time.
  return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CRect(0, 0, 0, 0), pParentWnd, 0);
}

TOOLINFO CToolTipCtrl::Info(CWnd* pWnd, UINT_PTR nIDTool, LPCSTR text) const {
  TOOLINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
  // Without an id the tool is the whole window and its handle serves as id. Adding, updating,
  // reading and deleting all build the key here, so a tool is found again only with the same
  // window and nIDTool.
  info.uId = nIDTool ? nIDTool : reinterpret_cast<UINT_PTR>(info.hwnd);
  info.uFlags = nIDTool ? 0 : (TTF_IDISHWND | TTF_SUBCLASS);
  // The cast is needed because the field serves both ways: most messages read the text from it,
  // but TTM_GETTEXT writes into it, so GetText passes a real buffer.
  info.lpszText = const_cast<LPSTR>(text);
  info.hinst = AfxGetResourceHandle();
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT, UINT_PTR nIDTool) {
  TOOLINFO info = Info(pWnd, nIDTool, lpszText);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  // The string id travels in the pointer argument; TTM_ADDTOOL recognises it as a resource id and
  // loads the text from the module set in Info.
  return AddTool(pWnd, MAKEINTRESOURCE(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = Info(pWnd, nIDTool, nullptr);
  SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = Info(pWnd, nIDTool, lpszText);
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  // Starts empty, so `str` becomes empty if nothing is written. Texts longer than 1023 bytes are
  // cut.
  char buffer[1024] = "";
  TOOLINFO info = Info(pWnd, nIDTool, buffer);
  ::SendMessage(m_hWnd, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  str = buffer;
}
