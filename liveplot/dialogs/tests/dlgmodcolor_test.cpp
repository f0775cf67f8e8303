// The graph colour dialog as a person uses it: the rows with their swatches (no row for a hypnogram or a
// colour density spectral array), the colour dialog starting from the last selected row's colour, several
// graphs coloured at once before it closes, the ways it ends after and without a change, and the help topic.
#include "liveplot/dialogs/dlgmodcolor.h"

#include "graphdialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"

namespace {

using graphdialogtest::SelectedPlaces;
using graphdialogtest::SelectPlaces;
using graphdialogtest::Texts;
using Names = std::vector<std::string>;
using Col = CDlgModColor;

std::string SwatchRow(const char* name, COLORREF color) { return std::string(name) + "\t\x01" + std::to_string(color); }

class ModColor : public graphdialogtest::GraphDialogTest {
 protected:
  // The read-out R (0); the waveform graphs T1 (1), a hypnogram (2, type 1), a colour density spectral
  // array (3, type 7), T2 (4) and T3 (5).
  void SetUp() override {
    GraphDialogTest::SetUp();
    AddGraphs({{"R", 3}, {"T1", 0}, {"Hypno", 4, 1}, {"CDSA", 6, 7}, {"T2", 0}, {"T3", 2}});
    for (int i = 0; i < 6; ++i) Module(i).SetColor(RGB(10 * i, 0, 0));
  }
  INT_PTR Run(const uitest::DialogScript& script, std::vector<int> digital = {0}, std::vector<int> waveform = {1, 2, 3, 4, 5}) {
    uitest::OnDialog(Col::IDD, script);
    Col dialog(nullptr, workspace.get(), static_cast<UINT>(digital.size()), static_cast<UINT>(waveform.size()),
             digital.data(), waveform.data());
    const INT_PTR result = dialog.DoModal();
    edited = dialog.WasColorEdited();
    return result;
  }
  BOOL edited = FALSE;
};

TEST_F(ModColor, ColoursTheSelectedRowsGraphsAtOnceFromTheLastSelectedRowsColour) {
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              EXPECT_EQ(d.Caption(), CString("Diagrammfarbe"));
              EXPECT_EQ(Texts(d, Col::kList), (Names{SwatchRow("R", RGB(0, 0, 0)), SwatchRow("T1", RGB(10, 0, 0)),
                                                   SwatchRow("T2", RGB(40, 0, 0)), SwatchRow("T3", RGB(50, 0, 0))}));
              EXPECT_EQ(SelectedPlaces(d, Col::kList), (std::vector<int>{0}));
              EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
              // The rows behind the graphs without a row reach their own graphs.
              SelectPlaces(d, Col::kList, {0, 2, 3});
              uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) {
                EXPECT_EQ(c.Asked().color, RGB(50, 0, 0));
                c.AnswerColor(RGB(1, 2, 3));
              });
              d.Click(Col::kEdit);
              // Applied before the dialog closes.
              EXPECT_EQ(Module(0).GetColor(), RGB(1, 2, 3));
              EXPECT_EQ(Module(4).GetColor(), RGB(1, 2, 3));
              EXPECT_EQ(Module(5).GetColor(), RGB(1, 2, 3));
              EXPECT_EQ(Texts(d, Col::kList)[3], SwatchRow("T3", RGB(1, 2, 3)));
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(edited);
  EXPECT_EQ(Module(1).GetColor(), RGB(10, 0, 0));
  EXPECT_EQ(Module(2).GetColor(), RGB(20, 0, 0));
  EXPECT_EQ(Module(3).GetColor(), RGB(30, 0, 0));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

TEST_F(ModColor, EscapeAndTheCloseBoxEndWithOkOnlyAfterAChange) {
  const struct {
    const char* what;
    bool change;
    void (*end)(uitest::DialogDriver&);
    INT_PTR result;
  } cases[] = {
      {"Escape unchanged", false, [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, IDCANCEL},
      {"close box unchanged", false, [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_CLOSE, 0, 0); }, IDCANCEL},
      {"Schliessen unchanged", false, [](uitest::DialogDriver& d) { d.Click(IDOK); }, IDOK},
      {"Escape after a change", true, [](uitest::DialogDriver& d) { d.PressKey(VK_ESCAPE); }, IDOK},
      {"close box after a change", true, [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_CLOSE, 0, 0); }, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
                uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colour) {
                  if (c.change)
                    colour.AnswerColor(RGB(7, 8, 9));
                  else
                    colour.Click(IDCANCEL);
                });
                d.Click(Col::kEdit);
                c.end(d);
              }),
              c.result);
    EXPECT_EQ(edited != 0, c.change);
    EXPECT_EQ(Module(0).GetColor(), c.change ? RGB(7, 8, 9) : RGB(0, 0, 0));
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
    Module(0).SetColor(RGB(0, 0, 0));
  }
}

TEST_F(ModColor, WithoutRowsEditIsDisabledAndHelpOpensItsTopic) {
  const dialogtest::HelpRecorder help({{"IDD_MODULE_COLOR", 175}});
  EXPECT_EQ(Run(
                [](uitest::DialogDriver& d) {
                  EXPECT_TRUE(Texts(d, Col::kList).empty());
                  EXPECT_FALSE(d.IsEnabled(Col::kEdit));
                  d.Click(Col::kHelp);
                  d.PressKey(VK_F1);
                  d.Click(IDOK);
                },
                {}, {2, 3}),
            IDOK);
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{175, 175}));
}

}  // namespace
