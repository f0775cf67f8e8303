// A person at the graph list editor: LivePlot started on an X server of the test's own over a recording of
// the recording tool with sleep staging and the standard workspace, a hypnogram graph added through the
// editor and its own dialog, and the close box asking to save the changed standard workspace. The user's
// rights come from a rights cache of free access, as a workstation that has seen its catalogue keeps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "persontest.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testsupport/programperson.h"
#include "prompter/kvmsgbox.h"

namespace graphlistperson {

using persontest::Window;

constexpr UINT kAddRemove = 32782;
constexpr UINT kEditorDialog = 145, kHypnogramDialog = 147;
constexpr UINT kTypes = 1052, kAdd = 1034, kGraphs = 1051, kClose = IDOK;
constexpr UINT kGraphName = 1016;
constexpr UINT kSelect = 32810, kSelectionDialog = 162, kAvailableTrends = 1155, kChosenTrends = 1156, kAddTrend = 1159;

class GraphListPerson : public persontest::LivePlotPerson {};

TEST_F(GraphListPerson, AddsAHypnogramGraphThroughTheEditor) {
  const std::string recording = folder / "DEMO.SIG";
  Run("sigtool", {"create", recording, "--seconds", "120", "--channels", "8", "--staging"});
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
            (std::vector<std::string>{"Standarddiagramm", "Hypnogramm", "CFM", "CDSA"}));
  ASSERT_TRUE(person.driver.TypeKey(types.handle, VK_DOWN));
  ASSERT_TRUE(person.driver.Await([&](const Window& w) { return w.handle == types.handle && w.text == "Hypnogramm"; },
                                  nullptr))
      << person.Screen();

  ASSERT_TRUE(person.driver.Press(person.Find(editor.handle, kAdd).handle));
  Window hypnogram;
  ASSERT_TRUE(person.AwaitDialog(kHypnogramDialog, &hypnogram)) << person.Screen();
  EXPECT_EQ(person.Find(hypnogram.handle, kGraphName).text, "Hypnogramm 1");
  ASSERT_TRUE(person.Close(hypnogram, IDOK)) << person.Screen();
  EXPECT_TRUE(person.driver.AwaitWindows([&](const persontest::Windows&) {
    return person.driver.Items(person.Find(editor.handle, kGraphs).handle) ==
           std::vector<std::string>{"1\tHypnogramm 1\tHypnogramm\tJa"};
  })) << person.Screen();
  ASSERT_TRUE(person.Close(editor, kClose)) << person.Screen();

  // A graph the editor added waits among the workspace's candidates until the person places it, here in
  // the selection dialog; then the workspace shows it, its window drawn.
  ASSERT_TRUE(person.driver.Command(main.handle, kSelect));
  Window selection;
  ASSERT_TRUE(person.AwaitDialog(kSelectionDialog, &selection)) << person.Screen();
  const Window available = person.Find(selection.handle, kAvailableTrends);
  EXPECT_EQ(person.driver.Items(available.handle), (std::vector<std::string>{"Hypnogramm 1"}));
  ASSERT_TRUE(person.driver.Click(available.handle, person.driver.ItemRect(available.handle, 0).CenterPoint()));
  ASSERT_TRUE(person.driver.Press(person.Find(selection.handle, kAddTrend).handle));
  EXPECT_EQ(person.driver.Items(person.Find(selection.handle, kChosenTrends).handle),
            (std::vector<std::string>{"Hypnogramm 1"}));
  ASSERT_TRUE(person.Close(selection, IDOK)) << person.Screen();
  EXPECT_TRUE(AwaitGraphPicture(person, "Hypnogramm 1", [](const uitest::WindowPicture& picture) {
    if (picture.width < 100) return false;
    const COLORREF background = uitest::MostCommonColour(picture);
    size_t drawn = 0;
    for (COLORREF c : picture.pixels) drawn += c != background;
    return drawn > picture.pixels.size() / 100;
  })) << person.Screen();

  // The close box asks to save the changed standard workspace.
  ASSERT_TRUE(AwaitMain("Standard-Arbeitsbereich", &main));
  // (A busy LivePlot may not answer one search in time: the search is made until it does.)
  HWND frame = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (frame = ::FindWindow(nullptr, main.text.c_str())) != nullptr; }, 60000));
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  Window box;
  ASSERT_TRUE(person.driver.Await(
      [](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; }, &box));
  EXPECT_EQ(person.Find(box.handle, 101).text.rfind("Der Standard-Arbeitsbereich f\xFCr SIG Dateien", 0), 0u)
      << person.Find(box.handle, 101).text;
  ASSERT_TRUE(person.driver.Press(person.Find(box.handle, KVID_NO).handle));
  AwaitEnd();
}

}  // namespace graphlistperson
