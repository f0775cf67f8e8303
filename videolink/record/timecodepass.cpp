#include "videolink/record/timecodepass.h"

#include "auxio/acqdev.h"
#include "platform/base/sync.h"
#include "platform/media/mmsystem.h"

namespace timecode {
namespace {

void CALLBACK SetDueEvent(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<CEvent*>(user)->SetEvent();
}

// TRUE when `stop` was set before the next pass is due.
BOOL WaitForNextPass(CEvent& stop, UINT second) {
  int seconds = 30 - static_cast<int>(second);
  if (seconds <= 0) seconds = 90 - static_cast<int>(second);
  CEvent due(FALSE, FALSE);
  const MMRESULT timer = timeSetEvent(static_cast<UINT>(seconds) * 1000, 0, SetDueEvent,
                                      reinterpret_cast<DWORD_PTR>(&due), TIME_ONESHOT | TIME_KILL_SYNCHRONOUS);
  if (timer == 0) {
    CSingleLock lock(&stop, FALSE);
    return lock.Lock(static_cast<DWORD>(seconds) * 1000);
  }
  CSyncObject* objects[2] = {&stop, &due};
  CMultiLock lock(objects, 2, FALSE);
  const DWORD woke = lock.Lock(INFINITE, FALSE);
  // A one-shot timer that has fired is gone already; the kill only matters when stopped early.
  timeKillEvent(timer);
  return woke != WAIT_OBJECT_0 + 1;
}

}  // namespace

void RunPasses(CEvent& stop, CAqcDev* device, const std::function<void(const CSDateTime&)>& pass) {
  for (;;) {
    const CSDateTime now = device->GetTickCount();
    pass(now);
    if (WaitForNextPass(stop, now.GetSecond())) return;
  }
}

CWinThread* StartWorker(AFX_THREADPROC proc, void* parameter) {
  // Created suspended so that the object cannot delete itself before auto-delete is off.
  CWinThread* worker = AfxBeginThread(proc, parameter, THREAD_PRIORITY_TIME_CRITICAL, 8192, CREATE_SUSPENDED);
  if (!worker) return nullptr;
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  return worker;
}

void StopWorker(CEvent& stop, CWinThread*& worker) {
  stop.SetEvent();
  if (!worker) return;
  WaitForSingleObject(worker->m_hThread, INFINITE);
  delete worker;
  worker = nullptr;
}

}  // namespace timecode
