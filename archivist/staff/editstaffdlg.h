// CDlgEditStaff ("Personaldaten"): adds, edits or shows one staff member of the catalogue (staff id, names,
// profession, institute, phones, fax, network id, comment) through the staff record set. One object serves
// one call of AddNew, Edit or Show. In the keyboard layout the dialog sits near the top of the screen with the
// on-screen keyboard below it, which lives as long as the dialog object.
#pragma once

#include "archivist/catalog/records/staff.h"
#include "archivist/staff/stafffields.h"
#include "archivist/storage/archivistdialog.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"
#include "commons/keyboarddlg.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

#define IDD_EDITSTAFF 16396
#define IDD_EDITSTAFF_KEYBOARD 16603

class CDlgEditStaff : public CArchivistDialog {
  DECLARE_DYNAMIC(CDlgEditStaff)
 public:
  // database: not owned; a null or closed catalogue is a failed precondition. A non-zero keyboardMode
  // chooses the keyboard layout.
  CDlgEditStaff(CKorvantaDatabase* database, CWnd* parent = nullptr, int keyboardMode = 0);
  ~CDlgEditStaff() override;

  // A new member ("Active"). When an inactive member bears the entered first and last name the user may
  // reactivate that one instead (60067); the edited member then takes over its object id. 1 when a member
  // was stored or reactivated.
  int AddNew();
  // The member of the object id, under its edit lock; its staff id can no longer be changed once a patient,
  // a recording or a report refers to it. 1 when stored.
  int Edit(LPCSTR dbObjId);
  // The member read-only ("(Schreibgeschützt)"); nothing is shown when it cannot be read.
  void Show(LPCSTR dbObjId);
  CStaff* GetEditStaff() { return &m_staff; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Refuses a staff id that another member has (23178).
  void OnOK() override;
  afx_msg void OnModifyId();
  afx_msg void OnModify();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // The staff id as typed, without leading blanks, and whether the last name is filled.
  CString TypedStaffId();
  bool HasLastName();
  // Opens the set on the member of the object id and reads it into the edited member; false when the set
  // does not open or the member is not there.
  bool ReadMember(CStaffSet& set, LPCSTR dbObjId);

 protected:
  CStaff m_staff;
  CKorvantaDatabase* m_pDatabase;
  int m_bKeyboardMode;
  int m_bIdEditable = 1;
  int m_bReadOnly = 0;
  CKeyboardDlg m_keyboard;
  CDialogButton m_btnOk;
  CDialogButton m_btnCancel;
  CDialogButton m_btnHelp;
  CHMXStatic m_labels[staffdlg::kFieldCount];
};
