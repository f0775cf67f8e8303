// The UI test driver's pop-up menus, beyond choosing in them (testdriver.h): what happens in the program
// while a menu is open.
#pragma once

#include <functional>

namespace uitest {

// Runs the action while the next pop-up menu is open, before its choice is taken: what happens in the
// program while the reader looks at the menu (a timer, another window changing what the menu is about).
void WhilePopupMenuOpen(std::function<void()> action);

}  // namespace uitest
