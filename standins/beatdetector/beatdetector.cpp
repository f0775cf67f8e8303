// The beat-detector stand-in: the beat-detection component of the heart-rate trend. It checks the
// parameter block (one channel, positive rates and record sizes, the recording's samples per record a
// multiple of the channel's, a unit factor of 1, 1000 or 1000000), counts the channel's samples from the
// start of a run and reports each beat as an item of code 1 at its sample in the recording's numbering.
//
// Two modes. The detector (the default): the samples in microvolts are band-passed (about 5 to 15 Hz),
// differentiated, squared and integrated over 150 ms; a QRS complex is a stretch where the integral stays
// above an adaptive threshold (a third of the running mean of the complexes' peaks, learnt over the first
// two seconds and lowered after two seconds without a beat), and its beat is the sample of the largest
// band-passed magnitude in it, with a refractory time of 250 ms. A beat is reported as soon as its complex
// has ended, well within three seconds of its sample. Scripted (BeatDetectorScript): the beats a test
// gives, each reported with the record that holds its sample plus a delay (negative: early), with the
// code the test gives.
//
// Switches: BeatDetectorFail makes creation, SetParameters or the n-th AppendRecord of a run fail;
// BeatDetectorLastParameters copies the last block SetParameters was given; BeatDetectorCounts tells how
// many runs were started and stopped and how many objects live. The object keeps no thread affinity: the
// main and the calculation thread call it one after the other.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "liveplot/modules/beatdetector.h"
#include "platform/base/inprocserver.h"

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};
std::atomic<LONG> g_starts{0};
std::atomic<LONG> g_stops{0};

// What the test set; read when a run starts or a record comes.
struct Script {
  std::mutex lock;
  bool scripted = false;
  std::vector<std::pair<uint32_t, int>> beats;  // (sample, code), in sample order
  uint32_t delay = 0;
  bool failCreate = false;
  bool failParameters = false;
  LONG failAppend = -1;  // the record of a run (counted from 0) whose AppendRecord fails
  BYTE lastParameters[beatblock::kParameterBytes] = {};
  bool haveParameters = false;
};
Script g_script;

// The detector over the channel's samples.
class QrsDetector {
 public:
  void Start(double rate) {
    *this = QrsDetector();
    m_rate = rate;
    const double dt = 1.0 / rate;
    const double rcHigh = 1.0 / (2 * 3.14159265358979 * 5.0);
    const double rcLow = 1.0 / (2 * 3.14159265358979 * 15.0);
    m_high = rcHigh / (rcHigh + dt);
    m_low = dt / (rcLow + dt);
    m_window.assign(std::max<size_t>(1, static_cast<size_t>(0.15 * rate)), 0.0);
    m_learn = static_cast<long long>(2 * rate);
    m_refractory = static_cast<long long>(0.25 * rate);
  }

  // One sample (microvolts) at channel sample n; a beat found ends in *beat (true).
  bool Take(double x, long long n, long long* beat) {
    const double hp = m_high * (m_hp + x - m_x);
    m_x = x;
    m_hp = hp;
    const double lp = m_lp + m_low * (hp - m_lp);
    const double d = lp - m_lp;
    m_lp = lp;
    const double squared = d * d;
    m_sum += squared - m_window[m_at];
    m_window[m_at] = squared;
    m_at = (m_at + 1) % m_window.size();
    const double integral = std::max(m_sum, 0.0);
    if (n < m_learn) {
      m_peakMean = std::max(m_peakMean, integral);
      return false;
    }
    const double threshold = m_peakMean / 3;
    if (!m_inside) {
      if (integral > threshold && n - m_lastBeat > m_refractory) {
        m_inside = true;
        m_peak = integral;
        m_best = std::fabs(lp);
        m_bestAt = n;
      } else if (n - m_lastBeat > static_cast<long long>(2 * m_rate) &&
                 n - m_lowered > static_cast<long long>(m_rate)) {
        // Searching again with a lower threshold after two seconds without a beat.
        m_peakMean /= 2;
        m_lowered = n;
      }
      return false;
    }
    m_peak = std::max(m_peak, integral);
    if (std::fabs(lp) > m_best) {
      m_best = std::fabs(lp);
      m_bestAt = n;
    }
    if (integral > threshold / 2) return false;
    m_inside = false;
    m_peakMean = 0.875 * m_peakMean + 0.125 * m_peak;
    m_lastBeat = m_bestAt;
    m_lowered = n;
    *beat = m_bestAt;
    return true;
  }

 private:
  double m_rate = 0;
  double m_high = 0, m_low = 0;
  double m_x = 0, m_hp = 0, m_lp = 0;
  std::vector<double> m_window;
  size_t m_at = 0;
  double m_sum = 0;
  long long m_learn = 0;
  long long m_refractory = 0;
  double m_peakMean = 0;
  bool m_inside = false;
  double m_peak = 0, m_best = 0;
  long long m_bestAt = 0;
  long long m_lastBeat = -1000000000;
  long long m_lowered = 0;
};

class BeatDetectorObject final : public platform::ServerObject<IBeatDetector> {
 public:
  BeatDetectorObject() : platform::ServerObject<IBeatDetector>(g_objects) {}

  STDMETHODIMP Unused3() override { return E_NOTIMPL; }
  STDMETHODIMP Unused4() override { return E_NOTIMPL; }
  STDMETHODIMP Unused5() override { return E_NOTIMPL; }
  STDMETHODIMP Unused6() override { return E_NOTIMPL; }
  STDMETHODIMP Unused11() override { return E_NOTIMPL; }
  STDMETHODIMP Unused12() override { return E_NOTIMPL; }

  STDMETHODIMP SetParameters(const BYTE* block) override {
    if (!block) return E_POINTER;
    std::lock_guard<std::mutex> hold(g_script.lock);
    std::memcpy(g_script.lastParameters, block, beatblock::kParameterBytes);
    g_script.haveParameters = true;
    if (g_script.failParameters) return E_FAIL;
    int32_t channels = 0;
    const beatblock::Parameters p = beatblock::ReadParameters(block, &channels);
    const bool unit = beatblock::IsUnitFactor(p.unitFactor);
    if (channels != 1 || p.rate <= 0 || p.rate > 100000 || p.perRecord <= 0 || p.perRecord > (1 << 20) ||
        p.recordSamples <= 0 || p.recordSamples > (1 << 24) || p.recordSamples % p.perRecord != 0 ||
        p.baseFrequency <= 0 || !unit)
      return E_INVALIDARG;
    m_parameters = p;
    m_configured = true;
    return S_OK;
  }

  STDMETHODIMP Start(LONG) override {
    if (!m_configured) return E_UNEXPECTED;
    ++g_starts;
    m_running = true;
    m_records = 0;
    m_items.clear();
    m_next = 0;
    // The channel's rate: its samples per record in a record's second of the recording's rate.
    m_detector.Start(static_cast<double>(m_parameters.perRecord) * m_parameters.baseFrequency /
                     m_parameters.recordSamples);
    std::lock_guard<std::mutex> hold(g_script.lock);
    m_scripted = g_script.scripted;
    m_beats = g_script.beats;
    m_delay = g_script.delay;
    return S_OK;
  }

  STDMETHODIMP AppendRecord(const SYSTEMTIME* time, const float* samples, LONG, LONG) override {
    if (!time || !samples) return E_POINTER;
    if (!m_running) return E_UNEXPECTED;
    {
      std::lock_guard<std::mutex> hold(g_script.lock);
      if (g_script.failAppend >= 0 && m_records == g_script.failAppend) {
        ++m_records;
        return E_FAIL;
      }
    }
    const long long ratio = m_parameters.recordSamples / m_parameters.perRecord;
    const long long first = m_records * m_parameters.perRecord;
    if (m_scripted) {
      const long long end = (m_records + 1) * m_parameters.recordSamples;
      const long long delay = static_cast<int32_t>(m_delay);
      while (m_next < m_beats.size() && static_cast<long long>(m_beats[m_next].first) + delay < end) {
        m_items.push_back(m_beats[m_next]);
        ++m_next;
      }
    } else {
      for (LONG i = 0; i < m_parameters.perRecord; ++i) {
        long long beat = 0;
        if (m_detector.Take(static_cast<double>(samples[i]) * m_parameters.unitFactor, first + i, &beat))
          m_items.emplace_back(static_cast<uint32_t>(beat * ratio), 1);
      }
    }
    ++m_records;
    return S_OK;
  }

  STDMETHODIMP RetrieveItem(BYTE* item) override {
    if (!item) return E_POINTER;
    if (m_items.empty()) return S_FALSE;
    beatblock::WriteItem(item, m_items.front().first, m_items.front().second);
    m_items.pop_front();
    return S_OK;
  }

  STDMETHODIMP Stop() override {
    if (m_running) ++g_stops;
    m_running = false;
    return S_OK;
  }

 private:
  beatblock::Parameters m_parameters;
  bool m_configured = false;
  bool m_running = false;
  long long m_records = 0;
  bool m_scripted = false;
  std::vector<std::pair<uint32_t, int>> m_beats;
  size_t m_next = 0;
  uint32_t m_delay = 0;
  std::deque<std::pair<uint32_t, int>> m_items;
  QrsDetector m_detector;
};

HRESULT Create(REFIID riid, void** object) {
  {
    std::lock_guard<std::mutex> hold(g_script.lock);
    if (g_script.failCreate) {
      if (object) *object = nullptr;
      return E_FAIL;
    }
  }
  return platform::HandOut(new (std::nothrow) BeatDetectorObject, riid, object);
}

platform::StaticClassFactory g_factory(Create, g_locks);

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid == CLSID_BeatDetector) return g_factory.QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  return platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), CLSID_BeatDetector, "Both",
                                        "Beat detector");
}

HRESULT DllUnregisterServer() { return platform::UnregisterInprocServer(CLSID_BeatDetector); }

// Scripted beats (count of them, codes null: all 1), each reported with the record that holds its sample
// plus `delay` samples (a signed count: a negative one reports beats early), for the runs started from
// now on; a count of 0 goes back to the detector.
void BeatDetectorScript(const uint32_t* samples, const int* codes, int count, uint32_t delay) {
  std::lock_guard<std::mutex> hold(g_script.lock);
  g_script.scripted = count > 0 && samples;
  g_script.beats.clear();
  for (int i = 0; g_script.scripted && i < count; ++i) g_script.beats.emplace_back(samples[i], codes ? codes[i] : 1);
  std::stable_sort(g_script.beats.begin(), g_script.beats.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  g_script.delay = delay;
}

// Failures: creation, SetParameters, and AppendRecord of the run's record `appendRecord` (-1: none).
void BeatDetectorFail(int create, int parameters, LONG appendRecord) {
  std::lock_guard<std::mutex> hold(g_script.lock);
  g_script.failCreate = create != 0;
  g_script.failParameters = parameters != 0;
  g_script.failAppend = appendRecord;
}

// Copies the last parameter block given to SetParameters; 0 when none was given yet.
int BeatDetectorLastParameters(BYTE* block) {
  std::lock_guard<std::mutex> hold(g_script.lock);
  if (!g_script.haveParameters) return 0;
  std::memcpy(block, g_script.lastParameters, beatblock::kParameterBytes);
  return 1;
}

// Runs started and stopped, objects alive.
void BeatDetectorCounts(LONG* starts, LONG* stops, LONG* objects) {
  *starts = g_starts;
  *stops = g_stops;
  *objects = g_objects;
}

}  // extern "C"
