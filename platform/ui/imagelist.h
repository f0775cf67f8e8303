// Image lists: images of one size kept side by side in one colour bitmap with a monochrome mask beside it,
// made from bitmap resources or added one by one, and drawn through their mask. The list's bitmaps grow
// by the list's growth count whenever an added image finds no room.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/icon.h"

struct QmImageList;
typedef QmImageList* HIMAGELIST;

#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK 0x0010
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

struct IMAGEINFO {
  HBITMAP hbmImage;  // the list's colour bitmap (owned by the list)
  HBITMAP hbmMask;   // the list's monochrome mask, white where the background shows; null without ILC_MASK
  int Unused1;
  int Unused2;
  RECT rcImage;  // the image's place in both bitmaps
};

class CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // An empty list of cx x cy images with room for `initial` of them. ILC_MASK keeps a mask; the colour
  // depth flags are accepted, the images are kept at 32 bits.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // A list of the images of a bitmap resource of the current resource module, each cx pixels wide and as
  // high as the bitmap, side by side from the left; pixels of crMask are the background (CLR_NONE: none).
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL DeleteImageList();
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }

  int GetImageCount() const;
  // Adds the bitmap's images (as many as its width holds, at least one); the mask bitmap, or the pixels
  // of crMask, say where the background shows. Returns the index of the first one added, -1 on failure.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int Add(HICON hIcon);
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  int Replace(int nImage, HICON hIcon);  // -1 adds it
  // Removes one image, or all for -1.
  BOOL Remove(int nImage);
  // ILD_TRANSPARENT draws through the mask; ILD_NORMAL fills the background with the list's background
  // colour first, unless that is CLR_NONE (the default), when it draws as ILD_TRANSPARENT. ILD_MASK draws
  // the mask alone. Lists without a mask copy the image.
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;

 private:
  int AddPixels(HBITMAP image, HBITMAP mask, COLORREF maskColour, int replaceAt);
  int AddIcon(HICON icon, int replaceAt);
  HIMAGELIST m_hImageList = nullptr;
};
