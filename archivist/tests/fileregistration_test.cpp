// Registration of recording files in the catalogue and the changes of registered files, on both catalogue
// engines: drives mapped to folders of the test carry volume files whose identifiers are VolumeInfo rows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/testsupport/volumetest.h"
#include "platform/base/identity.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/remotewindows.h"

namespace {

// Registers recordings through the catalogue object and reads the rows back, checking that a
// registration lands on the volume of its drive, clears whatever row held the same place, and
// leaves no trace when it is refused. The fixture prepares one volume on X: and one patient; the
// tests call its registration helpers and fetch the resulting record through its row helper. The
// announcement test adds a window that counts broadcasts and a catalogue object that looks into
// the message queue at each commit. Both depend on the message number held here, which stays 0
// until that test registers it, so it must be set before either is used.
UINT g_registrationForceRead = 0;

// A top-level window that notes "DB_FORCEREAD" and, on receipt, what `onReceipt` answers.
class RegistrationReaderWnd : public CWnd {
 public:
  int received = 0;
  // Run for the first message counted since the counter was last 0. A test that resets the counter
  // has to clear this too, or the callback runs again.
  std::function<bool()> onReceipt;
  bool answerOnReceipt = false;
  afx_msg LRESULT OnForceRead(WPARAM, LPARAM) {
    // The callback runs inside message handling, so its answer describes the catalogue at the
    // moment the announcement arrives, not at some later point of the test.
    if (++received == 1 && onReceipt) answerOnReceipt = onReceipt();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// The map entry refers to the variable, not to the value it has at start-up, so the message number
// may be registered after the map was built.
BEGIN_MESSAGE_MAP(RegistrationReaderWnd, CWnd)
ON_REGISTERED_MESSAGE(g_registrationForceRead, OnForceRead)
END_MESSAGE_MAP()

// Notes at the commit whether "DB_FORCEREAD" already waits for the window.
class CommitWatch : public CKorvantaDatabase {
 public:
  // Must be set before the first commit: with a null handle PeekMessage would look at the messages
  // of every window of the thread.
  HWND window = nullptr;
  int commits = 0;
  // Once set it stays set, so a single check at the end covers all commits made through this
  // object.
  int announcedBeforeCommit = 0;
  // Looks into the queue first and only then lets the base class commit. A broadcast posted too
  // early is therefore already waiting here, while one posted after the commit cannot be seen.
  long CommitTrans(long unused) override {
    MSG msg;
    ++commits;
    // The equal bounds restrict the search to the one message; two zeros would match any message,
    // hence the need for a registered number. PM_NOREMOVE leaves the message in the queue, so the
    // window still receives and counts it.
    if (PeekMessage(&msg, window, g_registrationForceRead, g_registrationForceRead, PM_NOREMOVE)) announcedBeforeCommit = 1;
    return CKorvantaDatabase::CommitTrans(unused);
  }
};

class FileRegistration : public volumetest::VolumeTest {
 protected:
  FileRegistration() : VolumeTest("qm_fileregistration") {}
  // The volume is registered first because its row identifier has to go into the volume file; a
  // registration on X: finds its volume by matching the two.
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    m_volume = Register("Archiv 12");
    m_x = MapDevice("X");
    WriteVolumeFile(m_x, m_volume, "Archiv 12");
    SetDevices({"X"});
    const auto [patient, folder] = PatientWithDefaultFolder("P-1");
    m_patient = patient;
    m_folder = folder;
    // Without a WHERE clause this names every patient present so far; patients that a test adds
    // later are not touched. The audit test expects this name in its texts.
    m_db.Execute("UPDATE PatientInfo SET FirstName = 'Anna', LastName = 'Berg'");
    // Drops boxes shown during the set-up, so that tests comparing the exact list of box texts see
    // only their own.
    uitest::TakeMessageBoxes();
  }
  // Leftover scripted answers are cleared so they cannot serve a later test, and each dialog
  // nobody expected becomes a failure. A test that provokes such dialogs on purpose has to take
  // them itself before it ends.
  void TearDown() override {
    uitest::ClearScripts();
    const std::vector<CString> unexpected = uitest::TakeUnexpectedDialogs();
    for (const CString& dialog : unexpected) ADD_FAILURE() << "unexpected dialog: " << dialog;
    VolumeTest::TearDown();
  }

  // RegisterFile for patient P-1 by technician T-1 and physician D-1, 1000 bytes and 200 of video.
  int RegisterOn(CKorvantaDatabase& db, const char* path, CString& fileId, UINT type = 1,
                 const char* description = "Beschreibung", const char* instance = "", const char* folder = "",
                 const char* patient = "P-1") {
    // The sizes 1000 and 200 are the values the tests look for to prove that a row was left alone.
    // An empty instance asks for a new one, and an empty folder for the patient's default folder.
    return db.RegisterFile(patient, "T-1", description, type, 1000, CSDateTime::GetTickCount(), path, fileId, folder,
                           200, instance, "D-1", "Routine");
  }
  int RegisterAt(const char* path, CString& fileId, UINT type = 1, const char* description = "Beschreibung",
                 const char* instance = "", const char* folder = "", const char* patient = "P-1") {
    return RegisterOn(m_db, path, fileId, type, description, instance, folder, patient);
  }
  // The caller owns the record. A missing row is reported as a test failure but does not stop the
  // test, so the pointer may be null afterwards.
  std::unique_ptr<CFileInfo> Row(const CString& id) {
    CFileInfo* file = nullptr;
    EXPECT_EQ(m_db.GetFileInfo(id, file), 1) << id;
    return std::unique_ptr<CFileInfo>(file);
  }

  // Makes the server refuse, when the transaction commits, every transaction that adds a row to FileInfo or
  // changes one: a constraint checked at the commit (a deferred foreign key, a deferred constraint trigger).
  void RefuseCommitsOnFileInfo() {
    if (!OnPostgreSQL()) {
      // SQLite enforces foreign keys per connection and only when asked, so the refusal works for
      // changes made through m_db.
      m_db.Execute("PRAGMA foreign_keys = ON");
      // This table stays empty, so the key 'none' that the triggers insert can never be resolved.
      // The insert itself passes, because the reference is deferred, and the violation surfaces at
      // the commit.
      m_db.Execute("CREATE TABLE CommitKeys (Id TEXT PRIMARY KEY)");
      m_db.Execute("CREATE TABLE CommitGuard (Id TEXT REFERENCES CommitKeys (Id) DEFERRABLE INITIALLY DEFERRED)");
      // A SQLite trigger answers to one kind of event, so there are two, CommitGuardINSERT and
      // CommitGuardUPDATE.
      for (const char* event : {"INSERT", "UPDATE"})
        m_db.Execute((CString("CREATE TRIGGER CommitGuard") + event + " AFTER " + event +
                      " ON FileInfo BEGIN INSERT INTO CommitGuard VALUES ('none'); END")
                         .GetString());
      return;
    }
    // PostgreSQL can defer a trigger only if it is a constraint trigger, which must be AFTER and
    // FOR EACH ROW. The exception is thus raised at the commit and not by the statement.
    ASSERT_TRUE(cattest::RunAsAdmin(
        m_cluster, m_engineDatabase,
        "CREATE OR REPLACE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
        "'refused at commit'; END$$; CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE ON fileinfo "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit()"));
  }

  // The identifiers of the volume, patient and folder rows, and the local folder that stands for
  // X:. m_patient is the row identifier, not the patient number P-1.
  std::string m_volume, m_x, m_patient, m_folder;
};

TEST_P(FileRegistration, StoresTheFileOnTheVolumeOfItsDrive) {
  // A file in a recording folder below ZoroVoz loses the folders between:
  // \ZoroVoz\Sub\Name.SIG\Name.sig is stored as \ZoroVoz\Name.SIG\Name.sig, and its description
  // "Gegeben" gives way to the file name "Name". Files lying flat in \Data keep both path and
  // description. The read status is 2 for types 1 and 2, and 1 for type 3.
  struct Case {
    std::string path;
    UINT type;
    const char* description;
    const char* stored;
    const char* storedDescription;
    UINT readStatus;
  } cases[] = {
      {"X:\\ZoroVoz\\Sub\\Name.SIG\\Name.sig", 1, "Gegeben", "\\ZoroVoz\\Name.SIG\\Name.sig", "Name", 2},
      {"X:\\Data\\Trend.sxt", 3, "Trend", "\\Data\\Trend.sxt", "Trend", 1},
      {"X:\\Data\\Rec1.sig", 1, "Erste", "\\Data\\Rec1.sig", "Erste", 2},
      // A recording saved from a file dialog names its file by the local folder mapped as X:.
      {m_x + "/Data/Rec2.sig", 2, "Zweite", "\\Data\\Rec2.sig", "Zweite", 2},
  };
  for (const Case& c : cases) {
    CString id;
    ASSERT_EQ(RegisterAt(c.path.c_str(), id, c.type, c.description), 1) << c.path;
    const std::unique_ptr<CFileInfo> row = Row(id);
    ASSERT_TRUE(row) << c.path;
    EXPECT_STREQ(row->GetDbVolumeId(), m_volume.c_str()) << c.path;
    EXPECT_STREQ(row->GetPath(), c.stored) << c.path;
    EXPECT_STREQ(row->GetFileDescription(), c.storedDescription) << c.path;
    EXPECT_STREQ(row->GetFileType(), KvtGetFileTypeName(c.type)) << c.path;
    EXPECT_EQ(row->GetStorageStatus(), 1u) << c.path;
    EXPECT_EQ(row->GetReadStatus(), c.readStatus) << c.path;
    EXPECT_EQ(row->GetFileSize(), 1000) << c.path;
    EXPECT_EQ(row->GetVideoSize(), 200) << c.path;
    EXPECT_STREQ(row->GetDbOwnerId(), m_patient.c_str()) << c.path;
    EXPECT_STREQ(row->GetDbFolderId(), m_folder.c_str()) << "an empty folder: the patient's default";
    EXPECT_STREQ(row->GetDbTechnicianId(), "T-1");
    EXPECT_STREQ(row->GetDbPhysicianId(), "D-1");
    EXPECT_STREQ(row->GetDbStudyType(), "Routine");
    EXPECT_EQ(std::string(row->GetFileInstance()).size(), 29u) << "a new instance";
    // An instance can be shared by several rows, so it must not simply repeat the identifier of
    // this one.
    EXPECT_STRNE(row->GetFileInstance(), id);
  }
  // A patient number is matched as it is, double quote included.
  const std::string quoted = PatientWithDefaultFolder("P\"2").first;
  CString id;
  ASSERT_EQ(RegisterAt("X:\\Data\\Quoted.sig", id, 1, "Q", "", "", "P\"2"), 1);
  EXPECT_STREQ(Row(id)->GetDbOwnerId(), quoted.c_str());
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

// The second registration takes the place over by emptying the volume and path of the first row
// instead of deleting it. Two rows remain, and only the newer one can be found by its path.
TEST_P(FileRegistration, RegisteringAgainAtOnePlaceKeepsTheEarlierRowAsHistory) {
  CString first, second;
  ASSERT_EQ(RegisterAt("X:\\Data\\Rec1.sig", first, 1, "Erste"), 1);
  ASSERT_EQ(RegisterAt("X:\\Data\\Rec1.sig", second, 1, "Zweite", "INSTANCE-OF-THE-MASTER", "FOLDER-7"), 1);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(Rows("FileInfo"), 2);

  const std::unique_ptr<CFileInfo> earlier = Row(first);
  EXPECT_STREQ(earlier->GetDbVolumeId(), "");
  EXPECT_STREQ(earlier->GetPath(), "");
  EXPECT_EQ(earlier->GetFileSize(), 0);
  // The cleared video size is -1, unlike the file size, which becomes 0.
  EXPECT_EQ(earlier->GetVideoSize(), -1);
  EXPECT_STREQ(earlier->GetFileDescription(), "Erste");

  const std::unique_ptr<CFileInfo> now = Row(second);
  EXPECT_STREQ(now->GetDbVolumeId(), m_volume.c_str());
  EXPECT_STREQ(now->GetPath(), "\\Data\\Rec1.sig");
  EXPECT_STREQ(now->GetFileInstance(), "INSTANCE-OF-THE-MASTER");
  EXPECT_STREQ(now->GetDbFolderId(), "FOLDER-7");
  CString found;
  for (const std::string& path : {std::string("X:\\Data\\Rec1.sig"), m_x + "/Data/Rec1.sig"}) {
    // Emptied before each lookup, so a result left from the first spelling of the path cannot
    // satisfy the check for the second.
    found.Empty();
    EXPECT_EQ(m_db.GetDbFileId(path.c_str(), found), 1) << path;
    EXPECT_STREQ(found, second) << path;
  }
}

// The first row is stored before the constraint exists, because afterwards neither an insert nor
// an update of FileInfo can be committed. The statements themselves succeed, so the calls can
// return 0 only if they heed the result of the commit.
TEST_P(FileRegistration, ACommitTheServerRefusesIsAFailure) {
  CString id;
  ASSERT_EQ(RegisterAt("X:\\Data\\Rec1.sig", id, 1, "Erste"), 1);
  RefuseCommitsOnFileInfo();
  // A recognisable value shows that the output parameter is not written on failure.
  CString refused = "as it was";
  EXPECT_EQ(RegisterAt("X:\\Data\\Rec2.sig", refused, 1, "Zweite"), 0);
  EXPECT_STREQ(refused, "as it was");
  EXPECT_EQ(m_db.RegisterFileUpdateFileSize(id, 9), 0);
  EXPECT_EQ(m_db.RegisterFileReplaceData(id, "D:\\Data\\X.sig", 9, 9, 5, "", ""), 0);
  // A refused commit must not leave the transaction open, or the next call on this connection
  // would run inside it.
  EXPECT_FALSE(m_db.IsInTransaction());
  EXPECT_EQ(Rows("FileInfo"), 1);
  const std::unique_ptr<CFileInfo> row = Row(id);
  EXPECT_EQ(row->GetFileSize(), 1000);
  EXPECT_STREQ(row->GetPath(), "\\Data\\Rec1.sig");
}

TEST_P(FileRegistration, RefusalsComeBeforeAnyChange) {
  MapDevice("Z");  // a device without volume file
  const std::string nowhere = (m_temp / "unmapped/Rec.sig");
  struct Case {
    const char* what;
    std::string path;
    const char* patient;
  } cases[] = {
      {"no volume file", "Z:\\Data\\Rec.sig", "P-1"},
      {"unknown patient", "X:\\Data\\Rec.sig", "P-404"},
      {"local folder under no drive", nowhere, "P-1"},
  };
  for (const Case& c : cases) {
    CString id = "as it was";
    EXPECT_EQ(RegisterAt(c.path.c_str(), id, 1, "x", "", "", c.patient), 0) << c.what;
    EXPECT_STREQ(id, "as it was") << c.what;
    EXPECT_EQ(Rows("FileInfo"), 0) << c.what;
  }

  // A volume the catalogue does not hold is offered to the new volume dialog: cancelled, nothing changes.
  const std::string y = MapDevice("Y");
  // The volume file is present, but its identifier matches no VolumeInfo row; this is what
  // separates the case from Z:, which has no volume file at all.
  WriteVolumeFile(y, "volume-of-another-catalogue", "Fremd");
  uitest::OnDialog(IDD_NEWVOLUME, [](uitest::DialogDriver& dialog) { dialog.End(IDCANCEL); });
  CString id;
  EXPECT_EQ(RegisterAt("Y:\\Data\\Rec.sig", id), 0);
  EXPECT_EQ(Rows("FileInfo"), 0);

  // Completed, the file is registered on the volume the dialog made there.
  uitest::OnDialog(IDD_NEWVOLUME, [](uitest::DialogDriver& dialog) {
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    // The answer has to be queued before the click, since the click is what raises the question.
    uitest::AnswerMessageBox(IDYES);  // the volume file of the other catalogue is replaced
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  ASSERT_EQ(RegisterAt("Y:\\Data\\Rec.sig", id), 1);
  CString made;
  {
    // The identifier is read back from the drive itself, so the next checks prove that the volume
    // file, the VolumeInfo row and the registered file all agree on the new volume.
    CDiskVolume volume("Y:", 1);
    volume.GetVolumeId(made);
  }
  EXPECT_STRNE(made, "volume-of-another-catalogue");
  EXPECT_STREQ(Row(id)->GetDbVolumeId(), made);
  EXPECT_STREQ(Stored("VolumeInfo", "VolumeName", made), "Neu");
  uitest::TakeMessageBoxes();
}

TEST_P(FileRegistration, ARowLockedElsewhereStopsTheRegistration) {
  RefusedLocksAtOnce();
  CString earlierId;
  ASSERT_EQ(RegisterAt("X:\\Data\\Rec1.sig", earlierId, 1, "Erste"), 1);
  // A lock conflicts only between connections, so the row is held through a second catalogue
  // object.
  CKorvantaDatabase other;
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CFileInfoSet held(&other);
  held.SetFilter("[DbObjId] = ?", {Ado::Value(earlierId)});
  ASSERT_EQ(held.OpenSet(), 1);
  ASSERT_EQ(held.LockEdit(0), 1);

  // Queued in advance because the refused registration shows a box before it returns.
  uitest::AnswerMessageBox(IDOK);
  CString id = "as it was";
  // Taking the place means emptying the earlier row, which is locked, so the whole registration
  // fails and no second row remains.
  EXPECT_EQ(RegisterAt("X:\\Data\\Rec1.sig", id, 1, "Zweite"), 0);
  EXPECT_STREQ(id, "as it was");
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Die Dateiposition existiert bereits in der Datenbank!"});
  EXPECT_EQ(Rows("FileInfo"), 1);
  const std::unique_ptr<CFileInfo> earlier = Row(earlierId);
  EXPECT_STREQ(earlier->GetDbVolumeId(), m_volume.c_str());
  EXPECT_STREQ(earlier->GetPath(), "\\Data\\Rec1.sig");
  EXPECT_EQ(earlier->GetFileSize(), 1000);

  // Released, the place can be taken.
  held.UnlockEdit();
  EXPECT_EQ(RegisterAt("X:\\Data\\Rec1.sig", id, 1, "Zweite"), 1);
  EXPECT_STREQ(Row(earlierId)->GetPath(), "");
}

TEST_P(FileRegistration, RegistrationIsAnnouncedAndAuditedOnceCommitted) {
  // Windows are found in the runtime folder of the test process (ForceReadCounterWnd).
  // The other program is forked before this one makes its window: the window starts a thread, and a child
  // forked beside a running thread can inherit a lock that thread holds (the sanitizers' allocator's among
  // them) and hang on it.
  testsupport::ChildProcess other;
  ASSERT_TRUE(other.Start([this] {
    // The child waits for the word because the window must exist before the broadcast is sent. Its
    // exit code tells the outcomes apart: 2 for a wrong word, 1 for a failed registration, 0 for
    // success. It opens a connection of its own instead of using the one inherited from the
    // parent.
    if (testsupport::AwaitParent() != "register") return 2;
    CKorvantaDatabase db;
    CString id;
    return OpenEngineCatalogue(db) == 1 && RegisterOn(db, "X:\\Data\\Other.sig", id) == 1 ? 0 : 1;
  }));
  g_registrationForceRead = RegisterWindowMessage("DB_FORCEREAD");
  RegistrationReaderWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Catalogue Reader", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0));

  // Another program registers; on receipt, a new connection of this one finds the row.
  window.onReceipt = [this] {
    // A fresh connection sees only committed rows, so finding the file here proves that the commit
    // came before the broadcast.
    CKorvantaDatabase fresh;
    if (OpenEngineCatalogue(fresh) != 1) return false;
    CFileInfoSet set(&fresh);
    set.SetFilter("[Path] = ?", {Ado::Value("\\Data\\Other.sig")});
    return set.OpenSet() == 1 && !set.IsEmpty(0);
  };
  ASSERT_TRUE(other.Send("register"));
  EXPECT_TRUE(other.Wait(std::chrono::milliseconds(30000)).Succeeded());
  EXPECT_TRUE(uitest::PumpUntil([&] { return window.received >= 1; }, 5000));
  EXPECT_TRUE(window.answerOnReceipt);

  // In this process the broadcast reaches the window at once: it is posted after the commit.
  uitest::PumpMessages();
  window.received = 0;
  // With the counter back at 0 the next message would count as the first and run the callback
  // again.
  window.onReceipt = nullptr;
  CommitWatch watched;
  watched.window = window.GetSafeHwnd();
  ASSERT_EQ(OpenEngineCatalogue(watched), 1);
  CString id;
  ASSERT_EQ(RegisterOn(watched, "X:\\Data\\Own.sig", id), 1);
  EXPECT_EQ(watched.commits, 1);
  // Checked before the messages are pumped; the pump below then delivers the one broadcast that
  // was posted after the commit.
  EXPECT_EQ(watched.announcedBeforeCommit, 0);
  uitest::PumpMessages();
  EXPECT_EQ(window.received, 1);

  // The size and data updates announce theirs once committed; a row that is not there announces nothing.
  for (const char* fileId : {"no-such-file", static_cast<LPCSTR>(id)}) {
    // Serves both as the expected result and as the expected number of broadcasts: 1 for the
    // registered file, 0 for the unknown one.
    const int known = CString(fileId) == id ? 1 : 0;
    for (int replace = 0; replace <= 1; ++replace) {
      window.received = 0;
      const int result = replace ? watched.RegisterFileReplaceData(fileId, "X:\\Data\\Own.sig", 7, 0, 5, "T-2", "D-2")
                                 : watched.RegisterFileUpdateFileSize(fileId, 7);
      EXPECT_EQ(result, known) << fileId << " " << replace;
      uitest::PumpMessages();
      EXPECT_EQ(window.received, known) << fileId << " " << replace;
    }
  }
  // One commit from the registration and one each from the size and data updates of the known file
  // make 3; the two calls for the unknown file commit nothing.
  EXPECT_EQ(watched.commits, 3);
  EXPECT_EQ(watched.announcedBeforeCommit, 0);
  window.DestroyWindow();
}

TEST_P(FileRegistration, AuditNamesTheFileAndThePatient) {
  // A catalogue object with the process's rights object writes the audit log.
  cattest::LoneUser accounts;
  // The provider is a local object, so it has to be unset at the end of the test, before the
  // object is destroyed.
  platform::SetIdentityProvider(&accounts);
  // State kept for the whole process is reset before and after, so that this test neither inherits
  // the rights of an earlier one nor passes its own on.
  CPermissions::ResetProcessState();
  CKorvantaDatabase::ResetProcessState();
  const std::string server = OnPostgreSQL() ? "EEGSRV" : "(local)";
  const std::string database = OnPostgreSQL() ? m_engineDatabase : "Catalog";
  if (OnPostgreSQL()) {
    MakeCatalogueLogin(database);
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, database,
                                    "GRANT ALL ON ALL TABLES IN SCHEMA public TO \"Korvanta _ " + database + "\""));
  }
  m_db.Execute("DELETE FROM DatabaseInfo");
  m_db.Execute("INSERT INTO DatabaseInfo (DbObjId, SecurityMode) VALUES ('DB1', '0')");
  // Server and database are joined by a dollar sign, for example "(local)$Catalog".
  WriteKvDBase("Database", "DbConnectStr", (server + "$" + database).c_str());
  WriteKvDBase("Database", "DbTrueServerName", OnPostgreSQL() ? "EEGSRV" : "PC7");
  {
    CKorvantaDatabase logged;
    ASSERT_TRUE(logged.GetPermissionObj());
    ASSERT_EQ(OpenEngineCatalogue(logged), 1);
    CString id;
    ASSERT_EQ(RegisterOn(logged, "X:\\ZoroVoz\\Sub\\Name.SIG\\Name.sig", id, 1), 1);
    ASSERT_EQ(RegisterOn(logged, "X:\\Data\\Trend.sxt", id, 3), 1);
    ASSERT_EQ(RegisterOn(logged, "X:\\Data\\Plain.dat", id, 0), 1);
  }
  // The text holds the bare file name and the patient's name, not the path or the description.
  // Types 1 and 3 put SIG and SXT in front; type 0 adds no prefix.
  EXPECT_EQ(AuditTexts(), (std::vector<std::string>{"SIG Datei erstellen: Name.sig (Anna Berg).",
                                                    "SXT Datei erstellen: Trend.sxt (Anna Berg).",
                                                    "Datei erstellen: Plain.dat (Anna Berg)."}));
  CPermissions::ResetProcessState();
  CKorvantaDatabase::ResetProcessState();
  platform::SetIdentityProvider(nullptr);
}

TEST_P(FileRegistration, UpdatesOfARegisteredFile) {
  CString id;
  ASSERT_EQ(RegisterAt("X:\\Data\\Rec1.sig", id, 1, "Erste", "INSTANCE-1"), 1);
  // 5 x 1024 x 1024 x 1024 bytes, more than 32 bits can hold, so a size narrowed on its way to the
  // row would show.
  EXPECT_EQ(m_db.RegisterFileUpdateFileSize(id, 5368709120LL), 1);
  EXPECT_EQ(Row(id)->GetFileSize(), 5368709120LL);
  EXPECT_EQ(m_db.RegisterFileUpdateFileSize("no-such-file", 1), 0);

  // The stored path is rebuilt from the end of the given one: drive and intermediate folders are
  // dropped, and a flat file gets a folder of its own. D:\ZoroVoz\Deep\Y.SIG\Y.sig becomes
  // \ZoroVoz\Y.SIG\Y.sig.
  struct Case {
    const char* path;
    const char* stored;
  } cases[] = {
      {"D:\\Data\\X.sig", "\\ZoroVoz\\X.sig\\X.SIG"},
      {"D:\\ZoroVoz\\Deep\\Y.SIG\\Y.sig", "\\ZoroVoz\\Y.SIG\\Y.sig"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(m_db.RegisterFileReplaceData(id, c.path, 4000, 300, 5, "T-2", "D-2"), 1) << c.path;
    const std::unique_ptr<CFileInfo> row = Row(id);
    EXPECT_STREQ(row->GetPath(), c.stored);
    EXPECT_EQ(row->GetFileSize(), 4000);
    EXPECT_EQ(row->GetVideoSize(), 300);
    EXPECT_EQ(row->GetStorageStatus(), 5u);
    EXPECT_STREQ(row->GetDbTechnicianId(), "T-2");
    EXPECT_STREQ(row->GetDbPhysicianId(), "D-2");
    EXPECT_STREQ(row->GetFileDescription(), "Erste");
    // The given path names D:, yet the volume stays that of X:, as replacing the data does not
    // look up a volume for the new path.
    EXPECT_STREQ(row->GetDbVolumeId(), m_volume.c_str());
    EXPECT_STREQ(row->GetDbOwnerId(), m_patient.c_str());
    EXPECT_STREQ(row->GetFileInstance(), "INSTANCE-1");
  }
  EXPECT_EQ(m_db.RegisterFileReplaceData("no-such-file", "D:\\Data\\X.sig", 1, 1, 1, "", ""), 0);

  // The storage status of the file at a full path.
  CString flat;
  ASSERT_EQ(RegisterAt("X:\\Data\\Flat.sig", flat), 1);
  EXPECT_EQ(m_db.SetStorageStatus("X:\\Data\\Flat.sig", 3), 1);
  EXPECT_EQ(Row(flat)->GetStorageStatus(), 3u);
  EXPECT_EQ(m_db.SetStorageStatus((m_x + "/Data/Flat.sig").c_str(), 2), 1);
  EXPECT_EQ(Row(flat)->GetStorageStatus(), 2u);
  // A path no row holds counts as success and changes nothing; 0 is returned when the server
  // refuses the update, as shown further down.
  EXPECT_EQ(m_db.SetStorageStatus("X:\\Data\\Unknown.sig", 6), 1);
  EXPECT_EQ(Row(flat)->GetStorageStatus(), 2u);
  EXPECT_EQ(Row(id)->GetStorageStatus(), 5u);

  // Refused by the server: the updates are rolled back, the status is not reported as stored.
  RefuseOn("UPDATE", "FileInfo");
  EXPECT_EQ(m_db.SetStorageStatus("X:\\Data\\Flat.sig", 1), 0);
  EXPECT_EQ(m_db.RegisterFileUpdateFileSize(flat, 9), 0);
  EXPECT_EQ(m_db.RegisterFileReplaceData(flat, "D:\\Data\\X.sig", 9, 9, 1, "", ""), 0);
  // Taking the dialogs here also keeps TearDown from reporting them as failures.
  EXPECT_FALSE(uitest::TakeUnexpectedDialogs().empty()) << "the refusals are shown";
  uitest::TakeMessageBoxes();
  const std::unique_ptr<CFileInfo> row = Row(flat);
  EXPECT_EQ(row->GetStorageStatus(), 2u);
  EXPECT_EQ(row->GetFileSize(), 1000);
  EXPECT_STREQ(row->GetPath(), "\\Data\\Flat.sig");
}

// Parameterised tests run only when instantiated, so this line is needed for the tests above to
// run on the engines.
CATTEST_ENGINES(FileRegistration);

}  // namespace
