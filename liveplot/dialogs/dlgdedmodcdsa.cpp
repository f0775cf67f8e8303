/*
 * Runs the settings dialog of a spectra graph: montage and channel, segment length, overlap, FFT
 * length, frequency range and amplitude mapping. Most controls depend on earlier ones: the montage
 * fills the channel list, and channel and segment length together determine the FFT lengths and
 * the highest frequency. RefreshFftChoices recomputes that last step and is therefore called at
 * the end of each handler that changes one of its inputs. The amplitude limits are left to
 * m_amplitudes, which binds, steps and checks them. OnOK checks the whole input before it stores
 * the values read from the controls.
 */
#include "liveplot/dialogs/dlgdedmodcdsa.h"

#include <cmath>
#include <cstdlib>

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/montagechoice.h"
#include "liveplot/dialogs/numericedit.h"
#include "liveplot/modules/cdsacolortable.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kCdsaHelpTopic[] = "IDD_DEDMODULE_CDSPECTRA";
constexpr UINT kCdsaTypeName = 149;
constexpr UINT kCdsaNoChannel = 41401, kCdsaNoFftLength = 61551, kCdsaNoFrequency = 146,
               kCdsaBeyondNyquist = 159, kCdsaMaxNotAboveMin = 147;
constexpr UINT kCdsaLinearRange = 183, kCdsaLogRange = 184;
constexpr const char* kCdsaSegmentSizes[] = {"10", "20", "30", "60"};
constexpr char kCdsaFirstSegmentSize[] = "30";
constexpr const char* kCdsaOverlaps[] = {"0", "25", "50", "75"};
// Start of the doubling in RefreshFftChoices, so the lengths offered are 64, 128, 256 and so on.
constexpr unsigned kCdsaShortestFft = 64;
constexpr int kCdsaFrequencyCharacters = 5;
constexpr int kCdsaSpinLeast = -100, kCdsaSpinMost = 9999;

CString PrintedCdsa(int value) {
  CString text;
  text.Format("%i", value);
  return text;
}

// The entry of a choice list whose text is the value, or -1.
int EntryOf(CComboBox& list, int value) {
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetLBText(i, text);
    if (std::atoi(text) == value) return i;
  }
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDedModCDSpectra, CDialog)
  ON_CBN_SELCHANGE(CDlgDedModCDSpectra::kMontages, OnMontageChange)
  ON_CBN_SELCHANGE(CDlgDedModCDSpectra::kChannels, OnChannelChange)
  ON_CBN_SELCHANGE(CDlgDedModCDSpectra::kSegmentSizes, OnSegmentSizeChange)
  ON_BN_CLICKED(CDlgDedModCDSpectra::kSyncWithEpoch, OnSyncWithEpoch)
  ON_BN_CLICKED(CDlgDedModCDSpectra::kSegmentSize, OnSegmentSize)
  ON_BN_CLICKED(CDlgDedModCDSpectra::kLinear, OnLinear)
  ON_BN_CLICKED(CDlgDedModCDSpectra::kLog, OnLog)
  ON_NOTIFY(UDN_DELTAPOS, CDlgDedModCDSpectra::kLowSpin, OnLowDelta)
  ON_NOTIFY(UDN_DELTAPOS, CDlgDedModCDSpectra::kHighSpin, OnHighDelta)
  ON_BN_CLICKED(CDlgDedModCDSpectra::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModCDSpectra::CDlgDedModCDSpectra(CWnd* pParent, int graphIndex, CSigFileManager* manager,
                                         const CString& name, int montage, int channel, int syncWithEpoch,
                                         int segmentSize, int overlap, double fftLength, int minFrequency,
                                         int maxFrequency, int linear, int colorMapLow, int colorMapHigh,
                                         int colorMapEditable)
    : CDialog(IDD, pParent),
      m_rules(*this, kName, graphIndex, kCdsaHelpTopic),
      m_nGraphIndex(graphIndex),
      m_pManager(manager),
      m_strName(name),
      m_nMontage(montage),
      m_nChannel(channel),
      m_bSync(syncWithEpoch),
      m_nSegmentSize(segmentSize),
      m_nOverlap(overlap),
      m_dFftLength(fftLength),
      m_nMinFrequency(minFrequency),
      m_nMaxFrequency(maxFrequency),
      m_bLinear(linear),
      m_nLow(colorMapLow),
      m_nHigh(colorMapHigh),
      m_bEditable(colorMapEditable),
      m_amplitudes(*this, kLow, kHigh, kLowSpin, kHighSpin) {}

void CDlgDedModCDSpectra::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The controls are attached during the first exchange only; the montage list stands for all six.
  if (m_montages.m_hWnd != nullptr) return;
  DDX_Control(pDX, kMontages, m_montages);
  DDX_Control(pDX, kChannels, m_channels);
  DDX_Control(pDX, kSegmentSizes, m_segmentSizes);
  DDX_Control(pDX, kOverlaps, m_overlaps);
  DDX_Control(pDX, kFftLengths, m_fftLengths);
  DDX_Control(pDX, kColorBar, m_bar);
}

void CDlgDedModCDSpectra::Enable(int id, BOOL enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Labels are added in channel order, and the other methods use the list position directly as the
// channel number. The list must therefore keep the order of insertion; the same holds for the
// montage list and the montage number.
void CDlgDedModCDSpectra::FillChannels() {
  m_channels.ResetContent();
  const int montage = m_montages.GetCurSel();
  if (m_pManager == nullptr || montage < 0) return;
  const UINT channels = m_pManager->GetNumChannels(montage);
  for (UINT c = 0; c < channels; ++c) m_channels.AddString(m_pManager->GetChannelLabel(montage, static_cast<int>(c)));
}

// Replaces whatever the name field holds. On opening this happens only for a new graph (index -1),
// but a change of montage or channel does it for an existing graph too.
void CDlgDedModCDSpectra::NameAfterChannel() {
  SetDlgItemText(kName, lpdialogs::NamedAfterChannel(kCdsaTypeName, m_channels));
}

void CDlgDedModCDSpectra::ShowMappingRange() {
  SetDlgItemText(kMappingRange, KvtLoadString(m_bLinear ? kCdsaLinearRange : kCdsaLogRange));
}

BOOL CDlgDedModCDSpectra::OnInitDialog() {
  CDialog::OnInitDialog();
  // The order matters: FillChannels reads the montage selection, and the channel can be selected
  // only once its list is filled.
  lpdialogs::ShowMontages(m_montages, m_pManager, m_nMontage);
  FillChannels();
  // A stored channel outside the list leaves nothing selected, which OnOK refuses until the user
  // picks one.
  m_channels.SetCurSel(m_nChannel >= 0 && m_nChannel < m_channels.GetCount() ? m_nChannel : -1);
  m_rules.ShowName(m_strName);
  if (m_nGraphIndex == -1) NameAfterChannel();
  for (const char* size : kCdsaSegmentSizes) m_segmentSizes.AddString(size);
  // This default matters when the segments follow the epoch: the list is then disabled but keeps
  // "30", ready for a switch to a segment size of its own.
  m_segmentSizes.SelectString(-1, kCdsaFirstSegmentSize);
  const bool staged = m_pManager != nullptr && m_pManager->HasSleepStaging();
  Enable(kSyncWithEpoch, staged);
  // A stored synchronisation has no effect without sleep staging; the dialog then opens on the
  // segment size.
  const bool synchronised = m_bSync && staged;
  CheckDlgButton(kSyncWithEpoch, synchronised ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kSegmentSize, synchronised ? BST_UNCHECKED : BST_CHECKED);
  if (synchronised) {
    Enable(kSegmentSizes, FALSE);
  } else {
    Enable(kSegmentSizes, TRUE);
    // A size that is not in the list, such as 45, gives -1 and clears the selection.
    m_segmentSizes.SetCurSel(EntryOf(m_segmentSizes, m_nSegmentSize));
  }
  // Only now, because it reads the channel, the synchronisation button and the segment size set
  // above.
  RefreshFftChoices();
  for (const char* overlap : kCdsaOverlaps) m_overlaps.AddString(overlap);
  m_overlaps.SetCurSel(EntryOf(m_overlaps, m_nOverlap));
  CheckRadioButton(kLinear, kLog, m_bLinear ? kLinear : kLog);
  ShowMappingRange();
  m_amplitudes.Bind(m_nLow, m_nHigh, m_bLinear != 0, kCdsaSpinLeast, kCdsaSpinMost);
  m_bar.SetColors(kCdsaColorTable);
  m_bar.SetColorCount(kCdsaColors);
  m_bar.SetHorizontal(TRUE);
  if (!m_bEditable)
    for (int id : {kLow, kHigh, kLowSpin, kHighSpin, kLinear, kLog}) Enable(id, FALSE);
  m_rules.Register();
  return TRUE;
}

// Rebuilds the FFT lengths, the Nyquist display and the frequency fields from the current
// selections. At 200 Hz and 30 seconds a segment has 6000 samples, so the lengths 64 to 4096 are
// offered and shown as 0.320 to 20.480 seconds. The frequency fields are rewritten from the
// members, so text typed there but not yet confirmed is replaced.
void CDlgDedModCDSpectra::RefreshFftChoices() {
  m_fftLengths.ResetContent();
  m_fftChoices.clear();
  const int montage = m_montages.GetCurSel(), channel = m_channels.GetCurSel();
  const double rate = m_pManager != nullptr && montage >= 0 && channel >= 0
                          ? m_pManager->GetChannelTrueFrequency(montage, channel)
                          : 0;
  // Rounded to whole hertz, 199.9 becoming 200. A missing, negative or huge rate gives 0, hence no
  // samples, and the loop that divides by fs is not reached.
  const unsigned fs = rate > 0 && rate < 1e9 ? static_cast<unsigned>(std::floor(rate + 0.5)) : 0;
  int seconds = 0;
  if (IsDlgButtonChecked(kSyncWithEpoch) == BST_CHECKED)
    seconds = m_pManager != nullptr ? static_cast<int>(m_pManager->GetEpochLength()) : 0;
  else
    seconds = std::atoi(lpdialogs::ChosenText(m_segmentSizes));
  // Computed in 64 bits, because 60 seconds at a rate just below the accepted limit would exceed
  // 32 bits.
  const unsigned long long samples = seconds > 0 ? static_cast<unsigned long long>(seconds) * fs : 0;
  int held = -1;
  if (samples >= kCdsaShortestFft) {
    // The segment's own length is excluded: 1024 samples offer 64 to 512.
    for (unsigned long long length = kCdsaShortestFft; length < samples; length *= 2) {
      const double fftSeconds = static_cast<double>(length) / fs;
      CString entry;
      entry.Format("%#6.3f", fftSeconds);
      const int at = m_fftLengths.AddString(entry);
      // The entry carries its position in m_fftChoices because its text has only three decimals:
      // 64 samples at 300 Hz last 0.21333 seconds but read 0.213.
      m_fftLengths.SetItemData(at, m_fftChoices.size());
      m_fftChoices.push_back(fftSeconds);
      // A length stored as the entry's text (as graphs saved before were) finds its entry too.
      if (fftSeconds == m_dFftLength || CNumericEdit::ReadNumber(entry) == m_dFftLength) held = at;
    }
  }
  const int count = m_fftLengths.GetCount();
  // Without a match the fourth entry is taken, 512 samples, or the last of a shorter list. An
  // empty list keeps -1, so nothing is selected and OnOK refuses.
  if (held < 0 && count > 0) held = count > 3 ? 3 : count - 1;
  m_fftLengths.SetCurSel(held);
  // Integer division rounds down: 125 Hz gives 62.
  const int nyquist = static_cast<int>(fs / 2);
  SetDlgItemText(kNyquist, PrintedCdsa(nyquist));
  // The member itself is lowered, not just the display: a maximum of 60 becomes 50 on a 100 Hz
  // channel and stays 50 when a faster one is chosen later.
  if (m_nMaxFrequency > nyquist) m_nMaxFrequency = nyquist;
  SendDlgItemMessage(kMinFrequency, EM_LIMITTEXT, kCdsaFrequencyCharacters, 0);
  SendDlgItemMessage(kMaxFrequency, EM_LIMITTEXT, kCdsaFrequencyCharacters, 0);
  SetDlgItemText(kMinFrequency, PrintedCdsa(m_nMinFrequency));
  SetDlgItemText(kMaxFrequency, PrintedCdsa(m_nMaxFrequency));
}

void CDlgDedModCDSpectra::OnMontageChange() {
  FillChannels();
  // The old position belonged to another montage, so the first channel is taken. Selecting by code
  // sends no change notification, which is why the name and the FFT lengths are updated here
  // explicitly, after the selection they read.
  m_channels.SetCurSel(0);
  m_channels.Invalidate();
  NameAfterChannel();
  RefreshFftChoices();
}

void CDlgDedModCDSpectra::OnChannelChange() {
  NameAfterChannel();
  RefreshFftChoices();
}

void CDlgDedModCDSpectra::OnSyncWithEpoch() {
  // The list is only disabled and keeps its selection, which OnOK still stores as the segment
  // size.
  Enable(kSegmentSizes, FALSE);
  RefreshFftChoices();
}

void CDlgDedModCDSpectra::OnSegmentSize() {
  Enable(kSegmentSizes, TRUE);
  RefreshFftChoices();
}

void CDlgDedModCDSpectra::OnSegmentSizeChange() { RefreshFftChoices(); }

void CDlgDedModCDSpectra::OnLinear() {
  // Stored at once because ShowMappingRange reads the member; OnOK therefore has no button to read
  // for the scale.
  m_bLinear = 1;
  ShowMappingRange();
  m_amplitudes.Choose(true);
}

void CDlgDedModCDSpectra::OnLog() {
  m_bLinear = 0;
  ShowMappingRange();
  m_amplitudes.Choose(false);
}

// The result goes back to the spin control, where a non-zero value stops it from changing its own
// position.
void CDlgDedModCDSpectra::OnLowDelta(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = m_amplitudes.Step(kLowSpin, pNotify);
}

void CDlgDedModCDSpectra::OnHighDelta(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = m_amplitudes.Step(kHighSpin, pNotify);
}

void CDlgDedModCDSpectra::OnOK() {
  if (!m_rules.CheckName()) return;
  if (m_channels.GetCurSel() < 0) return m_rules.Refuse(kCdsaNoChannel);
  // A segment of fewer than 64 samples has no FFT length, and the module divides by it.
  if (m_fftLengths.GetCurSel() < 0) return m_rules.Refuse(kCdsaNoFftLength);
  CString minText, maxText, nyquistText;
  GetDlgItemText(kMinFrequency, minText);
  GetDlgItemText(kMaxFrequency, maxText);
  GetDlgItemText(kNyquist, nyquistText);
  // Tested on the text, since atoi would turn an empty field into a valid-looking 0.
  if (minText.IsEmpty() || maxText.IsEmpty()) return m_rules.Refuse(kCdsaNoFrequency);
  const int minimum = std::atoi(minText), maximum = std::atoi(maxText), nyquist = std::atoi(nyquistText);
  // Compares with the value RefreshFftChoices last displayed, so the limit applied is the one the
  // user sees: with 50 shown, 50 passes and 51 is refused.
  if (minimum > nyquist || maximum > nyquist) return m_rules.Refuse(kCdsaBeyondNyquist);
  if (!(minimum < maximum)) return m_rules.Refuse(kCdsaMaxNotAboveMin);
  int low = 0, high = 0;
  // The limits go to locals first, so a refusal here leaves m_nLow and m_nHigh untouched.
  if (const UINT refusal = m_amplitudes.Check(&low, &high)) return m_rules.Refuse(refusal);
  m_strName = m_rules.GetName();
  m_nMontage = m_montages.GetCurSel();
  m_nChannel = m_channels.GetCurSel();
  m_strMontageName = lpdialogs::ChosenText(m_montages);
  m_strChannelName = lpdialogs::ChosenText(m_channels);
  m_bSync = m_rules.IsChosen(kSyncWithEpoch) ? 1 : 0;
  m_nSegmentSize = std::atoi(lpdialogs::ChosenText(m_segmentSizes));
  m_nOverlap = std::atoi(lpdialogs::ChosenText(m_overlaps));
  const int fft = m_fftLengths.GetCurSel();
  const DWORD_PTR choice = fft >= 0 ? m_fftLengths.GetItemData(fft) : m_fftChoices.size();
  // Prefers the exact quotient to the rounded text, so that reopening the dialog finds the same
  // entry by equality.
  m_dFftLength = choice < m_fftChoices.size() ? m_fftChoices[choice]
                                              : CNumericEdit::ReadNumber(lpdialogs::ChosenText(m_fftLengths));
  m_nMinFrequency = minimum;
  m_nMaxFrequency = maximum;
  m_nLow = low;
  m_nHigh = high;
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModCDSpectra::OnCancel() {
  // Needed on this way out too, or the owner would go on recording a dialog that has closed.
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModCDSpectra::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModCDSpectra::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
