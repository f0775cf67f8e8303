// The split-button combo box: its own painting, its clicks on the item part, background and focus.
#include "workbench/framework/btncombobox.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

namespace {

// The width of the arrow part at the right of a button-mode box.
constexpr int kArrowPart = 22;

}  // namespace

BEGIN_MESSAGE_MAP(CBtnComboBox, CComboBox)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_KILLFOCUS()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBtnComboBox::CBtnComboBox() = default;
CBtnComboBox::~CBtnComboBox() = default;

void CBtnComboBox::SetBtnActivated(int activated) {
  m_bActivated = activated;
  Invalidate(TRUE);
}

// Painting takes its text from GetCurSel, not from the stored index, so a choice made in the list
// shows without this call. SetCurSel sends the parent no selection-change notification.
void CBtnComboBox::SetBtnSelection(int index) {
  m_nBtnSelection = index;
  SetCurSel(index);
}

void CBtnComboBox::OnPaint() {
  if (!m_bButtonOnTop) {
    Default();
    return;
  }
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width(), h = window.Height();
  {
    // The block around this object matters: its destructor ends the paint and validates the update
    // region, which must happen before the Default call at the end.
    CPaintDC dc(this);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF itemColor = m_bActivated ? GetSysColor(COLOR_WINDOW) : face;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The item part's edges are raised, or sunken while activated.
    const COLORREF itemTopLeft = m_bActivated ? shadow : light;
    const COLORREF itemBottomRight = m_bActivated ? light : shadow;
    CBrush itemBrush(itemColor), faceBrush(face), lightBrush(light), shadowBrush(shadow);
    CBrush itemTopLeftBrush(itemTopLeft), itemBottomRightBrush(itemBottomRight);
    struct Fill {
      CBrush* brush;
      int x, y, cx, cy;
    };
    // Order counts, as later fills cover earlier ones: the two backgrounds first, then the edges.
    // For a width of 100 the item part spans columns 0 to 77 and the arrow part 78 to 99; the
    // item's right edge takes columns 78 and 79, and the arrow part's light edge starts at 80.
    const Fill fills[] = {
        {&itemBrush, 0, 0, w - kArrowPart, h},
        {&faceBrush, w - kArrowPart, 0, kArrowPart, h},
        {&lightBrush, w - 20, 0, 20, 1},
        {&lightBrush, w - 20, 0, 1, h},
        {&shadowBrush, w - 20, h - 4, 20, 3},
        {&shadowBrush, w - 2, 0, 2, h},
        {&itemTopLeftBrush, 0, 0, w - kArrowPart, 1},
        {&itemTopLeftBrush, 0, 0, 1, h},
        {&itemBottomRightBrush, 0, h - 4, w - kArrowPart, 3},
        {&itemBottomRightBrush, w - kArrowPart, 0, 2, h},
    };
    CBrush* previousBrush = dc.GetCurrentBrush();
    for (const Fill& f : fills) {
      dc.SelectObject(f.brush);
      dc.PatBlt(f.x, f.y, f.cx, f.cy, PATCOPY);
    }
    // The brushes and the pen are destroyed before the device context, so each must be deselected
    // first.
    dc.SelectObject(previousBrush);

    CString text;
    const int selection = GetCurSel();
    // Without a selection the index is negative and the text stays empty.
    if (selection >= 0) GetLBText(selection, text);
    const COLORREF ink = GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    CPen pen(PS_SOLID, 1, ink);
    CPen* previousPen = dc.SelectObject(&pen);
    // The arrow: five lines, each one pixel shorter at either end, ending in one that draws nothing.
    for (int row = 0; row < 5; ++row) {
      // LineTo leaves out its end point, so the lines are 8, 6, 4, 2 and 0 pixels long. At width
      // 100 the first covers columns 85 to 92.
      dc.MoveTo(w - 15 + row, 8 + row);
      dc.LineTo(w - 7 - row, 8 + row);
    }
    dc.SelectObject(previousPen);

    CFont* previousFont = dc.SelectObject(GetFont());
    const COLORREF previousText = dc.SetTextColor(ink);
    // Text is drawn with an opaque background by default, so it needs the item part's colour to
    // blend in.
    const COLORREF previousBack = dc.SetBkColor(itemColor);
    // Keeps long text off the edges and the arrow: at width 100 it ends at column 73. The clip is
    // not undone because nothing is drawn after the text.
    dc.IntersectClipRect(0, 0, w - 26, h - 6);
    dc.TextOut(4, 4, text);
    dc.SetBkColor(previousBack);
    dc.SetTextColor(previousText);
    if (previousFont) dc.SelectObject(previousFont);
  }
  // Everything is painted: the control's own painting finds nothing left.
  Default();
}

void CBtnComboBox::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bButtonOnTop) {
    CRect window;
    GetWindowRect(&window);
    // At width 100, columns 0 to 78 go to the parent and 79 onwards reach the combo box. Returning
    // without the base handler keeps the list closed.
    if (point.x <= window.Width() - kArrowPart) {
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
      return;
    }
  }
  CComboBox::OnLButtonDown(nFlags, point);
}

void CBtnComboBox::OnKillFocus(CWnd* pNewWnd) {
  if (m_bButtonOnTop) {
    // The base handler is skipped in button mode; the invalidation has OnPaint draw the whole box
    // again.
    Invalidate(TRUE);
    return;
  }
  CComboBox::OnKillFocus(pNewWnd);
}

BOOL CBtnComboBox::OnEraseBkgnd(CDC* pDC) {
  // No erasing is needed, since the first two fills of OnPaint cover the whole box; leaving it out
  // avoids flicker.
  if (m_bButtonOnTop) return FALSE;
  return CComboBox::OnEraseBkgnd(pDC);
}
