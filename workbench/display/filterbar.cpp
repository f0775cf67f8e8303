#include "workbench/display/filterbar.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/wndarray.h"
#include "platform/base/encoding.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowplace.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNAMIC(CFilterlDlgBar, CDialogBar)

namespace {

// The filter set's type of a low-pass filter: it goes to the HF list, every other type to the LF list.
constexpr UINT kLowPass = 1;
// The sleep filter button stands this far right of the per-channel button and is this much wider than
// high; the bar is this much higher than the per-channel button.
constexpr int kSleepButtonGap = 5;
constexpr int kSleepButtonExtraWidth = 7;
constexpr int kBarExtraHeight = 9;
// The controls the two modes show and hide.
constexpr UINT kNormalModeControls[] = {IDC_FILTERBAR_TYPE,    IDC_FILTERBAR_LF,      IDC_FILTERBAR_LF_TEXT,
                                        IDC_FILTERBAR_HF,      IDC_FILTERBAR_HF_TEXT, IDC_FILTERBAR_NOTCH};
constexpr UINT kEnabledControls[] = {IDC_FILTERBAR_NOTCH,   IDC_FILTERBAR_TYPE,    IDC_FILTERBAR_LF,
                                     IDC_FILTERBAR_HF,      IDC_FILTERBAR_SLEEP,   IDC_FILTERBAR_PERCHAN,
                                     IDC_FILTERBAR_PERTYPE};

// The trace type (1 to 32) of a type name; -1 for none.
int TypeOfName(const CString& name) {
  for (int type = 1; type < kFilterTraceTypes; ++type)
    if (name == KvtGetTraceTypeName(static_cast<UINT>(type))) return type;
  return -1;
}

CString SelectedText(const CComboBox& list) {
  CString text;
  const int selected = list.GetCurSel();
  if (selected >= 0) list.GetLBText(selected, text);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFilterlDlgBar, CDialogBar)
  ON_MESSAGE(WM_INITDIALOG, InitDialog)
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnToolTipText)
  ON_BN_CLICKED(IDC_FILTERBAR_PERTYPE, OnBtnPerTypeClicked)
  ON_BN_CLICKED(IDC_FILTERBAR_PERCHAN, OnBtnPerChClicked)
  ON_BN_CLICKED(IDC_FILTERBAR_SLEEP, OnApplySleepFilter)
  ON_BN_CLICKED(IDC_FILTERBAR_NOTCH, OnNotchClicked)
  ON_CBN_SELCHANGE(IDC_FILTERBAR_LF, OnSelchangeLF)
  ON_CBN_SELCHANGE(IDC_FILTERBAR_HF, OnSelchangeHF)
  ON_CBN_SELCHANGE(IDC_FILTERBAR_TYPE, OnSelchangeChannelType)
END_MESSAGE_MAP()

CFilterlDlgBar::CFilterlDlgBar() { std::fill(std::begin(m_nTypeArray), std::end(m_nTypeArray), -1); }

CFilterlDlgBar::~CFilterlDlgBar() { m_FilterPerChArray.RemoveAll(); }

// ---- The channels and the type table ----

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

void CFilterlDlgBar::SetSelectionsPerType(const CString* lf, const CString* hf, const int* notch, UINT selected) {
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_strLFselPerType[type] = lf[type];
    m_strHFselPerType[type] = hf[type];
    m_nNotchSelPerType[type] = notch[type];
  }
  m_nSelection = selected;
  SetContent();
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

// ---- The window ----

void CFilterlDlgBar::DoDataExchange(CDataExchange* pDX) {
  CDialogBar::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILTERBAR_HF, m_cbHF);
  DDX_Control(pDX, IDC_FILTERBAR_LF, m_cbLF);
  DDX_Control(pDX, IDC_FILTERBAR_TYPE, m_cbChanType);
  DDX_Control(pDX, IDC_FILTERBAR_SLEEP, m_btnSleepFilter);
  DDX_Control(pDX, IDC_FILTERBAR_PERCHAN, m_btnPerCh);
  DDX_Control(pDX, IDC_FILTERBAR_PERTYPE, m_btnPerType);
  DDX_Check(pDX, IDC_FILTERBAR_NOTCH, m_nNotch);
}

LRESULT CFilterlDlgBar::InitDialog(WPARAM, LPARAM) {
  UpdateData(FALSE);
  return OnInitDialog();
}

BOOL CFilterlDlgBar::OnInitDialog() {
  const HINSTANCE module = WorkbenchGetLibInstance();
  m_btnPerType.SetIcon(LoadIcon(module, MAKEINTRESOURCE(IDI_FILTERBAR_PERTYPE)));
  m_btnPerCh.SetIcon(LoadIcon(module, MAKEINTRESOURCE(IDI_FILTERBAR_PERCHAN)));
  m_btnSleepFilter.SetModuleHandle(module);
  m_btnSleepFilter.SetBitmapID(IDB_FILTERBAR_SLEEP);
  m_btnSleepFilter.SetPushState(0);
  ShowNotch(0);
  EnableControls(FALSE);
  const std::pair<CDialogButton*, UINT> tips[] = {
      {&m_btnPerType, IDC_FILTERBAR_PERTYPE}, {&m_btnPerCh, IDC_FILTERBAR_PERCHAN}, {&m_btnSleepFilter, IDC_FILTERBAR_SLEEP}};
  for (const auto& [button, text] : tips) {
    button->SetTooltipText(KvtLoadString(text));
    button->SetTooltipOn(1);
  }
  EnableToolTips(TRUE);
  for (int type = 0; type < kFilterTraceTypes; ++type) {
    m_strLFselPerType[type] = kFilterNone;
    m_strHFselPerType[type] = kFilterNone;
    m_nNotchSelPerType[type] = 0;
  }
  m_nSelection = 0;
  m_nNumFilters = 0;
  SetToolBarByMode(m_bSleepMode);
  if (m_bSleepMode) m_btnSleepFilter.SetPushState(0);
  m_btnPerCh.SetPushState(0);
  m_btnPerType.SetPushState(0);
  return TRUE;
}

void CFilterlDlgBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL) { CDialogBar::OnUpdateCmdUI(pTarget, FALSE); }

CRect CFilterlDlgBar::ItemRect(UINT id) {
  CRect rect(0, 0, 0, 0);
  if (CWnd* item = GetDlgItem(static_cast<int>(id))) {
    item->GetWindowRect(&rect);
    ScreenToClient(&rect);
  }
  return rect;
}

CSize CFilterlDlgBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if (!m_hWnd) return CDialogBar::CalcDynamicLayout(nLength, dwMode);
  const CRect perChannel = ItemRect(IDC_FILTERBAR_PERCHAN);
  const int width = m_bSleepMode ? static_cast<int>(perChannel.Width() * 4.2) : 6 * ItemRect(IDC_FILTERBAR_NOTCH).Width();
  return CSize(width, perChannel.Height() + kBarExtraHeight);
}

BOOL CFilterlDlgBar::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
  return CDialogButton::AnswerToolTip({&m_btnPerCh, &m_btnPerType, &m_btnSleepFilter}, id, header, result);
}

// ---- Filling and emptying ----

void CFilterlDlgBar::EnableControls(BOOL enable) {
  for (UINT id : kEnabledControls)
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->EnableWindow(enable);
}

void CFilterlDlgBar::ShowNotch(int notch) {
  m_nNotch = notch;
  if (GetDlgItem(IDC_FILTERBAR_NOTCH)) CheckDlgButton(IDC_FILTERBAR_NOTCH, static_cast<UINT>(notch));
}

void CFilterlDlgBar::EnableFilterToolbar(BOOL enable) {
  if (enable) {
    SetContent();
  } else {
    Reset();
  }
  EnableControls(enable);
}

void CFilterlDlgBar::SetContent() {
  m_cbHF.ResetContent();
  m_cbLF.ResetContent();
  m_cbChanType.ResetContent();
  EnableControls(TRUE);
  const CFilterSet* filters = CFilterSet::GetInstance();
  m_nNumFilters = filters->GetNumFilters();
  m_cbHF.AddString(kFilterNoText);
  m_cbLF.AddString(kFilterNoText);
  for (UINT i = 0; i < m_nNumFilters; ++i) {
    const CFilter& filter = (*filters)[i];
    (filter.GetFilterType() == kLowPass ? m_cbHF : m_cbLF).AddString(filter.GetName());
  }
  for (int type : m_nTypeArray)
    if (IsFilterListedType(type)) m_cbChanType.AddString(KvtGetTraceTypeName(static_cast<UINT>(type)));
  if (m_nSelection > static_cast<UINT>(kFilterTraceTypes - 1) || static_cast<int>(m_nSelection) >= m_cbChanType.GetCount()) m_nSelection = 0;
  m_cbChanType.SetCurSel(static_cast<int>(m_nSelection));
  OnSelchangeChannelType();
}

void CFilterlDlgBar::Reset() {
  m_cbHF.ResetContent();
  m_cbLF.ResetContent();
  m_cbChanType.ResetContent();
  OnInitDialog();
}

// ---- The lists and the notch box ----

void CFilterlDlgBar::Notify(WPARAM wParam, LPARAM lParam) {
  if (m_pView && m_pView->m_hWnd) m_pView->SendMessage(kFilterMessage, wParam, lParam);
}

int CFilterlDlgBar::SelectedType() const {
  if (m_cbChanType.GetCurSel() < 0) return -1;
  return TypeOfName(SelectedText(m_cbChanType));
}

void CFilterlDlgBar::SelectName(CComboBox& list, const CString& name) {
  const int found = list.FindStringExact(-1, name);
  list.SetCurSel(found < 0 ? 0 : found);
}

void CFilterlDlgBar::OnSelchangeChannelType() {
  int selected = m_cbChanType.GetCurSel();
  if (selected < 0 || selected > kFilterTraceTypes - 1) selected = 0;
  m_nSelection = static_cast<UINT>(selected);
  if (m_cbChanType.GetCount() == 0) return;
  CString name;
  m_cbChanType.GetLBText(selected, name);
  const int type = TypeOfName(name);
  if (type < 0) return;
  if (m_cbHF.GetCount() > 0) SelectName(m_cbHF, m_strHFselPerType[type]);
  if (m_cbLF.GetCount() > 0) SelectName(m_cbLF, m_strLFselPerType[type]);
  ShowNotch(m_nNotchSelPerType[type]);
  Notify(0, 0);
}

void CFilterlDlgBar::OnSelchangeLF() {
  const int type = SelectedType();
  if (type >= 0) m_strLFselPerType[type] = SelectedText(m_cbLF);
  if (m_cbLF.GetCount() > 1) Notify(0, 1);
}

void CFilterlDlgBar::OnSelchangeHF() {
  const int type = SelectedType();
  if (type >= 0) m_strHFselPerType[type] = SelectedText(m_cbHF);
  if (m_cbHF.GetCount() > 1) Notify(0, 1);
}

void CFilterlDlgBar::OnNotchClicked() {
  m_nNotch = static_cast<int>(IsDlgButtonChecked(IDC_FILTERBAR_NOTCH));
  const int type = SelectedType();
  if (type >= 0) m_nNotchSelPerType[type] = m_nNotch;
  Notify(0, 1);
}

void CFilterlDlgBar::UpDateComboBoxPerType() {
  const int type = SelectedType();
  if (type < 0) return;
  if (SelectedText(m_cbLF) != m_strLFselPerType[type] && m_cbLF.GetCount() > 0) SelectName(m_cbLF, m_strLFselPerType[type]);
  if (SelectedText(m_cbHF) != m_strHFselPerType[type] && m_cbHF.GetCount() > 0) SelectName(m_cbHF, m_strHFselPerType[type]);
  if (m_nNotchSelPerType[type] != static_cast<int>(IsDlgButtonChecked(IDC_FILTERBAR_NOTCH))) ShowNotch(m_nNotchSelPerType[type]);
}

// ---- The dialogs ----

void CFilterlDlgBar::GetFilterPerChanDlg() {
  CFilterPerChanDlg dlg(this, m_strChanLabels, m_nChanTypes, m_strLFselPerType, m_strHFselPerType,
                        m_nNotchSelPerType, m_nNumChannels);
  for (INT_PTR i = 0; i < m_FilterPerChArray.GetSize(); ++i) dlg.AddFilterPerChanSetting(m_FilterPerChArray[i]);
  dlg.GenerateFilterPerChArray();
  if (m_pWindowList) m_pWindowList->AddNewWindow(&dlg);
  if (dlg.DoModal() == IDOK) {
    m_FilterPerChArray.RemoveAll();
    for (INT_PTR i = 0; i < dlg.FilterPerChArray.GetSize(); ++i)
      if (dlg.FilterPerChArray[i].PerChan) m_FilterPerChArray.Add(dlg.FilterPerChArray[i]);
    Notify(0, m_bSleepMode ? m_bSleepFilterOn : 1);
  }
  if (m_pWindowList) m_pWindowList->RemoveNewWindow(&dlg);
}

void CFilterlDlgBar::GetFilterPerTypeDlg() {
  CFilterPerTypeDlg dlg(this, m_strLFselPerType, m_strHFselPerType, m_nNotchSelPerType, m_nTypeArray);
  if (m_pWindowList) m_pWindowList->AddNewWindow(&dlg);
  if (dlg.DoModal() == IDOK) {
    // The PLTH entry (32) is the bar's own: the dialog never lists it.
    for (int type = 0; type < kFilterTraceTypes - 1; ++type) {
      m_strLFselPerType[type] = dlg.GetLFselPerTypeAt(type);
      m_strHFselPerType[type] = dlg.GetHFselPerTypeAt(type);
      m_nNotchSelPerType[type] = dlg.GetNotchSelPerTypeAt(type);
    }
    if (m_bSleepMode) {
      Notify(0, m_bSleepFilterOn);
    } else {
      UpDateComboBoxPerType();
      Notify(0, 1);
    }
  }
  if (m_pWindowList) m_pWindowList->RemoveNewWindow(&dlg);
}

// ---- The sleep filter and the modes ----

void CFilterlDlgBar::ApplySleepFilter() {
  if (!m_bSleepFilterClicked) {
    m_bSleepFilterClicked = 1;
    if (m_pView) {
      Notify(0, 1);
      m_bSleepFilterOn = 1;
    }
  } else {
    m_bSleepFilterClicked = 0;
    if (m_pView) {
      Notify(1, 1);
      m_bSleepFilterOn = 0;
    }
  }
  ChangeSleepButton(m_bSleepFilterClicked);
}

void CFilterlDlgBar::ChangeSleepButton(int state) {
  if (!m_bSleepMode) return;
  m_bSleepFilterOn = state;
  if (!m_btnSleepFilter.m_hWnd) return;
  m_btnSleepFilter.SetBitmapID(IDB_FILTERBAR_SLEEP);
  m_btnSleepFilter.SetPushState(state);
  m_btnSleepFilter.Invalidate();
}

void CFilterlDlgBar::SetSleepMode(int flag) {
  m_bSleepMode = flag;
  SetToolBarByMode(flag);
}

void CFilterlDlgBar::SetToolBarByMode(int flag) {
  if (!m_hWnd) return;
  for (UINT id : kNormalModeControls)
    if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->ShowWindow(flag ? SW_HIDE : SW_SHOW);
  CWnd* sleep = GetDlgItem(IDC_FILTERBAR_SLEEP);
  if (sleep && flag) {
    const CRect perChannel = ItemRect(IDC_FILTERBAR_PERCHAN);
    CRect place = ItemRect(IDC_FILTERBAR_SLEEP);
    place.left = perChannel.right + kSleepButtonGap;
    place.right = place.left + perChannel.Height() + kSleepButtonExtraWidth;
    sleep->MoveWindow(&place);
    sleep->ShowWindow(SW_SHOW);
  } else if (sleep) {
    sleep->ShowWindow(SW_HIDE);
  }
  UpdateWindow();
}
