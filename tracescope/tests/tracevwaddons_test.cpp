// The trace view's hand-overs to outside components: the review add-ons of the add-on menu (against the add-on
// stand-in), the spectral-array viewer through DDE (against the DDE partner of Workbench's tests, answering as
// "Brindle"), and the names of the events of a range for the spectral file's epochs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "cataloguetest.h"
#include "commons/commonsmodule.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"
#include "standins/reviewaddon/addonlibrary.h"
#include "testsupport/buildtree.h"
#include "testsupport/filelock.h"
#include "traceviewtest.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/shell/tracescopeservices.h"
#include "tracescope/tools/csafilecreate.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/addonmgr.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

namespace fs = std::filesystem;
using traceviewtest::ProbeView;

constexpr char kAddOnCategory[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Reviewer Add-ons";
constexpr char kSpike[] = "{7A3D5C10-2E4B-4F61-9C8A-1B2D3E4F5A60}";
constexpr char kSpindle[] = "{7A3D5C11-2E4B-4F61-9C8A-1B2D3E4F5A60}";
constexpr int kSpikeClass = 0;
constexpr int kSpindleClass = 1;
const char* const kThresholdProcessors[] = {"Staging Epoch Refresher", "Stage Epoch Marking"};

// What the probe saw inside an add-on's activation.
struct AddonSeen {
  int activations = 0;
  ULONG referencesWithOurs = 0;  // the services' count after the probe's AddRef
  int processorsRunning = -1;
  std::vector<bool> thresholdFiles;
  ITraceScopeServices* kept = nullptr;  // the probe's own reference
};
AddonSeen g_seen;
CSigDoc* g_doc = nullptr;
// What the add-on does with the services besides (a test's own add-on body).
std::function<void(ITraceScopeServices*)> g_addOnBody;

fs::path ThresholdFile(const char* processor) {
  return fs::path(shelltest::Native(CString(KvtGetProcSettingsPath()) + processor)) / "bposthres.txt";
}

void AddonProbe(ITraceScopeServices* services, HWND) {
  ++g_seen.activations;
  g_seen.referencesWithOurs = services->AddRef();
  g_seen.kept = services;
  g_seen.processorsRunning = g_doc ? g_doc->IsProcessorsRunning() : -1;
  g_seen.thresholdFiles.clear();
  for (const char* processor : kThresholdProcessors) g_seen.thresholdFiles.push_back(fs::exists(ThresholdFile(processor)));
  // An add-on that renames a group in place, which nothing announces: the events bar shows the new name once
  // the command is over.
  if (g_doc) {
    CVSigFile* set = g_doc->GetVSigFile();
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == "Anmerkung")
        const_cast<CStatusGroup*>(set->GetGroupAt(g))->SetGroupName("Vom Zusatz");
  }
  if (g_addOnBody) g_addOnBody(services);
}

class TraceViewAddOns : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    g_seen = AddonSeen();
    g_doc = nullptr;
    g_addOnBody = nullptr;
    ASSERT_EQ(m_library.Begin(), S_OK);
    ASSERT_TRUE(m_library.SetActivationProbe(&AddonProbe));
    AddEntry("1 Spitzen", kSpike);
    AddEntry("2 Spindeln", kSpindle);
    for (const char* processor : kThresholdProcessors)
      fs::create_directories(ThresholdFile(processor).parent_path());
  }
  void TearDown() override {
    app.SetAddOnManager(nullptr);
    TraceViewTest::TearDown();
    m_manager.reset();
    if (g_seen.kept) g_seen.kept->Release();
    g_seen.kept = nullptr;
    m_library.SetActivationProbe(nullptr);
    m_library.End();
    for (const std::string& entry : m_entries) {
      RegDeleteKey(HKEY_LOCAL_MACHINE, (std::string(kAddOnCategory) + "\\" + entry + "\\CLSID").c_str());
      RegDeleteKey(HKEY_LOCAL_MACHINE, (std::string(kAddOnCategory) + "\\" + entry).c_str());
    }
    RegDeleteKey(HKEY_LOCAL_MACHINE, kAddOnCategory);
    g_doc = nullptr;
    g_addOnBody = nullptr;
  }
  void AddEntry(const std::string& entry, const char* clsid) {
    HKEY key = nullptr;
    const std::string path = std::string(kAddOnCategory) + "\\" + entry + "\\CLSID";
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                            static_cast<DWORD>(std::strlen(clsid) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    m_entries.push_back(entry);
  }
  // The program with its add-ons loaded, and a recording with a body-position channel, five body positions
  // and a display montage whose label has `labelLength` characters.
  ProbeView* OpenWithAddOns(int labelLength, bool withManager = true) {
    MakeProgram();
    if (withManager) {
      m_manager = std::make_unique<CAddOnManager>();
      CString error;
      EXPECT_TRUE(m_manager->LoadDLLsAndInit(main, error));
      EXPECT_EQ(m_manager->GetNumAddOns(), 2u);
      app.SetAddOnManager(m_manager.get());
    }
    traceviewtest::SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"Lage", 22, 256}};
    signal.montages = {{"Quer", {{CString(std::string(static_cast<size_t>(labelLength), 'L').c_str()), "E1"},
                                 {"Lage", "Lage"}}}};
    signal.bodyPositions = {{100, "Links"}, {200, "Rechts"}, {300, "Bauch"}, {400, "Ruecken"}, {500, "Aufrecht"}};
    ProbeView* view = Open(40, {filesettest::AnnotationGroup()}, {}, signal);
    g_doc = doc;
    return view;
  }
  AddOnRecord RecordOf(int index) const { return m_library.RecordOf(index); }
  std::vector<CString> BarGroups() const {
    std::vector<CString> groups;
    CTraceViewEvDlgInfo* info = doc->GetEventsDlgInfo();
    for (UINT g = 0; g < info->GetGroupsNum(); ++g) groups.push_back(info->GetGroupNameAt(static_cast<int>(g)));
    return groups;
  }

  ReviewAddOnLibrary m_library{testsupport::BuildLibrary("reviewaddon").c_str()};
  std::unique_ptr<CAddOnManager> m_manager;
  std::vector<std::string> m_entries;
};

// ---- Add-ons ------------------------------------------------------------------------------------------------

// The commands of a menu's entries (0 for a separator or a sub-menu).
std::vector<UINT> Commands(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
    const UINT id = ::GetMenuItemID(menu, i);
    ids.push_back(id == static_cast<UINT>(-1) ? 0 : id);
  }
  return ids;
}

TEST_F(TraceViewAddOns, TheAnalysisMenuListsTheFirstSixteenAddOnsByCategoryAndMode) {
  // Seventeen add-ons: the epilepsy, sleep and plain classes in turn (the fixture listed the first two).
  const char* const classes[] = {kSpike, kSpindle, "{7A3D5C12-2E4B-4F61-9C8A-1B2D3E4F5A60}"};
  for (int i = 2; i < 17; ++i) AddEntry((i < 10 ? "3 Zusatz0" : "3 Zusatz") + std::to_string(i), classes[i % 3]);
  ProbeView* view = OpenWithAddOns(3, false);
  ASSERT_NE(view, nullptr);
  m_manager = std::make_unique<CAddOnManager>();
  CString error;
  m_manager->LoadDLLsAndInit(main, error);
  ASSERT_EQ(m_manager->GetNumAddOns(), 17u);
  app.SetAddOnManager(m_manager.get());
  auto* frame = dynamic_cast<CTraceFrame*>(view->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  std::vector<UINT> eeg, epilepsy, sleep;
  for (UINT i = 0; i < 16; ++i) (i % 3 == 0 ? epilepsy : i % 3 == 1 ? sleep : eeg).push_back(33065 + i);
  const auto analysis = [&] {
    CMenu* bar = main->GetMenu();
    return CMainFrame::FindMenuWithCommand(bar ? bar->GetSafeHmenu() : nullptr, 33042);
  };
  const auto button4 = [&] {
    UINT id = 0, style = 0;
    int image = 0;
    main->GetComboBar().GetButtonInfo(4, id, style, image);
    return std::make_tuple(id, style, image);
  };
  // Mode 0: all three sub-menus, the entries by category; Edit Sections a button with image 3.
  app.Choose(FALSE, 0);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  HMENU menu = analysis();
  ASSERT_NE(menu, nullptr);
  int count = ::GetMenuItemCount(menu);
  ASSERT_GE(count, 3);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 3)), eeg);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 2)), epilepsy);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 1)), sleep);
  char name[64] = "";
  ::GetMenuString(::GetSubMenu(menu, count - 2), 0, name, sizeof name, MF_BYPOSITION);
  EXPECT_STREQ(name, "Spike-Erkennung");
  EXPECT_EQ(button4(), std::make_tuple(33203u, static_cast<UINT>(TBBS_BUTTON), 3));
  // Mode 3: the sleep sub-menu alone; Edit Sections a separator 2 pixels wide.
  app.Choose(FALSE, 3);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  menu = analysis();
  ASSERT_NE(menu, nullptr);
  count = ::GetMenuItemCount(menu);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 1)), sleep);
  EXPECT_EQ(::GetSubMenu(menu, count - 2), nullptr);
  EXPECT_EQ(button4(), std::make_tuple(33203u, static_cast<UINT>(TBBS_SEPARATOR), 2));
  // Mode 2: no sleep sub-menu.
  app.Choose(FALSE, 2);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  menu = analysis();
  ASSERT_NE(menu, nullptr);
  count = ::GetMenuItemCount(menu);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 1)), epilepsy);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 2)), eeg);
  // Mode 1: neither "Processors..." nor the sub-menus.
  app.Choose(FALSE, 1);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  EXPECT_EQ(analysis(), nullptr);
  CMenu* bar = main->GetMenu();
  EXPECT_EQ(CMainFrame::FindMenuWithCommand(bar->GetSafeHmenu(), 33065), nullptr);
  EXPECT_EQ(button4(), std::make_tuple(33203u, static_cast<UINT>(TBBS_SEPARATOR), 2));
  // Without add-ons the sub-menus stay as loaded.
  app.SetAddOnManager(nullptr);
  app.Choose(FALSE, 0);
  frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
  menu = analysis();
  ASSERT_NE(menu, nullptr);
  count = ::GetMenuItemCount(menu);
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 3)), std::vector<UINT>{33065});
  EXPECT_EQ(Commands(::GetSubMenu(menu, count - 1)), std::vector<UINT>{33067});
}

TEST_F(TraceViewAddOns, AnAddOnGetsTheViewsServicesWhileTheDocumentIsBusy) {
  ProbeView* view = OpenWithAddOns(17);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(doc->GetEventsDlgInfo()->GetEventsDlg(), nullptr);
  doc->GetEventsDlgInfo()->UpdateGroups();
  const std::vector<CString> before = BarGroups();

  // The second entry of the menu is the second add-on of the category.
  view->SendMessage(WM_COMMAND, 33066, 0);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  const AddOnRecord spindle = RecordOf(kSpindleClass);
  EXPECT_EQ(spindle.activations, 1);
  EXPECT_EQ(spindle.activationView, view->GetSafeHwnd());
  EXPECT_EQ(RecordOf(kSpikeClass).activations, 0);
  ASSERT_EQ(g_seen.activations, 1);
  EXPECT_EQ(static_cast<void*>(spindle.services), static_cast<void*>(g_seen.kept));
  // The view's one reference and the add-on's own.
  EXPECT_EQ(g_seen.referencesWithOurs, 2u);
  EXPECT_EQ(g_seen.processorsRunning, 1);
  EXPECT_EQ(g_seen.thresholdFiles, (std::vector<bool>{true, true}));

  // Afterwards: the view's reference is gone (the add-on's is the last), the document is no longer busy, the
  // threshold files are gone and the events bar shows the group's new name.
  EXPECT_EQ(g_seen.kept->Release(), 0u);
  g_seen.kept = nullptr;
  EXPECT_EQ(doc->IsProcessorsRunning(), 0);
  for (const char* processor : kThresholdProcessors) EXPECT_FALSE(fs::exists(ThresholdFile(processor))) << processor;
  EXPECT_EQ(before, std::vector<CString>{"Anmerkung"});
  EXPECT_EQ(BarGroups(), std::vector<CString>{"Vom Zusatz"});
}

TEST_F(TraceViewAddOns, TheServicesAnswerOnlyTheirOwnInterface) {
  ITraceScopeServices* services = new CTraceScopeServices(nullptr);
  EXPECT_EQ(services->AddRef(), 1u);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(services->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(services));
  ITraceScopeServices* again = nullptr;
  ASSERT_EQ(services->QueryInterface(__uuidof(ITraceScopeServices), reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, services);
  // Another interface: no reference, the pointer left as it was.
  void* other = &other;
  EXPECT_EQ(services->QueryInterface(__uuidof(IReviewerAddOn), &other), E_NOINTERFACE);
  EXPECT_EQ(other, static_cast<void*>(&other));
  EXPECT_EQ(services->Release(), 2u);
  EXPECT_EQ(services->Release(), 1u);
  EXPECT_EQ(services->Release(), 0u);
}

TEST_F(TraceViewAddOns, AnAddOnReadsTheGroupRecordAtTheContractsOffsets) {
  ProbeView* view = OpenWithAddOns(17);
  ASSERT_NE(view, nullptr);
  // The annotation group tied to the recording montage's second channel, with more access bits than the
  // add-ons see.
  UINT index = 0;
  while (doc->GetVSigFile()->GetGroupAt(index)->GetGroupName() != "Anmerkung") ++index;
  auto* notes = const_cast<CStatusGroup*>(doc->GetVSigFile()->GetGroupAt(index));
  notes->SetGroupChannelAndType("Lage", 0);
  notes->SetGroupAccess(0x0F);
  std::vector<unsigned char> bytes(62805, 0xCD);
  HRESULT read = E_UNEXPECTED;
  int groups = 0;
  g_addOnBody = [&](ITraceScopeServices* services) {
    read = services->GetGroup(index, reinterpret_cast<tagKVTGROUP*>(bytes.data()));
    services->GetNumGroups(&groups);
  };
  view->SendMessage(WM_COMMAND, 33065, 0);
  uitest::PumpMessages();
  ASSERT_EQ(RecordOf(kSpikeClass).activations, 1);
  ASSERT_EQ(read, S_OK);
  EXPECT_EQ(groups, 2);
  const auto number = [&](size_t offset) {
    LONG value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  };
  // The name as the probe renamed it before the body ran.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 40)), "Vom Zusatz");
  EXPECT_EQ(number(2121), 3);       // type
  EXPECT_EQ(number(2129), 0);       // the recording montage
  EXPECT_EQ(number(2133), 1);       // its second channel
  EXPECT_EQ(number(62801), 7);      // access bits 1, 2 and 4
  EXPECT_EQ(static_cast<DWORD>(number(53549)), 0xCDCDCDCDu);  // left as the add-on filled it
}

TEST_F(TraceViewAddOns, NothingIsHandedOverWithoutAnAddOnOrWithAnOverlongLabel) {
  const struct {
    const char* what;
    bool manager;
    int labelLength;
    UINT command;
    bool message;
  } cases[] = {
      {"an index beyond the add-ons", true, 17, 33067, false},
      {"the last index of the menu", true, 17, 33080, false},
      {"no add-on manager", false, 17, 33065, false},
      {"a display label of 18 characters", true, 18, 33065, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeView* view = OpenWithAddOns(c.labelLength, c.manager);
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, c.command, 0);
    uitest::PumpMessages();
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    EXPECT_EQ(texts, c.message ? std::vector<std::string>{std::string(CommonsLoadString(43))}
                               : std::vector<std::string>{});
    EXPECT_EQ(g_seen.activations, 0);
    EXPECT_EQ(RecordOf(kSpikeClass).activations + RecordOf(kSpindleClass).activations, 0);
    EXPECT_EQ(doc->IsProcessorsRunning(), 0);
    for (const char* processor : kThresholdProcessors) EXPECT_FALSE(fs::exists(ThresholdFile(processor)));
    app.SetAddOnManager(nullptr);
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    main = nullptr;
    m_manager.reset();
  }
}

// ---- Spectral array -------------------------------------------------------------------------------------------

class TraceViewSpectralArray : public traceviewtest::TraceViewTest {
 protected:
  void TearDown() override {
    EndViewer();
    TraceViewTest::TearDown();
  }
  std::string Log() const { return folder / "brindle.log"; }
  std::string ViewerLine(const std::string& options = "") const {
    return "\"" + testsupport::BuildProgram("workbench_ddepartner_helper") + "\" Brindle --log \"" + Log() + "\"" +
           (options.empty() ? "" : " " + options);
  }
  // A viewer that runs and answers (started by the first command it gets, whose lines are then dropped).
  void StartViewer(const std::string& options = "") const {
    DdeExec(ViewerLine(options).c_str(), "Brindle", "[bereit]", 0);
    std::filesystem::remove(Log());
  }
  // Ends every running viewer (a program that does not exist is named, so that none is started) and waits
  // until each one told has gone, its last line written: a viewer still ending would take later commands.
  void EndViewer() const {
    const std::string none = "\"" + std::string(folder / "kein Programm") + "\"";
    for (int i = 0; i < 3; ++i) {
      const size_t ended = Ended();
      if (!DdeExec(none.c_str(), "Brindle", "[end]", 0)) return;
      EXPECT_TRUE(uitest::PumpUntil([&] { return Ended() > ended; }, 30000)) << "the viewer did not end";
    }
  }
  // How many viewers have ended since the log was last removed.
  size_t Ended() const {
    size_t count = 0;
    std::istringstream in(testsupport::ReadBytes(Log()));
    for (std::string line; std::getline(in, line);) count += line == "end" ? 1 : 0;
    return count;
  }
  // The commands the viewer received.
  std::vector<std::string> Executed() const {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::ReadBytes(Log()));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("execute ", 0) == 0) lines.push_back(line.substr(line.find(' ', 8) + 1));
    return lines;
  }
};

TEST_F(TraceViewSpectralArray, WithoutASpectralFileNothingIsHandedOver) {
  // Without a catalogue the set-up dialog refuses to open (the user has no right to make spectral files).
  MakeProgram();
  ProbeView* view = Open(40);
  ASSERT_NE(view, nullptr);
  view->GetDspFile()->GetVSigFile()->AddSelection(0, 2559, 0);
  StartViewer();
  uitest::AnswerMessageBox(IDOK);
  view->SendMessage(WM_COMMAND, 33064, 0);
  uitest::PumpMessages();
  EXPECT_EQ(Executed(), std::vector<std::string>{});
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
}

TEST_F(TraceViewSpectralArray, TheSpectralFileGoesToTheViewerUnlessItsPathWouldEndTheCommand) {
  MakeProgram();
  ProbeView* view = Open(40);
  ASSERT_NE(view, nullptr);
  tscatalogue::ForceReadListener counter;
  ASSERT_TRUE(counter.Start());
  const std::string noViewer = KvtLoadString(5120);
  ASSERT_FALSE(noViewer.empty());
  const struct {
    const char* what;
    const char* path;
    BOOL registered;
    const char* viewerOptions;  // null: no viewer runs
    std::vector<std::string> executed;
    std::vector<std::string> messages;
    int announcements;
  } cases[] = {
      {"a registered file", "C:\\Spektren\\Rec 1.SPC", TRUE, "", {"[open(\"C:\\Spektren\\Rec 1.SPC\")]"}, {}, 1},
      {"an unregistered file", "C:\\Spektren\\rec.spc", FALSE, "", {"[open(\"C:\\Spektren\\rec.spc\")]"}, {}, 0},
      {"a quotation mark in the path", "C:\\a\")][close(\"b.spc", FALSE, "", {}, {noViewer}, 0},
      {"a closing bracket in the path", "C:\\a]b.spc", TRUE, "", {}, {noViewer}, 1},
      {"a viewer that refuses", "C:\\rec.spc", FALSE, "--refuse", {"[open(\"C:\\rec.spc\")]"}, {noViewer}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartViewer(c.viewerOptions);
    counter.received = 0;
    HandOverSpectralFile(c.path, c.registered, "Brindle.exe", "Brindle", 5120);
    uitest::PumpMessages();
    EXPECT_EQ(Executed(), c.executed);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.messages);
    EXPECT_EQ(counter.received, c.announcements);
    EndViewer();
  }
}

TEST_F(TraceViewSpectralArray, TheViewerStartsFromTheProgramFolderWhenNoneAnswers) {
  MakeProgram();
  ProbeView* view = Open(40);
  ASSERT_NE(view, nullptr);
  // The program folder is shared by the test programs: the viewer is put there and removed under a lock.
  std::string programFolder;
  ASSERT_TRUE(platform::NativePath(KvtGetModuleDir(), &programFolder));
  const testsupport::ExclusiveFileLock lock((fs::path(programFolder) / "Brindle.lock").string());
  const fs::path viewer = fs::path(programFolder) / "Brindle.exe";
  testsupport::WriteBytes(viewer.string(), "#!/bin/sh\nexec " + ViewerLine() + "\n");
  fs::permissions(viewer, fs::perms::owner_all);
  HandOverSpectralFile("C:\\rec.spc", FALSE, "Brindle.exe", "Brindle", 5120);
  uitest::PumpMessages();
  EXPECT_EQ(Executed(), std::vector<std::string>{"[open(\"C:\\rec.spc\")]"});
  EndViewer();
  fs::remove(viewer);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Without the program nothing answers and nothing starts.
  std::filesystem::remove(Log());
  HandOverSpectralFile("C:\\rec.spc", FALSE, "Brindle.exe", "Brindle", 5120);
  uitest::PumpMessages();
  EXPECT_EQ(Executed(), std::vector<std::string>{});
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{std::string(KvtLoadString(5120))});
}

// ---- Event names of a range ----------------------------------------------------------------------------------

class TraceViewItemNames : public traceviewtest::TraceViewTest {};

TEST_F(TraceViewItemNames, TheNamesOfTheGroupsEventsInTheRangeUntilTheFirstAfterIt) {
  MakeProgram();
  traceviewtest::GroupSpec other = filesettest::AnnotationGroup();
  other.id = "0C7A22F1-5B6E-4D0A-8E7D-5A5E00000185";
  other.name = "Andere";
  ProbeView* view = Open(40, {filesettest::AnnotationGroup(), other},
                         {{0, 100, 100, "a1"}, {1, 200, 200, "b1"}, {0, 300, 300, "a2"}, {1, 400, 400, "b2"},
                          {0, 500, 500, "a3"}});
  ASSERT_NE(view, nullptr);
  const CVSigFile* set = doc->GetVSigFile();
  auto indexOf = [&](const char* name) {
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetName() == name) return i;
    return -1;
  };
  const CStatusGroup* groups[2] = {set->GetStatusItemAt(indexOf("a1"))->GetGroup(),
                                   set->GetStatusItemAt(indexOf("b1"))->GetGroup()};
  const struct {
    const char* what;
    int group;
    LONG begin, end;
    const char* from;
    std::vector<CString> names;
    const char* next;  // the position afterwards (by name)
    BOOL done;
  } cases[] = {
      {"two events, stopping at the next", 0, 100, 350, "a1", {"a1", "a2"}, "a3", FALSE},
      {"an event before the range is passed over", 0, 150, 350, "a1", {"a2"}, "a3", FALSE},
      {"the list ends in the range", 0, 400, 600, "a3", {"a3"}, "a3", TRUE},
      {"the first event after the range", 0, 0, 50, "a1", {}, "a1", FALSE},
      {"another group's events only", 1, 200, 450, "b1", {"b1", "b2"}, "b1", TRUE},
      {"an empty range at an event", 1, 200, 200, "b1", {"b1"}, "b2", FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int position = indexOf(c.from);
    ASSERT_GE(position, 0);
    CStringArray names;
    names.Add("vorher");
    BOOL done = FALSE;
    view->CollectItemNames(c.begin, c.end, groups[c.group], position, names, done);
    std::vector<CString> collected;
    for (INT_PTR i = 1; i < names.GetSize(); ++i) collected.push_back(names[i]);
    EXPECT_EQ(names[0], "vorher");
    EXPECT_EQ(collected, c.names);
    EXPECT_EQ(position, indexOf(c.next));
    EXPECT_EQ(done, c.done);
  }
}

}  // namespace
