/*
 * Lets the user set up a CFM graph and holds the answers for the caller to read after OK.
 * FindEegChannels fills the channel list and m_eegChannels in step, and OnOK turns the chosen list
 * position back into a channel number through that vector. The other settings are read from the
 * controls only once OnOK's checks have passed, while alarm limits are taken over as soon as their
 * own dialog is confirmed. m_rules is registered at the end of OnInitDialog and unregistered on
 * OK, cancel and close.
 */
#include "liveplot/dialogs/dlgdedmodcfm.h"

#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/dialogs/montagechoice.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"

namespace {

constexpr char kCfmHelpTopic[] = "IDD_DEDMODULE_CFM";
constexpr UINT kCfmTypeName = 143;
constexpr UINT kCfmNoChannel = 41401;
constexpr char kCfmTraceType[] = "EEG";

}  // namespace

// The three window buttons have no handler, as OnOK reads their state.
BEGIN_MESSAGE_MAP(CDlgDedModCFM, CDialog)
  ON_WM_CLOSE()
  ON_CBN_SELCHANGE(CDlgDedModCFM::kMontages, OnMontageChange)
  ON_CBN_SELCHANGE(CDlgDedModCFM::kChannels, OnChannelChange)
  ON_BN_CLICKED(CDlgDedModCFM::kAlarm, OnAlarm)
  ON_BN_CLICKED(CDlgDedModCFM::kSetColor, OnSetColor)
  ON_BN_CLICKED(CDlgDedModCFM::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModCFM::CDlgDedModCFM(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name,
                             int montage, int channel, int windowSize, COLORREF color, double amax, double amin,
                             int t1, int t2)
    : CDialog(IDD, pParent),
      m_rules(*this, kName, graphIndex, kCfmHelpTopic),
      m_nGraphIndex(graphIndex),
      m_pManager(manager),
      m_strName(name),
      m_nMontage(montage),
      m_nChannel(channel),
      m_nWindowSize(windowSize),
      m_crColor(color),
      m_crInitial(color),
      m_dAmax(amax),
      m_dAmin(amin),
      m_nT1(t1),
      m_nT2(t2) {}

void CDlgDedModCFM::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The exchange can run more than once in a dialog's life; a swatch that already has its window
  // shows that the controls are attached.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kMontages, m_montages);
  DDX_Control(pDX, kChannels, m_channels);
}

// Both the list and the vector are emptied first, so without a manager or montage neither keeps
// entries of the former one. With channels 3 and 7 found, entry 1 stands for channel 7.
void CDlgDedModCFM::FindEegChannels() {
  m_channels.ResetContent();
  m_eegChannels.clear();
  const int montage = m_montages.GetCurSel();
  if (m_pManager == nullptr || montage < 0) return;
  int count = 0;
  int* numbers = nullptr;
  m_pManager->FindChannelsOfType(montage, kCfmTraceType, &count, &numbers);
  if (numbers != nullptr && count > 0) m_eegChannels.assign(numbers, numbers + count);
  for (int number : m_eegChannels) m_channels.AddString(m_pManager->GetChannelLabel(montage, number));
}

void CDlgDedModCFM::NameAfterChannel() { SetDlgItemText(kName, lpdialogs::NamedAfterChannel(kCfmTypeName, m_channels)); }

BOOL CDlgDedModCFM::OnInitDialog() {
  CDialog::OnInitDialog();
  lpdialogs::ShowMontages(m_montages, m_pManager, m_nMontage);
  FindEegChannels();
  // A stored channel that is not among those found leaves the first entry chosen.
  int chosen = 0;
  for (size_t i = 0; i < m_eegChannels.size(); ++i)
    if (m_eegChannels[i] == m_nChannel) chosen = static_cast<int>(i);
  if (!m_eegChannels.empty()) m_channels.SetCurSel(chosen);
  m_rules.ShowName(m_strName);
  // Index -1 marks a new graph, whose passed-in name gives way to one made from the channel
  // selected above.
  if (m_nGraphIndex == -1) NameAfterChannel();
  CheckDlgButton(kWindow5, m_nWindowSize == 5 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kWindow10, m_nWindowSize == 10 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kWindow30, m_nWindowSize == 30 ? BST_CHECKED : BST_UNCHECKED);
  m_swatch.SetColor(m_crColor);
  if (CWnd* alarm = GetDlgItem(kAlarm)) alarm->EnableWindow(CLivePlotApp::IsObserverMode());
  m_rules.Register();
  return TRUE;
}

void CDlgDedModCFM::OnMontageChange() {
  FindEegChannels();
  if (!m_eegChannels.empty()) m_channels.SetCurSel(0);
  m_channels.Invalidate();
  NameAfterChannel();
}

void CDlgDedModCFM::OnChannelChange() { NameAfterChannel(); }

// The members are passed in, so a second visit starts from the limits confirmed in the first.
void CDlgDedModCFM::OnAlarm() {
  CDlgModAlarmEdit alarm(this, m_dAmax, m_dAmin, m_nT1, m_nT2, 0, CDlgModAlarmEdit::kOwnerCfm);
  if (alarm.DoModal() != IDOK) return;
  m_dAmax = alarm.GetAmax();
  m_dAmin = alarm.GetAmin();
  m_nT1 = alarm.GetT1();
  m_nT2 = alarm.GetT2();
}

// Both checks come before the first assignment, so a refusal leaves the stored settings as they
// were.
void CDlgDedModCFM::OnOK() {
  if (!m_rules.CheckName()) return;
  const int entry = m_channels.GetCurSel();
  if (entry < 0 || entry >= static_cast<int>(m_eegChannels.size())) return m_rules.Refuse(kCfmNoChannel);
  m_strName = m_rules.GetName();
  m_nMontage = m_montages.GetCurSel();
  m_nChannel = m_eegChannels[static_cast<size_t>(entry)];
  m_montages.GetLBText(m_nMontage, m_strMontageName);
  m_channels.GetLBText(entry, m_strChannelName);
  if (m_rules.IsChosen(kWindow5))
    m_nWindowSize = 5;
  else if (m_rules.IsChosen(kWindow10))
    m_nWindowSize = 10;
  else if (m_rules.IsChosen(kWindow30))
    m_nWindowSize = 30;
  m_crColor = m_swatch.GetColor();
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModCFM::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModCFM::OnClose() {
  // SendMessage returns only after the alarm dialog has handled the message, so that dialog is
  // dealt with before this one goes on closing.
  if (m_hOpenDialog != nullptr) ::SendMessage(m_hOpenDialog, WM_CLOSE, 0, 0);
  m_rules.Unregister();
  CDialog::OnClose();
}

void CDlgDedModCFM::OnSetColor() { m_rules.ChooseColor(m_crInitial, m_swatch); }

void CDlgDedModCFM::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModCFM::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
