// The list box's further features (listboxmore.cpp), hooked into the LISTBOX class of controls.cpp: column
// layout, horizontal extent, tab stops, range selection, geometry queries and the check boxes of a check
// list box.
#pragma once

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

// Programmatic selection changes do not notify: the list box's classData marks them while they run.
struct QuietChange {
  explicit QuietChange(WindowRecord* rec) : m_rec(rec) { m_rec->classData = this; }
  ~QuietChange() { m_rec->classData = nullptr; }
  QuietChange(const QuietChange&) = delete;
  QuietChange& operator=(const QuietChange&) = delete;
  WindowRecord* m_rec;
};

// Called once the toolkit widget of a list box exists: applies the styles handled here.
void SetUpListBox(HWND hWnd, QListWidget* list);
// The messages controls.cpp's list box does not handle; sets *handled when it answers one.
LRESULT ListBoxMoreProc(HWND hWnd, QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace platform::ui
