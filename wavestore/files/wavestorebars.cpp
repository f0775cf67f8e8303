/*
 * Loads dialog bars, toolbars, menus and bitmaps from Wavestore's own module. Where a base class
 * does the loading, a CResourceModuleScope covers the call; menus and bitmaps instead pass the
 * instance handle to a global function and attach the result. Both ways need the handle stored
 * when the library was attached to the process.
 */
#include "wavestore/files/wavestorebars.h"

#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"
#include "wavestore/files/wavestoremodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CWavestoreDialogBar, CDialogBar)
IMPLEMENT_DYNAMIC(CWavestoreToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CWavestoreMenu, CMenu)
IMPLEMENT_DYNAMIC(CWavestoreBitmap, CBitmap)

BOOL CWavestoreDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  KVT_ASSERT(pParentWnd != nullptr && lpszTemplateName != nullptr, "wavestorebars");
  if (!pParentWnd || !lpszTemplateName) return FALSE;
  CResourceModuleScope scope(WavestoreGetLibInstance());
  return CDialogBar::Create(pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CWavestoreToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "wavestorebars");
  if (!lpszResourceName) return FALSE;
  // A negative version fails quietly; one such as 2 trips the assertion as well.
  const int version = ToolBarResourceVersion(WavestoreGetLibInstance(), lpszResourceName);
  if (version < 0) return FALSE;
  KVT_ASSERT(version == 1, "wavestorebars");
  if (version != 1) return FALSE;
  CResourceModuleScope scope(WavestoreGetLibInstance());
  // The bitmap must bear the same name as the toolbar; without it the result is FALSE although the
  // base class has already loaded its part.
  return CToolBar::LoadToolBar(lpszResourceName) && LoadBitmap(lpszResourceName);
}

BOOL CWavestoreToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "wavestorebars");
  if (!lpszResourceName || !FindResource(WavestoreGetLibInstance(), lpszResourceName, RT_BITMAP)) return FALSE;
  CResourceModuleScope scope(WavestoreGetLibInstance());
  return CToolBar::LoadBitmap(lpszResourceName);
}

BOOL CWavestoreMenu::LoadMenu(LPCSTR lpszResourceName) {
  // Without the :: the name would find this one-argument member.
  return Attach(::LoadMenu(WavestoreGetLibInstance(), lpszResourceName));
}

BOOL CWavestoreBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Attach(::LoadBitmap(WavestoreGetLibInstance(), lpszResourceName));
}

BOOL CWavestoreBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, LPCOLORMAP lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(WavestoreGetLibInstance(), nIDBitmap, nFlags, lpColorMap, nMapSize));
}
