// The trace view's print dialogs: CMyPrintDialog runs the program's own print dialog CPrintDlg (dialog
// 186) in place of the common one, and prints from the preview with the choices made before it without
// asking again.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/printdlg.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CMyPrintDialog : public CPrintDialog {
 public:
  CMyPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd);

  // IDOK when a printer context was made (m_pd.hDC), IDCANCEL otherwise; 0 when there is no printer.
  INT_PTR DoModal() override;

  // The printers to choose from (PRINTER_INFO_4 records and what they point at): FALSE when they cannot
  // be listed.
  using Enumeration = BOOL (*)(std::vector<BYTE>* buffer, DWORD* count);
  // The installed printers: the print system's, then the PDF printer.
  static BOOL EnumerateInstalled(std::vector<BYTE>* buffer, DWORD* count);
  // Tests: another list of printers (null: the installed ones again).
  static void SetEnumerationForTesting(Enumeration enumeration);

 private:
  INT_PTR RunPrintDialog(PRINTER_INFO_4* printers, DWORD count);
  INT_PTR PrintFromPreview();
  // A printer context from the data block: IDOK, or IDCANCEL when none could be made.
  INT_PTR MakeContext();
};

class CPrintDlg : public CDialog {
 public:
  static constexpr UINT IDD = 186;
  static constexpr int kPreview = 2240, kPrinter = 2241, kProperties = 2242, kSelection = 2243, kPages = 2244,
                       kPageCount = 2245, kStatus = 2247, kWhere = 2248, kComment = 2249, kType = 2251,
                       kToFile = 2252, kCopies = 1004, kSpin = 2310;
  static constexpr UINT kMaxCount = 999;

  // `printer` is shown first; `printers` (not owned) are the ones offered.
  CPrintDlg(const CString& printer, PRINTER_INFO_4* printers, DWORD count, CWnd* parent = nullptr);

  // Runs the dialog on the caller's data block; TRUE when it ended with OK. `*pbPreview` is 1 after
  // "Pre&view"; `chosen` receives the printer named on OK or "Pre&view".
  BOOL Run(PRINTDLG* pd, BOOL* pbPreview, CString& chosen);
  BOOL IsPropertiesUsed() const { return m_bPropertiesUsed; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnPrinterChange();
  afx_msg void OnSelection();
  afx_msg void OnPageRange();
  afx_msg void OnProperties();
  afx_msg void OnPreview();
  DECLARE_MESSAGE_MAP()

 private:
  // Driver, port and comment of the printer; FALSE when it cannot be opened or read.
  BOOL ShowPrinter(const CString& name);
  void UseSelection(BOOL selection);
  // OK's checks and the data block's range, flags and copies; FALSE (dialog stays) on a number outside
  // 1..999.
  BOOL TakeChoices();

  CButton m_checkToFile;
  CComboBox m_comboPrinter;
  CSpinButtonCtrl m_spinCopies;
  UINT m_nPages = 1;
  UINT m_nCopies = 1;
  PRINTDLG* m_pPD = nullptr;
  BOOL m_bSelection = 0;
  CString m_strPrinter;
  PRINTER_INFO_4* m_pPrinters;
  DWORD m_nPrinters;
  BOOL* m_pbPreview = nullptr;
  CString m_strChosen;
  BOOL m_bPropertiesUsed = 0;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
