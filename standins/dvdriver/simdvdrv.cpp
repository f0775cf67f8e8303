// The simulated recording device: a real recording-device driver library that exports DvDrvProc only and
// serves a program stream from a file as its capture.
//
// Its settings file lies beside it: the library's path with ".ini" in place of its extension (the file the
// MPEG-4 recorder reads as the driver's settings too). Section "Simulated Recording Device":
//   "API Version"       the version record's version (3)
//   "Flags"             the information record's flags (2: MPEG-2)
//   "Video Bit Rate", "Audio Bit Rate"   bits per second (4,000,000 and 224,000)
//   "Frame Rate"        the capture frame rate (25); 0 is reported as it is
//   "Stream"            the file served as the captured stream (any file; empty: nothing to serve)
//   "Chunk Size"        bytes per chunk handed out (2,324)
//   "Paced"             1: a chunk is ready once the stream's mux rate (its first pack header) has brought it,
//                       on the platform's clock from the capture's start; 0: as fast as it is taken
//   "Lead Chunk"        1: paced chunks come one chunk ahead of the pace (the first one at the capture's
//                       start)
//   "Refuse Load"       1: message 10 fails
//   "Refuse Init"       1: message 20 fails
//   "Zero Length Read"  1: message 24 answers success with a length of 0
//   "Stop After"        bytes after which nothing more is delivered (0: the whole stream)
//   "Remove Settings"   1: the settings file is deleted once read (an installation that lost it)
// The settings and the stream are read at message 10.
//
// Every message received is appended to the log beside the library (its path with ".log"), one line each:
// the message number. The frame counter (message 26) is the number of pictures (picture start codes) in the
// bytes handed out and released so far. Whenever a chunk is ready and no notice is outstanding, the capture's
// thread posts the message of message 22 to its window; a notice is outstanding until a read finds nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/privateprofile.h"
#include "platform/base/systime.h"
#include "platform/ui/window.h"
#include "videolink/record/dvrecdev.h"

#define DV_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

DV_DRIVER_EXPORT int32_t DvDrvProc(uint32_t message, void* param1, void* param2);

namespace {

constexpr const char* kSection = "Simulated Recording Device";

std::string ReplaceExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
  return path.substr(0, stem) + extension;
}

std::string ReadText(const std::string& ini, const char* key, const char* defaultValue) {
  char buffer[1024] = {};
  GetPrivateProfileString(kSection, key, defaultValue, buffer, sizeof buffer, ini.c_str());
  return buffer;
}

int ReadInt(const std::string& ini, const char* key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileInt(kSection, key, defaultValue, ini.c_str()));
}

// Bytes per second of a program stream's first pack header (MPEG-1 or MPEG-2); 0 when it has none.
uint64_t MuxBytesPerSecond(const std::vector<uint8_t>& s) {
  for (size_t i = 0; i + 13 <= s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1 || s[i + 3] != 0xBA) continue;
    uint64_t rate = 0;
    if ((s[i + 4] & 0xC0) == 0x40)
      rate = (uint64_t{s[i + 10]} << 14) | (uint64_t{s[i + 11]} << 6) | (s[i + 12] >> 2);
    else if ((s[i + 4] & 0xF0) == 0x20)
      rate = (uint64_t{s[i + 9] & 0x7Fu} << 15) | (uint64_t{s[i + 10]} << 7) | (s[i + 11] >> 1);
    return rate * 50;
  }
  return 0;
}

class Device {
 public:
  ~Device() { EndCapture(); }

  int32_t Proc(uint32_t message, void* param1, void* param2) {
    Log(message);
    switch (message) {
      case DVDRV_LOAD:
        return Load();
      case DVDRV_FREE:
        EndCapture();
        return 0;
      case DVDRV_GETAPIVERSION: {
        auto* version = static_cast<tagDVAPIVERSIONSTRUCT*>(param1);
        version->wVersion = static_cast<WORD>(m_apiVersion);
        version->wReserved = 0;
        return 0;
      }
      case DVDRV_GETINFO: {
        auto* info = static_cast<DVDEVINFOSTRUCT*>(param1);
        std::memset(info->DriverData, 0, sizeof info->DriverData);
        std::strncpy(reinterpret_cast<char*>(info->DriverData), "simdvdrv", sizeof info->DriverData - 1);
        info->wFlags = static_cast<WORD>(m_flags);
        info->dwVideoBitRate = m_videoRate;
        info->dwAudioBitRate = m_audioRate;
        return 0;
      }
      case DVDRV_INIT:
        return m_refuseInit ? 1 : 0;
      case DVDRV_CONFIGURE:
      case DVDRV_UNINIT:
        return 0;
      case DVDRV_BEGINCAPTURE:
        return BeginCapture(static_cast<HWND>(param1), static_cast<UINT>(reinterpret_cast<uintptr_t>(param2)));
      case DVDRV_ENDCAPTURE:
        EndCapture();
        return 0;
      case DVDRV_GETREADBUFFER:
        return GetReadBuffer(static_cast<const BYTE**>(param1), static_cast<int*>(param2));
      case DVDRV_RELEASEREADBUFFER:
        return ReleaseReadBuffer();
      case DVDRV_GETFRAMEINDEX: {
        std::lock_guard<std::mutex> hold(m_lock);
        *static_cast<int*>(param1) = m_frames;
        return 0;
      }
      case DVDRV_GETFRAMERATE:
        *static_cast<double*>(param1) = m_frameRate;
        return 0;
      default:
        return 1;
    }
  }

 private:
  void Log(uint32_t message) {
    std::lock_guard<std::mutex> hold(m_logLock);
    if (!m_log.is_open()) {
      const std::string self = platform::ModulePath(reinterpret_cast<const void*>(&DvDrvProc));
      m_log.open(ReplaceExtension(self, ".log"), std::ios::app);
    }
    m_log << message << '\n';
    m_log.flush();
  }

  int32_t Load() {
    const std::string ini = ReplaceExtension(platform::ModulePath(reinterpret_cast<const void*>(&DvDrvProc)), ".ini");
    if (ReadInt(ini, "Refuse Load", 0)) return 1;
    std::lock_guard<std::mutex> hold(m_lock);
    m_apiVersion = ReadInt(ini, "API Version", DVDRV_API_VERSION);
    m_flags = ReadInt(ini, "Flags", DVDEV_MPEG2);
    m_videoRate = static_cast<DWORD>(ReadInt(ini, "Video Bit Rate", 4000000));
    m_audioRate = static_cast<DWORD>(ReadInt(ini, "Audio Bit Rate", 224000));
    m_frameRate = std::strtod(ReadText(ini, "Frame Rate", "25").c_str(), nullptr);
    m_chunk = ReadInt(ini, "Chunk Size", 2324);
    if (m_chunk < 1) m_chunk = 1;
    m_paced = ReadInt(ini, "Paced", 0) != 0;
    m_refuseInit = ReadInt(ini, "Refuse Init", 0) != 0;
    m_leadChunk = ReadInt(ini, "Lead Chunk", 0) != 0;
    m_zeroLength = ReadInt(ini, "Zero Length Read", 0) != 0;
    const int stopAfter = ReadInt(ini, "Stop After", 0);
    m_stream.clear();
    const std::string stream = ReadText(ini, "Stream", "");
    if (!stream.empty()) {
      std::ifstream file(stream, std::ios::binary);
      if (!file) return 2;
      m_stream.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (ReadInt(ini, "Remove Settings", 0)) std::remove(ini.c_str());
    m_limit = m_stream.size();
    if (stopAfter > 0 && static_cast<size_t>(stopAfter) < m_limit) m_limit = static_cast<size_t>(stopAfter);
    m_pictures.clear();
    for (size_t i = 0; i + 4 <= m_stream.size(); ++i)
      if (m_stream[i] == 0 && m_stream[i + 1] == 0 && m_stream[i + 2] == 1 && m_stream[i + 3] == 0) m_pictures.push_back(i + 4);
    m_bytesPerSecond = MuxBytesPerSecond(m_stream);
    return 0;
  }

  // Bytes that may be handed out now (under the lock).
  size_t Ready() const {
    if (!m_paced) return m_limit;
    const uint64_t elapsed = GetTickCount64() - m_startTick;
    const uint64_t due = elapsed * m_bytesPerSecond / 1000 + (m_leadChunk ? static_cast<uint64_t>(m_chunk) : 0);
    return due < m_limit ? static_cast<size_t>(due) : m_limit;
  }

  // A chunk is ready when it is whole, or when it is the last one.
  bool ChunkReady() const {
    const size_t ready = Ready();
    if (m_position >= m_limit) return false;
    return m_position + static_cast<size_t>(m_chunk) <= ready || ready == m_limit;
  }

  int32_t BeginCapture(HWND window, UINT message) {
    std::lock_guard<std::mutex> capture(m_captureLock);
    EndDelivery();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_paced && m_bytesPerSecond == 0) return 3;  // a stream without a pack header has no pace
    m_window = window;
    m_message = message;
    m_position = 0;
    m_outstanding = 0;
    m_frames = 0;
    m_noticePending = false;
    m_startTick = GetTickCount64();
    m_ending = false;
    m_thread = std::thread([this] { Deliver(); });
    return 0;
  }

  // Message 23 may come from several threads at once: one of them ends the capture's thread.
  void EndCapture() {
    std::lock_guard<std::mutex> capture(m_captureLock);
    EndDelivery();
  }

  // Under the capture lock.
  void EndDelivery() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_ending = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  // The capture's thread: posts a notice whenever a chunk is ready and none is outstanding.
  void Deliver() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_ending) {
      if (!m_noticePending && m_outstanding == 0 && ChunkReady()) {
        m_noticePending = true;
        PostMessage(m_window, m_message, 0, 0);
      }
      // Paced chunks come due on the platform's clock, which a test may move at any time: look again soon.
      m_wake.wait_for(hold, std::chrono::milliseconds(2));
    }
  }

  int32_t GetReadBuffer(const BYTE** data, int* length) {
    std::lock_guard<std::mutex> hold(m_lock);
    *length = 0;
    if (m_zeroLength) {
      m_noticePending = false;
      return 0;
    }
    if (m_outstanding != 0 || !ChunkReady()) {
      m_noticePending = false;
      m_wake.notify_all();
      return 1;
    }
    const size_t chunk = std::min(static_cast<size_t>(m_chunk), m_limit - m_position);
    *data = m_stream.data() + m_position;
    *length = static_cast<int>(chunk);
    m_outstanding = chunk;
    return 0;
  }

  int32_t ReleaseReadBuffer() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_position += m_outstanding;
    m_outstanding = 0;
    while (m_frames < static_cast<int>(m_pictures.size()) && m_pictures[static_cast<size_t>(m_frames)] <= m_position)
      ++m_frames;
    m_wake.notify_all();
    return 0;
  }

  std::mutex m_logLock;
  std::ofstream m_log;

  std::mutex m_captureLock;  // starting and ending the capture's thread
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::thread m_thread;
  bool m_ending = false;
  int m_apiVersion = DVDRV_API_VERSION;
  int m_flags = DVDEV_MPEG2;
  DWORD m_videoRate = 0;
  DWORD m_audioRate = 0;
  double m_frameRate = 0;
  int m_chunk = 2324;
  bool m_paced = false;
  bool m_refuseInit = false;
  bool m_leadChunk = false;
  bool m_zeroLength = false;
  std::vector<uint8_t> m_stream;
  std::vector<size_t> m_pictures;  // the end of each picture start code
  size_t m_limit = 0;
  uint64_t m_bytesPerSecond = 0;
  HWND m_window = nullptr;
  UINT m_message = 0;
  size_t m_position = 0;
  size_t m_outstanding = 0;
  int m_frames = 0;
  bool m_noticePending = false;
  ULONGLONG m_startTick = 0;
};

Device g_device;

}  // namespace

DV_DRIVER_EXPORT int32_t DvDrvProc(uint32_t message, void* param1, void* param2) {
  return g_device.Proc(message, param1, param2);
}
