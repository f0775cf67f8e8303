// What the person tests beside the peer programs share: a top-level X window of a program that the test did
// not start itself, as xwininfo lists it on the test's X server.
#pragma once

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "testsupport/childprocess.h"

namespace xwindowtest {

// An X window of the server as xwininfo lists it: its place, its size and whether it is mapped.
struct XWindow {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The top-level X window of the program (its class, as the desktop entry names it) whose name begins with
// the text (UTF-8).
inline XWindow FindXWindow(const std::string& display, const std::string& program, const std::string& name) {
  std::string tree, errors;
  testsupport::RunProgram({"/usr/bin/xwininfo", "-display", display, "-root", "-tree"}, &tree, &errors);
  const std::string windowClass = ": (\"" + program + "\" \"" + program + "\")";
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(windowClass) == std::string::npos || line.find("\"" + name) == std::string::npos) continue;
    const size_t start = line.find("0x");
    const std::string id = line.substr(start, line.find(' ', start) - start);
    std::string info;
    testsupport::RunProgram({"/usr/bin/xwininfo", "-display", display, "-id", id}, &info, &errors);
    XWindow window;
    window.found = true;
    const auto value = [&](const char* key) {
      const size_t at = info.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(key));
    };
    window.x = value("Absolute upper-left X:");
    window.y = value("Absolute upper-left Y:");
    window.width = value("Width:");
    window.height = value("Height:");
    window.viewable = info.find("Map State: IsViewable") != std::string::npos;
    if (window.viewable) return window;
  }
  return {};
}

}  // namespace xwindowtest
