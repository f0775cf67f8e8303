#include "workbench/display/filterbar.h"

#include <algorithm>
#include <vector>

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CFilterlDlgBar, CDialogBar)

CFilterlDlgBar::CFilterlDlgBar() { std::fill(std::begin(m_nTypeArray), std::end(m_nTypeArray), -1); }

CFilterlDlgBar::~CFilterlDlgBar() { m_FilterPerChArray.RemoveAll(); }

void CFilterlDlgBar::SetNumChannels(int n) {
  KVT_ASSERT(n >= 0 && n <= kFilterMaxChannels, "FilterlDlgBar");
  m_nNumChannels = std::clamp(n, 0, kFilterMaxChannels);
}

void CFilterlDlgBar::ConstructTypeArray() {
  std::fill(m_nTypeArray, m_nTypeArray + kFilterTraceTypes - 1, -1);
  std::vector<long long> types(m_nChanTypes, m_nChanTypes + m_nNumChannels);
  std::sort(types.begin(), types.end());
  long long last = -1;
  int taken = 0;
  for (long long type : types) {
    if (type <= last || taken >= kFilterTraceTypes) continue;
    m_nTypeArray[taken++] = static_cast<int>(type);
    last = type;
  }
}

int CFilterlDlgBar::HasAvailableChanType() const {
  return std::any_of(m_nTypeArray, m_nTypeArray + kFilterTraceTypes - 1, [](int type) { return IsFilterListedType(type); }) ? 1 : 0;
}

void CFilterlDlgBar::AddFilterPerChSetting(LPCSTR label, LPCSTR lf, LPCSTR hf, int notch) {
  for (INT_PTR i = 0; i < m_FilterPerChArray.GetSize(); ++i) {
    FILTER_perCH_WORKBENCH& record = m_FilterPerChArray.ElementAt(i);
    if (record.ChanName == label) {
      record.LFsel = lf;
      record.HFsel = hf;
      record.NotchSel = notch;
      return;
    }
  }
  m_FilterPerChArray.Add({label, kFilterTypeNotInMontage, 1, lf, hf, notch, 0});
}
