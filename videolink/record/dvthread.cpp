/*
 * Keeps a worker's object alive past its thread, and bounds the owner's wait for that thread.
 */
#include "videolink/record/dvthread.h"

IMPLEMENT_DYNAMIC(CDvThread, CWinThread)

CDvThread::CDvThread() { m_bAutoDelete = FALSE; }

CDvThread::~CDvThread() = default;

void CDvThread::WaitForThreadEnd() {
  if (!m_hThread) return;
  WaitForSingleObject(m_hThread, m_endWaitMilliseconds);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}
