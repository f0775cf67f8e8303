// The processor manager against the processing stand-in: loading and sorting the processors, their
// settings and descriptions, and runs over small recordings (preparation, feeding, events, delays).
#include "workbench/processing/procmgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "proctest.h"
#include "standins/davar/davar.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using proctest::Group;
using proctest::Item;

// Group ids that differ in their last block alone. Groups of one processor may share an id, as the
// range and section groups do in Events::Run; items name their group by its index, not by this id.
constexpr char kGroupA[] = "11111111-2222-3333-4444-555555555555";
constexpr char kGroupB[] = "11111111-2222-3333-4444-666666666666";

// Makes FileHandle call Close() where unique_ptr would otherwise delete, so resetting or replacing
// m_file closes the recording.
struct ProcMgrFileCloser {
  void operator()(CSigFile* file) const {
    if (file) file->Close();
  }
};
using FileHandle = std::unique_ptr<CSigFile, ProcMgrFileCloser>;

// The events PRetrieve hands out and the groups of a run belong to the test (the events go first: they
// name their groups).
struct Owned {
  // Members are destroyed in reverse order of declaration, so the groups have to stay declared
  // above the events.
  std::vector<std::unique_ptr<CStatusGroup>> groups;
  std::vector<std::unique_ptr<CStatusItem>> events;
};

// The application's main window, noting the messages the manager sends it.
class ProcMgrMainWindow : public CWnd {
 public:
  struct Message {
    UINT id;
    LPARAM lParam;
    LONG endSample;  // of the section at the time of 1574
  };
  std::vector<Message> messages;
  // The two messages use lParam differently: 1574 carries the closed section itself, 1575 an end
  // sample. The section's end is read on arrival, because the test looks at the messages later,
  // when the event could have changed. Both are answered here and do not reach CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kProcSectionClosed || message == kProcSectionEndChanged) {
      const LONG end = message == kProcSectionClosed ? reinterpret_cast<CStatusItem*>(lParam)->GetEndSample() : 0;
      messages.push_back(Message{message, lParam, end});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
// Gives the test that expects messages an application object whose m_pMainWnd can point to the
// window above.
class ProcMgrApp : public CWinApp {};

class Processors : public ::testing::Test {
 protected:
  void SetUp() override {
    wbtest::Templates();
    ASSERT_TRUE(m_library.Ready());
    // The temporary folder holds no exporter, so whole events are not exported in mode 0 unless a
    // test names another folder. The setting is static and outlasts the manager, which is why
    // TearDown takes it back.
    CProcessorManager::SetExporterFolderForTesting(m_folder.path().c_str());
  }
  void TearDown() override { CProcessorManager::SetExporterFolderForTesting(nullptr); }

  ProcessorScript& Script(int i) { return m_library.Script(i); }
  std::vector<std::string>& Log() { return m_library.Log(); }
  // Lists scripted class i under the name, runnable during a recording and using the recording montage.
  ProcessorScript& Scripted(int i, const char* name) {
    ProcessorScript& script = Script(i);
    script.name = name;
    // The first id differs from the name on purpose: GetIDAt gives "ID-A" while the log and the
    // error texts use "A", so a mix-up of the two shows.
    script.ids[0] = std::string("ID-") + name;
    script.specs.SetRunsDuringRecording(1);
    script.specs.SetUsesMontage(1);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the script.
    EXPECT_TRUE(proctest::List(std::string("Eintrag ") + std::to_string(i), CLSID_ScriptedProcessors[i]));
    return script;
  }
  // The manager loaded in the mode and set up over the recording (made when missing).
  void Load(CProcessorManager& manager, int mode) {
    // A failed ASSERT in this helper leaves the helper, not the test that called it.
    CString error;
    ASSERT_EQ(manager.LoadDLLs(mode, error), 1);
    // A test that needs particular montages puts its own recording into m_file before calling
    // Load; it is then kept.
    if (!m_file) m_file.reset(proctest::MakeRecording(m_folder / "aufnahme.eeg"));
    ASSERT_TRUE(m_file);
    ASSERT_EQ(manager.InitSettings(proctest::MontageOf(m_file.get()), "P-1", nullptr, error), 1) << error;
  }
  // Every processor active on the montage, ready.
  void Activate(CProcessorManager& manager, const char* montage = "Rec") {
    // A processor becomes ready through SetParamAt, not through being active, and InitProcessing
    // refuses a run with an active processor that is not ready. So both are set for each one.
    for (UINT i = 0; i < manager.GetNumProcessors(); ++i) {
      manager.SetActiveAt(i, 1);
      manager.SetParamAt(i, montage, "", "", 0, nullptr);
      ASSERT_EQ(manager.GetReadyStateAt(i), 1);
    }
  }
  void Prepare(CProcessorManager& manager) {
    CString error;
    CSigFile* file = m_file.get();
    ASSERT_EQ(manager.InitProcessing(file, error), 1) << error;
  }
  // Takes the run's groups.
  void TakeGroups(CProcessorManager& manager, Owned& owned) {
    // The pointers handed out become the property of owned, which must outlive the events that
    // refer to them. Call it after Prepare, when the processors have given their groups.
    for (UINT k = 0; k < manager.PGetNumActiveProcessors(); ++k)
      for (UINT j = 0; j < manager.PGetNumGroupsAt(k); ++j) owned.groups.emplace_back(manager.PGetGroupAt(k, j));
  }
  // Retrieves until PRetrieve answers 0, which must also leave the item null. A section still
  // pending is returned but not owned, since the manager goes on writing to it; the test takes it
  // over once it is closed or discarded.
  std::vector<CStatusItem*> Drain(CProcessorManager& manager, Owned& owned) {
    std::vector<CStatusItem*> got;
    CStatusItem* item = nullptr;
    while (manager.PRetrieve(&item)) {
      EXPECT_NE(item, nullptr);
      got.push_back(item);
      if (!manager.IsPendingItem(item)) owned.events.emplace_back(item);
    }
    EXPECT_EQ(item, nullptr);
    return got;
  }
  // The range is half open: from 0 to 4 feeds records 0 to 3. The record is a temporary that is
  // destroyed as soon as PAppend has returned.
  void Feed(CProcessorManager& manager, int from, int to, UINT state = 1) {
    for (int r = from; r < to; ++r) manager.PAppend(proctest::Record(m_file.get(), r).get(), state, 1);
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    // Binary, so that zero and line feed bytes arrive unchanged. The stream is a temporary and
    // closes at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(m_folder / name, std::ios::binary) << bytes;
    return m_folder / name;
  }

  // Comes first because the members below build their paths from it, and so goes last: the
  // recording in m_file is closed before the folder is removed.
  testsupport::TempFolder m_folder{"processors"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  wbtest::AssertCounter m_reports;
  proctest::ProcessorLibrary m_library;
  FileHandle m_file;
};

using proctest::SettingsFile;

// ---------------------------------------------------------------------------------------------------------
// Loading

TEST_F(Processors, LoadsSortedByByteOrderAndDropsThoseThatMayNotRecordInMode0) {
  // In byte order capitals come before small letters: 'B' is 0x42, 'Z' 0x5A and 'a' 0x61, hence
  // Beta, Zeta, alpha. Ignoring case would put alpha first.
  Scripted(0, "Zeta");
  Scripted(1, "alpha");
  Scripted(2, "Beta").specs.SetRunsDuringRecording(0);
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    Log().clear();
    {
      // The manager lives in a block of its own, so that the releases of its destructor are in the
      // log before the log is checked.
      CProcessorManager manager;
      // Starts with a text to show that a successful load empties it.
      CString error = "alt";
      EXPECT_EQ(manager.LoadDLLs(mode, error), 1);
      EXPECT_EQ(error, "");
      std::vector<std::string> names;
      for (UINT i = 0; i < manager.GetNumProcessors(); ++i) {
        CString first;
        manager.GetIDAt(i, &first, nullptr, nullptr, nullptr);
        names.emplace_back(first.GetString());
      }
      const std::vector<std::string> expected =
          mode == 1 ? std::vector<std::string>{"ID-Beta", "ID-Zeta", "ID-alpha"}
                    : std::vector<std::string>{"ID-Zeta", "ID-alpha"};
      EXPECT_EQ(names, expected);
    }
    // Loading asked the names (and in mode 0 the static specs); nothing else of the contract.
    for (const std::string& line : Log()) {
      // A log line is the processor's name, a blank and the call: "Beta GetStaticSpecs" gives
      // "GetStaticSpecs".
      const std::string op = line.substr(line.find(' ') + 1);
      const bool loading = op == "GetName" || (mode == 0 && op == "GetStaticSpecs");
      EXPECT_TRUE(loading || op == "GetID" || op == "GetProcessorGuid" || op == "Release") << line;
    }
    // Whether a processor may record matters in mode 0 alone, so in mode 1 the specs are not asked
    // while loading.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "Beta GetStaticSpecs"), mode == 0 ? 1 : 0);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "Beta Release"), 1) << "released when dropped or destroyed";
  }
}

TEST_F(Processors, WithNoneRegisteredTheListIsEmpty) {
  CProcessorManager manager;
  CString error;
  // Finding no processor counts as success: the answer is 1, as for a full list.
  EXPECT_EQ(manager.LoadDLLs(1, error), 1);
  EXPECT_EQ(manager.GetNumProcessors(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Settings

TEST_F(Processors, InitSettingsStopsAtTheFirstRefusal) {
  Scripted(0, "A");
  ProcessorScript& second = Scripted(1, "B");
  Scripted(2, "C");
  // A result other than 0 is a refusal. The processors are set up in their sorted order, so A has
  // been asked before B refuses and C is not reached.
  second.initSettingsResult = 1;
  second.initSettingsText = "kein Signal";
  CProcessorManager manager;
  CString error;
  ASSERT_EQ(manager.LoadDLLs(1, error), 1);
  m_file.reset(proctest::MakeRecording(m_folder / "a.eeg"));
  EXPECT_EQ(manager.InitSettings(proctest::MontageOf(m_file.get()), "P", nullptr, error), 0);
  EXPECT_EQ(error, "kein Signal");
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "C InitSettings 2 1"), 0);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "A InitSettings 2 1"), 1);
}

TEST_F(Processors, InitSettingsResetsEveryProcessorAndHandsTheMontageTable) {
  Scripted(0, "A");
  Scripted(1, "B");
  CProcessorManager manager;
  Load(manager, 1);
  m_reports.Units();
  for (UINT i = 0; i < 2; ++i) {
    EXPECT_EQ(manager.GetActiveAt(i), 0);
    EXPECT_EQ(manager.GetReadyStateAt(i), 0);
    // The outputs start with values that must not survive, so one that GetParamAt left unwritten
    // would be noticed.
    CString montage = "x", general = "x", additional = "x", text = "x";
    int video = 5;
    manager.GetParamAt(i, &montage, &general, &additional, &text, &video);
    EXPECT_EQ(montage, "");
    EXPECT_EQ(general + additional + text, "");
    EXPECT_EQ(video, 0);
  }
  ASSERT_EQ(Script(0).montageCount, 2) << "the recording montage and its reformatted montage";
  EXPECT_STREQ(Script(0).montages[0].szMontageName, "Rec");
  EXPECT_STREQ(Script(0).montages[1].szMontageName, "Extra");
  EXPECT_EQ(manager.GetPatientID(), "P-1");
}

TEST_F(Processors, ALabelTooLongForTheProcessorsStopsTheSetUp) {
  Scripted(0, "A");
  // The label has 18 characters, one more than the 17 that fit, so it loses its final R.
  m_file.reset(proctest::MakeRecording(m_folder / "b.eeg", {{"Lang", {{"ABCDEFGHIJKLMNOPQR", "C3"}}}}));
  CProcessorManager manager;
  // The set-up of the manager succeeds even with the long label; the refusal comes when the
  // processor's own settings are to be opened.
  Load(manager, 1);
  uitest::StartToolkit();
  // Empties the list of message boxes, so that what is found below comes from
  // RunSessionSettingsAt.
  uitest::TakeMessageBoxes();
  EXPECT_EQ(manager.RunSessionSettingsAt(0, nullptr), 0);
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, CommonsLoadString(43));
  EXPECT_EQ(boxes.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  for (const CString& caption : uitest::TakeUnexpectedDialogs())
    EXPECT_NE(caption, "Aufnahmeeinstellungen") << "the set-up dialog did not open";
  EXPECT_STREQ(Script(0).montages[1].szChannelLabel[0], "ABCDEFGHIJKLMNOPQ") << "cut to 17 characters";
}

TEST_F(Processors, SetParamAtFindsTheMontageByNameAndNamesTheReason) {
  Scripted(0, "A");
  // The model keeps the names of reformatted montages apart, so each name gives one index.
  m_file.reset(proctest::MakeRecording(m_folder / "c.eeg", {{"Erste", {{"X", "C3"}}}, {"Zweite", {{"Y", "C3"}}}}));
  CProcessorManager manager;
  Load(manager, 1);
  struct Case {
    const char* montage;
    int index;
  } montages[] = {{"Rec", 0}, {"Erste", 1}, {"Zweite", 2}, {"Fehlt", -1}};
  // The index counts the recording montage as 0 and the reformatted ones from 1 in their order. A
  // name that is not found goes to the processor as -1, yet the manager still keeps the name.
  for (const Case& c : montages) {
    SCOPED_TRACE(c.montage);
    Log().clear();
    // 0x10003 is 1 in the high word and 3 in the low one; GetParamAt gives back the 3.
    manager.SetParamAt(0, c.montage, "g.sng", "z.sxt", 0x10003, nullptr);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "A SetParameters " + std::to_string(c.index) + " \"g.sng\" \"z.sxt\"");
    CString montage;
    int video = 0;
    manager.GetParamAt(0, &montage, nullptr, nullptr, nullptr, &video);
    EXPECT_EQ(montage, c.montage);
    EXPECT_EQ(video, 3) << "the low 16 bits";
  }
  Script(0).specs.SetUsesMontage(1);
  EXPECT_NE(std::string(manager.GetDescriptionAt(0)).find("Fehlt"), std::string::npos) << "the kept name";

  // Statuses 5, 8 and 9 share one general text. Some literals are split after \xFC because a
  // hexadecimal escape takes in every hexadecimal digit that follows, and the b of the next part
  // is one.
  const struct {
    int status;
    const char* text;
  } statuses[] = {
      {2, "Die Montage wurde nicht in der Vorlage spezifiziert oder geh\xF6rt nicht zu der Datenbank."},
      {3, "Die Prozessorparameterdatei wurde in der Vorlage nicht spezifiziert oder kann nicht aufgerufen werden "
          "(m\xF6gliche Gr\xFCnde:Datei existiert nicht, Zugang verweigert, ung\xFCltiges Format)."},
      {4, "Die Hilfsparameterdatei wurde in der Vorlage nicht spezifiziert oder kann nicht aufgerufen werden "
          "(m\xF6gliche Gr\xFCnde:Datei existiert nicht, Zugang verweigert, ung\xFCltiges Format)."},
      {5, "Bitte \xFC" "berpr\xFC" "fen sie die Aufnahmevorlage."},
      {6, "Die Hilfsparameterdatei wurde f\xFCr einen anderen Patienten erstellt."},
      {7, "Die Hilfsparameterdatei deutet auf einen Kanal, der nicht zu dieser Montage geh\xF6rt."},
      {8, "Bitte \xFC" "berpr\xFC" "fen sie die Aufnahmevorlage."},
      {9, "Bitte \xFC" "berpr\xFC" "fen sie die Aufnahmevorlage."},
  };
  for (const auto& s : statuses) {
    Script(0).setParametersStatus = s.status;
    CString error;
    manager.SetParamAt(0, "Rec", "", "", 0, &error);
    EXPECT_STREQ(error, s.text) << s.status;
    // A status other than 0 also takes back the readiness; the call with status 0 below brings it
    // again.
    EXPECT_EQ(manager.GetReadyStateAt(0), 0);
  }
  Script(0).setParametersStatus = 0;
  // On success SetParamAt leaves the caller's text alone, so the text does not tell whether a call
  // succeeded; the ready state does.
  CString error = "unber\xFChrt";
  manager.SetParamAt(0, "Rec", "", "", 0, &error);
  EXPECT_EQ(manager.GetReadyStateAt(0), 1);
  EXPECT_EQ(error, "unber\xFChrt");
}

TEST_F(Processors, DescriptionShowsTheLinesAndTheFilesTexts) {
  ProcessorScript& script = Scripted(0, "A");
  script.specs.SetUsesGeneralSettingsFile(1);
  script.specs.SetUsesAdditionalParameterFile(1);
  CProcessorManager manager;
  Load(manager, 1);
  // The length counts 62 bytes ahead of the text: 66 leaves four, "abc" and its zero byte, and the
  // zz behind them is not read. The 6 given to std::string keeps the zero from ending the literal
  // early.
  const std::string general = WriteFile("Schlaf.sng", SettingsFile(66, std::string("abc\0zz", 6)));
  // 63 - 62 leaves one byte, so of "Qrest" the Q alone is shown.
  const std::string additional = WriteFile("z.sxt", SettingsFile(63, "Qrest"));
  manager.SetParamAt(0, "Extra", general.c_str(), additional.c_str(), 0, nullptr);
  // The general settings file appears by its base name, without folder and extension, followed by
  // its text; the additional file adds its text alone.
  EXPECT_EQ(std::string(manager.GetDescriptionAt(0)),
            std::string("Montage                   : Extra\n\r") +
                "Prozesserparameter        :   Schlaf\n\rabc" +
                "Zus\xE4tzliche Parameter     :   \n\rQ");

  // Lengths the file cannot hold, and a text without its zero byte, read nothing outside the file.
  const struct {
    DWORD length;
    std::string text;
    const char* expected;
  } damaged[] = {
      {10, "ohne", ""},
      {1000000, std::string(38, 'T'), nullptr},
      {100, std::string(38, 'U'), nullptr},
  };
  // The files are 100 bytes long, which leaves 38 for the text. A length of 10 lies below the 62
  // and gives nothing, 1000000 is cut to the 38 there are, and 100 fits exactly but has no zero
  // byte to end it.
  for (const auto& d : damaged) {
    const std::string path = WriteFile("d.sng", SettingsFile(d.length, d.text, 100));
    CString text;
    EXPECT_TRUE(PrcReadSettingsFileText(path.c_str(), &text));
    EXPECT_EQ(std::string(text), d.expected ? std::string(d.expected) : d.text) << d.length;
  }
  CString text = "alt";
  // A file of 62 bytes is one short of the smallest that could hold text and fails, as a missing
  // file does. The text passed in is emptied even so.
  EXPECT_FALSE(PrcReadSettingsFileText(WriteFile("kurz.sng", std::string(62, 'k')).c_str(), &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(PrcReadSettingsFileText((m_folder / "fehlt.sng").c_str(), &text));
}

// ---------------------------------------------------------------------------------------------------------
// Preparing a run

TEST_F(Processors, ARunRefusesProcessorsThatAreNotReadyOrRefuse) {
  Scripted(0, "Alpha");
  ProcessorScript& beta = Scripted(1, "Beta");
  CProcessorManager manager;
  Load(manager, 1);
  manager.SetActiveAt(0, 1);
  manager.SetActiveAt(1, 1);
  // Beta gets no parameters and so stays active without being ready, which is enough to stop the
  // run before Alpha is prepared.
  manager.SetParamAt(0, "Rec", "", "", 0, nullptr);
  CString error;
  CSigFile* file = m_file.get();
  Log().clear();
  EXPECT_EQ(manager.InitProcessing(file, error), 0);
  EXPECT_EQ(error, "Einige der aktiven Analysen sind nicht bereit.");
  EXPECT_TRUE(Log().empty()) << "nothing prepared";

  // Now both are ready, so the second refusal comes from Beta itself. Its text is put after its
  // name, and the processors prepared before it are not undone.
  manager.SetParamAt(1, "Rec", "", "", 0, nullptr);
  beta.initProcessingResult = 1;
  beta.initProcessingText = "fehlt";
  EXPECT_EQ(manager.InitProcessing(file, error), 0);
  EXPECT_EQ(error, " < Beta > \nfehlt");
  EXPECT_EQ(manager.IsInProcessingMode(), 0);
  EXPECT_NE(manager.GetProcessorContext(manager.GetProcessorAt(0)), nullptr) << "Alpha stays prepared";
  EXPECT_EQ(manager.GetProcessorContext(manager.GetProcessorAt(1)), nullptr);
}

TEST_F(Processors, DelaysAreCountedInRecords) {
  // 64 samples per record: sections 150 and 75 (the 75 with video) and items 0 and 65.
  ProcessorScript& a = Scripted(0, "A");
  ProcessorScript& b = Scripted(1, "B");
  a.delays.SetSectionDelay(150);
  b.delays.SetSectionDelay(75);
  b.delays.SetItemDelay(65);
  CProcessorManager manager;
  Load(manager, 1);
  Activate(manager);
  // Only B is given video, so the delay of sections with video is B's 75 and not A's longer 150.
  manager.SetParamAt(1, "Rec", "", "", 1, nullptr);
  Prepare(manager);
  // Delays are rounded up to whole records: 150 / 64 is 2.34 and takes 3 records, 75 / 64 is 1.17
  // and takes 2.
  EXPECT_EQ(manager.PGetMaxSectionCreationDelayRec(), 3u);
  EXPECT_EQ(manager.PGetMaxSectionWithDVDelayRec(), 2u);
  EXPECT_EQ(manager.PGetMaxItemCreationDelayRec(), 3u);
  Owned owned;
  TakeGroups(manager, owned);
  manager.PEndProcessing(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Events

class Events : public Processors {
 protected:
  // One processor with a whole-event group (two event properties), a group of ranges and a section group.
  void Run(int mode, CProcessorManager& manager) {
    ProcessorScript& script = Scripted(0, "A");
    // The first number of an Item is an index into these groups: 0 for the whole events, 1 for the
    // ranges, 2 for the sections. The second is the kind: 0 a whole event, 1 a begin, 2 an end.
    script.groups = {Group(kGroupA, "Spitzen", 0, 0, {"Amplitude", "Dauer"}), Group(kGroupB, "Bereich", 3, 1),
                     Group(kGroupB, "Abschnitt", 1, 1)};
    Load(manager, mode);
    Activate(manager);
    Prepare(manager);
    // The groups are taken before the feeding starts, since the events retrieved later refer to
    // them and need them alive.
    TakeGroups(manager, m_owned);
    // The samples are counted from 640 although record 0 is fed first, so a time has to be worked
    // out from the stretch's start: sample 640 has the time of record 0.
    manager.PStart(640);
    Feed(manager, 0, 4);  // samples 640 to 895
  }
  // Times are compared as seconds after the start of the recording. The tests allow a little over
  // one millisecond of difference.
  static double Seconds(CSDateTime time) { return time.GetValue() - proctest::StartTime().GetValue(); }
  Owned m_owned;
};

TEST_F(Events, AWholeEventTakesItsSampleTimeAndValues) {
  CProcessorManager manager;
  Run(1, manager);
  // Sample 700 lies 700 - 640 = 60 samples into the stretch, at 256 Hz 0.234 s after its start.
  // Channel 1 is the second of the montage, "Pleth".
  Script(0).items = {Item(0, 0, 700, "Spitze", 1, {"12", "3"})};
  const auto got = Drain(manager, m_owned);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->GetBeginSample(), 700);
  EXPECT_EQ(got[0]->GetEndSample(), 700);
  EXPECT_NEAR(Seconds(got[0]->GetBeginTime()), 60 / 256.0, 0.0011);
  EXPECT_EQ(got[0]->GetChannel(), "Pleth");
  EXPECT_EQ(got[0]->GetName(), "Spitze");
  EXPECT_EQ(got[0]->GetComments(), "Kommentar");
  EXPECT_STREQ(got[0]->GetPropertyValueAt(0), "12");
  EXPECT_STREQ(got[0]->GetPropertyValueAt(1), "3");
  EXPECT_EQ(got[0]->GetGroup(), m_owned.groups[0].get());
  EXPECT_TRUE(m_reports.Units().empty());

  // Other counts of values: reported, and the values both hold are set; a channel beyond the montage and
  // a sample in no stretch.
  Script(0).items = {Item(0, 0, 10, "X", 7, {"1"}), Item(0, 0, 700, "Y", -1, {"1", "2", "3"})};
  // The first item has one value for two properties, so the second property stays empty; the other
  // has three, and the third is dropped. Sample 10 lies before the stretch's first, 640.
  const auto more = Drain(manager, m_owned);
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0]->GetChannel(), "");
  EXPECT_EQ(more[0]->GetBeginTime().GetValue(), CSDateTime().GetValue()) << "the empty time";
  EXPECT_STREQ(more[0]->GetPropertyValueAt(0), "1");
  EXPECT_STREQ(more[0]->GetPropertyValueAt(1), "");
  EXPECT_STREQ(more[1]->GetPropertyValueAt(1), "2");
  // One report for each wrong count of values. The unknown channel and the sample without a time
  // are not reported.
  EXPECT_EQ(m_reports.Units(), (std::vector<std::string>{"ProcMgr", "ProcMgr"}));
  manager.PStop();
  manager.PEndProcessing(nullptr);
}

TEST_F(Events, BeginAndEndMakeOneEventAndSectionsCoverWholeRecords) {
  CProcessorManager manager;
  Run(1, manager);
  Script(0).items = {Item(1, 1, 650, "Anfang"), Item(2, 1, 700), Item(1, 2, 800, "Ende", 0, {}),
                     Item(2, 2, 770, "Abschnitt")};
  // Four items give two events, as a begin and its end are joined. The event comes out with its
  // end and has the end's name, "Ende" instead of "Anfang".
  const auto got = Drain(manager, m_owned);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->GetBeginSample(), 650);
  EXPECT_EQ(got[0]->GetEndSample(), 800);
  EXPECT_EQ(got[0]->GetName(), "Ende");
  EXPECT_EQ(got[0]->GetChannel(), "C3-A2");
  // (800 - 640) / 256 = 0.625 s.
  EXPECT_NEAR(Seconds(got[0]->GetEndTime()), 160 / 256.0, 0.0011);
  // The section runs from the first sample of 700's record (640) to the last of 770's (768 + 63).
  EXPECT_EQ(got[1]->GetBeginSample(), 640);
  EXPECT_EQ(got[1]->GetEndSample(), 768 + 63);
  EXPECT_NEAR(Seconds(got[1]->GetBeginTime()), 0.0, 0.0011);
  EXPECT_NEAR(Seconds(got[1]->GetEndTime()), 0.5 + 63 / 256.0, 0.0011);

  // An end without a begin gives nothing; a kind the contract does not know is reported and skipped.
  Script(0).items = {Item(1, 2, 800), Item(0, 3, 700), Item(7, 0, 700)};
  EXPECT_TRUE(Drain(manager, m_owned).empty());
  // One report is for kind 3 and one for group 7, as the processor has three groups. The lone end
  // is dropped without a report.
  EXPECT_EQ(m_reports.Units().size(), 2u);
  manager.PStop();
  manager.PEndProcessing(nullptr);
}

TEST_F(Events, DuringARecordingSectionsComeAtTheirBeginAndCloseByMessage) {
  ProcMgrApp app;
  ProcMgrMainWindow main;
  uitest::StartToolkit();
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Rekorder", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  // The manager's messages go to the application's main window, so it has to be set before the run
  // starts.
  app.m_pMainWnd = &main;
  {
    // In a block of its own, so that the manager is gone before the window it sends to is taken
    // away and destroyed.
    CProcessorManager manager;
    Run(0, manager);
    // In mode 0 the begin of a section yields its event at once, while the range begun at 650
    // still waits for its end. So one event comes out, not two.
    Script(0).items = {Item(2, 1, 700, "Abschnitt"), Item(1, 1, 650)};
    const auto begun = Drain(manager, m_owned);
    ASSERT_EQ(begun.size(), 1u);
    CStatusItem* section = begun[0];
    // The largest LONG stands for an end that is still open.
    EXPECT_EQ(section->GetEndSample(), 2147483647);
    EXPECT_EQ(manager.IsPendingItem(section), 1);
    Feed(manager, 4, 5);  // the range begun at 650 grows with the record
    Script(0).items = {Item(2, 2, 770, "Zu")};
    EXPECT_TRUE(Drain(manager, m_owned).empty());
    // The 1575 carries the open end and comes first. When the 1574 arrives the section already has
    // its final end: 770 lies in the record from 768 to 831.
    ASSERT_EQ(main.messages.size(), 2u);
    EXPECT_EQ(main.messages[0].id, 1575u);
    EXPECT_EQ(main.messages[0].lParam, 2147483647);
    EXPECT_EQ(main.messages[1].id, 1574u);
    EXPECT_EQ(main.messages[1].lParam, reinterpret_cast<LPARAM>(section));
    EXPECT_EQ(main.messages[1].endSample, 768 + 63);
    EXPECT_EQ(section->GetName(), "Zu");
    EXPECT_EQ(manager.IsPendingItem(section), 0);
    // The section is no longer pending, so the manager has let go of it and the test must free it.
    // Drain left it out, as it was pending when retrieved.
    m_owned.events.emplace_back(section);
    manager.PStop();
    // The range begun at 650 was never ended: the manager frees it.
    manager.PEndProcessing(nullptr);
  }
  // Cleared before the window is destroyed, so that the application does not keep a pointer to it.
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(Events, AnEventReplacedBeforeItsEndIsFreedAndADiscardedOneForgotten) {
  CProcessorManager manager;
  Run(0, manager);
  // The second begin of group 1 takes the slot of the first, whose event has not been handed out
  // and so is the manager's to free. Only the section comes out.
  Script(0).items = {Item(1, 1, 650), Item(1, 1, 660), Item(2, 1, 700)};
  const auto got = Drain(manager, m_owned);
  ASSERT_EQ(got.size(), 1u);
  // The caller tells the manager to forget a pending section; from then on the event belongs to
  // the test.
  manager.PDiscardStatusItem(got[0]);
  EXPECT_EQ(manager.IsPendingItem(got[0]), 0);
  m_owned.events.emplace_back(got[0]);
  Script(0).items = {Item(2, 2, 770)};
  EXPECT_TRUE(Drain(manager, m_owned).empty()) << "the section's slot was emptied";
  manager.PStop();
  manager.PEndProcessing(nullptr);
}

TEST_F(Events, WholeEventsAreExportedDuringARecordingOnly) {
  const std::string exporter = testsupport::BuildPath("standins/davar/export"),
                    noExporter = testsupport::BuildPath("standins/davar/noexport");
  // Only the first case exports: mode 0 with an exporter in the folder. The empty name stands for
  // the test's temporary folder, which has none.
  const struct {
    const char* folder;
    int mode;
    size_t exported;
  } cases[] = {{exporter.c_str(), 0, 1}, {exporter.c_str(), 1, 0}, {noExporter.c_str(), 0, 0}, {"", 0, 0}};
  // The test loads the library itself to reach its list of events. Its own reference also keeps
  // the library, and with it the list, in place while managers come and go.
  HMODULE davar = LoadLibrary((exporter + "/DaVar.Dll").c_str());
  ASSERT_TRUE(davar);
  auto events = reinterpret_cast<DaVarEventsFunction>(GetProcAddress(davar, "DaVarEvents"));
  ASSERT_TRUE(events);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " mode " + std::to_string(c.mode));
    CProcessorManager::SetExporterFolderForTesting(*c.folder ? c.folder : m_folder.path().c_str());
    // The list grows from case to case, so what counts is the difference to the number before.
    const size_t before = events()->size();
    CProcessorManager manager;
    Run(c.mode, manager);
    Script(0).items = {Item(0, 0, 700, "Spitze", -1, {"1", "2"})};
    EXPECT_EQ(Drain(manager, m_owned).size(), 1u);
    ASSERT_EQ(events()->size(), before + c.exported);
    if (c.exported) {
      EXPECT_EQ(events()->back().beginSample, 700);
    }
    manager.PStop();
    manager.PEndProcessing(nullptr);
    // Closes the recording, so that Load makes a new one for the next case.
    m_file.reset();
  }
  FreeLibrary(davar);
}

TEST_F(Events, RetrieveGoesOnToTheNextProcessorUntilEveryOneIsExhausted) {
  // A reports nothing, B a begin that waits for its end, C two whole events; loaded in that order.
  Scripted(0, "A");
  ProcessorScript& b = Scripted(1, "B");
  ProcessorScript& c = Scripted(2, "C");
  b.groups = {Group(kGroupB, "Bereich", 3, 1)};
  c.groups = {Group(kGroupA, "Spitzen", 0, 0)};
  CProcessorManager manager;
  Load(manager, 1);
  Activate(manager);
  Prepare(manager);
  TakeGroups(manager, m_owned);
  manager.PStart(0);
  Feed(manager, 0, 2);
  // A begin uses up an item without yielding an event, so PRetrieve has to go on asking after it.
  b.items = {Item(0, 1, 10)};
  c.items = {Item(0, 0, 20, "Erste"), Item(0, 0, 30, "Zweite")};
  Log().clear();
  const auto got = Drain(manager, m_owned);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->GetName(), "Erste");
  EXPECT_EQ(got[1]->GetName(), "Zweite");
  // Every call starts again at the first processor and asks each until it answers 1: the first call takes
  // B's begin on its way to C's first event; the third finds every processor exhausted.
  std::vector<std::string> asked;
  for (const std::string& line : Log()) asked.push_back(line.substr(0, 1));
  // By call the letters are A B B C, then A B C, then A B C. B is asked twice in the first because
  // its begin gave no event, so it was asked again until it had nothing left.
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "B", "C", "A", "B", "C", "A", "B", "C"}));
  // B's begin waited in its slot for its end.
  b.items = {Item(0, 2, 40, "Ende")};
  const auto ended = Drain(manager, m_owned);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]->GetBeginSample(), 10);
  EXPECT_EQ(ended[0]->GetEndSample(), 40);
  manager.PStop();
  manager.PEndProcessing(nullptr);
}

TEST_F(Events, StopClosesTheStretchAndHandsTheEndTime) {
  CProcessorManager manager;
  Run(1, manager);
  manager.PStop();
  const SYSTEMTIME& end = Script(0).stopTime;
  // The four records start at 0, 0.25, 0.5 and 0.75 s, and the last runs for another 0.25 s, so
  // the end is one whole second after the start.
  EXPECT_EQ(end.wSecond, 1);
  EXPECT_EQ(end.wMilliseconds, 0) << "the last record's time + 64 / 256 s";
  // The stretch is {time, 640, 640 + 4 x 64 - 1}: its last sample has a time, the next none.
  Script(0).items = {Item(0, 0, 895, "", -1, {"", ""}), Item(0, 0, 896, "", -1, {"", ""})};
  // Items can still be retrieved after PStop, and the closed stretch still gives them their times.
  const auto got = Drain(manager, m_owned);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(Seconds(got[0]->GetBeginTime()), 255 / 256.0, 0.0011);
  EXPECT_EQ(got[1]->GetBeginTime().GetValue(), CSDateTime().GetValue());
  manager.PEndProcessing(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Feeding

TEST_F(Processors, ReformattedMontagesFeedFromTheRecordThatCompletesTheirWindow) {
  // The sum takes 64 samples before and 64 after its own, 129 in all. A record's output therefore
  // needs the record before it and the one after it.
  m_file.reset(proctest::MakeRecording(m_folder / "f.eeg", {{"Fenster", {{"Summe", "SUM(C3, 64, 64)"}}}}));
  ProcessorScript& direct = Scripted(0, "Direkt");
  ProcessorScript& windowed = Scripted(1, "Fenster");
  ProcessorScript& plain = Scripted(2, "Ohne");
  // Besides the buffer of its montage this processor gets the samples of the record itself, which
  // the script keeps in records.
  direct.specs.SetWantsRecordSamples(1);
  direct.groups = {Group(kGroupA, "Spitzen", 0, 0)};
  plain.specs.SetUsesMontage(0);
  CProcessorManager manager;
  Load(manager, 1);
  Activate(manager);
  manager.SetParamAt(1, "Fenster", "", "", 0, nullptr);
  Prepare(manager);
  Owned owned;
  TakeGroups(manager, owned);
  // The second stretch starts at record 10, sample 640, with a gap after the first. Samples left
  // over from the first stretch would change the sum checked below.
  for (int stretch = 0; stretch < 2; ++stretch) {
    SCOPED_TRACE(stretch);
    for (ProcessorScript* s : {&direct, &windowed, &plain}) {
      s->buffers.clear();
      s->bufferTimes.clear();
      s->records.clear();
    }
    const int first = stretch * 10;
    manager.PStart(first * 64);
    Feed(manager, first, first + 2);
    EXPECT_EQ(direct.buffers.size(), 2u);
    EXPECT_EQ(windowed.buffers.size(), 0u) << "the window is not full yet";
    // Four records give two outputs, for the stretch's second and third record: the first has no
    // predecessor and the fourth no successor.
    Feed(manager, first + 2, first + 4);
    ASSERT_EQ(direct.buffers.size(), 4u);
    ASSERT_EQ(direct.records.size(), 4u);
    ASSERT_EQ(windowed.buffers.size(), 2u);
    ASSERT_EQ(plain.buffers.size(), 4u);
    EXPECT_TRUE(plain.buffers[0].empty()) << "no montage: a null buffer";
    for (int r = 0; r < 4; ++r) {
      // Two channels of 64 samples, one behind the other, so index 64 is the second channel's
      // first sample. C3 holds 1000 times the record number plus the sample number, the second
      // channel 100 more.
      ASSERT_EQ(direct.buffers[r].size(), 128u);
      EXPECT_EQ(direct.buffers[r][0], 1000.0f * (first + r));
      EXPECT_EQ(direct.buffers[r][64], 1000.0f * (first + r) + 100);
      EXPECT_EQ(direct.records[r][1], 1000.0f * (first + r) + 1);
      // Records are 250 ms apart: record 11 gives 11 % 4 = 3 and so 750 ms.
      EXPECT_EQ(direct.bufferTimes[r].wMilliseconds, ((first + r) % 4) * 250);
    }
    // The output of the window's middle record (the stretch's second), with that record's time: its first
    // sample sums C3 over the stretch's first record, the second record but its last sample, and the
    // third record's first sample, all of this stretch.
    ASSERT_EQ(windowed.buffers[0].size(), 64u);
    EXPECT_EQ(windowed.bufferTimes[0].wMilliseconds, ((first + 1) % 4) * 250);
    // For the first stretch these are samples 0 to 128 of C3, 64 + 64 + 1 = 129 values.
    float sum = 0;
    for (int i = 0; i < 64; ++i) sum += 1000.0f * first + i;
    for (int i = 0; i < 64; ++i) sum += 1000.0f * (first + 1) + i;
    sum += 1000.0f * (first + 2);
    EXPECT_FLOAT_EQ(windowed.buffers[0][0], sum);
    manager.PStop();
  }
  // Both stretches count every record from their PStart's sample: the second runs from sample 640 to 895.
  direct.items = {Item(0, 0, 640 + 64, "", -1), Item(0, 0, 640 + 255, "", -1)};
  // Declared after owned, so these events are destroyed before the groups they name.
  Owned events;
  const auto got = Drain(manager, events);
  ASSERT_EQ(got.size(), 2u);
  // Record 10 starts at 10 x 0.25 = 2.5 s. Sample 704 is 64 samples later, another 0.25 s.
  EXPECT_NEAR(got[0]->GetBeginTime().GetValue() - proctest::StartTime().GetValue(), 2.5 + 0.25, 0.0011);
  EXPECT_NEAR(got[1]->GetBeginTime().GetValue() - proctest::StartTime().GetValue(), 2.5 + 255 / 256.0, 0.0011);
  manager.PEndProcessing(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Adjustable parameters and the order of calls

TEST_F(Processors, AdjustableParametersReachTheProcessorNamedByItsFirstId) {
  ProcessorScript& a = Scripted(0, "A");
  Scripted(1, "B");
  ProcessorScript& c = Scripted(2, "C");
  a.specs.SetHasAdjustableParameter(1);
  c.specs.SetHasAdjustableParameter(1);
  c.adjustable.abProcessorData[0] = 42;
  CProcessorManager manager;
  Load(manager, 1);
  Activate(manager);
  Prepare(manager);
  Owned owned;
  TakeGroups(manager, owned);
  tagKVTPARAMSPEC parameters[3];
  // The 7 must be overwritten: the count is the number of entries written, here two, as B has no
  // adjustable parameter. The array has room for one entry per processor.
  UINT count = 7;
  manager.PGetAdjParam(parameters, count);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(parameters[0].szProcessorId, "ID-A");
  EXPECT_STREQ(parameters[1].szProcessorId, "ID-C");
  EXPECT_EQ(parameters[1].abProcessorData[0], 42);
  char label[] = "ID-C";
  manager.PSetAdjParam(1.5f, 2, label);
  // The id is compared with its case, so "id-c" finds no processor and the call changes nothing.
  char none[] = "id-c";
  manager.PSetAdjParam(2.5f, 3, none);
  ASSERT_EQ(c.adjusted.size(), 1u);
  EXPECT_EQ(c.adjusted[0], std::make_pair(1.5f, 2));
  EXPECT_TRUE(a.adjusted.empty());
  EXPECT_EQ(manager.GetProcessorContext(manager.GetProcessorAt(2))->GetProcessor(), manager.GetProcessorAt(2));
  manager.PEndProcessing(nullptr);
}

TEST_F(Processors, AWholeRunCallsTheProcessorInTheContractsOrder) {
  ProcessorScript& a = Scripted(0, "A");
  a.groups = {Group(kGroupA, "G1", 0, 0), Group(kGroupB, "G2", 0, 0)};
  {
    // The block destroys the manager before the log is read, which is what puts the final
    // "Release" into it.
    CProcessorManager manager;
    Load(manager, 1);
    manager.SetActiveAt(0, 1);
    manager.SetParamAt(0, "Rec", "", "", 0, nullptr);
    Prepare(manager);
    Owned owned;
    TakeGroups(manager, owned);
    for (int stretch = 0; stretch < 2; ++stretch) {
      manager.PStart(stretch * 640);
      for (int r = 0; r < 2; ++r) {
        Feed(manager, stretch * 10 + r, stretch * 10 + r + 1);
        // The script has no items, so each Drain is one PRetrieve and shows up as a single
        // RetrieveItem.
        Drain(manager, owned);
      }
      manager.PStop();
      Drain(manager, owned);
    }
    manager.PEndProcessing(nullptr);
    // A processor is still asked for items after EndProcessing, hence the RetrieveItem between
    // that and Release.
    Drain(manager, owned);
  }
  std::vector<std::string> ops;
  // Skips "A " and takes the call's name up to the next blank. Without one, find gives npos and
  // substr takes the rest of the line, so calls with and without arguments come out alike.
  for (const std::string& line : Log()) ops.push_back(line.substr(2, line.find(' ', 2) - 2));
  const std::vector<std::string> expected = {
      "GetName", "InitSettings", "SetParameters",
      "GetStaticSpecs", "InitProcessing", "GetNumGroups", "GetGroupAt", "GetGroupAt",
      "GetNumGroups", "GetGroupAt", "GetGroupAt", "GetCreationDelays", "GetCreationDelays",
      "Start", "AppendBuffer", "RetrieveItem", "AppendBuffer", "RetrieveItem", "Stop", "RetrieveItem",
      "Start", "AppendBuffer", "RetrieveItem", "AppendBuffer", "RetrieveItem", "Stop", "RetrieveItem",
      "EndProcessing", "RetrieveItem", "Release"};
  EXPECT_EQ(ops, expected);
}

// ---------------------------------------------------------------------------------------------------------
// End to end

TEST_F(Processors, TheThresholdDetectorReportsACrossingOfARecording) {
  ASSERT_TRUE(proctest::List("Schwelle", CLSID_ThresholdDetector));
  // The settings folder may be shared with other test processes; the file's name is the test's own.
  const std::string folder = std::string(KvtGetProcSettingsPath()) + "Schwelle";
  // The result is not checked because the folder may exist already; if it cannot be made, the file
  // below fails to open.
  CreateDirectory(folder.c_str(), nullptr);
  const std::string settings = folder + "\\" + std::filesystem::path(m_folder.path()).filename().string() + ".sng";
  {
    // In a block of its own, so that the file is written and closed before the processor reads it.
    CFile file(settings.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write("level=0.25\n", 11);
  }
  // Five records written as sigtool writes its synthetic ones: C3 crosses 0.25 (of its 0.5 V range) at record 3, sample 17.
  m_file.reset(proctest::MakeRecording(m_folder / "e2e.eeg"));
  for (int r = 0; r < 5; ++r) {
    std::unique_ptr<CFmtSigRec> record(m_file->CreateCompatibleFmtCapturon());
    // Everything is 0 except C3 from sample 17 of record 3 onwards, which is 0.4 and so above the
    // level of 0.25. Record 4 is 0 again, so there is one crossing upwards.
    record->SetAll(0.0f);
    if (r == 3)
      for (UINT i = 17; i < record->GetNumSamples(0); ++i) record->SetAt(0, i, 0.4f);
    record->SetTime(proctest::StartTime() + CSTimeSpan(r * 0.25));
    m_file->MoveTo(r);
    ASSERT_TRUE(m_file->WriteAsVolts(record.get()));
  }
  CProcessorManager manager;
  Load(manager, 1);
  ASSERT_EQ(manager.GetNumProcessors(), 1u);
  manager.SetActiveAt(0, 1);
  CString error;
  manager.SetParamAt(0, "Rec", settings.c_str(), "", 0, &error);
  ASSERT_EQ(manager.GetReadyStateAt(0), 1) << error << " " << settings;
  Prepare(manager);
  Owned owned;
  TakeGroups(manager, owned);
  manager.PStart(0);
  std::vector<CStatusItem*> got;
  std::unique_ptr<CFmtSigRec> record(m_file->CreateCompatibleFmtCapturon());
  for (LONG r = 0; r < m_file->GetNumRecords(); ++r) {
    // The records are read back from the file, so the run includes the way through writing and
    // reading, unlike Feed with its made-up records.
    m_file->MoveTo(r);
    ASSERT_TRUE(m_file->ReadAsVolts(record.get()));
    manager.PAppend(record.get(), 1, 1);
    // Retrieved after every record; the event's sample must still be counted from the start of the
    // stretch, not from the record just fed.
    for (CStatusItem* item : Drain(manager, owned)) got.push_back(item);
  }
  manager.PStop();
  manager.PEndProcessing(nullptr);
  ASSERT_EQ(got.size(), 1u);
  // 3 x 64 + 17 = 209, the first sample above the level.
  EXPECT_EQ(got[0]->GetBeginSample(), 3 * 64 + 17);
  EXPECT_EQ(got[0]->GetChannel(), "C3-A2");
  const SYSTEMTIME at = got[0]->GetBeginTime();
  EXPECT_EQ(at.wHour, 22);
  // 17 / 256 s is 66.4 ms, cut to 66, so the time ends in 816 ms.
  EXPECT_EQ(at.wMilliseconds, 750 + 66) << "17 samples at 256 Hz after 0.75 s";
}

}  // namespace
