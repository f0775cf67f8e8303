// The test files of the media tests and benchmarks, made by encoding pipelines.
#include <gst/gst.h>

#include <string>
#include <vector>

#include "platform/media/mediatest.h"

namespace platform::media {
namespace {

// Runs the pipeline to its end; its file sink is the element named "out".
std::string Encode(const std::string& description, const std::vector<const char*>& elements, const std::string& path) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    std::string text = error ? error->message : "GStreamer does not start";
    if (error) g_error_free(error);
    return text;
  }
  for (const char* name : elements) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory) return std::string("GStreamer element ") + name + " is not installed";
    gst_object_unref(factory);
  }
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error) {
    std::string text = error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    return text;
  }
  // The path is set as a property, never spliced into the description.
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(out, "location", path.c_str(), nullptr);
  gst_object_unref(out);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  std::string result;
  if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* failure = nullptr;
    gst_message_parse_error(message, &failure, nullptr);
    result = failure ? failure->message : "encoding failed";
    if (failure) g_error_free(failure);
  } else if (!message) {
    result = "encoding did not finish";
  }
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return result;
}

}  // namespace

std::string WriteTestMedia(TestMedia kind, const std::string& path, int seconds, LONG width, LONG height) {
  const std::string frames = std::to_string(seconds * 25);
  const std::string audioBuffers = std::to_string(seconds * 48000 / 1152);  // not past the video
  const std::string size = "width=" + std::to_string(width) + ",height=" + std::to_string(height);
  const std::string video = "videotestsrc num-buffers=" + frames + " pattern=ball ! video/x-raw," + size +
                            ",framerate=25/1 ! videoconvert ! video/x-raw,format=I420 ! ";
  const std::string audio = "audiotestsrc num-buffers=" + audioBuffers +
                            " samplesperbuffer=1152 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_mp2 ! ";
  switch (kind) {
    case TestMedia::ProgramStream:
      // Every group of pictures carries its sequence header, as recorded streams do, so decoding can start
      // at any key frame.
      return Encode(video +
                        "mpeg2enc format=3 sequence-header-every-gop=true closed-gop=true min-gop-size=12 "
                        "max-gop-size=12 ! mpegvideoparse ! mpegpsmux name=mux ! filesink name=out " +
                        audio + "mpegaudioparse ! mux.",
                    {"mpeg2enc", "mpegpsmux", "avenc_mp2"}, path);
    case TestMedia::Avi:
      return Encode(video + "avenc_mpeg4 gop-size=12 ! avimux name=mux ! filesink name=out " + audio + "mux.",
                    {"avenc_mpeg4", "avimux", "avenc_mp2"}, path);
    case TestMedia::Mpeg4Video:
      return Encode(video + "avenc_mpeg4 gop-size=12 ! filesink name=out", {"avenc_mpeg4"}, path);
    case TestMedia::MpegAudio:
      return Encode(audio + "filesink name=out", {"avenc_mp2"}, path);
    case TestMedia::Wave:
      return Encode("audiotestsrc num-buffers=" + std::to_string(seconds * 10) +
                        " samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1,format=S16LE ! wavenc ! "
                        "filesink name=out",
                    {"wavenc"}, path);
  }
  return "unknown kind of test file";
}

}  // namespace platform::media
