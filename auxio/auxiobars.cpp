/*
 * Loads dialog bars, tool bars, menus and bitmaps out of Auxio's module by two routes. The bars
 * check that their resource exists, then run the framework's loader under a CResourceModuleScope,
 * since that loader takes no module argument. The menu and bitmap classes pass Auxio's handle
 * straight to the platform call and attach the handle it returns.
 */
#include "auxio/auxiobars.h"

#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"
#include "auxio/auxiomodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CAuxioDialogBar, CDialogBar)
IMPLEMENT_DYNAMIC(CAuxioToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CAuxioMenu, CMenu)
IMPLEMENT_DYNAMIC(CAuxioBitmap, CBitmap)

BOOL CAuxioDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  KVT_ASSERT(pParentWnd != nullptr && lpszTemplateName != nullptr, "Auxio");
  if (!pParentWnd || !lpszTemplateName) return FALSE;
  const bool found = FindResource(AuxioGetLibInstance(), lpszTemplateName, RT_DIALOG) != nullptr;
  KVT_ASSERT(found, "Auxio");
  if (!found) return FALSE;
  CResourceModuleScope scope(AuxioGetLibInstance());
  return CDialogBar::Create(pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CAuxioToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "Auxio");
  if (!lpszResourceName) return FALSE;
  const int version = ToolBarResourceVersion(AuxioGetLibInstance(), lpszResourceName);
  // A negative version fails quietly; a version such as 0 or 2 fails too, but raises the assertion
  // below first.
  if (version < 0) return FALSE;
  KVT_ASSERT(version == 1, "Auxio");
  if (version != 1) return FALSE;
  CResourceModuleScope scope(AuxioGetLibInstance());
  // LoadBitmap is this class's own and opens a nested scope. When the bitmap is missing the result
  // is FALSE although the buttons are already loaded.
  return CToolBar::LoadToolBar(lpszResourceName) && LoadBitmap(lpszResourceName);
}

BOOL CAuxioToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "Auxio");
  if (!lpszResourceName || !FindResource(AuxioGetLibInstance(), lpszResourceName, RT_BITMAP)) return FALSE;
  CResourceModuleScope scope(AuxioGetLibInstance());
  return CToolBar::LoadBitmap(lpszResourceName);
}

BOOL CAuxioMenu::LoadMenu(LPCSTR lpszResourceName) {
  return Attach(::LoadMenu(AuxioGetLibInstance(), lpszResourceName));
}

BOOL CAuxioBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Attach(::LoadBitmap(AuxioGetLibInstance(), lpszResourceName));
}

BOOL CAuxioBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, LPCOLORMAP lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(AuxioGetLibInstance(), nIDBitmap, nFlags, lpColorMap, nMapSize));
}
