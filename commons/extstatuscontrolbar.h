// The extended status bar: a frame's status bar that carries other controls (a progress bar, a button, a
// combo box) inside its panes and gains and loses panes after creation. Each control is bound to a pane by
// the pane's command id and is moved to fit inside it whenever the bar changes size or its panes change; a
// pane's SBPS_DISABLED style disables its controls. Runs on the thread of its frame window.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/statusbar.h"

class CExtStatusControlBar : public CStatusBar {
  DECLARE_DYNAMIC(CExtStatusControlBar)
 public:
  // A control bound to a pane. With auto-destroy the bar destroys the window when the pane or the bar
  // goes; otherwise it only hides it and the owner destroys it.
  struct _STATUSBAR_PANE_CTRL_ {
    HWND hWnd;
    UINT nID;
    BOOL bAutoDestroy;
  };
  // One pane's settings: the base status bar's own pane record (id, text width, style, flags, text).
  using _STATUSBAR_PANE_ = AFX_STATUSPANE;

  CExtStatusControlBar();
  // Hides every bound control whose window still exists, destroys those with auto-destroy.
  ~CExtStatusControlBar() override;
  CExtStatusControlBar(const CExtStatusControlBar&) = delete;
  CExtStatusControlBar& operator=(const CExtStatusControlBar&) = delete;

  int GetPanesCount() const { return GetCount(); }
  // The pane's text width, written back with its other settings; its controls move to the new width.
  void SetPaneWidth(int index, int width);
  // A pane with the id before the pane at index (index = count appends); the other panes keep their
  // settings and texts. An index outside 0..count or an id already present asserts and gives FALSE.
  BOOL AddPane(UINT id, int index);
  // Removes the pane with the id and the first control bound to it. An unknown id or the bar's only pane
  // asserts and gives FALSE.
  BOOL RemovePane(UINT id);
  // Binds the control to the pane with the id and places it; FALSE, binding nothing, when no pane has it.
  BOOL AddPaneControl(HWND hWnd, UINT paneId, BOOL autoDestroy);
  BOOL AddPaneControl(CWnd* pWnd, UINT paneId, BOOL autoDestroy) {
    return AddPaneControl(pWnd ? pWnd->m_hWnd : nullptr, paneId, autoDestroy);
  }
  // Enables or disables every existing control bound to the pane at index.
  void DisableControl(int index, BOOL enable);
  // The base operations, then the pane's controls enabled unless the style has SBPS_DISABLED. They hide
  // the base class's: calls through a CStatusBar change no control.
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  void SetPaneStyle(int index, UINT style);

 protected:
  // The bar's own record of the pane; an index outside the panes asserts (while the bar has panes) and
  // gives null.
  _STATUSBAR_PANE_* GetPanePtr(int index) const;
  // FALSE for an index outside the panes; else the pane's id, style, width and text.
  BOOL PaneInfoGet(int index, _STATUSBAR_PANE_* pane) const;
  // FALSE for an index outside the panes; else sets id, style and width (enabling the pane's controls as
  // SetPaneInfo does) and the text with an immediate update.
  BOOL PaneInfoSet(int index, const _STATUSBAR_PANE_* pane);
  // Moves every bound control into its pane (records whose pane is gone are skipped).
  void RepositionControls();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);

  // The bound controls in the order they were added.
  std::vector<std::unique_ptr<_STATUSBAR_PANE_CTRL_>> m_arrPaneControls;
  DECLARE_MESSAGE_MAP()

 private:
  // Sets the indicators to the records' ids and gives every pane but `fresh` its settings back.
  void Rebuild(const std::vector<_STATUSBAR_PANE_>& panes, int fresh);
  // Hides the control and, with auto-destroy, destroys it.
  static void Release(const _STATUSBAR_PANE_CTRL_& control);
};
