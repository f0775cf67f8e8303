// The arithmetic and texts behind the progress dialog: percentage, remaining time, the label texts and the
// cancel flag, kept apart from the window so that they can be checked without one.
//
// The remaining time is estimated from the time since position 0 was set, on the millisecond tick counter
// (GetTickCount, which follows the platform's clock). That start time is one value for the whole library,
// shared by every progress in the process, as the dialogs always ran one at a time. Used by one thread.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Fills a label format with one value: "%u" (unsigned decimal) and "%02d" style fields (optional zero flag
// and width, then d or u) take the value; a percent sign followed by any other character shows that
// character ("%%" a percent sign, "%:" a colon, "% " a blank). A trailing lone percent sign is dropped.
CString FormatProgressLabel(LPCSTR format, UINT value);

class CProgressState {
 public:
  // The label texts after a change of percentage.
  struct Display {
    int percent;
    CString percentText, hoursText, minutesText, secondsText;
    CString status;  // "Unbekannt" at position 0, else empty
  };

  CProgressState();
  // Upper is made lower + 1 when both are equal; position = lower; no percentage shown yet; not canceled.
  void Start(LONGLONG lower, LONGLONG upper);
  // The formats of the percentage and the three time labels.
  void SetFormats(LPCSTR percent, LPCSTR hours, LPCSTR minutes, LPCSTR seconds);

  // Stores the position; TRUE and the new texts when the integer percentage changed (at most 100).
  BOOL SetPos(LONGLONG position, Display& display);
  LONGLONG GetPos() const { return m_position; }
  LONGLONG GetUpper() const { return m_upper; }
  LONGLONG GetLower() const { return m_lower; }

  void Cancel() { m_canceled = TRUE; }
  // The cancel flag, cleared by the reading.
  BOOL TakeCanceled();

 private:
  LONGLONG m_lower = 0, m_upper = 1, m_position = 0;
  int m_lastPercent = -1;
  BOOL m_canceled = FALSE;
  CString m_percentFormat, m_hoursFormat, m_minutesFormat, m_secondsFormat;
};
