// A person at a program running in a process of its own (platform/ui/programdriver.h): finds the program's
// windows and acts on them as a person does, and gives what was on the screen for a failure's message. The
// person tests of the programs share it.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/frameids.h"
#include "platform/ui/programdriver.h"

namespace uitest {

// The program's windows, a line each, for failure messages.
inline std::string DumpWindows(const std::vector<ProgramDriver::Window>& windows) {
  std::ostringstream out;
  for (const ProgramDriver::Window& w : windows) {
    out << std::hex << w.handle << " in " << w.parent << std::dec << " id " << w.id << " " << w.className << " \""
        << w.text << "\" template " << w.templateId << (w.visible ? " visible" : "") << (w.enabled ? " enabled" : "")
        << " message \"" << w.message << "\" (" << w.rect.left << "," << w.rect.top << "," << w.rect.right << ","
        << w.rect.bottom << ")\n";
  }
  return out.str();
}

// The picture's most common colour: its background.
inline COLORREF MostCommonColour(const WindowPicture& picture) {
  std::map<COLORREF, size_t> colours;
  for (COLORREF c : picture.pixels) ++colours[c];
  COLORREF background = 0;
  size_t most = 0;
  for (const auto& [colour, count] : colours)
    if (count > most) most = count, background = colour;
  return background;
}

class ProgramPerson {
 public:
  using Window = ProgramDriver::Window;
  using Windows = std::vector<Window>;

  explicit ProgramPerson(pid_t program) : driver(program) {}

  // The top-level window shown whose title begins with `title`.
  bool AwaitTopLevel(const std::string& title, Window* found) {
    return driver.Await([&](const Window& w) { return !w.parent && w.visible && w.text.rfind(title, 0) == 0; }, found);
  }
  // The dialog made from the template, shown.
  bool AwaitDialog(UINT templateId, Window* found) {
    return driver.Await([&](const Window& w) { return !w.parent && w.visible && w.templateId == templateId; },
                        found);
  }
  bool AwaitGone(uint64_t handle) {
    return driver.AwaitWindows([&](const Windows& windows) {
      for (const Window& w : windows)
        if (w.handle == handle && w.visible) return false;
      return true;
    });
  }
  // The window's descendant with the control id (the first in creation order); an empty one when none.
  Window Find(uint64_t ancestor, UINT id, const std::string& className = std::string()) {
    const Windows windows = driver.Windows();
    std::set<uint64_t> inside{ancestor};
    for (const Window& w : windows) {
      if (!inside.count(w.parent)) continue;
      inside.insert(w.handle);
      if ((id == 0 || w.id == id) && (className.empty() || w.className == className)) return w;
    }
    return Window{};
  }
  // The window's descendant of the class with the text; an empty one when none.
  Window FindText(uint64_t ancestor, const std::string& className, const std::string& text) {
    const Windows windows = driver.Windows();
    std::set<uint64_t> inside{ancestor};
    for (const Window& w : windows) {
      if (!inside.count(w.parent)) continue;
      inside.insert(w.handle);
      if (w.className == className && w.text == text) return w;
    }
    return Window{};
  }
  // The status bar's second pane.
  std::string StatusText(uint64_t main) {
    const std::vector<std::string> panes = driver.StatusPaneTexts(Find(main, AFX_IDW_STATUS_BAR).handle);
    return panes.size() > 1 ? panes[1] : std::string();
  }
  bool AwaitStatusChange(uint64_t main, const std::string& before, std::string* after) {
    return driver.AwaitWindows([&](const Windows&) {
      *after = StatusText(main);
      return !after->empty() && *after != before;
    });
  }
  std::string Screen() { return DumpWindows(driver.Windows()); }
  // Clicks into the edit and types the text, until the edit shows it. A letter, digit or space comes with its
  // key; another character with its text alone (its key would be another's: '.' is VK_DELETE's code).
  bool Type(const Window& edit, const std::string& typed) {
    return driver.ClickCenter(edit) && TypeKeys(edit, typed) &&
           driver.Await([&](const Window& w) { return w.handle == edit.handle && w.text.find(typed) != std::string::npos; },
                        nullptr);
  }
  // As Type, over the edit's text: the text it showed is taken back first, until the edit shows the typed
  // text alone.
  bool TypeOver(const Window& edit, const std::string& typed) {
    if (!driver.ClickCenter(edit) || !driver.TypeKey(edit.handle, VK_END)) return false;
    for (size_t i = 0; i < edit.text.size(); ++i)
      if (!driver.TypeKey(edit.handle, VK_BACK)) return false;
    return TypeKeys(edit, typed) &&
           driver.Await([&](const Window& w) { return w.handle == edit.handle && w.text == typed; }, nullptr);
  }
  // The message box shown, with its text.
  bool AwaitMessageBox(Window* found) {
    return driver.Await([](const Window& w) { return !w.parent && w.visible && !w.message.empty(); }, found);
  }
  // Presses the dialog's button and waits until the dialog is gone.
  bool Close(const Window& dialog, UINT button) {
    return driver.Press(Find(dialog.handle, button).handle) && AwaitGone(dialog.handle);
  }

  ProgramDriver driver;

 private:
  bool TypeKeys(const Window& edit, const std::string& typed) {
    for (const char c : typed) {
      const char key[2] = {c, 0};
      const auto byte = static_cast<unsigned char>(c);
      const UINT vk = std::isalnum(byte) || c == ' ' ? static_cast<UINT>(std::toupper(byte)) : 0;
      if (!driver.TypeKey(edit.handle, vk, key)) return false;
    }
    return true;
  }
};

}  // namespace uitest
