// The header window of a report list view. The toolkit's list keeps its header widget itself; the window
// made here stands for that widget (it has a handle, a place among the list's children and the header
// messages) but leaves the widget to the list, which deletes it.
#include "platform/ui/headerctrl.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/internal/listviewinternal.h"
#include "platform/ui/internal/windowinternal.h"

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

namespace platform::ui {

namespace {

// Made only by ListHeaderWindow, inside a list view's widget: the widget is the list's header.
QWidget* AdoptHeader(HWND, QWidget* parent) {
  auto* tree = qobject_cast<QTreeWidget*>(parent);
  return tree ? tree->header() : nullptr;
}

QTreeWidget* ListOf(HWND header) {
  const WindowRecord* rec = Record(header);
  return rec ? qobject_cast<QTreeWidget*>(WidgetOf(rec->parent)) : nullptr;
}

int HitTest(QHeaderView* header, HDHITTESTINFO* info) {
  info->iItem = -1;
  const int x = info->pt.x, y = info->pt.y;
  if (x < 0 || y < 0 || y >= header->height()) {
    info->flags = x < 0 ? HHT_TOLEFT : HHT_NOWHERE;
    return -1;
  }
  const int logical = header->logicalIndexAt(x);
  if (logical < 0) {
    info->flags = x >= header->length() - header->offset() ? HHT_TORIGHT : HHT_NOWHERE;
    return -1;
  }
  // Within a few pixels of an item's right edge the point is on its divider.
  const int right = header->sectionViewportPosition(logical) + header->sectionSize(logical);
  info->flags = right - x <= 3 ? HHT_ONDIVIDER : HHT_ONHEADER;
  info->iItem = logical;
  return logical;
}

LRESULT HeaderProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  QTreeWidget* tree = ListOf(hWnd);
  if (!tree || message < HDM_FIRST || message > HDM_SETORDERARRAY) {
    *handled = false;
    return 0;
  }
  *handled = true;
  QHeaderView* header = tree->header();
  const HWND list = Record(hWnd)->parent;
  const int columns = tree->columnCount();
  const int index = static_cast<int>(wParam);
  switch (message) {
    case HDM_GETITEMCOUNT: return columns;
    case HDM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || index < 0 || index >= columns) return FALSE;
      const int left = header->sectionViewportPosition(index);
      *out = RECT{left, 0, left + header->sectionSize(index), header->height()};
      return TRUE;
    }
    case HDM_GETITEM:
    case HDM_SETITEM: {
      auto* item = reinterpret_cast<HDITEM*>(lParam);
      if (!item || index < 0 || index >= columns) return FALSE;
      // The same record as the list's column, field by field.
      LVCOLUMN column{};
      column.mask = ((item->mask & HDI_WIDTH) ? LVCF_WIDTH : 0) | ((item->mask & HDI_TEXT) ? LVCF_TEXT : 0) |
                    ((item->mask & HDI_FORMAT) ? LVCF_FMT : 0) | ((item->mask & HDI_IMAGE) ? LVCF_IMAGE : 0) |
                    ((item->mask & HDI_ORDER) ? LVCF_ORDER : 0);
      column.cx = item->cxy;
      column.pszText = item->pszText;
      column.cchTextMax = item->cchTextMax;
      column.fmt = item->fmt;
      column.iImage = item->iImage;
      column.iOrder = item->iOrder;
      if (message == HDM_SETITEM) return ::SendMessage(list, LVM_SETCOLUMN, wParam, reinterpret_cast<LPARAM>(&column));
      if (!::SendMessage(list, LVM_GETCOLUMN, wParam, reinterpret_cast<LPARAM>(&column))) return FALSE;
      if (item->mask & HDI_WIDTH) item->cxy = column.cx;
      if (item->mask & HDI_FORMAT) item->fmt = column.fmt | HDF_STRING;
      if (item->mask & HDI_IMAGE) item->iImage = column.iImage;
      if (item->mask & HDI_ORDER) item->iOrder = column.iOrder;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      return info ? HitTest(header, info) : -1;
    }
    case HDM_ORDERTOINDEX: return index >= 0 && index < columns ? header->logicalIndex(index) : index;
    case HDM_GETORDERARRAY: return ::SendMessage(list, LVM_GETCOLUMNORDERARRAY, wParam, lParam);
    case HDM_SETORDERARRAY: return ::SendMessage(list, LVM_SETCOLUMNORDERARRAY, wParam, lParam);
    default: *handled = false; return 0;
  }
}

const WindowClass kHeader{WC_HEADER, &AdoptHeader, &HeaderProc};
const WindowClassRegistrar kRegistrar(&kHeader);

}  // namespace

HWND ListHeaderWindow(HWND list) {
  WindowRecord* rec = Record(list);
  if (!rec) return nullptr;
  for (HWND child : rec->children) {
    if (Record(child)->windowClass == &kHeader) return child;
  }
  auto* tree = qobject_cast<QTreeWidget*>(rec->widget);
  if (!tree || (rec->style & 0x3) != LVS_REPORT) return nullptr;
  const QRect at = tree->header()->geometry();
  const DWORD visible = tree->isHeaderHidden() ? 0 : WS_VISIBLE;
  // The header's own object goes with its window.
  auto* header = new CHeaderCtrl;
  const HWND hWnd = CreateWindowRecord(header, 0, WC_HEADER, nullptr, WS_CHILD | visible,
                                       RECT{at.left(), at.top(), at.right() + 1, at.bottom() + 1}, list, 0, nullptr);
  if (!hWnd) {
    delete header;
    return nullptr;
  }
  Record(hWnd)->ownsWnd = true;
  Record(hWnd)->borrowedWidget = true;
  return hWnd;
}

}  // namespace platform::ui

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  const auto header = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
  return header ? static_cast<CHeaderCtrl*>(CWnd::FromHandle(header)) : nullptr;
}
