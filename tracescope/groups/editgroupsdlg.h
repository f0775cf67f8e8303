// CEditGroupsDlg: the event group list of the open recording ("Ereignisgruppen", dialog 123): one row per
// group in the recording's group order, and Close. The document's Event Groups Editor command runs it
// modally with the application mode, the file set and the main window.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CVSigFile;

class CEditGroupsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 123;
  static constexpr int kGroupList = 1040;

  // mode: 0 full, 1 routine EEG, 2 LTM, 3 sleep, -1 the browse edition. The file set is not owned.
  CEditGroupsDlg(int mode, CVSigFile* fileSet, CWnd* parent);

  int GetMode() const { return m_nMode; }

 protected:
  BOOL OnInitDialog() override;

 private:
  CListBox m_list;
  int m_nMode;
  CVSigFile* m_pVSigFile;
};
