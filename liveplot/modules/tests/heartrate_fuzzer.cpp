// Fuzz target of the heart-rate calculation's reading of the beat-detection component's items: the input
// chooses the windows (length, step, epochs, exclusion), the sections and the blocks, and then feeds what a
// component reports after each record: whether it refuses the record, and items of any sample and any code
// text (up to the whole 512 bytes, with or without its zero byte). The items are read as the module reads
// them, the windows laid over the sections and the rates written; every rate is a marker, 0 or a finite
// positive rate, the final limit never passes the flags held, and nothing is written beyond the array.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bedrock/assertion.h"
#include "liveplot/modules/beatdetector.h"
#include "liveplot/modules/heartratecalc.h"
#include "liveplot/workspace/sigfilemanager.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

// The input, read byte by byte; 0 past its end.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  bool AtEnd() const { return m_at >= m_size; }
  size_t Take(uint8_t* out, size_t count) {
    const size_t n = std::min(count, m_size - std::min(m_at, m_size));
    std::memcpy(out, m_data + m_at, n);
    m_at += n;
    return n;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A component whose answers come from the input.
class FuzzDetector final : public IBeatDetector {
 public:
  explicit FuzzDetector(Bytes& bytes) : m_bytes(bytes) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Unused3() override { return E_NOTIMPL; }
  STDMETHODIMP Unused4() override { return E_NOTIMPL; }
  STDMETHODIMP Unused5() override { return E_NOTIMPL; }
  STDMETHODIMP Unused6() override { return E_NOTIMPL; }
  STDMETHODIMP Unused11() override { return E_NOTIMPL; }
  STDMETHODIMP Unused12() override { return E_NOTIMPL; }
  STDMETHODIMP Start(LONG) override { return S_OK; }
  STDMETHODIMP Stop() override { return S_OK; }
  STDMETHODIMP SetParameters(const BYTE*) override { return S_OK; }
  STDMETHODIMP AppendRecord(const SYSTEMTIME*, const float*, LONG, LONG) override {
    // A record byte: bit 7 refuses it, the low bits are the number of items it brings.
    const uint8_t record = m_bytes.Byte();
    m_items = record & 0x0F;
    return record & 0x80 ? E_FAIL : S_OK;
  }
  STDMETHODIMP RetrieveItem(BYTE* item) override {
    if (m_items == 0 || m_bytes.AtEnd()) return S_FALSE;
    --m_items;
    const uint8_t kind = m_bytes.Byte();
    // The sample: near the last one (most items) or anywhere.
    const uint32_t step = m_bytes.Word();
    m_sample = kind & 1 ? step : m_sample + (step & 0x3FF);
    beatblock::Put<uint32_t>(item, beatblock::kItemSampleAt, m_sample);
    if (kind & 2) {
      // A code text of the input's bytes, up to all 512 of them.
      const size_t length = m_bytes.Byte() * 2 + 1;
      std::memset(item + beatblock::kItemCodeAt, 0, beatblock::kItemCodeBytes);
      m_bytes.Take(item + beatblock::kItemCodeAt, std::min(length, beatblock::kItemCodeBytes));
    } else {
      beatblock::WriteItem(item, m_sample, kind & 4 ? 5 : 1);
    }
    return S_OK;
  }

 private:
  Bytes& m_bytes;
  int m_items = 0;
  uint32_t m_sample = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  Bytes bytes(data, size);
  const uint8_t setup = bytes.Byte();
  const bool epochs = setup & 1;
  const bool exclude = setup & 2;
  const UINT rate = 32 + (bytes.Byte() & 0x3F) * 4;
  const UINT window = 1 + bytes.Byte() % 40;
  const UINT step = epochs ? window : 1 + bytes.Byte() % 40;
  const UINT block = 1 + bytes.Byte() % 16;
  // One to three sections of up to 120 s with pauses of up to 60 s.
  const int count = 1 + bytes.Byte() % 3;
  std::vector<UINT> seconds, pauses;
  UINT records = 0, total = 0;
  for (int i = 0; i < count; ++i) {
    seconds.push_back(1 + bytes.Byte() % 120);
    pauses.push_back(i + 1 < count ? bytes.Byte() % 60 : 0);
    records += seconds.back();
    total += seconds.back() + pauses.back();
  }
  CHeartRateCalc calc;
  if (!calc.Start(rate, rate, window, step, epochs, exclude)) std::abort();
  FuzzDetector detector(bytes);
  std::vector<float> samples(rate, 0.0f);
  CStepArray<double> values;
  // One second more than the limit: nothing may be written there.
  if (!values.Reallocate(total + 1, 0, -1.0)) return 0;
  values.SetCapacity(total);
  const CSDateTime origin(2022, 1, 1, 0, 0, 0, 0);
  std::vector<std::unique_ptr<CSDateTime>> times;
  for (UINT first = 0; first < records; first += block) {
    const UINT n = std::min(block, records - first);
    std::vector<tagCHANREC> chunk(n);
    for (UINT r = 0; r < n; ++r) chunk[r] = {origin + CSTimeSpan(static_cast<double>(first + r)), samples.data()};
    calc.CollectBeats(detector, chunk.data(), n, first, first + n);
    if (calc.GetStopIx() >= 0 &&
        static_cast<unsigned long long>(calc.GetStopIx()) >= calc.GetStartIx() + calc.GetFlagCapacity() &&
        calc.GetFlagCapacity() > 0)
      std::abort();
    // The sections as far as the records read.
    times.clear();
    std::vector<tagSECTION> list;
    UINT record = 0;
    double second = 0;
    for (int i = 0; i < count && record < first + n; ++i) {
      const UINT end = std::min(record + seconds[i], first + n);
      times.push_back(std::make_unique<CSDateTime>(origin + CSTimeSpan(second)));
      times.push_back(std::make_unique<CSDateTime>(origin + CSTimeSpan(second + (end - record))));
      list.push_back({times[times.size() - 2].get(), times.back().get(), record * rate, end * rate - 1});
      record += seconds[i];
      second += seconds[i] + pauses[i];
    }
    CStepSections sections;
    sections.Build(list.data(), static_cast<int>(list.size()));
    if (calc.Pass(sections, values, total) > total) std::abort();
    calc.EndBlock();
  }
  for (UINT s = 0; s < values.GetSize(); ++s) {
    const double v = values.Get(s);
    if (s >= total && v != -1.0) std::abort();
    if (v == -1.0 || IsGapMarker(v) || IsNoValueMarker(v) || v == 0.0) continue;
    if (!std::isfinite(v) || v < 0) std::abort();
  }
  return 0;
}
