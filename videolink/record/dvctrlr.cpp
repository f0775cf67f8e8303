#include "videolink/record/dvctrlr.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/msgqueue.h"
#include "platform/base/systime.h"
#include "platform/ui/window.h"
#include "platform/ui/windowclass.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/dvrecorder.h"
#include "videolink/record/hiddenwnd.h"
#include "videolink/record/pipe.h"

IMPLEMENT_SERIAL(CDvData, CObject, 1)

CDvData::CDvData() = default;

CDvData::~CDvData() { delete[] m_data; }

void CDvData::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_position) << static_cast<DWORD>(m_position >> 32) << m_length;
    if (m_length) ar.Write(m_data, m_length);
    return;
  }
  DWORD low = 0, high = 0;
  WORD length = 0;
  ar >> low >> high >> length;
  delete[] m_data;
  m_data = nullptr;
  m_length = 0;
  m_position = (static_cast<ULONGLONG>(high) << 32) | low;
  if (length == 0) return;
  BYTE* data = new BYTE[length];
  if (ar.Read(data, length) != length) {
    delete[] data;
    AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  m_data = data;
  m_length = length;
}

namespace {

constexpr const char* kDvCtrlrUnit = "DvCtrlr";
constexpr const char* kReceiverClass = "data in message receiver";

// The controller's state, shared by the recorder's thread and the controller's (one controller per process).
struct ControllerState {
  CPipe* pipe = nullptr;
  CDvRecordingDevice* device = nullptr;
  CAqcDev* acquisition = nullptr;
  CDvFrameIndex* frameIndex = nullptr;
  CDvEvent* event = nullptr;
  HWND packetWindow = nullptr;
  std::atomic<HWND> receiverWindow{nullptr};
  DWORD lastDataTick = 0;                 // the controller's thread only
  CDvData* packet = nullptr;              // the controller's thread only
  int fill = 0;                           // the controller's thread only
  int capacity = 0;                       // bytes of the packet's buffer
  ULONGLONG streamPosition = 0;           // the controller's thread only
  std::atomic<bool> synchronising{false};
  std::atomic<bool> watchdogFired{false};
  std::atomic<bool> writingSuspended{false};
  std::atomic<bool> stopped{false};
  // The platform clock's milliseconds at which the timer's current period began, as far as the handled ticks
  // know (read after the timer was set or its tick taken, so never before the period's true start).
  std::atomic<ULONGLONG> periodStart{0};
  std::atomic<bool> timing{false};  // the timer was set
  // Orders the capture's start and end against the drain's reads: the capture ends (Stop, from any thread)
  // only between two reads, never while the controller holds one of the driver's buffers, and no read follows
  // it. Held only for the driver's calls and the copies, never while the pipe is waited for.
  std::mutex captureLock;
  std::vector<BYTE> chunk;  // the controller's thread only: the chunk taken from the driver
  // Under the capture lock: what the driver still held when Stop came, taken by Stop before it ended the
  // capture; the controller's thread passes it on after the chunks it took before.
  std::vector<BYTE> heldAtStop;
};

ControllerState g_state;

void ResetState() {
  delete g_state.packet;
  g_state.pipe = nullptr;
  g_state.device = nullptr;
  g_state.acquisition = nullptr;
  g_state.frameIndex = nullptr;
  g_state.event = nullptr;
  g_state.packetWindow = nullptr;
  g_state.receiverWindow = nullptr;
  g_state.lastDataTick = 0;
  g_state.packet = nullptr;
  g_state.fill = 0;
  g_state.capacity = 0;
  g_state.streamPosition = 0;
  g_state.synchronising = false;
  g_state.watchdogFired = false;
  g_state.writingSuspended = false;
  g_state.stopped = false;
  g_state.periodStart = 0;
  g_state.timing = false;
  g_state.chunk.clear();
  g_state.heldAtStop.clear();
}

void Notify(int code) {
  if (g_state.event) g_state.event->Notify(code);
}

// The acquisition time now: the device's clock, or the computer's without a device.
CSDateTime AcquisitionTime() {
  return g_state.acquisition ? g_state.acquisition->GetTickCount() : CSDateTime::GetTickCount();
}

// Copies a driver chunk into the pipe's writing side.
void WriteToPipe(const BYTE* data, int length) {
  while (length > 0) {
    const int chunk = std::min(length, CDvControler::kMaxWriteChunk);
    BYTE* target = nullptr;
    const int granted = g_state.pipe->GetWriteBuffer(chunk, &target);
    if (granted <= 0 || !target) return;
    std::memcpy(target, data, static_cast<size_t>(granted));
    if (!g_state.pipe->ReleaseWriteBuffer(granted)) return;  // the reader has gone
    data += granted;
    length -= granted;
  }
}

// Makes room for `needed` bytes in the packet being filled, keeping what it holds.
void ReservePacket(int needed) {
  if (needed <= g_state.capacity) return;
  BYTE* grown = new BYTE[static_cast<size_t>(needed)];
  if (g_state.fill) std::memcpy(grown, g_state.packet->m_data, static_cast<size_t>(g_state.fill));
  delete[] g_state.packet->m_data;
  g_state.packet->m_data = grown;
  g_state.capacity = needed;
}

// Collects a driver chunk into packets. A packet goes out once it holds 32,768 bytes or more and never holds
// more than 65,535 (its 16-bit length stays exact); the rest of a larger chunk starts the next packet.
void CollectIntoPackets(const BYTE* data, int length) {
  while (length > 0) {
    if (g_state.fill == 0) {
      g_state.packet = new CDvData;
      g_state.packet->m_data = new BYTE[CDvControler::kPacketBuffer];
      g_state.packet->m_position = g_state.streamPosition;
      g_state.capacity = CDvControler::kPacketBuffer;
    }
    const int take = std::min(length, CDvControler::kMaxPacket - g_state.fill);
    ReservePacket(g_state.fill + take);
    std::memcpy(g_state.packet->m_data + g_state.fill, data, static_cast<size_t>(take));
    g_state.fill += take;
    g_state.packet->m_length = static_cast<WORD>(g_state.fill);
    data += take;
    length -= take;
    if (g_state.fill >= CDvControler::kPacketHandOver) {
      CDvData* packet = g_state.packet;
      g_state.packet = nullptr;
      g_state.streamPosition += static_cast<ULONGLONG>(g_state.fill);
      g_state.fill = 0;
      g_state.capacity = 0;
      // From here the packet is the receiver's; one that cannot be posted is nobody's and is freed.
      if (!PostMessage(g_state.packetWindow, WM_DV_PACKET, 0, reinterpret_cast<LPARAM>(packet))) delete packet;
    }
  }
}

// Under the capture lock: appends the driver's next chunk to `into` and hands the driver's buffer back;
// FALSE when the driver has none.
bool ReadDriverChunk(std::vector<BYTE>& into) {
  const BYTE* data = nullptr;
  int length = 0;
  if (!g_state.device->GetReadBuffer(&data, length)) return false;
  KVT_ASSERT(length < CDvControler::kMaxDriverChunk, kDvCtrlrUnit);
  if (length > 0 && data) into.insert(into.end(), data, data + length);
  g_state.device->ReleaseReadBuffer();
  return true;
}

// Takes the next chunk into the controller's own buffer: the driver's while the capture runs, then once what
// Stop took from the driver. FALSE when there is none.
bool TakeChunk() {
  std::lock_guard<std::mutex> hold(g_state.captureLock);
  g_state.chunk.clear();
  if (g_state.stopped) {
    g_state.chunk.swap(g_state.heldAtStop);
    return !g_state.chunk.empty();
  }
  return ReadDriverChunk(g_state.chunk);
}

void OnDriverData() {
  g_state.lastDataTick = GetTickCount();
  while (TakeChunk()) {
    // The watchdog counts from the newest chunk taken: a drain that runs on while the device keeps
    // delivering is data arriving, not a silent board.
    g_state.lastDataTick = GetTickCount();
    if (g_state.chunk.empty()) continue;
    const int length = static_cast<int>(g_state.chunk.size());
    if (!g_state.writingSuspended) WriteToPipe(g_state.chunk.data(), length);
    CollectIntoPackets(g_state.chunk.data(), length);
  }
}

void Tick() {
  if (!g_state.synchronising || g_state.stopped) return;
  if (g_state.acquisition && !g_state.acquisition->IsActive()) return;
  if (!g_state.watchdogFired && GetTickCount() - g_state.lastDataTick > CDvControler::kWatchdogLimit) {
    Notify(CDvControler::kNoData);
    g_state.watchdogFired = true;
    return;
  }
  const CSDateTime time = AcquisitionTime();
  int frame = 0;
  if (!g_state.device->GetCurrentFrameIndex(frame)) return;
  g_state.frameIndex->AppendFrame(frame, time, 0);
}

// The period that ends with this tick ran from the time it was taken; it counts as begun once the tick
// has written its anchor (or found nothing to write).
void OnTimerTick() {
  const ULONGLONG taken = GetTickCount64();
  Tick();
  g_state.periodStart = taken;
}

LRESULT ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DV_DRIVER_DATA) {
    OnDriverData();
    return 0;
  }
  if (message == WM_TIMER && wParam == CDvControler::kTimerId) {
    OnTimerTick();
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

IMPLEMENT_DYNAMIC(CDvControler, CDvThread)

CDvControler::CDvControler() { ResetState(); }

CDvControler::~CDvControler() {
  delete g_state.packet;
  g_state.packet = nullptr;
  g_state.fill = 0;
}

BOOL CDvControler::Setup(CPipe* outputPipe, CDvRecordingDevice* device, CAqcDev* acquisitionDevice,
                         CDvFrameIndex* frameIndex, HWND packetWindow, CDvEvent* event) {
  KVT_ASSERT(outputPipe && device && frameIndex, kDvCtrlrUnit);
  if (!outputPipe || !device || !frameIndex) return FALSE;
  if (!outputPipe->StartWriting(kMaxWriteChunk)) return FALSE;
  g_state.pipe = outputPipe;
  g_state.device = device;
  g_state.acquisition = acquisitionDevice;
  g_state.frameIndex = frameIndex;
  g_state.packetWindow = packetWindow;
  g_state.event = event;
  return TRUE;
}

BOOL CDvControler::InitInstance() {
  HWND window = CreateHiddenWindow(kReceiverClass, ReceiverProc);
  if (!window) return FALSE;
  g_state.receiverWindow = window;
  g_state.lastDataTick = GetTickCount();
  {
    // A Stop that came before the thread got here ends it without a capture; one that comes later waits for
    // the start and ends that capture.
    std::lock_guard<std::mutex> hold(g_state.captureLock);
    if (m_stopped || !g_state.device || !g_state.device->StartCapture(window, WM_DV_DRIVER_DATA)) return FALSE;
    m_started = TRUE;
  }
  // That Stop takes what the driver holds, ends the capture and then posts the WM_QUIT that ends the thread,
  // whose exit passes on what it took.
  if (m_stopped) return TRUE;
  // The timer runs before the start is reported: whoever sees code 10 can count the ticks from then.
  ::SetTimer(window, kTimerId, kTimerPeriod, nullptr);
  g_state.periodStart = GetTickCount64();
  g_state.timing = true;
  Notify(kCaptureStarted);
  return TRUE;
}

int CDvControler::ExitInstance() {
  // What Stop took from the driver goes out here when no driver message came after the stop.
  if (g_state.stopped) OnDriverData();
  if (g_state.pipe) g_state.pipe->StopWriting();
  // A packet still being filled when the capture stops is never handed over.
  delete g_state.packet;
  g_state.packet = nullptr;
  g_state.fill = 0;
  g_state.receiverWindow = nullptr;
  return CDvThread::ExitInstance();
}

void CDvControler::Stop() {
  if (m_stopped.exchange(TRUE)) return;
  if (HWND window = g_state.receiverWindow.load()) ::KillTimer(window, kTimerId);
  {
    // What the driver holds is taken before the end (after it the driver is not read); the controller's
    // thread passes it on.
    std::lock_guard<std::mutex> hold(g_state.captureLock);
    g_state.stopped = true;
    if (m_started)
      while (ReadDriverChunk(g_state.heldAtStop)) {
      }
    if (g_state.device) g_state.device->StopCapture();
  }
  ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
  Notify(kCaptureStopped);
}

BOOL CDvControler::StartSync() {
  if (g_state.acquisition && !g_state.acquisition->IsActive()) {
    KVT_ASSERT(false, kDvCtrlrUnit);
    return FALSE;
  }
  const CSDateTime time = AcquisitionTime();
  int frame = 0;
  if (!g_state.device || !g_state.device->GetCurrentFrameIndex(frame)) {
    KVT_ASSERT(false, kDvCtrlrUnit);
    return FALSE;
  }
  g_state.frameIndex->AppendFrame(frame, time, 0);
  g_state.synchronising = true;
  return TRUE;
}

void CDvControler::StopSync() {
  if (!g_state.synchronising) return;
  g_state.synchronising = false;
  if (!g_state.acquisition) return;
  if (!g_state.acquisition->IsActive()) {
    KVT_ASSERT(false, kDvCtrlrUnit);
    return;
  }
  m_pauseTime = g_state.acquisition->GetTickCount();
  m_pauseTick = GetTickCount();
}

void CDvControler::SuspendWriting() {
  g_state.writingSuspended = true;
  StopSync();
}

BOOL CDvControler::IsCapturing() {
  int frame = 0;
  return m_started && g_state.device && g_state.device->GetCurrentFrameIndex(frame) && frame > 0;
}

BOOL CDvControler::IsTickPending() const {
  if (m_stopped || !g_state.timing) return FALSE;
  return GetTickCount64() - g_state.periodStart.load() >= kTimerPeriod ? TRUE : FALSE;
}

CSDateTime CDvControler::GetTime() {
  if (!g_state.acquisition) return CSDateTime::GetTickCount();
  if (g_state.synchronising) return g_state.acquisition->GetTickCount();
  if (m_pauseTick != 0) return m_pauseTime + CSTimeSpan((GetTickCount() - m_pauseTick) / 1000.0);
  return CSDateTime::GetTickCount();
}
