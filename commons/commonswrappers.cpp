/*
 * Supplies the run-time class data that DECLARE_DYNAMIC announces in the classes.
 */
#include "commons/commonswrappers.h"

IMPLEMENT_DYNAMIC(CCommonsToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CCommonsBitmap, CBitmap)
IMPLEMENT_DYNAMIC(CCommonsMenu, CMenu)
