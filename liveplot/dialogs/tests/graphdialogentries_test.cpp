// The registry entries of the graph dialogs: while they live the workspace's commands get the program's
// dialogs, with their arguments handed on and their answers read back; at their end the entries they replaced
// come back.
#include "liveplot/dialogs/graphdialogentries.h"

#include "graphdialogtest.h"
#include "liveplot/dialogs/dlgmodcds.h"
#include "liveplot/dialogs/dlgmoddigflash.h"
#include "liveplot/dialogs/dlgmodselect.h"
#include "liveplot/dialogs/dlgmodyscale.h"
#include "liveplot/shell/liveplotapp.h"
#include "modulekit.h"

namespace {

using graphdialogtest::SelectPlaces;

// Fills an argument structure as the workspace's commands do, has CModuleDialogs create the dialog
// registered for it, runs that under a script and reads the answers through the interface. The
// entries live only in an inner block. A scripted double is registered before that block, so the
// end of the test can tell whether the earlier entry has come back.
class GraphDialogEntries : public graphdialogtest::GraphDialogTest {};

TEST_F(GraphDialogEntries, RunTheProgramsDialogsAndPutBackWhatTheyReplaced) {
  AddGraphs({{"A", 3}, {"B", 3}, {"T1", 0}, {"T2", 0}});
  Module(2).SetYRange(0, 10, 20);
  // Registered before the entries below, so it is the one they replace and must put back.
  modulekit::DialogScript<CWsDlgModCDS> earlier;
  {
    const lpdialogs::GraphDialogEntries entries;
    EXPECT_TRUE(CModuleDialogs::IsRegistered<CWsDlgModSelect>());
    EXPECT_TRUE(CModuleDialogs::IsRegistered<CWsDlgModColor>());

    tagMODSELECTARGS select;
    select.pWorkspace = workspace.get();
    select.nModules = 4;
    select.nDigital = 1;
    // The places are positions in the workspace: A is 0, B 1, T1 2 and T2 3, and -1 marks an
    // unused slot. B is in neither list, so it is the digital graph still on offer.
    select.digitalPlaces = {0, -1, -1, -1, -1, -1};
    select.nTrend = 2;
    select.trendPlaces.assign(24, -1);
    select.trendPlaces[0] = 2;
    select.trendPlaces[1] = 3;
    select.nSelectedGraph = 2;
    uitest::OnDialog(CDlgModSelect::IDD, [](uitest::DialogDriver& d) {
      // Adding B makes the digital places 0 and 1. Moving the second waveform up turns 2, 3 into
      // 3, 2, which counts as a change of order.
      SelectPlaces(d, CDlgModSelect::kAvailableDigital, {0});
      d.Click(CDlgModSelect::kAddDigital);
      SelectPlaces(d, CDlgModSelect::kChosenWaveform, {1});
      d.Click(CDlgModSelect::kUpWaveform);
      d.Click(IDOK);
    });
    std::unique_ptr<CWsDlgModSelect> chooser = CModuleDialogs::Create<CWsDlgModSelect>(select);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->DoModal(), IDOK);
    EXPECT_EQ(chooser->GetDigitalCount(), 2);
    EXPECT_EQ(chooser->GetDigitalGraph(1), 1);
    EXPECT_EQ(chooser->GetWaveformCount(), 2);
    EXPECT_EQ(chooser->GetWaveformGraph(0), 3);
    EXPECT_EQ(chooser->GetWaveformGraph(1), 2);
    EXPECT_EQ(chooser->GetWaveformGraph(2), -1);
    // The current graph is still T1 at place 2, although T1 has moved down in the list.
    EXPECT_EQ(chooser->GetCurrentGraph(), 2);
    EXPECT_TRUE(chooser->IsModified());
    EXPECT_TRUE(chooser->IsOrderChanged());

    // The Y scale edit of one graph, recorded with the application.
    tagYSCALEEDITARGS scale;
    scale.strLower = "0";
    scale.strUpper = "10";
    scale.strStep = "20";
    uitest::OnDialog(CDlgModYScaleEdit::IDD, [](uitest::DialogDriver& d) {
      EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
      // Only the upper limit is typed, so the step must come back as the 20 handed in.
      d.SetText(CDlgModYScaleEdit::kYMax, "12.5");
      d.Click(IDOK);
    });
    std::unique_ptr<CWsDlgModYScaleEdit> edit = CModuleDialogs::Create<CWsDlgModYScaleEdit>(scale);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->DoModal(), IDOK);
    EXPECT_EQ(edit->GetYMax(), 12.5);
    EXPECT_EQ(edit->GetYIncrement(), 20);

    // The flash edit and the colour mapping answer the caller's values after Cancel.
    tagDIGFLASHEDITARGS flash;
    flash.bFlash = 1;
    uitest::OnDialog(CDlgDigFlashEdit::IDD, [](uitest::DialogDriver& d) {
      // The click changes the check box before Cancel, so the 1 read afterwards shows that the
      // change was dropped.
      d.Click(CDlgDigFlashEdit::kEnable);
      d.Click(IDCANCEL);
    });
    std::unique_ptr<CWsDlgDigFlashEdit> flashEdit = CModuleDialogs::Create<CWsDlgDigFlashEdit>(flash);
    ASSERT_TRUE(flashEdit);
    EXPECT_EQ(flashEdit->DoModal(), IDCANCEL);
    EXPECT_EQ(flashEdit->GetFlashEnabled(), 1);

    tagMODCDSARGS cds;
    cds.nLower = 3;
    cds.nUpper = 70;
    cds.bLinear = 1;
    uitest::OnDialog(CDlgModCDS::IDD, [](uitest::DialogDriver& d) {
      // Switched to logarithmic before Cancel; the linear setting handed in must still be the
      // answer.
      d.Click(CDlgModCDS::kLog);
      d.Click(IDCANCEL);
    });
    std::unique_ptr<CWsDlgModCDS> mapping = CModuleDialogs::Create<CWsDlgModCDS>(cds);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->DoModal(), IDCANCEL);
    EXPECT_EQ(mapping->GetColorMapLow(), 3);
    EXPECT_EQ(mapping->GetColorMapHigh(), 70);
    EXPECT_EQ(mapping->GetLinearAmplitude(), 1);
  }
  // The scripted double registered before is back.
  std::unique_ptr<CWsDlgModCDS> back = CModuleDialogs::Create<CWsDlgModCDS>(tagMODCDSARGS{});
  ASSERT_TRUE(back);
  back->DoModal();
  // A single entry also shows that the dialog created inside the block did not go to this double.
  EXPECT_EQ(earlier.received.size(), 1u);
  // No chooser was registered before the block, so its entry is gone instead of being replaced.
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CWsDlgModSelect>());
}

}  // namespace
