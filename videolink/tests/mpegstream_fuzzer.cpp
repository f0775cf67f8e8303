// Fuzz target of the program-stream parser: the input is a video file (.MPG); it is opened, its facts read,
// and the GOP and audio searches and the embedded indexes run over it at several times; then it is repaired
// as a video cut short, at the GOP a search finds, as the recovery of a recording does. The seeds are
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


}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  vltest::WriteFuzzSeeds(*argc, *argv, mpeggen::FuzzSeeds());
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
  stream.Close();

  CMpegStream repaired;
  if (!repaired.Open(CString(path.c_str()), true) || repaired.GetFrameRate() <= 0.0) return 0;
  double time = 1.0;
  LONGLONG position = -1;
  if (repaired.FindTargetVideoTime(time, position)) {
    int frame = static_cast<int>(time * repaired.GetFrameRate());
    repaired.RepairMovieAt(position, frame);
  }
  return 0;
}
