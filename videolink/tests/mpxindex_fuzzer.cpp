// Fuzz target of the .MPX readers: the input is a recording's DV.MPX, beside a DV.MPG that begins as an
// MPEG-1 program stream. It is opened through the video index factory (versions 1 and 2 as the MPEG-1/2
// index, 3 as the MPEG-4 index) and as a frame index file, read-only and followed with RefreshData, and the
// lookups run over what was read. The seeds are indexes of every version as the tests lay them out and as
// the suite's writers write them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("mpx-fuzz");  // lives as long as the process
  return *folder;
}

std::string Path() { return Folder() / "DV.MPX"; }

std::vector<std::pair<std::string, std::string>> Seeds() {
  using vltest::Anchor;
  const std::vector<Anchor> anchors = {{0, 0.0, 0}, {250, 10.0, 1}, {500, 20.0, 2}, {501, 30.0, 0}, {700, 38.0, 1}};
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"v1", vltest::Mpx1(0.04, anchors)},
      {"v1-long", vltest::Mpx1(0.04, anchors, true)},
      {"v2", vltest::Mpx2(0.04, anchors)},
      {"v2-audiovideo", vltest::Mpx2(0.04, anchors, -1, 1) +
                            vltest::Bytes().Count(1).Dword(1).Word(2).Dword(3).Word(4).str()},
      {"v3", vltest::Mpx3(0.04, 0.0, 1000, {{1.0, 5.0}, {10.0, 12.0}},
                          {{0, 10, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"}, {250, 50, 100, "DV2.AVI"}})},
  };
  // And one written by the frame index's own writer.
  CDvFrameIndexFile writer;
  if (writer.Create(25.0, Path().c_str())) {
    for (const Anchor& a : anchors) writer.AppendFrame(a.frame, vltest::At(a.seconds), a.sectPos);
    writer.Close();
    seeds.emplace_back("v2-written", testsupport::ReadBytes(Path()));
  }
  return seeds;
}

template <class T>
void Sink(T value) {
  volatile T sink = value;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Damaged indexes make many failed-precondition reports, which would otherwise ask in a dialog.
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  // The MPEG-4 index reads the recorder's settings in the user's folder: the fuzz folder is the user root.
  bedrock::SetModuleFolder(Folder().path() + "/");
  std::filesystem::create_directories(Folder() / "TEMPLATE");
  testsupport::WriteBytes(Folder() / "DV.MPG", vltest::Mpeg1Start());
  vltest::WriteFuzzSeeds(*argc, *argv, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::WriteBytes(Path(), std::string(reinterpret_cast<const char*>(data), size));
  const CSDateTime base = vltest::At(0.0);

  if (CDvIdx* index = CDvIdx::Create(Path().c_str())) {
    const LONGLONG frames = index->GetFrameCount();
    for (LONGLONG v : {LONGLONG{0}, frames / 2, frames - 1, frames}) {
      int file = -1;
      const LONGLONG x = index->VideoFrameToFileFrame(v, &file);
      Sink(index->FrameToTime(v).GetValue());
      if (file >= 0 && file < index->GetNumFiles()) {
        Sink(index->FileFrameToVideoFrame(x, file));
        Sink(index->StreamToFileFrame(x, file));
        Sink(index->FileFrameToStream(x, file));
        LONGLONG end = 0;
        Sink(index->GetSectionEndFrame(x, file, &end));
        Sink(index->GetVideoFileName(file).GetLength());
      }
    }
    for (double s : {-1.0, 0.0, 5.0, 10.0, 25.0, 1.0e6}) {
      const CSDateTime t = base + CSTimeSpan(s);
      Sink(index->TimeToFrame(t));
      Sink(index->IsTimeInVideo(t));
      CSDateTime edge;
      try {
        Sink(index->GetPrevSectionEnd(t, &edge));
        Sink(index->GetNextSectionBegin(t, &edge));
        Sink(index->GetEndTime().GetValue());
      } catch (CInvalidArgException* e) {
        // An MPEG-4 index without sections refuses the section queries.
        e->Delete();
      }
    }
    Sink(index->GetFrameRate());
    Sink(index->GetVideoSize());
    index->Release();
  }

  CDvFrameIndexFile file;
  if (file.Open(Path().c_str(), false)) {
    if (file.GetSize() > 0) {
      for (int n : {0, file.GetFrameAt(0), file.GetFrameAt(file.GetSize() - 1), 0x7FFFFFFF})
        Sink(file.FrameToTime(n < 0 ? 0 : n).GetValue());
      for (double s : {-1.0, 0.0, 10.0, 1.0e9}) {
        const CSDateTime t = base + CSTimeSpan(s);
        Sink(file.TimeToFrame(t));
        Sink(file.IsTimeBelowEnd(t));
        Sink(file.IsDiscontinuityAt(file.GetFrameAt(0) < 0 ? 0 : file.GetFrameAt(0)));
        if (file.GetSize() >= 2) {
          Sink(file.IsTimeValid(t));
          Sink(file.GetNextBeginTime(t).GetValue());
        }
      }
    }
    Sink(file.RefreshData());
    Sink(file.GetAudioVideoIxArray()->GetSize());
    file.Close();
  }
  return 0;
}
