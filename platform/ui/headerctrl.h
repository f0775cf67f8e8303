// The header control of a report list view: its column titles as items of their own window.
#pragma once

#include "platform/ui/controlcommon.h"

#define WC_HEADER "SysHeader32"

// The list view's header window (its child with id 0); null for a list that shows no columns.
#define LVM_GETHEADER (LVM_FIRST + 31)

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)

// HDITEM's mask (HDI_WIDTH is the list view's) and format. An item with HDF_IMAGE shows its image of the
// list's small image list left of its title, or right of it with HDF_BITMAP_ON_RIGHT.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_STRING 0x4000

// HDM_HITTEST: the item under a point of the header's client area.
#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800
struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};
typedef HDHITTESTINFO* LPHDHITTESTINFO;

// Items are the list's columns by their index; their order is the order the user sees them in. Titles,
// formats, widths and images are the list's columns' own (LVM_GETCOLUMN/LVM_SETCOLUMN read the same).
class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  int GetItemCount() const { return Int(HDM_GETITEMCOUNT); }
  // The item's rectangle in the header's client coordinates.
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return Int(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
  }
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const {
    return Int(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem));
  }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) {
    return Int(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem));
  }
  // The item shown at that place (0 the leftmost).
  int OrderToIndex(int nOrder) const { return Int(HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder)); }
  BOOL GetOrderArray(LPINT piArray, int iCount) const {
    return Int(HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray));
  }
  BOOL SetOrderArray(int iCount, LPINT piArray) {
    return Int(HDM_SETORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray));
  }
  // The item under the point (-1 when none), with where it lies in pHitTestInfo->flags.
  int HitTest(LPHDHITTESTINFO pHitTestInfo) const {
    return Int(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo));
  }

 private:
  int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};
