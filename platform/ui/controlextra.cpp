// The date and time picker and tool tips on toolkit widgets.
#include "platform/ui/controlextra.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/internal/windowinternal.h"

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
  return SYSTEMTIME{static_cast<WORD>(d.year()), static_cast<WORD>(d.month()), static_cast<WORD>(d.dayOfWeek() % 7),
                    static_cast<WORD>(d.day()),  static_cast<WORD>(t.hour()),  static_cast<WORD>(t.minute()),
                    static_cast<WORD>(t.second()), static_cast<WORD>(t.msec())};
}

// A Windows format picture in the toolkit's terms: the letters agree but for the AM/PM marker and quotes.
QString ToolkitFormat(const CString& picture) {
  QString format = ToToolkitText(picture);
  format.replace(QStringLiteral("tt"), QStringLiteral("AP"));
  format.replace(QLatin1Char('t'), QStringLiteral("A"));
  return format;
}

QWidget* CreateDateTime(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  const bool time = (rec->style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
  edit->setDisplayFormat(time ? QStringLiteral("HH:mm:ss") : (rec->style & DTS_LONGDATEFORMAT)
                                                                  ? QStringLiteral("dddd, d. MMMM yyyy")
                                                                  : QStringLiteral("dd.MM.yyyy"));
  edit->setCalendarPopup(!time && !(rec->style & DTS_UPDOWN));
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
  const QSignalBlocker block(edit);
  *handled = true;
  switch (message) {
    case DTM_GETSYSTEMTIME:
      if (!lParam) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = ToSystemTime(edit->dateTime());
      return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) return TRUE;
      const QDateTime value = lParam ? FromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lParam)) : QDateTime();
      if (!value.isValid()) return FALSE;
      edit->setDateTime(value);
      return TRUE;
    }
    case DTM_SETRANGE: {
      const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam & GDTR_MIN) edit->setMinimumDateTime(FromSystemTime(range[0]));
      if (wParam & GDTR_MAX) edit->setMaximumDateTime(FromSystemTime(range[1]));
      return TRUE;
    }
    case DTM_SETFORMAT:
      if (lParam) edit->setDisplayFormat(ToolkitFormat(CString(reinterpret_cast<LPCSTR>(lParam))));
      return TRUE;
    default:
      *handled = false;
      return 0;
  }
}

// Tool tips keep their tools here and show the texts through the tools' own widgets.
struct ToolTipState {
  bool active = true;
  std::map<std::pair<HWND, UINT_PTR>, CString> tools;
};

HWND ToolWindow(const TOOLINFO& info) {
  return (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) : info.hwnd;
}

void ShowTips(ToolTipState* state) {
  for (const auto& [key, text] : state->tools) {
    const HWND tool = (key.second && Record(reinterpret_cast<HWND>(key.second))) ? reinterpret_cast<HWND>(key.second)
                                                                                   : key.first;
    if (QWidget* w = WidgetOf(tool)) w->setToolTip(state->active ? ToToolkitText(text) : QString());
  }
}

QWidget* CreateToolTip(HWND hWnd, QWidget* parent) {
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
      const std::pair<HWND, UINT_PTR> key{info->hwnd, info->uId};
      if (message == TTM_UPDATETIPTEXT && !state->tools.count(key)) return 0;
      CString text;
      if (info->lpszText && IS_INTRESOURCE(info->lpszText)) {
        QmLoadString(info->hinst, LOWORD(reinterpret_cast<ULONG_PTR>(info->lpszText)), text);
      } else if (info->lpszText) {
        text = info->lpszText;
      }
      state->tools[key] = text;
      ShowTips(state);
      return TRUE;
    }
    case TTM_DELTOOL:
      if (info) {
        const HWND tool = ToolWindow(*info);
        if (QWidget* w = WidgetOf(tool)) w->setToolTip(QString());
        state->tools.erase({info->hwnd, info->uId});
      }
      return 0;
    case TTM_GETTEXT: {
      if (!info || !info->lpszText) return 0;
      auto it = state->tools.find({info->hwnd, info->uId});
      const CString text = it == state->tools.end() ? CString() : it->second;
      const int room = wParam ? static_cast<int>(wParam) : 80;  // the classic buffer size when none is given
      const int n = std::min(room - 1, text.GetLength());
      std::memcpy(info->lpszText, text.GetString(), static_cast<size_t>(n));
      info->lpszText[n] = '\0';
      return n;
    }
    case TTM_ACTIVATE:
      state->active = wParam != 0;
      ShowTips(state);
      return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(state->tools.size());
    case TTM_RELAYEVENT:
    case TTM_SETDELAYTIME:
      return 0;  // the toolkit shows and times the tips itself
    case TTM_SETMAXTIPWIDTH: return -1;
    case WM_NCDESTROY:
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

}  // namespace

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

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CRect(0, 0, 0, 0), pParentWnd, 0);
}

TOOLINFO CToolTipCtrl::Info(CWnd* pWnd, UINT_PTR nIDTool, LPCSTR text) const {
  TOOLINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
  info.uId = nIDTool ? nIDTool : reinterpret_cast<UINT_PTR>(info.hwnd);
  info.uFlags = nIDTool ? 0 : (TTF_IDISHWND | TTF_SUBCLASS);
  info.lpszText = const_cast<LPSTR>(text);
  info.hinst = AfxGetResourceHandle();
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT, UINT_PTR nIDTool) {
  TOOLINFO info = Info(pWnd, nIDTool, lpszText);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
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
  char buffer[1024] = "";
  TOOLINFO info = Info(pWnd, nIDTool, buffer);
  ::SendMessage(m_hWnd, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  str = buffer;
}
