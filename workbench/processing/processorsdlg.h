// CProcessorsDialog (template 16500, "Analysen"): where the reader chooses, right before a processing run,
// which processors run over the open recording and with which montage, general settings file and additional
// parameter file each one runs. It works on the caller's processor manager through a key-filtering adapter
// that shows the processors of the wanted categories (the key: 8 | 16, EEG, and by the application mode
// epilepsy and sleep); every index here is an index into that filtered view. Per processor the dialog keeps
// nothing itself: the manager holds the choice.
//
// The selection is kept between runs in a section of the caller's profile (read when the dialog opens,
// written on OK and after a template is saved or loaded; Cancel leaves the profile as it was, the manager
// keeps what the dialog set in it), saved and loaded as named processing templates (proctemplate.h) and
// shown read-only in the template viewer. The list is CProcListBox.
#pragma once

#include <memory>

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/proclistbox.h"

class CPhysicalMontage;

#define IDD_PROCESSORS_DIALOG 16500
#define IDC_PROCESSORS_LOADTEMPLATE 22000
#define IDC_PROCESSORS_VIEWTEMPLATE 22001
#define IDC_PROCESSORS_LIST 22002
#define IDC_PROCESSORS_SETUP 22004
#define IDC_PROCESSORS_CLEAR 22005
#define IDC_PROCESSORS_SAVETEMPLATE 22006
#define IDC_PROCESSORS_HELP 22035
#define IDC_PROCESSORS_CHECK_SLEEP 23385
#define IDC_PROCESSORS_CHECK_EPILEPSY 23387
#define IDC_PROCESSORS_CHECK_EEG 23391

class CProcessorsDialog : public CDialog {
 public:
  // What became of the template since the dialog opened.
  enum TemplateState { kUntouched = 0, kChanged = 1, kSaved = 2 };

  // profilePath and section: where the selection is kept between runs; mode: the application mode (0 full,
  // 1 routine EEG, 2 long-term monitoring, 3 sleep). The manager and the montage (may be null) stay the
  // caller's. Nothing is read before the dialog opens.
  CProcessorsDialog(LPCSTR profilePath, LPCSTR section, UINT mode, CWnd* parent, CProcessorManager* manager,
                    const CPhysicalMontage* montage);
  ~CProcessorsDialog() override;

  // The key filter's category key.
  UINT GetFilterKey() const { return m_pKeyFilter->GetMask(); }
  // The dialog holds this filter (and deletes it) and shows the processors through it.
  void SetKeyFilter(CKeyBooleanFilter<IKvtProcessor>* filter);
  // Non-zero when a processor of the view has both a montage name and a general settings file.
  int IsProcessorSelected();
  // Fills the list anew from the view; 1.
  int ProcessorListSetup();
  // Whether toggling the category of the check box (23385 sleep, 23387 epilepsy, 23391 EEG) would leave
  // the view with fewer active processors than the manager has.
  bool WouldLoseSomeActiveProcOnCheck(UINT checkBoxId);
  // After the template dialog: 1 (a template was deleted) marks the selection a temporary template, 2 (one
  // was loaded) writes it back at once; other values do nothing.
  void RefreshState(UINT lastAction);
  // Writes the template file of the template name.
  void SaveToDisk();

  CString GetTemplateName() const { return m_strTemplateName; }
  int GetTemplateState() const { return m_nTemplateState; }
  CProcessorManagerKeyFilteringAdapter* GetAdapter() const { return m_pAdapter.get(); }
  CProcListBox& GetList() { return m_list; }

  // The category check boxes; nothing shows them, so their owners call them.
  afx_msg void OnCheckEEG();
  afx_msg void OnCheckEpilepsy();
  afx_msg void OnCheckSleep();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeProcessorsList();
  afx_msg void OnDblclkProcessorsList();
  afx_msg void OnProcessorsSetup();
  afx_msg void OnProcessorsClear();
  afx_msg void OnLoadTemplate();
  afx_msg void OnViewTemplate();
  afx_msg void OnSaveTemplate();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // fromProfile 1: the caller's profile section; 0: the template file of the template name.
  void Load(int fromProfile);
  // The selection into the caller's profile section.
  void Save();
  // The list's five columns.
  void AddColumns();
  void OnCategory(UINT checkBoxId, UINT bit);
  // The selected row, -1 for none; a row beyond the view is reported (source "ProcDlg") and taken as none.
  int SelectedRow();
  // A message of the dialog under its caption "Analysen".
  int Tell(LPCSTR text, UINT type);
  // The recording montage 0 of the physical montage, or null.
  const CRecordingMontage* RecordingMontage() const;

  CString m_strProfilePath;
  CString m_strSection;
  UINT m_nMode;
  const CPhysicalMontage* m_pMontage;
  std::unique_ptr<CKeyBooleanFilter<IKvtProcessor>> m_pKeyFilter;
  std::unique_ptr<CProcessorManagerKeyFilteringAdapter> m_pAdapter;
  CString m_strTemplateName;
  int m_nTemplateState = kUntouched;
  bool m_bDeactivationConfirmed = false;
  CProcListBox m_list;
  CButton m_helpButton;
};
