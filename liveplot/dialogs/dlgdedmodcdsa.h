// CDlgDedModCDSpectra (206, "Zugehöriges Diagramm-Setup: CDSA"): the settings of a colour density spectral
// array graph: its name, montage and channel, the segment the spectra are taken over (the sleep-stage epoch,
// available with staging, or 10, 20, 30 or 60 seconds), the FFT overlap and length, the frequency range
// (its maximum at most the channel's Nyquist frequency) and the amplitudes of the colour mapping
// (colormapamplitudes.h), which every colour density spectral array of the workspace shares and which only
// the first of them edits (editable flag 1; else the controls are disabled and OK still checks the values
// passed in). A new graph, and every change of montage or channel, is named "CDSA" and the channel's label.
// The FFT lengths offered are the powers of two from 64 samples below the samples of a segment, in seconds
// ("%#6.3f"; OK gives the chosen one back exactly, not as its text); without one (a segment of fewer than 64
// samples) OK refuses. The rules of the dedicated-module
// dialogs (dedmodulerules.h) hold; help "IDD_DEDMODULE_CDSPECTRA". Main thread only.
#pragma once

#include <vector>

#include "liveplot/dialogs/colormapamplitudes.h"
#include "liveplot/dialogs/colormapbox.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModCDSpectra : public CDialog {
 public:
  enum { IDD = 206 };
  enum {
    kName = 1016,
    kMontages = 1021,
    kChannels = 1281,
    kSyncWithEpoch = 1286,
    kSegmentSize = 1234,
    kSegmentSizes = 1022,
    kOverlaps = 1024,
    kFftLengths = 1023,
    kMinFrequency = 1018,
    kMaxFrequency = 1017,
    kNyquist = 1025,
    kLinear = 1298,
    kLog = 1299,
    kMappingRange = 1309,
    kColorBar = 1295,
    kLow = 1020,
    kHigh = 1019,
    kLowSpin = 1289,
    kHighSpin = 1290,
    kHelp = 1306
  };

  CDlgDedModCDSpectra(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int montage,
                      int channel, int syncWithEpoch, int segmentSize, int overlap, double fftLength,
                      int minFrequency, int maxFrequency, int linear, int colorMapLow, int colorMapHigh,
                      int colorMapEditable);

  CString GetGraphName() const { return m_strName; }
  int GetMontageIndex() const { return m_nMontage; }
  int GetChannelIndex() const { return m_nChannel; }
  CString GetMontageName() const { return m_strMontageName; }
  CString GetChannelName() const { return m_strChannelName; }
  int GetSyncWithEpoch() const { return m_bSync; }
  int GetEpochSize() const { return m_nSegmentSize; }
  int GetOverlap() const { return m_nOverlap; }
  double GetFftLength() const { return m_dFftLength; }
  int GetMinFrequency() const { return m_nMinFrequency; }
  int GetMaxFrequency() const { return m_nMaxFrequency; }
  int GetLinearAmplitude() const { return m_bLinear; }
  int GetColorMapLow() const { return m_nLow; }
  int GetColorMapHigh() const { return m_nHigh; }

  // Fills the FFT lengths for the chosen channel and segment, selects the held length (else the fourth
  // entry, else the last), shows the Nyquist frequency (lowering the held maximum frequency to it) and puts
  // the held frequency range back into its fields.
  void RefreshFftChoices();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnMontageChange();
  afx_msg void OnChannelChange();
  afx_msg void OnSyncWithEpoch();
  afx_msg void OnSegmentSize();
  afx_msg void OnSegmentSizeChange();
  afx_msg void OnLinear();
  afx_msg void OnLog();
  afx_msg void OnLowDelta(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnHighDelta(NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void Enable(int id, BOOL enable);
  void FillChannels();
  void NameAfterChannel();
  void ShowMappingRange();

  lpdialogs::CDedModuleRules m_rules;
  int m_nGraphIndex;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nMontage;
  int m_nChannel;
  CString m_strMontageName;
  CString m_strChannelName;
  int m_bSync;
  int m_nSegmentSize;
  int m_nOverlap;
  double m_dFftLength;
  int m_nMinFrequency;
  int m_nMaxFrequency;
  int m_bLinear;
  int m_nLow;
  int m_nHigh;
  int m_bEditable;
  CComboBox m_montages;
  CComboBox m_channels;
  CComboBox m_segmentSizes;
  CComboBox m_overlaps;
  CComboBox m_fftLengths;
  // The lengths the FFT list offers, exact (its texts have three decimals), by the entries' item data.
  std::vector<double> m_fftChoices;
  CColorMapBox m_bar;
  lpdialogs::CColorMapAmplitudes m_amplitudes;
};
