// CChildFrame: the MDI child frame that holds the view of one trend document. The first child is shown
// maximised. Main thread only.
#pragma once

#include <vector>

#include "platform/ui/mdi.h"

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame();
  ~CChildFrame() override;

  // Maximised when no child of the main frame is active yet, else with the given show command.
  void ActivateFrame(int nCmdShow = -1) override;

  // The graph menu rebuilt from the active workspace. There is no graph menu yet: the call is counted.
  void UpdateGraphMenu(BOOL enable);
  int GetGraphMenuUpdates() const { return m_nGraphMenuUpdates; }
  // The bars enabled or disabled from the active workspace. There are no bars yet: the calls are kept.
  void EnableBars(BOOL enable) { m_barCalls.push_back(enable); }
  const std::vector<BOOL>& GetBarCalls() const { return m_barCalls; }

 private:
  int m_nGraphMenuUpdates = 0;
  std::vector<BOOL> m_barCalls;
};
