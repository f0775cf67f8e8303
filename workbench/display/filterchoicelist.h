// What the per-channel and per-type choice lists have in common, over the list box class each derives from:
// the columns with their roles, the tab-separated text of every row, the item data of the rows, the header
// of column titles in the non-client area, the drawing of the rows and the in-place controls (two drop-down
// lists of filters and the notch box) over the selected row. What differs between the two is told by their
// FilterListLook and the few operations each list defines for its rows.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "workbench/display/filterchoice.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/reccheck.h"
#include "workbench/recording/reccombobox.h"

// Every row's item data: the index of what the row shows (the record of the per-channel list, the trace
// type of the per-type list) and whether it is drawn in bold (a displayed channel, a present type).
struct FilterRowData {
  int32_t index = 0;
  int32_t bold = 0;
};

// A row's choice as its in-place controls show it.
struct FilterRowChoice {
  CString lf;
  CString hf;
  int notch = 0;
  BOOL enabled = TRUE;
};

template <class BASE>
class CFilterChoiceList : public BASE {
 public:
  // The filter set's types offered by the two drop-down lists: high-pass for LF, low-pass for HF.
  static constexpr UINT kHighPass = 2;
  static constexpr UINT kLowPass = 1;
  static constexpr int kDropDownHeight = 100;

  CFilterChoiceList(int roles, const FilterListLook& look) : m_columns(roles), m_look(look) {}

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
    m_textEnds.clear();
    if (this->GetSafeHwnd()) this->ResetContent();
    m_rowData.clear();
  }

  // The in-place controls for the row (none for -1).
  void OnSelChange(int row) { PrepareControlsAt(row); }
  // Destroys the three in-place controls.
  void ClearControls() {
    for (CWnd* control : {static_cast<CWnd*>(m_notch.get()), static_cast<CWnd*>(m_lf.get()), static_cast<CWnd*>(m_hf.get())})
      if (control && control->GetSafeHwnd()) control->DestroyWindow();
    m_notch.reset();
    m_lf.reset();
    m_hf.reset();
  }

  // What the drawing measured: the header's height, the column unit, the columns' left edges in a row.
  int GetHeaderHeight() const { return m_headerHeight; }
  int GetUnit() const { return m_unit; }
  int GetNumColumnLefts() const { return static_cast<int>(m_columnLefts.size()); }
  int GetColumnLeft(int column) const { return m_columnLefts[static_cast<size_t>(column)]; }

  // Draws the row's cells (a selected row only those its look keeps), records the column positions and the
  // row's text end, and selects row 0 with its controls when no row is selected.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    const int row = static_cast<int>(item->itemID);
    if (row < 0 || row >= this->GetCount() || !item->hDC) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const CRect rect(item->rcItem);
    if (m_unit <= 0) m_unit = FilterColumnUnit(this);
    CFont& font = RowFont(RowDataAt(row).bold != 0);
    CFont* oldFont = dc->SelectObject(&font);
    dc->GetTextMetrics(&m_metrics);
    const COLORREF oldText = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    std::vector<int> lefts;
    for (int i = 0, x = rect.left; i < m_columns.Count(); ++i) {
      lefts.push_back(x);
      x += (m_columns.At(i).width + m_look.cellStep) * m_unit;
    }
    if (m_columns.Has(m_look.notchRole)) {
      CRect fill = rect;
      if (selected) fill.right = lefts[static_cast<size_t>(m_columns.IndexOf(m_look.notchRole))];
      CBrush brush(back);
      dc->FillRect(&fill, &brush);
    }
    if (static_cast<int>(m_columnLefts.size()) < m_columns.Count()) m_columnLefts = lefts;

    const CString text = GetTextAt(row);
    int textEnd = -1;
    for (int i = 0, start = 0; i < m_columns.Count(); ++i) {
      const int tab = text.Find('\t', start);
      const CString cell = tab < 0 ? text.Mid(start) : text.Mid(start, tab - start);
      start = tab < 0 ? text.GetLength() : tab + 1;
      const int left = lefts[static_cast<size_t>(i)];
      if (!cell.IsEmpty()) textEnd = left + dc->GetTextExtent(cell).cx + m_metrics.tmAveCharWidth;
      if (selected && !DrawnWhenSelected(i)) continue;
      CRect box(left, rect.top, left + m_columns.At(i).width * m_unit, rect.bottom);
      dc->DrawText(cell, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (textEnd >= 0) m_textEnds[row] = textEnd;
    int extent = 0;
    for (const auto& [r, end] : m_textEnds) extent = std::max(extent, end);
    if (extent != this->GetHorizontalExtent()) this->SetHorizontalExtent(extent);

    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldFont);
    if (this->GetCurSel() < 0) {
      this->SetCurSel(0);
      PrepareControlsAt(0);
    } else if (HasAnyControl() && this->GetTopIndex() != m_controlsTop && !m_replacePosted) {
      // The list scrolled under its controls (the user's scroll bar or wheel): they follow their row once
      // the drawing is done.
      m_replacePosted = this->PostMessage(kReplaceControls) != FALSE;
    }
  }

 protected:
  // Every role absent.
  void InitColumnParameters() { m_columns.InitRoles(); }
  void AddRoleColumn(int role, UINT titleId, int width) {
    m_columns.AddRole(role, KvtLoadString(titleId), width);
    LayOutFrameAgain(this);
  }

  // What each list knows of its rows: whether the row gets in-place controls, the choice they show, and
  // storing an edit (a filter name, null when the drop-down has no selection) with the row's new text.
  virtual bool HasControls(int row) const = 0;
  virtual FilterRowChoice ChoiceAt(int row) = 0;
  virtual void StoreNotch(int row, int notch) = 0;
  virtual void StoreFilter(int row, bool low, const CString* name) = 0;

  // The controls over the row, made again; none for a row without.
  void PrepareControlsAt(int row) {
    ClearControls();
    m_controlsTop = this->GetTopIndex();
    if (!HasControls(row) || row >= this->GetCount()) return;
    KVT_ASSERT(GetNumColumnLefts() == m_columns.Count() && m_columns.Count() > 0, m_look.unit);
    if (GetNumColumnLefts() != m_columns.Count() || m_columns.Count() == 0) return;
    CRect rect;
    this->GetItemRect(row, &rect);
    const FilterRowChoice choice = ChoiceAt(row);
    m_controlFont.DeleteObject();
    LOGFONT logFont = FilterRowFont(false);
    if (CFont* font = this->GetFont()) font->GetLogFont(&logFont);
    logFont.lfHeight = m_look.controlFontHeight;
    logFont.lfWidth = m_look.controlFontWidth;
    m_controlFont.CreateFontIndirect(&logFont);
    const auto columnEnd = [&](int column) {
      return column + 1 < m_columns.Count() ? rect.left + GetColumnLeft(column + 1) : rect.right;
    };
    const auto makeBox = [&](std::unique_ptr<CRecComboBox>& box, int role, UINT id, UINT filterType,
                             const CString& name) {
      if (!m_columns.Has(role)) return;
      const int column = m_columns.IndexOf(role);
      box = std::make_unique<CRecComboBox>(this, m_metrics);
      const CRect place(rect.left + GetColumnLeft(column), rect.top, columnEnd(column), rect.top + kDropDownHeight);
      if (!box->Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                       place, this, id)) {
        box.reset();
        return;
      }
      box->SetFont(&m_controlFont);
      FillFilterChoices(*box, filterType);
      box->SetItemHeight(-1, static_cast<UINT>(std::max(rect.Height() - 3, 1)));
      box->SetItemHeight(0, static_cast<UINT>(std::max(rect.Height() - 3, 1)));
      const int found = box->FindStringExact(-1, name);
      box->SetCurSel(found < 0 ? 0 : found);
      box->EnableWindow(choice.enabled);
      box->ShowWindow(SW_SHOW);
    };
    makeBox(m_lf, m_look.lfRole, m_look.lfId, kHighPass, choice.lf);
    makeBox(m_hf, m_look.hfRole, m_look.hfId, kLowPass, choice.hf);
    if (m_columns.Has(m_look.notchRole)) {
      m_notch = std::make_unique<CRecCheck>(this);
      const CRect place(rect.left + GetColumnLeft(m_columns.IndexOf(m_look.notchRole)), rect.top, rect.right, rect.bottom);
      if (m_notch->Create("", WS_CHILD | WS_BORDER | WS_TABSTOP | BS_AUTOCHECKBOX, place, this, m_look.notchId)) {
        m_notch->SetCheck(choice.notch ? 1 : 0);
        m_notch->EnableWindow(choice.enabled);
        m_notch->ShowWindow(SW_SHOW);
      } else {
        m_notch.reset();
      }
    }
    this->SetFocus();
    this->Invalidate();
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_NCCALCSIZE: {
        if (m_headerHeight == 0) m_headerHeight = FilterHeaderHeight(this);
        reinterpret_cast<RECT*>(lParam)->top += m_headerHeight;
        return BASE::WindowProc(message, wParam, lParam);
      }
      case WM_NCPAINT: {
        const LRESULT result = BASE::WindowProc(message, wParam, lParam);
        PaintFilterHeader(this, m_columns, m_headerHeight, m_look, &m_unit);
        return result;
      }
      case WM_LBUTTONDOWN: {
        // A click never scrolls the list.
        const int top = this->GetTopIndex();
        const LRESULT result = BASE::WindowProc(message, wParam, lParam);
        this->SetTopIndex(top);
        return result;
      }
      case kReplaceControls:
        m_replacePosted = false;
        if (HasAnyControl()) PrepareControlsAt(this->GetCurSel());
        return 0;
      case WM_VSCROLL: {
        const LRESULT result = BASE::WindowProc(message, wParam, lParam);
        PrepareControlsAt(this->GetCurSel());
        return result;
      }
      case WM_COMMAND:
        if (OnControlEdit(LOWORD(wParam), HIWORD(wParam))) return 0;
        break;
      case WM_DESTROY:
        ClearControls();
        break;
      default:
        break;
    }
    return BASE::WindowProc(message, wParam, lParam);
  }

  CFilterColumns m_columns;
  CStringArray m_rowTexts;
  CWnd* m_pParentDlg = nullptr;

 private:
  // Posted to the list itself when it scrolled under its in-place controls.
  static constexpr UINT kReplaceControls = WM_APP + 0x143;

  bool HasAnyControl() const { return m_notch || m_lf || m_hf; }
  // The edits of the in-place controls; false for other commands.
  bool OnControlEdit(UINT id, UINT code) {
    const bool notch = id == m_look.notchId && code == BN_CLICKED;
    const bool low = id == m_look.lfId && code == CBN_SELCHANGE;
    const bool high = id == m_look.hfId && code == CBN_SELCHANGE;
    if (!notch && !low && !high) return false;
    const int row = this->GetCurSel();
    KVT_ASSERT(row >= 0, m_look.unit);
    if (row < 0) return true;
    if (notch) {
      StoreNotch(row, m_notch && m_notch->GetCheck() ? 1 : 0);
    } else {
      CRecComboBox* box = (low ? m_lf : m_hf).get();
      const int selected = box ? box->GetCurSel() : -1;
      CString name;
      if (selected >= 0) box->GetLBText(selected, name);
      StoreFilter(row, low, selected >= 0 ? &name : nullptr);
    }
    this->Invalidate();
    return true;
  }
  bool DrawnWhenSelected(int column) const {
    for (int role = 0; role < 32; ++role)
      if ((m_look.selectedRoles & (1u << role)) && m_columns.Has(role) && m_columns.IndexOf(role) == column) return true;
    return false;
  }
  CFont& RowFont(bool bold) {
    CFont& font = bold ? m_boldFont : m_plainFont;
    if (!font.GetSafeHandle()) {
      const LOGFONT logFont = FilterRowFont(bold);
      font.CreateFontIndirect(&logFont);
    }
    return font;
  }

  FilterListLook m_look;
  std::vector<std::unique_ptr<FilterRowData>> m_rowData;
  int m_headerHeight = 0;
  int m_unit = 0;
  TEXTMETRIC m_metrics{};
  std::vector<int> m_columnLefts;
  std::map<int, int> m_textEnds;  // by row
  CFont m_plainFont;
  CFont m_boldFont;
  // The in-place controls and their font, which lives as long as they do.
  CFont m_controlFont;
  std::unique_ptr<CRecCheck> m_notch;
  std::unique_ptr<CRecComboBox> m_lf;
  std::unique_ptr<CRecComboBox> m_hf;
  int m_controlsTop = 0;  // the top row when the controls were placed
  bool m_replacePosted = false;
};
