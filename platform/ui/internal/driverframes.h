// The frames between ProgramDriver (programdriver.h) and the driver's agent in the driven program
// (driveragent.cpp). Every request is one connection: one frame there, one answer back.
#pragma once

#include <cstdint>
#include <string>

namespace platform::ui::driver {

enum Frame : uint8_t {
  kWindows = 1,    // -> count, then per window: handle, parent, id, class, text, template, message,
                   //    flags (1 visible, 2 enabled), checked, left, top, right, bottom
  kClick = 2,      // window, x, y, button -> done (the click follows the answer)
  kKey = 3,        // window, vk, text, keys -> done (the key follows the answer)
  kCommand = 4,    // window, id -> done (WM_COMMAND posted)
  kItemRect = 5,   // list view or list box, index -> left, top, right, bottom
  kGrab = 6,       // window -> width, height, pixels (4 bytes each, COLORREF, little-endian)
  kBarLayout = 7,  // frame -> count, then per bar: id, left, top, right, bottom, dock bar, floating, visible
  kStatus = 8,     // status bar -> count, then the texts
  kAnswer = 9,
  kRefused = 10,   // the window is not there
  kPress = 11,     // button -> done (the click follows the answer)
  kMove = 12,      // window, x, y -> done (the pointer moves there after the answer, no button held)
  kDrag = 13,      // window, x, y, x2, y2, button -> done (press, move and release follow the answer)
  kItems = 14,     // list box or combo box -> count, then the item texts
  kButton = 15,    // tool bar, command id -> left, top, right, bottom, flags (1 enabled, 2 checked)
  kMenu = 16,      // window, count, then the pop-up texts of the path -> count, then per item: id, state, text
};

inline std::string EndpointName(long pid) { return "uidriver.p" + std::to_string(pid); }

}  // namespace platform::ui::driver
