// The filter choice per channel type: the dialog "Filterauswahl pro Kanaltyp" in which each trace type gets
// the low-frequency filter, the high-frequency filter and the notch that every channel of the type without a
// choice of its own follows. Its list is the per-channel list's twin without check boxes: one row per trace
// type, the types present in the view first and in bold.
//
// The filter bar creates it with its per-type tables and its type table (the present types in ascending
// order, then -1), runs it and, on IDOK, reads the three values of every type 0 to 31.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/display/filterchoicedlg.h"
#include "workbench/display/filterchoicelist.h"

#define IDD_FILTER_TYPE_DLG1 16621
#define IDC_FILTER_PERTYPE_LIST 23621
#define IDC_FILTER_PERTYPE_NOTCH 29121
#define IDC_FILTER_PERTYPE_LF 29122
#define IDC_FILTER_PERTYPE_HF 29123
#define IDC_FILTER_PERTYPE_HELP 3
#define IDC_FILTER_PERTYPE_DELETE 4

class CFilterPerTypeList : public CFilterChoiceList<CListBox> {
  DECLARE_DYNAMIC(CFilterPerTypeList)
 public:
  enum Role { kTypeRole, kLFRole, kHFRole, kNotchRole, kRoles };

  CFilterPerTypeList();

  // Each adds the column of its role with its title and style 9.
  void SetChanTypeColumn(int width);
  void SetLFSetColumn(int width);
  void SetHFSetColumn(int width);
  void SetNotchSetColumn(int width);
  int GetChanTypeIndex() const { return m_columns.IndexOf(kTypeRole); }
  int GetLFSetIndex() const { return m_columns.IndexOf(kLFRole); }
  int GetHFSetIndex() const { return m_columns.IndexOf(kHFRole); }
  int GetNotchSetIndex() const { return m_columns.IndexOf(kNotchRole); }

  // Copies entries 0 to 32 of the three tables.
  void SetSelectionPerType(const CString* lf, const CString* hf, const int* notch);
  // The list's values of a trace type (0 to 32).
  CString GetLFselPerTypeAt(int type) const { return m_lf[Index(type)]; }
  CString GetHFselPerTypeAt(int type) const { return m_hf[Index(type)]; }
  int GetNotchSelPerTypeAt(int type) const { return m_notch[Index(type)]; }
  void SetLFselPerTypeAt(int type, LPCSTR name) { m_lf[Index(type)] = name; }
  void SetHFselPerTypeAt(int type, LPCSTR name) { m_hf[Index(type)] = name; }
  void SetNotchSelPerTypeAt(int type, int notch) { m_notch[Index(type)] = notch; }
  // A row's four cells: two spaces and the type's name, then the three texts given.
  static CString RowText(int type, const CString& lf, const CString& hf, const CString& notch);

 protected:
  // The first 32 rows get controls, always enabled; edits go to the list's values of the row's type.
  bool HasControls(int row) const override { return row >= 0 && row < kFilterTraceTypes - 1; }
  FilterRowChoice ChoiceAt(int row) override;
  void StoreNotch(int row, int notch) override;
  void StoreFilter(int row, bool low, const CString* name) override;

 private:
  // The row's text from the list's values of its type after an edit.
  void RebuildRow(int row, int type);

  // A type outside 0..32 is reported and stands for type 0.
  static int Index(int type);

  CString m_lf[kFilterTraceTypes];
  CString m_hf[kFilterTraceTypes];
  int m_notch[kFilterTraceTypes] = {};
};

class CFilterPerTypeDlg : public CFilterChoiceDlg {
 public:
  // The per-type low-frequency names, high-frequency names and notch flags and the present types, each
  // 33 entries indexed by trace type (the present types a list ended by -1).
  CFilterPerTypeDlg(CWnd* parent, const CString* lf, const CString* hf, const int* notch, const int* presentTypes);

  // The dialog's values of a trace type (0 to 32).
  CString GetLFselPerTypeAt(int type) const { return m_lf[type]; }
  CString GetHFselPerTypeAt(int type) const { return m_hf[type]; }
  int GetNotchSelPerTypeAt(int type) const { return m_notch[type]; }
  // The order of the list's rows: the present types first, then every other type from 1 to 32 ascending.
  void BuildChanTypeArray();
  // The ranges between neighbouring present types, ended by {-1, -1}.
  void BuildTypeArrayInfo();
  // The trace type of a position of the order, -1 for a position not filled.
  int GetTypeOrderAt(int position) const { return m_typeOrder[position]; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // A row for each of the first 32 types of the order that the list shows.
  void FilterListSetup();
  afx_msg void OnSelchangeList() { SelectionChanged(m_list); }
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()

 protected:
  CFilterPerTypeList m_list;

 private:
  struct TypeRange {
    int lower = -1;
    int upper = -1;
  };

  CString m_lf[kFilterTraceTypes];
  CString m_hf[kFilterTraceTypes];
  int m_notch[kFilterTraceTypes] = {};
  int m_present[kFilterTraceTypes] = {};
  int m_typeOrder[kFilterTraceTypes] = {};
  TypeRange m_ranges[kFilterTraceTypes];
};
