// The test files of the media tests and benchmarks, made by encoding pipelines.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/mediatest.h"

namespace platform::media {
namespace {

// The luma of numbered picture n, and the steps between numbers: far enough apart that the encoders'
// quantisation of a flat picture (a few levels at their default rates) and the conversion to RGB on display
// never move a picture to its neighbour's number.
constexpr int kLumaBase = 20;
constexpr int kLumaStep = 10;
int NumberLuma(int n) { return kLumaBase + kLumaStep * (n % kTestFrameNumbers); }

// The pictures of an "appsrc name=src" of the pipeline: `count` uniform I420 frames, each with its number's
// luma, stamped at `rate` frames per second; then the end of the stream.
struct NumberedFrames {
  int count = 0;
  int width = 0;
  int height = 0;
  int rateNumerator = 25;
  int rateDenominator = 1;
};

// The numbered frames' format, set on the pipeline's appsrc before it starts (its segment is then in time).
void PrepareNumberedSource(GstElement* pipeline, const NumberedFrames& frames, GstVideoInfo* info) {
  gst_video_info_set_format(info, GST_VIDEO_FORMAT_I420, static_cast<guint>(frames.width),
                            static_cast<guint>(frames.height));
  GST_VIDEO_INFO_FPS_N(info) = frames.rateNumerator;
  GST_VIDEO_INFO_FPS_D(info) = frames.rateDenominator;
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  if (!source) return;
  GstCaps* caps = gst_video_info_to_caps(info);
  g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
  gst_caps_unref(caps);
  gst_object_unref(source);
}

void PushNumberedFrames(GstElement* pipeline, const NumberedFrames& frames, const GstVideoInfo& info) {
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  if (!source) return;
  const guint64 rate = static_cast<guint64>(frames.rateNumerator), per = static_cast<guint64>(frames.rateDenominator);
  bool pushed = true;
  for (int n = 0; n < frames.count && pushed; ++n) {
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::memset(map.data, 128, map.size);  // no colour
    for (int row = 0; row < frames.height; ++row)
      std::memset(map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, 0) + row * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
                  NumberLuma(n), static_cast<size_t>(frames.width));
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(static_cast<guint64>(n), GST_SECOND * per, rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, per, rate);
    // The source takes the buffer; one it refuses has met an error, which the bus tells.
    pushed = gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK;
  }
  gst_app_src_end_of_stream(GST_APP_SRC(source));
  gst_object_unref(source);
}

// Runs the pipeline to its end; its file sink is the element named "out", an "appsrc name=src" gets the
// numbered frames.
std::string Encode(const std::string& description, const std::vector<const char*>& elements, const std::string& path,
                   const NumberedFrames& numbered = {}) {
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
  GstVideoInfo info;
  PrepareNumberedSource(pipeline, numbered, &info);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  PushNumberedFrames(pipeline, numbered, info);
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

// GStreamer's program stream multiplexer puts a program stream map into the first pack, between the system
// header and the first packet; recorded streams carry none. GStreamer's demuxer looks for the first time
// in the packet right after a pack's system header: behind the map it finds none there, takes the second
// pack's time as the file's start and cuts the pictures before it. The map is taken out; nothing in the
// stream points at byte positions, so the packets after it simply move up.
std::string DropFirstStreamMap(const std::string& path) {
  std::vector<char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  auto startCode = [&](size_t i, unsigned char code) {
    return i + 6 <= bytes.size() && at(i) == 0 && at(i + 1) == 0 && at(i + 2) == 1 && at(i + 3) == code;
  };
  if (!startCode(0, 0xBA) || bytes.size() < 14) return "the program stream does not start with a pack";
  size_t i = 14 + (at(13) & 7);
  if (startCode(i, 0xBB)) i += 6 + ((size_t(at(i + 4)) << 8) | at(i + 5));
  if (!startCode(i, 0xBC)) return std::string();
  const size_t length = 6 + ((size_t(at(i + 4)) << 8) | at(i + 5));
  if (i + length > bytes.size()) return "the program stream map is cut short";
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i + length));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? std::string() : "the program stream could not be written";
}

}  // namespace

std::string WriteTestMedia(TestMedia kind, const std::string& path, int seconds, LONG width, LONG height,
                           const TestMediaOptions& options) {
  NumberedFrames numbered;
  numbered.width = width;
  numbered.height = height;
  numbered.rateNumerator = options.ntsc ? 30000 : 25;
  numbered.rateDenominator = options.ntsc ? 1001 : 1;
  const int frameCount = static_cast<int>(std::lround(seconds * double(numbered.rateNumerator) / numbered.rateDenominator));
  const std::string frames = std::to_string(frameCount);
  const std::string audioBuffers = std::to_string(seconds * 48000 / 1152);  // not past the video
  const std::string size = "width=" + std::to_string(width) + ",height=" + std::to_string(height);
  const std::string rate = options.ntsc ? "30000/1001" : "25/1";
  std::string video;
  if (options.numberedFrames) {
    numbered.count = frameCount;
    video = "appsrc name=src ! videoconvert ! video/x-raw,format=I420 ! ";
  } else {
    video = "videotestsrc num-buffers=" + frames + " pattern=ball ! video/x-raw," + size + ",framerate=" + rate +
            " ! videoconvert ! video/x-raw,format=I420 ! ";
  }
  const std::string audioRate = options.audioKbps > 0 ? " bitrate=" + std::to_string(options.audioKbps * 1000) : "";
  const std::string audio = "audiotestsrc num-buffers=" + audioBuffers +
                            " samplesperbuffer=1152 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_mp2" +
                            audioRate + " ! ";
  // mjpegtools' encoder: format 0 is generic MPEG-1, 3 generic MPEG-2 (Main Profile at Main Level); its bit
  // rate is in kbit/s, libavcodec's in bit/s.
  auto mpegVideo = [&](int format) {
    std::string encoder = "mpeg2enc format=" + std::to_string(format);
    if (options.longGops) {
      encoder += " min-gop-size=15 max-gop-size=15 b-per-refframe=2";
    } else {
      encoder += " closed-gop=true min-gop-size=12 max-gop-size=12";
    }
    if (options.videoKbps > 0) encoder += " bitrate=" + std::to_string(options.videoKbps);
    return encoder;
  };
  const std::string mpeg4 =
      "avenc_mpeg4 gop-size=12" + (options.videoKbps > 0 ? " bitrate=" + std::to_string(options.videoKbps * 1000) : "");
  switch (kind) {
    case TestMedia::ProgramStream: {
      // Every group of pictures carries its sequence header, as recorded streams do, so decoding can start
      // at any key frame. The multiplexer writes the system header right after the first pack header.
      const std::string failure =
          Encode(video + mpegVideo(3) +
                     " sequence-header-every-gop=true ! mpegvideoparse ! mpegpsmux name=mux ! filesink name=out " +
                     audio + "mpegaudioparse ! mux.",
                 {"mpeg2enc", "mpegpsmux", "avenc_mp2"}, path, numbered);
      return failure.empty() ? DropFirstStreamMap(path) : failure;
    }
    case TestMedia::Avi:
      return Encode(video + mpeg4 + " ! avimux name=mux ! filesink name=out " + audio + "mux.",
                    {"avenc_mpeg4", "avimux", "avenc_mp2"}, path, numbered);
    case TestMedia::Mpeg4Video:
      return Encode(video + mpeg4 + " ! filesink name=out", {"avenc_mpeg4"}, path, numbered);
    case TestMedia::Mpeg1Video:
    case TestMedia::Mpeg2Video:
      return Encode(video + mpegVideo(kind == TestMedia::Mpeg1Video ? 0 : 3) + " ! filesink name=out", {"mpeg2enc"},
                    path, numbered);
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

int TestFrameNumber(const VideoFrame& frame) {
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return -1;
  const BYTE* pixel = frame.bits + (frame.height / 2) * frame.stride + (frame.width / 2) * 4;
  const int blue = pixel[0], green = pixel[1], red = pixel[2];
  if (std::abs(blue - green) > 8 || std::abs(red - green) > 8) return -1;
  // Shown grey g is the luma's (y - 16) * 255 / 219.
  const double luma = 16 + green * 219.0 / 255.0;
  const int n = static_cast<int>(std::lround((luma - kLumaBase) / kLumaStep));
  return n >= 0 && n < kTestFrameNumbers ? n : -1;
}

}  // namespace platform::media
