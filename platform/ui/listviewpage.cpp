// The list view's visible page (top row, rows per page, scrolling, redrawing rows), its owner-drawn rows
// and its virtual mode (LVS_OWNERDATA). A virtual list keeps one empty toolkit row per row so that the
// toolkit's view can scroll and select; its texts are asked from the owner for the cells being painted
// only, never stored.
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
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
  const int height = font ? FontTextHeight(font) : 0;
  const int preset = (height > 0 ? height : tree->fontMetrics().height()) + 2;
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
// that stay are kept. `lowest` is the lowest count the list passed through on the way (a refill sets 0
// first): the rows from there on went and came back, unselected, and the view scrolled as far as that count
// made it. With LVSICF_NOINVALIDATEALL only the rows that came or went are repainted, and only where they
// lie in the visible page (a view that scrolled is repainted whole); without it the whole view.
void SetRowCount(HWND hWnd, QTreeWidget* tree, int rows, DWORD flags, int lowest) {
  rows = std::max(rows, 0);
  const int count = tree->topLevelItemCount();
  const int kept = std::min(count, rows);
  lowest = std::clamp(lowest, 0, kept);
  int top = tree->verticalScrollBar()->value();
  const int left = tree->horizontalScrollBar()->value();
  const bool quiet = (flags & LVSICF_NOINVALIDATEALL) != 0;
  QWidget* viewport = tree->viewport();
  if (rows == count && lowest == count) {
    if (!quiet) viewport->update();
    return;
  }
  // The toolkit's view repaints its whole page when it lays its rows out after a change; the layout is done
  // here at once while the page takes no repaints, and what changed is repainted after.
  const bool updatesWereOff = viewport->testAttribute(Qt::WA_UpdatesDisabled);
  if (quiet && !updatesWereOff) viewport->setAttribute(Qt::WA_UpdatesDisabled, true);
  if (lowest < kept) {
    QItemSelectionModel* selection = tree->selectionModel();
    if (selection->currentIndex().isValid() && selection->currentIndex().row() >= lowest)
      selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const QAbstractItemModel* model = tree->model();
    selection->select(QItemSelection(model->index(lowest, 0), model->index(kept - 1, std::max(model->columnCount() - 1, 0))),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    top = std::min(top, std::max(0, lowest - CountPerPage(tree)));
    tree->verticalScrollBar()->setValue(top);
  }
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
    selected->resize(static_cast<size_t>(lowest), false);
    selected->resize(static_cast<size_t>(rows), false);
  }
  if (flags & LVSICF_NOSCROLL) {
    tree->verticalScrollBar()->setValue(top);
    tree->horizontalScrollBar()->setValue(left);
  }
  if (!quiet) {
    tree->viewport()->update();
    return;
  }
  if (rows != count) tree->doItemsLayout();
  if (flags & LVSICF_NOSCROLL) tree->verticalScrollBar()->setValue(top);
  if (!updatesWereOff) viewport->setAttribute(Qt::WA_UpdatesDisabled, false);
  if (tree->verticalScrollBar()->value() != top || tree->horizontalScrollBar()->value() != left) {
    viewport->update();
    return;
  }
  // From the first row that came or went to the bottom of the page.
  int from = 0;
  if (lowest < rows) {
    from = RowRect(tree, lowest).top();
  } else if (lowest > 0) {
    from = RowRect(tree, lowest - 1).bottom() + 1;
  }
  if (from < viewport->height()) viewport->update(QRect(0, std::max(from, 0), viewport->width(), viewport->height()));
}

// Copies a text into a caller's buffer of `room` bytes, cut to fit; the number of bytes copied.
int CopyOut(const CString& text, LPSTR out, int room) {
  if (!out || room <= 0) return 0;
  const int n = std::min(room - 1, text.GetLength());
  std::memcpy(out, text.GetString(), static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

constexpr const char* kPendingCountProperty = "qmPendingRowCount";
constexpr const char* kPendingFlagsProperty = "qmPendingRowFlags";
constexpr const char* kPendingLowestProperty = "qmPendingLowestRowCount";

// Brings a pending row count in before the toolkit's view is painted or takes input.
class PendingRowsWatch : public QObject {
 public:
  PendingRowsWatch(HWND hWnd, QTreeWidget* tree) : QObject(tree), m_hWnd(hWnd), m_tree(tree) {}
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Resize:
        ApplyPendingRowCount(m_hWnd, m_tree);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  HWND m_hWnd;
  QTreeWidget* m_tree;
};

}  // namespace

void WatchPendingRowCount(HWND hWnd, QTreeWidget* tree) {
  auto* watch = new PendingRowsWatch(hWnd, tree);
  tree->installEventFilter(watch);
  tree->viewport()->installEventFilter(watch);
}

void ApplyPendingRowCount(HWND hWnd, QTreeWidget* tree) {
  const QVariant pending = tree->property(kPendingCountProperty);
  if (!pending.isValid() || !Record(hWnd)) return;
  const DWORD flags = tree->property(kPendingFlagsProperty).toUInt();
  tree->setProperty(kPendingCountProperty, QVariant());
  SetRowCount(hWnd, tree, pending.toInt(), flags, tree->property(kPendingLowestProperty).toInt());
}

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
    m_image = std::make_unique<ItemPaint>(rect, GetSysColor(COLOR_WINDOW), rec->font);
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
      // An icon view shows the items where its pane laid them out (the loop lays them out when it runs).
      const QList<QListView*> icons = tree->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
      if (!icons.isEmpty()) {
        const QRect shown = icons.front()->visualRect(tree->model()->index(row, 0));
        const QPoint at = icons.front()->viewport()->mapTo(tree, shown.topLeft());
        *rect = RECT{at.x(), at.y(), at.x() + shown.width(), at.y() + shown.height()};
        return TRUE;
      }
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
    case LVM_SETITEMCOUNT: {
      // Other lists make room for rows still to come, which the toolkit does not need.
      if (!IsVirtualList(hWnd)) return TRUE;
      // A virtual list's count reaches the toolkit's view when it is next needed (the next message to the
      // list, its next paint or input, or the next turn of the message loop): a refill that sets the count
      // to 0 and back costs only the rows that differ. Several counts set in between act as one change,
      // which repaints all or moves the view when any of them asked for it.
      const QVariant pending = tree->property(kPendingCountProperty);
      const int rows = std::max(static_cast<int>(wParam), 0);
      DWORD flags = static_cast<DWORD>(lParam);
      int lowest = std::min(rows, tree->topLevelItemCount());
      if (pending.isValid()) {
        flags &= tree->property(kPendingFlagsProperty).toUInt();
        lowest = std::min(lowest, tree->property(kPendingLowestProperty).toInt());
      }
      tree->setProperty(kPendingFlagsProperty, static_cast<uint>(flags));
      tree->setProperty(kPendingLowestProperty, lowest);
      tree->setProperty(kPendingCountProperty, rows);
      if (!pending.isValid()) {
        QMetaObject::invokeMethod(tree, [hWnd, tree] { ApplyPendingRowCount(hWnd, tree); }, Qt::QueuedConnection);
      }
      return TRUE;
    }
    default: *handled = false; return 0;
  }
}

}  // namespace platform::ui
