/*
 * Plays the steps of a stimulation protocol on a worker thread and reports progress to a window by
 * posted messages. Play sets up the device and the members the worker reads, then starts
 * TimerThread, which waits out each step on the stop event. Stop and Pause both signal that event
 * and join the worker through EndWorker; m_bPaused tells the worker which of the two it was, and
 * whether a new play is a resumed one. After a pause the worker leaves the unplayed steps in
 * m_remainder for the next Play.
 */
#include "workbench/recording/stimgen.h"

#include "auxio/iodevices.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/clockwait.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"

IMPLEMENT_DYNAMIC(CStimuliGenerator, CObject)

namespace {

constexpr char kStimGenUnit[] = "Stimgen";
constexpr UINT kWorkerStack = 8192;
constexpr WORD kSecondValue = 100;
// The library's one photic device; its destructor closes the driver when the library unloads.
CPhoticDev g_photic;

// Posting does not wait for the owner's thread. A sent message could deadlock, because that thread
// may be blocked in EndWorker until the worker ends.
void Post(CWnd* owner, WPARAM wParam, LPARAM lParam) {
  if (owner && owner->m_hWnd) PostMessage(owner->m_hWnd, CStimuliGenerator::kProgressMessage, wParam, lParam);
}

}  // namespace

CStimuliGenerator::CStimuliGenerator() : m_hStopEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CStimuliGenerator::~CStimuliGenerator() {
  // m_pWorker stays set after a play that ran out by itself, so Stop or Pause is due before
  // destruction in that case too.
  if (m_pWorker) {
    KvtDumpStack();
    KvtAssert(nullptr, kStimGenUnit, __LINE__);
    // The worker uses this generator: it ends before the generator goes.
    EndWorker();
  }
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

int CStimuliGenerator::Open(CWnd* owner) {
  m_pOwner = owner;
  CFileProfile profile;
  CString path;
  path.Format("%s%s", KvtGetUserPath(), "hwsetup.ini");
  if (!profile.Open(path, 0)) return 0;
  CString driver;
  const int found = profile.Read("Device Information", "Photic DLL", driver, nullptr);
  profile.Close();
  if (!found || driver.IsEmpty()) return 0;
  return g_photic.Open(driver) ? 1 : 0;
}

int CStimuliGenerator::Play(const CStimuliProtocol& protocol, long firstStepValue) {
  Stop();
  g_photic.Release();
  if (!g_photic.Init()) {
    g_photic.Release();
    if (!g_photic.Init()) return 0;
  }
  m_nDeviceActive = g_photic.IsActive();
  // The paused flag stays set here: the worker needs it to announce a resumed play and clears it
  // at the first step.
  m_playing = m_bPaused ? m_remainder : protocol;
  m_lFirstStepValue = firstStepValue;
  m_bTookRemainder = false;
  // The event resets itself only when a wait consumes it. A signal given to a worker that had
  // already finished would still be pending and would cut the first step short.
  ResetEvent(m_hStopEvent);
  // Created suspended so that automatic deletion is off before the thread runs; otherwise a quick
  // end could delete the object EndWorker still joins and deletes.
  CWinThread* worker = AfxBeginThread(&CStimuliGenerator::TimerThread, this, THREAD_PRIORITY_ABOVE_NORMAL,
                                      kWorkerStack, CREATE_SUSPENDED);
  if (!worker) return 0;
  worker->m_bAutoDelete = FALSE;
  m_pWorker = worker;
  worker->ResumeThread();
  return 1;
}

int CStimuliGenerator::IsPlaying() const {
  if (!m_pWorker || !m_pWorker->m_hThread) return 0;
  DWORD code = 0;
  return GetExitCodeThread(m_pWorker->m_hThread, &code) && code == STILL_ACTIVE ? 1 : 0;
}

bool CStimuliGenerator::EndWorker() {
  if (!m_pWorker) return false;
  SetEvent(m_hStopEvent);
  WaitForSingleObject(m_pWorker->m_hThread, INFINITE);
  delete m_pWorker;
  m_pWorker = nullptr;
  return true;
}

void CStimuliGenerator::Stop() {
  EndWorker();
  g_photic.Release();
}

void CStimuliGenerator::Pause() {
  if (m_pWorker) {
    m_bPaused = true;
    EndWorker();
    // The play had ended before the pause reached it: nothing is left to resume.
    if (!m_bTookRemainder) m_bPaused = false;
  }
  g_photic.Release();
}

void CStimuliGenerator::Close() { g_photic.Close(); }

int CStimuliGenerator::IsActive() const { return g_photic.IsActive(); }

unsigned int CStimuliGenerator::TimerThread(void* parameter) {
  auto* self = static_cast<CStimuliGenerator*>(parameter);
  CWnd* owner = self->m_pOwner;
  unsigned int step = 0;
  bool started = false;
  while (step < self->m_playing.GetNumSteps()) {
    const auto frequency = static_cast<WORD>(self->m_playing.GetStepFrequency(step));
    const unsigned int duration = self->m_playing.GetStepDuration(step);
    if (!self->m_nDeviceActive) break;
    started = true;
    g_photic.Play(frequency, kSecondValue);  // a device error does not end the protocol
    if (step > 0) {
      Post(owner, frequency, kNextStep);
    } else if (self->m_bPaused) {
      self->m_bPaused = false;
      Post(owner, 0, kResumed);
    } else {
      Post(owner, frequency, self->m_lFirstStepValue);
    }
    // The step's length on the platform's clock, unless the stop event comes first.
    const bool stopped =
        platform::WaitOnClock(self->m_hStopEvent, static_cast<ULONGLONG>(duration) * 1000) == WAIT_OBJECT_0;
    // Counted before the break, so step includes the interrupted one. A pause during the third
    // step leaves step at 3, two steps are removed below, and the remainder begins with the third
    // step at its full length.
    ++step;
    if (stopped) break;
  }
  g_photic.Release();
  if (!self->m_bPaused) {
    Post(owner, 0, kEnded);
  } else if (started) {
    self->m_remainder = self->m_playing;
    for (unsigned int i = 0; i + 1 < step; ++i) self->m_remainder.RemoveStepAt(0);
    self->m_bTookRemainder = true;
    Post(owner, 0, kPaused);
  }
  return 0;
}
