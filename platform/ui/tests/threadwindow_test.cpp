// Windows of threads other than the main one: a hidden window of a registered class served by its
// thread's loop (posted and sent messages, timers, destruction), the windows such a thread may not make,
// and the note program that shows the dialogs of a user-interface thread.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/sync.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowplace.h"
#include "testsupport/environment.h"
#include "templatebytes.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

constexpr UINT kFromMain = WM_APP + 1;
constexpr UINT kFromWorker = WM_APP + 2;
constexpr UINT kTriple = WM_APP + 3;
constexpr UINT kDestroy = WM_APP + 4;
constexpr UINT_PTR kTimerId = 10;

// What the receiver's procedure saw; written on the receiver's thread, read after it ended.
struct Receiver {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE ticked = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND hWnd = nullptr;
  std::atomic<DWORD> thread{0};
  std::vector<std::pair<UINT, WPARAM>> posted;
  DWORD tickThread = 0, destroyThread = 0, ncDestroyThread = 0;
  ATOM again = 1;
  DWORD againError = 0;
  ~Receiver() {
    CloseHandle(ready);
    CloseHandle(ticked);
  }
};
Receiver* g_receiver = nullptr;

LRESULT ReceiverProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Receiver& r = *g_receiver;
  switch (message) {
    case kFromMain:
    case kFromWorker:
      r.posted.emplace_back(message, wParam);
      return 0;
    case kTriple:
      // The answer tells whether the procedure ran on the window's own thread.
      return GetCurrentThreadId() == r.thread ? static_cast<LRESULT>(wParam * 3) : -1;
    case WM_TIMER:
      if (wParam == kTimerId) {
        r.tickThread = GetCurrentThreadId();
        KillTimer(hWnd, kTimerId);
        SetEvent(r.ticked);
      }
      return 0;
    case kDestroy:
      DestroyWindow(hWnd);
      return 0;
    case WM_DESTROY:
      r.destroyThread = GetCurrentThreadId();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      r.ncDestroyThread = GetCurrentThreadId();
      return 0;
    default:
      return DefWindowProc(hWnd, message, wParam, lParam);
  }
}

UINT ReceiverThread(LPVOID parameter) {
  auto& r = *static_cast<Receiver*>(parameter);
  r.thread = GetCurrentThreadId();
  WNDCLASS wc{};
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = &ReceiverProc;
  wc.lpszClassName = "data in message receiver";
  if (!RegisterClass(&wc)) return 1;
  // A class left from an earlier run cannot be registered again.
  r.again = RegisterClass(&wc);
  r.againError = GetLastError();
  r.hWnd = CreateWindow("data in message receiver", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!r.hWnd || !SetTimer(r.hWnd, kTimerId, 50, nullptr)) return 2;
  SetEvent(r.ready);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  UnregisterClass("data in message receiver", nullptr);
  return 0;
}

UINT PostingThread(LPVOID parameter) {
  const HWND hWnd = *static_cast<HWND*>(parameter);
  for (WPARAM i = 0; i < 200; ++i) PostMessage(hWnd, kFromWorker, i, 0);
  return 0;
}

CWinThread* StartHeld(AFX_THREADPROC proc, LPVOID parameter) {
  CWinThread* thread = AfxBeginThread(proc, parameter, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) return nullptr;
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  return thread;
}

std::vector<WPARAM> ParametersOf(const std::vector<std::pair<UINT, WPARAM>>& seen, UINT message) {
  std::vector<WPARAM> values;
  for (const auto& [m, w] : seen) {
    if (m == message) values.push_back(w);
  }
  return values;
}

class ThreadWindows : public ClockedUiTest {};

TEST_F(ThreadWindows, HiddenWindowOfAWorkerIsServedByTheWorkersLoop) {
  Receiver receiver;
  g_receiver = &receiver;
  CWinThread* owner = StartHeld(&ReceiverThread, &receiver);
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(WaitForSingleObject(receiver.ready, 20000), WAIT_OBJECT_0);
  const HWND hWnd = receiver.hWnd;
  EXPECT_FALSE(IsWindowVisible(hWnd));

  // Posts from the main thread and from a second worker at once arrive each in their own order.
  HWND target = hWnd;
  CWinThread* poster = StartHeld(&PostingThread, &target);
  ASSERT_NE(poster, nullptr);
  for (WPARAM i = 0; i < 200; ++i) ASSERT_TRUE(PostMessage(hWnd, kFromMain, i, 0));
  // A sent message waits for the owner's loop and returns the procedure's result.
  EXPECT_EQ(SendMessage(hWnd, kTriple, 14, 0), 42);
  ASSERT_EQ(WaitForSingleObject(poster->m_hThread, 20000), WAIT_OBJECT_0);
  delete poster;

  // The window's timer ticks on its own thread once the clock has gone on by its period.
  EXPECT_EQ(WaitForSingleObject(receiver.ticked, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  clock.Advance(50);
  EXPECT_EQ(WaitForSingleObject(receiver.ticked, 20000), WAIT_OBJECT_0);

  // Only its own thread destroys it.
  EXPECT_FALSE(DestroyWindow(hWnd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(PostMessage(hWnd, kDestroy, 0, 0));
  ASSERT_EQ(WaitForSingleObject(owner->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeThread(owner->m_hThread, &code);
  EXPECT_EQ(code, 0u);
  const DWORD ownerId = owner->m_nThreadID;
  delete owner;

  std::vector<WPARAM> expected(200);
  for (WPARAM i = 0; i < 200; ++i) expected[i] = i;
  EXPECT_EQ(ParametersOf(receiver.posted, kFromMain), expected);
  EXPECT_EQ(ParametersOf(receiver.posted, kFromWorker), expected);
  EXPECT_EQ(receiver.tickThread, ownerId);
  EXPECT_EQ(receiver.destroyThread, ownerId);
  EXPECT_EQ(receiver.ncDestroyThread, ownerId);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(receiver.again, 0);
  EXPECT_EQ(receiver.againError, static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  g_receiver = nullptr;
}

std::mutex g_faultsLock;
std::vector<std::string> g_faults;
void CatchFault(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_faultsLock);
  g_faults.push_back(text);
}

UINT RunCall(LPVOID parameter) {
  (*static_cast<std::function<void()>*>(parameter))();
  return 0;
}

// Runs `call` on a worker thread of its own and waits for its end.
void OnWorker(std::function<void()> call) {
  CWinThread* thread = StartHeld(&RunCall, &call);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  delete thread;
}

TEST_F(ThreadWindows, WindowsThatWouldBeSeenCannotBeMadeOnAnotherThread) {
  const LPCSTR cls = AfxRegisterWndClass(0);
  CWnd mainWindow;
  ASSERT_TRUE(mainWindow.CreateEx(0, cls, "Haupt", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  const HWND parent = mainWindow.m_hWnd;
  platform::SetFaultReportSinkForTesting(&CatchFault);
  struct Case {
    const char* what;
    DWORD style;
    HWND parent;
    bool made;
  } cases[] = {
      {"visible pop-up", WS_POPUP | WS_VISIBLE, nullptr, false},
      {"child of a main-thread window", WS_CHILD, parent, false},
      {"hidden pop-up, shown later", WS_POPUP, nullptr, true},
      {"hidden pop-up owned by a main-thread window", WS_POPUP, parent, true},
  };
  for (const Case& c : cases) {
    g_faults.clear();
    bool made = false, visible = true;
    DWORD error = 0;
    OnWorker([&] {
      const HWND hWnd = CreateWindowEx(0, cls, "", c.style, 0, 0, 10, 10, c.parent, nullptr, nullptr, nullptr);
      error = GetLastError();
      made = hWnd != nullptr;
      if (!hWnd) return;
      ShowWindow(hWnd, SW_SHOW);
      visible = IsWindowVisible(hWnd) != FALSE;
      DestroyWindow(hWnd);
    });
    EXPECT_EQ(made, c.made) << c.what;
    if (c.made) {
      EXPECT_FALSE(visible) << c.what;
    } else {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << c.what;
    }
    // Each refused creation or showing is reported once.
    EXPECT_EQ(g_faults.size(), 1u) << c.what;
  }
  platform::SetFaultReportSinkForTesting(nullptr);
  mainWindow.DestroyWindow();
}

TEST_F(ThreadWindows, WindowsLeftByAThreadGoWithIt) {
  const LPCSTR cls = AfxRegisterWndClass(0);
  HWND left = nullptr, child = nullptr;
  OnWorker([&] {
    left = CreateWindowEx(0, cls, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowEx(0, cls, "", WS_CHILD, 0, 0, 0, 0, left, nullptr, nullptr, nullptr);
  });
  ASSERT_NE(left, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(IsWindow(left));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(PostMessage(left, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// ---- the note program ----

// The wait note's template: a disabled, visible pop-up with a caption and one centred text (id 2).
std::vector<BYTE> WaitNoteTemplate() {
  TemplateBytes t;
  t.Dword(WS_POPUP | WS_VISIBLE | WS_DISABLED | WS_CAPTION | DS_MODALFRAME | DS_SETFONT).Dword(0).Word(1);
  for (WORD v : {0, 0, 223, 34}) t.Word(v);
  t.Word(0).Word(0).Text(u"Bitte warten...");  // no menu, the dialog class, the caption
  t.Word(8).Text(u"Arial");
  t.Align().Dword(WS_CHILD | WS_VISIBLE | SS_CENTER).Dword(0);
  for (WORD v : {2, 2, 219, 30}) t.Word(v);
  t.Word(2).Word(0xFFFF).Word(0x0082).Text(u"Vorgang l\u00e4uft").Word(0);  // id 2, a static
  return t.Bytes();
}

class WaitNoteThread : public CWinThread {
  DECLARE_DYNCREATE(WaitNoteThread)
 public:
  static inline HANDLE s_end = nullptr;
  static inline DWORD s_delay = 200;
  static inline std::atomic<bool> s_made{false};
  // As the delayed wait note: nothing when the end comes within the delay; else the note, without owner,
  // until the end, while the thread takes no messages.
  BOOL InitInstance() override {
    if (WaitForSingleObject(s_end, s_delay) == WAIT_OBJECT_0) return FALSE;
    m_pMainWnd = nullptr;
    const std::vector<BYTE> bytes = WaitNoteTemplate();
    CDialog note;
    s_made = note.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr) != FALSE;
    if (s_made) note.SetDlgItemText(2, "Studie wird ge\xF6" "ffnet");
    WaitForSingleObject(s_end, INFINITE);
    if (s_made) note.DestroyWindow();
    return FALSE;
  }
};
IMPLEMENT_DYNCREATE(WaitNoteThread, CWinThread)

std::vector<std::string> ReportFiles(const std::string& folder, const char* suffix) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == suffix) files.push_back(entry.path().string());
  }
  return files;
}

std::string Lines(const std::string& folder) {
  const std::vector<std::string> files = ReportFiles(folder, ".txt");
  return files.size() == 1 ? testsupport::ReadBytes(files[0]) : "(" + std::to_string(files.size()) + " reports)";
}

class NoteProgram : public UiTest {
 protected:
  void SetUp() override {
    WaitNoteThread::s_end = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    WaitNoteThread::s_made = false;
  }
  void TearDown() override {
    CloseHandle(WaitNoteThread::s_end);
    UiTest::TearDown();
  }
  CWinThread* Start() {
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(WaitNoteThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) return nullptr;
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    return thread;
  }
  testsupport::TempFolder reports{"qm-note"};
  testsupport::ScopedVariable reportVariable{"QUILMARA_NOTE_REPORT_DIR", reports.path()};
};

TEST_F(NoteProgram, ShowsTheNoteOfABusyProgramUntilItsThreadEnds) {
  CWinThread* thread = Start();
  ASSERT_NE(thread, nullptr);
  // The main thread takes no message meanwhile: it only looks at what the note program reports.
  bool shown = false;
  for (int i = 0; i < 2000 && !shown; ++i) {
    shown = Lines(reports.path()).find("text ") != std::string::npos;
    if (!shown) WaitForSingleObject(thread->m_hThread, 10);
  }
  EXPECT_TRUE(shown) << Lines(reports.path());
  EXPECT_TRUE(WaitNoteThread::s_made);
  SetEvent(WaitNoteThread::s_end);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  delete thread;
  // The thread's end waited for its program, which has written everything by then.
  const std::string lines = Lines(reports.path());
  const size_t show = lines.find(" Bitte warten...|2=Vorgang l\xE4uft\n");
  const size_t text = lines.find(" 2 Studie wird ge\xF6" "ffnet\n");
  const size_t remove = lines.find("remove ");
  EXPECT_NE(show, std::string::npos) << lines;
  EXPECT_NE(text, std::string::npos) << lines;
  EXPECT_NE(remove, std::string::npos) << lines;
  EXPECT_TRUE(show < text && text < remove) << lines;
  EXPECT_EQ(lines.substr(lines.size() - 4), "end\n");
  EXPECT_EQ(ReportFiles(reports.path(), ".png").size(), 1u);
}

TEST_F(NoteProgram, AnEndWithinTheDelayShowsNothingAndEndsTheProgram) {
  WaitNoteThread::s_delay = 5000;
  CWinThread* thread = Start();
  ASSERT_NE(thread, nullptr);
  SetEvent(WaitNoteThread::s_end);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  delete thread;
  WaitNoteThread::s_delay = 200;
  EXPECT_FALSE(WaitNoteThread::s_made);
  // The program started with the thread and ended with it, without showing anything.
  EXPECT_EQ(Lines(reports.path()), "start\nend\n");
}

}  // namespace
