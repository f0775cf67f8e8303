#include "liveplot/dialogs/graphdialogentries.h"

#include <memory>

#include "liveplot/dialogs/dlgdedmodhyp.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"

namespace {

// The modules give their dialogs no parent, so that the window now open over the program owns them: the
// graph list editor, which is the application's open dialog while it runs.
CWnd* OwnerOf(CWnd* parent) {
  if (parent != nullptr) return parent;
  const HWND open = CLivePlotApp::GetOpenDialog();
  return open != nullptr ? CWnd::FromHandle(open) : nullptr;
}

class AddRemoveEntry : public CWsDlgModAddRemove {
 public:
  using CWsDlgModAddRemove::CWsDlgModAddRemove;
  INT_PTR DoModal() override {
    CDlgModAddRemove dialog(m_args.pParent, m_args.pWorkspace, m_args.nModules, m_args.bLive, m_args.strSigFilePath,
                            m_args.pManager, m_args.strGraphListFolder);
    const INT_PTR result = dialog.DoModal();
    bGraphEdited = dialog.WasGraphEdited();
    return result;
  }
};

class HypEntry : public CModDlgHyp {
 public:
  using CModDlgHyp::CModDlgHyp;
  INT_PTR DoModal() override {
    CDlgDedModHyp dialog(OwnerOf(m_args.pParent), m_args.nGraphIndex, m_args.pManager, m_args.strName, m_args.nHypnogramType,
                         m_args.bColorHypnogram, m_args.nMaxRemSeparation);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nHypnogramType = dialog.GetHypnogramType();
    bColorHypnogram = dialog.GetColorHypnogram();
    nMaxRemSeparation = dialog.GetMaxRemSeparation();
    return result;
  }
};

}  // namespace

namespace lpdialogs {

GraphDialogEntries::GraphDialogEntries()
    : m_addRemove(CModuleDialogs::Register<CWsDlgModAddRemove>(
          [](const tagMODADDREMOVEARGS& args) { return std::make_unique<AddRemoveEntry>(args); })),
      m_hyp(CModuleDialogs::Register<CModDlgHyp>(
          [](const tagHYPARGS& args) { return std::make_unique<HypEntry>(args); })) {}

GraphDialogEntries::~GraphDialogEntries() {
  CModuleDialogs::Register<CWsDlgModAddRemove>(std::move(m_addRemove));
  CModuleDialogs::Register<CModDlgHyp>(std::move(m_hyp));
}

}  // namespace lpdialogs
