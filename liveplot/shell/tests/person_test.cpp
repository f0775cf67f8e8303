// A person at the trend program (persontest.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persontest.h"

#include "liveplot/modules/tests/allkinds.h"
#include "liveplot/modules/tests/beatstandin.h"
#include "liveplot/modules/tests/modulekit.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"

namespace {

using persontest::InkedShareOfLastTenth;
using persontest::LivePlotPerson;
using persontest::Look;
using persontest::Window;
using persontest::Windows;
using shelltest::kRemoteSession;

// Where a trend's colour lies in the right tenth of the picture: the share of the columns that hold it, and
// the highest and lowest row holding it as shares of the picture's height (0 the top).
struct ColourBand {
  double columns = 0;
  double top = 1, bottom = 0;
};
ColourBand BandOfLastTenth(const uitest::WindowPicture& picture, COLORREF colour) {
  ColourBand band;
  const int first = picture.width * 9 / 10;
  int held = 0;
  for (int x = first; x < picture.width; ++x) {
    bool holds = false;
    for (int y = 0; y < picture.height; ++y) {
      if (picture.At(x, y) != colour) continue;
      holds = true;
      band.top = std::min(band.top, static_cast<double>(y) / picture.height);
      band.bottom = std::max(band.bottom, static_cast<double>(y) / picture.height);
    }
    held += holds;
  }
  if (picture.width > first) band.columns = static_cast<double>(held) / (picture.width - first);
  return band;
}

// A trend drawn in its colour over the right tenth (in more than the share of its columns), every row of it
// between the two shares of the height.
Look DrawnWithin(std::string graph, COLORREF colour, double top, double bottom, double columns = 0.8) {
  return {std::move(graph), [=](const uitest::WindowPicture& picture) {
            const ColourBand band = BandOfLastTenth(picture, colour);
            return band.columns > columns && band.top >= top && band.bottom <= bottom;
          }};
}

// About 5 s: the program computes ten minutes of a recording on the X server and is looked at.
TEST_F(LivePlotPerson, ADirectOpenShowsTheWorkspacesTrendsOverTheWholeRecordingAndEnds) {
  const std::string recording = MakeRecording(600);
  Run("lpworkspace", {"create", "Demo", "--cdsa", "C3", "--cfm", "C3", "--last-open"});
  // The logical name, the volume (none for a local file), the drive in brackets and the workspace.
  ShowsTrends(recording, "DEMO    []  Demo", {{"CDSA C3"}, {"CFM C3"}});
}

// About 5 s, as the case above: a channel's mean in the trend window and its minimum/maximum in the
// minimum/maximum window. The channel is a sine of 50 uV with a little noise, so its mean over 10 s lies near
// 0, in the middle of the range of -20 to 20 (where the zero line covers it in the columns in which it
// rounds to the line's row), and its largest and smallest samples near 50 and -50, which the band from them
// in the range of -80 to 80 reaches above and below the middle.
TEST_F(LivePlotPerson, StandardGraphsShowAChannelsMeanAndItsMinimumAndMaximum) {
  const std::string recording = MakeRecording(600);
  Run("lpworkspace", {"create", "Demo", "--std", "C3", "--range", "-20:20", "--std", "C3", "--statistic", "maxmin",
                      "--range", "-80:80", "--last-open"});
  constexpr COLORREF kStdColour = 0xFF0000;
  Look band{"STD maxmin C3", [](const uitest::WindowPicture& picture) {
              const ColourBand b = BandOfLastTenth(picture, kStdColour);
              return b.columns > 0.8 && b.top < 0.35 && b.bottom > 0.65;
            }};
  ShowsTrends(recording, "DEMO    []  Demo", {DrawnWithin("STD mean C3", kStdColour, 0.4, 0.6, 0.1), band});
}

// About 5 s: five minutes of an ECG at 72 beats a minute through the beat-detector stand-in's own detector,
// registered where the program looks in-process servers up (the stand-in's hive, which the program started
// from here shares).
TEST_F(LivePlotPerson, TheHeartRateGraphShowsTheRateOfTheRecordingsEcg) {
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  const std::string recording = folder / "EKG.SIG";
  const modulekit::KitRecording ecg(recording, {{300, 0}}, modulekit::SyntheticEcg(60.0 / 72));
  ASSERT_TRUE(ecg.IsWritten());
  Run("lpworkspace", {"create", "Demo", "--ecg", "EKG", "--window", "30", "--step", "30", "--range", "40:100",
                      "--last-open"});
  // 72 in the range of 40 to 100 lies a little above the middle.
  ShowsTrends(recording, "EKG    []  Demo", {DrawnWithin("ECG EKG", RGB(200, 0, 0), 0.3, 0.6)});
}

// About 10 s: ten minutes of a recording that gives every kind its source, one graph of each kind computed by
// the program on the X server and looked at (the heart rate through the beat-detector stand-in, registered
// as above).
TEST_F(LivePlotPerson, AGraphOfEveryKindShowsItsTrend) {
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  const std::string recording = folder / "ALLE.SIG";
  const modulekit::AllKindsRecording all(recording, 600);
  ASSERT_TRUE(all.IsWritten());
  Run("lpworkspace", {"create", "Demo", "--std", "C3", "--statistic", "maxmin", "--range", "-80:80", "--hyp", "main",
                      "--ecg", "EKG", "--window", "30", "--step", "30", "--range", "40:100", "--bpos", "POS", "--pap",
                      "PRES", "--range", "0:20", "--spectral", "Spektrum", "--wave", "Alpha", "--range", "0:10", "--cfm",
                      "C3", "--cdsa", "C3", "--last-open"});
  ShowsTrends(recording, "ALLE    []  Demo",
              {{"STD maxmin C3"}, {"HYP main"}, {"ECG EKG"}, {"BPOS POS"}, {"PAP PRES"}, {"SPECTRAL Spektrum"},
               {"CFM C3"}, {"CDSA C3"}});
}

// About 4 s: twenty minutes of a recording computed on the X server, then paged on with a key.
TEST_F(LivePlotPerson, PageDownInAGraphShowsTheLastQuarterOfAnHourAndTheCursorTimeFollows) {
  const std::string recording = MakeRecording(1200);
  Run("lpworkspace", {"create", "Nacht", "--cdsa", "C3", "--cfm", "C3", "--time-scale", "0.25", "--last-open"});
  Start("LivePlot", {"/D:\"" + recording + "\""});
  Window main, cfm, bar;
  ASSERT_TRUE(AwaitMain("[]  Nacht", &main)) << uitest::DumpWindows(driver->Windows());
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.visible && w.text == "CFM C3"; }, &cfm));
  ASSERT_TRUE(driver->Await([](const Window& w) { return w.className == "msctls_statusbar32"; }, &bar));
  const auto cursorTimes = [&] { return persontest::CursorTimes(driver->StatusPaneTexts(bar.handle)); };
  // The trends computed over the shown quarter of an hour, the cursor at the recording's start. A stored
  // recording is computed in passes of about ten minutes and a graph shows what a pass computed once the
  // pass is over, so the shown quarter is drawn to its right end only once the last pass has shown the whole
  // recording: the key pages over all of it.
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
    const uitest::WindowPicture picture = driver->Grab(cfm.handle);
    return picture.width > 100 && InkedShareOfLastTenth(picture) > 0.8 && cursorTimes().second == 0;
  })) << driver->StatusPaneTexts(bar.handle).at(1);
  const int startClock = cursorTimes().first;
  ASSERT_GE(startClock, 0);

  // A page on is the last quarter of an hour; the cursor moves into it, to its first second.
  EXPECT_TRUE(PagesDownToTheLastQuarter(recording, cfm.handle, bar.handle, startClock, 0));
  Exit(main.handle);
}

// About 5 s: three starts of the program on the X server.
TEST_F(LivePlotPerson, AStartThatFindsNothingToShowKeepsTheProgramOpenWithoutADocument) {
  // A recording that cannot be opened: the message over the main window, and no document.
  Start("LivePlot", {"/D:" + (folder / "FEHLT.SIG")});
  EXPECT_EQ(AnswerMessageBox(), "SIG Datei kann nicht ge\xF6" "ffnet werden!|LivePlot Message Box");
  Window main;
  ASSERT_TRUE(AwaitMain("", &main));
  EXPECT_EQ(main.text, "LivePlot");
  Exit(main.handle);

  // A workspace that cannot be read gives the standard workspace after its message.
  const std::string recording = MakeRecording(60);
  std::filesystem::create_directories(User() + "LivePlot/Workspace/Independent");
  testsupport::WriteBytes(User() + "LivePlot/Workspace/Independent/Defekt.lpw", std::string("\x02\x00", 2));
  WritePrivateProfileString("Last Open", "File Name", "Defekt", platform::SuitePath(Profile()).c_str());
  Start("LivePlot", {"/D:" + recording});
  EXPECT_EQ(AnswerMessageBox(), "Arbeitsbereich nicht anwendbar|LivePlot Message Box");
  ASSERT_TRUE(AwaitMain("[]  Standard-Arbeitsbereich", &main)) << uitest::DumpWindows(driver->Windows());
  Exit(main.handle);
  EXPECT_EQ(LastOpen(), "Standard-Arbeitsbereich");

  // Started without arguments the window takes its place from the profile, and nothing opens.
  WritePrivateProfileString("Application Window", "Left", "100", platform::SuitePath(Profile()).c_str());
  WritePrivateProfileString("Application Window", "Top", "80", platform::SuitePath(Profile()).c_str());
  WritePrivateProfileString("Application Window", "Right", "900", platform::SuitePath(Profile()).c_str());
  WritePrivateProfileString("Application Window", "Bottom", "700", platform::SuitePath(Profile()).c_str());
  WritePrivateProfileString("Application Window", "State", "1", platform::SuitePath(Profile()).c_str());
  Start("LivePlot", {});
  ASSERT_TRUE(AwaitMain("", &main));
  EXPECT_EQ(main.text, "LivePlot");
  EXPECT_EQ(main.rect.Width(), 800);
  EXPECT_EQ(main.rect.left, 100);
  Exit(main.handle);

  // The browse edition without arguments ends at once, without a window.
  std::string out, errors;
  const testsupport::ChildEnd end = testsupport::RunProgram(
      {testsupport::BuildProgram("Skimview")}, &out, &errors, {kRemoteSession, "DISPLAY=" + server.Name()});
  EXPECT_TRUE(end.exited) << errors;
}

}  // namespace
