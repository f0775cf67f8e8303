// The list box's further features (listboxmore.cpp), hooked into the LISTBOX class of controls.cpp: column
// layout, horizontal extent, tab stops, range selection, geometry queries and the check boxes of a check
// list box.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

// Private messages of the LISTBOX class that CCheckListBox sends (below WM_MOUSEFIRST, above the LB_*).
constexpr UINT kLbSetCheckStyle = 0x01F0;  // wParam: BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE or BS_AUTO3STATE
constexpr UINT kLbGetCheckStyle = 0x01F1;
constexpr UINT kLbSetCheck = 0x01F2;    // wParam: row, lParam: 0, 1 or 2; answers LB_ERR for a row outside
constexpr UINT kLbGetCheck = 0x01F3;    // wParam: row; answers the check or LB_ERR
constexpr UINT kLbEnableRow = 0x01F4;   // wParam: row, lParam: enabled
constexpr UINT kLbIsRowEnabled = 0x01F5;
// The width in pixels of the check box in front of each row, margins included.
constexpr int kCheckBoxWidth = 15;

// What list and combo box items keep besides their text: the owner's item data, and the height of an
// owner-drawn item; a box with fixed owner-drawn items keeps their height in a property.
constexpr int kItemDataRole = Qt::UserRole + 1;
constexpr int kItemHeightRole = Qt::UserRole + 2;
constexpr const char* kFixedHeightProperty = "qmItemHeight";
// Set while the left button, pressed on a row of a box that notifies, is down: the selection that the press
// changes is told once, when the button goes up (as the system's list box tells every click on a row).
constexpr const char* kClickingProperty = "qmClickingRow";

// Programmatic selection changes do not notify: the list box's classData marks them while they run.
struct QuietChange {
  explicit QuietChange(WindowRecord* rec) : m_rec(rec) { m_rec->classData = this; }
  ~QuietChange() { m_rec->classData = nullptr; }
  QuietChange(const QuietChange&) = delete;
  QuietChange& operator=(const QuietChange&) = delete;
  WindowRecord* m_rec;
};

// The height of a box's fixed owner-drawn items (LBS_OWNERDRAWFIXED, CBS_OWNERDRAWFIXED), asked of its
// parent once (WM_MEASUREITEM) and kept, or given by LB_SETITEMHEIGHT; 0 for other boxes.
int FixedOwnerDrawnHeight(HWND hWnd, QObject* widget);

// The toolkit widget of a list box of the style (a multi-column box's columns hold as many rows as its
// client area's height does, as the system's).
QListWidget* NewListBoxWidget(DWORD style, QWidget* parent);

// Called once the toolkit widget of a list box exists: applies the styles handled here.
void SetUpListBox(HWND hWnd, QListWidget* list);
// A list box's scroll bars as GetScrollInfo reports them (the view's own bars); false for other windows.
bool ListBoxScrollInfo(HWND hWnd, int nBar, SCROLLINFO* info);
// The messages controls.cpp's list box does not handle; sets *handled when it answers one. WM_HSCROLL moves
// the view as the system's list box does.
LRESULT ListBoxMoreProc(HWND hWnd, QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// The combo box's further features (comboboxmore.cpp), hooked into the COMBOBOX class of controls.cpp:
// drop-down notifications, the dropped list's size, item heights, upper-case texts and the owner-drawn
// selection field. NewComboBox makes the toolkit widget, SetUpComboBox wires it once it is the window's.
QComboBox* NewComboBox(HWND hWnd, QWidget* parent);
void SetUpComboBox(HWND hWnd, QComboBox* combo);
LRESULT ComboBoxMoreProc(HWND hWnd, QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// A text as the combo box keeps it (upper case with CBS_UPPERCASE).
CString ComboText(const WindowRecord* rec, CString text);
// The height a drop-down combo box was given beyond its selection field: its dropped list's height.
void NoteDroppedListHeight(QWidget* combo, int height);

// The edit field of a drop-down (or simple) combo box is a window of its own, made with the box (at its
// WM_CREATE) as its first child: class "Edit", id 1001, its widget the box's line edit, which stays the
// box's. The keys of the box go to the field, and the focus given to the box goes to the field.
constexpr UINT kComboEditId = 1001;
// The box's edit field window; null for other windows and for a box without a field.
HWND ComboEditWindow(HWND combo);
// The box whose edit field the window is; null for other windows.
HWND ComboOfEditWindow(HWND edit);
// Inside the EDIT class's widget maker: the box's line edit when the window being made is a box's field
// (taken once), else null.
QLineEdit* TakeAdoptedComboEdit();
// The box's messages about its field and the focus (WM_CREATE, WM_SETFOCUS, WM_KILLFOCUS, CB_GETEDITSEL,
// CB_SETEDITSEL); sets *handled for those.
LRESULT ComboFieldProc(HWND hWnd, QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace platform::ui
