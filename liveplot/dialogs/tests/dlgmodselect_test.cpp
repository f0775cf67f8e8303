// The graph selection dialog as a person uses it: what each list offers, Add, Remove, Up and Down with the
// current graph following, the room of the chosen lists, the buttons' states, the ways it ends, the open-dialog
// record and the help topic.
#include "liveplot/dialogs/dlgmodselect.h"

#include "graphdialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/workspacedialogs.h"
#include "platform/ui/window.h"

namespace {

using graphdialogtest::SelectedPlaces;
using graphdialogtest::SelectPlaces;
using graphdialogtest::Texts;
using Names = std::vector<std::string>;
using Sel = CDlgModSelect;

// Runs the graph selection dialog from scripts and checks its four lists, its buttons and the
// choice it reports afterwards. A run hands over the chosen digital and waveform graphs as module
// indexes, plus the current graph as a position counted through the digital graphs first and the
// waveform graphs after them. With the default choice A and B are 0 and 1, and T1, Y and T2 are 2,
// 3 and 4. The dialog object outlives its run as a member, so the result getters can be asked once
// Run has returned, until the next Run replaces it.
class ModSelect : public graphdialogtest::GraphDialogTest {
 protected:
  // Digital A to D (0 to 3), waveform T1 and T2 (4, 5), the digital X and waveform Y that fit no recording
  // (6, 7), the waveform T3 (8).
  void SetUp() override {
    GraphDialogTest::SetUp();
    // The false marks a graph that fits no recording. Its place here is the module index that the
    // choices and results use.
    AddGraphs({{"A", 3}, {"B", 3}, {"C", 3}, {"D", 3}, {"T1", 0}, {"T2", 2}, {"X", 3, 0, false},
               {"Y", 0, 0, false}, {"T3", 1}});
  }
  // The dialog over the workspace with chosen digital A and B and waveform T1, Y and T2 and the current
  // graph 3 (Y), run with the script.
  INT_PTR Run(const uitest::DialogScript& script, std::vector<int> digital = {0, 1}, std::vector<int> waveform = {4, 7, 5},
              int current = 3) {
    // Registered before DoModal, which does not return until the script has ended the dialog.
    uitest::OnDialog(Sel::IDD, script);
    // The module count is read from the workspace at this moment, so graphs a test has added are
    // included.
    dialog = std::make_unique<Sel>(nullptr, workspace.get(), workspace->GetNumModules(), static_cast<UINT>(digital.size()),
                                 static_cast<UINT>(waveform.size()), digital.data(), waveform.data(), current);
    return dialog->DoModal();
  }
  std::vector<int> Chosen(bool digital) const {
    std::vector<int> places;
    const int count = static_cast<int>(digital ? dialog->GetDigitalCount() : dialog->GetWaveformCount());
    // Walks all 6 digital or 24 waveform places instead of stopping at the count, so an unused
    // place that does not hold -1 adds a -100 and spoils the comparison.
    for (int p = 0; p < (digital ? 6 : 24); ++p) {
      const int module = digital ? dialog->GetDigitalGraph(p) : dialog->GetWaveformGraph(p);
      if (p < count) places.push_back(module);
      else if (module != -1) places.push_back(-100);  // a place beyond the count in use
    }
    return places;
  }
  std::unique_ptr<Sel> dialog;
};

TEST_F(ModSelect, OffersTheFittingGraphsNotChosenAndKeepsChosenOnesThatDoNotFit) {
  EXPECT_EQ(Run([](uitest::DialogDriver& d) {
              // The octal escapes are the Latin-1 bytes of the two umlauts, which keeps the source
              // plain ASCII.
              EXPECT_EQ(d.Caption(), CString("Ausw\344hlen f\374r Arbeitsbereich"));
              // X is digital and not chosen, but it is not offered because it does not fit.
              EXPECT_EQ(Texts(d, Sel::kAvailableDigital), (Names{"C", "D"}));
              EXPECT_EQ(Texts(d, Sel::kChosenDigital), (Names{"A", "B"}));
              EXPECT_EQ(Texts(d, Sel::kAvailableWaveform), (Names{"T3"}));
              // Y does not fit either, yet it stays because it was already chosen. Once removed it
              // is not offered again.
              EXPECT_EQ(Texts(d, Sel::kChosenWaveform), (Names{"T1", "Y", "T2"}));
              for (int id : {Sel::kAvailableDigital, Sel::kChosenDigital, Sel::kAvailableWaveform, Sel::kChosenWaveform})
                EXPECT_EQ(SelectedPlaces(d, id), (std::vector<int>{0})) << id;
              EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

// The current graph Y starts at 3. Adding C and D moves it to 5, removing A to 4, and removing Y
// itself leaves -1.
TEST_F(ModSelect, TheCurrentGraphFollowsAddsAndRemoves) {
  EXPECT_EQ(Run([](uitest::DialogDriver& d) {
              SelectPlaces(d, Sel::kAvailableDigital, {0, 1});
              d.Click(Sel::kAddDigital);
              EXPECT_EQ(Texts(d, Sel::kChosenDigital), (Names{"A", "B", "C", "D"}));
              EXPECT_TRUE(Texts(d, Sel::kAvailableDigital).empty());
              // Four of six places are taken, so it is the empty list of available graphs that
              // disables Add.
              EXPECT_FALSE(d.IsEnabled(Sel::kAddDigital));
              SelectPlaces(d, Sel::kChosenDigital, {0});
              d.Click(Sel::kRemoveDigital);
              // A goes back before C and D would be, at its place by module index.
              EXPECT_EQ(Texts(d, Sel::kAvailableDigital), (Names{"A"}));
              EXPECT_TRUE(d.IsEnabled(Sel::kAddDigital));
              // Place 1 is Y, the current graph.
              SelectPlaces(d, Sel::kChosenWaveform, {1});
              d.Click(Sel::kRemoveWaveform);
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Chosen(true), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Chosen(false), (std::vector<int>{4, 5}));
  EXPECT_EQ(dialog->GetCurrentGraph(), -1);
  EXPECT_TRUE(dialog->IsModified());
  // Adding and removing count as a modification but not as a change of order.
  EXPECT_FALSE(dialog->IsOrderChanged());
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

// A change in front of the current graph shifts its index, and one behind it does not. From 3, two
// added digital graphs give 5 and the removal of A gives 2, while removing T2 or adding T3 leaves
// 3.
TEST_F(ModSelect, TheCurrentIndexStepsByOneWithEachMove) {
  const struct {
    const char* what;
    std::function<void(uitest::DialogDriver&)> act;
    // The position across both lists: Y moved up swaps with T1 and goes from 3 to 2, and moved
    // down it swaps with T2 and goes to 4.
    int current;
  } cases[] = {
      {"two digital added", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kAvailableDigital, {0, 1}), d.Click(Sel::kAddDigital); }, 5},
      {"A removed", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenDigital, {0}), d.Click(Sel::kRemoveDigital); }, 2},
      {"the current one removed", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenWaveform, {1}), d.Click(Sel::kRemoveWaveform); }, -1},
      {"one behind it removed", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenWaveform, {2}), d.Click(Sel::kRemoveWaveform); }, 3},
      {"the current one up", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenWaveform, {1}), d.Click(Sel::kUpWaveform); }, 2},
      {"the one above it down", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenWaveform, {0}), d.Click(Sel::kDownWaveform); }, 2},
      {"the current one down", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kChosenWaveform, {1}), d.Click(Sel::kDownWaveform); }, 4},
      {"a waveform graph added", [](uitest::DialogDriver& d) { SelectPlaces(d, Sel::kAvailableWaveform, {0}), d.Click(Sel::kAddWaveform); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog with the default choice for each case, so the moves do not add up.
    EXPECT_EQ(Run([&](uitest::DialogDriver& d) { c.act(d), d.Click(IDOK); }), IDOK);
    EXPECT_EQ(dialog->GetCurrentGraph(), c.current);
  }
}

// Selected rows move by one place and the rows they pass close up behind them. If the block
// already touches the edge it is moving towards, nothing moves at all: with 0 and 1 selected, Up
// does not swap the two.
TEST_F(ModSelect, UpAndDownMoveTheSelectedBlockAndKeepItSelected) {
  const struct {
    const char* what;
    std::vector<int> selected;
    int button;
    // What stands at each new place, so 1, 2, 0, 3 turns T1, Y, T2, T3 into Y, T2, T1, T3.
    std::vector<int> order;  // old places
    std::vector<int> selectedAfter;
    // Expected of both flags, since a move that does nothing must not mark the dialog as modified.
    bool moved;
  } cases[] = {
      {"places 1 and 2 up", {1, 2}, Sel::kUpWaveform, {1, 2, 0, 3}, {0, 1}, true},
      {"places 1 and 2 down", {1, 2}, Sel::kDownWaveform, {0, 3, 1, 2}, {2, 3}, true},
      {"places 0 and 2 down", {0, 2}, Sel::kDownWaveform, {1, 0, 3, 2}, {1, 3}, true},
      {"the first up", {0, 1}, Sel::kUpWaveform, {0, 1, 2, 3}, {0, 1}, false},
      {"the last down", {3}, Sel::kDownWaveform, {0, 1, 2, 3}, {3}, false},
  };
  const std::vector<int> chosen = {4, 7, 5, 8};
  const Names names = {"T1", "Y", "T2", "T3"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Names expected;
    std::vector<int> modules;
    // Translates the old places into the names the list shows and the module indexes the dialog
    // returns.
    for (int old : c.order) expected.push_back(names[static_cast<size_t>(old)]), modules.push_back(chosen[static_cast<size_t>(old)]);
    EXPECT_EQ(Run(
                  [&](uitest::DialogDriver& d) {
                    // The move buttons do not depend on the selection: they stay enabled even
                    // where a click will move nothing.
                    EXPECT_TRUE(d.IsEnabled(Sel::kUpWaveform));
                    EXPECT_TRUE(d.IsEnabled(Sel::kDownWaveform));
                    SelectPlaces(d, Sel::kChosenWaveform, c.selected);
                    d.Click(c.button);
                    EXPECT_EQ(Texts(d, Sel::kChosenWaveform), expected);
                    EXPECT_EQ(SelectedPlaces(d, Sel::kChosenWaveform), c.selectedAfter);
                    d.Click(IDOK);
                  },
                  {0}, chosen, -1),
              IDOK);
    EXPECT_EQ(Chosen(false), modules);
    EXPECT_EQ(dialog->IsModified() != 0, c.moved);
    EXPECT_EQ(dialog->IsOrderChanged() != 0, c.moved);
  }
}

TEST_F(ModSelect, AddFillsTheRoomLeftAndAddWithNothingSelectedOnlyMarksTheChange) {
  AddGraphs({{"E", 3}, {"F", 3}, {"G", 3}});  // 9 to 11
  // Five digital graphs are chosen and the list holds six, so one of the three selected graphs can
  // still go in. D is taken as the first of them, and F and G stay behind, still selected.
  EXPECT_EQ(Run(
                [](uitest::DialogDriver& d) {
                  EXPECT_EQ(Texts(d, Sel::kAvailableDigital), (Names{"D", "F", "G"}));
                  SelectPlaces(d, Sel::kAvailableDigital, {0, 1, 2});
                  d.Click(Sel::kAddDigital);
                  EXPECT_EQ(Texts(d, Sel::kChosenDigital), (Names{"A", "B", "C", "X", "E", "D"}));
                  EXPECT_EQ(Texts(d, Sel::kAvailableDigital), (Names{"F", "G"}));
                  EXPECT_EQ(SelectedPlaces(d, Sel::kAvailableDigital), (std::vector<int>{0, 1}));
                  // Two graphs are still on offer, so here it is the full list that disables Add.
                  EXPECT_FALSE(d.IsEnabled(Sel::kAddDigital));
                  d.Click(IDOK);
                },
                {0, 1, 2, 6, 9}, {4}, 5),
            IDOK);
  EXPECT_EQ(Chosen(true), (std::vector<int>{0, 1, 2, 6, 9, 3}));
  // T1 was at 5, directly behind the five digital graphs, and D in front of it moves it to 6.
  EXPECT_EQ(dialog->GetCurrentGraph(), 6);

  EXPECT_EQ(Run([](uitest::DialogDriver& d) {
              // Clears the selection the list starts with.
              SelectPlaces(d, Sel::kAvailableWaveform, {});
              d.Click(Sel::kAddWaveform);
              EXPECT_EQ(Texts(d, Sel::kChosenWaveform), (Names{"T1", "Y", "T2"}));
              EXPECT_EQ(Texts(d, Sel::kAvailableWaveform), (Names{"T3"}));
              d.Click(IDOK);
            }),
            IDOK);
  // The click changed neither list, but it still counts as a modification.
  EXPECT_TRUE(dialog->IsModified());
  EXPECT_FALSE(dialog->IsOrderChanged());
  EXPECT_EQ(Chosen(false), (std::vector<int>{4, 7, 5}));
}

// Add needs a graph on offer and a free place, Remove needs one chosen graph, and Up and Down need
// two.
TEST_F(ModSelect, TheButtonsAreEnabledWhenTheyCanDoSomething) {
  const struct {
    const char* what;
    std::vector<int> digital, waveform;
    // Up and Down share one expected value because they are enabled together.
    bool addD, removeD, moveD, addW, removeW, moveW;
  } cases[] = {
      {"nothing chosen", {}, {}, true, false, false, true, false, false},
      {"one each", {0}, {4}, true, true, false, true, true, false},
      {"everything fitting chosen", {0, 1, 2, 3}, {4, 5, 8}, false, true, true, false, true, true},
      {"six digital", {0, 1, 2, 3, 6, 0}, {4, 5}, false, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The result does not matter here, as the script looks at the buttons and cancels.
    Run(
        [&](uitest::DialogDriver& d) {
          EXPECT_EQ(d.IsEnabled(Sel::kAddDigital), c.addD);
          EXPECT_EQ(d.IsEnabled(Sel::kRemoveDigital), c.removeD);
          EXPECT_EQ(d.IsEnabled(Sel::kUpDigital), c.moveD);
          EXPECT_EQ(d.IsEnabled(Sel::kDownDigital), c.moveD);
          EXPECT_EQ(d.IsEnabled(Sel::kAddWaveform), c.addW);
          EXPECT_EQ(d.IsEnabled(Sel::kRemoveWaveform), c.removeW);
          EXPECT_EQ(d.IsEnabled(Sel::kUpWaveform), c.moveW);
          EXPECT_EQ(d.IsEnabled(Sel::kDownWaveform), c.moveW);
          d.Click(IDCANCEL);
        },
        c.digital, c.waveform, -1);
  }
}

TEST_F(ModSelect, EndsAndUnrecordsHoweverItEndsAndOpensItsHelp) {
  const dialogtest::HelpRecorder help({{"IDD_MODULE_SELECT", 162}});
  for (const dialogtest::Ending& c : dialogtest::kEndings) {
    SCOPED_TRACE(c.how);
    HWND recorded = nullptr;
    EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
                recorded = CLivePlotApp::GetOpenDialog();
                EXPECT_EQ(recorded, d.Handle());
                // Asks for the topic once per ending.
                d.Click(Sel::kHelp);
                c.end(d);
              }),
              c.result);
    EXPECT_NE(recorded, nullptr);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
  Run([](uitest::DialogDriver& d) {
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  // One request for each of the three endings and one for F1, so a change to kEndings changes the
  // length of this list.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{162, 162, 162, 162}));
}

}  // namespace
