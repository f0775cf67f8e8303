/*
 * Edits the settings of a graph drawn from one or two sets of spectral functions, picked from the
 * properties of a sleep-feature event group. Each Wave holds property numbers of the chosen group
 * together with pointers to its two list controls; Move changes the numbers and FillWave rebuilds
 * both lists from them, so the lists never lead. A function number means something only within its
 * group, which is why a group must be selected before waves are filled and why changing it empties
 * them. OnOK checks the input first, then stores the values and the function names that callers
 * read afterwards.
 */
#include "liveplot/dialogs/dlgdedmodwavepower.h"

#include <algorithm>

#include "liveplot/dialogs/displayfields.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kSpectralHelpTopic[] = "IDD_DEDMODULE_SPECTRAL";
constexpr UINT kSpectralNoGroup = 61522;
constexpr UINT kSpectralNoWave1 = 61510;
constexpr UINT kSpectralNoWave2 = 61511;
constexpr UINT kSpectralNoBarScale = 41375;
constexpr UINT kSpectralNoLineScale = 41376;
constexpr UINT kSpectralAvailableTitle = 61508;
constexpr UINT kSpectralChosenTitle = 61525;
constexpr UINT kSpectralAveragedTitle = 61526;
constexpr int kSpectralColumnWidth = 200;
// The property every spectral event carries beside its functions.
constexpr char kSpectralDurationKey[] = "Duration";
constexpr lpdialogs::ScaleFields kSpectralBarScale{CDlgDedModSpectral::kBarMin, CDlgDedModSpectral::kBarMax,
                                                   CDlgDedModSpectral::kBarIncrement};
constexpr lpdialogs::ScaleFields kSpectralLineScale{CDlgDedModSpectral::kLineMin, CDlgDedModSpectral::kLineMax,
                                                    CDlgDedModSpectral::kLineIncrement};
// What the read-out stores in place of the line scale, and the decimals of the graphs.
constexpr lpdialogs::ScaleValues kSpectralReadoutScale{0, 100, 20};
constexpr int kSpectralGraphDecimals = 2;
// The place in each of these tables is the stored code: combination 1 is the difference, power
// measure 2 the logarithmic one. Reordering a table would change the meaning of saved graphs.
constexpr int kSpectralCombinations[] = {CDlgDedModSpectral::kSum, CDlgDedModSpectral::kDifference,
                                         CDlgDedModSpectral::kRatio};
constexpr int kSpectralPowers[] = {CDlgDedModSpectral::kPower, CDlgDedModSpectral::kRootPower,
                                   CDlgDedModSpectral::kLogPower};

// The mask names the text alone, so the column keeps its width. The buffer is taken because
// LVCOLUMN wants a writable pointer, and it must stay held until SetColumn has returned.
void SetTitle(CListCtrl& list, UINT title) {
  CString text = KvtLoadString(title);
  LVCOLUMN column{};
  column.mask = LVCF_TEXT;
  column.pszText = text.GetBuffer(text.GetLength());
  list.SetColumn(0, &column);
  text.ReleaseBuffer();
}

std::vector<int> SelectedLines(const CListCtrl& list) {
  std::vector<int> lines;
  for (int line = list.GetNextItem(-1, LVNI_SELECTED); line >= 0; line = list.GetNextItem(line, LVNI_SELECTED))
    lines.push_back(line);
  return lines;
}

void SelectFirst(CListCtrl& list) {
  if (list.GetItemCount() > 0) list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
}

void ClearSelection(CListCtrl& list) {
  for (int line : SelectedLines(list)) list.SetItemState(line, 0, LVIS_SELECTED);
}

// The radio of a stored code (-1 counting as 0); 0 for another code.
int RadioOf(int code, const int (&radios)[3]) {
  const int place = code == -1 ? 0 : code;
  return place >= 0 && place < 3 ? radios[place] : 0;
}

// The code of the checked radio, or `unchanged` when none is.
int CheckedCode(CDialog& dialog, const int (&radios)[3], int unchanged) {
  for (int code = 0; code < 3; ++code)
    if (dialog.IsDlgButtonChecked(radios[code]) == BST_CHECKED) return code;
  return unchanged;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDedModSpectral, CDialog)
ON_WM_CLOSE()
ON_CBN_SELCHANGE(CDlgDedModSpectral::kGroups, OnGroupChange)
ON_BN_CLICKED(CDlgDedModSpectral::kOneWave, OnOneWave)
ON_BN_CLICKED(CDlgDedModSpectral::kTwoWaves, OnTwoWaves)
ON_BN_CLICKED(CDlgDedModSpectral::kAdd1, OnAdd1)
ON_BN_CLICKED(CDlgDedModSpectral::kRemove1, OnRemove1)
ON_BN_CLICKED(CDlgDedModSpectral::kAdd2, OnAdd2)
ON_BN_CLICKED(CDlgDedModSpectral::kRemove2, OnRemove2)
ON_BN_CLICKED(CDlgDedModSpectral::kSum, OnCombination)
ON_BN_CLICKED(CDlgDedModSpectral::kDifference, OnCombination)
ON_BN_CLICKED(CDlgDedModSpectral::kRatio, OnCombination)
ON_BN_CLICKED(CDlgDedModSpectral::kBar, OnBar)
ON_BN_CLICKED(CDlgDedModSpectral::kLine, OnLine)
ON_BN_CLICKED(CDlgDedModSpectral::kDigital, OnDigital)
ON_BN_CLICKED(CDlgDedModSpectral::kSetColor, OnSetColor)
ON_BN_CLICKED(CDlgDedModSpectral::kAlarm, OnAlarm)
ON_BN_CLICKED(CDlgDedModSpectral::kHelp, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModSpectral::CDlgDedModSpectral(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name,
                                       int eventGroup, int singleWaveform, int wave1Count, int wave2Count,
                                       const int* wave1, const int* wave2, COLORREF color, int powerMeasure,
                                       int combination, const CString& yUnit, int display, double barYMin,
                                       double barYMax, int barYIncrement, double lineYMin, double lineYMax,
                                       int lineYIncrement, int decimals, int flash, double amax, double amin, int t1,
                                       int t2, int configured)
    : CDialog(IDD, pParent),
      CAlarmLimitsOwner(amax, amin, t1, t2, kAlarmOwnerKind),
      m_rules(*this, kName, graphIndex, kSpectralHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_strGivenName(name),
      m_nEventGroup(eventGroup),
      m_bSingleWaveform(singleWaveform),
      m_crColor(color),
      m_nPowerMeasure(powerMeasure),
      m_nCombination(combination),
      m_strYUnit(yUnit),
      m_nDisplay(display),
      m_dBarYMin(barYMin),
      m_dBarYMax(barYMax),
      m_nBarYIncrement(barYIncrement),
      m_dLineYMin(lineYMin),
      m_dLineYMax(lineYMax),
      m_nLineYIncrement(lineYIncrement),
      m_nDecimals(decimals),
      m_bFlash(flash),
      m_bConfigured(configured) {
  const int counts[] = {wave1Count, wave2Count};
  const int* given[] = {wave1, wave2};
  for (int w = 0; w < 2; ++w) {
    Wave& wave = m_waves[static_cast<size_t>(w)];
    // A null array counts as empty and a negative count becomes 0, so the copy and each later loop
    // over the functions stay within the fixed array.
    wave.count = given[w] != nullptr ? std::clamp(counts[w], 0, kMostFunctions) : 0;
    std::copy(given[w], given[w] + wave.count, wave.functions.begin());
  }
  // Ties each wave to its own controls, so that FillWave and Move can work on either without
  // asking which one it is. The pointers lead to members of this object, so they last as long as
  // it does.
  m_waves[0].availableList = &m_available1;
  m_waves[0].chosenList = &m_chosen1;
  m_waves[1].availableList = &m_available2;
  m_waves[1].chosenList = &m_chosen2;
}

// Gives the property number at place j, or -1 past the end, which lets a caller walk the functions
// until -1 comes back. The numbers follow the user's edits while the dialog is open.
int CDlgDedModSpectral::IndexAt(int wave, int j) const {
  const Wave& w = m_waves[static_cast<size_t>(wave)];
  return j >= 0 && j < w.count ? w.functions[static_cast<size_t>(j)] : -1;
}

// Unlike the numbers, the names are gathered only in an accepted OnOK; before that, or past the
// end, the result is an empty string.
CString CDlgDedModSpectral::KeyAt(int wave, int j) const {
  const std::vector<CString>& keys = m_keys[static_cast<size_t>(wave)];
  return j >= 0 && j < static_cast<int>(keys.size()) ? keys[static_cast<size_t>(j)] : CString();
}

void CDlgDedModSpectral::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The controls are attached at the first exchange only. The swatch comes first in the list
  // below, and its window shows on later exchanges, such as the one at OK, that the work is done.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kGroups, m_groupList);
  DDX_Control(pDX, kAvailable1, m_available1);
  DDX_Control(pDX, kChosen1, m_chosen1);
  DDX_Control(pDX, kAvailable2, m_available2);
  DDX_Control(pDX, kChosen2, m_chosen2);
  DDX_Control(pDX, kPicture, m_picture);
  DDX_Control(pDX, kBarMin, m_barMin);
  DDX_Control(pDX, kBarMax, m_barMax);
  DDX_Control(pDX, kLineMin, m_lineMin);
  DDX_Control(pDX, kLineMax, m_lineMax);
}

// Translates the selected line into a group number by its place in m_groups, so the combo box has
// to keep the order in which OnInitDialog added the names. No selection gives -1.
int CDlgDedModSpectral::ChosenGroup() const {
  const int entry = m_groupList.GetCurSel();
  return entry >= 0 && entry < static_cast<int>(m_groups.size())
             ? static_cast<int>(m_groups[static_cast<size_t>(entry)])
             : -1;
}

// The group test comes first for a reason: without a manager there are no groups, so the -1 ends
// the expression before the manager is used. The duration is a property of the event but no
// function, so it is never offered.
bool CDlgDedModSpectral::IsFunction(int k) const {
  const int group = ChosenGroup();
  return group >= 0 && k >= 0 && k < static_cast<int>(m_pManager->GetNumGroupProperties(group)) &&
         m_pManager->GetGroupPropertyKey(group, k) != kSpectralDurationKey;
}

// Rebuilds both lists from the wave's numbers. Line j of the chosen list is functions[j] and line
// n of the available list is wave.available[n]; Move depends on both pairings. The first line of
// each list ends up selected, so that repeated adding or removing needs no new click.
void CDlgDedModSpectral::FillWave(Wave& wave) {
  const int group = ChosenGroup();
  CListCtrl& available = *wave.availableList;
  CListCtrl& chosen = *wave.chosenList;
  available.DeleteAllItems();
  chosen.DeleteAllItems();
  wave.available.clear();
  const int properties = group >= 0 ? static_cast<int>(m_pManager->GetNumGroupProperties(group)) : 0;
  for (int j = 0; j < wave.count; ++j)
    chosen.InsertItem(j, m_pManager->GetGroupPropertyKey(group, wave.functions[static_cast<size_t>(j)]));
  for (int k = 0; k < properties; ++k) {
    // Only the first count entries are searched, as the places behind them can hold leftovers:
    // removing the 3 from {1, 3, 8} leaves {1, 8, 8} with a count of 2.
    if (!IsFunction(k) || std::find(wave.functions.begin(), wave.functions.begin() + wave.count, k) !=
                              wave.functions.begin() + wave.count)
      continue;
    available.InsertItem(static_cast<int>(wave.available.size()), m_pManager->GetGroupPropertyKey(group, k));
    wave.available.push_back(k);
  }
  SetTitle(chosen, wave.count >= 2 ? kSpectralAveragedTitle : kSpectralChosenTitle);
  SelectFirst(available);
  SelectFirst(chosen);
}

BOOL CDlgDedModSpectral::OnInitDialog() {
  CDialog::OnInitDialog();
  m_rules.ShowName(m_strName);
  if (m_pManager != nullptr) {
    int count = 0;
    UINT* groups = nullptr;
    m_pManager->FindSleepFeatureGroups("", &count, &groups);
    if (groups != nullptr) m_groups.assign(groups, groups + std::max(count, 0));
  }
  for (UINT group : m_groups) m_groupList.AddString(m_pManager->GetEventGroupName(static_cast<int>(group)));
  for (CListCtrl* list : {&m_available1, &m_available2})
    list->InsertColumn(0, KvtLoadString(kSpectralAvailableTitle), LVCFMT_LEFT, kSpectralColumnWidth);
  for (CListCtrl* list : {&m_chosen1, &m_chosen2})
    list->InsertColumn(0, KvtLoadString(kSpectralChosenTitle), LVCFMT_LEFT, kSpectralColumnWidth);
  // CheckDlgButton does not clear the other radios of a group, so all three are cleared before
  // ShowCombination checks one.
  for (int id : kSpectralCombinations) CheckDlgButton(id, BST_UNCHECKED);
  // Frees pictures left from an earlier run of the dialog before loading again. Their order must
  // match the combination codes, as OnCombination uses the code as the index.
  for (CBitmap& picture : m_pictures) picture.DeleteObject();
  m_pictures[0].LoadBitmap(kSumPicture);
  m_pictures[1].LoadBitmap(kDifferencePicture);
  m_pictures[2].LoadBitmap(kRatioPicture);
  if (m_bConfigured) {
    // The group is selected before the functions are filtered, because IsFunction asks for the
    // current selection. A stored group that this recording lacks falls back to the first one in
    // the list.
    const auto found = std::find(m_groups.begin(), m_groups.end(), static_cast<UINT>(m_nEventGroup));
    if (!m_groups.empty())
      m_groupList.SetCurSel(found != m_groups.end() ? static_cast<int>(found - m_groups.begin()) : 0);
    // Functions the chosen group does not have (another recording's) cannot be shown or named.
    for (Wave& wave : m_waves) {
      // Closes the gaps and keeps the order: if 9 is no function of the group, {2, 9, 4} becomes
      // {2, 4}. This must precede FillWave, which looks up a name for each number without checking
      // it.
      const auto end = std::remove_if(wave.functions.begin(), wave.functions.begin() + wave.count,
                                      [this](int k) { return !IsFunction(k); });
      wave.count = static_cast<int>(end - wave.functions.begin());
    }
    CheckDlgButton(m_bSingleWaveform ? kOneWave : kTwoWaves, BST_CHECKED);
    for (Wave& wave : m_waves) FillWave(wave);
    if (m_bSingleWaveform) {
      OnOneWave();
    } else {
      OnTwoWaves();
    }
  } else {
    if (!m_groups.empty()) {
      m_groupList.SetCurSel(0);
      CheckDlgButton(kOneWave, BST_CHECKED);
      for (Wave& wave : m_waves) {
        wave.count = 0;
        FillWave(wave);
      }
      OnOneWave();
    }
    // A new graph ignores the combination passed in; RadioOf reads -1 as 0, so the sum is checked
    // and its picture shown.
    m_nCombination = -1;
  }
  ShowCombination(m_nCombination);
  m_swatch.SetColor(m_crColor);
  // An unknown code, such as 5, checks no radio, and CheckedCode in OnOK then leaves the 5 as it
  // was.
  if (const int power = RadioOf(m_nPowerMeasure, kSpectralPowers)) CheckDlgButton(power, BST_CHECKED);
  SetDlgItemText(kYUnit, m_strYUnit);
  lpdialogs::LimitScaleNumbers();
  lpdialogs::ShowScale(*this, kSpectralBarScale, {m_dBarYMin, m_dBarYMax, m_nBarYIncrement});
  lpdialogs::ShowScale(*this, kSpectralLineScale, {m_dLineYMin, m_dLineYMax, m_nLineYIncrement});
  SetDlgItemInt(kDecimals, static_cast<UINT>(m_nDecimals), TRUE);
  // A display code outside -1 to 2 checks no radio, and CheckInput then refuses OK until the user
  // picks a display.
  const int display = m_nDisplay == -1 ? 0 : m_nDisplay;
  if (const int radio = RadioOf(display, {kBar, kLine, kDigital})) {
    CheckDlgButton(radio, BST_CHECKED);
    ShowDisplay(display);
  }
  lpdialogs::EnableControls(*this, {kAlarm}, CLivePlotApp::IsObserverMode());
  m_rules.Register();
  // The focus is set here, so the function returns FALSE to keep the dialog manager from moving it
  // to the first control.
  GotoDlgCtrl(GetDlgItem(kName));
  return FALSE;
}

// Numbers from the old group would point at other properties in the new one, so both waves start
// again empty.
void CDlgDedModSpectral::OnGroupChange() {
  for (Wave& wave : m_waves) {
    wave.count = 0;
    FillWave(wave);
  }
}

// Disables the second wave and the combination, but keeps the wave's functions: switching back to
// two waves finds them in place, and only OnOK drops them.
void CDlgDedModSpectral::OnOneWave() {
  lpdialogs::EnableControls(*this, {kWave2Label, kAvailable2, kChosen2, kAdd2, kRemove2, kSum, kDifference, kRatio},
                            FALSE);
  ClearSelection(m_available2);
  ClearSelection(m_chosen2);
}

void CDlgDedModSpectral::OnTwoWaves() {
  lpdialogs::EnableControls(*this, {kWave2Label, kAvailable2, kChosen2, kAdd2, kRemove2, kSum, kDifference, kRatio},
                            TRUE);
  SelectFirst(m_available2);
  if (m_waves[1].count > 0) SelectFirst(m_chosen2);
}

void CDlgDedModSpectral::Move(int w, bool add) {
  Wave& wave = m_waves[static_cast<size_t>(w)];
  const std::vector<int> lines = SelectedLines(add ? *wave.availableList : *wave.chosenList);
  if (lines.empty()) return;
  if (add) {
    // What does not fit stays available.
    for (int line : lines)
      if (wave.count < kMostFunctions && line < static_cast<int>(wave.available.size()))
        wave.functions[static_cast<size_t>(wave.count++)] = wave.available[static_cast<size_t>(line)];
  } else {
    std::vector<int> kept;
    for (int j = 0; j < wave.count; ++j)
      if (std::find(lines.begin(), lines.end(), j) == lines.end())
        kept.push_back(wave.functions[static_cast<size_t>(j)]);
    std::copy(kept.begin(), kept.end(), wave.functions.begin());
    wave.count = static_cast<int>(kept.size());
  }
  FillWave(wave);
  if (w != 0) return;
  // The first wave also names the graph: its first function, cut to the permitted length, replaces
  // whatever the name field holds. When the wave is emptied, the name given to the constructor
  // returns.
  CString name = wave.count > 0 ? wave.chosenList->GetItemText(0, 0) : m_strGivenName;
  if (wave.count > 0) name = name.Left(lpdialogs::kGraphNameLength);
  SetDlgItemText(kName, name);
}

void CDlgDedModSpectral::OnAdd1() { Move(0, true); }
void CDlgDedModSpectral::OnRemove1() { Move(0, false); }
void CDlgDedModSpectral::OnAdd2() { Move(1, true); }
void CDlgDedModSpectral::OnRemove2() { Move(1, false); }

void CDlgDedModSpectral::ShowCombination(int combination) {
  const int radio = RadioOf(combination, kSpectralCombinations);
  if (radio == 0) return;
  CheckDlgButton(radio, BST_CHECKED);
  OnCombination();
}

void CDlgDedModSpectral::OnCombination() {
  const int combination = CheckedCode(*this, kSpectralCombinations, -1);
  if (combination >= 0) m_picture.SetBitmap(m_pictures[combination]);
  m_picture.Invalidate();
}

// Each set of fields is enabled by its own comparison, so code 1 enables the line scale and
// disables the bar scale, the decimals and the flash box in the same call.
void CDlgDedModSpectral::ShowDisplay(int display) {
  lpdialogs::EnableControls(
      *this, {kBarScaleLabel, kBarMinLabel, kBarMaxLabel, kBarIncrementLabel, kBarMin, kBarMax, kBarIncrement},
      display == 0);
  lpdialogs::EnableControls(
      *this, {kLineScaleLabel, kLineMinLabel, kLineMaxLabel, kLineIncrementLabel, kLineMin, kLineMax, kLineIncrement},
      display == 1);
  lpdialogs::EnableControls(*this, {kDecimalsLabel, kDecimals}, display == 2);
  // The read-out flashes on alarm only where alarms come from, the recorder.
  const bool flash = display == 2 && CLivePlotApp::IsObserverMode();
  lpdialogs::EnableControls(*this, {kFlash}, flash);
  if (display == 2) CheckDlgButton(kFlash, flash && m_bFlash ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgDedModSpectral::OnBar() { ShowDisplay(0); }
void CDlgDedModSpectral::OnLine() { ShowDisplay(1); }
void CDlgDedModSpectral::OnDigital() { ShowDisplay(2); }

// Returns the message of the first failed check, or 0 when the input is accepted. Only the fields
// of the checked display are examined, so an incomplete bar scale does not hold up a line graph.
UINT CDlgDedModSpectral::CheckInput() {
  if (m_groupList.GetCurSel() < 0) return kSpectralNoGroup;
  if (m_waves[0].count == 0) return kSpectralNoWave1;
  if (IsDlgButtonChecked(kTwoWaves) == BST_CHECKED && m_waves[1].count == 0) return kSpectralNoWave2;
  switch (CheckedCode(*this, {kBar, kLine, kDigital}, -1)) {
    case 0:
      return lpdialogs::CheckScale(*this, kSpectralBarScale, kSpectralNoBarScale, true);
    case 1:
      return lpdialogs::CheckScale(*this, kSpectralLineScale, kSpectralNoLineScale, true);
    case 2:
      return lpdialogs::CheckDecimals(*this, kDecimals);
    default:
      return lpdialogs::DisplayNotChosen();
  }
}

void CDlgDedModSpectral::OnOK() {
  if (!m_rules.CheckName()) return;
  // Nothing is stored before this point. Passing it also guarantees a selected group, which the
  // name lookups below need.
  if (const UINT refusal = CheckInput(); refusal != 0) return m_rules.Refuse(refusal);
  m_strName = m_rules.GetName();
  m_nEventGroup = ChosenGroup();
  m_groupList.GetLBText(m_groupList.GetCurSel(), m_strEventGroupName);
  m_bSingleWaveform = IsDlgButtonChecked(kOneWave) == BST_CHECKED ? 1 : 0;
  // Emptied before the names are gathered, so a single-wave graph reports no functions or names
  // for the second wave.
  if (m_bSingleWaveform) m_waves[1].count = 0;
  for (size_t w = 0; w < m_waves.size(); ++w) {
    m_keys[w].clear();
    for (int j = 0; j < m_waves[w].count; ++j)
      m_keys[w].push_back(m_pManager->GetGroupPropertyKey(m_nEventGroup, m_waves[w].functions[static_cast<size_t>(j)]));
  }
  m_nPowerMeasure = CheckedCode(*this, kSpectralPowers, m_nPowerMeasure);
  m_nCombination = CheckedCode(*this, kSpectralCombinations, m_nCombination);
  GetDlgItemText(kYUnit, m_strYUnit);
  m_nDisplay = CheckedCode(*this, {kBar, kLine, kDigital}, m_nDisplay);
  if (m_nDisplay == 0) {
    const lpdialogs::ScaleValues bar = lpdialogs::ReadScale(*this, kSpectralBarScale);
    m_dBarYMin = bar.minimum;
    m_dBarYMax = bar.maximum;
    m_nBarYIncrement = bar.increment;
    m_nDecimals = kSpectralGraphDecimals;
  } else {
    // The read-out has no scale fields of its own and stores 0 to 100 in steps of 20 as the line
    // scale. The bar scale keeps its old values here, just as the line scale does when a bar is
    // chosen.
    const lpdialogs::ScaleValues line =
        m_nDisplay == 1 ? lpdialogs::ReadScale(*this, kSpectralLineScale) : kSpectralReadoutScale;
    m_dLineYMin = line.minimum;
    m_dLineYMax = line.maximum;
    m_nLineYIncrement = line.increment;
    m_nDecimals = m_nDisplay == 1 ? kSpectralGraphDecimals : lpdialogs::ReadDecimals(*this, kDecimals);
    if (m_nDisplay == 2) m_bFlash = IsDlgButtonChecked(kFlash) == BST_CHECKED ? 1 : 0;
  }
  m_crColor = m_swatch.GetColor();
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModSpectral::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModSpectral::OnClose() {
  // The alarm-limit dialog may still be open and works on this object, so it is closed before this
  // dialog ends.
  CloseAlarmDialog();
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModSpectral::OnSetColor() { m_rules.ChooseColor(m_swatch.GetColor(), m_swatch); }

void CDlgDedModSpectral::OnAlarm() { EditAlarm(*this); }

void CDlgDedModSpectral::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModSpectral::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
