// The detector-defaults components through the stand-in server registered in a private hive: creation by
// class id, the group records they fill turned into groups, the respiratory name list, a detector that is
// not installed and one whose query fails.
#include "workbench/processing/detectordefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/prcconvert.h"
#include "detectortest.h"

namespace {

// The lookup ignores the case of an id, but the tests compare returned ids with EXPECT_STREQ, so
// these must match letter for letter what the records and groups give back.
constexpr char kRespiratory[] = "D8E7DF46-3544-41CB-9DE2-2515CE21DF00";
constexpr char kRespiratoryPap[] = "E3A05804-7216-48B6-8A42-A6DCFB4F316A";
constexpr char kDesaturation[] = "5ACE8890-EB72-40CC-A12A-DA69F21E973A";
constexpr char kPrematureBeats[] = "B84BF696-41A1-4E8A-BD4C-F392438EBCCA";
constexpr char kArrhythmia[] = "136C8D33-2D1C-4C8E-BE12-269BAAF3362D";
constexpr char kPlm[] = "964044A2-DF66-4D06-B619-CE6B6A9A40C2";
constexpr char kSnoring[] = "78BF815E-4B11-4783-89EA-600AD19E24AF";
constexpr char kArousal[] = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";

// Sources of the assertions reported since the last clear. The hook's lambda captures nothing, so
// what it records has to live outside the fixture.
std::vector<std::string> g_asserts;

// Replaces the assertion hook for the length of a test, so that a reported assertion becomes data
// the test can compare.
class DetectorDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asserts.clear();
    m_previous = KvtSetAssertHook([](const char* source, LONG, BOOL) {
      g_asserts.emplace_back(source);
      return 0;
    });
  }
  // Runs even when an ASSERT_ ended the test body early, so the recording hook never outlasts its
  // test.
  void TearDown() override { KvtSetAssertHook(m_previous); }

  // The group the component makes for the id, as the group editors make it.
  static std::unique_ptr<CStatusGroup> DefaultGroup(const char* groupId) {
    // Zeroed before the query, so whatever the component does not fill reaches the conversion as
    // zero.
    auto record = std::make_unique<tagKVTGROUP>();
    std::memset(record.get(), 0, sizeof(tagKVTGROUP));
    // An EXPECT_, because the ASSERT_ macros need a function returning void; after a failed query
    // the conversion below still runs.
    EXPECT_EQ(KvtGetDetectorGroupDefaults(groupId, record.get()), S_OK) << groupId;
    CStatusGroup* group = nullptr;
    PrcCreateStatusGroupFromKvt(0, record.get(), nullptr, &group);
    // The caller takes over the group that the conversion handed out as a raw pointer.
    return std::unique_ptr<CStatusGroup>(group);
  }
  // Keys come in index order, so comparing the whole vector also checks their order and number.
  static std::vector<std::string> GroupKeys(const CStatusGroup& group) {
    std::vector<std::string> keys;
    for (int i = 0; i < group.GetGroupNumProperties(); ++i) keys.emplace_back(group.GetGroupPropertyKeyAt(i));
    return keys;
  }

  wbtest::DetectorStandIn m_standIn;
  KvtAssertHook m_previous = nullptr;
};

TEST_F(DetectorDefaults, EachClassIsCreatedByItsClassId) {
  // The two ids left out here share a component with one in the list, which the pointer
  // comparisons at the end show.
  for (const char* id : {kRespiratory, kDesaturation, kPrematureBeats, kPlm, kSnoring}) {
    SCOPED_TRACE(id);
    const KvtDetectorComponent* component = KvtFindDetectorComponent(id);
    ASSERT_NE(component, nullptr);
    IKvtDetectorDefaults* defaults = nullptr;
    // The component's own interface is requested but called through IKvtDetectorDefaults, so each
    // such interface has to begin with that one's methods.
    ASSERT_EQ(CoCreateInstance(component->clsid, nullptr, CLSCTX_INPROC_SERVER, component->iid,
                               reinterpret_cast<void**>(&defaults)),
              S_OK);
    auto record = std::make_unique<tagKVTGROUP>();
    EXPECT_EQ(defaults->GetGroupDefaults(id, record.get()), S_OK);
    EXPECT_STREQ(record->szGroupId, id);
    // Gives back the reference CoCreateInstance returned; the checks before it are EXPECT_, so a
    // failing one does not skip it.
    defaults->Release();
  }
  // Ids compare without regard to case; arousal groups have no component.
  EXPECT_EQ(KvtFindDetectorComponent("5ace8890-eb72-40cc-a12a-da69f21e973a"), KvtFindDetectorComponent(kDesaturation));
  EXPECT_EQ(KvtFindDetectorComponent(kArousal), nullptr);
  // Equal pointers mean the same component entry serves both ids, not merely two alike.
  EXPECT_EQ(KvtFindDetectorComponent(kRespiratoryPap), KvtFindDetectorComponent(kRespiratory));
  EXPECT_EQ(KvtFindDetectorComponent(kArrhythmia), KvtFindDetectorComponent(kPrematureBeats));
}

TEST_F(DetectorDefaults, GroupRecordsGiveTheGroupPropertiesTheEditorsSet) {
  const struct {
    const char* id;
    std::vector<std::string> keys;
  } cases[] = {
      {kDesaturation, {"Channel"}},
      {kPrematureBeats, {"DetChan", "PRE", "PVC", "PAC", "PJC"}},
      {kArrhythmia, {"DetChan", "Bradycardia", "Tachycardia"}},
      {kPlm, {"DetChan", "PLMS", "PLMA", "PLMW", "PLMX"}},
      {kSnoring, {"DetChan"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto group = DefaultGroup(c.id);
    EXPECT_STREQ(group->GetGroupID(), c.id);
    // An exact match: a missing, additional or reordered key fails.
    EXPECT_EQ(GroupKeys(*group), c.keys);
  }

  for (const char* id : {kRespiratory, kRespiratoryPap}) {
    SCOPED_TRACE(id);
    auto group = DefaultGroup(id);
    EXPECT_STREQ(group->GetGroupID(), id);
    EXPECT_EQ(group->GetGroupEventNameType(), 1u);
    EXPECT_EQ(group->GetNumDefaultEventNames(), 4);
    const std::vector<std::string> keys = GroupKeys(*group);
    // Only the presence of RespCustom0 to RespCustom4 is required here; other keys and the order
    // are left open.
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(std::find(keys.begin(), keys.end(), "RespCustom" + std::to_string(i)), keys.end()) << i;
  }
  // The list was last cleared in SetUp, so this covers the conversions of both loops.
  EXPECT_TRUE(g_asserts.empty());
}

TEST_F(DetectorDefaults, TheRespiratoryComponentOffersNamesWithColours) {
  CStringArray names;
  CDWordArray colors;
  ASSERT_EQ(KvtGetRespiratoryNames(&names, &colors), S_OK);
  // Fatal, as the indexing below needs all three entries; a name and its colour share an index.
  ASSERT_EQ(names.GetSize(), 3);
  ASSERT_EQ(colors.GetSize(), 3);
  EXPECT_STREQ(names[0], "RERA");
  EXPECT_EQ(colors[0], 0x00FFFFu);
  EXPECT_STREQ(names[2], "Cheyne-Stokes");
  EXPECT_EQ(colors[2], 0x0000FFu);
}

TEST_F(DetectorDefaults, NameListRecordsAreReadWithinTheirArrays) {
  tagKVTRESPNAMELIST record;
  std::memset(&record, 0, sizeof record);
  // Each slot is recognisable: slot 1 holds only 'b', slot 26 starts again at 'a', and each colour
  // equals its index.
  for (int i = 0; i < 32; ++i) {
    std::memset(record.szName[i], 'a' + i % 26, sizeof record.szName[i]);  // no zero byte in the field
    record.SetColor(static_cast<UINT>(i), static_cast<DWORD>(i));
  }
  const struct {
    LONG count;
    int read;
    bool reported;
  } cases[] = {{2, 2, false}, {32, 32, false}, {33, 32, true}, {-1, 0, true}, {0x7FFFFFFF, 32, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Cleared for each count, or the report for 33 would still be there when -1 is checked.
    g_asserts.clear();
    record.SetNumNames(c.count);
    CStringArray names;
    CDWordArray colors;
    KvtReadRespNameList(&record, &names, &colors);
    EXPECT_EQ(names.GetSize(), c.read);
    EXPECT_EQ(colors.GetSize(), c.read);
    // Keeps the -1 case, which reads nothing, from indexing empty arrays.
    if (c.read > 1) {
      // With no zero byte in the field, the name must end after its 32 characters instead of
      // running on into the 'c's of slot 2.
      EXPECT_EQ(std::string(names[1]), std::string(32, 'b'));
      EXPECT_EQ(colors[c.read - 1], static_cast<DWORD>(c.read - 1));
    }
    // One report per bad count, however far off it is: 0x7FFFFFFF gives a single entry just as 33
    // does.
    EXPECT_EQ(g_asserts, c.reported ? std::vector<std::string>{"detectordefaults"} : std::vector<std::string>{});
  }
}

TEST_F(DetectorDefaults, AMissingClassOrAFailingQueryMeansNotInstalled) {
  // The desaturation class taken out of the hive stands for a detector that is not installed.
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{AA0FE600-4A76-42C8-8408-B3CD11E78049}\\InprocServer32"),
            ERROR_SUCCESS);
  // RegDeleteKey refuses a key that still has subkeys, so InprocServer32 had to go first.
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{AA0FE600-4A76-42C8-8408-B3CD11E78049}"), ERROR_SUCCESS);
  IKvtDesaturationDefaults* desaturation = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_KvtDesaturationDefaults, nullptr, CLSCTX_INPROC_SERVER,
                             __uuidof(IKvtDesaturationDefaults), reinterpret_cast<void**>(&desaturation)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(desaturation, nullptr);
  auto record = std::make_unique<tagKVTGROUP>();
  EXPECT_EQ(KvtGetDetectorGroupDefaults(kDesaturation, record.get()), REGDB_E_CLASSNOTREG);
  // An id without a component gives the same code as an unregistered class, so a caller cannot
  // tell the two apart by it.
  EXPECT_EQ(KvtGetDetectorGroupDefaults(kArousal, record.get()), REGDB_E_CLASSNOTREG);
  // Shows that only the removed class is affected, and that snoring works before its query is made
  // to fail below.
  EXPECT_EQ(KvtGetDetectorGroupDefaults(kSnoring, record.get()), S_OK);

  // A component that is there but whose query fails.
  m_standIn.FailQueries(1);
  // Any code but S_OK will do, since the class is still registered and only the query fails.
  EXPECT_NE(KvtGetDetectorGroupDefaults(kSnoring, record.get()), S_OK);
  CStringArray names;
  CDWordArray colors;
  EXPECT_NE(KvtGetRespiratoryNames(&names, &colors), S_OK);
  // A failed query must leave no names behind for the caller to show.
  EXPECT_EQ(names.GetSize(), 0);
}

}  // namespace
