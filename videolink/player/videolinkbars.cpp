/*
 * Loads dialog bars, tool bars, bitmaps and menus with the handle from VideolinkGetLibInstance, so
 * the library must have been attached to the process first. The bar classes check their arguments
 * and look the resource up before they call the framework's loader with that handle. The bitmap
 * and menu classes load a handle and leave the result to Attach.
 */
#include "videolink/player/videolinkbars.h"

#include "bedrock/assertion.h"
#include "platform/ui/moduleresources.h"
#include "videolink/player/videolinkmodule.h"

IMPLEMENT_DYNAMIC(CVideolinkDialogBar, CDialogBar)
IMPLEMENT_DYNAMIC(CVideolinkToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CVideolinkBitmap, CBitmap)
IMPLEMENT_DYNAMIC(CVideolinkMenu, CMenu)

namespace {

constexpr char kVideolinkBarsUnit[] = "VideolinkBars";

}  // namespace

BOOL CVideolinkDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  KVT_ASSERT(pParentWnd != nullptr && lpszTemplateName != nullptr, kVideolinkBarsUnit);
  if (!pParentWnd || !lpszTemplateName) return FALSE;
  const HINSTANCE module = VideolinkGetLibInstance();
  // Looked up beforehand so that a missing template is reported, while a bar that cannot be made
  // just gives FALSE. The null test comes first because FindResource with a null module searches
  // the program's own resources.
  const bool found = module && FindResource(module, lpszTemplateName, RT_DIALOG) != nullptr;
  KVT_ASSERT(found, kVideolinkBarsUnit);
  if (!found) return FALSE;
  return CDialogBar::Create(module, pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CVideolinkToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, kVideolinkBarsUnit);
  const HINSTANCE module = VideolinkGetLibInstance();
  if (!lpszResourceName || !module) return FALSE;
  const int version = ToolBarResourceVersion(module, lpszResourceName);
  // A negative version returns FALSE without a report; any other value than 1 is reported first.
  if (version < 0) return FALSE;
  KVT_ASSERT(version == 1, kVideolinkBarsUnit);
  return CToolBar::LoadToolBar(module, lpszResourceName) && LoadBitmap(lpszResourceName);
}

BOOL CVideolinkToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, kVideolinkBarsUnit);
  const HINSTANCE module = VideolinkGetLibInstance();
  if (!lpszResourceName || !module || !FindResource(module, lpszResourceName, RT_BITMAP)) return FALSE;
  return CToolBar::LoadBitmap(module, lpszResourceName);
}

BOOL CVideolinkBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  // The global function needs its :: here, since the member of the same name hides it.
  return Attach(::LoadBitmap(VideolinkGetLibInstance(), lpszResourceName));
}

BOOL CVideolinkBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, LPCOLORMAP lpColorMap, int nMapSize) {
  // The cast keeps the low 16 bits: flags of 0x10002 arrive as 0x0002.
  return Attach(::CreateMappedBitmap(VideolinkGetLibInstance(), nIDBitmap, static_cast<WORD>(nFlags), lpColorMap,
                                     nMapSize));
}

BOOL CVideolinkMenu::LoadMenu(LPCSTR lpszResourceName) {
  return Attach(::LoadMenu(VideolinkGetLibInstance(), lpszResourceName));
}
