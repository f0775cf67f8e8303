// The review add-on stand-in through the platform's COM: its registration, the fixed answers of its three
// classes, the record it keeps of the calls, and unloading once its objects are gone.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/module.h"
#include "standins/reviewaddon/addonlibrary.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/revieweraddon.h"

namespace {

// The stand-in as the build made it (loaded by path, never linked).
const std::string kLibrary = testsupport::BuildLibrary("reviewaddon");

// Each test gets a temp folder of its own, and the two environment variables point the machine and
// config directories into it. Members are built in declaration order, so both variables are set
// before m_library exists, and they are undone in reverse.
class ReviewAddOn : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_library.Begin(), S_OK); }
  void TearDown() override { m_library.End(); }
  AddOnRecord RecordOf(int index) const { return m_library.RecordOf(index); }

  testsupport::TempFolder m_folder{"reviewaddon"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  ReviewAddOnLibrary m_library{kLibrary.c_str()};
};

TEST_F(ReviewAddOn, EachClassGivesItsFixedAnswersAndRecordsTheCalls) {
  // A row's position is also the index of its class in the library's records, so the rows must
  // keep that order.
  struct Case {
    CLSID clsid;
    DWORD flags;
    HRESULT idResult;
    const char* texts[3];
    BOOL mayUnload;
  } const cases[kAddOnClasses] = {
      {CLSID_SpikeAddOn, 2, S_OK, {"Spike-Erkennung", "Spitzen", "1.0"}, TRUE},
      {CLSID_SpindleAddOn, 4, S_OK, {"Spindel-Analyse", "Spindeln", "2.1"}, FALSE},
      {CLSID_PlainAddOn, 0, E_FAIL, {nullptr, nullptr, nullptr}, TRUE},
  };
  // Neither value points at anything. They are only compared with what the record holds, and a
  // call through either would crash.
  HWND window = reinterpret_cast<HWND>(0x1234);
  auto* services = reinterpret_cast<ITraceScopeServices*>(0x5678);
  for (int index = 0; index < kAddOnClasses; ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(index);
    IReviewerAddOn* addOn = nullptr;
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IReviewerAddOn),
                               reinterpret_cast<void**>(&addOn)),
              S_OK);
    // One reference right after creation means that nothing taken while creating the object is
    // still held.
    EXPECT_EQ(RecordOf(index).objects, 1);
    EXPECT_EQ(RecordOf(index).references, 1);

    // No row expects this start value, so a method that leaves it alone fails even for the class
    // whose flags are 0.
    DWORD flags = 0xFF;
    EXPECT_EQ(addOn->GetCategoryFlags(&flags), S_OK);
    EXPECT_EQ(flags, c.flags);
    char* texts[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(addOn->GetID(&texts[0], &texts[1], &texts[2]), c.idResult);
    for (int t = 0; t < 3; ++t) {
      if (c.texts[t]) {
        ASSERT_NE(texts[t], nullptr);
        EXPECT_STREQ(texts[t], c.texts[t]);
      } else {
        EXPECT_EQ(texts[t], nullptr);
      }
      // The caller owns the strings. For the class that answers E_FAIL the pointers are null,
      // which CoTaskMemFree accepts.
      CoTaskMemFree(texts[t]);
    }
    EXPECT_EQ(addOn->Init(window), S_OK);
    EXPECT_EQ(addOn->ActivateUI(services, nullptr), S_OK);
    // Neither TRUE nor FALSE, so an answer that was never written shows up.
    BOOL mayUnload = -1;
    EXPECT_EQ(addOn->CanUnload(&mayUnload), S_OK);
    EXPECT_EQ(mayUnload, c.mayUnload);

    AddOnRecord record = RecordOf(index);
    EXPECT_EQ(record.inits, 1);
    EXPECT_EQ(record.initWindow, window);
    // The sequence runs across the classes, not per class: the object at index 1 is the second one
    // initialised and gets 2.
    EXPECT_EQ(record.initSequence, index + 1);
    EXPECT_EQ(record.activations, 1);
    EXPECT_EQ(record.services, services);
    EXPECT_EQ(record.activationView, nullptr);
    EXPECT_EQ(record.unloadQuestions, 1);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(addOn->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(RecordOf(index).references, 2);
    unknown->Release();
    addOn->Release();
    // The record outlives its object. Both Release calls count, the one through `unknown` and the
    // one through `addOn`, hence 2.
    record = RecordOf(index);
    EXPECT_EQ(record.objects, 0);
    EXPECT_EQ(record.references, 0);
    EXPECT_EQ(record.releases, 2);
  }
  EXPECT_TRUE(m_library.HasRecord(kAddOnClasses - 1));
  EXPECT_FALSE(m_library.HasRecord(kAddOnClasses));
}

TEST_F(ReviewAddOn, StaysLoadedWhileAnObjectLivesAndUnregistersItsClasses) {
  IReviewerAddOn* addOn = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SpindleAddOn, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IReviewerAddOn),
                             reinterpret_cast<void**>(&addOn)),
            S_OK);
  m_library.Unload();
  // COM drops a library here only if its DllCanUnloadNow agrees, so the living object has to make
  // it refuse. After the Release below the same call must succeed.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(platform::IsLibraryLoaded(kLibrary.c_str()));
  addOn->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(platform::IsLibraryLoaded(kLibrary.c_str()));

  ASSERT_EQ(ReviewAddOnLibrary(kLibrary.c_str()).Call("DllUnregisterServer"), S_OK);
  for (const CLSID& clsid : {CLSID_SpikeAddOn, CLSID_SpindleAddOn, CLSID_PlainAddOn}) {
    // Starts non-null to show that a failed creation clears the caller's pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IReviewerAddOn), &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
  }
}

}  // namespace
