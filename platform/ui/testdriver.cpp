// The UI test driver's input, pumping and pictures (dialog and message-box scripts live in testdriver_dialogs.cpp).
#include "platform/ui/testdriver.h"
#include "platform/ui/testdrivermenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTreeView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/rebar.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/menu.h"
#include "platform/ui/internal/windowinternal.h"

namespace uitest {

namespace {

// Stands in for the user of a window: it builds toolkit mouse, key and drop events, sends them
// straight to widgets, and then runs the message queue so their effects are visible when the call
// returns. Dialogs, message boxes and pop-up menus are answered through two hooks set by
// StartToolkit, which consult queues of scripts and choices that the test fills beforehand. What
// was shown is collected in file-level lists that the Take functions empty. Pictures are read
// either by painting the widget anew or from the toolkit's own screen image. The lists and the
// input counter are plain globals without locking, so calls belong on the UI thread.
Qt::MouseButton ButtonOf(UINT button) {
  if (button & MK_RBUTTON) return Qt::RightButton;
  if (button & MK_MBUTTON) return Qt::MiddleButton;
  return Qt::LeftButton;
}

// Builds the set of buttons held during an event, so several bits may be set at once, unlike
// ButtonOf, which picks one button and falls back to the left.
Qt::MouseButtons ButtonsOf(UINT held) {
  Qt::MouseButtons buttons;
  if (held & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (held & MK_RBUTTON) buttons |= Qt::RightButton;
  if (held & MK_MBUTTON) buttons |= Qt::MiddleButton;
  return buttons;
}

// Keeps the Shift and Control bits and ignores the mouse-button bits, which share the same MK_*
// word.
Qt::KeyboardModifiers ModifiersOf(UINT keys) {
  Qt::KeyboardModifiers modifiers;
  if (keys & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) modifiers |= Qt::ControlModifier;
  return modifiers;
}

// Counts the living QueuedInput objects. A count rather than a flag lets them nest: input stays
// queued until the outermost one is gone.
int g_queuingInput = 0;

// Injected input is handled at once, unless a QueuedInput is alive.
void HandleInput() {
  if (g_queuingInput == 0) PumpMessages();
}

// Takes the point in client coordinates of hWnd, whichever inner widget ends up receiving the
// event. A handle without a widget is ignored.
void SendMouse(HWND hWnd, QEvent::Type type, POINT point, Qt::MouseButton button, Qt::MouseButtons buttons,
               UINT keys) {
  QWidget* window = platform::ui::WidgetOf(hWnd);
  if (!window) return;
  // The press goes to the innermost toolkit widget at the point, as a real one would.
  QWidget* widget = window->childAt(QPoint(point.x, point.y));
  // childAt gives null for a point outside the window, as in a drag that leaves it, and may give a
  // widget that belongs to another HWND. In both cases the event goes to the named window itself,
  // so the caller's handle decides who gets the input.
  if (!widget || platform::ui::WindowOfWidget(widget) != hWnd) widget = window;
  // The event carries coordinates local to its receiver, so the point is remapped: with an inner
  // widget at (20, 10), the window point (25, 40) becomes (5, 30).
  const QPointF local = widget->mapFrom(window, QPointF(point.x, point.y));
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, ModifiersOf(keys));
  QApplication::sendEvent(widget, &event);
  HandleInput();
}

// Turns a virtual key into a toolkit key event. The text is separate from the key code: a null
// text leaves the event's text empty, as for KeyUp.
void SendKey(HWND hWnd, QEvent::Type type, UINT vk, LPCSTR text, UINT keys) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return;
  QString qtext;
  if (text) {
    // The text is converted from Windows-1252, not taken as UTF-8 or Latin-1: the byte 0x80, for
    // example, becomes the euro sign U+20AC.
    const std::u16string utf16 = platform::Cp1252ToUtf16(text);
    qtext = QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
  }
  Qt::KeyboardModifiers modifiers = ModifiersOf(keys);
  // Keypad keys share toolkit key codes with the main block, so this modifier is what tells the
  // two apart at the receiving end.
  if (platform::ui::IsKeypadKey(vk)) modifiers |= Qt::KeypadModifier;
  QKeyEvent event(type, platform::ui::ToolkitKeyOfVirtualKey(vk), modifiers, qtext);
  QApplication::sendEvent(widget, &event);
  HandleInput();
}

}  // namespace

// Plays the two steps of a drop, enter and then drop, with the copy action. The mime data lives on
// the stack and must outlast both events, because they hold only a pointer to it.
void DropFiles(HWND hWnd, const std::vector<std::string>& utf8Paths, POINT point) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return;
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : utf8Paths) urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(path.c_str())));
  data.setUrls(urls);
  const QPointF at(point.x, point.y);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &enter);
  // A widget that does not accept the enter event is never sent the drop, which is how the toolkit
  // treats a refusing target.
  if (!enter.isAccepted()) return;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &drop);
  PumpMessages();
}

// Drags by sending press, moves and release to the header's viewport, the widget that receives a
// scroll area's mouse events. The queue is handled once, after the release.
void DragHeader(HWND listView, int column, int beforeColumn) {
  auto* view = qobject_cast<QTreeView*>(platform::ui::WidgetOf(listView));
  if (!view) return;
  QHeaderView* header = view->header();
  QWidget* target = header->viewport();
  const int y = header->height() / 2;
  // sectionViewportPosition takes the column's logical index and allows for scrolling and
  // reordering, so the gesture starts in the middle of the column wherever it is shown now.
  const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, y);
  // Two pixels inside the left edge keeps the drop point in the left half of the target column,
  // which places the dragged column before it.
  const QPoint to(header->sectionViewportPosition(beforeColumn) + 2, y);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  const int steps = 8;
  // The path is split so the header sees a gradual drag, past its drag-start distance, and not one
  // jump. From x = 50 to x = 202 the moves go 19 pixels at a time: 69, 88 and so on, with the
  // eighth exactly on 202.
  for (int i = 1; i <= steps; ++i) send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  HandleInput();
}

void ClickDroppedItem(HWND comboBox, int index) {
  auto* combo = qobject_cast<QComboBox*>(platform::ui::WidgetOf(comboBox));
  // Besides a closed list, an index outside 0 to count - 1 is ignored.
  if (!combo || !combo->view()->isVisible() || index < 0 || index >= combo->count()) return;
  QAbstractItemView* view = combo->view();
  // Scrolling comes before the rectangle is asked for: an item out of view has a rectangle outside
  // the viewport, and the click would miss it.
  view->scrollTo(combo->model()->index(index, combo->modelColumn()));
  QWidget* target = view->viewport();
  const QPoint at = view->visualRect(combo->model()->index(index, combo->modelColumn())).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  HandleInput();
}

// Presses and releases at one point with no move between, so the header sees a click and not the
// start of a column drag. The middle of the column also keeps clear of the dividers, where a press
// would resize.
void ClickHeader(HWND listView, int column) {
  auto* view = qobject_cast<QTreeView*>(platform::ui::WidgetOf(listView));
  if (!view) return;
  QHeaderView* header = view->header();
  QWidget* target = header->viewport();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  HandleInput();
}

namespace {

// Mouse events on a list view's header, at the divider right of a column; false without a header.
bool OnDivider(HWND listView, int column, const std::function<void(QWidget*, QPoint)>& act) {
  // The action runs synchronously and the queue is handled after it, so a whole gesture is sent
  // before its messages are dealt with.
  auto* view = qobject_cast<QTreeView*>(platform::ui::WidgetOf(listView));
  if (!view) return false;
  QHeaderView* header = view->header();
  // Aims at the last pixel of the column, inside the zone where the header takes a press as a
  // resize: a column at 100 that is 80 wide gives x = 179.
  act(header->viewport(), QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                                 header->height() / 2));
  HandleInput();
  return true;
}

// An overload for a widget already known, with the left button throughout. It leaves the queue
// alone; OnDivider handles that after the gesture.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

}  // namespace

void DragColumnDivider(HWND listView, int column, int dx) {
  OnDivider(listView, column, [dx](QWidget* target, QPoint at) {
    SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Multiplying before dividing keeps the steps even and the last one exact: dx = 10 gives
    // offsets 2, 5, 7 and 10. A negative dx works alike and narrows the column.
    for (int i = 1; i <= 4; ++i) SendMouse(target, QEvent::MouseMove, at + QPoint(dx * i / 4, 0), Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, at + QPoint(dx, 0), Qt::NoButton);
  });
}

void DoubleClickColumnDivider(HWND listView, int column) {
  // Follows the toolkit's order for a double-click: the second press arrives as a double-click
  // event in place of a press, and each is followed by its own release.
  OnDivider(listView, column, [](QWidget* target, QPoint at) {
    SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    SendMouse(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
  });
}

namespace {

// One prepared reaction to a modal window. The answer flag is looked at first, then a non-zero
// templateId, then the caption; answerId counts only with the flag set, and run only without it.
struct Script {
  UINT templateId;  // 0: match by caption
  CString caption;
  bool answer;      // a message-box answer
  int answerId;
  DialogScript run;
};
// Waiting scripts, oldest first. An entry leaves the list when it is used or when ClearScripts is
// called.
std::vector<Script> g_scripts;
std::vector<ShownMessageBox> g_shownBoxes;
// Filled from two sides: by EndUnhandled with dialog captions and by PopupMenuShown for menus
// without a choice.
std::vector<CString> g_unexpected;

CString CaptionOf(HWND hDlg) {
  CString caption;
  if (CWnd* wnd = CWnd::FromHandle(hDlg)) wnd->GetWindowText(caption);
  return caption;
}

// A script may have destroyed the dialog, so a handle that no longer maps to a window counts as
// finished.
bool StillModal(HWND hDlg) {
  CWnd* wnd = CWnd::FromHandle(hDlg);
  return wnd && wnd->ContinueModal();
}

// Forces a modal window shut so a test cannot hang on it, and notes its caption with the reason
// appended for TakeUnexpectedDialogs.
void EndUnhandled(HWND hDlg, const char* why) {
  g_unexpected.push_back(CaptionOf(hDlg) + why);
  int result = IDCANCEL;
  if (const platform::ui::MessageBoxInfo* box = platform::ui::MessageBoxOf(hDlg)) {
    // The mask removes the icon and default-button flags, leaving the button set: MB_YESNO with
    // MB_ICONQUESTION is 0x24, and masked it is 4, which is MB_YESNO.
    const UINT kind = box->type & MB_TYPEMASK;
    // Only the button sets without a Cancel button need another result; dialogs and the remaining
    // sets keep IDCANCEL.
    if (kind == MB_OK) result = IDOK;
    if (kind == MB_YESNO) result = IDYES;
    if (kind == MB_ABORTRETRYIGNORE) result = IDABORT;
  }
  EndDialog(hDlg, result);
}

// The hook called for a modal window once its loop has started. It records a message box, gives
// the window to the first waiting script that matches, and makes sure the window ends.
void ModalLoopStarted(HWND hDlg) {
  DialogDriver driver(hDlg);
  // Recorded before any script runs, so the text is read while the box still exists, and boxes
  // that no script claims are listed too.
  if (driver.IsMessageBox()) g_shownBoxes.push_back({driver.Caption(), driver.MessageText(), driver.MessageType()});
  for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
    const bool matches = it->answer ? driver.IsMessageBox()
                         : it->templateId ? driver.TemplateId() == it->templateId
                                          : driver.Caption() == it->caption;
    // A script that does not match stays in the list for a later window, so registration order
    // matters only among scripts that fit the same window.
    if (!matches) continue;
    // The script is copied and erased before it runs. It may open another dialog, which enters
    // this function again, or register more scripts; either can change the vector and invalidate
    // the iterator, and a script still listed could be used twice.
    Script script = *it;
    g_scripts.erase(it);
    if (script.answer) {
      driver.Click(script.answerId);
    } else {
      script.run(driver);
    }
    // Closing may depend on messages that the script's action left in the queue, so they are
    // handled before the window is judged to be left open.
    if (StillModal(hDlg)) PumpMessages();
    if (StillModal(hDlg)) EndUnhandled(hDlg, " (left open)");
    return;
  }
  EndUnhandled(hDlg, "");
}

// The choices and actions are two independent queues, and each shown menu takes at most one entry
// from the front of each.
std::vector<UINT> g_menuChoices;
std::vector<std::function<void()>> g_menuActions;
std::vector<std::vector<ShownMenuItem>> g_shownMenus;

// The items of the menu, with the items of every sub-menu nested in its pop-up item.
std::vector<ShownMenuItem> ListMenu(HMENU hMenu) {
  std::vector<ShownMenuItem> items;
  for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
    char text[256] = "";
    // Items are read by position because separators and pop-ups have no usable command id. Text
    // beyond 255 characters is cut to fit the buffer.
    GetMenuString(hMenu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    ShownMenuItem item{GetMenuItemID(hMenu, i), CString(text), GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION)};
    if (HMENU sub = GetSubMenu(hMenu, i)) item.submenu = ListMenu(sub);
    items.push_back(std::move(item));
  }
  return items;
}

// Stands in for the user while a pop-up menu is open: the returned command id is the choice, and 0
// dismisses the menu.
UINT PopupMenuShown(HMENU hMenu, HWND) {
  g_shownMenus.push_back(ListMenu(hMenu));
  if (!g_menuActions.empty()) {
    // The action is taken off the queue before it is called, since it may queue further actions or
    // open another menu that comes back here.
    const std::function<void()> action = std::move(g_menuActions.front());
    g_menuActions.erase(g_menuActions.begin());
    action();
  }
  // Checked after the action has run, so an action may itself queue the choice for the menu that
  // is open. A queued 0 is a deliberate dismissal and is not listed as unexpected.
  if (g_menuChoices.empty()) {
    g_unexpected.push_back("popup menu");
    return 0;
  }
  const UINT choice = g_menuChoices.front();
  g_menuChoices.erase(g_menuChoices.begin());
  return choice;
}

}  // namespace

void ChooseFromPopupMenu(UINT commandId) { g_menuChoices.push_back(commandId); }
void WhilePopupMenuOpen(std::function<void()> action) { g_menuActions.push_back(std::move(action)); }
std::vector<std::vector<ShownMenuItem>> TakePopupMenus() {
  // Swapping with an empty list returns the record and clears it in one step, so each menu is
  // reported once. The other Take functions over lists in this code work the same way.
  std::vector<std::vector<ShownMenuItem>> menus;
  menus.swap(g_shownMenus);
  return menus;
}

UINT DialogDriver::TemplateId() const {
  // The cast yields null for a missing window and for one that is not a CDialog; both report 0,
  // the value scripts use for matching by caption.
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(m_hDlg));
  return dialog ? dialog->GetTemplateId() : 0;
}
CString DialogDriver::Caption() const { return CaptionOf(m_hDlg); }
bool DialogDriver::IsMessageBox() const { return platform::ui::MessageBoxOf(m_hDlg) != nullptr; }
CString DialogDriver::MessageText() const {
  const platform::ui::MessageBoxInfo* box = platform::ui::MessageBoxOf(m_hDlg);
  return box ? box->text : CString();
}
UINT DialogDriver::MessageType() const {
  const platform::ui::MessageBoxInfo* box = platform::ui::MessageBoxOf(m_hDlg);
  return box ? box->type : 0;
}
CString DialogDriver::Text(int id) const {
  CString text;
  if (CWnd* item = CWnd::FromHandle(::GetDlgItem(m_hDlg, id))) item->GetWindowText(text);
  return text;
}
void DialogDriver::SetText(int id, LPCSTR text) { ::SetWindowText(::GetDlgItem(m_hDlg, id), text); }
int DialogDriver::CheckState(int id) const { return static_cast<int>(::IsDlgButtonChecked(m_hDlg, id)); }
bool DialogDriver::IsEnabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(m_hDlg, id)) != FALSE; }
bool DialogDriver::IsVisible(int id) const {
  const HWND control = ::GetDlgItem(m_hDlg, id);
  // Reads the style bit of the control alone. IsWindowVisible would also require visible parents
  // and so answer false before the dialog is shown.
  return control && (::GetWindowLong(control, GWL_STYLE) & WS_VISIBLE) != 0;
}
void DialogDriver::Click(int id) {
  const HWND button = ::GetDlgItem(m_hDlg, id);
  // A disabled or missing button is skipped, as a user's click would have no effect. The dialog
  // then stays open, and ModalLoopStarted ends it and lists it as left open.
  if (button && ::IsWindowEnabled(button)) ::SendMessage(button, BM_CLICK, 0, 0);
}
void DialogDriver::Select(int id, int index) {
  const HWND control = ::GetDlgItem(m_hDlg, id);
  platform::ui::WindowRecord* rec = platform::ui::Record(control);
  if (!rec) return;
  if (rec->className.CompareNoCase("COMBOBOX") == 0) {
    ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Setting the selection by message does not notify the parent, as a user's choice does, so the
    // notifications are sent here, after the selection has changed, for handlers that read it
    // back.
    platform::ui::NotifyParent(control, CBN_SELCHANGE);
    platform::ui::NotifyParent(control, CBN_SELENDOK);
  } else if (rec->className.CompareNoCase("LISTBOX") == 0) {
    ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A list box without LBS_NOTIFY does not report selections to its parent, so none is sent for
    // it.
    if (rec->style & LBS_NOTIFY) platform::ui::NotifyParent(control, LBN_SELCHANGE);
  }
}
int DialogDriver::Selection(int id) const {
  const HWND control = ::GetDlgItem(m_hDlg, id);
  platform::ui::WindowRecord* rec = platform::ui::Record(control);
  // -1 is also what the two messages answer when nothing is selected, so a missing control and an
  // empty selection look alike.
  if (!rec) return -1;
  const UINT message = rec->className.CompareNoCase("COMBOBOX") == 0 ? CB_GETCURSEL : LB_GETCURSEL;
  return static_cast<int>(::SendMessage(control, message, 0, 0));
}
void DialogDriver::PressKey(UINT vk) {
  const HWND focus = ::GetFocus();
  // The focus is used only when it is on the dialog or a window inside it; a focus elsewhere in
  // the program must not receive keys meant for this dialog.
  const HWND target = focus && (focus == m_hDlg || CWnd::FromHandle(m_hDlg)->IsChild(CWnd::FromHandle(focus))) ? focus : m_hDlg;
  TypeKey(target, vk);
}
void DialogDriver::End(int result) { EndDialog(m_hDlg, result); }
std::vector<CString> DialogDriver::Items(int id) const {
  const HWND control = ::GetDlgItem(m_hDlg, id);
  platform::ui::WindowRecord* rec = platform::ui::Record(control);
  std::vector<CString> items;
  if (!rec) return items;
  const bool combo = rec->className.CompareNoCase("COMBOBOX") == 0;
  const int count = static_cast<int>(::SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const int length = static_cast<int>(::SendMessage(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0));
    // One byte more than the reported length leaves room for the terminator: "Red" needs 4. A
    // negative length, the error answer, is raised to 0, so the buffer still holds an empty
    // string.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    ::SendMessage(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    items.emplace_back(text.c_str());
  }
  return items;
}

// Finds out which common dialog this is, by class first, then by template id, then by whether a
// folder request is attached, and copies what the caller asked for. Other dialogs keep kind 0 and
// just their title.
DialogDriver::Request DialogDriver::Asked() const {
  Request request;
  CWnd* wnd = CWnd::FromHandle(m_hDlg);
  request.title = Caption();
  if (auto* file = dynamic_cast<CFileDialog*>(wnd)) {
    request.kind = FILEOPENORD;
    request.open = file->IsOpenDialog() != FALSE;
    // The filter is a run of null-terminated strings closed by an empty one, so the pointer steps
    // over each text and its terminator: "Text\0*.txt\0\0" becomes "Text|*.txt".
    for (const char* p = file->m_ofn.lpstrFilter; p && *p; p += std::strlen(p) + 1) {
      if (!request.filter.IsEmpty()) request.filter += "|";
      request.filter += p;
    }
    request.folder = file->GetFolderPath();
    if (file->m_ofn.lpstrFile) request.fileName = file->m_ofn.lpstrFile;
    if (file->m_ofn.lpstrDefExt) request.defaultExtension = file->m_ofn.lpstrDefExt;
    request.flags = file->m_ofn.Flags;
  } else if (auto* colour = dynamic_cast<CColorDialog*>(wnd)) {
    request.kind = COLORDLGORD;
    request.flags = colour->m_cc.Flags;
    request.color = colour->m_cc.rgbResult;
  } else if (auto* print = dynamic_cast<CPrintDialog*>(wnd)) {
    // Taken from the template because one class serves both the print and the print-setup dialog.
    request.kind = TemplateId();
    request.flags = print->m_pd.Flags;
    const std::vector<CString> printers = Items(cmb1);
    const int chosen = Selection(cmb1);
    // The bounds check covers the -1 that Selection gives when no printer is chosen; the name then
    // stays empty.
    if (chosen >= 0 && chosen < static_cast<int>(printers.size())) request.fileName = printers[static_cast<size_t>(chosen)];
  } else if (TemplateId() == PRNPROPDLGORD) {
    request.kind = PRNPROPDLGORD;
  } else if (const BROWSEINFO* browse = platform::ui::FolderBrowserRequest(m_hDlg)) {
    request.kind = FOLDERDLGORD;
    // Replaces the window caption set above with the caller's own prompt, or with nothing when
    // none was given.
    request.title = browse->lpszTitle ? browse->lpszTitle : "";
    request.folder = Text(edt1);
    request.flags = browse->ulFlags;
  }
  return request;
}

void DialogDriver::AnswerPath(LPCSTR path) {
  SetText(edt1, path);
  Click(IDOK);
}

void DialogDriver::AnswerColor(COLORREF color) {
  // Each component is typed as a decimal number into its own field: RGB(255, 128, 0) gives "255",
  // "128" and "0". OK is clicked after the three are in place.
  for (const auto& [id, value] : {std::pair{COLOR_RED, GetRValue(color)}, std::pair{COLOR_GREEN, GetGValue(color)},
                                  std::pair{COLOR_BLUE, GetBValue(color)}}) {
    SetText(id, std::to_string(value).c_str());
  }
  Click(IDOK);
}

// The id must not be 0, because ModalLoopStarted reads 0 as a request to match by caption.
void OnDialog(UINT templateId, DialogScript script) { g_scripts.push_back({templateId, CString(), false, 0, std::move(script)}); }
void OnDialogCaption(LPCSTR caption, DialogScript script) {
  g_scripts.push_back({0, CString(caption), false, 0, std::move(script)});
}
// The null script is never called: the answer flag sends ModalLoopStarted to the button click
// instead.
void AnswerMessageBox(int buttonId) { g_scripts.push_back({0, CString(), true, buttonId, nullptr}); }
std::vector<ShownMessageBox> TakeMessageBoxes() {
  std::vector<ShownMessageBox> boxes;
  boxes.swap(g_shownBoxes);
  return boxes;
}

std::vector<std::string> TakeMessageBoxTexts() {
  std::vector<std::string> texts;
  // Empties the same list as TakeMessageBoxes, so a box read through one of them is no longer
  // there for the other.
  for (const ShownMessageBox& box : TakeMessageBoxes()) texts.push_back(box.text.GetString());
  return texts;
}
std::vector<CString> TakeUnexpectedDialogs() {
  std::vector<CString> dialogs;
  dialogs.swap(g_unexpected);
  return dialogs;
}
// The qualified name matters: without it the function would call itself.
std::vector<UINT> TakeBeeps() { return platform::ui::TakeBeeps(); }
std::vector<Tone> TakeTones() {
  std::vector<Tone> tones;
  for (const auto& [frequency, duration] : platform::ui::TakeTones()) tones.push_back({frequency, duration});
  return tones;
}
// Drops what is still waiting to be used, but keeps the records of what was shown; those go when
// the matching Take function is called.
void ClearScripts() {
  g_scripts.clear();
  g_menuChoices.clear();
  g_menuActions.clear();
}

void StartToolkit() {
  // Must come before AfxWinInit, since the toolkit picks its platform when it starts. A platform
  // chosen in the environment is left as it is.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static char name[] = "uitest";
  char* argv[] = {name, nullptr};
  AfxWinInit(1, argv);
  // From here on modal loops and pop-up menus report to this driver, so a dialog opened without a
  // script is ended and not left waiting for a user.
  platform::ui::g_modalLoopStarted = &ModalLoopStarted;
  platform::ui::g_popupMenuHook = &PopupMenuShown;
}

void SetProgramArguments(const std::vector<std::string>& arguments) {
  platform::ui::SetProgramArguments(arguments);
}

void PumpMessages() {
  PumpWaitingMessages();
  // The toolkit holds back deleteLater deletions when events are sent outside its event loop,
  // unless they are asked for by type. Without this line such widgets would live on between test
  // steps.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DiscardQuit() {
  MSG msg;
  // The filter names WM_QUIT alone, so other waiting messages keep their place; the loop goes on
  // until none is left.
  while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The condition is called repeatedly, and once more when time runs out, so it must stand being
// evaluated several times. A condition that already holds returns true without handling anything.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  // Between looks the thread sleeps until the toolkit has an event for it (a message posted to the thread
  // wakes it so), and at the latest after kLookMs: what the test waits for may also change without an event
  // (another thread's flag, another process, a file, a timer of the thread's queue coming due).
  constexpr qint64 kLookMs = 10;
  QTimer look;
  look.setSingleShot(true);
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return done();
    // The timer is the event that ends the wait below when nothing else arrives. It never sleeps
    // past the deadline: with 5 ms left it is set to 5, not 10.
    look.start(static_cast<int>(std::min(left, kLookMs)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    look.stop();
    PumpMessages();
  }
  return true;
}

QueuedInput::QueuedInput() { ++g_queuingInput; }
// Letting go does not handle the queue; whoever held the input back must call PumpMessages or run
// a loop afterwards.
QueuedInput::~QueuedInput() { --g_queuingInput; }

void MouseDown(HWND hWnd, POINT point, UINT button, UINT keys) {
  // On a press the button is passed both as the cause and as held, because the toolkit's button
  // state includes the button just pressed.
  SendMouse(hWnd, QEvent::MouseButtonPress, point, ButtonOf(button), ButtonsOf(button), keys);
}

void MouseUp(HWND hWnd, POINT point, UINT button, UINT keys) {
  // The held set is empty because the released button no longer counts; a second button still down
  // is not represented.
  SendMouse(hWnd, QEvent::MouseButtonRelease, point, ButtonOf(button), Qt::NoButton, keys);
}

void MouseMove(HWND hWnd, POINT point, UINT buttonsHeld, UINT keys) {
  // A move is caused by no button, so the held ones appear only in the state. Without them a drag
  // would look like a mere hover.
  SendMouse(hWnd, QEvent::MouseMove, point, Qt::NoButton, ButtonsOf(buttonsHeld), keys);
}

void DragControlBar(HWND bar, POINT grip, POINT screenDrop) {
  CPoint drop = screenDrop;
  CWnd* wnd = CWnd::FromHandle(bar);
  if (!wnd) return;
  // The mouse functions take client coordinates, so the screen point is converted once, before the
  // press can start moving the bar.
  wnd->ScreenToClient(&drop);
  MouseDown(bar, grip);
  MouseMove(bar, drop, MK_LBUTTON);
  MouseUp(bar, drop);
  PumpMessages();
}

void DragFloatingFrameEdge(HWND floatingFrame, UINT edge, int delta) {
  RECT client{};
  // A window that cannot report its client area is left alone.
  if (!::GetClientRect(floatingFrame, &client)) return;
  // The sizing strip lies inside the client area along each edge.
  POINT from{client.right / 2, client.bottom / 2}, to{};
  switch (edge) {
    // The points lie just inside the edge, halfway along it. In a client area of 200 by 100,
    // WMSZ_RIGHT starts at (198, 50), and a delta of 30 ends at (228, 50).
    case WMSZ_LEFT: from.x = 1; break;
    case WMSZ_RIGHT: from.x = client.right - 2; break;
    case WMSZ_TOP: from.y = 1; break;
    case WMSZ_BOTTOM: from.y = client.bottom - 2; break;
    default: return;
  }
  to = from;
  // Outwards means a smaller coordinate on the left and top and a larger one on the right and
  // bottom, hence the differing signs.
  if (edge == WMSZ_LEFT) to.x -= delta;
  if (edge == WMSZ_RIGHT) to.x += delta;
  if (edge == WMSZ_TOP) to.y -= delta;
  if (edge == WMSZ_BOTTOM) to.y += delta;
  {
    // The three events must be waiting together: a sizing loop started by the press then finds the
    // move and the release in the queue. Handled one by one, the press could leave that loop
    // without a release to end it.
    QueuedInput queued;
    MouseDown(floatingFrame, from);
    MouseMove(floatingFrame, to, MK_LBUTTON);
    MouseUp(floatingFrame, to);
  }
  PumpMessages();
}

void HoverToolBarButton(HWND bar, int index) {
  auto* toolBar = dynamic_cast<CToolBar*>(CWnd::FromHandle(bar));
  if (!toolBar) return;
  CRect rect;
  toolBar->GetItemRect(index, &rect);
  // An empty rectangle has no point to rest on, so no move is sent.
  if (rect.IsRectEmpty()) return;
  MouseMove(bar, rect.CenterPoint());
}

CString ShownToolTip() {
  using platform::ui::Record;
  for (HWND window : platform::ui::TopLevelWindows()) {
    const auto* rec = Record(window);
    // Tips are found among the top-level windows by class, and the first one whose label is
    // visible supplies the text; a hidden tip keeps its window but is passed over.
    if (!rec || rec->className != TOOLTIPS_CLASS) continue;
    const auto* label = dynamic_cast<const QLabel*>(rec->widget);
    if (label && label->isVisible()) {
      return platform::ui::FromToolkitText(reinterpret_cast<const char16_t*>(label->text().utf16()),
                                           static_cast<int>(label->text().size()));
    }
  }
  return CString();
}

CString MessageBarText(HWND frame) {
  auto* wnd = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(frame));
  // Each step may be missing, the frame or its message bar, and the result is then an empty text.
  CWnd* bar = wnd ? wnd->GetMessageBar() : nullptr;
  CString text;
  if (bar) bar->GetWindowText(text);
  return text;
}

std::vector<CString> StatusPaneTexts(HWND statusBar) {
  std::vector<CString> texts;
  if (!platform::ui::Record(statusBar)) return texts;
  const int parts = static_cast<int>(::SendMessage(statusBar, SB_GETPARTS, 0, 0));
  for (int i = 0; i < parts; ++i) {
    // The length sits in the low word of the answer; the high word carries the drawing style and
    // must not be counted.
    const int length = LOWORD(::SendMessage(statusBar, SB_GETTEXTLENGTH, static_cast<WPARAM>(i), 0));
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    ::SendMessage(statusBar, SB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
    texts.emplace_back(buffer.data(), length);
  }
  return texts;
}

void DragReBarBand(HWND rebar, int band, POINT drop) {
  RECT rect{};
  // A zero answer means there is no such band, and the rectangle would be meaningless.
  if (!::SendMessage(rebar, RB_GETRECT, static_cast<WPARAM>(band), reinterpret_cast<LPARAM>(&rect))) return;
  // The gripper lies at the band's left edge.
  const POINT grip{rect.left + 4, (rect.top + rect.bottom) / 2};
  MouseDown(rebar, grip);
  MouseMove(rebar, drop, MK_LBUTTON);
  MouseUp(rebar, drop);
  PumpMessages();
}

std::vector<BarPlace> BarLayout(HWND frame) {
  std::vector<BarPlace> places;
  auto* wnd = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(frame));
  if (!wnd) return places;
  for (POSITION pos = wnd->m_listControlBars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(wnd->m_listControlBars.GetNext(pos));
    // Dock bars stand in the same list as the bars they hold. They are skipped, as are bars whose
    // window does not exist.
    if (!bar->m_hWnd || bar->IsDockBar()) continue;
    BarPlace place{static_cast<UINT>(bar->GetDlgCtrlID()), CRect(), 0, nullptr, bar->IsWindowVisible() != FALSE};
    bar->GetWindowRect(&place.rect);
    if (bar->IsFloating()) {
      place.floatingFrame = bar->GetDockingFrame()->m_hWnd;
      // A floating bar counts as visible only when its frame is visible too, since hiding the
      // frame leaves the bar's own state unchanged.
      place.visible = place.visible && bar->GetDockingFrame()->IsWindowVisible();
    } else if (bar->m_pDockBar) {
      place.dockBar = static_cast<UINT>(bar->m_pDockBar->GetDlgCtrlID());
    }
    places.push_back(place);
  }
  return places;
}

void DoubleClick(HWND hWnd, POINT point, UINT button) {
  // Gives the order press, release, double-click, release. The first click is handled completely
  // before the second press arrives, unless a QueuedInput holds all of it back.
  Click(hWnd, point, button);
  SendMouse(hWnd, QEvent::MouseButtonDblClick, point, ButtonOf(button), ButtonsOf(button), 0);
  MouseUp(hWnd, point, button);
}

void Click(HWND hWnd, POINT point, UINT button, UINT keys) {
  {
    // A click is one gesture: its release is in the queue with its press, so the queue is handled after
    // both. Handled in between, the button would stay down as long as that takes, and a control that
    // repeats while it is held (a scroll bar's arrow) would repeat on a slow machine.
    QueuedInput together;
    MouseDown(hWnd, point, button, keys);
  }
  // Outside the block on purpose: the inner hold has ended, so this release sets off the handling
  // of both events. Under an outer QueuedInput they go on waiting together.
  MouseUp(hWnd, point, button, keys);
}

void KeyDown(HWND hWnd, UINT vk, LPCSTR text, UINT keys) { SendKey(hWnd, QEvent::KeyPress, vk, text, keys); }

void KeyUp(HWND hWnd, UINT vk, UINT keys) { SendKey(hWnd, QEvent::KeyRelease, vk, nullptr, keys); }

void TypeKey(HWND hWnd, UINT vk, LPCSTR text, UINT keys) {
  // The press is handled before the release is sent, so the key may already have closed the
  // window; KeyUp then finds no widget and does nothing.
  KeyDown(hWnd, vk, text, keys);
  KeyUp(hWnd, vk, keys);
}

void WindowManagerShow(HWND hWnd, int command) {
  platform::ui::WindowRecord* rec = platform::ui::Record(hWnd);
  if (!rec || !rec->widget) return;
  // Commands other than maximise and minimise restore the normal state.
  const Qt::WindowStates state = command == SW_MAXIMIZE ? Qt::WindowMaximized : command == SW_MINIMIZE ? Qt::WindowMinimized
                                                                                                     : Qt::WindowNoState;
  // The window manager's word arrives from the window system, after the fact.
  QWidget* window = platform::ui::OuterWidget(rec);
  // The native window exists only once the widget has been created on the platform; before that
  // there is nothing for a window manager to act on.
  if (!window->windowHandle()) return;
  // Set on the native window and not on the widget, so the change reaches the widget as news from
  // outside, as it does when a user presses the caption's buttons.
  window->windowHandle()->setWindowStates(state);
  HandleInput();
}

BOOL SaveWindowImage(HWND hWnd, LPCSTR utf8Path) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget || !utf8Path) return FALSE;
  // Pending painting is done first, so the file shows the window's current state.
  platform::ui::UpdateWindowTree(hWnd);
  const QPixmap picture = widget->grab();
  return picture.save(QString::fromUtf8(utf8Path), "PNG") ? TRUE : FALSE;
}

WindowPicture GrabWindow(HWND hWnd, bool wholeWindow) {
  WindowPicture picture;
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return picture;
  // The outer widget encloses the client area and the menu bar, so the picture is taller than the
  // client area and its coordinates start at the outer corner.
  if (wholeWindow) widget = platform::ui::OuterWidget(platform::ui::Record(hWnd));
  // The picture shows what the window has painted, its pending painting included.
  platform::ui::UpdateWindowTree(hWnd);
  // This format fixes each pixel at 32 bits, which is what allows a scan line to be read as an
  // array of QRgb below.
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  picture.width = image.width();
  picture.height = image.height();
  picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The two colour types order their bytes differently: opaque red is 0xFFFF0000 as a QRgb and
    // 0x000000FF as a COLORREF, so the components are taken apart and put together again.
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
  }
  return picture;
}

namespace {

// The toolkit's image of the window's top-level window, and where the widget lies in it; null when the
// widget has no such image yet.
QImage* ToolkitImage(HWND hWnd, QRect& part) {
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget || !widget->isVisible()) return nullptr;
  QBackingStore* store = widget->window()->backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  // The cast below holds only for a store backed by a plain image; other kinds of paint device are
  // turned away here.
  if (!device || device->devType() != QInternal::Image) return nullptr;
  // The image covers the whole top-level window, so the widget's place is given in that window's
  // coordinates.
  part = QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  return static_cast<QImage*>(device);
}

}  // namespace

WindowPicture ToolkitPicture(HWND hWnd) {
  WindowPicture picture;
  // Earlier changes are brought to the toolkit's image first. After that the image is only read,
  // which sets this apart from GrabWindow, where the widget paints again.
  PumpMessages();
  QRect part;
  const QImage* image = ToolkitImage(hWnd, part);
  if (!image) return picture;
  // Cuts off what lies outside the image, so the pixel reads stay in range. The size below is that
  // of the cut part and may be smaller than the widget.
  part &= image->rect();
  picture.width = part.width();
  picture.height = part.height();
  // A QRect's bottom and right are its last row and column, so the loops include them: left 10 and
  // width 5 give right 14. An empty part runs no loop.
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) {
      const QRgb pixel = image->pixel(x, y);
      picture.pixels.push_back(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    }
  return picture;
}

void FillToolkitPicture(HWND hWnd, COLORREF colour) {
  // Pending showing must be finished before the fill, or it would paint over the colour later and
  // look like a new repaint.
  PumpMessages();
  QRect part;
  if (QImage* image = ToolkitImage(hWnd, part)) {
    const QRgb pixel = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    part &= image->rect();
    // Writes into the toolkit's image directly and asks for no repaint, so the colour stays until
    // the window shows that part again.
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x) image->setPixel(x, y, pixel);
  }
}

}  // namespace uitest

namespace uitest {

// Qualified so that the platform's function of the same name is called and not this one.
COLORREF ToolBarImagePixel(HWND bar, int x, int y) { return platform::ui::ToolBarImagePixel(bar, x, y); }

WindowCursor CursorOf(HWND hWnd) {
  WindowCursor shown;
  QWidget* widget = platform::ui::WidgetOf(hWnd);
  if (!widget) return shown;
  const QCursor cursor = widget->cursor();
  // Only a bitmap cursor has a picture and a hot spot of its own; for the standard shapes the
  // default answer, with picture false, goes back.
  if (cursor.shape() != Qt::BitmapCursor) return shown;
  shown.picture = true;
  shown.hotSpot = POINT{cursor.hotSpot().x(), cursor.hotSpot().y()};
  shown.size = SIZE{cursor.pixmap().width(), cursor.pixmap().height()};
  return shown;
}

}  // namespace uitest
