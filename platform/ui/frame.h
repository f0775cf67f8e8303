// Frame windows: the window around one or more views, with its menu, accelerators, title, control bars
// and the active view that commands go to first.
//
// A frame is usually a top-level window (the main window, a document's window, a player or zoom
// window); it can also be a child window inside another window. It deletes itself when its window is
// destroyed (PostNcDestroy), and its views with it.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/docview.h"
#include "platform/ui/menu.h"

class CControlBar;
class CDockBar;
class CDockState;

// Frame styles in the window style's low word: the title shows the active document's title
// ("<document> - <application>", or the other way round with FWS_PREFIXTITLE).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// Sent to a frame with a string id (wParam) or a text (lParam) for its message bar.
#define WM_SETMESSAGESTRING 0x0362
// Asked of a frame's children while the frame lays them out (wParam true when only the space is asked).
#define WM_SIZEPARENT 0x0361

// The layout request of WM_SIZEPARENT: a bar takes its part off rect (client coordinates of the parent).
struct AFX_SIZEPARENTPARAMS {
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

// The frame's Create takes its own arguments and hides CWnd's on purpose, as the framework's does; clang's
// warning about hidden overloaded virtual functions is silenced for this declaration only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  // The frame with the title, style and placement given (top-level without a parent; with WS_CHILD a
  // child of pParentWnd); lpszMenuName names a menu resource of the resource module. The context, when
  // given, makes the view (OnCreateClient).
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // Create with the resources of nIDResource: the menu, the accelerator table and the title (the first
  // part of the string nIDResource). FALSE when the window cannot be made.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadAccelTable(LPCSTR lpszResourceName);

  // The view that commands go to first, and its document.
  CView* GetActiveView() const { return m_pViewActive; }
  // Makes the view active: the old one and the new one hear of it (OnActivateView), and with bNotify the
  // view gets the focus.
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  // The frame itself; an MDI frame answers with its active child.
  virtual CFrameWnd* GetActiveFrame() { return this; }

  // Shows the frame (nCmdShow -1: as the application asked) and brings it to the front.
  virtual void ActivateFrame(int nCmdShow = -1);
  // Sends WM_INITIALUPDATE to the views (OnInitialUpdate), makes the first view active when none is, and
  // shows the frame with bMakeVisible.
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  // With FWS_ADDTOTITLE: "<document> - <title>" from the active document.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  // Puts the menu for the active document in place (the template's shared menu when it has one, else
  // hMenuAlt or the frame's own).
  virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
  // The accelerators the frame translates with: the active document template's table, else its own.
  virtual HACCEL GetDefaultAccelerator();

  // Lays out the control bars and gives the rest to the view (AFX_IDW_PANE_FIRST).
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // The bar that shows prompts (the status bar, AFX_IDW_STATUS_BAR), or null.
  virtual CWnd* GetMessageBar();
  void SetMessageText(LPCSTR lpszText);
  void SetMessageText(UINT nID);

  // Accepts files dropped from the desktop; WM_DROPFILES opens each as a document.
  void DragAcceptFiles(BOOL bAccept = TRUE);

  // Control bars (dockbar.h). EnableDocking makes the dock bars of the sides given (CBRS_ALIGN_*);
  // DockControlBar puts a bar on a dock bar (0: the first side the bar allows; a rectangle on the screen
  // chooses row and place) and does nothing when the bar does not allow that side; FloatControlBar puts it
  // in a floating frame at the screen point (dwStyle CBRS_ALIGN_TOP: horizontal, CBRS_ALIGN_LEFT:
  // vertical), sharing one with CBRS_FLOAT_MULTI bars when the point lies in theirs.
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000 /* CBRS_ALIGN_TOP */);
  // Shows or hides the bar; with bDelay at the next idle update, else at once with the layout (a bar in a
  // rebar with its band).
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  // The frame's bar (docked, floating or neither) with the id, or null.
  CControlBar* GetControlBar(UINT nID);
  // The bar layout as records, and the layout of the records given to the bars of this frame (ids the
  // frame lacks are skipped).
  void GetDockState(CDockState& state) const;
  void SetDockState(const CDockState& state);
  // The layout in the application's profile under the prefix ("<prefix>-Summary", "<prefix>-Bar%d").
  // LoadBarState leaves the layout as it is when the profile holds none or a damaged one.
  void SaveBarState(LPCSTR lpszProfileName) const;
  void LoadBarState(LPCSTR lpszProfileName);
  // The View menu's show/hide-bar command for a bar's id, and its check mark.
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  // The bars made in this frame (CControlBar*), dock bars and floating ones included.
  CPtrList m_listControlBars;
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  // The idle update of the bars in the frame's floating frames.
  void UpdateFloatingBars(WPARAM wParam);
  // Destroys the floating frames (the frame's window goes); bars left then forget the frame.
  void DestroyFloatingFrames();
  void ForgetControlBars();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

  static const CRect rectDefault;
  // Menu items without an update handler or a command handler are disabled when a menu opens.
  BOOL m_bAutoMenuEnable = TRUE;
  // The numbering of the frame among its document's frames (0 for none).
  int m_nWindow = 0;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;

  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  // The highlighted menu item's prompt in the message bar; the idle text when the menu closes.
  afx_msg LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
  // The tip of a tool-bar button or of a bar's control: the part after "\n" of the string of its command
  // or control id, in either character width; FALSE (not answered) when there is none.
  afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnHelpFinder();

  // Print preview (preview.h): entering puts the frame's bars, menu, accelerators and main pane aside in
  // pState and makes WM_CLOSE end the preview; leaving gives them back.
  virtual void OnSetPreviewMode(BOOL bPreview, struct CPrintPreviewState* pState);
  // While set, WM_CLOSE calls it instead of closing the frame (the preview's end).
  BOOL (*m_lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;

  // Work left for the next idle time: the title, the layout.
  enum { idleTitle = 1, idleLayout = 2 };
  void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
  void DelayRecalcLayout(BOOL = TRUE) { m_nIdleFlags |= idleLayout; }

 protected:
  // Makes the view of the context (a view of its class with AFX_IDW_PANE_FIRST); TRUE without one.
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  void UpdateFrameTitleForDocument(LPCSTR lpszDocName);

  CView* m_pViewActive = nullptr;
  CString m_strTitle;
  UINT m_nIDHelp = 0;
  UINT m_nIDLastMessage = 0;
  UINT m_nIdleFlags = 0;

  DECLARE_MESSAGE_MAP()
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The drop handle of WM_DROPFILES: DragQueryFile with 0xFFFFFFFF gives the number of files, else copies
// file iFile (at most cch - 1 bytes and a zero; null buffer: its length). DragFinish frees it.
QM_DECLARE_HANDLE(HDROP);
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
// Marks the window as taking dropped files (WS_EX_ACCEPTFILES): a drop of file names on it sends it
// WM_DROPFILES.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
