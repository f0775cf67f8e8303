// Documents, views, templates and frames: command routing, accelerators, menus, updates, opening, saving,
// closing, dropped files and help.
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/winhelp.h"
#include "resources/frames.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

// Handlers of the view, document, template, frame and application append here, and the tests
// compare the whole vector, so a second handler running for the same command fails a test just as
// a wrong one does.
std::vector<std::string> g_docLog;
void DocLog(const std::string& entry) { g_docLog.push_back(entry); }

struct HelpCall {
  // Held as a copy, with a null file name stored as an empty string, so the checks can read it
  // after the call that passed it has returned.
  std::string file;
  UINT command;
  ULONG_PTR data;
};
std::vector<HelpCall> g_help;
// Returning TRUE tells the caller that the request was taken; with this handler set the help test
// expects no message box.
BOOL RecordHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  g_help.push_back({file ? file : "", command, data});
  return TRUE;
}
// As when no help viewer is set up: nothing takes the request.
BOOL RefuseHelp(HWND, LPCSTR, UINT, ULONG_PTR) { return FALSE; }

// A document of one text line, stored with the archive.
class TextDoc : public CDocument {
  DECLARE_DYNCREATE(TextDoc)
 public:
  std::string text;
  // The archive holds exactly one string, so both branches must stay in step: whatever is added to
  // the storing side has to be read back in the same order. CString serves as the archived type
  // and std::string only as the member.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << CString(text.c_str());
    } else {
      CString s;
      ar >> s;
      text = s.GetString();
    }
  }
  void DeleteContents() override { text.clear(); }
  // Mapped to ID_ROUTE_VIEW as well as ID_ROUTE_DOC. For the first it must stay silent while a
  // view takes the command; a "doc" entry there would show that the order of routing is broken.
  afx_msg void OnRouteDoc() { DocLog("doc"); }
  // The message map has no ON_COMMAND for ID_OPTIONS, so the menu item becomes enabled through
  // this update handler and not through the presence of a command handler.
  afx_msg void OnUpdateOptions(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TextDoc, CDocument)
BEGIN_MESSAGE_MAP(TextDoc, CDocument)
  ON_COMMAND(ID_ROUTE_VIEW, OnRouteDoc)
  ON_COMMAND(ID_ROUTE_DOC, OnRouteDoc)
  ON_UPDATE_COMMAND_UI(ID_OPTIONS, OnUpdateOptions)
END_MESSAGE_MAP()

class TextView : public CView {
  DECLARE_DYNCREATE(TextView)
 public:
  // Both pointers are kept for comparing identity only. The hint object may be a local of the test
  // and the sender dies with its frame, so neither is to be followed later.
  struct Update {
    CView* sender;
    LPARAM hint;
    CObject* object;
  };
  std::vector<Update> updates;
  std::vector<UINT> keys;
  void OnDraw(CDC*) override {}
  // Records first, then lets the base class do its usual work. Updates sent while a frame is set
  // up land here too, so a test that counts them clears the list beforehand.
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
    updates.push_back({pSender, lHint, pHint});
    CView::OnUpdate(pSender, lHint, pHint);
  }
  // Holds only keys that really arrived as WM_KEYDOWN. A key that was translated into a command
  // leaves no entry, which is how the accelerator test tells the two apart.
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { keys.push_back(nChar); }
  afx_msg void OnFastBackward() { DocLog("view fast backward"); }
  afx_msg void OnRouteView() { DocLog("view"); }
  // The title in the entry tells which document's view ran, where a bare "view" would not.
  afx_msg void OnPrintDirect() { DocLog("view print direct " + std::string(GetDocument()->GetTitle().GetString())); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TextView, CView)
BEGIN_MESSAGE_MAP(TextView, CView)
  ON_WM_KEYDOWN()
  ON_COMMAND(ID_FAST_BACKWARD, OnFastBackward)
  ON_COMMAND(ID_ROUTE_VIEW, OnRouteView)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
END_MESSAGE_MAP()

class TextFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TextFrame)
 public:
  afx_msg void OnRoute() { DocLog("frame"); }
  afx_msg void OnHelpTopics() { OnHelpFinder(); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TextFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TextFrame, CFrameWnd)
  ON_COMMAND(ID_ROUTE_VIEW, OnRoute)
  ON_COMMAND(ID_ROUTE_DOC, OnRoute)
  ON_COMMAND(ID_ROUTE_TEMPLATE, OnRoute)
  ON_COMMAND(ID_ROUTE_FRAME, OnRoute)
  ON_COMMAND(ID_HELP_FINDER, OnHelpTopics)
END_MESSAGE_MAP()

class TextTemplate : public CSingleDocTemplate {
 public:
  // The frame, document and view are created from their runtime classes, which is why each of the
  // three declares DYNCREATE. IDR_REVIEW names the resources that go with them, among them the
  // accelerator table the first test relies on.
  TextTemplate()
      : CSingleDocTemplate(IDR_REVIEW, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextFrame), RUNTIME_CLASS(TextView)) {}
  afx_msg void OnRoute() { DocLog("template"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TextTemplate, CSingleDocTemplate)
  ON_COMMAND(ID_ROUTE_VIEW, OnRoute)
  ON_COMMAND(ID_ROUTE_DOC, OnRoute)
  ON_COMMAND(ID_ROUTE_TEMPLATE, OnRoute)
END_MESSAGE_MAP()

class TextApp : public CWinApp {
 public:
  TextApp() : CWinApp("Befundung") {}
  CString promptAnswer;
  // Stands in for the file dialog: an empty promptAnswer acts like Cancel and leaves fileName
  // untouched, any other value is returned as the chosen name.
  BOOL DoPromptFileName(CString& fileName, UINT, DWORD, BOOL, CDocTemplate*) override {
    if (promptAnswer.IsEmpty()) return FALSE;
    fileName = promptAnswer;
    return TRUE;
  }
  afx_msg void OnRoute() { DocLog("app"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TextApp, CWinApp)
  ON_COMMAND(ID_ROUTE_VIEW, OnRoute)
  ON_COMMAND(ID_ROUTE_DOC, OnRoute)
  ON_COMMAND(ID_ROUTE_TEMPLATE, OnRoute)
  ON_COMMAND(ID_ROUTE_FRAME, OnRoute)
  ON_COMMAND(ID_ROUTE_APP, OnRoute)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

// The frames a test leaves open go with the application; a main window's end leaves WM_QUIT behind,
// which is taken here so that the next test's loops run.
class DocViewTest : public UiTest {
 protected:
  void SetUp() override {
    g_docLog.clear();
    g_help.clear();
    uitest::TakeMessageBoxes();
  }
  // The order matters: closing the documents can destroy the main window and so post WM_QUIT,
  // which DropQuit can only remove afterwards. The base class then finishes with the windows
  // already gone, and dialogs noted up to that point are discarded last.
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    DropQuit();
    UiTest::TearDown();
    uitest::TakeUnexpectedDialogs();
  }
  // The filter WM_QUIT to WM_QUIT leaves other messages in the queue. The result says whether at
  // least one quit was waiting; since the call also removes it, a second call returns false until
  // another is posted.
  static bool DropQuit() {
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
    return quit;
  }
  // OnFileNew hands nothing back, so the new document is fetched from the template's own list; an
  // empty list gives null, which callers assert against. The application has just this one
  // template here, so there is no choice of document type to make.
  TextDoc* NewSingleDocument() {
    auto* t = new TextTemplate;
    app.AddDocTemplate(t);
    app.OnFileNew();
    POSITION pos = t->GetFirstDocPosition();
    return pos ? static_cast<TextDoc*>(t->GetNextDoc(pos)) : nullptr;
  }
  // The cast is unchecked and holds because the templates in these tests create TextView objects.
  // Null means that the document has no view.
  static TextView* FirstView(CDocument* doc) {
    POSITION pos = doc->GetFirstViewPosition();
    return pos ? static_cast<TextView*>(doc->GetNextView(pos)) : nullptr;
  }

  TextApp app;
  // Declared after app and therefore destroyed before it. That is harmless to open documents,
  // since TearDown has closed them before either member goes.
  testsupport::TempFolder folder{"docview"};
};

TEST_F(DocViewTest, AcceleratorOfTheTemplateResourceReachesTheViewBeforeTheKey) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  TextView* view = FirstView(doc);
  auto* frame = static_cast<TextFrame*>(view->GetParentFrame());
  ASSERT_EQ(app.m_pMainWnd, frame);
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_NE(frame->m_hAccelTable, nullptr);
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, "Befundung - Aufzeichnung");

  // Ctrl+Left is command 32893; the view's handler runs and the key never arrives as WM_KEYDOWN.
  uitest::KeyDown(view->m_hWnd, VK_LEFT, nullptr, MK_CONTROL);
  uitest::KeyUp(view->m_hWnd, VK_LEFT, MK_CONTROL);
  uitest::PumpMessages();
  EXPECT_EQ(g_docLog, std::vector<std::string>{"view fast backward"});
  EXPECT_TRUE(view->keys.empty());
  // Without Ctrl the key is the view's.
  uitest::KeyDown(view->m_hWnd, VK_LEFT);
  uitest::PumpMessages();
  EXPECT_EQ(view->keys, std::vector<UINT>{VK_LEFT});
}

// The message maps overlap on purpose. ID_ROUTE_TEMPLATE, for instance, is mapped by template,
// frame and application: it passes view and document, is logged as "template", and the two later
// handlers must not run.
TEST_F(DocViewTest, CommandsGoToViewDocumentTemplateFrameAndApplicationInThatOrder) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = FirstView(doc)->GetParentFrame();
  // Each command is handled by the levels from its own on: the first of them takes it.
  const struct {
    UINT id;
    const char* taker;
  } cases[] = {{ID_ROUTE_VIEW, "view"}, {ID_ROUTE_DOC, "doc"}, {ID_ROUTE_TEMPLATE, "template"},
               {ID_ROUTE_FRAME, "frame"}, {ID_ROUTE_APP, "app"}};
  for (const auto& c : cases) {
    g_docLog.clear();
    frame->SendMessage(WM_COMMAND, c.id);
    EXPECT_EQ(g_docLog, std::vector<std::string>{c.taker}) << c.id;
  }
  // Sent to the view itself, a command the view and its document do not take still reaches the frame.
  g_docLog.clear();
  FirstView(doc)->SendMessage(WM_COMMAND, ID_ROUTE_FRAME);
  EXPECT_EQ(g_docLog, std::vector<std::string>{"frame"});
}

TEST_F(DocViewTest, MenuOpeningRunsTheUpdateHandlersAlongTheRouting) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = FirstView(doc)->GetParentFrame();
  CMenu* bar = frame->GetMenu();
  ASSERT_NE(bar, nullptr);
  CMenu* view = bar->GetSubMenu(1);
  ASSERT_NE(view, nullptr);
  // The item has to start out grayed, or finding it enabled further down would prove nothing about
  // the update handler.
  EXPECT_TRUE(view->GetMenuState(ID_OPTIONS, MF_BYCOMMAND) & MF_GRAYED);
  // The last argument packs two values: the low word 1 is the popup's position in the bar,
  // matching GetSubMenu(1), and the high word 0 says that it is not the window menu.
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), 1);
  // The document's update handler enables "Optionen"; the view's command handler keeps its item
  // enabled; an item nobody handles is disabled.
  EXPECT_FALSE(view->GetMenuState(ID_OPTIONS, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(view->GetMenuState(ID_FAST_BACKWARD, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(view->GetMenuState(ID_NO_HANDLER, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(DocViewTest, UpdateAllViewsReachesEveryViewButTheSender) {
  auto* t = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextFrame), RUNTIME_CLASS(TextView));
  app.AddDocTemplate(t);
  // A null path asks for a new, empty document with its first frame; the loop below adds two more
  // frames, which makes the three views asserted later.
  CDocument* doc = t->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  for (int i = 0; i < 2; ++i) {
    CFrameWnd* frame = t->CreateNewFrame(doc, nullptr);
    ASSERT_NE(frame, nullptr);
    t->InitialUpdateFrame(frame, doc);
  }
  std::vector<TextView*> views;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) views.push_back(static_cast<TextView*>(doc->GetNextView(pos)));
  ASSERT_EQ(views.size(), 3u);
  // Three frames of one document are numbered in their titles.
  CString title;
  views[2]->GetParentFrame()->GetWindowText(title);
  EXPECT_EQ(title, "Befundung - Aufzeichnung1:3");

  // An empty class is enough, because only the object's address is compared when the hint arrives.
  class Hint : public CObject {
  } object;
  for (TextView* v : views) v->updates.clear();
  doc->UpdateAllViews(nullptr, 2, &object);
  for (TextView* v : views) {
    ASSERT_EQ(v->updates.size(), 1u);
    EXPECT_EQ(v->updates[0].sender, nullptr);
    EXPECT_EQ(v->updates[0].hint, 2);
    EXPECT_EQ(v->updates[0].object, &object);
  }
  // With views[1] as the sender its count stays at 1 from the round before, while the others go
  // from 1 to 2. The null sender of the first round excluded nobody.
  doc->UpdateAllViews(views[1], 5, nullptr);
  EXPECT_EQ(views[0]->updates.size(), 2u);
  EXPECT_EQ(views[1]->updates.size(), 1u);
  EXPECT_EQ(views[2]->updates.size(), 2u);
  EXPECT_EQ(views[2]->updates[1].sender, views[1]);
  EXPECT_EQ(views[2]->updates[1].hint, 5);

  // Closing the last frame of the document closes (and deletes) the document.
  for (TextView* v : views) v->GetParentFrame()->SendMessage(WM_CLOSE);
  // The document is deleted by now and doc dangles, so the template's list is asked instead.
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
}

TEST_F(DocViewTest, DocumentsOpenOnceSaveWholeAndAskBeforeClosing) {
  auto* t = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextFrame), RUNTIME_CLASS(TextView));
  app.AddDocTemplate(t);
  const std::string path = folder / "nacht.sig";
  {
    // Written by a document that belongs to no template, so the file exists on disk while the
    // application still counts no open document.
    TextDoc source;
    source.text = "Schlaf";
    ASSERT_TRUE(source.OnSaveDocument(path.c_str()));
  }
  auto* doc = static_cast<TextDoc*>(app.OpenDocumentFile(path.c_str()));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->text, "Schlaf");
  EXPECT_EQ(doc->GetTitle(), "nacht.sig");
  // The same path again activates the open document.
  EXPECT_EQ(app.OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(app.GetOpenDocumentCount(), 1);
  CDocument* match = nullptr;
  // This file does not exist; the template still offers to try it. Only the path of the open
  // document gives yesAlreadyOpen and fills in match.
  EXPECT_EQ(t->MatchDocType((folder / "anders.sig").c_str(), match), CDocTemplate::yesAttemptNative);
  EXPECT_EQ(t->MatchDocType(path.c_str(), match), CDocTemplate::yesAlreadyOpen);
  EXPECT_EQ(match, doc);

  // A save that fails keeps the file as it was.
  doc->text = "Wach";
  doc->SetModifiedFlag();
  // Arms a failure for the next file replacement only, so it has to stand directly before the save
  // it is meant for.
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kWrite);
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);
  // Reads the file from disk on its own, outside the application, so it shows what was stored and
  // not the "Wach" still held by the open document.
  TextDoc check;
  ASSERT_TRUE(check.OnOpenDocument(path.c_str()));
  EXPECT_EQ(check.text, "Schlaf");

  // Closing asks; Cancel keeps the frame, No lets it go without saving.
  CFrameWnd* frame = FirstView(doc)->GetParentFrame();
  // The answer must be queued before WM_CLOSE is sent, because the question is asked and answered
  // while SendMessage is still running.
  uitest::AnswerMessageBox(IDCANCEL);
  frame->SendMessage(WM_CLOSE);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The byte C4 is the capital A umlaut in Windows-1252. The escape ends there because the
  // following n is no hexadecimal digit.
  EXPECT_EQ(boxes[0].text, "\xC4nderungen in nacht.sig speichern?");
  EXPECT_EQ(app.GetOpenDocumentCount(), 1);
  uitest::AnswerMessageBox(IDNO);
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.GetOpenDocumentCount(), 0);
  ASSERT_TRUE(check.OnOpenDocument(path.c_str()));
  EXPECT_EQ(check.text, "Schlaf");
}

TEST_F(DocViewTest, ClosingTheMainFrameClosesTheDocumentsAndEndsTheProgram) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  // Without the modified flag closing would ask nothing, and the Cancel queued next would have no
  // question to answer.
  doc->SetModifiedFlag();
  uitest::AnswerMessageBox(IDCANCEL);
  app.m_pMainWnd->SendMessage(WM_CLOSE);
  EXPECT_NE(app.m_pMainWnd, nullptr);
  // After Cancel the program must go on: the main window is still set and no WM_QUIT was posted.
  // The same check turns true after No.
  EXPECT_FALSE(DropQuit());
  uitest::AnswerMessageBox(IDNO);
  app.m_pMainWnd->SendMessage(WM_CLOSE);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.GetOpenDocumentCount(), 0);
  EXPECT_TRUE(DropQuit());
}

TEST_F(DocViewTest, FilesDroppedOnTheMainFrameOpenAsDocuments) {
  auto* t = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextFrame), RUNTIME_CLASS(TextView));
  app.AddDocTemplate(t);
  auto* main = new CFrameWnd;
  ASSERT_TRUE(main->LoadFrame(IDR_BROWSE));
  app.m_pMainWnd = main;
  const std::string a = folder / "a.sig", b = folder / "b.sig";
  for (const std::string& path : {a, b}) {
    TextDoc source;
    // Each file contains its own path, so the text of an opened document tells which file it came
    // from.
    source.text = path;
    ASSERT_TRUE(source.OnSaveDocument(path.c_str()));
  }
  // Not yet accepting: the drop is refused.
  uitest::DropFiles(main->m_hWnd, {a});
  EXPECT_EQ(app.GetOpenDocumentCount(), 0);
  main->DragAcceptFiles();
  uitest::DropFiles(main->m_hWnd, {a, b});
  ASSERT_EQ(app.GetOpenDocumentCount(), 2);
  POSITION pos = t->GetFirstDocPosition();
  // GetNextDoc moves pos on, so these two lines walk the list in order and also check that the
  // files were opened in the order they were dropped.
  EXPECT_EQ(static_cast<TextDoc*>(t->GetNextDoc(pos))->text, a);
  EXPECT_EQ(static_cast<TextDoc*>(t->GetNextDoc(pos))->text, b);
  main->DestroyWindow();
}

class HelpDialog : public CDialog {
 public:
  HelpDialog() : CDialog(IDD_HELPDLG) {}
  std::vector<int> helpedControls;
  afx_msg BOOL OnHelpInfo(HELPINFO* info) {
    helpedControls.push_back(info->iCtrlId);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HelpDialog, CDialog)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

TEST_F(DocViewTest, HelpReachesTheDialogAndTheHelpHandler) {
  // F1 in a dialog's edit: the dialog hears of it, with the control that had the focus.
  HelpDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_HELPDLG));
  CWnd* edit = dialog.GetDlgItem(IDC_HELPEDIT);
  ASSERT_NE(edit, nullptr);
  // The focus decides which control the help request names, so it has to be on the edit before F1
  // is pressed.
  edit->SetFocus();
  uitest::KeyDown(edit->m_hWnd, VK_F1);
  uitest::PumpMessages();
  EXPECT_EQ(dialog.helpedControls, std::vector<int>{IDC_HELPEDIT});
  dialog.DestroyWindow();

  // The application's help goes to the help handler with its help file; so does Help Topics.
  platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  // No command is given, and the checks below expect it to arrive as HELP_CONTEXT with 4711 as its
  // data.
  app.WinHelp(4711);
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_HELP_FINDER);
  platform::ui::SetHelpHandler(previous);
  ASSERT_EQ(g_help.size(), 2u);
  EXPECT_EQ(g_help[0].file, app.m_pszHelpFilePath);
  EXPECT_NE(g_help[0].file.find(".HLP"), std::string::npos);
  EXPECT_EQ(g_help[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(g_help[0].data, 4711u);
  EXPECT_EQ(g_help[1].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // Help Topics that nothing shows says so, once.
  previous = platform::ui::SetHelpHandler(RefuseHelp);
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_HELP_FINDER);
  // Put back before the assertions, since a failing ASSERT leaves the test at once and the
  // refusing handler would stay set for later tests.
  platform::ui::SetHelpHandler(previous);
  const std::vector<uitest::ShownMessageBox> told = uitest::TakeMessageBoxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.Find("Hilfeprogramm"), -1) << told[0].text.GetString();
}

TEST_F(DocViewTest, ClickingAViewMakesItTheActiveView) {
  auto* t = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextFrame), RUNTIME_CLASS(TextView));
  app.AddDocTemplate(t);
  CDocument* doc = t->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = FirstView(doc)->GetParentFrame();
  // A second view in the same frame, beside the first.
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(TextView);
  context.m_pCurrentDoc = doc;
  auto* second = new TextView;
  ASSERT_TRUE(second->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, 100, &context));
  // Creating a view in the frame does not activate it; the click that follows does.
  EXPECT_EQ(frame->GetActiveView(), FirstView(doc));
  uitest::Click(second->m_hWnd, POINT{5, 5});
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetActiveView(), second);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  // A view destroyed while active leaves the frame without an active view.
  second->DestroyWindow();
  EXPECT_EQ(frame->GetActiveView(), nullptr);
}

TEST_F(DocViewTest, BarsTakeTheirSideAndTheViewGetsTheRestAlsoInAFrameInsideAView) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  TextView* view = FirstView(doc);
  CFrameWnd* frame = view->GetParentFrame();
  frame->MoveWindow(0, 0, 400, 300);
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  // The bar was created after the frame had laid out its view, so the layout is run again before
  // anything is measured.
  frame->RecalcLayout();
  CRect client, barRect, viewRect;
  frame->GetClientRect(&client);
  bar.GetWindowRect(&barRect);
  view->GetWindowRect(&viewRect);
  // GetWindowRect gives screen coordinates; both rectangles are converted so that they can be
  // compared with the client area, whose origin is 0, 0.
  frame->ScreenToClient(&barRect);
  frame->ScreenToClient(&viewRect);
  EXPECT_EQ(barRect, CRect(0, 0, client.right, barRect.Height()));
  EXPECT_EQ(viewRect, CRect(0, barRect.bottom, client.right, client.bottom));
  CRect rest;
  // reposQuery only calculates: no window moves, and the space left over for the pane comes back
  // in rest, which must equal where the view already is.
  frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &rest);
  EXPECT_EQ(rest, viewRect);

  // A frame as a child window of the view, with a view of its own: commands climb from the inner frame
  // through the outer view and frame to the application.
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(TextView);
  context.m_pCurrentDoc = doc;
  auto* inner = new TextFrame;
  ASSERT_TRUE(inner->Create(nullptr, "Zoom", WS_CHILD | WS_VISIBLE | WS_CAPTION, CRect(10, 10, 110, 90), view, nullptr,
                            0, &context));
  inner->InitialUpdateFrame(doc, TRUE);
  auto* innerView = static_cast<TextView*>(inner->GetActiveView());
  ASSERT_NE(innerView, nullptr);
  EXPECT_EQ(innerView->GetParentFrame(), inner);
  EXPECT_EQ(inner->GetParentFrame(), frame);
  g_docLog.clear();
  inner->SendMessage(WM_COMMAND, ID_ROUTE_APP);
  // The inner view takes this one itself, whereas ID_ROUTE_APP before it found no taker until the
  // application.
  inner->SendMessage(WM_COMMAND, ID_ROUTE_VIEW);
  EXPECT_EQ(g_docLog, (std::vector<std::string>{"app", "view"}));
  inner->DestroyWindow();
  // The inner frame keeps its own active view, so destroying it must not disturb the outer
  // frame's.
  EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(DocViewTest, PromptsGoToTheMessageBar) {
  TextDoc* doc = NewSingleDocument();
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = FirstView(doc)->GetParentFrame();
  EXPECT_EQ(frame->GetMessageBar(), nullptr);
  // Without a message bar the text has nowhere to go; the call must simply return.
  frame->SetMessageText("ohne Leiste");
  CWnd bar;
  // The child id AFX_IDW_STATUS_BAR is what lets the frame find its message bar, so a plain static
  // control will do.
  ASSERT_TRUE(bar.Create("STATIC", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), frame, AFX_IDW_STATUS_BAR));
  EXPECT_EQ(frame->GetMessageBar(), &bar);
  frame->SetMessageText("Bereit");
  CString text;
  bar.GetWindowText(text);
  EXPECT_EQ(text, "Bereit");
  // A string id shows the first part of its string.
  frame->SetMessageText(IDR_REVIEW);
  bar.GetWindowText(text);
  EXPECT_EQ(text, "Befundung");
}

}  // namespace
