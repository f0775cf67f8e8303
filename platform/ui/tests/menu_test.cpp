/*
 * Exercises menu resources, popup menus and accelerator tables against a real owner window.
 * Commands that reach the owner pass through its message map to handlers that append a word to one
 * shared list, so a test reads that list to learn what arrived and in which order. Popup menus are
 * answered by script: a test names the choice first, then tracks the menu, and afterwards takes
 * the listing of what was shown. The list and the listings outlast a single test, so the fixture
 * empties both before each one.
 */
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_commands;

class MenuOwner : public CWnd {
 public:
  afx_msg void OnOpen() { g_commands.push_back("open"); }
  afx_msg void OnZoom() { g_commands.push_back("zoom"); }
  afx_msg void OnSave() { g_commands.push_back("save"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuOwner, CWnd)
  ON_COMMAND(ID_FILE_OPEN, OnOpen)
  ON_COMMAND(ID_FILE_SAVE, OnSave)
  ON_COMMAND(ID_VIEW_ZOOM, OnZoom)
END_MESSAGE_MAP()

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    g_commands.clear();
    // The result is dropped on purpose: tests count the popups shown, and a listing left from an
    // earlier test would shift their indexes.
    uitest::TakePopupMenus();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  }
  void TearDown() override {
    uitest::ClearScripts();
    UiTest::TearDown();
  }
  MenuOwner owner;
};

TEST_F(MenuTest, MenuResourceLoadsWithItsItemsAndStates) {
  HMENU menu = LoadMenu(QmThisModule(), MAKEINTRESOURCE(IDR_SAMPLE_MENU));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  // Item 0 opens a pop-up and so has no command id; the call answers -1, which is 0xFFFFFFFF as a
  // UINT.
  EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemID(menu, 1), UINT(ID_VIEW_ZOOM));
  struct Item {
    UINT id;
    const char* text;
    UINT state;
  } items[] = {{ID_FILE_OPEN, "\xD6&ffnen...\tCtrl+O", 0}, {0, "", MF_SEPARATOR}, {ID_FILE_SAVE, "&Speichern", MF_GRAYED}};
  ASSERT_EQ(GetMenuItemCount(file), 3);
  for (UINT i = 0; i < 3; ++i) {
    char text[64];
    GetMenuString(file, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, items[i].text);
    EXPECT_EQ(GetMenuState(file, i, MF_BYPOSITION), items[i].state) << i;
    if (items[i].id) {
      EXPECT_EQ(GetMenuItemID(file, static_cast<int>(i)), items[i].id);
    }
  }
  // By command, the search reaches into pop-ups.
  EXPECT_EQ(CheckMenuItem(menu, ID_FILE_OPEN, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  // CheckMenuItem returned the state from before the call, so the new one has to be read back,
  // here through the pop-up itself.
  EXPECT_EQ(GetMenuState(file, ID_FILE_OPEN, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, ID_FILE_SAVE, MF_ENABLED), UINT(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(menu, 4711, MF_CHECKED), 0xFFFFFFFFu);
  EXPECT_TRUE(DestroyMenu(menu));
  // Destroying a menu destroys its pop-ups too, so the handle taken from it above is dead now.
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(LoadMenu(QmThisModule(), MAKEINTRESOURCE(999)), nullptr);
}

TEST_F(MenuTest, PopupMenuReturnsOrSendsTheChosenCommand) {
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, both
  // f's would be read as part of the number.
  popup.AppendMenu(MF_STRING, ID_FILE_OPEN, "\xD6" "ffnen");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING | MF_CHECKED, ID_VIEW_ZOOM, "Zoom");

  uitest::ChooseFromPopupMenu(ID_VIEW_ZOOM);
  // With TPM_RETURNCMD the BOOL carries the chosen id instead of a success flag.
  EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 10, 10, &owner), BOOL(ID_VIEW_ZOOM));
  // Pumping comes before the check, so that a command posted by mistake would already be in the
  // list.
  uitest::PumpMessages();
  EXPECT_TRUE(g_commands.empty());  // returned, and nothing posted

  uitest::ChooseFromPopupMenu(ID_FILE_OPEN);
  EXPECT_TRUE(popup.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &owner));
  EXPECT_TRUE(g_commands.empty());  // posted: it arrives after the call has returned
  uitest::PumpMessages();
  EXPECT_EQ(g_commands, std::vector<std::string>{"open"});

  uitest::ChooseFromPopupMenu(0);
  EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0);

  // One listing for each of the three calls above, in call order, including the one that ended
  // without a choice.
  const auto shown = uitest::TakePopupMenus();
  ASSERT_EQ(shown.size(), 3u);
  ASSERT_EQ(shown[0].size(), 3u);
  EXPECT_STREQ(shown[0][0].text, "\xD6" "ffnen");
  EXPECT_EQ(shown[0][2].state, UINT(MF_CHECKED));
}

TEST_F(MenuTest, PopupMenuListingNestsTheSubMenus) {
  CMenu popup;
  CMenu sub;
  CMenu inner;
  ASSERT_TRUE(popup.CreatePopupMenu());
  ASSERT_TRUE(sub.CreatePopupMenu());
  ASSERT_TRUE(inner.CreatePopupMenu());
  inner.AppendMenu(MF_STRING | MF_CHECKED, 31, "Tief");
  sub.AppendMenu(MF_STRING, 21, "Eins");
  sub.AppendMenu(MF_STRING | MF_GRAYED | MF_MENUBARBREAK, 22, "Zwei");
  // Detach gives the handle up to the parent menu, so the CMenu object no longer owns it. The
  // menus are filled from the inside out because each is detached when it is attached to its
  // parent.
  sub.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner.Detach()), "Innen");
  popup.AppendMenu(MF_STRING, ID_FILE_OPEN, "Offen");
  popup.AppendMenu(MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(sub.Detach()), "Unter");

  uitest::ChooseFromPopupMenu(0);
  EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 0);
  const auto shown = uitest::TakePopupMenus();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].size(), 2u);
  EXPECT_TRUE(shown[0][0].submenu.empty());
  const uitest::ShownMenuItem& under = shown[0][1];
  EXPECT_STREQ(under.text, "Unter");
  EXPECT_TRUE(under.state & MF_POPUP);
  EXPECT_TRUE(under.state & MF_GRAYED);
  ASSERT_EQ(under.submenu.size(), 3u);
  EXPECT_EQ(under.submenu[0].id, 21u);
  EXPECT_EQ(under.submenu[1].state, UINT(MF_GRAYED | MF_MENUBARBREAK));
  ASSERT_EQ(under.submenu[2].submenu.size(), 1u);
  EXPECT_EQ(under.submenu[2].submenu[0].id, 31u);
  EXPECT_STREQ(under.submenu[2].submenu[0].text, "Tief");
  EXPECT_EQ(under.submenu[2].submenu[0].state, UINT(MF_CHECKED));
}

TEST_F(MenuTest, AcceleratorsTurnKeysIntoCommands) {
  HACCEL table = LoadAccelerators(QmThisModule(), MAKEINTRESOURCE(IDR_SAMPLE_ACCEL));
  ASSERT_NE(table, nullptr);
  // A null command means the key must not translate. In the last row 'O' is 0x4F, and less 0x40
  // that gives the control character 0x0F.
  struct Case {
    UINT message;
    WPARAM key;
    UINT keys;  // MK_SHIFT / MK_CONTROL held
    const char* command;
  } cases[] = {
      {WM_KEYDOWN, VK_F1 + 4, 0, "zoom"},
      {WM_KEYDOWN, VK_F1 + 4, MK_SHIFT, nullptr},  // modifiers must match exactly
      {WM_KEYDOWN, 'S', MK_CONTROL, "save"},
      {WM_KEYDOWN, 'S', 0, nullptr},
      {WM_CHAR, 0x0F, MK_CONTROL, "open"},  // "^O" is the control character
  };
  for (const Case& c : cases) {
    g_commands.clear();
    // The keyboard state comes from the input the window has seen.
    if (c.keys & MK_SHIFT) uitest::KeyDown(owner, VK_SHIFT, nullptr, MK_SHIFT);
    if (c.keys & MK_CONTROL) uitest::KeyDown(owner, VK_CONTROL, nullptr, MK_CONTROL);
    // The message holds no modifier state, which is why the keys are pressed beforehand.
    MSG msg{owner.m_hWnd, c.message, c.key, 1, 0, {0, 0}};
    EXPECT_EQ(TranslateAccelerator(owner, table, &msg), c.command ? 1 : 0) << c.key;
    // Checked without pumping: the translation sends its command before it returns, unlike the
    // popup menu, which posts it.
    EXPECT_EQ(g_commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    // Modifiers are released before the next row; with Control still down, the plain 'S' row would
    // save.
    if (c.keys & MK_SHIFT) uitest::KeyUp(owner, VK_SHIFT);
    if (c.keys & MK_CONTROL) uitest::KeyUp(owner, VK_CONTROL);
  }
}

}  // namespace
