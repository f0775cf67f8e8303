/*
 * Edits one filter item and keeps the dialog open until the item passes the checks for its class.
 * OnInitDialog fills the lists and, for an edited item, selects its stored texts; choosing a class
 * rebuilds the order list through FillOrders. OnOK copies the selections into the public texts
 * before it checks them, so a refused attempt has already overwritten those texts.
 */
#include "workbench/display/filtersettingsdlg.h"

#include <algorithm>
#include <cstdlib>

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "platform/base/module.h"
#include "workbench/display/gcvttext.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_ADDING = 60236;
constexpr UINT IDS_FILTER_EDITING = 60237;
constexpr UINT IDS_INCOMPLETE = 60243;
constexpr UINT IDS_IIR_RANGE = 60244;
constexpr UINT IDS_FIR_RANGE = 60245;
constexpr UINT IDS_RAISE_ORDER = 60246;
constexpr UINT IDS_RAISE_CUTOFF = 60247;
constexpr UINT IDS_RAISE_ORDER_LOWER = 60248;
constexpr UINT IDS_LOWER_CUTOFF = 60249;
constexpr int kMaxFirOrder = 63;

CString FilterSettingsFormatted(UINT id, const CString& value) {
  CString text;
  // The loaded string is itself the format, so it has to contain one %s for the value.
  text.Format(KvtLoadString(id), value.GetString());
  return text;
}

// An even order cannot be designed as a FIR: the next odd one is named.
CString OrderText(int order) {
  CString text;
  // FIR orders are searched up to 63, so an even order here is at most 62 and the one named is
  // still in the list.
  text.Format("%d", order % 2 == 0 ? order + 1 : order);
  return text;
}
}  // namespace

BEGIN_MESSAGE_MAP(CFilterSettingsDlg, CDialog)
  ON_CBN_SELENDOK(IDC_FLTSET_CLASS, OnSelEndOkFilterClass)
  ON_BN_CLICKED(IDC_FLTSET_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFilterSettingsDlg::CFilterSettingsDlg(unsigned baseFrequency, CString typeName, CString filterName, CWnd* parent)
    : CDialog(IDD, parent), m_strType(typeName), m_strName(filterName), m_nBaseFrequency(baseFrequency) {}

void CFilterSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLTSET_FREQUENCY, m_cbFrequency);
  DDX_Control(pDX, IDC_FLTSET_CLASS, m_cbClass);
  DDX_Control(pDX, IDC_FLTSET_ORDER, m_cbOrder);
  DDX_Text(pDX, IDC_FLTSET_CUTOFF, m_fCutOff);
}

BOOL CFilterSettingsDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list members to their controls; filling
  // them has to wait for it.
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_FLTSET_TYPE, m_strType);
  SetDlgItemText(IDC_FLTSET_NAME, m_strName);
  m_cbClass.AddString(KvtGetFilterClassName(1));
  m_cbClass.AddString(KvtGetFilterClassName(2));
  m_cbClass.SetCurSel(0);
  FillOrders(KvtGetFilterClassName(1));
  m_cbOrder.SetCurSel(1);
  for (UINT i = 0; i < 29; ++i) {
    const UINT frequency = KvtGetBaseFrequency(i);
    CString text;
    text.Format("%u", frequency);
    const int at = m_cbFrequency.AddString(text);
    if (frequency == m_nBaseFrequency && m_cbFrequency.GetCurSel() < 0) m_cbFrequency.SetCurSel(at);
  }
  if (m_bEdit) {
    m_cbClass.SetCurSel(m_cbClass.FindStringExact(-1, m_strClass));
    m_cbFrequency.SetCurSel(m_cbFrequency.FindStringExact(-1, m_strFrequency));
    // The class must be selected before this call, which reads it back, refills the orders and
    // clears their selection. The stored order can therefore be selected only afterwards.
    OnSelEndOkFilterClass();
    m_cbOrder.SetCurSel(m_cbOrder.FindStringExact(-1, m_strOrder));
  }
  return TRUE;
}

void CFilterSettingsDlg::FillOrders(const CString& filterClass) {
  const bool iir = filterClass == KvtGetFilterClassName(1);
  if (!iir && filterClass != KvtGetFilterClassName(2)) return;
  m_cbOrder.ResetContent();
  for (int order = 1; order <= (iir ? 10 : kMaxFirOrder); order += iir ? 1 : 2) {
    CString text;
    text.Format("%d", order);
    m_cbOrder.AddString(text);
  }
  // An order picked for the former class does not carry over: until a new one is chosen, OnOK
  // refuses the item as incomplete.
  m_cbOrder.SetCurSel(-1);
}

void CFilterSettingsDlg::OnSelEndOkFilterClass() { FillOrders(Chosen(m_cbClass, CString())); }

CString CFilterSettingsDlg::Chosen(CComboBox& list, const CString& none) {
  const int at = list.GetCurSel();
  if (at < 0) return none;
  CString text;
  list.GetLBText(at, text);
  return text;
}

void CFilterSettingsDlg::Refuse(const CString& text) {
  MessageBox(text, KvtLoadString(m_bAdd ? IDS_FILTER_ADDING : IDS_FILTER_EDITING), MB_OK);
}

void CFilterSettingsDlg::OnOK() {
  m_strFrequency = Chosen(m_cbFrequency, CString());
  m_strClass = Chosen(m_cbClass, KvtGetFilterClassName(0));
  m_strOrder = Chosen(m_cbOrder, CString());
  GetDlgItemText(IDC_FLTSET_CUTOFF, m_strCutOffText);
  if (m_strFrequency.IsEmpty() || m_strClass == KvtGetFilterClassName(0) || m_strOrder.IsEmpty()) {
    Refuse(KvtLoadString(IDS_INCOMPLETE));
    return;
  }
  // The typed text is parsed here because m_fCutOff has not been refreshed yet when the checks
  // run.
  const float cut = static_cast<float>(platform::StrToDoubleC(m_strCutOffText));
  if (m_strClass == KvtGetFilterClassName(1)) {
    // Whole-number halving: 125 Hz gives 62, so an IIR cut-off of 61.9 passes and 62 is refused.
    const int half = std::atoi(m_strFrequency) / 2;
    // Written as the range it must lie in, so that a text read as "not a number" is refused as well.
    if (!(cut > 0 && cut < static_cast<float>(half))) {
      Refuse(FilterSettingsFormatted(IDS_IIR_RANGE, GcvtText(half, 4)));
      return;
    }
  } else if (m_strType == KvtGetFilterTypeName(1) || m_strType == KvtGetFilterTypeName(2)) {
    const float fs = static_cast<float>(platform::StrToDoubleC(m_strFrequency));
    const float half = fs / 2;
    if (!(cut >= 0 && cut <= half)) {
      Refuse(FilterSettingsFormatted(IDS_FIR_RANGE, GcvtText(half, 4)));
      return;
    }
    // The band of a FIR of order k reaches fs / k to either side of the cut-off; it must stay within 0
    // and half the sampling frequency.
    const int order = std::max(std::atoi(m_strOrder), 1);
    const auto lowFits = [&](int k) { return cut - fs / static_cast<float>(k) >= 0; };
    const auto highFits = [&](int k) { return cut + fs / static_cast<float>(k) <= half; };
    // Starts at the chosen order and goes up, because a higher order narrows the band. With fs
    // 200, cut-off 10 and order 5 the band reaches 40 down, below 0; the first order that fits is
    // 20, which OrderText names as 21. A result of 0 means that even 63 is too wide, as for a
    // cut-off of 2, and the message asks for another cut-off instead.
    const auto smallest = [&](auto fits) {
      for (int k = order; k <= kMaxFirOrder; ++k)
        if (fits(k)) return k;
      return 0;
    };
    if (!lowFits(order)) {
      const int k = smallest(lowFits);
      Refuse(k ? FilterSettingsFormatted(IDS_RAISE_ORDER, OrderText(k)) : CString(KvtLoadString(IDS_RAISE_CUTOFF)));
      return;
    }
    // Reached only when the lower side fits, so an item that fails on both sides gets the message
    // for the lower side first.
    if (!highFits(order)) {
      const int k = smallest(highFits);
      Refuse(k ? FilterSettingsFormatted(IDS_RAISE_ORDER_LOWER, OrderText(k))
               : CString(KvtLoadString(IDS_LOWER_CUTOFF)));
      return;
    }
  }
  CDialog::OnOK();
}

void CFilterSettingsDlg::OnHelpbutton() { HelpFunction(GetModuleHandle("WORKBENCH"), "WORKBENCH_IDD_FILTERSETTINGS"); }

BOOL CFilterSettingsDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}
