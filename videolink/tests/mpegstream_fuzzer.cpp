// Fuzz target of the program-stream parser: the input is a video file (.MPG); it is opened, its facts read,
// and the GOP and audio searches and the embedded indexes run over it at several times. The seeds are
// streams of the test-stream generator in both kinds, with split start codes, private stream 2 packets,
// PTS and DTS, and cut short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/mpegstream.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("mpegstream-fuzz");  // lives as long as the process
  return *folder;
}

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  mpeggen::Options small;
  small.gops = 2;
  small.muxRate = 60000;
  small.videoBitRate = 200000;
  seeds.emplace_back("mpeg1", mpeggen::Generate(small).bytes);
  mpeggen::Options mpeg2 = small;
  mpeg2.mpeg2 = true;
  mpeg2.packStuffing = 3;
  mpeg2.videoPtsFlags = 3;
  mpeg2.gopPattern = "IBBPBBPBBPBBPBB";
  seeds.emplace_back("mpeg2", mpeggen::Generate(mpeg2).bytes);
  mpeggen::Options split = small;
  split.splitStartCodes = true;
  split.privateStream2Every = 3;
  seeds.emplace_back("split", mpeggen::Generate(split).bytes);
  mpeggen::Options cut = mpeg2;
  cut.cutAt = 20000;
  seeds.emplace_back("cut", mpeggen::Generate(cut).bytes);
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() / "DV.MPG";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CMpegStream stream;
  if (!stream.Open(CString(path.c_str()), false)) return 0;
  stream.IsMpegComplete();
  for (double t : {0.0, 0.3, 1.0, 2.5, 100.0}) {
    double time = t;
    LONGLONG video = -1, audio = -1;
    if (stream.FindTargetVideoTime(time, video)) stream.CheckVideoError(time, video);
    if (stream.GetVideoAudioIdx(t, video, audio)) stream.CheckError(t, video, audio);
    DWORD index = 0;
    stream.GetGOPindex(index);
    stream.GetAudioFrameIndex(index);
  }
  stream.CalcMuxRateEstimated(3600.0);
  return 0;
}
