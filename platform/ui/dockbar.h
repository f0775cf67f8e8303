// Docking of control bars: the dock bars along a frame's four sides that hold bars in rows, the small
// frames that hold floating bars, and the bar layout as records that can be kept in the application's
// profile or in an archive and given to a frame again.
//
// A frame that called EnableDocking has one dock bar per side it allows; DockControlBar makes a bar a child
// of one of them, FloatControlBar puts it in a floating frame owned by the frame. The frame's layout
// (RecalcLayout) asks every dock bar for its rows, and each row's bars for their sizes. Main thread only.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/frame.h"
#include "platform/ui/toolbar.h"

// The dock bars' ids: top, left, right, bottom; a floating frame's dock bar.
#define AFX_IDW_DOCKBAR_TOP 0xE81B     // 59419
#define AFX_IDW_DOCKBAR_LEFT 0xE81C    // 59420
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D   // 59421
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E  // 59422
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F   // 59423

// The dock bar's and the floating frame's Create take their own arguments and hide the base classes' on
// purpose, as the framework's do; clang's warning about hidden overloaded virtual functions is silenced for
// these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// A row container along one side of a frame, or the content of a floating frame. m_arrBars lists its
// bars row by row: a CControlBar*, a null pointer ending a row (the list ends with one), or a bar id
// below 0x10000 keeping the place of a bar that floats now.
class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)
 public:
  explicit CDockBar(BOOL bFloating = FALSE);
  ~CDockBar() override;
  // The dock bar as a child of the frame (dwStyle: its CBRS_ALIGN_* side) or of a floating frame.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

  // Puts the bar on this dock bar: at the rectangle (screen) on the row it falls in, or without one on a
  // new last row (or on the place it left when it floated).
  void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
  // Takes the bar out; with bKeepPlace its place stays as a placeholder for its return.
  void RemoveControlBar(CControlBar* pBar, BOOL bKeepPlace = FALSE);
  // Bars (visible or not) on the dock bar.
  int GetDockedCount() const;
  int GetDockedVisibleCount() const;
  BOOL IsDockBar() const override { return TRUE; }
  void OnUpdateCmdUI(CCmdTarget*, BOOL) override {}
  // The rows' size: horizontal dock bars the sum of the rows' heights, vertical ones of the columns'
  // widths; a floating one its bars stacked.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL IsHorzDock() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating; }
  // Places the bars in a client area of the given length (width for horizontal dock bars).
  void PlaceBars(int nLength);

  BOOL m_bFloating;
  CPtrArray m_arrBars;

 protected:
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  // The size a bar takes on this dock bar (its docked size, not stretched), 32767 cut to nLength.
  CSize BarSize(CControlBar* pBar, int nLength);
  CSize Rows(int nLength, bool place);
  int FindBar(const CControlBar* pBar) const;
};

// The floating frame of one bar (or of several CBRS_FLOAT_MULTI bars): a small top-level window owned by
// the docking frame, with the bar's window text as its caption. It deletes itself with its window. Its
// edges size a CBRS_SIZE_DYNAMIC bar (CalcDynamicLayout with the dragged length and LM_COMMIT; LM_LENGTHY
// for the top and bottom edges); closing it hides its bars.
class CMiniDockFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)
 public:
  CMiniDockFrameWnd();
  BOOL Create(CFrameWnd* pParent, DWORD dwBarStyle);
  // Sizes the frame around its bars, shows it when one of them is visible and hides it otherwise.
  void RecalcLayout(BOOL bNotify = TRUE) override;
  void PostNcDestroy() override;

  CDockBar m_wndDockBar{TRUE};
  // The width of the sizing strip around the dock bar.
  static const int kEdge = 4;

 protected:
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

class CDockState;

// The record of one bar in a bar layout. Positions are dock-bar client coordinates for docked bars and
// screen coordinates for floating ones; -1 stands for "where the dock bar puts it".
class CControlBarInfo {
 public:
  CControlBarInfo() = default;
  UINT m_nBarID = 0;
  BOOL m_bVisible = TRUE;
  BOOL m_bFloating = FALSE;
  BOOL m_bHorz = TRUE;
  BOOL m_bDockBar = FALSE;
  CPoint m_pointPos{-1, -1};
  UINT m_nMRUWidth = 32767;
  BOOL m_bDocking = FALSE;  // the bar may dock (EnableDocking with a side); the MRU fields are kept
  UINT m_uMRUDockID = 0;
  CRect m_rectMRUDockPos{0, 0, 0, 0};
  DWORD m_dwMRUFloatStyle = 0;
  CPoint m_ptMRUFloatPos{0, 0};
  // A dock bar's list: bar ids, 0 ending a row, id + 0x10000 keeping a floating bar's place.
  CDWordArray m_arrBarID;
  CControlBar* m_pBar = nullptr;  // while the record is made or applied

  // The keys of section "<prefix>-Bar<index>" of the application's profile. SaveState deletes the section
  // first; LoadState takes the defaults for missing keys, scales the positions with the dock state and
  // fails (FALSE, *error set) when the bar list's count is out of range or its last entry is missing.
  BOOL SaveState(LPCSTR lpszProfileName, int nIndex) const;
  BOOL LoadState(LPCSTR lpszProfileName, int nIndex, CDockState* pDockState, CString* error = nullptr);
  void Serialize(CArchive& ar, CDockState* pDockState);
};

// A frame's bar layout: one record per bar and dock bar, and the screen size it was taken on. Records read
// back (profile or archive) have their positions scaled from that screen size to the present one.
class CDockState : public CObject {
  DECLARE_SERIAL(CDockState)
 public:
  CDockState() = default;
  ~CDockState() override;
  CDockState(const CDockState&) = delete;
  CDockState& operator=(const CDockState&) = delete;

  // Sections "<prefix>-Summary" ("Bars", "ScreenCX", "ScreenCY") and "<prefix>-Bar%d".
  BOOL SaveState(LPCSTR lpszProfileName) const;
  // Replaces the records with those of the profile; FALSE (records emptied, *error set) when a count is
  // out of range or counts more than is stored.
  BOOL LoadState(LPCSTR lpszProfileName, CString* error = nullptr);
  // The platform's own archive form of the records; a damaged or short archive raises CArchiveException.
  void Serialize(CArchive& ar) override;
  // Deletes the records.
  void Clear();

  CSize GetScreenSize() const { return m_sizeScreen; }
  void SetScreenSize(const CSize& size) { m_sizeScreen = size; }
  // From the recorded screen size to the present one (a -1 position stays -1).
  void ScalePoint(CPoint& point) const;
  void ScaleRectPos(CRect& rect) const;

  // CControlBarInfo* records, owned.
  CPtrArray m_arrBarInfo;

  // Limits of what a stored layout may count; more is a damaged layout.
  static const int kMaxBars = 1024;
  static const int kMaxListEntries = 4096;
  // Stored positions beyond this distance from the origin (in either direction) are no screen's: a layout
  // holding one is refused (scaling and moving such a rectangle would overflow).
  static const int kMaxCoordinate = 1 << 20;
  static bool PlausiblePlaces(const CPoint& pos, const CRect& dockPos, const CPoint& floatPos);

 private:
  CSize m_sizeScreen{1024, 768};
};
