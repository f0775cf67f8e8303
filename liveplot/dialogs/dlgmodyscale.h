// The Y scales of a workspace's waveform graphs.
//
// CDlgModYScale (template 163, "Y-Skala") lists the line, bar and minimum/maximum graphs of the waveform list
// (graph kinds 0 and 2) with their Y min, Y max and zoom step, and changes those of the selected rows at once
// through CDlgModYScaleEdit. Each row keeps its graph's range as numbers beside its texts, so that OK writes
// exactly what was entered, and only into the graphs whose rows were edited (a range nobody touched keeps all
// its digits). While open the list is the application's open dialog; closing it closes an edit dialog open
// over it first. Help: "IDD_MODULE_YSCALE".
//
// CDlgModYScaleEdit (template 164, "Y-Skala bearbeiten") edits one Y min, Y max and step (1 to 100 percent);
// an empty given text stands for values that differ and shows as "0.0". It is recorded with the list that
// opened it (opened from the list 1) or with the application, from its initialisation until it ends.
#pragma once

#include <vector>

#include "liveplot/dialogs/graphlistdialog.h"
#include "liveplot/dialogs/numericedit.h"

class CLPWorkspace;

class CDlgModYScale : public lpdialogs::CGraphListDialog {
 public:
  enum { IDD = 163 };
  enum { kList = 1162, kEdit = 1186, kHelp = 1210 };

  CDlgModYScale(CWnd* pParent, CLPWorkspace* workspace, UINT waveformCount, const int* waveformGraphs);

  BOOL WasScaleEdited() const { return m_bEdited; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnEditRows();
  DECLARE_MESSAGE_MAP()

 private:
  struct Row {
    int module;
    double lower, upper;
    int step;
    bool edited = false;
  };
  void ShowRow(int row);

  std::vector<Row> m_rows;
};

class CDlgModYScaleEdit : public lpdialogs::CGraphListEditDialog {
 public:
  enum { IDD = 164 };
  enum { kYMin = 1163, kYMax = 1164, kStep = 1165 };

  CDlgModYScaleEdit(CWnd* pParent, const CString& yMin, const CString& yMax, const CString& step, int fromList);

  double GetYMin() const { return m_dYMin; }
  double GetYMax() const { return m_dYMax; }
  int GetYIncrement() const { return m_nStep; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CString m_strYMin, m_strYMax, m_strStep;
  double m_dYMin = 0, m_dYMax = 0;
  int m_nStep = 0;
  CNumericEdit m_yMin, m_yMax;
};
