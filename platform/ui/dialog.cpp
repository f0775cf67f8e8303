// Dialog windows from templates, CDialog, the dialog keyboard, and the dialog functions of the system.
#include "platform/ui/dialog.h"
#include "platform/ui/windowplace.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/fontengine.h"
#include "platform/ui/resource.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

// Reads the parts of a template in the system's layout. A template of the program's resources is
// trusted; one that came from elsewhere is read with the limit of its bytes: a read past it fails the
// reader, and every later read gives 0.
class TemplateReader {
 public:
  TemplateReader(const BYTE* start, size_t limit) : m_start(start), m_limit(limit) {}
  WORD Word() {
    if (!Take(2)) return 0;
    const WORD v = static_cast<WORD>(m_start[m_pos - 2] | (m_start[m_pos - 1] << 8));
    return v;
  }
  DWORD Dword() {
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() { return Take(1) ? m_start[m_pos - 1] : 0; }
  // A text in UTF-16, an ordinal (0xFFFF then the number) or nothing (0).
  void TextOrOrdinal(CString* text, WORD* ordinal) {
    *ordinal = 0;
    text->Empty();
    const WORD first = Word();
    if (first == 0) return;
    if (first == 0xFFFF) {
      *ordinal = Word();
      return;
    }
    std::u16string utf16(1, static_cast<char16_t>(first));
    for (WORD c = Word(); c != 0; c = Word()) utf16 += static_cast<char16_t>(c);
    *text = CString(utf16.c_str());
  }
  void Align4() {
    if (m_pos % 4) Take(4 - m_pos % 4);
  }
  void Skip(size_t n) { Take(n); }
  bool Failed() const { return m_failed; }
  size_t Used() const { return m_pos; }

 private:
  bool Take(size_t n) {
    if (m_failed || n > m_limit - m_pos) {
      m_failed = true;
      return false;
    }
    m_pos += n;
    return true;
  }

  const BYTE* m_start;
  size_t m_limit;
  size_t m_pos = 0;
  bool m_failed = false;
};

const char* ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "";
  }
}

}  // namespace

bool ParseDialogTemplate(const void* data, DialogTemplate* out, size_t size, size_t* used) {
  if (!data) return false;
  TemplateReader r(static_cast<const BYTE*>(data), size);
  const WORD first = r.Word(), second = r.Word();
  const bool extended = first == 1 && second == 0xFFFF;
  WORD ordinal = 0;
  if (extended) {
    r.Dword();  // help id
    out->exStyle = r.Dword();
    out->style = r.Dword();
  } else {
    out->style = first | (static_cast<DWORD>(second) << 16);
    out->exStyle = r.Dword();
  }
  const WORD count = r.Word();
  out->x = r.Short();
  out->y = r.Short();
  out->cx = r.Short();
  out->cy = r.Short();
  r.TextOrOrdinal(&out->menu, &ordinal);
  r.TextOrOrdinal(&out->className, &ordinal);
  r.TextOrOrdinal(&out->caption, &ordinal);
  if (out->style & DS_SETFONT) {
    out->pointSize = r.Word();
    if (extended) {
      r.Word();  // weight
      r.Byte();  // italic
      r.Byte();  // character set
    }
    r.TextOrOrdinal(&out->face, &ordinal);
  }
  out->items.clear();
  for (WORD i = 0; i < count; ++i) {
    r.Align4();
    DialogItem item;
    if (extended) {
      r.Dword();  // help id
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = extended ? r.Dword() : r.Word();
    WORD classOrdinal = 0;
    r.TextOrOrdinal(&item.className, &classOrdinal);
    if (classOrdinal) item.className = ClassOfOrdinal(classOrdinal);
    r.TextOrOrdinal(&item.text, &item.textOrdinal);
    const WORD extra = r.Word();
    r.Skip(extra);
    if (r.Failed()) return false;
    out->items.push_back(item);
  }
  if (r.Failed()) return false;
  if (used) *used = r.Used();
  return true;
}

std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& t) {
  std::vector<BYTE> b;
  auto word = [&](WORD w) {
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(LOWORD(d));
    word(HIWORD(d));
  };
  auto text = [&](const CString& s) {
    for (int i = 0; i < s.GetLength(); ++i) word(static_cast<WORD>(platform::Cp1252ToCodePoint(static_cast<BYTE>(s[i]))));
    word(0);
  };
  dword(t.style);
  dword(t.exStyle);
  word(static_cast<WORD>(t.items.size()));
  for (short v : {t.x, t.y, t.cx, t.cy}) word(static_cast<WORD>(v));
  word(0);  // no menu
  word(0);  // the dialog class
  text(t.caption);
  if (t.style & DS_SETFONT) {
    word(static_cast<WORD>(t.pointSize));
    text(t.face);
  }
  for (const DialogItem& item : t.items) {
    while (b.size() % 4) b.push_back(0);
    dword(item.style);
    dword(item.exStyle);
    for (short v : {item.x, item.y, item.cx, item.cy}) word(static_cast<WORD>(v));
    word(static_cast<WORD>(item.id));
    text(item.className);
    text(item.text);
    word(0);  // no creation data
  }
  return b;
}

DialogTemplate PlatformDialogTemplate(const CString& caption, short cx, short cy) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_DLGMODALFRAME;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.face = "MS Sans Serif";
  t.pointSize = 8;
  return t;
}

void AddDialogItem(DialogTemplate& t, LPCSTR className, LPCSTR text, UINT id, DWORD style, short x, short y,
                   short cx, short cy) {
  DialogItem item;
  item.className = className;
  item.text = text;
  item.id = id;
  item.style = style | WS_CHILD | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  t.items.push_back(item);
}

SIZE TemplateBaseUnits(const DialogTemplate& t) {
  if (t.style & DS_SETFONT) return BaseUnitsOf(DialogFont(t.face, t.pointSize));
  const LONG units = GetDialogBaseUnits();
  return SIZE{LOWORD(units), HIWORD(units)};
}

QFont DialogFont(const CString& face, int pointSize) {
  // Points at the system's 96 pixels per inch, rounded as the system rounds them. The controls draw their
  // texts in the font as a device context draws it (the font engine's): the toolkit's own hinting of an
  // unsmoothed font moves the glyphs off their advances, and blanks after some letters vanish.
  LOGFONT font{};
  font.lfHeight = -std::max(1, (pointSize * 96 + 36) / 72);
  font.lfWeight = FW_NORMAL;
  std::strncpy(font.lfFaceName, face.GetString(), LF_FACESIZE - 1);
  return fonts::ToQFont(fonts::Resolve(font, font.lfHeight));
}

// The system's base units of a font: the average width of the 52 letters, rounded, and the cell height,
// whose ascent and descent the system rounds up each.
SIZE BaseUnitsOf(const QFont& font) {
  const QFontMetricsF metrics(font);
  const int alphabet = static_cast<int>(
      std::lround(metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))));
  const int height = static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
  return SIZE{(alphabet / 26 + 1) / 2, height};
}

DialogState* StateOf(HWND hDlg) {
  WindowRecord* rec = Record(hDlg);
  return rec && rec->className.CompareNoCase("#32770") == 0 ? static_cast<DialogState*>(rec->classData) : nullptr;
}

namespace {

QWidget* CreateDialogWidget(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new DialogState;
  auto* widget = new QWidget(parent);
  // A dialog hears of the pointer moving over it without a button held, as every window does (hover).
  widget->setMouseTracking(true);
  WatchControlColors(hWnd, widget);  // the dialog asks itself for its background (WM_CTLCOLORDLG)
  return widget;
}

void SetDefaultButton(HWND hDlg, UINT id) {
  DialogState* state = StateOf(hDlg);
  if (!state) return;
  auto restyle = [&](UINT buttonId, DWORD style) {
    const HWND button = ::GetDlgItem(hDlg, static_cast<int>(buttonId));
    WindowRecord* rec = Record(button);
    if (!rec || rec->className.CompareNoCase("BUTTON") != 0) return;
    const DWORD type = rec->style & BS_TYPEMASK;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ::SendMessage(button, BM_SETSTYLE, style, TRUE);
  };
  if (state->defId && state->defId != id) restyle(state->defId, BS_PUSHBUTTON);
  state->defId = id;
  restyle(id, BS_DEFPUSHBUTTON);
}

LRESULT DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  DialogState* state = StateOf(hWnd);
  *handled = true;
  switch (message) {
    case DM_GETDEFID:
      return state && state->defId ? MAKELONG(state->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      SetDefaultButton(hWnd, static_cast<UINT>(wParam));
      return TRUE;
    case WM_NEXTDLGCTL: {
      const HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : NextTabStop(hWnd, ::GetFocus(), wParam != 0);
      if (next) ::SetFocus(next);
      return 0;
    }
    case WM_CLOSE: {
      // Closing a dialog is its Cancel command; the command's handler decides whether it ends.
      const HWND cancel = ::GetDlgItem(hWnd, IDCANCEL);
      ::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NCDESTROY:
      // The controls are gone by now: the template's font goes with the dialog.
      if (state && state->font) ::DeleteObject(state->font);
      delete state;
      Record(hWnd)->classData = nullptr;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

const WindowClass kDialogClass{"#32770", &CreateDialogWidget, &DialogProc, false};
const WindowClassRegistrar kDialogRegistrar(&kDialogClass);

}  // namespace

HWND NextTabStop(HWND hDlg, HWND from, bool previous) {
  WindowRecord* rec = Record(hDlg);
  if (!rec) return nullptr;
  const std::vector<HWND>& children = rec->children;
  const int n = static_cast<int>(children.size());
  if (n == 0) return nullptr;
  // The focus may lie in a control's own child (a combo box's edit field): the control counts.
  for (WindowRecord* c = Record(from); c && c->parent && c->parent != hDlg; c = Record(c->parent)) from = c->parent;
  const auto at = std::find(children.begin(), children.end(), from);
  // Without a starting control the search starts before the first control (after the last one backwards).
  const int start = at == children.end() ? (previous ? 0 : n - 1) : static_cast<int>(at - children.begin());
  const int step = previous ? -1 : 1;
  for (int k = 1; k <= n; ++k) {
    const HWND child = children[static_cast<size_t>(((start + k * step) % n + n) % n)];
    WindowRecord* c = Record(child);
    if (c && (c->style & WS_TABSTOP) && !c->widget->isHidden() && c->widget->isEnabled()) return child;
  }
  return nullptr;
}

namespace {

// A dialog of a thread other than the main one: the window and its controls without widgets, initialised
// as any dialog; shown (by the note program) when its template or the dialog asks for it. Positions are
// kept in the system font's base units, since no font is measured here.
HWND CreateHeadlessDialog(CWnd* dialog, const DialogTemplate& t, std::string bytes, HWND hWndParent,
                          LPARAM initParam) {
  auto toPixels = [](int x, int y, int cx, int cy) { return RECT{x * 2, y * 2, (x + cx) * 2, (y + cy) * 2}; };
  const HWND hDlg = CreateWindowRecord(dialog, t.exStyle, "#32770", t.caption, t.style & ~WS_VISIBLE,
                                       toPixels(t.x, t.y, t.cx, t.cy), hWndParent, 0, nullptr);
  if (!hDlg) return nullptr;
  Record(hDlg)->noteTemplate = std::move(bytes);
  for (const DialogItem& item : t.items) {
    if (!CreateWindowRecord(nullptr, item.exStyle, item.className, item.text, item.style | WS_CHILD,
                            toPixels(item.x, item.y, item.cx, item.cy), hDlg, item.id, nullptr)) {
      ::DestroyWindow(hDlg);
      return nullptr;
    }
  }
  Dispatch(hDlg, WM_INITDIALOG, 0, initParam);
  if (!Record(hDlg)) return nullptr;
  if ((t.style & WS_VISIBLE) && !::ShowWindow(hDlg, SW_SHOW) && !Record(hDlg)->noteShown) {
    ::DestroyWindow(hDlg);
    return nullptr;
  }
  return hDlg;
}

}  // namespace

HWND CreateDialogFromTemplate(CWnd* dialog, const void* lpTemplate, HWND hWndParent, LPARAM initParam, DWORD addStyle,
                              DWORD removeStyle) {
  DialogTemplate t;
  size_t used = 0;
  if (!ParseDialogTemplate(lpTemplate, &t, SIZE_MAX, &used)) return nullptr;
  t.style = (t.style & ~removeStyle) | addStyle;
  if (MakesHeadlessWindows()) {
    return CreateHeadlessDialog(dialog, t, std::string(static_cast<const char*>(lpTemplate), used), hWndParent,
                                initParam);
  }
  // Without a font of its own, a dialog uses the system font and its base units.
  const QFont font = (t.style & DS_SETFONT) ? DialogFont(t.face, t.pointSize) : DialogFont("System", 10);
  const SIZE base = TemplateBaseUnits(t);
  auto toPixels = [&](int x, int y, int cx, int cy) {
    return RECT{x * base.cx / 4, y * base.cy / 8, (x + cx) * base.cx / 4, (y + cy) * base.cy / 8};
  };
  const bool child = (t.style & WS_CHILD) != 0;
  RECT rect = toPixels(t.x, t.y, t.cx, t.cy);
  if (!child) {
    // The template gives the client area; the window's frame comes around it.
    AdjustWindowRectEx(&rect, t.style, FALSE, t.exStyle);
    // A pop-up dialog's position is relative to its owner's client area.
    QWidget* owner = WidgetOf(hWndParent);
    const QPoint origin = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    OffsetRect(&rect, origin.x(), origin.y());
  }
  const DWORD style = t.style & ~WS_VISIBLE;
  const HWND hDlg = CreateWindowRecord(dialog, t.exStyle, "#32770", t.caption, style, rect, hWndParent, 0, nullptr);
  if (!hDlg) return nullptr;
  WindowRecord* rec = Record(hDlg);
  DialogState* state = StateOf(hDlg);
  state->base = base;
  rec->widget->setFont(font);
  if (t.style & DS_SETFONT) {
    // The dialog and each of its controls answer WM_GETFONT with the template's font, as the dialog manager
    // sets it; the widgets already draw in it.
    state->font = ::CreateFont(-std::max(1, (t.pointSize * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, t.face.GetString());
    rec->font = state->font;
  }
  if (!child && (t.style & DS_CENTER || (t.x == 0 && t.y == 0))) {
    if (CWnd* wnd = CWnd::FromHandle(hDlg)) wnd->CenterWindow();
  }
  for (const DialogItem& item : t.items) {
    const RECT r = toPixels(item.x, item.y, item.cx, item.cy);
    const HWND control = CreateWindowRecord(nullptr, item.exStyle, item.className, item.text, item.style | WS_CHILD, r,
                                            hDlg, item.id, nullptr);
    if (!control) {
      ::DestroyWindow(hDlg);
      return nullptr;
    }
    if (state->font) Record(control)->font = state->font;
    if (item.className.CompareNoCase("STATIC") == 0 &&
        ((item.style & SS_TYPEMASK) == SS_ICON || (item.style & SS_TYPEMASK) == SS_BITMAP)) {
      ShowTemplatePicture(control, item.textOrdinal ? MAKEINTRESOURCE(item.textOrdinal) : item.text.GetString());
    }
    if (item.className.CompareNoCase("BUTTON") == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
        !state->defId) {
      SetDefaultButton(hDlg, item.id);
    }
  }
  const HWND first = NextTabStop(hDlg, nullptr, false);
  const LRESULT focus = Dispatch(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!Record(hDlg)) return nullptr;
  if (t.style & WS_VISIBLE) ::ShowWindow(hDlg, SW_SHOW);
  if (focus && first && Record(first)) ::SetFocus(first);
  return hDlg;
}

}  // namespace platform::ui

using namespace platform::ui;

// ---------------------------------------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  } else if (lpszTemplateName) {
    m_templateName = lpszTemplateName;
    m_lpszTemplateName = m_templateName.GetString();
  }
}

namespace platform::ui {
const DLGTEMPLATE* FindDialogTemplate(LPCSTR name) {
  if (!name) return nullptr;
  const HINSTANCE module = AfxFindResourceHandle(name, RT_DIALOG);
  HRSRC found = FindResource(module, name, RT_DIALOG);
  return found ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found))) : nullptr;
}
}  // namespace platform::ui

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  if (!lpszTemplateName) return FALSE;
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  const DLGTEMPLATE* t = FindDialogTemplate(lpszTemplateName);
  return t ? CreateIndirect(t, pParentWnd) : FALSE;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  if (m_hWnd || !lpDialogTemplate) return FALSE;
  m_pParentWnd = pParentWnd;
  m_lpDialogInit = lpDialogInit;
  m_bContinueModal = FALSE;
  return CreateDialogFromTemplate(this, lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr, 0) != nullptr;
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  return CreateIndirect(static_cast<LPCDLGTEMPLATE>(hDialogTemplate), pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  if (!lpDialogTemplate) return FALSE;
  m_lpDialogTemplate = lpDialogTemplate;
  m_lpszTemplateName = nullptr;
  m_pParentWnd = pParentWnd;
  m_lpDialogInit = lpDialogInit;
  return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
  if (!hDialogTemplate) return FALSE;
  m_hDialogTemplate = hDialogTemplate;
  m_lpszTemplateName = nullptr;
  m_pParentWnd = pParentWnd;
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  const DLGTEMPLATE* t = m_lpDialogTemplate;
  if (m_lpszTemplateName) t = FindDialogTemplate(m_lpszTemplateName);
  if (!t && m_hDialogTemplate) t = static_cast<const DLGTEMPLATE*>(m_hDialogTemplate);
  if (!t) return -1;
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  if (owner == this) owner = nullptr;
  // The dialog is owned by, and disables, the top-level window that holds the given one (a child window
  // given as parent disables its frame).
  HWND ownerHandle = owner ? owner->m_hWnd : nullptr;
  while (ownerHandle && (::GetWindowLong(ownerHandle, GWL_STYLE) & WS_CHILD)) ownerHandle = ::GetParent(ownerHandle);
  // The window holding the capture gives it up before the dialog opens.
  CancelMode();
  // The window that has the keyboard gets it back when the dialog ends, as the system gives it back on the
  // owner's activation (disabling the owner takes it away from its windows).
  const HWND focus = ::GetFocus();
  const bool disableOwner = ownerHandle && ::IsWindowEnabled(ownerHandle);
  if (disableOwner) ::EnableWindow(ownerHandle, FALSE);
  m_nModalResult = -1;
  m_bContinueModal = TRUE;
  if (CreateDialogFromTemplate(this, t, ownerHandle, reinterpret_cast<LPARAM>(m_lpDialogInit))) {
    RunModalLoop(MLF_SHOWONIDLE);
    if (m_hWnd) ShowWindow(SW_HIDE);
  }
  m_bContinueModal = FALSE;
  if (disableOwner && ::IsWindow(ownerHandle)) ::EnableWindow(ownerHandle, TRUE);
  if (m_hWnd) DestroyWindow();
  if (focus && ::IsWindow(focus) && ::IsWindowVisible(focus) && ::IsWindowEnabled(focus)) ::SetFocus(focus);
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  if (m_bContinueModal) {
    EndModalLoop(nResult);
  } else {
    m_nModalResult = nResult;
    if (m_hWnd) ShowWindow(SW_HIDE);
  }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// The template's DLGINIT data fills the list and combo boxes before the members are exchanged; a dialog
// whose data cannot be applied ends with -1.
BOOL CDialog::OnInitDialog() {
  const BOOL filled = m_lpDialogInit ? ExecuteDlgInit(m_lpDialogInit) : ExecuteDlgInit(m_lpszTemplateName);
  if (!filled) {
    EndDialog(-1);
    return FALSE;
  }
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

void CDialog::SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }

namespace {
void MoveFocus(HWND hDlg, int step) {
  if (const HWND next = platform::ui::NextTabStop(hDlg, ::GetFocus(), step < 0)) ::SetFocus(next);
}

bool IsPushButton(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->className.CompareNoCase("BUTTON") != 0) return false;
  const DWORD type = rec->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}
}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return CWnd::FromHandle(platform::ui::NextTabStop(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious != FALSE));
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  return platform::ui::NextTabStop(hDlg, hCtl, bPrevious != FALSE);
}

void CDialog::NextDlgCtrl() const { MoveFocus(m_hWnd, 1); }
void CDialog::PrevDlgCtrl() const { MoveFocus(m_hWnd, -1); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (!pWndCtrl) return;
  pWndCtrl->SetFocus();
  if (pWndCtrl->GetClassName().CompareNoCase("EDIT") == 0) pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
}

// The dialog keyboard for the keys of the dialog and its controls.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !IsChild(CWnd::FromHandle(pMsg->hwnd))) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

namespace {

bool IsDescendant(HWND ancestor, HWND hWnd) {
  for (HWND h = hWnd; h; h = Record(h) ? Record(h)->parent : nullptr) {
    if (h == ancestor) return true;
  }
  return false;
}

bool IsClass(HWND hWnd, const char* name) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->className.CompareNoCase(name) == 0;
}

bool IsUsable(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && !rec->widget->isHidden() && rec->widget->isEnabled();
}

// Arrows move the focus within the group of a button: from the control with WS_GROUP at or before it to
// the one before the next WS_GROUP. An automatic radio button that gets the focus so is checked.
bool MoveInGroup(HWND hDlg, HWND focus, int step) {
  WindowRecord* rec = Record(hDlg);
  if (!rec || !IsClass(focus, "BUTTON")) return false;
  const std::vector<HWND>& children = rec->children;
  const auto at = std::find(children.begin(), children.end(), focus);
  if (at == children.end()) return false;
  size_t first = static_cast<size_t>(at - children.begin());
  while (first > 0 && !(Record(children[first])->style & WS_GROUP)) --first;
  size_t last = static_cast<size_t>(at - children.begin());
  while (last + 1 < children.size() && !(Record(children[last + 1])->style & WS_GROUP)) ++last;
  const int n = static_cast<int>(last - first + 1);
  int index = static_cast<int>(at - children.begin()) - static_cast<int>(first);
  for (int tries = 0; tries < n; ++tries) {
    index = ((index + step) % n + n) % n;
    const HWND next = children[first + static_cast<size_t>(index)];
    if (!IsUsable(next)) continue;
    ::SetFocus(next);
    if ((Record(next)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) ::SendMessage(next, BM_CLICK, 0, 0);
    return true;
  }
  return true;
}

// The control whose text marks `ch` with "&" (not "&&"): a button is pressed, a label gives the focus to
// the next tab stop after it. False when none has it.
bool DoMnemonic(HWND hDlg, char ch) {
  WindowRecord* rec = Record(hDlg);
  if (!rec) return false;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  const std::vector<HWND> children = rec->children;
  for (size_t i = 0; i < children.size(); ++i) {
    WindowRecord* c = Record(children[i]);
    if (!c || !IsUsable(children[i])) continue;
    const bool label = c->className.CompareNoCase("STATIC") == 0 && !(c->style & SS_NOPREFIX);
    if (!label && c->className.CompareNoCase("BUTTON") != 0) continue;
    const CString& text = c->text;
    bool marked = false;
    for (int k = 0; k + 1 < text.GetLength(); ++k) {
      if (text[k] != '&') continue;
      if (text[k + 1] == '&') {
        ++k;
        continue;
      }
      marked = lower(text[k + 1]) == lower(ch);
      break;
    }
    if (!marked) continue;
    if (label) {
      for (size_t j = i + 1; j < children.size(); ++j) {
        WindowRecord* next = Record(children[j]);
        if (next && (next->style & WS_TABSTOP) && IsUsable(children[j])) {
          ::SetFocus(children[j]);
          break;
        }
      }
    } else {
      ::SetFocus(children[i]);
      ::SendMessage(children[i], BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// The dialog's own answer to Tab, an arrow, Enter or Escape of the focus window: Tab moves through the tab
// stops, an arrow within a group of buttons, Enter presses the focused push button or else the default
// button (IDOK when there is none), Escape is Cancel. False when the key is none of these or an arrow finds
// no group.
bool NavigationKey(HWND hDlg, HWND focus, UINT vk) {
  switch (vk) {
    case VK_TAB:
      MoveFocus(hDlg, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
      return true;
    case VK_LEFT:
    case VK_UP:
      return MoveInGroup(hDlg, focus, -1);
    case VK_RIGHT:
    case VK_DOWN:
      return MoveInGroup(hDlg, focus, 1);
    case VK_RETURN: {
      if (IsPushButton(focus)) {
        ::SendMessage(focus, BM_CLICK, 0, 0);
        return true;
      }
      const DWORD def = static_cast<DWORD>(::SendMessage(hDlg, DM_GETDEFID, 0, 0));
      const UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
      const HWND button = ::GetDlgItem(hDlg, static_cast<int>(id));
      if (button && !::IsWindowEnabled(button)) return true;
      ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return true;
    }
    case VK_ESCAPE: {
      const HWND cancel = ::GetDlgItem(hDlg, IDCANCEL);
      if (cancel && !::IsWindowEnabled(cancel)) return true;
      ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return true;
    }
    default:
      return false;
  }
}

// The keys the focus window keeps for itself (WM_GETDLGCODE) and does not leave to the dialog keyboard.
bool WantsKey(UINT code, UINT vk) {
  if (code & DLGC_WANTALLKEYS) return true;
  switch (vk) {
    case VK_TAB: return (code & DLGC_WANTTAB) != 0;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return (code & DLGC_WANTARROWS) != 0;
    default: return false;
  }
}

thread_local HWND t_keyboardDialog = nullptr;

}  // namespace

namespace platform::ui {

HWND KeyboardDialog() { return t_keyboardDialog; }

void DialogNavigationKey(HWND hDlg, HWND focus, UINT vk) { NavigationKey(hDlg, focus, vk); }

}  // namespace platform::ui

BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !Record(hDlg) || !IsDescendant(hDlg, lpMsg->hwnd)) return FALSE;
  const UINT message = lpMsg->message;
  if (message == WM_KEYDOWN || message == WM_CHAR) {
    // The dialog manager's question to the window the key is for: what it handles itself.
    const UINT code = static_cast<UINT>(::SendMessage(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg)));
    const UINT key = static_cast<UINT>(lpMsg->wParam);
    if (message == WM_KEYDOWN && !WantsKey(code, key) && NavigationKey(hDlg, lpMsg->hwnd, key)) return TRUE;
    // A character that the window does not take (nor a tab it takes) may be a mnemonic.
    const bool taken = (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) || (key == '\t' && (code & DLGC_WANTTAB));
    if (message == WM_CHAR && !taken && key > ' ' && DoMnemonic(hDlg, static_cast<char>(key))) return TRUE;
  } else if (message == WM_SYSCHAR && lpMsg->wParam > ' ' && DoMnemonic(hDlg, static_cast<char>(lpMsg->wParam))) {
    return TRUE;
  }
  // The window's own handling of the key may do the dialog's part itself (a multi-line edit's Tab).
  const HWND previous = std::exchange(t_keyboardDialog, hDlg);
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  t_keyboardDialog = previous;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Dialogs with a dialog procedure.

namespace {
class ProcDialog : public CDialog {
 public:
  explicit ProcDialog(DLGPROC proc) : m_proc(proc) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const HWND self = m_hWnd;
    const INT_PTR taken = m_proc ? m_proc(self, message, wParam, lParam) : FALSE;
    if (message == WM_INITDIALOG) return taken;
    if (taken) return taken;
    if (!Record(self)) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
  }
  // OK and Cancel end the dialog only through the procedure's EndDialog.
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override {
    if (m_modeless) delete this;
  }
  bool m_modeless = false;

 private:
  DLGPROC m_proc;
};
}  // namespace

INT_PTR DialogBoxIndirectParam(HINSTANCE, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  ProcDialog dialog(lpDialogFunc);
  dialog.InitModalIndirect(hDialogTemplate, CWnd::FromHandle(hWndParent), reinterpret_cast<void*>(dwInitParam));
  if (!hWndParent) dialog.m_pParentWnd = nullptr;
  return dialog.DoModal();
}

INT_PTR DialogBoxIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  return DialogBoxIndirectParam(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, 0);
}

HWND CreateDialogIndirect(HINSTANCE, LPCDLGTEMPLATE lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  auto* dialog = new ProcDialog(lpDialogFunc);
  dialog->m_modeless = true;
  const HWND h = CreateDialogFromTemplate(dialog, lpTemplate, hWndParent, 0);
  if (!h) delete dialog;
  return h;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(hDlg));
  if (!dialog) return FALSE;
  dialog->EndDialog(static_cast<int>(nResult));
  return TRUE;
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  return ::SetWindowText(::GetDlgItem(hDlg, nIDDlgItem), lpString);
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  return static_cast<UINT>(::GetWindowText(::GetDlgItem(hDlg, nIDDlgItem), lpString, cchMax));
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  const HWND button = ::GetDlgItem(hDlg, nIDButton);
  if (!button) return FALSE;
  ::SendMessage(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return static_cast<UINT>(::SendMessage(::GetDlgItem(hDlg, nIDButton), BM_GETCHECK, 0, 0));
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(::GetDlgItem(hDlg, nIDDlgItem), Msg, wParam, lParam);
}

// The system font's base units at 96 pixels per inch, as the system reported them.
LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  DialogState* state = StateOf(hDlg);
  if (!state || !lpRect) return FALSE;
  lpRect->left = lpRect->left * state->base.cx / 4;
  lpRect->right = lpRect->right * state->base.cx / 4;
  lpRect->top = lpRect->top * state->base.cy / 8;
  lpRect->bottom = lpRect->bottom * state->base.cy / 8;
  return TRUE;
}

BOOL CWnd::CreateDlgIndirect(const void* lpDialogTemplate, CWnd* pParentWnd, HINSTANCE) {
  if (m_hWnd || !lpDialogTemplate) return FALSE;
  return CreateDialogFromTemplate(this, lpDialogTemplate, pParentWnd ? pParentWnd->m_hWnd : nullptr, 0) != nullptr;
}

namespace {
// The list and combo box messages as DLGINIT records name them (their 16-bit values; the last one is the
// extended combo box's insertion).
constexpr WORD kDlgInitListAdd = 0x0401, kDlgInitComboAdd = 0x0403, kDlgInitComboExInsert = 0x1234;

// Runs the records in [data, data + size); size is unbounded for data handed over in memory, which ends at
// the zero control id as the resource's does.
BOOL RunDlgInit(CWnd* wnd, const BYTE* data, size_t size) {
  auto word = [&](size_t at) { return static_cast<WORD>(data[at] | (data[at + 1] << 8)); };
  BOOL ok = TRUE;
  size_t at = 0;
  while (at + 2 <= size) {
    const WORD id = word(at);
    if (id == 0) break;
    if (at + 8 > size) return FALSE;
    const WORD message = word(at + 2);
    const DWORD length = static_cast<DWORD>(word(at + 4)) | (static_cast<DWORD>(word(at + 6)) << 16);
    at += 8;
    if (length > size - at) return FALSE;
    const auto* text = reinterpret_cast<LPCSTR>(data + at);
    // The string must end inside its record.
    const bool terminated = length > 0 && std::memchr(text, 0, length) != nullptr;
    if (message == kDlgInitListAdd || message == kDlgInitComboAdd) {
      const HWND control = ::GetDlgItem(wnd->m_hWnd, id);
      const UINT add = message == kDlgInitListAdd ? LB_ADDSTRING : CB_ADDSTRING;
      if (!control || !terminated || ::SendMessage(control, add, 0, reinterpret_cast<LPARAM>(text)) < 0) ok = FALSE;
    } else if (message == kDlgInitComboExInsert) {
      const HWND control = ::GetDlgItem(wnd->m_hWnd, id);
      COMBOBOXEXITEM item{CBEIF_TEXT, -1, const_cast<LPSTR>(text), 0, 0, 0, 0, 0, 0};
      if (!control || !terminated || ::SendMessage(control, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)) < 0) {
        ok = FALSE;
      }
    }
    at += length;
  }
  return ok;
}
}  // namespace

BOOL CWnd::ExecuteDlgInit(LPCSTR lpszResourceName) {
  if (!lpszResourceName) return TRUE;
  const HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_DLGINIT);
  HRSRC found = FindResource(module, lpszResourceName, RT_DLGINIT);
  if (!found) return TRUE;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return data ? RunDlgInit(this, data, SizeofResource(module, found)) : TRUE;
}

BOOL CWnd::ExecuteDlgInit(LPVOID lpResource) {
  return lpResource ? RunDlgInit(this, static_cast<const BYTE*>(lpResource), static_cast<size_t>(-1)) : TRUE;
}
