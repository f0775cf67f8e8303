// The backup of catalogued recordings (CTools::BackupFiles, BackupFile) and the look-ups beside it
// (RetrieveFileInfo, RetrieveStudyType, UnregisterRecStation), on both catalogue engines: drives D: (the
// recordings' volume "Quelle") and E: (the target volume "Ziel") mapped to folders of the test, recordings
// written by the signal-file layer with and without video.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "platform/ui/dialog.h"
#include "forcereadcounter.h"
#include "storagetest.h"
#include "testsupport/childprocess.h"
#include "archivist/testsupport/volumetest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Exists;

// Drive and volume name in one text. It stays the same in the test that exchanges the volume file
// on E:, where the drive then holds a different volume from the one named.
constexpr char kTarget[] = "E: {Ziel}";

// Fixture for the backup calls. Recording creates a source on D: with its row, Run or a direct
// call of CTools::BackupFile copies it to E:, and CopyOf, Row and OnTarget then examine the copy
// in the catalogue and on disk. TearDown fails a test that left an unexpected dialog uncollected.
class Backup : public volumetest::VolumeTest {
 protected:
  Backup() : VolumeTest("qm_backup") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    MountSourceAndTarget(m_sourceVolume, m_targetVolume, m_d, m_e);
    m_patient = PatientWithDefaultFolder("P-1").first;
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }

  // A native recording of D: and its row: flat (D:\ZoroVoz\<name>.SIG, its video <name>.MPG and .MPX beside
  // it) or folder-based (D:\ZoroVoz\<name>.SIG\<name>.SIG, its video in DV); the row of storage status
  // `status` with the file instance "I-<name>", the physician "D-<name>", read status 2 and a video size of
  // 3000 when it has video. Its id.
  std::string Recording(const std::string& name, UINT status, bool folderBased = false, bool video = false) {
    // Two spellings of one place: `folder` is appended to the folder behind D:, `path` is what the
    // catalogue stores, without a drive letter. For a folder-based "Gefilmt" they are
    // "/ZoroVoz/Gefilmt.SIG" and "\ZoroVoz\Gefilmt.SIG\Gefilmt.SIG".
    const std::string folder = folderBased ? "/ZoroVoz/" + name + ".SIG" : "/ZoroVoz";
    const std::string path = folderBased ? "\\ZoroVoz\\" + name + ".SIG\\" + name + ".SIG" : "\\ZoroVoz\\" + name + ".SIG";
    fs::create_directories(m_d + folder);
    EXPECT_TRUE(storagetest::MakeNativeRecording(("D:" + path).c_str()));
    if (video) {
      // The video of a flat recording bears its name, as in Erste.MPG; that of a folder-based one
      // is DV.MPG in the subfolder DV, which has to be created first.
      const std::string base = folderBased ? m_d + folder + "/DV/DV" : m_d + folder + "/" + name;
      fs::create_directories(fs::path(base).parent_path());
      testsupport::WriteBytes(base + ".MPG", std::string(3000, 'v'));
      testsupport::WriteBytes(base + ".MPX", std::string(40, 'x'));
    }
    CFileInfo file;
    file.SetDbOwnerId(m_patient.c_str());
    file.SetFileDescription(name.c_str());
    file.SetFileType("SIG");
    // A figure for the catalogue only, not the size on disk. The test of RetrieveFileInfo counts
    // in multiples of it.
    file.SetFileSize(4096);
    // -1 stands for an unknown video size; RetrieveFileInfo must add it as 0.
    file.SetVideoSize(video ? 3000 : -1);
    file.SetPath(path.c_str());
    file.SetDbVolumeId(m_sourceVolume.c_str());
    file.SetDbTechnicianId("T-1");
    // Physician and file instance contain the recording's name, so a copy that took its values
    // from the wrong source would be noticed.
    file.SetDbPhysicianId(("D-" + name).c_str());
    file.SetFileInstance(("I-" + name).c_str());
    file.SetStorageStatus(status);
    file.SetReadStatus(2);
    return InsertFile(file);
  }
  // Reads a row and takes ownership of the object the catalogue hands out. A missing row fails the
  // expectation and gives a null pointer.
  std::unique_ptr<CFileInfo> Row(const std::string& id) {
    CFileInfo* file = nullptr;
    EXPECT_EQ(m_db.GetFileInfo(id.c_str(), file), 1) << id;
    return std::unique_ptr<CFileInfo>(file);
  }
  // The id of the backup of the recording on E:; empty when none is catalogued.
  std::string CopyOf(const std::string& name) {
    // A copy is looked up in a folder of its own even when its source was flat: "Erste" from
    // \ZoroVoz\Erste.SIG is expected at \ZoroVoz\Erste.SIG\Erste.SIG on the target volume.
    CString id;
    const std::string path = "\\ZoroVoz\\" + name + ".SIG\\" + name + ".SIG";
    return m_db.GetDbFileId(m_targetVolume.c_str(), path.c_str(), id) ? std::string(id) : std::string();
  }
  std::string TargetFolder(const std::string& name) const { return m_e + "/ZoroVoz/" + name + ".SIG"; }
  // Whether the file of the backup's folder is on E: (the signal-file layer gives the names its own case).
  static bool OnTarget(const std::string& name, const std::string& file) {
    // Asks through the mapped drive instead of the folder behind it, so the case in which the
    // files were written does not matter.
    return KvtCheckFileExist(("E:\\ZoroVoz\\" + name + ".SIG\\" + file).c_str()) != 0;
  }
  // A list of file ids for the calls.
  struct Ids {
    // In a call such as Ids({...}).list the temporary lives until the call has returned. A test
    // that looks at the list afterwards needs a named object.
    explicit Ids(const std::vector<std::string>& ids) {
      for (const std::string& id : ids) list.Add(id.c_str());
    }
    CStringArray list;
  };
  static std::string Text(UINT id) { return static_cast<LPCSTR>(ArchivistLoadString(id)); }
  // BackupFiles with the report box answered; the report's text is left in `report`.
  int Run(CKorvantaDatabase& catalogue, const CStringArray& ids, int withVideo, int stays, CStringArray* newIds,
          std::string& report) {
    uitest::AnswerMessageBox(IDOK);
    const int result = CTools::BackupFiles(&catalogue, kTarget, ids, withVideo, stays, newIds);
    const std::vector<std::string> shown = uitest::TakeMessageBoxTexts();
    EXPECT_EQ(shown.size(), 1u);
    report = shown.empty() ? std::string() : shown[0];
    return result;
  }

  std::string m_sourceVolume, m_targetVolume, m_d, m_e, m_patient;
};

TEST_P(Backup, TheMasterAndBackupRolesOfCopyAndSource) {
  struct Case {
    const char* name;
    UINT status;
    bool folderBased;
    // 1 when the source is to stay master, 0 when that role passes to the copy.
    int stays;
    UINT copyStatus;
    UINT sourceAfter;
    bool newId;  // the copy became master: its id in the new identifiers list
  };
  // With `stays` 0 the statuses 1, 3 and 5 go to the copy, and the source drops to the backup
  // status one higher: 5 becomes 6. With `stays` 1 the source keeps its 1 and the copy gets 2. A
  // source that is itself a backup (2 or 6) hands on its status unchanged, and a source of status
  // 0 keeps it while its copy gets 4.
  const Case cases[] = {
      {"Master", 1, false, 1, 2, 1, false},      {"Zweitkopie", 6, true, 1, 6, 6, false},
      {"Bearbeitet", 5, true, 0, 5, 6, true},    {"Archiv", 3, false, 0, 3, 4, true},
      {"Kopie", 2, false, 0, 2, 2, false},       {"Ohne", 0, false, 0, 4, 0, false},
      {"Erste", 1, false, 0, 1, 2, true},
  };
  std::vector<std::string> sources;
  for (const Case& c : cases) sources.push_back(Recording(c.name, c.status, c.folderBased, true));
  CKorvantaDatabase& catalogue = WithRights(0);

  // BackupFiles takes one `stays` for the whole list, so the table is run in two groups. `at`
  // leads from a position in the group back to the case: with 0 the group is made of cases 2 to 6,
  // so position 0 is "Bearbeitet".
  for (const int stays : {1, 0}) {
    std::vector<size_t> at;
    std::vector<std::string> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (cases[i].stays != stays) continue;
      at.push_back(i);
      ids.push_back(sources[i]);
    }
    CStringArray newIds;
    // One slot for each file is prepared before the call. Slot j must belong to ids[j] and stay
    // empty where the copy did not become master.
    newIds.SetSize(static_cast<INT_PTR>(ids.size()));
    std::string report;
    ASSERT_EQ(Run(catalogue, Ids(ids).list, 1, stays, &newIds, report), 1) << report;
    std::string expected = "Backup Logdatei:\n";
    for (size_t k : at) expected += std::string("Gesichert: ") + cases[k].name + " [Quelle]\n";
    EXPECT_EQ(report, expected);
    for (size_t j = 0; j < at.size(); ++j) {
      const Case& c = cases[at[j]];
      SCOPED_TRACE(c.name);
      const std::string copyId = CopyOf(c.name);
      ASSERT_FALSE(copyId.empty());
      EXPECT_STREQ(newIds[static_cast<INT_PTR>(j)], c.newId ? copyId.c_str() : "");
      const std::unique_ptr<CFileInfo> copy = Row(copyId);
      EXPECT_EQ(copy->GetStorageStatus(), c.copyStatus);
      EXPECT_EQ(Row(sources[at[j]])->GetStorageStatus(), c.sourceAfter);
      EXPECT_STREQ(copy->GetFileInstance(), (std::string("I-") + c.name).c_str());
      EXPECT_STREQ(copy->GetDbPhysicianId(), (std::string("D-") + c.name).c_str());
      EXPECT_EQ(copy->GetReadStatus(), 2u);
      EXPECT_EQ(copy->GetVideoSize(), 3000);
      EXPECT_TRUE(OnTarget(c.name, std::string(c.name) + ".SIG"));
      EXPECT_TRUE(OnTarget(c.name, "DV\\DV.MPG"));
    }
  }
  // The texts of the statuses as the catalogue keeps them.
  EXPECT_STREQ(Stored("FileInfo", "StorageStatus", CopyOf("Bearbeitet").c_str()), "Edited");
  // The indices into `sources` follow the order of the table: 2 is "Bearbeitet" and 3 is "Archiv".
  // Moving cases means adjusting them.
  EXPECT_STREQ(Stored("FileInfo", "StorageStatus", sources[2].c_str()), "Backup of Edited");
  EXPECT_STREQ(Stored("FileInfo", "StorageStatus", sources[3].c_str()), "Backup of Archive");
  EXPECT_STREQ(Stored("FileInfo", "StorageStatus", CopyOf("Master").c_str()), "Backup of Master");
  EXPECT_EQ(m_db.IsInTransaction(), 0);
  // Every backup is in the audit log under its source.
  const std::vector<std::string> audit = AuditTexts();
  for (const Case& c : cases) {
    // A flat source gives "D:\ZoroVoz\Master.SIG.", a folder-based one
    // "D:\ZoroVoz\Zweitkopie.SIG\Zweitkopie.SIG."; the last full stop belongs to the sentence in
    // the log.
    const std::string line = std::string("Sicherungsdatei: D:\\ZoroVoz\\") + c.name +
                             (c.folderBased ? std::string(".SIG\\") + c.name : std::string()) + ".SIG.";
    EXPECT_EQ(std::count(audit.begin(), audit.end(), line), 1) << line;
  }
}

// Two ways to a backup without video: asked for although the recording has none, and not asked for
// although it has one. Both must leave no DV folder and a video size of -1 in the copy's row.
TEST_P(Backup, TheVideoGoesAlongOnlyWhenAskedForAndPresent) {
  const std::string silent = Recording("Stumm", 1, false, false);
  const std::string filmed = Recording("Gefilmt", 1, true, true);
  CKorvantaDatabase& catalogue = WithRights(0);
  std::string report;
  ASSERT_EQ(Run(catalogue, Ids({silent}).list, 1, 1, nullptr, report), 1) << report;
  ASSERT_EQ(Run(catalogue, Ids({filmed}).list, 0, 1, nullptr, report), 1) << report;
  for (const char* name : {"Stumm", "Gefilmt"}) {
    SCOPED_TRACE(name);
    const std::string folder = TargetFolder(name);
    EXPECT_TRUE(OnTarget(name, std::string(name) + ".SIG"));
    EXPECT_TRUE(OnTarget(name, std::string(name) + ".STS"));
    EXPECT_FALSE(Exists(folder + "/DV"));
    EXPECT_EQ(Row(CopyOf(name))->GetVideoSize(), -1) << "the video size is not taken over";
  }
}

TEST_P(Backup, RefusalsCopyNothing) {
  const std::string recording = Recording("Nacht", 1);
  // A row whose volume id matches no volume in the catalogue, so the search fails at the volume
  // itself.
  const std::string lost = [&] {
    CFileInfo file;
    file.SetFileDescription("Verloren");
    file.SetFileType("SIG");
    file.SetPath("\\ZoroVoz\\Verloren.SIG");
    file.SetDbVolumeId("volume-nowhere");
    return InsertFile(file);
  }();
  // Here the volume is registered but lies in no drive, so the search gets one step further and
  // fails at the path.
  const std::string offline = [&] {
    CFileInfo file;
    file.SetFileDescription("Fern");
    file.SetFileType("SIG");
    file.SetPath("\\ZoroVoz\\Fern.SIG");
    file.SetDbVolumeId(Register("Archiv 7").c_str());
    return InsertFile(file);
  }();
  // E: already catalogues the place of a second recording.
  const std::string taken = Recording("Belegt", 1);
  {
    // Only a row, with no file on E:. Its path is the folder-based place that the backup of the
    // flat "Belegt" would take, so the catalogue alone is enough for a refusal.
    CFileInfo file;
    file.SetFileDescription("Belegt");
    file.SetFileType("SIG");
    file.SetPath("\\ZoroVoz\\Belegt.SIG\\Belegt.SIG");
    file.SetDbVolumeId(m_targetVolume.c_str());
    InsertFile(file);
  }
  // A third lies uncatalogued on E: already.
  const std::string present = Recording("Da", 1);
  fs::create_directories(TargetFolder("Da"));
  // The content serves as a mark: it must still read "older" at the end, which shows that the
  // refused copy did not overwrite the file.
  testsupport::WriteBytes(TargetFolder("Da") + "/Da.SIG", "older");
  // F: has no volume folder; G: a volume folder without volume file.
  MapDevice("F");
  fs::create_directories(MapDevice("G") + "/ZoroVoz");
  SetDevices({"D", "E", "F", "G"});
  // Counted after all preparations, so that any row a refused backup leaves behind shows up as a
  // difference.
  const LONG files = Rows("FileInfo");

  struct Case {
    const char* what;
    std::string fileId;
    const char* target;
    std::string message;
  };
  const Case cases[] = {
      {"same volume", recording, "D: {Quelle}",
       "Fehler: Datei Nacht [Quelle] kann nicth auf den gleichen Datentr\xE4ger Quelle gesichert werden!"},
      {"catalogued on the target", taken, kTarget,
       "Datei kann nicht kopiert werden! F\xFCr die Zieldatei E:\\ZoroVoz\\Belegt.SIG\\Belegt.SIG existiert bereits ein "
       "Eintrag in der Datenbank. Bitte w\xE4hlen Sie einen anderen Datentr\xE4ger."},
      {"no such row", "no-such-file", kTarget,
       "Fehler: Dateiinformation (ID = no-such-file) kann nicht aus Datenbank gelesen werden !"},
      {"volume without row", lost, kTarget, "Fehler: Datentr\xE4ger f\xFCr Datei Verloren kann nicht gefunden werden!"},
      {"volume on no device", offline, kTarget, "Fehler: Pfad der Datei Fern [Archiv 7] kann nicht gefunden werden!"},
      {"no save folder", recording, "F: {Nix}",
       "Der ausgew\xE4hlte Quilmara Pfad \"F:\" ist ung\xFCltig. Bitte \xFC"
       "berpr\xFC"
       "fen Sie, dass:\n- Ein Datentr\xE4ger definiert ist,\n- Der Datentr\xE4ger keine Jukebox oderr RAID ist."},
      {"no target volume", recording, "G: {Leer}",
       "Fehler: Datei Nacht [Quelle] kann nicht gesichert werden, da der Ziel-Datentr\xE4ger auf Laufwerk G: nicht "
       "existiert!"},
      {"copy refused", present, kTarget,
       "Fehler: Datei Da kann nicht von Datentr\xE4ger Quelle auf Datentr\xE4ger Ziel kopiert werden!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both texts start out filled, so the checks can tell a value that was set from one left
    // alone. The new id has to be emptied on failure too.
    CString message = "as it was";
    CString newId = "as it was";
    EXPECT_EQ(CTools::BackupFile(&m_db, c.target, c.fileId.c_str(), 1, 0, message, nullptr, nullptr, &newId), 0);
    EXPECT_EQ(std::string(message), c.message);
    EXPECT_STREQ(newId, "");
    EXPECT_EQ(Rows("FileInfo"), files);
    EXPECT_EQ(m_db.IsInTransaction(), 0);
    EXPECT_FALSE(OnTarget("Nacht", "Nacht.SIG"));
    // Looks for a copy on the source volume itself, where the "same volume" case would have put
    // it.
    EXPECT_FALSE(KvtCheckFileExist("D:\\ZoroVoz\\Nacht.SIG\\Nacht.SIG"));
  }
  EXPECT_EQ(testsupport::ReadBytes(TargetFolder("Da") + "/Da.SIG"), "older");
  EXPECT_EQ(Row(recording)->GetStorageStatus(), 1u);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // The list stops at a target that is no usable volume, with one line; without the right nothing is tried.
  CKorvantaDatabase& allowed = WithRights(0);
  // Two files are listed but a single line is expected, so the list ends at the target and not at
  // each file. The first text is taken from case 5, "no save folder", and depends on the order of
  // the table.
  for (const auto& [target, line] :
       {std::pair<const char*, std::string>{"F: {Nix}", cases[5].message},
        std::pair<const char*, std::string>{"G: {Leer}", "Fehler Datei kann nicht gesichert werden, da der "
                                                         "Ziel-Datentr\xE4ger auf Laufwerk G: nicht existiert!"}}) {
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(CTools::BackupFiles(&allowed, target, Ids({recording, taken}).list, 1, 1, nullptr), 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Backup Logdatei:\n" + line + "\n"});
  }
  // The tests use WithRights(0) for a catalogue that permits backups and WithRights(1) for one
  // that does not. The refusal appears as an error box in place of the report.
  CKorvantaDatabase& refused = WithRights(1);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CTools::BackupFiles(&refused, kTarget, Ids({recording}).list, 1, 1, nullptr), 0);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Sie haben keine Berechtigung, eine Sicherungskopie der Datei zu erstellen.");
  EXPECT_NE(shown[0].type & MB_ICONERROR, 0u);
  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_FALSE(Exists(TargetFolder("Nacht")));
}

TEST_P(Backup, ARefusedStatusUpdateRollsBackAndLeavesTheCopiedFiles) {
  const std::string recording = Recording("Nacht", 1, false, true);
  const LONG files = Rows("FileInfo");
  // From here on each UPDATE of FileInfo fails. With `stays` 0 the source's change of status is
  // what breaks: the copy's row is rolled back with it, while the files already copied remain on
  // E:.
  RefuseOn("UPDATE", "FileInfo");
  CString message;
  CString newId = "as it was";
  EXPECT_EQ(CTools::BackupFile(&m_db, kTarget, recording.c_str(), 1, 0, message, nullptr, nullptr, &newId), 0);
  EXPECT_STREQ(message, "Fehler: Datenbank kann Status der Datei Nacht [Quelle] nicht aktualisieren !");
  EXPECT_STREQ(newId, "");
  EXPECT_EQ(m_db.IsInTransaction(), 0);
  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_TRUE(CopyOf("Nacht").empty());
  EXPECT_EQ(Row(recording)->GetStorageStatus(), 1u);
  EXPECT_TRUE(OnTarget("Nacht", "Nacht.SIG"));
  EXPECT_TRUE(OnTarget("Nacht", "DV\\DV.MPG"));
  // Collected here, as TearDown would otherwise count it as an unexpected dialog.
  uitest::TakeUnexpectedDialogs();  // the refused statement is shown
  uitest::TakeMessageBoxes();

  // Staying master, the copy's own row is refused: the copy is not registered and its files go.
  fs::remove_all(TargetFolder("Nacht"));
  EXPECT_EQ(CTools::BackupFile(&m_db, kTarget, recording.c_str(), 1, 1, message, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(message, "Fehler: Datenbank kann Sicherung der Datei Nacht [Quelle] nicht registrieren!");
  EXPECT_EQ(m_db.IsInTransaction(), 0);
  EXPECT_EQ(Rows("FileInfo"), files);
  // Unlike after the first attempt, nothing may remain on E:.
  EXPECT_FALSE(OnTarget("Nacht", "Nacht.SIG"));
  uitest::TakeUnexpectedDialogs();
  uitest::TakeMessageBoxes();
}

// A disk the catalogue does not hold (another site's, or one put into the drive after the target was
// chosen) is no target: a copy registered on it would name a volume without a row.
TEST_P(Backup, ATargetVolumeTheCatalogueDoesNotHoldIsRefused) {
  const std::string recording = Recording("Nacht", 1);
  // Gives E: the identity of a volume without a row, while kTarget still names "Ziel". What counts
  // is the volume file found in the drive, not the name in the text.
  WriteVolumeFile(m_e, "volume-elsewhere", "Fremd");
  const LONG files = Rows("FileInfo");
  const std::string missing =
      "Datei Nacht [Quelle] kann nicht gesichert werden, da der Ziel-Datentr\xE4ger auf Laufwerk E: nicht existiert!";

  CString message;
  CString newId = "as it was";
  EXPECT_EQ(CTools::BackupFile(&m_db, kTarget, recording.c_str(), 1, 0, message, nullptr, nullptr, &newId), 0);
  // The message for a single file names the recording; the report line for the list, checked
  // below, speaks only of the file in general, because the target is rejected for the list as a
  // whole.
  EXPECT_EQ(std::string(message), "Fehler: " + missing);
  EXPECT_STREQ(newId, "");

  CKorvantaDatabase& catalogue = WithRights(0);
  std::string report;
  EXPECT_EQ(Run(catalogue, Ids({recording}).list, 1, 0, nullptr, report), 0);
  EXPECT_EQ(report, "Backup Logdatei:\nFehler Datei kann nicht gesichert werden, da der Ziel-Datentr\xE4ger auf "
                    "Laufwerk E: nicht existiert!\n");

  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_EQ(Row(recording)->GetStorageStatus(), 1u);
  EXPECT_FALSE(OnTarget("Nacht", "Nacht.SIG"));
  EXPECT_EQ(m_db.IsInTransaction(), 0);
}

TEST_P(Backup, TheReportAndTheAnnouncementToOtherPrograms) {
  const std::string first = Recording("Erste", 1);
  const std::string second = Recording("Zweite", 1);
  WithRights(0);
  // Both programs find their windows in the runtime folder of the test process (ForceReadCounterWnd).
  // The other program is forked before this one makes its window (a child forked beside the window's
  // thread could hang on a lock that thread holds); it backs up on the parent's word.
  testsupport::ChildProcess other;
  // The child runs two rounds, each started by the parent's word: first a list that succeeds, then
  // one with an unknown id. The exit codes 2 and 3 tell a wrong word from a catalogue that did not
  // open; either one fails the check of Wait at the end.
  ASSERT_TRUE(other.Start([this, first, second] {
    for (const std::vector<std::string>& ids :
         {std::vector<std::string>{first}, std::vector<std::string>{second, "no-such-file"}}) {
      if (testsupport::AwaitParent() != "backup") return 2;
      // Each round opens a connection of its own rather than using the parent's m_db in the forked
      // process.
      CKorvantaDatabase db;
      if (OpenEngineCatalogue(db) != 1) return 3;
      uitest::AnswerMessageBox(IDOK);
      const int result = CTools::BackupFiles(&db, kTarget, Ids(ids).list, 0, 1, nullptr);
      const std::vector<std::string> shown = uitest::TakeMessageBoxTexts();
      // Result and report travel in one text, such as "1|Backup Logdatei:...". A "?" stands for
      // any number of boxes other than one and makes the comparison fail.
      testsupport::TellParent(std::to_string(result) + "|" + (shown.size() == 1 ? shown[0] : std::string("?")));
    }
    return 0;
  }));
  cattest::ForceReadCounterWnd reader;
  ASSERT_TRUE(reader.Start());

  // Every file backed up: announced once.
  std::string answer;
  ASSERT_TRUE(other.Send("backup"));
  ASSERT_TRUE(other.Receive(&answer));
  EXPECT_EQ(answer, "1|Backup Logdatei:\nGesichert: Erste [Quelle]\n");
  // Waits up to 5 seconds for the first announcement, then watches another 300 milliseconds for a
  // second one that must not come.
  EXPECT_TRUE(uitest::PumpUntil([&] { return reader.received >= 1; }, 5000));
  EXPECT_FALSE(uitest::PumpUntil([&] { return reader.received > 1; }, 300));

  // One file fails: all lines in one report, and nothing announced.
  ASSERT_TRUE(other.Send("backup"));
  ASSERT_TRUE(other.Receive(&answer));
  EXPECT_EQ(answer, "0|Backup Logdatei:\nGesichert: Zweite [Quelle]\n" + std::string("Fehler: Dateiinformation (ID = ") +
                        "no-such-file) kann nicht aus Datenbank gelesen werden !\n");
  EXPECT_TRUE(other.Wait(std::chrono::milliseconds(30000)).Succeeded());
  EXPECT_FALSE(uitest::PumpUntil([&] { return reader.received > 1; }, 500));
  // Still the one announcement from the first round, although "Zweite" was backed up in the
  // second.
  EXPECT_EQ(reader.received, 1);
  // The unknown id leaves no line in the audit log; the file backed up before it in the same list
  // does.
  EXPECT_EQ(AuditTexts(), (std::vector<std::string>{"Sicherungsdatei: D:\\ZoroVoz\\Erste.SIG.",
                                                    "Sicherungsdatei: D:\\ZoroVoz\\Zweite.SIG."}));
}

TEST_P(Backup, RetrieveFileInfoKeepsWhatItCanReadAndAsks) {
  const std::string master = Recording("Master", 1, false, true);
  const std::string edited = Recording("Bearbeitet", 5, true);
  const std::string copy = Recording("Kopie", 2);
  struct Case {
    std::vector<std::string> ids;
    // Queued before the call and used up one by one, so their number has to match the questions
    // expected.
    std::vector<int> answers;  // to the questions, in order
    int result;
    std::vector<std::string> questions;
    std::vector<std::string> kept;  // descriptions
  };
  const std::string some = Text(23221);
  const std::string nonMasters = Text(23222);
  // Statuses 1 and 5 raise no question, status 2 does. Unreadable ids are asked about first,
  // non-masters second. A No gives result 0 but still leaves the readable files in the lists, and
  // when nothing is readable there is one message and no choice.
  const Case cases[] = {
      {{master, edited}, {}, 1, {}, {"Master", "Bearbeitet"}},
      {{"no-such-file", master}, {IDYES}, 1, {some}, {"Master"}},
      {{master, "no-such-file"}, {IDNO}, 0, {some}, {"Master"}},
      {{copy, "no-such-file"}, {IDYES, IDYES}, 1, {some, nonMasters}, {"Kopie"}},
      {{copy}, {IDNO}, 0, {nonMasters}, {"Kopie"}},
      {{"no-such-file", "another"}, {IDOK}, 0, {Text(23223)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.front() + " " + std::to_string(c.ids.size()));
    for (const int answer : c.answers) uitest::AnswerMessageBox(answer);
    Ids given(c.ids);
    CStringArray& ids = given.list;
    CStringArray paths, descriptions, volumes;
    // The sums start at 7 to show that the call sets them anew: for one file kept, fileSize must
    // be 4096 and not 4103.
    ULONGLONG fileSize = 7, videoSize = 7;
    EXPECT_EQ(CTools::RetrieveFileInfo(&m_db, ids, paths, fileSize, videoSize, &descriptions, &volumes, 1), c.result);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.questions);
    // The four lists have to stay parallel, one entry for each file kept. The lengths are asserted
    // first because the loop indexes into them.
    ASSERT_EQ(descriptions.GetSize(), static_cast<INT_PTR>(c.kept.size()));
    ASSERT_EQ(ids.GetSize(), descriptions.GetSize());
    ASSERT_EQ(paths.GetSize(), descriptions.GetSize());
    ASSERT_EQ(volumes.GetSize(), descriptions.GetSize());
    for (INT_PTR i = 0; i < descriptions.GetSize(); ++i) {
      EXPECT_EQ(std::string(descriptions[i]), c.kept[static_cast<size_t>(i)]);
      EXPECT_STREQ(volumes[i], "Quelle");
    }
    EXPECT_EQ(fileSize, 4096u * c.kept.size());
  }
  // The paths where the volumes are mounted now, the sizes of the rows (an unknown video size counts 0).
  Ids both({master, edited});
  CStringArray& ids = both.list;
  CStringArray paths;
  ULONGLONG fileSize = 0, videoSize = 0;
  // The lists for descriptions and volumes may be left out by passing null.
  ASSERT_EQ(CTools::RetrieveFileInfo(&m_db, ids, paths, fileSize, videoSize, nullptr, nullptr, 0), 1);
  ASSERT_EQ(paths.GetSize(), 2);
  EXPECT_STREQ(paths[0], "D:\\ZoroVoz\\Master.SIG");
  EXPECT_STREQ(paths[1], "D:\\ZoroVoz\\Bearbeitet.SIG\\Bearbeitet.SIG");
  // Two rows of 4096 bytes give 8192. Of the videos only the 3000 of "Master" count, since
  // "Bearbeitet" has -1.
  EXPECT_EQ(fileSize, 8192u);
  EXPECT_EQ(videoSize, 3000u);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(Backup, StudyTypesAndTheRecordingStationsRow) {
  for (const char* type : {"Routine-EEG", "PSG", "MSLT"})
    m_db.Execute("INSERT INTO StudyType (DbObjId, StudyType) VALUES (?, ?)", 0,
                 {Ado::Value((std::string("S-") + type).c_str()), Ado::Value(type)});
  // The entry already there shows that the types are appended: 1 + 3 = 4, in the order they were
  // inserted. The later call without a catalogue returns 0 and leaves the list as it is.
  CStringArray types;
  types.Add("schon da");
  ASSERT_EQ(CTools::RetrieveStudyType(&m_db, types), 1);
  ASSERT_EQ(types.GetSize(), 4);
  EXPECT_STREQ(types[1], "Routine-EEG");
  EXPECT_STREQ(types[2], "PSG");
  EXPECT_STREQ(types[3], "MSLT");
  EXPECT_EQ(CTools::RetrieveStudyType(nullptr, types), 0);
  EXPECT_EQ(types.GetSize(), 4);

  for (const char* station : {"R1", "R2"})
    m_db.Execute("INSERT INTO RecordInfo (DbObjId, WorkStation, FileType) VALUES (?, 'PC7', '1')", 0,
                 {Ado::Value(station)});
  const LONG files = Rows("FileInfo");
  // Only the first call may remove a row. An unknown id and a missing catalogue are passed over,
  // so R2 remains, and the rows of FileInfo are not touched.
  CTools::UnregisterRecStation(&m_db, "R1");
  CTools::UnregisterRecStation(&m_db, "no-such-station");
  CTools::UnregisterRecStation(nullptr, "R2");
  EXPECT_EQ(Rows("RecordInfo"), 1);
  EXPECT_STREQ(Stored("RecordInfo", "DbObjId"), "R2");
  EXPECT_EQ(Rows("FileInfo"), files);
}

CATTEST_ENGINES(Backup);

}  // namespace
