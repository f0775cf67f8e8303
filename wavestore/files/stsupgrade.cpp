// The upgrade of status data written by older versions of the system: the static steps of CIntStsFile that
// every reader of status data runs on what it has read (PatchStsInfo), and that the group templates of the
// processing part run on old groups. Each step recognises data it has already upgraded and leaves it alone.
//
// Steps that change a group's event properties put a copy of the group, and copies of its events, in the
// places of the old ones and delete the old ones: pointers to those groups and events taken before the
// upgrade are not valid afterwards.
#include "wavestore/files/intstsfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Identifiers the upgrade gives or looks for, beside the well-known ones of StsGroupId.
namespace Id {
constexpr char kDetFreqDetection[] = "3043C123-5BA0-45AC-BB8A-15508A89B917";
constexpr char kAmepDuepDetection[] = "E71D816D-D7AC-44A5-BFD5-839DA8BEC476";
constexpr char kDetFreqSection[] = "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D";
constexpr char kTriggerDetection[] = "63544DA0-06A1-41FF-83D1-F29FC461A626";
constexpr char kRhythmicDetection[] = "7964574F-B07A-4C90-9E8C-D67987F2C1CD";
constexpr char kRhythmicSection[] = "CA3503F6-A310-428B-8EC1-BC9CE237A45C";
constexpr char kHalfWaveEegState[] = "BC131598-1F0C-434F-9535-E22388E3C7AE";
constexpr char kHalfWaveEegStateSection[] = "C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F";
constexpr char kHalfWaveDerivative[] = "6F69D0AB-5C98-496C-81F7-577C816CFF6F";
constexpr char kHalfWave[] = "D9CC7293-33EC-4090-8AE7-740D9A074B11";
constexpr char kHalfWaveSection[] = "232B1F0E-D9CB-4307-A22D-DA11A500A484";
constexpr char kSeizureDetection[] = "75FE095C-4CB8-4EC5-95D5-D7CD26FBFC5C";
constexpr char kSeizureSection[] = "F902F02B-C627-4CD4-8EA4-5FCA871CC3E0";
constexpr char kScheduledSection[] = "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7";
constexpr char kAmplitudeMark[] = "6364BEB1-8A23-44E7-B88C-7D4215798BF4";
constexpr char kLegMovementsPlm[] = "59F36BAB-4E6B-4A8C-9497-921D9B52DCB1";
constexpr char kLegMovements[] = "A34936D9-C413-4D2A-96BD-191F064DA64D";
constexpr char kSpindles[] = "258EE925-A6B1-11d1-8B40-008029ED91B7";
constexpr char kHeartRateFirst[] = "6A163030-677E-4A2C-8837-807FC1D22977";
constexpr char kHeartRateLater[] = "DBD37A8A-B0C4-4133-ABFC-22EE12224674";
// Processing sections other than those paired above.
constexpr char kProcessingSection1[] = "68CAE007-8464-4ff4-B33D-2BB8B13B5A68";
constexpr char kProcessingSection2[] = "5D9F7244-502D-494c-8288-E5275C75AA4C";
constexpr char kAccessSeven[] = "84ADC1B5-45A8-4264-9AB9-F4B33127019A";
}  // namespace Id

constexpr COLORREF kSampleSectionColor = 0x00FF00;
constexpr UINT kNoChannel = 0xFFFFFFFF;
constexpr UINT kEventChannel = 0xFFFFFFFE;

CStatusGroup* GroupAt(const CObArray& groups, INT_PTR i) { return static_cast<CStatusGroup*>(groups.GetAt(i)); }
CStatusItem* ItemAt(const CStatusItemArray& items, INT_PTR i) { return static_cast<CStatusItem*>(items.GetAt(i)); }

bool IdIs(const CStatusGroup* group, LPCSTR id) { return group->GetGroupID().CompareNoCase(id) == 0; }
bool IdIsExactly(const CStatusGroup* group, LPCSTR id) { return group->GetGroupID().Compare(id) == 0; }
bool NameIs(const CStatusGroup* group, std::initializer_list<LPCSTR> names) {
  return std::any_of(names.begin(), names.end(), [&](LPCSTR name) { return group->GetGroupName().Compare(name) == 0; });
}

bool HasGroupKey(const CStatusGroup* group, LPCSTR key) {
  for (int i = 0; i < group->GetGroupNumProperties(); ++i)
    if (group->GetGroupPropertyKeyAt(i).CompareNoCase(key) == 0) return true;
  return false;
}
bool HasEventKey(const CStatusGroup* group, LPCSTR key) {
  for (int i = 0; i < group->GetNumProperties(); ++i)
    if (group->GetPropertyKeyAt(i).CompareNoCase(key) == 0) return true;
  return false;
}
bool HasGroupKeys(const CStatusGroup* group, std::initializer_list<LPCSTR> keys) {
  return std::all_of(keys.begin(), keys.end(), [&](LPCSTR key) { return HasGroupKey(group, key); });
}
bool HasEventKeys(const CStatusGroup* group, std::initializer_list<LPCSTR> keys) {
  return std::all_of(keys.begin(), keys.end(), [&](LPCSTR key) { return HasEventKey(group, key); });
}
bool IsTriggerDetection(const CStatusGroup* group) {
  return HasGroupKeys(group, {"DetChan", "DetAlwOn"}) &&
         (HasGroupKey(group, "DigitalTrig") || HasGroupKey(group, "AnalogTrig"));
}

// The identifier that the rules give a group of a file without identifiers (null: none applies, the group
// stays user-defined) and, for a detection with a processing section, the section's identifier.
// heartRateGroups counts the groups that the heart-rate rule has already named.
LPCSTR IdentifyGroup(const CStatusGroup* g, int& heartRateGroups, LPCSTR& sectionId) {
  sectionId = nullptr;
  const UINT type = g->GetGroupType();
  const UINT extent = g->GetGroupExtent();
  if (type == 0) {
    if (NameIs(g, {"Discontinuity", "Physical Break"})) return StsGroupId::kRecordingStart;
  } else if (type == 1) {
    if (NameIs(g, {"Sample Section"})) return StsGroupId::kSampleSection;
    if (NameIs(g, {"Calibration Section"})) return StsGroupId::kCalibrationSection;
    if (NameIs(g, {"Push Button Section", "PushButton Section"})) return StsGroupId::kPushButtonSection;
    if (NameIs(g, {"Scheduled Section"})) return Id::kScheduledSection;
  } else if (type == 2 && extent == 0) {
    if (NameIs(g, {"Push Button Detection", "PushButton Detection"})) return StsGroupId::kPushButtonDetection;
    if (IsTriggerDetection(g)) return Id::kTriggerDetection;
    if (g->GetGroupNumProperties() > 0 && HasGroupKeys(g, {"DetFreq", "MaxCoVar"})) {
      sectionId = Id::kDetFreqSection;
      return Id::kDetFreqDetection;
    }
    if (g->GetGroupNumProperties() == 0 && HasEventKeys(g, {"Amep", "Duep"})) {
      sectionId = Id::kDetFreqSection;
      return Id::kAmepDuepDetection;
    }
    if (HasGroupKeys(g, {"Rhythmic", "MultSpk", "SpkAmpThr"})) {
      sectionId = Id::kRhythmicSection;
      return Id::kRhythmicDetection;
    }
    if (HasEventKeys(g, {"DurHw1", "AmpHw1"})) {
      if (HasEventKey(g, "EegState")) {
        sectionId = Id::kHalfWaveEegStateSection;
        return Id::kHalfWaveEegState;
      }
      sectionId = Id::kHalfWaveSection;
      return HasEventKey(g, "DerPts") ? Id::kHalfWaveDerivative : Id::kHalfWave;
    }
    if (HasEventKeys(g, {"SeizTemplAmpEpoch", "SeizTemplFreqEpoch", "SeizTemplCoefVar"})) {
      sectionId = Id::kSeizureSection;
      return Id::kSeizureDetection;
    }
  } else if (type == 3 && extent == 0) {
    if (NameIs(g, {"Annotation"})) return StsGroupId::kAnnotation;
    if (NameIs(g, {"Bookmarks"})) return StsGroupId::kBookmark;
    if (NameIs(g, {"Traces as Observed"})) return StsGroupId::kTracesAsObserved;
    if (NameIs(g, {"Calibration Label"})) return StsGroupId::kCalibrationLabel;
    if (IsTriggerDetection(g)) return Id::kTriggerDetection;
    if (HasEventKeys(g, {"MaxAbsAmp", "Sens"})) return Id::kAmplitudeMark;
    if (HasEventKeys(g, {"RWidth", "QRSAmp"})) return StsGroupId::kExtrasystole;
  } else if (type == 3 && extent == 1) {
    if (HasGroupKeys(g, {"EVTLEN", "APNPER", "HYPPER"}))
      return g->GetGroupName().Find("_PAP") >= 0 ? StsGroupId::kRespiratoryDetectionPap
                                                  : StsGroupId::kRespiratoryDetection;
    if (HasGroupKey(g, "MINDUR") && (HasGroupKey(g, "THRESHOLD") || HasGroupKey(g, "BASELINEWINDUR")))
      return StsGroupId::kDesaturation;
    if (HasGroupKeys(g, {"LMMinDur", "LMMaxDur", "MinInterMovInterv"}))
      return HasGroupKey(g, "PLMDetChan") ? Id::kLegMovementsPlm : Id::kLegMovements;
    if (HasGroupKeys(g, {"SPNPWRTHR", "MINSPNDUR", "ARTREJTHR"})) return Id::kSpindles;
    if (HasEventKeys(g, {"Mean", "STD", "NumberOfRR"})) return heartRateGroups++ == 0 ? Id::kHeartRateFirst
                                                                                       : Id::kHeartRateLater;
  } else if (type == 4 && extent == 1) {
    if (HasGroupKey(g, "EpochLength")) return StsGroupId::kSleepStages;
  } else if (type == 5 && extent == 1) {
    if (NameIs(g, {"Hyperventilation"})) return StsGroupId::kHyperventilation;
    if (NameIs(g, {"Post Hyperventilation"})) return StsGroupId::kPostHyperventilation;
  }
  return nullptr;
}

// Puts a copy of the group, changed by `change`, in the group's place, and copies of the group's events,
// pointed to the new group and then changed by `changeItem`, in the places of the old events; deletes the
// old group and events. The copies carry every old property value in its old place: new keys go last.
template <class GroupChange, class ItemChange>
void ReplaceGroupAndItems(CObArray& groups, INT_PTR index, CStatusItemArray& items, GroupChange change,
                          ItemChange changeItem) {
  CStatusGroup* old = GroupAt(groups, index);
  CStatusGroup* group = new CStatusGroup(*old);
  change(*group);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    CStatusItem* item = ItemAt(items, i);
    if (item->GetGroup() != old) continue;
    CStatusItem* copy = new CStatusItem(*item);
    copy->SetGroup(group);
    changeItem(*item, *copy);
    items.SetAt(i, copy);
    delete item;
  }
  groups.SetAt(index, group);
  delete old;
}

INT_PTR FindGroup(const CObArray& groups, LPCSTR id, bool exactly) {
  for (INT_PTR i = 0; i < groups.GetSize(); ++i)
    if (exactly ? IdIsExactly(GroupAt(groups, i), id) : IdIs(GroupAt(groups, i), id)) return i;
  return -1;
}

// The number at the start of a text ("12.5 s" gives 12.5), leading blanks skipped; 0 when there is none.
// Read in the "C" convention whatever the process's locale, as the text was written.
float LeadingNumber(LPCSTR text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  float value = 0;
  auto result = std::from_chars(text, text + std::strlen(text), value);
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

// Records per second of recording montage 0 over the screen's pixels per millimetre, halved; 0 when the
// montage or its record length is missing.
float TimeScaleFactor(const CPhysicalMontage* montage) {
  if (!montage || montage->GetNumRecordingMontages() == 0) return 0;
  const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
  if (!recording || recording->GetSamplesRecord() == 0) return 0;
  float recordsPerSecond = static_cast<float>(recording->GetBaseFrequency()) /
                           static_cast<float>(recording->GetSamplesRecord());
  return recordsPerSecond / KvtGetLogPixelsX() / 2.0f;
}

// The time scale of an old bookmark, t, as the current one: the even number 2 x ceil(t x F + 0.5) computed
// in single precision; empty when t or F is 0.
CString ConvertTimeScale(LPCSTR oldValue, float factor) {
  float t = LeadingNumber(oldValue);
  if (t == 0 || factor == 0) return CString();
  float doubled = 2.0f * std::ceil(t * factor + 0.5f);
  // A damaged value must not overflow the conversion to an integer (the largest float below 2^31).
  constexpr float kLimit = 2147483520.0f;
  if (!std::isfinite(doubled)) return CString();
  doubled = std::clamp(doubled, -kLimit, kLimit);
  CString text;
  text.Format("%d", static_cast<int>(doubled));
  return text;
}

}  // namespace

BOOL CIntStsFile::PatchStsInfo(CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                               CCalibration* calibration, CObArray& groups, CStatusItemArray& items,
                               WORD version) {
  PatchGroupIDs(groups);
  PatchGroupProperties(groups);
  PatchGroupQualifiers(groups);
  PatchPatientSex(patient);
  PatchStageEventProperties(groups, items);
  PatchBookmarkEventProperties(groups, items, montage);
  PatchSectionEvents(groups, items, calibration ? calibration->GetTrueFrequency() : 0.0);
  return TRUE;
}

CStatusGroup* CIntStsFile::FindCorrespPrcSecGroup(const CObArray& groups, LPCSTR detectionName) {
  const CString name(detectionName ? detectionName : "");
  int at = name.Find("Detection");
  if (at < 0) return nullptr;
  const CString sectionName = name.Left(at) + "Section";
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(groups, i);
    if (group->GetGroupType() == 1 && group->GetGroupName().Compare(sectionName) == 0 &&
        group->GetGroupName().Compare(name) != 0)
      return group;
  }
  return nullptr;
}

BOOL CIntStsFile::PatchGroupIDs(CObArray& groups) {
  // An identifier on the first group marks a file whose groups are identified already.
  if (groups.GetSize() == 0 || !GroupAt(groups, 0)->GetGroupID().IsEmpty()) return TRUE;
  int heartRateGroups = 0;
  // Processing sections are named after the pass, so that a section stored after its detection is not
  // made user-defined again when its own turn comes.
  std::vector<std::pair<CStatusGroup*, LPCSTR>> sections;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(groups, i);
    group->SetGroupID(StsGroupId::kUserDefined);
    LPCSTR sectionId = nullptr;
    if (LPCSTR id = IdentifyGroup(group, heartRateGroups, sectionId)) group->SetGroupID(id);
    if (sectionId)
      if (CStatusGroup* section = FindCorrespPrcSecGroup(groups, group->GetGroupName()))
        sections.emplace_back(section, sectionId);
  }
  for (auto& [section, id] : sections) section->SetGroupID(id);
  return TRUE;
}

BOOL CIntStsFile::PatchGroupProperties(CObArray& groups) {
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(groups, i);
    while (group->DeleteGroupProperty("")) {
    }
    if (IdIsExactly(group, StsGroupId::kCalibrationLabel) && group->GetGroupChannelType() == kNoChannel)
      group->SetGroupChannelAndType("", kEventChannel);
    if (IdIsExactly(group, StsGroupId::kAnnotation)) {
      // AddGroupProperty leaves a key that is there, whatever its value.
      group->AddGroupProperty("ETEST_END", GetGroupPropertyDesc(group->GetGroupID(), "ETEST_END"), "E-Test End");
      group->AddGroupProperty("SPLIT_NIGHT", GetGroupPropertyDesc(group->GetGroupID(), "SPLIT_NIGHT"),
                              "Split-Night Marker");
    }
    if (IdIs(group, StsGroupId::kSleepStages))
      group->AddGroupProperty("Type", "Type of Staging: Adult or Neonatal Sleep Stage", "Adult");
  }
  static const LPCSTR kProcessingSections[] = {Id::kProcessingSection1, Id::kProcessingSection2,
                                               Id::kRhythmicSection,     Id::kSeizureSection,
                                               Id::kDetFreqSection,        Id::kHalfWaveSection,
                                               Id::kHalfWaveEegStateSection};
  auto namesFromList = [](CStatusGroup* group) {
    if (group->GetGroupEventNameType() != 1) group->SetGroupEventNameType(1);
  };
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(groups, i);
    if (IdIs(group, StsGroupId::kAnnotation) || IdIs(group, StsGroupId::kCalibrationLabel)) {
      namesFromList(group);
    } else if (IdIs(group, StsGroupId::kTracesAsObserved)) {
      group->SetGroupAccess(4);
      namesFromList(group);
    } else if (std::any_of(std::begin(kProcessingSections), std::end(kProcessingSections),
                           [&](LPCSTR id) { return IdIs(group, id); })) {
      group->SetGroupAccess(7);
    } else if (IdIs(group, StsGroupId::kBookmark)) {
      group->SetGroupAccess(6);
      namesFromList(group);
    } else if (IdIs(group, Id::kAccessSeven)) {
      group->SetGroupAccess(7);
      while (group->GetNumDefaultEventNames() > 0) group->DeleteDefaultEventAt(group->GetNumDefaultEventNames() - 1);
      group->SetGroupEventNameType(0);
    }
  }
  return TRUE;
}

BOOL CIntStsFile::PatchGroupQualifiers(CObArray& groups) {
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(groups, i);
    if ((group->GetGroupType() == 1 && group->GetGroupFlags() > 1) ||
        (group->GetGroupType() == 2 && group->GetGroupFlags() != 0))
      group->SetGroupFlags(0);
  }
  return TRUE;
}

BOOL CIntStsFile::PatchPatientSex(CPatientInfo* patient) {
  if (patient && patient->GetSex() > 2) patient->SetSex(0);
  return TRUE;
}

void CIntStsFile::PatchStageEventProperties(CObArray& groups, CStatusItemArray& items) {
  INT_PTR index = FindGroup(groups, StsGroupId::kSleepStages, true);
  if (index < 0 || HasEventKey(GroupAt(groups, index), "Stage1")) return;
  ReplaceGroupAndItems(
      groups, index, items, [](CStatusGroup& group) { group.AddProperty("Stage1", "Sleep stage1 (int)"); },
      [](const CStatusItem&, CStatusItem& item) { item.SetPropertyValueAt("Stage1", "9"); });
}

void CIntStsFile::PatchBookmarkEventProperties(CObArray& groups, CStatusItemArray& items,
                                               const CPhysicalMontage* montage) {
  INT_PTR index = FindGroup(groups, StsGroupId::kBookmark, false);
  if (index < 0) return;
  const CStatusGroup* old = GroupAt(groups, index);
  const bool hasFilters = HasEventKey(old, "LFperType");
  const bool hasSpeed = HasEventKey(old, "MMSec");
  const bool hasType = HasEventKey(old, "Type");
  const bool hasGrids = HasEventKey(old, "Grids");
  if (hasFilters && hasSpeed && hasType && hasGrids) return;
  const bool hasTimeScale = HasEventKey(old, "TimeScale");
  const float factor = hasSpeed ? 0.0f : TimeScaleFactor(montage);

  auto addKeys = [&](CStatusGroup& group) {
    auto add = [&](LPCSTR key) { group.AddProperty(key, GetGroupPropertyDesc(group.GetGroupID(), key)); };
    if (!hasFilters)
      for (LPCSTR key : {"LFperType", "HFperType", "NOTCHperType", "CurentSelType", "FilterperChan", "LFperChan",
                         "HFperChan", "NOTCHperChan"})
        add(key);
    if (!hasSpeed) add("MMSec");
    if (!hasType) add("Type");
    if (!hasGrids) add("Grids");
  };
  // The eight filter values of a bookmark without them are the empty values that SetGroup gave it.
  auto fillValues = [&](const CStatusItem& before, CStatusItem& item) {
    if (!hasSpeed) {
      item.SetPropertyValueAt("MMSec", "1");
      // Only a bookmark group that has time scales gets them converted.
      if (hasTimeScale)
        item.SetPropertyValueAt("TimeScale", ConvertTimeScale(before.GetPropertyValueAt("TimeScale"), factor));
    }
    if (!hasType) item.SetPropertyValueAt("Type", item.GetName().Find('2') >= 0 ? "2" : "1");
    if (!hasGrids) {
      CString grids('F', static_cast<int>(std::strlen(before.GetPropertyValueAt("Channels"))));
      item.SetPropertyValueAt("Grids", grids);
    }
  };
  ReplaceGroupAndItems(groups, index, items, addKeys, fillValues);
}

void CIntStsFile::PatchSectionEvents(CObArray& groups, CStatusItemArray& items, double trueFrequency) {
  if (groups.GetSize() == 0) return;
  INT_PTR index = FindGroup(groups, StsGroupId::kSampleSection, false);
  CStatusGroup* sampleGroup;
  if (index >= 0) {
    sampleGroup = GroupAt(groups, index);
    sampleGroup->SetGroupVisibility(0);
  } else {
    LPCSTR id = StsGroupId::kSampleSection;
    sampleGroup = new CStatusGroup(id, GetDefaultGroupName(id), GetDefaultGroupDesc(id), 1, 0, 1, kNoChannel, "",
                                   kSampleSectionColor, 0, 0, 0);
    groups.Add(sampleGroup);
  }

  std::vector<CStatusItem*> starts, sections;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    CStatusItem* item = ItemAt(items, i);
    const CStatusGroup* group = item->GetGroup();
    if (!group) continue;
    if (group->GetGroupType() == 0) starts.push_back(item);
    if (group->GetGroupType() == 1) sections.push_back(item);
    if (group == sampleGroup) item->SetVisibility(0);
  }
  // Sections end at a sample time that follows from the sampling frequency; without one none are made.
  if (!(trueFrequency > 0)) return;

  // Each recording start begins a stretch that ends before the next start; the last one runs to the end of
  // the latest section. A stretch gets one hidden sample-section event covering it exactly; the sample
  // sections (and, in a stretch from sample 0, the calibration sections) lying inside a stretch that had
  // none give way to it. A section can lie inside one stretch only, so it is deleted once.
  std::set<CStatusItem*> covered;
  for (size_t i = 0; i < starts.size(); ++i) {
    const CStatusItem* start = starts[i];
    const LONG begin = start->GetBeginSample();
    LONG end;
    if (i + 1 < starts.size()) {
      end = starts[i + 1]->GetBeginSample() - 1;
    } else {
      end = begin;
      for (const CStatusItem* section : sections) end = std::max(end, section->GetEndSample());
      if (end == begin) continue;
    }
    // Two starts at one sample leave no stretch between them.
    if (end < begin) continue;
    bool done = false;
    for (CStatusItem* section : sections) {
      const CStatusGroup* group = section->GetGroup();
      if (!IdIs(group, StsGroupId::kSampleSection) && !(begin == 0 && IdIs(group, StsGroupId::kCalibrationSection)))
        continue;
      if (section->GetBeginSample() == begin && section->GetEndSample() == end) {
        done = true;
        break;
      }
      if (section->GetBeginSample() >= begin && section->GetEndSample() <= end) covered.insert(section);
    }
    if (done) continue;
    CSDateTime endTime = start->GetBeginTime() + CSTimeSpan((static_cast<double>(end) - begin) / trueFrequency);
    items.Insert(new CStatusItem(sampleGroup, begin, start->GetBeginTime(), end, endTime, "", "", "",
                                 kSampleSectionColor, 0));
  }
  for (INT_PTR i = items.GetSize() - 1; i >= 0; --i) {
    CStatusItem* item = ItemAt(items, i);
    if (covered.count(item)) {
      items.RemoveAt(i);
      delete item;
    }
  }
}
