// The stream controller's worker: how many samples per second it takes out of its queue and hands to the
// file graph's sources, sustained over a minute, while a producer keeps the queue full through the input
// pins' allocators (pictures and sounds in turn, a key frame every 12 pictures). The file graph is the
// scripted backend's, whose multiplexer takes the samples and writes nothing, so the figure is the worker's
// own. Goal: at least 150 samples per second; 60 pictures per second with 48 kHz MPEG audio need 102
// (60 + 48,000 / 1,152), and the ratio to that is printed with the queue's length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/base/com.h"
#include "platform/base/systime.h"
#include "platform/media/baseclasses.h"
#include "platform/media/mediatest.h"
#include "videolink/record/dsstreamctlr.h"

namespace {

constexpr double kNeeded = 60.0 + 48'000.0 / 1'152.0;

std::atomic<long long> g_taken{0};
int CountTaken(BYTE type, WORD, const void*) {
  if (type != 0) ++g_taken;
  return 0;
}

// Two output pins of a compressor's kind, delivering as fast as the controller's allocators allow.
class Producer : public CBaseFilter {
 public:
  class Pin : public CBaseOutputPin {
   public:
    Pin(Producer* owner, LPCWSTR name, const GUID& major)
        : CBaseOutputPin("producer", owner, &owner->m_lock, nullptr, name), m_major(major) {}
    HRESULT CheckMediaType(const CMediaType* type) override { return type->majortype == m_major ? S_OK : S_FALSE; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      request->cbBuffer = 4'096;
      ALLOCATOR_PROPERTIES actual{};
      return allocator->SetProperties(request, &actual);
    }
    HRESULT Push(REFERENCE_TIME start, bool key) {
      IMediaSample* sample = nullptr;
      HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) return hr;
      sample->SetActualDataLength(1'000);
      REFERENCE_TIME stop = start + 1;
      sample->SetTime(&start, &stop);
      sample->SetSyncPoint(key);
      hr = Deliver(sample);
      sample->Release();
      return hr;
    }

   private:
    GUID m_major;
  };
  Producer() : CBaseFilter("producer", nullptr, &m_lock, GUID{}), video(this, u"V", MEDIATYPE_Video), audio(this, u"A", MEDIATYPE_Audio) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? &video : n == 1 ? static_cast<CBasePin*>(&audio) : nullptr; }
  CCritSec m_lock;
  Pin video;
  Pin audio;
};

CMediaType TypeOf(const GUID& major) {
  CMediaType type(&major);
  if (major == MEDIATYPE_Video) {
    type.SetSubtype(&MEDIASUBTYPE_MP4V);
    type.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER info{};
    info.AvgTimePerFrame = 166'667;
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 320;
    info.bmiHeader.biHeight = 240;
    info.bmiHeader.biSizeImage = 4'096;
    type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  } else {
    type.SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_MPEG;
    format.nChannels = 2;
    format.nSamplesPerSec = 48'000;
    format.nAvgBytesPerSec = 24'000;
    type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  }
  return type;
}

void BM_WorkerDelivery(benchmark::State& state) {
  const DWORD seconds = static_cast<DWORD>(state.range(0));
  CoInitialize(nullptr);
  platform::media::MediaScript script;
  script.duration = 1;  // the file graph completes each file at once
  platform::media::UseScriptedBackend(&script);
  for (auto _ : state) {
    HRESULT hr = E_FAIL;
    auto* ctlr = new CDSStreamCtlr("/tmp/bench-streamctlr-DV", 3'600, 12, &hr, nullptr, nullptr);
    auto* producer = new Producer;
    ctlr->m_pfnSampleCallback = CountTaken;
    const CMediaType video = TypeOf(MEDIATYPE_Video), audio = TypeOf(MEDIATYPE_Audio);
    producer->video.Connect(ctlr->GetPin(0), &video);
    producer->audio.Connect(ctlr->GetPin(1), &audio);
    ctlr->Pause();
    ctlr->Run(0);
    producer->Run(0);
    std::atomic<bool> stop{false};
    std::thread feeding([&] {
      for (REFERENCE_TIME i = 0; !stop; ++i) {
        if (FAILED(producer->video.Push(i * 166'667, i % 12 == 0))) break;
        if (FAILED(producer->audio.Push(i * 166'667 + 1, true))) break;
      }
    });
    g_taken = 0;
    size_t longest = 0, total = 0, looks = 0;
    const DWORD begin = GetTickCount();
    while (GetTickCount() - begin < seconds * 1'000) {
      Sleep(100);
      const size_t queued = ctlr->QueueLength();
      longest = std::max(longest, queued);
      total += queued;
      ++looks;
    }
    const double elapsed = (GetTickCount() - begin) / 1'000.0;
    const double rate = static_cast<double>(g_taken.load()) / elapsed;
    stop = true;
    ctlr->Stop();       // the worker ends; the producer's waits end with the allocators' decommit
    producer->Stop();
    feeding.join();
    for (int i = 0; i < 2; ++i) {
      producer->GetPin(i)->Disconnect();
      ctlr->GetPin(i)->Disconnect();
    }
    producer->Release();
    ctlr->Release();
    state.counters["samples_per_s"] = rate;
    state.counters["ratio_to_102"] = rate / kNeeded;
    state.counters["queue_mean"] = looks ? static_cast<double>(total) / static_cast<double>(looks) : 0.0;
    state.counters["queue_max"] = static_cast<double>(longest);
  }
  platform::media::UseScriptedBackend(nullptr);
  CoUninitialize();
}
BENCHMARK(BM_WorkerDelivery)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
