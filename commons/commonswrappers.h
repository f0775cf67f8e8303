// Commons' tool bar, bitmap and menu: the framework's classes under Commons' names, exported for the
// programs that use them. They add nothing: the bitmap deletes its graphics object and the menu destroys
// its menu as their bases do.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"

class CCommonsToolBar : public CToolBar {
  DECLARE_DYNAMIC(CCommonsToolBar)
};

class CCommonsBitmap : public CBitmap {
  DECLARE_DYNAMIC(CCommonsBitmap)
};

class CCommonsMenu : public CMenu {
  DECLARE_DYNAMIC(CCommonsMenu)
};
