/*
 * Edits the channel, averaging, display, colour and alarm limits of an ECG graph. FillChannels
 * follows the selected montage and keeps the list and the manager's array of channel numbers in
 * step, which OnOK relies on to turn a list position into a number. ShowDisplay is the single
 * place where the fields of the three displays are enabled, both on opening and on each click.
 * OnOK stores nothing until CheckInput returns 0. The alarm limits are kept by the base class
 * CAlarmLimitsOwner and edited through EditAlarm.
 */
#include "liveplot/dialogs/dlgdedmodecg.h"

#include <cstdlib>

#include "liveplot/dialogs/displayfields.h"
#include "liveplot/dialogs/montagechoice.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"

namespace {

constexpr char kEcgHelpTopic[] = "IDD_DEDMODULE_ECG";
// CheckInput returns these as refusals and 0 for none, so none of them may be 0.
constexpr UINT kEcgNoChannel = 41401;
constexpr UINT kEcgNoAveraging = 41361;
constexpr UINT kEcgWindowTooShort = 41427;
constexpr UINT kEcgNoRefresh = 41428;
constexpr UINT kEcgNoBarScale = 41375;
constexpr UINT kEcgNoLineScale = 41376;
constexpr char kEcgTraceType[] = "EKG";
// Six typed characters give at most 999999, which atoi converts without overflow, while the
// longest window still fits.
constexpr int kEcgTimeCharacters = 6;
constexpr int kEcgShortestWindow = 5;
constexpr lpdialogs::ScaleFields kEcgBarScale{CDlgDedModECG::kBarMin, CDlgDedModECG::kBarMax,
                                              CDlgDedModECG::kBarIncrement};
constexpr lpdialogs::ScaleFields kEcgLineScale{CDlgDedModECG::kLineMin, CDlgDedModECG::kLineMax,
                                               CDlgDedModECG::kLineIncrement};
// What a row that is not shown stores, and the decimals of the graphs.
constexpr lpdialogs::ScaleValues kEcgRestingScale{30, 150, 20};
// Stored for bar and line graphs, whose decimals field is disabled.
constexpr int kEcgGraphDecimals = 2;

}  // namespace

// The channel list has no handler, as its selection is read at OK. A change of montage does need
// one, since the channel list depends on it.
BEGIN_MESSAGE_MAP(CDlgDedModECG, CDialog)
ON_WM_CLOSE()
ON_CBN_SELCHANGE(CDlgDedModECG::kMontages, OnMontageChange)
ON_BN_CLICKED(CDlgDedModECG::kOverWindow, OnOverWindow)
ON_BN_CLICKED(CDlgDedModECG::kOverEpochs, OnOverEpochs)
ON_BN_CLICKED(CDlgDedModECG::kBar, OnBar)
ON_BN_CLICKED(CDlgDedModECG::kLine, OnLine)
ON_BN_CLICKED(CDlgDedModECG::kDigital, OnDigital)
ON_BN_CLICKED(CDlgDedModECG::kSetColor, OnSetColor)
ON_BN_CLICKED(CDlgDedModECG::kAlarm, OnAlarm)
ON_BN_CLICKED(CDlgDedModECG::kHelp, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModECG::CDlgDedModECG(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int montage,
                             int channel, int averaging, int windowLength, int refreshRate, int display, double barYMin,
                             double barYMax, int barYIncrement, double lineYMin, double lineYMax, int lineYIncrement,
                             int decimals, int flash, COLORREF color, int largeTWave, int excludeNoisyRR, double amax,
                             double amin, int t1, int t2)
    : CDialog(IDD, pParent),
      CAlarmLimitsOwner(amax, amin, t1, t2, kAlarmOwnerKind),
      m_rules(*this, kName, graphIndex, kEcgHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_nMontage(montage),
      m_nChannel(channel),
      m_nAveraging(averaging),
      m_nWindowLength(windowLength),
      m_nRefreshRate(refreshRate),
      m_nDisplay(display),
      m_dBarYMin(barYMin),
      m_dBarYMax(barYMax),
      m_nBarYIncrement(barYIncrement),
      m_dLineYMin(lineYMin),
      m_dLineYMax(lineYMax),
      m_nLineYIncrement(lineYIncrement),
      m_nDecimals(decimals),
      m_bFlash(flash),
      m_crColor(color),
      m_crInitial(color),
      m_bLargeTWave(largeTWave),
      m_bExcludeNoisyRR(excludeNoisyRR) {}

void CDlgDedModECG::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Once the swatch has its window the controls are attached, and a further exchange has nothing
  // to do.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kMontages, m_montages);
  DDX_Control(pDX, kChannels, m_channels);
  DDX_Control(pDX, kBarMin, m_barMin);
  DDX_Control(pDX, kBarMax, m_barMax);
  DDX_Control(pDX, kLineMin, m_lineMin);
  DDX_Control(pDX, kLineMax, m_lineMax);
}

// Rebuilds the channel list for the selected montage and selects the given channel number: with
// channels 2 and 5 found, 5 selects entry 1. A number not found, such as -1, selects the first
// entry. With no channels nothing is selected, and CheckInput refuses.
void CDlgDedModECG::FillChannels(int channel) {
  m_channels.ResetContent();
  // Count and array are reset together before the search, so without a manager or montage no
  // numbers of the former montage remain behind the emptied list.
  m_nChannels = 0;
  m_pChannels = nullptr;
  const int montage = m_montages.GetCurSel();
  if (m_pManager != nullptr && montage >= 0) {
    m_pManager->FindChannelsOfType(montage, kEcgTraceType, &m_nChannels, &m_pChannels);
    if (m_pChannels == nullptr) m_nChannels = 0;
  }
  int chosen = 0;
  for (int i = 0; i < m_nChannels; ++i) {
    // The manager is used without a test because the count can only be above 0 if the search above
    // ran.
    m_channels.AddString(m_pManager->GetChannelLabel(montage, m_pChannels[i]));
    if (m_pChannels[i] == channel) chosen = i;
  }
  if (m_nChannels > 0) m_channels.SetCurSel(chosen);
  m_channels.Invalidate();
}

BOOL CDlgDedModECG::OnInitDialog() {
  CDialog::OnInitDialog();
  m_rules.ShowName(m_strName);
  // The montage has to be selected before FillChannels, which reads the selection to know where to
  // search.
  lpdialogs::ShowMontages(m_montages, m_pManager, m_nMontage);
  FillChannels(m_nChannel);
  SendDlgItemMessage(kWindow, EM_LIMITTEXT, kEcgTimeCharacters, 0);
  // The signed form is asked for, so a negative stored value would show with its minus sign and
  // not as a huge number.
  SetDlgItemInt(kWindow, static_cast<UINT>(m_nWindowLength), TRUE);
  SendDlgItemMessage(kRefresh, EM_LIMITTEXT, kEcgTimeCharacters, 0);
  SetDlgItemInt(kRefresh, static_cast<UINT>(m_nRefreshRate), TRUE);
  const bool staged = m_pManager != nullptr && m_pManager->HasSleepStaging();
  // Without staging only the time window can be chosen, whatever was stored.
  const int averaging = staged ? m_nAveraging : kAveragingWindow;
  // At most one of the two is checked, and the matching handler is called by hand below because
  // CheckDlgButton sends no click.
  CheckDlgButton(kOverWindow, averaging == kAveragingWindow ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kOverEpochs, averaging == kAveragingEpochs ? BST_CHECKED : BST_UNCHECKED);
  if (averaging == kAveragingWindow) {
    OnOverWindow();
  } else if (averaging == kAveragingEpochs) {
    OnOverEpochs();
  } else {
    lpdialogs::EnableControls(*this, {kWindowLabel, kRefreshLabel, kWindowUnit, kRefreshUnit}, FALSE);
  }
  lpdialogs::EnableControls(*this, {kOverEpochs}, staged);
  lpdialogs::LimitScaleNumbers();
  lpdialogs::ShowScale(*this, kEcgBarScale, {m_dBarYMin, m_dBarYMax, m_nBarYIncrement});
  lpdialogs::ShowScale(*this, kEcgLineScale, {m_dLineYMin, m_dLineYMax, m_nLineYIncrement});
  SetDlgItemInt(kDecimals, static_cast<UINT>(m_nDecimals), TRUE);
  CheckDlgButton(kBar, m_nDisplay == kDisplayBar ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kLine, m_nDisplay == kDisplayLine ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kDigital, m_nDisplay == kDisplayDigital ? BST_CHECKED : BST_UNCHECKED);
  // Brings the fields into line with the checked button; a stored display that is none of the
  // three leaves all their fields disabled.
  ShowDisplay(m_nDisplay);
  m_swatch.SetColor(m_crColor);
  CheckDlgButton(kLargeTWave, m_bLargeTWave ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kExcludeNoisyRR, m_bExcludeNoisyRR ? BST_CHECKED : BST_UNCHECKED);
  // The alarm button follows observer mode, like the flash box in ShowDisplay.
  lpdialogs::EnableControls(*this, {kAlarm}, CLivePlotApp::IsObserverMode());
  m_rules.Register();
  return TRUE;
}

// Enables the fields of the given display and disables those of the other two. Disabled fields
// keep their texts, so clicking through the displays loses no typed scale.
void CDlgDedModECG::ShowDisplay(int display) {
  lpdialogs::EnableControls(
      *this, {kBarScaleLabel, kBarMinLabel, kBarMaxLabel, kBarIncrementLabel, kBarMin, kBarMax, kBarIncrement},
      display == kDisplayBar);
  lpdialogs::EnableControls(
      *this, {kLineScaleLabel, kLineMinLabel, kLineMaxLabel, kLineIncrementLabel, kLineMin, kLineMax, kLineIncrement},
      display == kDisplayLine);
  lpdialogs::EnableControls(*this, {kDecimalsLabel, kDecimals}, display == kDisplayDigital);
  // The read-out flashes on alarm only where alarms come from, the recorder.
  const bool flash = display == kDisplayDigital && CLivePlotApp::IsObserverMode();
  lpdialogs::EnableControls(*this, {kFlash}, flash);
  // Every switch to the read-out sets the box anew from the stored m_bFlash, so a tick changed
  // before going to another display and back is not kept. The other displays leave the box as it
  // is.
  if (display == kDisplayDigital) CheckDlgButton(kFlash, flash && m_bFlash == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// No channel has the number -1, so the new montage starts with its first channel.
void CDlgDedModECG::OnMontageChange() { FillChannels(-1); }

void CDlgDedModECG::OnOverWindow() {
  lpdialogs::EnableControls(*this, {kWindowLabel, kRefreshLabel, kWindowUnit, kRefreshUnit, kWindow, kRefresh}, TRUE);
}

// The two fields are disabled but not emptied, which matters because CheckInput tests their texts
// for this averaging too.
void CDlgDedModECG::OnOverEpochs() {
  lpdialogs::EnableControls(*this, {kWindowLabel, kRefreshLabel, kWindowUnit, kRefreshUnit, kWindow, kRefresh}, FALSE);
}

void CDlgDedModECG::OnBar() { ShowDisplay(kDisplayBar); }

void CDlgDedModECG::OnLine() { ShowDisplay(kDisplayLine); }

void CDlgDedModECG::OnDigital() { ShowDisplay(kDisplayDigital); }

// Returns the first refusal found, or 0, going from channel and averaging to the times and then
// the display. Only the scale or decimals of the chosen display are tested, so a bad number in a
// disabled row does not hold up OK.
UINT CDlgDedModECG::CheckInput() {
  if (m_channels.GetCurSel() < 0) return kEcgNoChannel;
  // The window button is never disabled here, so its check mark is enough. The epoch button is
  // disabled without staging and is therefore asked through the rules.
  if (IsDlgButtonChecked(kOverWindow) != BST_CHECKED && !m_rules.IsChosen(kOverEpochs)) return kEcgNoAveraging;
  // Both are tested whichever averaging is chosen.
  CString window, refresh;
  // atoi stops at the first character that is not part of a number: "12.7" counts as 12, and "abc"
  // as 0, which both tests refuse. A window of 4 is refused and one of 5 accepted.
  GetDlgItemText(kWindow, window);
  GetDlgItemText(kRefresh, refresh);
  // Beyond a day the module would refuse them when its workspace is read again.
  if (window.IsEmpty() || std::atoi(window) < kEcgShortestWindow || std::atoi(window) > modulerecord::kLongestWindowSeconds)
    return kEcgWindowTooShort;
  // The refresh has no lower limit of 5 as the window has, but 0 is refused.
  if (refresh.IsEmpty() || std::atoi(refresh) == 0 || std::atoi(refresh) > modulerecord::kLongestWindowSeconds)
    return kEcgNoRefresh;
  const bool bar = IsDlgButtonChecked(kBar) == BST_CHECKED, line = IsDlgButtonChecked(kLine) == BST_CHECKED;
  if (!bar && !line && IsDlgButtonChecked(kDigital) != BST_CHECKED) return lpdialogs::DisplayNotChosen();
  if (bar) return lpdialogs::CheckScale(*this, kEcgBarScale, kEcgNoBarScale, m_rules.IsChosen(kBar));
  if (line) return lpdialogs::CheckScale(*this, kEcgLineScale, kEcgNoLineScale, m_rules.IsChosen(kLine));
  return m_rules.IsChosen(kDigital) ? lpdialogs::CheckDecimals(*this, kDecimals) : 0;
}

void CDlgDedModECG::OnOK() {
  if (!m_rules.CheckName()) return;
  // Comes before the assignments, so a refused OK leaves the earlier settings in place; the code
  // below may also count on a selected channel.
  if (const UINT refusal = CheckInput(); refusal != 0) return m_rules.Refuse(refusal);
  m_strName = m_rules.GetName();
  m_nMontage = m_montages.GetCurSel();
  const int entry = m_channels.GetCurSel();
  // Translates the list position into the channel number of the montage, with -1 for a position
  // beyond the array.
  m_nChannel = entry < m_nChannels ? m_pChannels[entry] : -1;
  m_montages.GetLBText(m_nMontage, m_strMontageName);
  m_channels.GetLBText(entry, m_strChannelName);
  m_nAveraging = IsDlgButtonChecked(kOverWindow) == BST_CHECKED ? kAveragingWindow : kAveragingEpochs;
  // Averaging over epochs leaves the stored window and refresh as they were, whatever the disabled
  // fields contain.
  if (m_nAveraging == kAveragingWindow) {
    CString window, refresh;
    GetDlgItemText(kWindow, window);
    GetDlgItemText(kRefresh, refresh);
    m_nWindowLength = std::atoi(window);
    m_nRefreshRate = std::atoi(refresh);
  }
  // The read-out is what remains if neither graph is checked; CheckInput has made sure that one of
  // the three is.
  m_nDisplay = IsDlgButtonChecked(kBar) == BST_CHECKED    ? kDisplayBar
               : IsDlgButtonChecked(kLine) == BST_CHECKED ? kDisplayLine
                                                          : kDisplayDigital;
  // A scale survives OK only for the display it belongs to. Going from a bar graph of 0 to 200 to
  // a line graph stores the line's fields as typed and sets the bar's row back to 30, 150 and 20.
  const lpdialogs::ScaleValues bar =
      m_nDisplay == kDisplayBar ? lpdialogs::ReadScale(*this, kEcgBarScale) : kEcgRestingScale;
  const lpdialogs::ScaleValues line =
      m_nDisplay == kDisplayLine ? lpdialogs::ReadScale(*this, kEcgLineScale) : kEcgRestingScale;
  m_dBarYMin = bar.minimum;
  m_dBarYMax = bar.maximum;
  m_nBarYIncrement = bar.increment;
  m_dLineYMin = line.minimum;
  m_dLineYMax = line.maximum;
  m_nLineYIncrement = line.increment;
  // Set for the graphs first and replaced just below when the read-out is chosen.
  m_nDecimals = kEcgGraphDecimals;
  if (m_nDisplay == kDisplayDigital) {
    m_nDecimals = lpdialogs::ReadDecimals(*this, kDecimals);
    // Taken over only with the read-out; bar and line graphs keep the stored flag, as their flash
    // box is disabled.
    m_bFlash = IsDlgButtonChecked(kFlash) == BST_CHECKED ? 1 : 0;
  }
  m_crColor = m_swatch.GetColor();
  m_bLargeTWave = IsDlgButtonChecked(kLargeTWave) == BST_CHECKED ? 1 : 0;
  m_bExcludeNoisyRR = IsDlgButtonChecked(kExcludeNoisyRR) == BST_CHECKED ? 1 : 0;
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModECG::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

// The alarm dialog is handled first because it is opened over this one. The base class's OnCancel
// then ends the dialog, skipping this class's own, whose unregistering is already done.
void CDlgDedModECG::OnClose() {
  CloseAlarmDialog();
  m_rules.Unregister();
  CDialog::OnCancel();
}

// Works on the limits the constructor handed to CAlarmLimitsOwner, so OnOK has nothing to copy for
// them.
void CDlgDedModECG::OnAlarm() { EditAlarm(*this); }

// m_crInitial stays the colour the dialog was opened with, while the swatch carries the current
// choice until OnOK reads it.
void CDlgDedModECG::OnSetColor() { m_rules.ChooseColor(m_crInitial, m_swatch); }

void CDlgDedModECG::OnHelp() { m_rules.Help(); }

// TRUE reports the help request as handled, so F1 and the help button lead to the same topic.
BOOL CDlgDedModECG::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
