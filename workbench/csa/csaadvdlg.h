// "Erweiterte Einstellungen für Spektraldateien": FFT overlap, preprocessing, window function, FFT length,
// the length of a spectrum report (CSA epoch) and the restart interval of the spectra, with a picture of an
// example. The caller writes the public values before opening it (with m_bSupplied set when the lengths
// are to be shown selected) and reads them back after OK.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

namespace csasetup {

// The FFT lengths offered from the shortest on, doubling while not above the longest, as "%.4f" texts into
// the list; nothing when the shortest is not above 0 (no length fits the channels).
void FillFftLengths(CComboBox& list, double shortest, double longest);
// The first item whose value lies within 0.001 of the value, or -1.
int FindLength(CComboBox& list, double value);
// The value of an item's text.
double ItemValue(CComboBox& list, int item);
// TRUE when every character of the text is a digit or ".".
BOOL IsPlainNumber(const CString& text);

}  // namespace csasetup

class CCsaAdvancedDlg : public CDialog {
 public:
  enum { IDD = 16402 };
  CCsaAdvancedDlg(int offline, CWnd* parent);

  // After OK: the lists' selections (UINT(-1) for a list without one).
  UINT GetFFTOverlap() const { return static_cast<UINT>(m_nOverlap); }
  UINT GetFFTPreprocessing() const { return static_cast<UINT>(m_nPreprocessing); }
  UINT GetFFTTapering() const { return static_cast<UINT>(m_nTapering); }

  // Overlap index (0 to 3 for 0, 25, 50, 75 %), preprocessing (0 to 2), window function (0 to 4).
  int m_nOverlap = 0;
  int m_nPreprocessing = 0;
  int m_nTapering = 0;
  double m_dMinFftEpoch = 0;
  double m_dMaxFftEpoch = 0;
  double m_dFftEpoch = 0;
  double m_dCsaEpoch = 0;
  double m_dRestartInterval = 0;
  int m_bSupplied = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeIdcFftepochlength();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The CSA-epoch list: 1 to 32 times the FFT length.
  void FillCsaEpochs(double fftEpoch);

  int m_bOffline;
  CComboBox m_cmbOverlap;
  CComboBox m_cmbPreprocess;
  CComboBox m_cmbTapering;
  CComboBox m_cmbFftEpoch;
  CComboBox m_cmbCsaEpoch;
};
