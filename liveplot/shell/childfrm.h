// CChildFrame: the MDI child frame that holds the view of one trend document. The first child is shown
// maximised. Main thread only.
#pragma once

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

 private:
  int m_nGraphMenuUpdates = 0;
};
