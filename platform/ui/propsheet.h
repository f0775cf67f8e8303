// Property sheets and wizards: a sheet window holding pages, each page a child dialog made from its own
// template when it is first shown. The sheet is every page's parent window.
//
// A tabbed sheet has OK, Cancel, Apply (and Help when a page or the sheet asks for it); a wizard has
// Back, Next, Finish and Cancel, chosen by the active page through SetWizardButtons. Closing the sheet
// (WM_CLOSE) is its Cancel. DoModal answers IDOK, IDCANCEL or ID_WIZFINISH.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"

#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

// PressButton's buttons.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define PSH_HASHELP 0x00000200
#define PSH_WIZARD 0x00000020
#define PSH_NOAPPLYNOW 0x00000080
#define PSP_HASHELP 0x00000020
#define PSP_USETITLE 0x00000008

struct PROPSHEETPAGE {
  DWORD dwSize = sizeof(PROPSHEETPAGE);
  DWORD dwFlags = 0;
  LPCSTR pszTitle = nullptr;
};
struct PROPSHEETHEADER {
  DWORD dwSize = sizeof(PROPSHEETHEADER);
  DWORD dwFlags = 0;
  HWND hwndParent = nullptr;
  LPCSTR pszCaption = nullptr;
  UINT nStartPage = 0;
};

class CPropertySheet;

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  // nIDCaption: a string id that replaces the template's caption (0: the template's).
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);

  // The page became the active one: the first time nothing more, later its controls are filled again
  // from the members (UpdateData(FALSE)). FALSE keeps the previous page.
  virtual BOOL OnSetActive();
  // The page is to be left: its members are read back (UpdateData(TRUE)); FALSE keeps it active.
  virtual BOOL OnKillActive();
  // OK or Apply of the sheet, for every page that exists: OnOK, then TRUE. FALSE keeps the sheet open.
  virtual BOOL OnApply();
  // Cancel of the sheet, for every page that exists: OnCancel.
  virtual void OnReset();
  // Neither ends anything: the sheet ends, not the page.
  void OnOK() override;
  void OnCancel() override;
  // Cancel was pressed; FALSE keeps the sheet open.
  virtual BOOL OnQueryCancel();
  // 0 for the next (previous) page, -1 to stay, or the template id of the page to show.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // FALSE keeps the sheet open.
  virtual BOOL OnWizardFinish();
  // Marks the page changed, which enables Apply.
  void SetModified(BOOL bChanged = TRUE);
  // The caption: the string of nIDCaption or the template's.
  CString GetCaption() const;

  // Enter and Escape in the page (IDOK, IDCANCEL without such a button of the page's own) go to the sheet.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PROPSHEETPAGE m_psp;

 private:
  friend class CPropertySheet;
  const DLGTEMPLATE* Template() const;
  CString m_strCaption;
  CPropertySheet* m_pSheet = nullptr;
  bool m_bFirstSetActive = true;
  bool m_bModified = false;
};

class CPropertySheet : public CDialog {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  // The sheet does not own its pages.
  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Before the sheet exists it chooses the page it opens with.
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCSTR lpszText);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  // PSWIZB_* flags: Back and Next enabled, Finish shown (or shown disabled) in place of Next.
  void SetWizardButtons(DWORD dwFlags);
  void SetFinishText(LPCSTR lpszText);

  INT_PTR DoModal() override;
  // Modeless, over the parent.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
  // Ends the sheet as a button would (IDOK, IDCANCEL, ID_WIZFINISH).
  void PressButton(int nButton);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  PROPSHEETHEADER m_psh;

 protected:
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class CPropertyPage;
  bool Activate(int index);
  bool Apply();
  void Layout();
  int IndexOfTemplate(LRESULT id) const;
  void Finish(int result);

  std::vector<CPropertyPage*> m_pages;
  CString m_strCaption;
  CString m_finishText;
  int m_active = -1;
  DWORD m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  SIZE m_pageSize{0, 0};
  std::vector<BYTE> m_template;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
