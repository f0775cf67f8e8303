/*
 * Runs two other implementations of the imploded format on whole byte vectors, so that tests can
 * compare results with them. Each call puts a Streams on the stack and passes its address through
 * the library as the callback context; the callbacks take input from it and append output to it.
 * The Storm callbacks only adapt the size argument and share the Dynamite ones' logic. Output is
 * cleared first, and after a failure it may hold a partial result.
 */
#include "oracles.h"

extern "C" {
#include <libdynamite.h>
}

#include <algorithm>
#include <cstring>

// The other implementation's own entry points, with C linkage.
extern "C" {
// implode.h declares the same signatures with C++ linkage, so including it here would conflict
// with these declarations.
unsigned int implode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* work, void* param,
                     unsigned int* type, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* work, void* param);
}

namespace oracle {
namespace {

// The other implementation's state is larger than the format's customary work areas on 64-bit machines.
constexpr std::size_t kOracleWork = 1 << 16;

// Both vectors are borrowed and must be distinct: clearing the output would otherwise erase the
// input.
struct Streams {
  const std::vector<unsigned char>* in;
  std::size_t at = 0;
  std::vector<unsigned char>* out;
};

size_t DynamiteRead(void* buffer, size_t size, void* cookie) {
  auto* s = static_cast<Streams*>(cookie);
  // `at` never passes the end, so the subtraction cannot wrap; once the input is used up, this
  // gives 0.
  const size_t n = std::min(size, s->in->size() - s->at);
  std::memcpy(buffer, s->in->data() + s->at, n);
  s->at += n;
  return n;
}

size_t DynamiteWrite(void* buffer, size_t size, void* cookie) {
  auto* s = static_cast<Streams*>(cookie);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  s->out->insert(s->out->end(), bytes, bytes + size);
  return size;
}

unsigned int StormRead(char* buffer, unsigned int* size, void* param) {
  // The count is at most `*size`, so the narrowing loses nothing.
  return static_cast<unsigned int>(DynamiteRead(buffer, *size, param));
}

void StormWrite(char* buffer, unsigned int* size, void* param) { DynamiteWrite(buffer, *size, param); }

}  // namespace

bool DynamiteExplode(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out) {
  out.clear();
  Streams s{&stream, 0, &out};
  return dynamite_explode(DynamiteRead, DynamiteWrite, &s) == DYNAMITE_SUCCESS;
}

bool StormExplode(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out) {
  out.clear();
  Streams s{&stream, 0, &out};
  std::vector<char> work(kOracleWork);
  return ::explode(StormRead, StormWrite, work.data(), &s) == 0;
}

bool StormImplode(const std::vector<unsigned char>& data, unsigned int dictionarySize, bool coded,
                  std::vector<unsigned char>& stream) {
  stream.clear();
  Streams s{&data, 0, &stream};
  std::vector<char> work(kOracleWork);
  unsigned int type = coded ? 1 : 0;
  return ::implode(StormRead, StormWrite, work.data(), &s, &type, &dictionarySize) == 0;
}

}  // namespace oracle
