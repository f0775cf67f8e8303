// The recording accessor's opening and closing of a stored and of a live recording, the change test of the
// stored files, its header scan (patient line, duration, classification of channels and groups, body
// positions) and its event queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/systime.h"
#include "sigfiletest.h"
#include "wavestore/model/stsitm.h"

using namespace sigfiletest;

namespace {

// The recording built below carries two groups with this identifier, so look-ups by identifier
// alone must return both, and only the group name tells them apart.
constexpr char kSleepFeature[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";
// It is not in the list of excluded groups, so a group with this identifier is offered to the
// modules. The tests use it where they need a group of no special kind.
constexpr char kUserGroups[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";

// The 29 groups never offered to the modules.
const char* const kExcluded[] = {
    "6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "3B105C44-0417-4B59-9B0A-5E6AC9291806",
    "566C42BA-7D61-4E14-B164-A6C0E292EA63", "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE",
    "A230494C-F4D3-41A1-857C-B6D9BD4FF7DF", "E5EE3953-267C-4C38-A21B-C2E597618853",
    "5011AABC-94EA-46CE-B8CD-7BED11356389", "8115D6F8-FD9B-4673-AA6D-59B7369F162F",
    "99E65CBA-9E82-417A-90A7-B398116464A2", "10E17576-AF6F-4005-8FD9-9868D3D2B3FF",
    "39C0AF6C-042E-4677-81F6-189785DDAD6D", "F6F7A589-F98B-4976-9509-B9764F8DF3B6",
    "1A81FC5E-4022-44FF-9ABC-483925EF8D19", "725824B1-4822-40CA-A017-F4B7E4D06D28",
    "20E29563-73B4-4B07-BD29-1E7B724DE98D", "8D1996CC-55A2-41B7-9477-839A46DE2ABE",
    "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D", "F1D58108-9C73-45F7-8187-A11C040819DA",
    "CB0077A2-C701-4514-92BD-0A3EE4D893A6", "63544DA0-06A1-41FF-83D1-F29FC461A626",
    "CA3503F6-A310-428B-8EC1-BC9CE237A45C", "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7",
    "F902F02B-C627-4CD4-8EA4-5FCA871CC3E0", "232B1F0E-D9CB-4307-A22D-DA11A500A484",
    "C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F", "96AE9B24-8B8C-40ff-8A8B-74A704459AE8",
    "412A523B-F05D-4848-B5F8-05E577A2BDEB", "68CAE007-8464-4ff4-B33D-2BB8B13B5A68",
    "5D9F7244-502D-494c-8288-E5275C75AA4C"};

// The identifier with the case of its letters turned.
CString OtherCase(const char* id) {
  CString turned(id);
  for (int i = 0; i < turned.GetLength(); ++i) {
    // Both tests look at the letter as it was read, not at the character just written. Otherwise a
    // lower-case letter turned to upper case would be turned back by the second test. Digits and
    // hyphens stay, so "8A8B-40ff" becomes "8a8b-40FF".
    const char c = turned[i];
    if (c >= 'a' && c <= 'z') turned.SetAt(i, static_cast<char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') turned.SetAt(i, static_cast<char>(c - 'A' + 'a'));
  }
  return turned;
}

// A recording of 120 s with a recording start, a section over it, staging of four 30-s epochs, two
// body-position and two PAP groups with their default event names, and two sleep-feature groups.
struct FullRecording {
  // Items name their group by its place in this vector: 0 start, 1 section, 2 stages, 3 and 4 body
  // position, 5 and 6 PAP, 7 and 8 sleep features. Inserting a group means moving the index of
  // each item behind it.
  std::vector<GroupSpec> groups;
  std::vector<ItemSpec> items;
  FullRecording() {
    groups = {StartGroup(), SectionGroup(),
              Group(StsGroupId::kSleepStages, "Stad.", 4, 0, {{"EpochLength", "30"}, {"Type", "Neonate"}})};
    GroupSpec position = Group(StsGroupId::kBodyPosition, "Lage", 3, 1);
    // The umlaut is an octal escape because that ends after three digits. A hexadecimal escape
    // would take the following "c" as a further digit.
    position.defaultEvents = {"R\374cken", "Rechts", "Links", "Bauch", "Aufrecht"};
    groups.push_back(position);
    // push_back has copied the first group, so the variable can serve again. The second group
    // differs in its name and event names alone, which lets the tests see whose event names are
    // returned.
    position.name = "Lage 2";
    position.defaultEvents = {"Anders"};
    groups.push_back(position);
    GroupSpec pap = Group(StsGroupId::kPap, "CPAP", 3, 1);
    pap.defaultEvents = {"CPAP", "BiLevel"};
    groups.push_back(pap);
    pap.name = "CPAP 2";
    pap.defaultEvents = {"Andere"};
    groups.push_back(pap);
    groups.push_back(Group(kSleepFeature, "Spektrum", 3, 1));
    groups.push_back(Group(kSleepFeature, "Spektrum B", 3, 1));
    // End samples are inclusive: 120 s at 256 samples a second end at sample 30719, and sample
    // 30720 would belong to the next second.
    items = {Event(0, 0, 0), Event(1, 0, 120 * kSamplesRecord - 1)};
    for (const ItemSpec& epoch : Epochs(2, 4)) items.push_back(epoch);
    ItemSpec feature = Event(7, 10 * kSamplesRecord, 12 * kSamplesRecord);
    feature.properties = {{"Duration", "512"}};
    items.push_back(feature);
    // The item is reused, so its time has to move along with its samples: sample 5120 at 256 a
    // second is second 20. This second event of the group carries another duration, which shows
    // which of the two is taken.
    feature.begin = 20 * kSamplesRecord;
    feature.end = feature.begin + 100;
    feature.beginSeconds = 20;
    feature.properties = {{"Duration", "1024"}};
    items.push_back(feature);
    ItemSpec other = Event(8, 30 * kSamplesRecord, 31 * kSamplesRecord);
    other.properties = {{"Duration", "2048"}};
    items.push_back(other);
  }
};

}  // namespace

class SigFileOpenTest : public SigFileTest {};
class SigFileGroupsTest : public SigFileTest {};

// ---- Opening ------------------------------------------------------------------------------------------------

TEST_F(SigFileOpenTest, AStoredOpenScansTheHeaderOnceAndKeepsTheDurationItFound) {
  const FullRecording full;
  // The file has 130 records of one second, ten more than the four 30-s epochs cover. A duration
  // taken from the records would therefore be 130 and not 120.
  const std::string path = Open("full.sig", 130, full.groups, full.items);
  EXPECT_EQ(manager.GetState(), 1);
  EXPECT_EQ(std::string(manager.GetFilePath()), path);
  ASSERT_NE(manager.GetSigFile(), nullptr);
  EXPECT_EQ(std::string(manager.GetPatientText()),
            "Patientenname: Erika Muster, Patienten ID: P-0042, Datum: 2020-05-04");
  EXPECT_DOUBLE_EQ(manager.GetTrueFrequency(), 256.0);
  EXPECT_EQ(manager.GetBaseFrequency(), 256u);
  EXPECT_EQ(manager.GetSamplesRecord(), 256u);
  // The scan leaves the duration at 0 until the refresh builds the sections; the four epochs were there.
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(manager.GetDurationAtOpen(), 120);

  // Sixty records hold two whole epochs of 30 s, hence the duration of 60.
  manager.UpdateSections(60);
  EXPECT_EQ(manager.GetDuration(), 60);
  // The same path again scans nothing: the duration of the refresh stays.
  EXPECT_EQ(manager.Open(FALSE, path.c_str(), FALSE), 1);
  // A scan would have put the duration back to 0, as the forced open below does, so the 60 proves
  // that none took place.
  EXPECT_EQ(manager.GetDuration(), 60);
  // By force it is read again.
  EXPECT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SigFileOpenTest, AFailedOpenKeepsTheOpenRecording) {
  const std::string path = Open("first.sig", 10, {}, {});
  // Comparing the pointer afterwards shows that the very same file object stays open, so a pointer
  // fetched earlier still holds after an open that failed.
  CSigFile* open = manager.GetSigFile();
  EXPECT_EQ(manager.Open(FALSE, (folder / "missing.sig").c_str(), TRUE), 0);
  EXPECT_EQ(manager.GetSigFile(), open);
  EXPECT_EQ(std::string(manager.GetFilePath()), path);
  EXPECT_EQ(manager.GetState(), 1);
  // Without a staging group all ten records count as available.
  EXPECT_EQ(manager.GetNumRecordsAvailable(), 10u);
}

TEST_F(SigFileOpenTest, ARecordingLongerThanADayIsRefused) {
  struct Case {
    double end;  // seconds after the creation at which the latest range event ends
    int opens;
  };
  // The limit is 24 * 3600 = 86400 s and is itself still accepted; one second more is refused.
  for (const Case& c : {Case{86400.0, 1}, Case{86401.0, 0}}) {
    SCOPED_TRACE(c.end);
    // The event covers 256 samples, which is one second, so it has to begin a second before the
    // wanted end: 86399 + 1 = 86400.
    const std::string path = Write("long.sig", 4, {SectionGroup()}, {Event(0, 0, kSamplesRecord, c.end - 1.0)});
    // Each case gets its own accessor, because a refused open would leave the recording of the
    // case before open and the state at 1.
    CSigFileManager other;
    EXPECT_EQ(other.Open(FALSE, path.c_str(), FALSE), c.opens);
    EXPECT_EQ(other.GetState(), c.opens);
    other.Close();
    CSigFile::Delete(path.c_str());
  }
}

TEST_F(SigFileOpenTest, CloseForgetsTheFileAndItsEventCopies) {
  const FullRecording full;
  Open("full.sig", 130, full.groups, full.items);
  CStatusItem* items = nullptr;
  int count = 0;
  // The array belongs to the accessor and the caller does not free it. The empty name asks for the
  // groups of this identifier whatever they are called.
  manager.GetEventItems(StsGroupId::kSleepStages, "", &items, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(manager.Close(), 1);
  EXPECT_EQ(manager.GetSigFile(), nullptr);
  EXPECT_TRUE(manager.GetFilePath().IsEmpty());
  EXPECT_EQ(manager.GetState(), 0);
  // The copies went with the file: asked again, there is nothing to copy.
  manager.GetEventItems(StsGroupId::kSleepStages, "", &items, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(items, nullptr);
  // Sections and the classification stay until the next scan; the montages went with the file.
  EXPECT_EQ(manager.HasSleepStaging(), 1);
  EXPECT_EQ(manager.GetNumChannels(kRecordingMontage), 0u);
  EXPECT_TRUE(manager.GetRecordingMontageName().IsEmpty());
  // The refresh works from the epochs and recording starts kept since the scan and needs no open
  // file: 60 records are again two epochs of 30 s.
  manager.UpdateSections(60);
  EXPECT_EQ(manager.GetDuration(), 60);
}

// ---- Live opening -----------------------------------------------------------------------------------------------

// The test clock of a live open: it counts what the opening thread sleeps and runs `due` once the sleeps
// reach `at` milliseconds (as a recorder that makes its files while the accessor waits).
class RetryClock : public platform::TestClock {
 public:
  // SYSTEMTIME has the day of the week as its third field, so the 0 is the weekday, the 20 the day
  // and the 3 the hour.
  RetryClock() : TestClock(SYSTEMTIME{2026, 12, 0, 20, 3, 0, 0, 0}) {}
  void SleepMilliseconds(DWORD milliseconds) override {
    TestClock::SleepMilliseconds(milliseconds);
    slept += milliseconds;
    // The exchange empties the member before the call, so the function runs once only, even if it
    // sleeps itself. With sleeps of 100 ms and a mark of 500 it runs at the end of the fifth
    // sleep.
    if (due && slept >= at) std::exchange(due, nullptr)();
  }
  DWORD slept = 0;
  DWORD at = 0;
  std::function<void()> due;
};

// The clock is installed for the whole process, so it must be taken out in TearDown. That runs
// before the fixture is destroyed, and with it the clock the pointer refers to.
class SigFileLiveTest : public SigFileTest {
 protected:
  void SetUp() override { platform::SetClock(&clock); }
  void TearDown() override { platform::SetClock(nullptr); }
  RetryClock clock;
};

// The first attempt comes without a wait, so twelve attempts make eleven waits and 1100 ms. A file
// that appears after 500 ms is opened by the sixth attempt.
TEST_F(SigFileLiveTest, ALiveOpenTriesTwelveTimesAHundredMillisecondsApart) {
  const std::vector<GroupSpec> groups = {StartGroup(), SectionGroup()};
  const std::vector<ItemSpec> items = {Event(0, 0, 0), Event(1, 0, 20 * kSamplesRecord - 1)};
  struct Case {
    const char* name;
    DWORD appearsAt;   // ms after the first attempt the recording is written (0: never)
    double lastEnd;    // seconds after the creation at which its section ends
    int opened;
    DWORD slept;
  };
  // The third recording appears in time but ends a second past the limit of a day. It is refused
  // at each further attempt, so the waiting runs to its full 1100 ms, as if there were no file.
  for (const Case& c : {Case{"late.sig", 500, 19, 1, 500}, Case{"never.sig", 0, 19, 0, 1100},
                        Case{"day.sig", 500, 86401, 0, 1100}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    // One clock serves all cases, and the mark is compared with the sum of the sleeps, so the sum
    // has to start again at 0.
    clock.slept = 0;
    std::vector<int> states;
    clock.at = c.appearsAt;
    clock.due = nullptr;
    if (c.appearsAt != 0)
      clock.due = [&] {
        std::vector<ItemSpec> written = items;
        // The start is worked back from the wanted end. The section spans 5119 samples, about
        // 19.996 s, so an end at 86401 needs a start at about 86381.004.
        written[1].beginSeconds = c.lastEnd - (written[1].end - written[1].begin) / 256.0;
        EXPECT_TRUE(nativerecording::MakeRecording(path, 20, groups, written, Signal()));
      };
    CSigFileManager live;
    // The hook runs inside the scan and notes the state at that moment. The list therefore also
    // counts the scans: one for the recording that opens, none for a file that is absent or too
    // long.
    live.SetScanHookForTesting([&] { states.push_back(live.GetState()); });
    EXPECT_EQ(live.Open(TRUE, path.c_str(), FALSE), c.opened);
    EXPECT_EQ(clock.slept, c.slept);
    EXPECT_EQ(live.GetState(), c.opened);
    EXPECT_EQ(live.GetSigFile() != nullptr, c.opened == 1);
    // The scan runs while the open is under way.
    EXPECT_EQ(states, c.opened ? std::vector<int>{2} : std::vector<int>{});
    if (c.opened) {
      EXPECT_EQ(live.GetDurationAtOpen(), 20);
      EXPECT_EQ(live.GetNumRecordsAvailable(), 20u);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SigFileLiveTest, AScanThatFailsLeavesNothingOpenAndTheSamePathIsNotScannedAgain) {
  const std::string path = Write("live.sig", 20, {StartGroup(), SectionGroup()},
                                 {Event(0, 0, 0), Event(1, 0, 20 * kSamplesRecord - 1)});
  int scans = 0;
  bool fail = true;
  manager.SetScanHookForTesting([&] {
    ++scans;
    // The exception does not leave Open. It comes back as the result 0, with the file closed and
    // the path forgotten, and the attempt is not repeated as it is for a file that is not there.
    if (fail) AfxThrowFileException(CFileException::endOfFile);
  });
  EXPECT_EQ(manager.Open(TRUE, path.c_str(), FALSE), 0);
  EXPECT_EQ(manager.GetState(), 0);
  EXPECT_EQ(manager.GetSigFile(), nullptr);
  EXPECT_TRUE(manager.GetFilePath().IsEmpty());
  // Nothing was waited for: the file was there.
  EXPECT_EQ(clock.slept, 0u);

  fail = false;
  EXPECT_EQ(manager.Open(TRUE, path.c_str(), FALSE), 1);
  EXPECT_EQ(manager.GetState(), 1);
  manager.UpdateSections(20);
  EXPECT_EQ(manager.GetDuration(), 20);
  // Open already: 1 at once, no scan, the refresh's duration kept.
  EXPECT_EQ(manager.Open(TRUE, path.c_str(), FALSE), 1);
  // The failed scan and the one after it make two. The third call found the path open and added
  // none.
  EXPECT_EQ(scans, 2);
  EXPECT_EQ(manager.GetDuration(), 20);
  // By force a live open closes the file first and reads it again.
  EXPECT_EQ(manager.Open(TRUE, path.c_str(), TRUE), 1);
  EXPECT_EQ(scans, 3);
  // The zero shows that the forced scan discarded the duration of the last refresh, so a caller
  // has to call UpdateSections again after it.
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(Reports(), 0);
}

// ---- The change test ------------------------------------------------------------------------------------------

TEST_F(SigFileOpenTest, TheChangeTestComparesBothFilesWithTheTimesOfTheStoredOpen) {
  namespace fs = std::filesystem;
  // The writer names its files in upper case; the status file is given a name in lower case, which the
  // platform finds beside "demo.SIG" all the same.
  const std::string written = Write("demo.sig", 10, {}, {});
  const fs::path sig = fs::path(written).parent_path() / "demo.SIG";
  const fs::path sts = fs::path(written).parent_path() / "demo.sts";
  // The loop expects a single recording in the folder. Whether a renamed entry turns up again
  // during the iteration is left open by the library, but renaming a file to its own name changes
  // nothing.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(written).parent_path())) {
    std::string extension = entry.path().extension().string();
    // toupper is undefined for negative values, which a plain char may hold, hence the step
    // through unsigned char.
    for (char& ch : extension) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (extension == ".SIG") fs::rename(entry.path(), sig);
    if (extension == ".STS") fs::rename(entry.path(), sts);
  }
  ASSERT_TRUE(fs::exists(sig) && fs::exists(sts));
  const auto touch = [](const fs::path& file, int hours) {
    // The time is moved by whole hours from its present value, so the change is seen without
    // waiting and whatever the resolution of the file system's times.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(hours));
  };
  struct Case {
    bool status, signal;
    int changed;
  };
  // The result is a sum of flags: 1 for the status file, 2 for the signal file, 3 for both.
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    SCOPED_TRACE(c.changed);
    // Each case opens by force, because an open of the same path without force would keep the
    // times of the case before and report its changes again.
    ASSERT_EQ(manager.Open(FALSE, sig.c_str(), TRUE), 1);
    EXPECT_EQ(manager.CheckFilesChanged(), 0);
    if (c.status) touch(sts, 1);
    if (c.signal) touch(sig, 1);
    EXPECT_EQ(manager.CheckFilesChanged(), c.changed);
  }
  // A status file removed since the open counts with a zero time.
  ASSERT_EQ(manager.Open(FALSE, sig.c_str(), TRUE), 1);
  fs::remove(sts);
  // The zero time differs from the one kept at the open, which sets the flag of the status file;
  // the signal file was not touched, so its flag stays clear.
  EXPECT_EQ(manager.CheckFilesChanged(), 1);
}

// ---- Classification -------------------------------------------------------------------------------------------

TEST_F(SigFileGroupsTest, TheExcludedGroupsAreLeftOutInTheirOwnSpellingOnly) {
  std::vector<GroupSpec> groups;
  std::vector<CString> offered;
  for (const char* id : kExcluded) {
    groups.push_back(Group(id, "X"));
    // Each excluded identifier goes in twice, as it stands and with its case turned, and only the
    // turned one is expected back. The comparison thus respects case: of 2 * 29 + 1 = 59 groups 30
    // are offered.
    groups.push_back(Group(OtherCase(id), "Y"));
    offered.push_back(OtherCase(id));
  }
  groups.push_back(Group(kUserGroups, "Eigene"));
  offered.push_back(kUserGroups);
  Open("groups.sig", 4, groups, {});
  std::vector<CString> found;
  for (UINT i = 0; i < manager.GetNumEventGroups(); ++i) found.push_back(manager.GetEventGroupID(static_cast<int>(i)));
  // Both lists are sorted because the test is about which groups are offered, not about their
  // order.
  std::sort(found.begin(), found.end());
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(found, offered);
}

TEST_F(SigFileGroupsTest, StagingBodyPositionPapAndSleepFeatureGroupsAreFound) {
  FullRecording full;
  // A first group of type 4 of another kind is the staging group; the epochs stay those of the sleep stages.
  full.groups.insert(full.groups.begin() + 2, Group(kUserGroups, "Eigene Stadien", 4, 0, {{"EpochLength", "20"}}));
  // The inserted group takes place 2, so the stages move to 3 and the rest follow. Start and
  // section events keep their places 0 and 1.
  for (ItemSpec& item : full.items)
    if (item.group >= 2) ++item.group;
  // This event lies in the inserted staging group. Were the epochs taken from that group, there
  // would be one instead of four.
  full.items.push_back(Event(2, 5 * kSamplesRecord, 6 * kSamplesRecord));
  Open("full.sig", 130, full.groups, full.items);

  EXPECT_EQ(manager.HasSleepStaging(), 1);
  // Length and type come from the first group of type 4: 20 s instead of the 30 s of the sleep
  // stages, and type 2 because it names no "Neonate", which the sleep stages do.
  EXPECT_DOUBLE_EQ(manager.GetEpochLength(), 20.0);
  EXPECT_EQ(manager.GetStagingType(), 2);
  tagEPOCH* epochs = nullptr;
  int count = 0;
  manager.GetStageEpochs(&epochs, &count);
  ASSERT_EQ(count, 4);
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(epochs[e].nBeginSample, e * kEpoch);
    // The end sample is inclusive, so each epoch ends one sample before the next begins.
    EXPECT_EQ(epochs[e].nEndSample, (e + 1) * kEpoch - 1);
  }

  EXPECT_EQ(manager.HasBodyPositionGroup(), 1);
  EXPECT_EQ(manager.GetNumBodyPositionGroups(), 2);
  CString* names = nullptr;
  int* indexes = nullptr;
  manager.GetBodyPositionGroups(&names, &indexes);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::string(names[0]), "Lage");
  EXPECT_EQ(std::string(names[1]), "Lage 2");
  // These indexes are meant for GetGroupIDAt. The ones of the sleep-feature groups further down go
  // to GetEventGroupID and GetEventGroupName, so the two kinds must not be mixed.
  EXPECT_EQ(std::string(manager.GetGroupIDAt(indexes[1])), StsGroupId::kBodyPosition);
  UINT eventNames = 0;
  manager.GetBodyPositionEventNames(&eventNames, &names);
  // The five names are those of the first body-position group; "Anders" of the second is not
  // added. They come in the reverse of the order in which the group holds them.
  ASSERT_EQ(eventNames, 5u);
  const char* const reversed[] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\374cken"};
  for (UINT k = 0; k < eventNames; ++k) EXPECT_EQ(std::string(names[k]), reversed[k]) << k;
  UINT positions = 0;
  // These names do not come from the recording, whose groups spell them differently ("Aufrecht",
  // not "Aufr."). They have the same order as the reversed event names, so one index fits both
  // lists.
  manager.GetDefaultBodyPositionNames(&positions, &names);
  ASSERT_EQ(positions, 5u);
  const char* const defaults[] = {"Aufr.", "Bauchl.", "Links", "Rechts", "R\374cken."};
  for (UINT k = 0; k < positions; ++k) EXPECT_EQ(std::string(names[k]), defaults[k]) << k;

  EXPECT_EQ(manager.HasPapGroup(), 1);
  EXPECT_EQ(manager.GetNumPapGroups(), 2);
  manager.GetPapGroups(&names, &indexes);
  EXPECT_EQ(std::string(names[1]), "CPAP 2");
  EXPECT_EQ(std::string(manager.GetGroupIDAt(indexes[0])), StsGroupId::kPap);
  int papNames = 0;
  manager.GetPapEventNames(&papNames, &names);
  // Again only the first group counts, but unlike the body positions its names keep their order.
  ASSERT_EQ(papNames, 2);
  EXPECT_EQ(std::string(names[0]), "CPAP");
  EXPECT_EQ(std::string(names[1]), "BiLevel");

  // The sleep-feature groups by their place among the offered groups.
  EXPECT_EQ(manager.HasSleepFeatureGroup(), 1);
  UINT* features = nullptr;
  manager.FindSleepFeatureGroups("GRPID_SLEEP_FEAT_CALC", &count, &features);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(manager.GetEventGroupName(static_cast<int>(features[0]))), "Spektrum");
  EXPECT_EQ(std::string(manager.GetEventGroupID(static_cast<int>(features[1]))), kSleepFeature);
  // The group has two events, with 512 and 1024; the first one decides.
  EXPECT_EQ(manager.GetSleepFeatureDuration("Spektrum"), 512);
  EXPECT_EQ(manager.GetSleepFeatureDuration("Spektrum B"), 2048);
  // The name must match in case, and a group of another kind gives 0 even if it exists, as "Stad."
  // does.
  EXPECT_EQ(manager.GetSleepFeatureDuration("spektrum"), 0);
  EXPECT_EQ(manager.GetSleepFeatureDuration("Stad."), 0);

  // The channels' trace types.
  EXPECT_EQ(manager.HasEcgTrace(), 1);
  // Both traces are found from the channels that the default signal of the test support brings
  // along, not from the groups.
  EXPECT_EQ(manager.HasPressureTrace(), 1);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SigFileGroupsTest, TheStagingTypeAndTheEpochLengthComeFromTheStagingGroup) {
  struct Case {
    const char* length;
    const char* type;
    int staged;
    int stagingType;
  };
  // Only the exact spelling "Neonate" gives type 1; any other text gives 2, and 0 means that there
  // is no staging. The length must be a usable positive number, so zero, a negative value, text,
  // "nan" and a length far beyond the recording all fail.
  const Case cases[] = {{"30", "Neonate", 1, 1}, {"30", "neonate", 1, 2}, {"30", "Adult", 1, 2},
                        {"0", "Adult", 0, 0},    {"-30", "Adult", 0, 0},   {"abc", "Adult", 0, 0},
                        {"nan", "Adult", 0, 0},  {"1e9", "Adult", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.length) + " " + c.type);
    // The reports add up over the whole test, so each case compares with the count before its own
    // open.
    const int before = Reports();
    std::vector<ItemSpec> items = Epochs(1, 2);
    items.insert(items.begin(), Event(0, 0, 0));
    const std::string path = Write("staged.sig", 70, {StartGroup(), Group(StsGroupId::kSleepStages, "Stad.", 4, 0,
                                                                            {{"EpochLength", c.length}, {"Type", c.type}})},
                                   items);
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
    EXPECT_EQ(manager.HasSleepStaging(), c.staged);
    EXPECT_EQ(manager.GetStagingType(), c.stagingType);
    EXPECT_DOUBLE_EQ(manager.GetEpochLength(), c.staged ? 30.0 : 0.0);
    // An unusable length is reported, and the recording is read as unstaged: all its records, sections
    // of the recording start.
    EXPECT_EQ(Reports() - before, c.staged ? 0 : 1);
    // Two epochs of 30 s end with record 60 of the 70. Without staging nothing holds the records
    // back, and all 70 count.
    EXPECT_EQ(manager.GetNumRecordsAvailable(), c.staged ? 60u : 70u);
    // In both cases the limit is ten above the records available: 60 + 10 and 70 + 10.
    EXPECT_EQ(manager.GetBlockLimit(), c.staged ? 70 : 80);
    manager.Close();
    CSigFile::Delete(path.c_str());
  }
}

TEST_F(SigFileGroupsTest, BodyPositionsFillTheSlotsOfTheirUids) {
  struct Case {
    std::vector<WORD> uids;
    std::vector<int> slotUids;  // uid in slot 0 to 4
    int reports;
  };
  // The slot is 5 minus the uid, so uid 5 goes to slot 0 and uid 1 to slot 4, whatever their order
  // in the file. Slots without a uid stay empty. Uid 7 has no slot and is reported once.
  const Case cases[] = {{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, 0},
                        {{3, 1, 5}, {5, 0, 3, 0, 1}, 0},
                        {{2, 7}, {0, 0, 0, 2, 0}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.uids));
    SignalSpec signal = Signal();
    for (WORD uid : c.uids) {
      CString name, key;
      name.Format("Lage %u", uid);
      key.Format("K%u", uid);
      // Threshold and name are in one list, key and uid in another, and they belong together by
      // their position. Both lists must therefore grow in step.
      signal.bodyPositions.emplace_back(static_cast<WORD>(100 * uid), name);
      signal.bodyPositionKeys.emplace_back(key, uid);
    }
    const int before = Reports();
    const std::string path = Write("positions.sig", 4, {}, {}, signal);
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
    EXPECT_EQ(manager.HasBodyPositionTrace(), 1);
    const BodyPositions positions = PositionsOf(manager);
    // The count is that of the positions in the file, not of the filled slots: for uids 2 and 7 it
    // is 2 although one slot is filled. Do not use it as a bound for the slots.
    EXPECT_EQ(positions.count, c.uids.size());
    for (int slot = 0; slot < 5; ++slot) {
      const int uid = c.slotUids[static_cast<size_t>(slot)];
      EXPECT_EQ(positions.uids[slot], uid) << slot;
      EXPECT_EQ(positions.thresholds[slot], 100 * uid) << slot;
      // For an empty slot both strings stay empty, which is what the accessor must return there.
      CString name, key;
      if (uid != 0) {
        name.Format("Lage %d", uid);
        key.Format("K%d", uid);
      }
      EXPECT_EQ(std::string(positions.names[slot]), std::string(name)) << slot;
      EXPECT_EQ(std::string(positions.keys[slot]), std::string(key)) << slot;
    }
    EXPECT_EQ(Reports() - before, c.reports);
    manager.Close();
    CSigFile::Delete(path.c_str());
  }
}

TEST_F(SigFileGroupsTest, AnotherRecordingIsClassifiedAfresh) {
  const FullRecording full;
  SignalSpec withPositions = Signal();
  // With uid 1 this position lands in slot 4 (5 - 1). That is why slot 4 is the one looked at
  // after the second open.
  withPositions.bodyPositions = {{10, "Lage"}};
  withPositions.bodyPositionKeys = {{"R", 1}};
  Open("full.sig", 130, full.groups, full.items, withPositions);
  ASSERT_EQ(manager.HasPapGroup(), 1);
  ASSERT_EQ(manager.HasBodyPositionTrace(), 1);
  // One EEG channel, no groups, no body positions.
  SignalSpec plain;
  plain.samplesRecord = kSamplesRecord;
  const std::string other = Write("plain.sig", 10, {}, {}, plain);
  // Force is not needed here: a path other than the open one is always scanned, and the scan has
  // to clear what the recording before left.
  ASSERT_EQ(manager.Open(FALSE, other.c_str(), FALSE), 1);
  EXPECT_EQ(manager.HasPapGroup(), 0);
  EXPECT_EQ(manager.GetNumPapGroups(), 0);
  EXPECT_EQ(manager.HasBodyPositionGroup(), 0);
  EXPECT_EQ(manager.HasSleepFeatureGroup(), 0);
  EXPECT_EQ(manager.HasSleepStaging(), 0);
  EXPECT_EQ(manager.HasEcgTrace(), 0);
  EXPECT_EQ(manager.HasPressureTrace(), 0);
  EXPECT_EQ(manager.HasBodyPositionTrace(), 0);
  const BodyPositions positions = PositionsOf(manager);
  EXPECT_EQ(positions.count, 0u);
  EXPECT_EQ(positions.uids[4], 0);
  EXPECT_TRUE(positions.names[4].IsEmpty());
  EXPECT_EQ(manager.GetNumEventGroups(), 0u);
  // It starts at 1 so that the 0 expected below must have been written by the call.
  int features = 1;
  UINT* indexes = nullptr;
  manager.FindSleepFeatureGroups("GRPID_SLEEP_FEAT_CALC", &features, &indexes);
  EXPECT_EQ(features, 0);
  EXPECT_EQ(indexes, nullptr);
}

// ---- Event items ------------------------------------------------------------------------------------------------

TEST_F(SigFileGroupsTest, EventCopiesAreCachedByIdentifierAndName) {
  // The GUID has 36 characters and the addition 24, which makes 60.
  const CString longId = CString(kUserGroups) + "-0123456789ABCDEFGHIJKLM";
  ASSERT_EQ(longId.GetLength(), 60);
  const std::vector<GroupSpec> groups = {Group(kUserGroups, "A"), Group(kUserGroups, "B"), Group(longId, "Lang")};
  // The -1 stands in the place of the begin in seconds, so that the name can follow. The items of
  // "A" and "B" alternate, which tells the order of the file from an order by group.
  std::vector<ItemSpec> items = {Event(0, 100, 100, -1, "a1"), Event(1, 200, 200, -1, "b1"),
                                 Event(0, 300, 300, -1, "a2"), Event(2, 400, 400, -1, "l1")};
  Open("items.sig", 4, groups, items);

  CStatusItem* found = nullptr;
  int count = -1;
  manager.GetEventItems("12345678-0000-0000-0000-000000000001", "", &found, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(found, nullptr);
  // The second request goes through whatever the first one left in the cache and must give the
  // same empty answer.
  manager.GetEventItems("12345678-0000-0000-0000-000000000001", "", &found, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(found, nullptr);

  // A name first: the block of that name. The empty name then asks for every group of the identifier.
  manager.GetEventItems(kUserGroups, "A", &found, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(found[0].GetName()), "a1");
  EXPECT_EQ(std::string(found[1].GetName()), "a2");
  // The pointer is kept to show later that the request with the empty name neither moves nor
  // replaces this block. Callers may hold several blocks at once while the recording stays open.
  CStatusItem* named = found;
  manager.GetEventItems(kUserGroups, "", &found, &count);
  ASSERT_EQ(count, 3);
  // The items come in the order of the file, a1, b1, a2, and not group by group.
  EXPECT_EQ(std::string(found[0].GetName()), "a1");
  EXPECT_EQ(std::string(found[1].GetName()), "b1");
  EXPECT_EQ(std::string(found[2].GetName()), "a2");
  // Asked again, the same copies.
  manager.GetEventItems(kUserGroups, "A", &found, &count);
  EXPECT_EQ(found, named);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(manager.GetNumStatusItems(), 4);

  // An identifier longer than a GUID is kept and matched whole.
  manager.GetEventItems(longId, "", &found, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(found[0].GetName()), "l1");
  // Forty characters are more than a GUID and match the long identifier up to there, but a common
  // beginning is not enough.
  manager.GetEventItems(longId.Left(40), "", &found, &count);
  EXPECT_EQ(count, 0);
  // Case counts here as well, just as for the excluded groups.
  manager.GetEventItems(OtherCase(longId), "", &found, &count);
  EXPECT_EQ(count, 0);
}
