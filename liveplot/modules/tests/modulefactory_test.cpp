// The module factory and the copy of a module, over one module of every kind bound to a recording that gives
// every kind its source, and the kinds' records read back by class name from one workspace file.
#include "liveplot/modules/modulefactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "allkinds.h"
#include "assertcounter.h"
#include "beatstandin.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "modulekit.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"

namespace {

// The class each type code makes.
constexpr const char* kFactoryClasses[kModuleTypes] = {"CStdModule",   "CDedModuleHyp",      "CDedModuleECG",
                                                       "CDedModuleBpos", "CDedModuleCPAP",   "CDedModuleSpectral",
                                                       "CDedModuleCFM",  "CDedModuleCDSpectra"};

// Asks the object itself for its runtime class, so a module held as CModule gives the name of its
// derived class, which can be compared with kFactoryClasses.
std::string ClassOf(CModule& module) { return module.GetRuntimeClass()->m_lpszClassName; }

// The module's stored record with its placement set to (0, 0).
std::vector<BYTE> UnplacedRecord(CModule& module) {
  // The placement is changed only while the record is stored and put back afterwards, so the
  // module leaves as it came. A source placed at 0.125 and its copy at -1 are both stored with (0,
  // 0), and any difference left between their records lies in other settings.
  double top = 0, height = 0;
  module.GetPlacement(&top, &height);
  module.SetPlacement(0, 0);
  std::vector<BYTE> record = StoreModuleRecord(module);
  module.SetPlacement(top, height);
  return record;
}

}  // namespace

TEST(ModuleFactory, MakesTheClassOfEachTypeCodeAndNoneBeyond) {
  wbtest::AssertCounter asserts;
  for (UINT type = 0; type < kModuleTypes; ++type) {
    SCOPED_TRACE(type);
    CModule* made = reinterpret_cast<CModule*>(1);
    ASSERT_EQ(CreateModule(&made, type), 0);
    ASSERT_NE(made, nullptr);
    // Ownership is taken right after the null check, so the module is freed whichever check below
    // fails.
    std::unique_ptr<CModule> module(made);
    EXPECT_EQ(ClassOf(*module), kFactoryClasses[type]);
    module->SetDefaults();
    int code = -1, montage = 0, channel = 0;
    EXPECT_EQ(module->GetTypeAndSource(&code, &montage, &channel), 0);
    EXPECT_EQ(code, static_cast<int>(type));
    EXPECT_EQ(module->GetCalcState(), 0);
  }
  // 8 follows directly on the last of the eight codes, and ~0u is the largest UINT, which would
  // pass an upper bound if it were compared as the signed value -1.
  for (UINT type : {8u, 9u, 255u, ~0u}) {
    // A non-null start value that is not dereferenced: a null afterwards must have been written by
    // CreateModule.
    CModule* made = reinterpret_cast<CModule*>(1);
    EXPECT_EQ(CreateModule(&made, type), 1) << type;
    EXPECT_EQ(made, nullptr) << type;
  }
  // Refusing an unknown code is an ordinary answer and raises no assertion report.
  EXPECT_TRUE(asserts.Units().empty());
}

// Gives each test a temporary folder for its files and an accessor of its own. The accessor is
// declared after the folder and is therefore destroyed before it, while the folder with the opened
// recording still exists. The toolkit is started once, ahead of the first test, which creates real
// windows.
class ModuleFactoryKinds : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  testsupport::TempFolder folder{"liveplot-factory"};
  CSigFileManager manager;
};

TEST_F(ModuleFactoryKinds, ACopyHasTheSettingsOfItsSourceButNoValuesNoWindowAndNoPlace) {
  wbtest::AssertCounter asserts;
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  modulekit::AllKindsRecording recording(folder / "alle.sig", 300);
  ASSERT_TRUE(recording.Open(manager));
  std::vector<std::unique_ptr<CModule>> modules = modulekit::AllKindsModules(manager, "Schlaflabor");
  // One module for each type code, so the loop over k below meets every kind.
  ASSERT_EQ(modules.size(), static_cast<size_t>(kModuleTypes));
  modulekit::KitWorkspace workspace(manager, "Schlaflabor");
  for (const std::unique_ptr<CModule>& module : modules) workspace.Add(*module);
  workspace.Bind();
  ASSERT_TRUE(workspace.Prepare());
  // 300 records in blocks of 60 make five passes. The loop stops once the last record was handed,
  // so no empty block follows; one would move the calculation state from 1 to 2, as
  // ExpectIdleBlockKeepsValues checks.
  workspace.PassToEnd(60);

  // A fixed screen and resolution keep the text widths measured below independent of the machine;
  // ResetSystemMetrics undoes it at the end.
  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 900), nullptr, 0));
  for (size_t k = 0; k < modules.size(); ++k) {
    CModule& source = *modules[k];
    SCOPED_TRACE(ClassOf(source));
    EXPECT_EQ(source.IsCompatible(), 1);
    EXPECT_EQ(source.GetCalcState(), 1);
    EXPECT_EQ(source.GetDataLength(), 300);
    // The tops run from 0 to 0.875 in steps of 0.125 and the height is 0.125, so no source has the
    // -1 expected of its copy.
    source.SetPlacement(0.125 * static_cast<double>(k), 0.125);
    source.CreateGraphWindow(CRect(0, static_cast<int>(100 * k), 800, static_cast<int>(100 * k + 100)), 1, &host, 0, 0);
    // The source must have measured a width, or the 0 expected of the copy would prove nothing.
    ASSERT_GT(source.GetValueTextWidth(), 0);

    CModule* made = nullptr;
    ASSERT_EQ(CopyModule(source, &made), 0);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<CModule> copy(made);
    EXPECT_EQ(ClassOf(*copy), ClassOf(source));
    EXPECT_EQ(copy->GetCalcState(), 0);
    EXPECT_EQ(copy->GetDataLength(), 0);
    EXPECT_EQ(copy->GetValueTextWidth(), 0);
    EXPECT_EQ(copy->IsCompatible(), 1);
    double top = 0, height = 0;
    copy->GetPlacement(&top, &height);
    EXPECT_EQ(top, -1);
    EXPECT_EQ(height, -1);
    CString sourceName, copyName;
    source.GetName(sourceName);
    copy->GetName(copyName);
    EXPECT_EQ(copyName, sourceName);
    // The stored record is the source's but for the placement; the PAP module's channel name comes back
    // with the binding.
    if (ClassOf(source) == "CDedModuleCPAP") {
      // The cast relies on the class name compared just above. The records have to differ while
      // the channel name is empty and agree once AttachToRecording has filled it in.
      EXPECT_TRUE(static_cast<CDedModuleCPAP&>(*copy).GetChannelName().IsEmpty());
      EXPECT_NE(UnplacedRecord(*copy), UnplacedRecord(source));
      copy->AttachToRecording();
    }
    EXPECT_EQ(UnplacedRecord(*copy), UnplacedRecord(source));
  }
  // A module whose type code names another class than its own is not copied.
  CKitModule kit;
  kit.SetDefaults();
  // The factory would make a hypnogram module for this code, not a kit module.
  kit.SetTypeCode(kModuleHypnogram);
  CModule* made = reinterpret_cast<CModule*>(1);
  EXPECT_EQ(CopyModule(kit, &made), 1);
  EXPECT_EQ(made, nullptr);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(asserts.Units().empty()) << asserts.Units().front();
  // The graph windows go before their parent, and the pending messages are handled before the
  // screen metrics are reset.
  for (const std::unique_ptr<CModule>& module : modules) module->DestroyGraphWindow();
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
}

TEST_F(ModuleFactoryKinds, OneWorkspaceFileGivesBackEveryKindByItsClassName) {
  const modulekit::BeatStandIn standIn;
  ASSERT_TRUE(standIn.IsReady());
  modulekit::AllKindsRecording recording(folder / "alle.sig", 60);
  ASSERT_TRUE(recording.Open(manager));
  std::vector<std::unique_ptr<CModule>> modules = modulekit::AllKindsModules(manager, "Alle");
  ASSERT_EQ(modules.size(), static_cast<size_t>(kModuleTypes));
  CLivePlotDoc document;
  // The document lives on the stack, so the framework must not delete it when it is closed.
  document.m_bAutoDelete = FALSE;
  CLPWorkspace* made = nullptr;
  ASSERT_EQ(CLPWorkspace::Create(&document, &made), 0);
  std::unique_ptr<CLPWorkspace> stored(made);
  stored->SetName("Alle");
  std::vector<std::vector<BYTE>> records;
  for (std::unique_ptr<CModule>& module : modules) {
    // The record is taken before release(), which leaves the pointer in the vector null.
    records.push_back(StoreModuleRecord(*module));
    stored->AddModule(module.release());
  }
  const std::string path = folder / "alle.lpw";
  {
    // The block closes the file before it is opened for reading. The archive, declared after the
    // file, is destroyed first and writes its buffer out while the file is still open.
    CFile file(platform::SuitePath(path).c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    stored->Serialize(ar, 1);
  }
  ASSERT_EQ(CLPWorkspace::Create(&document, &made), 0);
  std::unique_ptr<CLPWorkspace> loaded(made);
  {
    CFile file(platform::SuitePath(path).c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    loaded->Serialize(ar, 1);
  }
  ASSERT_EQ(loaded->GetNumModules(), kModuleTypes);
  for (int k = 0; k < kModuleTypes; ++k) {
    CModule* module = loaded->GetModule(k);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(ClassOf(*module), kFactoryClasses[k]);
    // Comparing the stored bytes covers every setting the record holds, without a getter for each.
    EXPECT_EQ(StoreModuleRecord(*module), records[static_cast<size_t>(k)]) << kFactoryClasses[k];
  }
}
