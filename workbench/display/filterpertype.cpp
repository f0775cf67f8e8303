#include "workbench/display/filterpertype.h"

#include <algorithm>

#include "bedrock/assertion.h"

namespace {
constexpr UINT IDS_FILTER_TITLE_TYPE = 60143;
constexpr UINT IDS_FILTER_TITLE_LF = 60129;
constexpr UINT IDS_FILTER_TITLE_HF = 60128;
constexpr UINT IDS_FILTER_TITLE_NOTCH = 60127;
}  // namespace

IMPLEMENT_DYNAMIC(CFilterPerTypeList, CListBox)

CFilterPerTypeList::CFilterPerTypeList() : CFilterChoiceList(kRoles) { InitColumnParameters(); }

void CFilterPerTypeList::SetChanTypeColumn(int width) { AddRoleColumn(kTypeRole, IDS_FILTER_TITLE_TYPE, width); }
void CFilterPerTypeList::SetLFSetColumn(int width) { AddRoleColumn(kLFRole, IDS_FILTER_TITLE_LF, width); }
void CFilterPerTypeList::SetHFSetColumn(int width) { AddRoleColumn(kHFRole, IDS_FILTER_TITLE_HF, width); }
void CFilterPerTypeList::SetNotchSetColumn(int width) { AddRoleColumn(kNotchRole, IDS_FILTER_TITLE_NOTCH, width); }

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

CFilterPerTypeDlg::CFilterPerTypeDlg(CWnd* parent, const CString* lf, const CString* hf, const int* notch,
                                     const int* presentTypes)
    : CDialog(IDD_FILTER_TYPE_DLG1, parent) {
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_lf[type] = lf[type];
    m_hf[type] = hf[type];
    m_notch[type] = notch[type];
    m_present[type] = presentTypes[type];
    m_typeOrder[type] = -1;
  }
  m_list.SetSelectionPerType(m_lf, m_hf, m_notch);
  BuildChanTypeArray();
}

void CFilterPerTypeDlg::BuildTypeArrayInfo() {
  int ranges = 0;
  for (int i = 0; i + 1 < kFilterTraceTypes && m_present[i + 1] != -1; ++i)
    if (m_present[i] != -1 && m_present[i + 1] > m_present[i]) m_ranges[ranges++] = {m_present[i], m_present[i + 1]};
  m_ranges[ranges] = TypeRange();
}

void CFilterPerTypeDlg::BuildChanTypeArray() {
  int count = 0;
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
  if (count == 0) {
    for (int type = 1; type <= 32; ++type) put(type);
    return;
  }
  for (int type = 1; type < lowest; ++type) put(type);
  for (int r = 0; r < kFilterTraceTypes && m_ranges[r].lower != -1; ++r)
    for (int type = m_ranges[r].lower + 1; type < m_ranges[r].upper; ++type) put(type);
  for (int type = highest + 1; type <= 32; ++type) put(type);
}
