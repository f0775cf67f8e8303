/*
 * Keeps a list of colours, picks one for a value within a range, draws the list as a labelled bar
 * and stores it in a profile section. GetColor turns the value into a fractional position, which
 * ColorIndexWithin limits to a valid index. Drawing goes from DrawColorBarWithLabels to
 * PaintColorBands, which reads the colours through GetColorAt. The list counts from 0 and the
 * profile keys from 1, so Load and Save shift by one.
 */
#include "workbench/reviewbars/colrscal.h"

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/dc.h"

namespace {

constexpr char kColorScaleUnit[] = "ColrScal";
constexpr char kCountKey[] = "Number of Colors";
constexpr char kColorKey[] = "Color";

CString ColorKey(UINT number) {
  CString key;
  key.Format("%s%d", kColorKey, static_cast<int>(number));
  return key;
}

// Nothing is put between the two parts, so the user path has to bring its own trailing separator.
// A null file name leaves the path alone.
CString ColorScaleProfilePath(const char* fileName) { return CString(KvtGetUserPath()) + (fileName ? fileName : ""); }

}  // namespace

CColorScale::CColorScale() { SetDefaultColors(); }

CColorScale::CColorScale(const CColorScale& other) { *this = other; }

CColorScale::~CColorScale() = default;

CColorScale& CColorScale::operator=(const CColorScale& other) {
  // Without this test, assigning a scale to itself would clear the source before it is copied.
  if (this == &other) return *this;
  Clear();
  for (UINT i = 0; i < other.GetNumColors(); ++i) AppendColor(other.m_colors[i]);
  return *this;
}

void CColorScale::Clear() { m_colors.RemoveAll(); }

void CColorScale::AppendColor(COLORREF color) { m_colors.Add(color); }

int CColorScale::InsertColorAt(UINT index, COLORREF color) {
  if (index >= GetNumColors()) return 0;
  m_colors.InsertAt(static_cast<INT_PTR>(index), color);
  return 1;
}

int CColorScale::SetColorAt(UINT index, COLORREF color) {
  if (index >= GetNumColors()) return 0;
  m_colors[index] = color;
  return 1;
}

int CColorScale::DeleteColorAt(UINT index) {
  if (index >= GetNumColors()) return 0;
  m_colors.RemoveAt(static_cast<INT_PTR>(index));
  return 1;
}

void CColorScale::SetDefaultColors() {
  Clear();
  // Two runs of 32 in steps of 8: blue fades into green, then green into red.
  for (int k = 1; k <= 32; ++k) {
    // Step 1 gives RGB(0, 8, 247). At step 32 the sums reach 256 and -1; RGB keeps only the low
    // byte, so without the limits the last colour would be RGB(0, 0, 255) instead of pure green.
    const int up = k * 8 > 255 ? 255 : k * 8;
    const int down = 255 - k * 8 < 0 ? 0 : 255 - k * 8;
    AppendColor(RGB(0, up, down));
  }
  // This run starts at RGB(8, 247, 0), one step past the pure green that ended the first, so green
  // appears once; it ends at RGB(255, 0, 0).
  for (int k = 1; k <= 32; ++k) {
    const int up = k * 8 > 255 ? 255 : k * 8;
    const int down = 255 - k * 8 < 0 ? 0 : 255 - k * 8;
    AppendColor(RGB(up, down, 0));
  }
}

COLORREF CColorScale::GetColorAt(UINT index) const {
  KVT_ASSERT(index < GetNumColors(), kColorScaleUnit);
  return index < GetNumColors() ? m_colors[index] : 0;
}

COLORREF CColorScale::GetColor(float value, float min, float max) const {
  const UINT count = GetNumColors();
  KVT_ASSERT(max >= min, kColorScaleUnit);
  KVT_ASSERT(count > 0, kColorScaleUnit);
  if (count == 0) return 0;
  // Index 0 stands when both limits are equal, which avoids dividing by zero. With the 64 default
  // colours and limits 0 and 100, a value of 50 gives 50 * 63 / 100 = 31.5 and so index 31, pure
  // green; 100 gives index 63, pure red.
  UINT index = 0;
  // In double precision: (max - min) (N - 1) / (max - min) is then exactly N - 1, where single precision
  // rounds it below for many ranges and gives the maximum the colour before the last.
  if (max != min)
    index = ColorIndexWithin((static_cast<double>(value) - min) * (count - 1) / (static_cast<double>(max) - min),
                             count);
  return m_colors[index];
}

// An empty scale is dealt with first because count - 1 would wrap around. The lower test is
// written as a negation since every comparison with a NaN is false: !(position >= 0.0) catches it,
// position < 0.0 would not.
UINT ColorIndexWithin(double position, UINT count) {
  // Clamped while still a floating-point number: a value that is not a number, or beyond what an integer
  // holds, must not reach the conversion.
  if (count == 0 || !(position >= 0.0)) return 0;
  if (position > static_cast<double>(count - 1)) return count - 1;
  return static_cast<UINT>(position);
}

int CColorScale::Load(const char* fileName, const char* section) {
  CFileProfile profile;
  if (!profile.Open(ColorScaleProfilePath(fileName), TRUE)) return 0;
  int count = 0;
  if (!profile.Read(section, kCountKey, count) || count <= 0) return 0;
  // Every key first: a scale with a gap is not taken at all.
  CString text;
  for (int k = 1; k <= count; ++k) {
    if (!profile.Read(section, ColorKey(static_cast<UINT>(k)), text)) return 0;
  }
  Clear();
  for (int k = 1; k <= count; ++k) {
    // Starts at 0 again for each key, so the colour of the key before cannot carry over.
    int color = 0;
    profile.Read(section, ColorKey(static_cast<UINT>(k)), color);
    AppendColor(static_cast<COLORREF>(color));
  }
  profile.Close();
  return 1;
}

int CColorScale::Save(const char* fileName, const char* section) const {
  CFileProfile profile;
  if (!profile.Open(ColorScaleProfilePath(fileName), FALSE)) return 0;
  const UINT count = GetNumColors();
  int written = profile.Write(section, kCountKey, count);
  for (UINT k = 1; k <= count; ++k) {
    // A failed write is remembered but does not end the loop, so the remaining colours are still
    // attempted.
    if (!profile.Write(section, ColorKey(k), static_cast<UINT>(m_colors[k - 1]))) written = 0;
  }
  // Closed in a statement of its own: inside the && below, Close would be skipped after a failed
  // write.
  const int closed = profile.Close();
  return written && closed ? 1 : 0;
}

void PaintColorBands(CDC* dc, const RECT& rect, const CColorScale& scale, BOOL upward) {
  const UINT count = scale.GetNumColors();
  // FillSolidRect leaves its colour as the background colour; the caller's stays.
  const COLORREF background = dc->GetBkColor();
  // The edge the next band starts from, and the far edge it must reach.
  int edge = upward ? rect.bottom : rect.left;
  const int end = upward ? rect.top : rect.right;
  for (UINT i = 0; i < count; ++i) {
    const int remaining = upward ? edge - end : end - edge;
    // Dividing what is left, not the whole, keeps rounding errors from adding up. Ten pixels for
    // three colours give 3 (3.33), then 4 (7 / 2 = 3.5 rounded up), then the remaining 3. The
    // divisor is 1 for the last band and never 0.
    const int length = static_cast<int>(static_cast<double>(remaining) / (count - i) + 0.5);
    if (upward) {
      dc->FillSolidRect(rect.left, edge - length, rect.right - rect.left, length, scale.GetColorAt(i));
      edge -= length;
    } else {
      dc->FillSolidRect(edge, rect.top, length, rect.bottom - rect.top, scale.GetColorAt(i));
      edge += length;
    }
  }
  dc->SetBkColor(background);
}

BOOL DrawColorBarWithLabels(CDC* dc, const RECT& area, int thickness, BOOL landscape, const CColorScale& scale,
                            float min, float max) {
  const int half = thickness / 2;
  CRect bar;
  if (landscape)
    bar = CRect(area.right - half, area.top, area.right, area.bottom);
  else
    bar = CRect(area.left, area.bottom - half, area.right, area.bottom);
  // The landscape flag doubles as the direction: the upright strip is painted from the bottom up,
  // the flat one from the left.
  if (scale.GetNumColors() > 0) PaintColorBands(dc, bar, scale, landscape);

  TEXTMETRIC metrics{};
  int boxWidth = 120;
  int boxHeight = 30;
  const BOOL measured = dc->GetTextMetrics(&metrics);
  if (measured) {
    boxWidth = 7 * metrics.tmAveCharWidth;
    boxHeight = metrics.tmHeight;
  }
  CString minText, maxText;
  minText.Format("%.1f", min);
  maxText.Format("%.1f", max);
  CRect minBox, maxBox;
  UINT minFormat = DT_RIGHT;
  // The labels follow the direction of the bands: in landscape the maximum is at the top, because
  // colour 0 lies at the bottom.
  if (landscape) {
    maxBox = CRect(bar.left - boxWidth, area.top, bar.left, area.top + boxHeight);
    minBox = CRect(bar.left - boxWidth, area.bottom - boxHeight, bar.left, area.bottom);
  } else {
    minBox = CRect(area.left, bar.top - boxHeight, area.left + boxWidth, bar.top);
    maxBox = CRect(area.right - boxWidth, bar.top - boxHeight, area.right, bar.top);
    minFormat = DT_LEFT;
  }
  dc->DrawText(minText, &minBox, minFormat | DT_SINGLELINE | DT_NOPREFIX);
  dc->DrawText(maxText, &maxBox, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  // FALSE reports only that the fallback box size was used; the bar and both labels have been
  // drawn by then.
  return measured;
}
