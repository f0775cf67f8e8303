// A top-level window that counts the catalogue's change announcement "DB_FORCEREAD", found by other
// processes in a runtime folder of the test (so that the user's own programs stay out of it).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/msgmap.h"
#include "platform/ui/window.h"
#include "testsupport/environment.h"

namespace cattest {

class ForceReadCounterWnd : public CWnd {
 public:
  // Points XDG_RUNTIME_DIR at the folder (made for the owner alone) while the object lives, then makes
  // the window.
  bool Start(const std::string& runtimeFolder);
  ~ForceReadCounterWnd() override;
  int received = 0;

 protected:
  afx_msg LRESULT OnForceRead(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<testsupport::ScopedVariable> m_runtime;
};

}  // namespace cattest
