// The list view's colours, string widths, column records and column order (listviewmore.cpp), its visible
// page, owner-drawn rows and virtual mode (listviewpage.cpp), hooked into the list view of controlcommon.cpp.
#pragma once

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <memory>

#include "platform/ui/controlcommon.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

// The item data (LPARAM) of a row, on its first column; of a tab, on the tab.
constexpr int kParamRole = Qt::UserRole + 1;
// The image index of a row, on its first column; of a column, on the header item.
constexpr int kItemImageRole = Qt::UserRole + 21;
constexpr int kColumnImageRole = Qt::UserRole + 20;

// Sends WM_NOTIFY with this code to the control's parent, the header's hwndFrom and idFrom filled in;
// the parent's answer.
LRESULT ControlNotify(HWND control, UINT code, NMHDR* header);

// The messages controlcommon.cpp's list view does not handle; sets *handled when it answers one.
LRESULT ListViewMoreProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Applies the extended styles handled here (LVS_EX_HEADERDRAGDROP) after a change.
void ApplyListViewExStyle(QTreeWidget* tree, DWORD exStyle);
// The text background colour set with LVM_SETTEXTBKCOLOR; CLR_NONE when none is drawn.
COLORREF ListViewTextBkColor(const QTreeWidget* tree);
// Stores an inserted column's format and image (LVCF_FMT, LVCF_IMAGE) at `at`, moving those of the columns
// after it along; called after the column was added to the toolkit's header.
void InsertColumnRecord(QTreeWidget* tree, int at, const LVCOLUMN* column);

// The header of a list view, which draws column images and tells of divider drags (listviewimages.cpp).
QHeaderView* NewListHeader(HWND hWnd, QTreeWidget* tree);
// The window of a report view's header, made when first asked for (headerctrl.cpp); null for other views.
HWND ListHeaderWindow(HWND list);
// The list's image list of a kind (LVSIL_NORMAL, LVSIL_SMALL); null when none was set.
HIMAGELIST ListViewImageList(const QTreeWidget* tree, int kind);
// Gives a row the image of that index (LVIF_IMAGE).
void SetItemImage(QTreeWidget* tree, QTreeWidgetItem* item, int image);
// Icon view (LVS_ICON): set up once the list's toolkit widget exists.
void SetUpIconView(HWND hWnd, QTreeWidget* tree);
// Messages of the image lists; sets *handled when it answers one.
LRESULT ListViewImageProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// Messages of the visible page and of virtual lists (listviewpage.cpp); sets *handled when it answers one.
LRESULT ListViewPageProc(HWND hWnd, QTreeWidget* tree, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
bool IsVirtualList(HWND hWnd);
// A virtual list's row count set with LVM_SETITEMCOUNT is kept pending until the view needs it: the list's
// window procedure applies it before any other message, the watch before paints, input and resizing.
void WatchPendingRowCount(HWND hWnd, QTreeWidget* tree);
void ApplyPendingRowCount(HWND hWnd, QTreeWidget* tree);
// A virtual list's cell text from its owner: LVN_GETDISPINFOA, then LVN_GETDISPINFOW when the owner gave
// no narrow text. CopyDisplayText copies it into a caller's buffer of `room` bytes; the bytes copied.
CString AskDisplayText(HWND hWnd, int row, int column);
int CopyDisplayText(HWND hWnd, int row, int column, LPSTR out, int room);

// The rows' height the parent gave for owner-drawn rows (WM_MEASUREITEM); 0 before it was asked.
int MeasuredRowHeight(const QTreeWidget* tree);

// Owner-drawn rows (LVS_OWNERDRAWFIXED): the first cell of a row painted asks the owner to draw the whole
// row (WM_DRAWITEM) on an image, which every cell of that row then shows its part of. Reset() between paints.
class OwnerDrawnRows {
 public:
  void Reset();
  void PaintCell(HWND hWnd, QTreeWidget* tree, QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index);

 private:
  int m_row = -1;
  std::unique_ptr<ItemPaint> m_image;
};

}  // namespace platform::ui
