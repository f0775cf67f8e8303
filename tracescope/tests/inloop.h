// An action run from inside a long operation's progress loop, once its progress dialog is up: a timer of a
// hidden window is handled while the progress dialog handles the waiting messages.
#pragma once

#include <functional>
#include <utility>

#include "platform/base/cstring.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"

namespace shelltest {

// Runs the action once a window of the title (the progress dialog) exists.
class InLoop : public CWnd {
 public:
  InLoop(CString title, std::function<void(HWND)> action) : m_title(std::move(title)), m_action(std::move(action)) {
    CreateEx(0, AfxRegisterWndClass(0), "inloop", WS_POPUP, 0, 0, 1, 1, nullptr, 0);
    SetTimer(1, 1, nullptr);
  }
  ~InLoop() override { DestroyWindow(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_TIMER && !acted) {
      if (HWND progress = FindWindow(nullptr, m_title)) {
        acted = true;
        KillTimer(1);
        m_action(progress);
      }
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  bool acted = false;

 private:
  CString m_title;
  std::function<void(HWND)> m_action;
};

}  // namespace shelltest
