// CSelectionEditorDlg: the multiple sections marker (dialog 131 "Multiple Sections Marker"). The reader
// chooses event groups whose events all become selections at once, with or without the recording's digital
// video; while the dialog is open the choice is previewed in the file set's marked selections, with the
// space a save of the marked part would take and its total duration. After OK the document reads the
// choices (GetRemoveMarks, GetInvertMarks, FindGroup) and changes the selection list.
//
// The list (a CListBoxEx) holds one entry per group of extent 1 that has events: a check-box field with the
// group's name (shortened with "(...)" to fit) and, when the recording has video, a "DV" check-box field.
// Failed preconditions are reported under "dlgseled". Main thread only.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigDoc;
class CStatusGroup;
class CStatusItem;
class CVSigFile;

// One chosen group: the group (not owned) and whether its selections carry the digital video.
struct GROUPNODE {
  const CStatusGroup* pGroup = nullptr;
  int nVideo = 0;
};

class CSelectionEditorDlg : public CDialog {
 public:
  static constexpr UINT IDD = 131;
  static constexpr int kRemoveCheck = 2148;
  static constexpr int kGroupList = 2149;
  static constexpr int kInvertCheck = 2150;
  static constexpr int kHelpButton = 2214;
  static constexpr int kSelectAll = 2215;
  static constexpr int kSelectAllWithDv = 2216;
  static constexpr int kRemoveAll = 2217;
  static constexpr int kRemoveAllDv = 2218;
  static constexpr int kTotalSpace = 2308;
  static constexpr int kTotalDuration = 2309;

  CSelectionEditorDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent = nullptr);

  BOOL GetRemoveMarks() const { return m_bRemoveMarks; }
  BOOL GetInvertMarks() const { return m_bInvertMarks; }
  // TRUE when the item's group is among the chosen groups; video then holds that group's video flag.
  BOOL FindGroup(const CStatusItem* item, int* video) const;
  BOOL HasVideo() const { return m_bHasVideo; }
  int GetNumNodes() const { return static_cast<int>(m_arrayNodes.GetSize()); }
  GROUPNODE GetNodeAt(int index) const { return m_arrayNodes.GetAt(index); }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  afx_msg void OnListChange();
  afx_msg void OnSelectAll();
  afx_msg void OnSelectAllWithDv();
  afx_msg void OnRemoveAll();
  afx_msg void OnRemoveAllDv();
  afx_msg void OnRemoveMarks();
  afx_msg void OnInvertMarks();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

  // One entry per eligible group; the entry's data is its group.
  void FillList();
  // The text shortened to the list's width ("(...)" at its end when it was cut).
  CString FitToList(const CString& text);
  // Sets the check boxes of every entry (first, DV) that are asked for; -1 leaves a box as it is.
  void SetAllChecks(int first, int video);
  // Steps 3 to 5 of a change of the list: the chosen groups, the preview and OK.
  void RebuildNodes();
  void RebuildPreview();
  // The group's entry has its first check box set.
  BOOL IsGroupChecked(const CStatusGroup* group);
  // The node of a group; null when there is none.
  const GROUPNODE* FindNode(const CStatusGroup* group) const;
  // The read-outs: the estimated space and the durations of the selections (marked: the marked list).
  void ShowSpace();
  void ShowDuration(BOOL marked);
  // The time of a sequence sample through the display file of the document's first view.
  double SecondsAt(LONG sample) const;

 protected:
  CButton m_checkRemove;
  CButton m_checkInvert;
  CButton m_btnOK;
  CListBoxEx m_listGroups;
  CVSigFile* m_pFileSet;
  BOOL m_bRemoveMarks = FALSE;
  BOOL m_bInvertMarks = FALSE;
  BOOL m_bHasVideo = FALSE;
  CSigDoc* m_pDoc;
  CArray<GROUPNODE> m_arrayNodes;
};
