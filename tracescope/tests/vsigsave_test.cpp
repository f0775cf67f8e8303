// Saving the selections of a file set as a new recording: what the new recording holds (read back with the
// native reader), the failures that leave no target, the repository entry and the size estimate.
#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/temprecreposit.h"
#include "commons/commonsutil.h"
#include "filesettest.h"
#include "inloop.h"
#include "mpeggen/mpeggen.h"
#include "platform/base/replacefile.h"
#include "platform/ui/frame.h"
#include "shelltest.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::TimeOf;

namespace {

// The value of every sample: its number in the recording, so that read-back records show where they came
// from.
float SampleValue(UINT, LONG sample) { return static_cast<float>(sample % 2000) / 4096.0f - 0.24f; }

using shelltest::InLoop;

GroupSpec TracesAsRecordedGroup() { return {"1A81FC5E-4022-44FF-9ABC-483925EF8D19", "Spuren wie bei Aufnahme", 3, 0, 7, 0}; }

class SaveSelectionsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    doc.m_bAutoDelete = FALSE;
    uitest::TakeMessageBoxTexts();
  }
  void TearDown() override {
    if (set) set->Close();
    uitest::ClearScripts();
  }
  std::string Path(const char* name) const { return folder / name; }
  CVSigFile* Open(LONG records, const std::vector<GroupSpec>& groups, const std::vector<ItemSpec>& items,
                  const filesettest::SignalSpec& signal = Signal()) {
    EXPECT_TRUE(filesettest::MakeRecording(Path("SRC.SIG"), records, groups, items, signal));
    LONG error = 0;
    set = CVSigFile::Open(&doc, Path("SRC.SIG").c_str(), 0, &error);
    EXPECT_NE(set, nullptr) << "error " << error;
    return set;
  }
  static filesettest::SignalSpec Signal() {
    filesettest::SignalSpec signal;
    signal.value = SampleValue;
    return signal;
  }
  // The nine-record sequence of two sections (records 0-3 and 5-9 of the file) with the events given.
  CVSigFile* OpenTwoParts(std::vector<GroupSpec> more = {}, std::vector<ItemSpec> items = {}) {
    std::vector<GroupSpec> groups = {filesettest::StartGroup(), filesettest::SectionGroup(),
                                     filesettest::AnnotationGroup()};
    groups.insert(groups.end(), more.begin(), more.end());
    items.insert(items.begin(), {{1, 0, 255, "Abschnitt"}, {1, 320, 639, "Abschnitt"}});
    return Open(10, groups, items);
  }
  // Writes the selections; the new recording opened read-only (null when it failed).
  CSigFile* Write(const char* name, bool expectWritten = true) {
    __int64 size = 0;
    CSDateTime created;
    target = Path(name);
    const BOOL written = set->WriteRecording("Neu", target.c_str(), 1, &size, &created);
    EXPECT_EQ(written != 0, expectWritten);
    if (!written) return nullptr;
    EXPECT_EQ(size, static_cast<__int64>(std::filesystem::file_size(target) +
                                          std::filesystem::file_size(std::filesystem::path(target).replace_extension(".STS"))));
    LONG error = 0;
    CSigFile* file = CSigFile::Open(target.c_str(), 1, &error, 0);
    EXPECT_NE(file, nullptr) << error;
    return file;
  }
  // The events of a group of the file, as (begin, end).
  static std::vector<std::pair<LONG, LONG>> Items(CSigFile* file, const CString& groupName) {
    std::vector<std::pair<LONG, LONG>> out;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() == groupName) out.emplace_back(item->GetBeginSample(), item->GetEndSample());
    }
    return out;
  }
  static const CStatusItem* ItemAt(CSigFile* file, const CString& groupName, LONG begin) {
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() == groupName && item->GetBeginSample() == begin) return item;
    }
    return nullptr;
  }
  // The stored bytes of a record.
  static std::vector<BYTE> RecordBytes(CSigFile* file, LONG record) {
    CByteArray bytes;
    file->MoveTo(record);
    file->Read(&bytes);
    return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  }
  static double Seconds(CSDateTime a, CSDateTime b) { return static_cast<double>(a - b); }

  testsupport::TempFolder folder{"savesel"};
  CSigApp app;
  CSigDoc doc;
  CVSigFile* set = nullptr;
  std::string target;
};

TEST_F(SaveSelectionsTest, SelectionsMeetingInsideARecordWriteItOnce) {
  Open(10, {filesettest::StartGroup(), filesettest::SectionGroup()}, {{1, 0, 639, "Abschnitt"}});
  set->AddSelection(10, 90, 0);
  set->AddSelection(100, 200, 0);  // record 1 holds the end of the first and the begin of the second
  CSigFile* file = Write("MEET.SIG");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetNumRecords(), 4);
  for (LONG r = 0; r < 4; ++r) EXPECT_EQ(RecordBytes(file, r), RecordBytes(set->GetSigFile(), r)) << r;
  // One run: one marker at its first sample.
  EXPECT_EQ(Items(file, "Aufzeichnungsbeginn"), (std::vector<std::pair<LONG, LONG>>{{0, 0}}));
  EXPECT_EQ(Items(file, "Sampleabschnitt"), (std::vector<std::pair<LONG, LONG>>{{0, 255}}));
  file->Close();
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(SaveSelectionsTest, RunsAcrossAGapAreMarkedClippedAndShifted) {
  // Sequence samples 0-255 are file samples 0-255, 256-575 are 320-639.
  OpenTwoParts({}, {{2, 40, 60, "innen"},      // inside the first run
                    {2, 400, 420, "innen2"},   // sequence 336-356, inside the second run
                    {2, 504, 524, "Rand"}});   // sequence 440-460: crosses the second run's end
  set->AddSelection(0, 100, 0);    // records 0-1
  set->AddSelection(300, 400, 0);  // records 4-6 of the sequence: samples 256-447
  CSigFile* file = Write("GAP.SIG");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetNumRecords(), 5);
  EXPECT_EQ(RecordBytes(file, 2), RecordBytes(set->GetSigFile(), 5));
  // A group-0 marker at the first sample of each run, the first included, timed at the run's first sample.
  EXPECT_EQ(Items(file, "Aufzeichnungsbeginn"), (std::vector<std::pair<LONG, LONG>>{{0, 0}, {128, 128}}));
  EXPECT_NEAR(Seconds(ItemAt(file, "Aufzeichnungsbeginn", 0)->GetBeginTime(), TimeOf(0)), 0.0, 1e-4);
  EXPECT_NEAR(Seconds(ItemAt(file, "Aufzeichnungsbeginn", 128)->GetBeginTime(), TimeOf(320)), 0.0, 1e-4);
  // Items wholly inside are shifted by (a - w) * n; the one crossing the edge is left out.
  EXPECT_EQ(Items(file, "Anmerkung"), (std::vector<std::pair<LONG, LONG>>{{40, 60}, {208, 228}}));
  // Sections are clipped to their runs, their times with them.
  EXPECT_EQ(Items(file, "Sampleabschnitt"), (std::vector<std::pair<LONG, LONG>>{{0, 127}, {128, 319}}));
  const CStatusItem* second = ItemAt(file, "Sampleabschnitt", 128);
  EXPECT_NEAR(Seconds(second->GetBeginTime(), TimeOf(320)), 0.0, 1e-4);
  EXPECT_NEAR(Seconds(second->GetEndTime(), TimeOf(511)), 0.0, 1e-4);
  file->Close();
}

TEST_F(SaveSelectionsTest, EventsKeepTheirGroupsWhenTheGroupsAreNotInTypeOrder) {
  // Without a sample-section group the status reader appends one (type 1) behind the annotation group
  // (type 3); the new file sorts its groups by type, so the two orders differ.
  const GroupSpec part{"0C7D2E51-6A3B-4F8E-9D14-2B5E7A9C3F60", "Teil", 1, 0, 7, 1};
  Open(10, {filesettest::StartGroup(), part, filesettest::AnnotationGroup()},
       {{1, 0, 639, "Teil"}, {2, 40, 60, "Notiz"}, {2, 400, 420, "zweite"}});
  CSigFile* source = set->GetSigFile();
  ASSERT_EQ(source->GetNumGroups(), 4u);
  ASSERT_EQ(source->GetGroupAt(2)->GetGroupName(), "Anmerkung");
  ASSERT_EQ(source->GetGroupAt(3)->GetGroupName(), "Sampleabschnitt");
  // The group of each named event, by name.
  auto groupsOfEvents = [](CSigFile* file) {
    std::vector<std::pair<std::string, std::string>> out;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      if (!item->GetName().IsEmpty())
        out.emplace_back(std::string(item->GetName()), std::string(item->GetGroup()->GetGroupID()));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto before = groupsOfEvents(source);
  set->AddSelection(0, 639, 0);
  CSigFile* file = Write("ORDER.SIG");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(groupsOfEvents(file), before);
  EXPECT_EQ(Items(file, "Anmerkung"), (std::vector<std::pair<LONG, LONG>>{{40, 60}, {400, 420}}));
  // The run's marker goes to the copy of the recording-start group.
  EXPECT_EQ(Items(file, "Aufzeichnungsbeginn"), (std::vector<std::pair<LONG, LONG>>{{0, 0}}));
  file->Close();
}

TEST_F(SaveSelectionsTest, AChangeOfTheTracesAsRecordedBetweenRunsOpensTheNextRun) {
  OpenTwoParts({TracesAsRecordedGroup()}, {{3, 150, 150, "alt"}, {3, 200, 200, "Einstellung"}});
  set->AddSelection(0, 100, 0);
  set->AddSelection(300, 400, 0);
  CSigFile* file = Write("TRACES.SIG");
  ASSERT_NE(file, nullptr);
  // The last change between the runs (sequence 200) is put at the second run's first sample.
  EXPECT_EQ(Items(file, "Spuren wie bei Aufnahme"), (std::vector<std::pair<LONG, LONG>>{{128, 128}}));
  const CStatusItem* change = ItemAt(file, "Spuren wie bei Aufnahme", 128);
  EXPECT_EQ(change->GetName(), "Einstellung");
  EXPECT_NEAR(Seconds(change->GetBeginTime(), TimeOf(320)), 0.0, 1e-4);
  file->Close();
}

TEST_F(SaveSelectionsTest, AnLtmSectionGroupMustBeFullyDisplayed) {
  GroupSpec ltm = filesettest::SectionGroup();
  ltm.flags = 1;
  ltm.name = "LTM";
  Open(10, {filesettest::StartGroup(), ltm}, {{1, 0, 255, "A"}, {1, 320, 639, "B"}});
  // Fully displayed: its sections join the selections and are written.
  CSigFile* file = Write("LTM.SIG");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 9);
  file->Close();
  // Not fully displayed: the save stops with the group's name.
  set->SetShownSectionDisplayed(1, FALSE);
  EXPECT_EQ(Write("LTM2.SIG", false), nullptr);
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], std::string("LTM ") + KvtLoadString(5043));
  EXPECT_NE(texts[0].find("\"LTM Section Editor\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("LTM2.SIG")));
  // Displayed again in the section editor but not applied: the sequence, which the save writes, still lacks
  // the section, so the save stops as well instead of writing the group without it.
  set->ApplySectionLayout(nullptr);
  ASSERT_EQ(set->GetNumRecords(), 4);
  set->SetShownSectionDisplayed(1, TRUE);
  EXPECT_EQ(Write("LTM3.SIG", false), nullptr);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{std::string("LTM ") + KvtLoadString(5043)});
  EXPECT_FALSE(std::filesystem::exists(Path("LTM3.SIG")));
  // Applied, it is written whole.
  set->ApplySectionLayout(nullptr);
  file = Write("LTM4.SIG");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 9);
  file->Close();
}

TEST_F(SaveSelectionsTest, FailuresLeaveNoTarget) {
  Open(200, {filesettest::StartGroup(), filesettest::SectionGroup()}, {{1, 0, 12799, "Abschnitt"}});
  set->AddSelection(0, 12799, 0);
  struct Case {
    const char* name;
    UINT text;  // 0: cancelled, no message
    std::function<void(HWND)> inLoop;
  };
  std::unique_ptr<testsupport::FileSizeLimit> limit;
  const std::vector<Case> cases = {
      {"CANCEL.SIG", 0, [](HWND progress) { uitest::DialogDriver(progress).Click(IDCANCEL); }},
      {"FULL.SIG", 5005, [&limit](HWND) { limit = std::make_unique<testsupport::FileSizeLimit>(4096); }},
      // The status file is replaced once, by the flush at the end: its write reaches no disk.
      {"STATUS.SIG", 5005, [](HWND) { platform::FailNextReplaceForTesting(platform::ReplaceStep::kFlush); }},
  };
  for (const Case& c : cases) {
    InLoop inLoop(CString("Archiving to ") + Path(c.name).c_str(), c.inLoop);
    EXPECT_EQ(Write(c.name, false), nullptr) << c.name;
    limit.reset();
    platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    EXPECT_TRUE(inLoop.acted) << c.name;
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    if (c.text == 0)
      EXPECT_TRUE(texts.empty()) << c.name;
    else
      EXPECT_EQ(texts, std::vector<std::string>{KvtLoadString(c.text)}) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Path(c.name))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Path(c.name)).replace_extension(".STS"))) << c.name;
    const std::string stem = std::filesystem::path(c.name).stem().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      EXPECT_NE(entry.path().filename().string().rfind(stem, 0), 0u) << entry.path();
  }
  // A target that cannot be made.
  EXPECT_EQ(Write("NOFOLDER/X.SIG", false), nullptr);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{KvtLoadString(5004)});
}

TEST_F(SaveSelectionsTest, TheLegacyFormatTakesAtMost64Channels) {
  filesettest::SignalSpec signal;
  signal.channels.clear();
  for (int c = 0; c < 65; ++c) signal.channels.push_back({CString("E") + std::to_string(c).c_str(), 1, 256});
  Open(2, {filesettest::StartGroup(), filesettest::SectionGroup()}, {{1, 0, 127, "Abschnitt"}}, signal);
  set->AddSelection(0, 100, 0);
  EXPECT_FALSE(set->SaveAsRecording(nullptr, "Neu", Path("DOS.EEG").c_str(), 2, "", "", "", 0, FALSE));
  CString text;
  text.Format(KvtLoadString(5042), set->GetFileName(), 64);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{std::string(text)});
  EXPECT_FALSE(std::filesystem::exists(Path("DOS.EEG")));
}

// The entry in the temporary recording repository when there is no catalogue.
TEST_F(SaveSelectionsTest, WithoutACatalogueTheRecordingIsEnteredInTheRepository) {
  OpenTwoParts();
  set->AddSelection(0, 100, 0);
  struct Case {
    const char* name;
    BOOL edited;
    int copyStatus;
    bool ownName;  // the entry names the recording itself
  };
  const std::string repository = std::string(KvtGetModuleDir()) + "TempRecRepository/";
  for (const Case& c : {Case{"NEW.SIG", FALSE, 0, false}, Case{"EDIT.SIG", TRUE, 3, false},
                        Case{"TEMP_EDITED.SIG", TRUE, 0, true}}) {
    const std::string path = Path(c.name);
    ASSERT_TRUE(set->SaveAsRecording(nullptr, "Neu", path.c_str(), 1, "", "TECH", "DOC", c.copyStatus, c.edited))
        << c.name;
    CTempRecReposit reposit(repository.c_str());
    const std::string file = c.ownName ? std::string(set->GetFileName()) : path;
    _TRRepositoryInfo* found = nullptr;
    while (_TRRepositoryInfo* entry = reposit.GetRecording()) {
      if (entry->dataFiles.size() == 1 && entry->dataFiles[0] == file && std::string(entry->extraText2) == "TECH")
        found = entry;
    }
    ASSERT_NE(found, nullptr) << c.name;
    const BYTE* flags = reinterpret_cast<const BYTE*>(&found->flags);
    const std::vector<BYTE> expected = {10, 1, 0, 0, 0, 0, static_cast<BYTE>(c.edited), static_cast<BYTE>(c.copyStatus),
                                        0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(flags, flags + 12), expected) << c.name;
    EXPECT_STREQ(found->recordingPath, set->GetFileName());
    EXPECT_STREQ(found->extraText3, "DOC");
    EXPECT_EQ(reposit.DeleteRecording(found), 0u);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(SaveSelectionsTest, TheEstimateCountsRecordsAndTheStatusShare) {
  filesettest::SignalSpec signal;
  signal.channels.clear();
  for (int c = 0; c < 8; ++c) signal.channels.push_back({CString("E") + std::to_string(c).c_str(), 1, 256});
  signal.samplesRecord = 256;
  Open(12, {filesettest::StartGroup(), filesettest::SectionGroup()}, {{1, 0, 3071, "Abschnitt"}}, signal);
  // The estimate is of the marked selections (the multiple sections marker's preview): the whole recording
  // in the selection list alone counts nothing, and "Save Selection As" shows 0 bytes required.
  set->AddSelection(0, 12 * 256 - 1, 0);
  ASSERT_EQ(set->GetNumSelections(), 1);
  __int64 signalBytes = -1, videoBytes = -1;
  set->EstimateSelectionSize(&signalBytes, &videoBytes, FALSE);
  EXPECT_EQ(signalBytes, 0);
  EXPECT_EQ(videoBytes, 0);
  set->ReplaceMarkedSelections(0, 10 * 256 - 1, FALSE, 0, FALSE);
  set->EstimateSelectionSize(&signalBytes, &videoBytes, TRUE);  // no video: no archiver
  EXPECT_EQ(signalBytes, 10 * (8 * 256 * 2 + 8) + 25000);
  EXPECT_EQ(videoBytes, 0);
  EXPECT_EQ(set->GetDvArchiver(), nullptr);
}

// ---- The video ------------------------------------------------------------------------------------------

class SaveVideoTest : public SaveSelectionsTest {
 protected:
  // SRC.SIG of ten one-second records in one section, with a flat MPEG-2 video of 12 s from its start
  // (SRC.MPG and SRC.MPX beside it); broken: a stream the archiver cannot read.
  void OpenWithVideo(bool broken = false) {
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = 20;
    o.gopPattern = "IBBPBBPBBPBBPBB";
    o.sequenceEnd = true;
    const mpeggen::Stream stream = mpeggen::Generate(o);
    const double base = static_cast<double>(filesettest::Start() - CSDateTime(2024, 3, 1, 8, 0, 0, 0));
    ASSERT_TRUE(mpeggen::WriteFile(Path("SRC.MPG"), broken ? std::string("no stream") : stream.bytes));
    ASSERT_TRUE(mpeggen::WriteMpx(Path("SRC.MPX"), stream, 1, true, base));
    Open(10, {filesettest::StartGroup(), filesettest::SectionGroup()}, {{1, 0, 639, "Abschnitt"}});
  }
};

TEST_F(SaveVideoTest, TheMarkedSelectionsVideoIsArchivedBesideTheTarget) {
  OpenWithVideo();
  set->AddSelection(64, 255, 1);   // 1 s to 4 s
  set->AddSelection(384, 511, 0);  // no video
  std::filesystem::create_directories(Path("OUT"));
  const std::string target = Path("OUT/NEW.SIG");
  ASSERT_TRUE(set->SaveAsRecording(nullptr, "Neu", target.c_str(), 1, "", "", "", 0, FALSE));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_TRUE(std::filesystem::is_directory(Path("OUT/DV")));
  // A flat target keeps its video beside it; the index covers the selection's span.
  ASSERT_TRUE(std::filesystem::exists(Path("OUT/NEW.MPG")));
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Open(Path("OUT/NEW.MPX").c_str(), false));
  ASSERT_GE(index.GetSize(), 2);
  EXPECT_NEAR(static_cast<double>(index.GetTimeAt(0) - TimeOf(64)), 0.0, 0.6);
  EXPECT_NEAR(static_cast<double>(index.GetTimeAt(index.GetSize() - 1) - TimeOf(255)), 0.0, 0.6);

  // The estimate adds the archive and the source's index, and closes its archiver.
  set->ReplaceMarkedSelections(0, 1, TRUE, 0, TRUE);  // copy only: the marked list is the selection list
  __int64 signalBytes = 0, withVideo = 0, without = 0;
  set->EstimateSelectionSize(&signalBytes, &without, FALSE);
  EXPECT_EQ(without, 0);
  set->EstimateSelectionSize(&signalBytes, &withVideo, TRUE);
  EXPECT_GT(withVideo, static_cast<__int64>(std::filesystem::file_size(Path("SRC.MPX"))));
  EXPECT_EQ(set->GetDvArchiver(), nullptr);
}

TEST_F(SaveVideoTest, AFailedVideoPartAsksWhetherToKeepTheRecording) {
  OpenWithVideo(true);
  set->AddSelection(64, 255, 1);
  std::filesystem::create_directories(Path("KEEP"));
  std::filesystem::create_directories(Path("DROP"));
  uitest::AnswerMessageBox(IDYES);
  EXPECT_TRUE(set->SaveAsRecording(nullptr, "Neu", Path("KEEP/NEW.SIG").c_str(), 1, "", "", "", 0, FALSE));
  EXPECT_TRUE(std::filesystem::exists(Path("KEEP/NEW.SIG")));
  // Not kept: the recording's own folder goes with it.
  std::filesystem::create_directories(Path("DROP.SIG"));
  uitest::AnswerMessageBox(IDNO);
  EXPECT_FALSE(set->SaveAsRecording(nullptr, "Neu", Path("DROP.SIG/DROP.SIG").c_str(), 1, "", "", "", 0, FALSE));
  EXPECT_FALSE(std::filesystem::exists(Path("DROP.SIG")));
  // A target that is not in a folder of its own leaves what else lies in its folder.
  std::filesystem::create_directories(Path("SHARED"));
  testsupport::WriteBytes(Path("SHARED/OTHER.SIG"), "another recording");
  uitest::AnswerMessageBox(IDNO);
  EXPECT_FALSE(set->SaveAsRecording(nullptr, "Neu", Path("SHARED/NEW.SIG").c_str(), 1, "", "", "", 0, FALSE));
  EXPECT_TRUE(std::filesystem::exists(Path("SHARED/OTHER.SIG")));
  EXPECT_FALSE(std::filesystem::exists(Path("SHARED/NEW.SIG")));
  EXPECT_FALSE(std::filesystem::exists(Path("SHARED/NEW.STS")));
  EXPECT_FALSE(std::filesystem::exists(Path("SHARED/DV")));
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  const std::string asked = KvtLoadString(5024);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), asked), 3);
}

}  // namespace
