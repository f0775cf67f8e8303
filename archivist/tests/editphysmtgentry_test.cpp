// The physical montage editor on the catalogue: two workstations editing one montage, a row another
// workstation holds, the audit entries, unique names per owner, and Show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/montage/montagenames.h"
#include "archivist/montage/renamemontagedlg.h"
#include "commons/commonsmodule.h"
#include "editphysmtgtest.h"
#include "testsupport/childprocess.h"

namespace {

using namespace phymtgtest;

// Drives the physical montage editor against a real catalogue and checks the stored rows, the
// audit entries and the message boxes. A test stores montages through m_db, queues a dialog script
// with uitest::OnDialog and then calls Edit, AddNew or Show, during which the script runs; the
// script therefore has to be queued before the call. m_first and m_second play two workstations
// with connections of their own, while m_db prepares and inspects the rows. TearDown turns dialogs
// nobody scripted, and a report count other than the expected one, into failures.
class EditPhyMtgCatalogue : public cattest::EngineTest {
 protected:
  EditPhyMtgCatalogue() : EngineTest("qm_editphymtg") {}
  void SetUp() override {
    EngineTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so the state is
    // asked here before m_db is touched.
    if (!Ready()) return;
    ASSERT_EQ(catalogue::CreateEmptyCatalogue(m_db), 1);
    const std::string database = OnPostgreSQL() ? m_engineDatabase : "Catalog";
    if (OnPostgreSQL()) MakeCatalogueLogin(database, "catalogue");
    // Apart from PostgreSQL this gives "(local)$Catalog"; there the test's own database name
    // follows "EEGSRV$". The settings are in place before the two workstations open.
    WriteKvDBase("Database", "DbConnectStr", ((OnPostgreSQL() ? "EEGSRV$" : "(local)$") + database).c_str());
    WriteKvDBase("Database", "DbTrueServerName", OnPostgreSQL() ? "EEGSRV" : "PC7");
    Fresh();
    // Two workstations: two catalogue objects, each with its own connection and rights.
    for (auto* station : {&m_first, &m_second}) {
      *station = std::make_unique<CKorvantaDatabase>();
      ASSERT_EQ(OpenEngineCatalogue(**station), 1);
    }
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
    // Both workstations go before Fresh resets the process-wide state, and the reports are
    // compared after that, so one made while closing counts too.
    m_first.reset();
    m_second.reset();
    Fresh();
    EXPECT_EQ(m_reports.Reports(), m_expectedReports);
    CatalogueTest::TearDown();
  }
  static void Fresh() {
    CPermissions::ResetProcessState();
    CKorvantaDatabase::ResetProcessState();
  }

  // A stored montage of the owner; its object id.
  CString AddMontage(const char* owner, const char* name, const std::vector<const char*>& electrodes) {
    // Electrodes all get the position 45/90, which is why the rows read in the tests below show "
    // 45.00" and " 90.00" for them. The id is taken from the montage after the insert.
    CMontage montage;
    montage.SetDbOwnerId(owner);
    montage.SetMontageName(name);
    montage.SetMapType(1);
    for (const char* electrode : electrodes) montage.AddElectrode(electrode, CPolar3D(1, 45, 90));
    CPhyMtgSet set(&m_db);
    EXPECT_EQ(set.AddNewPhyMtg(&montage), 1);
    return montage.GetDbObjId();
  }
  // The stored montage of the id; empty when there is no such row.
  std::unique_ptr<CMontage> Read(const CString& id) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // Callers assert on the pointer before they use it.
    CMontageSet set(&m_db);
    set.SetFilter("[DbObjId] = ?", {Ado::Value(id.GetString())});
    EXPECT_EQ(set.OpenSet(), 1);
    if (set.IsEmpty(0)) return nullptr;
    auto montage = std::make_unique<CMontage>();
    EXPECT_EQ(set.Retrieve(montage.get()), 1);
    return montage;
  }
  // Searches across owners and takes the first row, so it suits names that the test stores once.
  // Without a match the id is empty.
  CString IdOfName(const char* name) {
    CAdoRecordSet set(&m_db);
    set.SetFilter("[MontageName] = ?", {Ado::Value(name)});
    EXPECT_EQ(set.OpenSet("SELECT * FROM PhyMontage", nullptr), 1);
    return set.IsEOF() ? CString() : set.GetFieldAt("DbObjId");
  }
  static Strings Names(const CMontage& montage) {
    Strings names;
    for (UINT i = 0; i < montage.GetNumElectrodes(); ++i) names.push_back(montage.GetElectrodeName(i));
    return names;
  }
  // Returns the whole table, so a test that compares the list exactly deletes the LOG rows first.
  Strings LogActions() {
    Strings actions;
    auto rows = m_db.GetDbConnection().Execute("SELECT DbAction FROM LOG", nullptr, Ado::adCmdText, {});
    for (; !rows->IsEOF(); rows->MoveNext()) actions.push_back(std::string(rows->GetField(0).GetValue().AsText()));
    return actions;
  }
  // Builds the expected entry from the program's own string resource, so the tests do not repeat
  // its wording.
  static std::string Audit(UINT id, const char* name) {
    CString text;
    text.Format(ArchivistLoadString(id), name);
    return text.GetString();
  }

  std::unique_ptr<CKorvantaDatabase> m_first;
  std::unique_ptr<CKorvantaDatabase> m_second;
  // Stays 0 unless a test provokes a report on purpose; TearDown compares the counter with it.
  int m_expectedReports = 0;
};

TEST_P(EditPhyMtgCatalogue, AMontageChangedElsewhereIsSavedUnderANewName) {
  struct Case {
    const char* what;
    bool firstEdits;       // the first workstation stores its version meanwhile, else deletes the row
    const char* newName;   // typed in the rename dialog; null: cancelled
    // Counts the montages of PAT-1. The one of PAT-7 is added in the check, so "renamed" expects 2
    // + 1 = 3 rows.
    size_t rows;
    // The first entry belongs to the first workstation's save, the second to the other's: the new
    // name, or an empty one when the rename was cancelled. Adding a deleted row anew leaves no
    // entry.
    Strings audit;
  } cases[] = {
      {"renamed", true, "Sleep3", 2, {Audit(22418, "Sleep"), Audit(22418, "Sleep3")}},
      {"rename cancelled", true, nullptr, 1, {Audit(22418, "Sleep"), Audit(22418, "")}},
      {"deleted meanwhile", false, nullptr, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_db.Execute("DELETE FROM PhyMontage");
    m_db.Execute("DELETE FROM LOG");
    const CString id = AddMontage("PAT-1", "Sleep", {"C3", "C4"});
    AddMontage("PAT-7", "Sleep2", {"Cz"});
    std::string warning;
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [&](uitest::DialogDriver& d) {
      ClickElectrode(d, 0, "O1");
      if (c.firstEdits) {
        // Queued and used up while the second workstation's dialog is open. The first one's save
        // thus falls between the other's loading of the montage and its OK, which is the conflict
        // under test.
        uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& e) {
          ClickElectrode(e, 0, "O2");
          e.Click(IDOK);
        });
        CEditPhysicalMontageDialog first(m_first.get(), 0);
        EXPECT_EQ(first.Edit("PAT-1", id), 1);
      } else {
        m_db.Execute("DELETE FROM PhyMontage WHERE DbObjId = ?", 0, {Ado::Value(id.GetString())});
      }
      // "Sleep2" is taken by another owner's montage: asked once more.
      for (const char* typed : {"Sleep2", c.newName}) {
        // The rename scripts are used in the order queued: the first opening gets "Sleep2", the
        // next the case's own name. After a deletion no rename dialog is expected, so none is
        // queued.
        if (!c.firstEdits) break;
        // typed is captured by value because the script runs after the loop variable has ended.
        uitest::OnDialog(IDD_RENAME_MONTAGE, [&, typed](uitest::DialogDriver& r) {
          warning = r.Text(IDC_RENAME_MESSAGE).GetString();
          if (!typed) {
            r.Click(IDCANCEL);
            return;
          }
          r.SetText(IDC_RENAME_NEWNAME, typed);
          r.Click(IDOK);
        });
      }
      d.Click(IDOK);
    });
    CEditPhysicalMontageDialog second(m_second.get(), 0);
    EXPECT_EQ(second.Edit("PAT-1", id), 1);
    EXPECT_EQ(Rows("PhyMontage"), static_cast<LONG>(c.rows + 1));
    EXPECT_EQ(LogActions(), c.audit);
    // A row added anew gets an id of its own.
    const std::unique_ptr<CMontage> stored = Read(c.firstEdits ? id : IdOfName("Sleep"));
    ASSERT_TRUE(stored);
    if (!c.firstEdits) {
      EXPECT_EQ(Names(*stored), (Strings{"C3", "C4", "O1"})) << "the user's version is a row again";
      EXPECT_STREQ(stored->GetDbOwnerId(), "PAT-1");
      continue;
    }
    EXPECT_EQ(warning, Text(22355));
    // O2 came from the first workstation. An O1 here would mean that the second one had
    // overwritten it.
    EXPECT_EQ(Names(*stored), (Strings{"C3", "C4", "O2"})) << "the first version stays";
    if (!c.newName) continue;
    const std::unique_ptr<CMontage> copy = Read(IdOfName(c.newName));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->GetDbOwnerId(), "PAT-1");
    EXPECT_EQ(Names(*copy), (Strings{"C3", "C4", "O1"}));
  }
}

TEST_P(EditPhyMtgCatalogue, ARowHeldElsewhereBringsTheDialogBack) {
  RefusedLocksAtOnce();
  const CString id = AddMontage("PAT-1", "Sleep", {"C3"});
  // The lock is held by another process with its own connection. It says "locked" after LockEdit
  // has succeeded, so the dialog cannot reach the row earlier; the exit codes 1 and 2 tell a
  // failed opening from a failed lock.
  testsupport::ChildProcess holder;
  ASSERT_TRUE(holder.Start([this, id] {
    CAdoDatabase db;
    if (OpenEngineCatalogue(db) != 1) return 1;
    CAdoRecordSet set(&db);
    set.SetFilter("[DbObjId] = ?", {Ado::Value(id.GetString())});
    if (set.OpenSet("SELECT * FROM PhyMontage", nullptr) != 1 || set.LockEdit(0) != 1) return 2;
    testsupport::TellParent("locked");
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(holder.Receive(&message));
  ASSERT_EQ(message, "locked");
  uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& d) {
    d.SetText(IDC_PHYMTG_NAME, "Schlaf");
    ClickElectrode(d, 0, "O1");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  Strings again;
  CString name;
  // Serves the dialog's second opening, after the refused save. It records what was kept and ends
  // the holder while the dialog is open, so that the next OK finds the row free.
  uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [&](uitest::DialogDriver& d) {
    again = RowTexts(d);
    name = d.Text(IDC_PHYMTG_NAME);
    holder.Kill();
    d.Click(IDOK);
  });
  CEditPhysicalMontageDialog dialog(&m_db, 0);
  EXPECT_EQ(dialog.Edit("PAT-1", id), 1);
  EXPECT_EQ(Boxes(), Strings{Text(22432)});
  // C3 has the position from AddMontage, O1 the one that came with the click. Both the new
  // electrode and the new name must survive the refused save.
  EXPECT_EQ(again, (Strings{"1\tC3\t 45.00\t 90.00", "2\tO1\t 90.00\t252.00"}));
  EXPECT_STREQ(name, "Schlaf");
  const std::unique_ptr<CMontage> stored = Read(id);
  ASSERT_TRUE(stored);
  EXPECT_STREQ(stored->GetMontageName(), "Schlaf");
  EXPECT_EQ(Names(*stored), (Strings{"C3", "O1"}));
}

TEST_P(EditPhyMtgCatalogue, NewMontagesAreAudited) {
  m_db.Execute("INSERT INTO PatientInfo (DbObjId, FirstName, LastName) VALUES ('PAT-1', 'Anna', 'Berg')");
  struct Case {
    int ownerIsPatient;
    const char* owner;
    std::string audit;
  } cases[] = {
      {1, "PAT-1", Audit(22417, "Sleep1 (Anna Berg)")},
      {0, "PAT-2", Audit(22417, "Sleep1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    m_db.Execute("DELETE FROM LOG");
    CEditPhysicalMontageDialog dialog(m_first.get(), c.ownerIsPatient);
    // The cancelled attempt comes first, on the same dialog object. The single log entry expected
    // below also shows that cancelling wrote none.
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& d) { d.End(IDCANCEL); });
    EXPECT_EQ(dialog.AddNew(c.owner), 0);
    uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [](uitest::DialogDriver& d) {
      d.SetText(IDC_PHYMTG_NAME, "Sleep1");
      ClickElectrode(d, 0, "Cz");
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.AddNew(c.owner), 1);
    EXPECT_EQ(LogActions(), Strings{c.audit});
    const CString id = dialog.GetEditPhyMontage()->GetDbObjId();
    const std::unique_ptr<CMontage> stored = Read(id);
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->GetDbOwnerId(), c.owner);
    EXPECT_STREQ(stored->GetMontageName(), "Sleep1");
    EXPECT_EQ(Names(*stored), Strings{"Cz"});
  }
}

TEST_P(EditPhyMtgCatalogue, NamesAreUniquePerOwner) {
  // "SLEEP" has the same owner as the edited montage and differs from the typed "sleep" in case
  // alone, so it blocks that name. "Wach2" belongs to PAT-2 and does not.
  AddMontage("PAT-1", "SLEEP", {"C3"});
  AddMontage("PAT-2", "Wach2", {"C3"});
  const CString id = AddMontage("PAT-1", "Wach", {"C4"});
  CString refused;
  refused.Format(CommonsLoadString(48), montagenames::kRefusedChars);
  Strings afterStop;
  uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [&](uitest::DialogDriver& d) {
    const HWND field = Item(d, IDC_PHYMTG_NAME);
    ::SetFocus(field);
    // The answer is queued before the key because the box opens while the key is handled. The full
    // stop must not reach the field, which still reads "Wach".
    uitest::AnswerMessageBox(IDOK);
    uitest::TypeKey(field, 0xBE, ".");
    afterStop.push_back(d.Text(IDC_PHYMTG_NAME).GetString());
    d.SetText(IDC_PHYMTG_NAME, "sleep");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    d.SetText(IDC_PHYMTG_NAME, "Wach2");  // another owner's name
    d.Click(IDOK);
  });
  CEditPhysicalMontageDialog dialog(&m_db, 0);
  EXPECT_EQ(dialog.Edit("PAT-1", id), 1);
  EXPECT_EQ(afterStop, Strings{"Wach"});
  EXPECT_EQ(Boxes(), (Strings{refused.GetString(), Text(22264)}));
  EXPECT_STREQ(Read(id)->GetMontageName(), "Wach2");
}

TEST_P(EditPhyMtgCatalogue, ShowReadsTheRowOnly) {
  const CString id = AddMontage("PAT-1", "Sleep", {"C3", "C4"});
  CEditPhysicalMontageDialog dialog(&m_db, 0);
  dialog.Show("no-such-id");
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()) << "nothing shown";
  // No script is queued here, so a dialog opened for the unknown id would be reported in TearDown.
  EXPECT_EQ(dialog.Edit("PAT-1", "no-such-id"), 0);
  Strings rows;
  uitest::OnDialog(IDD_EDITPHYSICALMONTAGE, [&](uitest::DialogDriver& d) {
    rows = RowTexts(d);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    EXPECT_FALSE(d.IsEnabled(IDC_PHYMTG_ADD));
    d.End(IDOK);
  });
  dialog.Show(id);
  EXPECT_EQ(rows, (Strings{"1\tC3\t 45.00\t 90.00", "2\tC4\t 45.00\t 90.00"}));
  // The dialog was ended with IDOK although that button is disabled, and still nothing is logged.
  EXPECT_EQ(Rows("LOG"), 0);

  // A catalogue that is not open is a failed precondition.
  CKorvantaDatabase closed;
  CEditPhysicalMontageDialog unusable(&closed, 0);
  // Raised so that TearDown accepts the one report made for the closed catalogue.
  m_expectedReports = 1;
  EXPECT_EQ(m_reports.Reports(), 1);
}

CATTEST_ENGINES(EditPhyMtgCatalogue);

}  // namespace
