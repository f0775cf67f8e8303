/*
 * Loads bars, bitmaps and menus by passing Archivist's instance handle to the framework or Windows
 * call, so the program's resources are not searched. The bar classes check their arguments and
 * hand over to their base class, while the bitmap and menu classes attach a freshly loaded handle
 * to the object. A tool bar loads in two steps, first its layout and then the bitmap of the same
 * name.
 */
#include "archivist/storage/archivistbars.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CArchivistDialogBar, CDialogBar)
IMPLEMENT_DYNAMIC(CArchivistToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CArchivistBitmap, CBitmap)
IMPLEMENT_DYNAMIC(CArchivistMenu, CMenu)

namespace {

constexpr char kArchivistBarsUnit[] = "archivistbars";

// The first 16-bit word of a tool-bar resource, its layout version; 0 when the resource is shorter.
WORD ToolBarVersion(HINSTANCE module, HRSRC found) {
  // The size is checked first so that both bytes can be read; they are joined low byte first, so
  // 01 00 gives 1.
  if (SizeofResource(module, found) < 2) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  return bytes ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0;
}

}  // namespace

BOOL CArchivistDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  KVT_ASSERT(pParentWnd != nullptr && lpszTemplateName != nullptr, kArchivistBarsUnit);
  // Tested again because reporting a failed precondition does not by itself leave the function.
  if (!pParentWnd || !lpszTemplateName) return FALSE;
  return CDialogBar::Create(ArchivistGetLibInstance(), pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CArchivistToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, kArchivistBarsUnit);
  const HINSTANCE module = ArchivistGetLibInstance();
  HRSRC found = lpszResourceName && module ? FindResource(module, lpszResourceName, RT_TOOLBAR) : nullptr;
  if (!found) return FALSE;
  KVT_ASSERT(ToolBarVersion(module, found) == 1, kArchivistBarsUnit);
  // The images are loaded only once the layout has been accepted. A missing bitmap makes the
  // result FALSE although the buttons are already set.
  return CToolBar::LoadToolBar(module, lpszResourceName) && LoadBitmap(lpszResourceName);
}

BOOL CArchivistToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, kArchivistBarsUnit);
  const HINSTANCE module = ArchivistGetLibInstance();
  // Looking the bitmap up first turns a missing one into a plain FALSE before the base class is
  // called.
  if (!lpszResourceName || !module || !FindResource(module, lpszResourceName, RT_BITMAP)) return FALSE;
  return CToolBar::LoadBitmap(module, lpszResourceName);
}

BOOL CArchivistBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  // The object owns the attached handle and deletes it when destroyed.
  return Attach(::LoadBitmap(ArchivistGetLibInstance(), lpszResourceName));
}

BOOL CArchivistBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, LPCOLORMAP lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(ArchivistGetLibInstance(), nIDBitmap, static_cast<WORD>(nFlags), lpColorMap,
                                     nMapSize));
}

BOOL CArchivistMenu::LoadMenu(LPCSTR lpszResourceName) {
  return Attach(::LoadMenu(ArchivistGetLibInstance(), lpszResourceName));
}
