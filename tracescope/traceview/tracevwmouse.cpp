// The trace view's mouse: the left button's press and release (the sections band for the section tool, the
// go-to mark's grab and drop, the clicks of the active tools and the moving and resizing of events), the
// pointer's moves (its shape over events and over the mark's handle, the event's tool tip, the outlines and
// the read-out of a drag), the double click, the pointer leaving the window and the message pre-filter that
// feeds the tool tip.
//
// An event is never changed in place: the release replaces it by a changed copy through the display file
// (notify, delete, add), so that every view and the events bar hear of it.
#include <algorithm>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "platform/base/encoding.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/selectionerasertool.h"
#include "tracescope/tools/selectionmarkertool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/outlinedc.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The resize read-out and the channel of a group bound to all channels.
constexpr UINT kResizeReadoutText = 5124;
constexpr UINT kAllChannelsText = 5126;

// A group's channel type: the group's own channel, every channel, each event's own channel.
constexpr UINT kGroupChannel = 0;
constexpr UINT kAllChannels = 0xFFFFFFFF;
constexpr UINT kEventChannel = 0xFFFFFFFE;

// The hit kinds of the annotation tips.
constexpr UINT kHitBody = 0;
// Kinds 1 and 2, an event's begin and end edge, appear as plain numbers in OnLButtonDown. Kind 3
// still shows its tip, but UpdateHover does not take the event up for dragging.
constexpr UINT kHitLocked = 3;

// GetKeyState sets the top bit of its signed 16-bit result while the key is held, so a negative
// value means down.
BOOL ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// Both ends count as inside. The band edges are cast to int because in an unsigned comparison a y
// of -1 would turn into a huge value.
BOOL Within(UINT top, UINT bottom, int y) { return static_cast<int>(top) <= y && y <= static_cast<int>(bottom); }

}  // namespace

// ---- Left button -----------------------------------------------------------------------------------------

BOOL CTraceView::IsOverGoToHandle(int x, int y) const {
  // Client pixels, at most 6 to each side: with the mark at x = 100 the handle reaches from 94 to
  // 106.
  return std::abs(x - m_nGoToCursorX) < 7 && std::abs(y - m_nGoToMarkTop) < 7;
}

// Events can be dragged with no tool active, or with the event marker while Shift is up. With
// Shift down OnLButtonDown gives the click to the marker itself, so the two tests have to agree.
BOOL CTraceView::MayEditEvents() const {
  if (!m_pTool) return TRUE;
  return m_pTool->IsKindOf(RUNTIME_CLASS(CEventMarkerTool)) && !ShiftDown();
}

// The first taker wins: section tool, go-to handle, active tool, then the event under the pointer.
// That event is not looked up here: m_pDragItem, m_nTipHitKind and the current rectangles of
// m_AnnTipList are what UpdateHover left at the last mouse move.
void CTraceView::OnLButtonDown(UINT, CPoint point) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const int x = point.x;
  const int y = point.y;
  // 1.
  if (!fileSet || fileSet->GetNumRecords() <= 0 || !m_pLayout) return;
  // 2. The sections band belongs to the section tool.
  UINT top = 0, bottom = 0;
  if (m_pTool2) {
    m_pLayout->GetSectionsBand(top, bottom);
    if (Within(top, bottom, y)) {
      m_pTool2->OnLButtonDown(x, y, 0);
      return;
    }
  }
  // 3. The go-to mark's handle.
  if (IsOverGoToHandle(x, y)) {
    m_bDragGoToMark = TRUE;
    // With the capture the moves and the release still arrive when the pointer is outside the
    // window; OnLButtonUp gives it back.
    SetCapture();
    return;
  }
  // 4.
  if (CChannelBar* bar = GetChannelBar(); bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
  // 5. A click of the active tool in the traces band.
  m_pLayout->GetTracesBand(top, bottom);
  const BOOL shift = ShiftDown();
  // The event marker without Shift is left out on purpose, so that its click can go on to step 7
  // and drag an event.
  if (m_pTool && Within(top, bottom, y) && (!m_pTool->IsKindOf(RUNTIME_CLASS(CEventMarkerTool)) || shift)) {
    if (m_pDvSyncTool) m_pDvSyncTool->PauseIfShown();
    // UpdateWindow paints at once instead of waiting for the message loop, so a tool called after
    // this finds the page already redrawn.
    const auto redrawNow = [this] {
      m_bRedrawPage = TRUE;
      Invalidate(TRUE);
      UpdateWindow();
    };
    if (m_pTool->IsKindOf(RUNTIME_CLASS(CEEGZoomTool)) || m_pTool->IsKindOf(RUNTIME_CLASS(CChannelZoomTool)) ||
        m_pTool->IsKindOf(RUNTIME_CLASS(CDvSyncTool)) || m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool))) {
      redrawNow();
    }
    // With a sync tool present Shift decides who gets the click: the sync tool when it is down,
    // the active tool when it is up.
    if (m_pDvSyncTool) {
      if (shift) {
        redrawNow();
        m_pDvSyncTool->OnLButtonDown(x, y, 0);
      } else {
        m_pTool->OnLButtonDown(x, y, 0);
      }
      Invalidate(TRUE);
    } else {
      m_pTool->OnLButtonDown(x, y, 0);
    }
    // The tool may have gone while it took the click.
    if (!m_pTool) return;
    if (m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool))) {
      m_pTool->Show(1);
      Invalidate(TRUE);
    } else if (m_pTool->IsKindOf(RUNTIME_CLASS(CSelectionMarkerTool))) {
      Invalidate(TRUE);
    } else if (m_pTool->IsKindOf(RUNTIME_CLASS(CSelectionEraserTool))) {
      Invalidate(TRUE);
      // Setting the flag after Invalidate is in time, because Invalidate only marks the window and
      // the painting comes later.
      m_bRedrawPage = TRUE;
    }
    return;
  }
  // 6.
  m_bDragItemMove = FALSE;
  // At most one of the three drag flags is set at a time. The move and release code test them in
  // the order move, end, begin, so leftovers of an earlier drag must go first.
  m_bDragItemEnd = FALSE;
  m_bDragItemBegin = FALSE;
  m_bEventMarking = FALSE;
  // 7. An event under the pointer: its move or the drag of one of its edges.
  if (m_pDragItem) {
    SetCapture();
    const LONG sample = file->DisplayPointToSample(XToPoint(x));
    // The pointer's x in page units, the same scale in which OnMouseMove later stores its
    // positions.
    const int lastX = static_cast<int>(x * m_dPointsPerPixel);
    const auto sampleOfLeft = [&](const CRect& r) { return file->DisplayPointToSample(PagePointToPoint(r.left)); };
    switch (m_nTipHitKind) {
      case 0:
        m_bEventMarking = TRUE;
        m_nDragItemSample = sample;
        m_nDragItemLastX = lastX;
        // The distance from the event's begin to the grabbed sample, which keeps the event from
        // jumping to the pointer. An event beginning at 1000 and grabbed at 1200 gives 200;
        // dropped at 1500 it begins at 1300.
        m_nDragItemOffset = sample - m_pDragItem->GetBeginSample();
        m_rcDragItem1 = m_AnnTipList.GetCurrentRect();
        // An event can be shown as two rectangles; the second then gets a start place and a grab
        // distance of its own.
        m_nDragItemRects = static_cast<int>(m_AnnTipList.GetRectNumber());
        if (m_nDragItemRects == 2) {
          m_rcDragItem2 = m_AnnTipList.GetCurrentRect2();
          m_rcDragItemStart2 = m_rcDragItem2;
          m_nDragItemGrab2 = sample - sampleOfLeft(m_rcDragItemStart2);
        }
        m_rcDragItemStart1 = m_rcDragItem1;
        // Measured from the left edge of the drawn rectangle, not from the event's begin sample as
        // m_nDragItemOffset is.
        m_nDragItemGrab1 = sample - sampleOfLeft(m_rcDragItemStart1);
        m_bDragItemMove = TRUE;
        break;
      case 1:
        m_bEventMarking = TRUE;
        m_nDragBeginSample = sample;
        m_nDragBeginLastX = lastX;
        // How far the press missed the exact edge. With the begin at 1000 and a press at 1003 this
        // is 3, so a pointer at 903 puts the edge at 900.
        m_nDragBeginGrab = sample - m_pDragItem->GetBeginSample();
        m_rcDragBegin = m_AnnTipList.GetCurrentRect();
        m_bDragItemBegin = TRUE;
        break;
      case 2:
        m_bEventMarking = TRUE;
        m_nDragEndSample = sample;
        m_nDragEndLastX = lastX;
        m_nDragEndGrab = sample - m_pDragItem->GetEndSample();
        m_rcDragEnd = m_AnnTipList.GetCurrentRect();
        m_bDragItemEnd = TRUE;
        break;
      // Reached with the locked kind, since hovering over a locked event leaves an m_pDragItem
      // from before in place. No drag flag is set, so the release changes no event.
      default:
        // Not editable: the capture stays until the release.
        return;
    }
    // A tracking request is used up by the one WM_MOUSELEAVE it brings, so each drag has to ask
    // again.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    TrackMouseEvent(&track);
    SetCursor(LoadCursor(nullptr, IDC_HAND));
  } else {
    // 8. A click outside the traces band, or on no event with the event marker.
    if (m_pTool) {
      if (m_pDvSyncTool) m_pDvSyncTool->PauseIfShown();
      if (m_pDvSyncTool && shift)
        m_pDvSyncTool->OnLButtonDown(x, y, 0);
      else
        m_pTool->OnLButtonDown(x, y, 0);
    }
    return;
  }
  // 9.
  if (m_pDvSyncTool) m_pDvSyncTool->OnLButtonDown(x, y, 0);
  if (m_ToolTip.GetSafeHwnd()) m_ToolTip.Activate(FALSE);
}

// Ends whatever the press began. Both kinds of drag are tested through their flags, so a release
// without a drag changes neither the mark nor an event.
void CTraceView::OnLButtonUp(UINT, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // 1.
  const int x = std::clamp(static_cast<int>(point.x), static_cast<int>(client.left), static_cast<int>(client.right));
  m_bEventMarking = FALSE;
  // 2. The go-to mark is dropped: the view and the configuration keep its place, the trend program follows.
  if (m_bDragGoToMark) {
    m_bDragGoToMark = FALSE;
    // Kept as a share of the client width, not in pixels: 300 in a window 1200 wide gives 0.25. A
    // window without width gives 0 instead of a division by zero.
    m_fGoToCursorPos = client.Width() > 0 ? static_cast<float>(m_nGoToCursorX) / static_cast<float>(client.Width()) : 0.0f;
    GetRunningAppCfg().SetGoToCursorPoz(m_fGoToCursorPos);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    PostTrendCursor(GetFirstRecord());
    Invalidate(TRUE);
    UpdateWindow();
  }
  // 3.
  if (GetCapture() == this) ReleaseCapture();
  // 4.
  if (m_pDragItem && (m_bDragItemMove || m_bDragItemEnd || m_bDragItemBegin)) DropDraggedEvent(x);
  // A resize stopped on the way (its edge dragged over the other one) still gives its read-out's level back.
  PopResizeReadout();
}

// Works out the new range from the release position and the drag flag that is set, then either
// beeps and leaves the event as it was or puts a changed copy in its place. Both ways end with the
// flags and m_pDragItem cleared and the page marked for redrawing.
void CTraceView::DropDraggedEvent(int x) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  CStatusItem* item = m_pDragItem;
  if (!fileSet || !item) return;
  // One past the last sample: 600 records of 200 samples give 120000, so the highest valid sample
  // is 119999.
  const LONG total = static_cast<LONG>(fileSet->GetNumRecords()) * static_cast<LONG>(fileSet->GetSamplesRecord());
  const LONG sample = file->DisplayPointToSample(XToPoint(x));
  const CStatusGroup* group = item->GetGroup();
  // Only events whose group has extent 1 are checked against the first status group; for the
  // others anyProtected answers false at once.
  const BOOL protectedItems = group && group->GetGroupExtent() == 1;
  const CStatusGroup* firstGroup = fileSet->GetNumGroups() > 0 ? fileSet->GetGroupAt(0) : nullptr;
  // Whether an item of the recording's first status group matches.
  const auto anyProtected = [&](auto&& matches) {
    if (!protectedItems || !firstGroup) return false;
    for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
      const CStatusItem* other = fileSet->GetStatusItemAt(i);
      if (other && other->GetGroup() == firstGroup && matches(other)) return true;
    }
    return false;
  };
  const LONG begin = item->GetBeginSample();
  const LONG end = item->GetEndSample();
  BOOL refused = FALSE;
  LONG newBegin = begin;
  LONG newEnd = end;
  // Both times start with the old values, so a resize replaces only the side that was dragged.
  CSDateTime beginTime = item->GetBeginTime();
  CSDateTime endTime = item->GetEndTime();
  if (m_bDragItemMove) {
    const LONG length = end - begin;
    // A move carries the duration over and adds it to the new begin time, so the event's length in
    // time stays exactly what it was.
    const CSTimeSpan duration = item->GetEndTime() - item->GetBeginTime();
    newBegin = sample - m_nDragItemOffset;
    newEnd = newBegin + length;
    refused = anyProtected([&](const CStatusItem* other) {
                return newBegin < other->GetBeginSample() && other->GetBeginSample() < newEnd;
              }) ||
              newBegin < 0 || newEnd >= total;
    if (!refused) {
      beginTime = fileSet->GetTimeAtSample(newBegin);
      endTime = beginTime + duration;
    }
  } else if (m_bDragItemEnd) {
    // An end dragged past the recording is held at the last sample instead of being refused: with
    // 120000 samples, 120400 becomes 119999. A begin below 0, or a move beyond either end, is
    // refused.
    newEnd = std::min(sample - m_nDragEndGrab, total - 1);
    // Refused when the longer event would swallow a first-group event whole, that is, one that
    // begins after this event's begin and ends at or before its new end.
    refused = anyProtected([&](const CStatusItem* other) {
      return other->GetBeginSample() > begin && other->GetEndSample() <= newEnd;
    });
    if (!refused) endTime = fileSet->GetTimeAtSample(newEnd);
  } else {
    newBegin = sample - m_nDragBeginGrab;
    refused = newBegin < 0 || anyProtected([&](const CStatusItem* other) {
                return other->GetBeginSample() > newBegin && other->GetEndSample() <= end;
              });
    if (!refused) beginTime = fileSet->GetTimeAtSample(newBegin);
  }
  if (refused) {
    MessageBeep(MB_ICONWARNING);
    {
      // The outline drawn once more goes.
      COutlineDC outlines(this, PageWindowExtent());
      // Has to run before the flags and m_pDragItem are reset below, while the drag's state is
      // still that of the last move.
      DrawDragOutlines(outlines.Get());
    }
  } else {
    CStatusItem* copy = CopyEvent(*item);
    // The sample range and the time range are stored separately, so both must be set from the same
    // result.
    copy->SetSampleRange(newBegin, newEnd);
    copy->SetTimeRange(beginTime, endTime);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Cleared before the replacement, so that code reached through its notifications no longer
    // sees a drag under way.
    m_bDragItemMove = FALSE;
    m_bDragItemEnd = FALSE;
    m_bDragItemBegin = FALSE;
    ReplaceEvent(item, copy);
  }
  m_bDragItemMove = FALSE;
  m_bDragItemEnd = FALSE;
  m_bDragItemBegin = FALSE;
  // After a replacement the old event must not be used any more, and after a refusal the next
  // hover picks the event anew.
  m_pDragItem = nullptr;
  Invalidate(FALSE);
  m_bRedrawPage = TRUE;
}

// Creates the copy through the runtime class, so that an event of a derived class gets a copy of
// that same class and not a plain CStatusItem.
CStatusItem* CTraceView::CopyEvent(const CStatusItem& item) {
  CObject* made = item.GetRuntimeClass()->CreateObject();
  auto* copy = dynamic_cast<CStatusItem*>(made);
  // Reached when the class cannot be created dynamically or is no CStatusItem. The wrong object is
  // freed, which does nothing for null, and a plain CStatusItem takes its place.
  if (!copy) {
    KvtAssert(nullptr, __FILE__, __LINE__);
    delete made;
    copy = new CStatusItem;
  }
  *copy = item;
  return copy;
}

// The order matters: the change is announced while the old event still exists, then the view lets
// go of its pointer to it, and only then does the display file swap the two.
void CTraceView::ReplaceEvent(CStatusItem* item, CStatusItem* copy) {
  CDspFile* file = GetDspFile();
  file->NotifyStatusItemChanged(item);
  if (m_pDragItem == item) m_pDragItem = nullptr;
  file->ReplaceStatusItem(item, copy);
}

// Ends a drag of the go-to mark at its last place. The view keeps the new share of the width;
// unlike a release, this does not write it to the configuration.
LRESULT CTraceView::OnMouseLeave(WPARAM, LPARAM) {
  if (m_bDragGoToMark) {
    m_bDragGoToMark = FALSE;
    CRect client;
    GetClientRect(&client);
    m_fGoToCursorPos = client.Width() > 0 ? static_cast<float>(m_nGoToCursorX) / static_cast<float>(client.Width()) : 0.0f;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  return 1;
}

// ---- Mouse move and hover --------------------------------------------------------------------------------

int CTraceView::AnnotationTipHitTest(int x, int y, UINT& kind) {
  int newTip = 0;
  if (!m_AnnTipList.HitTest(CPoint(x, y), 1, m_dPointsPerPixel, newTip, kind)) return 0;
  const BOOL dragging = m_bDragItemMove || m_bDragItemEnd || m_bDragItemBegin;
  // TTM_UPDATE makes the tool tip redraw, so its text changes when the pointer passes straight
  // from one event to the next. During a drag the tip is off and needs no update.
  if (!dragging && newTip && m_ToolTip.GetSafeHwnd()) m_ToolTip.SendMessage(TTM_UPDATE);
  return 1;
}

// Prepares the next press: it sets m_nTipHitKind and m_pDragItem, from which OnLButtonDown chooses
// the kind of drag. Without a tool tip window it returns at once, and no event is picked up.
void CTraceView::UpdateHover(int x, int y, BOOL overHandle) {
  if (!m_ToolTip.GetSafeHwnd()) return;
  const BOOL dragging = m_bDragItemMove || m_bDragItemEnd || m_bDragItemBegin;
  // 1.
  if (!AnnotationTipHitTest(static_cast<int>(x * m_dPointsPerPixel), y, m_nTipHitKind)) {
    // 2.
    m_ToolTip.Activate(FALSE);
    // In a drag the pointer may well be off the event's drawn place, and m_pDragItem must last
    // until the release. Over the go-to handle the hand set by OnMouseMove must stay.
    if (!dragging && !overHandle) {
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      m_pDragItem = nullptr;
    }
    return;
  }
  // 3. The event may be taken when the active tool leaves it to the reader.
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!dragging && MayEditEvents() && fileSet && !fileSet->IsReadOnly() && m_nTipHitKind != kHitLocked) {
    // The tip list hands out a const event; the cast only lets the view keep it for the drag,
    // whose result goes into a copy.
    m_pDragItem = const_cast<CStatusItem*>(m_AnnTipList.GetCurrentEvent());
    SetCursor(LoadCursor(nullptr, m_nTipHitKind == kHitBody ? IDC_HAND : IDC_SIZEWE));
  }
  m_ToolTip.Activate(TRUE);
}

void CTraceView::OnMouseMove(UINT nFlags, CPoint point) {
  // 1.
  CRect client;
  GetClientRect(&client);
  // While this flag is set, moves change neither the pointer's shape nor m_pDragItem.
  if (m_bInContextMenu) return;
  // 2.
  const int x = std::clamp(static_cast<int>(point.x), static_cast<int>(client.left), static_cast<int>(client.right));
  const int y = point.y;
  // 3.
  const BOOL overHandle = IsOverGoToHandle(x, y);
  if (overHandle) SetCursor(LoadCursor(nullptr, IDC_HAND));
  // 4. The mark follows the pointer.
  if (m_bDragGoToMark && x != m_nGoToCursorX) {
    // The first call works with the old x and the second with the new one, so m_nGoToCursorX may
    // change only between them. A move that leaves x as it was skips the pair.
    DrawGoToMark(&m_dcPage, &client);
    m_nGoToCursorX = x;
    DrawGoToMark(&m_dcPage, &client);
    Invalidate(TRUE);
    UpdateWindow();
    return;
  }
  // 5.
  if (m_pTool && m_pTool->IsKindOf(RUNTIME_CLASS(CChannelsSelectorTool))) {
    // This tool takes the moves for itself: there is no hover, no tip and no event drag while it
    // is active.
    m_pTool->OnMouseMove(x, y);
    Invalidate(TRUE);
    return;
  }
  // 6.
  UpdateHover(x, y, overHandle);
  // 7.
  const int pageX = static_cast<int>(x * m_dPointsPerPixel);
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (file && fileSet && (m_bDragItemMove || m_bDragItemEnd || m_bDragItemBegin)) {
    // UpdateHover has just switched the tip on if the pointer is over an event, so it is switched
    // off again on each move of a drag.
    if (m_ToolTip.GetSafeHwnd()) m_ToolTip.Activate(FALSE);
    COutlineDC outlines(this, PageWindowExtent());
    // The outlines at their old places go.
    DrawDragOutlines(outlines.Get());
    const LONG sample = file->DisplayPointToSample(PagePointToPoint(pageX));
    if (m_bDragItemMove) {
      // 8.
      m_nDragItemSample = sample;
      m_nDragItemLastX = pageX;
    } else if (m_bDragItemEnd) {
      // 9.
      m_nDragEndSample = sample;
      m_nDragEndLastX = pageX;
      // The end edge has reached or crossed the begin, so the resize is given up and the release
      // finds nothing to drop. With the begin at 1000 and a grab of 5, a pointer at sample 1005
      // gives 1000 and stops it.
      if (m_pDragItem && m_nDragEndSample - m_nDragEndGrab <= m_pDragItem->GetBeginSample()) {
        m_bDragItemEnd = FALSE;
        m_pDragItem = nullptr;
      }
      if (m_pDragItem)
        ShowResizeReadout(m_pDragItem->GetBeginTime(), fileSet->GetTimeAtSample(m_nDragEndSample - m_nDragEndGrab));
      else
        m_bDragItemEnd = FALSE;
    } else {
      // 10.
      m_nDragBeginSample = sample;
      m_nDragBeginLastX = pageX;
      // The mirror case: the begin edge may not reach the event's end sample, so an event cannot
      // be dragged down to nothing or turned round.
      if (m_pDragItem && m_nDragBeginSample - m_nDragBeginGrab >= m_pDragItem->GetEndSample()) {
        m_bDragItemBegin = FALSE;
        m_pDragItem = nullptr;
      }
      if (m_pDragItem)
        ShowResizeReadout(fileSet->GetTimeAtSample(m_nDragBeginSample - m_nDragBeginGrab), m_pDragItem->GetEndTime());
      else
        m_bDragItemBegin = FALSE;
    }
    // Erase, place, draw: the erasing above needed the old rectangles, so they may be moved only
    // now.
    PlaceDragOutlines();
    DrawDragOutlines(outlines.Get());
  }
  // 11.
  CView::OnMouseMove(nFlags, point);
}

// Puts the channel, the begin, the end and the length of the event being resized into the status
// bar. It needs m_pDragItem, which is why OnMouseMove calls it only while that is set.
void CTraceView::ShowResizeReadout(const CSDateTime& first, const CSDateTime& second) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  const CStatusGroup* group = m_pDragItem ? m_pDragItem->GetGroup() : nullptr;
  // Index 0 is the fallback channel below, so a montage without channels has to be turned away
  // here.
  if (!montage || !group || montage->GetNumChannels() == 0) return;
  // The channel: the group's, the event's own or all of them; the montage's first when none matches.
  CString channel;
  const UINT type = group->GetGroupChannelType();
  if (type == kAllChannels) {
    channel.LoadString(kAllChannelsText);
  } else {
    const CString label = type == kGroupChannel ? group->GetGroupChannel()
                          : type == kEventChannel ? m_pDragItem->GetChannel()
                                                  : CString();
    // Stays 0, the montage's first channel, when the label is empty or matches no channel; case is
    // ignored in the comparison.
    UINT found = 0;
    if (type == kGroupChannel || type == kEventChannel) {
      for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
        if (label.CompareNoCase(montage->GetLabel(c)) == 0) {
          found = c;
          break;
        }
      }
    }
    // Shown by its montage label, through the rows of the display file.
    const int row = file->GetChannelRow(static_cast<int>(found));
    const int shown = row >= 0 ? file->GetRowChannel(row) : static_cast<int>(found);
    channel = montage->GetLabel(static_cast<UINT>(shown >= 0 ? shown : static_cast<int>(found)));
  }
  // The times are sorted, so the length is never negative whichever order they come in.
  const BOOL ordered = first <= second;
  const CSDateTime early = ordered ? first : second;
  const CSDateTime late = ordered ? second : first;
  const CString beginText = early.AsString(1);
  const CString endText = late.AsString(1);
  const CString lengthText = (late - early).AsString(5);
  CString text;
  CString format;
  format.LoadString(kResizeReadoutText);
  // The loaded format must take four strings in this order: channel, begin, end, length.
  text.Format(format, channel.GetString(), beginText.GetString(), endText.GetString(),
              lengthText.GetString());
  CMainFrame* main = GetMainFrameWnd();
  if (!main) return;
  // A level is pushed only at the first read-out of a drag; later moves overwrite its text. That
  // keeps one push to the one pop in PopResizeReadout.
  if (!m_bStatusMsgPushed) {
    m_nStatusMsg = main->PushStatusMessage();
    m_bStatusMsgPushed = TRUE;
  }
  main->SetStatusMessage(m_nStatusMsg, text);
}

// The flag makes this harmless on a release that showed no read-out, and keeps the level from
// being popped twice.
void CTraceView::PopResizeReadout() {
  if (!m_bStatusMsgPushed) return;
  m_bStatusMsgPushed = FALSE;
  if (CMainFrame* main = GetMainFrameWnd()) main->PopStatusMessage();
}

// The third argument is 1 here and 0 for a single press. Windows sends an ordinary press and
// release before the double click, so OnLButtonDown has already handled the first click.
void CTraceView::OnLButtonDblClk(UINT, CPoint point) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (fileSet && fileSet->GetNumRecords() > 0 && m_pTool) m_pTool->OnLButtonDown(point.x, point.y, 1);
}

// MFC also offers a parent window the messages meant for its children. The hwnd test therefore
// relays only this view's own moves, whose coordinates are relative to it.
BOOL CTraceView::PreTranslateMessage(MSG* pMsg) {
  // 1.
  if (pMsg->message == WM_KEYUP && m_pDvSyncTool) m_pDvSyncTool->OnKeyUp();
  // 2.
  if (m_ToolTip.GetSafeHwnd() && pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_hWnd) m_ToolTip.RelayEvent(pMsg);
  // 3.
  return CView::PreTranslateMessage(pMsg);
}

BOOL CTraceView::GetAnnotationTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CRect client;
  GetClientRect(&client);
  // Returning FALSE marks the notification as not handled, so the search for a handler can go on.
  if (!client.PtInRect(cursor)) return FALSE;
  const char* text = m_AnnTipList.GetCurrentTipText();
  if (pNMHDR->code == TTN_NEEDTEXTW) {
    // The tool tip receives only a pointer and reads it after this handler has returned, so the
    // converted text lives in a member; a local string would be gone by then.
    m_strWideTip = platform::Cp1252ToUtf16(text);
    reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->lpszText = m_strWideTip.data();
  } else {
    // No copy is made here, so the tip list's own text has to stay valid while the tool tip uses
    // it.
    reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->lpszText = const_cast<char*>(text);
  }
  if (pResult) *pResult = 0;
  return TRUE;
}
