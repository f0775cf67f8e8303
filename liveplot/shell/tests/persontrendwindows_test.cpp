// A person at the line trend and the colour density spectral array of a workspace (persontest.h): the
// cursor tool's click into the line trend, Page Down typed into it, and clicks into the colour map, each
// shown in both graphs and in the status bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "persontest.h"

// Named, not anonymous: the tests share a translation unit with others.
namespace persontrendwindows {

using persontest::Window;
using persontest::Windows;

constexpr UINT kFifteenMinutes = 32816;  // "15 Minuten"
constexpr UINT kAmplitudeCursor = 32791;  // "Amplitudenzeitcursor"

class TrendWindowsPerson : public persontest::LivePlotPerson {
 protected:
  // The cursor's column stands at x in the window's picture: against the earlier picture it changed only
  // there and at the old cursor's column, and at x.
  void ExpectCursorAt(const Window& window, const uitest::WindowPicture& earlier, int x, int old) {
    SCOPED_TRACE(window.text);
    std::set<int> changed;
    EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
      changed = persontest::ChangedColumns(earlier, driver->Grab(window.handle));
      return changed.count(x) || changed.count(x - 1) || changed.count(x + 1);
    }));
    for (int column : changed) EXPECT_TRUE(std::abs(column - x) <= 2 || std::abs(column - old) <= 2) << column;
  }
};

// About 3 s: twenty minutes of a recording computed on the X server, then three clicks and a key.
TEST_F(TrendWindowsPerson, TheCursorAndThePagesOfTheLineTrendAndTheColourMapMoveTogether) {
  const std::string recording = MakeRecording(1200);
  // The line trend below the map: the column's last graph, with the time axis and the scroll bar.
  Run("lpworkspace", {"create", "Nacht", "--cdsa", "C3", "--std", "C3", "--name", "Puls", "--range", "-50:50",
                      "--last-open"});
  Start("LivePlot", {"/D:\"" + recording + "\""});
  Window main, line, map, bar;
  ASSERT_TRUE(AwaitMain("[]  Nacht", &main)) << uitest::DumpWindows(driver->Windows());
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.visible && w.text == "Puls"; }, &line));
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.visible && w.text == "CDSA C3"; }, &map));
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.className == "msctls_statusbar32"; }, &bar));
  const auto cursorTimes = [&] { return persontest::CursorTimes(driver->StatusPaneTexts(bar.handle)); };
  uitest::WindowPicture whole;
  ASSERT_TRUE(driver->AwaitWindows([&](const Windows&) {
    whole = driver->Grab(line.handle);
    return whole.width > 100 && persontest::InkedShareOfLastTenth(whole) > 0.8 && cursorTimes().second == 0;
  }));
  const int startClock = cursorTimes().first;

  // A quarter of an hour shown, the whole of it computed.
  const uitest::WindowPicture wholeMap = driver->Grab(map.handle);
  ASSERT_TRUE(driver->Command(main.handle, kFifteenMinutes));
  uitest::WindowPicture before, beforeMap;
  ASSERT_TRUE(driver->AwaitWindows([&](const Windows&) {
    before = driver->Grab(line.handle);
    beforeMap = driver->Grab(map.handle);
    return before.width == whole.width && before.pixels != whole.pixels &&
           persontest::InkedShareOfLastTenth(before) > 0.8 && beforeMap.pixels != wholeMap.pixels;
  }));
  const int left = persontest::PlotLeft(before);
  ASSERT_GT(left, 0);
  const auto secondAt = [&](int x) { return (x - left) * 900 / (before.width - left); };

  // The cursor tool's click a quarter of the way into the line trend: its times in the status bar and the
  // cursor at the click in both graphs.
  ASSERT_TRUE(driver->Command(main.handle, kAmplitudeCursor));
  const int x = left + (before.width - left) / 4;
  ASSERT_TRUE(driver->Click(line.handle, POINT{x, before.height / 2}));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) { return cursorTimes().second > 0; }));
  EXPECT_NEAR(cursorTimes().second, secondAt(x), 1);
  EXPECT_EQ(cursorTimes().first, (startClock + cursorTimes().second) % 86400);
  ExpectCursorAt(line, before, x, left);
  ExpectCursorAt(map, beforeMap, x, left);

  // Page Down typed into the line trend pages both graphs by the shown range; the cursor goes to the new
  // range's start.
  const uitest::WindowPicture clickedLine = driver->Grab(line.handle), clickedMap = driver->Grab(map.handle);
  ASSERT_TRUE(driver->TypeKey(line.handle, VK_NEXT));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) { return cursorTimes().second == 300; }))
      << driver->StatusPaneTexts(bar.handle).at(1);
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
    return driver->Grab(line.handle).pixels != clickedLine.pixels && driver->Grab(map.handle).pixels != clickedMap.pixels;
  }));

  // A click into the colour map moves the cursor in both graphs; a second click at the same time and
  // another frequency changes the map's title row, whose read-out names the frequency under the click.
  const uitest::WindowPicture pagedLine = driver->Grab(line.handle), pagedMap = driver->Grab(map.handle);
  const int x2 = left + (before.width - left) / 2;
  ASSERT_TRUE(driver->Click(map.handle, POINT{x2, pagedMap.height / 3}));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) { return cursorTimes().second != 300; }));
  EXPECT_NEAR(cursorTimes().second, 300 + secondAt(x2), 1);
  ExpectCursorAt(line, pagedLine, x2, left);
  const uitest::WindowPicture firstFrequency = driver->Grab(map.handle);
  const auto titleRow = [](const uitest::WindowPicture& p) {
    return std::vector<COLORREF>(p.pixels.begin(), p.pixels.begin() + static_cast<size_t>(p.width) * (p.height / 12));
  };
  ASSERT_TRUE(driver->Click(map.handle, POINT{x2, pagedMap.height * 2 / 3}));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
    return titleRow(driver->Grab(map.handle)) != titleRow(firstFrequency);
  }));
  EXPECT_NEAR(cursorTimes().second, 300 + secondAt(x2), 1);

  // The time scale chosen changed the workspace, which the person does not keep.
  ASSERT_TRUE(driver->Command(main.handle, persontest::kAppExit));
  EXPECT_EQ(AnswerMessageBox("Non"), "Wollen Sie den Arbeitsbereich speichern?|LivePlot Message Box");
  AwaitEnd();
}

}  // namespace persontrendwindows
