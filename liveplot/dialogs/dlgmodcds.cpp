/*
 * Runs the setup of a colour map: two amplitude fields with their arrows, and a linear or
 * logarithmic choice. The member m_amplitudes does the work on the fields; the handlers here
 * forward to it and keep the results. The mapping flag changes at each click but the two
 * amplitudes only at an accepted OK, so the three values belong together only after OK.
 */
#include "liveplot/dialogs/dlgmodcds.h"

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/modules/cdsacolortable.h"
#include "platform/ui/window.h"

namespace {

constexpr char kHelpTopicCds[] = "IDD_MODULE_CDS";
// One span for both mappings: -5 is the logarithmic floor and 99999 the linear ceiling.
constexpr int kSpinLeastCds = -5, kSpinMostCds = 99999;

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
    : CDialog(IDD, pParent), m_nLow(low), m_nHigh(high), m_bLinear(linear),
      m_amplitudes(*this, kLow, kHigh, kLowSpin, kHighSpin) {}

BOOL CDlgModCDS::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.SubclassDlgItem(kColorBar, this);
  CheckRadioButton(kLinear, kLog, m_bLinear ? kLinear : kLog);
  m_amplitudes.Bind(m_nLow, m_nHigh, m_bLinear != 0, kSpinLeastCds, kSpinMostCds);
  m_bar.SetColors(kCdsaColorTable);
  m_bar.SetColorCount(kCdsaColors);
  m_bar.SetHorizontal(TRUE);
  return TRUE;
}

void CDlgModCDS::OnLinear() {
  m_bLinear = 1;
  m_amplitudes.Choose(true);
}

void CDlgModCDS::OnLog() {
  m_bLinear = 0;
  m_amplitudes.Choose(false);
}

// For UDN_DELTAPOS a non-zero result stops the up-down control from moving its own position, so
// the outcome of Step has to reach *pResult.
void CDlgModCDS::OnLowDelta(NMHDR* pNotify, LRESULT* pResult) { *pResult = m_amplitudes.Step(kLowSpin, pNotify); }

void CDlgModCDS::OnHighDelta(NMHDR* pNotify, LRESULT* pResult) { *pResult = m_amplitudes.Step(kHighSpin, pNotify); }

// Check fills locals, so a refusal, for example of 50 and 50, leaves the stored amplitudes as they
// were and the dialog open.
void CDlgModCDS::OnOK() {
  int low = 0, high = 0;
  if (const UINT refusal = m_amplitudes.Check(&low, &high)) {
    lpdialogs::ShowMessage(this, refusal, MB_OK | MB_ICONSTOP);
    return;
  }
  m_nLow = low;
  m_nHigh = high;
  CDialog::OnOK();
}

void CDlgModCDS::OnHelp() { HelpFunction(nullptr, kHelpTopicCds); }

BOOL CDlgModCDS::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
