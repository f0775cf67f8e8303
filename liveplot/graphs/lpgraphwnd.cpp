/*
 * Turns the mouse, key, scroll and paint messages of a graph window into calls on the active
 * workspace, which each handler that needs it looks up afresh and which may be missing. A press
 * takes the capture and sets m_bMouseDown, a move drags while that flag is set, and the release
 * clears both, so these three handlers must be changed together. The members are templates over
 * the plot window base, and the explicit instantiations at the end produce their code for the
 * listed bases.
 */
#include "liveplot/graphs/lpgraphwnd.h"

// The hypnogram's own axes and plots are declared with its window; declared before they are defined here,
// since a declaration that follows the definition in the same unit makes the compiler drop it.
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"

#include <algorithm>

#include "platform/base/exceptions.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "workbench/hypno/hypwnd.h"
#include "workbench/hypno/presencewnd.h"
#include "workbench/hypno/sleephypwnd.h"
#include "workbench/plot/bandwnd.h"
#include "workbench/plot/event2fwnd.h"

template <class Base>
CLPGraphWnd<Base>::CLPGraphWnd(const CString& title, const CString& axisLabel, const char* sampleText,
                               const GraphForm& form)
    : CLPTrendWnd<Base>(title, axisLabel, sampleText), m_form(form) {}

template <class Base>
CLPGraphWnd<Base>::~CLPGraphWnd() = default;

template <class Base>
void CLPGraphWnd<Base>::DrawAxesAndPlot(CDC* dc) {
  // Base is a template parameter, so its members need this-> here; the specialisations are
  // ordinary functions and can name them directly.
  this->RedrawCoordinates(dc);
  if (this->CanShowCursorVal())
    this->DoDrawPlot(dc);
  else
    this->DoDrawOverflowPlot(dc);
}

template <>
void CLPGraphWnd<CSleepHypWnd>::DrawAxesAndPlot(CDC* dc) {
  RedrawXYCoordinates(dc);
  if (CanShowCursorVal())
    DoDrawPlot(dc, GetColorMode());
  else
    DoDrawOverflowPlot(dc, GetColorMode());
}

template <class Base>
void CLPGraphWnd<Base>::PrDisplayWindowTitle(CDC* dc) {
  this->PrintTitleRow(dc);
}

template <class Base>
PlotFrameLayout CLPGraphWnd<Base>::RowFrameLayout(CDC* dc) {
  PlotFrameLayout layout = this->GetFrameLayout();
  // Measured in device pixels, whatever mapping dc is in.
  const int saved = dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  // Without a title font the width is that of the font already selected in dc.
  if (this->m_pTitleFont) dc->SelectObject(this->m_pTitleFont);
  const int zero = dc->GetTextExtent("0").cx;
  // Puts back the mapping mode and the font together, so the caller's dc keeps its state.
  dc->RestoreDC(saved);
  // With a "0" 7 pixels wide, a base tick of 10 gives ticks of 7 and labels at 9; a base tick of 5
  // gives 5 and 7.
  layout.yTickLength = std::min(zero, layout.yTickLength);
  layout.yLabelOffset = layout.yTickLength + 2;
  return layout;
}

// The colour map paints itself (its map's own paint); its window lists no paint of the common form.
template <>
void CLPGraphWnd<CLPColormapWnd>::DrawAxesAndPlot(CDC* dc) {
  RedrawCoordinates(dc);
}

template <class Base>
double CLPGraphWnd<Base>::CursorValueAt(CPoint) {
  return kGraphCursorValue;
}

template <class Base>
bool CLPGraphWnd<Base>::HeldByCtrl() const {
  // The high bit means the key is down now; the other bits are masked off. The form is tested
  // first, so windows without this option do not query the key.
  return m_form.stopsWithCtrl && (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

template <class Base>
void CLPGraphWnd<Base>::OnLButtonDown(UINT flags, CPoint point) {
  if (HeldByCtrl()) return;
  IGraphWorkspace* workspace = FindActiveWorkspace(this);
  const int tool = this->GetCurrentTool();
  // With tool 0 or no workspace no drag starts, and only the default processing follows.
  if (workspace && tool >= 1 && tool <= 3) {
    this->SetCapture();
    this->m_bMouseDown = TRUE;
    if (!::IsWindow(this->m_hWnd)) return;
    const double x = this->ClientToXValue(point.x);
    if (tool == 1) {
      workspace->DisplayCursor(x, CursorValueAt(point));
      workspace->StoreCursor(x);
      if (m_form.storesXRange) workspace->StoreXRange(this->m_dXMin, this->m_dXMax);
    } else if (tool == 2) {
      // The section starts empty, from x to x. Later moves and the release take its start from
      // m_dSectionStart, not from a value kept here. The last argument is 1 during the drag and 0
      // at its end, as is the section flag.
      workspace->MarkSection(x, x, 1);
      workspace->SetSectionFlag(1);
      workspace->FetchSection();
    } else {
      // The range test above leaves only tool 3 for this branch.
      this->BeginMoveResize(point.y);
    }
  }
  CWnd::OnLButtonDown(flags, point);
}

template <class Base>
void CLPGraphWnd<Base>::OnMouseMove(UINT flags, CPoint point) {
  if (HeldByCtrl()) return;
  IGraphWorkspace* workspace = FindActiveWorkspace(this);
  if (!workspace) {
    CWnd::OnMouseMove(flags, point);
    return;
  }
  const int tool = this->GetCurrentTool();
  // Without a drag the move ends here, before the default processing; only tool 3 still adjusts
  // the pointer.
  if (!this->m_bMouseDown) {
    if (tool == 3) this->ShowMoveResizePointer(point.y);
    return;
  }
  const double x = this->ClientToXValue(point.x);
  if (tool == 1)
    workspace->DisplayCursor(x, CursorValueAt(point));
  else if (tool == 2)
    workspace->MarkSection(this->m_dSectionStart, x, 1);
  CWnd::OnMouseMove(flags, point);
}

template <class Base>
void CLPGraphWnd<Base>::OnLButtonUp(UINT flags, CPoint point) {
  if (!this->m_bMouseDown || HeldByCtrl()) return;
  // A workspace that went during the drag hears nothing of it; the capture ends all the same.
  IGraphWorkspace* workspace = FindActiveWorkspace(this);
  // The tool is read again, so the one current at the release decides how the drag ends. Tool 0
  // stands in for a missing workspace, which keeps the branches that use the pointer from being
  // entered with null.
  const int tool = workspace ? this->GetCurrentTool() : 0;
  const double x = this->ClientToXValue(point.x);
  if (tool == 1) {
    if (m_form.cursorAtRelease) workspace->DisplayCursor(x, CursorValueAt(point));
    ::ReleaseCapture();
    // Capture and flag are cleared before the cursor time is sent, so the early return after it
    // leaves no drag running.
    this->m_bMouseDown = FALSE;
    this->SendCursorTime();
    if (!::IsWindow(this->m_hWnd)) return;
    workspace->StoreCursor(x);
    if (m_form.storesXRange) workspace->StoreXRange(this->m_dXMin, this->m_dXMax);
  } else if (tool == 2) {
    workspace->MarkSection(this->m_dSectionStart, x, 0);
    ::ReleaseCapture();
    this->m_bMouseDown = FALSE;
    workspace->SetSectionFlag(0);
    workspace->FetchSection();
  } else {
    ::ReleaseCapture();
    // Tool 0 also comes here, so the workspace is dereferenced only after the test for tool 3.
    this->m_bMouseDown = FALSE;
    if (tool == 3) this->EndMoveResize(*workspace, point.y);
  }
  if (!m_form.guardsRelease) {
    CWnd::OnLButtonUp(flags, point);
    return;
  }
  try {
    CWnd::OnLButtonUp(flags, point);
  } catch (CException* e) {
    // MFC exceptions are caught by pointer and must be released with Delete; other types go to the
    // handler below.
    e->Delete();
    ::Beep(100, 100);
  } catch (...) {
    ::Beep(100, 100);
  }
}

template <class Base>
void CLPGraphWnd<Base>::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
  IGraphWorkspace* workspace = FindActiveWorkspace(this);
  // Only the scroll code is handed on; the thumb position goes to the default processing alone.
  if (workspace && this->IsHScrollOn()) this->ScrollShownRange(*workspace, code);
  CWnd::OnHScroll(code, position, bar);
}

template <class Base>
void CLPGraphWnd<Base>::OnPaint() {
  // The call inside the lambda is virtual, so a window's own DrawAxesAndPlot runs here.
  this->PaintThroughBitmap([this](CDC* dc) { DrawAxesAndPlot(dc); }, m_form.blanksUnmapped);
}

template <class Base>
void CLPGraphWnd<Base>::OnKeyDown(UINT key, UINT repeats, UINT flags) {
  if (IGraphWorkspace* workspace = FindActiveWorkspace(this)) this->StepByKey(*workspace, key);
  CWnd::OnKeyDown(key, repeats, flags);
}

template <class Base>
void CLPGraphWnd<Base>::OnLButtonDblClk(UINT flags, CPoint point) {
  // The title is the key by which the workspace finds the graph.
  if (IGraphWorkspace* workspace = FindActiveWorkspace(this)) workspace->SelectGraphByName(this->m_strTitle);
  CWnd::OnLButtonDblClk(flags, point);
}

template <class Base>
void CLPGraphWnd<Base>::OnRButtonDown(UINT flags, CPoint point) {
  // The default processing comes first here, and nothing of the window is touched after the menu
  // call.
  CWnd::OnRButtonDown(flags, point);
  if (IGraphView* view = FindGraphView(this)) view->ShowContextMenu(this->m_strTitle, point, m_form.kind);
}

// The member definitions are in this file only, so a window on a further base needs its own line
// here to link.
template class CLPGraphWnd<CBandWnd>;
template class CLPGraphWnd<CLPColormapWnd>;
template class CLPGraphWnd<CEvent2FWnd>;
template class CLPGraphWnd<CSleepHypWnd>;
template class CLPGraphWnd<CHypWnd>;
template class CLPGraphWnd<CPresenceWnd>;
