// What the per-channel and per-type choice lists have in common, over the list box class each derives from:
// the columns with their roles, the tab-separated text of every row, the item data of the rows and the
// dialog that owns the list.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/coll_ob.h"
#include "workbench/display/filterchoice.h"
#include "workbench/framework/workbenchmodule.h"

// Every row's item data: the index of what the row shows (the record of the per-channel list, the trace
// type of the per-type list) and whether it is drawn in bold (a displayed channel, a present type).
struct FilterRowData {
  int32_t index = 0;
  int32_t bold = 0;
};

template <class BASE>
class CFilterChoiceList : public BASE {
 public:
  explicit CFilterChoiceList(int roles) : m_columns(roles) {}

  // Appends a column; an existing window lays its header out again.
  void AddColumn(LPCSTR title, int width, int style) {
    m_columns.Add(title, width, style);
    LayOutFrameAgain(this);
  }
  int GetNumColumns() const { return m_columns.Count(); }
  const CFilterColumns::Column& ColumnAt(int i) const { return m_columns.At(i); }
  // The tab-separated cells of a row; the array grows as needed.
  void SetTextAt(int row, LPCSTR text) {
    if (row >= 0) m_rowTexts.SetAtGrow(row, text);
  }
  CString GetTextAt(int row) const { return row >= 0 && row < m_rowTexts.GetSize() ? m_rowTexts[row] : CString(); }
  // Adds a row with its text and item data (owned by the list object, so it outlives the window); its index.
  int AddRow(LPCSTR text, FilterRowData data) {
    const int row = this->InsertString(this->GetCount(), "");
    if (row < 0) return row;
    SetTextAt(row, text);
    m_rowData.push_back(std::make_unique<FilterRowData>(data));
    this->SetItemDataPtr(row, m_rowData.back().get());
    return row;
  }
  // The item data of a row; {0, 0} for a row without.
  FilterRowData RowDataAt(int row) const {
    const auto* data = static_cast<const FilterRowData*>(this->GetItemDataPtr(row));
    return data && data != reinterpret_cast<const void*>(-1) ? *data : FilterRowData();
  }
  void SetParent(CWnd* dialog) { m_pParentDlg = dialog; }
  // Forgets the columns and row texts, frees every row's item data and empties the list box.
  void RemoveAll() {
    m_columns.Clear();
    RemoveRows();
  }
  // Forgets the row texts, frees every row's item data and empties the list box.
  void RemoveRows() {
    m_rowTexts.RemoveAll();
    if (this->GetSafeHwnd()) this->ResetContent();
    m_rowData.clear();
  }

 protected:
  // Every role absent.
  void InitColumnParameters() { m_columns.InitRoles(); }
  void AddRoleColumn(int role, UINT titleId, int width) {
    m_columns.AddRole(role, KvtLoadString(titleId), width);
    LayOutFrameAgain(this);
  }

  CFilterColumns m_columns;
  CStringArray m_rowTexts;
  CWnd* m_pParentDlg = nullptr;

 private:
  std::vector<std::unique_ptr<FilterRowData>> m_rowData;
};
