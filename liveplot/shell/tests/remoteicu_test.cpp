// The recorder's ICU commands through the dispatcher, in this process: the change between the ICU view and
// the plain view with the log-on of the user it names, the ICU view number, and the ICU local workspace
// that the recorder has written and read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "bedrock/sysstatus.h"
#include "commons/commonsutil.h"
#include "noticepartner.h"
#include "peerframetest.h"
#include "platform/base/filesystem.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/tempfolder.h"

namespace {

using namespace peerframetest;

class RemoteIcu : public PeerFrameTest {
 protected:
  void SetUp() override {
    PeerFrameTest::SetUp();
    platform::SetIdentityProvider(&accounts);
    CPermissions::ResetProcessState();
  }
  void TearDown() override {
    RevertToSelf();
    PeerFrameTest::TearDown();
    CPermissions::ResetProcessState();
    platform::SetIdentityProvider(nullptr);
    CLivePlotApp::SetICUModeForTesting(FALSE);
  }
  void Run(const std::string& text) { app->ExecuteRemoteCommand(text.c_str()); }
  CLPWorkspace* Workspace() { return Document()->GetActiveWorkspace(); }
  // The observer's workspace folder (the program's independent folder, where the tests put workspaces) and
  // the ICU local workspace's file in it.
  static CString ObserverFolder() { return CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\"; }
  static std::string IcuFile() {
    std::string native;
    EXPECT_TRUE(platform::NativePath(ObserverFolder() + "ICULocalWksp.lpw", &native, true));
    return native;
  }
  // The observer started on a recording of the kit with the workspace of that name (empty: the standard
  // workspace) from the observer's folder, stripped beside the peer; at an ICU station ("/O:"ICU"") in the
  // ICU view.
  BOOL StartWith(const CString& workspace, bool icu = false) {
    CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
    if (!workspace.IsEmpty()) PutWorkspace(workspace, {});
    CString line;
    line.Format("/O:\"%s\" /Y:\"0\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:# /F:\"%s\" /W:\"%s%s\"",
                icu ? "ICU" : "REG", MakeRecording(30).c_str(), ObserverFolder().GetString(),
                workspace.IsEmpty() ? "EMPTY" : workspace.GetString());
    if (!Start(line) || !Document() || !Workspace()) return FALSE;
    uitest::PumpMessages();
    return TRUE;
  }

  // The ICU station's computer: anna runs the program, ana logs on with the password "geheim".
  frametest::LogonAccounts accounts{"ana", "geheim"};
};

// ---- The change of mode -------------------------------------------------------------------------------------

TEST_F(RemoteIcu, TheModeChangeGivesTheIcuViewOrThePlainViewAndLogsTheNamedUserOn) {
  struct Case {
    const char* what;
    const char* text;
    bool impersonatedBefore;
    bool icu;
    UINT show;
    bool impersonatedAfter;
    int tried;           // log-ons tried
    bool statusEmptied;  // the pending log-on text (set before) is gone
  };
  const Case cases[] = {
      {"ICU view", "<OBSICUCHANGEMODE> 1,1,0,0,1050,1920,2,ana,pw,LAB#", true, true, SW_SHOWNORMAL, false, 0, true},
      {"plain view without a user", "<OBSICUCHANGEMODE> 0,3,0,0,1050,1920,1,,,#", false, false, SW_SHOWMAXIMIZED,
       false, 0, false},
      {"empty password", "<OBSICUCHANGEMODE> 0,1,0,0,1050,1920,1,ana,,LAB#", false, false, SW_SHOWNORMAL, false, 0,
       false},
      {"this computer's user", "<OBSICUCHANGEMODE> 0,3,0,0,1050,1920,1,ana,geheim,.#", false, false,
       SW_SHOWMAXIMIZED, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    frametest::PutRightsCache();
    ASSERT_TRUE(StartWith("", true));
    if (c.impersonatedBefore) {
      ASSERT_TRUE(app->LogOnUser("ana", "geheim", "."));
      ASSERT_EQ(CPermissions::IsImpersonated(), 1);
    }
    accounts.tried = 0;
    app->SetLogonStatusText("alt");
    Workspace()->SetLargeFont(!c.icu);
    Workspace()->SetTool(c.icu ? 0 : 1);
    Run(c.text);
    uitest::PumpMessages();
    EXPECT_EQ(CMainFrame::IsICUView(), c.icu ? TRUE : FALSE);
    const WINDOWPLACEMENT placement = Placement();
    EXPECT_EQ(placement.showCmd, c.show);
    EXPECT_EQ(Text(placement.rcNormalPosition), Text(CRect(0, 0, 1920, 1050)));
    // The ICU view: the vertical ICU bar beside the peer, no caption and no sizing border; the plain view in
    // its show state.
    if (c.icu) {
      EXPECT_EQ(Shown(), std::vector<UINT>{kIcuVert});
      EXPECT_EQ(Bars()[kIcuVert].dockBar, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
      EXPECT_EQ(Style() & (WS_CAPTION | WS_THICKFRAME), 0u);
    } else if (c.show == SW_SHOWMAXIMIZED) {
      EXPECT_EQ(Shown(), (std::vector<UINT>{kCompactBar, kGraphBar, kStatusBar}));
      EXPECT_EQ(Style() & (WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME));
      EXPECT_EQ(Style() & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u);
      EXPECT_FALSE(Frame()->IsStripped());
    } else {
      EXPECT_EQ(Shown(), (std::vector<UINT>{kSplit1Vert, kSplit2Vert}));
      EXPECT_EQ(Style() & WS_CAPTION, 0u);
      EXPECT_NE(Style() & WS_THICKFRAME, 0u);
    }
    // Large fonts in the ICU view only; the ICU view number reaches the document (2: the cursor tool).
    EXPECT_EQ(Workspace()->IsLargeFont(), c.icu ? TRUE : FALSE);
    EXPECT_EQ(Workspace()->GetTool(), c.icu ? 1 : 0);
    EXPECT_EQ(CPermissions::IsImpersonated(), c.impersonatedAfter ? 1 : 0);
    EXPECT_EQ(accounts.tried, c.tried);
    EXPECT_EQ(app->GetLogonStatusText(), c.statusEmptied ? "" : "alt");
  }
}

TEST_F(RemoteIcu, AFailedLogOnKeepsTheIdentityAndTheNextRightsCheckShowsItsTextOnce) {
  frametest::PutRightsCache();
  ASSERT_TRUE(StartWith(""));
  Run("<OBSICUCHANGEMODE> 0,1,0,0,1050,1920,1,ana,falsch,.#");
  EXPECT_EQ(accounts.tried, 1);
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  std::string status;
  ASSERT_EQ(SysStatus::GetSpecific(0x70000, &status), 1);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(app->GetLogonStatusText(), status.c_str());
  // Nothing is shown at once; the rights check shows it, once.
  EXPECT_TRUE(boxes.empty());
  AnswerBox(KVID_OK);
  EXPECT_FALSE(CLivePlotApp::CheckGraphListRights());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, status);
  EXPECT_EQ(app->GetLogonStatusText(), "");
}

// ---- The ICU view number ------------------------------------------------------------------------------------

TEST_F(RemoteIcu, TheIcuViewNumberReachesTheDocumentOnlyInTheIcuView) {
  ASSERT_TRUE(StartWith("", true));
  struct Case {
    BOOL icuView;
    const char* text;
    int tool;
  };
  // Tool 0 before each: view 2 is the cursor tool, 1 the newest data; 3 is refused.
  const Case cases[] = {{TRUE, "<OBSICUVIEW> 2", 1}, {FALSE, "<OBSICUVIEW> 2", 0}, {TRUE, "<OBSICUVIEW> 3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << c.icuView);
    Workspace()->SetTool(0);
    Frame()->SetICUView(c.icuView);
    Run(c.text);
    EXPECT_EQ(Workspace()->GetTool(), c.tool);
  }
  Workspace()->SetTool(1);
  Frame()->SetICUView(TRUE);
  Run("<OBSICUVIEW> 1");
  EXPECT_EQ(Workspace()->GetTool(), 0);
}

// ---- The ICU local workspace ----------------------------------------------------------------------------------

TEST_F(RemoteIcu, SendingTheStandardWorkspaceDeletesTheIcuLocalWorkspaceAndAnotherOneIsWritten) {
  for (const char* name : {"", "Nacht"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartWith(name));
    std::filesystem::create_directories(std::filesystem::path(IcuFile()).parent_path());
    testsupport::WriteBytes(IcuFile(), "alt");
    Workspace()->SetTimeScale(0.5f);
    Workspace()->SetModified(TRUE);
    const CString active = Workspace()->GetName();
    Run("<OBSICUSENDWKSP>");
    if (!*name) {
      EXPECT_FALSE(std::filesystem::exists(IcuFile()));
    } else {
      ASSERT_TRUE(std::filesystem::exists(IcuFile()));
      EXPECT_NE(testsupport::ReadBytes(IcuFile()), "alt");
      EXPECT_EQ(Document()->GetActiveWorkspaceName(), "Nacht");
    }
    // The active workspace keeps its name and its modified flag.
    EXPECT_EQ(Workspace()->GetName(), active);
    EXPECT_TRUE(Workspace()->IsModified());
    Workspace()->SetModified(FALSE);
  }
}

TEST_F(RemoteIcu, ReceivingLoadsTheIcuLocalWorkspaceAfterAPauseOrHidesTheFrameWithoutIt) {
  ASSERT_TRUE(StartWith("Nacht"));
  // The copy holds half an hour; the active workspace shows two hours meanwhile.
  Workspace()->SetTimeScale(0.5f);
  Run("<OBSICUSENDWKSP>");
  ASSERT_TRUE(std::filesystem::exists(IcuFile()));
  Workspace()->SetTimeScale(2.0f);
  Workspace()->SetTool(1);
  Workspace()->SetModified(FALSE);
  // A view number other than 1 and 2 loads nothing.
  Run("<OBSICURECEIVEWKSP> 3");
  EXPECT_FLOAT_EQ(Workspace()->GetTimeScale(), 2.0f);
  EXPECT_EQ(Workspace()->GetTool(), 1);
  const ULONGLONG before = platform::CurrentClock().MonotonicNanoseconds();
  Run("<OBSICURECEIVEWKSP> 1");
  EXPECT_GE(platform::CurrentClock().MonotonicNanoseconds() - before, 100'000'000ULL);
  ASSERT_NE(Workspace(), nullptr);
  EXPECT_EQ(Workspace()->GetName(), "Nacht");
  EXPECT_EQ(Document()->GetActiveWorkspaceName(), "Nacht");
  EXPECT_FLOAT_EQ(Workspace()->GetTimeScale(), 0.5f);
  EXPECT_EQ(Workspace()->GetTool(), 0);
  EXPECT_TRUE(Workspace()->IsLargeFont());
  Workspace()->SetModified(FALSE);
  // Without the file: no workspace, and the frame hidden after the close notice.
  std::filesystem::remove(IcuFile());
  shelltest::NoticePartner partner(folder / "partner.log");
  partner.Link(&clock);
  ASSERT_TRUE(Frame()->IsWindowVisible());
  Run("<OBSICURECEIVEWKSP> 1");
  EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
  ASSERT_NE(Workspace(), nullptr);
  EXPECT_EQ(Workspace()->GetNumModules(), 0);
  EXPECT_FALSE(Frame()->IsWindowVisible());
  EXPECT_EQ(partner.Received(), std::vector<std::string>{"<LPCLOSE> 600.000000,800.000000#"});
}

TEST_F(RemoteIcu, WithoutADocumentTheIcuCommandsLeaveEverythingAndTheModeChangeTheFrameOnly) {
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  ASSERT_TRUE(Start("/V /F:\"\" /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_EQ(app->GetActiveDocument(), nullptr);
  Frame()->SetICUView(TRUE);
  for (const char* text : {"<OBSICUVIEW> 2", "<OBSICUSENDWKSP>", "<OBSICURECEIVEWKSP> 1"}) {
    SCOPED_TRACE(text);
    Run(text);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_FALSE(std::filesystem::exists(IcuFile()));
  }
  Run("<OBSICUCHANGEMODE> 0,1,0,0,1050,1920,1,,,#");
  EXPECT_FALSE(CMainFrame::IsICUView());
  EXPECT_EQ(Text(Placement().rcNormalPosition), Text(CRect(0, 0, 1920, 1050)));
}

}  // namespace
