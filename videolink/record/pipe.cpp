/*
 * Provides fallback bodies for the pipe interface: each one raises an assertion and returns 0, so
 * a call that reaches the base class moves no data.
 */
#include "videolink/record/pipe.h"

#include "bedrock/assertion.h"

namespace {
constexpr const char* kPipeUnit = "Pipe";
}

IMPLEMENT_DYNAMIC(CPipe, CObject)

int CPipe::StartReading(int) {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}

int CPipe::GetReadBuffer(int, const BYTE** data) {
  KVT_ASSERT(false, kPipeUnit);
  // The pointer may be null; otherwise null with 0 bytes reads as the end of the stream.
  if (data) *data = nullptr;
  return 0;
}

int CPipe::ReleaseReadBuffer(int) {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}

int CPipe::StopReading() {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}

int CPipe::StartWriting(int) {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}

int CPipe::GetWriteBuffer(int, BYTE** data) {
  KVT_ASSERT(false, kPipeUnit);
  if (data) *data = nullptr;
  return 0;
}

int CPipe::ReleaseWriteBuffer(int) {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}

int CPipe::StopWriting() {
  KVT_ASSERT(false, kPipeUnit);
  return 0;
}
