// The storage device list dialog and its entry editor under the UI test driver, on the user's "Storage.Ini".
#include "archivist/storage/storagedevdlg.h"

#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/storagedevices.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "dialoghelp.h"
#include "storagetest.h"

namespace {

class StorageDeviceDialogs : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // Scripts and boxes are cleared afterwards, so that leftovers of an earlier test can neither
    // answer this one's dialogs nor be counted as its own.
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog that opened without a script fails the test. Tests that expect no dialog rely on
    // this and need no check of their own.
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    StorageTest::TearDown();
  }

  // "Storage.Ini" with these devices, the second one flagged as a jukebox.
  static void WriteDevices(const std::vector<const char*>& paths) {
    CStorageDevices devices;
    // A new CStorageDevices starts with what "Storage.Ini" holds, so the old entries go first.
    // Nothing is saved explicitly: the devices are in the file once this function has returned.
    devices.DeleteAll();
    for (const char* path : paths) devices.AddStorageDevice(path);
    // The index counts from 0 and the keys in the file from 1, so index 1 is "Jukebox2".
    if (paths.size() > 1) devices.SetStorageDeviceIsJukeboxAt(1, 1);
  }
  static std::string IniText() { return testsupport::ReadBytes(Native(UserFile("Storage.Ini"))); }
  static std::string Text(UINT id) { return static_cast<LPCSTR>(ArchivistLoadString(id)); }
  static std::vector<std::string> Strings(const std::vector<CString>& items) {
    std::vector<std::string> out;
    for (const CString& item : items) out.push_back(static_cast<LPCSTR>(item));
    return out;
  }
  // The edit dialog's next run: the entry typed, then OK (and Cancel when it stays open).
  static void TypeEntry(const char* text) {
    // The script keeps the pointer, not the characters, and runs later; the text has to live until
    // then, as a literal does.
    uitest::OnDialog(IDD_STORAGEDEVEDIT, [text](uitest::DialogDriver& d) {
      d.SetText(IDC_STORAGEDEV_PATH, text);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      // ContinueModal turns false once a button has ended the dialog. After a refused entry it is
      // still true, and without the Cancel the modal loop would not return.
      if (CWnd::FromHandle(d.Handle())->ContinueModal()) d.Click(IDCANCEL);
    });
  }
};

// An entry is cut back to its root: "E:\Daten\EEG" becomes "E:", and a share path ends behind the
// share name. Upper and lower case stay as typed. A server without a share or a letter without a
// colon is refused.
TEST_F(StorageDeviceDialogs, EntriesAreKeptAsTheirDriveOrShare) {
  struct Case {
    const char* typed;
    int result;
    const char* entry;  // after the dialog
    UINT message;       // 0 for none
  } cases[] = {
      {"E:\\Daten\\EEG", 1, "E:", 0},
      {"e:", 1, "e:", 0},
      {"\\\\srv\\share\\eeg", 1, "\\\\srv\\share", 0},
      {"\\\\srv\\share\\\\", 1, "\\\\srv\\share", 0},
      {"\\\\srv", 0, "alt", 23167},
      {"\\\\srv\\", 0, "alt", 23167},
      {"C", 0, "alt", 23167},
      {"", 0, "alt", 23332},
      {"\\\\\\\\", 0, "alt", 23167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CString shown;
    uitest::OnDialog(IDD_STORAGEDEVEDIT, [&](uitest::DialogDriver& d) {
      shown = d.Text(IDC_STORAGEDEV_PATH);
      d.SetText(IDC_STORAGEDEV_PATH, c.typed);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      if (CWnd::FromHandle(d.Handle())->ContinueModal()) d.Click(IDCANCEL);
    });
    CStorageDevEditDlg dialog;
    CString entry = "alt";
    EXPECT_EQ(dialog.EditPath(entry), c.result);
    // The entry is input and output. A refused text followed by Cancel leaves "alt", and the same
    // word seen in the field shows that the dialog starts from the value passed in.
    EXPECT_STREQ(entry, c.entry);
    EXPECT_STREQ(shown, "alt");
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    if (!c.message) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    // Compared with the loaded resource text, so a reworded message does not break the test; a
    // different message id does.
    EXPECT_EQ(std::string(boxes[0].text), Text(c.message));
    // The type also holds the button flags, hence the mask.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  }
}

TEST_F(StorageDeviceDialogs, TheBrowserGivesTheMappedDriveOfTheChosenFolder) {
  MapDrive("E", "disk_e");
  MapShare("srv\\share", "disk_share");
  struct Case {
    std::string folder;
    const char* shown;
    UINT message;
  } cases[] = {
      {Folder("disk_e/Daten/EEG"), "E:", 0},
      {Folder("disk_share/eeg"), "\\\\srv\\share", 0},
      {Folder("elsewhere"), "", 23167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    uitest::DialogDriver::Request asked;
    // The browser opens inside the click on the browse button, so its script has to be registered
    // before the edit dialog runs.
    uitest::OnDialog(FOLDERDLGORD, [&](uitest::DialogDriver& browser) {
      // The request is kept for the checks on title and flags, which follow when both dialogs are
      // closed.
      asked = browser.Asked();
      browser.AnswerPath(c.folder.c_str());
    });
    CString shown;
    uitest::OnDialog(IDD_STORAGEDEVEDIT, [&](uitest::DialogDriver& d) {
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDC_STORAGEDEV_BROWSE);
      shown = d.Text(IDC_STORAGEDEV_PATH);
      d.Click(IDOK);
      if (CWnd::FromHandle(d.Handle())->ContinueModal()) d.Click(IDCANCEL);
    });
    CStorageDevEditDlg dialog;
    CString entry;
    EXPECT_EQ(dialog.EditPath(entry), c.message ? 0 : 1);
    EXPECT_STREQ(shown, c.shown);
    // In the refused case this compares with "", the value the entry began with.
    EXPECT_STREQ(entry, c.shown);
    EXPECT_EQ(std::string(asked.title), Text(23214));
    EXPECT_EQ(asked.flags, 0u);
    // Without a drive, OK then refuses the empty field too.
    const std::vector<std::string> refused{Text(23167), Text(23332)};
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.message ? refused : std::vector<std::string>());
  }
}

TEST_F(StorageDeviceDialogs, TheListIsEditedAndWrittenOnOK) {
  WriteDevices({"E:", "\\\\srv\\share", "F:"});
  // Makes sure the flag is there before the dialog runs, as its absence is checked at the end. The
  // default -1 tells a missing key from a stored 0.
  ASSERT_EQ(GetPrivateProfileInt("Quilmara Paths", "Jukebox2", -1, UserFile("Storage.Ini")), 1);
  std::vector<std::vector<std::string>> lines;
  std::vector<int> selections;
  uitest::OnDialog(IDD_STORAGEDEVICE, [&](uitest::DialogDriver& d) {
    // Records the lines and the selection after each step; the whole course is compared once the
    // dialog has closed.
    auto note = [&] {
      lines.push_back(Strings(d.Items(IDC_STORAGEDEV_LIST)));
      selections.push_back(d.Selection(IDC_STORAGEDEV_LIST));
    };
    note();
    TypeEntry("\\\\SRV\\Share\\eeg");  // held already, in another case
    d.Click(IDC_STORAGEDEV_ADD);
    note();
    TypeEntry("G:\\Daten");
    d.Click(IDC_STORAGEDEV_ADD);
    note();
    d.Select(IDC_STORAGEDEV_LIST, 0);
    // Each script serves one run of the edit dialog, so it is registered anew before each click
    // that opens it.
    TypeEntry("H:");
    d.Click(IDC_STORAGEDEV_EDIT);
    note();
    d.Click(IDC_STORAGEDEV_DELETE);  // the selected first line
    note();
    d.Select(IDC_STORAGEDEV_LIST, 2);
    d.Click(IDC_STORAGEDEV_DELETE);  // the last line
    note();
    d.Click(IDOK);
  });
  CStorageDevDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const std::vector<std::vector<std::string>> expected{
      {"E:", "\\\\srv\\share", "F:"},       {"E:", "\\\\srv\\share", "F:"},
      {"E:", "\\\\srv\\share", "F:", "G:"}, {"H:", "\\\\srv\\share", "F:", "G:"},
      {"\\\\srv\\share", "F:", "G:"},       {"\\\\srv\\share", "F:"},
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(selections, (std::vector<int>{-1, 1, 3, 0, 0, 1}));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  CStorageDevices written;
  ASSERT_EQ(written.GetNumStorageDevices(), 2u);
  EXPECT_STREQ(written.GetStorageDevicePathAt(0), "\\\\srv\\share");
  EXPECT_STREQ(written.GetStorageDevicePathAt(1), "F:");
  EXPECT_EQ(GetPrivateProfileInt("Quilmara Paths", "Updated", 0, UserFile("Storage.Ini")), 1);
  // The share was flagged under "Jukebox2" and is now the first entry. Both keys have to be
  // present with 0, since a missing one would read as -1.
  for (LPCSTR key : {"Jukebox1", "Jukebox2"})
    EXPECT_EQ(GetPrivateProfileInt("Quilmara Paths", key, -1, UserFile("Storage.Ini")), 0) << key;
}

TEST_F(StorageDeviceDialogs, CancelLeavesTheListAsItWasAndTheOnlyLineGoesWithoutSelection) {
  WriteDevices({"E:"});
  const std::string before = IniText();
  // Both start with values the checks below reject, so the test cannot pass when the script did
  // not run.
  int selection = 0;
  std::vector<CString> left{"x"};
  uitest::OnDialog(IDD_STORAGEDEVICE, [&](uitest::DialogDriver& d) {
    d.Click(IDC_STORAGEDEV_DELETE);  // nothing selected: nothing happens
    // No script for the edit dialog is registered yet; if it opened without a selection, TearDown
    // would report it.
    d.Click(IDC_STORAGEDEV_EDIT);
    d.Select(IDC_STORAGEDEV_LIST, 0);
    d.Click(IDC_STORAGEDEV_DELETE);
    left = d.Items(IDC_STORAGEDEV_LIST);
    selection = d.Selection(IDC_STORAGEDEV_LIST);
    TypeEntry("G:");
    d.Click(IDC_STORAGEDEV_ADD);
    d.Click(IDCANCEL);
  });
  CStorageDevDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(selection, -1);
  // One line was deleted and one added before Cancel, yet the file is the same byte for byte:
  // changes stay in the dialog until OK.
  EXPECT_EQ(IniText(), before);
}

TEST_F(StorageDeviceDialogs, HelpButtonAndF1OpenTheDialogsTopics) {
  const std::vector<ULONG_PTR> contexts = dialoghelp::Contexts(
      "x HS_ARCHIVIST_IDD_STORAGEDEVICE 61\nx HS_ARCHIVIST_IDD_STORAGEDEVEDIT 62\n",
      {IDD_STORAGEDEVICE, IDD_STORAGEDEVEDIT}, [] {
        CStorageDevDlg().DoModal();
        CString entry;
        CStorageDevEditDlg().EditPath(entry);
      });
  // Each dialog yields its number from the map text twice, once for the help button and once for
  // F1, in the order in which the lambda opens them.
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{61, 61, 62, 62}));
}

}  // namespace
