// CProcListBox: the owner-drawn check list of the processors dialog. Each row is one processor of the
// dialog's filtered view (CProcessorManagerKeyFilteringAdapter): its check mark is the processor's active
// flag, and five tab-separated columns show the readiness word, the processor's identification, the
// montage, the general settings file and the additional parameter file. The selected row gets three combo
// boxes over its last three columns (montage 29001, general settings 29002, additional parameters 29003);
// every pick there is stored at once in the processor manager through the adapter.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "workbench/processing/proccolumnlist.h"

class CProcessorManagerKeyFilteringAdapter;
class CRecordingMontage;

#define IDC_PROCLIST_MONTAGE 29001
#define IDC_PROCLIST_GENERAL 29002
#define IDC_PROCLIST_ADDITIONAL 29003

// The row text of the k-th processor of the view: "<readiness>\t<first id>\t<montage>\t<general>\t<additional>"
// with both files by their base names; `additionalText`, when given, stands in the fifth column instead.
CString PrcProcessorRowText(CProcessorManagerKeyFilteringAdapter& adapter, UINT k,
                            const CString* additionalText = nullptr);

class CProcListBox : public CProcColumnList {
  DECLARE_DYNAMIC(CProcListBox)
 public:
  CProcListBox();
  ~CProcListBox() override;

  void SetProcessorManager(CProcessorManagerKeyFilteringAdapter* adapter) { m_pAdapter = adapter; }
  void SetRecordingMontage(const CRecordingMontage* montage) { m_pMontage = montage; }
  void SetPatientID(const CString& patientId) { m_strPatientId = patientId; }

  // The row controls for the row (-1: none).
  void OnSelChange(int row) { PrepareControlsAt(row); }
  // Destroys the three combo boxes.
  void ClearControls();

  // The full paths of the additional parameter combo's entries.
  const CStringArray& GetAdditionalFiles() const { return m_additionalFiles; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PrepareControlsAt(int row) override;
  std::vector<CWnd*> ControlsInTabOrder() const override {
    return {m_montage.get(), m_general.get(), m_additional.get()};
  }
  void FillGeneralSettingsCombo(int row, int montageIndex);
  void FillAdditionalParametersCombo(int row);

  afx_msg void OnMontageChanged();
  afx_msg void OnGeneralSetChanged();
  afx_msg void OnAdditionalParChanged();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The row's general settings folder ("<processor settings path><sub-folder>\").
  CString SettingsFolderOf(int row);
  // Stores the pick with the manager and shows it in the row; `additionalText` stands in the fifth column.
  void Store(int row, const CString& montageName, const CString& generalPath, const CString& additionalPath,
             const CString* additionalText);
  // The selected row, reported (source "ProcList") when there is none.
  int PickedRow();

  CStringArray m_additionalFiles;
  CString m_strPatientId;
  CProcessorManagerKeyFilteringAdapter* m_pAdapter = nullptr;
  const CRecordingMontage* m_pMontage = nullptr;
  CFont m_montageFont;  // lives as long as the montage combo
  std::unique_ptr<CRecComboBox> m_montage;
  std::unique_ptr<CRecComboBox> m_general;
  std::unique_ptr<CRecComboBox> m_additional;
};
