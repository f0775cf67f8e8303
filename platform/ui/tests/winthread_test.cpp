// The framework's thread class: worker functions and thread classes started with AfxBeginThread, the
// message loop of a thread class until WM_QUIT, and ExitInstance after a failed InitInstance.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/base/sync.h"
#include "platform/ui/app.h"

namespace {

// Written by the worker and read by the test's thread, hence the atomics. It lives on the test's
// stack, so the test must wait for the worker before returning.
struct Probe {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> idSeen{0};
};

UINT Worker(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->ran = true;
  probe->idSeen = GetCurrentThreadId();
  return 7;
}

TEST(WinThread, WorkerStartedSuspendedKeepsItsObjectWhenAutoDeleteIsOff) {
  Probe probe;
  CWinThread* thread = AfxBeginThread(Worker, &probe, THREAD_PRIORITY_BELOW_NORMAL, 8192, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Has to be set while the thread is still suspended; once running, it could finish and delete
  // the object before its handle and exit code are read.
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_FALSE(probe.ran.load());
  // The result is the suspend count before the call, 1 for a thread created suspended.
  EXPECT_EQ(thread->ResumeThread(), 1u);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(*thread, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(probe.idSeen.load(), thread->m_nThreadID);
  delete thread;
}

// Records its life on the events the test gives it.
class RecordingThread : public CWinThread {
 public:
  // Returning FALSE skips the message loop and goes on to ExitInstance.
  BOOL InitInstance() override {
    initialised = TRUE;
    return runLoop;
  }
  int ExitInstance() override {
    exited = TRUE;
    return CWinThread::ExitInstance();
  }
  // The loop passes each message it takes through here before dispatching it; FALSE lets it go on.
  // WM_QUIT ends the loop and is not recorded.
  BOOL PreTranslateMessage(MSG* msg) override {
    seen.push_back(msg->message);
    return FALSE;
  }
  // An object that deletes itself can't be inspected afterwards, so this event is how a test
  // learns of it.
  ~RecordingThread() override { SetEvent(deleted); }

  BOOL runLoop = TRUE;
  BOOL initialised = FALSE;
  BOOL exited = FALSE;
  // Filled on the thread without a lock; read it only after waiting for the thread to end.
  std::vector<UINT> seen;
  HANDLE deleted = nullptr;
};

TEST(WinThread, MessageLoopRunsUntilQuitAndReturnsItsCode) {
  RecordingThread thread;
  // The object is on the stack and must not be deleted by the framework.
  thread.m_bAutoDelete = FALSE;
  ASSERT_TRUE(thread.CreateThread(CREATE_SUSPENDED));
  // The queue exists before the thread runs, so these posts are not lost.
  ASSERT_TRUE(thread.PostThreadMessage(WM_USER + 1, 0, 0));
  ASSERT_TRUE(thread.PostThreadMessage(WM_APP, 0, 0));
  // The first parameter of the quit message, 9, becomes the thread's exit code.
  ASSERT_TRUE(thread.PostThreadMessage(WM_QUIT, 9, 0));
  thread.ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread.m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread.m_hThread, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_TRUE(thread.initialised);
  EXPECT_TRUE(thread.exited);
  EXPECT_EQ(thread.seen, (std::vector<UINT>{WM_USER + 1, WM_APP}));
  // Once the thread has ended there is no queue to post to.
  EXPECT_FALSE(thread.PostThreadMessage(WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(WinThread, FailedInitInstanceExitsAndAutoDeletes) {
  HANDLE deleted = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // On the heap, as it deletes itself. Its fields are set before CreateThread, and the pointer
  // must not be used after that.
  auto* thread = new RecordingThread;
  thread->runLoop = FALSE;
  thread->deleted = deleted;
  ASSERT_TRUE(thread->CreateThread());
  EXPECT_EQ(WaitForSingleObject(deleted, 20000), WAIT_OBJECT_0);
  CloseHandle(deleted);
}

// A thread class started from its run-time class: InitInstance, Run and ExitInstance on its own thread,
// which starts with the application's main window.
class ClassThread : public CWinThread {
  DECLARE_DYNCREATE(ClassThread)
 public:
  // Static because AfxBeginThread creates the object itself; the results stay readable whatever
  // becomes of it.
  static inline std::atomic<DWORD> s_initThread{0}, s_exitThread{0};
  static inline std::atomic<bool> s_sawMainWnd{false};
  static inline CWnd* s_expectedMain = nullptr;
  BOOL InitInstance() override {
    s_initThread = GetCurrentThreadId();
    s_sawMainWnd = m_pMainWnd == s_expectedMain && AfxGetThread() == this;
    return TRUE;
  }
  int ExitInstance() override {
    s_exitThread = GetCurrentThreadId();
    return CWinThread::ExitInstance();
  }
};
IMPLEMENT_DYNCREATE(ClassThread, CWinThread)

TEST(WinThread, ThreadClassFromItsRunTimeClassRunsOnItsOwnThreadUntilQuit) {
  CWinApp app("threads");
  CWnd mainWnd;
  app.m_pMainWnd = &mainWnd;
  ClassThread::s_expectedMain = &mainWnd;
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(ClassThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  // The quit may be posted before InitInstance has run; it waits in the queue until the loop reads
  // it.
  ASSERT_TRUE(thread->PostThreadMessage(WM_QUIT, 12, 0));
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(*thread, &code);
  EXPECT_EQ(code, 12u);
  EXPECT_EQ(ClassThread::s_initThread.load(), thread->m_nThreadID);
  EXPECT_EQ(ClassThread::s_exitThread.load(), thread->m_nThreadID);
  EXPECT_TRUE(ClassThread::s_sawMainWnd.load());
  // The new thread has its own current thread object; the test's thread still finds the
  // application.
  EXPECT_EQ(AfxGetThread(), &app);
  delete thread;
  // mainWnd is destroyed before app, which would otherwise be left pointing at a dead window.
  app.m_pMainWnd = nullptr;
}

}  // namespace
