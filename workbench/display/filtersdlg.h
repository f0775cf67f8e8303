// "Filtereinstellungen": the editor of a filter set. It lists the set's filters by name and the items of the
// chosen one (sampling frequency, class, order, cut-off), makes and removes filters, adds, edits and
// deletes items and shows an item's frequency response. All changes go to a working copy; OK assigns it to
// the caller's set and writes the set's file, Cancel drops it. Without the edit flag the dialog only shows
// the set: nothing can be kept.
#pragma once

#include "commons/lstboxex.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

#define IDC_FILTERS_NAME 24102
#define IDC_FILTERS_NEW 24103
#define IDC_FILTERS_REMOVE 24104
#define IDC_FILTERS_TYPE 24105
#define IDC_FILTERS_SETTINGS 24107
#define IDC_FILTERS_ADD 24108
#define IDC_FILTERS_EDIT 24109
#define IDC_FILTERS_DELETE 24110
#define IDC_FILTERS_FREQRESPONSE 24111
#define IDC_FILTERS_HELP 24112

class CFilter;
class CFilterSet;
class CFiltersDlg;

// The item list: tells the dialog when it gains the focus.
class CFilterItemList : public CListBoxEx {
 public:
  explicit CFilterItemList(CFiltersDlg* owner) : m_pOwner(owner) {}

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  CFiltersDlg* m_pOwner;
};

class CFiltersDlg : public CDialog {
  friend class CFilterItemList;

 public:
  enum { IDD = 16608 };

  // The set is not owned; it changes only when the dialog ends with OK.
  CFiltersDlg(CFilterSet* filterSet, unsigned baseFrequency, CWnd* parent = nullptr, int edit = 1);
  ~CFiltersDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelEndOkFilters();
  afx_msg void OnSelChangeSettings();
  afx_msg void OnSetFocusSettings();
  afx_msg void OnDblClklbSettings();
  afx_msg void OnNew();
  afx_msg void OnRemove();
  afx_msg void OnAdd();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  afx_msg void OnFreqResponse();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The filter chosen in the name list, or null.
  CFilter* Chosen();
  // Edit, Delete and Freq. response together.
  void EnableItemButtons(BOOL enable);
  void Enable(int id, BOOL enable);
  // The type text and the rows of the filter.
  void ShowFilter(const CFilter& filter);

  CFilterSet* m_pFilterSet;
  CFilterSet* m_pWorkSet;
  unsigned m_nBaseFrequency;
  int m_bEdit;
  CString m_strNewFilterType;
  CComboBox m_cbFilters;
  CFilterItemList m_lbSettings;
};
