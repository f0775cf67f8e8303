// CEditGroupsDlg: the event groups of the open recording ("Ereignisgruppen", dialog 123, which Workbench's
// group list shares): one row per group in the recording's group order, with its name, extent, channel,
// colour (or "Mixed") and visibility. The document's Event Groups Editor command runs it modally with the
// application mode, the file set and the main window.
//
// The dialog edits no group itself: it owns a registry of the review program's group editor plug-ins
// (stsgrpstd.h), one per kind and the standard one as the default, through which "&Neu" creates a group of
// a kind the application mode offers and "&Bearbeiten" (or a double click) opens a group's dialog, each
// after the kind's creation check (whose reason is shown on refusal). "&Löschen", enabled for groups that
// may be deleted (access value 4), deletes the group with all its events after asking. "Zusammenführen
// mit..." merges a group template (.GRF) into the recording, "Speichern unter..." saves the recording's
// template groups as one. All of these change the recording at once; nothing is taken back.
//
// "Immer die Ereignisgruppendatei laden" with the file named below it is the template merged into every
// recording opened. "&Schließen" stores that setting in the program's configuration (a named file that
// does not exist switches it off); Esc and the close box leave the setting as it was.
#pragma once

#include "commons/editfilename.h"
#include "commons/lstboxex.h"
#include "platform/ui/dialog.h"
#include "workbench/processing/stsmanager.h"

class CVSigFile;

class CEditGroupsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 123;
  static constexpr int kGroupList = 1040;
  // At most this many groups that the user may create (access value 1) in a recording.
  static constexpr int kMaxCreatableGroups = 48;

  // mode: 0 full, 1 routine EEG, 2 LTM, 3 sleep, -1 the browse edition. The file set is not owned.
  CEditGroupsDlg(int mode, CVSigFile* fileSet, CWnd* parent);
  ~CEditGroupsDlg() override;

  int GetMode() const { return m_nMode; }

 protected:
  // Binds the controls; the first loading pass adds the columns, fills the list and shows the group-file
  // setting of the program's configuration.
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void OnNew();
  afx_msg void OnEdit();
  afx_msg void OnSelChangeList();
  afx_msg void OnDelete();
  afx_msg void OnClose();
  afx_msg void OnMergeWith();
  afx_msg void OnSaveAs();
  afx_msg void OnBrowseGroupFile();
  afx_msg void OnUseGroupFile();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void FillList();
  // The user's root folder, where the template dialogs start.
  static CString TemplateFolder();

  CListBoxEx m_lstGroups;
  CEditFileName m_editFileName;
  CStsGrpManager m_manager;
  int m_nMode;
  CVSigFile* m_pVSigFile;
  bool m_bFilled = false;
};
