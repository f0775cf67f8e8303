// What a window hands the toolkit for the screen after drawing: a client context shows the part its
// drawing reached, a paint its update region, and the rest of what the toolkit holds stays as it was.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/windowdc.h"
#include "uifixture.h"

// Named apart from the other window tests compiled in the same unit.
namespace windowshow {
namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
// What the toolkit's image is painted over with before a drawing: no drawing of the tests has it.
const COLORREF kMark = RGB(255, 0, 255);

class BlueCanvas : public CWnd {
 public:
  int painted = 0;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(0, 0, 200, 120, kBlue);
    ++painted;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BlueCanvas, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class WindowShowTest : public UiTest {
 protected:
  static constexpr int kWidth = 200, kHeight = 120;
  void SetUp() override {
    ASSERT_TRUE(canvas.CreateEx(0, nullptr, "show", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return canvas.painted > 0; }));
    ASSERT_EQ(uitest::ToolkitPicture(canvas).pixels, uitest::GrabWindow(canvas).pixels);
    before = uitest::GrabWindow(canvas);
    uitest::FillToolkitPicture(canvas, kMark);
  }
  void TearDown() override {
    canvas.DestroyWindow();
    UiTest::TearDown();
  }
  // Pixels where the toolkit's image is not what it should be: the window's picture wherever the drawing
  // changed it or `shown` holds, the mark elsewhere (with `exact`; otherwise the mark or the picture); at
  // most ten, as "x,y".
  std::vector<std::string> Wrong(const std::function<bool(int, int)>& shown, bool exact = true) {
    const uitest::WindowPicture now = uitest::GrabWindow(canvas);
    const uitest::WindowPicture toolkit = uitest::ToolkitPicture(canvas);
    std::vector<std::string> wrong;
    if (toolkit.width != kWidth || toolkit.height != kHeight || now.width != kWidth) return {"size"};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool changed = now.At(x, y) != before.At(x, y);
        const COLORREF expected = changed || shown(x, y) ? now.At(x, y) : kMark;
        const bool right = toolkit.At(x, y) == expected || (!exact && toolkit.At(x, y) == now.At(x, y));
        if (!right && wrong.size() < 10) wrong.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    return wrong;
  }
  // Whether nothing of the rectangle was shown again.
  bool Untouched(const CRect& r) {
    const uitest::WindowPicture toolkit = uitest::ToolkitPicture(canvas);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (toolkit.At(x, y) != kMark) return false;
    return true;
  }

  BlueCanvas canvas;
  uitest::WindowPicture before;
};

TEST_F(WindowShowTest, ClientContextShowsTheRectangleItDrewAndNothingElse) {
  {
    CClientDC dc(&canvas);
    dc.FillSolidRect(30, 20, 6, 4, kRed);
  }
  const CRect drawn(30, 20, 36, 24);
  EXPECT_EQ(Wrong([&](int x, int y) { return drawn.PtInRect(CPoint(x, y)) != FALSE; }), std::vector<std::string>{});
  // The window's own picture is whole.
  const uitest::WindowPicture now = uitest::GrabWindow(canvas);
  EXPECT_EQ(now.At(30, 20), kRed);
  EXPECT_EQ(now.At(36, 24), kBlue);
  // A context that draws nothing shows nothing.
  uitest::FillToolkitPicture(canvas, kMark);
  { CClientDC dc(&canvas); }
  EXPECT_TRUE(Untouched(CRect(0, 0, kWidth, kHeight)));
}

// Each kind of drawing, twice far apart on one context: the toolkit gets every pixel that changed, and the
// parts between and beyond the drawings stay as the toolkit had them.
TEST_F(WindowShowTest, ASequenceOfDrawingsShowsTheirUnion) {
  CBitmap pattern;
  CDC source;
  source.CreateCompatibleDC(nullptr);
  pattern.CreateBitmap(8, 8, 1, 32, nullptr);
  CBitmap* previous = source.SelectObject(&pattern);
  source.FillSolidRect(0, 0, 8, 8, RGB(0, 200, 0));
  source.SetPixel(3, 3, RGB(9, 9, 9));
  struct Case {
    const char* name;
    std::function<void(CDC&, int, int)> draw;  // at (x, y), within 30 x 20 pixels
  };
  const std::vector<Case> cases = {
      {"text", [](CDC& dc, int x, int y) { dc.SetBkMode(TRANSPARENT); dc.TextOut(x, y, "Wg"); }},
      {"opaque text", [](CDC& dc, int x, int y) { dc.TextOut(x, y, "Ab"); }},
      {"line", [](CDC& dc, int x, int y) { dc.MoveTo(x, y); dc.LineTo(x + 25, y + 15); }},
      {"wide line", [](CDC& dc, int x, int y) {
         CPen pen(PS_SOLID, 5, kRed);
         CPen* old = dc.SelectObject(&pen);
         dc.MoveTo(x + 4, y + 4);
         dc.LineTo(x + 20, y + 12);
         dc.SelectObject(old);
       }},
      {"fill", [](CDC& dc, int x, int y) { dc.FillSolidRect(x, y, 9, 7, kRed); }},
      {"ellipse", [](CDC& dc, int x, int y) { dc.Ellipse(x, y, x + 20, y + 14); }},
      {"inverted band", [](CDC& dc, int x, int y) { dc.PatBlt(x, y, 3, 20, DSTINVERT); }},
      {"blit", [&](CDC& dc, int x, int y) { dc.BitBlt(x, y, 8, 8, &source, 0, 0, SRCCOPY); }},
      {"stretched blit", [&](CDC& dc, int x, int y) { dc.StretchBlt(x, y, 24, 16, &source, 0, 0, 8, 8, SRCCOPY); }},
      {"pixels", [](CDC& dc, int x, int y) {
         dc.SetPixel(x, y, kRed);
         dc.SetPixel(x + 29, y + 19, kRed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas.Invalidate(FALSE);
    canvas.UpdateWindow();
    before = uitest::GrabWindow(canvas);
    uitest::FillToolkitPicture(canvas, kMark);
    {
      CClientDC dc(&canvas);
      c.draw(dc, 10, 10);
      c.draw(dc, 150, 90);
    }
    // What the toolkit gets may reach a little beyond the changed pixels (a primitive's bounding rectangle).
    EXPECT_EQ(Wrong([](int, int) { return false; }, false), std::vector<std::string>{});
    EXPECT_TRUE(Untouched(CRect(60, 0, 130, kHeight)));
    EXPECT_TRUE(Untouched(CRect(0, 50, kWidth, 80)));
  }
  source.SelectObject(previous);
}

// Drawing beyond the client area or outside the context's clip region shows only what it reached.
TEST_F(WindowShowTest, DrawingIsShownWithinTheWindowAndTheClip) {
  {
    CClientDC dc(&canvas);
    CRgn clip;
    clip.CreateRectRgn(0, 0, 20, 20);
    dc.SelectClipRgn(&clip);
    dc.FillSolidRect(5, 5, 100, 100, kRed);
    dc.SelectClipRgn(nullptr);
    dc.FillSolidRect(kWidth - 4, kHeight - 4, 50, 50, kRed);
  }
  EXPECT_EQ(Wrong([](int, int) { return false; }), std::vector<std::string>{});
  EXPECT_TRUE(Untouched(CRect(20, 20, kWidth - 4, kHeight - 4)));
}

// A paint shows its update region, two rectangles apart, and not the part between them.
TEST_F(WindowShowTest, PaintShowsItsUpdateRegion) {
  const CRect first(10, 10, 30, 20), second(150, 80, 190, 110);
  canvas.InvalidateRect(first, FALSE);
  canvas.InvalidateRect(second, FALSE);
  const int painted = canvas.painted;
  canvas.UpdateWindow();
  ASSERT_EQ(canvas.painted, painted + 1);
  EXPECT_EQ(Wrong([&](int x, int y) {
              return first.PtInRect(CPoint(x, y)) || second.PtInRect(CPoint(x, y));
            }),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace windowshow
