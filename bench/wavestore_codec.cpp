// The read path of every recording: a record's stored bytes turned into a raw record and back, and the
// record cache lookups in front of the sample file.
#include <benchmark/benchmark.h>

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/file.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/stdcodec.h"

namespace {

// A codec of 32 channels with 256 samples per record each, as a status file holds it.
void LoadCodec(CStdCoDec& codec) {
  CMemFile file;
  {
    CArchive out(&file, CArchive::store);
    out << WORD(1) << WORD(32) << WORD(8 + 2 * 32 * 256) << WORD(256);
    for (int c = 0; c < 32; ++c) out << WORD(256);
    out.Close();
  }
  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  codec.Serialize(in);
  in.Close();
}

// Records filled with a constant, so that loading costs nothing beside the cache itself.
class BenchCache : public CCacheDWordToOb {
 public:
  BenchCache() : CCacheDWordToOb(32, RUNTIME_CLASS(CByteArray)) {}

 protected:
  int Load(DWORD key, CObject* object) override {
    auto* bytes = static_cast<CByteArray*>(object);
    if (bytes->GetSize() != 328) bytes->SetSize(328);
    bytes->GetData()[0] = static_cast<BYTE>(key);
    return 1;
  }
  int Save(DWORD, CObject*) override { return 1; }
};

}  // namespace

static void BM_CodecCompress(benchmark::State& state) {
  CStdCoDec codec;
  LoadCodec(codec);
  CRawSigRec* record = codec.CreateCompatibleRawCapturon();
  record->SetAll(123);
  CByteArray bytes;
  for (auto _ : state) {
    codec.Compress(record, &bytes);
    benchmark::DoNotOptimize(bytes.GetData());
  }
  state.SetBytesProcessed(state.iterations() * codec.GetCompRecSize());
  delete record;
}
BENCHMARK(BM_CodecCompress);

static void BM_CodecDeCompress(benchmark::State& state) {
  CStdCoDec codec;
  LoadCodec(codec);
  CRawSigRec* record = codec.CreateCompatibleRawCapturon();
  CByteArray bytes;
  bytes.SetSize(codec.GetCompRecSize());
  for (auto _ : state) {
    codec.DeCompress(&bytes, record);
    benchmark::DoNotOptimize(record->GetAt(0));
  }
  state.SetBytesProcessed(state.iterations() * codec.GetCompRecSize());
  delete record;
}
BENCHMARK(BM_CodecDeCompress);

// A reader paging back and forth over neighbouring records: every lookup a hit somewhere in the cache.
static void BM_CacheHit(benchmark::State& state) {
  BenchCache cache;
  CObject* object = nullptr;
  for (DWORD key = 0; key < 32; ++key) cache.LookUp(key, object, 0);
  DWORD key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.LookUp(key, object, 0));
    key = (key + 7) % 32;
  }
}
BENCHMARK(BM_CacheHit);

// Reading straight through a recording: every lookup a miss that reuses the least recently used entry.
static void BM_CacheMiss(benchmark::State& state) {
  BenchCache cache;
  CObject* object = nullptr;
  DWORD key = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cache.LookUp(key++, object, 0));
}
BENCHMARK(BM_CacheMiss);

BENCHMARK_MAIN();
