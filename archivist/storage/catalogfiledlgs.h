// The catalogue's open and save dialogs for the programs' add-ons and plug-ins.
//
// CDbOpenPatientFileDlg (caption "Datei oeffnen") lists the master and archive recordings of one patient and gives
// the full path of the chosen one where its volume is mounted now: the volume's device path followed by the
// path the catalogue keeps. It accepts only a recording whose volume is found on a storage device and whose
// file exists there.
//
// CDbFileSaveDlg (caption "Speichern unter") offers the storage devices that carry a volume of the catalogue, lists
// the recordings catalogued on the chosen one with its free space, and gives the full path at which a new
// recording of the file type is to be written: in the device's save folder, with the type's extension, in
// the folder-based form (whose folder it makes). It writes nothing into the catalogue.
//
// Each dialog opens its own catalogue connection (the workstation's) when it starts and releases it with its
// record sets when it ends, by OK or Cancel.
#pragma once

#include <memory>

#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CFileInfo;
class CFileInfoSet;
class CKorvantaDatabase;
class CPatient;
class CPatientSet;
class CVolumeInfoSet;

#define IDD_OPENPATIENTFILE 16501
#define IDD_FILESAVE 16502
#define IDC_OPENFILE_LIST 21968
#define IDC_OPENFILE_REFRESH 22021
#define IDC_OPENFILE_PATIENT 22022
#define IDC_FILESAVE_LIST 22019
#define IDC_FILESAVE_DEVICE 22020
#define IDC_FILESAVE_NAME 22023
#define IDC_FILESAVE_SPACE 22024
#define IDC_CATALOGFILE_HELP 22035

class CDbOpenPatientFileDlg : public CArchivistDialog {
 public:
  // patientId: the patient's first identifier; fileType 0 lists every type, else only that type's
  // recordings (the codes of KvtGetFileTypeName).
  CDbOpenPatientFileDlg(LPCSTR patientId, UINT fileType, CWnd* parent = nullptr);
  ~CDbOpenPatientFileDlg() override;

  // The accepted recording's full path; empty before one is accepted.
  CString GetFullPath() const { return m_strFullPath; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnDblclkFileList();
  afx_msg void OnRefresh();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 protected:
  void UpdateFileInfoListBox();
  // Whether the record may be opened: it names a volume and a path, has a size, and has the type's name
  // when a type is given.
  int CanOpenFile(const CFileInfo& file, UINT fileType) const;
  int CheckFileCanOpen(UINT fileType);
  // The record of the selected list item (item n is row n of the file set).
  int GetCurrentFileInfo(CFileInfo& file);
  // The selected recording's full path; tells the user when its volume is found on no device.
  int GetFullPathOfCurrentFile(CString& path);
  // Accepts the selected recording and ends the dialog with OK, or leaves it open.
  int ValidateSelectedFile();

 private:
  void Release();

  CButton m_btnHelp;
  CListBoxEx m_listFiles;
  CEdit m_editPatient;
  CString m_strPatientId;
  CString m_strFullPath;
  UINT m_nFileType;
  std::unique_ptr<CKorvantaDatabase> m_pDb;
  std::unique_ptr<CFileInfoSet> m_pFileSet;
  std::unique_ptr<CPatientSet> m_pPatientSet;
  std::unique_ptr<CPatient> m_pPatient;
};

class CDbFileSaveDlg : public CArchivistDialog {
 public:
  // The longest file name the name field takes.
  static constexpr int kMaxFileName = 64;

  // proposedName is shown in the name field; fileType chooses the extension (1 ".SIG", 2 ".SPC", 3 ".SXT",
  // 5 ".EMG", none for the others) and the recordings listed (0 every type). The profile and section are
  // taken and not used.
  CDbFileSaveDlg(LPCSTR proposedName, UINT fileType, LPCSTR profilePath, LPCSTR section, CWnd* parent = nullptr);
  ~CDbFileSaveDlg() override;

  // The chosen full path; empty before one is chosen.
  CString GetFullPath() const { return m_strFullPath; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSelchangeIdcVolume();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 protected:
  // Offers the devices of a fresh scan whose volume the catalogue holds.
  void UpdateMountedVolume();
  // Lists the recordings of the chosen device's volume (of the file type).
  void UpdateFileInfoListbox();
  void UpdateDiskSpace();

 private:
  void Release();

  CButton m_btnHelp;
  CEdit m_editSpace;
  CListBoxEx m_listFiles;
  CComboBox m_comboDevices;
  CEditFileName m_editName;
  CString m_strFullPath;
  CString m_strProposedName;
  CString m_strExtension;
  std::unique_ptr<CKorvantaDatabase> m_pDb;
  std::unique_ptr<CFileInfoSet> m_pFileSet;
  std::unique_ptr<CVolumeInfoSet> m_pVolumeSet;
  UINT m_nFileType;
  // The volume mounted on each device of the choice, in the choice's order.
  CStringArray m_arrVolumeNames;
  CString m_strNewFileName;
};
