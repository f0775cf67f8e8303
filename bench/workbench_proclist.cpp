// The processor list's row controls of one selection change (PrepareControlsAt): the general settings combo
// over 200 settings files and the additional parameter combo over 1,000 "SXT" rows of the catalogue on 5
// volumes, with a processor that accepts every file. Baseline BM_QueryAndListing: the same catalogue query
// with the rows' full paths and the same folder listing made directly (target: within 1.5 x).
//
// The catalogue is the tests' embedded one (Archivist's catalogue fixtures), so the benchmarks run inside one
// test of the fixture.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/storage/tools.h"
#include "baseline_ratio.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "proccatalogue.h"
#include "workbench/processing/procfiles.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/proclistbox.h"

namespace {

constexpr int kSettingsFiles = 200;
constexpr int kRows = 1000;
constexpr int kVolumes = 5;

// main() keeps the command line here because the benchmarks start inside a test body, which
// receives no arguments.
int g_argc = 0;
char** g_argv = nullptr;

// The using-declaration makes PrepareControlsAt callable from the free benchmark function below.
class BenchList : public CProcListBox {
 public:
  using CProcListBox::PrepareControlsAt;
};

// Benchmark functions take only their state, so the test hands over its objects through this
// struct. The pointers refer to locals of the test body and are valid only while that body runs.
struct Bench {
  CProcessorManagerKeyFilteringAdapter* adapter = nullptr;
  BenchList* list = nullptr;
  CString folder;
  CString patient;
};
Bench g_bench;

void BM_PrepareControls(benchmark::State& state) {
  for (auto _ : state) {
    g_bench.list->PrepareControlsAt(0);
    benchmark::DoNotOptimize(g_bench.list->GetAdditionalFiles().GetSize());
  }
}

// Does the work from scratch in each iteration, including opening the database. The filter has to
// be applied before OpenSet, since it determines which rows the set delivers.
void BM_QueryAndListing(benchmark::State& state) {
  for (auto _ : state) {
    CKorvantaDatabase database;
    database.OpenDb(nullptr, 0, 0, 0);
    CFileInfoSet set(&database);
    PrcFilterParameterFiles(set, false, g_bench.patient);
    set.OpenSet();
    CStringArray paths, volumes, descriptions;
    // The three arrays grow together, so one index refers to the same row in each;
    // GetFullPathFileNames receives paths and volumes as such parallel arrays.
    for (; set.IsCurSelValid(0); set.MoveNext()) {
      CFileInfo info;
      set.Retrieve(&info);
      paths.Add(info.GetPath());
      volumes.Add(info.GetDbVolumeId());
      descriptions.Add(info.GetFileDescription());
    }
    CStringArray fullPaths, locations, names;
    // The output arrays get one element per row before the call that fills them.
    fullPaths.SetSize(paths.GetSize());
    locations.SetSize(paths.GetSize());
    names.SetSize(paths.GetSize());
    CTools::GetFullPathFileNames(paths, volumes, fullPaths, locations, names);
    int files = 0;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(g_bench.folder + "*.sng", &found);
    if (find != INVALID_HANDLE_VALUE) {
      // FindFirstFile has already delivered the first match, so counting comes before the first
      // FindNextFile: 200 files give 200. An empty result skips the block, and with it FindClose,
      // which needs a valid handle.
      do ++files;
      while (FindNextFile(find, &found));
      FindClose(find);
    }
    // The sum uses both results, 200 + 1,000 with this fixture, so neither the listing nor the
    // path resolution can be optimised away.
    benchmark::DoNotOptimize(files + fullPaths.GetSize());
  }
}

BENCHMARK(BM_QueryAndListing)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PrepareControls)->Unit(benchmark::kMillisecond)->Repetitions(3);

class ProcListBench : public proctest::ProcessorCatalogue {};

TEST_P(ProcListBench, RowControlsOfOneSelectionChange) {
  uitest::StartToolkit();
  // 5 volumes mounted on F: to J:, 1,000 rows over them.
  std::vector<std::string> ids;
  std::vector<std::string> devices;
  for (int v = 0; v < kVolumes; ++v) {
    const std::string device(1, static_cast<char>('F' + v));
    const std::string name = "Band " + std::to_string(v + 1);
    ids.push_back(Register(name.c_str()));
    // The registered id goes into the volume's own file as well as into the catalogue rows below,
    // which ties a mapped device to its rows.
    WriteVolumeFile(MapDevice(device), ids.back(), name);
    devices.push_back(device);
  }
  SetDevices(devices);
  for (int r = 0; r < kRows; ++r) {
    CFileInfo file;
    const std::string description = "Parameter " + std::to_string(r);
    file.SetFileInstance(description.c_str());
    file.SetFileDescription(description.c_str());
    file.SetFileType("SXT");
    file.SetDbOwnerId(m_anna.c_str());
    // Rows go round the volumes in turn: row 7 lands on ids[7 % 5] = ids[2], and each volume ends
    // up with 1,000 / 5 = 200 rows.
    file.SetDbVolumeId(ids[static_cast<size_t>(r % kVolumes)].c_str());
    file.SetPath(("\\ZoroVoz\\p" + std::to_string(r) + ".sxt").c_str());
    InsertFile(file);
  }
  // 200 settings files in the processor's folder.
  m_script.specs.SetUsesGeneralSettingsFile(1);
  // This name and the last part of the folder path below must stay the same; otherwise the list
  // and the baseline would look at different folders.
  kvtrecord::SetText(m_script.specs.szSettingsFolder, "bench");
  g_bench.folder = CString(KvtGetProcSettingsPath()) + "bench\\";
  CreateDirectory(g_bench.folder, nullptr);
  // Each temporary CFile creates an empty file and closes it at the end of the statement. The
  // extension must match the baseline's "*.sng" pattern.
  for (int f = 0; f < kSettingsFiles; ++f)
    CFile((g_bench.folder + ("s" + std::to_string(f) + ".sng").c_str()), CFile::modeCreate | CFile::modeWrite);
  m_script.quiet = true;

  CProcessorManager manager;
  Load(manager, m_anna);
  CProcessorManagerKeyFilteringAdapter adapter(nullptr, &manager);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 640, 300), nullptr, 0));
  BenchList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 620, 280), &host, 1));
  for (int width : {8, 10, 12, 10, 12}) list.AddColumn(width);
  list.SetProcessorManager(&adapter);
  list.SetRecordingMontage(proctest::MontageOf(m_recording.get()));
  // The row is added empty first because SetTextAt fills the columns of an existing row.
  list.AddString("");
  list.SetTextAt(0, PrcProcessorRowText(adapter, 0));
  // One drawing records the column positions.
  CDC dc;
  dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.hDC = dc.GetSafeHdc();
  list.GetItemRect(0, &item.rcItem);
  list.DrawItem(&item);
  list.SetCurSel(0);
  g_bench.adapter = &adapter;
  g_bench.list = &list;
  g_bench.patient = m_anna.c_str();
  // An untimed first call proves that the list really finds the 1,000 catalogue rows, so the ratio
  // is not taken over an empty combo.
  list.PrepareControlsAt(0);
  EXPECT_EQ(list.GetAdditionalFiles().GetSize(), kRows);

  bench::RunWithRatios(g_argc, g_argv, {{"BM_PrepareControls", "BM_QueryAndListing"}});
  // The benchmarks are finished, so the row's controls go first, then the list, then its parent
  // window, while the adapter and manager they were set up with still exist.
  list.ClearControls();
  list.DestroyWindow();
  host.DestroyWindow();
}

// A single engine, since each instance of the test would run the whole set of benchmarks again.
INSTANTIATE_TEST_SUITE_P(Engines, ProcListBench, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  // GoogleTest is told there is one argument, the program name, so it neither interprets nor
  // removes the benchmark options kept in g_argv.
  int none = 1;
  ::testing::InitGoogleTest(&none, argv);
  return RUN_ALL_TESTS();
}
