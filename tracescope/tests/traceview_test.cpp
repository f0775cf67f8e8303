/*
 * Drives the trace view through a real program: application, main frame, splitter, document and
 * recording files made for each test. Most tests call MakeProgram, then Open, which yields the
 * view over a new recording, and then send the view the scroll codes and commands a user would
 * cause or set its page state directly. They compare the view's positions with values worked out
 * from the sampling rate, the records and the page width. The results are also read where the user
 * sees them, in the status bar, the channel bar, the scroll bars, the sibling pane and the
 * recorded drawing. Several tests open one recording after another and close each document before
 * the next, so that the rows do not influence each other.
 */
#include "tracescope/traceview/tracevw.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "filesettest.h"
#include "platform/base/systime.h"
#include "platform/ui/frameids.h"
#include "platform/ui/splitter.h"
#include "platform/ui/windowdc.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"
#include "traceviewtest.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::SignalSpec;

namespace traceviewtest {
// The run-time class lets framework code create a ProbeView by class. The listed command ranges
// and the timer reach the probe first; a message without an entry here goes on to CTraceView's
// map.
IMPLEMENT_DYNCREATE(ProbeView, CTraceView)
BEGIN_MESSAGE_MAP(ProbeView, CTraceView)
  ON_COMMAND_EX_RANGE(32816, 32817, NoteCommand)
  ON_COMMAND_EX_RANGE(32968, 32971, NoteCommand)
  ON_COMMAND_EX_RANGE(32892, 32893, NoteCommand)
  ON_WM_TIMER()
END_MESSAGE_MAP()
}  // namespace traceviewtest

using traceviewtest::CountingTool;
using traceviewtest::ProbeView;
using traceviewtest::TraceViewTest;
using traceviewtest::HwSetup;

namespace {

// A reference to the list the shell tests share, not a copy, so messages that arrive later show up
// here.
std::vector<std::string>& g_viewReceived = shelltest::TrendReceived();

// A voltage-map cursor tool of the tests: counts the scroll steps it is told of.
class MapTool : public CVoltageMapCursorTool {
 public:
  // Counts instead of calling the base, so a line step has no other effect in the test.
  void OnPageChanging() override { ++steps; }
  int steps = 0;
};

// Binary mode keeps each line feed as written, so the text can later be compared byte for byte.
// The temporary stream closes at the end of the statement, so the file is complete before a view
// reads it.
void WriteText(const CString& path, const std::string& text) { std::ofstream(shelltest::Native(path), std::ios::binary) << text; }

std::string ReadText(const CString& path) {
  std::ifstream in(shelltest::Native(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


// ---- Construction ---------------------------------------------------------------------------------------

TEST_F(TraceViewTest, ConstructionReadsTheHardwareSetupAndTheTimeScale) {
  // A scroll percentage counts from 1 to 100: 0, 101 and -1 fall back to 5, while 100 is kept. The
  // artifact percentage has no such limit here, as 0 and 500 are both kept, and a missing one
  // becomes 20. In the browse edition the file's 30 and 7 are not used at all.
  const struct {
    const char* file;  // null: no file
    BOOL browse;
    UINT scroll;
    int artifact;
  } cases[] = {{"[Scrolling]\nScrollPercent=0\n[Auto Scale]\nArtifactPercent=0\n", FALSE, 5, 0},
               {"[Scrolling]\nScrollPercent=101\n[Auto Scale]\nArtifactPercent=500\n", FALSE, 5, 500},
               {"[Scrolling]\nScrollPercent=-1\n", FALSE, 5, 20},
               {"[Scrolling]\nScrollPercent=100\n", FALSE, 100, 20},
               {"[Scrolling]\nScrollPercent=30\n[Auto Scale]\nArtifactPercent=7\n", FALSE, 30, 7},
               {nullptr, FALSE, 5, 20},
               {"[Scrolling]\nScrollPercent=30\n[Auto Scale]\nArtifactPercent=7\n", TRUE, 5, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    // The destructor of the row before wrote this file, so it is removed first; otherwise the row
    // without a file would read old values.
    std::filesystem::remove(shelltest::Native(HwSetup()));
    if (c.file) WriteText(HwSetup(), c.file);
    // The edition is chosen before the view is built, since the constructor already depends on it.
    app.Choose(c.browse, c.browse ? -1 : 0);
    // On the heap, because the destructor's writing is part of the test and has to happen before
    // the file is read again.
    auto* view = new CTraceView;
    EXPECT_EQ(view->GetScrollPercent(), c.scroll);
    EXPECT_EQ(view->GetArtifactPercent(), c.artifact);
    delete view;
    if (c.browse) {
      // The browse edition leaves the file as it was.
      EXPECT_EQ(ReadText(HwSetup()), c.file);
    } else {
      // Outside it the destructor writes both back.
      CFileProfile hw;
      // This also holds for the row that had no file: the destructor creates it with the defaults
      // 5 and 20.
      ASSERT_TRUE(hw.Open(HwSetup(), TRUE));
      UINT scroll = 0, artifact = 0;
      EXPECT_TRUE(hw.Read("Scrolling", "ScrollPercent", scroll));
      EXPECT_TRUE(hw.Read("Auto Scale", "ArtifactPercent", artifact));
      EXPECT_EQ(scroll, c.scroll);
      EXPECT_EQ(artifact, static_cast<UINT>(c.artifact));
    }
  }
  // The last row left the browse edition switched on.
  app.Choose(FALSE, 0);
  // The last time scale used serves the kind in use.
  const struct {
    // The same stored value 15 is read in two ways. For mm/s it becomes the speed and the page
    // keeps 30 seconds; for seconds per page it becomes the seconds and the speed keeps 10.
    BOOL mms;
    UINT speed, seconds;
  } scales[] = {{TRUE, 15, 30}, {FALSE, 10, 15}};
  for (const auto& s : scales) {
    app.GetAppCfg().SetTimeScaleTypeMMs(s.mms);
    app.GetAppCfg().SetLastTimeScaleUsed(15);
    CTraceView view;
    EXPECT_EQ(view.GetSpeed(), s.speed);
    EXPECT_EQ(view.GetSecondsPerPage(), s.seconds);
    EXPECT_EQ(view.IsTimeScaleMMs(), TRUE) << "the kind itself comes with the initial update";
  }
  // The default handler and the pressure-therapy handler are registered (a second registration is refused).
  CTraceView view;
  // Registering a group that is already taken answers 0, so the refusal shows that the constructor
  // registered it.
  EXPECT_EQ(view.GetStsItmManager().AddHandler(CTraceView::kDefaultHandlerGroup, nullptr, nullptr, 0), 0);
  EXPECT_EQ(view.GetStsItmManager().AddHandler(CTraceView::kPapGroup, nullptr, nullptr, 0), 0);
}

// ---- Creation and the splitter's scroll bars -----------------------------------------------------------

TEST_F(TraceViewTest, TheViewSitsInItsPaneWithTheSplittersIdAndUsesTheSharedScrollBars) {
  MakeProgram();
  ProbeView* view = Open(40);
  ASSERT_NE(view, nullptr);
  auto* pane = dynamic_cast<CTracePane*>(view->GetParent());
  ASSERT_NE(pane, nullptr);
  // Pane and view carry the same id. The splitter finds its pane by it, and the pane in turn finds
  // its view.
  EXPECT_EQ(pane->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(pane->GetView(), view);
  EXPECT_EQ(view->GetChannelBar(), &pane->GetChannelBar());
  CTraceFrame* frame = FrameOf(view);
  CSplitterWndEx& splitter = frame->GetSplitter();
  CRect client;
  splitter.GetClientRect(&client);
  // Splitting at half the height gives a second row, whose pane and view are made by the splitter
  // itself.
  ASSERT_TRUE(splitter.SplitRow(client.Height() / 2));
  uitest::PumpMessages();
  ProbeView* lower = ViewAt(frame, 1, 0);
  ASSERT_NE(lower, nullptr);
  // The splitter numbers its panes AFX_IDW_PANE_FIRST + 16 * row + column, so row 1, column 0
  // gives 59648 + 16 = 59664.
  EXPECT_EQ(lower->GetDlgCtrlID(), 59664);
  ASSERT_NE(lower->GetScrollBarCtrl(SB_VERT), nullptr);
  // Each row has its own vertical bar, here the one for row 1 (59920 + 1), while both rows of
  // column 0 share the horizontal bar 59904.
  EXPECT_EQ(lower->GetScrollBarCtrl(SB_VERT)->GetDlgCtrlID(), 59921);
  ASSERT_NE(lower->GetScrollBarCtrl(SB_HORZ), nullptr);
  EXPECT_EQ(lower->GetScrollBarCtrl(SB_HORZ)->GetDlgCtrlID(), 59904);
  // A view with scroll bars of its own uses those.
  lower->ModifyStyle(0, WS_HSCROLL | WS_VSCROLL);
  EXPECT_EQ(lower->GetScrollBarCtrl(SB_HORZ), nullptr);
  EXPECT_EQ(lower->GetScrollBarCtrl(SB_VERT), nullptr);
  // The styles are taken away again, so that the view goes back to the splitter's bars.
  lower->ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);

  // A pane that cannot be made (no parent): FALSE, and nothing is left behind.
  auto* orphan = new CTraceView;
  // Without a parent no window comes into being, so nothing deletes the object on its own and the
  // test does it.
  EXPECT_FALSE(orphan->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), nullptr, AFX_IDW_PANE_FIRST, nullptr));
  delete orphan;

  // A view whose pane does not sit in a splitter reports.
  CWnd holder;
  ASSERT_TRUE(holder.CreateEx(0, nullptr, "holder", WS_OVERLAPPED, CRect(0, 0, 200, 200), nullptr, 0));
  auto* loose = new CTraceView;
  ASSERT_TRUE(loose->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &holder, 7, nullptr));
  {
    // Assertions are caught only within this block. The call must both give null and report once,
    // under the source name "tracevw".
    shelltest::ReportedAssertions reported;
    EXPECT_EQ(loose->GetScrollBarCtrl(SB_HORZ), nullptr);
    EXPECT_EQ(reported.Sources(), std::vector<std::string>{"tracevw"});
  }
  // The view's window goes with its parent's, and a CView deletes itself when its window is
  // destroyed; a delete here would be a second one.
  holder.DestroyWindow();
}

TEST_F(TraceViewTest, ARemovedSplitLeavesTheEventsBarWithTheViewThatStays) {
  MakeProgram();
  ProbeView* view = Open(40);
  ASSERT_NE(view, nullptr);
  auto* doc = dynamic_cast<CSigDoc*>(view->GetDocument());
  ASSERT_NE(doc, nullptr);
  CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo();
  CTraceFrame* frame = FrameOf(view);
  CSplitterWndEx& splitter = frame->GetSplitter();
  CRect client;
  splitter.GetClientRect(&client);
  // Both rounds use the same frame, so each has to end with a single row before the next can split
  // again.
  for (const bool lowerActive : {false, true}) {
    SCOPED_TRACE(lowerActive ? "the lower pane active" : "the upper pane active");
    ASSERT_TRUE(splitter.SplitRow(client.Height() / 2));
    uitest::PumpMessages();
    ProbeView* lower = ViewAt(frame, 1, 0);
    ASSERT_NE(lower, nullptr);
    // The new pane's view takes the bar, active or not.
    EXPECT_EQ(events->GetView(), lower);
    // With the lower view active, removing the split destroys the active view. The upper one must
    // then become active and take the events bar back.
    if (lowerActive) frame->SetActiveView(lower);
    EXPECT_EQ(frame->GetActiveView(), lowerActive ? lower : view);
    view->SendMessage(WM_COMMAND, CTraceFrame::kRemoveSplitCommand);
    uitest::PumpMessages();
    ASSERT_EQ(splitter.GetRowCount(), 1);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(events->GetView(), view);
  }
}

// ---- Initial update --------------------------------------------------------------------------------------

GroupSpec LtmSections() { return {"5D0C7E12-64A8-4C1B-9E0F-3A1B2C3D4E5F", "Abschnitte", 1, 1, 7, 1}; }

// Records hold 256 samples, so a section ending at sample 2559 fills records 0 to 9 and the page
// opens at record 10, the first one after it. A section over all 20 records leaves nothing after
// it and the page opens at 0. In modes 1 and 3 the page moves just the same, but the display of
// sections is switched off.
TEST_F(TraceViewTest, TheFirstPageFollowsTheFirstShownSectionOfFlagsOne) {
  MakeProgram();
  const struct {
    const char* name;
    LONG end;     // the section from sample 0 to this sample; -1: no section group
    int mode;
    int first;    // the record the page opens at
    BOOL sections;
  } cases[] = {{"part.sig", 2559, 0, 10, TRUE},
               {"whole.sig", 20 * 256 - 1, 0, 0, TRUE},
               {"none.sig", -1, 0, 0, FALSE},
               {"eeg.sig", 2559, 1, 10, FALSE},
               {"sleep.sig", 2559, 3, 10, FALSE}};
  SignalSpec signal;
  signal.samplesRecord = 256;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.Choose(FALSE, c.mode);
    // Set anew for each row, since opening a recording can switch the setting off, as the rows
    // that expect FALSE show.
    app.GetAppCfg().SetDisplaySectionsOn(1);
    std::vector<GroupSpec> groups;
    std::vector<ItemSpec> items;
    if (c.end >= 0) {
      groups.push_back(LtmSections());
      items.push_back({0, 0, c.end, "Teil"});
    }
    ProbeView* view = Open(20, groups, items, signal, c.name);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFirstRecord(), c.first);
    EXPECT_EQ(view->IsDisplaySectionsOn(), c.sections);
    EXPECT_EQ(app.GetAppCfg().GetDisplaySectionsOn(), c.sections);
    EXPECT_EQ(view->GetNumSections(), c.end >= 0 ? 1u : 0u);
    // Closing the document also takes its view and frame away; `view` must not be used after this.
    doc->OnCloseDocument();
    uitest::PumpMessages();
  }
}

// From the second on, a level lies halfway between two neighbouring thresholds in integer
// arithmetic: 101 - (101 - 200) / 2 = 150 and 300 - (300 - 101) / 2 = 201. The first level repeats
// the second. Levels without a pair of thresholds keep their defaults 0 to 4, so three thresholds
// give 150, 150, 201, 3, 4 and a single one changes nothing.
TEST_F(TraceViewTest, TheInitialUpdateSetsUpLevelsBarsCursorAndASecondViewCopiesTheFirst) {
  MakeProgram();
  const struct {
    std::vector<WORD> thresholds;
    std::vector<WORD> levels;
  } cases[] = {{{200, 101, 300, 400, 500}, {150, 150, 201, 350, 450}},
               {{}, {0, 1, 2, 3, 4}},
               {{200, 101, 300}, {150, 150, 201, 3, 4}},
               {{200}, {0, 1, 2, 3, 4}}};
  int n = 0;
  for (const auto& c : cases) {
    SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 2, 256}};
    for (WORD t : c.thresholds) signal.bodyPositions.emplace_back(t, "Lage");
    // A name of its own for each row, so that no row opens the recording of another.
    const std::string name = "bpos" + std::to_string(n++) + ".sig";
    ProbeView* view = Open(40, {}, {}, signal, name.c_str());
    ASSERT_NE(view, nullptr);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(view->GetBposLevels()[i], c.levels[i]) << i;
    // Stages without hypnogram information are not shown.
    EXPECT_FALSE(view->IsDisplayStagesOn());
    CRect client;
    view->GetClientRect(&client);
    // The go-to cursor stands at a third of the client width, cut to a whole pixel.
    EXPECT_EQ(view->GetGoToCursorX(), static_cast<int>(client.Width() / 3.0f));
    EXPECT_EQ(view->GetChannelBar()->GetNumChannels(), 3u);
    // One entry for each of the three channels, in the sensitivity bar as in the channel bar.
    EXPECT_EQ(main->GetSensitivityBar().GetEntryCount(), 3u);
    EXPECT_EQ(doc->GetEventsDlgInfo()->GetView(), view);
    if (!c.thresholds.empty()) {
      // A second view made from the first shows its page, montage state and time scale.
      view->SetTimeScale(FALSE, 10, 20);
      view->SetFirstRecord(7, 0.0f);
      view->GetDspFile()->ShowChannel(1, 0);
      // CreateNewFrame only builds the windows; the initial update runs in InitialUpdateFrame. The
      // source view has to be set between the two, because the copying takes place during that
      // update.
      CFrameWnd* second = docTemplate->CreateNewFrame(doc, nullptr);
      ASSERT_NE(second, nullptr);
      // The splitter's pane is only the holder; the view is its child with the id
      // AFX_IDW_PANE_FIRST.
      auto* copy = dynamic_cast<ProbeView*>(dynamic_cast<CTraceFrame*>(second)->GetSplitter().GetPane(0, 0)->GetDlgItem(AFX_IDW_PANE_FIRST));
      ASSERT_NE(copy, nullptr);
      copy->SetSourceView(view);
      docTemplate->InitialUpdateFrame(second, doc);
      uitest::PumpMessages();
      EXPECT_EQ(copy->GetFirstRecord(), 7);
      EXPECT_EQ(copy->GetSecondsPerPage(), 20u);
      EXPECT_FALSE(copy->IsTimeScaleMMs());
      // The two views share one montage object, as the pointers are equal. Which channels are
      // shown is copied: with channel 1 hidden, two of the three rows are left.
      EXPECT_EQ(copy->GetDspFile()->GetMontage(), view->GetDspFile()->GetMontage());
      EXPECT_FALSE(copy->GetDspFile()->IsChannelShown(1));
      EXPECT_EQ(copy->GetDspFile()->GetNumShownRows(), 2);
    }
    doc->OnCloseDocument();
    uitest::PumpMessages();
  }
}

// ---- Page geometry -----------------------------------------------------------------------------------------

TEST_F(TraceViewTest, PageGeometryConvertsPointsRecordsPixelsAndRows) {
  MakeProgram();
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"E4", 1, 256}};
  signal.value = [](UINT, LONG) { return 0.4f; };
  ProbeView* view = Open(40, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // 8 points for 64 samples make one point 8 samples wide, the scale for all the numbers below.
  file->SetPointsPerRecord(8);
  view->SetFirstRecord(10, 24.0f);  // 24 of 64 samples: point offset 3
  view->SetPointsPerPixel(0.5);
  EXPECT_EQ(view->GetPointOffset(), 3);
  // 10 records * 8 points + offset 3 = 83; with TRUE the offset is left out, giving 80.
  EXPECT_EQ(view->GetFirstPoint(), 83);
  EXPECT_EQ(view->GetFirstPoint(TRUE), 80);
  // Page points count from the first point 83: point 90 is 7, and record 12 starts at 96 and gives
  // 13. The other way round, page point 20 is point 103, and 103 / 8 is record 12.
  EXPECT_EQ(view->PointToPagePoint(90), 7);
  EXPECT_EQ(view->RecordToPagePoint(12), 13);
  EXPECT_EQ(view->PagePointToRecord(20), 12);

  // Rows: three normal ones and a wide one last, in a band 100 pixels high from 20.
  file->SetWideChannel(3, 1);
  view->GetLayout()->SetTracesBand(20, 120);
  const int centres[] = {30, 50, 70, 100};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(view->GetRowPosition(row), centres[row]) << row;
  CRect band;
  view->GetChannelBand(&band, 3);
  EXPECT_EQ(band.top, 80);
  EXPECT_EQ(band.bottom, 120);

  // On the last page: the last point and record stay inside the recording.
  view->SetRecordsPerPage(10);
  // Ten records from 39 would reach record 49. The last record is limited to 40, the end of the
  // recording, and the last point to 40 * 8 - 1 = 319.
  view->SetFirstRecord(39, 0.0f);
  EXPECT_EQ(view->GetLastRecord(), 40);
  CRect client;
  view->GetClientRect(&client);
  for (int x : {0, client.Width() - 1, client.Width() + 500}) EXPECT_LE(view->XToPoint(x), 40 * 8 - 1) << x;
  EXPECT_EQ(view->XToPoint(client.Width() + 500), 40 * 8 - 1);

  // Rows by height; a value far outside its row stays inside the page.
  view->Info().m_rcPage = CRect(0, 0, 400, 150);
  EXPECT_EQ(view->GetRowAtY(0), 0);
  // A height below the last row still counts as the last row, and one above the first as row 0.
  EXPECT_EQ(view->GetRowAtY(500), 3);
  EXPECT_EQ(view->GetRowAtY(45), 1);
  // With so small a sensitivity value the constant 0.4 lies far outside the row, and so does a
  // base line of 1000 on the other side. The trace is held between the top of the band, 20, and
  // the last pixel row of the page, 149. The test leaves open which way is up and only asks that
  // the two cases end at different limits.
  file->SetSensitivity(0, 0.0001f);
  file->SetBaseLine(0, 0.0f);
  const int y = view->GetTraceY(static_cast<LONG>(39 * 8), 0);
  EXPECT_TRUE(y == 20 || y == 149) << y;
  file->SetBaseLine(0, 1000.0f);
  const int other = view->GetTraceY(static_cast<LONG>(39 * 8), 0);
  EXPECT_TRUE(other == 20 || other == 149) << other;
  EXPECT_NE(y, other);
  for (int c = 0; c < 4; ++c) file->ShowChannel(c, 0);
  // With all channels hidden there is no row to fall back on, and -1 says so; callers have to
  // check for it before using the row.
  EXPECT_EQ(view->GetRowAtY(50), -1);
}

// ---- Page points and services ----------------------------------------------------------------------------

TEST_F(TraceViewTest, PagePointsFollowTheTimeScale) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  CAppCfg& cfg = app.GetAppCfg();
  // Both settings override the time scale, so they are switched off before the plain calculation
  // is checked.
  cfg.SetShowAllTimeScale(0);
  cfg.SetDrawAllSamples(0);
  SecondsPerPage(view, 10, 1000);
  // 10 seconds at 256 Hz are 2560 samples, or 40 records of 64. 1000 pixels over 40 records are 25
  // points each, made even to 24, and 40 * 24 = 960 points fill the page rather than 1000.
  EXPECT_EQ(view->GetRecordsPerPage(), 40u);
  EXPECT_EQ(view->GetDspFile()->GetPointsPerRecord(), 24);
  EXPECT_EQ(view->GetPagePointsForSeconds(), 960);
  // Every sample is a point with "Draw All Samples", whatever the scale.
  cfg.SetDrawAllSamples(1);
  for (UINT seconds : {1u, 10u, 60u}) EXPECT_EQ(view->ComputePointsPerRecord(seconds), 64u) << seconds;
  view->SetTimeScale(TRUE, 30, 10);
  EXPECT_EQ(view->ComputePointsPerRecord(10), 64u);
  cfg.SetDrawAllSamples(0);
  // Show All Data: 64.
  cfg.SetShowAllTimeScale(1);
  EXPECT_EQ(view->ComputePointsPerRecord(10), 64u);
  cfg.SetShowAllTimeScale(0);
  // mm/s: more samples than pixels give an even count from 2 to the samples per record, fewer the samples.
  const float mm = KvtGetLogPixelsX();
  const struct {
    UINT speed;
    int width;
  } scales[] = {{1, 200}, {5, 400}, {30, 1000}, {100, 1000}, {400, 2000}};
  for (const auto& s : scales) {
    SCOPED_TRACE(s.speed);
    view->SetTimeScale(TRUE, s.speed, 10);
    view->SetPageWidth(s.width);
    // Width in millimetres over the speed gives seconds, times 256 gives samples. With 4 pixels to
    // the millimetre, 200 pixels at 1 mm/s are 50 s or 12800 samples, far more than pixels. 2000
    // pixels at 400 mm/s are 1.25 s or 320 samples, fewer than pixels, so each sample gets a
    // point.
    const double samples = 256.0 * ((s.width / mm) / s.speed);
    const UINT points = view->ComputePointsPerRecord(10);
    if (samples < s.width) {
      EXPECT_EQ(points, 64u);
    } else {
      EXPECT_EQ(points % 2, 0u);
      EXPECT_GE(points, 2u);
      EXPECT_LE(points, 64u);
    }
  }
}

TEST_F(TraceViewTest, ServicesBodyPositionsVectorsTogglesAndTools) {
  MakeProgram();
  SignalSpec signal;
  // The literal is cut in two after \xFC because the following "c" is a hexadecimal digit and
  // would be read as part of the escape.
  for (const char* name : {"R\xFC" "cken", "Links", "Bauch", "Rechts", "Aufrecht"}) signal.bodyPositions.emplace_back(0, name);
  ProbeView* view = Open(40, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  // The levels split the values into ranges. Below 10 is the first name, 10 to 20 has none, then
  // 20, 30 and 40 each open the range of the next name. A level belongs to the range it opens, so
  // 20 is already "Links". The last name needs more than 50; 50 itself has no name.
  view->SetLevels({10, 20, 30, 40, 50});
  const struct {
    float value;
    const char* name;
  } names[] = {{5, "R\xFC" "cken"}, {15, ""}, {20, "Links"}, {35, "Bauch"}, {45, "Rechts"}, {50, ""}, {51, "Aufrecht"}};
  for (const auto& n : names) EXPECT_EQ(view->GetBodyPositionName(n.value), n.name) << n.value;

  // The distance is to the endless line, not to the piece between the two points: the foot (0, 0,
  // 0) lies outside 3 to 5 on the x axis, and still the result is 2.
  EXPECT_FLOAT_EQ(Point3ToLineDistance(Vector3Set(0, 2, 0), Vector3Set(3, 0, 0), Vector3Set(5, 0, 0)), 2.0f);
  // The values come first and the distances after them. With equal distances the weights are equal
  // and the result is the plain mean of 1, 2 and 3.
  EXPECT_FLOAT_EQ(InverseDistanceMean3(1, 2, 3, 4, 4, 4), 2.0f);

  // "Show Channel Labels": only while no style is set; it stores 17.
  view->SetStyleFlags(FALSE, TRUE, FALSE, FALSE);
  EXPECT_FALSE(Update(view, 33206).enabled);
  view->SetStyleFlags(FALSE, FALSE, FALSE, FALSE);
  EXPECT_TRUE(Update(view, 33206).enabled);
  // The stored 17 is 0x10 plus bit 1, and bit 1 is the flag that is set in the view.
  view->SendMessage(WM_COMMAND, 33206);
  EXPECT_EQ(app.GetAppCfg().GetChannelBarStyle(), 17);
  EXPECT_TRUE(view->StyleFlag(1));

  // "Show Stage Watermark": disabled without hypnogram information, in the browse edition and read-only.
  EXPECT_FALSE(Update(view, 33222).enabled);

  // SetTool with null deletes the current tool.
  int deleted = 0;
  // The view owns the tool it is given, so the test never deletes it; the counter lives outside
  // the tool and can be read after it is gone.
  view->SetTool(new CountingTool(&deleted));
  view->SetTool(nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(view->GetTool(), nullptr);
}

// ---- Read-outs -------------------------------------------------------------------------------------------

TEST_F(TraceViewTest, TheStatusBarReadsMontageTimeScaleAndInterval) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // The time and the montage name are read from the file, so the expected texts hold whatever the
  // recording's start is.
  const CString start = file->GetTimeAtPoint(0).AsString(2);
  const CString montage = file->GetMontage()->GetMontageName();
  // The defaults: 10 mm/s.
  EXPECT_EQ(StatusText(), "Montage: " + montage + "  Time: " + start + "  Time Scale: 10 mm/s  Time line interval: 1.0 s");
  // Seconds per page.
  SecondsPerPage(view, 10, 1000);
  app.GetAppCfg().SetTimelinesInSeconds(0);
  // 10 seconds in at most 60 lines need at least 0.167 s between lines; the step used is 0.2 s,
  // which makes 50 lines.
  file->SetMaximumTimelines(60);
  view->UpdateStatusText();
  // 10 s on a page with room for 60 lines: a fifth of a second.
  EXPECT_EQ(StatusText(), "Montage: " + montage + "  Time: " + start + "  Time Scale: 10 s/page  Time line interval: 0.2 s");
  EXPECT_FLOAT_EQ(file->GetTimeLineStep(), 0.2f);
  // An interval not above 0.
  app.GetAppCfg().SetTimelinesInSeconds(1);
  // The interval is taken from the file when the lines are set in seconds; 0 cannot be drawn and
  // reads as "<None>".
  file->SetTimeLineInterval(0);
  view->UpdateStatusText();
  EXPECT_NE(StatusText().Find("Time line interval: <None> s"), -1) << StatusText().GetString();
  app.GetAppCfg().SetTimelinesInSeconds(0);
  // Show All Data.
  view->SetShowAllData(TRUE);
  view->UpdateStatusText();
  // With all data shown one sample takes one pixel, so the page's 1000 pixels last 1000 / 256 =
  // 3.9 s, whatever scale was chosen before.
  CString scale;
  scale.Format("%.1f s/page", 1000.0 / 256);
  EXPECT_NE(StatusText().Find("Time Scale: " + scale), -1) << StatusText().GetString();
  view->SetTimeScale(TRUE, 10, 10);
  view->UpdateStatusText();
  // The same page as a speed: its width in millimetres over its 3.9 s.
  scale.Format("%.1f mm/s", (1000.0 / KvtGetLogPixelsX()) / (1000.0 / 256));
  EXPECT_NE(StatusText().Find("Time Scale: " + scale), -1) << StatusText().GetString();
  view->SetShowAllData(FALSE);

  // Only the active view of the active document writes.
  ProbeView* other = Open(40, {}, {}, SignalSpec(), "other.sig");
  ASSERT_NE(other, nullptr);
  // A marker text that no view would write: if it is still there after the call, the inactive view
  // has kept quiet.
  main->SetStatusMessage(0, "unver\xE4" "ndert");
  view->UpdateStatusText();
  EXPECT_EQ(StatusText(), "unver\xE4" "ndert");
  other->UpdateStatusText();
  EXPECT_NE(StatusText().Find("Montage: "), -1);
}

TEST_F(TraceViewTest, TheChannelBarShowsElapsedTimeFiltersAndStyle) {
  MakeProgram();
  // 25 hours at 4 Hz.
  SignalSpec signal;
  signal.baseFrequency = 4;
  signal.channels = {{"E1", 1, 4}, {"E2", 33, 4}};
  // 25 hours * 3600 s * 4 Hz / 64 samples make 5625 records; ten more leave room for a page that
  // starts exactly there.
  ProbeView* view = Open(25 * 3600 * 4 / 64 + 10, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  CChannelBar* bar = view->GetChannelBar();
  CDspFile* file = view->GetDspFile();
  // The filter is set for type 1, which only the first channel has, so the second channel of type
  // 33 must stay empty.
  file->SetLowFilterOfType(1, "0.5 Hz");
  view->FillChannelBar();
  ASSERT_EQ(bar->GetNumChannels(), 2u);
  EXPECT_EQ(bar->GetChannelAt(0)->strLowFilter, "0.5 Hz");
  EXPECT_EQ(bar->GetChannelAt(1)->strLowFilter, "");
  EXPECT_EQ(bar->GetChannelAt(1)->strHighFilter, "");
  EXPECT_EQ(bar->GetChannelAt(1)->bNotch, 0);
  // Elapsed time: 25 hours after the start shows 1 hour.
  app.GetAppCfg().SetElapsedTime(1);
  // Record 5625 starts exactly 25 hours after the beginning. The display leaves out whole days, so
  // 1 hour is expected.
  view->SetFirstRecord(25 * 3600 * 4 / 64, 0.0f);
  EXPECT_FALSE(bar->IsRealTime());
  const CString hour = CSTimeSpan(0, 1, 0, 0, 0).AsString(6);
  EXPECT_EQ(bar->GetTimeText().Right(hour.GetLength()), hour) << bar->GetTimeText().GetString();
  app.GetAppCfg().SetElapsedTime(0);
  // A style of 0 clears the four flags and stores 0.
  app.GetAppCfg().SetChannelBarStyle(0x10);
  view->SetStyleFlags(TRUE, TRUE, TRUE, TRUE);
  view->FillChannelBar();
  for (int bit : {1, 2, 4, 8}) EXPECT_FALSE(view->StyleFlag(bit)) << bit;
  EXPECT_EQ(app.GetAppCfg().GetChannelBarStyle(), 0);
  EXPECT_EQ(bar->GetStyle(), 0u);
}

// ---- Page moves -----------------------------------------------------------------------------------------

TEST_F(TraceViewTest, LineAndPageStepsMoveByTheScrollPercentage) {
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 1000);
  const struct {
    // The page of 2560 samples is divided by the whole number 100 / percent: 20 for 5 gives 128, 3
    // for 30 gives 853 and not 768, and 1 for 100 gives the full page.
    UINT percent;
    double step;  // samples
  } cases[] = {{5, 128}, {30, 853}, {100, 2560}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    view->SetScrollPercent(c.percent);
    view->SetFirstRecord(100, 0.0f);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0));
    // Positions are compared in samples with some slack, as a step need not fall on a whole point.
    EXPECT_NEAR(SamplePosition(view), 100 * 64 + c.step, 1.5);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0));
    EXPECT_NEAR(SamplePosition(view), 100 * 64, 1.5);
  }
  view->SetScrollPercent(5);
  // A line step right at the end leaves the page.
  view->SetFirstRecord(399, 48.0f);
  const double end = SamplePosition(view);
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0));
  EXPECT_EQ(SamplePosition(view), end);
  // Page right from the last page: the last record.
  view->SetFirstRecord(390, 0.0f);
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0));
  EXPECT_EQ(view->GetFirstRecord(), 399);
  // "&Last Page" is disabled while the last record shows.
  EXPECT_FALSE(Update(view, 61253).enabled);
  view->SendMessage(WM_COMMAND, 61252);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  EXPECT_FALSE(Update(view, 61255).enabled);
  EXPECT_TRUE(Update(view, 61253).enabled);
  view->SendMessage(WM_COMMAND, 61254);
  // A page holds 40 records, so one page on from record 0 is record 40, and one page back is 0
  // again.
  EXPECT_EQ(view->GetFirstRecord(), 40);
  view->SendMessage(WM_COMMAND, 61255);
  EXPECT_EQ(view->GetFirstRecord(), 0);
  view->SendMessage(WM_COMMAND, 61253);
  EXPECT_EQ(view->GetFirstRecord(), 399);

  // With a voltage-map cursor tool the line steps go to the tool and the page stays.
  auto* tool = new MapTool;
  view->SetTool(tool);
  view->SetFirstRecord(100, 0.0f);
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0));
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0));
  EXPECT_EQ(view->GetFirstRecord(), 100);
  EXPECT_EQ(tool->steps, 2);
  view->SetTool(nullptr);
}

TEST_F(TraceViewTest, TheThumbShowsWhereItGoesAndMovesOnRelease) {
  MakeProgram();
  ProbeView* view = Open(101);
  ASSERT_NE(view, nullptr);
  CScrollBar* bar = view->GetScrollBarCtrl(SB_HORZ);
  ASSERT_NE(bar, nullptr);
  view->SetFirstRecord(50, 0.0f);
  // The bar runs from 0 to 1000 over the 100 steps between 101 records: record 50 * 1000 / 100 =
  // 500, and position 250 below is record 25.
  EXPECT_EQ(bar->GetScrollPos(), 500);
  const int levels = main->GetStatusLevelCount();
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 250));
  EXPECT_EQ(view->GetFirstRecord(), 50) << "nothing moves while the thumb is dragged";
  // The text is put on a status level of its own, so that removing the level on release brings the
  // earlier text back.
  EXPECT_EQ(main->GetStatusLevelCount(), levels + 1);
  const CString shown = StatusText();
  EXPECT_EQ(shown.Left(6), "Go to ");
  // "Go to " is six characters long; after it comes the time at the first point of record 25.
  EXPECT_EQ(shown.Mid(6), view->GetDspFile()->GetTimeAtPoint(25 * view->GetDspFile()->GetPointsPerRecord()).AsString(1));
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 250));
  EXPECT_EQ(view->GetFirstRecord(), 25);
  EXPECT_EQ(main->GetStatusLevelCount(), levels);
  // A release at 0 right after a track elsewhere is ignored.
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 700));
  // The page stays, but the status level is still removed, so a skipped release must not return
  // before that clean-up.
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  EXPECT_EQ(view->GetFirstRecord(), 25);
  EXPECT_EQ(main->GetStatusLevelCount(), levels);
  // The same message once more, now with no track before it, is taken as a real move to the start.
  view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  EXPECT_EQ(view->GetFirstRecord(), 0);
  doc->OnCloseDocument();
  // One record: always position 0.
  ProbeView* single = Open(1, {}, {}, SignalSpec(), "one.sig");
  ASSERT_NE(single, nullptr);
  // With one record there are no steps between records, so the formula record * 1000 / (records -
  // 1) would divide by zero. The offset inside the record does not move the thumb either.
  single->SetFirstRecord(0, 10.0f);
  EXPECT_EQ(single->GetScrollBarCtrl(SB_HORZ)->GetScrollPos(), 0);
}

// A move to the start of the record the page already starts in (the thumb let go where it was, a page back
// or the left end from inside the first record) changes only the point offset: the page is drawn again from
// there, so that what is shown is what the view's positions say.
TEST_F(TraceViewTest, AMoveWithinTheFirstRecordDrawsThePageAgain) {
  MakeProgram();
  // With 1001 records a thumb position equals its record number, so letting go leads back to
  // exactly the record the page starts in.
  ProbeView* view = Open(1001);
  ASSERT_NE(view, nullptr);
  const struct {
    const char* name;
    int record;
    std::vector<UINT> codes;  // WM_HSCROLL codes with the thumb at the record's position
  } cases[] = {
      {"thumb let go on its own record", 500, {SB_THUMBTRACK, SB_THUMBPOSITION}},
      {"a page back inside record 0", 0, {SB_PAGELEFT}},
      {"the left end from inside record 0", 0, {SB_LEFT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page starts half a record into the record, drawn and shown at the points per record of the
    // window's page.
    Repaint(view);
    // Going by way of the next record makes the second call a real change of record, so the page
    // with its half-record offset of 32 of 64 samples gets drawn.
    view->SetFirstRecord(c.record + 1, 0.0f);
    view->SetFirstRecord(c.record, 32.0f);
    view->UpdateWindow();
    uitest::PumpMessages();
    // These two are the starting point the test needs: an offset that the move can clear, and no
    // redraw pending that could pass for the expected one.
    ASSERT_GT(view->GetPointOffset(), 0);
    ASSERT_FALSE(view->IsRedrawPage());
    const int drawn = view->draws;
    const UINT position = static_cast<UINT>(c.record * 1000 / (1001 - 1));
    for (UINT code : c.codes) view->SendMessage(WM_HSCROLL, MAKEWPARAM(code, position));
    EXPECT_EQ(view->GetFirstRecord(), c.record);
    EXPECT_EQ(view->GetPointOffset(), 0);
    view->UpdateWindow();
    uitest::PumpMessages();
    // Exactly one more drawing: none would leave the old picture standing although the offset is
    // 0, and two would be wasted work.
    EXPECT_EQ(view->draws, drawn + 1) << "the page from the record's start is drawn";
  }
}

// The thumb of the frame's scroll bar dragged with the mouse: it follows the mouse with "Go to" and the
// time it points at in the status bar while the page stays; let go, the page moves there and the text goes.
TEST_F(TraceViewTest, TheThumbDraggedWithTheMouseMovesThePageWhereItIsLetGo) {
  MakeProgram();
  ProbeView* view = Open(101);
  ASSERT_NE(view, nullptr);
  CScrollBar* bar = view->GetScrollBarCtrl(SB_HORZ);
  ASSERT_NE(bar, nullptr);
  uitest::PumpMessages();
  ASSERT_EQ(view->GetFirstRecord(), 0);
  const CString before = StatusText();
  CRect client;
  bar->GetClientRect(&client);
  // The thumb stands right of the left arrow at position 0.
  const CPoint from(GetSystemMetrics(SM_CXHSCROLL) + 4, client.Height() / 2);
  const CPoint to(client.Width() / 2, from.y);
  uitest::MouseDown(bar->m_hWnd, from);
  uitest::MouseMove(bar->m_hWnd, to, MK_LBUTTON);
  uitest::PumpMessages();
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  // Read while the button is still down, since the track position means something only during the
  // drag; it is used below to work out where the page must land.
  ASSERT_TRUE(bar->GetScrollInfo(&info, SIF_POS | SIF_TRACKPOS));
  EXPECT_GT(info.nTrackPos, 250) << "the thumb does not follow the mouse";
  EXPECT_EQ(info.nPos, 0);
  EXPECT_EQ(view->GetFirstRecord(), 0) << "nothing moves while the thumb is dragged";
  EXPECT_EQ(StatusText().Left(6), "Go to ");
  uitest::MouseUp(bar->m_hWnd, to);
  uitest::PumpMessages();
  // Position to record cuts to a whole record: a track position of 487 would give 487 * 100 / 1000
  // = 48.
  EXPECT_EQ(view->GetFirstRecord(), info.nTrackPos * 100 / 1000);
  // After the release the thumb stands at its record's own position, in that example 480, and not
  // where the mouse let it go.
  EXPECT_EQ(bar->GetScrollPos(), view->GetFirstRecord() * 1000 / 100);
  EXPECT_NE(StatusText().Left(6), "Go to ") << "the thumb's text stays";
  EXPECT_NE(StatusText(), before);
}

TEST_F(TraceViewTest, MovesTellTheTrendProgramOnceAndThePanesFollow) {
  // The test's own clock is set before the program is built, so the delays below pass only when
  // the test advances it.
  platform::SetClock(&clock);
  MakeProgram();
  ProbeView* view = Open(400);
  ASSERT_NE(view, nullptr);
  shelltest::LinkTrendPartner(app, instance);
  // Ten moves with 10 ms between them. Each comes before the delayed message is due, so nothing
  // may have been sent by the end of the loop.
  for (int record = 10; record < 20; ++record) {
    view->MoveCursor(record, 0, TRUE, FALSE);
    clock.Advance(10);
    uitest::PumpMessages();
  }
  EXPECT_TRUE(g_viewReceived.empty());
  clock.Advance(100);
  uitest::PumpUntil([] { return !g_viewReceived.empty(); }, 20000);
  // A single message for ten moves, and as the text below shows it carries the last position,
  // record 19.
  ASSERT_EQ(g_viewReceived.size(), 1u);
  CRect client;
  view->GetClientRect(&client);
  // The time sent is not that of the page's left edge but that under the go-to cursor: the start
  // of record 19 plus the points between the edge and the cursor.
  const LONG point = static_cast<LONG>(19.0 * view->GetDspFile()->GetPointsPerRecord() +
                                       view->GetPointsPerPixel() * (client.Width() * view->GetGoToCursorPos()));
  CString expected;
  expected.Format("<REVMOVECURSOR> %f", view->GetDspFile()->GetClockTimeAtPoint(point).GetValue());
  EXPECT_EQ(g_viewReceived[0], expected.GetString());

  // A tool hears of every page change.
  auto* tool = new CountingTool;
  view->SetTool(tool);
  view->MoveCursor(30, 0, FALSE, FALSE);
  EXPECT_EQ(tool->pageChanges, 1);
  view->SetTool(nullptr);

  // An empty client area: nothing moves.
  view->MoveWindow(0, 0, 0, 0);
  view->MoveCursor(50, 0, FALSE, FALSE);
  EXPECT_EQ(view->GetFirstRecord(), 30);
  CTraceFrame* frame = FrameOf(view);
  // Laying out the splitter again gives the view its size back, which the split below needs.
  frame->GetSplitter().RecalcLayout();
  uitest::PumpMessages();

  // Two panes with pane sync: one moves the other, and not back.
  CRect splitClient;
  frame->GetSplitter().GetClientRect(&splitClient);
  ASSERT_TRUE(frame->GetSplitter().SplitColumn(splitClient.Width() / 2));
  uitest::PumpMessages();
  ProbeView* left = ViewAt(frame, 0, 0);
  ProbeView* right = ViewAt(frame, 0, 1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  left->MoveCursor(60, 0, FALSE, FALSE);
  EXPECT_NE(right->GetFirstRecord(), 60) << "without pane sync the other pane stays";
  // The command goes to the right pane but switches the whole frame, so the next move from the
  // left pane is followed too.
  right->SendMessage(WM_COMMAND, 61250);
  EXPECT_TRUE(frame->IsPaneSync());
  left->MoveCursor(80, 0, FALSE, FALSE);
  EXPECT_EQ(right->GetFirstRecord(), 80);
  // Now from the other side. Both must end at 90: the pane that follows must not answer with a
  // move of its own, or the two would keep driving each other.
  right->MoveCursor(90, 0, FALSE, FALSE);
  EXPECT_EQ(left->GetFirstRecord(), 90);
  EXPECT_EQ(right->GetFirstRecord(), 90);
}

TEST_F(TraceViewTest, AnEventDragKeepsItsOutlineAcrossAPageMove) {
  MakeProgram();
  ProbeView* view = Open(400, {filesettest::AnnotationGroup()}, {{0, 6400, 6500, "Ereignis"}});
  ASSERT_NE(view, nullptr);
  SecondsPerPage(view, 10, 1000);
  // Fits the points of a page onto 1000 pixels, so that the distance the outline shifts agrees
  // with the page.
  view->SetPointsPerPixel(view->GetPagePointsForSeconds() / 1000.0);
  CStatusItem* item = doc->GetVSigFile()->GetStatusItemAt(0);
  ASSERT_NE(item, nullptr);
  // The event starts at sample 6400, which is record 100, so it is on the page before and after
  // the move from 90 to 95.
  view->SetFirstRecord(90, 0.0f);
  const CRect start(0, 40, 30, 60);
  view->SetDragMove(item, 6400, 500, start);
  std::vector<std::vector<POINT>> outlines;
  {
    uitest::DrawingRecorder recorder(view->GetSafeHwnd());
    view->MoveCursor(95, 0, FALSE, FALSE);
    // Two XOR outlines in yellow: once at the old place, once at the shifted one.
    for (const auto& record : recorder.Records()) {
      // An outline drawn in XOR mode vanishes when it is drawn again in the same place. The first
      // one therefore wipes the old outline and the second sets the new one, and leaving out
      // either would leave a stray frame or none.
      if (record.kind == platform::ui::DrawRecord::Kind::Polyline && record.state.rop2 == R2_XORPEN) {
        EXPECT_EQ(record.pen.color, RGB(255, 255, 0));
        outlines.push_back(record.points);
      }
    }
  }
  view->EndDrag();
  ASSERT_EQ(outlines.size(), 2u);
  // Five points, the first corner repeated to close the rectangle. It moves sideways with the
  // page; the first outline still starts at the top of `start`, 40.
  EXPECT_EQ(outlines[0].size(), 5u);
  EXPECT_NE(outlines[0][0].x, outlines[1][0].x);
  EXPECT_EQ(outlines[0][0].y, 40);
}

TEST_F(TraceViewTest, GoingToAnEventPutsItUnderTheGoToCursor) {
  MakeProgram();
  ProbeView* view = Open(400, {filesettest::AnnotationGroup()}, {{0, 12800, 12900, "Ereignis"}, {0, 64, 100, "Fr\xFC" "h"}});
  ASSERT_NE(view, nullptr);
  CTraceViewEvDlgInfo* info = doc->GetEventsDlgInfo();
  CDspFile* file = view->GetDspFile();
  CRect client;
  view->GetClientRect(&client);
  const struct {
    LONG sample;
    int first;
  } cases[] = {{12800, static_cast<int>((file->SampleToDisplayPoint(12800) -
                                         view->GetPointsPerPixel() * view->GetGoToCursorPos() * client.Width()) /
                                        file->GetPointsPerRecord())},
               {64, 0}};
  for (const auto& c : cases) {
    // Both rows start from the same place, well away from record 0, so that the second cannot pass
    // without a move.
    view->SetFirstRecord(200, 0.0f);
    info->GoToEvent(c.sample, 0);
    EXPECT_EQ(view->GetFirstRecord(), c.first) << c.sample;
  }
  // Makes sure the first row is a real calculation and was not itself held at record 0.
  EXPECT_GT(cases[0].first, 0);
}

}  // namespace
