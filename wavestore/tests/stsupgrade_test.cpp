/*
 * Checks the steps that bring old status data up to date: group identifiers, properties, flags and
 * patient sex, then stage and bookmark events, then sample sections. Many tests fill an StsData,
 * run one CIntStsFile step on its arrays and read the result back by index, because a step may
 * replace the objects that were put in. Later steps look groups up by identifier, so their tests
 * set it by hand, while the last tests run the chain from names and keys. Equal stored bytes
 * before and after a second run show that upgraded data is left alone.
 */
#include "wavestore/files/intstsfile.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

#include "archivebytes.h"
#include "montagetest.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "stsfixture.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;

namespace {

// The expected identifier for groups that no rule recognises. The near misses in the tables below
// end with it.
constexpr char kUpgradeUser[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
constexpr UINT kNoChannel = 0xFFFFFFFF;

using Keys = std::vector<LPCSTR>;

// The status data the upgrade works on: groups in file order and events in sample order, both owned.
struct StsData {
  CObArray groups;
  CStatusItemArray items;
  StsData() = default;
  // A copy would share the pointers, and both destructors would delete the same objects.
  StsData(const StsData&) = delete;
  ~StsData() {
    // Events refer to their group, so they go while the groups still exist.
    for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items.GetAt(i);
    for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups.GetAt(i);
  }
  CStatusGroup* Group(INT_PTR i) const { return static_cast<CStatusGroup*>(groups.GetAt(i)); }
  CStatusItem* Item(INT_PTR i) const { return static_cast<CStatusItem*>(items.GetAt(i)); }

  // A group as an old file holds it: no identifier unless given, visible, free event names.
  // A recording-start group with one start at each sample.
  CStatusGroup* AddStarts(std::vector<LONG> samples) {
    CStatusGroup* group = AddGroup("Start", 0, 0, {}, {}, "6F80B696-F252-4D4E-8B70-CCBBA0AB2374");
    for (LONG sample : samples) AddItem(group, sample, sample);
    return group;
  }
  CStatusGroup* AddGroup(LPCSTR name, UINT type, UINT extent, const Keys& groupKeys = {},
                         const Keys& eventKeys = {}, LPCSTR id = "") {
    CStatusGroup* group = new CStatusGroup(id, name, "", type, 0, extent, kNoChannel, "", 0x0000FF, 0, 1, 0);
    for (LPCSTR key : groupKeys) group->AddGroupProperty(key, "", "");
    for (LPCSTR key : eventKeys) group->AddProperty(key, "");
    groups.Add(group);
    return group;
  }
  // An event at seconds = samples / 256 from a fixed start.
  CStatusItem* AddItem(CStatusGroup* group, LONG begin, LONG end, LPCSTR name = "") {
    CStatusItem* item = new CStatusItem(group, begin, Time(begin), end, Time(end), "", name, "", 0x0000FF, 1);
    // Insert files the event by its begin sample, whatever the order of the calls: a start at 1000
    // added before an event at 300 still comes after it.
    items.Insert(item);
    return item;
  }
  static CSDateTime Time(LONG sample) {
    // At 256 samples per second, sample 7680 lies 30 seconds after the start, at 22:00:30.
    // Dividing by 256.0 keeps the fractions, so sample 128 is 0.5 seconds and not 0.
    CSDateTime start;
    start.Set(2024, 3, 1, 22, 0, 0, 0);
    return start + CSTimeSpan(sample / 256.0);
  }
  // Everything the data holds, as the status file stores it.
  void Serialize(CArchive& ar) {
    groups.Serialize(ar);
    items.Serialize(ar);
  }
  // The bytes cover the stored fields and the order of both arrays, so comparing two of them finds
  // changes that the single checks do not look at.
  Bytes Stored() { return StoreData(*this); }
};

class StsUpgrade : public ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
    TestUserRoot::Get();
  }
};

std::vector<std::string> EventKeys(const CStatusGroup* group) {
  std::vector<std::string> keys;
  for (int i = 0; i < group->GetNumProperties(); ++i) keys.emplace_back(group->GetPropertyKeyAt(i));
  return keys;
}
// Value i belongs to key i of the event's group, so this list reads in step with EventKeys.
std::vector<std::string> Values(const CStatusItem* item) {
  std::vector<std::string> values;
  for (int i = 0; i < item->GetNumProperties(); ++i) values.emplace_back(item->GetPropertyValueAt(i));
  return values;
}

// ---- Step 1: identifiers ------------------------------------------------------------------------------

TEST_F(StsUpgrade, IdentifiersByNameAndKeys) {
  // Each row becomes the only group of its data. Matching and near-miss rows together fix a rule:
  // DetChan and DetAlwOn alone are not enough, and a trigger key such as AnalogTrig or DigitalTrig
  // is needed as well.
  struct Case {
    // Type and extent choose the rules that apply: EpochLength identifies a group of type 4 with
    // extent 1, but not with extent 0.
    UINT type, extent;
    // The name x matches no rule, so those rows are decided by their keys. Resp_PAP and Resp_pap
    // have the same keys and get different identifiers, so the letter case of the name counts
    // there too.
    LPCSTR name;
    // Keys match in any letter case, and more keys can mean another group: DurHw1 with AmpHw1
    // gives D9CC7293, DerPts added gives 6F69D0AB, and EegState on top gives BC131598. The richer
    // sets must therefore win over the plain one.
    Keys groupKeys, eventKeys;
    LPCSTR id;
  } cases[] = {
      {0, 0, "Discontinuity", {}, {}, "6F80B696-F252-4D4E-8B70-CCBBA0AB2374"},
      {0, 1, "Physical Break", {}, {}, "6F80B696-F252-4D4E-8B70-CCBBA0AB2374"},
      {0, 0, "discontinuity", {}, {}, kUpgradeUser},  // names compare exactly
      {1, 1, "Sample Section", {}, {}, "3B105C44-0417-4B59-9B0A-5E6AC9291806"},
      {1, 0, "Calibration Section", {}, {}, "566C42BA-7D61-4E14-B164-A6C0E292EA63"},
      {1, 1, "PushButton Section", {}, {}, "8115D6F8-FD9B-4673-AA6D-59B7369F162F"},
      {1, 1, "Scheduled Section", {}, {}, "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7"},
      {2, 0, "Push Button Detection", {}, {}, "5417524E-7EDD-4E6F-911A-224C22D744EE"},
      {2, 0, "x", {"detchan", "DETALWON", "AnalogTrig"}, {}, "63544DA0-06A1-41FF-83D1-F29FC461A626"},
      {2, 0, "x", {"DetChan", "DetAlwOn"}, {}, kUpgradeUser},
      {2, 0, "x", {"MaxCoVar", "DetFreq"}, {}, "3043C123-5BA0-45AC-BB8A-15508A89B917"},
      {2, 0, "x", {}, {"Duep", "Amep"}, "E71D816D-D7AC-44A5-BFD5-839DA8BEC476"},
      {2, 0, "x", {"Other"}, {"Amep", "Duep"}, kUpgradeUser},  // only without group properties
      {2, 0, "x", {"Rhythmic", "MultSpk", "SpkAmpThr"}, {}, "7964574F-B07A-4C90-9E8C-D67987F2C1CD"},
      {2, 0, "x", {}, {"DurHw1", "AmpHw1", "EegState", "DerPts"}, "BC131598-1F0C-434F-9535-E22388E3C7AE"},
      {2, 0, "x", {}, {"DurHw1", "AmpHw1", "DerPts"}, "6F69D0AB-5C98-496C-81F7-577C816CFF6F"},
      {2, 0, "x", {}, {"DurHw1", "AmpHw1"}, "D9CC7293-33EC-4090-8AE7-740D9A074B11"},
      {2, 0, "x", {}, {"DurHw1", "SeizTemplAmpEpoch", "SeizTemplFreqEpoch", "SeizTemplCoefVar"},
       "75FE095C-4CB8-4EC5-95D5-D7CD26FBFC5C"},
      {2, 1, "x", {}, {"DurHw1", "AmpHw1"}, kUpgradeUser},  // detections of extent 0 only
      {3, 0, "Annotation", {}, {}, "99E65CBA-9E82-417A-90A7-B398116464A2"},
      {3, 0, "Bookmarks", {}, {}, "8D1996CC-55A2-41B7-9477-839A46DE2ABE"},
      {3, 0, "Traces as Observed", {}, {}, "1A81FC5E-4022-44FF-9ABC-483925EF8D19"},
      {3, 0, "Calibration Label", {}, {}, "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE"},
      {3, 0, "x", {"DetChan", "DetAlwOn", "DigitalTrig"}, {}, "63544DA0-06A1-41FF-83D1-F29FC461A626"},
      {3, 0, "x", {}, {"MaxAbsAmp", "Sens"}, "6364BEB1-8A23-44E7-B88C-7D4215798BF4"},
      {3, 0, "x", {}, {"RWidth", "QRSAmp"}, "B84BF696-41A1-4E8A-BD4C-F392438EBCCA"},
      {3, 1, "Annotation", {}, {}, kUpgradeUser},  // annotations of extent 0 only
      {3, 1, "Resp_PAP", {"EVTLEN", "APNPER", "HYPPER"}, {}, "E3A05804-7216-48B6-8A42-A6DCFB4F316A"},
      {3, 1, "Resp_pap", {"EVTLEN", "APNPER", "HYPPER"}, {}, "D8E7DF46-3544-41CB-9DE2-2515CE21DF00"},
      {3, 1, "x", {"MINDUR", "BASELINEWINDUR"}, {}, "5ACE8890-EB72-40CC-A12A-DA69F21E973A"},
      {3, 1, "x", {"MINDUR"}, {}, kUpgradeUser},
      {3, 1, "x", {"LMMinDur", "LMMaxDur", "MinInterMovInterv", "PLMDetChan"}, {},
       "59F36BAB-4E6B-4A8C-9497-921D9B52DCB1"},
      {3, 1, "x", {"LMMinDur", "LMMaxDur", "MinInterMovInterv"}, {}, "A34936D9-C413-4D2A-96BD-191F064DA64D"},
      {3, 1, "x", {"SPNPWRTHR", "MINSPNDUR", "ARTREJTHR"}, {}, "258EE925-A6B1-11d1-8B40-008029ED91B7"},
      {3, 1, "x", {}, {"Mean", "STD", "NumberOfRR"}, "6A163030-677E-4A2C-8837-807FC1D22977"},
      {4, 1, "x", {"EpochLength"}, {}, "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C"},
      {4, 0, "x", {"EpochLength"}, {}, kUpgradeUser},
      {5, 1, "Hyperventilation", {}, {}, "725824B1-4822-40CA-A017-F4B7E4D06D28"},
      {5, 1, "Post Hyperventilation", {}, {}, "20E29563-73B4-4B07-BD29-1E7B724DE98D"},
  };
  for (const Case& c : cases) {
    // Fresh data for each row, since the outcome depends on the neighbours: one group with an
    // identifier stops the step, and a second heart-rate group gets another identifier than the
    // first.
    StsData data;
    data.AddGroup(c.name, c.type, c.extent, c.groupKeys, c.eventKeys);
    CIntStsFile::PatchGroupIDs(data.groups);
    EXPECT_STREQ(data.Group(0)->GetGroupID(), c.id) << "type " << c.type << ", extent " << c.extent << ", " << c.name;
  }
  EXPECT_EQ(Reports(), 0);
}

// One identifier in the data is enough for the step to leave the groups as they are. By name the
// second group would get 8D1996CC, but it stays as it came because of its neighbour.
TEST_F(StsUpgrade, IdentifiedFilesKeepTheirIdentifiers) {
  StsData data;
  data.AddGroup("Annotation", 3, 0, {}, {}, "6f80b696-f252-4d4e-8b70-ccbba0ab2374");
  data.AddGroup("Bookmarks", 3, 0);
  CIntStsFile::PatchGroupIDs(data.groups);
  EXPECT_STREQ(data.Group(0)->GetGroupID(), "6f80b696-f252-4d4e-8b70-ccbba0ab2374");
  EXPECT_STREQ(data.Group(1)->GetGroupID(), "");
}

TEST_F(StsUpgrade, ProcessingSectionsFollowTheirDetection) {
  // A pass that names groups as it meets them would know the detection in time in just one of
  // these orders, so both are run.
  for (bool sectionFirst : {true, false}) {
    StsData data;
    if (sectionFirst) data.AddGroup("Spike Section", 1, 1);
    data.AddGroup("Spike Detection", 2, 0, {}, {"DurHw1", "AmpHw1", "EegState"});
    if (!sectionFirst) data.AddGroup("Spike Section", 1, 1);
    data.AddGroup("Other Section", 1, 1);
    // Two heart-rate groups: the first of the file and the later ones differ.
    data.AddGroup("HR 1", 3, 1, {}, {"Mean", "STD", "NumberOfRR"});
    data.AddGroup("HR 2", 3, 1, {}, {"NumberOfRR", "Mean", "STD"});
    CIntStsFile::PatchGroupIDs(data.groups);
    int detection = sectionFirst ? 1 : 0, section = sectionFirst ? 0 : 1;
    SCOPED_TRACE(sectionFirst ? "section first" : "detection first");
    EXPECT_STREQ(data.Group(detection)->GetGroupID(), "BC131598-1F0C-434F-9535-E22388E3C7AE");
    EXPECT_STREQ(data.Group(section)->GetGroupID(), "C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F");
    EXPECT_STREQ(data.Group(2)->GetGroupID(), kUpgradeUser);
    EXPECT_STREQ(data.Group(3)->GetGroupID(), "6A163030-677E-4A2C-8837-807FC1D22977");
    EXPECT_STREQ(data.Group(4)->GetGroupID(), "DBD37A8A-B0C4-4133-ABFC-22EE12224674");
  }

  StsData data;
  CStatusGroup* section = data.AddGroup("Seizure Section", 1, 1);
  data.AddGroup("Seizure Detection", 1, 1);
  EXPECT_EQ(CIntStsFile::FindCorrespPrcSecGroup(data.groups, "Seizure Detection"), section);
  // Text after the word Detection does not matter. The part before it does, letter case included,
  // and a name without that word finds nothing.
  EXPECT_EQ(CIntStsFile::FindCorrespPrcSecGroup(data.groups, "Seizure Detection of night 2"), section);
  EXPECT_EQ(CIntStsFile::FindCorrespPrcSecGroup(data.groups, "seizure Detection"), nullptr);
  EXPECT_EQ(CIntStsFile::FindCorrespPrcSecGroup(data.groups, "Seizure"), nullptr);
  // A detection without a section of its name: only the detection is named.
  data.AddGroup("Spike Detection", 2, 0, {}, {"DurHw1", "AmpHw1"});
  CIntStsFile::PatchGroupIDs(data.groups);
  // The recognised detection is called Spike, so the section called Seizure does not get the
  // C2B5B91E identifier.
  EXPECT_STREQ(data.Group(0)->GetGroupID(), kUpgradeUser);
  EXPECT_STREQ(data.Group(2)->GetGroupID(), "D9CC7293-33EC-4090-8AE7-740D9A074B11");
}

// ---- Steps 2 to 4: group properties, qualifiers, sex ----------------------------------------------------

TEST_F(StsUpgrade, GroupPropertyPatches) {
  StsData data;
  CStatusGroup* annotation = data.AddGroup("Annotation", 3, 0, {}, {}, "99E65CBA-9E82-417A-90A7-B398116464A2");
  // This key is one the step adds itself. It comes with a description of its own to show that a
  // present property is kept and just the missing SPLIT_NIGHT is added.
  annotation->AddGroupProperty("ETEST_END", "mine", "");
  annotation->SetGroupPropertyDescriptionAt("", "no key");
  CStatusGroup* label = data.AddGroup("Calibration Label", 3, 0, {}, {}, "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE");
  // Lower-case identifiers show which rules ignore letter case. This group misses the channel type
  // change but still gets event name type 1, and the stages below still get their Type property.
  CStatusGroup* lowerLabel = data.AddGroup("Label", 3, 0, {}, {}, "aa5870d6-55dc-41aa-bdda-3a896b5a18ce");
  CStatusGroup* stages = data.AddGroup("Stages", 4, 1, {"EpochLength"}, {}, "f4b8f3ee-8ac2-4efc-bc86-2a55af130a6c");
  CStatusGroup* observed = data.AddGroup("Observed", 3, 0, {}, {}, "1A81FC5E-4022-44FF-9ABC-483925EF8D19");
  CStatusGroup* section = data.AddGroup("Section", 1, 1, {}, {}, "68cae007-8464-4FF4-b33d-2bb8b13b5a68");
  CStatusGroup* bookmarks = data.AddGroup("Bookmarks", 3, 0, {}, {}, "8D1996CC-55A2-41B7-9477-839A46DE2ABE");
  CStatusGroup* seven = data.AddGroup("Seven", 3, 0, {}, {}, "84ADC1B5-45A8-4264-9AB9-F4B33127019A");
  // Set up against the expected result: the step has to return the name type to 0 and drop both
  // default names.
  seven->SetGroupEventNameType(1);
  seven->AddDefaultEvent("a", 1);
  seven->AddDefaultEvent("b", 2);
  CStatusGroup* other = data.AddGroup("Other", 3, 0, {}, {}, kUpgradeUser);
  other->SetGroupAccess(3);

  CIntStsFile::PatchGroupProperties(data.groups);
  EXPECT_EQ(Reports(), 0);

  ASSERT_EQ(annotation->GetGroupNumProperties(), 2);
  EXPECT_STREQ(annotation->GetGroupPropertyKeyAt(0), "ETEST_END");
  EXPECT_STREQ(annotation->GetGroupPropertyDescriptionAt(0), "mine");
  EXPECT_STREQ(annotation->GetGroupPropertyValueAt(0), "");
  EXPECT_STREQ(annotation->GetGroupPropertyKeyAt(1), "SPLIT_NIGHT");
  EXPECT_STREQ(annotation->GetGroupPropertyDescriptionAt(1),
               GetGroupPropertyDesc("99E65CBA-9E82-417A-90A7-B398116464A2", "SPLIT_NIGHT"));
  EXPECT_STREQ(annotation->GetGroupPropertyValueAt(1), "Split-Night Marker");
  EXPECT_EQ(label->GetGroupChannelType(), 0xFFFFFFFEu);
  EXPECT_EQ(lowerLabel->GetGroupChannelType(), kNoChannel);  // the identifier must match exactly
  EXPECT_STREQ(stages->GetGroupPropertyValueAt("Type"), "Adult");

  // Groups that set no access start with 0, so 4, 6 and 7 below come from the step.
  struct Access {
    CStatusGroup* group;
    UINT access, eventNameType;
  } expected[] = {
      {annotation, 0, 1}, {label, 0, 1}, {lowerLabel, 0, 1}, {observed, 4, 1}, {section, 7, 0},
      {bookmarks, 6, 1},  {seven, 7, 0}, {other, 3, 0},      {stages, 0, 0},
  };
  for (const Access& a : expected) {
    EXPECT_EQ(a.group->GetGroupAccess(), a.access) << a.group->GetGroupName();
    EXPECT_EQ(a.group->GetGroupEventNameType(), a.eventNameType) << a.group->GetGroupName();
  }
  EXPECT_EQ(seven->GetNumDefaultEventNames(), 0);

  // An annotation of a type that takes no name list keeps free names, and the refusal is reported.
  StsData odd;
  odd.AddGroup("Annotation", 1, 0, {}, {}, "99E65CBA-9E82-417A-90A7-B398116464A2");
  CIntStsFile::PatchGroupProperties(odd.groups);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(StsUpgrade, QualifiersAndSex) {
  // Type 1 keeps flag value 1 but not 3, type 2 loses its 1, and types 0 and 3 keep what they
  // have, as the 5 shows.
  struct Case {
    UINT type, flags, expected;
  } cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 3, 0}, {2, 1, 0}, {2, 0, 0}, {3, 1, 1}, {0, 5, 5}};
  StsData data;
  for (const Case& c : cases) data.AddGroup("g", c.type, 0)->SetGroupFlags(c.flags);
  ResetReports();
  CIntStsFile::PatchGroupQualifiers(data.groups);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(data.Group(i)->GetGroupFlags(), cases[i].expected) << "type " << cases[i].type;

  // The sex code as an old file may hold it: only 0, 1 and 2 are known.
  for (WORD sex : {0, 1, 2, 3, 9}) {
    CPatientInfo patient;
    Bytes bytes = StoreData(patient);
    // Overwriting the stored byte lets any code enter by loading, as from a file. An empty text
    // takes one length byte, so of the 14 bytes before the code 4 are texts and 10 are schema and
    // date. One byte is enough for values up to 9.
    bytes[14] = static_cast<BYTE>(sex);  // after the schema, four empty texts and the birth date
    LoadData(patient, bytes);
    // Proves that the offset is right and that loading does not correct the code itself; otherwise
    // the patch would have nothing to do.
    ASSERT_EQ(patient.GetSex(), static_cast<UINT>(sex));
    CIntStsFile::PatchPatientSex(&patient);
    EXPECT_EQ(patient.GetSex(), sex > 2 ? 0u : sex);
  }
  EXPECT_TRUE(CIntStsFile::PatchPatientSex(nullptr));
}

// ---- Steps 5 and 6: stage and bookmark events -----------------------------------------------------------

TEST_F(StsUpgrade, StageEventsGainStage1) {
  StsData data;
  // Placed first so that the stage group sits at index 1, which shows that its replacement goes
  // into the same place.
  data.AddGroup("Start", 0, 0);
  CStatusGroup* stages = data.AddGroup("Stages", 4, 1, {"EpochLength"}, {"Stage"}, "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C");
  CStatusGroup* other = data.AddGroup("Other", 3, 0, {}, {"Stage"});
  data.AddItem(stages, 0, 7679)->SetPropertyValueAt("Stage", "W");
  CStatusItem* mark = data.AddItem(other, 100, 100);
  data.AddItem(stages, 7680, 15359)->SetPropertyValueAt("Stage", "2");

  CIntStsFile::PatchStageEventProperties(data.groups, data.items);
  CStatusGroup* upgraded = data.Group(1);
  // The step swaps in a new group object, so pointers taken before it, like stages, no longer
  // belong to the data.
  EXPECT_NE(upgraded, stages);
  EXPECT_EQ(EventKeys(upgraded), (std::vector<std::string>{"Stage", "Stage1"}));
  EXPECT_STREQ(upgraded->GetPropertyDescriptionAt(1), "Sleep stage1 (int)");
  ASSERT_EQ(data.items.GetSize(), 3);
  // The events have to point at the new group, or they would refer to one outside the array that
  // has no Stage1 key.
  EXPECT_EQ(data.Item(0)->GetGroup(), upgraded);
  // Stage1 is 9 for W here and for 2 below, so it is a fixed filler and not derived from Stage.
  EXPECT_EQ(Values(data.Item(0)), (std::vector<std::string>{"W", "9"}));
  EXPECT_EQ(data.Item(1), mark);
  EXPECT_EQ(Values(data.Item(2)), (std::vector<std::string>{"2", "9"}));
  EXPECT_EQ(data.Item(2)->GetEndSample(), 15359);

  const Bytes once = data.Stored();
  CIntStsFile::PatchStageEventProperties(data.groups, data.items);
  EXPECT_EQ(data.Group(1), upgraded);
  EXPECT_EQ(data.Stored(), once);

  // The stage identifier must match exactly.
  StsData lower;
  // The Type property is added for this lower-case identifier too, but the event step compares
  // letter by letter.
  lower.AddGroup("Stages", 4, 1, {}, {}, "f4b8f3ee-8ac2-4efc-bc86-2a55af130a6c");
  CIntStsFile::PatchStageEventProperties(lower.groups, lower.items);
  EXPECT_EQ(lower.Group(0)->GetNumProperties(), 0);
  EXPECT_EQ(Reports(), 0);
}

// A physical montage whose recording montage 0 has the given base frequency and 64 samples per record.
std::unique_ptr<CPhysicalMontage> MontageOf(UINT baseFrequency) {
  auto montage = std::make_unique<CPhysicalMontage>();
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  EXPECT_EQ(recording->SetBaseFrequency(baseFrequency), 1);
  // The 64 comes from the new montage itself, not from this function; the time scales expected
  // below depend on it.
  EXPECT_EQ(recording->GetSamplesRecord(), 64u);
  return montage;
}

TEST_F(StsUpgrade, BookmarkEventsGainTheirProperties) {
  // The expected time scales hold for this resolution alone, so the test stops at once if the
  // environment has another.
  ASSERT_FLOAT_EQ(KvtGetLogPixelsX(), kTestPixelsPerMm);
  // 512 Hz over 64 samples per record: 8 records per second; F = 8 / 4 pixels per mm / 2 = 1.
  auto montage = MontageOf(512);
  struct Case {
    LPCSTR name, timeScale, channels;
    // Type is 2 for the name Seite 2 and 1 for the others. Grids has one F per character of
    // Channels: C3C4 has four, so FFFF.
    LPCSTR type, newTimeScale, grids;
  } cases[] = {
      {"Seite 2", "30", "C3C4", "2", "62", "FFFF"},     // 2 x ceil(30 x 1 + 0.5)
      {"Spike", "10.25 s/Seite", "O1", "1", "22", "FF"},  // 2 x ceil(10.75)
      {"", "", "", "1", "", ""},                          // no time scale
      {"x", "abc", "C", "1", "", "F"},                    // no number
  };
  StsData data;
  CStatusGroup* bookmarks =
      data.AddGroup("Bookmarks", 3, 0, {}, {"TimeScale", "Channels"}, "8d1996cc-55a2-41b7-9477-839a46de2abe");
  LONG sample = 0;
  for (const Case& c : cases) {
    CStatusItem* item = data.AddItem(bookmarks, sample, sample, c.name);
    sample += 100;
    item->SetPropertyValueAt("TimeScale", c.timeScale);
    item->SetPropertyValueAt("Channels", c.channels);
  }
  CIntStsFile::PatchBookmarkEventProperties(data.groups, data.items, montage.get());
  EXPECT_EQ(Reports(), 0);

  const CStatusGroup* upgraded = data.Group(0);
  // The old keys keep their places and the eleven new ones follow, so the values that are already
  // there keep their index.
  EXPECT_EQ(EventKeys(upgraded),
            (std::vector<std::string>{"TimeScale", "Channels", "LFperType", "HFperType", "NOTCHperType",
                                      "CurentSelType", "FilterperChan", "LFperChan", "HFperChan", "NOTCHperChan",
                                      "MMSec", "Type", "Grids"}));
  for (int i = 2; i < upgraded->GetNumProperties(); ++i)
    EXPECT_STREQ(upgraded->GetPropertyDescriptionAt(i),
                 GetGroupPropertyDesc("8d1996cc-55a2-41b7-9477-839a46de2abe", upgraded->GetPropertyKeyAt(i)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Values(data.Item(i)), (std::vector<std::string>{c.newTimeScale, c.channels, "", "", "", "", "", "", "",
                                                               "", "1", c.type, c.grids}))
        << c.name;
  }

  const Bytes once = data.Stored();
  // Without a sign that the conversion is done, 62 would be read as an old time scale and become 2
  // x ceil(62 x 1 + 0.5) = 126. The MMSec key is that sign.
  CIntStsFile::PatchBookmarkEventProperties(data.groups, data.items, montage.get());
  EXPECT_EQ(data.Stored(), once);
}

TEST_F(StsUpgrade, BookmarkTimeScalesNeedARecordingMontage) {
  CPhysicalMontage empty;
  auto montage = MontageOf(512);
  struct Case {
    // With a null montage, or one without a recording montage, the old time scale cannot be
    // converted, so 30 is cleared; the other keys are still added.
    const CPhysicalMontage* montage;
    Keys keys;
    // The first two rows give two keys and get twelve: the eight filter and selection keys, MMSec
    // and Grids are added, but not Channels. The third gives four and gets one more; as LFperType
    // is there, the other filter keys are not filled in.
    std::vector<std::string> values;
  } cases[] = {
      {nullptr, {"TimeScale", "Type"}, {"", "Seite 2", "", "", "", "", "", "", "", "", "1", ""}},
      {&empty, {"TimeScale", "Type"}, {"", "Seite 2", "", "", "", "", "", "", "", "", "1", ""}},
      // With a speed already there, only the missing keys come, and the time scale stays as it was.
      {montage.get(), {"TimeScale", "MMSec", "LFperType", "Type"}, {"30", "5", "", "Seite 2", ""}},
  };
  for (const Case& c : cases) {
    StsData data;
    CStatusGroup* bookmarks = data.AddGroup("Bookmarks", 3, 0, {}, c.keys, "8D1996CC-55A2-41B7-9477-839A46DE2ABE");
    CStatusItem* item = data.AddItem(bookmarks, 0, 0, "Mark");
    item->SetPropertyValueAt("TimeScale", "30");
    item->SetPropertyValueAt("Type", "Seite 2");
    if (c.keys.size() > 2) item->SetPropertyValueAt("MMSec", "5");
    CIntStsFile::PatchBookmarkEventProperties(data.groups, data.items, c.montage);
    EXPECT_EQ(Values(data.Item(0)), c.values);
  }
  EXPECT_EQ(Reports(), 0);
}

// ---- Step 7: sample sections --------------------------------------------------------------------------

struct Range {
  // Both ends belong to the range: [0, 4999] is followed directly by [5000, 9000].
  LONG begin, end;
  bool operator==(const Range&) const = default;
};
// Lists the sections in event order. Letter case is ignored because the data may bring its sample
// group with a lower-case identifier, which the step then goes on using.
std::vector<Range> SampleSections(const StsData& data) {
  std::vector<Range> ranges;
  for (INT_PTR i = 0; i < data.items.GetSize(); ++i)
    if (data.Item(i)->GetGroup()->GetGroupID().CompareNoCase("3B105C44-0417-4B59-9B0A-5E6AC9291806") == 0)
      ranges.push_back({data.Item(i)->GetBeginSample(), data.Item(i)->GetEndSample()});
  return ranges;
}

TEST_F(StsUpgrade, SampleSectionsCoverEachStretch) {
  StsData data;
  // Each start opens a stretch, which lasts until the sample before the next start; the last one
  // ends with the last section, here at 9000.
  data.AddStarts({0, 5000});
  CStatusGroup* pushButton = data.AddGroup("Push", 1, 1, {}, {}, "8115D6F8-FD9B-4673-AA6D-59B7369F162F");
  CStatusGroup* notes = data.AddGroup("Notes", 3, 0, {}, {}, "99E65CBA-9E82-417A-90A7-B398116464A2");
  data.AddItem(pushButton, 6000, 9000);
  data.AddItem(notes, 4999, 4999);

  // The frequency turns samples into times. With 256 it agrees with StsData::Time, which the time
  // checks below need.
  CIntStsFile::PatchSectionEvents(data.groups, data.items, 256);
  ASSERT_EQ(data.groups.GetSize(), 4);
  const CStatusGroup* group = data.Group(3);
  EXPECT_STREQ(group->GetGroupID(), "3B105C44-0417-4B59-9B0A-5E6AC9291806");
  EXPECT_EQ(group->GetGroupName(), GetDefaultGroupName("3B105C44-0417-4B59-9B0A-5E6AC9291806"));
  EXPECT_EQ(group->GetGroupDescription(), GetDefaultGroupDesc("3B105C44-0417-4B59-9B0A-5E6AC9291806"));
  EXPECT_EQ(group->GetGroupType(), 1u);
  EXPECT_EQ(group->GetGroupFlags(), 0u);
  EXPECT_EQ(group->GetGroupExtent(), 1u);
  EXPECT_EQ(group->GetGroupChannelType(), kNoChannel);
  EXPECT_EQ(group->GetGroupColor(), 0x00FF00u);
  EXPECT_EQ(group->GetGroupAccess(), 0u);
  EXPECT_EQ(group->GetGroupVisibility(), 0u);
  EXPECT_EQ(group->GetGroupEventNameType(), 0u);

  EXPECT_EQ(SampleSections(data), (std::vector<Range>{{0, 4999}, {5000, 9000}}));
  // In sample order among the others: start 0, section [0, 4999], note 4999, start 5000, section, push.
  ASSERT_EQ(data.items.GetSize(), 6);
  EXPECT_EQ(data.Item(1)->GetGroup(), group);
  EXPECT_EQ(data.Item(2)->GetGroup(), notes);
  EXPECT_EQ(data.Item(4)->GetGroup(), group);
  const CStatusItem* second = data.Item(4);
  EXPECT_TRUE(second->GetBeginTime() == StsData::Time(5000));
  EXPECT_TRUE(second->GetEndTime() == StsData::Time(9000));
  EXPECT_EQ(second->GetVisibility(), 0u);
  EXPECT_EQ(second->GetColor(), 0x00FF00u);
  EXPECT_STREQ(second->GetChannel(), "");
  EXPECT_STREQ(second->GetName(), "");

  const Bytes once = data.Stored();
  CIntStsFile::PatchSectionEvents(data.groups, data.items, 256);
  EXPECT_EQ(data.Stored(), once);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(StsUpgrade, CoveredSectionsGiveWayToOneSampleSection) {
  StsData data;
  data.AddStarts({0, 1000});
  // An existing sample group is used despite its lower-case letters, so the group count stays at
  // 3. Its visibility is turned to 0, and so is that of its events.
  CStatusGroup* samples = data.AddGroup("Samples", 1, 1, {}, {}, "3b105c44-0417-4b59-9b0a-5e6ac9291806");
  CStatusGroup* calibration = data.AddGroup("Calib", 1, 1, {}, {}, "566C42BA-7D61-4E14-B164-A6C0E292EA63");
  data.AddItem(calibration, 0, 200);     // inside [0, 999]: removed
  data.AddItem(samples, 300, 999);       // inside: removed
  data.AddItem(samples, 500, 1200);      // across the stretches: kept
  data.AddItem(calibration, 1000, 1100); // a calibration only counts in the first stretch: kept
  data.AddItem(samples, 1000, 2000);     // the second stretch, done already

  // 100 instead of 256 tells two sources of time apart: the new section ends at 999 / 100 = 9.99
  // seconds, while StsData::Time would give about 3.9.
  CIntStsFile::PatchSectionEvents(data.groups, data.items, 100);
  EXPECT_EQ(data.groups.GetSize(), 3);
  EXPECT_EQ(samples->GetGroupVisibility(), 0u);
  // No sample section covers [0, 999] whole, so one is made and the two events inside it go. [500,
  // 1200] reaches past 999 and stays.
  EXPECT_EQ(SampleSections(data), (std::vector<Range>{{0, 999}, {500, 1200}, {1000, 2000}}));
  for (INT_PTR i = 0; i < data.items.GetSize(); ++i)
    if (data.Item(i)->GetGroup() == samples) {
      EXPECT_EQ(data.Item(i)->GetVisibility(), 0u);
    }
  // Seven events before, two removed and one added make 6. At sample 1000 the start comes first,
  // then the calibration, which is index 4.
  ASSERT_EQ(data.items.GetSize(), 6);
  EXPECT_EQ(data.Item(4)->GetGroup(), calibration);
  EXPECT_TRUE(data.Item(1)->GetEndTime() == StsData::Time(0) + CSTimeSpan(9.99));

  // One start and no sections: nothing to cover. No frequency: no sections, but the group is there.
  StsData single;
  single.AddStarts({0});
  CIntStsFile::PatchSectionEvents(single.groups, single.items, 256);
  EXPECT_EQ(single.items.GetSize(), 1);
  StsData noFrequency;
  noFrequency.AddStarts({0, 100});
  CIntStsFile::PatchSectionEvents(noFrequency.groups, noFrequency.items, 0);
  EXPECT_EQ(noFrequency.groups.GetSize(), 2);
  EXPECT_EQ(noFrequency.items.GetSize(), 2);
  // No groups at all: nothing.
  StsData none;
  CIntStsFile::PatchSectionEvents(none.groups, none.items, 256);
  EXPECT_EQ(none.groups.GetSize(), 0);
}

// ---- The whole upgrade --------------------------------------------------------------------------------

// Status data as a file of the oldest layout brings it: no identifiers, old bookmarks and stages.
void FillOldFile(StsData& data) {
  // The order matters: the tests below use these indexes, and the sample group becomes index 6.
  CStatusGroup* starts = data.AddGroup("Discontinuity", 0, 0);
  CStatusGroup* sections = data.AddGroup("Calibration Section", 1, 1);
  sections->SetGroupFlags(1);
  CStatusGroup* pushButton = data.AddGroup("PushButton Section", 1, 1);
  CStatusGroup* annotations = data.AddGroup("Annotation", 3, 0);
  CStatusGroup* bookmarks = data.AddGroup("Bookmarks", 3, 0, {}, {"TimeScale", "Channels"});
  CStatusGroup* stages = data.AddGroup("Schlafstadien", 4, 1, {"EpochLength"}, {"Stage"});
  data.AddItem(starts, 0, 0);
  data.AddItem(starts, 5000, 5000);
  data.AddItem(sections, 0, 300);
  data.AddItem(pushButton, 8000, 9000);
  data.AddItem(annotations, 400, 400, "Augen zu");
  CStatusItem* mark = data.AddItem(bookmarks, 600, 600, "Seite 2");
  mark->SetPropertyValueAt("TimeScale", "30");
  mark->SetPropertyValueAt("Channels", "Fp1F3");
  data.AddItem(stages, 0, 7679)->SetPropertyValueAt("Stage", "W");
  data.AddItem(stages, 7680, 9000)->SetPropertyValueAt("Stage", "1");
}

TEST_F(StsUpgrade, RunningTwiceEqualsRunningOnce) {
  StsData data;
  FillOldFile(data);
  CPatientInfo patient;
  // The 512 Hz montage gives the same factor 1 as in the bookmark test, so a time scale of 30
  // becomes 62 again.
  auto montage = MontageOf(512);
  CCalibration calibration(2, -2048, -0.5f, 2047, 0.5f, 256);
  // The steps work one after the other on the same arrays: the bookmark and stage checks below can
  // succeed because the groups have got their identifiers by then.
  EXPECT_TRUE(CIntStsFile::PatchStsInfo(nullptr, &patient, montage.get(), &calibration, data.groups,
                                            data.items, 0));
  EXPECT_EQ(Reports(), 0);
  // Spot checks of each step; the steps have their own tests.
  EXPECT_STREQ(data.Group(0)->GetGroupID(), "6F80B696-F252-4D4E-8B70-CCBBA0AB2374");
  EXPECT_EQ(data.Group(1)->GetGroupFlags(), 1u);
  EXPECT_STREQ(data.Group(3)->GetGroupPropertyValueAt("ETEST_END"), "E-Test End");
  EXPECT_EQ(data.Group(4)->GetGroupAccess(), 6u);
  EXPECT_STREQ(data.Group(5)->GetGroupPropertyValueAt("Type"), "Adult");
  EXPECT_EQ(data.Group(5)->GetNumProperties(), 2);
  EXPECT_EQ(data.groups.GetSize(), 7);
  EXPECT_EQ(SampleSections(data), (std::vector<Range>{{0, 4999}, {5000, 9000}}));
  // Looked up by group, since the event made in FillOldFile may have been replaced. The group has
  // one event, so the last hit is the only one.
  const CStatusItem* mark = nullptr;
  for (INT_PTR i = 0; i < data.items.GetSize(); ++i)
    if (data.Item(i)->GetGroup() == data.Group(4)) mark = data.Item(i);
  ASSERT_NE(mark, nullptr);
  EXPECT_STREQ(mark->GetPropertyValueAt("TimeScale"), "62");
  EXPECT_STREQ(mark->GetPropertyValueAt("Grids"), "FFFFF");

  const Bytes once = data.Stored();
  CIntStsFile::PatchStsInfo(nullptr, &patient, montage.get(), &calibration, data.groups, data.items, 0);
  EXPECT_EQ(data.Stored(), once);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(StsUpgrade, MissingObjectsAreSkipped) {
  StsData data;
  FillOldFile(data);
  EXPECT_TRUE(CIntStsFile::PatchStsInfo(nullptr, nullptr, nullptr, nullptr, data.groups, data.items, 1));
  EXPECT_TRUE(SampleSections(data).empty());
  // The sample group is added and hidden even though no section can be made.
  EXPECT_EQ(data.groups.GetSize(), 7);
  EXPECT_EQ(data.Group(6)->GetGroupVisibility(), 0u);
  EXPECT_EQ(Reports(), 0);
}

// The sample sections of a status file.
std::vector<Range> SampleSections(const CStsFile& file) {
  // Does the same for a loaded file, through its own access functions. An exact comparison is
  // enough where the step itself made the group, as it writes the identifier in capitals.
  std::vector<Range> ranges;
  for (UINT i = 0; i < file.GetNumStatusItems(); ++i) {
    const CStatusItem* item = file.GetStatusItemAt(i);
    if (item->GetGroup()->GetGroupID() == "3B105C44-0417-4B59-9B0A-5E6AC9291806")
      ranges.push_back({item->GetBeginSample(), item->GetEndSample()});
  }
  return ranges;
}

TEST_F(StsUpgrade, VersionZeroStatusFileOpensAndUpgrades) {
  testsupport::TempFolder folder("stsupgrade");
  const std::string path = folder / "OLD.STS";
  {
    // 2 channels, 100 records of 64 samples at 256 Hz; groups as the oldest writers stored them.
    FixtureRecording rec(2, 100);
    CStatusGroup* starts = rec.AddGroup("", "Discontinuity", 0, 0);
    CStatusGroup* calibration = rec.AddGroup("", "Calibration Section", 1, 1);
    CStatusGroup* stages = rec.AddGroup("", "Schlafstadien", 4, 1);
    stages->AddGroupProperty("EpochLength", "", "30");
    stages->AddProperty("Stage", "");
    rec.AddEvent(starts, 0, 0);
    rec.AddEvent(starts, 3000, 3000);
    rec.AddEvent(calibration, 0, 200);
    // Lies outside the first stretch, so it stays. Its end closes the second stretch at 6399, the
    // last of 100 x 64 samples, although the stage event below runs to 7679.
    rec.AddEvent(calibration, 5000, 6399);
    rec.AddEvent(stages, 0, 7679)->SetPropertyValueAt("Stage", "W");
    rec.WriteStatus(path, 0);
  }
  CTestStsFile file(path, true);
  // Reading runs the upgrade as well: the groups were written without identifiers and have them
  // right after this call.
  ASSERT_TRUE(file.ReadStsFile());
  ASSERT_EQ(file.GetNumGroups(), 4u);
  EXPECT_STREQ(file.GetGroupAt(0)->GetGroupID(), "6F80B696-F252-4D4E-8B70-CCBBA0AB2374");
  EXPECT_STREQ(file.GetGroupAt(1)->GetGroupID(), "566C42BA-7D61-4E14-B164-A6C0E292EA63");
  EXPECT_STREQ(file.GetGroupAt(2)->GetGroupID(), "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C");
  EXPECT_STREQ(file.GetGroupAt(2)->GetGroupPropertyValueAt("Type"), "Adult");
  EXPECT_STREQ(file.GetGroupAt(3)->GetGroupID(), "3B105C44-0417-4B59-9B0A-5E6AC9291806");
  // The calibration at the start lies inside the first stretch and gives way to its sample section.
  EXPECT_EQ(SampleSections(file), (std::vector<Range>{{0, 2999}, {3000, 6399}}));
  // Five events were written; the first calibration went and two sections came, which makes 6.
  ASSERT_EQ(file.GetNumStatusItems(), 6u);
  const CStatusItem* stage = file.GetStatusItemAt(2);  // after [0, 0] and [0, 2999]
  ASSERT_EQ(stage->GetGroup(), file.GetGroupAt(2));
  EXPECT_EQ(Values(stage), (std::vector<std::string>{"W", "9"}));
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
