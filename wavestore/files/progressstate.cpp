/*
 * Turns a position within a range into a percentage, an estimate of the time left and label texts.
 * Start sets the range and forgets the last percentage; SetPos then remembers each percentage so
 * that texts are built only when it changes.
 */
#include "wavestore/files/progressstate.h"

#include <atomic>
#include <cctype>

#include "platform/base/systime.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

// Tick count at the last position 0 of any progress of the library.
std::atomic<DWORD> g_startTick{0};

}  // namespace

// Copies plain characters and replaces fields as it scans: "%02d%:" with value 5 gives width 2 and
// "05", then the colon.
CString FormatProgressLabel(LPCSTR format, UINT value) {
  CString out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char* q = p + 1;
    bool zero = *q == '0';
    int width = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) width = width * 10 + (*q++ - '0');
    if (*q == 'd' || *q == 'u') {
      CString field;
      if (*q == 'd')
        field.Format(zero ? "%0*d" : "%*d", width, static_cast<int>(value));
      else
        field.Format(zero ? "%0*u" : "%*u", width, value);
      out += field;
      p = q;
    } else if (p[1]) {
      out += p[1];
      ++p;
    }
  }
  return out;
}

CProgressState::CProgressState() { SetFormats("%u%% Erledigt", "%02d%:", "%02d%:", "%02d%  verbl. Zeit"); }

void CProgressState::Start(LONGLONG lower, LONGLONG upper) {
  m_lower = lower;
  // Keeps the divisor in SetPos from being zero.
  m_upper = upper == lower ? lower + 1 : upper;
  m_position = lower;
  // No percentage from 0 to 100 equals -1, so the first one counts as a change.
  m_lastPercent = -1;
  m_canceled = FALSE;
}

void CProgressState::SetFormats(LPCSTR percent, LPCSTR hours, LPCSTR minutes, LPCSTR seconds) {
  m_percentFormat = percent;
  m_hoursFormat = hours;
  m_minutesFormat = minutes;
  m_secondsFormat = seconds;
}

BOOL CProgressState::SetPos(LONGLONG position, Display& display) {
  if (position == 0) g_startTick = GetTickCount();
  LONGLONG percent = (position - m_lower) * 100 / (m_upper - m_lower);
  if (percent > 100) percent = 100;
  LONGLONG remaining = 0;
  if (position > 0) {
    // Unsigned 32-bit subtraction stays right when the tick counter wraps once past its maximum.
    LONGLONG elapsed = static_cast<DWORD>(GetTickCount() - g_startTick.load());
    // With 10000 ms elapsed at position 100 of 400, 10000 * 300 / 100 / 1000 gives 30 seconds.
    remaining = elapsed * (m_upper - position) / position / 1000;
    if (remaining < 0) remaining = 0;
  }
  BOOL changed = percent != m_lastPercent;
  if (changed) {
    display.percent = static_cast<int>(percent);
    display.status = position == 0 ? WavestoreLoadString(2) : CString();
    display.percentText = FormatProgressLabel(m_percentFormat, static_cast<UINT>(percent));
    // A remaining time of 3725 seconds splits into 1 hour, 2 minutes and 5 seconds.
    display.hoursText = FormatProgressLabel(m_hoursFormat, static_cast<UINT>(remaining / 3600));
    display.minutesText = FormatProgressLabel(m_minutesFormat, static_cast<UINT>(remaining % 3600 / 60));
    display.secondsText = FormatProgressLabel(m_secondsFormat, static_cast<UINT>(remaining % 60));
  }
  m_position = position;
  m_lastPercent = static_cast<int>(percent);
  return changed;
}

BOOL CProgressState::TakeCanceled() {
  BOOL canceled = m_canceled;
  m_canceled = FALSE;
  return canceled;
}
