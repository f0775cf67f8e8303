// Group templates: the current and the older layouts read from files laid out byte by byte, the rewrite of
// an older file, safe replacement on a failed write, and the exchange of groups with a recording.
#include "workbench/processing/grptemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "grouptest.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"

namespace {

using grouptest::Bytes;
using grouptest::CoughBody;
using grouptest::Describe;
using grouptest::kGeneral;
using grouptest::NewCoughGroup;
using grouptest::OldFile;
using grouptest::OldGroup;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Compared letter for letter: CreateFrom takes a group with this id and access 6, and passes over
// the same id in lower case.
constexpr char kBookmark[] = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
constexpr DWORD kGrpTemplateRed = 0x0000FF;
// The all-ones UINT equals the -1 that older records store for a group without a channel, so
// loaded groups can be compared with it directly.
constexpr UINT kGrpTemplateNoChannel = static_cast<UINT>(-1);

// Counts the assertion reports raised while a test runs and expects none at its end, so bad input
// has to be refused through return values. Each test gets its own folder and group array.
class GroupTemplate : public ::testing::Test {
 protected:
  // The hook is a plain function, so the lambda captures nothing and counts in a static member;
  // the comma expression then returns 0.
  void SetUp() override { m_previous = KvtSetAssertHook([](const char*, LONG, BOOL) { return ++s_asserts, 0; }); }
  // The counter is static and outlives the fixture object, so it is cleared for the next test. The
  // previous hook returns before the groups are deleted, so reports from that deletion are not
  // counted here.
  void TearDown() override {
    KvtSetAssertHook(m_previous);
    grouptest::DeleteGroups(m_groups);
    EXPECT_EQ(s_asserts, 0);
    s_asserts = 0;
  }

  std::string Path(const std::string& name) const { return m_folder / name; }
  // Reads the template at the path into m_groups: LoadGroups' result.
  int Load(const std::string& name) {
    // LoadGroups appends, so what an earlier Load left is freed first; otherwise the sizes and
    // indexes the tests check would be wrong.
    grouptest::DeleteGroups(m_groups);
    CGroupTemplate groupTemplate(Path(name).c_str());
    return groupTemplate.LoadGroups(&m_groups);
  }
  const CStatusGroup* Group(INT_PTR i) const { return static_cast<const CStatusGroup*>(m_groups.GetAt(i)); }
  // The names of the folder's files, so that a test sees what a failed write left behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline int s_asserts = 0;
  KvtAssertHook m_previous = nullptr;
  testsupport::TempFolder m_folder{"grouptemplate"};
  CObArray m_groups;
};

// Of three groups only the middle one, with access 5, reaches the file. The first has type 1 and
// access 7, the third type 3 and access 6.
TEST_F(GroupTemplate, CurrentLayoutHoldsTheTemplateGroupsOnly) {
  CObArray groups;
  groups.Add(new CStatusGroup(kGeneral, "Abschnitt", "", 1, 0, 1, kGrpTemplateNoChannel, "", 0, 7, 1, 0));
  groups.Add(NewCoughGroup());
  groups.Add(new CStatusGroup(kGeneral, "Nur lesen", "", 3, 0, 0, kGrpTemplateNoChannel, "", 0, 6, 1, 0));
  // The path of a recording template names the template beside it.
  CGroupTemplate groupTemplate(Path("Night1.TEM").c_str());
  EXPECT_EQ(groupTemplate.SaveGroups(&groups), 1);
  // The extension .TEM has given way to .GRF. The file is a WORD version 8, a LONG count of 1 and
  // the one body, so the count covers the groups written and not the three passed in.
  EXPECT_EQ(ReadBytes(Path("Night1.GRF")), Bytes().Word(8).Long(1).Append(CoughBody()).str());
  // The groups stay the caller's.
  EXPECT_EQ(groups.GetSize(), 3);

  // A path without an extension finds the same .GRF file.
  ASSERT_EQ(Load("Night1"), 1);
  ASSERT_EQ(m_groups.GetSize(), 1);
  EXPECT_EQ(Describe(*Group(0)), Describe(*static_cast<CStatusGroup*>(groups.GetAt(1))));
  // Loading appends to what the array holds.
  CGroupTemplate again(Path("Night1").c_str());
  // Nothing is cleared in between, so one group and one more make two.
  EXPECT_EQ(again.LoadGroups(&m_groups), 1);
  EXPECT_EQ(m_groups.GetSize(), 2);
  grouptest::DeleteGroups(groups);
}

// Version 4 is the last layout with a comma-separated name list. "A,B" becomes two default events,
// each in the record's own colour, and the group gets event name type 1; an empty list gives no
// events and type 0.
TEST_F(GroupTemplate, OlderNameListsBecomeDefaultEventsInTheGroupColour) {
  OldGroup listed;
  listed.name = "Markiert";
  listed.color = kGrpTemplateRed;
  listed.nameList = "A,B";
  OldGroup unlisted = listed;
  unlisted.name = "Leer";
  unlisted.nameList = "";
  WriteBytes(Path("V4.GRF"), OldFile(4, {listed, unlisted}));
  ASSERT_EQ(Load("V4.GRF"), 1);
  ASSERT_EQ(m_groups.GetSize(), 2);
  ASSERT_EQ(Group(0)->GetNumDefaultEventNames(), 2);
  EXPECT_STREQ(Group(0)->GetDefaultEventNameAt(0), "A");
  EXPECT_STREQ(Group(0)->GetDefaultEventNameAt(1), "B");
  EXPECT_EQ(Group(0)->GetDefaultEventColorAt(0), kGrpTemplateRed);
  EXPECT_EQ(Group(0)->GetDefaultEventColorAt(1), kGrpTemplateRed);
  EXPECT_EQ(Group(0)->GetGroupEventNameType(), 1u);
  EXPECT_EQ(Group(1)->GetNumDefaultEventNames(), 0);
  EXPECT_EQ(Group(1)->GetGroupEventNameType(), 0u);
}

// Group type 4 gives event name type 0 and drops the listed names; type 3 gives 1 and keeps both.
// Version 7 is left out because its records store the name type themselves.
TEST_F(GroupTemplate, OlderRecordsDeriveTheEventNameTypeFromTheGroupType) {
  for (WORD version = 1; version <= 6; ++version) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    OldGroup staging;
    staging.type = 4;
    // Both forms are filled in because the record writer picks by version: the name list up to
    // version 4, the event pairs from version 5. The same two groups therefore serve all six
    // passes.
    staging.nameList = "W,N1";
    staging.events = {{"W", 1}, {"N1", 2}};
    OldGroup marks = staging;
    marks.type = 3;
    // Loading rewrites an older file in the current layout, so the old bytes are laid out afresh
    // on each pass.
    WriteBytes(Path("OLD.GRF"), OldFile(version, {staging, marks}));
    ASSERT_EQ(Load("OLD.GRF"), 1);
    ASSERT_EQ(m_groups.GetSize(), 2);
    EXPECT_EQ(Group(0)->GetGroupEventNameType(), 0u);
    EXPECT_EQ(Group(0)->GetNumDefaultEventNames(), 0);
    EXPECT_EQ(Group(1)->GetGroupEventNameType(), 1u);
    EXPECT_EQ(Group(1)->GetNumDefaultEventNames(), 2);
  }
}

// Versions 1 and 2 store a channel as a short code. Code 5 names one channel and its group is
// dropped, while -2 and -1 stay, so three records give two groups and "Jeder" moves up to index 0.
TEST_F(GroupTemplate, OlderChannelCodesKeepOnlyGroupsWithoutOneChannel) {
  OldGroup onChannel;
  onChannel.name = "Kanal";
  onChannel.code = 5;
  onChannel.label = "C3-A2";
  OldGroup anyChannel = onChannel;
  anyChannel.name = "Jeder";
  anyChannel.code = -2;
  anyChannel.label = "";
  OldGroup noChannel = anyChannel;
  noChannel.name = "Keiner";
  noChannel.code = -1;
  noChannel.id = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";
  WriteBytes(Path("V2.GRF"), OldFile(2, {onChannel, anyChannel, noChannel}));
  ASSERT_EQ(Load("V2.GRF"), 1);
  ASSERT_EQ(m_groups.GetSize(), 2);
  EXPECT_STREQ(Group(0)->GetGroupName(), "Jeder");
  // The 16-bit code has to be widened with its sign: -2 becomes 0xFFFFFFFE, not 0x0000FFFE.
  EXPECT_EQ(Group(0)->GetGroupChannelType(), static_cast<UINT>(-2));
  EXPECT_STREQ(Group(1)->GetGroupName(), "Keiner");
  EXPECT_EQ(Group(1)->GetGroupChannelType(), kGrpTemplateNoChannel);
  EXPECT_STREQ(Group(1)->GetGroupID(), "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270");

  // Version 1 has no ids: every group gets the general one.
  WriteBytes(Path("V1.GRF"), OldFile(1, {noChannel}));
  ASSERT_EQ(Load("V1.GRF"), 1);
  ASSERT_EQ(m_groups.GetSize(), 1);
  EXPECT_STREQ(Group(0)->GetGroupID(), kGeneral);
}

// The first load reads version 6 and replaces the file with version 8; the second reads that new
// file. Equal descriptions show that the rewrite loses no field.
TEST_F(GroupTemplate, AnOlderFileIsRewrittenOnceWithEveryGroupRead) {
  OldGroup kept;
  kept.name = "Vorlage";
  kept.events = {{"kurz", 3}};
  kept.groupProperties = {{"Ort", "Station", "B2"}};
  kept.eventProperties = {{"Dauer", "in s"}};
  OldGroup hidden = kept;
  hidden.name = "Intern";
  // Access 4 and a channel of its own make this group differ from the first, so the count of 2 in
  // the rewritten file shows that neither property drops a group there.
  hidden.access = 4;
  hidden.channelType = 0;
  hidden.label = "Pleth";
  WriteBytes(Path("V6.GRF"), OldFile(6, {kept, hidden}));
  ASSERT_EQ(Load("V6.GRF"), 1);
  const std::string first = Describe(m_groups);
  ASSERT_EQ(m_groups.GetSize(), 2);
  EXPECT_EQ(Group(1)->GetGroupAccess(), 4u);
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("Ort"), "B2");
  EXPECT_STREQ(Group(0)->GetPropertyDescriptionAt(0), "in s");

  // Six bytes are the WORD version and the LONG count, enough to tell that the file now has the
  // current layout and both groups.
  EXPECT_EQ(ReadBytes(Path("V6.GRF")).substr(0, 6), Bytes().Word(8).Long(2).str());
  ASSERT_EQ(Load("V6.GRF"), 1);
  EXPECT_EQ(Describe(m_groups), first);
}

// Load returns 0 for unknown versions, impossible counts, truncated data, too many default events
// and a missing file, without an assertion report, which TearDown would catch.
TEST_F(GroupTemplate, UnreadableFilesGiveZero) {
  OldGroup many;
  for (int i = 0; i < 37; ++i) many.events.emplace_back("E" + std::to_string(i), 0);
  const std::string current = Bytes().Word(8).Long(1).Append(CoughBody()).str();
  // A current-layout group, as the status group stores it, with 37 default events.
  std::vector<std::string> names;
  for (int i = 0; i < 37; ++i) names.push_back("E" + std::to_string(i));
  // The names and their colours agree in number and all later fields are present, so the 37 events
  // are the sole reason for refusing this group.
  const std::string crowded = Bytes()
                                  .Word(7)
                                  .Text(kGeneral)
                                  .Text("Viele")
                                  .Text("")
                                  .Dword(3)
                                  .Dword(0)
                                  .Dword(1)
                                  .Long(-1)
                                  .Text("")
                                  .Dword(0)
                                  .Dword(1)
                                  .Texts(names)
                                  .Dwords(std::vector<DWORD>(names.size(), 0))
                                  .Dword(1)
                                  .Long(1)
                                  .Texts({})
                                  .Texts({})
                                  .Texts({})
                                  .Texts({})
                                  .Texts({})
                                  .str();
  // The first two cases enclose the known versions 1 to 8. The count of 1000000 is followed by a
  // single body, so the reader has to stop at the end of the data; the cut case loses its last
  // three bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 9", Bytes().Word(9).Long(0).str()},
      {"version 0", Bytes().Word(0).Long(0).str()},
      {"negative count", Bytes().Word(8).Long(-1).str()},
      {"count beyond the file", Bytes().Word(8).Long(1000000).Append(CoughBody()).str()},
      {"cut short", current.substr(0, current.size() - 3)},
      {"older count negative", Bytes().Word(5).Long(-3).str()},
      {"more default events than a group holds", OldFile(5, {many})},
      {"more default events than a group holds, current layout", Bytes().Word(8).Long(1).Append(crowded).str()},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path("BAD.GRF"), c.bytes);
    // A refused file may have yielded some groups already; they would stay in m_groups until the
    // next Load or TearDown frees them.
    EXPECT_EQ(Load("BAD.GRF"), 0);
    // An unreadable file is left as it was.
    EXPECT_EQ(ReadBytes(Path("BAD.GRF")), c.bytes);
  }
  EXPECT_EQ(Load("MISSING.GRF"), 0);
}

// Both ways of writing, SaveGroups and the rewrite inside LoadGroups, have to leave the old file
// byte for byte and no other file beside it when the write breaks off.
TEST_F(GroupTemplate, AFailedWriteLeavesThePreviousTemplate) {
  const std::string previous = Bytes().Word(8).Long(0).str();
  WriteBytes(Path("T.GRF"), previous);
  // The limited write runs in a child process, whose return value carries the outcome: 0 as
  // expected, 1 a wrong result, 2 when the size limit could not be put in force.
  const testsupport::ChildEnd save = testsupport::RunInChild([this] {
    CObArray groups;
    // Twenty groups take far more than the limit of 100 bytes: their ids alone, 36 characters and
    // a length byte, come to 740.
    for (int i = 0; i < 20; ++i) groups.Add(NewCoughGroup());
    int result;
    {
      // The inner block ends the limit before the groups are cleaned up.
      testsupport::FileSizeLimit limit(100);
      if (!limit.Active()) return 2;
      CGroupTemplate groupTemplate(Path("T").c_str());
      result = groupTemplate.SaveGroups(&groups);
    }
    grouptest::DeleteGroups(groups);
    return result == 0 ? 0 : 1;
  });
  EXPECT_TRUE(save.Succeeded()) << save.status;
  EXPECT_EQ(ReadBytes(Path("T.GRF")), previous);
  // The folder listing would show a partly written temporary file that was left behind.
  EXPECT_EQ(Files(), std::vector<std::string>{"T.GRF"});

  // The one-time rewrite of an older file fails the same way and still hands back what it read.
  OldGroup old;
  // Again twenty records, so that the rewrite passes the limit; reading is not affected by it.
  const std::string older = OldFile(6, std::vector<OldGroup>(20, old));
  WriteBytes(Path("T.GRF"), older);
  const testsupport::ChildEnd rewrite = testsupport::RunInChild([this] {
    CObArray groups;
    int result;
    {
      testsupport::FileSizeLimit limit(100);
      if (!limit.Active()) return 2;
      CGroupTemplate groupTemplate(Path("T.GRF").c_str());
      result = groupTemplate.LoadGroups(&groups);
    }
    const bool handedBack = groups.GetSize() == 20;
    grouptest::DeleteGroups(groups);
    // LoadGroups reports the reading, not the rewrite: 1 and all twenty groups, although the file
    // could not be replaced.
    return result == 1 && handedBack ? 0 : 1;
  });
  EXPECT_TRUE(rewrite.Succeeded()) << rewrite.status;
  EXPECT_EQ(ReadBytes(Path("T.GRF")), older);
  EXPECT_EQ(Files(), std::vector<std::string>{"T.GRF"});
}

// Adds an open recording to the folder and the assertion count, for the two directions of
// exchange: CreateFrom writes a recording's groups to a template, MergeWith adds a template's
// groups to a recording.
class GroupTemplateRecording : public GroupTemplate {
 protected:
  void SetUp() override {
    GroupTemplate::SetUp();
    m_recording = grouptest::MakeRecording(Path("REC.SIG"));
    // A failure here skips the test body but not TearDown, which is why that checks the pointer
    // before closing.
    ASSERT_NE(m_recording, nullptr);
  }
  void TearDown() override {
    // Closed while the counting hook is still set, so a report from Close fails the test too.
    if (m_recording) m_recording->Close();
    GroupTemplate::TearDown();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (UINT i = 0; i < m_recording->GetNumGroups(); ++i)
      names.emplace_back(m_recording->GetGroupAt(i)->GetGroupName());
    return names;
  }
  // An empty label gives a group without a channel; any other label goes with channel type 0, so
  // the label alone says which channel is meant.
  static CStatusGroup* Named(const char* name, const char* label = "", UINT access = 1) {
    return new CStatusGroup(kGeneral, name, "", 3, 0, 1, *label ? 0 : kGrpTemplateNoChannel, label, 0, access, 1, 0);
  }
  // Takes over the groups passed in and deletes them after saving; callers may create them in the
  // argument list.
  void WriteTemplate(const std::vector<CStatusGroup*>& groups) {
    CObArray array;
    for (CStatusGroup* g : groups) array.Add(g);
    CGroupTemplate groupTemplate(Path("MERGE.GRF").c_str());
    ASSERT_EQ(groupTemplate.SaveGroups(&array), 1);
    grouptest::DeleteGroups(array);
  }
  int Merge() {
    CGroupTemplate groupTemplate(Path("MERGE.GRF").c_str());
    return groupTemplate.MergeWith(m_recording);
  }

  // A test may close the recording and put another handle here; TearDown closes the one it finds.
  CSigFile* m_recording = nullptr;
};

// CreateFrom returns 1 even when no group qualifies, and then leaves an existing template alone.
// Once the bookmark group and the group "Husten" are present, it replaces the file with those two.
TEST_F(GroupTemplateRecording, CreateFromSavesTheRecordingsTemplateGroups) {
  const std::string previous = "previous template";
  WriteBytes(Path("REC.GRF"), previous);
  m_recording->AddGroup(new CStatusGroup(kGeneral, "Abschnitt", "", 1, 0, 1, kGrpTemplateNoChannel, "", 0, 7, 1, 0));
  m_recording->AddGroup(new CStatusGroup(kGeneral, "Gesperrt", "", 3, 0, 1, kGrpTemplateNoChannel, "", 0, 6, 1, 0));
  // The bookmark group counts only in the system's own spelling of its id.
  std::string lowerBookmark = kBookmark;
  for (char& c : lowerBookmark) c = static_cast<char>(std::tolower(c));
  m_recording->AddGroup(
      new CStatusGroup(lowerBookmark.c_str(), "Lesezeichen", "", 3, 0, 0, kGrpTemplateNoChannel, "", 0, 6, 1, 0));
  CGroupTemplate groupTemplate(Path("REC.SIG").c_str());
  EXPECT_EQ(groupTemplate.CreateFrom(m_recording), 1);
  // The old content is not a template at all, so equal bytes mean that nothing was written.
  EXPECT_EQ(ReadBytes(Path("REC.GRF")), previous);

  // Access 6 kept "Gesperrt" out; with the exact bookmark id it does not.
  m_recording->AddGroup(new CStatusGroup(kBookmark, "Lesezeichen", "", 3, 0, 0, kGrpTemplateNoChannel, "", 0, 6, 1, 0));
  m_recording->AddGroup(NewCoughGroup());
  EXPECT_EQ(groupTemplate.CreateFrom(m_recording), 1);
  ASSERT_EQ(Load("REC.GRF"), 1);
  ASSERT_EQ(m_groups.GetSize(), 2);
  EXPECT_STREQ(Group(0)->GetGroupID(), kBookmark);
  EXPECT_STREQ(Group(1)->GetGroupName(), "Husten");
  // The recording keeps its groups.
  EXPECT_EQ(m_recording->GetNumGroups(), 5u);
}

// Six template groups meet a recording that has "Husten". "Doppelt" exists only in the reformatted
// montage and still counts as a channel, and "pleth" matches "Pleth" in other letter case, so
// three groups are added.
TEST_F(GroupTemplateRecording, MergeAddsGroupsByNameWhereTheirChannelExists) {
  m_recording->AddGroup(Named("Husten"));
  WriteTemplate({Named("HUSTEN"), Named("Extra", "Doppelt"), Named("Fehlt", "Nirgends"), Named("Pleth", "pleth"),
                 Named("Neu"), Named("NEU")});
  EXPECT_EQ(Merge(), 1);
  // A name that exists in other letter case is not added; nor is a group whose channel the recording lacks;
  // a group added earlier in the merge counts as existing. The copies not added are freed (the sanitizer
  // build's leak check).
  EXPECT_EQ(Names(), (std::vector<std::string>{"Husten", "Extra", "Pleth", "Neu"}));
}

// The result tells whether the template could be read: 0 when it is missing, but 1 for a read-only
// recording, which gets no group.
TEST_F(GroupTemplateRecording, MergeLeavesAReadOnlyRecordingAndReportsAMissingTemplate) {
  EXPECT_EQ(Merge(), 0);
  EXPECT_EQ(m_recording->GetNumGroups(), 0u);

  WriteTemplate({Named("Neu")});
  m_recording->Close();
  LONG error = 0;
  // Opening with 1 as second argument gives the read-only handle that the next lines confirm. It
  // replaces the closed one, so TearDown closes the right handle.
  m_recording = CSigFile::Open(Path("REC.SIG").c_str(), 1, &error, 0);
  ASSERT_NE(m_recording, nullptr);
  ASSERT_EQ(m_recording->IsReadOnly(), 1);
  EXPECT_EQ(Merge(), 1);
  EXPECT_EQ(m_recording->GetNumGroups(), 0u);
}

}  // namespace
