// What the editors of the sensitivity, scale and grid levels share: a working copy of the lists of every
// type, the list box of the current type's levels with its buttons (add, delete, delete all, defaults,
// help), the trace type combo of the editors that have one, and the refusal of an empty list on OK and on
// a change of type. The caller's lists change only when it takes the working copy after OK.
#pragma once

#include <vector>

#include "commons/numarray.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"

class CLevelLists;

// Controls of the level editors' templates (16406, 16544, 16547).
#define IDC_LEVEL_TYPE 16442       // trace type combo (sensitivity and grid editors)
#define IDC_LEVEL_LIST 16443       // the current type's levels
#define IDC_LEVEL_ADD 16444        // "&Hinzufügen"
#define IDC_LEVEL_DELETE 16445     // "&Löschen"
#define IDC_LEVEL_DELETEALL 16446  // "Alle löschen" (sensitivity and scale editors)
#define IDC_LEVEL_DEFAULT 16447    // "Standard" / "&Standard"
#define IDC_LEVEL_HELP 16448       // "&Hilfe"
#define IDC_LEVEL_UNIT 16449       // unit field (scale and grid editors)
#define IDC_LEVEL_LABEL 16450      // label above the list (scale editor)

class CLevelListDlg : public CDialog {
 public:
  ~CLevelListDlg() override;

  // The working copy of a type's list (an empty list for a type the editor does not hold); after OK the
  // holder takes it.
  const CFloatArray& GetWorkingLevels(UINT type) const;
  UINT GetNumSensitivityLevelAt(UINT type) const { return static_cast<UINT>(GetWorkingLevels(type).GetSize()); }
  // 0 for an index beyond the list.
  float GetSensitivityLevelAt(UINT type, UINT index) const;
  // Refills the list box from the working copy of the current type and selects its first line.
  void FillSensiLst();

 protected:
  // holder: whose default lists "Standard" takes; lists: the caller's lists indexed by type, 1 to count,
  // copied; current: the type shown first (one outside 1 to count shows type 1); format: the printf format
  // of a level's line; emptyList: the string id of the message that refuses an empty list; helpTopic: the
  // dialog's help topic.
  CLevelListDlg(UINT idd, CWnd* parent, CLevelLists* holder, const CFloatArray* lists, UINT count, UINT current,
                LPCSTR format, UINT emptyList, LPCSTR helpTopic);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Refused with the empty-list message while the current type has no level.
  void OnOK() override;

  // After the current type changed through the combo, before the list is refilled.
  virtual void OnTypeChanged() {}
  // "&Hinzufügen".
  afx_msg virtual void OnAdd() = 0;

  // The editors with a trace type combo attach it and fill it with the 32 names.
  void InitTypeCombo();
  // Asks for a value with the one-line entry dialog (at most 10 characters) under the caption and prompt
  // (string ids). A text with a character outside `allowed`, one that does not begin with a number, or, with
  // `positive`, one whose value is 0 is refused with the message `refusal` (warning icon). false when the
  // entry was cancelled or refused.
  bool AskLevel(UINT caption, UINT prompt, LPCSTR allowed, bool positive, UINT refusal, float* value);
  // The entry of the sensitivity and scale editors: digits and points only, a value above 0, refused with
  // 23140 "Die Eingabe sollte positiv sein."; it is then inserted.
  void AddPositiveLevel(UINT caption, UINT prompt);
  // Inserts the value before the first level greater than it, or at the end, and selects its line. A level
  // equal to it met before that place leaves the list as it is.
  void InsertLevel(float value);
  CFloatArray& Current() { return m_work[m_nCurrent]; }

  afx_msg void OnDelete();
  afx_msg void OnDeleteAll();
  afx_msg void OnDefault();
  afx_msg void OnSelchangeType();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);

  std::vector<CFloatArray> m_work;  // by type; 0 stays empty
  UINT m_nCurrent;                  // the type shown
  CListBox m_lstLevels;
  CComboBox m_cmbType;

  DECLARE_MESSAGE_MAP()

 private:
  CLevelLists* m_pHolder;
  CString m_strFormat;
  UINT m_nEmptyList;
  LPCSTR m_pszHelpTopic;
};
