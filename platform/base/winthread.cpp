/*
 * Runs a thread on behalf of an object that by default deletes itself when the thread ends.
 * AfxBeginThread builds the object, and Begin creates its thread suspended, sets the priority and
 * then resumes it unless the caller asked for suspension. On the new thread, ThreadEntry either
 * calls the worker function or goes through InitInstance, Run and ExitInstance, and calls Delete
 * last. Run alternates between idle work and PumpMessage, which share the current message in
 * m_msgCur.
 */
#include "platform/base/winthread.h"

#include "platform/base/kernel.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ThreadEntry(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  // Held in a local because Delete may destroy the object before the code is returned.
  DWORD code;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (!thread->InitInstance()) {
    code = static_cast<DWORD>(thread->ExitInstance());
  } else {
    code = static_cast<DWORD>(thread->Run());
  }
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
  // Once resumed, the thread may finish and delete this object, so no member is touched from here
  // on.
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

// A derived class must override this and return TRUE to reach Run.
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  LONG idleCount = 0;
  for (;;) {
    // PM_NOREMOVE leaves the message for PumpMessage. With an empty queue OnIdle gets 0, 1, 2 and
    // so on until it returns FALSE or a message arrives; PumpMessage then blocks in GetMessage.
    while (!::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idleCount++)) {
    }
    if (!PumpMessage()) return ExitInstance();
    idleCount = 0;
  }
}

// m_msgCur starts zeroed, so a thread whose InitInstance returned FALSE without pumping messages
// exits with 0.
int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // A message without a window is seen by PreTranslateMessage alone and is not dispatched.
  if (!PreTranslateMessage(&m_msgCur) && m_msgCur.hwnd) platform::DispatchWindowMessage(m_msgCur);
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

namespace {

CWinThread* Begin(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                  LPSECURITY_ATTRIBUTES attributes) {
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
    // No thread exists to call Delete, so the object is freed here whatever m_bAutoDelete says.
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

}  // namespace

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
  return Begin(thread, priority, stackSize, createFlags, attributes);
}
