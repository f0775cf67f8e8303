// Repository files of any shape: the reader takes a record only from bytes that hold the whole fixed part,
// each text within its field, and at most 4096 data files of at most 259 characters; for anything else it
// says where the bytes fail.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bedrock/temprecreposit.h"

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _TRRepositoryInfo record{};
  std::string error;
  const bool ok = CTempRecReposit::ReadRecord(std::string_view(reinterpret_cast<const char*>(data), size), &record,
                                              &error);
  if (ok != error.empty()) __builtin_trap();
  if (!ok) return 0;
  // The fixed part holds 44 bytes of values and 21 line feeds at the least (every text empty).
  if (size < 44 + 21) __builtin_trap();
  if (record.dataFiles.size() > 4096) __builtin_trap();
  for (const std::string& file : record.dataFiles)
    if (file.empty() || file.size() > 259 || file.find('\n') != std::string::npos) __builtin_trap();
  if (!Terminated(record.recordingPath) || !Terminated(record.lastName) || !Terminated(record.city) ||
      !Terminated(record.extraText1) || !Terminated(record.extraText2) || !Terminated(record.extraText3))
    __builtin_trap();
  return 0;
}
