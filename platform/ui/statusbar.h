// Status bars: the status-bar control (a row of panes with texts along the bottom of a window, with an
// optional size grip) and the frame's status bar built on it, whose panes are named by command ids, take
// their texts from string resources and from update handlers at idle time, and whose first separator pane
// is the frame's message bar. Main thread only.
#pragma once

#include <vector>

#include "platform/ui/toolbar.h"

#define STATUSCLASSNAME "msctls_statusbar32"

// The control's style: a size grip in the bottom-right corner (the last pane stops short of it).
#define SBARS_SIZEGRIP 0x0100

// The control's messages. A part is given by its right edge in client coordinates, -1 for "to the right
// edge"; SB_SETTEXT's wParam holds the part in its low byte and SBT_* in its high byte.
#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_GETRECT (WM_USER + 10)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200

// The status bar's pane styles. SBPS_DISABLED shows the pane without its text; SBPS_STRETCH panes share
// what the bar's width leaves over.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000


// The controls' and bars' Create take their own arguments and hide CWnd's on purpose, as the framework's
// do; clang's warning about hidden overloaded virtual functions is silenced for these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CStatusBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CStatusBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The parts' right edges (at most 256 parts); -1 reaches the right edge (less the size grip).
  BOOL SetParts(int nParts, const int* pWidths);
  // The number of parts; fills at most nParts right edges.
  int GetParts(int nParts, int* pParts) const;
  // nType: 0, SBT_NOBORDERS or SBT_POPOUT.
  BOOL SetText(LPCSTR lpszText, int nPane, int nType);
  CString GetText(int nPane, int* pType = nullptr) const;
  int GetTextLength(int nPane, int* pType = nullptr) const;
  // The part's rectangle in client coordinates; FALSE for a part the control does not have.
  BOOL GetRect(int nPane, LPRECT lpRect) const;
  // Horizontal border, vertical border, gap between parts, in pixels.
  BOOL GetBorders(int& nHorz, int& nVert, int& nSpacing) const;
  void SetMinHeight(int nMin);
};

// One pane of a status bar, as the bar keeps it: the fields in this order, records side by side, so that
// a pointer to a pane reaches the pane records that follow it.
struct AFX_STATUSPANE {
  UINT nID;       // the command id; ID_SEPARATOR for a pane without one
  int cxText;     // the width of the text area, pixels
  UINT nStyle;    // SBPS_*
  UINT nFlags;    // SBPF_* (the text has changed since the control was told)
  CString strText;
};
#define SBPF_UPDATE 0x0001

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar() = default;
  ~CStatusBar() override;
  // The bar as a child of the frame: aligned at the bottom, id AFX_IDW_STATUS_BAR unless another is given.
  // dwCtrlStyle SBARS_SIZEGRIP shows a size grip.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = 0xE801);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = 0xE801);
  // The panes anew, one per id: a pane with a string resource of its id shows that string and is as wide
  // as it; ID_SEPARATOR panes start empty and narrow, and the first pane, when it is a separator, stretches
  // without borders (it is the message pane). FALSE for a negative count or a null array with a count
  // (nothing changes), and for an id without a string (the panes are made, that one empty).
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const { return static_cast<int>(m_panes.size()); }
  // The first pane with the id; -1 when none has it.
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  // The pane's rectangle in the bar's client area as now laid out (empty for an index out of range).
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
  // With bUpdate the pane is repainted before the call returns; otherwise at the next paint.
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  // The control the bar is made of.
  CStatusBarCtrl& GetStatusBarCtrl() const;
  void PostNcDestroy() override;

  // As long as the frame's side; as high as the font's line with the borders.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // The panes' update handlers: Enable(FALSE) sets SBPS_DISABLED, SetCheck SBPS_POPOUT, SetText the text.
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  // The bar's record of a pane; null for an index out of range.
  AFX_STATUSPANE* _GetPanePtr(int nIndex) const;
  // Gives the control the panes' right edges (bUpdateRects) and changed texts (bUpdateText).
  void UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  // The window text is the text of the first separator pane (the message bar).
  afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The text width of a pane's text in the bar's font.
  int TextWidth(const CString& text) const;
  mutable std::vector<AFX_STATUSPANE> m_panes;
  // A second object on the bar's window for the control's operations; it never owns the window.
  mutable CStatusBarCtrl m_ctrl;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
