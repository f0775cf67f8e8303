#include "commons/dialogbutton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "uihost.h"

namespace {

constexpr COLORREF kButtonGreen = RGB(0, 160, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kButtonBlue = RGB(0, 0, 255);
constexpr COLORREF kButtonYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A window that counts the buttons' clicks it hears.
class Host : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) ++clicks[LOWORD(wParam)];
    return CWnd::OnCommand(wParam, lParam);
  }
  std::map<UINT, int> clicks;
};

// A button that counts its draws.
class CountingButton : public CDialogButton {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++draws;
    CDialogButton::DrawItem(item);
  }
  int draws = 0;
};

// What a draw left on the owner's context, top row first.
struct ButtonPicture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const ButtonPicture&) const = default;
};

using Backdrop = std::function<COLORREF(int x, int y)>;

// Draws the button as its owner's WM_DRAWITEM would, on a 32-bit context of W x H that shows `behind`.
ButtonPicture Draw(CDialogButton& button, int W, int H, const Backdrop& behind, UINT state = 0, UINT action = ODA_DRAWENTIRE) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap surface;
  surface.CreateBitmap(W, H, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&surface);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) dc.SetPixel(x, y, behind(x, y));
  }
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(button.GetDlgCtrlID());
  item.itemAction = action;
  item.itemState = state;
  item.hwndItem = button.m_hWnd;
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, W, H};
  button.DrawItem(&item);
  ButtonPicture picture{W, H, {}};
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) picture.pixels.push_back(dc.GetPixel(x, y));
  }
  dc.SelectObject(old);
  return picture;
}

Backdrop Plain(COLORREF colour) {
  return [colour](int, int) { return colour; };
}

// ---------------------------------------------------------------------------------------------------------
// The shaded face worked out here from its definition, pixel by pixel, for the button's memory picture at
// (x, y) from the top-left.

// floor(b / 2) for the smallest b >= 0 with b * b >= 4a, by counting up.
int HalfRootByCounting(int a) {
  int b = 0;
  while (b * b < 4 * a) ++b;
  return b / 2;
}

struct Look {
  COLORREF back;
  bool lit;  // pushed or focused
  bool disabled;
  bool blended;
};

COLORREF ExpectedShade(int W, int H, int x, int y, const Look& look, COLORREF present) {
  const int i = H - 1 - y, j = x;
  const int R = GetRValue(look.back), G = GetGValue(look.back), B = GetBValue(look.back);
  const int r0 = static_cast<int>(0.9 * R), g0 = static_cast<int>(0.9 * G), b0 = static_cast<int>(0.9 * B);
  const int k = (r0 + 40 > 200 && g0 + 40 > 200 && b0 + 40 > 200) ? 15 : 40;
  const int dx = std::min(j, W - j), dy = std::min(i, H - i);
  int nx = j > W - j ? 12 - dx : dx - 12;
  int ny = i > H - i ? 12 - dy : dy - 12;
  int h = 0;
  if (dx > 12 && dy > 12) {
    if (!look.blended) return present;
    h = 12;
    nx = ny = 0;
  } else if (dx > 12) {
    nx = 0;
    h = HalfRootByCounting(144 - ny * ny);
  } else if (dy > 12) {
    ny = 0;
    h = HalfRootByCounting(144 - nx * nx);
  } else {
    const int r = 144 - nx * nx - ny * ny;
    h = r < 0 ? -1 : HalfRootByCounting(r);
  }
  if (h <= 0) return present;
  const float L = std::sqrt(static_cast<float>(nx * nx + ny * ny + h * h));
  float D = (-0.3f * nx + 0.3f * ny + 0.9f * h) / L;
  float E = (-0.3f * nx + 0.3f * ny) / L;
  D = std::max(D, 0.0f);
  E = std::max(E, 0.0f);
  D += (k == 15 ? 0.6f : 1.0f) * E;
  auto channel = [&](int C, int p) {
    int c;
    if (look.blended) {
      c = static_cast<int>((p + C * (D * D)) / 2);
    } else {
      c = static_cast<int>(C * D);
      if (look.lit) c = static_cast<int>(c * D);
    }
    c += (look.lit ? k : 0) + (look.disabled ? 10 : 0);
    return std::min(c, 255);
  };
  return RGB(channel(R, GetRValue(present)), channel(G, GetGValue(present)), channel(B, GetBValue(present)));
}

// ---------------------------------------------------------------------------------------------------------
// Bitmap resources: 32-bit device-independent bitmaps built here, of a module of the test's own.

const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(0x7E60);

std::vector<unsigned char> Dib(int width, int height, const std::function<COLORREF(int x, int y)>& colour) {
  std::vector<unsigned char> bytes(40 + static_cast<size_t>(width * height) * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(width));
  put32(8, static_cast<uint32_t>(height));
  bytes[12] = 1;   // planes
  bytes[14] = 32;  // bits per pixel
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      const size_t at = 40 + (static_cast<size_t>(height - 1 - y) * width + x) * 4;  // rows bottom-up
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  }
  return bytes;
}

// 40 x 20: red top-left pixel, yellow at (5, 4), blue elsewhere.
const std::vector<unsigned char> kMarkers = Dib(40, 20, [](int x, int y) {
  return x == 0 && y == 0 ? kRed : x == 5 && y == 4 ? kButtonYellow : kButtonBlue;
});
// 50 x 30: each pixel tells its place; white at (10, 15) and (45, 25).
const std::vector<unsigned char> kLarge = Dib(50, 30, [](int x, int y) {
  return (x == 10 && y == 15) || (x == 45 && y == 25) ? kWhite : RGB(x * 4, y * 4, 100);
});
// 20 x 10: white at (3, 3), red elsewhere.
const std::vector<unsigned char> kSmall = Dib(20, 10, [](int x, int y) { return x == 3 && y == 3 ? kWhite : kRed; });

const QmResourceEntry kEntries[] = {
    {RT_BITMAP, MAKEINTRESOURCE(1), kMarkers.data(), static_cast<DWORD>(kMarkers.size())},
    {RT_BITMAP, MAKEINTRESOURCE(2), kLarge.data(), static_cast<DWORD>(kLarge.size())},
    {RT_BITMAP, MAKEINTRESOURCE(3), kSmall.data(), static_cast<DWORD>(kSmall.size())},
    {nullptr, nullptr, nullptr, 0},
};
const QmResourceString kNoStrings[] = {{0, nullptr, 0}};
const QmResourceTables kTables = {kEntries, kNoStrings};

class DialogButtonTest : public commonstest::UiHostTestOf<Host, 200> {
 protected:
  // An owner-drawn button of the host, of the size the draws use.
  void Make(CDialogButton& button, DWORD style, DWORD look, UINT id = 10, LPCSTR text = "", DWORD exStyle = 0) {
    ASSERT_TRUE(button.CreateEx(exStyle, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | style,
                                CRect(10, 10 + 30 * static_cast<int>(id % 5), 50, 30 + 30 * static_cast<int>(id % 5)),
                                &host, id));
    button.SetKvtButtonStyle(look);
  }
  QmResourceRegistrar resources{&kTables, kModule};
};

TEST_F(DialogButtonTest, ShadedFaceFollowsItsFormulaPixelByPixel) {
  // Points of the memory picture of a 40 x 20 face: corners inside and outside the rounding, the edges
  // and the band's middle (a face this low has no inner area). Row 10 carries the pushed outline.
  const POINT points[] = {{0, 0},  {2, 3},  {5, 1},   {11, 2},  {20, 0}, {20, 1},  {20, 4},  {20, 9}, {20, 15},
                          {20, 18}, {3, 9}, {36, 12}, {33, 17}, {38, 16}, {26, 6}, {39, 19}, {1, 18}};
  const COLORREF back = RGB(250, 250, 250);
  const struct {
    const char* name;
    int pushState;
    UINT itemState;
    bool lit, disabled, shifted;
  } cases[] = {
      {"normal", 0, 0, false, false, false},         {"pushed", 1, 0, true, false, true},
      {"focused", 0, ODS_FOCUS, true, false, false}, {"push state 2", 2, 0, true, false, true},
      {"disabled", 0, ODS_DISABLED, false, true, false},
      {"pushed and disabled", 1, ODS_DISABLED, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDialogButton button;
    Make(button, 0, KVT_BTN_SHADED);
    button.SetKvtBackgroundColor(back);
    button.SetPushState(c.pushState);
    const ButtonPicture shown = Draw(button, 40, 20, Plain(kButtonGreen), c.itemState);
    const Look look{back, c.lit, c.disabled, false};
    for (const POINT& p : points) {
      const int sx = p.x + (c.shifted ? 3 : 0), sy = p.y + (c.shifted ? 2 : 0);
      if (sx >= 40 || sy >= 20) continue;
      EXPECT_EQ(shown.At(sx, sy), ExpectedShade(40, 20, p.x, p.y, look, kButtonGreen)) << p.x << "," << p.y;
    }
    // Outside the rounded corners the captured background stays; a shifted copy leaves the owner's
    // pixels above and left of it.
    EXPECT_EQ(shown.At(c.shifted ? 3 : 0, c.shifted ? 2 : 0), kButtonGreen);
    EXPECT_EQ(shown.At(1, 1), kButtonGreen);
  }
}

TEST_F(DialogButtonTest, ShadedFaceColourAndHighlightStep) {
  // A 60 x 40 face: the inner rectangle (12, 12) of 36 x 16 is one flat fill of the face colour, 0.9 of
  // the background, lit by 15 for light backgrounds and by 40 otherwise; the band around it is shaded.
  const struct {
    COLORREF back;
    COLORREF face;
    COLORREF litFace;
  } cases[] = {
      {RGB(250, 250, 250), RGB(225, 225, 225), RGB(240, 240, 240)},
      {RGB(200, 0, 0), RGB(180, 0, 0), RGB(220, 40, 40)},
      {RGB(250, 250, 0), RGB(225, 225, 0), RGB(255, 255, 40)},
  };
  for (const auto& c : cases) {
    for (int pushState : {0, 2}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.back << " push state " << pushState);
      CDialogButton button;
      Make(button, 0, KVT_BTN_SHADED);
      button.SetKvtBackgroundColor(c.back);
      button.SetPushState(pushState);
      const ButtonPicture shown = Draw(button, 60, 40, Plain(kButtonGreen));
      const int sx = pushState ? 3 : 0, sy = pushState ? 2 : 0;
      const COLORREF face = pushState ? c.litFace : c.face;
      int off = 0;
      for (int y = 12; y < 28; ++y) {
        for (int x = 12; x < 48; ++x) off += shown.At(x + sx, y + sy) != face;
      }
      EXPECT_EQ(off, 0);
      const Look look{c.back, pushState != 0, false, false};
      EXPECT_EQ(shown.At(30 + sx, 5 + sy), ExpectedShade(60, 40, 30, 5, look, kButtonGreen));
      EXPECT_EQ(shown.At(5 + sx, 20 + sy), ExpectedShade(60, 40, 5, 20, look, kButtonGreen));
    }
  }
  // Lit, the outline 10 pixels inside the edge is drawn every other pixel, 30 darker than the face.
  CDialogButton lit;
  Make(lit, 0, KVT_BTN_SHADED);
  lit.SetKvtBackgroundColor(RGB(250, 250, 250));
  const ButtonPicture focused = Draw(lit, 60, 40, Plain(kButtonGreen), ODS_FOCUS);
  EXPECT_EQ(focused.At(10, 10), RGB(210, 210, 210));
  EXPECT_EQ(focused.At(12, 10), RGB(210, 210, 210));
  EXPECT_NE(focused.At(11, 10), RGB(210, 210, 210));
}

TEST_F(DialogButtonTest, BlendedFaceMixesHalfAndHalfWithWhatIsBehind) {
  const COLORREF back = RGB(200, 100, 50);
  // The background varies, so each pixel's mix shows which pixel behind it took.
  const Backdrop behind = [](int x, int y) { return RGB(x * 3, 160, y * 5); };
  CDialogButton button;
  Make(button, 0, KVT_BTN_SHADED | KVT_BTN_BLENDED);
  button.SetKvtBackgroundColor(back);
  const ButtonPicture shown = Draw(button, 60, 40, behind);
  const Look look{back, false, false, true};
  const POINT points[] = {{30, 20}, {20, 15}, {45, 25}, {30, 3}, {3, 20}, {1, 1}, {58, 38}};
  for (const POINT& p : points) {
    EXPECT_EQ(shown.At(p.x, p.y), ExpectedShade(60, 40, p.x, p.y, look, behind(p.x, p.y))) << p.x << "," << p.y;
  }
  // The inner area is not filled flat: the colour times 0.9 squared (in single precision just below
  // 0.81) mixed with what is behind, RGB(90, 160, 100).
  EXPECT_EQ(shown.At(30, 20), RGB(125, 120, 70));
}

TEST_F(DialogButtonTest, TabCornersAndOutline) {
  const COLORREF back = RGB(200, 200, 200), grey = RGB(128, 128, 128), darker = RGB(176, 176, 176);
  const struct {
    int x, y;
    COLORREF selected, unselected;
  } points[] = {
      {0, 0, kButtonGreen, kButtonGreen},       // beyond the rounding
      {3, 3, kButtonGreen, kButtonGreen},       // d = 162
      {4, 4, grey, darker},         // d = 128: the rim
      {8, 3, back, darker},         // d = 97: inside
      {35, 4, grey, darker},        // top right, d = 113
      {39, 0, kButtonGreen, kButtonGreen},      //
      {20, 1, grey, darker},        // the selected tab's top line
      {1, 15, grey, darker},        // its left line
      {39, 15, grey, darker},       // its right line
      {20, 10, back, darker},       //
      {20, 19, back, grey},         // the unselected tab's bottom line
  };
  for (DWORD state : {1u, 0u}) {
    SCOPED_TRACE(state);
    CDialogButton tab;
    Make(tab, 0, KVT_BTN_TAB);
    tab.SetKvtBackgroundColor(back);
    tab.SetKvtButtonState(state);
    tab.SetPushState(1);  // a tab is never shifted
    const ButtonPicture shown = Draw(tab, 40, 20, Plain(kButtonGreen));
    for (const auto& p : points) EXPECT_EQ(shown.At(p.x, p.y), state == 1 ? p.selected : p.unselected) << p.x << "," << p.y;
  }
}

TEST_F(DialogButtonTest, PushStateRepaintsOnlyWhenItChanges) {
  CountingButton button;
  Make(button, 0, 0, 11, "OK");
  uitest::PumpMessages();
  button.draws = 0;
  button.SetPushState(1);
  uitest::PumpMessages();
  EXPECT_EQ(button.draws, 1);
  button.SetPushState(1);
  uitest::PumpMessages();
  EXPECT_EQ(button.draws, 1);
  button.SetPushState(0);
  uitest::PumpMessages();
  EXPECT_EQ(button.draws, 2);
}

TEST_F(DialogButtonTest, PushStateTwoShiftsButLeavesTheFrameUnpushed) {
  // A standard-frame text button: the state 2 picture is the one of a pressed (ODA_SELECT) unlatched
  // button, and differs from the latched one's pushed frame.
  auto picture = [&](int pushState, UINT action) {
    CDialogButton button;
    Make(button, 0, 0, 12, "Start");
    button.SetKvtBackgroundColor(RGB(137, 199, 255));
    button.SetPushState(pushState);
    return Draw(button, 60, 30, Plain(kButtonGreen), 0, action);
  };
  const ButtonPicture two = picture(2, ODA_DRAWENTIRE);
  EXPECT_EQ(two, picture(0, ODA_SELECT));
  EXPECT_NE(two, picture(1, ODA_DRAWENTIRE));
  EXPECT_NE(two, picture(0, ODA_DRAWENTIRE));
}

TEST_F(DialogButtonTest, ContentMovesThreeRightAndTwoDownWhilePressed) {
  // The marker bitmap: red at its top-left pixel, yellow at (5, 4).
  const struct {
    const char* name;
    DWORD look;
    int pushState;
    UINT itemState;
    POINT red, yellow;  // where the markers show ({-1, -1}: nowhere)
  } cases[] = {
      {"frame", 0, 0, 0, {-1, -1}, {5, 4}},
      {"frame, pushed", 0, 1, 0, {3, 2}, {8, 6}},
      {"frame, disabled and pushed", 0, 1, ODS_DISABLED, {-1, -1}, {-1, -1}},
      {"flat", KVT_BTN_FLAT, 0, 0, {0, 0}, {5, 4}},
      {"flat, pushed", KVT_BTN_FLAT, 2, 0, {3, 2}, {8, 6}},
      {"tab, pushed", KVT_BTN_TAB | KVT_BTN_FLAT, 1, 0, {0, 0}, {5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDialogButton button;
    Make(button, BS_BITMAP, c.look);
    button.SetModuleHandle(kModule);
    button.SetBitmapID(0x10001);  // only the low 16 bits name the resource
    button.SetPushState(c.pushState);
    const ButtonPicture shown = Draw(button, 40, 20, Plain(kButtonGreen), c.itemState);
    int reds = 0, yellows = 0;
    for (COLORREF pixel : shown.pixels) {
      reds += pixel == kRed;
      yellows += pixel == kButtonYellow;
    }
    EXPECT_EQ(reds, c.red.x < 0 ? 0 : 1);
    EXPECT_EQ(yellows, c.yellow.x < 0 ? 0 : 1);
    if (c.red.x >= 0) {
      EXPECT_EQ(shown.At(c.red.x, c.red.y), kRed);
    }
    if (c.yellow.x >= 0) {
      EXPECT_EQ(shown.At(c.yellow.x, c.yellow.y), kButtonYellow);
    }
  }
}

TEST_F(DialogButtonTest, BitmapIsCutToTheFaceAndItsWhiteIsSeeThrough) {
  const COLORREF buttonFace = GetSysColor(COLOR_BTNFACE), grey = GetSysColor(COLOR_GRAYTEXT);
  // Larger than the face: its bottom 20 rows and left 40 columns show; white takes the button face.
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    CDialogButton large;
    Make(large, BS_BITMAP, KVT_BTN_FLAT);
    large.SetModuleHandle(kModule);
    large.SetBitmapID(2);
    const ButtonPicture shown = Draw(large, 40, 20, Plain(kButtonGreen), disabled ? ODS_DISABLED : 0);
    EXPECT_EQ(shown.At(5, 5), disabled ? grey : RGB(20, 60, 100));
    EXPECT_EQ(shown.At(39, 19), disabled ? grey : RGB(156, 116, 100));
    EXPECT_EQ(shown.At(10, 5), buttonFace);
  }
  // Smaller than the face, with WS_EX_TRANSPARENT: white takes the captured pixel of the same row and
  // column counted from the bottom left, which for the bitmap's (3, 3) is the face's (3, 13).
  const Backdrop behind = [](int x, int y) { return RGB(x, y * 10, 50); };
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    CDialogButton small;
    Make(small, BS_BITMAP, KVT_BTN_FLAT, 13, "", WS_EX_TRANSPARENT);
    small.SetModuleHandle(kModule);
    small.SetBitmapID(3);
    const ButtonPicture shown = Draw(small, 40, 20, behind, disabled ? ODS_DISABLED : 0);
    EXPECT_EQ(shown.At(3, 3), behind(3, 13));
    EXPECT_EQ(shown.At(0, 0), disabled ? grey : kRed);
    EXPECT_EQ(shown.At(19, 9), disabled ? grey : kRed);
  }
}

TEST_F(DialogButtonTest, IconSitsByTheLatchedStateOnly) {
  // A 16 x 16 red icon without transparent pixels on a flat button: latched (state 1) it is drawn at
  // (-1, -3), otherwise at (-3, -4); both are pushed, so the copy moves it by (3, 2).
  std::vector<uint32_t> red(16 * 16, 0x00FF0000u);
  std::vector<uint16_t> mask(16, 0);
  CBitmap colour, andMask;
  ASSERT_TRUE(colour.CreateBitmap(16, 16, 1, 32, red.data()));
  ASSERT_TRUE(andMask.CreateBitmap(16, 16, 1, 1, mask.data()));
  ICONINFO info{TRUE, 0, 0, andMask, colour};
  const HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  for (int pushState : {1, 2}) {
    SCOPED_TRACE(pushState);
    CDialogButton button;
    Make(button, BS_ICON, KVT_BTN_FLAT);
    button.SetIcon(icon);
    button.SetPushState(pushState);
    const ButtonPicture shown = Draw(button, 40, 20, Plain(kButtonGreen));
    const int right = pushState == 1 ? 3 + 14 : 3 + 12, bottom = pushState == 1 ? 2 + 12 : 2 + 11;
    EXPECT_EQ(shown.At(right, 8), kRed);
    EXPECT_NE(shown.At(right + 1, 8), kRed);
    EXPECT_EQ(shown.At(8, bottom), kRed);
    EXPECT_NE(shown.At(8, bottom + 1), kRed);
  }
  DestroyIcon(icon);
}

TEST_F(DialogButtonTest, EnterClicksTheFocusedButton) {
  CDialogButton button;
  Make(button, WS_TABSTOP, 0, 14, "OK");
  uitest::PumpMessages();
  button.SetFocus();
  uitest::TypeKey(button.m_hWnd, VK_RETURN);
  EXPECT_EQ(host.clicks[14], 1);
  uitest::Click(button.m_hWnd, POINT{5, 5});
  EXPECT_EQ(host.clicks[14], 2);
}

TEST_F(DialogButtonTest, ToolTipAnswersOnlyForTheButtonUnderTheCursor) {
  CDialogButton first(0, "Erster Knopf"), second(0, nullptr);
  Make(first, 0, KVT_BTN_TOOLTIP, 15, "A");
  Make(second, 0, KVT_BTN_TOOLTIP, 16, "B");
  second.SetTooltipText("Zweiter Knopf");
  EXPECT_EQ(first.GetTooltipOn(), KVT_BTN_TOOLTIP);
  uitest::PumpMessages();
  POINT over{5, 5};
  first.ClientToScreen(&over);
  ASSERT_TRUE(SetCursorPos(over.x, over.y));
  for (CDialogButton* button : {&first, &second}) {
    TOOLTIPTEXT request{};
    LRESULT result = 0;
    const bool under = button == &first;
    EXPECT_EQ(button->OnToolTipText(0, &request.hdr, &result), under ? 1 : 0);
    if (under) {
      ASSERT_NE(request.lpszText, nullptr);
      EXPECT_STREQ(request.lpszText, "Erster Knopf");
    } else {
      EXPECT_EQ(request.lpszText, nullptr);
    }
  }
  second.SetTooltipOn(0);
  EXPECT_EQ(second.GetTooltipOn(), 0);
}

}  // namespace
