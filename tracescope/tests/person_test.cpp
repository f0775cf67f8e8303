// TraceScope and Glancer as a person uses them: the built program started on an X server of the test's own,
// in a process of its own, and driven through its windows with the UI test driver for other processes
// (platform/ui/programdriver.h). The test sees what the person sees: titles, dialogs, bars, the status bar's
// texts, the trace view's picture, and the files the program writes.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/frameids.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/testsupport/programperson.h"
#include "detectortest.h"
#include "tracescope/groups/edarousgrpdg.h"
#include "tracescope/groups/edbodyposgrpdg.h"
#include "tracescope/groups/edgrpdg.h"
#include "tracescope/groups/editgroupsdlg.h"
#include "tracescope/groups/edititemdlg.h"
#include "tracescope/groups/edpapgrpdg.h"
#include "tracescope/shell/barids.h"
#include "tracescope/shell/fileopeninfodlg.h"
#include "tracescope/shell/optionsdlg.h"
#include "tracescope/shell/saveasdlg.h"
#include "tracescope/traceview/printdialogs.h"
#include "platform/ui/preview.h"
#include "workbench/display/filterbar.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/aboutdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grpeditdlg.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "testsupport/startedprogram.h"
#include "testsupport/xserver.h"

namespace {

using Window = uitest::ProgramDriver::Window;
using Windows = std::vector<Window>;

constexpr UINT kNextPage = 61254;
constexpr UINT kOptions = 32941;
constexpr UINT kAboutTitle = 23786;
constexpr UINT kShowElapsedTime = 2160;
constexpr UINT kDecreaseSensitivity = 33197;
constexpr UINT kEventGroupsEditor = 32702;
constexpr UINT kFirstPage = 61252;
constexpr UINT kFindInList = 32938;
constexpr UINT kEventList = 5331;
constexpr UINT kAmplitudeCursor = 32898;
constexpr UINT kVoltageMap = 32947;
constexpr UINT kStage2 = 32965;
constexpr UINT kStage3 = 32966;
constexpr UINT kSectionMarker = 32900;
constexpr UINT kSaveSelectionAs = 32897;
constexpr UINT kCreateSpectralFile = 32953;
constexpr UINT kSpectralFileSetup = 16400;
constexpr UINT kAddAllChannels = 21839;
constexpr UINT kFftLength = 21831;
constexpr UINT kRestartInterval = 21833;
// Started as in a remote session, a program of the build tree keeps its user root in the user's data
// folder (the test's own), seeded from DEFTEMPLATE, as an installed program does.
using shelltest::kRemoteSession;

// A person at the program (platform/ui/testsupport/programperson.h) who also finds the trace view.
class Person : public uitest::ProgramPerson {
 public:
  using ProgramPerson::ProgramPerson;

  // The trace frame's view: the innermost pane of the frame's splitter (an empty window when none shows).
  Window TraceView(const Window& traceFrame) {
    Window view;
    for (const Window& w : driver.Windows()) {
      if (w.id == AFX_IDW_PANE_FIRST && w.visible && traceFrame.rect.PtInRect(w.rect.TopLeft()) &&
          w.handle != traceFrame.handle)
        view = w;
    }
    return view;
  }
};

// The recording tool's recording of eight channels, with the tool's further options.
std::string MakeRecording(const std::string& path, int seconds = 60, const std::vector<std::string>& options = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string out, errors;
  std::vector<std::string> arguments{testsupport::BuildProgram("sigtool"), "create", path, "--seconds",
                                     std::to_string(seconds)};
  if (std::find(options.begin(), options.end(), "--channels") == options.end())
    arguments.insert(arguments.end(), {"--channels", "8"});
  arguments.insert(arguments.end(), options.begin(), options.end());
  const testsupport::ChildEnd end = testsupport::RunProgram(arguments, &out, &errors);
  EXPECT_TRUE(end.exited && end.status == 0) << errors;
  return path;
}

// The rows of a picture whose pixels are mostly not of the background (the picture's most common colour)
// nor of the colour left out: a level trace across the page, or the line above the channel bar's time.
// For each row, whether at least `share` of its pixels are ink.
std::vector<bool> InkedRows(const uitest::WindowPicture& picture, double share, COLORREF leftOut = CLR_INVALID) {
  const COLORREF background = uitest::MostCommonColour(picture);
  std::vector<bool> rows(static_cast<size_t>(picture.height), false);
  for (int y = 0; y < picture.height; ++y) {
    int ink = 0;
    for (int x = 0; x < picture.width; ++x) ink += picture.At(x, y) != background && picture.At(x, y) != leftOut;
    rows[static_cast<size_t>(y)] = ink >= share * picture.width;
  }
  return rows;
}

// The tip window that shows a text now: a tip window has a place and holds its text only while it is
// shown, its picture then has the text's dark pixels. An empty window when none shows.
Window ShownTip(uitest::ProgramDriver& driver, const Windows& windows) {
  for (const Window& w : windows) {
    if (w.className != "tooltips_class32" || w.rect.IsRectEmpty()) continue;
    const uitest::WindowPicture tip = driver.Grab(w.handle);
    int dark = 0;
    for (COLORREF c : tip.pixels) dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
    if (dark > 10) return w;
  }
  return Window{};
}

// The centres of the runs of inked rows, from the top.
std::vector<double> RunCentres(const std::vector<bool>& rows, int end) {
  std::vector<double> centres;
  for (int y = 0; y < end;) {
    if (!rows[static_cast<size_t>(y)]) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < end && rows[static_cast<size_t>(y)]) ++y;
    centres.push_back((first + y - 1) / 2.0);
  }
  return centres;
}

// The screen y of a window's client top: its borders are as wide at the top as at the bottom.
int ClientTop(const uitest::ProgramDriver::Window& window, const uitest::WindowPicture& picture) {
  return window.rect.top + (window.rect.Height() - picture.height) / 2;
}

class PersonOnXServer : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start()) << "no X server came up";
  }
  // The built program started on the test's X server as from the desktop (the program chooses the X server
  // itself), with the driver's agent.
  void Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.push_back("QT_QPA_PLATFORM");
    environment.push_back("DISPLAY=" + server.Name());
    environment.push_back(kRemoteSession);
    std::vector<std::string> argv{testsupport::BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(child.StartProgram(argv, environment));
    person = std::make_unique<Person>(child.Pid());
  }
  // Starts the program with the recording on its command line and waits until it shows the recording's page
  // (the status bar gives the page's time): the main window and that status text.
  void StartShowing(const std::string& program, const std::string& recording, Window* main, std::string* status) {
    Start(program, {recording});
    ASSERT_TRUE(person->AwaitTopLevel(program, main)) << person->Screen();
    ASSERT_TRUE(person->AwaitStatusChange(main->handle, "", status)) << person->Screen();
  }
  // TraceScope started on a recording NIGHT: its main window, trace frame and view once the view shows the
  // first page's traces, and the status bar's text then.
  struct Opened {
    Window main, traceFrame, view;
    std::string status;
    uitest::WindowPicture page;
  };
  void StartOn(const std::string& recording, Opened* opened) {
    ASSERT_NO_FATAL_FAILURE(StartShowing("TraceScope", recording, &opened->main, &opened->status));
    ASSERT_TRUE(person->driver.Await(
        [](const Window& w) { return w.parent && w.visible && w.text.find("NIGHT") != std::string::npos; },
        &opened->traceFrame))
        << person->Screen();
    opened->view = person->TraceView(opened->traceFrame);
    ASSERT_NE(opened->view.handle, 0u) << person->Screen();
    size_t inked = 0;
    opened->page = AwaitTraces(opened->view.handle, &inked);
    ASSERT_GT(inked, opened->page.pixels.size() / 200) << "the view shows no traces";
  }
  // A user and a computer the program meets for the first time: what the runs of the suite's other cases
  // kept (settings, bar layout, drive table, catalogue) would change what it shows.
  void ForgetEarlierRuns() {
    for (const char* kept : {"data", "config", "machine"})
      for (const auto& entry : std::filesystem::directory_iterator(testsupport::PrivateSurroundings::Current() / kept))
        std::filesystem::remove_all(entry.path());
  }
  // Chooses File Exit and waits for the program's end.
  void Exit(uint64_t main) {
    ASSERT_TRUE(person->driver.Command(main, ID_APP_EXIT));
    const testsupport::ChildEnd end = child.Wait(std::chrono::milliseconds(30000));
    EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  }
  // The view's picture once it shows traces (the view draws its page when the program gets to it): besides
  // the background, a good number of pixels of other colours. The last picture when none came.
  uitest::WindowPicture AwaitTraces(uint64_t view, size_t* inked) {
    uitest::WindowPicture picture;
    person->driver.AwaitWindows([&](const Windows&) {
      picture = person->driver.Grab(view);
      std::map<COLORREF, size_t> colours;
      for (COLORREF c : picture.pixels) ++colours[c];
      size_t background = 0;
      for (const auto& [colour, count] : colours) background = std::max(background, count);
      *inked = picture.pixels.size() - background;
      return picture.width > 100 && picture.height > 100 && *inked > picture.pixels.size() / 200;
    });
    return picture;
  }

  testsupport::TempFolder folder{"tracescope-person"};
  testsupport::XServer server;
  testsupport::ChildProcess child;
  std::unique_ptr<Person> person;
};

// TraceScope from its start without a file to its exit: the bars, File Open with its dialog, paging with the
// menu and the scroll bar, Print Setup, About and Options, and what the program keeps for the next start.
// About 5 to 10 s: the program starts twice on the X server and draws pages of a five-minute recording.
TEST_F(PersonOnXServer, TraceScopeOpensARecordingThroughFileOpenPagesItAndEnds) {
  // Drive F: is a folder of the test, the only storage device the open dialog lists.
  const std::string drive = folder / "drive_F";
  // Five minutes: the pages moved to below are within it.
  MakeRecording(drive + "/ZoroVoz/2026/night.sig", 300);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, "F", 0, REG_SZ, reinterpret_cast<const BYTE*>(drive.c_str()), static_cast<DWORD>(drive.size() + 1));
  RegCloseKey(key);
  std::filesystem::create_directories(shelltest::StartedProgramUserFolder());
  const std::string storage = shelltest::StartedProgramUserFolder() + "Storage.Ini";
  WritePrivateProfileString("Quilmara Paths", "Total Number", "1", storage.c_str());
  WritePrivateProfileString("Quilmara Paths", "Updated", "1", storage.c_str());
  WritePrivateProfileString("Quilmara Paths", "1", "F:", storage.c_str());
  WritePrivateProfileString("TimeOut", "msDuration", "3000", storage.c_str());
  WritePrivateProfileString("Volume Info", "Volume ID", "F-id", (drive + "/ZoroVoz/Volume.Inf").c_str());
  WritePrivateProfileString("Volume Info", "Volume Name", "Studien", (drive + "/ZoroVoz/Volume.Inf").c_str());

  Start("TraceScope", {});
  Window main;
  ASSERT_TRUE(person->AwaitTopLevel("TraceScope", &main)) << person->Screen();
  uitest::ProgramDriver& driver = person->driver;

  // The nine bars of the shipped layout, docked at the top in their order.
  std::vector<uitest::BarPlace> bars = driver.BarLayout(main.handle);
  std::vector<UINT> shown;
  for (const uitest::BarPlace& bar : bars) {
    if (bar.visible && bar.dockBar == AFX_IDW_DOCKBAR_TOP) shown.push_back(bar.id);
  }
  std::set<LONG> rows;
  for (const uitest::BarPlace& bar : bars) {
    if (bar.visible && bar.dockBar == AFX_IDW_DOCKBAR_TOP) rows.insert(bar.rect.top);
  }
  EXPECT_EQ(rows.size(), 3u) << "the shipped layout has three rows of three";
  std::sort(shown.begin(), shown.end());
  std::vector<UINT> nine(std::begin(kBarDockOrder), std::end(kBarDockOrder));
  std::sort(nine.begin(), nine.end());
  EXPECT_EQ(shown, nine);
  // The View menu hides the main bar and shows it again.
  const auto mainBarVisible = [&] {
    for (const uitest::BarPlace& bar : driver.BarLayout(main.handle))
      if (bar.id == kMainToolBarId) return bar.visible;
    return false;
  };
  ASSERT_TRUE(driver.Command(main.handle, kMainToolBarId));
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) { return !mainBarVisible(); })) << "the main bar stayed";
  ASSERT_TRUE(driver.Command(main.handle, kMainToolBarId));
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) { return mainBarVisible(); })) << "the main bar stayed hidden";

  // The review speed slider waits for a recording.
  const auto slider = [&] {
    const Window bar = person->Find(main.handle, kSliderBarId);
    return person->Find(bar.handle, 0, "msctls_trackbar32");
  };
  ASSERT_NE(slider().handle, 0u) << person->Screen();
  EXPECT_FALSE(slider().enabled);

  // File Open: the dialog lists the recording of drive F: once its scan is done; a click on its row and Open.
  ASSERT_TRUE(driver.Command(main.handle, ID_FILE_OPEN));
  Window open;
  ASSERT_TRUE(person->AwaitDialog(CFileOpenInfoDlg::IDD, &open)) << person->Screen();
  Window openButton;
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.parent == open.handle && w.id == IDOK && w.enabled; },
                           &openButton))
      << "the scan found no recording\n" << person->Screen();
  // The only recording found is the chosen row.
  const Window list = person->Find(open.handle, CFileOpenInfoDlg::kFileList);
  EXPECT_FALSE(driver.ItemRect(list.handle, 0).IsRectEmpty());
  EXPECT_TRUE(driver.ItemRect(list.handle, 1).IsRectEmpty());
  ASSERT_TRUE(driver.Click(list.handle, driver.ItemRect(list.handle, 0).CenterPoint()));
  ASSERT_TRUE(driver.Press(openButton.handle));
  ASSERT_TRUE(person->AwaitGone(open.handle)) << person->Screen();

  // The recording shows in a maximised trace frame titled with its patient, time and name; the status bar
  // gives the page's time, and the view shows traces.
  Window traceFrame;
  ASSERT_TRUE(person->driver.Await(
      [](const Window& w) { return w.parent && w.visible && w.text.find("NIGHT Studien [F:]") != std::string::npos; },
      &traceFrame))
      << person->Screen();
  const Window client = person->Find(main.handle, AFX_IDW_PANE_FIRST);
  EXPECT_TRUE(traceFrame.rect.left <= client.rect.left && traceFrame.rect.right >= client.rect.right &&
              traceFrame.rect.bottom >= client.rect.bottom)
      << "the trace frame is not maximised in " << client.rect.left << "," << client.rect.top << "\n" << person->Screen();
  std::string status;
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, "", &status)) << person->Screen();
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) { return slider().enabled; })) << "the slider stayed disabled";
  EXPECT_EQ(status.rfind("Montage: Referenz  Time: ", 0), 0u) << status;
  const Window view = person->TraceView(traceFrame);
  ASSERT_NE(view.handle, 0u) << person->Screen();
  size_t inked = 0;
  const uitest::WindowPicture first = AwaitTraces(view.handle, &inked);
  EXPECT_GT(inked, first.pixels.size() / 200) << "the view shows no traces";

  // Paging: the Go to menu's Next Page, then a click into the scroll bar right of its box; each moves the page
  // (its time in the status bar) and the view draws the new page.
  ASSERT_TRUE(driver.Command(main.handle, kNextPage));
  std::string next;
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, status, &next)) << "Next Page did not move the page";
  const Window scroll = person->Find(traceFrame.handle, AFX_IDW_HSCROLL_FIRST, "SCROLLBAR");
  ASSERT_TRUE(scroll.visible) << person->Screen();
  ASSERT_TRUE(driver.Click(scroll.handle, POINT{scroll.rect.Width() * 3 / 4, scroll.rect.Height() / 2}));
  std::string third;
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, next, &third)) << "the scroll bar did not move the page";
  const uitest::WindowPicture later = AwaitTraces(view.handle, &inked);
  EXPECT_GT(inked, later.pixels.size() / 200) << "the view shows no traces";
  EXPECT_NE(later.pixels, first.pixels) << "the view shows the first page still";

  // Print Setup shows landscape the first time; the person's portrait stays for the second.
  ASSERT_TRUE(driver.Command(main.handle, ID_FILE_PRINT_SETUP));
  Window setup;
  ASSERT_TRUE(person->AwaitDialog(PRNSETUPDLGORD, &setup)) << person->Screen();
  EXPECT_EQ(person->Find(setup.handle, rad2).checked, BST_CHECKED) << "not landscape";
  ASSERT_TRUE(driver.Press(person->Find(setup.handle, rad1).handle));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.parent == setup.handle && w.id == rad1 && w.checked; }, nullptr));
  ASSERT_TRUE(driver.Press(person->Find(setup.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(setup.handle));
  ASSERT_TRUE(driver.Command(main.handle, ID_FILE_PRINT_SETUP));
  ASSERT_TRUE(person->AwaitDialog(PRNSETUPDLGORD, &setup)) << person->Screen();
  EXPECT_EQ(person->Find(setup.handle, rad1).checked, BST_CHECKED) << "the person's portrait was not kept";
  ASSERT_TRUE(driver.Press(person->Find(setup.handle, IDCANCEL).handle));
  ASSERT_TRUE(person->AwaitGone(setup.handle));

  // About: the full edition's form.
  ASSERT_TRUE(driver.Command(main.handle, ID_APP_ABOUT));
  Window about;
  ASSERT_TRUE(person->AwaitDialog(CAboutDlg::IDD, &about)) << person->Screen();
  EXPECT_EQ(person->Find(about.handle, kAboutTitle).text, "QUILMARA");
  ASSERT_TRUE(driver.Press(person->Find(about.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(about.handle));

  // Options: "Show elapsed time", OK.
  ASSERT_TRUE(driver.Command(main.handle, kOptions));
  Window options;
  ASSERT_TRUE(person->AwaitDialog(COptionsDlg::IDD, &options)) << person->Screen();
  ASSERT_TRUE(driver.Press(person->Find(options.handle, kShowElapsedTime).handle));
  ASSERT_TRUE(driver.Press(person->Find(options.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(options.handle));

  // The person hides the event bar; File Exit ends the program. It kept the chosen folder, the option and
  // the bar layout for the next start.
  ASSERT_TRUE(driver.Command(main.handle, kEventBarId));
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    for (const uitest::BarPlace& bar : driver.BarLayout(main.handle))
      if (bar.id == kEventBarId) return !bar.visible;
    return false;
  }));
  Exit(main.handle);
  CString folderKept, elapsed;
  const std::string ini = shelltest::StartedProgramUserFolder() + "TraceScope.ini";
  GetPrivateProfileString("Trace-View", "FileOpenDirectory", "", folderKept.GetBuffer(260), 260, ini.c_str());
  folderKept.ReleaseBuffer();
  GetPrivateProfileString("Trace-View", "ElapsedTime", "", elapsed.GetBuffer(260), 260, ini.c_str());
  elapsed.ReleaseBuffer();
  EXPECT_EQ(folderKept, "F:\\ZoroVoz\\2026\\");
  EXPECT_EQ(elapsed, "1");
  bool layoutSaved = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::PrivateSurroundings::Current() / "data")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    layoutSaved = layoutSaved || text.str().find("[General-Summary]") != std::string::npos;
  }
  EXPECT_TRUE(layoutSaved) << "no saved bar layout in the user's data folder";

  // The next start shows the bars as the person left them.
  Start("TraceScope", {});
  ASSERT_TRUE(person->AwaitTopLevel("TraceScope", &main)) << person->Screen();
  std::set<UINT> hidden;
  for (const uitest::BarPlace& bar : person->driver.BarLayout(main.handle)) {
    if (!bar.visible) hidden.insert(bar.id);
  }
  EXPECT_EQ(hidden, std::set<UINT>{kEventBarId});
  Exit(main.handle);
}

// A recording of 64 channels as a person reads it: every label beside its trace, down to the last row.
// About 5 s: the program starts on the X server and draws pages of 64 channels.
TEST_F(PersonOnXServer, TraceScopeShowsTheLastOfSixtyFourLabelsBesideItsTrace) {
  const std::string recording = MakeRecording(folder / "dense/sixtyfour.sig", 60, {"--channels", "64", "--rate", "1024"});
  Window main;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(StartShowing("TraceScope", recording, &main, &status));
  uitest::ProgramDriver& driver = person->driver;
  // The view and the channel bar (window id -1) beside it in the view's pane.
  const Windows windows = driver.Windows();
  std::map<uint64_t, Window> byHandle;
  for (const Window& w : windows) byHandle[w.handle] = w;
  Window view, bar;
  for (const Window& w : windows) {
    if (w.id == 0xFFFF && w.visible && byHandle.count(w.parent) && byHandle[w.parent].id == AFX_IDW_PANE_FIRST) bar = w;
  }
  ASSERT_NE(bar.handle, 0u) << person->Screen();
  for (const Window& w : windows) {
    if (w.parent == bar.parent && w.id == AFX_IDW_PANE_FIRST && w.visible) view = w;
  }
  ASSERT_NE(view.handle, 0u) << person->Screen();
  // The sine of the recording fills several rows at the starting sensitivity: the person lowers it until
  // every trace keeps to its row, then reads the page.
  for (int step = 0; step < 8; ++step) ASSERT_TRUE(driver.Command(main.handle, kDecreaseSensitivity));
  std::vector<double> traces;
  uitest::WindowPicture page;
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    page = driver.Grab(view.handle);
    if (page.height < 200) return false;
    // Level traces across at least half the page's width (the time lines left out), below the grey line
    // along the page's top.
    traces = RunCentres(InkedRows(page, 0.5, RGB(0, 255, 0)), page.height);
    if (!traces.empty() && traces.front() < 2) traces.erase(traces.begin());
    return traces.size() == 64;
  })) << traces.size() << " traces across the page";
  ASSERT_EQ(traces.size(), 64u);
  // The labels: the runs of the bar's text above the line over its time field.
  const uitest::WindowPicture labels = driver.Grab(bar.handle);
  const std::vector<bool> lines = InkedRows(labels, 0.9);
  int timeLine = labels.height;
  while (timeLine > 0 && !lines[static_cast<size_t>(timeLine - 1)]) --timeLine;
  ASSERT_GT(timeLine, labels.height / 2) << "no line above the time field";
  const std::vector<double> texts = RunCentres(InkedRows(labels, 0.02), timeLine - 1);
  ASSERT_FALSE(texts.empty());
  // The last label's centre on the screen lies nearer the last trace than any other, well inside its row.
  const double last = texts.back() + ClientTop(bar, labels);
  const double trace = traces.back() + ClientTop(view, page);
  const double row = (traces.back() - traces.front()) / 63.0;
  EXPECT_LT(std::abs(last - trace), row / 3) << "the last label at " << last << ", the last trace at " << trace
                                              << ", rows of " << row << " pixels";
  Exit(main.handle);
}

// Glancer with a recording on its command line: the browse edition's bars, paging, its About and its end.
TEST_F(PersonOnXServer, GlancerShowsTheRecordingOfItsCommandLineWithTheBrowseEditionsBars) {
  const std::string recording = MakeRecording(folder / "browse/x.sig");
  Window main;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(StartShowing("Glancer", recording, &main, &status));
  uitest::ProgramDriver& driver = person->driver;

  // The main, go-to and bookmark bars are hidden; the other six show.
  std::set<UINT> hidden, shown;
  for (const uitest::BarPlace& bar : driver.BarLayout(main.handle)) {
    if (bar.id != AFX_IDW_STATUS_BAR) (bar.visible ? shown : hidden).insert(bar.id);
  }
  EXPECT_EQ(hidden, (std::set<UINT>{kMainToolBarId, kGoToBarId, kBookmarkBarId}));
  EXPECT_EQ(shown, (std::set<UINT>{kTraceToolBarId, kEventBarId, kSensitivityBarId, kFilterBarId, kSliderBarId,
                                   kHypnogramBarId}));

  ASSERT_TRUE(driver.Command(main.handle, kNextPage));
  std::string next;
  EXPECT_TRUE(person->AwaitStatusChange(main.handle, status, &next)) << "Next Page did not move the page";

  ASSERT_TRUE(driver.Command(main.handle, ID_APP_ABOUT));
  Window about;
  ASSERT_TRUE(person->AwaitDialog(CAboutDlg::IDD, &about)) << person->Screen();
  EXPECT_EQ(person->Find(about.handle, kAboutTitle).text, "Quilmara Signal File Browser");
  ASSERT_TRUE(driver.Press(person->Find(about.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(about.handle));
  Exit(main.handle);
}


// The columns of the picture in which most pixels have the colour, joined where they touch: the middle of
// each run of such columns.
std::vector<int> FullColumns(const uitest::WindowPicture& picture, COLORREF colour, int fromRow = 0) {
  std::vector<int> middles;
  int runStart = -1;
  for (int x = 0; x <= picture.width; ++x) {
    int count = 0;
    for (int y = fromRow; x < picture.width && y < picture.height; ++y) count += picture.At(x, y) == colour;
    const bool full = x < picture.width && count * 10 >= (picture.height - fromRow) * 6;
    if (full && runStart < 0) runStart = x;
    if (!full && runStart >= 0) {
      middles.push_back((runStart + x - 1) / 2);
      runStart = -1;
    }
  }
  return middles;
}

// A recording of the recording tool with an annotation every five seconds, as a person sees its events:
// the annotations as lines across the traces in their group's colour at their seconds, each with its name
// downward on a label, the recording start's line and label, the hyperventilation's clock bar along the
// bottom, the long-term-monitoring section's bar once "&LTM Section Bar" is on, and an annotation's tip
// under the resting pointer. About 3 s: the program starts once and draws its first page three times.
TEST_F(PersonOnXServer, TraceScopeDrawsTheEventsOfARecordingOnItsPage) {
  ForgetEarlierRuns();
  const std::string recording = MakeRecording(folder / "events/events.sig", 60, {"--events-every", "5"});
  // The recording's sample sections are hidden whenever it is read; a shown long-term-monitoring section
  // group with two sections, 2 to 28 s and 35 to 58 s, is written into it with the suite's own writer (a
  // section of it from the first sample would make the first page begin after it).
  {
    LONG error = 0;
    CSigFile* file = CSigFile::Open(recording.c_str(), 0, &error, 0);
    ASSERT_NE(file, nullptr) << error;
    auto* sections = new CStatusGroup("5C2F0E8A-7B41-4E0C-9D36-2A1B3C4D5E6F", "LTM", "", 1, 1, 1, static_cast<UINT>(-1), "",
                                      RGB(255, 0, 255), 7, 1, 0);
    file->AddGroup(sections);
    const CSDateTime start = file->GetFileHeader()->GetCreationDateTime();
    for (const auto& [from, to] : {std::pair<LONG, LONG>{2 * 256, 28 * 256 - 1}, {35 * 256, 58 * 256 - 1}})
      file->AddStatusItem(new CStatusItem(sections, from, start + CSTimeSpan(from / 256.0), to,
                                          start + CSTimeSpan(to / 256.0), "", "", "", RGB(255, 0, 255), 1));
    ASSERT_NE(file->Close(), 0);
  }
  Window main;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(StartShowing("TraceScope", recording, &main, &status));
  uitest::ProgramDriver& driver = person->driver;
  // The view: the innermost pane.
  Window view;
  for (const Window& w : driver.Windows())
    if (w.id == AFX_IDW_PANE_FIRST && w.visible) view = w;
  ASSERT_NE(view.handle, 0u) << person->Screen();
  size_t inked = 0;
  uitest::WindowPicture page = AwaitTraces(view.handle, &inked);
  ASSERT_GT(inked, page.pixels.size() / 200) << "the view shows no traces";

  // The time lines (one a second, green) give the page's seconds; the recording start's line lies on the
  // first, in the same green, its label 21 pixels wide at the page's left edge.
  const std::vector<int> seconds = FullColumns(page, RGB(0, 255, 0));
  ASSERT_GE(seconds.size(), 10u) << status;
  const double perSecond = static_cast<double>(seconds.back() - seconds.front()) /
                           std::lround((seconds.back() - seconds.front()) / static_cast<double>(seconds[2] - seconds[1]));
  const auto at = [&](double second) { return static_cast<int>(std::lround(seconds.front() + second * perSecond)); };
  int startLabel = 0;
  for (int y = 0; y < page.height; ++y) startLabel += page.At(5, y) == RGB(0, 255, 0) && page.At(15, y) == RGB(0, 255, 0);
  EXPECT_GT(startLabel, 30) << "the recording start's label";
  // The annotations, blue, at 5, 10, 15 ... s, as far as the page reaches.
  const std::vector<int> marks = FullColumns(page, RGB(0, 0, 255));
  const int shown = static_cast<int>((page.width - 1 - seconds.front()) / perSecond / 5);
  ASSERT_EQ(static_cast<int>(marks.size()), shown) << status;
  for (int k = 0; k < shown; ++k) EXPECT_NEAR(marks[k], at(5.0 * (k + 1)), 2) << "annotation " << k + 1;
  // The hyperventilation over the middle third, 20 to 40 s: its bar along the bottom, a tick every ten
  // seconds from its start.
  const COLORREF orange = RGB(255, 128, 0);
  const int bottom = page.height - 1;
  EXPECT_NE(page.At(at(19), bottom), orange);
  EXPECT_EQ(page.At(at(21), bottom), orange);
  EXPECT_EQ(page.At(std::min(at(39), page.width - 1), bottom), orange);
  // Its ticks at 20 and 30 s lie under the annotations there; their texts stand right of them, above.
  for (const double tick : {20.0, 30.0}) {
    if (at(tick) + 40 >= page.width) continue;
    int text = 0;
    for (int y = bottom - 40; y < bottom - 8; ++y)
      for (int x = at(tick) + 2; x < at(tick) + 40; ++x) text += page.At(x, y) == orange;
    EXPECT_GT(text, 10) << "the tick's text at " << tick << " s";
  }

  // "&LTM Section Bar" switches the sections band with the first section's bar, 2 to 28 s, in its group's
  // colour across the top (on at the start when the last run left it on).
  const auto sectionBar = [&](const uitest::WindowPicture& picture) {
    const COLORREF magenta = RGB(255, 0, 255);
    for (int y = 0; y < std::min(picture.height, 20); ++y) {
      if (picture.At(at(1), y) != magenta && picture.At(at(3), y) == magenta && picture.At(at(27), y) == magenta &&
          picture.At(at(29), y) != magenta)
        return true;
    }
    return false;
  };
  const auto switchSections = [&](bool on) {
    EXPECT_TRUE(driver.Command(main.handle, 32896));
    return driver.AwaitWindows([&](const Windows&) {
      page = driver.Grab(view.handle);
      return sectionBar(page) == on;
    });
  };
  if (sectionBar(page)) {
    EXPECT_TRUE(switchSections(false)) << "the section bar stayed";
  }
  ASSERT_TRUE(switchSections(true)) << "no section bar";
  // The page as it should look.
  const uitest::PictureComparison compared =
      uitest::ComparePicture(page, testsupport::SourcePath("tracescope/tests/pictures/person_events.png"));
  EXPECT_TRUE(compared.equal) << compared.message;

  // The pointer resting on the first annotation's label shows its tip.
  // The label is the longest run of its colour down its column (the traces are drawn in it too).
  int labelTop = -1, labelBottom = -1;
  for (int y = 0, run = 0; y < page.height; ++y) {
    run = page.At(at(5) + 10, y) == RGB(0, 0, 255) ? run + 1 : 0;
    if (run > labelBottom - labelTop) {
      labelTop = y - run + 1;
      labelBottom = y;
    }
  }
  ASSERT_GT(labelBottom, labelTop) << "the first annotation's label";
  ASSERT_TRUE(driver.MouseMove(view.handle, POINT{at(5) + 10, (labelTop + labelBottom) / 2}));
  // A tip window holds its text only while it is shown: its picture then has the text's dark pixels.
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows& windows) { return ShownTip(driver, windows).handle != 0; }))
      << "no tip under the pointer\n" << person->Screen();
  Exit(main.handle);
}

// The recording tool's recording of eight channels for a minute with an annotation every five seconds, shown
// in elapsed time; the event property tool's rectangle over the first annotation (at 5 s) opens its
// dialog. (The view's event menu with "Properties..." opens over an event that the page drew with its tip;
// the property tool finds the annotation by its time, here through the page's one-second time lines.) A
// comment typed and confirmed is the event's from then on, also in the file the program writes at its end;
// one typed and cancelled is not.
// About 5 to 10 s: the program starts on the X server, draws its page and opens the dialog three times.
TEST_F(PersonOnXServer, TheEventDialogShowsAnAnnotationAndKeepsTheCommentConfirmed) {
  const std::string recording = folder / "events/night.sig";
  std::filesystem::create_directories(folder / "events");
  std::string out, errors;
  const testsupport::ChildEnd made = testsupport::RunProgram(
      {testsupport::BuildProgram("sigtool"), "create", recording, "--channels", "8", "--seconds", "60", "--events-every", "5"},
      &out, &errors);
  ASSERT_TRUE(made.exited && made.status == 0) << errors;
  std::filesystem::create_directories(shelltest::StartedProgramUserFolder());
  WritePrivateProfileString("Trace-View", "ElapsedTime", "1",
                            (shelltest::StartedProgramUserFolder() + "TraceScope.ini").c_str());

  Opened opened;
  ASSERT_NO_FATAL_FAILURE(StartOn(recording, &opened));
  uitest::ProgramDriver& driver = person->driver;
  const Window& main = opened.main;
  const Window& view = opened.view;
  const uitest::WindowPicture& page = opened.page;
  // The time lines: the green columns through the traces, one a second from the page's start at the
  // recording's start (where the recording start's line lies on the first; the annotations' lines cover
  // those of every fifth second).
  const std::vector<int> lines = FullColumns(page, RGB(0, 255, 0));
  ASSERT_GE(lines.size(), 7u) << "no time lines a second apart";
  const double perSecond = static_cast<double>(lines[4] - lines[0]) / 4;
  const auto at = [&](double second) { return static_cast<int>(std::lround(lines[0] + second * perSecond)); };
  const int y = page.height / 2;
  const POINT from{at(4.5), y};
  const POINT to{at(5.5), y};

  // The event property tool, chosen once; its rectangle over the annotation.
  constexpr UINT kEventPropertyTool = 32703;
  ASSERT_TRUE(driver.Command(main.handle, kEventPropertyTool));
  const auto openDialog = [&](Window* dialog) {
    EXPECT_TRUE(driver.Drag(view.handle, from, to));
    return person->AwaitDialog(CEditItemDlg::IDD, dialog);
  };
  const auto text = [&](const Window& dialog, int id) { return person->Find(dialog.handle, static_cast<UINT>(id)).text; };
  const auto type = [&](const Window& dialog, const std::string& typed) {
    EXPECT_TRUE(person->Type(person->Find(dialog.handle, CEditItemDlg::kComments), typed));
  };

  Window dialog;
  ASSERT_TRUE(openDialog(&dialog)) << person->Screen();
  EXPECT_EQ(dialog.text, "Ereigniseigenschaften");
  EXPECT_EQ(text(dialog, CEditItemDlg::kGroupName), "Annotation");
  EXPECT_EQ(text(dialog, CEditItemDlg::kStart), "00:00:05.000");
  EXPECT_EQ(text(dialog, CEditItemDlg::kStop), "00:00:05.000");
  EXPECT_EQ(text(dialog, CEditItemDlg::kDuration), "");
  EXPECT_EQ(text(dialog, CEditItemDlg::kName), "Annotation 1");
  type(dialog, "Spitze links");
  ASSERT_TRUE(driver.Press(person->Find(dialog.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(dialog.handle)) << person->Screen();

  ASSERT_TRUE(openDialog(&dialog)) << person->Screen();
  EXPECT_EQ(text(dialog, CEditItemDlg::kComments), "Spitze links");
  type(dialog, " verworfen");
  ASSERT_TRUE(driver.Press(person->Find(dialog.handle, IDCANCEL).handle));
  ASSERT_TRUE(person->AwaitGone(dialog.handle)) << person->Screen();

  ASSERT_TRUE(openDialog(&dialog)) << person->Screen();
  EXPECT_EQ(text(dialog, CEditItemDlg::kComments), "Spitze links");
  ASSERT_TRUE(driver.Press(person->Find(dialog.handle, IDCANCEL).handle));
  ASSERT_TRUE(person->AwaitGone(dialog.handle)) << person->Screen();
  Exit(main.handle);

  // The program wrote the event's comment into the recording.
  LONG error = 0;
  CStdSigFile* file = CStdSigFile::Open(recording.c_str(), 1, &error);
  ASSERT_NE(file, nullptr) << "error " << error;
  CString comments = "(none)";
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i)
    if (file->GetStatusItemAt(i)->GetName() == "Annotation 1") comments = file->GetStatusItemAt(i)->GetComments();
  file->Close();
  EXPECT_EQ(comments, "Spitze links");
}

// The Event Groups Editor as a person uses it, on a recording of the recording tool (eight EEG channels),
// with the detector stand-in registered in the registry store the program reads: the list of the
// recording's groups; a general group named and added; the arousal, PAP and body-position kinds' dialogs
// opened and cancelled; the desaturation kind refused for want of an SpO2 channel; the groups saved as a
// template; the new group deleted; the template named as the group file, which the next recording opened
// gets its groups from. About 5 to 10 s: the program starts twice on the X server and opens a dozen dialogs.
TEST_F(PersonOnXServer, TheEventGroupsEditorMakesAndDeletesGroupsAndKeepsTheGroupFile) {
  const wbtest::DetectorStandIn detectors(wbtest::DetectorStandIn::kSurroundings);
  const std::string first = MakeRecording(folder / "groups/first.sig", 20);
  const std::string second = MakeRecording(folder / "groups/second.sig", 20);
  const auto groupsOf = [](const std::string& path) {
    std::vector<std::string> names;
    LONG error = 0;
    CStdSigFile* file = CStdSigFile::Open(path.c_str(), 1, &error);
    EXPECT_NE(file, nullptr) << "error " << error;
    for (UINT g = 0; file && g < file->GetNumGroups(); ++g) names.emplace_back(file->GetGroupAt(g)->GetGroupName());
    if (file) file->Close();
    return names;
  };
  const std::vector<std::string> recorded = groupsOf(first);
  ASSERT_FALSE(recorded.empty());

  Window main;
  std::string status;
  ASSERT_NO_FATAL_FAILURE(StartShowing("TraceScope", first, &main, &status));
  uitest::ProgramDriver& driver = person->driver;

  // The list: a row per group of the recording.
  Window list;
  ASSERT_TRUE(driver.Command(main.handle, kEventGroupsEditor));
  ASSERT_TRUE(person->AwaitDialog(CEditGroupsDlg::IDD, &list)) << person->Screen();
  EXPECT_EQ(list.text, "Ereignisgruppen");
  const Window rows = person->Find(list.handle, CEditGroupsDlg::kGroupList);
  const auto rowOf = [&](const std::vector<std::string>& shown, const std::string& name) {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].rfind(name + "\t", 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const std::vector<std::string> listed = driver.Items(rows.handle);
  EXPECT_EQ(listed.size(), recorded.size());
  for (const std::string& name : recorded) EXPECT_GE(rowOf(listed, name), 0) << name;
  const auto awaitRow = [&](const std::string& name, bool present) {
    return driver.AwaitWindows([&](const Windows&) { return (rowOf(driver.Items(rows.handle), name) >= 0) == present; });
  };
  const auto clickRow = [&](uint64_t listBox, int row) {
    const CRect item = driver.ItemRect(listBox, row);
    EXPECT_FALSE(item.IsRectEmpty()) << "row " << row;
    return driver.Click(listBox, item.CenterPoint());
  };
  // "&Neu" and a kind chosen in the new-group dialog.
  const auto newOfKind = [&](const std::string& kind) {
    EXPECT_TRUE(driver.Press(person->Find(list.handle, IDC_EVTGRPS_NEW).handle));
    Window chooser;
    if (!person->AwaitDialog(IDD_NEW_STS_GROUP_DLG, &chooser)) return false;
    const Window kinds = person->Find(chooser.handle, IDC_NEWGRP_LIST);
    const std::vector<std::string> offered = driver.Items(kinds.handle);
    const auto at = std::find(offered.begin(), offered.end(), kind);
    EXPECT_NE(at, offered.end()) << kind;
    if (at == offered.end()) return false;
    EXPECT_TRUE(clickRow(kinds.handle, static_cast<int>(at - offered.begin())));
    return person->Close(chooser, IDOK);
  };

  // A general group, named.
  ASSERT_TRUE(newOfKind("Allgemein")) << person->Screen();
  Window dialog;
  ASSERT_TRUE(person->AwaitDialog(CEditGroupDlg::IDD, &dialog)) << person->Screen();
  EXPECT_EQ(dialog.text, "Ereignisgruppendefinition");
  ASSERT_TRUE(person->Type(person->Find(dialog.handle, IDC_GRPEDIT_NAME), "Notizen"));
  ASSERT_TRUE(person->Close(dialog, IDOK)) << person->Screen();
  EXPECT_TRUE(awaitRow("Notizen", true)) << "no row of the new group";

  // The kinds' own dialogs, opened and cancelled.
  const struct {
    const char* kind;
    UINT templateId;
    const char* caption;
  } kinds[] = {
      {"Arousal", CEditArousGroupDlg::IDD, "Definition Arousal Gruppe"},
      {"Pap", CEditPapGroupDlg::IDD, "Definition PAP Gruppe"},
      {"K\xF6rperposition", CEditBodyposGroupDlg::IDD, "Definition K\xF6rperpositions-Gruppe"},
  };
  for (const auto& k : kinds) {
    ASSERT_TRUE(newOfKind(k.kind)) << person->Screen();
    ASSERT_TRUE(person->AwaitDialog(k.templateId, &dialog)) << k.kind << "\n" << person->Screen();
    EXPECT_EQ(dialog.text, k.caption);
    ASSERT_TRUE(person->Close(dialog, IDCANCEL)) << person->Screen();
  }
  EXPECT_EQ(driver.Items(rows.handle).size(), listed.size() + 1);

  // The desaturation kind wants an SpO2 channel: the reason, and no dialog.
  ASSERT_TRUE(newOfKind("Ents\xE4ttigung")) << person->Screen();
  Window box;
  ASSERT_TRUE(person->AwaitMessageBox(&box)) << person->Screen();
  EXPECT_EQ(box.message, "Gruppe Ents\xE4ttigung kann nicht erstellt/bearbeitet werden!\nKanal des Typs SpO2 ist nicht "
                         "in Signaldatei.");
  ASSERT_TRUE(person->Close(box, IDOK));
  for (const Window& w : driver.Windows()) EXPECT_NE(w.templateId, 29063u) << "the desaturation dialog opened";

  // The groups saved as a template in the user's folder, where the dialog starts.
  const std::string saved = shelltest::StartedProgramUserFolder() + "Nacht.GRF";
  ASSERT_TRUE(driver.Press(person->Find(list.handle, IDC_EVTGRPS_SAVEAS).handle));
  Window file;
  ASSERT_TRUE(person->AwaitDialog(FILEOPENORD, &file)) << person->Screen();
  ASSERT_TRUE(person->Type(person->Find(file.handle, edt1), "Nacht"));
  ASSERT_TRUE(person->Close(file, IDOK)) << person->Screen();
  EXPECT_TRUE(std::filesystem::exists(saved));

  // The new group deleted after the question.
  ASSERT_TRUE(clickRow(rows.handle, rowOf(driver.Items(rows.handle), "Notizen")));
  const Window remove = person->Find(list.handle, IDC_EVTGRPS_DELETE);
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == remove.handle && w.enabled; }, nullptr));
  ASSERT_TRUE(driver.Press(remove.handle));
  ASSERT_TRUE(person->AwaitMessageBox(&box)) << person->Screen();
  EXPECT_EQ(box.message, "Warning!\n\nDeleting a group also deletes\nall events belonging to that group.\n\nDelete this "
                         "group?");
  ASSERT_TRUE(person->Close(box, IDYES));
  EXPECT_TRUE(awaitRow("Notizen", false)) << "the row of the deleted group stayed";

  // The template as the group file, found with "&Suchen", and Close.
  const Window always = person->Find(list.handle, IDC_EVTGRPS_ALWAYSLOAD);
  ASSERT_TRUE(driver.Press(always.handle));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == always.handle && w.checked == BST_CHECKED; }, nullptr));
  ASSERT_TRUE(driver.Press(person->Find(list.handle, IDC_EVTGRPS_SEARCH).handle));
  ASSERT_TRUE(person->AwaitDialog(FILEOPENORD, &file)) << person->Screen();
  ASSERT_TRUE(person->Type(person->Find(file.handle, edt1), "Nacht.GRF"));
  ASSERT_TRUE(person->Close(file, IDOK)) << person->Screen();
  const Window name = person->Find(list.handle, IDC_EVTGRPS_FILENAME);
  EXPECT_TRUE(driver.Await([&](const Window& w) { return w.handle == name.handle && w.text == saved; }, nullptr))
      << person->Screen();
  ASSERT_TRUE(person->Close(list, IDOK)) << person->Screen();
  Exit(main.handle);

  const std::string ini = shelltest::StartedProgramUserFolder() + "TraceScope.ini";
  CString use, groupFile;
  GetPrivateProfileString("Trace-View", "UseGroupFile", "", use.GetBuffer(260), 260, ini.c_str());
  use.ReleaseBuffer();
  GetPrivateProfileString("Trace-View", "GroupFileName", "", groupFile.GetBuffer(4096), 4096, ini.c_str());
  groupFile.ReleaseBuffer();
  EXPECT_EQ(use, "1");
  EXPECT_EQ(std::string(groupFile), saved);
  EXPECT_EQ(groupsOf(first), recorded);

  // The next recording opened gets the template's group.
  ASSERT_NO_FATAL_FAILURE(StartShowing("TraceScope", second, &main, &status));
  ASSERT_TRUE(person->driver.Command(main.handle, kEventGroupsEditor));
  ASSERT_TRUE(person->AwaitDialog(CEditGroupsDlg::IDD, &list)) << person->Screen();
  EXPECT_GE(rowOf(person->driver.Items(person->Find(list.handle, CEditGroupsDlg::kGroupList).handle), "Notizen"), 0)
      << person->Screen();
  ASSERT_TRUE(person->Close(list, IDOK)) << person->Screen();
  Exit(main.handle);
  const std::vector<std::string> merged = groupsOf(second);
  EXPECT_NE(std::find(merged.begin(), merged.end(), "Notizen"), merged.end());
}

// The stage code of each scoring epoch of the recording, in order.
std::vector<std::string> EpochStages(const std::string& recording) {
  std::vector<std::string> stages;
  LONG error = 0;
  CStdSigFile* file = CStdSigFile::Open(recording.c_str(), 1, &error);
  EXPECT_NE(file, nullptr) << "error " << error;
  if (!file) return stages;
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    if (item->GetGroup() && item->GetGroup()->GetGroupID() == StsGroupId::kSleepStages)
      stages.emplace_back(item->GetPropertyValueAt("Stage"));
  }
  file->Close();
  return stages;
}

// A new user's TraceScope on the recording tool's recording for staging, on the electrodes the voltage map
// knows: the filter bar offers the default filters and one changes the page; a tool bar button shows its tip
// and its status text; the event list goes to the row clicked and to the next by the arrow key; an epoch is
// staged from the Staging menu and the next from the hypnogram bar, and Save Changes keeps both; the voltage
// map draws; the print preview's "Nächste" and "Schließen" work; Help Topics without a help viewer says so.
// About 10 to 20 s: the program starts once and draws many pages, the map and the preview.
TEST_F(PersonOnXServer, ANewUsersReviewCommandsWorkOnAStagedTenTwentyRecording) {
  ForgetEarlierRuns();
  const std::string recording = MakeRecording(folder / "staged/night.sig", 120,
                                              {"--channels", "19", "--events-every", "10", "--staging", "--map-electrodes"});
  ASSERT_EQ(EpochStages(recording), std::vector<std::string>(4, "9")) << "four unscored epochs of 30 s";
  Opened opened;
  ASSERT_NO_FATAL_FAILURE(StartOn(recording, &opened));
  uitest::ProgramDriver& driver = person->driver;
  const Window& main = opened.main;
  const Window& view = opened.view;
  const uitest::WindowPicture unfiltered = opened.page;
  std::string status = opened.status;
  size_t inked = 0;

  // The filter bar's LF list: "---", then the default low filters; the third, 0.5 Hz, changes the page.
  const Window lf = person->Find(person->Find(main.handle, kFilterBarId).handle, IDC_FILTERBAR_LF);
  ASSERT_TRUE(lf.visible && lf.enabled) << person->Screen();
  for (const char* step : {"0.1 Hz", "0.3 Hz", "0.5 Hz"}) {
    ASSERT_TRUE(driver.TypeKey(lf.handle, VK_DOWN));
    EXPECT_TRUE(driver.Await([&](const Window& w) { return w.handle == lf.handle && w.text == step; }, nullptr))
        << "the LF list offers no " << step << "\n" << person->Screen();
  }
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    const uitest::WindowPicture filtered = driver.Grab(view.handle);
    return filtered.width == unfiltered.width && filtered.pixels != unfiltered.pixels;
  })) << "the 0.5 Hz filter did not change the page";

  // A tool bar button under the resting pointer: its tip and its status text.
  const Window traceBar = person->Find(main.handle, kTraceToolBarId);
  const uitest::ProgramDriver::ToolButton amplitude = driver.Button(traceBar.handle, kAmplitudeCursor);
  ASSERT_FALSE(amplitude.rect.IsRectEmpty()) << person->Screen();
  ASSERT_TRUE(driver.MouseMove(traceBar.handle, amplitude.rect.CenterPoint()));
  Window tip;
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows& windows) { return (tip = ShownTip(driver, windows)).handle != 0; }))
      << "no tip under the pointer\n" << person->Screen();
  // Wide enough for its text, "Amplitude-Time Cursor" (where it stands follows the system's pointer).
  EXPECT_GT(tip.rect.Width(), 80) << person->Screen();
  const Window statusBar = person->Find(main.handle, AFX_IDW_STATUS_BAR);
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    const std::vector<std::string> panes = driver.StatusPaneTexts(statusBar.handle);
    return !panes.empty() && panes[0] == "Select this tool to see the time and measure the amplitude of a signal";
  })) << "no status text for the button";

  // The event list (Alt+F3): a click on a row and the arrow key each move the page to the row's event.
  ASSERT_TRUE(driver.Command(main.handle, kFindInList));
  Window list;
  ASSERT_TRUE(driver.Await([](const Window& w) { return w.id == kEventList && w.visible; }, &list)) << person->Screen();
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, "", &status));
  const CRect row = driver.ItemRect(list.handle, 8);
  ASSERT_FALSE(row.IsRectEmpty()) << "fewer than nine events listed";
  ASSERT_TRUE(driver.Click(list.handle, row.CenterPoint()));
  std::string atRow;
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, status, &atRow)) << "the click did not move the page";
  ASSERT_TRUE(driver.TypeKey(list.handle, VK_DOWN));
  std::string atNext;
  EXPECT_TRUE(person->AwaitStatusChange(main.handle, atRow, &atNext)) << "the arrow key did not move the page";

  // Staging: the first epoch from the Staging menu, the next (quick staging moves on) from the hypnogram
  // bar's button; Save Changes writes both.
  ASSERT_TRUE(driver.Command(main.handle, kFirstPage));
  ASSERT_TRUE(driver.Command(main.handle, kStage2));
  const Window hypnogramBar = person->Find(main.handle, kHypnogramBarId);
  const uitest::ProgramDriver::ToolButton stage3 = driver.Button(hypnogramBar.handle, kStage3);
  ASSERT_TRUE(driver.AwaitWindows([&](const Windows&) { return driver.Button(hypnogramBar.handle, kStage3).enabled; }))
      << "the hypnogram bar's Stage 3 is disabled";
  ASSERT_TRUE(driver.Click(hypnogramBar.handle, stage3.rect.CenterPoint()));
  ASSERT_TRUE(driver.Command(main.handle, ID_FILE_SAVE));
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    const std::vector<std::string> stages = EpochStages(recording);
    return stages.size() == 4 && stages[0] == "2" && stages[1] == "3";
  })) << "the stages were not saved";

  // The voltage map: its button, a drag over the traces; the map's window opens in the view.
  const uitest::ProgramDriver::ToolButton map = driver.Button(traceBar.handle, kVoltageMap);
  ASSERT_TRUE(map.enabled) << "the voltage map's button is disabled";
  ASSERT_TRUE(driver.Click(traceBar.handle, map.rect.CenterPoint()));
  ASSERT_TRUE(driver.AwaitWindows([&](const Windows&) { return driver.Button(traceBar.handle, kVoltageMap).checked; }));
  const POINT from{view.rect.Width() / 4, view.rect.Height() / 2}, to{view.rect.Width() / 3, view.rect.Height() / 2};
  ASSERT_TRUE(driver.Drag(view.handle, from, to));
  Window mapFrame;
  EXPECT_TRUE(driver.Await([&](const Window& w) { return w.parent == view.handle && w.visible && w.rect.Width() > 50; },
                           &mapFrame))
      << "no map\n" << person->Screen();
  for (const Window& w : driver.Windows()) EXPECT_TRUE(w.message.empty()) << w.message;
  ASSERT_TRUE(driver.Command(main.handle, kVoltageMap));
  EXPECT_TRUE(person->AwaitGone(mapFrame.handle));

  // The print preview of two pages from the first: "Nächste" goes to the second, "Schließen" ends it.
  ASSERT_TRUE(driver.Command(main.handle, kFirstPage));
  ASSERT_TRUE(driver.Command(main.handle, ID_FILE_PRINT));
  Window print;
  ASSERT_TRUE(person->AwaitDialog(CPrintDlg::IDD, &print)) << person->Screen();
  const Window pages = person->Find(print.handle, CPrintDlg::kPageCount);
  ASSERT_TRUE(driver.ClickCenter(pages));
  ASSERT_TRUE(driver.TypeKey(pages.handle, VK_END));
  ASSERT_TRUE(driver.TypeKey(pages.handle, VK_BACK));
  ASSERT_TRUE(driver.TypeKey(pages.handle, '2', "2"));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == pages.handle && w.text == "2"; }, nullptr));
  ASSERT_TRUE(driver.Press(person->Find(print.handle, CPrintDlg::kPreview).handle));
  Window previewBar;
  ASSERT_TRUE(driver.Await([](const Window& w) { return w.id == AFX_IDW_PREVIEW_BAR && w.visible; }, &previewBar))
      << person->Screen();
  const auto previewButton = [&](UINT id) { return person->Find(previewBar.handle, id); };
  // The preview's page: the main frame's view of the preview, its picture once drawn.
  Window previewView;
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.parent == main.handle && w.id == AFX_IDW_PANE_FIRST && w.visible; },
                           &previewView))
      << person->Screen();
  uitest::WindowPicture firstSheet;
  ASSERT_TRUE(AwaitTraces(previewView.handle, &inked).width > 0);
  firstSheet = driver.Grab(previewView.handle);
  // Two pages: "Nächste" forward, not "Vorherige" back.
  ASSERT_TRUE(driver.AwaitWindows([&](const Windows&) {
    return previewButton(AFX_ID_PREVIEW_NEXT).enabled && !previewButton(AFX_ID_PREVIEW_PREV).enabled;
  })) << "the next page is disabled or the previous one enabled\n" << person->Screen();
  ASSERT_TRUE(driver.Press(previewButton(AFX_ID_PREVIEW_NEXT).handle));
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) { return driver.Grab(previewView.handle).pixels != firstSheet.pixels; }))
      << "the next page button did not turn the page";
  ASSERT_TRUE(driver.Press(previewButton(AFX_ID_PREVIEW_CLOSE).handle));
  EXPECT_TRUE(person->AwaitGone(previewBar.handle)) << "the close button did not end the preview";

  // Help Topics without a help viewer: one message that says so.
  ASSERT_TRUE(driver.Command(main.handle, ID_HELP_FINDER));
  Window told;
  ASSERT_TRUE(driver.Await([](const Window& w) { return !w.parent && w.visible && !w.message.empty(); }, &told))
      << person->Screen();
  EXPECT_NE(told.message.find("Hilfeprogramm"), std::string::npos) << told.message;
  ASSERT_TRUE(driver.Press(person->Find(told.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(told.handle));

  // Create Spectral File on a workstation without a catalogue (no rights to read): the whole recording is
  // offered, then the refusal names the right that is missing.
  ASSERT_TRUE(driver.Command(main.handle, kCreateSpectralFile));
  Window asked;
  ASSERT_TRUE(driver.Await([](const Window& w) { return !w.parent && w.visible && !w.message.empty(); }, &asked))
      << person->Screen();
  EXPECT_EQ(asked.message, "Warning!\n\nNo section is selected. Select entire file?");
  ASSERT_TRUE(driver.Press(person->Find(asked.handle, IDOK).handle));
  Window refused;
  ASSERT_TRUE(driver.Await(
      [&](const Window& w) { return !w.parent && w.visible && !w.message.empty() && w.handle != asked.handle; }, &refused))
      << person->Screen();
  EXPECT_EQ(refused.message, "Sie haben keine Berechtigung, eine Spektraldatei zu erstellen.");
  ASSERT_TRUE(driver.Press(person->Find(refused.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(refused.handle));
  Exit(main.handle);
  const std::vector<std::string> stages = EpochStages(recording);
  EXPECT_EQ(stages, (std::vector<std::string>{"2", "3", "9", "9"}));
}


// The files under the folder whose names end with the extension (in any letter case), by their paths.
std::vector<std::string> FilesEndingIn(const std::string& folder, std::string extension) {
  std::vector<std::string> found;
  std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    if (entry.is_regular_file() && name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The commands of the README's first use on a new user and computer: drive F: is a folder, the embedded
// catalogue, a storage medium of it on F: and a recording of the recording tool registered there. TraceScope's
// File Open then lists the medium and opens the recording, whose tool bars take their commands; Save
// Selection As writes a new recording onto the medium, which File Open lists next; Create Spectral File
// writes a spectral file and registers it. About 5 to 10 s: the programs start, the program draws pages and
// writes the two files.
TEST_F(PersonOnXServer, TheFirstUseCommandsGiveANewInstallationACatalogueToOpenFromAndSaveInto) {
  ForgetEarlierRuns();
  const std::string drive = folder / "media";
  std::filesystem::create_directories(drive);
  const auto catalogue = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testsupport::BuildProgram("catalogue"));
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(arguments, &out, &errors, {kRemoteSession});
    return end.exited && end.status == 0 ? std::string() : "catalogue " + arguments[1] + ": " + errors;
  };
  ASSERT_EQ(catalogue({"drive", "F", drive}), "");
  ASSERT_EQ(catalogue({"create", "(local)", "quilmara"}), "");
  ASSERT_EQ(catalogue({"medium", "(local)", "quilmara", "F", "Studien"}), "");
  const std::string recording = MakeRecording(drive + "/ZoroVoz/2026/night.sig", 120, {"--channels", "19", "--events-every", "10"});
  ASSERT_EQ(catalogue({"register", "(local)", "quilmara", recording}), "");

  Start("TraceScope", {});
  Window main;
  ASSERT_TRUE(person->AwaitTopLevel("TraceScope", &main)) << person->Screen();
  uitest::ProgramDriver& driver = person->driver;
  // File Open: the medium and its one recording, which opens.
  const auto openDialog = [&](Window* open, size_t rows) {
    EXPECT_TRUE(driver.Command(main.handle, ID_FILE_OPEN));
    if (!person->AwaitDialog(CFileOpenInfoDlg::IDD, open)) return false;
    EXPECT_EQ(person->Find(open->handle, CFileOpenInfoDlg::kMediaCombo).text, "F: {Studien}");
    const Window list = person->Find(open->handle, CFileOpenInfoDlg::kFileList);
    return driver.AwaitWindows([&](const Windows&) {
      return !driver.ItemRect(list.handle, static_cast<int>(rows) - 1).IsRectEmpty() &&
             driver.ItemRect(list.handle, static_cast<int>(rows)).IsRectEmpty();
    });
  };
  Window open;
  ASSERT_TRUE(openDialog(&open, 1)) << "the medium's recording is not listed\n" << person->Screen();
  const Window list = person->Find(open.handle, CFileOpenInfoDlg::kFileList);
  ASSERT_TRUE(driver.Click(list.handle, driver.ItemRect(list.handle, 0).CenterPoint()));
  ASSERT_TRUE(driver.Press(person->Find(open.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(open.handle)) << person->Screen();
  Window traceFrame;
  ASSERT_TRUE(driver.Await(
      [](const Window& w) { return w.parent && w.visible && w.text.find("NIGHT Studien [F:]") != std::string::npos; },
      &traceFrame))
      << person->Screen();
  std::string status;
  ASSERT_TRUE(person->AwaitStatusChange(main.handle, "", &status)) << person->Screen();
  const Window view = person->TraceView(traceFrame);
  size_t inked = 0;
  ASSERT_GT(AwaitTraces(view.handle, &inked).width, 0);
  // The trace tool bar's buttons, disabled while no recording was open, take their commands now.
  const Window traceBar = person->Find(main.handle, kTraceToolBarId);
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows&) {
    return driver.Button(traceBar.handle, kAmplitudeCursor).enabled && driver.Button(traceBar.handle, kVoltageMap).enabled;
  })) << "the trace tool bar stayed disabled";

  // A section marked by two clicks, saved as a new original onto the medium.
  ASSERT_TRUE(driver.Command(main.handle, kSectionMarker));
  ASSERT_TRUE(driver.Click(view.handle, POINT{view.rect.Width() / 5, view.rect.Height() / 2}));
  ASSERT_TRUE(driver.Click(view.handle, POINT{view.rect.Width() * 4 / 5, view.rect.Height() / 2}));
  ASSERT_TRUE(driver.Command(main.handle, kSaveSelectionAs));
  Window save;
  ASSERT_TRUE(person->AwaitDialog(CSaveAsDlg::IDD, &save)) << person->Screen();
  EXPECT_EQ(person->Find(save.handle, CSaveAsDlg::kMedia).text.rfind("F:", 0), 0u) << person->Screen();
  ASSERT_TRUE(driver.Press(person->Find(save.handle, CSaveAsDlg::kNewOriginal).handle));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.parent == save.handle && w.id == CSaveAsDlg::kName && w.enabled; },
                           nullptr));
  ASSERT_TRUE(driver.Press(person->Find(save.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(save.handle)) << person->Screen();
  // The new recording stands on the medium beside the first once the save has ended (its progress window
  // keeps the main window disabled while it writes); no message says it was not registered.
  EXPECT_TRUE(driver.AwaitWindows([&](const Windows& windows) {
    bool mainEnabled = false;
    for (const Window& w : windows) {
      EXPECT_TRUE(w.message.empty()) << w.message;
      mainEnabled = mainEnabled || (w.handle == main.handle && w.enabled);
    }
    return mainEnabled && FilesEndingIn(drive, ".STS").size() == 2 && FilesEndingIn(drive, ".SIG").size() == 2;
  })) << "no new recording on the medium";
  // File Open lists it from the catalogue.
  ASSERT_TRUE(openDialog(&open, 2)) << "the saved recording is not listed\n" << person->Screen();
  ASSERT_TRUE(driver.Press(person->Find(open.handle, IDCANCEL).handle));
  ASSERT_TRUE(person->AwaitGone(open.handle));

  // Create Spectral File over the marked section: every channel, the shortest FFT length, a spectrum every 2 s.
  ASSERT_TRUE(driver.Command(main.handle, kCreateSpectralFile));
  Window setup;
  ASSERT_TRUE(person->AwaitDialog(kSpectralFileSetup, &setup)) << person->Screen();
  ASSERT_TRUE(driver.Press(person->Find(setup.handle, kAddAllChannels).handle));
  const Window fftLength = person->Find(setup.handle, kFftLength);
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == fftLength.handle && w.enabled; }, nullptr));
  ASSERT_TRUE(driver.TypeKey(fftLength.handle, VK_DOWN));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == fftLength.handle && !w.text.empty(); }, nullptr))
      << person->Screen();
  const Window restart = person->Find(setup.handle, kRestartInterval);
  ASSERT_TRUE(driver.ClickCenter(restart));
  ASSERT_TRUE(driver.TypeKey(restart.handle, '2', "2"));
  ASSERT_TRUE(driver.Await([&](const Window& w) { return w.handle == restart.handle && w.text == "2"; }, nullptr));
  ASSERT_TRUE(driver.Press(person->Find(setup.handle, IDOK).handle));
  Window done;
  ASSERT_TRUE(driver.Await([](const Window& w) { return !w.parent && w.visible && !w.message.empty(); }, &done, 60000))
      << person->Screen();
  EXPECT_EQ(done.message, "Spectral file successfully created and \nregistered in the database.");
  ASSERT_TRUE(driver.Press(person->Find(done.handle, IDOK).handle));
  ASSERT_TRUE(person->AwaitGone(done.handle));
  EXPECT_EQ(FilesEndingIn(drive, ".SPC").size(), 1u);
  EXPECT_EQ(FilesEndingIn(drive, ".SPH").size(), 1u);
  Exit(main.handle);
}

}  // namespace
