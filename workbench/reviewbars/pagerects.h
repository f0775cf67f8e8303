// What the trace view's lists of drawn rectangles (annotation tips, read-out texts) share: they keep
// rectangles in the view's page, where only the horizontal extents decide what a redraw or a scroll drops.
#pragma once

#include "platform/base/types.h"

// Whether the rectangle's horizontal extent meets the band's, edges included.
inline bool MeetsHorizontally(const RECT& rect, const RECT& band) { return rect.right >= band.left && rect.left <= band.right; }

// Whether something drawn at the rectangle goes when the view is about to redraw `redraw` and shows
// `visible`: it is drawn again by the redraw, or it has left the view.
inline bool IsRedrawnOrGone(const RECT& rect, const RECT& redraw, const RECT& visible) {
  return MeetsHorizontally(rect, redraw) || !MeetsHorizontally(rect, visible);
}
