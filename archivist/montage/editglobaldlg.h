// CEditGlobalDialog: creates, changes or shows one global formula ("Makro") of a reformatted montage. The
// user types the name and the formula, or builds the formula from the recording channels (operands: the
// channel's first electrode) with operator, parenthesis and average buttons. The editor does not parse the
// formula: the montage compiles it on OK and the editor reports a refusal.
//
// Edit changes the montage only on OK (AddGlobal for a new global, CarryChangeGlobal for an existing one,
// which may rewrite display channels that use the global). The caller prints after the dialog when
// IsPrintRequired says so.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "platform/ui/control.h"

#define IDD_EDITGLOBALS 16393
#define IDC_GLOBAL_FORMULA 21688
#define IDC_GLOBAL_MINUS 21690
#define IDC_GLOBAL_PLUS 21691
#define IDC_GLOBAL_DIVIDE 21692
#define IDC_GLOBAL_MULTIPLY 21693
#define IDC_GLOBAL_LPARA 21694
#define IDC_GLOBAL_RPARA 21695
#define IDC_GLOBAL_NAME 21697
#define IDC_GLOBAL_OPERANDS 21698
#define IDC_GLOBAL_CLEAR 21700
#define IDC_GLOBAL_SELECT_ALL 21701
#define IDC_GLOBAL_REMOVE_ALL 21702
#define IDC_GLOBAL_AVERAGE 21703
#define IDC_GLOBAL_PRINTPREVIEW 21790
#define IDC_GLOBAL_HELP 22035

class CReformatedMontage;

class CEditGlobalDialog : public CArchivistDialog {
 public:
  // Names hold at most this many characters.
  static constexpr int kMaxNameLength = 8;
  // At most this many selected operands go into one operation.
  static constexpr int kMaxOperands = 128;

  explicit CEditGlobalDialog(CWnd* parent = nullptr);
  ~CEditGlobalDialog() override;

  // A new global for index < 0, else global `index` of the montage. 1 when the dialog ended with OK: the
  // montage then holds the global. updateLabels goes to CarryChangeGlobal; printAllowed offers the print
  // preview.
  int Edit(CReformatedMontage* montage, int index, int updateLabels, int printAllowed);
  // Global `index` read-only, without print preview (and without help when disableHelp); nothing at all for
  // index < 0.
  void Show(const CReformatedMontage* montage, int index, int disableHelp);
  int IsPrintRequired() const { return m_bPrintRequired; }
  // 1 when the name begins with a letter (a-z, A-Z) and holds letters and digits only.
  static int ValidateGlobalName(CString name);

  // An operator: inserted alone at the formula's caret with fewer than two operands selected, else joining
  // the selected operands (ComputeFormula).
  void DisplayFormula(const char* op);
  // Inserts the selected operands joined by op at the caret and clears the operand selection; an operand
  // "ERROR" is left out with the operator behind it.
  void ComputeFormula(const char* op);
  // The text operand `index` puts into the formula: its channel's first electrode; "ERROR" when there is no
  // such channel.
  const char* GetSelectedElectrodesName(int index);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnMinus();
  afx_msg void OnPlus();
  afx_msg void OnMultiply();
  afx_msg void OnDivide();
  afx_msg void OnLpara();
  afx_msg void OnRpara();
  afx_msg void OnDblClkOperands();
  afx_msg void OnChangeOperands();
  afx_msg void OnChangeGlobalname();
  afx_msg void OnChangeFormula();
  afx_msg void OnClear();
  afx_msg void OnPrintpreview();
  afx_msg void OnSelectAllOperands();
  afx_msg void OnRemoveAllOperands();
  afx_msg void OnAverageOperands();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // Marks the dialog changed, enables OK when name and formula are given, and the buttons that depend on
  // the texts and the operand selection.
  void SetFlagOfChanging();
  void EnableControls();
  void Operator(const char* op);
  int SelectedOperands(int* rows) const;
  CString Name() const;
  CString Formula() const;

  const CReformatedMontage* m_pMontage = nullptr;
  // The same montage when it may be changed (Edit); null for Show.
  CReformatedMontage* m_pEditable = nullptr;
  int m_nIndex = -1;
  int m_bNew = 1;
  int m_bReadOnly = 0;
  int m_bHelpDisabled = 0;
  int m_bChanged = 0;
  int m_bPrintRequired = 0;
  int m_bUpdateLabels = 0;
  int m_bPrintAllowed = 0;
  // Text changes made while the dialog fills its controls are no changes of the user.
  int m_bLoading = 0;
  CString m_strNameAtOpening;
  CEditFileName m_name;
  CEdit m_formula;
  CListBox m_operands;
};
