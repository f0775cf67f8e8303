/*
 * Lets the reader give single channels their own filters. GenerateFilterPerChArray, which has to
 * run before the dialog opens, merges the stored choices with those of the trace types into
 * records and hands the list a second copy of each under the same index. Opening the dialog adds
 * the columns and then a row per record whose type is not excluded. Edits in the rows change the
 * list's copies, and OnOK carries these and the check boxes back into FilterPerChArray.
 */
#include "workbench/display/filterperchan.h"

#include <algorithm>

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_TITLE_PERCHAN = 60145;
constexpr UINT IDS_FILTER_TITLE_NAME = 60144;
constexpr UINT IDS_FILTER_TITLE_TYPE = 60143;
constexpr UINT IDS_FILTER_TITLE_LF = 60129;
constexpr UINT IDS_FILTER_TITLE_HF = 60128;
constexpr UINT IDS_FILTER_TITLE_NOTCH = 60127;
constexpr UINT IDS_FILTER_DELETE_CHANNEL = 60123;
}  // namespace

IMPLEMENT_DYNAMIC(CFilterPerChanList, CCheckListBox)

namespace {
// The values match FilterListLook by position, so their order must follow its fields. The last one
// keeps only name and type drawn in a selected row, since the in-place controls cover its LF, HF
// and notch cells.
const FilterListLook kPerChanLook{"FilterPerChanList",
                                  1,
                                  0,
                                  2,
                                  13,
                                  11,
                                  IDC_FILTER_PERCHAN_NOTCH,
                                  IDC_FILTER_PERCHAN_LF,
                                  IDC_FILTER_PERCHAN_HF,
                                  CFilterPerChanList::kLFRole,
                                  CFilterPerChanList::kHFRole,
                                  CFilterPerChanList::kNotchRole,
                                  (1u << CFilterPerChanList::kNameRole) | (1u << CFilterPerChanList::kTypeRole)};
}  // namespace

CFilterPerChanList::CFilterPerChanList() : CFilterChoiceList(kRoles, kPerChanLook) { InitColumnParameters(); }

FilterRowChoice CFilterPerChanList::ChoiceAt(int row) {
  // The record is found by the item data, not by the row number: excluded channels get no row, so
  // with record 1 excluded, row 1 shows record 2.
  const FILTER_perCH_WORKBENCH& record = RecordAt(RowDataAt(row).index);
  // The check box alone decides whether the controls are enabled; the record's PerChan is not read
  // here.
  return {record.LFsel, record.HFsel, record.NotchSel, GetCheck(row) ? TRUE : FALSE};
}

void CFilterPerChanList::RebuildRow(int row, const FILTER_perCH_WORKBENCH& record) {
  SetTextAt(row, RowText(record, FilterEditedText(record.LFsel), FilterEditedText(record.HFsel),
                         NotchChoiceText(record.NotchSel)));
}

void CFilterPerChanList::StoreNotch(int row, int notch) {
  FILTER_perCH_WORKBENCH& record = RecordAt(RowDataAt(row).index);
  record.NotchSel = notch;
  RebuildRow(row, record);
}

// A null name, meaning nothing is selected in the drop-down, is stored as "---", the same text its
// first entry gives.
void CFilterPerChanList::StoreFilter(int row, bool low, const CString* name) {
  FILTER_perCH_WORKBENCH& record = RecordAt(RowDataAt(row).index);
  (low ? record.LFsel : record.HFsel) = name ? *name : CString(kFilterNoText);
  RebuildRow(row, record);
}

void CFilterPerChanList::SetPerChanColumn(int width) { AddRoleColumn(kPerChanRole, IDS_FILTER_TITLE_PERCHAN, width); }
void CFilterPerChanList::SetChanNameColumn(int width) { AddRoleColumn(kNameRole, IDS_FILTER_TITLE_NAME, width); }
void CFilterPerChanList::SetChanTypeColumn(int width) { AddRoleColumn(kTypeRole, IDS_FILTER_TITLE_TYPE, width); }
void CFilterPerChanList::SetLFSetColumn(int width) { AddRoleColumn(kLFRole, IDS_FILTER_TITLE_LF, width); }
void CFilterPerChanList::SetHFSetColumn(int width) { AddRoleColumn(kHFRole, IDS_FILTER_TITLE_HF, width); }
void CFilterPerChanList::SetNotchColumn(int width) { AddRoleColumn(kNotchRole, IDS_FILTER_TITLE_NOTCH, width); }

CString CFilterPerChanList::TypeText(const FILTER_perCH_WORKBENCH& record) {
  return record.ChanType == kFilterTypeNotInMontage ? CString(kFilterNoText)
                                                    : CString(KvtGetTraceTypeName(static_cast<UINT>(record.ChanType)));
}

CString CFilterPerChanList::RowText(const FILTER_perCH_WORKBENCH& record, const CString& lf, const CString& hf,
                                    const CString& notch) {
  CString text;
  // Six cells and five tabs, in the order in which OnInitDialog adds the columns, because DrawItem
  // pairs cells and columns by position. The first cell is empty, as the row's check box shows
  // PerChan.
  text.Format("%s\t%s\t%s\t%s\t%s\t%s", "", record.ChanName.GetString(), TypeText(record).GetString(), lf.GetString(),
              hf.GetString(), notch.GetString());
  return text;
}

BEGIN_MESSAGE_MAP(CFilterPerChanDlg, CFilterChoiceDlg)
  ON_LBN_SELCHANGE(IDC_FILTER_PERCHAN_LIST, OnSelchangeList)
  ON_LBN_DBLCLK(IDC_FILTER_PERCHAN_LIST, OnSelchangeList)
  ON_BN_CLICKED(IDC_FILTER_PERCHAN_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_FILTER_PERCHAN_HELP, OnHelp)
END_MESSAGE_MAP()

CFilterPerChanDlg::CFilterPerChanDlg(CWnd* parent, const CString* labels, const UINT* types,
                                     const CString* lfPerType, const CString* hfPerType, const int* notchPerType,
                                     int numChannels)
    : CFilterChoiceDlg(IDD_FILTER_TYPE_DLG2, parent, "WORKBENCH_IDD_FILTER_TYPE_DLG2", IDC_FILTER_PERCHAN_DELETE,
                       IDS_FILTER_DELETE_CHANNEL),
      m_numChannels(std::clamp(numChannels, 0, kFilterMaxChannels)) {
  for (int i = 0; i < m_numChannels; ++i) {
    m_labels[i] = labels[i];
    m_types[i] = types[i];
  }
  // Only entries 0 to 31 are copied; GenerateFilterPerChArray handles type 32 without a table.
  for (int type = 0; type < kFilterTraceTypes - 1; ++type) {
    m_lfPerType[type] = lfPerType[type];
    m_hfPerType[type] = hfPerType[type];
    m_notchPerType[type] = notchPerType[type];
  }
}

void CFilterPerChanDlg::GenerateFilterPerChArray() {
  // Both arrays grow together, so one index names the same channel in both; OnDelete and OnOK
  // depend on it.
  auto append = [this](const FILTER_perCH_WORKBENCH& record) {
    FilterPerChArray.Add(record);
    m_list.AddFilterPerChArray(record);
  };
  for (int ch = 0; ch < m_numChannels; ++ch) {
    const CString& label = m_labels[ch];
    const auto type = static_cast<int32_t>(m_types[ch]);
    const FILTER_perCH_WORKBENCH* stored = nullptr;
    // The first stored choice with the label wins; later ones of the same name are passed over.
    for (INT_PTR i = 0; i < FilterPerChSettings.GetSize() && !stored; ++i)
      if (FilterPerChSettings[i].ChanName == label) stored = &FilterPerChSettings[i];
    // A stored choice goes before that of the trace type. Without one, type 31 takes entry 31 of
    // the per-type tables.
    if (stored)
      append({label, type, 1, stored->LFsel, stored->HFsel, stored->NotchSel, 1});
    else if (m_types[ch] < kFilterTraceTypes - 1)
      append({label, type, 0, m_lfPerType[type], m_hfPerType[type], m_notchPerType[type], 1});
    else  // a type without a per-type choice (PLTH): no filter
      append({label, type, 0, kFilterNone, kFilterNone, 0, 1});
  }
  // Stored choices of channels not displayed follow the displayed ones, so they stay in the result
  // and still get a row.
  for (INT_PTR i = 0; i < FilterPerChSettings.GetSize(); ++i) {
    const FILTER_perCH_WORKBENCH& stored = FilterPerChSettings[i];
    if (std::none_of(m_labels, m_labels + m_numChannels, [&](const CString& l) { return l == stored.ChanName; }))
      append({stored.ChanName, kFilterTypeNotInMontage, 1, stored.LFsel, stored.HFsel, stored.NotchSel, 0});
  }
  m_list.SetNumChannels(static_cast<int>(FilterPerChArray.GetSize()));
}

void CFilterPerChanDlg::DoDataExchange(CDataExchange* pDX) {
  CFilterChoiceDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILTER_PERCHAN_LIST, m_list);
}

BOOL CFilterPerChanDlg::OnInitDialog() {
  // Must run first: its data exchange attaches m_list to the list box, and without a window the
  // header would not be laid out and no row could be inserted.
  CFilterChoiceDlg::OnInitDialog();
  m_list.SetPerChanColumn(11);
  m_list.SetChanNameColumn(13);
  m_list.SetChanTypeColumn(12);
  m_list.SetLFSetColumn(13);
  m_list.SetHFSetColumn(13);
  m_list.SetNotchColumn(9);
  FilterListSetup();
  return TRUE;
}

void CFilterPerChanDlg::FilterListSetup() {
  m_list.RemoveRows();
  m_list.SetParent(this);
  for (INT_PTR i = 0; i < FilterPerChArray.GetSize(); ++i) {
    const FILTER_perCH_WORKBENCH& r = FilterPerChArray[i];
    // A skipped channel still stays in FilterPerChArray and so in the result.
    if (IsFilterExcludedType(r.ChanType)) continue;
    const CString text = CFilterPerChanList::RowText(r, FilterChoiceText(r.LFsel), FilterChoiceText(r.HFsel),
                                                     NotchChoiceText(r.NotchSel));
    const int row = m_list.AddRow(text, {static_cast<int32_t>(i), r.InMontage});
    if (row >= 0) m_list.SetCheck(row, r.PerChan ? 1 : 0);
  }
  // Controls cannot be placed yet, as the column positions are recorded only when a row is drawn.
  // The first DrawItem that finds no selection selects row 0 and makes them.
  m_list.SetCurSel(-1);
  m_list.OnSelChange(-1);
}


void CFilterPerChanDlg::OnDelete() {
  const int row = ConfirmDelete(m_list);
  if (row >= 0) {
    const int index = m_list.RowDataAt(row).index;
    FILTER_perCH_WORKBENCH& copy = m_list.RecordAt(index);
    m_list.SetTextAt(row, CFilterPerChanList::RowText(copy, kFilterNoText, kFilterNoText, kFilterNoText));
    m_list.SetCheck(row, 0);
    // Both copies are cleared but kept, since removing one would shift the indices held by the
    // other rows.
    for (FILTER_perCH_WORKBENCH* r : {&copy, &FilterPerChArray.ElementAt(index)}) {
      r->PerChan = 0;
      r->LFsel = kFilterNoText;
      r->HFsel = kFilterNoText;
      r->NotchSel = 0;
    }
  }
  DeleteDone(m_list, row >= 0);
}

void CFilterPerChanDlg::OnOK() {
  for (int i = 0; i < m_list.GetNumRecords() && i < FilterPerChArray.GetSize(); ++i) {
    const FILTER_perCH_WORKBENCH& copy = m_list.RecordAt(i);
    FILTER_perCH_WORKBENCH& result = FilterPerChArray.ElementAt(i);
    result.LFsel = copy.LFsel;
    result.HFsel = copy.HFsel;
    result.NotchSel = copy.NotchSel;
  }
  // PerChan is taken from the check boxes rather than from the list's copies. A channel without a
  // row keeps the value it had.
  for (int row = 0; row < m_list.GetCount(); ++row) {
    const int index = m_list.RowDataAt(row).index;
    if (index >= 0 && index < FilterPerChArray.GetSize())
      FilterPerChArray.ElementAt(index).PerChan = m_list.GetCheck(row) ? 1 : 0;
  }
  // Ends the dialog, so it comes after the results are written.
  CFilterChoiceDlg::OnOK();
}



