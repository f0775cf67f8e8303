/*
 * Keeps the settings of the body-position trend and shows its codes; the codes themselves are
 * computed in dedmodulebposcalc.cpp. Settings come in from an archive, from the dialog or from
 * another module. AttachToRecording then fits them to the recording behind m_pManager, which has
 * to be set by then, and InitCalculation and ProcessBlock rely on the channel and group indexes it
 * leaves. CreateGraphWindow lends m_codes and the position names to the window, so both must
 * outlive it. A change of source has to go with SetCalcState(0), or codes of the old source stay
 * in the trend.
 */
#include "liveplot/modules/dedmodulebpos.h"

#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/rawbasewnd.h"

IMPLEMENT_SERIAL(CDedModuleBpos, CPlotModule, 0)

namespace {

constexpr const char kBposUnit[] = "DedModuleBpos";
// The first number of a stored record. Raising it needs a branch in Serialize that still reads 5,
// because a number not listed there is refused.
constexpr LONG kBposLayout = 5;
constexpr LONG kBposSchema = 2;
// The window's child identifier and style.
constexpr UINT kBposWindowId = 20;

// The module's texts.
constexpr UINT kBposName = 61481;             // "Körperposition"
constexpr UINT kBposChannelSource = 61483;    // "Körperposition Kanal"
constexpr UINT kBposEventSource = 61484;      // "Körperposition Ereignis"
constexpr UINT kBposMarkerSource = 170;       // "Körperposition aus den Eigenschaften des Epochenmarkers"
constexpr UINT kBposOverEpochLabel = 61486;   // "Über Klassifizierungsepoche"
constexpr UINT kBposGroupLabel = 61532;       // "Name der Körperpositionsgruppe"
constexpr UINT kBposNameLabel = 41453;        // "Name:"
constexpr UINT kBposTypeLabel = 41454;        // "Typ:"
constexpr UINT kBposCalculationLabel = 41484; // "Berechnung:"
constexpr UINT kBposChannelLabel = 41469;     // "Kanal"
constexpr UINT kBposYes = 41398;              // "Ja"
constexpr UINT kBposNo = 169;                 // "Nein"

}  // namespace

CDedModuleBpos::CDedModuleBpos() : m_strName(KvtLoadString(kBposName)) {}

// The window holds pointers into m_codes and the name tables, so it has to go before the members
// are destroyed.
CDedModuleBpos::~CDedModuleBpos() { DestroyGraphWindow(); }

void CDedModuleBpos::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kBposUnit, line);
}

// The manager is copied as a plain pointer: both modules then refer to the same one, and neither
// deletes it. The initialized flag and the calculation state stay as they are in this module.
void CDedModuleBpos::CopySettings(const CDedModuleBpos& other) {
  m_nSchema = other.m_nSchema;
  m_nType = other.m_nType;
  m_strName = other.m_strName;
  m_nSource = other.m_nSource;
  m_nChannel = other.m_nChannel;
  m_strChannel = other.m_strChannel;
  m_bOverEpoch = other.m_bOverEpoch;
  m_nGroup = other.m_nGroup;
  m_strGroup = other.m_strGroup;
  m_crColor = other.m_crColor;
  m_nGraphType = other.m_nGraphType;
  m_bCompatible = other.m_bCompatible;
  m_pManager = other.m_pManager;
  m_strWorkspace = other.m_strWorkspace;
  m_bLive = other.m_bLive;
  m_dTop = -1;
  m_dHeight = -1;
}

// Assigns and nothing more: the caller decides whether the trend must restart, as EditSettings and
// Serialize do with SetCalcState(0).
void CDedModuleBpos::SetSource(int source, int channel, CString channelName, int overEpoch, int group,
                               CString groupName) {
  m_nSource = source;
  m_nChannel = channel;
  m_strChannel = channelName;
  m_bOverEpoch = overEpoch;
  m_nGroup = group;
  m_strGroup = groupName;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleBpos::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // A module loaded with another schema takes on the current one here, since the record below is
    // written in the current form.
    m_nSchema = kBposSchema;
    ar << kBposLayout << static_cast<LONG>(m_nSchema) << static_cast<LONG>(m_nType) << m_strName;
    ar << static_cast<LONG>(m_nSource) << static_cast<LONG>(m_nChannel) << m_strChannel;
    ar << static_cast<LONG>(m_bOverEpoch) << static_cast<LONG>(m_nGroup) << m_strGroup;
    ar << static_cast<DWORD>(m_crColor) << static_cast<LONG>(m_nGraphType) << m_dTop << m_dHeight;
    return;
  }
  // Everything is read into locals first, so a load that ends with the archive error leaves the
  // settings untouched. The schema starts from the member because the older layouts carry none.
  LONG layout = 0, schema = m_nSchema, type = 0, source = 0, channel = 0, overEpoch = 0, group = 0, graphType = 0;
  CString name, channelName, groupName;
  DWORD color = 0;
  double top = 0, height = 0;
  ar >> layout;
  // The order of reading must mirror the storing branch exactly; the archive holds no field names
  // to find a value by.
  if (layout == kBposLayout) {
    ar >> schema >> type >> name >> source >> channel >> channelName >> overEpoch >> group >> groupName;
    ar >> color >> graphType >> top >> height;
  } else if (layout == 0 || layout == 1 || layout == 2) {
    ar >> name >> source >> channel >> channelName >> overEpoch >> group >> color >> graphType;
  } else {
    modulerecord::RefuseLayout();
  }
  m_nSchema = schema;
  // The class decides the kind.
  m_nType = kModuleBodyPosition;
  m_strName = name;
  SetSource(source, channel, channelName, overEpoch, group, groupName);
  m_crColor = color;
  m_nGraphType = graphType;
  m_dTop = top;
  m_dHeight = height;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleBpos::EditSettings(int graphIndex, int) {
  tagBPOSARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nSource = m_nSource;
  args.nChannelIndex = m_nChannel;
  args.bOverStageEpoch = m_bOverEpoch;
  args.nGroupIndex = m_nGroup;
  args.crColor = m_crColor;
  std::unique_ptr<CModDlgBpos> dialog = OpenModuleDialog<CModDlgBpos>(args, kBposUnit, __LINE__);
  // Returns 1 with nothing changed when the dialog cannot be opened or is cancelled, and 0 once
  // the new settings are taken.
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  const int source = dialog->GetSource();
  // Another group restarts the trend too: a stored recording worked through brings no further block to
  // rebuild it from.
  int channel = -1, group = -1;
  // The part that the chosen source does not use stays at -1 and empty, so no channel or group of
  // an earlier source lingers in the settings.
  CString channelName, groupName;
  if (source == kSourceChannel) {
    channel = dialog->GetChannel();
    channelName = dialog->GetChannelName();
  } else if (source == kSourceEvents) {
    group = dialog->GetEvent();
    groupName = dialog->GetEventName();
  }
  // Has to be worked out before SetSource overwrites the members it compares with. A change of
  // name or colour alone gives false, and the computed codes are kept.
  const bool restart = source != m_nSource || channel != m_nChannel || dialog->GetOverStageEpoch() != m_bOverEpoch ||
                       group != m_nGroup || groupName != m_strGroup;
  m_nType = kModuleBodyPosition;
  m_strName = dialog->GetGraphName();
  SetSource(source, channel, channelName, dialog->GetOverStageEpoch(), group, groupName);
  m_crColor = dialog->GetColor();
  m_nGraphType = kGraphType;
  m_bCompatible = 1;
  // The position table depends on the source, so InitCalculation has to run again even when the
  // trend is not restarted.
  m_bInitialized = 0;
  if (restart) SetCalcState(0);
  return 0;
}

int CDedModuleBpos::GetName(CString& name) {
  name = m_strName;
  return 0;
}

int CDedModuleBpos::GetTypeAndSource(int* type, int* montage, int* channel) {
  if (m_nType != kModuleBodyPosition) Report(__LINE__);
  *type = m_nType;
  // Without a channel source the channel output is not written, so the caller must not read it
  // when the montage comes back as -1.
  if (m_nSource == kSourceChannel) {
    *montage = 0;
    *channel = m_nChannel;
  } else {
    *montage = -1;
  }
  return 0;
}

void CDedModuleBpos::SetColor(COLORREF color) {
  m_crColor = color;
  if (m_pWnd) m_pWnd->SetColor(color);
}

void CDedModuleBpos::SetDefaults() {
  m_nType = kModuleBodyPosition;
  m_strName = KvtLoadString(kBposName);
  // No branch of AttachToRecording accepts this source, so a module left at its defaults stays
  // incompatible until a source is chosen.
  m_nSource = kSourceNone;
  m_nChannel = -1;
  m_bOverEpoch = 1;
  m_nGroup = -1;
  m_strGroup.Empty();
  // A COLORREF holds blue in its high byte, so this is pure blue, not red.
  m_crColor = 0xFF0000;
}

// ---- Binding ----------------------------------------------------------------------------------------------------

void CDedModuleBpos::AttachToRecording() {
  // Starts from incompatible, so every path below that finds no match can simply fall through.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  if (m_nSource == kSourceMarkers) {
    m_bCompatible = m_pManager->HasSleepStaging() ? 1 : 0;
  } else if (m_nSource == kSourceChannel) {
    if (m_pManager->HasBodyPositionTrace()) {
      int count = 0;
      int* indexes = nullptr;
      m_pManager->FindChannelsOfType(0, "POS", &count, &indexes);
      bool kept = false;
      // The stored index is kept if it is still a position channel, otherwise the first one found
      // is taken: with 7 stored and channels 3 and 12 found, the module moves to 3.
      for (int i = 0; i < count && !kept; ++i) kept = indexes[i] == m_nChannel;
      if (!kept && count > 0) m_nChannel = indexes[0];
      // Voting per epoch needs the epoch length of the sleep staging; voting per second works
      // without it.
      if (count > 0 && (!m_bOverEpoch || m_pManager->HasSleepStaging())) {
        m_bCompatible = 1;
        m_strChannel = m_pManager->GetChannelLabel(0, m_nChannel);
      }
    }
    m_nGroup = -1;
    m_strGroup.Empty();
  } else if (m_nSource == kSourceEvents && m_pManager->HasBodyPositionGroup()) {
    m_nChannel = -1;
    CString* names = nullptr;
    int* indexes = nullptr;
    m_pManager->GetBodyPositionGroups(&names, &indexes);
    const int groups = m_pManager->GetNumBodyPositionGroups();
    for (int i = 0; i < groups && names && indexes; ++i) {
      // The group is recognised by its name, and the index is then taken from this recording,
      // replacing the stored one.
      if (names[i] != m_strGroup) continue;
      m_nGroup = indexes[i];
      m_bCompatible = 1;
      break;
    }
  }
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleBpos::GetDescription(CString& description) {
  description = CString(KvtLoadString(kBposNameLabel)) + " " + m_strName + "\r\n";
  description += CString(KvtLoadString(kBposTypeLabel)) + " " + KvtLoadString(kBposName) + "\r\n";
  description += "\r\n";
  description += KvtLoadString(kBposCalculationLabel);
  if (m_nSource == kSourceMarkers) {
    description += KvtLoadString(kBposMarkerSource);
  } else if (m_nSource == kSourceChannel) {
    description += CString(KvtLoadString(kBposChannelSource)) + "\r\n";
    description += CString(KvtLoadString(kBposChannelLabel)) + ": " + m_strChannel + "\r\n";
    description += CString(KvtLoadString(kBposOverEpochLabel)) + ": " + KvtLoadString(m_bOverEpoch ? kBposYes : kBposNo);
  } else if (m_nSource == kSourceEvents) {
    description += CString(KvtLoadString(kBposEventSource)) + "\r\n";
    description += CString(KvtLoadString(kBposGroupLabel)) + ": " + m_strGroup;
  }
}

void CDedModuleBpos::GetValueText(CString& text, UINT step, int) {
  if (step >= m_frame.nDataLength) Report(__LINE__);
  // The code is an integer and must become a double for the %f below. Code 3 is shown as 3.000000
  // and a second in a pause as -1.000000.
  const double code = m_codes.Get(step);
  text.Format("%f", std::trunc(code * 1e6) / 1e6);
}

// ---- The graph window -------------------------------------------------------------------------------------------

int CDedModuleBpos::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int) {
  // The axis runs over second indexes: 3600 seconds give 0 to 3599. An empty trend gives 0 instead
  // of -1.
  const double last = m_frame.nDataLength ? m_frame.nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  // Reconfiguring keeps the window and does not hand it the names again; it goes on painting from
  // the table it was created with, which SetPositions sets aside for that reason.
  if (reconfigure && m_pWnd) {
    m_pWnd->SetXDataRange(0, last, 1);
    m_pWnd->SetValueBuffer(&m_codes);
    if (hScroll) {
      // Styles 30 and 31 differ in bit 0 alone, which goes with horizontal scrolling, so the style
      // is changed only where that bit is missing.
      if (!(m_pWnd->GetStyle() & 1)) m_pWnd->SetStyle(31);
      m_pWnd->SetHScrollOn(TRUE);
    }
    m_pWnd->SetStartTime(start);
    return 0;
  }
  DestroyGraphWindow();
  const int positions = static_cast<int>(m_names.size());
  // The window gets the address of the name array. Moving the vector into m_paintedNames keeps
  // that array in place, so the address stays valid when the table is replaced.
  m_pWnd = new CLPBposWnd(m_strName, "Bpos", positions, m_names.empty() ? nullptr : m_names.data());
  m_pWnd->SetStyle(hScroll ? 31 : 30);
  m_pWnd->SetXDataRange(0, last, 1);
  m_pWnd->SetStartTime(start);
  m_pWnd->SetAutoModeOn(FALSE);
  m_pWnd->SetValueBuffer(&m_codes);
  m_pWnd->SetNumYDataItem(static_cast<UINT>(positions));
  m_pWnd->SetColor(m_crColor);
  if (!m_pWnd->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL, rect, parent, kBposWindowId)) {
    // The other methods take a non-null m_pWnd for a usable window, so a failed one is dropped at
    // once. The result is 0 here too; m_pWnd tells whether there is a window.
    delete m_pWnd;
    m_pWnd = nullptr;
    return 0;
  }
  m_pWnd->SetHScrollOn(hScroll);
  m_pWnd->SetLargeFont(m_bLargeFont);
  m_pWnd->SetAlarmStatus(0);
  return 0;
}

void CDedModuleBpos::DestroyGraphWindow() {
  if (m_pWnd) {
    // The handle may already be gone, for instance with its parent window, while the object still
    // belongs to the module and has to be deleted.
    if (::IsWindow(m_pWnd->m_hWnd)) m_pWnd->DestroyWindow();
    delete m_pWnd;
    m_pWnd = nullptr;
  }
  // Nothing paints from the names of earlier tables any more.
  m_paintedNames.clear();
}

CRawBaseWnd* CDedModuleBpos::GetPlotWindow() { return m_pWnd; }

UINT CDedModuleBpos::PrGetXAxisPlacement(CDC*) { return m_pWnd ? m_pWnd->GetXAxisPlacement() : 0; }

// Neither the time scale nor the time mode is stored in the module, so a value set while there is
// no window is lost.
void CDedModuleBpos::SetTimeScale(float hours) {
  if (m_pWnd) m_pWnd->SetTimeScale(hours);
}

void CDedModuleBpos::SetTimeMode(int mode) {
  if (m_pWnd) m_pWnd->SetTimeMode(mode);
}

int CDedModuleBpos::GetValueTextWidth() { return m_pWnd ? m_pWnd->GetValueTextWidth() : 0; }

void CDedModuleBpos::SetLargeFont(int large) {
  // Kept even without a window, so that CreateGraphWindow can apply it to the next one.
  m_bLargeFont = large;
  if (m_pWnd) m_pWnd->SetLargeFont(large);
}
