// Windows painting through device contexts: WM_PAINT and the update region, erasing, client contexts
// outside WM_PAINT, owner-drawn buttons, and read-back of what the window shows.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/guiapplication.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "uifixture.h"

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 128, 0);

class Canvas : public CWnd {
 public:
  int erased = 0, painted = 0;
  BOOL eraseAnswer = -1;  // -1: the default erase
  CRect paintRect, clipBox;
  BOOL paintErase = FALSE;
  std::function<void(CDC&)> draw;

  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++erased;
    return eraseAnswer == -1 ? CWnd::OnEraseBkgnd(pDC) : eraseAnswer;
  }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    ++painted;
    paintRect = dc.m_ps.rcPaint;
    paintErase = dc.m_ps.fErase;
    dc.GetClipBox(&clipBox);
    if (draw) draw(dc);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Canvas, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

class WindowPaintTest : public UiTest {
 protected:
  // A shown window w x h that has had its first paint.
  void Open(Canvas& canvas, int w, int h) {
    ASSERT_TRUE(canvas.CreateEx(0, nullptr, "canvas", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return canvas.painted > 0; }));
  }
  static COLORREF Window() { return GetSysColor(COLOR_WINDOW); }
};

// Pixels that differ between the picture and the expectation, as "x,y".
std::vector<std::string> Differences(const uitest::WindowPicture& picture,
                                     const std::function<COLORREF(int, int)>& expected) {
  std::vector<std::string> out;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) != expected(x, y) && out.size() < 10)
        out.push_back(std::to_string(x) + "," + std::to_string(y));
  return out;
}

TEST_F(WindowPaintTest, OnPaintDrawsExactlyItsPixelsIntoTheWindow) {
  Canvas canvas;
  CBrush red(kRed);
  canvas.draw = [&](CDC& dc) {
    dc.FillRect(CRect(10, 5, 30, 15), &red);
    dc.MoveTo(2, 30);
    dc.LineTo(22, 30);
  };
  Open(canvas, 60, 40);
  EXPECT_EQ(canvas.erased, 1);
  EXPECT_EQ(canvas.paintRect, CRect(0, 0, 60, 40));
  EXPECT_EQ(canvas.clipBox, CRect(0, 0, 60, 40));

  const uitest::WindowPicture picture = uitest::GrabWindow(canvas);
  ASSERT_EQ(picture.width, 60);
  ASSERT_EQ(picture.height, 40);
  EXPECT_EQ(Differences(picture, [](int x, int y) {
              if (x >= 10 && x < 30 && y >= 5 && y < 15) return kRed;
              if (y == 30 && x >= 2 && x < 22) return COLORREF(0);
              return Window();
            }),
            std::vector<std::string>{});
  // The same pixels through a client context.
  CClientDC dc(&canvas);
  EXPECT_EQ(dc.GetPixel(29, 14), kRed);
  EXPECT_EQ(dc.GetPixel(21, 30), COLORREF(0));
  EXPECT_EQ(dc.GetPixel(22, 30), Window());
  EXPECT_EQ(dc.GetPixel(60, 0), CLR_INVALID);
  canvas.DestroyWindow();
}

TEST_F(WindowPaintTest, InvalidatedRectanglesArePaintedClippedAndErasedOnlyWhenAsked) {
  Canvas canvas;
  Open(canvas, 50, 50);
  canvas.draw = [](CDC& dc) { dc.FillSolidRect(0, 0, 50, 50, kBlue); };
  const int erasedBefore = canvas.erased, paintedBefore = canvas.painted;

  canvas.InvalidateRect(CRect(5, 6, 15, 16), FALSE);
  canvas.UpdateWindow();
  EXPECT_EQ(canvas.painted, paintedBefore + 1);
  EXPECT_EQ(canvas.erased, erasedBefore);
  EXPECT_EQ(canvas.paintRect, CRect(5, 6, 15, 16));
  EXPECT_EQ(canvas.clipBox, CRect(5, 6, 15, 16));
  EXPECT_FALSE(canvas.paintErase);
  // Drawing is limited to the invalid part.
  const uitest::WindowPicture picture = uitest::GrabWindow(canvas);
  EXPECT_EQ(Differences(picture, [](int x, int y) {
              return x >= 5 && x < 15 && y >= 6 && y < 16 ? kBlue : Window();
            }),
            std::vector<std::string>{});
  EXPECT_EQ(canvas.painted, paintedBefore + 1);  // showing it again sends no WM_PAINT

  // Invalidations add up; one of them asking for erasing is enough. The default erase fills with
  // COLOR_WINDOW.
  canvas.draw = nullptr;
  canvas.InvalidateRect(CRect(0, 0, 10, 10), FALSE);
  canvas.InvalidateRect(CRect(40, 30, 60, 60), TRUE);  // clipped to the client area
  canvas.UpdateWindow();
  EXPECT_EQ(canvas.paintRect, CRect(0, 0, 50, 50));
  EXPECT_EQ(canvas.erased, erasedBefore + 1);
  EXPECT_FALSE(canvas.paintErase);
  CClientDC dc(&canvas);
  EXPECT_EQ(dc.GetPixel(7, 8), Window());
  EXPECT_EQ(dc.GetPixel(14, 15), kBlue);  // outside both rectangles' region, though inside rcPaint

  // An erase handler that answers 0 leaves fErase set.
  canvas.eraseAnswer = FALSE;
  canvas.Invalidate();
  canvas.UpdateWindow();
  EXPECT_TRUE(canvas.paintErase);

  // Validated or empty: no WM_PAINT.
  const int painted = canvas.painted;
  canvas.Invalidate();
  canvas.ValidateRect(nullptr);
  canvas.UpdateWindow();
  canvas.InvalidateRect(CRect(60, 60, 70, 70), TRUE);
  canvas.UpdateWindow();
  EXPECT_EQ(canvas.painted, painted);
  canvas.DestroyWindow();
}

TEST_F(WindowPaintTest, ClientContextDrawingPersistsAndXorTwiceRestores) {
  Canvas canvas;
  CBrush red(kRed);
  canvas.draw = [&](CDC& dc) { dc.FillRect(CRect(0, 0, 20, 20), &red); };
  Open(canvas, 80, 60);
  {
    CDC* dc = canvas.GetDC();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(40, 20, 5, 5, kGreen);
    canvas.ReleaseDC(dc);
  }
  // A later paint of another part keeps what was drawn outside WM_PAINT.
  canvas.InvalidateRect(CRect(0, 0, 10, 10), FALSE);
  canvas.UpdateWindow();
  const uitest::WindowPicture before = uitest::GrabWindow(canvas);
  ASSERT_EQ(before.width, 80);
  EXPECT_EQ(before.At(42, 22), kGreen);
  EXPECT_EQ(before.At(5, 5), kRed);

  // A rubber band drawn twice with an inverting pen.
  auto band = [&] {
    CClientDC dc(&canvas);
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(10, 10, 50, 40);
  };
  band();
  const uitest::WindowPicture banded = uitest::GrabWindow(canvas);
  EXPECT_NE(banded.pixels, before.pixels);
  EXPECT_EQ(banded.At(10, 25), RGB(0, 0, 0));  // inverted white
  band();
  EXPECT_EQ(uitest::GrabWindow(canvas).pixels, before.pixels);
  {
    CClientDC dc(&canvas);
    dc.SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, RGB(0x55, 0xAA, 0x33));
    dc.SelectObject(&pen);
    for (int i = 0; i < 2; ++i) {
      dc.MoveTo(0, 0);
      dc.LineTo(79, 59);
    }
  }
  EXPECT_EQ(uitest::GrabWindow(canvas).pixels, before.pixels);
  canvas.DestroyWindow();
}

class GreenButton : public CButton {
 public:
  int drawn = 0;
  HDC lastDc = nullptr;
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++drawn;
    lastDc = item->hDC;
    CDC* dc = CDC::FromHandle(item->hDC);
    if (!dc) return;
    dc->FillSolidRect(&item->rcItem, kGreen);
    dc->SetPixel(0, 0, kRed);
  }
};

TEST_F(WindowPaintTest, OwnerDrawnButtonsDrawIntoTheirImageThroughTheItemsContext) {
  Canvas parent;
  Open(parent, 100, 80);
  GreenButton button;
  ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(20, 10, 50, 30), &parent, 5));
  const uitest::WindowPicture picture = uitest::GrabWindow(button);
  ASSERT_GT(button.drawn, 0);
  EXPECT_NE(button.lastDc, nullptr);
  ASSERT_EQ(picture.width, 30);
  ASSERT_EQ(picture.height, 20);
  EXPECT_EQ(Differences(picture, [](int x, int y) { return x == 0 && y == 0 ? kRed : kGreen; }),
            std::vector<std::string>{});
  // The parent shows it at the button's place.
  const uitest::WindowPicture whole = uitest::GrabWindow(parent);
  EXPECT_EQ(whole.At(20, 10), kRed);
  EXPECT_EQ(whole.At(49, 29), kGreen);
  EXPECT_EQ(whole.At(50, 30), GetSysColor(COLOR_WINDOW));
  parent.DestroyWindow();
}

// A combo box whose window paints it in its own WM_PAINT handler while `own` is set, and otherwise passes
// the message on as a subclass without painting of its own does.
class SelfPaintedCombo : public CComboBox {
 public:
  bool own = true;
  int painted = 0, erased = 0;
  afx_msg void OnPaint() {
    ++painted;
    if (own) {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(&client);
      dc.FillSolidRect(&client, kBlue);
      dc.SetPixel(0, 0, kRed);
    }
    Default();
  }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++erased;
    return CComboBox::OnEraseBkgnd(pDC);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfPaintedCombo, CComboBox)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST_F(WindowPaintTest, AControlPaintedByItsOwnHandlerShowsThatInsteadOfItsOwnDrawing) {
  Canvas parent;
  Open(parent, 200, 100);
  SelfPaintedCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(10, 10, 130, 110), &parent, 7));
  combo.AddString("Eins");
  combo.SetCurSel(0);
  uitest::DrawingRecorder recorder(combo.m_hWnd);
  uitest::WindowPicture picture = uitest::GrabWindow(combo.m_hWnd);
  ASSERT_GT(combo.painted, 0);
  ASSERT_GT(picture.width, 0);
  // Only the handler's drawing shows, and the default handling after it found nothing left to paint.
  EXPECT_EQ(Differences(picture, [](int x, int y) { return x == 0 && y == 0 ? kRed : kBlue; }),
            std::vector<std::string>{});
  int blueFills = 0;
  for (const platform::ui::DrawRecord& r : recorder.Records()) blueFills += r.brush.color == kBlue;
  EXPECT_GE(blueFills, 1);
  // The first paint erases what an invalidation asked to erase; a paint without erasing does not.
  EXPECT_EQ(combo.erased, 1);
  combo.Invalidate(FALSE);
  uitest::GrabWindow(combo.m_hWnd);
  EXPECT_EQ(combo.erased, 1);
  combo.Invalidate(TRUE);
  uitest::GrabWindow(combo.m_hWnd);
  EXPECT_EQ(combo.erased, 2);

  // Passed on untouched, the toolkit draws the box as ever: its text shows on its own background.
  combo.own = false;
  recorder.Clear();
  combo.Invalidate(TRUE);
  picture = uitest::GrabWindow(combo.m_hWnd);
  EXPECT_EQ(combo.erased, 2);
  EXPECT_TRUE(recorder.Records().empty());
  int blue = 0;
  for (COLORREF pixel : picture.pixels) blue += pixel == kBlue;
  EXPECT_EQ(blue, 0);
  // The list still drops down.
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
  parent.DestroyWindow();
}

// The drawing benchmark's kind of page (traces as long polylines, XOR cursor lines, text) drawn into a
// window comes out as into a memory bitmap of the same size.
void DrawTracePage(CDC& dc, int width, int height) {
  dc.PatBlt(0, 0, width, height, WHITENESS);
  CPen trace(PS_SOLID, 1, RGB(0, 0, 128));
  CPen dotted(PS_DOT, 1, RGB(128, 0, 0));
  CFont font;
  font.CreatePointFont(80, "Arial");
  CPen* oldPen = dc.SelectObject(&trace);
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  for (int t = 0; t < 8; ++t) {
    const int base = 10 + t * (height - 20) / 8;
    std::vector<POINT> points(2000);
    for (int i = 0; i < 2000; ++i) {
      const double v = std::sin(i * 0.013 * (t + 1)) * 6 + std::sin(i * 0.41) * 2;
      points[i] = POINT{i * width / 2000, base + static_cast<LONG>(std::lround(v))};
    }
    dc.SelectObject(t % 2 ? &dotted : &trace);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    CString label;
    label.Format("C%d", t + 3);
    dc.TextOut(2, base - 8, label);
  }
  dc.SetROP2(R2_XORPEN);
  dc.MoveTo(width / 3, 0);
  dc.LineTo(width / 3, height);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldFont);
}

TEST_F(WindowPaintTest, TheBenchmarkPageDrawsIntoAWindowAsIntoABitmap) {
  const int w = 640, h = 360;
  Canvas canvas;
  canvas.draw = [&](CDC& dc) { DrawTracePage(dc, w, h); };
  Open(canvas, w, h);

  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(w, h, 1, 32, nullptr);
  memory.SelectObject(&bitmap);
  DrawTracePage(memory, w, h);

  const uitest::WindowPicture picture = uitest::GrabWindow(canvas);
  ASSERT_EQ(picture.width, w);
  EXPECT_EQ(Differences(picture, [&](int x, int y) { return memory.GetPixel(x, y); }), std::vector<std::string>{});
  int inked = 0;
  for (COLORREF c : picture.pixels) inked += c != RGB(255, 255, 255);
  EXPECT_GT(inked, 8 * 640);  // the traces are there
  canvas.DestroyWindow();
}

TEST_F(WindowPaintTest, TestsKeepTheFixedScreenOnTheOffscreenPlatform) {
  platform::ui::TakeScreenFromToolkit();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

}  // namespace
