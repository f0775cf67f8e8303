/*
 * Joins a video and an audio elementary stream into one MPEG stream by driving a multiplexer
 * library through C callbacks. Start binds the caller's pipes to globals of this unit, loads the
 * library and builds the records it works from; only then may the thread run. InitInstance checks
 * both inputs and calls the library, which pulls input through FillRing and pushes output through
 * WriteCallback. The globals serve a single run at a time, which g_running marks from a successful
 * Start until the thread has stopped the pipes and freed the library.
 */
#include "videolink/mpeg/mpg2mux.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/module.h"
#include "standins/mpspsm/mpspsm.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/flpipex.h"

IMPLEMENT_DYNAMIC(CMpg2Mux, CDvThread)

namespace {

constexpr const char* kMpg2MuxUnit = "Mpg2Mux";
constexpr const char* kLibraryName = "mpspsm.dll";
constexpr int kMaxPath = 260;

typedef int (*InitSdk)(MpsIdleCallback, MpsWriteCallback, MpsNoticeCallback, MpsNoticeCallback, MpsFillCallback);
typedef void* (*MuxInit)(MpsSettings*, int*);
typedef int (*Mux)(void*);

// The binding the library's callbacks reach.
CPipe* g_videoIn = nullptr;
CPipe* g_audioIn = nullptr;
CFilePipeEx* g_fileOut = nullptr;
CMpgVideoIndexList* g_videoIndexList = nullptr;
CDvFrameIndexFile* g_outputIndex = nullptr;
BOOL g_mpeg2 = TRUE;
int g_videoLimit = 0;
int g_audioLimit = 0;
// Cleared by Start and set by FillRing once bytes of that stream have been copied into a ring;
// InitInstance multiplexes only when both are set.
std::atomic<BOOL> g_videoSeen{FALSE};
std::atomic<BOOL> g_audioSeen{FALSE};
// The records handed to the library, from loading it until it is freed.
std::unique_ptr<MpsSettings> g_settings;
std::unique_ptr<MpsVideoStream> g_videoStream;
std::unique_ptr<MpsAudioStream> g_audioStream;
std::unique_ptr<MpsSource> g_videoSource;
std::unique_ptr<MpsSource> g_audioSource;
// The library's entries.
MuxInit g_muxInit = nullptr;
Mux g_mux = nullptr;
// A multiplexer has started and its thread has not ended.
std::atomic<bool> g_running{false};
std::string g_testLibraryPath;

extern "C" int IdleCallback(void*) { return 0; }

extern "C" int WriteCallback(void*, const void* data, int size) {
  // The upper bound is the chunk size Start gave to StartWriting, so no request exceeds what the
  // file pipe was started for.
  if (!g_fileOut || !data || size < 0 || size > CMpg2Mux::kWriteChunk) {
    KVT_ASSERT(false, kMpg2MuxUnit);
    return FALSE;
  }
  BYTE* chunk = nullptr;
  // A grant shorter than the request fails the whole call before anything is copied; a block is
  // never written in part.
  if (g_fileOut->GetWriteBuffer(size, &chunk) < size || !chunk) return FALSE;
  std::memcpy(chunk, data, static_cast<size_t>(size));
  return g_fileOut->ReleaseWriteBuffer(size);
}

extern "C" void NoticeCallback(void*) {}

extern "C" void FillCallback(void* handle, MpsRing* ring, MpsSource* source) { CMpg2Mux::FillRing(handle, ring, source); }

void ResetBinding() {
  g_videoIn = g_audioIn = nullptr;
  g_fileOut = nullptr;
  g_videoIndexList = nullptr;
  g_outputIndex = nullptr;
}

void FreeRecords() {
  g_settings.reset();
  g_videoStream.reset();
  g_audioStream.reset();
  g_videoSource.reset();
  g_audioSource.reset();
}

// The records as the library is given them; every field not named is zero.
void MakeRecords() {
  g_settings = std::make_unique<MpsSettings>();
  g_videoStream = std::make_unique<MpsVideoStream>();
  g_audioStream = std::make_unique<MpsAudioStream>();
  g_videoSource = std::make_unique<MpsSource>();
  g_audioSource = std::make_unique<MpsSource>();
  MpsSettings& s = *g_settings;
  s.programStream = g_mpeg2 ? 1 : 0;
  s.packSize = kMpsPackSize;
  s.constantRate = 1;
  for (int32_t& v : s.switches) v = 1;
  s.clockKilohertz = 90;
  s.video = g_videoStream.get();
  s.audio = g_audioStream.get();
  MpsVideoStream& v = *g_videoStream;
  v.ringKilobytes = 2048;
  v.present = 1;
  v.streamId = kMpsVideoStreamId;
  v.reordered = 1;
  v.source = g_videoSource.get();
  MpsAudioStream& a = *g_audioStream;
  a.ringKilobytes = 512;
  a.present = 1;
  a.streamId = kMpsAudioStreamId;
  a.source = g_audioSource.get();
  // FillRing tells the streams apart by this value alone: 1 selects the video limit and flag,
  // anything else the audio ones.
  g_videoSource->kind = 1;
  g_videoSource->pipe = g_videoIn;
  g_audioSource->kind = 0;
  g_audioSource->pipe = g_audioIn;
}

bool IsCode(const BYTE* p, BYTE code) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code; }

}  // namespace

CMpg2Mux::CMpg2Mux() {
  // The binding belongs to one multiplexer: a second one would pull it from under the first.
  KVT_ASSERT(!g_running.load(), kMpg2MuxUnit);
  ResetBinding();
}

CMpg2Mux::~CMpg2Mux() {
  // Started but the thread never ran: the library and the records go with the object.
  if (m_library) FreeMuxLibrary();
  if (m_started) g_running = false;
}

void CMpg2Mux::SetError(int code) {
  KVT_ASSERT(code >= 0 && code <= 42, kMpg2MuxUnit);
  m_lastError = code;
}

int CMpg2Mux::GetDataRate() const {
  // Zero stands for "not known yet": Start resets the rate and InitInstance stores it after
  // mux_init has returned.
  const int rate = m_dataRate.load();
  KVT_ASSERT(rate != 0, kMpg2MuxUnit);
  return rate;
}

void CMpg2Mux::SetLibraryPathForTesting(const char* path) { g_testLibraryPath = path ? path : ""; }
BOOL CMpg2Mux::IsVideoSeen() { return g_videoSeen.load(); }
BOOL CMpg2Mux::IsAudioSeen() { return g_audioSeen.load(); }

BOOL CMpg2Mux::Start(CPipe* videoIn, CPipe* audioIn, CFilePipeEx* fileOut, CMpgVideoIndexList* videoIndexList,
                     CDvFrameIndexFile* outputIndex, CDvEvent* event, UINT videoBytesPerSecond,
                     UINT audioBytesPerSecond, BOOL mpeg2) {
  if (!videoIn || !audioIn || !fileOut || !videoIndexList || !outputIndex || !event) {
    KVT_ASSERT(false, kMpg2MuxUnit);
    return FALSE;
  }
  KVT_ASSERT(!g_running.load(), kMpg2MuxUnit);
  g_videoIn = videoIn;
  g_audioIn = audioIn;
  g_fileOut = fileOut;
  g_videoIndexList = videoIndexList;
  g_outputIndex = outputIndex;
  g_mpeg2 = mpeg2;
  // Capping before doubling keeps the result within a signed int: 0x3FFFFFFF * 2 = 0x7FFFFFFE.
  g_videoLimit = static_cast<int>(std::min<UINT>(videoBytesPerSecond, 0x3FFFFFFF) * 2);
  g_audioLimit = static_cast<int>(std::min<UINT>(audioBytesPerSecond, 0x7FFFFFFF));
  g_videoSeen = FALSE;
  g_audioSeen = FALSE;
  m_event = event;
  m_dataRate = 0;

  if (!g_videoIn->StartReading(g_videoLimit)) {
    SetError(kPipeStartFailed);
    return FALSE;
  }
  if (!g_audioIn->StartReading(g_audioLimit)) {
    SetError(kPipeStartFailed);
    g_videoIn->StopReading();
    return FALSE;
  }
  if (!g_fileOut->StartWriting(kWriteChunk)) {
    SetError(kFileStartFailed);
    g_videoIn->StopReading();
    g_audioIn->StopReading();
    return FALSE;
  }
  g_videoIndexList->StartReading();
  if (!LoadMuxLibrary()) {
    SetError(kLibraryFailed);
    g_videoIn->StopReading();
    g_audioIn->StopReading();
    g_fileOut->StopWriting();
    g_videoIndexList->StopReading();
    return FALSE;
  }
  // Set only after every step has succeeded, so a failed Start leaves g_running untouched and the
  // destructor has no flag to clear.
  m_started = TRUE;
  g_running = true;
  return TRUE;
}

// By full path, with the process's current folder left alone: it is shared by every thread, and the
// library's own dependencies are found through its run path, not there.
BOOL CMpg2Mux::LoadMuxLibrary() {
  // The file name is appended without a separator, so the module folder has to end in one.
  const std::string path = g_testLibraryPath.empty() ? std::string(KvtGetModuleDir()) + kLibraryName : g_testLibraryPath;
  if (path.size() > static_cast<size_t>(kMaxPath)) return FALSE;
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return FALSE;
  const auto initSdk = reinterpret_cast<InitSdk>(GetProcAddress(library, "initsdk"));
  if (!initSdk) {
    FreeLibrary(library);
    return FALSE;
  }
  // Stored only once "initsdk" is found; on the earlier exits the member stays null and nothing is
  // freed twice.
  m_library = library;
  // These two entries may be null without failing the load; InitInstance tests each before calling
  // it.
  g_muxInit = reinterpret_cast<MuxInit>(GetProcAddress(library, "mux_init"));
  g_mux = reinterpret_cast<Mux>(GetProcAddress(library, "mux"));
  initSdk(IdleCallback, WriteCallback, NoticeCallback, NoticeCallback, FillCallback);
  MakeRecords();
  return TRUE;
}

void CMpg2Mux::FreeMuxLibrary() {
  // The entry pointers lead into the library's code and are cleared together with the records,
  // before the module is unloaded.
  FreeRecords();
  g_muxInit = nullptr;
  g_mux = nullptr;
  if (m_library) FreeLibrary(m_library);
  m_library = nullptr;
}

// Tops up one ring with at most two pipe requests. Equal read and write positions mean "empty", so
// one byte always stays free to keep a full ring distinct. Example: size 10, read at 4, write at
// 7. The tail takes 3 bytes, write wraps to 0, a second request takes 4 - 0 - 1 = 3, and write
// stops at 3, just short of read.
void CMpg2Mux::FillRing(void*, MpsRing* ring, MpsSource* source) {
  if (!ring || !source || !source->pipe || !ring->start || ring->size < 2) {
    KVT_ASSERT(false, kMpg2MuxUnit);
    return;
  }
  CPipe* pipe = static_cast<CPipe*>(source->pipe);
  const bool video = source->kind == 1;
  const int limit = video ? g_videoLimit : g_audioLimit;
  BYTE* const start = ring->start;
  BYTE* const end = std::min(ring->end, start + ring->size);
  if (ring->read < start || ring->read > end || ring->write < start || ring->write > end) {
    KVT_ASSERT(false, kMpg2MuxUnit);
    return;
  }
  // One request of at most the limit, copied to `to`; the bytes granted.
  const auto read = [&](BYTE* to, int want) -> int {
    want = std::min(want, limit);
    if (want <= 0) return 0;
    const BYTE* data = nullptr;
    int n = pipe->GetReadBuffer(want, &data);
    if (n <= 0 || !data) return 0;
    // Caps the count at the request, so a larger grant cannot make the copy overrun the free space
    // measured by the caller.
    n = std::min(n, want);
    std::memcpy(to, data, static_cast<size_t>(n));
    pipe->ReleaseReadBuffer(n);
    (video ? g_videoSeen : g_audioSeen) = TRUE;
    return n;
  };
  if (ring->read == ring->write) {
    // Empty: from the start. Nothing granted leaves the ring as it was, still empty.
    const int n = read(start, ring->size - 1);
    if (n > 0) {
      ring->recorded = ring->read = start;
      ring->write = start + n;
    }
  } else if (ring->write < ring->read) {
    ring->write += read(ring->write, static_cast<int>(ring->read - ring->write - 1));
  } else {
    // With read at the start, write must not reach the end, since wrapping would make it equal to
    // read and the full ring would look empty.
    const int tail = static_cast<int>(end - ring->write) - (ring->read == start ? 1 : 0);
    ring->write += read(ring->write, tail);
    // (A ring whose read position is at the start was filled up to one byte before the end: no wrap.)
    if (ring->write == end && ring->read > start) {
      // Reached only if the tail was filled completely; after a short grant write stays inside the
      // tail and the next call continues there.
      ring->write = start;
      ring->write += read(start, static_cast<int>(ring->read - start - 1));
    }
  }
}

BOOL CMpg2Mux::CheckVideoChunk(const BYTE* data, int size) {
  if (!data || size <= 16 || !IsCode(data, 0xB3)) return FALSE;
  bool inBRun = false, bRunEnded = false;
  int gops = 0;
  // Scans for start codes at every byte offset. I, B, B, P followed by a second group header
  // passes: the first B opens the run and the P ends it. A chunk that stops within the B-pictures
  // fails, as does one with a single group header.
  for (int i = 4; i + 4 <= size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    if (data[i + 3] == 0xB8) ++gops;
    if (data[i + 3] == 0x00 && i + 6 <= size && !bRunEnded) {
      // The coding type follows the 10-bit temporal reference, so it sits in bits 5 to 3 of the
      // second byte after the code: 0x18 gives 3, a B-picture.
      const int type = (data[i + 5] >> 3) & 7;
      if (type == 3)
        inBRun = true;
      else if (inBRun)
        bRunEnded = true;
    }
  }
  return bRunEnded && gops >= 2;
}

BOOL CMpg2Mux::CheckAudioHeader(const BYTE* data, int size) {
  if (!data || size < 4) return FALSE;
  // Tests twelve sync bits, then the two layer bits, where 2 means Layer II. For FF FD, 0xFD >> 1
  // is 0x7E, whose low two bits are 2.
  return data[0] == 0xFF && (data[1] & 0xF0) == 0xF0 && ((data[1] >> 1) & 3) == 2;
}

BOOL CMpg2Mux::VideoCheckFromInput() {
  const BYTE* data = nullptr;
  const int n = g_videoIn->GetReadBuffer(g_videoLimit, &data);
  const BOOL ok = n > 0 && data && CheckVideoChunk(data, n);
  // Released with a count of 0 because the check only looks: the same bytes still have to reach
  // the library through FillRing.
  g_videoIn->ReleaseReadBuffer(0);
  return ok;
}

BOOL CMpg2Mux::AudioCheckFromInput() {
  const BYTE* data = nullptr;
  const int n = g_audioIn->GetReadBuffer(4, &data);
  const BOOL ok = n >= 4 && data && CheckAudioHeader(data, n);
  g_audioIn->ReleaseReadBuffer(0);
  return ok;
}

void CMpg2Mux::StopAll() {
  g_videoIndexList->StopReading();
  g_fileOut->StopWriting();
  g_videoIn->StopReading();
  g_audioIn->StopReading();
}

BOOL CMpg2Mux::InitInstance() {
  if (!g_videoIn || !g_audioIn || !g_fileOut || !g_videoIndexList || !m_event) {
    KVT_ASSERT(false, kMpg2MuxUnit);
    return FALSE;
  }
  if (!VideoCheckFromInput() || !AudioCheckFromInput()) {
    // Not streams the chain writes: nothing is multiplexed and nothing is raised.
    StopAll();
    FreeMuxLibrary();
    g_running = false;
    return FALSE;
  }
  if (g_muxInit) {
    int bitRate = 0;
    void* handle = g_muxInit(g_settings.get(), &bitRate);
    // The library answers in bits per second: 4,000,000 becomes 500,000 bytes.
    m_dataRate = bitRate / 8;
    // Only streams that both reached the library in this run's initialisation are multiplexed.
    if (handle && g_videoSeen.load() && g_audioSeen.load() && g_mux) g_mux(handle);
  }
  StopAll();
  FreeMuxLibrary();
  // Cleared before the event is raised, so an owner that reacts by creating the next multiplexer
  // does not trip the constructor's assertion.
  g_running = false;
  m_event->Notify(CDvEvent::kMultiplexerDone);
  return FALSE;
}
