// The list view's image lists, the images of its items, and its header: column images drawn left or right
// of the title (a sort arrow), and the header's notifications of a finished divider drag and of a divider's
// double click, and its right click, which asks for the context menu.
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include "platform/ui/controlcommon.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/internal/iconinternal.h"
#include "platform/ui/internal/listviewinternal.h"

namespace platform::ui {

namespace {

constexpr const char* kImageListProperty[] = {"qmListNormalImages", "qmListSmallImages"};

class ListHeader : public QHeaderView {
 public:
  ListHeader(HWND hWnd, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_hWnd(hWnd) {
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
      if (m_pressed) m_tracked = logical;
    });
    connect(this, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int logical) { Tell(HDN_DIVIDERDBLCLICK, logical); });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    m_pressed = true;
    m_tracked = -1;
    QHeaderView::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QHeaderView::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_tracked >= 0) Tell(HDN_ENDTRACK, m_tracked);
    m_tracked = -1;
    // The right button's release over the header asks for the context menu, as over any window: the list
    // leaves the request to its parent.
    if (event->button() == Qt::RightButton) {
      const HWND from = ListHeaderWindow(m_hWnd);
      const QPoint screen = event->globalPosition().toPoint();
      if (from) Dispatch(m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(from), MAKELPARAM(screen.x(), screen.y()));
    }
  }

  // A column whose format has LVCFMT_IMAGE without LVCFMT_BITMAP_ON_RIGHT shows its image of the small
  // image list left of its title, which moves right to make room.
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override {
    QHeaderView::initStyleOptionForIndex(option, logical);
    const int fmt = model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toInt();
    if ((fmt & (LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT)) != LVCFMT_IMAGE) return;
    const QImage image = ColumnImage(logical);
    if (image.isNull()) return;
    option->icon = QIcon(QPixmap::fromImage(image));
    option->iconAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  }

  // A column whose format has LVCFMT_IMAGE and LVCFMT_BITMAP_ON_RIGHT shows its image of the small image
  // list right after its title, or at its right edge when the title leaves no room.
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    QHeaderView::paintSection(painter, rect, logical);
    const int fmt = model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toInt();
    if ((fmt & (LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT)) != (LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT)) return;
    const QImage image = ColumnImage(logical);
    if (image.isNull()) return;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QString title = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    int x = rect.right() + 1 - margin - image.width();
    if ((fmt & 0x3) == LVCFMT_LEFT) x = std::min(x, rect.left() + 2 * margin + fontMetrics().horizontalAdvance(title));
    painter->save();
    painter->setClipRect(rect);
    painter->drawImage(QPoint(x, rect.top() + (rect.height() - image.height()) / 2), image);
    painter->restore();
  }

 private:
  // The column's image of the list's small image list; null when there is none.
  QImage ColumnImage(int logical) const {
    const auto* tree = qobject_cast<const QTreeWidget*>(parentWidget());
    if (!tree) return QImage();
    return ImageListImage(ListViewImageList(tree, LVSIL_SMALL),
                          model()->headerData(logical, Qt::Horizontal, kColumnImageRole).toInt());
  }

  // The header window tells its parent, the list, which passes on what it does not handle itself.
  void Tell(UINT code, int logical) {
    const HWND from = ListHeaderWindow(m_hWnd);
    if (!from) return;
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = sectionSize(logical);
    NMHEADER header{};
    header.hdr = NMHDR{from, 0, code};
    header.iItem = logical;
    header.pitem = &item;
    Dispatch(m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }

  HWND m_hWnd;
  bool m_pressed = false;
  int m_tracked = -1;
};

// Icon view: each item shows its image of the normal image list above its text.
class IconDelegate : public QStyledItemDelegate {
 public:
  IconDelegate(QTreeWidget* tree, QObject* parent) : QStyledItemDelegate(parent), m_tree(tree) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.siblingAtColumn(0).data(kItemImageRole);
    const QImage picture =
        image.isValid() ? ImageListImage(ListViewImageList(m_tree, LVSIL_NORMAL), image.toInt()) : QImage();
    option->icon = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
    if (picture.isNull()) {
      option->features &= ~QStyleOptionViewItem::HasDecoration;
    } else {
      option->features |= QStyleOptionViewItem::HasDecoration;
      option->decorationSize = picture.size();
    }
  }

 private:
  QTreeWidget* m_tree;
};

// The icon view over the list's own rows and selection. A press on empty space clears the selection (the
// list then announces each row that lost it with LVN_ITEMCHANGED), in single selection too.
class IconPane : public QListView {
 public:
  IconPane(HWND hWnd, QTreeWidget* tree) : QListView(tree) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setModel(tree->model());
    setSelectionModel(tree->selectionModel());
    setSelectionMode(tree->selectionMode());
    setItemDelegate(new IconDelegate(tree, this));
    tree->installEventFilter(this);
    setGeometry(tree->rect());
    auto tell = [hWnd](UINT code) {
      return [hWnd, code](const QModelIndex& index) {
        NMLISTVIEW click{};
        click.iItem = index.row();
        ControlNotify(hWnd, code, &click.hdr);
      };
    };
    connect(this, &QAbstractItemView::clicked, this, tell(NM_CLICK));
    connect(this, &QAbstractItemView::doubleClicked, this, tell(NM_DBLCLK));
  }

 protected:
  // Covers the list whatever its size.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QListView::eventFilter(watched, event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!indexAt(event->position().toPoint()).isValid()) selectionModel()->clearSelection();
    QListView::mousePressEvent(event);
  }
};

}  // namespace

void SetUpIconView(HWND hWnd, QTreeWidget* tree) {
  // The rows need a column to show and select in, which an icon view's owner never inserts.
  if (tree->columnCount() == 0) tree->setColumnCount(1);
  new IconPane(hWnd, tree);
}

QHeaderView* NewListHeader(HWND hWnd, QTreeWidget* tree) { return new ListHeader(hWnd, tree); }

HIMAGELIST ListViewImageList(const QTreeWidget* tree, int kind) {
  if (kind != LVSIL_NORMAL && kind != LVSIL_SMALL) return nullptr;
  return reinterpret_cast<HIMAGELIST>(tree->property(kImageListProperty[kind]).value<quintptr>());
}

void SetItemImage(QTreeWidget* tree, QTreeWidgetItem* item, int image) {
  item->setData(0, kItemImageRole, image);
  const QImage picture = ImageListImage(ListViewImageList(tree, LVSIL_SMALL), image);
  item->setIcon(0, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

LRESULT ListViewImageProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  const int kind = static_cast<int>(wParam);
  switch (message) {
    case LVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(ListViewImageList(tree, kind));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(ListHeaderWindow(hWnd));
    case LVM_SETIMAGELIST: {
      if (kind != LVSIL_NORMAL && kind != LVSIL_SMALL) return 0;
      const HIMAGELIST previous = ListViewImageList(tree, kind);
      tree->setProperty(kImageListProperty[kind], QVariant::fromValue<quintptr>(static_cast<quintptr>(lParam)));
      // The items' pictures come from the new list.
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QVariant image = item->data(0, kItemImageRole);
        if (image.isValid()) SetItemImage(tree, item, image.toInt());
      }
      tree->header()->viewport()->update();
      tree->viewport()->update();
      for (QListView* icons : tree->findChildren<QListView*>(Qt::FindDirectChildrenOnly)) icons->viewport()->update();
      return reinterpret_cast<LRESULT>(previous);
    }
    default: return ListViewPageProc(hWnd, tree, message, wParam, lParam, handled);
  }
}

}  // namespace platform::ui
