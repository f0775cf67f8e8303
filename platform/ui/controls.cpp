// The system's control classes (BUTTON, EDIT, STATIC, LISTBOX, COMBOBOX, SCROLLBAR) on toolkit widgets:
// their messages, their styles and the notifications they send to their parent.
//
// Notifications follow the system: a button sends BN_CLICKED when clicked by the user or by BM_CLICK; an
// edit sends EN_UPDATE and then EN_CHANGE whenever its text changes, by the user or by WM_SETTEXT, and
// EN_SETFOCUS/EN_KILLFOCUS as it gains and loses the focus (GetFocus already answers the new holder); list
// and combo boxes send their selection change only for the user's selection, not for LB_SETCURSEL/CB_SETCURSEL.
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <algorithm>
#include <cstring>

#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/iconinternal.h"
#include "platform/ui/internal/listboxinternal.h"
#include "platform/ui/internal/scrollreport.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

HDC (*g_beginWidgetPaint)(QWidget* widget) = nullptr;
void (*g_endWidgetPaint)(QWidget* widget, HDC hDC) = nullptr;

namespace {

CString TextArg(LPARAM lParam) { return CString(reinterpret_cast<LPCSTR>(lParam)); }

LRESULT CopyText(const CString& text, WPARAM max, LPARAM buffer) {
  const int room = static_cast<int>(max);
  LPSTR out = reinterpret_cast<LPSTR>(buffer);
  if (room <= 0 || !out) return 0;
  const int n = std::min(room - 1, text.GetLength());
  std::memcpy(out, text.GetString(), static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

CString ToolkitString(const QString& text) {
  return FromToolkitText(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
}

// "&Name" shows as "Name" with the access key; "&&" is a literal ampersand. Labels show it without the mark.
QString WithoutAccessMarks(const CString& text) {
  std::string out;
  const std::string& in = text.str();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '&' && i + 1 < in.size()) {
      ++i;
    }
    out += in[i];
  }
  return ToToolkitText(CString(out));
}

// ---------------------------------------------------------------------------------------------------------
// The picture a picture static or button holds: its handle and type (IMAGE_ICON or IMAGE_BITMAP), kept
// on the widget. The control does not own it, except a bitmap a dialog template named.
constexpr const char* kImageProperty = "qmImage";
constexpr const char* kImageTypeProperty = "qmImageType";

HANDLE ImageOf(QWidget* widget, UINT type) {
  const QVariant held = widget->property(kImageTypeProperty);
  if (!held.isValid() || held.toUInt() != type) return nullptr;
  return reinterpret_cast<HANDLE>(widget->property(kImageProperty).value<quintptr>());
}

// Stores the picture and answers the one held before, whatever its type.
HANDLE SwapImage(QWidget* widget, UINT type, HANDLE image) {
  const auto previous = reinterpret_cast<HANDLE>(widget->property(kImageProperty).value<quintptr>());
  widget->setProperty(kImageProperty, QVariant::fromValue(reinterpret_cast<quintptr>(image)));
  widget->setProperty(kImageTypeProperty, type);
  return previous;
}

QPixmap PictureOf(UINT type, HANDLE image) {
  return QPixmap::fromImage(type == IMAGE_ICON ? IconImage(static_cast<HICON>(image)) : BitmapImage(static_cast<HBITMAP>(image)));
}

// ---------------------------------------------------------------------------------------------------------
// BUTTON

DWORD ButtonType(WindowRecord* rec) { return rec->style & BS_TYPEMASK; }

bool IsCheckKind(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

int CheckOf(QAbstractButton* button) {
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    const Qt::CheckState state = box->checkState();
    return state == Qt::Checked ? BST_CHECKED : state == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
  }
  return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void SetCheckOf(QAbstractButton* button, int state) {
  const QSignalBlocker block(button);
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    box->setCheckState(state == BST_CHECKED ? Qt::Checked : state == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
  } else {
    button->setChecked(state == BST_CHECKED);
  }
}

// An automatic radio button clears the other automatic radio buttons of its group: the siblings from the
// last WS_GROUP at or before it up to the next WS_GROUP.
void CheckInGroup(HWND button) {
  WindowRecord* rec = Record(button);
  WindowRecord* parent = rec ? Record(rec->parent) : nullptr;
  if (!parent) return;
  const auto& siblings = parent->children;
  auto self = std::find(siblings.begin(), siblings.end(), button);
  auto first = self;
  while (first != siblings.begin() && !(Record(*first)->style & WS_GROUP)) --first;
  for (auto it = first; it != siblings.end(); ++it) {
    if (it != first && (Record(*it)->style & WS_GROUP)) break;
    WindowRecord* other = Record(*it);
    if (other->className.CompareNoCase("BUTTON") != 0 || ButtonType(other) != BS_AUTORADIOBUTTON) continue;
    SetCheckOf(static_cast<QAbstractButton*>(other->widget), *it == button ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The user's click (or BM_CLICK): automatic kinds change their state, then the parent hears BN_CLICKED.
void ButtonClicked(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  auto* button = static_cast<QAbstractButton*>(rec->widget);
  switch (ButtonType(rec)) {
    case BS_AUTOCHECKBOX:
      SetCheckOf(button, CheckOf(button) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE: {
      const int next[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED};
      SetCheckOf(button, next[CheckOf(button)]);
      break;
    }
    case BS_AUTORADIOBUTTON:
      CheckInGroup(hWnd);
      break;
    default:
      break;
  }
  NotifyParent(hWnd, BN_CLICKED);
}

// An owner-drawn button: the toolkit's behaviour (press, click, focus) with the drawing left to the owner.
class OwnerDrawButton : public QPushButton {
 public:
  OwnerDrawButton(HWND hWnd, QWidget* parent) : QPushButton(parent), m_hWnd(hWnd) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    WindowRecord* rec = Record(m_hWnd);
    if (!rec || !rec->parent) return;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = rec->id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (isDown() ? ODS_SELECTED : 0) | (isEnabled() ? 0 : ODS_DISABLED) | (hasFocus() ? ODS_FOCUS : 0);
    item.hwndItem = m_hWnd;
    item.hDC = g_beginWidgetPaint ? g_beginWidgetPaint(this) : nullptr;
    item.rcItem = RECT{0, 0, width(), height()};
    Dispatch(rec->parent, WM_DRAWITEM, rec->id, reinterpret_cast<LPARAM>(&item));
    if (g_endWidgetPaint && item.hDC) g_endWidgetPaint(this, item.hDC);
  }

 private:
  HWND m_hWnd;
};

QWidget* CreateButton(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  const DWORD type = ButtonType(rec);
  const QString text = ToToolkitText(rec->text);
  QAbstractButton* button = nullptr;
  if (type == BS_GROUPBOX) {
    auto* group = new QGroupBox(WithoutAccessMarks(rec->text), parent);
    group->setFocusPolicy(Qt::NoFocus);
    return group;
  }
  if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    button = new QRadioButton(text, parent);
    button->setAutoExclusive(false);
  } else if (IsCheckKind(type)) {
    auto* box = new QCheckBox(text, parent);
    box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    button = box;
  } else if (type == BS_OWNERDRAW) {
    button = new OwnerDrawButton(hWnd, parent);
    button->setText(text);
  } else {
    button = new QPushButton(text, parent);
  }
  if (IsCheckKind(type)) button->setCheckable(true);
  button->setFocusPolicy((rec->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  // The toolkit's own toggling is undone: the state changes here, by the system's rules for the kind.
  QObject::connect(button, &QAbstractButton::clicked, button, [hWnd, button](bool) {
    if (WindowRecord* r = Record(hWnd)) {
      if (IsCheckKind(ButtonType(r))) {
        const QSignalBlocker block(button);
        button->toggle();
      }
    }
    ButtonClicked(hWnd);
  });
  return button;
}

// A push button of style BS_ICON or BS_BITMAP shows its picture in place of its text; owner-drawn buttons
// only keep theirs for their owner to draw.
void ShowButtonImage(WindowRecord* rec, QAbstractButton* button) {
  if (ButtonType(rec) == BS_OWNERDRAW || !(rec->style & (BS_ICON | BS_BITMAP)) || !qobject_cast<QPushButton*>(button)) return;
  const UINT type = button->property(kImageTypeProperty).toUInt();
  const HANDLE image = ImageOf(button, type);
  const QPixmap picture = image ? PictureOf(type, image) : QPixmap();
  button->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
  button->setIconSize(picture.size());
  button->setText(picture.isNull() ? ToToolkitText(rec->text) : QString());
}

// A button wants no key of the dialog keyboard; the answer says which kind of button it is.
UINT ButtonDialogCode(WindowRecord* rec) {
  switch (ButtonType(rec)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

LRESULT ButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* button = qobject_cast<QAbstractButton*>(rec->widget);
  *handled = true;
  // A click sent as messages (not the user's, which the toolkit widget takes itself) presses the button,
  // and letting go inside it clicks it, as the system's button does.
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && button && !IsToolkitInput(hWnd, message)) {
    if (message == WM_LBUTTONDOWN) {
      if (button->isEnabled()) button->setDown(true);
      return 0;
    }
    if (!button->isDown()) return 0;
    button->setDown(false);
    const QPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    if (button->rect().contains(at)) ButtonClicked(hWnd);
    return 0;
  }
  switch (message) {
    case WM_GETDLGCODE:
      return ButtonDialogCode(rec);
    case WM_SETTEXT:
      rec->text = TextArg(lParam);
      if (button) {
        // A picture button keeps showing its picture.
        if (button->icon().isNull()) button->setText(ToToolkitText(rec->text));
      } else if (auto* group = qobject_cast<QGroupBox*>(rec->widget)) {
        group->setTitle(WithoutAccessMarks(rec->text));
      }
      return TRUE;
    case BM_GETCHECK:
      return button && IsCheckKind(ButtonType(rec)) ? CheckOf(button) : BST_UNCHECKED;
    case BM_SETCHECK:
      if (button && IsCheckKind(ButtonType(rec))) SetCheckOf(button, static_cast<int>(wParam));
      return 0;
    case BM_GETSTATE:
      return button ? (CheckOf(button) | (button->isDown() ? 0x4 : 0) | (button->hasFocus() ? 0x8 : 0)) : 0;
    case BM_SETSTATE:
      if (button) button->setDown(wParam != 0);
      return 0;
    case BM_CLICK:
      if (rec->widget->isEnabled()) ButtonClicked(hWnd);
      return 0;
    case BM_SETIMAGE: {
      const auto type = static_cast<UINT>(wParam);
      if (!button || (type != IMAGE_BITMAP && type != IMAGE_ICON)) return 0;
      const HANDLE previous = SwapImage(button, type, reinterpret_cast<HANDLE>(lParam));
      ShowButtonImage(rec, button);
      return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
      return button ? reinterpret_cast<LRESULT>(ImageOf(button, static_cast<UINT>(wParam))) : 0;
    case BM_SETSTYLE: {
      const DWORD type = static_cast<DWORD>(wParam) & BS_TYPEMASK;
      rec->style = (rec->style & ~BS_TYPEMASK) | type;
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(type == BS_DEFPUSHBUTTON);
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// EDIT

// A multi-line edit's lines end in "\r\n" for the program, as with the system's edit, while the toolkit's
// text has "\n" alone: texts and positions are converted at the edit's messages.
QString ToAreaText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString FromAreaText(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
int FromAreaPosition(const QString& area, int position) {
  return position + static_cast<int>(area.left(position).count(QLatin1Char('\n')));
}
// A position between a line's "\r" and "\n" becomes the start of the next line.
int ToAreaPosition(const QString& area, int position) {
  int i = 0;
  for (int at = 0; i < area.size() && at < position; ++i) at += area[i] == QLatin1Char('\n') ? 2 : 1;
  return i;
}

QString EditText(QWidget* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* area = qobject_cast<QPlainTextEdit*>(w)) return FromAreaText(area->toPlainText());
  return QString();
}

// The user's input limits: the text limit (EM_LIMITTEXT) and ES_NUMBER. Text set by the program
// (WM_SETTEXT) is not limited, as with the system's edit.
class EditValidator : public QValidator {
 public:
  EditValidator(bool digitsOnly, QObject* parent) : QValidator(parent), m_digitsOnly(digitsOnly) {}
  int limit = 30000;  // the system's default limit of a single-line edit
  State validate(QString& input, int&) const override {
    if (input.size() > limit) return Invalid;
    if (m_digitsOnly) {
      for (QChar c : input) {
        if (!c.isDigit()) return Invalid;
      }
    }
    return Acceptable;
  }

 private:
  bool m_digitsOnly;
};

// EN_UPDATE, then EN_CHANGE unless the parent destroyed the edit meanwhile.
void NotifyTextChange(HWND hWnd) {
  NotifyParent(hWnd, EN_UPDATE);
  if (Record(hWnd)) NotifyParent(hWnd, EN_CHANGE);
}

QWidget* CreateEdit(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  const QString text = ToToolkitText(rec->text);
  if (rec->style & ES_MULTILINE) {
    auto* area = new QPlainTextEdit(ToAreaText(text), parent);
    area->setReadOnly((rec->style & ES_READONLY) != 0);
    // As with the system's edit, WS_VSCROLL shows the vertical bar whether or not the text fills the box,
    // and without it there is none; ShowScrollBar changes that afterwards.
    area->setVerticalScrollBarPolicy((rec->style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QObject::connect(area, &QPlainTextEdit::textChanged, area, [hWnd] { NotifyTextChange(hWnd); });
    return area;
  }
  auto* line = new QLineEdit(text, parent);
  line->setReadOnly((rec->style & ES_READONLY) != 0);
  if (rec->style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
  line->setValidator(new EditValidator((rec->style & ES_NUMBER) != 0, line));
  line->setAlignment((rec->style & ES_RIGHT) ? Qt::AlignRight : (rec->style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  QObject::connect(line, &QLineEdit::textChanged, line, [hWnd](const QString&) { NotifyTextChange(hWnd); });
  return line;
}

// A multi-line edit keeps every key from the dialog keyboard; when a dialog's keyboard hands it Tab,
// Escape, or Enter that it does not take as a new line (ES_WANTRETURN), it does what the dialog would, and
// drops the character of that key. True when the key was such a one.
bool AreaTakesDialogKey(HWND hWnd, UINT message, UINT key) {
  const HWND dialog = KeyboardDialog();
  if (!dialog) return false;
  const bool newLine = (Record(hWnd)->style & ES_WANTRETURN) != 0;
  if (message == WM_CHAR) return key == '\t' || key == 0x1B || (key == '\r' && !newLine);
  if (key != VK_TAB && key != VK_ESCAPE && !(key == VK_RETURN && !newLine)) return false;
  DialogNavigationKey(dialog, hWnd, key);
  return true;
}

// The caret. The toolkit draws a line edit's caret as wide as its style says, so a line edit whose caret
// is hidden takes a style that gives it no width; a text area has a width of its own.
class CaretlessStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
  }
};

constexpr const char* kCaretHiddenProperty = "qmCaretHidden";  // HideCaret's count
constexpr const char* kCaretWidthProperty = "qmCaretWidth";    // a text area's width before it was hidden

int CaretHidden(const QWidget* widget) { return widget->property(kCaretHiddenProperty).toInt(); }

void SetCaretHidden(QWidget* widget, int count) {
  const bool wasHidden = CaretHidden(widget) > 0;
  widget->setProperty(kCaretHiddenProperty, count);
  if (wasHidden == (count > 0)) return;
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // One style serves every hidden caret; it lives as long as the program.
    static QStyle* const caretless = new CaretlessStyle;
    line->setStyle(count > 0 ? caretless : nullptr);
  } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
    if (count > 0) {
      area->setProperty(kCaretWidthProperty, area->cursorWidth());
      area->setCursorWidth(0);
    } else {
      area->setCursorWidth(area->property(kCaretWidthProperty).toInt());
    }
  }
}

// Where a text area shows a position of its text, in its client coordinates. The toolkit places the
// blocks (paragraphs) near the visible ones exactly and those further away only roughly, so the position
// is counted from the first block shown, over the heights of the blocks in between.
QPoint AreaCharacterPosition(QPlainTextEdit* area, int position) {
  // A text area made hidden learns its size when it is shown; until then its lines would be laid out for
  // a default size. The area's own resize places its viewport, and the viewport's resize is the one that
  // wraps the lines to the viewport's width: both are delivered here, the area's first.
  for (QWidget* widget : {static_cast<QWidget*>(area), area->viewport()}) {
    if (!widget->testAttribute(Qt::WA_PendingResizeEvent)) continue;
    QResizeEvent resize(widget->size(), QSize());
    QCoreApplication::sendEvent(widget, &resize);
    widget->setAttribute(Qt::WA_PendingResizeEvent, false);
  }
  QTextDocument* document = area->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  // The top-left corner of a block's text layout, where the area shows the block's first position.
  auto layoutCorner = [area](const QTextBlock& block) {
    const QTextLayout* text = block.layout();
    const QTextLine first = text->lineAt(0);
    const QRect shown = area->cursorRect(QTextCursor(block));
    return QPointF(shown.left() - first.cursorToX(0), shown.top() - first.y());
  };
  const QTextBlock top = area->cursorForPosition(QPoint(0, 0)).block();
  const QTextBlock target = document->findBlock(position);
  QPointF corner = layoutCorner(top);
  for (QTextBlock b = top; b.isValid() && b.blockNumber() < target.blockNumber(); b = b.next()) {
    corner.ry() += layout->blockBoundingRect(b).height();
  }
  for (QTextBlock b = target; b.isValid() && b.blockNumber() < top.blockNumber(); b = b.next()) {
    corner.ry() -= layout->blockBoundingRect(b).height();
  }
  layout->blockBoundingRect(target);  // lays the block out when it was not yet
  const QTextLine line = target.layout()->lineForTextPosition(position - target.position());
  const QPointF at(corner.x() + line.cursorToX(position - target.position()), corner.y() + line.y());
  return at.toPoint() + area->viewport()->geometry().topLeft();
}

// The position of a character in the edit's client coordinates, for EM_POSFROMCHAR.
QPoint CharacterPosition(QLineEdit* line, QPlainTextEdit* area, int index) {
  if (area) return AreaCharacterPosition(area, ToAreaPosition(area->toPlainText(), index));
  // A line edit places its text (its scrolling and vertical centring) when it paints: one pixel of it
  // is painted first, so that the answer matches what the edit shows even before it was ever drawn.
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  line->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
  // Then it tells where its cursor stands: the cursor visits the character unseen and goes back, with
  // the selection as it was.
  const QSignalBlocker quiet(line);
  const int cursor = line->cursorPosition();
  const bool selected = line->hasSelectedText();
  const int anchor = !selected ? cursor : cursor == line->selectionStart() ? line->selectionEnd() : line->selectionStart();
  line->setCursorPosition(index);
  // The toolkit's cursor rectangle leaves input methods 5 pixels of room left of the cursor.
  const QPoint position = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft() + QPoint(5, 0);
  if (selected) {
    line->setSelection(anchor, cursor - anchor);
  } else {
    line->setCursorPosition(cursor);
  }
  return position;
}

LRESULT EditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* line = qobject_cast<QLineEdit*>(rec->widget);
  auto* area = qobject_cast<QPlainTextEdit*>(rec->widget);
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (area ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
    case WM_CHAR:
      if (area && AreaTakesDialogKey(hWnd, message, static_cast<UINT>(wParam))) return 0;
      *handled = false;
      return 0;
    case WM_SETTEXT: {
      CString text = TextArg(lParam);
      if (line) {
        line->setText(ToToolkitText(text));
      } else if (area) {
        area->setPlainText(ToAreaText(ToToolkitText(text)));
      }
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(ToolkitString(EditText(rec->widget)), wParam, lParam);
    case WM_GETTEXTLENGTH:
      return ToolkitString(EditText(rec->widget)).GetLength();
    case EM_LIMITTEXT:
      if (line) {
        if (auto* v = const_cast<EditValidator*>(dynamic_cast<const EditValidator*>(line->validator()))) {
          v->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
        }
      }
      return 0;
    case EM_GETLIMITTEXT:
      if (line) {
        if (auto* v = dynamic_cast<const EditValidator*>(line->validator())) return v->limit;
      }
      return 0x7FFFFFFE;
    case EM_SETREADONLY:
      if (line) line->setReadOnly(wParam != 0);
      if (area) area->setReadOnly(wParam != 0);
      rec->style = wParam ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY);
      return TRUE;
    case EM_SETSEL: {
      // Positions count the characters of the text WM_GETTEXT gives (a multi-line edit's line break is two).
      const int length = static_cast<int>(EditText(rec->widget).size());
      int start = static_cast<int>(static_cast<LONG>(wParam)), end = static_cast<int>(lParam);
      if (end < 0 || end > length) end = length;
      if (line) {
        if (start < 0) {
          line->deselect();
          return 0;
        }
        line->setSelection(std::min(start, length), std::min(end, length) - std::min(start, length));
      } else if (area) {
        const QString plain = area->toPlainText();
        QTextCursor cursor = area->textCursor();
        if (start < 0) {
          cursor.clearSelection();
        } else {
          cursor.setPosition(ToAreaPosition(plain, std::min(start, length)));
          cursor.setPosition(ToAreaPosition(plain, end), QTextCursor::KeepAnchor);
        }
        area->setTextCursor(cursor);
      }
      return 0;
    }
    case EM_GETSEL: {
      int start = 0, end = 0;
      if (line) {
        start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        end = line->hasSelectedText() ? line->selectionEnd() : start;
      } else if (area) {
        const QString plain = area->toPlainText();
        start = FromAreaPosition(plain, area->textCursor().selectionStart());
        end = FromAreaPosition(plain, area->textCursor().selectionEnd());
      } else {
        return 0;
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELONG(start, end);
    }
    case EM_REPLACESEL:
      if (line) {
        line->insert(ToToolkitText(TextArg(lParam)));
        if (!wParam) {
          // Without undo the replacement cannot be taken back: the line's history is dropped by setting
          // its text again, unseen by the parent.
          const QSignalBlocker quiet(line);
          const bool modified = line->isModified();
          const int caret = line->cursorPosition();
          line->setText(line->text());
          line->setCursorPosition(caret);
          line->setModified(modified);
        }
      }
      if (area) {
        area->insertPlainText(ToAreaText(ToToolkitText(TextArg(lParam))));
        if (!wParam) area->document()->clearUndoRedoStacks();
      }
      return 0;
    case EM_CANUNDO:
      if (line) return line->isUndoAvailable();
      return area && area->document()->isUndoAvailable();
    case EM_UNDO:
      if (line && line->isUndoAvailable()) {
        line->undo();
        return TRUE;
      }
      if (area && area->document()->isUndoAvailable()) {
        area->undo();
        return TRUE;
      }
      return FALSE;
    case EM_SCROLLCARET:
      // A line edit keeps its cursor in view by itself.
      if (area) area->ensureCursorVisible();
      return TRUE;
    case EM_POSFROMCHAR: {
      const int index = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
      if ((!line && !area) || index >= static_cast<int>(EditText(rec->widget).size())) return -1;
      const QPoint at = CharacterPosition(line, area, index);
      // Packed as the system packs it: x in the low word, y in the high word, each a signed 16-bit value.
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()))));
    }
    case WM_CLEAR:
      if (rec->style & ES_READONLY) return 0;
      if (line && line->hasSelectedText()) line->del();
      if (area && area->textCursor().hasSelection()) {
        QTextCursor selection = area->textCursor();
        selection.removeSelectedText();
        area->setTextCursor(selection);
      }
      return 0;
    case WM_KILLFOCUS:
      // The system's edit gives its caret up with the focus, and with it the count of hidings.
      SetCaretHidden(rec->widget, 0);
      [[fallthrough]];
    case WM_SETFOCUS:
      // The edit field of a combo box tells the box's parent for the box.
      if (const HWND box = ComboOfEditWindow(hWnd))
        NotifyParent(box, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
      else
        NotifyParent(hWnd, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      *handled = false;
      return 0;
    case EM_GETMODIFY:
      return line ? line->isModified() : 0;
    case EM_SETMODIFY:
      if (line) line->setModified(wParam != 0);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// STATIC

QWidget* CreateStatic(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  auto* label = new QLabel(parent);
  const DWORD type = rec->style & SS_TYPEMASK;
  label->setText((rec->style & SS_NOPREFIX) ? ToToolkitText(rec->text) : WithoutAccessMarks(rec->text));
  label->setAlignment((type == SS_RIGHT ? Qt::AlignRight : type == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                      Qt::AlignTop);
  label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
  if (type == SS_ICON || type == SS_BITMAP) label->clear();
  // The etched separators and frame (SS_ETCHEDHORZ, SS_ETCHEDVERT, SS_ETCHEDFRAME): a sunken line or box.
  constexpr DWORD kEtchedHorz = 0x10, kEtchedVert = 0x11, kEtchedFrame = 0x12;
  if (type == kEtchedHorz || type == kEtchedVert || type == kEtchedFrame) {
    label->clear();
    label->setFrameStyle((type == kEtchedHorz ? QFrame::HLine : type == kEtchedVert ? QFrame::VLine : QFrame::Box) |
                         QFrame::Sunken);
  }
  return label;
}

// Whether a static of this style shows pictures of this type: SS_ICON icons, SS_BITMAP bitmaps.
bool StaticShows(const WindowRecord* rec, UINT type) {
  const DWORD style = rec->style & SS_TYPEMASK;
  return (style == SS_ICON && type == IMAGE_ICON) || (style == SS_BITMAP && type == IMAGE_BITMAP);
}

// Shows the picture at the static's top-left corner; the label paints no background of its own, so the
// parent's pixels stay where the picture is transparent or absent.
HANDLE SetStaticImage(HWND hWnd, UINT type, HANDLE image) {
  WindowRecord* rec = Record(hWnd);
  auto* label = rec ? qobject_cast<QLabel*>(rec->widget) : nullptr;
  if (!label || !StaticShows(rec, type)) return nullptr;
  const HANDLE previous = SwapImage(label, type, image);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (image) {
    label->setPixmap(PictureOf(type, image));
  } else {
    label->clear();
  }
  return previous;
}

}  // namespace

void ShowTemplatePicture(HWND hWnd, LPCSTR name) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !name) return;
  if (StaticShows(rec, IMAGE_ICON)) {
    const HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_ICON);
    HICON icon = LoadIcon(module, name);
    if (!icon && IS_INTRESOURCE(name)) icon = LoadIcon(nullptr, name);
    if (icon) SetStaticImage(hWnd, IMAGE_ICON, icon);
  } else if (StaticShows(rec, IMAGE_BITMAP)) {
    const HBITMAP bitmap = LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name);
    if (!bitmap) return;
    SetStaticImage(hWnd, IMAGE_BITMAP, bitmap);
    // A bitmap the template named belongs to the control and goes with it.
    QObject::connect(rec->widget, &QObject::destroyed, [bitmap] { DeleteObject(bitmap); });
  }
}

namespace {

LRESULT StaticProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  *handled = message == WM_GETDLGCODE;
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  if (message == STM_SETICON || message == STM_GETICON || message == STM_SETIMAGE || message == STM_GETIMAGE) {
    *handled = true;
    const bool icon = message == STM_SETICON || message == STM_GETICON;
    const UINT type = icon ? IMAGE_ICON : static_cast<UINT>(wParam) == IMAGE_CURSOR ? IMAGE_ICON : static_cast<UINT>(wParam);
    if (message == STM_GETICON || message == STM_GETIMAGE) return reinterpret_cast<LRESULT>(ImageOf(rec->widget, type));
    return reinterpret_cast<LRESULT>(SetStaticImage(hWnd, type, reinterpret_cast<HANDLE>(icon ? wParam : lParam)));
  }
  if (message == WM_SETTEXT) {
    rec->text = TextArg(lParam);
    auto* label = static_cast<QLabel*>(rec->widget);
    *handled = true;
    // A picture static keeps its picture; the text is only stored.
    if (StaticShows(rec, IMAGE_ICON) || StaticShows(rec, IMAGE_BITMAP)) return TRUE;
    label->setText((rec->style & SS_NOPREFIX) ? ToToolkitText(rec->text) : WithoutAccessMarks(rec->text));
    *handled = true;
    return TRUE;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// LISTBOX and COMBOBOX share the item handling; combo boxes add their edit field.


// Sorted lists insert before the first item that compares greater without regard to case.
int SortedPosition(const std::vector<CString>& items, const CString& text) {
  int i = 0;
  while (i < static_cast<int>(items.size()) && items[static_cast<size_t>(i)].CompareNoCase(text) <= 0) ++i;
  return i;
}

// Prefix search without regard to case from after `start`, wrapping; exact when asked.
int FindItem(const std::vector<CString>& items, int start, const CString& text, bool exact) {
  const int count = static_cast<int>(items.size());
  for (int n = 0; n < count; ++n) {
    const int i = (start + 1 + n + count) % count;
    const CString& item = items[static_cast<size_t>(i)];
    if (exact ? item.CompareNoCase(text) == 0 : item.Left(text.GetLength()).CompareNoCase(text) == 0) return i;
  }
  return -1;
}

std::vector<CString> ListItems(QListWidget* list) {
  std::vector<CString> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(ToolkitString(list->item(i)->text()));
  return items;
}

std::vector<CString> ComboItems(QComboBox* combo) {
  std::vector<CString> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(ToolkitString(combo->itemText(i)));
  return items;
}

// Owner-drawn list and combo boxes: the items' heights come from WM_MEASUREITEM, their drawing from
// WM_DRAWITEM to the parent, whose DC draws on an image of the row that is then shown in the view; the
// row starts with the window colour, as after the list's erase.
bool IsOwnerDrawn(const WindowRecord* rec) {
  return (rec->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;  // same bits as CBS_*
}
UINT OwnerDrawType(const WindowRecord* rec) {
  return rec->className.CompareNoCase("COMBOBOX") == 0 ? ODT_COMBOBOX : ODT_LISTBOX;
}

// The parent's answer for an item's height, asked with the height of the control's font as the system
// presets it (which a parent that measures nothing keeps); 0 when the parent made it 0.
int MeasureItem(HWND hWnd, UINT itemID, ULONG_PTR itemData) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->parent) return 0;
  MEASUREITEMSTRUCT measure{OwnerDrawType(rec), rec->id, itemID, 0, static_cast<UINT>(FontTextHeight(rec->font)),
                            itemData};
  Dispatch(rec->parent, WM_MEASUREITEM, rec->id, reinterpret_cast<LPARAM>(&measure));
  return static_cast<int>(measure.itemHeight);
}


class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(HWND hWnd, QObject* parent) : QStyledItemDelegate(parent), m_hWnd(hWnd) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    WindowRecord* rec = Record(m_hWnd);
    if (!rec || !rec->parent) return;
    const ItemPaint row(option.rect, GetSysColor(COLOR_WINDOW), rec->font);
    DRAWITEMSTRUCT item{};
    item.CtlType = OwnerDrawType(rec);
    item.CtlID = rec->id;
    item.itemID = static_cast<UINT>(index.row());
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0) |
                     ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0) |
                     ((option.state & QStyle::State_Enabled) ? 0 : ODS_DISABLED);
    item.hwndItem = m_hWnd;
    item.rcItem = RECT{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
    item.itemData = static_cast<ULONG_PTR>(index.data(kItemDataRole).toLongLong());
    item.hDC = row.Dc();
    Dispatch(rec->parent, WM_DRAWITEM, rec->id, reinterpret_cast<LPARAM>(&item));
    row.Show(painter);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QVariant height = index.data(kItemHeightRole);
    if (height.isValid() && height.toInt() > 0) size.setHeight(height.toInt());
    return size;
  }

 private:
  HWND m_hWnd;
};

// The height an item added at row `at` gets: the fixed height asked for once, or the item's own.
int OwnerDrawnHeight(HWND hWnd, QObject* widget, int at, ULONG_PTR itemData) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !IsOwnerDrawn(rec)) return 0;
  if (rec->style & LBS_OWNERDRAWVARIABLE) return MeasureItem(hWnd, static_cast<UINT>(at), itemData);
  QVariant fixed = widget->property(kFixedHeightProperty);
  if (!fixed.isValid()) {
    fixed = MeasureItem(hWnd, 0, 0);
    widget->setProperty(kFixedHeightProperty, fixed);
  }
  return fixed.toInt();
}

QWidget* CreateListBox(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  QListWidget* list = NewListBoxWidget(rec->style, parent);
  list->setSelectionMode((rec->style & LBS_MULTIPLESEL)   ? QAbstractItemView::MultiSelection
                         : (rec->style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
  if (IsOwnerDrawn(rec)) list->setItemDelegate(new OwnerDrawDelegate(hWnd, list));
  const bool notify = (rec->style & LBS_NOTIFY) != 0;
  if (notify) {
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [hWnd] {
      WindowRecord* r = Record(hWnd);
      if (r && !r->classData && !r->widget->property(kClickingProperty).toBool()) NotifyParent(hWnd, LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                     [hWnd](QListWidgetItem*) { NotifyParent(hWnd, LBN_DBLCLK); });
  }
  SetUpListBox(hWnd, list);
  return list;
}

LRESULT ListBoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* list = static_cast<QListWidget*>(rec->widget);
  const int count = list->count();
  const int index = static_cast<int>(static_cast<LONG>(wParam));
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      const CString text = IsOwnerDrawn(rec) && !(rec->style & LBS_HASSTRINGS) ? CString() : TextArg(lParam);
      int at = count;
      if (message == LB_ADDSTRING && (rec->style & LBS_SORT)) at = SortedPosition(ListItems(list), text);
      if (message == LB_INSERTSTRING && index >= 0) {
        if (index > count) return LB_ERR;
        at = index;
      }
      QuietChange quiet(rec);
      list->insertItem(at, ToToolkitText(text));
      // The owner of a box without LBS_HASSTRINGS hands item data instead of text, as the pointer.
      if (IsOwnerDrawn(rec) && !(rec->style & LBS_HASSTRINGS)) {
        list->item(at)->setData(kItemDataRole, QVariant::fromValue<qlonglong>(lParam));
      }
      if (const int height = OwnerDrawnHeight(hWnd, list, at, static_cast<ULONG_PTR>(lParam))) {
        list->item(at)->setData(kItemHeightRole, height);
      } else if (const int fixed = list->property(kFixedHeightProperty).toInt(); fixed > 0) {
        list->item(at)->setData(Qt::SizeHintRole, QSize(-1, fixed));  // a plain box given LB_SETITEMHEIGHT
      }
      return at;
    }
    case LB_DELETESTRING: {
      if (index < 0 || index >= count) return LB_ERR;
      QuietChange quiet(rec);
      delete list->takeItem(index);
      return list->count();
    }
    case LB_RESETCONTENT: {
      QuietChange quiet(rec);
      list->clear();
      return 0;
    }
    case LB_GETCOUNT:
      return count;
    case LB_SETCURSEL: {
      QuietChange quiet(rec);
      if (index < 0 || index >= count) {
        list->clearSelection();
        list->setCurrentRow(-1);
        // As the system's: clearing the selection answers LB_ERR too.
        return LB_ERR;
      }
      list->setCurrentRow(index);
      return index;
    }
    case LB_GETCURSEL: {
      const QList<QListWidgetItem*> selected = list->selectedItems();
      return selected.isEmpty() ? LB_ERR : list->row(selected.front());
    }
    case LB_SETSEL: {
      QuietChange quiet(rec);
      const int item = static_cast<int>(lParam);
      for (int i = 0; i < count; ++i) {
        if (item == -1 || i == item) list->item(i)->setSelected(wParam != 0);
      }
      // The first row selected this way in a box without a caret becomes the caret and the anchor, so that
      // the user's Shift with an arrow key or a click extends the selection from it; a caret there is kept.
      if (wParam != 0 && item >= 0 && item < count && list->currentRow() < 0)
        list->selectionModel()->setCurrentIndex(list->model()->index(item, 0), QItemSelectionModel::NoUpdate);
      return 0;
    }
    case LB_GETSEL:
      return index >= 0 && index < count ? (list->item(index)->isSelected() ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
      return static_cast<LRESULT>(list->selectedItems().size());
    case LB_GETTEXT:
      if (index < 0 || index >= count) return LB_ERR;
      {
        const CString text = ToolkitString(list->item(index)->text());
        std::memcpy(reinterpret_cast<LPSTR>(lParam), text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
        return text.GetLength();
      }
    case LB_GETTEXTLEN:
      return index >= 0 && index < count ? ToolkitString(list->item(index)->text()).GetLength() : LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return FindItem(ListItems(list), index, TextArg(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      const int found = FindItem(ListItems(list), index, TextArg(lParam), false);
      if (found >= 0) {
        QuietChange quiet(rec);
        list->setCurrentRow(found);
      }
      return found;
    }
    case LB_GETITEMDATA:
      return index >= 0 && index < count ? static_cast<LRESULT>(list->item(index)->data(kItemDataRole).toLongLong()) : LB_ERR;
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      list->item(index)->setData(kItemDataRole, QVariant::fromValue<qlonglong>(lParam));
      return 0;
    default:
      return ListBoxMoreProc(hWnd, list, message, wParam, lParam, handled);
  }
}

QWidget* CreateComboBox(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  QComboBox* combo = NewComboBox(hWnd, parent);
  combo->setEditable((rec->style & 0x3) != CBS_DROPDOWNLIST);
  combo->setInsertPolicy(QComboBox::NoInsert);
  if (IsOwnerDrawn(rec)) combo->setItemDelegate(new OwnerDrawDelegate(hWnd, combo));
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                   [hWnd](int) {
                     NotifyParent(hWnd, CBN_SELCHANGE);
                     NotifyParent(hWnd, CBN_SELENDOK);
                   });
  SetUpComboBox(hWnd, combo);
  return combo;
}

LRESULT ComboBoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* combo = static_cast<QComboBox*>(rec->widget);
  // The field and focus messages may notify the parent, whose handlers see the box's signals unblocked.
  if (const LRESULT result = ComboFieldProc(hWnd, combo, message, wParam, lParam, handled); *handled) return result;
  const int count = combo->count();
  const int index = static_cast<int>(static_cast<LONG>(wParam));
  const QSignalBlocker block(combo);
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETTEXT:
      if (!combo->isEditable()) return CB_ERR;
      combo->setEditText(ToToolkitText(ComboText(rec, TextArg(lParam))));
      return TRUE;
    case WM_GETTEXT:
      return CopyText(ToolkitString(combo->currentText()), wParam, lParam);
    case WM_GETTEXTLENGTH:
      return ToolkitString(combo->currentText()).GetLength();
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const bool dataOnly = IsOwnerDrawn(rec) && !(rec->style & CBS_HASSTRINGS);
      const CString text = dataOnly ? CString() : ComboText(rec, TextArg(lParam));
      int at = count;
      if (message == CB_ADDSTRING && (rec->style & CBS_SORT)) at = SortedPosition(ComboItems(combo), text);
      if (message == CB_INSERTSTRING && index >= 0) {
        if (index > count) return CB_ERR;
        at = index;
      }
      const QString keep = combo->isEditable() ? combo->currentText() : QString();
      const int current = combo->currentIndex();
      combo->insertItem(at, ToToolkitText(text));
      if (dataOnly) combo->setItemData(at, QVariant::fromValue<qlonglong>(lParam), kItemDataRole);
      if (const int height = OwnerDrawnHeight(hWnd, combo, at, static_cast<ULONG_PTR>(lParam))) {
        combo->setItemData(at, height, kItemHeightRole);
      }
      // Adding items never selects one, as in the system.
      if (current < 0) combo->setCurrentIndex(-1);
      if (combo->isEditable() && current < 0) combo->setEditText(keep);
      return at;
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= count) return CB_ERR;
      combo->removeItem(index);
      return combo->count();
    case CB_RESETCONTENT:
      combo->clear();
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_SETCURSEL:
      combo->setCurrentIndex(index >= 0 && index < count ? index : -1);
      return index >= 0 && index < count ? index : CB_ERR;
    case CB_GETCURSEL:
      return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_GETLBTEXT:
      if (index < 0 || index >= count) return CB_ERR;
      {
        const CString text = ToolkitString(combo->itemText(index));
        std::memcpy(reinterpret_cast<LPSTR>(lParam), text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
        return text.GetLength();
      }
    case CB_GETLBTEXTLEN:
      return index >= 0 && index < count ? ToolkitString(combo->itemText(index)).GetLength() : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return FindItem(ComboItems(combo), index, TextArg(lParam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      const int found = FindItem(ComboItems(combo), index, TextArg(lParam), false);
      if (found >= 0) combo->setCurrentIndex(found);
      return found;
    }
    case CB_GETITEMDATA:
      return index >= 0 && index < count ? static_cast<LRESULT>(combo->itemData(index, kItemDataRole).toLongLong()) : CB_ERR;
    case CB_SETITEMDATA:
      if (index < 0 || index >= count) return CB_ERR;
      combo->setItemData(index, QVariant::fromValue<qlonglong>(lParam), kItemDataRole);
      return 0;
    case CB_LIMITTEXT:
      if (combo->lineEdit()) combo->lineEdit()->setMaxLength(wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam));
      return TRUE;
    default:
      return ComboBoxMoreProc(hWnd, combo, message, wParam, lParam, handled);
  }
}

// ---------------------------------------------------------------------------------------------------------
// ComboBoxEx32: a combo box whose items also keep image indexes (and item data through CBEIF_LPARAM).

constexpr int kImageRole = Qt::UserRole + 3;          // iImage
constexpr int kSelectedImageRole = Qt::UserRole + 4;  // iSelectedImage

void SetExItem(QComboBox* combo, int index, const COMBOBOXEXITEM& item) {
  if ((item.mask & CBEIF_TEXT) && item.pszText) combo->setItemText(index, ToToolkitText(CString(item.pszText)));
  if (item.mask & CBEIF_IMAGE) combo->setItemData(index, item.iImage, kImageRole);
  if (item.mask & CBEIF_SELECTEDIMAGE) combo->setItemData(index, item.iSelectedImage, kSelectedImageRole);
  if (item.mask & CBEIF_LPARAM) combo->setItemData(index, QVariant::fromValue<qlonglong>(item.lParam), kItemDataRole);
}

LRESULT ComboBoxExProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto* combo = static_cast<QComboBox*>(Record(hWnd)->widget);
  auto* item = reinterpret_cast<COMBOBOXEXITEM*>(lParam);
  switch (message) {
    case CBEM_INSERTITEM: {
      *handled = true;
      if (!item) return -1;
      const int count = combo->count();
      const int at = item->iItem < 0 ? count : static_cast<int>(item->iItem);
      if (at > count) return -1;
      const QSignalBlocker block(combo);
      const int current = combo->currentIndex();
      combo->insertItem(at, QString());
      if (current < 0) combo->setCurrentIndex(-1);  // inserting selects nothing, as in a combo box
      SetExItem(combo, at, *item);
      return at;
    }
    case CBEM_SETITEM:
    case CBEM_GETITEM: {
      *handled = true;
      if (!item) return FALSE;
      // iItem -1 means the edit field, which here shows the selected item.
      const int index = item->iItem < 0 ? combo->currentIndex() : static_cast<int>(item->iItem);
      if (index < 0 || index >= combo->count()) return FALSE;
      if (message == CBEM_SETITEM) {
        const QSignalBlocker block(combo);
        SetExItem(combo, index, *item);
        return TRUE;
      }
      if ((item->mask & CBEIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const CString text = ToolkitString(combo->itemText(index));
        const int n = std::min(item->cchTextMax - 1, text.GetLength());
        std::memcpy(item->pszText, text.GetString(), static_cast<size_t>(n));
        item->pszText[n] = '\0';
      }
      if (item->mask & CBEIF_IMAGE) item->iImage = combo->itemData(index, kImageRole).toInt();
      if (item->mask & CBEIF_SELECTEDIMAGE) item->iSelectedImage = combo->itemData(index, kSelectedImageRole).toInt();
      if (item->mask & CBEIF_LPARAM) item->lParam = static_cast<LPARAM>(combo->itemData(index, kItemDataRole).toLongLong());
      return TRUE;
    }
    default:
      return ComboBoxProc(hWnd, message, wParam, lParam, handled);
  }
}

// ---------------------------------------------------------------------------------------------------------
// SCROLLBAR: reports the user's actions to the parent as WM_HSCROLL/WM_VSCROLL; the position changes only
// when the owner sets it, as with the system's scroll bars.

// The page (SCROLLINFO's nPage) of a scroll bar control.
constexpr const char* kPageProperty = "qmPage";

QWidget* CreateScrollBar(HWND hWnd, QWidget* parent) {
  WindowRecord* rec = Record(hWnd);
  const bool vertical = (rec->style & SBS_VERT) != 0;
  auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
  bar->setRange(0, 100);
  new ScrollReporter(
      bar,
      [hWnd, vertical](int code, int position) {
        WindowRecord* r = Record(hWnd);
        if (!r || !r->parent) return;
        Dispatch(r->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(hWnd));
      },
      nullptr);
  return bar;
}

LRESULT ScrollBarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto* bar = static_cast<QScrollBar*>(Record(hWnd)->widget);
  const QSignalBlocker block(bar);
  *handled = true;
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      const int old = bar->value();
      bar->setValue(static_cast<int>(wParam));
      return old;
    }
    case SBM_GETPOS:
      return bar->value();
    case SBM_SETRANGE:
      bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<LPINT>(wParam) = bar->minimum();
      if (lParam) *reinterpret_cast<LPINT>(lParam) = bar->maximum() + std::max(bar->property(kPageProperty).toInt() - 1, 0);
      return 0;
    case SBM_SETSCROLLINFO: {
      // The toolkit's maximum is the last position the thumb can take: nMax less the page.
      const auto* info = reinterpret_cast<LPCSCROLLINFO>(lParam);
      if (!info) return 0;
      int page = bar->property(kPageProperty).toInt();
      int min = bar->minimum(), max = bar->maximum() + std::max(page - 1, 0), pos = bar->value();
      if (info->fMask & SIF_RANGE) {
        min = info->nMin;
        max = std::max(info->nMin, info->nMax);
      }
      if (info->fMask & SIF_PAGE) page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
      page = std::min(page, max - min + 1);
      if (info->fMask & SIF_POS) pos = info->nPos;
      bar->setProperty(kPageProperty, page);
      bar->setRange(min, std::max(min, max - std::max(page - 1, 0)));
      bar->setPageStep(std::max(page, 1));
      bar->setValue(pos);
      return bar->value();
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<LPSCROLLINFO>(lParam);
      if (!info) return FALSE;
      const int page = bar->property(kPageProperty).toInt();
      if (info->fMask & SIF_RANGE) {
        info->nMin = bar->minimum();
        info->nMax = bar->maximum() + std::max(page - 1, 0);
      }
      if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(page);
      if (info->fMask & SIF_POS) info->nPos = bar->value();
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = bar->sliderPosition();
      return TRUE;
    }
    case SBM_ENABLE_ARROWS:
      // The toolkit's bar has no separate arrows to disable: any disabled arrow disables the bar.
      bar->setEnabled(wParam == ESB_ENABLE_BOTH);
      return TRUE;
    default:
      *handled = false;
      return 0;
  }
}

// Controls whose colours their parent chooses through WM_CTLCOLOR*.
template <QWidget* (*Create)(HWND, QWidget*)>
QWidget* Colored(HWND hWnd, QWidget* parent) {
  QWidget* widget = Create(hWnd, parent);
  WatchControlColors(hWnd, widget);
  return widget;
}

// The edit field of a combo box takes the box's line edit, whose colours are the box's.
QWidget* CreateEditWindow(HWND hWnd, QWidget* parent) {
  if (QLineEdit* adopted = TakeAdoptedComboEdit()) {
    Record(hWnd)->borrowedWidget = true;
    return adopted;
  }
  return Colored<&CreateEdit>(hWnd, parent);
}

const WindowClass kButton{"BUTTON", &Colored<&CreateButton>, &ButtonProc};
const WindowClass kEdit{"EDIT", &CreateEditWindow, &EditProc};
const WindowClass kStatic{"STATIC", &Colored<&CreateStatic>, &StaticProc};
const WindowClass kListBox{"LISTBOX", &Colored<&CreateListBox>, &ListBoxProc};
const WindowClass kComboBox{"COMBOBOX", &CreateComboBox, &ComboBoxProc};
const WindowClass kScrollBar{"SCROLLBAR", &CreateScrollBar, &ScrollBarProc};
const WindowClass kComboBoxEx{"COMBOBOXEX32", &CreateComboBox, &ComboBoxExProc};
const WindowClassRegistrar kControlRegistrars[] = {WindowClassRegistrar(&kButton),  WindowClassRegistrar(&kEdit),
                                            WindowClassRegistrar(&kStatic),  WindowClassRegistrar(&kListBox),
                                            WindowClassRegistrar(&kComboBox), WindowClassRegistrar(&kScrollBar),
                                            WindowClassRegistrar(&kComboBoxEx)};

}  // namespace

bool ShowEditScrollBar(HWND hWnd, int bar, bool show) {
  WindowRecord* rec = Record(hWnd);
  auto* area = rec && rec->windowClass == &kEdit ? qobject_cast<QPlainTextEdit*>(rec->widget) : nullptr;
  // A text area wraps its lines at its width, so it has no horizontal bar to show.
  if (!area || bar != SB_VERT) return false;
  area->setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  rec->style = show ? (rec->style | WS_VSCROLL) : (rec->style & ~WS_VSCROLL);
  return true;
}

int FixedOwnerDrawnHeight(HWND hWnd, QObject* widget) {
  const WindowRecord* rec = Record(hWnd);
  return rec && !(rec->style & LBS_OWNERDRAWVARIABLE) ? OwnerDrawnHeight(hWnd, widget, 0, 0) : 0;
}

}  // namespace platform::ui

namespace {

// The widget of an edit window that has the focus; null for other windows.
QWidget* FocusedEdit(HWND hWnd) {
  platform::ui::WindowRecord* rec = platform::ui::Record(hWnd);
  if (!rec || rec->windowClass != &platform::ui::kEdit || GetFocus() != hWnd) return nullptr;
  return rec->widget;
}

}  // namespace

BOOL HideCaret(HWND hWnd) {
  QWidget* edit = FocusedEdit(hWnd);
  if (!edit) return FALSE;
  platform::ui::SetCaretHidden(edit, platform::ui::CaretHidden(edit) + 1);
  return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
  QWidget* edit = FocusedEdit(hWnd);
  if (!edit || platform::ui::CaretHidden(edit) == 0) return FALSE;
  platform::ui::SetCaretHidden(edit, platform::ui::CaretHidden(edit) - 1);
  return TRUE;
}
