// Fuzz target of the display levels' files: the first byte of the input chooses the file, the rest is its
// content. Profiles ("SensiSet.Ini", "Gridset.Ini", a scale profile) are read by a new holder, as when the
// program starts; archives ("default.sns", "default.gri", "default.scl") by Refresh of a holder that lives
// across inputs. Every lookup of every type afterwards must stay inside its list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "grouptest.h"
#include "leveltest.h"
#include "platform/base/sysinfo.h"
#include "testsupport/tempfolder.h"
#include "workbench/display/scalesettings.h"

namespace {

using leveltest::Lines;

// The values are the first bytes of the seeds, so a change of order gives stored inputs another
// meaning. kInputs must stay last, since it is the divisor that maps the byte to a file.
enum Input : uint8_t { kSensiProfile, kGridProfile, kScaleProfile, kSensiArchive, kGridArchive, kScaleArchive, kInputs };

// A user root of the fuzzer's own: the scale archive lies in its template folder.
class LocalSystem : public platform::SystemInfo {
 public:
  bool IsRemoteSession() override { return false; }
};
// Registers its own member as the system information, so the object must outlive each use of the
// platform. The holders are pointers because they may be made only after this constructor has set
// the module folder and created the directories.
struct Files {
  Files() {
    platform::SetSystemInfo(&system);
    bedrock::SetModuleFolder(root.path() + "/");
    std::filesystem::create_directory(root / "TEMPLATE");
    // Kept apart from the "input" folder, which is deleted and made anew for each input, while the
    // holders' folder stays.
    std::filesystem::create_directory(folder / "holders");
  }
  LocalSystem system;
  testsupport::TempFolder root{"levelsfuzz"};
  testsupport::TempFolder folder{"levelsfuzz-files"};
  std::string Holders() const { return folder / "holders"; }
  std::unique_ptr<leveltest::Sensitivity> sensitivity;
  std::unique_ptr<leveltest::Grid> grid;
  std::unique_ptr<CScaleSettings> scale;
};
Files* g_files = nullptr;

// Covers values far outside a list on both sides, both zeros, one below the smallest default
// level, and some that equal a level.
const float kProbes[] = {-1e30f, -7.5f, -0.0f, 0.0f, 0.005f, 1.0f, 7.5f, 1000.0f, 1e30f};

// Every lookup of the stepped lists, for every kind and a kind beyond them.
void Visit(const CLevelSteps& holder, UINT kinds) {
  // Volatile, so that the compiler cannot drop lookups whose results are otherwise unused.
  volatile float sink = 0;
  for (UINT kind = 1; kind <= kinds; ++kind) {
    sink = sink + holder.GetLimitMin(kind) + holder.GetLimitMax(kind);
    for (float probe : kProbes) sink = sink + holder.Increase(kind, probe) + holder.Decrease(kind, probe);
    const UINT count = holder.GetNumSensitivityLevels(kind);
    // Runs to count itself, one past the last level, to check the lookup at the edge. The cap
    // keeps a huge count from stalling the run.
    for (UINT i = 0; i <= count && i < 100000; ++i) sink = sink + holder.GetSensitivityLevelAt(kind, i);
  }
  sink = sink + holder.Increase(kinds + 1, 1.0f);
}

void Visit(const CGridSettings& holder) {
  volatile float sink = 0;
  // Type 33 lies one beyond the last type, so each lookup also meets a type without a list.
  for (UINT type = 1; type <= 33; ++type) {
    const UINT count = holder.GetNumGridLine(type);
    for (UINT i = 0; i <= count && i < 100000; ++i) sink = sink + holder.GetGridAmplitudeAt(type, i);
    sink = sink + static_cast<float>(holder.GetGridLevelUnit(type)[0]);
  }
}

// The enum value becomes the first byte and survives the modulo in the target: kGridArchive is 4,
// and 4 % 6 is 4 again.
std::string Seed(Input input, const std::string& content) { return std::string(1, static_cast<char>(input)) + content; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_files = new Files;  // lives as long as the process
  g_files->sensitivity = std::make_unique<leveltest::Sensitivity>(g_files->Holders());
  g_files->grid = std::make_unique<leveltest::Grid>(g_files->Holders());
  g_files->scale = std::make_unique<CScaleSettings>((g_files->Holders() + "/Spektrum.ini").c_str(), 0);

  // The archives of the defaults, as the holders write them.
  std::vector<std::pair<std::string, std::string>> seeds;
  const std::pair<std::string, Input> archives[] = {
      {"default.sns", kSensiArchive}, {"default.gri", kGridArchive}};
  // Update writes the archives that are read back just below, so all three calls must come before
  // the seeds are collected.
  g_files->sensitivity->Update();
  g_files->grid->Update();
  g_files->scale->Update();
  for (const auto& [name, input] : archives)
    seeds.push_back({name, Seed(input, testsupport::ReadBytes(g_files->Holders() + "/" + name))});
  seeds.push_back({"default.scl", Seed(kScaleArchive, testsupport::ReadBytes(g_files->root / "TEMPLATE/default.scl"))});
  // An empty list for type 1 and 31 lists in descending order, together the 32 lists of a full
  // archive.
  seeds.push_back({"sns-empty-list", Seed(kSensiArchive, leveltest::ArchiveBytes(1).List({}).Lists(31, {2, 1}).str())});
  // Mixes an unsorted list, an empty one, spaces around the equals sign and a number with two
  // points.
  seeds.push_back({"SensiSet.Ini", Seed(kSensiProfile, Lines({"[Version]", "Major=1", "Minor=0", "[Sensitivity Settings]",
                                                              "TT_2=5,1,3", "TT_5=", "TT_32 = 0.5,7.5.1"}))});
  seeds.push_back({"Gridset.Ini", Seed(kGridProfile, Lines({"[Version]", "Major=1", "Minor=0", "[Grid Settings]",
                                                            "TT_25=50,60,70,80,90,100,110,120,130,140", "TT_32=-7,7"}))});
  // Holds both sections, because the length of the content decides which of them the holder is
  // asked for.
  seeds.push_back({"Scale.ini", Seed(kScaleProfile, Lines({"[Version]", "Major=1", "Minor=0", "[Scale]", "SPC_1=1,2",
                                                           "SPC_2=", "SPC_3=4,8", "[Sensitivity]", "SPC_2=3"}))});
  grouptest::SeedCorpus(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Maps every byte to one of the six files; 200, for example, gives 200 % 6 = 2, the scale
  // profile.
  const Input input = static_cast<Input>(data[0] % kInputs);
  // An input of one byte gives an empty file, which is a case worth reading too.
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string folder = g_files->folder / "input";
  // A holder may find only the profile of this input, so whatever the previous one left in the
  // folder has to go first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  switch (input) {
    case kSensiProfile: {
      testsupport::WriteBytes(folder + "/SensiSet.Ini", content);
      Visit(leveltest::Sensitivity(folder), 32);
      break;
    }
    case kGridProfile: {
      testsupport::WriteBytes(folder + "/Gridset.Ini", content);
      Visit(leveltest::Grid(folder));
      break;
    }
    case kScaleProfile: {
      const std::string path = folder + "/Scale.ini";
      testsupport::WriteBytes(path, content);
      // The parity of the length serves as the flag, so both are reached without spending a byte
      // of the input on it.
      Visit(CScaleSettings(path.c_str(), content.size() % 2), 3);
      break;
    }
    case kSensiArchive:
      testsupport::WriteBytes(g_files->Holders() + "/default.sns", content);
      g_files->sensitivity->Refresh();
      Visit(*g_files->sensitivity, 32);
      break;
    case kGridArchive:
      testsupport::WriteBytes(g_files->Holders() + "/default.gri", content);
      g_files->grid->Refresh();
      Visit(*g_files->grid);
      break;
    // After the modulo only kScaleArchive is left here. Its file lies in the template folder of
    // the root, not beside the holders' profiles.
    default:
      testsupport::WriteBytes(g_files->root / "TEMPLATE/default.scl", content);
      g_files->scale->Refresh();
      Visit(*g_files->scale, 3);
      break;
  }
  return 0;
}
