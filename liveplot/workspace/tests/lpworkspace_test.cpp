// The workspace object and its files: the default workspace, what a workspace file restores in the current
// and the old layouts, the files refused as unreadable, the folders made before a save and saves that fail.
#include "liveplot/workspace/lpworkspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cdspectrarecord.h"
#include "commons/commonsutil.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/dialog.h"
#include "testsupport/filesizelimit.h"
#include "workspacetest.h"

namespace {

using workspacetest::Bytes;
using workspacetest::Image;
using workspacetest::KitModule;
using workspacetest::Place;

// The places of a workspace: digital, then trend module indexes, each list as long as its places.
std::vector<int> DigitalPlaces(const CLPWorkspace& workspace) {
  std::vector<int> places;
  for (int p = 0; p < CLPWorkspace::kDigitalPlaces; ++p) places.push_back(workspace.GetDigitalPlace(p));
  return places;
}
std::vector<int> TrendPlaces(const CLPWorkspace& workspace) {
  std::vector<int> places;
  for (int p = 0; p < CLPWorkspace::kTrendPlaces; ++p) places.push_back(workspace.GetTrendPlace(p));
  return places;
}
// No graph placed, and the time axis of a new workspace.
void ExpectNoGraphsOnADefaultAxis(const CLPWorkspace& workspace) {
  EXPECT_EQ(workspace.GetNumDigitalGraphs(), 0);
  EXPECT_EQ(workspace.GetNumTrendGraphs(), 0);
  EXPECT_EQ(DigitalPlaces(workspace), std::vector<int>(6, -1));
  EXPECT_EQ(TrendPlaces(workspace), std::vector<int>(24, -1));
  EXPECT_EQ(workspace.GetTimeScale(), 8.0f);
  EXPECT_EQ(workspace.GetTimeMode(), 1);
  EXPECT_EQ(workspace.GetRefreshInterval(), 60);
}
// A place list of that length holding first, first + 1, ..., then -1.
std::vector<int> Counting(int first, int used, int places) {
  std::vector<int> list(static_cast<size_t>(places), -1);
  for (int p = 0; p < used; ++p) list[static_cast<size_t>(p)] = first + p;
  return list;
}

// The colour density spectral array on C3 with its stored fields, as a module.
std::unique_ptr<CModule> CdsaModule() {
  cdspectrarecord::Fields fields;
  fields.name = "CDSA C3";
  fields.label = "C3";
  fields.segment = 20;
  fields.low = 5;
  fields.high = 90;
  fields.top = 0.25;
  fields.height = 0.5;
  return LoadModuleRecord(cdspectrarecord::Record(fields));
}

class WorkspaceFiles : public workspacetest::WorkspaceTest {
 protected:
  // Maps the drive C: to a folder of the test.
  CString MapDriveC() {
    const std::string drive = folder / "drive-c";
    ::CreateDirectory(platform::SuitePath(drive).c_str(), nullptr);
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                               nullptr),
              0);
    const std::string value = platform::SuitePath(drive);
    ::RegSetValueEx(key, "C", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
    return value.c_str();
  }
  static bool IsFolder(const CString& path) {
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
};

TEST_F(WorkspaceFiles, TheDefaultWorkspaceIsEmptyAndHasNoFile) {
  CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(workspacetest::kDefaultWorkspace));
  EXPECT_EQ(workspace->GetNumModules(), 0);
  ExpectNoGraphsOnADefaultAxis(*workspace);
  EXPECT_EQ(workspace->GetNextPeriod(), 50);
  // Nothing was looked for or made under the user folder.
  std::string user;
  ASSERT_TRUE(platform::NativePath(KvtGetUserPath(), &user));
  EXPECT_FALSE(testsupport::Exists(user + "/LivePlot"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkspaceFiles, AWrittenWorkspaceReadsBackAsItWas) {
  OpenRecording();
  std::unique_ptr<CModule> cdsa = CdsaModule();
  ASSERT_NE(cdsa, nullptr);
  std::unique_ptr<CDedModuleCFM> cfm = workspacetest::CfmModule("CFM C4", "C4", 1, 30);
  cfm->SetPlacement(0.75, 0.25);
  cfm->SetAlarmSettings(40, 5, 10, 20);
  // As the binding leaves them (the channels looked up by their labels).
  for (CModule* module : {cdsa.get(), static_cast<CModule*>(cfm.get())}) {
    module->SetSigFileManager(document->GetSigFileManager());
    module->AttachToRecording();
  }
  Image image;
  image.modules = {cdsa.get(), cfm.get()};
  Place(image, {}, {1, 0});
  image.interval = 120;
  image.timeScale = 4;
  image.timeMode = 0;
  image.tool = 2;
  image.copies = 3;
  image.reserved = 1.5f;
  image.colorLower = 10;
  image.colorUpper = 200;
  image.colorLinear = 0;
  PutWorkspaceFile("Nacht", Bytes(image));
  CLPWorkspace* first = Open("Nacht");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTool(), 0);

  // Written whole with the workspace layout, it is the file it came from but for the tool it holds now.
  ASSERT_EQ(first->Write(document->GetWorkspacePath("Kopie"), 1), 1);
  image.tool = 0;
  const std::vector<BYTE> expected = Bytes(image);
  EXPECT_EQ(WorkspaceFileBytes("Kopie"), std::string(expected.begin(), expected.end()));

  CLPWorkspace* second = Open("Kopie");
  ASSERT_NE(second, nullptr);
  for (CLPWorkspace* workspace : {first, second}) {
    EXPECT_EQ(workspace->GetNumModules(), 2);
    EXPECT_EQ(workspace->GetNumDigitalGraphs(), 0);
    EXPECT_EQ(workspace->GetNumTrendGraphs(), 2);
    EXPECT_EQ(TrendPlaces(*workspace), (std::vector<int>{1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(workspace->GetRefreshInterval(), 120);
    EXPECT_EQ(workspace->GetTimeScale(), 4.0f);
    EXPECT_EQ(workspace->GetTimeMode(), 0);
    EXPECT_EQ(workspace->GetCopyCounter(), 3);
    EXPECT_EQ(workspace->GetReservedFloat(), 1.5f);
    int lower = 0, upper = 0, linear = 1;
    workspace->GetColorScale(&lower, &upper, &linear);
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 200);
    EXPECT_EQ(linear, 0);
    EXPECT_EQ(workspace->GetFormatVersion(), 2);
    EXPECT_EQ(StoreModuleRecord(*workspace->GetModule(0)), StoreModuleRecord(*cdsa));
    EXPECT_EQ(StoreModuleRecord(*workspace->GetModule(1)), StoreModuleRecord(*cfm));
    EXPECT_EQ(dynamic_cast<CDedModuleCFM&>(*workspace->GetModule(1)).GetWindowLength(), 30);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkspaceFiles, OldLayoutsAndVersionOneKeepOrGiveTheirColourScale) {
  OpenRecording();
  std::vector<std::unique_ptr<CKitModule>> modules;
  Image old;
  old.marker = 1;
  for (int i = 0; i < 17; ++i) {
    modules.push_back(KitModule("Kurve", i % 2 ? "C3" : "C4"));
    modules.back()->SetName(CString("Kurve ") + std::to_string(i).c_str());
    old.modules.push_back(modules.back().get());
  }
  Place(old, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  old.timeScale = 2;
  PutWorkspaceFile("Alt", Bytes(old));
  CLPWorkspace* workspace = Open("Alt");
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(workspace->GetNumDigitalGraphs(), 6);
  EXPECT_EQ(workspace->GetNumTrendGraphs(), 11);
  EXPECT_EQ(DigitalPlaces(*workspace), Counting(0, 6, 6));
  EXPECT_EQ(TrendPlaces(*workspace), Counting(6, 11, 24));
  EXPECT_EQ(workspace->GetTimeScale(), 2.0f);
  int lower = -1, upper = -1, linear = -1;
  workspace->GetColorScale(&lower, &upper, &linear);
  EXPECT_EQ(std::vector<int>({lower, upper, linear}), std::vector<int>({0, 0, 1}));
  // An old file has no layout of its own: the graphs got the standard placement.
  double top = 0, height = 0;
  workspace->GetModule(6)->GetPlacement(&top, &height);
  EXPECT_GT(height, 0);
  EXPECT_TRUE(workspace->IsModified());

  Image first;
  first.version = 1;
  std::unique_ptr<CKitModule> kit = KitModule("Mittel", "C3");
  first.modules = {kit.get()};
  Place(first, {}, {0});
  PutWorkspaceFile("Eins", Bytes(first));
  workspace = Open("Eins");
  ASSERT_NE(workspace, nullptr);
  workspace->GetColorScale(&lower, &upper, &linear);
  EXPECT_EQ(std::vector<int>({lower, upper, linear}), std::vector<int>({0, 1000, 1}));
  EXPECT_EQ(workspace->GetFormatVersion(), 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WorkspaceFiles, AGraphListHoldsModulesWithoutPlaces) {
  OpenRecording();
  std::unique_ptr<CKitModule> a = KitModule("A", "C3", 0, 0, 0.1, 0.2), b = KitModule("B", "C4", 0, 0, 0.3, 0.2);
  Image list;
  list.layout = 0;
  list.modules = {a.get(), b.get()};
  // A graph list's places and time settings are not stored; what the image would hold is not written.
  Place(list, {0}, {1});
  list.timeScale = 2;
  list.copies = 4;
  PutWorkspaceFile("Liste", Bytes(list));
  CLPWorkspace* workspace = Open("Liste");
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(workspace->GetNumModules(), 2);
  ExpectNoGraphsOnADefaultAxis(*workspace);
  EXPECT_EQ(workspace->GetCopyCounter(), 0);
  // Without graphs the standard placement has nothing to place.
  double top = 0, height = 0;
  workspace->GetModule(0)->GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.1);
  EXPECT_FALSE(workspace->IsModified());
}

TEST_F(WorkspaceFiles, ATimeScaleOfZeroFitsAStoredRecordingOnly) {
  OpenRecording();
  std::unique_ptr<CKitModule> kit = KitModule("Mittel", "C3");
  Image image;
  image.modules = {kit.get()};
  Place(image, {}, {0});
  image.timeScale = 0;
  PutWorkspaceFile("Passend", Bytes(image));
  for (BOOL live : {FALSE, TRUE}) {
    document->SetLiveMode(live);
    CLPWorkspace* workspace = nullptr;
    ASSERT_EQ(CLPWorkspace::Create(document.get(), &workspace), 0);
    std::unique_ptr<CLPWorkspace> owned(workspace);
    ASSERT_EQ(workspace->Load("Passend"), 1);
    EXPECT_EQ(workspace->GetTimeScale(), live ? 8.0f : 0.0f) << live;
    EXPECT_EQ(workspace->GetNextPeriod(), live ? 100 : 50);
    // The first shown range: the time scale's seconds, or the whole recording's for 0.
    double from = -1, to = -1;
    workspace->GetStoredXRange(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_NEAR(to, live ? 8 * 3600 - 1 : document->GetRecordingHours() * 3600.0 - 1, 0.01);
  }
}

// Files that cannot be what they claim: each is refused with the message, and the workspace with what it
// had read goes (every module once: the sanitizer build sees a second delete).
TEST_F(WorkspaceFiles, DamagedFilesAreRefused) {
  OpenRecording();
  std::unique_ptr<CKitModule> a = KitModule("A", "C3"), b = KitModule("B", "C4"), c = KitModule("C", "EKG");
  CStringList notAModule;
  notAModule.AddTail("C3");
  const std::vector<BYTE> aRecord = StoreModuleRecord(*a);
  struct Case {
    const char* name;
    std::function<void(Image&)> damage;
    BOOL icu;
  };
  const std::vector<Case> cases = {
      {"three modules counted, two listed", [&](Image& i) { i.moduleCount = 3; }, FALSE},
      {"a trend place beyond the modules",
       [&](Image& i) {
         i.modules.push_back(c.get());
         Place(i, {}, {0, 5});
       },
       TRUE},
      {"seven digital places", [&](Image& i) { i.digitalCount = 7; }, FALSE},
      {"a negative trend count", [&](Image& i) { i.trendCount = -1; }, FALSE},
      {"cut inside a module record",
       [&](Image& i) { i.cutAt = Bytes(i).size() - StoreModuleRecord(*b).size() / 2; }, TRUE},
      {"a list entry that is no module", [&](Image& i) { i.modules[1] = &notAModule; }, FALSE},
      {"a module listed twice", [&](Image& i) { i.modules[1] = a.get(); }, FALSE},
      {"a null entry", [&](Image& i) { i.modules[1] = nullptr; }, FALSE},
      {"a time scale that is no number",
       [&](Image& i) { i.timeScale = std::numeric_limits<float>::quiet_NaN(); }, FALSE},
      {"a time scale of more than a day", [&](Image& i) { i.timeScale = 25; }, FALSE},
  };
  for (const Case& c : cases) {
    Image image;
    image.modules = {a.get(), b.get()};
    Place(image, {}, {0, 1});
    c.damage(image);
    PutWorkspaceFile("Defekt", Bytes(image));
    CMainFrame::SetICUViewForTesting(c.icu);
    boxes.clear();
    AnswerBoxes(1);
    uitest::TakeBeeps();
    EXPECT_FALSE(document->OpenWorkspace("Defekt")) << c.name;
    EXPECT_EQ(document->GetNumWorkspaces(), 0) << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, workspacetest::kUnreadable) << c.name;
    EXPECT_EQ(boxes[0].commons, c.icu != FALSE) << c.name;
    // The suite's box sounds its stop icon.
    if (!c.icu) {
      EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONSTOP}) << c.name;
    }
  }
  // The module record the cut file held whole is still the module's (nothing was freed under it).
  EXPECT_EQ(StoreModuleRecord(*a), aRecord);
}

TEST_F(WorkspaceFiles, PlacesBeyondTheCountsReadAsEmpty) {
  OpenRecording();
  std::unique_ptr<CKitModule> a = KitModule("A", "C3"), b = KitModule("B", "C4");
  Image image;
  image.modules = {a.get(), b.get()};
  Place(image, {1}, {0});
  // Left over in the file: places beyond the counts, even beyond the modules.
  image.digital[3] = 1;
  image.trend[1] = 7;
  PutWorkspaceFile("Rest", Bytes(image));
  CLPWorkspace* workspace = Open("Rest");
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(DigitalPlaces(*workspace), (std::vector<int>{1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(TrendPlaces(*workspace), Counting(0, 1, 24));
}

TEST_F(WorkspaceFiles, SavingMakesTheFoldersOfTheMode) {
  const CString user = KvtGetUserPath();
  CLPWorkspace* workspace = Open(workspacetest::kDefaultWorkspace);
  ASSERT_NE(workspace, nullptr);
  workspace->SetName("Neu");
  workspace->SetModified(TRUE);
  workspace->Save();
  EXPECT_FALSE(workspace->IsModified());
  EXPECT_FALSE(WorkspaceFileBytes("Neu").empty());
  for (const char* made : {"LivePlot\\Workspace\\Independent", "LivePlot\\Workspace\\Observer",
                           "LivePlot\\Workspace\\Reviewer", "LivePlot\\GraphList"})
    EXPECT_TRUE(IsFolder(user + made)) << made;

  // An observer's folders lie under the root of the folder the acquisition program names (the root is
  // the station's).
  const CString drive = MapDriveC();
  ASSERT_TRUE(::CreateDirectory("C:\\Station", nullptr));
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  document->SetWorkspaceFolder("C:\\Station\\LivePlot\\Workspace\\Observer\\");
  workspace->SetModified(TRUE);
  workspace->Save();
  EXPECT_TRUE(IsFolder("C:\\Station\\LivePlot\\Workspace\\Observer"));
  EXPECT_FALSE(WorkspaceFileBytes("Neu").empty());
  // A folder shorter than its three names is never cut into its drive.
  document->SetWorkspaceFolder("C:\\Kurz\\");
  workspace->EnsureFolders();
  EXPECT_TRUE(IsFolder("C:\\LivePlot\\Workspace\\Observer"));
  // In ICU mode an observer keeps the user folder's.
  testsupport::RemoveTree(std::string(drive) + "/LivePlot");
  document->SetIcuMode(TRUE);
  workspace->EnsureFolders();
  EXPECT_FALSE(IsFolder("C:\\LivePlot"));
  EXPECT_TRUE(IsFolder(user + "LivePlot\\Workspace\\Observer"));
}

TEST_F(WorkspaceFiles, ASaveThatFailsKeepsTheStoredFileAndTheChange) {
  OpenRecording();
  std::unique_ptr<CKitModule> a = KitModule("A", "C3");
  Image image;
  image.modules = {a.get()};
  Place(image, {}, {0});
  PutWorkspaceFile("Voll", Bytes(image));
  const std::string stored = WorkspaceFileBytes("Voll");
  CLPWorkspace* workspace = Open("Voll");
  ASSERT_NE(workspace, nullptr);

  // Unmodified: nothing is written.
  std::string native;
  ASSERT_TRUE(platform::NativePath(document->GetWorkspacePath("Voll"), &native));
  const unsigned long long number = testsupport::FileNumber(native);
  workspace->Save();
  EXPECT_EQ(testsupport::FileNumber(native), number);

  // A record longer than the disk holds.
  for (int i = 0; i < 20; ++i) workspace->AddModule(KitModule("Mehr", "C4").release());
  workspace->SetModified(TRUE);
  int cause = CFileException::none;
  {
    testsupport::FileSizeLimit limit(stored.size() + 16);
    ASSERT_TRUE(limit.Active());
    try {
      workspace->Save();
    } catch (CFileException* e) {
      cause = e->m_cause;
      e->Delete();
    }
  }
  EXPECT_EQ(cause, CFileException::diskFull);
  EXPECT_EQ(WorkspaceFileBytes("Voll"), stored);
  EXPECT_TRUE(workspace->IsModified());

  workspace->Save();
  EXPECT_FALSE(workspace->IsModified());
  EXPECT_GT(WorkspaceFileBytes("Voll").size(), stored.size());
}

}  // namespace
