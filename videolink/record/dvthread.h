// The base of the chain's worker threads (demultiplexers, capture stream filter, multiplexer, device
// controller).
//
// A worker takes its inputs through a start operation of its own, which the owner calls before it starts the
// thread with CreateThread. Workers that do their job once do it in InitInstance and return FALSE, so that the
// thread ends right after. The object outlives its thread (auto-delete is off): the owner stops the chain,
// calls WaitForThreadEnd on each worker, and only then frees the pipes and deletes the workers.
#pragma once

#include "platform/ui/app.h"

class CDvThread : public CWinThread {
  DECLARE_DYNAMIC(CDvThread)
 public:
  CDvThread();
  ~CDvThread() override;

  // Waits up to a minute for the thread to end, then closes its handle (null afterwards) whether it ended
  // or not. A thread that did not end may still use the object: the owner must not delete it then.
  virtual void WaitForThreadEnd();

 protected:
  // How long WaitForThreadEnd waits, in milliseconds.
  DWORD m_endWaitMilliseconds = 60000;
};
