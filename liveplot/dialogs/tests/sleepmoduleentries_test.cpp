// The PAP pressure, heart-rate and spectral function graphs added and edited in the graph list editor of the
// running program, each through its settings dialog from the program's dialog entries, as a person answers
// them: what each dialog gave back is what its module holds.
#include <algorithm>
#include <string>
#include <vector>

#include "graphdialogtest.h"
#include "settingsdialogtest.h"
#include "liveplot/dialogs/dlgdedmodcpap.h"
#include "liveplot/dialogs/dlgdedmodecg.h"
#include "liveplot/dialogs/dlgdedmodwavepower.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "modulekit.h"

namespace sleepmoduleentriestest {

using graphdialogtest::SelectRows;

// Names the group in the recording that the spectral dialog takes its functions from.
constexpr char kSpectral[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";

// Writes its own recording instead of using an Offer, because the expected type list and channel
// names depend on exactly what is in it.
class SleepModuleEntries : public settingsdialogtest::SettingsDialogTest {
 protected:
  // The program on a recording without staging, with an "EKG" and a "PRES" channel and the spectral
  // calculation group "Spektrum" (Duration, Delta, Theta); its standard workspace.
  CLPWorkspace* StartOnSleepRecording() {
    const modulekit::SignalShape shape = [](nativerecording::SignalSpec& signal) {
      signal.channels = {{"C3", 1, modulekit::kRate}, {"EKG", 8, modulekit::kRate}, {"PRES", 18, modulekit::kRate}};
    };
    // Group 2 is the one passed below, behind the kit's groups 0 and 1. The event covers the first
    // 30 seconds, its end sample included, and its property keys are what the group offers as
    // functions.
    nativerecording::ItemSpec event{2, 0, 30 * modulekit::kSamplesRecord - 1, "E"};
    event.properties = {{"Duration", "7680"}, {"Delta", "1"}, {"Theta", "2"}};
    modulekit::KitRecording written(folder / "NIGHT.SIG", {{120, 0}}, modulekit::PerSecond({}), -1,
                                    {{kSpectral, "Spektrum", 3, 0, 7, 1}}, {event}, shape);
    if (!written.IsWritten() || !Start(CString("/D:\"") + written.GetPath().c_str() + "\"") || Document() == nullptr)
      return nullptr;
    // Set after the start, because the start itself sets the edition and would overwrite it.
    CLivePlotApp::SetBrowseModeForTesting(TRUE);
    return Document()->GetActiveWorkspace();
  }
};

TEST_F(SleepModuleEntries, AddedAndEditedThroughTheirDialogsTheModulesHoldWhatTheDialogsGaveBack) {
  CLPWorkspace* workspace = StartOnSleepRecording();
  ASSERT_NE(workspace, nullptr);
  std::vector<CString> types;
  std::vector<HWND> recorded;
  // The whole course runs inside the editor's DoModal further down. Each settings dialog's script
  // is armed before the click that opens it, because that click returns only when the dialog has
  // ended.
  uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
    types = e.Items(CDlgModAddRemove::kTypes);
    const auto add = [&](const char* type) {
      const auto found = std::find(types.begin(), types.end(), CString(type));
      // A failed assertion leaves only this lambda; the rest of the script goes on, and the later
      // counts then fail too.
      ASSERT_NE(found, types.end()) << type;
      e.Select(CDlgModAddRemove::kTypes, static_cast<int>(found - types.begin()));
      e.Click(CDlgModAddRemove::kAdd);
    };
    const auto record = [&](uitest::DialogDriver& d) {
      auto* editor = dynamic_cast<CDlgModAddRemove*>(CWnd::FromHandle(e.Handle()));
      // A null is kept when the editor does not name this window as its open dialog, so the check
      // after the run tells a dialog that was not recorded from one that never appeared.
      recorded.push_back(editor != nullptr && editor->GetOpenDialog() == d.Handle() ? d.Handle() : nullptr);
    };
    uitest::OnDialog(CDlgDedModECG::IDD, [&](uitest::DialogDriver& d) {
      record(d);
      d.Click(CDlgDedModECG::kLine);
      d.SetText(CDlgDedModECG::kWindow, "30");
      d.Click(CDlgDedModECG::kExcludeNoisyRR);
      d.Click(IDOK);
    });
    add("Herzrate");
    uitest::OnDialog(CDlgDedModCPAP::IDD, [&](uitest::DialogDriver& d) {
      record(d);
      d.SetText(CDlgDedModCPAP::kWindow, "45");
      d.Click(CDlgDedModCPAP::kDigital);
      d.SetText(CDlgDedModCPAP::kDecimals, "1");
      d.Click(IDOK);
    });
    add("Pap");
    uitest::OnDialog(CDlgDedModSpectral::IDD, [&](uitest::DialogDriver& d) {
      record(d);
      // Rows count from 0 and the second is Theta. The module stores the position among the
      // event's properties instead, where Duration is 0, Delta 1 and Theta 2, so index 2 is
      // expected below.
      SelectRows(d, CDlgDedModSpectral::kAvailable1, {1});
      d.Click(CDlgDedModSpectral::kAdd1);
      d.Click(CDlgDedModSpectral::kLine);
      d.Click(IDOK);
    });
    add("Spektralfunktion");
    // Edited: the PAP graph averages over 20 seconds now.
    e.Select(CDlgModAddRemove::kList, 1);
    uitest::OnDialog(CDlgDedModCPAP::IDD, [&](uitest::DialogDriver& d) {
      record(d);
      // The second entry of the window list is 20 seconds and replaces the 45 typed when the graph
      // was added. The decimals are not touched, so the 1 from the first round must survive the
      // edit.
      d.Select(CDlgDedModCPAP::kWindow, 1);
      d.Click(IDOK);
    });
    e.Click(CDlgModAddRemove::kEdit);
    e.Click(IDOK);
  });
  CDlgModAddRemove editor(nullptr, workspace, workspace->GetNumModules(), 0, Document()->GetSigFilePath(),
                          Document()->GetSigFileManager(), Document()->GetGraphListFolder());
  EXPECT_EQ(editor.DoModal(), IDOK);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  // "Hypnogramm" and "Körperposition" are not offered, as the recording has neither staging nor a
  // source of body positions.
  EXPECT_EQ(types, (std::vector<CString>{"Standarddiagramm", "Herzrate", "Pap", "Spektralfunktion", "CFM", "CDSA"}));
  // Three dialogs for adding and one for editing.
  ASSERT_EQ(recorded.size(), 4u);
  for (HWND window : recorded) EXPECT_NE(window, nullptr);
  // Editing changes the graph in place and adds none.
  ASSERT_EQ(workspace->GetNumModules(), 3);

  auto* ecg = dynamic_cast<CDedModuleECG*>(workspace->GetModule(0));
  ASSERT_NE(ecg, nullptr);
  CString name;
  ecg->GetName(name);
  // No script typed a name, so this is the one the dialog proposed; the same holds for "Pap 1".
  EXPECT_EQ(name, CString("Herzrate 1"));
  EXPECT_EQ(std::string(ecg->GetChannelName()), "EKG");
  EXPECT_EQ(ecg->GetAveraging(), 0);
  EXPECT_EQ(ecg->GetDisplayStyle(), 1);
  EXPECT_EQ(ecg->GetExcludeNoisyRR(), 1);
  EXPECT_EQ(ecg->IsCompatible(), 1);

  auto* pap = dynamic_cast<CDedModuleCPAP*>(workspace->GetModule(1));
  ASSERT_NE(pap, nullptr);
  pap->GetName(name);
  EXPECT_EQ(name, CString("Pap 1"));
  EXPECT_EQ(pap->GetSource(), 0);
  // The script chose no channel either: the dialog settled on the recording's pressure channel by
  // itself.
  EXPECT_EQ(std::string(pap->GetChannelName()), "PRES");
  EXPECT_EQ(pap->GetOverStageEpoch(), 0);
  EXPECT_EQ(pap->GetWindowLength(), 20);
  EXPECT_EQ(pap->GetDisplayStyle(), 1);
  EXPECT_EQ(pap->GetDecimals(), 1);
  EXPECT_EQ(pap->GetGraphType(), 3);

  auto* spectral = dynamic_cast<CDedModuleSpectral*>(workspace->GetModule(2));
  ASSERT_NE(spectral, nullptr);
  const tagSPECTRALSETTINGS& s = spectral->GetSettings();
  // The graph took its name from the chosen function, as none was typed.
  EXPECT_EQ(std::string(s.strName), "Theta");
  EXPECT_EQ(std::string(s.strEventGroupName), "Spektrum");
  EXPECT_EQ(s.wave1.indexes, std::vector<int>{2});
  EXPECT_EQ(s.wave1.names, std::vector<CString>{"Theta"});
  EXPECT_EQ(s.nDisplayType, 1);
  EXPECT_EQ(spectral->IsCompatible(), 1);
  // Tells the editor's caller that an existing graph was changed, here by the PAP edit.
  EXPECT_EQ(editor.WasGraphEdited(), 1);
}

}  // namespace sleepmoduleentriestest
