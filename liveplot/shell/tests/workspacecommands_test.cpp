// The document's workspace commands in the running program: switching through the workspace menu, saving
// the default workspace under a name, saving under the name of an open workspace, deleting, renaming and
// closing, with their questions and dialogs answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kitmodule.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/paths.h"
#include "platform/ui/menu.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "workspacetest.h"

namespace {

using shelltest::kDefaultWorkspace;

// About a second a start on a loaded machine: each case starts the program over a recording of 600 s with
// the standard workspace, and finds the workspace "Nacht" of one trend graph in the independent folder.
class WorkspaceCommands : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string path = MakeRecording(600);
    graph = workspacetest::KitModule("Trend C3", "C3", 0, 0, 0, 1);
    PutWorkspace("Nacht", {graph.get()});
    SetLastOpen("");
    ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
    ASSERT_NE(Document(), nullptr);
    // The child frame lists the saved workspaces as 2000 + n in front of the default workspace's entry.
    ASSERT_EQ(EntryOf("Nacht"), 2000u);
  }
  CMenu* WorkspacePopup() { return CLivePlotDoc::FindMenuWithCommand(Frame()->GetMenu(), 32954); }
  // The command of the Workspace menu's entry of that text (0 without one).
  UINT EntryOf(const CString& text) {
    CMenu* popup = WorkspacePopup();
    for (UINT i = 0; popup && i < popup->GetMenuItemCount(); ++i) {
      CString entry;
      popup->GetMenuString(i, entry, MF_BYPOSITION);
      if (entry == text) return popup->GetMenuItemID(static_cast<int>(i));
    }
    return 0;
  }
  void Command(UINT id) { Document()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
  bool Exists(const CString& name) {
    std::string native;
    return platform::NativePath(Document()->GetWorkspacePath(name), &native) && std::filesystem::exists(native);
  }
  // The save-as (197) or rename (198) dialog answered with the name, or cancelled without one.
  static void Name(UINT dialog, const char* name) {
    uitest::OnDialog(dialog, [name](uitest::DialogDriver& d) {
      if (!name) return d.Click(IDCANCEL);
      d.SetText(CWorkspaceNameDialog::kNameEdit, name);
      d.Click(IDOK);
    });
  }
  std::unique_ptr<CKitModule> graph;
};

TEST_F(WorkspaceCommands, SwitchingAwayFromTheModifiedDefaultWorkspaceSavesOrDropsItOrStays) {
  struct Case {
    const char* what;
    int answer;
    const char* name;  // typed into the save-as dialog; null: Cancel
    const char* active;
    bool defaultKept;
  };
  const Case cases[] = {
      {"No drops it", KVID_NO, nullptr, "Nacht", false},
      {"Yes and a name saves it", KVID_YES, "Abend", "Nacht", false},
      {"Yes and Cancel keeps it", KVID_YES, nullptr, kDefaultWorkspace, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    CLPWorkspace* standard = document->GetActiveWorkspace();
    ASSERT_NE(standard, nullptr);
    standard->SetModified(TRUE);
    boxes.clear();
    AnswerBox(c.answer);
    if (c.answer == KVID_YES) Name(CDlgWorkspaceSaveAs::IDD, c.name);
    Command(2000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Standard-Arbeitsbereich wurde ge\xE4ndert. Wollen Sie die \xC4nderungen speichern?");
    EXPECT_EQ(document->GetActiveWorkspaceName(), CString(c.active));
    EXPECT_EQ(document->FindWorkspace(kDefaultWorkspace) != nullptr, c.defaultKept);
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    if (c.defaultKept) {
      EXPECT_TRUE(document->GetActiveWorkspace()->IsModified());
    }
    if (c.name) {
      EXPECT_TRUE(Exists(c.name));
    }
    if (!c.defaultKept) {
      // The entry of the active workspace does nothing; the next default workspace is a new, empty one.
      Command(EntryOf("Nacht"));
      EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Nacht"));
      Command(32954);
      ASSERT_NE(document->GetActiveWorkspace(), nullptr);
      EXPECT_EQ(document->GetActiveWorkspaceName(), CString(kDefaultWorkspace));
      EXPECT_EQ(document->GetActiveWorkspace()->GetNumModules(), 0);
      EXPECT_FALSE(document->GetActiveWorkspace()->IsModified());
    }
    EXPECT_EQ(boxes.size(), 1u);
    // The close asks nothing more.
    for (int w = 0; w < document->GetNumWorkspaces(); ++w) document->GetWorkspace(w)->SetModified(FALSE);
  }
}

TEST_F(WorkspaceCommands, SavingTheDefaultWorkspaceUnderTheTargetsNameOnTheWayShowsWhatWasSaved) {
  // "Nacht" is open before a new default workspace, which gets a graph; switching to "Nacht", the default
  // workspace is saved over "Nacht": the open "Nacht" leaves the list, and "Nacht" shows the saved graph.
  // When the file of the open "Nacht" cannot be deleted, the switch is given up as after a Cancel.
  struct Case {
    const char* what;
    bool fileThere;
    const char* active;
    int workspaces;
  };
  const Case cases[] = {
      {"saved over the file", true, "Nacht", 1},
      {"the file cannot be deleted", false, kDefaultWorkspace, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    document->GetActiveWorkspace()->SetModified(TRUE);
    AnswerBox(KVID_NO);
    Command(2000);
    Command(32954);
    ASSERT_EQ(document->GetNumWorkspaces(), 2);
    CLPWorkspace* standard = document->GetActiveWorkspace();
    ASSERT_NE(standard, nullptr);
    standard->AddModule(workspacetest::KitModule("Trend C4", "C4", 0, 0, 0, 1).release());
    standard->SetModified(TRUE);
    if (!c.fileThere) {
      std::string native;
      ASSERT_TRUE(platform::NativePath(document->GetWorkspacePath("Nacht"), &native));
      std::filesystem::remove(native);
    }
    boxes.clear();
    AnswerBox(KVID_YES);
    Name(CDlgWorkspaceSaveAs::IDD, "Nacht");
    AnswerBox(c.fileThere ? KVID_YES : KVID_OK);
    Command(EntryOf("Nacht"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, c.fileThere ? "Arbeitsbereichsname existiert bereits. Wollen Sie den vorhandenen "
                                           "Arbeitsbereich \xFC" "berschreiben?"
                                         : "Arbeitsbereich kann nicht gel\xF6scht werdenNacht");
    EXPECT_EQ(document->GetActiveWorkspaceName(), CString(c.active));
    EXPECT_EQ(document->GetActiveWorkspace(), standard);
    EXPECT_EQ(standard->IsModified(), !c.fileThere);
    EXPECT_EQ(document->GetNumWorkspaces(), c.workspaces);
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // The close asks nothing more.
    for (int w = 0; w < document->GetNumWorkspaces(); ++w) document->GetWorkspace(w)->SetModified(FALSE);
  }
}

TEST_F(WorkspaceCommands, ATargetThatCannotBeReadGivesTheDefaultWorkspace) {
  CLivePlotDoc* document = Document();
  Command(2000);
  ASSERT_EQ(document->GetActiveWorkspaceName(), CString("Nacht"));
  // An entry whose file went after the list was made.
  ASSERT_NE(WorkspacePopup(), nullptr);
  WorkspacePopup()->InsertMenu(0, MF_BYPOSITION | MF_STRING, 2001, "Fehlt");
  AnswerBox(KVID_OK);
  Command(2001);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Arbeitsbereich nicht anwendbar");
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(kDefaultWorkspace));
  EXPECT_NE(document->FindWorkspace("Nacht"), nullptr);
}

TEST_F(WorkspaceCommands, TheDefaultWorkspaceIsSavedUnderANameWithinThirtySavedWorkspaces) {
  CLivePlotDoc* document = Document();
  CLPWorkspace* standard = document->GetActiveWorkspace();
  document->SetNumSavedWorkspaces(30);
  AnswerBox(KVID_OK);
  Command(32823);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Es gibt bereits 30 Arbeitsbereiche. L\xF6schen Sie einige Arbeitsbereiche, bevor Sie neue erstellen.");
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(kDefaultWorkspace));
  // With 29 it asks for a name; "Nacht" is open: its file goes, it leaves the list, and the active one is
  // saved under its name (the dialog asks before the file is replaced).
  document->SetNumSavedWorkspaces(29);
  Command(2000);
  Command(32954);
  standard = document->GetActiveWorkspace();
  ASSERT_EQ(document->GetNumWorkspaces(), 2);
  Name(CDlgWorkspaceSaveAs::IDD, "Nacht");
  AnswerBox(KVID_YES);
  Command(32823);
  EXPECT_EQ(document->GetNumWorkspaces(), 1);
  EXPECT_EQ(document->FindWorkspace("Nacht"), standard);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Nacht"));
  EXPECT_TRUE(Exists("Nacht"));
  EXPECT_FALSE(standard->IsModified());
  // Save-As of a named workspace keeps the old file.
  Name(CDlgWorkspaceSaveAs::IDD, "Abend");
  Command(32961);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Abend"));
  EXPECT_TRUE(Exists("Abend"));
  EXPECT_TRUE(Exists("Nacht"));
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(WorkspaceCommands, SavingUnderTheNameOfAnOpenWorkspaceKeepsTheRefreshRunning) {
  // The open workspace of the name gives up its file with its graphs, which stops the refresh; the save
  // goes on with it running again, whether that file went or could not be deleted.
  struct Case {
    const char* what;
    bool fileThere;
    int workspaces;
    const char* active;
  };
  const Case cases[] = {
      {"its file is deleted", true, 1, "Nacht"},
      {"its file cannot be deleted", false, 2, kDefaultWorkspace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    Command(2000);
    Command(32954);
    ASSERT_EQ(document->GetNumWorkspaces(), 2);
    if (!c.fileThere) {
      std::string native;
      ASSERT_TRUE(platform::NativePath(document->GetWorkspacePath("Nacht"), &native));
      std::filesystem::remove(native);
    }
    boxes.clear();
    Name(CDlgWorkspaceSaveAs::IDD, "Nacht");
    AnswerBox(c.fileThere ? KVID_YES : KVID_OK);
    Command(32961);
    ASSERT_EQ(boxes.size(), 1u);
    if (!c.fileThere) {
      EXPECT_EQ(boxes[0].text, "Arbeitsbereich kann nicht gel\xF6scht werdenNacht");
    }
    EXPECT_EQ(document->GetNumWorkspaces(), c.workspaces);
    EXPECT_EQ(document->GetActiveWorkspaceName(), CString(c.active));
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
}

TEST_F(WorkspaceCommands, DeleteRenameAndCloseAskAndShowTheDefaultWorkspace) {
  CLivePlotDoc* document = Document();
  Command(2000);
  ASSERT_EQ(document->GetActiveWorkspaceName(), CString("Nacht"));
  // Rename: file and workspace.
  Name(CDlgWorkspaceRename::IDD, "Morgen");
  Command(32957);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Morgen"));
  EXPECT_TRUE(Exists("Morgen"));
  EXPECT_FALSE(Exists("Nacht"));
  // Delete: No keeps it; Yes removes the file and shows the default workspace.
  AnswerBox(KVID_NO);
  Command(32956);
  EXPECT_TRUE(Exists("Morgen"));
  AnswerBox(KVID_YES);
  Command(32956);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Wollen Sie den aktuellen Arbeitsbereich wirklich l\xF6schen?");
  EXPECT_FALSE(Exists("Morgen"));
  EXPECT_EQ(document->FindWorkspace("Morgen"), nullptr);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(kDefaultWorkspace));
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // A delete that fails names the workspace and keeps it.
  TearDown();
  SetUp();
  boxes.clear();
  document = Document();
  Command(2000);
  std::string native;
  ASSERT_TRUE(platform::NativePath(document->GetWorkspacePath("Nacht"), &native));
  std::filesystem::remove(native);
  AnswerBox(KVID_YES);
  AnswerBox(KVID_OK);
  Command(32956);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Arbeitsbereich kann nicht gel\xF6scht werdenNacht");
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Nacht"));

  // Close: Yes clears it and shows the default workspace; its file stays.
  PutWorkspace("Nacht", {graph.get()});
  boxes.clear();
  AnswerBox(KVID_YES);
  Command(33002);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, 40), "Wenn dieser Arbeitsbereich geschlossen i");
  EXPECT_EQ(document->FindWorkspace("Nacht"), nullptr);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(kDefaultWorkspace));
  EXPECT_TRUE(Exists("Nacht"));
}

}  // namespace
