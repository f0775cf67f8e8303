#include "commons/bitmapdialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commons/colorbox.h"
#include "platform/ui/testdriver.h"
#include "uihost.h"

namespace {

constexpr COLORREF kLightBlue = RGB(137, 199, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A 32-bit picture of W x H for a window's painting, filled with `fill`.
class Picture {
 public:
  Picture(int width, int height, COLORREF fill) : width(width), height(height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(width, height, 1, 32, nullptr);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, fill);
  }
  ~Picture() { dc.SelectObject(old); }
  // How many pixels of the rectangle differ from the colour.
  int Off(const CRect& rect, COLORREF colour) const {
    int off = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) off += dc.GetPixel(x, y) != colour;
    }
    return off;
  }
  int width, height;
  CDC dc;
  CBitmap bitmap;
  CBitmap* old;
};

class PaintedDialog : public CBitmapDialog {
 public:
  explicit PaintedDialog(int header) : CBitmapDialog(30000, 0, nullptr, header) {}
  using CBitmapDialog::PaintPicture;
};

class PaintedBar : public CBitmapDlgBar {
 public:
  using CBitmapDlgBar::PaintPicture;
};

// The shaded border's colour at (x, y) of W x H, worked out from its definition; CLR_INVALID where the
// border leaves the pixel alone.
COLORREF ExpectedBorder(int W, int H, int j, int i) {
  auto S = [](int a) {
    int b = 0;
    while (b * b < 4 * a) ++b;
    return b / 2;
  };
  const int dx = std::min(j, W - j), dy = std::min(i, H - i);
  if (dx >= 24 && dy >= 24) return CLR_INVALID;
  int nx = j > W - j ? 24 - dx : dx - 24, ny = i > H - i ? 24 - dy : dy - 24, h = 0;
  if (dx >= 24) {
    nx = 0;
    h = S(576 - ny * ny);
  } else if (dy >= 24) {
    ny = 0;
    h = S(576 - nx * nx);
  } else {
    const int r = 576 - nx * nx - ny * ny;
    h = r < 0 ? -1 : S(r);
  }
  if (h <= 0 || h >= 24) return CLR_INVALID;
  const float L = std::sqrt(static_cast<float>(nx * nx + ny * ny + h * h));
  const float t = std::max((-0.2f * nx - 0.3f * ny + 0.9f * h) / L, 0.0f);
  return RGB(static_cast<int>(250 * t), static_cast<int>(250 * t), static_cast<int>(255 * t));
}

TEST(BitmapDialog, PaintsLightBlueWithHeaderPolylineAndBorder) {
  const int W = 200, H = 100;
  {
    PaintedDialog plain(0);
    Picture picture(W, H, kGreen);
    plain.PaintPicture(picture.dc, W, H);
    EXPECT_EQ(picture.Off(CRect(0, 0, W, H), kLightBlue), 0);
  }
  PaintedDialog dialog(1);
  POINT points[] = {{10, 70}, {190, 70}};
  CPolylineParams line{points, 2, RGB(255, 0, 0)};
  dialog.DrawPolyline(&line);
  points[0] = POINT{0, 0};  // the dialog holds its own copy
  Picture picture(W, H, kGreen);
  dialog.PaintPicture(picture.dc, W, H);
  EXPECT_EQ(picture.Off(CRect(0, 0, W, 45), RGB(0, 124, 249)), 0);
  EXPECT_EQ(picture.Off(CRect(0, 45, W, 47), kLightBlue), 0);
  EXPECT_EQ(picture.Off(CRect(0, 47, W, 48), RGB(6, 102, 188)), 0);
  EXPECT_EQ(picture.dc.GetPixel(100, 70), RGB(255, 0, 0));
  EXPECT_EQ(picture.dc.GetPixel(5, 5), RGB(0, 124, 249));

  // The shaded border of radius 24 over it.
  dialog.SetKvtStyle(KVT_DLG_SHADED_BORDER);
  dialog.DrawPolyline(nullptr);
  Picture shaded(W, H, kGreen);
  dialog.PaintPicture(shaded.dc, W, H);
  const POINT probes[] = {{5, 50}, {100, 3}, {100, 97}, {195, 60}, {3, 3}, {10, 10}, {196, 95}, {20, 80}, {0, 50}, {100, 50}};
  for (const POINT& p : probes) {
    const COLORREF border = ExpectedBorder(W, H, p.x, p.y);
    const COLORREF under = p.y < 45 ? RGB(0, 124, 249) : p.y == 47 ? RGB(6, 102, 188) : kLightBlue;
    EXPECT_EQ(shaded.dc.GetPixel(p.x, p.y), border == CLR_INVALID ? under : border) << p.x << "," << p.y;
  }
  EXPECT_EQ(ExpectedBorder(W, H, 5, 50), RGB(178, 178, 182));
}

TEST(BitmapDlgBar, PlainAndGradientBackgroundsAndBoxes) {
  const CRect client(0, 0, 100, 20);
  // Equal colours: one flat colour either way.
  for (DWORD style : {0u, static_cast<DWORD>(KVT_BAR_GRADIENT)}) {
    PaintedBar bar;
    bar.SetKvtBackgrColor(RGB(0, 99, 165), RGB(0, 99, 165));
    bar.SetKvtStyle(style);
    Picture picture(100, 20, kGreen);
    bar.PaintPicture(picture.dc, client);
    EXPECT_EQ(picture.Off(client, RGB(0, 99, 165)), 0) << style;
  }
  // The gradient: column x has colour 1 plus (x + 1) hundredths of the difference, truncated toward zero.
  const struct {
    COLORREF c1, c2, left, middle;
  } gradients[] = {
      {RGB(0, 0, 0), RGB(200, 100, 50), RGB(2, 1, 0), RGB(100, 50, 25)},
      {RGB(200, 100, 50), RGB(0, 0, 0), RGB(198, 99, 50), RGB(100, 50, 25)},
  };
  for (const auto& g : gradients) {
    PaintedBar bar;
    bar.SetKvtBackgrColor(g.c1, g.c2);
    bar.SetKvtStyle(KVT_BAR_GRADIENT);
    Picture picture(100, 20, kGreen);
    bar.PaintPicture(picture.dc, client);
    EXPECT_EQ(picture.Off(CRect(0, 0, 1, 20), g.left), 0);
    EXPECT_EQ(picture.Off(CRect(49, 0, 50, 20), g.middle), 0);
    EXPECT_EQ(picture.Off(CRect(99, 0, 100, 20), g.c2), 0);
  }

  // Boxes: a pointer is listed once, so one removal takes it away; removing another changes nothing.
  PaintedBar bar;
  bar.SetKvtBackgrColor(RGB(0, 99, 165), RGB(0, 0, 0));
  bar.SetKvtBoxesColor(RGB(255, 255, 0));
  RECT box{10, 5, 30, 15}, other{50, 5, 60, 15};
  bar.AddComboBoxBkgr(&box);
  bar.AddComboBoxBkgr(&box);
  bar.RemoveComboBoxBkgr(&other);
  {
    Picture picture(100, 20, kGreen);
    bar.PaintPicture(picture.dc, client);
    EXPECT_EQ(picture.Off(CRect(box), RGB(255, 255, 0)), 0);
    EXPECT_EQ(picture.Off(CRect(other), RGB(0, 99, 165)), 0);
  }
  // In the gradient the boxes have the context's pen (black) as outline.
  bar.SetKvtStyle(KVT_BAR_GRADIENT);
  {
    Picture picture(100, 20, kGreen);
    bar.PaintPicture(picture.dc, client);
    EXPECT_EQ(picture.dc.GetPixel(10, 5), RGB(0, 0, 0));
    EXPECT_EQ(picture.Off(CRect(11, 6, 29, 14), RGB(255, 255, 0)), 0);
  }
  // Without background only the boxes are painted.
  bar.SetKvtStyle(KVT_BAR_NO_BACKGROUND);
  bar.RemoveComboBoxBkgr(&box);
  bar.AddComboBoxBkgr(&other);
  {
    Picture picture(100, 20, kGreen);
    bar.PaintPicture(picture.dc, client);
    EXPECT_EQ(picture.Off(CRect(box), kGreen), 0);
    EXPECT_EQ(picture.Off(CRect(other), RGB(255, 255, 0)), 0);
    EXPECT_EQ(picture.Off(CRect(70, 0, 100, 20), kGreen), 0);
  }
}

class PaintedWindowTest : public commonstest::UiHostTestOf<CWnd, 200> {};

// The toolkit draws the platform's own tab and static controls itself, so the classes' painting is seen
// on plain windows of them.
TEST_F(PaintedWindowTest, TabControlFillsItsWholeArea) {
  CBitmapTabCtrl tabs;
  ASSERT_TRUE(tabs.CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 110), &host, 1));
  uitest::PumpMessages();
  const uitest::WindowPicture shown = uitest::GrabWindow(tabs.m_hWnd);
  ASSERT_EQ(shown.width, 200);
  int off = 0;
  for (COLORREF pixel : shown.pixels) off += pixel != kLightBlue;
  EXPECT_EQ(off, 0);
}

TEST_F(PaintedWindowTest, ColourBoxRepaintsEvenForTheSameColour) {
  CColorBox box;
  ASSERT_TRUE(box.CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &host, 2));
  EXPECT_EQ(box.GetColor(), RGB(0, 0, 0));
  box.SetColor(RGB(200, 0, 100));
  EXPECT_EQ(box.GetColor(), RGB(200, 0, 100));
  uitest::PumpMessages();
  const uitest::WindowPicture shown = uitest::GrabWindow(box.m_hWnd);
  ASSERT_EQ(shown.width, 40);
  EXPECT_EQ(shown.At(0, 0), RGB(200, 0, 100));
  EXPECT_EQ(shown.At(39, 19), RGB(200, 0, 100));
  CRect dirty;
  EXPECT_FALSE(box.GetUpdateRect(&dirty));
  box.SetColor(RGB(200, 0, 100));
  ASSERT_TRUE(box.GetUpdateRect(&dirty));
  EXPECT_EQ(dirty, CRect(0, 0, 40, 20));
}

}  // namespace
