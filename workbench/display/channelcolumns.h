// The channel lists of the display dialogs ("Kanaleigenschaften", "Empfindlichkeiten"): an owner-drawn
// multi-column list box of 16 rows a column, at most four columns side by side (more channels scroll
// sideways), whose commands act on at most the first 128 selected rows.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/ui/control.h"

class CDC;
class CLevelSteps;

namespace channelcolumns {

constexpr int kRowsPerColumn = 16;
constexpr int kMaxColumns = 4;
constexpr int kMaxSelected = 128;

// The columns that show `channels` rows: ceil(channels / 16), at least 1 (an empty list still shows one
// column) and at most 4.
int Columns(int channels);

// The height of a row: a line of the list's font and 2 pixels (the dialog's font while the list does
// not exist yet).
int RowHeight(CWnd* dialog, int listId);

// A child's rectangle in its parent's client coordinates, and setting it.
CRect Place(CWnd* wnd);
void SetPlace(CWnd* wnd, const CRect& rect);

// What Grow changed, in pixels.
struct Growth {
  int columns = 1;
  int addedWidth = 0;   // the list's and the dialog's extra width: (columns - 1) list client widths
  int addedHeight = 0;  // the list's height change; negative when it shrank
  int columnWidth = 0;  // the list's new client width divided by the columns
};

// Widens the list by (columns - 1) times its client width and makes its client area 16 rows of
// `itemHeight` high, plus a horizontal scroll bar's height when the channels do not fit into four
// columns; moves every other child of the dialog but those in `fixed` right by the extra width; sets the
// list's column width and fills it with one empty row per channel (the rows are drawn from the caller's
// data by index). The dialog itself keeps its size: the caller grows it as it needs.
Growth Grow(CWnd* dialog, CListBox& list, int channels, int itemHeight, const std::vector<int>& fixed);

// The selected rows in list order, at most the first 128.
std::vector<int> Selected(const CListBox& list);

// Has the row drawn again.
void RedrawRow(CListBox& list, int index);

// A level list's step up ("V&ergrößern": the next smaller level) and down (the next greater level) for
// the type, with the value's sign; a magnitude beyond the type's smallest or greatest level becomes that
// level with the value's sign.
float StepUp(const CLevelSteps& levels, UINT type, float value);
float StepDown(const CLevelSteps& levels, UINT type, float value);

// Starts a row's drawing: the row filled with its background, and the context's text and background
// colours set to the row's (a selected row in the highlight colours, others in the window's) until the
// object ends.
class PaintedRow {
 public:
  PaintedRow(CDC* dc, const CRect& item, BOOL selected);
  ~PaintedRow();
  PaintedRow(const PaintedRow&) = delete;
  PaintedRow& operator=(const PaintedRow&) = delete;
  COLORREF Text() const { return m_text; }

 private:
  CDC* m_dc;
  COLORREF m_text;
  COLORREF m_oldText;
  COLORREF m_oldBack;
};

}  // namespace channelcolumns
