/*
 * Runs the settings dialog of a body-position graph, in which one of three sources is chosen.
 * OnInitDialog asks the signal file manager which sources exist, fills the channel and group lists
 * and disables what is unavailable; the three source handlers then keep the dependent controls in
 * step with the chosen button. List positions are translated to channel numbers and group indexes
 * through the manager's arrays, which must therefore stay valid while the dialog object is
 * queried. OnOK validates first and only then writes the members that the getters return.
 */
#include "liveplot/dialogs/dlgdedmodbpos.h"

#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace {

constexpr char kBposHelpTopic[] = "IDD_DEDMODULE_BPOS";
constexpr UINT kBposNoSource = 41361;
constexpr UINT kBposNoChannel = 41401;
constexpr UINT kBposNoGroup = 61531;
constexpr int kBposRecordingMontage = 0;
constexpr char kBposTraceType[] = "POS";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDedModBpos, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(CDlgDedModBpos::kChannel, OnChannelSource)
  ON_BN_CLICKED(CDlgDedModBpos::kEvent, OnEventSource)
  ON_BN_CLICKED(CDlgDedModBpos::kMarkers, OnMarkerSource)
  ON_BN_CLICKED(CDlgDedModBpos::kSetColor, OnSetColor)
  ON_BN_CLICKED(CDlgDedModBpos::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModBpos::CDlgDedModBpos(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name,
                               int source, int channel, int overStageEpoch, int eventGroup, COLORREF color)
    : CDialog(IDD, pParent),
      m_rules(*this, kName, graphIndex, kBposHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_nSource(source),
      m_nChannel(channel),
      m_bOverStageEpoch(overStageEpoch),
      m_nEventGroup(eventGroup),
      m_crColor(color),
      m_crInitial(color) {}

// Translates the list position to the group's own index: with group indexes {3, 7}, entry 1 gives
// 7. The range test also covers the -1 that OnOK sets when a channel is the source.
int CDlgDedModBpos::GetEvent() const {
  return m_pGroupIndexes != nullptr && m_nSelectedEvent >= 0 && m_nSelectedEvent < m_nGroups
             ? m_pGroupIndexes[m_nSelectedEvent]
             : -1;
}

void CDlgDedModBpos::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // An exchange after the first finds the swatch attached and leaves all three controls alone.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kChannels, m_channels);
  DDX_Control(pDX, kEvents, m_events);
}

void CDlgDedModBpos::Enable(int id, BOOL enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

bool CDlgDedModBpos::HasStaging() const { return m_pManager != nullptr && m_pManager->HasSleepStaging(); }

BOOL CDlgDedModBpos::OnInitDialog() {
  // Has to come first: the data exchange attaches the combo boxes and the swatch that the rest of
  // this method uses.
  CDialog::OnInitDialog();
  m_rules.ShowName(m_strName);
  const bool staged = HasStaging();
  Enable(kMarkers, staged);
  CComboBox* channels = &m_channels;
  CComboBox* events = &m_events;
  if (m_pManager != nullptr && m_pManager->HasBodyPositionTrace()) {
    m_pManager->FindChannelsOfType(kBposRecordingMontage, kBposTraceType, &m_nChannels, &m_pChannels);
    // Later code tests the count before it indexes the array, so a null array must also mean a
    // count of 0.
    if (m_pChannels == nullptr) m_nChannels = 0;
    int chosen = 0;
    for (int i = 0; i < m_nChannels; ++i) {
      channels->AddString(m_pManager->GetChannelLabel(kBposRecordingMontage, m_pChannels[i]));
      // With channels {4, 9} and a stored 9, entry 1 is selected; a stored channel that is not
      // listed falls back to entry 0.
      if (m_pChannels[i] == m_nChannel) chosen = i;
    }
    if (m_nChannels > 0) channels->SetCurSel(chosen);
  }
  if (m_nChannels == 0) {
    Enable(kChannel, FALSE);
    Enable(kChannels, FALSE);
  }
  Enable(kOverStageEpoch, m_nChannels > 0);
  if (m_pManager != nullptr && m_pManager->HasBodyPositionGroup()) {
    m_nGroups = m_pManager->GetNumBodyPositionGroups();
    m_pManager->GetBodyPositionGroups(&m_pGroupNames, &m_pGroupIndexes);
    if (m_pGroupNames == nullptr || m_pGroupIndexes == nullptr) m_nGroups = 0;
    int chosen = 0;
    for (int i = 0; i < m_nGroups; ++i) {
      events->AddString(m_pGroupNames[i]);
      // A stored -1 means no group, so it is kept from matching an index and entry 0 stays chosen.
      if (m_nEventGroup != -1 && m_pGroupIndexes[i] == m_nEventGroup) chosen = i;
    }
    if (m_nGroups > 0) {
      events->SetCurSel(chosen);
      m_nSelectedEvent = chosen;
    }
  }
  if (m_nGroups == 0) Enable(kEvent, FALSE);
  Enable(kEvents, m_nGroups > 0);
  CheckDlgButton(kOverStageEpoch, m_bOverStageEpoch ? BST_CHECKED : BST_UNCHECKED);
  int source = m_nSource;
  // Without a stored source the first available one is preselected, in the order markers, channel,
  // group. A file with neither staging nor a channel but with groups opens on the group. Only the
  // local variable changes; m_nSource waits for OnOK.
  if (source == -1) {
    source = staged ? kSourceMarkers : m_nChannels > 0 ? kSourceChannel : m_nGroups > 0 ? kSourceEvent : -1;
  }
  CheckDlgButton(kMarkers, source == kSourceMarkers ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kChannel, source == kSourceChannel ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kEvent, source == kSourceEvent ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton sends no click notification, so the handlers are called directly to set the
  // dependent controls. The second condition keeps a handler from enabling an empty list. A stored
  // source that the file lacks stays checked but disabled, and IsChosen then makes OnOK ask for
  // another.
  if (source == kSourceChannel && m_nChannels > 0) OnChannelSource();
  if (source == kSourceEvent && m_nGroups > 0) OnEventSource();
  if (source == kSourceMarkers && staged) OnMarkerSource();
  m_swatch.SetColor(m_crColor);
  m_rules.Register();
  return TRUE;
}

void CDlgDedModBpos::OnChannelSource() {
  Enable(kChannels, TRUE);
  // Taking a channel's value over the stage epoch needs sleep staging in addition to the channel.
  Enable(kOverStageEpoch, HasStaging());
  Enable(kEvents, FALSE);
}

void CDlgDedModBpos::OnEventSource() {
  Enable(kChannels, FALSE);
  Enable(kOverStageEpoch, FALSE);
  Enable(kEvents, TRUE);
}

void CDlgDedModBpos::OnMarkerSource() {
  Enable(kChannels, FALSE);
  Enable(kOverStageEpoch, FALSE);
  Enable(kEvents, FALSE);
}

// All refusals come before the first assignment to a member, so a refused input leaves the
// previous settings in place.
void CDlgDedModBpos::OnOK() {
  if (!m_rules.CheckName()) return;
  const bool markers = m_rules.IsChosen(kMarkers);
  const bool channel = m_rules.IsChosen(kChannel);
  const bool event = m_rules.IsChosen(kEvent);
  CComboBox* channels = &m_channels;
  CComboBox* events = &m_events;
  if (!markers && !channel && !event) return m_rules.Refuse(kBposNoSource);
  // From here the order markers, channel, group decides, the same order in which m_nSource is set
  // below; only the list of the deciding source needs a selection.
  if (!markers && channel && channels->GetCurSel() < 0) return m_rules.Refuse(kBposNoChannel);
  if (!markers && !channel && events->GetCurSel() < 0) return m_rules.Refuse(kBposNoGroup);
  m_strName = m_rules.GetName();
  m_nSource = markers ? kSourceMarkers : channel ? kSourceChannel : kSourceEvent;
  if (m_nSource == kSourceChannel) {
    const int entry = channels->GetCurSel();
    m_nChannel = entry < m_nChannels ? m_pChannels[entry] : -1;
    channels->GetLBText(entry, m_strChannelName);
    // IsChosen makes a checked but disabled box count as 0.
    m_bOverStageEpoch = m_rules.IsChosen(kOverStageEpoch) ? 1 : 0;
    m_nSelectedEvent = -1;
    m_strEventName.Empty();
  } else if (m_nSource == kSourceEvent) {
    m_nChannel = -1;
    m_strChannelName.Empty();
    m_bOverStageEpoch = 0;
    m_nSelectedEvent = events->GetCurSel();
    events->GetLBText(m_nSelectedEvent, m_strEventName);
  }
  m_crColor = m_swatch.GetColor();
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModBpos::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

// Goes to the base class's cancel and not to OnCancel above, so the owner is told only once.
void CDlgDedModBpos::OnClose() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModBpos::OnSetColor() { m_rules.ChooseColor(m_crInitial, m_swatch); }

void CDlgDedModBpos::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModBpos::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
