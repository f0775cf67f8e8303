// The application's commands and services in this process: opening recordings from the menu, the connect
// dialog and the recent-file list, the question and closing of the program's modal windows, the rights check
// before graph lists change, the printer set-up, about and exit, and the alarms that leave for the
// recorder stand-in's window.
#include <gtest/gtest.h>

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
#include "kitmodule.h"
#include "liveplot/dialogs/dlgtrendingconnect.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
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
#include "workspacetest.h"

namespace {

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
  const std::string path = MakeRecording(120);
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

}  // namespace
