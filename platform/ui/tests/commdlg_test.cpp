// The common dialogs: file open and save, colour and the folder browser, answered through the test driver.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "resources/frames.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

// Label and pattern alternate, parted by bars, and a double bar ends the list. This one holds a
// single pair, so the dialog's filter box shows one entry.
const char kGroupFilter[] = "Group Template Files (*.GRF)|*.GRF||";

// Gives each test its own folder with four files and a subfolder. Since every dialog starts there,
// the names expected below follow from what SetUp creates.
class CommonDialogTest : public ClockedUiTest {
 protected:
  void SetUp() override {
    ClockedUiTest::SetUp();
    // The names probe the filter *.GRF: a.GRF and b.grf differ only in case and both match, c.txt
    // has another extension, and d.grf.bak has the wanted one but not at its end. Each stream is a
    // temporary that closes with its statement, so the file is complete before a dialog lists it.
    for (const char* name : {"a.GRF", "b.grf", "c.txt", "d.grf.bak"}) std::ofstream(folder.path() + "/" + name) << "x";
    std::filesystem::create_directory(folder.path() + "/sub");
  }
  void TearDown() override {
    // Dialogs nobody expected are reported before the scripts go, and clearing the scripts keeps
    // an unused answer from reaching a dialog of the next test.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    ClockedUiTest::TearDown();
  }
  // Joins with a forward slash. The tests compare paths as text, so a dialog has to return the
  // same separators.
  CString Path(const char* name) const { return CString((folder.path() + "/" + name).c_str()); }

  // As a member it is constructed before SetUp runs and destroyed after TearDown, so the folder
  // object outlives the dialogs that the test bodies create.
  testsupport::TempFolder folder{"commdlg_test"};
};

TEST_F(CommonDialogTest, FileDialogListsWhatTheFilterMatchesWithoutCaseAndReportsTheRequest) {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR, kGroupFilter);
  dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
  dialog.m_ofn.lpstrTitle = "Gruppenvorlage laden";
  uitest::DialogDriver::Request asked;
  std::vector<CString> listed;
  // The script has to be in place before DoModal, which returns only after the dialog has ended.
  // It runs while the dialog is open and copies what it sees into locals, which the test compares
  // afterwards.
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked();
    listed = d.Items(lst1);
    EXPECT_EQ(d.Items(cmb1), std::vector<CString>{"Group Template Files (*.GRF)"});
    // OFN_HIDEREADONLY takes the read-only check box away; a dialog without that flag shows it, as
    // the name check test below expects.
    EXPECT_FALSE(d.IsVisible(chx1));
    d.AnswerPath("b.grf");
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(asked.kind, static_cast<UINT>(FILEOPENORD));
  EXPECT_TRUE(asked.open);
  EXPECT_EQ(asked.title, "Gruppenvorlage laden");
  EXPECT_EQ(asked.filter, "Group Template Files (*.GRF)|*.GRF");
  EXPECT_EQ(asked.folder, CString(folder.path().c_str()));
  // Only two flags are compared, so other bits in the request do not matter here.
  EXPECT_EQ(asked.flags & (OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR), static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR));
  // The parent and the subfolders come first, in brackets and whatever the filter says. The files
  // that match follow with their own spelling.
  EXPECT_EQ(listed, (std::vector<CString>{"[..]", "[sub]", "a.GRF", "b.grf"}));
  // The typed name was relative; the result is the full path in the initial folder.
  EXPECT_EQ(dialog.GetPathName(), Path("b.grf"));
}

TEST_F(CommonDialogTest, FileDialogCompletesTheNameAndSplitsIt) {
  struct Case {
    const char* defExt;
    const char* typed;
    const char* path;
    const char* name;
    const char* ext;
    const char* title;
  };
  // The default extension works with or without its dot: "x" becomes "x.SIG" either way. A typed
  // extension is kept, so "y.eeg" does not turn into "y.eeg.SIG". Without a default nothing is
  // added, and "sub/../z" is reduced to "z" in the initial folder. The extension is reported
  // without its dot and the title without the extension.
  const Case cases[] = {
      {".SIG", "x", "x.SIG", "x.SIG", "SIG", "x"},
      {"SIG", "x", "x.SIG", "x.SIG", "SIG", "x"},
      {".SIG", "y.eeg", "y.eeg", "y.eeg", "eeg", "y"},
      {nullptr, "sub/../z", "z", "z", "", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CFileDialog dialog(FALSE, c.defExt, nullptr, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                       "*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL/BMSI/NK)|*.EEG|");
    dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) { d.AnswerPath(c.typed); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), Path(c.path));
    EXPECT_EQ(dialog.GetFileName(), c.name);
    EXPECT_EQ(dialog.GetFileExt(), c.ext);
    EXPECT_EQ(dialog.GetFileTitle(), c.title);
  }
}

// A file dialog whose check refuses the first name it is given.
class CheckingFileDialog : public CFileDialog {
 public:
  CheckingFileDialog() : CFileDialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, kGroupFilter) {}
  // A nonzero result refuses the name. The counter goes up before it is compared, so the first
  // call returns TRUE (1 == 1) and the second returns FALSE (2 == 1), which lets the dialog close.
  BOOL OnFileNameOK() override { return ++checks == 1; }
  int checks = 0;
};

// Runs once with the read-only box ticked and once without, so that GetReadOnlyPref is seen to
// follow the box and not a fixed value.
TEST_F(CommonDialogTest, FileNameCheckKeepsTheDialogOpenAndReadOnlyChoiceComesBack) {
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    CheckingFileDialog dialog;
    dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
      EXPECT_TRUE(d.IsVisible(chx1));
      if (readOnly) d.Click(chx1);
      // Answering is an attempt to finish, so it runs the name check. The check refuses, the modal
      // loop goes on, and the name stays entered; a plain OK is then enough for the second
      // attempt.
      d.AnswerPath("a.GRF");
      EXPECT_TRUE(dialog.ContinueModal());
      EXPECT_EQ(dialog.checks, 1);
      d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // One check for each attempt: the refused answer and the accepted OK.
    EXPECT_EQ(dialog.checks, 2);
    EXPECT_EQ(dialog.GetReadOnlyPref(), readOnly ? TRUE : FALSE);
  }
}

TEST_F(CommonDialogTest, FileDialogChecksTheNameAgainstItsFlags) {
  // Opening a missing file is refused; saving over an existing one asks first.
  CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR, kGroupFilter);
  open.m_ofn.lpstrInitialDir = folder.path().c_str();
  // The answer is queued first because the message box opens inside AnswerPath, where the script
  // cannot step in to press a button.
  uitest::AnswerMessageBox(IDOK);
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    d.AnswerPath("fehlt.GRF");
    EXPECT_TRUE(open.ContinueModal());
    // The refused name leaves the dialog open, so the script has to end it or DoModal would not
    // return.
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Path("fehlt.GRF") + "\nDie Datei wurde nicht gefunden.");

  CFileDialog save(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, kGroupFilter);
  save.m_ofn.lpstrInitialDir = folder.path().c_str();
  // The answers are used in order. No to the first overwrite question keeps the dialog open; the
  // OK that follows asks again about the same name, and Yes lets it through.
  uitest::AnswerMessageBox(IDNO);
  uitest::AnswerMessageBox(IDYES);
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    d.AnswerPath("a.GRF");
    EXPECT_TRUE(save.ContinueModal());
    d.Click(IDOK);
  });
  EXPECT_EQ(save.DoModal(), IDOK);
  // Taking the boxes also empties the record, so the box of the open dialog above is not counted
  // again: two questions, not three.
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 2u);

  // A folder that does not exist is refused where the path must exist.
  CFileDialog into(FALSE, nullptr, nullptr, OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, kGroupFilter);
  into.m_ofn.lpstrInitialDir = folder.path().c_str();
  uitest::AnswerMessageBox(IDOK);
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    d.AnswerPath("fehlt/x.GRF");
    EXPECT_TRUE(into.ContinueModal());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(into.DoModal(), IDCANCEL);
  boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The message names the missing folder alone, without the file x.GRF that was typed behind it.
  EXPECT_EQ(boxes[0].text, Path("fehlt") + "\nDer Pfad ist nicht vorhanden.");
}

TEST_F(CommonDialogTest, ChosenFileBecomesTheCurrentFolderUnlessAskedNotTo) {
  char before[MAX_PATH * 4];
  ASSERT_GT(GetCurrentDirectory(sizeof before, before), 0u);
  // The order matters: the run with OFN_NOCHANGEDIR expects the folder that was current before the
  // test, which the run without the flag then replaces with "sub".
  for (const DWORD flags : {DWORD{OFN_NOCHANGEDIR}, DWORD{0}}) {
    CFileDialog dialog(TRUE, nullptr, nullptr, flags, kGroupFilter);
    dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
    // new.GRF does not exist, yet it is accepted because neither run sets OFN_FILEMUSTEXIST.
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) { d.AnswerPath("sub/new.GRF"); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    char now[MAX_PATH * 4];
    GetCurrentDirectory(sizeof now, now);
    EXPECT_EQ(CString(now), flags ? CString(before) : Path("sub"));
  }
  // The current folder belongs to the whole process, so it is put back for the tests that follow
  // and no longer points into the temporary folder.
  SetCurrentDirectory(before);
}

TEST_F(CommonDialogTest, DocumentFileNamePromptOffersTheTemplatesFilterAndExtension) {
  CWinApp app("Befundung");
  auto* documents = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd),
                                          RUNTIME_CLASS(CView));
  app.AddDocTemplate(documents);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    CString name = Path("Bericht");
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      EXPECT_EQ(d.Text(edt1), "Bericht");
      if (cancel) {
        d.Click(IDCANCEL);
      } else {
        d.AnswerPath("Nacht");
      }
    });
    // The name goes in and out. "Bericht" with its path is split into the start folder and the
    // text of the name field. On OK the full new path comes back with the template's extension, so
    // "Nacht" gives "Nacht.sig"; on cancel the string keeps its old value.
    EXPECT_EQ(app.DoPromptFileName(name, 0, OFN_NOCHANGEDIR, FALSE, documents), cancel ? FALSE : TRUE);
    EXPECT_EQ(asked.filter, "Signaldateien (*.sig)|*.sig|Alle Dateien (*.*)|*.*");
    EXPECT_EQ(asked.folder, CString(folder.path().c_str()));
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(name, cancel ? Path("Bericht") : Path("Nacht.sig"));
  }
}

// Passes the window from the dialog to the timer procedure, whose parameters leave no room for a
// pointer of the caller's.
HWND g_openDialog = nullptr;
// A timer repeats until it is killed, so it is stopped before anything else. It was set without a
// window, which is why the id passed in is the one that names it. The close request is sent, not
// posted, so the dialog has handled it when the call returns.
void CloseOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  ::SendMessage(g_openDialog, WM_CLOSE, 0, 0);
}

// Records its window when it opens, as a program does so that a remote command can close it.
class RegisteringFileDialog : public CFileDialog {
 public:
  RegisteringFileDialog() : CFileDialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, kGroupFilter) {}
  BOOL OnInitDialog() override {
    // The base class sets the dialog up first; the handle is published after that.
    CFileDialog::OnInitDialog();
    g_openDialog = m_hWnd;
    return TRUE;
  }
};

TEST_F(CommonDialogTest, CloseRequestFromATimerCancelsAnOpenFileDialog) {
  RegisteringFileDialog dialog;
  // Cleared so that the last check proves this dialog registered itself.
  g_openDialog = nullptr;
  // Without a window the requested id 0 is ignored and the system returns a new one; zero would
  // mean failure.
  ASSERT_NE(::SetTimer(nullptr, 0, 100, &CloseOpenDialog), 0u);
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(g_openDialog, d.Handle());
    // Moves the fixture's clock by exactly the timer's interval, so the test need not wait. The
    // timer procedure still needs the message loop, hence the pumping until the dialog has ended.
    clock.Advance(100);
    uitest::PumpUntil([&] { return !dialog.ContinueModal(); });
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(g_openDialog, nullptr);
}

// A colour dialog that ends as cancelled on the suite's private close message.
class ClosingColorDialog : public CColorDialog {
 public:
  ClosingColorDialog() : CColorDialog(RGB(0, 99, 165), CC_RGBINIT | CC_FULLOPEN) {}
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM) {
    EndDialog(IDCANCEL);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// The number has to equal the one the test sends, or the message passes the handler by and the
// dialog stays open.
BEGIN_MESSAGE_MAP(ClosingColorDialog, CColorDialog)
  ON_MESSAGE(WM_USER + 197, OnPrivateClose)
END_MESSAGE_MAP()

TEST_F(CommonDialogTest, ColorDialogStartsWithTheGivenColourAndReturnsTheChosenOne) {
  struct Case {
    COLORREF initial;
    DWORD flags;
    bool answer;  // the driver picks RGB(10, 20, 30); otherwise OK as it stands
    COLORREF result;
  };
  // The first case returns the initial colour unchanged and the second the picked one. The third
  // leaves out CC_RGBINIT, so the given colour is ignored and the dialog starts at black.
  const Case cases[] = {
      {RGB(0, 99, 165), CC_RGBINIT | CC_FULLOPEN, false, RGB(0, 99, 165)},
      {RGB(0, 99, 165), CC_RGBINIT, true, RGB(10, 20, 30)},
      {RGB(0, 99, 165), 0, false, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    CColorDialog dialog(c.initial, c.flags);
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      if (c.answer) {
        d.AnswerColor(RGB(10, 20, 30));
      } else {
        d.Click(IDOK);
      }
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), c.result);
    EXPECT_EQ(asked.kind, static_cast<UINT>(COLORDLGORD));
    EXPECT_EQ(asked.flags, c.flags);
  }
}

TEST_F(CommonDialogTest, ColorDialogEndsCancelledOnAPrivateMessageAndKeepsCustomColours) {
  ClosingColorDialog closing;
  uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
    // Adding puts the dialog's current colour, still the initial RGB(0, 99, 165), into the first
    // custom slot. It stays there although the dialog is then cancelled.
    d.Click(COLOR_ADD);
    ::SendMessage(d.Handle(), WM_USER + 197, 0, 0);
  });
  EXPECT_EQ(closing.DoModal(), IDCANCEL);
  // The colour added went to the process's custom colours, which the next dialog lists.
  std::vector<CString> custom;
  CColorDialog next;
  uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
    custom = d.Items(lst1);
    // Selecting an entry makes it the current colour, so OK returns it although this dialog was
    // given no colour of its own.
    d.Select(lst1, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(next.DoModal(), IDOK);
  ASSERT_EQ(custom.size(), 16u);
  EXPECT_EQ(custom[0], "0, 99, 165");
  EXPECT_EQ(next.GetColor(), RGB(0, 99, 165));
  // The custom colours outlive the dialogs, so the slot is set to white to keep the added colour
  // out of later tests.
  CColorDialog::GetSavedCustomColors()[0] = RGB(255, 255, 255);
}

int StartInFolder(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  // The selection can be set once the browser reports that it is initialised. TRUE says that data
  // is a path string and not an item list; data is the lParam of the BROWSEINFO.
  if (message == BFFM_INITIALIZED) ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
  return 0;
}

TEST_F(CommonDialogTest, FolderBrowserReturnsTheChosenFolderOrNothing) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    char name[MAX_PATH] = "";
    BROWSEINFO info;
    info.lpszTitle = "Archivordner w\xE4hlen";
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    info.pszDisplayName = name;
    // lParam carries only a pointer, so the string is held in a local that lives until the browser
    // has returned.
    const std::string start = folder.path();
    info.lpfn = &StartInFolder;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(FOLDERDLGORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      if (cancel) {
        d.Click(IDCANCEL);
      } else {
        d.AnswerPath(Path("sub"));
      }
    });
    LPITEMIDLIST list = SHBrowseForFolder(&info);
    EXPECT_EQ(asked.kind, static_cast<UINT>(FOLDERDLGORD));
    EXPECT_EQ(asked.title, "Archivordner w\xE4hlen");
    EXPECT_EQ(asked.flags, static_cast<DWORD>(BIF_NEWDIALOGSTYLE));
    // Nothing but the callback names this folder, so a match shows that its selection was applied
    // before the script ran.
    EXPECT_EQ(asked.folder, CString(start.c_str()));
    if (cancel) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = "";
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(CString(path), Path("sub"));
    // The display name is the last part of the path only.
    EXPECT_STREQ(name, "sub");
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &allocator), S_OK);
    // The caller owns the returned list and frees it with the task allocator. After a cancel there
    // is no list, and the loop has already moved on.
    allocator->Free(list);
  }
}

TEST(ItemIdList, PathIsReadOnlyWhenItEndsInsideTheItem) {
  struct Case {
    std::vector<BYTE> bytes;
    bool ok;
  };
  // An item starts with its size in two bytes, low byte first, which counts those two bytes as
  // well; a size of zero ends the list. In the first case 5 covers the size, '/', 'a' and the
  // closing null. With 4 the null lies outside the item, so no path may be read.
  const Case cases[] = {
      {{5, 0, '/', 'a', 0, 0, 0}, true},
      {{4, 0, '/', 'a', 0, 0}, false},  // the text runs past the item
      {{2, 0, 0, 0}, false},             // an empty item
      {{0, 0}, false},                   // the empty list
  };
  for (const Case& c : cases) {
    char path[MAX_PATH] = "";
    EXPECT_EQ(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(c.bytes.data()), path), c.ok ? TRUE : FALSE);
  }
  EXPECT_EQ(CoGetMalloc(0, nullptr), E_INVALIDARG);
}

}  // namespace
