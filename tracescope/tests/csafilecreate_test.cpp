// The spectral file of a trace view's selections (stretches, records, annotations, endings, replacement) and
// the hand-over to the coherence program, on recordings of one channel at 256 Hz with records of 64 samples
// (a quarter of a second), written in a folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/dde.h"
#include "platform/base/sync.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/filelock.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/readonlyfolder.h"
#include "testsupport/tempfolder.h"
#include "traceviewtest.h"
#include "tracescope/tools/csafilecreate.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/progressdlg.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

namespace fs = std::filesystem;
using filesettest::GroupSpec;
using filesettest::ItemSpec;
using traceviewtest::ProbeView;
using Lines = std::vector<std::string>;
using Starts = std::vector<int>;

constexpr LONG kRecord = 64;  // samples per record

// Presses Cancel in the progress dialog when its posted message arrives (the dialog handles the messages
// while it is set up, and the loop after every record).
class CancelPresser : public CWnd {
 public:
  ~CancelPresser() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  bool pressed = false;

 protected:
  static BOOL PressIn(HWND window, LPARAM self) {
    auto* progress = dynamic_cast<CProgressDlg*>(CWnd::FromHandlePermanent(window));
    if (!progress) return TRUE;
    progress->OnCancel();
    reinterpret_cast<CancelPresser*>(self)->pressed = true;
    return FALSE;
  }
  afx_msg LRESULT OnPress(WPARAM, LPARAM) {
    EnumWindows(PressIn, reinterpret_cast<LPARAM>(this));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CancelPresser, CWnd)
ON_MESSAGE(WM_USER + 1, OnPress)
END_MESSAGE_MAP()

class SpectralFileTest : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
    MakeProgram();
  }
  void TearDown() override {
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
    TraceViewTest::TearDown();
  }
  // A recording of `records` records whose sample sections (signal-file samples) are given, the annotations
  // of the annotation group with it; its view, showing a record as 64 points.
  ProbeView* OpenWith(LONG records, std::vector<ItemSpec> sections, const std::vector<ItemSpec>& annotations = {},
                      const char* name = "rec.sig") {
    std::vector<GroupSpec> groups = {filesettest::SectionGroup(), filesettest::AnnotationGroup()};
    groups[0].visibility = 0;
    for (ItemSpec a : annotations) {
      a.group = 1;
      sections.push_back(a);
    }
    EXPECT_TRUE(filesettest::MakeRecording(Path(name), records, groups, sections));
    doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path(name).c_str()));
    uitest::PumpMessages();
    if (!doc) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<ProbeView*>(doc->GetNextView(pos));
    if (view) view->GetDspFile()->SetPointsPerRecord(static_cast<int>(kRecord));
    return view;
  }
  ProbeView* OpenWhole(LONG records, const std::vector<ItemSpec>& annotations = {}) {
    return OpenWith(records, {{0, 0, records * kRecord - 1, "Abschnitt"}}, annotations);
  }
  CVSigFile* Set() const { return doc->GetVSigFile(); }
  // The settings of a spectrum of 1 s FFT epochs, averaged over 2 s every 2 s, of the recording's channel.
  SpectralFileSetup SetupFor(ProbeView* view, const std::string& target) const {
    SpectralFileSetup setup;
    setup.target = target.c_str();
    setup.montage = view->GetDspFile()->GetMontage();
    setup.channels = {0};
    setup.fftEpoch = 1.0;
    setup.fftRestart = 1.0;
    setup.csaEpoch = 2.0;
    setup.csaRestart = 2.0;
    return setup;
  }
  // A target "Neu", or "Alt" holding an old pair of the view's selections; empty when the old pair failed.
  std::string OldOrNewTarget(ProbeView* view, bool replacing) const {
    const std::string target = Target(replacing ? "Alt" : "Neu");
    BOOL registered = FALSE;
    return !replacing || WriteSpectralFile(*view, SetupFor(view, target), registered) ? target : std::string();
  }
  // The spectral file's own folder, as the set-up dialog makes it.
  std::string Target(const char* name = "Spek") const {
    const fs::path folder = fs::path(folder_) / (std::string(name) + ".SPC");
    fs::create_directories(folder);
    return (folder / (std::string(name) + ".SPC")).string();
  }
  static std::string Text(UINT id) { return KvtLoadString(id); }
  struct Pair {
    bool open = false;
    DWORD records = 0;
    std::vector<std::pair<DWORD, std::string>> annotations;
  };
  static Pair Read(const std::string& path) {
    Pair pair;
    CCsaFile* file = CCsaFile::Open(path.c_str(), TRUE);
    if (!file) return pair;
    pair.open = true;
    pair.records = file->GetNumRecords();
    for (UINT i = 0; i < file->GetNumPairsAnnotRecIx(); ++i) {
      DWORD record = 0;
      CString text;
      file->GetPairAnnotRecIxAt(i, record, text);
      pair.annotations.emplace_back(record, text.GetString());
    }
    file->Close();
    return pair;
  }
  // The view of a recording of 40 records, all of them selected, whose first pair is written to the target;
  // null when that failed.
  ProbeView* WithFirstPair(const std::string& target) {
    ProbeView* view = OpenWhole(40);
    if (!view) return nullptr;
    Set()->AddSelection(0, 40 * kRecord - 1, 0);
    BOOL registered = FALSE;
    return WriteSpectralFile(*view, SetupFor(view, target), registered) ? view : nullptr;
  }
  // The first records selected instead.
  void SelectFirst(LONG records) {
    Set()->RemoveSelectionRange(0, 40 * kRecord - 1);
    Set()->AddSelection(0, records * kRecord - 1, 0);
  }
  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::string folder_ = folder.path();
};

// ---- Stretches -----------------------------------------------------------------------------------------------

TEST_F(SpectralFileTest, SelectionsAreCutIntoStretchesAtTheGapsOfTheRecordingsTime) {
  // Signal-file records 0-3, then 5-9: sequence record 4 begins 0.25 s after the sample before it. Sample 1.5
  // periods after the one before it (records 12 and 13 of the second file): no new stretch.
  ProbeView* view = OpenWith(10, {{0, 0, 255, "A"}, {0, 320, 639, "B"}});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Set()->GetNumRecords(), 9);
  const struct {
    const char* what;
    int first, last;
    Starts starts;
  } cases[] = {
      {"within one section", 0, 3, {0}},
      {"across the gap", 1, 6, {1, 4}},
      {"beginning after the gap", 4, 8, {4}},
      {"reaching past the last record", 2, 20, {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindStretchStarts(*Set(), c.first, c.last), c.starts);
  }
}

TEST_F(SpectralFileTest, AGapOfOneAndAHalfSamplePeriodsJoinsTheStretches) {
  // Section B begins 1.5 samples after A's last one in time (beginSeconds): no stretch; 2 samples: a stretch.
  for (const double later : {1.5, 2.0}) {
    SCOPED_TRACE(later);
    ItemSpec second{0, 256, 511, "B"};
    second.beginSeconds = (255 + later) / 256.0;
    CString name;
    name.Format("gap%d.sig", static_cast<int>(later * 10));
    ProbeView* view = OpenWith(8, {{0, 0, 255, "A"}, second}, {}, name);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(FindStretchStarts(*Set(), 0, 7), later > 1.5 ? Starts({0, 4}) : Starts({0}));
    app.CloseAllDocuments(TRUE);
  }
}

// ---- Creation ----------------------------------------------------------------------------------------------

TEST_F(SpectralFileTest, TheSelectionsSpectraAndAnnotationsGoIntoTheNewPair) {
  // 10 s; the annotations begin at 0.5 s, 3 s and 9.9 s (the last in no written record's window).
  ProbeView* view = OpenWhole(40, {{1, 128, 128, "Augen zu"}, {1, 768, 768, "Augen auf"}, {1, 2534, 2534, "Ende"}});
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(0, 40 * kRecord - 1, 0);
  const std::string target = Target();
  BOOL registered = TRUE;
  ASSERT_TRUE(WriteSpectralFile(*view, SetupFor(view, target), registered));
  EXPECT_FALSE(registered) << "no catalogue";
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  const Pair pair = Read(target);
  ASSERT_TRUE(pair.open);
  // Epochs of records 0-7, 8-15, 16-23 and 24-31; the last one would need records after the selection.
  EXPECT_EQ(pair.records, 4u);
  EXPECT_EQ(pair.annotations, (std::vector<std::pair<DWORD, std::string>>{{0, "Augen zu"}, {1, "Augen auf"}}));
  EXPECT_EQ(FilesIn(fs::path(target).parent_path()), (std::vector<std::string>{"SPEK.SPC", "SPEK.SPH"}))
      << "no probe file remains";
}

TEST_F(SpectralFileTest, ASelectionShorterThanOneSpectralRecordLeavesNothing) {
  ProbeView* view = OpenWhole(40);
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(10, 5 * kRecord, 0);
  const std::string target = Target();
  BOOL registered = FALSE;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, target), registered));
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(std::string(boxes[0].text), Text(5098));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(fs::exists(fs::path(target).parent_path())) << "the pair's folder is removed";
}

TEST_F(SpectralFileTest, TheTargetsChecksShowTheirMessagesAndCreateNothing) {
  ProbeView* view = OpenWhole(40);
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(0, 40 * kRecord - 1, 0);
  BOOL registered = FALSE;

  // A folder where nothing can be created: for an administrator, whom its rights do not stop, a read-only
  // medium.
  const std::string locked = Target("Gesperrt");
  fs::permissions(fs::path(locked).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  const bool writable = std::ofstream(fs::path(locked).parent_path() / "x").good();
  {
    std::optional<testsupport::ReadOnlyFolder> readOnly;
    if (writable) readOnly.emplace(fs::path(locked).parent_path());
    if (!readOnly || readOnly->Available()) {
      uitest::AnswerMessageBox(IDOK);
      EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, locked), registered));
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5092)});
    }
  }
  fs::permissions(fs::path(locked).parent_path(), fs::perms::owner_all);
  EXPECT_TRUE(FilesIn(fs::path(locked).parent_path()).size() == (writable ? 1u : 0u));

  // A target that another process of the suite holds open exclusively: the old file stays as it was.
  const std::string held = Target("Belegt");
  testsupport::WriteBytes(held, "alt");
  {
    CFile other;
    ASSERT_TRUE(other.Open(held.c_str(), CFile::modeRead | CFile::shareExclusive));
    uitest::AnswerMessageBox(IDOK);
    EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, held), registered));
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5093)});
  EXPECT_EQ(testsupport::ReadBytes(held), "alt");
  EXPECT_EQ(FilesIn(fs::path(held).parent_path()), Lines{"Belegt.SPC"});

  // The spectral file refuses a path without its extension.
  const std::string wrong = Target("Falsch") + ".txt";
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, wrong), registered));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            Lines{"Unable to create spectral file!  Possible cause is that the destination disk is full."});
  EXPECT_TRUE(FilesIn(fs::path(wrong).parent_path()).empty());
}

TEST_F(SpectralFileTest, AnExistingPairIsReplacedOnlyWhenTheNewOneIsComplete) {
  const std::string first = Target("nacht");
  ProbeView* view = WithFirstPair(first);
  ASSERT_NE(view, nullptr);
  BOOL registered = FALSE;
  const std::string folder = fs::path(first).parent_path();
  ASSERT_EQ(FilesIn(folder), (Lines{"NACHT.SPC", "NACHT.SPH"}));
  // The old pair, read-only, is replaced by the new one under the name in upper case.
  fs::permissions(folder + "/NACHT.SPC", fs::perms::owner_read);
  SelectFirst(20);
  ASSERT_TRUE(WriteSpectralFile(*view, SetupFor(view, first), registered));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(FilesIn(folder), (Lines{"NACHT.SPC", "NACHT.SPH"}));
  EXPECT_EQ(Read(folder + "/NACHT.SPC").records, 2u);

  // A run that fails while replacing removes its temporary pair and keeps the old one.
  Set()->RemoveSelectionRange(0, 40 * kRecord - 1);
  Set()->AddSelection(0, 3, 0);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, first), registered));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5098)});
  EXPECT_EQ(FilesIn(folder), (Lines{"NACHT.SPC", "NACHT.SPH"}));
  EXPECT_EQ(Read(folder + "/NACHT.SPC").records, 2u);
}

// In a folder that other users write, one of them has put links under names that a replacement might use
// for its probe, its new pair or the old pair set aside, each to a file of the reader's: the replacement
// writes through none of them, leaves them as they are, and leaves nothing of its own behind.
TEST_F(SpectralFileTest, AReplacementInASharedFolderWritesThroughNoPlantedLink) {
  const std::string target = Target("nacht");
  ProbeView* view = WithFirstPair(target);
  ASSERT_NE(view, nullptr);
  BOOL registered = FALSE;
  const std::string shared = fs::path(target).parent_path();
  fs::permissions(shared, fs::perms(0777));
  const std::string own = folder_ + "/own";
  fs::create_directory(own);
  const Lines planted = {"1$2$3$4$.1$3", "1$2$3$4$.OSC", "1$2$3$4$.OSH", "4$3$2$1$.SPC", "4$3$2$1$.SPH"};
  for (const std::string& name : planted) {
    testsupport::WriteBytes(own + "/" + name, "the reader's " + name);
    fs::create_symlink(own + "/" + name, shared + "/" + name);
  }
  SelectFirst(20);
  ASSERT_TRUE(WriteSpectralFile(*view, SetupFor(view, target), registered));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(Read(shared + "/NACHT.SPC").records, 2u);
  Lines expected = planted;
  expected.insert(expected.end(), {"NACHT.SPC", "NACHT.SPH"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(shared), expected);
  for (const std::string& name : planted) {
    EXPECT_TRUE(fs::is_symlink(shared + "/" + name)) << name;
    EXPECT_EQ(testsupport::ReadBytes(own + "/" + name), "the reader's " + name) << name;
  }
}

TEST_F(SpectralFileTest, CancelAskedAndAnsweredGoesOnOrRemovesThePair) {
  ProbeView* view = OpenWhole(40);
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(0, 40 * kRecord - 1, 0);
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    const std::string target = Target(answer == IDYES ? "Ja" : "Nein");
    // Cancel is pressed in the progress dialog once the first record is done; the question is answered.
    CancelPresser presser;
    ASSERT_TRUE(presser.CreateEx(0, nullptr, "Abbrecher", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    presser.PostMessage(WM_USER + 1);
    uitest::AnswerMessageBox(answer);
    BOOL registered = FALSE;
    const BOOL created = WriteSpectralFile(*view, SetupFor(view, target), registered);
    EXPECT_EQ(created, answer == IDNO ? TRUE : FALSE);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5096)});
    EXPECT_EQ(Read(target).records, answer == IDNO ? 4u : 0u);
    EXPECT_TRUE(presser.pressed);
  }
}

// ---- Faults --------------------------------------------------------------------------------------------------

TEST_F(SpectralFileTest, ARefusedRecordOrAFailedWriteKeepsAnOldPairAndLeavesNoNewFile) {
  // 25 s of records; the old pair of a replacement holds its 2 s spectra.
  ProbeView* view = OpenWhole(100);
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(0, 100 * kRecord - 1, 0);
  static int asserted = 0;
  asserted = 0;
  const KvtAssertHook old = KvtSetAssertHook([](const char*, LONG, BOOL) {
    ++asserted;
    return 0;
  });
  const struct Case {
    const char* what;
    bool replacing;
    bool fullDisk;  // else the factory refuses
  } cases[] = {{"refused", false, false}, {"refused, replacing", true, false},
               {"full disk", false, true}, {"full disk, replacing", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = OldOrNewTarget(view, c.replacing);
    ASSERT_FALSE(target.empty());
    const std::string folder = fs::path(target).parent_path();
    SpectralFileSetup setup = SetupFor(view, target);
    if (c.fullDisk) {
      // Spectra of one record each, more than the spectral file keeps in memory: writing a record stores an
      // earlier one, which the full disk refuses.
      setup.fftEpoch = setup.fftRestart = setup.csaEpoch = setup.csaRestart = 0.25;
    } else {
      // An FFT epoch of 0.3 s is no whole number of records: the factory reports the layout and refuses the
      // first record with its own message.
      setup.fftEpoch = setup.fftRestart = 0.3;
    }
    uitest::AnswerMessageBox(IDOK);
    BOOL registered = TRUE, created = TRUE;
    {
      std::optional<testsupport::FileSizeLimit> full;
      if (c.fullDisk) {
        full.emplace(2000);
        ASSERT_TRUE(full->Active());
      }
      created = WriteSpectralFile(*view, setup, registered);
    }
    EXPECT_FALSE(created);
    EXPECT_FALSE(registered);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (c.fullDisk) {
      EXPECT_EQ(std::string(boxes[0].text), "Not enough disk space to create spectral file.");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    } else {
      EXPECT_EQ(std::string(boxes[0].text), Text(22169)) << "the factory's message alone";
    }
    if (c.replacing) {
      EXPECT_EQ(FilesIn(folder), (Lines{"ALT.SPC", "ALT.SPH"})) << "the old pair alone";
      EXPECT_EQ(Read(folder + "/ALT.SPC").records, 12u) << "2 s spectra of the 25 s";
    } else if (c.fullDisk) {
      EXPECT_FALSE(fs::exists(folder)) << "the pair's folder is removed";
    } else {
      EXPECT_EQ(FilesIn(folder), Lines{}) << "the pair is removed from its folder";
    }
    fs::remove_all(folder);
  }
  KvtSetAssertHook(old);
  EXPECT_GT(asserted, 0);
}

TEST_F(SpectralFileTest, WhenTheSecondMoveFailsTheOldPairIsBackWhole) {
  ProbeView* view = OpenWhole(40);
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(0, 40 * kRecord - 1, 0);
  BOOL registered = FALSE;
  const std::string target = Target("nacht");
  const std::string folder = fs::path(target).parent_path();
  ASSERT_TRUE(WriteSpectralFile(*view, SetupFor(view, target), registered));
  // The old pair under its name in lower case; the upper-case header name taken by a folder, so that the new
  // records move into place and the new header cannot.
  fs::rename(folder + "/NACHT.SPC", folder + "/nacht.SPC");
  fs::rename(folder + "/NACHT.SPH", folder + "/nacht.SPH");
  const std::string oldRecords = testsupport::ReadBytes(folder + "/nacht.SPC");
  const std::string oldHeader = testsupport::ReadBytes(folder + "/nacht.SPH");
  fs::create_directories(folder + "/NACHT.SPH/belegt");
  Set()->RemoveSelectionRange(0, 40 * kRecord - 1);
  Set()->AddSelection(0, 20 * kRecord - 1, 0);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(WriteSpectralFile(*view, SetupFor(view, target), registered));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5099)});
  EXPECT_EQ(FilesIn(folder), (Lines{"NACHT.SPH", "nacht.SPC", "nacht.SPH"})) << "no temporary or new file remains";
  EXPECT_EQ(testsupport::ReadBytes(folder + "/nacht.SPC"), oldRecords);
  EXPECT_EQ(testsupport::ReadBytes(folder + "/nacht.SPH"), oldHeader);
}

// ---- Commands --------------------------------------------------------------------------------------------------

TEST_F(SpectralFileTest, WithoutSelectionsAndTheWholeRecordingDeclinedNothingIsAsked) {
  ProbeView* view = OpenWhole(40);
  ASSERT_NE(view, nullptr);
  for (const UINT command : {32953u, 32954u, 32956u}) {
    SCOPED_TRACE(command);
    uitest::AnswerMessageBox(IDCANCEL);
    view->SendMessage(WM_COMMAND, command, 0);
    uitest::PumpMessages();
    EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u) << "the whole-recording question alone";
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_EQ(Update(view, command).enabled, TRUE);
  }
}

class CoherenceTest : public SpectralFileTest {
 protected:
  void TearDown() override {
    const std::string none = "\"" + (m_runtime / "kein Programm") + "\"";
    if (DdeExec(none.c_str(), "coherenc", "[end]", 0)) {
      EXPECT_TRUE(uitest::PumpUntil([&] { return !Log().empty() && Log().back() == "end"; }, 30000))
          << "the coherence program did not end";
    }
    SpectralFileTest::TearDown();
  }
  Lines Log() const {
    Lines lines;
    std::istringstream in(testsupport::ReadBytes(m_runtime / "coherenc.log"));
    for (std::string line; std::getline(in, line);)
      if (line != "ready" && line.rfind("open ", 0) != 0) lines.push_back(line);
    return lines;
  }
  testsupport::TempFolder m_runtime{"coherencerun"};
  testsupport::ScopedVariable m_xdg{"XDG_RUNTIME_DIR", m_runtime.path()};
  testsupport::ScopedVariable m_log{"COHERENC_LOG", m_runtime / "coherenc.log"};
};

TEST_F(CoherenceTest, TheLinkFileListsTheStretchesInTheSignalFilesSamples) {
  // Signal-file records 0-3 and 5-9; the selection from sequence sample 100 to 400 crosses the gap.
  ProbeView* view = OpenWith(10, {{0, 0, 255, "A"}, {0, 320, 639, "B"}});
  ASSERT_NE(view, nullptr);
  Set()->AddSelection(100, 400, 0);
  view->SendMessage(WM_COMMAND, 32956, 0);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(Log(), (Lines{"recording " + std::string(doc->GetPathName()), "montage Rec", "instance ", "sections 2",
                          "section 100 255", "section 320 464"}));
}

TEST_F(CoherenceTest, WithoutSelectionsTheWholeRecordingIsHandedOver) {
  ProbeView* view = OpenWhole(8);
  ASSERT_NE(view, nullptr);
  uitest::AnswerMessageBox(IDOK);
  view->SendMessage(WM_COMMAND, 32956, 0);
  uitest::PumpMessages();
  uitest::TakeMessageBoxes();
  EXPECT_EQ(Log(), (Lines{"recording " + std::string(doc->GetPathName()), "montage Rec", "instance ", "sections 1",
                          "section 0 511"}));
}

}  // namespace
