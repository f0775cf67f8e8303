// The save dialog on its own (dialog 146): what "OK" checks and the settings it keeps. The drive X: is a
// folder of the test.
#include "tracescope/shell/saveasdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/testsupport/volumetest.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "helptest.h"
#include "saveastest.h"
#include "shelltest.h"
#include "standins/filetypes/registration.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture object, and with it a new folder behind X: and an empty message
// list. The user root and its profile lie outside the object, so SetUp and TearDown delete the
// profile; otherwise settings kept by one test would choose the starting mode and medium of the
// next.
class SaveAsDialog : public testing::Test {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // The user root comes first because the profile's path is built from KvtGetUserPath. ZoroVoz
  // must exist before a dialog opens, as the expected targets on X: lie in it. Taking the message
  // boxes at the end drops any recorded earlier, so a test sees only its own.
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    profile = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
    fs::remove(shelltest::Native(profile));
    fs::create_directories(drive / "ZoroVoz");
    volumetest::MapDeviceTo("X", drive.path());
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    volumetest::MapDeviceTo("X", "");
    fs::remove(shelltest::Native(profile));
  }
  // Runs the dialog over the source with the required size; the script acts, then "OK" is clicked and, when
  // the dialog is still open, Cancel. The dialog's result; `messages` receives the message boxes.
  INT_PTR Run(CSaveAsDlg& dialog, LPCSTR source, ULONGLONG required, const uitest::DialogScript& script) {
    return saveastest::RunDialog(dialog, source, required, script, messages);
  }
  // Opens the dialog over the source in "New Original"; the script then acts and the dialog is cancelled.
  void Look(LPCSTR source, const uitest::DialogScript& script) {
    // DoModal returns only when the dialog closes, so the script is registered before it and runs
    // while the dialog is open. The size of 1000 set here is the one SpaceBrowseAndHelp expects to
    // read back as the required space.
    CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
    dialog.SetSourcePath(source);
    dialog.SetSizes(1000, 0);
    uitest::OnDialog(CSaveAsDlg::IDD, [&](uitest::DialogDriver& d) {
      d.Click(CSaveAsDlg::kNewOriginal);
      script(d);
      // A script may already have closed the dialog; Cancel is clicked only while it still runs.
      if (dialog.ContinueModal()) d.Click(IDCANCEL);
    });
    dialog.DoModal();
    // Scripts that were never used are dropped, so they cannot act on a dialog opened by a later
    // call. The message texts of this run then replace those of the run before.
    uitest::ClearScripts();
    messages = uitest::TakeMessageBoxTexts();
  }
  fs::path OnDrive(const char* relative) const { return fs::path(drive.path()) / relative; }
  CString Setting(LPCSTR key) {
    CFileProfile ini;
    CString value = "<none>";
    if (ini.Open(profile, TRUE)) {
      ini.Read("Save As Dialog", key, value, "<none>");
      ini.Close();
    }
    return value;
  }

  CString profile;
  testsupport::TempFolder drive{"saveasdlg_x"};
  std::vector<std::string> messages;
};

TEST_F(SaveAsDialog, OkChecksTheMediumItsSpaceAndTheTarget) {
  // The flat source X:\Studien\ABC.SIG; its edited copy goes to X:\ZoroVoz\ABC.SIG\ABC.SIG.
  fs::create_directories(drive / "Studien");
  // Each row changes one condition against the first, which succeeds: a source without a drive
  // letter, a required size of 2^62 bytes that the drive cannot hold, or a target that is already
  // there. The last row shows that an edited copy asks with a different message than a new
  // original does.
  const struct Case {
    const char* what;
    const char* source;
    ULONGLONG required;
    int mode;          // the radio button clicked
    int copyStatus;    // 2338 or 2339 for "Edited"
    bool existing;     // the target exists
    UINT message;      // 0: none
    INT_PTR result;
  } cases[] = {
      {"a new original", "X:\\Studien\\ABC.SIG", 1000, CSaveAsDlg::kNewOriginal, 0, false, 0, IDOK},
      {"no medium", "/tmp/ABC.SIG", 1000, CSaveAsDlg::kNewOriginal, 0, false, 5071, IDCANCEL},
      {"no space", "X:\\Studien\\ABC.SIG", 1ULL << 62, CSaveAsDlg::kNewOriginal, 0, false, 5072, IDCANCEL},
      {"a new original that exists", "X:\\Studien\\ABC.SIG", 1000, CSaveAsDlg::kNewOriginal, 0, true, 5070, IDCANCEL},
      {"an edited copy that exists", "X:\\Studien\\ABC.SIG", 1000, CSaveAsDlg::kEdited, CSaveAsDlg::kMakeOriginalBackup,
       true, 61407, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A successful "OK" stores its choices, so the profile goes before each case, as does any
    // target left by the case before.
    fs::remove(shelltest::Native(profile));
    fs::remove_all(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG");
    if (c.existing) {
      fs::create_directories(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG");
      std::ofstream(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG" / "ABC.SIG") << "da";
    }
    CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
    const INT_PTR result = Run(dialog, c.source, c.required, [&](uitest::DialogDriver& d) {
      d.Click(c.mode);
      // Only a new original is given a name here; the edited copy takes its name from the source,
      // and both lead to X:\ZoroVoz\ABC.SIG\ABC.SIG.
      if (c.mode == CSaveAsDlg::kNewOriginal) d.SetText(CSaveAsDlg::kName, "ABC");
      if (c.copyStatus) d.Click(c.copyStatus);
    });
    // IDCANCEL means that "OK" was refused: the dialog stayed open and Run then cancelled it.
    EXPECT_EQ(result, c.result);
    if (c.message == 0) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.GetTargetPath(), "X:\\ZoroVoz\\ABC.SIG\\ABC.SIG");
    } else {
      // Stops the test before messages[0] would be read from an empty list. Only the first message
      // is compared, so a case may show more.
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], KvtLoadString(c.message));
    }
  }
}

TEST_F(SaveAsDialog, ReplacingTheRecordingIsConfirmedFirst) {
  // The question depends on where the source lies: 61371 when it is already in ZoroVoz, in its own
  // folder or flat, and 61418 when it comes from another folder. The lower-case path shows that
  // letter case does not matter for this.
  const struct Case {
    const char* source;
    UINT question;
  } cases[] = {{"X:\\ZoroVoz\\ABC.SIG\\ABC.SIG", 61371},
               {"x:\\zorovoz\\abc.sig", 61371},  // flat: replaced by its folder-based form
               {"X:\\Studien\\ABC.SIG", 61418}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // IDNO runs first and leaves the dialog open for Run to cancel; IDYES lets "OK" through. With
    // either answer exactly one box may appear.
    for (const int answer : {IDNO, IDYES}) {
      CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
      const INT_PTR result = Run(dialog, c.source, 1000, [&](uitest::DialogDriver& d) {
        // The answer is queued inside the script because Run clicks "OK" only after the script
        // returns, and that click raises the question.
        uitest::AnswerMessageBox(answer);
        d.Click(CSaveAsDlg::kEdited);
        d.Click(CSaveAsDlg::kDeleteOriginal);
      });
      EXPECT_EQ(result, answer == IDYES ? IDOK : IDCANCEL);
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], KvtLoadString(c.question));
      if (answer == IDYES) {
        EXPECT_TRUE(dialog.IsReplaceOriginal());
      }
    }
  }
}

TEST_F(SaveAsDialog, TheChoicesAreKeptForTheNextTime) {
  // A profile without "File Copy Status": the original is kept as a backup.
  std::ofstream(shelltest::Native(profile)) << "[Save As Dialog]\nDefault Media=X:\n";
  CSaveAsDlg first(nullptr, nullptr, nullptr, 0, 0, nullptr);
  // -1 is none of the button states, so the check below fails if the script never ran.
  int backupChecked = -1;
  ASSERT_EQ(Run(first, "X:\\Studien\\ABC.SIG", 1000,
                [&](uitest::DialogDriver& d) {
                  backupChecked = d.CheckState(CSaveAsDlg::kMakeOriginalBackup);
                  d.Click(CSaveAsDlg::kNewOriginal);
                  d.SetText(CSaveAsDlg::kName, "NEU");
                }),
            IDOK);
  EXPECT_EQ(backupChecked, BST_CHECKED);
  EXPECT_EQ(Setting("Default Media"), "X:");
  EXPECT_EQ(Setting("Create New Original"), "1");
  // The backup button was checked when the dialog opened, yet saving a new original stores 0 for
  // both the copy status and the backup.
  EXPECT_EQ(Setting("File Copy Status"), "0");
  EXPECT_EQ(Setting("File Backup"), "0");
  EXPECT_EQ(Setting("Created By Id"), "");
  EXPECT_EQ(Setting("Assign To Id"), "");
  // The next dialog opens in "New Original" on the medium kept.
  CSaveAsDlg second(nullptr, nullptr, nullptr, 0, 0, nullptr);
  int newOriginal = -1;
  CString media;
  // This source has no drive letter, so "X:" in the medium field can only come from the profile
  // the first dialog wrote.
  Run(second, "/tmp/ABC.SIG", 1000, [&](uitest::DialogDriver& d) {
    newOriginal = d.CheckState(CSaveAsDlg::kNewOriginal);
    media = d.Text(CSaveAsDlg::kMedia);
    d.SetText(CSaveAsDlg::kName, "NEU2");
  });
  EXPECT_EQ(newOriginal, BST_CHECKED);
  EXPECT_EQ(media, "X:");
  EXPECT_FALSE(second.IsEdited());
}

TEST_F(SaveAsDialog, ANewOriginalIsProposedTheFirstFreeName) {
  // A name counts as taken as soon as its .SIG folder exists, even if that folder is empty or
  // holds only a video. In the last row the file takes number 1 and the folder number 2, so 3 is
  // proposed.
  const struct Case {
    const char* what;
    const char* file;    // made on the drive before (none: nullptr)
    const char* folder;  // made on the drive before (none: nullptr)
    const char* proposed;
  } cases[] = {
      {"nothing there", nullptr, nullptr, "ABC_Selection1"},
      {"the first recording there", "ZoroVoz/ABC_Selection1.SIG/ABC_Selection1.SIG", nullptr, "ABC_Selection2"},
      {"only the first recording's folder there", "ZoroVoz/ABC_Selection1.SIG/Video/clip.avi", nullptr,
       "ABC_Selection2"},
      {"an empty folder of the first", nullptr, "ZoroVoz/ABC_Selection1.SIG", "ABC_Selection2"},
      {"the first two there", "ZoroVoz/ABC_Selection1.SIG/ABC_Selection1.SIG", "ZoroVoz/ABC_Selection2.SIG",
       "ABC_Selection3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(OnDrive("ZoroVoz"));
    fs::create_directories(OnDrive("ZoroVoz"));
    if (c.file) {
      // Opening a file for writing does not create its folders, so they are made first.
      fs::create_directories(OnDrive(c.file).parent_path());
      std::ofstream(OnDrive(c.file)) << "da";
    }
    if (c.folder) fs::create_directories(OnDrive(c.folder));
    // The paths below ZoroVoz are listed before and after the dialog; a name tried out by creating
    // a folder, or a leftover one removed, would make the lists differ.
    std::vector<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(OnDrive("ZoroVoz"))) before.push_back(entry.path());
    std::sort(before.begin(), before.end());  // a folder's listing keeps no order of its own
    CString proposed;
    bool okEnabled = false;
    Look("X:\\Studien\\ABC.SIG", [&](uitest::DialogDriver& d) {
      proposed = d.Text(CSaveAsDlg::kName);
      okEnabled = d.IsEnabled(IDOK);
    });
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(messages.empty());
    // Proposing made and deleted nothing on the medium.
    std::vector<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(OnDrive("ZoroVoz"))) after.push_back(entry.path());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

TEST_F(SaveAsDialog, ANameTooLongIsNotProposed) {
  // 54 characters and "_Selection1" make 65.
  const std::string source = "X:\\Studien\\" + std::string(54, 'L') + ".SIG";
  // Both start values differ from the expected ones, so the checks cannot pass unless the script
  // has read the dialog.
  CString proposed = "<unread>";
  bool okEnabled = true;
  Look(source.c_str(), [&](uitest::DialogDriver& d) {
    proposed = d.Text(CSaveAsDlg::kName);
    okEnabled = d.IsEnabled(IDOK);
  });
  EXPECT_EQ(proposed, "");
  EXPECT_FALSE(okEnabled);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "A New Original file name could not be automatically created\nbecause its number of characters "
                         "will exceed the maximum allowed.");
  // One character less still fits.
  Look(("X:\\Studien\\" + std::string(53, 'L') + ".SIG").c_str(),
       [&](uitest::DialogDriver& d) { proposed = d.Text(CSaveAsDlg::kName); });
  // 53 characters plus the 11 of "_Selection1" make 64, the longest name accepted.
  EXPECT_EQ(proposed, CString(std::string(53, 'L').c_str()) + "_Selection1");
  EXPECT_TRUE(messages.empty());
}

TEST_F(SaveAsDialog, TheFormatChoosesExtensionAndKind) {
  // All four built-in formats save into the same folder NEU.SIG; only the file's extension and the
  // kind change. Both EDF formats share kind 5 and differ in the extension alone.
  const struct Case {
    int format;
    const char* target;
    UINT kind;
  } cases[] = {{0, "X:\\ZoroVoz\\NEU.SIG\\NEU.SIG", 1},
               {1, "X:\\ZoroVoz\\NEU.SIG\\NEU.EEG", 2},
               {2, "X:\\ZoroVoz\\NEU.SIG\\NEU.rec", 5},
               {3, "X:\\ZoroVoz\\NEU.SIG\\NEU.edf", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
    ASSERT_EQ(Run(dialog, "X:\\Studien\\ABC.SIG", 1000,
                  [&](uitest::DialogDriver& d) {
                    d.Click(CSaveAsDlg::kNewOriginal);
                    d.SetText(CSaveAsDlg::kName, "NEU");
                    d.Select(CSaveAsDlg::kFormat, c.format);
                  }),
              IDOK);
    EXPECT_EQ(dialog.GetTargetPath(), c.target);
    EXPECT_EQ(dialog.GetFileType(), c.kind);
    // The cases share this folder, so it is removed to keep one case from meeting what another
    // left.
    fs::remove_all(OnDrive("ZoroVoz/NEU.SIG"));
  }
}

TEST_F(SaveAsDialog, TheFileTypeServerAddsItsFormats) {
  const std::vector<CString> builtIn{"Signal File (Quilmara)", "Eeg File (Tamberlo/Sentrel)",
                                     "EDF File (European Data Format)", "EDF+ File (European Data Format)"};
  // Opens a new dialog on each call, so the list reflects the server's registration and profile at
  // that moment.
  const auto offered = [&] {
    std::vector<CString> items;
    Look("X:\\Studien\\ABC.SIG", [&](uitest::DialogDriver& d) { items = d.Items(CSaveAsDlg::kFormat); });
    return items;
  };
  EXPECT_EQ(offered(), builtIn);
  // The program's thread is in an apartment (the application does it at start).
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  struct Uninitialize {
    ~Uninitialize() { CoUninitialize(); }
  } uninitialize;
  // Declared after Uninitialize and therefore destroyed before it: the server is unregistered and
  // unused libraries are freed while COM is still initialized. Both also run when an ASSERT leaves
  // the test early.
  struct Unregister {
    ~Unregister() {
      filetypes::CallServerExport("DllUnregisterServer");
      CoFreeUnusedLibraries();
    }
  } unregister;
  testsupport::TempFolder folder("saveasdlg_types");
  const std::string profile = folder.path() + "/types.ini";
  // This local profile belongs to the file type server and hides the fixture's member of the same
  // name. Of its four types two are expected in the list: the *.edf entry and the one marked 2 do
  // not appear, and the pattern *.m*x is shown as ".mx".
  std::ofstream(profile) << "[Formats]\n1=EDF|{a0bf55cd-e97e-11d1-bb8f-00001b4e6868}\n2=Other|x\n"
                            "[EDF]\n1=European Data Format|*.edf|0\n"
                            "[Other]\n1=Other Data|*.oth|0\n2=Annotations|*.ann|2\n3=Many|*.m*x|1\n";
  ASSERT_TRUE(filetypes::RegisterServer(profile));
  std::vector<CString> expected = builtIn;
  expected.push_back("Other Data (.oth)");
  expected.push_back("Many (.mx)");
  EXPECT_EQ(offered(), expected);
  // A type of the server saves with its extension and kind 5.
  CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
  ASSERT_EQ(Run(dialog, "X:\\Studien\\ABC.SIG", 1000,
                [&](uitest::DialogDriver& d) {
                  d.Click(CSaveAsDlg::kNewOriginal);
                  d.SetText(CSaveAsDlg::kName, "NEU");
                  // The built-in formats take indexes 0 to 3, so 4 is "Other Data", the first one
                  // from the server.
                  d.Select(CSaveAsDlg::kFormat, 4);
                }),
            IDOK);
  // Unlike the built-in formats, a server type is saved directly in ZoroVoz, without a folder of
  // its own.
  EXPECT_EQ(dialog.GetTargetPath(), "X:\\ZoroVoz\\NEU.oth");
  EXPECT_EQ(dialog.GetFileType(), 5u);
  // A server failing in the middle keeps what it listed before.
  std::ofstream(profile, std::ios::app) << "[Fail]\nCall=TypeNext\nAfter=3\n";
  expected.pop_back();
  EXPECT_EQ(offered(), expected);
}

TEST_F(SaveAsDialog, SpaceBrowseAndHelp) {
  // Without a medium there is no free space to show.
  CString free = "<unread>", required;
  Look("/tmp/ABC.SIG", [&](uitest::DialogDriver& d) { free = d.Text(CSaveAsDlg::kFreeSpace); });
  EXPECT_EQ(free, "");
  Look("X:\\Studien\\ABC.SIG", [&](uitest::DialogDriver& d) {
    free = d.Text(CSaveAsDlg::kFreeSpace);
    required = d.Text(CSaveAsDlg::kRequiredSpace);
  });
  EXPECT_FALSE(free.IsEmpty());
  EXPECT_EQ(required, KvtFormatFileSize(1000));

  // "&Browse" takes the medium the reader chooses and shows its free space.
  volumetest::WriteVolumeFile(drive.path(), "V-1", "Archiv");
  volumetest::SetDevices({"X"});
  CString media;
  // Emptied so that the check after browsing cannot pass on the value read from the dialog before.
  free.Empty();
  // The medium dialog opens inside the click on Browse, so its script must be registered before
  // Look starts. It picks the first entry, and X is the only device set.
  uitest::OnDialog(16600, [](uitest::DialogDriver& d) {
    d.Select(4001, 0);
    d.Click(IDOK);
  });
  Look("/tmp/ABC.SIG", [&](uitest::DialogDriver& d) {
    d.Click(CSaveAsDlg::kBrowse);
    media = d.Text(CSaveAsDlg::kMedia);
    free = d.Text(CSaveAsDlg::kFreeSpace);
  });
  // Storage.Ini lies in the user root, not in the test's folder, so it is deleted here to keep
  // later tests from finding it.
  DeleteFile(CString(KvtGetUserPath()) + "Storage.Ini");
  EXPECT_EQ(media, "X: {Archiv}");
  EXPECT_FALSE(free.IsEmpty());

  // The recorder must be in place before the dialog asks for help. The Help button and F1 each
  // count once, and the topic line given here maps the dialog's name to context 146.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_SAVEAS 146\n");
  Look("X:\\Studien\\ABC.SIG", [&](uitest::DialogDriver& d) {
    d.Click(CSaveAsDlg::kHelp);
    d.PressKey(VK_F1);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 146u);
}

}  // namespace
