// Scrolling, paging and page moves of the trace view: the page start, the move that brings the panes, the
// tools, the trend program and the video along, the scroll bar, the Go to commands and size changes.
#include <algorithm>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/windowdc.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sliderbar.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/pageunits.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/outlinedc.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/reviewbars/verticallayout.h"

// Turns every scroll code and Go to command handled here into a page start, held as a first record
// plus an offset in display points inside that record. OnHScroll works out the new start, mostly
// in samples, and MoveCursor applies it through SetFirstRecord, then tells the other panes,
// paints, and refreshes the tools, drag outlines, trend program and video. The order matters,
// because the later steps convert positions with the new start. m_bSyncCursor forces a move
// through when the first record stays the same. The size handlers keep the go-to cursor and the
// zoom windows as fractions of the client area.
CScrollBar* CTraceView::GetPageScrollBar() const {
  CWnd* pane = GetParent();
  // Without a grandparent window there is no bar to report, so callers have to test the result for
  // null, as SetFirstRecord does.
  if (!pane || !pane->GetParent()) return nullptr;
  return GetScrollBarCtrl(SB_HORZ);
}

// The offset comes in as samples and is kept as display points: with 200 points and 256 samples
// per record, 128 samples become point 100. It is stored even when the record is unchanged and the
// method returns early. The record is clamped with the lower bound last, so a file with no records
// gives 0 and not -1.
void CTraceView::SetFirstRecord(int record, float sampleOffset) {
  CDspFile* file = GetDspFile();
  if (!file || !m_pDrawInfo) return;
  const PageUnits u = UnitsOf(file);
  // 1.
  record = std::max(std::min(record, u.records - 1), 0);
  // 2.
  m_nPointOffset = static_cast<int>(static_cast<float>(u.ppr) * sampleOffset / static_cast<float>(u.spr) + 0.4999f);
  // Rounding can reach the next record: 255.5 of 256 samples at 200 points per record gives 200,
  // which is pulled back to 199 so that the offset stays inside its record.
  if (m_nPointOffset >= u.ppr) m_nPointOffset = u.ppr - 1;
  // 3.
  if (record == m_pDrawInfo->m_nFirstRecord && !m_bSyncCursor) return;
  // The flag is good for one forced pass, so a caller that changes just the offset has to set it
  // again for each move.
  m_bSyncCursor = FALSE;
  // Taken before m_nFirstRecord is overwritten below. It is positive when the page moves back:
  // from record 10 to 8 it is 2, and the screen entries shift right by two records of points.
  const int delta = m_pDrawInfo->m_nFirstRecord - record;
  if (ApplyTracesAsObserved(record * file->GetPointsPerRecord())) {
    InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
    InvalidateRect(&m_pDrawInfo->m_rcSectionStrip, TRUE);
  } else if (std::abs(delta) < static_cast<int>(m_nRecordsPerPage)) {
    InvalidateRect(&m_pDrawInfo->m_rcPage, FALSE);
    InvalidateRect(&m_pDrawInfo->m_rcSectionStrip, FALSE);
    if (m_bEpochStep && (m_nPointOffset == 0 || delta > 0))
      m_bEpochStep = 0;
    else
      m_AnnTipList.ShiftAll(delta * u.ppr);
    m_DROList.ShiftAll(delta * u.ppr);
  } else {
    // A jump of a page or more leaves no record in common with the old page, so there is nothing
    // worth shifting and both lists start empty.
    m_AnnTipList.RemoveAll();
    m_DROList.RemoveAll();
    InvalidateRect(&m_pDrawInfo->m_rcPage, FALSE);
    InvalidateRect(&m_pDrawInfo->m_rcSectionStrip, FALSE);
  }
  m_bRedrawPage = TRUE;
  // 4.
  m_pDrawInfo->m_nFirstRecord = record;
  // The bar runs from 0 to 1000 whatever the recording length: record 300 of 601 gives 300 * 1000
  // / 600 = 500. The product is 64-bit because long recordings would overflow an int, and fewer
  // than two records would divide by zero.
  const int position =
      u.records >= 2 ? static_cast<int>(static_cast<LONGLONG>(record) * 1000 / (u.records - 1)) : 0;
  if (CScrollBar* bar = GetPageScrollBar()) bar->SetScrollPos(position, TRUE);
  // 5.
  RefreshChannelBarTime();
  UpdateStatusText();
  SyncHypnogramCursor();
}

// Gives MoveCursor the area its outline context is mapped to. The width is the page rectangle's in
// show-all mode, otherwise m_nPageRight when that is set, and the client width as the last resort.
CSize CTraceView::PageWindowExtent() const {
  CRect client;
  GetClientRect(&client);
  if (m_bShowAllData) return CSize((m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width(), client.Height());
  return CSize(m_nPageRight > 0 ? m_nPageRight : client.Width(), client.Height());
}

// Derives the rectangles from sample positions and the current page start, so it has to run again
// after each page move. A grab is the distance in samples from the dragged edge to the pointer:
// pointer at 5000 with a grab of 200 puts the edge at 4800.
void CTraceView::PlaceDragOutlines() {
  CDspFile* file = GetDspFile();
  if (!file || !m_pDragItem) return;
  const auto x = [&](LONG sample) { return static_cast<int>(PointToPagePoint(file->SampleToDisplayPoint(sample))); };
  if (m_bDragItemMove) {
    // Outline 1 stops at the recording's first sample; outline 2 (the event's run on the next row) not.
    m_rcDragItem1.left = x(std::max(0, m_nDragItemSample - m_nDragItemGrab1));
    m_rcDragItem1.right = m_rcDragItem1.left + m_rcDragItemStart1.Width();
    if (m_nDragItemRects == 2) {
      m_rcDragItem2.left = x(m_nDragItemSample - m_nDragItemGrab2);
      m_rcDragItem2.right = m_rcDragItem2.left + m_rcDragItemStart2.Width();
    }
  }
  if (m_bDragItemEnd) {
    // While one end is dragged, the opposite edge comes from the item itself and therefore stays
    // at its sample.
    m_rcDragEnd.left = x(m_pDragItem->GetBeginSample());
    m_rcDragEnd.right = x(m_nDragEndSample - m_nDragEndGrab);
  }
  if (m_bDragItemBegin) {
    m_rcDragBegin.left = x(m_nDragBeginSample - m_nDragBeginGrab);
    m_rcDragBegin.right = x(m_pDragItem->GetEndSample());
  }
}

// In XOR mode a second drawing of the same rectangles removes the first, so MoveCursor calls this
// once to lift the outlines off the old page and once to put them on the new one.
void CTraceView::DrawDragOutlines(CDC* dc) {
  if (!m_pDragItem) return;
  const auto outline = [dc](const CRect& r) { DrawOutline(dc, r); };
  if (m_bDragItemMove) {
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    outline(m_rcDragItem1);
    if (m_nDragItemRects == 2) outline(m_rcDragItem2);
  }
  if (m_bDragItemEnd) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    outline(m_rcDragEnd);
  }
  if (m_bDragItemBegin) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    outline(m_rcDragBegin);
  }
}

// percent says how far across the page the record should land: record 100 with 10 records per page
// and 50 percent starts the page at 95. With 0 the record is at the left edge.
void CTraceView::MoveCursor(int record, UINT percent, BOOL notifyTrend, BOOL syncVideo) {
  // 1.
  CRect client;
  GetClientRect(&client);
  CDspFile* file = GetDspFile();
  // With an empty client area nothing moves at all, the stored page start included.
  if (client.Width() == 0 || client.Height() == 0 || !file) return;
  const PageUnits u = UnitsOf(file);
  // 2. A window context mapped like the page, drawing in XOR.
  COutlineDC outlines(this, PageWindowExtent());
  CDC& dc = *outlines.Get();
  record = std::max(record, 0);
  // 3. The outlines being dragged go at the old page.
  PlaceDragOutlines();
  // Has to happen before SetFirstRecord, since afterwards the same samples map to other positions
  // and the old outlines could no longer be cancelled.
  DrawDragOutlines(&dc);
  // 4. The page start; the offset inside the record stays.
  const float offset = static_cast<float>(m_nPointOffset) * static_cast<float>(u.spr) / static_cast<float>(u.ppr) + 0.5f;
  // Saved now because SetFirstRecord clears the flag, and the other panes still need to be told
  // that the move was forced.
  const BOOL wasSync = m_bSyncCursor;
  // The subtraction is unsigned: record 2 less 5 wraps, comes back as -3 in the int, and
  // SetFirstRecord clamps it to 0.
  if (m_nRecordsPerPage != 0)
    SetFirstRecord(static_cast<int>(static_cast<UINT>(record) - m_nRecordsPerPage * percent / 100), offset);
  else
    SetFirstRecord(record, offset);
  // 5. The other panes.
  CRect update;
  GetUpdateRect(&update, FALSE);
  if (CTraceFrame* frame = GetTraceFrame(4617)) {
    frame->SyncCursorInPanes(this, record,
                             static_cast<float>(m_nPointOffset) * static_cast<float>(u.spr) / static_cast<float>(u.ppr),
                             wasSync, 0);
  }
  // Paints the new page at once. If the paint came after step 7, it would cover the freshly drawn
  // XOR outlines.
  UpdateWindow();
  // 6. The tools.
  RefreshZoomTool();
  if (m_pTool) m_pTool->OnPageChanged();
  if (m_pTool2) m_pTool2->OnPageChanged();
  // 7. The outlines at the new page, from the last pointer x.
  if (m_pDragItem) {
    // The pointer has stood still while the page moved beneath it, so its last x now means another
    // sample. Converting it again lets a drag continue across pages.
    const auto sampleAt = [&](int x) { return file->DisplayPointToSample(PagePointToPoint(x)); };
    if (m_bDragItemMove) {
      m_nDragItemSample = sampleAt(m_nDragItemLastX);
      // Keeps the moved item from starting before sample 0: with a grab of 200, sample 150 is
      // raised to 200 and the item begins at 0.
      if (m_nDragItemSample - m_nDragItemGrab1 < 0) m_nDragItemSample = m_nDragItemGrab1;
    }
    if (m_bDragItemEnd) {
      m_nDragEndSample = sampleAt(m_nDragEndLastX);
      // An end dragged onto or before the item's begin would leave no length, so the drag is
      // dropped. Clearing m_pDragItem also makes the begin test and both outline calls below do
      // nothing.
      if (m_nDragEndSample - m_nDragEndGrab <= m_pDragItem->GetBeginSample()) {
        m_bDragItemEnd = 0;
        m_pDragItem = nullptr;
      }
    }
    if (m_pDragItem && m_bDragItemBegin) {
      m_nDragBeginSample = sampleAt(m_nDragBeginLastX);
      if (m_nDragBeginSample - m_nDragBeginGrab >= m_pDragItem->GetEndSample()) {
        m_bDragItemBegin = 0;
        m_pDragItem = nullptr;
      }
    }
    PlaceDragOutlines();
    DrawDragOutlines(&dc);
  }
  // 8. The sensitivity steps stay at the left edge.
  if (m_pSensiUpDownDlg && m_pSensiUpDownDlg->GetSafeHwnd() && m_pSensiUpDownDlg->IsWindowVisible()) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    m_pSensiUpDownDlg->GetWindowPlacement(&placement);
    // Measured before left is overwritten, so the dialog is moved to the edge without being
    // resized.
    const LONG width = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
    placement.rcNormalPosition.left = 0;
    placement.rcNormalPosition.right = width;
    m_pSensiUpDownDlg->SetWindowPlacement(&placement);
  }
  // 9. The context is put back as it goes.
  // 10. The trend program hears of the cursor once a burst of moves ends.
  if (notifyTrend) PostTrendCursor(record);
  // 11.
  if (syncVideo && m_pDvSyncTool) m_pDvSyncTool->FollowPage();
}

// Sends the clock time under the go-to cursor, not that of the page start. Record 10 at 200 points
// per record, with 2 points per pixel, a width of 1000 and the cursor at 0.5, gives point 2000 +
// 1000 = 3000.
void CTraceView::PostTrendCursor(int record) {
  CSigApp* app = GetSigApp();
  CDspFile* file = GetDspFile();
  if (!app || !app->GetTrendConversation() || !file) return;
  CRect client;
  GetClientRect(&client);
  const LONG point = static_cast<LONG>(static_cast<double>(record) * UnitsOf(file).ppr +
                                       m_dPointsPerPixel * (client.Width() * m_fGoToCursorPos));
  CString text;
  text.Format("<REVMOVECURSOR> %f", file->GetClockTimeAtPoint(point).GetValue());
  if (CMainFrame* main = GetMainFrameWnd()) main->SetPendingCursorCommand(text);
}

void CTraceView::SeekVideo(const CSDateTime& time) {
  if (m_pDvSyncTool) m_pDvSyncTool->SeekPlayer(time);
}

// m_nFastScroll is both the running mode and its timer id, with 0 for none, so the timer must be
// killed before the field is cleared.
void CTraceView::StopFastScroll() {
  if (m_nFastScroll) KillTimer(static_cast<UINT_PTR>(m_nFastScroll));
  m_nFastScroll = 0;
  m_bAutoScroll = 0;
}

// Show-all mode counts one sample per pixel. With a time scale, 1500 pixels at 5 pixels per unit
// and a speed of 30 make 10 seconds, or 2560 samples at a base frequency of 256. A speed of 0
// counts as 1 to avoid the division by zero.
UINT CTraceView::PageLengthInSamples() const {
  const CDspFile* file = GetDspFile();
  const double width = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width();
  const double base = file ? file->GetBaseFrequency() : 0;
  if (m_bShowAllData) return static_cast<UINT>(std::max(width, 0.0));
  if (m_bTimeScaleMMs) return static_cast<UINT>((width / KvtGetLogPixelsX()) / (m_nSpeed ? m_nSpeed : 1) * base);
  return static_cast<UINT>(m_nSecondsPerPage * base);
}

void CTraceView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CDspFile* file = GetDspFile();
  const PageUnits u = UnitsOf(file);
  // 1.
  if (!file || u.records == 0) return;
  CMainFrame* main = GetMainFrameWnd();
  // Scroll messages from a control inside the main frame's slider bar are not meant for the page.
  if (main && pScrollBar && main->GetSliderBar().GetSafeHwnd() && main->GetSliderBar().IsChild(pScrollBar)) return;
  // 2.
  const LONGLONG pos0 = static_cast<LONGLONG>(GetFirstRecord()) * u.spr +
                        static_cast<LONGLONG>(static_cast<double>(m_nPointOffset) * u.spr / u.ppr + 0.5);
  UINT length = PageLengthInSamples();
  // m_nScrollPercent is expected to lie between 0 and 100. 25 gives a quarter page, 0 falls back
  // to a twentieth, and the integer division makes 30 a third.
  const UINT step = m_nScrollPercent ? length / (100 / m_nScrollPercent) : length / 20;
  auto* mapTool = m_pTool ? dynamic_cast<CVoltageMapCursorTool*>(m_pTool) : nullptr;
  int first = GetFirstRecord();
  int offset = m_nPointOffset;
  // Splits a sample position into record and point offset: sample 640 at 256 samples and 200
  // points per record is point 500, so record 2 and offset 100.
  const auto fromSamples = [&](LONGLONG p) {
    const LONGLONG points = static_cast<LONGLONG>(static_cast<double>(p) / u.spr * u.ppr + 0.5);
    first = static_cast<int>(points / u.ppr);
    offset = static_cast<int>(points % u.ppr);
  };
  // 3.
  switch (nSBCode) {
    case SB_LINELEFT: {
      // With the voltage map tool active the arrows leave the page alone; step 4 moves the tool's
      // cursor by one instead.
      if (mapTool) break;
      const LONGLONG p = pos0 - step;
      if (p < 0) {
        first = 0;
        offset = 0;
      } else {
        fromSamples(p);
      }
      // A small step often stays within the record, and SetFirstRecord would then return before
      // repainting. The flag carries the new offset through.
      if (first == GetFirstRecord()) m_bSyncCursor = TRUE;
      break;
    }
    case SB_LINERIGHT: {
      if (mapTool) break;
      const LONGLONG p = pos0 + step;
      // A step beyond the last sample is refused, so first and offset keep their present values.
      if (p >= static_cast<LONGLONG>(u.records) * u.spr) break;
      fromSamples(p);
      if (first == GetFirstRecord()) m_bSyncCursor = TRUE;
      break;
    }
    case SB_PAGELEFT: {
      // While events are being marked, paging goes by half a page, so successive pages overlap.
      if (m_bEventMarking) length /= 2;
      const LONGLONG p = pos0 - length;
      if (p < 0) {
        first = 0;
        offset = 0;
      } else {
        fromSamples(p);
      }
      break;
    }
    case SB_PAGERIGHT:
      if (m_bEventMarking) length /= 2;
      // No end test is needed for the record, as SetFirstRecord limits it to the last one.
      fromSamples(pos0 + length);
      break;
    case SB_THUMBTRACK: {
      // Tracking just updates the time in the status bar and returns; the page moves on release.
      // The status message is pushed once per drag and popped by SB_THUMBPOSITION.
      offset = 0;
      m_nLastTrackPos = nPos;
      if (!m_bScrollStatusPushed) {
        m_bScrollStatusPushed = TRUE;
        auto* frame = dynamic_cast<CMainFrame*>(main);
        if (!frame) {
          KvtDumpStack();
          KvtAssert(nullptr, "tracevw", 5015);
        }
        m_nStatusMsg = frame ? frame->PushStatusMessage() : 0;
      }
      // Reverses the scale used in SetFirstRecord, but in points: position 333 with 601 records of
      // 200 points is point 39960, within record 199. The release starts the page at the beginning
      // of that record.
      const LONG point =
          static_cast<LONG>(static_cast<LONGLONG>(nPos) * (u.records - 1) * u.ppr / 1000);
      CString text;
      text.LoadString(5084);
      CString message;
      message.Format(text, file->GetTimeAtPoint(point).AsString(1));
      if (main) main->SetStatusMessage(m_nStatusMsg, message);
      return;
    }
    case SB_THUMBPOSITION: {
      offset = 0;
      const UINT lastTrack = m_nLastTrackPos;
      m_nLastTrackPos = nPos;
      // The thumb's read-out ends with the release, also with one that is ignored.
      if (m_bScrollStatusPushed) {
        m_bScrollStatusPushed = FALSE;
        auto* frame = dynamic_cast<CMainFrame*>(main);
        if (!frame) {
          KvtDumpStack();
          KvtAssert(nullptr, "tracevw", 5043);
        }
        if (frame) frame->PopStatusMessage();
      }
      // A release at 0 right after a track elsewhere is not the reader's.
      if (nPos == 0 && lastTrack != 0) return;
      first = static_cast<int>(static_cast<LONGLONG>(nPos) * (u.records - 1) / 1000);
      if (first == 0 || first == u.records - 1) StopFastScroll();
      UpdateStatusText();
      break;
    }
    case SB_LEFT:
      first = 0;
      offset = 0;
      StopFastScroll();
      break;
    case SB_RIGHT:
      first = u.records - 1;
      offset = 0;
      StopFastScroll();
      break;
    // Other codes, such as SB_ENDSCROLL after each scroll action, must not cause another move.
    default:
      return;
  }
  // 4.
  if (mapTool) {
    // Here the tool's own cursor moves in place of the view's MoveCursor: TRUE goes with an
    // absolute point, FALSE with a relative step.
    mapTool->OnPageChanging();
    if (nSBCode == SB_LINELEFT)
      mapTool->MoveCursor(FALSE, -1);
    else if (nSBCode == SB_LINERIGHT)
      mapTool->MoveCursor(FALSE, 1);
    else
      mapTool->MoveCursor(TRUE, static_cast<LONG>(first) * u.ppr);
    Invalidate(TRUE);
    UpdateWindow();
  } else {
    // A new offset inside the page's own first record is a move as well: the page drawn at the old offset
    // would no longer be where the view's positions put it.
    if (first == GetFirstRecord() && offset != m_nPointOffset) m_bSyncCursor = TRUE;
    // Has to be set before MoveCursor, which reads the offset for SetFirstRecord back from this
    // field.
    m_nPointOffset = offset;
    MoveCursor(first, 0, TRUE, TRUE);
  }
  if (m_pTool2) m_pTool2->OnPageChanged();
  // Replaces the TRUE that SetFirstRecord may have left, so no further page redraw is requested
  // while the voltage map or video sync tool is active. Without a tool the flag keeps its value.
  if (m_pTool) m_bRedrawPage = mapTool || m_pTool == static_cast<CTraceTool*>(m_pDvSyncTool) ? FALSE : TRUE;
}

// The vertical codes have the same values as the horizontal ones (SB_LINEUP equals SB_LINELEFT),
// so one switch serves both.
void CTraceView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) { OnHScroll(nSBCode, nPos, pScrollBar); }

// ---- The Go to menu ---------------------------------------------------------------------------------------

void CTraceView::OnFirstPage() { OnHScroll(SB_LEFT, 0, nullptr); }
void CTraceView::OnLastPage() { OnHScroll(SB_RIGHT, 0, nullptr); }
void CTraceView::OnNextPage() { OnHScroll(SB_PAGERIGHT, 0, nullptr); }
void CTraceView::OnPreviousPage() { OnHScroll(SB_PAGELEFT, 0, nullptr); }

void CTraceView::OnUpdateFirstPage(CCmdUI* pCmdUI) { pCmdUI->Enable(GetFirstRecord() > 0); }

void CTraceView::OnUpdateLastPage(CCmdUI* pCmdUI) {
  const PageUnits u = UnitsOf(GetDspFile());
  CRect client;
  GetClientRect(&client);
  // Judged by the record at the right edge, so the command goes grey as soon as the last record is
  // in view.
  pCmdUI->Enable(PagePointToRecord(client.Width()) < u.records - 1);
}

void CTraceView::OnPaneSync() {
  if (CTraceFrame* frame = GetTraceFrame(4700)) frame->TogglePaneSync();
  // The page stays where it is, but the call passes the position to the other panes, so they line
  // up right after the toggle.
  MoveCursor(GetFirstRecord(), 0, TRUE, TRUE);
}

// ---- Size changes -------------------------------------------------------------------------------------------

void CTraceView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // The cursor is kept as a fraction and its pixel follows from it: 0.25 of a width of 1200 is
  // 300.
  m_nGoToCursorX = static_cast<int>(static_cast<float>(cx) * m_fGoToCursorPos);
  m_AnnTipList.RemoveAll();
  m_DROList.RemoveAll();
  if (m_pDrawInfo && m_pDrawInfo->m_pDspFile) RecalcLayout();
  if (m_pLayout) m_pLayout->OnSize();
  ShareLayoutWithChannelBar();
  if (!m_pTool) return;
  if (auto* zoom = dynamic_cast<CEEGZoomTool*>(m_pTool)) {
    zoom->Refresh();
    // Puts the zoom window back at the fractions saved by OnSizingZoom, so it keeps its relative
    // place in the resized view.
    zoom->RestorePlacement(m_fZoomLeft, m_fZoomTop, m_fZoomRight, m_fZoomBottom);
    zoom->ResizeZoomContent();
  } else if (auto* channelZoom = dynamic_cast<CChannelZoomTool*>(m_pTool)) {
    channelZoom->Refresh();
    channelZoom->RestorePlacement(m_fZoomLeft, m_fZoomTop, m_fZoomRight, m_fZoomBottom);
  }
}

// Ignores its arguments and asks the tool for its placement, storing it as fractions for OnSize to
// restore.
void CTraceView::OnSizingZoom(UINT, LPRECT) {
  if (!m_pTool) return;
  auto* eeg = dynamic_cast<CEEGZoomTool*>(m_pTool);
  auto* channel = dynamic_cast<CChannelZoomTool*>(m_pTool);
  if (!eeg && !channel) return;
  CRect client;
  GetClientRect(&client);
  m_DrawInfo.m_rcPage = client;
  CRect window;
  CRect second;
  if (eeg)
    eeg->GetZoomPlacement(window, second);
  else
    channel->GetZoomPlacement(window, second);
  // The window comes in screen coordinates, the cursor (or the channel bar) in the view's own.
  ScreenToClient(&window);
  const float width = static_cast<float>(std::max(client.Width(), 1));
  const float height = static_cast<float>(std::max(client.Height(), 1));
  m_fZoomTop = static_cast<float>(window.top) / height;
  m_fZoomLeft = static_cast<float>(window.left) / width;
  // Right and bottom take the top left corner of the second rectangle, not the window's far edges:
  // second.left of 600 in a width of 1200 is stored as 0.5.
  m_fZoomRight = static_cast<float>(second.left) / width;
  m_fZoomBottom = static_cast<float>(second.top) / height;
}

// Left empty on purpose of the message map: without the base call, the default handling does not
// turn the click into a context menu message.
void CTraceView::OnRButtonUp(UINT, CPoint) {}
