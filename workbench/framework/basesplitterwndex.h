// CBaseSplitterWndEx: the base of a program's dynamic splitter for views that each sit inside a pane
// window of their own (the pane's child with the pane's own control id is its view, a CView). It allows
// one split at a time, into two rows or into two columns, keeps which orientation is wanted for the next
// keyboard split, and keeps one flag for the whole process that tells whether a split exists: every
// splitter of the program reads and writes the same flag.
//
// Failed preconditions (dynamic-split style, more than one row or column, an existing index, a parent
// frame, a pane with a view) are reported with the source name "splitterex" and the operation goes on as
// far as it can. User-interface thread only.
#pragma once

#include "platform/ui/splitter.h"

class CBaseSplitterWndEx : public CSplitterWnd {
 public:
  CBaseSplitterWndEx();
  ~CBaseSplitterWndEx() override;

  // The orientation flags: the splitter is, or is to be, split into rows or into columns.
  void SetSplitterOrientation(int rows, int columns);
  void GetSplitterOrientation(int& rows, int& columns) const;
  // Removes the split of the chosen orientation (row 1 or column 1), then clears the split flag and both
  // orientation flags.
  void RemoveSplit();
  // The process-wide split flag.
  static BOOL IsSplitted();
  static void SetSplitted(int split);

  // An existing split of either kind goes first; then the split flag and the orientation are set and the
  // framework's split runs.
  BOOL SplitRow(int cyBefore) override;
  BOOL SplitColumn(int cxBefore) override;
  // Clears the split flag; the last row (column) left clears its orientation.
  void DeleteRow(int rowDelete) override;
  void DeleteColumn(int colDelete) override;
  // Destroys the pane window; when its view is the frame's active view the previous pane's view becomes
  // active first.
  void DeleteView(int row, int col) override;
  // The frame's active view moves to the view of the next (bPrev: the previous) pane, row by row, wrapping.
  void ActivateNext(BOOL bPrev = FALSE) override;
  // The framework's keyboard split, looking only along the chosen orientation.
  BOOL DoKeyboardSplit() override;

 protected:
  // WM_MOUSEWHEEL: nothing is done and 0 answered; the wheel is not passed on to the panes.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  // The view of the pane at (row, col): its child with the pane's id, when it is a CView.
  CView* PaneView(int row, int col) const;

  BOOL m_bRowSplit = FALSE;
  BOOL m_bColSplit = FALSE;
  static BOOL s_bSplitted;
};
