// CTimeCodeGenerator: shows the acquisition device's clock in the picture of an analogue video recording
// through a character generator on a serial port: once an hour a label line with the date, at second 30 of
// every minute the time, and the time once more when the recording stops.
//
// Line protocol (9600 baud, 8 data bits, no parity, one stop bit, no flow control): at start TAB CR; a
// pass whose hour differs from the previous pass (always the first) DLE label CR EOT "yy,mm,dd" CR; every
// pass DC4 "hh,mm,ss" CR; at stop ETX "hh,mm,ss" CR. The seconds are rounded by the milliseconds with the
// carry into minutes and hours.
//
// closed -> Open -> open -> Start -> running -> Stop -> open -> Close -> closed. The worker is the only
// writer of the port while it runs; the caller's thread sets the stop event and waits for it.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/syncobjects.h"
#include "platform/base/types.h"

class CAqcDev;
class CSDateTime;
class CWinThread;

class CTimeCodeGenerator : public CObject {
 public:
  CTimeCodeGenerator();
  ~CTimeCodeGenerator() override;
  CTimeCodeGenerator(const CTimeCodeGenerator&) = delete;
  CTimeCodeGenerator& operator=(const CTimeCodeGenerator&) = delete;

  // Opens "COM<port>" (1 to 4) for writing, exclusively, and sets it up for the character generator.
  // FALSE when the port cannot be opened or refuses the settings; the generator stays closed then.
  BOOL Open(UINT port);
  // Sends TAB CR, pauses 200 ms and starts the worker. The device must be active. FALSE when the worker
  // cannot be started; the generator stays open and not active.
  BOOL Start(CAqcDev* device, const char* label);
  // Ends the worker, which sends the stop sequence.
  void Stop();
  void Close();
  BOOL IsOpen() const { return m_hPort != INVALID_HANDLE_VALUE; }
  BOOL IsActive() const { return m_pThread != nullptr; }

 private:
  void SendChar(char c);
  void SendString(const char* text);
  void SendTime(const CSDateTime& time);
  void SendDate(const CSDateTime& time);
  static UINT Thread(void* parameter);

  HANDLE m_hPort = INVALID_HANDLE_VALUE;
  CString m_Label;
  CAqcDev* m_pDevice = nullptr;
  CWinThread* m_pThread = nullptr;
  CEvent m_StopEvent{FALSE, FALSE};
};
