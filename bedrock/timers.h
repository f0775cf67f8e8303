// Small counting and time values: CTimer, a 32-bit counter that saturates at 0 and at an upper limit;
// CAlarmClock, a CTimer with an alarm threshold and two alarm switches; Chrono, a point in time as the
// platform's 64-bit file time.
#pragma once

#include "platform/base/types.h"

class CTimer {
 public:
  CTimer() = default;
  CTimer(DWORD time) : m_time(time) {}
  CTimer(int time) : m_time(time < 0 ? 0u : static_cast<DWORD>(time)) {}
  CTimer(const CTimer& other) = default;
  virtual ~CTimer() = default;

  void SetTime(DWORD time) { m_time = time < m_upperLimit ? time : m_upperLimit; }
  void SetTime(int time) { SetTime(time < 0 ? 0u : static_cast<DWORD>(time)); }

  // Saturating at the upper limit (adding) and at 0 (subtracting); the int forms only take positive values.
  DWORD Increment(DWORD amount);
  DWORD Increment(const CTimer& amount) { return Increment(amount.m_time); }
  DWORD Increment(int amount) { return amount > 0 ? Increment(static_cast<DWORD>(amount)) : m_time; }
  DWORD Decrement(DWORD amount);
  DWORD Decrement(const CTimer& amount) { return Decrement(amount.m_time); }
  DWORD Decrement(int amount) { return amount > 0 ? Decrement(static_cast<DWORD>(amount)) : m_time; }

  // New timers with the default upper limit, saturated at this timer's limit or at 0.
  CTimer operator+(DWORD amount) const;
  CTimer operator+(const CTimer& amount) const { return *this + amount.m_time; }
  // A positive int adds; otherwise the result is a copy of this timer, upper limit included.
  CTimer operator+(int amount) const { return amount > 0 ? *this + static_cast<DWORD>(amount) : CTimer(*this); }
  CTimer operator-(DWORD amount) const;
  CTimer operator-(const CTimer& amount) const { return *this - amount.m_time; }
  CTimer operator-(int amount) const { return amount > 0 ? *this - static_cast<DWORD>(amount) : CTimer(*this); }

  DWORD operator+=(DWORD amount) { return Increment(amount); }
  DWORD operator+=(int amount) { return Increment(amount); }
  DWORD operator-=(DWORD amount) { return Decrement(amount); }
  DWORD operator-=(int amount) { return Decrement(amount); }
  CTimer& operator++() {
    Increment(1u);
    return *this;
  }
  CTimer& operator++(int) {
    Increment(1u);
    return *this;
  }
  CTimer& operator--() {
    Decrement(1u);
    return *this;
  }
  CTimer& operator--(int) {
    Decrement(1u);
    return *this;
  }

  // Copies the other's time only; the limit stays and the time is not clamped.
  CTimer& operator=(const CTimer& other) {
    m_time = other.m_time;
    return *this;
  }
  // Takes the value only when it does not exceed the upper limit (and, as an int, is not negative).
  CTimer& operator=(DWORD time) {
    if (time <= m_upperLimit) m_time = time;
    return *this;
  }
  CTimer& operator=(int time) {
    if (time >= 0 && static_cast<DWORD>(time) <= m_upperLimit) m_time = static_cast<DWORD>(time);
    return *this;
  }

  DWORD GetTime() const { return m_time; }
  DWORD GetUpperLimit() const { return m_upperLimit; }
  // The current time is not clamped.
  void SetUpperLimit(DWORD limit) { m_upperLimit = limit; }

 private:
  DWORD m_time = 0;
  DWORD m_upperLimit = 0xFFFFFFFF;
};

class CAlarmClock : public CTimer {
 public:
  CAlarmClock() = default;
  explicit CAlarmClock(CTimer& timer) : CTimer(timer) {}
  CAlarmClock(DWORD clock, DWORD alarm);
  CAlarmClock(int clock, DWORD alarm);
  CAlarmClock(DWORD clock, int alarm);
  CAlarmClock(int clock, int alarm);
  CAlarmClock(CTimer& timer, DWORD alarm);
  CAlarmClock(CAlarmClock& other) = default;
  ~CAlarmClock() override = default;

  // 0xFFFFFFFF only re-evaluates.
  void SetAlarm(DWORD alarm);
  void SetAlarm(int alarm);
  void SetClock(DWORD clock);
  void SetClock(int clock);
  void SetClock(CTimer& timer);

  BOOL isAlarmRinging() const { return m_ringing == 1; }
  BOOL isAlarmEnabled() { return !m_autoAlarmOff; }
  void DisableAutoAlarm();
  void EnableAutoAlarm();
  // With the manual alarm on, the clock rings whatever the time.
  void EnableManAlarm();
  void DisableManAlarm();

  CAlarmClock operator+(DWORD amount);
  CAlarmClock operator+(int amount);
  CAlarmClock operator+(CTimer& amount);
  DWORD operator+=(DWORD amount);
  DWORD operator+=(int amount);
  CAlarmClock& operator++();
  CAlarmClock& operator++(int);
  // Copies time, switches and alarm, not the upper limit; not evaluated.
  CAlarmClock& operator=(CAlarmClock& other);
  CAlarmClock& operator=(int time) {
    SetTime(time);
    return *this;
  }

  DWORD GetAlarm() const { return m_alarm; }
  DWORD GetClock() const { return GetTime(); }

 private:
  void CheckAlarmNClock();
  static void CheckAlarmNClock(CAlarmClock& clock) { clock.CheckAlarmNClock(); }
  void SoundAlarm() { m_ringing = 1; }
  void SilenceAlarm() { m_ringing = 0; }

  int m_ringing = 0;
  int m_autoAlarmOff = 0;
  int m_manAlarmOff = 1;
  DWORD m_alarm = 0;
};

class Chrono {
 public:
  Chrono() = default;
  Chrono(const Chrono& other) = default;
  Chrono(const FILETIME& time) : m_time(time) {}
  Chrono(const SYSTEMTIME& time);
  virtual ~Chrono() = default;

  Chrono& operator=(const Chrono& other) = default;
  Chrono& operator=(const SYSTEMTIME& time);
  Chrono& operator=(const FILETIME& time) {
    m_time = time;
    return *this;
  }

  int operator>(const Chrono& other) const { return GetInt64() > other.GetInt64(); }
  int operator<(const Chrono& other) const { return GetInt64() < other.GetInt64(); }
  int operator>=(const Chrono& other) const { return GetInt64() >= other.GetInt64(); }
  int operator<=(const Chrono& other) const { return GetInt64() <= other.GetInt64(); }
  int operator==(const Chrono& other) const { return GetInt64() == other.GetInt64(); }

  // Seconds times 10,000,000, truncated to whole 100-ns intervals.
  void AddSecs(float seconds);
  void SubSecs(float seconds);

  SYSTEMTIME GetSYSTEMTIME() const;
  FILETIME GetFILETIME() const { return m_time; }
  ULONGLONG GetInt64() const {
    return (static_cast<ULONGLONG>(m_time.dwHighDateTime) << 32) | m_time.dwLowDateTime;
  }
  const char* GetDayString_Eng() const;
  const char* GetMonthString_Eng() const;
  void SetLowByte(DWORD low) { m_time.dwLowDateTime = low; }
  void SetHighByte(DWORD high) { m_time.dwHighDateTime = high; }

 private:
  void SetInt64(ULONGLONG value) {
    m_time.dwLowDateTime = static_cast<DWORD>(value);
    m_time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  }
  FILETIME m_time = {0, 0};
};
