// The device controller of an MPEG-1/2 recording, and the data packets of the recorded stream.
//
// CDvControler is the worker thread that owns the hidden window to which the recording device's driver posts
// WM_DV_DRIVER_DATA whenever captured data can be read. On each notice it drains the driver: every chunk goes
// into the recorder's first pipe (unless writing is suspended), and the same bytes are collected into CDvData
// packets of 32,768 to 65,535 bytes that are posted as WM_DV_PACKET to the recorder program's window for its
// real-time player. A timer on the same thread writes an anchor (frame number, acquisition time) into the
// recorder's frame index every 10 s while synchronising, and raises code 12 once when the driver has been
// silent for more than 10 s.
//
// One controller per process: its state is module-wide, and constructing a controller resets it. The
// recorder's thread calls Setup, StartSync, StopSync, GetTime, IsCapturing and Stop; SuspendWriting and Stop
// may come from any thread. The flags the two sides share are atomics; a change takes effect at the next
// driver notice or timer tick.
//
// CDvData is also the packet of the MPEG-4 recorder, which fills it from its capture.
#pragma once

#include <atomic>

#include "commons/datetime.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "videolink/record/dvthread.h"

class CAqcDev;
class CArchive;
class CDvEvent;
class CDvFrameIndex;
class CDvRecordingDevice;
class CPipe;

#define WM_DV_DRIVER_DATA (0x0400 + 210)  // WM_USER + 210, from the driver to the controller's window

// One packet of the recorded stream. Archive form (schema 1): the position as two 32-bit words, low word
// first; the length as 16 bits; then the bytes.
class CDvData : public CObject {
  DECLARE_SERIAL(CDvData)
 public:
  CDvData();
  // Frees the bytes.
  ~CDvData() override;
  CDvData(const CDvData&) = delete;
  CDvData& operator=(const CDvData&) = delete;

  // Loading replaces the bytes; a block shorter than its length is an archive exception (end of file).
  void Serialize(CArchive& ar) override;

  // MPEG-1/2: offset of the first byte in the captured stream, from 0 at the start of the capture; MPEG-4:
  // the packet kind in the low word (0 format, 10 video, 11 audio), 0 in the high word.
  ULONGLONG m_position = 0;
  WORD m_length = 0;
  // new[]-allocated, owned; at least m_length bytes.
  BYTE* m_data = nullptr;
};

class CDvControler : public CDvThread {
  DECLARE_DYNAMIC(CDvControler)
 public:
  // Timer id and period, the watchdog's limit, the pipe's largest write chunk, the packet buffer, the fill at
  // which a packet is handed over, the largest packet and the largest regular driver chunk.
  static constexpr UINT_PTR kTimerId = 10;
  static constexpr UINT kTimerPeriod = 10000;
  static constexpr DWORD kWatchdogLimit = 10000;
  static constexpr int kMaxWriteChunk = 102400;
  static constexpr int kPacketBuffer = 0x9000;
  static constexpr int kPacketHandOver = 0x8000;
  static constexpr int kMaxPacket = 0xFFFF;
  static constexpr int kMaxDriverChunk = 0x8000;
  // Codes raised through the event.
  enum { kCaptureStarted = 10, kCaptureStopped = 11, kNoData = 12 };

  // Resets the module-wide state.
  CDvControler();
  // Frees a packet that was never handed over.
  ~CDvControler() override;

  // Starts the pipe's writing side (largest chunk 102,400 bytes) and keeps the bindings; FALSE when the pipe
  // refuses. acquisitionDevice may be null (the computer's clock then stamps the anchors). Before the thread
  // is created.
  BOOL Setup(CPipe* outputPipe, CDvRecordingDevice* device, CAqcDev* acquisitionDevice, CDvFrameIndex* frameIndex,
             HWND packetWindow, CDvEvent* event);

  // On the controller's thread: the receiver window, the device's capture and the timer; FALSE (the thread
  // ends) when any of them cannot be had, or when Stop came first (then no capture is left running). A Stop
  // that comes while the capture starts ends that capture; the thread then waits for its WM_QUIT.
  BOOL InitInstance() override;
  // Passes on what Stop took from the driver (when no driver message did), then stops the pipe's writing
  // side, so that its reader sees the end of the stream.
  int ExitInstance() override;

  // Once: kills the timer (on the controller's own thread; ticks after Stop do nothing elsewhere), takes what
  // the driver still holds and ends the capture (between two of the drain's reads, after which the driver is
  // not read again; the controller's thread passes what was taken on to the pipe and the packets), posts
  // WM_QUIT to the thread and raises code 11.
  void Stop();
  BOOL StartSync();
  void StopSync();
  void SuspendWriting();
  // The capture was started and the driver reports a frame number above 0.
  BOOL IsCapturing();
  // The acquisition time now (see the recorder's status texts).
  CSDateTime GetTime();
  BOOL IsStopped() const { return m_stopped.load(); }
  // For the owner's checks on a test clock: a timer period has passed on the platform's clock since the timer
  // was set or its last tick was taken, and that tick has not yet been handled to its end. FALSE while no
  // timer runs (before the thread set it, after Stop).
  BOOL IsTickPending() const;

 private:
  std::atomic<BOOL> m_stopped{FALSE};
  std::atomic<BOOL> m_started{FALSE};
  DWORD m_pauseTick = 0;  // 0: synchronisation was never turned off with a device
  CSDateTime m_pauseTime;
};
