// Saving a physical montage that another workstation changed as a new montage of its owner: the rename
// dialog while the name is taken, and what is stored.
#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/records/montage.h"
#include "archivist/montage/renamemontagedlg.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/testdriver.h"

namespace {

// Saves a montage through CMontage::SaveAsPhysicalMontage on a catalogue database and checks the
// return value, the two output strings and the rows of PhyMontage. SetUp prepares the montage
// "sleep" with one electrode; each test plants rows with InsertRow and, where the name is taken,
// scripts the rename dialog before it saves. TearDown fails a test in which a dialog opened that
// no script was waiting for.
class SaveAsMontage : public cattest::EngineTest {
 protected:
  SaveAsMontage() : EngineTest("qm_saveasmontage") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    m_montage.SetMontageName("sleep");
    m_montage.AddElectrode("C3", CPolar3D(1, 45, 0));
  }
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EngineTest::TearDown();
  }
  void InsertRow(const char* id, const char* owner, const char* name) {
    m_db.Execute("INSERT INTO PhyMontage (DbObjId, DbOwnerId, MontageName) VALUES (?, ?, ?)", 0,
                 {Ado::Value(id), Ado::Value(owner), Ado::Value(name)});
  }

  CMontage m_montage;
};

TEST_P(SaveAsMontage, AFreeNameIsStoredAtOnce) {
  // The row is needed although its name does not collide: with an empty PhyMontage the save
  // returns 0, as the last test shows.
  InsertRow("M-1", "PAT-1", "Awake");
  CString id = "unchanged", name = "unchanged";
  EXPECT_EQ(m_montage.SaveAsPhysicalMontage(&m_db, "PAT-2", id, name), 1);
  EXPECT_STREQ(name, "sleep");
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_NE(id, "unchanged");
  EXPECT_EQ(Rows("PhyMontage"), 2);
  EXPECT_EQ(Stored("PhyMontage", "MontageName", id), "sleep");
  EXPECT_EQ(Stored("PhyMontage", "DbOwnerId", id), "PAT-2");
  // Reading the row back as a CMontage shows that the electrode was stored too, not just name and
  // owner.
  CMontageSet set(&m_db);
  set.SetFilter("[DbObjId] = ?", {Ado::Value(id.GetString())});
  ASSERT_EQ(set.OpenSet(), 1);
  CMontage stored;
  ASSERT_EQ(set.Retrieve(&stored), 1);
  EXPECT_EQ(stored.GetNumElectrodes(), 1u);
  // The caller's montage keeps its own identity.
  EXPECT_STREQ(m_montage.GetDbObjId(), "");
}

TEST_P(SaveAsMontage, ATakenNameIsAskedAgainUntilFree) {
  // Names are compared without regard to case and across owners: "sleep2" is refused for PAT-1
  // although "Sleep2" belongs to PAT-9.
  InsertRow("M-1", "PAT-1", "SLEEP");
  InsertRow("M-2", "PAT-9", "Sleep2");
  std::vector<std::string> offered, warnings;
  // One script per round: "Sleep" meets M-1, "sleep2" meets M-2, "Sleep3" is free. The typed name
  // is captured by value because the scripts run after this loop has ended.
  for (const char* typed : {"Sleep", "sleep2", "Sleep3"}) {
    uitest::OnDialog(IDD_RENAME_MONTAGE, [&, typed](uitest::DialogDriver& d) {
      offered.push_back(d.Text(IDC_RENAME_NEWNAME).GetString());
      warnings.push_back(d.Text(IDC_RENAME_MESSAGE).GetString());
      d.SetText(IDC_RENAME_NEWNAME, typed);
      d.Click(IDOK);
    });
  }
  CString id, name;
  EXPECT_EQ(m_montage.SaveAsPhysicalMontage(&m_db, "PAT-1", id, name), 1);
  // Each round offers the name that was refused last, beginning with the montage's own.
  EXPECT_EQ(offered, (std::vector<std::string>{"sleep", "Sleep", "sleep2"}));
  for (const std::string& warning : warnings) EXPECT_EQ(warning, ArchivistLoadString(22355).GetString());
  EXPECT_STREQ(name, "Sleep3");
  EXPECT_EQ(Stored("PhyMontage", "MontageName", id), "Sleep3");
  EXPECT_EQ(Rows("PhyMontage"), 3);
}

TEST_P(SaveAsMontage, CancelStoresNothing) {
  InsertRow("M-1", "PAT-1", "Sleep");
  uitest::OnDialog(IDD_RENAME_MONTAGE, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  CString id = "kept", name = "kept";
  // A cancel also returns 1, so only the untouched id and name tell the caller that nothing was
  // stored.
  EXPECT_EQ(m_montage.SaveAsPhysicalMontage(&m_db, "PAT-1", id, name), 1);
  EXPECT_STREQ(id, "kept");
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(Rows("PhyMontage"), 1);
  // Without any montage row nothing is stored and the result is 0.
  m_db.Execute("DELETE FROM PhyMontage");
  EXPECT_EQ(m_montage.SaveAsPhysicalMontage(&m_db, "PAT-1", id, name), 0);
  EXPECT_EQ(Rows("PhyMontage"), 0);
}

CATTEST_ENGINES(SaveAsMontage);

}  // namespace
