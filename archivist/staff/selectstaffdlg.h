// CDlgSelectStaff ("Mitarbeiter auswählen"): shows one staff member of the catalogue (Show) or lets the user
// choose one from the active staff and add one on the way (ShowAndSelect). The keyboard layout (second
// constructor) shows the on-screen keyboard below the dialog and hands the layout on to the staff editor.
#pragma once

#include "archivist/staff/staffcombo.h"
#include "archivist/staff/stafffields.h"
#include "archivist/storage/archivistdialog.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"
#include "commons/keyboarddlg.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

#define IDD_SELECTSTAFF 16397
#define IDD_SELECTSTAFF_KEYBOARD 16602
#define IDC_SELECTSTAFF_LIST 21823
#define IDC_SELECTSTAFF_ADD 21736

class CDlgSelectStaff : public CArchivistDialog {
  DECLARE_DYNAMIC(CDlgSelectStaff)
 public:
  explicit CDlgSelectStaff(CWnd* parent = nullptr);
  // The keyboard layout, whatever the flag's value; the flag goes on to the staff editor.
  CDlgSelectStaff(int keyboardMode, CWnd* parent);
  ~CDlgSelectStaff() override;

  // Shows the member of the object id; 1 when it ends with OK and the member could be read, else 0.
  int Show(const char* staffId, CKorvantaDatabase* database);
  // Lets the user choose; on OK the chosen member's object id goes into staffId and the result is 1 when
  // the user chose another member or added one. Cancel gives 0 and leaves staffId alone.
  int ShowAndSelect(CString& staffId, CKorvantaDatabase* database);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg void OnAdd();
  afx_msg void OnSelChangeStaffList();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the member of the staff id into the ten fields (emptied when it cannot be read); whether it was read.
  int LoadCurSelStaff();
  // LoadCurSelStaff, with 23179 when the member cannot be read.
  void LoadChosenStaff();
  int Run(int selectMode, CKorvantaDatabase* database);

  static constexpr size_t kLabelCount = 11;

 protected:
  CKorvantaDatabase* m_pDatabase = nullptr;
  CString m_strStaffId;
  int m_bSelectMode = 0;
  int m_bFound = 0;
  int m_bChanged = 0;
  int m_bKeyboardMode = 0;
  CKeyboardDlg m_keyboard;
  CComboBoxStaff m_staffList;
  CDialogButton m_btnAdd;
  CDialogButton m_btnHelp;
  CDialogButton m_btnOk;
  CDialogButton m_btnCancel;
  CHMXStatic m_labels[kLabelCount];
};
