/*
 * Lays out and paints the multi-column list box of a channel dialog and moves a value along a list
 * of levels. Grow is the centre of the layout: it sizes the list by Columns, shifts the other
 * controls through Place and SetPlace and adds the empty rows, so a second call on the same list
 * would add the rows twice. Afterwards Selected tells which rows a command concerns and RedrawRow
 * asks for a repaint, during which a PaintedRow keeps the row's colours set in the device context.
 */
#include "workbench/display/channelcolumns.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "workbench/display/levellists.h"

namespace channelcolumns {

// Adding 15 before the division rounds up: 16 channels give 31 / 16 = 1, 17 give 32 / 16 = 2, and
// 100 give 7, held at 4.
int Columns(int channels) { return std::clamp((channels + kRowsPerColumn - 1) / kRowsPerColumn, 1, kMaxColumns); }

int RowHeight(CWnd* dialog, int listId) {
  CWnd* list = dialog->GetDlgItem(listId);
  CWnd* owner = list ? list : dialog;
  CDC* dc = owner->GetDC();
  const int height = dc->GetTextExtent("Ag", 2).cy + 2;
  owner->ReleaseDC(dc);
  return height;
}

CRect Place(CWnd* wnd) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  wnd->GetWindowPlacement(&place);
  return CRect(place.rcNormalPosition);
}

void SetPlace(CWnd* wnd, const CRect& rect) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  wnd->GetWindowPlacement(&place);
  place.rcNormalPosition = rect;
  wnd->SetWindowPlacement(&place);
}

Growth Grow(CWnd* dialog, CListBox& list, int channels, int itemHeight, const std::vector<int>& fixed) {
  Growth g;
  g.columns = Columns(channels);
  const CRect outer = Place(&list);
  CRect client;
  list.GetClientRect(&client);
  g.addedWidth = (g.columns - 1) * client.Width();
  // What the borders take from the outer height; it is added back below so that 16 full rows fit
  // into the client area.
  const int frame = outer.Height() - client.Height();
  const int scroll = channels > kMaxColumns * kRowsPerColumn ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  const int height = kRowsPerColumn * itemHeight + frame + scroll;
  g.addedHeight = height - outer.Height();
  SetPlace(&list, CRect(outer.left, outer.top, outer.right + g.addedWidth, outer.top + height));

  const int listId = list.GetDlgCtrlID();
  for (CWnd* child = dialog->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    const int id = child->GetDlgCtrlID();
    if (id == listId || std::find(fixed.begin(), fixed.end(), id) != fixed.end()) continue;
    CRect r = Place(child);
    r.OffsetRect(g.addedWidth, 0);
    SetPlace(child, r);
  }

  // Read again because the list may be wider now; the former width would make several columns too
  // narrow.
  list.GetClientRect(&client);
  g.columnWidth = client.Width() / g.columns;
  list.SetColumnWidth(g.columnWidth);
  for (int i = 0; i < channels; ++i) list.AddString("");
  return g;
}

std::vector<int> Selected(const CListBox& list) {
  std::vector<int> selected(kMaxSelected);
  const int count = list.GetSelItems(kMaxSelected, selected.data());
  // A failed query answers a negative count, which becomes an empty result.
  selected.resize(static_cast<size_t>(std::max(count, 0)));
  return selected;
}

void RedrawRow(CListBox& list, int index) {
  CRect r;
  list.GetItemRect(index, &r);
  list.InvalidateRect(&r);
}

namespace {
float KeepSign(float magnitude, float sign) { return sign < 0.0f ? -magnitude : magnitude; }
}  // namespace

float StepUp(const CLevelSteps& levels, UINT type, float value) {
  const float stepped = levels.Increase(type, value);
  const float smallest = levels.GetLimitMin(type);
  // The sign is taken from the stepped value: -0.5 against a smallest level of 1 gives -1.
  return std::fabs(stepped) < smallest ? KeepSign(smallest, stepped) : stepped;
}

float StepDown(const CLevelSteps& levels, UINT type, float value) {
  const float stepped = levels.Decrease(type, value);
  const float greatest = levels.GetLimitMax(type);
  return std::fabs(stepped) > greatest ? KeepSign(greatest, stepped) : stepped;
}

PaintedRow::PaintedRow(CDC* dc, const CRect& item, BOOL selected)
    : m_dc(dc), m_text(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)) {
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  m_oldText = dc->SetTextColor(m_text);
  m_oldBack = dc->SetBkColor(back);
  dc->FillSolidRect(&item, back);
}

// Puts the former colours back, so the context must outlive this object.
PaintedRow::~PaintedRow() {
  m_dc->SetTextColor(m_oldText);
  m_dc->SetBkColor(m_oldBack);
}

}  // namespace channelcolumns
