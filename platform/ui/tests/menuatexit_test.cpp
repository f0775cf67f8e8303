// A program that ends through exit() from inside its run (the toolkit does so when the display connection
// breaks) destroys its objects of static lifetime in the reverse order of their making: the application
// object, made before the first menu, destroys its document templates' menus after every static made later.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/menu.h"

namespace {

TEST(MenuAtExit, AnObjectMadeBeforeTheFirstMenuDestroysItsMenuWhenTheProgramEndsThroughExit) {
  // The statics are those of a fresh process that has made no menu yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct Owner {
          HMENU menu = nullptr;
          ~Owner() {
            const bool known = IsMenu(menu) && GetMenuItemCount(menu) == 2;
            const bool destroyed = DestroyMenu(menu) && !IsMenu(menu);
            if (!known || !destroyed) std::_Exit(1);
          }
        };
        static Owner owner;
        owner.menu = CreatePopupMenu();
        AppendMenu(owner.menu, MF_STRING, 1, "a");
        HMENU inner = CreatePopupMenu();
        AppendMenu(inner, MF_STRING, 2, "b");
        AppendMenu(owner.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "c");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
