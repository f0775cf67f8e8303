/*
 * Draws a red vertical line into the view's offscreen context and keeps the map window on the same
 * sample. During a drag the position is m_nPoint; at release OnEndDrag turns it into
 * m_nCursorSample, from which Show, MoveCursor and RecreateMap work back to a display point. While
 * that is -1, Show draws only during a drag and relative steps are refused. After a page move or
 * the making of a map, MoveCursor and OnEndDrag check a weak copy of m_token before they touch
 * members again.
 */
#include "tracescope/tools/voltagemapcursortool.h"

#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/verticallayout.h"

IMPLEMENT_DYNCREATE(CVoltageMapCursorTool, CTraceTool)

namespace {

constexpr UINT kCannotCreateText = 5013;
constexpr UINT kCannotUpdateText = 5014;
constexpr UINT kVoltageMapCursorTimeText = 5020;
constexpr COLORREF kCursorColor = RGB(255, 0, 0);

}  // namespace

CVoltageMapCursorTool::CVoltageMapCursorTool() = default;

CVoltageMapCursorTool::~CVoltageMapCursorTool() {
  // Goes first, so that a MoveCursor or OnEndDrag still on the stack finds its weak copy expired
  // and returns.
  m_token.reset();
  if (m_pView) Show(FALSE);
  m_nCursorSample = -1;
  if (m_MapFrame.GetSafeHwnd()) m_MapFrame.DestroyWindow();
}

BOOL CVoltageMapCursorTool::Attach(CTraceView* pView, UINT nCommandId) {
  if (!CTraceTool::Attach(pView, nCommandId)) return FALSE;
  m_nCursorSample = -1;
  m_nSkipDraws = 0;
  return TRUE;
}

BOOL CVoltageMapCursorTool::IsMapShown() const { return m_MapFrame.IsCreated(); }

BOOL CVoltageMapCursorTool::IsPointLoaded(int point) const {
  // Negative points are refused here because division truncates toward zero: with 200 points per
  // record, -1 would pass as record 0, while 450 is rightly record 2.
  if (point < 0 || !m_pView) return FALSE;
  CDspFile* file = m_pView->GetDspFile();
  const int perRecord = file ? file->GetPointsPerRecord() : 0;
  return perRecord > 0 && file->LookUpDisplayRecord(point / perRecord) != nullptr;
}

BOOL CVoltageMapCursorTool::OnLButtonDown(int x, int y, BOOL) {
  Show(FALSE);
  // A double click starts a drag like a press.
  const BOOL result = CTraceTool::OnLButtonDown(x, y, FALSE);
  m_pView->SetFocus();
  Show(TRUE);
  return result;
}

void CVoltageMapCursorTool::OnEndDrag(BOOL bCompleted) {
  m_nSkipDraws = 0;
  if (!bCompleted) return;
  CDspFile* file = m_pView->GetDspFile();
  if (IsMapShown()) {
    if (m_MapFrame.UpdateMap(m_nPoint))
      CTraceTool::Show(TRUE);
    else
      AfxMessageBox(kCannotUpdateText, MB_OK | MB_ICONEXCLAMATION);
  } else {
    // Its messages run a modal loop, in which a pending Close of an earlier map can end the tool.
    const std::weak_ptr<int> token = m_token;
    const BOOL created = m_MapFrame.CreateMap(this, file, m_pView, m_nPoint);
    if (token.expired()) return;
    // A map refused leaves no cursor on the page: the next drag starts afresh.
    if (!created) return;
  }
  // Kept as a sample, not a display point; it is taken over even when UpdateMap failed.
  m_nCursorSample = file->DisplayPointToSample(m_nPoint);
}

void CVoltageMapCursorTool::Show(BOOL bShow) {
  // Each call uses up one pending skip: after MoveCursor sets 2, two calls draw nothing and the
  // third draws again.
  if (m_nSkipDraws > 0) {
    --m_nSkipDraws;
    return;
  }
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  // Nothing to draw into before the view's first paint.
  if (!file || !m_pView->GetPageDC()->GetSafeHdc()) return;
  LONG point = 0;
  if (IsDragging()) {
    point = m_nPoint;
  } else {
    if (m_nCursorSample == -1) return;
    point = file->SampleToDisplayPoint(m_nCursorSample);
  }
  RestoreOffscreen();
  // Without a layout both stay 0 and the line has no length.
  UINT top = 0, bottom = 0;
  if (CVerticalLayout* layout = m_pView->GetVerticalLayout()) layout->GetTracesBand(top, bottom);
  CDC* dc = m_pView->GetOffscreenDC();
  const int saved = dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  CPen pen(PS_SOLID, 1, kCursorColor);
  dc->SelectObject(&pen);
  const int x = static_cast<int>(m_pView->PointToX(point));
  dc->MoveTo(x, static_cast<int>(top));
  dc->LineTo(x, static_cast<int>(bottom));
  // Takes the local pen out of the context before the pen is destroyed at the end of the function.
  dc->RestoreDC(saved);
  if (m_MapFrame.GetSafeHwnd()) m_MapFrame.ShowWindow(SW_SHOW);
  // bShow decides only about the time text; the line above is drawn for either value.
  if (bShow && IsDragging()) {
    CString text;
    text.Format("%s %s", KvtLoadString(kVoltageMapCursorTimeText), static_cast<LPCSTR>(file->GetTimeAtPoint(point).AsString(1)));
    SetStatusText(text);
    SetReadOut(text);
    CTraceTool::Show(TRUE);
  }
}

void CVoltageMapCursorTool::OnPageChanging() {
  if (m_MapFrame.GetSafeHwnd()) {
    // The call needs the length set, and OnPageChanged reads it as the sign that a placement was
    // saved, since m_wpMap starts zeroed.
    m_wpMap.length = sizeof(m_wpMap);
    m_MapFrame.GetWindowPlacement(&m_wpMap);
  }
}

// The cursor keeps its sample while the page scrolls; only the map window keeps its place.
void CVoltageMapCursorTool::OnPageChanged() {
  if (m_MapFrame.GetSafeHwnd() && m_wpMap.length == sizeof(m_wpMap)) m_MapFrame.SetWindowPlacement(&m_wpMap);
}

void CVoltageMapCursorTool::OnDisplayChanged() {
  if (IsMapShown()) {
    double extent = 0;
    m_MapFrame.RebuildChannelGroups(m_pView->GetDspFile(), m_nPoint, extent);
  }
  Show(FALSE);
}

void CVoltageMapCursorTool::MoveCursor(BOOL bAbsolute, int nValue) {
  CTraceView* view = m_pView;
  CDspFile* file = view ? view->GetDspFile() : nullptr;
  if (!file) return;
  const LONG perRecord = file->GetPointsPerRecord();
  const LONG total = static_cast<LONG>(file->GetVSigFile()->GetNumRecords()) * perRecord;
  // A step needs a cursor: before the first release there is none to step from.
  if (!bAbsolute && m_nCursorSample < 0) {
    view->Invalidate(TRUE);
    return;
  }
  // 1.-2.
  LONG p = bAbsolute ? nValue : file->SampleToDisplayPoint(m_nCursorSample) + nValue;
  // With 10 records of 200 points, 0 to 1999 pass. Testing perRecord here also keeps the division
  // below from dividing by zero.
  if (p < 0 || p >= total || perRecord <= 0) {
    view->Invalidate(TRUE);
    return;
  }
  // 3. Off the page: the page moves, which can end this tool.
  if (p < view->GetFirstPoint(TRUE) || p > view->GetLastPoint() || bAbsolute) {
    // Set before the page moves, so that calls of Show made during the move are counted.
    if (!bAbsolute && nValue == -1) m_nSkipDraws = 2;
    const std::weak_ptr<int> token = m_token;
    view->MoveCursor(static_cast<int>(p / perRecord), 0, 1, 1);
    // The expiry test must come first; view is a local copy and stays usable when the tool is
    // gone.
    if (token.expired() || view->GetMapCursorTool() != this) return;
  }
  // 4. The cursor keeps its place across the window on the new page.
  if (bAbsolute) p = view->XToPoint(m_ptCurrent.x);
  // 5.
  m_nCursorSample = file->DisplayPointToSample(p);
  // 6.
  if (!IsPointLoaded(static_cast<int>(p)) || !IsMapShown()) return;
  // 7.
  const std::weak_ptr<int> token = m_token;
  if (!m_MapFrame.UpdateMap(static_cast<int>(p))) {
    AfxMessageBox(kCannotUpdateText, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!token.expired()) view->Invalidate(TRUE);
}

void CVoltageMapCursorTool::RecreateMap() {
  if (m_nCursorSample == -1 || !m_pView) return;
  // CreateMap below uses the same m_MapFrame object again, so its old window has to go first.
  if (m_MapFrame.GetSafeHwnd()) m_MapFrame.DestroyWindow();
  CDspFile* file = m_pView->GetDspFile();
  if (m_MapFrame.CreateMap(this, file, m_pView, file->SampleToDisplayPoint(m_nCursorSample)))
    Show(TRUE);
  else
    AfxMessageBox(kCannotCreateText, MB_OK | MB_ICONEXCLAMATION);
}
