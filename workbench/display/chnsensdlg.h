// "Kanaleigenschaften": the display properties of any choice of channels of a montage at once (shown or
// not, sensitivity and polarity, baseline, grid lines, double width, digital read-out), with the grid lines
// of every trace type. The caller adds the channels, runs the dialog and reads the properties back after
// OK; it can also be built without running it, to read the grid lines alone.
#pragma once

#include <vector>

#include "commons/numarray.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CGridSettings;

#define IDC_CHNSENS_MODE 23940
#define IDC_CHNSENS_MODEGROUP 23941
#define IDC_CHNSENS_LIST 23942
#define IDC_CHNSENS_SELECTALL 23943
#define IDC_CHNSENS_CHANNELGROUP 23944
#define IDC_CHNSENS_INCLUDE 23945
#define IDC_CHNSENS_EXCLUDE 23946
#define IDC_CHNSENS_SENSGROUP 23947
#define IDC_CHNSENS_INCREASE 23948
#define IDC_CHNSENS_DECREASE 23949
#define IDC_CHNSENS_SENSEDIT 23950
#define IDC_CHNSENS_RANGE 23951
#define IDC_CHNSENS_POLGROUP 23952
#define IDC_CHNSENS_POSUP 23953
#define IDC_CHNSENS_NEGUP 23954
#define IDC_CHNSENS_BASEGROUP 23955
#define IDC_CHNSENS_BASEEDIT 23956
#define IDC_CHNSENS_GRIDGROUP 23957
#define IDC_CHNSENS_GRIDON 23958
#define IDC_CHNSENS_GRIDOFF 23959
#define IDC_CHNSENS_GRIDEDIT 23960
#define IDC_CHNSENS_WIDTHGROUP 23961
#define IDC_CHNSENS_NORMAL 23962
#define IDC_CHNSENS_DOUBLE 23963
#define IDC_CHNSENS_ROGROUP 23964
#define IDC_CHNSENS_ROON 23965
#define IDC_CHNSENS_ROOFF 23966
#define IDC_CHNSENS_HELP 23967

class CChannelSensitivityDlg : public CDialog {
 public:
  enum { IDD = 16385 };
  // Copies the grid lines of every trace type from the grid settings.
  explicit CChannelSensitivityDlg(CWnd* pParent = nullptr, int threeDecimals = 0, int preselected = -1);
  ~CChannelSensitivityDlg() override;

  // Appends a channel (counted when included); the three hide flags of the last call decide which modes
  // the dialog offers.
  void AddChannel(const char* label, float sensitivity, unsigned traceType, unsigned unit, int included,
                  float baseline, int gridOn, int doubleWidth, int hideGrid, int hideWidth, int hideReadOut,
                  int readOutOn);

  int IsChannelIncluded(unsigned channel) const;
  float GetChannelSensitivity(unsigned channel) const;
  float GetChannelBaseline(unsigned channel) const;
  int IsChannelGridOn(unsigned channel) const;
  int IsChannelWidthOn(unsigned channel) const;
  int IsChannelDigitROOn(unsigned channel) const;
  unsigned GetNumGridLine(unsigned traceType) const;
  float GetGridAmplitudeAt(unsigned traceType, unsigned index) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnSelchangeMode();
  afx_msg void OnInclude();
  afx_msg void OnExclude();
  afx_msg void OnSelectAll();
  afx_msg void OnIncrease();
  afx_msg void OnDecrease();
  afx_msg void OnEditSensitivity();
  afx_msg void OnRange();
  afx_msg void OnPositiveUp();
  afx_msg void OnNegativeUp();
  afx_msg void OnEditBaseline();
  afx_msg void OnGridOn();
  afx_msg void OnGridOff();
  afx_msg void OnGridEdit();
  afx_msg void OnWidthNormal();
  afx_msg void OnWidthDouble();
  afx_msg void OnReadOutOn();
  afx_msg void OnReadOutOff();
  afx_msg void OnSelChannel();
  afx_msg void OnDblClkChanList();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  // The private close message (WM_USER + 197): ends as Cancel does.
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);

 private:
  struct Channel {
    CString label;
    float sensitivity;
    unsigned traceType;
    unsigned unit;
    int included;
    float baseline;
    int gridOn;
    int doubleWidth;
    int readOutOn;
  };
  void ActivateButtons();
  CString GetModeName(int mode) const;
  CString ValueText(const Channel& channel) const;
  void GetGridAmplitude(const CGridSettings& grid);
  // The selected channels, at most 128, in list order.
  std::vector<int> Selected() const;
  // Applies the change to every selected channel and redraws each.
  template <class Change>
  void ForSelected(Change change);
  void CountIncluded();
  // Passes the trace type of the remembered channel (channel 0's without a selection) to the holder.
  template <class Holder>
  void PassChanType(Holder& holder);
  BOOL AskNumber(UINT caption, UINT prompt, float value, const char* format, float& result);
  bool Valid(unsigned channel) const;

  std::vector<Channel> m_channels;
  int m_nIncluded = 0;
  int m_bThreeDecimals;
  int m_bHideGrid = 0;
  int m_bHideWidth = 0;
  int m_bHideReadOut = 0;
  int m_nMode = 0;
  CFloatArray m_gridLines[33];
  int m_nChannel;
  int m_nItemHeight = 0;
  int m_nColumnWidth = 0;
  std::vector<int> m_comboModes;  // the mode of each combo entry
  CComboBox m_cmbMode;
  CListBox m_lstChannels;

  DECLARE_MESSAGE_MAP()
};
