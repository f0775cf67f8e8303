// Fuzz target of the display file's settings files: the input is the text of "Gridset.Ini" and, after the
// first zero byte, the text of "hwsetup.ini", both in the user folder. A display file is made over a small
// recording (reading the grid lines), and its display filters are built (reading the notch type). Whatever
// the texts, each type holds no more grid lines than its text names numbers, and the notch is one of the
// two kinds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "filesettest.h"
#include "nativepath.h"
#include "platform/base/paths.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/filter.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;
CVSigFile* g_set = nullptr;
std::string g_gridset;
std::string g_hwsetup;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_folder = new testsupport::TempFolder("displaysettings-fuzz");
  bedrock::SetModuleFolder(g_folder->path() + "/");
  std::filesystem::create_directory(*g_folder / "TEMPLATE");
  g_gridset = shelltest::Native(CString(KvtGetUserPath()) + "Gridset.Ini");
  g_hwsetup = shelltest::Native(CString(KvtGetUserPath()) + "hwsetup.ini");
  const std::string path = *g_folder / "rec.sig";
  filesettest::SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"C3", 1, 256}};
  if (!filesettest::MakeRecording(path, 4, {filesettest::SectionGroup()}, {{0, 0, 4 * 64 - 1, "Abschnitt"}}, signal))
    std::abort();
  LONG error = 0;
  g_set = CVSigFile::Open(nullptr, path.c_str(), 1, &error);
  if (g_set == nullptr) std::abort();
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::string seed("[Version]\r\nMajor=1\r\nMinor=0\r\n[Grid Settings]\r\nTT_1=-50,50\r\nTT_2=-37.5,37.5,-75,75\r\n");
    seed.push_back('\0');
    seed += "[Scrolling]\r\nScrollPercent=5\r\n[Device Information]\r\nNotch Type=0\r\n";
    std::ofstream(folder + "/seed-settings", std::ios::binary) << seed;
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\0');
  const std::string grid = text.substr(0, split);
  const std::string hwsetup = split == std::string::npos ? std::string() : text.substr(split + 1);
  std::ofstream(g_gridset, std::ios::binary | std::ios::trunc) << grid;
  std::ofstream(g_hwsetup, std::ios::binary | std::ios::trunc) << hwsetup;

  CDspFile* file = CDspFile::Create(g_set, nullptr, nullptr, 64, 1);
  // A list has no more values than its text has separators and numbers.
  const auto most = static_cast<int>(std::count(grid.begin(), grid.end(), ',')) + 1;
  for (int t = 1; t <= CDspFile::kNumTypes; ++t) {
    const int lines = file->GetNumGridLines(t);
    if (lines < 0 || lines > most) std::abort();
    for (int i = 0; i < lines; ++i) (void)file->GetGridLineAt(t, i);
  }
  file->SetNotchOfType(1, 1);
  file->BuildDisplayFilters(0);
  const CFilter* notch = file->GetFilter(2);
  if (notch == nullptr || (notch->GetName() != "50Hz" && notch->GetName() != "60Hz")) std::abort();
  CDspFile::Destroy(file);
  return 0;
}
