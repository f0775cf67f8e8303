// The backup dialog under the UI test driver, on both catalogue engines: the recordings on D: (volume
// "Quelle"), a target volume "Ziel" on E:, the free space from the platform's replaced query, and the
// remembered choices in the user's "KvDBase.Ini".
#include "archivist/storage/backupfilesdlg.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/savetomediadlg.h"
#include "archivist/testsupport/volumetest.h"
#include "commons/profile.h"
#include "dialoghelp.h"
#include "storagetest.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the dialog tests. SetUp lays out two recordings whose byte counts are known and puts
// the disk space query under the control of m_free; Run opens the dialog over them and lets a
// test's script operate it. Scripts collect what they see into local vectors, which the test
// compares once the dialog has closed.
class BackupDialog : public volumetest::VolumeTest {
 protected:
  BackupDialog() : VolumeTest("qm_backupdialog") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    MountSourceAndTarget(m_source, m_target, m_d, m_e);

    // A flat recording with its video beside it, and a folder-based one with a note in its folder and its
    // video in DV; both catalogued with a size of 1 byte.
    fs::create_directories(m_d + "/ZoroVoz/Ordner.SIG/DV");
    // The recordings are written through the mapped drive D:, the files beside them straight into
    // the folder behind it. Both end up in the same directories, which the sums further down rely
    // on.
    ASSERT_TRUE(storagetest::MakeNativeRecording("D:\\ZoroVoz\\Flach.SIG"));
    ASSERT_TRUE(storagetest::MakeNativeRecording("D:\\ZoroVoz\\Ordner.SIG\\Ordner.SIG"));
    testsupport::WriteBytes(m_d + "/ZoroVoz/Flach.MPG", std::string(3000, 'v'));
    testsupport::WriteBytes(m_d + "/ZoroVoz/Flach.MPX", std::string(40, 'x'));
    testsupport::WriteBytes(m_d + "/ZoroVoz/Ordner.SIG/Notiz.txt", std::string(100, 'n'));
    testsupport::WriteBytes(m_d + "/ZoroVoz/Ordner.SIG/DV/DV.MPG", std::string(5000, 'v'));
    testsupport::WriteBytes(m_d + "/ZoroVoz/Ordner.SIG/DV/DV.MPX", std::string(60, 'x'));
    // Another recording's files beside the flat one count for nothing.
    testsupport::WriteBytes(m_d + "/ZoroVoz/Fremd.SIG", std::string(7000, 'f'));
    // The order matters: index 0 is the flat recording and index 1 the folder-based one, both in
    // the list rows and when the stored sizes are checked.
    m_ids.Add(Insert("Flach", "\\ZoroVoz\\Flach.SIG").c_str());
    m_ids.Add(Insert("Ordner", "\\ZoroVoz\\Ordner.SIG\\Ordner.SIG").c_str());
    // The signal-file layer names the files in upper case.
    m_files = fs::file_size(m_d + "/ZoroVoz/FLACH.SIG") + fs::file_size(m_d + "/ZoroVoz/FLACH.STS") +
              fs::file_size(m_d + "/ZoroVoz/Ordner.SIG/ORDNER.SIG") + fs::file_size(m_d + "/ZoroVoz/Ordner.SIG/ORDNER.STS") +
              100;
    // The video part is 8100 bytes: the MPX files count along with the MPG files.
    m_videos = 3000 + 40 + 5000 + 60;

    m_free = 1u << 30;
    // The query reads m_free anew at each call, so a script can change the free space while the
    // dialog is open. It holds a pointer to this fixture, so TearDown has to remove it.
    platform::SetDiskSpaceQuery([this](const std::string&, platform::DiskSpace* space) -> DWORD {
      *space = {m_free, 1ULL << 40, m_free};
      return ERROR_SUCCESS;
    });
    // Whatever an earlier test left behind is dropped here, so that the check in TearDown reports
    // only dialogs of this test.
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    platform::SetDiskSpaceQuery({});
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }

  // Catalogues a recording on the source volume and returns its row id. The size of 1 byte differs
  // from the size on disk, so a test can tell whether the dialog took a size from the row or from
  // the file.
  std::string Insert(const char* description, const char* path) {
    CFileInfo file;
    file.SetFileDescription(description);
    file.SetFileType("SIG");
    file.SetFileSize(1);
    file.SetPath(path);
    file.SetDbVolumeId(m_source.c_str());
    file.SetStorageStatus(1);
    return InsertFile(file);
  }
  // Runs the dialog over the recordings with the script; its result. The dialog object lives until `after`
  // has looked at it.
  INT_PTR Run(int showStorageStatus, const std::function<void(uitest::DialogDriver&)>& script,
              const std::function<void(CBackupFilesDialog&)>& after = {}, LPCSTR title = "") {
    // A script may close the dialog itself by clicking a button. If it has not, the dialog is
    // ended with IDCANCEL, since DoModal would otherwise not return.
    uitest::OnDialog(IDD_BACKUPFILES, [script](uitest::DialogDriver& d) {
      script(d);
      if (CWnd::FromHandle(d.Handle())->ContinueModal()) d.End(IDCANCEL);
    });
    // The target given by the caller must not show through: the first test expects an empty field
    // when the remembered target is empty. The list m_ids is handed over itself, and unreadable
    // ids are gone from it afterwards.
    CBackupFilesDialog dialog(&m_db, "X: {Vom Aufrufer}", 1, m_ids, nullptr, showStorageStatus, title);
    const INT_PTR result = dialog.DoModal();
    if (after) after(dialog);
    return result;
  }
  // Tells whether the modal loop is still to go on. This turns false as soon as the dialog has
  // been ended, even while the script still runs and the window still exists.
  static bool IsOpen(uitest::DialogDriver& dialog) { return CWnd::FromHandle(dialog.Handle())->ContinueModal() != FALSE; }
  // The body of section "Backup" without carriage returns, or an empty string when the section is
  // missing. The heading with its line break is 9 characters long. From "[Backup]\nA=1\n[X]" the
  // next heading is found at 12, so 12 + 1 - 9 = 4 characters remain: "A=1\n", including its line
  // break.
  static std::string Section() {
    std::string text = KvDBaseText();
    std::erase(text, '\r');
    const size_t at = text.find("[Backup]\n");
    if (at == std::string::npos) return std::string();
    const size_t next = text.find("\n[", at);
    return text.substr(at + 9, next == std::string::npos ? std::string::npos : next + 1 - (at + 9));
  }

  std::string m_source, m_target, m_d, m_e;
  CStringArray m_ids;
  ULONGLONG m_files = 0, m_videos = 0;
  ULONGLONG m_free = 0;
};

TEST_P(BackupDialog, ARememberedTargetCountsOnlyWhileItsVolumeIsMounted) {
  struct Case {
    const char* remembered;
    const char* shown;
    const char* free;
    bool enabled;
  };
  // F: once held a volume; E: holds "Ziel" still.
  MapDevice("F");
  // A mapped drive without a volume gives the same picture as no remembered target: empty field,
  // free space "0" and OK disabled. The 1.00 GB is the 1 << 30 bytes set in SetUp.
  const Case cases[] = {{"F: {Weg}", "", "0", false}, {"E: {Ziel}", "E: {Ziel}", "1.00 GB", true}, {"", "", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    WriteKvDBase("Backup", "Default Media", c.remembered);
    std::vector<std::string> seen;
    std::vector<bool> enabled;
    std::vector<std::string> rows;
    Run(1, [&](uitest::DialogDriver& d) {
      seen = {static_cast<LPCSTR>(d.Text(IDC_BACKUP_TARGET)), static_cast<LPCSTR>(d.Text(IDC_BACKUP_FREESPACE)),
              static_cast<LPCSTR>(d.Caption())};
      // The button for the defaults stays disabled even with a valid target, because nothing has
      // been changed yet; the next test shows it becoming enabled after a click on the video box.
      enabled = {d.IsEnabled(IDOK), d.IsEnabled(IDC_BACKUP_VIDEO), d.IsEnabled(IDC_BACKUP_ASDEFAULT)};
      for (const CString& row : d.Items(IDC_BACKUP_FILELIST)) rows.push_back(static_cast<LPCSTR>(row));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{c.shown, c.free, "Sicherungskopie erstellen"}));
    EXPECT_EQ(enabled, (std::vector<bool>{c.enabled, c.enabled, false}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Flach\tQuelle", "Ordner\tQuelle"}));
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

// Ticks the video box and unticks it again, so the required size must go from m_files to m_files +
// 8100 and back. The rows' 1 byte per recording plays no part in it.
TEST_P(BackupDialog, TheRequiredSizeCountsTheRecordingsAndAsAskedTheirVideo) {
  WriteKvDBase("Backup", "Default Media", "E: {Ziel}");
  std::vector<std::string> required;
  std::vector<bool> asDefault;
  Run(1, [&](uitest::DialogDriver& d) {
    required.push_back(static_cast<LPCSTR>(d.Text(IDC_BACKUP_REQUIRED)));
    asDefault.push_back(d.IsEnabled(IDC_BACKUP_ASDEFAULT));
    d.Click(IDC_BACKUP_VIDEO);
    required.push_back(static_cast<LPCSTR>(d.Text(IDC_BACKUP_REQUIRED)));
    asDefault.push_back(d.IsEnabled(IDC_BACKUP_ASDEFAULT));
    d.Click(IDC_BACKUP_VIDEO);
    required.push_back(static_cast<LPCSTR>(d.Text(IDC_BACKUP_REQUIRED)));
  }, {}, "Nach der Aufnahme");
  EXPECT_EQ(required, (std::vector<std::string>{static_cast<LPCSTR>(KvtFormatFileSize(m_files)),
                                                static_cast<LPCSTR>(KvtFormatFileSize(m_files + m_videos)),
                                                static_cast<LPCSTR>(KvtFormatFileSize(m_files))}));
  EXPECT_EQ(asDefault, (std::vector<bool>{false, true}));
}

TEST_P(BackupDialog, AcceptingRemembersTheChoicesAndTheDefaultsComeFirst) {
  WriteKvDBase("Backup", "Last Media", "E: {Ziel}");
  const INT_PTR result = Run(
      1,
      [&](uitest::DialogDriver& d) {
        d.Click(IDC_BACKUP_VIDEO);
        d.Click(IDC_BACKUP_SOURCEASMASTER);
        d.Click(IDC_BACKUP_ASDEFAULT);
        d.Click(IDOK);
      },
      [](CBackupFilesDialog& dialog) {
        EXPECT_STREQ(dialog.GetVolume(), "E: {Ziel}");
        EXPECT_EQ(dialog.GetBackupVideoFiles(), 1);
        EXPECT_EQ(dialog.GetSetAsDefault(), 1);
        EXPECT_EQ(dialog.m_nUseAsMaster, 1);
      });
  EXPECT_EQ(result, IDOK);
  // Comparing the whole section also fixes the order of the keys: "Last Media" stood there before,
  // the others follow as they are written. The three default keys are there because the box for
  // the defaults was ticked.
  EXPECT_EQ(Section(),
            "Last Media=E: {Ziel}\nLast Save DV=1\nUse as Master=1\nDefault Media=E: {Ziel}\nDefault Save DV=1\n"
            "Default as Master=1\n");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Other last values: the defaults win. Cancel writes back the values read and leaves the defaults.
  WriteKvDBase("Backup", "Last Media", "D: {Quelle}");
  WriteKvDBase("Backup", "Last Save DV", "0");
  WriteKvDBase("Backup", "Use as Master", "0");
  std::vector<std::string> seen;
  EXPECT_EQ(Run(1,
                [&](uitest::DialogDriver& d) {
                  seen = {static_cast<LPCSTR>(d.Text(IDC_BACKUP_TARGET)),
                          std::to_string(d.CheckState(IDC_BACKUP_VIDEO)),
                          std::to_string(d.CheckState(IDC_BACKUP_SOURCEASMASTER))};
                  d.Click(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(seen, (std::vector<std::string>{"E: {Ziel}", "1", "1"}));
  // The text equals the one after the first run, so cancelling has replaced "D: {Quelle}" and both
  // zeros with the values the dialog took from the defaults.
  EXPECT_EQ(Section(),
            "Last Media=E: {Ziel}\nLast Save DV=1\nUse as Master=1\nDefault Media=E: {Ziel}\nDefault Save DV=1\n"
            "Default as Master=1\n");
}

// Opens the dialog once with the storage status and once without, and compares the two windows.
// The hidden master choice must still carry the profile's 1 through OK.
TEST_P(BackupDialog, WithoutTheStorageStatusTheMasterChoiceStaysTheProfiles) {
  WriteKvDBase("Backup", "Last Media", "E: {Ziel}");
  WriteKvDBase("Backup", "Use as Master", "1");
  CRect shown, hidden;
  std::vector<bool> visible;
  Run(1, [&](uitest::DialogDriver& d) {
    GetWindowRect(d.Handle(), &shown);
    visible.push_back(d.IsVisible(IDC_BACKUP_COPYASMASTER));
  });
  CRect group;
  int checked = -1;
  const INT_PTR result = Run(
      0,
      [&](uitest::DialogDriver& d) {
        GetWindowRect(d.Handle(), &hidden);
        GetWindowRect(GetDlgItem(d.Handle(), IDC_BACKUP_STATUSGROUP), &group);
        for (const int id : {IDC_BACKUP_COPYASMASTER, IDC_BACKUP_SOURCEASMASTER, IDC_BACKUP_STATUSGROUP})
          visible.push_back(d.IsVisible(id));
        checked = d.CheckState(IDC_BACKUP_SOURCEASMASTER);
        d.Click(IDOK);
      },
      [](CBackupFilesDialog& dialog) { EXPECT_EQ(dialog.m_nUseAsMaster, 1); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(visible, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_EQ(hidden.Width(), shown.Width());
  // The dialog ends above the group: lower by the group's height and its margin.
  EXPECT_GT(shown.Height() - hidden.Height(), group.Height());
  // With a group 50 pixels high, the dialog would have to be 51 to 69 pixels lower.
  EXPECT_LT(shown.Height() - hidden.Height(), group.Height() + 20);
}

TEST_P(BackupDialog, TargetsThatCannotTakeTheBackupAreRefused) {
  WriteKvDBase("Backup", "Last Media", "E: {Ziel}");
  std::vector<bool> open;
  std::vector<std::vector<std::string>> messages;
  std::vector<UINT> icons;
  const INT_PTR result = Run(1, [&](uitest::DialogDriver& d) {
    // One refused attempt: the answer is queued before the click, because the message box opens
    // inside it. Recorded are whether the dialog stayed open, the texts and the icons.
    auto refused = [&] {
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      open.push_back(IsOpen(d));
      const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
      std::vector<std::string> texts;
      for (const uitest::ShownMessageBox& box : shown) {
        texts.push_back(static_cast<LPCSTR>(box.text));
        icons.push_back(box.type & MB_ICONMASK);
      }
      messages.push_back(texts);
    };
    // The volume has left E: since the dialog opened.
    fs::rename(m_e + "/ZoroVoz/Volume.Inf", m_e + "/ZoroVoz/Volume.Away");
    refused();
    fs::rename(m_e + "/ZoroVoz/Volume.Away", m_e + "/ZoroVoz/Volume.Inf");
    // No target.
    d.SetText(IDC_BACKUP_TARGET, "");
    refused();
    // The recordings' own volume, chosen in the storage medium dialog.
    uitest::OnDialog(IDD_SAVETOMEDIA, [](uitest::DialogDriver& media) {
      const HWND list = GetDlgItem(media.Handle(), IDC_SAVETOMEDIA_LIST);
      RECT row{};
      ASSERT_NE(SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
      uitest::DoubleClick(list, POINT{row.left + 5, (row.top + row.bottom) / 2});
    });
    d.Click(IDC_BACKUP_BROWSE);
    EXPECT_STREQ(d.Text(IDC_BACKUP_TARGET), "D: {Quelle}");
    // OK is enabled for the source volume too; the refusal comes only with the click.
    EXPECT_TRUE(d.IsEnabled(IDOK));
    refused();
    // Too little space on E: for the recordings and their video.
    d.SetText(IDC_BACKUP_TARGET, "E: {Ziel}");
    d.Click(IDC_BACKUP_VIDEO);
    // One byte short is refused, an exact fit is accepted further down. The free space shown must
    // then be the new figure, so the refused attempt has refreshed it.
    m_free = m_files + m_videos - 1;
    refused();
    EXPECT_STREQ(d.Text(IDC_BACKUP_FREESPACE), KvtFormatFileSize(m_free));
    m_free = m_files + m_videos;
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true}));
  const std::string invalid = "Der ausgew\xE4hlte Zieldatentr\xE4ger ist ung\xFCltig!";
  EXPECT_EQ(messages, (std::vector<std::vector<std::string>>{
                          {invalid},
                          {invalid},
                          {"Einige Quelldateien befinden sich auf dem Zieldatentr\xE4ger. Datei kann nicht auf den "
                           "selben Datentr\xE4ger gesichert werden. Bitte w\xE4hlen Sie einen anderen Zieldatentr\xE4ger "
                           "aus."},
                          {"Nicht gen\xFCgend Speicherplatz vorhanden!"}}));
  EXPECT_EQ(icons, (std::vector<UINT>(4, MB_ICONERROR)));
}

// Run ends the dialog by cancelling, and the sizes are stored all the same: each row goes from 1
// byte to the size of its SIG file alone, without the status file.
TEST_P(BackupDialog, ClosingStoresTheSizesOnDisk) {
  // A recording that cannot be read leaves the list; the others are counted and, at the end, sized.
  m_ids.InsertAt(0, "no-such-file");
  uitest::AnswerMessageBox(IDYES);
  std::vector<std::string> rows;
  EXPECT_EQ(Run(1, [&](uitest::DialogDriver& d) {
              for (const CString& row : d.Items(IDC_BACKUP_FILELIST)) rows.push_back(static_cast<LPCSTR>(row));
            }),
            IDCANCEL);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{static_cast<LPCSTR>(ArchivistLoadString(23221))});
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_EQ(m_ids.GetSize(), 2);
  EXPECT_EQ(std::string(Stored("FileInfo", "FileSize", m_ids[0])),
            std::to_string(fs::file_size(m_d + "/ZoroVoz/FLACH.SIG")));
  EXPECT_EQ(std::string(Stored("FileInfo", "FileSize", m_ids[1])),
            std::to_string(fs::file_size(m_d + "/ZoroVoz/Ordner.SIG/ORDNER.SIG")));

  // None readable: the dialog ends at once, cancelled.
  CStringArray none;
  none.Add("no-such-file");
  uitest::AnswerMessageBox(IDOK);
  // Built without Run, as no script is needed: DoModal returns by itself after the message, and
  // the list it was given is empty afterwards.
  CBackupFilesDialog dialog(&m_db, "", 0, none, nullptr, 1, "");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Die Eingabedateien konnten nicht eingelesen werden!"});
  EXPECT_EQ(none.GetSize(), 0);
}

TEST_P(BackupDialog, ContextHelp) {
  const std::vector<ULONG_PTR> contexts = dialoghelp::Contexts(
      "x HS_ARCHIVIST_IDD_BACKUPFILES 61\n", {IDD_BACKUPFILES},
      [this] {
        CBackupFilesDialog dialog(&m_db, "", 0, m_ids, nullptr, 1, "");
        dialog.DoModal();
      },
      IDC_BACKUP_HELP);
  // The single map entry assigns 61 to the dialog, and both contexts collected must be that
  // number.
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{61, 61}));
}

CATTEST_ENGINES(BackupDialog);

}  // namespace
