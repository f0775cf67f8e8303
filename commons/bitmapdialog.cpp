/*
 * Paints the backgrounds of a dialog, a dialog bar and a tab control. Each OnPaint hands a drawing
 * function to commons::PaintOffScreen, which supplies the picture and the client rectangle. The
 * setters only store colours, style bits, points or box pointers, and the next paint reads them.
 * Drawing goes from back to front, so the order of the steps in the PaintPicture methods decides
 * what stays visible.
 */
#include "commons/bitmapdialog.h"

#include <algorithm>
#include <cmath>

#include "commons/windowhelpers.h"
#include "commons/shading.h"
#include "platform/ui/sysmetrics.h"

IMPLEMENT_DYNAMIC(CBitmapDialog, CDialog)
IMPLEMENT_DYNAMIC(CBitmapDlgBar, CDialogBar)
IMPLEMENT_DYNAMIC(CBitmapTabCtrl, CTabCtrl)

namespace {

constexpr COLORREF kLightBlue = RGB(137, 199, 255);
constexpr COLORREF kHeaderLine = RGB(6, 102, 188);
constexpr COLORREF kHeaderBand = RGB(0, 124, 249);
// The radius of the dialog's shaded border.
constexpr int kBorder = 24;

// One channel of the gradient's column e of W: colour 1 plus e W-ths of the difference, the low byte kept.
int GradientChannel(int e, int width, int c1, int c2) { return (e * (c2 - c1) / width + c1) & 0xFF; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CBitmapDialog

BEGIN_MESSAGE_MAP(CBitmapDialog, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CBitmapDialog::CBitmapDialog(UINT templateId, int unused, CWnd* parent, int header)
    : CDialog(templateId, parent), m_header(header) {}

CBitmapDialog::~CBitmapDialog() = default;

// TRUE leaves it to the framework to give the focus to the dialog's first control.
BOOL CBitmapDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

// The old points are dropped in any case. A polyline with null points or a count of 0 still sets
// the colour but leaves nothing to draw.
void CBitmapDialog::DrawPolyline(CPolylineParams* polyline) {
  m_polyline.clear();
  if (!polyline) return;
  if (polyline->points && polyline->count > 0) m_polyline.assign(polyline->points, polyline->points + polyline->count);
  m_polylineColour = polyline->colour;
}

void CBitmapDialog::OnPaint() {
  commons::PaintOffScreen(this, [this](CDC& picture, const CRect& client) { PaintPicture(picture, client.Width(), client.Height()); });
}

// Later layers cover earlier ones: the header band hides whatever part of the polyline runs
// through the top 45 rows, and the shaded border goes over both.
void CBitmapDialog::PaintPicture(CDC& picture, int W, int H) {
  picture.FillSolidRect(0, 0, W, H, kLightBlue);
  if (!m_polyline.empty()) {
    CPen pen(PS_SOLID, 2, m_polylineColour);
    CPen* old = picture.SelectObject(&pen);
    picture.Polyline(m_polyline.data(), static_cast<int>(m_polyline.size()));
    // The previous pen is selected back before `pen` is destroyed at the end of the block, because
    // a GDI object must not be deleted while it is selected.
    picture.SelectObject(old);
  }
  if (m_header) {
    CPen pen(PS_SOLID, 1, kHeaderLine);
    CPen* old = picture.SelectObject(&pen);
    picture.MoveTo(0, 47);
    picture.LineTo(W, 47);
    picture.SelectObject(old);
    // The band fills rows 0 to 44 and the line lies on row 47, which leaves rows 45 and 46 between
    // them as they were.
    picture.FillSolidRect(0, 0, W, 45, kHeaderBand);
  }
  if (!(m_style & KVT_DLG_SHADED_BORDER)) return;
  // The shaded border, i counted from the top; row H and column W lie outside the picture.
  for (int i = 0; i <= H; ++i) {
    for (int j = 0; j <= W; ++j) {
      // Distances to the nearer vertical and horizontal edge. Pixels at least 24 away from both
      // belong to the flat interior and are left alone.
      const int dx = std::min(j, W - j), dy = std::min(i, H - i);
      if (dx >= kBorder && dy >= kBorder) continue;
      // Signed offset from the inner end of the border, negative at the left and top, positive at
      // the right and bottom. With W = 100, j = 3 gives 3 - 24 = -21 and j = 97 gives 24 - 3 = 21.
      int nx = j > W - j ? kBorder - dx : dx - kBorder;
      int ny = i > H - i ? kBorder - dy : dy - kBorder;
      int h;
      // Along a straight edge only the offset across it counts, as on a cylinder; in a corner both
      // count, as on a sphere. A corner pixel with nx = ny = -20 gives r = 576 - 800 = -224, lies
      // outside the rounding and gets height -1.
      if (dx >= kBorder) {
        nx = 0;
        h = commons::EdgeHeight(kBorder * kBorder - ny * ny);
      } else if (dy >= kBorder) {
        ny = 0;
        h = commons::EdgeHeight(kBorder * kBorder - nx * nx);
      } else {
        const int r = kBorder * kBorder - nx * nx - ny * ny;
        h = r < 0 ? -1 : commons::EdgeHeight(r);
      }
      // Drops the pixels outside the rounded corner and those at full height, so the existing
      // picture shows there. It also keeps L above zero for the division below.
      if (h <= 0 || h >= kBorder) continue;
      const float L = std::sqrt(static_cast<float>(nx * nx + ny * ny + h * h));
      // Brightness is the unit surface normal times a light direction from the upper left. With ny
      // = 0 and h = 20, nx = -12 gives t = 20.4 / 23.3 = 0.87 and nx = 12 gives 15.6 / 23.3 =
      // 0.67, so the left edge is brighter. The light vector is slightly shorter than 1, so t
      // stays below 1 and no channel exceeds 255; negative values are cut to 0.
      float t = (-0.2f * static_cast<float>(nx) - 0.3f * static_cast<float>(ny) + 0.9f * static_cast<float>(h)) / L;
      if (t < 0) t = 0;
      const int rg = static_cast<int>(250.0f * t), b = static_cast<int>(255.0f * t);
      picture.SetPixel(j, i, RGB(rg, rg, b));
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// CBitmapDlgBar

BEGIN_MESSAGE_MAP(CBitmapDlgBar, CDialogBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBitmapDlgBar::CBitmapDlgBar()
    : m_colour1(GetSysColor(COLOR_BTNFACE)), m_colour2(GetSysColor(COLOR_BTNFACE)), m_boxes(RGB(255, 255, 255)) {}

CBitmapDlgBar::~CBitmapDlgBar() = default;

// Entries are compared by address, not by content: two equal rectangles at different addresses are
// both listed. A rectangle changed later is painted at its new place on the next paint.
void CBitmapDlgBar::AddComboBoxBkgr(RECT* rect) {
  if (std::find(m_boxList.begin(), m_boxList.end(), rect) == m_boxList.end()) m_boxList.push_back(rect);
}

// A pointer that is not listed is ignored.
void CBitmapDlgBar::RemoveComboBoxBkgr(RECT* rect) {
  const auto at = std::find(m_boxList.begin(), m_boxList.end(), rect);
  if (at != m_boxList.end()) m_boxList.erase(at);
}

// TRUE reports the background as erased, so Windows does not fill it first; OnPaint delivers the
// finished picture in one step, without flicker.
BOOL CBitmapDlgBar::OnEraseBkgnd(CDC* dc) {
  dc->SetBkMode(TRANSPARENT);
  return TRUE;
}

void CBitmapDlgBar::OnPaint() {
  commons::PaintOffScreen(this, [this](CDC& picture, const CRect& client) { PaintPicture(picture, client); });
}

void CBitmapDlgBar::PaintPicture(CDC& picture, const CRect& client) {
  CBrush boxes(m_boxes);
  // KVT_BAR_NO_BACKGROUND wins over KVT_BAR_GRADIENT: with both bits set only the boxes are drawn.
  if (!(m_style & KVT_BAR_NO_BACKGROUND) && (m_style & KVT_BAR_GRADIENT)) {
    const int W = client.Width();
    for (int x = client.left; x < client.right; ++x) {
      // e runs from 1 to W, so the last column has exactly colour 2 while the first is already one
      // step past colour 1. For W = 100 and a channel going from 0 to 200, the columns give 2, 4,
      // ... 200. An empty client never enters the loop, so there is no division by zero.
      const int e = x - client.left + 1;
      const COLORREF colour = RGB(GradientChannel(e, W, GetRValue(m_colour1), GetRValue(m_colour2)),
                                  GradientChannel(e, W, GetGValue(m_colour1), GetGValue(m_colour2)),
                                  GradientChannel(e, W, GetBValue(m_colour1), GetBValue(m_colour2)));
      picture.FillSolidRect(x, client.top, 1, client.Height(), colour);
    }
    // The boxes are outlined with the context's pen here.
    CBrush* old = picture.SelectObject(&boxes);
    for (const RECT* box : m_boxList) picture.Rectangle(box);
    picture.SelectObject(old);
    return;
  }
  if (!(m_style & KVT_BAR_NO_BACKGROUND)) picture.FillSolidRect(&client, m_colour1);
  // FillRect draws no outline, unlike Rectangle in the gradient case above.
  for (const RECT* box : m_boxList) picture.FillRect(box, &boxes);
}

// ---------------------------------------------------------------------------------------------------------
// CBitmapTabCtrl

BEGIN_MESSAGE_MAP(CBitmapTabCtrl, CTabCtrl)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CBitmapTabCtrl::~CBitmapTabCtrl() = default;

void CBitmapTabCtrl::OnPaint() {
  commons::PaintOffScreen(this, [](CDC& picture, const CRect& client) { picture.FillSolidRect(&client, kLightBlue); });
}
