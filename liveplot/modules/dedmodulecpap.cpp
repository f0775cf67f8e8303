// The PAP pressure module's settings, record, texts, dialog, binding and
// windows (the calculation is in dedmodulecpapcalc.cpp).
#include "liveplot/modules/dedmodulecpap.h"

#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/rawbasewnd.h"

// Keeps the settings of a pressure trend and turns them into a graph window. Settings come from
// SetDefaults, the dialog or the archive. AttachToRecording then holds them against the recording
// and decides whether the module is compatible, so the recording manager must be set before it.
// CreateGraphWindow opens a max/min plot or a digital readout, as m_nGraphType says, and gives
// either one the same m_pairs. The dialog can change the graph type while the old window still
// stands, so the methods that forward to a window mostly test the type as well as the pointer.
IMPLEMENT_SERIAL(CDedModuleCPAP, CPlotModule, 0)

namespace {

constexpr const char kCpapUnit[] = "DedModuleCPAP";
// The record's marker of the current layout, and its version.
constexpr LONG kCpapLayout = 5;
// Written with every store and set by SetDefaults; a record of an older layout is loaded as
// version 0 instead.
constexpr LONG kCpapVersion = 2;
constexpr const char kCpapAxisUnit[] = "cmH2O";
// The plot styles (title, Y and X axis, with or without the scroll bar's room),
// the windows' control ids.
constexpr DWORD kCpapScrollStyle = 31;
// The scroll style without its lowest bit (31 = 30 + 1). CreateGraphWindow tests that bit to see
// whether a plot already has the scroll bar's room.
constexpr DWORD kCpapPlainStyle = 30;
constexpr UINT kCpapPlotId = 10;
constexpr UINT kCpapReadoutId = 1;

// The module's texts.
constexpr UINT kCpapName = 61482;            // "Pap"
constexpr UINT kCpapChannelText = 61488;     // "PAP Kanal"
constexpr UINT kCpapOverEpochText = 61486;   // "Über Klassifizierungsepoche"
constexpr UINT kCpapOverWindowText = 61489;  // "Über Zeitfenster"
constexpr UINT kCpapGroupText = 61533;       // "PAP Ereignisgruppe"
constexpr UINT kCpapGroupNameLabel = 61534;  // "Name der PAP Ereignisgruppe"
constexpr UINT kCpapMarkerText = 171;        // "PAP aus den Eigenschaften des Epochenmarkers"
// The labels the modules share.
constexpr UINT kCpapNameLabel = 41453;
constexpr UINT kCpapTypeLabel = 41454;
constexpr UINT kCpapCalculationLabel = 41484;
constexpr UINT kCpapChannelLabel = 41469;
constexpr UINT kCpapWindowLengthLabel = 41486;
constexpr UINT kCpapSecondsText = 41451;
constexpr UINT kCpapDisplayLabel = 41494;
constexpr UINT kCpapLineGraphText = 41457;
constexpr UINT kCpapYMinLabel = 41455;
constexpr UINT kCpapYMaxLabel = 41546;
constexpr UINT kCpapIncrementLabel = 41389;
constexpr UINT kCpapDigitalText = 41458;
constexpr UINT kCpapDecimalsLabel = 61480;
constexpr UINT kCpapGapText = 41385;  // "UNTERBRECHUNG"

// The trace type name of a pressure channel.
constexpr const char kCpapPressureType[] = "PRES";

// The settings a record holds.
struct tagCPAPRECORD {
  // The zeros matter: a field that an older layout does not hold keeps this value when Serialize
  // copies the record into the module.
  LONG version = 0, type = 0, source = 0, channel = 0, epoch = 0, window = 0, group = 0, display = 0;
  LONG graph = 0, increment = 0, decimals = 0;
  CString name, channelName, groupName;
  double yMin = 0, yMax = 0, top = 0, height = 0;
  DWORD color = 0;
};

}  // namespace

CDedModuleCPAP::CDedModuleCPAP() = default;

// The destructor body runs before the members are destroyed, so the window goes while m_pairs,
// whose address it was given, still exists. The recording manager is not deleted here.
CDedModuleCPAP::~CDedModuleCPAP() { DestroyGraphWindow(); }

// Callers pass their own __LINE__, so that a report names the check that failed and not this
// helper. Most of them carry on with their normal path afterwards.
void CDedModuleCPAP::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kCpapUnit, line);
}

// Graph windows, computed values and the calculation state of this module are not touched, so a
// copy over a module in use does not by itself restart its trend.
void CDedModuleCPAP::CopySettings(const CDedModuleCPAP &other) {
  m_nVersion = other.m_nVersion;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_nSource = other.m_nSource;
  m_nChannel = other.m_nChannel;
  m_bOverStageEpoch = other.m_bOverStageEpoch;
  m_nWindowLength = other.m_nWindowLength;
  m_nEventGroup = other.m_nEventGroup;
  m_strEventGroup = other.m_strEventGroup;
  m_nDisplayType = other.m_nDisplayType;
  m_nGraphType = other.m_nGraphType;
  m_dYMin = other.m_dYMin;
  m_dYMax = other.m_dYMax;
  m_nYIncrement = other.m_nYIncrement;
  m_nDecimals = other.m_nDecimals;
  m_crColor = other.m_crColor;
  m_bCompatible = other.m_bCompatible;
  // Both modules now point to the same recording manager.
  m_pManager = other.m_pManager;
  m_strWorkspace = other.m_strWorkspace;
  m_bLive = other.m_bLive;
  // The place on the page is not taken over: -1 for top and height stands for no placement.
  m_dTop = -1;
  m_dHeight = -1;
}

// ---- Storage
// ----------------------------------------------------------------------------------------------------

void CDedModuleCPAP::Serialize(CArchive &ar) {
  if (ar.IsStoring()) {
    m_nVersion = kCpapVersion;
    // The casts fix each integer's width in the record, whatever the member's type. The order here
    // has to match the reading below field by field, as the record carries no field names or
    // lengths to recover by.
    ar << kCpapLayout << kCpapVersion << static_cast<LONG>(m_nType) << m_strName << static_cast<LONG>(m_nSource);
    ar << static_cast<LONG>(m_nChannel) << m_strChannel << static_cast<LONG>(m_bOverStageEpoch);
    ar << static_cast<LONG>(m_nWindowLength) << static_cast<LONG>(m_nEventGroup) << m_strEventGroup;
    ar << static_cast<LONG>(m_nDisplayType) << static_cast<LONG>(m_nGraphType) << m_dYMin << m_dYMax;
    ar << static_cast<LONG>(m_nYIncrement) << static_cast<LONG>(m_nDecimals) << static_cast<DWORD>(m_crColor);
    ar << m_dTop << m_dHeight;
    return;
  }
  // Everything is read into a local record first and reaches the members only after the checks, so
  // a read that throws half-way leaves the module's settings as they were.
  tagCPAPRECORD r;
  LONG first = 0;
  ar >> first;
  // The first number decides the layout. With 5, version and type follow; with 0, 1 or 2 the name
  // follows at once, and the record has no type, group name or placement. A 3 or 4 is refused.
  const bool current = first == kCpapLayout;
  if (!current && first != 0 && first != 1 && first != 2) modulerecord::RefuseLayout();
  // These two must be consumed before the name, or every later field would be read from the wrong
  // position.
  if (current) ar >> r.version >> r.type;
  ar >> r.name >> r.source >> r.channel >> r.channelName >> r.epoch >> r.window >> r.group;
  if (current) ar >> r.groupName;
  ar >> r.display >> r.graph >> r.yMin >> r.yMax >> r.increment >> r.decimals >> r.color;
  // A record of an older layout ends before the placement, so reading on would run into whatever
  // the archive holds next; top and height stay 0.
  if (current) ar >> r.top >> r.height;
  // The window loop and the work buffer of the channel rest on the window
  // length; the epoch flag puts the staging epoch in its place, and the other
  // sources do not use it.
  if (r.source == kSourceChannel && !r.epoch) modulerecord::Require(r.window >= 1 && r.window <= kLongestWindow);
  // The markers 0, 1 and 2 all become version 0; the next store raises it to the current version.
  m_nVersion = current ? r.version : 0;
  // The class decides the kind.
  m_nType = kModulePap;
  m_strName = r.name;
  m_nSource = r.source;
  m_nChannel = r.channel;
  m_strChannel = r.channelName;
  m_bOverStageEpoch = r.epoch;
  m_nWindowLength = r.window;
  m_nEventGroup = r.group;
  m_strEventGroup = r.groupName;
  m_nDisplayType = r.display;
  m_nGraphType = r.graph;
  m_dYMin = r.yMin;
  m_dYMax = r.yMax;
  m_nYIncrement = r.increment;
  m_nDecimals = r.decimals;
  m_crColor = r.color;
  m_dTop = r.top;
  m_dHeight = r.height;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings
// ---------------------------------------------------------------------------------------------------

void CDedModuleCPAP::SetDefaults() {
  m_nVersion = kCpapVersion;
  m_nType = kModulePap;
  m_strName = KvtLoadString(kCpapName);
  // -1 means that nothing is chosen yet, here and for the channel, the event group and the display
  // type. The module needs the dialog or a loaded record before it has a source to bind.
  m_nSource = -1;
  m_nChannel = -1;
  // With the epoch flag set, a channel source binds only to a recording that has sleep staging.
  m_bOverStageEpoch = 1;
  m_nWindowLength = 30;
  m_nEventGroup = -1;
  m_strEventGroup.Empty();
  m_nDisplayType = -1;
  m_dYMin = 0;
  m_dYMax = 10;
  m_nYIncrement = 20;
  m_nDecimals = 2;
  m_crColor = 0xFF0000;
}

// Returns 1 when the dialog cannot be opened or is not confirmed, with all settings unchanged, and
// 0 when the new settings have been taken over.
int CDedModuleCPAP::EditSettings(int graphIndex, int) {
  tagCPAPARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nSource = m_nSource;
  args.nChannelIndex = m_nChannel;
  args.bOverStageEpoch = m_bOverStageEpoch;
  args.nWindowLength = m_nWindowLength;
  args.nEventGroupIndex = m_nEventGroup;
  args.nDisplayType = m_nDisplayType;
  args.dYMin = m_dYMin;
  args.dYMax = m_dYMax;
  args.nYIncrement = m_nYIncrement;
  args.nDecimals = m_nDecimals;
  args.crColor = m_crColor;
  std::unique_ptr<CModDlgCPAP> dialog = OpenModuleDialog<CModDlgCPAP>(args, kCpapUnit, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  // The old calculation settings are kept for the comparison at the end, because the members are
  // overwritten in between. A change of window length from 30 to 10 restarts the trend; a change
  // of colour, Y range or decimals alone keeps it.
  const int source = m_nSource, channel = m_nChannel, epoch = m_bOverStageEpoch, window = m_nWindowLength;
  const CString group = m_strEventGroup;
  m_nType = kModulePap;
  m_strName = dialog->GetGraphName();
  m_nSource = dialog->GetSource();
  // What the source does not use is cleared.
  m_nChannel = -1;
  m_strChannel.Empty();
  m_bOverStageEpoch = 0;
  m_nWindowLength = 0;
  m_nEventGroup = -1;
  m_strEventGroup.Empty();
  if (m_nSource == kSourceChannel) {
    m_nChannel = dialog->GetChannel();
    m_strChannel = dialog->GetChannelName();
    m_bOverStageEpoch = dialog->GetOverStageEpoch();
    m_nWindowLength = dialog->GetWindowLength();
  } else if (m_nSource == kSourceEvents) {
    m_nEventGroup = dialog->GetEvent();
    m_strEventGroup = dialog->GetEventName();
  }
  m_nDisplayType = dialog->GetDisplayType();
  // The display type also fixes the graph type, so the two cannot disagree after the dialog. The
  // values that the chosen display does not use go back to those of SetDefaults: 0 to 10 with 20
  // percent for the readout, 2 decimals for the line graph.
  if (m_nDisplayType == kDigital) {
    m_nGraphType = kReadoutWindow;
    m_nDecimals = dialog->GetDecimals();
    m_dYMin = 0;
    m_dYMax = 10;
    m_nYIncrement = 20;
  } else {
    m_nGraphType = kMaxMinWindow;
    m_dYMin = dialog->GetYMin();
    m_dYMax = dialog->GetYMax();
    m_nYIncrement = dialog->GetYIncrement();
    m_nDecimals = 2;
  }
  m_crColor = dialog->GetColor();
  // Holds until AttachToRecording works the flag out again from the recording.
  m_bCompatible = 1;
  m_bInitialized = 0;
  // Another group (by its name: binding gives it its index in the recording) restarts the trend too: a
  // stored recording worked through brings no further block to rebuild it from.
  if (m_nSource != source || m_nChannel != channel || m_bOverStageEpoch != epoch || m_nWindowLength != window ||
      m_strEventGroup != group)
    SetCalcState(0);
  return 0;
}

int CDedModuleCPAP::GetName(CString &name) {
  name = m_strName;
  return 0;
}

// The type handed out is the PAP type even when the stored one differs; the difference is only
// reported.
int CDedModuleCPAP::GetTypeAndSource(int *type, int *montage, int *channel) {
  if (m_nType != kModulePap) Report(__LINE__);
  *type = kModulePap;
  // A channel source always refers to montage 0, the one AttachToRecording searches. For the other
  // sources montage is -1 and *channel is not written, so a caller must look at the montage before
  // using the channel.
  if (m_nSource == kSourceChannel) {
    *montage = 0;
    *channel = m_nChannel;
  } else {
    *montage = -1;
  }
  return 0;
}

// Before a display has been chosen the type is still the -1 of SetDefaults: that is reported, and
// the value is returned all the same.
int CDedModuleCPAP::GetDisplayStyle() {
  if (m_nDisplayType != kLineGraph && m_nDisplayType != kDigital) Report(__LINE__);
  return m_nDisplayType;
}

int CDedModuleCPAP::GetGraphType() {
  if (m_nGraphType != kMaxMinWindow && m_nGraphType != kReadoutWindow) Report(__LINE__);
  return m_nGraphType;
}

void CDedModuleCPAP::GetYRange(double *min, double *max, int *increment) {
  // A readout has no Y axis, so its range is given as all zeros and the stored limits are not
  // shown to the caller.
  if (m_nDisplayType == kDigital) {
    *min = 0;
    *max = 0;
    *increment = 0;
    return;
  }
  *min = m_dYMin;
  *max = m_dYMax;
  *increment = m_nYIncrement;
}

// The settings are updated with or without a window; a plot created later picks the limits up from
// them. The increment is not passed to the window.
void CDedModuleCPAP::SetYRange(double min, double max, int increment) {
  m_dYMin = min;
  m_dYMax = max;
  m_nYIncrement = increment;
  if (m_nGraphType == kMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetYRange(min, max);
}

void CDedModuleCPAP::SetColor(COLORREF color) {
  m_crColor = color;
  if (m_nGraphType == kMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetColor(color);
  if (m_nGraphType == kReadoutWindow && m_pReadout) m_pReadout->SetColor(color);
}

// ---- Binding
// ----------------------------------------------------------------------------------------------------

void CDedModuleCPAP::AttachToRecording() {
  // Starts from incompatible, so that each path below which finds no match can simply leave the
  // switch.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  switch (m_nSource) {
    case kSourceChannel: {
      int count = 0;
      int *channels = nullptr;
      if (m_pManager->HasPressureTrace()) m_pManager->FindChannelsOfType(0, kCpapPressureType, &count, &channels);
      if (count > 0 && channels) {
        bool kept = false;
        // Keeps the stored channel if it is still a pressure channel, otherwise takes the first
        // one found. With channels 4 and 7, a stored 7 stays and a stored 2 becomes 4.
        for (int i = 0; i < count; ++i) kept = kept || channels[i] == m_nChannel;
        if (!kept) m_nChannel = channels[0];
        // The condition groups as (no epoch flag or staging present) ? 1 : 0, so a fixed window
        // length needs no staging.
        m_bCompatible = !m_bOverStageEpoch || m_pManager->HasSleepStaging() ? 1 : 0;
        // The label is read again because the index may have just moved to another channel; an
        // incompatible module keeps its old label.
        if (m_bCompatible) m_strChannel = m_pManager->GetChannelLabel(0, m_nChannel);
      }
      m_nEventGroup = -1;
      m_strEventGroup.Empty();
      break;
    }
    case kSourceEvents: {
      if (!m_pManager->HasPapGroup()) break;
      m_nChannel = -1;
      CString *names = nullptr;
      int *indexes = nullptr;
      m_pManager->GetPapGroups(&names, &indexes);
      const int groups = m_pManager->GetNumPapGroups();
      // The group is found by name, since its index can differ from one recording to the next. The
      // first group of that name wins, and if either array is null the loop does not run and the
      // module stays incompatible.
      for (int i = 0; i < groups && names && indexes; ++i) {
        if (names[i] != m_strEventGroup) continue;
        m_nEventGroup = indexes[i];
        m_bCompatible = 1;
        break;
      }
      break;
    }
    case kSourceMarkers:
      // Pressures from the epoch markers exist only along with staging, so nothing else has to
      // match.
      m_bCompatible = m_pManager->HasSleepStaging() ? 1 : 0;
      break;
    default:
      break;
  }
}

// ---- Texts
// ------------------------------------------------------------------------------------------------------

void CDedModuleCPAP::GetDescription(CString &description) {
  // Wraps each loaded text in a CString, so that the + chains below join strings.
  auto text = [](UINT id) { return CString(KvtLoadString(id)); };
  CString number;
  description = text(kCpapNameLabel) + " " + m_strName + "\r\n" + text(kCpapTypeLabel) + " " + text(kCpapName) +
                "\r\n\r\n" + text(kCpapCalculationLabel);
  switch (m_nSource) {
    case kSourceChannel:
      number.Format("%d", m_nWindowLength);
      description += text(kCpapChannelText) + "\r\n" + text(kCpapChannelLabel) + ": " + m_strChannel + "\r\n" +
                     text(kCpapCalculationLabel) + ": " +
                     text(m_bOverStageEpoch ? kCpapOverEpochText : kCpapOverWindowText) + "\r\n" +
                     text(kCpapWindowLengthLabel) + " " + number + " " + text(kCpapSecondsText);
      break;
    case kSourceEvents:
      description += text(kCpapGroupText) + "\r\n" + text(kCpapGroupNameLabel) + ": " + m_strEventGroup;
      break;
    case kSourceMarkers:
      description += text(kCpapMarkerText);
      break;
    default:
      break;
  }
  description += "\r\n\r\n" + text(kCpapDisplayLabel) + " ";
  if (m_nDisplayType == kLineGraph) {
    CString low, high;
    // %g drops trailing zeros: a limit of 10 reads "10" and one of 0.5 reads "0.5".
    low.Format("%g", m_dYMin);
    high.Format("%g", m_dYMax);
    number.Format("%d", m_nYIncrement);
    description += text(kCpapLineGraphText) + "\r\n" + text(kCpapYMinLabel) + " " + low + "               " +
                   text(kCpapYMaxLabel) + " " + high + "\r\n" + text(kCpapIncrementLabel) + " " + number + "%";
  } else if (m_nDisplayType == kDigital) {
    number.Format("%d", m_nDecimals);
    description += text(kCpapDigitalText) + "\r\n" + text(kCpapDecimalsLabel) + " " + number;
  }
}

void CDedModuleCPAP::GetValueText(CString &text, UINT step, int) {
  // Answers before the array is read, as there is no pair to fetch while the data length is 0.
  if (m_frame.nDataLength == 0) {
    text = "0";
    return;
  }
  if (step >= m_frame.nDataLength) Report(__LINE__);
  const tagMAXMIN pair = m_pairs.Get(step);
  // A pause is marked in the lower value of the pair, so only dMin is tested; the upper value says
  // nothing about it.
  if (IsGapMarker(pair.dMin)) {
    text = KvtLoadString(kCpapGapText);
    return;
  }
  // Upper value first. %f prints six decimals here, whatever number of decimals is set for the
  // readout.
  text.Format("%f/%f", CutToMicro(pair.dMax), CutToMicro(pair.dMin));
}

// ---- The graph windows
// ------------------------------------------------------------------------------------------

int CDedModuleCPAP::CreateGraphWindow(RECT rect, int hScroll, CWnd *parent, int reconfigure, int) {
  // The index of the last value: 3600 values give 3599. Without the test an empty trend would give
  // a range from 0 to -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  if (m_nGraphType == kMaxMinWindow) {
    // Reconfiguring keeps the window and renews only its range, buffer, scroll bar and start time.
    // If there is no plot yet, the code falls through and builds one.
    if (reconfigure && m_pMaxMinWnd) {
      m_pMaxMinWnd->SetXDataRange(0, last, 1);
      m_pMaxMinWnd->SetValueBuffer(&m_pairs);
      // The scroll bar is only ever switched on here; with hScroll 0 the plot keeps the state it
      // has.
      if (hScroll) {
        if (!(m_pMaxMinWnd->GetStyle() & 1)) m_pMaxMinWnd->SetStyle(kCpapScrollStyle);
        m_pMaxMinWnd->SetHScrollOn(TRUE);
      }
      m_pMaxMinWnd->SetStartTime(start);
      return 0;
    }
    // Removes a window of either kind, including one left from before the dialog changed the graph
    // type.
    DestroyGraphWindow();
    m_pMaxMinWnd = new CLPMaxMinWnd(m_strName, kCpapAxisUnit);
    // Style, range, buffer and colour are set before Create, because WS_VISIBLE shows the window
    // at once and its first painting should already find them.
    m_pMaxMinWnd->SetStyle(hScroll ? kCpapScrollStyle : kCpapPlainStyle);
    m_pMaxMinWnd->SetXDataRange(0, last, 1);
    m_pMaxMinWnd->SetStartTime(start);
    m_pMaxMinWnd->SetAutoModeOn(FALSE);
    m_pMaxMinWnd->SetValueBuffer(&m_pairs);
    m_pMaxMinWnd->SetYRange(m_dYMin, m_dYMax);
    m_pMaxMinWnd->SetColor(m_crColor);
    if (!m_pMaxMinWnd->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL, rect, parent,
                              kCpapPlotId)) {
      // The pointer must go back to null: the other methods take a non-null pointer to mean a
      // usable window.
      delete m_pMaxMinWnd;
      m_pMaxMinWnd = nullptr;
      return 0;
    }
    // Create asks for WS_HSCROLL in either case; this call then passes on what the caller wants.
    m_pMaxMinWnd->SetHScrollOn(hScroll);
    m_pMaxMinWnd->SetLargeFont(m_bLargeFont);
    m_pMaxMinWnd->SetAlarmStatus(0);
    return 0;
  }
  if (m_nGraphType == kReadoutWindow) {
    if (reconfigure && m_pReadout) {
      m_pReadout->SetXDataRange(0, last);
      m_pReadout->SetValueBuffers(nullptr, &m_pairs);
      return 0;
    }
    DestroyGraphWindow();
    m_pReadout = new CDigitalBaseWnd(m_strName, kCpapAxisUnit);
    m_pReadout->SetXDataRange(0, last);
    m_pReadout->SetPairMode(TRUE);
    // The slot for single values stays null, as the readout works in pair mode and takes its upper
    // and lower values from m_pairs.
    m_pReadout->SetValueBuffers(nullptr, &m_pairs);
    m_pReadout->SetColor(m_crColor);
    m_pReadout->SetNumDecimals(m_nDecimals);
    if (!m_pReadout->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, kCpapReadoutId)) {
      delete m_pReadout;
      m_pReadout = nullptr;
      return 0;
    }
    m_pReadout->SetLargeFont(m_bLargeFont);
    m_pReadout->SetAlarmStatus(0);
  }
  // No window while no graph type is chosen.
  return 0;
}

// Deletes both kinds whatever the graph type, and clears the pointers, so it can be called
// repeatedly or with no window at all.
void CDedModuleCPAP::DestroyGraphWindow() {
  if (m_pMaxMinWnd) {
    // The parent may have destroyed the window already, so the handle is tested first. The C++
    // object belongs to this module and is deleted either way.
    if (::IsWindow(m_pMaxMinWnd->m_hWnd)) m_pMaxMinWnd->DestroyWindow();
    delete m_pMaxMinWnd;
    m_pMaxMinWnd = nullptr;
  }
  if (m_pReadout) {
    if (::IsWindow(m_pReadout->m_hWnd)) m_pReadout->DestroyWindow();
    delete m_pReadout;
    m_pReadout = nullptr;
  }
}

// The readout is not handed out as a plot window. That is why the overrides below branch: a
// readout is served here, and all other cases go to the base class.
CRawBaseWnd *CDedModuleCPAP::GetPlotWindow() { return m_nGraphType == kMaxMinWindow ? m_pMaxMinWnd : nullptr; }

void CDedModuleCPAP::SetCurrentTool(int tool) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::SetCurrentTool(tool);
  if (m_pReadout) m_pReadout->SetCurrentTool(tool);
}

// The readout takes only the position in time; y has no meaning for it.
void CDedModuleCPAP::DisplayCursor(double x, double y) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::DisplayCursor(x, y);
  if (m_pReadout) m_pReadout->DisplayCursor(x);
}

void CDedModuleCPAP::MarkSection(double from, double to, int flag) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::MarkSection(from, to, flag);
  if (m_pReadout) m_pReadout->MarkSection(from, to, flag);
}

void CDedModuleCPAP::SendKeyDown(int key) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::SendKeyDown(key);
  // SendMessage returns only after the readout has handled the key. The last argument is 0, so no
  // repeat count or scan code goes with it.
  if (m_pReadout) m_pReadout->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

void CDedModuleCPAP::GetXDataRange(double *first, double *last, double *step) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::GetXDataRange(first, last, step);
  // With the readout chosen but not created, none of the three outputs is written.
  if (!m_pReadout) return;
  m_pReadout->GetXDataRange(*first, *last);
  *step = 1;
}

void CDedModuleCPAP::MoveGraph(int left, int top, int right, int bottom) {
  if (m_nGraphType != kReadoutWindow) return CPlotModule::MoveGraph(left, top, right, bottom);
  // MoveWindow wants a width and a height, not the right and bottom edges: left 10 and right 110
  // give a width of 100.
  if (m_pReadout) m_pReadout->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CDedModuleCPAP::SetLargeFont(int large) {
  // Remembered even without a window, because CreateGraphWindow applies it to the next one.
  m_bLargeFont = large;
  if (m_nGraphType == kMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetLargeFont(large);
  if (m_nGraphType == kReadoutWindow && m_pReadout) m_pReadout->SetLargeFont(large);
}

int CDedModuleCPAP::GetXAxisPlacement() {
  // Axis placement and printing belong to the plot. A call while a readout is open is reported,
  // and the base class still answers; the next four methods do the same.
  if (m_nGraphType == kReadoutWindow && m_pReadout) Report(__LINE__);
  return CPlotModule::GetXAxisPlacement();
}

UINT CDedModuleCPAP::PrGetXAxisPlacement(CDC *dc) {
  if (m_nGraphType == kReadoutWindow && m_pReadout) Report(__LINE__);
  return CPlotModule::PrGetXAxisPlacement(dc);
}

CFont *CDedModuleCPAP::GetPrBaseFont(CDC *dc) {
  if (m_nGraphType == kReadoutWindow && m_pReadout) Report(__LINE__);
  return CPlotModule::GetPrBaseFont(dc);
}

void CDedModuleCPAP::OnBeginPrinting(CDC *dc, CPrintInfo *info, RECT rect, UINT mode) {
  if (m_nGraphType == kReadoutWindow && m_pReadout) Report(__LINE__);
  CPlotModule::OnBeginPrinting(dc, info, rect, mode);
}

void CDedModuleCPAP::OnPrint(CDC *dc, CPrintInfo *info) {
  if (m_nGraphType == kReadoutWindow && m_pReadout) Report(__LINE__);
  CPlotModule::OnPrint(dc, info);
}

void CDedModuleCPAP::SetTimeScale(float hours) {
  // Only the plot has a time axis to scale; with the readout the call has no effect, and the scale
  // is not stored for a later window.
  if (m_nGraphType == kMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetTimeScale(hours);
}

void CDedModuleCPAP::SetTimeMode(int mode) {
  if (m_nGraphType == kMaxMinWindow && m_pMaxMinWnd) m_pMaxMinWnd->SetTimeMode(mode);
}

// Goes by the pointer alone, without testing the graph type; 0 when there is no plot.
int CDedModuleCPAP::GetValueTextWidth() { return m_pMaxMinWnd ? m_pMaxMinWnd->GetValueTextWidth() : 0; }

