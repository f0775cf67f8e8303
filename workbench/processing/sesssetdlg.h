// CSessionSettingsDialog: the modal dialog in which the user sets up one processor for the next run: the
// montage it reads, its general settings file (a ".sng" file of the processor's own folder, chosen from a
// list or made by the processor) and its additional parameter file (a file of type "SXT" registered in the
// catalogue, usually made for one patient). Every list is vetted by the processor itself. Opened by
// CProcessorManager::RunSessionSettingsAt, which gives the current choice with SetParam and takes the new
// one back with GetParam after OK; Cancel hands nothing back.
#pragma once

#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/processing/kvtprocessor.h"

class CKorvantaDatabase;

#define IDD_SESSETDLG 16429
#define IDC_SESSET_MONTAGE 22026
#define IDC_SESSET_GENERAL 21964
#define IDC_SESSET_SET 22027
#define IDC_SESSET_ADDITIONAL 21966
#define IDC_SESSET_SHOW 22028
#define IDC_SESSET_HELP 22035

class CSessionSettingsDialog : public CDialog {
 public:
  // Nothing is owned. settingsPath: the processor settings path (empty when the processor uses no general
  // settings file); digitalVideo: static specs offset 20, kept and not used; database: may be null.
  CSessionSettingsDialog(CWnd* parent, IKvtProcessor* processor, long montageCount, tagKVTMTG* montages,
                         const char* settingsPath, int digitalVideo, CKorvantaDatabase* database,
                         const char* patientId, int usesMontage, int usesGeneralFile, int usesAdditionalFile);

  void SetParam(long montageIndex, CString generalPath, CString additionalPath, CString additionalText);
  void GetParam(long* montageIndex, CString* generalPath, CString* additionalPath, CString* additionalText) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnMontageChanged();
  afx_msg void OnGeneralChanged();
  afx_msg void OnSet();
  afx_msg void OnAdditionalChanged();
  afx_msg void OnShow();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

 private:
  // Fills the lists from the current choice (also after "&Setzen").
  void Initialise();
  // The general settings files the processor accepts for the montage (-1: none).
  void FillGeneralList(long montageIndex);
  void FillAdditionalList();
  bool ValidMontage() const { return m_nMontageIndex >= 0 && m_nMontageIndex < m_nMontageCount; }

  IKvtProcessor* m_pProcessor;
  long m_nMontageCount;
  tagKVTMTG* m_pMontages;
  CString m_strSettingsPath;
  [[maybe_unused]] int m_nDigitalVideo;  // handed over by the manager; not read
  CKorvantaDatabase* m_pDatabase;
  CString m_strPatientId;
  int m_bUsesMontage, m_bUsesGeneralFile, m_bUsesAdditionalFile;

  long m_nMontageIndex = -1;
  CString m_strGeneralPath;
  CString m_strAdditionalPath;
  CString m_strAdditionalText;
  CString m_strFolder;  // the processor's own folder, ending with "\"
  std::vector<CString> m_additionalPaths;
  std::vector<CString> m_additionalTexts;
  bool m_bWarned = false;

  CComboBox m_montageList;
  CComboBox m_generalList;
  CComboBox m_additionalList;
  CButton m_setButton;
  CButton m_showButton;
  CButton m_helpButton;

  DECLARE_MESSAGE_MAP()
};
