// The graphs on GStreamer, over files the tests make with GStreamer's own encoders: a wave file is measured
// without any audio output.
#include <gst/gst.h>

#include <atomic>

#include "mediafixture.h"

namespace {


// Runs an encoding pipeline to its end; the file goes to the element named "out". An empty text when it
// worked, else what went wrong (a missing element names itself).
std::string Encode(const char* description, const std::vector<const char*>& elements, const std::string& path) {
  gst_init(nullptr, nullptr);
  for (const char* name : elements) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory) return std::string("GStreamer element ") + name + " is not installed";
    gst_object_unref(factory);
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description, &error);
  if (error) {
    std::string text = error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    return text;
  }
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", path.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message =
      gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  std::string result;
  if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS) result = "encoding did not finish";
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return result;
}

class PlaybackTest : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    SetAudioOutput("fakeaudiosink");  // silent
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      ++frames;
      lastFrameTime = frame.time;
    });
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    MediaTest::TearDown();
  }

  void Open(CComPtr<IGraphBuilder>& graph) {
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    ASSERT_EQ(S_OK, graph.QueryInterface(&control));
    ASSERT_EQ(S_OK, graph.QueryInterface(&seeking));
    ASSERT_EQ(S_OK, graph.QueryInterface(&events));
    ASSERT_EQ(S_OK, graph.QueryInterface(&video));
  }
  std::atomic<int> frames{0};
  std::atomic<REFERENCE_TIME> lastFrameTime{-1};
  CComPtr<IMediaControl> control;
  CComPtr<IMediaSeeking> seeking;
  CComPtr<IMediaEventEx> events;
  CComPtr<IVideoWindow> video;
};

TEST_F(PlaybackTest, WaveFileMeasuresWithoutAnAudioOutput) {
  std::string path = folder / "Alarm.wav";
  std::string failure = Encode(
      "audiotestsrc num-buffers=20 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1,format=S16LE ! wavenc ! "
      "filesink name=out",
      {"wavenc"}, path);
  if (!failure.empty()) GTEST_SKIP() << failure;
  SetAudioOutput("no-such-output");
  CComPtr<IBaseFilter> renderer;
  EXPECT_EQ(VFW_E_NO_AUDIO_HARDWARE, renderer.CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER));
  CComPtr<IGraphBuilder> graph;
  Open(graph);
  std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(VFW_S_AUDIO_NOT_RENDERED, graph->RenderFile(wide.c_str(), nullptr));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(20'000'000, duration);
  EXPECT_EQ(VFW_E_NOT_FOUND, graph->RenderFile(u"/no/such/file.wav", nullptr));
}

}  // namespace
