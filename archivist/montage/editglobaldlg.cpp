/*
 * Lets the user create, change or just view a global, a named formula over the electrodes of a
 * reformatted montage. Edit and Show set the mode and state first, then run the dialog, whose data
 * exchange fills the fields and the operand list from the montage. Buttons and double clicks
 * insert operators and electrode names at the caret of the formula field and then go through
 * SetFlagOfChanging, which marks the dialog as changed and refreshes the buttons. The montage is
 * written only in OnOK, after the name checks, and a refused entry leaves the dialog open.
 */
#include "archivist/montage/editglobaldlg.h"
#include "archivist/montage/montagenames.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr char kEditGlobalDlgHelpTopic[] = "ARCHIVIST_IDD_EDITGLOBALS";
// Characters a name cannot take (those of file names, and the full stop, semicolon, asterisk and ampersand).
constexpr char kNoOperand[] = "ERROR";

// Messages.
constexpr UINT kNameExists = 23125;
constexpr UINT kNameIsElectrode = 22353;
// Serves as a Format pattern that receives the name, so the text behind it must keep one matching
// string placeholder.
constexpr UINT kNameInvalid = 23539;
constexpr UINT kEditGlobalDlgFormulaRefused = 22243;
constexpr UINT kAskChange = 22332;
constexpr UINT kChannelsChanged = 22325;
constexpr UINT kEditGlobalDlgAskSave = 23133;

// The controls that edit something: disabled when the global is only shown.
constexpr int kEditGlobalDlgEditingControls[] = {IDC_GLOBAL_PRINTPREVIEW, IDC_GLOBAL_NAME,    IDOK,
                                    IDC_GLOBAL_FORMULA,      IDC_GLOBAL_CLEAR,   IDC_GLOBAL_OPERANDS,
                                    IDC_GLOBAL_MINUS,        IDC_GLOBAL_PLUS,    IDC_GLOBAL_MULTIPLY,
                                    IDC_GLOBAL_DIVIDE,       IDC_GLOBAL_LPARA,   IDC_GLOBAL_RPARA,
                                    IDC_GLOBAL_SELECT_ALL,   IDC_GLOBAL_REMOVE_ALL, IDC_GLOBAL_AVERAGE};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

BEGIN_MESSAGE_MAP(CEditGlobalDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_GLOBAL_MINUS, OnMinus)
  ON_BN_CLICKED(IDC_GLOBAL_PLUS, OnPlus)
  ON_BN_CLICKED(IDC_GLOBAL_MULTIPLY, OnMultiply)
  ON_BN_CLICKED(IDC_GLOBAL_DIVIDE, OnDivide)
  ON_BN_CLICKED(IDC_GLOBAL_LPARA, OnLpara)
  ON_BN_CLICKED(IDC_GLOBAL_RPARA, OnRpara)
  ON_LBN_DBLCLK(IDC_GLOBAL_OPERANDS, OnDblClkOperands)
  ON_LBN_SELCHANGE(IDC_GLOBAL_OPERANDS, OnChangeOperands)
  ON_EN_CHANGE(IDC_GLOBAL_NAME, OnChangeGlobalname)
  ON_EN_CHANGE(IDC_GLOBAL_FORMULA, OnChangeFormula)
  ON_BN_CLICKED(IDC_GLOBAL_CLEAR, OnClear)
  ON_BN_CLICKED(IDC_GLOBAL_PRINTPREVIEW, OnPrintpreview)
  ON_BN_CLICKED(IDC_GLOBAL_SELECT_ALL, OnSelectAllOperands)
  ON_BN_CLICKED(IDC_GLOBAL_REMOVE_ALL, OnRemoveAllOperands)
  ON_BN_CLICKED(IDC_GLOBAL_AVERAGE, OnAverageOperands)
  ON_BN_CLICKED(IDC_GLOBAL_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditGlobalDialog::CEditGlobalDialog(CWnd* parent) : CArchivistDialog(IDD_EDITGLOBALS, parent) {
  m_name.SetInvalidChars(montagenames::kRefusedChars);
}

CEditGlobalDialog::~CEditGlobalDialog() = default;

// A negative index means a new global, any other index an existing one. All members are set before
// DoModal because DoDataExchange reads them while the dialog is being built. Returns 1 only when
// the dialog ended with OK.
int CEditGlobalDialog::Edit(CReformatedMontage* montage, int index, int updateLabels, int printAllowed) {
  m_pMontage = m_pEditable = montage;
  m_nIndex = index;
  m_bNew = index < 0;
  m_bReadOnly = m_bChanged = m_bPrintRequired = 0;
  m_bUpdateLabels = updateLabels;
  m_bPrintAllowed = printAllowed;
  m_strNameAtOpening = m_bNew ? "" : montage->GetGlobalName(static_cast<UINT>(index));
  return DoModal() == IDOK ? 1 : 0;
}

void CEditGlobalDialog::Show(const CReformatedMontage* montage, int index, int disableHelp) {
  if (index < 0) return;
  m_pMontage = montage;
  // With no editable montage OnOK returns at once, so nothing can be written through the const
  // montage passed here.
  m_pEditable = nullptr;
  m_nIndex = index;
  m_bNew = 0;
  m_bReadOnly = 1;
  m_bHelpDisabled = disableHelp;
  m_bChanged = m_bPrintRequired = m_bPrintAllowed = 0;
  m_strNameAtOpening = montage->GetGlobalName(static_cast<UINT>(index));
  DoModal();
}

// Accepts an ASCII letter followed by ASCII letters or digits: "G1" passes, while "1G", "A-B" and
// an empty name fail. This keeps operators and brackets out of names. Length is not checked here;
// the name field limits it.
int CEditGlobalDialog::ValidateGlobalName(CString name) {
  if (name.IsEmpty() || !IsAsciiLetter(name[0])) return 0;
  for (int i = 1; i < name.GetLength(); ++i) {
    const char c = name[i];
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9')) return 0;
  }
  return 1;
}

// The list row is used directly as the channel number, so the operand list must stay in channel
// order. The list shows channel labels, but formulas receive the electrode name returned here.
// Without a recording montage, or for a row out of range, the result is kNoOperand.
const char* CEditGlobalDialog::GetSelectedElectrodesName(int index) {
  const CRecordingMontage* recording = m_pMontage ? m_pMontage->GetRecordingMontage() : nullptr;
  if (!recording || index < 0 || static_cast<UINT>(index) >= recording->GetNumChannels()) return kNoOperand;
  return recording->GetElectrodeName1(static_cast<UINT>(index));
}

void CEditGlobalDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GLOBAL_NAME, m_name);
  DDX_Control(pDX, IDC_GLOBAL_FORMULA, m_formula);
  DDX_Control(pDX, IDC_GLOBAL_OPERANDS, m_operands);
  // Only the loading: OnOK reads the controls itself.
  if (pDX->m_bSaveAndValidate) return;
  // Setting the texts can raise change notifications. The flag makes both change handlers ignore
  // them, otherwise a freshly opened dialog would already count as changed and print preview would
  // ask about saving.
  m_bLoading = 1;
  if (!m_bNew) {
    m_name.SetWindowText(m_pMontage->GetGlobalName(static_cast<UINT>(m_nIndex)));
    m_formula.SetWindowText(m_pMontage->GetGlobalFormula(static_cast<UINT>(m_nIndex)));
  }
  m_operands.ResetContent();
  if (const CRecordingMontage* recording = m_pMontage->GetRecordingMontage()) {
    for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel)
      m_operands.AddString(recording->GetLabel(channel));
  }
  m_bLoading = 0;
  EnableControls();
}

BOOL CEditGlobalDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  m_name.LimitText(kMaxNameLength);
  {
    CClientDC dc(&m_operands);
    int widest = 0;
    for (int row = 0; row < m_operands.GetCount(); ++row) {
      CString label;
      m_operands.GetText(row, label);
      const int width = dc.GetTextExtent(label).cx;
      if (width > widest) widest = width;
    }
    m_operands.SetColumnWidth(widest);
  }
  // EnableControls does nothing in read-only mode, so the editing controls are switched off here
  // once.
  if (m_bReadOnly) {
    for (int id : kEditGlobalDlgEditingControls) GetDlgItem(id)->EnableWindow(FALSE);
    if (m_bHelpDisabled) GetDlgItem(IDC_GLOBAL_HELP)->EnableWindow(FALSE);
  } else {
    // Replaces the state set by EnableControls during loading: at first only the caller's
    // permission counts. The next call of EnableControls also requires a name and a formula.
    GetDlgItem(IDC_GLOBAL_PRINTPREVIEW)->EnableWindow(m_bPrintAllowed);
  }
  return 1;
}

CString CEditGlobalDialog::Name() const {
  CString text;
  GetDlgItemText(IDC_GLOBAL_NAME, text);
  return text;
}

CString CEditGlobalDialog::Formula() const {
  CString text;
  GetDlgItemText(IDC_GLOBAL_FORMULA, text);
  return text;
}

// The caller's array must have room for kMaxOperands rows. A larger selection is cut to that size,
// and an empty selection or a list box error (a negative count) gives 0.
int CEditGlobalDialog::SelectedOperands(int* rows) const {
  const int count = m_operands.GetSelCount();
  if (count <= 0) return 0;
  return m_operands.GetSelItems(count < kMaxOperands ? count : kMaxOperands, rows);
}

// Removing the selection needs at least one selected row, averaging at least two. The OK button is
// left to SetFlagOfChanging, so merely clicking an operand does not affect it.
void CEditGlobalDialog::EnableControls() {
  if (m_bReadOnly) return;
  const CString name = Name();
  const CString formula = Formula();
  const int selected = m_operands.GetSelCount();
  GetDlgItem(IDC_GLOBAL_PRINTPREVIEW)->EnableWindow(!name.IsEmpty() && !formula.IsEmpty() && m_bPrintAllowed);
  GetDlgItem(IDC_GLOBAL_CLEAR)->EnableWindow(!formula.IsEmpty());
  GetDlgItem(IDC_GLOBAL_REMOVE_ALL)->EnableWindow(selected >= 1);
  GetDlgItem(IDC_GLOBAL_AVERAGE)->EnableWindow(selected >= 2);
}

void CEditGlobalDialog::SetFlagOfChanging() {
  m_bChanged = 1;
  if (!m_bReadOnly) GetDlgItem(IDOK)->EnableWindow(!Name().IsEmpty() && !Formula().IsEmpty());
  EnableControls();
}

// Inserts the selected electrode names joined by the operator: rows A, B and C with "-" give
// "A-B-C". Each ReplaceSel leaves the caret behind the inserted text, so the pieces line up. The
// selection is cleared at the end, so callers that need its size must read it beforehand.
void CEditGlobalDialog::ComputeFormula(const char* op) {
  int rows[kMaxOperands];
  const int count = SelectedOperands(rows);
  for (int i = 0; i < count; ++i) {
    const CString operand = GetSelectedElectrodesName(rows[i]);
    if (operand.CompareNoCase(kNoOperand) == 0) continue;
    m_formula.ReplaceSel(i + 1 < count ? operand + op : operand);
  }
  m_operands.SetSel(-1, FALSE);
}

// With fewer than two rows selected only the operator is inserted, and a single selected row stays
// selected without its name being used.
void CEditGlobalDialog::DisplayFormula(const char* op) {
  if (m_operands.GetSelCount() < 2)
    m_formula.ReplaceSel(op);
  else
    ComputeFormula(op);
}

void CEditGlobalDialog::Operator(const char* op) {
  DisplayFormula(op);
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnMinus() { Operator("-"); }
void CEditGlobalDialog::OnPlus() { Operator("+"); }
void CEditGlobalDialog::OnMultiply() { Operator("*"); }
void CEditGlobalDialog::OnDivide() { Operator("/"); }

void CEditGlobalDialog::OnLpara() {
  m_formula.ReplaceSel("(");
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnRpara() {
  m_formula.ReplaceSel(")");
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnClear() {
  m_formula.SetWindowText("");
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnSelectAllOperands() {
  if (m_operands.GetCount() > 0) m_operands.SelItemRange(TRUE, 0, m_operands.GetCount() - 1);
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnRemoveAllOperands() {
  m_operands.SetSel(-1, FALSE);
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnAverageOperands() {
  int rows[kMaxOperands];
  // Counted before DisplayFormula, which clears the selection. Three rows A, B and C produce "(",
  // then "A+B+C", then ")/3". The button is enabled only from two rows on, which DisplayFormula
  // needs to join names.
  const int count = SelectedOperands(rows);
  if (count == 0) {
    MessageBeep(MB_ICONEXCLAMATION);
  } else {
    CString divisor;
    divisor.Format(")/%d", count);
    m_formula.ReplaceSel("(");
    DisplayFormula("+");
    m_formula.ReplaceSel(divisor);
  }
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnDblClkOperands() {
  // A double click means one operand, so a multiple selection is dropped first and only the row at
  // the caret is inserted. That row is deselected afterwards so that the next operator button does
  // not pick it up.
  if (m_operands.GetSelCount() > 1) m_operands.SetSel(-1, FALSE);
  const int caret = m_operands.GetCaretIndex();
  m_formula.ReplaceSel(GetSelectedElectrodesName(caret));
  m_operands.SetSel(caret, FALSE);
  SetFlagOfChanging();
}

void CEditGlobalDialog::OnChangeOperands() { EnableControls(); }

void CEditGlobalDialog::OnChangeGlobalname() {
  if (!m_bLoading) SetFlagOfChanging();
}

void CEditGlobalDialog::OnChangeFormula() {
  if (!m_bLoading) SetFlagOfChanging();
}

void CEditGlobalDialog::OnOK() {
  if (!m_pEditable) return;
  const CString name = Name();
  const CString formula = Formula();
  // An unchanged name is not searched for, since the global being edited would be found as its own
  // duplicate. This comparison respects case, unlike the one with electrode names below.
  if (name != m_strNameAtOpening) {
    for (UINT global = 0; global < m_pEditable->GetNumGlobals(); ++global) {
      if (name == m_pEditable->GetGlobalName(global)) {
        AfxMessageBox(ArchivistLoadString(kNameExists), MB_OK);
        return;
      }
    }
  }
  // Formulas refer to electrodes by name, so a global with the same name, in whatever case, could
  // not be told apart from the electrode.
  if (const CRecordingMontage* recording = m_pEditable->GetRecordingMontage()) {
    for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel) {
      if (name.CompareNoCase(recording->GetElectrodeName1(channel)) == 0) {
        AfxMessageBox(ArchivistLoadString(kNameIsElectrode), MB_OK);
        return;
      }
    }
  }
  if (!ValidateGlobalName(name)) {
    CString message;
    message.Format(ArchivistLoadString(kNameInvalid), name.GetString());
    AfxMessageBox(message, MB_OK);
    return;
  }
  if (m_bNew) {
    // The montage itself judges the formula. When it refuses, the dialog stays open with the
    // user's input intact.
    if (!m_pEditable->AddGlobal(name, formula)) {
      AfxMessageBox(ArchivistLoadString(kEditGlobalDlgFormulaRefused), MB_OK);
      return;
    }
    EndDialog(IDOK);
    return;
  }
  // Changing an existing global can also rewrite channels, hence the question. Any answer but Yes
  // returns to the open dialog with the montage untouched.
  if (AfxMessageBox(ArchivistLoadString(kAskChange), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  int rewritten = 0;
  if (!m_pEditable->CarryChangeGlobal(static_cast<UINT>(m_nIndex), &rewritten, name, formula, m_bUpdateLabels)) {
    AfxMessageBox(ArchivistLoadString(kEditGlobalDlgFormulaRefused), MB_OK);
    return;
  }
  // The number of rewritten channels is reported only when there are any, as the message text
  // followed by, for example, ": 3."
  if (rewritten > 0) {
    CString report;
    report.Format("%s: %d.", ArchivistLoadString(kChannelsChanged).GetString(), rewritten);
    AfxMessageBox(report, MB_OK);
  }
  EndDialog(IDOK);
}

// Yes saves through OnOK, No discards through OnCancel, and Cancel returns without requesting a
// print. An unchanged dialog closes through OnCancel, so Edit can return 0 although a print is
// required: the request must be judged by m_bPrintRequired, not by that result.
void CEditGlobalDialog::OnPrintpreview() {
  if (m_bChanged) {
    switch (AfxMessageBox(ArchivistLoadString(kEditGlobalDlgAskSave), MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES: OnOK(); break;
      case IDNO: OnCancel(); break;
      default: return;
    }
  } else {
    OnCancel();
  }
  // Also when OnOK refused and the dialog stays open: the caller prints whatever the montage holds.
  m_bPrintRequired = 1;
}

void CEditGlobalDialog::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), kEditGlobalDlgHelpTopic); }

BOOL CEditGlobalDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
