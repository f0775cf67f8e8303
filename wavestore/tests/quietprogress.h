// A progress reporter for the tests of copies: it shows nothing and is never cancelled; a test overrides
// what it watches.
#pragma once

#include "wavestore/files/progressinfo.h"

struct QuietProgress : CProgressInfo {
  void Started() override {}
  void Aborted() override {}
  void Resumed() override {}
  void Completed() override {}
  void SetRange(LONGLONG, LONGLONG) override {}
  void SetPos(LONGLONG) override {}
  void SetTitle(LPCSTR) override {}
  void SetMessage(LPCSTR) override {}
  BOOL IsCanceled() override { return FALSE; }
  BOOL IsResumed() override { return FALSE; }
};
