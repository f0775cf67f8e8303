// Two controls that dialogs subclass onto their own controls: an edit box for a number within a range shown
// with a fixed number of decimals, and a date-time picker that reads and writes the suite's CSDateTime.
#pragma once

#include "commons/datetime.h"
#include "platform/base/oledatetime.h"
#include "platform/ui/control.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/msgmap.h"

// Filters every typed character, keeps the text formatted and refuses edits that leave the range, with a
// beep or with the owner's message box. Values are read and written in the "C" number format.
class CNumEdit : public CEdit {
  DECLARE_DYNAMIC(CNumEdit)
 public:
  explicit CNumEdit(int fixDigits = 2);

  void SetFixDigits(int digits) { m_nFixDigits = digits; }
  int GetFixDigits() const { return m_nFixDigits; }
  // With a message, out-of-range edits show it (the caption may be null); without one they beep.
  void SetRange(double minimum, double maximum, char* message, char* caption);
  void GetRange(double& minimum, double& maximum) const {
    minimum = m_dMin;
    maximum = m_dMax;
  }

  virtual double GetValue();
  // The text becomes the value with exactly the fixed digits as decimals; a negative value sets the
  // negative entry, a positive one clears it.
  virtual void SetValue(double value);
  // The filters of WM_CHAR and WM_KEYDOWN; a derived class may replace them.
  virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

 protected:
  bool InRange(double value) const { return m_dMin <= value && value <= m_dMax; }
  // The out-of-range answer: the message box when one is set, otherwise a beep.
  void RefuseRange();
  void PlaceCaret(int position);

  BOOL m_bNegEntry = FALSE;
  double m_dMin;
  double m_dMax;
  int m_nFixDigits;
  BOOL m_bRangeMsg = FALSE;
  CString m_strRangeMsg;
  CString m_strRangeCaption;

  DECLARE_MESSAGE_MAP()
};

// Shows the date, the time or both in fixed formats; the range is 1 January 1800 to 1 January 2999.
class CSDateTimeCtrl : public CDateTimeCtrl {
 public:
  CSDateTimeCtrl() = default;

  void PreSubclassWindow() override;
  void ShowDate();
  void ShowTime();
  void ShowDateTime();

  void SetStdDateTime(CSDateTime time);
  void SetStdDate(CSDateTime time);
  void SetStdTime(CSDateTime time);
  // Each reads the picker's time first; while the picker holds none, the value held is returned unchanged.
  CSDateTime GetStdDateTime();
  CSDateTime GetStdDate();
  CSDateTime GetStdTime();

 protected:
  afx_msg void OnDatetimechange(NMHDR* pNMHDR, LRESULT* pResult);
  // Gives the OLE date to the picker (none when it is not valid).
  void Apply();

  COleDateTime m_oleTime;
  CSDateTime m_stdTime;

  DECLARE_MESSAGE_MAP()
};
