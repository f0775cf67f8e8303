// CTemplateSaveLoadDialog: the name of a recording template. In save mode ("Vorlage speichern") the user
// names the template before it is saved: the name must be neither "DEFAULT.TEM" (the editors' unnamed
// working template) nor empty, must hold none of / \ : * ? " < > | and no comma, and must not be a stored
// template's (case aside: template files are found without regard to case). In load mode ("Vorlage
// laden") the user picks one of the stored templates. On OK the template's file name and full path
// ("<template folder><name>.TEM") are set; the caller then saves or loads.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CPatient;
class CRecordingTemplate;

#define IDD_TEMPLATE_SAVELOAD 16541
#define IDC_TEMPLATE_NAME 21969
#define IDC_TEMPLATE_LIST 22030
#define IDC_TEMPLATE_SAVELOAD 21970

class CTemplateSaveLoadDialog : public CDialog {
 public:
  // The names of the stored templates are copied; patient and template must not be null (neither is owned;
  // the patient is not used otherwise). save non-zero: save mode; 0: load mode.
  CTemplateSaveLoadDialog(CWnd* pParent, CPatient* patient, CRecordingTemplate* recTemplate,
                          const CStringArray& names, int save);

  // The longest name the field takes.
  static constexpr int kMaxName = 63;
  // The working template's file name, never listed nor taken.
  static constexpr const char* kDefaultName = "DEFAULT.TEM";

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSaveLoad();
  afx_msg void OnLbnSelChange();
  DECLARE_MESSAGE_MAP()

 private:
  // The template takes the name as its file name, with the full path in the template folder; ends with OK.
  void Take(const CString& name);
  // A refusal shown with the caption "Fehler"; the name field gets the focus unless `focus` is false.
  void Refuse(const CString& text, UINT type, bool focus = true);

  // Kept with the template, as callers hand it; the dialog itself does not need it.
  [[maybe_unused]] CPatient* m_pPatient;
  CRecordingTemplate* m_pTemplate;
  int m_bSave;
  CStringArray m_names;
  CString m_strName;
  CListBox m_list;
  CEdit m_nameEdit;
};
