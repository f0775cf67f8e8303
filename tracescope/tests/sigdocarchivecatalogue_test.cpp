// Save Selection As and the original-copy check with the workstation's catalogue: the drive X: is a folder of
// the test carrying a volume file of the catalogue.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "cataloguetest.h"
#include "platform/ui/window.h"
#include "saveastest.h"

namespace {

namespace fs = std::filesystem;
using saveastest::Choice;
using saveastest::RecordsOf;

// Runs the scripted save on recordings registered in the catalogue and checks files, database rows
// and the notice to a listening window together. SetUp brings up the catalogue first, then the
// program and the listener; TearDown goes the opposite way. OpenRegistered supplies a recording
// with its file id, SaveAs performs the replacement, and the tests then read the FileInfo row back
// through Stored and GetDbFileId. A completed replacement must mark the row as Edited and reach
// the listener, while a failed one must leave the row as it was.
class SaveSelectionAsCatalogued : public tscatalogue::CatalogueTest, public saveastest::Program {
 protected:
  SaveSelectionAsCatalogued() : CatalogueTest("qm_tsarchive") {}
  void SetUp() override {
    CatalogueTest::SetUp();
    // Without a usable catalogue neither the program nor the listener is started. TearDown still
    // runs then, which is why it tests the listener's window before destroying it.
    if (!Ready()) return;
    Start();
    ASSERT_TRUE(listener.Start());
  }
  void TearDown() override {
    if (IsWindow(listener.GetSafeHwnd())) listener.DestroyWindow();
    Stop();
    CatalogueTest::TearDown();
  }
  // Writes, opens and registers the recording for patient P-1; its file id.
  std::string OpenRegistered(const char* path, CSigDoc*& doc) {
    doc = Open(path, {{0, 127}});
    if (doc == nullptr) return "";
    CString id;
    // The path is registered as the file set spells it, so lookups with GetFileName find the same
    // row. EXPECT is used because ASSERT needs a function returning void; callers check for an
    // empty id instead.
    EXPECT_EQ(m_db.RegisterFile("P-1", "T-1", "Original", 1, 1000, filesettest::Start(), doc->GetVSigFile()->GetFileName(),
                                id, m_folder.c_str(), 0, "", "D-1", "PSG"),
              1);
    return static_cast<LPCSTR>(id);
  }
  bool Announced() {
    // The notice arrives as a window message, so messages must be pumped until it is counted or
    // the time runs out.
    return uitest::PumpUntil([&] { return listener.received >= 1; }, 5000);
  }

  tscatalogue::ForceReadListener listener;
};

TEST_P(SaveSelectionAsCatalogued, AnEditedCopyElsewhereDeletesTheOriginalThroughTheCatalogue) {
  CSigDoc* doc = nullptr;
  const std::string original = OpenRegistered("X:\\Studien\\ABC.SIG", doc);
  ASSERT_FALSE(original.empty());
  const Choice choice{Choice::kEditedDelete};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(shelltest::Native("X:\\ZoroVoz\\ABC.SIG\\ABC.SIG")), 2);
  EXPECT_FALSE(fs::exists(shelltest::Native("X:\\Studien\\ABC.SIG")));
  CString id;
  EXPECT_EQ(m_db.GetDbFileId("X:\\Studien\\ABC.SIG", id), 0);
  // This lookup comes last because it leaves the new recording's id in id, which the status check
  // below then uses.
  EXPECT_EQ(m_db.GetDbFileId("X:\\ZoroVoz\\ABC.SIG\\ABC.SIG", id), 1);
  EXPECT_EQ(Stored("FileInfo", "StorageStatus", id), CString("Edited"));
  EXPECT_TRUE(Announced());
}

TEST_P(SaveSelectionAsCatalogued, AnEditedCopyInPlaceKeepsTheOriginalsRow) {
  CSigDoc* doc = nullptr;
  const std::string original = OpenRegistered("X:\\ZoroVoz\\DEF.SIG\\DEF.SIG", doc);
  ASSERT_FALSE(original.empty());
  // Copied before the save, because the replacement closes the document and doc must not be used
  // for its path afterwards.
  const CString path = doc->GetVSigFile()->GetFileName();
  const Choice choice{Choice::kEditedDelete};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(shelltest::Native("X:\\ZoroVoz\\DEF.SIG\\DEF.SIG")), 2);
  EXPECT_FALSE(fs::exists(shelltest::Native("X:\\ZoroVoz\\TEMP_EDITED.SIG")));
  CString id;
  ASSERT_EQ(m_db.GetDbFileId(path, id), 1);
  // The same id proves that the existing row was updated, not deleted and registered anew.
  EXPECT_EQ(std::string(id), original);
  EXPECT_EQ(Stored("FileInfo", "StorageStatus", id), CString("Edited"));
  EXPECT_TRUE(Announced());
}

// A replacement in place that does not get there (the copy's temporary place taken, or a set-aside original
// left from an earlier attempt) leaves the original where it was: its row keeps describing it, and the catalogue
// still finds it there.
TEST_P(SaveSelectionAsCatalogued, AReplacementThatDoesNotTakePlaceLeavesTheOriginalsRowAsItWas) {
  const struct {
    const char* original;
    const char* blocker;
  } cases[] = {
      {"X:\\ZoroVoz\\ABC.SIG", "X:\\ZoroVoz\\TEMP_EDITED.SIG\\ABC.SIG"},
      {"X:\\ZoroVoz\\DEF.SIG\\DEF.SIG", "X:\\ZoroVoz\\TEMP_ORIGINAL.SIG\\TEMP_ORIGINAL.SIG"},
  };
  // The first blocker occupies the name the copy is renamed to in its temporary folder; the second
  // occupies the place where the original is set aside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original);
    CSigDoc* doc = nullptr;
    const std::string original = OpenRegistered(c.original, doc);
    ASSERT_FALSE(original.empty());
    const CString path = doc->GetVSigFile()->GetFileName();
    // Path, status and size are read before the save and compared as a whole afterwards, so a row
    // changed halfway is noticed too.
    const std::vector<CString> before = {Stored("FileInfo", "Path", original.c_str()),
                                         Stored("FileInfo", "StorageStatus", original.c_str()),
                                         Stored("FileInfo", "FileSize", original.c_str())};
    fs::create_directories(fs::path(shelltest::Native(c.blocker)).parent_path());
    std::ofstream(shelltest::Native(c.blocker)) << "alt";
    const Choice choice{Choice::kEditedDelete};
    ASSERT_TRUE(SaveAs(doc, &choice));
    EXPECT_EQ(messages.size(), 1u);
    // The document is closed even though the replacement failed, unlike after a save that fails
    // before that step.
    EXPECT_FALSE(IsOpen(doc));
    EXPECT_EQ(RecordsOf(shelltest::Native(c.original)), 8);
    CString id;
    ASSERT_EQ(m_db.GetDbFileId(path, id), 1);
    EXPECT_EQ(std::string(id), original);
    const std::vector<CString> after = {Stored("FileInfo", "Path", id), Stored("FileInfo", "StorageStatus", id),
                                        Stored("FileInfo", "FileSize", id)};
    EXPECT_EQ(after, before);
    // The whole temporary folder goes, including a copy left in it, so that it cannot block the
    // next case.
    fs::remove_all(fs::path(shelltest::Native(c.blocker)).parent_path());
  }
}

TEST_P(SaveSelectionAsCatalogued, AFailedSaveKeepsEverything) {
  // An original the catalogue does not know: the registration fails after the new recording was written.
  CSigDoc* doc = Open("X:\\ZoroVoz\\ABC.SIG", {{0, 127}});
  ASSERT_NE(doc, nullptr);
  const Choice choice{Choice::kEditedDelete};
  ASSERT_TRUE(SaveAs(doc, &choice));
  EXPECT_FALSE(messages.empty());
  EXPECT_TRUE(IsOpen(doc));
  EXPECT_EQ(RecordsOf(shelltest::Native("X:\\ZoroVoz\\ABC.SIG")), 8);
}

TEST_P(SaveSelectionAsCatalogued, OnlyACopyIsNoOriginal) {
  CSigDoc* doc = nullptr;
  const std::string original = OpenRegistered("X:\\ZoroVoz\\ABC.SIG", doc);
  ASSERT_FALSE(original.empty());
  const CString path = doc->GetVSigFile()->GetFileName();
  uitest::TakeMessageBoxes();
  // A file the catalogue does not know counts as an original, and no message is shown for it.
  EXPECT_EQ(CSigDoc::IsOriginalFile("X:\\ZoroVoz\\UNBEKANNT.SIG"), 1);
  EXPECT_EQ(CSigDoc::IsOriginalFile(path), 1);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  ASSERT_TRUE(m_db.SetStorageStatus(path, 2));  // a backup of the master
  EXPECT_EQ(CSigDoc::IsOriginalFile(path), 0);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ArchivistLoadString(23376) + "\n" + ArchivistLoadString(23373));
  // The wording is pinned down as well as the string numbers. The literal is split after \xF6
  // because the following "ff" would otherwise be read as more hex digits of the escape.
  EXPECT_EQ(boxes[0].text, CString("Sie haben keine Ursprungsdatei ausgew\xE4hlt.\nDatei wird schreibgesch\xFCtzt ge\xF6""ffnet."));
}

// The TEST_P bodies above run only through an instantiation such as this one.
CATTEST_ENGINES(SaveSelectionAsCatalogued);

}  // namespace
