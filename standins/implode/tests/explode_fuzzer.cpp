// Fuzz target of the decompressor: any bytes, given to it in pieces whose sizes the input's first byte
// chooses. The writer checks that it is never handed more than a window at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "standins/implode/implode.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  unsigned int piece;
  std::size_t written;
};

unsigned int Read(char* buffer, unsigned int* size, void* param) {
  auto* in = static_cast<Input*>(param);
  std::size_t n = std::min<std::size_t>(*size, in->size - in->at);
  if (in->piece) n = std::min<std::size_t>(n, in->piece);
  std::memcpy(buffer, in->data + in->at, n);
  in->at += n;
  return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* param) {
  auto* in = static_cast<Input*>(param);
  if (*size == 0 || *size > 4096) std::abort();
  volatile char touch = buffer[*size - 1];  // the whole piece must be readable
  (void)touch;
  in->written += *size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Input in{data + 1, size - 1, 0, data[0] % 17u, 0};
  std::vector<char> work(kExplodeWorkSize);
  explode(Read, Write, work.data(), &in);
  return 0;
}
