// CChildFrame: the MDI child frame that holds the view of one trend document. It keeps four pieces of the
// main frame in step with its document's active workspace: the saved workspaces of the independent folder on
// the Workspace menu (commands 2000 to 2029, the first found directly above "Standard-Arbeitsbereich"), the
// graphs on the graph menu "Dia&gramm" (1001 + index, the digital read-outs first, behind its twelve fixed
// items and a separator), the graph tool bar's list and the CDS tool bar, shown beside a peer program while
// the workspace holds a colour density spectral array. The first child is shown maximised.
//
// The menus are the main frame's: a stripped frame has none, and neither menu is rebuilt there; the two bars
// are. The workspace folder lists its "*.lpw" files in the platform's order (by upper-cased name); a file
// whose name begins with "." is skipped, and at most the first 30 are listed (the document's commands).
// Main thread only.
#pragma once

#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"

class CLivePlotDoc;

class CChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  // The Workspace popup's anchor, the graph popup's anchor and its fixed items, the first commands.
  static constexpr UINT kStandardWorkspaceCommand = 32954;
  static constexpr UINT kGraphPopupCommand = 32891;
  static constexpr UINT kGraphFixedItems = 12;
  static constexpr UINT kFirstWorkspaceCommand = 2000;
  static constexpr int kMaxWorkspaceEntries = 30;
  static constexpr UINT kFirstGraphCommand = 1001;

  CChildFrame();
  ~CChildFrame() override;

  // Maximised when no child of the main frame is active yet, else with the given show command; then the
  // bars enabled and the graph bar, the graph menu and the workspace menu rebuilt.
  void ActivateFrame(int nCmdShow = -1) override;
  // The framework's menu; when this frame is being activated the menus and both bars rebuilt, and a
  // stripped main frame's menu taken off again (with the maximise-box mark set).
  using CMDIChildWnd::OnUpdateFrameMenu;
  void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) override;

  // The workspace entries of the Workspace popup rebuilt; the document told how many there are.
  void UpdateWorkspaceMenu(BOOL redraw);
  // The graph entries of the graph popup rebuilt, the selected graph checked.
  void UpdateGraphMenu(BOOL redraw);
  // The graph tool bar's list refilled and the selected graph's row chosen.
  void UpdateGraphBar(BOOL unused = FALSE);
  // The CDS tool bar shown while the active workspace holds a colour density spectral array, else hidden.
  void UpdateCDSBar(BOOL unused = FALSE);
  // The graph tool bar's list and value fields enabled or disabled.
  void EnableBars(BOOL enable);
  // The popup (at any depth) that holds an item of the command itself, or null.
  static CMenu* FindPopupOfCommand(CMenu* menu, UINT id);

 private:
  static void Report(int line);
  // The frame's active document, kept in m_pDocument; null when it is none of the trend program's.
  CLivePlotDoc* TakeDocument();
  CLivePlotDoc* m_pDocument = nullptr;
};
