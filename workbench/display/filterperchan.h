// The filter choice per channel: the dialog "Filterauswahl pro Kanal" in which single channels of the
// displayed montage get a low-frequency filter, a high-frequency filter and the notch of their own, and its
// list, one row per channel with a check box ("ProKan": the channel has a choice of its own), a header of
// column titles in the list's non-client area and in-place controls over the selected row.
//
// The filter bar builds the dialog from its channels, its per-type choice and the per-channel choices it
// holds (AddFilterPerChanSetting for each, then GenerateFilterPerChArray), runs it and, on IDOK, reads
// FilterPerChArray and keeps the records whose PerChan is set.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/checklistbox.h"
#include "platform/ui/dialog.h"
#include "workbench/display/filterchoicedlg.h"
#include "workbench/display/filterchoicelist.h"

#define IDD_FILTER_TYPE_DLG2 16622
#define IDC_FILTER_PERCHAN_LIST 23622
#define IDC_FILTER_PERCHAN_NOTCH 29118
#define IDC_FILTER_PERCHAN_LF 29119
#define IDC_FILTER_PERCHAN_HF 29120
#define IDC_FILTER_PERCHAN_DELETE 3
#define IDC_FILTER_PERCHAN_HELP 4

class CFilterPerChanList : public CFilterChoiceList<CCheckListBox> {
  DECLARE_DYNAMIC(CFilterPerChanList)
 public:
  enum Role { kPerChanRole, kNameRole, kTypeRole, kLFRole, kHFRole, kNotchRole, kRoles };

  CFilterPerChanList();

  // Each adds the column of its role with its title and style 9.
  void SetPerChanColumn(int width);
  void SetChanNameColumn(int width);
  void SetChanTypeColumn(int width);
  void SetLFSetColumn(int width);
  void SetHFSetColumn(int width);
  void SetNotchColumn(int width);
  int GetPerChanIndex() const { return m_columns.IndexOf(kPerChanRole); }
  int GetChanNameIndex() const { return m_columns.IndexOf(kNameRole); }
  int GetChanTypeIndex() const { return m_columns.IndexOf(kTypeRole); }
  int GetLFSetIndex() const { return m_columns.IndexOf(kLFRole); }
  int GetHFSetIndex() const { return m_columns.IndexOf(kHFRole); }
  int GetNotchIndex() const { return m_columns.IndexOf(kNotchRole); }

  // The number of records: rows at or beyond it get no in-place controls.
  void SetNumChannels(int count) { m_numChannels = count; }
  int GetNumChannels() const { return m_numChannels; }
  void AddFilterPerChArray(const FILTER_perCH_WORKBENCH& record) { m_records.Add(record); }
  // The list's copy of a record (an index outside raises CInvalidArgException).
  FILTER_perCH_WORKBENCH& RecordAt(int index) { return m_records.ElementAt(index); }
  int GetNumRecords() const { return static_cast<int>(m_records.GetSize()); }

  // The type cell of a record: "---" for a channel not displayed, else the trace type's name.
  static CString TypeText(const FILTER_perCH_WORKBENCH& record);
  // A row's six cells: the empty per-channel cell, the label, the type and the three texts given.
  static CString RowText(const FILTER_perCH_WORKBENCH& record, const CString& lf, const CString& hf,
                         const CString& notch);

 protected:
  // Rows of the records get controls, enabled on a ticked row; edits go to the list's copy of the record.
  bool HasControls(int row) const override { return row >= 0 && row < m_numChannels; }
  FilterRowChoice ChoiceAt(int row) override;
  void StoreNotch(int row, int notch) override;
  void StoreFilter(int row, bool low, const CString* name) override;

 private:
  // The row's text from its record after an edit.
  void RebuildRow(int row, const FILTER_perCH_WORKBENCH& record);

  CArray<FILTER_perCH_WORKBENCH> m_records;
  int m_numChannels = 0;
};

class CFilterPerChanDlg : public CFilterChoiceDlg {
 public:
  // The first numChannels (at most 129) labels and trace types of the view's channels, and the per-type
  // low-frequency names, high-frequency names and notch flags (types 0 to 31 taken).
  CFilterPerChanDlg(CWnd* parent, const CString* labels, const UINT* types, const CString* lfPerType,
                    const CString* hfPerType, const int* notchPerType, int numChannels);

  // Appends a stored choice; before GenerateFilterPerChArray.
  void AddFilterPerChanSetting(const FILTER_perCH_WORKBENCH& setting) { FilterPerChSettings.Add(setting); }
  // One record per channel in display order, then one per stored choice of no displayed channel; the
  // list gets a copy of each.
  void GenerateFilterPerChArray();
  // A copy of a result record; an index outside raises CInvalidArgException.
  FILTER_perCH_WORKBENCH GetFilterPerChArrayAt(int index) const { return FilterPerChArray.GetAt(index); }

  CArray<FILTER_perCH_WORKBENCH> FilterPerChArray;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // A row for every record but those of the excluded types, ticked when the record has PerChan set.
  void FilterListSetup();
  afx_msg void OnSelchangeList() { SelectionChanged(m_list); }
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()

 protected:
  CArray<FILTER_perCH_WORKBENCH> FilterPerChSettings;
  CFilterPerChanList m_list;

 private:
  CString m_labels[kFilterMaxChannels];
  UINT m_types[kFilterMaxChannels] = {};
  int m_numChannels = 0;
  CString m_lfPerType[kFilterTraceTypes];
  CString m_hfPerType[kFilterTraceTypes];
  int m_notchPerType[kFilterTraceTypes] = {};
};
