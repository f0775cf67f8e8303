// The spectral function's settings: their defaults, stored form and copy, their editing in the module's
// dialog, the description and value texts, and the graph windows with the operations that reach them.
#include "liveplot/modules/dedmodulewavepower.h"

#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/modules/moduletexts.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_SERIAL(CDedModuleSpectral, CPlotModule, 0)

namespace {

constexpr char kSpectralUnit[] = "DedModuleSpectral";
// The first number of the record; ReadSettings refuses a record that begins otherwise.
constexpr LONG kSpectralMarker = 5;
// From this version on the record ends with the alarm limits, the alarm status and the flash flag;
// ReadSettings compares against it before reading them.
constexpr LONG kSpectralVersion = 2;

// The module's texts (the shared labels come from modules.rc).
constexpr UINT kSpectralNameLabel = 41453;        // "Name:"
constexpr UINT kSpectralTypeLabel = 41454;        // "Typ:"
constexpr UINT kSpectralGroupLabel = 41496;       // "Gruppe:"
constexpr UINT kSpectralPropertiesText = 41471;   // "Eigenschaften"
constexpr UINT kSpectralAnalysisText = 41482;     // "Analyse"
constexpr UINT kSpectralName = 61507;             // "Spektralfunktion"
constexpr UINT kSpectralWavesLabel = 61512;       // "Anzahl Wellen:"
constexpr UINT kSpectralCombinationLabel = 61514;  // "Berechnugn von zwei Wellenformen:"
// The position in these two lists is the stored code, so the order must not change: measure 0
// shows the first text, measure 2 the third.
constexpr UINT kSpectralMeasures[] = {61515, 61516, 61517};         // power, amplitude, log power
constexpr UINT kSpectralCombinations[] = {61518, 61519, 61520, 61521};  // sum, difference, ratio, W1 and -W2

template <size_t n>
CString SpectralCodeText(const UINT (&texts)[n], int code) {
  // The sign is tested before the cast, which would turn -1 into a huge index. A code outside the
  // list gives an empty text, which matters for the measure, since ReadSettings takes it as
  // stored.
  return code >= 0 && static_cast<size_t>(code) < n ? CString(KvtLoadString(texts[code])) : CString();
}

template <class Window>
void DestroySpectralWindow(Window*& window) {
  // Takes the pointer by reference so that the module's member itself becomes null and a second
  // call does nothing.
  if (!window) return;
  // The handle may already have gone with the parent window, while the object still has to be
  // deleted.
  if (::IsWindow(window->m_hWnd)) window->DestroyWindow();
  delete window;
  window = nullptr;
}

// The property indexes and keys a dialog answers for a wave.
tagINDEXEDNAMES WaveOf(int count, int (tagSPECTRALANSWERS::*index)(int) const,
                       CString (tagSPECTRALANSWERS::*key)(int) const, const tagSPECTRALANSWERS& answers) {
  // The two lists run in parallel: name i belongs to index i. The accessors are passed as member
  // pointers so that one loop serves both waves, and a count of 0 gives empty lists.
  tagINDEXEDNAMES wave;
  for (int j = 0; j < count; ++j) {
    wave.indexes.push_back((answers.*index)(j));
    wave.names.push_back((answers.*key)(j));
  }
  return wave;
}

}  // namespace

CDedModuleSpectral::CDedModuleSpectral() = default;

// Destroys both kinds of window, not just the one the graph type names, because a change of type
// can leave the other behind. The windows read m_values, so they must go before the members do.
CDedModuleSpectral::~CDedModuleSpectral() {
  DestroySpectralWindow(m_pTrendWnd);
  DestroySpectralWindow(m_pDigitalWnd);
}

// Returns to the caller, and many callers here go on after it with a usable answer.
void CDedModuleSpectral::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kSpectralUnit, line);
}

// The calculated values and the windows stay this module's own, and the calculation is not reset
// here. The manager is shared by pointer.
void CDedModuleSpectral::CopySettings(const CDedModuleSpectral& source) {
  m_s = source.m_s;
  // A single-wave module may still hold a second wave from a loaded record; the copy drops it.
  if (m_s.bSingleWaveform) m_s.wave2.Clear();
  // The placement is not taken over: -1 replaces the source's values in both fields.
  m_s.dTop = -1;
  m_s.dHeight = -1;
  m_bCompatible = source.m_bCompatible;
  m_pManager = source.m_pManager;
  m_strWorkspace = source.m_strWorkspace;
  m_bLive = source.m_bLive;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleSpectral::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteSettings(ar);
    return;
  }
  ReadSettings(ar);
  // A loaded module calculates anew.
  SetCalcState(0);
}

// The order and widths written here are the format that ReadSettings follows. The current version
// is written whatever version the settings were loaded with, since the alarm values at the end are
// part of the record in either case.
void CDedModuleSpectral::WriteSettings(CArchive& ar) const {
  const tagSPECTRALSETTINGS& s = m_s;
  ar << kSpectralMarker << kSpectralVersion << static_cast<LONG>(s.nType) << s.strName;
  ar << static_cast<LONG>(s.nEventGroupIndex) << s.strEventGroupName << static_cast<LONG>(s.bSingleWaveform);
  // Both counts come ahead of both lists, so that the reader can check the two against the
  // remaining bytes before it reads either.
  ar << static_cast<LONG>(s.wave1.GetCount()) << static_cast<LONG>(s.wave2.GetCount());
  modulerecord::WriteIndexedNames(ar, s.wave1);
  modulerecord::WriteIndexedNames(ar, s.wave2);
  // The colour takes two places in the record. The reader reads both into one variable, so the
  // second one counts.
  ar << static_cast<DWORD>(s.crColor) << static_cast<DWORD>(s.crColor);
  ar << static_cast<LONG>(s.nPowerMeasure) << static_cast<LONG>(s.bReserved) << static_cast<LONG>(s.nCombination);
  ar << static_cast<LONG>(s.nDisplayType) << s.strYUnit;
  ar << s.scales.dBarYMin << s.scales.dBarYMax << static_cast<LONG>(s.scales.nBarYIncrement);
  ar << s.scales.dLineYMin << s.scales.dLineYMax << static_cast<LONG>(s.scales.nLineYIncrement);
  ar << static_cast<LONG>(s.nDecimals) << static_cast<LONG>(s.nGraphType) << static_cast<LONG>(s.bLineDrawing);
  ar << s.dTop << s.dHeight;
  ar << s.limits.dAmax << s.limits.dAmin << static_cast<LONG>(s.limits.nT1) << static_cast<LONG>(s.limits.nT2);
  ar << static_cast<LONG>(s.nAlarmStatus) << static_cast<LONG>(s.bFlash);
}

void CDedModuleSpectral::ReadSettings(CArchive& ar) {
  LONG marker = 0;
  ar >> marker;
  // Nothing further is the module's: the reader must not go on inside the record.
  if (marker != kSpectralMarker) modulerecord::RefuseLayout();
  // Everything is gathered in a local and moved into m_s at the end, so a record that fails a
  // check halfway leaves the present settings alone.
  tagSPECTRALSETTINGS s;
  LONG version = 0, type = 0, group = 0, single = 0, n1 = 0, n2 = 0;
  ar >> version >> type >> s.strName >> group >> s.strEventGroupName >> single >> n1 >> n2;
  // Both lists must fit in what is left before either is allocated.
  modulerecord::CheckCount(ar, n1, modulerecord::kIndexedNameBytes);
  modulerecord::CheckCount(ar, n2, modulerecord::kIndexedNameBytes);
  // The lists are read in the order of their counts; swapping the two calls would exchange the
  // waves' contents and lose the place in the record.
  modulerecord::ReadIndexedNames(ar, n1, s.wave1);
  modulerecord::ReadIndexedNames(ar, n2, s.wave2);
  DWORD color = 0;
  LONG measure = 0, reserved = 0, combination = 0, display = 0, barZoom = 0, lineZoom = 0, decimals = 0;
  LONG graphType = 0, line = 0;
  ar >> color >> color >> measure >> reserved >> combination >> display >> s.strYUnit;
  // A combination beyond those named (W1 and -W2 the last) would reach the calculation's program error at
  // every event.
  modulerecord::Require(combination >= kSpectralSum && combination <= kSpectralNegated);
  ar >> s.scales.dBarYMin >> s.scales.dBarYMax >> barZoom >> s.scales.dLineYMin >> s.scales.dLineYMax >> lineZoom;
  ar >> decimals >> graphType >> line >> s.dTop >> s.dHeight;
  // An older record ends before these values. The limits, status and flash then keep what a fresh
  // settings structure holds.
  if (version >= kSpectralVersion) {
    LONG t1 = 0, t2 = 0, status = 0, flash = 0;
    ar >> s.limits.dAmax >> s.limits.dAmin >> t1 >> t2 >> status >> flash;
    s.limits.nT1 = t1;
    s.limits.nT2 = t2;
    s.nAlarmStatus = status;
    s.bFlash = flash;
  }
  // Keeps the version found in the record, even though storing writes the current one.
  s.nVersion = version;
  // The class decides the kind.
  s.nType = kModuleSpectral;
  s.nEventGroupIndex = group;
  s.bSingleWaveform = single;
  s.crColor = color;
  s.nPowerMeasure = measure;
  s.bReserved = reserved;
  s.nCombination = combination;
  s.nDisplayType = display;
  s.scales.nBarYIncrement = barZoom;
  s.scales.nLineYIncrement = lineZoom;
  s.nDecimals = decimals;
  s.nGraphType = graphType;
  s.bLineDrawing = line;
  // The previous settings are replaced as a whole, so no field of an earlier load survives.
  m_s = std::move(s);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleSpectral::EditSettings(int graphIndex, int) {
  // Hands the present settings to the dialog and, on OK, takes its answers over and decides
  // whether the values must be calculated again. It returns 0 when accepted and 1 when cancelled
  // or when there is no dialog.
  tagSPECTRALARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_s.strName;
  args.nEventGroupIndex = m_s.nEventGroupIndex;
  args.bSingleWaveform = m_s.bSingleWaveform;
  // The dialog gets the indexes without the names; the names come back with its answers.
  args.wave1 = m_s.wave1.indexes;
  args.wave2 = m_s.wave2.indexes;
  args.crColor = m_s.crColor;
  args.nPowerMeasure = m_s.nPowerMeasure;
  args.nCombination = m_s.nCombination;
  args.strYUnit = m_s.strYUnit;
  args.nDisplayType = m_s.nDisplayType;
  args.scales = m_s.scales;
  args.nDecimals = m_s.nDecimals;
  args.bFlash = m_s.bFlash;
  args.alarm = m_s.limits;
  args.bCompatible = m_bCompatible;
  std::unique_ptr<CModDlgSpectral> dialog = OpenModuleDialog<CModDlgSpectral>(args, kSpectralUnit, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  const tagSPECTRALANSWERS& a = *dialog;
  // A full copy taken before the first assignment. The reference below writes straight into m_s,
  // so the comparison at the end would otherwise find no difference.
  const tagSPECTRALSETTINGS before = m_s;
  tagSPECTRALSETTINGS& s = m_s;
  s.nType = kModuleSpectral;
  s.strName = a.GetGraphName();
  s.nEventGroupIndex = a.GetEventGroup();
  s.strEventGroupName = a.GetEventGroupName();
  s.bSingleWaveform = a.GetSingleWaveform();
  s.wave1 = WaveOf(a.GetWave1Count(), &tagSPECTRALANSWERS::GetWave1Channel, &tagSPECTRALANSWERS::GetWave1ChannelName, a);
  if (s.bSingleWaveform)
    s.wave2.Clear();
  else
    s.wave2 = WaveOf(a.GetWave2Count(), &tagSPECTRALANSWERS::GetWave2Channel, &tagSPECTRALANSWERS::GetWave2ChannelName, a);
  s.crColor = a.GetColor();
  s.nPowerMeasure = a.GetPowerMeasure();
  // Part of the restart test below: settings loaded with another value here calculate anew at
  // their first accepted dialog, even if nothing else was changed.
  s.bReserved = 1;
  s.nCombination = a.GetCombination();
  s.strYUnit = a.GetYUnit();
  s.nDisplayType = a.GetDisplayType();
  // The cast picks the scale part out of the answers, so both the bar and the line scale come over
  // together.
  s.scales = static_cast<const tagDLGYSCALES&>(a);
  s.nDecimals = a.GetDecimals();
  s.limits = {a.GetAlarmMax(), a.GetAlarmMin(), a.GetAlarmT1(), a.GetAlarmT2()};
  s.bFlash = a.GetFlashEnabled();
  // The display type chooses the window kind: bars and line share the trend window and differ in
  // the drawing flag, while the digital display uses the read-out and leaves that flag alone.
  // Another display type keeps the graph type as it was.
  if (s.nDisplayType == kSpectralDigital) {
    s.nGraphType = kSpectralDigitalWindow;
  } else if (s.nDisplayType == kSpectralBars || s.nDisplayType == kSpectralLine) {
    s.nGraphType = kSpectralTrendWindow;
    s.bLineDrawing = s.nDisplayType == kSpectralLine ? 1 : 0;
  }
  m_bCompatible = 1;
  // Accepting the dialog asks for a new InitCalculation, even where the values themselves are
  // kept.
  m_bInitialized = 0;
  // What the values rest on; the display, colour, unit and alarms keep them.
  const bool restart = s.nEventGroupIndex != before.nEventGroupIndex || s.bSingleWaveform != before.bSingleWaveform ||
                       s.nPowerMeasure != before.nPowerMeasure || s.bReserved != before.bReserved ||
                       s.nCombination != before.nCombination || s.wave1.indexes != before.wave1.indexes ||
                       (!s.bSingleWaveform && s.wave2.indexes != before.wave2.indexes);
  // The event group and the waves are compared by index and not by name, so a changed name alone
  // keeps the values. The second wave counts while two waves are in use.
  if (restart) SetCalcState(0);
  return 0;
}

int CDedModuleSpectral::GetName(CString& name) {
  name = m_s.strName;
  return 0;
}

// The type is reported when wrong and still answered as the spectral one. The channel is not
// written, so the caller must not rely on it.
int CDedModuleSpectral::GetTypeAndSource(int* type, int* montage, int*) {
  if (m_s.nType != kModuleSpectral) Report(__LINE__);
  *type = kModuleSpectral;
  *montage = -1;
  return 0;
}

// A negative display type is reported and then returned as it is, so the caller may still see it.
int CDedModuleSpectral::GetDisplayStyle() {
  if (m_s.nDisplayType < 0) Report(__LINE__);
  return m_s.nDisplayType;
}

// -1 stands for a dialog not yet accepted; it is reported and returned unchanged.
int CDedModuleSpectral::GetGraphType() {
  if (m_s.nGraphType == -1) Report(__LINE__);
  return m_s.nGraphType;
}

void CDedModuleSpectral::GetYRange(double* min, double* max, int* increment) {
  // A read-out has no Y range.
  if (m_s.nDisplayType == kSpectralDigital) Report(__LINE__);
  const bool line = m_s.nDisplayType == kSpectralLine;
  *min = line ? m_s.scales.dLineYMin : m_s.scales.dBarYMin;
  *max = line ? m_s.scales.dLineYMax : m_s.scales.dBarYMax;
  *increment = line ? m_s.scales.nLineYIncrement : m_s.scales.nBarYIncrement;
}

void CDedModuleSpectral::GetAlarmSettings(double* amax, double* amin, int* t1, int* t2) {
  *amax = m_s.limits.dAmax;
  *amin = m_s.limits.dAmin;
  *t1 = m_s.limits.nT1;
  *t2 = m_s.limits.nT2;
}

// Without a current window the colour is dropped, not stored for later. SetYRange and
// SetDigitalFlash do the same, whereas the alarm setters store first.
void CDedModuleSpectral::SetColor(COLORREF color) {
  if (!CurrentWindow()) return;
  m_s.crColor = color;
  // CurrentWindow was not null, so the graph type is one of the two kinds and its pointer is set;
  // the else branch can use the read-out directly.
  if (m_s.nGraphType == kSpectralTrendWindow)
    m_pTrendWnd->SetColor(color);
  else
    m_pDigitalWnd->SetColor(color);
}

void CDedModuleSpectral::SetYRange(double min, double max, int increment) {
  if (!CurrentWindow()) return;
  if (m_s.nDisplayType == kSpectralDigital) {
    Report(__LINE__);
    return;
  }
  tagDLGYSCALES& scales = m_s.scales;
  // Lines and bars keep separate scales, so a range set in one display is not carried into the
  // other.
  if (m_s.nDisplayType == kSpectralLine) {
    scales.dLineYMin = min;
    scales.dLineYMax = max;
    scales.nLineYIncrement = increment;
  } else {
    scales.dBarYMin = min;
    scales.dBarYMax = max;
    scales.nBarYIncrement = increment;
  }
  if (m_s.nGraphType == kSpectralTrendWindow) m_pTrendWnd->SetYRange(min, max);
}

void CDedModuleSpectral::SetDigitalFlash(int flash) {
  if (!CurrentWindow()) return;
  m_s.bFlash = flash;
  // A trend window has no flash call here; the flag is stored and takes effect when a read-out is
  // made.
  if (m_s.nGraphType == kSpectralDigitalWindow) m_pDigitalWnd->SetFlashAlarm(flash);
}

void CDedModuleSpectral::SetAlarmSettings(double amax, double amin, int t1, int t2) {
  // Stored even without a window, since CreateGraphWindow gives the limits to a new read-out. The
  // two times t1 and t2 stay in the settings and are not passed to the window.
  m_s.limits = {amax, amin, t1, t2};
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) m_pDigitalWnd->SetAlarmLimits(amax, amin);
}

void CDedModuleSpectral::SetAlarmStatus(int status) {
  // The setting is what a window made later starts from, unless its creation hides the alarm.
  m_s.nAlarmStatus = status;
  if (m_s.nGraphType == kSpectralTrendWindow && m_pTrendWnd) m_pTrendWnd->SetAlarmStatus(status);
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) m_pDigitalWnd->SetAlarmStatus(status);
}

// Builds fresh settings and moves them in, so the waves and the event group are replaced as well.
// The calculated values are not reset here.
void CDedModuleSpectral::SetDefaults() {
  tagSPECTRALSETTINGS defaults;
  defaults.strName = KvtLoadString(kSpectralName);
  // Set at construction, not here.
  defaults.nGraphType = m_s.nGraphType;
  // These five are carried over by hand; a new field that must survive the defaults needs a line
  // here too.
  defaults.bLineDrawing = m_s.bLineDrawing;
  defaults.nAlarmStatus = m_s.nAlarmStatus;
  defaults.dTop = m_s.dTop;
  defaults.dHeight = m_s.dHeight;
  m_s = std::move(defaults);
}

// Records the position without moving a window; MoveGraph does that.
void CDedModuleSpectral::SetPlacement(double top, double height) {
  m_s.dTop = top;
  m_s.dHeight = height;
}

void CDedModuleSpectral::GetPlacement(double* top, double* height) {
  *top = m_s.dTop;
  *height = m_s.dHeight;
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleSpectral::GetDescription(CString& description) {
  const tagSPECTRALSETTINGS& s = m_s;
  const CString crlf = "\r\n";
  auto text = [](UINT id) { return CString(KvtLoadString(id)); };
  auto keys = [](const tagINDEXEDNAMES& wave) {
    CString joined;
    // Puts the separator before each name but the first, so names A and B give "A, B" and an empty
    // wave gives nothing.
    for (size_t i = 0; i < wave.names.size(); ++i) joined += (i ? ", " : "") + wave.names[i];
    return joined;
  };
  CString d = text(kSpectralNameLabel) + " " + s.strName;
  d += crlf + text(kSpectralTypeLabel) + " " + text(kSpectralName);
  d += crlf + text(kSpectralGroupLabel) + " " + s.strEventGroupName;
  d += crlf + text(kSpectralWavesLabel) + " " + (s.bSingleWaveform ? "1" : "2");
  d += crlf + text(kSpectralPropertiesText) + "1 " + keys(s.wave1);
  // The second wave and the combination have a meaning with two waves alone and are left out
  // otherwise.
  if (!s.bSingleWaveform) d += crlf + text(kSpectralPropertiesText) + "2 " + keys(s.wave2);
  d += crlf + crlf + text(kSpectralAnalysisText) + " " + SpectralCodeText(kSpectralMeasures, s.nPowerMeasure);
  if (!s.bSingleWaveform)
    d += crlf + text(kSpectralCombinationLabel) + " " + SpectralCodeText(kSpectralCombinations, s.nCombination);
  d += crlf + crlf + DescribeModuleDisplay(s.nDisplayType, s.scales, s.nDecimals, s.bFlash);
  d += crlf + crlf + DescribeModuleAlarms(s.limits);
  description = d;
}

void CDedModuleSpectral::GetValueText(CString& text, UINT step, int) {
  // Answers before the array is touched, as there may be no value to read yet.
  if (m_frame.nDataLength == 0) {
    text = "0";
    return;
  }
  // A step past the end is reported and the lookup still follows, so callers have to keep the step
  // below the data length.
  if (step >= m_frame.nDataLength) Report(__LINE__);
  text = FormatStepValue(m_values.Get(step));
}

// ---- The graph windows ------------------------------------------------------------------------------------------

CWnd* CDedModuleSpectral::CurrentWindow() const {
  // Chooses by graph type, so a window left from the other kind is not returned. The result may be
  // null although the type is set, when no window has been made.
  if (m_s.nGraphType == kSpectralTrendWindow) return m_pTrendWnd;
  if (m_s.nGraphType == kSpectralDigitalWindow) return m_pDigitalWnd;
  return nullptr;
}

CRawBaseWnd* CDedModuleSpectral::GetPlotWindow() {
  // Null for a read-out, so the operations that it supports, such as the cursor, the section marks
  // and the tool, need the separate branches below.
  return m_s.nGraphType == kSpectralTrendWindow ? m_pTrendWnd : nullptr;
}

// Makes the window of the current graph type or, with reconfigure and an existing one, renews its
// data connection. The return value is 0 on every path and does not tell whether a window exists.
int CDedModuleSpectral::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) {
  const tagSPECTRALSETTINGS& s = m_s;
  // The index of the last step: 100 values give 0 to 99, and no values give 0, not -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  // Hiding affects what a new window is told; the stored status stays and returns with the next
  // window made without hiding.
  const int alarmStatus = hideAlarm ? 0 : s.nAlarmStatus;
  if (s.nGraphType == kSpectralTrendWindow) {
    if (reconfigure && m_pTrendWnd) {
      m_pTrendWnd->SetXDataRange(0, last, 1);
      // A kept trend window gets the range, the buffer and the start time again. Its colour, Y
      // range and alarm status are not renewed here.
      m_pTrendWnd->SetValueBuffer(&m_values);
      if (hScroll && !(m_pTrendWnd->GetStyle() & 1) && m_pTrendWnd->IsHScrollOn())
        m_pTrendWnd->SetStyle(kPlotScrollStyle);
      m_pTrendWnd->SetStartTime(start);
      return 0;
    }
    // Without this the old window would be lost when the pointer is overwritten below.
    DestroySpectralWindow(m_pTrendWnd);
    m_pTrendWnd = new CLivePlotWnd(s.strName, s.strYUnit, s.bLineDrawing);
    m_pTrendWnd->SetStyle(hScroll ? kPlotScrollStyle : kPlotPlainStyle);
    m_pTrendWnd->SetXDataRange(0, last, 1);
    m_pTrendWnd->SetStartTime(start);
    m_pTrendWnd->SetAutoModeOn(FALSE);
    // The window holds the address of the member array, which is why the module's destructor
    // removes it first.
    m_pTrendWnd->SetValueBuffer(&m_values);
    if (s.nDisplayType == kSpectralLine)
      m_pTrendWnd->SetYRange(s.scales.dLineYMin, s.scales.dLineYMax);
    else
      m_pTrendWnd->SetYRange(s.scales.dBarYMin, s.scales.dBarYMax);
    m_pTrendWnd->SetColor(s.crColor);
    m_pTrendWnd->Create(s.strName, kPlotWindowStyle, rect, parent, kPlotWindowId);
    m_pTrendWnd->SetHScrollOn(hScroll);
    m_pTrendWnd->SetLargeFont(m_bLargeFont);
    m_pTrendWnd->SetAlarmStatus(alarmStatus);
    return 0;
  }
  if (s.nGraphType == kSpectralDigitalWindow) {
    // A reconfigure call without an existing read-out also ends up here and makes one.
    if (!reconfigure || !m_pDigitalWnd) {
      DestroySpectralWindow(m_pDigitalWnd);
      m_pDigitalWnd = new CDigitalBaseWnd(s.strName, s.strYUnit);
      m_pDigitalWnd->SetXDataRange(0, last);
      // One value per step: the second buffer below is null, and pair mode has to be off to go
      // with it.
      m_pDigitalWnd->SetPairMode(FALSE);
      m_pDigitalWnd->SetValueBuffers(&m_values, nullptr);
      m_pDigitalWnd->SetColor(s.crColor);
      m_pDigitalWnd->SetNumDecimals(s.nDecimals);
      m_pDigitalWnd->Create(s.strName, kReadoutWindowStyle, rect, parent, kReadoutWindowId);
      m_pDigitalWnd->SetLargeFont(m_bLargeFont);
      m_pDigitalWnd->SetFlashAlarm(s.bFlash);
      m_pDigitalWnd->SetAlarmLimits(s.limits.dAmax, s.limits.dAmin);
      m_pDigitalWnd->SetAlarmStatus(alarmStatus);
      return 0;
    }
    // A kept read-out gets the range, buffer, flash and limits anew, but not the colour, decimals
    // or alarm status.
    m_pDigitalWnd->SetXDataRange(0, last);
    m_pDigitalWnd->SetValueBuffers(&m_values, nullptr);
    m_pDigitalWnd->SetFlashAlarm(s.bFlash);
    m_pDigitalWnd->SetAlarmLimits(s.limits.dAmax, s.limits.dAmin);
  }
  // Graph type -1: the dialog has not been accepted yet, and no window is made.
  return 0;
}

// Removes the window of the current graph type alone. EditSettings can change that type, so to
// remove the old window this has to be called before the change; otherwise it stays until its kind
// is current again or the module is destroyed.
void CDedModuleSpectral::DestroyGraphWindow() {
  if (m_s.nGraphType == kSpectralTrendWindow) DestroySpectralWindow(m_pTrendWnd);
  if (m_s.nGraphType == kSpectralDigitalWindow) DestroySpectralWindow(m_pDigitalWnd);
}

void CDedModuleSpectral::DisplayCursor(double x, double y) {
  if (m_s.nGraphType == kSpectralDigitalWindow) {
    // A read-out follows the position along the time axis and has no use for y.
    if (m_pDigitalWnd) m_pDigitalWnd->DisplayCursor(x);
    return;
  }
  CPlotModule::DisplayCursor(x, y);
}

void CDedModuleSpectral::MarkSection(double from, double to, int flag) {
  // The read-out is handled here because the base class works through the plot window, which is
  // null for this graph type.
  if (m_s.nGraphType == kSpectralDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->MarkSection(from, to, flag);
    return;
  }
  CPlotModule::MarkSection(from, to, flag);
}

void CDedModuleSpectral::SendKeyDown(int key) {
  // SendMessage returns after the window has handled the key, so its effects are there when this
  // method ends.
  if (CWnd* window = CurrentWindow()) window->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

double CDedModuleSpectral::GetCursor() {
  // 0 also means that there is no trend window, so a caller cannot tell that from a cursor at 0.
  if (!m_pTrendWnd || m_s.nGraphType != kSpectralTrendWindow) return 0;
  // A read-out's display type goes with the read-out.
  if (m_s.nDisplayType == kSpectralDigital) Report(__LINE__);
  return CPlotModule::GetCursor();
}

void CDedModuleSpectral::GetXDataRange(double* first, double* last, double* step) {
  if (m_s.nGraphType == kSpectralDigitalWindow) {
    // Leaves the three results unwritten when there is no read-out, so the caller should set them
    // beforehand.
    if (!m_pDigitalWnd) return;
    m_pDigitalWnd->GetXDataRange(*first, *last);
    *step = 1;
    return;
  }
  CPlotModule::GetXDataRange(first, last, step);
}

int CDedModuleSpectral::GetXAxisPlacement() {
  // A read-out has no X axis and does not print.
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  return CPlotModule::GetXAxisPlacement();
}

void CDedModuleSpectral::MoveGraph(int left, int top, int right, int bottom) {
  // Takes edges and passes a size: 10, 20, 110, 70 becomes a window 100 wide and 50 high at 10,
  // 20.
  if (CWnd* window = CurrentWindow()) window->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

UINT CDedModuleSpectral::PrGetXAxisPlacement(CDC*) {
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  // The printed axis is placed as on the screen.
  return static_cast<UINT>(CPlotModule::GetXAxisPlacement());
}

CFont* CDedModuleSpectral::GetPrBaseFont(CDC* dc) {
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  return CPlotModule::GetPrBaseFont(dc);
}

void CDedModuleSpectral::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) {
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  CPlotModule::OnBeginPrinting(dc, info, rect, mode);
}

void CDedModuleSpectral::OnPrint(CDC* dc, CPrintInfo* info) {
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) Report(__LINE__);
  CPlotModule::OnPrint(dc, info);
}

int CDedModuleSpectral::GetValueTextWidth() {
  // A read-out answers 0, as does a trend that has no window yet.
  return m_s.nGraphType == kSpectralTrendWindow && m_pTrendWnd ? m_pTrendWnd->GetValueTextWidth() : 0;
}

void CDedModuleSpectral::SetLargeFont(int large) {
  // Stored first, because a window made later takes the font from this field.
  m_bLargeFont = large;
  if (m_s.nGraphType == kSpectralTrendWindow && m_pTrendWnd) m_pTrendWnd->SetLargeFont(large);
  if (m_s.nGraphType == kSpectralDigitalWindow && m_pDigitalWnd) m_pDigitalWnd->SetLargeFont(large);
}

void CDedModuleSpectral::SetCurrentTool(int tool) {
  if (m_s.nGraphType == kSpectralDigitalWindow) {
    if (m_pDigitalWnd) m_pDigitalWnd->SetCurrentTool(tool);
    return;
  }
  CPlotModule::SetCurrentTool(tool);
}

void CDedModuleSpectral::SetTimeScale(float hours) {
  // The scale is not stored in this class, so a call made before the trend window exists has no
  // effect and must be repeated after its creation. The time mode below behaves alike.
  if (m_s.nGraphType == kSpectralTrendWindow && m_pTrendWnd) m_pTrendWnd->SetTimeScale(hours);
}

void CDedModuleSpectral::SetTimeMode(int mode) {
  if (m_s.nGraphType == kSpectralTrendWindow && m_pTrendWnd) m_pTrendWnd->SetTimeMode(mode);
}
