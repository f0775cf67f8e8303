// "Zeitskalen": the horizontal time scale of the trace display, as a paper speed in millimetres per second
// or as a page length in seconds per page, with the two lists of scales offered for each kind; and the
// conversions between a screen page and paper speed.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

#define IDC_TIMESCALE_LIST 22018
#define IDC_TIMESCALE_MMSEC 22088
#define IDC_TIMESCALE_SECPAGE 22089
#define IDC_TIMESCALE_ADD 5364
#define IDC_TIMESCALE_DELETE 23605
#define IDC_TIMESCALE_DEFAULT 23606
#define IDC_TIMESCALE_HELP 22035

class CTimeScaleDlg : public CDialog {
 public:
  enum { IDD = 16504 };
  // maxSamplesRecord must be even and at least 2; mmSecond non-zero works in mm/s; the lists are copied
  // (zeros and values out of range dropped, the defaults taken for an empty list); reserved is not used.
  CTimeScaleDlg(UINT maxSamplesRecord, UINT baseFrequency, UINT traceWidth, int mmSecond, CWordArray& mmSeconds,
                CWordArray& secondsPage, int currentMmSecond, int currentSecondsPage, int minMmSecond,
                int maxSecondsPage, int reserved = 0, CWnd* pParent = nullptr, int disableHelp = 0);
  ~CTimeScaleDlg() override;

  int GetTimeScaleMmSec() const { return m_bMmSecond; }
  UINT GetNumMMSeconds() const { return m_nMmSecond; }
  UINT GetNumSecondsPage() const { return m_nSecondsPage; }
  UINT GetNewSamplesRecord() const { return m_nNewSamplesRecord; }
  void GetMMSecondArray(CWordArray& out) const;
  void GetSecondsPageArray(CWordArray& out) const;

  // Paper speed for a page: with v = p * n / m, the smallest even whole number not below v / k + 1
  // (k the screen's pixels per millimetre).
  static float GetScreenMMSecond(UINT n, UINT m, float p);
  // Seconds per page of a trace area w pixels wide: (w / k) / (v / k); n must be even, 2 or more and not
  // above m.
  static float GetScreenSecondPage(UINT n, UINT m, float p, UINT w);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnRadioMmSec();
  afx_msg void OnRadioSecPage();
  afx_msg void OnDblClkTimeSclList();
  afx_msg void OnAdd();
  afx_msg void OnDelete();
  afx_msg void OnDefault();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  // The private close message (WM_USER + 197): ends as Cancel does.
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);

 private:
  void SortTimeScales();
  // The working list of the current kind.
  CWordArray& Current() { return m_bMmSecond ? m_mmSeconds : m_secondsPage; }
  void FillDefaults(int mmSecond);
  // The text of a value of the current kind ("30 mm/s", "10 s/Seite").
  CString EntryText(UINT value) const;
  // The number at the start of the selected entry, or -1 without a selection.
  int SelectedValue() const;
  void Confirm();
  // Checks one value typed into the entry dialog; 0 with the message shown when it is refused.
  BOOL AcceptEntry(const CString& text, int& value);

  UINT m_nMaxSamplesRecord;
  UINT m_nBaseFrequency;
  UINT m_nTraceWidth;
  int m_bMmSecond;
  int m_nCurrentMmSecond;
  int m_nCurrentSecondsPage;
  int m_nMinMmSecond;
  int m_nMaxSecondsPage;
  int m_bDisableHelp;
  UINT m_nMmSecond;
  UINT m_nSecondsPage;
  UINT m_nNewSamplesRecord = 0;
  int m_nEquivMmSecond = -1;
  int m_nEquivSecondsPage = -1;
  CWordArray m_mmSeconds;
  CWordArray m_secondsPage;
  CStringArray m_entries;
  CListBox m_lstScales;

  DECLARE_MESSAGE_MAP()
};
