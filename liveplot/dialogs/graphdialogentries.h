// The registry entries of the graph dialogs of this folder (moduledialogs.h, workspacedialogs.h): while a
// GraphDialogEntries lives, the workspace's commands run the graph list editor (CDlgModAddRemove), the graph
// selection, the Y scale list and edit, the colour list, the flash list and edit and the colour mapping of
// the colour density spectral arrays and the alarm list, and the hypnogram, body-position, colour density
// spectral array, cerebral function monitor, PAP pressure, heart-rate, spectral function and standard modules
// run their settings dialogs; at its end the entries it replaced come back. The application's start makes one
// that lives as long as the application object. Main thread only.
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
  // The standard module's settings wizard (made first, put back last).
  CModuleDialogs::Factory<CModDlgStdSheet> m_stdSheet;
  CModuleDialogs::Factory<CWsDlgModAddRemove> m_addRemove;
  CModuleDialogs::Factory<CModDlgHyp> m_hyp;
  CModuleDialogs::Factory<CModDlgBpos> m_bpos;
  CModuleDialogs::Factory<CWsDlgModSelect> m_select;
  CModuleDialogs::Factory<CWsDlgModYScale> m_yScale;
  CModuleDialogs::Factory<CWsDlgModYScaleEdit> m_yScaleEdit;
  CModuleDialogs::Factory<CWsDlgModColor> m_color;
  CModuleDialogs::Factory<CWsDlgModDigFlash> m_flash;
  CModuleDialogs::Factory<CWsDlgDigFlashEdit> m_flashEdit;
  CModuleDialogs::Factory<CWsDlgModCDS> m_cds;
  // The alarm list and the colour density spectral array and cerebral function monitor settings.
  CModuleDialogs::Factory<CWsDlgModAlarm> m_alarm;
  CModuleDialogs::Factory<CModDlgCDSpectra> m_cdspectra;
  CModuleDialogs::Factory<CModDlgCFM> m_cfm;
  // The settings dialogs of the PAP pressure, heart-rate and spectral function modules as well.
  CModuleDialogs::Factory<CModDlgCPAP> m_cpap;
  CModuleDialogs::Factory<CModDlgECG> m_ecg;
  CModuleDialogs::Factory<CModDlgSpectral> m_spectral;
};

}  // namespace lpdialogs
