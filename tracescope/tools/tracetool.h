// CTraceTool: the base of the trace view's mouse tools. The view creates one tool at a time for the tool
// command the reader chooses (most of them from the tool's run-time class), attaches it, forwards its
// mouse, paint, page and display events to it and deletes it when another tool is chosen. The base holds
// what every tool shares: the view and main frame it works with, the pointer at the press and now (pixel,
// display point and shown row), the drag state and the marked range of the selection tools.
//
// A press runs the drag loop: a nested loop on the thread's queue with the view holding the capture, until
// the button is released (the tool's OnEndDrag(TRUE)), Esc is pressed or the capture is lost. While it
// runs the tool has a status-bar level and a read-out window beside the pointer. Tools draw their marks
// only into the view's off-screen image, over a fresh copy of the page image (RestoreOffscreen), and the
// view copies that image to the window.
//
// The virtual operations keep a fixed order; tools override the ones they need. Main thread only.
#pragma once

#include "platform/base/object.h"
#include "platform/base/types.h"
#include "platform/base/geometry.h"
#include "platform/base/cstring.h"

class CDC;
class CDisplayBarWnd;
class CStringArray;
class CWordArray;
class CMenu;
class CMainFrame;
class CTraceView;

class CTraceTool : public CObject {
  DECLARE_DYNAMIC(CTraceTool)
 public:
  CTraceTool();
  ~CTraceTool() override;

  // Keeps the view, the main frame (the parent frame of the view's frame; null when the view is not
  // inside one) and the command that started the tool. TRUE when the tool is ready.
  virtual BOOL Attach(CTraceView* pView, UINT nCommandId);
  // A left press at (x, y) in the view's client pixels. TRUE when the press was taken.
  virtual BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick);
  // Draws the tool's marks into the view's off-screen image (TRUE) or takes them away (FALSE).
  virtual void Show(BOOL bShow);
  virtual void OnMarkChanged();
  virtual void OnPageChanging();
  virtual void OnPageChanged();
  // Around a change of the view's display: the marks hide before it and show again after it.
  virtual void OnDisplayChanging();
  virtual void OnDisplayChanged();
  virtual void OnRButtonDown(int x, int y);
  virtual void OnMouseMove(int x, int y);
  // Whether a press starts a drag: a double click is handed to OnDoubleClick and starts none.
  virtual BOOL OnBeginDrag(int x, int y, BOOL bDoubleClick);
  virtual void OnEndDrag(BOOL bCompleted);
  virtual BOOL OnDoubleClick(int x, int y);

  BOOL IsDragging() const { return m_bDragging; }
  // Writes the text into the drag's status-bar level (only meaningful while dragging).
  void SetStatusText(LPCSTR text);
  // Sets the read-out's lines (split at line feeds) and computes its place beside the pointer; the window
  // moves there at the next Show(TRUE).
  void SetReadOut(LPCSTR text);
  // Posts the tool's command to the view, which takes it as the reader choosing it again (the tool goes).
  void PostToolCommand();

 protected:
  // The drawing convention: copies the page image into the off-screen image over the page (one SRCCOPY
  // from (0, 0), both contexts in MM_TEXT, both contexts' state put back). Erases the marks as well.
  void RestoreOffscreen();
  // The row under y, -1 (no row) taken as 0, unless the tool keeps its row (the sections and EEG zoom).
  void TrackRow(int y);
  // The montage channel shown in the row (a negative row is passed on unchanged); the montage's label of
  // a row's channel (empty for none); the time of a display point as "hh:mm:ss.mmm".
  int RowChannel(int row) const;
  CString RowLabel(int row) const;
  CString PointTime(LONG point) const;
  // A string of the program's resources.
  static CString LoadText(UINT id);
  // The labels and wide flags of the rows r1 to r2 as the zoom windows list them: entry r is the montage
  // channel that the display shows r-th in montage order, with the wide flag of the channel shown on row r;
  // entries beyond the shown channels are left out.
  void GetShownRows(int r1, int r2, CStringArray& labels, CWordArray& wide) const;
  // The hollow red box of the range tools in the off-screen image: from the press point to the current
  // point (one pixel past it), from top to bottom; both axes in ascending order.
  void DrawRangeBox(int top, int bottom);
  // The press and current points and rows, each pair in ascending order.
  void GetOrderedRect(LONG* lo, int* r1, LONG* hi, int* r2) const;
  // The top of the band of the smaller of the press and current rows and the bottom of the larger's.
  void GetRowsSpan(int* top, int* bottom) const;
  // "Channel <label>  Begin ...  End ...  Length ..." with the earlier time of the two points first.
  CString RangeStatusText(LPCSTR label) const;
  // Shows the pop-up menu 8 pixels right of the current pointer and returns the command chosen (0: none)
  // without sending it.
  UINT ChooseFromMenu(CMenu& menu, CPoint client) const;
  UINT ChooseFromMenu(CMenu& menu) const { return ChooseFromMenu(menu, m_ptCurrent); }

  // The off-screen context prepared for drawing marks in pixels: its state saved and MM_TEXT set, both put
  // back when the object goes.
  class CMarkContext {
   public:
    explicit CMarkContext(CTraceView* view);
    ~CMarkContext();
    CMarkContext(const CMarkContext&) = delete;
    CMarkContext& operator=(const CMarkContext&) = delete;
    CDC* operator->() const { return m_pDC; }
    CDC* Get() const { return m_pDC; }

   private:
    CDC* m_pDC;
    int m_nSaved;
  };

  CTraceView* m_pView;
  int m_nAnchorRow;
  int m_nRow;
  int m_nAnchorPoint;
  int m_nPoint;
  CPoint m_ptAnchor;
  CPoint m_ptCurrent;
  CMainFrame* m_pMainFrame;
  int m_nStatusLevel = 0;
  BOOL m_bDragging;
  UINT m_nCommandId = 0;
  CDisplayBarWnd* m_pReadOut;
  CRect m_rcReadOut;
  BOOL m_bReadOutPlaced;
  int m_nMarkStart = 0;
  int m_nMarkEnd = 0;
  int m_nClicks;
  BOOL m_bCapturing;
  BOOL m_bEnding;
};
