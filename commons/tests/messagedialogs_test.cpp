/*
 * Drives the message box, the progress box, the wait notes and the free-space functions through
 * real windows. Modal boxes are handled by a script registered before DoModal, which inspects the
 * dialog and then closes it; modeless ones are examined directly after their constructor. The
 * delayed note is judged by the report its note program writes into a temporary folder. Toolkit
 * scripts, the fault sink and the disk-space query outlive a single call, so the tests or the
 * fixture reset them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/kvtmsgbox.h"
#include "commons/waitdlg.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/base/systime.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

// The colour expected near two opposite corners of the laid-out message box.
constexpr COLORREF kBackground = RGB(137, 199, 255);

// The toolkit is started once for the suite. After each test the scripts are dropped, a dialog
// that no script expected fails the test, and waiting messages are pumped so that they do not
// reach the next one.
class MessageDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::PumpMessages();
  }
};

CRect WindowOf(HWND hWnd) {
  CRect rect;
  ::GetWindowRect(hWnd, &rect);
  return rect;
}

// GetWindowRect gives screen coordinates; they are converted to the dialog's client area so that
// places can be compared between dialogs standing at different points of the screen.
CRect PlaceOfControl(HWND dialog, int id) {
  CRect rect = WindowOf(::GetDlgItem(dialog, id));
  CWnd::FromHandle(dialog)->ScreenToClient(&rect);
  return rect;
}

// Type 0 shows one button, whose answer is 0 and not IDOK. Type 4 shows two, answering 6 (IDYES)
// and 7 (IDNO). Enter on type 4 gives 7, so the second button is the default there, and Escape on
// type 0 gives 2 (IDCANCEL).
TEST_F(MessageDialogs, MessageBoxAnswersByItsButtonsAndKeys) {
  const struct {
    UINT type;
    std::function<void(uitest::DialogDriver&)> act;
    INT_PTR result;
  } cases[] = {
      {0, [](uitest::DialogDriver& d) { d.Click(3025); }, 0},
      {4, [](uitest::DialogDriver& d) { d.Click(3024); }, 6},
      {4, [](uitest::DialogDriver& d) { d.Click(3026); }, 7},
      {4, [](uitest::DialogDriver& d) { d.PressKey(VK_RETURN); }, 7},
      {0, [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, 2},
  };
  for (const auto& c : cases) {
    // For type 0 these start values are the opposite of what is expected, so a script that did not
    // run would be noticed.
    bool yesShown = true, okShown = false;
    // Registered before DoModal, which does not return until the dialog is closed; the action at
    // the end of the script has to close it.
    uitest::OnDialog(3022, [&](uitest::DialogDriver& d) {
      yesShown = d.IsVisible(3024) && d.IsVisible(3026);
      okShown = d.IsVisible(3025);
      EXPECT_EQ(d.Caption(), CString("Hinweis"));
      EXPECT_EQ(d.Text(3029), CString("Aufnahme beendet"));
      c.act(d);
    });
    CKvtMessageBox box("Hinweis", "Aufnahme beendet", c.type);
    EXPECT_EQ(box.DoModal(), c.result) << c.type;
    EXPECT_EQ(yesShown, c.type == 4);
    EXPECT_EQ(okShown, c.type == 0);
  }
}

// The window and the message field grow by one text height for each estimated line, counted from
// the template's size. One line is the minimum, so even the short text makes the box taller than
// its template.
TEST_F(MessageDialogs, MessageBoxGrowsByItsLinesAndPlacesItsButtons) {
  // The template's own size, from a box of it that is not laid out.
  CCommonsDialog plain(3022);
  // The template is measured on a plain dialog, which is destroyed before the boxes with the same
  // id are opened.
  ASSERT_TRUE(plain.Create(3022, nullptr));
  const CRect templateWindow = WindowOf(plain.m_hWnd);
  const CRect templateMessage = PlaceOfControl(plain.m_hWnd, 3029);
  plain.DestroyWindow();
  const std::string longText(120, 'W');
  for (const std::string& text : {std::string("Kurz"), longText}) {
    SCOPED_TRACE(text.size());
    uitest::OnDialog(3022, [&](uitest::DialogDriver& d) {
      TEXTMETRIC metrics{};
      {
        CClientDC dc(CWnd::FromHandle(d.Handle()));
        dc.GetTextMetrics(&metrics);
      }
      // Every character counts with the widest character's width, in integer division. With a
      // width of 10 and a field of 300, the 120 characters give 1200 / 300 = 4 lines, while the 4
      // characters give 40 / 300 = 0, raised to 1.
      const int lines = std::max(static_cast<int>(text.size()) * metrics.tmMaxCharWidth / templateMessage.Width(), 1);
      // Makes sure that the long text really tests the case of several lines with the font in use.
      EXPECT_EQ(lines > 1, text.size() > 100);
      const CRect window = WindowOf(d.Handle());
      EXPECT_EQ(window.Height(), templateWindow.Height() + lines * metrics.tmHeight);
      EXPECT_EQ(window.Width(), templateWindow.Width());
      // Both halves are rounded down separately, and the test must do the same: 1024 / 2 - 301 / 2
      // is 362, whereas (1024 - 301) / 2 would be 361.
      EXPECT_EQ(window.left, GetSystemMetrics(SM_CXSCREEN) / 2 - window.Width() / 2);
      EXPECT_EQ(window.top, GetSystemMetrics(SM_CYSCREEN) / 2 - window.Height() / 2);
      const CRect message = PlaceOfControl(d.Handle(), 3029);
      EXPECT_EQ(message.bottom, templateMessage.bottom + lines * metrics.tmHeight);
      // The hidden buttons are placed as well. The formula takes the height of the whole window:
      // 200 high with buttons of 23 puts their top at 200 - 46 - 10 = 144 in the client area.
      for (int id : {3024, 3025, 3026}) {
        const CRect button = PlaceOfControl(d.Handle(), id);
        EXPECT_EQ(button.top, window.Height() - 2 * button.Height() - 10) << id;
      }
      const uitest::WindowPicture shown = uitest::GrabWindow(d.Handle());
      ASSERT_GT(shown.width, 4);
      EXPECT_EQ(shown.At(2, 2), kBackground);
      EXPECT_EQ(shown.At(shown.width - 3, shown.height - 3), kBackground);
      d.Click(3025);
    });
    CKvtMessageBox box("Hinweis", text.c_str(), 0);
    EXPECT_EQ(box.DoModal(), 0);
  }
}

// The constructor creates the window and disables the parent, and the destructor enables the
// parent again. The box is on the heap so that its end can be placed before the last check of the
// parent.
TEST_F(MessageDialogs, ProgressBoxReportsEachCancelOnceAndFreesItsParent) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "Haupt", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  auto* box = new CKvtMessageProgBox("Kopieren", "Datei 1 von 3", &parent);
  ASSERT_NE(box->m_hWnd, nullptr);
  EXPECT_FALSE(parent.IsWindowEnabled());
  EXPECT_TRUE(box->IsWindowEnabled());
  EXPECT_TRUE(box->IsWindowVisible());
  uitest::DialogDriver driver(box->m_hWnd);
  EXPECT_EQ(driver.Caption(), CString("Kopieren"));
  EXPECT_EQ(box->IsCanceled(), 0);
  // A click waiting in the queue is seen by IsCanceled, once.
  {
    uitest::QueuedInput queued;
    uitest::Click(::GetDlgItem(box->m_hWnd, 3031), POINT{5, 5});
  }
  EXPECT_EQ(box->IsCanceled(), 1);
  // Reading the cancel state clears it, so a caller must act on the 1 it gets. The box stays open:
  // the caller decides whether to stop.
  EXPECT_EQ(box->IsCanceled(), 0);
  EXPECT_TRUE(box->IsWindowVisible());
  driver.PressKey(VK_ESCAPE);
  EXPECT_EQ(box->IsCanceled(), 1);
  EXPECT_EQ(box->IsCanceled(), 0);
  box->UpdateMessage("Datei 2 von 3");
  EXPECT_EQ(driver.Text(3029), CString("Datei 2 von 3"));
  box->Progress();
  delete box;
  EXPECT_TRUE(parent.IsWindowEnabled());
  parent.DestroyWindow();
}

// The title falls back to a default when none is given, and a fourth argument of 1 adds a progress
// bar, which makes the window 40 pixels higher.
TEST_F(MessageDialogs, WaitNoteTitleProgressAndMessage) {
  CWaitDialog plain("Daten werden gelesen");
  ASSERT_NE(plain.m_hWnd, nullptr);
  uitest::DialogDriver shown(plain.m_hWnd);
  EXPECT_EQ(shown.Caption(), CString("Bitte Warten..."));
  EXPECT_EQ(shown.Text(1), CString("Daten werden gelesen"));
  EXPECT_FALSE(plain.IsWindowEnabled());
  plain.SetMessageText("Daten werden geschrieben");
  EXPECT_EQ(shown.Text(1), CString("Daten werden geschrieben"));

  CWaitDialog withBar("Kopieren", "Sicherung", nullptr, 1);
  ASSERT_NE(withBar.m_hWnd, nullptr);
  EXPECT_EQ(uitest::DialogDriver(withBar.m_hWnd).Caption(), CString("Sicherung"));
  EXPECT_EQ(WindowOf(withBar.m_hWnd).Height(), WindowOf(plain.m_hWnd).Height() + 40);
  const HWND bar = ::GetDlgItem(withBar.m_hWnd, 2);
  // Four steps of 30 would make 120; the position stops at 100.
  for (int step = 0; step < 4; ++step) withBar.StepProgressBar(30);
  EXPECT_EQ(::SendMessage(bar, PBM_GETPOS, 0, 0), 100);
}

// Drops the fault reports made while the worker thread tries to create its note.
void SwallowFault(const std::string&) {}

UINT WaitNoteOnWorker(LPVOID result) {
  // A worker thread may not make a visible window: the note has none, and its operations do nothing.
  CWaitDialog note("Daten werden gelesen", nullptr, nullptr, 1);
  note.SetMessageText("Daten werden geschrieben");
  note.StepProgressBar(10);
  *static_cast<bool*>(result) = note.m_hWnd == nullptr;
  return 0;
}

TEST_F(MessageDialogs, WaitNoteWithoutWindowDoesNothing) {
  platform::SetFaultReportSinkForTesting(&SwallowFault);
  bool withoutWindow = false;
  // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise the
  // thread object could delete itself on ending, and both the wait on its handle and the delete
  // below would use a freed object.
  CWinThread* worker = AfxBeginThread(&WaitNoteOnWorker, &withoutWindow, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(worker->m_hThread, 20000), WAIT_OBJECT_0);
  delete worker;
  platform::SetFaultReportSinkForTesting(nullptr);
  EXPECT_TRUE(withoutWindow);
}

// The delayed note is shown by the note program of its thread, which reports what it shows.
class DelayedWaitNote : public MessageDialogs {
 protected:
  // Returns an empty string unless there is exactly one report, so the tests can poll it before
  // the note program has written anything.
  std::string Report() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(reports.path())) {
      if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
    }
    return files.size() == 1 ? testsupport::ReadBytes(files[0]) : std::string();
  }
  // Declared before the variable that takes its path: members are built in this order and
  // destroyed in reverse, so the folder outlives the variable.
  testsupport::TempFolder reports{"qm-waitnote"};
  testsupport::ScopedVariable reportVariable{"QUILMARA_NOTE_REPORT_DIR", reports.path()};
};

TEST_F(DelayedWaitNote, EndedWithinTheDelayShowsNothing) {
  {
    // The literal is split after the escape because a hexadecimal escape takes in every hex digit
    // that follows, and the f's of the word are such digits.
    CDelayedWaitDlg note("Studie wird ge\xF6" "ffnet", "Studie", 100);
    Sleep(20);
  }
  // Read directly after the destructor, so the end has to be in the report by the time it returns;
  // there is no show entry between the two lines.
  EXPECT_EQ(Report(), "start\nend\n");
}

TEST_F(DelayedWaitNote, ShownAfterTheDelayWhileTheCallerIsBusy) {
  // Taken before the note is constructed, so the measured time cannot come out shorter than the
  // delay of 100.
  const DWORD start = GetTickCount();
  DWORD shownAt = 0;
  {
    CDelayedWaitDlg note(nullptr, "Studie", 100);
    // This thread takes no message meanwhile: it only looks at what the note program reports. The wait ends
    // when the note shows; its bound is wide because the note program starts slowly on a loaded machine.
    while (GetTickCount() - start < 60000 && Report().find("show ") == std::string::npos) Sleep(5);
    shownAt = GetTickCount() - start;
    while (GetTickCount() - start < 300) Sleep(5);
  }
  EXPECT_GE(shownAt, 100u);
  EXPECT_LT(shownAt, 60000u);
  const std::string report = Report();
  EXPECT_NE(report.find("2=\nBitte warten Sie, bis der aktuelle Vorgang beendet ist..."), std::string::npos) << report;
  EXPECT_NE(report.find("remove "), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 4), "end\n");
}

TEST_F(DelayedWaitNote, ShowsItsMessage) {
  {
    CDelayedWaitDlg note("Studie wird ge\xF6" "ffnet", "Studie", 50);
    const DWORD again = GetTickCount();
    while (GetTickCount() - again < 60000 && Report().find("ffnet") == std::string::npos) Sleep(5);
  }
  EXPECT_NE(Report().find(" 2 Studie wird ge\xF6" "ffnet"), std::string::npos) << Report();
}

// ---------------------------------------------------------------------------------------------------------
// The free-space forms that show a wait note.

TEST_F(MessageDialogs, FreeSpaceShowsTheNoteAndFormatsTheSpace) {
  CString noteText;
  bool fail = false;
  // The query stands in for the volume and runs inside the tested call, which lets it look for the
  // note at that moment. It refers to local variables, so it has to be removed before the test
  // returns.
  platform::SetDiskSpaceQuery([&](const std::string&, platform::DiskSpace* space) -> DWORD {
    // The note is up while the volume is asked.
    if (const HWND note = ::FindWindow(nullptr, "Bitte Warten...")) {
      char text[256] = "";
      ::GetDlgItemText(note, 1, text, sizeof text);
      noteText = text;
    }
    if (fail) return ERROR_NOT_READY;
    *space = platform::DiskSpace{1536, 1 << 20, 1536};
    return ERROR_SUCCESS;
  });
  testsupport::TempFolder folder;
  const char* path = folder.path().c_str();
  CString text;
  ULONGLONG free = 7;
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(path, text, &free, 1), 1);
  EXPECT_EQ(text, KvtFormatFileSize(1536));
  EXPECT_EQ(free, 1536u);
  EXPECT_EQ(noteText, CString(("Ermittle freien Speicher auf " + folder.path()).c_str()));
  EXPECT_EQ(::FindWindow(nullptr, "Bitte Warten..."), nullptr);
  noteText.Empty();
  // With 0 as the last argument no note appears, and the pointer for the number may be null.
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(path, text, nullptr, 0), 1);
  EXPECT_TRUE(noteText.IsEmpty());
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(path, &free), KvtFormatFileSize(1536));

  fail = true;
  // The 7 shows whether the number is written on failure: the form with a text argument leaves it
  // alone, the form that returns the text sets it to 0.
  free = 7;
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(path, text, &free, 1), 0);
  EXPECT_EQ(text, CString("Unbekannt"));
  EXPECT_EQ(free, 7u);
  EXPECT_EQ(KvtGetStorageDeviceFreeSpace(path, &free), CString("Unbekannt"));
  EXPECT_EQ(free, 0u);
  platform::SetDiskSpaceQuery(nullptr);
}

}  // namespace
