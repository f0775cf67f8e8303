// The list view's colours, string widths, column records and column order (listviewmore.cpp), hooked into
// the list view of controlcommon.cpp.
#pragma once

#include <QTreeWidget>

#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

// The messages controlcommon.cpp's list view does not handle; sets *handled when it answers one.
LRESULT ListViewMoreProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Applies the extended styles handled here (LVS_EX_HEADERDRAGDROP) after a change.
void ApplyListViewExStyle(QTreeWidget* tree, DWORD exStyle);
// The text background colour set with LVM_SETTEXTBKCOLOR; CLR_NONE when none is drawn.
COLORREF ListViewTextBkColor(const QTreeWidget* tree);

}  // namespace platform::ui
