/*
 * Manages a set of named filters and the items of each, with frequency, class, order and cut-off.
 * The changes are made in a working copy, which OnOK assigns to the caller's set; closing the
 * dialog in another way drops it. The position in the filter combo box is the filter's index in
 * the working set, and the row in the list is the item's index in the filter. Handlers therefore
 * change the data and the control together, and they look up the chosen filter afresh through
 * Chosen.
 */
#include "workbench/display/filtersdlg.h"

#include <cstdlib>
#include <utility>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/module.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filtersettingsdlg.h"
#include "workbench/display/frqresponsedlg.h"
#include "workbench/display/gcvttext.h"
#include "workbench/display/newfilterdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_COLUMN_FREQ = 60230;  // then "Filter", "Best." and "Cut 1"
constexpr UINT IDS_NOT_ADDED = 60234;
constexpr UINT IDS_NOT_REPLACED = 60235;
constexpr UINT IDS_ADDING = 60236;
constexpr UINT IDS_EDITING = 60237;
constexpr UINT IDS_NAME_TAKEN = 60238;
constexpr UINT IDS_DELETE_ITEM = 60239;
constexpr UINT IDS_DELETING = 60240;
constexpr UINT IDS_NEW_FILTER = 60241;
constexpr UINT IDS_REMOVE_FILTER = 60242;
// Type codes that need a cut-off rule of their own; the other types share the remaining branch in
// Values and OnEdit.
constexpr UINT kFiltersDlgLowPass = 1, kHighPass = 2;

// A cut-off text ends two digits behind its decimal point.
CString CutDecimals(const CString& text) {
  // Cuts without rounding: "0.159" becomes "0.15", while "70.5" and a text without a point stay
  // whole.
  const int point = text.Find('.');
  return point >= 0 && text.GetLength() > point + 3 ? text.Left(point + 3) : text;
}

CString Number(UINT value) {
  CString text;
  // Zero stands for "not set" and gives an empty cell.
  if (value) text.Format("%u", value);
  return text;
}

CString TypeName(const CFilter& filter) { return KvtGetFilterTypeName(filter.GetFilterType()); }

// The row of item i: frequency, class, order and cut-off, each followed by a tab.
CString RowText(const CFilter& filter, UINT i) {
  const UINT filterClass = filter.GetFilterClass(i);
  // A low pass keeps its edge in cut-off 2 and the other types keep theirs in cut-off 1, matching
  // what Values stores.
  const float cut = filter.GetFilterType() == kFiltersDlgLowPass ? filter.GetFilterCut2(i) : filter.GetFilterCut1(i);
  return Number(filter.GetTraceFreq(i)) + "\t" +
         (filterClass == 1 || filterClass == 2 ? CString(KvtGetFilterClassName(filterClass)) : CString()) + "\t" +
         Number(filter.GetFilterOrder(i)) + "\t" + CutDecimals(GcvtText(cut, 5)) +
         "\t";
}

// The row of an item as the item dialog gave it, the cut-off as typed.
CString RowText(const CFilterSettingsDlg& dlg) {
  return dlg.m_strFrequency + "\t" + dlg.m_strClass + "\t" + dlg.m_strOrder + "\t" + CutDecimals(dlg.m_strCutOffText) + "\t";
}

// What the item dialog gave, as the filter stores it.
struct ItemValues {
  UINT frequency;
  UINT filterClass;
  UINT order;
  float cut1;
  float cut2;
};

// Turns the item dialog's texts into numbers. The class and the type are recognised by their
// display names, so these must come from the same name functions that filled the dialog. A class
// text that matches neither name gives 0, and so does a frequency or order that does not start
// with a number.
ItemValues Values(const CFilterSettingsDlg& dlg) {
  ItemValues v{};
  v.frequency = static_cast<UINT>(std::atoi(dlg.m_strFrequency));
  v.order = static_cast<UINT>(std::atoi(dlg.m_strOrder));
  v.filterClass = dlg.m_strClass == KvtGetFilterClassName(1) ? 1 : dlg.m_strClass == KvtGetFilterClassName(2) ? 2 : 0;
  const float cut = dlg.m_fCutOff;
  // The single cut-off typed becomes a pair. A low pass at 70 is stored as 0 and 70, a high pass
  // at 0.5 with frequency 200 as 0.5 and 100, and another type at 50 as 50 and 51.
  if (dlg.m_strType == KvtGetFilterTypeName(kFiltersDlgLowPass)) {
    v.cut1 = 0;
    v.cut2 = cut;
  } else if (dlg.m_strType == KvtGetFilterTypeName(kHighPass)) {
    v.cut1 = cut;
    v.cut2 = static_cast<float>(static_cast<double>(v.frequency) / 2.0);
  } else {
    v.cut1 = cut;
    v.cut2 = static_cast<float>(static_cast<double>(cut) + 1.0);
  }
  return v;
}
}  // namespace

BEGIN_MESSAGE_MAP(CFilterItemList, CListBoxEx)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CFilterItemList::OnSetFocus(CWnd* pOldWnd) {
  // The base handler runs first, then the owner brings its item buttons in line with the current
  // selection. The owner pointer is used unchecked, so the list must be built with a dialog that
  // outlives it.
  CListBoxEx::OnSetFocus(pOldWnd);
  m_pOwner->OnSetFocusSettings();
}

BEGIN_MESSAGE_MAP(CFiltersDlg, CDialog)
  ON_CBN_SELENDOK(IDC_FILTERS_NAME, OnSelEndOkFilters)
  ON_LBN_SELCHANGE(IDC_FILTERS_SETTINGS, OnSelChangeSettings)
  ON_LBN_DBLCLK(IDC_FILTERS_SETTINGS, OnDblClklbSettings)
  ON_BN_CLICKED(IDC_FILTERS_NEW, OnNew)
  ON_BN_CLICKED(IDC_FILTERS_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_FILTERS_ADD, OnAdd)
  ON_BN_CLICKED(IDC_FILTERS_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_FILTERS_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_FILTERS_FREQRESPONSE, OnFreqResponse)
  ON_BN_CLICKED(IDC_FILTERS_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFiltersDlg::CFiltersDlg(CFilterSet* filterSet, unsigned baseFrequency, CWnd* parent, int edit)
    : CDialog(IDD, parent),
      m_pFilterSet(filterSet),
      m_pWorkSet(new CFilterSet),
      m_nBaseFrequency(baseFrequency),
      m_bEdit(edit),
      m_lbSettings(this) {
  *m_pWorkSet = *m_pFilterSet;
}

// The dialog owns the working set alone. The caller's set is not deleted here and must exist until
// OnOK has written to it.
CFiltersDlg::~CFiltersDlg() { delete m_pWorkSet; }

void CFiltersDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILTERS_NAME, m_cbFilters);
  // Attaching the control to m_lbSettings is what lets CFilterItemList see the list's focus
  // messages.
  DDX_Control(pDX, IDC_FILTERS_SETTINGS, m_lbSettings);
}

void CFiltersDlg::Enable(int id, BOOL enable) {
  // An id without a control in the dialog is passed over.
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void CFiltersDlg::EnableItemButtons(BOOL enable) {
  for (int id : {IDC_FILTERS_EDIT, IDC_FILTERS_DELETE, IDC_FILTERS_FREQRESPONSE}) Enable(id, enable);
}

BOOL CFiltersDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The four titles are read from consecutive string ids, so these have to stay together and in
  // column order.
  for (UINT title = 0; title < 4; ++title) m_lbSettings.AddColumn(KvtLoadString(IDS_COLUMN_FREQ + title), 25, 9);
  Enable(IDC_FILTERS_ADD, FALSE);
  EnableItemButtons(FALSE);
  // Without m_bEdit the dialog is for viewing: OK is disabled too, so the working copy is not
  // taken over.
  if (!m_bEdit)
    for (int id : {IDC_FILTERS_NEW, IDC_FILTERS_REMOVE, IDOK, IDC_FILTERS_HELP}) Enable(id, FALSE);
  if (m_pWorkSet->GetNumFilters() > 0) {
    Enable(IDC_FILTERS_ADD, m_bEdit != 0);
    // The names go in by set index. The combo box must keep this order and not sort, or Chosen
    // would return the wrong filter.
    for (UINT i = 0; i < m_pWorkSet->GetNumFilters(); ++i) m_cbFilters.AddString((*m_pWorkSet)[i].GetName());
    m_cbFilters.SetCurSel(0);
    // Selecting by code sends no notification, so the first filter's items are shown by a direct
    // call.
    ShowFilter((*m_pWorkSet)[0]);
  }
  return TRUE;
}

// Gives null when nothing is selected or the position lies outside the working set, and callers
// have to test for it.
CFilter* CFiltersDlg::Chosen() {
  const int at = m_cbFilters.GetCurSel();
  return at >= 0 && static_cast<UINT>(at) < m_pWorkSet->GetNumFilters() ? &(*m_pWorkSet)[static_cast<UINT>(at)]
                                                                       : nullptr;
}

void CFiltersDlg::ShowFilter(const CFilter& filter) {
  SetDlgItemText(IDC_FILTERS_TYPE, TypeName(filter));
  // Rows are appended to what the list holds, so a caller switching filters empties it first.
  // InsertString with -1 adds at the end without sorting, which keeps row i on item i.
  for (UINT i = 0; i < filter.GetNumItems(); ++i) m_lbSettings.InsertString(-1, RowText(filter, i));
}

void CFiltersDlg::OnSelEndOkFilters() {
  // Emptying the list drops its selection, so the buttons that act on a selected item go off with
  // it.
  EnableItemButtons(FALSE);
  m_lbSettings.ResetContent();
  if (const CFilter* filter = Chosen()) ShowFilter(*filter);
}

void CFiltersDlg::OnSelChangeSettings() { EnableItemButtons(m_bEdit != 0); }

// Unlike a selection change, gaining the focus does not prove that a row is selected, so this is
// checked as well.
void CFiltersDlg::OnSetFocusSettings() { EnableItemButtons(m_lbSettings.GetCurSel() >= 0 && m_bEdit); }

void CFiltersDlg::OnDblClklbSettings() { OnEdit(); }

void CFiltersDlg::OnAdd() {
  CFilter* filter = Chosen();
  if (!filter) return;
  CFilterSettingsDlg dlg(m_nBaseFrequency, TypeName(*filter), filter->GetName(), this);
  dlg.m_bAdd = 1;
  if (dlg.DoModal() != IDOK) return;
  const ItemValues v = Values(dlg);
  // The filter takes the item before the list shows it. If Add refuses, no row appears and the
  // rows still match the items.
  if (!filter->Add(v.frequency, 0, "", v.filterClass, v.order, v.cut1, v.cut2)) {
    MessageBox(KvtLoadString(IDS_NOT_ADDED), KvtLoadString(IDS_ADDING), MB_OK);
    return;
  }
  m_lbSettings.InsertString(-1, RowText(dlg));
}

void CFiltersDlg::OnEdit() {
  CFilter* filter = Chosen();
  const int row = m_lbSettings.GetCurSel();
  // The row is used as an item index below, so a missing selection or a row beyond the items ends
  // the edit here.
  if (!filter || row < 0 || static_cast<UINT>(row) >= filter->GetNumItems()) return;
  const UINT item = static_cast<UINT>(row);
  CFilterSettingsDlg dlg(m_nBaseFrequency, TypeName(*filter), filter->GetName(), this);
  dlg.m_bEdit = 1;
  const UINT filterClass = filter->GetFilterClass(item);
  dlg.m_strClass = KvtGetFilterClassName(filterClass);
  const UINT type = filter->GetFilterType();
  if (type == kFiltersDlgLowPass) {
    // Types other than 1 to 4 are reported, and cut-off 1 is the value read for them.
    dlg.m_fCutOff = filter->GetFilterCut2(item);
  } else {
    if (type < 2 || type > 4) {
      KvtDumpStack();
      KvtAssert(nullptr, "DLGFLTR", 175);
    }
    dlg.m_fCutOff = filter->GetFilterCut1(item);
  }
  dlg.m_strFrequency.Format("%u", filter->GetTraceFreq(item));
  const UINT order = filter->GetFilterOrder(item);
  // The order is offered only if it fits the class: 1 to 10 for class 1, 1 to 64 for class 2. An
  // order of 12 in class 1 leaves the dialog's own initial text in place.
  if ((filterClass == 1 && order >= 1 && order <= 10) || (filterClass == 2 && order >= 1 && order <= 64))
    dlg.m_strOrder.Format("%u", order);
  if (dlg.DoModal() != IDOK) return;
  const ItemValues v = Values(dlg);
  if (!filter->Replace(item, v.frequency, 0, "", v.filterClass, v.order, v.cut1, v.cut2)) {
    MessageBox(KvtLoadString(IDS_NOT_REPLACED), KvtLoadString(IDS_EDITING), MB_OK);
    return;
  }
  // A list box cannot change a row's text, so the row is deleted and inserted again at the same
  // index. This loses the selection, hence the item buttons are disabled afterwards.
  m_lbSettings.DeleteString(item);
  m_lbSettings.InsertString(row, RowText(dlg));
  EnableItemButtons(FALSE);
  // The Edit button may have held the focus and is now disabled; a disabled window gets no
  // keyboard input, so the focus moves to OK.
  GotoDlgCtrl(GetDlgItem(IDOK));
}

void CFiltersDlg::OnDelete() {
  CFilter* filter = Chosen();
  if (!filter) return;
  if (MessageBox(KvtLoadString(IDS_DELETE_ITEM), KvtLoadString(IDS_DELETING), MB_OKCANCEL) != IDOK) return;
  const int row = m_lbSettings.GetCurSel();
  // The selection is read after the question has been answered and checked before both the item
  // and its row are deleted under the same index.
  if (row < 0 || static_cast<UINT>(row) >= filter->GetNumItems()) return;
  filter->Delete(static_cast<UINT>(row));
  m_lbSettings.DeleteString(static_cast<UINT>(row));
  // The focus leaves the Delete button before that button is disabled.
  GotoDlgCtrl(GetDlgItem(IDOK));
  EnableItemButtons(FALSE);
}

void CFiltersDlg::OnNew() {
  CString name;
  // Asks again as long as the name is taken, offering the name typed last. Cancelling or leaving
  // the name empty ends the loop without a new filter.
  for (;;) {
    CNewFilterDlg dlg(this, KvtLoadString(IDS_NEW_FILTER), "", name, CNewFilterDlg::kMaxName);
    if (dlg.DoModal() != IDOK) break;
    name = dlg.GetValue();
    if (name.IsEmpty()) break;
    bool taken = false;
    for (int i = 0; i < m_cbFilters.GetCount() && !taken; ++i) {
      CString existing;
      m_cbFilters.GetLBText(i, existing);
      // Case is ignored, so "Alpha" is refused when "ALPHA" exists.
      taken = existing.CompareNoCase(name) == 0;
    }
    if (taken) {
      AfxMessageBox(KvtLoadString(IDS_NAME_TAKEN));
      continue;
    }
    m_strNewFilterType = dlg.GetFilterType();
    CFilter* filter = m_pWorkSet->AddNew();
    filter->SetName(name);
    WORD type = 0;
    // Looks for the type code from 4 down to 1 by its display name and stops at the first match; a
    // text that matches none leaves type 0.
    for (WORD t = 4; t >= 1 && !type; --t)
      if (m_strNewFilterType.CompareNoCase(KvtGetFilterTypeName(t)) == 0) type = t;
    filter->SetFilterType(type);
    // The new name is selected at the position AddString returns, which must equal the new
    // filter's index in the working set.
    m_cbFilters.SetCurSel(m_cbFilters.AddString(name));
    SetDlgItemText(IDC_FILTERS_TYPE, TypeName(*filter));
    m_lbSettings.ResetContent();
    // m_bEdit needs no test, as the New button is disabled without it.
    Enable(IDC_FILTERS_ADD, TRUE);
    break;
  }
  // Also reached after a cancel: a row still selected keeps its buttons enabled, while the emptied
  // list of a new filter has them disabled.
  OnSetFocusSettings();
}

void CFiltersDlg::OnRemove() {
  const CFilter* filter = Chosen();
  if (!filter) return;
  CString question;
  // The loaded string serves as the format and has to hold exactly one string placeholder for the
  // filter's name.
  question.Format(KvtLoadString(IDS_REMOVE_FILTER), filter->GetName().GetString());
  if (AfxMessageBox(question, MB_YESNO) == IDNO) return;
  // The position is taken before the combo entry is deleted, since that clears the selection and
  // the working set still needs the index.
  const int at = m_cbFilters.GetCurSel();
  m_cbFilters.DeleteString(static_cast<UINT>(at));
  m_pWorkSet->DeleteAt(static_cast<UINT>(at));
  m_cbFilters.SetCurSel(0);
  Enable(IDC_FILTERS_ADD, m_cbFilters.GetCount() > 0);
  // Called directly because SetCurSel sends no notification. After the last filter has gone Chosen
  // gives null, and the list just stays empty.
  OnSelEndOkFilters();
}

void CFiltersDlg::OnFreqResponse() {
  const CFilter* filter = Chosen();
  const int row = m_lbSettings.GetCurSel();
  if (!filter || row < 0 || static_cast<UINT>(row) >= filter->GetNumItems()) return;
  const UINT item = static_cast<UINT>(row);
  const UINT filterClass = filter->GetFilterClass(item);
  const UINT type = filter->GetFilterType();
  // The response is shown for classes 1 and 2 and types 1 to 4; for other values the button does
  // nothing.
  if (filterClass != 1 && filterClass != 2) return;
  if (type < 1 || type > 4) return;
  const CString className = filterClass == 1 ? "IIR" : "FIR";
  const CString typeName = KvtGetFilterTypeName(type);
  float cut1 = filter->GetFilterCut1(item);
  float cut2 = filter->GetFilterCut2(item);
  // The response window takes a low pass's edge in cut-off 1.
  if (typeName.CompareNoCase(KvtGetFilterTypeName(kFiltersDlgLowPass)) == 0) std::swap(cut1, cut2);
  CFrqResponseDlg dlg(className, typeName, filter->GetFilterOrder(item), filter->GetTraceFreq(item), cut1, cut2, this);
  dlg.DoModal();
}

void CFiltersDlg::OnOK() {
  *m_pFilterSet = *m_pWorkSet;
  // Has to follow the assignment, so that it works on the new contents, and comes before the base
  // call that closes the dialog.
  m_pFilterSet->Update();
  CDialog::OnOK();
}

void CFiltersDlg::OnHelpbutton() { HelpFunction(GetModuleHandle("WORKBENCH"), "WORKBENCH_IDD_FILTERS"); }

BOOL CFiltersDlg::OnHelpInfo(HELPINFO*) {
  // TRUE marks the help request as handled even when nothing is shown, in line with the Help
  // button being disabled without m_bEdit.
  if (m_bEdit) OnHelpbutton();
  return TRUE;
}
