// The capture recorder: its settings, the graph it builds over scripted devices (devices and compressors by
// name, the smart tee, TV standards, picture sizes, frame times, the crossbar, the audio input line, the
// failures), and a recording of the test sources through the real encoders into AVI files with the preview
// shown in a window.
#include "videolink/record/dshowrecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsfixture.h"
#include "platform/base/encoding.h"
#include "platform/base/registry.h"
#include "platform/media/mediatest.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"

// The recorder's settings as read, and the graph it built.
struct DShowRecorderProbe {
  static std::string Settings(const CDShowRecorder& r) {
    char text[400];
    std::snprintf(text, sizeof text, "%d %d %d %.2f | %s | %s | %s | %s | %s | in %d std %d res %d rate %.2f que %d dur %d tee %d",
                  r.m_nSampleRate, r.m_nChannels, r.m_nBitsPerSample, r.m_dInputLevel,
                  platform::Utf16ToCp1252(r.m_wszAudioDevice).c_str(), platform::Utf16ToCp1252(r.m_wszAudioCodec).c_str(),
                  platform::Utf16ToCp1252(r.m_wszAudioInput).c_str(), platform::Utf16ToCp1252(r.m_wszVideoDevice).c_str(),
                  platform::Utf16ToCp1252(r.m_wszVideoCodec).c_str(), r.m_nVideoInput, r.m_VidStd, r.m_VidFormat,
                  r.m_fFrameRate, r.m_nQueueSize, r.m_nFileDuration, r.m_nSmartTee);
    return text;
  }
  static IGraphBuilder* Graph(const CDShowRecorder& r) { return r.m_pFilterGraph; }
  static IBaseFilter* VideoSource(const CDShowRecorder& r) { return r.m_pVideoSrcFltr; }
  static bool HasCrossbar(const CDShowRecorder& r) { return r.m_pCrossbar != nullptr; }
  static int Standard(const CDShowRecorder& r) { return r.m_VidStd; }
  // The capture pin's format: width, height, time per frame.
  static VIDEOINFOHEADER CaptureFormat(const CDShowRecorder& r) {
    VIDEOINFOHEADER info{};
    CComPtr<IAMStreamConfig> config;
    AM_MEDIA_TYPE* type = nullptr;
    if (SUCCEEDED(r.m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, r.m_pVideoSrcFltr,
                                                     __uuidof(IAMStreamConfig), reinterpret_cast<void**>(&config))) &&
        SUCCEEDED(config->GetFormat(&type))) {
      info = *reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
      DeleteMediaType(type);
    }
    return info;
  }
};

namespace {

using platform::media::ScriptedAudioDevice;
using platform::media::ScriptedVideoDevice;

// The names of the graph's filters.
std::vector<std::string> FilterNames(IGraphBuilder* graph) {
  std::vector<std::string> names;
  CComPtr<IEnumFilters> filters;
  if (!graph || FAILED(graph->EnumFilters(&filters))) return names;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    FILTER_INFO info{};
    filter->QueryFilterInfo(&info);
    if (info.pGraph) info.pGraph->Release();
    names.push_back(platform::Utf16ToCp1252(info.achName));
    filter->Release();
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The name of the filter the pin of that name is connected to; empty when it is not connected.
std::string PeerFilter(IGraphBuilder* graph, const char* filterName, const char16_t* pinName) {
  CComPtr<IBaseFilter> filter;
  if (FAILED(graph->FindFilterByName(platform::Cp1252ToUtf16(filterName).c_str(), &filter))) return "";
  CComPtr<IPin> pin, peer;
  if (FAILED(filter->FindPin(pinName, &pin)) || FAILED(pin->ConnectedTo(&peer))) return "";
  PIN_INFO info{};
  peer->QueryPinInfo(&info);
  FILTER_INFO filterInfo{};
  info.pFilter->QueryFilterInfo(&filterInfo);
  if (filterInfo.pGraph) filterInfo.pGraph->Release();
  info.pFilter->Release();
  return platform::Utf16ToCp1252(filterInfo.achName);
}

class DShowRecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    ScriptedVideoDevice osprey;
    osprey.name = "Osprey-210 Video Device";
    osprey.inputs = {{"Composite1", false}, {"S-Video", false}};
    osprey.standards = {"NTSC-M", "PAL-B", "SECAM-B", "SECAM-G"};
    osprey.dropped = {5, 6};
    ScriptedVideoDevice grabber = osprey;
    grabber.name = "Grabber 2000";
    ScriptedVideoDevice tuner = osprey;
    tuner.name = "TV Grabber";
    tuner.inputs = {{"Television", true}, {"Composite1", false}};
    tuner.preview = false;
    ScriptedVideoDevice camera;
    camera.name = "USB Camera";
    camera.preview = false;
    script.videoDevices = {osprey, grabber, tuner, camera};
    ScriptedAudioDevice sound;
    sound.name = "Line In (HDA Intel)";
    sound.lines = {{"Mic", true}, {"Line", false}};
    script.audioDevices = {sound};
    platform::media::UseScriptedBackend(&script);
  }
  void TearDown() override {
    recorder.reset();
    platform::media::UseScriptedBackend(nullptr);
    CoUninitialize();
  }

  // The settings file with the text; the recorder made over it and built (Init's result in `result`).
  CDShowRecorder& Build(const std::string& settings, HRESULT* result = nullptr) {
    recorder.reset();
    testsupport::WriteBytes(Ini(), settings);
    recorder = std::make_unique<CDShowRecorder>(Ini().c_str());
    const HRESULT hr = recorder->Init(Base().c_str());
    if (result) {
      *result = hr;
    } else {
      EXPECT_EQ(S_OK, hr) << settings;
    }
    return *recorder;
  }
  std::string Ini() { return folder / "capture.ini"; }
  std::string Base() { return folder / "DV"; }
  std::vector<std::string> Filters() { return FilterNames(DShowRecorderProbe::Graph(*recorder)); }

  testsupport::TempFolder folder{"dsrec"};
  platform::media::MediaScript script;
  std::unique_ptr<CDShowRecorder> recorder;
};

// ---- settings ----

TEST_F(DShowRecorderTest, SettingsDefaultsAndTheDeviceSectionsOverrides) {
  const struct {
    const char* ini;
    const char* expected;
  } cases[] = {
      {"", "11000 2 16 -1.00 |  |  |  |  |  | in 1 std 0 res 1 rate 29.97 que 12 dur 120 tee 0"},
      {"[Configuration]\nAudio Device=Line In\nAudio Codec=Layer-2\nAudio Input=Mic\nAudio Sample Rate=48000\n"
       "Audio Channels=1\nAudio Bits/Sample=8\nAudio Input Level=50\nVideo Device=Osprey\nVideo Codec=MPEG-4\n"
       "Video Input=2\nVideo Standard=1\nVideo Resolution=4\nVideo Frame Rate=25\nQueSize=30\nFileDuration=60\n"
       "SmartTee=1\n",
       "48000 1 8 0.50 | Line In | Layer-2 | Mic | Osprey | MPEG-4 | in 2 std 1 res 4 rate 25.00 que 30 dur 60 tee 0"},
      // The section named by the device text overrides standard and rate, and alone holds the smart tee.
      {"[Configuration]\nVideo Device=Grabber\nVideo Standard=1\nVideo Frame Rate=25\nAudio Input Level=-7\n"
       "[Grabber]\nVideo Standard=2\nVideo Frame Rate=12.5\nSmartTee=1\n",
       "11000 2 16 -1.00 |  |  |  | Grabber |  | in 1 std 2 res 1 rate 12.50 que 12 dur 120 tee 1"},
      // A rate the section does not give is the configuration's; a text that is no number is 0.
      {"[Configuration]\nVideo Device=Grabber\nVideo Frame Rate=15\n[Grabber]\nVideo Standard=3\n",
       "11000 2 16 -1.00 |  |  |  | Grabber |  | in 1 std 3 res 1 rate 15.00 que 12 dur 120 tee 0"},
      {"[Configuration]\nVideo Frame Rate=PAL\n",
       "11000 2 16 -1.00 |  |  |  |  |  | in 1 std 0 res 1 rate 0.00 que 12 dur 120 tee 0"},
  };
  for (const auto& c : cases) {
    testsupport::WriteBytes(Ini(), c.ini);
    CDShowRecorder settings(Ini().c_str());
    EXPECT_EQ(c.expected, DShowRecorderProbe::Settings(settings)) << c.ini;
  }
  // Texts are widened from Windows-1252 and cut to 99 characters.
  testsupport::WriteBytes(Ini(), "[Configuration]\nAudio Device=Mikrofon \xFC" "ber Kamera\nVideo Codec=" +
                                     std::string(120, 'x') + "\n");
  CDShowRecorder texts(Ini().c_str());
  EXPECT_NE(std::string::npos, DShowRecorderProbe::Settings(texts).find("| Mikrofon \xFC" "ber Kamera |"));
  EXPECT_NE(std::string::npos, DShowRecorderProbe::Settings(texts).find("| " + std::string(99, 'x') + " |"));
}

TEST_F(DShowRecorderTest, PictureSizesFollowTheResolutionAndThePalStandard) {
  // The camera has no decoder: the standard stays as configured and only picks the heights.
  const struct {
    int resolution;
    LONG width, ntsc, pal;
  } sizes[] = {{0, 160, 120, 120}, {1, 320, 240, 240}, {2, 352, 288, 288}, {3, 720, 240, 288}, {4, 640, 480, 480},
               {5, 704, 576, 576}, {6, 720, 480, 576}, {7, 720, 486, 576}, {8, 320, 240, 240}, {-1, 320, 240, 240}};
  for (const auto& s : sizes) {
    for (int standard : {0, 2}) {
      SCOPED_TRACE(std::to_string(s.resolution) + " " + std::to_string(standard));
      CDShowRecorder& r = Build("[Configuration]\nVideo Device=USB Camera\nVideo Resolution=" +
                                std::to_string(s.resolution) + "\nVideo Standard=" + std::to_string(standard) + "\n");
      const VIDEOINFOHEADER info = DShowRecorderProbe::CaptureFormat(r);
      EXPECT_EQ(s.width, info.bmiHeader.biWidth);
      EXPECT_EQ(standard == 2 ? s.pal : s.ntsc, info.bmiHeader.biHeight);
      EXPECT_EQ(333'667, info.AvgTimePerFrame);
    }
  }
}

// ---- building ----

TEST_F(DShowRecorderTest, DevicesAndCompressorsAreChosenByAPartOfTheirNames) {
  Build("");
  std::vector<std::string> names = Filters();
  EXPECT_TRUE(Has(names, "Osprey-210 Video Device"));
  EXPECT_TRUE(Has(names, "MPEG-4 Video Encoder"));
  EXPECT_TRUE(Has(names, "Line In (HDA Intel)"));
  EXPECT_TRUE(Has(names, "MPEG Layer-2 Audio Encoder"));
  EXPECT_TRUE(Has(names, "Stream Controller"));
  EXPECT_TRUE(Has(names, "VidRenderer"));

  CDShowRecorder& r = Build("[Configuration]\nVideo Device=Camera\nAudio Codec=Layer-3\n");
  names = Filters();
  EXPECT_TRUE(Has(names, "USB Camera"));
  EXPECT_FALSE(Has(names, "Osprey-210 Video Device"));
  EXPECT_TRUE(Has(names, "MPEG Layer-3 Audio Encoder"));
  IGraphBuilder* graph = DShowRecorderProbe::Graph(r);
  // Both branches end at the stream controller, the audio one at its second input.
  EXPECT_EQ("Stream Controller", PeerFilter(graph, "MPEG-4 Video Encoder", u"Output"));
  EXPECT_EQ("Stream Controller", PeerFilter(graph, "MPEG Layer-3 Audio Encoder", u"Output"));
  EXPECT_EQ("MPEG Layer-3 Audio Encoder", PeerFilter(graph, "Line In (HDA Intel)", u"Capture"));
  EXPECT_EQ(0.0f, std::fabs(r.GetFrameRate() - 29.97f));
}

TEST_F(DShowRecorderTest, ThePreviewComesFromThePreviewPinOrTheSmartTee) {
  const struct {
    const char* ini;
    bool tee;
  } cases[] = {
      {"[Configuration]\nVideo Device=Grabber\n", false},
      {"[Configuration]\nVideo Device=Grabber\n[Grabber]\nSmartTee=1\n", true},
      // Osprey devices always go through the tee, whatever the setting says.
      {"[Configuration]\nVideo Device=Osprey\n[Osprey]\nSmartTee=0\n", true},
      // A device without a preview pin has only the tee to show its picture.
      {"[Configuration]\nVideo Device=USB Camera\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    CDShowRecorder& r = Build(c.ini);
    IGraphBuilder* graph = DShowRecorderProbe::Graph(r);
    FILTER_INFO info{};
    DShowRecorderProbe::VideoSource(r)->QueryFilterInfo(&info);
    info.pGraph->Release();
    const std::string device = platform::Utf16ToCp1252(info.achName);
    EXPECT_EQ(c.tee, Has(Filters(), "Tee Filter"));
    EXPECT_EQ(c.tee ? "Tee Filter" : "MPEG-4 Video Encoder", PeerFilter(graph, device.c_str(), u"Capture"));
    EXPECT_EQ("Stream Controller", PeerFilter(graph, "MPEG-4 Video Encoder", u"Output"));
    if (c.tee) {
      EXPECT_EQ("MPEG-4 Video Encoder", PeerFilter(graph, "Tee Filter", u"Capture"));
      EXPECT_EQ("VidRenderer", PeerFilter(graph, "Tee Filter", u"Preview"));
    } else {
      EXPECT_EQ("VidRenderer", PeerFilter(graph, device.c_str(), u"Preview"));
    }
    EXPECT_TRUE(r.GetVideoWindow() && r.GetBasicVideo());
  }
}

TEST_F(DShowRecorderTest, TvStandardsRewriteTheStandardAndTheFrameRate) {
  const struct {
    const char* device;  // with a decoder unless the camera
    int standard;
    int resolution;
    const char* rate;
    const char* set;  // the device's standard afterwards
    int stdAfter;
    float rateAfter;
    LONG width, height;
    REFERENCE_TIME frameTime;
  } cases[] = {
      {"Grabber", 1, 1, "25", "NTSC-M", 1, 25.0f, 320, 240, 400'000},
      {"Grabber", 2, 3, "25", "PAL-B", 2, 25.0f, 720, 288, 400'000},
      // Without a preview pin PAL becomes NTSC at 29.97 frames per second.
      {"TV Grabber", 2, 3, "25", "NTSC-M", 1, 29.97f, 720, 240, 333'667},
      {"Grabber", 3, 3, "25", "SECAM-B", 2, 25.0f, 720, 288, 400'000},
      {"Grabber", 4, 3, "25", "SECAM-G", 2, 25.0f, 720, 288, 400'000},
      {"Grabber", 7, 3, "25", "", 7, 25.0f, 720, 240, 400'000},
      {"USB Camera", 3, 3, "25", "", 3, 25.0f, 720, 240, 400'000},
      // A rate of 0 or less leaves the device's frame time.
      {"Grabber", 0, 1, "0", "", 0, 0.0f, 320, 240, 333'667},
      {"Grabber", 0, 1, "-5", "", 0, -5.0f, 320, 240, 333'667},
      {"Grabber", 0, 1, "10", "", 0, 10.0f, 320, 240, 1'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.standard) + " " + c.rate);
    for (ScriptedVideoDevice& device : script.videoDevices) device.standard.clear();
    CDShowRecorder& r = Build(std::string("[Configuration]\nVideo Device=") + c.device + "\nVideo Standard=" +
                              std::to_string(c.standard) + "\nVideo Resolution=" + std::to_string(c.resolution) +
                              "\nVideo Frame Rate=" + c.rate + "\n");
    std::string set;
    for (const ScriptedVideoDevice& device : script.videoDevices)
      if (device.name.find(c.device) != std::string::npos && set.empty()) set = device.standard;
    EXPECT_EQ(c.set, set);
    EXPECT_EQ(c.stdAfter, DShowRecorderProbe::Standard(r));
    EXPECT_FLOAT_EQ(c.rateAfter, r.GetFrameRate());
    const VIDEOINFOHEADER info = DShowRecorderProbe::CaptureFormat(r);
    EXPECT_EQ(c.width, info.bmiHeader.biWidth);
    EXPECT_EQ(c.height, info.bmiHeader.biHeight);
    EXPECT_EQ(c.frameTime, info.AvgTimePerFrame);
  }
}

TEST_F(DShowRecorderTest, TheVideoInputIsRoutedThroughTheCrossbar) {
  const struct {
    const char* device;
    int input;
    bool crossbar;
    int routed;  // the device's input afterwards; -1: the build fails
  } cases[] = {
      {"Osprey", 2, true, 1}, {"Osprey", 1, true, 0}, {"Osprey", 5, true, 0},
      {"TV Grabber", 0, true, 0}, {"TV Grabber", 1, true, 1},
      // No tuner to route: the build fails.
      {"Osprey", 0, true, -1},
      // Without an analog-video-in pin there is no crossbar, and the input is not looked at.
      {"USB Camera", 0, false, 0}, {"USB Camera", 2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.input));
    for (ScriptedVideoDevice& device : script.videoDevices) device.input = c.device[0] == 'T' ? 1 : 0;
    HRESULT hr = S_OK;
    CDShowRecorder& r = Build(std::string("[Configuration]\nVideo Device=") + c.device + "\nVideo Input=" +
                                  std::to_string(c.input) + "\n",
                              &hr);
    EXPECT_EQ(c.routed < 0 ? kDShowRecorderFailed : S_OK, hr);
    EXPECT_EQ(c.crossbar, DShowRecorderProbe::HasCrossbar(r));
    if (c.routed >= 0 && c.crossbar) {
      for (const ScriptedVideoDevice& device : script.videoDevices)
        if (device.name.find(c.device) != std::string::npos) {
          EXPECT_EQ(c.routed, device.input);
        }
    }
  }
}

TEST_F(DShowRecorderTest, TheAudioInputLineIsEnabledAtItsLevelByItsExactName) {
  const struct {
    const char* line;
    const char* level;
    bool micOn, lineOn;
    double lineLevel;
    bool gain;
  } cases[] = {
      {"Line", "50", false, true, 0.5, false},
      {"Mic", "-1", true, false, 0.0, true},
      // A name that matches no pin exactly leaves the lines alone.
      {"line", "50", false, false, 0.0, false},
      {"", "80", false, false, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (auto& line : script.audioDevices[0].lines) line = {line.name, line.automaticGain};
    Build(std::string("[Configuration]\nAudio Input=") + c.line + "\nAudio Input Level=" + c.level + "\n");
    const auto& lines = script.audioDevices[0].lines;
    EXPECT_EQ(c.micOn, lines[0].enabled);
    EXPECT_EQ(c.gain, lines[0].gainOn);
    EXPECT_EQ(c.lineOn, lines[1].enabled);
    EXPECT_DOUBLE_EQ(c.lineLevel, lines[1].level);
  }
}

TEST_F(DShowRecorderTest, EveryFailureIsTheOneCode) {
  // (A tuner input that no route offers fails too: see the crossbar's test.)
  for (const char* ini : {"[Configuration]\nVideo Device=Nikon\n", "[Configuration]\nVideo Codec=H.264\n",
                          "[Configuration]\nAudio Device=Webcam Mic\n", "[Configuration]\nAudio Codec=AAC\n",
                          // Queue sizes that give no buffers, or more than any input's pool could hold.
                          "[Configuration]\nQueSize=-1\n", "[Configuration]\nQueSize=1025\n"}) {
    SCOPED_TRACE(ini);
    HRESULT hr = S_OK;
    Build(ini, &hr);
    EXPECT_EQ(kDShowRecorderFailed, hr);
    recorder.reset();  // what was made before the failure is released
  }
  // No camera at all: the first device of an empty category is none.
  script.videoDevices.clear();
  HRESULT hr = S_OK;
  Build("", &hr);
  EXPECT_EQ(kDShowRecorderFailed, hr);
}

TEST_F(DShowRecorderTest, FrameCountsAreTheCapturePinsCounters) {
  // Without a graph there are no counters.
  CDShowRecorder unbuilt(nullptr);
  int kept = -1, lost = -1;
  unbuilt.GetFrameCounts(&kept, &lost);
  EXPECT_EQ(0, kept);
  EXPECT_EQ(0, lost);
  EXPECT_EQ(0, unbuilt.GetTotalFrames());

  // The scripted device delivers frames 0 to 19 less 5 and 6.
  CDShowRecorder& r = Build("[Configuration]\nVideo Device=Osprey\n");
  ASSERT_EQ(S_OK, r.RunGraph(nullptr));
  // Without an owner the preview is a top-most window of its own (shown with its first picture).
  const HWND own = FindWindow(nullptr, "Korvanta Video Monitor");
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(nullptr, ::GetParent(own));
  EXPECT_NE(0, ::GetWindowLong(own, GWL_EXSTYLE) & WS_EX_TOPMOST);
  r.GetFrameCounts(&kept, &lost);
  EXPECT_EQ(18, kept);
  EXPECT_EQ(2, lost);
  EXPECT_EQ(20, r.GetTotalFrames());
  EXPECT_EQ(S_OK, r.StopGraph());
  recorder.reset();
  EXPECT_EQ(nullptr, FindWindow(nullptr, "Korvanta Video Monitor"));
}

// A graph that does not run (here the scripted one, so the stream controller's file graph as well) is
// reported, not taken as running.
TEST_F(DShowRecorderTest, AGraphThatDoesNotRunIsReported) {
  CDShowRecorder& r = Build("[Configuration]\nVideo Device=Osprey\n");
  script.refuseRun = true;
  EXPECT_EQ(E_FAIL, r.RunGraph(nullptr));
  EXPECT_EQ(S_OK, r.StopGraph());
  recorder.reset();
}

// ---- a recording of the test sources ----

class DShowRecorderRun : public testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD on = 1;
    RegSetValueEx(key, platform::media::kTestSourcesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    std::lock_guard<std::mutex> lock(dstest::TheReports().mutex);
    dstest::TheReports().files.clear();
    dstest::TheReports().messages.clear();
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, platform::media::kTestSourcesValue);
      RegCloseKey(key);
    }
    CoUninitialize();
  }
  testsupport::TempFolder folder{"dsrecrun"};
};

// The test sources first in their categories, the real encoders and the stream controller's AVI files of one
// second; the preview shows in the owner window. Runs in real time for about 2 s (the sources are live).
TEST_F(DShowRecorderRun, TheTestSourcesAreRecordedIntoFilesWhileThePreviewShows) {
  {
    CComPtr<IBaseFilter> probe;
    if (FAILED(probe.CoCreateInstance(CLSID_Mpeg4VideoEncoder, nullptr, CLSCTX_INPROC_SERVER)))
      GTEST_SKIP() << "GStreamer's encoders are not installed";
  }
  testsupport::WriteBytes(folder / "capture.ini", "[Configuration]\nFileDuration=1\nAudio Sample Rate=48000\n");
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "Vorschau", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 340, 260), nullptr, 0));
  std::atomic<int> shown{0};
  platform::media::SetImageCallback([&](const platform::media::VideoFrame& frame) {
    if (frame.width > 0 && frame.height > 0) ++shown;
  });
  {
    CDShowRecorder recorder((folder / "capture.ini").c_str());
    ASSERT_EQ(S_OK, recorder.Init((folder / "DV").c_str()));
    std::vector<std::string> names = FilterNames(DShowRecorderProbe::Graph(recorder));
    EXPECT_TRUE(Has(names, "Test Pattern Video Source"));
    EXPECT_TRUE(Has(names, "Test Tone Audio Source"));
    recorder.SetFileCallback(dstest::FileCallback);
    recorder.SetSampleCallback(dstest::SampleCallback);
    ASSERT_EQ(S_OK, recorder.RunGraph(owner.m_hWnd));
    const bool first = dstest::TheReports().WaitFor([] { return !dstest::TheReports().files.empty(); });
    EXPECT_TRUE(uitest::PumpUntil([&] { return shown.load() > 0; }, 10000));
    EXPECT_GT(recorder.GetTotalFrames(), 0);
    int kept = 0, lost = -1;
    recorder.GetFrameCounts(&kept, &lost);
    EXPECT_EQ(0, lost);
    EXPECT_EQ(S_OK, recorder.StopGraph());
    ASSERT_TRUE(first);
    EXPECT_TRUE(dstest::TheReports().WaitFor([] { return dstest::TheReports().files.size() == 2; }));
    // The preview is the owner's child, filling its client area less a border's height.
    CWnd* video = owner.GetWindow(GW_CHILD);
    ASSERT_NE(nullptr, video);
    CRect client, inner;
    owner.GetClientRect(&client);
    video->GetClientRect(&inner);
    EXPECT_EQ(client.Width() - GetSystemMetrics(SM_CYBORDER), inner.Width());
  }
  {
    std::lock_guard<std::mutex> lock(dstest::TheReports().mutex);
    ASSERT_EQ(2u, dstest::TheReports().files.size());
    EXPECT_EQ(u"DV0.avi", dstest::TheReports().files[0].name);
    EXPECT_EQ(u"DV1.avi", dstest::TheReports().files[1].name);
  }
  for (const char* name : {"DV0.avi", "DV1.avi"}) {
    const std::string bytes = testsupport::ReadBytes(folder / name);
    ASSERT_GT(bytes.size(), 12u) << name;
    EXPECT_EQ("RIFF", bytes.substr(0, 4)) << name;
    EXPECT_EQ("AVI ", bytes.substr(8, 4)) << name;
  }
  owner.DestroyWindow();
}

// Without an owner the preview shows itself, top-most, with the first picture. Runs in real time until then.
TEST_F(DShowRecorderRun, WithoutAnOwnerThePreviewIsAFreeTopmostWindow) {
  {
    CComPtr<IBaseFilter> probe;
    if (FAILED(probe.CoCreateInstance(CLSID_Mpeg4VideoEncoder, nullptr, CLSCTX_INPROC_SERVER)))
      GTEST_SKIP() << "GStreamer's encoders are not installed";
  }
  testsupport::WriteBytes(folder / "capture.ini", "");
  CDShowRecorder recorder((folder / "capture.ini").c_str());
  ASSERT_EQ(S_OK, recorder.Init((folder / "DV").c_str()));
  ASSERT_EQ(S_OK, recorder.RunGraph(nullptr));
  const HWND own = FindWindow(nullptr, "Korvanta Video Monitor");
  ASSERT_NE(nullptr, own);
  EXPECT_TRUE(uitest::PumpUntil([&] { return ::IsWindowVisible(own) != FALSE; }, 10000));
  EXPECT_NE(0, ::GetWindowLong(own, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(S_OK, recorder.StopGraph());
}

}  // namespace
