// The spectral file commands of the trace view through the set-up dialog, answered by the test driver, with the
// workstation's catalogue: the recording lies on X:, a volume of the catalogue, and the dialog places the new
// pair in a folder of its own there; the catalogue registers it for the recording's patient and announces the
// change. The spectral program is its stand-in, started from the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/records/staff.h"
#include "cataloguetest.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "traceviewtest.h"
#include "tracescope/tools/csafilecreate.h"
#include "wavestore/files/csafile.h"
#include "workbench/csa/csasetupdlg.h"
#include "workbench/framework/ddeexec.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int kAvailable = 21835, kAdd = 21736, kMontage = 21834, kFftEpoch = 21831, kRestart = 21833,
              kFileName = 20032, kVolume = 22020;
constexpr const char* kRecording = "X:\\ZoroVoz\\Nacht.SIG";
constexpr const char* kTarget = "X:\\ZoroVoz\\Nacht.SPC\\Nacht.SPC";

std::string Text(UINT id) { return static_cast<LPCSTR>(KvtLoadString(id)); }

class SpectralFileCatalogued : public tscatalogue::CatalogueProgram {
 protected:
  SpectralFileCatalogued() : CatalogueProgram("qm_tsspectral") {}
  void SetUp() override {
    CatalogueProgram::SetUp();
    if (!Ready()) return;
    dialogProfile = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
    fs::remove(shelltest::Native(dialogProfile));
    ASSERT_TRUE(listener.Start());
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    if (Ready()) {
      EndViewer();
      for (const CString& caption : uitest::TakeUnexpectedDialogs())
        ADD_FAILURE() << "unexpected: " << caption.GetString();
      listener.DestroyWindow();
      fs::remove(shelltest::Native(dialogProfile));
    }
    CatalogueProgram::TearDown();
  }

  // A staff row; its object id.
  std::string Staff(const char* staffId) {
    CStaff staff;
    staff.SetStaffId(staffId);
    CStaffSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&staff), 1);
    set.Close();
    return staff.GetDbObjId();
  }
  // Writes and opens the 10 s recording on X: with all of it selected; catalogued for the patient of the
  // number when one is given, with the technician's row. Its view.
  CTraceView* Open(const char* number, const std::string& technician = "") {
    fs::create_directories(fs::path(shelltest::Native(kRecording)).parent_path());
    EXPECT_TRUE(filesettest::MakeRecording(kRecording, 40, {filesettest::SectionGroup()},
                                           {{0, 0, 40 * 64 - 1, "Abschnitt"}}));
    doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(kRecording));
    uitest::PumpMessages();
    if (!doc) return nullptr;
    doc->GetVSigFile()->AddSelection(0, 40 * 64 - 1, 0);
    if (number) {
      CString id;
      // Under the document's path name, which the spectral file looks up.
      EXPECT_EQ(m_db.RegisterFile(number, technician.c_str(), "Nacht", 1, 1000, filesettest::Start(), kRecording, id,
                                  m_folder.c_str(), 0, "", "", ""),
                1);
      m_recordingId = static_cast<LPCSTR>(id);
      // The registration's own announcement is taken here.
      uitest::PumpMessages();
    }
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CTraceView*>(doc->GetNextView(pos));
    if (view) view->GetDspFile()->SetPointsPerRecord(64);
    return view;
  }
  // Back to no recording, no spectral file and no file rows.
  void Forget() {
    app.CloseAllDocuments(TRUE);
    uitest::PumpMessages();
    fs::remove_all(m_x + "/ZoroVoz/Nacht.SPC");
    m_db.Execute("DELETE FROM FileInfo", 0, {});
  }
  // Runs the command; the set-up dialog takes the recording's channel, an FFT epoch of 1 s and a spectrum every
  // 2 s, and OK. What the dialog showed and the current folder during it are kept.
  void Command(CTraceView* view, UINT command, const char* name = nullptr) {
    opened = false;
    uitest::OnDialog(CCsaSetupDlg::IDD, [&](uitest::DialogDriver& d) {
      opened = true;
      char during[MAX_PATH] = "";
      GetCurrentDirectory(sizeof during, during);
      folderDuring = during;
      shownName = d.Text(kFileName);
      shownVolume = d.Text(kVolume);
      const std::vector<CString> montages = d.Items(kMontage);
      const int selected = d.Selection(kMontage);
      shownMontage = selected >= 0 && selected < static_cast<int>(montages.size()) ? montages[selected] : "";
      d.Select(kAvailable, 0);
      d.Click(kAdd);
      const std::vector<CString> lengths = d.Items(kFftEpoch);
      for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] == "1.0000") d.Select(kFftEpoch, static_cast<int>(i));
      d.SetText(kRestart, "2");
      if (name) d.SetText(kFileName, name);
      d.Click(IDOK);
    });
    view->SendMessage(WM_COMMAND, command, 0);
    uitest::PumpMessages();
  }
  // The new pair's records; -1 when it does not open.
  static long Records(const char* path) {
    CCsaFile* file = CCsaFile::Open(path, TRUE);
    if (!file) return -1;
    const long records = static_cast<long>(file->GetNumRecords());
    file->Close();
    return records;
  }
  bool Announced() {
    return uitest::PumpUntil([&] { return listener.received >= 1; }, 5000);
  }

  // A window of another process that lists every "DB_FORCEREAD" reaching it as "ping 0 0" (the platform's
  // remote-window helper, its output in a file); false when it did not come up.
  bool StartOtherListener() {
    const std::string program = testsupport::BuildProgram("platform_ui_remotewnd_helper");
    const std::string command = "exec \"" + program + "\" Katalogleser DB_FORCEREAD > \"" + OtherOutputPath() + "\"";
    if (!m_otherListener.StartProgram({"/bin/sh", "-c", command})) return false;
    // A helper built with the sanitizers can take seconds to start on a loaded machine.
    return uitest::PumpUntil([&] { return OtherOutput().find("ready ") != std::string::npos; }, 60000);
  }
  std::string OtherOutputPath() const { return m_runtime / "leser.txt"; }
  std::string OtherOutput() const {
    return fs::exists(OtherOutputPath()) ? testsupport::ReadBytes(OtherOutputPath()) : std::string();
  }

  // The spectral program's stand-in: its log, and the program folder's copy ended after the test.
  std::string ViewerLog() const {
    return fs::exists(m_runtime / "spectra.log") ? testsupport::ReadBytes(m_runtime / "spectra.log") : std::string();
  }
  void EndViewer() {
    if (ViewerLog().empty()) return;  // never started
    const std::string none = "\"" + (m_runtime / "kein Programm") + "\"";
    if (!DdeExec(none.c_str(), "spectra", "[end]", 0)) return;
    EXPECT_TRUE(uitest::PumpUntil([&] { return ViewerLog().find("end\n") != std::string::npos; }, 30000))
        << "the spectral program did not end";
  }

  CString dialogProfile;
  tscatalogue::ForceReadListener listener;
  testsupport::ChildProcess m_otherListener;  // killed when the test ends
  std::string m_recordingId;
  bool opened = false;
  CString folderDuring, shownName, shownVolume, shownMontage;
  testsupport::TempFolder m_runtime{"spectralrun"};
  testsupport::ScopedVariable m_log{"SPECTRA_LOG", m_runtime / "spectra.log"};
};

// Starts a second process (the listening window): a few seconds on a loaded machine.
TEST_P(SpectralFileCatalogued, TheDialogsFileIsRegisteredForTheRecordingsPatientAndAnnounced) {
  const std::string technician = Staff("TK-7");
  CTraceView* view = Open("P-1", technician);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(StartOtherListener());
  // The dialog works in the recording's folder; the program's own comes back after it.
  char before[MAX_PATH] = "";
  GetCurrentDirectory(sizeof before, before);
  testsupport::TempFolder elsewhere("spectralcwd");
  ASSERT_TRUE(SetCurrentDirectory(elsewhere.path().c_str()));
  uitest::AnswerMessageBox(IDOK);
  const double started = CSDateTime::GetTickCount().GetValue();
  Command(view, 32953);
  const double ended = CSDateTime::GetTickCount().GetValue();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(fs::equivalent(shelltest::Native(folderDuring), m_x + "/ZoroVoz")) << folderDuring;
  char now[MAX_PATH] = "";
  GetCurrentDirectory(sizeof now, now);
  EXPECT_TRUE(fs::equivalent(shelltest::Native(now), elsewhere.path())) << now;
  SetCurrentDirectory(before);
  // Mode 1 with the view's montage, the name beside the recording and the program ini's section "SPC".
  EXPECT_EQ(shownMontage, "Rec");
  EXPECT_EQ(shownName, "Nacht");
  EXPECT_EQ(shownVolume, "X: {Archiv 1}");
  char stored[64] = "";
  GetPrivateProfileString("SPC", "FftEpochLength", "", stored, sizeof stored, dialogProfile);
  EXPECT_STREQ(stored, "1.0000");

  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5088)});
  EXPECT_TRUE(uitest::PumpUntil([&] { return OtherOutput().find("ping 0 0") != std::string::npos; }, 30000))
      << "the other process's window is told: " << OtherOutput();
  EXPECT_GT(Records(kTarget), 0);
  // RegisterFile's arguments, as the row keeps them.
  CString id;
  ASSERT_EQ(m_db.GetDbFileId(kTarget, id), 1);
  EXPECT_EQ(Stored("FileInfo", "DbOwnerId", id), m_patient.c_str());
  EXPECT_EQ(Stored("FileInfo", "DbTechnicianId", id), "TK-7");
  EXPECT_EQ(Stored("FileInfo", "FileDescription", id), "Nacht");
  EXPECT_EQ(Stored("FileInfo", "FileType", id), KvtGetFileTypeName(2));
  EXPECT_EQ(atoll(Stored("FileInfo", "FileSize", id)),
            static_cast<long long>(fs::file_size(m_x + "/ZoroVoz/Nacht.SPC/NACHT.SPC")));
  EXPECT_EQ(Stored("FileInfo", "Path", id), "\\ZoroVoz\\Nacht.SPC\\Nacht.SPC");
  EXPECT_EQ(Stored("FileInfo", "DbFolderId", id), m_folder.c_str());
  EXPECT_EQ(Stored("FileInfo", "DbPhysicianId", id), "");
  CFileInfo* row = nullptr;
  ASSERT_EQ(m_db.GetFileInfo(id, row), 1);
  const double created = row->GetDateTimeCreated().GetValue();
  delete row;
  EXPECT_GE(created, started - 1) << "the time of the registration (stored to the second)";
  EXPECT_LE(created, ended + 1);
}

// Three creations: a few seconds on a loaded machine.
TEST_P(SpectralFileCatalogued, WhatTheCatalogueDoesNotKnowKeepsTheFileUnregistered) {
  // A patient row without number: the recording's patient is found, but no patient of its number.
  const std::string nameless = PatientWithDefaultFolder("").first;
  const struct Case {
    const char* what;
    bool catalogued;
    const char* owner;  // the recording row's owner, when not P-1
    Lines messages;     // of the create command
  } cases[] = {
      {"a recording the catalogue does not know", false, nullptr, {Text(5087)}},
      {"a patient number without patient row", true, nameless.c_str(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTraceView* view = Open(c.catalogued ? "P-1" : nullptr);
    ASSERT_NE(view, nullptr);
    if (c.owner)
      m_db.Execute("UPDATE FileInfo SET DbOwnerId = ? WHERE DbObjId = ?", 0,
                   {Ado::Value(c.owner), Ado::Value(m_recordingId.c_str())});
    listener.received = 0;
    if (!c.messages.empty()) uitest::AnswerMessageBox(IDOK);
    Command(view, 32953);
    ASSERT_TRUE(opened);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.messages);
    EXPECT_GT(Records(kTarget), 0) << "the file stays";
    CString id;
    EXPECT_EQ(m_db.GetDbFileId(kTarget, id), 0);
    EXPECT_FALSE(uitest::PumpUntil([&] { return listener.received > 0; }, 300)) << "nothing announced";
    Forget();
  }
  // Spectra is not told of a file its patient's number does not name.
  CTraceView* view = Open("P-1");
  ASSERT_NE(view, nullptr);
  m_db.Execute("UPDATE FileInfo SET DbOwnerId = ? WHERE DbObjId = ?", 0,
               {Ado::Value(nameless.c_str()), Ado::Value(m_recordingId.c_str())});
  Command(view, 32954);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_GT(Records(kTarget), 0);
  EXPECT_EQ(ViewerLog(), "") << "the spectral program is not started";
}

TEST_P(SpectralFileCatalogued, APatientNumberWithAQuotationMarkFindsOnlyThatPatient) {
  // The filter takes the number as a value: "P-1" OR "1"="1" would find every patient as text.
  const char* const number = "Q\" OR \"1\"=\"1";
  const std::string quoted = PatientWithDefaultFolder(number).first;
  CTraceView* view = Open(number);
  ASSERT_NE(view, nullptr);
  uitest::AnswerMessageBox(IDOK);
  Command(view, 32953);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{Text(5088)});
  CString id;
  ASSERT_EQ(m_db.GetDbFileId(kTarget, id), 1);
  EXPECT_EQ(Stored("FileInfo", "DbOwnerId", id), quoted.c_str());
}

// Starts the spectral program's stand-in and creates two files: a few seconds on a loaded machine.
TEST_P(SpectralFileCatalogued, SpectraReceivesTheNewFile) {
  // The stand-in lies in the program folder under the program's name; it reads the pair it is sent.
  ASSERT_TRUE(fs::exists(testsupport::BuildPath("lib/spectra")));
  for (const bool catalogued : {true, false}) {
    SCOPED_TRACE(catalogued ? "catalogued" : "not catalogued");
    CTraceView* view = Open(catalogued ? "P-1" : nullptr);
    ASSERT_NE(view, nullptr);
    listener.received = 0;
    const size_t before = ViewerLog().size();
    Command(view, 32954);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
    EXPECT_TRUE(uitest::PumpUntil([&] { return ViewerLog().find("records ", before) != std::string::npos; }, 30000))
        << ViewerLog();
    EXPECT_NE(ViewerLog().find(std::string("open ") + kTarget + "\n", before), std::string::npos) << ViewerLog();
    if (catalogued)
      EXPECT_TRUE(Announced());
    else
      EXPECT_FALSE(uitest::PumpUntil([&] { return listener.received > 0; }, 300)) << "nothing announced";
    Forget();
  }
}

TEST_P(SpectralFileCatalogued, APathTheCommandCannotCarryIsCreatedAndNotSent) {
  // A closing bracket would end the command early: the file is made and registered, the program not told.
  CTraceView* view = Open("P-1");
  ASSERT_NE(view, nullptr);
  uitest::AnswerMessageBox(IDOK);
  Command(view, 32954, "Nacht]2");
  ASSERT_TRUE(opened);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), Lines{"Cannot start Spectra program!"});
  EXPECT_GT(Records("X:\\ZoroVoz\\Nacht]2.SPC\\Nacht]2.SPC"), 0);
  EXPECT_TRUE(Announced());
  EXPECT_EQ(ViewerLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, SpectralFileCatalogued, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
