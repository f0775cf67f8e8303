/*
 * Runs a mouse drag in a message loop of its own and gives the tools their shared drawing, label
 * and read-out helpers. OnLButtonDown captures the mouse, pushes a status level, makes the
 * read-out window and turns messages into Show, OnEndDrag and scrolling until the release, Escape
 * or loss of the capture. Marks exist only on the offscreen page: RestoreOffscreen copies the
 * unmarked page over it, Show draws the mark and CopyOffscreenToScreen brings it to the screen.
 * Attach must come first, because it stores the view that the other methods work on.
 */
#include "tracescope/tools/tracetool.h"

#include <algorithm>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "platform/base/coll_ob.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/windowdc.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/shell/displaybarwnd.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/tracecursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"

IMPLEMENT_DYNAMIC(CTraceTool, CObject)

namespace {

// The scroll code a key sends to the view during a drag; -1 for the keys that are dropped.
int ScrollCodeOfKey(WPARAM key) {
  switch (key) {
    case VK_PRIOR:
      return SB_PAGELEFT;
    case VK_NEXT:
      return SB_PAGERIGHT;
    case VK_END:
      return SB_RIGHT;
    case VK_HOME:
      return SB_LEFT;
    case VK_LEFT:
      return SB_LINELEFT;
    case VK_RIGHT:
      return SB_LINERIGHT;
    default:
      return -1;
  }
}

// Whether the box's near edge lies outside the band of 10 to 30 pixels from the pointer.
bool OutsideBand(int pointer, int edge) {
  const int distance = std::abs(pointer - edge);
  // The box is placed 20 pixels away, the middle of the band, so the pointer can move 10 pixels
  // either way before the box follows.
  return distance < 10 || distance > 30;
}

}  // namespace

CTraceTool::CTraceTool()
    : m_pView(nullptr),
      m_nAnchorRow(0),
      m_nRow(0),
      m_nAnchorPoint(0),
      m_nPoint(0),
      m_pMainFrame(nullptr),
      m_bDragging(FALSE),
      m_pReadOut(nullptr),
      m_bReadOutPlaced(FALSE),
      m_nClicks(0),
      m_bCapturing(FALSE),
      m_bEnding(FALSE) {}

CTraceTool::~CTraceTool() {
  if (m_pReadOut) {
    m_pReadOut->DestroyWindow();
    delete m_pReadOut;
  }
}

BOOL CTraceTool::Attach(CTraceView* pView, UINT nCommandId) {
  m_pView = pView;
  CFrameWnd* frame = pView ? pView->GetParentFrame() : nullptr;
  // The main frame is two levels up: the view's own frame, then that frame's parent. When the
  // parent is no CMainFrame the pointer is null and status texts are skipped.
  m_pMainFrame = frame ? DYNAMIC_DOWNCAST(CMainFrame, frame->GetParentFrame()) : nullptr;
  m_nCommandId = nCommandId;
  return TRUE;
}

void CTraceTool::TrackRow(int y) {
  // For these two tools the row stays the one of the press.
  if (IsKindOf(RUNTIME_CLASS(CSectionMarkerTool)) || IsKindOf(RUNTIME_CLASS(CEEGZoomTool))) return;
  m_nRow = m_pView->GetRowAtY(y, 1);
  // A pointer outside the rows counts as row 0 here, whereas the press itself may leave -1 in both
  // row members.
  if (m_nRow == -1) m_nRow = 0;
}

BOOL CTraceTool::OnLButtonDown(int x, int y, BOOL bDoubleClick) {
  // A capture already held means that another drag may be running, and a second loop must not
  // start inside it.
  if (!m_pView || CWnd::GetCapture()) return FALSE;
  m_ptAnchor = m_ptCurrent = CPoint(x, y);
  m_nAnchorPoint = m_nPoint = m_pView->XToPoint(x);
  m_nAnchorRow = m_nRow = m_pView->GetRowAtY(y, 1);
  if (!OnBeginDrag(x, y, bDoubleClick)) {
    // After a double click or a refused drag the next press counts as the first again.
    m_nClicks = 0;
    return FALSE;
  }
  m_bCapturing = TRUE;
  m_bDragging = TRUE;
  // Raised only after OnBeginDrag, which therefore sees the count of the earlier presses.
  ++m_nClicks;
  m_pView->SetCapture();
  CRect page;
  m_pView->GetPageRect(&page);
  if (m_pMainFrame) m_nStatusLevel = m_pMainFrame->PushStatusMessage();
  m_pReadOut = new CDisplayBarWnd;
  // Created hidden and without size; Show makes it visible. If creation fails, the drag goes on
  // without a read-out.
  if (!m_pReadOut->Create(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, CRect(0, 0, 0, 0), m_pView)) {
    delete m_pReadOut;
    m_pReadOut = nullptr;
  }
  Show(TRUE);
  m_pView->CopyOffscreenToScreen();

  BOOL result = FALSE;
  BOOL quit = FALSE;
  int quitCode = 0;
  for (;;) {
    // Checked before each message, since a dispatched handler may have moved the capture. The drag
    // then ends without OnEndDrag and the result is FALSE.
    if (CWnd::GetCapture() != m_pView) break;
    MSG msg{};
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // The program is asked to end while the button is held: reported, and asked again after the drag.
      KvtAssert(nullptr, "vtools", 528);
      quit = TRUE;
      quitCode = static_cast<int>(msg.wParam);
      continue;
    }
    if (msg.message == WM_LBUTTONUP) {
      ReleaseCapture();
      // The capture is already released, so the tool can open a menu or dialog, while m_bCapturing
      // and m_bDragging are still TRUE.
      OnEndDrag(TRUE);
      // The marks of these tools vanish with the release; the other tools draw theirs once more
      // with the final state.
      if (IsKindOf(RUNTIME_CLASS(CAmplitudeCursorTool)) || IsKindOf(RUNTIME_CLASS(CTraceCursorTool)) ||
          IsKindOf(RUNTIME_CLASS(CSectionMarkerTool)) || IsKindOf(RUNTIME_CLASS(CEventMarkerTool))) {
        RestoreOffscreen();
      } else {
        Show(TRUE);
      }
      m_pView->CopyOffscreenToScreen();
      result = TRUE;
      break;
    }
    if (msg.message == WM_KEYDOWN) {
      // Escape leaves without OnEndDrag, so nothing is applied; the capture is released after the
      // loop.
      if (msg.wParam == VK_ESCAPE) break;
      const int code = ScrollCodeOfKey(msg.wParam);
      if (code >= 0) m_pView->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), 0);
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      // With the mouse captured, positions left of or above the view are negative. The signed cast
      // keeps -5 from being read as 65531.
      const int mx = static_cast<short>(LOWORD(msg.lParam));
      const int my = static_cast<short>(HIWORD(msg.lParam));
      // Only x is kept on the page: with a page from 0 to 800, 950 becomes 799 and -5 becomes 0.
      // The y stays free, which the overlay cursor uses as its shift.
      m_ptCurrent = CPoint(mx < page.left ? page.left : (mx > page.right - 1 ? page.right - 1 : mx), my);
      m_nPoint = m_pView->XToPoint(m_ptCurrent.x);
      TrackRow(my);
      Show(TRUE);
      m_pView->CopyOffscreenToScreen();
      continue;
    }
    // Dropped, so that no handler acts on the right button during the drag.
    if (msg.message == WM_RBUTTONDOWN) continue;
    DispatchMessage(&msg);
  }

  if (CWnd::GetCapture() == m_pView) ReleaseCapture();
  m_bCapturing = FALSE;
  m_bEnding = FALSE;
  m_bDragging = FALSE;
  // Pairs with the push at the press and takes the drag's status text away.
  if (m_pMainFrame) m_pMainFrame->PopStatusMessage();
  if (m_pReadOut) {
    m_pReadOut->DestroyWindow();
    delete m_pReadOut;
    m_pReadOut = nullptr;
  }
  // The loop has taken the quit request off the queue, so without this second request the program
  // would not end.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

void CTraceTool::Show(BOOL bShow) {
  if (!bShow || !m_pReadOut) return;
  // Until SetReadOut has worked out a box there is no position to move to.
  if (m_bReadOutPlaced) {
    m_pReadOut->MoveWindow(&m_rcReadOut);
    m_pReadOut->UpdateWindow();
  }
  m_pReadOut->ShowWindow(SW_SHOW);
  m_pReadOut->Invalidate(TRUE);
  m_pReadOut->UpdateWindow();
}

void CTraceTool::OnMarkChanged() {}

void CTraceTool::OnPageChanging() {}

void CTraceTool::OnPageChanged() {
  if (!m_pView) return;
  // After a change of page the resting pointer lies over another display point, so the point is
  // read again from the pixel position. The anchor keeps its display point.
  m_nPoint = m_pView->XToPoint(m_ptCurrent.x);
  TrackRow(m_ptCurrent.y);
  Show(TRUE);
  m_pView->CopyOffscreenToScreen();
}

void CTraceTool::OnDisplayChanging() { Show(FALSE); }

void CTraceTool::OnDisplayChanged() { Show(TRUE); }

void CTraceTool::OnRButtonDown(int, int) {}

void CTraceTool::OnMouseMove(int, int) {}

BOOL CTraceTool::OnBeginDrag(int x, int y, BOOL bDoubleClick) {
  if (!bDoubleClick) return TRUE;
  OnDoubleClick(x, y);
  // A double click never starts a drag, whatever OnDoubleClick answers.
  return FALSE;
}

void CTraceTool::OnEndDrag(BOOL) {}

BOOL CTraceTool::OnDoubleClick(int, int) { return TRUE; }

void CTraceTool::RestoreOffscreen() {
  CDC* page = m_pView->GetPageDC();
  CDC* offscreen = m_pView->GetOffscreenDC();
  CRect rect;
  m_pView->GetPageRect(&rect);
  const int savedPage = page->SaveDC();
  const int savedOffscreen = offscreen->SaveDC();
  // MM_TEXT on both sides copies pixel for pixel; the saved states bring back the mapping each
  // context had.
  page->SetMapMode(MM_TEXT);
  offscreen->SetMapMode(MM_TEXT);
  offscreen->BitBlt(0, 0, rect.Width(), rect.Height(), page, 0, 0, SRCCOPY);
  offscreen->RestoreDC(savedOffscreen);
  page->RestoreDC(savedPage);
}

int CTraceTool::RowChannel(int row) const {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  // A negative row is passed through, and RowLabel turns it into an empty label.
  if (row < 0 || !file) return row;
  return file->GetRowChannel(row);
}

CString CTraceTool::RowLabel(int row) const {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  const int channel = RowChannel(row);
  if (!montage || channel < 0 || static_cast<UINT>(channel) >= montage->GetNumChannels()) return CString();
  return montage->GetLabel(static_cast<UINT>(channel));
}

// Fills two parallel arrays for the shown rows r1..r2, counting only shown channels as rows. With
// channel 1 hidden, channels 0, 2 and 3 are rows 0, 1 and 2, so r1 = 1 and r2 = 2 give channels 2
// and 3. Without a montage both arrays come back empty.
void CTraceTool::GetShownRows(int r1, int r2, CStringArray& labels, CWordArray& wide) const {
  labels.RemoveAll();
  wide.RemoveAll();
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return;
  int row = 0;
  for (UINT c = 0; c < montage->GetNumChannels() && row <= r2; ++c) {
    if (!file->IsChannelShown(static_cast<int>(c))) continue;
    if (row >= r1) {
      labels.Add(montage->GetLabel(c));
      wide.Add(static_cast<WORD>(file->IsWideChannel(file->GetRowChannel(row)) ? 1 : 0));
    }
    ++row;
  }
}

CString CTraceTool::PointTime(LONG point) const {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  return file ? CString(file->GetTimeAtPoint(point).AsString(1)) : CString();
}

void CTraceTool::DrawRangeBox(int top, int bottom) {
  int x1 = static_cast<int>(m_pView->PointToX(m_nAnchorPoint));
  // Rectangle leaves out its right edge, so the extra pixel takes in the pointer's column and
  // gives equal points a width of one.
  int x2 = static_cast<int>(m_pView->PointToX(m_nPoint)) + 1;
  if (x1 > x2) std::swap(x1, x2);
  if (top > bottom) std::swap(top, bottom);
  CMarkContext dc(m_pView);
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  // The empty brush keeps the traces inside the box visible.
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(x1, top, x2, bottom);
  dc->SelectObject(oldPen);
  if (oldBrush) dc->SelectObject(oldBrush);
}

// Orders points and rows separately, so a drag up or to the left gives the same rectangle as one
// down and to the right.
void CTraceTool::GetOrderedRect(LONG* lo, int* r1, LONG* hi, int* r2) const {
  *lo = std::min(m_nAnchorPoint, m_nPoint);
  *hi = std::max(m_nAnchorPoint, m_nPoint);
  *r1 = std::min(m_nAnchorRow, m_nRow);
  *r2 = std::max(m_nAnchorRow, m_nRow);
}

// Spans from the top of the upper row's band to the bottom of the lower one's, so the box covers
// whole rows wherever in them the pointer stands.
void CTraceTool::GetRowsSpan(int* top, int* bottom) const {
  CRect first, last;
  m_pView->GetChannelBand(&first, std::min(m_nAnchorRow, m_nRow));
  m_pView->GetChannelBand(&last, std::max(m_nAnchorRow, m_nRow));
  *top = first.top;
  *bottom = last.bottom;
}

CString CTraceTool::RangeStatusText(LPCSTR label) const {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return CString();
  CSDateTime begin = file->GetTimeAtPoint(m_nAnchorPoint);
  CSDateTime end = file->GetTimeAtPoint(m_nPoint);
  // After a drag to the left the swap makes the text run forward in time and keeps the length
  // positive.
  if (end < begin) std::swap(begin, end);
  CString status;
  status.Format(LoadText(5124), label, CString(begin.AsString(1)).GetString(), CString(end.AsString(1)).GetString(),
                CString((end - begin).AsString(5)).GetString());
  return status;
}

// Returns the id of the chosen entry, or 0 when the menu is dismissed, so callers number their
// entries from 1. TPM_RETURNCMD hands the id back here instead of sending a command to the view.
UINT CTraceTool::ChooseFromMenu(CMenu& menu, CPoint client) const {
  CPoint screen = client;
  m_pView->ClientToScreen(&screen);
  return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x + 8, screen.y, m_pView));
}

CString CTraceTool::LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The state is saved before the mode changes, so the destructor brings back mapping and selected
// objects together. The initializer of m_nSaved uses m_pDC, so the class must declare m_pDC first.
CTraceTool::CMarkContext::CMarkContext(CTraceView* view) : m_pDC(view->GetOffscreenDC()), m_nSaved(m_pDC->SaveDC()) {
  m_pDC->SetMapMode(MM_TEXT);
}

CTraceTool::CMarkContext::~CMarkContext() { m_pDC->RestoreDC(m_nSaved); }

void CTraceTool::SetStatusText(LPCSTR text) {
  if (m_pMainFrame) m_pMainFrame->SetStatusMessage(m_nStatusLevel, text);
}

// Works out the lines and the box only; the window moves there at the next CTraceTool::Show, so a
// tool calls this before it.
void CTraceTool::SetReadOut(LPCSTR text) {
  // 1. The lines: leading blanks become one space; a final line feed adds no line.
  CStringArray lines;
  CString rest(text ? text : "");
  for (;;) {
    const int feed = rest.Find('\n');
    CString line = feed < 0 ? rest : rest.Left(feed);
    line.TrimLeft(' ');
    lines.Add(" " + line);
    if (feed < 0) break;
    rest = rest.Mid(feed + 1);
    // "A\n" gives one line, while "A\n\nB" gives three, the middle one blank.
    if (rest.IsEmpty()) break;
  }
  // 2. Measured in the view's own context.
  int width = 0;
  int height = 0;
  {
    CClientDC dc(m_pView);
    for (int i = 0; i < lines.GetSize(); ++i) {
      const CSize size = dc.GetTextExtent(lines[i]);
      if (size.cx > width) width = size.cx;
      // The height of the first line serves for all of them.
      if (i == 0) height = size.cy;
    }
  }
  const int total = height * static_cast<int>(lines.GetSize());
  CRect page;
  m_pView->GetPageRect(&page);
  const int cx = m_ptCurrent.x;
  const int cy = m_ptCurrent.y;
  CRect& box = m_rcReadOut;
  // 3.-5. Beside the pointer, kept while the pointer stays within 10 to 30 pixels of the near edge.
  m_bReadOutPlaced = TRUE;
  // With the pointer at y 300 and two lines of 20 pixels, the box runs from 240 to 280.
  auto vertical = [&] {
    if (OutsideBand(cy, box.bottom)) {
      box.top = cy - total - 20;
      box.bottom = cy - 20;
    }
  };
  if (cx < box.left) {
    if (OutsideBand(cx, box.left)) {
      box.left = cx + 20;
      box.right = cx + width + 20;
    } else {
      vertical();
    }
  } else if (page.right - cx < width + 2) {
    // Too little room on the right: with page.right 1000, width 150 and the pointer at 900, 100 is
    // below 152, so the box goes to the left, from 730 to 880.
    if (OutsideBand(cx, box.right)) {
      box.left = cx - width - 20;
      box.right = cx - 20;
    } else {
      vertical();
    }
  }
  // With room on the right and the pointer past the box's left edge, the box returns to the right
  // of the pointer and above it.
  if (page.right - cx > width + 2 && cx > box.left) box.SetRect(cx + 20, cy - total - 20, cx + width + 20, cy - 20);
  // 6. Inside the page.
  if (page.right - box.right < 2) {
    // The branches exclude each other, so one call makes at most one of these corrections.
    box.left = page.right - width - 5;
    box.right = page.right - 5;
  } else if (box.top - page.top < 2) {
    box.top = page.top + 5;
    box.bottom = page.top + total + 5;
  } else if (page.bottom - box.bottom < 2) {
    box.top = page.bottom - total - 5;
    box.bottom = page.bottom - 5;
  }
  // 7.
  if (m_pReadOut) m_pReadOut->SetLines(lines);
}

void CTraceTool::PostToolCommand() {
  if (!m_pView) {
    KvtAssert(nullptr, "vtools", 682);
    return;
  }
  // Posted rather than sent, so the view handles the command after the current handler has
  // returned. An id of 0 posts nothing.
  if (m_nCommandId != 0) m_pView->PostMessage(WM_COMMAND, m_nCommandId, 0);
}
