// The save dialog on its own (dialog 146): what "OK" checks and the settings it keeps. The drive X: is a
// folder of the test.
#include "tracescope/shell/saveasdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/testsupport/volumetest.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

class SaveAsDialog : public testing::Test {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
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
    dialog.SetSourcePath(source);
    dialog.SetSizes(required, 0);
    uitest::OnDialog(CSaveAsDlg::IDD, [&](uitest::DialogDriver& d) {
      script(d);
      d.Click(IDOK);
      // A refused "OK" keeps the dialog; the reader then cancels.
      if (dialog.ContinueModal()) d.Click(IDCANCEL);
    });
    const INT_PTR result = dialog.DoModal();
    uitest::ClearScripts();
    messages = uitest::TakeMessageBoxTexts();
    return result;
  }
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
    fs::remove(shelltest::Native(profile));
    fs::remove_all(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG");
    if (c.existing) {
      fs::create_directories(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG");
      std::ofstream(fs::path(drive.path()) / "ZoroVoz" / "ABC.SIG" / "ABC.SIG") << "da";
    }
    CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
    const INT_PTR result = Run(dialog, c.source, c.required, [&](uitest::DialogDriver& d) {
      d.Click(c.mode);
      if (c.mode == CSaveAsDlg::kNewOriginal) d.SetText(CSaveAsDlg::kName, "ABC");
      if (c.copyStatus) d.Click(c.copyStatus);
    });
    EXPECT_EQ(result, c.result);
    if (c.message == 0) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.GetTargetPath(), "X:\\ZoroVoz\\ABC.SIG\\ABC.SIG");
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], KvtLoadString(c.message));
    }
  }
}

TEST_F(SaveAsDialog, ReplacingTheRecordingIsConfirmedFirst) {
  const struct Case {
    const char* source;
    UINT question;
  } cases[] = {{"X:\\ZoroVoz\\ABC.SIG\\ABC.SIG", 61371},
               {"x:\\zorovoz\\abc.sig", 61371},  // flat: replaced by its folder-based form
               {"X:\\Studien\\ABC.SIG", 61418}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (const int answer : {IDNO, IDYES}) {
      CSaveAsDlg dialog(nullptr, nullptr, nullptr, 0, 0, nullptr);
      const INT_PTR result = Run(dialog, c.source, 1000, [&](uitest::DialogDriver& d) {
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
  EXPECT_EQ(Setting("File Copy Status"), "0");
  EXPECT_EQ(Setting("File Backup"), "0");
  EXPECT_EQ(Setting("Created By Id"), "");
  EXPECT_EQ(Setting("Assign To Id"), "");
  // The next dialog opens in "New Original" on the medium kept.
  CSaveAsDlg second(nullptr, nullptr, nullptr, 0, 0, nullptr);
  int newOriginal = -1;
  CString media;
  Run(second, "/tmp/ABC.SIG", 1000, [&](uitest::DialogDriver& d) {
    newOriginal = d.CheckState(CSaveAsDlg::kNewOriginal);
    media = d.Text(CSaveAsDlg::kMedia);
    d.SetText(CSaveAsDlg::kName, "NEU2");
  });
  EXPECT_EQ(newOriginal, BST_CHECKED);
  EXPECT_EQ(media, "X:");
  EXPECT_FALSE(second.IsEdited());
}

}  // namespace
