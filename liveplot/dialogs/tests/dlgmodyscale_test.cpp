// The Y scale list and its edit dialog as a person uses them: which graphs have rows, the common values
// handed to the edit dialog, the edit's refusals, what OK writes into the modules (only the edited ranges,
// with every digit), the open-dialog records, the close box over an open edit dialog and the help topic.
#include "liveplot/dialogs/dlgmodyscale.h"

#include <tuple>

#include "graphdialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using graphdialogtest::Rows;
using graphdialogtest::SelectRows;
using graphdialogtest::Titles;
using Names = std::vector<std::string>;
using ScaleList = CDlgModYScale;
using ScaleEdit = CDlgModYScaleEdit;
using Range = std::tuple<double, double, int>;

// Runs the Y scale list and its edit dialog from scripts and compares the modules' ranges before
// and after. The list shows rounded texts and hands the selected rows' common values to the edit
// dialog. What the edit accepts goes into the rows, and OK of the list writes the edited ones into
// the modules. Ranges are compared as exact tuples of lower, upper and step, so a value that had
// passed through the rounded text would be noticed. Edit scripts are registered before the click
// or DoModal that opens the edit dialog.
Range RangeOf(CModule& module) {
  double lower = 0, upper = 0;
  int step = 0;
  module.GetYRange(&lower, &upper, &step);
  return {lower, upper, step};
}

// Just three of the eight graphs get a row, so rows 0, 1 and 2 stand for modules 0, 2 and 7.
class YScale : public graphdialogtest::GraphDialogTest {
 protected:
  // Waveform graphs of every kind but the read-out: line (0), presence (1), minimum/maximum (2),
  // hypnogram (4), body position (5), colour density spectral array (6), cerebral function monitor (7),
  // and one more line graph.
  void SetUp() override {
    GraphDialogTest::SetUp();
    AddGraphs({{"Linie", 0}, {"Anwesenheit", 1}, {"MinMax", 2}, {"Hypno", 4}, {"Lage", 5}, {"CDSA", 6}, {"CFM", 7},
               {"Puls", 0}});
    // In the order of the graphs above. Linie and MinMax share the maximum and the step but not
    // the minimum. The last upper limit, 0.1234567, has one digit more than the list shows.
    const Range ranges[] = {{-5, 100, 20}, {0, 1, 10}, {-20, 100, 20}, {0, 5, 10}, {0, 4, 10}, {0, 30, 10},
                            {0, 50, 10},   {0.001, 0.1234567, 5}};
    for (int i = 0; i < 8; ++i) {
      const auto& [lower, upper, step] = ranges[i];
      Module(i).SetYRange(lower, upper, step);
    }
  }
  INT_PTR RunList(const uitest::DialogScript& script) {
    uitest::OnDialog(ScaleList::IDD, script);
    // All eight are handed over, so choosing which ones get a row is up to the dialog.
    const int graphs[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ScaleList dialog(nullptr, workspace.get(), 8, graphs);
    const INT_PTR result = dialog.DoModal();
    // Read here because the dialog object does not outlive this function.
    edited = dialog.WasScaleEdited();
    return result;
  }
  std::vector<Range> Ranges() {
    std::vector<Range> ranges;
    for (int i = 0; i < 8; ++i) ranges.push_back(RangeOf(Module(i)));
    return ranges;
  }
  BOOL edited = FALSE;
};

TEST_F(YScale, ListsOnlyLineBarAndMinMaxGraphsAndWritesBackOnlyEditedRanges) {
  const std::vector<Range> before = Ranges();
  EXPECT_EQ(RunList([](uitest::DialogDriver& d) {
              EXPECT_EQ(d.Caption(), CString("Y-Skala"));
              EXPECT_EQ(Titles(d, ScaleList::kList, 4), (Names{"Diagrammname", "Y Min", "Y Max", "Zuwachs (%)"}));
              // The row shows 0.123457 for 0.1234567, so writing the text back would change the
              // module.
              EXPECT_EQ(Rows(d, ScaleList::kList, 4), (Names{"Linie|-5|100|20", "MinMax|-20|100|20", "Puls|0.001|0.123457|5"}));
              EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
              d.Click(IDOK);
            }),
            IDOK);
  // OK without a run of the edit dialog does not count as an edit.
  EXPECT_FALSE(edited);
  // A range nobody touched keeps every digit.
  EXPECT_EQ(Ranges(), before);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

TEST_F(YScale, EditingRowsHandsTheCommonValuesAndWritesTheNewOnesIntoEverySelectedRow) {
  std::vector<Range> expected = Ranges();
  // Modules 0 and 2 are the two rows selected below. The other six entries keep the values read
  // before the dialog, so a write to a wrong module fails the comparison.
  std::get<0>(expected[0]) = std::get<0>(expected[2]) = -7.5;
  std::get<1>(expected[0]) = std::get<1>(expected[2]) = 250;
  std::get<2>(expected[0]) = std::get<2>(expected[2]) = 40;
  EXPECT_EQ(RunList([](uitest::DialogDriver& list) {
              // Linie and MinMax, with minimums of -5 and -20 but a common maximum of 100 and step
              // of 20.
              SelectRows(list, ScaleList::kList, {0, 1});
              uitest::OnDialog(ScaleEdit::IDD, [&](uitest::DialogDriver& d) {
                EXPECT_EQ(d.Caption(), CString("Y-Skala bearbeiten"));
                // The Y mins differ: the field shows the empty text formatted.
                EXPECT_EQ(d.Text(ScaleEdit::kYMin), CString("0.0"));
                EXPECT_EQ(d.Text(ScaleEdit::kYMax), CString("100.0"));
                EXPECT_EQ(d.Text(ScaleEdit::kStep), CString("20"));
                // Recorded with the list, not with the application.
                EXPECT_EQ(CLivePlotApp::GetOpenDialog(), list.Handle());
                d.SetText(ScaleEdit::kYMin, "-7.5");
                d.SetText(ScaleEdit::kYMax, "250");
                d.SetText(ScaleEdit::kStep, "40");
                d.Click(IDOK);
              });
              list.Click(ScaleList::kEdit);
              // The edit has written its values into both selected rows by the time Click returns,
              // and Puls, which was not selected, is unchanged.
              EXPECT_EQ(Rows(list, ScaleList::kList, 4), (Names{"Linie|-7.5|250|40", "MinMax|-7.5|250|40", "Puls|0.001|0.123457|5"}));
              // Nothing reaches a module before OK.
              list.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(edited);
  EXPECT_EQ(Ranges(), expected);
}

TEST_F(YScale, CancelOfTheListOrOfTheEditChangesNothing) {
  const std::vector<Range> before = Ranges();
  EXPECT_EQ(RunList([](uitest::DialogDriver& list) {
              // This edit is cancelled after typing, so the row must still show the old minimum.
              uitest::OnDialog(ScaleEdit::IDD, [](uitest::DialogDriver& d) {
                d.SetText(ScaleEdit::kYMin, "1");
                d.Click(IDCANCEL);
              });
              list.Click(ScaleList::kEdit);
              EXPECT_EQ(Rows(list, ScaleList::kList, 4)[0], "Linie|-5|100|20");
              // The second edit is accepted, and it is the list's own Cancel that has to discard
              // it.
              uitest::OnDialog(ScaleEdit::IDD, [](uitest::DialogDriver& d) { d.Click(IDOK); });
              list.Click(ScaleList::kEdit);
              list.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(Ranges(), before);
}

// The refusals cover an empty minimum, an empty maximum, a minimum not below the maximum, and a
// step outside 1 to 100. Both ends of the step range are accepted, 0 and 101 are not, and an empty
// step gets the same message as one out of range.
TEST_F(YScale, TheEditRefusesWhatIsNotAScale) {
  const struct {
    const char* yMin;
    const char* yMax;
    const char* step;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"", "10", "20", "Y Skala Min Wert wurde nicht eingegeben."},
      {"1", "", "20", "Y Skala Max Wert wurde nicht eingegeben."},
      {"5", "5", "20", "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert."},
      {"6", "5", "20", "Der Y-Skala Minimumwert muss kleiner sein als der Y-Skala Maximumwert."},
      {"0", "5", "0", "Der Y-Skala Zuwachswert sollte zwichen 1 und 100 liegen."},
      {"0", "5", "101", "Der Y-Skala Zuwachswert sollte zwichen 1 und 100 liegen."},
      {"0", "5", "", "Der Y-Skala Zuwachswert sollte zwichen 1 und 100 liegen."},
      {"0", "5", "100", nullptr},
      {"-0.25", "5.5", "1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yMin << " " << c.yMax << " " << c.step);
    uitest::OnDialog(ScaleEdit::IDD, [&](uitest::DialogDriver& d) {
      // The texts passed in are reformatted: a whole number gets one decimal, a fraction four.
      EXPECT_EQ(d.Text(ScaleEdit::kYMin), CString("1.0"));
      EXPECT_EQ(d.Text(ScaleEdit::kYMax), CString("2.5000"));
      // Opened for one graph: recorded with the application.
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
      d.SetText(ScaleEdit::kYMin, c.yMin);
      d.SetText(ScaleEdit::kYMax, c.yMax);
      d.SetText(ScaleEdit::kStep, c.step);
      // The answer has to be ready before the click, because the message box appears while OK is
      // being handled.
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      // A refusal keeps the dialog open with the typed text in place, so the script has to end it
      // with Cancel. DoModal therefore returns IDCANCEL for the refused cases.
      if (c.refusal) {
        EXPECT_EQ(d.Text(ScaleEdit::kStep), CString(c.step));
        d.Click(IDCANCEL);
      }
    });
    ScaleEdit dialog(nullptr, "1", "2.5", "10", 0);
    EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
    if (c.refusal) {
      // Exactly one box, so the first failed check ends the handling of OK.
      EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{c.refusal, false, 'S'}}));
    } else {
      EXPECT_TRUE(TakeBoxes().empty());
      // Compared with the same conversion of the typed text, so the values must arrive without
      // rounding.
      EXPECT_EQ(dialog.GetYMin(), std::atof(c.yMin));
      EXPECT_EQ(dialog.GetYMax(), std::atof(c.yMax));
      EXPECT_EQ(dialog.GetYIncrement(), std::atoi(c.step));
    }
  }
}

TEST_F(YScale, TheEditForOneGraphIsUnrecordedHoweverItEnds) {
  for (const dialogtest::Ending& c : dialogtest::kEndings) {
    SCOPED_TRACE(c.how);
    // Set inside the script, so the check after DoModal also proves that the script ran.
    HWND recorded = nullptr;
    uitest::OnDialog(ScaleEdit::IDD, [&](uitest::DialogDriver& d) {
      recorded = CLivePlotApp::GetOpenDialog();
      EXPECT_EQ(recorded, d.Handle());
      c.end(d);
    });
    // A valid scale, as otherwise the ending by OK would be refused and the dialog would stay
    // open.
    ScaleEdit dialog(nullptr, "0", "10", "20", 0);
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_NE(recorded, nullptr);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

TEST_F(YScale, TheListsCloseBoxClosesAnOpenEditFirstAndWritesNothing) {
  const std::vector<Range> before = Ranges();
  EXPECT_EQ(RunList([&](uitest::DialogDriver& list) {
              uitest::OnDialog(ScaleEdit::IDD, [&](uitest::DialogDriver& d) {
                // A typed value that differs from the module's, so a write on closing would show
                // in the ranges.
                d.SetText(ScaleEdit::kYMin, "-1");
                ::SendMessage(list.Handle(), WM_CLOSE, 0, 0);
              });
              // No further click follows, because the close message sent from the edit's script is
              // already ending the list.
              list.Click(ScaleList::kEdit);
            }),
            IDCANCEL);
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  EXPECT_FALSE(edited);
  EXPECT_EQ(Ranges(), before);
}

TEST_F(YScale, WithoutRowsEditIsDisabledAndHelpOpensItsTopic) {
  // Kept in scope until the requests are compared at the end of the test.
  const dialogtest::HelpRecorder help({{"IDD_MODULE_YSCALE", 163}});
  uitest::OnDialog(ScaleList::IDD, [](uitest::DialogDriver& d) {
    EXPECT_TRUE(Rows(d, ScaleList::kList, 1).empty());
    EXPECT_FALSE(d.IsEnabled(ScaleList::kEdit));
    d.Click(ScaleList::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDOK);
  });
  // The presence graph and the hypnogram, neither of which gets a row.
  const int graphs[] = {1, 3};
  ScaleList dialog(nullptr, workspace.get(), 2, graphs);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // One request from the help button and one from F1.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{163, 163}));
}

}  // namespace
