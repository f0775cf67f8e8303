// Image lists: a strip of images in a 32-bit bitmap and a monochrome mask strip of the same layout.
#include "platform/ui/imagelist.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/resource.h"
#include "platform/ui/internal/iconinternal.h"

// Keeps equally sized images side by side in one bitmap strip, with an optional mask strip whose
// columns match, so image i starts at column i * cx in both. Pixels enter through AddPixels, which
// calls Reserve for room and blacks out the background where there is a mask; Draw relies on that
// black when it ANDs the mask and ORs the image. Growing replaces both bitmaps, so surfaces and
// handles obtained earlier are stale afterwards. Slots from count up to capacity hold no valid
// image.
struct QmImageList {
  int cx = 0;
  int cy = 0;
  // Of these flags just ILC_MASK has an effect here: it decides whether a mask strip exists.
  UINT flags = 0;
  // Must be at least 1, or the growing loop in Reserve would never end. Create sees to that.
  int grow = 1;
  // Counted in images, not pixels.
  int capacity = 0;
  int count = 0;
  // Read by Draw on lists with a mask; it is never written into the stored pixels.
  COLORREF background = CLR_NONE;
  HBITMAP image = nullptr;  // capacity * cx wide; the background's pixels are black where there is a mask
  HBITMAP mask = nullptr;   // monochrome, white where the background shows; only with ILC_MASK
};

namespace {

// The surface still belongs to the bitmap handle, so the pointer must not be kept past a
// DeleteObject of that handle. Null means the handle is not a bitmap.
platform::ui::Surface* SurfaceOf(HBITMAP bitmap) {
  platform::ui::detail::GdiObjectData* data = platform::ui::detail::Lookup(bitmap);
  if (!data || data->type != OBJ_BITMAP) return nullptr;
  data->bitmap->PullDib();
  return data->bitmap.get();
}

// Makes room for `needed` images, growing by the list's growth count; the images kept stay in place.
void Reserve(QmImageList& list, int needed) {
  if (needed <= list.capacity && list.image) return;
  // A new list has room for as many as asked; a full one grows by steps of its growth count.
  int capacity = list.image ? list.capacity : needed;
  while (capacity < needed) capacity += list.grow;
  // With room for 4, a growth count of 4 and 9 images needed, the capacity goes 4, 8, 12, and the
  // new strip is 12 * cx wide.
  const HBITMAP image = CreateBitmap(capacity * list.cx, list.cy, 1, 32, nullptr);
  const HBITMAP mask = (list.flags & ILC_MASK) ? CreateBitmap(capacity * list.cx, list.cy, 1, 1, nullptr) : nullptr;
  if (list.image) {
    platform::ui::Surface* from = SurfaceOf(list.image);
    platform::ui::Surface* to = SurfaceOf(image);
    // Whole rows of the old, narrower strip are copied to the left end of the new one, so each
    // image keeps its index.
    for (int y = 0; y < list.cy; ++y) std::copy(from->Row(y), from->Row(y) + from->width, to->Row(y));
    if (mask) {
      from = SurfaceOf(list.mask);
      to = SurfaceOf(mask);
      for (int y = 0; y < list.cy; ++y) std::copy(from->Row(y), from->Row(y) + from->width, to->Row(y));
    }
    // The old strips go only after their pixels have been copied.
    DeleteObject(list.image);
    if (list.mask) DeleteObject(list.mask);
  }
  list.image = image;
  list.mask = mask;
  list.capacity = capacity;
}

}  // namespace

namespace platform::ui {

// Cuts one image out as a separate picture, with alpha 0 where the mask is white. Without a mask
// it is fully opaque, and a bad index gives a null image.
QImage ImageListImage(HIMAGELIST list, int index) {
  if (!list || index < 0 || index >= list->count || !list->image) return QImage();
  const Surface* image = SurfaceOf(list->image);
  const Surface* mask = list->mask ? SurfaceOf(list->mask) : nullptr;
  if (!image) return QImage();
  QImage out(list->cx, list->cy, QImage::Format_ARGB32);
  for (int y = 0; y < list->cy; ++y) {
    const uint32_t* colours = image->Row(y) + index * list->cx;
    const uint32_t* background = mask ? mask->Row(y) + index * list->cx : nullptr;
    for (int x = 0; x < list->cx; ++x) {
      const bool through = background && (background[x] & 0xFFFFFF) != 0;
      out.setPixel(x, y, through ? 0u : 0xFF000000u | (colours[x] & 0xFFFFFF));
    }
  }
  return out;
}

}  // namespace platform::ui

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  // Checked before the old list is deleted, so bad arguments leave the present list as it was.
  if (cx <= 0 || cy <= 0 || nInitial < 0) return FALSE;
  DeleteImageList();
  auto* list = new QmImageList;
  list->cx = cx;
  list->cy = cy;
  list->flags = nFlags;
  list->grow = std::max(nGrow, 1);
  // Room for one image is made even when none is asked for, so the colour strip is requested as
  // soon as the list exists.
  Reserve(*list, std::max(nInitial, 1));
  m_hImageList = list;
  return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
  CBitmap bitmap;
  BITMAP size{};
  if (cx <= 0 || !bitmap.LoadBitmap(lpszBitmapID) || !bitmap.GetBitmap(&size)) return FALSE;
  // A 70 pixel wide bitmap cut at 16 gives 4 images and the last 6 columns are dropped. One
  // narrower than cx still counts as one image.
  const int images = std::max(size.bmWidth / cx, 1);
  // A mask is kept only if there is a background colour to find. The capacity equals the number of
  // images, so the Add below does not have to grow the list.
  if (!Create(cx, size.bmHeight, crMask == CLR_NONE ? ILC_COLOR : ILC_MASK, images, nGrow)) return FALSE;
  return Add(&bitmap, crMask) >= 0;
}

BOOL CImageList::DeleteImageList() {
  // May be called repeatedly: the handle is cleared at the end, and a second call just returns
  // FALSE.
  if (!m_hImageList) return FALSE;
  DeleteObject(m_hImageList->image);
  if (m_hImageList->mask) DeleteObject(m_hImageList->mask);
  delete m_hImageList;
  m_hImageList = nullptr;
  return TRUE;
}

int CImageList::GetImageCount() const { return m_hImageList ? m_hImageList->count : 0; }

// Copies the images of `image` into the list from index replaceAt (-1: after the last), with the mask from
// `mask`, or else from the pixels of maskColour (CLR_NONE: every pixel is drawn).
int CImageList::AddPixels(HBITMAP image, HBITMAP mask, COLORREF maskColour, int replaceAt) {
  QmImageList* list = m_hImageList;
  platform::ui::Surface* source = SurfaceOf(image);
  // A bitmap higher than the list's images is accepted, and its lower rows are ignored.
  if (!list || !source || source->height < list->cy) return -1;
  const platform::ui::Surface* maskSource = mask ? SurfaceOf(mask) : nullptr;
  if (mask && (!maskSource || maskSource->width < source->width || maskSource->height < list->cy)) return -1;
  // Replacing takes only the leftmost image of the bitmap, however wide it is.
  const int images = replaceAt >= 0 ? 1 : std::max(source->width / list->cx, 1);
  const int first = replaceAt >= 0 ? replaceAt : list->count;
  if (replaceAt >= list->count) return -1;
  // Must come before the list's surfaces are fetched, since growing deletes the bitmaps they
  // belong to.
  Reserve(*list, first + images);
  platform::ui::Surface* to = SurfaceOf(list->image);
  platform::ui::Surface* toMask = list->mask ? SurfaceOf(list->mask) : nullptr;
  // A COLORREF has red in the low byte while the surface has blue there, so the two are swapped:
  // RGB(255, 0, 128) is 0x8000FF as a COLORREF and 0xFF0080 as a pixel.
  const uint32_t key = ((maskColour & 0xFF) << 16) | (maskColour & 0xFF00) | ((maskColour >> 16) & 0xFF);
  for (int i = 0; i < images; ++i) {
    for (int y = 0; y < list->cy; ++y) {
      for (int x = 0; x < list->cx; ++x) {
        const int sx = i * list->cx + x;
        // A source narrower than one image is padded with black: 10 columns in a 16 wide list
        // leave columns 10 to 15 at 0.
        const uint32_t pixel = sx < source->width ? source->Row(y)[sx] & 0xFFFFFF : 0;
        const bool background = maskSource ? sx < maskSource->width && (maskSource->Row(y)[sx] & 0xFFFFFF) != 0
                                           : maskColour != CLR_NONE && pixel == key;
        const int dx = (first + i) * list->cx + x;
        // Where the background shows, the image is black, so that it can be ORed over the masked screen.
        to->Row(y)[dx] = background && toMask ? 0 : pixel;
        if (toMask) toMask->Row(y)[dx] = background ? 0xFFFFFF : 0;
      }
    }
  }
  // Replacing leaves the count alone. Appending raises it once the pixels are in place.
  if (replaceAt < 0) list->count += images;
  return first;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  if (!pbmImage) return -1;
  return AddPixels(static_cast<HBITMAP>(pbmImage->m_hObject), pbmMask ? static_cast<HBITMAP>(pbmMask->m_hObject) : nullptr,
                   CLR_NONE, -1);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return pbmImage ? AddPixels(static_cast<HBITMAP>(pbmImage->m_hObject), nullptr, crMask, -1) : -1;
}

int CImageList::AddIcon(HICON icon, int replaceAt) {
  ICONINFO info{};
  // The list is tested first, because GetIconInfo creates two bitmaps that this method then has to
  // delete, whether or not AddPixels succeeds.
  if (!m_hImageList || !GetIconInfo(icon, &info)) return -1;
  const int index = AddPixels(info.hbmColor, info.hbmMask, CLR_NONE, replaceAt);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return index;
}

int CImageList::Add(HICON hIcon) { return AddIcon(hIcon, -1); }

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  // AddPixels reads -1 as "append", so negative indices are stopped here.
  if (!pbmImage || nImage < 0) return FALSE;
  return AddPixels(static_cast<HBITMAP>(pbmImage->m_hObject), pbmMask ? static_cast<HBITMAP>(pbmMask->m_hObject) : nullptr,
                   CLR_NONE, nImage) >= 0;
}

int CImageList::Replace(int nImage, HICON hIcon) { return nImage < -1 ? -1 : AddIcon(hIcon, nImage); }

BOOL CImageList::Remove(int nImage) {
  QmImageList* list = m_hImageList;
  if (!list || nImage < -1 || nImage >= list->count) return FALSE;
  if (nImage == -1) {
    // Just the count is reset. The strips and their capacity stay for the images added next.
    list->count = 0;
    return TRUE;
  }
  // The images after it move one place to the left.
  for (HBITMAP strip : {list->image, list->mask}) {
    platform::ui::Surface* s = strip ? SurfaceOf(strip) : nullptr;
    if (!s) continue;
    for (int y = 0; y < list->cy; ++y) {
      uint32_t* row = s->Row(y);
      // Removing image 1 of 4 at a width of 16 moves columns 32 to 63 to 16 to 47. The ranges
      // overlap, which std::copy allows because the target starts before the source. Later images
      // drop one index, and the freed last slot keeps its old pixels.
      std::copy(row + (nImage + 1) * list->cx, row + list->count * list->cx, row + nImage * list->cx);
    }
  }
  --list->count;
  return TRUE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  QmImageList* list = m_hImageList;
  if (!list || !pDC || nImage < 0 || nImage >= list->count) return FALSE;
  CDC source;
  if (!source.CreateCompatibleDC(pDC)) return FALSE;
  const int x = nImage * list->cx;
  HGDIOBJ old = SelectObject(source.GetSafeHdc(), list->image);
  // Without a mask the style has no influence: the image is copied as an opaque rectangle.
  if (!list->mask) {
    pDC->BitBlt(pt.x, pt.y, list->cx, list->cy, &source, x, 0, SRCCOPY);
  } else {
    // Filling comes before the mask is applied, so the background colour is what shows through the
    // white parts of the mask.
    if ((nStyle & (ILD_TRANSPARENT | ILD_MASK)) == 0 && list->background != CLR_NONE) {
      pDC->FillSolidRect(pt.x, pt.y, list->cx, list->cy, list->background);
    }
    // The monochrome mask reaches the colour context as black and white only with these colours.
    const COLORREF text = pDC->SetTextColor(RGB(0, 0, 0));
    const COLORREF back = pDC->SetBkColor(RGB(255, 255, 255));
    SelectObject(source.GetSafeHdc(), list->mask);
    if (nStyle & ILD_MASK) {
      pDC->BitBlt(pt.x, pt.y, list->cx, list->cy, &source, x, 0, SRCCOPY);
    } else {
      // AND blacks out the image's shape and keeps the rest; the OR below then adds the colours.
      // It leaves the surroundings alone because AddPixels stored black there.
      pDC->BitBlt(pt.x, pt.y, list->cx, list->cy, &source, x, 0, SRCAND);
      SelectObject(source.GetSafeHdc(), list->image);
      pDC->BitBlt(pt.x, pt.y, list->cx, list->cy, &source, x, 0, SRCPAINT);
    }
    pDC->SetTextColor(text);
    pDC->SetBkColor(back);
  }
  // A bitmap can be selected into one context at a time, so the strip is released here for the
  // next drawing or for deletion.
  SelectObject(source.GetSafeHdc(), old);
  return TRUE;
}

// For image 2 at a width of 16 the rectangle runs from 32 to 48. The bitmap handles remain the
// list's own and change when it grows, so they should be asked for again after adding.
BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
  const QmImageList* list = m_hImageList;
  if (!list || !pImageInfo || nImage < 0 || nImage >= list->count) return FALSE;
  *pImageInfo = IMAGEINFO{list->image, list->mask, 0, 0, RECT{nImage * list->cx, 0, (nImage + 1) * list->cx, list->cy}};
  return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF cr) {
  // CLR_NONE is returned here and also when a list has no background colour, so the result does
  // not tell the two cases apart.
  if (!m_hImageList) return CLR_NONE;
  const COLORREF previous = m_hImageList->background;
  m_hImageList->background = cr;
  return previous;
}

COLORREF CImageList::GetBkColor() const { return m_hImageList ? m_hImageList->background : CLR_NONE; }
