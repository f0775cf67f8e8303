// CSaveAsDlg: where and how the marked selections of the open recording are saved as a recording of their
// own (dialog 146 "Save Selection As"). The reader chooses an "Edited" file, which replaces the open
// recording (its original kept as a backup of it, or deleted), or a "New Original"; the format; and the
// medium. The document's save command makes it, gives it the source path and the sizes, runs it and reads
// the choices back; the saving itself is not done here.
//
// The target path is "<drive of the medium>\ZoroVoz\<name><extension of the format>", in its folder-based
// form where the format has one. The medium starts as the one chosen last, else the source's drive; "&Browse"
// chooses another. The formats are the four built-in ones and those the file-type server offers. A "New
// Original" is proposed the name "<logical name of the source>_Selection<n>" with the first n whose file or
// recording folder is not on the medium; proposing a name makes and deletes nothing.
//
// "OK" needs a medium with the required space and 2 MiB more, a target that does not exist yet (unless it
// replaces the recording), for a new file a name the catalogue does not hold for its kind and, to replace
// the recording, the reader's confirmation; the choices are then kept in the program's profile (section
// "Save As Dialog") for the next time.
#pragma once

#include "archivist/staff/staffcombo.h"
#include "commons/editfilename.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

class CKorvantaDatabase;

// A format the selections can be saved in: its description, its extension (with the dot) and its kind
// (1 native signal file, 2 legacy EEG file, 5 written by a converter).
struct CSignalFileType {
  CString description;
  CString extension;
  UINT kind = 1;
};

class CSaveAsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 146;
  static constexpr int kEdited = 2331;
  static constexpr int kNewOriginal = 2332;
  static constexpr int kOriginalBecomesBackup = 2337;
  static constexpr int kMakeOriginalBackup = 2338;
  static constexpr int kDeleteOriginal = 2339;
  static constexpr int kMedia = 2134;
  static constexpr int kName = 2136;
  static constexpr int kFreeSpace = 2145;
  static constexpr int kFormat = 2146;
  static constexpr int kBrowse = 2218;
  static constexpr int kRequiredSpace = 2219;
  static constexpr int kCreatedBy = 2234;
  static constexpr int kAssignTo = 2235;
  static constexpr int kBackupAfterSaving = 2236;
  static constexpr int kHelp = 2212;

  // The name, the target folder (none: the current folder), the parent, whether the video counts towards
  // the required space, whether the recording is read-only (only "New Original" is offered) and the
  // catalogue (may be null; not owned).
  CSaveAsDlg(LPCSTR name, LPCSTR folder, CWnd* parent, int withVideo, int readOnly, CKorvantaDatabase* catalogue);

  // Set by the caller before the dialog runs.
  void SetSourcePath(LPCSTR path) { m_strSourcePath = path; }
  void SetSizes(ULONGLONG dataSize, ULONGLONG videoSize) {
    m_nDataSize = dataSize;
    m_nVideoSize = videoSize;
  }
  ULONGLONG GetRequiredSize() const { return m_nDataSize + (m_bWithVideo ? m_nVideoSize : 0); }

  // The choices, read after IDOK.
  const CString& GetName() const { return m_strName; }
  const CString& GetTargetPath() const { return m_strTargetPath; }
  UINT GetFileType() const { return m_nFileType; }
  const CString& GetCreatedById() const { return m_strCreatedById; }
  const CString& GetAssignToId() const { return m_strAssignToId; }
  BOOL IsEdited() const { return m_nNewOriginal == 0; }
  int GetMakeOriginalBackup() const { return m_bMakeOriginalBackup; }
  // "Edited" with "Delete Original file": the saved selections replace the recording.
  BOOL IsReplaceOriginal() const { return m_nNewOriginal == 0 && m_bMakeOriginalBackup == 0; }
  // The catalogue the dialog was made with; null without one.
  CKorvantaDatabase* GetCatalogue() const { return m_pCatalogue; }
  // The formats offered, in the order of the format list.
  const CArray<CSignalFileType>& GetFileTypes() const { return m_fileTypes; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnEdited();
  afx_msg void OnNewOriginal();
  afx_msg void OnMakeOriginalBackup();
  afx_msg void OnDeleteOriginal();
  afx_msg void OnChangeName();
  afx_msg void OnBrowse();
  // "&Help" and F1: the topic "IDD_SAVEAS".
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

  // Fills the format list: the built-in formats, then those of the file-type server.
  virtual void BuildFileTypeList();
  // The format selected in the list; null without one.
  const CSignalFileType* SelectedType() const;
  // "<logical name of the source>_Selection<n>" for the first n whose target is free on the medium; empty,
  // after telling the reader, when the name would be longer than the name edit takes.
  CString ProposeName();
  // Whether the catalogue holds a file of the kind described by the logical name of the target.
  BOOL IsCatalogued(const CString& target, UINT kind) const;
  // The free space of the medium's drive (empty when it cannot be read) and the required space.
  void ShowSpace();
  // The mode's state of the controls ("Edited" or "New Original").
  void ApplyMode();
  // The drive of the medium text; empty without one.
  CString MediaDrive() const;
  // "<drive>\ZoroVoz\<name><extension>" in its folder-based form where there is one, with the recording
  // folder made (makeFolder non-zero) or only named.
  CString BuildTargetPath(const CString& name, const CSignalFileType& type, int makeFolder = 1) const;
  void EnableOk();
  // The six settings of the program's profile; nothing is read or written when it cannot be opened.
  void ReadSettings();
  void WriteSettings();

  CString m_strSourcePath;
  ULONGLONG m_nDataSize = 0;
  ULONGLONG m_nVideoSize = 0;
  int m_bWithVideo;
  int m_bReadOnly;
  CKorvantaDatabase* m_pCatalogue;  // not owned
  CString m_strName;
  CString m_strTargetPath;
  UINT m_nFileType = 1;
  int m_nNewOriginal = 0;
  int m_bMakeOriginalBackup = 0;
  int m_bBackupAfterSaving = 0;
  CString m_strMedia;
  // The medium a "New Original" is proposed on: the one shown when the dialog opened.
  CString m_strNewOriginalMedia;
  CString m_strCreatedById;
  CString m_strAssignToId;
  CArray<CSignalFileType> m_fileTypes;
  CEditFileName m_editName;
  CComboBoxStaff m_comboCreatedBy;
  CComboBoxStaff m_comboAssignTo;
};
