// The LISTBOX class's column layout, horizontal extent and scrolling, tab stops, range selection and
// geometry queries, and the check boxes of a check list box (the box in front of each row, toggled by a
// click on it or by Space, announced with CLBN_CHKCHANGE).
//
// Coordinates are the list's client area, which is the toolkit view's viewport.
#include <QAbstractItemDelegate>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

#include "platform/ui/checklistbox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/internal/listboxinternal.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

constexpr const char* kColumnWidthProperty = "qmColumnWidth";  // LB_SETCOLUMNWIDTH, pixels
constexpr const char* kExtentProperty = "qmHorizontalExtent";  // LB_SETHORIZONTALEXTENT, pixels
constexpr const char* kTabStopsProperty = "qmTabStops";         // LB_SETTABSTOPS, pixels
constexpr const char* kCheckStyleProperty = "qmCheckStyle";     // the check box's BS_* style; absent: no boxes
constexpr const char* kScrollingProperty = "qmHScrolling";      // set while WM_HSCROLL moves the bar
constexpr int kCheckRole = Qt::UserRole + 10;
constexpr int kRowDisabledRole = Qt::UserRole + 11;

int IntProperty(const QWidget* list, const char* name) { return list->property(name).toInt(); }

// The text's tab stops in pixels: the default every 32 dialog units, one value every that many, several
// values those positions. A dialog unit is a quarter of the dialog base unit.
std::vector<int> TabStops(const QWidget* list) {
  const int unit = LOWORD(GetDialogBaseUnits());
  const QList<int> stops = list->property(kTabStopsProperty).value<QList<int>>();
  if (stops.size() > 1) {
    std::vector<int> pixels;
    for (int stop : stops) pixels.push_back(stop * unit / 4);
    return pixels;
  }
  const int every = std::max(1, (stops.isEmpty() ? 32 : stops.front()) * unit / 4);
  std::vector<int> pixels;
  for (int x = every; x < 0x4000; x += every) pixels.push_back(x);
  return pixels;
}

// Wraps the list's own delegate: rows take the column width of a multi-column box and at least the
// horizontal extent of a single-column one (the view then scrolls sideways over it), and texts with tabs
// of an LBS_USETABSTOPS box are drawn at their stops.
class LayoutDelegate : public QStyledItemDelegate {
 public:
  LayoutDelegate(HWND hWnd, QAbstractItemDelegate* inner, QListWidget* list)
      : QStyledItemDelegate(list), m_hWnd(hWnd), m_inner(inner), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    WindowRecord* rec = Record(m_hWnd);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!rec || !(rec->style & LBS_USETABSTOPS) || (rec->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) ||
        !text.contains(QLatin1Char('\t'))) {
      m_inner->paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyle* style = m_list->style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, m_list);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, m_list);
    painter->save();
    painter->setPen(plain.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const std::vector<int> stops = TabStops(m_list);
    int x = area.left();
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (int i = 0; i < parts.size(); ++i) {
      if (i > 0) {
        const int offset = x - area.left();
        const auto next = std::upper_bound(stops.begin(), stops.end(), offset);
        if (next != stops.end()) x = area.left() + *next;
      }
      painter->drawText(QRect(x, area.top(), std::max(0, area.right() - x + 1), area.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
      x += option.fontMetrics.horizontalAdvance(parts[i]);
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = m_inner->sizeHint(option, index);
    WindowRecord* rec = Record(m_hWnd);
    if (!rec) return size;
    if (rec->style & LBS_MULTICOLUMN) {
      if (const int width = IntProperty(m_list, kColumnWidthProperty)) size.setWidth(width);
    } else if (rec->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
      // The owner draws the row across the box, whatever its text holds (tabs included): the row is as
      // wide as the box, or as the horizontal extent set.
      size.setWidth(IntProperty(m_list, kExtentProperty));
    } else {
      size.setWidth(std::max(size.width(), IntProperty(m_list, kExtentProperty)));
    }
    return size;
  }

 private:
  HWND m_hWnd;
  QAbstractItemDelegate* m_inner;
  QListWidget* m_list;
};

// The check a click or Space gives a row: the automatic styles step through their states, the others leave
// the change to the owner, which still hears CLBN_CHKCHANGE.
int NextCheck(UINT style, int check) {
  if (style == BS_AUTO3STATE) return (check + 1) % 3;
  if (style == BS_AUTOCHECKBOX) return (check + 1) % 2;
  return check;
}

bool RowEnabled(QListWidgetItem* item) { return !item->data(kRowDisabledRole).toBool(); }

void SetRowCheck(QListWidget* list, QListWidgetItem* item, int check) {
  item->setData(kCheckRole, check);
  list->viewport()->update(list->visualItemRect(item));
}

// The user changed the check of these rows (one by a click, the selected ones by Space).
void UserToggles(HWND hWnd, QListWidget* list, const std::vector<QListWidgetItem*>& rows, int check) {
  for (QListWidgetItem* row : rows) SetRowCheck(list, row, check);
  NotifyParent(hWnd, CLBN_CHKCHANGE);
}

// A click on the box of an enabled row toggles it; the click goes on to select the row.
class CheckClicks : public QObject {
 public:
  CheckClicks(HWND hWnd, QListWidget* list) : QObject(list), m_hWnd(hWnd), m_list(list) {}
  // The box toggles when the click reaches the list box's default handling (the event handed back).
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (!IsPassedOn(event)) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    QListWidgetItem* item = m_list->itemAt(at);
    if (!item || !RowEnabled(item) || at.x() >= m_list->visualItemRect(item).left() + kCheckBoxWidth) return false;
    const UINT style = static_cast<UINT>(IntProperty(m_list, kCheckStyleProperty));
    UserToggles(m_hWnd, m_list, {item}, NextCheck(style, item->data(kCheckRole).toInt()));
    return false;
  }

 private:
  HWND m_hWnd;
  QListWidget* m_list;
};

// A left click on a row of a box that notifies tells LBN_SELCHANGE once, when the button goes up after its
// press reached the box's default handling, also when the row was selected already.
class ClickNotice : public QObject {
 public:
  ClickNotice(HWND hWnd, QListWidget* list) : QObject(list), m_hWnd(hWnd), m_list(list) {}
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !IsPassedOn(event)) return false;
    if (type == QEvent::MouseButtonPress) {
      m_list->setProperty(kClickingProperty, m_list->itemAt(mouse->position().toPoint()) != nullptr);
    } else if (m_list->property(kClickingProperty).toBool()) {
      m_list->setProperty(kClickingProperty, false);
      if (m_list->count() > 0) NotifyParent(m_hWnd, LBN_SELCHANGE);
    }
    return false;
  }

 private:
  HWND m_hWnd;
  QListWidget* m_list;
};

// Space toggles the caret row; in a box with several selected rows, every selected row takes its new check
// when the caret row is one of them.
bool CheckKey(HWND hWnd, QListWidget* list, UINT vk) {
  if (vk != VK_SPACE) return false;
  QListWidgetItem* caret = list->currentItem();
  if (!caret || !RowEnabled(caret)) return true;
  const int check = NextCheck(static_cast<UINT>(IntProperty(list, kCheckStyleProperty)), caret->data(kCheckRole).toInt());
  std::vector<QListWidgetItem*> rows{caret};
  if (caret->isSelected() && list->selectionMode() != QAbstractItemView::SingleSelection) {
    for (QListWidgetItem* row : list->selectedItems()) {
      if (row != caret && RowEnabled(row)) rows.push_back(row);
    }
  }
  UserToggles(hWnd, list, rows, check);
  return true;
}

// A multi-column box shows its horizontal bar (WS_HSCROLL) only while its columns reach past its client
// area, and always with LBS_DISABLENOSCROLL, as the system's does. Left to the toolkit, a wrapping view
// keeps the bar's room in every column, which then holds a row less.
void FitColumnBar(HWND hWnd, QListWidget* list) {
  const WindowRecord* rec = Record(hWnd);
  if (!rec || !(rec->style & LBS_MULTICOLUMN)) return;
  Qt::ScrollBarPolicy policy = Qt::ScrollBarAlwaysOff;
  if ((rec->style & WS_HSCROLL) && (rec->style & LBS_DISABLENOSCROLL)) {
    policy = Qt::ScrollBarAlwaysOn;
  } else if ((rec->style & WS_HSCROLL) && list->count() > 0) {
    const QSize item = list->sizeHintForIndex(list->model()->index(0, 0));
    const QRect inside = list->contentsRect();
    if (item.width() > 0 && item.height() > 0) {
      const int rows = std::max(1, inside.height() / item.height());
      const int columns = (list->count() + rows - 1) / rows;
      if (columns * item.width() > inside.width()) policy = Qt::ScrollBarAlwaysOn;
    }
  }
  if (list->horizontalScrollBarPolicy() != policy) list->setHorizontalScrollBarPolicy(policy);
}

// A multi-column box's view. The toolkit starts a new column where a row would reach the view's last pixel
// row, so a column of a view as high as some rows would hold one less: the view reaches one pixel further
// down, over the bottom of the frame (or under the horizontal bar), and paints that part of the frame again.
class MultiColumnList : public QListWidget {
 public:
  explicit MultiColumnList(QWidget* parent) : QListWidget(parent) { setViewportMargins(0, 0, 0, -1); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QListWidget::paintEvent(event);
    QPainter painter(viewport());
    painter.translate(-viewport()->pos());
    drawFrame(&painter);
  }
};

// Fits a multi-column box's bar again whenever its rows or its size change.
class ColumnBarFit : public QObject {
 public:
  ColumnBarFit(HWND hWnd, QListWidget* list) : QObject(list), m_hWnd(hWnd), m_list(list) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) FitColumnBar(m_hWnd, m_list);
    return false;
  }

 private:
  HWND m_hWnd;
  QListWidget* m_list;
};

void Relayout(HWND hWnd, QListWidget* list) {
  FitColumnBar(hWnd, list);
  list->doItemsLayout();
  list->viewport()->update();
}

}  // namespace

QListWidget* NewListBoxWidget(DWORD style, QWidget* parent) {
  return (style & LBS_MULTICOLUMN) ? new MultiColumnList(parent) : new QListWidget(parent);
}

void SetUpListBox(HWND hWnd, QListWidget* list) {
  WindowRecord* rec = Record(hWnd);
  // The system shrinks a box to whole rows unless LBS_NOINTEGRALHEIGHT; the toolkit keeps the size given,
  // as with that style.
  if (rec->style & LBS_MULTICOLUMN) {
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->installEventFilter(new ColumnBarFit(hWnd, list));
    const auto fit = [hWnd, list] { FitColumnBar(hWnd, list); };
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, fit);
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list, fit);
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, fit);
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list, fit);  // a row's height set
    FitColumnBar(hWnd, list);
  } else if (rec->style & LBS_DISABLENOSCROLL) {
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  list->setItemDelegate(new LayoutDelegate(hWnd, list->itemDelegate(), list));
  if (rec->style & LBS_NOTIFY) list->viewport()->installEventFilter(new ClickNotice(hWnd, list));
  // The box hears its horizontal scrolling as WM_HSCROLL, as from the system's own bar, after the view
  // moved; its default handling (below) then finds the bar where the code asks.
  QObject::connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, list, [hWnd, list](int value) {
    if (list->property(kScrollingProperty).toBool()) return;
    Dispatch(hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value), 0);
  });
}

bool ListBoxScrollInfo(HWND hWnd, int nBar, SCROLLINFO* info) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->widget || rec->className.CompareNoCase("LISTBOX") != 0 || (nBar != SB_HORZ && nBar != SB_VERT)) {
    return false;
  }
  auto* list = static_cast<QListWidget*>(rec->widget);
  list->doItemsLayout();
  const QScrollBar* bar = nBar == SB_HORZ ? list->horizontalScrollBar() : list->verticalScrollBar();
  if (info->fMask & SIF_RANGE) {
    info->nMin = bar->minimum();
    info->nMax = bar->maximum() + bar->pageStep() - 1;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(bar->pageStep());
  if (info->fMask & SIF_POS) info->nPos = bar->value();
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = bar->sliderPosition();
  return true;
}

LRESULT ListBoxMoreProc(HWND hWnd, QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  const int count = list->count();
  const int index = static_cast<int>(static_cast<LONG>(wParam));
  const bool inRange = index >= 0 && index < count;
  const bool several = (rec->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  *handled = true;
  switch (message) {
    case LB_GETSELITEMS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (!several || !out) return LB_ERR;
      int n = 0;
      for (int i = 0; i < count && n < index; ++i) {
        if (list->item(i)->isSelected()) out[n++] = i;
      }
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!several) return LB_ERR;
      int first = message == LB_SELITEMRANGE ? LOWORD(lParam) : index;
      int last = message == LB_SELITEMRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
      // LB_SELITEMRANGEEX with the first above the last deselects the range.
      bool select = message == LB_SELITEMRANGE ? wParam != 0 : first <= last;
      if (first > last) std::swap(first, last);
      first = std::max(first, 0);
      last = std::min(last, count - 1);
      QuietChange quiet(rec);
      for (int i = first; i <= last; ++i) list->item(i)->setSelected(select);
      return 0;
    }
    case LB_SETCOLUMNWIDTH:
      list->setProperty(kColumnWidthProperty, static_cast<int>(wParam));
      Relayout(hWnd, list);
      return 0;
    case LB_SETHORIZONTALEXTENT:
      list->setProperty(kExtentProperty, static_cast<int>(wParam));
      Relayout(hWnd, list);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return IntProperty(list, kExtentProperty);
    case LB_SETTABSTOPS: {
      const auto* stops = reinterpret_cast<const int*>(lParam);
      if (wParam > 0 && !stops) return FALSE;
      QList<int> kept;
      for (WPARAM i = 0; i < wParam; ++i) kept.append(stops[i]);
      list->setProperty(kTabStopsProperty, QVariant::fromValue(kept));
      list->viewport()->update();
      return TRUE;
    }
    case LB_GETTOPINDEX: {
      list->doItemsLayout();
      const QModelIndex top = list->indexAt(QPoint(1, 1));
      return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
      if (!inRange) return LB_ERR;
      list->doItemsLayout();
      list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
      return 0;
    case LB_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!inRange || !out) return LB_ERR;
      list->doItemsLayout();
      const QRect r = list->visualItemRect(list->item(index));
      *out = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
      return 1;
    }
    case LB_SETITEMHEIGHT: {
      const int height = static_cast<int>(lParam);
      if (height <= 0 || height > 255) return LB_ERR;
      if (rec->style & LBS_OWNERDRAWVARIABLE) {
        if (!inRange) return LB_ERR;
        list->item(index)->setData(kItemHeightRole, height);
        list->item(index)->setData(Qt::SizeHintRole, QSize(-1, height));
      } else {
        // Rows added later take it too, in place of the parent's measure.
        list->setProperty(kFixedHeightProperty, height);
        for (int i = 0; i < count; ++i) {
          list->item(i)->setData(kItemHeightRole, height);
          list->item(i)->setData(Qt::SizeHintRole, QSize(-1, height));
        }
      }
      list->doItemsLayout();
      list->viewport()->update();
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if (count == 0) {
        // An owner-drawn box's rows are as high as its owner measures them, before the first is added too.
        if (const int measured = FixedOwnerDrawnHeight(hWnd, list); measured > 0) return measured;
        const int fixed = IntProperty(list, kFixedHeightProperty);
        return fixed > 0 ? fixed : list->fontMetrics().height();
      }
      list->doItemsLayout();
      return list->visualItemRect(list->item(inRange ? index : 0)).height();
    case LB_ITEMFROMPOINT: {
      // The nearest row in the low word; the high word is 1 when the point is on no row.
      if (count == 0) return MAKELONG(0, 1);
      list->doItemsLayout();
      const QPoint at(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      const QModelIndex hit = list->indexAt(at);
      if (hit.isValid()) return MAKELONG(hit.row(), 0);
      int nearest = 0;
      int best = 0x7FFFFFFF;
      for (int i = 0; i < count; ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        const int dx = at.x() < r.left() ? r.left() - at.x() : at.x() > r.right() ? at.x() - r.right() : 0;
        const int dy = at.y() < r.top() ? r.top() - at.y() : at.y() > r.bottom() ? at.y() - r.bottom() : 0;
        if (dx + dy < best) {
          best = dx + dy;
          nearest = i;
        }
      }
      return MAKELONG(nearest, 1);
    }
    case LB_GETCARETINDEX:
      return list->currentRow() >= 0 ? list->currentRow() : 0;
    case kLbSetCheckStyle:
      if (!list->property(kCheckStyleProperty).isValid()) list->viewport()->installEventFilter(new CheckClicks(hWnd, list));
      list->setProperty(kCheckStyleProperty, static_cast<uint>(wParam));
      return 0;
    case kLbGetCheckStyle:
      return IntProperty(list, kCheckStyleProperty);
    case kLbSetCheck:
      if (!inRange) return LB_ERR;
      SetRowCheck(list, list->item(index), static_cast<int>(lParam));
      return 0;
    case kLbGetCheck:
      return inRange ? list->item(index)->data(kCheckRole).toInt() : LB_ERR;
    case kLbEnableRow:
      if (!inRange) return LB_ERR;
      list->item(index)->setData(kRowDisabledRole, lParam == 0);
      list->viewport()->update(list->visualItemRect(list->item(index)));
      return 0;
    case kLbIsRowEnabled:
      return inRange && RowEnabled(list->item(index));
    case WM_HSCROLL: {
      QScrollBar* bar = list->horizontalScrollBar();
      int value = bar->value();
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: value -= bar->singleStep(); break;
        case SB_LINERIGHT: value += bar->singleStep(); break;
        case SB_PAGELEFT: value -= bar->pageStep(); break;
        case SB_PAGERIGHT: value += bar->pageStep(); break;
        case SB_TOP: value = bar->minimum(); break;  // SB_LEFT
        case SB_BOTTOM: value = bar->maximum(); break;  // SB_RIGHT
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: value = HIWORD(wParam); break;
        default: break;
      }
      list->setProperty(kScrollingProperty, true);
      bar->setValue(value);
      list->setProperty(kScrollingProperty, false);
      return 0;
    }
    case WM_KEYDOWN:
      if (list->property(kCheckStyleProperty).isValid() && CheckKey(hWnd, list, static_cast<UINT>(wParam))) return 0;
      *handled = false;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace platform::ui
