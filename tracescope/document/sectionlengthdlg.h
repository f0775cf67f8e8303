// CEditSectionLengthDlg (template 103): the new displayed start and stop of one long-term-monitoring
// section, each given either as a clock time within the recorded section or as a duration cut off it.
// The file set clamps what it is given into the section; this dialog only checks the clock times.
// CAllSectionLengthDlg (template 104): one duration to skip at the beginning and one to remove from the
// end, for every section of a chosen section group.
#pragma once

#include "commons/datetime.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CVSigFile;

class CEditSectionLengthDlg : public CDialog {
 public:
  enum { IDD = 103 };
  enum {
    kStartAsTime = 2015,
    kStartAsSkip = 2016,
    kStartEdit = 2017,
    kStopAsTime = 2018,
    kStopAsRemove = 2019,
    kStopEdit = 2020,
    kGroupName = 2021,
    kRecordedBegin = 2022,
    kRecordedEnd = 2023,
    kRecordedLength = 2024,
    kDisplayStart = 2025,
    kDisplayStop = 2026,
    kDisplayLength = 2027,
    kHelp = 2213,
  };

  explicit CEditSectionLengthDlg(CWnd* pParent = nullptr);

  // Runs the dialog over the section; TRUE after OK, with the new displayed start and stop in the two
  // date-times (left as they were otherwise).
  BOOL Edit(LPCSTR pszGroupName, const CSDateTime& tRecordedBegin, const CSDateTime& tRecordedEnd,
            CSDateTime& tDisplayStart, CSDateTime& tDisplayStop);

  // The date-time of a clock time (a span under one day) within [begin, end]: on the begin's date, else on
  // the end's date. FALSE when neither lies within the section.
  static BOOL ClockTimeInSection(const CSDateTime& tBegin, const CSDateTime& tEnd, const CSTimeSpan& clock,
                                 CSDateTime& result);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The span typed into an edit; FALSE after telling the reader what is wrong (the empty text's message
  // given).
  BOOL ReadSpan(int nEdit, UINT nEmptyMessage, CSTimeSpan& span);

  LPCSTR m_pszGroupName;
  CSDateTime m_tRecordedBegin;
  CSDateTime m_tRecordedEnd;
  CSDateTime* m_ptDisplayStart;
  CSDateTime* m_ptDisplayStop;
};

class CAllSectionLengthDlg : public CDialog {
 public:
  enum { IDD = 104 };
  enum { kSkipEdit = 2017, kRemoveEdit = 2020, kGroupCombo = 2156, kHelp = 2197 };

  CAllSectionLengthDlg(CVSigFile* pFileSet, CWnd* pParent = nullptr);

  // After OK: the chosen section group's number (the file set's numbering) and the two durations.
  int GetGroup() const { return m_nGroup; }
  CSTimeSpan GetSkip() const { return m_tsSkip; }
  CSTimeSpan GetRemove() const { return m_tsRemove; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_comboGroup;
  CSTimeSpan m_tsSkip;
  CSTimeSpan m_tsRemove;
  int m_nGroup;
  CVSigFile* m_pFileSet;
};
