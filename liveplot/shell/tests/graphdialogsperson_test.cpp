// A person at the workspace's graph dialogs: LivePlot started on an X server of the test's own over a
// recording of the recording tool and a workspace of the workspace tool with two trend graphs; a graph taken
// out of the trend column and put back at its end in the selection dialog, one graph's Y scale changed in the
// Y scale list, both graphs coloured at once in the colour dialog, and the close box asking to save the
// changed workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "persontest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testsupport/programperson.h"
#include "prompter/kvmsgbox.h"

namespace {

using persontest::Window;

constexpr UINT kSelect = 32810;
constexpr UINT kYScales = 32783;
constexpr UINT kColors = 32891, kColorDialog = 175, kColorList = 1197, kColorEdit = 1196;
constexpr UINT kColorChooser = COLORDLGORD;

class GraphDialogsPerson : public persontest::LivePlotPerson {
 protected:
  // The visible graph window of that name; an empty window when there is none.
  static Window Graph(uitest::ProgramPerson& person, const std::string& name) {
    for (const Window& w : person.driver.Windows())
      if (w.visible && w.parent && w.text == name) return w;
    return Window{};
  }
  // Clicks the list box's entry.
  static bool ClickItem(uitest::ProgramPerson& person, const Window& list, int index) {
    const CRect item = person.driver.ItemRect(list.handle, index);
    return person.driver.Click(list.handle, item.CenterPoint());
  }
};

// About 5 s: the program computes two minutes of a recording on the X server and runs three dialogs.
TEST_F(GraphDialogsPerson, ChoosesAndScalesTheWorkspacesGraphs) {
  const std::string recording = MakeRecording(120);
  Run("lpworkspace", {"create", "Demo", "--std", "C3", "--name", "Eins", "--range", "-20:80", "--std", "C4", "--name",
                      "Zwei", "--range", "-20:20", "--last-open"});
  Start("LivePlot", {"/D:\"" + recording + "\""});
  uitest::ProgramPerson person(child->Pid());
  Window main;
  ASSERT_TRUE(AwaitMain("Demo", &main)) << person.Screen();
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return w.visible && w.text == "Eins"; }, nullptr));
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return w.visible && w.text == "Zwei"; }, nullptr));

  // "Eins" out of the chosen trend graphs: its window goes.
  ASSERT_TRUE(person.driver.Command(main.handle, kSelect));
  Window dialog;
  ASSERT_TRUE(person.AwaitDialog(162, &dialog)) << person.Screen();
  Window chosen = person.Find(dialog.handle, 1156);
  EXPECT_EQ(person.driver.Items(chosen.handle), (std::vector<std::string>{"Eins", "Zwei"}));
  ASSERT_TRUE(ClickItem(person, chosen, 0));
  ASSERT_TRUE(person.driver.Press(person.Find(dialog.handle, 1160).handle));
  EXPECT_EQ(person.driver.Items(person.Find(dialog.handle, 1155).handle), (std::vector<std::string>{"Eins"}));
  ASSERT_TRUE(person.Close(dialog, IDOK)) << person.Screen();
  EXPECT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) { return Graph(person, "Eins").handle == 0; }))
      << person.Screen();

  // Put back: shown below "Zwei", at the column's end.
  ASSERT_TRUE(person.driver.Command(main.handle, kSelect));
  ASSERT_TRUE(person.AwaitDialog(162, &dialog)) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(dialog.handle, 1159).handle));
  EXPECT_EQ(person.driver.Items(person.Find(dialog.handle, 1156).handle), (std::vector<std::string>{"Zwei", "Eins"}));
  ASSERT_TRUE(person.Close(dialog, IDOK)) << person.Screen();
  ASSERT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) { return Graph(person, "Eins").handle != 0; }))
      << person.Screen();
  EXPECT_GT(Graph(person, "Eins").rect.top, Graph(person, "Zwei").rect.top);

  // The Y scale of the first row ("Zwei") changed to that of "Eins": its Y labels become those of "Eins",
  // which the same program draws for that range: the top label, the range's maximum, in the label band at the
  // windows' left (the rows share the column's height, not always evenly, so the labels below may lie apart).
  const auto sameLabels = [&] {
    const uitest::WindowPicture zwei = person.driver.Grab(Graph(person, "Zwei").handle);
    const uitest::WindowPicture eins = person.driver.Grab(Graph(person, "Eins").handle);
    if (zwei.width < 400 || zwei.width != eins.width) return false;
    const int height = std::min({zwei.height, eins.height, 24}), width = zwei.width / 30;
    const COLORREF background = uitest::MostCommonColour(zwei);
    bool inked = false;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (zwei.At(x, y) != eins.At(x, y)) return false;
        inked = inked || zwei.At(x, y) != background;
      }
    return inked;
  };
  ASSERT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) { return !sameLabels(); }));
  ASSERT_TRUE(person.driver.Command(main.handle, kYScales));
  ASSERT_TRUE(person.AwaitDialog(163, &dialog)) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(dialog.handle, 1186).handle));
  Window edit;
  ASSERT_TRUE(person.AwaitDialog(164, &edit)) << person.Screen();
  ASSERT_TRUE(person.TypeOver(person.Find(edit.handle, 1164), "80")) << person.Screen();
  ASSERT_TRUE(person.Close(edit, IDOK)) << person.Screen();
  ASSERT_TRUE(person.Close(dialog, IDOK)) << person.Screen();
  EXPECT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) { return sameLabels(); }));

  // Both rows of the colour dialog, the second taken with Shift+Down, coloured at once: both graphs draw
  // their trend in the chosen colour before the dialog closes.
  ASSERT_TRUE(person.driver.Command(main.handle, kColors));
  ASSERT_TRUE(person.AwaitDialog(kColorDialog, &dialog)) << person.Screen();
  const Window rows = person.Find(dialog.handle, kColorList);
  ASSERT_EQ(person.driver.Items(rows.handle).size(), 2u);
  ASSERT_TRUE(person.driver.TypeKey(rows.handle, VK_DOWN, nullptr, MK_SHIFT));
  ASSERT_TRUE(person.driver.Press(person.Find(dialog.handle, kColorEdit).handle));
  Window chooser;
  ASSERT_TRUE(person.AwaitDialog(kColorChooser, &chooser)) << person.Screen();
  constexpr COLORREF kChosen = RGB(255, 0, 255);
  for (const auto& [id, value] : {std::pair{COLOR_RED, "255"}, std::pair{COLOR_GREEN, "0"}, std::pair{COLOR_BLUE, "255"}})
    ASSERT_TRUE(person.TypeOver(person.Find(chooser.handle, id), value)) << person.Screen();
  ASSERT_TRUE(person.Close(chooser, IDOK)) << person.Screen();
  for (const char* name : {"Eins", "Zwei"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) {
      const uitest::WindowPicture picture = person.driver.Grab(Graph(person, name).handle);
      return std::count(picture.pixels.begin(), picture.pixels.end(), kChosen) > picture.width / 2;
    })) << person.Screen();
  }
  ASSERT_TRUE(person.Close(dialog, IDOK)) << person.Screen();

  // The close box asks to save the changed workspace.
  ASSERT_TRUE(AwaitMain("Demo", &main));
  // (A busy LivePlot may not answer one search in time: the search is made until it does.)
  HWND frame = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (frame = ::FindWindow(nullptr, main.text.c_str())) != nullptr; }, 60000));
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  Window box;
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; },
                                  &box));
  EXPECT_EQ(person.Find(box.handle, 101).text, "Wollen Sie den Arbeitsbereich speichern?");
  ASSERT_TRUE(person.driver.Press(person.Find(box.handle, KVID_NO).handle));
  AwaitEnd();
}

}  // namespace
