/*
 * Runs two options dialogs that edit copies of application settings. The constructors read the
 * configuration into members, DoDataExchange moves those members to and from the controls, and
 * OnOK writes them back once UpdateData(TRUE) has succeeded, so leaving a dialog without OK
 * changes nothing in the configuration. OptionsDisplayChoices carries the three settings that both
 * dialogs share through the same read, exchange and write steps. The interval list of
 * CGlancerOptionsDlg stays outside the exchange: OnInitDialog fills it and selects an entry, and
 * OnOK reads it back.
 */
#include "tracescope/shell/optionsdlg.h"

#include "bedrock/versiontext.h"
#include "platform/base/cnumber.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "tracescope/shell/appcfg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The check boxes of the traces-as-observed flags, in the order of COptionsDlg::m_bObserved.
constexpr int kObservedIds[7] = {2183, 2184, 2185, 2190, 2191, 2187, 2186};
// The ones "Show observed montage" controls.
constexpr int kFollowingMontage[4] = {2190, 2185, 2184, 2191};

}  // namespace

OptionsDisplayChoices::OptionsDisplayChoices(const CAppCfg& cfg)
    : elapsedTime(cfg.GetElapsedTime()),
      horizontalAnnotation(cfg.GetHorizontalAnnotation()),
      drawAllSamples(cfg.GetDrawAllSamples()) {}

// Called from the owning dialog's DoDataExchange, so pDX decides the direction. DDX_Radio carries
// a zero-based position in the group that starts at the given id, not a control id: with 2322
// pressed horizontalAnnotation becomes 0, with the next button of the group 1.
void OptionsDisplayChoices::Exchange(CDataExchange* pDX) {
  DDX_Radio(pDX, 2162, elapsedTime);
  DDX_Radio(pDX, 2322, horizontalAnnotation);
  DDX_Check(pDX, 2172, drawAllSamples);
}

void OptionsDisplayChoices::WriteTo(CAppCfg& cfg) const {
  cfg.SetElapsedTime(elapsedTime);
  cfg.SetHorizontalAnnotation(horizontalAnnotation);
  cfg.SetDrawAllSamples(drawAllSamples);
}

// ---- COptionsDlg ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
  ON_BN_CLICKED(COptionsDlg::kObservedMontage, OnObservedMontage)
  ON_BN_CLICKED(COptionsDlg::kSetUp, OnSetUp)
  ON_BN_CLICKED(COptionsDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CAppCfg& cfg, int mode, CWnd* parent)
    : CDialog(IDD, parent),
      m_cfg(cfg),
      m_nMode(mode),
      m_nTicksIndex(static_cast<int>(cfg.GetRulerTicksPerSecond()) - 1),
      m_bDetections(cfg.GetDisplayDetectionsOn()),
      m_display(cfg),
      m_bObserved{cfg.GetTracesAsObservedMontageOn(),    cfg.GetTracesAsObservedChannelOn(),
                  cfg.GetTracesAsObservedSensitivityOn(), cfg.GetTracesAsObservedBaseLineOn(),
                  cfg.GetTracesAsObservedGridOn(),        cfg.GetTracesAsObservedTimeScaleOn(),
                  cfg.GetTracesAsObservedFilterOn()},
      m_bEventsFilter(cfg.GetApplyEventsFilter()),
      m_nWheelScrollOnePage(cfg.GetWheelScrollOnePage()),
      m_nTimelinesInSeconds(cfg.GetTimelinesInSeconds()),
      m_bStartWithRefMtg(cfg.GetStartWithRefMtg()) {}

BOOL COptionsDlg::OnInitDialog() {
  // The list has to be filled before the base call below, because that call runs the first data
  // exchange and DDX_CBIndex can select an entry only if it exists. The index is one less than the
  // tick count: 3 ticks per second is index 2, the entry "3".
  if (m_ticks.SubclassDlgItem(2126, this)) {
    for (const char* item : {"1", "2", "3", "4", "5"}) m_ticks.AddString(item);
  }
  CDialog::OnInitDialog();
  if (m_nMode != 0 && m_nMode != 3) {
    // Hiding the controls does not take them out of the exchange, so m_nTimelinesInSeconds still
    // makes the round trip and OnOK writes it back in these modes too.
    for (int id : {kTimelinesCount, kTimelinesInterval, kTimelinesGroup}) {
      if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    }
  }
  // Has to follow the base call, which sets the check mark that EnableObserved reads.
  EnableObserved();
  return TRUE;
}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_CBIndex(pDX, 2126, m_nTicksIndex);
  DDX_Check(pDX, 2161, m_bDetections);
  m_display.Exchange(pDX);
  // The position i ties a control id to a flag. The constructor's initializer, kObservedIds and
  // the setters in OnOK must keep the same order, or a flag is stored under another setting.
  for (int i = 0; i < 7; ++i) DDX_Check(pDX, kObservedIds[i], m_bObserved[i]);
  DDX_Check(pDX, 2348, m_bEventsFilter);
  DDX_Radio(pDX, 2342, m_nWheelScrollOnePage);
  DDX_Radio(pDX, kTimelinesCount, m_nTimelinesInSeconds);
}

void COptionsDlg::EnableObserved() {
  // Asks the control rather than m_bObserved[0], which keeps its old value until the next
  // UpdateData(TRUE).
  const BOOL on = IsDlgButtonChecked(kObservedMontage) == BST_CHECKED;
  for (int id : kFollowingMontage) {
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
  }
}

void COptionsDlg::OnObservedMontage() { EnableObserved(); }

void COptionsDlg::OnSetUp() {
  // SendMessage returns after the main window has handled the command, so this dialog stays open
  // underneath and its unsaved choices are kept.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, kFilterSetUpCommand);
}

void COptionsDlg::OnHelp() { HelpFunction(nullptr, "IDD_OPTIONS"); }

BOOL COptionsDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

void COptionsDlg::OnOK() {
  // A failed exchange leaves the dialog open with the configuration untouched.
  if (!UpdateData(TRUE)) return;
  // A stored tick count outside 1..5 shows no entry; without a choice it is kept.
  if (m_nTicksIndex >= 0) m_cfg.SetRulerTicksPerSecond(static_cast<WORD>(m_nTicksIndex + 1));
  m_cfg.SetDisplayDetectionsOn(m_bDetections);
  m_display.WriteTo(m_cfg);
  m_cfg.SetTracesAsObservedMontageOn(m_bObserved[0]);
  m_cfg.SetTracesAsObservedChannelOn(m_bObserved[1]);
  m_cfg.SetTracesAsObservedSensitivityOn(m_bObserved[2]);
  m_cfg.SetTracesAsObservedBaseLineOn(m_bObserved[3]);
  m_cfg.SetTracesAsObservedGridOn(m_bObserved[4]);
  m_cfg.SetTracesAsObservedTimeScaleOn(m_bObserved[5]);
  m_cfg.SetTracesAsObservedFilterOn(m_bObserved[6]);
  m_cfg.SetApplyEventsFilter(m_bEventsFilter);
  m_cfg.SetWheelScrollOnePage(m_nWheelScrollOnePage);
  m_cfg.SetTimelinesInSeconds(m_nTimelinesInSeconds);
  m_cfg.SetStartWithRefMtg(m_bStartWithRefMtg);
  // The exchange has been done above, so the dialog is ended directly instead of through
  // CDialog::OnOK, which would run it again.
  EndDialog(IDOK);
}

// ---- CGlancerOptionsDlg -----------------------------------------------------------------------------------

CGlancerOptionsDlg::CGlancerOptionsDlg(CAppCfg& cfg, CWnd* parent)
    : CDialog(IDD, parent),
      m_cfg(cfg),
      m_dInterval(cfg.GetTimeLineInterval()),
      m_display(cfg) {}

BOOL CGlancerOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_interval.SubclassDlgItem(kInterval, this)) return TRUE;
  CComboBox* list = &m_interval;
  list->AddString(KvtLoadString(60120));
  for (const char* item : {"0.2", "1.0", "2.0", "3.0", "5.0", "10.0"}) list->AddString(item);
  // The entry that begins with the interval; none when no entry does.
  int selection = -1;
  // Entry 0 is the loaded text that stands for an interval of 0; the numeric entries start at
  // index 1, where the search below begins.
  if (m_dInterval == 0) {
    selection = 0;
  } else {
    CString shown;
    // One decimal matches the way the entries are written. An interval of 1 gives "1.0", which
    // matches "1.0" but not "10.0", whose first three characters are "10.".
    shown.Format("%.1f", m_dInterval);
    for (int i = 1; i < list->GetCount() && selection < 0; ++i) {
      CString item;
      list->GetLBText(i, item);
      if (item.Left(shown.GetLength()) == shown) selection = i;
    }
  }
  list->SetCurSel(selection);
  return TRUE;
}

void CGlancerOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  m_display.Exchange(pDX);
}

void CGlancerOptionsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Zero is the value of the first entry and also what remains when nothing is selected.
  m_dInterval = 0;
  if (m_interval.GetSafeHwnd()) {
    const int selection = m_interval.GetCurSel();
    if (selection >= 0) {
      CString item;
      m_interval.GetLBText(selection, item);
      if (item != KvtLoadString(60120)) m_dInterval = platform::StrToDoubleC(item);
    }
  }
  m_cfg.SetTimeLineInterval(m_dInterval);
  m_display.WriteTo(m_cfg);
  EndDialog(IDOK);
}
