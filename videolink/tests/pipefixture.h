// Helpers of the pipe and link tests: a worker thread running a test's body, the chain owner's notices
// collected, a byte stream whose every byte depends on its position, and a wait for a condition that another
// thread makes true.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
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

// Waits until another thread makes the condition true (it is looked at again after each yield). A
// condition still false after two minutes, far beyond any wait of a loaded machine, fails the case where it
// waited, instead of the case running on until the test driver ends the program without a word: false then.
inline bool AwaitCondition(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "the condition awaited stayed false for two minutes";
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// A worker that writes bytes into a pipe in chunks of the given sizes (cycled), then stops writing.
class PipeFeed {
 public:
  PipeFeed(CPipe& pipe, std::string bytes, std::vector<int> chunks = {1000})
      : m_pipe(pipe), m_bytes(std::move(bytes)), m_chunks(std::move(chunks)), m_worker([this] { Run(); }) {}
  // Starts the writing side (with the chain's workers' sides), then the thread (once every side started).
  bool StartSide() {
    int largest = 1;
    for (int c : m_chunks) largest = c > largest ? c : largest;
    return m_pipe.StartWriting(largest);
  }
  bool StartThread() { return m_worker.Start(); }
  void Join() { m_worker.Join(); }

 private:
  void Run() {
    size_t at = 0;
    for (size_t k = 0; at < m_bytes.size(); ++k) {
      const int want = m_chunks[k % m_chunks.size()];
      const int size = static_cast<int>(std::min<size_t>(static_cast<size_t>(want), m_bytes.size() - at));
      BYTE* data = nullptr;
      if (m_pipe.GetWriteBuffer(size, &data) < size || !data) break;
      std::memcpy(data, m_bytes.data() + at, static_cast<size_t>(size));
      if (!m_pipe.ReleaseWriteBuffer(size)) break;
      at += static_cast<size_t>(size);
    }
    m_pipe.StopWriting();
  }
  CPipe& m_pipe;
  std::string m_bytes;
  std::vector<int> m_chunks;
  Worker m_worker;
};

// A worker that reads a pipe to its end into a string.
class PipeDrain {
 public:
  PipeDrain(CPipe& pipe, int chunk) : m_pipe(pipe), m_chunk(chunk), m_worker([this] { Run(); }) {}
  // Starts the reading side (with the chain's workers' sides), then the thread (once every side started).
  bool StartSide() { return m_pipe.StartReading(m_chunk); }
  bool StartThread() { return m_worker.Start(); }
  // Waits for the end of the stream; the bytes read.
  const std::string& Join() {
    m_worker.Join();
    return m_bytes;
  }

 private:
  void Run() {
    for (;;) {
      const BYTE* data = nullptr;
      const int n = m_pipe.GetReadBuffer(m_chunk, &data);
      if (n <= 0 || !data) break;
      m_bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
      m_pipe.ReleaseReadBuffer(n);
    }
    m_pipe.StopReading();
  }
  CPipe& m_pipe;
  int m_chunk;
  std::string m_bytes;
  Worker m_worker;
};

}  // namespace vltest
