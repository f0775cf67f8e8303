/*
 * Shows the acquisition device's clock through a character generator on a serial port. Open
 * configures the port, Start sends the opening characters and launches a worker, and the worker's
 * passes go through SendTime and SendDate down to SendChar, the one place that writes to the port.
 * The handle, label and device pointer are shared with the worker without a lock, so they are set
 * before it starts. Stop must come before Close, because the worker itself sends the closing
 * sequence.
 */
#include "videolink/record/tmcodgen.h"

#include <cstdio>
#include <cstring>

#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/winfile.h"
#include "videolink/record/timecodepass.h"

namespace {

constexpr const char* kTmCodGenUnit = "Tmcodgen";
constexpr char kDle = 0x10, kEot = 0x04, kDc4 = 0x14, kEtx = 0x03, kCr = 0x0D, kTab = 0x09;
// Three two-digit numbers and two commas: 2 + 1 + 2 + 1 + 2 = 8.
constexpr int kFieldLength = 8;
constexpr size_t kLabelLength = 8;

}  // namespace

CTimeCodeGenerator::CTimeCodeGenerator() = default;

CTimeCodeGenerator::~CTimeCodeGenerator() {
  KVT_ASSERT(m_hPort == INVALID_HANDLE_VALUE, kTmCodGenUnit);
  KVT_ASSERT(m_pThread == nullptr, kTmCodGenUnit);
}

BOOL CTimeCodeGenerator::Open(UINT port) {
  KVT_ASSERT(port >= 1 && port <= 4, kTmCodGenUnit);
  KVT_ASSERT(m_hPort == INVALID_HANDLE_VALUE, kTmCodGenUnit);
  // A second open would lose the handle held.
  if (m_hPort != INVALID_HANDLE_VALUE) return FALSE;
  CString name;
  name.Format("COM%d", port);
  HANDLE handle =
      CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FALSE;
  // The current settings are read first, so that fields not assigned below keep the driver's
  // values.
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (!GetCommState(handle, &dcb)) {
    CloseHandle(handle);
    return FALSE;
  }
  dcb.BaudRate = CBR_9600;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  if (!SetCommState(handle, &dcb)) {
    CloseHandle(handle);
    return FALSE;
  }
  // Stored only once both settings calls have succeeded, so IsOpen never reports a half-configured
  // port.
  m_hPort = handle;
  return TRUE;
}

BOOL CTimeCodeGenerator::Start(CAqcDev* device, const char* label) {
  KVT_ASSERT(device != nullptr && device->IsActive(), kTmCodGenUnit);
  m_pDevice = device;
  m_Label = CString(label ? label : "").Left(static_cast<int>(kLabelLength));
  m_Label.MakeUpper();
  SendChar(kTab);
  SendChar(kCr);
  Sleep(200);
  // A Stop without a worker leaves this auto-reset event set; uncleared, it would end the new
  // worker after its first pass.
  m_StopEvent.ResetEvent();
  m_pThread = timecode::StartWorker(&CTimeCodeGenerator::Thread, this);
  return m_pThread != nullptr;
}

void CTimeCodeGenerator::Stop() {
  KVT_ASSERT(m_hPort != INVALID_HANDLE_VALUE, kTmCodGenUnit);
  timecode::StopWorker(m_StopEvent, m_pThread);
}

void CTimeCodeGenerator::Close() {
  KVT_ASSERT(m_hPort != INVALID_HANDLE_VALUE, kTmCodGenUnit);
  KVT_ASSERT(m_pThread == nullptr, kTmCodGenUnit);
  // The running worker still writes to the port: it stays open until the worker has been stopped.
  if (m_hPort == INVALID_HANDLE_VALUE || m_pThread) return;
  CloseHandle(m_hPort);
  m_hPort = INVALID_HANDLE_VALUE;
}

void CTimeCodeGenerator::SendChar(char c) {
  DWORD written = 0;
  // A closed port skips the write. Failures are only asserted, so the caller goes on to its next
  // character.
  const BOOL ok = m_hPort != INVALID_HANDLE_VALUE && WriteFile(m_hPort, &c, 1, &written, nullptr);
  KVT_ASSERT(ok && written == 1, kTmCodGenUnit);
}

void CTimeCodeGenerator::SendString(const char* text) {
  for (; *text; ++text) SendChar(*text);
}

// At 10:59:59.600 a whole second is added and "11,00,00" is sent; at 10:59:59.499 it is
// "10,59,59".
void CTimeCodeGenerator::SendTime(const CSDateTime& time) {
  // The seconds rounded by the milliseconds, carried into the minutes and hours (59.6 s shows as the next
  // minute, never as second 60).
  const CSDateTime shown = time.GetMilliSecond() > 499 ? time + CSTimeSpan(1.0) : time;
  char field[16];
  const int length = std::snprintf(field, sizeof(field), "%02u,%02u,%02u", shown.GetHour(), shown.GetMinute(),
                                   shown.GetSecond());
  KVT_ASSERT(length == kFieldLength, kTmCodGenUnit);
  SendString(field);
}

void CTimeCodeGenerator::SendDate(const CSDateTime& time) {
  const UINT year = time.GetYear();
  KVT_ASSERT(year >= 1900 && year <= 2999, kTmCodGenUnit);
  // 1998 gives 98 and 2024 gives 24; 2105 gives 105 % 100 = 5, sent as "05".
  const UINT shortYear = (year >= 2000 ? year - 2000 : year - 1900) % 100;
  char field[16];
  const int length =
      std::snprintf(field, sizeof(field), "%02u,%02u,%02u", shortYear, time.GetMonth(), time.GetDay());
  KVT_ASSERT(length == kFieldLength, kTmCodGenUnit);
  SendString(field);
}

UINT CTimeCodeGenerator::Thread(void* parameter) {
  auto* self = static_cast<CTimeCodeGenerator*>(parameter);
  // No clock hour is 24, so the first pass always sends the label and date.
  UINT previousHour = 24;
  timecode::RunPasses(self->m_StopEvent, self->m_pDevice, [&](const CSDateTime& now) {
    if (now.GetHour() != previousHour) {
      previousHour = now.GetHour();
      self->SendChar(kDle);
      self->SendString(self->m_Label);
      self->SendChar(kCr);
      self->SendChar(kEot);
      self->SendDate(now);
      self->SendChar(kCr);
    }
    self->SendChar(kDc4);
    self->SendTime(now);
    self->SendChar(kCr);
  });
  // The clock is read again because the last pass may be up to a minute old: after a pass at
  // 10:15:30, a stop at 10:16:10 sends "10,16,10".
  const CSDateTime stopped = self->m_pDevice->GetTickCount();
  self->SendChar(kEtx);
  self->SendTime(stopped);
  self->SendChar(kCr);
  return 0;
}
