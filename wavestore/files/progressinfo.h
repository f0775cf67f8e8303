// CProgressInfo: what a long file operation reports its progress to. The caller supplies it (or null) and
// ends it: operations start a reporter but never complete or abort it.
#pragma once

#include "platform/base/types.h"

class CProgressInfo {
 public:
  virtual void Started() = 0;
  virtual void Aborted() = 0;
  virtual void Resumed() = 0;
  virtual void Completed() = 0;
  virtual void SetRange(LONGLONG lower, LONGLONG upper) = 0;
  virtual void SetPos(LONGLONG position) = 0;
  virtual void SetTitle(LPCSTR title) = 0;
  virtual void SetMessage(LPCSTR message) = 0;
  // Polled between steps; TRUE stops the operation.
  virtual BOOL IsCanceled() = 0;
  virtual BOOL IsResumed() = 0;
};
