// The video tool of the trace view ("Digital Video Player") against the review player over the platform's
// scripted media backend, on the platform's test clock: its start, the one-tool rule, the blue cursor
// following the running video and the video following a Shift-drag, page moves and key releases, and its
// end when the player is closed or the command is chosen again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "traceviewtest.h"
#include "tracescope/tools/dvsynctool.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/record/dvcontrolscript.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using platform::ui::DrawRecord;
using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr UINT kVideoPlayer = 33082;
constexpr UINT kAmplitudeCursor = 32898;
constexpr long kPaused = 1;
constexpr long kRunning = 2;
constexpr int kDvSyncRecords = 60;

// The x of the blue vertical lines drawn.
std::vector<int> BlueLines(const std::vector<DrawRecord>& drawn) {
  std::vector<int> xs;
  for (const DrawRecord& r : drawn)
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(0, 0, 255) && r.points.size() == 2 &&
        r.points[0].x == r.points[1].x)
      xs.push_back(r.points[0].x);
  return xs;
}

// Every text of the window and its descendants.
void CollectTexts(HWND wnd, std::vector<CString>& texts) {
  for (HWND child = ::GetWindow(wnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CString text;
    CWnd::FromHandle(child)->GetWindowText(text);
    if (!text.IsEmpty()) texts.push_back(text);
    CollectTexts(child, texts);
  }
}
bool ShowsText(CWnd* wnd, const CString& text) {
  std::vector<CString> texts;
  CollectTexts(wnd->GetSafeHwnd(), texts);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::pair<std::string, LONG>>& Reported() {
  static std::vector<std::pair<std::string, LONG>> reported;
  return reported;
}

// A step the test runs from inside the view's drag loop, on a thread timer of its own.
std::function<void()>& DragStep() {
  static std::function<void()> step;
  return step;
}
void RunDragStep(HWND, UINT, UINT_PTR, DWORD) {
  if (DragStep()) DragStep()();
}

class DvSyncTools : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    Reported().clear();
    KvtSetAssertHook([](const char* file, LONG line, BOOL) {
      Reported().emplace_back(file ? file : "", line);
      return 0;
    });
    platform::SetClock(&clock);
    platform::media::UseScriptedBackend(&script);
    // Two minutes of video, more than the recordings hold.
    script.duration = 1'200'000'000;
    videolink::SetDecoderScriptFolderForTesting((scripts.path() + "/").c_str());
    for (const char* name : {"MPEG2LoadRevDec.bat", "MPEG4LoadDec.bat"}) {
      const std::string path = scripts / name;
      testsupport::WriteBytes(path, "#!/bin/sh\n");
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
  }
  void TearDown() override {
    DragStep() = nullptr;
    TraceViewTest::TearDown();
    EXPECT_EQ(CDvSyncTool::GetExisting(), nullptr);
    platform::media::UseScriptedBackend(nullptr);
    videolink::SetDecoderScriptFolderForTesting(nullptr);
    KvtSetAssertHook(nullptr);
  }

  // The video index of one section over the whole recording at 25 frames a second, beside the recording
  // ("<name>.MPX") or in the "DV" folder of a folder-based one, with the program stream it names.
  void WriteVideo(const std::string& signalPath, bool folderBased) {
    const std::filesystem::path signal(signalPath);
    const std::string index = folderBased ? (signal.parent_path() / "DV/DV.MPX").string()
                                          : (signal.parent_path() / (signal.stem().string() + ".MPX")).string();
    std::filesystem::create_directories(std::filesystem::path(index).parent_path());
    vltest::Bytes b;
    const int frames = kDvSyncRecords * 25;
    b.Word(2).Word(0).Double(0.04).Dword(3);
    b.Dword(0).Double(filesettest::Start().GetValue()).Dword(0);
    b.Dword(static_cast<uint32_t>(frames / 2)).Double((filesettest::Start() + CSTimeSpan(frames / 2 * 0.04)).GetValue()).Dword(1);
    b.Dword(static_cast<uint32_t>(frames - 1))
        .Double((filesettest::Start() + CSTimeSpan((frames - 1) * 0.04)).GetValue())
        .Dword(2);
    testsupport::WriteBytes(index, b.str());
    const std::string stream = (std::filesystem::path(index).parent_path() /
                                (folderBased ? std::string("dv.mpg") : signal.stem().string() + ".mpg"))
                                   .string();
    testsupport::WriteBytes(stream, vltest::Mpeg2Start(0) + std::string(4096, '\0'));
  }
  // One channel at 256 Hz, a record a second, shown at 10 s a page on 320 pixels, with its video; the
  // recording holds a section (the hidden sample section over all of it) unless `sections` is false.
  ProbeView* OpenVideo(const char* name = "rec.sig", bool sections = true, bool folderBased = false, bool video = true) {
    if (!main) MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256, "F3"}};
    signal.baseFrequency = 256;
    signal.samplesRecord = 256;
    signal.firstName = "Anna";
    signal.lastName = "Berg";
    signal.patientId = "P-17";
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (video) WriteVideo(path, folderBased);
    ProbeView* view = nullptr;
    if (sections) {
      view = Open(kDvSyncRecords, {}, {}, signal, name);
    } else {
      EXPECT_TRUE(filesettest::MakeRecording(path, kDvSyncRecords, {}, {}, signal));
      doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path.c_str()));
      uitest::PumpMessages();
      if (doc) {
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<ProbeView*>(doc->GetNextView(pos));
      }
    }
    if (!view) return nullptr;
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    SecondsPerPage(view, 10, 320);
    Repaint(view);
    return view;
  }
  CDvSyncTool* Start(ProbeView* view) {
    view->SendMessage(WM_COMMAND, kVideoPlayer);
    uitest::PumpMessages();
    return view->GetDvSyncTool();
  }
  // The clock moved on by whole timer periods, each tick handled.
  void Run(ULONGLONG ms) {
    for (ULONGLONG done = 0; done < ms;) {
      const ULONGLONG step = std::min<ULONGLONG>(33, ms - done);
      clock.Advance(step);
      script.Update();
      uitest::PumpMessages();
      done += step;
    }
  }
  static CDspFile* File(ProbeView* view) { return view->GetDspFile(); }
  static LONG Fifth(ProbeView* view) {
    return view->GetFirstPoint() + (view->GetLastPoint() - view->GetFirstPoint()) / 5;
  }
  // Within one frame of the video.
  static bool Near(const CSDateTime& a, const CSDateTime& b) { return std::fabs(a - b) < 0.041; }
  CString VideoStatus(ProbeView* view, LONG point) const {
    return CString("Digital Video Time ") + File(view)->GetTimeAtPoint(point).AsString(1);
  }
  static int BandY(ProbeView* view) {
    UINT top = 0, bottom = 0;
    view->GetLayout()->GetTracesBand(top, bottom);
    return static_cast<int>((top + bottom) / 2);
  }
  // The blue cursor as the view paints its page now.
  static std::vector<int> PaintedCursor(ProbeView* view) {
    uitest::DrawingRecorder recorder(view->GetOffscreenDC());
    view->Invalidate(FALSE);
    view->UpdateWindow();
    return BlueLines(recorder.Records());
  }
  bool Reports(LONG line) const {
    for (const auto& [file, l] : Reported())
      if (file == "vtools" && l == line) return true;
    return false;
  }

  platform::media::MediaScript script;
  testsupport::TempFolder scripts{"dvsync-scripts"};
};

// ---- starting ----

TEST_F(DvSyncTools, AStartOpensThePlayerPausedAtTheCursorAFifthIntoThePage) {
  const struct {
    const char* what;
    const char* name;
    bool folderBased;
  } cases[] = {{"beside the recording", "rec.sig", false}, {"in the recording's folder", "Aufnahme.SIG/rec.sig", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeView* view = OpenVideo(c.name, true, c.folderBased);
    ASSERT_NE(view, nullptr);
    const int levels = main->GetStatusLevelCount();
    CDvSyncTool* tool = Start(view);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CDvSyncTool::GetExisting(), tool);
    CDvPlayerReview* player = tool->GetPlayer();
    ASSERT_TRUE(player && player->IsWindowDisplayed());
    CString title;
    player->GetWindowText(title);
    EXPECT_EQ(title, "Reviewing " + doc->GetTitle());
    EXPECT_EQ(player->GetPlayBackState(), kPaused);
    const LONG fifth = Fifth(view);
    EXPECT_TRUE(Near(player->GetTickCount(), File(view)->GetClockTimeAtPoint(fifth)));
    EXPECT_TRUE(ShowsText(player, "Anna Berg (P-17)"));
    EXPECT_EQ(main->GetStatusLevelCount(), levels + 1);
    EXPECT_EQ(StatusText(), VideoStatus(view, fifth));
    EXPECT_EQ(PaintedCursor(view), std::vector<int>{static_cast<int>(view->PointToX(fifth))});
    // The command again ends it.
    view->SendMessage(WM_COMMAND, kVideoPlayer);
    EXPECT_EQ(view->GetDvSyncTool(), nullptr);
    EXPECT_EQ(main->GetStatusLevelCount(), levels);
    app.CloseAllDocuments(TRUE);
    uitest::PumpMessages();
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(DvSyncTools, AVideoThatCannotBeOpenedGivesNoToolAndNoMessageOfItsOwn) {
  ProbeView* view = OpenVideo("rec.sig", true, false, false);
  ASSERT_NE(view, nullptr);
  // An index the player cannot read.
  testsupport::WriteBytes(Path("rec.MPX"), "kaputt");
  EXPECT_EQ(CDvSyncTool::Create(view, kVideoPlayer), nullptr);
  EXPECT_EQ(CDvSyncTool::GetExisting(), nullptr);
  for (const std::string& text : uitest::TakeMessageBoxTexts()) EXPECT_EQ(text.find("Quilmara only allows"), std::string::npos);
  // And a second tool after it is made.
  WriteVideo(Path("rec.sig"), false);
  CDvSyncTool* tool = CDvSyncTool::Create(view, kVideoPlayer);
  ASSERT_NE(tool, nullptr);
  delete tool;
}

TEST_F(DvSyncTools, ASecondToolAnywhereIsRefusedAndTheFirstStays) {
  ProbeView* first = OpenVideo("eins.sig");
  ASSERT_NE(first, nullptr);
  CDvSyncTool* tool = Start(first);
  ASSERT_NE(tool, nullptr);
  ProbeView* second = OpenVideo("zwei.sig");
  ASSERT_NE(second, nullptr);
  uitest::AnswerMessageBox(IDOK);
  second->SendMessage(WM_COMMAND, kVideoPlayer);
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Quilmara only allows one ZI Varoro instance. Therefore you must close the ZI Varoro, and "
                           "open it for this window context.");
  EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_EQ(second->GetDvSyncTool(), nullptr);
  EXPECT_EQ(first->GetDvSyncTool(), tool);
  EXPECT_EQ(CDvSyncTool::GetExisting(), tool);
  EXPECT_TRUE(tool->GetPlayer()->IsWindowDisplayed());
}

// ---- following the video ----

TEST_F(DvSyncTools, TheCursorFollowsTheRunningVideoAndTheViewTurnsToItsPage) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  CDvPlayerReview* player = tool->GetPlayer();
  player->Play();
  const LONG firstPoint = view->GetFirstPoint();
  for (int tick = 0; tick < 3; ++tick) {
    uitest::DrawingRecorder recorder(view->GetOffscreenDC());
    // Two ticks: a frame lasts 40 ms.
    Run(66);
    const CSDateTime video = player->GetTickCount();
    const LONG point = File(view)->GetDisplayPointAtTime(video);
    EXPECT_EQ(StatusText(), VideoStatus(view, point));
    const auto lines = BlueLines(recorder.Records());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), static_cast<int>(view->PointToX(point)));
    // The player's time field.
    EXPECT_TRUE(ShowsText(player, CString(File(view)->GetTimeAtPoint(point).AsString(0x11))));
  }
  EXPECT_EQ(view->GetFirstPoint(), firstPoint);
  // The video runs on past the page's end: the view turns to its page, the video runs on from there.
  const CSDateTime later = File(view)->GetClockTimeAtPoint(view->GetLastPoint()) + CSTimeSpan(12.0);
  ASSERT_TRUE(player->Seek(later));
  Run(33);
  const CSDateTime video = player->GetTickCount();
  EXPECT_TRUE(Near(video, later + CSTimeSpan(0.033)) || Near(video, later));
  const LONG point = File(view)->GetDisplayPointAtTime(video);
  EXPECT_GE(point, view->GetFirstPoint());
  EXPECT_LE(point, view->GetLastPoint());
  EXPECT_GT(view->GetFirstPoint(), firstPoint);
  EXPECT_EQ(player->GetPlayBackState(), kRunning);
  EXPECT_EQ(StatusText(), VideoStatus(view, point));
  EXPECT_EQ(PaintedCursor(view), std::vector<int>{static_cast<int>(view->PointToX(point))});
  EXPECT_TRUE(Reported().empty());
}

TEST_F(DvSyncTools, WithoutAnySectionTheVideoIsHeldWhereItWas) {
  ProbeView* view = OpenVideo("rec.sig", false);
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  CDvPlayerReview* player = tool->GetPlayer();
  const CSDateTime held = player->GetTickCount();
  player->Play();
  Run(33);
  EXPECT_EQ(player->GetPlayBackState(), kPaused);
  EXPECT_TRUE(Near(player->GetTickCount(), held));
  // Moved by the reader: back again at the next tick.
  player->Seek(held + CSTimeSpan(3.0));
  Run(33);
  EXPECT_TRUE(Near(player->GetTickCount(), held));
}

// ---- dragging, page moves and keys ----

TEST_F(DvSyncTools, AShiftDragPausesTheVideoLetsItFollowTheCursorAndResumesIt) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  view->SendMessage(WM_COMMAND, kAmplitudeCursor);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  CDvPlayerReview* player = tool->GetPlayer();
  const HWND wnd = view->GetSafeHwnd();
  const int y = BandY(view);
  const int x1 = 100, x2 = 150, x3 = 200;
  const auto clockAt = [&](int x) { return File(view)->GetClockTimeAtPoint(view->XToPoint(x)); };
  player->Play();
  // Inside the loop: after the move to x2 a tick seeks the video there; a tick without a move leaves a
  // video moved elsewhere alone; then the move to x3 is sought and the button released.
  int step = 0;
  std::vector<std::string> seen;
  const CSDateTime elsewhere = clockAt(x1) - CSTimeSpan(4.0);
  DragStep() = [&] {
    switch (step++) {
      case 0:
        seen.push_back(player->GetPlayBackState() == kPaused ? "paused" : "running");
        seen.push_back(Near(player->GetTickCount(), clockAt(x2)) ? "at x2" : "not at x2");
        player->Seek(elsewhere);
        clock.Advance(34);
        break;
      case 1: {
        seen.push_back(Near(player->GetTickCount(), elsewhere) ? "left alone" : "sought again");
        uitest::QueuedInput queued;
        uitest::MouseMove(wnd, POINT{x3, y}, MK_LBUTTON, MK_SHIFT);
        clock.Advance(34);
        break;
      }
      case 2: {
        seen.push_back(Near(player->GetTickCount(), clockAt(x3)) ? "at x3" : "not at x3");
        uitest::QueuedInput queued;
        uitest::MouseUp(wnd, POINT{x3, y}, MK_LBUTTON, MK_SHIFT);
        break;
      }
      default:
        break;
    }
  };
  const UINT_PTR stepper = ::SetTimer(nullptr, 0, 34, &RunDragStep);
  {
    uitest::QueuedInput queued;
    uitest::MouseMove(wnd, POINT{x1, y}, 0, MK_SHIFT);
    uitest::MouseDown(wnd, POINT{x1, y}, MK_LBUTTON, MK_SHIFT);
    uitest::MouseMove(wnd, POINT{x2, y}, MK_LBUTTON, MK_SHIFT);
    clock.Advance(34);
  }
  uitest::PumpMessages();
  ::KillTimer(nullptr, stepper);
  DragStep() = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "at x2", "left alone", "at x3"}));
  EXPECT_EQ(tool->GetSyncMode(), 0);
  EXPECT_EQ(player->GetPlayBackState(), kRunning);
  EXPECT_TRUE(Near(player->GetTickCount(), clockAt(x3)));
  EXPECT_EQ(StatusText(), VideoStatus(view, view->XToPoint(x3)));
  EXPECT_TRUE(Reported().empty());
}

TEST_F(DvSyncTools, AShiftPressIsRefusedWhileThePlayerIsClosedAndADragClosingItLeavesItStopped) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  view->SendMessage(WM_COMMAND, kAmplitudeCursor);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  CDvPlayerReview* player = tool->GetPlayer();
  const HWND wnd = view->GetSafeHwnd();
  const int y = BandY(view);
  // Closed during a drag: its release seeks nothing and starts nothing.
  player->Play();
  int step = 0;
  DragStep() = [&] {
    if (step++ != 0) return;
    player->SendMessage(WM_CLOSE);
    uitest::QueuedInput queued;
    uitest::MouseUp(wnd, POINT{150, y}, MK_LBUTTON, MK_SHIFT);
  };
  const UINT_PTR stepper = ::SetTimer(nullptr, 0, 34, &RunDragStep);
  {
    uitest::QueuedInput queued;
    uitest::MouseDown(wnd, POINT{100, y}, MK_LBUTTON, MK_SHIFT);
    clock.Advance(34);
  }
  uitest::PumpMessages();
  ::KillTimer(nullptr, stepper);
  EXPECT_FALSE(player->IsWindowDisplayed());
  EXPECT_NE(player->GetPlayBackState(), kRunning);
  // Pressed again while closed: refused, no drag.
  const int levels = main->GetStatusLevelCount();
  uitest::Click(wnd, POINT{120, y}, MK_LBUTTON, MK_SHIFT);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(main->GetStatusLevelCount(), levels);
  EXPECT_NE(player->GetPlayBackState(), kRunning);
}

TEST_F(DvSyncTools, APageMoveWithResynchronisationKeepsTheCursorsPlaceAndSeeksThere) {
  DefaultScreen();
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  const LONG offset = Fifth(view) - view->GetFirstPoint();
  tool->GetPlayer()->Play();
  view->MoveCursor(30, 0, 0, 1);
  uitest::PumpMessages();
  const LONG place = view->GetFirstPoint() + offset;
  EXPECT_EQ(tool->GetPlayer()->GetPlayBackState(), kPaused);
  EXPECT_TRUE(Near(tool->GetPlayer()->GetTickCount(), File(view)->GetClockTimeAtPoint(place)));
  EXPECT_EQ(StatusText(), VideoStatus(view, place));
  EXPECT_EQ(PaintedCursor(view), std::vector<int>{static_cast<int>(view->PointToX(place))});
}

TEST_F(DvSyncTools, TheVideoFollowsOnce250MillisecondsAfterTheLastKeyRelease) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  CDvPlayerReview* player = tool->GetPlayer();
  player->Play();
  const HWND wnd = view->GetSafeHwnd();
  for (int release = 0; release < 3; ++release) {
    const ULONGLONG at = platform::CurrentClock().MonotonicNanoseconds();
    uitest::KeyUp(wnd, VK_RIGHT);
    uitest::PumpMessages();
    // Never waited on the main thread.
    EXPECT_EQ(platform::CurrentClock().MonotonicNanoseconds(), at);
    Run(100);
    EXPECT_EQ(player->GetPlayBackState(), kRunning);
  }
  Run(149);
  EXPECT_EQ(player->GetPlayBackState(), kRunning);
  Run(1);
  // The last release's wait ran out: paused at the cursor's place on the page.
  EXPECT_EQ(player->GetPlayBackState(), kPaused);
  const CSDateTime video = player->GetTickCount();
  Run(500);
  EXPECT_TRUE(Near(player->GetTickCount(), video));
  EXPECT_EQ(StatusText().Left(19), "Digital Video Time ");
}

// ---- ending ----

TEST_F(DvSyncTools, ClosingThePlayerRemovesTheToolAtTheNextTick) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  const int levels = main->GetStatusLevelCount();
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  tool->GetPlayer()->SendMessage(WM_CLOSE);
  EXPECT_EQ(view->GetDvSyncTool(), tool);
  Run(33);
  EXPECT_EQ(view->GetDvSyncTool(), nullptr);
  EXPECT_EQ(CDvSyncTool::GetExisting(), nullptr);
  EXPECT_EQ(main->GetStatusLevelCount(), levels);
  // Later ticks make no new tool.
  Run(200);
  EXPECT_EQ(view->GetDvSyncTool(), nullptr);
  EXPECT_TRUE(PaintedCursor(view).empty());
}

TEST_F(DvSyncTools, ChoosingTheCommandAgainEndsTheToolItsTimerAndItsPlayer) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  const HWND player = tool->GetPlayer()->GetSafeHwnd();
  view->SendMessage(WM_COMMAND, kVideoPlayer);
  EXPECT_EQ(view->GetDvSyncTool(), nullptr);
  EXPECT_FALSE(::IsWindow(player));
  Run(100);
  EXPECT_TRUE(PaintedCursor(view).empty());
  // And a new start after it.
  EXPECT_NE(Start(view), nullptr);
}

TEST_F(DvSyncTools, FailedPreconditionsAreReported) {
  ProbeView* view = OpenVideo();
  ASSERT_NE(view, nullptr);
  CDvSyncTool* tool = Start(view);
  ASSERT_NE(tool, nullptr);
  // A drag's end without its begin.
  tool->OnEndDrag(TRUE);
  EXPECT_TRUE(Reports(4149));
  // A begin while a drag runs.
  ASSERT_TRUE(tool->OnBeginDrag(10, 10, FALSE));
  EXPECT_TRUE(tool->OnBeginDrag(10, 10, FALSE));
  EXPECT_TRUE(Reports(4128));
  tool->OnEndDrag(FALSE);
  // Started again while its timer runs: one player, one timer still.
  EXPECT_TRUE(tool->Init(view, kVideoPlayer));
  EXPECT_TRUE(Reports(3924));
  EXPECT_TRUE(tool->GetPlayer()->IsWindowDisplayed());
}

}  // namespace
