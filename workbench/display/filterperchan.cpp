#include "workbench/display/filterperchan.h"

#include <algorithm>

#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_TITLE_PERCHAN = 60145;
constexpr UINT IDS_FILTER_TITLE_NAME = 60144;
constexpr UINT IDS_FILTER_TITLE_TYPE = 60143;
constexpr UINT IDS_FILTER_TITLE_LF = 60129;
constexpr UINT IDS_FILTER_TITLE_HF = 60128;
constexpr UINT IDS_FILTER_TITLE_NOTCH = 60127;
}  // namespace

IMPLEMENT_DYNAMIC(CFilterPerChanList, CCheckListBox)

CFilterPerChanList::CFilterPerChanList() : CFilterChoiceList(kRoles) { InitColumnParameters(); }

void CFilterPerChanList::SetPerChanColumn(int width) { AddRoleColumn(kPerChanRole, IDS_FILTER_TITLE_PERCHAN, width); }
void CFilterPerChanList::SetChanNameColumn(int width) { AddRoleColumn(kNameRole, IDS_FILTER_TITLE_NAME, width); }
void CFilterPerChanList::SetChanTypeColumn(int width) { AddRoleColumn(kTypeRole, IDS_FILTER_TITLE_TYPE, width); }
void CFilterPerChanList::SetLFSetColumn(int width) { AddRoleColumn(kLFRole, IDS_FILTER_TITLE_LF, width); }
void CFilterPerChanList::SetHFSetColumn(int width) { AddRoleColumn(kHFRole, IDS_FILTER_TITLE_HF, width); }
void CFilterPerChanList::SetNotchColumn(int width) { AddRoleColumn(kNotchRole, IDS_FILTER_TITLE_NOTCH, width); }

CFilterPerChanDlg::CFilterPerChanDlg(CWnd* parent, const CString* labels, const UINT* types,
                                     const CString* lfPerType, const CString* hfPerType, const int* notchPerType,
                                     int numChannels)
    : CDialog(IDD_FILTER_TYPE_DLG2, parent), m_numChannels(std::clamp(numChannels, 0, kFilterMaxChannels)) {
  for (int i = 0; i < m_numChannels; ++i) {
    m_labels[i] = labels[i];
    m_types[i] = types[i];
  }
  for (int type = 0; type < kFilterTraceTypes - 1; ++type) {
    m_lfPerType[type] = lfPerType[type];
    m_hfPerType[type] = hfPerType[type];
    m_notchPerType[type] = notchPerType[type];
  }
}

void CFilterPerChanDlg::GenerateFilterPerChArray() {
  auto append = [this](const FILTER_perCH_WORKBENCH& record) {
    FilterPerChArray.Add(record);
    m_list.AddFilterPerChArray(record);
  };
  for (int ch = 0; ch < m_numChannels; ++ch) {
    const CString& label = m_labels[ch];
    const auto type = static_cast<int32_t>(m_types[ch]);
    const FILTER_perCH_WORKBENCH* stored = nullptr;
    for (INT_PTR i = 0; i < FilterPerChSettings.GetSize() && !stored; ++i)
      if (FilterPerChSettings[i].ChanName == label) stored = &FilterPerChSettings[i];
    if (stored)
      append({label, type, 1, stored->LFsel, stored->HFsel, stored->NotchSel, 1});
    else if (m_types[ch] < kFilterTraceTypes - 1)
      append({label, type, 0, m_lfPerType[type], m_hfPerType[type], m_notchPerType[type], 1});
    else  // a type without a per-type choice (PLTH): no filter
      append({label, type, 0, kFilterNone, kFilterNone, 0, 1});
  }
  for (INT_PTR i = 0; i < FilterPerChSettings.GetSize(); ++i) {
    const FILTER_perCH_WORKBENCH& stored = FilterPerChSettings[i];
    if (std::none_of(m_labels, m_labels + m_numChannels, [&](const CString& l) { return l == stored.ChanName; }))
      append({stored.ChanName, kFilterTypeNotInMontage, 1, stored.LFsel, stored.HFsel, stored.NotchSel, 0});
  }
  m_list.SetNumChannels(static_cast<int>(FilterPerChArray.GetSize()));
}
