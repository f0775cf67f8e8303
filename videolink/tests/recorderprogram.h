// The recorder program's side of a video recording, for the recorder tests and the bench: a user-interface
// thread with a hidden window that takes the data packets (WM_DV_PACKET) and the notices that the recording
// ended by itself (WM_DV_RECORDING_ENDED), a status sink that keeps each text with its time and thread, and
// a way to run the recorder's operations on that thread, as the program calls them all from its one thread.
// A recorder that shows windows (the MPEG-4 recorder's monitor) needs the UI thread: StartHere makes the
// program's window on the calling thread, which must be the UI thread; then messages arrive while the test
// pumps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowclass.h"
#include "videolink/record/dvctrlr.h"
#include "videolink/record/dvrecorder.h"

namespace vltest {

struct StatusText {
  double time;
  std::string source;
  std::string text;
  DWORD thread;
  size_t packets;  // the packets that had arrived when the text came
};

class RecorderProgram : public CWinThread, public CDvStatusSink {
 public:
  // Packets keep their bytes unless `keepBytes` is false (then only their positions and lengths).
  explicit RecorderProgram(bool keepBytes = true) : m_keepBytes(keepBytes) {
    s_self = this;
    m_bAutoDelete = FALSE;
  }
  ~RecorderProgram() override {
    if (m_here && m_window) DestroyWindow(m_window);
    if (m_hThread) {
      PostThreadMessage(WM_QUIT, 0, 0);
      WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseHandle(m_ready);
    CloseHandle(m_done);
    s_self = nullptr;
  }
  bool Start() { return CreateThread() && WaitForSingleObject(m_ready, INFINITE) == WAIT_OBJECT_0 && m_window; }
  // The program on the calling thread (the UI thread).
  bool StartHere() {
    m_here = true;
    m_nThreadID = GetCurrentThreadId();
    return InitInstance() != FALSE;
  }
  BOOL InitInstance() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "recorder program of the recorder tests";
    RegisterClass(&wc);  // may exist from an earlier test of the process
    m_window = CreateWindow(wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetEvent(m_ready);
    return m_window != nullptr;
  }
  HWND Window() const { return m_window; }
  DWORD Thread() const { return m_nThreadID; }

  // Runs the call on the program's thread and waits for it; the thread handles every message queued
  // before it first.
  void Call(const std::function<void()>& call) {
    if (m_here) {
      uitest::PumpMessages();
      call();
      return;
    }
    ResetEvent(m_done);
    m_call = &call;
    ::PostMessage(m_window, kCall, 0, 0);
    WaitForSingleObject(m_done, INFINITE);
  }

  void ReportStatus(CSDateTime time, const char* source, const char* text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_statuses.push_back({time.GetValue(), source, text, GetCurrentThreadId(), m_packets.size()});
  }

  std::vector<StatusText> Statuses() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_statuses;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const StatusText& s : Statuses()) texts.push_back(s.text);
    return texts;
  }
  bool HasText(const std::string& text) {
    for (const StatusText& s : Statuses())
      if (s.text == text) return true;
    return false;
  }
  // The packets that had arrived when the text first came (0 when it has not).
  size_t PacketsAtText(const std::string& text) {
    for (const StatusText& s : Statuses())
      if (s.text == text) return s.packets;
    return 0;
  }
  struct Packet {
    ULONGLONG position;
    int length;
  };
  std::vector<Packet> Packets() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_packets;
  }
  size_t PacketCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_packets.size();
  }
  // Waits until `count` packets have arrived in all.
  void AwaitPackets(size_t count) {
    if (m_here) {
      uitest::PumpUntil([&] { return PacketCount() >= count; }, 20'000);
      return;
    }
    std::unique_lock<std::mutex> hold(m_lock);
    m_arrived.wait(hold, [&] { return m_packets.size() >= count; });
  }
  std::string PacketBytes() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bytes;
  }
  std::vector<DWORD> PacketThreads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_packetThreads;
  }
  int Ended() const { return m_ended.load(); }
  // Each packet is also handed to the hook as it arrives, on the program's thread (as the program hands it
  // to its real-time player).
  void SetPacketHook(std::function<void(const CDvData&)> hook) { m_hook = std::move(hook); }

 private:
  static constexpr UINT kCall = WM_USER + 501;

  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RecorderProgram* self = s_self;
    if (message == kCall) {
      (*self->m_call)();
      SetEvent(self->m_done);
      return 0;
    }
    if (message == WM_DV_RECORDING_ENDED) {
      ++self->m_ended;
      return 0;
    }
    if (message != WM_DV_PACKET) return DefWindowProc(window, message, wParam, lParam);
    auto* packet = reinterpret_cast<CDvData*>(lParam);
    {
      std::lock_guard<std::mutex> hold(self->m_lock);
      self->m_packets.push_back({packet->m_position, packet->m_length});
      if (self->m_keepBytes) self->m_bytes.append(reinterpret_cast<const char*>(packet->m_data), packet->m_length);
      if (self->m_packetThreads.empty() || self->m_packetThreads.back() != GetCurrentThreadId())
        self->m_packetThreads.push_back(GetCurrentThreadId());
    }
    self->m_arrived.notify_all();
    if (self->m_hook) self->m_hook(*packet);
    delete packet;
    return 0;
  }

  static inline RecorderProgram* s_self = nullptr;
  const bool m_keepBytes;
  bool m_here = false;
  HANDLE m_ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE m_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND m_window = nullptr;
  const std::function<void()>* m_call = nullptr;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<StatusText> m_statuses;
  std::vector<Packet> m_packets;
  std::vector<DWORD> m_packetThreads;
  std::string m_bytes;
  std::atomic<int> m_ended{0};
  std::function<void(const CDvData&)> m_hook;
};

}  // namespace vltest
