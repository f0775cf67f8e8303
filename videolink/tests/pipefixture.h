// Helpers of the pipe and link tests: a worker thread running a test's body, the chain owner's notices
// collected, a byte stream whose every byte depends on its position, and a wait for a condition that another
// thread makes true.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "videolink/record/dvthread.h"
#include "videolink/record/pipe.h"

namespace vltest {

// Runs its body once in InitInstance and ends, as the chain's workers do. The owner ends it with Join.
class Worker : public CDvThread {
 public:
  explicit Worker(std::function<void()> body) : m_body(std::move(body)) {}
  BOOL InitInstance() override {
    m_body();
    return FALSE;
  }
  // Starts the thread; false when it cannot be started.
  bool Start() { return CreateThread() != FALSE; }
  void Join() { WaitForThreadEnd(); }
  void SetEndWait(DWORD milliseconds) { m_endWaitMilliseconds = milliseconds; }

 private:
  std::function<void()> m_body;
};

// The chain owner's side: every code, in order, from any thread.
class RecordingEvent : public CDvEvent {
 public:
  int Notify(int code) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_codes.push_back(code);
    return 1;
  }
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_codes;
  }

 private:
  std::mutex m_lock;
  std::vector<int> m_codes;
};

// The byte at a position of a test stream (not periodic in any small ring size).
inline BYTE StreamByte(long long position) { return static_cast<BYTE>((position * 131 + (position >> 9)) & 0xFF); }

inline void FillStream(BYTE* data, int count, long long position) {
  for (int i = 0; i < count; ++i) data[i] = StreamByte(position + i);
}

// The first position where the bytes differ from the stream, or -1.
inline long long StreamMismatch(const BYTE* data, int count, long long position) {
  for (int i = 0; i < count; ++i)
    if (data[i] != StreamByte(position + i)) return position + i;
  return -1;
}

// Waits until another thread makes the condition true (it is looked at again after each yield).
inline void AwaitCondition(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::yield();
}

}  // namespace vltest
