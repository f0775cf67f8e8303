// A person adding a standard graph: LivePlot started on an X server of the test's own over a recording of
// the recording tool (no sleep staging) with the standard workspace; in the graph list editor a standard
// graph is added through its three-step wizard (a channel's time-window mean drawn as a line graph), the
// editor lists it, and once the graph selection shows it its trend is drawn; a wizard whose name is emptied
// stays on its first step.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "persontest.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/testsupport/programperson.h"
#include "prompter/kvmsgbox.h"

namespace stdwizardperson {

using persontest::Window;
using persontest::Windows;

constexpr UINT kGraphListEditor = 32782;
constexpr UINT kEditorTemplate = 145;
constexpr UINT kEditorAdd = 1034;
constexpr UINT kEditorTypes = 1052;
constexpr UINT kEditorList = 1051;
constexpr UINT kGraphSelection = 32810;
constexpr UINT kSelectionTemplate = 162;
constexpr UINT kSelectionOffered = 1155;
constexpr UINT kSelectionAdd = 1159;
constexpr COLORREF kNewGraphColour = 0xFF0000;
constexpr char kWizardStep1[] = "Standard Diagrammsetup: Identifizierung (Schritt 1 von 3)";
constexpr char kWizardStep2[] = "Standard Diagrammsetup: Analyse (Schritt 2 von 3)";
constexpr char kWizardStep3[] = "Standard Diagrammsetup: Anzeige (Schritt 3 von 3)";

class StdWizardPerson : public persontest::LivePlotPerson {
 protected:
  // The graph list needs the catalogue's rights: the program's user works with free access.
  void SetUp() override {
    LivePlotPerson::SetUp();
    if (IsSkipped()) return;
    GrantFreeAccess();
  }
  // The shown descendant of the window with the control id (the wizard's panels share their ids); an empty
  // window when none is shown.
  static Window Shown(uitest::ProgramPerson& person, uint64_t ancestor, UINT id) {
    const Windows windows = person.driver.Windows();
    std::set<uint64_t> inside{ancestor};
    for (const Window& w : windows) {
      if (!inside.count(w.parent)) continue;
      inside.insert(w.handle);
      if (w.id == id && w.visible) return w;
    }
    return Window{};
  }
  // The wizard's window once it shows that step's caption.
  static bool AwaitStep(uitest::ProgramPerson& person, const char* caption, Window* sheet) {
    return person.driver.Await([&](const Window& w) { return !w.parent && w.visible && w.text == caption; }, sheet);
  }
  // Opens the graph list editor and presses "Hinzufügen..." with "Standarddiagramm" chosen: the wizard.
  static bool OpenWizard(uitest::ProgramPerson& person, const Window& main, Window* editor, Window* sheet) {
    if (!person.driver.Command(main.handle, kGraphListEditor) || !person.AwaitDialog(kEditorTemplate, editor)) return false;
    EXPECT_EQ(person.Find(editor->handle, kEditorTypes).text, "Standarddiagramm");
    return person.driver.Press(person.Find(editor->handle, kEditorAdd).handle) && AwaitStep(person, kWizardStep1, sheet);
  }
};

// About 5 s: the program computes two minutes of a recording on the X server and runs the wizard twice.
TEST_F(StdWizardPerson, AddsAChannelsTimeWindowMeanAsALineGraph) {
  const std::string recording = MakeRecording(120);
  Start("LivePlot", {"/D:\"" + recording + "\""});
  uitest::ProgramPerson person(child->Pid());
  Window main;
  ASSERT_TRUE(AwaitMain("Standard-Arbeitsbereich", &main)) << person.Screen();

  Window editor, sheet;
  ASSERT_TRUE(OpenWizard(person, main, &editor, &sheet)) << person.Screen();
  // The wizard's frame carries the caption of the step it shows.
  const Window page1 = Shown(person, sheet.handle, 1016).handle ? person.Find(sheet.handle, 1016) : Window{};
  ASSERT_NE(page1.handle, 0u) << person.Screen();
  EXPECT_EQ(page1.text, "Standarddiagramm 1");
  // Step 1: the data type "Kanal" and the first channel's row.
  Window types = person.Find(sheet.handle, 1017);
  for (int up = 0; up < 3 && types.text != "Kanal"; ++up) {
    ASSERT_TRUE(person.driver.TypeKey(types.handle, VK_UP));
    person.driver.Await([&](const Window& w) { return w.handle == types.handle && w.text == "Kanal"; }, &types, 2000);
  }
  ASSERT_EQ(types.text, "Kanal") << person.Screen();
  Window channels;
  ASSERT_TRUE(person.driver.Await([&](const Window& w) { return w.id == 1071 && w.visible; }, &channels)) << person.Screen();
  const CRect row = person.driver.ItemRect(channels.handle, 0);
  ASSERT_FALSE(row.IsRectEmpty()) << person.Screen();
  ASSERT_TRUE(person.driver.Click(channels.handle, row.CenterPoint()));
  ASSERT_TRUE(person.driver.Press(person.Find(sheet.handle, ID_WIZNEXT).handle));
  ASSERT_TRUE(AwaitStep(person, kWizardStep2, &sheet)) << person.Screen();

  // Step 2: "Wert" with "Zeitfenster-basierend" chosen for a channel without staging; 60 s, "Mittelwert".
  const Window value = Shown(person, sheet.handle, 1038);
  EXPECT_EQ(value.checked, BST_CHECKED) << person.Screen();
  EXPECT_EQ(Shown(person, sheet.handle, 1110).checked, BST_CHECKED) << person.Screen();
  EXPECT_FALSE(Shown(person, sheet.handle, 1109).enabled);
  ASSERT_TRUE(person.TypeOver(Shown(person, sheet.handle, 1102), "60")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(Shown(person, sheet.handle, 1112).handle));
  ASSERT_TRUE(person.driver.Press(person.Find(sheet.handle, ID_WIZNEXT).handle));
  ASSERT_TRUE(AwaitStep(person, kWizardStep3, &sheet)) << person.Screen();

  // Step 3: a line graph from -100 to 100, which holds the channel's mean (a little below 0): a mean outside
  // the scale would be drawn in the red of values out of range, not in the graph's colour.
  ASSERT_TRUE(person.driver.Press(Shown(person, sheet.handle, 1077).handle));
  ASSERT_TRUE(person.driver.Await([&](const Window& w) { return w.id == 1084 && w.visible && w.enabled; }, nullptr));
  ASSERT_TRUE(person.TypeOver(Shown(person, sheet.handle, 1084), "-100")) << person.Screen();
  ASSERT_TRUE(person.TypeOver(Shown(person, sheet.handle, 1085), "100")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(sheet.handle, ID_WIZFINISH).handle));
  ASSERT_TRUE(person.AwaitGone(sheet.handle)) << person.Screen();

  // The editor lists the new graph; after "Schließen" the graph selection puts it into the trend column, where
  // its trend is drawn.
  EXPECT_TRUE(person.driver.AwaitWindows([&](const Windows&) {
    return person.driver.Items(person.Find(editor.handle, kEditorList).handle) ==
           std::vector<std::string>{"1\tStandarddiagramm 1\tStandarddiagramm\tJa"};
  })) << ::testing::PrintToString(person.driver.Items(person.Find(editor.handle, kEditorList).handle));
  ASSERT_TRUE(person.Close(editor, IDOK)) << person.Screen();
  ASSERT_TRUE(person.driver.Command(main.handle, kGraphSelection));
  Window selection;
  ASSERT_TRUE(person.AwaitDialog(kSelectionTemplate, &selection)) << person.Screen();
  EXPECT_EQ(person.driver.Items(person.Find(selection.handle, kSelectionOffered).handle),
            std::vector<std::string>{"Standarddiagramm 1"});
  ASSERT_TRUE(person.driver.Press(person.Find(selection.handle, kSelectionAdd).handle));
  ASSERT_TRUE(person.Close(selection, IDOK)) << person.Screen();
  // The standard workspace shows eight hours, of which the two minutes recorded are the first few columns:
  // the trend is there once points of the graph's colour (the new graph's blue) are drawn.
  EXPECT_TRUE(AwaitGraphPicture(person, "Standarddiagramm 1", [](const uitest::WindowPicture& picture) {
    return picture.width > 100 &&
           std::count(picture.pixels.begin(), picture.pixels.end(), static_cast<COLORREF>(kNewGraphColour)) > 0;
  })) << person.Screen();

  // A second wizard whose name is emptied stays on step 1 with the message.
  ASSERT_TRUE(OpenWizard(person, main, &editor, &sheet)) << person.Screen();
  ASSERT_TRUE(person.TypeOver(person.Find(sheet.handle, 1016), "")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(sheet.handle, ID_WIZNEXT).handle));
  EXPECT_EQ(AnswerMessageBox(), "Es wurde kein Diagrammname eingegeben.|LivePlot Message Box");
  EXPECT_TRUE(AwaitStep(person, kWizardStep1, &sheet)) << person.Screen();
  ASSERT_TRUE(person.Close(sheet, IDCANCEL)) << person.Screen();
  ASSERT_TRUE(person.Close(editor, IDOK)) << person.Screen();
  // The workspace has a new graph: the end asks to save it.
  ASSERT_TRUE(person.driver.Command(main.handle, persontest::kAppExit));
  Window box;
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; },
                                  &box));
  EXPECT_NE(person.Find(box.handle, 101).text.find("wurde ge\344ndert. Wollen Sie speichern?"), std::string::npos);
  ASSERT_TRUE(person.driver.Press(person.Find(box.handle, KVID_NO).handle));
  AwaitEnd();
}

}  // namespace stdwizardperson
