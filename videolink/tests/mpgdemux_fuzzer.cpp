// Fuzz target of the MPEG chain's readers: the input is a program stream fed through a pipe into the
// demultiplexer; the elementary streams it gives, and the input itself, go through the capture stream
// filter's header checks, and when those pass the filter runs over them with one open section. Every thread
// must end. The seeds are streams of the test-stream generator in both kinds, with split start codes and
// private stream 2 packets, and cut short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("mpgdemux-fuzz");  // lives as long as the process
  return *folder;
}


struct Split {
  std::string video, audio;
};

Split Demultiplex(const std::string& bytes) {
  CBridgePipe input, video, audio;
  const __int64 capacity = static_cast<__int64>(bytes.size()) + 8192;
  input.Create(0, capacity);
  video.Create(0, capacity);
  audio.Create(0, capacity);
  vltest::RecordingEvent event;
  vltest::PipeDrain videoDrain(video, 2500), audioDrain(audio, 2500);
  vltest::PipeFeed feed(input, bytes, {1000});
  CMpgDemux demux;
  Split out;
  videoDrain.StartSide();
  audioDrain.StartSide();
  if (demux.Start(&input, &video, &audio, &event, bytes.size() % 2 == 0)) {
    feed.StartSide();
    videoDrain.StartThread();
    audioDrain.StartThread();
    feed.StartThread();
    demux.CreateThread();
    demux.WaitForThreadEnd();
    feed.Join();
  }
  out.video = videoDrain.Join();
  out.audio = audioDrain.Join();
  input.Destroy();
  video.Destroy();
  audio.Destroy();
  return out;
}

// The filter over the elementary streams, the whole input kept.
void Filter(const Split& es) {
  constexpr UINT kVideoRate = 20000, kAudioRate = 24000;
  CBridgePipe videoIn, audioIn, videoOut, audioOut;
  const __int64 capacity = static_cast<__int64>(es.video.size() + es.audio.size()) + 65536;
  for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) p->Create(0, capacity);
  CDvRecordingSectionList list;
  list.StartWriting();
  list.AddSectionBegin(vltest::At(0));
  list.StopWriting();
  CDvFrameIndexQueue input;
  input.Create(25.0, -1.0, TRUE);
  input.AppendFrame(0, vltest::At(0), DVSECT_BEGIN);
  CDvFrameIndexFile output;
  output.Create(25.0, (Folder() / "DV.MPX").c_str());
  CMpgVideoIndexList indexList;
  vltest::RecordingEvent event;
  vltest::PipeFeed videoFeed(videoIn, es.video, {7000}), audioFeed(audioIn, es.audio, {3000});
  vltest::PipeDrain videoDrain(videoOut, 4096), audioDrain(audioOut, 4096);
  CMpgFilter filter;
  videoDrain.StartSide();
  audioDrain.StartSide();
  if (filter.Start(&videoIn, &audioIn, &videoOut, &audioOut, &list, &indexList, &input, &output, &event, kVideoRate,
                   kAudioRate)) {
    videoFeed.StartSide();
    audioFeed.StartSide();
    videoDrain.StartThread();
    audioDrain.StartThread();
    videoFeed.StartThread();
    audioFeed.StartThread();
    filter.CreateThread();
    filter.WaitForThreadEnd();
    videoFeed.Join();
    audioFeed.Join();
  }
  videoDrain.Join();
  audioDrain.Join();
  output.Close();
  for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) p->Destroy();
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv, mpeggen::FuzzSeeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Split es = Demultiplex(bytes);
  CMpgFilter check;
  check.CheckVideoHeader(Bytes(bytes), static_cast<int>(bytes.size()), nullptr);
  check.CheckAudioHeader(Bytes(bytes), static_cast<int>(bytes.size()));
  if (check.CheckVideoHeader(Bytes(es.video), static_cast<int>(es.video.size()), nullptr) &&
      check.CheckAudioHeader(Bytes(es.audio), static_cast<int>(es.audio.size())))
    Filter(es);
  return 0;
}
