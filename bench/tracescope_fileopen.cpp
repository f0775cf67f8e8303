// The review program's file-open dialog: the folder scan of a medium holding 10,000 recordings (each a copy
// of a small native recording made by the recording tool, its quick information read from its status
// file), and the recording list's sort of 1,000, 10,000 and 50,000 rows by name and by date against the
// bubble sort with the same comparison that it replaces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/fileopeninfodlg.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr int kRecordings = 10000;

// The scan without a window: the records go into the list's array only.
class ScanningDialog : public CFileOpenInfoDlg {
 public:
  int Scan(const CString& folder) {
    ScanShare share(this, folder);
    platform::RegularFilesOnly regularOnly;
    ScanFolder(share, folder, 0);
    const int found = m_lstFiles.GetRecordCount();
    m_lstFiles.RemoveAllItems();
    return found;
  }
};

// The list's sort without a window.
class SortingList : public CFileInfoList {
 public:
  void Sort(int column) { OnSortItems(static_cast<WPARAM>(column), 1); }
};

class Medium {
 public:
  static Medium& Get() {
    static Medium medium;
    return medium;
  }
  bool ready = false;

 private:
  Medium() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    const std::string made = m_folder / "made.sig";
    testsupport::ChildProcess tool;
    if (!tool.StartProgram({testsupport::BuildProgram("sigtool"), "create", made, "--channels", "2", "--seconds", "2"}) ||
        !tool.Wait(std::chrono::seconds(60)).Succeeded())
      return;
    // The drive "R:" is the medium; its recordings lie in folders of 100.
    const std::string root = m_folder / "medium";
    for (int i = 0; i < kRecordings; ++i) {
      const std::string folder = root + "/ZoroVoz/" + std::to_string(i / 100);
      if (i % 100 == 0) std::filesystem::create_directories(folder);
      for (const auto& entry : std::filesystem::directory_iterator(m_folder.path())) {
        const std::filesystem::path& file = entry.path();
        if (!entry.is_regular_file() || (file.stem() != "MADE" && file.stem() != "made")) continue;
        std::string extension = file.extension().string();
        std::filesystem::copy_file(file, folder + "/R" + std::to_string(i) + extension);
      }
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueEx(key, "R", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()), static_cast<DWORD>(root.size() + 1));
    RegCloseKey(key);
    ready = true;
  }
  testsupport::TempFolder m_folder{"bench-fileopen"};
};

void BM_Scan(benchmark::State& state) {
  if (!Medium::Get().ready) {
    state.SkipWithError("the medium could not be made");
    return;
  }
  ScanningDialog dialog;
  for (auto _ : state) {
    const int found = dialog.Scan("R:\\ZoroVoz");
    if (found != kRecordings) {
      state.SkipWithError("not every recording was found");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecordings);
}

// Rows of recordings with names and dates in a scrambled order (a fixed sequence).
std::vector<CSigQuickInfo> Rows(int count) {
  std::vector<CSigQuickInfo> rows(static_cast<size_t>(count));
  unsigned value = 12345;
  for (CSigQuickInfo& row : rows) {
    value = value * 1103515245u + 12345u;
    const unsigned n = (value >> 8) % 5000;
    row.m_strDisplayName.Format("Aufzeichnung %04u.SIG", n);
    row.m_strLastName.Format("%s %u", n % 2 ? "Meier" : "meier", n % 97);
    row.m_dtCreation = CSDateTime(2020, 1, 1, 0, 0, 0, 0) + CSTimeSpan(static_cast<double>((value >> 4) % 10000000));
    row.m_ullTotalSize = n * 1024ull;
  }
  return rows;
}

void BM_Sort(benchmark::State& state) {
  const std::vector<CSigQuickInfo> rows = Rows(static_cast<int>(state.range(0)));
  const int column = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    SortingList list;
    for (const CSigQuickInfo& row : rows) list.AddItem(new CSigQuickInfo(row));
    state.ResumeTiming();
    list.Sort(column);
    state.PauseTiming();
    list.RemoveAllItems();
    state.ResumeTiming();
  }
}

// The baseline: passes over the rows swapping neighbours that are out of order, until one pass swaps none.
void BM_BubbleSort(benchmark::State& state) {
  const std::vector<CSigQuickInfo> rows = Rows(static_cast<int>(state.range(0)));
  const int column = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CSigQuickInfo*> sorted;
    for (const CSigQuickInfo& row : rows) sorted.push_back(new CSigQuickInfo(row));
    state.ResumeTiming();
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t i = 1; i < sorted.size(); ++i) {
        if (CFileInfoList::CompareRecords(*sorted[i - 1], *sorted[i], column) > 0) {
          std::swap(sorted[i - 1], sorted[i]);
          swapped = true;
        }
      }
    }
    state.PauseTiming();
    for (CSigQuickInfo* row : sorted) delete row;
    state.ResumeTiming();
  }
}

// Rows, then the column: 4 the name, 5 the date.
void SortCases(benchmark::internal::Benchmark* b) {
  for (int rows : {1000, 10000, 50000})
    for (int column : {4, 5}) b->Args({rows, column});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sort)->Apply(SortCases);
// The bubble sort of 50,000 rows by name runs for minutes (six of processor time here): it runs once.
BENCHMARK(BM_BubbleSort)->Apply(SortCases);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_Sort", "BM_BubbleSort"}}); }
