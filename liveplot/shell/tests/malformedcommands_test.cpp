// Every command name of the peers with argument texts that lack the parts its handler reads, through the
// queue and the dispatcher of the program started in this process beside its peer: the program runs on, and
// nothing changes but what the name does whatever its text says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "frametest.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/shell/remotecommand.h"
#include "noticepartner.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "workspacetest.h"

namespace {

// What a name's handler reads of its argument text.
enum class Reads {
  // Parts (quoted values, switches, comma fields, a placement chain): a text without them changes nothing.
  kParts,
  // Nothing, or a number that any text reads as (atoi, atof), or a step that runs before its parts are read
  // (the tiles switch the layout whatever placement follows): every text does what the empty one does.
  kAnyText,
};

struct Name {
  const char* name;
  Reads reads;
};

// The 45 names, each run in the mode of its own peer (OBS beside the recorder, REV beside the review program).
const Name kNames[] = {
    {"OBSPLACEMENT", Reads::kParts},     {"OBSMOVE", Reads::kParts},
    {"OBSTILEHORZ", Reads::kAnyText},    {"OBSTILEVERT", Reads::kAnyText},
    {"OBSMAXIMIZE", Reads::kAnyText},    {"OBSRESTORE", Reads::kAnyText},
    {"OBSMINIMIZE", Reads::kAnyText},    {"OBSCLOSE", Reads::kAnyText},
    {"OBSACTIVATE", Reads::kAnyText},    {"OBSSAVEWKSP", Reads::kParts},
    {"OBSAPPLYWKSP", Reads::kParts},     {"OBSDELETEWKSP", Reads::kParts},
    {"OBSRENAMEWKSP", Reads::kParts},    {"OBSDOCCHANGE", Reads::kParts},
    {"OBSOPENDOC", Reads::kParts},       {"OBSOPENDOCR", Reads::kParts},
    {"OBSCLOSEDOC", Reads::kParts},      {"OBSMOVECURSOR", Reads::kAnyText},
    {"OBSSHOW", Reads::kParts},          {"OBSHIDE", Reads::kAnyText},
    {"OBSCLOSEWKSPS", Reads::kParts},    {"OBSICUCHANGEMODE", Reads::kParts},
    {"OBSICUVIEW", Reads::kAnyText},     {"OBSICUSENDWKSP", Reads::kAnyText},
    {"OBSICURECEIVEWKSP", Reads::kAnyText},
    {"REVPLACEMENT", Reads::kParts},     {"REVMOVE", Reads::kParts},
    {"REVTILEHORZ", Reads::kAnyText},    {"REVTILEVERT", Reads::kAnyText},
    {"REVMAXIMIZE", Reads::kAnyText},    {"REVRESTORE", Reads::kAnyText},
    {"REVMINIMIZE", Reads::kAnyText},    {"REVCLOSE", Reads::kAnyText},
    {"REVACTIVATE", Reads::kAnyText},    {"REVSAVEWKSP", Reads::kParts},
    {"REVAPPLYWKSP", Reads::kParts},     {"REVDELETEWKSP", Reads::kParts},
    {"REVRENAMEWKSP", Reads::kParts},    {"REVDOCCHANGE", Reads::kParts},
    {"REVOPENDOC", Reads::kParts},       {"REVCLOSEDOC", Reads::kParts},
    {"REVMOVECURSOR", Reads::kAnyText},  {"REVCREATEREPORT", Reads::kAnyText},
    {"REVSHOW", Reads::kParts},          {"REVHIDE", Reads::kAnyText},
};

// What the program shows and holds, and what it did towards the outside, as far as a command can change it.
struct State {
  std::string frame;
  std::string modes;
  std::vector<std::string> documents;
  std::map<std::string, std::string> files;
  int boxes = 0;
  int graphLists = 0;
  int closes = 0;
  // Modal dialogs that nobody expected (each ended by the test driver).
  std::vector<std::string> dialogs;
  size_t notices = 0;
  bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s) {
  out << "frame " << s.frame << "\nmodes " << s.modes << "\n";
  for (const std::string& d : s.documents) out << "document " << d << "\n";
  for (const auto& [path, bytes] : s.files) out << "file " << path << " (" << bytes.size() << " bytes)\n";
  return out << "boxes " << s.boxes << ", graph lists " << s.graphLists << ", closes posted " << s.closes
             << ", notices " << s.notices << ", other dialogs " << testing::PrintToString(s.dialogs);
}

// About 3 s, up to 15 s in the sanitizer build: the program starts twice (and again after a command that changed
// it) and runs some 250 commands, each with its messages, and compares every workspace file after each.
class MalformedCommands : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    uitest::OnDialogCaption(shelltest::kCaption, [this](uitest::DialogDriver& d) { AnswerBox(d); });
    uitest::OnDialog(CDlgModAddRemove::IDD, [this](uitest::DialogDriver& d) { AnswerGraphList(d); });
  }
  void TearDown() override {
    partner.reset();
    ShellTest::TearDown();
    shelltest::EndPeerStart();
  }
  void AnswerBox(uitest::DialogDriver& d) {
    uitest::OnDialogCaption(shelltest::kCaption, [this](uitest::DialogDriver& next) { AnswerBox(next); });
    ++boxCount;
    d.Click(KVID_OK);
  }
  void AnswerGraphList(uitest::DialogDriver& d) {
    uitest::OnDialog(CDlgModAddRemove::IDD, [this](uitest::DialogDriver& next) { AnswerGraphList(next); });
    ++graphListCount;
    d.Click(IDCANCEL);
  }
  CString Folder(const char* kind) { return CString(KvtGetUserPath()) + "LivePlot\\Workspace\\" + kind + "\\"; }
  // A workspace of one cerebral function graph in the folder (the fixture writes it into the independent
  // folder, where the observer finds it; the reviewer's is a copy in the reviewer's folder).
  void PutGraphWorkspace(const CString& name, bool observer) {
    PutWorkspace(name, {workspacetest::CfmModule("CFM " + name, "C3", 4).get()});
    if (observer) return;
    std::string from, to;
    ASSERT_TRUE(platform::NativePath(Folder("Independent") + name + ".lpw", &from));
    ASSERT_TRUE(platform::NativePath(Folder("Reviewer") + name + ".lpw", &to, true));
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }
  // The peer's start over a recording of the recording tool in the workspace "Nacht" of its folder, the
  // program's notices going to the DDE partner.
  void StartBeside(bool observer) {
    const std::string path = folder / (observer ? "OBS.SIG" : "REV.SIG");
    std::string out, errors;
    const testsupport::ChildEnd made = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--seconds", "60", "--channels", "8"}, &out, &errors);
    ASSERT_TRUE(made.exited && made.status == 0) << errors;
    sig = path.c_str();
    workspace = Folder(observer ? "Independent" : "Reviewer") + "Nacht";
    PutGraphWorkspace("Nacht", observer);
    PutGraphWorkspace("Tag", observer);
    const CString line = observer ? "/O:\"ICU\" /Y:\"L\" /F:\"" + sig + "\" /W:\"" + workspace +
                                        "\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#"
                                  : "/V /F:\"" + sig + "\" /W:\"C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\Nacht\"" +
                                        " /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#";
    ASSERT_TRUE(Start(line));
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
    ASSERT_NE(Document(), nullptr);
    ASSERT_EQ(Document()->GetActiveWorkspaceName(), "Nacht");
    uitest::PumpMessages();
    // The notices go to the partner in place of the peer the start looked for: the start's own service ends
    // here, so that no program the process's other tests start reaches it under the service's name.
    KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
    CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
    partner = std::make_unique<shelltest::NoticePartner>(folder / (observer ? "obs-partner.log" : "rev-partner.log"));
    partner->Link(&clock);
  }

  void Restart(bool observer) {
    TearDown();
    SetUp();
    StartBeside(observer);
  }

  // The argument texts that lack what the handlers read: nothing at all; a quote that is not closed (the
  // recording's own path behind it, and the workspace's); "/L:" without " /T:" after a layout and a show
  // state; a comma field of 50 characters; a text that ends before its fields and their "#".
  std::vector<CString> Malformed() const {
    return {"",
            " /F:\"" + sig,
            " \"" + workspace,
            " /H:1 /S:1 /L:10 /R:700 /B:500#",
            " " + CString(std::string(50, '7').c_str()) + ",20,30,40,50,60,70,a,b,c#",
            " 10"};
  }

  // The command queued as the DDE service queues it and run from the queue; a close it posts to the main
  // window is counted and kept from the frame.
  void Send(const CString& text) {
    ASSERT_TRUE(app->QueueRemoteCommand(reinterpret_cast<const unsigned char*>(text.GetString()),
                                        static_cast<size_t>(text.GetLength()) + 1));
    const HWND main = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    ASSERT_NE(main, nullptr);
    MSG msg = {};
    while (::PeekMessage(&msg, main, CMainFrame::kRemoteCommand, CMainFrame::kRemoteCommand, PM_REMOVE))
      ::DispatchMessage(&msg);
    while (::PeekMessage(&msg, main, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++closeCount;
    uitest::PumpMessages();
    while (::PeekMessage(&msg, main, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++closeCount;
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) dialogs.emplace_back(caption.GetString());
  }

  State Now() {
    State s;
    CMainFrame* frame = Frame();
    if (frame && ::IsWindow(frame->m_hWnd)) {
      WINDOWPLACEMENT p = {};
      p.length = sizeof p;
      frame->GetWindowPlacement(&p);
      const DWORD style = static_cast<DWORD>(frame->GetStyle()) &
                          (WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
      s.frame = "show " + std::to_string(p.showCmd) + " normal " + std::to_string(p.rcNormalPosition.left) + "," +
                std::to_string(p.rcNormalPosition.top) + "," + std::to_string(p.rcNormalPosition.right) + "," +
                std::to_string(p.rcNormalPosition.bottom) + (frame->IsWindowVisible() ? " visible" : " hidden") +
                " style " + std::to_string(style) + (::GetMenu(frame->m_hWnd) ? " menu" : "") +
                (frame->IsStripped() ? " stripped" : "") + " layout " + std::to_string(frame->GetLayoutFlag()) +
                " bars";
      for (UINT id : frametest::ShownBars(frame->m_hWnd)) s.frame += " " + std::to_string(id);
    } else {
      s.frame = "none";
    }
    s.modes = std::string(CLivePlotApp::IsObserverMode() ? "observer" : "") +
              (CLivePlotApp::IsReviewerMode() ? "reviewer" : "") + (CLivePlotApp::IsICUMode() ? " icu" : "") +
              (CMainFrame::IsICUView() ? " icu-view" : "") + (CLivePlotApp::IsWorkspaceHidden() ? " hidden" : "") +
              (CLivePlotApp::FindProgramMessageBox() ? " box open" : "") +
              (CLivePlotApp::GetOpenDialog() ? " dialog open" : "") +
              " log-on [" + app->GetLogonStatusText().GetString() + "]" +
              (app->IsRecordingOpen(sig) ? " listed" : "") + (app->IsRecordingOpen("") ? " empty-listed" : "");
    CDocTemplate* docTemplate = app->GetDocTemplate();
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
      auto* document = dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(pos));
      if (!document) continue;
      std::string d = std::string(document->GetSigFilePath().GetString()) + " live " +
                      std::to_string(document->IsLiveMode()) + " /Y: " + std::to_string(document->IsIcuMode()) +
                      " folder " + document->GetWorkspaceFolder().GetString() +
                      (document == app->GetCurrentDocument() ? " current" : "") +
                      (document == app->GetActiveDocument() ? " active" : "") + " active workspace " +
                      document->GetActiveWorkspaceName().GetString() + " workspaces";
      for (int w = 0; w < document->GetNumWorkspaces(); ++w) {
        CLPWorkspace* shown = document->GetWorkspace(w);
        if (!shown) continue;
        d += " [" + std::string(shown->GetName().GetString()) + " scale " + std::to_string(shown->GetTimeScale()) +
             (shown->IsModified() ? " modified" : "") + (shown->IsLargeFont() ? " large" : "") + " graphs";
        for (int m = 0; m < shown->GetNumModules(); ++m) {
          CString name;
          shown->GetModule(m)->GetName(name);
          d += std::string(" ") + name.GetString();
        }
        d += "]";
      }
      s.documents.push_back(d);
    }
    std::string root;
    EXPECT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + "LivePlot", &root));
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file()) s.files[it->path().string()] = testsupport::ReadBytes(it->path().string());
    }
    s.boxes = boxCount;
    s.graphLists = graphListCount;
    s.closes = closeCount;
    s.dialogs = dialogs;
    s.notices = partner ? partner->Received().size() : 0;
    return s;
  }

  // What the running program does with the commands of one peer: the names that read parts change nothing
  // with any malformed text; the others do with each one what they do with the empty text (run again from
  // where the empty text left the program). Then the queue is empty, the frame there and a well-formed
  // command served.
  void CheckNames(bool observer) {
    for (const Reads reads : {Reads::kParts, Reads::kAnyText}) {
      for (const Name& n : kNames) {
        if (n.reads != reads || (std::string(n.name).rfind("OBS", 0) == 0) != observer) continue;
        SCOPED_TRACE(n.name);
        if (reads == Reads::kParts) {
          State before = Now();
          for (const CString& text : Malformed()) {
            SCOPED_TRACE(text.GetString());
            Send(CString("<") + n.name + ">" + text);
            const State after = Now();
            EXPECT_EQ(after, before);
            // What changed is started afresh, so that each text is seen on its own.
            if (after != before) {
              Restart(observer);
              if (HasFatalFailure()) return;
              before = Now();
            }
          }
          continue;
        }
        const State start = Now();
        Send(CString("<") + n.name + ">");
        const State once = Now();
        for (const CString& text : Malformed()) {
          SCOPED_TRACE(text.GetString());
          if (text.IsEmpty()) continue;
          const State before = Now();
          Send(CString("<") + n.name + ">" + text);
          State after = Now();
          // What the name sent, showed and posted, it sends, shows and posts again.
          EXPECT_EQ(after.boxes - before.boxes, once.boxes - start.boxes);
          EXPECT_EQ(after.graphLists - before.graphLists, once.graphLists - start.graphLists);
          EXPECT_EQ(after.closes - before.closes, once.closes - start.closes);
          EXPECT_EQ(after.notices - before.notices, once.notices - start.notices);
          EXPECT_EQ(std::vector<std::string>(after.dialogs.begin() + before.dialogs.size(), after.dialogs.end()),
                    std::vector<std::string>(once.dialogs.begin() + start.dialogs.size(), once.dialogs.end()));
          after.boxes = once.boxes;
          after.graphLists = once.graphLists;
          after.closes = once.closes;
          after.notices = once.notices;
          after.dialogs = once.dialogs;
          EXPECT_EQ(after, once);
        }
      }
    }
    EXPECT_TRUE(app->GetCommandQueue().empty());
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(::IsWindow(Frame()->m_hWnd));
    Send("<REVMOVE> 33,44#");
    WINDOWPLACEMENT p = {};
    p.length = sizeof p;
    ASSERT_TRUE(Frame()->GetWindowPlacement(&p));
    EXPECT_EQ(p.rcNormalPosition.top, 33);
    EXPECT_EQ(p.rcNormalPosition.left, 44);
  }

  CString sig;
  CString workspace;
  int boxCount = 0;
  int graphListCount = 0;
  int closeCount = 0;
  std::vector<std::string> dialogs;
  std::unique_ptr<shelltest::NoticePartner> partner;
};

TEST_F(MalformedCommands, EveryNameWithATextThatLacksItsPartsLeavesTheProgramRunningAndUnchanged) {
  for (const bool observer : {true, false}) {
    SCOPED_TRACE(observer ? "beside the recorder" : "beside the review program");
    if (!observer) {
      TearDown();
      SetUp();
    }
    StartBeside(observer);
    if (HasFatalFailure()) return;
    CheckNames(observer);
  }
}

}  // namespace
