// "Einstellungen für Spektraldateien": before a compressed spectral array file is made from a recording, the
// user chooses the montage and its channels, the FFT length and the restart interval of the spectra (or the
// advanced values of CCsaAdvancedDlg), and the name and storage volume of the new file. OK checks the values,
// makes the file's storage path, refuses names that exist on the volume or in the catalogue and remembers the
// choice in the caller's profile section, from which the panel is restored while the recording's montages
// stay the same. The caller reads the accepted values through the getters.
#pragma once

#include "commons/editfilename.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CLogicalMontage;
class CRecordingMontage;

class CCsaSetupDlg : public CDialog {
 public:
  enum { IDD = 16400 };
  // offline 0: real-time analysis (the restart may not be shorter than the CSA epoch). A restart interval
  // above 0 is fixed: the user cannot change it.
  CCsaSetupDlg(int offline, const CLogicalMontage* montage, const char* fileName, const char* profileFile,
               const char* profileSection, CWnd* parent, double restartInterval);

  double GetFftEpochLength() const { return m_dFftEpoch; }
  double GetFftRestartTime() const { return m_dFftEpoch * (1 - 0.25 * m_nOverlap); }
  UINT GetFftOverlapPerCent() const { return 25 * m_nOverlap; }
  UINT GetFftPreprocessing() const { return m_nPreprocessing; }
  UINT GetFftTapering() const { return m_nTapering; }
  double GetCsaEpochLength() const { return m_dCsaEpoch; }
  double GetCsaRestartInterval() const { return m_dRestartInterval; }
  UINT GetNumCsaChannels() const { return m_nChannels; }
  // An index outside the list raises the framework's invalid-argument exception.
  UINT GetCsaChannelAt(UINT i) const { return m_arrChannels.GetAt(static_cast<INT_PTR>(i)); }
  UINT GetCsaEpochCase() const { return m_nEpochCase; }
  // The storage path after OK, the default name before.
  const char* GetFileName() const { return m_strFileName; }
  const CLogicalMontage* GetLogicalMontage() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeIdcMontage();
  afx_msg void OnIdcAdd();
  afx_msg void OnIdcAddall();
  afx_msg void OnIdcRemove();
  afx_msg void OnIdcRemoveall();
  afx_msg void OnSelchangeIdcFftepochlength();
  afx_msg void OnChangeIdcCsarestartinterval();
  afx_msg void OnIdcCsacheck();
  afx_msg void OnIdcAdvance();
  afx_msg void OnChangeIdcFilename();
  afx_msg void OnBrowse();
  afx_msg void OnSelchangeIdcVolume();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Both read the profile file; 1 when the stored panel belongs to the current montages / was restored.
  int CheckProfile();
  int InitPanelfromProfile();
  void StoreProfile();
  // The fresh panel of a dialog without a usable profile.
  void InitPanelFresh();
  // The FFT lengths that fit the chosen channels.
  void ModifyFftEpoch();
  // The index of the label among the selected montage's channels, or -1.
  int FindActualIndex(const CString& label) const;
  // The montage the montage list selects (null when none is).
  const CLogicalMontage* SelectedMontage() const;
  void FillAvailable(const CLogicalMontage& montage);
  // Moves the available list's selected label into the chosen list (in montage order) or back.
  void MoveSelected(CListBox& from, CListBox& to);
  // Each list's columns as wide as its widest text, the chosen list's at least as wide as the available's.
  void UpdateColumnWidths();
  // The restart field shows the value as "%.4f".
  void ShowRestart(double value);
  CString GetCurSelDrive() const;
  // Enables the advanced button and disables the restart field and the FFT-length list, or the reverse.
  void UseAdvanced(BOOL use);
  // The FFT-length item whose text begins with the length as "%.4f" is selected.
  void SelectFftLength(double length);

  int m_bOffline;
  const CRecordingMontage* m_pRecording;
  CString m_strGivenMontage;
  CString m_strFileName;
  CString m_strProfileFile;
  CString m_strProfileSection;
  BOOL m_bFixedRestart;
  double m_dRestartInterval;
  double m_dFftEpoch = 0;
  UINT m_nOverlap = 0;
  UINT m_nPreprocessing = 0;
  UINT m_nTapering = 0;
  double m_dCsaEpoch = 0;
  double m_dMinFftEpoch = 0;
  double m_dMaxFftEpoch = 0;
  int m_nMontage = 0;
  UINT m_nChannels = 0;
  CUIntArray m_arrChannels;
  UINT m_nEpochCase = 0;
  BOOL m_bAdvanced = FALSE;
  BOOL m_bFromProfile = FALSE;
  int m_nRestartChanges = 0;

  // What ticking "Erw. Einst. benutzen" saved, put back when it is cleared.
  struct Saved {
    UINT overlap = 0;
    UINT preprocessing = 0;
    UINT tapering = 0;
    double fftEpoch = 0;
    double csaEpoch = 0;
    double restartInterval = 0;
    BOOL restartEmpty = FALSE;
  } m_saved;

  CComboBox m_cmbMontage;
  CListBox m_lstAvailable;
  CListBox m_lstChosen;
  CComboBox m_cmbFftEpoch;
  CEdit m_edtRestart;
  CEditFileName m_edtFileName;
  CEdit m_edtVolume;
  CEdit m_edtFreeSpace;
};
