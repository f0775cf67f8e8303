/*
 * Holds the arithmetic behind the counter, the alarm clock and the file-time value.
 * CheckAlarmNClock works out the ringing flag afresh from the time, the alarm and the two
 * switches; the clock's constructors, setters and additions defined here end with it, while
 * changes made through the CTimer base leave the flag as it was. Chrono adds and subtracts on one
 * unsigned 64-bit number joined from the halves of the file time.
 */
#include "bedrock/timers.h"

#include "platform/base/systime.h"

// Compares the amount with the room left, because the sum itself could overflow 32 bits: at
// 0xFFFFFFF0 under the default limit the room is 15, so adding 20 gives 0xFFFFFFFF.
DWORD CTimer::Increment(DWORD amount) {
  // The limit minus the time wraps round when the limit was lowered below the time, as it always did.
  m_time = amount < m_upperLimit - m_time ? m_time + amount : m_upperLimit;
  return m_time;
}

DWORD CTimer::Decrement(DWORD amount) {
  // Tested before subtracting, since the unsigned difference would wrap: 3 minus 5 gives 0.
  m_time = m_time < amount ? 0u : m_time - amount;
  return m_time;
}

CTimer CTimer::operator+(DWORD amount) const {
  CTimer result(*this);
  result.Increment(amount);
  return CTimer(result.m_time);
}

CTimer CTimer::operator-(DWORD amount) const {
  CTimer result(*this);
  result.Decrement(amount);
  return CTimer(result.m_time);
}

CAlarmClock::CAlarmClock(DWORD clock, DWORD alarm) : CTimer(clock), m_alarm(alarm) { CheckAlarmNClock(); }
CAlarmClock::CAlarmClock(int clock, DWORD alarm) : CTimer(clock), m_alarm(alarm) { CheckAlarmNClock(); }
CAlarmClock::CAlarmClock(DWORD clock, int alarm) : CTimer(clock), m_alarm(alarm > 0 ? static_cast<DWORD>(alarm) : 0u) {
  CheckAlarmNClock();
}
CAlarmClock::CAlarmClock(int clock, int alarm) : CTimer(clock), m_alarm(alarm > 0 ? static_cast<DWORD>(alarm) : 0u) {
  CheckAlarmNClock();
}
CAlarmClock::CAlarmClock(CTimer& timer, DWORD alarm) : CTimer(timer), m_alarm(alarm) { CheckAlarmNClock(); }

void CAlarmClock::SetAlarm(DWORD alarm) {
  if (alarm != 0xFFFFFFFF) m_alarm = alarm;
  CheckAlarmNClock();
}

void CAlarmClock::SetAlarm(int alarm) {
  // Zero and negative values switch the threshold off, as CheckAlarmNClock takes 0 for no alarm.
  m_alarm = alarm > 0 ? static_cast<DWORD>(alarm) : 0u;
  CheckAlarmNClock();
}

void CAlarmClock::SetClock(DWORD clock) {
  SetTime(clock);
  CheckAlarmNClock();
}

void CAlarmClock::SetClock(int clock) {
  SetTime(clock);
  CheckAlarmNClock();
}

void CAlarmClock::SetClock(CTimer& timer) {
  SetTime(timer.GetTime());
  CheckAlarmNClock();
}

void CAlarmClock::DisableAutoAlarm() {
  m_autoAlarmOff = 1;
  CheckAlarmNClock();
}

void CAlarmClock::EnableAutoAlarm() {
  m_autoAlarmOff = 0;
  CheckAlarmNClock();
}

void CAlarmClock::EnableManAlarm() {
  m_manAlarmOff = 0;
  CheckAlarmNClock();
}

void CAlarmClock::DisableManAlarm() {
  m_manAlarmOff = 1;
  CheckAlarmNClock();
}

CAlarmClock CAlarmClock::operator+(DWORD amount) {
  CAlarmClock result(*this);
  // The copy keeps alarm, switches and limit, and SetClock evaluates it anew: clock 5 with alarm
  // 8, plus 4, gives a ringing clock at 9 while this one stays silent.
  result.SetClock(CTimer::operator+(amount).GetTime());
  return result;
}

CAlarmClock CAlarmClock::operator+(int amount) { return *this + (amount > 0 ? static_cast<DWORD>(amount) : 0u); }
CAlarmClock CAlarmClock::operator+(CTimer& amount) { return *this + amount.GetTime(); }

DWORD CAlarmClock::operator+=(DWORD amount) {
  Increment(amount);
  CheckAlarmNClock();
  return GetTime();
}

DWORD CAlarmClock::operator+=(int amount) {
  Increment(amount);
  CheckAlarmNClock();
  return GetTime();
}

CAlarmClock& CAlarmClock::operator++() {
  Increment(1u);
  CheckAlarmNClock();
  return *this;
}

CAlarmClock& CAlarmClock::operator++(int) { return ++*this; }

CAlarmClock& CAlarmClock::operator=(CAlarmClock& other) {
  CTimer::operator=(static_cast<const CTimer&>(other));
  m_ringing = other.m_ringing;
  m_autoAlarmOff = other.m_autoAlarmOff;
  m_manAlarmOff = other.m_manAlarmOff;
  m_alarm = other.m_alarm;
  return *this;
}

// The manual alarm wins over everything else. Otherwise alarm 10 is silent at 9, rings from 10 on,
// and falls silent again when the clock is set back.
void CAlarmClock::CheckAlarmNClock() {
  if (!m_manAlarmOff || (m_alarm != 0 && !m_autoAlarmOff && GetTime() >= m_alarm))
    SoundAlarm();
  else
    SilenceAlarm();
}

Chrono::Chrono(const SYSTEMTIME& time) { SystemTimeToFileTime(&time, &m_time); }

Chrono& Chrono::operator=(const SYSTEMTIME& time) {
  SystemTimeToFileTime(&time, &m_time);
  return *this;
}

void Chrono::AddSecs(float seconds) {
  // The signed step lets negative seconds work: -1 becomes the two's complement of 10,000,000, and
  // adding that modulo 2^64 subtracts one second.
  SetInt64(GetInt64() + static_cast<ULONGLONG>(static_cast<LONGLONG>(static_cast<double>(seconds) * 10000000.0)));
}

void Chrono::SubSecs(float seconds) {
  SetInt64(GetInt64() - static_cast<ULONGLONG>(static_cast<LONGLONG>(static_cast<double>(seconds) * 10000000.0)));
}

SYSTEMTIME Chrono::GetSYSTEMTIME() const {
  SYSTEMTIME time = {};
  FileTimeToSystemTime(&m_time, &time);
  return time;
}

const char* Chrono::GetDayString_Eng() const {
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  SYSTEMTIME time = GetSYSTEMTIME();
  return kDays[time.wDayOfWeek % 7];
}

const char* Chrono::GetMonthString_Eng() const {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  SYSTEMTIME time = GetSYSTEMTIME();
  // Adding 11 maps month 1 to index 0 and 12 to index 11, and keeps a month of 0 inside the table.
  return kMonths[(time.wMonth + 11) % 12];
}
