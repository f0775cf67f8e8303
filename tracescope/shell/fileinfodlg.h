// CFileInfoDlg: the identification of the open recording, read only (dialog 155 "File Information"): patient
// identifiers, name, height and weight, where and when it was recorded, who created and last changed it, and
// its description. The texts are taken once, when the dialog is built.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

class CFileHeader;
class CPatientInfo;

class CFileInfoDlg : public CDialog {
 public:
  static constexpr UINT IDD = 155;
  static constexpr int kPatientId1 = 2163;
  static constexpr int kPatientId2 = 2164;
  static constexpr int kPatientName = 2165;
  static constexpr int kHeight = 2166;
  static constexpr int kDateRecorded = 2167;
  static constexpr int kTimeRecorded = 2168;
  static constexpr int kRecordedAt = 2169;
  static constexpr int kWeight = 2170;
  static constexpr int kDescription = 2174;
  static constexpr int kHelp = 2204;
  static constexpr int kCreatedBy = 2234;
  static constexpr int kLastModifiedBy = 2235;

  CFileInfoDlg(const CFileHeader* header, const CPatientInfo* patient, CWnd* parent = nullptr);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // "&Help": the topic "IDD_FILEINFO"; F1 the same, except in the browse edition, where it does nothing (and
  // the button is disabled).
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strDateRecorded;
  CString m_strPatientId1;
  CString m_strPatientId2;
  CString m_strPatientName;
  CString m_strTimeRecorded;
  CString m_strRecordedAt;
  CString m_strDescription;
  CString m_strHeight;
  CString m_strWeight;
  CString m_strCreatedBy;
  CString m_strLastModifiedBy;
};
