/*
 * Runs a recording by wiring a device controller, demultiplexer, filter and multiplexer together
 * through pipes down to a file. Open builds and binds the parts, Start gives the four workers
 * their threads, StartCapture and the section calls choose what is kept, and Stop has to end the
 * threads before Close takes the parts down. Conditions raised by the workers reach OnChainEvent,
 * which steers the controller and posts a status to a hidden window; that window's procedure
 * passes the text to the sink on the thread that owns the window. The window handles and the sink
 * are shared by the whole process.
 */
#include "videolink/record/mpgrec.h"

#include <atomic>
#include <memory>

#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/msgqueue.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/ui/window.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/hiddenwnd.h"

namespace {

constexpr const char* kMpgRecUnit = "MpgRec";
constexpr const char* kStatusClass = "dv external event";
constexpr UINT kMpgRecSourceString = 23781;  // "Digitales Video"
constexpr UINT kOpenFlags = 0x1041;    // create, deny none, write

// The steps of Open that a failure undoes, in their order.
enum OpenStep {
  // UndoOpen compares these with >=, so the values have to rise in the order in which Open takes
  // the steps; the gaps between them mean nothing to it.
  kNothing = 0,
  kFilePipeCreated = 7,
  kDeviceInitialized = 8,
  kCaptureIndexCreated = 10,
  kControllerSetUp = 11,
  kMpgRecDemuxStarted = 12,
  kSectionsWriting = 13,
  kIndexFileCreated = 14,
  kMpgRecFilterStarted = 15,
  kStatusWindowMade = 16,
};

// The recording in progress (one per process): where its messages go.
std::atomic<HWND> g_notifyWindow{nullptr};
std::atomic<HWND> g_statusWindow{nullptr};
std::atomic<CDvStatusSink*> g_statusSink{nullptr};

// Statuses 13 and 14 have their strings in front of the others; the plain sum would give 23740 and
// 23741 for them.
UINT StatusString(int status) {
  if (status == CMpgRecorder::kStatusMpeg1Started) return 23726;
  if (status == CMpgRecorder::kStatusMpeg2Started) return 23727;
  return 23727 + static_cast<UINT>(status);  // 1 "Erfassung gestoppt" (23728) ... 12 (23739)
}

// The status window: each WM_DV_REPORT carries a status and its time (owned by the message).
LRESULT StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DV_REPORT) return DefWindowProc(window, message, wParam, lParam);
  // Ownership is taken before the status is checked, so the early return for a bad status frees
  // the time too.
  std::unique_ptr<CSDateTime> time(reinterpret_cast<CSDateTime*>(lParam));
  const int status = static_cast<int>(wParam);
  if (status < CMpgRecorder::kStatusStopped || status > CMpgRecorder::kStatusMpeg2Started) {
    KVT_ASSERT(false, kMpgRecUnit);
    return 0;
  }
  CDvStatusSink* sink = g_statusSink.load();
  if (sink && time) {
    const CString source = VideolinkLoadString(kMpgRecSourceString);
    const CString text = VideolinkLoadString(StatusString(status));
    sink->ReportStatus(*time, source, text);
  }
  // Statuses 6 to 10 also tell the notify window that the recording has ended, whether or not
  // there is a sink. A full disk or a write error (2 to 5) is reported to the sink alone.
  if (status >= CMpgRecorder::kStatusDemuxEnded && status <= CMpgRecorder::kStatusNoData) {
    if (HWND notify = g_notifyWindow.load()) ::PostMessage(notify, WM_DV_RECORDING_ENDED, 0, 0);
  }
  return 0;
}

// Hands every status still queued for the status window to it, on the calling thread (the window's).
void DeliverStatuses() {
  // PeekMessage sees only the calling thread's messages, so a call from another thread would
  // deliver nothing.
  HWND window = g_statusWindow.load();
  if (!window) return;
  MSG msg;
  while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {  // not ours: the thread's loop takes it again
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Leaving the loop matters: the next PeekMessage would fetch the reposted WM_QUIT again,
      // without end.
      break;
    }
    DispatchMessage(&msg);
  }
}

// Delivers what is queued and removes the status window.
void DestroyStatusWindow() {
  // Delivery comes first because each queued status owns a heap-allocated time that would be lost
  // with the window, and because the sink is still set at this point.
  DeliverStatuses();
  // The handle is cleared before the window goes, so a PostStatus that starts now finds none and
  // posts nothing.
  if (HWND window = g_statusWindow.exchange(nullptr)) ::DestroyWindow(window);
  g_statusSink = nullptr;
}

// Bytes the span of a rate takes, truncated, in 64 bits.
__int64 SpanBytes(double seconds, unsigned int bytesPerSecond) {
  return static_cast<__int64>(seconds * static_cast<double>(bytesPerSecond));
}

}  // namespace

CMpgRecorder::CMpgRecorder(CDvRecordingDevice* device) : m_device(device) {
  KVT_ASSERT(device != nullptr, kMpgRecUnit);
  KVT_ASSERT(!device || device->Opened(), kMpgRecUnit);
  KVT_ASSERT(!device || !device->Active(), kMpgRecUnit);
  // The workers get this object instead of the recorder; its Notify leads to OnChainEvent.
  m_event = new CMpgRecEvent(this);
}

CMpgRecorder::~CMpgRecorder() {
  // Destroy has freed both; a recorder deleted some other way still frees what it owns.
  if (m_device) {
    m_device->Close();
    delete m_device;
  }
  delete m_event;
  DestroyPipes();
}

HWND CMpgRecorder::GetStatusWindow() { return g_statusWindow.load(); }

CBridgePipe& CMpgRecorder::GetPipe(Pipe which) {
  switch (which) {
    case kVideoPipe:
      return m_videoPipe;
    case kAudioPipe:
      return m_audioPipe;
    case kFilteredVideoPipe:
      return m_filteredVideoPipe;
    case kFilteredAudioPipe:
      return m_filteredAudioPipe;
    case kRawPipe:
    default:
      return m_rawPipe;
  }
}

void CMpgRecorder::SetLastError(int code) {
  if (code < 0 || code > DVERR_LAST) {
    KVT_ASSERT(false, kMpgRecUnit);
    return;
  }
  m_lastError = code;
}

void CMpgRecorder::GetLastErrorText(CString& text) { GetRecordingErrorText(m_lastError, text); }

HWND CMpgRecorder::CreateStatusWindow() { return CreateHiddenWindow(kStatusClass, StatusWindowProc); }

void CMpgRecorder::DestroyPipes() {
  for (CBridgePipe* pipe : {&m_rawPipe, &m_videoPipe, &m_audioPipe, &m_filteredVideoPipe, &m_filteredAudioPipe})
    pipe->Destroy();
}

BOOL CMpgRecorder::Open(CAqcDev* acquisitionDevice, double lookBackSeconds, const char* eegFilePath, double reserved,
                        HWND notifyWindow, CDvStatusSink* statusSink) {
  KVT_ASSERT(reserved >= 0.0, kMpgRecUnit);
  KVT_ASSERT(!m_opened, kMpgRecUnit);
  SetLastError(0);
  // Set before anything can fail; the status window's procedure reads it when a recording ends.
  g_notifyWindow = notifyWindow;
  if (!m_device || !eegFilePath) {
    KVT_ASSERT(false, kMpgRecUnit);
    return FALSE;
  }
  DVDEVINFOSTRUCT info = {};
  if (!m_device->Info(&info)) {
    KVT_ASSERT(false, kMpgRecUnit);
    return FALSE;
  }
  m_mpeg2 = (info.wFlags & DVDEV_MPEG2) != 0;
  m_videoBytesPerSecond = info.dwVideoBitRate / 8;
  m_audioBytesPerSecond = info.dwAudioBitRate / 8;
  // The two rates plus 8 percent. With 143750 and 24000 bytes per second this gives 181170. It
  // sizes the raw pipe and the file reservation, and serves as the recorded rate until the
  // multiplexer has given its own.
  m_dataRate = static_cast<unsigned int>(
      (static_cast<double>(m_videoBytesPerSecond) + static_cast<double>(m_audioBytesPerSecond)) * 1.08);
  m_measuredRate = 0;
  // Without both rates the pipes would get no room and the chain would block for good.
  if (m_videoBytesPerSecond == 0 || m_audioBytesPerSecond == 0) {
    SetLastError(kErrorNoInfo);
    return FALSE;
  }
  m_acquisition = acquisitionDevice;
  m_statusSink = statusSink;
  char folder[MAX_PATH] = "";
  if (!ExtractDriveDir(eegFilePath, folder, sizeof folder)) {
    SetLastError(kErrorVideoFile);
    return FALSE;
  }
  const CString videoFolder = CString(folder) + "DV\\";
  m_videoPath = videoFolder + "DV.MPG";
  m_indexPath = videoFolder + "DV.MPX";
  CreateDirectory(videoFolder, nullptr);  // it may exist; a folder that cannot be made fails the file below

  const double look = lookBackSeconds;
  // For a look-back of 30 seconds at 181170 bytes per second the file is reserved in steps of 80
  // seconds, 14493600 bytes; the raw pipe below gets 40 seconds (7246800) and 50 seconds
  // (9058500).
  m_reservationStep = SpanBytes(look + 50.0, m_dataRate);
  // The first pipe that fails ends the chain of calls; UndoOpen then destroys all five, whichever
  // were made.
  if (!m_rawPipe.Create(SpanBytes(look + 10.0, m_dataRate), SpanBytes(look + 20.0, m_dataRate)) ||
      !m_videoPipe.Create(0, 10LL * m_videoBytesPerSecond) ||
      !m_filteredVideoPipe.Create(0, 10LL * m_videoBytesPerSecond) ||
      !m_audioPipe.Create(0, 10LL * m_audioBytesPerSecond) ||
      !m_filteredAudioPipe.Create(0, 10LL * m_audioBytesPerSecond)) {
    SetLastError(kErrorDemultiplexer);  // a look-back the pipes cannot be sized for (reported by the pipe)
    UndoOpen(kNothing);
    return FALSE;
  }
  if (!m_filePipe.Create(m_videoPath, kOpenFlags, m_event, m_reservationStep, TRUE)) {
    SetLastError(kErrorVideoFile);
    UndoOpen(kNothing);
    return FALSE;
  }
  if (!m_device->Initialize()) {
    SetLastError(kErrorInitialize);
    UndoOpen(kFilePipeCreated);
    return FALSE;
  }
  double frameRate = 0.0;
  // The capture index and the index file are both built on this rate, so zero counts as a failure
  // too.
  if (!m_device->GetCaptureFrameRate(frameRate) || frameRate == 0.0) {
    SetLastError(kErrorFrameRate);
    UndoOpen(kDeviceInitialized);
    return FALSE;
  }
  if (!m_captureIndex.Create(frameRate, 3.0 * look, FALSE)) {
    UndoOpen(kDeviceInitialized);
    return FALSE;
  }
  if (!m_controller.Setup(&m_rawPipe, m_device, acquisitionDevice, &m_captureIndex, notifyWindow, m_event)) {
    UndoOpen(kCaptureIndexCreated);
    return FALSE;
  }
  // From here on each worker is bound to its pipes but has no thread yet; the threads are made in
  // Start. A later failure therefore has to end the pipe sides on the workers' behalf.
  if (!m_demux.Start(&m_rawPipe, &m_videoPipe, &m_audioPipe, m_event, FALSE)) {
    SetLastError(kErrorDemultiplexer);
    UndoOpen(kControllerSetUp);
    return FALSE;
  }
  m_sections.VerifyIdle();
  m_sections.StartWriting();
  m_videoIndexList.VerifyIdle();
  if (!m_frameIndexFile.Create(frameRate, m_indexPath)) {
    SetLastError(kErrorIndexFile);
    UndoOpen(kSectionsWriting);
    return FALSE;
  }
  if (!m_filter.Start(&m_videoPipe, &m_audioPipe, &m_filteredVideoPipe, &m_filteredAudioPipe, &m_sections,
                      &m_videoIndexList, &m_captureIndex, &m_frameIndexFile, m_event, m_videoBytesPerSecond,
                      m_audioBytesPerSecond)) {
    SetLastError(kErrorFilter);
    UndoOpen(kIndexFileCreated);
    return FALSE;
  }
  // The window belongs to the thread that calls Open, whose message loop serves it. Without a sink
  // there is no window, and PostStatus drops every status.
  if (statusSink) {
    HWND window = CreateStatusWindow();
    if (!window) {
      SetLastError(kErrorStatusWindow);
      UndoOpen(kMpgRecFilterStarted);
      return FALSE;
    }
    g_statusWindow = window;
    g_statusSink = statusSink;
  }
  if (!m_mux.Start(&m_filteredVideoPipe, &m_filteredAudioPipe, &m_filePipe, &m_videoIndexList, &m_frameIndexFile,
                   m_event, m_videoBytesPerSecond, m_audioBytesPerSecond, m_mpeg2)) {
    SetLastError(m_mux.GetLastError());
    // This step is passed even when no window was made; DestroyStatusWindow copes with a missing
    // one.
    UndoOpen(kStatusWindowMade);
    return FALSE;
  }
  m_opened = TRUE;
  return TRUE;
}

void CMpgRecorder::UndoOpen(int reached) {
  // Works from the multiplexer's end back to the file. With kIndexFileCreated, for instance, the
  // window and the filter's pipe sides are skipped, while the demultiplexer's and the controller's
  // sides are ended, the index file closed, the capture index destroyed, the device uninitialized
  // and the file pipe destroyed.
  if (reached >= kStatusWindowMade) DestroyStatusWindow();
  if (reached >= kMpgRecFilterStarted) {
    m_videoPipe.StopReading();
    m_audioPipe.StopReading();
    m_filteredVideoPipe.StopWriting();
    m_filteredAudioPipe.StopWriting();
  }
  if (reached >= kMpgRecDemuxStarted) {
    m_rawPipe.StopReading();
    m_videoPipe.StopWriting();
    m_audioPipe.StopWriting();
  }
  if (reached >= kControllerSetUp) m_rawPipe.StopWriting();
  if (reached >= kIndexFileCreated) m_frameIndexFile.Close();
  // The section list and the index list are reset whatever step was reached, so that the next Open
  // finds them idle.
  m_sections.StopWriting();
  m_sections.Reset();
  m_videoIndexList.Reset();
  if (reached >= kCaptureIndexCreated) m_captureIndex.Destroy();
  if (reached >= kDeviceInitialized) m_device->Uninitialize();
  if (reached >= kFilePipeCreated) m_filePipe.Destroy();
  DestroyPipes();
}

BOOL CMpgRecorder::Start() {
  KVT_ASSERT(m_opened, kMpgRecUnit);
  KVT_ASSERT(!m_started, kMpgRecUnit);
  // Readers come before writers, so each pipe has its consumer running before the producer starts.
  CDvThread* const workers[] = {&m_mux, &m_filter, &m_demux, &m_controller};
  for (CDvThread* worker : workers) {
    if (!worker->CreateThread(0, 0, nullptr)) {
      // A worker without its thread never ends its pipes' sides: the chain ends as the capture does not
      // start.
      if (worker == &m_mux) {
        m_filteredVideoPipe.StopReading();
        m_filteredAudioPipe.StopReading();
      }
      if (worker == &m_mux || worker == &m_filter) {
        m_videoPipe.StopReading();
        m_audioPipe.StopReading();
        m_filteredVideoPipe.StopWriting();
        m_filteredAudioPipe.StopWriting();
      }
      if (worker != &m_controller) {
        m_rawPipe.StopReading();
        m_videoPipe.StopWriting();
        m_audioPipe.StopWriting();
      }
      m_rawPipe.StopWriting();
      break;
    }
    // Keeps the chain from competing with threads of normal priority.
    worker->SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
  }
  const ULONGLONG begin = GetTickCount64();
  // After a failed CreateThread this wait still runs its full ten seconds, and the timeout branch
  // then does the clean-up.
  while (!m_controller.IsCapturing()) {
    if (GetTickCount64() - begin >= kCaptureWait) {
      // m_started is still FALSE here but m_opened stays TRUE, so the caller still has to Close.
      StopChain();
      DeliverStatuses();
      SetLastError(kErrorInitialize);
      return FALSE;
    }
    Sleep(kCapturePoll);
  }
  m_started = TRUE;
  return TRUE;
}

BOOL CMpgRecorder::StartCapture() {
  KVT_ASSERT(m_started, kMpgRecUnit);
  // Without an acquisition device there is nothing to check; with one, it has to be running
  // already.
  if (m_acquisition && !m_acquisition->IsActive()) {
    KVT_ASSERT(false, kMpgRecUnit);
    return FALSE;
  }
  if (!m_controller.StartSync()) return FALSE;
  m_capturing = TRUE;
  return TRUE;
}

// m_capturing stays set, so EndSection still accepts the end of an open section afterwards.
void CMpgRecorder::StopCapture() { m_controller.StopSync(); }

BOOL CMpgRecorder::BeginSection(CSDateTime begin) {
  KVT_ASSERT(m_opened, kMpgRecUnit);
  KVT_ASSERT(m_started, kMpgRecUnit);
  // Sections have to alternate between begin and end. A call out of turn is reported and dropped,
  // yet the result is TRUE.
  if (!m_capturing || !m_sectionClosed) {
    KVT_ASSERT(false, kMpgRecUnit);
    return TRUE;
  }
  if (!m_anySection)
    m_anySection = TRUE;
  else
    KVT_ASSERT(begin >= m_lastSectionTime, kMpgRecUnit);
  // Holds the begin while a section is open and its end afterwards; a time that runs backwards is
  // reported but still stored.
  m_lastSectionTime = begin;
  m_sectionClosed = FALSE;
  m_sections.AddSectionBegin(begin);
  return TRUE;
}

BOOL CMpgRecorder::EndSection(CSDateTime end) {
  KVT_ASSERT(m_opened, kMpgRecUnit);
  KVT_ASSERT(m_started, kMpgRecUnit);
  if (!m_capturing || m_sectionClosed) {
    KVT_ASSERT(false, kMpgRecUnit);
    return TRUE;
  }
  KVT_ASSERT(end >= m_lastSectionTime, kMpgRecUnit);
  m_lastSectionTime = end;
  m_sectionClosed = TRUE;
  m_sections.AddSectionEnd(end);
  return TRUE;
}

BOOL CMpgRecorder::GetSectionState(BOOL* sectionClosed, CSDateTime* lastTime) {
  // Before the first BeginSection there is no time to give, so both outputs are left untouched.
  if (!m_anySection) return FALSE;
  if (sectionClosed) *sectionClosed = m_sectionClosed;
  if (lastTime) *lastTime = m_lastSectionTime;
  return TRUE;
}

void CMpgRecorder::StopChain() {
  // The waits follow the data: once the controller stops feeding the raw pipe, each worker can
  // finish what is left and end the input of the next. The call blocks until the multiplexer has
  // written the rest.
  m_controller.Stop();
  m_controller.WaitForThreadEnd();
  m_demux.WaitForThreadEnd();
  m_filter.WaitForThreadEnd();
  m_mux.WaitForThreadEnd();
}

BOOL CMpgRecorder::Stop() {
  KVT_ASSERT(m_opened, kMpgRecUnit);
  StopChain();
  m_started = FALSE;
  // Done after the threads have ended, so the statuses they posted on their way out reach the sink
  // before Stop returns.
  DeliverStatuses();
  return TRUE;
}

BOOL CMpgRecorder::Close(__int64* videoSize) {
  KVT_ASSERT(m_opened, kMpgRecUnit);
  if (m_started) {  // the threads still use what follows
    KVT_ASSERT(false, kMpgRecUnit);
    Stop();
  }
  // The index file has to be closed before the branch below may delete it.
  m_frameIndexFile.Close();
  // An index without usable video is removed. Both questions go to the file pipe and so must come
  // before its Destroy.
  if (!m_filePipe.IsWritingDataToDiskStarted() || m_filePipe.IsCriticalWriteErrorOccured()) {
    if (KvtCheckFileExist(m_indexPath)) DeleteFile(m_indexPath);
  }
  m_sections.StopWriting();
  m_sections.Reset();
  m_videoIndexList.Reset();
  m_captureIndex.Destroy();
  if (m_device && m_device->Active()) m_device->Uninitialize();
  m_filePipe.Destroy();
  // Stays -1 when there is no DV.MPG, which sets that case apart from an empty file with size 0.
  __int64 size = -1;
  if (!m_videoPath.IsEmpty() && KvtCheckFileExist(m_videoPath)) size = static_cast<__int64>(KvtGetFileSize(m_videoPath));
  DestroyPipes();
  // Statuses still queued are delivered to the sink here, during Close.
  DestroyStatusWindow();
  m_opened = FALSE;
  if (videoSize) *videoSize = size;
  return TRUE;
}

BOOL CMpgRecorder::Destroy() {
  if (m_started) {
    KVT_ASSERT(false, kMpgRecUnit);
    Stop();
  }
  if (m_opened) {
    KVT_ASSERT(false, kMpgRecUnit);
    __int64 size = 0;
    Close(&size);
  }
  if (m_device) {
    m_device->Close();
    delete m_device;
    m_device = nullptr;
  }
  // The workers report through this object, so it may go only after Stop has ended them.
  delete m_event;
  m_event = nullptr;
  // Nothing after this line may touch a member; the caller's pointer is dead once Destroy returns.
  delete this;
  return TRUE;
}

void CMpgRecorder::GetRecordedSize(__int64* bytes, double* seconds) {
  const __int64 written = m_filePipe.GetNrBytesWritten();
  // The multiplexer is asked only after bytes have reached the file. Until then, or if its rate is
  // not positive, the estimate from Open is used.
  if (written > 0 && m_measuredRate == 0 && !m_measuredRead) {
    m_measuredRead = TRUE;
    const int rate = m_mux.GetDataRate();
    KVT_ASSERT(rate > 0, kMpgRecUnit);
    m_measuredRate = rate > 0 ? static_cast<unsigned int>(rate) : 0;
  }
  const unsigned int rate = m_measuredRate ? m_measuredRate : m_dataRate;
  if (bytes) *bytes = written;
  // At 181170 bytes per second, 1811700 bytes come out as 10 seconds; a rate of zero gives 0.0
  // instead of a division.
  if (seconds) *seconds = rate ? static_cast<double>(written) / rate : 0.0;
}

int CMpgRecorder::OnChainEvent(int code) {
  if (code < 0 || code > 14) return 0;
  // Sampled before any Stop below, so it tells whether the stop was already under way. The ends of
  // the workers that follow a wanted stop then raise no status.
  const BOOL stopped = m_controller.IsStopped();
  switch (code) {
    case 0:  // the stream broke off
      if (!stopped) PostStatus(kStatusDemuxEnded);
      m_controller.Stop();
      break;
    case 1:
      if (!stopped) PostStatus(kStatusNoVideo);
      m_controller.Stop();
      break;
    case CDvEvent::kNoFurtherSection:
      m_controller.Stop();
      break;
    // The three limit cases only suspend writing, whereas a write error stops the controller. All
    // four report even after a stop, when the chain may still be emptying its pipes into the file.
    case CDvEvent::kCannotExtend:
      PostStatus(kStatusNoDiskSpace);
      m_controller.SuspendWriting();
      break;
    case CDvEvent::kFileSystemLimit:
      PostStatus(kStatusFileSizeLimit);
      m_controller.SuspendWriting();
      break;
    case CDvEvent::kWriteSizeLimit:
      PostStatus(kStatusWriteSizeLimit);
      m_controller.SuspendWriting();
      break;
    case CDvEvent::kWriteError:
      PostStatus(kStatusWriteError);
      m_controller.Stop();
      break;
    case 7:  // the end of the stream
      // A regular end of the stream stops the controller without posting a status of its own.
      if (!stopped) m_controller.Stop();
      break;
    case CDvEvent::kFilterEnded:
      if (!stopped) PostStatus(kStatusUnexpectedStop);
      m_controller.SuspendWriting();
      break;
    case CDvEvent::kMultiplexerDone:
      // After a wanted stop the multiplexer's end is expected and passes silently; otherwise it is
      // reported and the controller stopped.
      if (!stopped) {
        PostStatus(kStatusMuxEnded);
        m_controller.Stop();
      }
      break;
    case CDvControler::kCaptureStarted:
      PostStatus(m_mpeg2 ? kStatusMpeg2Started : kStatusMpeg1Started);
      break;
    case CDvControler::kCaptureStopped:
      PostStatus(kStatusStopped);
      break;
    case CDvControler::kNoData:
      if (!stopped) PostStatus(kStatusNoData);
      break;
    case CDvEvent::kIrregularGop:
      if (!stopped) PostStatus(kStatusGopSize);
      break;
    case 14:
      if (!stopped) PostStatus(kStatusNoAudio);
      break;
    default:
      break;
  }
  return 1;
}

void CMpgRecorder::PostStatus(int status) {
  HWND window = g_statusWindow.load();
  if (!m_statusSink || !window) return;
  // The time is taken here, on the worker, so it tells when the condition arose and not when the
  // window gets to it.
  auto* time = new CSDateTime(m_controller.GetTime());
  // A posted message owns the time, and StatusWindowProc frees it; if posting fails, it has to be
  // freed here.
  if (!::PostMessage(window, WM_DV_REPORT, static_cast<WPARAM>(status), reinterpret_cast<LPARAM>(time))) delete time;
}
