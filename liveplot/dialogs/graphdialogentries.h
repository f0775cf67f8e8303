// The entries of the dialog registry (moduledialogs.h, workspacedialogs.h) that the graph dialogs of this
// folder serve: while an object of GraphDialogEntries lives, the workspace's add/remove command runs the
// graph list editor (CDlgModAddRemove) and the hypnogram and body-position modules run their settings
// dialogs; at its end the entries it replaced come back. The application's dialog entries hold one.
// Main thread only.
#pragma once

#include "liveplot/modules/moduledialogs.h"
#include "liveplot/workspace/workspacedialogs.h"

namespace lpdialogs {

class GraphDialogEntries {
 public:
  GraphDialogEntries();
  ~GraphDialogEntries();
  GraphDialogEntries(const GraphDialogEntries&) = delete;
  GraphDialogEntries& operator=(const GraphDialogEntries&) = delete;

 private:
  CModuleDialogs::Factory<CWsDlgModAddRemove> m_addRemove;
  CModuleDialogs::Factory<CModDlgHyp> m_hyp;
};

}  // namespace lpdialogs
