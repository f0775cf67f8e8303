// The application's shell side: command line, the shell's DDE commands from another process, the
// recent-file list and the profile values.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/recentfilelist.h"
#include "platform/ui/shellcommand.h"
#include "platform/ui/winhelp.h"
#include "resources/frames.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

// Checks the two parsers with tables of inputs, then drives an application object against real
// child processes and files in a temporary folder. For the DDE commands a client program is
// spawned while this thread keeps pumping messages, and the open documents and g_printed show what
// the commands did. The recent-file and profile tests write through the application and read back
// through the profile functions, a second list or the application itself. The help test starts a
// viewer program and polls the file it writes. The DDE client inherits this process's environment
// through environ, which POSIX leaves to the program to declare.
extern char** environ;

namespace {

// Keeps the switches it is given, then lets the base parse them.
class RecordingCommandLine : public CCommandLineInfo {
 public:
  std::vector<std::string> switches;
  // Switches arrive without their slash or dash but in their original case, so "/PT" is kept as
  // "PT" while the base still has to recognise it.
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override {
    if (bFlag) switches.push_back(pszParam);
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
  }
};

TEST(CommandLine, SwitchesFilesAndShellCommands) {
  const struct {
    std::vector<const char*> args;
    int command;
    std::vector<std::string> switches;
    const char* file;
    const char* printer;
    const char* driver;
    const char* port;
  } cases[] = {
      {{"x.sig"}, CCommandLineInfo::FileOpen, {}, "x.sig", "", "", ""},
      {{"/ReadOnly", "/home/ana/x.sig"}, CCommandLineInfo::FileOpen, {"ReadOnly"}, "/home/ana/x.sig", "", "", ""},
      {{"/p", "x.sig"}, CCommandLineInfo::FilePrint, {"p"}, "x.sig", "", "", ""},
      {{"/pt", "x.sig", "P", "D", "O"}, CCommandLineInfo::FilePrintTo, {"pt"}, "x.sig", "P", "D", "O"},
      {{"/PT", "x.sig", "P"}, CCommandLineInfo::FilePrintTo, {"PT"}, "x.sig", "P", "", ""},
      {{"/dde"}, CCommandLineInfo::FileDDE, {"dde"}, "", "", "", ""},
      {{}, CCommandLineInfo::FileNew, {}, "", "", "", ""},
      {{"-Unregister"}, CCommandLineInfo::AppUnregister, {"Unregister"}, "", "", "", ""},
      {{"-regserver"}, CCommandLineInfo::AppRegister, {"regserver"}, "", "", "", ""},
      // An existing folder is a file name even with one slash; an unknown switch changes nothing.
      {{"/tmp"}, CCommandLineInfo::FileOpen, {}, "/tmp", "", "", ""},
      {{"/Wunder", "y.sig"}, CCommandLineInfo::FileOpen, {"Wunder"}, "y.sig", "", "", ""},
  };
  for (const auto& c : cases) {
    // The first argument stands for the program's name and is not parsed: {"x.sig"} is passed as
    // two arguments and gives one file name.
    std::vector<const char*> argv{"befund"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RecordingCommandLine info;
    AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    const std::string line = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(info.m_nShellCommand, c.command) << line;
    EXPECT_EQ(info.switches, c.switches) << line;
    EXPECT_EQ(info.m_strFileName, c.file) << line;
    EXPECT_EQ(info.m_strPrinterName, c.printer) << line;
    EXPECT_EQ(info.m_strDriverName, c.driver) << line;
    EXPECT_EQ(info.m_strPortName, c.port) << line;
  }
}

TEST(ShellDdeCommands, FormsThatAreUnderstoodAndRefused) {
  const struct {
    const char* text;
    bool ok;
    std::vector<std::vector<std::string>> commands;  // name, then arguments
  } cases[] = {
      {"[open(\"/home/ana/x.sig\")]", true, {{"open", "/home/ana/x.sig"}}},
      {" [ print ( \"a, b.sig\" ) ] ", true, {{"print", "a, b.sig"}}},
      {"[printto(\"x.sig\",\"P\",\"D\",\"O\")]", true, {{"printto", "x.sig", "P", "D", "O"}}},
      {"[ReadOnly][open(x.sig)]", true, {{"ReadOnly"}, {"open", "x.sig"}}},
      {"[open()]", true, {{"open"}}},
      {"", false, {}},
      {"open(\"x\")", false, {}},
      {"[open(\"x\")", false, {}},
      {"[open(\"x)]", false, {}},
      {"[(\"x\")]", false, {}},
      {"[open(\"x\")]trailing", false, {}},
      {"[a(1,2,3,4,5,6,7,8,9)]", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<platform::ui::ShellDdeCommand> parsed;
    ASSERT_EQ(platform::ui::ParseShellDdeCommands(c.text, &parsed), c.ok) << c.text;
    // The size check also holds for refused texts, which must yield no commands at all:
    // "[open("x")]trailing" starts with a complete command and still gives an empty list. It must
    // be an ASSERT, because the loop indexes c.commands by the parsed count.
    ASSERT_EQ(parsed.size(), c.commands.size()) << c.text;
    for (size_t i = 0; i < parsed.size(); ++i) {
      std::vector<std::string> got{parsed[i].name.GetString()};
      for (const CString& a : parsed[i].args) got.push_back(a.GetString());
      EXPECT_EQ(got, c.commands[i]) << c.text;
    }
  }
}

// Global because the framework creates the view from its runtime class, so the test holds no view
// to ask. Nothing clears it: the test that expects it empty has to run before anything else prints
// in this process.
std::vector<std::string> g_printed;

class ShellDoc : public CDocument {
  DECLARE_DYNCREATE(ShellDoc)
 public:
  // Succeeds without reading, so the paths in the commands need not exist on disk.
  BOOL OnOpenDocument(LPCSTR) override { return TRUE; }
};
IMPLEMENT_DYNCREATE(ShellDoc, CDocument)

class ShellView : public CView {
  DECLARE_DYNCREATE(ShellView)
 public:
  void OnDraw(CDC*) override {}
  afx_msg void OnPrintDirect() { g_printed.push_back(GetDocument()->GetTitle().GetString()); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ShellView, CView)
BEGIN_MESSAGE_MAP(ShellView, CView)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
END_MESSAGE_MAP()

class ShellApp : public CWinApp {
 public:
  ShellApp() : CWinApp("Befundung") {}
  using CWinApp::LoadStdProfileSettings;
  using CWinApp::SaveStdProfileSettings;
};

class AppShellTest : public UiTest {
 protected:
  void TearDown() override {
    // Documents are closed before the queue is drained, so that a quit message posted while their
    // windows close is removed too.
    app.CloseAllDocuments(TRUE);
    MSG msg;
    // A WM_QUIT left in this thread's queue would end the message loop of a later test at once.
    // The filter takes out quit messages only.
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    UiTest::TearDown();
  }
  // Runs the DDE client program with the command and keeps this thread's messages going until it ends;
  // its exit code (0 acknowledged, 1 refused, 2 no conversation), -1 when it did not end in time.
  int SendFromShell(const std::string& command) {
    const std::string program = testsupport::BuildProgram("platform_ui_ddeclient_helper");
    // The client's arguments are the service (the application's executable name), the topic
    // "system" and the command. posix_spawn wants char* but does not change the strings; they
    // belong to program, app and command, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(app.m_pszExeName),
                            const_cast<char*>("system"), const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = 0;
    // The codes -2 (not started) and -3 (ended by a signal) keep a broken helper apart from the
    // client's own answers.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -2;
    int status = 0;
    // WNOHANG is essential: the client waits for an answer that this same thread has to give, so a
    // blocking waitpid would hold up both sides.
    const bool ended = uitest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended) {
      kill(pid, SIGKILL);
      // Waits for the killed child so that no zombie stays behind; blocking is fine here, since
      // SIGKILL cannot be ignored.
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  }

  ShellApp app;
  testsupport::TempFolder folder{"appshell"};
};

TEST_F(AppShellTest, TheShellsOpenAndPrintCommandsFromAnotherProcess) {
  auto* t = new CMultiDocTemplate(IDR_REVIEW, RUNTIME_CLASS(ShellDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(ShellView));
  app.AddDocTemplate(t);
  app.EnableShellOpen();
  const std::string a = folder / "abend.sig", b = folder / "morgen.sig";

  EXPECT_EQ(SendFromShell("[open(\"" + a + "\")]"), 0);
  ASSERT_EQ(app.GetOpenDocumentCount(), 1);
  POSITION pos = t->GetFirstDocPosition();
  EXPECT_EQ(t->GetNextDoc(pos)->GetPathName(), a.c_str());
  EXPECT_TRUE(g_printed.empty());

  // Print opens the file, sends its view the direct print command and closes what it opened.
  EXPECT_EQ(SendFromShell("[print(\"" + b + "\")]"), 0);
  // The title is the file name without its folder. The count below is back at 1 because only
  // "abend.sig", opened before, is left.
  EXPECT_EQ(g_printed, std::vector<std::string>{"morgen.sig"});
  EXPECT_EQ(app.GetOpenDocumentCount(), 1);
  // A document that was open already stays open after printing.
  EXPECT_EQ(SendFromShell("[print(\"" + a + "\")]"), 0);
  EXPECT_EQ(app.GetOpenDocumentCount(), 1);

  // A well-formed command the application does not know and a text that breaks off inside its
  // quotes both come back as 1, refused, and not as 2, no conversation.
  EXPECT_EQ(SendFromShell("[format(\"c:\")]"), 1);
  EXPECT_EQ(SendFromShell("[open(\"" + a), 1);
}

TEST_F(AppShellTest, RecentFileListKeepsFourPathsInTheProfileAndFillsTheMenu) {
  const std::string ini = folder / "Befundung.INI";
  // Set before the settings are loaded, so that the list is read from and saved to this file. Only
  // the pointer is stored, so ini must live as long as the profile is used.
  app.m_pszProfileName = ini.c_str();
  app.LoadStdProfileSettings(4);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  EXPECT_EQ(app.m_pRecentFileList->GetSize(), 4);
  // Five paths go into four places: after the loop the list is e, d, c, b and a has dropped out.
  // Adding c again gives c, e, d, b, with no second entry for c.
  for (const char* name : {"a.sig", "b.sig", "c.sig", "d.sig", "e.sig"}) app.AddToRecentFileList((folder / name).c_str());
  // Reopening a path moves it to the top.
  app.AddToRecentFileList((folder / "c.sig").c_str());
  app.m_nNumPreviewPages = 2;
  app.SaveStdProfileSettings();

  const std::vector<std::string> expected{folder / "c.sig", folder / "e.sig", folder / "d.sig", folder / "b.sig"};
  char value[512];
  for (int i = 0; i < 4; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    GetPrivateProfileString("Recent File List", key.c_str(), "", value, sizeof value, ini.c_str());
    EXPECT_EQ(value, expected[static_cast<size_t>(i)]) << key;
  }
  EXPECT_EQ(GetPrivateProfileString("Recent File List", "File5", "", value, sizeof value, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Settings", "PreviewPages", 0, ini.c_str()), 2u);

  // A second list reads the file independently of the application's own. With start 0 the format
  // "File%d" begins at File1, matching the keys checked above.
  CRecentFileList reread(0, "Recent File List", "File%d", 4);
  reread.ReadList();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reread[i], expected[static_cast<size_t>(i)].c_str());

  // The menu: the entries from 57616 on, numbered, names relative to the current folder, "&" doubled.
  reread[3] = (folder / "R&B.sig").c_str();
  // The current folder belongs to the whole process, so it is saved here and put back right after
  // UpdateMenu, which is the call that shortens the names.
  char current[4096];
  ASSERT_GT(GetCurrentDirectory(sizeof current, current), 0u);
  ASSERT_TRUE(SetCurrentDirectory(folder.c_str()));
  CMenu bar;
  ASSERT_TRUE(bar.LoadMenu(IDR_REVIEW));
  CMenu* file = bar.GetSubMenu(0);
  CCmdUI item;
  // Filled by hand as the framework does when a menu opens: the placeholder item stands at
  // position 3 and carries the first recent-file command.
  item.m_pMenu = file;
  item.m_nIndex = 3;
  item.m_nIndexMax = file->GetMenuItemCount();
  item.m_nID = ID_FILE_MRU_FILE1;
  reread.UpdateMenu(&item);
  SetCurrentDirectory(current);
  const char* texts[] = {"&1 c.sig", "&2 e.sig", "&3 d.sig", "&4 R&&B.sig"};
  for (UINT i = 0; i < 4; ++i) {
    CString text;
    file->GetMenuString(ID_FILE_MRU_FILE1 + i, text, MF_BYCOMMAND);
    EXPECT_EQ(text, texts[i]);
    // The four entries take the placeholder's position and the three after it, 3 to 6, with
    // consecutive command numbers; the 9 below counts the rest of the menu too.
    EXPECT_EQ(file->GetMenuItemID(static_cast<int>(3 + i)), ID_FILE_MRU_FILE1 + i);
  }
  EXPECT_EQ(file->GetMenuItemCount(), 9u);

  // An empty list shows the item's own text, disabled.
  CRecentFileList empty(0, "Leer", "File%d", 4);
  // Loaded anew because the placeholder in the first menu has been replaced by entries. The index
  // and command are set again as well, not taken from what the first UpdateMenu left in item.
  CMenu fresh;
  ASSERT_TRUE(fresh.LoadMenu(IDR_REVIEW));
  item.m_pMenu = fresh.GetSubMenu(0);
  item.m_nIndex = 3;
  item.m_nID = ID_FILE_MRU_FILE1;
  empty.UpdateMenu(&item);
  EXPECT_TRUE(item.m_pMenu->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
  CString text;
  item.m_pMenu->GetMenuString(ID_FILE_MRU_FILE1, text, MF_BYCOMMAND);
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break the two letters f would become part of \xF6.
  EXPECT_EQ(text, "Zuletzt ge\xF6" "ffnete Datei");
}

TEST_F(AppShellTest, ProfileValuesInTheIniFileAndInTheRegistryStore) {
  const std::string ini = folder / "Befundung.INI";
  // Keeps the registry store inside the temporary folder, away from the user's real settings; it
  // has to be in force before SetRegistryKey.
  testsupport::ScopedVariable config("XDG_CONFIG_HOME", folder.path());
  BYTE bytes[] = {0x01, 0xF0, 0x7E};
  // The ini file comes first because SetRegistryKey switches the application over to the registry
  // store for good, until m_pszRegistryKey is cleared further down.
  for (bool registry : {false, true}) {
    if (registry) {
      app.SetRegistryKey("Korvanta");
    } else {
      app.m_pszProfileName = ini.c_str();
    }
    const std::string where = registry ? "registry" : "ini";
    EXPECT_EQ(app.GetProfileInt("Settings", "Zahl", 17), 17u) << where;
    EXPECT_EQ(app.GetProfileString("Settings", "Text", "vorher"), "vorher") << where;
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Zahl", -3)) << where;
    EXPECT_TRUE(app.WriteProfileString("Settings", "Text", "M\xFCller")) << where;
    EXPECT_TRUE(app.WriteProfileBinary("Settings", "Bytes", bytes, sizeof bytes)) << where;
    // GetProfileInt returns an unsigned value, so -3 comes back as 4294967293 and needs the cast.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Settings", "Zahl", 17)), -3) << where;
    EXPECT_EQ(app.GetProfileString("Settings", "Text"), "M\xFCller") << where;
    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Bytes", &data, &size)) << where;
    EXPECT_EQ(std::vector<BYTE>(data, data + size), std::vector<BYTE>(bytes, bytes + sizeof bytes)) << where;
    // GetProfileBinary hands over an array made with new[], which the caller must delete.
    delete[] data;
    // A null text deletes the entry, so the next read falls back to its default "weg".
    EXPECT_TRUE(app.WriteProfileString("Settings", "Text", nullptr)) << where;
    EXPECT_EQ(app.GetProfileString("Settings", "Text", "weg"), "weg") << where;
  }
  // In the ini file the bytes are letters, the low half first; a damaged value gives nothing.
  char value[64];
  GetPrivateProfileString("Settings", "Bytes", "", value, sizeof value, ini.c_str());
  // Each half byte is a letter counted from A = 0: 0x01 gives "BA", 0xF0 gives "AP" and 0x7E gives
  // "OH".
  EXPECT_STREQ(value, "BAAPOH");
  // One has an odd number of letters, one a letter beyond P (15), and one lower-case letters.
  for (const char* damaged : {"BAA", "BAZA", "ba"}) {
    WritePrivateProfileString("Settings", "Kaputt", damaged, ini.c_str());
    // The registry round left the key set; clearing it sends the reads back to the ini file.
    app.m_pszRegistryKey = nullptr;
    app.m_pszProfileName = ini.c_str();
    // Both outputs start with non-zero values, so the checks below prove that a failed read resets
    // them. The pointer leads to a local buffer and must not be deleted.
    LPBYTE data = reinterpret_cast<LPBYTE>(value);
    UINT size = 99;
    EXPECT_FALSE(app.GetProfileBinary("Settings", "Kaputt", &data, &size)) << damaged;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(AppShellTest, WithoutAHandlerHelpGoesToTheViewerOfTheRegistryStore) {
  testsupport::ScopedVariable config("XDG_CONFIG_HOME", folder.path());
  const std::string out = folder / "viewer.txt";
  testsupport::ScopedVariable viewerOut("QM_HELPVIEWER_OUT", out);
  // The handler holds for the whole process, so the previous one is kept and put back once the
  // WinHelp calls are done.
  platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(nullptr);
  // No viewer named: nothing is shown.
  EXPECT_FALSE(WinHelp(nullptr, "/opt/quilmara/QUILMARA.HLP", HELP_CONTEXT, 4711));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Quilmara\\Help", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string viewer = testsupport::BuildProgram("platform_ui_helpviewer_helper");
  // The size of a REG_SZ value includes the terminating null, hence the + 1.
  RegSetValueEx(key, "Viewer", 0, REG_SZ, reinterpret_cast<const BYTE*>(viewer.c_str()),
                static_cast<DWORD>(viewer.size() + 1));
  RegCloseKey(key);
  // A help file name with quotation marks is refused even though a viewer is now registered.
  EXPECT_FALSE(WinHelp(nullptr, "/opt/\"x\".HLP", HELP_CONTEXT, 1));
  EXPECT_TRUE(WinHelp(nullptr, "/opt/quilmara/QUILMARA.HLP", HELP_CONTEXT, 4711));
  platform::ui::SetHelpHandler(previous);
  std::string text;
  // WinHelp does not wait for the viewer, so the file may be missing or half written at first. The
  // context number is the last line, so finding it with its line break means the text is complete;
  // each try reads the file from the start.
  ASSERT_TRUE(uitest::PumpUntil([&] {
    CFile file;
    if (!file.Open(out.c_str(), CFile::modeRead)) return false;
    text.resize(static_cast<size_t>(file.GetLength()));
    file.Read(text.data(), static_cast<UINT>(text.size()));
    return text.find("4711\n") != std::string::npos;
  }, 60000));
  // The viewer's lines are the help file, the command (HELP_CONTEXT is 1) and the context number.
  // Nothing from the two refused calls appears.
  EXPECT_EQ(text, "/opt/quilmara/QUILMARA.HLP\n1\n4711\n");
}

}  // namespace
