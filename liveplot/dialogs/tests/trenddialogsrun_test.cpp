// The colour density spectral array and cerebral function monitor settings dialogs as the graph list editor
// runs them through the program's dialog entries: a person adds one graph of each over the started program's
// recording, and the modules hold what the dialogs were answered.
#include <string>
#include <vector>

#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgdedmodcdsa.h"
#include "liveplot/dialogs/dlgdedmodcfm.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/window.h"

namespace {

using settingsdialogtest::kNothing;

// Chooses the type of that name in the editor's type list.
void ChooseTrendType(uitest::DialogDriver& d, const char* type) {
  const std::vector<CString> types = d.Items(CDlgModAddRemove::kTypes);
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i] == type) return d.Select(CDlgModAddRemove::kTypes, static_cast<int>(i));
  ADD_FAILURE() << "no type " << type;
}

class TrendDialogsRun : public settingsdialogtest::SettingsDialogTest {};

TEST_F(TrendDialogsRun, TheGraphListEditorAddsEachGraphWithWhatItsDialogWasAnswered) {
  CLPWorkspace* workspace = StartOn(kNothing);
  ASSERT_NE(workspace, nullptr);
  // Each dialog is the editor's open dialog while it runs.
  std::vector<bool> recorded;
  CDlgModAddRemove* editor = nullptr;
  const auto isOpenDialog = [&](HWND dialog) {
    return editor != nullptr && editor->GetOpenDialog() == dialog;
  };
  uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
    editor = dynamic_cast<CDlgModAddRemove*>(CWnd::FromHandle(e.Handle()));
    uitest::OnDialog(CDlgDedModCFM::IDD, [&](uitest::DialogDriver& d) {
      recorded.push_back(isOpenDialog(d.Handle()));
      EXPECT_EQ(d.Text(CDlgDedModCFM::kName), CString("CFM C3"));
      d.Select(CDlgDedModCFM::kChannels, 1);
      d.Click(CDlgDedModCFM::kWindow30);
      uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& c) { c.AnswerColor(RGB(0, 128, 255)); });
      d.Click(CDlgDedModCFM::kSetColor);
      d.SetText(CDlgDedModCFM::kName, "Hirnfunktion");
      d.Click(IDOK);
    });
    ChooseTrendType(e, "CFM");
    e.Click(CDlgModAddRemove::kAdd);
    uitest::OnDialog(CDlgDedModCDSpectra::IDD, [&](uitest::DialogDriver& d) {
      recorded.push_back(isOpenDialog(d.Handle()));
      EXPECT_EQ(d.Text(CDlgDedModCDSpectra::kName), CString("CDSA C3"));
      // The module's default FFT length of 256 samples.
      const int chosen = d.Selection(CDlgDedModCDSpectra::kFftLengths);
      ASSERT_GE(chosen, 0);
      EXPECT_EQ(d.Items(CDlgDedModCDSpectra::kFftLengths)[static_cast<size_t>(chosen)], CString(" 1.000"));
      d.Select(CDlgDedModCDSpectra::kFftLengths, 4);
      d.SetText(CDlgDedModCDSpectra::kMaxFrequency, "30");
      d.Click(IDOK);
    });
    ChooseTrendType(e, "CDSA");
    e.Click(CDlgModAddRemove::kAdd);
    e.Click(IDOK);
  });
  CDlgModAddRemove dialog(nullptr, workspace, workspace->GetNumModules(), 0, Document()->GetSigFilePath(),
                          Document()->GetSigFileManager(), Document()->GetGraphListFolder());
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(workspace->GetNumModules(), 2);
  auto* cfm = dynamic_cast<CDedModuleCFM*>(workspace->GetModule(0));
  ASSERT_NE(cfm, nullptr);
  CString name;
  cfm->GetName(name);
  EXPECT_EQ(name, CString("Hirnfunktion"));
  int type = 0, montage = -1, channel = -1;
  cfm->GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(std::vector<int>({type, montage, channel}), std::vector<int>({6, 0, 1}));
  EXPECT_EQ(cfm->GetChannelName(), CString("C4"));
  EXPECT_EQ(cfm->GetWindowLength(), 30);
  EXPECT_EQ(cfm->GetColor(), RGB(0, 128, 255));
  auto* cdsa = dynamic_cast<CDedModuleCDSpectra*>(workspace->GetModule(1));
  ASSERT_NE(cdsa, nullptr);
  cdsa->GetName(name);
  EXPECT_EQ(name, CString("CDSA C3"));
  EXPECT_EQ(cdsa->GetFftLength(), 4.0);
  EXPECT_EQ(recorded, (std::vector<bool>{true, true}));
}

}  // namespace
