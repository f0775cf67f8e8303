// The key tables of the review program's document templates: which key becomes which command, by mode.
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/menu.h"
#include "shelltest.h"

namespace {

// A window that records the commands it receives.
class CommandSink : public CWnd {
 public:
  std::vector<UINT> commands;
  // The low word of wParam is the command's number; the high word only tells an accelerator from a
  // menu. TRUE marks the command as handled.
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class Accelerators : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override { ASSERT_TRUE(sink.CreateEx(0, nullptr, "keys", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0)); }
  void TearDown() override { sink.DestroyWindow(); }
  // The command the table makes of the key with the modifiers held (0: none).
  UINT Command(UINT table, UINT key, UINT keys) {
    // The table is loaded by its number from the program's resources, so the test reads the same
    // key tables as the program.
    HACCEL accel = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(table));
    EXPECT_NE(accel, nullptr) << table;
    sink.commands.clear();
    // TranslateAccelerator takes Shift and Ctrl from the keyboard state, not from the message, so
    // they have to be down before it runs.
    if (keys & MK_SHIFT) uitest::KeyDown(sink, VK_SHIFT, nullptr, MK_SHIFT);
    if (keys & MK_CONTROL) uitest::KeyDown(sink, VK_CONTROL, nullptr, MK_CONTROL);
    MSG msg{sink.m_hWnd, WM_KEYDOWN, key, 1, 0, {0, 0}};
    // A matching key sends its command straight to the sink, so the list is already filled when
    // the call returns.
    TranslateAccelerator(sink, accel, &msg);
    // Released again, or the modifier would still count as held for the next key looked up.
    if (keys & MK_SHIFT) uitest::KeyUp(sink, VK_SHIFT);
    if (keys & MK_CONTROL) uitest::KeyUp(sink, VK_CONTROL);
    return sink.commands.empty() ? 0 : sink.commands.back();
  }
  CommandSink sink;
};

// Looks up 20 key combinations in five tables. Table 4 differs most: Ctrl+O gives 33215 there, the
// command that the other four tables put on Ctrl+E, and Ctrl+E itself gives nothing.
TEST_F(Accelerators, KeysByTable) {
  const UINT tables[] = {178, 182, 183, 184, 4};
  const struct {
    const char* what;
    UINT key;
    UINT keys;
    // Same order as the array tables, since one index t runs through both; 0 expects that the
    // table has no command for the key.
    UINT commands[5];  // in 178, 182, 183, 184, 4
  } cases[] = {
      {"Ctrl+Left", VK_LEFT, MK_CONTROL, {32893, 32893, 32893, 32893, 32816}},
      {"Ctrl+Right", VK_RIGHT, MK_CONTROL, {32892, 32892, 32892, 32892, 32817}},
      {"Ctrl+Up", VK_UP, MK_CONTROL, {32970, 32970, 0, 0, 32968}},
      {"Ctrl+Down", VK_DOWN, MK_CONTROL, {32971, 32971, 0, 0, 32969}},
      {"Ctrl+Home", VK_HOME, MK_CONTROL, {0, 0, 0, 0, 61252}},
      {"Ctrl+PageDown", VK_NEXT, MK_CONTROL, {0, 0, 0, 0, 61254}},
      {"Shift+Left", VK_LEFT, MK_SHIFT, {33098, 33098, 33098, 33098, 0}},
      {"keypad 0", 0x60, 0, {33119, 33119, 0, 0, 0}},
      {"keypad 9", 0x69, 0, {33128, 33128, 0, 0, 0}},
      {"keypad +", 0x6B, 0, {33196, 33196, 33196, 33196, 33196}},
      {"keypad -", 0x6D, 0, {33197, 33197, 33197, 33197, 33197}},
      {"F3", VK_F3, 0, {32936, 32936, 32936, 32936, 32936}},
      {"Shift+F3", VK_F3, MK_SHIFT, {32937, 32937, 32937, 32937, 32937}},
      {"Ctrl+F", 'F', MK_CONTROL, {32935, 32935, 32935, 32935, 32935}},
      {"Ctrl+N", 'N', MK_CONTROL, {32941, 32941, 32941, 32941, 32941}},
      {"Ctrl+P", 'P', MK_CONTROL, {33104, 33104, 33104, 33104, 0}},
      {"Ctrl+S", 'S', MK_CONTROL, {57603, 57603, 57603, 57603, 0}},
      {"Shift+F6", VK_F6, MK_SHIFT, {57681, 57681, 57681, 57681, 0}},
      {"Ctrl+O", 'O', MK_CONTROL, {57601, 57601, 57601, 57601, 33215}},
      {"Ctrl+E", 'E', MK_CONTROL, {33215, 33215, 33215, 33215, 0}},
  };
  for (const auto& c : cases) {
    for (int t = 0; t < 5; ++t) {
      EXPECT_EQ(Command(tables[t], c.key, c.keys), c.commands[t]) << c.what << " in " << tables[t];
    }
  }
}

}  // namespace
