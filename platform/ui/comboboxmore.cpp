// The combo box's further features: drop-down notifications and state, the dropped list's height (from
// the window height given at creation) and width, item heights and the selection field's height, the
// horizontal extent, upper-case texts, edit notifications, the owner-drawn closed selection field, and the
// edit field's own window with the focus notifications.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "platform/base/encoding.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/listboxinternal.h"

namespace platform::ui {

namespace {

constexpr const char* kListHeightProperty = "qmComboListHeight";
constexpr const char* kFieldHeightProperty = "qmComboFieldHeight";
constexpr const char* kComboExtentProperty = "qmComboExtent";
constexpr const char* kDroppedWidthProperty = "qmComboDroppedWidth";
constexpr int kFieldFrame = 3;  // the selection field's frame above and below, in pixels

int ComboIntProperty(const QWidget* widget, const char* name) { return widget->property(name).toInt(); }

bool OwnerDrawnField(const WindowRecord* rec) {
  return (rec->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && (rec->style & 0x3) == CBS_DROPDOWNLIST;
}

// The height of the list's items: the one set, the owner's fixed height, else the view's.
int ItemHeight(QComboBox* combo) {
  const int fixed = ComboIntProperty(combo, kFixedHeightProperty);
  if (fixed > 0) return fixed;
  const int row = combo->count() > 0 ? combo->view()->sizeHintForRow(0) : -1;
  return row > 0 ? row : combo->fontMetrics().height() + 2;
}

// Gives every item the fixed height and horizontal extent that were set (none: the toolkit's own).
void ApplyItemSize(QComboBox* combo, int first, int last) {
  const int height = ComboIntProperty(combo, kFixedHeightProperty);
  const int extent = ComboIntProperty(combo, kComboExtentProperty);
  // The toolkit's menu-like drawing of a combo box's items keeps its own heights; an item view's does not.
  if ((height > 0 || extent > 0) && !qobject_cast<QStyledItemDelegate*>(combo->itemDelegate())) {
    combo->setItemDelegate(new QStyledItemDelegate(combo));
  }
  for (int i = first; i <= last && i < combo->count(); ++i) {
    if (height > 0) combo->setItemData(i, height, kItemHeightRole);
    if (height > 0 || extent > 0) {
      combo->setItemData(i, QSize(extent > 0 ? extent : -1, height > 0 ? height : ItemHeight(combo)), Qt::SizeHintRole);
    }
  }
}

class SuiteComboBox : public QComboBox {
 public:
  SuiteComboBox(HWND hWnd, QWidget* parent) : QComboBox(parent), m_hWnd(hWnd) {}

  // The list drops below the field with as many whole items as the height given at creation holds there,
  // and at least as wide as the dropped width that was set.
  void showPopup() override {
    NotifyParent(m_hWnd, CBN_DROPDOWN);
    if (!Record(m_hWnd)) return;
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == window()) return;
    int height = popup->height();
    const int listHeight = ComboIntProperty(this, kListHeightProperty);
    if (listHeight > 0) {
      const int frame = std::max(0, popup->height() - view()->height());
      const int item = ItemHeight(this);
      height = std::min(height, std::max(1, listHeight / item) * item + frame);
    }
    const QPoint below = mapToGlobal(QPoint(0, this->height()));
    popup->setGeometry(below.x(), below.y(), std::max({popup->width(), width(), ComboIntProperty(this, kDroppedWidthProperty)}),
                       height);
  }
  void hidePopup() override {
    const bool dropped = view()->isVisible();
    QComboBox::hidePopup();
    if (dropped) NotifyParent(m_hWnd, CBN_CLOSEUP);
  }
  QSize sizeHint() const override { return WithField(QComboBox::sizeHint()); }
  QSize minimumSizeHint() const override { return WithField(QComboBox::minimumSizeHint()); }

 protected:
  // An owner-drawn drop-down list's closed field is drawn by the owner (ODS_COMBOBOXEDIT) inside the frame
  // and arrow that the toolkit draws.
  void paintEvent(QPaintEvent* event) override {
    const WindowRecord* rec = Record(m_hWnd);
    if (!rec || !rec->parent || !OwnerDrawnField(rec)) {
      QComboBox::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const bool focused = hasFocus();
    const ItemPaint image(field, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_WINDOW), rec->font);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = rec->id;
    item.itemID = static_cast<UINT>(currentIndex());  // -1 with nothing chosen
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
    item.hwndItem = m_hWnd;
    item.hDC = image.Dc();
    item.rcItem = RECT{field.left(), field.top(), field.right() + 1, field.bottom() + 1};
    item.itemData = currentIndex() >= 0 ? static_cast<ULONG_PTR>(itemData(currentIndex(), kItemDataRole).toLongLong()) : 0;
    Dispatch(rec->parent, WM_DRAWITEM, rec->id, reinterpret_cast<LPARAM>(&item));
    image.Show(&painter);
  }

 private:
  QSize WithField(QSize size) const {
    const int field = ComboIntProperty(this, kFieldHeightProperty);
    if (field > 0) size.setHeight(field + 2 * kFieldFrame);
    return size;
  }
  HWND m_hWnd;
};

}  // namespace

QComboBox* NewComboBox(HWND hWnd, QWidget* parent) { return new SuiteComboBox(hWnd, parent); }

CString ComboText(const WindowRecord* rec, CString text) {
  if (rec->style & CBS_UPPERCASE) text.MakeUpper();
  return text;
}

void NoteDroppedListHeight(QWidget* combo, int height) { combo->setProperty(kListHeightProperty, height); }

void SetUpComboBox(HWND hWnd, QComboBox* combo) {
  QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo,
                   [combo](const QModelIndex&, int first, int last) { ApplyItemSize(combo, first, last); });
  QLineEdit* edit = combo->lineEdit();
  if (!edit) return;
  // The user's typing: upper-cased first where the style says so, then CBN_EDITUPDATE and CBN_EDITCHANGE.
  QObject::connect(edit, &QLineEdit::textEdited, combo, [hWnd, edit](const QString& typed) {
    WindowRecord* rec = Record(hWnd);
    if (!rec) return;
    if (rec->style & CBS_UPPERCASE) {
      const QString upper = ToToolkitText(ComboText(rec, FromToolkitText(reinterpret_cast<const char16_t*>(typed.utf16()),
                                                                         static_cast<int>(typed.size()))));
      if (upper != typed) {
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
      }
    }
    NotifyParent(hWnd, CBN_EDITUPDATE);
    if (Record(hWnd)) NotifyParent(hWnd, CBN_EDITCHANGE);
  });
}

namespace {
// The line edit a box hands to the EDIT class while its field's window is being made.
thread_local QLineEdit* t_adoptedEdit = nullptr;
}  // namespace

QLineEdit* TakeAdoptedComboEdit() { return std::exchange(t_adoptedEdit, nullptr); }

HWND ComboEditWindow(HWND combo) {
  const WindowRecord* rec = Record(combo);
  auto* box = rec ? qobject_cast<QComboBox*>(rec->widget) : nullptr;
  if (!box || !box->lineEdit()) return nullptr;
  for (HWND child : rec->children) {
    if (WidgetOf(child) == box->lineEdit()) return child;
  }
  return nullptr;
}

HWND ComboOfEditWindow(HWND edit) {
  const WindowRecord* rec = Record(edit);
  auto* box = rec ? qobject_cast<QComboBox*>(WidgetOf(rec->parent)) : nullptr;
  return box && box->lineEdit() && box->lineEdit() == rec->widget ? rec->parent : nullptr;
}

LRESULT ComboFieldProc(HWND hWnd, QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case WM_CREATE: {
      QLineEdit* edit = combo->lineEdit();
      if (!edit || ComboEditWindow(hWnd)) return 0;
      const QRect at = edit->geometry();
      t_adoptedEdit = edit;
      CreateWindowRecord(nullptr, 0, "Edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                         RECT{at.left(), at.top(), at.right() + 1, at.bottom() + 1}, hWnd, kComboEditId, nullptr);
      t_adoptedEdit = nullptr;
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus given to a box with a field goes to the field, which tells for the box (EditProc).
      if (ComboEditWindow(hWnd)) {
        *handled = false;
        return 0;
      }
      NotifyParent(hWnd, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
      return 0;
    case CB_GETEDITSEL: {
      const HWND edit = ComboEditWindow(hWnd);
      return edit ? ::SendMessage(edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    }
    case CB_SETEDITSEL: {
      const HWND edit = ComboEditWindow(hWnd);
      if (!edit) return CB_ERR;
      const int start = static_cast<SHORT>(LOWORD(lParam)), end = static_cast<SHORT>(HIWORD(lParam));
      ::SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(start), end);
      return TRUE;
    }
    default: *handled = false; return 0;
  }
}

LRESULT ComboBoxMoreProc(HWND hWnd, QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  const int index = static_cast<int>(static_cast<LONG>(wParam));
  *handled = true;
  switch (message) {
    case CB_SETITEMHEIGHT: {
      const int height = static_cast<int>(lParam);
      if (height <= 0 || height > 255) return CB_ERR;
      if (index == -1) {
        combo->setProperty(kFieldHeightProperty, height);
        combo->updateGeometry();
        combo->resize(combo->width(), height + 2 * kFieldFrame);
        return 0;
      }
      WindowRecord* rec = Record(hWnd);
      if (rec->style & CBS_OWNERDRAWVARIABLE) {
        if (index < 0 || index >= combo->count()) return CB_ERR;
        combo->setItemData(index, height, kItemHeightRole);
        combo->setItemData(index, QSize(-1, height), Qt::SizeHintRole);
        return 0;
      }
      combo->setProperty(kFixedHeightProperty, height);
      ApplyItemSize(combo, 0, combo->count() - 1);
      return 0;
    }
    case CB_GETITEMHEIGHT: {
      if (index == -1) {
        const int field = ComboIntProperty(combo, kFieldHeightProperty);
        return field > 0 ? field : combo->height() - 2 * kFieldFrame;
      }
      WindowRecord* rec = Record(hWnd);
      if ((rec->style & CBS_OWNERDRAWVARIABLE) && index >= 0 && index < combo->count()) {
        return combo->itemData(index, kItemHeightRole).toInt();
      }
      return ItemHeight(combo);
    }
    case CB_SETHORIZONTALEXTENT:
      combo->setProperty(kComboExtentProperty, static_cast<int>(wParam));
      combo->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      ApplyItemSize(combo, 0, combo->count() - 1);
      return 0;
    case CB_GETHORIZONTALEXTENT: return ComboIntProperty(combo, kComboExtentProperty);
    case CB_SETDROPPEDWIDTH:
      combo->setProperty(kDroppedWidthProperty, static_cast<int>(wParam));
      return std::max(static_cast<int>(wParam), combo->width());
    case CB_GETDROPPEDWIDTH: return std::max(ComboIntProperty(combo, kDroppedWidthProperty), combo->width());
    case CB_SHOWDROPDOWN:
      if (wParam && !combo->view()->isVisible()) {
        combo->showPopup();
      } else if (!wParam) {
        combo->hidePopup();
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return combo->view()->isVisible() ? TRUE : FALSE;
    default: *handled = false; return 0;
  }
}

}  // namespace platform::ui
