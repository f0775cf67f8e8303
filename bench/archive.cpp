// The object stream through a memory file: many small objects (as in an event list or a status file), and
// a 1 MB raw block (as in a record of samples).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"

// Both branches of Serialize must keep the same field order, because the stream holds bare values
// with nothing to tell one from another.
class CBenchEvent : public CObject {
  DECLARE_SERIAL(CBenchEvent)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << static_cast<WORD>(1) << m_time << m_code << m_text;
    } else {
      // Taken from the stream only to move past the leading WORD, so that m_time starts at the
      // right byte; its value selects nothing.
      WORD schema;
      ar >> schema >> m_time >> m_code >> m_text;
    }
  }
  double m_time = 0;
  LONG m_code = 0;
  CString m_text;
};
IMPLEMENT_SERIAL(CBenchEvent, CObject, 1)

namespace {

constexpr int kObjects = 10000;
constexpr UINT kBlockBytes = 1 << 20;

std::vector<std::unique_ptr<CBenchEvent>> MakeEvents() {
  std::vector<std::unique_ptr<CBenchEvent>> events;
  for (int i = 0; i < kObjects; ++i) {
    events.push_back(std::make_unique<CBenchEvent>());
    events.back()->m_time = i * 0.5;
    events.back()->m_code = i;
    events.back()->m_text = "Arousal";
  }
  return events;
}

// Puts the count ahead of the objects, since BM_ReadSmallObjects takes its loop bound from it. The
// vector keeps ownership; the archive sees only raw pointers.
void WriteEvents(CMemFile& file, const std::vector<std::unique_ptr<CBenchEvent>>& events) {
  CArchive ar(&file, CArchive::store);
  ar.WriteCount(events.size());
  for (const auto& e : events) ar << e.get();
  // Flushes the archive's buffer into the file, so callers can measure or rewind it straight away.
  ar.Close();
}

void BM_WriteSmallObjects(benchmark::State& state) {
  auto events = MakeEvents();
  for (auto _ : state) {
    // A fresh file each pass makes the growth of its memory part of the measured time.
    CMemFile file;
    WriteEvents(file, events);
    benchmark::DoNotOptimize(file.GetLength());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_WriteSmallObjects);

void BM_ReadSmallObjects(benchmark::State& state) {
  CMemFile file;
  WriteEvents(file, MakeEvents());
  std::vector<std::unique_ptr<CObject>> read;
  // The reserved room survives the clear() below, so no pass spends timed work on growing the
  // vector.
  read.reserve(kObjects);
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    DWORD_PTR count = ar.ReadCount();
    // ReadObject returns a newly allocated object, which the unique_ptr then owns.
    for (DWORD_PTR i = 0; i < count; ++i) read.emplace_back(ar.ReadObject(RUNTIME_CLASS(CBenchEvent)));
    ar.Close();
    // Keeps the deletion of the 10,000 objects out of the measurement.
    state.PauseTiming();
    read.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadSmallObjects);

void BM_WriteRawBlock(benchmark::State& state) {
  std::vector<BYTE> block(kBlockBytes, 0x5A);
  // Declared outside the loop and rewound each pass, so only the first pass grows the file; later
  // ones overwrite the same 1,048,576 bytes.
  CMemFile file(64 * 1024);
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::store);
    ar.Write(block.data(), kBlockBytes);
    ar.Close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlockBytes));
}
BENCHMARK(BM_WriteRawBlock);

void BM_ReadRawBlock(benchmark::State& state) {
  std::vector<BYTE> block(kBlockBytes, 0x5A);
  CMemFile file;
  // Filled without an archive: a raw block carries no header, so ar.Read can take the bytes as
  // they are.
  file.Write(block.data(), kBlockBytes);
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    benchmark::DoNotOptimize(ar.Read(block.data(), kBlockBytes));
    ar.Close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlockBytes));
}
BENCHMARK(BM_ReadRawBlock);

}  // namespace

BENCHMARK_MAIN();
