// The workspace and graph-list name dialogs as a person uses them: names typed and lists clicked, the
// questions answered, refusals that keep the dialog open, the records of the open dialog, and help.
#include "liveplot/dialogs/dlgworkspace.h"


#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using dialogtest::kOverwrite;
using dialogtest::kSeparators;
using dialogtest::kTaken;

using dialogtest::kConfirmLoad;

// The whole text of the edit is selected and the edit has the focus.
void ExpectWholeTextSelected(uitest::DialogDriver& d, int id) {
  // Both halves matter after a refusal: with the focus in the edit and all of it selected, the
  // next key typed replaces the refused name.
  const HWND edit = ::GetDlgItem(d.Handle(), id);
  DWORD from = 0, to = 0;
  ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  // The end of a selection is the position after its last character, so it equals the length when
  // everything is selected: 4 for "Demo".
  EXPECT_EQ(static_cast<int>(to), d.Text(id).GetLength());
  EXPECT_EQ(::GetFocus(), edit);
}

// The texts of a list view's items, in order.
std::vector<CString> Items(HWND list) {
  // The cast is unchecked, so the handle must belong to a list view.
  CListCtrl* control = static_cast<CListCtrl*>(CWnd::FromHandle(list));
  std::vector<CString> items;
  for (int i = 0; i < control->GetItemCount(); ++i) items.push_back(control->GetItemText(i, 0));
  return items;
}

// A click in the middle of a list view's item, as the person clicks it.
void ClickItem(HWND list, int item) {
  uitest::PumpMessages();  // the icon view lays its items out in the loop
  CRect rect;
  // A failed ASSERT leaves only this helper; the test that called it runs on without the click.
  ASSERT_TRUE(static_cast<CListCtrl*>(CWnd::FromHandle(list))->GetItemRect(item, &rect, LVIR_BOUNDS));
  uitest::Click(list, rect.CenterPoint());
}

// The search starts before the first item because of the -1, and the result is -1 when nothing is
// selected.
int Selected(HWND list) { return static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }

using dialogtest::Ending;
using dialogtest::kEndings;

// The tests count on a workspace named Demo being there from the start: saving under that name
// asks first, and renaming to it is refused.
class WorkspaceDialogs : public dialogtest::WorkspaceFolderTest {};

TEST_F(WorkspaceDialogs, SaveAsAsksBeforeReplacingAndKeepsTheRefusedNameSelected) {
  uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Speichern unter"));
    EXPECT_EQ(d.Text(CDlgWorkspaceSaveAs::kNameEdit), CString("Schlaf"));
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
    d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "Demo");
    // The question opens inside the click on OK, so its answer is registered before the click. No
    // returns to the dialog, Yes further down closes it.
    Answer(KVID_NO);
    d.Click(IDOK);
    ExpectWholeTextSelected(d, CDlgWorkspaceSaveAs::kNameEdit);
    // A name with a separator is refused outright with a plain message, and no question about
    // replacing follows.
    d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "a/b");
    Answer(KVID_OK);
    d.Click(IDOK);
    ExpectWholeTextSelected(d, CDlgWorkspaceSaveAs::kNameEdit);
    d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "Demo");
    Answer(KVID_YES);
    d.Click(IDOK);
  });
  CDlgWorkspaceSaveAs dialog(nullptr, "Schlaf");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetName(), CString("Demo"));
  // The middle field is true for the boxes answered with Yes or No and false for the one that has
  // only OK.
  EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kOverwrite, true, 'S'},
                                            {kSeparators, false, 'S'},
                                            {kOverwrite, true, 'S'}}));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

TEST_F(WorkspaceDialogs, SaveAsOfAReviewerDocumentLooksAtTheReviewerFolder) {
  CLivePlotDoc document;
  // The document lives on the stack, so the framework must not delete it when it closes.
  document.m_bAutoDelete = FALSE;
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  // The order matters: the file put into the Reviewer folder in the second round stays there, so
  // the round without it has to come first.
  for (bool inReviewer : {false, true}) {
    SCOPED_TRACE(inReviewer ? "in the Reviewer folder" : "only in the Independent folder");
    if (inReviewer) dialogtest::PutFile(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\Demo.lpw");
    uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [&](uitest::DialogDriver& d) {
      // Registered only when a question is due. In the first round a Demo in the other folder must
      // not raise one.
      if (inReviewer) Answer(KVID_YES);
      d.Click(IDOK);
    });
    CDlgWorkspaceSaveAs dialog(nullptr, "Demo", &document);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(TakeBoxes().size(), inReviewer ? 1u : 0u);
  }
}

TEST_F(WorkspaceDialogs, SaveAsClearsItsRecordHoweverItEnds) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.how);
    HWND recorded = nullptr;
    uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [&](uitest::DialogDriver& d) {
      recorded = CLivePlotApp::GetOpenDialog();
      EXPECT_EQ(recorded, d.Handle());
      e.end(d);
    });
    CDlgWorkspaceSaveAs dialog(nullptr, "Neu");
    EXPECT_EQ(dialog.DoModal(), e.result);
    // Shows that the script ran and saw a handle; without it the null check below would also pass
    // for a dialog that never recorded itself.
    EXPECT_NE(recorded, nullptr);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

TEST_F(WorkspaceDialogs, RenameStartsEmptyRefusesAnExistingNameAndDoesNotRecordItself) {
  uitest::OnDialog(CDlgWorkspaceRename::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Umbenennen"));
    EXPECT_EQ(d.Text(CDlgWorkspaceRename::kNameEdit), CString(""));
    // Unlike Save As, this dialog leaves the application's record alone, so it stays null while
    // the dialog is open.
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
    d.SetText(CDlgWorkspaceRename::kNameEdit, "Demo");
    // A taken name gets a message with OK only; there is no way to replace the other workspace
    // from here.
    Answer(KVID_OK);
    d.Click(IDOK);
    ExpectWholeTextSelected(d, CDlgWorkspaceRename::kNameEdit);
    d.SetText(CDlgWorkspaceRename::kNameEdit, "Nacht");
    d.Click(IDOK);
  });
  CDlgWorkspaceRename dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetName(), CString("Nacht"));
  EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kTaken, false, 'S'}}));
}

TEST_F(WorkspaceDialogs, GraphListSaveTakesAClickedNameAndAsksBeforeReplacing) {
  // The file name is appended directly, so the folder in lists has to end with a separator.
  for (const char* file : {"Liste1.glf", "Liste2.glf"}) dialogtest::PutFile(lists + file);
  uitest::OnDialog(CDlgWorkspaceSaveGraphList::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Kurvenliste speichern"));
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), d.Handle());
    const HWND list = ::GetDlgItem(d.Handle(), CDlgWorkspaceSaveGraphList::kList);
    // Names are shown without their extension.
    EXPECT_EQ(Items(list), (std::vector<CString>{"Liste1", "Liste2"}));
    EXPECT_EQ(d.Text(CDlgWorkspaceSaveGraphList::kNameEdit), CString("Neue Liste"));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.Handle(), CDlgWorkspaceSaveGraphList::kNameEdit));
    // The click copies the item's name over the suggested "Neue Liste", and that copied name is
    // what OK then finds to exist.
    ClickItem(list, 0);
    EXPECT_EQ(d.Text(CDlgWorkspaceSaveGraphList::kNameEdit), CString("Liste1"));
    Answer(KVID_NO);
    d.Click(IDOK);
    // The click on OK had moved on from the edit; after No the focus must be back there.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.Handle(), CDlgWorkspaceSaveGraphList::kNameEdit));
    Answer(KVID_YES);
    d.Click(IDOK);
  });
  CDlgWorkspaceSaveGraphList dialog(nullptr, lists, "Neue Liste");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetName(), CString("Liste1"));
  // The two spaces after the name belong to the dialog's text.
  const Box question{"Liste1  besteht bereits. Ersetzen?", true, '!'};
  EXPECT_EQ(TakeBoxes(), (std::vector<Box>{question, question}));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  // "Neu" is not among the two files, so even an ending by OK has nothing to ask about, and no
  // answer is registered.
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.how);
    uitest::OnDialog(CDlgWorkspaceSaveGraphList::IDD, [&](uitest::DialogDriver& d) { e.end(d); });
    CDlgWorkspaceSaveGraphList ended(nullptr, lists, "Neu");
    EXPECT_EQ(ended.DoModal(), e.result);
    EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  }
}

// Records what a dialog records with its opener.
class OwnerRecord : public IOpenDialogRecord {
 public:
  // Clearing is recorded as well, as a null handle, so a dialog that opens and ends properly
  // leaves exactly two entries.
  void SetOpenDialog(HWND dialog) override { records.push_back(dialog); }
  std::vector<HWND> records;
};

TEST_F(WorkspaceDialogs, GraphListLoadListsTheFolderInThePlatformsOrderAndKeepsASelection) {
  // The names are chosen for the order and the filter: "a" comes before "B", which a plain
  // comparison of character codes would reverse, and the file with a leading dot is not listed at
  // all.
  for (const char* file : {"B.glf", "a.glf", ".versteckt.glf"}) dialogtest::PutFile(lists + file);
  OwnerRecord owner;
  HWND shown = nullptr;
  uitest::OnDialog(CDlgWorkspaceNew::IDD, [&](uitest::DialogDriver& d) {
    shown = d.Handle();
    EXPECT_EQ(d.Caption(), CString("Kurvenliste laden"));
    const HWND list = ::GetDlgItem(d.Handle(), CDlgWorkspaceNew::kList);
    EXPECT_EQ(Items(list), (std::vector<CString>{"a", "B"}));
    EXPECT_EQ(Selected(list), 0);
    ClickItem(list, 1);
    EXPECT_EQ(Selected(list), 1);
    CRect client;
    CWnd::FromHandle(list)->GetClientRect(&client);
    // Four pixels in from the bottom right corner is empty space with only two items in the list.
    // A list view normally drops its selection on such a click, but here item 1 has to stay
    // selected.
    uitest::Click(list, CPoint(client.right - 4, client.bottom - 4));
    // Messages posted by the click are handled first, so that the selection is read in its final
    // state.
    uitest::PumpMessages();
    EXPECT_EQ(Selected(list), 1);
    // Loading is confirmed each time: No keeps the dialog open with its selection, and Yes ends it
    // with item 1.
    Answer(KVID_NO);
    d.Click(IDOK);
    Answer(KVID_YES);
    d.Click(IDOK);
  });
  CDlgWorkspaceNew dialog(lists, 1, nullptr, &owner);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectedItem(), 1);
  EXPECT_EQ(dialog.GetSelectedName(), CString("B"));
  EXPECT_EQ(TakeBoxes(), (std::vector<Box>{{kConfirmLoad, true, '!'}, {kConfirmLoad, true, '!'}}));
  // The opener's record gets the handle on opening and null at the end, in that order.
  EXPECT_EQ(owner.records, (std::vector<HWND>{shown, nullptr}));
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
}

TEST_F(WorkspaceDialogs, GraphListLoadClearsTheOwnersRecordHoweverItEndsAndAnEmptyFolderGivesIndexZero) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.how);
    // A new record for each ending, so that every round is checked against its own two entries.
    OwnerRecord owner;
    HWND shown = nullptr;
    uitest::OnDialog(CDlgWorkspaceNew::IDD, [&](uitest::DialogDriver& d) {
      shown = d.Handle();
      EXPECT_TRUE(Items(::GetDlgItem(d.Handle(), CDlgWorkspaceNew::kList)).empty());
      e.end(d);
    });
    CDlgWorkspaceNew dialog(lists, 0, nullptr, &owner);
    EXPECT_EQ(dialog.DoModal(), e.result);
    EXPECT_EQ(owner.records, (std::vector<HWND>{shown, nullptr}));
    // Index 0 is also what the first item of a filled list gives, so only the empty name tells
    // that nothing was there to choose.
    EXPECT_EQ(dialog.GetSelectedItem(), 0);
    EXPECT_EQ(dialog.GetSelectedName(), CString(""));
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(WorkspaceDialogs, HelpButtonAndF1OpenTheChoosersTopic) {
  const dialogtest::HelpRecorder help({{"IDD_WORKSPACE_NEW", 130}});
  uitest::OnDialog(CDlgWorkspaceNew::IDD, [&](uitest::DialogDriver& d) {
    d.Click(CDlgWorkspaceNew::kHelp);
    // F1 goes to the list and not to the dialog itself: the key must reach the help also when a
    // child control receives it.
    uitest::TypeKey(::GetDlgItem(d.Handle(), CDlgWorkspaceNew::kList), VK_F1);
    d.Click(IDCANCEL);
  });
  CDlgWorkspaceNew dialog(lists, 0, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // One entry from the button and one from F1.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{130, 130}));
}

}  // namespace
