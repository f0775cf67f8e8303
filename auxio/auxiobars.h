// Bars and menus of Auxio: their templates, tool bars, images and menus come from Auxio's own
// resources, never from the program's or another library's.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/toolbar.h"

class CAuxioDialogBar : public CDialogBar {
  DECLARE_DYNAMIC(CAuxioDialogBar)
 public:
  // FALSE when the bar cannot be made; a template missing from Auxio is reported as a failed precondition
  // and gives FALSE. The bar's default size is the template's.
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
};

class CAuxioToolBar : public CToolBar {
  DECLARE_DYNAMIC(CAuxioToolBar)
 public:
  // Buttons, sizes and the images of the same name from Auxio's tool bar resource; FALSE when it is
  // missing. A layout version other than 1 is reported as a failed precondition and gives FALSE.
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  // The button images from Auxio's bitmap of that name, with the system colours mapped in; made again
  // from it when the system colours change. FALSE when Auxio has no such bitmap.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
};

class CAuxioMenu : public CMenu {
  DECLARE_DYNAMIC(CAuxioMenu)
 public:
  // Attaches the menu loaded from Auxio; FALSE when it has none of that name.
  BOOL LoadMenu(LPCSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
};

class CAuxioBitmap : public CBitmap {
  DECLARE_DYNAMIC(CAuxioBitmap)
 public:
  // Attach the bitmap loaded from Auxio; FALSE when it has none of that name.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // With colours replaced; without a map the standard button colours are mapped in.
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, LPCOLORMAP lpColorMap = nullptr, int nMapSize = 0);
};
