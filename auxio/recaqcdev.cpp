/*
 * Carries the driver's records, annotations and measured values from the acquisition thread to the
 * program's thread. The calls run in the order Open, Init, Start, ReadRecord, Stop: Init fixes the
 * true frequency that ReadRecord divides by, and Start builds queues sized from that set-up before
 * the base class starts acquiring. The On... handlers then fill the queues or the locked latest
 * values and post a message, upon which the program fetches the data with the Read... and
 * GetCurrent... methods. The queue pointers are null outside a session, so both sides test them
 * first. VerifyAdcDevice is separate: a trial set-up without acquisition.
 */
#include "auxio/recaqcdev.h"

#include <cstring>

#include "auxio/auxiomodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/msgqueue.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "platform/ui/windownumber.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

const float kWarningFill = 0.8f;
const float kFullFill = 0.95f;
const UINT kFirstMessage = WM_AUXIO_RECORD;
const UINT kLastMessage = WM_AUXIO_DEBLOCK_OFF;
// The queue log's highest fill: one for the process, reset when a session starts.
float g_highestLoggedFill = 0.0f;

// A 9-byte name field of the driver, which need not end in a zero byte.
CString NameField(const char* field) { return CString(field, static_cast<int>(strnlen(field, KVDRV_NAME_SIZE))); }

}  // namespace

// The three driver structures have no initialisers of their own, so they are filled here. The
// zeroed m_Stimulation matters to ElecStimStart, which refuses each index while the count is 0.
CRecAqcDev::CRecAqcDev() : m_MaxDuration(CSTimeSpan(1, 0, 0, 0, 0)) {
  InitImpedance(&m_Impedance);
  InitStatus(&m_Status);
  std::memset(&m_Stimulation, 0, sizeof m_Stimulation);
}

// Close must run here and not be left to the base destructor: by then the handlers overridden in
// this class and the queues they use would be gone.
CRecAqcDev::~CRecAqcDev() {
  Close();  // the thread ends before the queues go
  RemoveAllQueues();
}

// The loop takes its count from the array's own size, so it still covers the whole array if the
// driver's layout changes.
void CRecAqcDev::InitImpedance(_KVTADD_Impedance_Values* values) {
  std::memset(values, 0, sizeof *values);
  // The driver's layout is packed: the values lie unaligned, so they are written by index, never through a
  // reference.
  for (size_t i = 0; i < sizeof values->fValues / sizeof(float); ++i) values->fValues[i] = -1.0f;
}

void CRecAqcDev::InitStatus(_KVTADD_Status_Values* values) { std::memset(values, 0, sizeof *values); }

// A zero frequency ends the set-up, because ReadRecord divides by m_dTrueFrequency. Clearing
// m_bStopped only after success puts the clock of an inactive device back on local time, while a
// failed Init leaves a stopped clock running on.
int CRecAqcDev::Init(HWND window, WORD samplesPerRecord, WORD baseFrequency, WORD channels,
                     _KVTADD_Channel_Properties* properties, CString* text, WORD value1, WORD value2) {
  m_dTrueFrequency = GetTrueFrequency(baseFrequency, channels);
  if (m_dTrueFrequency == 0.0) return 0;
  if (!CAqcDev::Init(window, samplesPerRecord, baseFrequency, channels, properties, text, value1, value2)) return 0;
  m_bStopped = 0;
  return 1;
}

int CRecAqcDev::Start(_KVTADD_Subsampling_Rates* rates) {
  // A running session ends before the new one is prepared: left to the base Start, its Stop would delete
  // the new queues (every record of the new session dropped), and the queues would be replaced while the
  // acquisition thread still pushed into them.
  if (IsActive()) Stop();
  m_Elapsed = CSTimeSpan(0.0);
  {
    // The valid flags are cleared under the same lock as the values, so a reader cannot fetch a
    // previous session's values as current ones.
    std::lock_guard<std::mutex> guard(m_valuesLock);
    InitImpedance(&m_Impedance);
    InitStatus(&m_Status);
    m_bImpedanceValid = 0;
    m_bStatusValid = 0;
  }
  g_highestLoggedFill = 0.0f;
  RemoveAllQueues();
  // Records for 100 seconds: 256 Hz with 8 samples per record gives 256 * 100 / 8 = 3200. A record
  // size of 0 gives capacity 0 instead of a division by zero, and the start is then refused.
  const int capacity = m_Setup.wSamplesPerRecord ? m_Setup.wBaseFrequency * 100 / m_Setup.wSamplesPerRecord : 0;
  KVT_ASSERT(capacity >= 2, "RECADD");
  if (capacity < 2) return 0;
  m_pRecordQueue = new CRecordQueue(capacity, m_Setup.wSamplesPerRecord, m_Setup.wChannels);
  m_pAnnotationQueue = new CAnnotationQueue;
  if (rates && !SetSubSamplingRates(rates)) return 0;
  if (!CAqcDev::Start()) return 0;
  // Read after the base start, when the device is active and gives its own time. ReadRecord
  // replaces it with the first record's time.
  m_SessionStart = GetTickCount();
  return 1;
}

int CRecAqcDev::Stop() {
  // Taken before anything is stopped, so a running device still supplies its own time. A repeated
  // Stop reads the already extrapolated time and continues from there, without a jump.
  m_StopTime = GetTickCount();
  m_dwStopTick = ::GetTickCount();
  m_bStopped = 1;
  if (IsActive()) SetMode(KVDRV_MODE_ACQUISITION);
  const int stopped = CAqcDev::Stop();
  if (!m_hThread) RemoveAllQueues();  // a thread that still runs may still push
  const HWND window = ULongToHwnd(m_Setup.hWnd);
  MSG waiting;
  // Removes this device's messages still waiting, which would otherwise reach the window after the
  // session ended. The test for a null window matters: PeekMessage would then take messages of
  // every window of the thread.
  while (window && PeekMessage(&waiting, window, kFirstMessage, kLastMessage, PM_REMOVE)) {
  }
  return stopped;
}

CSDateTime CRecAqcDev::GetTickCount() {
  if (IsActive()) return CAqcDev::GetTickCount();
  if (!m_bStopped) return CSDateTime::GetTickCount();
  // The unsigned difference survives the wrap of the system counter: stopped at 4294967000 and
  // read at 704, it is 296 + 704 = 1000 ms, so one second is added.
  const DWORD since = ::GetTickCount() - m_dwStopTick;  // modulo 2^32
  return m_StopTime + CSTimeSpan(since / 1000.0);
}

// Resetting the pointers makes a second call harmless and lets handlers and readers see that there
// is no queue.
void CRecAqcDev::RemoveAllQueues() {
  delete m_pRecordQueue;
  m_pRecordQueue = nullptr;
  delete m_pAnnotationQueue;
  m_pAnnotationQueue = nullptr;
}

int CRecAqcDev::PostAdMsgToApp(UINT message) {
  const HWND window = ULongToHwnd(m_Setup.hWnd);
  MSG waiting;
  if (PeekMessage(&waiting, window, message, message, PM_NOREMOVE)) return 1;
  PostMessage(window, message, 0, 0);
  return 1;
}

void CRecAqcDev::LogQueueFill(float fill) {
  // Nothing logged yet in this session means a new file with the queue size as its heading.
  // OnRecord must therefore raise g_highestLoggedFill after this call, not before it.
  const bool fresh = g_highestLoggedFill == 0.0f;
  CString path = CString(KvtGetUserPath()) + "QueueLog.txt";
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString line;
  if (fresh) {
    // The capacity turned back into seconds and rounded: 3200 records of 8 samples at 256 Hz give
    // 100.
    const int seconds = static_cast<int>(static_cast<double>(m_pRecordQueue->GetCapacity()) *
                                             m_Setup.wSamplesPerRecord / m_Setup.wBaseFrequency + 0.5);
    line.Format("Queue size: %d [sec]\n", seconds);
  }
  CString entry;
  entry.Format("[%02u/%02u/%02u %02u:%02u:%02u] Queue fill state: %.2f%%\n", now.wMonth, now.wDay, now.wYear % 100,
               now.wHour, now.wMinute, now.wSecond, fill * 100.0);
  line += entry;
  try {
    CStdioFile file;
    // modeCreate alone empties an existing file, which starts the log afresh; with modeNoTruncate
    // the earlier entries stay and the line is added at the end.
    const UINT append = fresh ? 0u : static_cast<UINT>(CFile::modeNoTruncate);
    const UINT mode = CFile::modeWrite | CFile::modeCreate | CFile::typeText | append;
    if (!file.Open(path, mode)) return;  // no log, no harm
    if (!fresh) file.SeekToEnd();
    file.WriteString(line);
    file.Close();
  } catch (CException* error) {
    error->Delete();
  }
}

int CRecAqcDev::OnRecord(const _KVTADD_Record* record) {
  if (m_bQueueFull || !m_pRecordQueue) return 0;
  const float fill = m_pRecordQueue->Push(record);
  // Only a new highest fill is logged, which keeps file access on the acquisition thread rare.
  if (fill > g_highestLoggedFill) {
    LogQueueFill(fill);
    g_highestLoggedFill = fill;
  }
  if (fill >= kFullFill) {
    // No method here clears this flag, so records stay refused even after the reader has emptied
    // the queue.
    m_bQueueFull = 1;
    PostAdMsgToApp(WM_AUXIO_QUEUE_FULL);
    return 0;
  }
  if (fill >= kWarningFill) {
    // The flag limits the warning to one per crossing: it is posted when the fill reaches the
    // threshold, and again only after the fill has dropped below it in between.
    if (!m_bQueueWarning) PostAdMsgToApp(WM_AUXIO_QUEUE_WARNING);
    m_bQueueWarning = 1;
  } else {
    m_bQueueWarning = 0;
  }
  return PostAdMsgToApp(WM_AUXIO_RECORD);
}

int CRecAqcDev::OnImpedance(const _KVTADD_Impedance_Values* values) {
  {
    // The lock covers only the copy and is released before the message is posted, so the program's
    // thread is not kept waiting by the posting.
    std::lock_guard<std::mutex> guard(m_valuesLock);
    std::memcpy(&m_Impedance, values, sizeof m_Impedance);
    m_bImpedanceValid = 1;
  }
  return PostAdMsgToApp(WM_AUXIO_IMPEDANCE);
}

int CRecAqcDev::OnStatus(const _KVTADD_Status_Values* values) {
  {
    std::lock_guard<std::mutex> guard(m_valuesLock);
    std::memcpy(&m_Status, values, sizeof m_Status);
    m_bStatusValid = 1;
  }
  return PostAdMsgToApp(WM_AUXIO_STATUS);
}

int CRecAqcDev::OnAnnotation(const _KVTADD_Annotation* annotation) {
  if (!m_pAnnotationQueue) return 0;
  // Unlike a full record queue, this sets no flag and posts no message; the next annotation is
  // tried again.
  if (m_pAnnotationQueue->Push(annotation) >= kFullFill) return 0;
  return PostAdMsgToApp(WM_AUXIO_ANNOTATION);
}

int CRecAqcDev::OnETestOn() { return PostAdMsgToApp(WM_AUXIO_ETEST_ON); }

int CRecAqcDev::OnETestOff() { return PostAdMsgToApp(WM_AUXIO_ETEST_OFF); }

int CRecAqcDev::OnDeblockOff() { return PostAdMsgToApp(WM_AUXIO_DEBLOCK_OFF); }

int CRecAqcDev::GetCurrentImpedance(_KVTADD_Impedance_Values* values) {
  std::lock_guard<std::mutex> guard(m_valuesLock);
  if (!m_bImpedanceValid) return 0;
  std::memcpy(values, &m_Impedance, sizeof m_Impedance);
  return 1;
}

int CRecAqcDev::GetCurrentStatus(_KVTADD_Status_Values* values) {
  std::lock_guard<std::mutex> guard(m_valuesLock);
  if (!m_bStatusValid) return 0;
  std::memcpy(values, &m_Status, sizeof m_Status);
  return 1;
}

int CRecAqcDev::GetNumRecordsInQueue() { return m_pRecordQueue ? m_pRecordQueue->GetCount() : 0; }

int CRecAqcDev::GetRecordQueueState() {
  // The division rounds down, so 3199 of 3200 gives 99. It cannot divide by zero, as Start makes
  // no queue for a capacity below 2.
  return m_pRecordQueue ? m_pRecordQueue->GetCount() * 100 / m_pRecordQueue->GetCapacity() : 0;
}

int CRecAqcDev::ReadAnnotation(_KVTADD_Annotation* annotation) {
  return m_pAnnotationQueue ? m_pAnnotationQueue->Pop(annotation) : 0;
}

int CRecAqcDev::ReadRecord(CRawSigRec* raw) {
  if (!IsActive() || !m_pRecordQueue) return 0;
  KVT_ASSERT(raw != nullptr, "RECADD");
  if (!raw) return 0;
  KVT_RECORD_COPY record{};
  // From here on the popped record owns a sample buffer, so each way out must call
  // FreeRecordSamples. A record that does not fit is dropped, not put back.
  if (!m_pRecordQueue->Pop(&record)) return 0;
  const UINT samples = record.wSamples;
  const UINT channels = record.wChannels;
  // The raw record must have the record's channels; each channel at most the record's samples.
  bool fits = raw->GetNumChannels() == channels;
  // Testing `fits` first keeps the loop from asking for channels the raw record lacks. The bounds
  // on the count keep the sample index below within the record.
  for (UINT c = 0; fits && c < channels; ++c) fits = raw->GetNumSamples(c) >= 1 && raw->GetNumSamples(c) <= samples;
  KVT_ASSERT(fits, "RECADD");
  if (!fits) {
    FreeRecordSamples(&record);
    return 0;
  }
  const double frequency = GetTrueFrequency(m_Setup.wBaseFrequency, static_cast<WORD>(channels));
  if (frequency > 0.0) raw->SetTime(m_StartTime + CSTimeSpan(record.dwTick / frequency));
  for (UINT c = 0; c < channels; ++c) {
    const UINT n = raw->GetNumSamples(c);
    for (UINT j = 0; j < n; ++j) {
      // Picks evenly spaced samples for a slower channel: with 8 samples in the record and 4
      // wanted, j = 0 to 3 takes 0, 2, 4 and 6. The samples are interleaved by channel, so sample
      // 2 of channel 1 out of 3 lies at 2 * 3 + 1 = 7.
      const UINT sample = n == samples ? j : samples * j / n;
      raw->SetAt(c, j, record.pSamples[sample * channels + c]);
    }
  }
  // Only the first record keeps the time from its driver tick. Later ones are placed by their
  // number, which spaces them evenly: at 8 samples and 256 Hz, the record read after 32 others
  // lies 32 * 8 / 256 = 1 second after the start.
  if (m_nRecordsRead > 0) {
    raw->SetTime(m_SessionStart + CSTimeSpan(double(m_Setup.wSamplesPerRecord) * m_nRecordsRead / m_dTrueFrequency));
    m_Elapsed += CSTimeSpan(double(m_Setup.wSamplesPerRecord) / m_dTrueFrequency);
  } else {
    m_SessionStart = raw->GetTime();
  }
  ++m_nRecordsRead;
  FreeRecordSamples(&record);
  return 1;
}

int CRecAqcDev::ElecStimInit(CStringArray& first, CStringArray& second) {
  if (!CAqcDev::ElecStimInit(&m_Stimulation)) return 0;
  first.RemoveAll();
  second.RemoveAll();
  // The driver's count is limited so that the loop stays within KVDRV_MAX_CHANNELS entries.
  const UINT count = m_Stimulation.wCount <= KVDRV_MAX_CHANNELS ? m_Stimulation.wCount : KVDRV_MAX_CHANNELS;
  for (UINT i = 0; i < count; ++i) {
    first.Add(NameField(m_Stimulation.szList1[i]));
    second.Add(NameField(m_Stimulation.szList2[i]));
  }
  return 1;
}

int CRecAqcDev::ElecStimStart(UINT first, UINT second) {
  // Both indexes refer to the lists ElecStimInit returned, so that call must come first.
  if (first >= m_Stimulation.wCount || second >= m_Stimulation.wCount) return 0;
  m_Stimulation.wIndex1 = static_cast<uint16_t>(first);
  m_Stimulation.wIndex2 = static_cast<uint16_t>(second);
  return CAqcDev::ElecStimStart(&m_Stimulation);
}

int CRecAqcDev::DriverFromHwSetup(CString& driverPath) {
  CFileProfile profile;
  if (!profile.Open(CString(KvtGetUserPath()) + "hwsetup.ini", TRUE)) {
    AfxMessageBox(AuxioLoadString(1), MB_OK);
    return 0;
  }
  const int found = profile.Read("Device Information", "ADC DLL", driverPath, nullptr);
  profile.Close();
  if (!found || driverPath.IsEmpty()) {
    AfxMessageBox(AuxioLoadString(2), MB_OK);
    return 0;
  }
  return 1;
}

std::vector<_KVTADD_Channel_Properties> CRecAqcDev::ChannelProperties(const CRecordingMontage* recording,
                                                                      UINT channels) {
  std::vector<_KVTADD_Channel_Properties> properties(channels ? channels : 1);
  for (UINT c = 0; recording && c < channels; ++c) {
    _KVTADD_Channel_Properties& p = properties[c];
    std::memset(&p, 0, sizeof p);
    // The record's name fields hold 8 characters and the terminator; longer names are cut.
    std::strncpy(p.szElectrode1, recording->GetElectrodeName1(c), KVDRV_NAME_SIZE - 1);
    std::strncpy(p.szElectrode2, recording->GetElectrodeName2(c), KVDRV_NAME_SIZE - 1);
    p.nType = static_cast<int32_t>(recording->GetType(c));
    p.nUnit = static_cast<int32_t>(recording->GetUnit(c));
    p.nThree = 3;
  }
  return properties;
}

// A trial run of the real set-up, with the largest record size and at most KVDRV_MAX_CHANNELS
// channels. Release undoes the set-up only; this method does not close the device on success or
// after a refused Init.
int CRecAqcDev::VerifyAdcDevice(HWND window, CPhysicalMontage* montage) {
  CString driverPath;
  if (!DriverFromHwSetup(driverPath)) return 0;
  const CRecordingMontage* recording = montage ? montage->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return 0;
  const UINT channels =
      recording->GetNumChannels() < KVDRV_MAX_CHANNELS ? recording->GetNumChannels() : KVDRV_MAX_CHANNELS;
  std::vector<_KVTADD_Channel_Properties> properties = ChannelProperties(recording, channels);
  if (!Open(driverPath)) return 0;
  if (!Init(window, KVDRV_MAX_SAMPLES, static_cast<WORD>(recording->GetBaseFrequency()), static_cast<WORD>(channels),
            properties.data(), nullptr, 0, 0))
    return 0;
  Release();
  return 1;
}
