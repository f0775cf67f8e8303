// The frame of the editors of detection groups whose detector supplies the defaults of a new group
// (desaturation, ECG arrhythmia and premature beats, PLM, snoring): the channel combo box of the kind's
// trace types, the list of default events with the group colour on its free-text line, and the group
// properties that name the detector's channel and the event of each line kept in step with the fields.
#pragma once

#include "workbench/processing/grpeditdlg.h"

// What sets one kind apart.
struct KvtDetectorEditorKind {
  const char* groupId;
  const char* source;      // the unit named by failed preconditions
  const char* helpTopic;
  UINT traceTypes[2];
  int numTypes;
  bool allEntry;           // "<Alle>" first in the channel box: the events may lie on any channel
  const char* channelKey;  // the group property that takes the channel
  int maxEvents;           // default events listed (-1 all)
  const char* lineKeys[4]; // the group property renamed with the event of line 1 to 4 (null: none)
  bool visibilityEditable;
  // What an existing group must be (-1: anything).
  bool anyChannelAllowed;
  int groupType;
  int extent;
  int eventNameType;
};

class CDetectorGroupEditDlg : public CGroupEditDlgBase {
 public:
  BOOL OnInitDialog() override;

 protected:
  CDetectorGroupEditDlg(UINT templateId, const KvtDetectorEditorKind& kind, CObArray* groups, int index,
                        CWnd* parent);

  void DoDataExchange(CDataExchange* pDX) override;
  bool GetGroupFromFields() override;
  // The channel chosen in the box ("" for "<Alle>"); false without a choice.
  bool ChosenChannel(CString& label);
  void OnEventRenamed(int line, const CString& name) override;
  afx_msg void OnEditDefEvent();
  DECLARE_MESSAGE_MAP()

 protected:
  const KvtDetectorEditorKind& m_kind;
  CComboBox m_cmbChannel;
  CListBoxEx m_lstEvents;
};
