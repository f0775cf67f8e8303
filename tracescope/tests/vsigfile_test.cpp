/*
 * Checks how CVSigFile turns the shown sections of a recording into one gapless record sequence,
 * with its events, selections, groups and times. The fixture writes a small recording, opens it
 * through a document and attaches a view that logs the hints sent. Tests change sections, events
 * or selections, then compare two number ranges: samples of the sequence and samples of the signal
 * file behind it. A changed section layout takes effect when ApplySectionLayout, a montage change
 * or an accepted calibration dialog rebuilds the sequence. Tests that open several recordings
 * close each one and null the fixture's pointer before the next.
 */
#include "tracescope/document/vsigfile.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "filesettest.h"
#include "platform/ui/frame.h"
#include "helptest.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"
#include "tracescope/document/sectionlengthdlg.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/files/sigfile.h"
#include "workbench/calibration/calibrationdlg.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::TimeOf;

namespace {

// Records every hint that reaches the document's views, with its object.
class VSigHintView : public CView {
 public:
  void OnDraw(CDC*) override {}
  // Adds one entry to each of the three lists per hint, so that index i names the same hint in all
  // of them. The selection range is copied at once, because the hint object need not outlive the
  // call.
  void OnUpdate(CView*, LPARAM hint, CObject* object) override {
    hints.push_back(static_cast<int>(hint));
    objects.push_back(object);
    // A null object also fails this cast, so a hint without an object gets the range (-1, -1)
    // instead of shifting the later entries.
    if (auto* range = dynamic_cast<CSelectionHint*>(object))
      ranges.emplace_back(range->m_sel.nFirst, range->m_sel.nLast);
    else
      ranges.emplace_back(-1, -1);
  }
  // The three lists are emptied together, otherwise their indexes would no longer match.
  void Clear() {
    hints.clear();
    objects.clear();
    ranges.clear();
  }
  std::vector<int> hints;
  // Kept for comparing identity. An announced object may have been deleted by the time a test
  // looks, as with a deleted group, so do not dereference these.
  std::vector<CObject*> objects;
  std::vector<std::pair<LONG, LONG>> ranges;
};

// Tests construct this before they call CVSigFile::Open, so that the edition flag is already set
// when the recording is opened. The fixture's own app goes on existing beside it.
class BrowseApp : public CSigApp {
 public:
  BrowseApp() { m_bBrowseEdition = TRUE; }
};

// Leaves out the video flag, so that the result compares directly with a list of ranges. Tests
// that care about the flag read it from GetSelectionAt.
std::vector<std::pair<LONG, LONG>> Selections(const CVSigFile& set) {
  std::vector<std::pair<LONG, LONG>> out;
  for (int i = 0; i < set.GetNumSelections(); ++i) out.emplace_back(set.GetSelectionAt(i).nFirst, set.GetSelectionAt(i).nLast);
  return out;
}

using Ranges = std::vector<std::pair<LONG, LONG>>;

// Each test gets its own folder, app, document and view. The opened recording is held by a plain
// pointer and closed in TearDown, so a test that closes it earlier has to set the pointer to null.
class FileSetTest : public testing::Test {
 protected:
  // Runs once, before the first fixture object exists, so the toolkit is started before an app or
  // a document is constructed as a member.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    // The document is a member of the fixture and not on the heap. With auto-delete on, it would
    // delete itself once its last view is removed in TearDown.
    doc.m_bAutoDelete = FALSE;
    doc.AddView(&view);
  }
  // The recording is closed first, while the document and its view are still connected. The view
  // is then taken off the document before either member is destroyed.
  void TearDown() override {
    if (set) set->Close();
    doc.RemoveView(&view);
    uitest::ClearScripts();
  }
  std::string Path(const char* name) const { return folder / name; }
  // Writes and opens a recording of `records` records.
  CVSigFile* Open(LONG records, const std::vector<GroupSpec>& groups, const std::vector<ItemSpec>& items,
                  const char* name = "rec.sig") {
    // EXPECT and not ASSERT, since the ASSERT macros can't be used in a function that returns a
    // value. A failed open therefore returns null, and callers check the pointer before using it.
    EXPECT_TRUE(filesettest::MakeRecording(Path(name), records, groups, items));
    LONG error = 0;
    set = CVSigFile::Open(&doc, Path(name).c_str(), 0, &error);
    EXPECT_NE(set, nullptr) << "error " << error;
    return set;
  }
  // The nine-record sequence: sections over records 0-3 and 5-9 (the writer's records hold 64 samples).
  CVSigFile* OpenNine(std::vector<ItemSpec> more = {}) {
    // The first number of an item is its index in the group list below: 0 start, 1 sections, 2
    // annotations. File record 4, samples 256-319, is in no section. Sequence samples 0-255
    // therefore equal file samples, later ones lie 64 lower, and the last is 575: sequence sample
    // 275 is file sample 339.
    std::vector<ItemSpec> items = {{1, 0, 255, "Abschnitt"}, {1, 320, 639, "Abschnitt"}};
    items.insert(items.end(), more.begin(), more.end());
    return Open(10, {filesettest::StartGroup(), filesettest::SectionGroup(), filesettest::AnnotationGroup()}, items);
  }
  // The copies of a group's events in the sequence, as (begin, end).
  Ranges Copies(const CString& groupName) const {
    // The samples are those of the sequence, and a section that spans a gap shows up once for each
    // run it reaches. Comparing with FileItems shows whether an edit arrived in both places.
    Ranges out;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      // An item without a group is passed over here, before its group name is read.
      if (item->GetGroup() && item->GetGroup()->GetGroupName() == groupName)
        out.emplace_back(item->GetBeginSample(), item->GetEndSample());
    }
    return out;
  }
  // The signal file's events of a group, as (begin, end).
  Ranges FileItems(const CString& groupName) const {
    // Reads the signal file itself and not the sequence, so the samples count from the start of
    // the recording and a section across a gap is a single entry.
    Ranges out;
    CSigFile* file = set->GetSigFile();
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() == groupName) out.emplace_back(item->GetBeginSample(), item->GetEndSample());
    }
    return out;
  }
  // Run markers: copies of group 0 without an event of their own.
  std::vector<const CStatusItem*> Markers() const {
    std::vector<const CStatusItem*> out;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      // Being in group 0 is not enough, as the file may hold real events of that group; a marker
      // is told apart by having no source item. One stands at each joint: two runs give one
      // marker, three runs give two.
      if (item->GetGroup() == set->GetGroupAt(0) && set->GetSourceItem(item) == nullptr) out.push_back(item);
    }
    return out;
  }
  const CStatusGroup* Group(const CString& name) const {
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == name) return set->GetGroupAt(g);
    return nullptr;
  }
  // The index counts the groups in the set's own order and changes when a group is deleted, so
  // look it up again just before use. 0xFFFFFFFF means that no group has the name.
  UINT GroupIndex(const CString& name) const {
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == name) return g;
    return 0xFFFFFFFF;
  }
  // The times are computed from the same numbers as the samples, as if these were file samples.
  // After a gap the two differ, and the sample range decides where the event lands in the file:
  // 275 is stored at 339. The caller passes the item on to AddStatusItem and does not delete it.
  CStatusItem* NewItem(const CString& groupName, LONG begin, LONG end, LPCSTR name = "Neu") const {
    return new CStatusItem(const_cast<CStatusGroup*>(Group(groupName)), begin, TimeOf(begin), end, TimeOf(end), "",
                           name, "", 0, 1);
  }

  // Members are destroyed in reverse order, so the folder goes last, after the view, the document
  // and the app.
  testsupport::TempFolder folder{"fileset"};
  CSigApp app;
  CSigDoc doc;
  VSigHintView view;
  CVSigFile* set = nullptr;
};

// ---- The record sequence -------------------------------------------------------------------------------

TEST_F(FileSetTest, SectionsMakeTheRecordSequence) {
  // The ten records hold samples 0-639. Sections that meet at 255 and 256 form a single run
  // without a marker. A missing record 4 leaves nine records and one marker, and a recording
  // without sections gives an empty sequence, not the whole file.
  const struct {
    const char* label;
    std::vector<ItemSpec> sections;
    int records;
    bool whole;
    size_t markers;
  } cases[] = {
      {"whole", {{1, 0, 639, "A"}}, 10, true, 0},
      {"adjacent", {{1, 0, 255, "A"}, {1, 256, 639, "B"}}, 10, true, 0},
      {"gap", {{1, 0, 255, "A"}, {1, 320, 639, "B"}}, 9, false, 1},
      {"none", {}, 0, false, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<ItemSpec> items = c.sections;
    CString name;
    name.Format("case%d.sig", n++);
    Open(10, {filesettest::StartGroup(), filesettest::SectionGroup()}, items, name);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetNumRecords(), c.records);
    EXPECT_EQ(set->IsWholeRecording(), c.whole ? TRUE : FALSE);
    EXPECT_EQ(Markers().size(), c.markers);
    if (c.sections.empty()) {
      EXPECT_EQ(set->GetNumStatusItems(), 0);
    }
    // File records have to rise strictly: no record appears twice and the recording's order is
    // kept. With no records the loop does not run.
    for (int r = 1; r < set->GetNumRecords(); ++r) EXPECT_LT(set->GetFileRecord(r - 1), set->GetFileRecord(r));
    set->Close();
    // TearDown closes whatever this pointer still names, so it must not keep a recording that is
    // already closed.
    set = nullptr;
  }
}

TEST_F(FileSetTest, EventsAreClippedAndRebasedIntoTheSequence) {
  // Items refer to these groups by position, so the calibration group is number 3 in the list
  // below.
  std::vector<GroupSpec> groups = {filesettest::StartGroup(), filesettest::SectionGroup(),
                                   filesettest::AnnotationGroup(),
                                   {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 0, 7, 1}};
  Open(10, groups,
       {{1, 0, 255, "A"},
        {1, 320, 639, "B"},
        {2, 500, 500, "Drin"},
        {2, 275, 275, "In der Luecke"},
        {2, 192, 383, "Ueber die Luecke"},
        {3, 128, 447, "Kalibration"}});
  ASSERT_NE(set, nullptr);
  // The calibration section covers record 4 until its group is hidden and the layout applied.
  EXPECT_EQ(set->GetNumRecords(), 10);
  // Hiding the group changes the layout, but the sequence keeps its ten records until
  // ApplySectionLayout builds it again.
  set->ShowSectionGroup(set->GetSectionGroupNumber(Group("Kalibrationsabschnitt")), FALSE);
  set->ApplySectionLayout(nullptr);
  ASSERT_EQ(set->GetNumRecords(), 9);
  EXPECT_EQ(set->GetFileRecord(4), 5);

  const auto markers = Markers();
  ASSERT_EQ(markers.size(), 1u);
  // The marker stands on the first sample of the second run, 256, but carries the recording time
  // of that sample, file sample 320.
  EXPECT_EQ(markers[0]->GetBeginSample(), 256);
  EXPECT_EQ(markers[0]->GetBeginTime(), TimeOf(320));
  // Event 500 moves to 500 - 64 = 436, and event 275 lies in the gap and disappears. The
  // annotation 192-383 has both ends in the sequence, yet it gets no copy, because it runs across
  // the gap.
  EXPECT_EQ(Copies("Anmerkung"), (Ranges{{436, 436}}));
  // A section across the gap is split instead: 128-447 becomes 128-255 before the gap, and file
  // samples 320-447 become 256-383 after it.
  EXPECT_EQ(Copies("Kalibrationsabschnitt"), (Ranges{{128, 255}, {256, 383}}));
  EXPECT_EQ(Copies("Sampleabschnitt"), (Ranges{{0, 255}, {256, 575}}));

  // The set creates a record that fits its format, and the caller owns it and deletes it.
  CFmtSigRec* record = set->CreateCompatibleFmtCapturon();
  set->MoveTo(4);
  ASSERT_TRUE(set->ReadFmtRecord(record));
  // Record 4 of the sequence is file record 5, and the record read carries the time stamp that
  // belongs to its place in the file.
  EXPECT_EQ(record->GetTime(), filesettest::Start() + CSTimeSpan(5.0));
  delete record;
}

TEST_F(FileSetTest, OperationsOutsideTheSequenceAreReportedAndHarmless) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  // Collects the reported assertions, so that the calls below can be made with bad arguments and
  // counted at the end.
  shelltest::ReportedAssertions reported;
  set->MoveTo(3);
  set->MoveTo(9);
  // The refused MoveTo(9) leaves the position where the valid MoveTo(3) put it.
  EXPECT_EQ(set->GetCurrentRecord(), 3);
  set->MoveLast();
  set->MoveNext();
  // Stepping from the last record, 8, to position 9 is allowed and means end of file. A further
  // step is reported and stays at 9.
  EXPECT_TRUE(set->IsEOF());
  set->MoveNext();
  EXPECT_EQ(set->GetCurrentRecord(), 9);
  CFmtSigRec* record = set->CreateCompatibleFmtCapturon();
  EXPECT_EQ(set->ReadFmtRecord(record), 0);
  delete record;
  EXPECT_EQ(set->GetFileRecord(9), -1);
  EXPECT_EQ(set->GetFileSample(576), -1);
  EXPECT_EQ(set->GetFileSample(275), 339);
  // The five reports come from MoveTo(9), the MoveNext at the end, the read at the end,
  // GetFileRecord(9) and GetFileSample(576). GetFileSample(275) is valid and gives 275 + 64 = 339
  // without a report.
  EXPECT_EQ(reported.Sources(), std::vector<std::string>(5, "VSIGFILE"));
}

// ---- Times and samples --------------------------------------------------------------------------------

TEST_F(FileSetTest, TimesAndSamplesFollowTheSections) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  // Sample 1250 lies beyond the last one, 575. The answer is the date 1.1.1 at midnight, which
  // callers can test for as having no time.
  const CSDateTime none = set->GetTimeAtSample(1250);
  EXPECT_EQ(none.GetYear(), 1u);
  EXPECT_EQ(none.GetMonth(), 1u);
  EXPECT_EQ(none.GetDay(), 1u);
  EXPECT_EQ(none.GetValue(), CSDateTime(1, 1, 1, 0, 0, 0, 0).GetValue());
  EXPECT_EQ(set->GetTimeAtSample(275), TimeOf(339));

  // The gap covers file samples 256-319, between 255 and 320. For 275 the distances are 20 and 45,
  // so 255 wins; for 300 they are 45 and 20, so sample 320 wins, which is 256 in the sequence. At
  // 287.5 both are 32.5. Inside a section the fraction is dropped: 325.9 becomes 325, less 64 is
  // 261.
  const struct {
    double fileSample;
    LONG expected;
    int found;
  } cases[] = {
      {275, 255, 7},    // nearer the end of the earlier section
      {300, 256, 7},    // nearer the begin of the later one
      {287.5, 256, 7},  // a tie goes to the later section
      {75.3, 75, 1},    // inside: truncated
      {325.9, 261, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileSample);
    // Starts at a value the call does not write itself. A time in the gap leaves it at 7, while a
    // time inside a section sets it to 1.
    int found = 7;
    EXPECT_EQ(set->GetSampleAtTime(TimeOf(c.fileSample), &found), c.expected);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(FileSetTest, WithoutSectionsNoSampleHasATime) {
  Open(10, {filesettest::StartGroup(), filesettest::SectionGroup()}, {});
  ASSERT_NE(set, nullptr);
  int found = 7;
  // Without sections there is no nearest sample, so the result is -1 and the found flag is really
  // set to 0, unlike for a time in a gap. The flag pointer may also be null.
  EXPECT_EQ(set->GetSampleAtTime(TimeOf(10), &found), -1);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(set->GetSampleAtTime(TimeOf(10), nullptr), -1);
}

TEST_F(FileSetTest, ElapsedTimeCountsDaysFromOne) {
  // Sections an hour, 25 and 49 hours after the start: only the browse edition opens a recording that
  // long without the 24-hour check.
  BrowseApp browse;
  // The last number of an item shifts its time in seconds. Each section is one record of 64
  // samples, so the four begin at sequence samples 0, 64, 128 and 192.
  Open(8, {filesettest::StartGroup(), filesettest::SectionGroup()},
       {{1, 0, 63, "A", 0}, {1, 128, 191, "B", 3600}, {1, 256, 319, "C", 25 * 3600}, {1, 384, 447, "D", 49 * 3600}});
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetNumRecords(), 4);
  // The day is never 0: one hour after the start reads day 1, hour 1. So does 25 hours, which is
  // one full day and an hour, and 49 hours reads day 2, hour 1. The first two cases thus expect
  // the same result from different times.
  const struct {
    LONG sample;
    UINT day, hour;
  } cases[] = {{64, 1, 1}, {128, 1, 1}, {192, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const CSDateTime elapsed = set->GetElapsedTimeAtSample(c.sample);
    EXPECT_EQ(elapsed.GetYear(), 1u);
    EXPECT_EQ(elapsed.GetDay(), c.day);
    EXPECT_EQ(elapsed.GetHour(), c.hour);
    EXPECT_EQ(elapsed.GetMinute(), 0u);
  }
}

// ---- Opening -------------------------------------------------------------------------------------------

TEST(FileSetPathTest, TheSigFlagLooksForTheExtensionAfterTheFirstCharacter) {
  // The match ignores case and accepts the extension anywhere after the first character, so a
  // folder named rec.sig is enough for x.edf to get the flag. In \".SIG\" the extension begins at
  // the first character and does not count.
  const struct {
    const char* path;
    int flag;
  } cases[] = {{"x.sig", 1}, {"X.SiG", 1}, {"x.sts", 0}, {".SIG", 0}, {"C:\\Daten\\rec.sig\\x.edf", 1}};
  for (const auto& c : cases) EXPECT_EQ(HasSigExtension(c.path), c.flag) << c.path;
}

TEST_F(FileSetTest, OpeningNumbersTheSectionGroupsAndWritesTheVoltageMap) {
  std::vector<GroupSpec> groups = {filesettest::StartGroup(), filesettest::SectionGroup(),
                                   {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 1, 7, 1}};
  Open(10, groups, {{1, 0, 639, "A"}});
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetNumSectionGroups(), 2);
  EXPECT_EQ(set->GetSectionGroupAt(0), Group("Sampleabschnitt"));
  EXPECT_EQ(set->GetSectionGroupAt(1), Group("Kalibrationsabschnitt"));
  EXPECT_EQ(set->GetSectionGroupNumber(Group("Kalibrationsabschnitt")), 1);
  EXPECT_TRUE(set->IsSectionGroupShown(0));
  EXPECT_TRUE(set->IsSectionGroupShown(1));
  // The group is found although it stands second in the list of section groups.
  EXPECT_EQ(set->GetLtmSectionGroup(), Group("Kalibrationsabschnitt"));
  EXPECT_FALSE(set->IsModified());
  // A recording just opened counts as unmodified, but its layout as changed, so the first
  // ApplySectionLayout after opening does its full work.
  EXPECT_TRUE(set->IsLayoutChanged());
  EXPECT_TRUE(set->HasSigExtension());

  CFileProfile profile;
  ASSERT_TRUE(profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), 1));
  // Both start at 0, which neither expected value equals, so a key that was not written can't
  // pass.
  float lowest = 0, highest = 0;
  EXPECT_TRUE(profile.Read("Voltage Map Info", "Lowest Value", lowest));
  // The key has to be spelled exactly as it is written to the profile, so changing the spelling
  // here alone would make the read fail.
  EXPECT_TRUE(profile.Read("Voltage Map Info", "Highst Value", highest));
  EXPECT_EQ(lowest, -50.0f);
  EXPECT_EQ(highest, 50.0f);
}

TEST_F(FileSetTest, AFailedOpenInTheFullEditionLeavesTheCodeAndShowsNothing) {
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Haupt"));
  app.m_pMainWnd = frame;
  // The main window is disabled beforehand, so the check below proves that the failed open leaves
  // it enabled.
  frame->EnableWindow(FALSE);
  LONG error = 0;
  EXPECT_EQ(CVSigFile::Open(&doc, Path("fehlt.sig").c_str(), 0, &error), nullptr);
  EXPECT_EQ(error, 2);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_TRUE(frame->IsWindowEnabled());
  // Cleared before the window is destroyed: the framework posts a quit message when an app's main
  // window goes, and later tests would meet it in the queue. The frame is on the heap and deletes
  // itself when its window is destroyed.
  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
}

TEST_F(FileSetTest, TheBrowseEditionOpensOnlyNativeRecordingsReadOnly) {
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 10, {filesettest::StartGroup()}, {}));
  BrowseApp browse;
  LONG error = 0;
  set = CVSigFile::Open(&doc, Path("rec.sig").c_str(), 0, &error);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->IsReadOnly());

  // The answer has to be queued before the call, because the message box appears inside Open. In
  // this edition a failed open tells the user, where the full edition just returns the code.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CVSigFile::Open(&doc, Path("fehlt.sig").c_str(), 0, &error), nullptr);
  const auto texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Error encountered involving file\n" + Path("fehlt.sig")), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("The file cannot be opened."), std::string::npos);
}

// ---- Sections and selections ---------------------------------------------------------------------------

TEST_F(FileSetTest, DisplayedRangesStayInsideTheirSection) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetNumShownSections(), 2);
  // The section covers file samples 320-639 and keeps at least one record. A range wholly before
  // it leaves the first record, 320-383. With the begin at 448 and the end at 384, the begin
  // counts and its record 448-511 remains.
  const struct {
    const char* label;
    double from, to;  // file samples
    LONG begin, end;  // displayed range of the section over records 5 to 9
  } cases[] = {
      {"entirely before", 0, 64, 320, 383},
      {"from after to", 320 + 128, 320 + 64, 448, 511},
      {"inside", 384, 511, 384, 511},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    set->SetShownSectionRange(1, TimeOf(c.from), TimeOf(c.to));
    EXPECT_EQ(set->GetShownSectionDisplayBegin(1), c.begin);
    EXPECT_EQ(set->GetShownSectionDisplayEnd(1), c.end);
  }
  // A skip longer than the sections leaves each its last record.
  set->SetGroupSectionsRange(0, CSTimeSpan(100.0), CSTimeSpan(0.0));
  EXPECT_EQ(set->GetShownSectionDisplayBegin(0), 192);
  EXPECT_EQ(set->GetShownSectionDisplayBegin(1), 576);
  EXPECT_EQ(set->GetShownSectionDisplayEnd(1), 639);
  EXPECT_FALSE(set->IsSectionGroupFullyDisplayed(Group("Sampleabschnitt")));
  set->ApplySectionLayout(nullptr);
  EXPECT_EQ(set->GetNumRecords(), 2);
}

// The dialog of every section's length: it offers the section groups and its durations go to the chosen
// group's shown sections.
TEST_F(FileSetTest, TheAllSectionsDialogCutsTheChosenGroupsSections) {
  Open(10,
       {filesettest::StartGroup(), filesettest::SectionGroup(),
        {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 1, 7, 1}},
       {{1, 0, 255, "A"}, {2, 320, 639, "B"}});
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetNumShownSections(), 2);
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_ALLSECTIONLENGTH 77\n");
  // The script is registered first, because DoModal does not return until the dialog is closed.
  uitest::OnDialog(CAllSectionLengthDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Edit Length of Displayed Sections");
    EXPECT_EQ(d.Text(CAllSectionLengthDlg::kSkipEdit), "00:00:00");
    EXPECT_EQ(d.Text(CAllSectionLengthDlg::kRemoveEdit), "00:00:00");
    EXPECT_EQ(d.Items(CAllSectionLengthDlg::kGroupCombo),
              (std::vector<CString>{"Sampleabschnitt", "Kalibrationsabschnitt"}));
    EXPECT_EQ(d.Selection(CAllSectionLengthDlg::kGroupCombo), 0);
    d.Click(CAllSectionLengthDlg::kHelp);
    d.Select(CAllSectionLengthDlg::kGroupCombo, 1);
    d.SetText(CAllSectionLengthDlg::kSkipEdit, "00:00:00.500");
    d.SetText(CAllSectionLengthDlg::kRemoveEdit, "00:00:00.250");
    d.Click(IDOK);
  });
  CAllSectionLengthDlg dlg(set);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(help.Count(), 1);
  // The choices are read after the dialog has closed, so the dialog object has to keep them itself
  // and not in its controls.
  EXPECT_EQ(dlg.GetGroup(), 1);
  EXPECT_EQ(dlg.GetSkip(), CSTimeSpan(0.5));
  EXPECT_EQ(dlg.GetRemove(), CSTimeSpan(0.25));
  // 256 samples a second: half a second and a quarter are 128 and 64 samples.
  set->SetGroupSectionsRange(dlg.GetGroup(), dlg.GetSkip(), dlg.GetRemove());
  EXPECT_EQ(std::make_pair(set->GetShownSectionDisplayBegin(0), set->GetShownSectionDisplayEnd(0)),
            std::make_pair(LONG{0}, LONG{255}));
  EXPECT_EQ(std::make_pair(set->GetShownSectionDisplayBegin(1), set->GetShownSectionDisplayEnd(1)),
            std::make_pair(LONG{448}, LONG{575}));
}

TEST_F(FileSetTest, SelectionsAreMergedSplitAndClamped) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  // A new selection wins over an old one with another flag, and the remains keep one sample of
  // distance: 350-400 laid into 300-500 leaves 300-348 and 402-500. With the same flag, ranges
  // that share a sample are joined. No selection crosses the joint at 256, and an end of 9000 is
  // cut to the last sample, 575.
  const struct {
    const char* label;
    std::vector<SELECTION> before;
    SELECTION added;
    Ranges after;
    std::vector<int> flags;
  } cases[] = {
      {"equal replaces", {{300, 500, 0}}, {300, 500, 1}, {{300, 500}}, {1}},
      {"inside another flag", {{300, 500, 0}}, {350, 400, 1}, {{300, 348}, {350, 400}, {402, 500}}, {0, 1, 0}},
      {"across the recording start", {}, {200, 400, 0}, {{200, 255}, {256, 400}}, {0, 0}},
      {"clamped", {}, {500, 9000, 0}, {{500, 575}}, {0}},
      {"touching video joins", {{300, 350, 1}}, {350, 400, 1}, {{300, 400}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Empties the list, as the cases share one open recording.
    set->RemoveSelectionRange(0, 2147483647);
    for (const SELECTION& s : c.before) set->AddSelection(s.nFirst, s.nLast, s.bVideo);
    set->AddSelection(c.added.nFirst, c.added.nLast, c.added.bVideo);
    EXPECT_EQ(Selections(*set), c.after);
    // Bounded by both counts, so that a wrong number of selections fails in the comparison above
    // and does not read past either list.
    for (size_t i = 0; i < c.flags.size() && i < static_cast<size_t>(set->GetNumSelections()); ++i)
      EXPECT_EQ(set->GetSelectionAt(static_cast<int>(i)).bVideo, c.flags[i]);
  }
}

TEST_F(FileSetTest, InvertingSelectsTheGaps) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  // A new selection shares its border sample with the old one next to it: around 300-400 the
  // results end at 300 and begin at 400. With nothing selected, inverting selects the whole
  // sequence, in two parts.
  const struct {
    std::vector<SELECTION> before;
    Ranges after;
  } cases[] = {
      // The new selections split where the two parts of the recording meet (sequence sample 256).
      {{}, {{0, 255}, {256, 575}}},
      {{{300, 400, 0}}, {{0, 255}, {256, 300}, {400, 575}}},
      {{{0, 200, 0}, {300, 400, 0}}, {{200, 255}, {256, 300}, {400, 575}}},
  };
  for (const auto& c : cases) {
    set->RemoveSelectionRange(0, 2147483647);
    for (const SELECTION& s : c.before) set->AddSelection(s.nFirst, s.nLast, s.bVideo);
    set->InvertSelections();
    EXPECT_EQ(Selections(*set), c.after);
  }
}

TEST_F(FileSetTest, RemovingARangeSplitsAndAnnouncesEachStep) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  set->AddSelection(300, 500, 0);
  // Drops what AddSelection sent, so that the lists hold just the hints of the removal.
  view.Clear();
  set->RemoveSelectionRange(350, 400);
  // Removing cuts exactly at the given samples: 349 and 401 stay selected. Laying a selection with
  // another flag over the range would leave out these two as well.
  EXPECT_EQ(Selections(*set), (Ranges{{300, 349}, {401, 500}}));
  EXPECT_EQ(view.hints, (std::vector<int>{27, 25, 26, 28}));
  EXPECT_EQ(view.ranges[1], std::make_pair(350, 400));

  // The marked selections start from the list and change without hints.
  view.Clear();
  // The marked list begins as a copy of 300-349 and 401-500. The flagged range 420-450 splits the
  // second entry, which gives four, and the piece before it ends at 418.
  set->ReplaceMarkedSelections(420, 450, FALSE, 1, TRUE);
  EXPECT_EQ(set->GetNumMarkedSelections(), 4);
  EXPECT_EQ(set->GetMarkedSelectionAt(2).nFirst, 420);
  EXPECT_EQ(set->GetMarkedSelectionAt(2).bVideo, 1);
  EXPECT_EQ(set->GetMarkedSelectionAt(1).nLast, 418);
  // Starts from the selections again and not from the four marked pieces: 300-349 goes, and the
  // undivided 401-500 is what remains. The real selections still number two.
  set->ClearMarkedSelections(FALSE, 0, 350);
  EXPECT_EQ(set->GetNumMarkedSelections(), 1);
  EXPECT_EQ(set->GetMarkedSelectionAt(0).nFirst, 401);
  EXPECT_TRUE(view.hints.empty());
  EXPECT_EQ(set->GetNumSelections(), 2);

  view.Clear();
  // This is the first layout applied since the recording was opened, so it counts as changed and
  // the selections go with the old sequence.
  set->ApplySectionLayout(nullptr);
  EXPECT_FALSE(set->HasSelections());
  ASSERT_FALSE(view.hints.empty());
  EXPECT_EQ(view.hints.back(), 11);
  EXPECT_EQ(view.hints.front(), 27);
  // Applied once, the layout stays until it changes again.
  view.Clear();
  set->ApplySectionLayout(nullptr);
  EXPECT_TRUE(view.hints.empty());
}

// ---- Events and groups ---------------------------------------------------------------------------------

TEST_F(FileSetTest, ANewSectionJoinsTheSectionsItOverlaps) {
  // In the first case the calibration section keeps the whole file in the sequence, so samples
  // equal file samples: 225-300 joins 0-255, and the end is rounded up to the end of its record,
  // 319. In the second, 275-375 is file 339-439, already inside 320-639, so nothing grows.
  const struct {
    const char* label;
    std::vector<ItemSpec> sections;
    LONG begin, end;      // added, in sequence samples
    Ranges copies;        // the group's sections afterwards, in the sequence
    Ranges fileSections;  // and in the signal file
  } cases[] = {
      {"whole recording", {{1, 0, 255, "Abschnitt"}, {2, 0, 639, "Kalibration"}}, 225, 300, {{0, 319}}, {{0, 319}}},
      {"across a gap", {{1, 0, 255, "Abschnitt"}, {1, 320, 639, "Abschnitt"}}, 275, 375,
       {{0, 255}, {256, 575}}, {{0, 255}, {320, 639}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<ItemSpec> items = c.sections;
    CString name;
    name.Format("join%d.sig", n++);
    Open(10,
         {filesettest::StartGroup(), filesettest::SectionGroup(),
          {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 0, 7, 1}},
         items, name);
    ASSERT_NE(set, nullptr);
    set->AddStatusItem(NewItem("Sampleabschnitt", c.begin, c.end, "Abschnitt"));
    EXPECT_EQ(Copies("Sampleabschnitt"), c.copies);
    EXPECT_EQ(FileItems("Sampleabschnitt"), c.fileSections);
    EXPECT_EQ(set->GetNumShownSections(), 2);
    EXPECT_TRUE(set->IsModified());
    set->Close();
    set = nullptr;
  }
}

// A section marked across a gap of the sequence (the sections 0-255 and 320-639, the gap is record 4) stands
// in the sequence once for each run, as a rebuild of the sequence makes it, so that the samples after the
// gap keep their own times. One of its copies deleted takes the section with all of them.
TEST_F(FileSetTest, ANewSectionAcrossAGapStandsInEachRun) {
  const struct {
    const char* label;
    const char* group;
    LONG begin, end;  // added, in sequence samples
    Ranges copies;    // the group's copies afterwards
  } cases[] = {
      {"a section of its own", "Kalibrationsabschnitt", 128, 447, {{128, 255}, {256, 447}}},
      {"joining the sections on both sides", "Sampleabschnitt", 200, 300, {{0, 255}, {256, 575}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CString name;
    name.Format("across%d.sig", n++);
    Open(10,
         {filesettest::StartGroup(), filesettest::SectionGroup(),
          {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 0, 7, 1}},
         {{1, 0, 255, "A"}, {1, 320, 639, "B"}}, name);
    ASSERT_NE(set, nullptr);
    // Taken before the edit as a reference: sequence sample 300 is file sample 364.
    ASSERT_EQ(set->GetTimeAtSample(300), TimeOf(364));
    // Marked as the event marker marks it: the times of its ends in the sequence.
    set->AddStatusItem(new CStatusItem(const_cast<CStatusGroup*>(Group(c.group)), c.begin,
                                       set->GetTimeAtSample(c.begin), c.end, set->GetTimeAtSample(c.end), "", "Neu", "",
                                       0, 1));
    EXPECT_EQ(Copies(c.group), c.copies);
    // Every sample after the gap keeps the time of its record, whichever section gives it.
    for (LONG s : {256L, 300L, 447L, 575L}) EXPECT_EQ(set->GetTimeAtSample(s), TimeOf(s + 64)) << s;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() != c.group) continue;
      // Turns the begin of a copy into its file sample: from 256 on, the 64 samples of the missing
      // record are added.
      const LONG file = item->GetBeginSample() >= 256 ? item->GetBeginSample() + 64 : item->GetBeginSample();
      EXPECT_EQ(item->GetBeginTime(), TimeOf(file)) << item->GetBeginSample();
    }
    // Deleting one copy deletes the section with all of its copies.
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      if (set->GetStatusItemAt(i)->GetGroup()->GetGroupName() != c.group) continue;
      set->DeleteStatusItem(set->GetStatusItemAt(i), FALSE);
      // The deletion changes the list being walked, and with it the index and the count, so the
      // loop ends at once.
      break;
    }
    EXPECT_EQ(Copies(c.group), Ranges{});
    EXPECT_EQ(FileItems(c.group), Ranges{});
    set->Close();
    set = nullptr;
  }
}

// An edit (a new comment, a dragged edge) replaces the copy of a section that is only partly in the sequence:
// the sections 0-255 and 320-639, the latter displayed over its first two records only, and the hidden
// calibration section 128-447 across the gap between them. The section keeps what lies outside the
// sequence and its displayed range, up to the edge that was moved.
TEST_F(FileSetTest, AnEditedSectionKeepsWhatLiesOutsideTheSequence) {
  // Moved edges go out to whole records. An end dragged to 300 is file 364, in the record that
  // ends at 383. A begin dragged to 330 is file 394, in the record that begins at 384, while the
  // end stays at 639 although the sequence stops earlier. An edge that was not moved keeps its
  // place in the file.
  const struct {
    const char* label;
    const char* group;     // the edited section's group
    LONG copyBegin;        // its copy in the sequence
    LONG begin, end;       // the edited copy
    Ranges fileSections;   // the group's sections in the signal file afterwards
    Ranges copies;         // and in the sequence
    Ranges displayed;      // the shown sections' displayed ranges
    std::vector<int> hints;
    int records;           // of the sequence built again
  } cases[] = {
      {"comment of a cut section", "Sampleabschnitt", 256, 256, 383, {{0, 255}, {320, 639}}, {{0, 255}, {256, 383}},
       {{0, 255}, {320, 447}}, {14, 12, 13}, 6},
      {"its end dragged", "Sampleabschnitt", 256, 256, 300, {{0, 255}, {320, 383}}, {{0, 255}, {256, 319}},
       {{0, 255}, {320, 383}}, {14, 12, 13}, 5},
      {"its begin dragged", "Sampleabschnitt", 256, 330, 383, {{0, 255}, {384, 639}}, {{0, 255}, {320, 383}},
       {{0, 255}, {384, 447}}, {14, 12, 13}, 5},
      {"comment of a section across the gap", "Kalibrationsabschnitt", 128, 128, 255, {{128, 447}},
       {{128, 255}, {256, 383}}, {{0, 255}, {320, 447}}, {14, 14, 12, 13, 13}, 6},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CString name;
    name.Format("edit%d.sig", n++);
    Open(10,
         {filesettest::StartGroup(), filesettest::SectionGroup(),
          {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", 1, 0, 7, 1}},
         {{1, 0, 255, "A"}, {2, 128, 447, "K"}, {1, 320, 639, "B"}}, name);
    ASSERT_NE(set, nullptr);
    // With the calibration group hidden, the shown sections are just the two others, so number 1
    // in the next line is the section 320-639.
    set->ShowSectionGroup(set->GetSectionGroupNumber(Group("Kalibrationsabschnitt")), FALSE);
    // Sample 440 lies in the record 384-447, which is shown whole. The sequence then has four
    // records and two, six together.
    set->SetShownSectionRange(1, TimeOf(320), TimeOf(440));
    set->ApplySectionLayout(nullptr);
    ASSERT_EQ(set->GetNumRecords(), 6);
    CStatusItem* copy = nullptr;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup() == Group(c.group) && item->GetBeginSample() == c.copyBegin) copy = item;
    }
    ASSERT_NE(copy, nullptr);
    // The edit is made on a separate object, since ReplaceStatusItem needs the unchanged copy to
    // tell which edge was moved. The new item is handed over and not deleted here.
    auto* edited = new CStatusItem;
    *edited = *copy;
    edited->SetComments("geaendert");
    edited->SetSampleRange(c.begin, c.end);
    edited->SetTimeRange(set->GetTimeAtSample(c.begin), set->GetTimeAtSample(c.end));
    view.Clear();
    set->ReplaceStatusItem(copy, edited);

    EXPECT_EQ(FileItems(c.group), c.fileSections);
    EXPECT_EQ(Copies(c.group), c.copies);
    Ranges displayed;
    for (int i = 0; i < set->GetNumShownSections(); ++i)
      displayed.emplace_back(set->GetShownSectionDisplayBegin(i), set->GetShownSectionDisplayEnd(i));
    // Sorted because the replaced section may stand elsewhere in the list, and the order is not
    // what is tested.
    std::sort(displayed.begin(), displayed.end());
    EXPECT_EQ(displayed, c.displayed);
    // Counts the file's events with the new comment. The section across the gap has two copies in
    // the sequence, but has to stay one event in the file.
    int commented = 0;
    for (UINT i = 0; i < set->GetSigFile()->GetNumStatusItems(); ++i)
      commented += set->GetSigFile()->GetStatusItemAt(i)->GetComments() == "geaendert";
    EXPECT_EQ(commented, 1);
    // Hint 14 comes with each copy taken out and 13 with each one put in, so the section across
    // the gap sends both twice.
    EXPECT_EQ(view.hints, c.hints);
    EXPECT_TRUE(set->IsModified());
    // Built again, the sequence shows what it showed, up to the moved edge.
    set->ShowSectionGroup(set->GetSectionGroupNumber(Group("Sampleabschnitt")), TRUE);
    set->ApplySectionLayout(nullptr);
    EXPECT_EQ(set->GetNumRecords(), c.records);
    set->Close();
    set = nullptr;
  }
}

TEST_F(FileSetTest, EventsReachTheSignalFileInItsSamples) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  view.Clear();
  // Sequence samples 275-300 lie after the gap, so the file has to receive 339-364, each 64
  // higher.
  CStatusItem* item = NewItem("Anmerkung", 275, 300);
  set->AddStatusItem(item);
  EXPECT_EQ(Copies("Anmerkung"), (Ranges{{275, 300}}));
  EXPECT_EQ(FileItems("Anmerkung"), (Ranges{{339, 364}}));
  EXPECT_EQ(view.hints, (std::vector<int>{12, 13}));
  // The views are given the very item that was added and not a copy of it, so the pointer can be
  // used in the calls below.
  EXPECT_EQ(view.objects[1], item);

  view.Clear();
  set->NotifyStatusItemChanged(item);
  set->AddSelectedItem(item);
  EXPECT_TRUE(set->IsItemSelected(item));
  set->ClearSelectedItems();
  EXPECT_FALSE(set->IsItemSelected(item));
  EXPECT_EQ(view.hints, (std::vector<int>{33, 15, 15}));

  view.Clear();
  set->DeleteStatusItem(item, FALSE);
  EXPECT_EQ(view.hints, (std::vector<int>{14}));
  EXPECT_TRUE(FileItems("Anmerkung").empty());
}

TEST_F(FileSetTest, DeletingAPushButtonSectionTakesItsDetections) {
  const GroupSpec section = {"8115D6F8-FD9B-4673-AA6D-59B7369F162F", "Push Button Abschnitt", 1, 0, 7, 1};
  const GroupSpec detection = {"5417524E-7EDD-4E6F-911A-224C22D744EE", "Push Button Erkennung", 2, 0, 7, 0};
  // Same identifier, different name: the two detection groups are told apart as groups, not by
  // their kind. They are numbers 3 and 4 in the items below.
  GroupSpec second = detection;
  second.name = "Push Button Erkennung 2";
  Open(10, {filesettest::StartGroup(), filesettest::SectionGroup(), section, detection, second},
       {{1, 0, 639, "A"}, {2, 64, 191, "PB"}, {2, 384, 511, "PB2"},
        {3, 75, 75, "in"}, {3, 250, 250, "out"}, {3, 400, 400, "in2"}, {4, 425, 425, "other"}});
  ASSERT_NE(set, nullptr);
  // Looks the section up afresh for each deletion, because a pointer kept from before could name
  // an item that is gone.
  auto sectionCopy = [&](LONG begin) {
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetGroup() == Group("Push Button Abschnitt") &&
          set->GetStatusItemAt(i)->GetBeginSample() == begin)
        return set->GetStatusItemAt(i);
    return static_cast<CStatusItem*>(nullptr);
  };
  // The section 64-191 holds a detection of one group only, the one at 75, so that goes with it.
  // The detections at 250 and 400 lie outside and stay.
  set->DeleteStatusItem(sectionCopy(64), TRUE);
  EXPECT_EQ(FileItems("Push Button Erkennung"), (Ranges{{250, 250}, {400, 400}}));
  EXPECT_EQ(FileItems("Push Button Abschnitt"), (Ranges{{384, 511}}));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Detections of two groups inside the section: none goes, and the message comes once per run.
  uitest::AnswerMessageBox(IDOK);
  // The section 384-511 holds 400 from one group and 425 from the other. Both detections stay, but
  // the section itself is still deleted.
  set->DeleteStatusItem(sectionCopy(384), TRUE);
  EXPECT_EQ(FileItems("Push Button Erkennung"), (Ranges{{250, 250}, {400, 400}}));
  EXPECT_EQ(FileItems("Push Button Erkennung 2"), (Ranges{{425, 425}}));
  EXPECT_TRUE(FileItems("Push Button Abschnitt").empty());
  const auto texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("hnliche Erkennungsereignisse in diesem Abschnitt"), std::string::npos);
  EXPECT_TRUE(app.GetAppCfg().GetDetectionWarningShown());
}

TEST_F(FileSetTest, SectionListsFollowRemovedSectionsAndDeletedGroups) {
  const GroupSpec a = {"3B105C44-0417-4B59-9B0A-5E6AC9291806", "A", 1, 0, 7, 1};
  const GroupSpec b = {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "B", 1, 0, 7, 1};
  const GroupSpec c = {"8115D6F8-FD9B-4673-AA6D-59B7369F162F", "C", 1, 0, 7, 1};
  Open(12, {filesettest::StartGroup(), a, b, c},
       {{1, 0, 255, "a0"}, {2, 256, 319, "b0"}, {1, 320, 639, "a1"}, {3, 0, 639, "c0"}, {1, 640, 767, "a2"}});
  ASSERT_NE(set, nullptr);
  // The sections in the signal file's order: a0, c0, b0, a1, a2; B hidden leaves a0, c0, a1 and a2 shown.
  set->ShowSectionGroup(1, FALSE);
  auto shown = [&]() {
    std::vector<std::pair<std::string, LONG>> out;
    for (int i = 0; i < set->GetNumShownSections(); ++i)
      out.emplace_back(set->GetShownSectionGroupName(i).GetString(), set->GetShownSectionBeginSample(i));
    return out;
  };
  using Shown = std::vector<std::pair<std::string, LONG>>;
  EXPECT_EQ(shown(), (Shown{{"A", 0}, {"C", 0}, {"A", 320}, {"A", 640}}));

  // Removing the hidden group's section keeps the shown ones in place.
  for (int i = 0; i < set->GetNumStatusItems(); ++i) {
    if (set->GetStatusItemAt(i)->GetGroup() == Group("B")) {
      set->RemoveStatusItemAt(i);
      break;
    }
  }
  EXPECT_EQ(shown(), (Shown{{"A", 0}, {"C", 0}, {"A", 320}, {"A", 640}}));
  EXPECT_TRUE(FileItems("B").empty());

  // c0 and a2 excluded: the sequence holds a0's and a1's records, and a2 has no copy in it.
  set->SetShownSectionDisplayed(1, FALSE);
  set->SetShownSectionDisplayed(3, FALSE);
  set->ApplySectionLayout(nullptr);
  // Just a0 and a1 remain: 0-255 stays where it is, and 320-639 follows directly as 256-575.
  ASSERT_EQ(Copies("A"), (Ranges{{0, 255}, {256, 575}}));
  auto included = [&]() {
    std::vector<bool> out;
    for (int i = 0; i < set->GetNumShownSections(); ++i) out.push_back(set->IsInDisplayedList(i));
    return out;
  };
  // Removing a0 leaves each of the others marked as it was.
  for (int i = 0; i < set->GetNumStatusItems(); ++i) {
    if (set->GetStatusItemAt(i)->GetGroup() == Group("A")) {
      set->RemoveStatusItemAt(i);
      break;
    }
  }
  EXPECT_EQ(shown(), (Shown{{"C", 0}, {"A", 320}, {"A", 640}}));
  // The flags move up together with their sections: c0 off, a1 on, a2 off. Flags left at their old
  // places would read on, off, on or off.
  EXPECT_EQ(included(), (std::vector<bool>{false, true, false}));

  // Deleting group A renumbers B and C and keeps their flags; a2 goes with its group although it had no copy.
  view.Clear();
  // Taken before the group is deleted, and used afterwards merely to compare with the announced
  // pointer.
  const CStatusGroup* groupA = Group("A");
  set->DeleteGroup(GroupIndex("A"));
  ASSERT_EQ(set->GetNumSectionGroups(), 2);
  EXPECT_EQ(set->GetSectionGroupNumber(Group("B")), 0);
  EXPECT_EQ(set->GetSectionGroupNumber(Group("C")), 1);
  EXPECT_FALSE(set->IsSectionGroupShown(0));
  EXPECT_TRUE(set->IsSectionGroupShown(1));
  // Only c0 is left in the list. B's hidden state has moved with the group from number 1 to number
  // 0.
  ASSERT_EQ(set->GetNumShownSections(), 1);
  EXPECT_EQ(shown(), (Shown{{"C", 0}}));
  EXPECT_EQ(included(), (std::vector<bool>{false}));
  EXPECT_EQ(view.hints.front(), 19);
  EXPECT_EQ(view.objects.front(), groupA);
  EXPECT_EQ(view.hints.back(), 20);
  EXPECT_EQ(view.objects.back(), nullptr);
}

TEST_F(FileSetTest, DeletingTheSleepStagesResetsTheHypnogramBarInItsLineMode) {
  const GroupSpec stages = {StsGroupId::kSleepStages, "Schlafstadien", 4, 0, 7, 0};
  Open(10, {filesettest::StartGroup(), filesettest::SectionGroup(), filesettest::AnnotationGroup(), stages},
       {{1, 0, 639, "Abschnitt"}});
  ASSERT_NE(set, nullptr);
  const CString profile = CAppCfg::ProgramIniPath();
  app.m_pszProfileName = profile.GetString();
  shelltest::PutShippedBarLayout();
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  app.m_pMainWnd = frame;
  CHypBar& bar = frame->GetHypBar();
  // The bar shows the neonate buttons (from 61293); its empty state has the standard ones (from 32960).
  bar.SetOneLineMode(TRUE, 1, TRUE);
  set->DeleteGroup(GroupIndex("Anmerkung"));
  EXPECT_EQ(bar.GetItemID(0), 61293u) << "another group leaves the bar alone";

  const struct {
    BOOL oneLine;
    int buttons;
  } cases[] = {{TRUE, 14}, {FALSE, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oneLine);
    // The first pass has deleted the group, so the second adds it again before there is something
    // to delete.
    if (!Group("Schlafstadien")) {
      set->AddGroup(new CStatusGroup(StsGroupId::kSleepStages, "Schlafstadien", "", 4, 0, 0, static_cast<UINT>(-1),
                                     "", 0x00FF00, 7, 1, 0));
    }
    bar.SetOneLineMode(c.oneLine, 1, TRUE);
    ASSERT_EQ(bar.GetItemID(0), 61293u);
    set->DeleteGroup(GroupIndex("Schlafstadien"));
    EXPECT_EQ(Group("Schlafstadien"), nullptr);
    // The line mode survives the reset and decides how many standard buttons the empty bar has: 14
    // in one line, 18 otherwise.
    EXPECT_EQ(bar.GetOneLineMode(), c.oneLine);
    EXPECT_EQ(bar.GetCount(), c.buttons);
    EXPECT_EQ(bar.GetItemID(0), 32960u);
  }
  // The frame is still the app's main window here, so destroying it can post a quit message. The
  // queue is emptied and the quit discarded below, so that neither reaches the next test.
  frame->DestroyWindow();
  app.m_pMainWnd = nullptr;
  uitest::PumpMessages();
  uitest::DiscardQuit();
}

TEST_F(FileSetTest, GroupsAnnounceThemselvesAndTheirEventNames) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  set->RefreshMruEventNames();
  EXPECT_EQ(set->GetMruEventName("Anmerkung"), "<#Empty>");
  view.Clear();
  auto* group = new CStatusGroup("11111111-2222-3333-4444-555555555555", "Eigene", "", 3, 0, 0, static_cast<UINT>(-1),
                                 "", 0, 7, 1, 0);
  set->AddGroup(group);
  EXPECT_EQ(view.hints, (std::vector<int>{17, 18}));
  EXPECT_EQ(view.objects[1], group);
  // A group added later has its entry at once, without another RefreshMruEventNames.
  EXPECT_EQ(set->GetMruEventName("Eigene"), "<#Empty>");
  set->SetMruEventName("Eigene", "Spitze", 1);
  EXPECT_EQ(set->GetMruEventName("Eigene"), "Spitze");
  EXPECT_EQ(set->GetMruEventValue("Eigene"), 1);
  {
    shelltest::ReportedAssertions reported;
    // A name that belongs to no entry gives \".\" and a report, whereas a known group without an
    // event name gives \"<#Empty>\" silently.
    EXPECT_EQ(set->GetMruEventName("Nie gesetzt"), ".");
    EXPECT_EQ(reported.Sources(), std::vector<std::string>{"VSIGFILE"});
  }

  view.Clear();
  auto* changed = new CStatusGroup(*group);
  changed->SetGroupName("Umbenannt");
  // Looked up before the update, because afterwards the group can no longer be found by its old
  // name.
  const UINT index = GroupIndex("Eigene");
  EXPECT_EQ(set->UpdateGroup(index, changed), 1);
  EXPECT_EQ(view.hints, (std::vector<int>{21, 22}));
  EXPECT_EQ(view.objects[0], group);
  EXPECT_EQ(set->GetGroupAt(index)->GetGroupName(), "Umbenannt");
  // The entries go by group name, so the renamed group starts empty and does not take \"Spitze\"
  // with it.
  EXPECT_EQ(set->GetMruEventName("Umbenannt"), "<#Empty>");
}

TEST_F(FileSetTest, TheGroupOrderPutsCommentsFirstAndSectionsLast) {
  // The groups are written in an order that differs from the expected one, and without events, so
  // the result depends on the groups alone. The annotation group's identifier is in lower case and
  // is still recognised.
  Open(10,
       {{"8D1996CC-55A2-41B7-9477-839A46DE2ABE", "Lesezeichen", 3},
        {"12345678-0000-0000-0000-000000000001", "X", 3},
        {"5417524E-7EDD-4E6F-911A-224C22D744EE", "Push Button Erkennung", 3},
        {"99e65cba-9e82-417a-90a7-b398116464a2", "Anmerkung", 3},
        {"3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", 1},
        {"12345678-0000-0000-0000-000000000002", "Y", 1}},
       {});
  ASSERT_NE(set, nullptr);
  std::vector<std::string> order;
  for (int p = 0; p < set->GetNumOrderedGroups(); ++p) order.emplace_back(set->GetOrderedGroupAt(p)->GetGroupName());
  EXPECT_EQ(order, (std::vector<std::string>{"Anmerkung", "Push Button Erkennung", "X", "Lesezeichen", "Y",
                                             "Sampleabschnitt"}));
}

// ---- The recording's set-up ----------------------------------------------------------------------------

TEST_F(FileSetTest, ANewMontageIsHandedOnBetweenItsHintsAndRebuildsTheSequence) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  // Hidden but not applied. The montage change below rebuilds the sequence, and since this is the
  // only section group, no record is left.
  set->ShowSectionGroup(0, FALSE);
  // Set to 0 so that the check at the end shows the montage change itself turning it to 1.
  doc.SetResetDisplayOnMontage(0);
  view.Clear();
  auto* montage = new CPhysicalMontage;
  *montage = *set->GetPhysicalMontage();
  set->SetPhysicalMontage(montage);
  ASSERT_EQ(view.hints, (std::vector<int>{23, 24}));
  EXPECT_EQ(view.objects[0], view.objects[1]);
  // Both hints carry the montage the set holds, not the object passed in, so code that wants the
  // current one has to ask the set. The test does not delete the object it passed.
  EXPECT_NE(view.objects[0], montage);
  EXPECT_EQ(static_cast<const CObject*>(set->GetPhysicalMontage()), view.objects[0]);
  EXPECT_EQ(set->GetNumRecords(), 0);
  EXPECT_TRUE(set->IsModified());
  EXPECT_EQ(doc.GetResetDisplayOnMontage(), 1);
}

TEST_F(FileSetTest, TheCalibrationDialogRebuildsTheSequenceOnlyAfterOK) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  set->ShowSectionGroup(0, FALSE);
  // Cancel has to come first: it must leave the hidden group pending and the nine records in
  // place, which OK then turns into an empty sequence.
  for (int result : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(result);
    view.Clear();
    // Proves that the dialog appeared. Without it, the Cancel pass would also succeed if
    // OnCalibration did nothing.
    bool shown = false;
    uitest::OnDialog(IDD_CALIBRATION_OFFLINE, [&](uitest::DialogDriver& dialog) {
      shown = true;
      dialog.End(result);
    });
    set->OnCalibration(-1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(view.hints, result == IDOK ? std::vector<int>{11} : std::vector<int>{});
    EXPECT_EQ(set->GetNumRecords(), result == IDOK ? 0 : 9);
  }
}

// A montage change or the calibration dialog builds the sequence again, and a layout changed in the section
// dialogs but not applied yet takes effect with it: the selections, which number the samples of the sequence
// that was, go with that sequence, as an applied layout takes them. Selected are records 1-3 of the file;
// without its first section the same sequence records are file records 6-8, which a save would write. A
// rebuild into the same sequence keeps them.
TEST_F(FileSetTest, ARebuildIntoAnotherSequenceTakesTheSelections) {
  // Hands over an equal copy of the montage, so that a lost selection can only come from the
  // rebuild and not from a different set-up.
  const std::function<void(CVSigFile*)> montage = [](CVSigFile* set) {
    auto* copy = new CPhysicalMontage;
    *copy = *set->GetPhysicalMontage();
    set->SetPhysicalMontage(copy);
  };
  const std::function<void(CVSigFile*)> calibration = [](CVSigFile* set) {
    uitest::OnDialog(IDD_CALIBRATION_OFFLINE, [](uitest::DialogDriver& dialog) { dialog.End(IDOK); });
    set->OnCalibration(-1);
  };
  const struct {
    const char* label;
    std::function<void(CVSigFile*)> rebuild;
    bool firstExcluded;  // before the rebuild, not applied
    int records;         // of the sequence afterwards
    LONG saved;          // records a save of the selections writes
  } cases[] = {
      {"montage", montage, true, 5, 0},
      {"calibration", calibration, true, 5, 0},
      {"montage, same sequence", montage, false, 9, 3},
      {"calibration, same sequence", calibration, false, 9, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OpenNine();
    ASSERT_NE(set, nullptr);
    // Samples 64-200 touch records 1, 2 and 3, and a save writes whole records, hence the three
    // expected below.
    set->AddSelection(64, 200, 0);
    // Without the first section, the five records of the second remain. The change is left
    // unapplied, so that it is the rebuild which brings it into effect.
    if (c.firstExcluded) set->SetShownSectionDisplayed(0, FALSE);
    c.rebuild(set);
    ASSERT_EQ(set->GetNumRecords(), c.records);
    EXPECT_EQ(set->HasSelections() != 0, c.saved != 0);
    const std::string target = Path((std::to_string(n++) + ".SIG").c_str());
    __int64 size = 0;
    CSDateTime created;
    // Saving succeeds with no selection too, and then gives a recording of zero records that can
    // still be opened.
    ASSERT_TRUE(set->WriteRecording("Neu", target.c_str(), 1, &size, &created));
    LONG error = 0;
    CSigFile* file = CSigFile::Open(target.c_str(), 1, &error, 0);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_EQ(file->GetNumRecords(), c.saved);
    // What is saved are the records selected: its run begins at the time of file record 1.
    if (c.saved != 0) {
      ASSERT_GT(file->GetNumStatusItems(), 0u);
      EXPECT_EQ(file->GetStatusItemAt(0)->GetBeginTime(), TimeOf(64));
    }
    file->Close();
    // Applying the layout later still tells the views of the new sequence.
    view.Clear();
    // The rebuild has already used the new layout, but the views still need their hint, so it must
    // not mark the layout as applied in a way that keeps this call silent.
    set->ApplySectionLayout(nullptr);
    EXPECT_EQ(view.hints.back(), 11);
    set->Close();
    set = nullptr;
  }
}

TEST_F(FileSetTest, FlushFollowsTheSignalFile) {
  OpenNine();
  ASSERT_NE(set, nullptr);
  set->AddStatusItem(NewItem("Anmerkung", 100, 100));
  ASSERT_TRUE(set->IsModified());
  {
    // The limit holds for this block only, so the first Flush fails on writing and the second can
    // succeed.
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(set->Flush(), 0);
  }
  // A failed Flush must keep the modified state, otherwise the new event would be taken for saved.
  EXPECT_TRUE(set->IsModified());
  // The signal file remembers the failed write, so its error is cleared before the next attempt.
  set->GetSigFile()->ClearIOError();
  EXPECT_NE(set->Flush(), 0);
  EXPECT_FALSE(set->IsModified());
}

// ---- Recordings of the recording tool -------------------------------------------------------------------

TEST_F(FileSetTest, TheRecordingToolsPartsAreRunsOfTheSequence) {
  // Sixty seconds at four records a second are 240 records. Three sections have two gaps of one
  // record each between them, which leaves 238 records and two markers.
  const struct {
    std::vector<std::string> options;
    int records;
    size_t markers;
  } cases[] = {{{}, 240, 0}, {{"--sections", "3"}, 238, 2}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markers);
    // The counter is still 0 in the first pass, so the unbroken recording gets \"ganz.sig\" and
    // the one in parts \"teile.sig\".
    const std::string path = Path(n++ ? "teile.sig" : "ganz.sig");
    std::vector<std::string> args = {testsupport::BuildProgram("sigtool"), "create", path, "--channels", "2",
                                     "--seconds", "60"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string out, err;
    ASSERT_TRUE(testsupport::RunProgram(args, &out, &err).Succeeded()) << err;
    LONG error = 0;
    set = CVSigFile::Open(&doc, path.c_str(), 0, &error);
    ASSERT_NE(set, nullptr) << error;
    EXPECT_EQ(set->GetNumRecords(), c.records);
    EXPECT_EQ(set->IsWholeRecording(), c.markers == 0 ? TRUE : FALSE);
    EXPECT_EQ(Markers().size(), c.markers);
    set->Close();
    set = nullptr;
  }
}

}  // namespace
