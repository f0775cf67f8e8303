#include "liveplot/dialogs/dlgmodcds.h"

#include <cstdlib>

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/modules/cdsacolortable.h"
#include "platform/ui/window.h"

namespace {

constexpr char kHelpTopicCds[] = "IDD_MODULE_CDS";
constexpr UINT kEmptyCds = 145, kLinearOutsideCds = 181, kLogOutsideCds = 182, kLowNotBelowHighCds = 157;
constexpr int kLinearLeastCds = 0, kLinearMostCds = 99999, kLinearDigitsCds = 6;
constexpr int kLogLeastCds = -5, kLogMostCds = 5, kLogDigitsCds = 2;
constexpr int kSpinLeastCds = -5, kSpinMostCds = 99999;

CString PrintedCds(int value) {
  CString text;
  text.Format("%i", value);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgModCDS, CDialog)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(CDlgModCDS::kLinear, OnLinear)
  ON_BN_CLICKED(CDlgModCDS::kLog, OnLog)
  ON_BN_CLICKED(CDlgModCDS::kHelp, OnHelp)
  ON_NOTIFY(UDN_DELTAPOS, CDlgModCDS::kLowSpin, OnLowDelta)
  ON_NOTIFY(UDN_DELTAPOS, CDlgModCDS::kHighSpin, OnHighDelta)
END_MESSAGE_MAP()

CDlgModCDS::CDlgModCDS(CWnd* pParent, int low, int high, int linear)
    : CDialog(IDD, pParent), m_nLow(low), m_nHigh(high), m_bLinear(linear) {}

void CDlgModCDS::SetLimits() {
  if (m_bLinear) {
    CNumericEdit::SetRange(kLinearLeastCds, kLinearMostCds);
    CNumericEdit::SetMaxDigits(kLinearDigitsCds);
  } else {
    CNumericEdit::SetRange(kLogLeastCds, kLogMostCds);
    CNumericEdit::SetMaxDigits(kLogDigitsCds);
  }
}

BOOL CDlgModCDS::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.SubclassDlgItem(kColorBar, this);
  m_low.SubclassDlgItem(kLow, this);
  m_high.SubclassDlgItem(kHigh, this);
  m_lowSpin.SubclassDlgItem(kLowSpin, this);
  m_highSpin.SubclassDlgItem(kHighSpin, this);
  CheckRadioButton(kLinear, kLog, m_bLinear ? kLinear : kLog);
  SetLimits();
  SetDlgItemText(kLow, PrintedCds(m_nLow));
  SetDlgItemText(kHigh, PrintedCds(m_nHigh));
  m_bar.SetColors(kCdsaColorTable);
  m_bar.SetColorCount(kCdsaColors);
  m_bar.SetHorizontal(TRUE);
  UDACCEL accel{2, 1};
  const struct {
    CSpinButtonCtrl& spin;
    CNumericEdit& field;
    int value;
  } spins[] = {{m_lowSpin, m_low, m_nLow}, {m_highSpin, m_high, m_nHigh}};
  for (const auto& s : spins) {
    s.spin.SetBuddy(&s.field);
    s.spin.SetRange32(kSpinLeastCds, kSpinMostCds);
    s.spin.SetPos32(s.value);
    s.spin.SetAccel(1, &accel);
  }
  return TRUE;
}

void CDlgModCDS::OnLinear() {
  m_bLinear = 1;
  SetDlgItemText(kLow, "0");
  SetDlgItemText(kHigh, "100");
  SetLimits();
}

void CDlgModCDS::OnLog() {
  m_bLinear = 0;
  SetDlgItemText(kLow, "-2");
  SetDlgItemText(kHigh, "2");
  SetLimits();
}

void CDlgModCDS::Step(int field, CSpinButtonCtrl& spin, const NMHDR* pNotify) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(pNotify);
  CString text;
  GetDlgItemText(field, text);
  const long read = std::strtol(text, nullptr, 10);
  const int least = m_bLinear ? kLinearLeastCds : kLogLeastCds, most = m_bLinear ? kLinearMostCds : kLogMostCds;
  const int v = read < least ? least - 1 : read > most ? most + 1 : static_cast<int>(read);
  spin.SetPos32(v < least ? least : v > most ? most : v);
  int next = v;
  if (change->iDelta > 0) {
    if (v == most) return;
    next = v > most ? most : v < least ? least : v + 1;
  } else if (change->iDelta < 0) {
    if (v == least) return;
    next = v > most ? most : v < least ? least : v - 1;
  }
  SetDlgItemText(field, PrintedCds(next));
}

void CDlgModCDS::OnLowDelta(NMHDR* pNotify, LRESULT* pResult) {
  Step(kLow, m_lowSpin, pNotify);
  *pResult = 0;
}

void CDlgModCDS::OnHighDelta(NMHDR* pNotify, LRESULT* pResult) {
  Step(kHigh, m_highSpin, pNotify);
  *pResult = 0;
}

void CDlgModCDS::OnOK() {
  CString lowText, highText;
  GetDlgItemText(kLow, lowText);
  GetDlgItemText(kHigh, highText);
  const long low = std::strtol(lowText, nullptr, 10), high = std::strtol(highText, nullptr, 10);
  const int least = m_bLinear ? kLinearLeastCds : kLogLeastCds, most = m_bLinear ? kLinearMostCds : kLogMostCds;
  UINT refusal = 0;
  if (lowText.IsEmpty() || highText.IsEmpty())
    refusal = kEmptyCds;
  else if (low < least || low > most || high < least || high > most)
    refusal = m_bLinear ? kLinearOutsideCds : kLogOutsideCds;
  else if (!(low < high))
    refusal = kLowNotBelowHighCds;
  if (refusal != 0) {
    lpdialogs::ShowMessage(this, refusal, MB_OK | MB_ICONSTOP);
    return;
  }
  m_nLow = static_cast<int>(low);
  m_nHigh = static_cast<int>(high);
  CDialog::OnOK();
}

void CDlgModCDS::OnHelp() { HelpFunction(nullptr, kHelpTopicCds); }

BOOL CDlgModCDS::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
