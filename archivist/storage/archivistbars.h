// Bars, bitmaps and menus of Archivist: each is made from Archivist's own resources, named explicitly by
// the library's instance handle; the framework's current resource handle is never changed.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/toolbar.h"

class CArchivistDialogBar : public CDialogBar {
  DECLARE_DYNAMIC(CArchivistDialogBar)
 public:
  // A null parent or template name is a failed precondition (reported, FALSE). FALSE when Archivist lacks
  // the template or the bar cannot be made.
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
};

class CArchivistToolBar : public CToolBar {
  DECLARE_DYNAMIC(CArchivistToolBar)
 public:
  // Buttons and sizes from Archivist's tool-bar resource and the images from its bitmap of the same name;
  // FALSE when the resource is missing. A layout version other than 1 is reported as a failed precondition
  // (the bar then stays as it was and the result is FALSE).
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  // The button images from Archivist's bitmap, with the system colours mapped in (and again when they
  // change); FALSE when Archivist has no such bitmap.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
};

class CArchivistBitmap : public CBitmap {
  DECLARE_DYNAMIC(CArchivistBitmap)
 public:
  // Attaches Archivist's bitmap of that name; FALSE when it has none.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // With colours replaced; the flags travel as a 16-bit value.
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, LPCOLORMAP lpColorMap = nullptr, int nMapSize = 0);
};

class CArchivistMenu : public CMenu {
  DECLARE_DYNAMIC(CArchivistMenu)
 public:
  // Attaches Archivist's menu of that name; FALSE when it has none.
  BOOL LoadMenu(LPCSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
};
