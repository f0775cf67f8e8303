// The Processors command over the processing stand-in's scripted processors: the question without
// selections, the group checks logged in the progress dialog, the record kinds the processors are told,
// the groups and events added while the views wait, the hypnogram built afterwards and the body-position
// threshold files; and the progress dialog itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "filesettest.h"
#include "archivist/storage/catalogfiledlgs.h"
#include "helptest.h"
#include "platform/ui/docview.h"
#include "platform/ui/mdi.h"
#include "platform/ui/testdriver.h"
#include "assertcounter.h"
#include "proctest.h"
#include "shelltest.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/processingprogressdlg.h"
#include "tracescope/shell/processingservices.h"
#include "wavestore/model/ptntinfo.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/processorsdlg.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;

namespace {

// Records the hints that reach it, and whether the document's processors ran meanwhile.
class HintView : public CView {
  DECLARE_DYNCREATE(HintView)
 public:
  void OnDraw(CDC*) override {}
  void OnUpdate(CView*, LPARAM hint, CObject*) override {
    const auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
    hints.emplace_back(static_cast<int>(hint), doc && doc->IsProcessorsRunning());
  }
  std::vector<std::pair<int, bool>> hints;
};
IMPLEMENT_DYNCREATE(HintView, CView)

// A section group of the identifier (type 1, begin and end).
GroupSpec Sections(const char* id, const char* name) { return {id, name, 1, 0, 7, 1}; }

// The record state and connected flag of each record the processor was fed, as "<state> <connected>".
std::vector<std::string> FedStates(const std::vector<std::string>& log, const std::string& processor) {
  std::vector<std::string> states;
  const std::string call = processor + " AppendBuffer ";
  for (const std::string& line : log) {
    if (line.rfind(call, 0) != 0) continue;
    const size_t last = line.rfind(' ');
    states.push_back(line.substr(line.rfind(' ', last - 1) + 1));
  }
  return states;
}

bool Called(const std::vector<std::string>& log, const std::string& call) {
  for (const std::string& line : log)
    if (line.rfind(call, 0) == 0) return true;
  return false;
}

class ProcessorsRun : public testing::Test {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    ASSERT_TRUE(library.Ready());
    profile = CAppCfg::ProgramIniPath();
    std::filesystem::remove(shelltest::Native(profile));
    app.m_pszProfileName = profile.GetString();
    app.GetAppCfg().SetUseGroupFile(0);
    mdi = new CMDIFrameWnd;
    ASSERT_TRUE(mdi->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = mdi;
    mdi->ShowWindow(SW_SHOWNORMAL);
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(HintView));
    app.AddDocTemplate(docTemplate);
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    if (mdi && IsWindow(mdi->GetSafeHwnd())) mdi->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::ClearScripts();
  }

  // Scripted class i, listed as an EEG processor under the name, declaring the groups.
  ProcessorScript& Processor(int i, const char* name, std::vector<tagKVTGROUP> groups) {
    ProcessorScript& script = library.Script(i);
    script.name = name;
    script.ids[0] = std::string("ID-") + name;
    script.categories = 1;
    script.groups = std::move(groups);
    EXPECT_TRUE(proctest::List(std::string("Eintrag ") + std::to_string(i), CLSID_ScriptedProcessors[i]));
    return script;
  }
  // The recording (with a sample section over all its records, so that every record shows) opened.
  CSigDoc* Open(LONG records, std::vector<GroupSpec> groups, std::vector<ItemSpec> items,
                const filesettest::SignalSpec& signal = filesettest::SignalSpec()) {
    items.push_back({static_cast<int>(groups.size()), 0, records * 64 - 1, "Abschnitt"});
    groups.push_back(filesettest::SectionGroup());
    EXPECT_TRUE(filesettest::MakeRecording(folder / "rec.sig", records, groups, items, signal));
    auto* doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile((folder / "rec.sig").c_str()));
    uitest::PumpMessages();
    if (doc) {
      POSITION pos = doc->GetFirstViewPosition();
      view = dynamic_cast<HintView*>(doc->GetNextView(pos));
    }
    return doc;
  }
  // The processors dialog chooses every processor it lists, over the recording montage, and closes with OK;
  // `meanwhile` runs in it first.
  void ChooseAll(std::function<void()> meanwhile = nullptr) {
    uitest::OnDialog(IDD_PROCESSORS_DIALOG, [meanwhile](uitest::DialogDriver& d) {
      auto* dialog = dynamic_cast<CProcessorsDialog*>(CWnd::FromHandle(d.Handle()));
      ASSERT_NE(dialog, nullptr);
      CProcessorManagerKeyFilteringAdapter* adapter = dialog->GetAdapter();
      for (UINT k = 0; k < adapter->GetNumProcessors(); ++k) {
        adapter->SetParamAt(k, "Rec", "allgemein.sng", "", 0, nullptr);
        adapter->SetActiveAt(k, 1);
      }
      if (meanwhile) meanwhile();
      d.Click(IDOK);
    });
  }
  // The progress dialog at the end of the run: its log and whether it waits finished; the reader closes it.
  void CloseProgress() {
    uitest::OnDialog(CProcessingProgressDlg::IDD, [this](uitest::DialogDriver& d) {
      progressLog = d.Items(CProcessingProgressDlg::kLog);
      finished = d.Text(IDOK) == "Close" && IsWindow(d.Handle());
      mainDisabled = !mdi->IsWindowEnabled();
      d.Click(IDOK);
    });
  }
  static void Run(CSigDoc* doc) { EXPECT_TRUE(doc->OnCmdMsg(33042, CN_COMMAND, nullptr, nullptr)); }
  static std::vector<CString> GroupNames(const CVSigFile* set) {
    std::vector<CString> names;
    for (UINT g = 0; g < set->GetNumGroups(); ++g) names.push_back(set->GetGroupAt(g)->GetGroupName());
    return names;
  }

  testsupport::TempFolder folder{"processors_test"};
  // A machine hive of the test's own: the processors listed by one test are not loaded by the next.
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder / "machine"};
  proctest::ProcessorLibrary library;
  wbtest::AssertCounter reports;
  CSigApp app;
  CString profile;
  CMDIFrameWnd* mdi = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
  HintView* view = nullptr;
  std::vector<CString> progressLog;
  bool finished = false;
  bool mainDisabled = false;
};

TEST_F(ProcessorsRun, WithoutSelectionsTheWholeRecordingIsOfferedAndCancelEndsIt) {
  Processor(0, "Spindler", {proctest::Group("AAAA", "Spindeln", 3, 0)});
  CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(shelltest::UpdateCommand(doc, 33042, TRUE).enabled);
  uitest::AnswerMessageBox(IDCANCEL);
  Run(doc);
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Warning!\n\nNo section is selected. Select entire file?");
  EXPECT_FALSE(Called(library.Log(), "Spindler InitSettings")) << "no processor was loaded";
  EXPECT_EQ(doc->GetVSigFile()->GetNumSelections(), 0);
}

TEST_F(ProcessorsRun, GroupNamesDeclaredTwiceOrAlreadyInTheRecordingRefuseTheRun) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> processors;  // name, group name
    CString logged;
  } cases[] = {
      {"declared twice", {{"Alpha", "Spindeln"}, {"Beta", "SPINDELN"}},
       "\tReviewer\tERROR: Event group \"Spindeln\" is declared in multiple processors."},
      {"already in the recording", {{"Alpha", "Anmerkung"}},
       "\tReviewer\tERROR: Event group \"Anmerkung\" is already defined in this file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kScriptedClasses; ++i) library.Script(i) = ProcessorScript{};
    library.Log().clear();
    for (size_t i = 0; i < c.processors.size(); ++i)
      Processor(static_cast<int>(i), c.processors[i].first,
                {proctest::Group(("BBB" + std::to_string(i)).c_str(), c.processors[i].second, 3, 0)});
    CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
    ASSERT_NE(doc, nullptr);
    CVSigFile* set = doc->GetVSigFile();
    set->AddSelection(0, 4 * 64 - 1, 0);
    const std::vector<CString> before = GroupNames(set);
    ChooseAll();
    CloseProgress();
    Run(doc);
    EXPECT_EQ(progressLog, (std::vector<CString>{
                               c.logged, "\tReviewer\tERROR: Processing aborted because of multiple event definitions."}));
    EXPECT_TRUE(finished);
    EXPECT_EQ(GroupNames(set), before);
    EXPECT_FALSE(Called(library.Log(), "Alpha Start"));
    EXPECT_TRUE(mdi->IsWindowEnabled());
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << dialog;
    // The events bar's information reports that it has no trace view (the test's views are plain views).
    for (const auto& unit : reports.Units()) EXPECT_EQ(unit, "TraceViewEvDlgInfo");
    app.CloseAllDocuments(TRUE);
  }
}

TEST_F(ProcessorsRun, RecordsAreHandedOverWithTheKindOfTheirSections) {
  Processor(0, "Fuehler", {});
  // Record 1 electrode test, 2 calibration, 3 release, 4 and 5 patient not connected, 5 electrode test too.
  CSigDoc* doc = Open(8,
                      {Sections(StsGroupId::kElectrodeTestSection, "E-Test"),
                       Sections(StsGroupId::kCalibrationSection, "Kalibrierung"),
                       Sections(StsGroupId::kReleaseSection, "Freigabe"),
                       Sections(StsGroupId::kPatientNotConnectedSection, "Nicht verbunden")},
                      {{0, 64, 127, "E"}, {1, 128, 191, "K"}, {2, 192, 255, "F"}, {3, 256, 383, "N"}, {0, 320, 383, "E"}});
  ASSERT_NE(doc, nullptr);
  doc->GetVSigFile()->AddSelection(0, 8 * 64 - 1, 0);
  ChooseAll();
  CloseProgress();
  Run(doc);
  EXPECT_EQ(FedStates(library.Log(), "Fuehler"),
            (std::vector<std::string>{"1 1", "3 1", "2 1", "4 1", "1 0", "3 0", "1 1", "1 1"}));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(mainDisabled) << "the main window waits for the progress dialog";
  EXPECT_TRUE(mdi->IsWindowEnabled());
  EXPECT_TRUE(progressLog.empty());
}

TEST_F(ProcessorsRun, ReturnedGroupsAndEventsAreAddedWhileTheViewsWaitAndANewHypnogramIsAnnounced) {
  tagKVTGROUP stages = proctest::Group(StsGroupId::kSleepStages, "Stadien", 4, 0, {"Stage"});
  stages.SetNumGroupProperties(1);
  kvtrecord::SetText(stages.szGroupPropertyKey[0], "EpochLength");
  kvtrecord::SetText(stages.szGroupPropertyValue[0], "30");
  Processor(0, "Spindler", {proctest::Group("AAAA", "Spindeln", 3, 0)}).items = {
      proctest::Item(0, 0, 70, "Spindel")};
  Processor(1, "Stager", {stages}).items = {proctest::Item(0, 0, 0, "W", -1, {"W"})};
  CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->GetHypInfo(), nullptr);
  CVSigFile* set = doc->GetVSigFile();
  // Two selections of one run: the processors start once.
  set->AddSelection(0, 99, 0);
  set->AddSelection(110, 4 * 64 - 1, 0);
  ChooseAll();
  CloseProgress();
  view->hints.clear();
  Run(doc);

  const std::vector<CString> names = GroupNames(set);
  EXPECT_NE(std::find(names.begin(), names.end(), "Spindeln"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Stadien"), names.end());
  std::vector<std::pair<std::string, LONG>> added;
  for (int i = 0; i < set->GetNumStatusItems(); ++i) {
    const CStatusItem* item = set->GetStatusItemAt(i);
    const CString group = item->GetGroup()->GetGroupName();
    if (group == "Spindeln" || group == "Stadien") added.emplace_back(item->GetName().GetString(), item->GetBeginSample());
  }
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::pair<std::string, LONG>>{{"Spindel", 70}, {"W", 0}}));
  // Every hint came while the processors ran, the new hypnogram's last.
  std::vector<int> hints;
  for (const auto& [hint, running] : view->hints) {
    EXPECT_TRUE(running) << hint;
    hints.push_back(hint);
  }
  EXPECT_EQ(std::count(hints.begin(), hints.end(), CVSigFile::kHintItemAdded), 2);
  EXPECT_EQ(std::count(hints.begin(), hints.end(), CVSigFile::kHintGroupAdded), 2);
  ASSERT_FALSE(hints.empty());
  EXPECT_EQ(hints.back(), 29);
  EXPECT_NE(doc->GetHypInfo(), nullptr);
  EXPECT_FALSE(doc->IsProcessorsRunning());
  EXPECT_EQ(std::count_if(library.Log().begin(), library.Log().end(),
                          [](const std::string& line) { return line.rfind("Spindler Start ", 0) == 0; }),
            1);
  EXPECT_TRUE(Called(library.Log(), "Spindler Start 0"));
  EXPECT_TRUE(Called(library.Log(), "Spindler EndProcessing"));
  EXPECT_TRUE(finished);
}

TEST_F(ProcessorsRun, AnEmptySelectionListFeedsNoRecordButAddsTheGroups) {
  Processor(0, "Spindler", {proctest::Group("AAAA", "Spindeln", 3, 0)});
  CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
  ASSERT_NE(doc, nullptr);
  ChooseAll();
  CloseProgress();
  EXPECT_TRUE(doc->GetVSigFile()->RunProcessors());
  const std::vector<CString> names = GroupNames(doc->GetVSigFile());
  EXPECT_NE(std::find(names.begin(), names.end(), "Spindeln"), names.end());
  EXPECT_FALSE(Called(library.Log(), "Spindler Start"));
  EXPECT_TRUE(FedStates(library.Log(), "Spindler").empty());
}

TEST_F(ProcessorsRun, CancellingTheProcessorsDialogRunsNothing) {
  Processor(0, "Spindler", {proctest::Group("AAAA", "Spindeln", 3, 0)});
  CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
  ASSERT_NE(doc, nullptr);
  const std::vector<CString> before = GroupNames(doc->GetVSigFile());
  uitest::OnDialog(IDD_PROCESSORS_DIALOG, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(doc->GetVSigFile()->RunProcessors());
  EXPECT_EQ(GroupNames(doc->GetVSigFile()), before);
  EXPECT_FALSE(Called(library.Log(), "Spindler InitProcessing"));
}

TEST_F(ProcessorsRun, ThresholdFilesStandDuringTheRunOnlyWithBodyPositions) {
  Processor(0, "Lage", {});
  std::vector<std::filesystem::path> files;
  for (const char* processor : {"Staging Epoch Refresher", "Stage Epoch Marking"}) {
    const std::filesystem::path place = shelltest::Native(CString(KvtGetProcSettingsPath()) + processor);
    std::filesystem::create_directories(place);
    files.push_back(place / "bposthres.txt");
  }
  const struct {
    const char* what;
    std::vector<std::pair<WORD, CString>> positions;
    bool during;
  } cases[] = {
      {"body positions", {{100, "Ruecken"}, {200, "Links"}, {300, "Rechts"}, {400, "Bauch"}, {500, "Aufrecht"}}, true},
      {"none", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left from before.
    for (const auto& file : files) std::ofstream(file) << "alt\n";
    filesettest::SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"Lage", 22, 256}};
    signal.bodyPositions = c.positions;
    CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {}, signal);
    ASSERT_NE(doc, nullptr);
    doc->GetVSigFile()->AddSelection(0, 4 * 64 - 1, 0);
    std::vector<bool> during;
    ChooseAll([&] {
      for (const auto& file : files) during.push_back(std::filesystem::exists(file));
    });
    CloseProgress();
    Run(doc);
    EXPECT_EQ(during, std::vector<bool>(files.size(), c.during));
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    app.CloseAllDocuments(TRUE);
  }
}

// ---- The services the processors reach the recording through ------------------------------------------------

TEST_F(ProcessorsRun, TheServicesGiveThePathAndPatientAndLogOnlyWhileADialogIsAttached) {
  CSigDoc* doc = Open(4, {filesettest::AnnotationGroup()}, {});
  ASSERT_NE(doc, nullptr);
  CVSigFile* set = doc->GetVSigFile();
  auto* patient = const_cast<CPatientInfo*>(set->GetPatientInfo());
  const std::string longName(30, 'L');
  patient->SetLastName(longName.c_str());
  ASSERT_EQ(patient->GetLastName().GetLength(), 30);
  const CSDateTime birth(1970, 7, 14, 0, 0, 0, 0);  // a Tuesday: the date-time type's 3
  ASSERT_EQ(birth.GetDayOfWeek(), 3u);
  patient->SetBirthDate(birth);
  patient->SetSex(2);

  auto* services = new CProcessingServices(set);
  services->AddRef();
  IUnknown* unknown = nullptr;
  ASSERT_EQ(services->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  void* other = &other;
  EXPECT_EQ(services->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, &other) << "left as it was";

  char* path = nullptr;
  ASSERT_EQ(services->GetFileName(&path), S_OK);
  EXPECT_STREQ(path, set->GetFileName());
  CoTaskMemFree(path);
  auto record = std::make_unique<tagKVTPATIENT>();
  ASSERT_EQ(services->GetPatientInfo(record.get()), S_OK);
  EXPECT_EQ(std::string(record->szLastName), longName.substr(0, 24));
  EXPECT_EQ(record->GetBirthDate().wYear, 1970);
  EXPECT_EQ(record->GetBirthDate().wDay, 14);
  EXPECT_EQ(record->GetBirthDate().wDayOfWeek, 2);
  EXPECT_EQ(record->GetSex(), 2);

  SYSTEMTIME noYear{};
  noYear.wHour = 5;
  SYSTEMTIME time{};
  time.wYear = 2021;
  time.wMonth = 3;
  time.wDay = 4;
  time.wHour = 22;
  time.wMinute = 5;
  time.wSecond = 9;
  EXPECT_EQ(services->LogMessage(nullptr, "Spindler", "vorher"), E_UNEXPECTED);
  {
    CProcessingProgressDlg dialog(mdi);
    services->SetProgressDlg(&dialog);
    EXPECT_EQ(services->LogMessage(&noYear, "Spindler", "ohne Jahr"), S_OK);
    EXPECT_EQ(services->LogMessage(&time, "Spindler", "mit Zeit"), S_OK);
    EXPECT_EQ(services->LogMessage(nullptr, "Spindler", "ohne Zeit"), S_OK);
    services->SetProgressDlg(nullptr);
    EXPECT_EQ(services->LogMessage(nullptr, "Spindler", "danach"), E_UNEXPECTED);
    EXPECT_EQ(uitest::DialogDriver(dialog.GetSafeHwnd()).Items(CProcessingProgressDlg::kLog),
              (std::vector<CString>{"\tSpindler\tohne Jahr", "22:05:09\tSpindler\tmit Zeit", "\tSpindler\tohne Zeit"}));
  }
  // The catalogue's dialogs cancelled: E_FAIL and no path.
  bool saveShown = false, openShown = false;
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
    saveShown = true;
    d.Click(IDCANCEL);
  });
  uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& d) {
    openShown = true;
    d.Click(IDCANCEL);
  });
  char* chosen = nullptr;
  EXPECT_EQ(services->SaveFileDialog(mdi->GetSafeHwnd(), 2, "Spektrum", &chosen), E_FAIL);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(services->OpenPatientFileDialog(mdi->GetSafeHwnd(), 2, &chosen), E_FAIL);
  EXPECT_EQ(chosen, nullptr);
  uitest::ClearScripts();
  EXPECT_TRUE(saveShown);
  EXPECT_TRUE(openShown);
  uitest::TakeMessageBoxes();
  // Without a catalogue a file is not registered, which is no failure.
  SYSTEMTIME written{};
  written.wYear = 2024;
  written.wMonth = 5;
  written.wDay = 6;
  EXPECT_EQ(services->RegisterFile("X:\\ZoroVoz\\SPEKTRUM.SPC\\SPEKTRUM.SPC", 2, 1234.9, written), S_OK);
  EXPECT_EQ(services->Release(), 0u);
}

// ---- The progress dialog ----------------------------------------------------------------------------------

class ProcessingProgress : public testing::Test {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    parent.CreateEx(0, AfxRegisterWndClass(0), "Eltern", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0);
  }
  void TearDown() override {
    parent.DestroyWindow();
    uitest::PumpMessages();
    uitest::ClearScripts();
  }
  void Press(CProcessingProgressDlg& dialog) {
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  CWnd parent;
};

TEST_F(ProcessingProgress, LogLinesAndPercentages) {
  CProcessingProgressDlg dialog(&parent);
  ASSERT_TRUE(IsWindow(dialog.GetSafeHwnd()));
  EXPECT_FALSE(parent.IsWindowEnabled());
  const CSDateTime time(2021, 3, 4, 22, 5, 9, 0);
  dialog.AddMessage(nullptr, "Reviewer", "ohne Zeit");
  dialog.AddMessage(&time, "Spindler", "mit Zeit");
  uitest::DialogDriver d(dialog.GetSafeHwnd());
  EXPECT_EQ(d.Items(CProcessingProgressDlg::kLog),
            (std::vector<CString>{"\tReviewer\tohne Zeit", "22:05:09\tSpindler\tmit Zeit"}));
  auto* bar = dialog.GetDlgItem(CProcessingProgressDlg::kProgress);
  ASSERT_NE(bar, nullptr);
  const struct {
    UINT i, n;
    int percent;
  } cases[] = {{0, 1, 100}, {0, 200, 0}, {1, 200, 1}, {0, 0, 1} /* no count: the bar stays */, {49, 100, 50},
               {99, 100, 100}};
  for (const auto& c : cases) {
    dialog.SetProgress(c.i, c.n);
    EXPECT_EQ(static_cast<int>(bar->SendMessage(PBM_GETPOS)), c.percent) << c.i << "/" << c.n;
  }
}

TEST_F(ProcessingProgress, OnlyAWiderLineWidensTheLog) {
  CProcessingProgressDlg dialog(&parent);
  CWnd* log = dialog.GetDlgItem(CProcessingProgressDlg::kLog);
  ASSERT_NE(log, nullptr);
  auto extent = [log] { return static_cast<int>(log->SendMessage(LB_GETHORIZONTALEXTENT)); };
  CRect client;
  log->GetClientRect(&client);
  EXPECT_EQ(extent(), client.Width()) << "the log's own width to begin with";
  dialog.AddMessage(nullptr, "Reviewer", "kurz");
  EXPECT_EQ(extent(), client.Width());
  dialog.AddMessage(nullptr, "Reviewer", std::string(300, 'W').c_str());
  const int wide = extent();
  EXPECT_GT(wide, client.Width());
  dialog.AddMessage(nullptr, "Reviewer", std::string(200, 'W').c_str());
  EXPECT_EQ(extent(), wide);
  dialog.AddMessage(nullptr, "Reviewer", std::string(400, 'W').c_str());
  EXPECT_GT(extent(), wide);
}

TEST_F(ProcessingProgress, StopThenCloseAndEscapeClosesNothing) {
  CProcessingProgressDlg dialog(&parent);
  uitest::DialogDriver d(dialog.GetSafeHwnd());
  EXPECT_EQ(d.Text(IDOK), "&Stop");
  EXPECT_FALSE(dialog.IsStopped());
  dialog.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(dialog.IsStopped());
  Press(dialog);
  EXPECT_TRUE(dialog.IsStopped());
  EXPECT_EQ(d.Text(IDOK), "Close");
  EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd())) << "the first press only stops";
  EXPECT_FALSE(parent.IsWindowEnabled());
  // The run ends: the dialog waits, stopped already, until the reader closes it.
  bool waited = false;
  uitest::OnDialog(CProcessingProgressDlg::IDD, [&](uitest::DialogDriver& wait) {
    waited = wait.Text(IDOK) == "Close";
    wait.PressKey(VK_ESCAPE);
    uitest::PumpMessages();
    waited = waited && IsWindow(wait.Handle());
    wait.Click(IDOK);
  });
  dialog.WaitForClose();
  EXPECT_TRUE(waited);
  EXPECT_FALSE(IsWindow(dialog.GetSafeHwnd()));
  EXPECT_TRUE(parent.IsWindowEnabled());
  // Once the window is gone, lines and percentages go nowhere.
  dialog.AddMessage(nullptr, "Reviewer", "spaet");
  dialog.SetProgress(0, 1);
  for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected;
  for (const auto& box : uitest::TakeMessageBoxes()) ADD_FAILURE() << box.text;
}

TEST_F(ProcessingProgress, HelpButtonAndF1OpenTheTopic) {
  CProcessingProgressDlg dialog(&parent);
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_PROCESSING 166\n");
  dialog.SendMessage(WM_COMMAND, CProcessingProgressDlg::kHelp);
  EXPECT_EQ(help.Count(), 1);
  EXPECT_EQ(help.Context(), 166u);
  HELPINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(help.Count(), 2);
}

TEST_F(ProcessingProgress, DestroyedUnfinishedItGivesTheParentBack) {
  {
    CProcessingProgressDlg dialog(&parent);
    dialog.Finish();
    EXPECT_EQ(uitest::DialogDriver(dialog.GetSafeHwnd()).Text(IDOK), "Close");
  }
  EXPECT_TRUE(parent.IsWindowEnabled());
}

}  // namespace
