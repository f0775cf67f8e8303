// What the plot windows' printing shares: screen pixels measured on the printer, and the pages of a run
// of items.
#pragma once

#include "platform/ui/dc.h"

// A device capability of the printer a print context prints for (its attribute context).
int PrinterCaps(CDC* printer, int index);
// Screen pixels as printer pixels of the same length: trunc(printer per inch x pixels / screen per inch),
// vertically or horizontally.
UINT ScreenToPrinter(CDC* printer, int screenPerInch, UINT pixels, BOOL vertical);
// The pages that `total` items take at `perPage` a page (0 without an item a page).
UINT PageCount(UINT total, UINT perPage);
// The items on page `page` (from 1): perPage but on a last page that is not full.
UINT ItemsOnPage(UINT perPage, UINT total, UINT page);

// The pages of a print job of `total` items: all of them on one page, or perPage a page.
UINT JobPages(UINT total, UINT perPage, bool onePage);
// Page `page` (from 1) of such a job whose items start at the value `first`, `step` apart: the value of its
// first item, the items a page holds and the items on it. FALSE when the job prints no such page.
struct PageSlice {
  double first = 0.0;
  UINT perPage = 0;
  UINT items = 0;
};
bool SliceOfJob(double first, double step, UINT total, UINT perPage, bool onePage, UINT page, PageSlice& slice);
