// The tools that change a recording's events and sections, driven with presses, moves and releases queued
// for the view: the section marker in the enlarged sections band, the event eraser with its confirmation
// dialog and the event property tool with a test editor registered for the event group.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/tools/eventerasertool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/propertytool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/selectionmarkertool.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/stsmanager.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr const char* kMarks = "22222222-0000-0000-0000-000000000001";
constexpr const char* kLocked = "22222222-0000-0000-0000-000000000002";
constexpr const char* kColon = "22222222-0000-0000-0000-000000000003";

using tooltest::EditorLog;
using tooltest::NoPainter;
using tooltest::RedBoxes;
using tooltest::Seen;
using tooltest::Shown;
using tooltest::TestEditor;
EditorLog& Log() { return tooltest::Editing(); }

struct Event {
  CString group;
  LONG first;
  LONG last;
  CString channel;
  CString name;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << e.group.GetString() << " " << e.first << "-" << e.last << " '" << e.channel.GetString() << "' '"
             << e.name.GetString() << "'";
}

}  // namespace

void PrintTo(const CRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

class EventTools : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    Log() = EditorLog();
    uitest::TakeBeeps();
    uitest::TakeTones();
    uitest::TakePopupMenus();
  }
  // Two channels at 256 Hz, 30 records of a second, 10 s a page on 320 pixels (8 samples a pixel); the
  // event group "Marke" (with extent), the group "Fest" whose events may not be edited, the group "Art: A"
  // with a colon in its name, the section groups given and the events given.
  ProbeView* OpenWith(std::vector<const char*> sectionGroups, std::vector<ItemSpec> items = {}) {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}};
    std::vector<GroupSpec> groups = {{kMarks, "Marke", 3, 0, 7, 1}, {kLocked, "Fest", 3, 0, 5, 1}, {kColon, "Art: A", 3, 0, 7, 1}};
    int n = 3;
    for (const char* name : sectionGroups) {
      CString id;
      id.Format("33333333-0000-0000-0000-00000000000%d", n++);
      groups.push_back({id, name, 1, 0, 7, 1});
    }
    ProbeView* view = Open(30, groups, items, signal);
    if (!view) return nullptr;
    // The recording's sample sections are not offered.
    FileSet(view)->ShowSectionGroup(static_cast<int>(sectionGroups.size()), FALSE);
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    SecondsPerPage(view, 10, 320);
    Repaint(view);
    view->GetStsItmManager().AddHandler(kMarks, new TestEditor, new NoPainter, 0);
    view->GetStsItmManager().AddHandler(kLocked, new TestEditor, new NoPainter, 0);
    view->GetStsItmManager().AddHandler(kColon, new TestEditor, new NoPainter, 0);
    return view;
  }
  CVSigFile* FileSet(ProbeView* view) { return view->GetDspFile()->GetVSigFile(); }
  std::vector<Event> Events(ProbeView* view, UINT type) {
    std::vector<Event> out;
    for (int i = 0; i < FileSet(view)->GetNumStatusItems(); ++i) {
      const CStatusItem* item = FileSet(view)->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupType() != type || !item->GetGroup()->GetGroupVisibility()) continue;
      out.push_back({item->GetGroup()->GetGroupName(), item->GetBeginSample(), item->GetEndSample(), item->GetChannel(),
                     item->GetName()});
    }
    return out;
  }
  static int RowY(ProbeView* view, int row) {
    CRect band;
    view->GetChannelBand(&band, row);
    return (band.top + band.bottom) / 2;
  }
  static int SectionsY(ProbeView* view) {
    UINT top = 0, bottom = 0;
    view->GetLayout()->GetSectionsBand(top, bottom);
    return static_cast<int>((top + bottom) / 2);
  }
  // A press at (x, y), a move to (x2, y2) and the release there.
  static void Drag(ProbeView* view, int x, int y, int x2, int y2) {
    const HWND wnd = view->GetSafeHwnd();
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, POINT{x, y}, 0);
      uitest::MouseDown(wnd, POINT{x, y}, MK_LBUTTON);
      if (x2 != x || y2 != y) uitest::MouseMove(wnd, POINT{x2, y2}, MK_LBUTTON);
      uitest::MouseUp(wnd, POINT{x2, y2}, MK_LBUTTON);
    }
    uitest::PumpMessages();
  }
  static LONG SampleAt(ProbeView* view, int x) { return view->GetDspFile()->DisplayPointToSample(view->XToPoint(x)); }
  // The recording widens sections to whole records: the first and last sample of the record under x.
  LONG WholeFirst(ProbeView* view, int x) {
    const LONG n = static_cast<LONG>(FileSet(view)->GetSamplesRecord());
    return SampleAt(view, x) / n * n;
  }
  LONG WholeLast(ProbeView* view, int x) {
    const LONG n = static_cast<LONG>(FileSet(view)->GetSamplesRecord());
    return SampleAt(view, x) / n * n + n - 1;
  }
  // A pixel that shows the sample.
  static int XOfSample(ProbeView* view, LONG sample) {
    CRect page;
    view->GetPageRect(&page);
    for (int x = page.left; x < page.right; ++x)
      if (SampleAt(view, x) >= sample) return x;
    return page.right - 1;
  }
  template <class Tool>
  Tool* Give(ProbeView* view, UINT command) {
    auto* tool = new Tool;
    EXPECT_TRUE(tool->Attach(view, command));
    delete view->GetTool();
    view->SetToolRaw(tool);
    view->SetToolId(command);
    return tool;
  }
  static CSDateTime TimeAt(ProbeView* view, int x) { return view->GetDspFile()->GetTimeAtPoint(view->XToPoint(x)); }
  static CString Time(ProbeView* view, int x) { return TimeAt(view, x).AsString(1); }
  static CString Span(ProbeView* view, int from, int to) {
    const CSDateTime a = TimeAt(view, from), b = TimeAt(view, to);
    return (a < b ? b - a : a - b).AsString(5);
  }
  std::vector<Shown> log;
  static void SectionsOn(ProbeView* view) {
    view->SendMessage(WM_COMMAND, 33203, 0);
    uitest::PumpMessages();
  }
};

// ---- section marker ----

TEST_F(EventTools, TheSectionMarkerAddsTheDraggedRangeToTheChosenShownSectionGroup) {
  ProbeView* view = OpenWith({"Schlaf", "Wach"});
  ASSERT_NE(view, nullptr);
  SectionsOn(view);
  const int y = SectionsY(view);
  const int a = 60, b = 200;
  const LONG first = WholeFirst(view, a), last = WholeLast(view, b);
  const std::vector<Event> before = Events(view, 1);
  ASSERT_NE(view->GetTool2(), nullptr);
  // Several shown groups: the menu chooses; right to left adds the same range.
  uitest::ChooseFromPopupMenu(2);
  Drag(view, b, y, a, y);
  std::vector<Event> expected = before;
  expected.push_back({"Wach", first, last, "", ""});
  EXPECT_EQ(Events(view, 1), expected);
  uitest::ChooseFromPopupMenu(1);
  Drag(view, a, y, b, y);
  expected.push_back({"Schlaf", first, last, "", ""});
  EXPECT_EQ(Events(view, 1), expected);
  const CStatusItem* added = FileSet(view)->GetStatusItemAt(FileSet(view)->GetNumStatusItems() - 1);
  EXPECT_EQ(added->GetColor(), added->GetGroup()->GetGroupColor());
  EXPECT_EQ(added->GetVisibility(), 1u);
  // The menu dismissed, a release at the press and a double click add nothing.
  uitest::ChooseFromPopupMenu(0);
  Drag(view, a, y, b + 20, y);
  EXPECT_TRUE(uitest::TakeBeeps().empty());
  Drag(view, a, y, a, y);
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONWARNING});
  uitest::DoubleClick(view->GetSafeHwnd(), POINT{a + 40, y});
  uitest::PumpMessages();
  EXPECT_EQ(Events(view, 1), expected);
  EXPECT_TRUE(uitest::TakeTones().empty());
}

// Drags one after the other, a press into the traces between them: every section runs from its own press
// to its own release, never from where the drag before it ended.
TEST_F(EventTools, EverySectionStartsAtItsOwnPress) {
  ProbeView* view = OpenWith({"Schlaf"});
  ASSERT_NE(view, nullptr);
  SectionsOn(view);
  ASSERT_NE(view->GetTool2(), nullptr);
  const int y = SectionsY(view);
  std::vector<Event> expected = Events(view, 1);
  uitest::ChooseFromPopupMenu(99);  // no menu may open with one shown group
  const struct {
    int from, to;
  } drags[] = {{60, 100}, {200, 150}, {240, 300}};
  for (const auto& d : drags) {
    Drag(view, d.from, y, d.to, y);
    expected.push_back({"Schlaf", WholeFirst(view, std::min(d.from, d.to)), WholeLast(view, std::max(d.from, d.to)),
                        "", ""});
    // A click into the traces ends somewhere else.
    Drag(view, 20, y + 60, 20, y + 60);
  }
  EXPECT_EQ(Events(view, 1), expected);
  uitest::ChooseFromPopupMenu(0);
}

TEST_F(EventTools, TheSectionMarkerTakesTheOnlyShownGroupAndRefusesWithoutOneOrOnAReadOnlyRecording) {
  const struct {
    const char* what;
    std::vector<const char*> groups;
    BOOL hidden;  // the group hidden once the tool is there
    BOOL readOnly;
    size_t added;
    std::vector<UINT> beeps;
  } cases[] = {{"one group", {"Schlaf"}, FALSE, FALSE, 1, {}},
               {"none", {"Schlaf"}, TRUE, FALSE, 0, {}},
               {"read-only", {"Schlaf"}, FALSE, TRUE, 0, {MB_ICONWARNING}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    app.RequestReadOnly(c.readOnly);
    ProbeView* view = OpenWith(c.groups);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(FileSet(view)->IsReadOnly(), c.readOnly);
    SectionsOn(view);
    ASSERT_NE(view->GetTool2(), nullptr);
    if (c.hidden) FileSet(view)->ShowSectionGroup(0, FALSE);
    const size_t before = Events(view, 1).size();
    // No menu may open: a menu would take the queued choice of a command that does not exist.
    uitest::ChooseFromPopupMenu(99);
    Drag(view, 60, SectionsY(view), 200, SectionsY(view));
    const std::vector<Event> now = Events(view, 1);
    ASSERT_EQ(now.size(), before + c.added);
    if (c.added) {
      EXPECT_EQ(now.back(), (Event{"Schlaf", WholeFirst(view, 60), WholeLast(view, 200), "", ""}));
    }
    EXPECT_EQ(uitest::TakeBeeps(), c.beeps);
    uitest::ChooseFromPopupMenu(0);
  }
}

TEST_F(EventTools, TheSectionMarkerDrawsItsBoxOverTheSectionsBandAndShowsTheRangeInOrder) {
  ProbeView* view = OpenWith({"Schlaf"});
  ASSERT_NE(view, nullptr);
  SectionsOn(view);
  ASSERT_NE(dynamic_cast<CSectionMarkerTool*>(view->GetTool2()), nullptr);
  auto* tool = new Seen<CSectionMarkerTool>(log, main);
  tool->Attach(view, 33203);
  delete view->GetTool2();
  view->SetTool2Raw(tool);
  EXPECT_TRUE(tool->IsBesideTool());
  const int y = SectionsY(view);
  const CString early = Time(view, 60), late = Time(view, 200), length = Span(view, 60, 200);
  UINT top = 0, bottom = 0;
  view->GetLayout()->GetSectionsBand(top, bottom);
  // From the press to one pixel past the pointer, put in order.
  const CRect box(static_cast<int>(view->PointToX(view->XToPoint(60))) + 1, static_cast<int>(top),
                  static_cast<int>(view->PointToX(view->XToPoint(200))), static_cast<int>(bottom));
  Drag(view, 200, y, 60, y);
  // At the press and at the move.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].status, "Channel <All>  Begin " + early + "  End " + late + "  Length " + length);
  EXPECT_EQ(RedBoxes(log[1].drawn), std::vector<CRect>{box});
}

// A recording paused between its two parts (the second begins 100 s after the first ends). A section drawn
// over the pause holds samples of both parts: the times after the pause stay those of the second part, an
// event marked there takes its own time, and a double click on the section selects its samples only.
TEST_F(EventTools, ASectionDrawnOverAPauseKeepsTheTimesAfterIt) {
  MakeProgram();
  SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}};
  std::vector<GroupSpec> groups = {{kMarks, "Marke", 3, 0, 7, 0},
                                   {"33333333-0000-0000-0000-000000000003", "Schlaf", 1, 0, 7, 1},
                                   filesettest::SectionGroup()};
  groups[2].visibility = 0;
  // 30 s in records of 64 samples: part A 0-9.996 s, part B from 110 s.
  const LONG pause = 10 * 256;
  ItemSpec second{2, pause, 30 * 256 - 1, "B"};
  second.beginSeconds = 110;
  ASSERT_TRUE(filesettest::MakeRecording(Path("pause.sig"), 120, groups, {{2, 0, pause - 1, "A"}, second}, signal));
  doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path("pause.sig").c_str()));
  uitest::PumpMessages();
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<ProbeView*>(doc->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  FileSet(view)->ShowSectionGroup(1, FALSE);
  app.GetAppCfg().SetTimeScaleTypeMMs(0);
  view->SetFocus();
  SecondsPerPage(view, 20, 320);
  Repaint(view);
  // The time of a sample of part B.
  const auto expected = [&](LONG sample) {
    return CString((filesettest::Start() + CSTimeSpan(110.0 + static_cast<double>(sample - pause) / 256)).AsString(1));
  };
  const auto timeAt = [&](LONG sample) { return CString(FileSet(view)->GetTimeAtSample(sample).AsString(1)); };
  const LONG after = 12 * 256;
  ASSERT_EQ(timeAt(after), expected(after));

  SectionsOn(view);
  const int from = XOfSample(view, 5 * 256), to = XOfSample(view, 15 * 256);
  const LONG first = WholeFirst(view, from), last = WholeLast(view, to);
  Drag(view, from, SectionsY(view), to, SectionsY(view));
  ASSERT_EQ(Events(view, 1), (std::vector<Event>{{"Schlaf", first, last, "", ""}}));
  for (const LONG sample : {pause, after, last, 20 * 256}) {
    SCOPED_TRACE(sample);
    EXPECT_EQ(timeAt(sample), expected(sample));
    EXPECT_EQ(FileSet(view)->GetSampleAtTime(FileSet(view)->GetTimeAtSample(sample), nullptr), sample);
  }
  EXPECT_EQ(timeAt(first), CString((filesettest::Start() + CSTimeSpan(first / 256.0)).AsString(1)));
  EXPECT_EQ(CString(view->GetDspFile()->GetTimeAtPoint(view->GetDspFile()->SampleToDisplayPoint(after)).AsString(1)),
            expected(after));

  // An instant of "Marke" (a group of all channels) after the pause.
  CStatusGroup* marks = nullptr;
  for (UINT g = 0; g < FileSet(view)->GetNumGroups(); ++g) {
    const CStatusGroup* group = FileSet(view)->GetGroupAt(g);
    if (group->GetGroupName() == "Marke") marks = const_cast<CStatusGroup*>(group);
  }
  ASSERT_NE(marks, nullptr);
  auto* marker = new CEventMarkerTool;
  ASSERT_TRUE(marker->AttachGroup(marks, view, CTraceView::kFirstEventMarkerCmd));
  delete view->GetTool();
  view->SetToolRaw(marker);
  view->SetToolId(CTraceView::kFirstEventMarkerCmd);
  Drag(view, XOfSample(view, after), RowY(view, 0), XOfSample(view, after), RowY(view, 0));
  ASSERT_EQ(Events(view, 3).size(), 1u);
  const CStatusItem* event = nullptr;
  for (int i = 0; i < FileSet(view)->GetNumStatusItems() && !event; ++i)
    if (FileSet(view)->GetStatusItemAt(i)->GetGroup() == marks) event = FileSet(view)->GetStatusItemAt(i);
  ASSERT_NE(event, nullptr);
  EXPECT_GE(event->GetBeginSample(), pause);
  EXPECT_EQ(CString(event->GetBeginTime().AsString(1)), expected(event->GetBeginSample()));

  // A double click on the section with the selection marker takes the section's samples.
  Give<CSelectionMarkerTool>(view, 32900);
  uitest::DoubleClick(view->GetSafeHwnd(), POINT{XOfSample(view, after), RowY(view, 0)});
  uitest::PumpMessages();
  ASSERT_EQ(FileSet(view)->GetNumSelections(), 1);
  EXPECT_EQ(FileSet(view)->GetSelectionAt(0).nFirst, first);
  EXPECT_EQ(FileSet(view)->GetSelectionAt(0).nLast, last);
}

// ---- event eraser ----

// Events of "Marke" over samples 512-639 on Fp1 (inside the rectangle), 1024-1279 on Fp2 (touched only)
// and 512-639 on Fp2 (not in the rows when only Fp1 is erased).
std::vector<ItemSpec> ErasedEvents() {
  return {{0, 512, 639, "Innen", -1, "Fp1"}, {0, 1024, 1279, "Halb", -1, "Fp2"}, {0, 512, 639, "Unten", -1, "Fp2"}};
}

TEST_F(EventTools, TheEventEraserDeletesTheTouchedOrOnlyTheContainedEventsAfterTheDialog) {
  const struct {
    const char* what;
    int answer;     // 0: cancel
    int choice;     // the button clicked before OK, 0: none
    std::vector<CString> left;
  } cases[] = {{"all touched", IDOK, 2057, {}},
               {"only contained", IDOK, 2058, {"Halb"}},
               {"cancel", 0, 0, {"Innen", "Halb", "Unten"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ProbeView* view = OpenWith({}, ErasedEvents());
    ASSERT_NE(view, nullptr);
    Give<CEventEraserTool>(view, 32704);
    // Samples 256 to 1152: the first event wholly, the second partly; both rows.
    const int a = XOfSample(view, 256), b = XOfSample(view, 1152);
    bool shown = false;
    uitest::OnDialog(CDeleteItemDlg::IDD, [&](uitest::DialogDriver& d) {
      shown = true;
      EXPECT_EQ(d.Text(2057), CString("&Alle 3 angeschnittenen Ereignisse"));
      EXPECT_EQ(d.Text(2058), CString("&Nur die 2 komplett enthaltenen Ereignisse"));
      EXPECT_EQ(d.CheckState(2057), BST_CHECKED);
      // The touched events are shown selected while the dialog asks.
      for (int i = 0; i < FileSet(view)->GetNumStatusItems(); ++i) {
        const CStatusItem* item = FileSet(view)->GetStatusItemAt(i);
        if (item->GetGroup()->GetGroupType() == 3) {
          EXPECT_TRUE(FileSet(view)->IsItemSelected(item));
        }
      }
      if (c.choice) d.Click(c.choice);
      d.Click(c.answer ? IDOK : IDCANCEL);
    });
    Drag(view, a, RowY(view, 0), b, RowY(view, 1));
    EXPECT_TRUE(shown);
    std::vector<CString> left;
    for (const Event& e : Events(view, 3)) left.push_back(e.name);
    std::sort(left.begin(), left.end());
    std::vector<CString> expected = c.left;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (int i = 0; i < FileSet(view)->GetNumStatusItems(); ++i)
      EXPECT_FALSE(FileSet(view)->IsItemSelected(FileSet(view)->GetStatusItemAt(i)));
  }
}

TEST_F(EventTools, TheEventEraserAsksNothingWithoutEventsAndPreselectsOnlyContainedWhenAllAreInside) {
  ProbeView* view = OpenWith({}, ErasedEvents());
  ASSERT_NE(view, nullptr);
  Give<CEventEraserTool>(view, 32704);
  // Over Fp1 only, samples 256 to 900: the one event there lies wholly inside.
  int dialogs = 0;
  uitest::OnDialog(CDeleteItemDlg::IDD, [&](uitest::DialogDriver& d) {
    ++dialogs;
    EXPECT_EQ(d.CheckState(2058), BST_CHECKED);
    d.Click(IDOK);
  });
  Drag(view, XOfSample(view, 256), RowY(view, 0), XOfSample(view, 900), RowY(view, 0));
  EXPECT_EQ(dialogs, 1);
  std::vector<CString> left;
  for (const Event& e : Events(view, 3)) left.push_back(e.name);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<CString>{"Halb", "Unten"}));
  // Nothing under the rectangle: no dialog.
  Drag(view, XOfSample(view, 1600), RowY(view, 0), XOfSample(view, 2000), RowY(view, 1));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Events(view, 3).size(), 2u);
}

// ---- event property tool ----

TEST_F(EventTools, ThePropertyToolEditsTheOneEventUnderItsRectangleAndReplacesItOnOk) {
  const struct {
    const char* what;
    const char* answer;  // null: cancel
    BOOL readOnlyFile;
    std::vector<CString> names;
    std::vector<int> readOnly;
  } cases[] = {{"ok", "Neu", FALSE, {"Halb", "Neu", "Unten"}, {0}},
               {"cancel", nullptr, FALSE, {"Halb", "Innen", "Unten"}, {0}},
               {"read-only recording", "Neu", TRUE, {"Halb", "Innen", "Unten"}, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    app.RequestReadOnly(c.readOnlyFile);
    ProbeView* view = OpenWith({}, ErasedEvents());
    ASSERT_NE(view, nullptr);
    Give<CPropertyTool>(view, 32703);
    Log().newName = c.answer;
    Drag(view, XOfSample(view, 256), RowY(view, 0), XOfSample(view, 900), RowY(view, 0));
    EXPECT_EQ(Log().names, std::vector<CString>{"Innen"});
    EXPECT_EQ(Log().readOnly, c.readOnly);
    std::vector<CString> names;
    for (const Event& e : Events(view, 3)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(uitest::TakePopupMenus().empty());
  }
}

TEST_F(EventTools, ThePropertyToolOffersOneEntryPerGroupAndNameWhenSeveralEventsAreTouched) {
  // Two "Marke: Gleich" events and one "Fest: Anders" (not editable: read-only).
  std::vector<ItemSpec> items = {{0, 512, 639, "Gleich", -1, "Fp1"},
                                 {0, 700, 760, "Gleich", -1, "Fp1"},
                                 {1, 600, 800, "Anders", -1, "Fp1"}};
  ProbeView* view = OpenWith({}, items);
  ASSERT_NE(view, nullptr);
  Give<CPropertyTool>(view, 32703);
  Log().newName = nullptr;
  const int a = XOfSample(view, 256), b = XOfSample(view, 900), y = RowY(view, 0);
  const struct {
    UINT choice;
    std::vector<CString> edited;
    std::vector<int> readOnly;
  } cases[] = {{0, {}, {}}, {1, {"Gleich"}, {0}}, {2, {"Anders"}, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Log() = EditorLog();
    uitest::ChooseFromPopupMenu(c.choice);
    Drag(view, b, y, a, y);
    const auto menus = uitest::TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<CString> entries;
    for (const auto& item : menus[0]) entries.push_back(item.text);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<CString>{"Fest: Anders", "Marke: Gleich"}));
    EXPECT_EQ(Log().names, c.edited);
    EXPECT_EQ(Log().readOnly, c.readOnly);
  }
}

TEST_F(EventTools, ThePropertyToolSplitsTheEntryAtItsFirstColonAndShowsTheRangeAsDrawn) {
  ProbeView* view = OpenWith({}, {{0, 512, 639, "Gleich", -1, "Fp1"}, {2, 600, 800, "X", -1, "Fp2"}});
  ASSERT_NE(view, nullptr);
  auto* tool = new Seen<CPropertyTool>(log, main);
  ASSERT_TRUE(tool->Attach(view, 32703));
  delete view->GetTool();
  view->SetToolRaw(tool);
  const int a = XOfSample(view, 256), b = XOfSample(view, 900);
  // From bottom right to top left.
  uitest::ChooseFromPopupMenu(0);
  Drag(view, b, RowY(view, 1), a, RowY(view, 0));
  auto menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  UINT colon = 0;
  for (const auto& item : menus[0])
    if (item.text == "Art: A: X") colon = item.id;
  ASSERT_NE(colon, 0u);
  CRect top, bottom;
  view->GetChannelBand(&top, 0);
  view->GetChannelBand(&bottom, 1);
  const CRect box(static_cast<int>(view->PointToX(view->XToPoint(a))) + 1, top.top,
                  static_cast<int>(view->PointToX(view->XToPoint(b))), bottom.bottom);
  // At the press, at the move and once more at the release.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(RedBoxes(log[1].drawn), std::vector<CRect>{box});
  // The labels top to bottom; the times as drawn: the press is the later one.
  EXPECT_EQ(log[1].status, "Fp1... Fp2  Begin " + Time(view, b) + "  End " + Time(view, a) + "  Length " + Span(view, a, b));
  // The group name ends at the first colon: "Art" has no event "A: X".
  uitest::ChooseFromPopupMenu(colon);
  Drag(view, b, RowY(view, 1), a, RowY(view, 0));
  EXPECT_EQ(uitest::TakePopupMenus().size(), 1u);
  EXPECT_TRUE(Log().names.empty());
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// ---- event marker ----

// Reports of the base services' assertion: file and line.
std::vector<std::pair<std::string, LONG>>& Reports() {
  static std::vector<std::pair<std::string, LONG>> reports;
  return reports;
}

// The program's marker with the view's marking flag kept at every Show of its drag; it can take the capture
// away from the view at a Show.
class ProbeMarker : public Seen<CEventMarkerTool> {
 public:
  using Seen<CEventMarkerTool>::Seen;
  void Show(BOOL bShow) override {
    if (IsDragging()) {
      marking.push_back(m_pView->IsEventMarking());
      if (thief && static_cast<int>(marking.size()) == stealAt) thief->SetCapture();
    }
    Seen<CEventMarkerTool>::Show(bShow);
  }
  std::vector<BOOL> marking;
  CWnd* thief = nullptr;
  int stealAt = 0;
};

class EventMarker : public EventTools {
 protected:
  void SetUp() override {
    EventTools::SetUp();
    Reports().clear();
    KvtSetAssertHook([](const char* file, LONG line, BOOL) {
      Reports().emplace_back(file, line);
      return 0;
    });
  }
  void TearDown() override {
    KvtSetAssertHook(nullptr);
    EventTools::TearDown();
  }
  // Six channels at 256 Hz, 30 records of a second, 10 s a page on 320 pixels (8 samples a pixel), and the
  // groups of the marker's choices and names: "Kanal" on "fp1", "Alle" on all channels, the detector groups of periodic limb movements
  // (over "LAT1,RAT1") and of extrasystoles (over "EKG", instants), "Punkt" (instants), the section group "Teil" (the recording's first group: its sections inside a
  // range make the recording refuse the range),
  // "Frei" with free names and the default names "Alpha" and "Beta", "Text" with free names and no default
  // names, "Erkannt" of type 2, desaturations with the one default name "Desat", pressure therapy with the
  // modes "Cpap-Modus" and "BiLevel" and the default names "bilevel" and "Auto", the body position with
  // "Links" and "Rechts", and "Gesperrt" whose names may not be edited.
  ProbeView* OpenMarking(std::vector<ItemSpec> items = {}) {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}, {"LAT1", 1, 256}, {"RAT1", 1, 256}, {"EKG", 1, 256}, {"C3", 1, 256}};
    std::vector<GroupSpec> groups = {
        {"44444444-0000-0000-0000-000000000001", "Kanal", 3, 0, 7, 1},
        {"44444444-0000-0000-0000-000000000002", "Alle", 3, 0, 7, 1},
        {CString(StsGroupId::kPeriodicLimbMovements).MakeLower(), "PLM", 3, 0, 7, 1, {{"DetChan", "LAT1,RAT1"}}},
        {StsGroupId::kExtrasystole, "ES", 3, 0, 7, 0, {{"DetChan", "EKG"}}},
        {"44444444-0000-0000-0000-000000000005", "Punkt", 3, 0, 7, 0},
        {"44444444-0000-0000-0000-000000000006", "Teil", 1, 0, 7, 1},
        {"44444444-0000-0000-0000-000000000007", "Frei", 3, 0, 7, 1},
        {"44444444-0000-0000-0000-000000000008", "Text", 3, 0, 7, 1},
        {"44444444-0000-0000-0000-000000000009", "Erkannt", 2, 0, 7, 1},
        {StsGroupId::kDesaturation, "Entsaettigung", 3, 0, 7, 1},
        {StsGroupId::kPap, "PAP", 3, 0, 7, 1, {{"CPAP", "Cpap-Modus"}, {"BILEVEL", "BiLevel"}}},
        {StsGroupId::kBodyPosition, "Lage", 3, 0, 7, 1},
        {"44444444-0000-0000-0000-00000000000d", "Gesperrt", 3, 0, 5, 1}};
    ProbeView* view = Open(30, groups, items, signal);
    if (!view) return nullptr;
    Group(view, "Kanal")->SetGroupChannelAndType("fp1", 0);
    Group(view, "PLM")->SetGroupChannelAndType("", 0xFFFFFFFE);
    Group(view, "ES")->SetGroupChannelAndType("", 0xFFFFFFFE);
    const auto names = [&](const char* group, std::vector<std::pair<const char*, COLORREF>> defaults) {
      CStatusGroup* g = Group(view, group);
      g->SetGroupEventNameType(1);
      for (const auto& [name, colour] : defaults) g->AddDefaultEvent(name, colour);
    };
    names("Frei", {{"Alpha", 0x0000FF}, {"Beta", 0xFF0000}});
    names("Text", {});
    names("Entsaettigung", {{"Desat", 0x00FFFF}});
    names("PAP", {{"bilevel", 0x000080}, {"Auto", 0x008000}});
    names("Lage", {{"Links", 0x800000}, {"Rechts", 0x808000}});
    names("Gesperrt", {{"Alpha", 0x0000FF}});
    Group(view, "PAP")->AddProperty("Name", "");
    FileSet(view)->RefreshMruEventNames();
    app.GetAppCfg().SetTimeScaleTypeMMs(0);
    view->SetFocus();
    SecondsPerPage(view, 10, 320);
    Repaint(view);
    view->DropItemHandlers();
    for (UINT g = 0; g < FileSet(view)->GetNumGroups(); ++g)
      view->GetStsItmManager().AddHandler(FileSet(view)->GetGroupAt(g)->GetGroupID(), new TestEditor, new NoPainter, 0);
    return view;
  }
  CStatusGroup* Group(ProbeView* view, const char* name) {
    for (UINT g = 0; g < FileSet(view)->GetNumGroups(); ++g)
      if (FileSet(view)->GetGroupAt(g)->GetGroupName() == name) return const_cast<CStatusGroup*>(FileSet(view)->GetGroupAt(g));
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  // The marker of the group (null: automatic), made and attached as the view does.
  ProbeMarker* Marker(ProbeView* view, CStatusGroup* group) {
    auto* tool = new ProbeMarker(log, main);
    EXPECT_TRUE(tool->AttachGroup(group, view, CTraceView::kFirstEventMarkerCmd));
    delete view->GetTool();
    view->SetToolRaw(tool);
    view->SetToolId(CTraceView::kFirstEventMarkerCmd);
    return tool;
  }
  // The program ini's "Apply MRU event" ("": missing).
  static void ApplyMru(const char* value) {
    CFileProfile ini;
    ASSERT_TRUE(ini.Open(CAppCfg::ProgramIniPath(), 0));
    if (*value) ini.Write("Trace-View", "Apply MRU event", value);
    ini.Close();
  }
  static CString AppliedMru() {
    CFileProfile ini;
    CString value;
    if (ini.Open(CAppCfg::ProgramIniPath(), 1)) ini.Read("Trace-View", "Apply MRU event", value, "<missing>");
    return value;
  }
  // A drag with the keys held at the release.
  static void DragWith(ProbeView* view, int x, int y, int x2, UINT keys) {
    const HWND wnd = view->GetSafeHwnd();
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, POINT{x, y}, 0);
      uitest::MouseDown(wnd, POINT{x, y}, MK_LBUTTON);
      if (x2 != x) uitest::MouseMove(wnd, POINT{x2, y}, MK_LBUTTON, keys);
      uitest::MouseUp(wnd, POINT{x2, y}, MK_LBUTTON, keys);
    }
    uitest::PumpMessages();
  }
  std::set<const CStatusItem*> Items(ProbeView* view) {
    std::set<const CStatusItem*> items;
    for (int i = 0; i < FileSet(view)->GetNumStatusItems(); ++i) items.insert(FileSet(view)->GetStatusItemAt(i));
    return items;
  }
  // The one event that is not among those before; null when none was added.
  const CStatusItem* Added(ProbeView* view, const std::set<const CStatusItem*>& before) {
    const CStatusItem* added = nullptr;
    for (const CStatusItem* item : Items(view)) {
      if (before.count(item)) continue;
      EXPECT_EQ(added, nullptr) << "more than one event added";
      added = item;
    }
    return added;
  }
  static Event EventOf(const CStatusItem* item) {
    return {item->GetGroup()->GetGroupName(), item->GetBeginSample(), item->GetEndSample(), item->GetChannel(), item->GetName()};
  }
};

TEST_F(EventMarker, TheGroupIsTheFixedOneWhileItsChannelIsShownOrTheOneOfTheRowPressed) {
  const struct {
    const char* what;
    const char* group;  // null: automatic
    int row;
    bool hideFp1;
    const char* marked;  // null: refused
    const char* channel;
  } cases[] = {{"channel group from another row", "Kanal", 5, false, "Kanal", "fp1"},
               {"channel group not shown", "Kanal", 1, true, nullptr, ""},
               {"all-channel group", "Alle", 3, false, "Alle", ""},
               {"automatic: the channel's group", nullptr, 0, false, "Kanal", "fp1"},
               {"automatic: listed by the PLMS group", nullptr, 3, false, "PLM", "RAT1"},
               {"automatic: the extrasystole group", nullptr, 4, false, "ES", "EKG"},
               {"automatic: no group for the row", nullptr, 5, false, nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ProbeView* view = OpenMarking();
    ASSERT_NE(view, nullptr);
    if (c.hideFp1) {
      view->GetDspFile()->ShowChannel(0, 0);
      Repaint(view);
    }
    ProbeMarker* tool = Marker(view, c.group ? Group(view, c.group) : nullptr);
    const auto before = Items(view);
    const int a = 60, b = 200, y = RowY(view, c.row);
    Drag(view, a, y, b, y);
    EXPECT_FALSE(view->IsEventMarking());
    const CStatusItem* added = Added(view, before);
    if (!c.marked) {
      EXPECT_EQ(added, nullptr);
      EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 100}}));
      EXPECT_TRUE(tool->marking.empty());
      continue;
    }
    EXPECT_TRUE(uitest::TakeTones().empty());
    EXPECT_EQ(tool->marking, std::vector<BOOL>(tool->marking.size(), TRUE));
    EXPECT_FALSE(tool->marking.empty());
    ASSERT_NE(added, nullptr);
    const bool extent = Group(view, c.marked)->GetGroupExtent() != 0;
    // Named after the group: the missing "Apply MRU event" applies.
    EXPECT_EQ(EventOf(added), (Event{c.marked, extent ? SampleAt(view, a) : SampleAt(view, b), SampleAt(view, b), c.channel, c.marked}));
    EXPECT_EQ(added->GetColor(), Group(view, c.marked)->GetGroupColor());
    EXPECT_EQ(added->GetVisibility(), 1u);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EventMarker, AFixedGroupOfAnotherTypeIsReportedAndTheFlagIsOffAfterEscOrALostCapture) {
  ProbeView* view = OpenMarking();
  ASSERT_NE(view, nullptr);
  Marker(view, Group(view, "Teil"));
  Drag(view, 60, RowY(view, 0), 200, RowY(view, 0));
  EXPECT_EQ(Reports(), (std::vector<std::pair<std::string, LONG>>{{"vtools", 2109}}));
  EXPECT_FALSE(view->IsEventMarking());
  const size_t before = FileSet(view)->GetNumStatusItems();
  for (int lost = 0; lost < 2; ++lost) {
    SCOPED_TRACE(lost);
    ProbeMarker* tool = Marker(view, Group(view, "Alle"));
    const HWND wnd = view->GetSafeHwnd();
    if (lost) {
      tool->thief = main;
      tool->stealAt = 2;
    }
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(wnd, POINT{60, RowY(view, 0)}, 0);
      uitest::MouseDown(wnd, POINT{60, RowY(view, 0)}, MK_LBUTTON);
      uitest::MouseMove(wnd, POINT{200, RowY(view, 0)}, MK_LBUTTON);
      if (!lost) uitest::KeyDown(wnd, VK_ESCAPE);
    }
    uitest::PumpMessages();
    if (CWnd::GetCapture()) ReleaseCapture();
    EXPECT_EQ(tool->marking, (std::vector<BOOL>{TRUE, TRUE}));
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_FALSE(view->IsEventMarking());
    uitest::MouseUp(wnd, POINT{200, RowY(view, 0)});
    uitest::PumpMessages();
  }
  EXPECT_EQ(static_cast<size_t>(FileSet(view)->GetNumStatusItems()), before);
}

TEST_F(EventMarker, ItDrawsOverTheTargetRowOrTheTracesAndShowsTheRangeInOrder) {
  ProbeView* view = OpenMarking();
  ASSERT_NE(view, nullptr);
  UINT top = 0, bottom = 0;
  view->GetLayout()->GetTracesBand(top, bottom);
  CRect fp1;
  view->GetChannelBand(&fp1, 0);
  const int a = 60, b = 200;
  const int left = static_cast<int>(view->PointToX(view->XToPoint(a))) + 1;
  const int right = static_cast<int>(view->PointToX(view->XToPoint(b)));
  const CString range = "  Begin " + Time(view, a) + "  End " + Time(view, b) + "  Length " + Span(view, a, b);
  const struct {
    const char* group;
    int row;
    std::vector<CRect> boxes;
    std::vector<int> lines;
    CString status;
  } cases[] = {{"Kanal", 5, {CRect(left, fp1.top, right, fp1.bottom)}, {}, "Channel Fp1" + range},
               {"Alle", 2, {CRect(left, static_cast<int>(top), right, static_cast<int>(bottom))}, {}, "Channel <All>" + range},
               {"Punkt", 2, {}, {static_cast<int>(view->PointToX(view->XToPoint(a)))}, "Channel <All>" + range}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    log.clear();
    Marker(view, Group(view, c.group));
    // Right to left: the earlier time first all the same.
    Drag(view, b, RowY(view, c.row), a, RowY(view, c.row));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].status, c.status);
    EXPECT_EQ(RedBoxes(log[1].drawn), c.boxes);
    EXPECT_EQ(tooltest::RedVerticals(log[1].drawn), c.lines);
    EXPECT_TRUE(log[1].modesKept);
  }
  // The marks go with the release: the page image is copied over them.
  Marker(view, Group(view, "Alle"));
  uitest::DrawingRecorder recorder(view->GetOffscreenDC());
  Drag(view, a, RowY(view, 0), b, RowY(view, 0));
  const auto drawn = recorder.Records();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().kind, platform::ui::DrawRecord::Kind::Blt);
}

TEST_F(EventMarker, TheReleaseRefusesEmptyAndRefusedRangesAndMarksAnInstantWithoutMoving) {
  // An event of the section group "Teil" (the recording's first group) over samples 1200-1300.
  ProbeView* view = OpenMarking({{5, 1200, 1300, "Drin"}});
  ASSERT_NE(view, nullptr);
  const int x = XOfSample(view, 1000), inside = XOfSample(view, 1250), beyond = XOfSample(view, 1400);
  auto before = Items(view);
  Marker(view, Group(view, "Alle"));
  Drag(view, x, RowY(view, 0), x, RowY(view, 0));
  Drag(view, beyond, RowY(view, 0), x, RowY(view, 0));
  EXPECT_EQ(uitest::TakeBeeps(), (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
  EXPECT_EQ(Added(view, before), nullptr);
  // A range that holds no event of the first group whole is marked.
  Drag(view, inside, RowY(view, 0), beyond, RowY(view, 0));
  EXPECT_TRUE(uitest::TakeBeeps().empty());
  const CStatusItem* added = Added(view, before);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(EventOf(added), (Event{"Alle", SampleAt(view, inside), SampleAt(view, beyond), "", "Alle"}));
  // An instant: also without moving.
  before = Items(view);
  Marker(view, Group(view, "Punkt"));
  Drag(view, x, RowY(view, 3), x, RowY(view, 3));
  added = Added(view, before);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(EventOf(added), (Event{"Punkt", SampleAt(view, x), SampleAt(view, x), "", "Punkt"}));
  EXPECT_TRUE(uitest::TakeBeeps().empty());
}

TEST_F(EventMarker, TheSettingAndCtrlTellWhetherTheLastNameIsAppliedOrAsked) {
  const struct {
    const char* setting;  // "": missing
    UINT keys;
    bool applies;
  } cases[] = {{"", 0, true},        {"", MK_CONTROL, true},   {"Yes", 0, true},
               {"Yes", MK_CONTROL, false}, {"No", 0, false}, {"No", MK_CONTROL, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + (c.keys ? " with Ctrl" : ""));
    TearDown();
    SetUp();
    ProbeView* view = OpenMarking();
    ASSERT_NE(view, nullptr);
    ApplyMru(c.setting);
    FileSet(view)->SetMruEventName("Frei", "Beta", 1);
    Marker(view, Group(view, "Frei"));
    const auto before = Items(view);
    uitest::ChooseFromPopupMenu(1);
    DragWith(view, 60, RowY(view, 0), 200, c.keys);
    const auto menus = uitest::TakePopupMenus();
    EXPECT_EQ(menus.size(), c.applies ? 0u : 1u);
    uitest::ClearScripts();
    const CStatusItem* added = Added(view, before);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetName(), c.applies ? "Beta" : "Alpha");
    EXPECT_EQ(added->GetColor(), c.applies ? 0xFF0000u : 0x0000FFu);
    EXPECT_EQ(FileSet(view)->GetMruEventName("Frei"), c.applies ? "Beta" : "Alpha");
    EXPECT_EQ(AppliedMru(), *c.setting ? c.setting : "Yes");
  }
}

TEST_F(EventMarker, ApplyingNamesByTheGroup) {
  ProbeView* view = OpenMarking();
  ASSERT_NE(view, nullptr);
  ApplyMru("Yes");
  const struct {
    const char* group;
    UINT choice;               // from the menu, when one shows
    const char* edited;        // the editor's answer, when it opens (null: cancel)
    bool menu;
    std::vector<CString> editor;  // the names the editor got
    const char* name;          // null: nothing added
    COLORREF colour;
  } cases[] = {
      {"Alle", 0, nullptr, false, {}, "Alle", 0x00FF00},
      {"Erkannt", 0, nullptr, false, {}, "", 0x00FF00},
      // Free names not yet chosen since the recording opened: the menu all the same.
      {"Frei", 0, nullptr, true, {}, nullptr, 0},
      {"Frei", 2, nullptr, true, {}, "Beta", 0xFF0000},
      {"Frei", 0, nullptr, false, {}, "Beta", 0xFF0000},
      // No name yet: the editor, starting from the free text.
      {"Text", 0, nullptr, false, {"Freier Text"}, nullptr, 0},
      {"Text", 0, "Notiz", false, {"Freier Text"}, "Notiz", 0x00FF00},
      {"Text", 0, nullptr, false, {}, "Notiz", 0x00FF00},
      {"Entsaettigung", 0, nullptr, false, {}, "Desat", 0x00FFFF},
      // Always asked.
      {"Lage", 2, nullptr, true, {}, "Rechts", 0x808000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.choice));
    Log() = EditorLog();
    Log().newName = c.edited;
    const auto before = Items(view);
    Marker(view, Group(view, c.group));
    uitest::ChooseFromPopupMenu(c.choice);
    Drag(view, 60, RowY(view, 0), 200, RowY(view, 0));
    EXPECT_EQ(uitest::TakePopupMenus().size(), c.menu ? 1u : 0u);
    uitest::ClearScripts();
    EXPECT_EQ(Log().names, c.editor);
    const CStatusItem* added = Added(view, before);
    if (!c.name) {
      EXPECT_EQ(added, nullptr);
      continue;
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetName(), c.name);
    EXPECT_EQ(added->GetColor(), c.colour);
  }
}

TEST_F(EventMarker, ThePickMenuOffersTheLastNameTheDefaultNamesAndFreeText) {
  ProbeView* view = OpenMarking();
  ASSERT_NE(view, nullptr);
  ApplyMru("No");
  using MenuItems = std::vector<std::pair<UINT, CString>>;
  const auto shown = [](const std::vector<uitest::ShownMenuItem>& menu) {
    MenuItems items;
    for (const auto& item : menu) items.emplace_back(item.id, item.text);
    return items;
  };
  const struct {
    const char* group;
    UINT choice;
    const char* edited;
    MenuItems items;
    std::vector<CString> editor;
    const char* name;  // null: nothing added
    const char* mode;  // the "Name" property of a pressure event
  } cases[] = {
      {"Frei", 100, "Eigen", {{150, "Alpha"}, {0, ""}, {1, "Alpha"}, {2, "Beta"}, {0, ""}, {100, "Free Text..."}},
       {"Freier Text"}, "Eigen", ""},
      {"Frei", 150, nullptr, {{150, "Eigen"}, {0, ""}, {1, "Alpha"}, {2, "Beta"}, {0, ""}, {100, "Free Text..."}},
       {}, "Eigen", ""},
      {"Frei", 100, nullptr, {{150, "Eigen"}, {0, ""}, {1, "Alpha"}, {2, "Beta"}, {0, ""}, {100, "Free Text..."}},
       {"Freier Text"}, nullptr, ""},
      // Names that may not be edited are not offered.
      {"Gesperrt", 0, nullptr, {{150, "Alpha"}, {0, ""}, {0, ""}, {100, "Free Text..."}}, {}, nullptr, ""},
      // Pressure therapy: the mode goes into the property, the event keeps no name, the editor confirms.
      {"PAP", 1, "", {{150, "bilevel"}, {0, ""}, {1, "bilevel"}, {2, "Auto"}}, {""}, "", "BiLevel"},
      {"PAP", 2, "", {{150, "bilevel"}, {0, ""}, {1, "bilevel"}, {2, "Auto"}}, {""}, "", "Cpap-Modus"},
      {"PAP", 2, nullptr, {{150, "Auto"}, {0, ""}, {1, "bilevel"}, {2, "Auto"}}, {""}, nullptr, ""},
      {"Lage", 1, nullptr, {{150, "Links"}, {0, ""}, {1, "Links"}, {2, "Rechts"}}, {}, "Links", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.choice));
    Log() = EditorLog();
    Log().newName = c.edited;
    const auto before = Items(view);
    Marker(view, Group(view, c.group));
    uitest::ChooseFromPopupMenu(c.choice);
    Drag(view, 60, RowY(view, 0), 200, RowY(view, 0));
    const auto menus = uitest::TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(shown(menus[0]), c.items);
    EXPECT_EQ(Log().names, c.editor);
    const CStatusItem* added = Added(view, before);
    if (!c.name) {
      EXPECT_EQ(added, nullptr);
      continue;
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetName(), c.name);
    EXPECT_EQ(CString(added->GetPropertyValueAt("Name")), c.mode);
  }
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
