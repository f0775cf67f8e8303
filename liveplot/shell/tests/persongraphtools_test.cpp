// A person at the trend program's graph windows (persontest.h): the time scale and the cursor tool chosen
// from the menu, a click in a graph and a key typed into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "persontest.h"

// Named, not anonymous: the tests share a translation unit with others.
namespace persontools {

using persontest::ChangedColumns;
using persontest::CursorTimes;
using persontest::InkedShareOfLastTenth;
using persontest::PlotLeft;
using persontest::Window;
using persontest::Windows;

constexpr UINT kQuarterOfAnHour = 32816;  // "15 Minuten"
constexpr UINT kCursorTool = 32791;       // "Amplitudenzeitcursor"

std::string Columns(const std::set<int>& columns) {
  std::string text;
  for (int c : columns) text += std::to_string(c) + " ";
  return text;
}

class LivePlotPersonTools : public persontest::LivePlotPerson {};

// About 3 s: twenty minutes of a recording computed on the X server, then a click and a key.
TEST_F(LivePlotPersonTools, TheCursorToolsClickShowsItsTimesAndTheCursorInEveryGraphAndPageDownFollowsWithIt) {
  const std::string recording = MakeRecording(1200);
  Run("lpworkspace", {"create", "Nacht", "--cdsa", "C3", "--cfm", "C3", "--last-open"});
  Start("LivePlot", {"/D:\"" + recording + "\""});
  Window main, cfm, cdsa, bar;
  ASSERT_TRUE(AwaitMain("[]  Nacht", &main)) << uitest::DumpWindows(driver->Windows());
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.visible && w.text == "CFM C3"; }, &cfm));
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.visible && w.text == "CDSA C3"; }, &cdsa));
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.className == "msctls_statusbar32"; }, &bar));
  const auto cursorTimes = [&] { return CursorTimes(driver->StatusPaneTexts(bar.handle)); };
  // The workspace fits the whole recording to the window: its trend reaches the right end once all of it
  // is computed. The cursor stands at the start.
  uitest::WindowPicture whole, wholeMap;
  ASSERT_TRUE(driver->AwaitWindows([&](const Windows&) {
    whole = driver->Grab(cfm.handle);
    return whole.width > 100 && InkedShareOfLastTenth(whole) > 0.8 && cursorTimes().second == 0;
  })) << driver->StatusPaneTexts(bar.handle).at(1);
  wholeMap = driver->Grab(cdsa.handle);
  const int startClock = cursorTimes().first;
  ASSERT_GE(startClock, 0);

  // A quarter of an hour shown: the graphs draw their first 900 s across the window.
  ASSERT_TRUE(driver->Command(main.handle, kQuarterOfAnHour));
  uitest::WindowPicture before, beforeMap;
  ASSERT_TRUE(driver->AwaitWindows([&](const Windows&) {
    before = driver->Grab(cfm.handle);
    beforeMap = driver->Grab(cdsa.handle);
    return before.width == whole.width && before.pixels != whole.pixels && InkedShareOfLastTenth(before) > 0.8 &&
           beforeMap.width == wholeMap.width && beforeMap.pixels != wholeMap.pixels;
  }));
  const int left = PlotLeft(before);
  ASSERT_GT(left, 0);
  // A click a quarter of the way across the plot, at second 225.
  const int x = left + (before.width - left) / 4;
  const int clicked = (x - left) * 900 / (before.width - left);

  ASSERT_TRUE(driver->Command(main.handle, kCursorTool));
  ASSERT_TRUE(driver->Click(cfm.handle, POINT{x, before.height / 2}));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) { return cursorTimes().second > 0; }));
  const auto [clock, elapsed] = cursorTimes();
  EXPECT_NEAR(elapsed, clicked, 1);
  EXPECT_EQ(clock, (startClock + elapsed) % 86400);
  // The cursor line stands at the click in both graphs (the one at the start is gone): the pictures change
  // only in those columns.
  for (const std::pair<Window, uitest::WindowPicture>& shown : {std::make_pair(cfm, before), std::make_pair(cdsa, beforeMap)}) {
    const Window& window = shown.first;
    const uitest::WindowPicture& earlier = shown.second;
    SCOPED_TRACE(window.text);
    uitest::WindowPicture after;
    std::set<int> changed;
    EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
      after = driver->Grab(window.handle);
      changed = ChangedColumns(earlier, after);
      return !changed.empty() && *changed.rbegin() >= x - 2;
    }));
    // The graphs share their Y axis width.
    for (int column : changed)
      EXPECT_TRUE(std::abs(column - x) <= 2 || std::abs(column - left) <= 2) << column << " of " << Columns(changed);
  }

  // Page Down shows the last quarter of an hour, into which the cursor moves.
  EXPECT_TRUE(PagesDownToTheLastQuarter(recording, cfm.handle, bar.handle, startClock, clicked + 1));
  // The time scale chosen changed the workspace, which the person does not keep.
  ASSERT_TRUE(driver->Command(main.handle, persontest::kAppExit));
  EXPECT_EQ(AnswerMessageBox("Non"), "Wollen Sie den Arbeitsbereich speichern?|LivePlot Message Box");
  AwaitEnd();
}

}  // namespace persontools
