/*
 * Passes each text to the installed sink, or else to standard error if the environment variable is
 * set. One non-recursive mutex covers both the sink call and its replacement, so a sink must not
 * call either function here.
 */
#include "platform/base/debugoutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

platform::DebugOutputSink& Sink() {
  static platform::DebugOutputSink sink;
  return sink;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::lock_guard<std::mutex> hold(SinkLock());
  if (Sink()) {
    Sink()(std::string(text));
  } else if (std::getenv("QUILMARA_DEBUG_OUTPUT")) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

namespace platform {

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
  std::lock_guard<std::mutex> hold(SinkLock());
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace platform
