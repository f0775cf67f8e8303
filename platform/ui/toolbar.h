// Control bars: the tool bar (buttons from a TOOLBAR resource and the bitmap of the same id) and the dialog
// bar (a child dialog from a template). Their buttons and controls take their state from the owner's
// update handlers (OnUpdateCmdUI, run at idle time through WM_IDLEUPDATECMDUI).
#pragma once

#include "platform/ui/dialog.h"

#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_DIALOGBAR 0xE805

// Control-bar styles, kept apart from the window style (the low word and CBRS_GRIPPER). The alignment is
// the side a bar sits on; the borders are drawn on the sides named.
#define CBRS_ALIGN_LEFT 0x1000
#define CBRS_ALIGN_TOP 0x2000
#define CBRS_ALIGN_RIGHT 0x4000
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_BORDER_LEFT 0x0100
#define CBRS_BORDER_TOP 0x0200
#define CBRS_BORDER_RIGHT 0x0400
#define CBRS_BORDER_BOTTOM 0x0800
#define CBRS_BORDER_ANY 0x0F00
#define CBRS_BORDER_3D 0x0080
#define CBRS_FLOAT_MULTI 0x0040   // several such bars may share one floating frame
#define CBRS_FLYBY 0x0020
#define CBRS_TOOLTIPS 0x0010
#define CBRS_HIDE_INPLACE 0x0008  // kept with the bar's style; like any hidden bar, it takes no room on its row
#define CBRS_SIZE_DYNAMIC 0x0004  // asked for its size with CalcDynamicLayout, resizable while floating
#define CBRS_SIZE_FIXED 0x0002
#define CBRS_FLOATING 0x0001      // set by the frame while the bar floats
#define CBRS_GRIPPER 0x00400000L
#define CBRS_NOALIGN 0x00000000
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL 0x0040FFFFL

// The questions of CalcDynamicLayout(nLength, dwMode). Docked bars are asked with nLength -1 and
// LM_HORZDOCK or LM_VERTDOCK (LM_STRETCH only for bars on a side of the frame outside dock bars, which may
// take the whole length; a dock bar asks its bars for their own size); a floating bar with
// LM_MRUWIDTH for the size it had last, and while its frame is resized with the dragged length
// (LM_LENGTHY: the length is the height) and LM_COMMIT (the answer becomes its size). A length of 32767
// in an answer stands for "the whole length" of the dock bar.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// Tool-bar button styles: the kind in the low word, the state in the high word (TBBS_DISABLED is the
// system's "enabled" state bit, inverted). TBBS_WRAPPED ends a row after the item.
#define TBBS_BUTTON MAKELONG(0x00, 0)
#define TBBS_SEPARATOR MAKELONG(0x01, 0)
#define TBBS_CHECKBOX MAKELONG(0x02, 0)
#define TBBS_GROUP MAKELONG(0x04, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED MAKELONG(0, 0x01)
#define TBBS_PRESSED MAKELONG(0, 0x02)
#define TBBS_DISABLED MAKELONG(0, 0x04)
#define TBBS_WRAPPED MAKELONG(0, 0x20)
#define TBBS_INDETERMINATE MAKELONG(0, 0x10)
// The tool bar's control style (CreateEx): buttons without an edge until checked or pressed.
#define TBSTYLE_FLAT 0x0800

class CDockBar;
class CFrameWnd;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar() = default;
  // Leaves its dock bar and its frame's list of bars.
  ~CControlBar() override;

  // Updates the bar's items from pTarget's update handlers; items without one are disabled when asked.
  virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) = 0;
  DWORD GetBarStyle() const { return m_dwStyle; }
  virtual void SetBarStyle(DWORD dwStyle);
  // The sides of a frame the bar may dock on (CBRS_ALIGN_*; 0: it only floats) and CBRS_FLOAT_MULTI.
  void EnableDocking(DWORD dwDockStyle);

  // The size the bar wants: bHorz for a horizontal bar; with bStretch it may take the whole length,
  // answered as 32767. The default is the window's present size.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // See LM_*; the default answers with CalcFixedLayout.
  virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);

  BOOL IsFloating() const;
  // Visible, or about to be shown by a delayed ShowControlBar (and not about to be hidden).
  BOOL IsVisible() const;
  virtual BOOL IsDockBar() const { return FALSE; }
  // The frame the bar lives in now: its floating frame while it floats, else the frame it docks in.
  CFrameWnd* GetDockingFrame() const;
  // Shows or hides the bar at the next idle update (the frame lays out then).
  void DelayShow(BOOL bShow);

  // Commands and notifications of the bar's buttons and controls that the bar does not handle go to its
  // owner. After a button's click the keyboard goes back to the bar's frame (and its view) when the button
  // still holds it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // Deletes the object when m_bAutoDelete is set.
  void PostNcDestroy() override;
  // The size the frame's layout gives the bar on a side (bHorz: top or bottom), 32767 cut to nAvailable.
  CSize LayoutSize(BOOL bStretch, BOOL bHorz, int nAvailable);

  // A bar made with new and left to the window sets this: the object goes with its window.
  BOOL m_bAutoDelete = FALSE;
  // The frame the bar docks in (set at creation), the dock bar holding it (floating ones included).
  CFrameWnd* m_pDockSite = nullptr;
  CDockBar* m_pDockBar = nullptr;
  DWORD m_dwDockStyle = 0;
  // The places the bar had last: its dock bar and rectangle there (screen), its floating style and
  // position, and its floating length (32767: none).
  UINT m_uMRUDockID = 0;
  CRect m_rectMRUDockPos{0, 0, 0, 0};
  DWORD m_dwMRUFloatStyle = 0;
  CPoint m_ptMRUFloatPos{0, 0};
  int m_nMRUWidth = 32767;
  // The place asked for on its row of the dock bar (dock bar client coordinates; -1: after the previous).
  CPoint m_ptDockPos{-1, -1};

 protected:
  // Called once the window exists: the parent frame becomes the dock site and the owner.
  void AttachToDockSite(CWnd* pParentWnd);
  // The bar's window takes no keyboard focus of its own.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
  // The frame's layout (WM_SIZEPARENT, frame.h): a visible bar outside dock bars takes its size off the
  // side it is aligned to and moves there, unless the frame only asks for the space.
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();
  // Outside its items the bar is dragged with the left button: dropped on a dock bar it may use it docks
  // there, elsewhere it floats.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  // The width of the gripper strip on the leading side (0 without CBRS_GRIPPER or while floating).
  int GripperWidth() const;
  // With CBRS_FLYBY: the prompt of the item's command (the part before "\n" of its string) in the frame's
  // message bar while the pointer is over the item; 0 (no item) brings back the frame's idle text.
  void ShowFlyBy(UINT nID);
  UINT m_nFlyBy = 0;
  DWORD m_dwStyle = 0;
  enum { delayHide = 1, delayShow = 2 };
  UINT m_nStateFlags = 0;
  bool m_dockable = false;  // EnableDocking was called: the bar may be dragged
  bool m_dragging = false;
  CPoint m_dragOffset{0, 0};
  DECLARE_MESSAGE_MAP()
};

// The bars' Create and CreateEx take their own arguments and hide CWnd's on purpose, as the framework's
// do; clang's warning about hidden overloaded virtual functions is silenced for these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  // dwCtrlStyle: TBSTYLE_FLAT for the flat look.
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
  // Buttons from the TOOLBAR resource found by the resource search (AfxFindResourceHandle), images from that
  // module's BITMAP of the same name (a row of images of the resource's image size, one per button); FALSE
  // when the tool bar resource is missing.
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  // The same from the resources of the given module, for libraries that load only their own.
  BOOL LoadToolBar(HINSTANCE module, LPCSTR lpszResourceName);
  // The button images from a BITMAP resource found by the resource search, with the classic button colours
  // replaced by the system's; made again from the same resource when the system colours change.
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(HINSTANCE module, LPCSTR lpszResourceName);
  // The buttons anew: separators are id 0 (ID_SEPARATOR) and take no image; the others take the images in
  // order. A null array gives nIDCount separators.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  int GetCount() const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  // A button's id, style and image index; for a separator its width in pixels takes the image's place.
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  void SetButtonText(int nIndex, LPCSTR lpszText);
  CString GetButtonText(int nIndex) const;
  // The item's rectangle in the bar's client area as last laid out (empty outside the buttons).
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  // Button and image size (the button at least the image and 7 pixels); the layout follows.
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // The height of a horizontal bar (the rest above and below its buttons is border).
  void SetHeight(int cyHeight);
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  // Rows as the buttons' TBBS_WRAPPED styles end them; a vertical bar has one item a row. The bar is as
  // long as its items also when it may stretch.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // With CBRS_SIZE_DYNAMIC the rows are wrapped to fit the length (LM_LENGTHY: the height) and, with
  // LM_COMMIT, kept; LM_MRUWIDTH answers for the last committed width.
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  SIZE GetButtonSize() const { return m_sizeButton; }
  SIZE GetImageSize() const { return m_sizeImage; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Places the items for a horizontal or vertical bar; with a wrap width > 0 rows also end where the next
  // item would pass it. Gives the size of the whole bar.
  CSize Layout(bool horizontal, int wrapWidth);
  // Lays the items out when something moved them since the last layout.
  void EnsureLayout();
  int HitItem(CPoint point) const;
  SIZE m_sizeButton{23, 22};
  SIZE m_sizeImage{16, 15};
  int m_cyHeight = 0;  // SetHeight; 0: the buttons' height with the borders
  DWORD m_dwCtrlStyle = 0;
  int m_pressed = -1;  // the item the left button went down on
};

class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  // A child dialog from the template found by the resource search; FALSE when it is missing.
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  // The same from the template of the given module, for libraries that load only their own.
  BOOL Create(HINSTANCE module, CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  // The same from a template in memory (the framework's own bars).
  BOOL CreateIndirect(CWnd* pParentWnd, const void* lpTemplate, UINT nStyle, UINT nID);
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
  }
  // The template's size; stretched, the whole length (32767) in the bar's direction.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  SIZE m_sizeDefault{0, 0};
};

#define ID_SEPARATOR 0

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
