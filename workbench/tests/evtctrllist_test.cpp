// The events bar's list: the texts it hands out, how it fits them into cells and draws its rows, how it
// sorts, and what it repaints when rows change.
#include "workbench/reviewbars/evtctrllist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "testsupport/raises.h"
#include "recordingdc.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using platform::ui::DrawRecord;

// The control id also goes into the notifications the tests build by hand. A test that needs a
// second list on the same host gives it kListId + 1, so that the two children keep different ids.
constexpr UINT kListId = 5331;

// A global, because the assert hook is a plain function pointer and cannot carry a pointer to the
// fixture. SetUp clears it, so what a test finds here was reported during its own run.
std::vector<std::string> g_evtCtrlListReports;
// Keeps just the unit's name and drops the line number, so a test can compare which unit reported
// without depending on where in it the assertion stands.
int EvtCtrlListRecordReport(const char* unit, LONG, BOOL) {
  g_evtCtrlListReports.emplace_back(unit);
  return 0;
}

// The list with its cell fitting in reach, counting the texts asked for and the rows drawn.
class EventList : public CEvtCtrlList {
 public:
  using CEvtCtrlList::FitCellText;
  // Being virtual, this also catches the direct call in DrawRow, which goes through a CEvtCtrlList
  // reference. The row is noted first and the base class then does the real drawing.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    drawn.insert(static_cast<int>(item->itemID));
    CEvtCtrlList::DrawItem(item);
  }
  // The entry in this class's message map is found before the base class's, so the base handler
  // has to be called from here or the request would stay unanswered. Wide requests
  // (LVN_GETDISPINFOW) have no entry here and are not counted.
  void CountDispInfo(NMHDR* header, LRESULT* result) {
    asked.insert(reinterpret_cast<NMLVDISPINFO*>(header)->item.iItem);
    OnGetDispInfo(header, result);
  }
  // Call this just before the action under test, otherwise rows from earlier painting are still in
  // the sets.
  void Forget() {
    drawn.clear();
    asked.clear();
  }
  // A set records which rows were touched, not how often. Being ordered, its last element is the
  // highest row, which the test with a hundred thousand rows compares with the page size.
  std::set<int> drawn;
  std::set<int> asked;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EventList, CEvtCtrlList)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, CountDispInfo)
END_MESSAGE_MAP()

// An event at hh:mm:ss of 3 March 2011 with a duration in seconds.
std::unique_ptr<SEVENTDATA> EvtCtrlListEvent(const char* name, int hour, int minute, int second, double duration = 0,
                                  const char* type = "Arousal") {
  // The caller owns the record and the list is handed a raw pointer to it. Since the date is
  // fixed, two events differ in time only by their hour, minute and second.
  auto event = std::make_unique<SEVENTDATA>();
  event->m_strName = name;
  event->m_strType = type;
  event->m_time = CSDateTime(2011, 3, 3, static_cast<UINT>(hour), static_cast<UINT>(minute), static_cast<UINT>(second), 0);
  event->m_duration = CSTimeSpan(duration);
  return event;
}

// Gives each test a visible host window with a prepared, empty list as its child, and collects
// assertion reports instead of letting them through to the earlier hook. The host has to be a real
// window because list view notifications go to the parent, which reflects them to the list.
class EventListTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    g_evtCtrlListReports.clear();
    // Installed before the windows are made, so reports from their creation are recorded too. The
    // hook returned here is put back in TearDown.
    previousHook = KvtSetAssertHook(EvtCtrlListRecordReport);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 300), nullptr, 0));
    ASSERT_TRUE(Make(list));
    list.Prepare();
  }
  void TearDown() override {
    // The child goes before its parent. The IsWindow test is needed because TearDown also runs
    // after a failed ASSERT in SetUp, when one or both windows may not exist.
    for (CWnd* wnd : {static_cast<CWnd*>(&list), &host})
      if (::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
    platform::ui::ResetSystemMetrics();
    KvtSetAssertHook(previousHook);
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  bool Make(CEvtCtrlList& made, UINT id = kListId) {
    // With LVS_OWNERDATA the list view stores no texts and asks for them through LVN_GETDISPINFO;
    // with LVS_OWNERDRAWFIXED it leaves the painting of a row to DrawItem. Make does not call
    // Prepare, so a test can also look at an unprepared list.
    return made.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED,
                       CRect(0, 0, 400, 280), &host, id) != FALSE;
  }
  // Adds the events as rows without update and publishes the count once, as a refill does.
  void Fill(CEvtCtrlList& target, const std::vector<std::unique_ptr<SEVENTDATA>>& events) {
    // An index beyond the count appends, so 0xFFFFFFFF keeps the vector's order. The 0 suppresses
    // the update for each row, which is why UpdateEventCount must follow before the list view
    // knows the new number of rows.
    for (const auto& event : events) target.AddEvent(0xFFFFFFFF, event.get(), 0);
    target.UpdateEventCount();
  }
  // The names of the rows, top to bottom.
  static std::vector<std::string> Names(const CEvtCtrlList& target) {
    std::vector<std::string> names;
    for (int row = 0; row < target.GetEventCount(); ++row) names.emplace_back(target.GetEvent(row)->m_strName.GetString());
    return names;
  }
  // A text request of the list view sent to the list's parent, which reflects it to the list.
  void AskNarrow(int row, int column, char* buffer, int room) {
    // The request passes through EventList's message map like a real one, so the row is also
    // entered in asked. The room is given separately from the buffer, so a test can state less
    // than it really has and look behind the limit.
    NMLVDISPINFO info{};
    info.hdr = NMHDR{list.m_hWnd, kListId, LVN_GETDISPINFOA};
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = buffer;
    info.item.cchTextMax = room;
    host.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
  }

  // Declared ahead of the windows because members are built in order and destroyed in reverse: the
  // scope is in place before the list is constructed and ends after it is gone.
  CResourceModuleScope resources{WorkbenchGetLibInstance()};
  KvtAssertHook previousHook = nullptr;
  CWnd host;
  EventList list;
};

TEST_F(EventListTest, PreparedListHasItsColumnsTitlesAndTimeOrder) {
  EXPECT_EQ(list.GetSortColumn(), CEvtCtrlList::kTimeColumn);
  EXPECT_EQ(list.GetSortDirection(), 1);
  EXPECT_EQ(list.GetItemCount(), 0);
  const char* titles[] = {"", "Name:", "Typ", "Zeit", "Dauer"};
  const int widths[] = {15, 40, 40, 40, 60};
  for (int column = 0; column < CEvtCtrlList::kColumns; ++column) {
    SCOPED_TRACE(column);
    LVCOLUMN* description = list.GetColumnDescription(column);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->pszText, titles[column]);
    EXPECT_EQ(description->cx, widths[column]);
    EXPECT_EQ(description->iSubItem, column);
    EXPECT_EQ(description->fmt, LVCFMT_LEFT);
  }
  // A width changed in the description reaches the list view when it is written back.
  list.GetColumnDescription(2)->cx = 77;
  // GetColumnDescription hands out the list's own description, so the assignment above changes
  // that alone. The list view learns of the 77 through this call.
  EXPECT_TRUE(list.SetColumnDescription(2));
  EXPECT_EQ(list.GetColumnWidth(2), 77);
  // Valid columns are 0 to 4. The indexes just outside give a null pointer or FALSE and no
  // assertion.
  EXPECT_EQ(list.GetColumnDescription(5), nullptr);
  EXPECT_EQ(list.GetColumnDescription(-1), nullptr);
  EXPECT_FALSE(list.SetColumnDescription(5));
  EXPECT_NE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
  EXPECT_NE(list.GetExtendedStyle() & LVS_EX_TWOCLICKACTIVATE, 0u);
  // Preparing again changes nothing.
  list.Prepare();
  // Still 77 and not the 40 of the first preparation, so a second Prepare does not put the default
  // widths back.
  EXPECT_EQ(list.GetColumnWidth(2), 77);
}

TEST_F(EventListTest, DisplayTextsOfTheFiveColumns) {
  struct Case {
    double duration;
    // Null where no exact text is expected. That is the last case, -2, which the loop below leaves
    // out by stopping one row short; row 6 is then checked on its own.
    const char* shown;
  } durations[] = {{-1, "N/A"}, {0, "00:00:00"}, {61, "00:01:01"}, {86399, "23:59:59"},
                   {86400, "24:00:00"}, {200000, "24:00:00"}, {-2, nullptr}};
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  for (const Case& c : durations) events.push_back(EvtCtrlListEvent("Apnoe", 7, 5, 9, c.duration, "Atmung"));
  events[0]->m_strComment = "*";
  Fill(list, events);
  EXPECT_EQ(list.GetItemText(0, 0), "*");
  EXPECT_EQ(list.GetItemText(1, 0), "");
  EXPECT_EQ(list.GetItemText(0, 1), "Apnoe");
  EXPECT_EQ(list.GetItemText(0, 2), "Atmung");
  EXPECT_EQ(list.GetItemText(0, 3), "07:05:09");
  // Durations stop at one day: 86399 s gives 23:59:59, while 86400 s and 200000 s both give
  // 24:00:00.
  for (size_t row = 0; row + 1 < std::size(durations); ++row)
    EXPECT_EQ(list.GetItemText(static_cast<int>(row), 4), durations[row].shown) << durations[row].duration;
  // Only exactly -1 means "not available".
  EXPECT_NE(list.GetItemText(6, 4), "N/A");
  // No text for a row at or beyond the count.
  char buffer[16] = "unchanged";
  // The count itself is the first invalid row. The preset text shows whether the handler wrote to
  // the buffer.
  AskNarrow(list.GetEventCount(), 1, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_TRUE(g_evtCtrlListReports.empty());
}

TEST_F(EventListTest, LongTextsAreCutAndNeverPassTheRequestersBuffer) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  events.push_back(EvtCtrlListEvent("", 1, 0, 0));
  // 300 characters, "ä" counting as one.
  events[0]->m_strName = CString(std::string(299, 'x').c_str()) + "\xE4";
  Fill(list, events);
  const CString handedOut = list.GetItemText(0, 1);
  // The name has 299 + 1 = 300 characters. The cut text has 256: the first 253 and three dots.
  EXPECT_EQ(handedOut.GetLength(), 256);
  EXPECT_EQ(handedOut, CString(std::string(253, 'x').c_str()) + "...");

  // A small buffer gets what it holds and a terminating zero, and nothing beyond.
  char buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  // A room of 8 holds seven characters and the zero at index 7, so index 8 is the first that must
  // still hold the filler.
  AskNarrow(0, 1, buffer, 8);
  EXPECT_STREQ(buffer, "xxxxxxx");
  EXPECT_EQ(buffer[8], '#');

  // The wide request: one unit per character, cut to the buffer as well.
  events[0]->m_strName = "Ma\xDF" "nahme";
  char16_t wide[6];
  std::fill(std::begin(wide), std::end(wide), u'#');
  NMLVDISPINFOW info{};
  info.hdr = NMHDR{list.m_hWnd, kListId, LVN_GETDISPINFOW};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = 0;
  info.item.iSubItem = 1;
  info.item.pszText = wide;
  // A room of 5 gives four units and the zero at index 4, leaving wide[5] untouched. The new name
  // shows without another Fill because the list keeps the pointer to the record.
  info.item.cchTextMax = 5;
  host.SendMessage(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(wide), u"Ma\u00DFn");
  EXPECT_EQ(wide[5], u'#');
}

TEST_F(EventListTest, ATextRequestBeforeTheListIsPreparedIsReported) {
  EventList unprepared;
  ASSERT_TRUE(Make(unprepared, kListId + 1));
  auto event = EvtCtrlListEvent("Apnoe", 1, 2, 3);
  unprepared.AddEvent(0, event.get(), 0);
  char buffer[16] = "";
  NMLVDISPINFO info{};
  info.hdr = NMHDR{unprepared.m_hWnd, kListId + 1, LVN_GETDISPINFOA};
  info.item.mask = LVIF_TEXT;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  info.item.iSubItem = 1;
  host.SendMessage(WM_NOTIFY, kListId + 1, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(buffer, "");
  // Comparing the whole vector also checks that the request is reported once and not repeatedly.
  EXPECT_EQ(g_evtCtrlListReports, std::vector<std::string>{"EvtListCtrl"});
  // TearDown knows only list and host, so a further list must be destroyed by the test that made
  // it.
  unprepared.DestroyWindow();
}

TEST_F(EventListTest, CellTextsAreFittedToTheirWidth) {
  // Widths are measured in the list's own font, so the cases hold whatever font the machine gives
  // it.
  auto width = [&](const char* text) { return list.GetStringWidth(text); };
  // Wide letters, so that the shortened forms are narrower than the text.
  struct Case {
    const char* what;
    const char* text;
    int cell;  // the cell's width; the room is 4 less
    const char* shown;
  } cases[] = {
      {"fits", "MWMW", width("MWMW") + 4, "MWMW"},
      {"room for M.. but not M...", "MWMWMW", width("M..") + 4, "M.."},
      {"room for M but not M.", "MWMWMW", width("M.") + 3, "M"},
      {"not even M", "MWMWMW", 3 + 4, "M"},
      {"room for MW...", "MWMWMW", width("MW...") + 4, "MW..."},
      {"three characters end at M..", "MWM", width("MWM") + 3, "M.."},
      {"no room leaves the text", "MWMWMW", 4, "MWMWMW"},
      {"comment mark in its column", "*", 15, "*"},
  };
  // The steps seen here: the whole text, then a shortened start with three dots, with two, and
  // finally the bare first letter, which stays even in a room of 3 pixels. A cell of 4 leaves a
  // room of 0, and then the text is not shortened at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(list.FitCellText(c.text, c.cell), c.shown);
  }
  // At most 255 characters are drawn.
  EXPECT_EQ(list.FitCellText(CString(std::string(300, 'i').c_str()), 100000).GetLength(), 255);
}

// Draws one row on a recording context.
std::vector<DrawRecord> DrawRow(CEvtCtrlList& target, int row) {
  // itemState stays zero, yet the test below expects highlight colours from here. DrawItem
  // therefore has to take selection and focus from the list view itself, not from this structure.
  wbtest::RecordingDC recording(800, 600);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTVIEW;
  item.itemID = static_cast<UINT>(row);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = target.m_hWnd;
  item.hDC = recording.dc.GetSafeHdc();
  // The row starts at y = 20 and not at 0, so a cell drawn without the row's offset would show up.
  item.rcItem = RECT{0, 20, 400, 37};
  target.DrawItem(&item);
  return recording.Records();
}

TEST_F(EventListTest, RowsAreDrawnCellByCellWithHighlightAndFocus) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  events.push_back(EvtCtrlListEvent("Arousal", 1, 2, 3, 15));
  events.push_back(EvtCtrlListEvent("Apnoe", 1, 2, 4, -1));
  events[0]->m_strComment = "*";
  Fill(list, events);
  // Wide enough for "Arousal" to appear whole in column 1, which is checked after the loop. The
  // type column keeps its 40 pixels, so its expected text is put through FitCellText.
  list.SetColumnWidth(1, 90);

  const std::vector<DrawRecord> plain = DrawRow(list, 0);
  std::vector<const DrawRecord*> texts;
  for (const DrawRecord& r : plain)
    if (r.kind == DrawRecord::Kind::Text) texts.push_back(&r);
  ASSERT_EQ(texts.size(), 5u);
  const char* shown[] = {"*", "Arousal", "Arousal", "01:02:03", "00:00:15"};
  // Running sum of the column widths. With 15, 90, 40, 40 and 60 the cells start at 0, 15, 105,
  // 145 and 185; each text stands 2 pixels further right and 1 below the row's top.
  int left = 0;
  for (int column = 0; column < 5; ++column) {
    SCOPED_TRACE(column);
    const DrawRecord& text = *texts[static_cast<size_t>(column)];
    EXPECT_EQ(list.FitCellText(shown[column], list.GetColumnWidth(column)), CString(text.text.c_str()));
    EXPECT_EQ(text.points.front().x, left + 2);
    EXPECT_EQ(text.points.front().y, 21);
    // Clipped to the cell, whose background is filled.
    EXPECT_EQ(text.rect.left, left);
    EXPECT_EQ(text.rect.right, left + list.GetColumnWidth(column));
    EXPECT_EQ(text.state.bkColor, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(text.state.textColor, GetSysColor(COLOR_WINDOWTEXT));
    left += list.GetColumnWidth(column);
  }
  EXPECT_EQ(texts[1]->text, "Arousal");

  // Selected, or only focused: the highlight colours; a focus rectangle only while the list has the focus.
  auto focusRectangles = [](const std::vector<DrawRecord>& records) {
    return std::count_if(records.begin(), records.end(), [](const DrawRecord& r) { return r.op == "DrawFocusRect"; });
  };
  EXPECT_EQ(focusRectangles(plain), 0);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_FOCUSED, LVIS_FOCUSED);
  // Takes the focus away from the list, so the focused row 1 must be drawn highlighted but without
  // its rectangle. Once the list has the focus again, row 1 gets one and the merely selected row 0
  // still does not.
  host.SetFocus();
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    const std::vector<DrawRecord> records = DrawRow(list, row);
    auto text = std::find_if(records.begin(), records.end(), [](const DrawRecord& r) { return r.kind == DrawRecord::Kind::Text; });
    ASSERT_NE(text, records.end());
    EXPECT_EQ(text->state.bkColor, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(text->state.textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(focusRectangles(records), 0);
  }
  list.SetFocus();
  EXPECT_EQ(focusRectangles(DrawRow(list, 1)), 1);
  EXPECT_EQ(focusRectangles(DrawRow(list, 0)), 0);
}

TEST_F(EventListTest, HeaderClicksSortAndTurnTheDirection) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  events.push_back(EvtCtrlListEvent("spindel", 3, 0, 0));
  events.push_back(EvtCtrlListEvent("Arousal", 2, 0, 0));
  events.push_back(EvtCtrlListEvent("SPINDEL", 1, 0, 0));
  events.push_back(EvtCtrlListEvent("arousal", 4, 0, 0));
  events.push_back(EvtCtrlListEvent("Spindel", 5, 0, 0));
  Fill(list, events);
  // A refill sorts again by the present column and direction: time, ascending.
  list.SendMessage(CEvtCtrlList::kSortMessage, static_cast<WPARAM>(-1), -1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"SPINDEL", "Arousal", "spindel", "arousal", "Spindel"}));

  // The steps build on each other: each click starts from the column and direction the one before
  // left. The first is on the time column, already the sort column, so it turns ascending into
  // descending at once.
  struct Step {
    int column;
    int sortColumn;
    int direction;
    std::vector<std::string> names;
  } steps[] = {
      {3, 3, 0, {"Spindel", "arousal", "spindel", "Arousal", "SPINDEL"}},
      {3, 3, 1, {"SPINDEL", "Arousal", "spindel", "arousal", "Spindel"}},
      // Another column keeps the direction; names equal but for case stand together, by time.
      {1, 1, 1, {"Arousal", "arousal", "SPINDEL", "spindel", "Spindel"}},
      {1, 1, 0, {"Spindel", "spindel", "SPINDEL", "arousal", "Arousal"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.column);
    uitest::ClickHeader(list.m_hWnd, step.column);
    uitest::PumpMessages();
    EXPECT_EQ(list.GetSortColumn(), step.sortColumn);
    EXPECT_EQ(list.GetSortDirection(), step.direction);
    EXPECT_EQ(Names(list), step.names);
  }
  // A column outside the five means the present one.
  list.SendMessage(CEvtCtrlList::kSortMessage, 9, 1);
  // Column 1 was sorted descending by the last click. The invalid 9 keeps that column, while the
  // valid direction 1 is still applied.
  EXPECT_EQ(list.GetSortColumn(), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Arousal", "arousal", "SPINDEL", "spindel", "Spindel"}));
}

TEST_F(EventListTest, DurationsSortAsNumbersAndEqualOnesTurnWithTheDirection) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  events.push_back(EvtCtrlListEvent("a", 1, 0, 0, 30));
  events.push_back(EvtCtrlListEvent("b", 2, 0, 0, -1));
  events.push_back(EvtCtrlListEvent("c", 3, 0, 0, 5));
  events.push_back(EvtCtrlListEvent("d", 4, 0, 0, 30));
  events.push_back(EvtCtrlListEvent("e", 5, 0, 0, 0));
  Fill(list, events);
  list.SendMessage(CEvtCtrlList::kSortMessage, 4, 1);
  // Sorted by the shown text, "N/A" would come after the digits; as the number -1 it comes first.
  // The two events of 30 s stand in order of time, a before d.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "e", "c", "a", "d"}));
  // Turning the direction reverses first: the two of 30 s come out the other way round.
  list.SendMessage(CEvtCtrlList::kSortMessage, 4, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"d", "a", "c", "e", "b"}));
}

TEST_F(EventListTest, SortRequestsOnAnEmptyListStoreNothingAndListsSortOnTheirOwn) {
  list.SendMessage(CEvtCtrlList::kSortMessage, 1, 0);
  // A request for names descending on an empty list leaves time ascending in force, so it cannot
  // affect a later refill.
  EXPECT_EQ(list.GetSortColumn(), 3);
  EXPECT_EQ(list.GetSortDirection(), 1);

  // Both lists show the same records but get different requests, so sort state shared between them
  // would make one of the checks below fail.
  EventList other;
  ASSERT_TRUE(Make(other, kListId + 1));
  other.Prepare();
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  events.push_back(EvtCtrlListEvent("b", 1, 0, 0));
  events.push_back(EvtCtrlListEvent("a", 2, 0, 0));
  Fill(list, events);
  Fill(other, events);
  list.SendMessage(CEvtCtrlList::kSortMessage, 1, 0);
  other.SendMessage(CEvtCtrlList::kSortMessage, 2, 1);
  EXPECT_EQ(list.GetSortColumn(), 1);
  EXPECT_EQ(list.GetSortDirection(), 0);
  EXPECT_EQ(other.GetSortColumn(), 2);
  EXPECT_EQ(other.GetSortDirection(), 1);
  // Both lists end as b, a, but for different reasons: here by name descending, in the other list
  // by time because the types are equal.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Names(other), (std::vector<std::string>{"b", "a"}));  // same type: by time
  other.DestroyWindow();
}

TEST_F(EventListTest, RowOperationsKeepTheRecordsInPlace) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  for (const char* name : {"a", "b", "c"}) events.push_back(EvtCtrlListEvent(name, 1, 0, 0));
  // The last argument 1 updates the list view at once, so GetItemCount is right below without
  // UpdateEventCount. The return value is the row the event landed in: index 5 on an empty list
  // gives row 0.
  EXPECT_EQ(list.AddEvent(5, events[0].get(), 1), 0);  // beyond the count: appended
  EXPECT_EQ(list.AddEvent(0, events[1].get(), 1), 0);  // inserted before
  EXPECT_EQ(list.AddEvent(1, events[2].get(), 1), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(list.GetItemCount(), 3);
  // The same record now stands in rows 0 and 2; the list accepts duplicates.
  list.ReplaceEvent(2, events[1].get());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c", "b"}));
  // Row 3 equals the count. Replacing there raises an exception, whereas DeleteEventAt with a bad
  // row, further down, does nothing.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { list.ReplaceEvent(3, events[0].get()); }));
  // Deletes by pointer and returns the row it was in, or -1 when the record is no longer listed.
  EXPECT_EQ(list.DeleteEvent(events[2].get()), 1);
  EXPECT_EQ(list.DeleteEvent(events[2].get()), -1);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetEvent(2), nullptr);
  EXPECT_EQ(list.GetEvent(-1), nullptr);
  list.DeleteEventAt(7);
  EXPECT_EQ(list.GetEventCount(), 2);
  list.DeleteAllEvents();
  EXPECT_EQ(list.GetEventCount(), 0);
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(EventListTest, AHundredThousandRowsAskOnlyForTheVisiblePageAndFarChangesRepaintNothing) {
  std::vector<std::unique_ptr<SEVENTDATA>> events;
  // One event a second. The hour wraps at 24, so from i = 86400 on the times repeat those of the
  // first rows.
  for (int i = 0; i < 100000; ++i)
    events.push_back(EvtCtrlListEvent("Spindel", (i / 3600) % 24, (i / 60) % 60, i % 60, 1));
  Fill(list, events);
  EXPECT_EQ(list.GetItemCount(), 100000);
  uitest::PumpMessages();
  ASSERT_FALSE(list.asked.empty());
  // GetCountPerPage counts fully visible rows, 0 to page - 1. A partly visible row below them has
  // index page, hence the comparisons with "less or equal".
  const int page = list.GetCountPerPage();
  EXPECT_LE(*list.asked.rbegin(), page);
  EXPECT_LE(*list.drawn.rbegin(), page);

  auto extra = EvtCtrlListEvent("Apnoe", 12, 0, 0);
  // The changes run in this order on the same list. Two additions and two removals cancel out and
  // replacing keeps the count, so the list ends with 100000 rows again.
  struct Change {
    const char* what;
    std::function<void()> change;
    bool repaints;
  } changes[] = {
      {"added far below", [&] { list.AddEvent(50000, extra.get(), 1); }, false},
      {"changed far below", [&] { list.ReplaceEvent(60000, extra.get()); }, false},
      {"removed far below", [&] { list.DeleteEventAt(70000); }, false},
      {"changed on the page", [&] { list.ReplaceEvent(1, extra.get()); }, true},
      {"added on the page", [&] { list.AddEvent(2, extra.get(), 1); }, true},
      {"removed on the page", [&] { list.DeleteEventAt(0); }, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    list.Forget();
    c.change();
    // Repainting happens when messages are handled, so without the pump drawn would still be empty
    // and the cases that expect no repaint would prove nothing.
    uitest::PumpMessages();
    EXPECT_EQ(!list.drawn.empty(), c.repaints);
    for (int row : list.drawn) EXPECT_LE(row, page);
  }
  EXPECT_EQ(list.GetItemCount(), 100000);
}

}  // namespace
