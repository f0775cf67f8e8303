// The list view's visible page (top row, rows per page, scrolling, redrawing rows), its owner-drawn rows
// and its virtual mode (LVS_OWNERDATA). A virtual list keeps one empty toolkit row per row so that the
// toolkit's view can scroll and select; its texts are asked from the owner for the cells being painted
// only, never stored.
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/listviewinternal.h"

namespace platform::ui {

namespace {

// The height of one row: rows of a list view are all as high as the first.
int RowHeight(QTreeWidget* tree) {
  if (tree->topLevelItemCount() > 0) {
    const int height = tree->visualItemRect(tree->topLevelItem(0)).height();
    if (height > 0) return height;
  }
  return tree->fontMetrics().height() + 2;
}

int TopIndex(QTreeWidget* tree) {
  const int count = tree->topLevelItemCount();
  if (count == 0) return 0;
  return std::clamp(tree->verticalScrollBar()->value(), 0, count - 1);
}

constexpr const char* kMeasuredHeightProperty = "qmMeasuredRowHeight";

// Asks the parent for the height of owner-drawn rows, preset to the font's row height (the font being set,
// or the control's own when null), and lays the rows out anew at the answer.
void MeasureRows(HWND hWnd, QTreeWidget* tree, HGDIOBJ font) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->parent || !(rec->style & LVS_OWNERDRAWFIXED)) return;
  int preset = tree->fontMetrics().height() + 2;
  if (HDC dc = font ? ::CreateCompatibleDC(nullptr) : nullptr) {
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRIC metrics{};
    if (CDC::FromHandle(dc)->GetTextMetrics(&metrics)) preset = static_cast<int>(metrics.tmHeight) + 2;
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  MEASUREITEMSTRUCT measure{ODT_LISTVIEW, rec->id, 0, 0, static_cast<UINT>(preset), 0};
  Dispatch(rec->parent, WM_MEASUREITEM, rec->id, reinterpret_cast<LPARAM>(&measure));
  if (!Record(hWnd)) return;
  tree->setProperty(kMeasuredHeightProperty, static_cast<int>(std::max(measure.itemHeight, 1u)));
  tree->doItemsLayout();
}

int CountPerPage(QTreeWidget* tree) { return std::max(0, tree->viewport()->height() / RowHeight(tree)); }

// The row's rectangle across the whole view width, in the viewport's coordinates.
QRect RowRect(QTreeWidget* tree, int row) {
  QRect rect = tree->visualItemRect(tree->topLevelItem(row));
  rect.setLeft(0);
  rect.setRight(tree->viewport()->width());
  return rect;
}

// Sets the number of rows of a virtual list; rows added or removed at the end, selections of the rows
// that stay are kept.
void SetRowCount(HWND hWnd, QTreeWidget* tree, int rows, DWORD flags) {
  rows = std::max(rows, 0);
  const int top = tree->verticalScrollBar()->value();
  const int left = tree->horizontalScrollBar()->value();
  const int count = tree->topLevelItemCount();
  if (rows == 0) {
    tree->clear();
  } else if (rows > count) {
    QList<QTreeWidgetItem*> added;
    added.reserve(rows - count);
    for (int i = count; i < rows; ++i) added.append(new QTreeWidgetItem);
    tree->addTopLevelItems(added);
  } else {
    for (int i = count - 1; i >= rows; --i) delete tree->takeTopLevelItem(i);
  }
  if (auto* selected = static_cast<std::vector<bool>*>(Record(hWnd)->classData)) {
    selected->resize(static_cast<size_t>(rows), false);
  }
  if (flags & LVSICF_NOSCROLL) {
    tree->verticalScrollBar()->setValue(top);
    tree->horizontalScrollBar()->setValue(left);
  }
  // The toolkit's view repaints its visible page after the change either way; without
  // LVSICF_NOINVALIDATEALL the whole view is invalidated as well.
  if (!(flags & LVSICF_NOINVALIDATEALL)) tree->viewport()->update();
}

// Copies a text into a caller's buffer of `room` bytes, cut to fit; the number of bytes copied.
int CopyOut(const CString& text, LPSTR out, int room) {
  if (!out || room <= 0) return 0;
  const int n = std::min(room - 1, text.GetLength());
  std::memcpy(out, text.GetString(), static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

}  // namespace

bool IsVirtualList(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && (rec->style & LVS_OWNERDATA) != 0;
}

CString AskDisplayText(HWND hWnd, int row, int column) {
  // One request in either width: the owner fills the buffer or points pszText at a text of its own; the
  // text it gave, or the buffer's (empty) when it gave none.
  auto ask = [hWnd, row, column](auto& info, UINT code, auto* buffer, int room) {
    using Char = std::remove_pointer_t<decltype(buffer)>;
    WindowRecord* rec = Record(hWnd);
    if (!rec || !rec->parent) return static_cast<const Char*>(buffer);
    info.hdr = NMHDR{hWnd, rec->id, code};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = buffer;
    info.item.cchTextMax = room;
    Dispatch(rec->parent, WM_NOTIFY, rec->id, reinterpret_cast<LPARAM>(&info));
    buffer[room - 1] = 0;
    const auto* given = info.item.pszText;
    return given && reinterpret_cast<LPCSTR>(given) != LPSTR_TEXTCALLBACK ? static_cast<const Char*>(given) : buffer;
  };
  char narrowText[260] = "";
  NMLVDISPINFO narrow{};
  CString text = ask(narrow, LVN_GETDISPINFOA, narrowText, static_cast<int>(sizeof narrowText));
  if (!text.IsEmpty() || !Record(hWnd)) return text;
  char16_t wideText[260] = u"";
  NMLVDISPINFOW wide{};
  const char16_t* answer = ask(wide, LVN_GETDISPINFOW, wideText, static_cast<int>(std::size(wideText)));
  return CString(Utf16ToCp1252(std::u16string_view(answer)).c_str());
}

int MeasuredRowHeight(const QTreeWidget* tree) { return tree->property(kMeasuredHeightProperty).toInt(); }

int CopyDisplayText(HWND hWnd, int row, int column, LPSTR out, int room) {
  return CopyOut(AskDisplayText(hWnd, row, column), out, room);
}

void OwnerDrawnRows::Reset() {
  m_image.reset();
  m_row = -1;
}

void OwnerDrawnRows::PaintCell(HWND hWnd, QTreeWidget* tree, QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->parent) return;
  if (index.row() != m_row || !m_image) {
    // The whole row once, across all columns from the first column's left edge.
    m_row = index.row();
    const QRect rect(-tree->header()->offset(), option.rect.top(), std::max(tree->header()->length(), 1),
                     option.rect.height());
    m_image = std::make_unique<ItemPaint>(rect, GetSysColor(COLOR_WINDOW));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTVIEW;
    item.CtlID = rec->id;
    item.itemID = static_cast<UINT>(m_row);
    item.itemAction = ODA_DRAWENTIRE;
    QTreeWidgetItem* row = tree->topLevelItem(m_row);
    item.itemState = (row && row->isSelected() ? ODS_SELECTED : 0) |
                     (row && tree->currentItem() == row && tree->hasFocus() ? ODS_FOCUS : 0);
    item.hwndItem = hWnd;
    item.rcItem = RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    item.itemData = row ? static_cast<ULONG_PTR>(row->data(0, kParamRole).toLongLong()) : 0;
    item.hDC = m_image->Dc();
    Dispatch(rec->parent, WM_DRAWITEM, rec->id, reinterpret_cast<LPARAM>(&item));
    if (!Record(hWnd)) return;
  }
  painter->save();
  painter->setClipRect(option.rect, Qt::IntersectClip);
  m_image->Show(painter);
  painter->restore();
}

LRESULT ListViewPageProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  const int count = tree->topLevelItemCount();
  *handled = true;
  switch (message) {
    case LVM_GETTOPINDEX: return TopIndex(tree);
    case LVM_GETCOUNTPERPAGE: return CountPerPage(tree);
    case LVM_ENSUREVISIBLE: {
      const int row = static_cast<int>(wParam);
      if (row < 0 || row >= count) return FALSE;
      QTreeWidgetItem* item = tree->topLevelItem(row);
      if (lParam && tree->visualItemRect(item).intersects(tree->viewport()->rect())) return TRUE;
      tree->scrollToItem(item, QAbstractItemView::EnsureVisible);
      return TRUE;
    }
    case LVM_SCROLL: {
      const int dx = static_cast<int>(static_cast<LONG>(wParam));
      const int dy = static_cast<int>(static_cast<LONG>(lParam));
      QScrollBar* vertical = tree->verticalScrollBar();
      vertical->setValue(vertical->value() + dy / RowHeight(tree));
      tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->value() + dx);
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const int row = static_cast<int>(wParam);
      if (!rect || row < 0 || row >= count || rect->left != LVIR_BOUNDS) return FALSE;
      // The viewport lies inside the frame, below the header: its rows in the list's client coordinates.
      const QRect item = tree->visualItemRect(tree->topLevelItem(row));
      const QPoint origin = tree->viewport()->mapTo(tree, QPoint(0, 0));
      const int left = origin.x() - tree->header()->offset();
      *rect = RECT{left, origin.y() + item.top(), left + tree->header()->length(), origin.y() + item.bottom() + 1};
      return TRUE;
    }
    case LVM_REDRAWITEMS: {
      const int first = std::max(static_cast<int>(wParam), TopIndex(tree));
      const int last = std::min({static_cast<int>(lParam), TopIndex(tree) + CountPerPage(tree), count - 1});
      QRect dirty;
      for (int row = first; row <= last; ++row) dirty |= RowRect(tree, row);
      if (!dirty.isEmpty()) tree->viewport()->update(dirty);
      return TRUE;
    }
    case WM_CREATE:
    case WM_SETFONT:
      // The generic handling follows (it takes the font).
      MeasureRows(hWnd, tree, message == WM_SETFONT ? reinterpret_cast<HGDIOBJ>(wParam) : nullptr);
      *handled = false;
      return 0;
    case LVM_SETITEMCOUNT:
      // Other lists make room for rows still to come, which the toolkit does not need.
      if (IsVirtualList(hWnd)) SetRowCount(hWnd, tree, static_cast<int>(wParam), static_cast<DWORD>(lParam));
      return TRUE;
    default: *handled = false; return 0;
  }
}

}  // namespace platform::ui
