// The registry entries of the workspace's graph dialogs: while a GraphDialogEntries lives, the workspace's
// commands (workspacedialogs.h) run the graph selection, the Y scale list and edit, the colour list, the
// flash list and edit and the colour mapping of the colour density spectral arrays; at its end the entries
// it replaced come back. The application's start makes one that lives as long as the application object.
// Main thread only.
#pragma once

#include "liveplot/workspace/workspacedialogs.h"

namespace lpdialogs {

class GraphDialogEntries {
 public:
  GraphDialogEntries();
  ~GraphDialogEntries();
  GraphDialogEntries(const GraphDialogEntries&) = delete;
  GraphDialogEntries& operator=(const GraphDialogEntries&) = delete;

 private:
  CModuleDialogs::Factory<CWsDlgModSelect> m_select;
  CModuleDialogs::Factory<CWsDlgModYScale> m_yScale;
  CModuleDialogs::Factory<CWsDlgModYScaleEdit> m_yScaleEdit;
  CModuleDialogs::Factory<CWsDlgModColor> m_color;
  CModuleDialogs::Factory<CWsDlgModDigFlash> m_flash;
  CModuleDialogs::Factory<CWsDlgDigFlashEdit> m_flashEdit;
  CModuleDialogs::Factory<CWsDlgModCDS> m_cds;
};

}  // namespace lpdialogs
