/*
 * Lets the user pick a low-frequency filter, a high-frequency filter and a notch for each trace
 * type. The dialog's constructor copies the caller's tables, hands a second copy to the list and
 * works out the row order, in which the present types come first. In-place edits change the list's
 * copy alone and rebuild the row's text from it. OnOK copies the list's values back into the
 * dialog, where the caller reads them by type after the dialog has closed.
 */
#include "workbench/display/filterpertype.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"

namespace {
constexpr UINT IDS_TYPEFILTER_TITLE_TYPE = 60143;
constexpr UINT IDS_TYPEFILTER_TITLE_LF = 60129;
constexpr UINT IDS_TYPEFILTER_TITLE_HF = 60128;
constexpr UINT IDS_TYPEFILTER_TITLE_NOTCH = 60127;
constexpr UINT IDS_FILTER_DELETE_TYPE = 60122;
}  // namespace

IMPLEMENT_DYNAMIC(CFilterPerTypeList, CListBox)

namespace {
// The values are matched to the members of FilterListLook by position, so a change there must be
// followed here in the same order.
const FilterListLook kPerTypeLook{"FilterPerTypeList",
                                  2,
                                  3,
                                  1,
                                  15,
                                  12,
                                  IDC_FILTER_PERTYPE_NOTCH,
                                  IDC_FILTER_PERTYPE_LF,
                                  IDC_FILTER_PERTYPE_HF,
                                  CFilterPerTypeList::kLFRole,
                                  CFilterPerTypeList::kHFRole,
                                  CFilterPerTypeList::kNotchRole,
                                  1u << CFilterPerTypeList::kTypeRole};
}  // namespace

CFilterPerTypeList::CFilterPerTypeList() : CFilterChoiceList(kRoles, kPerTypeLook) { InitColumnParameters(); }

// A row's number says nothing about its type, since present types move to the top and unlisted
// ones are left out. The type comes from the data stored with the row, and the constant TRUE keeps
// the controls enabled on each row.
FilterRowChoice CFilterPerTypeList::ChoiceAt(int row) {
  const int type = Index(RowDataAt(row).index);
  return {m_lf[type], m_hf[type], m_notch[type], TRUE};
}

void CFilterPerTypeList::RebuildRow(int row, int type) {
  SetTextAt(row, RowText(type, FilterEditedText(m_lf[type]), FilterEditedText(m_hf[type]), NotchChoiceText(m_notch[type])));
}

// The value must be stored before RebuildRow, which takes the new text from the tables and not
// from its arguments.
void CFilterPerTypeList::StoreNotch(int row, int notch) {
  const int type = Index(RowDataAt(row).index);
  m_notch[type] = notch;
  RebuildRow(row, type);
}

// A null name means that no filter was picked and is stored as kFilterNone, so the table holds a
// text in either case.
void CFilterPerTypeList::StoreFilter(int row, bool low, const CString* name) {
  const int type = Index(RowDataAt(row).index);
  (low ? m_lf : m_hf)[type] = name ? *name : CString(kFilterNone);
  RebuildRow(row, type);
}

void CFilterPerTypeList::SetChanTypeColumn(int width) { AddRoleColumn(kTypeRole, IDS_TYPEFILTER_TITLE_TYPE, width); }
void CFilterPerTypeList::SetLFSetColumn(int width) { AddRoleColumn(kLFRole, IDS_TYPEFILTER_TITLE_LF, width); }
void CFilterPerTypeList::SetHFSetColumn(int width) { AddRoleColumn(kHFRole, IDS_TYPEFILTER_TITLE_HF, width); }
void CFilterPerTypeList::SetNotchSetColumn(int width) { AddRoleColumn(kNotchRole, IDS_TYPEFILTER_TITLE_NOTCH, width); }

void CFilterPerTypeList::SetSelectionPerType(const CString* lf, const CString* hf, const int* notch) {
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_lf[type] = lf[type];
    m_hf[type] = hf[type];
    m_notch[type] = notch[type];
  }
}

int CFilterPerTypeList::Index(int type) {
  const bool valid = type >= 0 && type < kFilterTraceTypes;
  KVT_ASSERT(valid, "FilterPerTypeList");
  return valid ? type : 0;
}

CString CFilterPerTypeList::RowText(int type, const CString& lf, const CString& hf, const CString& notch) {
  CString text;
  // Tabs divide the cells, and their order must stay that of the columns added in OnInitDialog:
  // type, low frequency, high frequency, notch.
  text.Format("  %s\t%s\t%s\t%s", KvtGetTraceTypeName(static_cast<UINT>(type)), lf.GetString(), hf.GetString(),
              notch.GetString());
  return text;
}

BEGIN_MESSAGE_MAP(CFilterPerTypeDlg, CFilterChoiceDlg)
  ON_LBN_SELCHANGE(IDC_FILTER_PERTYPE_LIST, OnSelchangeList)
  ON_LBN_DBLCLK(IDC_FILTER_PERTYPE_LIST, OnSelchangeList)
  ON_BN_CLICKED(IDC_FILTER_PERTYPE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_FILTER_PERTYPE_HELP, OnHelp)
END_MESSAGE_MAP()

CFilterPerTypeDlg::CFilterPerTypeDlg(CWnd* parent, const CString* lf, const CString* hf, const int* notch,
                                     const int* presentTypes)
    : CFilterChoiceDlg(IDD_FILTER_TYPE_DLG1, parent, "WORKBENCH_IDD_FILTER_TYPE_DLG1", IDC_FILTER_PERTYPE_DELETE,
                       IDS_FILTER_DELETE_TYPE) {
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_lf[type] = lf[type];
    m_hf[type] = hf[type];
    m_notch[type] = notch[type];
    m_present[type] = presentTypes[type];
    // -1 marks a position as unfilled. BuildChanTypeArray writes the positions it needs and leaves
    // the rest as they are.
    m_typeOrder[type] = -1;
  }
  m_list.SetSelectionPerType(m_lf, m_hf, m_notch);
  // Must come after the loop, as it reads m_present and relies on the -1 entries in m_typeOrder.
  BuildChanTypeArray();
}

// Takes each neighbouring pair of the present list that ascends: 2, 5, 9, -1 gives {2, 5} and {5,
// 9}. At most 32 pairs can arise, so the end mark still fits into the 33 entries.
void CFilterPerTypeDlg::BuildTypeArrayInfo() {
  int ranges = 0;
  for (int i = 0; i + 1 < kFilterTraceTypes && m_present[i + 1] != -1; ++i)
    if (m_present[i] != -1 && m_present[i + 1] > m_present[i]) m_ranges[ranges++] = {m_present[i], m_present[i + 1]};
  m_ranges[ranges] = TypeRange();
}

// Puts the present types first, then the types below the lowest, those inside the gaps and those
// above the highest. Present types 2 and 5 give 2, 5, 1, 3, 4, 6 to 32, which leaves the last
// position at -1. The present list has to be ascending: with 5, 2 the pair forms no range, and 3
// and 4 would get no position.
void CFilterPerTypeDlg::BuildChanTypeArray() {
  int count = 0;
  // The bound keeps a present list with repeated types from writing past the end of the order.
  auto put = [&](int type) {
    if (count < kFilterTraceTypes) m_typeOrder[count++] = type;
  };
  int lowest = 33;
  int highest = 0;
  for (int i = 0; i < kFilterTraceTypes - 1 && m_present[i] != -1; ++i) {
    put(m_present[i]);
    lowest = std::min(lowest, m_present[i]);
    highest = std::max(highest, m_present[i]);
  }
  BuildTypeArrayInfo();
  // With no present type there are no bounds to work from, so the order is simply 1 to 32.
  if (count == 0) {
    for (int type = 1; type <= 32; ++type) put(type);
    return;
  }
  for (int type = 1; type < lowest; ++type) put(type);
  // Both ends of a range are present types that already have their position, so just the types
  // strictly between them are added.
  for (int r = 0; r < kFilterTraceTypes && m_ranges[r].lower != -1; ++r)
    for (int type = m_ranges[r].lower + 1; type < m_ranges[r].upper; ++type) put(type);
  for (int type = highest + 1; type <= 32; ++type) put(type);
}

void CFilterPerTypeDlg::DoDataExchange(CDataExchange* pDX) {
  CFilterChoiceDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILTER_PERTYPE_LIST, m_list);
}

BOOL CFilterPerTypeDlg::OnInitDialog() {
  // The base call comes first because the data exchange it runs attaches m_list to its window,
  // which the columns and rows below need.
  CFilterChoiceDlg::OnInitDialog();
  m_list.SetChanTypeColumn(12);
  m_list.SetLFSetColumn(14);
  m_list.SetHFSetColumn(14);
  m_list.SetNotchSetColumn(9);
  FilterListSetup();
  return TRUE;
}

void CFilterPerTypeDlg::FilterListSetup() {
  // Clearing first lets the method run again without doubling the rows.
  m_list.RemoveRows();
  m_list.SetParent(this);
  int presentCount = 0;
  while (presentCount < kFilterTraceTypes - 1 && m_present[presentCount] != -1) ++presentCount;
  // Every position: with type 0 and PLTH both present the order fills all 33, and CO2 stands last.
  for (int position = 0; position < kFilterTraceTypes; ++position) {
    const int type = m_typeOrder[position];
    if (!IsFilterListedType(type)) continue;
    // The row keeps its type, by which later edits find their table entry, and a flag that is 1
    // for the leading positions taken by present types.
    m_list.AddRow(CFilterPerTypeList::RowText(type, FilterChoiceText(m_lf[type]), FilterChoiceText(m_hf[type]),
                                              NotchChoiceText(m_notch[type])),
                  {type, position < presentCount ? 1 : 0});
  }
  m_list.SetCurSel(-1);
  // SetCurSel sends no selection message to the dialog, so the list is told directly that no row
  // is selected.
  m_list.OnSelChange(-1);
}


// Resets the choice of the selected row's type once the user has agreed; a negative row from
// ConfirmDelete means that nothing is changed.
void CFilterPerTypeDlg::OnDelete() {
  const int row = ConfirmDelete(m_list);
  if (row >= 0) {
    const int type = m_list.RowDataAt(row).index;
    m_list.SetTextAt(row, CFilterPerTypeList::RowText(type, kFilterNoText, kFilterNoText, kFilterNoText));
    m_lf[type] = kFilterNoText;
    m_hf[type] = kFilterNoText;
    m_notch[type] = 0;
    // The list's copy has to be reset as well, because OnOK overwrites the dialog's values with it
    // and would bring the deleted choice back.
    m_list.SetLFselPerTypeAt(type, kFilterNoText);
    m_list.SetHFselPerTypeAt(type, kFilterNoText);
    m_list.SetNotchSelPerTypeAt(type, 0);
  }
  // Runs in both cases and is told by the flag whether a choice was deleted.
  DeleteDone(m_list, row >= 0);
}

void CFilterPerTypeDlg::OnOK() {
  // Edits have reached the list's copy alone up to here, so without this loop the caller would
  // read the old values.
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_lf[type] = m_list.GetLFselPerTypeAt(type);
    m_hf[type] = m_list.GetHFselPerTypeAt(type);
    m_notch[type] = m_list.GetNotchSelPerTypeAt(type);
  }
  CFilterChoiceDlg::OnOK();
}



