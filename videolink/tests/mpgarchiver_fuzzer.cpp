// Fuzz target of the MPEG-1/2 archiver's readers. An input whose first byte is even is a video file (.MPG):
// its stream facts are read from memory and from the file. An odd first byte makes the rest a recording's
// frame index (.MPX) beside a generated stream: the archiver is made over it, spans across the index are
// turned into GOP, index and audio ranges, and the destination index's entries are built. The seeds are
// the test-stream generator's streams and indexes as the suite's writers write them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/mpgarchiver.h"
#include "videolink/record/mpgfileinfo.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("mpgarchiver-fuzz");  // lives as long as the process
  return *folder;
}

std::string Recording() { return Folder() / "REC.SIG/REC.SIG"; }

class NoEntries : public CDvFrameIndex {
 public:
  void AppendFrame(int, CSDateTime, int) override { ++count; }
  CSDateTime FrameToTime(int) override { return CSDateTime(); }
  int TimeToFrame(CSDateTime) override { return 0; }
  BOOL IsDiscontinuityAt(int) override { return FALSE; }
  long long count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  std::filesystem::create_directories(Folder() / "REC.SIG/DV");
  mpeggen::Options o;
  o.gops = 8;
  o.mpeg2 = true;
  testsupport::WriteBytes(Folder() / "REC.SIG/DV/DV.MPG", mpeggen::Generate(o).bytes);
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const auto& [name, bytes] : mpeggen::FuzzSeeds()) seeds.emplace_back(name, std::string(1, '\0') + bytes);
  const std::vector<vltest::Anchor> anchors = {{0, 0.0, 0}, {59, 2.36, 2}, {60, 10.0, 0}, {119, 12.36, 1}};
  seeds.emplace_back("mpx", std::string(1, '\1') + vltest::Mpx2(0.04, anchors));
  vltest::WriteFuzzSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    SMpgFileInfo facts;
    ParseMpgFileInfo(reinterpret_cast<const BYTE*>(rest.data()), rest.size(), facts);
    const std::string path = Folder() / "facts.mpg";
    testsupport::WriteBytes(path, rest);
    ReadMpgFileInfo(path.c_str(), facts);
    return 0;
  }
  testsupport::WriteBytes(Folder() / "REC.SIG/DV/DV.MPX", rest);
  CString error;
  CMpgArchiver* archiver = CMpgArchiver::Create(Recording().c_str(), error);
  if (!archiver) return 0;
  for (double t : {-1.0, 0.5, 2.0, 3.0, 11.0, 100.0}) {
    archiver->BeginSection(vltest::At(t));
    archiver->EndSection(vltest::At(t + 0.9));
  }
  archiver->GetArchiveSize();
  if (archiver->ComputeAudioRanges()) {
    NoEntries entries;
    archiver->BuildOutputIndex(&entries);
  }
  __int64 bytes = 0;
  archiver->Close(&bytes);
  return 0;
}
