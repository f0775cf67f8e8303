// The peer's document and workspace commands through the dispatcher, in the program started in this process
// beside its peer: over recordings of the recording tool and workspaces of the observer's folder, which
// recording is found or opened, with which live flag, in which workspace, and where the window goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/workspace/liveplotview.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/replacefile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "noticepartner.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "workspaceimage.h"
#include "workspacetest.h"

namespace {

using shelltest::kCaption;
using shelltest::kDefaultWorkspace;

constexpr char kCannotOpen[] = "SIG Datei kann nicht ge\xF6""ffnet werden!";

// A box of the program, answered with OK: its text and whether it showed the stop icon.
struct ProgramBox {
  std::string text;
  bool stop = false;
};

// About a second a start on a loaded machine: each case starts the program beside the recorder over a
// recording of the recording tool of 60 s, with the workspaces "Nacht" and "Tag" (one cerebral function
// graph each) in the recorder's workspace folder.
class RemoteDocuments : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    observer = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Observer\\";
    first = Recording("A.SIG");
    second = (folder / "B.SIG").c_str();
    PutObserverWorkspace("Nacht", "CFM Nacht");
    PutObserverWorkspace("Tag", "CFM Tag");
    shown.clear();
    graphLists = 0;
    AnswerBoxes();
    AnswerGraphList();
  }
  void TearDown() override {
    for (const CString& u : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected " << u.GetString();
    ShellTest::TearDown();
    shelltest::EndPeerStart();
  }
  // A recording of the recording tool in the test's folder; its path.
  CString Recording(const std::string& name, int seconds = 60) {
    const std::string path = folder / name;
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--seconds", std::to_string(seconds), "--channels", "8"},
        &out, &errors);
    EXPECT_TRUE(end.exited && end.status == 0) << errors;
    return path.c_str();
  }
  // A workspace of one cerebral function graph on C3 in the recorder's folder.
  void PutObserverWorkspace(const CString& name, const char* graph) {
    auto module = workspacetest::CfmModule(graph, "C3", 4);
    workspacetest::Image image;
    image.modules = {module.get()};
    workspacetest::Place(image, {}, {0});
    const std::vector<BYTE> bytes = workspacetest::Bytes(image);
    std::string native;
    ASSERT_TRUE(platform::NativePath(observer + name + ".lpw", &native, true));
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    ASSERT_TRUE(platform::ReplaceFileContents(observer + name + ".lpw", bytes.data(), bytes.size()));
  }
  // Started as the recorder starts the program ("REG", or "ICU" for an ICU station) over the first
  // recording with no workspace; the graph list the start offers is not wanted here.
  void StartObserver(const char* mode = "REG") {
    ASSERT_TRUE(Start(CString("/O:\"") + mode + "\" /Y:\"L\" /F:\"" + first + "\" /W:\"" + observer +
                      "EMPTY\" /S:1 /L:0 /T:0 /R:800 /B:600#"));
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
    ASSERT_NE(Document(), nullptr);
  }
  // Started as the review program starts it without a recording.
  void StartReviewer() {
    ASSERT_TRUE(Start("/V /F:\"\" /W:\"C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:0 /T:0 "
                      "/R:800 /B:600#"));
  }
  // Every box of the program answered, and kept.
  void AnswerBoxes() {
    uitest::OnDialogCaption(kCaption, [this](uitest::DialogDriver& d) {
      AnswerBoxes();
      ProgramBox box{static_cast<const char*>(d.Text(101)), false};
      const auto icon = reinterpret_cast<HICON>(::SendMessage(::GetDlgItem(d.Handle(), 100), STM_GETICON, 0, 0));
      box.stop = icon && icon == ::LoadIcon(nullptr, IDI_HAND);
      shown.push_back(box);
      if (whileBox) {
        auto once = std::move(whileBox);
        whileBox = nullptr;
        once();
      }
      d.Click(KVID_OK);
    });
  }
  // The graph list editor, each time it opens, counted and left as it is.
  void AnswerGraphList() {
    uitest::OnDialog(CDlgModAddRemove::IDD, [this](uitest::DialogDriver& d) {
      AnswerGraphList();
      ++graphLists;
      if (whileList) {
        auto once = std::move(whileList);
        whileList = nullptr;
        once();
      }
      d.Click(IDOK);
    });
  }
  // Started as the recorder starts it, "Tag" applied and then "Nacht", and "Tag", which the document still
  // holds since it is not shown, deleted by the recorder after it removed the file itself; the document, or
  // null when a step failed.
  CLivePlotDoc* HoldTagWithoutItsFile() {
    StartObserver();
    CLivePlotDoc* recorders = Document();
    if (recorders == nullptr) return nullptr;
    Run("<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Tag"));
    Run("<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
    if (!recorders->IsWorkspaceOpen("Tag") || !::DeleteFile(observer + "Tag.lpw")) return nullptr;
    Run("<OBSDELETEWKSP> " + Q(observer + "Tag"));
    return recorders;
  }
  // The command through the dispatcher, then what it posted.
  void Run(const CString& text) {
    app->ExecuteRemoteCommand(text);
    uitest::PumpMessages();
  }
  // The command queued as the DDE service queues it.
  void Queue(const CString& text) {
    ASSERT_TRUE(app->QueueRemoteCommand(reinterpret_cast<const unsigned char*>(text.GetString()),
                                        static_cast<size_t>(text.GetLength()) + 1));
  }
  std::vector<CLivePlotDoc*> Documents() {
    std::vector<CLivePlotDoc*> documents;
    CDocTemplate* docTemplate = app->GetDocTemplate();
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
      documents.push_back(dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(pos)));
    return documents;
  }
  CLivePlotDoc* DocumentOf(const CString& path) {
    for (CLivePlotDoc* document : Documents())
      if (document->GetSigFilePath() == path) return document;
    return nullptr;
  }
  static CFrameWnd* FrameOf(CLivePlotDoc* document) {
    POSITION pos = document->GetFirstViewPosition();
    CView* view = pos ? document->GetNextView(pos) : nullptr;
    return view ? view->GetParentFrame() : nullptr;
  }
  static std::string Active(CLivePlotDoc* document) { return document->GetActiveWorkspaceName().GetString(); }
  // The names of the graphs of the document's active workspace.
  static std::vector<std::string> Graphs(CLivePlotDoc* document) {
    std::vector<std::string> names;
    CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
    for (int m = 0; workspace && m < workspace->GetNumModules(); ++m) {
      CString name;
      workspace->GetModule(m)->GetName(name);
      names.emplace_back(name.GetString());
    }
    return names;
  }
  WINDOWPLACEMENT Placement() {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    EXPECT_TRUE(Frame()->GetWindowPlacement(&placement));
    return placement;
  }
  static CString Q(const CString& text) { return "\"" + text + "\""; }
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
  }
  std::string Normal() { return Text(Placement().rcNormalPosition); }
  // The document's refresh on the test clock until every workspace caught up.
  void Refresh(CLivePlotDoc* document) {
    for (int step = 0; step < 200 && !CaughtUp(*document); ++step) {
      clock.Advance(100);
      uitest::PumpMessages();
      ASSERT_TRUE(uitest::PumpUntil([&] { return !document->IsCalculating(); }, 20000));
      uitest::PumpMessages();
    }
    EXPECT_TRUE(CaughtUp(*document));
  }
  bool NoMenu() { return ::GetMenu(Frame()->m_hWnd) == nullptr; }
  bool HasFile(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

  CString observer;
  CString first;
  CString second;
  std::vector<ProgramBox> shown;
  std::function<void()> whileBox;
  std::function<void()> whileList;
  int graphLists = 0;
};

// ---- Finding or opening ---------------------------------------------------------------------------------------

// About 4 s: the program starts once for each of the nine commands, which open up to three documents each.
TEST_F(RemoteDocuments, EachCommandFindsOrOpensTheRecordingWithItsLiveFlag) {
  struct Case {
    const char* command;
    std::function<CString(const CString& sig, const CString& observer)> text;
    bool liveFirst;  // the live flag set before the open: a missing file is tried again and again
    BOOL live;
    bool activates;  // an open recording's frame is activated
    bool alwaysNew;
  };
  const Case cases[] = {
      {"OBSOPENDOC", [](auto& s, auto& o) { return "<OBSOPENDOC> /Y:\"L\" /F:" + Q(s) + " /W:" + Q(o + "Nacht"); }, true,
       TRUE, true, false},
      {"OBSOPENDOCR", [](auto& s, auto& o) { return "<OBSOPENDOCR> /O:\"REG\" /F:" + Q(s) + " /W:" + Q(o + "Nacht"); },
       false, TRUE, true, true},
      {"OBSDOCCHANGE", [](auto& s, auto& o) { return "<OBSDOCCHANGE> /Y:\"L\" /F:" + Q(s) + " /W:" + Q(o + "Nacht"); },
       false, TRUE, true, false},
      {"OBSSHOW", [](auto& s, auto& o) { return "<OBSSHOW> " + Q(s) + " " + Q(o + "Nacht") + " 0,600,800,1000"; }, false,
       TRUE, true, false},
      {"OBSAPPLYWKSP", [](auto& s, auto& o) { return "<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(s) + " /W:" + Q(o + "Nacht"); },
       false, TRUE, true, false},
      {"REVOPENDOC", [](auto& s, auto&) { return "<REVOPENDOC> \"EMPTY\" " + Q(s); }, false, FALSE, true, false},
      {"REVDOCCHANGE", [](auto& s, auto&) { return "<REVDOCCHANGE> \"EMPTY\" " + Q(s); }, false, FALSE, true, false},
      {"REVSHOW", [](auto& s, auto& o) { return "<REVSHOW> " + Q(s) + " " + Q(o + "EMPTY") + " 0,600,800,1000"; }, false,
       FALSE, true, false},
      {"REVAPPLYWKSP", [](auto& s, auto&) { return "<REVAPPLYWKSP> \"EMPTY\" " + Q(s); }, false, FALSE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    StartObserver();
    CLivePlotDoc* recorders = Document();
    second = (folder / (std::string(c.command) + ".SIG")).c_str();
    // A recording that cannot be opened: the message without an owner, no document, no entry in the list.
    const ULONGLONG before = ::GetTickCount64();
    Run(c.text(second, observer));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, kCannotOpen);
    EXPECT_TRUE(shown[0].stop);
    const ULONGLONG waited = ::GetTickCount64() - before;
    if (c.liveFirst) {
      EXPECT_GE(waited, 1000u);
    } else {
      EXPECT_EQ(waited, 0u);
    }
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(app->IsRecordingOpen(second));
    // Once the file is there, the same command opens it in a new document, its frame the active one.
    Recording(std::string(c.command) + ".SIG");
    shown.clear();
    Run(c.text(second, observer));
    ASSERT_EQ(Documents().size(), 2u);
    CLivePlotDoc* made = DocumentOf(second);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IsLiveMode(), c.live);
    EXPECT_EQ(app->GetActiveDocument(), made);
    EXPECT_TRUE(app->IsRecordingOpen(second));
    // The open recording again, while the recorder's is active: found, not opened twice.
    Frame()->MDIActivate(FrameOf(recorders));
    Run(c.text(second, observer));
    EXPECT_EQ(Documents().size(), c.alwaysNew ? 3u : 2u);
    if (c.activates) {
      EXPECT_NE(app->GetActiveDocument(), recorders);
    }
  }
}

// ---- The observer's documents ---------------------------------------------------------------------------------

TEST_F(RemoteDocuments, TheRecordersDocumentCommandsFollowItsRecordingsAndKeepTheMenuOff) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  // The open recording gets the workspace; no second document.
  Run("<OBSOPENDOC> /Y:\"L\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  EXPECT_EQ(Documents().size(), 1u);
  EXPECT_EQ(Active(recorders), "Nacht");
  EXPECT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Nacht"});
  EXPECT_EQ(app->GetCurrentDocument(), recorders);
  EXPECT_TRUE(NoMenu());

  // A new recording without a workspace, for another station: no workspace at all, and every frame hidden.
  const CString other = Recording("B.SIG");
  Run("<OBSDOCCHANGE> /Y:\"X\" /F:" + Q(other) + " /W:" + Q(observer + "EMPTY"));
  CLivePlotDoc* changed = DocumentOf(other);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->GetNumWorkspaces(), 0);
  EXPECT_FALSE(changed->IsIcuMode());
  EXPECT_TRUE(changed->IsLiveMode());
  EXPECT_EQ(changed->GetWorkspaceFolder(), observer);
  EXPECT_TRUE(CLivePlotApp::IsWorkspaceHidden());
  EXPECT_FALSE(FrameOf(recorders)->IsWindowVisible());
  EXPECT_FALSE(FrameOf(changed)->IsWindowVisible());
  EXPECT_EQ(app->GetCurrentDocument(), changed);
  EXPECT_TRUE(NoMenu());

  // Back to the first, whose workspace has graphs: the frames come back and it is the active one.
  Run("<OBSDOCCHANGE> /Y:\"L\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  EXPECT_FALSE(CLivePlotApp::IsWorkspaceHidden());
  EXPECT_TRUE(FrameOf(recorders)->IsWindowVisible());
  EXPECT_EQ(app->GetActiveDocument(), recorders);
  EXPECT_EQ(app->GetCurrentDocument(), recorders);
  EXPECT_TRUE(NoMenu());

  // To a recording that shows the standard workspace: the frames go again.
  Run("<OBSOPENDOC> /Y:\"L\" /F:" + Q(other) + " /W:" + Q(observer + "EMPTY"));
  EXPECT_EQ(Active(changed), kDefaultWorkspace);
  Run("<OBSDOCCHANGE> /Y:\"L\" /F:" + Q(other) + " /W:" + Q(observer + "EMPTY"));
  EXPECT_TRUE(CLivePlotApp::IsWorkspaceHidden());
  EXPECT_FALSE(FrameOf(recorders)->IsWindowVisible());
  EXPECT_TRUE(NoMenu());
  // Frames hidden by the change leave the main window shown: the show-state guard lets the next one through.
  Run("<OBSDOCCHANGE> /Y:\"L\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  EXPECT_EQ(app->GetActiveDocument(), recorders);

  // The recording closed: its workspace kept as the restart workspace, the next child's document current.
  Run("<OBSCLOSEDOC> " + Q(first));
  EXPECT_EQ(DocumentOf(first), nullptr);
  EXPECT_FALSE(app->IsRecordingOpen(first));
  EXPECT_TRUE(HasFile(observer + "RestartWorkspace.lpw"));
  EXPECT_EQ(app->GetCurrentDocument(), changed);
  EXPECT_TRUE(NoMenu());
  // A recording no document shows closes nothing.
  Run("<OBSCLOSEDOC> " + Q(first));
  EXPECT_EQ(Documents().size(), 1u);

  // The restart brings the same graphs back under the restart name, in a document of its own.
  Run("<OBSOPENDOCR> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  CLivePlotDoc* restarted = DocumentOf(first);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(Active(restarted), "RestartWorkspace");
  EXPECT_EQ(Graphs(restarted), std::vector<std::string>{"CFM Nacht"});
  EXPECT_TRUE(restarted->IsLiveMode());
  EXPECT_TRUE(restarted->IsIcuMode());
  EXPECT_EQ(app->GetCurrentDocument(), restarted);
  EXPECT_TRUE(NoMenu());
  EXPECT_TRUE(shown.empty());

  // The cursor: the recorder's date-time 20 s after the start, and the review program's end of the data, once
  // the graphs hold the trends.
  Refresh(restarted);
  CLPWorkspace* workspace = restarted->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  workspace->SetTool(1);
  const double start = restarted->GetSigFileManager()->GetStartTime().GetValue();
  CString text;
  text.Format("<OBSMOVECURSOR> %f", start + 20);
  Run(text);
  EXPECT_DOUBLE_EQ(workspace->GetCursor(), 20);
  Run("<REVMOVECURSOR> 3.16224e7");
  EXPECT_GT(workspace->GetCursor(), 55);
  text.Format("<REVMOVECURSOR> %f", start + 7);
  Run(text);
  EXPECT_DOUBLE_EQ(workspace->GetCursor(), 7);

  // Hidden for the recorder: the alarm states it reads are withdrawn first, and the recorder is told where
  // the window lay.
  WritePrivateProfileString("Graph Alarms", "States", "1", CLivePlotApp::GetProfilePath());
  shelltest::NoticePartner partner(folder / "partner.log");
  partner.Link(&clock);
  const RECT normal = Placement().rcNormalPosition;
  CString notice;
  notice.Format("<LPCLOSE> %f,%f#", static_cast<double>(normal.bottom), static_cast<double>(normal.right));
  Run("<OBSHIDE>");
  EXPECT_EQ(partner.Received(), std::vector<std::string>{notice.GetString()});
  char states[16] = {};
  GetPrivateProfileString("Graph Alarms", "States", "(none)", states, sizeof states, CLivePlotApp::GetProfilePath());
  EXPECT_STREQ(states, "(none)");
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(RemoteDocuments, AnIcuStationWithoutItsCopyOfTheWorkspaceIsHiddenAndAppliesNothing) {
  StartObserver("ICU");
  ASSERT_TRUE(Frame()->IsWindowVisible());
  // The station's document keeps its copy while its /Y: flag is set: the recorder's start made one.
  ASSERT_TRUE(::DeleteFile(observer + "ICULocalWksp.lpw"));
  Run("<OBSOPENDOC> /Y:\"X\" /F:" + Q(first) + " /W:" + Q(observer + "ICULocalWksp"));
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_EQ(Active(Document()), kDefaultWorkspace);
  EXPECT_TRUE(CMainFrame::IsICUView());
  EXPECT_FALSE(Document()->IsIcuMode());
  // With the copy there, it is applied.
  PutObserverWorkspace("ICULocalWksp", "CFM Kopie");
  Run("<OBSOPENDOC> /Y:\"X\" /F:" + Q(first) + " /W:" + Q(observer + "ICULocalWksp"));
  EXPECT_EQ(Active(Document()), "ICULocalWksp");
  EXPECT_EQ(Graphs(Document()), std::vector<std::string>{"CFM Kopie"});
}

// ---- Showing ---------------------------------------------------------------------------------------------------

TEST_F(RemoteDocuments, ShowingPutsTheWindowBesideThePeerWithAFreshGraphList) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  Run("<OBSOPENDOC> /Y:\"L\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  CLivePlotApp::SetWorkspaceHidden(TRUE);
  Run("<OBSSHOW> " + Q(first) + " " + Q(observer + "EMPTY") + " 10,600,810,1000");
  EXPECT_EQ(Active(recorders), "onlinetemp");
  EXPECT_TRUE(Graphs(recorders).empty());
  EXPECT_FALSE(CLivePlotApp::IsWorkspaceHidden());
  WINDOWPLACEMENT placement = Placement();
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(Text(placement.rcNormalPosition), "10,600,810,1000");
  EXPECT_EQ(Frame()->GetLayoutFlag(), 1);
  EXPECT_EQ(graphLists, 1);
  EXPECT_EQ(app->GetCurrentDocument(), recorders);

  // The review program's show: a new recording in the empty standard workspace; the current document stays.
  const CString other = Recording("B.SIG");
  Run("<REVSHOW> " + Q(other) + " " + Q("C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY") + " 0,500,700,900");
  CLivePlotDoc* shownDocument = DocumentOf(other);
  ASSERT_NE(shownDocument, nullptr);
  EXPECT_FALSE(shownDocument->IsLiveMode());
  EXPECT_EQ(Active(shownDocument), kDefaultWorkspace);
  EXPECT_TRUE(Graphs(shownDocument).empty());
  placement = Placement();
  EXPECT_EQ(Text(placement.rcNormalPosition), "0,500,700,900");
  EXPECT_EQ(graphLists, 2);
  EXPECT_EQ(app->GetCurrentDocument(), recorders);

  // In the ICU view the recorder's show offers no graph list.
  CMainFrame::SetICUViewForTesting(TRUE);
  Run("<OBSSHOW> " + Q(first) + " " + Q(observer + "EMPTY") + " 10,600,810,1000");
  EXPECT_EQ(graphLists, 2);
}

TEST_F(RemoteDocuments, ASecondShowOrReportWhileTheFirstWaitsInItsMessageIsIgnored) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  const CString missing = (folder / "FEHLT.SIG").c_str();
  whileBox = [&] {
    Queue("<OBSSHOW> " + Q(first) + " " + Q(observer + "EMPTY") + " 10,600,810,1000");
    uitest::PumpMessages();
  };
  Queue("<OBSSHOW> " + Q(missing) + " " + Q(observer + "EMPTY") + " 10,600,810,1000");
  uitest::PumpMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kCannotOpen);
  EXPECT_TRUE(app->GetCommandQueue().empty());
  EXPECT_EQ(Active(recorders), kDefaultWorkspace);
  EXPECT_EQ(graphLists, 0);
  // The flag is down again: the next one runs.
  Queue("<OBSSHOW> " + Q(first) + " " + Q(observer + "EMPTY") + " 10,600,810,1000");
  uitest::PumpMessages();
  EXPECT_EQ(Active(recorders), "onlinetemp");

  // The report of a recording that the catalogue does not know ends in the document's message: one.
  int reports = 0;
  std::function<void()> report = [&] {
    uitest::OnDialogCaption(app->m_pszAppName, [&](uitest::DialogDriver& d) {
      report();
      ++reports;
      Queue("<REVCREATEREPORT>");
      uitest::PumpMessages();
      d.Click(IDOK);
    });
  };
  report();
  Queue("<REVCREATEREPORT>");
  uitest::PumpMessages();
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(app->GetCommandQueue().empty());
  EXPECT_FALSE(app->IsCommandBusy("REVCREATEREPORT"));
}

// ---- The reviewer's documents ---------------------------------------------------------------------------------

TEST_F(RemoteDocuments, TheReviewProgramsCommandsWorkOnTheActiveDocumentAndLeaveTheCurrentOne) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  // The reviewer's workspaces lie in the user folder's reviewer folder.
  PutWorkspace("Befund", {workspacetest::CfmModule("CFM Befund", "C3", 4).get()});
  const CString reviewer = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\";
  std::string from, to;
  ASSERT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Befund.lpw", &from));
  ASSERT_TRUE(platform::NativePath(reviewer + "Befund.lpw", &to, true));
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to);

  const CString other = Recording("B.SIG");
  Run("<REVOPENDOC> " + other);
  EXPECT_EQ(Documents().size(), 1u);
  Run("<REVOPENDOC> " + Q("C:\\TEMPLATE\\Befund") + " " + Q(other));
  CLivePlotDoc* reviewed = DocumentOf(other);
  ASSERT_NE(reviewed, nullptr);
  EXPECT_EQ(Active(reviewed), "Befund");
  EXPECT_FALSE(reviewed->IsLiveMode());
  EXPECT_EQ(app->GetCurrentDocument(), recorders);

  // The same workspace again changes nothing: the standard workspace with a graph keeps it.
  Run("<REVDOCCHANGE> \"EMPTY\" " + Q(other));
  EXPECT_EQ(Active(reviewed), kDefaultWorkspace);
  reviewed->GetActiveWorkspace()->AddModule(workspacetest::CfmModule("CFM Hand", "C3", 4).release());
  Run("<REVDOCCHANGE> \"EMPTY\" " + Q(other));
  EXPECT_EQ(Graphs(reviewed), std::vector<std::string>{"CFM Hand"});
  EXPECT_EQ(app->GetActiveDocument(), reviewed);

  // A new recording: its named workspace, the standard one when that cannot be read, and the automatic
  // refresh when the profile asks for it.
  WritePrivateProfileString("Auto Refresh", "Is Checked", "1", CLivePlotApp::GetProfilePath());
  WritePrivateProfileString("Auto Refresh", "Interval", "2", CLivePlotApp::GetProfilePath());
  const CString third = Recording("C.SIG");
  Run("<REVDOCCHANGE> " + Q("C:\\TEMPLATE\\Befund") + " " + Q(third));
  CLivePlotDoc* changed = DocumentOf(third);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(Active(changed), "Befund");
  EXPECT_TRUE(changed->GetFirstView()->KillTimer(CLivePlotDoc::kAutoRefreshTimer));
  WritePrivateProfileString("Auto Refresh", "Is Checked", "0", CLivePlotApp::GetProfilePath());
  const CString fourth = Recording("D.SIG");
  Run("<REVDOCCHANGE> " + Q("C:\\TEMPLATE\\Fehlt") + " " + Q(fourth));
  ASSERT_NE(DocumentOf(fourth), nullptr);
  EXPECT_EQ(Active(DocumentOf(fourth)), kDefaultWorkspace);
  EXPECT_FALSE(DocumentOf(fourth)->GetFirstView()->KillTimer(CLivePlotDoc::kAutoRefreshTimer));
  shown.clear();
  // A name alone that is not "EMPTY" names no file: the standard workspace, without a message.
  const CString fifth = Recording("E.SIG");
  Run("<REVDOCCHANGE> \"Befund\" " + Q(fifth));
  ASSERT_NE(DocumentOf(fifth), nullptr);
  EXPECT_EQ(Active(DocumentOf(fifth)), kDefaultWorkspace);
  EXPECT_TRUE(shown.empty());

  // Closing a recording that is not the active one closes that one.
  ASSERT_EQ(app->GetActiveDocument(), DocumentOf(fifth));
  Run("<REVCLOSEDOC> " + Q(other));
  EXPECT_EQ(DocumentOf(other), nullptr);
  EXPECT_FALSE(app->IsRecordingOpen(other));
  EXPECT_EQ(app->GetActiveDocument(), DocumentOf(fifth));
  EXPECT_EQ(app->GetCurrentDocument(), recorders);
  // The review program hides the window.
  Run("<REVHIDE>");
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(RemoteDocuments, TheReviewersStartOnAWorkspaceWithoutAFileShowsTheStandardOneAndOffersNoGraphList) {
  ASSERT_TRUE(Start("/V /F:" + Q(first) + " /W:" + Q("C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\glancer") +
                    " /H:1 /S:1 /L:0 /T:648 /R:1920 /B:1050#"));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Active(Document()), kDefaultWorkspace);
  uitest::PumpMessages();
  EXPECT_EQ(graphLists, 0);
  EXPECT_TRUE(shown.empty());
}

// ---- The workspace commands -----------------------------------------------------------------------------------

TEST_F(RemoteDocuments, TheRecordersApplyShowsTheWorkspaceAndPlacesTheWindowAsItSays) {
  platform::ui::SetScreen(1920, 1080, 96);
  StartObserver();
  CLivePlotDoc* recorders = Document();
  const WINDOWPLACEMENT before = Placement();
  // Without a placement: the workspace, every frame maximised, the window where it was, the beside layout.
  Frame()->SetLayoutFlag(0);
  Run("<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Tag"));
  EXPECT_EQ(Active(recorders), "Tag");
  EXPECT_TRUE(FrameOf(recorders)->IsZoomed());
  EXPECT_EQ(Normal(), Text(before.rcNormalPosition));
  EXPECT_EQ(Frame()->GetLayoutFlag(), 1);
  EXPECT_TRUE(NoMenu());
  // With one: the workspace, and the window above the peer where the text says.
  Run("<OBSAPPLYWKSP> /O:\"REG\" /H:0 /S:1 /L:0 /T:648 /R:1920 /B:1050 /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  EXPECT_EQ(Active(recorders), "Nacht");
  EXPECT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Nacht"});
  EXPECT_EQ(Normal(), "0,648,1920,1050");
  EXPECT_EQ(Frame()->GetLayoutFlag(), 0);
  EXPECT_TRUE(Frame()->IsStripped());
  EXPECT_TRUE(Frame()->IsWindowVisible());
  // "EMPTY" hides the window and places nothing, whatever placement comes with it.
  Run("<OBSAPPLYWKSP> /O:\"REG\" /H:1 /S:1 /L:5 /T:6 /R:700 /B:500 /F:" + Q(first) + " /W:" + Q(observer + "EMPTY"));
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_NE(Normal(), "5,6,700,500");
  EXPECT_EQ(Frame()->GetLayoutFlag(), 0);
  EXPECT_EQ(app->GetCurrentDocument(), recorders);
}

TEST_F(RemoteDocuments, TheReviewersApplyHasTwoHalvesThatDoNotTouchEachOther) {
  platform::ui::SetScreen(1920, 1080, 96);
  StartReviewer();
  // Only the placement: the window above the peer, no document.
  Run("<REVAPPLYWKSP> /H:0 /S:1 /L:0 /T:648 /R:1920 /B:1050#");
  EXPECT_EQ(Normal(), "0,648,1920,1050");
  EXPECT_EQ(Frame()->GetLayoutFlag(), 0);
  EXPECT_TRUE(Frame()->IsStripped());
  EXPECT_TRUE(Documents().empty());
  // No recording and no workspace: hidden, nothing else.
  Run("<REVAPPLYWKSP> \"EMPTY\" \"\" /H:1 /S:1 /L:1 /T:2 /R:3 /B:4#");
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_NE(Normal(), "1,2,3,4");
  EXPECT_EQ(Frame()->GetLayoutFlag(), 0);
  EXPECT_TRUE(Documents().empty());
  EXPECT_TRUE(shown.empty());
  // Only the two values: the recording in the workspace, the window where it was.
  Run("<REVAPPLYWKSP> /H:0 /S:1 /L:0 /T:648 /R:1920 /B:1050#");
  PutWorkspace("Befund", {workspacetest::CfmModule("CFM Befund", "C3", 4).get()});
  std::string from, to;
  ASSERT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Befund.lpw", &from));
  ASSERT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\Befund.lpw", &to, true));
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to);
  Run("<REVAPPLYWKSP> " + Q("C:\\TEMPLATE\\Befund") + " " + Q(first));
  ASSERT_NE(DocumentOf(first), nullptr);
  EXPECT_EQ(Active(DocumentOf(first)), "Befund");
  EXPECT_EQ(Normal(), "0,648,1920,1050");
  EXPECT_EQ(app->GetCurrentDocument(), nullptr);
}

TEST_F(RemoteDocuments, SavingDeletingRenamingAndClosingWorkspaces) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  Run("<OBSOPENDOC> /Y:\"L\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht"));
  // The save waits while a dialog of the program is open, which stays open; it saves once the dialog ends.
  bool savedWhileOpen = true, stillOpen = false;
  whileList = [&] {
    Queue("<OBSSAVEWKSP> " + Q(observer + "Abend"));
    uitest::PumpMessages();
    savedWhileOpen = HasFile(observer + "Abend.lpw");
    stillOpen = CLivePlotApp::GetOpenDialog() != nullptr;
  };
  CDlgModAddRemove editor(Frame(), recorders->GetActiveWorkspace(), 0, 0, first, recorders->GetSigFileManager(),
                          recorders->GetGraphListFolder());
  editor.DoModal();
  EXPECT_FALSE(savedWhileOpen);
  EXPECT_TRUE(stillOpen);
  clock.Advance(50);
  uitest::PumpMessages();
  EXPECT_TRUE(HasFile(observer + "Abend.lpw"));
  EXPECT_EQ(Active(recorders), "Abend");
  EXPECT_TRUE(app->GetCommandQueue().empty());

  // A rename leaves the window as it is; a delete hides it, also when the document refuses it.
  Run("<OBSRENAMEWKSP> " + Q(observer + "Abend") + " " + Q(observer + "Morgen"));
  EXPECT_EQ(Active(recorders), "Morgen");
  EXPECT_TRUE(Frame()->IsWindowVisible());
  Run("<OBSDELETEWKSP> " + Q(observer + "EMPTY"));
  Run("<REVDELETEWKSP> \"EMPTY\"");
  EXPECT_EQ(Active(recorders), "Morgen");
  EXPECT_FALSE(Frame()->IsWindowVisible());
  Frame()->ShowWindow(SW_SHOW);
  Run("<OBSDELETEWKSP> " + Q(observer + "Morgen"));
  EXPECT_EQ(Active(recorders), kDefaultWorkspace);
  EXPECT_FALSE(Frame()->IsWindowVisible());
  Frame()->ShowWindow(SW_SHOW);

  // Closing the recorder's workspaces: as many of the names as its count says (the lists sorted).
  struct Case {
    const char* text;
    std::vector<std::string> left;
    std::vector<CString> names;
  };
  const Case cases[] = {
      {" 2,Nacht,Tag", {kDefaultWorkspace}, {"Nacht", "Tag"}},
      {" 3,Nacht", {kDefaultWorkspace, "Tag"}, {"Nacht"}},
      {" 0,Nacht", {"Nacht", kDefaultWorkspace, "Tag"}, {}},
      {" -1,Nacht", {"Nacht", kDefaultWorkspace, "Tag"}, {}},
      {" 2", {"Nacht", kDefaultWorkspace, "Tag"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const char* name : {"Nacht", "Tag"}) {
      if (!recorders->IsWorkspaceOpen(name)) {
        ASSERT_TRUE(recorders->OpenWorkspace(name));
      }
    }
    recorders->ActivateWorkspace(kDefaultWorkspace);
    Run(CString("<OBSCLOSEWKSPS>") + c.text);
    std::vector<std::string> left;
    for (int w = 0; w < recorders->GetNumWorkspaces(); ++w) left.emplace_back(recorders->GetWorkspace(w)->GetName());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(app->GetWorkspaceNames(), c.names);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

// The recorder closes the workspaces it changed so that the next apply reads their files again; the one
// shown is among them.
TEST_F(RemoteDocuments, ClosingTheShownWorkspaceLetsTheNextApplyReadItsFileAgain) {
  StartObserver();
  CLivePlotDoc* recorders = Document();
  const CString apply = "<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Nacht");
  Run(apply);
  ASSERT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Nacht"});
  Run("<OBSCLOSEWKSPS> 1,Nacht");
  EXPECT_EQ(recorders->GetActiveWorkspace(), nullptr);
  PutObserverWorkspace("Nacht", "CFM Neu");
  Run(apply);
  EXPECT_EQ(Active(recorders), "Nacht");
  EXPECT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Neu"});
  EXPECT_TRUE(Frame()->IsWindowVisible());
  EXPECT_TRUE(asserts.Units().empty());
}

// The recorder deleted "Tag", which the document still holds since it was not shown, and gives the shown
// "Nacht" its name: the commands that follow act on the workspace shown under that name.
TEST_F(RemoteDocuments, RenamingTheShownWorkspaceOntoTheNameOfOneStillHeldKeepsTheShownOneActive) {
  CLivePlotDoc* recorders = HoldTagWithoutItsFile();
  ASSERT_NE(recorders, nullptr);
  Frame()->ShowWindow(SW_SHOW);
  Run("<OBSRENAMEWKSP> " + Q(observer + "Nacht") + " " + Q(observer + "Tag"));
  EXPECT_EQ(Active(recorders), "Tag");
  EXPECT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Nacht"});
  std::vector<std::string> held;
  for (int w = 0; w < recorders->GetNumWorkspaces(); ++w) held.emplace_back(recorders->GetWorkspace(w)->GetName());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{kDefaultWorkspace, "Tag"}));
  EXPECT_TRUE(HasFile(observer + "Tag.lpw"));
  EXPECT_FALSE(HasFile(observer + "Nacht.lpw"));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(asserts.Units().empty());
}

// The recorder removed the file of "Tag", which the document still holds since it was not shown, before it
// told the delete; its user then builds a new "Tag" (in the workspace of a show, or in the default one) and
// the recorder saves it and shows it.
TEST_F(RemoteDocuments, ASaveUnderTheNameOfAHeldWorkspaceWhoseFileThePeerRemovedSavesAndShowsTheNewOne) {
  const struct Case {
    const char* name;
    const char* prepare;
  } cases[] = {{"show", "<OBSSHOW> \"%s\"  \"%sEMPTY\" 0,0,800,600"},
               {"default", "<OBSAPPLYWKSP> /O:\"REG\" /F:\"%s\" /W:\"%sEMPTY\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CLivePlotDoc* recorders = HoldTagWithoutItsFile();
    ASSERT_NE(recorders, nullptr);
    CString prepare;
    prepare.Format(c.prepare, first.GetString(), observer.GetString());
    Run(prepare);
    CLPWorkspace* built = recorders->GetActiveWorkspace();
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->GetNumModules(), 0);
    built->AddModule(workspacetest::CfmModule("CFM Neu", "C3", 4).release());
    built->SetModified(TRUE);
    Run("<OBSSAVEWKSP> " + Q(observer + "Tag"));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(HasFile(observer + "Tag.lpw"));
    EXPECT_EQ(recorders->GetActiveWorkspace(), built);
    Frame()->ShowWindow(SW_SHOW);
    Run("<OBSAPPLYWKSP> /O:\"REG\" /F:" + Q(first) + " /W:" + Q(observer + "Tag"));
    EXPECT_EQ(Active(recorders), "Tag");
    EXPECT_EQ(Graphs(recorders), std::vector<std::string>{"CFM Neu"});
    EXPECT_TRUE(asserts.Units().empty());
  }
}

}  // namespace
