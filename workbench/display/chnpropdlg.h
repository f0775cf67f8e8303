// "Kanaleigenschaften anzeigen:": a read-only summary of one displayed channel: label and trace type, its
// calibration, sensitivity and polarity, impedance, baseline, the names of the display filters that apply
// to it and their combined frequency response. Everything comes from the constructor's arguments; nothing is
// changed, and every way out only closes the dialog.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/ui/dialog.h"

#define IDC_CHNPROP_LABEL 24141
#define IDC_CHNPROP_TYPE 24142
#define IDC_CHNPROP_INMIN 24143   // then input maximum, unit, output minimum and maximum, gain, offset
#define IDC_CHNPROP_METHOD 24150  // and method: the eight calibration cells
#define IDC_CHNPROP_SENSITIVITY 24151
#define IDC_CHNPROP_IMPEDANCE 24152
#define IDC_CHNPROP_AT 24153
#define IDC_CHNPROP_IMPTIME 24154
#define IDC_CHNPROP_BASELINE 24155
#define IDC_CHNPROP_POLARITY 24156
#define IDC_CHNPROP_LOWNAME 24157
#define IDC_CHNPROP_HIGHNAME 24158
#define IDC_CHNPROP_NOTCHNAME 24159
#define IDC_CHNPROP_RESPONSE 24160

class CFilter;
class CFrqRspWnd;

class CChannelPropertyDialog : public CDialog {
 public:
  enum { IDD = 16630 };

  // method -1: the channel has no calibration of its own here (a montage other than the recording's);
  // impedance -1: not measured. The filters are not owned and may be null; a name is empty when its filter
  // is not in use.
  CChannelPropertyDialog(const char* label, unsigned traceType, unsigned samplingFrequency, unsigned unit,
                         float inputMin, float inputMax, float outputMin, float outputMax, float gain, float offset,
                         int calMethod, float sensitivity, float impedance, float baseline,
                         CSDateTime impedanceTime, CFilter* lowFilter, CFilter* highFilter, CFilter* notchFilter,
                         CString lowName, CString highName, CString notchName, CWnd* parent = nullptr);
  ~CChannelPropertyDialog() override;

  // The response window while the dialog is open, when a filter applies (null otherwise).
  CFrqRspWnd* GetResponseWnd() const { return m_pResponse; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  // The private close message (WM_USER + 197): ends as Cancel does and answers 0.
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 protected:
  // The label part of a channel label: up to its first "-", or the whole label.
  static CString LabelPart(const CString& label);
  // Splits a filtered formula, "IIR(label,type,order,cut1,cut2)" or "FIR(...)", into its class, type, order
  // and cut-offs, each cut-off kept to one decimal. The label may hold any of the separators: the type,
  // order and cut-offs are the last four words. 0, the outputs untouched, for another class or fewer words.
  static int ParserFormula(CString formula, CString& filterClass, CString& type, CString& order, CString& cutOff1,
                           CString& cutOff2);

 private:
  struct AppliedFilter {
    CString filterClass;
    CString type;
    unsigned order;
    float cutOff1;
    float cutOff2;
  };

  static CString GetCalMethodString(int method);
  void InitFilterStaticBox();
  int InitFreqResponse();

  CString m_strLabel;
  CString m_strType;
  CString m_strBaseline;
  CString m_strSensitivity;
  CString m_strPolarity;
  CString m_strImpedance;
  CString m_strImpedanceTime;
  CString m_strLowRow;
  CString m_strHighRow;
  CString m_strNotchRow;
  unsigned m_nTraceType;
  unsigned m_nSamplingFrequency;
  unsigned m_nUnit;
  int m_nCalMethod;
  float m_fInputMin;
  float m_fInputMax;
  float m_fOutputMin;
  float m_fOutputMax;
  float m_fGain;
  float m_fOffset;
  CFilter* m_pLowFilter;
  CFilter* m_pHighFilter;
  CFilter* m_pNotchFilter;
  CString m_strLowName;
  CString m_strHighName;
  CString m_strNotchName;
  std::vector<AppliedFilter> m_applied;  // low, high, notch: those that apply
  int m_bFilterApplies = 0;
  CFrqRspWnd* m_pResponse = nullptr;
};
