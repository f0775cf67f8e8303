// Every kind of the graph list editor's type list on a recording that offers them all: "Hinzufügen..." opens
// that kind's own settings dialog, which answered with valid input adds a graph of the kind, and
// "Editieren..." on that graph opens the same dialog again, whose OK after a new name renames the graph.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphdialogtest.h"
#include "settingsdialogtest.h"
#include "stdwizardtest.h"
#include "liveplot/dialogs/dlgdedmodbpos.h"
#include "liveplot/dialogs/dlgdedmodcdsa.h"
#include "liveplot/dialogs/dlgdedmodcfm.h"
#include "liveplot/dialogs/dlgdedmodcpap.h"
#include "liveplot/dialogs/dlgdedmodecg.h"
#include "liveplot/dialogs/dlgdedmodhyp.h"
#include "liveplot/dialogs/dlgdedmodwavepower.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/stdmodule.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/window.h"

namespace graphkindstest {

using Script = uitest::DialogScript;

// The standard graph wizard's active page, or the panel of that template on it.
uitest::DialogDriver WizardPage(uitest::DialogDriver& sheet) {
  auto* shown = dynamic_cast<CDlgStdModPropSheet*>(CWnd::FromHandle(sheet.Handle()));
  return uitest::DialogDriver(shown != nullptr ? shown->GetActivePage()->m_hWnd : nullptr);
}
uitest::DialogDriver WizardPanel(uitest::DialogDriver& sheet, UINT templateId) {
  return uitest::DialogDriver(stdwizardtest::PanelOf(WizardPage(sheet).Handle(), templateId));
}

template <class Module>
bool Is(CModule* module) {
  return dynamic_cast<Module*>(module) != nullptr;
}

// A kind of the type list: the dialog that must appear for it (by template, or by caption for the wizard),
// the valid input it is answered with for a new graph (ending with OK), and how its name is changed and
// accepted when the graph is edited.
struct Kind {
  const char* type;
  int code;
  UINT dialog;
  const char* caption;
  bool (*isKind)(CModule*);
  Script answerNew;
  std::function<void(uitest::DialogDriver&, const char*)> giveName;
};

// A dialog whose name field is the id: the new name typed, then OK.
template <int id>
void Rename(uitest::DialogDriver& d, const char* name) {
  d.SetText(id, name);
  d.Click(IDOK);
}

const std::vector<Kind>& Kinds() {
  using Iden = CDlgStdModPageIden;
  using Valu = CDlgStdModPageAnalValu;
  static const std::vector<Kind> kinds = {
      {"Standarddiagramm", 0, 0, stdwizardtest::kStep1, Is<CStdModule>,
       [](uitest::DialogDriver& d) {
         WizardPage(d).Select(Iden::kDataType, 0);
         uitest::DialogDriver channels = WizardPanel(d, CDlgStdModPageIdenChan::IDD);
         graphdialogtest::SelectRows(channels, CDlgStdModPageIdenChan::kChannels, {1});
         d.Click(ID_WIZNEXT);
         uitest::DialogDriver value = WizardPanel(d, Valu::IDD);
         value.Click(Valu::kTimeWindow);
         value.SetText(stdanal::kWindow, "30");
         value.SetText(stdanal::kRefresh, "10");
         value.Click(stdanal::kStatistic);
         d.Click(ID_WIZNEXT);
         WizardPage(d).Click(CDlgStdModPageDisp::kLine);
         d.Click(ID_WIZFINISH);
       },
       [](uitest::DialogDriver& d, const char* name) {
         WizardPage(d).SetText(Iden::kName, name);
         d.Click(ID_WIZNEXT);
         d.Click(ID_WIZNEXT);
         d.Click(ID_WIZFINISH);
       }},
      {"Hypnogramm", 1, CDlgDedModHyp::IDD, nullptr, Is<CDedModuleHyp>, [](uitest::DialogDriver& d) { d.Click(IDOK); },
       Rename<CDlgDedModHyp::kName>},
      {"Herzrate", 2, CDlgDedModECG::IDD, nullptr, Is<CDedModuleECG>,
       [](uitest::DialogDriver& d) {
         d.Click(CDlgDedModECG::kOverWindow);
         d.Click(CDlgDedModECG::kLine);
         d.Click(IDOK);
       },
       Rename<CDlgDedModECG::kName>},
      {"K\366rperposition", 3, CDlgDedModBpos::IDD, nullptr, Is<CDedModuleBpos>,
       [](uitest::DialogDriver& d) { d.Click(IDOK); }, Rename<CDlgDedModBpos::kName>},
      {"Pap", 4, CDlgDedModCPAP::IDD, nullptr, Is<CDedModuleCPAP>,
       [](uitest::DialogDriver& d) {
         d.Click(CDlgDedModCPAP::kLine);
         d.Click(IDOK);
       },
       Rename<CDlgDedModCPAP::kName>},
      {"Spektralfunktion", 5, CDlgDedModSpectral::IDD, nullptr, Is<CDedModuleSpectral>,
       [](uitest::DialogDriver& d) {
         graphdialogtest::SelectRows(d, CDlgDedModSpectral::kAvailable1, {0});
         d.Click(CDlgDedModSpectral::kAdd1);
         d.Click(CDlgDedModSpectral::kLine);
         d.Click(IDOK);
       },
       Rename<CDlgDedModSpectral::kName>},
      {"CFM", 6, CDlgDedModCFM::IDD, nullptr, Is<CDedModuleCFM>, [](uitest::DialogDriver& d) { d.Click(IDOK); },
       Rename<CDlgDedModCFM::kName>},
      {"CDSA", 7, CDlgDedModCDSpectra::IDD, nullptr, Is<CDedModuleCDSpectra>,
       [](uitest::DialogDriver& d) { d.Click(IDOK); }, Rename<CDlgDedModCDSpectra::kName>},
  };
  return kinds;
}

// The script runs on the kind's own dialog when it appears next.
void OnKindsDialog(const Kind& kind, const Script& script) {
  if (kind.caption != nullptr)
    uitest::OnDialogCaption(kind.caption, script);
  else
    uitest::OnDialog(kind.dialog, script);
}

class GraphKinds : public settingsdialogtest::SettingsDialogTest {
 protected:
  void TearDown() override {
    uitest::ClearScripts();
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    SettingsDialogTest::TearDown();
  }
};

TEST_F(GraphKinds, EveryKindOfTheTypeListIsAddedAndEditedThroughItsOwnDialog) {
  CLPWorkspace* workspace = StartOn(settingsdialogtest::kEverything);
  ASSERT_NE(workspace, nullptr);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  std::vector<CString> offered;
  struct Seen {
    bool added = false, edited = false;
    int graphsAfterAdd = -1;
    CString line;  // the graph's list line after the edit
  };
  std::vector<Seen> seen(Kinds().size());
  uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& e) {
    offered = e.Items(CDlgModAddRemove::kTypes);
    for (size_t k = 0; k < Kinds().size(); ++k) {
      const Kind& kind = Kinds()[k];
      SCOPED_TRACE(kind.type);
      const auto entry = std::find(offered.begin(), offered.end(), CString(kind.type));
      ASSERT_NE(entry, offered.end());
      e.Select(CDlgModAddRemove::kTypes, static_cast<int>(entry - offered.begin()));
      OnKindsDialog(kind, [&](uitest::DialogDriver& d) {
        seen[k].added = true;
        kind.answerNew(d);
      });
      e.Click(CDlgModAddRemove::kAdd);
      seen[k].graphsAfterAdd = workspace->GetNumModules();
      // The new graph is the last line, selected.
      const std::string name = "Umbenannt " + std::to_string(k);
      OnKindsDialog(kind, [&](uitest::DialogDriver& d) {
        seen[k].edited = true;
        kind.giveName(d, name.c_str());
      });
      e.Click(CDlgModAddRemove::kEdit);
      const std::vector<CString> lines = e.Items(CDlgModAddRemove::kList);
      if (!lines.empty()) seen[k].line = lines.back();
    }
    e.Click(IDOK);
  });
  CDlgModAddRemove editor(nullptr, workspace, workspace->GetNumModules(), 0, Document()->GetSigFilePath(),
                          Document()->GetSigFileManager(), Document()->GetGraphListFolder());
  EXPECT_EQ(editor.DoModal(), IDOK);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_TRUE(TakeShown().empty());

  std::vector<CString> types;
  for (const Kind& kind : Kinds()) types.push_back(kind.type);
  EXPECT_EQ(offered, types);
  ASSERT_EQ(workspace->GetNumModules(), static_cast<int>(Kinds().size()));
  for (size_t k = 0; k < Kinds().size(); ++k) {
    const Kind& kind = Kinds()[k];
    SCOPED_TRACE(kind.type);
    EXPECT_TRUE(seen[k].added);
    EXPECT_TRUE(seen[k].edited);
    EXPECT_EQ(seen[k].graphsAfterAdd, static_cast<int>(k) + 1);
    CModule* module = workspace->GetModule(static_cast<int>(k));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(kind.isKind(module));
    int type = -1, montage = -1, channel = -1;
    module->GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(type, kind.code);
    CString name;
    module->GetName(name);
    const std::string renamed = "Umbenannt " + std::to_string(k);
    EXPECT_EQ(std::string(name), renamed);
    EXPECT_EQ(std::string(seen[k].line), std::to_string(k + 1) + "\t" + renamed + "\t" + kind.type + "\tJa");
  }
  EXPECT_EQ(editor.WasGraphEdited(), 1);
}

}  // namespace graphkindstest
