/*
 * Converts screen lengths to printer pixels by way of inches and splits a run of items into pages,
 * with JobPages giving the number of pages and SliceOfJob what one of them holds.
 */
#include "workbench/plot/printscale.h"

#include "workbench/plot/saturatingcast.h"

int PrinterCaps(CDC* printer, int index) {
  if (printer->m_hAttribDC && printer->m_hAttribDC != printer->m_hDC)
    return ::GetDeviceCaps(printer->m_hAttribDC, index);
  return printer->GetDeviceCaps(index);
}

UINT ScreenToPrinter(CDC* printer, int screenPerInch, UINT pixels, BOOL vertical) {
  // Without a usable screen resolution the pixel count is returned unscaled, which also avoids a
  // division by zero.
  if (screenPerInch <= 0) return pixels;
  const double inches = static_cast<double>(pixels) / screenPerInch;
  return static_cast<UINT>(SaturatingCast<long long>(PrinterCaps(printer, vertical ? LOGPIXELSY : LOGPIXELSX) * inches));
}

UINT PageCount(UINT total, UINT perPage) {
  if (perPage == 0) return 0;
  return total / perPage + (total % perPage != 0 ? 1 : 0);
}

UINT ItemsOnPage(UINT perPage, UINT total, UINT page) {
  const unsigned long long full = static_cast<unsigned long long>(perPage) * page;
  // With 25 items at 10 a page, page 3 would be full at 30, so it gets 25 - 20 = 5. The wide type
  // keeps the product from wrapping.
  if (total < full) return total - perPage * (page - 1);
  return perPage;
}

UINT JobPages(UINT total, UINT perPage, bool onePage) { return onePage ? 1 : PageCount(total, perPage); }

bool SliceOfJob(double first, double step, UINT total, UINT perPage, bool onePage, UINT page, PageSlice& slice) {
  if (onePage) {
    slice = PageSlice{first, total, total};
    return true;
  }
  if (perPage == 0 || page == 0) return false;
  slice.first = first + static_cast<double>(perPage) * (page - 1) * step;
  slice.perPage = perPage;
  slice.items = ItemsOnPage(perPage, total, page);
  return true;
}
