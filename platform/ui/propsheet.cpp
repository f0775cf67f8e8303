// Property sheets and wizards over dialog windows: the sheet is a dialog built at run time, its pages are
// child dialogs made from their templates the first time they are shown.
#include "platform/ui/propsheet.h"

#include <algorithm>

#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frameids.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/windowplace.h"

using namespace platform::ui;

namespace {

// Runs a set of page dialogs inside one sheet window, either as tabs or as the steps of a wizard.
// DoModal or Create builds an empty dialog template in memory; OnInitDialog then measures the
// pages' templates, Layout makes the controls, and Activate creates and shows the start page.
// Button commands arrive in OnCommand and tab changes in OnNotify, which lead to Activate, Apply
// or Finish. These paths share the page list and the active index, and a page's position in the
// list is also its tab's index. A page that has no window is left out of applying and resetting.
const UINT kTabControlId = 0x3020;
const int kSheetMargin = 7;
const int kButtonWidth = 75;
const int kButtonHeight = 23;
// Height kept free for the tabs above the page. Layout and Activate both add it to the margin, so
// the page area and the page's position agree.
const int kTabRow = 24;

// The page's size in pixels, from its template and the base units of the template's font.
SIZE PageSizeOf(const DLGTEMPLATE* t) {
  DialogTemplate parsed;
  if (!t || !ParseDialogTemplate(t, &parsed)) return SIZE{0, 0};
  // Template sizes are in dialog units, a quarter of the base width and an eighth of the base
  // height. With base units of 6 by 13, a template of 200 by 100 gives 200*6/4 = 300 and 100*13/8
  // = 162 pixels, rounded down. A missing or unreadable template counts as 0 by 0.
  const SIZE base = TemplateBaseUnits(parsed);
  return SIZE{parsed.cx * base.cx / 4, parsed.cy * base.cy / 8};
}

HWND MakeButton(HWND parent, UINT id, LPCSTR text, const RECT& rect, bool visible) {
  return CreateWindowRecord(nullptr, 0, "BUTTON", text,
                            WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0), rect, parent, id,
                            nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CPropertyPage

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
  if (nIDCaption) {
    m_strCaption.LoadString(nIDCaption);
    // The flag makes GetCaption use the loaded string; with an id of 0 it stays off and the
    // template's caption is used.
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName) {
  if (nIDCaption) {
    m_strCaption.LoadString(nIDCaption);
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

const DLGTEMPLATE* CPropertyPage::Template() const {
  return m_lpDialogTemplate ? m_lpDialogTemplate : FindDialogTemplate(m_lpszTemplateName);
}

CString CPropertyPage::GetCaption() const {
  // A title set in m_psp wins over the string loaded by the constructor, but it counts only while
  // PSP_USETITLE is set.
  if (m_psp.dwFlags & PSP_USETITLE) return m_psp.pszTitle ? CString(m_psp.pszTitle) : m_strCaption;
  DialogTemplate parsed;
  return ParseDialogTemplate(Template(), &parsed) ? parsed.caption : CString();
}

BOOL CPropertyPage::OnSetActive() {
  // Skips the transfer once after the page is made; on later visits the controls are refreshed
  // from the members, which other pages may have changed meanwhile. DoModal sets the flag again
  // for its next run.
  if (m_bFirstSetActive) {
    m_bFirstSetActive = false;
    return TRUE;
  }
  UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bModified = false;
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // A page with its own OK or Cancel button keeps that command. Otherwise it goes to the sheet,
  // because the page's own OnOK and OnCancel do nothing and the key press would be lost.
  if ((id == IDOK || id == IDCANCEL) && !::GetDlgItem(m_hWnd, static_cast<int>(id)) && m_pSheet && m_pSheet->m_hWnd) {
    m_pSheet->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bModified = bChanged != FALSE;
  if (m_pSheet && m_pSheet->m_hWnd && !m_pSheet->IsWizard()) {
    const auto& pages = m_pSheet->m_pages;
    // Apply depends on all the pages: clearing the mark on one leaves the button enabled while
    // another is still changed. A wizard has no such button.
    const bool any = std::any_of(pages.begin(), pages.end(), [](CPropertyPage* p) { return p->m_bModified; });
    ::EnableWindow(::GetDlgItem(m_pSheet->m_hWnd, ID_APPLY_NOW), any);
  }
}

// ---------------------------------------------------------------------------------------------------------
// CPropertySheet

IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_strCaption.LoadString(nIDCaption);
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) : m_strCaption(pszCaption) {
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

CPropertySheet::~CPropertySheet() {
  // The pages are not owned and may live on, so their pointer back is cleared; OnCommand and
  // SetModified would otherwise follow it to a sheet that is gone. Pages still in the list are
  // written to here, so they have to exist or be taken out with RemovePage first.
  for (CPropertyPage* page : m_pages) page->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  // A null page or one already in the list is ignored, so a page has a single index.
  if (!pPage || GetPageIndex(pPage) >= 0) return;
  pPage->m_pSheet = this;
  m_pages.push_back(pPage);
  // Before the window exists the list is enough, since Layout makes the tabs from it. Later the
  // tab is appended here, to keep tab and page indexes equal.
  if (m_hWnd && !IsWizard()) {
    CString caption = pPage->GetCaption();
    TCITEM item{TCIF_TEXT, 0, 0, caption.GetBuffer(), 0, 0, 0};
    ::SendMessage(::GetDlgItem(m_hWnd, kTabControlId), TCM_INSERTITEM, m_pages.size() - 1,
                  reinterpret_cast<LPARAM>(&item));
  }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  const int index = GetPageIndex(pPage);
  if (index < 0) return;
  // A neighbour is shown before the active page's window is destroyed: the one before it, or page
  // 1 when page 0 goes.
  if (index == m_active) {
    if (m_pages.size() > 1) Activate(index == 0 ? 1 : index - 1);
  }
  if (pPage->m_hWnd) pPage->DestroyWindow();
  pPage->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  // Pages behind the removed one move down by one. Removing active page 0 of three first activates
  // page 1, which then becomes index 0.
  if (m_active > index) --m_active;
  if (m_hWnd && !IsWizard()) ::SendMessage(::GetDlgItem(m_hWnd, kTabControlId), TCM_DELETEITEM, index, 0);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  // Without a window there is no active page yet, so the start page stands in for it; an index out
  // of range gives null.
  return GetPage(m_hWnd ? m_active : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const { return m_hWnd ? m_active : static_cast<int>(m_psh.nStartPage); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return Activate(nPage);
}

// A page that is not in the list has index -1, which the other overload refuses with FALSE.
BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCSTR lpszText) {
  m_strCaption = lpszText;
  if (m_hWnd) SetWindowText(lpszText);
}

void CPropertySheet::SetFinishText(LPCSTR lpszText) {
  m_finishText = lpszText;
  if (m_hWnd) ::SetWindowText(::GetDlgItem(m_hWnd, ID_WIZFINISH), lpszText);
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
  // Kept even without a window, so that Layout can put the choice into effect once the buttons
  // exist.
  m_wizardButtons = dwFlags;
  if (!m_hWnd || !IsWizard()) return;
  // Either finish flag swaps Next for Finish, but only PSWIZB_FINISH enables it. PSWIZB_BACK with
  // PSWIZB_DISABLEDFINISH gives an enabled Back, a hidden Next and a visible, greyed Finish, which
  // is also the default button.
  const bool finish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  const HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK), next = ::GetDlgItem(m_hWnd, ID_WIZNEXT),
             done = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
  ::EnableWindow(back, (dwFlags & PSWIZB_BACK) != 0);
  ::ShowWindow(next, finish ? SW_HIDE : SW_SHOW);
  ::EnableWindow(next, (dwFlags & PSWIZB_NEXT) != 0);
  ::ShowWindow(done, finish ? SW_SHOW : SW_HIDE);
  ::EnableWindow(done, (dwFlags & PSWIZB_FINISH) != 0);
  SetDefID(finish ? ID_WIZFINISH : ID_WIZNEXT);
}

INT_PTR CPropertySheet::DoModal() {
  if (m_pages.empty()) return -1;
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  t.face = "MS Sans Serif";
  t.pointSize = 8;
  const CPropertyPage* start = GetPage(static_cast<int>(m_psh.nStartPage));
  t.caption = IsWizard() && start && !start->GetCaption().IsEmpty() ? start->GetCaption() : m_strCaption;
  // The template lives in a member because only a pointer into its bytes is handed on, and it must
  // stay valid while the dialog is created from it.
  m_template = BuildDialogTemplate(t);
  InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), m_pParentWnd);
  const INT_PTR result = CDialog::DoModal();
  m_active = -1;
  // The page objects can be used again in another run, where their windows are made anew, so the
  // next activation counts as the first.
  for (CPropertyPage* page : m_pages) page->m_bFirstSetActive = true;
  return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_pages.empty() || m_hWnd) return FALSE;
  DialogTemplate t;
  // A style of -1 stands for the usual visible pop-up frame. DS_SETFONT is added in both cases,
  // since the template carries a font.
  t.style = (dwStyle == static_cast<DWORD>(-1) ? WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE
                                               : dwStyle) |
            DS_SETFONT;
  // WS_EX_CONTROLPARENT lets the Tab key move into the controls of the page, which is a child
  // dialog.
  t.exStyle = dwExStyle | WS_EX_CONTROLPARENT;
  t.face = "MS Sans Serif";
  t.pointSize = 8;
  t.caption = m_strCaption;
  m_template = BuildDialogTemplate(t);
  return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), pParentWnd);
}

BOOL CPropertySheet::OnInitDialog() {
  m_pageSize = SIZE{0, 0};
  for (CPropertyPage* page : m_pages) {
    const SIZE size = PageSizeOf(page->Template());
    // The largest width and the largest height are taken separately, so the area fits each page
    // whatever its shape. This has to come before Layout, which builds on the result.
    m_pageSize.cx = std::max(m_pageSize.cx, size.cx);
    m_pageSize.cy = std::max(m_pageSize.cy, size.cy);
  }
  Layout();
  int start = static_cast<int>(m_psh.nStartPage);
  if (start >= GetPageCount()) start = 0;
  // With no page active, Activate cannot take the start page for the one already shown and return
  // early.
  m_active = -1;
  Activate(start);
  return TRUE;
}

// Places the tab control (or nothing in a wizard), the pages' area and the buttons, and sizes the sheet.
void CPropertySheet::Layout() {
  const bool wizard = IsWizard();
  const int top = wizard ? kSheetMargin : kSheetMargin + kTabRow;
  // For pages of 300 by 162, a tabbed sheet gets top 31, width 322, buttons at 208 and height 238;
  // a wizard gets 7, 314, 183 and 213. The extra 8 pixels leave room between the page and the tab
  // control's border.
  const int width = m_pageSize.cx + 2 * kSheetMargin + (wizard ? 0 : 8);
  const int buttonsTop = top + m_pageSize.cy + (wizard ? 2 * kSheetMargin : kSheetMargin + 8);
  const int height = buttonsTop + kButtonHeight + kSheetMargin;
  if (!wizard) {
    const RECT tabRect{kSheetMargin, kSheetMargin, width - kSheetMargin, buttonsTop - kSheetMargin};
    const HWND tab = CreateWindowRecord(nullptr, 0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, tabRect,
                                        m_hWnd, kTabControlId, nullptr);
    for (size_t i = 0; i < m_pages.size(); ++i) {
      CString caption = m_pages[i]->GetCaption();
      TCITEM item{TCIF_TEXT, 0, 0, caption.GetBuffer(), 0, 0, 0};
      ::SendMessage(tab, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
    }
  }
  bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
  for (CPropertyPage* page : m_pages) help = help || (page->m_psp.dwFlags & PSP_HASHELP);
  struct Button {
    UINT id;
    LPCSTR text;
    bool visible;
  };
  std::vector<Button> buttons;
  if (wizard) {
    // The literal is split after the escape because the c that follows is a hexadecimal digit and
    // would be read as part of it.
    buttons = {{ID_WIZBACK, "< &Zur\xFC" "ck", true},
               {ID_WIZNEXT, "&Weiter >", true},
               {IDCANCEL, "Abbrechen", true}};
  } else {
    buttons = {{IDOK, "OK", true}, {IDCANCEL, "Abbrechen", true}};
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, "\xDC&" "bernehmen", true});
  }
  if (help) buttons.push_back({IDHELP, "Hilfe", true});
  // Aligns the row to the right; the final 6 takes back the gap after the last button. With width
  // 322 and three buttons, x is 322 - 7 - 243 + 6 = 78, and the last button ends at 315, one
  // margin from the edge.
  int x = width - kSheetMargin - static_cast<int>(buttons.size()) * (kButtonWidth + 6) + 6;
  for (const Button& b : buttons) {
    const RECT r{x, buttonsTop, x + kButtonWidth, buttonsTop + kButtonHeight};
    MakeButton(m_hWnd, b.id, b.text, r, b.visible);
    // Finish takes Next's place when a page asks for it.
    if (b.id == ID_WIZNEXT) {
      // Made hidden on the same rectangle as Next and not counted in the row; SetWizardButtons
      // shows one of the two.
      MakeButton(m_hWnd, ID_WIZFINISH, m_finishText.IsEmpty() ? "Fertig stellen" : m_finishText.GetString(), r, false);
    }
    x += kButtonWidth + 6;
  }
  if (!wizard) ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
  // The layout is in client coordinates, so the frame and caption are added before the window is
  // sized.
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
  SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  if (!(GetStyle() & WS_CHILD)) CenterWindow();
  // Comes last because it looks up the buttons made above.
  if (wizard) SetWizardButtons(m_wizardButtons);
}

// Shows the page (creating it the first time) in place of the active one; its OnSetActive runs.
bool CPropertySheet::Activate(int index) {
  CPropertyPage* page = GetPage(index);
  // The old page is not asked here: callers that must respect its refusal call OnKillActive first,
  // as OnCommand and OnNotify do. SetActivePage switches without asking.
  if (!page || !m_hWnd) return false;
  if (index == m_active) return true;
  if (!page->m_hWnd) {
    const DLGTEMPLATE* t = page->Template();
    if (!t) return false;
    // A page template may describe a window of its own. These styles are dropped so that it
    // becomes a plain child, and without WS_VISIBLE it does not appear before it is placed.
    const DWORD remove = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | DS_CENTER;
    if (!CreateDialogFromTemplate(page, t, m_hWnd, 0, WS_CHILD | DS_CONTROL, remove)) return false;
    const int top = IsWizard() ? kSheetMargin : kSheetMargin + kTabRow;
    const int left = IsWizard() ? kSheetMargin : kSheetMargin + 4;
    page->SetWindowPos(nullptr, left, top, m_pageSize.cx, m_pageSize.cy, SWP_NOZORDER);
  }
  if (CPropertyPage* old = GetPage(m_active); old && old->m_hWnd) old->ShowWindow(SW_HIDE);
  // Set before OnSetActive runs, so that a page asking the sheet for the active page there finds
  // itself.
  m_active = index;
  if (!IsWizard()) ::SendMessage(::GetDlgItem(m_hWnd, kTabControlId), TCM_SETCURSEL, index, 0);
  if (IsWizard() && !page->GetCaption().IsEmpty()) SetWindowText(page->GetCaption());
  page->ShowWindow(SW_SHOW);
  page->OnSetActive();
  return true;
}

int CPropertySheet::IndexOfTemplate(LRESULT id) const {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    // When several pages share a template, the first one is found.
    if (static_cast<LRESULT>(m_pages[i]->GetTemplateId()) == id) return static_cast<int>(i);
  }
  return -1;
}

// OK and Apply: the active page lets itself be left, then every page made so far applies.
bool CPropertySheet::Apply() {
  CPropertyPage* active = GetPage(m_active);
  // Reads the active page's controls into its members before any OnApply uses them; a refusal
  // leaves all pages unapplied.
  if (active && !active->OnKillActive()) return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->m_hWnd && !m_pages[i]->OnApply()) {
      // Brings the refusing page to the front. Pages before it have already applied and are not
      // undone.
      Activate(static_cast<int>(i));
      return false;
    }
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
  return true;
}

void CPropertySheet::Finish(int result) { EndDialog(result); }

void CPropertySheet::OnOK() {
  if (Apply()) Finish(IDOK);
}

// Cancel (and closing the sheet): the active page may refuse; every page made so far is reset.
void CPropertySheet::OnCancel() {
  CPropertyPage* active = GetPage(m_active);
  // Only OnQueryCancel is asked, not OnKillActive, so cancelling neither reads the controls back
  // nor fails on invalid input.
  if (active && !active->OnQueryCancel()) return;
  for (CPropertyPage* page : m_pages) {
    if (page->m_hWnd) page->OnReset();
  }
  Finish(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  CPropertyPage* active = GetPage(m_active);
  switch (LOWORD(wParam)) {
    case ID_WIZNEXT:
    case ID_WIZBACK: {
      if (!active) return TRUE;
      const bool next = LOWORD(wParam) == ID_WIZNEXT;
      const LRESULT to = next ? active->OnWizardNext() : active->OnWizardBack();
      if (to == -1) return TRUE;
      // 0 means the neighbour and other values are looked up as template ids. From page 2, Next
      // with 0 leads to page 3 and Back to page 1. An unknown id gives -1, and a target outside
      // the list leaves the page where it is.
      const int target = to == 0 ? m_active + (next ? 1 : -1) : IndexOfTemplate(to);
      if (target < 0 || target >= GetPageCount()) return TRUE;
      // Asked only once a valid target is known, so a press that leads nowhere does not read the
      // page's controls. Back asks as well as Next.
      if (!active->OnKillActive()) return TRUE;
      Activate(target);
      return TRUE;
    }
    case ID_WIZFINISH:
      // OnWizardFinish alone decides here; neither OnKillActive nor OnApply runs, so a page that
      // needs its controls read does it there.
      if (active && active->OnWizardFinish()) Finish(ID_WIZFINISH);
      return TRUE;
    case ID_APPLY_NOW:
      Apply();
      return TRUE;
    case IDHELP:
      if (active) active->SendMessage(WM_COMMAND, ID_HELP, 0);
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == kTabControlId) {
    if (header->code == TCN_SELCHANGING) {
      // A result of TRUE stops the tab control from changing its selection, so a page that refuses
      // to be left keeps its tab. TCN_SELCHANGE then does not follow.
      CPropertyPage* active = GetPage(m_active);
      *pResult = active && !active->OnKillActive();
      return TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
      // The tab control has already moved its selection, and the old page agreed during
      // TCN_SELCHANGING, so the page is only switched.
      Activate(static_cast<int>(::SendMessage(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CPropertySheet::PressButton(int nButton) {
  // Indexed by the PSBTN_* values, so the order must match them: PSBTN_OK is 3 and gives IDOK. The
  // command takes the same way as a real click, refusals by the page included.
  static const UINT kCommands[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
  if (nButton < 0 || nButton >= static_cast<int>(sizeof kCommands / sizeof kCommands[0]) || !m_hWnd) return;
  SendMessage(WM_COMMAND, MAKEWPARAM(kCommands[nButton], BN_CLICKED), 0);
}
