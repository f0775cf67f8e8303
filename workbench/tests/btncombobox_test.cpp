#include "workbench/framework/btncombobox.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/gdiobject.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"

namespace {

using platform::ui::DrawRecord;

// The parent of the box: notes the clicks the box passes on.
class Parent : public CWnd {
 public:
  std::vector<std::pair<UINT, CPoint>> clicks;
  int focusLost = 0;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { clicks.emplace_back(nFlags, point); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == CBN_KILLFOCUS) ++focusLost;
    return CWnd::OnCommand(wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Parent, CWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class BtnComboBox : public testing::Test {
 protected:
  static constexpr int kW = 120;
  static constexpr int kH = 22;
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bar", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(10, 10, 10 + kW, 150), &parent,
                           100));
    // The field of the tool bar's boxes: 16 pixels inside a 3-pixel frame above and below.
    box.SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 16);
    box.AddString("Spindeln");
    box.AddString("Apnoe");
    uitest::PumpMessages();
  }
  void TearDown() override {
    parent.DestroyWindow();
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
  }
  // What the box draws when it is painted whole, and the picture it then shows.
  std::vector<DrawRecord> Painted(uitest::WindowPicture* picture = nullptr) {
    uitest::DrawingRecorder recorder(box.m_hWnd);
    box.Invalidate(TRUE);
    const uitest::WindowPicture shown = uitest::GrabWindow(box.m_hWnd);
    if (picture) *picture = shown;
    return recorder.Records();
  }
  static std::vector<DrawRecord> OfKind(const std::vector<DrawRecord>& records, DrawRecord::Kind kind) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : records)
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  Parent parent;
  CBtnComboBox box;
};

TEST_F(BtnComboBox, StartsAsAnOrdinaryBoxWithItsFieldsZero) {
  EXPECT_FALSE(box.GetButtonOnTop());
  EXPECT_FALSE(box.GetBtnActivated());
  EXPECT_EQ(box.m_nFirstID, 0);
  EXPECT_EQ(box.m_nLastID, 0);
  CRect window;
  box.GetWindowRect(&window);
  ASSERT_EQ(window.Width(), kW);
  ASSERT_EQ(window.Height(), kH);
  // Without button mode nothing is drawn through the box's contexts: the toolkit draws it.
  EXPECT_TRUE(Painted().empty());
  box.SetBtnSelection(1);
  EXPECT_EQ(box.GetCurSel(), 1);
  // A click anywhere opens the list; none reaches the parent.
  uitest::Click(box.m_hWnd, POINT{20, 10});
  EXPECT_TRUE(box.GetDroppedState());
  box.ShowDropDown(FALSE);
  EXPECT_TRUE(parent.clicks.empty());
}

// The item part's fill, then the arrow part, its edges and the item part's edges: raised while not
// activated, sunken and window-coloured while activated.
TEST_F(BtnComboBox, ButtonModePaintsTheFillsInOrderRaisedOrSunken) {
  box.SetButtonOnTop(TRUE);
  box.SetBtnSelection(0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  for (const BOOL activated : {FALSE, TRUE}) {
    SCOPED_TRACE(activated ? "activated" : "raised");
    box.SetBtnActivated(activated);
    EXPECT_EQ(box.GetBtnActivated(), activated);
    const std::vector<DrawRecord> blts = OfKind(Painted(), DrawRecord::Kind::Blt);
    const COLORREF topLeft = activated ? shadow : light, bottomRight = activated ? light : shadow;
    const struct {
      CRect rect;
      COLORREF color;
    } expected[] = {
        {CRect(0, 0, kW - 22, kH), activated ? window : face},
        {CRect(kW - 22, 0, kW, kH), face},
        {CRect(kW - 20, 0, kW, 1), light},
        {CRect(kW - 20, 0, kW - 19, kH), light},
        {CRect(kW - 20, kH - 4, kW, kH - 1), shadow},
        {CRect(kW - 2, 0, kW, kH), shadow},
        {CRect(0, 0, kW - 22, 1), topLeft},
        {CRect(0, 0, 1, kH), topLeft},
        {CRect(0, kH - 4, kW - 22, kH - 1), bottomRight},
        {CRect(kW - 22, 0, kW - 20, kH), bottomRight},
    };
    ASSERT_EQ(blts.size(), std::size(expected));
    for (size_t i = 0; i < blts.size(); ++i) {
      EXPECT_EQ(CRect(blts[i].rect), expected[i].rect) << "fill " << i;
      EXPECT_EQ(blts[i].rop, static_cast<DWORD>(PATCOPY)) << "fill " << i;
      EXPECT_EQ(blts[i].brush.color, expected[i].color) << "fill " << i;
    }
    // The text of the selection on the item part's colour, clipped short of the arrow and the bottom edge.
    const std::vector<DrawRecord> texts = OfKind(Painted(), DrawRecord::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Spindeln");
    EXPECT_EQ(texts[0].points[0].x, 4);
    EXPECT_EQ(texts[0].points[0].y, 4);
    EXPECT_EQ(texts[0].state.bkColor, activated ? window : face);
    ASSERT_EQ(texts[0].clip.size(), 1u);
    EXPECT_EQ(CRect(texts[0].clip[0]), CRect(0, 0, kW - 26, kH - 6));
  }
}

TEST_F(BtnComboBox, TheArrowIsFiveLinesWithoutEndPointsInTheTextColourOrGreyWhenDisabled) {
  box.SetButtonOnTop(TRUE);
  box.SetBtnSelection(1);
  for (const BOOL enabled : {TRUE, FALSE}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    box.EnableWindow(enabled);
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    uitest::WindowPicture picture;
    const std::vector<DrawRecord> records = Painted(&picture);
    const std::vector<DrawRecord> lines = OfKind(records, DrawRecord::Kind::Polyline);
    ASSERT_EQ(lines.size(), 5u);
    for (int row = 0; row < 5; ++row) {
      ASSERT_EQ(lines[row].points.size(), 2u);
      EXPECT_EQ(lines[row].points[0].x, kW - 15 + row);
      EXPECT_EQ(lines[row].points[0].y, 8 + row);
      EXPECT_EQ(lines[row].points[1].x, kW - 7 - row);
      EXPECT_EQ(lines[row].points[1].y, 8 + row);
      EXPECT_EQ(lines[row].pen.color, ink);
      EXPECT_EQ(lines[row].pen.style, PS_SOLID);
    }
    const std::vector<DrawRecord> texts = OfKind(records, DrawRecord::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Apnoe");
    EXPECT_EQ(texts[0].state.textColor, ink);
    // On the box's image: each line stops short of its end, so the last one draws nothing.
    ASSERT_EQ(picture.width, kW);
    EXPECT_EQ(picture.At(kW - 15, 8), ink);
    EXPECT_EQ(picture.At(kW - 8, 8), ink);
    EXPECT_NE(picture.At(kW - 7, 8), ink);
    EXPECT_EQ(picture.At(kW - 12, 11), ink);
    EXPECT_NE(picture.At(kW - 11, 12), ink);
  }
}

TEST_F(BtnComboBox, WithoutSelectionTheItemPartStaysEmpty) {
  box.SetButtonOnTop(TRUE);
  box.SetCurSel(-1);
  const std::vector<DrawRecord> texts = OfKind(Painted(), DrawRecord::Kind::Text);
  for (const DrawRecord& t : texts) EXPECT_EQ(t.text, "");
}

TEST_F(BtnComboBox, AClickOnTheItemPartGoesToTheParentAndOneOnTheArrowOpensTheList) {
  box.SetButtonOnTop(TRUE);
  uitest::Click(box.m_hWnd, POINT{kW - 22, 7}, MK_LBUTTON, MK_SHIFT);
  ASSERT_EQ(parent.clicks.size(), 1u);
  EXPECT_EQ(parent.clicks[0].first & (MK_LBUTTON | MK_SHIFT), static_cast<UINT>(MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(parent.clicks[0].second, CPoint(kW - 22, 7));
  EXPECT_FALSE(box.GetDroppedState());
  uitest::Click(box.m_hWnd, POINT{kW - 21, 7});
  EXPECT_EQ(parent.clicks.size(), 1u);
  EXPECT_TRUE(box.GetDroppedState());
  box.ShowDropDown(FALSE);
}

TEST_F(BtnComboBox, ButtonModeNeitherErasesNorTellsTheParentOfTheLostFocus) {
  box.SetButtonOnTop(TRUE);
  box.SetBtnActivated(TRUE);
  // The invalidation asked for erasing; the box paints over everything without it.
  const std::vector<DrawRecord> records = Painted();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().kind, DrawRecord::Kind::Blt);
  EXPECT_EQ(CRect(records.front().rect), CRect(0, 0, kW - 22, kH));
  CClientDC dc(&box);
  EXPECT_EQ(box.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc())), 0);
  // Losing the focus only invalidates in button mode; an ordinary box tells its parent.
  for (const BOOL button : {TRUE, FALSE}) {
    box.SetButtonOnTop(button);
    parent.focusLost = 0;
    box.SetFocus();
    uitest::PumpMessages();
    parent.SetFocus();
    uitest::PumpMessages();
    EXPECT_EQ(parent.focusLost, button ? 0 : 1) << (button ? "button mode" : "ordinary");
  }
}

}  // namespace
