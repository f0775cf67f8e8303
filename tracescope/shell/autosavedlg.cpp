/*
 * Both dialogs take their starting values in the constructor, show them in OnInitDialog and store
 * the user's choice in members in OnOK, where the caller reads it once the modal loop has ended.
 * Cancel leaves those members as constructed. In CAutoSaveDlg the check box governs the minutes:
 * OnInitDialog and OnClickedOn pass its state to EnableMinutes, and OnOK looks at the number only
 * when the box is checked.
 */
#include "tracescope/shell/autosavedlg.h"

#include <cstdlib>

#include "bedrock/versiontext.h"
#include "platform/ui/app.h"

// ---- CAutoSaveDlg -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAutoSaveDlg, CDialog)
  ON_BN_CLICKED(CAutoSaveDlg::kOn, OnClickedOn)
END_MESSAGE_MAP()

CAutoSaveDlg::CAutoSaveDlg(BOOL on, UINT minutes, CWnd* parent)
    : CDialog(IDD, parent), m_bOn(on), m_nMinutes(minutes) {}

BOOL CAutoSaveDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const BOOL spin = m_spin.SubclassDlgItem(kSpin, this);
  if (spin) m_spin.SetRange(kMinMinutes, kMaxMinutes);
  CheckDlgButton(kOn, m_bOn ? BST_CHECKED : BST_UNCHECKED);
  EnableMinutes(m_bOn);
  // An interval outside 1 to 120 is shown as 20, so 0 and 500 both display 20. m_nMinutes itself
  // changes only when OnOK accepts the text.
  const bool inRange = m_nMinutes >= kMinMinutes && m_nMinutes <= kMaxMinutes;
  const int shown = inRange ? static_cast<int>(m_nMinutes) : kDefaultMinutes;
  if (spin) m_spin.SetPos(shown);
  SetDlgItemInt(kMinutes, static_cast<UINT>(shown), FALSE);
  return TRUE;
}

void CAutoSaveDlg::EnableMinutes(BOOL enable) {
  for (int id : {kMinutes, kSpin}) {
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
  }
}

void CAutoSaveDlg::OnClickedOn() { EnableMinutes(IsDlgButtonChecked(kOn) == BST_CHECKED); }

void CAutoSaveDlg::OnOK() {
  if (IsDlgButtonChecked(kOn) != BST_CHECKED) {
    // Off: the minutes keep their value whatever the edit holds.
    m_bOn = FALSE;
    EndDialog(IDOK);
    return;
  }
  // The minutes as typed: digits only, 1 to 120.
  CString typed;
  GetDlgItemText(kMinutes, typed);
  typed.Trim();
  // At most nine digits keep strtol within a 32-bit long. Text that fails the test counts as 0,
  // which the range check rejects: " 45 " gives 45, "12a" gives 0.
  bool number = !typed.IsEmpty() && typed.GetLength() <= 9;
  for (int i = 0; number && i < typed.GetLength(); ++i) number = typed[i] >= '0' && typed[i] <= '9';
  const long minutes = number ? std::strtol(typed, nullptr, 10) : 0;
  if (minutes < kMinMinutes || minutes > kMaxMinutes) {
    CString text;
    text.LoadString(61311);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    // Without EndDialog the dialog stays open, so the entry can be corrected.
    return;
  }
  m_bOn = TRUE;
  m_nMinutes = static_cast<UINT>(minutes);
  EndDialog(IDOK);
}

// ---- CDeleteItemDlg ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDeleteItemDlg, CDialog)
  ON_BN_CLICKED(CDeleteItemDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDeleteItemDlg::CDeleteItemDlg(UINT touched, UINT contained, CWnd* parent)
    : CDialog(IDD, parent), m_nTouched(touched), m_nContained(contained) {}

BOOL CDeleteItemDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Each button's text is the format of its count.
  const struct {
    int id;
    UINT count;
  } buttons[] = {{kAllTouched, m_nTouched}, {kOnlyContained, m_nContained}};
  for (const auto& b : buttons) {
    CString format, text;
    GetDlgItemText(b.id, format);
    text.Format(format, b.count);
    SetDlgItemText(b.id, text);
  }
  // Counts of 7 and 3 preselect all touched events; equal counts, such as 5 and 5, preselect the
  // contained ones.
  CheckRadioButton(kAllTouched, kOnlyContained, m_nTouched != m_nContained ? kAllTouched : kOnlyContained);
  return TRUE;
}

void CDeleteItemDlg::OnOK() {
  // The button is read before the base call ends the dialog.
  m_bOnlyContained = IsDlgButtonChecked(kOnlyContained) == BST_CHECKED;
  CDialog::OnOK();
}

void CDeleteItemDlg::OnHelp() { HelpFunction(nullptr, "IDD_DELETEITEM"); }

BOOL CDeleteItemDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
