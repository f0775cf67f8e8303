// Control bars: the tool bar (buttons from a TOOLBAR resource and the bitmap of the same id) and the dialog
// bar (a child dialog from a template). Their buttons and controls take their state from the owner's
// update handlers (OnUpdateCmdUI, run at idle time through WM_IDLEUPDATECMDUI).
#pragma once

#include "platform/ui/dialog.h"

#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_DIALOGBAR 0xE805
#define CBRS_ALIGN_LEFT 0x1000
#define CBRS_ALIGN_TOP 0x2000
#define CBRS_ALIGN_RIGHT 0x4000
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_TOP (CBRS_ALIGN_TOP | 0x0200)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | 0x0200)
#define CBRS_TOOLTIPS 0x0010
#define CBRS_FLYBY 0x0020
#define CBRS_SIZE_DYNAMIC 0x0400

// Tool-bar button styles: the kind in the low word, the state in the high word (TBBS_DISABLED is the
// system's "enabled" state bit, inverted).
#define TBBS_BUTTON MAKELONG(0x00, 0)
#define TBBS_SEPARATOR MAKELONG(0x01, 0)
#define TBBS_CHECKBOX MAKELONG(0x02, 0)
#define TBBS_GROUP MAKELONG(0x04, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED MAKELONG(0, 0x01)
#define TBBS_PRESSED MAKELONG(0, 0x02)
#define TBBS_DISABLED MAKELONG(0, 0x04)
#define TBBS_INDETERMINATE MAKELONG(0, 0x10)

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  // Updates the bar's items from pTarget's update handlers; items without one are disabled when asked.
  virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) = 0;
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

  // Commands and notifications of the bar's buttons and controls that the bar does not handle go to its
  // owner.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
  // The frame's layout (WM_SIZEPARENT, frame.h): a bar with WS_VISIBLE takes its height (or width) off the
  // side it is aligned to and moves there, unless the frame only asks for the space.
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  DWORD m_dwStyle = 0;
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
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
  // Buttons from the TOOLBAR resource of AfxGetResourceHandle(), images from its BITMAP of the same name
  // (a row of button-sized images, one per button); FALSE when the tool bar resource is missing.
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  // The same from the resources of the given module, for libraries that load only their own.
  BOOL LoadToolBar(HINSTANCE module, LPCSTR lpszResourceName);
  // The button images from a BITMAP resource of AfxGetResourceHandle(), with the classic button colours
  // replaced by the system's; made again from the same resource when the system colours change.
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(HINSTANCE module, LPCSTR lpszResourceName);
  // Separators are id 0 (ID_SEPARATOR).
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  int GetCount() const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void SetButtonText(int nIndex, LPCSTR lpszText);
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;
  SIZE GetButtonSize() const { return m_sizeButton; }
  SIZE GetImageSize() const { return m_sizeImage; }

 private:
  SIZE m_sizeButton{23, 22};
  SIZE m_sizeImage{16, 15};
};

class CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  // A child dialog from the template in AfxGetResourceHandle(); FALSE when it is missing.
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  // The same from the template of the given module, for libraries that load only their own.
  BOOL Create(HINSTANCE module, CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
  }
  SIZE m_sizeDefault{0, 0};
};

#define ID_SEPARATOR 0

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
