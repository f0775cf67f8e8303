// The standard module's settings edited in its three-page property sheet: the settings handed to the
// sheet, the pages' answers taken over with the names the recording manager gives them, the window kind
// and the flags that follow from the display and the analysis chosen, and the calculation started anew when
// what it calculates has changed.
#include <memory>
#include <utility>

#include "liveplot/modules/stdmodule.h"
#include "liveplot/workspace/sigfilemanager.h"

namespace {

constexpr char kStdEditUnit[] = "StdModule";

// What the calculation rests on, compared before and after the sheet: the source and the analysis.
struct tagSTDCALCULATED {
  int nDataType;
  int nMontageIndex;
  int nChannelIndex;
  int nEventGroupIndex;
  std::vector<int> events;
  int nPropertyGroupIndex;
  std::vector<int> propertyEvents;
  int nPropertyIndex;
  tagSTDANALYSIS analysis;

  explicit tagSTDCALCULATED(const tagSTDSETTINGS& s)
      : nDataType(s.nDataType),
        nMontageIndex(s.nMontageIndex),
        nChannelIndex(s.nChannelIndex),
        nEventGroupIndex(s.nEventGroupIndex),
        events(s.events.indexes),
        nPropertyGroupIndex(s.nPropertyGroupIndex),
        propertyEvents(s.propertyEvents.indexes),
        nPropertyIndex(s.nPropertyIndex),
        analysis(s.analysis) {}
  bool operator==(const tagSTDCALCULATED&) const = default;
};

// The selected events of a group as the identification page gives them: each position's index with the
// name of the group's default event at that index (empty when the manager has none there).
tagINDEXEDNAMES StdSelectedEvents(CSigFileManager* manager, int group, int count, int (tagSTDMODIDEN::*event)(int) const,
                                  const tagSTDMODIDEN& page) {
  tagINDEXEDNAMES list;
  for (int position = 0; position < count; ++position) {
    const int index = (page.*event)(position);
    CString name;
    if (manager && group >= 0 && group < static_cast<int>(manager->GetNumEventGroups()) && index >= 0 &&
        index < static_cast<int>(manager->GetNumDefaultEventNames(group)))
      name = manager->GetDefaultEventName(group, index);
    list.indexes.push_back(index);
    list.names.push_back(name);
  }
  return list;
}

// Whether the manager offers group g.
bool StdHasGroup(const CSigFileManager* manager, int group) {
  return manager && group >= 0 && group < static_cast<int>(manager->GetNumEventGroups());
}

}  // namespace

int CStdModule::EditSettings(int graphIndex, int) {
  const tagSTDSETTINGS& s = m_settings;
  tagSTDMODSHEETARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = s.strName;
  args.strDescription = s.strDescription;
  args.nDataType = s.nDataType;
  args.nMontageIndex = s.nMontageIndex;
  args.nChannelIndex = s.nChannelIndex;
  args.nEventGroupIndex = s.nEventGroupIndex;
  args.events = s.events.indexes;
  args.nPropertyGroupIndex = s.nPropertyGroupIndex;
  args.propertyEvents = s.propertyEvents.indexes;
  args.nPropertyIndex = s.nPropertyIndex;
  args.analysis = s.analysis;
  args.nDisplayStyle = s.nDisplayStyle;
  args.strYUnit = s.strYUnit;
  args.scales = s.scales;
  args.nDecimals = s.nDecimals;
  args.crColor = s.crColor;
  args.alarm = s.limits;
  args.bFlash = s.bFlash;
  const tagSTDCALCULATED before(s);
  std::unique_ptr<CModDlgStdSheet> sheet = OpenModuleDialog<CModDlgStdSheet>(args, kStdEditUnit, __LINE__);
  if (!sheet) return 1;
  // The sheet's own result is not used: the identification page tells whether the user went on from it.
  sheet->DoModal();
  if (!sheet->GetPageIden().IsCompleted()) return 1;
  const int graphType = s.nGraphType;
  TakeOverSheet(*sheet);
  DeriveGraphType();
  // A window of the kind the graph no longer shows would stay behind in the view.
  if (m_settings.nGraphType != graphType) DestroyWindowOf(graphType);
  m_bCompatible = 1;
  m_bInitialized = 0;
  if (!(tagSTDCALCULATED(m_settings) == before)) SetCalcState(0);
  return 0;
}

void CStdModule::TakeOverSheet(const CModDlgStdSheet& sheet) {
  const tagSTDMODIDEN& iden = sheet.GetPageIden();
  const tagSTDMODDISP& disp = sheet.GetPageDisp();
  CSigFileManager* manager = m_pManager;
  tagSTDSETTINGS& s = m_settings;
  s.strName = iden.GetGraphName();
  s.strDescription = iden.GetDescription();
  s.nDataType = iden.GetDataType();

  // The source and its names.
  s.nMontageIndex = iden.GetMontageIndex();
  const int montages = manager ? 1 + static_cast<int>(manager->GetNumReformatedMontages()) : 0;
  if (s.nMontageIndex == -1)
    s.strMontageName.Empty();
  else if (s.nMontageIndex == 0 && montages > 0)
    s.strMontageName = manager->GetRecordingMontageName();
  else if (s.nMontageIndex > 0 && s.nMontageIndex < montages)
    s.strMontageName = manager->GetReformatedMontageName(static_cast<UINT>(s.nMontageIndex - 1));
  s.nChannelIndex = iden.GetChannelIndex();
  if (s.nChannelIndex >= 0 && s.nMontageIndex >= 0 && s.nMontageIndex < montages &&
      s.nChannelIndex < static_cast<int>(manager->GetNumChannels(s.nMontageIndex)))
    s.strChannelLabel = manager->GetChannelLabel(s.nMontageIndex, s.nChannelIndex);
  s.nEventGroupIndex = iden.GetEventGroupIndex();
  if (StdHasGroup(manager, s.nEventGroupIndex)) {
    s.strEventGroupName = manager->GetEventGroupName(s.nEventGroupIndex);
    s.SetGroupId(manager->GetEventGroupID(s.nEventGroupIndex));
  }
  s.events = StdSelectedEvents(manager, s.nEventGroupIndex, iden.GetEventCount(), &tagSTDMODIDEN::GetEvent, iden);
  s.nPropertyGroupIndex = iden.GetPropertyGroupIndex();
  if (StdHasGroup(manager, s.nPropertyGroupIndex)) {
    s.strPropertyGroupName = manager->GetEventGroupName(s.nPropertyGroupIndex);
    // The property's group is the one whose id the module keeps.
    s.SetGroupId(manager->GetEventGroupID(s.nPropertyGroupIndex));
  }
  s.propertyEvents = StdSelectedEvents(manager, s.nPropertyGroupIndex, iden.GetPropertyEventCount(),
                                       &tagSTDMODIDEN::GetPropertyEvent, iden);
  s.nPropertyIndex = iden.GetPropertyIndex();
  if (s.nPropertyIndex >= 0 && StdHasGroup(manager, s.nPropertyGroupIndex) &&
      s.nPropertyIndex < static_cast<int>(manager->GetNumGroupProperties(s.nPropertyGroupIndex)))
    s.strPropertyName = manager->GetGroupPropertyKey(s.nPropertyGroupIndex, s.nPropertyIndex);

  s.analysis = sheet.GetPageAnal();

  s.nDisplayStyle = disp.GetDisplayType();
  s.strYUnit = disp.GetYUnit();
  s.scales = static_cast<const tagDLGYSCALES&>(disp);
  s.nDecimals = disp.GetDecimals();
  s.crColor = disp.GetColor();
  s.limits = {disp.GetAlarmMax(), disp.GetAlarmMin(), disp.GetAlarmT1(), disp.GetAlarmT2()};
  s.bFlash = disp.GetFlashEnabled();
  // The alarm can be set up only in observer mode and for analyses other than event presence.
  if (!disp.IsAlarmEnabled()) s.nAlarmStatus = 0;
}

void CStdModule::DeriveGraphType() {
  tagSTDSETTINGS& s = m_settings;
  const tagSTDANALYSIS& a = s.analysis;
  const bool durations = a.nAnalysisType == kStdDuration, values = a.nAnalysisType == kStdValue;
  if (s.nDisplayStyle == kStdDigital) {
    s.nGraphType = kStdDigitalWindow;
    const bool pairs = (durations && a.nDurationMode == kStdDurationAll && a.nDurationStatistic == kStdMaxMin) ||
                       (durations && a.nDurationMode == kStdDurationWindow && a.nWindowDurationStatistic == kStdMaxMin) ||
                       (values && a.nValueMode == kStdValueWindow && a.nWindowValueStatistic == kStdMaxMin) ||
                       (values && a.nValueMode == kStdValueEpoch && a.nEpochValueStatistic == kStdMaxMin);
    s.bPairMode = pairs ? 1 : 0;
    s.scales = tagDLGYSCALES();
  } else if (a.nAnalysisType == kStdPresence) {
    s.nGraphType = kStdPresenceWindow;
    s.scales = tagDLGYSCALES();
  } else if (a.nDurationStatistic == kStdMaxMin || a.nWindowDurationStatistic == kStdMaxMin ||
             a.nWindowValueStatistic == kStdMaxMin || a.nEpochValueStatistic == kStdMaxMin) {
    // The analysis page reports -1 for the statistics of the analyses not chosen.
    s.nGraphType = kStdMaxMinWindow;
  } else {
    s.nGraphType = kStdTrendWindow;
    // Single event durations and individual property values are bars; every other trend a line.
    const bool single = (durations && a.nDurationMode == kStdDurationSingle) ||
                        (s.nDataType == kStdDataProperty && values && a.nValueMode == kStdValueIndividual);
    s.bOutline = single ? 0 : 1;
  }
  s.bEpochFlag = (a.nAnalysisType == kStdCount && a.nCountMode == kStdCountEpoch) ||
                         (a.nAnalysisType == kStdCount && a.nCountMode == kStdCountAverage && a.nCountUnit == kStdPerEpoch) ||
                         (values && a.nValueMode == kStdValueEpoch)
                     ? 1
                     : 0;
}
