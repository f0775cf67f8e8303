// CFindItemDlg: what the trace view's Find Next and Find Previous look for (any event, a section mark or
// the events of one group) and in which direction. The document makes it when a recording opens and keeps
// it until the recording closes; the document's Find command runs it (dialog 138 "Find"). "Find Next" closes
// it and posts the search (32936 forward, 32937 backward) to its parent window. The last group chosen is
// kept by name in the program ini ("FindItem", "GroupItemName").
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigDoc;
class CVSigFile;

class CFindItemDlg : public CDialog {
 public:
  static constexpr UINT IDD = 138;
  static constexpr int kTargetList = 2095;
  static constexpr int kLeft = 2096;
  static constexpr int kRight = 2097;
  static constexpr int kFindNext = 2098;
  static constexpr int kHelp = 2205;
  static constexpr UINT kFindNextCommand = 32936;
  static constexpr UINT kFindPreviousCommand = 32937;

  CFindItemDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent);
  ~CFindItemDlg() override = default;
  CFindItemDlg(const CFindItemDlg&) = delete;
  CFindItemDlg& operator=(const CFindItemDlg&) = delete;

  CVSigFile* GetFileSet() const { return m_pVSigFile; }
  CSigDoc* GetDocument() const { return m_pDoc; }
  // 0 any event, -1 a section mark, else the chosen group.
  INT_PTR GetTarget() const { return m_nTarget; }
  int IsBackward() const { return m_nDirection; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnFindNext();
  // "&Help" and F1: the topic "IDD_FINDITEM".
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

  CVSigFile* m_pVSigFile;  // not owned
  CSigDoc* m_pDoc;         // not owned
  INT_PTR m_nTarget = 0;
  // 1 backward, 0 forward.
  int m_nDirection = 0;
  CComboBox m_list;

 private:
  void Fill();
  void Read();
};
