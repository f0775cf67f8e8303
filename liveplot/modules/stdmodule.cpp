// The standard module's settings: construction and defaults, the operations that read and write them, their
// stored form and the copy.
#include "liveplot/modules/stdmodule.h"

#include <cstring>
#include <utility>

#include "bedrock/assertion.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "platform/base/archive.h"
#include "workbench/framework/workbenchmodule.h"

// The schema can stay 0 because the record carries its own format marker and version, by which
// ReadSettings tells the layouts apart.
IMPLEMENT_SERIAL(CStdModule, CModule, 0)

namespace {

constexpr const char kStdModuleUnit[] = "StdModule";
// "Standarddiagramm": the default name.
constexpr UINT kStdModuleNameText = 41350;
// The stored layouts: the marker of the current one and its version; an older record begins with its type
// code, one of the first three.
constexpr LONG kStdFormat = 5;
// A field added to the record needs a higher version here and a matching version test in
// ReadSettings, or records already stored would be read past their end.
constexpr LONG kStdVersion = 2;
constexpr LONG kStdOlderTypes = 3;
constexpr int kStdLongestWindow = modulerecord::kLongestWindowSeconds;

// Destroys and deletes a graph window of the module.
template <class Window>
void DestroyStdWindow(Window*& window) {
  // The pointer is taken by reference and set to null at the end, so a second call does nothing
  // and HasWindow no longer finds the window.
  if (!window) return;
  // The system window may already be gone, for instance destroyed along with its parent, while the
  // C++ object still has to be deleted.
  if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
  delete window;
  window = nullptr;
}

// A window or step of the chosen analysis that the calculation cannot step through ends the load.
void RequireStdWindow(int window, int step) {
  // A step of 0 would never move the walk forward. Window and step are checked separately, so a
  // step longer than its window passes.
  modulerecord::Require(window >= 1 && window <= kStdLongestWindow && step >= 1 && step <= kStdLongestWindow);
}

}  // namespace

CString tagSTDSETTINGS::GetGroupId() const {
  // The extra zero byte ends the text even when all 40 stored bytes are in use.
  char text[kStdGroupIdBytes + 1] = {};
  std::memcpy(text, szGroupId, sizeof szGroupId);
  return CString(text);
}

void tagSTDSETTINGS::SetGroupId(const char* id) {
  // Clearing first leaves no remains of a longer earlier id, which would otherwise be stored and
  // would make two equal ids compare as different. At most 39 characters are copied, so the last
  // byte stays NUL; a null id leaves the field empty.
  std::memset(szGroupId, 0, sizeof szGroupId);
  if (id) std::strncpy(szGroupId, id, sizeof szGroupId - 1);
}

CStdModule::CStdModule() = default;

CStdModule::~CStdModule() {
  // Goes through all four graph types and not just the current one, because a load or CopySettings
  // can change nGraphType while a window of the former type still exists.
  for (int graphType : {kStdTrendWindow, kStdPresenceWindow, kStdMaxMinWindow, kStdDigitalWindow})
    DestroyWindowOf(graphType);
}

void CStdModule::DestroyWindowOf(int graphType) {
  switch (graphType) {
    case kStdTrendWindow:
      DestroyStdWindow(m_pTrendWnd);
      break;
    case kStdPresenceWindow:
      DestroyStdWindow(m_pPresenceWnd);
      // The names go after the window, which shows them for as long as it lives.
      m_presenceNames.clear();
      break;
    case kStdMaxMinWindow:
      DestroyStdWindow(m_pMaxMinWnd);
      break;
    case kStdDigitalWindow:
      DestroyStdWindow(m_pDigitalWnd);
      break;
    default:
      break;
  }
}

void CStdModule::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kStdModuleUnit, line);
}

// A read-out can show either kind of value, so it needs the pair flag to decide; the
// minimum/maximum window takes pairs whatever the flag says.
bool CStdModule::UsesPairs() const {
  return m_settings.nGraphType == kStdMaxMinWindow ||
         (m_settings.nGraphType == kStdDigitalWindow && m_settings.bPairMode != 0);
}

bool CStdModule::HasWindow() const { return CurrentWindow() != nullptr; }

void CStdModule::FreeRetiredArrays() {
  m_values.FreeRetired();
  m_pairs.FreeRetired();
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CStdModule::GetName(CString& name) {
  name = m_settings.strName;
  return 0;
}

// A caller should look at the montage first: for event and property sources it is -1 and the
// channel is not written.
int CStdModule::GetTypeAndSource(int* type, int* montage, int* channel) {
  *type = kModuleStandard;
  if (m_settings.nDataType == kStdDataChannel) {
    *montage = m_settings.nMontageIndex;
    *channel = m_settings.nChannelIndex;
  } else {
    *montage = -1;
  }
  return 0;
}

void CStdModule::GetYRange(double* min, double* max, int* increment) {
  const tagDLGYSCALES& scales = m_settings.scales;
  switch (m_settings.nDisplayStyle) {
    case kStdBarGraph:
    case kStdDigital:
      *min = scales.dBarYMin;
      *max = scales.dBarYMax;
      *increment = scales.nBarYIncrement;
      break;
    case kStdLineGraph:
      *min = scales.dLineYMin;
      *max = scales.dLineYMax;
      *increment = scales.nLineYIncrement;
      break;
    default:
      break;
  }
}

void CStdModule::GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) {
  *amax = m_settings.limits.dAmax;
  *amin = m_settings.limits.dAmin;
  *t1 = m_settings.limits.nT1;
  *t2 = m_settings.limits.nT2;
}

void CStdModule::SetColor(COLORREF color) {
  // Returns before storing, so a colour set while the window does not exist is dropped, not kept
  // for later.
  if (!HasWindow()) return;
  m_settings.crColor = color;
  // HasWindow has already confirmed the window of this graph type, so the pointers are used
  // without a test. The setters below that store without a window test them instead.
  switch (m_settings.nGraphType) {
    case kStdTrendWindow:
      m_pTrendWnd->SetColor(color);
      break;
    case kStdPresenceWindow:
      m_pPresenceWnd->SetColor(color);
      break;
    case kStdMaxMinWindow:
      m_pMaxMinWnd->SetColor(color);
      break;
    default:
      m_pDigitalWnd->SetColor(color);
      break;
  }
}

void CStdModule::SetDigitalFlash(int flash) {
  if (!HasWindow()) return;
  m_settings.bFlash = flash;
  // The flag is stored for any graph type, but just the read-out can flash.
  if (m_settings.nGraphType == kStdDigitalWindow) m_pDigitalWnd->SetFlashAlarm(flash);
}

// The display style chooses which stored range changes, and the graph type chooses which window is
// told. Style 1 with graph type 2, for example, stores the line range and passes it to the
// minimum/maximum window. The increment is stored but not handed to a window.
void CStdModule::SetYRange(double min, double max, int increment) {
  tagDLGYSCALES& scales = m_settings.scales;
  switch (m_settings.nDisplayStyle) {
    case kStdBarGraph:
      scales.dBarYMin = min;
      scales.dBarYMax = max;
      scales.nBarYIncrement = increment;
      break;
    case kStdLineGraph:
      scales.dLineYMin = min;
      scales.dLineYMax = max;
      scales.nLineYIncrement = increment;
      break;
    case kStdDigital:
      // A read-out has no Y range.
      Report(__LINE__);
      break;
    default:
      break;
  }
  if (m_settings.nGraphType == kStdTrendWindow && m_pTrendWnd) m_pTrendWnd->SetYRange(min, max);
  if (m_settings.nGraphType == kStdMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetYRange(min, max);
}

void CStdModule::SetAlarmSettings(double amax, double amin, int t1, int t2) {
  // The initialiser is positional and relies on tagALARMLIMITS declaring Amax, Amin, T1 and T2 in
  // this order.
  m_settings.limits = {amax, amin, t1, t2};
  // The read-out gets the two limits without the times, which serve the alarm check.
  if (m_settings.nGraphType == kStdDigitalWindow && m_pDigitalWnd) m_pDigitalWnd->SetAlarmLimits(amax, amin);
}

void CStdModule::SetAlarmStatus(int status) {
  // Stored even without a window, unlike the colour and the flash flag.
  m_settings.nAlarmStatus = status;
  switch (m_settings.nGraphType) {
    case kStdTrendWindow:
      if (m_pTrendWnd) m_pTrendWnd->SetAlarmStatus(status);
      break;
    case kStdPresenceWindow:
      if (m_pPresenceWnd) m_pPresenceWnd->SetAlarmStatus(status);
      break;
    case kStdMaxMinWindow:
      if (m_pMaxMinWnd) m_pMaxMinWnd->SetAlarmStatus(status);
      break;
    case kStdDigitalWindow:
      if (m_pDigitalWnd) m_pDigitalWnd->SetAlarmStatus(status);
      break;
    default:
      break;
  }
}

// Builds a fresh record and carries over what must survive, so a setting added to tagSTDSETTINGS
// is reset unless it is copied here too. The graph type stays because HasWindow and the setters
// use it to find the existing window. No window is told about the new values.
void CStdModule::SetDefaults() {
  const tagSTDSETTINGS& kept = m_settings;
  tagSTDSETTINGS defaults;
  defaults.nVersion = kept.nVersion;
  std::memcpy(defaults.szGroupId, kept.szGroupId, sizeof defaults.szGroupId);
  defaults.nGraphType = kept.nGraphType;
  defaults.bOutline = kept.bOutline;
  defaults.bPairMode = kept.bPairMode;
  defaults.bEpochFlag = kept.bEpochFlag;
  defaults.dPlacementTop = kept.dPlacementTop;
  defaults.dPlacementHeight = kept.dPlacementHeight;
  defaults.nAlarmStatus = kept.nAlarmStatus;
  defaults.strName = KvtLoadString(kStdModuleNameText);
  // `kept` refers to m_settings itself, so everything needed from it must be read before this
  // move.
  m_settings = std::move(defaults);
}

void CStdModule::SetPlacement(double top, double height) {
  m_settings.dPlacementTop = top;
  m_settings.dPlacementHeight = height;
}

void CStdModule::GetPlacement(double* top, double* height) {
  *top = m_settings.dPlacementTop;
  *height = m_settings.dPlacementHeight;
}

// ---- Storage and copy -------------------------------------------------------------------------------------------

void CStdModule::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Storing raises the version in memory as well, so a module loaded from an earlier record is
    // written in the current layout.
    m_settings.nVersion = kStdVersion;
    WriteSettings(ar);
    return;
  }
  // When the read fails by an exception, the reset below is not reached, and the values computed
  // so far survive along with the settings.
  ReadSettings(ar);
  // A loaded module calculates anew from the first second.
  SetCalcState(0);
}

// The order and width of these fields are the file format, and ReadSettings must mirror them one
// for one. The casts to LONG fix each int at four bytes.
void CStdModule::WriteSettings(CArchive& ar) const {
  const tagSTDSETTINGS& s = m_settings;
  ar << kStdFormat << static_cast<LONG>(s.nVersion) << static_cast<LONG>(kModuleStandard) << s.strName;
  ar << s.strDescription << static_cast<LONG>(s.nDataType) << static_cast<LONG>(s.nMontageIndex) << s.strMontageName;
  ar << static_cast<LONG>(s.nChannelIndex) << s.strChannelLabel;
  // Written as 40 single bytes without a length, so kStdGroupIdBytes is part of the format.
  for (char byte : s.szGroupId) ar << static_cast<BYTE>(byte);
  // The count goes ahead of the pairs because the reader needs it before it can take them in.
  ar << static_cast<LONG>(s.nEventGroupIndex) << s.strEventGroupName << static_cast<LONG>(s.events.GetCount());
  modulerecord::WriteIndexedNames(ar, s.events);
  ar << static_cast<LONG>(s.nPropertyGroupIndex) << s.strPropertyGroupName
     << static_cast<LONG>(s.propertyEvents.GetCount());
  modulerecord::WriteIndexedNames(ar, s.propertyEvents);
  ar << static_cast<LONG>(s.nPropertyIndex) << s.strPropertyName;
  const tagSTDANALYSIS& a = s.analysis;
  // ReadSettings lists the same sixteen settings in the same order. All are plain LONGs, so
  // swapping two in one list would raise no error and load them into each other's place.
  for (int value : {a.nAnalysisType, a.nCountMode, a.nCountUnit, a.nCountUnitSeconds, a.nCountWindowLength,
                    a.nCountRefreshRate, a.nDurationMode, a.nDurationWindowLength, a.nDurationRefreshRate,
                    a.nDurationStatistic, a.nWindowDurationStatistic, a.nValueMode, a.nValueWindowLength,
                    a.nValueStepLength, a.nWindowValueStatistic, a.nEpochValueStatistic})
    ar << static_cast<LONG>(value);
  ar << static_cast<LONG>(s.nDisplayStyle) << s.strYUnit;
  ar << s.scales.dBarYMin << s.scales.dBarYMax << static_cast<LONG>(s.scales.nBarYIncrement);
  ar << s.scales.dLineYMin << s.scales.dLineYMax << static_cast<LONG>(s.scales.nLineYIncrement);
  ar << static_cast<LONG>(s.nDecimals) << static_cast<DWORD>(s.crColor);
  ar << static_cast<LONG>(s.nGraphType) << static_cast<LONG>(s.bOutline) << static_cast<LONG>(s.bPairMode);
  ar << static_cast<LONG>(s.bEpochFlag) << s.dPlacementTop << s.dPlacementHeight;
  ar << s.limits.dAmax << s.limits.dAmin << static_cast<LONG>(s.limits.nT1) << static_cast<LONG>(s.limits.nT2);
  ar << static_cast<LONG>(s.nAlarmStatus) << static_cast<LONG>(s.bFlash);
}

void CStdModule::ReadSettings(CArchive& ar) {
  // Read into a record of their own, so that a load that fails leaves the module as it was.
  tagSTDSETTINGS s;
  // Extracts through a LONG, the counterpart of the casts in WriteSettings.
  auto readInt = [&ar](int& value) {
    LONG stored = 0;
    ar >> stored;
    value = stored;
  };
  LONG first = 0;
  ar >> first;
  // The first number decides the layout. A record starting 5, 2, 0 is the current one, with
  // version 2 and type code 0 ahead of the name; one starting with 1 is the older one, whose name
  // follows at once and whose version stays 0.
  const bool older = first >= 0 && first < kStdOlderTypes;
  if (!older && first != kStdFormat) modulerecord::RefuseLayout();
  if (!older) {
    LONG type = 0;
    readInt(s.nVersion);
    // Read to move the stream on; the value is dropped.
    ar >> type;
  }
  ar >> s.strName >> s.strDescription;
  readInt(s.nDataType);
  readInt(s.nMontageIndex);
  ar >> s.strMontageName;
  readInt(s.nChannelIndex);
  ar >> s.strChannelLabel;
  for (char& byte : s.szGroupId) {
    BYTE stored = 0;
    ar >> stored;
    byte = static_cast<char>(stored);
  }
  LONG count = 0;
  readInt(s.nEventGroupIndex);
  ar >> s.strEventGroupName >> count;
  modulerecord::ReadIndexedNames(ar, count, s.events);
  readInt(s.nPropertyGroupIndex);
  ar >> s.strPropertyGroupName >> count;
  modulerecord::ReadIndexedNames(ar, count, s.propertyEvents);
  readInt(s.nPropertyIndex);
  ar >> s.strPropertyName;
  tagSTDANALYSIS& a = s.analysis;
  for (int* value : {&a.nAnalysisType, &a.nCountMode, &a.nCountUnit, &a.nCountUnitSeconds, &a.nCountWindowLength,
                     &a.nCountRefreshRate, &a.nDurationMode, &a.nDurationWindowLength, &a.nDurationRefreshRate,
                     &a.nDurationStatistic, &a.nWindowDurationStatistic, &a.nValueMode, &a.nValueWindowLength,
                     &a.nValueStepLength, &a.nWindowValueStatistic, &a.nEpochValueStatistic})
    readInt(*value);
  readInt(s.nDisplayStyle);
  ar >> s.strYUnit >> s.scales.dBarYMin >> s.scales.dBarYMax;
  readInt(s.scales.nBarYIncrement);
  ar >> s.scales.dLineYMin >> s.scales.dLineYMax;
  readInt(s.scales.nLineYIncrement);
  // Read in both layouts to keep the stream in step, although the older layout's value is replaced
  // further down.
  readInt(s.nDecimals);
  DWORD color = 0;
  ar >> color;
  s.crColor = color;
  readInt(s.nGraphType);
  readInt(s.bOutline);
  readInt(s.bPairMode);
  readInt(s.bEpochFlag);
  if (older) {
    // The older layout's decimals are not taken; it has no placement and no alarm settings.
    s.nDecimals = 2;
    s.dPlacementTop = s.dPlacementHeight = 0;
  } else {
    ar >> s.dPlacementTop >> s.dPlacementHeight;
    // Versions compare unsigned: only 0 and 1 came without the alarm fields.
    if (static_cast<DWORD>(s.nVersion) >= static_cast<DWORD>(kStdVersion)) {
      ar >> s.limits.dAmax >> s.limits.dAmin;
      readInt(s.limits.nT1);
      readInt(s.limits.nT2);
      readInt(s.nAlarmStatus);
      readInt(s.bFlash);
    }
  }
  // The windows and steps the chosen analysis walks by.
  const bool events = s.nDataType == kStdDataEvent;
  if (events && a.nAnalysisType == kStdCount && a.nCountMode == kStdCountWindow)
    RequireStdWindow(a.nCountWindowLength, a.nCountRefreshRate);
  if (events && a.nAnalysisType == kStdDuration && a.nDurationMode == kStdDurationWindow)
    RequireStdWindow(a.nDurationWindowLength, a.nDurationRefreshRate);
  if (!events && a.nAnalysisType == kStdValue && a.nValueMode == kStdValueWindow)
    RequireStdWindow(a.nValueWindowLength, a.nValueStepLength);
  // The new settings take effect here, after the last read and check that could end the load.
  m_settings = std::move(s);
}

// Computed values, calculation state and windows are not touched. The initialised flag is not
// taken over either, so a new copy still has to go through InitCalculation.
void CStdModule::CopySettings(const CStdModule& source) {
  m_settings = source.m_settings;
  // -1 marks the copy as unplaced, so it does not claim the source's place in the view.
  m_settings.dPlacementTop = m_settings.dPlacementHeight = -1;
  m_bCompatible = source.m_bCompatible;
  // Both modules then use the same manager; the destructor does not delete it.
  m_pManager = source.m_pManager;
  m_strWorkspace = source.m_strWorkspace;
  m_bLive = source.m_bLive;
}
