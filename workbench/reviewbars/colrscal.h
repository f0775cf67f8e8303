// CColorScale: an ordered list of display colours that turns a value between a minimum and a maximum into a
// colour. Index 0 is the colour of the lowest values, the last one that of the maximum and above. The
// topographic map colours its cells with it and draws it as a bar, the head model draws it beside the head,
// and the review program's voltage map keeps one in its profile.
//
// A new scale holds the 64 default colours, blue over green to red (pure blue is not among them). The class
// limits nothing; the editor (editcolorscaledlg.h) keeps a scale at 256 colours at most.
//
// In a profile section the scale is "Number of Colors" = N and "Color1" to "ColorN", each the decimal value
// of a COLORREF. Failed preconditions are reported with the source name "ColrScal" and the call goes on.
// A scale is used on one thread at a time.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CDC;

class CColorScale {
 public:
  // The 64 default colours.
  CColorScale();
  CColorScale(const CColorScale& other);
  virtual ~CColorScale();
  // Clears and appends the other scale's colours in order.
  CColorScale& operator=(const CColorScale& other);

  void Clear();
  void AppendColor(COLORREF color);
  // Inserts before the colour at index, which must be below the count: 1; otherwise 0 and nothing changes
  // (it cannot append).
  int InsertColorAt(UINT index, COLORREF color);
  // 1 when index is below the count, else 0.
  int SetColorAt(UINT index, COLORREF color);
  int DeleteColorAt(UINT index);
  // Replaces the list with the 64 default colours.
  void SetDefaultColors();
  UINT GetNumColors() const { return static_cast<UINT>(m_colors.GetSize()); }
  // An index at or beyond the count is reported and gives 0 (black).
  COLORREF GetColorAt(UINT index) const;
  // Colour i serves the values from min + i (max - min) / (N - 1) up to the next step: the index is
  // (value - min) (N - 1) / (max - min), truncated toward zero and clamped to 0 to N - 1 (0 when max equals
  // min, and for a value that is not a number). An empty scale and max below min are reported; the empty
  // scale gives 0 (black), inverted limits the colour of the clamped index.
  COLORREF GetColor(float value, float min, float max) const;

  // The profile file is KvtGetUserPath() followed directly by fileName. Load: 0 with the scale unchanged when
  // the file cannot be opened, "Number of Colors" is missing or not above 0, or any of Color1 to ColorN is
  // missing. Save: 1 only when the file opened and every write (and the write-back) succeeded; keys of a
  // longer scale saved earlier stay in the section, and Load reads only the first N.
  int Load(const char* fileName, const char* section);
  int Save(const char* fileName, const char* section) const;

 private:
  CDWordArray m_colors;
};

// The index of a colour at a position on a scale of count colours, the position truncated toward zero and
// limited to 0 to count - 1 (0 for a position that is not a number, and on an empty scale). A float
// position gives the same index as when it is converted first.
UINT ColorIndexWithin(double position, UINT count);

// Paints the scale as bands across the rectangle, colour 0 at the bottom (upward) or at the left: band i
// takes the remaining length divided by (N - i), rounded half up, so that the remainder is spread evenly
// and the last band ends exactly at the far edge. An empty scale paints nothing.
void PaintColorBands(CDC* dc, const RECT& rect, const CColorScale& scale, BOOL upward);
// The colour bar of a map beside its area: a strip thickness / 2 wide at the right edge of the area
// (landscape) or as high at its bottom edge, painted by PaintColorBands (colour 0 at the bottom or left),
// with the minimum and maximum as "%.1f" labels in boxes of 7 average character widths by one line
// (120 x 30 when the context's font cannot be measured): in landscape right-aligned left of the strip's
// top and bottom, else above the strip's left end (left-aligned) and right end. FALSE when the font could
// not be measured.
BOOL DrawColorBarWithLabels(CDC* dc, const RECT& area, int thickness, BOOL landscape, const CColorScale& scale,
                            float min, float max);
