// The list view's colours, string widths, column records and column order. Column indexes are the
// toolkit header's logical sections; the order the user sees is its visual order.
#include <QHeaderView>
#include <QPalette>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/listviewinternal.h"

namespace platform::ui {

namespace {

// Answers the list view messages for colours, string widths, column records and column order, and
// hands whatever it does not know to the image handler. Colours are kept as dynamic properties on
// the tree widget, so the getters return the exact value set; background and text colours also go
// into the palette. A column's format and image index live in the header item's data roles, its
// title, width and position in the toolkit's own header. Those roles belong to a logical column,
// so they have to be shifted whenever a column is inserted, while a reorder leaves them alone.
constexpr const char* kBkColorProperty = "qmListBkColor";
constexpr const char* kTextColorProperty = "qmListTextColor";
constexpr const char* kTextBkColorProperty = "qmListTextBkColor";

// An invalid property means the colour was never set. Testing that rather than the value keeps
// black, which is 0, apart from unset.
COLORREF ColorProperty(const QWidget* tree, const char* name, COLORREF fallback) {
  const QVariant value = tree->property(name);
  return value.isValid() ? static_cast<COLORREF>(value.toUInt()) : fallback;
}

QColor ToolkitColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// The control's colours on its palette: the background behind everything, the texts in the text colour.
void SetColor(QTreeWidget* tree, const char* name, QPalette::ColorRole role, COLORREF color) {
  tree->setProperty(name, static_cast<uint>(color));
  QPalette palette = tree->palette();
  // CLR_NONE is no paintable colour: it is recorded for the getter, but the palette keeps the
  // colour it had.
  if (color != CLR_NONE) {
    palette.setColor(role, ToolkitColor(color));
    if (role == QPalette::Text) palette.setColor(QPalette::WindowText, ToolkitColor(color));
  }
  tree->setPalette(palette);
  tree->viewport()->update();
}

// The width of the text in the control's font, measured as a device context measures it.
int StringWidth(HWND hWnd, LPCSTR text) {
  if (!text) return 0;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  const auto font = reinterpret_cast<HGDIOBJ>(::SendMessage(hWnd, WM_GETFONT, 0, 0));
  // A control without a font is measured in the context's default font. The earlier font goes back
  // before the context is deleted, so the control's font is not left selected in it.
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  CDC::FromHandle(dc)->GetTextExtentPoint32(text, static_cast<int>(std::strlen(text)), &size);
  if (old) ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return static_cast<int>(size.cx);
}

// Only the low two bits hold the justification; image bits are masked off, so LVCFMT_IMAGE |
// LVCFMT_RIGHT still aligns right.
Qt::Alignment Alignment(int fmt) {
  switch (fmt & 0x3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// The caller's mask chooses which fields are filled; the others stay untouched. A null record or a
// column out of range gives FALSE with nothing written.
BOOL GetColumn(QTreeWidget* tree, int column, LVCOLUMN* out) {
  if (!out || column < 0 || column >= tree->columnCount()) return FALSE;
  QTreeWidgetItem* header = tree->headerItem();
  if (out->mask & LVCF_FMT) out->fmt = header->data(column, Qt::UserRole).toInt();
  if (out->mask & LVCF_WIDTH) out->cx = tree->columnWidth(column);
  if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) {
    const QString title = header->text(column);
    const CString bytes = FromToolkitText(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<int>(title.size()));
    // One byte is kept for the terminator: with cchTextMax 5, the title "Status" comes back as
    // "Stat". The length is counted after conversion to the narrow text, not in toolkit
    // characters.
    const int n = std::min(out->cchTextMax - 1, bytes.GetLength());
    std::memcpy(out->pszText, bytes.GetString(), static_cast<size_t>(n));
    out->pszText[n] = '\0';
  }
  if (out->mask & LVCF_SUBITEM) out->iSubItem = column;
  if (out->mask & LVCF_IMAGE) out->iImage = header->data(column, kColumnImageRole).toInt();
  if (out->mask & LVCF_ORDER) out->iOrder = tree->header()->visualIndex(column);
  return TRUE;
}

BOOL SetColumn(QTreeWidget* tree, int column, const LVCOLUMN* in) {
  if (!in || column < 0 || column >= tree->columnCount()) return FALSE;
  QTreeWidgetItem* header = tree->headerItem();
  if (in->mask & LVCF_FMT) {
    header->setData(column, Qt::UserRole, in->fmt);
    // The raw format is stored above because the alignment alone would lose its image bits, which
    // the header reads when it paints.
    header->setTextAlignment(column, Alignment(in->fmt));
  }
  if (in->mask & LVCF_WIDTH) tree->setColumnWidth(column, in->cx);
  if ((in->mask & LVCF_TEXT) && in->pszText) header->setText(column, ToToolkitText(CString(in->pszText)));
  if (in->mask & LVCF_IMAGE) header->setData(column, kColumnImageRole, in->iImage);
  // An order outside the columns is skipped; the other fields have already been applied. The move
  // takes visual positions, hence the lookup of where the column stands now.
  if ((in->mask & LVCF_ORDER) && in->iOrder >= 0 && in->iOrder < tree->columnCount()) {
    tree->header()->moveSection(tree->header()->visualIndex(column), in->iOrder);
  }
  return TRUE;
}

}  // namespace

// Expects the new column to be counted already and `column` to be non-null. Titles and widths are
// not shifted here.
void InsertColumnRecord(QTreeWidget* tree, int at, const LVCOLUMN* column) {
  QTreeWidgetItem* header = tree->headerItem();
  // Runs from the last column down so that each record is copied before it is overwritten. With 4
  // columns and `at` 1, column 3 takes the record of 2, then 2 that of 1, and 1 is free for the
  // new one.
  for (int c = tree->columnCount() - 1; c > at; --c) {
    header->setData(c, Qt::UserRole, header->data(c - 1, Qt::UserRole));
    header->setData(c, kColumnImageRole, header->data(c - 1, kColumnImageRole));
    header->setData(c, Qt::TextAlignmentRole, header->data(c - 1, Qt::TextAlignmentRole));
  }
  header->setData(at, Qt::UserRole, (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT);
  header->setData(at, kColumnImageRole, (column->mask & LVCF_IMAGE) ? column->iImage : 0);
  header->setTextAlignment(at, Alignment((column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT));
}

// Gives CLR_NONE when no colour was set, whereas LVM_GETTEXTBKCOLOR then answers the window
// colour.
COLORREF ListViewTextBkColor(const QTreeWidget* tree) { return ColorProperty(tree, kTextBkColorProperty, CLR_NONE); }

// Takes the complete extended style: a call without LVS_EX_HEADERDRAGDROP turns column dragging
// off again.
void ApplyListViewExStyle(QTreeWidget* tree, DWORD exStyle) {
  // LVS_EX_REGIONAL is kept and changes nothing; grid lines and two-click activation are the delegate's.
  tree->header()->setSectionsMovable((exStyle & LVS_EX_HEADERDRAGDROP) != 0);
  tree->header()->setFirstSectionMovable(true);  // a tree view keeps its first column in place; a list does not
}

// `handled` starts as true and is passed down the chain, where a later handler can clear it for a
// message none of them takes.
LRESULT ListViewMoreProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  const int columns = tree->columnCount();
  *handled = true;
  switch (message) {
    case LVM_SETBKCOLOR:
      SetColor(tree, kBkColorProperty, QPalette::Base, static_cast<COLORREF>(lParam));
      return TRUE;
    case LVM_GETBKCOLOR:
      return ColorProperty(tree, kBkColorProperty, GetSysColor(COLOR_WINDOW));
    case LVM_SETTEXTCOLOR:
      SetColor(tree, kTextColorProperty, QPalette::Text, static_cast<COLORREF>(lParam));
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return ColorProperty(tree, kTextColorProperty, GetSysColor(COLOR_WINDOWTEXT));
    case LVM_SETTEXTBKCOLOR:
      // No palette role is set for this colour, so the repaint is asked for explicitly.
      tree->setProperty(kTextBkColorProperty, static_cast<uint>(static_cast<COLORREF>(lParam)));
      tree->viewport()->update();
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return ColorProperty(tree, kTextBkColorProperty, GetSysColor(COLOR_WINDOW));
    case LVM_GETSTRINGWIDTH:
      return StringWidth(hWnd, reinterpret_cast<LPCSTR>(lParam));
    case LVM_UPDATE: {
      QTreeWidgetItem* item = static_cast<int>(wParam) < tree->topLevelItemCount() ? tree->topLevelItem(static_cast<int>(wParam)) : nullptr;
      if (!item) return FALSE;
      QRect row = tree->visualItemRect(item);
      // Widened to the full view, so the area beside the item's own cell is repainted too.
      row.setLeft(0);
      row.setRight(tree->viewport()->width());
      tree->viewport()->update(row);
      return TRUE;
    }
    case LVM_GETCOLUMN:
      return GetColumn(tree, static_cast<int>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN:
      return SetColumn(tree, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMNORDERARRAY: {
      // With no room the answer is the number of columns.
      auto* out = reinterpret_cast<int*>(lParam);
      if (!out) return wParam == 0 ? columns : FALSE;
      if (static_cast<int>(wParam) != columns) return FALSE;
      for (int visual = 0; visual < columns; ++visual) out[visual] = tree->header()->logicalIndex(visual);
      return TRUE;
    }
    case LVM_SETCOLUMNORDERARRAY: {
      const auto* order = reinterpret_cast<const int*>(lParam);
      if (!order || static_cast<int>(wParam) != columns) return FALSE;
      // The array must name each column exactly once. It is checked in full before anything moves,
      // so {0, 2, 2} is refused with the order unchanged.
      std::vector<bool> seen(static_cast<size_t>(columns), false);
      for (int i = 0; i < columns; ++i) {
        if (order[i] < 0 || order[i] >= columns || seen[static_cast<size_t>(order[i])]) return FALSE;
        seen[static_cast<size_t>(order[i])] = true;
      }
      // Fills positions from the left. A column still to be placed stands at or right of `visual`,
      // so moving it leaves the finished positions alone: for {2, 0, 1} from the order 0, 1, 2,
      // the first move already gives 2, 0, 1 and the rest change nothing.
      for (int visual = 0; visual < columns; ++visual) {
        tree->header()->moveSection(tree->header()->visualIndex(order[visual]), visual);
      }
      return TRUE;
    }
    default: return ListViewImageProc(hWnd, tree, message, wParam, lParam, handled);
  }
}

}  // namespace platform::ui
