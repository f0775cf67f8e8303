// Dialogs: CDialog (modal with a nested message loop, or modeless) from a dialog template in a module's
// resources or built in memory, dialog data exchange (DDX/DDV), and the system's message box.
//
// Templates use the system's layout (DLGTEMPLATE, or DLGTEMPLATEEX when it starts with version 1 and
// signature 0xFFFF): positions and sizes in dialog units, UTF-16 texts, controls named by class ordinal
// (0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box) or class name.
// Dialog units become pixels with the base units of the template's font: x * baseX / 4, y * baseY / 8.
#pragma once

#include "platform/base/exceptions.h"
#include "platform/ui/window.h"

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef DLGTEMPLATE* LPDLGTEMPLATE;

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

class CDataExchange;

// The controls' and the dialog's Create take their own arguments and hide CWnd's general Create on
// purpose, as the framework's do; clang's warning about hidden overloaded virtual functions is silenced for
// these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

  // Modeless: the template is found by the resource search (AfxFindResourceHandle); FALSE when it is missing.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  BOOL CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);

  // Modal: IDOK, IDCANCEL or EndDialog's value; -1 when the template is missing or the dialog cannot be
  // created.
  virtual INT_PTR DoModal();
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  BOOL InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd = nullptr);
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  DWORD GetDefID() const;
  void SetDefID(UINT nID);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The template id the dialog was made from (0 for a named or in-memory template).
  UINT GetTemplateId() const { return m_nIDHelp; }

  UINT m_nIDHelp = 0;
  LPCSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  HGLOBAL m_hDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  void* m_lpDialogInit = nullptr;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_templateName;
};

// Creates a dialog window for the object from a template; the core of CreateIndirect and DoModal.
HWND QmCreateDialogIndirect(CDialog* dialog, LPCDLGTEMPLATE lpTemplate, HWND hWndParent, LPARAM initParam);
// The system's dialog functions without a dialog object; DialogBoxIndirect runs a modal loop with the
// dialog procedure.
INT_PTR DialogBoxIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent, DLGPROC lpDialogFunc);
INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);

// The base units of the system font (low word the width, high word the height), as dialogs without a
// font of their own use them.
LONG GetDialogBaseUnits();
// Dialog units to pixels for a dialog window.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);

// ---------------------------------------------------------------------------------------------------------
// Data exchange.

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;

  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Gives the focus back to the last prepared control (selecting an edit's text) and throws CUserException.
  [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value is the index of the checked button in the group that starts at nIDC (-1 for none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
// Attaches the control window to the object the first time (the object then receives its messages).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);

// ---------------------------------------------------------------------------------------------------------
// Message boxes.

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_TYPEMASK 0x0000000F
#define MB_ICONHAND 0x00000010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFMASK 0x00000F00
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000

// Handles a message for the dialog or one of its controls as the dialog keyboard does: Tab and Shift+Tab
// move the focus through the tab stops, arrows within a group of buttons, Enter presses the focused push
// button or the default one, Escape is IDCANCEL, Alt with a letter (or a letter typed into a control that
// does not take characters) the control that marks it with "&". Before it treats a key so, it asks the
// window the key is for (WM_GETDLGCODE): a window answering DLGC_WANTTAB gets Tab, DLGC_WANTARROWS the
// arrows, DLGC_WANTCHARS the characters, DLGC_WANTALLKEYS every key. Other messages for the dialog are
// translated and dispatched. TRUE when the message was for the dialog (it is handled then); FALSE for
// other windows' messages.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
// The tab stop after (or before) hCtl in the dialog's tab order, as CWnd::GetNextDlgTabItem.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
#define IsDialogMessageA IsDialogMessage

// A modal box with the text, the caption (the application's name when null) and the buttons of the type;
// returns the id of the button pressed (IDOK, IDCANCEL, IDYES, ...). Escape answers IDCANCEL when the box
// has a Cancel button (IDNO for Yes/No is not given by Escape; the box then stays open).
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// The system beep, played through the sound output; tests read what was asked for through the test driver.
BOOL MessageBeep(UINT uType);
// A tone of this frequency (Hz) and duration (ms), played and recorded like MessageBeep; returns after it.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
