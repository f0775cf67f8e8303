// Capture graphs over scripted devices: the device enumerator and its monikers, the capture filters' pins
// and controls, the crossbar the capture graph builder places, dropped frames, audio input lines, and a
// capture graph built as the recorder builds it delivering to a sink of the base classes.
#include <cstring>

#include "mediafixture.h"
#include "platform/base/systime.h"
#include "platform/media/devices.h"
#include "platform/media/internal/capturedevices.h"
#include "platform/media/internal/v4l2text.h"

namespace {

using mediatest::TwoPinSink;
using platform::media::MediaScript;
using platform::media::ScriptedAudioDevice;
using platform::media::ScriptedVideoDevice;

// Keeps the low byte of each UTF-16 unit, so U+00FC becomes 0xFC, the Windows-1252 code of the
// same letter. It stops at the first zero unit and does not use the BSTR's own length. A null BSTR
// gives an empty string.
std::string Cp1252(BSTR text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Fixture that owns the script, the test clock and the capture graph builder. A test chooses
// devices by friendly name, drives them through COM interfaces and then reads the effect in
// script.videoDevices or script.audioDevices. The indices there follow the order in which SetUp
// lists the devices.
class CaptureTest : public mediatest::MediaTest {
 protected:
  // Whether the devices are the script's (else the system's, with the test sources enabled).
  virtual bool Scripted() const { return true; }
  // Takes one of two paths. The system path writes the setting for the test sources and returns
  // early, so neither the script nor the test clock is installed. The scripted path installs both
  // before the graph and builder are created.
  void SetUp() override {
    MediaTest::SetUp();
    if (!Scripted()) {
      HKEY key;
      // RegCreateKeyEx opens the key if it is there and creates it if not, so the test does not
      // depend on earlier settings of the user.
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
      const DWORD on = 1;
      RegSetValueEx(key, platform::media::kTestSourcesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
      RegCloseKey(key);
      OpenGraph();
      ASSERT_EQ(S_OK, builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
      // The builder works on the graph it is given here. FindInterface and RenderStream in the
      // tests rely on it being the same graph that Choose adds its filters to.
      ASSERT_EQ(S_OK, builder->SetFiltergraph(graph));
      return;
    }
    platform::SetClock(&clock);
    ScriptedVideoDevice card;
    card.name = "Osprey-210 Video Device";
    // The order matters: the crossbar test expects input 0 to be composite and input 1 to be
    // S-Video.
    card.inputs = {{"Composite1", false}, {"S-Video", false}};
    card.standards = {"NTSC-M", "PAL-B"};
    // Sequence numbers the driver skips. The graph test reads them back as two dropped frames.
    card.dropped = {5, 6};
    ScriptedVideoDevice camera;
    camera.name = "USB Camera";
    // The camera is the counterpart of the card: no preview pin, no inputs and no standards. The
    // tests use it for the answers a device gives when it lacks these.
    camera.preview = false;
    script.videoDevices = {card, camera};
    ScriptedAudioDevice sound;
    sound.name = "Line In (HDA Intel)";
    // The flag tells whether the line has automatic gain: the mixer test switches it on for Mic
    // and gets E_NOTIMPL for Line.
    sound.lines = {{"Mic", true}, {"Line", false}};
    script.audioDevices = {sound};
    // Only the address is handed over, so the script must outlive its use as backend. Tests may
    // also change it afterwards, as the enumerator test does when it clears the audio devices.
    platform::media::UseScriptedBackend(&script);
    OpenGraph();
    ASSERT_EQ(S_OK, builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, builder->SetFiltergraph(graph));
  }
  // The builder goes first because it holds a reference to the graph. The backend and clock are
  // withdrawn after the base class has torn down, while the members they point to still exist. The
  // two null calls also run for the system path, where nothing was installed.
  void TearDown() override {
    builder.Release();
    MediaTest::TearDown();
    platform::media::UseScriptedBackend(nullptr);
    platform::SetClock(nullptr);
  }

  // The friendly names of the category, in the enumerator's order.
  std::vector<std::string> Names(REFCLSID category) {
    // Reads names through each moniker's property bag, without binding the device itself to a
    // filter. An empty category gives an empty list.
    std::vector<std::string> names;
    CComPtr<ICreateDevEnum> devices;
    EXPECT_EQ(S_OK, devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE, which SUCCEEDED would accept although the enumerator is
    // null. Hence the comparison with S_OK.
    if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) return names;
    IMoniker* moniker = nullptr;
    // The fetched count may be null because one item is asked for at a time. Each moniker returned
    // carries a reference, which the loop releases at its end.
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
      CComPtr<IPropertyBag> bag;
      EXPECT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, __uuidof(IPropertyBag), reinterpret_cast<void**>(&bag)));
      VARIANT value;
      // The variant must be initialized before Read, which takes the type in it as the type
      // wanted. VT_EMPTY accepts the value as stored.
      VariantInit(&value);
      EXPECT_EQ(S_OK, bag->Read(u"FriendlyName", &value, nullptr));
      EXPECT_EQ(VT_BSTR, value.vt);
      // The name is copied out before VariantClear frees the BSTR.
      names.push_back(Cp1252(value.bstrVal));
      VariantClear(&value);
      moniker->Release();
    }
    return names;
  }

  // The recorder's choice: the first device of the category whose friendly name contains the text, bound
  // and added to the graph under its name.
  CComPtr<IBaseFilter> Choose(REFCLSID category, const std::string& part) {
    // Walks the category as Names does but stops at the first match that binds. An empty text
    // matches at position 0 of any name, so "" picks the first device that can be bound. Without a
    // match the result is null, which callers test with ASSERT_TRUE or EXPECT_FALSE.
    CComPtr<ICreateDevEnum> devices;
    devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER);
    CComPtr<IEnumMoniker> monikers;
    if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) return nullptr;
    IMoniker* moniker = nullptr;
    CComPtr<IBaseFilter> filter;
    // The filter is tested before Next is called. In the other order a further moniker would be
    // fetched after the match, and the body that releases it would not run.
    while (!filter && monikers->Next(1, &moniker, nullptr) == S_OK) {
      CComPtr<IPropertyBag> bag;
      moniker->BindToStorage(nullptr, nullptr, __uuidof(IPropertyBag), reinterpret_cast<void**>(&bag));
      VARIANT value;
      VariantInit(&value);
      bag->Read(u"FriendlyName", &value, nullptr);
      const std::string name = Cp1252(value.bstrVal);
      if (name.find(part) != std::string::npos &&
          SUCCEEDED(moniker->BindToObject(nullptr, nullptr, __uuidof(IBaseFilter), reinterpret_cast<void**>(&filter)))) {
        // Must come before VariantClear, since the filter's name in the graph is taken from the
        // variant's string.
        EXPECT_EQ(S_OK, graph->AddFilter(filter, value.bstrVal));
      }
      VariantClear(&value);
      moniker->Release();
    }
    return filter;
  }

  // Asks the builder for an interface on the filter, with the media type fixed to video. A null
  // category sets no limit on the pin. Tests of a refusal pass the expected code and get a null
  // pointer back. The search can itself change the graph: the first one on the card adds the
  // crossbar.
  template <class Interface>
  CComPtr<Interface> Find(const GUID* category, IBaseFilter* filter, HRESULT expected = S_OK) {
    CComPtr<Interface> found;
    EXPECT_EQ(expected, builder->FindInterface(category, &MEDIATYPE_Video, filter, __uuidof(Interface),
                                               reinterpret_cast<void**>(&found)));
    return found;
  }
  // The result of FindPin is not checked: a pin that does not exist leaves the pointer null, and
  // that is what the callers test.
  static CComPtr<IPin> PinNamed(IBaseFilter* filter, const char16_t* name) {
    CComPtr<IPin> pin;
    filter->FindPin(name, &pin);
    return pin;
  }
  // Counts by walking the graph, releasing each filter it is handed. Comparing counts shows
  // whether the builder added a filter of its own.
  int FilterCount() {
    CComPtr<IEnumFilters> filters;
    graph->EnumFilters(&filters);
    IBaseFilter* filter = nullptr;
    int n = 0;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
      filter->Release();
      ++n;
    }
    return n;
  }

  // SYSTEMTIME has the day of the week between month and day, so the 0 is the weekday and the 1
  // after it the day of the month. The 8 is the hour.
  platform::TestClock clock{SYSTEMTIME{2024, 3, 0, 1, 8, 0, 0, 0}};
  MediaScript script;
  CComPtr<ICaptureGraphBuilder2> builder;
};

TEST_F(CaptureTest, TheEnumeratorListsEachCategoryByFriendlyName) {
  EXPECT_EQ((std::vector<std::string>{"Osprey-210 Video Device", "USB Camera"}), Names(CLSID_VideoInputDeviceCategory));
  EXPECT_EQ((std::vector<std::string>{"Line In (HDA Intel)"}), Names(CLSID_AudioInputDeviceCategory));
  EXPECT_EQ((std::vector<std::string>{"MPEG-4 Video Encoder"}), Names(CLSID_VideoCompressorCategory));
  EXPECT_EQ((std::vector<std::string>{"MPEG Layer-2 Audio Encoder", "MPEG Layer-3 Audio Encoder"}),
            Names(CLSID_AudioCompressorCategory));

  // An empty category answers S_FALSE without an enumerator; an unknown one is refused; a compressor
  // whose class cannot be made is not listed.
  CComPtr<ICreateDevEnum> devices;
  ASSERT_EQ(S_OK, devices.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER));
  script.audioDevices.clear();
  // A non-null start value, so that the null found afterwards proves the call itself cleared the
  // pointer.
  IEnumMoniker* monikers = reinterpret_cast<IEnumMoniker*>(1);
  EXPECT_EQ(S_FALSE, devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0));
  EXPECT_EQ(nullptr, monikers);
  // The smart tee is a filter class, not a device category, which makes it a well-formed GUID the
  // enumerator does not know.
  EXPECT_EQ(E_INVALIDARG, devices->CreateClassEnumerator(CLSID_SmartTee, &monikers, 0));
  // Takes effect on the next enumeration: the Layer-2 encoder was in the list above and is gone
  // from the one below.
  script.FailClass(CLSID_MpegLayer2Encoder);
  EXPECT_EQ((std::vector<std::string>{"MPEG Layer-3 Audio Encoder"}), Names(CLSID_AudioCompressorCategory));

  // The property bag has the friendly name only, and cannot be written.
  CComPtr<IEnumMoniker> list;
  ASSERT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0));
  CComPtr<IMoniker> moniker;
  ASSERT_EQ(S_OK, list->Next(1, &moniker, nullptr));
  CComPtr<IPropertyBag> bag;
  ASSERT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, __uuidof(IPropertyBag), reinterpret_cast<void**>(&bag)));
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(E_INVALIDARG, bag->Read(u"DevicePath", &value, nullptr));
  EXPECT_EQ(E_ACCESSDENIED, bag->Write(u"FriendlyName", &value));
}

// Checks the pins by name and category, then the answers of the builder's search. The card has
// three named pins and the camera just the capture pin.
TEST_F(CaptureTest, ADeviceFilterHasTheDevicesPinsAndCategories) {
  CComPtr<IBaseFilter> card = Choose(CLSID_VideoInputDeviceCategory, "");
  CComPtr<IBaseFilter> camera = Choose(CLSID_VideoInputDeviceCategory, "Camera");
  ASSERT_TRUE(card && camera);
  EXPECT_FALSE(Choose(CLSID_VideoInputDeviceCategory, "osprey"));  // the match is case-sensitive
  // The table holds plain pointers; card and camera keep the filters alive while it is used.
  const struct {
    IBaseFilter* filter;
    const char16_t* pin;
    const GUID* category;  // null: no such pin
  } cases[] = {
      {card, u"Capture", &PIN_CATEGORY_CAPTURE},         {card, u"Preview", &PIN_CATEGORY_PREVIEW},
      {card, u"Analog Video In", &PIN_CATEGORY_ANALOGVIDEOIN}, {camera, u"Capture", &PIN_CATEGORY_CAPTURE},
      {camera, u"Preview", nullptr},                     {camera, u"Analog Video In", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pin, c.pin + std::char_traits<char16_t>::length(c.pin)));
    CComPtr<IPin> pin = PinNamed(c.filter, c.pin);
    // The pin must be there exactly when the row names a category, so a pin too many fails as well
    // as one missing.
    ASSERT_EQ(c.category != nullptr, pin != nullptr);
    if (!pin) continue;
    CComPtr<IKsPropertySet> properties;
    ASSERT_EQ(S_OK, pin->QueryInterface(__uuidof(IKsPropertySet), reinterpret_cast<void**>(&properties)));
    GUID category{};
    DWORD returned = 0;
    EXPECT_EQ(S_OK, properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof category,
                                    &returned));
    EXPECT_EQ(*c.category, category);
    EXPECT_EQ(sizeof(GUID), returned);
    // The buffer is said to be 8 bytes, half of the 16 a GUID takes. The next call has room enough
    // but asks for a property set the pin does not have.
    EXPECT_EQ(E_UNEXPECTED, properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 8, &returned));
    EXPECT_EQ(E_PROP_SET_UNSUPPORTED, properties->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &category, 16, &returned));
  }
  // The preview query tells whether a device has a preview pin; the dropped-frame counters are the
  // capture pin's.
  EXPECT_TRUE(Find<IAMStreamConfig>(&PIN_CATEGORY_PREVIEW, card));
  // The two refusals differ: E_FAIL when the device has no pin of the category, E_NOINTERFACE when
  // the pin exists but lacks the interface, as with the card's preview pin below.
  EXPECT_FALSE(Find<IAMStreamConfig>(&PIN_CATEGORY_PREVIEW, camera, E_FAIL));
  EXPECT_TRUE(Find<IAMDroppedFrames>(&PIN_CATEGORY_CAPTURE, camera));
  EXPECT_FALSE(Find<IAMDroppedFrames>(&PIN_CATEGORY_PREVIEW, card, E_NOINTERFACE));
}

TEST_F(CaptureTest, TheCrossbarRoutesTheDevicesInputs) {
  CComPtr<IBaseFilter> card = Choose(CLSID_VideoInputDeviceCategory, "Osprey");
  ASSERT_TRUE(card);
  // The count before any search. It rises to 2 with the first search and must stay there after the
  // second, which shows that one crossbar is reused.
  ASSERT_EQ(1, FilterCount());
  // The first search on the device puts its crossbar in front of the analog-video-in pin; later ones
  // find it there.
  CComPtr<IAMAnalogVideoDecoder> decoder = Find<IAMAnalogVideoDecoder>(&PIN_CATEGORY_CAPTURE, card);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(2, FilterCount());
  CComPtr<IPin> upstream;
  ASSERT_EQ(S_OK, PinNamed(card, u"Analog Video In")->ConnectedTo(&upstream));
  CComPtr<IAMCrossbar> crossbar = Find<IAMCrossbar>(nullptr, card);
  ASSERT_TRUE(crossbar);
  EXPECT_EQ(2, FilterCount());

  long outputs = 0, inputs = 0;
  ASSERT_EQ(S_OK, crossbar->get_PinCounts(&outputs, &inputs));
  EXPECT_EQ(1, outputs);
  EXPECT_EQ(2, inputs);
  // The same order as the card's inputs in SetUp: "Composite1", then "S-Video".
  const long types[] = {PhysConn_Video_Composite, PhysConn_Video_SVideo};
  // TRUE asks about an input pin. A related pin of -1 means that no other pin is paired with it,
  // such as an audio input that would switch along with the picture.
  for (long i = 0; i < 2; ++i) {
    long related = 0, type = 0;
    ASSERT_EQ(S_OK, crossbar->get_CrossbarPinInfo(TRUE, i, &related, &type));
    EXPECT_EQ(types[i], type);
    EXPECT_EQ(-1, related);
    EXPECT_EQ(S_OK, crossbar->CanRoute(0, i));
  }
  long related = 0, type = 0;
  EXPECT_EQ(S_OK, crossbar->get_CrossbarPinInfo(FALSE, 0, &related, &type));
  EXPECT_EQ(PhysConn_Video_VideoDecoder, type);
  // With two inputs the valid indices are 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(E_INVALIDARG, crossbar->CanRoute(0, 2));
  EXPECT_EQ(E_INVALIDARG, crossbar->get_CrossbarPinInfo(TRUE, 2, &related, &type));

  // Routes input 1 to the only output, 0. The effect is checked twice, in the script's device and
  // through the crossbar's own answer. The refused route to -1 further down must leave input 1
  // selected.
  ASSERT_EQ(S_OK, crossbar->Route(0, 1));
  EXPECT_EQ(1, script.videoDevices[0].input);
  long routed = -1;
  EXPECT_EQ(S_OK, crossbar->get_IsRoutedTo(0, &routed));
  EXPECT_EQ(1, routed);
  EXPECT_EQ(E_INVALIDARG, crossbar->Route(0, -1));
  EXPECT_EQ(1, script.videoDevices[0].input);

  // TV standards: PAL B selects the driver's PAL standard; one the device lacks is refused.
  long available = 0;
  EXPECT_EQ(S_OK, decoder->get_AvailableTVFormats(&available));
  // The formats are bit flags, one for each standard the script lists for the card.
  EXPECT_EQ(AnalogVideo_NTSC_M | AnalogVideo_PAL_B, available);
  EXPECT_EQ(S_OK, decoder->put_TVFormat(AnalogVideo_PAL_B));
  EXPECT_EQ("PAL-B", script.videoDevices[0].standard);
  // The card has standards but not this one, hence E_INVALIDARG, and the PAL-B chosen before
  // stays. A device with no standards answers E_FAIL instead, as the next test shows.
  EXPECT_EQ(E_INVALIDARG, decoder->put_TVFormat(AnalogVideo_SECAM_G));
  EXPECT_EQ("PAL-B", script.videoDevices[0].standard);
}

// The decoder interface is found even on the camera, so a caller learns of the missing standards
// only from put_TVFormat. No crossbar is placed, and the filter count stays at 1.
TEST_F(CaptureTest, ADeviceWithoutInputsOrStandardsHasNoCrossbarAndRefusesTheFormat) {
  CComPtr<IBaseFilter> camera = Choose(CLSID_VideoInputDeviceCategory, "Camera");
  ASSERT_TRUE(camera);
  CComPtr<IAMAnalogVideoDecoder> decoder = Find<IAMAnalogVideoDecoder>(&PIN_CATEGORY_CAPTURE, camera);
  ASSERT_TRUE(decoder);
  EXPECT_EQ(E_FAIL, decoder->put_TVFormat(AnalogVideo_NTSC_M));
  EXPECT_FALSE(Find<IAMCrossbar>(nullptr, camera, E_NOINTERFACE));
  EXPECT_EQ(1, FilterCount());
}

TEST_F(CaptureTest, TheStreamConfigurationSetsThePictureAndTheSound) {
  CComPtr<IBaseFilter> card = Choose(CLSID_VideoInputDeviceCategory, "");
  ASSERT_TRUE(card);
  CComPtr<IAMStreamConfig> capture = Find<IAMStreamConfig>(&PIN_CATEGORY_CAPTURE, card);
  CComPtr<IAMStreamConfig> preview = Find<IAMStreamConfig>(&PIN_CATEGORY_PREVIEW, card);
  ASSERT_TRUE(capture && preview);

  // As the recorder sets it: target rectangle and bitmap size 720 x 288, 29.97 frames per second.
  AM_MEDIA_TYPE* type = nullptr;
  // GetFormat allocates the type and the caller frees it with DeleteMediaType. The format block
  // may be read as VIDEOINFOHEADER only after formattype has been checked.
  ASSERT_EQ(S_OK, capture->GetFormat(&type));
  ASSERT_EQ(FORMAT_VideoInfo, type->formattype);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  info->rcTarget = {0, 0, 720, 288};
  info->bmiHeader.biWidth = 720;
  info->bmiHeader.biHeight = 288;
  // In units of 100 ns: 10,000,000 / 29.97 is about 333,667.
  info->AvgTimePerFrame = 333'667;
  EXPECT_EQ(S_OK, capture->SetFormat(type));
  DeleteMediaType(type);
  // Only the capture pin was set, yet both pins must report the new picture: they share one
  // format.
  for (IAMStreamConfig* config : {capture.p_, preview.p_}) {
    ASSERT_EQ(S_OK, config->GetFormat(&type));
    info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(720, info->bmiHeader.biWidth);
    EXPECT_EQ(288, info->bmiHeader.biHeight);
    EXPECT_EQ(333'667, info->AvgTimePerFrame);
    // The test did not set the image size, so the filter worked it out: 720 x 288 pixels at 4
    // bytes each are 829,440 bytes.
    EXPECT_EQ(720u * 288u * 4u, info->bmiHeader.biSizeImage);
    DeleteMediaType(type);
  }

  // Refused: a picture without a size, one too large, a frame time over a second, a sound type, a format
  // block shorter than its header.
  const struct {
    LONG width, height;
    REFERENCE_TIME frameTime;
    GUID major;
    ULONG formatBytes;
  } refused[] = {
      {0, 0, 333'667, MEDIATYPE_Video, sizeof(VIDEOINFOHEADER)},
      {5000, 240, 333'667, MEDIATYPE_Video, sizeof(VIDEOINFOHEADER)},
      {320, 240, 20'000'000, MEDIATYPE_Video, sizeof(VIDEOINFOHEADER)},
      {320, 240, 333'667, MEDIATYPE_Audio, sizeof(VIDEOINFOHEADER)},
      {320, 240, 333'667, MEDIATYPE_Video, 40},
  };
  for (const auto& r : refused) {
    CMediaType bad = platform::media::VideoFormat(r.width, r.height, r.frameTime);
    auto* header = reinterpret_cast<VIDEOINFOHEADER*>(bad.pbFormat);
    header->rcTarget = {0, 0, r.width, r.height};
    bad.majortype = r.major;
    bad.cbFormat = r.formatBytes;
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, capture->SetFormat(&bad));
    // Puts back the true length of the block before the media type is destroyed.
    bad.cbFormat = sizeof(VIDEOINFOHEADER);
  }

  // The sound: the recorder's PCM type at 11,000 samples per second; 12 bits per sample is refused.
  CComPtr<IBaseFilter> sound = Choose(CLSID_AudioInputDeviceCategory, "");
  ASSERT_TRUE(sound);
  CComPtr<IAMStreamConfig> audio;
  // Called directly because Find searches for video only.
  ASSERT_EQ(S_OK, builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, sound, __uuidof(IAMStreamConfig),
                                         reinterpret_cast<void**>(&audio)));
  CMediaType pcm = platform::media::PcmFormat(2, 11000, 16);
  EXPECT_EQ(S_OK, audio->SetFormat(&pcm));
  ASSERT_EQ(S_OK, audio->GetFormat(&type));
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
  EXPECT_EQ(11000u, wave->nSamplesPerSec);
  // Two channels of 16 bits make 4 bytes per sample frame, and 4 x 11,000 is 44,000 bytes per
  // second.
  EXPECT_EQ(44000u, wave->nAvgBytesPerSec);
  DeleteMediaType(type);
  reinterpret_cast<WAVEFORMATEX*>(pcm.pbFormat)->wBitsPerSample = 12;
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, audio->SetFormat(&pcm));
}

TEST_F(CaptureTest, AudioInputLinesAreEnabledAndLevelled) {
  CComPtr<IBaseFilter> sound = Choose(CLSID_AudioInputDeviceCategory, "HDA");
  ASSERT_TRUE(sound);
  CComPtr<IAMAudioInputMixer> mic, line;
  // Each input line is a pin named after it, and the mixer interface of a pin controls that line
  // alone. Pin names are matched with case, so "mic" finds nothing below.
  ASSERT_EQ(S_OK, PinNamed(sound, u"Mic")->QueryInterface(__uuidof(IAMAudioInputMixer), reinterpret_cast<void**>(&mic)));
  ASSERT_EQ(S_OK, PinNamed(sound, u"Line")->QueryInterface(__uuidof(IAMAudioInputMixer), reinterpret_cast<void**>(&line)));
  EXPECT_FALSE(PinNamed(sound, u"mic"));

  EXPECT_EQ(S_OK, mic->put_Enable(TRUE));
  EXPECT_EQ(S_OK, mic->put_MixLevel(AMF_AUTOMATICGAIN));
  // A reference into the script, not a copy, so the checks below see what the filter writes to the
  // line.
  const ScriptedAudioDevice::Line& micLine = script.audioDevices[0].lines[0];
  EXPECT_TRUE(micLine.enabled);
  EXPECT_TRUE(micLine.gainOn);
  double level = 0;
  EXPECT_EQ(S_OK, mic->get_MixLevel(&level));
  // AMF_AUTOMATICGAIN is -1.0, outside the range of levels, so the same call can carry either a
  // level or the request for automatic gain.
  EXPECT_EQ(AMF_AUTOMATICGAIN, level);
  EXPECT_EQ(S_OK, mic->put_MixLevel(0.25));  // a level turns the automatic gain off
  EXPECT_FALSE(micLine.gainOn);
  EXPECT_EQ(0.25, micLine.level);

  // The line without automatic gain; levels outside 0 to 1 are refused.
  EXPECT_EQ(E_NOTIMPL, line->put_MixLevel(AMF_AUTOMATICGAIN));
  EXPECT_EQ(E_INVALIDARG, line->put_MixLevel(1.5));
  EXPECT_EQ(S_OK, line->put_MixLevel(0.75));
  // 0.75 is exact in binary, so comparing with equality is sound; the same holds for 0.25 above.
  // Setting a level does not enable the line, as the next check shows.
  EXPECT_EQ(0.75, script.audioDevices[0].lines[1].level);
  EXPECT_FALSE(script.audioDevices[0].lines[1].enabled);
}

// The recorder's graph with a preview pin: capture through the compressor into the sink, the preview into
// the renderer; the sound through its compressor into the sink's second input.
TEST_F(CaptureTest, ACaptureGraphDeliversCompressedStreamsAndCountsDroppedFrames) {
  CComPtr<IBaseFilter> card = Choose(CLSID_VideoInputDeviceCategory, "");
  CComPtr<IBaseFilter> videoCodec = Choose(CLSID_VideoCompressorCategory, "");
  CComPtr<IBaseFilter> sound = Choose(CLSID_AudioInputDeviceCategory, "");
  CComPtr<IBaseFilter> audioCodec = Choose(CLSID_AudioCompressorCategory, "");
  ASSERT_TRUE(card && videoCodec && sound && audioCodec);
  CComPtr<IBaseFilter> renderer = Create(CLSID_VideoRenderer);
  ASSERT_EQ(S_OK, graph->AddFilter(renderer, u"VidRenderer"));
  // The plain pointer gives the test access to the sink's received samples. Attach takes over the
  // reference the object was created with, without adding one.
  auto* sink = new TwoPinSink();
  CComPtr<IBaseFilter> sinkFilter;
  sinkFilter.Attach(sink);
  ASSERT_EQ(S_OK, graph->AddFilter(sinkFilter, u"Stream Controller"));

  CComPtr<IAMStreamConfig> config = Find<IAMStreamConfig>(&PIN_CATEGORY_CAPTURE, card);
  ASSERT_TRUE(config);
  ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, card, videoCodec, sinkFilter));
  CMediaType picture = platform::media::VideoFormat(640, 480, 333'667);
  // The 640 x 480 picture is refused once the pin is connected, so the sink is later found to have
  // a width of 320.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, config->SetFormat(&picture));  // the picture the connection agreed stays
  // The card offers no interleaved stream. The failed attempt must leave the preview pin free for
  // the video request that follows.
  EXPECT_EQ(VFW_E_NOT_FOUND,
            builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved, card, nullptr, renderer));
  ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, card, nullptr, renderer));
  EXPECT_TRUE(Connected(PinNamed(card, u"Capture")));
  CComPtr<IPin> previewPeer;
  ASSERT_EQ(S_OK, PinNamed(card, u"Preview")->ConnectedTo(&previewPeer));
  EXPECT_EQ(GetPin(renderer, PINDIR_INPUT, 0).p_, previewPeer.p_);
  CComPtr<IPin> soundOut = GetPin(sound, PINDIR_OUTPUT, 0);
  // The sound is connected pin by pin, which selects the sink's second input explicitly.
  ASSERT_EQ(S_OK, graph->Connect(soundOut, GetPin(audioCodec, PINDIR_INPUT, 0)));
  ASSERT_EQ(S_OK, graph->Connect(GetPin(audioCodec, PINDIR_OUTPUT, 0), GetPin(sinkFilter, PINDIR_INPUT, 1)));

  // The compressed types reach the sink: MPEG-4 pictures of the capture size, MPEG audio.
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, GetPin(sinkFilter, PINDIR_INPUT, 0)->ConnectionMediaType(&type));
  EXPECT_EQ(MEDIASUBTYPE_MP4V, type.subtype);
  EXPECT_EQ(320, reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth);
  // FreeMediaType frees the format block only, as the structure is a local variable.
  // DeleteMediaType is for types that GetFormat allocated. The width has to be read before this.
  FreeMediaType(type);
  ASSERT_EQ(S_OK, GetPin(sinkFilter, PINDIR_INPUT, 1)->ConnectionMediaType(&type));
  EXPECT_EQ(MEDIASUBTYPE_MPEG1AudioPayload, type.subtype);
  FreeMediaType(type);

  CComPtr<IAMDroppedFrames> dropped = Find<IAMDroppedFrames>(&PIN_CATEGORY_CAPTURE, card);
  ASSERT_TRUE(dropped);
  ASSERT_EQ(S_OK, control->Run());
  // The same pin is both connected and running here; the answer shows that the running state is
  // reported first.
  EXPECT_EQ(VFW_E_NOT_STOPPED, config->SetFormat(&picture));
  ASSERT_TRUE(sink->WaitFor([&] { return sink->video.received.size() >= 4 && !sink->audio.received.empty(); }));
  ASSERT_EQ(S_OK, control->Stop());
  long lost = -1, kept = -1;
  EXPECT_EQ(S_OK, dropped->GetNumDropped(&lost));
  EXPECT_EQ(S_OK, dropped->GetNumNotDropped(&kept));
  // Frame numbers 0 to 19 without 5 and 6 give 18 kept and 2 lost, the same arithmetic as the
  // first FrameCounter case. The counters can still be read after Stop.
  EXPECT_EQ(2, lost);
  EXPECT_EQ(18, kept);
  // The first picture must be a key frame, since a decoder cannot start from one that depends on
  // earlier pictures.
  EXPECT_TRUE(sink->video.received[0].sync);
  for (size_t i = 1; i < sink->video.received.size(); ++i)
    EXPECT_GT(sink->video.received[i].start, sink->video.received[i - 1].start);
  sink->video.ReleaseHeld();
}

// The same graph on GStreamer with the test sources: the first device and compressor of each category,
// 320 x 240 at 29.97 frames per second, the preview shown in the test window.
// With the parameter the preview comes from the smart tee's second output, as for devices without a
// preview pin.
class GStreamerCaptureTest : public CaptureTest, public testing::WithParamInterface<bool> {
 protected:
  // SetUp consults this virtual method, which turns the inherited fixture to the system's devices.
  bool Scripted() const override { return false; }
};

TEST_P(GStreamerCaptureTest, TestSourcesDeliverCompressedPicturesAndSoundWhileRunning) {
  CComPtr<IBaseFilter> card = Choose(CLSID_VideoInputDeviceCategory, "");
  CComPtr<IBaseFilter> videoCodec = Choose(CLSID_VideoCompressorCategory, "");
  CComPtr<IBaseFilter> sound = Choose(CLSID_AudioInputDeviceCategory, "");
  CComPtr<IBaseFilter> audioCodec = Choose(CLSID_AudioCompressorCategory, "");
  // Choose returns null when a category lists no encoder. This check comes before the assertion on
  // the devices so that a machine without encoders skips the test and does not fail it.
  if (!videoCodec || !audioCodec) GTEST_SKIP() << "GStreamer's encoders are not installed";
  ASSERT_TRUE(card && sound);
  CComPtr<IBaseFilter> renderer = Create(CLSID_VideoRenderer);
  ASSERT_EQ(S_OK, graph->AddFilter(renderer, u"VidRenderer"));
  auto* sink = new TwoPinSink();
  CComPtr<IBaseFilter> sinkFilter;
  sinkFilter.Attach(sink);
  ASSERT_EQ(S_OK, graph->AddFilter(sinkFilter, u"Stream Controller"));

  CComPtr<IAMStreamConfig> config = Find<IAMStreamConfig>(&PIN_CATEGORY_CAPTURE, card);
  ASSERT_TRUE(config);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(S_OK, config->GetFormat(&type));
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  info->rcTarget = {0, 0, 320, 240};
  info->bmiHeader.biWidth = 320;
  info->bmiHeader.biHeight = 240;
  // The division is done in float, whose steps near this value are 1/32. The quotient rounds to
  // 333,667.0 and the cast keeps 333,667.
  info->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10'000'000 / 29.97f);
  EXPECT_EQ(333'667, info->AvgTimePerFrame);
  ASSERT_EQ(S_OK, config->SetFormat(type));
  DeleteMediaType(type);

  CComPtr<IBaseFilter> tee;
  // The tee takes the card's single output stream and splits it: output 0 goes through the
  // compressor to the sink, output 1 to the preview. Render leaves it to the graph to find a
  // renderer for that second output.
  if (GetParam()) {
    tee = Create(CLSID_SmartTee);
    ASSERT_EQ(S_OK, graph->AddFilter(tee, u"Tee Filter"));
    ASSERT_EQ(S_OK, graph->Connect(GetPin(card, PINDIR_OUTPUT, 0), GetPin(tee, PINDIR_INPUT, 0)));
    ASSERT_EQ(S_OK, graph->Connect(GetPin(tee, PINDIR_OUTPUT, 0), GetPin(videoCodec, PINDIR_INPUT, 0)));
    ASSERT_EQ(S_OK, graph->Connect(GetPin(videoCodec, PINDIR_OUTPUT, 0), GetPin(sinkFilter, PINDIR_INPUT, 0)));
    ASSERT_EQ(S_OK, graph->Render(GetPin(tee, PINDIR_OUTPUT, 1)));
  } else {
    ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, card, videoCodec, sinkFilter));
    ASSERT_EQ(S_OK, builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, card, nullptr, renderer));
  }
  ASSERT_EQ(S_OK, graph->Connect(GetPin(sound, PINDIR_OUTPUT, 0), GetPin(audioCodec, PINDIR_INPUT, 0)));
  ASSERT_EQ(S_OK, graph->Connect(GetPin(audioCodec, PINDIR_OUTPUT, 0), GetPin(sinkFilter, PINDIR_INPUT, 1)));
  ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(window.GetSafeHwnd())));

  // Atomic because the callback may run on a streaming thread while the test's own thread waits.
  std::atomic<int> shown{0};
  platform::media::SetImageCallback([&](const platform::media::VideoFrame& frame) {
    if (frame.width == 320 && frame.height == 240) ++shown;
  });
  ASSERT_EQ(S_OK, control->Run());
  // Enough pictures for two key frames; the sink lets its samples go as it checks.
  const bool enough = sink->WaitFor([&] {
    // DirectShow allocators hand out a fixed number of samples. If the sink kept them, the stream
    // could stall before 30 pictures arrived.
    sink->video.ReleaseHeld();
    // Recounted from the start of the list at each check; sync adds 1 for a key frame and 0
    // otherwise.
    int keys = 0;
    for (const auto& r : sink->video.received) keys += r.sync;
    return keys >= 2 && sink->video.received.size() >= 30 && !sink->audio.received.empty();
  });
  ASSERT_EQ(S_OK, control->Stop());
  // The callback refers to the local counter, so it is removed before the assertions that follow
  // can end the test.
  platform::media::SetImageCallback(nullptr);
  ASSERT_TRUE(enough) << sink->video.received.size() << " pictures, " << sink->audio.received.size() << " sounds";
  EXPECT_GT(shown.load(), 0);
  const auto& pictures = sink->video.received;
  EXPECT_TRUE(pictures[0].sync);
  for (size_t i = 1; i < pictures.size(); ++i) {
    ASSERT_EQ(S_OK, pictures[i].timeResult);
    EXPECT_GT(pictures[i].start, pictures[i - 1].start);
  }
  CComPtr<IAMDroppedFrames> dropped = Find<IAMDroppedFrames>(&PIN_CATEGORY_CAPTURE, card);
  // The test source numbers every picture it makes: none is missing.
  long kept = 0, lost = -1;
  ASSERT_EQ(S_OK, dropped->GetNumNotDropped(&kept));
  ASSERT_EQ(S_OK, dropped->GetNumDropped(&lost));
  EXPECT_GT(kept, 0);
  EXPECT_EQ(0, lost);

  // Releasing every reference frees the graph and its filters: the sink's last reference is the test's.
  sink->video.ReleaseHeld();
  // An extra reference keeps the sink alive through the releases below, so that the last Release
  // can report 0. After that call neither sink nor the pictures reference may be used.
  sink->AddRef();
  // An interface obtained from a pin also keeps its filter alive, so these pointers must go too. A
  // reference left over from this list could keep the graph, and with it the sink, from being
  // freed. Without the smart tee, tee is null and its Release does nothing.
  dropped.Release();
  config.Release();
  card.Release();
  tee.Release();
  videoCodec.Release();
  sound.Release();
  audioCodec.Release();
  renderer.Release();
  sinkFilter.Release();
  video.Release();
  events.Release();
  seeking.Release();
  control.Release();
  builder.Release();
  graph.Release();
  EXPECT_EQ(0u, sink->Release());
}

// Runs the test twice and names the runs after the source of the preview, PreviewPin for false and
// SmartTee for true.
INSTANTIATE_TEST_SUITE_P(Preview, GStreamerCaptureTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "SmartTee" : "PreviewPin"; });

// The loss is the size of each jump less one: from 4 to 7 it is 7 - 4 - 1 = 2, the missing 5 and
// 6. In the second case only 12 is missing; the numbers below 10 do not count.
TEST(FrameCounter, DropsAreTheGapsInTheSequenceNumbers) {
  const struct {
    std::vector<std::uint64_t> sequence;
    long dropped, notDropped;
  } cases[] = {
      {{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 2, 18},
      {{10, 11, 13}, 1, 3},          // the first frame's number is where counting starts
      {{0, 1, 2, 0, 1}, 0, 5},       // a driver that starts counting anew drops nothing
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    platform::media::FrameCounter counter;
    // A frame counted before Reset must leave no trace. If its number or count survived, the empty
    // case would not give 0 and 0.
    counter.Frame(99);
    counter.Reset();
    for (std::uint64_t n : c.sequence) counter.Frame(n);
    EXPECT_EQ(c.dropped, counter.Dropped());
    EXPECT_EQ(c.notDropped, counter.NotDropped());
  }
}

// Covers the pure text functions, which need neither a device nor the fixture.
TEST(CaptureDriverTexts, InputsStandardsAndNamesAreRead) {
  const struct {
    const char* name;
    bool tuner;
    long connector;
  } inputs[] = {
      {"Composite1", false, PhysConn_Video_Composite}, {"S-Video", false, PhysConn_Video_SVideo},
      {"s_video 2", false, PhysConn_Video_SVideo},     {"SVideo", false, PhysConn_Video_SVideo},
      {"Television", true, PhysConn_Video_Tuner},       {"Camera", false, PhysConn_Video_Composite},
  };
  // The tuner flag settles "Television", whose name says nothing of a connector. S-Video is
  // recognized in different case, with different separators and with text after it. A name that
  // matches nothing, such as "Camera", counts as composite.
  for (const auto& i : inputs) EXPECT_EQ(i.connector, platform::media::ConnectorOfInput(i.name, i.tuner)) << i.name;
  EXPECT_EQ(AnalogVideo_SECAM_G, platform::media::StandardOfName("SECAM-G"));
  // "PAL" without its letter names no single standard, so the answer is none rather than a guess.
  EXPECT_EQ(AnalogVideo_None, platform::media::StandardOfName("PAL"));
  EXPECT_EQ("NTSC-M", platform::media::NameOfStandard(AnalogVideo_NTSC_M));

  // A name field need not end in a zero: the text stops at the field's end.
  const char full[8] = {'B', 'T', '8', '7', '8', ' ', 'T', 'V'};
  EXPECT_EQ("BT878 TV", platform::media::V4l2Text(full, sizeof full));
  // The bytes after the zero are filler that must not appear in the text.
  const char shortName[8] = {'U', 'V', 'C', 0, 'x', 'x', 'x', 'x'};
  EXPECT_EQ("UVC", platform::media::V4l2Text(shortName, sizeof shortName));
  const char utf8[] = "Kamera \xC3\xBC";  // UTF-8 from the driver, Windows-1252 in the suite
  EXPECT_EQ("Kamera \xFC", platform::media::V4l2Text(utf8, sizeof utf8));
  // Accepted are plain decimal numbers up to 999. The rest give -1: a number too large, an empty
  // text, a sign, or a letter after the digits. A null pointer is answered the same way.
  const struct {
    const char* text;
    int card;
  } cards[] = {{"0", 0}, {"12", 12}, {"999", 999}, {"1000", -1}, {"", -1}, {"-1", -1}, {"2a", -1}};
  for (const auto& c : cards) EXPECT_EQ(c.card, platform::media::CardNumber(c.text)) << c.text;
  EXPECT_EQ(-1, platform::media::CardNumber(nullptr));
}

}  // namespace
