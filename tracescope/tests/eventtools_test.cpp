// The tools that change a recording's events and sections, driven with presses, moves and releases queued
// for the view: the section marker in the enlarged sections band, the event eraser with its confirmation
// dialog and the event property tool with a test editor registered for the event group.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "traceviewtest.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/tools/eventerasertool.h"
#include "tracescope/tools/propertytool.h"
#include "tracescope/tools/sectionmarkertool.h"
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

// What the test editor saw and answers.
struct EditorLog {
  std::vector<int> readOnly;
  std::vector<CString> names;  // the event's name as the editor got it
  const char* newName = nullptr;  // null: cancel
};
EditorLog& Log() {
  static EditorLog log;
  return log;
}
class TestEditor : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView*, CArrayNewWindows*) override {
    Log().readOnly.push_back(readOnly);
    Log().names.push_back(item->GetName());
    if (!Log().newName) return 0;
    item->SetName(Log().newName);
    return 1;
  }
};
class NoPainter : public CStsItmDraw {
 public:
  void Draw(const CStatusItem*, CDC*, CView*, LONG, LONG, LONG, LONG) override {}
};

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

// What a tool showed at one Show while it was dragged.
struct Shown {
  CString status;
  std::vector<CRect> boxes;  // the red hollow rectangles drawn into the off-screen image
};

std::vector<CRect> RedBoxes(const std::vector<platform::ui::DrawRecord>& drawn) {
  std::vector<CRect> boxes;
  for (const auto& r : drawn)
    if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 0, 0) && r.points.size() == 5)
      boxes.emplace_back(r.points[0].x, r.points[0].y, r.points[2].x + 1, r.points[2].y + 1);
  return boxes;
}

// The program's tool with what it shows during its drags recorded.
template <class Tool>
class Seen : public Tool {
 public:
  Seen(std::vector<Shown>& log, CMainFrame* main) : m_log(log), m_main(main) {}
  void Show(BOOL bShow) override {
    if (!this->IsDragging()) return Tool::Show(bShow);
    uitest::DrawingRecorder recorder(this->m_pView->GetOffscreenDC());
    Tool::Show(bShow);
    m_log.push_back({uitest::StatusPaneTexts(m_main->GetStatusBar().GetSafeHwnd()).at(1), RedBoxes(recorder.Records())});
  }

 private:
  std::vector<Shown>& m_log;
  CMainFrame* m_main;
};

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
  // event group "Marke" (with extent), the group "Fest" whose events may not be edited, the section
  // groups given and the events given.
  ProbeView* OpenWith(std::vector<const char*> sectionGroups, std::vector<ItemSpec> items = {}) {
    MakeProgram();
    SignalSpec signal;
    signal.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}};
    std::vector<GroupSpec> groups = {{kMarks, "Marke", 3, 0, 7, 1}, {kLocked, "Fest", 3, 0, 5, 1}};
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
  EXPECT_EQ(log[1].boxes, std::vector<CRect>{box});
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
  // Two "Marke: Gleich" events, one "Fest: Anders" (not editable: read-only) and a group name with a colon.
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

}  // namespace
