// A window's image handed to the toolkit lands where the window lies in the toolkit's image of its
// top-level window, and only within what the toolkit paints: a child away from its parent's corner is
// left as the toolkit holds it when the parent is shown, and a part of the parent shown leaves the rest
// as it was.
#include <string>
#include <vector>

#include "platform/ui/windowdc.h"
#include "uifixture.h"

// Named apart from the other window tests compiled in the same unit.
namespace toolkitshow {
namespace {

const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
// What the toolkit's image is painted over with: no window of the test paints it.
const COLORREF kMark = RGB(255, 0, 255);

// A window filled with one colour, with a rectangle of another in it, counting its paints.
class Panel : public CWnd {
 public:
  Panel(COLORREF fill, COLORREF inner) : m_fill(fill), m_inner(inner) {}
  int painted = 0;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_fill);
    dc.FillSolidRect(7, 5, 23, 11, m_inner);
    ++painted;
  }
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_fill, m_inner;
};
BEGIN_MESSAGE_MAP(Panel, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class ToolkitShowTest : public UiTest {
 protected:
  static constexpr int kWidth = 240, kHeight = 160;
  const CRect kChild{CPoint(53, 37), CSize(110, 70)};
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "shown", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, kChild, &parent, 10));
    ASSERT_TRUE(uitest::PumpUntil([&] { return parent.painted > 0 && child.painted > 0; }));
  }
  void TearDown() override {
    parent.DestroyWindow();
    UiTest::TearDown();
  }
  // The pixels (at most ten, as "x,y=colour") where the toolkit's image of the parent is not the window's
  // picture, children included, inside `shown` but outside the child, or not the mark elsewhere.
  std::vector<std::string> Wrong(const CRect& shown) {
    const uitest::WindowPicture picture = uitest::GrabWindow(parent);
    const uitest::WindowPicture toolkit = uitest::ToolkitPicture(parent);
    if (toolkit.width != kWidth || toolkit.height != kHeight || picture.width != kWidth) return {"size"};
    std::vector<std::string> wrong;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const CPoint p(x, y);
        const COLORREF expected = shown.PtInRect(p) && !kChild.PtInRect(p) ? picture.At(x, y) : kMark;
        if (toolkit.At(x, y) != expected && wrong.size() < 10)
          wrong.push_back(std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(toolkit.At(x, y)));
      }
    return wrong;
  }

  Panel parent{kGreen, kRed};
  Panel child{kBlue, kRed};
};

TEST_F(ToolkitShowTest, ChildAndParentLandWhereTheyLie) {
  const uitest::WindowPicture picture = uitest::GrabWindow(parent);
  ASSERT_EQ(picture.width, kWidth);
  // The picture itself: the child's rectangle at its own corner, the parent's under it elsewhere.
  EXPECT_EQ(picture.At(kChild.left + 7, kChild.top + 5), kRed);
  EXPECT_EQ(picture.At(kChild.left + 6, kChild.top + 5), kBlue);
  EXPECT_EQ(picture.At(kChild.right - 1, kChild.bottom - 1), kBlue);
  EXPECT_EQ(picture.At(kChild.left - 1, kChild.top), kGreen);
  EXPECT_EQ(picture.At(7, 5), kRed);
  EXPECT_EQ(uitest::ToolkitPicture(parent).pixels, picture.pixels);

  // The whole parent shown again: the child's part stays as the toolkit holds it.
  uitest::FillToolkitPicture(parent, kMark);
  const int painted = parent.painted;
  parent.Invalidate(FALSE);
  parent.UpdateWindow();
  ASSERT_TRUE(uitest::PumpUntil([&] { return parent.painted > painted; }));
  EXPECT_EQ(Wrong(CRect(0, 0, kWidth, kHeight)), std::vector<std::string>{});
}

// A part of the parent over the child's corner: that part is shown but for the child's corner in it, and
// nothing else.
TEST_F(ToolkitShowTest, APartShownLeavesTheRestAsItWas) {
  uitest::FillToolkitPicture(parent, kMark);
  const CRect part(31, 19, 71, 52);
  const int painted = parent.painted;
  parent.InvalidateRect(part, FALSE);
  parent.UpdateWindow();
  ASSERT_TRUE(uitest::PumpUntil([&] { return parent.painted > painted; }));
  EXPECT_EQ(Wrong(part), std::vector<std::string>{});
}

}  // namespace
}  // namespace toolkitshow
