// A top-level window that counts the catalogue's change announcement "DB_FORCEREAD", found by other
// processes in the runtime folder of the test process's private surroundings (testsupport/surroundings.h),
// which the processes a test starts inherit and the user's own programs never see. A process publishes its
// windows once, in the runtime folder named when it makes its first window; so a test never names another.
#pragma once

#include "platform/ui/msgmap.h"
#include "platform/ui/window.h"

namespace cattest {

class ForceReadCounterWnd : public CWnd {
 public:
  // Makes the window.
  bool Start();
  ~ForceReadCounterWnd() override;
  int received = 0;

 protected:
  afx_msg LRESULT OnForceRead(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

}  // namespace cattest
