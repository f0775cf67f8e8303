// Bars, bitmaps and menus of Videolink: each is made from Videolink's own resources, named explicitly by
// the library's instance handle; the framework's current resource handle is never changed.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/toolbar.h"

class CVideolinkDialogBar : public CDialogBar {
  DECLARE_DYNAMIC(CVideolinkDialogBar)
 public:
  // A null parent or template name, or a template Videolink lacks, is a failed precondition (reported,
  // FALSE). FALSE when the bar cannot be made. The bar's default size is the template's.
  BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
  }
};

class CVideolinkToolBar : public CToolBar {
  DECLARE_DYNAMIC(CVideolinkToolBar)
 public:
  // Buttons and sizes (buttons 7 pixels wider and higher than the images) from Videolink's tool bar
  // resource, then the images from its bitmap of the same name; FALSE when the resource is missing, or when
  // the bitmap is (the buttons are set then). A layout version other than 1 is reported as a failed
  // precondition and gives FALSE.
  BOOL LoadToolBar(LPCSTR lpszResourceName);
  BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
  // The button images from Videolink's bitmap, with the system colours mapped in (and again when they
  // change); FALSE when Videolink has no such bitmap.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
};

class CVideolinkBitmap : public CBitmap {
  DECLARE_DYNAMIC(CVideolinkBitmap)
 public:
  // Attaches Videolink's bitmap of that name; FALSE when it has none.
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // With colours replaced; the flags travel as a 16-bit value.
  BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, LPCOLORMAP lpColorMap = nullptr, int nMapSize = 0);
};

class CVideolinkMenu : public CMenu {
  DECLARE_DYNAMIC(CVideolinkMenu)
 public:
  // Attaches Videolink's menu of that name; FALSE when it has none.
  BOOL LoadMenu(LPCSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
};
