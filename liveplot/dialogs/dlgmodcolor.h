// CDlgModColor (template 175, "Diagrammfarbe"): the drawing colours of a workspace's graphs, the digital
// read-outs and then the waveform graphs (without the hypnograms and colour density spectral arrays, which
// have no single colour), each row drawn with a swatch of its colour. "Editieren..." colours every selected
// row's graph at once with the colour chosen in the program's colour dialog, which starts from the colour of
// the last selected row. Changes reach the modules at once; there is no cancel: "Schließen" ends with OK,
// and Escape or the close box end with OK too once a colour was changed (so that the workspace is marked
// modified), with cancel otherwise. While open it is the application's open dialog.
// Help: "IDD_MODULE_COLOR".
#pragma once

#include <vector>

#include "commons/lstboxex.h"
#include "platform/ui/dialog.h"

class CLPWorkspace;
class CModule;

class CDlgModColor : public CDialog {
 public:
  enum { IDD = 175 };
  enum { kList = 1197, kEdit = 1196, kHelp = 1207 };

  CDlgModColor(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, UINT waveformCount,
               const int* digitalGraphs, const int* waveformGraphs);

  BOOL WasColorEdited() const { return m_bEdited; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnEditColor();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The modules of the rows, in row order.
  std::vector<CModule*> RowModules() const;
  void Fill();
  void End();

  CLPWorkspace* m_pWorkspace;
  std::vector<int> m_digital, m_waveform;
  CListBoxEx m_list;
  BOOL m_bEdited = FALSE;
};
