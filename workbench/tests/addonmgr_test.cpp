// The plug-in managers against the review add-on stand-in: loading a registry category into live add-ons,
// and the add-on manager's calls into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "standins/reviewaddon/addonlibrary.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/addonmgr.h"
#include "workbench/framework/dllmanager.h"

namespace {

constexpr char kProductKey[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\";
constexpr char kSpike[] = "{7A3D5C10-2E4B-4F61-9C8A-1B2D3E4F5A60}";
constexpr char kSpindle[] = "{7A3D5C11-2E4B-4F61-9C8A-1B2D3E4F5A60}";
constexpr char kPlain[] = "{7A3D5C12-2E4B-4F61-9C8A-1B2D3E4F5A60}";
enum { kSpikeIndex, kSpindleIndex, kPlainIndex };

// Failed preconditions, in place of the assertion dialog.
std::vector<std::string> g_reports;
int Report(const char* source, LONG, BOOL) {
  g_reports.emplace_back(source);
  return 0;
}

// A registry category as an installer writes it: each entry a key with a "CLSID" key whose default value is the
// class identifier's text.
class Category {
 public:
  explicit Category(std::string name) : m_path(std::string(kProductKey) + name) {}

  // `text` null: an entry without "CLSID". `bytes` 0: the text's length with its terminator; -1: a "CLSID" key
  // without a default value.
  void Add(const std::string& entry, const char* text, int bytes = 0) const {
    HKEY key = nullptr;
    const std::string path = m_path + "\\" + entry + (text ? "\\CLSID" : "");
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (text && bytes >= 0) {
      const DWORD size = bytes > 0 ? static_cast<DWORD>(bytes) : static_cast<DWORD>(std::strlen(text) + 1);
      ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size), ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }
  void Create() const { Add("", nullptr); }

 private:
  std::string m_path;
};

class PlugIns : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    m_previousHook = KvtSetAssertHook(&Report);
    // The library is held until the end, so that the records outlive the add-ons.
    ASSERT_EQ(m_library.Begin(), S_OK);
  }
  void TearDown() override {
    m_library.End();
    KvtSetAssertHook(m_previousHook);
  }

  AddOnRecord RecordOf(int index) const { return m_library.RecordOf(index); }
  // Loads and initialises the manager without a main window.
  static void Load(CAddOnManager& manager, unsigned int expected) {
    CString error;
    ASSERT_TRUE(manager.LoadDLLsAndInit(nullptr, error));
    ASSERT_EQ(manager.GetNumAddOns(), expected);
  }

  testsupport::TempFolder m_folder{"plugins"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  Category m_addOns{"Reviewer Add-ons"};
  ReviewAddOnLibrary m_library{testsupport::BuildLibrary("reviewaddon").c_str()};
  KvtAssertHook m_previousHook = nullptr;
};

TEST_F(PlugIns, TheValidEntriesLoadInRegistryOrderUntilAnOverlongName) {
  // Entries enumerate by their names upper-cased, so the digits set the order.
  m_addOns.Add("1 Spindeln", kSpindle);
  m_addOns.Add("2 ohne Klasse", nullptr);
  m_addOns.Add("3 leer", "");
  m_addOns.Add("3a ohne Wert", kSpike, -1);
  m_addOns.Add("4 kein Klassentext", "Spike-Erkennung");
  m_addOns.Add("5 nicht registriert", "{7A3D5C1F-2E4B-4F61-9C8A-1B2D3E4F5A60}");
  // Without a terminator, the value ends with its size.
  m_addOns.Add("6 Spitzen", kSpike, 38);
  m_addOns.Add("7" + std::string(127, 'x'), kPlain);
  m_addOns.Add("8 Einfach", kPlain);

  uitest::StartToolkit();
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "STATIC", "Hauptfenster", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  {
    CAddOnManager manager;
    CString error = "alt";
    EXPECT_TRUE(manager.LoadDLLsAndInit(&main, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(manager.GetNumAddOns(), 2u);
    EXPECT_EQ(manager.GetCategoryFlagsAt(0), 4u);
    EXPECT_EQ(manager.GetCategoryFlagsAt(1), 2u);

    const AddOnRecord spindle = RecordOf(kSpindleIndex), spike = RecordOf(kSpikeIndex);
    EXPECT_EQ(spindle.inits, 1);
    EXPECT_EQ(spike.inits, 1);
    EXPECT_EQ(spindle.initWindow, main.GetSafeHwnd());
    EXPECT_EQ(spike.initWindow, main.GetSafeHwnd());
    EXPECT_EQ(spindle.initSequence, 1);
    EXPECT_EQ(spike.initSequence, 2);
    EXPECT_EQ(RecordOf(kPlainIndex).objects, 0);
    EXPECT_EQ(spindle.references, 1);
    EXPECT_EQ(spike.references, 1);
  }
  // Destroying the manager released each add-on once.
  for (int index : {kSpindleIndex, kSpikeIndex}) {
    const AddOnRecord record = RecordOf(index);
    EXPECT_EQ(record.objects, 0) << index;
    EXPECT_EQ(record.references, 0) << index;
    EXPECT_EQ(record.releases, 1) << index;
  }
  main.DestroyWindow();
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(PlugIns, AMissingOrEmptyCategoryGivesNoAddOnAndAnInitialisedManager) {
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "empty category" : "missing category");
    if (pass) m_addOns.Create();
    CAddOnManager manager;
    CString error;
    EXPECT_TRUE(manager.LoadDLLsAndInit(nullptr, error));
    EXPECT_EQ(manager.GetNumAddOns(), 0u);
    EXPECT_TRUE(manager.CanUnload());
  }
  CPtrArray plugIns;
  plugIns.Add(nullptr);
  CDllManager::LoadDLLs("Keine solche Kategorie", IID_IUnknown, &plugIns);
  EXPECT_EQ(plugIns.GetSize(), 0);
}

TEST_F(PlugIns, GetIDAtHandsOnTheTextsAndFreesThem) {
  m_addOns.Add("1", kSpike);
  m_addOns.Add("2", kPlain);
  CAddOnManager manager;
  Load(manager, 2u);

  // The texts are the task allocator's: the sanitizer run's leak check sees any left unfreed.
  CString first = "a", second = "b", third = "c", fourth = "d";
  manager.GetIDAt(0, &first, &second, &third, &fourth);
  EXPECT_EQ(first, "Spike-Erkennung");
  EXPECT_EQ(second, "b");
  EXPECT_EQ(third, "Spitzen");
  EXPECT_EQ(fourth, "1.0");
  // An add-on that fails without giving texts gives empty ones.
  manager.GetIDAt(1, &first, &second, &third, &fourth);
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "b");
  EXPECT_EQ(third, "");
  EXPECT_EQ(fourth, "");
  EXPECT_EQ(manager.GetCategoryFlagsAt(0), 2u);
  EXPECT_EQ(manager.GetCategoryFlagsAt(1), 0u);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(PlugIns, ActivateUIAtPassesTheServicesAndTheViewAndRejectsABadIndex) {
  m_addOns.Add("1", kSpike);
  CAddOnManager manager;
  Load(manager, 1u);

  uitest::StartToolkit();
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, "STATIC", "Ansicht", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  auto* services = reinterpret_cast<ITraceScopeServices*>(&view);  // passed on, never called
  manager.ActivateUIAt(0, services, &view);
  AddOnRecord record = RecordOf(kSpikeIndex);
  EXPECT_EQ(record.activations, 1);
  EXPECT_EQ(record.services, services);
  EXPECT_EQ(record.activationView, view.GetSafeHwnd());
  manager.ActivateUIAt(0, services, nullptr);
  record = RecordOf(kSpikeIndex);
  EXPECT_EQ(record.activations, 2);
  EXPECT_EQ(record.activationView, nullptr);
  view.DestroyWindow();
  EXPECT_TRUE(g_reports.empty());

  // Each call that takes an index reports one at or beyond the count, then the array rejects it.
  const std::vector<void (*)(CAddOnManager&, unsigned int)> calls = {
      [](CAddOnManager& m, unsigned int i) { m.ActivateUIAt(i, nullptr, nullptr); },
      [](CAddOnManager& m, unsigned int i) {
        CString a, b, c, d;
        m.GetIDAt(i, &a, &b, &c, &d);
      },
      [](CAddOnManager& m, unsigned int i) { m.GetCategoryFlagsAt(i); },
  };
  for (size_t call = 0; call < calls.size(); ++call) {
    for (unsigned int index : {1u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "call " << call << ", index " << index);
      g_reports.clear();
      bool rejected = false;
      try {
        calls[call](manager, index);
      } catch (CInvalidArgException* e) {
        rejected = true;
        e->Delete();
      }
      EXPECT_TRUE(rejected);
      EXPECT_EQ(g_reports, std::vector<std::string>{"AddOnMgr"});
    }
  }
  EXPECT_EQ(RecordOf(kSpikeIndex).activations, 2);
}

TEST_F(PlugIns, CanUnloadStopsAtTheFirstRefusal) {
  m_addOns.Add("1", kSpike);
  m_addOns.Add("2", kSpindle);
  m_addOns.Add("3", kPlain);
  CAddOnManager manager;
  Load(manager, 3u);
  EXPECT_FALSE(manager.CanUnload());
  EXPECT_EQ(RecordOf(kSpikeIndex).unloadQuestions, 1);
  EXPECT_EQ(RecordOf(kSpindleIndex).unloadQuestions, 1);
  EXPECT_EQ(RecordOf(kPlainIndex).unloadQuestions, 0);
}

TEST_F(PlugIns, AManagerNeverInitialisedReleasesNothing) {
  m_addOns.Add("1", kSpike);
  CPtrArray held;
  CDllManager::LoadDLLs("Reviewer Add-ons", __uuidof(IReviewerAddOn), &held);
  ASSERT_EQ(held.GetSize(), 1);
  { CAddOnManager manager; }
  EXPECT_EQ(RecordOf(kSpikeIndex).references, 1);
  static_cast<IUnknown*>(held[0])->Release();
  EXPECT_EQ(RecordOf(kSpikeIndex).objects, 0);
}

TEST_F(PlugIns, EachCategoryIsCreatedWithTheInterfaceItsCallerAsksFor) {
  // The stand-in serves the add-on interface only: an object asked for another is made and refuses it.
  const struct {
    const char* category;
    GUID iid;
  } cases[] = {
      {"General Settings", platform::GuidFromText("{B6582160-D757-11D0-B5FE-00C04FBA89FE}")},
      {"Sequential Processors", platform::GuidFromText("{45E1AA73-883F-11D2-806B-00C04FAC03F7}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    Category(c.category).Add("1", kPlain);
    CPtrArray found;
    CDllManager::LoadDLLs(c.category, c.iid, &found);
    EXPECT_EQ(found.GetSize(), 0);
    const AddOnRecord record = RecordOf(kPlainIndex);
    EXPECT_EQ(record.createdFor, c.iid);
    EXPECT_EQ(record.objects, 0);
  }
}

}  // namespace
