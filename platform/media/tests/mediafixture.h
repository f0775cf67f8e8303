// What the graph tests share: COM and the toolkit started, the registry store in a private folder, a
// window that records the messages posted to it, and pin helpers written as the players write them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <vector>

#include "platform/base/registry.h"
#include "platform/base/thread.h"
#include "platform/media/baseclasses.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace mediatest {

// Feeds bytes into a filter graph and notes what comes out. A test's bytes pass from MemoryStream
// through MemoryReader into whatever it connects, and samples end at TwoPinSink, whose two inputs
// write their notes under one mutex and wake WaitFor. RecordingWindow keeps the messages a test
// may want to count. MediaTest has the toolkit and COM running before anything is created, and
// lets go of every graph interface before it ends COM.
constexpr UINT kGraphNotify = WM_USER + 224;

class RecordingWindow : public CWnd {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Posted> received;
  int Count(UINT message) const {
    int n = 0;
    for (const Posted& p : received) n += p.message == message;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Messages from WM_USER up and those in the mouse and keyboard ranges are kept; others, such
    // as WM_PAINT, count as 0 however often they come. kGraphNotify is 1024 + 224 = 1248, so the
    // first test lets it in. Recorded or not, the message still goes on to CWnd.
    if (message >= WM_USER || (message >= WM_MOUSEMOVE && message <= 0x020E) || (message >= WM_KEYDOWN && message <= 0x0109))
      received.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Bytes in memory of which only the announced part is there, as a growing file's; records the furthest
// byte any read reached and the thread that read.
class MemoryStream : public CAsyncStream {
 public:
  explicit MemoryStream(std::vector<BYTE> data) : m_data(std::move(data)) {}
  HRESULT SetPointer(LONGLONG position) override {
    // The end of the announced part is itself a valid position: with 100 announced, 100 is taken
    // and 101 refused. A refusal leaves the old position standing.
    if (position < 0 || position > announced) return E_INVALIDARG;
    m_position = position;
    return S_OK;
  }
  HRESULT Read(BYTE* buffer, DWORD bytes, BOOL, LPDWORD read) override {
    // Notes the end of what was asked for, not of what was delivered: 20 bytes asked at 90 of 100
    // give 110, though only 10 are copied. Read leaves the position where it was, so a second read
    // without SetPointer returns the same bytes.
    furthest = std::max<LONGLONG>(furthest, m_position + bytes);
    reader = GetCurrentThreadId();
    // The position may lie past the real data when more is announced than there is; the clamp to 0
    // then gives an empty read instead of a negative count.
    LONGLONG left = std::max<LONGLONG>(0, static_cast<LONGLONG>(m_data.size()) - m_position);
    DWORD n = static_cast<DWORD>(std::min<LONGLONG>(bytes, left));
    if (n) std::memcpy(buffer, m_data.data() + m_position, n);
    *read = n;
    return S_OK;
  }
  LONGLONG Size(LONGLONG* available) override {
    // The announced length serves as both total and available size, so a reader sees a stream that
    // ends there until the number is raised.
    if (available) *available = announced;
    return announced;
  }
  DWORD Alignment() override { return 1; }
  void Lock() override { m_lock.Lock(); }
  void Unlock() override { m_lock.Unlock(); }
  BYTE At(LONGLONG i) const { return m_data[static_cast<size_t>(i)]; }
  LONGLONG Length() const { return static_cast<LONGLONG>(m_data.size()); }

  // Atomic, as the reading may happen on another thread than the test's. Nothing here raises it
  // from 0, so a test has to set it before any position but 0 is accepted.
  std::atomic<LONGLONG> announced{0};
  std::atomic<LONGLONG> furthest{0};
  std::atomic<DWORD> reader{0};

 private:
  std::vector<BYTE> m_data;
  CCritSec m_lock;
  LONGLONG m_position = 0;
};

// A pull source over such a stream, offering a stream of the container subtype.
class MemoryReader : public CAsyncReader {
 public:
  MemoryReader(MemoryStream* stream, const GUID& container, HRESULT* result)
      : CAsyncReader("memory reader", nullptr, stream, result) {
    // Set in the constructor so that the type is in place before anyone can connect the output
    // pin.
    m_mt.SetType(&MEDIATYPE_Stream);
    m_mt.SetSubtype(&container);
  }
};

constexpr CLSID kSinkClass = platform::GuidFromText("{6A0F3C21-2B7D-4E55-9C1A-0D4E5F607182}");

// Copied out of the sample during Receive, so it stays valid after the sample's buffer is reused.
// Look at timeResult before using start and stop.
struct Received {
  DWORD thread;
  HRESULT timeResult;
  REFERENCE_TIME start, stop;
  bool sync;
  LONG length;
};

// Two inputs, each with an allocator of its own of at least 4 buffers; the video input keeps every sample
// it receives until the test lets it go.
class TwoPinSink : public CBaseFilter {
 public:
  class Input : public CBaseInputPin {
   public:
    Input(TwoPinSink* sink, LPCWSTR name, const GUID& major, bool hold)
        : CBaseInputPin("input", sink, &sink->m_filterLock, nullptr, name), m_sink(sink), m_major(major), m_hold(hold) {
      m_own.Attach(new CMemAllocator());
    }
    ~Input() override { ReleaseHeld(); }
    // Only the major type is compared; any subtype or format passes. S_FALSE satisfies SUCCEEDED,
    // so a caller has to compare with S_OK.
    HRESULT CheckMediaType(const CMediaType* type) override { return type->majortype == m_major ? S_OK : S_FALSE; }
    STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* properties) override {
      *properties = ALLOCATOR_PROPERTIES{4, 0, 1, 0};
      return S_OK;
    }
    STDMETHOD(GetAllocator)(IMemAllocator** allocator) override {
      m_own->AddRef();
      *allocator = m_own;
      return S_OK;
    }
    STDMETHOD(Receive)(IMediaSample* sample) override {
      HRESULT hr = CBaseInputPin::Receive(sample);
      // A sample the base class does not take, for instance during a flush, is neither recorded
      // nor held.
      if (hr != S_OK) return hr;
      Received r{GetCurrentThreadId(), S_OK, 0, 0, sample->IsSyncPoint() == S_OK, sample->GetActualDataLength()};
      r.timeResult = sample->GetTime(&r.start, &r.stop);
      std::lock_guard<std::mutex> lock(m_sink->m_mutex);
      received.push_back(r);
      if (m_hold) {
        // The extra reference keeps the buffer from returning to its allocator when the sender
        // releases it. With four buffers and four samples held, a sender asking for a fifth waits
        // until ReleaseHeld.
        sample->AddRef();
        held.push_back(sample);
      }
      m_sink->m_changed.notify_all();
      return S_OK;
    }
    // No completion event goes to the graph from here, so a test waits for `ended` and not for
    // EC_COMPLETE. The flag is not cleared again for a second run.
    STDMETHOD(EndOfStream)() override {
      std::lock_guard<std::mutex> lock(m_sink->m_mutex);
      ended = true;
      m_sink->m_changed.notify_all();
      return S_OK;
    }
    void ReleaseHeld() {
      for (IMediaSample* sample : held) sample->Release();
      held.clear();
    }
    // The allocator agreed on for the connection, which need not be m_own. No reference is added,
    // so the caller must not release it.
    IMemAllocator* Notified() const { return m_pAllocator; }

    std::vector<Received> received;
    std::vector<IMediaSample*> held;
    bool ended = false;
    CComPtr<IMemAllocator> m_own;

   private:
    TwoPinSink* m_sink;
    GUID m_major;
    bool m_hold;
  };

  TwoPinSink()
      : CBaseFilter("sink", nullptr, &m_filterLock, kSinkClass),
        video(this, u"Video", MEDIATYPE_Video, true),
        audio(this, u"Audio", MEDIATYPE_Audio, false) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? &video : n == 1 ? static_cast<CBasePin*>(&audio) : nullptr; }

  // Waits (on the sink's own notices, at most ten seconds) until the condition holds.
  template <class Condition>
  bool WaitFor(Condition condition) {
    // The condition runs with m_mutex held: it may read `received` and `ended` directly, but must
    // not lock the mutex again. On a timeout the result is the condition's last value.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), condition);
  }

  // The lock, mutex and condition variable stand before the inputs that use them, so they are
  // destroyed after them.
  CCritSec m_filterLock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Input video;
  Input audio;
};

class MediaTest : public testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Video", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    // The fixture's own destructors run only after TearDown, too late for COM, so the pointers are
    // emptied here, the graph last.
    video.Release();
    events.Release();
    seeking.Release();
    control.Release();
    graph.Release();
    window.DestroyWindow();
    uitest::PumpMessages();
    CoUninitialize();
  }

  // A graph and its control, seeking, event and video-window interfaces.
  void OpenGraph() {
    // A failed ASSERT leaves only this function, not the test that called it, and the remaining
    // pointers stay null.
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, graph.QueryInterface(&control));
    ASSERT_EQ(S_OK, graph.QueryInterface(&seeking));
    ASSERT_EQ(S_OK, graph.QueryInterface(&events));
    ASSERT_EQ(S_OK, graph.QueryInterface(&video));
  }
  // The filters of the review player's MPEG-2 graph, added under the player's names.
  void AddReviewFilters() {
    const struct {
      CLSID clsid;
      const char16_t* name;
    } filters[] = {
        {CLSID_MPEG2Splitter, u"Korvanta MPEG Splitter"},     {CLSID_MPEG2VideoDecoder, u"Korvanta MPEG Video Decoder"},
        {CLSID_MPEG2AudioNull, u"Elecard Audio Null"},         {CLSID_MPEGAudioDecoder, u"Moonlight Odio Dekoda"},
        {CLSID_DSoundRender, u"Default DirectSound Device"},  {CLSID_VideoRenderer, u"Korvanta Video Renderer"},
    };
    // The filters are only added; connecting their pins is left to the test.
    for (const auto& f : filters) ASSERT_EQ(S_OK, graph->AddFilter(Create(f.clsid), f.name));
  }

  // The n-th pin of the direction, as the players' GetPin finds it; null when there is none.
  static CComPtr<IPin> GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int n) {
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION d;
      pin->QueryDirection(&d);
      CComPtr<IPin> held;
      // Takes over the reference Next returned, so a pin that does not match is released at the
      // end of its turn.
      held.Attach(pin);
      // n drops only on pins of the wanted direction: for output 1 among in, out, out, the first
      // output takes n from 1 to 0 and the second is returned.
      if (d == direction && n-- == 0) return held;
    }
    return nullptr;
  }
  static CComPtr<IBaseFilter> Create(REFCLSID clsid) {
    CComPtr<IBaseFilter> filter;
    EXPECT_EQ(S_OK, filter.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER));
    return filter;
  }
  static bool Connected(IPin* pin) {
    CComPtr<IPin> peer;
    return pin && SUCCEEDED(pin->ConnectedTo(&peer));
  }
  void SetAudioOutput(const char* name) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The size includes the closing zero, as REG_SZ data needs: "fakeaudiosink" is written as 14
    // bytes.
    RegSetValueEx(key, platform::media::kAudioOutputValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(strlen(name) + 1));
    RegCloseKey(key);
  }

  // Built before SetUp runs, so the toolkit starts with both variables already set. They follow
  // the folder they point into and so are undone before it goes.
  testsupport::TempFolder folder{"qm-media"};
  testsupport::ScopedVariable userHive{"XDG_CONFIG_HOME", folder / "user"};
  testsupport::ScopedVariable machineHive{"QUILMARA_MACHINE_DIR", folder / "machine"};
  RecordingWindow window;
  CComPtr<IGraphBuilder> graph;
  CComPtr<IMediaControl> control;
  CComPtr<IMediaSeeking> seeking;
  CComPtr<IMediaEventEx> events;
  CComPtr<IVideoWindow> video;
};

}  // namespace mediatest
