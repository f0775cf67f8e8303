// Compression of report contents: implode and explode throughput (bytes of the document per second) and the
// compression ratio, for documents of 100 KB to 20 MB made of report-like text with tables of numbers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "standins/implode/implode.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The generator's seed is fixed, so equal sizes give equal text and both benchmarks work on the
// same document. About one piece in three is a row of numbers.
Bytes Document(std::size_t size) {
  static const char* const sentences[] = {
      "Ableitung nach dem 10-20-System, Referenz Cz. ",
      "Grundrhythmus 9-10/s, gut ausgepraegt, seitengleich. ",
      "Keine Herdbefunde, keine epilepsietypischen Potentiale. ",
      "Schlafstadien nach Rechtschaffen und Kales ausgewertet. ",
  };
  std::mt19937 rng(1);
  Bytes doc;
  // The loop overshoots by less than one piece, and a row is 32 bytes and a sentence under 128, so
  // the buffer never regrows. The final resize cuts to the exact size, possibly inside a line.
  doc.reserve(size + 128);
  char line[128];
  while (doc.size() < size) {
    if (rng() % 3 == 0) {
      const int n = std::snprintf(line, sizeof line, "%6u %8.3f %8.3f %5u\r\n", static_cast<unsigned>(rng() % 100000),
                                  (rng() % 100000) / 1000.0, (rng() % 100000) / 1000.0, static_cast<unsigned>(rng() % 300));
      doc.insert(doc.end(), line, line + n);
    } else {
      const char* s = sentences[rng() % 4];
      doc.insert(doc.end(), s, s + std::strlen(s));
    }
  }
  doc.resize(size);
  return doc;
}

// The state behind the param pointer of both callbacks. It borrows the two buffers, and at never
// passes the end of in.
struct Pipe {
  const Bytes* in;
  std::size_t at;
  Bytes* out;
};

// Hands out the next bytes and returns 0 once the input is used up. Asked for 4,096 at a time,
// 10,000 bytes come as 4,096, 4,096, 1,808 and 0.
unsigned int Read(char* buffer, unsigned int* size, void* param) {
  auto* p = static_cast<Pipe*>(param);
  const std::size_t n = std::min<std::size_t>(*size, p->in->size() - p->at);
  std::memcpy(buffer, p->in->data() + p->at, n);
  p->at += n;
  return static_cast<unsigned int>(n);
}

void Write(char* buffer, unsigned int* size, void* param) {
  auto* p = static_cast<Pipe*>(param);
  p->out->insert(p->out->end(), buffer, buffer + *size);
}

// Allocates its work area and output on every call, so BM_Implode times that too. A failure aborts
// instead of yielding a meaningless figure.
Bytes Compress(const Bytes& doc) {
  std::vector<char> work(kImplodeWorkSize);
  Bytes stream;
  stream.reserve(doc.size());
  Pipe p{&doc, 0, &stream};
  unsigned int type = kImplodeBinary;
  unsigned int dictionary = 4096;
  if (implode(Read, Write, work.data(), &p, &type, &dictionary) != kDclOk) std::abort();
  return stream;
}

void BM_Implode(benchmark::State& state) {
  const Bytes doc = Document(static_cast<std::size_t>(state.range(0)));
  Bytes stream;
  for (auto _ : state) {
    stream = Compress(doc);
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  // Compressed size over original size, from the last iteration: smaller is better.
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(doc.size());
}

void BM_Explode(benchmark::State& state) {
  const Bytes doc = Document(static_cast<std::size_t>(state.range(0)));
  // Compressed once, outside the timed loop.
  const Bytes stream = Compress(doc);
  std::vector<char> work(kExplodeWorkSize);
  Bytes out;
  out.reserve(doc.size());
  for (auto _ : state) {
    // Clearing keeps the capacity, and the new Pipe starts reading at 0 again.
    out.clear();
    Pipe p{&stream, 0, &out};
    if (explode(Read, Write, work.data(), &p) != kDclOk) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  // Counts document bytes, not stream bytes, so the rate compares directly with BM_Implode's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(BM_Implode)->Arg(100 << 10)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Explode)->Arg(100 << 10)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
