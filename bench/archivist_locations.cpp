// Full paths of catalogued files on their volumes: GetFullPathFileNames for 1,000 files on 5 volumes, with a
// valid saved media list (so the call checks the list and verifies each volume, and scans nothing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// Drive letters run upwards from D, so 5 volumes take D to H; above 23 the letters would pass Z.
constexpr int kVolumes = 5;
constexpr int kFiles = 1000;

// Builds the whole setting once: volume folders, drive table, both settings files and the two
// parallel lists that the timed call receives. Entry i of the paths belongs to entry i of the
// volume ids.
class Volumes {
 public:
  Volumes() {
    // CreateDirectory makes a single level, so the folders above the user's folder have to be
    // there first.
    fs::create_directories(m_temp / "config/quilmara");
    const CString user = KvtGetUserPath();
    CreateDirectory(user, nullptr);
    const CString storage = user + "Storage.Ini";
    const CString media = user + "VolList.Ini";
    WritePrivateProfileString("Version", "Major", "1", storage);
    WritePrivateProfileString("Version", "Minor", "1", storage);
    WritePrivateProfileString("Quilmara Paths", "Updated", "1", storage);
    WritePrivateProfileString("Quilmara Paths", "Total Number", std::to_string(kVolumes).c_str(), storage);
    WritePrivateProfileString("Version", "Major", "1", media);
    WritePrivateProfileString("Version", "Minor", "1", media);
    WritePrivateProfileString("Media List", "Option", "1", media);
    WritePrivateProfileString("Media List", "Total Number", std::to_string(kVolumes).c_str(), media);
    for (int v = 0; v < kVolumes; ++v) {
      const std::string letter(1, static_cast<char>('D' + v));
      const std::string folder = m_temp / ("vol" + letter);
      const std::string id = "volume-" + letter;
      // The numbered keys count from 1: v = 0 writes drive D under "1" and "Media ID #1".
      const std::string n = std::to_string(v + 1);
      fs::create_directories(folder + "/ZoroVoz");
      // The temporary stream closes at the end of the statement, so the file is complete before it
      // is read. Its id has to equal the one in the media list and in m_ids.
      std::ofstream(folder + "/ZoroVoz/Volume.Inf") << "[Volume Info]\nVolume ID=" << id << "\nVolume Name=V" << letter
                                                    << "\n";
      Map(letter.c_str(), folder);
      WritePrivateProfileString("Quilmara Paths", n.c_str(), (letter + ":").c_str(), storage);
      WritePrivateProfileString("Media List", ("Media ID #" + n).c_str(), id.c_str(), media);
      WritePrivateProfileString("Media List", ("Media Name #" + n).c_str(), ("V" + letter).c_str(), media);
      WritePrivateProfileString("Media List", ("Location Drive #" + n).c_str(), (letter + ":").c_str(), media);
    }
    for (int f = 0; f < kFiles; ++f) {
      // Files go round the volumes in turn, 200 on each: f = 7 gives 7 % 5 = 2, so drive F and
      // "volume-F".
      const std::string letter(1, static_cast<char>('D' + f % kVolumes));
      m_files.Add(("\\ZoroVoz\\R" + std::to_string(f) + ".SIG\\R" + std::to_string(f) + ".sig").c_str());
      m_ids.Add(("volume-" + letter).c_str());
    }
  }
  const CStringArray& Files() const { return m_files; }
  const CStringArray& Ids() const { return m_ids; }

 private:
  // Adds one drive to the table. The key is opened if it already exists, so successive calls
  // collect their values in it.
  static void Map(const char* letter, const std::string& folder) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The size counts the terminating null, which a REG_SZ value includes.
    RegSetValueEx(key, letter, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }

  // Members are initialised in this order and before the constructor's body: the folder first,
  // then the variables pointing into it, so the body's paths and registry writes already use them.
  testsupport::TempFolder m_temp{"bench-locations"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_temp / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_temp / "config"};
  CStringArray m_files;
  CStringArray m_ids;
};

void BM_GetFullPathFileNames(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the setup is then neither repeated nor timed.
  static Volumes volumes;
  for (auto _ : state) {
    CStringArray fullPaths, locations, names;
    CTools::GetFullPathFileNames(volumes.Files(), volumes.Ids(), fullPaths, locations, names);
    // The size is tested first, so the index is valid. The last file, 999, lies on the last
    // volume, H (999 % 5 = 4).
    if (fullPaths.GetSize() != kFiles || fullPaths[kFiles - 1].IsEmpty())
      return state.SkipWithError("a volume was not found");
    benchmark::DoNotOptimize(fullPaths);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
  state.counters["volumes"] = kVolumes;
}
BENCHMARK(BM_GetFullPathFileNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
