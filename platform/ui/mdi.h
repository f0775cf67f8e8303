// Multiple-document frames: one main frame whose client area (the MDI client) holds the documents' child
// frames, each a CFrameWnd with a caption of its own placed in the client's coordinates.
//
// The main frame shows the menu of the active child's template (its own menu when no child is open),
// translates keys with the active child's template accelerators before its own, and routes commands to
// the active child (its view, document and template) before its own handlers. Its Window menu (the pop-up
// holding a Window command) lists the open children; a maximised active child puts its minimise, restore
// and close buttons at the end of the menu bar.
//
// UI thread only. The client and the children delete themselves when their windows are destroyed.
#pragma once

#include "platform/ui/frame.h"

// Messages to the MDI client (wParam a child's window unless said otherwise).
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222  // to a child: wParam the child losing, lParam the child gaining activation
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224  // lParam non-zero: the previous child
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226  // wParam MDITILE_*
#define WM_MDICASCADE 0x0227
#define WM_MDIGETACTIVE 0x0229  // lParam a BOOL* that learns whether the child is maximised
#define WM_MDISETMENU 0x0230    // wParam the menu bar, lParam the Window pop-up; returns the previous bar
#define WM_MDIREFRESHMENU 0x0234
#define MDITILE_VERTICAL 0x0000    // side by side
#define MDITILE_HORIZONTAL 0x0001  // one above the other
#define MDITILE_SKIPDISABLED 0x0002

// The Window menu's entries for the open children: the first child's command, then one per child.
#define AFX_IDM_FIRST_MDICHILD 0xFF00

class CMDIChildWnd;

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd() = default;
  ~CMDIFrameWnd() override;

  // The frame with its menu, accelerators and title from nIDResource, and its MDI client.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  // Makes the MDI client (control id AFX_IDW_PANE_FIRST, so that the layout gives it the room the bars
  // leave); pWindowMenu is the pop-up that lists the children (null: the one holding a Window command).
  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);

  // The active child (null when none is open); *pbMaximized tells whether it is maximised.
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  // The child behind the active one becomes active (the active one goes to the back); MDIPrev the
  // reverse.
  void MDINext();
  void MDIPrev();
  void MDIMaximize(CWnd* pWnd);
  void MDIRestore(CWnd* pWnd);
  // MDITILE_HORIZONTAL: the children one above the other, each the client's width; MDITILE_VERTICAL:
  // side by side, each the client's height. Minimised children keep their place.
  void MDITile(int nType);
  void MDITile() { MDITile(MDITILE_HORIZONTAL); }
  void MDICascade();
  // Shows the menu bar (and lists the children in pWindowMenu); returns the previous bar.
  CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
  // The pop-up of the menu bar that holds a Window command (cascade, tile, arrange, new window), or null.
  virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

  HWND m_hWndMDIClient = nullptr;

  // The active child, or the frame itself when none is open.
  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  // The active child chooses the menu; without one the frame's own menu (or hMenuAlt).
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  // Only the frame's own table: the children's tables are the children's.
  HACCEL GetDefaultAccelerator() override { return m_hAccelTable; }
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The focus given to the frame goes on to the active child (and its view).
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnMDIWindowCmd(UINT nID);
  afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

  DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd() = default;
  ~CMDIChildWnd() override;

  // A child of pParentWnd's MDI client (null: the application's main window, which must be an MDI
  // frame); the title is the first part of the string nIDResource. The child has no menu bar: its menu
  // (its template's, or m_hMenuShared) is shown by the MDI frame while it is active.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

  CMDIFrameWnd* GetMDIFrame() const;
  void MDIActivate();
  void MDIDestroy();
  void MDIMaximize();
  void MDIRestore();

  // Shows the child (nCmdShow -1: as it is) and makes it the active child. A child opening while the
  // active child is maximised opens maximised too.
  void ActivateFrame(int nCmdShow = -1) override;
  // While bActive, puts the menu in place in the MDI frame: hMenuAlt, else the active document's
  // template menu, else m_hMenuShared. pActivateWnd is the child being activated.
  using CFrameWnd::OnUpdateFrameMenu;
  virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // Keys are translated with the child's accelerators into commands for the MDI frame, which routes
  // them back to the child first.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  HMENU m_hMenuShared = nullptr;

  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  afx_msg LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
