/*
 * Shows the properties of one channel as fixed texts and draws the combined response of its
 * filters. The constructor prepares most of it: it formats the values and has InitFilterStaticBox
 * ask each filter for its formula, which ParserFormula cuts into words and which ends as an entry
 * in m_applied. OnInitDialog then fills the controls, formats the calibration cells and lets
 * InitFreqResponse build the response window from m_applied. The dialog owns that window and
 * releases it in OnDestroy, or in the destructor if it still exists then.
 */
#include "workbench/display/chnpropdlg.h"

#include <cstdlib>
#include <string_view>

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "platform/base/module.h"
#include "wavestore/model/filter.h"
#include "workbench/display/frqrspwnd.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_NA = 60250;
constexpr UINT IDS_NEGATIVE_UP = 60251;
constexpr UINT IDS_POSITIVE_UP = 60252;
// The method texts must keep consecutive ids, because GetCalMethodString adds the method number to
// this one.
constexpr UINT IDS_METHOD_MANUAL = 60253;  // then "Auto", "Nicht kalibr.", "Standard", "Preset Kalib"
constexpr UINT IDS_NOT_CALIBRATED = 60255;
constexpr int kPresetMethod = 4;
constexpr unsigned kUnitAd = 16;

CString TwoDecimals(float value) {
  CString text;
  text.Format("%0.2f", static_cast<double>(value));
  return text;
}

// A cut-off text ends one digit behind its decimal point.
CString OneDecimal(const CString& text) {
  // Digits are cut, not rounded: "12.39" has its point at 2 and a length of 5, so the first 4
  // characters, "12.3", remain. "50" and "50.0" stay as they are.
  const int point = text.Find('.');
  return point >= 0 && text.GetLength() > point + 2 ? text.Left(point + 2) : text;
}
}  // namespace

BEGIN_MESSAGE_MAP(CChannelPropertyDialog, CDialog)
  ON_WM_DESTROY()
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CChannelPropertyDialog::CChannelPropertyDialog(const char* label, unsigned traceType, unsigned samplingFrequency,
                                               unsigned unit, float inputMin, float inputMax, float outputMin,
                                               float outputMax, float gain, float offset, int calMethod,
                                               float sensitivity, float impedance, float baseline,
                                               CSDateTime impedanceTime, CFilter* lowFilter, CFilter* highFilter,
                                               CFilter* notchFilter, CString lowName, CString highName,
                                               CString notchName, CWnd* parent)
    : CDialog(IDD, parent),
      m_strLabel(label ? label : ""),
      m_strType(KvtGetTraceTypeName(traceType)),
      m_nTraceType(traceType),
      m_nSamplingFrequency(samplingFrequency),
      m_nUnit(unit),
      m_nCalMethod(calMethod),
      m_fInputMin(inputMin),
      m_fInputMax(inputMax),
      m_fOutputMin(outputMin),
      m_fOutputMax(outputMax),
      m_fGain(gain),
      m_fOffset(offset),
      m_pLowFilter(lowFilter),
      m_pHighFilter(highFilter),
      m_pNotchFilter(notchFilter),
      m_strLowName(lowName),
      m_strHighName(highName),
      m_strNotchName(notchName) {
  m_strBaseline = TwoDecimals(baseline);
  m_strSensitivity = TwoDecimals(sensitivity);
  // The polarity is nothing but the sign of the sensitivity; zero counts as negative up.
  m_strPolarity = KvtLoadString(sensitivity >= 0 ? IDS_NEGATIVE_UP : IDS_POSITIVE_UP);
  // Only exactly -1 means not measured. The time text then stays empty, and OnInitDialog
  // recognises the case by the text set here.
  if (impedance == -1.0f) {
    m_strImpedance = KvtLoadString(IDS_NA);
  } else {
    m_strImpedance = TwoDecimals(impedance);
    m_strImpedanceTime = impedanceTime.AsString(2);
  }
  // Needs only members the initialisers have set and no window, so the filter rows are ready
  // before the dialog opens.
  InitFilterStaticBox();
}

// Frees a response window that OnDestroy has not released; after OnDestroy the pointer is null and
// the delete does nothing.
CChannelPropertyDialog::~CChannelPropertyDialog() { delete m_pResponse; }

CString CChannelPropertyDialog::GetCalMethodString(int method) {
  // Method 0 gives id 60253 and method 4 gives 60257; a number outside 0 to 4 gets 60255, the same
  // text as method 2.
  return KvtLoadString(method >= 0 && method <= 4 ? IDS_METHOD_MANUAL + static_cast<UINT>(method) : IDS_NOT_CALIBRATED);
}

CString CChannelPropertyDialog::LabelPart(const CString& label) {
  const int dash = label.Find('-');
  return dash >= 0 ? label.Left(dash) : label;
}

int CChannelPropertyDialog::ParserFormula(CString formula, CString& filterClass, CString& type, CString& order,
                                          CString& cutOff1, CString& cutOff2) {
  // For example "IIR(C3,1,2,0.53,70.00)" is cut into the six words IIR, C3, 1, 2, 0.53 and 70.00,
  // which yield type 1, order 2 and the cut-offs 0.5 and 70.0.
  std::vector<CString> words;
  const std::string_view text(formula.GetString(), static_cast<size_t>(formula.GetLength()));
  constexpr std::string_view kSeparators("(, )", 4);
  size_t at = text.find_first_not_of(kSeparators);
  while (at != std::string_view::npos) {
    const size_t end = text.find_first_of(kSeparators, at);
    const std::string_view word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    words.emplace_back(CString(word.data(), static_cast<int>(word.size())));
    // A run of separators counts as one, so an empty field leaves no word and lowers the count
    // tested below.
    at = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
  }
  if (words.empty() || (words[0] != "IIR" && words[0] != "FIR")) return 0;
  // The class, the label part (which may itself have been cut into several words) and four numbers.
  if (words.size() < 6) return 0;
  // Counting from the end keeps the numbers right when the label is split: with a label of two
  // words there are 7, and the type is word 3 instead of word 2.
  const size_t n = words.size();
  filterClass = words[0];
  type = words[n - 4];
  order = words[n - 3];
  cutOff1 = OneDecimal(words[n - 2]);
  cutOff2 = OneDecimal(words[n - 1]);
  return 1;
}

void CChannelPropertyDialog::InitFilterStaticBox() {
  const CString labelPart = LabelPart(m_strLabel);
  // The references tie each filter to its name and to the row text it fills; the order low, high,
  // notch is also the order of m_applied.
  const struct {
    CFilter* filter;
    const CString& name;
    CString& row;
  } rows[] = {{m_pLowFilter, m_strLowName, m_strLowRow},
              {m_pHighFilter, m_strHighName, m_strHighRow},
              {m_pNotchFilter, m_strNotchName, m_strNotchRow}};
  for (const auto& r : rows) {
    // Without a filter, or with a formula that cannot be split, the row stays empty and m_applied
    // gets no entry.
    if (!r.filter) continue;
    const CString formula = r.filter->GetFilteredFormula(labelPart, m_nSamplingFrequency, m_nTraceType, m_strLabel);
    CString filterClass, type, order, cut1, cut2;
    if (!ParserFormula(formula, filterClass, type, order, cut1, cut2)) continue;
    m_bFilterApplies = 1;
    AppliedFilter applied;
    applied.cutOff1 = static_cast<float>(platform::StrToDoubleC(cut1));
    applied.cutOff2 = static_cast<float>(platform::StrToDoubleC(cut2));
    applied.order = static_cast<unsigned>(std::atoi(order));
    const unsigned filterType = static_cast<unsigned>(std::atoi(type));
    // The response window takes a low pass's edge in cut-off 1.
    if (filterType == 1) {
      // Cut-offs of 0 and 70.0 are thus passed on as 70.0 and 0.
      applied.cutOff1 = applied.cutOff2;
      applied.cutOff2 = 0;
    }
    applied.filterClass = filterClass;
    applied.type = KvtGetFilterTypeName(filterType);
    m_applied.push_back(applied);
    r.row = r.name;
  }
}

int CChannelPropertyDialog::InitFreqResponse() {
  // The response window's slots are filled by position in m_applied, not by kind: if only the
  // notch applies, it is the first filter. The first goes through the constructor together with
  // the sampling frequency, the second and third through their setters.
  if (m_applied.empty()) return 0;
  const AppliedFilter& first = m_applied[0];
  m_pResponse = new CFrqRspWnd(first.filterClass, first.type, first.order, m_nSamplingFrequency, first.cutOff1,
                               first.cutOff2);
  if (m_applied.size() > 1) {
    const AppliedFilter& f = m_applied[1];
    m_pResponse->SetFilters2(f.filterClass, f.type, f.order, f.cutOff1, f.cutOff2);
  }
  if (m_applied.size() > 2) {
    const AppliedFilter& f = m_applied[2];
    m_pResponse->SetFilters3(f.filterClass, f.type, f.order, f.cutOff1, f.cutOff2);
  }
  CWnd* group = GetDlgItem(IDC_CHNPROP_RESPONSE);
  if (!group || !m_pResponse->CreateInGroupBox(this, group)) {
    // A window that could not be created is dropped at once, so GetResponseWnd answers null and
    // the dialog opens without the curve.
    delete m_pResponse;
    m_pResponse = nullptr;
    return 0;
  }
  return 1;
}

BOOL CChannelPropertyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Comes after the base class call, since the response window is placed by the group box, a
  // control of this dialog.
  if (m_bFilterApplies) InitFreqResponse();
  const CString notAvailable = KvtLoadString(IDS_NA);
  // The word between impedance and time makes sense only with a measured value, so it is hidden
  // otherwise.
  if (CWnd* at = GetDlgItem(IDC_CHNPROP_AT)) at->ShowWindow(m_strImpedance != notAvailable ? SW_SHOW : SW_HIDE);
  SetDlgItemText(IDC_CHNPROP_LABEL, m_strLabel);
  SetDlgItemText(IDC_CHNPROP_TYPE, m_strType);
  SetDlgItemText(IDC_CHNPROP_SENSITIVITY, m_strSensitivity);
  SetDlgItemText(IDC_CHNPROP_IMPEDANCE, m_strImpedance);
  SetDlgItemText(IDC_CHNPROP_IMPTIME, m_strImpedanceTime);
  SetDlgItemText(IDC_CHNPROP_BASELINE, m_strBaseline);
  SetDlgItemText(IDC_CHNPROP_POLARITY, m_strPolarity);
  SetDlgItemText(IDC_CHNPROP_LOWNAME, m_strLowRow);
  SetDlgItemText(IDC_CHNPROP_HIGHNAME, m_strHighRow);
  SetDlgItemText(IDC_CHNPROP_NOTCHNAME, m_strNotchRow);
  CString cells[8];
  if (m_nCalMethod == -1) {
    for (CString& cell : cells) cell = notAvailable;
  } else {
    // For the preset method with this unit, gain and offset are shown as 0.00 whatever values were
    // passed in.
    const bool preset = m_nCalMethod == kPresetMethod && m_nUnit == kUnitAd;
    cells[0] = TwoDecimals(m_fInputMin);
    cells[1] = TwoDecimals(m_fInputMax);
    cells[2] = KvtGetUnitName(m_nUnit);
    cells[3] = TwoDecimals(m_fOutputMin);
    cells[4] = TwoDecimals(m_fOutputMax);
    cells[5] = TwoDecimals(preset ? 0.0f : m_fGain);
    cells[6] = TwoDecimals(preset ? 0.0f : m_fOffset);
    cells[7] = GetCalMethodString(m_nCalMethod);
  }
  // The cells go to eight consecutive control ids, 24143 to 24150, so the order of the cells and
  // the numbering of the controls must stay in step.
  for (int i = 0; i < 8; ++i) SetDlgItemText(IDC_CHNPROP_INMIN + i, cells[i]);
  return TRUE;
}

void CChannelPropertyDialog::OnDestroy() {
  if (m_pResponse) {
    // The window is destroyed before its object is deleted, and the pointer is cleared so that the
    // destructor does not delete it again.
    m_pResponse->DestroyWindow();
    delete m_pResponse;
    m_pResponse = nullptr;
  }
  CDialog::OnDestroy();
}

LRESULT CChannelPropertyDialog::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

void CChannelPropertyDialog::OnHelp() { HelpFunction(GetModuleHandle("WORKBENCH"), "WORKBENCH_IDD_CHANNELPROPERTY"); }

BOOL CChannelPropertyDialog::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
