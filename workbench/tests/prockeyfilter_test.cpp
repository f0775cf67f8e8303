// The processor key filters over the processing stand-in's processors, the filtering adapter over a
// processor manager, the general-settings manager over its stand-in, and a recording run driven through the
// adapter's operations alone, as the recorder program drives it.
#include "workbench/processing/prockeyfilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/base/com.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "procviewtest.h"
#include "standins/gensettings/gensettingsrecord.h"
#include "testsupport/buildtree.h"
#include "testsupport/raises.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/settingsmgr.h"

namespace {

// What these GUID texts stand for shows in the table test below: the first passes in key mode 2
// and in key mode 3, the second in 2 only, the third in 3 only, the fourth in neither. The
// letter-case row spells the second one again in mixed case, so the two must be changed together.
constexpr char kBothTables[] = "{76089EA3-4B79-11d5-8D18-00C04F4162F6}";
constexpr char kProcKeysMonitoringOnly[] = "{B69512E6-990B-11d4-AEDB-00C04FAC03F7}";
constexpr char kSleepOnly[] = "{CDE58047-1AF3-11d1-B5FE-00C04FBA89FE}";
constexpr char kUnlisted[] = "{11111111-2222-3333-4444-555555555555}";

// ---------------------------------------------------------------------------------------------------------
// Key filters

class KeyFilter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_env.Ready()); }
  // A processor object of scripted class 0 (the test's reference).
  IKvtProcessor* Make(UINT categories, const char* guid) {
    // The script of class 0 is shared by every object of that class, so each call overwrites what
    // the previous one set. It is filled in before the object is created, and the caller must
    // release the returned reference. A failed creation leaves nullptr, which the tests check
    // before use.
    ProcessorScript& script = m_env.Script(0);
    script.categories = categories;
    script.guid = guid;
    IKvtProcessor* processor = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ScriptedProcessors[0], nullptr, CLSCTX_INPROC_SERVER, __uuidof(IKvtProcessor),
                               reinterpret_cast<void**>(&processor)),
              S_OK);
    return processor;
  }
  procview::Surroundings m_env;
};

// A processor passes when its categories share a bit with the mask and, in key modes 2 and 3, its
// GUID is also in that mode's table. Mode 0 asks for no key and mode 1 lets nothing through. For
// example, categories 4 under mask 24 (16 + 8) share no bit and fail, while under mask 28 (16 + 8
// + 4) they share 4 and pass.
TEST_F(KeyFilter, PassesByCategoryAndByTheKeyOfTheApplicationMode) {
  // The masks the users build: 24 with any of EEG (1), epilepsy (2) and sleep (4).
  const std::vector<UINT> userMasks = {24, 25, 26, 27, 28, 29, 30, 31};
  // Each row is run once per mask in its list, so a row with userMasks makes eight checks that
  // must all give the same answer.
  const struct {
    const char* what;
    UINT categories;
    const char* guid;
    std::vector<UINT> masks;
    UINT keyMode;
    bool passes;
  } cases[] = {
      {"routine EEG passes nothing", 31, kUnlisted, userMasks, 1, false},
      {"routine EEG, listed GUID", 31, kBothTables, userMasks, 1, false},
      {"category 8 alone", 8, kUnlisted, userMasks, 0, true},
      {"category 16 alone", 16, kUnlisted, userMasks, 0, true},
      {"sleep without its bit", 4, kUnlisted, {24, 25, 26, 27}, 0, false},
      {"sleep with its bit", 4, kUnlisted, {28, 29, 30, 31}, 0, true},
      {"in both tables, monitoring", 4, kBothTables, {28}, 2, true},
      {"in both tables, sleep", 4, kBothTables, {28}, 3, true},
      {"monitoring table only, monitoring", 1, kProcKeysMonitoringOnly, {25}, 2, true},
      {"monitoring table only, sleep", 1, kProcKeysMonitoringOnly, {25}, 3, false},
      {"sleep table only, monitoring", 4, kSleepOnly, {28}, 2, false},
      {"sleep table only, sleep", 4, kSleepOnly, {28}, 3, true},
      {"letter case ignored", 1, "{b69512e6-990B-11D4-aedb-00c04fac03f7}", {25}, 2, true},
      {"unlisted, monitoring", 31, kUnlisted, {31}, 2, false},
      {"listed but wrong category", 2, kProcKeysMonitoringOnly, {24, 25}, 2, false},
  };
  for (const auto& c : cases) {
    for (UINT mask : c.masks) {
      SCOPED_TRACE(std::string(c.what) + ", mask " + std::to_string(mask));
      IKvtProcessor* processor = Make(c.categories, c.guid);
      ASSERT_NE(processor, nullptr);
      CKeyBooleanFilter<IKvtProcessor> filter(mask, c.keyMode);
      // The negation works through the address of the filter, so the filter must outlive it;
      // declared second, it is destroyed first.
      CNotBooleanFilter opposite(&filter);
      // The counter is compared as a difference. The check comes before the negated call, which
      // consults the filter again. It also holds for rows that the category or mode 0 or 1 already
      // decides, so a shortcut that skips fetching the GUID text would fail here.
      const int texts = m_env.Script(0).guidTexts;
      EXPECT_EQ(filter(processor), c.passes);
      // One GUID text per test (the host frees each: the sanitizer run's leak check holds it to that).
      EXPECT_EQ(m_env.Script(0).guidTexts, texts + 1);
      EXPECT_EQ(opposite(processor), !c.passes);
      processor->Release();
    }
  }
  // Modes 0 to 3 are all known to the filter, so even a rejection must leave no report.
  EXPECT_TRUE(m_env.reports.Units().empty());
}

TEST_F(KeyFilter, AnUnknownKeyModeIsReportedAndPassesNothing) {
  // Categories 31 match mask 31 and the GUID is in both tables, which leaves key mode 7 as the
  // only ground for rejection.
  IKvtProcessor* processor = Make(31, kBothTables);
  ASSERT_NE(processor, nullptr);
  CKeyBooleanFilter<IKvtProcessor> filter(31, 7);
  EXPECT_FALSE(filter(processor));
  // The reports are compared before the negated call below, because that call runs the same filter
  // a second time.
  EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"KeyBooleanFilter"});
  EXPECT_TRUE(CNotBooleanFilter(&filter)(processor));
  processor->Release();
}

// ---------------------------------------------------------------------------------------------------------
// The filtering adapter

// Four processors in name order: A (EEG), B (category 8), C (sleep), D (epilepsy); the filter of the
// sleep application mode without epilepsy and EEG passes B and C.
class FilteringAdapter : public ::testing::Test {
 protected:
  // The scripts are set up before the manager loads the processors, since loading is what reads
  // the names that decide their order.
  void SetUp() override {
    ASSERT_TRUE(m_env.Ready());
    m_env.Scripted(0, "A", 1);
    m_env.Scripted(1, "B", 8);
    m_env.Scripted(2, "C", 4);
    m_env.Scripted(3, "D", 2);
    m_env.Load(*m_manager);
  }
  // The manager is a raw pointer because one test lets an adapter delete it and then sets this
  // member to null, which makes the delete here do nothing. In the other tests the adapters are
  // already gone by now, so destroying an adapter must not delete its manager.
  void TearDown() override { delete m_manager; }
  void ActivateAll() {
    for (UINT i = 0; i < 4; ++i) m_manager->SetActiveAt(i, 1);
  }
  // Flags are read from the manager itself, so positions are the manager's (A, B, C, D) and not
  // those of a filtered view.
  std::vector<int> ActiveFlags() const {
    std::vector<int> flags;
    for (UINT i = 0; i < 4; ++i) flags.push_back(m_manager->GetActiveAt(i));
    return flags;
  }
  procview::Surroundings m_env;
  CProcessorManager* m_manager = new CProcessorManager;
  // The mask is 28: A (1) and D (2) share no bit with it, B (8) and C (4) do. Key mode 0 leaves
  // the GUIDs out of the decision.
  CKeyBooleanFilter<IKvtProcessor> m_filter{24 | 4, 0};
};

TEST_F(FilteringAdapter, ShowsTheProcessorsThatPassAndTranslatesIndexes) {
  CProcessorManagerKeyFilteringAdapter adapter(&m_filter, m_manager);
  EXPECT_EQ(adapter.GetKeyFilter(), &m_filter);
  EXPECT_EQ(adapter.GetNumProcessors(), 4u) << "a fresh adapter shows every processor";
  // The constructor only remembers the key filter; this call is what narrows the view.
  adapter.SetKeyFilter(&m_filter);
  ASSERT_EQ(adapter.GetNumProcessors(), 2u);
  EXPECT_EQ(adapter.GetProcessorAt(0), m_manager->GetProcessorAt(1));
  EXPECT_EQ(adapter.GetProcessorAt(1), m_manager->GetProcessorAt(2));
  EXPECT_EQ(adapter.GetProcessorAt(2), nullptr);
  const struct {
    UINT filtered;
    UINT manager;
  } indexes[] = {{0, 1}, {1, 2}, {2, static_cast<UINT>(-1)}, {7, static_cast<UINT>(-1)}};
  // TranslateIndex overwrites its argument, hence the copy. Positions 0 and 1 of the view become 1
  // and 2, and anything past the view becomes the largest UINT.
  for (const auto& i : indexes) {
    UINT index = i.filtered;
    adapter.TranslateIndex(index);
    EXPECT_EQ(index, i.manager) << i.filtered;
  }
  CString first;
  // Position 1 of the view is C, number 2 in the manager. The outputs that are not wanted are
  // passed as null.
  adapter.GetIDAt(1, &first, nullptr, nullptr, nullptr);
  EXPECT_EQ(first, "ID-C");
  adapter.SetActiveAt(0, 1);
  EXPECT_EQ(ActiveFlags(), (std::vector<int>{0, 1, 0, 0}));
  // Written through the adapter at 1 and read back from the manager at 2, which shows that setters
  // translate the index as well.
  adapter.SetParamAt(1, "Extra", "", "", 0, nullptr);
  CString montage;
  m_manager->GetParamAt(2, &montage, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(montage, "Extra");

  // Beyond the processors that pass: the manager refuses the index -1.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { adapter.SetActiveAt(2, 1); }));
  EXPECT_EQ(m_env.reports.Units(), std::vector<std::string>{"ProcMgr"});

  // Switched off, every processor shows; no filter shows every processor too.
  adapter.ApplyKeyFilter(false);
  EXPECT_EQ(adapter.GetNumProcessors(), 4u);
  adapter.ApplyKeyFilter(true);
  EXPECT_EQ(adapter.GetNumProcessors(), 2u);
  adapter.SetKeyFilter(nullptr);
  EXPECT_EQ(adapter.GetNumProcessors(), 4u);
  // Brings the narrowed view back, so that the next step can show the difference:
  // SetKeyFilter(nullptr) widens the view to four, ClearKeyFilter leaves it at two.
  adapter.SetKeyFilter(&m_filter);

  // Forgetting the key filter keeps the view.
  adapter.ClearKeyFilter();
  EXPECT_EQ(adapter.GetKeyFilter(), nullptr);
  EXPECT_EQ(adapter.GetNumProcessors(), 2u);
}

TEST_F(FilteringAdapter, ActiveFlagsOfTheProcessorsThatPassAndOfTheOthers) {
  CProcessorManagerKeyFilteringAdapter adapter(&m_filter, m_manager);
  adapter.SetKeyFilter(&m_filter);
  ActivateAll();
  // The plain count covers only the view, here B and C; the absolute count covers all four
  // processors of the manager.
  EXPECT_EQ(adapter.PGetNumActiveProcessors(), 2u);
  EXPECT_EQ(adapter.PGetAbsoluteNumActiveProcessors(), 4u);
  adapter.UpdateActiveStateFlags();
  EXPECT_EQ(ActiveFlags(), (std::vector<int>{0, 1, 1, 0})) << "the processors the key rejects become inactive";
  EXPECT_EQ(adapter.GetNumProcessors(), 2u) << "the view stays";
  // With A and D switched off, no active processor lies outside the view, so both counts are 2.
  EXPECT_EQ(adapter.PGetNumActiveProcessors(), adapter.PGetAbsoluteNumActiveProcessors());

  ActivateAll();
  adapter.ClearActiveFlags();
  EXPECT_EQ(ActiveFlags(), (std::vector<int>{1, 0, 0, 1})) << "only the processors that pass";

  // Without a key filter, every processor is rejected.
  ActivateAll();
  // A second adapter over the same manager. The flags live in the manager, so its update also
  // clears those the first adapter shows. Its view still lists all four: a missing key filter
  // widens the view but rejects everyone in the update.
  CProcessorManagerKeyFilteringAdapter unfiltered(nullptr, m_manager);
  unfiltered.UpdateActiveStateFlags();
  EXPECT_EQ(ActiveFlags(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(unfiltered.GetNumProcessors(), 4u);
}

TEST_F(FilteringAdapter, CopiesShareTheManagerWhichTheAdapterMayDelete) {
  CProcessorManagerKeyFilteringAdapter adapter(&m_filter, m_manager);
  adapter.SetKeyFilter(&m_filter);
  CProcessorManagerKeyFilteringAdapter copy(adapter);
  // Starts with neither filter nor manager, so whatever the loop finds in it must have come from
  // the assignment.
  CProcessorManagerKeyFilteringAdapter assigned(nullptr, nullptr);
  assigned = adapter;
  for (CProcessorManagerKeyFilteringAdapter* a : {&copy, &assigned}) {
    EXPECT_EQ(a->GetProcessorManager(), m_manager);
    EXPECT_EQ(a->GetKeyFilter(), &m_filter);
    // The narrowed view is copied too; neither copy needs a SetKeyFilter call of its own.
    EXPECT_EQ(a->GetNumProcessors(), 2u);
  }
  // Set through one adapter and seen through another, because both translate 1 to the manager's
  // processor 2.
  copy.SetActiveAt(1, 1);
  EXPECT_EQ(adapter.GetActiveAt(1), 1);

  // Emptied so that the log holds only what the deletion causes.
  m_env.library.Log().clear();
  // The copies were given the same manager, so after this call they must not be used to reach it;
  // the test asks only the adapter that deleted it.
  adapter.DeleteProcessorManager();
  // Keeps TearDown from deleting the manager a second time.
  m_manager = nullptr;
  EXPECT_EQ(adapter.GetProcessorManager(), nullptr);
  EXPECT_EQ(adapter.GetNumProcessors(), 0u);
  // The manager released its processors as it went.
  std::vector<std::string> released;
  for (const std::string& line : m_env.library.Log())
    if (line.find(" Release") != std::string::npos) released.push_back(line);
  EXPECT_EQ(released, (std::vector<std::string>{"A Release", "B Release", "C Release", "D Release"}));
}

// ---------------------------------------------------------------------------------------------------------
// The recorder program runs processors through the adapter

class ProcKeysMainWindow : public CWnd {
 public:
  std::vector<std::pair<UINT, LPARAM>> messages;
  // Keeps the two section messages with their lParam, in order of arrival, and answers them
  // itself; everything else takes the normal window path.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kProcSectionClosed || message == kProcSectionEndChanged) {
      messages.emplace_back(message, lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
// Gives the test an application object whose m_pMainWnd names the window that receives the section
// messages.
class App : public CWinApp {};

TEST(Recorder, RunsARecordingThroughTheAdapterAlone) {
  procview::Surroundings env;
  ASSERT_TRUE(env.Ready());
  ProcessorScript& script = env.Scripted(0, "Abschnitte", 1);
  script.specs.SetUsesMontage(1);
  script.groups = {proctest::Group("11111111-2222-3333-4444-666666666666", "Abschnitt", 1, 1)};
  App app;
  ProcKeysMainWindow main;
  uitest::StartToolkit();
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Rekorder", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  app.m_pMainWnd = &main;
  // Groups are declared before the section, so they are destroyed after it: an event must go
  // before the group it names.
  std::vector<std::unique_ptr<CStatusGroup>> groups;
  std::unique_ptr<CStatusItem> section;
  {
    // The mask is 25 and the processor has category 1, so it is shown whether or not the view is
    // narrowed.
    CKeyBooleanFilter<IKvtProcessor> filter(24 | 1, 0);
    CProcessorManagerKeyFilteringAdapter adapter(&filter, new CProcessorManager);
    CString error;
    ASSERT_EQ(adapter.LoadDLLs(0, error), 1);
    ASSERT_EQ(adapter.GetNumProcessors(), 1u);
    ASSERT_EQ(adapter.InitSettings(env.Montage(), "P-1", nullptr, error), 1) << error;
    adapter.SetParamAt(0, "Rec", "", "", 0, nullptr);
    adapter.SetActiveAt(0, 1);
    CSigFile* file = env.file.get();
    ASSERT_EQ(adapter.InitProcessing(file, error), 1) << error;
    ASSERT_EQ(adapter.PGetNumGroupsAt(0), 1u);
    groups.emplace_back(adapter.PGetGroupAt(0, 0));
    adapter.PStart(640);
    for (int r = 0; r < 4; ++r) adapter.PAppend(proctest::Record(file, r).get(), 1, 1);
    // The item is supplied only after the records are appended. It opens a section of group 0 at
    // sample 700.
    script.items = {proctest::Item(0, 1, 700, "Abschnitt")};
    CStatusItem* item = nullptr;
    ASSERT_EQ(adapter.PRetrieve(&item), 1);
    ASSERT_NE(item, nullptr);
    // The test owns the section from here, but the manager still tracks it as pending, so it must
    // stay alive until its end has arrived.
    section.reset(item);
    EXPECT_EQ(adapter.IsPendingItem(item), 1) << "handed out at its begin";
    EXPECT_EQ(adapter.PRetrieve(&item), 0);
    EXPECT_TRUE(main.messages.empty());
    script.items = {proctest::Item(0, 2, 770, "Zu")};
    // The end completes the section already handed out, so nothing new is retrieved. The main
    // window is told instead, and both messages have arrived when the call returns.
    EXPECT_EQ(adapter.PRetrieve(&item), 0);
    ASSERT_EQ(main.messages.size(), 2u);
    EXPECT_EQ(main.messages[0].first, 1575u);
    EXPECT_EQ(main.messages[1].first, 1574u);
    // The lParam is the address of the section, by which the receiver can tell which one changed.
    EXPECT_EQ(main.messages[1].second, reinterpret_cast<LPARAM>(section.get()));
    // The reported end 770 is moved to 831, the last of the 64 samples from 768 (12 × 64) that
    // contain it.
    EXPECT_EQ(section->GetEndSample(), 768 + 63);
    adapter.PStop();
    adapter.PEndProcessing(nullptr);
    // The adapter does not delete its manager when it is destroyed, so the manager created in its
    // constructor call is deleted explicitly.
    adapter.DeleteProcessorManager();
  }
  section.reset();
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------------------
// General-settings plug-ins

class SettingsManager : public ::testing::Test {
 protected:
  void SetUp() override {
    wbtest::Templates();
    uitest::StartToolkit();
    CoInitialize(nullptr);
    // Discards message boxes left from earlier, so that a test counts only its own.
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    // Null unless Install ran. This gives back the test's own hold on the library before COM is
    // asked to unload what it no longer needs, which must happen before CoUninitialize.
    if (m_library) FreeLibrary(m_library);
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  // The stand-in registered and listed in the category; its record.
  GeneralSettingsRecord* Install() {
    m_library = LoadLibrary(testsupport::BuildLibrary("gensettings").c_str());
    if (!m_library) return nullptr;
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, "DllRegisterServer"));
    auto recordOf = reinterpret_cast<GeneralSettingsRecordFunction>(GetProcAddress(m_library, "GeneralSettingsRecordOf"));
    if (!reg || reg() != S_OK || !recordOf) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                       "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\General Settings\\Allgemein\\CLSID", 0, nullptr,
                       0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return nullptr;
    // A GUID text has 38 characters with its braces, plus the terminator.
    OLECHAR wide[39] = {};
    StringFromGUID2(CLSID_GeneralSettingsStandIn, wide, 39);
    const std::string text(wide, wide + 38);
    // The CLSID goes into the key's default value, and a REG_SZ size counts the terminating zero.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    // The record is reset because the library may have stayed loaded with the counts of an earlier
    // test.
    recordOf()->runs.clear();
    recordOf()->idCalls = 0;
    return recordOf();
  }
  testsupport::TempFolder m_folder{"gensettings"};
  // Must follow m_folder, whose path its initialiser uses.
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  wbtest::AssertCounter m_reports;
  HMODULE m_library = nullptr;
};

TEST_F(SettingsManager, WithoutComponentsThereIsNothingToAskFor) {
  CSettingsManager manager;
  // Filled beforehand to show that a successful load empties the text. Having no components counts
  // as success.
  CString error = "alt";
  EXPECT_EQ(manager.LoadDLLsAndInit(error), 1);
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(manager.GetNumSettings(), 0u);
  CString first = "bleibt";
  // Index 0 is already out of range here: the call is reported and leaves the output as it was.
  manager.GetIDAt(0, &first, nullptr, nullptr);
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>{"SetMgr"});
  EXPECT_EQ(first, "bleibt");
}

TEST_F(SettingsManager, AsksTheComponentAndRunsItOnMontagesWhoseLabelsFit) {
  GeneralSettingsRecord* record = Install();
  ASSERT_NE(record, nullptr);
  std::unique_ptr<CSigFile, procview::FileCloser> file(
      proctest::MakeRecording(m_folder / "a.eeg", {{"Kurz", {{"Doppelt", "C3*2"}}}}));
  ASSERT_TRUE(file);
  const CRecordingMontage* recording = proctest::MontageOf(file.get());
  const CLogicalMontage* fits = recording->GetReformatedMontageAt(0);
  // A recording montage whose one channel is labelled with 18 characters.
  std::unique_ptr<CPhysicalMontage> physical(new CPhysicalMontage("Lang", 0));
  physical->AddElectrode("Achtzehn-Zeichen-X", CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* tooLong = physical->CreateRecordingMontage();
  ASSERT_NE(tooLong, nullptr);
  tooLong->SetBaseFrequency(256);
  ASSERT_EQ(tooLong->AddChannel("Achtzehn-Zeichen-X", "", 1, 1, 256, 0, 1, ""), 1);
  {
    CSettingsManager manager;
    CString error;
    ASSERT_EQ(manager.LoadDLLsAndInit(error), 1);
    ASSERT_EQ(manager.GetNumSettings(), 1u);
    CString first, second, third;
    manager.GetIDAt(0, &first, &second, &third);
    EXPECT_EQ(first, kGeneralSettingsIds[0]);
    EXPECT_EQ(second, kGeneralSettingsIds[1]);
    EXPECT_EQ(third, kGeneralSettingsIds[2]);
    // Loading and GetIDAt together ask the component for its identification only once.
    EXPECT_EQ(record->idCalls, 1);

    // A recording-side montage with a label of 18 characters: the message, no run.
    manager.RunAt(0, fits, tooLong);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CommonsLoadString(43));
    // Masked so that only the icon is compared, not the buttons.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(record->runs.empty());

    manager.RunAt(0, fits, recording);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    ASSERT_EQ(record->runs.size(), 1u);
    const GeneralSettingsRun& run = record->runs[0];
    EXPECT_EQ(run.settingsPath, KvtGetProcSettingsPath());
    EXPECT_STREQ(run.display.szMontageName, "Kurz");
    EXPECT_EQ(run.display.GetNumChannels(), 1u);
    EXPECT_STREQ(run.display.szChannelLabel[0], "Doppelt");
    EXPECT_STREQ(run.recording.szMontageName, "Rec");
    EXPECT_EQ(run.recording.GetNumChannels(), 2u);
  }
  // Reports from other units are tolerated; only the settings manager itself must have none.
  for (const std::string& unit : m_reports.Units()) EXPECT_NE(unit, "SetMgr");
}

}  // namespace
