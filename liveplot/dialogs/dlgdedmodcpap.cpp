/*
 * Edits where a PAP pressure graph takes its values from, how it shows them and in which colour.
 * FillLists loads the channels and groups, and ShowSource needs their counts to preselect a
 * source, so it runs second. The source, averaging and display handlers only enable or disable
 * controls. OnOK runs CheckSource and the display checks first, and only when none refuses does it
 * let StoreSource and its own assignments replace the settings. List positions are translated
 * through arrays obtained from the manager, so lists and arrays must keep the same order.
 */
#include "liveplot/dialogs/dlgdedmodcpap.h"

#include <cstdlib>

#include "liveplot/dialogs/displayfields.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace {

constexpr char kCpapHelpTopic[] = "IDD_DEDMODULE_CPAP";
// These numbers travel as return values up to Refuse. Since 0 means no refusal there, none of them
// may be 0.
constexpr UINT kCpapNoSource = 41361;
constexpr UINT kCpapNoChannel = 41401;
constexpr UINT kCpapNoAveraging = 61487;
constexpr UINT kCpapNoGroup = 61535;
constexpr UINT kCpapNoLineScale = 41376;
constexpr UINT kCpapWindowOutside = 61650;
// The search for channels and the lookup of their labels must name the same montage, since a
// channel number counts within its montage.
constexpr int kCpapRecordingMontage = 0;
constexpr char kCpapTraceType[] = "PRES";
// The windows offered, and the one a new channel source starts with.
constexpr const char* kCpapWindows[] = {"10", "20", "30", "60"};
// Must equal one of the entries above, or SelectString finds nothing to select.
constexpr char kCpapFirstWindow[] = "30";
// The windows the module loads (seconds).
constexpr long kCpapShortestWindow = 1;
// Taken from the module's own limit, so that dialog and loader cannot drift apart.
constexpr long kCpapLongestWindow = modulerecord::kLongestWindowSeconds;
constexpr lpdialogs::ScaleFields kCpapScale{CDlgDedModCPAP::kYMin, CDlgDedModCPAP::kYMax, CDlgDedModCPAP::kYIncrement};
// What the digital read-out stores in place of a scale, and the line graph in place of decimals.
constexpr lpdialogs::ScaleValues kCpapReadoutScale{0, 10, 20};
constexpr int kCpapLineDecimals = 2;

// A typed window: a whole number of seconds the module loads, else 0.
int WindowOf(const CString& text) {
  CString digits = text;
  digits.Trim();
  // Five digits are enough for the longest window, and the limit keeps the conversion below from
  // overflowing. It counts characters, so "000030" is turned down although its value would fit.
  if (digits.IsEmpty() || digits.GetLength() > 5) return 0;
  // The conversion alone would read "30 s" as 30 and "1.5" as 1; here both give 0, as does "-3".
  for (int i = 0; i < digits.GetLength(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return 0;
  const long seconds = std::atol(digits);
  // The shortest window is 1, so 0 is free to mean an unusable text: "45" gives 45, "0" and
  // "90000" give 0.
  return seconds >= kCpapShortestWindow && seconds <= kCpapLongestWindow ? static_cast<int>(seconds) : 0;
}

}  // namespace

// The three lists have no handlers; their selections are read at OK.
BEGIN_MESSAGE_MAP(CDlgDedModCPAP, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(CDlgDedModCPAP::kMarkers, OnMarkerSource)
ON_BN_CLICKED(CDlgDedModCPAP::kChannel, OnChannelSource)
ON_BN_CLICKED(CDlgDedModCPAP::kEvent, OnEventSource)
ON_BN_CLICKED(CDlgDedModCPAP::kOverStageEpoch, OnOverStageEpoch)
ON_BN_CLICKED(CDlgDedModCPAP::kOverWindow, OnOverWindow)
ON_BN_CLICKED(CDlgDedModCPAP::kLine, OnLine)
ON_BN_CLICKED(CDlgDedModCPAP::kDigital, OnDigital)
ON_BN_CLICKED(CDlgDedModCPAP::kSetColor, OnSetColor)
ON_BN_CLICKED(CDlgDedModCPAP::kHelp, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModCPAP::CDlgDedModCPAP(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int source,
                               int channel, int overStageEpoch, int windowLength, int eventGroup, int display,
                               double yMin, double yMax, int yIncrement, int decimals, COLORREF color)
    : CDialog(IDD, pParent),
      m_rules(*this, kName, graphIndex, kCpapHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_nSource(source),
      m_nChannel(channel),
      m_bOverStageEpoch(overStageEpoch),
      m_nWindowLength(windowLength),
      m_nEventGroup(eventGroup),
      m_nDisplay(display),
      m_dYMin(yMin),
      m_dYMax(yMax),
      m_nYIncrement(yIncrement),
      m_nDecimals(decimals),
      m_crColor(color),
      m_crInitial(color) {}

// Translates the list position into the group's index: with indexes 4 and 9, position 1 gives 9.
// The array is read at the time of the call, so it must still be valid then. After an OK with
// another source the position is -1, and so is the answer.
int CDlgDedModCPAP::GetEvent() const {
  return m_pGroupIndexes != nullptr && m_nSelectedEvent >= 0 && m_nSelectedEvent < m_nGroups
             ? m_pGroupIndexes[m_nSelectedEvent]
             : -1;
}

void CDlgDedModCPAP::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Attaching happens once; a later exchange finds the swatch's window and leaves the controls
  // alone.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kChannels, m_channels);
  DDX_Control(pDX, kWindow, m_windows);
  DDX_Control(pDX, kEvents, m_events);
  DDX_Control(pDX, kYMin, m_yMin);
  DDX_Control(pDX, kYMax, m_yMax);
}

bool CDlgDedModCPAP::HasStaging() const { return m_pManager != nullptr && m_pManager->HasSleepStaging(); }

// Loads the lists once, on opening. Without a manager, a pressure trace or a PAP group the
// matching count stays 0, and the other methods take that count as the sign that the source cannot
// be offered.
void CDlgDedModCPAP::FillLists() {
  if (m_pManager != nullptr && m_pManager->HasPressureTrace()) {
    m_pManager->FindChannelsOfType(kCpapRecordingMontage, kCpapTraceType, &m_nChannels, &m_pChannels);
    // A missing array counts as no channels, so loops bounded by m_nChannels need no null test of
    // their own.
    if (m_pChannels == nullptr) m_nChannels = 0;
    for (int i = 0; i < m_nChannels; ++i)
      m_channels.AddString(m_pManager->GetChannelLabel(kCpapRecordingMontage, m_pChannels[i]));
    // The windows serve only the averaging of a channel, so they are listed only when there is
    // one.
    if (m_nChannels > 0) {
      m_channels.SetCurSel(0);
      for (const char* window : kCpapWindows) m_windows.AddString(window);
      m_windows.SelectString(-1, kCpapFirstWindow);
    }
  }
  if (m_pManager != nullptr && m_pManager->HasPapGroup()) {
    m_nGroups = m_pManager->GetNumPapGroups();
    m_pManager->GetPapGroups(&m_pGroupNames, &m_pGroupIndexes);
    if (m_pGroupNames == nullptr || m_pGroupIndexes == nullptr) m_nGroups = 0;
    // The first group is the fallback when none was stored (-1) or the stored one is no longer
    // listed.
    int chosen = 0;
    for (int i = 0; i < m_nGroups; ++i) {
      m_events.AddString(m_pGroupNames[i]);
      if (m_nEventGroup != -1 && m_pGroupIndexes[i] == m_nEventGroup) chosen = i;
    }
    if (m_nGroups > 0) {
      m_events.SetCurSel(chosen);
      // Lets GetEvent name the preselected group before OK; StoreSource sets the position anew.
      m_nSelectedEvent = chosen;
    }
  }
}

// The window entry equal to the stored length; a typed length that none equals stays in the field, so that
// the graph's window is kept when its settings are confirmed unchanged.
void CDlgDedModCPAP::ShowWindowLength() {
  CString seconds;
  seconds.Format("%d", m_nWindowLength);
  const int entry = m_windows.FindStringExact(-1, seconds);
  // FindStringExact gives -1 for no match, and selecting -1 clears the field. The typed length
  // must therefore be written afterwards: a stored 45 clears the selection and then appears as
  // text, while 30 selects its entry.
  m_windows.SetCurSel(entry);
  if (entry < 0 && m_nWindowLength > 0) m_windows.SetWindowText(seconds);
}

// Checks the buttons for a source and enables the controls that go with it. A stored source that
// is no longer available still gets its check mark, but its button is disabled, so OK does not
// count it and another has to be chosen.
void CDlgDedModCPAP::ShowSource(int source) {
  const bool staged = HasStaging();
  const bool channels = m_nChannels > 0;
  const bool groups = m_nGroups > 0;
  if (source == -1) {
    // A new graph: the markers with staging, else a channel averaged over the first window, else a group.
    source = staged ? kSourceMarkers : channels ? kSourceChannel : groups ? kSourceEvent : -1;
    // Set before OnChannelSource runs below, because that method reads this button to decide
    // whether the window field is enabled.
    CheckDlgButton(kOverWindow, source == kSourceChannel ? BST_CHECKED : BST_UNCHECKED);
  } else if (source == kSourceChannel && channels) {
    // Falls back to the first channel if the stored number is not in the list.
    int chosen = 0;
    for (int i = 0; i < m_nChannels; ++i)
      if (m_pChannels[i] == m_nChannel) chosen = i;
    m_channels.SetCurSel(chosen);
    CheckDlgButton(m_bOverStageEpoch ? kOverStageEpoch : kOverWindow, BST_CHECKED);
    if (!m_bOverStageEpoch) ShowWindowLength();
  }
  CheckDlgButton(kMarkers, source == kSourceMarkers ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kChannel, source == kSourceChannel ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kEvent, source == kSourceEvent ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton sends no click notification, so the handlers are called directly to bring the
  // controls into line.
  if (source == kSourceMarkers && staged) OnMarkerSource();
  if (source == kSourceChannel && channels) OnChannelSource();
  if (source == kSourceEvent && groups) OnEventSource();
}

BOOL CDlgDedModCPAP::OnInitDialog() {
  CDialog::OnInitDialog();
  m_rules.ShowName(m_strName);
  lpdialogs::EnableControls(*this, {kMarkers}, HasStaging());
  FillLists();
  lpdialogs::EnableControls(*this, {kChannel}, m_nChannels > 0);
  // Everything belonging to a source starts disabled; ShowSource then enables what the shown
  // source needs, so this line has to come before it.
  lpdialogs::EnableControls(*this, {kChannels, kOverStageEpoch, kOverWindow, kWindow, kWindowUnit, kEvents}, FALSE);
  if (m_nGroups == 0) lpdialogs::EnableControls(*this, {kEvent}, FALSE);
  ShowSource(m_nSource);
  lpdialogs::LimitScaleNumbers();
  lpdialogs::ShowScale(*this, kCpapScale, {m_dYMin, m_dYMax, m_nYIncrement});
  SetDlgItemInt(kDecimals, static_cast<UINT>(m_nDecimals), TRUE);
  CheckDlgButton(kLine, m_nDisplay == kDisplayLine ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kDigital, m_nDisplay == kDisplayDigital ? BST_CHECKED : BST_UNCHECKED);
  // A stored display that is neither of the two checks no button and leaves scale and decimals
  // disabled until one is clicked.
  if (m_nDisplay == kDisplayLine) {
    OnLine();
  } else if (m_nDisplay == kDisplayDigital) {
    OnDigital();
  } else {
    lpdialogs::EnableControls(
        *this,
        {kScaleLabel, kMinLabel, kMaxLabel, kIncrementLabel, kYMin, kYMax, kYIncrement, kDecimalsLabel, kDecimals},
        FALSE);
  }
  m_swatch.SetColor(m_crColor);
  m_rules.Register();
  return TRUE;
}

void CDlgDedModCPAP::OnMarkerSource() {
  lpdialogs::EnableControls(*this, {kChannels, kOverStageEpoch, kOverWindow, kWindow, kWindowUnit, kEvents}, FALSE);
}

// The window field follows the averaging button rather than being enabled outright, so coming back
// from another source restores the state that fits the earlier choice.
void CDlgDedModCPAP::OnChannelSource() {
  lpdialogs::EnableControls(*this, {kChannels, kOverWindow}, TRUE);
  lpdialogs::EnableControls(*this, {kOverStageEpoch}, HasStaging());
  lpdialogs::EnableControls(*this, {kWindow, kWindowUnit}, IsDlgButtonChecked(kOverWindow) == BST_CHECKED);
  lpdialogs::EnableControls(*this, {kEvents}, FALSE);
}

void CDlgDedModCPAP::OnEventSource() {
  lpdialogs::EnableControls(*this, {kChannels, kOverStageEpoch, kOverWindow, kWindow, kWindowUnit}, FALSE);
  lpdialogs::EnableControls(*this, {kEvents}, TRUE);
}

void CDlgDedModCPAP::OnOverStageEpoch() { lpdialogs::EnableControls(*this, {kWindow, kWindowUnit}, FALSE); }

void CDlgDedModCPAP::OnOverWindow() { lpdialogs::EnableControls(*this, {kWindow, kWindowUnit}, TRUE); }

// Line graph and read-out exclude each other: the scale is open for the one, the decimals for the
// other. The disabled fields keep their texts, so switching back and forth before OK loses
// nothing.
void CDlgDedModCPAP::OnLine() {
  lpdialogs::EnableControls(*this, {kScaleLabel, kMinLabel, kMaxLabel, kIncrementLabel, kYMin, kYMax, kYIncrement},
                            TRUE);
  lpdialogs::EnableControls(*this, {kDecimalsLabel, kDecimals}, FALSE);
}

void CDlgDedModCPAP::OnDigital() {
  lpdialogs::EnableControls(*this, {kScaleLabel, kMinLabel, kMaxLabel, kIncrementLabel, kYMin, kYMax, kYIncrement},
                            FALSE);
  lpdialogs::EnableControls(*this, {kDecimalsLabel, kDecimals}, TRUE);
}

// Returns the first refusal that applies, or 0. OnOK passes at most one of the flags as true.
UINT CDlgDedModCPAP::CheckSource(bool markers, bool channel, bool event) {
  if (!markers && !channel && !event) return kCpapNoSource;
  if (channel) {
    if (m_channels.GetCurSel() < 0) return kCpapNoChannel;
    // Asked through the rules because this button is disabled without staging: a stored
    // stage-epoch averaging then does not count, and the user is sent to choose an averaging.
    const bool overEpoch = m_rules.IsChosen(kOverStageEpoch);
    if (!overEpoch && IsDlgButtonChecked(kOverWindow) != BST_CHECKED) return kCpapNoAveraging;
    // The module divides by the window: what it would not load is refused here.
    CString window;
    // The field's text covers both a picked entry and a typed number.
    m_windows.GetWindowText(window);
    if (!overEpoch && WindowOf(window) == 0) return kCpapWindowOutside;
  }
  if (event && m_events.GetCurSel() < 0) return kCpapNoGroup;
  return 0;
}

// May run only after CheckSource has returned 0: it takes the event group when neither flag is
// set, and uses the list selections without testing for -1.
void CDlgDedModCPAP::StoreSource(bool markers, bool channel) {
  m_nSource = markers ? kSourceMarkers : channel ? kSourceChannel : kSourceEvent;
  // All source fields are reset first, so a graph changed from a channel to a group keeps no
  // channel number, averaging or window from before.
  m_nChannel = -1;
  m_strChannelName.Empty();
  m_bOverStageEpoch = 0;
  m_nWindowLength = 0;
  m_nSelectedEvent = -1;
  m_strEventName.Empty();
  if (m_nSource == kSourceChannel) {
    const int entry = m_channels.GetCurSel();
    m_nChannel = entry < m_nChannels ? m_pChannels[entry] : -1;
    m_channels.GetLBText(entry, m_strChannelName);
    m_bOverStageEpoch = m_rules.IsChosen(kOverStageEpoch) ? 1 : 0;
    CString window;
    m_windows.GetWindowText(window);
    // The manager needs no null test here, as the stage epoch can only be chosen with staging,
    // which HasStaging denies without a manager. Otherwise the typed window is stored, already
    // known not to be 0.
    m_nWindowLength = m_bOverStageEpoch ? static_cast<int>(m_pManager->GetEpochLength()) : WindowOf(window);
  } else if (m_nSource == kSourceEvent) {
    m_nSelectedEvent = m_events.GetCurSel();
    m_events.GetLBText(m_nSelectedEvent, m_strEventName);
  }
}

void CDlgDedModCPAP::OnOK() {
  if (!m_rules.CheckName()) return;
  const bool markers = m_rules.IsChosen(kMarkers);
  // Each flag rules out the later ones, so at most one source goes on to the check and the store.
  const bool channel = !markers && m_rules.IsChosen(kChannel);
  const bool event = !markers && !channel && m_rules.IsChosen(kEvent);
  const bool line = IsDlgButtonChecked(kLine) == BST_CHECKED;
  const bool digital = IsDlgButtonChecked(kDigital) == BST_CHECKED;
  // The checks are chained on refusal, so the user sees one message at a time, the source's before
  // the display's, and no member has changed when the dialog stays open.
  UINT refusal = CheckSource(markers, channel, event);
  if (refusal == 0 && !line && !digital) refusal = lpdialogs::DisplayNotChosen();
  if (refusal == 0 && line)
    refusal = lpdialogs::CheckScale(*this, kCpapScale, kCpapNoLineScale, m_rules.IsChosen(kLine));
  if (refusal == 0 && m_rules.IsChosen(kDigital)) refusal = lpdialogs::CheckDecimals(*this, kDecimals);
  if (refusal != 0) return m_rules.Refuse(refusal);
  m_strName = m_rules.GetName();
  StoreSource(markers, channel);
  m_nDisplay = line ? kDisplayLine : kDisplayDigital;
  // Only the chosen display's fields are read. Confirming a read-out replaces an earlier scale
  // with 0 to 10 in steps of 20, and confirming a line graph sets the decimals to 2.
  const lpdialogs::ScaleValues scale = line ? lpdialogs::ReadScale(*this, kCpapScale) : kCpapReadoutScale;
  m_dYMin = scale.minimum;
  m_dYMax = scale.maximum;
  m_nYIncrement = scale.increment;
  m_nDecimals = line ? kCpapLineDecimals : lpdialogs::ReadDecimals(*this, kDecimals);
  m_crColor = m_swatch.GetColor();
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModCPAP::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

// Ends through the base class's OnCancel, because the unregistering that this class's OnCancel
// would do has just been done.
void CDlgDedModCPAP::OnClose() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

// The new colour stays in the swatch until OnOK reads it, so cancelling leaves m_crColor alone.
void CDlgDedModCPAP::OnSetColor() { m_rules.ChooseColor(m_crInitial, m_swatch); }

void CDlgDedModCPAP::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModCPAP::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
