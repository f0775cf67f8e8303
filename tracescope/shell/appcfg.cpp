/*
 * Holds the program's display settings, gives them out through accessors and moves them to and
 * from ini files in the user folder. The constructor sets starting values, Load lays the stored
 * ones over them and Save writes the members back. ReadProgramIni and WriteProgramIni have to
 * agree on sections, key names and the number their indexed keys start at. The four recent time
 * scales exist in two orders, by use for storage and ascending for GetTimeScale, so a change to
 * which values are held needs a new sort.
 */
#include "tracescope/shell/appcfg.h"

#include <algorithm>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/optionsdlg.h"
#include "tracescope/shell/profilecount.h"
#include "tracescope/shell/sigapp.h"

IMPLEMENT_DYNAMIC(CAppCfg, CObject)

namespace {

const char kTraceView[] = "Trace-View";
const char kFilterPerLabel[] = "FilterPerLabel";
const char kDeviceInfo[] = "Device Information";
const char kDrawAllSamples[] = "Draw All Samples";

const WORD kDefaultMMSec[] = {10, 15, 20, 30, 40, 50, 100};
// Used when the ini has no readable count for this list. The table in ReadProgramIni repeats the
// length, 11, so a value added here needs the number changed there.
const WORD kDefaultSecPg[] = {5, 10, 15, 18, 20, 30, 60, 90, 120, 150, 180};



}  // namespace

CAppCfg::CAppCfg() {
  // Types index the arrays directly and count from 1, so the arrays need kNumTypes + 1 places.
  // Slot 0 is filled as well, though TypeOk never lets a caller reach it.
  for (int type = 0; type <= kNumTypes; ++type) {
    const bool positive = type == 1 || type == 2 || type == 3 || type == 7 || type == 8 || type == 30;
    m_fSensitivity[type] = positive ? 7.5f : -7.5f;
    m_fBaseLine[type] = 0.0f;
    m_bGridOn[type] = 0;
    m_bDigitalROOn[type] = 0;
    m_bWidthNormal[type] = 1;
    m_bNegativeUp[type] = 1;
    m_strLFPerType[type] = "<NONE>";
    m_strHFPerType[type] = "<NONE>";
    m_bNotchPerType[type] = 0;
  }
  // ReadProgramIni asks the system for this colour again when no background is stored, so an unset
  // background picks up a changed system colour at the next Load.
  m_crBackground = GetSysColor(COLOR_WINDOW);
}

CAppCfg::~CAppCfg() = default;

// The two parts are joined as they are, so the user path has to end with its separator. The other
// ini paths in Load and Save rely on the same.
CString CAppCfg::ProgramIniPath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

// The running edition decides which dialog opens, and context reaches only COptionsDlg. Both
// dialogs receive this object itself, not a copy, and TRUE means that the dialog ended with IDOK.
BOOL CAppCfg::EditOptions(int context, CWnd* parent) {
  if (IsBrowseEditionRunning()) {
    CGlancerOptionsDlg dialog(*this, parent);
    return dialog.DoModal() == IDOK;
  }
  COptionsDlg dialog(*this, context, parent);
  return dialog.DoModal() == IDOK;
}

// In the browse edition style 0 turns into 17, while other styles stay as given. ReadProgramIni
// applies the same rule to a stored 0, so the two places have to change together.
void CAppCfg::SetChannelBarStyle(WORD style) { m_wChannelBarStyle = style == 0 && IsBrowseEditionRunning() ? 17 : style; }

void CAppCfg::GetZoomSettings(UINT& zoom, float& cursorX, float& cursorY, int& showToolbar) const {
  zoom = m_nZoomFactor;
  cursorX = m_fCursorFactorX;
  cursorY = m_fCursorFactorY;
  showToolbar = m_bShowZoomToolbar;
}

void CAppCfg::SetZoomSettings(UINT zoom, float cursorX, float cursorY, int showToolbar) {
  m_nZoomFactor = zoom;
  m_fCursorFactorX = cursorX;
  m_fCursorFactorY = cursorY;
  m_bShowZoomToolbar = showToolbar;
}

void CAppCfg::GetChannelZoomSettings(UINT& zoom, float& cursorX, float& cursorY, int& showToolbar) const {
  zoom = m_nChannelZoomFactor;
  cursorX = m_fChannelCursorFactorX;
  cursorY = m_fChannelCursorFactorY;
  showToolbar = m_bShowZoomToolbar;
}

// The channel zoom has its own factor and cursor position but shares the toolbar flag with
// SetZoomSettings. The later of the two calls therefore decides what both getters report for the
// toolbar.
void CAppCfg::SetChannelZoomSettings(UINT zoom, float cursorX, float cursorY, int showToolbar) {
  m_nChannelZoomFactor = zoom;
  m_fChannelCursorFactorX = cursorX;
  m_fChannelCursorFactorY = cursorY;
  m_bShowZoomToolbar = showToolbar;
}

// Guards the per-type arrays against an index outside 1 to kNumTypes. A bad type is reported with
// a stack dump, after which the getters answer 0 or an empty text and the setters change nothing.
bool CAppCfg::TypeOk(int type) const {
  if (type >= 1 && type <= kNumTypes) return true;
  KvtDumpStack();
  KvtAssert(nullptr, "APPCFG", __LINE__);
  return false;
}

float CAppCfg::GetSensitivity(int type) const { return TypeOk(type) ? m_fSensitivity[type] : 0.0f; }
void CAppCfg::SetSensitivity(int type, float value) {
  if (TypeOk(type)) m_fSensitivity[type] = value;
}
float CAppCfg::GetBaseLine(int type) const { return TypeOk(type) ? m_fBaseLine[type] : 0.0f; }
void CAppCfg::SetBaseLine(int type, float value) {
  if (TypeOk(type)) m_fBaseLine[type] = value;
}
int CAppCfg::GetGridOn(int type) const { return TypeOk(type) ? m_bGridOn[type] : 0; }
void CAppCfg::SetGridOn(int type, int on) {
  if (TypeOk(type)) m_bGridOn[type] = on;
}
int CAppCfg::GetDigitalROOn(int type) const { return TypeOk(type) ? m_bDigitalROOn[type] : 0; }
void CAppCfg::SetDigitalROOn(int type, int on) {
  if (TypeOk(type)) m_bDigitalROOn[type] = on;
}
int CAppCfg::GetWidthNormal(int type) const { return TypeOk(type) ? m_bWidthNormal[type] : 0; }
void CAppCfg::SetWidthNormal(int type, int on) {
  if (TypeOk(type)) m_bWidthNormal[type] = on;
}
int CAppCfg::GetNegativeUp(int type) const { return TypeOk(type) ? m_bNegativeUp[type] : 0; }
void CAppCfg::SetNegativeUp(int type, int on) {
  if (TypeOk(type)) m_bNegativeUp[type] = on;
}
// The pointer leads into the stored string, so it holds only until this type's filter is set or
// loaded again. A caller that needs the text for longer has to copy it. GetHFPerType works the
// same way.
LPCSTR CAppCfg::GetLFPerType(int type) const { return TypeOk(type) ? m_strLFPerType[type].GetString() : ""; }
void CAppCfg::SetLFPerType(int type, LPCSTR filter) {
  if (TypeOk(type)) m_strLFPerType[type] = filter;
}
LPCSTR CAppCfg::GetHFPerType(int type) const { return TypeOk(type) ? m_strHFPerType[type].GetString() : ""; }
void CAppCfg::SetHFPerType(int type, LPCSTR filter) {
  if (TypeOk(type)) m_strHFPerType[type] = filter;
}
int CAppCfg::GetNotchPerType(int type) const { return TypeOk(type) ? m_bNotchPerType[type] : 0; }
void CAppCfg::SetNotchPerType(int type, int on) {
  if (TypeOk(type)) m_bNotchPerType[type] = on;
}

// Runs from the back because RemoveAt moves the later records down, and a forward loop would skip
// the one after each removal. It goes on after a match, so repeated labels all disappear, and an
// unknown label changes nothing.
void CAppCfg::RemoveFilterPerChannel(LPCSTR label) {
  for (INT_PTR i = m_filterPerChannel.GetSize() - 1; i >= 0; --i)
    if (m_filterPerChannel[i].strLabel == label) m_filterPerChannel.RemoveAt(i);
}

// Overwrites the first record with this label in place and returns. Only a label not found is
// appended, so calls through here add no second record for a label.
void CAppCfg::SetFilterPerChannel(LPCSTR label, LPCSTR lowFilter, LPCSTR highFilter, int notch) {
  for (INT_PTR i = 0; i < m_filterPerChannel.GetSize(); ++i) {
    FILTER_perCH_SETTINGS& record = m_filterPerChannel[i];
    if (record.strLabel == label) {
      record.strLowFilter = lowFilter;
      record.strHighFilter = highFilter;
      record.nNotch = notch;
      return;
    }
  }
  FILTER_perCH_SETTINGS record;
  record.strLabel = label;
  record.strLowFilter = lowFilter;
  record.strHighFilter = highFilter;
  record.nNotch = notch;
  m_filterPerChannel.Add(record);
}

// Sorts a copy, because the order of the source tells how recently each scale was used. Both
// arrays must have four places: {30, 10, 60, 15} gives {10, 15, 30, 60} and the source stays as it
// was.
void CAppCfg::SortFour(const WORD* values, WORD* sorted) {
  std::copy(values, values + 4, sorted);
  std::sort(sorted, sorted + 4);
}

void CAppCfg::SortMMSecTimeScales() { SortFour(m_wTimeScaleMM, m_wSortedTimeScaleMM); }
void CAppCfg::SortSecPgTimeScales() { SortFour(m_wTimeScale, m_wSortedTimeScale); }

// Reads the ascending copy for the unit in use, so index 0 is the smallest of the four recent
// scales and index 3 the largest, whichever was used last.
WORD CAppCfg::GetTimeScale(int index) {
  if (index < 0 || index >= 4) {
    KvtDumpStack();
    KvtAssert(nullptr, "APPCFG", __LINE__);
    return 0;
  }
  const WORD value = (m_bTimeScaleTypeMMs ? m_wSortedTimeScaleMM : m_wSortedTimeScale)[index];
  // A zero scale is reported but still returned. Together with the bad index above this makes 0 a
  // possible answer, which a caller has to test before dividing by it.
  if (value == 0) {
    KvtDumpStack();
    KvtAssert(nullptr, "APPCFG", __LINE__);
  }
  return value;
}

// Puts value first among the recent scales of the unit in use. A value already held trades places
// with the first one and the rest stay put: with {10, 30, 20, 15}, choosing 20 gives {20, 30, 10,
// 15}.
void CAppCfg::MoveTimeScaleToFront(WORD value) {
  WORD* recent = m_bTimeScaleTypeMMs ? m_wTimeScaleMM : m_wTimeScale;
  for (int i = 0; i < 4; ++i) {
    if (recent[i] != value) continue;
    // Already among them: the set is unchanged, so the ascending copy stays.
    std::swap(recent[0], recent[i]);
    return;
  }
  // Moves from the back so that no value is overwritten before it has been copied, and the last
  // one drops out. With {10, 30, 20, 15}, a new 60 gives {60, 10, 30, 20}.
  recent[3] = recent[2];
  recent[2] = recent[1];
  recent[1] = recent[0];
  recent[0] = value;
  // Only the list for the unit in use was changed, so only its ascending copy is rebuilt.
  if (m_bTimeScaleTypeMMs) {
    SortMMSecTimeScales();
  } else {
    SortSecPgTimeScales();
  }
}

// Sorts the list switched to, because Load prepares the ascending copy only for the unit in use at
// that time. Without this, GetTimeScale could read a copy that does not match its list.
void CAppCfg::SetTimeScaleTypeMMs(int on) {
  m_bTimeScaleTypeMMs = on;
  if (on) {
    SortMMSecTimeScales();
  } else {
    SortSecPgTimeScales();
  }
}

// The list is emptied before it is sized, so no earlier scale remains in the new one, and the
// caller has to fill the places afterwards. A negative count gives an empty list.
void CAppCfg::SetNumMMSecTimeScales(int count) {
  m_mmSecTimeScales.RemoveAll();
  m_mmSecTimeScales.SetSize(std::max(count, 0));
}

void CAppCfg::SetNumSecPgTimeScales(int count) {
  m_secPgTimeScales.RemoveAll();
  m_secPgTimeScales.SetSize(std::max(count, 0));
}

// Where a read names the member as both target and default, a missing key keeps the present value:
// the constructor's at the first Load, the current one at a later Load. The colours, the watermark
// switch, ShowArrow, the filter records and the two scale lists bring their own defaults instead.
void CAppCfg::ReadProgramIni(CProfile& ini) {
  ini.Read("HypnogramBar", "QuickStagingOn", m_bQuickStagingOn, m_bQuickStagingOn);
  ini.Read(kTraceView, "TimeLineInterval", m_dTimeLineInterval, m_dTimeLineInterval);
  ini.Read(kTraceView, "Timelines in seconds", m_bTimelinesInSeconds, m_bTimelinesInSeconds);
  ini.Read(kTraceView, "Maximum Timelines", m_nMaximumTimelines, m_nMaximumTimelines);
  ini.Read(kTraceView, "DisplayEventsOn", m_bDisplayEventsOn, m_bDisplayEventsOn);
  ini.Read(kTraceView, "DisplaySectionsOn", m_bDisplaySectionsOn, m_bDisplaySectionsOn);
  ini.Read(kTraceView, "DisplayStagesOn", m_bDisplayStagesOn, m_bDisplayStagesOn);
  ini.Read(kTraceView, "PageEraseOn", m_bPageEraseOn, m_bPageEraseOn);
  ini.Read(kTraceView, "RulerTicksPerSecond", m_wRulerTicksPerSecond, m_wRulerTicksPerSecond);
  ini.Read(kTraceView, "PauseLength ms", m_wPauseLength, m_wPauseLength);
  ini.Read(kTraceView, "ChannelBarStyle", m_wChannelBarStyle, m_wChannelBarStyle);
  // The keys count from 1 and the array from 0, so m_wTimeScale[0] is stored as TimeScale1. The
  // scales are kept in order of use, not ascending, and so that order lasts from one run to the
  // next.
  for (int i = 0; i < 4; ++i) ini.Read(kTraceView, IndexedKey("TimeScale%d", i + 1), m_wTimeScale[i], m_wTimeScale[i]);
  for (int i = 0; i < 4; ++i) {
    ini.Read(kTraceView, IndexedKey("TimeScale%dMM", i + 1), m_wTimeScaleMM[i], m_wTimeScaleMM[i]);
  }
  ini.Read(kTraceView, "TypeForFilter", m_nTypeForFilter, m_nTypeForFilter);
  ini.Read(kTraceView, "TypeForSensitivity", m_nTypeForSensitivity, m_nTypeForSensitivity);
  ini.Read(kTraceView, "TimeScaleTypeMMs", m_bTimeScaleTypeMMs, m_bTimeScaleTypeMMs);
  ini.Read(kTraceView, "ShowAllTimeScale", m_bShowAllTimeScale, m_bShowAllTimeScale);
  ini.Read(kTraceView, "LastTimeScaleUsed", m_nLastTimeScaleUsed, m_nLastTimeScaleUsed);
  ini.Read(kTraceView, "GoToCursorPoz", m_fGoToCursorPoz, m_fGoToCursorPoz);
  ini.Read(kTraceView, "DisplayDetectionsOn", m_bDisplayDetectionsOn, m_bDisplayDetectionsOn);
  ini.Read(kTraceView, "ClipTraces", m_bClipTraces, m_bClipTraces);
  ini.Read(kTraceView, "ElapsedTime", m_bElapsedTime, m_bElapsedTime);
  ini.Read(kTraceView, "ColorTraces", m_bColorTraces, m_bColorTraces);
  ini.Read(kTraceView, "StartWithRefMtg", m_bStartWithRefMtg, m_bStartWithRefMtg);
  ini.Read(kTraceView, "UseGroupFile", m_bUseGroupFile, m_bUseGroupFile);
  // Texts are read into this variable and then assigned, so the member given as the default is not
  // also the string being filled.
  CString text;
  ini.Read(kTraceView, "GroupFileName", text, m_strGroupFileName);
  m_strGroupFileName = text;
  ini.Read(kTraceView, "FileOpenDirectory", text, m_strFileOpenDirectory);
  m_strFileOpenDirectory = text;
  ini.Read(kTraceView, "FileArchiveDirectory", text, m_strFileArchiveDirectory);
  m_strFileArchiveDirectory = text;
  ini.Read(kTraceView, "ViewTracesAsObservedOn", m_bViewTracesAsObservedOn, m_bViewTracesAsObservedOn);
  // The position of a name is the index into m_bTracesAsObserved. WriteProgramIni has its own copy
  // of the table, which must keep the same names in the same order.
  static const char* const kObserved[7] = {"TracesAsObservedMontageOn",  "TracesAsObservedChannelOn",
                                           "TracesAsObservedSensitivityOn", "TracesAsObservedFilterOn",
                                           "TracesAsObservedTimeScaleOn", "TracesAsObservedBaseLineOn",
                                           "TracesAsObservedGridOn"};
  for (int i = 0; i < 7; ++i) ini.Read(kTraceView, kObserved[i], m_bTracesAsObserved[i], m_bTracesAsObserved[i]);
  ini.Read(kTraceView, "HorizontalAnnotation", m_bHorizontalAnnotation, m_bHorizontalAnnotation);
  ini.Read(kTraceView, "Zoom Factor", m_nZoomFactor, m_nZoomFactor);
  ini.Read(kTraceView, "Cursor Factor X", m_fCursorFactorX, m_fCursorFactorX);
  ini.Read(kTraceView, "Cursor Factor Y", m_fCursorFactorY, m_fCursorFactorY);
  ini.Read(kTraceView, "Channel Zoom Factor", m_nChannelZoomFactor, m_nChannelZoomFactor);
  ini.Read(kTraceView, "Channel Cursor Factor X", m_fChannelCursorFactorX, m_fChannelCursorFactorX);
  ini.Read(kTraceView, "Channel Cursor Factor Y", m_fChannelCursorFactorY, m_fChannelCursorFactorY);
  ini.Read(kTraceView, "Show Zoom Toolbar", m_bShowZoomToolbar, m_bShowZoomToolbar);
  ini.Read("EventsList", "ApplyEventsFilter", m_bApplyEventsFilter, m_bApplyEventsFilter);
  ini.Read("DisplayMtgDlg", "ShowArrow", m_bShowArrow, 1);
  // Has to come after the read of ChannelBarStyle. It repeats the rule of SetChannelBarStyle,
  // since the read fills the member directly and bypasses the setter.
  if (IsBrowseEditionRunning() && m_wChannelBarStyle == 0) m_wChannelBarStyle = 17;

  // Each colour is read through a UINT and then copied to its member. COLORREF keeps red in the
  // lowest byte, so the grid default 0x7300E6 is red E6, green 00 and blue 73.
  UINT color = 0;
  ini.Read(kTraceView, "Stage Watermark Color", color, 0xEBEBEB);
  m_crStageWatermark = color;
  ini.Read(kTraceView, "Timeline Color", color, 0x00FF00);
  m_crTimeline = color;
  ini.Read(kTraceView, "Background Color", color, GetSysColor(COLOR_WINDOW));
  m_crBackground = color;
  ini.Read(kTraceView, "Grid Color", color, 0x7300E6);
  m_crGrid = color;
  ini.Read(kTraceView, "Is Water mark on", m_bWatermarkOn, 0);

  // Starts at 1 because slot 0 belongs to no type and has no keys. For type 7 the names end in _7,
  // as in Sensitivity_7.
  for (int type = 1; type <= kNumTypes; ++type) {
    ini.Read(kTraceView, IndexedKey("Sensitivity_%d", type), m_fSensitivity[type], m_fSensitivity[type]);
    ini.Read(kTraceView, IndexedKey("BaseLine_%d", type), m_fBaseLine[type], m_fBaseLine[type]);
    ini.Read(kTraceView, IndexedKey("GridOn_%d", type), m_bGridOn[type], m_bGridOn[type]);
    ini.Read(kTraceView, IndexedKey("DigitalROOn_%d", type), m_bDigitalROOn[type], m_bDigitalROOn[type]);
    ini.Read(kTraceView, IndexedKey("WidthNormal_%d", type), m_bWidthNormal[type], m_bWidthNormal[type]);
    ini.Read(kTraceView, IndexedKey("NegativeUp_%d", type), m_bNegativeUp[type], m_bNegativeUp[type]);
    ini.Read(kTraceView, IndexedKey("LFPerType_%d", type), text, m_strLFPerType[type]);
    m_strLFPerType[type] = text;
    ini.Read(kTraceView, IndexedKey("HFPerType_%d", type), text, m_strHFPerType[type]);
    m_strHFPerType[type] = text;
    ini.Read(kTraceView, IndexedKey("NotchPerType_%d", type), m_bNotchPerType[type], m_bNotchPerType[type]);
  }

  int stored = 0;
  ini.Read(kFilterPerLabel, "FilterPerChSet_Size", stored, 0);
  // The stored count is not taken as it stands. BoundedCount also gets a bound worked out from the
  // four record keys in this section, and the loop runs to its result.
  const int records = BoundedCount(
      stored, IndexedKeyBound(ini, kFilterPerLabel, {"LabelPerCh", "LFPerChan", "HFPerChan", "NotchSelPerCh"}));
  // Records are appended, so the array has to be empty beforehand, which Load sees to. A second
  // read without that would double them. These keys count from 0, unlike those of the types and
  // the recent scales.
  for (int n = 0; n < records; ++n) {
    FILTER_perCH_SETTINGS record;
    ini.Read(kFilterPerLabel, IndexedKey("LabelPerCh%d", n), record.strLabel, "");
    ini.Read(kFilterPerLabel, IndexedKey("LFPerChan%d", n), record.strLowFilter, "<NONE>");
    ini.Read(kFilterPerLabel, IndexedKey("HFPerChan%d", n), record.strHighFilter, "<NONE>");
    ini.Read(kFilterPerLabel, IndexedKey("NotchSelPerCh%d", n), record.nNotch, 0);
    m_filterPerChannel.Add(record);
  }

  // Each row describes one list, so both go through the same steps. The list member is a
  // reference, so the loop fills the configuration's own arrays.
  struct List {
    const char* countKey;
    const char* entryPrefix;
    CWordArray& list;
    const WORD* defaults;
    int defaultCount;
  } lists[] = {{"NumMMSecTimeScales", "TimeScaleMMSec_", m_mmSecTimeScales, kDefaultMMSec, 6},
               {"NumSecPgTimeScales", "TimeScaleSecPg_", m_secPgTimeScales, kDefaultSecPg, 11}};
  for (List& l : lists) {
    // The defaults come in only when the count cannot be read. A stored count keeps them out, and
    // an entry missing below that count becomes 0.
    if (ini.Read(kTraceView, l.countKey, stored, 0)) {
      const int count = BoundedCount(stored, IndexedKeyBound(ini, kTraceView, {l.entryPrefix}));
      l.list.SetSize(count);
      for (int n = 0; n < count; ++n) {
        int value = 0;
        ini.Read(kTraceView, IndexedKey((CString(l.entryPrefix) + "%d").GetString(), n), value, 0);
        l.list[n] = static_cast<WORD>(value);
      }
    } else {
      l.list.SetSize(l.defaultCount);
      for (int n = 0; n < l.defaultCount; ++n) l.list[n] = l.defaults[n];
    }
  }

  // This one stays in the program ini, although its section has the same name as the section of
  // hwsetup.ini that holds the wheel and sample settings.
  ini.Read(kDeviceInfo, "Notch Type", m_nNotchType, m_nNotchType);
}

// Starts with empty lists because ReadProgramIni appends the filter records. The sort comes last,
// since it needs both the recent scales and the unit that were just read.
void CAppCfg::Load() {
  m_mmSecTimeScales.RemoveAll();
  m_secPgTimeScales.RemoveAll();
  m_filterPerChannel.RemoveAll();
  {
    CFileProfile ini;
    // A missing program ini leaves every default; nothing is created by reading.
    if (ini.Open(ProgramIniPath(), TRUE)) {
      ReadProgramIni(ini);
      ini.Close();
    } else {
      // The reader runs even without a file, over a profile with no entries, because the default
      // scale lists and colours are set only there. Leaving this out would leave both scale lists
      // empty.
      CProfile empty(16);
      ReadProgramIni(empty);
    }
  }
  const CString user = KvtGetUserPath();
  {
    CFileProfile hw;
    if (hw.Open(user + "hwsetup.ini", TRUE)) {
      // If the file does not open or lacks the key, the wheel setting keeps its present value.
      hw.Read(kDeviceInfo, "Wheel scroll one page", m_bWheelScrollOnePage, m_bWheelScrollOnePage);
      hw.Close();
    }
  }
  {
    CFileProfile samples;
    CString text;
    // The edition decides which file is asked. Read is tried only after a successful Open, and a
    // failure of either one leads to the value 1.
    if (samples.Open(user + (IsBrowseEditionRunning() ? "glancer.ini" : "hwsetup.ini"), FALSE) &&
        samples.Read(kDeviceInfo, kDrawAllSamples, text)) {
      // atoi gives 0 for a text that does not start with a number, so such an entry counts as 0
      // and not as the 1 used for a missing entry.
      m_nDrawAllSamples = std::atoi(text);
    } else {
      m_nDrawAllSamples = 1;
    }
    samples.Close();
  }
  if (m_bTimeScaleTypeMMs) {
    SortMMSecTimeScales();
  } else {
    SortSecPgTimeScales();
  }
}

// Writes under the names that ReadProgramIni looks up. A key renamed only here would still be
// stored, but the next Load would miss it and use the default. The ascending copies of the recent
// scales are not written, since Load and the setters rebuild them.
void CAppCfg::WriteProgramIni(CProfile& ini) const {
  ini.Write("HypnogramBar", "QuickStagingOn", m_bQuickStagingOn);
  ini.Write(kTraceView, "Timelines in seconds", m_bTimelinesInSeconds);
  ini.Write(kTraceView, "TimeLineInterval", m_dTimeLineInterval);
  ini.Write(kTraceView, "Maximum Timelines", m_nMaximumTimelines);
  ini.Write(kTraceView, "DisplayEventsOn", m_bDisplayEventsOn);
  ini.Write(kTraceView, "DisplaySectionsOn", m_bDisplaySectionsOn);
  ini.Write(kTraceView, "DisplayStagesOn", m_bDisplayStagesOn);
  ini.Write(kTraceView, "PageEraseOn", m_bPageEraseOn);
  ini.Write(kTraceView, "RulerTicksPerSecond", UINT(m_wRulerTicksPerSecond));
  ini.Write(kTraceView, "PauseLength ms", UINT(m_wPauseLength));
  ini.Write(kTraceView, "ChannelBarStyle", UINT(m_wChannelBarStyle));
  for (int i = 0; i < 4; ++i) ini.Write(kTraceView, IndexedKey("TimeScale%d", i + 1), UINT(m_wTimeScale[i]));
  for (int i = 0; i < 4; ++i) ini.Write(kTraceView, IndexedKey("TimeScale%dMM", i + 1), UINT(m_wTimeScaleMM[i]));
  ini.Write(kTraceView, "TimeScaleTypeMMs", m_bTimeScaleTypeMMs);
  ini.Write(kTraceView, "GoToCursorPoz", m_fGoToCursorPoz);
  ini.Write(kTraceView, "ShowAllTimeScale", m_bShowAllTimeScale);
  ini.Write(kTraceView, "LastTimeScaleUsed", m_nLastTimeScaleUsed);
  ini.Write(kTraceView, "DisplayDetectionsOn", m_bDisplayDetectionsOn);
  ini.Write(kTraceView, "ClipTraces", m_bClipTraces);
  ini.Write(kTraceView, "ElapsedTime", m_bElapsedTime);
  ini.Write(kTraceView, "ColorTraces", m_bColorTraces);
  ini.Write(kTraceView, "StartWithRefMtg", m_bStartWithRefMtg);
  ini.Write(kTraceView, "UseGroupFile", m_bUseGroupFile);
  ini.Write(kTraceView, "GroupFileName", m_strGroupFileName.GetString());
  ini.Write(kTraceView, "FileOpenDirectory", m_strFileOpenDirectory.GetString());
  ini.Write(kTraceView, "FileArchiveDirectory", m_strFileArchiveDirectory.GetString());
  ini.Write(kTraceView, "ViewTracesAsObservedOn", m_bViewTracesAsObservedOn);
  static const char* const kObserved[7] = {"TracesAsObservedMontageOn",  "TracesAsObservedChannelOn",
                                           "TracesAsObservedSensitivityOn", "TracesAsObservedFilterOn",
                                           "TracesAsObservedTimeScaleOn", "TracesAsObservedBaseLineOn",
                                           "TracesAsObservedGridOn"};
  for (int i = 0; i < 7; ++i) ini.Write(kTraceView, kObserved[i], m_bTracesAsObserved[i]);
  ini.Write(kTraceView, "HorizontalAnnotation", m_bHorizontalAnnotation);
  // Colours go out as UINT, the type through which ReadProgramIni takes them back.
  ini.Write(kTraceView, "Stage Watermark Color", UINT(m_crStageWatermark));
  ini.Write(kTraceView, "Timeline Color", UINT(m_crTimeline));
  ini.Write(kTraceView, "Background Color", UINT(m_crBackground));
  ini.Write(kTraceView, "Grid Color", UINT(m_crGrid));
  ini.Write(kTraceView, "Is Water mark on", m_bWatermarkOn);
  ini.Write("EventsList", "ApplyEventsFilter", m_bApplyEventsFilter);
  ini.Write("DisplayMtgDlg", "ShowArrow", m_bShowArrow);
  ini.Write(kTraceView, "Zoom Factor", m_nZoomFactor);
  ini.Write(kTraceView, "Cursor Factor X", m_fCursorFactorX);
  ini.Write(kTraceView, "Cursor Factor Y", m_fCursorFactorY);
  ini.Write(kTraceView, "Channel Zoom Factor", m_nChannelZoomFactor);
  ini.Write(kTraceView, "Channel Cursor Factor X", m_fChannelCursorFactorX);
  ini.Write(kTraceView, "Channel Cursor Factor Y", m_fChannelCursorFactorY);
  ini.Write(kTraceView, "Show Zoom Toolbar", m_bShowZoomToolbar);

  // The keys are grouped by setting here, while the reader goes type by type. That does no harm,
  // as each value is found by its name and not by its place.
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("Sensitivity_%d", t), m_fSensitivity[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("BaseLine_%d", t), m_fBaseLine[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("GridOn_%d", t), m_bGridOn[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("DigitalROOn_%d", t), m_bDigitalROOn[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("WidthNormal_%d", t), m_bWidthNormal[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("NegativeUp_%d", t), m_bNegativeUp[t]);
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("LFPerType_%d", t), m_strLFPerType[t].GetString());
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("HFPerType_%d", t), m_strHFPerType[t].GetString());
  for (int t = 1; t <= kNumTypes; ++t) ini.Write(kTraceView, IndexedKey("NotchPerType_%d", t), m_bNotchPerType[t]);

  ini.Write(kTraceView, "TypeForFilter", m_nTypeForFilter);
  ini.Write(kTraceView, "TypeForSensitivity", m_nTypeForSensitivity);
  // Written for an empty list too, because without a count the next Load would bring back the
  // default scales.
  ini.Write(kTraceView, "NumMMSecTimeScales", static_cast<int>(m_mmSecTimeScales.GetSize()));
  for (INT_PTR n = 0; n < m_mmSecTimeScales.GetSize(); ++n) {
    ini.Write(kTraceView, IndexedKey("TimeScaleMMSec_%d", static_cast<int>(n)), static_cast<int>(m_mmSecTimeScales[n]));
  }
  ini.Write(kTraceView, "NumSecPgTimeScales", static_cast<int>(m_secPgTimeScales.GetSize()));
  for (INT_PTR n = 0; n < m_secPgTimeScales.GetSize(); ++n) {
    ini.Write(kTraceView, IndexedKey("TimeScaleSecPg_%d", static_cast<int>(n)), static_cast<int>(m_secPgTimeScales[n]));
  }

  // Has to come before the new records are written. If five records shrink to three, the keys
  // numbered 3 and 4 would otherwise stay in the section and also enter the bound computed at the
  // next Load.
  ini.DeleteSection(kFilterPerLabel);
  ini.Write(kFilterPerLabel, "FilterPerChSet_Size", static_cast<int>(m_filterPerChannel.GetSize()));
  for (INT_PTR i = 0; i < m_filterPerChannel.GetSize(); ++i) {
    const FILTER_perCH_SETTINGS& record = m_filterPerChannel[i];
    const int n = static_cast<int>(i);
    ini.Write(kFilterPerLabel, IndexedKey("LabelPerCh%d", n), record.strLabel.GetString());
    ini.Write(kFilterPerLabel, IndexedKey("LFPerChan%d", n), record.strLowFilter.GetString());
    ini.Write(kFilterPerLabel, IndexedKey("HFPerChan%d", n), record.strHighFilter.GetString());
    ini.Write(kFilterPerLabel, IndexedKey("NotchSelPerCh%d", n), record.nNotch);
  }
  ini.Write(kDeviceInfo, "Notch Type", m_nNotchType);
}

// Writes the program ini first and gives up if it cannot be opened, so the other files are then
// left untouched. Nothing is returned, so a caller does not learn that a file could not be
// written.
void CAppCfg::Save() {
  {
    CFileProfile ini;
    if (!ini.Open(ProgramIniPath(), FALSE)) return;
    WriteProgramIni(ini);
    ini.Close();
  }
  const CString user = KvtGetUserPath();
  // The browse edition leaves hwsetup.ini alone, so a wheel setting changed there lasts only as
  // long as this object. In the other edition a failure to open the file also skips glancer.ini
  // below.
  if (!IsBrowseEditionRunning()) {
    CFileProfile hw;
    if (!hw.Open(user + "hwsetup.ini", FALSE)) return;
    hw.Write(kDeviceInfo, "Wheel scroll one page", m_bWheelScrollOnePage);
    hw.Write(kDeviceInfo, kDrawAllSamples, m_nDrawAllSamples);
    hw.Close();
  }
  // Reached in both editions. A sample setting saved outside the browse edition therefore carries
  // over to it, while one saved in the browse edition stays in glancer.ini and does not reach
  // hwsetup.ini.
  CFileProfile glancer;
  if (glancer.Open(user + "glancer.ini", FALSE)) {
    glancer.Write(kDeviceInfo, kDrawAllSamples, m_nDrawAllSamples);
    glancer.Close();
  }
}
