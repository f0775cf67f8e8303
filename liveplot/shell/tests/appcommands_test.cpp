// The application's commands and services in this process: opening recordings from the menu, the connect
// dialog and the recent-file list, the question and closing of the program's modal windows, the rights check
// before graph lists change, the printer set-up, about and exit, and the alarms that leave for the
// recorder stand-in's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "kitmodule.h"
#include "liveplot/dialogs/dlgtrendingconnect.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/preview.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/recentfilelist.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/surroundings.h"
#include "workbench/framework/aboutdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workspacetest.h"

namespace appcommandstest {

using shelltest::kCaption;
using shelltest::kDefaultWorkspace;

constexpr UINT kOpen = 32958;
constexpr UINT kPrintSetup = 32952;
constexpr UINT kExit = 57665;
constexpr UINT kAbout = 57664;
constexpr UINT kFirstRecent = 57616;
constexpr UINT kPrintPreview = 32951;
constexpr char kCannotOpen[] = "SIG Datei kann nicht ge\xF6" "ffnet werden!";

// What an update handler did to its item: -1 untouched.
struct ItemState : CCmdUI {
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

class AppCommands : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graph = workspacetest::KitModule("Trend C3", "C3", 0, 0, 0, 1);
    PutWorkspace("Nacht", {graph.get()});
  }
  void TearDown() override {
    CLivePlotApp::SetOpenDialog(nullptr);
    CLivePlotApp::SetOpenColorDialog(nullptr);
    CLivePlotApp::SetBrowseModeForTesting(FALSE);
    ShellTest::TearDown();
  }
  // A recording of the recording tool: two minutes of eight channels.
  std::string MakeToolRecording() {
    const std::string path = folder / "WERKZEUG.SIG";
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--seconds", "120", "--channels", "8"}, &out, &errors);
    EXPECT_TRUE(end.Succeeded()) << errors;
    return path;
  }
  // A second recording of the kit beside the first.
  std::string MakeSecondRecording() {
    second = std::make_unique<modulekit::KitRecording>(
        folder / "ZWEI.SIG", std::vector<modulekit::SectionSpec>{{60, 0}},
        [](UINT channel, LONG second, LONG) { return static_cast<float>(channel + second % 5); });
    EXPECT_TRUE(second->IsWritten());
    return second->GetPath();
  }
  // The command as the main frame's menu sends it.
  void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }
  // The next file dialog answered with the path (Cancel without one); what it was asked for.
  void AnswerFileDialog(const std::string& path) {
    uitest::OnDialog(FILEOPENORD, [this, path](uitest::DialogDriver& d) {
      asked.push_back(d.Asked());
      if (path.empty()) return d.Click(IDCANCEL);
      d.AnswerPath(path.c_str());
    });
  }
  // The next connect dialog answered with the file (Cancel without one).
  void AnswerConnectDialog(const std::string& path) {
    uitest::OnDialog(CDlgTrendingConnect::IDD, [this, path](uitest::DialogDriver& d) {
      ++connects;
      if (path.empty()) return d.Click(IDCANCEL);
      d.Click(CDlgTrendingConnect::kFileMode);
      d.SetText(CDlgTrendingConnect::kFileEdit, path.c_str());
      d.Click(IDOK);
    });
  }
  // Shift and Ctrl as the keyboard holds them while the command comes.
  void HoldKeys(bool shift, bool control) {
    if (shift) uitest::KeyDown(Frame()->m_hWnd, VK_SHIFT, nullptr, MK_SHIFT);
    if (control) uitest::KeyDown(Frame()->m_hWnd, VK_CONTROL, nullptr, (shift ? MK_SHIFT : 0) | MK_CONTROL);
  }
  void ReleaseKeys() {
    uitest::KeyUp(Frame()->m_hWnd, VK_SHIFT);
    uitest::KeyUp(Frame()->m_hWnd, VK_CONTROL);
  }
  // The documents of the template, in order.
  std::vector<CLivePlotDoc*> Documents() {
    std::vector<CLivePlotDoc*> documents;
    CDocTemplate* docTemplate = app->GetDocTemplate();
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
      documents.push_back(dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(pos)));
    return documents;
  }
  CLivePlotDoc* ActiveDocument() {
    CMDIChildWnd* child = Frame()->MDIGetActive();
    return child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
  }
  std::vector<CString> RecentFiles() {
    std::vector<CString> files;
    for (int i = 0; app->m_pRecentFileList && i < app->m_pRecentFileList->GetSize(); ++i)
      files.push_back((*app->m_pRecentFileList)[i]);
    return files;
  }

  // A box of the program (its caption) answered with OK: its text, icon ('S' the error icon, '!' the
  // exclamation mark, '-' none) and owner.
  struct ProgramBox {
    std::string text;
    char icon = '-';
    HWND owner = nullptr;
  };
  void AnswerProgramBox(const std::function<void(uitest::DialogDriver&)>& whileOpen = nullptr) {
    uitest::OnDialogCaption(kCaption, [this, whileOpen](uitest::DialogDriver& d) {
      ProgramBox box{static_cast<const char*>(d.Text(101)), '-', ::GetParent(d.Handle())};
      const auto icon = reinterpret_cast<HICON>(::SendMessage(::GetDlgItem(d.Handle(), 100), STM_GETICON, 0, 0));
      if (icon && icon == ::LoadIcon(nullptr, IDI_HAND)) box.icon = 'S';
      if (icon && icon == ::LoadIcon(nullptr, IDI_EXCLAMATION)) box.icon = '!';
      shown.push_back(box);
      if (whileOpen) return whileOpen(d);
      d.Click(KVID_OK);
    });
  }

  std::unique_ptr<CKitModule> graph;
  std::unique_ptr<modulekit::KitRecording> second;
  std::vector<ProgramBox> shown;
  std::vector<uitest::DialogDriver::Request> asked;
  int connects = 0;
};

// ---- Opening -----------------------------------------------------------------------------------------------

TEST_F(AppCommands, OpenShowsTheFileDialogAndOpensTheStoredRecordingWithTheLastWorkspace) {
  const std::string path = MakeToolRecording();
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(""));
  // Always offered, also without a document.
  ItemState state;
  state.m_nID = kOpen;
  EXPECT_TRUE(app->OnCmdMsg(kOpen, CN_UPDATE_COMMAND_UI, &state, nullptr));
  EXPECT_EQ(state.enabled, 1);

  AnswerFileDialog(path);
  Command(kOpen);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].open);
  EXPECT_EQ(asked[0].filter, "*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL)|*.EEG|*.* (Alle Dateien)|*.*");
  EXPECT_EQ(asked[0].defaultExtension.TrimLeft('.'), "sig");
  EXPECT_EQ(asked[0].flags & (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST), DWORD{OFN_HIDEREADONLY | OFN_FILEMUSTEXIST});
  ASSERT_EQ(Documents().size(), 1u);
  CLivePlotDoc* document = Documents()[0];
  EXPECT_EQ(ActiveDocument(), document);
  EXPECT_EQ(document->GetSigFilePath(), path.c_str());
  EXPECT_FALSE(document->IsLiveMode());
  EXPECT_EQ(document->GetActiveWorkspaceName(), "Nacht");
  EXPECT_TRUE(app->IsRecordingOpen(path.c_str()));
  ASSERT_FALSE(RecentFiles().empty());
  EXPECT_EQ(RecentFiles()[0], path.c_str());

  // A second recording, then the first again: its frame comes to the front, no second document.
  const std::string other = MakeSecondRecording();
  SetLastOpen("");
  AnswerFileDialog(other);
  Command(kOpen);
  ASSERT_EQ(Documents().size(), 2u);
  EXPECT_EQ(ActiveDocument()->GetSigFilePath(), other.c_str());
  EXPECT_EQ(ActiveDocument()->GetActiveWorkspaceName(), kDefaultWorkspace);
  AnswerFileDialog(path);
  Command(kOpen);
  EXPECT_EQ(Documents().size(), 2u);
  EXPECT_EQ(ActiveDocument(), document);
  EXPECT_EQ(Frame()->GetDocumentCount(), 2);

  // Cancel opens nothing.
  AnswerFileDialog("");
  Command(kOpen);
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(Documents().size(), 2u);
}

TEST_F(AppCommands, ARecordingThatCannotBeOpenedSaysSoOverTheMainWindowAndLeavesNoDocument) {
  ASSERT_TRUE(Start(""));
  const std::string damaged = folder / "KAPUTT.SIG";
  std::ofstream(damaged, std::ios::binary) << "kein Signal";
  AnswerFileDialog(damaged);
  AnswerProgramBox();
  Command(kOpen);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kCannotOpen);
  EXPECT_EQ(shown[0].icon, 'S');
  EXPECT_EQ(shown[0].owner, Frame()->m_hWnd);
  EXPECT_TRUE(Documents().empty());
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_FALSE(app->IsRecordingOpen(damaged.c_str()));
  EXPECT_TRUE(RecentFiles().empty() || RecentFiles()[0].IsEmpty());
}

TEST_F(AppCommands, ShiftAndCtrlTogetherChooseALiveRecordingInTheConnectDialog) {
  const std::string path = MakeRecording(120);
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(""));
  struct Case {
    bool shift, control;
    bool connect;
  };
  // Cancel in either dialog opens nothing.
  for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, false},
                        Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.shift << c.control);
    asked.clear();
    connects = 0;
    if (c.connect) {
      AnswerConnectDialog("");
    } else {
      AnswerFileDialog("");
    }
    HoldKeys(c.shift, c.control);
    Command(kOpen);
    ReleaseKeys();
    EXPECT_EQ(connects, c.connect ? 1 : 0);
    EXPECT_EQ(asked.size(), c.connect ? 0u : 1u);
    EXPECT_TRUE(Documents().empty());
  }
  AnswerConnectDialog(path);
  HoldKeys(true, true);
  Command(kOpen);
  ReleaseKeys();
  ASSERT_EQ(Documents().size(), 1u);
  EXPECT_TRUE(Documents()[0]->IsLiveMode());
  EXPECT_EQ(Documents()[0]->GetSigFilePath(), path.c_str());
  EXPECT_EQ(Documents()[0]->GetActiveWorkspaceName(), "Nacht");
  // A live recording is not a recent file.
  EXPECT_TRUE(RecentFiles().empty() || RecentFiles()[0].IsEmpty());
  EXPECT_TRUE(shown.empty());
}

TEST_F(AppCommands, TheRecentFilesOpenTheirRecordingAndMoveToTheTop) {
  const std::string path = MakeRecording(120);
  const std::string other = MakeSecondRecording();
  const CString profile = CLivePlotApp::GetProfilePath();
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", other.c_str(), profile));
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File2", path.c_str(), profile));
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(""));
  ASSERT_NE(app->m_pRecentFileList, nullptr);
  EXPECT_EQ(app->m_pRecentFileList->GetSize(), 4);

  // Entry 2, without a dialog.
  Command(kFirstRecent + 1);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(Documents().size(), 1u);
  CLivePlotDoc* document = Documents()[0];
  EXPECT_EQ(document->GetSigFilePath(), path.c_str());
  EXPECT_FALSE(document->IsLiveMode());
  EXPECT_EQ(document->GetActiveWorkspaceName(), "Nacht");
  // Hint 5 gave the frame the title of the workspace.
  const CString title = document->GetTitle();
  EXPECT_EQ(title.Right(5), "Nacht") << title.GetString();
  EXPECT_EQ(RecentFiles()[0], path.c_str());
  EXPECT_EQ(RecentFiles()[1], other.c_str());

  // The other one, then entry 2 (the first recording now) again: activated, not opened twice.
  Command(kFirstRecent + 1);
  ASSERT_EQ(Documents().size(), 2u);
  EXPECT_EQ(ActiveDocument()->GetSigFilePath(), other.c_str());
  EXPECT_EQ(RecentFiles()[0], other.c_str());
  Command(kFirstRecent + 1);
  EXPECT_EQ(Documents().size(), 2u);
  EXPECT_EQ(ActiveDocument(), document);
  // An empty entry opens nothing.
  Command(kFirstRecent + 3);
  EXPECT_EQ(Documents().size(), 2u);
}

TEST(LivePlotOpenRecordings, APathListedTwiceLeavesWithItsFirstEntryOnly) {
  CLivePlotApp app;
  app.AddOpenRecording("/r/A.SIG");
  app.AddOpenRecording("/r/A.SIG");
  app.RemoveOpenRecording("/r/A.SIG");
  EXPECT_TRUE(app.IsRecordingOpen("/r/A.SIG"));
  app.RemoveOpenRecording("/r/A.SIG");
  EXPECT_FALSE(app.IsRecordingOpen("/r/A.SIG"));
}

// ---- Modal windows ---------------------------------------------------------------------------------------------

// The windows open at once, one inside the other (the preview of the document's view, a dialog and a
// colour dialog recorded with the application, a message box of the program), and at the innermost the
// question without and with the close flag.
TEST_F(AppCommands, CloseModalWindowsCountsAndClosesThePreviewTheRecordedDialogsAndTheProgramsBox) {
  // Before the start made a main window every window counts as open.
  EXPECT_TRUE(CLivePlotApp::CloseModalWindows(FALSE));
  EXPECT_TRUE(CLivePlotApp::CloseModalWindows(TRUE));
  const std::string path = MakeRecording(120);
  // The print preview shows the workspace's trend graph.
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  ASSERT_NE(Document(), nullptr);
  struct Case {
    bool preview, dialog, colour, box;
  };
  const auto previewShown = [this] { return dynamic_cast<CPreviewView*>(Frame()->GetActiveView()) != nullptr; };
  for (const Case& c : {Case{false, false, false, false}, Case{true, false, false, false}, Case{false, true, false, false},
                        Case{false, false, true, false}, Case{false, false, false, true}, Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.preview << c.dialog << c.colour << c.box);
    const bool any = c.preview || c.dialog || c.colour || c.box;
    std::vector<BOOL> answers;
    std::vector<INT_PTR> ends;
    shown.clear();
    std::function<void(int)> open = [&](int layer) {
      switch (layer) {
        case 0:
          if (c.preview) {
            Command(kPrintPreview);
            ASSERT_TRUE(previewShown());
          }
          return open(1);
        case 1: {
          if (!c.dialog) return open(2);
          uitest::OnDialog(197, [&](uitest::DialogDriver& d) {
            CLivePlotApp::SetOpenDialog(d.Handle());
            open(2);
          });
          CDialog dialog(197);
          ends.push_back(dialog.DoModal());
          CLivePlotApp::SetOpenDialog(nullptr);
          return;
        }
        case 2: {
          if (!c.colour) return open(3);
          uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
            CLivePlotApp::SetOpenColorDialog(d.Handle());
            open(3);
          });
          CColorDialog dialog(RGB(10, 20, 30), CC_RGBINIT);
          ends.push_back(dialog.DoModal());
          CLivePlotApp::SetOpenColorDialog(nullptr);
          return;
        }
        case 3:
          if (!c.box) return open(4);
          AnswerProgramBox([&](uitest::DialogDriver&) { open(4); });
          KvMsgBox(nullptr, "Probe", kCaption, MB_OK | MB_ICONERROR);
          return;
        default:
          answers.push_back(CLivePlotApp::CloseModalWindows(FALSE));
          answers.push_back(CLivePlotApp::CloseModalWindows(TRUE));
          return;
      }
    };
    open(0);
    // Without the flag the question; with it every window closes and the answer is FALSE.
    EXPECT_EQ(answers, (std::vector<BOOL>{any ? TRUE : FALSE, FALSE}));
    EXPECT_FALSE(previewShown());
    // The dialogs ended as cancelled.
    EXPECT_EQ(ends, std::vector<INT_PTR>(static_cast<size_t>(c.dialog + c.colour), IDCANCEL));
    EXPECT_EQ(shown.size(), c.box ? 1u : 0u);
    EXPECT_EQ(CLivePlotApp::FindProgramMessageBox(), nullptr);
    EXPECT_FALSE(CLivePlotApp::CloseModalWindows(FALSE));
  }
}

// About a second: LivePlot started as a program over a recording that cannot be opened shows its message.
TEST_F(AppCommands, AMessageBoxOfAnotherProgramWithTheSameCaptionIsNeitherCountedNorClosed) {
  ASSERT_TRUE(Start(""));
  testsupport::ChildProcess other;
  ASSERT_TRUE(other.StartProgram({testsupport::BuildProgram("LivePlot"), "/D:" + (folder / "FEHLT.SIG")},
                                 {shelltest::kRemoteSession}));
  HWND box = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (box = FindWindow(nullptr, kCaption)) != nullptr; }, 20000));
  EXPECT_EQ(CWnd::FromHandle(box), nullptr);
  EXPECT_EQ(CLivePlotApp::FindProgramMessageBox(), nullptr);
  EXPECT_FALSE(CLivePlotApp::CloseModalWindows(FALSE));
  EXPECT_FALSE(CLivePlotApp::CloseModalWindows(TRUE));
  EXPECT_TRUE(::IsWindow(box));
  EXPECT_EQ(FindWindow(nullptr, kCaption), box);
  other.Kill();
}

// ---- Rights ------------------------------------------------------------------------------------------------------

// The catalogue the rights are read for: a local one that cannot be opened, so that the rights come from the
// rights cache.
constexpr char kCatalogue[] = "(local)$Katalog";

// A rights cache "PD.Dat" of that catalogue, with its security mode and the group masks of the 54 actions (0
// but those given).
std::string RightsCache(uint16_t securityMode, std::map<int, uint32_t> masks) {
  const auto little = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string connect = kCatalogue;
  std::string bytes = std::string(1, static_cast<char>(connect.size())) + connect + little(54, 4) +
                      std::string(1, '\0') + little(securityMode, 2);
  for (int i = 0; i < 54; ++i) bytes += little(masks[i], 4);
  return bytes;
}

// The catalogue configured in the user's "KvDBase.Ini" while it lives, and the rights forgotten at its end.
class ConfiguredCatalogue {
 public:
  ConfiguredCatalogue() : m_ini(CString(KvtGetUserPath()) + "KvDBase.Ini") {
    EXPECT_TRUE(WritePrivateProfileString("Database", "DbConnectStr", kCatalogue, m_ini));
  }
  ~ConfiguredCatalogue() {
    std::string native;
    if (platform::NativePath(m_ini, &native)) std::filesystem::remove(native);
    if (platform::NativePath(CPermissions::RightsCachePath(), &native)) std::filesystem::remove(native);
    CPermissions::ResetProcessState();
  }

 private:
  CString m_ini;
};

TEST_F(AppCommands, TheGraphListRightsAreTheCataloguesAndAPendingLogOnFailureIsShownOnce) {
  constexpr char kRefused[] = "Ihre derzeitigen Rechte lassen diese Aktion nicht zu.";
  const std::string everyoneElse = RightsCache(1, {{46, 0xF}, {48, 0xF}});
  struct Case {
    const char* what;
    BOOL browse;
    const char* pending;  // a failed log-on's text
    std::string cache;    // empty: none
    std::vector<BOOL> answers;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"browse edition", TRUE, "", everyoneElse, {TRUE}, {}},
      {"free access", FALSE, "", RightsCache(0, {}), {TRUE, TRUE}, {}},
      {"action 47 refused", FALSE, "", everyoneElse, {FALSE}, {kRefused}},
      {"damaged cache", FALSE, "", "beschaedigt", {FALSE}, {kRefused}},
      {"cache of another catalogue", FALSE, "", RightsCache(0, {}).replace(9, 6, "Fremde"), {FALSE}, {kRefused}},
      {"no cache", FALSE, "", "", {FALSE}, {kRefused}},
      {"log-on failed, then refused", FALSE, "Anmeldung fehlgeschlagen", everyoneElse, {FALSE, FALSE},
       {"Anmeldung fehlgeschlagen", kRefused}},
      {"log-on failed, then free access", FALSE, "Anmeldung fehlgeschlagen", RightsCache(0, {}), {FALSE, TRUE},
       {"Anmeldung fehlgeschlagen"}},
  };
  const ConfiguredCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPermissions::ResetProcessState();
    std::string cache;
    ASSERT_TRUE(platform::NativePath(CPermissions::RightsCachePath(), &cache, true));
    std::filesystem::remove(cache);
    if (!c.cache.empty()) {
      std::ofstream(cache, std::ios::binary) << c.cache;
      std::filesystem::permissions(cache, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    CLivePlotApp::SetBrowseModeForTesting(c.browse);
    app->SetLogonStatusText(c.pending);
    shown.clear();
    for (size_t i = 0; i < c.boxes.size(); ++i) AnswerProgramBox();
    std::vector<BOOL> answers;
    for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(CLivePlotApp::CheckGraphListRights());
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(app->GetLogonStatusText(), c.browse ? c.pending : "");
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i]);
      EXPECT_EQ(shown[i].icon, 'S');
      EXPECT_EQ(shown[i].owner, nullptr);
    }
  }
}

// ---- Printer set-up, about, exit -------------------------------------------------------------------------------

TEST_F(AppCommands, PrintSetUpTurnsThePrinterToLandscapeOnceAndKeepsWhatTheUserChoseThen) {
  ASSERT_TRUE(Start(""));
  std::vector<bool> landscape;
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscape.push_back(d.CheckState(rad2) == BST_CHECKED);
    d.Click(rad1);
    d.Click(IDOK);
  });
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscape.push_back(d.CheckState(rad2) == BST_CHECKED);
    d.Click(IDOK);
  });
  Command(kPrintSetup);
  Command(kPrintSetup);
  EXPECT_EQ(landscape, (std::vector<bool>{true, false}));
}

TEST_F(AppCommands, AboutShowsTheFullAboutBoxWithTheSavedMode) {
  ASSERT_TRUE(Start(""));
  int shownAbout = 0;
  uitest::OnDialog(CAboutDlg::IDD, [&](uitest::DialogDriver& d) {
    ++shownAbout;
    // The full form's title, and the mode line of the mode saved in the profile (not "no mode").
    EXPECT_EQ(d.Text(23786), "QUILMARA");
    EXPECT_NE(d.Text(21946), KvtLoadString(60152));
    d.Click(IDOK);
  });
  Command(kAbout);
  EXPECT_EQ(shownAbout, 1);
}

// The recorder's window for the registered message the workspaces post to every application when their
// alarm states change, counted, and for a sentinel broadcast after them: once it arrived, so did they.
class AlarmListener : public CWnd {
 public:
  int received = 0;
  bool sentinel = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == ::RegisterWindowMessage("LIVEALARM_TOREC")) ++received;
    if (message == ::RegisterWindowMessage("QM_APP_TEST_SENTINEL")) sentinel = true;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // The count of what arrived until now.
  int Arrived() {
    sentinel = false;
    DWORD recipients = BSM_APPLICATIONS;
    BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, ::RegisterWindowMessage("QM_APP_TEST_SENTINEL"), 0, 0);
    EXPECT_TRUE(uitest::PumpUntil([this] { return sentinel; }));
    return received;
  }
};

TEST_F(AppCommands, ExitClosesTheProgramsBoxClearsTheAlarmsForTheRecorderAndClosesTheMainFrame) {
  const std::string path = MakeRecording(120);
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  ASSERT_NE(Document(), nullptr);
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  Document()->SetIcuMode(TRUE);
  ASSERT_TRUE(WritePrivateProfileString("Graph Alarms", "States", "1", CLivePlotApp::GetProfilePath()));
  AlarmListener listener;
  ASSERT_TRUE(listener.CreateEx(0, nullptr, "Zuhoerer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const HWND frame = Frame()->m_hWnd;
  // The exit comes while a box of the program is open.
  AnswerProgramBox([this](uitest::DialogDriver&) { app->OnCmdMsg(kExit, CN_COMMAND, nullptr, nullptr); });
  // Beside the recorder the close ends the process: here it is only counted.
  static int ends = 0;
  ends = 0;
  CMainFrame::SetProcessEndForTesting([](int) { ++ends; });
  // Closed by the exit, as by its close box (the end of the program's loop would end it with -1).
  EXPECT_EQ(KvMsgBox(nullptr, "Probe", kCaption, MB_OK), KVID_CANCEL);
  uitest::PumpMessages();
  // The frame's close came inside the box's loop: it closes at its next try, 50 ms later.
  clock.Advance(50);
  uitest::PumpMessages();
  uitest::DiscardQuit();
  CMainFrame::SetProcessEndForTesting(nullptr);
  EXPECT_EQ(ends, 1);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(CLivePlotApp::FindProgramMessageBox(), nullptr);
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  // The exit's own clearing, then the document's as it closes.
  EXPECT_EQ(listener.Arrived(), 2);
  char states[16] = {};
  GetPrivateProfileString("Graph Alarms", "States", "(none)", states, sizeof states, CLivePlotApp::GetProfilePath());
  EXPECT_STREQ(states, "(none)");
  listener.DestroyWindow();
}

// ---- Alarms to the recorder ----------------------------------------------------------------------------------------

// About a second: the recorder stand-in's window is started as a program and prints what it receives.
TEST_F(AppCommands, AlarmsOfTheActiveWorkspaceOfAnObservedIcuDocumentReachTheRecordersWindow) {
  const std::string path = MakeRecording(120);
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  CLivePlotDoc* document = Document();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->GetActiveWorkspaceName(), "Nacht");
  document->SetIcuMode(TRUE);
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  const auto files = [] {
    std::vector<std::string> all;
    std::string user;
    EXPECT_TRUE(platform::NativePath(KvtGetUserPath(), &user));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user)) all.push_back(entry.path());
    std::sort(all.begin(), all.end());  // a folder's listing keeps no order of its own
    return all;
  };
  const std::vector<std::string> before = files();
  // Without a recorder window the alarm goes nowhere, and nothing says so.
  SendModuleAlarm("Trend C3, 5, allein", "Nacht");

  std::string out, errors;
  testsupport::ChildEnd end;
  std::thread recorder([&] {
    end = testsupport::RunProgram({testsupport::BuildProgram("recorder"), "--root", testsupport::PrivateProgramFolder(),
                                   "window"},
                                  &out, &errors, {}, std::chrono::seconds(60));
  });
  // A case that fails before the window is closed waits for the stand-in's end (at most its time limit).
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{recorder};
  HWND window = nullptr;
  if (!uitest::PumpUntil([&] { return (window = FindWindow(nullptr, "Kaltwinde Rekorder")) != nullptr; }, 20000)) {
    // What the stand-in said, once its time limit ended it, and whose windows could be asked.
    std::string endpoints;
    for (const std::string& endpoint : platform::ipc::Endpoints("win.p")) endpoints += " " + endpoint;
    recorder.join();
    FAIL() << "no recorder window; endpoints:" << endpoints << "; the stand-in " << (end.timedOut ? "timed out" : "ended")
           << " with " << end.status << ", printed \"" << out << "\", errors \"" << errors << "\"";
  }
  CString title;
  Frame()->GetWindowText(title);
  SendModuleAlarm("Trend C3, 5, erster", "Nacht");
  SendModuleAlarm("Trend C3, 6, fremd", "Tag");
  document->SetIcuMode(FALSE);
  SendModuleAlarm("Trend C3, 7, ohne Y", "Nacht");
  document->SetIcuMode(TRUE);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  SendModuleAlarm("Trend C3, 8, unbeobachtet", "Nacht");
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  SendModuleAlarm("Ende", "Nacht");
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  ::SendMessage(window, WM_CLOSE, 0, 0);
  recorder.join();
  EXPECT_TRUE(end.Succeeded()) << errors;
  EXPECT_EQ(out, "window: Kaltwinde Rekorder\n"
                 "copydata: 44419 20 Trend C3, 5, erster\\x00 from " + std::string(title.GetString()) + "\n"
                 "copydata: 44419 5 Ende\\x00 from " + title.GetString() + "\n");
  EXPECT_EQ(files(), before);
}

}  // namespace appcommandstest
