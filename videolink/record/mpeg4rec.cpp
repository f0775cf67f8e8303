/*
 * Records MPEG-4 video into a folder "DV" beside the EEG file and keeps an index that ties frame
 * numbers to acquisition time. Open prepares encoder, capture, index and monitor; Start runs the
 * graph, StartCapture adds the timer that feeds time stamps to the index, and Close settles the
 * remaining files. The capture and timer callbacks carry no object, so they reach the recorder
 * through g_recorder. Files closed outside a section wait in a pending list until a section claims
 * them or they are deleted. m_lock guards index and pending list between callbacks and callers.
 */
#include "videolink/record/mpeg4rec.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/crtfile.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"
#include "platform/base/systime.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/app.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "videolink/player/dvmonitor.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dshowrecorder.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvctrlr.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/mpeg/mpeg4videoidx.h"

namespace {

constexpr const char* kMpeg4RecUnit = "Mpeg4Rec";
constexpr const char* kMpeg4RecConfiguration = "Configuration";
constexpr const char* kEncoderScript = "MPEG4LoadEnc.bat";
constexpr const char* kVideoMonCaption = "Korvanta VideoMon";
constexpr int kCaptionCompared = 31;
constexpr UINT kSourceString = 23781;     // "Digitales Video"
constexpr UINT kNoErrorText = 23782;      // an error without a text of its own
constexpr UINT kCannotStartText = 23783;  // the graph cannot be built
constexpr UINT kStartedText = 23789;      // "MPEG4 Aufzeichnung gestartet"
constexpr UINT kStoppedText = 23728;      // "Erfassung gestoppt"
constexpr UINT kMonitorTitle = 23792;
constexpr UINT kEncoderText = 22106;
constexpr int kNoDeviceError = 9;         // "Das digitale Videoger\xE4t kann nicht verwendet werden. ..."

constexpr const char* kDropLimitFile = "DVDropLimit.ini";
constexpr const char* kDropLimitSection = "Config";
constexpr const char* kDropLimitKey = "DV Dropped Frames Limit";
constexpr const char* kDropCountFile = "capturog.ini";
constexpr const char* kDropCountSection = "Previous Settings";
constexpr const char* kDropCountKey = "DV Had Dropped Frames";
// Stands for a missing entry, so a stored 9999 is treated as unset too.
constexpr int kUnsetLimit = 9999;

// The recording of the process: where the handlers go.
std::atomic<CMpeg4Recorder*> g_recorder{nullptr};

CString UserFile(const char* name) { return CString(KvtGetUserPath()) + name; }

// Appends the text to the file (made when missing) and closes it again.
void AppendText(const CString& path, const char* text) {
  FILE* file = platform::OpenCrtFile(path, "at");
  // A log that cannot be opened is skipped without a report, so logging does not disturb the
  // recording.
  if (!file) return;
  std::fputs(text, file);
  std::fclose(file);
}

// The settings file beside a driver: its path with ".ini" in place of its extension (any case); the folders
// keep theirs.
CString SettingsPathOf(const CString& driverPath) {
  std::string path = driverPath.GetString();
  const size_t name = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // "C:\drv\cap.dll" becomes "C:\drv\cap.ini"; in "C:\drv.v2\cap" the last dot belongs to the
  // folder, so ".ini" is only appended.
  if (dot != std::string::npos && (name == std::string::npos || dot > name)) path.erase(dot);
  return CString((path + ".ini").c_str());
}

// EnumWindows: closes the first window whose caption holds the monitor program's name.
BOOL CloseVideoMonProgram(HWND window, LPARAM) {
  char caption[kCaptionCompared + 1] = {};
  // At most 31 characters of the caption arrive here. The name sought has 17, so it is found only
  // when it starts within the first 15 positions. Returning TRUE continues the enumeration, FALSE
  // ends it.
  GetWindowText(window, caption, sizeof caption);
  if (!std::strstr(caption, kVideoMonCaption)) return TRUE;
  // Sent, not posted, so Open goes on only after the window has handled the request.
  SendMessage(window, WM_CLOSE, 0, 0);
  return FALSE;
}

}  // namespace

// ---- creation ----

CMpeg4Recorder::CMpeg4Recorder(CDvRecordingDevice* device, const char* driverPath)
    : m_device(device), m_lastErrorText(VideolinkLoadString(kNoErrorText)) {
  KVT_ASSERT(device != nullptr, kMpeg4RecUnit);
  KVT_ASSERT(!device || device->Opened(), kMpeg4RecUnit);
  KVT_ASSERT(!device || !device->Active(), kMpeg4RecUnit);
  CMpeg4Recorder* current = g_recorder.load();
  // An unopened recorder gives up the handlers to this one, and its own Open is then refused. An
  // open one keeps them, and this recorder's Open is refused instead.
  if (current && current->m_opened) {
    KVT_ASSERT(false, kMpeg4RecUnit);  // one MPEG-4 recording per process: the open one keeps the handlers
  } else {
    g_recorder = this;
  }
  CString path = driverPath ? CString(driverPath) : CString();
  if (path.IsEmpty()) CDvRecordingDevice::LoadDllName(path);
  m_driverSettingsPath = SettingsPathOf(path);
}

CMpeg4Recorder* CMpeg4Recorder::Create(CDvRecordingDevice* device, const char* driverPath, CString& errorText) {
  auto* recorder = new CMpeg4Recorder(device, driverPath);
  // The constructor works out the settings path, so the recorder is made first and thrown away
  // when that file does not exist.
  if (KvtCheckFileExist(recorder->m_driverSettingsPath)) return recorder;
  GetRecordingErrorText(kNoDeviceError, errorText);
  recorder->m_device = nullptr;  // the caller's again
  delete recorder;
  return nullptr;
}

CMpeg4Recorder::~CMpeg4Recorder() {
  // Stopped before anything else, because a tick uses the index and the capture deleted below.
  KillSyncTimer();
  delete m_monitor;
  delete m_capture;
  if (m_index) m_index->Release();
  if (m_device) {
    m_device->Close();
    delete m_device;
  }
  CMpeg4Recorder* self = this;
  // Clears the pointer only if it still names this recorder; one that has taken over the handlers
  // stays registered.
  g_recorder.compare_exchange_strong(self, nullptr);
}

// ---- Open ----

void CMpeg4Recorder::UpdateDropLimit() {
  const CString file = UserFile(kDropLimitFile);
  int limit = static_cast<int>(GetPrivateProfileInt(kDropLimitSection, kDropLimitKey, kUnsetLimit, file));
  char device[101] = {};
  GetPrivateProfileString(kMpeg4RecConfiguration, "Video Device", "", device, sizeof device, m_driverSettingsPath);
  const int standard = static_cast<int>(GetPrivateProfileInt(kMpeg4RecConfiguration, "Video Standard", 0, m_driverSettingsPath));
  // Here an unset limit or one below 700 is raised to 700, and 1500 stays. In the other case 300
  // stays, while a missing limit or a 700 left by the first case becomes 100.
  if (std::strstr(device, "ConvertX") && standard == 2) {
    if (limit == kUnsetLimit || limit < 700) limit = 700;
  } else if (limit == kUnsetLimit || limit >= 700) {
    limit = 100;
  }
  WritePrivateProfileInt(kDropLimitSection, kDropLimitKey, limit, file);
}

BOOL CMpeg4Recorder::Open(CAqcDev* acquisitionDevice, double lookBackSeconds, const char* eegFilePath, double reserved,
                          HWND notifyWindow, CDvStatusSink* statusSink) {
  KVT_ASSERT(!m_opened, kMpeg4RecUnit);
  KVT_ASSERT(reserved >= 0.0, kMpeg4RecUnit);
  KVT_ASSERT(acquisitionDevice != nullptr, kMpeg4RecUnit);
  KVT_ASSERT(statusSink != nullptr, kMpeg4RecUnit);
  m_acquisition = acquisitionDevice;
  m_notifyWindow = notifyWindow;
  m_statusSink = statusSink;
  m_inSection = FALSE;
  m_sectionBegun = FALSE;
  m_capturing = FALSE;
  m_running = FALSE;
  KillSyncTimer();
  m_syncTicksDone = 0;
  m_byteCount = 0;
  if (g_recorder.load() != this || !eegFilePath || !acquisitionDevice || !statusSink) {
    KVT_ASSERT(g_recorder.load() == this, kMpeg4RecUnit);  // another MPEG-4 recording is open in the process
    m_lastErrorText = VideolinkLoadString(kCannotStartText);
    return FALSE;
  }

  // Tested before other programs are closed or a folder is made, so this refusal has nothing to
  // undo.
  if (!HasConfiguredVideoCompressor(m_driverSettingsPath)) {
    m_lastErrorText = VideolinkLoadString(kEncoderText);
    return FALSE;
  }
  EnumWindows(CloseVideoMonProgram, 0);

  char folder[MAX_PATH] = "";
  ExtractDriveDir(eegFilePath, folder, sizeof folder);
  m_folder = CString(folder) + "DV\\";
  CreateDirectory(m_folder, nullptr);  // it may exist

  int duration = static_cast<int>(GetPrivateProfileInt(kMpeg4RecConfiguration, "FileDuration", kDefaultFileDuration,
                                                       m_driverSettingsPath));
  if (duration <= 0) duration = kDefaultFileDuration;  // the look-back is counted in files of this length
  // A look-back of 60 seconds with files of 25 seconds gives 2 + 1 = 3 files: the division drops
  // the fraction, and the extra file makes up for it.
  m_pendingMaximum = static_cast<int>(lookBackSeconds / duration) + 1;
  UpdateDropLimit();

  if (!videolink::RunDvControlScript(kEncoderScript)) {
    UndoOpen();
    return FALSE;
  }
  m_capture = new CDShowRecorder(m_driverSettingsPath);
  m_index = CMpeg4VideoIdx::Create(m_folder + "DV.MPX");
  if (!m_index) {
    KVT_ASSERT(false, kMpeg4RecUnit);
    m_lastErrorText = VideolinkLoadString(kCannotStartText);
    UndoOpen();
    return FALSE;
  }
  if (m_capture->Init(m_folder + "DV") != 0) {
    m_lastErrorText = VideolinkLoadString(kCannotStartText);
    UndoOpen();
    return FALSE;
  }
  m_capture->SetFileCallback(&CMpeg4Recorder::OnFileClosed);
  m_capture->SetSampleCallback(&CMpeg4Recorder::OnSample);
  m_monitor = new CDvMonitor(m_capture, nullptr, VideolinkLoadString(kMonitorTitle), "");
  // Set last, so that Start, Stop and Close treat a recorder whose Open failed as not open.
  m_opened = TRUE;
  return TRUE;
}

void CMpeg4Recorder::UndoOpen() {
  delete m_capture;
  m_capture = nullptr;
  if (m_index) {
    // Released before its file is deleted, and cleared so that the destructor does not release it
    // again.
    m_index->Release();
    m_index = nullptr;
    DeleteFile(m_folder + "DV.MPX");
  }
  if (!m_folder.IsEmpty()) RemoveDirectory(m_folder);  // only when nothing else lies in it
}

// ---- running ----

BOOL CMpeg4Recorder::Start() {
  KVT_ASSERT(m_opened, kMpeg4RecUnit);
  if (!m_opened) return FALSE;
  HWND pane = m_monitor ? m_monitor->GetVideoPane()->GetSafeHwnd() : nullptr;
  // RunGraph reports success as 0. Without a monitor it gets a null window.
  m_running = m_capture->RunGraph(pane) == 0;
  m_statusSink->ReportStatus(m_acquisition->GetTickCount(), VideolinkLoadString(kSourceString),
                             VideolinkLoadString(kStartedText));
  return m_running;
}

// Ends the graph and the monitor window only. The sync timer runs until StopCapture or Close, and
// index and pending files stay until Close.
BOOL CMpeg4Recorder::Stop() {
  KVT_ASSERT(m_opened, kMpeg4RecUnit);
  if (!m_opened) return TRUE;
  m_capture->StopGraph();
  if (m_monitor && m_monitor->GetSafeHwnd()) {
    m_monitor->SendMessage(WM_CLOSE);
    m_monitor->DestroyWindow();
  }
  m_statusSink->ReportStatus(m_acquisition->GetTickCount(), VideolinkLoadString(kSourceString),
                             VideolinkLoadString(kStoppedText));
  m_running = FALSE;
  return TRUE;
}

BOOL CMpeg4Recorder::StartCapture() {
  KVT_ASSERT(m_acquisition && m_acquisition->IsActive(), kMpeg4RecUnit);
  KVT_ASSERT(m_running, kMpeg4RecUnit);
  KVT_ASSERT(!m_capturing, kMpeg4RecUnit);
  // Set before the timer starts: a tick may call StopCapture, which does nothing unless it finds
  // this flag set.
  m_capturing = TRUE;
  KillSyncTimer();
  const UINT timer = timeSetEvent(kSyncPeriod, kSyncResolution, &CMpeg4Recorder::OnSyncTick, 0,
                                  TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  KVT_ASSERT(timer != 0, kMpeg4RecUnit);
  m_syncTimer = timer;
  return FALSE;
}

void CMpeg4Recorder::KillSyncTimer() {
  // The exchange hands the timer id to one caller only, so a tick that ends the capture and a
  // simultaneous Close cannot both kill it. 0 means no timer.
  if (const UINT timer = m_syncTimer.exchange(0)) timeKillEvent(timer);
}

void CMpeg4Recorder::StopCapture() {
  // Only the call that finds the flag set goes on; repeated calls have no effect.
  if (!m_capturing.exchange(FALSE)) return;
  KillSyncTimer();
}

BOOL CMpeg4Recorder::ShowPreview(BOOL show, const char*) {
  if (m_running && m_monitor) m_monitor->ShowVideoMon(show);
  return TRUE;
}

// ---- sections ----

BOOL CMpeg4Recorder::BeginSection(CSDateTime begin) {
  KVT_ASSERT(!m_inSection, kMpeg4RecUnit);
  // Sections have to go forward in time; m_sectionTime holds the end of the previous one here.
  KVT_ASSERT(!m_sectionBegun || m_sectionTime < begin, kMpeg4RecUnit);
  if (!m_index) return TRUE;
  // The section opens under the lock together with its entry in the index: a file that the capture closes
  // meanwhile is judged either before (pending, then flushed below) or against the new section, never as
  // lying in a section the index does not hold yet (it would be deleted).
  CSingleLock hold(&m_lock, TRUE);
  m_sectionBegun = TRUE;
  m_inSection = TRUE;
  m_sectionTime = m_videoEnd = begin;
  // The section starts with no length, and its end moves on as FileClosed and FlushPendingFiles
  // enter files.
  m_index->AddSection(begin, begin);
  FlushPendingFiles(TRUE);
  return TRUE;
}

BOOL CMpeg4Recorder::EndSection(CSDateTime end) {
  KVT_ASSERT(m_inSection, kMpeg4RecUnit);
  KVT_ASSERT(m_sectionTime < end, kMpeg4RecUnit);
  if (!m_index || !m_inSection) return TRUE;
  CSingleLock hold(&m_lock, TRUE);
  m_index->SetLastSectionEnd(end);
  // The file being written now is reported later. As it began before this time, FileClosed checks
  // it against the sections instead of putting it into the pending list.
  m_sectionTime = m_videoEnd = end;
  m_inSection = FALSE;
  KVT_ASSERT(m_pendingFiles.IsEmpty(), kMpeg4RecUnit);
  return TRUE;
}

// FALSE, with both outputs untouched, until a section has begun since Open. The time is the begin
// of a section still open, or the end of a closed one.
BOOL CMpeg4Recorder::GetSectionState(BOOL* sectionClosed, CSDateTime* lastTime) {
  if (!m_sectionBegun) return FALSE;
  if (sectionClosed) *sectionClosed = !m_inSection;
  if (lastTime) *lastTime = m_sectionTime;
  return TRUE;
}

// ---- the handlers ----

void CMpeg4Recorder::OnFileClosed(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames,
                                  const WCHAR* fileName) {
  if (CMpeg4Recorder* recorder = g_recorder.load()) recorder->FileClosed(firstFrame, droppedFrames, totalFrames, fileName);
}

int CMpeg4Recorder::OnSample(BYTE kind, WORD length, const void* data) {
  if (CMpeg4Recorder* recorder = g_recorder.load()) recorder->Sample(kind, length, data);
  return 0;
}

void CMpeg4Recorder::OnSyncTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (CMpeg4Recorder* recorder = g_recorder.load()) {
    recorder->SyncTick();
    // Counted after the work, so the number covers completed ticks only.
    ++recorder->m_syncTicksDone;
  }
}

void CMpeg4Recorder::DeleteVideoFile(const char* name) { DeleteFile(m_folder + name); }

// Logs the file and its dropped frames, then decides its fate: kept pending, entered in the index,
// or deleted from the disk.
void CMpeg4Recorder::FileClosed(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames,
                                const WCHAR* fileName) {
  _tagVIDEOFILEINFO file{firstFrame, droppedFrames, totalFrames, {}};
  WideToAnsi(file.fileName, u"", 0);
  if (fileName) {
    // Names longer than the record are cut to it.
    const std::u16string wide(fileName);
    WideToAnsi(file.fileName, wide.substr(0, sizeof file.fileName - 1).c_str(), 0);
  }
  char line[400];
  std::snprintf(line, sizeof line, "%s: START= %lld,\t NBDROPS= %lld,\t NBTOTAL= %lld\n", file.fileName,
                static_cast<long long>(firstFrame), static_cast<long long>(droppedFrames),
                static_cast<long long>(totalFrames));
  AppendText(m_folder + "DVInfo.log", line);

  // Read anew for each file, so a changed setting applies to the next one. The comparison is
  // strict: with a limit of 100, a file with 100 dropped frames is not counted and one with 101
  // is.
  const int limit = static_cast<int>(GetPrivateProfileInt(kDropLimitSection, kDropLimitKey, 100, UserFile(kDropLimitFile)));
  if (droppedFrames > limit) {
    const CString counter = UserFile(kDropCountFile);
    const int had = static_cast<int>(GetPrivateProfileInt(kDropCountSection, kDropCountKey, 0, counter));
    WritePrivateProfileInt(kDropCountSection, kDropCountKey, had + 1, counter);
  }

  // Taken only now, so the log and settings files above do not keep sync ticks and section calls
  // waiting.
  CSingleLock hold(&m_lock, TRUE);
  if (!m_index) return;
  const CSDateTime begin = m_index->GetFrameTime(firstFrame);
  // A file that starts after the last section's video may still be wanted as look-back by the next
  // section, so it is kept undecided.
  if (!m_inSection && begin > m_videoEnd) {
    m_pendingFiles.Add(file);
    // The oldest file goes first: with a maximum of 3, the fourth pending file pushes out the
    // first, on the disk as well.
    if (m_pendingFiles.GetSize() > m_pendingMaximum) {
      DeleteVideoFile(m_pendingFiles[0].fileName);
      m_pendingFiles.RemoveAt(0);
    }
    return;
  }
  // The frame number here is one past the last: a file from frame 1000 with 250 frames ends at the
  // time of frame 1250, while its last frame, used below for the section end, is 1249.
  const CSDateTime end = m_index->GetFrameTime(firstFrame + totalFrames);
  if (m_index->OverlapsSection(begin, end, !m_inSection)) {
    m_index->AddVideoFile(firstFrame, droppedFrames, totalFrames, file.fileName);
    const CSDateTime last = m_index->GetFrameTime(firstFrame + totalFrames - 1);
    // A file reported late may belong to an earlier section only: the last one keeps its end.
    if (ReachesLastSection(last)) {
      // In an open section the end follows the newest file. In a closed one it can only move back:
      // a section ended at 10:00:30 whose file stops at 10:00:28 ends at 10:00:28.
      if (m_inSection || last < m_videoEnd) m_videoEnd = last;
      m_index->SetLastSectionEnd(m_videoEnd);
    }
    // Written after each file entered, so the index on the disk keeps up with a recording still
    // running.
    m_index->Save();
  } else {
    DeleteVideoFile(file.fileName);
  }
}

BOOL CMpeg4Recorder::ReachesLastSection(CSDateTime time) const {
  // Needs a live index and m_lock held, as its callers have. A time equal to the section's begin
  // counts as reaching it.
  const int sections = m_index->GetNumSections();
  return sections > 0 && !(time < m_index->GetSectionAt(sections - 1).begin);
}

// Settles all pending files at once: those that overlap a section are entered, the others deleted,
// and the list is empty afterwards. The caller holds m_lock. BeginSection calls it after adding
// its section, because the files are judged against the sections in the index.
void CMpeg4Recorder::FlushPendingFiles(BOOL inSection) {
  BOOL added = FALSE;
  for (INT_PTR i = 0; i < m_pendingFiles.GetSize(); ++i) {
    const _tagVIDEOFILEINFO& file = m_pendingFiles[i];
    const CSDateTime begin = m_index->GetFrameTime(file.firstFrame);
    const CSDateTime end = m_index->GetFrameTime(file.firstFrame + file.totalFrames);
    if (m_index->OverlapsSection(begin, end, !inSection)) {
      m_index->AddVideoFile(file.firstFrame, file.droppedFrames, file.totalFrames, file.fileName);
      const CSDateTime last = m_index->GetFrameTime(file.firstFrame + file.totalFrames - 1);
      if (ReachesLastSection(last)) m_index->SetLastSectionEnd(last);
      added = TRUE;
    } else {
      DeleteVideoFile(file.fileName);
    }
  }
  // One write covers the whole batch, and none is made when no file was entered.
  if (added) m_index->Save();
  m_pendingFiles.RemoveAll();
}

void CMpeg4Recorder::Sample(BYTE kind, WORD length, const void* data) {
  // Samples of kind 0 are passed on but do not count towards the size and data rate.
  if (kind != 0) m_byteCount += length;
  auto* packet = new CDvData;
  packet->m_position = kind;
  packet->m_length = length;
  // At least one byte is allocated, so an empty sample carries a valid pointer too.
  packet->m_data = new BYTE[length ? length : 1];
  if (length && data) std::memcpy(packet->m_data, data, length);
  m_currentPacket = packet;
  // Posting keeps the capture from waiting for the window. Once the message is accepted the packet
  // belongs to the receiver; if it is refused, it is freed here.
  if (!m_notifyWindow || !::PostMessage(m_notifyWindow, WM_DV_PACKET, 0, reinterpret_cast<LPARAM>(packet))) {
    m_currentPacket = nullptr;
    delete packet;  // nobody takes it
  }
}

void CMpeg4Recorder::SyncTick() {
  CSingleLock hold(&m_lock, TRUE);
  // After Close has dropped the index, or while the acquisition is not running normally, there is
  // no time worth pairing with a frame.
  if (!m_index || !m_acquisition->IsActive() || !m_acquisition->IsAcquisitionNormal()) return;
  const DWORD before = GetTickCount();
  const CSDateTime time = m_acquisition->GetTickCount();
  const LONGLONG frames = m_capture ? m_capture->GetTotalFrames() : 0;
  const DWORD delay = GetTickCount() - before;
  // Frame count and time are useful only if read at the same moment, so a pair counts only when
  // the system tick did not move between the reads. From 5000 to 5016 the delay is 16 ms, and the
  // pair is logged instead of entered.
  if (delay == 0) {
    const BOOL kept = m_index->AddFrameSample(frames, time, m_capture ? m_capture->GetFrameRate() : 0.0, TRUE);
    // Released before the message and the timer kill, so other threads can use the index
    // meanwhile.
    hold.Unlock();
    if (!kept) {
      // The capture's frame count stopped rising: the recording ended by itself.
      if (CWnd* main = AfxGetMainWnd()) ::PostMessage(main->GetSafeHwnd(), WM_DV_RECORDING_ENDED, 0, 0);
      StopCapture();
    }
    return;
  }
  hold.Unlock();
  char line[160];
  std::snprintf(line, sizeof line, "%s - Rejected out of sync time stamps (delay = %d ms)\n", time.AsString(0x12),
                static_cast<int>(delay));
  AppendText(m_folder + "DVIdx.log", line);
}

// ---- the end ----

BOOL CMpeg4Recorder::Close(__int64* videoSize) {
  KVT_ASSERT(m_opened, kMpeg4RecUnit);
  if (!m_opened) {
    if (videoSize) *videoSize = 0;
    return TRUE;
  }
  // Done before m_lock is taken: the kill may have to wait for a running tick, and that tick needs
  // the lock itself.
  KillSyncTimer();
  m_capturing = FALSE;
  // The monitor borrows the capture's video window; the capture's worker ends with it, so no handler runs
  // after this.
  delete m_monitor;
  m_monitor = nullptr;
  delete m_capture;
  m_capture = nullptr;
  ULONGLONG size = 0;
  int files = 0;
  {
    CSingleLock hold(&m_lock, TRUE);
    // The capture is gone, so no further file can arrive, and what is still pending is decided
    // now. Size and file count are read before the index is released.
    FlushPendingFiles(m_inSection);
    m_index->Save();
    size = m_index->GetVideoSize();
    files = m_index->GetNumFiles();
    m_index->Release();
    m_index = nullptr;
  }
  // With no file in the index the folder is removed with its contents, including the logs written
  // there.
  if (files == 0) DeleteDirTree(m_folder);
  m_opened = FALSE;
  m_running = FALSE;
  if (videoSize) *videoSize = static_cast<__int64>(size);
  return TRUE;
}

BOOL CMpeg4Recorder::Destroy() {
  if (m_opened) {  // the program skipped Close
    KVT_ASSERT(false, kMpeg4RecUnit);
    __int64 size = 0;
    Close(&size);
  }
  if (m_device) {
    m_device->Close();
    delete m_device;
    // Cleared because the destructor would otherwise close and delete the device again.
    m_device = nullptr;
  }
  delete this;
  return TRUE;
}

// ---- sizes ----

void CMpeg4Recorder::GetRecordedSize(__int64* bytes, double* seconds) {
  __int64 b = 0;
  double s = 0.0;
  if (m_sectionBegun) {
    CSingleLock hold(&m_lock, TRUE);
    if (m_index) {
      // The time since the index's end is added to the length of its frames: 500 frames at 25 per
      // second plus 7 seconds since then give 27. The bytes returned count from Open, not from the
      // section, but stay 0 until a section has begun.
      if (m_inSection && m_acquisition) s = static_cast<double>(m_acquisition->GetTickCount() - m_index->GetEndTime());
      const double rate = m_index->GetFrameRate();
      if (rate > 0.0) s += static_cast<double>(m_index->GetFrameCount()) / rate;
    }
    b = m_byteCount.load();
  }
  if (bytes) *bytes = b;
  if (seconds) *seconds = s;
}

int CMpeg4Recorder::GetDataRate() {
  CSingleLock hold(&m_lock, TRUE);
  if (!m_index || !m_capture) return 0;
  const double rate = m_index->GetFrameRate();
  const int frames = m_capture->GetTotalFrames();
  // Both values serve as divisors below, so 0 is returned until frames and a rate are known.
  if (rate <= 0.0 || frames <= 0) return 0;
  // 3,000,000 bytes over 750 frames at 25 per second are 30 seconds of video, hence 100,000 bytes
  // per second.
  return static_cast<int>(static_cast<double>(m_byteCount.load()) / (frames / rate));
}

int CMpeg4Recorder::GetVideoFormat() {
  DVDEVINFOSTRUCT info{};
  if (m_device && m_device->Opened() && m_device->Info(&info)) return static_cast<int>(info.dwVideoBitRate);
  // The answer when the device is missing, not opened or gives no information.
  return 4;
}

CString CMpeg4Recorder::GetPendingNames() {
  // The capture may add or drop pending files at the same time, so the names are copied under the
  // lock, oldest first.
  CSingleLock hold(&m_lock, TRUE);
  CString names;
  for (INT_PTR i = 0; i < m_pendingFiles.GetSize(); ++i) {
    if (i) names += " ";
    names += m_pendingFiles[i].fileName;
  }
  return names;
}
