// CBackupFilesDialog ("Sicherungskopie erstellen"): where a list of catalogued recordings is backed up,
// whether their video goes along, and which copy becomes the master. It lists the recordings with their
// volumes, shows the free space on the chosen target and the space the backup needs, and refuses a target
// that is no readable volume, that holds one of the recordings, or that lacks the space. It copies nothing:
// after OK its caller hands the choices to CTools::BackupFiles.
//
// The choices are remembered in the section "Backup" of the user's "KvDBase.Ini": the last ones at every
// destruction ("Last Media", "Last Save DV", "Use as Master"), the defaults ("Default Media", "Default Save
// DV", "Default as Master") after an OK with "Als Vorgabe benutzen" checked. A new dialog takes each default
// first and the last value only when the default is missing.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CKorvantaDatabase;
class CProfile;

#define IDD_BACKUPFILES 16383
#define IDC_BACKUP_COPYASMASTER 22226
#define IDC_BACKUP_STATUSGROUP 22227
#define IDC_BACKUP_SOURCEASMASTER 22228
#define IDC_BACKUP_FREESPACE 22238
#define IDC_BACKUP_ASDEFAULT 22239
#define IDC_BACKUP_FILELIST 22241
#define IDC_BACKUP_REQUIRED 22281
#define IDC_BACKUP_TARGET 22294
#define IDC_BACKUP_VIDEO 22295
#define IDC_BACKUP_BROWSE 21830
#define IDC_BACKUP_HELP 4014

class CBackupFilesDialog : public CArchivistDialog {
 public:
  // fileIds: the FileInfo ids of the recordings (not owned; those that cannot be read are removed from it
  // when the dialog opens). The target and video arguments are replaced by the profile's values. Without
  // showStorageStatus the master choice is not offered and stays the profile's. An empty title gives
  // "Sicherungskopie erstellen".
  CBackupFilesDialog(CKorvantaDatabase* catalogue, LPCSTR target, int video, CStringArray& fileIds, CWnd* parent,
                     int showStorageStatus, LPCSTR title);
  // Writes the profile.
  ~CBackupFilesDialog() override;

  // The master choice after OK: 0 the copy becomes master, 1 the source stays master (BackupFiles'
  // sourceStaysMaster).
  int m_nUseAsMaster;

  // After OK: the target in drive-and-volume form, the video choice, whether the choices became defaults.
  CString GetVolume() const { return m_strTarget; }
  int GetBackupVideoFiles() const { return m_bVideo; }
  int GetSetAsDefault() const { return m_bSetAsDefault; }

  // The profile's reading: target, video (0 or 1) and master choice (0 or 1), each default key first; an
  // empty target and 0 for what is missing.
  static void ReadBackupSettings(CProfile& profile, CString& target, int& video, int& master);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnBackupvideo();
  afx_msg void OnBrowse();
  afx_msg void OnChangeAsMaster();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // After the target changed: its free space, and the controls that need a target.
  void OnSelchangeVolume();
  // The bytes on disk of the recordings and of their videos, and the size required with the video choice.
  void CheckRequiredSize();

 private:
  ULONGLONG RequiredSize();

  CEdit m_editFreeSpace;
  CListBoxEx m_listFiles;
  CEdit m_editTarget;
  CButton m_btnVideo;
  CButton m_btnSetAsDefault;
  CString m_strFreeSpace;
  CString m_strRequiredSize;
  int m_nMasterRadio = 0;
  CKorvantaDatabase* m_pDatabase;
  CStringArray* m_pFileIds;
  ULONGLONG m_nFreeSpace = 0;
  ULONGLONG m_nFileSize = 0;
  ULONGLONG m_nVideoSize = 0;
  CString m_strTarget;
  int m_bVideo = 0;
  int m_bSetAsDefault = 0;
  int m_bShowStorageStatus;
  CString m_strTitle;
  CStringArray m_arrFullPaths;
};
