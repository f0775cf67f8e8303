// "Dateiinformation": what an open compressed spectral array file was made from: its name, the date of the
// recording, the montage, its record and section counts, the CSA epoch length and restart interval, the
// FFT length, preprocessing, window function and overlap. Read-only; the caller keeps the file open and
// knows its section count.
#pragma once

#include "platform/ui/dialog.h"

class CCsaFile;

class CCsaInfoDialog : public CDialog {
 public:
  enum { IDD = 16542 };
  CCsaInfoDialog(CWnd* parent, CCsaFile* file, CString fileName, int sectionCount);

  // The name of a preprocessing code (0 none, 1 mean, 2 trend), empty for any other.
  static CString GetPreprocess(UINT code);
  // The name of a window function code (0 to 4), empty for any other.
  static CString GetTapering(UINT code);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnOk();
  afx_msg void OnCancel() override;
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CCsaFile* m_pFile;
  CString m_strFileName;
  int m_nSections;
};
