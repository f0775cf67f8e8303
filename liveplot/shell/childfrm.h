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

  // The graph menu, the graph bar, the colour bar and the workspace menu rebuilt from the active workspace.
  // There are none of them yet: each call is counted.
  void UpdateGraphMenu(BOOL enable);
  void UpdateGraphBar(BOOL unused);
  void UpdateCDSBar(BOOL unused);
  void UpdateWorkspaceMenu(BOOL redraw);
  int GetGraphMenuUpdates() const { return m_nGraphMenuUpdates; }
  int GetGraphBarUpdates() const { return m_nGraphBarUpdates; }
  int GetCDSBarUpdates() const { return m_nCDSBarUpdates; }
  int GetWorkspaceMenuUpdates() const { return m_nWorkspaceMenuUpdates; }
  // The bars enabled or disabled from the active workspace. There are no bars yet: the calls are kept.
  void EnableBars(BOOL enable) { m_barCalls.push_back(enable); }
  const std::vector<BOOL>& GetBarCalls() const { return m_barCalls; }

 private:
  int m_nGraphMenuUpdates = 0;
  int m_nGraphBarUpdates = 0;
  int m_nCDSBarUpdates = 0;
  int m_nWorkspaceMenuUpdates = 0;
  std::vector<BOOL> m_barCalls;
};
