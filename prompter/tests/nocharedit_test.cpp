/*
 * Types ten keys, one at a time, into an edit control on a visible host window, checks after each
 * whether it beeped, and finally checks the text that the accepted keys left behind.
 */
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "prompter/nocharedit.h"

namespace {

TEST(NoCharEdit, OnlyDigitsPointAndBackspaceReachTheEdit) {
  uitest::StartToolkit();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  CNoCharEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &host, 10));
  // Drops beeps left from the set-up, so that the loop's first check sees only its own key.
  uitest::TakeBeeps();
  // Keys by virtual-key code (0xBE the point, 0xBC the comma, 0xBD the minus key) and the text they type.
  struct Key {
    UINT vk;
    const char* text;
    bool beeps;
  } keys[] = {
      {'1', "1", false}, {'A', "a", true}, {0xBE, ".", false}, {'5', "5", false},
      {0xBC, ",", true}, {VK_SPACE, " ", true}, {'E', "E", true}, {0xBD, "-", true},
      {VK_BACK, "\b", false}, {'7', "7", false},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.text);
    uitest::TypeKey(edit, key.vk, key.text);
    EXPECT_EQ(uitest::TakeBeeps(), key.beeps ? std::vector<UINT>{MB_OK} : std::vector<UINT>{});
  }
  // The accepted keys build 1, 1., 1.5, then 1. after the backspace, and 1.7.
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "1.7");
  host.DestroyWindow();
}

}  // namespace
