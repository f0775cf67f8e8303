/*
 * Computes the heart rate of one ECG channel while blocks of records come in, and shows it as a
 * trend graph or a digital read-out. InitCalculation starts a COM beat detector and the rate
 * calculation m_calc, and has to succeed before ProcessBlock can collect beats. ProcessBlock then
 * feeds the block's records to the detector through CollectBeats and lets m_calc write the rates
 * into m_values, one entry per second. The windows read m_values through the pointer LendValues
 * gives them, and CheckAlarm tests the same array against the limits. m_nGraphType decides which
 * of the two window pointers is in use, so the window methods branch on it.
 */
#include "liveplot/modules/dedmoduleecg.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/modules/beatdetector.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/base/com.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"

// The schema number does not tell the record layouts apart; Serialize does that with its own
// marker and version.
IMPLEMENT_SERIAL(CDedModuleECG, CPlotModule, 0)

namespace {

constexpr const char kEcgUnit[] = "DedModuleECG";
// First value of the current record. The older layout starts with a type code from 0 to 2, so 5
// cannot be mistaken for one.
constexpr LONG kEcgMarker = 5;
// Version 2 added the alarm limits, alarm status and flash flag; a marked record of version 0 or 1
// ends after the placement.
constexpr LONG kEcgVersion = 2;
// The trace type of an ECG channel ("EKG").
constexpr int kEcgTrace = 8;
constexpr const char kEcgBpm[] = "bpm";

// The plot styles with (31) or without (30) the scroll bar's room; the windows' styles and control ids.
constexpr DWORD kEcgScrollStyle = 31;
// 30 and 31 differ only in bit 0, the bit CreateGraphWindow tests before it switches an existing
// trend window to the scroll style.
constexpr DWORD kEcgPlainStyle = 30;
// WS_HSCROLL is part of the style even when no scroll bar is wanted; CreateGraphWindow settles
// that after Create with SetHScrollOn.
constexpr DWORD kEcgTrendWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL;
constexpr DWORD kEcgReadoutWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr UINT kEcgTrendId = 10;
constexpr UINT kEcgReadoutId = 1;

// The texts.
constexpr UINT kEcgFlashLabel = 175;
constexpr UINT kEcgNo = 169;
constexpr UINT kEcgAlarmMaxLabel = 135;
constexpr UINT kEcgAlarmMinLabel = 136;
constexpr UINT kEcgAlarmT1Label = 137;
constexpr UINT kEcgAlarmT2Label = 138;
constexpr UINT kEcgNoValueText = 41378;  // "Keine"
constexpr UINT kEcgGapText = 41385;      // "UNTERBRECHUNG"
constexpr UINT kEcgIncrementLabel = 41389;
constexpr UINT kEcgYes = 41398;
constexpr UINT kEcgHeartRateName = 41446;  // "Herzrate"
constexpr UINT kEcgMontageLabel = 41447;
constexpr UINT kEcgEcgChannelLabel = 41449;
constexpr UINT kEcgSecondsText = 41451;
constexpr UINT kEcgNameLabel = 41453;
constexpr UINT kEcgTypeLabel = 41454;
constexpr UINT kEcgYMinLabel = 41455;
constexpr UINT kEcgLineGraph = 41457;
constexpr UINT kEcgDigitalDisplay = 41458;
constexpr UINT kEcgLargeTWaveLabel = 41459;
constexpr UINT kEcgExcludeLabel = 41460;
constexpr UINT kEcgBarGraph = 41461;
constexpr UINT kEcgCalculationLabel = 41484;
constexpr UINT kEcgTimeWindowText = 41485;
constexpr UINT kEcgWindowLengthLabel = 41486;
constexpr UINT kEcgStepLabel = 41487;
constexpr UINT kEcgEpochsText = 41491;
constexpr UINT kEcgDiagramLabel = 41494;
constexpr UINT kEcgYMaxLabel = 41546;
constexpr UINT kEcgDecimalsLabel = 61480;

// The format must consume exactly one double; "%g" gives "150" for 150 and "37.5" for 37.5.
CString EcgNumber(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

CString EcgInteger(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

CDedModuleECG::CDedModuleECG() = default;

// Frees both windows whatever the graph type, unlike DestroyGraphWindow, which looks at the
// current type alone. Windows destroys child windows together with their parent, so the handle may
// be gone while the C++ object still has to be deleted; hence the IsWindow test before
// DestroyWindow.
CDedModuleECG::~CDedModuleECG() {
  if (m_pTrendWnd) {
    if (::IsWindow(m_pTrendWnd->m_hWnd)) m_pTrendWnd->DestroyWindow();
    delete m_pTrendWnd;
  }
  if (m_pDigitalWnd) {
    if (::IsWindow(m_pDigitalWnd->m_hWnd)) m_pDigitalWnd->DestroyWindow();
    delete m_pDigitalWnd;
  }
  ReleaseDetector();
}

// Callers go on after a report, so each of them must still leave by itself or cope with the odd
// state.
void CDedModuleECG::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kEcgUnit, line);
}

// Copies the settings and the context (manager, workspace name, live flag), but not the windows,
// the detector, the computed values or the initialized flag. Both destructors would free a shared
// window or detector, so the copy has to make its own through InitCalculation and
// CreateGraphWindow.
void CDedModuleECG::CopySettings(const CDedModuleECG& other) {
  m_nVersion = other.m_nVersion;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_nMontage = other.m_nMontage;
  m_strMontage = other.m_strMontage;
  m_nChannel = other.m_nChannel;
  m_strChannel = other.m_strChannel;
  m_nAveraging = other.m_nAveraging;
  m_nWindowLength = other.m_nWindowLength;
  m_nStep = other.m_nStep;
  m_dEpochLength = other.m_dEpochLength;
  m_bLargeTWave = other.m_bLargeTWave;
  m_nDetectorMode = other.m_nDetectorMode;
  m_fCoefA = other.m_fCoefA;
  m_fCoefB = other.m_fCoefB;
  m_fCoefC = other.m_fCoefC;
  m_nDetectorSwitch = other.m_nDetectorSwitch;
  m_bExcludeRR = other.m_bExcludeRR;
  m_nDisplayType = other.m_nDisplayType;
  m_dBarYMin = other.m_dBarYMin;
  m_dBarYMax = other.m_dBarYMax;
  m_nBarIncrement = other.m_nBarIncrement;
  m_dLineYMin = other.m_dLineYMin;
  m_dLineYMax = other.m_dLineYMax;
  m_nLineIncrement = other.m_nLineIncrement;
  m_nDecimals = other.m_nDecimals;
  m_crColor = other.m_crColor;
  m_limits = other.m_limits;
  m_nAlarmStatus = other.m_nAlarmStatus;
  m_bFlash = other.m_bFlash;
  m_bCompatible = other.m_bCompatible;
  m_pManager = other.m_pManager;
  m_strWorkspace = other.m_strWorkspace;
  m_bLive = other.m_bLive;
  m_nGraphType = other.m_nGraphType;
  m_bLineGraph = other.m_bLineGraph;
  // The placement is not taken over: -1 stands in place of the other module's position.
  m_dTop = -1;
  m_dHeight = -1;
}

// Only stores the source. The detector got its rate and unit factor from the channel that was set
// when StartDetector ran, so set the channel before InitCalculation.
void CDedModuleECG::SetChannel(int montage, int channel, CString label) {
  m_nMontage = montage;
  m_nChannel = channel;
  m_strChannel = label;
}

// Averaging 1 works over stage epochs and 0 over a time window. With 1, InitCalculation takes both
// lengths from the epoch and ignores the two given here, but they are still stored, and Serialize
// requires both to pass IsWindowSeconds when the record is loaded.
void CDedModuleECG::SetAveraging(int averaging, int windowLength, int step) {
  m_nAveraging = averaging;
  m_nWindowLength = windowLength;
  m_nStep = step;
}

void CDedModuleECG::GetDetector(float* a, float* b, float* c, int* mode, int* detectorSwitch) const {
  *a = m_fCoefA;
  *b = m_fCoefB;
  *c = m_fCoefC;
  *mode = m_nDetectorMode;
  *detectorSwitch = m_nDetectorSwitch;
}

// The values reach the detector at its next start, through StartDetector. An accepted settings
// dialog replaces them with the constants.
void CDedModuleECG::SetDetector(float a, float b, float c, int mode, int detectorSwitch) {
  m_fCoefA = a;
  m_fCoefB = b;
  m_fCoefC = c;
  m_nDetectorMode = mode;
  m_nDetectorSwitch = detectorSwitch;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleECG::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_nVersion = kEcgVersion;
    // The order of this chain is the file format, and the loading branch reads it back in the same
    // sequence; note the detector mode between the first coefficient and the other two. Integers
    // go out as LONG, so their size in the record does not depend on the member's type. The epoch
    // length is left out because AttachToRecording takes it from the recording.
    ar << kEcgMarker << kEcgVersion << static_cast<LONG>(m_nType) << m_strName << static_cast<LONG>(m_nMontage)
       << m_strMontage << static_cast<LONG>(m_nChannel) << m_strChannel << static_cast<LONG>(m_nAveraging)
       << static_cast<LONG>(m_nWindowLength) << static_cast<LONG>(m_nStep) << static_cast<LONG>(m_bLargeTWave)
       << m_fCoefA << static_cast<LONG>(m_nDetectorMode) << m_fCoefB << m_fCoefC
       << static_cast<LONG>(m_nDetectorSwitch) << static_cast<LONG>(m_bExcludeRR)
       << static_cast<LONG>(m_nDisplayType) << m_dBarYMin << m_dBarYMax << static_cast<LONG>(m_nBarIncrement)
       << m_dLineYMin << m_dLineYMax << static_cast<LONG>(m_nLineIncrement) << static_cast<LONG>(m_nDecimals)
       << static_cast<DWORD>(m_crColor) << static_cast<LONG>(m_nGraphType) << static_cast<LONG>(m_bLineGraph)
       << m_dTop << m_dHeight << m_limits.dAmax << m_limits.dAmin << static_cast<LONG>(m_limits.nT1)
       << static_cast<LONG>(m_limits.nT2) << static_cast<LONG>(m_nAlarmStatus) << static_cast<LONG>(m_bFlash);
    return;
  }
  // All values are read into locals first and assigned at the end, so a load broken off by an
  // exception leaves the settings as they were.
  LONG first = 0, version = 0, type = 0;
  ar >> first;
  // The first value chooses the layout. With 5, a version and a type follow. With 0, 1 or 2 the
  // value is itself the type of an older record and the name comes next. Anything else is refused.
  const bool marked = first == kEcgMarker;
  if (marked) {
    ar >> version >> type;
  } else if (first >= 0 && first <= 2) {
    type = first;
  } else {
    modulerecord::RefuseLayout();
  }
  LONG montage = 0, channel = 0, averaging = 0, window = 0, step = 0, largeT = 0, mode = 0, detectorSwitch = 0;
  LONG exclude = 0, display = 0, barInc = 0, lineInc = 0, decimals = 0, graphType = 0, lineFlag = 0;
  CString name, montageName, channelName;
  float a = 0, b = 0, c = 0;
  double barMin = 0, barMax = 0, lineMin = 0, lineMax = 0;
  DWORD color = 0;
  ar >> name >> montage >> montageName >> channel >> channelName >> averaging >> window >> step;
  // The window loop and the window buffer rest on them.
  modulerecord::Require(IsWindowSeconds(window) && IsWindowSeconds(step));
  ar >> largeT >> a >> mode >> b >> c >> detectorSwitch >> exclude >> display >> barMin >> barMax >> barInc;
  ar >> lineMin >> lineMax >> lineInc >> decimals >> color >> graphType >> lineFlag;
  double top = 0, height = 0;
  tagALARMLIMITS limits;
  // What a record without the alarm fields gets: status 2, flash off and the default limits of
  // tagALARMLIMITS.
  LONG status = 2, flash = 0;
  if (marked) {
    ar >> top >> height;
    // The comparison is unsigned, so a negative version counts as a high one: -1 becomes
    // 4294967295 and the alarm fields are read.
    if (static_cast<DWORD>(version) >= 2) {
      LONG t1 = 0, t2 = 0;
      ar >> limits.dAmax >> limits.dAmin >> t1 >> t2 >> status >> flash;
      limits.nT1 = t1;
      limits.nT2 = t2;
    }
  } else {
    // The older layout does hold a number of decimals, and it had to be read above to keep the
    // position in the record, but its value is replaced by 2.
    decimals = 2;
  }
  (void)type;
  // 0 marks a record of the older layout until the module is stored again, which sets the version
  // to 2.
  m_nVersion = marked ? version : 0;
  // The class decides the kind.
  m_nType = kModuleHeartRate;
  m_strName = name;
  m_nMontage = montage;
  m_strMontage = montageName;
  m_nChannel = channel;
  m_strChannel = channelName;
  m_nAveraging = averaging;
  m_nWindowLength = window;
  m_nStep = step;
  m_bLargeTWave = largeT;
  m_fCoefA = a;
  m_nDetectorMode = mode;
  m_fCoefB = b;
  m_fCoefC = c;
  m_nDetectorSwitch = detectorSwitch;
  m_bExcludeRR = exclude;
  m_nDisplayType = display;
  m_dBarYMin = barMin;
  m_dBarYMax = barMax;
  m_nBarIncrement = barInc;
  m_dLineYMin = lineMin;
  m_dLineYMax = lineMax;
  m_nLineIncrement = lineInc;
  m_nDecimals = decimals;
  m_crColor = color;
  m_nGraphType = graphType;
  m_bLineGraph = lineFlag;
  m_dTop = top;
  m_dHeight = height;
  m_limits = limits;
  m_nAlarmStatus = status;
  m_bFlash = flash;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleECG::EditSettings(int graphIndex, int) {
  // The settings the computed rates depend on, kept to find out at the end whether the dialog
  // changed one of them.
  const int montage = m_nMontage, channel = m_nChannel, averaging = m_nAveraging, window = m_nWindowLength,
            step = m_nStep, largeT = m_bLargeTWave, exclude = m_bExcludeRR;
  tagECGARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nMontageIndex = m_nMontage;
  args.nChannelIndex = m_nChannel;
  args.nAveraging = m_nAveraging;
  args.nWindowLength = m_nWindowLength;
  args.nStep = m_nStep;
  args.nDisplayType = m_nDisplayType;
  args.scales = {m_dBarYMin, m_dBarYMax, m_nBarIncrement, m_dLineYMin, m_dLineYMax, m_nLineIncrement};
  args.nDecimals = m_nDecimals;
  args.bFlash = m_bFlash;
  args.crColor = m_crColor;
  args.bLargeTWave = m_bLargeTWave;
  args.bExcludeRR = m_bExcludeRR;
  args.alarm = m_limits;
  std::unique_ptr<CModDlgECG> dialog = OpenModuleDialog<CModDlgECG>(args, kEcgUnit, __LINE__);
  // 1 means that nothing was changed: the dialog could not be opened or was not closed with OK.
  // Members are written from here on.
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  m_nType = kModuleHeartRate;
  m_strName = dialog->GetGraphName();
  m_nMontage = dialog->GetMontageIndex();
  m_nChannel = dialog->GetChannel();
  m_strMontage = dialog->GetMontageName();
  m_strChannel = dialog->GetChannelName();
  m_nAveraging = dialog->GetAveragingMode();
  m_nWindowLength = dialog->GetWindowLength();
  m_nStep = dialog->GetRefreshRate();
  // The epoch length is otherwise fetched in AttachToRecording, which does not run here, so a
  // change to epoch averaging needs it now.
  if (m_nAveraging == 1 && m_pManager) m_dEpochLength = m_pManager->GetEpochLength();
  m_nDisplayType = dialog->GetDisplayType();
  m_dBarYMin = dialog->GetBarYMin();
  m_dBarYMax = dialog->GetBarYMax();
  m_nBarIncrement = dialog->GetBarYIncrement();
  m_dLineYMin = dialog->GetLineYMin();
  m_dLineYMax = dialog->GetLineYMax();
  m_nLineIncrement = dialog->GetLineYIncrement();
  m_nDecimals = dialog->GetDecimals();
  m_crColor = dialog->GetColor();
  m_limits = {dialog->GetAlarmMax(), dialog->GetAlarmMin(), dialog->GetAlarmT1(), dialog->GetAlarmT2()};
  m_bFlash = dialog->GetFlashEnabled();
  // Display type 2 is the read-out; 0 (bars) and 1 (line) share the trend window and differ in the
  // line flag alone.
  if (m_nDisplayType == 2) {
    m_nGraphType = kDigitalGraph;
  } else {
    m_nGraphType = kTrendGraph;
    m_bLineGraph = m_nDisplayType == 1 ? 1 : 0;
  }
  m_bLargeTWave = dialog->GetLargeTWave();
  // A large T wave changes the first coefficient alone; the other two, the mode and the switch go
  // back to their fixed values, whatever SetDetector gave before.
  m_fCoefA = m_bLargeTWave ? kEcgCoefALargeT : kEcgCoefA;
  m_nDetectorMode = 0;
  m_nDetectorSwitch = 1;
  m_fCoefB = kEcgCoefB;
  m_fCoefC = kEcgCoefC;
  m_bExcludeRR = dialog->GetExcludeNoisyRR();
  m_bCompatible = 1;
  // The running detector still has the parameters of its last start; InitCalculation has to build
  // a new one from the settings above.
  m_bInitialized = 0;
  // Values are thrown away only if they no longer fit the settings: a window changed from 60 to 30
  // seconds empties the array, a new colour or scale keeps it.
  if (montage != m_nMontage || channel != m_nChannel || averaging != m_nAveraging || window != m_nWindowLength ||
      step != m_nStep || largeT != m_bLargeTWave || exclude != m_bExcludeRR)
    SetCalcState(0);
  return 0;
}

int CDedModuleECG::GetName(CString& name) {
  name = m_strName;
  return 0;
}

int CDedModuleECG::GetTypeAndSource(int* type, int* montage, int* channel) {
  // A foreign type is reported, yet the caller still gets the heart rate type.
  if (m_nType != kModuleHeartRate) Report(__LINE__);
  *type = kModuleHeartRate;
  *montage = m_nMontage;
  *channel = m_nChannel;
  return 0;
}

int CDedModuleECG::GetDisplayStyle() {
  // SetDefaults leaves the display type at -1, not chosen yet; asking for it in that state is
  // reported and -1 is returned.
  if (m_nDisplayType < 0) Report(__LINE__);
  return m_nDisplayType;
}

// Bars and line each have their own scale. For a read-out, or before a display type is chosen, the
// three outputs are not written, so the caller has to initialize them.
void CDedModuleECG::GetYRange(double* min, double* max, int* increment) {
  if (m_nDisplayType == 2) Report(__LINE__);
  if (m_nDisplayType == 0) {
    *min = m_dBarYMin;
    *max = m_dBarYMax;
    *increment = m_nBarIncrement;
  } else if (m_nDisplayType == 1) {
    *min = m_dLineYMin;
    *max = m_dLineYMax;
    *increment = m_nLineIncrement;
  }
}

void CDedModuleECG::GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) {
  *amax = m_limits.dAmax;
  *amin = m_limits.dAmin;
  *t1 = m_limits.nT1;
  *t2 = m_limits.nT2;
}

// Without a window the colour is not stored either; SetYRange and SetDigitalFlash behave the same
// way. A non-null CurrentWindow proves that the pointer of the current graph type is set, so the
// branches below use it without a further test.
void CDedModuleECG::SetColor(COLORREF color) {
  if (!CurrentWindow()) return;
  m_crColor = color;
  if (m_nGraphType == kDigitalGraph)
    m_pDigitalWnd->SetColor(color);
  else
    m_pTrendWnd->SetColor(color);
}

void CDedModuleECG::SetYRange(double min, double max, int increment) {
  if (!CurrentWindow()) return;
  if (m_nDisplayType == 2) Report(__LINE__);
  if (m_nDisplayType == 0) {
    m_dBarYMin = min;
    m_dBarYMax = max;
    m_nBarIncrement = increment;
  } else if (m_nDisplayType == 1) {
    m_dLineYMin = min;
    m_dLineYMax = max;
    m_nLineIncrement = increment;
  }
  // The window gets the range alone; the increment is kept for GetYRange, the dialog and the
  // record.
  if (m_nGraphType == kTrendGraph) m_pTrendWnd->SetYRange(min, max);
}

// Stored even without a window, because CheckAlarm needs the limits whether or not a graph is
// shown. A trend window is not told about them.
void CDedModuleECG::SetAlarmSettings(double amax, double amin, int t1, int t2) {
  m_limits = {amax, amin, t1, t2};
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) m_pDigitalWnd->SetAlarmLimits(amax, amin);
}

void CDedModuleECG::SetAlarmStatus(int status) {
  m_nAlarmStatus = status;
  if (m_nGraphType == kDigitalGraph) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetAlarmStatus(status);
  } else if (m_pTrendWnd) {
    m_pTrendWnd->SetAlarmStatus(status);
  }
}

void CDedModuleECG::SetDigitalFlash(int flash) {
  if (!CurrentWindow()) return;
  m_bFlash = flash;
  if (m_nGraphType == kDigitalGraph) m_pDigitalWnd->SetFlashAlarm(flash);
}

// Averaging and display type become -1, not chosen yet. With averaging -1 InitCalculation would
// work as for a time window, here 60 seconds moved on by 60. The detector's coefficients and
// switch are not touched.
void CDedModuleECG::SetDefaults() {
  m_nVersion = kEcgVersion;
  m_nType = kModuleHeartRate;
  m_strName = KvtLoadString(kEcgHeartRateName);
  m_nMontage = 0;
  m_nChannel = 0;
  m_nAveraging = -1;
  m_nWindowLength = 60;
  m_nStep = 60;
  m_dEpochLength = 0;
  m_bLargeTWave = 0;
  m_nDetectorMode = 0;
  m_bExcludeRR = 0;
  m_nDisplayType = -1;
  m_dBarYMin = m_dLineYMin = 30;
  m_dBarYMax = m_dLineYMax = 150;
  m_nBarIncrement = m_nLineIncrement = 20;
  m_nDecimals = 2;
  // A COLORREF holds red in its lowest byte, so this value is blue.
  m_crColor = 0xFF0000;
  m_limits = tagALARMLIMITS();
  m_bFlash = 0;
}

// ---- Recording and calculation ----------------------------------------------------------------------------------

void CDedModuleECG::AttachToRecording() {
  // Stays 0 on every early return below; the module counts as compatible only once the channel,
  // and the staging if it is needed, have been found.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  // The channel is looked up by its label and trace type; the indices and the montage name are
  // passed by address so that they can follow the recording at hand.
  if (!FindModuleChannel(*m_pManager, m_strChannel, kEcgTrace, &m_nMontage, &m_nChannel, &m_strMontage)) return;
  // Averaging over epochs makes no sense without staging, and the epoch length belongs to the
  // recording, not to the stored settings.
  if (m_nAveraging == 1) {
    if (!m_pManager->HasSleepStaging()) return;
    m_dEpochLength = m_pManager->GetEpochLength();
  }
  m_bCompatible = 1;
}

// Gives up the module's COM reference. Clearing the pointer allows repeated calls and makes
// CollectBeats return early.
void CDedModuleECG::ReleaseDetector() {
  if (m_pDetector) m_pDetector->Release();
  m_pDetector = nullptr;
}

// Needs COM to be initialized on the calling thread. The new detector is created before the old
// one is released, so a failed creation leaves the old one in place. If the unit factor or the
// parameters fail afterwards, the new object stays in m_pDetector without being started, until the
// next StartDetector or the destructor releases it.
bool CDedModuleECG::StartDetector() {
  IBeatDetector* detector = nullptr;
  if (FAILED(CoCreateInstance(CLSID_BeatDetector, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBeatDetector),
                              reinterpret_cast<void**>(&detector))) ||
      !detector)
    return false;
  ReleaseDetector();
  m_pDetector = detector;
  const float factor = beatblock::UnitFactor(m_pManager->GetChannelUnit(m_nMontage, m_nChannel));
  // A factor of 0 ends the start: the channel's unit cannot be converted.
  if (factor == 0) return false;
  beatblock::Parameters p;
  p.rate = m_pManager->GetChannelFrequency(m_nMontage, m_nChannel);
  p.perRecord = static_cast<int32_t>(m_pManager->GetChannelSamplesRecord(m_nMontage, m_nChannel));
  p.recordSamples = static_cast<int32_t>(m_pManager->GetSamplesRecord());
  p.baseFrequency = static_cast<int32_t>(m_pManager->GetBaseFrequency());
  p.a = m_fCoefA;
  p.b = m_fCoefB;
  p.c = m_fCoefC;
  p.detectorSwitch = m_nDetectorSwitch;
  p.unitFactor = factor;
  BYTE block[beatblock::kParameterBytes];
  beatblock::WriteParameters(block, p);
  // The parameters have to be accepted, with the result 0, before Start is called.
  if (m_pDetector->SetParameters(block) != 0) return false;
  m_pDetector->Start(0);
  return true;
}

// Returns 1 when ready and 0 on failure. The alarms, the value array and the initialized flag are
// touched only after both the detector and the calculation have started.
int CDedModuleECG::InitCalculation() {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  // CollectBeats skips records before this position, so a new calculation has to put it back to 0.
  m_frame.nProcessedEnd = 0;
  if (!StartDetector()) return 0;
  const bool epochs = m_nAveraging == 1;
  // Negative settings are raised to 0 before the cast; -1 would otherwise become a window of
  // 4294967295 seconds.
  UINT window = static_cast<UINT>(std::max(m_nWindowLength, 0));
  UINT step = static_cast<UINT>(std::max(m_nStep, 0));
  if (epochs) {
    if (!m_pManager->HasSleepStaging()) Report(__LINE__);
    const bool usable = m_dEpochLength >= 1 && m_dEpochLength <= modulerecord::kLongestWindowSeconds;
    // An epoch is both window and step, so the windows lie end to end. Fractions are cut off: 30.5
    // gives 30. A length below 1 or above the longest window gives 0 for both, and the result of
    // m_calc.Start decides what follows.
    window = step = usable ? static_cast<UINT>(m_dEpochLength) : 0;
  }
  if (!m_calc.Start(m_pManager->GetTrueFrequency(), m_pManager->GetSamplesRecord(), window, step, epochs,
                    m_bExcludeRR != 0))
    return 0;
  m_alarms.Reset();
  // With no capacity left, the next block with data finds its limit above it, grows a fresh array
  // and lends it to the window again.
  m_values.ResetCapacity();
  m_bInitialized = 1;
  return 1;
}

void CDedModuleECG::ClearInitialized() {
  // The flag is set only after a successful StartDetector, so Stop reaches a started detector, and
  // a second call does nothing.
  if (m_bInitialized && m_pDetector) m_pDetector->Stop();
  m_bInitialized = 0;
}

void CDedModuleECG::SetCalcState(int state) {
  m_frame.nCalcState = state;
  // State 0 drops the values alone; the processed end, the detector and the alarms are put back by
  // InitCalculation.
  if (state == 0) m_values.ResetCapacity();
}

// Fetches the block's records of the channel. The pointer is borrowed from the manager, and
// CollectBeats uses it right away; a null pointer counts as no records.
void CDedModuleECG::Calculate(UINT firstRecord, UINT records) {
  tagCHANREC* entries = nullptr;
  UINT count = 0;
  m_pManager->GetChannelRecords(m_nMontage, m_nChannel, firstRecord, records, &entries, &count);
  m_pRecords = entries;
  m_nRecords = entries ? count : 0;
}

void CDedModuleECG::CollectBeats(UINT firstRecord, UINT records) {
  const UINT end = firstRecord + records;
  // The records before the processed end were taken in already (another graph made the run resume
  // earlier); the manager's cache begins with the block's first record.
  const UINT from = std::max(firstRecord, m_frame.nProcessedEnd);
  // Nothing is new when the whole block lies before the processed end.
  if (from >= end || !m_pDetector) return;
  Calculate(firstRecord, records);
  // The records delivered do not reach past those already taken in. This test also keeps the
  // subtraction below from wrapping around.
  if (m_nRecords <= from - firstRecord) return;
  const UINT skipped = from - firstRecord;
  // Example: a block of 50 records from 100, with 120 already processed, gives from = 120 and 20
  // skipped, so 30 records go to the detector as records 120 to 149. Feeding the first 20 again
  // would count their beats twice.
  m_calc.CollectBeats(*m_pDetector, m_pRecords + skipped, std::min(m_nRecords, records) - skipped, from, end);
}

// Returns 0 on every path, so the result says nothing about success; progress shows in the
// processed end, which is moved on at the end.
int CDedModuleECG::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  // StartBlock gets the whole frame and may change the processed end, but CollectBeats needs the
  // value from before this block. It is therefore saved here and put back on both paths.
  const UINT processed = m_frame.nProcessedEnd;
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_alarms.Range(), m_sections)) {
    // A recording without data only feeds the component.
    if (m_frame.nDataLength == 0 && m_frame.nCalcState == 1) {
      m_frame.nProcessedEnd = processed;
      CollectBeats(firstRecord, records);
      m_calc.EndBlock();
      m_frame.nProcessedEnd = end;
    }
    return 0;
  }
  m_frame.nProcessedEnd = processed;
  // The alarm range opens its run before any value is written and learns the end of the written
  // part after Pass.
  m_alarms.Range().BeginRun();
  // The array covers every second the pass writes: the duration at open, the data and the sections (a
  // section that has just begun brings the pause before it).
  const UINT limit = std::max({static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0)), m_frame.nDataLength,
                               m_sections.GetEnd()});
  // Taking the duration at open into the limit lets one growth serve the whole recording: 28,800
  // seconds are reserved at the first block, and later blocks grow the array only when data or
  // sections run past that.
  if (limit > m_values.GetCapacity()) {
    // Seconds before the calculation's output position are already computed and have to survive
    // the growth; the others start at 0.0.
    const UINT keep = m_calc.GetCurrentOutput();
    if (!m_values.Grow(limit, keep, 0.0)) {
      Report(__LINE__);
      // Leaves with the old processed end, so the block does not count as taken in.
      return 0;
    }
    if (keep > m_values.GetCapacity()) Report(__LINE__);
    // The window has to be given the array again after it has grown.
    LendValues();
  }
  if (m_nGraphType != kTrendGraph && m_nGraphType != kDigitalGraph) Report(__LINE__);
  CollectBeats(firstRecord, records);
  // Works on the beats collected just before, so it must come after CollectBeats and before
  // EndBlock. The capacity bounds what it may write.
  const UINT written = m_calc.Pass(m_sections, m_values, m_values.GetCapacity());
  m_calc.EndBlock();
  m_alarms.Range().RaiseFinal(written);
  m_frame.nProcessedEnd = end;
  return 0;
}

void CDedModuleECG::CheckAlarm() {
  // Storage that ProcessBlock replaced by growing is freed here and not during the pass, where a
  // reader might still be using it.
  m_values.FreeRetired();
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  // T1 and T2 are compared as unsigned.
  m_alarms.Check(m_values, m_noPairs, false, m_limits, m_nAlarmStatus, m_strWorkspace, m_strName, start, true);
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleECG::GetDescription(CString& description) {
  const CString newline = "\r\n";
  auto text = [](UINT id) { return CString(KvtLoadString(id)); };
  auto yesNo = [&](int flag) { return text(flag ? kEcgYes : kEcgNo); };
  CString d = text(kEcgNameLabel) + " " + m_strName;
  d += newline + text(kEcgTypeLabel) + " " + text(kEcgHeartRateName);
  d += newline + text(kEcgMontageLabel) + " " + m_strMontage + newline;
  d += text(kEcgEcgChannelLabel) + " " + m_strChannel + newline + newline;
  d += text(kEcgCalculationLabel);
  // Averaging -1, not chosen yet, adds no text after the calculation label.
  if (m_nAveraging == 1) {
    d += text(kEcgEpochsText);
  } else if (m_nAveraging == 0) {
    d += text(kEcgTimeWindowText) + newline + text(kEcgWindowLengthLabel) + " " + EcgInteger(m_nWindowLength) + " " +
         text(kEcgSecondsText) + newline + text(kEcgStepLabel) + EcgInteger(m_nStep) + " " + text(kEcgSecondsText);
  }
  d += newline + newline + text(kEcgDiagramLabel) + " ";
  auto scale = [&](double min, double max, int increment) {
    return newline + text(kEcgYMinLabel) + " " + EcgNumber("%g", min) + "               " + text(kEcgYMaxLabel) + " " +
           EcgNumber("%g", max) + newline + text(kEcgIncrementLabel) + " " + EcgInteger(increment) + "%";
  };
  // Bars and line show their own scale, for example 30, 150 and "20%"; a read-out has no scale and
  // shows decimals and flash instead.
  if (m_nDisplayType == 0) {
    d += text(kEcgBarGraph) + scale(m_dBarYMin, m_dBarYMax, m_nBarIncrement);
  } else if (m_nDisplayType == 1) {
    d += text(kEcgLineGraph) + scale(m_dLineYMin, m_dLineYMax, m_nLineIncrement);
  } else if (m_nDisplayType == 2) {
    d += text(kEcgDigitalDisplay) + newline + text(kEcgDecimalsLabel) + " " + EcgInteger(m_nDecimals) + newline +
         text(kEcgFlashLabel) + " " + yesNo(m_bFlash);
  }
  d += newline + newline + text(kEcgLargeTWaveLabel) + " " + yesNo(m_bLargeTWave);
  d += newline + text(kEcgExcludeLabel) + " " + yesNo(m_bExcludeRR);
  d += newline + newline + text(kEcgAlarmMaxLabel) + " " + EcgNumber("%g", m_limits.dAmax);
  d += newline + text(kEcgAlarmMinLabel) + " " + EcgNumber("%g", m_limits.dAmin);
  d += newline + text(kEcgAlarmT1Label) + " " + EcgInteger(m_limits.nT1);
  d += newline + text(kEcgAlarmT2Label) + " " + EcgInteger(m_limits.nT2);
  description = d;
}

void CDedModuleECG::GetValueText(CString& text, UINT step, int) {
  if (step >= m_frame.nDataLength) Report(__LINE__);
  const double value = m_values.Get(step);
  // Gaps and missing values are stored as marker numbers in the same array, so they must be
  // recognized before the value is printed as a rate.
  if (IsGapMarker(value)) {
    text = KvtLoadString(kEcgGapText);
  } else if (IsNoValueMarker(value)) {
    text = KvtLoadString(kEcgNoValueText);
  } else {
    // Cuts after six decimals instead of rounding: 72.1234567 becomes 72.123456, where "%f" alone
    // would print 72.123457.
    text.Format("%f", std::floor(value * 1000000) / 1000000);
  }
}

// ---- The graph windows ------------------------------------------------------------------------------------------

CWnd* CDedModuleECG::CurrentWindow() const {
  // Null when the window of the current graph type does not exist or no graph type is set; callers
  // take that as nothing to do.
  if (m_nGraphType == kDigitalGraph) return m_pDigitalWnd;
  if (m_nGraphType == kTrendGraph) return m_pTrendWnd;
  return nullptr;
}

// Null for the read-out, which is why the methods below serve the digital graph themselves before
// they hand over to CPlotModule.
CRawBaseWnd* CDedModuleECG::GetPlotWindow() { return m_nGraphType == kTrendGraph ? m_pTrendWnd : nullptr; }

// The module keeps ownership; the window gets just the address of m_values. That holds up at the
// end because the destructor deletes the windows in its body, before the member array is
// destroyed. The read-out gets no pair buffer, as there is one rate per second.
void CDedModuleECG::LendValues() {
  if (m_nGraphType == kTrendGraph && m_pTrendWnd) m_pTrendWnd->SetValueBuffer(&m_values);
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) m_pDigitalWnd->SetValueBuffers(&m_values, nullptr);
}

int CDedModuleECG::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) {
  // Hiding the alarm affects the new window alone; the stored status stays as it is.
  const int alarmStatus = hideAlarm ? 0 : m_nAlarmStatus;
  // Index of the last second: 3600 seconds give the range 0 to 3599. The test keeps an empty
  // recording from giving -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  if (m_nGraphType == kDigitalGraph) {
    // A reconfiguration keeps an existing window and refreshes its range, buffer and alarm
    // settings; otherwise the window is built anew.
    if (!(reconfigure && m_pDigitalWnd)) {
      // The old window has to go first, since the pointer is overwritten on the next line.
      DestroyGraphWindow();
      m_pDigitalWnd = new CDigitalBaseWnd(m_strName, kEcgBpm);
      m_pDigitalWnd->SetXDataRange(0, last);
      m_pDigitalWnd->SetPairMode(0);
      // The buffer, colour and decimals are set before Create, so that the window has them when it
      // first paints.
      LendValues();
      m_pDigitalWnd->SetColor(m_crColor);
      m_pDigitalWnd->SetNumDecimals(m_nDecimals);
      m_pDigitalWnd->Create(m_strName, kEcgReadoutWindowStyle, rect, parent, kEcgReadoutId);
      m_pDigitalWnd->SetLargeFont(m_bLargeFont);
      m_pDigitalWnd->SetFlashAlarm(m_bFlash);
      m_pDigitalWnd->SetAlarmLimits(m_limits.dAmax, m_limits.dAmin);
      m_pDigitalWnd->SetAlarmStatus(alarmStatus);
      return 0;
    }
    m_pDigitalWnd->SetXDataRange(0, last);
    LendValues();
    m_pDigitalWnd->SetFlashAlarm(m_bFlash);
    m_pDigitalWnd->SetAlarmLimits(m_limits.dAmax, m_limits.dAmin);
    return 0;
  }
  if (m_nGraphType != kTrendGraph) {
    Report(__LINE__);
    return 0;
  }
  if (reconfigure && m_pTrendWnd) {
    m_pTrendWnd->SetXDataRange(0, last, 1);
    LendValues();
    // With hScroll 0 an existing window keeps the scroll state it has; reconfiguring can switch
    // the bar on but not off.
    if (hScroll) {
      if (!(m_pTrendWnd->GetStyle() & 1)) m_pTrendWnd->SetStyle(kEcgScrollStyle);
      m_pTrendWnd->SetHScrollOn(TRUE);
    }
    m_pTrendWnd->SetStartTime(start);
    return 0;
  }
  DestroyGraphWindow();
  m_pTrendWnd = new CLivePlotWnd(m_strName, kEcgBpm, m_bLineGraph);
  m_pTrendWnd->SetStyle(hScroll ? kEcgScrollStyle : kEcgPlainStyle);
  m_pTrendWnd->SetXDataRange(0, last, 1);
  m_pTrendWnd->SetStartTime(start);
  m_pTrendWnd->SetAutoModeOn(FALSE);
  LendValues();
  if (m_nDisplayType == 1)
    m_pTrendWnd->SetYRange(m_dLineYMin, m_dLineYMax);
  else
    m_pTrendWnd->SetYRange(m_dBarYMin, m_dBarYMax);
  m_pTrendWnd->SetColor(m_crColor);
  m_pTrendWnd->Create(m_strName, kEcgTrendWindowStyle, rect, parent, kEcgTrendId);
  m_pTrendWnd->SetHScrollOn(hScroll);
  m_pTrendWnd->SetLargeFont(m_bLargeFont);
  m_pTrendWnd->SetAlarmStatus(alarmStatus);
  return 0;
}

// Looks at the current graph type alone, so call it before m_nGraphType changes. Clearing the
// pointer lets CreateGraphWindow and the setters see that no window exists.
void CDedModuleECG::DestroyGraphWindow() {
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) {
    if (::IsWindow(m_pDigitalWnd->m_hWnd)) m_pDigitalWnd->DestroyWindow();
    delete m_pDigitalWnd;
    m_pDigitalWnd = nullptr;
  } else if (m_nGraphType == kTrendGraph && m_pTrendWnd) {
    if (::IsWindow(m_pTrendWnd->m_hWnd)) m_pTrendWnd->DestroyWindow();
    delete m_pTrendWnd;
    m_pTrendWnd = nullptr;
  }
}

void CDedModuleECG::DisplayCursor(double x, double y) {
  if (m_nGraphType == kDigitalGraph) {
    // A read-out shows the value of one second, so it takes the time position and not the height.
    if (m_pDigitalWnd) m_pDigitalWnd->DisplayCursor(x);
    return;
  }
  CPlotModule::DisplayCursor(x, y);
}

void CDedModuleECG::MarkSection(double from, double to, int flag) {
  if (m_nGraphType == kDigitalGraph) {
    if (m_pDigitalWnd) m_pDigitalWnd->MarkSection(from, to, flag);
    return;
  }
  CPlotModule::MarkSection(from, to, flag);
}

void CDedModuleECG::SendKeyDown(int key) {
  // SendMessage returns after the window has handled the key.
  if (CWnd* window = CurrentWindow()) window->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

double CDedModuleECG::GetCursor() {
  if (m_nDisplayType == 2 && GetPlotWindow()) Report(__LINE__);
  return CPlotModule::GetCursor();
}

void CDedModuleECG::GetXDataRange(double* first, double* last, double* step) {
  if (m_nGraphType == kDigitalGraph) {
    // Without a read-out window the three outputs are not written.
    if (!m_pDigitalWnd) return;
    m_pDigitalWnd->GetXDataRange(*first, *last);
    *step = 1;
    return;
  }
  CPlotModule::GetXDataRange(first, last, step);
}

int CDedModuleECG::GetXAxisPlacement() {
  // A read-out has no X axis and does not print.
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) Report(__LINE__);
  return CPlotModule::GetXAxisPlacement();
}

void CDedModuleECG::MoveGraph(int left, int top, int right, int bottom) {
  // MoveWindow takes a width and a height, not the far corner: (10, 20, 210, 120) becomes 200 by
  // 100 at (10, 20).
  if (CWnd* window = CurrentWindow()) window->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

// The printed axis is placed as on the screen.
UINT CDedModuleECG::PrGetXAxisPlacement(CDC*) {
  // A read-out has no X axis and does not print.
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) Report(__LINE__);
  // The qualified call goes past this class's own GetXAxisPlacement, which would report a read-out
  // a second time.
  return static_cast<UINT>(CPlotModule::GetXAxisPlacement());
}

CFont* CDedModuleECG::GetPrBaseFont(CDC* dc) {
  // A read-out has no X axis and does not print.
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) Report(__LINE__);
  return CPlotModule::GetPrBaseFont(dc);
}

void CDedModuleECG::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) {
  // A read-out has no X axis and does not print.
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) Report(__LINE__);
  CPlotModule::OnBeginPrinting(dc, info, rect, mode);
}

void CDedModuleECG::OnPrint(CDC* dc, CPrintInfo* info) {
  // A read-out has no X axis and does not print.
  if (m_nGraphType == kDigitalGraph && m_pDigitalWnd) Report(__LINE__);
  CPlotModule::OnPrint(dc, info);
}

void CDedModuleECG::SetCurrentTool(int tool) {
  if (m_nGraphType == kDigitalGraph) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetCurrentTool(tool);
    return;
  }
  CPlotModule::SetCurrentTool(tool);
}

void CDedModuleECG::SetTimeScale(float hours) {
  // The time scale and the time mode concern the trend's time axis; a read-out ignores both.
  if (m_nGraphType == kTrendGraph && m_pTrendWnd) m_pTrendWnd->SetTimeScale(hours);
}

void CDedModuleECG::SetTimeMode(int mode) {
  if (m_nGraphType == kTrendGraph && m_pTrendWnd) m_pTrendWnd->SetTimeMode(mode);
}

int CDedModuleECG::GetValueTextWidth() {
  // 0 when no trend window exists, as for a read-out.
  return m_nGraphType == kTrendGraph && m_pTrendWnd ? m_pTrendWnd->GetValueTextWidth() : 0;
}

void CDedModuleECG::SetLargeFont(int large) {
  // Kept even without a window, because CreateGraphWindow passes it to the next one it makes.
  m_bLargeFont = large;
  if (m_nGraphType == kDigitalGraph) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetLargeFont(large);
  } else if (m_pTrendWnd) {
    m_pTrendWnd->SetLargeFont(large);
  }
}
