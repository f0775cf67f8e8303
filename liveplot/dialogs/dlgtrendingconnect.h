// CDlgTrendingConnect (template 149, "Verbinden"): the recording to follow, either one that a recording
// station of the catalogue started within the last 24 hours, or a SIG file chosen on disk. The station list
// is read from the catalogue's recording table at every click on the station choice; a row whose path is not
// available (its volume not found) is listed with "SIG Dateipfad nicht verfügbar!" and cannot be chosen.
// The application's open command shows it when Shift and Control are held and opens the path it returns.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"

// The recordings of the catalogue's recording table started within the last 24 hours, in table order.
class CRecordingList {
 public:
  CStringArray m_stations;
  CStringArray m_paths;
  CStringArray m_patients;
  CStringArray m_startTimes;  // year-month-day, a blank and the clock time
  int m_nCount = 0;

  // Reads the rows of the configured catalogue started at most 24 hours before now; false (the list empty)
  // without a configured catalogue, when it does not open or its recording table cannot be read or is empty.
  bool Load(const CSDateTime& now);
  void Clear();
  void Add(const CString& station, const CString& path, const CString& patient, const CString& startTime);
};

class CDlgTrendingConnect : public CDialog {
 public:
  enum { IDD = 149 };
  enum {
    kStationMode = 1057,
    kFileMode = 1058,
    kStationList = 1059,
    kBrowse = 1060,
    kFileEdit = 1061,
    kFileLabel = 1062,
    kHelp = 1213,
  };

  explicit CDlgTrendingConnect(CWnd* pParent = nullptr);

  // After IDOK: the SIG file to follow (empty when none was chosen in file mode).
  CString GetSigFilePath() const { return m_strSigFilePath; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnStationMode();
  afx_msg void OnFileMode();
  afx_msg void OnBrowse();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The station list anew from the catalogue.
  void FillStationList();
  void EnableFileChoice(BOOL enable);

  CListCtrl m_list;
  CString m_strSigFilePath;
  CString m_strStationName;
  int m_nStationMode = 0;
  int m_bPathUnavailable = 0;
  CRecordingList m_recordings;
};
