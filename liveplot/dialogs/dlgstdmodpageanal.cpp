/*
 * Lets the user choose one of four analyses on a wizard page, each with its own child panel for
 * the details. OnSetActive builds the panels from the values the page inherits from
 * tagSTDANALYSIS, and ShowPanel brings the one for the chosen analysis to view. On Next,
 * CheckSelection must pass before Store reads the controls back into those values and the sheet is
 * told the main choices; Back stores without checking. The panels are destroyed on leaving, so the
 * inherited values are what carries the choices to the next activation.
 */
#include "liveplot/dialogs/dlgstdmodpageanal.h"

#include "liveplot/dialogs/dlgstdmodpropsheet.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"

using namespace stdanal;

namespace {

constexpr char kAnalHelpTopic[] = "IDD_STDMODULE_ANAL";
constexpr UINT kAnalNoAnalysis = 41361;
constexpr UINT kAnalNoCountMode = 41362;
constexpr UINT kAnalNoDurationMode = 41363;
constexpr UINT kAnalNoValueMode = 41364;
constexpr UINT kAnalNoCountUnit = 41365;
constexpr UINT kAnalNoUnitSeconds = 41366;
constexpr UINT kAnalNoWindow = 41367;
constexpr UINT kAnalNoStatistic = 41368;
// Six digits still admit 999999, so this limit on the field does not replace the upper bound
// tested in NoWindow.
constexpr int kAnalLengthDigits = 6;

// EM_LIMITTEXT restricts what the user types, not text set by the program, so a longer stored
// value would still be shown whole.
void LimitAndShow(CWnd& panel, int id, int value) {
  panel.SendDlgItemMessage(id, EM_LIMITTEXT, kAnalLengthDigits, 0);
  CString text;
  text.Format("%d", value);
  panel.SetDlgItemText(id, text);
}

// The statistic button of a code (0 to 2) checked; another code checks none.
void CheckStatistic(CWnd& panel, int first, int code) {
  if (code >= 0 && code <= 2) panel.CheckDlgButton(first + code, BST_CHECKED);
}

// Gives null when the page's parent is not this kind of sheet; the callers test for that.
CDlgStdModPropSheet* SheetOf(CWnd& page) { return dynamic_cast<CDlgStdModPropSheet*>(page.GetParent()); }

}  // namespace

// ---- Count panel -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgStdModPageAnalCoun, lpdialogs::CStdModPanel)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kTotal, OnTotal)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kAverage, OnAverage)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kWindowed, OnWindowed)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kEpoch, OnEpoch)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kPerHour, OnUnit)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kPerMinute, OnUnit)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kPerEpoch, OnUnit)
  ON_BN_CLICKED(CDlgStdModPageAnalCoun::kOther, OnOtherUnit)
END_MESSAGE_MAP()

CDlgStdModPageAnalCoun::CDlgStdModPageAnalCoun(CSigFileManager* manager, int mode, int unit, int unitSeconds,
                                               int window, int refresh)
    : CStdModPanel(IDD),
      m_pManager(manager),
      m_nMode(mode),
      m_nUnit(unit),
      m_nUnitSeconds(unitSeconds),
      m_nWindow(window),
      m_nRefresh(refresh) {}

bool CDlgStdModPageAnalCoun::Staged() const { return m_pManager != nullptr && m_pManager->HasSleepStaging(); }

// Each case calls the click handler itself, so that the enabled fields match the checked mode from
// the start. A mode outside 0 to 3 checks nothing and disables the dependent fields.
BOOL CDlgStdModPageAnalCoun::OnInitDialog() {
  CStdModPanel::OnInitDialog();
  LimitAndShow(*this, kOtherSeconds, m_nUnitSeconds);
  LimitAndShow(*this, kWindow, m_nWindow);
  LimitAndShow(*this, kRefresh, m_nRefresh);
  switch (m_nMode) {
    case 0:
      Check(kTotal);
      OnTotal();
      break;
    case 1:
      Check(kAverage);
      // The unit has to be checked before OnAverage runs, because OnAverage reads kOther to decide
      // on the seconds field: unit 3 checks kOther and the field is enabled. The sum relies on the
      // four button ids following one another in the order of the codes that Store writes.
      if (m_nUnit >= 0 && m_nUnit <= 3) Check(kPerHour + m_nUnit);
      OnAverage();
      break;
    case 2:
      Check(kWindowed);
      OnWindowed();
      break;
    case 3:
      Check(kEpoch);
      OnEpoch();
      break;
    default:
      EnableUnits(false, false, false, false);
      break;
  }
  // Comes after the switch and does not uncheck anything: a stored mode 3 stays checked without
  // sleep staging, but disabled.
  Enable({kEpoch}, Staged());
  return TRUE;
}

// The per-epoch unit has a flag of its own because it also depends on sleep staging, and the
// seconds field has one because it belongs to kOther alone.
void CDlgStdModPageAnalCoun::EnableUnits(bool units, bool perEpoch, bool other, bool window) {
  Enable({kPerHour, kPerMinute, kOther}, units);
  Enable({kPerEpoch}, perEpoch);
  Enable({kOtherSeconds, kOtherLabel}, other);
  Enable({kWindowLabel, kWindow, kWindowSeconds, kRefreshLabel, kRefresh, kRefreshSeconds}, window);
}

void CDlgStdModPageAnalCoun::OnTotal() { EnableUnits(false, false, false, false); }
// Reads the staging and the kOther button afresh, so returning to the average mode restores the
// seconds field if that unit is still checked.
void CDlgStdModPageAnalCoun::OnAverage() { EnableUnits(true, Staged(), IsChecked(kOther), false); }
void CDlgStdModPageAnalCoun::OnWindowed() { EnableUnits(false, false, false, true); }
void CDlgStdModPageAnalCoun::OnEpoch() { EnableUnits(false, false, false, false); }
void CDlgStdModPageAnalCoun::OnUnit() { Enable({kOtherSeconds, kOtherLabel}, false); }
void CDlgStdModPageAnalCoun::OnOtherUnit() { Enable({kOtherSeconds, kOtherLabel}, true); }

// ---- What the duration and value panels share ----------------------------------------------------------------

CStdModModePanel::CStdModModePanel(UINT templateId, const int (&modes)[3], const Parts (&parts)[3], int mode,
                                   int window, int refresh, int statistic, int windowStatistic)
    : CStdModPanel(templateId),
      m_nMode(mode),
      m_nWindow(window),
      m_nRefresh(refresh),
      m_nStatistic(statistic),
      m_nWindowStatistic(windowStatistic) {
  // Array parameters cannot initialise array members in the initialiser list, so the entries are
  // copied one by one. The same index m then links a button in m_modes to its controls in m_parts.
  for (int m = 0; m < 3; ++m) {
    m_modes[m] = modes[m];
    m_parts[m] = parts[m];
  }
}

BOOL CStdModModePanel::OnInitDialog() {
  CStdModPanel::OnInitDialog();
  LimitAndShow(*this, kWindow, m_nWindow);
  LimitAndShow(*this, kRefresh, m_nRefresh);
  if (m_nMode >= 0 && m_nMode <= 2) {
    // Mode 1 shows the first statistic among 1112 to 1114, mode 2 the second among 1115 to 1117.
    Check(m_modes[m_nMode]);
    if (m_nMode == 1) CheckStatistic(*this, kStatistic, m_nStatistic);
    if (m_nMode == 2) CheckStatistic(*this, kWindowStatistic, m_nWindowStatistic);
    ApplyMode(m_nMode);
  } else {
    // Without a valid mode the statistics and length fields stay disabled until a mode button is
    // clicked.
    ApplyMode(-1);
  }
  return TRUE;
}

// Sets all three control groups on each call, so nothing stays enabled from the mode before. A
// mode outside 0 to 2 disables all three.
void CStdModModePanel::ApplyMode(int mode) {
  const Parts none{false, false, false};
  const Parts& parts = mode >= 0 && mode <= 2 ? m_parts[mode] : none;
  Enable({kStatistic, kStatistic + 1, kStatistic + 2}, parts.statistics);
  Enable({kWindowLabel, kWindow, kWindowSeconds, kRefreshLabel, kRefresh, kRefreshSeconds}, parts.window);
  Enable({kWindowStatistic, kWindowStatistic + 1, kWindowStatistic + 2}, parts.windowStatistics);
}

// The mode buttons are matched here and not in a message map because their ids differ between the
// derived panels and are known only from m_modes. The command is passed on to the base class in
// either case.
BOOL CStdModModePanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    for (int m = 0; m < 3; ++m) {
      if (LOWORD(wParam) == m_modes[m]) ApplyMode(m);
    }
  }
  return CStdModPanel::OnCommand(wParam, lParam);
}

// ---- Duration panel ----------------------------------------------------------------------------------------

namespace {
// Single: nothing; all since start: the first statistics; windowed: the lengths and the second statistics.
constexpr int kDurationModes[3] = {CDlgStdModPageAnalDura::kSingle, CDlgStdModPageAnalDura::kAll,
                                   CDlgStdModPageAnalDura::kWindowed};
constexpr CStdModModePanel::Parts kDurationParts[3] = {{false, false, false}, {true, false, false}, {false, true, true}};
// Single: nothing; time-window based: the lengths and the first statistics; epoch based: the second ones.
constexpr int kValueModes[3] = {CDlgStdModPageAnalValu::kSingle, CDlgStdModPageAnalValu::kTimeWindow,
                                CDlgStdModPageAnalValu::kEpochBased};
// The length fields go with another statistic group than in the duration panel: value mode 1 uses
// the buttons from kStatistic on, duration mode 2 those from kWindowStatistic on. CheckSelection
// and Store have to read the same groups as these tables enable.
constexpr CStdModModePanel::Parts kValueParts[3] = {{false, false, false}, {true, true, false}, {false, false, true}};
}  // namespace

CDlgStdModPageAnalDura::CDlgStdModPageAnalDura(int mode, int window, int refresh, int statistic, int windowStatistic)
    : CStdModModePanel(IDD, kDurationModes, kDurationParts, mode, window, refresh, statistic, windowStatistic) {}

// ---- Value panel -------------------------------------------------------------------------------------------

CDlgStdModPageAnalValu::CDlgStdModPageAnalValu(CSigFileManager* manager, int dataType, int mode, int window, int step,
                                               int windowStatistic, int epochStatistic)
    : CStdModModePanel(IDD, kValueModes, kValueParts, mode, window, step, windowStatistic, epochStatistic),
      m_pManager(manager),
      m_nDataType(dataType) {}

// Runs after the base class has applied the stored mode and then narrows the choice. Data type 0
// rules out the single value, and missing staging rules out the epochs. If both apply, only the
// time window is left, so it is checked and its fields are enabled. With a stored mode of -1 no
// statistic is checked by this, and the user still has to pick one before Next.
BOOL CDlgStdModPageAnalValu::OnInitDialog() {
  CStdModModePanel::OnInitDialog();
  const bool staged = m_pManager != nullptr && m_pManager->HasSleepStaging();
  const bool channel = m_nDataType == 0;
  if (channel) Enable({kSingle}, false);
  Enable({kEpochBased}, staged);
  if (channel && !staged) {
    Check(kTimeWindow);
    ApplyMode(1);
  }
  return TRUE;
}

// ---- The page ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgStdModPageAnal, CPropertyPage)
  ON_BN_CLICKED(CDlgStdModPageAnal::kPresence, OnPresence)
  ON_BN_CLICKED(CDlgStdModPageAnal::kCount, OnCount)
  ON_BN_CLICKED(CDlgStdModPageAnal::kDuration, OnDuration)
  ON_BN_CLICKED(CDlgStdModPageAnal::kValue, OnValue)
  ON_BN_CLICKED(CDlgStdModPageAnal::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgStdModPageAnal::CDlgStdModPageAnal() : CDlgStdModPageAnal(nullptr, -1, -1, -1, 0, 0, 0, -1, 0, 0, -1, -1, -1, 0, 0, -1, -1) {}

// The braces fill tagSTDANALYSIS by position, so a field added or moved there needs the same
// change here. The default constructor passes -1 for choices not yet made and 0 for lengths.
CDlgStdModPageAnal::CDlgStdModPageAnal(CSigFileManager* manager, int analysisType, int countMode, int countUnit,
                                       int countUnitSeconds, int countWindowLength, int countRefreshRate,
                                       int durationMode, int durationWindowLength, int durationRefreshRate,
                                       int durationStatistic, int windowDurationStatistic, int valueMode,
                                       int valueWindowLength, int valueStepLength, int windowValueStatistic,
                                       int epochValueStatistic)
    : CPropertyPage(IDD),
      tagSTDANALYSIS{analysisType,         countMode,         countUnit,         countUnitSeconds,
                     countWindowLength,    countRefreshRate,  durationMode,      durationWindowLength,
                     durationRefreshRate,  durationStatistic, windowDurationStatistic, valueMode,
                     valueWindowLength,    valueStepLength,   windowValueStatistic, epochValueStatistic},
      m_rules(*this, 0, -1, kAnalHelpTopic),
      m_pManager(manager) {}

// Does nothing more if Next, Back or Cancel has already destroyed the panels.
CDlgStdModPageAnal::~CDlgStdModPageAnal() { DestroyPanels(); }

BOOL CDlgStdModPageAnal::OnSetActive() {
  CPropertyPage::OnSetActive();
  CDlgStdModPropSheet* sheet = SheetOf(*this);
  if (sheet != nullptr) sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  // Asked at each activation, so a data type changed on another page takes effect here. Without a
  // sheet it is -1, and neither restriction below applies.
  const int dataType = sheet != nullptr ? sheet->GetDataType() : -1;
  DestroyPanels();
  m_pPresence = std::make_unique<CDlgStdModPageAnalPres>();
  m_pCount = std::make_unique<CDlgStdModPageAnalCoun>(m_pManager, nCountMode, nCountUnit, nCountUnitSeconds,
                                                      nCountWindowLength, nCountRefreshRate);
  m_pDuration = std::make_unique<CDlgStdModPageAnalDura>(nDurationMode, nDurationWindowLength, nDurationRefreshRate,
                                                         nDurationStatistic, nWindowDurationStatistic);
  m_pValue = std::make_unique<CDlgStdModPageAnalValu>(m_pManager, dataType, nValueMode, nValueWindowLength,
                                                      nValueStepLength, nWindowValueStatistic, nEpochValueStatistic);
  // The presence panel is created first because its size is handed to the other three when they
  // are created.
  m_pPresence->CreateOnPage(*this);
  const SIZE size = m_pPresence->GetSize();
  m_pCount->CreateOnPage(*this, size);
  m_pDuration->CreateOnPage(*this, size);
  m_pValue->CreateOnPage(*this, size);

  // Maps analysis codes to buttons by offset, so the ids from kPresence on must keep the order of
  // the codes; Store goes the same way back. With a type of -1 no button is checked.
  for (int a = kAnalysisPresence; a <= kAnalysisValue; ++a)
    CheckDlgButton(kPresence + a, a == nAnalysisType ? BST_CHECKED : BST_UNCHECKED);
  ShowPanel(nAnalysisType);
  // Data types 0 and 2 permit only the value analysis. Whatever type was stored, the value button
  // is checked and its panel replaces the one shown just above; nAnalysisType itself changes only
  // in Store.
  if (dataType == 0 || dataType == 2) {
    lpdialogs::EnableControls(*this, {kPresence, kCount, kDuration}, FALSE);
    for (lpdialogs::CStdModPanel* panel : {static_cast<lpdialogs::CStdModPanel*>(m_pPresence.get()),
                                           static_cast<lpdialogs::CStdModPanel*>(m_pCount.get()),
                                           static_cast<lpdialogs::CStdModPanel*>(m_pDuration.get())}) {
      panel->EnableWindow(FALSE);
      // A disabled parent window blocks input but does not grey its children, so the controls are
      // disabled as well. This has to follow CreateOnPage, as the panels enable controls while
      // they initialise.
      panel->DisableAllControls();
    }
    lpdialogs::EnableControls(*this, {kValue}, TRUE);
    CheckDlgButton(kValue, BST_CHECKED);
    m_pValue->EnableWindow(TRUE);
    ShowPanel(kAnalysisValue);
  } else if (dataType == 1) {
    lpdialogs::EnableControls(*this, {kPresence, kCount, kDuration}, TRUE);
    lpdialogs::EnableControls(*this, {kValue}, FALSE);
    m_pValue->EnableWindow(FALSE);
    m_pValue->DisableAllControls();
  }
  return TRUE;
}

// Shows at most one panel; a code that matches none, such as -1, hides all four. Panels that do
// not exist are passed over.
void CDlgStdModPageAnal::ShowPanel(int analysis) {
  if (m_pPresence) m_pPresence->Show(analysis == kAnalysisPresence);
  if (m_pCount) m_pCount->Show(analysis == kAnalysisCount);
  if (m_pDuration) m_pDuration->Show(analysis == kAnalysisDuration);
  if (m_pValue) m_pValue->Show(analysis == kAnalysisValue);
}

void CDlgStdModPageAnal::OnPresence() { ShowPanel(kAnalysisPresence); }
void CDlgStdModPageAnal::OnCount() { ShowPanel(kAnalysisCount); }
void CDlgStdModPageAnal::OnDuration() { ShowPanel(kAnalysisDuration); }
void CDlgStdModPageAnal::OnValue() { ShowPanel(kAnalysisValue); }

// The windows are destroyed while their objects still exist, and only then are the objects freed.
// Since the pointers end up null, a second call finds nothing to do.
void CDlgStdModPageAnal::DestroyPanels() {
  for (lpdialogs::CStdModPanel* panel :
       {static_cast<lpdialogs::CStdModPanel*>(m_pPresence.get()), static_cast<lpdialogs::CStdModPanel*>(m_pCount.get()),
        static_cast<lpdialogs::CStdModPanel*>(m_pDuration.get()), static_cast<lpdialogs::CStdModPanel*>(m_pValue.get())}) {
    if (panel != nullptr) panel->Destroy();
  }
  m_pPresence.reset();
  m_pCount.reset();
  m_pDuration.reset();
  m_pValue.reset();
}

// Returns false so that a check can report its message and fail in one statement.
bool CDlgStdModPageAnal::Refuse(UINT textId) {
  m_rules.Refuse(textId);
  return false;
}

bool CDlgStdModPageAnal::NoLength(const CString& text) { return text.IsEmpty() || lpdialogs::WholeNumber(text) == 0; }

// A window or step the module would refuse when its workspace is read again (more than a day) is no length
// either.
bool CDlgStdModPageAnal::NoWindow(const CString& window, const CString& step) {
  // Both fields must be filled and above zero. A value equal to kLongestWindowSeconds still
  // passes.
  return NoLength(window) || NoLength(step) || lpdialogs::WholeNumber(window) > modulerecord::kLongestWindowSeconds ||
         lpdialogs::WholeNumber(step) > modulerecord::kLongestWindowSeconds;
}

// Stops at the first missing choice, so one message is shown for each attempt. Only the panel of
// the chosen analysis is examined; entries in the others do not matter. The panels are used
// without a null test, so this may run only between OnSetActive and DestroyPanels.
BOOL CDlgStdModPageAnal::CheckSelection() {
  const bool count = m_rules.IsChosen(kCount), duration = m_rules.IsChosen(kDuration),
             value = m_rules.IsChosen(kValue);
  if (!m_rules.IsChosen(kPresence) && !count && !duration && !value) return Refuse(kAnalNoAnalysis);
  using C = CDlgStdModPageAnalCoun;
  const C& c = *m_pCount;
  if (count) {
    // The epoch mode is tested with IsChosen, unlike the others, because it can be checked and yet
    // disabled. A stored mode 3 in a recording without staging is therefore refused as no mode.
    // The per-epoch unit below is treated the same way.
    if (!c.IsChecked(C::kTotal) && !c.IsChecked(C::kAverage) && !c.IsChecked(C::kWindowed) && !c.IsChosen(C::kEpoch))
      return Refuse(kAnalNoCountMode);
    const bool average = c.IsChecked(C::kAverage);
    if (average && !c.IsChecked(C::kPerHour) && !c.IsChecked(C::kPerMinute) && !c.IsChecked(C::kOther) &&
        !c.IsChosen(C::kPerEpoch))
      return Refuse(kAnalNoCountUnit);
    // The seconds count only for the kOther unit, so an empty field does not hold up the fixed
    // units.
    if (average && c.IsChecked(C::kOther) && NoLength(c.Text(C::kOtherSeconds))) return Refuse(kAnalNoUnitSeconds);
    if (c.IsChecked(C::kWindowed) && NoWindow(c.Text(kWindow), c.Text(kRefresh)))
      return Refuse(kAnalNoWindow);
  }
  using D = CDlgStdModPageAnalDura;
  const D& d = *m_pDuration;
  if (duration) {
    if (!d.IsChecked(D::kSingle) && !d.IsChecked(D::kAll) && !d.IsChecked(D::kWindowed))
      return Refuse(kAnalNoDurationMode);
    // Mode kAll takes its statistic from the first group, mode kWindowed from the second, as
    // kDurationParts enables them.
    if (d.IsChecked(D::kAll) && d.FirstChecked({kStatistic, kStatistic + 1, kStatistic + 2}) < 0)
      return Refuse(kAnalNoStatistic);
    if (d.IsChecked(D::kWindowed) && NoWindow(d.Text(kWindow), d.Text(kRefresh)))
      return Refuse(kAnalNoWindow);
    if (d.IsChecked(D::kWindowed) &&
        d.FirstChecked({kWindowStatistic, kWindowStatistic + 1, kWindowStatistic + 2}) < 0)
      return Refuse(kAnalNoStatistic);
  }
  using V = CDlgStdModPageAnalValu;
  const V& v = *m_pValue;
  if (value) {
    // The single value is tested with IsChosen too, since the value panel disables it for data
    // type 0.
    if (!v.IsChosen(V::kSingle) && !v.IsChecked(V::kTimeWindow) && !v.IsChosen(V::kEpochBased))
      return Refuse(kAnalNoValueMode);
    if (v.IsChecked(V::kTimeWindow) && NoWindow(v.Text(kWindow), v.Text(kRefresh)))
      return Refuse(kAnalNoWindow);
    if (v.IsChecked(V::kTimeWindow) && v.FirstChecked({kStatistic, kStatistic + 1, kStatistic + 2}) < 0)
      return Refuse(kAnalNoStatistic);
    if (v.IsChecked(V::kEpochBased) &&
        v.FirstChecked({kWindowStatistic, kWindowStatistic + 1, kWindowStatistic + 2}) < 0)
      return Refuse(kAnalNoStatistic);
  }
  return TRUE;
}

// Reads the controls into the inherited values, so it must run before DestroyPanels. Next passes
// true, and a choice that staging or data type can disable then counts only if IsChosen accepts
// it; Back passes false, and the check mark is enough.
void CDlgStdModPageAnal::Store(bool checked) {
  // The epoch-based choices count at Back whether they are enabled or not.
  const auto counts = [checked](const lpdialogs::CStdModPanel& panel, int id) {
    return checked ? panel.IsChosen(id) : panel.IsChecked(id);
  };
  // If no analysis button is chosen, the loop leaves nAnalysisType at its former value.
  for (int a = kAnalysisPresence; a <= kAnalysisValue; ++a) {
    if (m_rules.IsChosen(kPresence + a)) {
      nAnalysisType = a;
      break;
    }
  }
  const int analysis = nAnalysisType;
  // Resets all fields to the defaults of the struct, so that no details of an analysis or mode
  // chosen earlier remain. The type is kept in a local variable across this because the assignment
  // overwrites it as well.
  static_cast<tagSTDANALYSIS&>(*this) = tagSTDANALYSIS{};
  nAnalysisType = analysis;
  const auto firstOf = [](const lpdialogs::CStdModPanel& panel, int first) {
    return panel.FirstChecked({first, first + 1, first + 2});
  };
  if (analysis == kAnalysisCount && m_pCount) {
    using C = CDlgStdModPageAnalCoun;
    const C& c = *m_pCount;
    // The codes 0 to 3 are the ones the count panel's OnInitDialog switches on; -1 stands for no
    // mode and can arise at Back, where nothing was checked first.
    nCountMode = c.IsChecked(C::kTotal) ? 0 : c.IsChecked(C::kAverage) ? 1 : c.IsChecked(C::kWindowed) ? 2
                 : counts(c, C::kEpoch)  ? 3
                                         : -1;
    if (nCountMode == 1) {
      nCountUnit = c.IsChecked(C::kPerHour) ? 0 : c.IsChecked(C::kPerMinute) ? 1 : counts(c, C::kPerEpoch) ? 2
                   : c.IsChecked(C::kOther) ? 3
                                            : -1;
      // Only unit 3 keeps the seconds. With per minute, for example, the unit becomes 1 and the
      // seconds stay at the default, whatever the field holds.
      if (nCountUnit == 3) nCountUnitSeconds = lpdialogs::WholeNumber(c.Text(C::kOtherSeconds));
    } else if (nCountMode == 2) {
      nCountWindowLength = lpdialogs::WholeNumber(c.Text(kWindow));
      nCountRefreshRate = lpdialogs::WholeNumber(c.Text(kRefresh));
    }
  } else if (analysis == kAnalysisDuration && m_pDuration) {
    using D = CDlgStdModPageAnalDura;
    const D& d = *m_pDuration;
    // FirstChecked yields the position in the given list, so the order of the ids here defines the
    // codes: kAll gives 1, and no checked button gives a negative result.
    nDurationMode = d.FirstChecked({D::kSingle, D::kAll, D::kWindowed});
    if (nDurationMode == 1) {
      nDurationStatistic = firstOf(d, kStatistic);
    } else if (nDurationMode == 2) {
      nWindowDurationStatistic = firstOf(d, kWindowStatistic);
      nDurationWindowLength = lpdialogs::WholeNumber(d.Text(kWindow));
      nDurationRefreshRate = lpdialogs::WholeNumber(d.Text(kRefresh));
    }
  } else if (analysis == kAnalysisValue && m_pValue) {
    using V = CDlgStdModPageAnalValu;
    const V& v = *m_pValue;
    nValueMode = counts(v, V::kSingle) ? 0 : v.IsChecked(V::kTimeWindow) ? 1 : counts(v, V::kEpochBased) ? 2 : -1;
    if (nValueMode == 1) {
      // The window statistic comes from the first group and the epoch statistic from the second,
      // matching the order in which the value panel's constructor hands them to its base class.
      nWindowValueStatistic = firstOf(v, kStatistic);
      nValueWindowLength = lpdialogs::WholeNumber(v.Text(kWindow));
      nValueStepLength = lpdialogs::WholeNumber(v.Text(kRefresh));
    } else if (nValueMode == 2) {
      nEpochValueStatistic = firstOf(v, kWindowStatistic);
    }
  }
}

// Returning -1 keeps the wizard on this page with the panels intact, so the user can complete the
// entries.
LRESULT CDlgStdModPageAnal::OnWizardNext() {
  if (!CheckSelection()) return -1;
  Store(true);
  // The sheet is told after Store, which has just set these values. A mode belonging to an
  // analysis that was not chosen is passed on as its default.
  if (CDlgStdModPropSheet* sheet = SheetOf(*this)) {
    sheet->SetAnalysisType(nAnalysisType);
    sheet->SetDurationMode(nDurationMode);
    sheet->SetValueMode(nValueMode);
  }
  DestroyPanels();
  return 0;
}

// Goes back without a check, so an unfinished selection is kept as it is and shown again on
// return.
LRESULT CDlgStdModPageAnal::OnWizardBack() {
  Store(false);
  DestroyPanels();
  return 0;
}

// Drops the panels without storing, so the values keep the state of the last Store or of
// construction.
void CDlgStdModPageAnal::OnCancel() { DestroyPanels(); }

void CDlgStdModPageAnal::OnHelp() { m_rules.Help(); }

BOOL CDlgStdModPageAnal::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
