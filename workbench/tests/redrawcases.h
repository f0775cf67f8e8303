// The cases of a redraw that both lists of drawn rectangles (annotation tips, read-out texts) answer alike:
// four things drawn side by side, each in a row of its own, and what a redraw region and a visible area
// leave of them.
#pragma once

#include "platform/base/types.h"

namespace redrawcases {

struct Drawn {
  const char* name;
  RECT rect;
};
// a at x 0 to 10, b 20 to 30, c 40 to 50, d 60 to 70.
inline const Drawn kDrawn[] = {
    {"a", {0, 10, 10, 20}}, {"b", {20, 30, 30, 40}}, {"c", {40, 50, 50, 60}}, {"d", {60, 70, 70, 80}}};

struct Case {
  const char* name;
  RECT redraw;
  RECT visible;
  const char* kept;
};
inline const Case kCases[] = {
    {"nothing redrawn, all in view", {100, 0, 200, 100}, {0, 0, 100, 100}, "abcd"},
    {"a column of zero width inside b", {25, 0, 25, 0}, {0, 0, 100, 100}, "acd"},
    {"a column of zero width inside c", {45, 0, 45, 0}, {0, 0, 100, 100}, "abd"},
    {"touching b's right and c's left edge", {30, 0, 40, 100}, {0, 0, 100, 100}, "ad"},
    {"rows far away play no part", {5, 900, 5, 901}, {0, -900, 100, -800}, "bcd"},
    {"d scrolled out, c touches the view", {100, 0, 200, 100}, {-50, 0, 40, 100}, "abc"},
    {"the same rectangle twice removes every entry", {25, 0, 45, 100}, {25, 0, 45, 100}, ""},
    {"the same column twice too", {45, 0, 45, 0}, {45, 0, 45, 0}, ""},
    {"the first entry", {0, 0, 0, 0}, {0, 0, 100, 100}, "bcd"},
    {"the last entry", {65, 0, 65, 0}, {0, 0, 100, 100}, "abc"},
};

}  // namespace redrawcases
