// Print preview: the view that shows a view's printed pages inside the frame, and the context it draws
// them through.
//
// CView::OnFilePrintPreview (docview.h) puts a CPreviewView in the frame's view area: the view that
// prints is hidden, the frame's control bars and menu go, and the preview's tool bar (a dialog bar at the
// top) and the preview view take their place; the preview view is the frame's active view until the
// preview ends (AFX_ID_PREVIEW_CLOSE, Esc, or WM_CLOSE to the frame), when the printing view's
// OnEndPrintPreview puts everything back.
//
// The pages are drawn through a CPreviewDC: the printer's context is its attribute context (the mapping,
// the device capabilities, the fonts and their metrics are the printer's), and what is drawn goes to the
// screen at the preview's zoom. Device coordinates of the preview context are printer pixels; a printer
// pixel p is on the screen at PrinterDPtoScreenDP(p) plus the page's corner on the screen
// (GetOutputViewportOrg with the printer's viewport origin at 0, 0). Clip regions selected into a preview
// context are in screen pixels, as on the screen's own context; clip rectangles (IntersectClipRect,
// ExtTextOut's) stay logical.
#pragma once

#include <memory>

#include "platform/base/coll_ob.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/printing.h"

// The commands of the preview's tool bar, and its template and bar ids.
#define AFX_ID_PREVIEW_CLOSE 0xE300    // 58112
#define AFX_ID_PREVIEW_NUMPAGE 0xE301  // one page / two pages
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306
#define AFX_IDD_PREVIEW_TOOLBAR 30721
#define AFX_IDW_PREVIEW_BAR 0xE802
// The id the printing view's window has while the preview takes AFX_IDW_PANE_FIRST.
#define AFX_IDW_PANE_SAVE 0xEA21

namespace platform::ui {
class PreviewBackend;
}

class CPreviewDC : public CDC {
  DECLARE_DYNAMIC(CPreviewDC)
 public:
  CPreviewDC();
  ~CPreviewDC() override;

  // The printer's context (not owned): device capabilities, and the fonts chosen for it.
  void SetAttribDC(HDC hDC);
  // The screen's context drawn on (not owned) until ReleaseOutputDC; drawing without one draws nothing.
  void SetOutputDC(HDC hDC);
  void ReleaseOutputDC();
  // Screen pixels per printer pixel, as nNumerator / nDenominator (both > 0).
  void SetScaleRatio(int nNumerator, int nDenominator);
  // Where the printer's device origin (the printable area's corner) is on the screen.
  void SetTopLeftOffset(CSize sizeTop);
  // Nothing outside the printable area of the page reaches the screen.
  void ClipToPage();
  // A printer device point as screen device units at the zoom, without the page's corner.
  void PrinterDPtoScreenDP(LPPOINT lpPoint) const;
  // The screen position of the printer's viewport origin: the page's corner plus that origin at the zoom.
  CPoint GetOutputViewportOrg() const;

 private:
  std::shared_ptr<platform::ui::PreviewBackend> m_backend;
  int m_nScaleNum = 1;
  int m_nScaleDen = 1;
  CSize m_sizeTopLeft;
};

// What the frame puts aside while it shows a preview, given back at its end.
struct CPrintPreviewState {
  UINT nIDMainPane = AFX_IDW_PANE_FIRST;
  HMENU hMenu = nullptr;
  CView* pViewActiveOld = nullptr;
  BOOL (*lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;
  HACCEL hAccelTable = nullptr;
  CPtrList barsHidden;  // the control bars the preview hid (CControlBar*)
};

class CDialogBar;

class CPreviewView : public CView {
  DECLARE_DYNCREATE(CPreviewView)
 public:
  CPreviewView();
  ~CPreviewView() override;

  // Prepares printing for the preview (OnPreparePrinting with m_bPreview, OnBeginPrinting on the preview
  // context); FALSE when the view refuses or no printer can be opened.
  BOOL SetPrintView(CView* pPrintView);
  // Draws the pages shown: each a white sheet at the zoom, with the view's OnPrepareDC and OnPrint for it.
  void OnDraw(CDC* pDC) override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

  // The first page shown; the number of pages shown (1 or 2); the zoom (0 whole pages, 1, 2 the page at
  // the printer's size on the screen).
  UINT GetCurrentPage() const { return m_nCurrentPage; }
  UINT GetPagesShown() const { return m_nPages; }
  int GetZoomState() const { return m_nZoomState; }
  CPrintInfo* GetPrintInfo() const { return m_pPreviewInfo; }
  CPreviewDC* GetPreviewDC() const { return m_pPreviewDC; }
  CView* GetPrintView() const { return m_pPrintView; }
  // Screen pixels per printer pixel at the zoom shown (num / den), and the corner of the page shown n-th
  // (0 or 1) in the view's client coordinates.
  void GetScale(int* num, int* den) const;
  CPoint GetPageCorner(UINT nPage) const;

  CPrintPreviewState* m_pPreviewState = nullptr;
  CDialogBar* m_pToolBar = nullptr;

  afx_msg void OnPreviewClose();
  afx_msg void OnNextPage();
  afx_msg void OnPrevPage();
  afx_msg void OnNumPageChange();
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnPreviewPrint();
  afx_msg void OnUpdateNextPage(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePrevPage(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNumPageChange(CCmdUI* pCmdUI);
  afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
  afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 protected:
  void SetCurrentPage(UINT nPage);
  // The last page the document has, as far as the print information knows.
  UINT LastPage() const;

  CView* m_pPrintView = nullptr;
  CPrintInfo* m_pPreviewInfo = nullptr;
  CPreviewDC* m_pPreviewDC = nullptr;
  CDC m_dcPrint;  // the printer's context, owned
  UINT m_nCurrentPage = 1;
  UINT m_nPages = 1;
  UINT m_nZoomOutPages = 1;
  int m_nZoomState = 0;

  friend class CView;
  DECLARE_MESSAGE_MAP()
};
