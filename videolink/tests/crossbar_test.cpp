// The crossbar router: routes through two chained test crossbars to a test capture pin, their switching
// (video and related audio), the connector names, a capture pin with nothing upstream, and the crossbar the
// capture graph builder puts upstream of a scripted device.
#include "videolink/record/crossbar.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/base/com.h"
#include "platform/media/baseclasses.h"
#include "platform/media/mediatest.h"

namespace {

// One pin's entry: related is the index of its companion pin on the same side (input to input,
// output to output), -1 for none, and type is a PhysConn_ value.
struct PinInfo {
  long related;
  long type;
};

// A crossbar filter: input pins first, then output pins, numbered as IAMCrossbar numbers them. Every input
// can go to every output of its kind (video types below 4,096).
class TestCrossbar : public CBaseFilter, public IAMCrossbar {
 public:
  class In : public CBaseInputPin {
   public:
    In(TestCrossbar* owner) : CBaseInputPin("xbar in", owner, &owner->m_lock, nullptr, u"In") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  };
  // Takes any media type, so a connection depends only on the pins being joined, not on format
  // negotiation.
  class Out : public CBaseOutputPin {
   public:
    Out(TestCrossbar* owner) : CBaseOutputPin("xbar out", owner, &owner->m_lock, nullptr, u"Out") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // No sample is ever sent, but the output pin base class settles an allocator while connecting,
    // so the smallest request that can succeed is made: one buffer of one byte.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      request->cBuffers = 1;
      request->cbBuffer = 1;
      ALLOCATOR_PROPERTIES actual{};
      return allocator->SetProperties(request, &actual);
    }
  };

  // The pins are made in the order of the PinInfo lists, so index i means the same pin in m_in and
  // m_inputs, and in m_out and m_outputs.
  TestCrossbar(std::vector<PinInfo> inputs, std::vector<PinInfo> outputs)
      : CBaseFilter("crossbar", nullptr, &m_lock, GUID{}), m_inputs(inputs), m_outputs(outputs) {
    for (size_t i = 0; i < inputs.size(); ++i) m_in.push_back(std::make_unique<In>(this));
    for (size_t i = 0; i < outputs.size(); ++i) m_out.push_back(std::make_unique<Out>(this));
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (riid == __uuidof(IAMCrossbar)) return GetInterface(static_cast<IAMCrossbar*>(this), object);
    return CBaseFilter::QueryInterface(riid, object);
  }
  // Both base classes bring their own AddRef and Release; these overrides send calls through
  // either interface to the one count in CBaseFilter.
  STDMETHOD_(ULONG, AddRef)() override { return CBaseFilter::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return CBaseFilter::Release(); }
  int GetPinCount() override { return static_cast<int>(m_in.size() + m_out.size()); }
  // Maps the filter-wide number to a side. With three inputs and two outputs, 0 to 2 are inputs, 3
  // and 4 are outputs 0 and 1, and 5 gives null.
  CBasePin* GetPin(int n) override {
    if (n < 0) return nullptr;
    if (static_cast<size_t>(n) < m_in.size()) return m_in[static_cast<size_t>(n)].get();
    n -= static_cast<int>(m_in.size());
    return static_cast<size_t>(n) < m_out.size() ? m_out[static_cast<size_t>(n)].get() : nullptr;
  }

  STDMETHOD(get_PinCounts)(long* outputs, long* inputs) override {
    *outputs = static_cast<long>(m_outputs.size());
    *inputs = static_cast<long>(m_inputs.size());
    return S_OK;
  }
  // A pair of different kinds gives S_FALSE, which SUCCEEDED() would accept, so callers have to
  // compare with S_OK. Video output 0 with a type 4096 input is such a pair; an index out of range
  // is an error instead.
  STDMETHOD(CanRoute)(long output, long input) override {
    if (output < 0 || input < 0 || output >= static_cast<long>(m_outputs.size()) || input >= static_cast<long>(m_inputs.size()))
      return E_INVALIDARG;
    return (m_inputs[static_cast<size_t>(input)].type < 4096) == (m_outputs[static_cast<size_t>(output)].type < 4096) ? S_OK : S_FALSE;
  }
  // Each output holds one input, so a new route replaces the earlier one, while one input may feed
  // several outputs. A refused pair changes neither routed nor routings.
  STDMETHOD(Route)(long output, long input) override {
    if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
    routed[output] = input;
    ++routings;
    return S_OK;
  }
  // The count() test comes first because routed[output] alone would insert an entry for an
  // unrouted output and upset the tests that compare the whole map.
  STDMETHOD(get_IsRoutedTo)(long output, long* input) override {
    *input = routed.count(output) ? routed[output] : -1;
    return S_OK;
  }
  STDMETHOD(get_CrossbarPinInfo)(BOOL isInput, long index, long* related, long* type) override {
    const std::vector<PinInfo>& pins = isInput ? m_inputs : m_outputs;
    if (index < 0 || index >= static_cast<long>(pins.size())) return E_INVALIDARG;
    *related = pins[static_cast<size_t>(index)].related;
    *type = pins[static_cast<size_t>(index)].type;
    return S_OK;
  }

  IPin* InputPin(size_t i) { return m_in[i].get(); }
  IPin* OutputPin(size_t i) { return m_out[i].get(); }
  // Connected pins hold references to each other, and a pin's references count on its filter, so
  // two joined filters would keep each other alive. Disconnect clears one end only, hence both
  // sides are walked here and the peer filter needs the same.
  void Unplug() {
    for (auto& pin : m_in) pin->Disconnect();
    for (auto& pin : m_out) pin->Disconnect();
  }

  // Output index to input index, holding only outputs that were routed. Tests compare and clear it
  // directly.
  std::map<long, long> routed;
  // Counts accepted Route calls, including those that repeat the current route, which the map
  // alone could not show.
  int routings = 0;

 private:
  // Declared before the pins, which keep its address, so that it is destroyed after them.
  CCritSec m_lock;
  std::vector<PinInfo> m_inputs, m_outputs;
  std::vector<std::unique_ptr<In>> m_in;
  std::vector<std::unique_ptr<Out>> m_out;
};

// The capture filter's analog-video-in pin.
class TestCapture : public CBaseFilter {
 public:
  class In : public CBaseInputPin {
   public:
    In(TestCapture* owner) : CBaseInputPin("analog video in", owner, &owner->m_lock, nullptr, u"Analog Video In") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  };
  TestCapture() : CBaseFilter("capture", nullptr, &m_lock, GUID{}), in(this) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &in : nullptr; }
  // Must stay above the pin: members are built in this order, and the pin is handed the lock's
  // address.
  CCritSec m_lock;
  In in;
};

// Connects from the output side with a complete type. Because the format type is set too, the type
// is not partial and the pins try just this one instead of enumerating their own.
void Join(IPin* output, IPin* input) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_RGB32);
  type.SetFormatType(&FORMAT_None);
  ASSERT_EQ(S_OK, output->Connect(input, &type));
}

class CrossbarRouting : public testing::Test {
 protected:
  // Builds the three filters but joins none of them; each test makes the connections it needs.
  void SetUp() override {
    CoInitialize(nullptr);
    // The audio-video crossbar at the connectors: tuner video (its audio at input 2), composite without
    // audio, the tuner's audio; video out (its audio companion is output 1) and audio out.
    av = new TestCrossbar({{2, PhysConn_Video_Tuner}, {-1, PhysConn_Video_Composite}, {0, PhysConn_Audio_Tuner}},
                          {{1, PhysConn_Video_VideoDecoder}, {0, PhysConn_Audio_Tuner}});
    avHeld.Attach(av);
    // The video crossbar next to the capture filter: the first crossbar's picture and an S-Video connector.
    video = new TestCrossbar({{-1, PhysConn_Video_VideoDecoder}, {-1, PhysConn_Video_SVideo}},
                             {{-1, PhysConn_Video_VideoDecoder}});
    videoHeld.Attach(video);
    capture = new TestCapture;
    captureHeld.Attach(capture);
  }
  // Pins that were never joined can be disconnected too, so this serves tests that connect only
  // some of the filters or none.
  void TearDown() override {
    av->Unplug();
    video->Unplug();
    capture->in.Disconnect();
    CoUninitialize();
  }

  // The raw pointers reach members that IBaseFilter lacks, such as routed and the pin accessors;
  // the CComPtrs hold the references.
  TestCrossbar* av = nullptr;
  TestCrossbar* video = nullptr;
  TestCapture* capture = nullptr;
  CComPtr<IBaseFilter> avHeld, videoHeld, captureHeld;
};

// The expected order follows the inputs from the capture pin upstream: input 0 of the second
// crossbar leads into the first, giving tuner and composite, and only then comes input 1, S-Video.
TEST_F(CrossbarRouting, TwoChainedCrossbarsGiveRoutesOfTwoRecordsAndSwitchBoth) {
  Join(av->OutputPin(0), video->InputPin(0));
  Join(video->OutputPin(0), &capture->in);
  HRESULT hr = E_FAIL;
  CCrossbarRouting router(&capture->in, &hr);
  ASSERT_EQ(S_OK, hr);
  LONG count = 0;
  ASSERT_EQ(S_OK, router.CountRoutes(&count));
  ASSERT_EQ(3, count) << "tuner and composite through both crossbars, S-Video through the second";
  const LONG expected[] = {PhysConn_Video_Tuner, PhysConn_Video_Composite, PhysConn_Video_SVideo};
  for (LONG i = 0; i < 3; ++i) {
    LONG type = 0;
    ASSERT_EQ(S_OK, router.GetRouteConnector(i, &type));
    EXPECT_EQ(expected[i], type) << i;
  }
  LONG type = 0;
  EXPECT_EQ(E_FAIL, router.GetRouteConnector(3, &type));
  EXPECT_EQ(E_POINTER, router.GetRouteConnector(0, nullptr));

  // The tuner: both crossbars, and on the first its audio with it.
  ASSERT_EQ(S_OK, router.SelectInputType(PhysConn_Video_Tuner));
  // Output 0 takes tuner input 0; the companion of output 0 is output 1 and that of input 0 is
  // input 2, which gives the second pair, 1 to 2.
  EXPECT_EQ((std::map<long, long>{{0, 0}, {1, 2}}), av->routed);
  EXPECT_EQ((std::map<long, long>{{0, 0}}), video->routed);
  LONG selected = -1;
  ASSERT_EQ(S_OK, router.GetSelectedRoute(&selected));
  EXPECT_EQ(0, selected);

  // Composite has no related audio pin: the video alone is switched.
  av->routed.clear();
  // With the map emptied as well, the tuner's audio pair cannot linger and pass for a new switch.
  av->routings = video->routings = 0;
  ASSERT_EQ(S_OK, router.SelectInputType(PhysConn_Video_Composite));
  EXPECT_EQ((std::map<long, long>{{0, 1}}), av->routed);
  EXPECT_EQ(1, av->routings);
  EXPECT_EQ(1, video->routings);
  // Route 2 enters at the second crossbar, so its one record switches output 0 there to input 1.
  ASSERT_EQ(S_OK, router.SelectRoute(2));
  EXPECT_EQ((std::map<long, long>{{0, 1}}), video->routed);
  ASSERT_EQ(S_OK, router.GetSelectedRoute(&selected));
  EXPECT_EQ(2, selected);
  EXPECT_EQ(E_FAIL, router.SelectRoute(3));

  // Audio connectors start no route; a type without a route switches nothing.
  av->routings = video->routings = 0;
  EXPECT_EQ(E_FAIL, router.SelectInputType(PhysConn_Audio_Tuner));
  // Type 4 lies in the video range, but no input of either crossbar has it.
  EXPECT_EQ(E_FAIL, router.SelectInputType(4));
  EXPECT_EQ(0, av->routings + video->routings);
  // A failed selection leaves the earlier one standing.
  ASSERT_EQ(S_OK, router.GetSelectedRoute(&selected));
  EXPECT_EQ(2, selected);

  char name[32];
  ASSERT_EQ(S_OK, router.GetRouteName(2, name, sizeof name));
  EXPECT_STREQ("Video SVideo", name);
  // The size includes the terminating null: 6 leaves room for five characters, so "Video Tuner" is
  // cut to "Video". A size of 0 has no room even for the null and fails.
  ASSERT_EQ(S_OK, router.GetRouteName(0, name, 6));
  EXPECT_STREQ("Video", name);
  EXPECT_EQ(E_FAIL, router.GetRouteName(0, name, 0));
  EXPECT_EQ(E_FAIL, router.GetRouteName(0, nullptr, 10));
  EXPECT_EQ(E_FAIL, router.GetRouteName(3, name, sizeof name));
}

TEST(CrossbarNames, ConnectorTypesNameAsTheTableSays) {
  // Besides named types, the table probes just outside the ranges: 0 and 14 around the video
  // names, 4106 after the last audio name, and a negative value.
  const struct {
    LONG type;
    const char* name;
  } names[] = {{1, "Video Tuner"},  {2, "Video Composite"}, {3, "Video SVideo"},     {13, "Video Encoder"},
               {14, "Unknown"},     {0, "Unknown"},         {4096, "Audio Tuner"},   {4103, "Audio 1394"},
               {4105, "Audio Decoder"}, {4106, "Unknown"},  {-1, "Unknown"}};
  for (const auto& n : names) EXPECT_STREQ(n.name, CCrossbarRouting::ConnectorName(n.type)) << n.type;
}

TEST_F(CrossbarRouting, ACapturePinWithNothingUpstreamHasNoRoutes) {
  // Starts as the opposite of the expected result, so the check passes only if the constructor
  // wrote it.
  HRESULT hr = S_OK;
  CCrossbarRouting router(&capture->in, &hr);
  EXPECT_EQ(E_FAIL, hr);
  LONG count = -1;
  ASSERT_EQ(S_OK, router.CountRoutes(&count));
  EXPECT_EQ(0, count);
  // With no routes at all the answer is S_FALSE, unlike the E_FAIL for a type missing among
  // existing routes.
  EXPECT_EQ(S_FALSE, router.SelectInputType(PhysConn_Video_Composite));

  // A filter upstream that is no crossbar is no route either.
  Join(av->OutputPin(0), video->InputPin(0));
  CCrossbarRouting direct(video->InputPin(0), &hr);  // the first crossbar's pins lead to connectors only
  EXPECT_EQ(S_OK, hr);
  ASSERT_EQ(S_OK, direct.CountRoutes(&count));
  // Tuner and composite. The first crossbar's audio input starts no route, and S-Video belongs to
  // the second crossbar, which lies downstream of the starting pin.
  EXPECT_EQ(2, count);
}

// Checks the router against the chosen input recorded in the script: index 0 is composite and
// index 1 is S-Video, in the order of card.inputs.
TEST_F(CrossbarRouting, TheScriptedDevicesSVideoInputIsRoutedByItsType) {
  platform::media::MediaScript script;
  platform::media::ScriptedVideoDevice card;
  card.name = "Osprey-210 Video Device";
  card.inputs = {{"Composite1", false}, {"S-Video", false}};
  script.videoDevices = {card};
  platform::media::UseScriptedBackend(&script);
  {
    // The inner block releases the graph, device and router before the scripted backend is
    // withdrawn.
    CComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(S_OK, builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, builder->SetFiltergraph(graph));
    CComPtr<ICreateDevEnum> devices;
    ASSERT_EQ(S_OK, devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0));
    CComPtr<IMoniker> moniker;
    ASSERT_EQ(S_OK, monikers->Next(1, &moniker, nullptr));
    CComPtr<IBaseFilter> device;
    ASSERT_EQ(S_OK, moniker->BindToObject(nullptr, nullptr, __uuidof(IBaseFilter), reinterpret_cast<void**>(&device)));
    ASSERT_EQ(S_OK, graph->AddFilter(device, u"Osprey-210 Video Device"));
    CComPtr<IAMCrossbar> crossbar;
    // Needed for its effect, as the pointer is not used again: the search places the crossbar
    // upstream of the device. It has to precede the router, which finds no routes on an
    // unconnected pin.
    ASSERT_EQ(S_OK, builder->FindInterface(nullptr, nullptr, device, __uuidof(IAMCrossbar), reinterpret_cast<void**>(&crossbar)));
    CComPtr<IPin> analogIn;
    // FALSE also accepts a connected pin, which this one is by now.
    ASSERT_EQ(S_OK, builder->FindPin(device, PINDIR_INPUT, &PIN_CATEGORY_ANALOGVIDEOIN, nullptr, FALSE, 0, &analogIn));
    HRESULT hr = E_FAIL;
    CCrossbarRouting router(analogIn, &hr);
    ASSERT_EQ(S_OK, hr);
    LONG count = 0;
    ASSERT_EQ(S_OK, router.CountRoutes(&count));
    EXPECT_EQ(2, count);
    ASSERT_EQ(S_OK, router.SelectInputType(PhysConn_Video_SVideo));
    // Read from script, since card was only copied into it.
    EXPECT_EQ(1, script.videoDevices[0].input);
    ASSERT_EQ(S_OK, router.SelectInputType(PhysConn_Video_Composite));
    EXPECT_EQ(0, script.videoDevices[0].input);
    EXPECT_EQ(E_FAIL, router.SelectInputType(PhysConn_Video_Tuner));
  }
  // The script is a local variable, so the backend is detached from it while it still exists.
  platform::media::UseScriptedBackend(nullptr);
}

}  // namespace
