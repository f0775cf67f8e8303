// The framework's thread class: starting worker and user-interface threads, and which object is the
// calling thread's.
#include <mutex>
#include <set>

#include "platform/base/kernel.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/app.h"
#include "platform/ui/internal/windowinternal.h"

namespace {

thread_local CWinThread* t_thread = nullptr;

// The thread objects started with AfxBeginThread from a run-time class: user-interface threads, which get
// a note program for the dialogs they show (see threadwindow.cpp). An entry goes when its thread starts.
std::mutex g_noteThreadsLock;
std::set<const CWinThread*> g_noteThreads;

bool TakeNoteThread(const CWinThread* thread) {
  std::lock_guard<std::mutex> lock(g_noteThreadsLock);
  return g_noteThreads.erase(thread) != 0;
}

CWinThread* Begin(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                  LPSECURITY_ATTRIBUTES attributes) {
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

}  // namespace

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ThreadEntry(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  t_thread = thread;
  DWORD code;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else {
    // A user-interface thread starts with the application's main window (which it may clear).
    if (CWinApp* app = AfxGetApp(); app && !thread->m_pMainWnd) thread->m_pMainWnd = app->m_pMainWnd;
    // The note program starts before the thread makes any window, so showing a note costs a message.
    const bool notes = TakeNoteThread(thread);
    if (notes) platform::ui::StartThreadNotes();
    code = static_cast<DWORD>(thread->InitInstance() ? thread->Run() : thread->ExitInstance());
    if (notes) platform::ui::EndThreadNotes();
  }
  t_thread = nullptr;
  // Its windows go with it before anyone waiting for its end can look.
  platform::ui::ForgetThreadWindows(GetCurrentThreadId());
  // The object may be gone after this: its owner may delete it as soon as the handle is signalled.
  thread->Delete();
  return code;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes) {
  // Started suspended so that the handle and id are stored before the thread can use or delete them.
  DWORD id = 0;
  HANDLE handle = ::CreateThread(attributes, stackSize, &CWinThread::ThreadEntry, this, createFlags | CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = handle;
  m_nThreadID = id;
  // A thread with a message loop can be posted to as soon as it exists, even while suspended.
  if (!m_pfnThreadProc) platform::PrepareThreadMessageQueue(id);
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes) {
  if (!proc) return nullptr;
  return Begin(new CWinThread(proc, parameter), priority, stackSize, createFlags, attributes);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes) {
  if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(threadClass->CreateObject());
  if (!thread) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_noteThreadsLock);
    g_noteThreads.insert(thread);
  }
  CWinThread* started = Begin(thread, priority, stackSize, createFlags, attributes);
  if (!started) TakeNoteThread(thread);  // deleted without running
  return started;
}

CWinThread* AfxGetThread() {
  if (t_thread) return t_thread;
  return platform::IsMainThread() ? AfxGetApp() : nullptr;
}
