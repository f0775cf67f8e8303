/*
 * Exercises the status file class on real files in a temporary folder, comparing the bytes on
 * disk, the objects read back, the last-error number and the count of reports. A fixture recording
 * supplies the objects: it either writes a status file directly, in a chosen version and length,
 * or passes its objects to a file object that writes them. Many cases then open the same path with
 * a second file object, so that what they check has been through the disk. The rewrite cases rest
 * on one sequence: the new content is written beside the old file and then takes its place, so a
 * failure or kill before that leaves the old bytes.
 */
#include "wavestore/files/intstsfile.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "montagetest.h"
#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "stsfixture.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "testsupport/childprocess.h"

using namespace wstest;

namespace {

// Whether an unfinished new file of a rewrite lies beside the status file ("<name>.<process>-<n>~").
bool HasRewriteLeftover(const std::string& stsPath) {
  const std::string folder = stsPath.substr(0, stsPath.rfind('/'));
  const std::string name = stsPath.substr(stsPath.rfind('/') + 1);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    // The name must be longer than the status file's own, so TEST.STS does not match itself, while
    // TEST.STS.812-1~ does. The same length test comes first so that back() is never called on an
    // empty string.
    if (file.size() > name.size() && file.compare(0, name.size(), name) == 0 && file.back() == '~') return true;
  }
  return false;
}


// Group identifiers in text form. kAnnotation is also an expected result: a group stored without
// an identifier under the name "Annotation" must come back with this one.
const char kAnnotation[] = "99E65CBA-9E82-417A-90A7-B398116464A2";
const char kSection[] = "3B105C44-0417-4B59-9B0A-5E6AC9291806";
const char kStart[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
const char kUser[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";

// Reads in binary mode so that archive bytes arrive unaltered. A file that cannot be opened gives
// an empty result and no failure of its own, so callers that depend on the file compare its
// content or size.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

using testsupport::Exists;
using testsupport::FileNumber;

class StatusFile : public ReportCounting {
 protected:
  // The base class is set up first and torn down last, so report counting covers everything the
  // derived fixture does.
  void SetUp() override {
    ReportCounting::SetUp();
    dir_ = temp_.path();
    path_ = dir_ + "/TEST.STS";
  }
  void TearDown() override {
    // The hook is set through a static function and does not belong to one file object. Clearing
    // it here keeps a hook set in one test from running during the next one's rewrite.
    CIntStsFile::SetRewriteHook(nullptr);
    ReportCounting::TearDown();
  }

  // Writes the fixture through a CIntStsFile (version 1) and closes it.
  void WriteThroughStatusFile(FixtureRecording& rec) {
    // The file is created on the heap and not touched again after Close(). Tests that keep a file
    // on the stack never call Close(); keep to that pairing when adding cases. A failed assertion
    // here leaves only this helper, and the calling test goes on.
    auto* file = new CTestStsFile(path_);
    rec.MoveInto(*file);
    ASSERT_TRUE(file->Close());
  }

  // The event texts "group index:begin-end:channel" of a status file, in order.
  static std::vector<std::string> Events(const CStsFile& file) {
    // Groups are matched by address, not by name, so the index shows that an event refers to the
    // very object in this file's group list. An event whose group is not in the list would print
    // the number of groups as its index. An event of the third group at sample 300 on channel E2
    // prints as "2:300-300:E2".
    std::vector<std::string> out;
    for (UINT i = 0; i < file.GetNumStatusItems(); ++i) {
      const CStatusItem* item = file.GetStatusItemAt(i);
      UINT g = 0;
      while (g < file.GetNumGroups() && file.GetGroupAt(g) != item->GetGroup()) ++g;
      out.push_back(std::to_string(g) + ":" + std::to_string(item->GetBeginSample()) + "-" +
                    std::to_string(item->GetEndSample()) + ":" + item->GetChannel().GetString());
    }
    return out;
  }
  static std::vector<std::string> GroupNames(const CStsFile& file) {
    std::vector<std::string> out;
    for (UINT i = 0; i < file.GetNumGroups(); ++i)
      out.push_back(file.GetGroupAt(i)->GetGroupName().GetString());
    return out;
  }

  testsupport::TempFolder temp_{"wssts"};
  std::string dir_;
  std::string path_;
};

// A recording with every kind of object: three groups in type order, events of each, one on a channel.
void FillRecording(FixtureRecording& rec) {
  CStatusGroup* start = rec.AddGroup(kStart, "Recording Start", 0, 0);
  CStatusGroup* section = rec.AddGroup(kSection, "Sample Section", 1, 1);
  CStatusGroup* notes = rec.AddGroup(kAnnotation, "Annotation", 3, 0, -2);
  rec.AddEvent(start, 0, 0);
  rec.AddEvent(section, 0, 767);
  // The event at 300 is added before the one at 100, yet the read-back test expects them by begin
  // sample. "Augen zu" is therefore found at index 3 and "Start" at index 2.
  rec.AddEvent(notes, 300, 300, "E2", "Augen zu");
  rec.AddEvent(notes, 100, 100, "", "Start");
}

TEST_F(StatusFile, WritesVersionOneAndReadsBackEveryObject) {
  FixtureRecording rec(3, 12);
  FillRecording(rec);
  WriteThroughStatusFile(rec);

  // The file is exactly the version 1 archive of the same recording: header class record at offset 2.
  FixtureRecording same(3, 12);
  // The first recording has been passed to MoveInto(), so the expected values come from a second
  // one filled in the same way.
  FillRecording(same);
  Bytes bytes = ReadFile(path_);
  EXPECT_EQ(bytes, same.StatusBytes(1));
  // The slices below reach up to byte 19, so a shorter file has to stop the test here. The first
  // eight bytes are four little-endian words: version 1, the tag 0xFFFF that announces a new
  // class, the class schema 1, and the name length 11. The eleven letters of the class name then
  // fill bytes 8 to 18.
  ASSERT_GT(bytes.size(), 19u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8),
            std::string("\x01\x00\xFF\xFF\x01\x00\x0B\x00", 8));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 19), "CFileHeader");

  CTestStsFile read(path_, true);
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_FALSE(read.IsIOError());
  EXPECT_FALSE(read.IsChanged());
  EXPECT_STREQ(read.GetFileHeader()->GetFileDesc(), "Fixture");
  EXPECT_TRUE(read.GetFileHeader()->GetCreationDateTime() == same.header->GetCreationDateTime());
  EXPECT_EQ(*read.GetPatientInfo(), *same.patient);
  ASSERT_NE(read.GetSigCoDec(), nullptr);
  // Three channels of 64 samples at two bytes each make 384 bytes, and 8 more bytes belong to each
  // record, so 392 is expected.
  EXPECT_EQ(read.GetSigCoDec()->GetCompRecSize(), 8u + 3 * 2 * 64);
  EXPECT_EQ(read.GetCalibration()->GetNumChannels(), 3u);
  EXPECT_DOUBLE_EQ(read.GetCalibration()->GetTrueFrequency(), 256.0);
  ASSERT_EQ(read.GetPhysicalMontage()->GetNumRecordingMontages(), 1u);
  EXPECT_TRUE(*read.GetPhysicalMontage() == *same.montage);
  const CRecordingMontage* recording = read.GetPhysicalMontage()->GetRecordingMontageAt(0);
  ASSERT_EQ(recording->GetNumReformatedMontages(), 1u);
  EXPECT_TRUE(recording->GetReformatedMontageAt(0)->IsLabelUsed("B12"));
  EXPECT_EQ(read.GetNumRecords(), 12);
  EXPECT_EQ(GroupNames(read), (std::vector<std::string>{"Recording Start", "Sample Section", "Annotation"}));
  // Each event points to the group read from the same file, and the order is the stored one.
  EXPECT_EQ(Events(read), (std::vector<std::string>{"0:0-0:", "1:0-767:", "2:100-100:", "2:300-300:E2"}));
  EXPECT_STREQ(read.GetStatusItemAt(3)->GetName(), "Augen zu");
  EXPECT_EQ(Reports(), 0);
}

// Only the header is set here. The patient, codec, calibration and montage stay null, and reading
// must give null for them again, not empty objects and not a failed read.
TEST_F(StatusFile, NullObjectsAreStoredAsNullReferences) {
  auto* file = new CTestStsFile(path_);
  file->SetFileHeader(new CFileHeader);
  file->SetNumRecords(4);
  ASSERT_TRUE(file->Close());

  CTestStsFile read(path_);
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_NE(read.GetFileHeader(), nullptr);
  EXPECT_EQ(read.GetPatientInfo(), nullptr);
  EXPECT_EQ(read.GetSigCoDec(), nullptr);
  EXPECT_EQ(read.GetCalibration(), nullptr);
  EXPECT_EQ(read.GetPhysicalMontage(), nullptr);
  EXPECT_EQ(read.GetNumRecords(), 4);
}

// A new group goes behind the last group whose type is not greater than its own. After a0, b1 and
// c3, new1 lands between b1 and c3, new0 directly behind a0, new5 at the end, and new2, the first
// of its type, between new1 and c3.
TEST_F(StatusFile, AddGroupKeepsTypeOrderAndPutsANewGroupAfterItsKind) {
  CTestStsFile file(path_);
  struct {
    const char* name;
    UINT type;
  } adds[] = {{"a0", 0}, {"b1", 1}, {"c3", 3}, {"new1", 1}, {"new0", 0}, {"new5", 5}, {"new2", 2}};
  for (const auto& add : adds)
    file.AddGroup(new CStatusGroup(kUser, add.name, "", add.type, 0, 0, UINT(-1), "", 0, 0, 1, 0));
  EXPECT_EQ(GroupNames(file), (std::vector<std::string>{"a0", "new0", "b1", "new1", "new2", "c3", "new5"}));
  EXPECT_TRUE(file.IsChanged());
}

TEST_F(StatusFile, DeleteGroupAtDeletesItsEventsAndKeepsTheOthersInOrder) {
  FixtureRecording rec;
  CStatusGroup* a = rec.AddGroup(kUser, "A", 3, 0);
  CStatusGroup* b = rec.AddGroup(kUser, "B", 3, 0);
  // Multiples of 20 go to B, the rest to A, so the events of the two groups alternate. Deleting A
  // has to take out 10, 30 and 50 from between the others and leave 20 and 40 in order.
  for (LONG s : {10, 20, 30, 40, 50}) rec.AddEvent(s % 20 == 0 ? b : a, s, s);
  CTestStsFile file(path_);
  rec.MoveInto(file);
  // Clears the flag so that the check at the end can only be met by the deletion. B then moves to
  // index 0, which is why its events print with "0:".
  file.ClearChanged();

  file.DeleteGroupAt(0);
  EXPECT_EQ(GroupNames(file), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Events(file), (std::vector<std::string>{"0:20-20:", "0:40-40:"}));
  EXPECT_TRUE(file.IsChanged());
}

// Groups bound to "E3" and to "E1", one that names a channel per event (-2) or none (-1); events on
// several channels. The new montage has the recorded channels E1, E2 and the reformatted channel B12.
struct PruneCase {
  const char* name;
  const char* what;
  bool withE3Group;
  bool withPerEventGroup;
  std::vector<std::string> groups;
  std::vector<std::string> events;
};

class MontageChange : public StatusFile, public ::testing::WithParamInterface<PruneCase> {};

// Events are checked against the new montage only if a bound group was removed or a per-event
// group exists. With the E3 group present, its event at 5 goes with it, and the check then drops
// 20 (channel E3) and 50 ("e2" is not "E2"). Without either kind of group, even those two stay.
// Event 30 has no channel and survives in each case, as does 40 on the reformatted channel B12.
TEST_P(MontageChange, PrunesGroupsAndEventsWhoseChannelsAreGone) {
  const PruneCase& c = GetParam();
  FixtureRecording rec(3);
  CStatusGroup* free = rec.AddGroup(kUser, "free", 2, 0);
  CStatusGroup* onE1 = rec.AddGroup(kUser, "onE1", 2, 0, 0, "E1");
  if (c.withE3Group) rec.AddEvent(rec.AddGroup(kUser, "onE3", 2, 0, 0, "E3"), 5, 5);
  if (c.withPerEventGroup) rec.AddGroup(kAnnotation, "perEvent", 3, 0, -2);
  rec.AddEvent(onE1, 10, 10);
  rec.AddEvent(free, 20, 20, "E3");
  rec.AddEvent(free, 30, 30);
  rec.AddEvent(free, 40, 40, "B12");
  rec.AddEvent(free, 50, 50, "e2");  // labels compare with letter case
  CTestStsFile file(path_);
  rec.MoveInto(file);

  FixtureRecording smaller(2);
  // release() ends the fixture's ownership, so from here on the montage belongs to the file and
  // must not be deleted by the recording as well.
  file.SetPhysicalMontage(smaller.montage.release());
  EXPECT_EQ(GroupNames(file), c.groups) << c.what;
  // The begin sample alone identifies an event here, because no two events of this recording begin
  // at the same one.
  std::vector<std::string> events;
  for (UINT i = 0; i < file.GetNumStatusItems(); ++i)
    events.push_back(std::to_string(file.GetStatusItemAt(i)->GetBeginSample()));
  EXPECT_EQ(events, c.events) << c.what;
}

const PruneCase kPruneCases[] = {
    {"BoundGroupGoes", "a bound group goes, then events on lost channels", true, false, {"free", "onE1"},
     {"10", "30", "40"}},
    {"EventsUnchecked", "nothing bound goes and no per-event group: events stay", false, false,
     {"free", "onE1"}, {"10", "20", "30", "40", "50"}},
    {"PerEventGroupChecks", "a per-event group makes events checked", false, true,
     {"free", "onE1", "perEvent"}, {"10", "30", "40"}},
};
// The name field becomes part of the test name, so it must be unique among the cases and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StatusFile, MontageChange, ::testing::ValuesIn(kPruneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusFile, ReadingAMissingFileNeitherCreatesItNorLatchesAnError) {
  for (bool readOnly : {false, true}) {
    CTestStsFile file(path_, readOnly);
    // Resetting the last error shows that the 2 (file not found) comes from this read and not from
    // an earlier call. It is checked straight after the read, before other calls can change it.
    SetLastError(0);
    EXPECT_FALSE(file.ReadStsFile());
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_FALSE(file.IsIOError());
    EXPECT_FALSE(file.IsStsFileOpen());
    EXPECT_FALSE(Exists(path_));
  }
}

// The archives that must load differ from a good one in ways the reader tolerates: an older
// version, 100 extra bytes behind the archive, or a null among the groups. The others must fail
// with error 11 (bad format) and latch the I/O error, which a merely missing file does not do.
TEST_F(StatusFile, ReadRefusesTooNewAndDamagedArchivesWithBadFormat) {
  FixtureRecording rec;
  rec.AddEvent(rec.AddGroup(kUser, "A", 3, 0), 1, 1);
  Bytes whole = rec.StatusBytes(1);
  Bytes tailed = whole;
  tailed.resize(whole.size() + 100, 0xEE);
  // Damaged lists: a null reference among the groups, and an event or a group that the lists name twice
  // (the second time by back-reference), which would have two places to be deleted from.
  Bytes nullGroup, eventTwice, groupTwice;
  {
    FixtureRecording other;
    CStatusGroup* group = other.AddGroup(kUser, "A", 3, 0);
    CStatusItem* item = other.AddEvent(group, 1, 1);
    // Each change to the lists is undone before the next one, so every archive carries exactly one
    // kind of damage. After the last removal the lists name each object once again, as they must
    // when the recording is destroyed.
    other.groups.InsertAt(0, static_cast<CObject*>(nullptr));
    nullGroup = other.StatusBytes(1);
    other.groups.RemoveAt(0);
    other.items.Add(item);
    eventTwice = other.StatusBytes(1);
    other.items.RemoveAt(1);
    other.groups.Add(group);
    groupTwice = other.StatusBytes(1);
    other.groups.RemoveAt(1);
  }
  struct {
    const char* what;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"version 0", rec.StatusBytes(0), true},
      {"version 1 with a stale tail", tailed, true},
      {"version 2", rec.StatusBytes(2), false},
      {"cut in the events", Bytes(whole.begin(), whole.end() - 3), false},
      {"only the version", Bytes(whole.begin(), whole.begin() + 2), false},
      {"a null group reference", nullGroup, true},
      {"an event stored twice", eventTwice, false},
      {"a group stored twice", groupTwice, false},
  };
  for (const auto& c : cases) {
    {
      // The inner block closes the stream, so all bytes are on disk before the file is read.
      // Truncating matters because the cases share one path and differ in length.
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    CTestStsFile file(path_, true);
    SetLastError(0);
    EXPECT_EQ(file.ReadStsFile(), c.ok ? TRUE : FALSE) << c.what;
    EXPECT_EQ(file.IsIOError(), c.ok ? FALSE : TRUE) << c.what;
    if (c.ok) {
      EXPECT_EQ(file.GetNumStatusItems(), 1u) << c.what;
      // For the archive with the null reference this shows that reading dropped the entry instead
      // of passing it on to users of the group list.
      for (UINT g = 0; g < file.GetNumGroups(); ++g) EXPECT_NE(file.GetGroupAt(g), nullptr) << c.what;
    } else {
      EXPECT_EQ(GetLastError(), 11u) << c.what;
    }
  }
}

TEST_F(StatusFile, ReadingBringsOlderDataToTheCurrentForm) {
  FixtureRecording rec;
  rec.AddGroup("", "Annotation", 3, 0);  // groups of older files carry no identifier
  rec.WriteStatus(path_, 0);
  CTestStsFile file(path_, true);
  ASSERT_TRUE(file.ReadStsFile());
  // Asks for at least one group, not exactly one, so groups added while reading would not break
  // the test. Only the stored group at index 0 is checked for the identifier.
  ASSERT_GE(file.GetNumGroups(), 1u);
  EXPECT_EQ(file.GetGroupAt(0)->GetGroupID(), kAnnotation);
}

TEST_F(StatusFile, FlushWritesOnlyWhenChanged) {
  FixtureRecording rec;
  rec.WriteStatus(path_, 1);
  CTestStsFile file(path_);
  ASSERT_TRUE(file.ReadStsFile());
  // A rewrite puts a different file at the path, so the file number shows whether one took place:
  // it stays the same after the first Flush() and differs after the second.
  auto before = FileNumber(path_);
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(FileNumber(path_), before) << "an unchanged status file is not rewritten";

  file.SetNumRecords(99);
  EXPECT_TRUE(file.Flush());
  EXPECT_FALSE(file.IsChanged());
  EXPECT_NE(FileNumber(path_), before);
  CTestStsFile read(path_, true);
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_EQ(read.GetNumRecords(), 99);
}

TEST_F(StatusFile, ARewriteKeepsTheFileLengthAndLeavesTheHandleAtTheArchiveEnd) {
  FixtureRecording rec;
  // The old file is 0x80000 (524288) bytes long, far more than its archive needs. The rewrite has
  // to carry that length over to the new file while leaving the position at the end of the shorter
  // archive.
  rec.WriteStatus(path_, 2, 0x80000);
  FixtureRecording next(2, 7);
  CFile file;
  ASSERT_TRUE(file.Open(path_.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite));
  CIntStsFile::RewriteStsFile(file, path_.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite, 2,
                              next.header.get(), next.patient.get(), next.codec.get(), next.calibration.get(),
                              next.montage.get(), next.records, next.groups, next.items);
  Bytes archive = next.StatusBytes(2);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetLength(), 0x80000u);
  EXPECT_EQ(file.GetPosition(), archive.size());
  Bytes bytes = ReadFile(path_);
  ASSERT_EQ(bytes.size(), 0x80000u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(archive.size())), archive);
  EXPECT_FALSE(HasRewriteLeftover(path_));
  // The handle is the writer's hold on the new file: cutting through it cuts the file at the path.
  file.SetLength(file.GetPosition());
  EXPECT_EQ(ReadFile(path_), archive);
  // And it still keeps other writers out.
  CFile other;
  // This open denies nothing to others, so its refusal can only come from the deny-write mode with
  // which the rewrite reopened the first handle.
  EXPECT_FALSE(other.Open(path_.c_str(), CFile::modeReadWrite | CFile::shareDenyNone));
}

TEST_F(StatusFile, AFailedRewriteLeavesTheOldFileAndKeepsTheChange) {
  FixtureRecording rec;
  rec.WriteStatus(path_, 1);
  Bytes old = ReadFile(path_);
  CTestStsFile file(path_);
  ASSERT_TRUE(file.ReadStsFile());
  // The failure applies to the next replacement only. The first Flush() therefore fails and the
  // second one, after ClearIOError(), goes through. Since the change flag outlives the failure,
  // the second call still has something to write.
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kCreate);  // the new file cannot be made

  file.SetNumRecords(50);
  EXPECT_FALSE(file.Flush());
  EXPECT_TRUE(file.IsIOError());
  EXPECT_TRUE(file.IsChanged());
  EXPECT_EQ(ReadFile(path_), old);

  file.ClearIOError();
  EXPECT_TRUE(file.Flush());
  CTestStsFile read(path_, true);
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_EQ(read.GetNumRecords(), 50);
}

// The writer is killed after it wrote the new file and before it renamed it: the status file at the path
// is the previous one, whole, and the next writer removes the stale new file.
TEST_F(StatusFile, AWriterKilledDuringARewriteLeavesThePreviousFileReadable) {
  FixtureRecording rec;
  rec.AddEvent(rec.AddGroup(kUser, "A", 3, 0), 1, 1);
  rec.WriteStatus(path_, 1);
  Bytes before = ReadFile(path_);

  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    // Stops just before the new file replaces the old one, until the parent kills it.
    CIntStsFile::SetRewriteHook([](LPCSTR) {
      testsupport::TellParent("renaming");
      testsupport::AwaitParent();
    });
    // Runs in the child process. The return values 2 and 3 are reached only if the read fails or
    // if nobody kills the child during the rewrite; otherwise it ends by signal inside Flush().
    CTestStsFile writer(path_);
    if (!writer.ReadStsFile()) return 2;
    // With 500 further events the new archive is much larger than the old one, so any of its
    // content reaching the path would show up in the byte comparison.
    for (int i = 0; i < 500; ++i) writer.AddStatusItem(new CStatusItem(*writer.GetStatusItemAt(0)));
    writer.SetNumRecords(1000);
    writer.Flush();
    return 3;
  }));
  std::string message;
  // Waits until the hook has run. Only then is it certain that the new file is written and not yet
  // renamed, which the check for a leftover confirms before the kill.
  ASSERT_TRUE(child.Receive(&message)) << "the child did not reach the rename";
  ASSERT_TRUE(HasRewriteLeftover(path_));
  // The signal proves that the child died from the kill and did not return from its function
  // first.
  ASSERT_EQ(child.Kill().signal, SIGKILL);

  EXPECT_EQ(ReadFile(path_), before);
  CTestStsFile read(path_, true);
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_EQ(read.GetNumStatusItems(), 1u);
  EXPECT_EQ(read.GetNumRecords(), 10);

  CTestStsFile writer(path_);
  ASSERT_TRUE(writer.ReadStsFile());
  writer.SetNumRecords(11);
  ASSERT_TRUE(writer.Flush());
  EXPECT_FALSE(HasRewriteLeftover(path_));
  ASSERT_TRUE(read.ReadStsFile());
  EXPECT_EQ(read.GetNumRecords(), 11) << "a read-only reader takes the file anew on every read";
}

TEST_F(StatusFile, OnlyWritingCreatesTheFile) {
  auto* file = new CTestStsFile(path_);
  // This file object is not read-only, and a failed read still must not create the file.
  // WriteStsFile() creates it and leaves it open, so the reported size can be compared with the
  // bytes on disk.
  EXPECT_FALSE(file->ReadStsFile());
  EXPECT_FALSE(Exists(path_));
  file->SetNumRecords(3);
  EXPECT_TRUE(file->WriteStsFile());
  EXPECT_TRUE(Exists(path_));
  EXPECT_TRUE(file->IsStsFileOpen());
  EXPECT_EQ(file->GetFileSize(), static_cast<LONG>(ReadFile(path_).size()));
  EXPECT_TRUE(file->Close());
}

TEST_F(StatusFile, AReadOnlyFileRefusesChangesAndWrites) {
  FixtureRecording rec;
  rec.AddEvent(rec.AddGroup(kUser, "A", 3, 0), 1, 1);
  rec.WriteStatus(path_, 1);
  Bytes old = ReadFile(path_);
  CTestStsFile file(path_, true);
  ASSERT_TRUE(file.ReadStsFile());

  // The unique_ptr keeps ownership because the setter must refuse the object. If the file accepted
  // it, two owners would delete the same header.
  auto header = std::make_unique<CFileHeader>();
  file.SetFileHeader(header.get());
  file.SetNumRecords(77);
  file.DeleteStatusItemAt(0);
  file.DeleteGroupAt(0);
  // One report for each of the four refused changes. As nothing was changed, Flush() has nothing
  // to write and succeeds, while a direct WriteStsFile() fails with error 5 (access denied).
  EXPECT_EQ(Reports(), 4);
  EXPECT_NE(file.GetFileHeader(), header.get());
  EXPECT_EQ(file.GetNumRecords(), 10);
  EXPECT_EQ(file.GetNumStatusItems(), 1u);
  EXPECT_FALSE(file.IsChanged());
  EXPECT_TRUE(file.Flush());

  SetLastError(0);
  EXPECT_FALSE(file.WriteStsFile());
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(ReadFile(path_), old);
}

// A status file opened for reading while another program writes it, then made writable: writing fails as
// writing into a file opened for reading does, and the other program's file stays as it is.
TEST_F(StatusFile, AFileOpenedForReadingIsNotReplacedAfterClearReadOnly) {
  FixtureRecording rec;
  rec.WriteStatus(path_, 1);
  Bytes old = ReadFile(path_);
  // Plays the other program: its handle keeps further writers out but lets readers in, so the
  // read-only open below succeeds.
  CFile writer;
  ASSERT_TRUE(writer.Open(path_.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite));
  CTestStsFile file(path_, true);
  ASSERT_TRUE(file.ReadStsFile());
  // Lifts the refusal of changes but not the mode in which the file was opened. SetNumRecords() is
  // therefore accepted and marks the file changed, and only the write fails.
  file.ClearReadOnly();
  file.SetNumRecords(77);
  EXPECT_FALSE(file.Flush());
  EXPECT_TRUE(file.IsIOError());
  EXPECT_TRUE(file.IsChanged());
  EXPECT_EQ(ReadFile(path_), old);
  EXPECT_FALSE(HasRewriteLeftover(path_));
}

TEST_F(StatusFile, UpdatesCopyOverTheStoredObjectAndReportAChangedRange) {
  FixtureRecording rec;
  rec.AddEvent(rec.AddGroup(kUser, "A", 3, 0, 0, "E1"), 10, 20, "e1");
  CTestStsFile file(path_);
  rec.MoveInto(file);

  // Edits a copy and passes its address. The update copies the values into the stored object, so
  // the caller keeps its own item, as the pointer comparison shows. The stored channel is "e1",
  // and setting "E1" brings no report, unlike the montage change, where letter case counts.
  CStatusItem item(*file.GetStatusItemAt(0));
  item.SetName("neu");
  item.SetChannel("E1");  // the channel compares without regard to case
  file.UpdateStatusItemAt(0, &item);
  EXPECT_EQ(Reports(), 0);
  EXPECT_STREQ(file.GetStatusItemAt(0)->GetName(), "neu");
  EXPECT_NE(file.GetStatusItemAt(0), &item);

  // Moving the end from 20 to 21 changes the range and brings the first report; changing the group
  // type from 3 to 2 brings the second. The test fixes only the number of reports, not what is
  // stored afterwards.
  item.SetSampleRange(10, 21);
  file.UpdateStatusItemAt(0, &item);
  EXPECT_EQ(Reports(), 1);

  CStatusGroup group(*file.GetGroupAt(0));
  group.SetGroupName("umbenannt");
  file.UpdateGroupAt(0, &group);
  EXPECT_STREQ(file.GetGroupAt(0)->GetGroupName(), "umbenannt");
  group.SetGroupTypeAndExtent(2, 0);
  file.UpdateGroupAt(0, &group);
  EXPECT_EQ(Reports(), 2);
}

TEST_F(StatusFile, QuickInfoReadsHeaderAndPatientOfTheStatusFileBesideThePath) {
  FixtureRecording rec;
  rec.WriteStatus(path_, 1, 1000);
  rec.WriteSignal(dir_ + "/TEST.SIG");
  std::string sigPath = dir_ + "/test.sig";  // the status file is looked for in upper case

  // Starts at a value that success does not give, so the 0 expected below must have been written
  // by the call.
  LONG error = -5;
  std::unique_ptr<CSigQuickInfo> info(CIntStsFile::GetFileQuickInfo(sigPath.c_str(), &error));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(info->m_strPath, sigPath.c_str());
  EXPECT_EQ(info->m_strLastName, "Muster");
  EXPECT_EQ(info->m_strFirstName, "Erika");
  EXPECT_EQ(info->m_strPatientId1, "P-1");
  EXPECT_EQ(info->m_strPatientId2, "P-2");
  EXPECT_TRUE(info->m_dtCreation == rec.header->GetCreationDateTime());
  // 1000 bytes are the length the status file was given above, and the rest is the signal file's
  // ten records.
  EXPECT_EQ(info->m_ullTotalSize, 1000u + 10 * rec.codec->GetCompRecSize());
  EXPECT_EQ(info->m_ullVideoSize, 0u);
  EXPECT_TRUE(info->m_strDisplayName.IsEmpty());
}

TEST_F(StatusFile, QuickInfoFailuresGiveTheirNumbers) {
  FixtureRecording rec;
  rec.WriteStatus(dir_ + "/NEW.STS", 2);
  struct {
    std::string path;
    LONG code;
  } cases[] = {{dir_ + "/MISSING.SIG", 2}, {dir_ + "/NEW.SIG", 11}, {"", 87}};
  // No status file beside the path gives 2, one of version 2 gives 11, and an empty path gives 87
  // (invalid parameter). The number goes both to the caller's variable and to the last error. The
  // call after the loop shows that the variable may be null.
  for (const auto& c : cases) {
    LONG error = 0;
    EXPECT_EQ(CIntStsFile::GetFileQuickInfo(c.path.c_str(), &error), nullptr) << c.path;
    EXPECT_EQ(error, c.code) << c.path;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.code)) << c.path;
  }
  EXPECT_EQ(CIntStsFile::GetFileQuickInfo(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(StatusFile, TheFixtureSignalFileHoldsTheKnownSamples) {
  FixtureRecording rec(2, 3);
  rec.WriteSignal(dir_ + "/TEST.SIG");
  Bytes bytes = ReadFile(dir_ + "/TEST.SIG");
  UINT size = rec.codec->GetCompRecSize();
  // The file has nothing in front of its records, so three records account for its whole length
  // and the last one starts at 2 * size.
  ASSERT_EQ(bytes.size(), 3u * size);
  CByteArray stored;
  stored.SetSize(size);
  memcpy(stored.GetData(), bytes.data() + 2 * size, size);
  std::unique_ptr<CRawSigRec> record(rec.codec->CreateCompatibleRawCapturon());
  rec.codec->DeCompress(&stored, record.get());
  // With 64 samples in a record, the third record begins at sample 128. GetAt(1, 5) is sample 5 of
  // the second channel, compared with what the fixture computes for record 2.
  EXPECT_TRUE(record->GetTime() == rec.TimeOf(2 * 64));
  EXPECT_EQ(record->GetAt(1, 5), FixtureRecording::Sample(2, 1, 5));
}

}  // namespace
