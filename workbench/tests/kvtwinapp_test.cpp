/*
 * Drives a CKvtWinApp through command lines, DDE commands and its recent-file list, and checks
 * which documents open, with which read-only answer, and what is printed. SetUp registers a
 * template whose document appends its path and the answer of IsOpenReadOnly to g_opened and whose
 * view appends to g_printed, so the opening tests compare plain lists. IsOpenReadOnly hands out a
 * pending request once and clears it, so the order of the calls that ask matters. Both lists are
 * globals: SetUp clears them, and the table-driven tests clear them again for each case.
 */
#include "workbench/framework/kvtwinapp.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frameworktest.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/frameids.h"
#include "platform/ui/menu.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"

namespace {

using workbenchtest::ReportedAssertions;

// What the documents saw: the path each opened with the read-only answer it got, and what was printed.
struct Opened {
  std::string path;
  bool readOnly;
  bool operator==(const Opened&) const = default;
};
std::vector<Opened> g_opened;
std::vector<std::string> g_printed;

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// Opened; it makes a failed comparison of g_opened readable.
void PrintTo(const Opened& o, std::ostream* os) { *os << o.path << (o.readOnly ? " (read-only)" : ""); }

// Asks the application whether to open read-only, once per file, as the review program's document does.
class RecordingDoc : public CDocument {
  DECLARE_DYNCREATE(RecordingDoc)
 public:
  // Succeeds without touching the disk, so the tests can use paths of files that do not exist. A
  // second question to IsOpenReadOnly here would get FALSE, as the first one takes the request.
  BOOL OnOpenDocument(LPCSTR path) override {
    auto* app = static_cast<CKvtWinApp*>(AfxGetApp());
    g_opened.push_back({path, app->IsOpenReadOnly() != FALSE});
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(RecordingDoc, CDocument)

class WinAppRecordingView : public CView {
  DECLARE_DYNCREATE(WinAppRecordingView)
 public:
  void OnDraw(CDC*) override {}
  // Notes the path of the view's own document instead of printing, which shows that the print
  // command reached the document just opened.
  afx_msg void OnPrintDirect() { g_printed.push_back(GetDocument()->GetPathName().GetString()); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(WinAppRecordingView, CView)
BEGIN_MESSAGE_MAP(WinAppRecordingView, CView)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
END_MESSAGE_MAP()

// A document frame without a menu resource.
class BareFrame : public CFrameWnd {
  DECLARE_DYNCREATE(BareFrame)
 public:
  // Ignores the resource id, which is 0 in the template of SetUp, and creates the window directly.
  // The context has to be passed on, because the frame creates its view from it.
  BOOL LoadFrame(UINT, DWORD style, CWnd* parent, CCreateContext* context) override {
    return Create(nullptr, "Befund", style, rectDefault, parent, nullptr, 0, context);
  }
};
IMPLEMENT_DYNCREATE(BareFrame, CFrameWnd)

class TestApp : public CKvtWinApp {
 public:
  TestApp() : CKvtWinApp("Befundung") {}
  using CKvtWinApp::LoadStdProfileSettings;
  // Sets the request directly, as if an earlier step had left it pending.
  void Pend(BOOL readOnly) { m_bOpenReadOnly = readOnly; }
};

class KvtWinApp : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    g_opened.clear();
    g_printed.clear();
    app.AddDocTemplate(new CMultiDocTemplate(0, RUNTIME_CLASS(RecordingDoc), RUNTIME_CLASS(BareFrame),
                                             RUNTIME_CLASS(WinAppRecordingView)));
  }
  // Documents are closed first, since closing their frames may post a quit message; the loop then
  // removes it, so that it cannot end a message loop of the next test.
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    FrameworkUiTest::TearDown();
  }
  std::string Path(const char* name) const { return folder / name; }

  TestApp app;
  testsupport::TempFolder folder{"kvtwinapp"};
};

// Each case pairs the arguments and a request left from before with the expected opens and prints.
// An ordinary open replaces the old request: x alone with TRUE pending opens as {x, false}. A
// print leaves it alone, so "/ReadOnly /p x" gives {x, false} with nothing pending and {x, true}
// with TRUE pending.
TEST_F(KvtWinApp, CommandLineOpensReadOnlyOnlyWithTheExactSwitch) {
  const std::string x = Path("x.sig");
  const struct {
    std::vector<std::string> args;
    BOOL pending;  // the request before the command line is processed
    std::vector<Opened> opened;
    std::vector<std::string> printed;
  } cases[] = {
      {{"/ReadOnly", x}, FALSE, {{x, true}}, {}},
      {{"-ReadOnly", x}, FALSE, {{x, true}}, {}},
      // Another letter case is the framework's switch, which ignores it.
      {{"/readonly", x}, FALSE, {{x, false}}, {}},
      {{"/readonly", x}, TRUE, {{x, false}}, {}},
      {{x}, TRUE, {{x, false}}, {}},
      // Printing opens the file for the print without touching the request.
      {{"/ReadOnly", "/p", x}, FALSE, {{x, false}}, {x}},
      {{"/ReadOnly", "/p", x}, TRUE, {{x, true}}, {x}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line + (c.pending ? "(pending)" : ""));
    g_opened.clear();
    g_printed.clear();
    // The first element stands for the program name, which is not parsed as an argument. The
    // pointers refer to the strings in c.args, which outlive the parsing.
    std::vector<const char*> argv{"befund"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    CKvtCommandLineInfo info;
    AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    // Set after parsing and right before processing, so the case shows what ProcessShellCommand
    // does with the old request.
    app.Pend(c.pending);
    app.ProcessShellCommand(info);
    EXPECT_EQ(g_opened, c.opened);
    EXPECT_EQ(g_printed, c.printed);
    // The document's question took the request; the next one finds none.
    EXPECT_FALSE(app.IsOpenReadOnly());
    // The cases share the same path, and MFC activates a document that is already open instead of
    // opening it again; without this, later cases would record no open.
    app.CloseAllDocuments(FALSE);
  }
}

TEST_F(KvtWinApp, DdeReadOnlyMarkerBeforeOrAfterTheOpenCommand) {
  const std::string a = Path("abend.sig"), b = Path("morgen.sig");
  const struct {
    std::string command;
    BOOL pending;
    std::vector<Opened> opened;
    std::vector<std::string> printed;
    BOOL pendingAfter;  // what IsOpenReadOnly answers afterwards
  } cases[] = {
      {"[ReadOnly][open(\"" + a + "\")]", FALSE, {{a, true}}, {}, FALSE},
      {"[open(\"" + a + "\")][ReadOnly]", FALSE, {{a, true}}, {}, FALSE},
      {"[open(\"" + a + "\")]", FALSE, {{a, false}}, {}, FALSE},
      // The marker alone, or with another command, is taken out and changes nothing.
      {"[ReadOnly]", FALSE, {}, {}, FALSE},
      {"[ReadOnly]", TRUE, {}, {}, TRUE},
      {"[ReadOnly][print(\"" + b + "\")]", FALSE, {{b, false}}, {b}, FALSE},
      {"[ReadOnly][print(\"" + b + "\")]", TRUE, {{b, true}}, {b}, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + (c.pending ? " (pending)" : ""));
    g_opened.clear();
    g_printed.clear();
    app.Pend(c.pending);
    // OnDDECommand takes a writable, zero-terminated buffer, so the text is copied and the table
    // stays unchanged.
    std::vector<char> command(c.command.begin(), c.command.end());
    command.push_back('\0');
    const BOOL done = app.OnDDECommand(command.data());
    // With the marker taken out, "[ReadOnly]" alone leaves no command to carry out, so it is the
    // one case answered with FALSE.
    EXPECT_EQ(done, c.command != "[ReadOnly]");
    EXPECT_EQ(g_opened, c.opened);
    EXPECT_EQ(g_printed, c.printed);
    // The first question returns what is left and takes it, so the second finds nothing. For
    // "[ReadOnly]" with TRUE pending the answers are TRUE, then FALSE.
    EXPECT_EQ(app.IsOpenReadOnly(), c.pendingAfter);
    EXPECT_FALSE(app.IsOpenReadOnly());
    app.CloseAllDocuments(FALSE);
  }
}

// The shell's open command from another process, over the program's DDE service and its "System" topic.
TEST_F(KvtWinApp, DdeOpenReadOnlyFromAnotherProcess) {
  // A runtime folder of the test's own, so that no other test program's service of the same name answers.
  testsupport::ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path());
  app.EnableShellOpen();
  const std::string a = Path("abend.sig");
  // The shell's program runs from a thread of its own, while this one handles the conversation.
  std::atomic<bool> done{false};
  testsupport::ChildEnd end;
  // The lambda captures by reference, so end, done and a have to live until the join. It writes
  // end before it sets done.
  std::thread shell([&] {
    end = testsupport::RunProgram({testsupport::BuildProgram("platform_ui_ddeclient_helper"), app.m_pszExeName, "System",
                                   "[ReadOnly][open(\"" + a + "\")]"},
                                  nullptr, nullptr, {}, std::chrono::seconds(20));
    done = true;
  });
  // This thread has to keep handling messages, or the helper's conversation would get no answer.
  // The 25 seconds exceed the helper's 20, so a helper that hangs runs into its own limit first.
  const bool ended = uitest::PumpUntil([&] { return done.load(); }, 25000);
  // Joined before the assertion: a failing ASSERT_TRUE returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  shell.join();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(end.Succeeded()) << "the command was not acknowledged";
  EXPECT_EQ(g_opened, (std::vector<Opened>{{a, true}}));
  EXPECT_FALSE(app.IsOpenReadOnly());
}

// The file menu the recent files go into: the entry's item between Open and Exit.
void MakeFileMenu(CMenu& menu) {
  // A failure here returns from this helper only; the calling test goes on.
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, ID_FILE_OPEN, "&\326ffnen...");
  menu.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Zuletzt ge\366ffnete Datei");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_APP_EXIT, "&Beenden");
}

// Fills in by hand what the framework sets when it updates a menu: position 1 is the recent-file
// item of MakeFileMenu, and the maximum is the item count, 4 for a fresh menu.
CCmdUI RecentFileItem(CMenu& menu) {
  CCmdUI item;
  item.m_pMenu = &menu;
  item.m_nIndex = 1;
  item.m_nIndexMax = menu.GetMenuItemCount();
  item.m_nID = ID_FILE_MRU_FILE1;
  return item;
}

TEST_F(KvtWinApp, RecentFilesShowFullPathsAndRecordingFolders) {
  const std::string ini = Path("Befundung.INI");
  app.m_pszProfileName = ini.c_str();
  const char* entries[] = {"D:\\rec\\night.SIG\\night.sig", "D:\\rec\\night.sig", "/home/ana/rec/night.SIG/night.sig",
                           "/home/ana/befunde/R&B.sig"};
  // The profile keys count from 1 while the list counts from 0, so File1 becomes entry 0.
  for (int i = 0; i < 4; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    ASSERT_TRUE(WritePrivateProfileString("Recent File List", key.c_str(), entries[i], ini.c_str()));
  }
  ASSERT_TRUE(WritePrivateProfileString("Settings", "PreviewPages", "2", ini.c_str()));
  app.LoadStdProfileSettings(4);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  EXPECT_EQ(app.m_pRecentFileList->GetSize(), 4);
  EXPECT_EQ(app.m_nNumPreviewPages, 2u);

  // Full paths, never shortened to the framework's display length; a recording folder by its own path.
  const char* shown[] = {"D:\\rec\\night.SIG", "D:\\rec\\night.sig", "/home/ana/rec/night.SIG",
                         "/home/ana/befunde/R&B.sig"};
  // The current folder passed in is "D:\rec\", 7 characters long, for which MFC's own list would
  // show the second entry as a bare file name. The first entry shows its folder because that ends
  // in .SIG; the second lies directly in "rec" and keeps its file name.
  for (int i = 0; i < 4; ++i) {
    CString name;
    EXPECT_TRUE(app.m_pRecentFileList->GetDisplayName(name, i, "D:\\rec\\", 7));
    EXPECT_STREQ(name, shown[i]);
  }

  CMenu menu;
  MakeFileMenu(menu);
  CCmdUI item = RecentFileItem(menu);
  app.m_pRecentFileList->UpdateMenu(&item);
  // The ampersand of "R&B" is doubled, since a single one would mark a menu shortcut instead of
  // being shown.
  const char* texts[] = {"&1 D:\\rec\\night.SIG", "&2 D:\\rec\\night.sig", "&3 /home/ana/rec/night.SIG",
                         "&4 /home/ana/befunde/R&&B.sig"};
  for (UINT i = 0; i < 4; ++i) {
    CString text;
    menu.GetMenuString(ID_FILE_MRU_FILE1 + i, text, MF_BYCOMMAND);
    EXPECT_STREQ(text, texts[i]);
    EXPECT_EQ(menu.GetMenuItemID(static_cast<int>(1 + i)), ID_FILE_MRU_FILE1 + i);
    EXPECT_FALSE(menu.GetMenuState(ID_FILE_MRU_FILE1 + i, MF_BYCOMMAND) & MF_GRAYED);
  }
  // Four entries take the place of one item, so the count goes from 4 to 7 and Exit moves from
  // position 3 to 6.
  EXPECT_EQ(menu.GetMenuItemCount(), 7u);
  EXPECT_EQ(menu.GetMenuItemID(6), static_cast<UINT>(ID_APP_EXIT));
  // The index ends on the last entry inserted, 1 + 4 - 1 = 4, so the framework's update loop goes
  // on with the item after it. The enable flag marks the item as handled, which keeps the
  // framework from greying it.
  EXPECT_EQ(item.m_nIndex, 4u);
  EXPECT_EQ(item.m_nIndexMax, 7u);
  EXPECT_TRUE(item.m_bEnableChanged);

  // Emptied, the list puts the item's own text back, disabled.
  for (int i = 0; i < 4; ++i) app.m_pRecentFileList->Remove(0);
  // A new item is needed because the first update left the old one at index 4 with its enable flag
  // set.
  CCmdUI again = RecentFileItem(menu);
  app.m_pRecentFileList->UpdateMenu(&again);
  CString text;
  menu.GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
  // The first update overwrote this text in the menu, so the list must have kept it from then.
  EXPECT_STREQ(text, "Zuletzt ge\366ffnete Datei");
  EXPECT_TRUE(menu.GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(KvtWinApp, TenEntriesNumberTheTenthZero) {
  // Built directly and filled by index, so no profile takes part.
  CRecentFileListFolderBased list(0, "Recent File List", "File%d", 10);
  for (int i = 0; i < 10; ++i) list[i] = ("/home/ana/rec/n" + std::to_string(i + 1) + ".SIG/n.sig").c_str();
  CMenu menu;
  MakeFileMenu(menu);
  CCmdUI item = RecentFileItem(menu);
  list.UpdateMenu(&item);
  CString text;
  menu.GetMenuString(ID_FILE_MRU_FILE1 + 8, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&9 /home/ana/rec/n9.SIG");
  // The shortcut is a single digit, the entry's number modulo 10: the entry at index 9 is number
  // 10 and gets 0.
  menu.GetMenuString(ID_FILE_MRU_FILE1 + 9, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&0 /home/ana/rec/n10.SIG");
}

TEST_F(KvtWinApp, ChoosingARecentEntryOpensTheStoredPath) {
  const std::string ini = Path("Befundung.INI");
  app.m_pszProfileName = ini.c_str();
  const std::string stored = Path("night.SIG/night.sig");
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", stored.c_str(), ini.c_str()));
  app.LoadStdProfileSettings(4);
  CString name;
  ASSERT_TRUE(app.m_pRecentFileList->GetDisplayName(name, 0, nullptr, 0));
  EXPECT_STREQ(name, Path("night.SIG").c_str());
  // Sends the command as a click on the first entry would. The menu shows only the folder, but the
  // open has to get the full stored path, here without a read-only request.
  EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(g_opened, (std::vector<Opened>{{stored, false}}));
}

TEST_F(KvtWinApp, ASecondLoadIsReportedAndItsListReplacesTheFirst) {
  const std::string first = Path("first.INI"), second = Path("second.INI");
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "/home/ana/a.sig", first.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Settings", "PreviewPages", "3", first.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Recent File List", "File1", "/home/ana/b.sig", second.c_str()));
  // Created before the first load, so the check after it proves that a single load reports
  // nothing.
  ReportedAssertions reported;
  app.m_pszProfileName = first.c_str();
  app.LoadStdProfileSettings(4);
  EXPECT_EQ(app.m_nNumPreviewPages, 3u);
  EXPECT_TRUE(reported.Sources().empty());

  app.m_pszProfileName = second.c_str();
  // Asks for 2 entries instead of 4, so the size shows that the list was replaced and not just
  // read again.
  app.LoadStdProfileSettings(2);
  EXPECT_EQ(reported.Sources(), std::vector<std::string>{"KvtWinApp"});
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  EXPECT_EQ(app.m_pRecentFileList->GetSize(), 2);
  EXPECT_STREQ((*app.m_pRecentFileList)[0], "/home/ana/b.sig");
  EXPECT_EQ(app.m_nNumPreviewPages, 0u);  // the second profile has none
}

// A list of 2 has the indexes 0 and 1. Index 2 is reported, while the unused index 1 just gives
// FALSE, so exactly one report is expected. Both failures leave the caller's string as it was.
TEST_F(KvtWinApp, DisplayNameOutsideTheListIsReported) {
  CRecentFileListFolderBased list(0, "Recent File List", "File%d", 2);
  list[0] = "/home/ana/a.sig";
  ReportedAssertions reported;
  CString name = "unber\374hrt";
  EXPECT_FALSE(list.GetDisplayName(name, 2, nullptr, 0));
  EXPECT_FALSE(list.GetDisplayName(name, 1, nullptr, 0));  // empty entry: not reported
  EXPECT_EQ(reported.Sources(), std::vector<std::string>{"KvtWinApp"});
  EXPECT_STREQ(name, "unber\374hrt");
}

}  // namespace
