// The recording's sections as the accessor builds them for the records read so far, with and without
// sleep staging, the duration from them, and the records the refresh may process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sigfiletest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"

using namespace sigfiletest;

namespace {

// Push-button sections: the status reader leaves them as they are (sample sections it replaces by its
// own, one per stretch after a recording start).
constexpr char kPushButtonSection[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";

// A section as seconds after the recording's creation and samples.
struct Expected {
  DWORD begin;
  DWORD end;
  double start;
  double stop;
};

struct SectionCase {
  const char* name;
  std::vector<GroupSpec> groups;
  std::vector<ItemSpec> items;
  LONG records;
  UINT read;  // records handed to UpdateSections
  std::vector<Expected> sections;
  int reports;
};

GroupSpec PushButtonGroup() { return Group(kPushButtonSection, "Taster", 1, 1); }
GroupSpec Stages() { return Group(StsGroupId::kSleepStages, "Stad.", 4, 0, {{"EpochLength", "30"}}); }
std::vector<ItemSpec> WithEpochs(std::vector<ItemSpec> items, int epochs) {
  for (const ItemSpec& epoch : Epochs(1, epochs)) items.push_back(epoch);
  return items;
}

double Seconds(const CSDateTime& time) { return static_cast<double>(time - nativerecording::Start()); }

}  // namespace

class SigFileSectionsTest : public SigFileTest {
 protected:
  void Check(const SectionCase& c) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("sections.sig", c.records, c.groups, c.items);
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
    // What this build reports (the scan built the sections for all records already).
    const int before = Reports();
    manager.UpdateSections(c.read);
    tagSECTION* sections = nullptr;
    int count = -1;
    manager.GetSections(&sections, &count);
    ASSERT_EQ(count, static_cast<int>(c.sections.size()));
    for (size_t s = 0; s < c.sections.size(); ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(sections[s].nBeginSample, c.sections[s].begin);
      EXPECT_EQ(sections[s].nEndSample, c.sections[s].end);
      EXPECT_EQ(Seconds(*sections[s].pStartTime), c.sections[s].start);
      EXPECT_EQ(Seconds(*sections[s].pEndTime), c.sections[s].stop);
    }
    if (c.sections.empty()) {
      EXPECT_EQ(sections, nullptr);
      EXPECT_EQ(manager.GetDuration(), 0);
      EXPECT_DOUBLE_EQ(manager.GetStartTime().GetValue(), CSDateTime(0, 1, 1, 0, 0, 0, 0).GetValue());
    } else {
      EXPECT_EQ(manager.GetDuration(), static_cast<int>(c.sections.back().stop - c.sections.front().start));
      EXPECT_EQ(Seconds(manager.GetStartTime()), c.sections.front().start);
    }
    EXPECT_EQ(Reports() - before, c.reports);
    manager.Close();
    CSigFile::Delete(path.c_str());
  }
};


TEST_F(SigFileSectionsTest, WithoutStagingEachRecordingStartMakesASection) {
  const LONG second = kSamplesRecord;
  const SectionCase cases[] = {
      {"no recording start", {PushButtonGroup()}, {Event(0, 0, 10 * second)}, 20, 20, {}, 0},
      // A closed segment ends a second after its last event's end (10.39 s), milliseconds dropped.
      {"a closed segment", {StartGroup(), PushButtonGroup()}, {Event(0, 0, 0), Event(1, 0, 10 * second + 100)}, 20, 20,
       {{0, 2660, 0, 11}}, 0},
      // A start at 0.5 s begins with the first sample of the next second.
      {"a start with milliseconds", {StartGroup(), PushButtonGroup()},
       {Event(0, 0, 0, 0.5), Event(1, 0, 10 * second + 100, 0.5)}, 20, 20, {{128, 2660, 1, 11}}, 0},
      // The stretch after the first start ends before the second one; the clock jumps by 5 s there.
      {"two recording starts", {StartGroup(), PushButtonGroup()},
       {Event(0, 0, 0), Event(1, 0, 30 * second), Event(0, 40 * second, 40 * second, 45),
        Event(1, 40 * second, 60 * second - 1, 45)},
       60, 60, {{0, 40 * second - 1, 0, 40}, {40 * second, 60 * second - 1, 45, 65}}, 0},
      // A section event before the first start stops the walk over the events: no segment reaches anywhere.
      {"an event before the first start", {StartGroup(), PushButtonGroup()},
       {Event(1, 0, 5 * second), Event(0, 10 * second, 10 * second), Event(1, 12 * second, 15 * second)}, 20, 20, {}, 0},
      {"the same without it", {StartGroup(), PushButtonGroup()},
       {Event(0, 10 * second, 10 * second), Event(1, 12 * second, 15 * second)}, 20, 20,
       {{10 * second, 15 * second, 10, 16}}, 0},
      // An open segment ends at the samples read, its time after the last record but one.
      {"an open segment", {StartGroup(), PushButtonGroup()}, {Event(0, 0, 0), Event(1, 0, 100 * second - 1)}, 100, 50,
       {{0, 50 * second, 0, 49}}, 0},
      {"an open segment in the first record", {StartGroup(), PushButtonGroup()},
       {Event(0, 0, 0), Event(1, 0, 100 * second - 1)}, 100, 1, {{0, second, 0, 1}}, 0},
  };
  for (const SectionCase& c : cases) Check(c);
}

TEST_F(SigFileSectionsTest, WithStagingSectionsAreMadeOfWholeEpochs) {
  const SectionCase cases[] = {
      {"an incomplete first epoch", {StartGroup(), Stages()}, WithEpochs({Event(0, 0, 0)}, 4), 130, 20, {}, 0},
      {"four complete epochs", {StartGroup(), Stages()}, WithEpochs({Event(0, 0, 0)}, 4), 130, 120,
       {{0, 4 * kEpoch - 1, 0, 120}}, 0},
      {"an epoch and a half", {StartGroup(), Stages()}, WithEpochs({Event(0, 0, 0)}, 4), 130, 45,
       {{0, kEpoch - 1, 0, 30}}, 0},
      // A recording start between the second and the third epoch ends a section at the second.
      {"a start between two epochs", {StartGroup(), Stages()},
       WithEpochs({Event(0, 0, 0), Event(0, 2 * kEpoch, 2 * kEpoch, 60)}, 4), 130, 120,
       {{0, 2 * kEpoch - 1, 0, 60}, {2 * kEpoch, 4 * kEpoch - 1, 60, 120}}, 0},
      // The epoch after that start is not complete yet: no section over it, nor over the epoch after it.
      {"an incomplete epoch after a start", {StartGroup(), Stages()},
       WithEpochs({Event(0, 0, 0), Event(0, 2 * kEpoch, 2 * kEpoch, 60)}, 4), 130, 75, {{0, 2 * kEpoch - 1, 0, 60}},
       0},
      // Epochs start on multiples of 10 s: one a second early moves up to it; another second is reported.
      {"a start at second 9", {StartGroup(), Stages()}, WithEpochs({Event(0, 0, 0, 9)}, 4), 130, 120,
       {{0, 4 * kEpoch - 1, 10, 130}}, 0},
      {"a start at second 7", {StartGroup(), Stages()}, WithEpochs({Event(0, 0, 0, 7)}, 4), 130, 120,
       {{0, 4 * kEpoch - 1, 7, 127}}, 1},
      {"no recording start", {StartGroup(), Stages()}, WithEpochs({}, 4), 130, 120, {}, 0},
  };
  for (const SectionCase& c : cases) Check(c);
}

TEST_F(SigFileSectionsTest, TheRecordsAvailableEndWithTheLastEpoch) {
  struct Case {
    bool staged;
    LONG records;
    UINT available;
  };
  // Four epochs end in record 119: the refresh may take 120 records, never more than the file has.
  const Case cases[] = {{true, 130, 120}, {true, 120, 120}, {true, 100, 100}, {false, 130, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const std::vector<GroupSpec> groups = c.staged ? std::vector<GroupSpec>{StartGroup(), Stages()}
                                                   : std::vector<GroupSpec>{StartGroup()};
    const std::string path = Write("available.sig", c.records, groups, WithEpochs({Event(0, 0, 0)}, c.staged ? 4 : 0));
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
    EXPECT_EQ(manager.GetNumRecordsAvailable(), c.available);
    manager.Close();
    CSigFile::Delete(path.c_str());
  }
  EXPECT_EQ(Reports(), 0);
}

// The recording tool's staged recordings open without a failed precondition, whatever the clock's second
// when they were written: their epochs lie on whole ten seconds of the clock, so the staged section of the
// whole epochs starts on one.
TEST_F(SigFileSectionsTest, TheRecordingToolsStagedRecordingsStartOnWholeTenSeconds) {
  const struct {
    const char* seconds;
    int epochs;
  } cases[] = {{"100", 3}, {"61", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const std::string path = folder / (std::string("tool") + c.seconds + ".sig");
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--channels", "2", "--seconds", c.seconds, "--staging"},
        &out, &errors);
    ASSERT_TRUE(end.Succeeded()) << errors;
    const int before = Reports();
    ASSERT_EQ(manager.Open(FALSE, path.c_str(), TRUE), 1);
    ASSERT_EQ(manager.HasSleepStaging(), 1);
    const UINT epoch = static_cast<UINT>(std::lround(manager.GetEpochLength() * manager.GetTrueFrequency()));
    manager.UpdateSections(manager.GetNumRecordsAvailable());
    EXPECT_EQ(Reports() - before, 0);
    tagSECTION* sections = nullptr;
    int count = 0;
    manager.GetSections(&sections, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sections[0].nBeginSample, 0u);
    EXPECT_EQ(sections[0].nEndSample, c.epochs * epoch - 1);
    EXPECT_EQ(sections[0].pStartTime->GetSecond() % 10, 0u);
    EXPECT_EQ(sections[0].pStartTime->GetMilliSecond(), 0u);
    EXPECT_EQ(manager.GetDuration(), c.epochs * 30);
    manager.Close();
  }
}
