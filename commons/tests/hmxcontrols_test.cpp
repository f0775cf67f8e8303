/*
 * Checks controls with settable fonts, colours, tool tips and a switch for editing, by creating
 * them on a green host window and looking at what they report or draw. For drawing, a test pumps
 * messages until the controls have painted, grabs the window into a picture and compares pixels
 * whose colour tells which layer shows; the transparent bitmap is painted straight into a memory
 * context instead. Small subclasses open the controls to the tests: one counts the messages that
 * get through, one can make a painting step fail, one sets the row height.
 */
#include "commons/hmxcontrols.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "uihost.h"

namespace {

constexpr COLORREF kHmxGreen = RGB(0, 160, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kHmxBlue = RGB(0, 0, 255);
constexpr COLORREF kHmxYellow = RGB(255, 255, 0);

// A window painted green, for what shows through its children.
class GreenHost : public CWnd {
 public:
  afx_msg BOOL OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kHmxGreen);
    return TRUE;
  }
  // Constructing the paint context has the background erased and marks the window as painted;
  // without it WM_PAINT would keep coming.
  afx_msg void OnPaint() { CPaintDC dc(this); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GreenHost, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

class HmxTest : public commonstest::UiHostTestOf<GreenHost, 200> {};

TEST_F(HmxTest, FontOperationsDescribeTheControlsFont) {
  CHMXStatic label;
  ASSERT_TRUE(label.Create("Kanal", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), &host, 1));
  {
    CClientDC dc(&label);
    // Point sizes become pixels through this resolution, as size * 96 / 72: 12 points give 16 and
    // 10 points give 13. The heights below are negative because they measure the characters, not
    // the line cell.
    ASSERT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
  }
  LOGFONT font{};
  EXPECT_TRUE(label.SetTextFont(12, true, true, "Arial mit einem Namen, der zu lang ist"));
  ASSERT_TRUE(label.GetTextFont(&font));
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_TRUE(font.lfItalic);
  // A face name holds 31 characters and a closing zero, so the longer name is cut there.
  EXPECT_EQ(std::string(font.lfFaceName), std::string("Arial mit einem Namen, der zu l"));
  EXPECT_TRUE(label.SetFontHeight(10));
  EXPECT_TRUE(label.SetFontBold(false));
  EXPECT_TRUE(label.SetFontFaceName("Courier New"));
  EXPECT_TRUE(label.SetFontRotation(90));
  ASSERT_TRUE(label.GetTextFont(&font));
  EXPECT_EQ(font.lfHeight, -13);
  EXPECT_EQ(font.lfWidth, 0);
  // Taking bold away leaves the weight at 0, not at FW_NORMAL. Italic, set by the first call,
  // stays until its own setter clears it.
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_TRUE(font.lfItalic);
  EXPECT_EQ(std::string(font.lfFaceName), std::string("Courier New"));
  // Logical fonts count angles in tenths of a degree, so 90 becomes 900.
  EXPECT_EQ(font.lfEscapement, 900);
  EXPECT_EQ(font.lfOrientation, 900);
  EXPECT_TRUE(label.SetFontItalic(false));
  ASSERT_TRUE(label.GetTextFont(&font));
  EXPECT_FALSE(font.lfItalic);
}

TEST_F(HmxTest, ToolTipNeedsAToolBeforeItCanBeActivated) {
  CHMXStatic label;
  ASSERT_TRUE(label.Create("Kanal", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 200, 40), &host, 1));
  EXPECT_FALSE(label.ActivateToolTip(true));
  EXPECT_TRUE(label.SetToolTipText("Erster Text", true));
  EXPECT_TRUE(label.SetToolTipText("Zweiter Text", false));
  EXPECT_TRUE(label.ActivateToolTip(true));
}

// Counts the messages that reach the control's own handling.
template <class Control>
class Counting : public Control {
 public:
  // The framework's window procedure calls OnWndMsg, so a message the control holds back before
  // that leaves no count. Passing the others on keeps the control's behaviour unchanged.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    ++reached[message];
    return Control::OnWndMsg(message, wParam, lParam, result);
  }
  std::map<UINT, int> reached;
};

TEST_F(HmxTest, DisabledEditingSwallowsKeysAndClicks) {
  Counting<CHMXListBox> list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 150, 150), &host, 2));
  for (const char* row : {"Fp1", "Fp2", "F3"}) list.AddString(row);
  list.SetCurSel(0);
  Counting<CHMXCheckBox> check;
  ASSERT_TRUE(check.Create("An", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(160, 10, 260, 30), &host, 3));
  Counting<CHMXListCtrl> report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 160, 150, 190), &host, 4));
  EXPECT_TRUE(list.EnableEditing(false));
  EXPECT_TRUE(check.EnableEditing(false));
  EXPECT_TRUE(report.EnableEditing(false));

  // The user's keys and clicks change nothing.
  list.SetFocus();
  uitest::TypeKey(list.m_hWnd, VK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 0);
  uitest::Click(check.m_hWnd, POINT{5, 5});
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);

  const UINT messages[] = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK};
  for (UINT message : messages) {
    list.reached.clear();
    check.reached.clear();
    report.reached.clear();
    list.SendMessage(message);
    check.SendMessage(message);
    report.SendMessage(message);
    const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    EXPECT_EQ(list.reached[message], 0) << message;
    EXPECT_EQ(report.reached[message], 0) << message;
    // Right button messages still reach the check box, while the list box and the list control
    // hold back all five.
    EXPECT_EQ(check.reached[message], right ? 1 : 0) << message;
  }
  // Enabled again, the key moves the selection.
  list.EnableEditing(true);
  uitest::TypeKey(list.m_hWnd, VK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 1);
  list.reached.clear();
  list.SendMessage(WM_RBUTTONDOWN);
  EXPECT_EQ(list.reached[WM_RBUTTONDOWN], 1);
}

// A static whose transparent painting a test can run on a context of its own; its mask copy may fail, so
// that the composed copy shows.
class PaintedStatic : public CHMXStatic {
 public:
  using CHMXStatic::PaintTransparent;
  bool failMask = false;

 protected:
  BOOL MaskCopy(CDC& target, int width, int height, CDC& image, CBitmap& mask) override {
    // With failMask set the base copy is not run at all, so it leaves no pixels in the target that
    // could hide a mistake in the composed copy.
    return !failMask && CHMXStatic::MaskCopy(target, width, height, image, mask);
  }
};

TEST_F(HmxTest, TransparentBitmapShowsWhatIsBehindWhereItIsMagenta) {
  // A 40 x 20 bitmap: its left half magenta, its right half blue.
  std::vector<uint32_t> pixels(40 * 20);
  for (int y = 0; y < 20; ++y) {
    // These pixels hold red in the highest of the three colour bytes and blue in the lowest, the
    // reverse of a COLORREF, so 0x000000FF is blue here.
    for (int x = 0; x < 40; ++x) pixels[static_cast<size_t>(y * 40 + x)] = x < 20 ? 0x00FF00FF : 0x000000FF;
  }
  CBitmap picture;
  ASSERT_TRUE(picture.CreateBitmap(40, 20, 1, 32, pixels.data()));
  PaintedStatic label;
  ASSERT_TRUE(label.Create(nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(10, 10, 60, 40), &host, 5));
  label.SetBitmap(picture);
  EXPECT_TRUE(label.GetTransparent());

  // Painted over a green screen of the static's size (50 x 30): green where the bitmap is magenta and
  // beyond it, blue where it is blue; with the mask copy and with the composed one.
  for (bool failMask : {false, true}) {
    SCOPED_TRACE(failMask);
    label.failMask = failMask;
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    CBitmap surface;
    ASSERT_TRUE(surface.CreateBitmap(50, 30, 1, 32, nullptr));
    // A bitmap cannot be deleted while it is selected, and surface is destroyed before screen at
    // the end of the block, so the old bitmap is put back below.
    CBitmap* old = screen.SelectObject(&surface);
    screen.FillSolidRect(0, 0, 50, 30, kHmxGreen);
    label.PaintTransparent(screen, 50, 30, picture);
    // Columns 19 and 20 straddle the magenta and blue halves, (39,19) is the bitmap's last pixel,
    // and x 45 and y 25 lie outside its 40 x 20 but inside the 50 x 30.
    const struct {
      int x, y;
      COLORREF colour;
    } expected[] = {{5, 5, kHmxGreen}, {19, 19, kHmxGreen}, {20, 0, kHmxBlue}, {39, 19, kHmxBlue}, {45, 5, kHmxGreen}, {5, 25, kHmxGreen}};
    for (const auto& e : expected) EXPECT_EQ(screen.GetPixel(e.x, e.y), e.colour) << e.x << "," << e.y;
    screen.SelectObject(old);
  }

  // A static that is not transparent shows its bitmap as it is.
  CHMXStatic plain;
  ASSERT_TRUE(plain.Create(nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(100, 10, 140, 30), &host, 6));
  plain.SetBitmap(picture);
  plain.SetTransparent(false);
  uitest::PumpMessages();
  const uitest::WindowPicture shown = uitest::GrabWindow(host.m_hWnd);
  ASSERT_GT(shown.width, 0);
  // In host coordinates the static starts at x 100, so 105 is bitmap column 5, in the magenta
  // half, and 125 is column 25, in the blue.
  EXPECT_EQ(shown.At(105, 15), kMagenta);
  EXPECT_EQ(shown.At(125, 15), kHmxBlue);
}

TEST_F(HmxTest, SetTextRepaintsTheStaticsPlaceInItsParent) {
  CHMXStatic label;
  ASSERT_TRUE(label.Create("alt", WS_CHILD | WS_VISIBLE, CRect(20, 30, 120, 50), &host, 6));
  uitest::PumpMessages();
  // Clears what is left to paint, so that the update rectangle below comes from SetText alone. It
  // has to be read before messages are pumped again, since painting empties it.
  host.ValidateRect(nullptr);
  label.SetText("neu");
  CString text;
  label.GetWindowText(text);
  EXPECT_EQ(text, CString("neu"));
  CRect dirty;
  ASSERT_TRUE(host.GetUpdateRect(&dirty));
  // The static's place, 20,30 to 120,50, grown by two pixels at the left and top but not at the
  // right and bottom.
  EXPECT_EQ(dirty, CRect(18, 28, 120, 50));
}

// Rows 40 pixels high.
class TallRows : public CHMXListBox {
 public:
  // Taller than the 4 + 21 pixels the text takes, so the picture can show where the yellow cell
  // ends.
  void MeasureItem(LPMEASUREITEMSTRUCT measure) override { measure->itemHeight = 40; }
};

TEST_F(HmxTest, OwnerDrawnListBoxWritesItsItemsInArial21OnYellow) {
  TallRows list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(10, 10, 210, 110), &host, 7));
  static const char kRow[] = "Kanal";
  list.AddString(kRow);
  list.SetOwnerDrawn(TRUE);
  list.SetTextClr(RGB(0, 0, 0));
  uitest::PumpMessages();
  const uitest::WindowPicture shown = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(shown.width, 0);
  // The text's cell: yellow from 4 pixels below the row's top, 21 rows high, with dark glyph pixels in it.
  CRect row;
  ASSERT_NE(list.GetItemRect(0, &row), LB_ERR);
  // The rows start below the list's frame line, which is neither the window's colour nor yellow.
  int border = 0;
  while (border < shown.height && shown.At(1, border) != RGB(255, 255, 255) && shown.At(1, border) != kHmxYellow) ++border;
  const int top = border + row.top;
  // yellowRows counts the picture rows with at least one yellow pixel; with a single item in the
  // list that is the height of its text cell.
  int yellowRows = 0, dark = 0;
  for (int y = 0; y < shown.height; ++y) {
    bool yellow = false;
    for (int x = 0; x < shown.width; ++x) yellow = yellow || shown.At(x, y) == kHmxYellow;
    yellowRows += yellow;
  }
  for (int y = top + 4; y < top + 25; ++y) {
    for (int x = 0; x < 60; ++x) dark += shown.At(x, y) == RGB(0, 0, 0);
  }
  EXPECT_NE(shown.At(border, top + 3), kHmxYellow);
  EXPECT_EQ(shown.At(border, top + 4), kHmxYellow);
  EXPECT_EQ(yellowRows, 21);
  EXPECT_GT(dark, 20);
  CFont arial;
  // The same font measured here must give the yellow's width: the colour lies behind the text, not
  // across the whole row.
  ASSERT_TRUE(arial.CreateFont(21, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial"));
  CClientDC dc(&list);
  CFont* old = dc.SelectObject(&arial);
  const int width = dc.GetTextExtent(kRow).cx;
  dc.SelectObject(old);
  int yellowColumns = 0;
  // Counted in the cell's top row, which these glyphs do not reach; further down their strokes
  // would hide some of the yellow.
  for (int x = 0; x < shown.width; ++x) yellowColumns += shown.At(x, top + 4) == kHmxYellow;
  EXPECT_EQ(yellowColumns, width);
}

TEST_F(HmxTest, ColoursAreKeptAndTheListControlsAreItsOwn) {
  CHMXListCtrl report;
  ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 150, 100), &host, 8));
  EXPECT_TRUE(report.SetBkClr(RGB(0, 0, 128)));
  EXPECT_TRUE(report.SetTextClr(RGB(255, 255, 255)));
  EXPECT_EQ(static_cast<COLORREF>(report.SendMessage(LVM_GETBKCOLOR)), RGB(0, 0, 128));
  // The text background has to follow the list's background, or the items' text would sit in boxes
  // of another colour.
  EXPECT_EQ(static_cast<COLORREF>(report.SendMessage(LVM_GETTEXTBKCOLOR)), RGB(0, 0, 128));
  EXPECT_EQ(static_cast<COLORREF>(report.SendMessage(LVM_GETTEXTCOLOR)), RGB(255, 255, 255));
  COLORREF colour = 0;
  report.GetBkClr(colour);
  EXPECT_EQ(colour, RGB(0, 0, 128));

  // A static that is not transparent shows its background colour; a transparent one the window behind.
  CHMXStatic opaque, seeThrough;
  ASSERT_TRUE(opaque.Create("", WS_CHILD | WS_VISIBLE, CRect(160, 10, 200, 30), &host, 9));
  ASSERT_TRUE(seeThrough.Create("", WS_CHILD | WS_VISIBLE, CRect(210, 10, 250, 30), &host, 10));
  opaque.SetTransparent(false);
  // Both get the same red, so the different pixels below come from the transparency setting alone.
  for (CHMXStatic* label : {&opaque, &seeThrough}) label->SetBkClr(RGB(200, 0, 0));
  opaque.GetBkClr(colour);
  EXPECT_EQ(colour, RGB(200, 0, 0));
  uitest::PumpMessages();
  const uitest::WindowPicture shown = uitest::GrabWindow(host.m_hWnd);
  ASSERT_GT(shown.width, 0);
  EXPECT_EQ(shown.At(180, 20), RGB(200, 0, 0));
  EXPECT_EQ(shown.At(230, 20), kHmxGreen);
}

}  // namespace
