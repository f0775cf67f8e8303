// A person adds the graphs of a titration night: LivePlot started on an X server of the test's own over a
// recording with an ECG and a pressure channel but no sleep staging and the standard workspace; a heart-rate
// line graph and a PAP read-out added in the graph list editor through their own settings dialogs, placed,
// and drawn. The user's rights come from a rights cache of free access, as a workstation that has seen its
// catalogue keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "persontest.h"
#include "liveplot/modules/tests/beatstandin.h"
#include "liveplot/modules/tests/modulekit.h"
#include "platform/ui/testsupport/programperson.h"
#include "prompter/kvmsgbox.h"

namespace sleepgraphsperson {

using persontest::Window;

constexpr UINT kAddRemove = 32782, kSelect = 32810;
constexpr UINT kEditorDialog = 145, kTypes = 1052, kAdd = 1034, kGraphs = 1051;
constexpr UINT kHeartRateDialog = 174, kOverWindow = 1198, kOverEpochs = 1199, kLineGraph = 1077;
constexpr UINT kPapDialog = 196, kPapChannel = 1230, kPressureChannels = 1231, kPapOverWindow = 1235, kReadout = 1078;
constexpr UINT kSelectionDialog = 162, kAvailableReadouts = 1153, kAddReadout = 1157, kAvailableTrends = 1155,
               kAddTrend = 1159;

class SleepGraphsPerson : public persontest::LivePlotPerson {
 protected:
  // The read-out's picture shows more than its background.
  static bool Drawn(const uitest::WindowPicture& picture) {
    if (picture.width < 50) return false;
    const COLORREF background = uitest::MostCommonColour(picture);
    size_t drawn = 0;
    for (COLORREF c : picture.pixels) drawn += c != background;
    return drawn > picture.pixels.size() / 100;
  }
  // The trend's line (blue, the heart rate's first colour) runs over at least `columns` columns of the rows
  // between the two shares of the picture's height.
  static bool LineWithin(const uitest::WindowPicture& picture, double top, double bottom, int columns) {
    int held = 0;
    for (int x = 0; x < picture.width; ++x) {
      bool holds = false;
      for (int y = static_cast<int>(top * picture.height); y < bottom * picture.height && !holds; ++y)
        holds = picture.At(x, y) == RGB(0, 0, 255);
      held += holds;
    }
    return held >= columns;
  }
};

// About 3 s: twenty minutes of a night computed by the program on the X server (the heart rate through the
// beat-detector stand-in, registered where the program looks in-process servers up), after four dialogs.
TEST_F(SleepGraphsPerson, AddsAHeartRateGraphAndAPapReadoutThroughTheirDialogs) {
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  const std::string recording = folder / "NACHT.SIG";
  const modulekit::SampleValue ecg = modulekit::SyntheticEcg(60.0 / 72);
  const modulekit::KitRecording night(
      recording, {{1200, 0}},
      [ecg](UINT channel, LONG second, LONG sample) { return channel == 3 ? 8.0f : ecg(channel, second, sample); }, -1,
      {}, {}, modulekit::KitChannels({{"C3", 1}, {"C4", 1}, {"EKG", 8}, {"PRES", 18}}));
  ASSERT_TRUE(night.IsWritten());
  GrantFreeAccess();
  Start("LivePlot", {"/D:\"" + recording + "\""});
  uitest::ProgramPerson person(child->Pid());
  Window main;
  ASSERT_TRUE(AwaitMain("Standard-Arbeitsbereich", &main)) << person.Screen();

  ASSERT_TRUE(person.driver.Command(main.handle, kAddRemove));
  Window editor;
  ASSERT_TRUE(person.AwaitDialog(kEditorDialog, &editor)) << person.Screen();
  const Window types = person.Find(editor.handle, kTypes);
  EXPECT_EQ(person.driver.Items(types.handle),
            (std::vector<std::string>{"Standarddiagramm", "Herzrate", "Pap", "CFM", "CDSA"}));

  // The heart rate, averaged over a time window (the recording has no staging), as a line graph.
  ASSERT_TRUE(ChooseGraphType(person, editor, "Herzrate")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(editor.handle, kAdd).handle));
  Window heartRate;
  ASSERT_TRUE(person.AwaitDialog(kHeartRateDialog, &heartRate)) << person.Screen();
  EXPECT_EQ(person.Find(heartRate.handle, kOverWindow).checked, BST_CHECKED);
  EXPECT_FALSE(person.Find(heartRate.handle, kOverEpochs).enabled);
  ASSERT_TRUE(person.driver.Press(person.Find(heartRate.handle, kLineGraph).handle));
  ASSERT_TRUE(person.Close(heartRate, IDOK)) << person.Screen();

  // The pressure of the first pressure channel over a time window, as a read-out.
  ASSERT_TRUE(ChooseGraphType(person, editor, "Pap")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(editor.handle, kAdd).handle));
  Window pap;
  ASSERT_TRUE(person.AwaitDialog(kPapDialog, &pap)) << person.Screen();
  const Window channel = person.Find(pap.handle, kPapChannel);
  EXPECT_EQ(channel.text, "PAP Kanal:");
  EXPECT_EQ(channel.checked, BST_CHECKED);
  EXPECT_EQ(person.Find(pap.handle, kPressureChannels).text, "PRES");
  const Window overWindow = person.Find(pap.handle, kPapOverWindow);
  EXPECT_EQ(overWindow.text, "\334ber Zeitfenster von");
  EXPECT_EQ(overWindow.checked, BST_CHECKED);
  ASSERT_TRUE(person.driver.Press(person.Find(pap.handle, kReadout).handle));
  ASSERT_TRUE(person.Close(pap, IDOK)) << person.Screen();
  EXPECT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) {
    return person.driver.Items(person.Find(editor.handle, kGraphs).handle) ==
           std::vector<std::string>{"1\tHerzrate 1\tHerzrate\tJa", "2\tPap 1\tPap\tJa"};
  })) << person.Screen();
  ASSERT_TRUE(person.Close(editor, IDOK)) << person.Screen();

  // Placed in the selection dialog, the trend and the read-out are drawn.
  ASSERT_TRUE(person.driver.Command(main.handle, kSelect));
  Window selection;
  ASSERT_TRUE(person.AwaitDialog(kSelectionDialog, &selection)) << person.Screen();
  for (const auto& [list, add, name] :
       {std::tuple{kAvailableTrends, kAddTrend, "Herzrate 1"}, std::tuple{kAvailableReadouts, kAddReadout, "Pap 1"}}) {
    const Window available = person.Find(selection.handle, list);
    ASSERT_EQ(person.driver.Items(available.handle), std::vector<std::string>{name}) << person.Screen();
    ASSERT_TRUE(person.driver.Click(available.handle, person.driver.ItemRect(available.handle, 0).CenterPoint()));
    ASSERT_TRUE(person.driver.Press(person.Find(selection.handle, add).handle));
  }
  ASSERT_TRUE(person.Close(selection, IDOK)) << person.Screen();
  // The rate of 72 a minute lies a little above the middle of 30 to 150, drawn over the twenty minutes of
  // the standard workspace's eight hours; the read-out shows the pressure.
  const std::function<bool(const uitest::WindowPicture&)> looks[] = {
      [](const uitest::WindowPicture& p) { return LineWithin(p, 0.55, 0.75, 20); }, Drawn};
  const char* const names[] = {"Herzrate 1", "Pap 1"};
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(names[g]);
    EXPECT_TRUE(AwaitGraphPicture(person, names[g], looks[g])) << person.Screen();
  }

  // The close box asks to save the changed standard workspace; not saved.
  ASSERT_TRUE(AwaitMain("Standard-Arbeitsbereich", &main));
  HWND frame = ::FindWindow(nullptr, main.text.c_str());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  Window box;
  ASSERT_TRUE(person.driver.Await(
      [](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; }, &box));
  ASSERT_TRUE(person.driver.Press(person.Find(box.handle, KVID_NO).handle));
  AwaitEnd();
}

}  // namespace sleepgraphsperson
