/*
 * Lets the user edit one or two numbers that a status item keeps as text properties. The derived
 * dialogs fill their edit fields through PrepareEdit as they open; OK then passes through the base
 * class, which cancels when the dialog is read-only or has no item and otherwise calls the derived
 * Store. Store writes the item's name and properties only after its checks have passed, so a
 * refused entry leaves the item unchanged and the dialog open.
 */
#include "workbench/processing/papdlgs.h"

#include <charconv>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Texts of the checks (Workbench's string table).
constexpr UINT kNotHalfValue = 17100;
constexpr UINT kAbove995 = 17101;
constexpr UINT kNotPositiveNumber = 17102;
constexpr UINT kBilevelOrder = 17103;
// At most this many characters are typed.
constexpr int kValueChars = 4;
// Written out, "99.5" takes exactly the 4 characters that can be typed.
constexpr double kHighest = 99.5;

// The number at the start of the text, in the "C" convention, as the value is written; 0 when it does not
// begin with one.
double LeadingValue(const CString& text) {
  const char* begin = text.GetString();
  while (*begin == ' ' || *begin == '\t') ++begin;
  // std::from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
  if (*begin == '+') ++begin;
  double value = 0;
  if (std::from_chars(begin, text.GetString() + text.GetLength(), value).ec != std::errc()) return 0;
  return value;
}

// Doubling turns halves into whole numbers: 7.5 gives 15 and passes, 7.3 gives 14.6 and fails. The
// finite test is needed because from_chars also reads "inf", which equals its own floor.
bool IsHalfStep(double value) { return std::isfinite(value) && std::floor(value * 2) == value * 2; }

// Digits and at most one decimal point, with at least one digit: the checks before only read the number at
// the start of the text, so "1..5" (read as 1) or "." (read as 0) must stop here.
bool IsPositiveNumberText(const CString& text) {
  int points = 0, digits = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if (c == '.')
      ++points;
    else if (c >= '0' && c <= '9')
      ++digits;
    else
      return false;
  }
  // Both ".5" and "5." pass. A minus sign has already returned false above, which is what stops
  // "-5": it is a half step and below the upper limit.
  return points <= 1 && digits > 0;
}

void Warn(UINT text) { AfxMessageBox(KvtLoadString(text), MB_ICONEXCLAMATION); }

CString EditText(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text;
}

}  // namespace

// ---- CPapValueDlg -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPapValueDlg, CDialog)
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnPrivateClose)
END_MESSAGE_MAP()

CPapValueDlg::CPapValueDlg(UINT templateId, CStatusItem* item, int readOnly, CWnd* parent, const char* source)
    : CDialog(templateId, parent), m_pItem(item), m_bReadOnly(readOnly) {
  KVT_ASSERT(item, source);
}

void CPapValueDlg::PrepareEdit(int id, const char* property) {
  // Limits typing only; a longer stored value set by the next line is still shown whole.
  SendDlgItemMessage(id, EM_LIMITTEXT, kValueChars);
  SetDlgItemText(id, m_pItem ? m_pItem->GetPropertyValueAt(property) : "");
  if (m_bReadOnly) SendDlgItemMessage(id, EM_SETREADONLY, TRUE);
}

// Does not call the base OnOK, which would close the dialog even after a failed check.
void CPapValueDlg::OnOK() {
  if (m_bReadOnly || !m_pItem)
    EndDialog(IDCANCEL);
  else
    Store();
}

LRESULT CPapValueDlg::OnPrivateClose(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

// ---- CCPapDlg ---------------------------------------------------------------------------------------

CCPapDlg::CCPapDlg(CStatusItem* item, int readOnly, CWnd* parent)
    : CPapValueDlg(IDD_CPAP_DLG, item, readOnly, parent, "CPAPDLG") {}

BOOL CCPapDlg::OnInitDialog() {
  CPapValueDlg::OnInitDialog();
  PrepareEdit(IDC_CPAP_VALUE, "Low Value");
  return TRUE;
}

void CCPapDlg::Store() {
  const CString text = EditText(this, IDC_CPAP_VALUE);
  if (text.IsEmpty()) return;
  const double value = LeadingValue(text);
  if (!IsHalfStep(value)) return Warn(kNotHalfValue);
  if (value > kHighest) return Warn(kAbove995);
  // Needed after the numeric checks, since text without a leading number reads as 0 and passes
  // both.
  if (!IsPositiveNumberText(text)) return Warn(kNotPositiveNumber);
  CString name;
  name.Format("%s:%s", m_pItem->GetPropertyValueAt("Name"), text.GetString());
  m_pItem->SetName(name);
  m_pItem->SetPropertyValueAt("Low Value", text);
  // The single value fills both properties that the two-value dialog edits separately.
  m_pItem->SetPropertyValueAt("HighValue", text);
  EndDialog(IDOK);
}

// ---- CBilevelDlg ------------------------------------------------------------------------------------

CBilevelDlg::CBilevelDlg(CStatusItem* item, int readOnly, CWnd* parent)
    : CPapValueDlg(IDD_BILEVEL_DLG, item, readOnly, parent, "BILEVELDLG") {}

BOOL CBilevelDlg::OnInitDialog() {
  CPapValueDlg::OnInitDialog();
  PrepareEdit(IDC_BILEVEL_FIRST, "Low Value");
  PrepareEdit(IDC_BILEVEL_SECOND, "HighValue");
  return TRUE;
}

void CBilevelDlg::Store() {
  const CString first = EditText(this, IDC_BILEVEL_FIRST);
  const CString second = EditText(this, IDC_BILEVEL_SECOND);
  // An empty field gets the focus instead of a message, the first field before the second.
  if (first.IsEmpty()) return GotoDlgCtrl(GetDlgItem(IDC_BILEVEL_FIRST));
  if (second.IsEmpty()) return GotoDlgCtrl(GetDlgItem(IDC_BILEVEL_SECOND));
  const double low = LeadingValue(first);
  const double high = LeadingValue(second);
  if (!IsHalfStep(low)) return Warn(kNotHalfValue);
  if (low > kHighest) return Warn(kAbove995);
  if (!IsHalfStep(high)) return Warn(kNotHalfValue);
  if (high > kHighest) return Warn(kAbove995);
  if (!IsPositiveNumberText(first) || !IsPositiveNumberText(second)) return Warn(kNotPositiveNumber);
  // The second value must be strictly below the first: 8 and 4 are stored, 8 and 8 are refused.
  if (high >= low) {
    AfxMessageBox(KvtLoadString(kBilevelOrder), MB_ICONERROR);
    return;
  }
  CString name;
  name.Format("%s:%s,%s", m_pItem->GetPropertyValueAt("Name"), first.GetString(), second.GetString());
  m_pItem->SetName(name);
  m_pItem->SetPropertyValueAt("Low Value", first);
  m_pItem->SetPropertyValueAt("HighValue", second);
  EndDialog(IDOK);
}
