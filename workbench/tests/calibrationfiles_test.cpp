// The calibration dialog's file operations on a working copy prepared from a fixture calibration file:
// records appended and copied, events carried over with and without the shift behind the records, the
// section events, the labels of a channel removed, one channel's calibration copied, and the hardware
// profile's values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bedrock/assertion.h"
#include "caltest.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

using caltest::TestCalibrationDlg;

std::vector<std::string> g_calFilesAssertions;
// Assertions raised in the code under test are collected as "unit:line" instead of being acted on
// here, and TearDown requires the list to be empty. A test that provokes an assertion therefore
// fails at its end with the place of the first one.
int CalFilesRecordAssertion(const char* unit, LONG line, BOOL) {
  g_calFilesAssertions.push_back(std::string(unit) + ":" + std::to_string(line));
  return 0;
}

// An event as group, begin and end sample, channel and the begin time in microseconds after the fixture's
// start.
using CalFilesEvent = std::tuple<std::string, LONG, LONG, std::string, long long>;

// A multiset makes comparisons independent of the order in which the file holds its events, while
// duplicates still count.
std::multiset<CalFilesEvent> EventsOf(const CSigFile* file) {
  std::multiset<CalFilesEvent> events;
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    // The begin time is the distance from the fixture's start, rounded to whole microseconds so
    // that floating-point noise in the time arithmetic cannot make equal events differ.
    events.emplace(item->GetGroup()->GetGroupID().GetString(), item->GetBeginSample(), item->GetEndSample(),
                   item->GetChannel().GetString(),
                   std::llround(double(item->GetBeginTime() - caltest::StartTime()) * 1e6));
  }
  return events;
}

int CountOf(const CSigFile* file, const char* group) {
  int count = 0;
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) count += file->GetStatusItemAt(i)->GetGroup()->GetGroupID() == group;
  return count;
}

// The first sample of every channel of the record.
std::vector<short> FirstSamples(CSigFile* file, LONG record) {
  // The file itself creates the record buffer, so it fits the file's channels, and the caller owns
  // it. A failed read gives an empty vector, which never equals the samples expected for a file
  // with channels.
  std::unique_ptr<CRawSigRec> raw(file->CreateCompatibleRawCapturon());
  file->MoveTo(record);
  if (!file->Read(raw.get())) return {};
  std::vector<short> samples;
  for (UINT c = 0; c < raw->GetNumChannels(); ++c) samples.push_back(raw->GetAt(c, 0));
  return samples;
}

// The expected counterpart of FirstSamples, calculated from the fixture's formula without touching
// a file. The formula takes the record index, which is how the tests recognise a record that ended
// up in the wrong place.
std::vector<short> FixtureSamples(LONG record, UINT channels) {
  std::vector<short> samples;
  for (UINT c = 0; c < channels; ++c) samples.push_back(caltest::Sample(record, c, 0));
  return samples;
}

class CalibrationFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // Leftovers are cleared before each test: files in the calibration folder, recorded assertions
  // and message boxes not yet taken. The earlier hook is kept so that TearDown can put it back.
  void SetUp() override {
    wbtest::Templates();
    for (const auto& entry : std::filesystem::directory_iterator(caltest::CalibrationFolder()))
      std::filesystem::remove_all(entry.path());
    m_previousHook = KvtSetAssertHook(&CalFilesRecordAssertion);
    g_calFilesAssertions.clear();
    uitest::TakeMessageBoxes();
  }
  // The dialog is destroyed first, while the recording hook is still installed, so that assertions
  // from its destructor count too. The message after the expectation is evaluated only on failure,
  // so front() is never called on an empty list.
  void TearDown() override {
    m_dialog.reset();
    EXPECT_TRUE(g_calFilesAssertions.empty()) << g_calFilesAssertions.front();
    KvtSetAssertHook(m_previousHook);
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    for (const auto& entry : std::filesystem::directory_iterator(caltest::CalibrationFolder()))
      std::filesystem::remove_all(entry.path());
  }

  // The dialog editing a fixture file of that many records, with its working copy prepared.
  TestCalibrationDlg& Editing(LONG records, const std::vector<caltest::Channel>& channels = caltest::ThreeEeg()) {
    // The last argument asks for the file to be returned open; with false the fixture is only
    // written and the result is null. The open file goes to the dialog, and no test closes it
    // afterwards.
    CSigFile* file = caltest::MakeCalibrationFile(m_folder / "Quelle.SIG", channels, records, true);
    EXPECT_NE(file, nullptr);
    m_dialog = std::make_unique<TestCalibrationDlg>(nullptr, file, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1);
    // EXPECT is used because gtest's fatal ASSERT macros need a function returning void. A failed
    // preparation is reported, but the test runs on. The returned reference is valid until
    // m_dialog is reset or replaced.
    EXPECT_EQ(m_dialog->PrepareToEditFile(), 1);
    EXPECT_NE(m_dialog->WorkingCopy(), nullptr);
    return *m_dialog;
  }
  // Another fixture recording, open; closed by the test.
  CSigFile* Other(const char* name, LONG records) {
    return caltest::MakeCalibrationFile(m_folder / name, caltest::ThreeEeg(), records, true);
  }

  // Declared before the dialog, so the folder outlives it on destruction.
  testsupport::TempFolder m_folder{"calibration-files"};
  std::unique_ptr<TestCalibrationDlg> m_dialog;
  KvtAssertHook m_previousHook = nullptr;
};

TEST_F(CalibrationFiles, AShiftedCopyMovesTheLabelsBehindTheTargetsRecordsAndLeavesStartAndSectionAlone) {
  TestCalibrationDlg& dialog = Editing(3);
  CSigFile* working = dialog.WorkingCopy();
  const LONG samples = static_cast<LONG>(working->GetSamplesRecord());
  // Both sets are taken before the copy, since the working copy is changed by it and the source is
  // closed right after.
  const std::multiset<CalFilesEvent> before = EventsOf(working);
  CSigFile* automatic = Other("Auto.SIG", 2);
  const std::multiset<CalFilesEvent> copied = EventsOf(automatic);
  dialog.CopyStatusItems(automatic, working, 1);
  automatic->Close();

  std::multiset<CalFilesEvent> expected = before;
  // Labels move by 3 * samples in position, but in time by samples - 1 intervals of 1/256 s for
  // each of the three records. With 64 samples to a record that would be 192 samples and 3 * 63 /
  // 256 s, or 738281 microseconds.
  const long long shiftMicroseconds = std::llround(3 * (samples - 1) / 256.0 * 1e6);
  for (const auto& [group, begin, end, channel, time] : copied) {
    // Events of this group are not carried over at all. The other groups are copied, and only
    // labels receive the shift.
    if (group == caltest::kOtherGroup) continue;
    const bool label = group == caltest::kLabelGroup;
    expected.emplace(group, begin + (label ? 3 * samples : 0), end + (label ? 3 * samples : 0), channel,
                     time + (label ? shiftMicroseconds : 0));
  }
  EXPECT_EQ(EventsOf(working), expected);
  // One start event was in the working copy already and one came from the source.
  EXPECT_EQ(CountOf(working, caltest::kStartGroup), 2);
  EXPECT_EQ(CountOf(working, caltest::kOtherGroup), 0);
}

TEST_F(CalibrationFiles, AnUnshiftedCopyOrOneIntoAnEmptyTargetKeepsEveryPlace) {
  TestCalibrationDlg& dialog = Editing(2);
  CSigFile* source = Other("Quelle2.SIG", 2);
  CSigFile* empty = dialog.CreateTempSigFileCopy(source, "Tempautofile");
  ASSERT_NE(empty, nullptr);
  // The temporary copy takes over groups and calibration, but neither records nor events. Although
  // the next call passes 1 as in the shifted case, there are no target records to move behind, so
  // every place stays the same.
  EXPECT_EQ(empty->GetNumRecords(), 0);
  EXPECT_EQ(empty->GetNumStatusItems(), 0u);
  EXPECT_EQ(empty->GetNumGroups(), 3u);
  EXPECT_EQ(empty->GetCalibration()->GetNumChannels(), 3u);
  dialog.CopyStatusItems(source, empty, 1);
  std::multiset<CalFilesEvent> expected = EventsOf(source);
  // The loop header has no increment because erase already returns the following iterator;
  // advancing an erased one would be undefined.
  for (auto it = expected.begin(); it != expected.end();)
    it = std::get<0>(*it) == caltest::kOtherGroup ? expected.erase(it) : std::next(it);
  EXPECT_EQ(EventsOf(empty), expected);
  empty->Close();
  source->Close();
  // The temporary file lies in the working folder, not in m_folder, so the test deletes it itself,
  // after closing it.
  EXPECT_TRUE(CSigFile::Delete((caltest::WorkingFolder() + "Tempautofile.SIG").c_str()));
}

TEST_F(CalibrationFiles, RecordsAreCopiedToTheirIndexesAppendedAndAppendedBeyondTheTargetsCount) {
  TestCalibrationDlg& dialog = Editing(3);
  CSigFile* working = dialog.WorkingCopy();
  for (LONG r = 0; r < 3; ++r) EXPECT_EQ(FirstSamples(working, r), FixtureSamples(r, 3)) << r;
  CSigFile* longer = Other("Lang.SIG", 5);
  // Only source records with an index from the target's count onwards are taken: with 3 in the
  // target and 5 in the source, records 3 and 4. The result then matches the fixture at all five
  // indexes.
  dialog.AppendOverFlow(longer, working);
  ASSERT_EQ(working->GetNumRecords(), 5);
  for (LONG r = 0; r < 5; ++r) EXPECT_EQ(FirstSamples(working, r), FixtureSamples(r, 3)) << r;
  // Nothing more to take over.
  dialog.AppendOverFlow(longer, working);
  EXPECT_EQ(working->GetNumRecords(), 5);
  // Append takes all records regardless of the count, so source record 0 lands at index 5 and
  // record 4 at index 9.
  dialog.Append(longer, working);
  ASSERT_EQ(working->GetNumRecords(), 10);
  EXPECT_EQ(FirstSamples(working, 5), FixtureSamples(0, 3));
  EXPECT_EQ(FirstSamples(working, 9), FixtureSamples(4, 3));
  longer->Close();
}

TEST_F(CalibrationFiles, AFileWhoseSamplesEndBeforeItsRecordCountGivesTheCopyTheRecordsThatAreThere) {
  // Five records by the status file, two in the sample file (whose name the file library writes in capitals).
  const std::string path = m_folder / "KURZ.SIG";
  ASSERT_EQ(caltest::MakeCalibrationFile(path, caltest::ThreeEeg(), 5, false), nullptr);
  const std::string samples = testsupport::ReadBytes(path);
  // A size divisible by five lets the next step cut at a record boundary. For example, 1000 bytes
  // would be shortened to 1000 / 5 * 2 = 400, the first two records.
  ASSERT_TRUE(!samples.empty() && samples.size() % 5 == 0) << samples.size();
  testsupport::WriteBytes(path, samples.substr(0, samples.size() / 5 * 2));
  CSigFile* file = CSigFile::Open(path.c_str(), 1, nullptr, 0);
  ASSERT_NE(file, nullptr);
  // Opening the shortened file still reports five records, so the copy's count of two has to come
  // from what could be read.
  ASSERT_EQ(file->GetNumRecords(), 5);
  m_dialog = std::make_unique<TestCalibrationDlg>(nullptr, file, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1);
  ASSERT_EQ(m_dialog->PrepareToEditFile(), 1);
  CSigFile* working = m_dialog->WorkingCopy();
  ASSERT_EQ(working->GetNumRecords(), 2);
  for (LONG r = 0; r < 2; ++r) EXPECT_EQ(FirstSamples(working, r), FixtureSamples(r, 3)) << r;
}

TEST_F(CalibrationFiles, SectionsCoverEveryRecordAndAStartIsAddedOnlyForAFileOfOneRecordAtMost) {
  struct Case {
    LONG records;
    int starts;
  } cases[] = {{3, 1}, {1, 2}};
  // The working copy already holds one start event after preparation. Three records leave it at
  // one, while a single record gets a second, and writing the sections twice does not add a third.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TestCalibrationDlg& dialog = Editing(c.records);
    CSigFile* working = dialog.WorkingCopy();
    const LONG samples = static_cast<LONG>(working->GetSamplesRecord());
    dialog.WriteSections();
    EXPECT_EQ(CountOf(working, caltest::kStartGroup), c.starts);
    // A second writing replaces the section.
    dialog.WriteSections();
    ASSERT_EQ(CountOf(working, caltest::kSectionGroup), 1);
    for (UINT i = 0; i < working->GetNumStatusItems(); ++i) {
      const CStatusItem* item = working->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupID() != caltest::kSectionGroup) continue;
      EXPECT_EQ(item->GetBeginSample(), 0);
      // The end sample is inclusive: three records of 64 samples would end at 191. The end time is
      // that of this last sample, here 2 * 0.25 + 63 / 256 s, as records start a quarter of a
      // second apart.
      EXPECT_EQ(item->GetEndSample(), c.records * samples - 1);
      EXPECT_EQ(item->GetColor(), 255u);
      EXPECT_NEAR(double(item->GetEndTime() - caltest::StartTime()), (c.records - 1) * 0.25 + (samples - 1) / 256.0,
                  1e-6);
    }
    // The dialog goes before the folder is emptied, as in TearDown, so that the next case prepares
    // its working copy from a clean state.
    m_dialog.reset();
    for (const auto& entry : std::filesystem::directory_iterator(caltest::CalibrationFolder()))
      std::filesystem::remove_all(entry.path());
  }
}

TEST_F(CalibrationFiles, TheLabelsOfAChannelAreThoseThatNameItIgnoringCase) {
  TestCalibrationDlg& dialog = Editing(2);
  CSigFile* working = dialog.WorkingCopy();
  CStatusGroup* labels = nullptr;
  for (UINT g = 0; g < working->GetNumGroups(); ++g) {
    if (working->GetGroupAt(g)->GetGroupID() == caltest::kLabelGroup)
      labels = const_cast<CStatusGroup*>(working->GetGroupAt(g));
  }
  ASSERT_NE(labels, nullptr);
  // One label names channel E2 in lower case and must go with the others; X9 matches no channel
  // and must stay. The items are created with new and handed to the file, so the test does not
  // delete them.
  for (const char* channel : {"e2", "X9"})
    working->AddStatusItem(new CStatusItem(labels, 3, caltest::StartTime(), 3, caltest::StartTime(), channel, "", "", 0, 1));
  dialog.UpdateStatusLabelAt(1);
  std::multiset<std::string> channels;
  for (UINT i = 0; i < working->GetNumStatusItems(); ++i) {
    const CStatusItem* item = working->GetStatusItemAt(i);
    if (item->GetGroup()->GetGroupID() == caltest::kLabelGroup) channels.insert(item->GetChannel().GetString());
  }
  // Two records leave two labels each for E1 and E3. Index 1 is E2, whose labels are gone in
  // either spelling.
  EXPECT_EQ(channels, (std::multiset<std::string>{"E1", "E1", "E3", "E3", "X9"}));
  EXPECT_EQ(CountOf(working, caltest::kSectionGroup), 1);
}

TEST_F(CalibrationFiles, AChannelsCalibrationIsCopiedByItsPointsAndForAVoltUnitByItsGain) {
  TestCalibrationDlg& dialog = Editing(1, {{"E1", "", 1, 1}, {"P", "", 5, 4}});
  CCalibration source(*dialog.GetCalibration());
  // Both channels get the same points, so any difference after copying comes from how each channel
  // is treated.
  for (UINT c = 0; c < 2; ++c) source.SetCalibFromPoints(c, 7, 0.001f, 10.0f, 9, 0.003f, 50.0f);
  dialog.UpdateCalibrationAt(&source, 1);
  LONG ad1, ad2;
  float volts1, world1, volts2, world2;
  dialog.GetCalibration()->GetCalibPoints(1, ad1, volts1, world1, ad2, volts2, world2);
  // Channel 1 is copied point by point, so all six values arrive unchanged and can be compared
  // exactly.
  EXPECT_EQ(std::make_tuple(ad1, volts1, world1, ad2, volts2, world2), std::make_tuple(7, 0.001f, 10.0f, 9, 0.003f, 50.0f));
  dialog.UpdateCalibrationAt(&source, 0);
  float gain, offset, sourceGain, sourceOffset;
  dialog.GetCalibration()->GetCalibGain(0, gain, offset, 1);
  source.GetCalibGain(0, sourceGain, sourceOffset, 1);
  EXPECT_FLOAT_EQ(gain, sourceGain);
  EXPECT_FLOAT_EQ(offset, sourceOffset);
  // Set from the gain, the channel's points are those of 0 and 100 uV.
  dialog.GetCalibration()->GetCalibPoints(0, ad1, volts1, world1, ad2, volts2, world2);
  // The source's readings 7 and 9 are not carried over to channel 0; both become -1. The voltages
  // are left out of this comparison.
  EXPECT_EQ(std::make_tuple(ad1, world1, ad2, world2), std::make_tuple(-1, 0.0f, -1, 100.0f));
}

TEST_F(CalibrationFiles, TheSearchForATextIsCaseSensitive) {
  CStringArray array;
  array.Add("EEG");
  array.Add("uV");
  struct Case {
    const char* text;
    // Only a whole entry counts: "EE" does not match "EEG", and an empty text or an empty array
    // finds nothing.
    int found;
  } cases[] = {{"EEG", 1}, {"uV", 1}, {"eeg", 0}, {"UV", 0}, {"EE", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(CCalibrationDlg::SearchArrayForCalValues(c.text, array), c.found) << c.text;
  EXPECT_EQ(CCalibrationDlg::SearchArrayForCalValues("EEG", CStringArray()), 0);
}

TEST_F(CalibrationFiles, TheExternalCalibrationFlagIsReadFromTheHardwareProfile) {
  struct Case {
    const char* profile;  // null: no file
    int result;
    int flag;
    // The expected literal is split after \xE9 because a hex escape takes in every hex digit that
    // follows, and the c of the next letters would be one.
    const char* message;
  } cases[] = {{"[Device Information]\r\nEXTCAL=1\r\n", 1, 1, nullptr},
               {"[Device Information]\r\nADC DLL=x\r\n", 1, 0, nullptr},
               {nullptr, 0, 0, "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9"}};
  for (const Case& c : cases) {
    // The previous case's profile is removed first, so that the null case really has no file. A
    // profile without the EXTCAL entry still reads successfully, with the flag at 0.
    std::filesystem::remove(wbtest::Templates() + "hwsetup.ini");
    if (c.profile) testsupport::WriteBytes(wbtest::Templates() + "hwsetup.ini", c.profile);
    TestCalibrationDlg dialog(nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr, 1, 0, -1);
    // The answer has to be queued before the call that shows the message box. Where none is
    // expected, the comparison with an empty list below proves that none appeared.
    if (c.message) uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(dialog.ReadExtCalFlag(), c.result);
    EXPECT_EQ(dialog.ExternalCalibration(), c.flag);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

}  // namespace
