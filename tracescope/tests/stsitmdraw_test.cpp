// The status-item drawer over a trace view of the tests: which drawing each group type gets under the view's
// show flags, the markers, sections, detection ticks, clock bars, stage epochs and spans as the recording
// back end receives them (device coordinates, pens, brushes, fonts), the tips they leave, the failed
// preconditions, a printed page and the picture of a page with one of each.
#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "tracescope/groups/durationtext.h"
#include "tracescope/groups/stsitmdrawstd.h"
#include "tracescope/traceview/tracevwprint.h"
#include "traceviewtest.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using platform::ui::DrawRecord;
using platform::ui::RecordingBackend;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;
using workbenchtest::ReportedAssertions;

// The groups and events that the helpers build carry this colour unless a test gives another, so a
// pen or brush in it marks a drawing as the event's own.
constexpr COLORREF kEventColour = RGB(200, 30, 30);
// The channel type of a group that belongs to no single channel. The span test pairs it with an
// empty channel name, while a type of 0 goes with the name of one channel.
constexpr UINT kOnAll = static_cast<UINT>(-1);

// No sample values are given, only labels, a type and 256 samples a second. The tests count 64
// samples to a record of this signal, so four records make a second.
SignalSpec FourFlatChannels() {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}, {"E4", 1, 256}};
  return signal;
}

using Points = std::vector<std::pair<int, int>>;
// Turns the points into pairs, which compare as whole sequences and so check the number, order and
// place of the corners in one expectation.
Points Pts(const DrawRecord& record) {
  Points points;
  for (const POINT& p : record.points) points.emplace_back(p.x, p.y);
  return points;
}

// The drawings by hand, for the preconditions that the dispatch by type never meets.
class ExposedDrawer : public CStsItmDrawStd {
 public:
  using CStsItmDrawStd::DrawSection;
  using CStsItmDrawStd::DrawTimedBar;
};

// A view of another kind than the trace view.
class NotATraceView : public CView {
 public:
  // CView leaves this pure virtual, so the class needs a body to be instantiated. The drawer is
  // expected to turn this view down before it draws anything.
  void OnDraw(CDC*) override {}
};

// The tip under a point of the page, as the view finds it when the pointer rests there.
struct PageTip {
  // A marker with a label leaves two rectangles, the label first and the marker's line second. A
  // marker without a label leaves one.
  UINT rects = 0;
  CRect first, second;
  std::string text;
  const CStatusItem* item = nullptr;
};

// Holds one open view, the events drawn on it and the helpers that read back what was drawn. A
// test opens a page, sets the show flags and bands, attaches a listing context, draws one item and
// then checks the records and the tip list. The records are in device pixels and the tips in page
// units, so the two differ across as soon as a pixel holds more than one display point.
class StsItmDraw : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    MakeProgram();
  }
  // Empties the tips first, because they keep pointers to events that the fixture owns. The view
  // is null when a test could not open its page, hence the check.
  void TearDown() override {
    if (view) {
      view->GetAnnTipList().RemoveAll();
      view->GetAnnTipList().ClearCurrent();
    }
    // Tests switch these two settings. They go back to 0 and 1 before the base class takes the
    // program down.
    app.GetAppCfg().SetHorizontalAnnotation(0);
    app.GetAppCfg().SetDisplayDetectionsOn(1);
    TraceViewTest::TearDown();
  }

  // The recording open in a view of 400 x 300 pixels whose page starts at record `first`, ppp display
  // points a pixel with 8 points a record (a sample of 64 at record r lies at page x 8r - 8 first).
  ProbeView* OpenPage(LONG records = 400, const SignalSpec& signal = FourFlatChannels(), const char* name = "rec.sig") {
    view = Open(records, {}, {}, signal, name);
    if (!view) return nullptr;
    // The window gets its size and handles its messages before the layout is computed. Page comes
    // last, so that its values stand over whatever the layout put in the same fields.
    view->MoveWindow(0, 0, 400, 300);
    uitest::PumpMessages();
    view->RecalcLayout();
    Page(1.0);
    return view;
  }
  // Writes the page state straight into the view, so that expected coordinates can be worked out
  // by hand. With 8 points for a record of 64 samples, sample 1280 is display point 160. It lies
  // at page x 160 when the page starts at record 0, at -80 when it starts at record 30, and at
  // pixel 80 with two points a pixel.
  void Page(double ppp, int first = 0) {
    view->SetShowAllData(FALSE);
    view->SetTimeScale(FALSE, 10, 10);
    view->SetRecordsPerPage(40);
    view->GetDspFile()->SetPointsPerRecord(8);
    view->Info().m_nFirstRecord = first;
    view->SetPointOffsetRaw(0);
    view->SetPointsPerPixel(ppp);
    // The page is set to the window's nominal 400 by 300, so the expected edges do not depend on
    // borders or bars around the traces.
    view->Info().m_rcPage = CRect(0, 0, 400, 300);
  }
  CVSigFile* FileSet() const { return view->GetDspFile()->GetVSigFile(); }
  // Finds the first group with the sleep stage id, or null when the recording has none. The cast
  // is needed because the file set hands out const groups, while an event is built with a
  // changeable one.
  CStatusGroup* StageGroupOf() const {
    for (UINT g = 0; g < FileSet()->GetNumGroups(); ++g)
      if (FileSet()->GetGroupAt(g)->GetGroupID() == StsGroupId::kSleepStages)
        return const_cast<CStatusGroup*>(FileSet()->GetGroupAt(g));
    return nullptr;
  }
  CVerticalLayout* Layout() const { return view->GetVerticalLayout(); }
  // The line height of the view's page font. It is also the length of a marker's stem on a row and
  // the step from letter to letter in a vertical label, so most expected label edges derive from
  // it.
  int TextHeight() const { return view->Info().m_tmFont1.tmHeight; }

  // Groups and events of the test (kept until the view is gone).
  CStatusGroup* Group(UINT type, UINT extent = 0, UINT channelType = kOnAll, const char* channel = "",
                      const char* id = StsGroupId::kUserDefined, const char* name = "Gruppe") {
    // Each group sits in its own allocation, so the pointer returned stays valid while the vector
    // grows. The group is not added to the recording, which is enough for every type but the
    // sections.
    groups.push_back(std::make_unique<CStatusGroup>(id, name, "", type, 0, extent, channelType, channel, kEventColour,
                                                    7, 1, 0));
    return groups.back().get();
  }
  CStatusItem* Item(CStatusGroup* group, LONG begin, LONG end, const char* name = "", const char* channel = "",
                    const char* comments = "", COLORREF colour = kEventColour) {
    // A deque leaves earlier elements where they are when it grows at the end. The drawer, the
    // tips and the selection all hold events by address, so a vector would break them. The times
    // are derived from the samples, which keeps durations and positions in step.
    items.emplace_back(group, begin, filesettest::TimeOf(begin), end, filesettest::TimeOf(end), channel, name, comments,
                       colour, 1);
    return &items.back();
  }
  // A group added to the recording, which owns it.
  CStatusGroup* RecordingGroup(UINT type, UINT extent, const char* id, const char* name, UINT visibility = 1) {
    // A visibility of 0 hides the group, which then takes no band among the shown section groups.
    auto* group = new CStatusGroup(id, name, "", type, 0, extent, kOnAll, "", kEventColour, 7, visibility, 0);
    FileSet()->AddGroup(group);
    return group;
  }

  // A context that lists what is drawn, one unit a pixel down and ppp units a pixel across, like the page.
  static std::shared_ptr<RecordingBackend> Listing(CDC& dc, double ppp = 1.0, bool printing = false, int bits = 32) {
    // Attaches a recording back end in place of a device. The printing flag is set in two places,
    // the device's technology and the context's own member, so that code asking either one gets
    // the same answer.
    auto backend = std::make_shared<RecordingBackend>();
    platform::ui::DeviceCaps caps;
    caps.width = 4000;
    caps.height = 1000;
    caps.bitsPixel = bits;
    if (printing) caps.technology = DT_RASPRINTER;
    dc.AttachBackend(backend, caps);
    dc.m_bPrinting = printing;
    dc.SetMapMode(MM_ANISOTROPIC);
    // The window is ppp times as wide as the viewport and equally high. With ppp 2, 800 units map
    // to 400 pixels and x 160 becomes 80, while y values stay as they are.
    dc.SetWindowExt(static_cast<int>(400 * ppp), 300);
    dc.SetViewportExt(400, 300);
    return backend;
  }
  // A listing context for the next drawing: the tip list emptied and, for a printing context, the whole
  // page the piece being printed.
  std::shared_ptr<RecordingBackend> Fresh(CDC& dc, double ppp = 1.0, bool printing = false) {
    // While printing, the drawer leaves out markers outside the print clip. This one is far wider
    // than the page, so nothing is lost unless a test narrows it.
    view->SetPrintClip(CRect(0, 0, 2000, 300));
    view->GetAnnTipList().RemoveAll();
    return Listing(dc, ppp, printing);
  }
  // Every drawing gets a new drawer, so nothing can pass from one event to the next except through
  // the view and its tip list. The order number ends up in the tip entry, where HasTipOrdered
  // looks for it.
  void Draw(const CStatusItem* item, CDC& dc, LONG order = 1) {
    CStsItmDrawStd drawer;
    drawer.Draw(item, &dc, view, order, -10, -1, -1);
  }
  bool TipAt(CPoint point, PageTip* tip) {
    CAnnTipList& tips = view->GetAnnTipList();
    int newTip = 0;
    UINT part = 0;
    // The hit test makes the entry it finds the current one, and the getters below read that
    // entry, so they must follow it. On a miss the caller's tip stays as it was.
    if (!tips.HitTest(point, 0, 1.0, newTip, part)) return false;
    tip->rects = tips.GetRectNumber();
    tip->first = tips.GetCurrentRect();
    tip->second = tips.GetCurrentRect2();
    tip->text = tips.GetCurrentTipText();
    tip->item = tips.GetCurrentEvent();
    return true;
  }
  // Whether the tip list holds an entry of that order number and first rectangle: an entry added with both
  // replaces that one's texts, which the tip then shows.
  bool HasTipOrdered(long order, const CRect& first) {
    // The probe is added with a null event. If an entry with this order and rectangle existed, it
    // takes the probe's text but keeps its event. If not, the probe itself is found and its event
    // is null, which gives false. Since the entry's text is overwritten, tests must check the
    // tip's text before calling this.
    view->GetAnnTipList().Add(1, first, first, "Probe", "", "", order, nullptr);
    PageTip tip;
    const bool found = TipAt(first.CenterPoint(), &tip) && tip.text == "Probe" && tip.item != nullptr;
    return found;
  }
  // A band that is switched off stays at 0 to 0, which Kinds treats as empty.
  struct Bands {
    int tracesTop = 0, tracesBottom = 0, sectionsTop = 0, sectionsBottom = 0, stagesTop = 0, stagesBottom = 0;
  };
  Bands BandsNow() const {
    UINT a = 0, b = 0;
    Bands bands;
    Layout()->GetTracesBand(a, b);
    bands.tracesTop = static_cast<int>(a);
    bands.tracesBottom = static_cast<int>(b);
    // Reset before each getter, so that a getter that leaves its arguments alone yields an empty
    // band and not the limits of the band before.
    a = b = 0;
    Layout()->GetSectionsBand(a, b);
    bands.sectionsTop = static_cast<int>(a);
    bands.sectionsBottom = static_cast<int>(b);
    a = b = 0;
    Layout()->GetSleepStagesBand(a, b);
    bands.stagesTop = static_cast<int>(a);
    bands.stagesBottom = static_cast<int>(b);
    return bands;
  }
  // What was drawn, named by kind and place: "line" (a marker across the traces), "stem" (a marker on a
  // row), "tick" (in the sections band), "section", "stage", "clock" (the bar at the page bottom) and
  // "span" (a rectangle); in alphabetical order, each once.
  std::string Kinds(const RecordingBackend& backend) const {
    // Classifies by pen width, brush and position only, so it must run while the layout is still
    // the one that the drawing used. Records that match no kind, such as label texts, are passed
    // over.
    const Bands b = BandsNow();
    const int bottom = view->Info().m_rcPage.bottom;
    // Half open, and false for an empty band, so a drawing at y 0 is not counted into a band that
    // is off.
    const auto in = [](int y, int top, int end) { return top < end && y >= top && y < end; };
    std::set<std::string> kinds;
    for (const DrawRecord& r : backend.Records()) {
      // Tested first because one rectangle leaves both an outline and a fill record, and neither
      // may be taken for another kind.
      if (r.op == "Rectangle") {
        kinds.insert("span");
      } else if (r.kind == DrawRecord::Kind::Polyline && r.pen.width == 3 && !r.points.empty()) {
        // The markers and ticks are three device pixels wide on the screen. The sections band is
        // tried first. Then a line from just below the traces' top to the page bottom counts as
        // one across the traces, and what remains is a marker on a row.
        const int y = r.points.front().y;
        if (in(y, b.sectionsTop, b.sectionsBottom))
          kinds.insert("tick");
        else if (y == b.tracesTop + 1 && r.points.back().y == bottom)
          kinds.insert("line");
        else
          kinds.insert("stem");
      } else if (r.kind == DrawRecord::Kind::FillRect && r.brush.color != RGB(0, 0, 0)) {
        // Black fills were left out above, since the frames of labels and the bar over the stages
        // are drawn as black fills. The clock bar is known by its top edge, four pixels above the
        // page bottom.
        if (in(r.rect.top, b.sectionsTop, b.sectionsBottom))
          kinds.insert("section");
        else if (in(r.rect.top, b.stagesTop, b.stagesBottom))
          kinds.insert("stage");
        else if (r.rect.top == bottom - 4)
          kinds.insert("clock");
      }
    }
    // The set has already sorted the names and dropped repeats, so a case can state its result as
    // one string, for example "line tick".
    std::string out;
    for (const std::string& k : kinds) out += (out.empty() ? "" : " ") + k;
    return out;
  }
  // The pointers lead into the back end's own list. They hold only until the back end is cleared
  // or draws again.
  static std::vector<const DrawRecord*> Of(const RecordingBackend& backend, DrawRecord::Kind kind) {
    std::vector<const DrawRecord*> found;
    for (const DrawRecord& r : backend.Records())
      if (r.kind == kind) found.push_back(&r);
    return found;
  }
  static std::vector<std::string> Texts(const RecordingBackend& backend) {
    std::vector<std::string> texts;
    for (const DrawRecord* r : Of(backend, DrawRecord::Kind::Text)) texts.push_back(r->text);
    return texts;
  }

  // Null until a page is open, and null again while the stage test changes documents.
  ProbeView* view = nullptr;
  std::vector<std::unique_ptr<CStatusGroup>> groups;
  // Declared after the groups, so it is destroyed before them. Each event was built with a pointer
  // to its group.
  std::deque<CStatusItem> items;
};

// ---- Dispatch ---------------------------------------------------------------------------------------------

TEST_F(StsItmDraw, EachGroupTypeDrawsWhatTheViewShows) {
  ASSERT_NE(OpenPage(), nullptr);
  CDspFile* file = view->GetDspFile();
  const CString second = file->GetMontage()->GetLabel(1);
  // The section group has to belong to the recording, because the drawer looks up its band there
  // and reports a failed precondition for a group it does not find.
  CStatusGroup* sections = RecordingGroup(1, 1, "0C1D2E3F-4A5B-4C6D-8E7F-101112131415", "Abschnitte");
  Layout()->SetSectionsOn(1);
  Layout()->SetSleepStagesOn(1);
  // This group is not in the recording. Its id alone makes type 4 draw a stage, as the case of
  // another type 4 group shows by drawing nothing.
  CStatusGroup* stages = Group(4, 0, kOnAll, "", StsGroupId::kSleepStages);
  stages->AddProperty("Stage", "");
  // 4 s from page x 80; the clock bar begins inside a record, so that no tick of it falls on the page.
  const LONG begin = 10 * 64, end = begin + 4 * 256;
  // Each row gives the group, the event's channel, the four switches and the kinds expected. The
  // rows fix these rules: type 0 ignores the switches, type 2 draws a marker for the events switch
  // and a tick for the sections switch, and the detections switch removes only the marker of a
  // spike group. The spike group's id is compared with case, so the row with a capital D keeps its
  // marker.
  const struct Case {
    const char* name;
    CStatusGroup* group;
    const char* channel;
    BOOL events, sections, stages, detections;
    LONG begin;
    const char* kinds;
  } cases[] = {
      {"type 0 with every flag off", Group(0), "", FALSE, FALSE, FALSE, TRUE, begin, "line"},
      {"type 1, sections off", sections, "", TRUE, FALSE, TRUE, TRUE, begin, ""},
      {"type 1, sections on", sections, "", FALSE, TRUE, FALSE, TRUE, begin, "section"},
      {"type 2, sections only", Group(2), "", FALSE, TRUE, FALSE, TRUE, begin, "tick"},
      {"type 2, events only", Group(2), "", TRUE, FALSE, FALSE, TRUE, begin, "line"},
      {"type 2, both", Group(2), "", TRUE, TRUE, FALSE, TRUE, begin, "line tick"},
      {"a spike group without detections on the traces", Group(2, 0, kOnAll, "", "4CE7D8DD-845C-408d-B953-08FE5A711304"),
       "", TRUE, TRUE, FALSE, FALSE, begin, "tick"},
      {"the spike group with them", Group(2, 0, kOnAll, "", "4CE7D8DD-845C-408d-B953-08FE5A711304"), "", TRUE, TRUE,
       FALSE, TRUE, begin, "line tick"},
      {"another case is not a spike group", Group(2, 0, kOnAll, "", "4CE7D8DD-845C-408D-B953-08FE5A711304"), "", TRUE,
       TRUE, FALSE, FALSE, begin, "line tick"},
      {"type 2 on a channel the montage lacks", Group(2, 0, 0, "X9"), "X9", TRUE, TRUE, FALSE, TRUE, begin, "tick"},
      {"type 2 on a shown channel", Group(2, 0, 0, second), second, TRUE, TRUE, FALSE, TRUE, begin, "stem tick"},
      {"type 3 with a duration", Group(3, 1), "", TRUE, FALSE, FALSE, TRUE, begin, "span"},
      {"type 3 with a duration, events off", Group(3, 1), "", FALSE, TRUE, TRUE, TRUE, begin, ""},
      {"type 3 points", Group(3, 0), "", TRUE, FALSE, FALSE, TRUE, begin, "line"},
      {"type 4, the stage group", stages, "", FALSE, FALSE, TRUE, TRUE, begin, "stage"},
      {"type 4, stages off", stages, "", TRUE, TRUE, FALSE, TRUE, begin, ""},
      {"type 4 of another group", Group(4), "", TRUE, FALSE, TRUE, TRUE, begin, ""},
      {"type 5", Group(5, 1), "", TRUE, FALSE, FALSE, TRUE, begin + 32, "clock"},
      {"type 5, events off", Group(5, 1), "", FALSE, TRUE, TRUE, TRUE, begin + 32, ""},
      {"type 6", Group(6), "", TRUE, TRUE, TRUE, TRUE, begin, ""},
  };
  // All switches are set again for every case, so the order of the rows does not matter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetDisplayEvents(c.events);
    view->SetDisplaySections(c.sections);
    view->SetDisplayStages(c.stages);
    app.GetAppCfg().SetDisplayDetectionsOn(c.detections);
    CStatusItem* item = Item(c.group, c.begin, end, "", c.channel);
    // Only the stage group declares this property, so only its event is given a value.
    if (c.group == stages) item->SetPropertyValueAt("Stage", "2");
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc);
    EXPECT_EQ(Kinds(*backend), c.kinds);
  }
  // A detection on a hidden channel draws its tick only.
  file->ShowChannel(1, 0);
  // The same event on this channel gave "stem tick" while the channel was shown. Both switches are
  // on here, so the missing stem can only come from hiding the channel.
  view->SetDisplayEvents(TRUE);
  view->SetDisplaySections(TRUE);
  CDC dc;
  auto backend = Listing(dc);
  Draw(Item(Group(2, 0, 0, second), begin, end, "", second), dc);
  EXPECT_EQ(Kinds(*backend), "tick");
  // No drawing failed a precondition (its report is a dialog).
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// ---- Markers -------------------------------------------------------------------------------------------------

TEST_F(StsItmDraw, AnEventWithoutChannelIsALineAcrossTheTracesOfDevicePixels) {
  ASSERT_NE(OpenPage(), nullptr);
  // Two display points a pixel: page x 160 is pixel 80.
  Page(2.0);
  const Bands b = BandsNow();
  const int bottom = view->Info().m_rcPage.bottom;
  // Sample 1280 is display point 160, hence pixel 80 at two points a pixel.
  CStatusItem* item = Item(Group(0), 20 * 64, 20 * 64);
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "printing" : "screen");
    CDC dc;
    // The tip list is emptied for each pass, so the tip found below comes from this drawing.
    auto backend = Fresh(dc, 2.0, printing);
    Draw(item, dc, 5);
    const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Pts(*lines[0]), (Points{{80, b.tracesTop + 1}, {80, bottom}}));
    // The width is in device pixels and does not follow the page scale: 3 on the screen and 16 on
    // a printer, with the same end points.
    EXPECT_EQ(lines[0]->pen.width, printing ? 16 : 3);
    EXPECT_EQ(lines[0]->pen.color, kEventColour);
    EXPECT_TRUE(Of(*backend, DrawRecord::Kind::Text).empty());
    PageTip tip;
    ASSERT_TRUE(TipAt(CPoint(160, (b.tracesTop + bottom) / 2), &tip));
    EXPECT_EQ(tip.rects, 1u);
    // The tip is in page units: one unit to each side of x 160, and ending two units above the
    // page bottom. It is the same for screen and printer, although the printed line is wider.
    EXPECT_EQ(tip.first, CRect(159, b.tracesTop + 1, 161, bottom - 2));
    EXPECT_EQ(tip.item, item);
    EXPECT_TRUE(HasTipOrdered(5, tip.first));
  }
  {
    SCOPED_TRACE("while printing, off the piece");
    // The clip ends at 160, exactly where the marker stands. Its right edge is exclusive, so the
    // marker belongs to the next piece and leaves no record here.
    view->SetPrintClip(CRect(0, 0, 160, 300));
    CDC dc;
    auto backend = Listing(dc, 2.0, true);
    Draw(Item(Group(0), 20 * 64, 20 * 64), dc);
    EXPECT_TRUE(backend->Records().empty());
  }
  {
    SCOPED_TRACE("left of the page");
    view->GetAnnTipList().RemoveAll();
    // The page now starts at record 30, which puts the marker at 160 - 240 = -80. Such an event
    // must leave neither a drawing nor a tip.
    Page(2.0, 30);
    CDC dc;
    auto backend = Listing(dc, 2.0);
    Draw(item, dc);
    EXPECT_TRUE(backend->Records().empty());
    PageTip tip;
    EXPECT_FALSE(TipAt(CPoint(0, (b.tracesTop + bottom) / 2), &tip));
  }
}

TEST_F(StsItmDraw, AVerticalLabelIsFortyPixelsWideAndStopsAtTheTracesBottom) {
  ASSERT_NE(OpenPage(), nullptr);
  Page(2.0);
  const Bands b = BandsNow();
  const int th = TextHeight();
  const int bottom = view->Info().m_rcPage.bottom;
  // The label starts a tenth of the traces band's height below its top.
  const int labelTop = b.tracesTop + (b.tracesBottom - b.tracesTop) / 10;
  // As many letters as there are whole lines between the label's top and the band's bottom, and
  // three more, so the name overruns the band at any font height.
  const CString longName('N', (b.tracesBottom - labelTop) / th + 3);
  const struct Case {
    const char* name;
    bool printing;
    const char* event;
    const char* comments;
    // At two units a pixel, 80 is 40 pixels on the screen and 320 is 160 pixels on paper.
    LONG width;  // page units
  } cases[] = {
      {"a short name on the screen", false, "Apnoe", "", 80},
      {"a name longer than the traces band, with comments", false, longName, "Notiz", 80},
      {"printing", true, "Apnoe", "", 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStatusItem* item = Item(Group(3), 40 * 64, 40 * 64, c.event, "", c.comments);
    CDC dc;
    auto backend = Fresh(dc, 2.0, c.printing);
    Draw(item, dc);
    const int letters = CString(c.event).GetLength();
    // The label is centred on page x 320 and gets one unit more on the right. On the screen that
    // gives 280 to 361, in print 160 to 481. The left edge may not go below 0 and the bottom may
    // not pass the traces band.
    const CRect label(std::max<LONG>(0, 320 - c.width / 2), labelTop, 320 + c.width - c.width / 2 + 1,
                      std::min(b.tracesBottom, labelTop + letters * th));
    PageTip tip;
    ASSERT_TRUE(TipAt(CPoint(320, labelTop + 1), &tip));
    EXPECT_EQ(tip.rects, 2u);
    EXPECT_EQ(tip.first, label);
    EXPECT_EQ(tip.second, CRect(319, b.tracesTop + 1, 321, bottom - 2));
    // The label's fill, then one letter a line downward, the last below the label when it is cut.
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    ASSERT_FALSE(fills.empty());
    // The expected rectangle goes through the same mapping as the drawing, since the fill was
    // recorded in device pixels while the label was computed in page units.
    CRect device = label;
    dc.LPtoDP(&device);
    EXPECT_EQ(CRect(fills[0]->rect), device);
    EXPECT_EQ(fills[0]->brush.color, kEventColour);
    const auto texts = Of(*backend, DrawRecord::Kind::Text);
    ASSERT_EQ(static_cast<int>(texts.size()), letters);
    EXPECT_EQ(texts[1]->points[0].y - texts[0]->points[0].y, th);
    // The fill is cut at the band's bottom but the letters are not: all of them are written. The
    // last one therefore lies at or below the bottom exactly when the name is too long for the
    // band.
    EXPECT_EQ(texts.back()->points[0].y >= b.tracesBottom, letters * th > b.tracesBottom - labelTop);
    // With comments, an outline one pixel inside the label.
    const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
    // Looks for a black line one pixel wide that starts at the label's inner corner. The marker's
    // own line cannot match, as it is wider and in the event's colour.
    const bool outlined = std::any_of(lines.begin(), lines.end(), [&](const DrawRecord* r) {
      POINT corner{label.left + 1, label.top + 1};
      dc.LPtoDP(&corner);
      return r->pen.width == 1 && r->pen.color == RGB(0, 0, 0) && r->points.front().x == corner.x &&
             r->points.front().y == corner.y;
    });
    EXPECT_EQ(outlined, *c.comments != '\0');
  }
}

TEST_F(StsItmDraw, AHorizontalLabelIsCutToAQuarterOfTheScreenOnlyOnTheScreen) {
  ASSERT_NE(OpenPage(), nullptr);
  Page(2.0);
  // The limit is taken in pixels and then converted to page units, so the quarter of 400 allows
  // 200 units at two units a pixel.
  platform::ui::SetSystemMetric(SM_CXSCREEN, 400);  // a quarter: 100 pixels, 200 page units
  app.GetAppCfg().SetHorizontalAnnotation(1);
  // The band has to be on as well as the setting. With the setting alone the drawer reports a
  // failed precondition.
  Layout()->SetHorizAnnotOn(1, static_cast<UINT>(TextHeight() + 2));
  UINT annotTop = 0, annotBottom = 0;
  ASSERT_TRUE(Layout()->GetHorizAnnotBand(annotTop, annotBottom));
  const int top = static_cast<int>(annotTop);
  const CString name = "Hyperventilation beginnt mit tiefem Atmen";
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "printing" : "screen");
    CDC dc;
    auto backend = Fresh(dc, 2.0, printing);
    Draw(Item(Group(3), 40 * 64, 40 * 64, name, "", "Notiz"), dc);
    const auto texts = Of(*backend, DrawRecord::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    const std::string shown = texts[0]->text;
    // The same font measured here as the drawer measures it.
    CDC measure;
    // The measuring context has the same mapping as the drawing one. Text widths come back in page
    // units, so another scale would give other numbers.
    Listing(measure, 2.0, printing);
    CFont arial;
    arial.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, 0, "Arial");
    // On paper the label is written in the view's page font, on the screen in Arial 15 high.
    measure.SelectObject(printing ? &view->Info().m_font1 : &arial);
    TEXTMETRIC tm{};
    measure.GetTextMetrics(&tm);
    const LONG width = measure.GetTextExtent(name).cx;
    // Without this the name would fit, and the test would pass without any shortening having
    // happened.
    ASSERT_GT(width, 200) << "the name is wider than a quarter of the screen";
    CRect label;
    if (printing) {
      EXPECT_EQ(shown, std::string(name));
      // In print the label takes the name's full width with two units to spare on each side,
      // starting from the marker at 320.
      label = CRect(318, top - 1, 320 + width + 2, top + tm.tmHeight);
    } else {
      ASSERT_GT(shown.size(), 5u);
      // The last five characters are the mark "(...)" that stands for the part cut off. What comes
      // before it must be the beginning of the name.
      const std::string prefix = shown.substr(0, shown.size() - 5);
      EXPECT_EQ(shown.substr(prefix.size()), "(...)");
      EXPECT_EQ(std::string(name).rfind(prefix, 0), 0u);
      // The longest prefix whose shortened form still fits.
      EXPECT_LE(measure.GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx, 200);
      // One letter more together with the mark must be too wide, which proves that the name was
      // not cut shorter than needed.
      const CString longer = name.Left(static_cast<int>(prefix.size()) + 1) + "(...)";
      EXPECT_GT(measure.GetTextExtent(longer).cx, 200);
      EXPECT_EQ(texts[0]->font.faceName, "Arial");
      EXPECT_EQ(tm.tmHeight, 15);
      // A shortened label takes the whole limit of 200 units and not the width of its text: 318 to
      // 522.
      label = CRect(318, top - 1, 320 + 200 + 2, top + 15);
    }
    EXPECT_EQ(CPoint(texts[0]->points[0]), CPoint(160, top - 1));
    PageTip tip;
    ASSERT_TRUE(TipAt(CPoint(330, top + 2), &tip));
    EXPECT_EQ(tip.first, label);
    // The tip carries the complete name even where the label shows only its beginning.
    EXPECT_EQ(tip.text, std::string(name) + "\nNotiz");
    // The comments frame the label.
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    CRect device = label;
    dc.LPtoDP(&device);
    // The frame arrives as black fills along the label's edges, so one that starts in the label's
    // upper left corner is enough to recognise it.
    const bool framed = std::any_of(fills.begin(), fills.end(), [&](const DrawRecord* r) {
      return r->brush.color == RGB(0, 0, 0) && r->rect.left == device.left && r->rect.top == device.top;
    });
    EXPECT_TRUE(framed);
  }
}

// A marker on a row normally rises from the trace. It is turned downward when its stem of one text
// height and its label of one text height a letter would not fit between the trace and the top of
// the traces band.
TEST_F(StsItmDraw, AMarkerOnARowPointsDownNearTheTopAndUpElsewhere) {
  ASSERT_NE(OpenPage(), nullptr);
  CDspFile* file = view->GetDspFile();
  const Bands b = BandsNow();
  const int th = TextHeight();
  const struct Case {
    const char* name;
    int row;
    const char* event;
    bool down;
  } cases[] = {
      {"the first row, a name of three letters", 0, "Abc", true},
      {"the last row, one letter", 3, "A", false},
      {"the last row, unnamed", 3, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->GetAnnTipList().RemoveAll();
    // Events name their channel by label, while a row is a place on the page, so the row is first
    // translated to its channel and then to the label.
    const CString channel = file->GetMontage()->GetLabel(static_cast<UINT>(file->GetRowChannel(c.row)));
    CStatusItem* item = Item(Group(3), 24 * 64, 24 * 64, c.event, channel);
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc);
    // The height is taken from the trace at the event's own sample, since the marker starts on the
    // curve.
    const int y = view->GetTraceY(file->SampleToDisplayPoint(24 * 64), c.row);
    ASSERT_GE(y, b.tracesTop);
    const int h = CString(c.event).GetLength() * th;
    // Confirms that the layout really gives the direction that the case claims. For "Abc" the
    // space needed above the trace is four text heights, for an unnamed event just one.
    ASSERT_EQ(y - th - h < b.tracesTop, c.down);
    const int end = c.down ? y + th : y - th;
    const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Pts(*lines[0]), (Points{{192, y}, {192, end}}));
    EXPECT_EQ(lines[0]->pen.width, 3);
    PageTip tip;
    // Pointing down, the label hangs from the stem's end. Pointing up, it stands on the stem's
    // end, so its top is its whole height further up.
    const int labelTop = c.down ? end : end - h;
    if (*c.event) {
      ASSERT_TRUE(TipAt(CPoint(192, labelTop + 1), &tip));
      EXPECT_EQ(tip.rects, 2u);
      EXPECT_EQ(tip.second, CRect(191, y, 193, end));
      // Forty units around page x 192 at one unit a pixel. Unlike the label across the traces, it
      // has no extra unit on the right.
      EXPECT_EQ(tip.first, CRect(172, labelTop, 212, labelTop + h));
      const auto texts = Of(*backend, DrawRecord::Kind::Text);
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0]->points[0].y, labelTop);
    } else {
      // The tip list turns an upward rectangle over and gives it two more rows.
      ASSERT_TRUE(TipAt(CPoint(192, (y + end) / 2), &tip));
      EXPECT_EQ(tip.rects, 1u);
      EXPECT_EQ(tip.first, CRect(191, end, 193, y + 2));
    }
  }
}

TEST_F(StsItmDraw, ASelectedEventIsHatchedInItsColour) {
  ASSERT_NE(OpenPage(), nullptr);
  CDspFile* file = view->GetDspFile();
  const CString channel = file->GetMontage()->GetLabel(static_cast<UINT>(file->GetRowChannel(3)));
  const struct Case {
    const char* name;
    const char* channel;
    // The pen's hatch depends on the kind of marker, while the label's fill has the same hatch in
    // both cases.
    int penHatch;
  } cases[] = {{"across the traces", "", HS_DIAGCROSS}, {"on a row", channel, HS_FDIAGONAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStatusItem* item = Item(Group(3), 24 * 64, 24 * 64, "Marke", c.channel);
    // The selection is kept by the file set and not by the event, so it is set there before the
    // drawing.
    FileSet()->AddSelectedItem(item);
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc);
    const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
    ASSERT_FALSE(lines.empty());
    // Only a geometric pen can take its pattern from a brush. That is how the line gets its hatch
    // while keeping its width of 3.
    EXPECT_TRUE(lines[0]->pen.geometric);
    EXPECT_EQ(lines[0]->pen.width, 3);
    EXPECT_EQ(lines[0]->pen.brush.style, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lines[0]->pen.brush.hatch, c.penHatch);
    EXPECT_EQ(lines[0]->pen.brush.color, kEventColour);
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0]->brush.style, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(fills[0]->brush.hatch, HS_FDIAGONAL);
    EXPECT_EQ(fills[0]->brush.color, kEventColour);
  }
}

// ---- Sections, detection ticks and the clock bar -----------------------------------------------------------

TEST_F(StsItmDraw, SectionBarsLieInTheBandOfTheirShownGroupWithTipsWhileSectionsAreEdited) {
  // Bands are numbered over the shown section groups only. The hidden group in the middle takes
  // none, so the third group lies in band 1.
  ASSERT_NE(OpenPage(), nullptr);
  CStatusGroup* first = RecordingGroup(1, 1, "11111111-4A5B-4C6D-8E7F-101112131415", "Erste");
  RecordingGroup(1, 1, "22222222-4A5B-4C6D-8E7F-101112131415", "Verborgen", 0);
  CStatusGroup* third = RecordingGroup(1, 1, "33333333-4A5B-4C6D-8E7F-101112131415", "Dritte");
  view->SetDisplaySections(TRUE);
  Layout()->SetSectionsOn(1);
  ASSERT_EQ(view->GetNumSections(), 2u) << "the shown section groups";
  const struct Case {
    CStatusGroup* group;
    UINT band;
  } cases[] = {{first, 0}, {third, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group->GetGroupName().GetString());
    UINT top = 0, bottom = 0;
    ASSERT_TRUE(Layout()->GetSectionBandAt(c.band, top, bottom));
    // From 10 s before the page (drawn from its start) to 5 s into it.
    CStatusItem* item = Item(c.group, 0, 60 * 64 - 1, "", "", "Notiz");
    // The page starts 10 s into the recording. The section begins at sample 0, so its bar is cut
    // to page x 0, and it ends at 479 - 320 = 159.
    view->Info().m_nFirstRecord = 40;
    view->GetAnnTipList().RemoveAll();
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc);
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    const CRect bar(0, static_cast<int>(top), view->PointToPagePoint(view->GetDspFile()->SampleToDisplayPoint(60 * 64 - 1)),
                    static_cast<int>(bottom));
    EXPECT_EQ(CRect(fills[0]->rect), bar);
    EXPECT_EQ(fills[0]->brush.color, kEventColour);
    PageTip tip;
    EXPECT_FALSE(TipAt(bar.CenterPoint(), &tip)) << "no tip while the sections are not edited";
    // "Edit &Sections" on: the tip names the group and the duration, after every event's tip.
    // The view owns the tool until it is taken back below.
    auto* tool = new traceviewtest::CountingTool;
    // The tool in this place is what marks the sections as being edited. The view does nothing
    // else with it here.
    view->SetTool2Raw(tool);
    backend->Clear();
    Draw(item, dc);
    ASSERT_TRUE(TipAt(bar.CenterPoint(), &tip));
    EXPECT_EQ(tip.first, bar);
    // The section's name is empty, so the tip is headed by the group's name. The duration and the
    // comments follow, each on a line of its own.
    EXPECT_EQ(tip.text, std::string((c.group->GetGroupName() + "\n" + EventDurationText(*item)).GetString()) + "\nNotiz");
    EXPECT_TRUE(HasTipOrdered(2147483647, bar));
    // The view gives the tool up before it is deleted, otherwise it would keep a pointer to freed
    // memory. If a check above ends the test early, the tool is still the view's.
    view->SetTool2Raw(nullptr);
    delete tool;
  }
  // A section wholly left of the page draws nothing.
  CDC dc;
  auto backend = Listing(dc);
  // The page still starts at record 40 from the loop, and this section ends with record 29.
  Draw(Item(first, 0, 30 * 64 - 1), dc);
  EXPECT_TRUE(backend->Records().empty());
}

// The text has three forms: seconds below one minute, minutes from 60 s, and hours from 1800 s, so
// half an hour already reads "00:30:00.000". No duration at all gives an empty text.
TEST_F(StsItmDraw, DurationsReadInSecondsMinutesOrHours) {
  ASSERT_NE(OpenPage(), nullptr);
  const struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, ""}, {59.5, "59.500 sec"}, {60, "01:00.000 min"}, {1799.25, "29:59.250 min"}, {1800, "00:30:00.000"}};
  for (const Case& c : cases) {
    // The sample numbers are 0 and 1 in every case, so the text can only come from the begin and
    // end times.
    CStatusItem item(Group(3, 1), 0, filesettest::Start(), 1, filesettest::Start() + CSTimeSpan(c.seconds), "", "", "", 0, 1);
    EXPECT_EQ(EventDurationText(item), c.text) << c.seconds;
    // With the times exchanged the text is the same, so the duration is taken without its sign.
    CStatusItem backwards(Group(3, 1), 0, filesettest::Start() + CSTimeSpan(c.seconds), 1, filesettest::Start(), "", "", "", 0, 1);
    EXPECT_EQ(EventDurationText(backwards), c.text) << "end before begin, " << c.seconds;
  }
}

TEST_F(StsItmDraw, ADetectionTickIsThreeDevicePixelsWideInTheSectionsBand) {
  ASSERT_NE(OpenPage(), nullptr);
  Page(2.0);
  view->SetDisplayEvents(FALSE);
  view->SetDisplaySections(TRUE);
  Layout()->SetSectionsOn(1);
  const Bands b = BandsNow();
  for (const bool printing : {false, true}) {
    CDC dc;
    auto backend = Listing(dc, 2.0, printing);
    Draw(Item(Group(2), 20 * 64, 20 * 64), dc);
    const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
    ASSERT_EQ(lines.size(), 1u) << printing;
    // Page x 160 is pixel 80. The tick ends two units above the bottom of the sections band.
    EXPECT_EQ(Pts(*lines[0]), (Points{{80, b.sectionsTop}, {80, b.sectionsBottom - 2}}));
    // A tick keeps its three pixels in print too, where a marker's line grows to 16.
    EXPECT_EQ(lines[0]->pen.width, 3);
    EXPECT_TRUE(lines[0]->pen.geometric);
    EXPECT_EQ(lines[0]->pen.brush.style, static_cast<UINT>(BS_SOLID));
  }
}

TEST_F(StsItmDraw, TheClockBarTicksEveryTenSecondsFromItsBeginRecord) {
  ASSERT_NE(OpenPage(), nullptr);
  // At 8 points a record the page now reaches to point 1600, so all three ticks of the bar fall on
  // it.
  view->SetRecordsPerPage(200);
  const int bottom = view->Info().m_rcPage.bottom;
  // 25 s from record 8 (2 s): ticks at records 8, 48 and 88, page x 64, 384 and 704.
  CStatusItem* item = Item(Group(5, 1), 8 * 64, 108 * 64 - 1);
  const struct Case {
    const char* name;
    // The tick places move with the page, but the texts count from the event's begin. From record
    // 20 the first tick would lie at 64 - 160, so it is left out, and the next ones are at 224 and
    // 544, still reading "00:10" and "00:20".
    int first;
    std::vector<int> ticks;
    std::vector<std::string> texts;
  } cases[] = {
      {"from the recording start", 0, {64, 384, 704}, {"00:00", "00:10", "00:20"}},
      {"from record 20: none left of the page", 20, {224, 544}, {"00:10", "00:20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->Info().m_nFirstRecord = c.first;
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc);
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // To the last point of record 107.
    EXPECT_EQ(CRect(fills[0]->rect), CRect(std::max(64 - 8 * c.first, 0), bottom - 4, 863 - 8 * c.first, bottom));
    std::vector<int> ticks;
    for (const DrawRecord* line : Of(*backend, DrawRecord::Kind::Polyline)) {
      // A tick is eight units high, twice the bar's height, and both end at the page bottom.
      EXPECT_EQ(line->points.front().y, bottom - 8);
      EXPECT_EQ(line->points.back().y, bottom);
      EXPECT_EQ(line->pen.color, kEventColour);
      ticks.push_back(line->points.front().x);
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(Texts(*backend), c.texts);
    // Each text a little left of its tick, above it, in the screen's page font and the event's colour.
    const auto texts = Of(*backend, DrawRecord::Kind::Text);
    for (size_t i = 0; i < texts.size() && i < ticks.size(); ++i) {
      EXPECT_EQ(texts[i]->points[0].x, ticks[i] - 2);
      EXPECT_EQ(texts[i]->state.textColor, kEventColour);
      EXPECT_EQ(texts[i]->points[0].y, bottom - TextHeight() - 8);
    }
  }
  // Records of 20 s: the bar without ticks.
  app.CloseAllDocuments(TRUE);
  SignalSpec signal = FourFlatChannels();
  // A record of 20 s is longer than the ten seconds between two ticks, so no whole number of
  // records makes up a tick's distance.
  signal.samplesRecord = 20 * 256;
  ASSERT_NE(OpenPage(20, signal, "long.sig"), nullptr);
  view->GetDspFile()->SetPointsPerRecord(8);
  CDC dc;
  auto backend = Listing(dc);
  Draw(Item(Group(5, 1), 0, 3 * 20 * 256 - 1), dc);
  EXPECT_EQ(Of(*backend, DrawRecord::Kind::FillRect).size(), 1u);
  EXPECT_TRUE(Of(*backend, DrawRecord::Kind::Polyline).empty());
  EXPECT_TRUE(Of(*backend, DrawRecord::Kind::Text).empty());
}

// ---- Sleep stages ---------------------------------------------------------------------------------------------

TEST_F(StsItmDraw, AStageEpochTakesTheColourAndLabelOfItsStage) {
  struct Case {
    const char* name;
    bool neonatal, second;
    const char* stage;
    // The stage in the second hypnogram. The row with "2" and "3" expects the colour and label of
    // 3, so the second value is used when that hypnogram is active.
    const char* stage1;
    COLORREF colour;
    const char* label;
  };
  const std::vector<Case> cases = {
      {"adult 2", false, false, "2", "", RGB(255, 255, 0), "2"},
      {"adult 5", false, false, "5", "", RGB(255, 0, 0), "R"},
      {"adult 3", false, false, "3", "", RGB(255, 0, 255), "3"},
      {"no stage", false, false, "", "", RGB(127, 127, 127), "U"},
      {"stage 7, which has no colour", false, false, "7", "", RGB(127, 127, 127), "7"},
      {"stage 8", false, false, "8", "", RGB(127, 127, 127), "8"},
      {"stage 12, beyond the tables", false, false, "12", "", RGB(127, 127, 127), "U"},
      {"the second hypnogram", false, true, "2", "3", RGB(255, 0, 255), "3"},
      {"neonatal 0", true, false, "0", "", RGB(0, 255, 0), "AW"},
      {"neonatal 1", true, false, "1", "", RGB(0, 255, 255), "QW"},
      {"neonatal 2", true, false, "2", "", RGB(255, 255, 0), "QS"},
      {"neonatal 3", true, false, "3", "", RGB(100, 0, 0), "IS"},
      {"neonatal 4", true, false, "4", "", RGB(128, 0, 128), "-"},
      {"neonatal 5", true, false, "5", "", RGB(255, 0, 0), "AS"},
      {"neonatal 6", true, false, "6", "", RGB(192, 192, 192), "M"},
  };
  for (const bool neonatal : {false, true}) {
    // Whether the stages are adult or neonatal comes from the properties of the stage group that
    // the recording is opened with, so each kind needs a document of its own.
    app.CloseAllDocuments(TRUE);
    view = nullptr;
    const std::vector<std::pair<CString, CString>> properties =
        neonatal ? std::vector<std::pair<CString, CString>>{{"EpochLength", "30"}, {"Type", "Neonate"}}
                 : std::vector<std::pair<CString, CString>>{{"EpochLength", "30"}};
    view = Open(400, {filesettest::StageGroup(properties)},
                {filesettest::Stage(0, 60, {{"Stage", "1"}, {"Stage1", "1"}})}, FourFlatChannels(),
                neonatal ? "neonate.sig" : "adult.sig");
    ASSERT_NE(view, nullptr);
    view->MoveWindow(0, 0, 400, 300);
    uitest::PumpMessages();
    view->RecalcLayout();
    Page(1.0);
    ASSERT_NE(doc->GetHypInfo(), nullptr);
    // Makes sure that the document took up the kind asked for, since the expected colours and
    // labels depend on it.
    ASSERT_EQ(doc->GetHypInfo()->GetStageType(), neonatal ? 1 : 2);
    view->SetDisplayStages(TRUE);
    view->SetDisplaySections(TRUE);
    Layout()->SetSleepStagesOn(1);
    const Bands b = BandsNow();
    CStatusGroup* stages = StageGroupOf();
    ASSERT_NE(stages, nullptr);
    for (const Case& c : cases) {
      if (c.neonatal != neonatal) continue;
      SCOPED_TRACE(c.name);
      // The command is sent only when the document is not yet on the hypnogram that the case
      // needs, and the check after it proves that the change took effect.
      if (doc->IsSecondHypnogram() != c.second) {
        main->GetHypBar().ActivateHypInfo(doc->GetHypInfo());
        doc->OnCmdMsg(33090, CN_COMMAND, nullptr, nullptr);
        ASSERT_EQ(doc->IsSecondHypnogram() != FALSE, c.second);
      }
      // 30 s from 2 s on.
      CStatusItem* epoch = Item(stages, 8 * 64, 128 * 64 - 1);
      epoch->SetPropertyValueAt("Stage", c.stage);
      epoch->SetPropertyValueAt("Stage1", c.stage1);
      // Collects failed preconditions while it lives, so a stage beyond the tables that raised one
      // would be noticed.
      ReportedAssertions reports;
      CDC dc;
      auto backend = Listing(dc);
      Draw(epoch, dc);
      EXPECT_TRUE(reports.Sources().empty());
      const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
      ASSERT_GE(fills.size(), 2u);
      // The epoch covers records 8 to 127, page x 64 to 1024. The fill goes two units below the
      // stages band.
      EXPECT_EQ(CRect(fills[0]->rect), CRect(64, b.stagesTop, 1024, b.stagesBottom + 2));
      EXPECT_EQ(fills[0]->brush.color, c.colour);
      // The sections are shown: a black bar two pixels high over the stages band's top.
      EXPECT_EQ(CRect(fills[1]->rect), CRect(64, b.stagesTop - 1, 1024, b.stagesTop + 1));
      EXPECT_EQ(fills[1]->brush.color, RGB(0, 0, 0));
      // The watermark in the large font, its left at the epoch's middle less half its width.
      const auto texts = Of(*backend, DrawRecord::Kind::Text);
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0]->text, c.label);
      EXPECT_EQ(texts[0]->state.textColor, view->GetStageWatermarkColor());
      CDC measure;
      Listing(measure);
      measure.SelectObject(&view->Info().m_font3);
      TEXTMETRIC tm{};
      measure.GetTextMetrics(&tm);
      // The width is an estimate from the average letter: two letters for adult stages and three
      // and a half for neonatal ones, whose labels have up to two letters. It is not the measured
      // width of the text itself.
      const int width = static_cast<int>(tm.tmAveCharWidth * (neonatal ? 3.5 : 2.0));
      // The epoch's points run from 64 to 1023, so half of their distance of 959, rounded down to
      // 479, puts the middle at 543.
      EXPECT_EQ(texts[0]->points[0].x, 64 + (120 * 8 - 1) / 2 - width / 2);
      // Centred on the page height of 300, not on the stages band.
      EXPECT_EQ(texts[0]->points[0].y, 150 - tm.tmHeight / 2);
      // The epoch's start, dashed, down to the page bottom.
      const auto lines = Of(*backend, DrawRecord::Kind::Polyline);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0]->pen.style, PS_DASH);
      EXPECT_EQ(Pts(*lines[0]), (Points{{64, b.stagesTop}, {64, view->Info().m_rcPage.bottom}}));
    }
  }
  // The neonatal recording is the one left open by the loop, so this epoch belongs to its stage
  // group.
  CStatusItem* epoch = Item(StageGroupOf(), 8 * 64, 128 * 64 - 1);
  epoch->SetPropertyValueAt("Stage", "2");
  {
    SCOPED_TRACE("an epoch from left of the page has no start line");
    // The epoch now starts at 64 - 160 = -96. Its fill is cut to 0, and the dashed line is left
    // out because the real start is not on the page.
    Page(1.0, 20);
    CDC dc;
    auto backend = Listing(dc);
    Draw(epoch, dc);
    ASSERT_FALSE(Of(*backend, DrawRecord::Kind::FillRect).empty());
    EXPECT_EQ(Of(*backend, DrawRecord::Kind::FillRect)[0]->rect.left, 0);
    EXPECT_TRUE(Of(*backend, DrawRecord::Kind::Polyline).empty());
  }
  // A device with one bit a pixel gets its watermark in black, any other in the view's watermark
  // colour.
  for (const int bits : {1, 24}) {
    SCOPED_TRACE(testing::Message() << "a printer of " << bits << " bits a pixel");
    Page(1.0);
    view->SetPrintClip(CRect(0, 0, 2000, 300));
    CDC dc;
    auto backend = Listing(dc, 1.0, true, bits);
    Draw(epoch, dc);
    ASSERT_EQ(Of(*backend, DrawRecord::Kind::Text).size(), 1u);
    EXPECT_EQ(Of(*backend, DrawRecord::Kind::Text)[0]->state.textColor,
              bits == 1 ? RGB(0, 0, 0) : view->GetStageWatermarkColor());
  }
}

// ---- Events with a duration ------------------------------------------------------------------------------------

TEST_F(StsItmDraw, ASpanCoversItsRowOrTheTracesWithItsNameAcrossItsUpperEdge) {
  // Where a span lies depends on both the group and the event. It covers one row only when the
  // group is of one channel and the event names it. In the other cases it covers the traces.
  ASSERT_NE(OpenPage(), nullptr);
  CDspFile* file = view->GetDspFile();
  const Bands b = BandsNow();
  const int th = TextHeight();
  const int mw = view->Info().m_tmFont1.tmMaxCharWidth;
  const int bottom = view->Info().m_rcPage.bottom;
  const CString channel = file->GetMontage()->GetLabel(static_cast<UINT>(file->GetRowChannel(2)));
  CRect row;
  view->GetChannelBand(&row, 2);
  const struct Case {
    const char* name;
    UINT channelType;
    const char* channel;
    const char* event;
    const char* comments;
    // Sample 1664 ends the span at page x 208. Sample 680 ends it at 85, only five units after its
    // begin, so every label is wider than that event.
    LONG end;  // sample
    bool selected;
    // The upper edge lies half a text height below the band's top. That leaves room for the label,
    // which is centred on this edge.
    int top, bottom;
  } cases[] = {
      {"a group on all channels", kOnAll, "", "Apnoe", "Notiz", 26 * 64, false, b.tracesTop + th / 2, bottom - th / 2},
      {"a group of one channel", 0, channel, "Apnoe", "", 26 * 64, true, row.top + th / 2, row.bottom},
      {"a channel group's event without channel", 0, "", "Apnoe", "", 26 * 64, false, b.tracesTop + th / 2,
       bottom - th / 2},
      {"a name longer than the event", kOnAll, "", "Eine lange Hypopnoe", "", 10 * 64 + 40, false, b.tracesTop + th / 2,
       bottom - th / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->GetAnnTipList().RemoveAll();
    CStatusItem* item = Item(Group(3, 1, c.channelType, c.channelType == kOnAll ? "" : channel), 10 * 64, c.end,
                             c.event, c.channel, c.comments);
    if (c.selected) FileSet()->AddSelectedItem(item);
    CDC dc;
    auto backend = Listing(dc);
    Draw(item, dc, 7);
    const CRect span(80, c.top, view->PointToPagePoint(file->SampleToDisplayPoint(c.end)), c.bottom);
    PageTip tip;
    // Near the lower left corner, where the label does not reach, so the tip found is the
    // rectangle's.
    ASSERT_TRUE(TipAt(CPoint(span.left + 1, span.bottom - 2), &tip));
    EXPECT_EQ(tip.rects, 1u);
    EXPECT_EQ(tip.first, span);
    EXPECT_EQ(tip.text, std::string(c.event) + "\n" + EventDurationText(*item).GetString() +
                            (*c.comments ? std::string("\n") + c.comments : std::string()));
    EXPECT_TRUE(HasTipOrdered(7, span));
    // The rectangle, outlined with the context's pen and filled with the event's brush.
    const auto frame = std::find_if(backend->Records().begin(), backend->Records().end(),
                                    [](const DrawRecord& r) { return r.op == "Rectangle" && r.kind == DrawRecord::Kind::Polyline; });
    ASSERT_NE(frame, backend->Records().end());
    EXPECT_EQ(CPoint(frame->points[0]), CPoint(span.left, span.top));
    // The right and bottom edges are exclusive, so the corner opposite the first lies one unit
    // inside.
    EXPECT_EQ(CPoint(frame->points[2]), CPoint(span.right - 1, span.bottom - 1));
    const auto fill = std::find_if(backend->Records().begin(), backend->Records().end(),
                                   [](const DrawRecord& r) { return r.op == "Rectangle" && r.kind == DrawRecord::Kind::FillRect; });
    ASSERT_NE(fill, backend->Records().end());
    EXPECT_EQ(fill->brush.style, static_cast<UINT>(c.selected ? BS_HATCHED : BS_SOLID));
    EXPECT_EQ(fill->brush.color, kEventColour);
    // The label from 4 pixels in, half a text height above the upper edge, the name on one line.
    CDC measure;
    Listing(measure);
    measure.SelectObject(&view->Info().m_font1);
    // The label starts at 80 + 4 and is as wide as the name in the page font. It may reach past
    // the end of a short event.
    const CRect label(84, span.top - th / 2, 84 + measure.GetTextExtent(c.event).cx, span.top - th / 2 + th);
    const auto texts = Of(*backend, DrawRecord::Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, c.event);
    EXPECT_EQ(texts[0]->points[0].x, label.left);
    const auto fills = Of(*backend, DrawRecord::Kind::FillRect);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const DrawRecord* r) { return ::EqualRect(&r->rect, &label); }))
        << "the label's fill";
    // Comments are shown by a light strip inside the label's upper edge, half the font's widest
    // character high.
    const CRect strip(label.left + 1, label.top + 1, label.right - 1, label.top + 1 + mw / 2);
    const bool yellow = std::any_of(backend->Records().begin(), backend->Records().end(), [&](const DrawRecord& r) {
      return r.kind == DrawRecord::Kind::FillRect && r.brush.color == RGB(255, 255, 231) && ::EqualRect(&r.rect, &strip);
    });
    EXPECT_EQ(yellow, *c.comments != '\0');
    // The label's outline: up its left edge, along its top and down its right edge, on along its bottom
    // back to the event's end when it reaches past it.
    Points outline;
    for (const DrawRecord* r : Of(*backend, DrawRecord::Kind::Polyline)) {
      // The rectangle's outline is a polyline too, so only the strokes drawn by LineTo are joined
      // here. The first stroke gives its start and end, each later one just its end.
      if (r->op != std::string("LineTo")) continue;
      if (outline.empty()) outline.emplace_back(r->points.front().x, r->points.front().y);
      outline.emplace_back(r->points.back().x, r->points.back().y);
    }
    Points expected{{label.left, label.top + th / 2}, {label.left, label.top}, {label.right - 1, label.top}};
    // When the label fits, its right side stops on the span's upper edge, which closes the shape.
    // When it sticks out, as with the end at 85, the right side goes down the full height and a
    // bottom stroke leads back to the event's end.
    if (span.right < label.right) {
      expected.emplace_back(label.right - 1, label.top + th);
      expected.emplace_back(span.right, label.top + th);
    } else {
      expected.emplace_back(label.right - 1, label.top + th / 2);
    }
    EXPECT_EQ(outline, expected);
    // Guards the table: only the short event may take the branch with the overhanging label.
    EXPECT_EQ(span.right < label.right, c.end < 20 * 64);
  }
}

// ---- Failed preconditions ---------------------------------------------------------------------------------------

TEST_F(StsItmDraw, FailedPreconditionsAreReportedAndThePaintGoesOn) {
  // Each case breaks one condition and states what is reported and whether something is still
  // drawn. A wrong view and the two wrong sections draw nothing, while the missing annotation band
  // and the wrong clock group are reported and drawn all the same.
  ASSERT_NE(OpenPage(), nullptr);
  CStatusGroup* annotations = RecordingGroup(3, 0, "44444444-4A5B-4C6D-8E7F-101112131415", "Anmerkung");
  view->SetDisplaySections(TRUE);
  Layout()->SetSectionsOn(1);
  NotATraceView other;
  ExposedDrawer exposed;
  const struct Case {
    const char* name;
    std::function<void(CDC&)> draw;
    // The numbers that the drawer's reports must carry, in order. They tell the checks apart, so
    // they have to be updated when the checks move in the drawer's source.
    std::vector<LONG> lines;
    bool drawn;
  } cases[] = {
      {"a view that is not a trace view", [&](CDC& dc) {
         CStsItmDrawStd drawer;
         drawer.Draw(Item(Group(0), 64, 64), &dc, &other, 1, -10, -1, -1);
       }, {56}, false},
      {"the horizontal annotation without its band", [&](CDC& dc) {
         // The setting is switched back at the end of the case, because the later cases draw with
         // the same program.
         app.GetAppCfg().SetHorizontalAnnotation(1);
         Layout()->SetHorizAnnotOn(0, 0);
         Draw(Item(Group(3), 64, 64, "Notiz"), dc);
         app.GetAppCfg().SetHorizontalAnnotation(0);
       }, {349}, true},
      {"a section of a group the recording lacks", [&](CDC& dc) { Draw(Item(Group(1, 1), 64, 640), dc); }, {694}, false},
      {"a section of another group type", [&](CDC& dc) {
         // Called directly, since Draw would send an event of type 3 to another drawing and never
         // reach this check. The group belongs to the recording, so only its type is wrong.
         exposed.DrawSection(Item(annotations, 64, 640), &dc, view, 1, -10);
       }, {651}, false},
      {"a clock bar of another group type", [&](CDC& dc) {
         exposed.DrawTimedBar(Item(annotations, 64, 640), &dc, view, 1, -10);
       }, {773}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each case, so the reports of one do not count for the next.
    ReportedAssertions reports;
    CDC dc;
    auto backend = Listing(dc);
    c.draw(dc);
    EXPECT_EQ(reports.Lines(), c.lines);
    EXPECT_EQ(reports.Sources(), std::vector<std::string>(c.lines.size(), "StsItmStd"));
    EXPECT_EQ(!backend->Records().empty(), c.drawn);
  }
}

// ---- A printed page -----------------------------------------------------------------------------------------

// The PDF printer's device: a context of it made for its capabilities, and a recording back end with the
// same, so that a print job's drawing can be read.
platform::ui::DeviceCaps PdfPrinterDevice(const std::string& output) {
  CDC pdf;
  platform::ui::DeviceCaps caps;
  // When the context cannot be made, the default capabilities are returned.
  if (!pdf.CreateDC(nullptr, nullptr, output.c_str(), nullptr)) return caps;
  caps.technology = pdf.GetDeviceCaps(TECHNOLOGY);
  caps.width = pdf.GetDeviceCaps(HORZRES);
  caps.height = pdf.GetDeviceCaps(VERTRES);
  caps.dpiX = pdf.GetDeviceCaps(LOGPIXELSX);
  caps.dpiY = pdf.GetDeviceCaps(LOGPIXELSY);
  caps.bitsPixel = pdf.GetDeviceCaps(BITSPIXEL);
  caps.physicalWidth = pdf.GetDeviceCaps(PHYSICALWIDTH);
  caps.physicalHeight = pdf.GetDeviceCaps(PHYSICALHEIGHT);
  caps.offsetX = pdf.GetDeviceCaps(PHYSICALOFFSETX);
  caps.offsetY = pdf.GetDeviceCaps(PHYSICALOFFSETY);
  pdf.DeleteDC();
  return caps;
}

// A printed PDF's first page as pdftoppm draws it, at the resolution, without smoothing; empty when it
// cannot be drawn.
struct PrintedPicture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  // The pixels are stored row by row from the top. The place is not checked, so callers stay
  // within width and height.
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
PrintedPicture PrintedPage(const std::string& pdf, const std::string& prefix, int dpi) {
  PrintedPicture picture;
  // Smoothing is off for text and for shapes, so that a drawn area keeps its exact colour and can
  // be found by comparing pixels.
  if (!testsupport::RunProgram({"/usr/bin/pdftoppm", "-r", std::to_string(dpi), "-aa", "no", "-aaVector", "no", "-f", "1",
                                "-l", "1", "-singlefile", pdf, prefix})
           .Succeeded())
    return picture;
  std::ifstream in(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int depth = 0;
  in >> magic >> picture.width >> picture.height >> depth;
  // Skips the single white space after the header. The pixel bytes start right behind it, and one
  // byte too many or too few would shift all colours.
  in.get();
  // Three bytes a pixel are right only for the binary colour form with a depth of 255, so any
  // other header counts as no picture.
  if (magic != "P6" || depth != 255 || picture.width <= 0 || picture.height <= 0) return PrintedPicture();
  std::vector<unsigned char> bytes(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return PrintedPicture();
  for (size_t i = 0; i < bytes.size(); i += 3) picture.pixels.push_back(RGB(bytes[i], bytes[i + 1], bytes[i + 2]));
  return picture;
}

// Events that run from the first selection into the second must appear on both pieces, each part
// cut at its piece's edge. The job runs twice: once into a recording back end that has the PDF
// printer's measures, where each record can be checked, and once into a real PDF, whose pixels are
// counted.
TEST_F(StsItmDraw, APrintedPageCutsEveryDrawingAtItsPiece) {
  ASSERT_NE(OpenPage(400), nullptr);
  CDspFile* file = view->GetDspFile();
  // Every event has a colour of its own, by which its records and pixels are found again.
  constexpr COLORREF kSection = RGB(10, 200, 200), kSpan = RGB(10, 10, 200), kClock = RGB(250, 128, 0),
                     kMark = RGB(120, 0, 120), kStem = RGB(0, 120, 60);
  CStatusGroup* section = RecordingGroup(1, 1, "55555555-4A5B-4C6D-8E7F-101112131415", "Abschnitte");
  CStatusGroup* spans = RecordingGroup(3, 1, "66666666-4A5B-4C6D-8E7F-101112131415", "Spannen");
  CStatusGroup* marks = RecordingGroup(3, 0, "77777777-4A5B-4C6D-8E7F-101112131415", "Marken");
  CStatusGroup* clock = RecordingGroup(5, 1, StsGroupId::kHyperventilation, "Hyperventilation");
  CStatusGroup* stages = RecordingGroup(4, 0, StsGroupId::kSleepStages, "Stad.");
  stages->AddProperty("Stage", "");
  const CString first = file->GetMontage()->GetLabel(static_cast<UINT>(file->GetRowChannel(0)));
  // Printed as the two selections of records 40 to 49 and 100 to 109, side by side on one page.
  const auto at = [](int record, int sample = 0) { return static_cast<LONG>(record * 64 + sample); };
  // The recording takes the events over.
  const auto add = [&](CStatusGroup* group, LONG begin, LONG end, const char* name, const char* channel, COLORREF colour) {
    auto* item = new CStatusItem(group, begin, filesettest::TimeOf(begin), end, filesettest::TimeOf(end), channel, name,
                                 "", colour, 1);
    // Stage 5 gives the fill a colour that the loop below gets from KvtGetSleepStageColor.
    if (group == stages) item->SetPropertyValueAt("Stage", "5");
    FileSet()->AddStatusItem(item);
  };
  add(stages, at(41), at(109) - 1, "", "", 0);
  add(section, at(42), at(107) - 1, "", "", kSection);
  add(spans, at(45), at(105), "Spanne", "", kSpan);
  add(clock, at(44), at(104), "", "", kClock);
  // Right of the first piece, near enough to be handed to the drawer with it.
  add(marks, at(50, 8), at(50, 8), "", "", kMark);
  add(marks, at(46), at(46), "", first, kStem);
  // The selections take in samples 2560 to 3199 and 6400 to 7039. The marker at record 50 lies at
  // sample 3208, just outside the first.
  FileSet()->AddSelection(at(40), at(50) - 1, 0);
  FileSet()->AddSelection(at(100), at(110) - 1, 0);
  view->SetDisplayEvents(TRUE);
  view->SetDisplaySections(TRUE);
  view->SetDisplayStages(TRUE);
  Layout()->SetSectionsOn(1);
  Layout()->SetSleepStagesOn(1);
  // The font's height is stored as a negative number, which stands for the height of the letters
  // themselves, so the sign is turned.
  const int screenHeight = [&] {
    LOGFONT lf{};
    view->Info().m_font1.GetLogFont(&lf);
    return -lf.lfHeight;
  }();

  auto recorder = std::make_shared<RecordingBackend>();
  CDC printer;
  printer.AttachBackend(recorder, PdfPrinterDevice(Path("caps.pdf")));
  printer.m_bPrinting = TRUE;
  CPrintInfo info;
  info.m_pPD->m_pd.Flags = PD_SELECTION;
  view->OnBeginPrinting(&printer, &info);
  ASSERT_TRUE(view->PrintSelection());
  info.m_nCurPage = 1;
  view->OnPrint(&printer, &info);
  // The measures are copied out of the print set before OnEndPrinting is called below.
  const TRACEPRINTINFO* set = view->PrintSet();
  ASSERT_NE(set, nullptr);
  const CRect page = set->m_rcPage;
  // The display points of the page run across the traces' width, left of the notes.
  const int traces = view->GetPrintTracesWidth(&printer);
  const int extent = view->GetPrintPageExtent(traces, printer.GetDeviceCaps(HORZSIZE));
  // The share of the height that is left when the page begins below the top of the paper. Stems
  // and fonts are shortened by the same factor.
  const float scale = static_cast<float>(page.Height()) / static_cast<float>(page.bottom);
  const int th = set->m_tmFont1.tmHeight;
  view->OnEndPrinting(&printer, &info);
  // The pieces' device columns: 640 display points each (ten records of 64 on paper).
  const auto column = [&](int point) { return page.left + static_cast<int>(std::lround(static_cast<double>(point) * traces / extent)); };
  // The left edge, the seam between the pieces and the right edge. Ten records of 64 points make
  // 640 points for each piece.
  const int pieces[3] = {column(0), column(640), column(1280)};
  // A fill has to lie in one piece alone, give or take a pixel for rounding. One that crosses the
  // seam fails both halves of the test.
  const auto within = [&](const RECT& r) {
    return (r.left >= pieces[0] - 1 && r.right <= pieces[1] + 1) || (r.left >= pieces[1] - 1 && r.right <= pieces[2] + 1);
  };
  for (const COLORREF colour : {kSection, kSpan, kClock, KvtGetSleepStageColor(5, 2)}) {
    SCOPED_TRACE(testing::Message() << "colour " << std::hex << colour);
    int left = 0, right = 0;
    for (const DrawRecord& r : recorder->Records()) {
      if (r.kind != DrawRecord::Kind::FillRect || r.brush.color != colour) continue;
      EXPECT_TRUE(within(r.rect)) << r.rect.left << " to " << r.rect.right << " across the pieces " << pieces[1];
      (r.rect.left < pieces[1] ? left : right) += 1;
    }
    EXPECT_GT(left, 0) << "drawn on the first piece";
    EXPECT_GT(right, 0) << "drawn on the second piece";
  }
  int stems = 0;
  for (const DrawRecord& r : recorder->Records()) {
    // Both the pen and the brush are compared, so neither a line nor a label fill of the marker
    // may be left over.
    EXPECT_FALSE(r.pen.color == kMark || r.brush.color == kMark) << "a marker off its piece is drawn";
    if (r.kind != DrawRecord::Kind::Polyline || r.pen.color != kStem) continue;
    ++stems;
    EXPECT_EQ(r.pen.width, 16);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_NEAR(std::abs(r.points[1].y - r.points[0].y), th * scale, 1.0) << "the stem's ends scaled";
  }
  // The event stands in the first selection only, so its stem must appear once and not again on
  // the second piece.
  EXPECT_EQ(stems, 1);
  // The span's label and the clock bar's tick text are written in the screen's page font.
  std::set<std::string> small;
  for (const DrawRecord& r : recorder->Records()) {
    if (r.kind != DrawRecord::Kind::Text || (r.text != "Spanne" && r.text != "00:00")) continue;
    EXPECT_NEAR(r.font.emPixels, screenHeight * scale, 1.0) << r.text;
    small.insert(r.text);
  }
  // Proves that both texts were written at all. Without it the size check above would pass on a
  // page without text.
  EXPECT_EQ(small, (std::set<std::string>{"00:00", "Spanne"}));

  // The same job on the PDF printer itself: the page, drawn at 40 dots per inch without smoothing, shows
  // the span and the clock bar, none of them right of the second piece.
  const std::string pdf = Path("pieces.pdf");
  CDC paper;
  ASSERT_TRUE(paper.CreateDC(nullptr, nullptr, pdf.c_str(), nullptr));
  CPrintInfo job;
  job.m_pPD->m_pd.Flags = PD_SELECTION;
  // The same order of calls as for the recorder, with the document and page opened around OnPrint.
  // The file is read only after EndDoc has finished it.
  view->OnBeginPrinting(&paper, &job);
  ASSERT_GT(paper.StartDoc("pieces"), 0);
  ASSERT_GT(paper.StartPage(), 0);
  job.m_nCurPage = 1;
  view->OnPrint(&paper, &job);
  view->OnEndPrinting(&paper, &job);
  paper.EndPage();
  paper.EndDoc();
  const int dpi = printer.GetDeviceCaps(LOGPIXELSX);
  const int offset = printer.GetDeviceCaps(PHYSICALOFFSETX);
  const PrintedPicture picture = PrintedPage(pdf, Path("pieces"), 40);
  ASSERT_GT(picture.width, 0) << "the PDF did not draw";
  // The picture shows the whole sheet, while device columns count from the printable area, so the
  // physical offset is added before scaling to 40 dots an inch. One pixel is allowed for rounding.
  const int limit = (offset + pieces[2]) * 40 / dpi + 1;
  for (const COLORREF colour : {kSpan, kClock}) {
    int inside = 0, beyond = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (picture.At(x, y) == colour) (x <= limit ? inside : beyond) += 1;
    EXPECT_GT(inside, 0) << std::hex << colour;
    EXPECT_EQ(beyond, 0) << std::hex << colour;
  }
}

// ---- The picture of a page ------------------------------------------------------------------------------------

// Four channels of sines of 1 to 4 Hz, a third of the converter's range.
float DrawerPageSines(UINT channel, LONG sample) {
  // Depends on the channel and sample alone, so every run gives the same traces and the picture
  // can be compared.
  return 0.15f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * (channel + 1) * sample / 256.0));
}

// Uses the view's own layout and painting, without the page values that the other tests write by
// hand. The window size, sensitivity, base line, time scale and number of time lines are all set
// here, because each of them changes the picture.
TEST_F(StsItmDraw, APageWithOneDrawingOfEachKindLooksAsItShould) {
  SignalSpec signal = FourFlatChannels();
  signal.value = DrawerPageSines;
  view = Open(120, {}, {}, signal, "picture.sig");
  ASSERT_NE(view, nullptr);
  view->MoveWindow(0, 0, 320, 200);
  uitest::PumpMessages();
  CDspFile* file = view->GetDspFile();
  app.GetAppCfg().SetTimelinesInSeconds(FALSE);
  app.GetAppCfg().SetHorizontalAnnotation(1);
  file->SetMaximumTimelines(10);
  for (int c = 0; c < 4; ++c) {
    // The same sensitivity and base line for every channel, so the traces do not depend on
    // defaults.
    file->SetSensitivity(c, 0.08f);
    file->SetBaseLine(c, 0.0f);
  }
  CStatusGroup* start = RecordingGroup(0, 0, StsGroupId::kRecordingStart, "Aufnahmestart");
  CStatusGroup* first = RecordingGroup(1, 1, "88888888-4A5B-4C6D-8E7F-101112131415", "Erste");
  CStatusGroup* second = RecordingGroup(1, 1, "99999999-4A5B-4C6D-8E7F-101112131415", "Zweite");
  CStatusGroup* marks = RecordingGroup(3, 0, StsGroupId::kAnnotation, "Anmerkung");
  CStatusGroup* spans = RecordingGroup(3, 1, "AAAAAAAA-4A5B-4C6D-8E7F-101112131415", "Apnoen");
  CStatusGroup* clock = RecordingGroup(5, 1, StsGroupId::kHyperventilation, "Hyperventilation");
  CStatusGroup* stages = RecordingGroup(4, 0, StsGroupId::kSleepStages, "Stad.");
  stages->AddProperty("Stage", "");
  const CString third = file->GetMontage()->GetLabel(2);
  const auto add = [&](CStatusGroup* group, double from, double to, const char* name, const char* channel,
                       COLORREF colour, const char* stage = "") {
    // Takes seconds. An event with a duration ends one sample early, so adjoining epochs do not
    // share one: the first ends at 1791 and the second begins at 1792. An event without duration,
    // like the one at 2 s, begins and ends at 512.
    const LONG begin = static_cast<LONG>(from * 256), end = static_cast<LONG>(to * 256) - (to > from ? 1 : 0);
    auto* item = new CStatusItem(group, begin, filesettest::TimeOf(begin), end, filesettest::TimeOf(end), channel, name,
                                 "", colour, 1);
    if (group == stages) item->SetPropertyValueAt("Stage", stage);
    FileSet()->AddStatusItem(item);
    // Returned so that the caller can select the event after the recording has taken it over.
    return item;
  };
  // Epochs shorter than the page, so that the second's watermark and start line show on it.
  add(stages, 0, 7, "", "", 0, "2");
  add(stages, 7, 16, "", "", 0, "5");
  add(start, 0, 0, "", "", RGB(0, 160, 0));
  add(first, 0, 5, "", "", RGB(0, 0, 255));
  // Overlaps the section before it from 3 to 5 s. They belong to different groups and so lie in
  // separate bands.
  add(second, 3, 9, "", "", RGB(255, 0, 255));
  add(marks, 2, 2, "Augen zu", "", RGB(255, 128, 0));
  add(marks, 6.5, 6.5, "K", third, RGB(0, 128, 255));
  FileSet()->AddSelectedItem(add(spans, 4, 5.5, "Apnoe", "", RGB(200, 0, 0)));
  add(clock, 1, 25, "", "", RGB(0, 128, 128));
  view->SetDisplayEvents(TRUE);
  view->SetDisplaySections(TRUE);
  view->SetDisplayStages(TRUE);
  Layout()->SetSectionsOn(1);
  Layout()->SetSleepStagesOn(1);
  view->SetShowAllData(FALSE);
  view->SetTimeScale(FALSE, 10, 10);
  // Computed after the bands were switched on and the events added, so that the page is laid out
  // with them.
  view->RecalcLayout();
  // Set right before painting, so that the page is drawn anew with everything added above.
  view->SetRedrawPage(TRUE);
  view->Paint();
  // Any intended change to a drawing's look needs a new reference picture.
  const uitest::PictureComparison compared = uitest::ComparePicture(
      uitest::GrabWindow(view->m_hWnd), testsupport::SourcePath("tracescope/tests/pictures/event_page.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

}  // namespace
