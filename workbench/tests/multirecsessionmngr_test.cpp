// The recording session manager against a catalogue of the test's own, made by the catalogue maker, with
// the report manager stand-in: pre-registration of the files and of the recording station, the
// post-registration and final registration, the recovery after an abnormal end, and values with quotation
// marks that must reach the rows they name and no others. The recording drive D: is a folder of the test.
#include "workbench/recording/multirecsessionmngr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/testsupport/rptmgrtest.h"
#include "archivist/testsupport/volumetest.h"
#include "auxio/recoverrebootdlg.h"
#include "archivist/storage/backupfilesdlg.h"
#include "auxio/recconfig.h"
#include "forcereadcounter.h"
#include "mpeggen/mpeggen.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/base/power.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"
#include "recsessiontest.h"
#include "storagetest.h"
#include "workbench/recording/rectemplate.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testroot.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct MultiRecPrivateRoot {
  // The path returned by wbtest::Templates() is dropped; the call itself matters.
  // RecSessionCatalogue lists this class as its first base, and C++ constructs bases in the order
  // listed, so the call runs before the constructor of ReportManagerTest. Swapping the two bases
  // would undo that.
  MultiRecPrivateRoot() { wbtest::Templates(); }
};

// The computer of the catalogue fixtures, started at a time the test sets.
class BootedComputer : public cattest::NamedComputer {
 public:
  // Reads the field at each call, so a test can move the start of the computer after SetUp has
  // installed the object.
  LONGLONG BootTime() override { return bootTime; }
  LONGLONG bootTime = 0;
};

// Stands in for the power service so that a test counts restarts and the machine goes on running.
class RecordingPower : public platform::PowerService {
 public:
  bool MayRestart() override { return true; }
  // Reports success like a restart that was accepted; the caller then goes on as it would in the
  // moment before the computer goes down.
  DWORD Restart() override {
    ++restarts;
    return ERROR_SUCCESS;
  }
  int restarts = 0;
};

// Creation time that Info() gives to the files. The first test expects it back both in the station
// row's StartTime and in the file row's creation time.
const CSDateTime kStart(2024, 3, 1, 22, 0, 0, 0);

// Fixture of the session tests. The manager under test keeps its state in two places: the
// repository file in the user root, read here through Session(), and the catalogue rows, read
// through File(), Stored() and Rows(). Most checks compare the two. The tests also create a new
// manager for nearly each step, so what one step leaves for the next has to pass through these two
// and not through an object's memory.
class RecSessionCatalogue : private MultiRecPrivateRoot, public rptmgrtest::ReportManagerTest {
 protected:
  RecSessionCatalogue() : ReportManagerTest("qm_recsess") {}
  // Returning early when the catalogue is not ready does not skip the test body, as googletest
  // still runs it after a plain return. That is why the tests repeat the Ready() check in their
  // first line.
  void SetUp() override {
    ReportManagerTest::SetUp();
    if (!Ready()) return;
    // The providers are installed as plain pointers to members of this fixture, so they must not
    // stay in use after the fixture is gone; TearDown takes the identity and the power service out
    // again.
    platform::SetIdentityProvider(&m_user);
    // The computer started after every repository of the test was written: no reboot is offered.
    m_computer.bootTime = std::time(nullptr) + 86400;
    platform::SetSystemInfo(&m_computer);
    platform::SetPowerService(&m_power);
    rptmgrtest::StartScripts();
    AddTemplate("shared", "Befund.doc", "doc", 0);
    // The drive D: of the recorder's paths is this folder. A path such as D:\DATA\REC0001.SIG,
    // which the manager gets, is the file dev_D/DATA/REC0001.SIG, which Data() names for the test.
    m_d = m_temp / "dev_D";
    std::filesystem::create_directories(m_d + "/DATA");
    volumetest::MapDeviceTo("D", m_d);
    m_volume = static_cast<LPCSTR>(m_cat->RegisterVolume("VOL1", "", CSDateTime::GetTickCount()));
    m_patient = AddPatient("4711", "Anna", "Meier");
    // A session carries the id of the catalogue it was recorded for; recovery refuses one with a
    // different id. The tests compare with this value or write it into a session of their own.
    m_databaseId = Stored("DatabaseInfo", "DbObjId").GetString();
    // These files lie in the user root shared by the tests of the process, not in the test's own
    // temporary folder. A repository left there would turn the next first registration into the
    // continuation of an old session, and a left history would spoil the checks of its content.
    for (const char* name : {"RecRepository.bin", "RecoverHistory_1.log", "RecoverHistory_2.log", "REC0001.LOG",
                             "REC0002.LOG"})
      std::filesystem::remove(Templates(name));
    ASSERT_TRUE(m_changes.Start());
  }
  // Runs also when SetUp returned early. The pointers to the fixture's members are cleared before
  // those members are destroyed, and the base is torn down last.
  void TearDown() override {
    rptmgrtest::FinishScripts();
    std::filesystem::remove(Templates("RecRepository.bin"));
    volumetest::MapDeviceTo("D", "");
    platform::SetPowerService(nullptr);
    platform::SetIdentityProvider(nullptr);
    ReportManagerTest::TearDown();
  }

  // The name is appended as it is, so the root has to end with its own separator. Repository,
  // history, standard logs and recording templates are looked up here.
  static std::string Templates(const std::string& name) { return wbtest::Templates() + name; }

  // A patient row; its object id.
  std::string AddPatient(const char* number, const char* first, const char* last) {
    // The object id is read from the patient after Update, once the record has been stored. The
    // checks are EXPECT and not ASSERT because a fatal googletest assertion returns without a
    // value and cannot stand in a function that returns one.
    CPatient patient;
    patient.SetPatientId1(number);
    patient.SetFirstName(first);
    patient.SetLastName(last);
    CPatientSet patients(m_cat.get());
    EXPECT_EQ(patients.OpenSet(), 1);
    patients.AddNew();
    EXPECT_EQ(patients.Update(&patient), 1);
    patients.Close();
    return patient.GetDbObjId();
  }
  // The record of a file on D:\DATA as the recorder hands it.
  PreRegisterInfo Info(const std::string& name = "REC0001.SIG") const {
    // A complete record that a test changes in the one or two fields it is about. The path uses
    // the drive letter, as the recorder would give it, and not the folder behind it.
    PreRegisterInfo r;
    r.filePath = ("D:\\DATA\\" + name).c_str();
    r.registerInCatalogue = 1;
    r.volumeId = m_volume.c_str();
    r.patientId = m_patient.c_str();
    r.folderId = "F1";
    r.dateTimeCreated = kStart;
    r.workStation = "PC7";
    r.technicianId = "T1";
    r.physicianId = "P1";
    r.studyType = "PSG";
    r.fileType = 1;
    return r;
  }
  // The real place of a file on D:\DATA, for writing, measuring or removing it past the drive
  // mapping.
  std::string Data(const std::string& name) const { return m_d + "/DATA/" + name; }
  // The session as the repository holds it; false when it does not load.
  static bool Session(RecSessionState& state) {
    // Fills the state given by the caller, which is worth reading only after a true result; the
    // tests therefore assert on it first.
    return recrepository::Load(recrepository::RepositoryPath(), state) == 1;
  }
  // The file's presence tells whether a session is still pending: a completed or discarded session
  // has none, while a refused or postponed one keeps it.
  static bool RepositoryExists() { return std::filesystem::exists(Templates("RecRepository.bin")); }
  // GetFileInfo hands the record out through a raw pointer; the unique_ptr takes it over so that
  // it is deleted. An id without a row gives null.
  std::unique_ptr<CFileInfo> File(const CString& id) {
    CFileInfo* file = nullptr;
    if (!m_cat->GetFileInfo(id, file)) return nullptr;
    return std::unique_ptr<CFileInfo>(file);
  }
  // The station rows' work stations.
  std::vector<std::string> Stations() {
    // Reads the table with plain SQL over the test's own connection, so the result does not depend
    // on the code of the manager under test.
    std::vector<std::string> stations;
    CAdoRecordSet set(&m_db);
    EXPECT_EQ(set.OpenSet("SELECT WorkStation FROM RecordInfo", nullptr), 1);
    for (; !set.IsEOF(); set.MoveNext()) stations.push_back(set.GetFieldAt("WorkStation").GetString());
    return stations;
  }
  // Notifications arrive as window messages, so they must be pumped before the counter is read.
  // The counter goes back to zero, and each call thus gives the number since the call before.
  int Changes() {
    uitest::PumpMessages();
    const int received = m_changes.received;
    m_changes.received = 0;
    return received;
  }
  // Pre-registers one file; the manager's answer.
  int PreRegistered(const std::string& name = "REC0001.SIG", bool write = true) {
    // Three bytes, which is where the size 3 of an otherwise untouched file comes from in the
    // post-registration test.
    if (write) testsupport::WriteBytes(Data(name), "SIG");
    PreRegisterInfo r = Info(name);
    // A new manager for each file: a second call continues the session only because the repository
    // on disk says so.
    CMultiRecSessionMngr manager;
    return manager.PreRegister(r);
  }
  // Texts of the boxes shown since the last call, in their order. Taking them empties the list, so
  // a later call does not see them again.
  std::vector<std::string> Boxes() {
    std::vector<std::string> ids;
    for (const auto& box : uitest::TakeMessageBoxes()) ids.push_back(box.text.GetString());
    return ids;
  }
  // Expected texts are loaded by their resource id, so a change of wording in the resources does
  // not break the checks.
  static std::string Text(UINT id) { return KvtLoadString(id); }
  // The recorder stand-in on this process's program folder, user root and catalogue; its output. The
  // stand-in asks the other processes for their windows (is the recorder running?), this one among them:
  // the test's thread answers while it waits for the stand-in's end, which would otherwise wait out its
  // question's time-out (5 s).
  static std::string RunRecorder(std::vector<std::string> args, int expectedStatus = 0) {
    // The program and its root go in front of the test's own arguments. With {"session",
    // "recover"} the child gets: recorder, --root, the folder, session, recover.
    args.insert(args.begin(), {testsupport::BuildProgram("recorder"), "--root", testsupport::PrivateProgramFolder()});
    std::string output, errors;
    // The child runs on a second thread because this one has to keep answering window messages.
    // The lambda holds references to args, output and errors, so the function must not return
    // before run.get().
    std::future<testsupport::ChildEnd> run = std::async(std::launch::async, [&] {
      return testsupport::RunProgram(args, &output, &errors, {"SSH_CONNECTION=", "SSH_CLIENT=", "DISPLAY="});
    });
    // A wait of zero seconds only asks whether the child has ended and lets the pumping go on at
    // once. After 60 seconds the pumping stops, and run.get() below still waits for the end.
    uitest::PumpUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60'000);
    const testsupport::ChildEnd end = run.get();
    EXPECT_TRUE(end.exited) << errors;
    EXPECT_EQ(end.status, expectedStatus) << output << errors;
    return output;
  }

  // The services live in the fixture because the manager reaches them through global pointers
  // during the whole test body.
  BootedComputer m_computer;
  RecordingPower m_power;
  cattest::ForceReadCounterWnd m_changes;
  std::string m_d, m_volume, m_patient, m_databaseId;
};

// Checks the three traces of a first registration: the station row, the repository and the file
// row. They have to agree, as the session finds the station row again by stationEntryId and the
// file row by its entry in fileIds.
TEST_P(RecSessionCatalogue, TheFirstFileRegistersTheStationAndTheFile) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  // Station row and file row together cause a single notification.
  EXPECT_EQ(Changes(), 1);
  EXPECT_EQ(Stored("RecordInfo", "WorkStation"), "PC7");
  // Topic, patient number and technician are a blank, which the catalogue reads back without.
  for (const char* blank : {"Topic", "PatientId", "TechStaffId"}) EXPECT_EQ(Stored("RecordInfo", blank).Trim(), "") << blank;
  EXPECT_EQ(Stored("RecordInfo", "PatientName"), "Anna Meier");
  EXPECT_EQ(Stored("RecordInfo", "FileDesc"), m_volume.c_str());
  EXPECT_EQ(Stored("RecordInfo", "FileType"), "1");
  EXPECT_EQ(Stored("RecordInfo", "FilePath"), "D:\\DATA\\REC0001.SIG");
  CSDateTime started;
  // The stored text is parsed before it is compared, so the check is on the time and not on the
  // way the engine writes it.
  ASSERT_TRUE(started.FromString(Stored("RecordInfo", "StartTime")));
  EXPECT_EQ(started, kStart);

  RecSessionState s;
  ASSERT_TRUE(Session(s));
  ASSERT_EQ(s.GetFileCount(), 1);
  // State 0 marks a file that is registered but not completed; the post-registration test expects
  // 2 after completion.
  EXPECT_EQ(s.fileStates[0], 0);
  EXPECT_EQ(s.recording, 1);
  EXPECT_EQ(s.rebootPending, 1);
  EXPECT_EQ(s.databaseId, m_databaseId.c_str());
  EXPECT_EQ(s.patientNumber, "4711");
  EXPECT_EQ(s.logicalName, "REC0001");
  EXPECT_EQ(s.stationEntryId, Stored("RecordInfo", "DbObjId"));
  const auto file = File(s.fileIds[0]);
  ASSERT_TRUE(file);
  EXPECT_EQ(std::string(file->GetDbOwnerId()), m_patient);
  EXPECT_STRNE(file->GetFileInstance(), "");
  EXPECT_STREQ(file->GetFileDescription(), "REC0001");
  // A running recording has the type REC. Completion turns it into SIG, and the later tests tell
  // finished from unfinished files by this.
  EXPECT_STREQ(file->GetFileType(), "REC");
  EXPECT_EQ(std::string(file->GetDbVolumeId()), m_volume);
  // The row holds the path without the drive, as the volume id beside it says which medium the
  // file is on.
  EXPECT_STREQ(file->GetPath(), "\\DATA\\REC0001.SIG");
  // The size is 0 although the file already holds three bytes: sizes are entered at the
  // post-registration.
  EXPECT_EQ(file->GetFileSize(), 0);
  EXPECT_EQ(file->GetStorageStatus(), 1u);
  EXPECT_EQ(file->GetReadStatus(), 2u);
  EXPECT_EQ(file->GetDateTimeCreated(), kStart);
  EXPECT_STREQ(file->GetDbTechnicianId(), "T1");
  EXPECT_STREQ(file->GetDbPhysicianId(), "P1");
  EXPECT_STREQ(file->GetDbStudyType(), "PSG");
  EXPECT_STREQ(file->GetDbFolderId(), "F1");
  EXPECT_EQ(AuditTexts(), std::vector<std::string>{"SIG Datei erstellen: \\DATA\\REC0001.SIG (Anna Meier)."});
  EXPECT_TRUE(Boxes().empty());
}

// What belongs to the session is fixed by its first file. A further file adds its path, id and
// state, moves the last save time and replaces the station row.
TEST_P(RecSessionCatalogue, AFurtherFileContinuesTheSession) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  RecSessionState first;
  ASSERT_TRUE(Session(first));
  testsupport::WriteBytes(Data("REC0002.SIG"), "SIG");
  PreRegisterInfo r = Info("REC0002.SIG");
  // These values differ from those of the first file on purpose; the checks below would not notice
  // an overwritten session value if they were equal.
  r.technicianId = "T2";
  r.physicianId = "P2";
  r.studyType = "EEG";
  r.fileType = 3;
  r.offerBackup = 1;
  // The session's own value 1 wins over this 0, which is why a second file row is expected below.
  r.registerInCatalogue = 0;
  r.dateTimeCreated = CSDateTime(2024, 3, 2, 1, 0, 0, 0);
  CMultiRecSessionMngr manager;
  ASSERT_EQ(manager.PreRegister(r), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  ASSERT_EQ(s.GetFileCount(), 2);
  EXPECT_EQ(s.filePaths[1], "D:\\DATA\\REC0002.SIG");
  EXPECT_EQ(s.fileStates[1], 0);
  EXPECT_EQ(s.technicianId, "T1");
  EXPECT_EQ(s.physicianId, "P1");
  EXPECT_EQ(s.studyType, "PSG");
  EXPECT_EQ(s.fileType, 1);
  EXPECT_EQ(s.offerBackup, 0);
  EXPECT_EQ(s.registerInCatalogue, 1);
  EXPECT_EQ(s.logicalName, "REC0001");
  EXPECT_EQ(s.lastSaveTime, r.dateTimeCreated);
  // The manager reports the file just added and not the first of the session.
  EXPECT_EQ(manager.GetCurrentFileDbObjId(), s.fileIds[1]);
  // The old station row went; the new one names the second file.
  EXPECT_EQ(Rows("RecordInfo"), 1);
  EXPECT_NE(s.stationEntryId, first.stationEntryId);
  EXPECT_EQ(Stored("RecordInfo", "FilePath"), "D:\\DATA\\REC0002.SIG");
  EXPECT_EQ(Rows("FileInfo"), 2);
}

// An entry made beforehand is taken over in place of a new one: it keeps its id, its type goes
// from SIG to REC and the number of file rows stays 1.
TEST_P(RecSessionCatalogue, AnExistingEntryIsRetyped) {
  if (!Ready()) return;
  CFileInfo existing;
  existing.SetFileDescription("Vorab");
  existing.SetFileType("SIG");
  CFileInfoSet set(m_cat.get());
  ASSERT_EQ(set.OpenSet(), 1);
  set.AddNew();
  ASSERT_EQ(set.Update(&existing), 1);
  set.Close();
  PreRegisterInfo r = Info();
  r.useExistingEntry = 0x100 | 1;  // the low byte counts
  // The id exists only once the entry has been stored, hence Update comes before the record is
  // built.
  r.existingFileId = existing.GetDbObjId();
  CMultiRecSessionMngr manager;
  ASSERT_EQ(manager.PreRegister(r), 1);
  EXPECT_STREQ(File(existing.GetDbObjId())->GetFileType(), "REC");
  EXPECT_EQ(Rows("FileInfo"), 1);
  EXPECT_EQ(manager.GetCurrentFileDbObjId(), existing.GetDbObjId());
  // Taking over an entry is audited as an edit, unlike the first test's text for a newly created
  // file.
  EXPECT_EQ(AuditTexts(), std::vector<std::string>{"Signaldatei bearbeiten: REC0001 (Anna Meier)."});
}

// Two kinds of refusal: a catalogue that cannot be opened, with a session already saved, and an
// insert that the database rejects, with no session. Cancelling must leave things as they were
// before the attempt in both.
TEST_P(RecSessionCatalogue, RefusedRegistrationsAskAndCancelCleanly) {
  if (!Ready()) return;
  // The catalogue cannot be opened: the question, and Cancel keeps the session as it was saved.
  ASSERT_EQ(PreRegistered(), 1);
  RecSessionState before;
  ASSERT_TRUE(Session(before));
  // A connection to a catalogue that does not exist makes the opening fail. The valid one is
  // written back before the second half, which needs a working catalogue.
  cattest::CatalogueTest::WriteKvDBase("Database", "DbConnectStr", "(local)$Fehlt");
  ReportTest::Fresh();
  // The catalogue's own message about the opening, then the question.
  uitest::AnswerMessageBox(IDOK);
  // Answers are used up in the order they are queued, so this one goes to the second box.
  uitest::AnswerMessageBox(IDCANCEL);
  {
    PreRegisterInfo r = Info("REC0002.SIG");
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.PreRegister(r), 0);
  }
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes.back().text, Text(22234).c_str());
  EXPECT_EQ(boxes.back().caption, "");
  EXPECT_EQ(boxes.back().type, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST));
  RecSessionState after;
  ASSERT_TRUE(Session(after));
  // REC0002 was not added: a cancelled registration must not leave a file in the session that has
  // no catalogue row.
  EXPECT_EQ(after.GetFileCount(), 1);
  cattest::CatalogueTest::WriteKvDBase("Database", "DbConnectStr", "(local)$Catalog");
  ReportTest::Fresh();

  // A refused station row, then a refused file row: 22239, and Cancel of the file's loop removes the
  // station row again.
  std::filesystem::remove(Templates("RecRepository.bin"));
  // With the repository and the station row gone, the cases below start a new session, and the row
  // count shows what the refused attempt itself left behind.
  m_db.Execute("DELETE FROM RecordInfo");
  const struct {
    const char* table;
    // Zero in both cases for different reasons: in the first the station row is never inserted, in
    // the second it is inserted and then taken back.
    int stations;
  } cases[] = {{"RecordInfo", 0}, {"FileInfo", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    RefuseOn("INSERT", c.table);
    // Each refusal shows the catalogue's two error messages, then the question.
    for (int answer : {IDOK, IDOK, IDRETRY, IDOK, IDOK, IDCANCEL}) uitest::AnswerMessageBox(answer);
    PreRegisterInfo r = Info("REC0003.SIG");
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.PreRegister(r), 0);
    std::vector<std::string> asked;
    for (const auto& box : uitest::TakeMessageBoxes())
      if (box.text == Text(22239).c_str()) asked.push_back(box.text.GetString());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Rows("RecordInfo"), c.stations);
    EXPECT_FALSE(RepositoryExists());
    // The trigger has to go before the next case, or the refusal on RecordInfo would stop that
    // case before it reaches FileInfo.
    m_db.Execute((std::string("DROP TRIGGER RefuseINSERT") + c.table).c_str());
  }
}

// Sizes of the sample file with its status file, and of the video when both it and its index hold data.
TEST_P(RecSessionCatalogue, PostRegistrationCompletesTheFiles) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered("REC0001.SIG"), 1);
  ASSERT_EQ(PreRegistered("REC0002.SIG"), 1);
  ASSERT_EQ(PreRegistered("REC0003.SIG"), 1);
  // Three files with different companions: the first has a status file and a complete video, the
  // second a video whose index is empty, and the third is left as it was registered.
  testsupport::WriteBytes(Data("REC0001.SIG"), std::string(1000, 's'));
  testsupport::WriteBytes(Data("REC0001.STS"), std::string(24, 't'));
  testsupport::WriteBytes(Data("REC0001.MPX"), std::string(10, 'x'));
  testsupport::WriteBytes(Data("REC0001.MPG"), std::string(300, 'v'));
  testsupport::WriteBytes(Data("REC0002.SIG"), std::string(500, 's'));
  testsupport::WriteBytes(Data("REC0002.MPX"), "");
  testsupport::WriteBytes(Data("REC0002.MPG"), std::string(300, 'v'));
  testsupport::WriteBytes(Templates("REC0001.LOG"), "Start\r\n");
  testsupport::WriteBytes(Templates("REC0002.LOG"), "Start\r\n");
  // Drops the notifications of the three registrations, so that the next count belongs to the
  // post-registration alone.
  Changes();
  CMultiRecSessionMngr manager;
  // With 0 as first argument the files are completed but the session stays, and the repository can
  // still be loaded below. The final registration test passes 1, after which the repository is
  // gone.
  ASSERT_EQ(manager.PostRegister(0, nullptr, nullptr, 1), 1);
  EXPECT_EQ(Changes(), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  EXPECT_EQ(s.recording, 0);
  // First file: 1000 bytes plus 24 of the status file make 1024, and 10 bytes of index plus 300 of
  // video make 310. Second: 500 bytes without a status file, and -1 for no video because the index
  // is empty although the MPG holds 300 bytes. Third: the 3 bytes written at registration, no
  // video.
  const struct {
    LONGLONG size;
    LONGLONG video;
  } files[] = {{1024, 310}, {500, -1}, {3, -1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.fileStates[i], 2);
    const auto file = File(s.fileIds[i]);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetFileSize(), files[i].size);
    EXPECT_EQ(file->GetVideoSize(), files[i].video);
    EXPECT_STREQ(file->GetFileType(), "SIG");
    EXPECT_STREQ(file->GetDbStudyType(), "PSG");
  }
  EXPECT_EQ(Rows("RecordInfo"), 0);
  // The standard logs became reports of their files and are gone; the third file has none.
  EXPECT_EQ(Rows("FileReport"), 2);
  EXPECT_EQ(CallsOf("report 7").size(), 2u) << "named \"Standard Log\"";
  EXPECT_FALSE(std::filesystem::exists(Templates("REC0001.LOG")));
  EXPECT_FALSE(std::filesystem::exists(Templates("REC0002.LOG")));
}

// Stopping the recording is saved even when the catalogue part cannot be done. The file keeps
// state 0, so a later run can see that it is still to be completed.
TEST_P(RecSessionCatalogue, PostRegistrationWithoutLinkStillStopsTheRecording) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  // Without its table the station row can be neither read nor deleted, which breaks the catalogue
  // side while the repository stays intact.
  m_db.Execute("DROP TABLE RecordInfo");
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.PostRegister(0, nullptr, nullptr, 0), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  EXPECT_EQ(s.recording, 0);
  EXPECT_EQ(s.fileStates[0], 0);
  EXPECT_EQ(manager.IsPeriodicCheckAllowed(), 0);
  // The final registration needs the link.
  EXPECT_EQ(manager.PostRegister(1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(RepositoryExists());
}

// A file that is missing can mean two things: the recording left none, or its drive is not
// reachable. Only the first may delete rows. FinalRegister returns 0 in both, so the test tells
// them apart by the repository and the rows.
TEST_P(RecSessionCatalogue, AMissingLastFileIsRemovedUnlessItIsOutOfReach) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  const CString id = s.fileIds[0];
  ASSERT_EQ(m_cat->RegisterFileStatistic(id, "Dauer", "8"), 1);
  CFileReport report;
  report.SetDbFileId(id);
  report.SetReportName("Befund");
  ASSERT_FALSE(Add(report).empty());
  // This id begins with the whole id of the missing file. A deletion that matched by prefix or
  // pattern would take its statistic along; one that compares the full id leaves it.
  const CString other = s.fileIds[0] + "X";
  ASSERT_EQ(m_cat->RegisterFileStatistic(other, "Dauer", "9"), 1);

  // Drive D: is not there: nothing is deleted and the session stays for the next recovery.
  std::filesystem::remove(Data("REC0001.SIG"));
  // The file is removed first and the drive second, so in this part the file is absent for both
  // reasons and the unreachable drive has to decide.
  volumetest::MapDeviceTo("D", "");
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.FinalRegister(nullptr, nullptr, 1), 0);
  }
  EXPECT_TRUE(RepositoryExists());
  EXPECT_TRUE(File(id));
  EXPECT_EQ(Rows("FileStatistic"), 2);

  // Missing from its reachable folder: its rows, files and standard log go.
  volumetest::MapDeviceTo("D", m_d);
  testsupport::WriteBytes(Templates("REC0001.LOG"), "Start\r\n");
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.FinalRegister(nullptr, nullptr, 1), 0);
  }
  EXPECT_FALSE(RepositoryExists());
  EXPECT_FALSE(File(id));
  EXPECT_EQ(Rows("FileReport"), 0);
  EXPECT_EQ(Rows("FileStatistic"), 1) << "another file's statistic stays";
  EXPECT_FALSE(std::filesystem::exists(Templates("REC0001.LOG")));
  EXPECT_TRUE(Boxes().empty());
}

TEST_P(RecSessionCatalogue, TheFinalRegistrationCompletesTheLastFile) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered("REC0001.SIG"), 1);
  ASSERT_EQ(PreRegistered("REC0002.SIG"), 1);
  testsupport::WriteBytes(Templates("REC0002.LOG"), "Start\r\n");
  {
    CMultiRecSessionMngr manager;
    // One call does both steps here: it completes the files and closes the session. Only REC0002
    // has a standard log, hence the single report below.
    ASSERT_EQ(manager.PostRegister(1, nullptr, nullptr, 1), 1);
  }
  EXPECT_FALSE(RepositoryExists());
  EXPECT_EQ(Rows("RecordInfo"), 0);
  EXPECT_EQ(Rows("FileReport"), 1);
  CAdoRecordSet set(&m_db);
  ASSERT_EQ(set.OpenSet("SELECT FileType FROM FileInfo", nullptr), 1);
  for (; !set.IsEOF(); set.MoveNext()) EXPECT_EQ(set.GetFieldAt("FileType"), "SIG");
  // Without a session nothing is registered.
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.FinalRegister(nullptr, nullptr, 1), 0);
  EXPECT_EQ(manager.IsRecoveryNeeded(), 0);
  EXPECT_TRUE(Boxes().empty());
}

// The backup offered at the end: every copy that became the original keeps a stored copy of the template.
TEST_P(RecSessionCatalogue, TheBackupKeepsTheTemplateOfEveryCopy) {
  if (!Ready()) return;
  const std::string target = static_cast<LPCSTR>(m_cat->RegisterVolume("Ziel", "", CSDateTime::GetTickCount()));
  const std::string e = m_temp / "dev_E";
  volumetest::MapDeviceTo("E", e);
  // The volume files carry the ids of the two volumes into the folders behind E: and D:, matching
  // the rows in the catalogue. The copy is looked up below by the target's id.
  volumetest::WriteVolumeFile(e, target, "Ziel");
  volumetest::WriteVolumeFile(m_d, m_volume, "VOL1");
  volumetest::SetDevices({"D", "E"});
  // Gives the same figures for whatever path is asked, 1 GiB, 1 TiB and 1 GiB, so that the backup
  // does not depend on the disk the test happens to run on.
  platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) -> DWORD {
    *space = {1ULL << 30, 1ULL << 40, 1ULL << 30};
    return ERROR_SUCCESS;
  });
  // A real recording is made here, unlike the three bytes that serve the other tests.
  ASSERT_TRUE(storagetest::MakeNativeRecording("D:\\DATA\\REC0001.SIG"));
  PreRegisterInfo r = Info();
  // Has to be set on the first file of the session, as the value of a further file is ignored.
  r.offerBackup = 1;
  {
    CMultiRecSessionMngr manager;
    ASSERT_EQ(manager.PreRegister(r), 1);
  }
  testsupport::WriteBytes(Templates("Nacht.TEM"), "[Template]\r\nQuilmara Mode=3\r\n");
  CRecordingTemplate recTemplate("Nacht");
  recTemplate.SetTemplateFullPath(CString(KvtGetUserPath()) + "Nacht.TEM");
  const std::string profile = m_temp / "capturon.ini";
  CRecordConfiguration configuration;
  ASSERT_TRUE(configuration.Open(profile.c_str(), 0));
  // The target last chosen is offered.
  WriteKvDBase("Backup", "Last Media", "E: {Ziel}");
  CString title;
  // FinalRegister below opens the dialog and waits in it, so the handler that fills it in must be
  // registered beforehand.
  uitest::OnDialog(IDD_BACKUPFILES, [&](uitest::DialogDriver& d) {
    char caption[128] = "";
    GetWindowText(d.Handle(), caption, sizeof caption);
    title = caption;
    EXPECT_STREQ(d.Text(IDC_BACKUP_TARGET), "E: {Ziel}");
    // Queued before the click, because the report appears while the click on OK is still being
    // worked on.
    uitest::AnswerMessageBox(IDOK);  // the backup's report
    d.Click(IDOK);
  });
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.FinalRegister(&configuration, &recTemplate, 0), 1);
  }
  // Takes the fixed figures out again, so that they do not reach other tests of the process.
  platform::SetDiskSpaceQuery({});
  // The configuration is closed before its file is read as bytes further down.
  EXPECT_TRUE(configuration.Close());
  EXPECT_EQ(title, "Recorder - Sicherung der Aufzeichnung");
  EXPECT_FALSE(RepositoryExists());
  // The copy on E: is the original now.
  CAdoRecordSet copies(&m_db);
  // The target volume held nothing before, so a row with its id is the copy made by the backup.
  copies.SetFilter("[DbVolumeId] = ?", {Ado::Value(target.c_str())});
  ASSERT_EQ(copies.OpenSet("SELECT * FROM FileInfo", nullptr), 1);
  ASSERT_FALSE(copies.IsEOF());
  const std::string copy = copies.GetFieldAt("DbObjId").GetString();
  copies.Close();
  const std::string list = testsupport::ReadBytes(profile);
  // The list pairs the id of the copy, not that of the source, with the name of the stored
  // template; saved01 is the file compared next.
  EXPECT_NE(list.find("[Transcient Template Information]\r\nNumber of Templates=1\r\n1=" + copy + ",saved01\r\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(testsupport::ReadBytes(Templates("Stored Record Template/saved01.TEM")),
            "[Template]\r\nQuilmara Mode=3\r\n");
  // This folder lies in the user root and SetUp does not clear it, so the test removes it itself.
  std::filesystem::remove_all(Templates("Stored Record Template"));
  for (const auto& box : uitest::TakeMessageBoxes()) EXPECT_NE(box.text.Find("Backup Logdatei"), -1) << box.text;
}

TEST_P(RecSessionCatalogue, RecoveryOffersARebootFirst) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  // The computer has not been restarted since the repository was written.
  m_computer.bootTime = std::time(nullptr) - 3600;
  // The button 1001 is hidden: Escape with Ctrl held chooses it.
  const struct {
    // The order of the cases matters: the first two leave the session in place, and the third
    // needs it to complete the recovery.
    const char* what;
    int button;
    int restarts;
    bool goesOn;
  } cases[] = {{"reboot", IDOK, 1, false}, {"later", IDCANCEL, 0, false}, {"go on", IDC_REBOOT_DISCARD, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter belongs to the fixture and would otherwise carry the restart of the first case
    // into the next ones.
    m_power.restarts = 0;
    bool shown = false;
    uitest::OnDialog(IDD_RECOVER_REBOOT, [&](uitest::DialogDriver& d) {
      shown = true;
      // Restarting is confirmed in a second box; its answer has to be ready before the button is
      // clicked.
      if (c.button == IDOK) uitest::AnswerMessageBox(IDYES);  // the dialog's own confirmation
      if (c.button == IDC_REBOOT_DISCARD)
        uitest::TypeKey(d.Handle(), VK_ESCAPE, nullptr, MK_CONTROL);
      else
        d.Click(c.button);
    });
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.Recover(), c.goesOn ? 1 : 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_power.restarts, c.restarts);
    if (!c.goesOn) {
      RecSessionState s;
      ASSERT_TRUE(Session(s));
      // Even a postponed recovery marks the recording as stopped. rebootPending stays 1, so the
      // offer comes again, and no history is written as long as the recovery has not gone on.
      EXPECT_EQ(s.recording, 0);
      EXPECT_EQ(s.rebootPending, 1);
      EXPECT_EQ(s.historyLogged, 0);
    }
    uitest::TakeMessageBoxes();
  }
  EXPECT_FALSE(RepositoryExists());
  EXPECT_STREQ(File(Stored("FileInfo", "DbObjId"))->GetFileType(), "SIG");
}

TEST_P(RecSessionCatalogue, RecoveryOfAnotherCataloguesSessionRegistersNothing) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  // Any id other than that of the test's catalogue would do; the difference alone makes the
  // session a foreign one.
  s.databaseId = "000C29ABCDEF20240101080000000";
  ASSERT_EQ(recrepository::Save(recrepository::RepositoryPath(), s), 1);
  testsupport::WriteBytes(Templates("REC0001.LOG"), "Start\r\n");
  // Yes keeps the repository, for example for a recovery at the right catalogue, and No discards
  // it. Yes has to come first, since the second case needs the session still there.
  const struct {
    int answer;
    bool stays;
  } cases[] = {{IDYES, true}, {IDNO, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    uitest::AnswerMessageBox(c.answer);
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.Recover(), 0);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(23641).c_str());
    EXPECT_EQ(boxes[0].caption, "QUILMARA - Aufnahme wiederherstellen - Fehler");
    EXPECT_EQ(RepositoryExists(), c.stays);
  }
  // Neither answer touches the catalogue: the file row still has the type of a running recording.
  EXPECT_STREQ(File(s.fileIds[0])->GetFileType(), "REC");
  // One history entry over both attempts.
  const std::string log = testsupport::ReadBytes(Templates("RecoverHistory_1.log"));
  // The entry starts at position 0, and a search from position 1 finds no second one, although
  // Recover ran twice. The standard log's content has been copied into the history.
  EXPECT_EQ(log.find("Recover attempt"), 0u);
  EXPECT_EQ(log.find("Recover attempt", 1), std::string::npos);
  EXPECT_NE(log.find("Start\r\n"), std::string::npos);
}

TEST_P(RecSessionCatalogue, RecoveryWhileTheCatalogueIsOutOfReachKeepsTheSessionForTheNextOne) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  {
    // Not "another catalogue's" session, whose "Nein" would clear it: the link's message, and it stays.
    uitest::AnswerMessageBox(IDOK);
    // This manager has no catalogue, so it cannot compare the session's database id. It must not
    // take that for a difference.
    CMultiRecSessionMngr unreachable(nullptr, 0);
    EXPECT_EQ(unreachable.Recover(), 0);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(22241).c_str());
    EXPECT_TRUE(RepositoryExists());
  }
  // Reached again, the next recovery completes the session.
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.Recover(), 1);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_FALSE(RepositoryExists());
  EXPECT_STRNE(File(s.fileIds[0])->GetFileType(), "REC");
}

// An index without data beside a video with data is reported once, and the user's OK does not stop
// the recovery: the result is 1 and the session is closed.
TEST_P(RecSessionCatalogue, EmptyVideoIsReportedAndTheRecordingStillRecovers) {
  if (!Ready()) return;
  PreRegisterInfo r = Info();
  // The session has to know that it records video; the two video files are put there afterwards,
  // as a recorder that broke off would leave them.
  r.video = 1;
  testsupport::WriteBytes(Data("REC0001.SIG"), "SIG");
  {
    CMultiRecSessionMngr manager;
    ASSERT_EQ(manager.PreRegister(r), 1);
  }
  testsupport::WriteBytes(Data("REC0001.MPX"), "");
  testsupport::WriteBytes(Data("REC0001.MPG"), "MPG");
  uitest::AnswerMessageBox(IDOK);
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.IsRecoveryNeeded(), 1);
  EXPECT_EQ(manager.Recover(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Text(22245)});
  EXPECT_FALSE(RepositoryExists());
}

TEST_P(RecSessionCatalogue, TheLastVideoIsRepairedBeforeTheRecovery) {
  if (!Ready()) return;
  const auto preRegisterWithVideo = [&](const std::string& name) {
    PreRegisterInfo r = Info(name);
    r.video = 1;
    testsupport::WriteBytes(Data(name), "SIG");
    CMultiRecSessionMngr manager;
    return manager.PreRegister(r);
  };
  // A recording cut in its sixth GOP: the repair ends the video at its last whole GOP.
  ASSERT_EQ(preRegisterWithVideo("REC0001.SIG"), 1);
  mpeggen::Options o;
  o.gops = 7;
  o.endCode = false;
  const mpeggen::Stream whole = mpeggen::Generate(o);
  o.cutAt = whole.gops[5].offset + 1000;
  const std::string cut = mpeggen::Generate(o).bytes;
  testsupport::WriteBytes(Data("REC0001.MPG"), cut);
  ASSERT_TRUE(mpeggen::WriteMpx(Data("REC0001.MPX"), whole));
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.Recover(), 1);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(testsupport::ReadBytes(Data("REC0001.MPG")), cut) << "the repair ran";
  // Measured after the repair, since the catalogue must hold the size of the repaired video plus
  // its index and not that of the cut one.
  const auto size = static_cast<LONGLONG>(std::filesystem::file_size(Data("REC0001.MPG")));
  EXPECT_EQ(File(s.fileIds[0])->GetVideoSize(),
            size + static_cast<LONGLONG>(std::filesystem::file_size(Data("REC0001.MPX"))));

  // A video that cannot be repaired: asked again, then given up; the recording recovers without it.
  ASSERT_EQ(preRegisterWithVideo("REC0002.SIG"), 1);
  testsupport::WriteBytes(Data("REC0002.MPG"), std::string(5000, 'v'));
  testsupport::WriteBytes(Data("REC0002.MPX"), std::string(100, 'x'));
  ASSERT_TRUE(Session(s));
  // Retry leads to a second attempt and the same message, Cancel gives the video up. That makes
  // two boxes, and -1 as video size.
  uitest::AnswerMessageBox(IDRETRY);
  uitest::AnswerMessageBox(IDCANCEL);
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.Recover(), 1);
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(22240), Text(22240)}));
  EXPECT_EQ(File(s.fileIds[0])->GetVideoSize(), -1);
  EXPECT_FALSE(RepositoryExists());
}

// While the recorder's window exists its session is still being written, and a recovery would work
// on a live recording. The window is found by its title, which may go on after the program's name.
TEST_P(RecSessionCatalogue, NoRecoveryWhileTheRecorderRuns) {
  if (!Ready()) return;
  ASSERT_EQ(PreRegistered(), 1);
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.IsPeriodicCheckAllowed(), 1);
  EXPECT_EQ(manager.IsRecoveryNeeded(), 1);
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Kaltwinde Rekorder - REC0001"));
  EXPECT_EQ(manager.IsRecorderRunning(), 1);
  EXPECT_EQ(manager.IsRecoveryNeeded(), 0);
  EXPECT_EQ(manager.IsQuilmaraRunning(), 0);
  frame->DestroyWindow();
  // The same manager asks anew at each call; the earlier answer is not kept.
  EXPECT_EQ(manager.IsRecoveryNeeded(), 1);
}

// The recorder stand-in runs a session from the command line, and a recovery once its window is closed.
TEST_P(RecSessionCatalogue, TheRecorderStandInRunsASession) {
  if (!Ready()) return;
  testsupport::WriteBytes(Data("REC0001.SIG"), std::string(100, 's'));
  // The child process writes the repository into the user root it shares with the test, so
  // Session() below reads what another process has saved.
  const std::string started = RunRecorder({"session", "pre-register", "D:\\DATA\\REC0001.SIG", m_patient, m_volume,
                                           "PC7", "--study", "PSG", "--start", "2024-03-01 22:00:00"});
  RecSessionState s;
  ASSERT_TRUE(Session(s));
  const std::string id = s.fileIds[0].GetString();
  EXPECT_EQ(started, "result: 1\nFileInfo: " + id + " | REC0001 | REC | \\DATA\\REC0001.SIG | 0 | -1 | PSG\n" +
                         "RecordInfo: PC7 | Anna Meier | D:\\DATA\\REC0001.SIG\n");
  // The session stays open after this step, which is why the next file of the test becomes its
  // second one, at fileIds[1].
  EXPECT_EQ(RunRecorder({"session", "post-register"}),
            "result: 1\nFileInfo: " + id + " | REC0001 | SIG | \\DATA\\REC0001.SIG | 100 | -1 | PSG\n");

  // The next file's recording ends abnormally; no recovery while the recorder's window is open.
  testsupport::WriteBytes(Data("REC0002.SIG"), std::string(200, 's'));
  testsupport::WriteBytes(Templates("REC0002.LOG"), "Start\r\n");
  RunRecorder({"session", "pre-register", "D:\\DATA\\REC0002.SIG", m_patient, m_volume, "PC7"});
  // Written before the computer started: no reboot is offered in the stand-in.
  std::filesystem::last_write_time(Templates("RecRepository.bin"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 3650));
  testsupport::ChildProcess recorder;
  ASSERT_TRUE(recorder.StartProgram(
      {testsupport::BuildProgram("recorder"), "--root", testsupport::PrivateProgramFolder(), "window"}));
  ASSERT_TRUE(uitest::PumpUntil([] { return FindWindow(nullptr, "Kaltwinde Rekorder") != nullptr; }, 60000));
  {
    CMultiRecSessionMngr manager;
    EXPECT_EQ(manager.IsRecorderRunning(), 1);
    EXPECT_EQ(manager.IsRecoveryNeeded(), 0);
  }
  ::SendMessage(FindWindow(nullptr, "Kaltwinde Rekorder"), WM_CLOSE, 0, 0);
  EXPECT_TRUE(recorder.Wait(std::chrono::seconds(60)).Succeeded());
  ASSERT_TRUE(uitest::PumpUntil([] { return FindWindow(nullptr, "Kaltwinde Rekorder") == nullptr; }, 30000));
  ASSERT_TRUE(Session(s));
  const std::string second = s.fileIds[1].GetString();
  const std::string recovered = RunRecorder({"session", "recover"});
  EXPECT_NE(recovered.find("result: 1\n"), std::string::npos) << recovered;
  // The second file was registered without a study type; PSG comes from the session, which got it
  // with the first file.
  EXPECT_NE(recovered.find("FileInfo: " + second + " | REC0002 | SIG | \\DATA\\REC0002.SIG | 200 | -1 | PSG\n"),
            std::string::npos)
      << recovered;
  EXPECT_EQ(recovered.find("RecordInfo:"), std::string::npos) << recovered;
  EXPECT_FALSE(RepositoryExists());
  EXPECT_NE(testsupport::ReadBytes(Templates("RecoverHistory_1.log")).find("Start\r\n"), std::string::npos);
  EXPECT_EQ(RunRecorder({"session", "recover"}), "recovery: not needed\n");
  RunRecorder({"session", "bake"}, 2);
}

// Values with quotation marks reach their own rows only.
TEST_P(RecSessionCatalogue, QuotedValuesTouchNoOtherRows) {
  if (!Ready()) return;
  // A second station and a second file that the session has nothing to do with. They show whether
  // a statement reached more rows than its own.
  m_db.Execute("INSERT INTO RecordInfo (DbObjId, WorkStation, FileType) VALUES ('OTHER', 'PC8', '3')");
  CFileInfo bystander;
  bystander.SetFileDescription("Fremd");
  bystander.SetFileType("SIG");
  CFileInfoSet set(m_cat.get());
  ASSERT_EQ(set.OpenSet(), 1);
  set.AddNew();
  ASSERT_EQ(set.Update(&bystander), 1);
  set.Close();
  const std::string quoted = AddPatient("O'Neill", "Sean", "O'Neill");
  // The patient's id itself gets a quotation mark, so the lookup of the patient by id is tested as
  // well as the text values.
  m_db.Execute("UPDATE PatientInfo SET DbObjId = ? WHERE DbObjId = ?", 0,
               {Ado::Value(std::string("P'1").c_str()), Ado::Value(quoted.c_str())});

  testsupport::WriteBytes(Data("O' Brien.SIG"), "SIG");
  PreRegisterInfo r = Info("O' Brien.SIG");
  // Put into a statement as text, this value would close the string and match each station, PC8
  // included. As a parameter it is merely an odd name.
  r.workStation = "x' OR WorkStation LIKE '%";
  r.patientId = "P'1";
  r.studyType = "Schlaf 'PSG' ''";
  {
    CMultiRecSessionMngr manager;
    ASSERT_EQ(manager.PreRegister(r), 1);
    EXPECT_EQ(Stations(), (std::vector<std::string>{"PC8", "x' OR WorkStation LIKE '%"}));
    ASSERT_EQ(manager.PostRegister(1, nullptr, nullptr, 0), 1);
  }
  EXPECT_EQ(Stations(), std::vector<std::string>{"PC8"});
  EXPECT_EQ(Stored("RecordInfo", "FileType", "OTHER"), "3");
  EXPECT_STREQ(File(bystander.GetDbObjId())->GetFileType(), "SIG");
  CAdoRecordSet files(&m_db);
  files.SetFilter("[FileDescription] = ?", {Ado::Value("O' Brien")});
  ASSERT_EQ(files.OpenSet("SELECT * FROM FileInfo", nullptr), 1);
  ASSERT_FALSE(files.IsEOF());
  EXPECT_EQ(files.GetFieldAt("StudyType"), "Schlaf 'PSG' ''");
  EXPECT_EQ(files.GetFieldAt("FileType"), "SIG");
  files.Close();

  // An id "%" read from a repository deletes no other file's rows.
  RecSessionState s = recsessiontest::FixtureSession();
  // With the right database id the session counts as this catalogue's own and gets as far as the
  // deletion.
  s.databaseId = m_databaseId.c_str();
  s.filePaths[0] = "D:\\DATA\\FEHLT.SIG";
  // In a LIKE comparison a percent sign matches any id; compared for equality it matches none
  // here. The file named above does not exist, so the manager goes the way that deletes the rows
  // of a missing file.
  s.fileIds[0] = "%";
  ASSERT_EQ(recrepository::Save(recrepository::RepositoryPath(), s), 1);
  m_cat->RegisterFileStatistic(bystander.GetDbObjId(), "Dauer", "8");
  CMultiRecSessionMngr manager;
  EXPECT_EQ(manager.FinalRegister(nullptr, nullptr, 0), 0);
  EXPECT_TRUE(File(bystander.GetDbObjId()));
  // The bystander and the quoted recording are both still there.
  EXPECT_EQ(Rows("FileInfo"), 2);
  EXPECT_EQ(Rows("FileStatistic"), 1);
  // Deleting nothing still counts as success, and the bystander's statistic remains.
  EXPECT_EQ(manager.DbDeleteStatisticEntry("%"), 1);
  EXPECT_EQ(Rows("FileStatistic"), 1);
  EXPECT_TRUE(Boxes().empty());
}

// The suite is run once for each engine named here; EngineName puts the engine into the name of
// the test.
INSTANTIATE_TEST_SUITE_P(Engines, RecSessionCatalogue, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
