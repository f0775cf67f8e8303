// The program as a person starts it: without a file, on the offscreen platform or on an X server, closed by
// a WM_CLOSE posted to its main frame from another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/shell/fileopeninfodlg.h"
#include "tracescope/shell/optionsdlg.h"
#include "workbench/framework/aboutdlg.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/startedprogram.h"
#include "testsupport/xserver.h"
#include "standins/filetypes/registration.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "platform/base/systime.h"
#include "platform/base/winprocess.h"
#include "wavestore/model/stsgroup.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/shell/workspace.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "channellisttest.h"
#include "filtertest.h"
#include "testsupport/pdfpages.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/display/filterbar.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/buildtree.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

namespace {

// A copy of the program under another name in a folder of the test's own; it finds the suite's libraries
// through ../lib, as the program does.
std::string CopyProgram(const testsupport::TempFolder& folder, const std::string& name) {
  const std::filesystem::path program(testsupport::BuildProgram("TraceScope"));
  std::filesystem::create_directories(folder / "bin");
  if (!std::filesystem::exists(folder / "lib")) {
    std::filesystem::create_directory_symlink(std::filesystem::canonical(program.parent_path() / ".." / "lib"),
                                              folder / "lib");
  }
  const std::string copy = folder / ("bin/" + name);
  std::filesystem::copy_file(program, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  return copy;
}

// Starts the program (or a copy) with the environment given; the child ends when the test is done.
bool StartProgram(testsupport::ChildProcess& child, const std::string& path, std::vector<std::string> env) {
  env.push_back("SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22");
  return child.StartProgram({path}, env);
}

// Waits for the top-level window with the title to appear; null when none came.
HWND AwaitWindow(LPCSTR title) {
  HWND found = nullptr;
  uitest::PumpUntil([&] { return (found = FindWindow(nullptr, title)) != nullptr; }, 20000);
  return found;
}

class Program : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  testsupport::TempFolder folder{"tracescope-program"};
};

struct Edition {
  const char* name;
  const char* title;  // the first part of string 2, or of 177 in the browse edition
  const char* ini;    // the program ini: the program's name with ".ini"
};

void PrintTo(const Edition& e, std::ostream* os) { *os << e.name; }

class ProgramEdition : public Program, public testing::WithParamInterface<Edition> {};

TEST_P(ProgramEdition, StartsWithoutAFileAndEndsWhenItsMainFrameIsClosed) {
  const Edition& c = GetParam();
  const std::string program = CopyProgram(folder, c.name);
  testsupport::ChildProcess child;
  ASSERT_TRUE(StartProgram(child, program, {"QT_QPA_PLATFORM=offscreen"}));
  const HWND frame = AwaitWindow(c.title);
  ASSERT_NE(frame, nullptr) << "no main frame titled " << c.title;
  EXPECT_TRUE(PostMessage(frame, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(20000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  // The exit wrote the configuration.
  CFileProfile ini;
  ASSERT_TRUE(ini.Open((shelltest::StartedProgramUserFolder() + c.ini).c_str(), TRUE));
  UINT pause = 0;
  EXPECT_TRUE(ini.Read("Trace-View", "PauseLength ms", pause));
  EXPECT_EQ(pause, 1000u);
  ini.Close();
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramEdition,
                         testing::Values(Edition{"TraceScope", "TraceScope", "TraceScope.ini"},
                                         Edition{"glancer", "Glancer", "glancer.ini"},
                                         Edition{"GLANCER", "Glancer", "GLANCER.ini"}),
                         [](const testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// The first top-level window of the user's programs whose title begins with the text; null when none.
HWND WindowTitled(const std::string& prefix) {
  struct Search {
    std::string prefix;
    HWND found = nullptr;
  } search{prefix};
  EnumWindows(
      [](HWND window, LPARAM data) {
        auto* s = reinterpret_cast<Search*>(data);
        char title[256] = "";
        GetWindowText(window, title, sizeof title);
        if (std::string(title).rfind(s->prefix, 0) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class ProgramOnXServer : public Program, public testing::WithParamInterface<const char*> {};

// On a desktop: the built program itself chooses the X server (no QT_QPA_PLATFORM), maps its main frame
// there with the window class of its desktop entry, and ends when a WM_CLOSE reaches it through the windows
// of other processes.
TEST_P(ProgramOnXServer, MapsItsWindowsWithItsClassAndClosesOnRequest) {
  const std::string program = GetParam();
  if (!testsupport::XServer::Available()) {
    GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh installs them)";
  }
  std::string errors;
  testsupport::XServer server;
  ASSERT_TRUE(server.Start()) << "no X server came up";
  const std::string name = server.Name();

  // With a recording open: closing the main frame closes its document too.
  const std::string recording = folder / "xserver.sig";
  std::string out;
  const testsupport::ChildEnd made = testsupport::RunProgram(
      {testsupport::BuildProgram("sigtool"), "create", recording, "--channels", "8", "--seconds", "60"}, &out, &errors);
  ASSERT_TRUE(made.exited && made.status == 0) << errors;
  errors.clear();
  testsupport::ChildProcess child;
  ASSERT_TRUE(child.StartProgram({testsupport::BuildProgram(program), recording},
                                 {"QT_QPA_PLATFORM", "DISPLAY=" + name, "SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22"}));
  HWND frame = nullptr;
  uitest::PumpUntil([&] { return (frame = WindowTitled(program)) != nullptr; }, 20000);
  ASSERT_NE(frame, nullptr) << "no main frame titled " << program;
  // The frame is listed as '<id> "<title>": ("<program>" "<program>")': the window class the desktop entry
  // names. The toolkit names a hidden helper window after the program too, without a class.
  const std::string windowClass = ": (\"" + program + "\" \"" + program + "\")";
  bool mapped = false;
  std::string tree;
  uitest::PumpUntil(
      [&] {
        tree.clear();
        testsupport::RunProgram({"/usr/bin/xwininfo", "-display", name, "-root", "-tree"}, &tree, &errors);
        for (size_t at = tree.find(windowClass); at != std::string::npos; at = tree.find(windowClass, at + 1)) {
          const size_t start = tree.rfind("0x", at);
          const std::string id = tree.substr(start, tree.find(' ', start) - start);
          std::string info;
          testsupport::RunProgram({"/usr/bin/xwininfo", "-display", name, "-id", id}, &info, &errors);
          if (info.find("Map State: IsViewable") != std::string::npos) return mapped = true;
        }
        return false;
      },
      20000);
  EXPECT_TRUE(mapped) << tree << errors;
  EXPECT_TRUE(PostMessage(frame, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(20000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramOnXServer, testing::Values("TraceScope", "Glancer"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The width and height of a PNG file (from its header chunk), or (0, 0) when it is not a PNG picture.
SIZE PngSize(const std::string& path) {
  const std::string bytes = testsupport::ReadBytes(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return SIZE{0, 0};
  }
  const auto big = [&](size_t at) {
    return static_cast<LONG>(static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
                             static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
  };
  return SIZE{big(16), big(20)};
}

// The main job's demonstration where there is no display: the demonstration program opens a recording as the
// program does, pages once and saves the main window (1280 x 800) before and after.
TEST_F(Program, TheDemonstrationSavesTheFirstTwoPagesAsPicturesOfTheMainWindow) {
  const std::string recording = folder / "demo.sig";
  std::string out, errors;
  testsupport::ChildEnd end = testsupport::RunProgram(
      {testsupport::BuildProgram("sigtool"), "create", recording, "--channels", "8", "--seconds", "60", "--sections", "2"},
      &out, &errors);
  ASSERT_TRUE(end.exited && end.status == 0) << errors;
  const std::string first = folder / "tracescope-page1.png";
  const std::string second = folder / "tracescope-page2.png";
  out.clear();
  errors.clear();
  end = testsupport::RunProgram({testsupport::BuildProgram("tracescope_demo"), recording, first, second}, &out, &errors,
                                {"QT_QPA_PLATFORM=offscreen", "SSH_CONNECTION=127.0.0.1 50000 127.0.0.1 22"});
  ASSERT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal << ": " << errors;
  EXPECT_NE(out.find("page 1: " + first), std::string::npos) << out;
  EXPECT_NE(out.find("page 2: " + second), std::string::npos) << out;
  for (const std::string& picture : {first, second}) {
    const SIZE size = PngSize(picture);
    EXPECT_EQ(size.cx, 1280) << picture;
    EXPECT_EQ(size.cy, 800) << picture;
  }
  // One encoder over the same pixels writes the same bytes: different files are different pages.
  EXPECT_NE(testsupport::ReadBytes(first), testsupport::ReadBytes(second)) << "both pictures show the same page";
}

// ---- The program with recordings, run in this process through its own application object ------------------

// The application object as the program has it, with the framework's read-only open flag in reach.
class ProgramApp : public CSigApp {
 public:
  using CSigApp::m_bBrowseEdition;
  using CSigApp::m_bOpenReadOnly;
};

// The application as the program runs it; the test closes what it opened.
class RunningProgram : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    // Each case starts the program as for the first time: the program ini that an earlier case's program
    // wrote (its time scale among the rest) is not this case's.
    std::filesystem::remove(shelltest::Native(CAppCfg::ProgramIniPath()));
    shelltest::PutShippedBarLayout();
    // What earlier tests of the process left unclaimed is theirs.
    uitest::TakeUnexpectedDialogs();
    // A small screen: every view keeps two page bitmaps of the screen's size and draws its page across it.
    platform::ui::SetScreen(800, 600, 96);
  }
  // The default screen, for the cases whose window places follow it (before the program starts).
  static void DefaultScreen() { platform::ui::SetScreen(1920, 1080, 96); }
  void TearDown() override {
    uitest::ClearScripts();
    app.CloseAllDocuments(TRUE);
    if (app.m_pMainWnd && IsWindow(app.m_pMainWnd->GetSafeHwnd())) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::SetProgramArguments({"uitest"});
    // The program's DDE service ends with the test.
    KvtDdeClose(app.GetDdeInstance(), nullptr);
    app.SetDdeInstanceForTest(0);
    app.SetTrendConversation(nullptr);
    app.SetViewerConversation(nullptr);
    app.SetServerConversation(nullptr);
    platform::ui::ResetSystemMetrics();
  }
  // A recording as the recording tool makes it.
  std::string MakeRecording(const std::string& name) {
    const std::string path = folder / name;
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--channels", "8", "--seconds", "60"}, &out, &errors);
    EXPECT_TRUE(end.exited && end.status == 0) << errors;
    return path;
  }
  // The time scale the program starts with: seconds per page.
  static void SetSecondsPerPage(int seconds) {
    CFileProfile ini;
    ASSERT_TRUE(ini.Open(CAppCfg::ProgramIniPath(), FALSE));
    ini.Write("Trace-View", "TimeScaleTypeMMs", 0);
    ini.Write("Trace-View", "LastTimeScaleUsed", seconds);
    ini.Close();
  }
  // The program started as `TraceScope <recording>`: its one trace view, or null.
  CTraceView* Start(const std::string& recording) {
    uitest::SetProgramArguments({"TraceScope", recording});
    if (!app.InitInstance()) return nullptr;
    uitest::PumpMessages();
    const std::vector<CTraceView*> views = Views();
    return views.size() == 1 ? views[0] : nullptr;
  }
  std::vector<CTraceView*> Views() {
    std::vector<CTraceView*> views;
    CSigDocTemplate* docs = app.GetDocTemplate();
    for (POSITION pos = docs ? docs->GetFirstDocPosition() : nullptr; pos;) {
      CDocument* doc = docs->GetNextDoc(pos);
      POSITION at = doc->GetFirstViewPosition();
      views.push_back(dynamic_cast<CTraceView*>(doc->GetNextView(at)));
    }
    return views;
  }
  CString StatusText() {
    auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    return uitest::StatusPaneTexts(main->GetStatusBar().GetSafeHwnd()).at(1);
  }
  static CString Expected(CTraceView* view) {
    CString text;
    text.Format("Montage: Referenz  Time: %s  Time Scale: 10 mm/s  Time line interval: 1.0 s",
                view->GetDspFile()->GetTimeAtPoint(view->GetFirstPoint(TRUE)).AsString(2));
    return text;
  }

  // Opens copies of the recording `source` (in the test's folder, without extension) under names of their
  // own until `count` recordings are open.
  void OpenCopiesUntil(size_t count, const std::string& source) {
    for (size_t i = Views().size(); i < count; ++i) {
      const std::string name = "MORE" + std::to_string(i);
      for (const char* extension : {".SIG", ".STS"}) {
        std::filesystem::copy_file(folder / (source + extension), folder / (name + extension));
      }
      app.OpenDocumentFile((folder / (name + ".SIG")).c_str());
    }
    uitest::PumpMessages();
  }

  // With ten recordings open the command shows 61404 with the error icon, asks for no file and opens
  // nothing.
  void ExpectTheEleventhRefused(UINT command, UINT fileDialog) {
    uitest::TakeMessageBoxes();
    bool asked = false;
    uitest::OnDialog(fileDialog, [&](uitest::DialogDriver& d) {
      asked = true;
      d.Click(IDCANCEL);
    });
    app.m_pMainWnd->SendMessage(WM_COMMAND, command);
    uitest::PumpMessages();
    uitest::ClearScripts();
    EXPECT_FALSE(asked);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open more than 10 files at same time.");
    EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
    EXPECT_EQ(Views().size(), 10u);
  }

  ProgramApp app;
  testsupport::TempFolder folder{"tracescope-run"};
};

TEST_F(RunningProgram, OpensTheRecordingOfItsCommandLineAndPagesThroughIt) {
  CTraceView* view = Start(MakeRecording("x.sig"));
  ASSERT_NE(view, nullptr);
  auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  ASSERT_NE(main, nullptr);
  auto* frame = dynamic_cast<CTraceFrame*>(view->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsZoomed());
  CDspFile* file = view->GetDspFile();
  EXPECT_STREQ(file->GetMontage()->GetMontageName(), "Referenz");
  CChannelBar* bar = view->GetChannelBar();
  ASSERT_EQ(bar->GetNumChannels(), 8u);
  for (UINT c = 0; c < 8; ++c) EXPECT_EQ(bar->GetChannelAt(c)->strLabel, file->GetMontage()->GetLabel(c));
  EXPECT_EQ(view->GetFirstRecord(), 0);
  EXPECT_EQ(StatusText(), Expected(view));
  EXPECT_EQ(bar->GetTimeText(), file->GetTimeAtPoint(0).AsString(2));

  // The Go to menu and the scroll bar move the page by the page and the line steps of 10 mm/s.
  const int spr = static_cast<int>(file->GetVSigFile()->GetSamplesRecord());
  const int records = file->GetVSigFile()->GetNumRecords();
  CRect page;
  view->GetPageRect(&page);
  const int length = static_cast<int>((page.Width() / KvtGetLogPixelsX()) / 10 * 256);
  ASSERT_GT(length, 0);
  ASSERT_LT(length + length / 20, records * spr) << "the moves stay inside the recording";

  const auto position = [&] {
    return view->GetFirstRecord() * spr + view->GetPointOffset() * spr / file->GetPointsPerRecord();
  };
  CScrollBar* scroll = view->GetScrollBarCtrl(SB_HORZ);
  ASSERT_NE(scroll, nullptr);
  const auto scrollBy = [&](UINT code, UINT pos = 0) {
    frame->GetSplitter().SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(scroll->GetSafeHwnd()));
  };
  const struct {
    const char* name;
    std::function<void()> move;
    int expected;  // the page start in samples
  } moves[] = {
      {"Next Page", [&] { main->SendMessage(WM_COMMAND, 61254); }, length},
      {"Previous Page", [&] { main->SendMessage(WM_COMMAND, 61255); }, 0},
      {"line right", [&] { scrollBy(SB_LINERIGHT); }, length / 20},
      {"line right", [&] { scrollBy(SB_LINERIGHT); }, 2 * (length / 20)},
      {"line left", [&] { scrollBy(SB_LINELEFT); }, length / 20},
      {"page right", [&] { scrollBy(SB_PAGERIGHT); }, length + length / 20},
      {"page left", [&] { scrollBy(SB_PAGELEFT); }, length / 20},
      {"Last Page", [&] { main->SendMessage(WM_COMMAND, 61253); }, (records - 1) * spr},
      {"First Page", [&] { main->SendMessage(WM_COMMAND, 61252); }, 0},
      {"thumb", [&] { scrollBy(SB_THUMBTRACK, 500); scrollBy(SB_THUMBPOSITION, 500); }, 500 * (records - 1) / 1000 * spr},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    m.move();
    uitest::PumpMessages();

    EXPECT_NEAR(position(), m.expected, spr * 0.5);
    EXPECT_EQ(StatusText(), Expected(view));
    EXPECT_EQ(bar->GetTimeText(), file->GetTimeAtPoint(view->GetFirstPoint(TRUE)).AsString(2));
    EXPECT_EQ(scroll->GetScrollPos(), view->GetFirstRecord() * 1000 / (records - 1));
  }
}

// The polylines of more than two points drawn on the page: the traces, one per row.
std::vector<platform::ui::DrawRecord> Traces(const std::vector<platform::ui::DrawRecord>& records) {
  std::vector<platform::ui::DrawRecord> traces;
  for (const auto& r : records) {
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() > 2) traces.push_back(r);
  }
  return traces;
}

// At 10 seconds a page: the first page as the view draws it, and the pages the Go to menu moves to, each drawn
// anew with the channel bar's time and the status read-out following.
TEST_F(RunningProgram, ShowsPagesOfTenSecondsAndMovesThemWithTheGoToMenu) {
  const std::string recording = MakeRecording("x.sig");
  SetSecondsPerPage(10);
  CTraceView* view = Start(recording);
  ASSERT_NE(view, nullptr);
  auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  ASSERT_NE(main, nullptr);
  CWnd* frame = view->GetParentFrame();
  ASSERT_FALSE(view->IsTimeScaleMMs());
  ASSERT_EQ(view->GetSecondsPerPage(), 10u);
  CDspFile* file = view->GetDspFile();
  ASSERT_STREQ(file->GetMontage()->GetMontageName(), "Referenz");
  const int spr = static_cast<int>(file->GetVSigFile()->GetSamplesRecord());
  const int recordsPerPage = 10 * static_cast<int>(file->GetBaseFrequency()) / spr;
  ASSERT_GT(recordsPerPage, 0);
  CChannelBar* bar = view->GetChannelBar();
  ASSERT_EQ(bar->GetNumChannels(), 8u);
  for (UINT c = 0; c < 8; ++c) EXPECT_EQ(bar->GetChannelAt(c)->strLabel, file->GetMontage()->GetLabel(c));
  CRect client;
  view->GetClientRect(&client);
  ASSERT_GT(client.Width(), 100);
  const auto expectedStatus = [&] {
    CString text;
    text.Format("Montage: Referenz  Time: %s  Time Scale: 10 s/page  Time line interval: 1.0 s",
                file->GetTimeAtPoint(view->GetFirstPoint(TRUE)).AsString(2));
    return text;
  };

  // The first page drawn by the view into its page: eight traces across the page, one per row from the top,
  // each in its channel's colour, and a solid time line every second (one pixel wide; the recording start's
  // marker in the same green is three).
  {
    uitest::DrawingRecorder recorder(view->GetPageDC());
    view->SetRedrawPage(TRUE);
    view->Invalidate(FALSE);
    view->UpdateWindow();
    const auto traces = Traces(recorder.Records());
    ASSERT_EQ(traces.size(), 8u);
    double above = -1e9;
    for (size_t row = 0; row < traces.size(); ++row) {
      SCOPED_TRACE(row);
      const auto& points = traces[row].points;
      EXPECT_LE(points.front().x, 1);
      EXPECT_GE(points.back().x, client.right - 2);
      double mean = 0;
      for (const POINT& p : points) mean += p.y;
      mean /= static_cast<double>(points.size());
      EXPECT_GT(mean, above) << "rows in order from the top";
      above = mean;
      EXPECT_NEAR(mean, view->GetRowPosition(static_cast<int>(row)), client.Height() / 16.0);
    }
    std::vector<LONG> lines;
    for (const auto& r : recorder.Records()) {
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() == 2 && r.points[0].x == r.points[1].x &&
          r.pen.color == app.GetAppCfg().GetTimelineColor() && r.pen.style == PS_SOLID && r.pen.width == 1 && r.points[0].x >= 0 &&
          r.points[0].x < client.right) {
        lines.push_back(r.points[0].x);
      }
    }
    ASSERT_EQ(lines.size(), 10u);
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_NEAR(lines[k], k * client.Width() / 10.0, 1.0) << k;
  }
  EXPECT_EQ(view->GetFirstRecord(), 0);
  EXPECT_EQ(StatusText(), expectedStatus());
  EXPECT_EQ(bar->GetTimeText(), file->GetTimeAtPoint(0).AsString(2));

  std::map<int, uitest::WindowPicture> shown;  // by page
  shown[0] = uitest::GrabWindow(frame->GetSafeHwnd());
  const CSDateTime start = file->GetTimeAtPoint(0);
  const struct {
    const char* name;
    UINT command;
    int page;  // the page shown after it, counted from the first
  } moves[] = {{"&Next Page", 61254, 1}, {"&Next Page", 61254, 2}, {"&Next Page", 61254, 3}, {"&Previous Page", 61255, 2}};
  for (const auto& m : moves) {
    SCOPED_TRACE(std::string(m.name) + " to page " + std::to_string(m.page));
    uitest::DrawingRecorder recorder(view->GetPageDC());
    main->SendMessage(WM_COMMAND, m.command);
    uitest::PumpMessages();
    EXPECT_EQ(view->GetFirstRecord(), m.page * recordsPerPage);
    EXPECT_EQ(view->GetPointOffset(), 0);
    const CSDateTime time = file->GetTimeAtPoint(view->GetFirstPoint(TRUE));
    EXPECT_NEAR(static_cast<double>(time - start), 10.0 * m.page, 1e-3);
    EXPECT_EQ(Traces(recorder.Records()).size(), 8u) << "the page is drawn anew";
    EXPECT_EQ(StatusText(), expectedStatus());
    EXPECT_EQ(bar->GetTimeText(), time.AsString(2));
    const uitest::WindowPicture picture = uitest::GrabWindow(frame->GetSafeHwnd());
    ASSERT_GT(picture.width, 0);
    const auto seen = shown.find(m.page);
    if (seen != shown.end()) {
      EXPECT_TRUE(picture.pixels == seen->second.pixels) << "the page looks as when it was first shown";
    } else {
      shown[m.page] = picture;
    }
  }
  ASSERT_EQ(shown.size(), 4u);
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_FALSE(shown[a].pixels == shown[b].pixels) << "pages " << a << " and " << b;
  }
}

TEST_F(RunningProgram, OpenExternalOpensFurtherRecordingsUpToTen) {
  const std::string first = MakeRecording("x.sig");
  const std::string second = MakeRecording("y.sig");
  uitest::SetProgramArguments({"TraceScope", first});
  ASSERT_TRUE(app.InitInstance());
  uitest::PumpMessages();
  uitest::DialogDriver::Request asked;
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked();
    d.AnswerPath(second.c_str());
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, 33215);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(asked.filter, "*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL/BMSI/NK)|*.EEG|*.* (All Files)|*.*");
  EXPECT_EQ(asked.defaultExtension.TrimLeft('.'), "SIG");
  const std::vector<CTraceView*> views = Views();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_NE(views[0]->GetParentFrame(), views[1]->GetParentFrame());
  EXPECT_EQ(views[1]->GetChannelBar()->GetNumChannels(), 8u);
  // The folder is remembered.
  EXPECT_EQ(std::string(app.GetAppCfg().GetFileOpenDirectory()), folder.path() + "/");

  // Ten open: the eleventh is refused with 61404.
  OpenCopiesUntil(10, "X");
  ASSERT_EQ(Views().size(), 10u);
  ExpectTheEleventhRefused(33215, FILEOPENORD);
}

// Open External's filter takes the offered types of the file-type server between 5039 and 5162: a type
// with the flag value 2 is left out, and a call failing in the middle leaves the server's part empty.
TEST_F(RunningProgram, OpenExternalOffersTheTypesOfTheFileTypeServer) {
  uitest::SetProgramArguments({"TraceScope"});
  ASSERT_TRUE(app.InitInstance());
  uitest::PumpMessages();
  const std::string builtIn = "*.SIG (QUILMARA)|*.SIG|*.EEG (TAMBERLO/SENTREL/BMSI/NK)|*.EEG|";
  const std::string types =
      "[Formats]\n1=EDF|{A0BF55CD-E97E-11D1-BB8F-00001B4E6868}\n2=Other|x\n"
      "[EDF]\n1=European Data Format|*.edf|0\n2=Annotations|*.ann|2\n[Other]\n1=Other Data|*.oth|0\n";
  const struct {
    const char* name;
    std::string profile;
    std::string server;  // the server's part of the filter
  } cases[] = {
      {"every offered type", types, "*.EDF (European Data Format)|*.EDF|*.OTH (Other Data)|*.OTH|"},
      {"a failing next type in the middle", types + "[Fail]\nCall=TypeNext\nAfter=2\n", ""},
      {"a failing reset of the second format", types + "[Fail]\nCall=TypeReset\nAfter=1\n", ""},
      {"a failing first call", types + "[Fail]\nCall=FormatReset\n", ""},
  };
  // The server leaves the registry with the test, whatever happens.
  struct Unregister {
    ~Unregister() {
      filetypes::CallServerExport("DllUnregisterServer");
      CoFreeUnusedLibraries();
    }
  } unregister;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string profile = folder / "types.ini";
    std::ofstream(profile, std::ios::trunc) << c.profile;
    ASSERT_TRUE(filetypes::RegisterServer(profile));
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      d.Click(IDCANCEL);
    });
    app.m_pMainWnd->SendMessage(WM_COMMAND, 33215);
    uitest::PumpMessages();
    uitest::ClearScripts();
    EXPECT_EQ(std::string(asked.filter), builtIn + c.server + "*.* (All Files)|*.*");
    EXPECT_EQ(std::string(app.GetExternalFileFilter()), c.server);
  }
  // Unregistered again: the built-in entries only.
  ASSERT_EQ(filetypes::CallServerExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(app.GetExternalFileFilter(), "");
  EXPECT_TRUE(Views().empty());
}

// File Open: the recording chosen in dialog 5436 opens in a maximised trace frame; its folder is remembered
// and a pending read-only request is dropped. The tenth open recording is the last one File Open allows.
TEST_F(RunningProgram, FileOpenOpensTheRecordingChosenInTheOpenDialog) {
  // Drive F: is a folder of the test, listed as the only storage device.
  const std::string drive = folder / "drive_F";
  std::filesystem::create_directories(drive + "/ZoroVoz/2026");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, "F", 0, REG_SZ, reinterpret_cast<const BYTE*>(drive.c_str()), static_cast<DWORD>(drive.size() + 1));
  RegCloseKey(key);
  const CString storage = CString(KvtGetUserPath()) + "Storage.Ini";
  WritePrivateProfileString("Quilmara Paths", "Total Number", "1", storage);
  WritePrivateProfileString("Quilmara Paths", "Updated", "1", storage);
  WritePrivateProfileString("Quilmara Paths", "1", "F:", storage);
  WritePrivateProfileString("TimeOut", "msDuration", "3000", storage);
  WritePrivateProfileString("Volume Info", "Volume ID", "F-id", (drive + "/ZoroVoz/Volume.Inf").c_str());
  WritePrivateProfileString("Volume Info", "Volume Name", "Studien", (drive + "/ZoroVoz/Volume.Inf").c_str());
  MakeRecording("drive_F/ZoroVoz/2026/night.sig");

  uitest::SetProgramArguments({"TraceScope"});
  ASSERT_TRUE(app.InitInstance());
  uitest::PumpMessages();
  app.m_bOpenReadOnly = TRUE;
  // As the reader: waits for the scan to find the recording, clicks its row and "Open".
  auto chooseFirstRow = [](uitest::DialogDriver& d) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return d.IsEnabled(IDOK); }, 20000))
        << d.Items(CFileOpenInfoDlg::kMediaCombo).size() << " media";
    const HWND list = ::GetDlgItem(d.Handle(), CFileOpenInfoDlg::kFileList);
    RECT row = {LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(::SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    uitest::Click(list, CPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    d.Click(IDOK);
  };
  uitest::OnDialog(CFileOpenInfoDlg::IDD, chooseFirstRow);
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  std::vector<CTraceView*> views = Views();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->GetChannelBar()->GetNumChannels(), 8u);
  EXPECT_TRUE(views[0]->GetParentFrame()->IsZoomed());
  EXPECT_FALSE(app.m_bOpenReadOnly);
  EXPECT_EQ(std::string(app.GetAppCfg().GetFileOpenDirectory()), "F:\\ZoroVoz\\2026\\");

  // Nine open: the dialog comes; ten open: 61404 with the error icon, and no dialog.
  MakeRecording("x.sig");
  OpenCopiesUntil(9, "X");
  ASSERT_EQ(Views().size(), 9u);
  bool asked = false;
  uitest::OnDialog(CFileOpenInfoDlg::IDD, [&](uitest::DialogDriver& d) {
    asked = true;
    d.Click(IDCANCEL);
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_OPEN);
  uitest::PumpMessages();
  EXPECT_TRUE(asked);
  EXPECT_EQ(Views().size(), 9u);
  OpenCopiesUntil(10, "X");
  ExpectTheEleventhRefused(ID_FILE_OPEN, CFileOpenInfoDlg::IDD);
}

// The shell's new-file entry of ".SIG" is gone after the start; the ".SIG" key stays.
TEST_F(RunningProgram, TheStartRemovesTheShellsNewFileEntry) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".SIG\\ShellNew", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  uitest::SetProgramArguments({"TraceScope"});
  ASSERT_TRUE(app.InitInstance());
  EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".SIG\\ShellNew", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".SIG", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Without a bar layout to start with (neither the default layout file nor one saved at an earlier close)
// the main frame is not made; the start says why and ends.
void RemoveStartLayouts() {
  std::filesystem::remove(shelltest::Native(CString(KvtGetUserPath()) + "RevDockState.cfg"));
  std::filesystem::remove(shelltest::Native(CString(KvtGetMfcIniFolderPath()) + KvtGetAppIniFileName()));
}

TEST_F(RunningProgram, AStartWithoutABarLayoutSaysWhyAndEnds) {
  RemoveStartLayouts();
  uitest::TakeMessageBoxTexts();
  uitest::SetProgramArguments({"TraceScope"});
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>{"Cannot open file RevDockState.cfg.\nPlease ensure that the file exists in "
                                     "Quilmara\\Template folder."});
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(GetMainFrameWnd(), nullptr);
}

// A start that ends before the configuration was read still runs the framework's exit; the reader's stored
// settings come through it unchanged.
TEST_F(RunningProgram, AStartThatFailsBeforeTheConfigurationIsReadKeepsTheStoredSettings) {
  RemoveStartLayouts();
  const CString user = KvtGetUserPath();
  const CString ini = CAppCfg::ProgramIniPath();
  const CString hwsetup = user + "hwsetup.ini";
  const CString glancer = user + "glancer.ini";
  const std::string stored =
      "[Version]\nMajor=1\nMinor=0\n[Trace-View]\nPauseLength ms=3000\nSensitivity_1=20\n"
      "[FilterPerLabel]\nFilterPerChSet_Size=1\nLabelPerCh0=Fp1\nLFPerChan0=HP 5 Hz\nHFPerChan0=<NONE>\n"
      "NotchSelPerCh0=1\n";
  std::ofstream(shelltest::Native(ini), std::ios::binary) << stored;
  std::ofstream(shelltest::Native(hwsetup), std::ios::binary)
      << "[Device Information]\nWheel scroll one page=0\nDraw All Samples=0\n";
  std::ofstream(shelltest::Native(glancer), std::ios::binary) << "[Device Information]\nDraw All Samples=0\n";
  uitest::TakeMessageBoxTexts();
  uitest::SetProgramArguments({"TraceScope"});
  ASSERT_FALSE(app.InitInstance());
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
  app.ExitInstance();

  const struct {
    const char* section;
    const char* key;
    const CString& file;
    const char* value;
  } kept[] = {{"Trace-View", "PauseLength ms", ini, "3000"},
              {"Trace-View", "Sensitivity_1", ini, "20"},
              {"FilterPerLabel", "FilterPerChSet_Size", ini, "1"},
              {"FilterPerLabel", "LabelPerCh0", ini, "Fp1"},
              {"FilterPerLabel", "LFPerChan0", ini, "HP 5 Hz"},
              {"Device Information", "Wheel scroll one page", hwsetup, "0"},
              {"Device Information", "Draw All Samples", hwsetup, "0"},
              {"Device Information", "Draw All Samples", glancer, "0"}};
  for (const auto& k : kept) {
    SCOPED_TRACE(k.key);
    char value[64] = "";
    GetPrivateProfileString(k.section, k.key, "(none)", value, sizeof value, k.file);
    EXPECT_STREQ(value, k.value);
  }
}

// Print Setup turns the default printer to landscape once; the reader's own choice afterwards stays. About
// shows the full form of the about box.
TEST_F(RunningProgram, PrintSetupTurnsToLandscapeOnceAndAboutShowsTheFullForm) {
  uitest::SetProgramArguments({"TraceScope"});
  ASSERT_TRUE(app.InitInstance());
  uitest::PumpMessages();
  int landscapeShown = -1, portraitShown = -1;
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    landscapeShown = d.CheckState(rad2);
    d.Click(rad1);  // the reader wants portrait
    d.Click(IDOK);
  });
  uitest::OnDialog(PRNSETUPDLGORD, [&](uitest::DialogDriver& d) {
    portraitShown = d.CheckState(rad1);
    d.Click(IDOK);
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
  uitest::PumpMessages();
  EXPECT_EQ(landscapeShown, BST_CHECKED);
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
  uitest::PumpMessages();
  EXPECT_EQ(portraitShown, BST_CHECKED);
  ASSERT_NE(app.m_hDevMode, nullptr);
  const auto* mode = static_cast<const DEVMODE*>(GlobalLock(app.m_hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
  GlobalUnlock(app.m_hDevMode);

  CString title;
  uitest::OnDialog(CAboutDlg::IDD, [&](uitest::DialogDriver& d) {
    title = d.Text(23786);
    d.Click(IDOK);
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(title, "QUILMARA");
}

// "/p" (the shell's print): the whole recording on the application's printer, no dialog, and the program
// ends. At 30 seconds per page a recording of 60 seconds fills two landscape pages of the PDF printer, which
// writes them into the user's documents folder.
TEST_F(RunningProgram, PrintCommandLinePrintsTheWholeRecordingWithoutADialogAndEnds) {
  const std::string recording = MakeRecording("x.sig");
  SetSecondsPerPage(30);
  const std::string home = folder / "home";
  std::filesystem::create_directories(home + "/Documents");
  testsupport::ScopedVariable homeVariable{"HOME", home};
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer is the default
  platform::ui::SetPrintSystemForTesting(&none);
  uitest::SetProgramArguments({"TraceScope", "/p", recording});
  const BOOL stays = app.InitInstance();
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_FALSE(stays);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  std::string pdf;
  for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents"))
    if (entry.path().extension() == ".pdf") pdf = entry.path().string();
  ASSERT_FALSE(pdf.empty());
  const pdfpages::PdfPages pages = pdfpages::PagesOf(pdf);
  EXPECT_EQ(pages.count, 2);
  EXPECT_TRUE(pages.landscape);
}

// Ctrl+P, "Print " 2 pages with "Print to fi&le" and a file name: the PDF printer writes two landscape A4
// pages (842 x 595 points) with the traces on them into that file.
TEST_F(RunningProgram, CtrlPPrintsTwoPagesIntoAFileThroughThePrintDialog) {
  const std::string recording = MakeRecording("x.sig");
  SetSecondsPerPage(30);
  const std::vector<platform::ui::PrinterDescription> none;  // the PDF printer alone
  platform::ui::SetPrintSystemForTesting(&none);
  CTraceView* view = Start(recording);
  ASSERT_NE(view, nullptr);
  const std::string pdf = folder / "two pages.pdf";
  uitest::OnDialog(186, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Print");
    EXPECT_EQ(d.CheckState(2244), BST_CHECKED);  // "Print " pages: the recording has no selections
    d.SetText(2245, "2");
    d.Click(2252);  // "Print to fi&le"
    d.Click(IDOK);
  });
  uitest::OnDialog(FILEOPENORD, [&pdf](uitest::DialogDriver& d) { d.AnswerPath(pdf.c_str()); });
  view->SetFocus();
  uitest::KeyDown(view->GetSafeHwnd(), VK_CONTROL, nullptr, MK_CONTROL);
  uitest::TypeKey(view->GetSafeHwnd(), 'P', nullptr, MK_CONTROL);
  uitest::KeyUp(view->GetSafeHwnd(), VK_CONTROL);
  uitest::PumpMessages();
  platform::ui::SetPrintSystemForTesting(nullptr);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  const pdfpages::PdfPages pages = pdfpages::PagesOf(pdf);
  EXPECT_EQ(pages.count, 2);
  EXPECT_TRUE(pages.landscape);
  EXPECT_NEAR(pages.width, 842, 1);
  EXPECT_NEAR(pages.height, 595, 1);
  EXPECT_TRUE(pdfpages::HasInk(pdf, 2, folder.path()));
}

// Options (32941) with two recordings open: after OK both views show the changed time display.
TEST_F(RunningProgram, OptionsChangeTheTimeDisplayOfEveryOpenRecording) {
  const std::string second = MakeRecording("y.sig");
  ASSERT_NE(Start(MakeRecording("x.sig")), nullptr);
  app.OpenDocumentFile(second.c_str());
  uitest::PumpMessages();
  ASSERT_EQ(Views().size(), 2u);
  for (CTraceView* view : Views()) EXPECT_TRUE(view->GetChannelBar()->IsRealTime());
  uitest::OnDialog(COptionsDlg::IDD, [](uitest::DialogDriver& d) {
    d.Click(2160);  // "Show elapsed time"
    d.Click(IDOK);
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, 32941);
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  EXPECT_EQ(app.GetAppCfg().GetElapsedTime(), 1);
  for (CTraceView* view : Views()) EXPECT_FALSE(view->GetChannelBar()->IsRealTime());
  // Cancel changes nothing.
  uitest::OnDialog(COptionsDlg::IDD, [](uitest::DialogDriver& d) {
    d.Click(2162);
    d.Click(IDCANCEL);
  });
  app.m_pMainWnd->SendMessage(WM_COMMAND, 32941);
  uitest::PumpMessages();
  for (CTraceView* view : Views()) EXPECT_FALSE(view->GetChannelBar()->IsRealTime());
}

// Auto Save (33106) through dialog 187: the choice goes to the main frame and to "Auto Save" of the program
// ini; Cancel changes nothing.
TEST_F(RunningProgram, AutoSaveKeepsTheChoiceInTheMainFrameAndTheProgramIni) {
  CTraceView* view = Start(MakeRecording("x.sig"));
  ASSERT_NE(view, nullptr);
  auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  CFrameWnd* frame = view->GetParentFrame();
  const CString ini = CAppCfg::ProgramIniPath();
  auto choose = [&](int on, LPCSTR minutes, int result) {
    uitest::OnDialog(CAutoSaveDlg::IDD, [=](uitest::DialogDriver& d) {
      if (d.CheckState(CAutoSaveDlg::kOn) != on) d.Click(CAutoSaveDlg::kOn);
      if (on) d.SetText(CAutoSaveDlg::kMinutes, minutes);
      d.Click(result);
    });
    frame->SendMessage(WM_COMMAND, 33106);
    uitest::PumpMessages();
  };
  const struct {
    const char* what;
    int on;
    const char* minutes;
    int result;
    BOOL mainOn;
    UINT mainMinutes;
    int iniChecked;  // -1: not written
    int iniMinutes;
    UINT savesEveryMs;  // 0: the view does not save by itself
  } steps[] = {{"cancelled", 1, "7", IDCANCEL, FALSE, 20, -1, -1, 0},
               {"on with 5 minutes", 1, "5", IDOK, TRUE, 5, 1, 5, 300000},
               {"another interval", 1, "9", IDOK, TRUE, 9, 1, 9, 540000},
               {"off", 0, nullptr, IDOK, FALSE, 9, 0, 9, 0}};
  std::filesystem::remove(shelltest::Native(ini));
  // The view's saving timer runs on a test clock; an added group is the change it writes.
  platform::TestClock clock{SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0}};
  platform::SetClock(&clock);
  CVSigFile* fileSet = view->GetDspFile()->GetVSigFile();
  int added = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    choose(s.on, s.minutes, s.result);
    EXPECT_EQ(main->IsAutoSaveOn(), s.mainOn);
    EXPECT_EQ(main->GetAutoSaveInterval(), s.mainMinutes);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Auto Save", "Is Checked", -1, ini)), s.iniChecked);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Auto Save", "Interval Time", -1, ini)), s.iniMinutes);
    const CString id = CString("AUTOSAVE-") + std::to_string(++added).c_str();
    fileSet->AddGroup(new CStatusGroup(id, id, "", 3, 0, 0, 0xFFFFFFFF, "", 0, 7, 1, 0));
    ASSERT_TRUE(fileSet->IsModified());
    const UINT wait = s.savesEveryMs ? s.savesEveryMs : 600000;
    clock.Advance(wait - 10);
    uitest::PumpMessages();
    EXPECT_TRUE(fileSet->IsModified());
    clock.Advance(10);
    uitest::PumpMessages();
    EXPECT_EQ(fileSet->IsModified(), s.savesEveryMs == 0);
  }
  platform::SetClock(nullptr);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// The reader switches to the display montage with the Montage menu, filters the traces through the filter
// bar and finds the arrangement of a montage again after looking at another.
TEST_F(RunningProgram, SwitchesMontagesFiltersTheTracesAndKeepsEachMontagesArrangement) {
  // The user's filter set: a high-pass filter at 5 Hz for the common sampling rates.
  filtertest::FilterSetScope filters;
  filtertest::FilterSetScope::Set({{"5 Hz", 2}});
  for (UINT rate : {128u, 200u, 250u, 256u, 500u, 512u, 1000u, 1024u})
    (*CFilterSet::GetInstance())[0].Add(rate, 0, "", 1, 2, 5.0f, rate / 2.0f);
  uitest::TakeUnexpectedDialogs();
  uitest::TakeMessageBoxes();
  CTraceView* view = Start(MakeRecording("x.sig"));
  ASSERT_NE(view, nullptr);
  auto* main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
  ASSERT_NE(main, nullptr);
  // The Montage menu names the recording's montages with their shortcuts.
  HMENU montages = CMainFrame::FindMenuWithCommand(main->GetMenu()->GetSafeHmenu(), 32776);
  ASSERT_NE(montages, nullptr);
  char text[64] = {};
  ::GetMenuString(montages, 32776, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Referenz\tCtrl + 1");
  ::GetMenuString(montages, 32777, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Bipolar\tCtrl + 2");

  main->SendMessage(WM_COMMAND, 32777);
  uitest::PumpMessages();
  CDspFile* file = view->GetDspFile();
  EXPECT_STREQ(file->GetMontage()->GetMontageName(), "Bipolar");
  EXPECT_EQ(view->GetChannelBar()->GetNumChannels(), 7u);
  EXPECT_EQ(file->GetNumShownRows(), 7);

  // A low filter of the EEG filter set chosen in the filter bar: the page is drawn through it.
  CFilterlDlgBar& bar = main->GetFilterBar();
  ASSERT_GT(bar.m_cbChanType.GetCount(), 0);
  ASSERT_GT(bar.m_cbLF.GetCount(), 1);
  bar.m_cbChanType.SetCurSel(0);
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTERBAR_TYPE, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(bar.m_cbChanType.GetSafeHwnd()));
  int found = 0;
  file->EmptyPageCache();
  const float unfiltered = file->GetDisplayValue(200, 0, &found);
  ASSERT_TRUE(found);
  CString low;
  bar.m_cbLF.GetLBText(bar.m_cbLF.GetCount() - 1, low);
  bar.m_cbLF.SetCurSel(bar.m_cbLF.GetCount() - 1);
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILTERBAR_LF, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(bar.m_cbLF.GetSafeHwnd()));
  uitest::PumpMessages();
  EXPECT_EQ(file->GetLowFilterOfType(static_cast<int>(file->GetMontage()->GetType(0))), low);
  file->EmptyPageCache();
  EXPECT_NE(file->GetDisplayValue(200, 0, &found), unfiltered);

  // Channel 2 hidden and channel 1 made more sensitive with "&Edit...".
  const float sensitivity = file->GetSensitivity(0);
  uitest::OnDialog(CChannelSensitivityDlg::IDD, [](uitest::DialogDriver& d) {
    channellisttest::SelectOnly(d, IDC_CHNSENS_LIST, {1});
    d.Click(IDC_CHNSENS_EXCLUDE);
    channellisttest::SelectOnly(d, IDC_CHNSENS_LIST, {0});
    d.Click(IDC_CHNSENS_INCREASE);
    d.Click(IDOK);
  });
  main->SendMessage(WM_COMMAND, 32815);
  uitest::PumpMessages();
  ASSERT_EQ(file->IsChannelShown(1), 0);
  const float changed = file->GetSensitivity(0);
  ASSERT_NE(changed, sensitivity);

  main->SendMessage(WM_COMMAND, 32776);
  uitest::PumpMessages();
  EXPECT_STREQ(file->GetMontage()->GetMontageName(), "Referenz");
  EXPECT_EQ(file->GetNumShownRows(), 8);
  main->SendMessage(WM_COMMAND, 32777);
  uitest::PumpMessages();
  EXPECT_EQ(file->IsChannelShown(1), 0);
  EXPECT_EQ(file->GetNumShownRows(), 6);
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), changed);
  for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected.GetString();
  for (const auto& box : uitest::TakeMessageBoxTexts()) ADD_FAILURE() << box;
}

// ---- DDE: the service "Korvanta Reviewer", the partners' links and the shell's commands ----------------

// The test's own DDE side: a client of the program's service, and the services of the partner programs
// ("Live Plotting" and "Korvanta Orvelle", topic "Korvanta Reviewer"), which keep what they are sent.
struct TestPartners {
  static inline std::vector<std::string> received;
  static inline std::map<std::string, HCONV> served;  // the service's side of each partner's conversation
  static inline DWORD instance = 0;
  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ service, HDDEDATA data,
                                    ULONG_PTR, ULONG_PTR) {
    char text[256] = "";
    switch (type) {
      case XTYP_CONNECT:
        DdeQueryString(instance, topic, text, sizeof text, CP_WINANSI);
        return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(std::string(text) == "Korvanta Reviewer"));
      case XTYP_CONNECT_CONFIRM:
        DdeQueryString(instance, service, text, sizeof text, CP_WINANSI);
        served[text] = conversation;
        return nullptr;
      case XTYP_EXECUTE: {
        DWORD size = 0;
        const LPBYTE bytes = DdeAccessData(data, &size);
        received.emplace_back(bytes ? reinterpret_cast<const char*>(bytes) : "");
        DdeUnaccessData(data);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
      }
      default:
        return nullptr;
    }
  }
};

bool RefuseEveryPeer(int) { return false; }

class DdeLinks : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    TestPartners::received.clear();
    TestPartners::served.clear();
    uitest::SetProgramArguments({"TraceScope"});
  }
  void TearDown() override {
    platform::ipc::SetPeerCheckForTesting(nullptr);
    if (TestPartners::instance) DdeUninitialize(TestPartners::instance);
    TestPartners::instance = 0;
    RunningProgram::TearDown();
  }
  // The test's instance with the partners' services.
  void ServePartners() {
    ASSERT_EQ(DdeInitialize(&TestPartners::instance, TestPartners::Callback, APPCLASS_STANDARD, 0),
              static_cast<UINT>(DMLERR_NO_ERROR));
    for (const char* name : {"Live Plotting", "Korvanta Orvelle"}) {
      ASSERT_TRUE(DdeNameService(TestPartners::instance, DdeCreateStringHandle(TestPartners::instance, name, CP_WINANSI),
                                 nullptr, DNS_REGISTER));
    }
  }
  // A conversation of the test with the program's service on the topic (null when refused).
  HCONV Connect(LPCSTR topic) {
    HSZ service = DdeCreateStringHandle(TestPartners::instance, "Korvanta Reviewer", CP_WINANSI);
    HSZ name = DdeCreateStringHandle(TestPartners::instance, topic, CP_WINANSI);
    HCONV conversation = DdeConnect(TestPartners::instance, service, name, nullptr);
    DdeFreeStringHandle(TestPartners::instance, name);
    DdeFreeStringHandle(TestPartners::instance, service);
    return conversation;
  }
  // An execute of `bytes` bytes: the text padded with blanks, then its terminating zero. The answer's flags.
  static DWORD Execute(HCONV conversation, std::string text, size_t bytes) {
    text.resize(bytes - 1, ' ');
    DWORD status = 0;
    DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), static_cast<DWORD>(bytes), conversation, nullptr,
                         CF_TEXT, XTYP_EXECUTE, 10000, &status);
    return status;
  }
  CMainFrame* Main() { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }
  // The arguments that start the trend program for a recording.
  static std::string TrendArguments(const std::string& recording) {
    return "/V /F:\"" + recording + "\" /W:\"" + KvtGetModuleDir() +
           "TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:0 /T:648 /R:1920 /B:1050#";
  }
};

TEST_F(DdeLinks, TheServiceTakesTheTrendProgramsConversationAndItsCommandsOnly) {
  DefaultScreen();
  ASSERT_TRUE(app.InitInstance());
  ASSERT_NE(app.GetDdeInstance(), 0u) << "the service is registered at start-up";
  ServePartners();
  EXPECT_EQ(Connect("Other"), nullptr);
  EXPECT_EQ(Connect("liveplotting"), nullptr);
  const HCONV first = Connect("LivePlotting");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(app.GetServerConversation(), nullptr);

  // Executes under 500 bytes are taken; an unknown command changes nothing but is acknowledged.
  EXPECT_EQ(Execute(first, "<LPUNKNOWN>", 499) & DDE_FACK, static_cast<DWORD>(DDE_FACK));
  EXPECT_EQ(Execute(first, "<LPUNKNOWN>", 500), 0u);
  // A request for the result item has no data.
  HSZ item = DdeCreateStringHandle(TestPartners::instance, "$LP$EXECUTE$RESULT", CP_WINANSI);
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, first, item, CF_TEXT, XTYP_REQUEST, 10000, nullptr), nullptr);
  DdeFreeStringHandle(TestPartners::instance, item);

  // A later connection is the server conversation; the first one's executes are not taken.
  const HCONV second = Connect("LivePlotting");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Execute(first, "<LPACTIVATE>", 13), 0u);
  EXPECT_EQ(Execute(second, "<LPACTIVATE>", 13) & DDE_FACK, static_cast<DWORD>(DDE_FACK));

  // A received placement moves the main window.
  auto* main = Main();
  main->ShowWindow(SW_SHOWNORMAL);
  app.SetTrendLayout(TRUE);
  EXPECT_EQ(Execute(second, "<LPPLACEMENT> 600,0,1024#", 26) & DDE_FACK, static_cast<DWORD>(DDE_FACK));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  main->GetWindowPlacement(&placement);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 600);
  EXPECT_EQ(placement.rcNormalPosition.right, 1024);

  // With the instance identifier 0 nothing is answered.
  const DWORD instance = app.GetDdeInstance();
  app.SetDdeInstanceForTest(0);
  EXPECT_EQ(AppDdeCallback(XTYP_CONNECT, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
  app.SetDdeInstanceForTest(instance);

  // A connection that the platform's peer check refuses (a process of another user) reaches no callback.
  DdeDisconnect(second);
  uitest::PumpUntil([&] { return app.GetServerConversation() == nullptr; }, 5000);
  EXPECT_EQ(app.GetServerConversation(), nullptr) << "the ended server conversation is forgotten";
  platform::ipc::SetPeerCheckForTesting(RefuseEveryPeer);
  EXPECT_EQ(Connect("LivePlotting"), nullptr);
  platform::ipc::SetPeerCheckForTesting(nullptr);
  uitest::PumpMessages();
  EXPECT_EQ(app.GetServerConversation(), nullptr);
  DdeDisconnect(first);
}

TEST_F(DdeLinks, TheTrendProgramAndTheViewerKeepConversationsOfTheirOwn) {
  ASSERT_TRUE(app.InitInstance());
  ServePartners();
  const std::string recording = MakeRecording("link.sig");
  // Running partners are only connected to.
  StartTrendProgram(TrendArguments(recording).c_str());
  ASSERT_NE(app.GetTrendConversation(), nullptr);
  StartElectrodeViewer("/R:\"\"Anna\" \"Muster\" \"4711\" \"x.sig\" \"Referenz\" \"Fp1\"/R:\"");
  ASSERT_NE(app.GetViewerConversation(), nullptr);
  EXPECT_NE(app.GetViewerConversation(), app.GetTrendConversation());

  // The cursor command still reaches the trend program.
  ASSERT_TRUE(app.OpenDocumentFile(recording.c_str()));
  uitest::PumpMessages();
  const auto sent = [] {
    return !TestPartners::received.empty() && TestPartners::received.back() == "<REVMOVECURSOR> 12.000000";
  };
  // The pending command goes when the main frame's timer fires, which empties it; a command that fires while
  // another one waits for its answer (the activation notice, whose timer may fire at the same time on a busy
  // machine) is refused and lost, so it is left once more. Each send has had its answer when the text is gone.
  for (int tries = 0; tries < 3 && !sent(); ++tries) {
    Main()->SetPendingCursorCommand("<REVMOVECURSOR> 12.000000");
    uitest::PumpUntil([&] { return Main()->GetPendingCursorCommand().IsEmpty(); }, 10000);
  }
  EXPECT_TRUE(sent()) << testing::PrintToString(TestPartners::received);

  // The viewer's end leaves the trend link, and the trend program's end the viewer's.
  const HCONV trend = app.GetTrendConversation();
  DdeDisconnect(TestPartners::served.at("Korvanta Orvelle"));
  uitest::PumpUntil([&] { return app.GetViewerConversation() == nullptr; }, 5000);
  EXPECT_EQ(app.GetViewerConversation(), nullptr);
  EXPECT_EQ(app.GetTrendConversation(), trend);
  StartElectrodeViewer("/R:\"x/R:\"");
  const HCONV viewer = app.GetViewerConversation();
  ASSERT_NE(viewer, nullptr);
  DdeDisconnect(TestPartners::served.at("Live Plotting"));
  uitest::PumpUntil([&] { return app.GetTrendConversation() == nullptr; }, 5000);
  EXPECT_EQ(app.GetTrendConversation(), nullptr);
  EXPECT_EQ(app.GetViewerConversation(), viewer);

}

TEST_F(DdeLinks, TheTrendProgramsCursorCommandMovesTheActiveRecording) {
  ASSERT_TRUE(app.InitInstance());
  // Without an active recording nothing happens.
  OnTrendCommand("<LPMOVECURSOR> 20.000000#");
  const std::string recording = MakeRecording("cursor.sig");
  auto* doc = dynamic_cast<CSigDoc*>(app.OpenDocumentFile(recording.c_str()));
  ASSERT_NE(doc, nullptr);
  uitest::PumpMessages();
  Main()->SetActiveSigDoc(doc);
  CTraceView* view = Views().at(0);
  const int before = view->GetFirstRecord();
  const CSDateTime start = doc->GetVSigFile()->GetTimeAtSample(0);
  CString text;
  text.Format("<LPMOVECURSOR> %f#", (start + CSTimeSpan(40.0)).GetValue());
  OnTrendCommand(text);
  const int moved = view->GetFirstRecord();
  EXPECT_NE(moved, before);
  // The document's own reading of the same text gives the same place.
  view->MoveCursor(0, 0, FALSE, FALSE);
  CString arguments = text.Mid(text.Find('>') + 1);
  doc->MoveCursorToTime(arguments);
  EXPECT_EQ(view->GetFirstRecord(), moved);
}

TEST_F(DdeLinks, TheShellOpensARecordingAtATime) {
  ASSERT_TRUE(app.InitInstance());
  const std::string recording = MakeRecording("shell.sig");
  // The recording's start and a time 30 s in, as the shell's text gives them.
  CString startText;
  {
    auto* doc = dynamic_cast<CSigDoc*>(app.OpenDocumentFile(recording.c_str()));
    ASSERT_NE(doc, nullptr);
    startText = doc->GetVSigFile()->GetTimeAtSample(0).AsString(0x12);
    app.CloseAllDocuments(TRUE);
  }
  CSDateTime start;
  ASSERT_TRUE(start.FromString(startText));
  const CString at = (start + CSTimeSpan(30.0)).AsString(0x12);
  const auto command = [&](const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return app.OnDDECommand(bytes.data());
  };
  const std::string openAt = "[openAt(\"" + recording + "\",\"" + at.GetString() + "\")]";
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"tile before a plain open", "[tile] [open(\"" + recording + "\")]"},
      {"a blank between the parts", "[openAt(\"" + recording + "\" \"" + at.GetString() + "\")]"},
      {"a time that does not parse", "[openAt(\"" + recording + "\",\"gestern\")]"},
      {"no closing quote", "[openAt(\"" + recording + "\",\"" + at.GetString() + ")]"},
      {"read-only before", "[ReadOnly][openAt(\"" + recording + "\",\"" + at.GetString() + "\")]"},
      {"a path longer than the platform's", "[openAt(\"/" + std::string(MAX_PATH, 'p') + "\",\"" + at.GetString() + "\")]"},
      {"a time text of 65 characters", "[openAt(\"" + recording + "\",\"" + at.GetString() + std::string(65 - at.GetLength(), ' ') + "\")]"},
      {"a file that cannot be opened", "[openAt(\"" + (folder / "fehlt.sig") + "\",\"" + at.GetString() + "\")]"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    uitest::TakeMessageBoxes();
    EXPECT_FALSE(command(c.text));
    uitest::PumpMessages();
    uitest::TakeMessageBoxes();
    EXPECT_TRUE(Views().empty());
    EXPECT_FALSE(app.m_bOpenReadOnly);
  }

  // "[tile] " opens it in the lower half of the desktop, the cursor at the time.
  ASSERT_TRUE(command("[tile] " + openAt));
  uitest::PumpMessages();
  ASSERT_EQ(Views().size(), 1u);
  CTraceView* view = Views()[0];
  CVSigFile* file = view->GetDspFile()->GetVSigFile();
  int found = 0;
  const LONG sample = file->GetSampleAtTime(start + CSTimeSpan(30.0), &found);
  EXPECT_EQ(view->GetFirstRecord(), static_cast<int>(sample / static_cast<LONG>(file->GetSamplesRecord())));
  EXPECT_GT(view->GetFirstRecord(), 0);
  WINDOWPLACEMENT main{};
  main.length = sizeof main;
  Main()->GetWindowPlacement(&main);
  RECT expected;
  ::GetWindowRect(::GetDesktopWindow(), &expected);
  expected.top += (expected.bottom - expected.top + 1) / 2;
  expected.bottom -= 24;
  EXPECT_EQ(CRect(main.rcNormalPosition), CRect(expected))
      << main.rcNormalPosition.left << "," << main.rcNormalPosition.top << "," << main.rcNormalPosition.right << ","
      << main.rcNormalPosition.bottom;
  EXPECT_GT(expected.bottom - expected.top, 100);
  EXPECT_FALSE(file->IsReadOnly());
  app.CloseAllDocuments(TRUE);

  // "[ReadOnly]" after the command opens the recording read-only; a time before the recording puts the
  // cursor on its first section's edge.
  ASSERT_TRUE(command("[openAt(\"" + recording + "\",\"" + (start - CSTimeSpan(3600.0)).AsString(0x12) + "\")][ReadOnly]"));
  uitest::PumpMessages();
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_TRUE(Views()[0]->GetDspFile()->GetVSigFile()->IsReadOnly());
  EXPECT_EQ(Views()[0]->GetFirstRecord(), 0);
  for (const auto& box : uitest::TakeMessageBoxTexts()) ADD_FAILURE() << box;
}

// The partner programs started from a program folder of the test's own: the trend program's stand-in under
// the names "LivePlot" and "Skimview", and the grid-electrode viewer, each writing "<name>.log" there.
class StartedPartners : public DdeLinks {
 protected:
  void SetUp() override {
    DdeLinks::SetUp();
    for (const char* name : {"LivePlot", "Skimview"})
      std::filesystem::create_symlink(testsupport::BuildProgram("reviewpeer"), programs / name);
    std::filesystem::create_symlink(testsupport::BuildPath("lib/Korvanta Orvelle"), programs / "Korvanta Orvelle");
    // The viewer inherits it from the program that starts it.
    ASSERT_EQ(setenv("ORVELLE_LOG", (programs / "Korvanta Orvelle.log").c_str(), 1), 0);
  }
  void TearDown() override {
    // The program's end ends the partners' conversations, and with them the partners.
    KvtDdeClose(app.GetDdeInstance(), app.GetTrendConversation());
    app.SetDdeInstanceForTest(0);
    for (const char* name : {"LivePlot", "Skimview", "Korvanta Orvelle"}) {
      if (!std::filesystem::exists(programs / (std::string(name) + ".log"))) continue;
      EXPECT_TRUE(uitest::PumpUntil([&] { return !Logged(name, "end").empty(); }, 60000)) << name << " still runs";
    }
    unsetenv("ORVELLE_LOG");
    DdeLinks::TearDown();
  }
  void Start() {
    ASSERT_TRUE(app.InitInstance());
    app.SetProgramFolderForTest((programs.path() + "/").c_str());
  }
  std::vector<std::string> Logged(const std::string& program, const std::string& kind) const {
    std::vector<std::string> lines;
    std::ifstream in(programs / (program + ".log"));
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, kind.size(), kind) == 0) lines.push_back(line.substr(std::min(line.size(), kind.size() + 1)));
    return lines;
  }
  testsupport::TempFolder programs{"tracescope-partners"};
};

TEST_F(StartedPartners, TheTrendProgramStartsFromTheProgramFolderAndTalksBack) {
  DefaultScreen();
  Start();
  const std::string recording = MakeRecording("trend.sig");
  const std::string arguments = TrendArguments(recording);
  StartTrendProgram(arguments.c_str());
  ASSERT_NE(app.GetTrendConversation(), nullptr);
  std::vector<std::string> expected;
  for (const CString& item : platform::SplitCommandLine(("LivePlot " + arguments).c_str())) expected.push_back(item.GetString());
  expected.erase(expected.begin());
  EXPECT_EQ(Logged("LivePlot", "argument"), expected);
  // Started with /V it connects back: its conversation is the server conversation.
  EXPECT_TRUE(uitest::PumpUntil([&] { return app.GetServerConversation() != nullptr; }, 60000));

  // What it sends is done: a placement moves the main window.
  auto* main = Main();
  main->ShowWindow(SW_SHOWNORMAL);
  app.SetTrendLayout(TRUE);
  ASSERT_TRUE(KvtDdeCommand(app.GetDdeInstance(), app.GetTrendConversation(), "[say <LPPLACEMENT> 600,0,1024#]", FALSE));
  EXPECT_TRUE(uitest::PumpUntil([&] { return !Logged("LivePlot", "said").empty(); }, 60000));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  main->GetWindowPlacement(&placement);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 600);
  EXPECT_EQ(placement.rcNormalPosition.right, 1024);

  // A running trend program is only connected to.
  app.SetTrendConversation(nullptr);
  StartTrendProgram(arguments.c_str());
  EXPECT_NE(app.GetTrendConversation(), nullptr);
  EXPECT_EQ(Logged("LivePlot", "start").size(), 1u);

  // The viewer starts apart; the cursor command still reaches the trend program, and the closing of a
  // recording too.
  const std::string viewerArgument = "/R:\"\"Anna\" \"Muster\" \"4711\" \"x.sig\" \"Referenz\" \"Fp1\"/R:\"";
  StartElectrodeViewer(viewerArgument.c_str());
  ASSERT_NE(app.GetViewerConversation(), nullptr);
  EXPECT_EQ(Logged("Korvanta Orvelle", "start").size(), 1u);
  EXPECT_EQ(Logged("Korvanta Orvelle", "argument"), std::vector<std::string>{viewerArgument});
  EXPECT_TRUE(Logged("Korvanta Orvelle", "refused").empty());
  ASSERT_TRUE(app.OpenDocumentFile(recording.c_str()));
  uitest::PumpMessages();
  main->SetPendingCursorCommand("<REVMOVECURSOR> 12.000000");
  const auto has = [&](const std::string& command) {
    const auto lines = Logged("LivePlot", "execute");
    return std::find(lines.begin(), lines.end(), command) != lines.end();
  };
  EXPECT_TRUE(uitest::PumpUntil([&] { return has("<REVMOVECURSOR> 12.000000"); }, 60000));
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
  // The recording's name as the file set gives it.
  const auto lines = Logged("LivePlot", "execute");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.rfind("<REVCLOSEDOC> \"", 0) == 0 && line.find("TREND.SIG\"") != std::string::npos;
                          }),
            1)
      << testing::PrintToString(lines);
  EXPECT_TRUE(Logged("Korvanta Orvelle", "execute").empty());
}

// The channels selector's sending, through the link to the grid-electrode viewer.
class SendingSelector : public CChannelsSelectorTool {
 public:
  void Select(std::initializer_list<int> channels) {
    for (int c : channels) m_bSelected[c] = TRUE;
  }
  void Send() { SendSelection(); }
};

TEST_F(StartedPartners, TheChannelsSelectorStartsTheViewerWithItsTextAndThenSendsIt) {
  Start();
  const std::string recording = MakeRecording("grid.sig");
  ASSERT_TRUE(app.OpenDocumentFile(recording.c_str()));
  uitest::PumpMessages();
  const std::vector<CTraceView*> views = Views();
  ASSERT_EQ(views.size(), 1u);
  auto tool = std::make_unique<SendingSelector>();  // ends before the view goes
  SendingSelector& selector = *tool;
  ASSERT_TRUE(selector.Attach(views[0], 33170));
  selector.Select({0, 1});
  CString text;
  ASSERT_TRUE(selector.BuildViewerText(text));
  // Not connected: the viewer starts with the text between /R:" marks, reads it whole, and is then told it.
  selector.Send();
  ASSERT_NE(app.GetViewerConversation(), nullptr);
  EXPECT_EQ(Logged("Korvanta Orvelle", "start").size(), 1u);
  EXPECT_EQ(Logged("Korvanta Orvelle", "argument"), std::vector<std::string>{"/R:\"" + std::string(text.GetString()) + "/R:\""});
  EXPECT_TRUE(Logged("Korvanta Orvelle", "refused").empty());
  EXPECT_TRUE(uitest::PumpUntil([&] { return Logged("Korvanta Orvelle", "execute").size() == 1; }, 60000));
  EXPECT_EQ(Logged("Korvanta Orvelle", "execute"), std::vector<std::string>{text.GetString()});
  // Connected: only told, no second start; the trend program's link is not touched.
  selector.Send();
  EXPECT_TRUE(uitest::PumpUntil([&] { return Logged("Korvanta Orvelle", "execute").size() == 2; }, 60000));
  EXPECT_EQ(Logged("Korvanta Orvelle", "start").size(), 1u);
  EXPECT_EQ(app.GetTrendConversation(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(programs / "LivePlot.log"));
  tool.reset();
  KvtDdeClose(app.GetDdeInstance(), app.GetViewerConversation());
  app.SetViewerConversation(nullptr);
  app.CloseAllDocuments(TRUE);
  uitest::PumpMessages();
}

TEST_F(StartedPartners, TheBrowseEditionStartsSkimview) {
  Start();
  app.m_bBrowseEdition = TRUE;
  StartTrendProgram(TrendArguments(folder / "b.sig").c_str());
  app.m_bBrowseEdition = FALSE;
  EXPECT_NE(app.GetTrendConversation(), nullptr);
  EXPECT_EQ(Logged("Skimview", "start").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(programs / "LivePlot.log"));
}

// A workspace file of the user folder that shows the trend program.
void WriteTrendWorkspace(const std::string& name, int horizontal) {
  CWorkspace ws;
  ws.Reset();
  ws.m_bLivePlotting = 1;
  ws.m_bLivePlHoriz = horizontal;
  ws.m_fSizeRatio = 0.6f;
  CFileProfile profile;
  ASSERT_TRUE(profile.Open((CString(KvtGetUserPath()) + name.c_str() + ".rwk").GetString(), FALSE));
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  profile.Close();
}

TEST_F(StartedPartners, TheBrowseEditionStartsWithItsWorkspaceAndTheTrendProgramBelow) {
  platform::ui::SetScreen(1920, 1080, 96);
  WriteTrendWorkspace("glancer", 1);
  app.m_bBrowseEdition = TRUE;
  app.SetProgramFolderForTest((programs.path() + "/").c_str());
  ASSERT_TRUE(app.InitInstance());
  auto* main = Main();
  EXPECT_EQ(main->GetCurrentWorkspaceName(), "glancer");
  EXPECT_TRUE(app.GetTrendLayout());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  main->GetWindowPlacement(&placement);
  EXPECT_EQ(CRect(placement.rcNormalPosition), CRect(0, 0, 1920, 648));
  ASSERT_NE(app.GetTrendConversation(), nullptr);
  std::vector<std::string> expected;
  const std::string arguments = "/V /F:\"\" /W:\"" + std::string(KvtGetModuleDir()) +
                                "TEMPLATE\\LivePlot\\Workspace\\Reviewer\\glancer\" /H:1 /S:1 /L:0 /T:648 /R:1920 /B:1050#";
  for (const CString& item : platform::SplitCommandLine(("Skimview " + arguments).c_str())) expected.push_back(item.GetString());
  expected.erase(expected.begin());
  EXPECT_EQ(Logged("Skimview", "argument"), expected);
  app.m_bBrowseEdition = FALSE;
  std::filesystem::remove(shelltest::Native(CString(KvtGetUserPath()) + "glancer.rwk"));
  platform::ui::ResetSystemMetrics();
}

TEST_F(StartedPartners, TheFirstActivationStartsTheTrendProgramOfTheWorkspaceOrOpensTheRecordingInIt) {
  platform::ui::SetScreen(1920, 1080, 96);
  Start();
  auto* main = Main();
  // A current workspace that shows the trend program beside the review window.
  WriteTrendWorkspace("Nacht", 0);
  CWorkspace* ws = main->GetWorkspace();
  ASSERT_NE(ws, nullptr);
  ASSERT_TRUE(main->LoadWorkspace("Nacht", *ws));
  main->SetCurrentWorkspaceName("Nacht");
  main->SetTrendProgramHidden(TRUE);
  const std::string first = MakeRecording("first.sig");
  ASSERT_NE(app.OpenDocumentFile(first.c_str()), nullptr);
  uitest::PumpMessages();
  EXPECT_FALSE(main->IsTrendProgramHidden());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  main->GetWindowPlacement(&placement);
  EXPECT_EQ(CRect(placement.rcNormalPosition), CRect(0, 0, 1152, 1080));
  ASSERT_NE(app.GetTrendConversation(), nullptr);
  const std::string path = std::string(KvtGetModuleDir()) + "TEMPLATE\\LivePlot\\Workspace\\Reviewer\\Nacht";
  const CString file = main->ActiveRecordingName();
  std::vector<std::string> expected;
  const std::string arguments = "/V /F:\"" + std::string(file) + "\" /W:\"" + path +
                                "\" /H:0 /S:1 /L:1152 /T:0 /R:1920 /B:1050#";
  for (const CString& item : platform::SplitCommandLine(("LivePlot " + arguments).c_str())) expected.push_back(item.GetString());
  expected.erase(expected.begin());
  EXPECT_EQ(Logged("LivePlot", "argument"), expected);

  // Linked: the next recording is opened in it; activating the first frame again opens nothing.
  const std::string second = MakeRecording("second.sig");
  ASSERT_NE(app.OpenDocumentFile(second.c_str()), nullptr);
  uitest::PumpMessages();
  const std::string opened = "<REVOPENDOC> \"" + path + "\" \"" + std::string(main->ActiveRecordingName()) + "\"";
  const auto opens = [&] {
    const auto lines = Logged("LivePlot", "execute");
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("<REVOPENDOC>", 0) == 0; });
  };
  EXPECT_TRUE(uitest::PumpUntil([&] { return opens() == 1; }, 60000));
  const auto lines = Logged("LivePlot", "execute");
  EXPECT_NE(std::find(lines.begin(), lines.end(), opened), lines.end()) << testing::PrintToString(lines);
  std::vector<CTraceView*> views = Views();
  ASSERT_EQ(views.size(), 2u);
  views[0]->GetParentFrame()->ActivateFrame();
  views[1]->GetParentFrame()->ActivateFrame();
  uitest::PumpMessages();
  EXPECT_EQ(opens(), 1);
  EXPECT_EQ(Logged("LivePlot", "start").size(), 1u);
  std::filesystem::remove(shelltest::Native(CString(KvtGetUserPath()) + "Nacht.rwk"));
  platform::ui::ResetSystemMetrics();
}

TEST_F(StartedPartners, ARecordingPathWithAQuotationMarkStartsNothing) {
  Start();
  // The path's quotation mark would end the value early and let the rest stand for the workspace.
  StartTrendProgram(TrendArguments(folder / "a\" /W:\"x.sig").c_str());
  EXPECT_EQ(app.GetTrendConversation(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(programs / "LivePlot.log")) << "the trend program was started";
  EXPECT_FALSE(HasSoundQuotedValues("<REVCLOSEDOC> \"a\"b.sig\"", 1));
  EXPECT_TRUE(HasSoundQuotedValues("<REVCLOSEDOC> \"ab.sig\"", 1));
}

}  // namespace
