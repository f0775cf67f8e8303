/*
 * Checks that the Wavestore tool bar, menu, dialog bar and bitmap classes load from Wavestore's
 * own module and never fall back on the program's resources. The fixture registers a second set of
 * resources under the program's handle, with ids Wavestore lacks, and counts assertion reports
 * through a hook. The tests load a resource by id, look at the resulting window, menu or pixels,
 * and mostly confirm that the current resource handle and the report count are as before. Ids
 * 30100 to 30102 are Wavestore's, 30200 to 30203 the program's.
 */
#include "wavestore/files/wavestorebars.h"

#include <gtest/gtest.h>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

// Resources of the program only, under ids Wavestore does not have: a tool bar (version 1, 16 x 15, one
// button 30211), a menu with one item 30212 and an empty child dialog template.
const unsigned char kProgramToolBar[] = {1, 0, 16, 0, 15, 0, 1, 0, 0x03, 0x76};
const unsigned char kProgramMenu[] = {0, 0, 0, 0, 0x80, 0, 0x04, 0x76, 'A', 0, 0, 0};
const unsigned char kProgramDialog[] = {
    0, 0, 0, 0x40,  // WS_CHILD
    0, 0, 0, 0,     // no extended style
    0, 0,           // no controls
    0, 0, 0, 0, 60, 0, 20, 0,
    0, 0, 0, 0, 0, 0,  // no menu, the standard class, no caption
};
// A 1 x 1 24-bit bitmap.
const unsigned char kProgramBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                        0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,
                                        0x11, 0x22, 0x33, 0};
// The tables carry no length, so the entry of nulls has to stay last.
const QmResourceEntry kProgramEntries[] = {
    {RT_BITMAP, MAKEINTRESOURCE(30203), kProgramBitmap, sizeof kProgramBitmap},
    {RT_TOOLBAR, MAKEINTRESOURCE(30200), kProgramToolBar, sizeof kProgramToolBar},
    {RT_MENU, MAKEINTRESOURCE(30201), kProgramMenu, sizeof kProgramMenu},
    {RT_DIALOG, MAKEINTRESOURCE(30202), kProgramDialog, sizeof kProgramDialog},
    {nullptr, nullptr, nullptr, 0},
};
const QmResourceString kNoStrings[] = {{0, nullptr, 0}};
const QmResourceTables kProgramTables = {kProgramEntries, kNoStrings};

// Global because the hook is a plain function without a context; SetUp sets it back to 0 for each
// test.
int g_barsReports = 0;
int CountBarsReport(const char*, LONG, BOOL) {
  ++g_barsReports;
  return 0;
}

class WavestoreBars : public ::testing::Test {
 protected:
  // The toolkit has to run before the parent window is made. The hook goes in after that, so the
  // count covers the test body alone.
  void SetUp() override {
    uitest::StartToolkit();
    ASSERT_TRUE(m_parent.CreateEx(0, "STATIC", "Rahmen", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    m_previousHook = KvtSetAssertHook(&CountBarsReport);
    g_barsReports = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    m_parent.DestroyWindow();
  }
  CWnd m_parent;
  KvtAssertHook m_previousHook = nullptr;
  // Registered for the life of the fixture object, so the program's resources are present in every
  // test here, also where only Wavestore's are loaded.
  QmResourceRegistrar m_program{&kProgramTables, AfxGetResourceHandle()};
};

TEST_F(WavestoreBars, ToolBarButtonsAndSizesFromWavestore) {
  // Kept to show that loading leaves the program's resource handle in place afterwards.
  const HINSTANCE program = AfxGetResourceHandle();
  CWavestoreToolBar bar;
  ASSERT_TRUE(bar.Create(&m_parent));
  ASSERT_TRUE(bar.LoadToolBar(30100));
  EXPECT_EQ(AfxGetResourceHandle(), program);
  // The separator counts as an item, which is why the second button, 30112, has index 2.
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), 30111u);
  EXPECT_TRUE(bar.GetButtonStyle(1) & TBBS_SEPARATOR);
  EXPECT_EQ(bar.GetItemID(2), 30112u);
  EXPECT_EQ(bar.CommandToIndex(30112), 2);
  const SIZE button = bar.GetButtonSize();
  // A button is its image plus 7 pixels each way: 20 + 7 = 27 and 12 + 7 = 19.
  EXPECT_EQ(button.cx, 27);  // 20 x 12 images
  EXPECT_EQ(button.cy, 19);
  EXPECT_EQ(g_barsReports, 0);

  // The images come with the system colours mapped in: the light grey column is the button face.
  EXPECT_EQ(uitest::ToolBarImagePixel(bar.m_hWnd, 5, 5), RGB(255, 0, 0));
  // With images 20 pixels wide, x = 20 is the first column of the second image.
  EXPECT_EQ(uitest::ToolBarImagePixel(bar.m_hWnd, 20, 5), GetSysColor(COLOR_BTNFACE));
  // A change of the system colours makes them again from Wavestore's bitmap.
  const COLORREF previousFace = GetSysColor(COLOR_BTNFACE);
  const int element = COLOR_BTNFACE;
  const COLORREF green = RGB(0, 200, 0);
  // This changes the colour for the whole system, so it is put back below. The check in between is
  // an EXPECT, which lets the test go on to that line even when it fails.
  SetSysColors(1, &element, &green);
  bar.SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(uitest::ToolBarImagePixel(bar.m_hWnd, 20, 5), green);
  SetSysColors(1, &element, &previousFace);
  EXPECT_FALSE(bar.LoadBitmap(30200));  // only the program has a bitmap of that id
}

// Each block first loads the resource with the plain class, which proves that it exists and is
// sound; the refusal by the Wavestore class can then only come from where it looks.
TEST_F(WavestoreBars, ProgramResourcesAreNeverUsed) {
  const HINSTANCE program = AfxGetResourceHandle();
  {
    CToolBar plain;
    ASSERT_TRUE(plain.Create(&m_parent));
    ASSERT_TRUE(plain.LoadToolBar(30200));  // the program's tool bar is sound
    CWavestoreToolBar bar;
    ASSERT_TRUE(bar.Create(&m_parent));
    EXPECT_FALSE(bar.LoadToolBar(30200));
    // A refused load leaves the bar without buttons, not with a part of them.
    EXPECT_EQ(bar.GetCount(), 0);
  }
  {
    CMenu plain;
    ASSERT_TRUE(plain.LoadMenu(30201));
    CWavestoreMenu menu;
    EXPECT_FALSE(menu.LoadMenu(30201));
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
  }
  {
    CDialogBar plain;
    ASSERT_TRUE(plain.Create(&m_parent, 30202, CBRS_TOP, 501));
    CWavestoreDialogBar bar;
    EXPECT_FALSE(bar.Create(&m_parent, 30202, CBRS_TOP, 502));
    EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
  }
  {
    CBitmap plain;
    ASSERT_TRUE(plain.LoadBitmap(30203));
    CWavestoreBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(30203));
    EXPECT_FALSE(bitmap.LoadMappedBitmap(30203));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
  }
  EXPECT_EQ(AfxGetResourceHandle(), program);
  // An id that is not found is refused silently, unlike a tool bar of an unknown layout version,
  // which is reported.
  EXPECT_EQ(g_barsReports, 0);
}

// Pixels 0, 20 and 39 of the top row as 0x00RRGGBB.
std::vector<uint32_t> TopRow(const CBitmap& bitmap) {
  BITMAP info{};
  // Any other size gives an empty result, so the comparison in the test fails instead of pixels
  // being read from the wrong places.
  if (!bitmap.GetBitmap(&info) || info.bmWidth != 40 || info.bmHeight != 12) return {};
  std::vector<uint32_t> pixels(40 * 12);
  bitmap.GetBitmapBits(static_cast<DWORD>(pixels.size() * 4), pixels.data());
  return {pixels[0], pixels[20], pixels[39]};
}

TEST_F(WavestoreBars, BitmapFromWavestoreWithColoursMapped) {
  CWavestoreBitmap plain;
  ASSERT_TRUE(plain.LoadBitmap(30100));
  EXPECT_EQ(TopRow(plain), (std::vector<uint32_t>{0xFF0000, 0xC0C0C0, 0x0000FF}));

  // Blue is not in the map and has to come through unchanged, as the third pixel shows.
  COLORMAP map[] = {{RGB(255, 0, 0), RGB(0, 255, 0)}, {RGB(192, 192, 192), RGB(1, 2, 3)}};
  CWavestoreBitmap mapped;
  ASSERT_TRUE(mapped.LoadMappedBitmap(30100, 0, map, 2));
  EXPECT_EQ(TopRow(mapped), (std::vector<uint32_t>{0x00FF00, 0x010203, 0x0000FF}));

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  CWavestoreBitmap standard;
  // Without a map the standard one applies, which turns the light grey 0xC0C0C0 into the button
  // face colour.
  ASSERT_TRUE(standard.LoadMappedBitmap(30100));
  // A COLORREF holds red in its lowest byte, the pixels hold blue there, so the parts are put
  // together anew: RGB(212, 208, 200) is the COLORREF 0xC8D0D4 but the pixel 0xD4D0C8.
  const uint32_t facePixel = (uint32_t{GetRValue(face)} << 16) | (uint32_t{GetGValue(face)} << 8) | GetBValue(face);
  EXPECT_EQ(TopRow(standard), (std::vector<uint32_t>{0xFF0000, facePixel, 0x0000FF}));
}

TEST_F(WavestoreBars, MenuAndDialogBarFromWavestore) {
  const HINSTANCE program = AfxGetResourceHandle();
  CWavestoreMenu menu;
  ASSERT_TRUE(menu.LoadMenu(30101));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemID(0), 30113u);

  CWavestoreDialogBar bar;
  ASSERT_TRUE(bar.Create(&m_parent, 30102, CBRS_TOP, 503));
  // The bar's window gets the id passed to Create, not the id of its template.
  EXPECT_EQ(bar.GetDlgCtrlID(), 503);
  CString label;
  bar.GetDlgItemText(30114, label);
  EXPECT_STREQ(label, "Kanal");
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  EXPECT_EQ(bar.GetParent(), &m_parent);
  EXPECT_EQ(AfxGetResourceHandle(), program);
}

TEST_F(WavestoreBars, ToolBarLayoutVersionOtherThanOneIsReported) {
  // Wavestore's module briefly carries only a tool bar of layout version 2 under its tool bar's id.
  static const unsigned char kVersion2[] = {2, 0, 16, 0, 15, 0, 1, 0, 0x03, 0x76};
  static const QmResourceEntry kEntries[] = {
      {RT_TOOLBAR, MAKEINTRESOURCE(30100), kVersion2, sizeof kVersion2},
      {nullptr, nullptr, nullptr, 0},
  };
  static const QmResourceTables kTables = {kEntries, kNoStrings};
  CWavestoreToolBar bar;
  ASSERT_TRUE(bar.Create(&m_parent));
  {
    // Stands in for Wavestore's resources until the end of the block, where its destructor brings
    // the module's own back.
    QmResourceRegistrar replaced(&kTables, WavestoreGetLibInstance());
    EXPECT_FALSE(bar.LoadToolBar(30100));
    EXPECT_EQ(g_barsReports, 1);
    EXPECT_EQ(bar.GetCount(), 0);
  }
  // The same bar loads normally after the refusal, and the count staying at 1 shows that this load
  // reports nothing.
  EXPECT_TRUE(bar.LoadToolBar(30100));
  EXPECT_EQ(g_barsReports, 1);
  EXPECT_EQ(bar.GetCount(), 3);
}

}  // namespace
