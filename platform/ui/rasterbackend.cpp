#include "platform/ui/rasterbackend.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <array>
#include <utility>

#include "platform/base/encoding.h"
#include "platform/base/workpool.h"
#include "platform/ui/internal/fontengine.h"
#include "platform/ui/rasterops.h"

namespace platform::ui {

RECT PointsBox(const POINT* points, int count) {
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  return box;
}

std::vector<int> CosmeticPenPattern(int style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

namespace {

// The brush's colour at a device pixel; false where the brush leaves the pixel alone.
bool BrushPixel(const BrushSpec& brush, const DrawState& state, int x, int y, uint32_t& pixel) {
  switch (brush.style) {
    case BS_SOLID: pixel = ToPixel(brush.color); return true;
    case BS_HATCHED: {
      if (HatchBit(brush.hatch, x, y)) {
        pixel = ToPixel(brush.color);
        return true;
      }
      if (state.bkMode != OPAQUE) return false;
      pixel = ToPixel(state.bkColor);
      return true;
    }
    case BS_PATTERN: {
      const Surface* p = brush.pattern.get();
      if (!p || p->width <= 0 || p->height <= 0) return false;
      const uint32_t v = p->Row(((y % p->height) + p->height) % p->height)[((x % p->width) + p->width) % p->width];
      if (p->bitsPixel == 1)
        pixel = ToPixel((v & 0xFFFFFF) ? state.bkColor : state.textColor);
      else
        pixel = v & 0xFFFFFF;
      return true;
    }
    default: return false;
  }
}

// How far outside the bitmap a line may reach before it is cut: far enough that cut lines keep the
// pixels of the uncut ones wherever they are visible, near enough that nothing is walked in vain.
const int kFar = 4096;

// Whether the pixel lies inside the rectangle.
bool Inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Cuts the segment from `from` to `to` to `limit` (Liang-Barsky); advances the dash pattern state over
// the pixels cut away at the start. False when nothing of it is inside.
bool ClipSegment(const RECT& limit, POINT& from, POINT& to, const std::vector<int>& pattern, size_t& run, int& left) {
  if (Inside(limit, from) && Inside(limit, to)) return true;
  const double x0 = from.x, y0 = from.y, dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - limit.left, limit.right - 1 - x0, y0 - limit.top, limit.bottom - 1 - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const double steps = std::max(std::fabs(dx), std::fabs(dy));
  if (!pattern.empty() && t0 > 0) {
    int64_t skip = static_cast<int64_t>(std::llround(steps * t0));
    int64_t period = 0;
    for (int r : pattern) period += r;
    skip %= period;
    while (skip > 0) {
      const int n = static_cast<int>(std::min<int64_t>(skip, left));
      left -= n;
      skip -= n;
      if (left == 0) {
        run = (run + 1) % pattern.size();
        left = pattern[run];
      }
    }
  }
  const POINT a{static_cast<LONG>(std::lround(x0 + dx * t0)), static_cast<LONG>(std::lround(y0 + dy * t0))};
  const POINT b{static_cast<LONG>(std::lround(x0 + dx * t1)), static_cast<LONG>(std::lround(y0 + dy * t1))};
  // A kept end point is still left out; a cut one lies outside the bitmap, so drawing it is harmless.
  const bool endCut = t1 < 1;
  from = a;
  to = b;
  if (endCut) {
    to.x += dx > 0 ? 1 : dx < 0 ? -1 : 0;
    to.y += dy > 0 ? 1 : dy < 0 ? -1 : 0;
  }
  return true;
}

// Bresenham's walk along the major axis (x when Wide), the minor one as the error term says: plot(x, y) for
// each of `major` pixels. The axes are chosen at compile time so that both coordinates stay in registers.
template <bool Wide, class Plot>
inline void Walk(int x, int y, int major, int minor, int majorStep, int minorStep, Plot& plot) {
  int err = 2 * minor - major;
  for (int k = 0; k < major; ++k) {
    plot(x, y);
    if (err > 0) {
      (Wide ? y : x) += minorStep;
      err -= 2 * major;
    }
    err += 2 * minor;
    (Wide ? x : y) += majorStep;
  }
}

// Bresenham's line from `from` up to, not including, `to`: plot(x, y) for each pixel in order.
template <class Plot>
inline void Bresenham(POINT from, POINT to, Plot&& plot) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  if (dx >= dy)
    Walk<true>(from.x, from.y, dx, dy, sx, sy, plot);
  else
    Walk<false>(from.x, from.y, dy, dx, sy, sx, plot);
}

// Bresenham's line as above in one colour, only its pixels inside `clip` (within the bitmap) written. It
// walks only the steps whose pixels lie inside, found without walking there: after k steps along the major
// axis of length n the minor axis of length m has stepped (2 m k + n - 1) / (2 n) times, so the first step
// after which it has stepped t times is the least k with 2 m k >= 2 n t - n + 1, and the error term follows
// from the steps taken. A long line so costs a band of rows, or of columns, only its pixels in the band.
void SolidLine(Surface& surface, POINT from, POINT to, uint32_t color, const RECT& clip) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  // The major axis (x when the line is at least as wide as high) and the minor one: lengths, positions,
  // steps, the clip's limits along each and the bytes of a step in the bitmap.
  const bool wide = dx >= dy;
  const int major = wide ? dx : dy, minor = wide ? dy : dx;
  const int majorStep = wide ? sx : sy, minorStep = wide ? sy : sx;
  const int majorLow = wide ? clip.left : clip.top, majorHigh = wide ? clip.right : clip.bottom;
  const int minorLow = wide ? clip.top : clip.left, minorHigh = wide ? clip.bottom : clip.right;
  const ptrdiff_t xBytes = sx * static_cast<ptrdiff_t>(sizeof(uint32_t)), yBytes = sy * surface.stride;
  const ptrdiff_t majorBytes = wide ? xBytes : yBytes, minorBytes = wide ? yBytes : xBytes;
  const int majorFrom = wide ? from.x : from.y, minorFrom = wide ? from.y : from.x;
  // The steps k whose major coordinate majorFrom + k * majorStep lies inside the clip: [first, end).
  long long first = majorStep > 0 ? std::max(0, majorLow - majorFrom) : std::max(0, majorFrom - majorHigh + 1);
  long long end = majorStep > 0 ? std::min(major, majorHigh - majorFrom) : std::min(major, majorFrom - majorLow + 1);
  // The first step after which the minor axis has stepped `moves` times (none needed: 0; never: the line's
  // length).
  const auto stepOf = [major, minor](long long moves) -> long long {
    if (moves <= 0) return 0;
    if (minor == 0) return major;
    const long long need = 2LL * major * moves - major + 1;
    return std::min<long long>(major, (need + 2LL * minor - 1) / (2LL * minor));
  };
  // The minor axis enters the clip after stepping `in` times and leaves it after `out` times.
  const long long in = minorStep > 0 ? minorLow - minorFrom : minorFrom - minorHigh + 1;
  const long long out = minorStep > 0 ? minorHigh - minorFrom : minorFrom - minorLow + 1;
  first = std::max(first, stepOf(in));
  end = std::min(end, stepOf(out));
  if (first >= end) return;
  const long long moved = (2LL * minor * first + major - 1) / (2LL * major);
  int err = static_cast<int>(2LL * minor * (first + 1) - major - 2LL * major * moved);
  const int majorAt = majorFrom + static_cast<int>(first) * majorStep;
  const int minorAt = minorFrom + static_cast<int>(moved) * minorStep;
  const int x = wide ? majorAt : minorAt, y = wide ? minorAt : majorAt;
  // The pixel's place as a byte offset from the top row; every step walked writes inside the clip.
  uint8_t* at = surface.top + y * surface.stride + x * static_cast<ptrdiff_t>(sizeof(uint32_t));
  for (long long k = first; k < end; ++k) {
    *reinterpret_cast<uint32_t*>(at) = color;
    if (err > 0) {
      at += minorBytes;
      err -= 2 * major;
    }
    err += 2 * minor;
    at += majorBytes;
  }
}

// SolidLine for a line whose both end points lie inside its clip, and so every pixel: the walk from the
// first pixel on, without finding where it enters and leaves the clip.
void SolidLineInside(Surface& surface, POINT from, POINT to, uint32_t color) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const ptrdiff_t xBytes = (from.x < to.x ? 1 : -1) * static_cast<ptrdiff_t>(sizeof(uint32_t));
  const ptrdiff_t yBytes = (from.y < to.y ? 1 : -1) * surface.stride;
  const bool wide = dx >= dy;
  const int major = wide ? dx : dy, minor = wide ? dy : dx;
  const ptrdiff_t majorBytes = wide ? xBytes : yBytes, minorBytes = wide ? yBytes : xBytes;
  uint8_t* at = surface.top + from.y * surface.stride + from.x * static_cast<ptrdiff_t>(sizeof(uint32_t));
  if (minor <= 1) {
    // A trace's usual segment, from one column to the next: the walk steps along the minor axis once, after
    // step major / 2 (where the error first grows above 0), or never. Two runs without a branch between.
    const int turn = minor == 0 ? major : major / 2 + 1;
    for (int k = 0; k < turn; ++k, at += majorBytes) *reinterpret_cast<uint32_t*>(at) = color;
    at += minorBytes;
    for (int k = turn; k < major; ++k, at += majorBytes) *reinterpret_cast<uint32_t*>(at) = color;
    return;
  }
  int err = 2 * minor - major;
  for (int k = 0; k < major; ++k) {
    *reinterpret_cast<uint32_t*>(at) = color;
    if (err > 0) {
      at += minorBytes;
      err -= 2 * major;
    }
    err += 2 * minor;
    at += majorBytes;
  }
}

// The pixels (x, y) for y in [top, bottom) of a column within the bitmap, in one colour.
void FillColumn(Surface& surface, int x, int top, int bottom, uint32_t color) {
  uint8_t* at = surface.top + top * surface.stride + x * static_cast<ptrdiff_t>(sizeof(uint32_t));
  for (int y = top; y < bottom; ++y, at += surface.stride) *reinterpret_cast<uint32_t*>(at) = color;
}

// Whether a line walked as its runs (RunsCut) costs less than walked step by step: its minor axis steps at
// most once (a trace's segment from one column to the next, or a flat one from one row to the next), or
// its runs are long.
bool LongRuns(int major, int minor) { return minor <= 1 || 8 * minor <= major; }

// Bresenham's line from `from` up to, not including, `to` in one colour, both end points in the bitmap's
// neighbourhood, as the runs of its walk at each minor coordinate, each cut to `clip` (within the bitmap)
// by its ends alone: the walk's pixel k lies at minor step floor((2 m k + n - 1) / (2 n)) (major length n,
// minor m), so run t (t = 0 .. m) takes the steps from ceil((2 n t - n + 1) / (2 m)) on (0 for t = 0), one
// division a run instead of a branch a pixel, and a line crossing the clip's edge costs neither the cut of
// its end points nor the search for its first step inside. A run along a row is filled from its left end.
void RunsCut(Surface& surface, POINT from, POINT to, uint32_t color, const RECT& clip) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const bool wide = dx >= dy;
  const int major = wide ? dx : dy, minor = wide ? dy : dx;
  const int majorStep = (wide ? from.x < to.x : from.y < to.y) ? 1 : -1;
  const int minorStep = (wide ? from.y < to.y : from.x < to.x) ? 1 : -1;
  const int majorFrom = wide ? from.x : from.y, minorFrom = wide ? from.y : from.x;
  const int majorLow = wide ? clip.left : clip.top, majorHigh = wide ? clip.right : clip.bottom;
  const int minorLow = wide ? clip.top : clip.left, minorHigh = wide ? clip.bottom : clip.right;
  const ptrdiff_t step = majorStep * surface.stride;
  // The steps [begin, end) of the run at minor coordinate minorAt.
  const auto run = [&](int begin, int end, int minorAt) {
    if (minorAt < minorLow || minorAt >= minorHigh) return;
    // Of them, the steps k whose major coordinate majorFrom + k * majorStep lies inside the clip.
    if (majorStep > 0) {
      begin = std::max(begin, majorLow - majorFrom);
      end = std::min(end, majorHigh - majorFrom);
    } else {
      begin = std::max(begin, majorFrom - majorHigh + 1);
      end = std::min(end, majorFrom - majorLow + 1);
    }
    if (begin >= end) return;
    const int first = majorFrom + begin * majorStep;
    if (wide) {
      const int left = majorStep > 0 ? first : first - (end - begin - 1);
      FillPixels(surface.Row(minorAt) + left, end - begin, color);
      return;
    }
    uint8_t* at = surface.top + first * surface.stride + minorAt * static_cast<ptrdiff_t>(sizeof(uint32_t));
    for (int k = begin; k < end; ++k, at += step) *reinterpret_cast<uint32_t*>(at) = color;
  };
  if (minor == 0) return run(0, major, minorFrom);
  int begin = 0;
  for (int t = 0; t <= minor && begin < major; ++t) {
    const int end = t == minor ? major
                               : static_cast<int>(std::min<int64_t>(
                                     major, (2 * int64_t(major) * (t + 1) - major + 2 * int64_t(minor)) / (2 * int64_t(minor))));
    run(begin, end, minorFrom + t * minorStep);
    begin = end;
  }
}

// The neighbourhood of the bitmap that lines are cut to before they are walked.
RECT Near(const Surface& surface) { return RECT{-kFar, -kFar, surface.width + kFar, surface.height + kFar}; }

// Whether a pen draws a solid one-pixel line in its colour.
bool PlainLine(const PenSpec& pen) {
  return pen.width <= 1 && pen.style != PS_NULL && pen.brush.style == BS_SOLID && CosmeticPenPattern(pen.style).empty();
}

// One segment of a solid line (from `from` up to, not including, `to`) copied onto the pixels of `clip`
// (within the bitmap); one above or below it is passed over (a segment cut to the bitmap's neighbourhood
// reaches at most one row beyond its end points).
__attribute__((always_inline)) inline void PlainSegment(Surface& surface, POINT from, POINT to, uint32_t color, const RECT& clip) {
  if ((from.y < clip.top - 1 && to.y < clip.top - 1) || (from.y > clip.bottom && to.y > clip.bottom)) return;
  const RECT near = Near(surface);
  if (Inside(near, from) && Inside(near, to)) {
    const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int major = std::max(dx, dy), minor = std::min(dx, dy);
    const bool inside = Inside(clip, from) && Inside(clip, to);
    // A line inside whose minor axis steps at most once is walked as two runs without cutting.
    if (LongRuns(major, minor) && (minor > 1 || !inside)) return RunsCut(surface, from, to, color, clip);
    if (inside) return SolidLineInside(surface, from, to, color);
  }
  const std::vector<int> solid;
  size_t run = 0;
  int left = 0;
  if (!ClipSegment(near, from, to, solid, run, left)) return;
  SolidLine(surface, from, to, color, clip);
}

// For a line whose points all lie in the bitmap's neighbourhood and whose x never decreases from one point
// to the next (a trace of about two points a column, or of one point a sample where samples are wider than
// a column), every column but the last as one column of pixels cut to `clip` (within the bitmap); returns
// the index of the last column's first point, from which the segments are left to be walked, or -1 (nothing
// drawn) for any other line. Column x's pixels are the union of three runs, each reaching or overlapping the
// column from its lowest to its highest point (which its segments cover, as in PlainSegments): that column,
// the first run of the segment leaving it (which starts at the column's last point) and the last run of the
// segment entering it (which ends next to the column's first point). A segment to the next column dy rows
// away writes dy / 2 + 1 pixels in its own column and the rest but its end point in the next one (one pixel
// in all when dy <= 1). So the union is one span, each pixel written once, and a span cut to the clip is
// the walk's pixels there. A segment to a column further right is drawn as it is, over the spans.
int ColumnSweep(Surface& surface, const POINT* points, int count, uint32_t color, const RECT& clip) {
  const RECT near = Near(surface);
  if (count < 2 || !Inside(near, points[0])) return -1;
  for (int i = 1; i < count; ++i) {
    const LONG step = points[i].x - points[i - 1].x;
    if (step < 0 || !Inside(near, points[i])) return -1;
  }
  // The entering segment's run in the column, [inLow, inHigh] (empty while inLow > inHigh).
  LONG inLow = 1, inHigh = 0;
  int a = 0;
  for (;;) {
    const LONG x = points[a].x;
    LONG low = points[a].y, high = low;
    int b = a;
    for (; b + 1 < count && points[b + 1].x == x; ++b) {
      low = std::min(low, points[b + 1].y);
      high = std::max(high, points[b + 1].y);
    }
    if (b + 1 == count) {
      // The line's last column: its entering run here, its own segments walked by the caller.
      low = inLow, high = inHigh;
    } else {
      if (inLow <= inHigh) low = std::min(low, inLow), high = std::max(high, inHigh);
      const LONG from = points[b].y, to = points[b + 1].y, dy = std::abs(to - from);
      inLow = 1, inHigh = 0;
      if (points[b + 1].x > x + 1) {
        PlainSegment(surface, points[b], points[b + 1], color, clip);
      } else if (dy >= 2) {
        const LONG sign = to > from ? 1 : -1, turn = dy / 2 + 1;
        const LONG last = from + (turn - 1) * sign;
        low = std::min(low, last), high = std::max(high, last);
        if (turn < dy) {
          const LONG next = from + turn * sign;
          inLow = std::min(next, to - sign), inHigh = std::max(next, to - sign);
        }
      }
    }
    const int top = std::max<int>(low, clip.top), bottom = std::min<int>(high + 1, clip.bottom);
    if (x >= clip.left && x < clip.right && top < bottom) FillColumn(surface, x, top, bottom, color);
    if (b + 1 == count) return a;
    a = b + 1;
  }
}

// A solid line copied onto the pixels of `clip` (within the bitmap); segments above or below it are passed
// over (a segment cut to the bitmap's neighbourhood reaches at most one row beyond its end points).
//
// A run of two or more points on one column with a segment after it (points[i] .. points[j], j + 1 < count)
// is drawn as the one column of pixels from its lowest to its highest point: its segments set every pixel
// between those they pass through but their end points, each of which is the first pixel of the segment
// after it (the segment leaving the column included, which is drawn as it is), so the column is the union
// of what they set, each pixel written once instead of once for each segment over it. The run's points lie
// in the bitmap's neighbourhood, where its segments are walked uncut.
void PlainSegments(Surface& surface, const POINT* points, int count, uint32_t color, const RECT& clip) {
  const RECT near = Near(surface);
  for (int i = std::max(0, ColumnSweep(surface, points, count, color, clip)); i + 1 < count; ++i) {
    if (points[i].x == points[i + 1].x && Inside(near, points[i])) {
      const LONG x = points[i].x;
      LONG low = points[i].y, high = points[i].y;
      int j = i;
      while (j + 2 < count && points[j + 1].x == x && Inside(near, points[j + 1])) {
        ++j;
        low = std::min(low, points[j].y);
        high = std::max(high, points[j].y);
      }
      if (j > i) {
        const int top = std::max<int>(low, clip.top), bottom = std::min<int>(high + 1, clip.bottom);
        if (x >= clip.left && x < clip.right && top < bottom) FillColumn(surface, x, top, bottom, color);
        i = j - 1;  // the segment leaving the column comes next
        continue;
      }
    }
    PlainSegment(surface, points[i], points[i + 1], color, clip);
  }
}

// A line's points with every run of more than four consecutive points on one column (one x) cut to the run's
// first, lowest, highest and last point, into out (room for count points); returns how many. For a solid
// one-pixel line the cut points draw the same pixels: the segments between a run's points cover the column
// from its lowest to its highest point whatever their order, and the segment that leaves the column starts
// at the run's last point, which it writes. The line's last run has no segment after it and is kept whole
// (its end point is left out unless the line passes it before). Lines with more points than columns (a
// page showing every sample) so draw a fraction of their segments.
int CutColumnRuns(const POINT* in, int count, POINT* out) {
  int n = 0;
  int i = 0;
  while (i < count) {
    int end = i + 1;
    LONG low = in[i].y, high = in[i].y;
    int lowAt = i, highAt = i;
    while (end < count && in[end].x == in[i].x) {
      if (in[end].y < low) low = in[end].y, lowAt = end;
      if (in[end].y > high) high = in[end].y, highAt = end;
      ++end;
    }
    if (end - i <= 4 || end == count) {
      std::copy(in + i, in + end, out + n);
      n += end - i;
    } else {
      out[n++] = in[i];
      out[n++] = in[std::min(lowAt, highAt)];
      out[n++] = in[std::max(lowAt, highAt)];
      out[n++] = in[end - 1];
    }
    i = end;
  }
  return n;
}

// Batches of fewer points are drawn line by line on the caller's thread.
const size_t kBandedPoints = 16384;
// Fills and copies of fewer pixels run on the caller's thread.
const int64_t kBandedPixels = int64_t(1) << 18;

}  // namespace

// Sixteen pixels a step in four vectors, each loaded and stored on its own, unaligned (the compiler leaves
// such loops one pixel at a time where the count is not known, and spills vectors kept in an array).
namespace {
typedef uint32_t PixelQuad __attribute__((vector_size(16)));
inline PixelQuad LoadQuad(const uint32_t* p) {
  PixelQuad q;
  std::memcpy(&q, p, sizeof q);
  return q;
}
inline void StoreQuad(uint32_t* p, PixelQuad q) { std::memcpy(p, &q, sizeof q); }
}  // namespace

void FillPixels(uint32_t* d, int64_t count, uint32_t value) {
  const PixelQuad v = {value, value, value, value};
  int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    StoreQuad(d + i, v);
    StoreQuad(d + i + 4, v);
    StoreQuad(d + i + 8, v);
    StoreQuad(d + i + 12, v);
  }
  for (; i < count; ++i) d[i] = value;
}

void CopyPixels(uint32_t* d, const uint32_t* s, int64_t count, uint32_t keep, uint32_t set) {
  const PixelQuad k = {keep, keep, keep, keep}, o = {set, set, set, set};
  int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const PixelQuad a = LoadQuad(s + i), b = LoadQuad(s + i + 4), c = LoadQuad(s + i + 8), e = LoadQuad(s + i + 12);
    StoreQuad(d + i, (a & k) | o);
    StoreQuad(d + i + 4, (b & k) | o);
    StoreQuad(d + i + 8, (c & k) | o);
    StoreQuad(d + i + 12, (e & k) | o);
  }
  for (; i < count; ++i) d[i] = (s[i] & keep) | set;
}

namespace {

// The bands of the rows [first, end): two per pool thread, at least 16 rows each.
int BandCount(int first, int end) {
  return static_cast<int>(std::min<int64_t>(int64_t(platform::WorkPool::Shared().GetThreads()) * 2,
                                            (int64_t(end) - first) / 16));
}

// body(top, bottom) over the rows [first, end) split into BandCount bands on the work pool, band b from row
// top(b) (top(0) == first, top(bands) == end); false, calling nothing, when the rows make fewer than two.
template <class Body, class Top>
bool InBandsFrom(int first, int end, Body&& body, Top&& top) {
  const int bands = BandCount(first, end);
  if (bands < 2) return false;
  platform::WorkPool::Shared().For(static_cast<size_t>(bands), [&](size_t b) {
    body(top(static_cast<int>(b), bands), top(static_cast<int>(b) + 1, bands));
  });
  return true;
}

// body(top, bottom) over the rows [first, end) split into bands of equal height on the work pool.
template <class Body>
bool InBands(int first, int end, Body&& body) {
  const int64_t rows = int64_t(end) - first;
  return InBandsFrom(first, end, body,
                     [&](int b, int bands) { return static_cast<int>(first + rows * static_cast<int64_t>(b) / bands); });
}

// The first row of each of `bands` bands over the rows [first, end) (and end after them), placed so that the
// bands hold about equal work, where work[i] lies evenly over the rows spans[i] (rows outside count nothing).
std::vector<int> BalancedBandTops(int first, int end, int bands, const std::vector<std::pair<LONG, LONG>>& spans,
                                  const std::vector<double>& work) {
  const int rows = end - first;
  std::vector<double> density(static_cast<size_t>(rows) + 1, 0.0);
  for (size_t i = 0; i < spans.size(); ++i) {
    const LONG low = std::max<LONG>(spans[i].first, first), high = std::min<LONG>(spans[i].second, end - 1);
    if (high < low || spans[i].second < spans[i].first) continue;
    const double perRow = work[i] / static_cast<double>(spans[i].second - spans[i].first + 1);
    density[static_cast<size_t>(low - first)] += perRow;
    density[static_cast<size_t>(high - first) + 1] -= perRow;
  }
  double total = 0, level = 0;
  for (int r = 0; r < rows; ++r) {
    level += density[static_cast<size_t>(r)];
    density[static_cast<size_t>(r)] = std::max(level, 0.0);
    total += density[static_cast<size_t>(r)];
  }
  std::vector<int> tops(static_cast<size_t>(bands) + 1, end);
  tops[0] = first;
  double sum = 0;
  int b = 1;
  for (int r = 0; r < rows && b < bands; ++r) {
    sum += density[static_cast<size_t>(r)];
    while (b < bands && sum >= total * b / bands) tops[static_cast<size_t>(b++)] = first + r + 1;
  }
  // Bands the work did not reach start at the end and hold no rows.
  return tops;
}

// row(y) for every row of [first, end), each once; rows holding many pixels (width each) in bands on the
// work pool, so row must touch its own row only.
template <class Row>
void ForRows(int first, int end, int64_t width, Row&& row) {
  const auto band = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) row(y);
  };
  if ((int64_t(end) - first) * width >= kBandedPixels && InBands(first, end, band)) return;
  band(first, end);
}

// A shrinking blit's source pixel for the source block [x0, x1) x [y0, y1): the AND of the block for
// BLACKONWHITE (black lines survive), the OR for WHITEONBLACK, the average for HALFTONE.
uint32_t Shrunk(const Surface& src, int x0, int y0, int x1, int y1, int mode, uint32_t nearest) {
  x1 = std::min(std::max(x1, x0 + 1), src.width);
  y1 = std::min(std::max(y1, y0 + 1), src.height);
  uint32_t all = 0xFFFFFF, any = 0;
  uint64_t r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t v = src.Row(y)[x] & 0xFFFFFF;
      all &= v;
      any |= v;
      r += v >> 16;
      g += (v >> 8) & 0xFF;
      b += v & 0xFF;
      ++n;
    }
  switch (mode) {
    case BLACKONWHITE: return all;
    case WHITEONBLACK: return any;
    case HALFTONE: return n ? static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n)) : nearest;
    default: return nearest;
  }
}

// Keeps a DIB section's own bytes and its 32-bit pixels in step around one primitive.
class DibSync {
 public:
  explicit DibSync(Surface* surface) : m_surface(surface) {
    if (m_surface) m_surface->PullDib();
  }
  ~DibSync() {
    if (m_surface) m_surface->PushDib();
  }
  DibSync(const DibSync&) = delete;
  DibSync& operator=(const DibSync&) = delete;

 private:
  Surface* m_surface;
};

}  // namespace

namespace {

int64_t AreaOf(const RECT& r) { return (int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top); }

RECT Joined(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Points' bounding rectangle grown by `reach` pixels on every side (and the pixel right and below a point).
RECT PointBounds(const POINT* points, int count, int reach) {
  if (count <= 0) return RECT{0, 0, 0, 0};
  const RECT box = PointsBox(points, count);
  const auto grown = [](LONG v, int64_t by) {
    return static_cast<LONG>(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
  };
  return RECT{grown(box.left, -reach), grown(box.top, -reach), grown(box.right, reach + 1), grown(box.bottom, reach + 1)};
}

// A character of a font as Text draws it alone: the runs of mask pixels it sets, relative to the pen
// position and the top of the cell. Exact when every pixel of its drawing was fully set or clear and none
// reached the drawing's border, so that the runs of several characters give the same mask as drawing them
// together.
struct GlyphRun {
  int dy, x0, x1;
};
struct Glyph {
  bool made = false;
  bool exact = false;
  std::vector<GlyphRun> runs;
};

// The characters of one font, made when first drawn; per thread, as the toolkit's painters are. The font's
// metrics are kept for the process, so their address names the font.
struct FontGlyphs {
  std::array<Glyph, 256> glyphs;
  QFont font;
};

const Glyph& GlyphOf(const FontSpec& font, const fonts::Metrics& metrics, unsigned char c) {
  thread_local std::map<const fonts::Metrics*, std::unique_ptr<FontGlyphs>> t_fonts;
  std::unique_ptr<FontGlyphs>& entry = t_fonts[&metrics];
  if (!entry) entry = std::make_unique<FontGlyphs>(FontGlyphs{{}, fonts::ToQFont(font)});
  Glyph& glyph = entry->glyphs[c];
  if (glyph.made) return glyph;
  glyph.made = true;
  // Drawn as Text draws it, with room for any overhang on every side.
  const int pad = metrics.height + metrics.maxCharWidth;
  const int width = 4 * pad + metrics.widths[c], height = metrics.height + 2 * pad;
  QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(entry->font);
    painter.setPen(QColor(255, 255, 255));
    const char32_t cp = platform::Cp1252ToCodePoint(c);
    painter.drawText(2 * pad, pad + metrics.ascent, QString::fromUcs4(&cp, 1));
  }
  glyph.exact = true;
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < width;) {
      const int alpha = qAlpha(row[x]);
      if (alpha != 0 && alpha != 255) glyph.exact = false;
      if (alpha < 128) {
        ++x;
        continue;
      }
      if (x == 0 || y == 0 || y + 1 == height) glyph.exact = false;
      int end = x + 1;
      while (end < width && qAlpha(row[end]) >= 128) {
        if (qAlpha(row[end]) != 255) glyph.exact = false;
        ++end;
      }
      if (end == width) glyph.exact = false;
      glyph.runs.push_back(GlyphRun{y - pad, x - 2 * pad, end - 2 * pad});
      x = end;
    }
  }
  return glyph;
}

}  // namespace

void DrawnArea::Add(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // Rectangles whose bounding rectangle is hardly larger than the two (a row of text runs, a rectangle
  // inside another) become that one, as often as that happens.
  constexpr int64_t kSlack = 64;
  RECT r = rect;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < m_rects.size(); ++i) {
      const RECT j = Joined(m_rects[i], r);
      if (AreaOf(j) <= AreaOf(m_rects[i]) + AreaOf(r) + kSlack) {
        r = j;
        m_rects.erase(m_rects.begin() + static_cast<ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  if (m_rects.size() < kMaxRects) {
    m_rects.push_back(r);
    return;
  }
  size_t best = 0;
  int64_t least = INT64_MAX;
  for (size_t i = 0; i < m_rects.size(); ++i) {
    const int64_t growth = AreaOf(Joined(m_rects[i], r)) - AreaOf(m_rects[i]);
    if (growth < least) least = growth, best = i;
  }
  m_rects[best] = Joined(m_rects[best], r);
}

std::vector<RECT> DrawnArea::Take() { return std::exchange(m_rects, {}); }

RasterBackend::RasterBackend(std::shared_ptr<Surface> surface) : m_surface(std::move(surface)) { UpdateClip(); }

void RasterBackend::SetSurface(std::shared_ptr<Surface> surface) {
  m_surface = std::move(surface);
  UpdateClip();
}

void RasterBackend::SetClip(const Region* clip) {
  m_hasClip = clip != nullptr;
  m_clip = clip ? *clip : Region();
  UpdateClip();
}

void RasterBackend::UpdateClip() {
  const RECT bounds{0, 0, m_surface ? m_surface->width : 0, m_surface ? m_surface->height : 0};
  Region visible(bounds);
  if (m_hasClip) visible = visible.Combine(m_clip, RGN_AND);
  m_clipRects = visible.Rects();
  m_clipBounds = visible.IsEmpty() ? RECT{0, 0, 0, 0} : visible.Bounds();
}

void RasterBackend::NoteDrawn(const RECT& rect) {
  const RECT cut{std::max(rect.left, m_clipBounds.left), std::max(rect.top, m_clipBounds.top),
                 std::min(rect.right, m_clipBounds.right), std::min(rect.bottom, m_clipBounds.bottom)};
  m_drawn->Add(cut);
}

bool RasterBackend::Visible(int x, int y) const {
  for (const RECT& r : m_clipRects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

RECT RasterBackend::Bounds() const {
  return m_surface ? RECT{0, 0, m_surface->width, m_surface->height} : RECT{0, 0, 0, 0};
}

template <class Paint>
void RasterBackend::Span(int y, int x0, int x1, Paint&& paint) {
  for (const RECT& r : m_clipRects) {
    if (y < r.top || y >= r.bottom) continue;
    const int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    if (a < b) paint(a, b);
  }
}

void RasterBackend::Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) {
  const DibSync sync(m_surface.get());
  if (!m_surface || count < 2 || pen.style == PS_NULL || pen.brush.style == BS_NULL) return;
  Drew(PointBounds(points, count, pen.width / 2 + 1));
  const uint32_t color = ToPixel(pen.color);
  const uint32_t background = ToPixel(state.bkColor);
  if (pen.width <= 1) {
    const std::vector<int> pattern = CosmeticPenPattern(pen.style);
    size_t run = 0;
    int left = pattern.empty() ? 0 : pattern[0];
    auto plot = [&](int x, int y) {
      bool on = true;
      if (!pattern.empty()) {
        on = run % 2 == 0;
        if (--left == 0) {
          run = (run + 1) % pattern.size();
          left = pattern[run];
        }
        if (!on && state.bkMode != OPAQUE) return;
      }
      if (!Visible(x, y)) return;
      uint32_t& d = m_surface->Row(y)[x];
      uint32_t p = on ? color : background;
      if (on && pen.brush.style != BS_SOLID && !BrushPixel(pen.brush, state, x, y, p)) return;
      d = Rop2(state.rop2, p, d);
    };
    if (PlainLine(pen) && state.rop2 == R2_COPYPEN && m_clipRects.size() == 1) {
      PlainSegments(*m_surface, points, count, color, m_clipRects[0]);
      return;
    }
    const RECT near = Near(*m_surface);
    for (int i = 0; i + 1 < count; ++i) {
      // Segments reaching far outside the bitmap are first cut to its neighbourhood; the pattern skips the
      // pixels cut away.
      POINT from = points[i], to = points[i + 1];
      if (ClipSegment(near, from, to, pattern, run, left)) Bresenham(from, to, plot);
    }
    return;
  }
  // Wide pens: the union of the segments' bands, joins and ends, painted once so that raster operations
  // touch every pixel a single time.
  const double half = pen.width / 2.0;
  std::vector<POINT> shapes;
  std::vector<int> counts;
  auto addDisc = [&](POINT c) {
    const int n = std::max(12, pen.width * 2);
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      shapes.push_back(POINT{static_cast<LONG>(std::lround(c.x + half * std::cos(a))),
                             static_cast<LONG>(std::lround(c.y + half * std::sin(a)))});
    }
    counts.push_back(n);
  };
  for (int i = 0; i + 1 < count; ++i) {
    const POINT a = points[i], b = points[i + 1];
    // In double precision: the difference of two extreme coordinates does not fit a LONG.
    const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    const double len = std::hypot(dx, dy);
    if (len == 0) continue;
    const double ux = dx / len, uy = dy / len;
    const double nx = -uy * half, ny = ux * half;
    double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
    if (pen.endCap == PS_ENDCAP_SQUARE) {
      if (i == 0) ex0 = -ux * half, ey0 = -uy * half;
      if (i + 2 == count) ex1 = ux * half, ey1 = uy * half;
    }
    auto pt = [](double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; };
    shapes.push_back(pt(a.x + ex0 + nx, a.y + ey0 + ny));
    shapes.push_back(pt(b.x + ex1 + nx, b.y + ey1 + ny));
    shapes.push_back(pt(b.x + ex1 - nx, b.y + ey1 - ny));
    shapes.push_back(pt(a.x + ex0 - nx, a.y + ey0 - ny));
    counts.push_back(4);
  }
  for (int i = 0; i < count; ++i) {
    const bool end = i == 0 || i + 1 == count;
    if (!end || pen.endCap == PS_ENDCAP_ROUND) addDisc(points[i]);
  }
  if (counts.empty()) return;
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const POINT& p : shapes) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  const RECT bounds = Bounds();
  box = RECT{std::max(box.left, bounds.left), std::max(box.top, bounds.top), std::min(box.right, bounds.right),
             std::min(box.bottom, bounds.bottom)};
  if (box.right <= box.left || box.bottom <= box.top) return;
  const int w = box.right - box.left, h = box.bottom - box.top;
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  ScanPolygons(shapes.data(), counts.data(), static_cast<int>(counts.size()), true, box, [&](int y, int x0, int x1) {
    std::fill(mask.begin() + (y - box.top) * w + (x0 - box.left), mask.begin() + (y - box.top) * w + (x1 - box.left), 1);
  });
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &mask[static_cast<size_t>(y) * w];
    for (int x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int e = x;
      while (e < w && row[e]) ++e;
      Span(y + box.top, x + box.left, e + box.left, [&](int a, int b) {
        uint32_t* d = m_surface->Row(y + box.top);
        if (pen.brush.style == BS_SOLID) {
          for (int k = a; k < b; ++k) d[k] = Rop2(state.rop2, color, d[k]);
          return;
        }
        // A geometric pen's hatched or pattern brush, aligned to the device origin like any brush.
        uint32_t p = 0;
        for (int k = a; k < b; ++k)
          if (BrushPixel(pen.brush, state, k, y + box.top, p)) d[k] = Rop2(state.rop2, p, d[k]);
      });
      x = e;
    }
  }
}

void RasterBackend::Polylines(const PolylineItem* lines, int n, const DrawState& state) {
  bool plain = m_surface && n > 1 && state.rop2 == R2_COPYPEN && m_clipRects.size() == 1;
  size_t points = 0;
  for (int i = 0; plain && i < n; ++i) {
    plain = PlainLine(lines[i].pen);
    points += static_cast<size_t>(std::max(lines[i].count, 0));
  }
  if (!plain || points < kBandedPoints || m_clipRects[0].bottom - m_clipRects[0].top < 32) {
    DrawingBackend::Polylines(lines, n, state);
    return;
  }
  if (m_drawn) {
    for (int i = 0; i < n; ++i) Drew(PointBounds(lines[i].points, lines[i].count, lines[i].pen.width / 2 + 1));
  }
  platform::WorkPool& pool = platform::WorkPool::Shared();
  const RECT clip = m_clipRects[0];
  const DibSync sync(m_surface.get());
  // Each line with its column runs cut (in a buffer of this thread kept for the next batch), and its rows, so
  // that a band passes over the lines that do not reach it.
  thread_local std::vector<POINT> cut;
  cut.resize(points);
  POINT* const cutPoints = cut.data();  // the pool's threads have buffers of their own
  std::vector<size_t> starts(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) starts[static_cast<size_t>(i) + 1] = starts[static_cast<size_t>(i)] + std::max(lines[i].count, 0);
  std::vector<PolylineItem> cutLines(lines, lines + n);
  std::vector<std::pair<LONG, LONG>> spans(static_cast<size_t>(n));
  // What drawing a line takes, roughly: a step for each of its segments and each pixel they set.
  std::vector<double> work(static_cast<size_t>(n), 0.0);
  pool.For(static_cast<size_t>(n), [&](size_t i) {
    LONG low = 0, high = -1;
    if (lines[i].count >= 2) {
      POINT* out = cutPoints + starts[i];
      cutLines[i].points = out;
      cutLines[i].count = CutColumnRuns(lines[i].points, lines[i].count, out);
      low = high = out[0].y;
      int64_t pixels = 0;
      for (int k = 1; k < cutLines[i].count; ++k) {
        low = std::min(low, out[k].y);
        high = std::max(high, out[k].y);
        pixels += std::max(std::abs(int64_t(out[k].y) - out[k - 1].y), std::abs(int64_t(out[k].x) - out[k - 1].x));
      }
      work[i] = static_cast<double>(pixels + cutLines[i].count);
    }
    spans[i] = {low, high};
  });
  // Each band draws every line that reaches it, in order, within its rows: each pixel ends as the last line
  // over it left it, as when the lines are drawn one after the other.
  const auto draw = [&](int top, int bottom) {
    if (top >= bottom) return;
    RECT band = clip;
    band.top = top;
    band.bottom = bottom;
    for (int i = 0; i < n; ++i) {
      if (spans[static_cast<size_t>(i)].second < band.top - 1 || spans[static_cast<size_t>(i)].first > band.bottom) continue;
      PlainSegments(*m_surface, cutLines[i].points, cutLines[i].count, ToPixel(cutLines[i].pen.color), band);
    }
  };
  // The bands share the work rather than the rows: the lines crowd where the traces swing widest.
  const int bands = BandCount(clip.top, clip.bottom);
  const std::vector<int> tops = bands >= 2 ? BalancedBandTops(clip.top, clip.bottom, bands, spans, work) : std::vector<int>{};
  if (!InBandsFrom(clip.top, clip.bottom, draw, [&](int b, int) { return tops[static_cast<size_t>(b)]; }))
    draw(clip.top, clip.bottom);
}

void RasterBackend::FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) {
  const DibSync sync(m_surface.get());
  if (!m_surface || brush.style == BS_NULL) return;
  Drew(rect);
  const bool plain = brush.style == BS_SOLID && state.rop2 == R2_COPYPEN;
  const uint32_t solid = ToPixel(brush.color);
  const int firstRow = std::max<int>(rect.top, 0), endRow = std::min<int>(rect.bottom, m_surface->height);
  if (plain) {
    ForRows(firstRow, endRow, int64_t(rect.right) - rect.left, [&](int y) {
      Span(y, rect.left, rect.right, [&](int a, int b) { FillPixels(m_surface->Row(y) + a, b - a, solid); });
    });
    return;
  }
  for (int y = firstRow; y < endRow; ++y) {
    Span(y, rect.left, rect.right, [&](int a, int b) {
      uint32_t* d = m_surface->Row(y);
      uint32_t p;
      for (int x = a; x < b; ++x)
        if (BrushPixel(brush, state, x, y, p)) d[x] = Rop2(state.rop2, p, d[x]);
    });
  }
}

void RasterBackend::FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                                const DrawState& state) {
  const DibSync sync(m_surface.get());
  if (!m_surface || brush.style == BS_NULL) return;
  if (m_drawn) {
    int total = 0;
    for (int i = 0; i < polygons; ++i) total += std::max(counts[i], 0);
    Drew(PointBounds(points, total, 0));
  }
  ScanPolygons(points, counts, polygons, state.polyFillMode == WINDING, Bounds(), [&](int y, int x0, int x1) {
    Span(y, x0, x1, [&](int a, int b) {
      uint32_t* d = m_surface->Row(y);
      uint32_t p;
      for (int x = a; x < b; ++x)
        if (BrushPixel(brush, state, x, y, p)) d[x] = Rop2(state.rop2, p, d[x]);
    });
  });
}

void RasterBackend::Text(int x, int y, const std::string& text, const std::vector<int>& advances,
                         const FontSpec& font, const DrawState& state, const RECT* clip) {
  const DibSync sync(m_surface.get());
  if (!m_surface || text.empty()) return;
  const fonts::Metrics& metrics = fonts::MetricsOf(font);
  int total = 0;
  for (size_t i = 0; i < text.size(); ++i) total += i < advances.size() ? advances[i] : 0;
  // Glyphs are drawn into a mask around the run, then put on the pixels in the text colour; italic
  // overhang and rotation get room on every side.
  const int pad = metrics.height + metrics.maxCharWidth;
  const int maskW = total + 2 * pad, maskH = metrics.height + 2 * pad;
  const uint32_t color = ToPixel(state.textColor);
  if (font.escapement == 0 && DrawKnownGlyphs(x, y, text, advances, font, metrics, color, clip)) return;
  QImage mask(maskW, maskH, QImage::Format_ARGB32_Premultiplied);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(fonts::ToQFont(font));
    painter.setPen(QColor(255, 255, 255));
    if (font.escapement != 0) {
      painter.translate(pad, pad);
      painter.rotate(-font.escapement / 10.0);
      painter.translate(-pad, -pad);
    }
    int pen = pad;
    for (size_t i = 0; i < text.size(); ++i) {
      const char32_t cp = platform::Cp1252ToCodePoint(static_cast<unsigned char>(text[i]));
      painter.drawText(pen, pad + metrics.ascent, QString::fromUcs4(&cp, 1));
      pen += i < advances.size() ? advances[i] : 0;
    }
  }
  RECT drawn{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // the pixels set
  for (int my = 0; my < maskH; ++my) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(my));
    const int dy = y - pad + my;
    if (dy < 0 || dy >= m_surface->height) continue;
    if (clip && (dy < clip->top || dy >= clip->bottom)) continue;
    for (int mx = 0; mx < maskW; ++mx) {
      if (qAlpha(row[mx]) < 128) continue;
      const int dx = x - pad + mx;
      if (clip && (dx < clip->left || dx >= clip->right)) continue;
      if (dx < 0 || dx >= m_surface->width || !Visible(dx, dy)) continue;
      m_surface->Row(dy)[dx] = color;
      drawn = RECT{std::min<LONG>(drawn.left, dx), std::min<LONG>(drawn.top, dy), std::max<LONG>(drawn.right, dx + 1),
                   std::max<LONG>(drawn.bottom, dy + 1)};
    }
  }
  Drew(drawn);
}

bool RasterBackend::DrawKnownGlyphs(int x, int y, const std::string& text, const std::vector<int>& advances,
                                    const FontSpec& font, const fonts::Metrics& metrics, uint32_t color,
                                    const RECT* clip) {
  std::vector<const Glyph*> glyphs(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    glyphs[i] = &GlyphOf(font, metrics, static_cast<unsigned char>(text[i]));
    if (!glyphs[i]->exact) return false;
  }
  // The runs land where the mask of the whole run would have them, cut to the mask as it is.
  const int pad = metrics.height + metrics.maxCharWidth;
  int total = 0;
  for (size_t i = 0; i < text.size(); ++i) total += i < advances.size() ? advances[i] : 0;
  const int maskW = total + 2 * pad;
  RECT limit{0, 0, m_surface->width, m_surface->height};
  if (clip) {
    limit = RECT{std::max(limit.left, clip->left), std::max(limit.top, clip->top), std::min(limit.right, clip->right),
                 std::min(limit.bottom, clip->bottom)};
  }
  const int left = x - pad;
  limit.left = std::max<LONG>(limit.left, left);
  limit.right = std::min<LONG>(limit.right, left + maskW);
  RECT drawn{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // what the runs reach
  int pen = pad;
  for (size_t i = 0; i < text.size(); ++i) {
    for (const GlyphRun& run : glyphs[i]->runs) {
      const int dy = y + run.dy;
      if (dy < limit.top || dy >= limit.bottom) continue;
      const int a = std::max<int>(left + pen + run.x0, limit.left), b = std::min<int>(left + pen + run.x1, limit.right);
      if (a >= b) continue;
      Span(dy, a, b, [&](int from, int to) { FillPixels(m_surface->Row(dy) + from, to - from, color); });
      drawn = RECT{std::min<LONG>(drawn.left, a), std::min<LONG>(drawn.top, dy), std::max<LONG>(drawn.right, b),
                   std::max<LONG>(drawn.bottom, dy + 1)};
    }
    pen += i < advances.size() ? advances[i] : 0;
  }
  Drew(drawn);
  return true;
}

void RasterBackend::Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
                        const DrawState& state, const Surface* mask, POINT maskOrigin) {
  const DibSync sync(m_surface.get());
  if (!m_surface) return;
  const int64_t destW = int64_t(dest.right) - dest.left, destH = int64_t(dest.bottom) - dest.top;
  if (destW <= 0 || destH <= 0) return;
  Drew(dest);
  const BYTE fore = static_cast<BYTE>((rop >> 16) & 0xFF);
  const BYTE back = mask ? static_cast<BYTE>((rop >> 24) & 0xFF) : fore;
  const Surface* src = source.surface;
  const int srcW = source.rect.right - source.rect.left, srcH = source.rect.bottom - source.rect.top;
  const bool monoDest = m_surface->bitsPixel == 1;
  const bool monoSrc = src && src->bitsPixel == 1;
  const uint32_t srcBk = ToPixel(source.bkColor);
  const int firstRow = std::max<int>(dest.top, 0), endRow = std::min<int>(dest.bottom, m_surface->height);
  // Filling with black, white or a solid brush needs neither source nor destination.
  if (!src && !mask && (fore == 0x00 || fore == 0xFF || (fore == 0xF0 && brush.style == BS_SOLID))) {
    uint32_t value = fore == 0x00 ? 0 : fore == 0xFF ? 0xFFFFFF : ToPixel(brush.color);
    if (monoDest) value = Luminance(value) >= 128 ? 0xFFFFFF : 0;
    ForRows(firstRow, endRow, destW, [&](int y) {
      Span(y, dest.left, dest.right, [&](int a, int b) { FillPixels(m_surface->Row(y) + a, b - a, value); });
    });
    return;
  }
  // A plain copy between two bitmaps of one depth, without stretching: row by row, the pixels the source
  // holds (those outside it leave the destination as it is).
  if (src && src != m_surface.get() && !mask && fore == 0xCC && srcW == destW && srcH == destH && monoSrc == monoDest) {
    const int64_t shift = int64_t(source.rect.left) - dest.left;  // source column of a destination column
    const int64_t left = std::max<int64_t>(dest.left, -shift), right = std::min<int64_t>(dest.right, src->width - shift);
    if (left >= right) return;
    ForRows(firstRow, endRow, right - left, [&](int y) {
      const int64_t sy = int64_t(source.rect.top) + (y - dest.top);
      if (sy < 0 || sy >= src->height) return;
      const uint32_t* s = src->Row(static_cast<int>(sy));
      Span(y, static_cast<int>(left), static_cast<int>(right),
           [&](int a, int b) { CopyPixels(m_surface->Row(y) + a, s + a + shift, b - a, 0xFFFFFF, 0); });
    });
    return;
  }
  const bool usesPattern = ((fore >> 4) & 0x0F) != (fore & 0x0F) || ((back >> 4) & 0x0F) != (back & 0x0F);
  const bool shrinking = src && (srcW > destW || srcH > destH) && state.stretchMode != COLORONCOLOR;
  for (int y = firstRow; y < endRow; ++y) {
    Span(y, dest.left, dest.right, [&](int a, int b) {
      uint32_t* d = m_surface->Row(y);
      for (int x = a; x < b; ++x) {
        uint32_t s = 0;
        if (src) {
          const int sx = source.rect.left + static_cast<int>((int64_t(x) - dest.left) * srcW / destW);
          const int sy = source.rect.top + static_cast<int>((int64_t(y) - dest.top) * srcH / destH);
          if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
          s = src->Row(sy)[sx] & 0xFFFFFF;
          if (shrinking) s = Shrunk(*src, sx, sy, source.rect.left + static_cast<int>((int64_t(x) + 1 - dest.left) * srcW / destW),
                                    source.rect.top + static_cast<int>((int64_t(y) + 1 - dest.top) * srcH / destH),
                                    state.stretchMode, s);
          // Monochrome sources take the destination's text colour for black and background for white;
          // colour sources going to monochrome become white where they have the source's background.
          if (monoSrc && !monoDest)
            s = s ? ToPixel(state.bkColor) : ToPixel(state.textColor);
          else if (monoDest && !monoSrc)
            s = s == srcBk ? 0xFFFFFF : 0;
        }
        uint32_t p = 0;
        // Where the brush leaves pixels alone (hatch gaps in TRANSPARENT mode, null brushes), operations
        // that use it leave the destination as it is.
        if (!BrushPixel(brush, state, x, y, p) && usesPattern) continue;
        if (monoDest) p = Luminance(p) >= 128 ? 0xFFFFFF : 0;
        BYTE code = fore;
        if (mask) {
          const int64_t mx = maskOrigin.x + (int64_t(x) - dest.left), my = maskOrigin.y + (int64_t(y) - dest.top);
          const bool white = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height && (mask->Row(my)[mx] & 0xFFFFFF);
          code = white ? fore : back;
        }
        d[x] = Rop3(code, p, s, d[x]);
      }
    });
  }
}

void RasterBackend::TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                                   const DrawState& state) {
  const DibSync sync(m_surface.get());
  const Surface* src = source.surface;
  if (!m_surface || !src) return;
  const int64_t destW = int64_t(dest.right) - dest.left, destH = int64_t(dest.bottom) - dest.top;
  const int srcW = source.rect.right - source.rect.left, srcH = source.rect.bottom - source.rect.top;
  if (destW <= 0 || destH <= 0 || srcW <= 0 || srcH <= 0) return;
  Drew(dest);
  const uint32_t key = ToPixel(transparent);
  for (int y = std::max<int>(dest.top, 0); y < std::min<int>(dest.bottom, m_surface->height); ++y) {
    Span(y, dest.left, dest.right, [&](int a, int b) {
      uint32_t* d = m_surface->Row(y);
      for (int x = a; x < b; ++x) {
        const int sx = source.rect.left + static_cast<int>((int64_t(x) - dest.left) * srcW / destW);
        const int sy = source.rect.top + static_cast<int>((int64_t(y) - dest.top) * srcH / destH);
        if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
        const uint32_t s = src->Row(sy)[sx] & 0xFFFFFF;
        if (s != key) d[x] = s;
      }
    });
  }
}

COLORREF RasterBackend::SetPixel(int x, int y, COLORREF color, const DrawState& state) {
  const DibSync sync(m_surface.get());
  if (!m_surface || !Visible(x, y)) return CLR_INVALID;
  Drew(RECT{x, y, x + 1, y + 1});
  m_surface->Row(y)[x] = ToPixel(color);
  return color & 0xFFFFFF;
}

COLORREF RasterBackend::GetPixel(int x, int y) const {
  if (m_surface) m_surface->PullDib();
  if (!m_surface || x < 0 || y < 0 || x >= m_surface->width || y >= m_surface->height) return CLR_INVALID;
  return ToColorRef(m_surface->Row(y)[x]);
}

}  // namespace platform::ui
