// Save Selection As of the review document without a catalogue: the refusals, the save dialog's choices and
// the replacement of an edited original. The drive X: is a folder of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "archivist/testsupport/volumetest.h"
#include "commons/commonsutil.h"
#include "platform/base/lasterror.h"
#include "saveastest.h"
#include "testsupport/tempfolder.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/traceview/tracevw.h"

namespace saveastest {
// Runs the review document's save of its selections with a scripted dialog, then checks the files
// on the mapped drive, the messages shown and whether the document is still open. Each fixture
// test opens a recording with Open and passes a Choice to SaveAs, which leaves what the dialog
// showed in fields such as shownName, editedEnabled and question. New originals must leave source
// and document alone, while edited copies that delete the original must close the document. Drive
// mappings and rights state live outside the fixture object, so TearDown has to undo them.
IMPLEMENT_DYNCREATE(PlainView, CView)
}  // namespace saveastest

namespace {

namespace fs = std::filesystem;
using saveastest::Choice;
using saveastest::RecordsOf;

// A trace view that holds a video synchronisation tool of the test's.
class PlayingView : public CTraceView {
 public:
  // Having the tool is all that sets this view apart from a plain CTraceView; no video is opened
  // for it.
  PlayingView() { m_pDvSyncTool = new CDvSyncTool; }
};

class SaveSelectionAs : public testing::Test, public saveastest::Program {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    fs::create_directories(drive / "ZoroVoz");
    volumetest::MapDeviceTo("X", drive.path());
    Start();
  }
  void TearDown() override {
    // The program stops while X: is still mapped, so documents it may still hold do not lose their
    // drive first.
    Stop();
    volumetest::MapDeviceTo("X", "");
    // Only one test maps C:, but clearing it here also covers a test that left early through a
    // failed ASSERT.
    volumetest::MapDeviceTo("C", "");
    // Removing a file that does not exist is no error, so tests that never wrote a cache pass
    // through here too.
    fs::remove(shelltest::Native(CPermissions::RightsCachePath()));
    CPermissions::ResetProcessState();
  }
  // A native path on X:.
  std::string Local(const char* path) const { return shelltest::Native(path); }

  // As a member the folder exists before SetUp maps it and is destroyed only after TearDown has
  // removed the mapping.
  testsupport::TempFolder drive{"sigdocarchive_x"};
};

TEST_F(SaveSelectionAs, IsEnabledExactlyWhileThereAreSelections) {
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {});
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 32897, TRUE).enabled);
  // The selection goes straight into the file set without notifying the command, so the second
  // update has to read the current selections.
  doc->GetVSigFile()->AddSelection(0, 127, 0);
  EXPECT_TRUE(shelltest::UpdateCommand(doc, 32897, TRUE).enabled);
}

TEST_F(SaveSelectionAs, ANewOriginalIsWrittenBesideAndTheDocumentStays) {
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  __int64 signal = 0, video = 0;
  // Estimated before the save, with the same selections the dialog will see. The required size
  // shown must equal the signal part alone; the video part is not compared.
  doc->GetVSigFile()->EstimateSelectionSize(&signal, &video, 0);
  const Choice choice{Choice::kNewOriginal, "NEU"};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_EQ(shownMedia, "X:");
  EXPECT_EQ(shownRequired, KvtFormatFileSize(static_cast<ULONGLONG>(signal)));
  EXPECT_TRUE(editedEnabled);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(IsOpen(doc));
  // Positions 0 to 127 are 128 positions and come out as 2 records, 64 positions each. The source
  // keeps its 8.
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\NEU.SIG\\NEU.SIG")), 2);
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC.SIG")), 8);
  EXPECT_STREQ(app.GetAppCfg().GetFileArchiveDirectory(), "X:\\ZoroVoz\\NEU.SIG\\");
}

TEST_F(SaveSelectionAs, ANewOriginalIsWrittenUnderTheProposedName) {
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  // The first name is taken by a recording folder already.
  fs::create_directories(Local("X:\\ZoroVoz\\ABC_Selection1.SIG"));
  // No name is given, so the proposed one is used. An empty folder ABC_Selection1.SIG is enough to
  // count as taken and move the proposal on to ABC_Selection2.
  const Choice choice{Choice::kNewOriginal};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_EQ(shownName, "ABC_Selection2");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC_Selection2.SIG\\ABC_Selection2.SIG")), 2);
  EXPECT_TRUE(fs::is_empty(Local("X:\\ZoroVoz\\ABC_Selection1.SIG")));
}

// The first two cases are refused before the dialog appears, so SaveAs returns false. The EDF+
// case depends on the format picked in the dialog, so there SaveAs returns true and the refusal
// follows.
TEST_F(SaveSelectionAs, RefusalsSaveNothing) {
  const struct Case {
    const char* what;
    std::vector<std::pair<LONG, LONG>> selections;
    int video;
    bool rightsCache;
    bool player;
    Choice choice;
    UINT message;  // 0: none
    bool dialog;
  } cases[] = {
      {"no right 16 in the rights cache", {{0, 127}}, 0, true, false, {Choice::kNewOriginal, "NEU"}, 61331, false},
      {"video while a view plays it", {{0, 127}}, 1, false, true, {Choice::kNewOriginal, "NEU"}, 61280, false},
      {"two selections to EDF+", {{0, 63}, {256, 319}}, 0, false, false, {Choice::kNewOriginal, "NEU", 3}, 61316, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", c.selections, c.video);
    ASSERT_NE(doc, nullptr);
    const std::string cache = shelltest::Native(CPermissions::RightsCachePath());
    if (c.rightsCache) {
      // A cache that gives no rights object refuses every action.
      std::ofstream(cache, std::ios::binary) << "damaged";
      fs::permissions(cache, fs::perms::owner_read | fs::perms::owner_write);
    }
    PlayingView* player = nullptr;
    if (c.player) {
      player = new PlayingView;
      doc->AddView(player);
    }
    EXPECT_EQ(SaveAs(doc, &c.choice), c.dialog);
    const std::vector<uitest::ShownMessageBox> boxes = messages;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(KvtLoadString(c.message)));
    if (c.message == 61331) {
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_TRUE(IsOpen(doc));
    // Both possible results are checked, because format 3 would write an .edf instead of a .SIG
    // file.
    EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\NEU.SIG\\NEU.SIG")));
    EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\NEU.SIG\\NEU.edf")));
    if (player) {
      // The view was created by hand, so the test detaches and deletes it before the documents are
      // closed; otherwise the document would still list a deleted view.
      doc->RemoveView(player);
      delete player;
    }
    // File and loaded state both go before the next round, or the rights refusal (61331) would
    // also hit the video case, which expects 61280.
    fs::remove(cache);
    CPermissions::ResetProcessState();
    app.CloseAllDocuments(TRUE);
  }
}

// Counterpart to the refused EDF+ case: format 3 passes with a single selection, and format 2
// passes even with two.
TEST_F(SaveSelectionAs, OneSelectionOrAnotherExtensionGoesOnToTheSave) {
  // The converter's formats go to the save (which may refuse them itself), and the folder is kept.
  for (const auto& [format, selections] :
       {std::pair<int, std::vector<std::pair<LONG, LONG>>>{3, {{0, 63}}}, {2, {{0, 63}, {256, 319}}}}) {
    SCOPED_TRACE(format);
    // A different folder is set in each round, so the later check cannot succeed on the value left
    // by the round before.
    app.GetAppCfg().SetFileArchiveDirectory("D:\\ZoroVoz");
    CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", selections);
    ASSERT_NE(doc, nullptr);
    const Choice choice{Choice::kNewOriginal, "NEU", format};
    ASSERT_TRUE(SaveAs(doc, &choice));
    // Only the refusal for several selections is ruled out; other messages from the save are
    // allowed.
    for (const auto& box : messages) EXPECT_NE(box.text, CString(KvtLoadString(61316)));
    EXPECT_STREQ(app.GetAppCfg().GetFileArchiveDirectory(), "X:\\ZoroVoz\\NEU.SIG\\");
    app.CloseAllDocuments(TRUE);
  }
}

TEST_F(SaveSelectionAs, TheCurrentFolderIsDriveCWhileTheDialogRunsAndComesBack) {
  testsupport::TempFolder c{"sigdocarchive_c"};
  testsupport::TempFolder before{"sigdocarchive_cwd"};
  ASSERT_TRUE(SetCurrentDirectory(before.path().c_str()));
  char start[MAX_PATH] = "";
  // The start folder is read back instead of taken from the TempFolder, so the comparisons use the
  // spelling that GetCurrentDirectory itself returns.
  GetCurrentDirectory(sizeof start, start);
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  // Without a drive C: the folder stays as it is.
  ASSERT_TRUE(SaveAs(doc, nullptr));
  EXPECT_EQ(folderDuring, CString(start));
  volumetest::MapDeviceTo("C", c.path());
  ASSERT_TRUE(SaveAs(doc, nullptr));
  EXPECT_EQ(fs::path(shelltest::Native(folderDuring)), fs::path(c.path()));
  char after[MAX_PATH] = "";
  GetCurrentDirectory(sizeof after, after);
  EXPECT_STREQ(after, start);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(IsOpen(doc));
}

TEST_F(SaveSelectionAs, AReadOnlyRecordingOffersOnlyANewOriginal) {
  app.RequestReadOnly();
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  // A null choice is enough here, as only the state of the dialog's edited option matters.
  ASSERT_TRUE(SaveAs(doc, nullptr));
  EXPECT_FALSE(editedEnabled);
}

// Edited with the original deleted, onto its own place: the copy goes through the temporary recording
// and takes the original's place, flat originals taking the folder-based form.
TEST_F(SaveSelectionAs, AnEditedCopyReplacesTheOriginalInItsPlace) {
  const struct Case {
    const char* original;
    const char* replaced;
  } cases[] = {{"X:\\ZoroVoz\\ABC.SIG", "X:\\ZoroVoz\\ABC.SIG\\ABC.SIG"},
               {"X:\\ZoroVoz\\DEF.SIG\\DEF.SIG", "X:\\ZoroVoz\\DEF.SIG\\DEF.SIG"}};
  // In the first case the file ABC.SIG must give way to a folder of the same name, so the original
  // has to leave its place before the copy can move in. The second case is folder-based already
  // and keeps its path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    CSigDoc* doc = Open(c.original, {{0, 127}});
    ASSERT_NE(doc, nullptr);
    const Choice choice{Choice::kEditedDelete};
    ASSERT_TRUE(SaveAs(doc, &choice));
    EXPECT_EQ(question, CString(KvtLoadString(61371)));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(IsOpen(doc));
    EXPECT_EQ(RecordsOf(Local(c.replaced)), 2);
    EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\TEMP_EDITED.SIG")));
    EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\TEMP_ORIGINAL.SIG")));
  }
}

TEST_F(SaveSelectionAs, AFailedFinalRenameLeavesTheOriginalWholeAndKeepsTheCopy) {
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  // A file left in the temporary folder under the name the copy takes there blocks its rename.
  fs::create_directories(Local("X:\\ZoroVoz\\TEMP_EDITED.SIG"));
  // The copy is written as TEMP_EDITED.SIG.SIG in this folder and would then be renamed to
  // ABC.SIG, which this file already occupies. The original must end up at its place with 8
  // records, and the finished copy must keep its 2 under the temporary name.
  std::ofstream(Local("X:\\ZoroVoz\\TEMP_EDITED.SIG\\ABC.SIG")) << "alt";
  const Choice choice{Choice::kEditedDelete};
  ASSERT_TRUE(SaveAs(doc, &choice));
  const std::vector<uitest::ShownMessageBox> boxes = messages;
  ASSERT_EQ(boxes.size(), 1u);
  // The message names why the copy could not take its place, not what bringing the original back left.
  EXPECT_EQ(std::string(boxes[0].text), platform::SystemErrorText(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC.SIG")), 8);
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\TEMP_EDITED.SIG\\TEMP_EDITED.SIG.SIG")), 2);
  EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\TEMP_ORIGINAL.SIG")));
}

// Three saves run on the same document: a backup choice that keeps the original, a declined
// deletion and a confirmed one. Only the last may close the document.
TEST_F(SaveSelectionAs, AnEditedCopyElsewhereDeletesTheOriginalAndKeepingItLeavesIt) {
  // The original outside the volume folder: Edited goes to "\ZoroVoz" under its name.
  CSigDoc* doc = Open("X:\\Studien\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  Choice choice{Choice::kEditedBackup};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_EQ(shownName, "ABC");
  EXPECT_TRUE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC.SIG\\ABC.SIG")), 2);
  EXPECT_EQ(RecordsOf(Local("X:\\Studien\\ABC.SIG")), 8);

  // The result of the first save is removed so that the check after the declined question can show
  // that nothing new was written.
  fs::remove_all(Local("X:\\ZoroVoz\\ABC.SIG"));
  // Declining the question keeps everything.
  choice.mode = Choice::kEditedDelete;
  choice.confirm = false;
  // SaveAs returns true although the question is declined, because the dialog itself did run.
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_EQ(question, CString(KvtLoadString(61418)));
  EXPECT_TRUE(IsOpen(doc));
  EXPECT_FALSE(fs::exists(Local("X:\\ZoroVoz\\ABC.SIG\\ABC.SIG")));
  choice.confirm = true;
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC.SIG\\ABC.SIG")), 2);
  EXPECT_FALSE(fs::exists(Local("X:\\Studien\\ABC.SIG")));
  // The .STS file beside the recording has to go together with the .SIG file.
  EXPECT_FALSE(fs::exists(Local("X:\\Studien\\ABC.STS")));
}

TEST_F(SaveSelectionAs, AFailedSaveLeavesTheOriginalAndTheDocument) {
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  // A file where the temporary recording's folder would go.
  std::ofstream(Local("X:\\ZoroVoz\\TEMP_EDITED.SIG")) << "im Weg";
  const Choice choice{Choice::kEditedDelete};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_FALSE(messages.empty());
  EXPECT_TRUE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(Local("X:\\ZoroVoz\\ABC.SIG")), 8);
}

TEST(OriginalFile, WithoutACatalogueEveryRecordingIsTheOriginal) {
  uitest::StartToolkit();
  shelltest::TestUserRoot::Get();
  // Boxes left by earlier tests are dropped, so the check below sees only those of this call. No
  // recording is written, so the answer 1 does not depend on the file's existence.
  uitest::TakeMessageBoxes();
  EXPECT_EQ(CSigDoc::IsOriginalFile("X:\\ZoroVoz\\ABC.SIG"), 1);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

}  // namespace
