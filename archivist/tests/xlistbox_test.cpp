// CXListBox: rows split into columns by per cent of the row, the header above the rows in the non-client
// area, the dummy item and the selection rules around it, and rows read from a catalogue record set.
#include "archivist/storage/xlistbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"

namespace {

using platform::ui::DrawRecord;

// Row height in pixels shared by the measuring and the drawing below, so that expected positions
// do not depend on a font.
constexpr int kRow = 16;

// Opens the header's height and painting to the tests and fixes the row height. The height test
// further down uses CXListBox itself, because this override would hide what it measures.
class TestXList : public CXListBox {
 public:
  using CXListBox::CXListBox;
  using CXListBox::m_nHeaderHeight;
  using CXListBox::PaintHeader;
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = kRow; }
};

// A host that reports a font of its own, as a dialog does.
class FontHost : public CWnd {
 public:
  CFont font;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(font.GetSafeHandle());
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// What the drawing gave on a recording context.
class Recorder {
 public:
  // The context gets a fixed size of 1000 by 400, large enough for the rows and headers drawn
  // here. The backend is declared after dc but is already made, since all members are initialised
  // before this body runs.
  Recorder() {
    platform::ui::DeviceCaps caps;
    caps.width = 1000;
    caps.height = 400;
    dc.AttachBackend(backend, caps);
  }
  // Keeps the order of drawing, which the tests rely on when they take the first text or the last
  // line by index.
  std::vector<DrawRecord> Of(DrawRecord::Kind kind) const {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : backend->Records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }
  CDC dc;
  std::shared_ptr<platform::ui::RecordingBackend> backend = std::make_shared<platform::ui::RecordingBackend>();
};

// Calls DrawItem directly with the structure the system would send for an owner-drawn list box, so
// the output goes to the recorder and not to the window. The rectangle starts at 0,0 for any item,
// which keeps the expected coordinates the same for all rows. The item is the list box's own
// index, so the dummy can be drawn too.
void DrawRow(CXListBox& list, Recorder& recorder, int item, int width, UINT state = 0) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.itemID = static_cast<UINT>(item);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = state;
  draw.hwndItem = list.m_hWnd;
  draw.hDC = recorder.dc.m_hDC;
  draw.rcItem = RECT{0, 0, width, kRow};
  draw.itemData = list.GetItemData(item);
  list.DrawItem(&draw);
}

std::vector<std::string> Texts(const Recorder& recorder) {
  std::vector<std::string> texts;
  for (const DrawRecord& r : recorder.Of(DrawRecord::Kind::Text)) texts.push_back(r.text);
  return texts;
}

class XListBoxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // A negative height asks for the character height, here 24, which makes the font's lines
    // taller than kRow. The height test needs that difference to tell a measured height from the
    // fixed one.
    ASSERT_TRUE(host.font.CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif"));
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    // Handles what is still queued for the destroyed windows before the next test makes its own.
    uitest::PumpMessages();
  }
  // The owner-drawn style is what makes the list measure and draw its own items. Further styles,
  // such as scroll bars, come in through the last argument.
  void Make(CXListBox& list, int width, DWORD extra = 0) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | extra,
                            CRect(0, 0, width, 200), &host, 40));
  }
  FontHost host;
};

TEST_F(XListBoxTest, ColumnsSplitRowsAndHeaderAtTheSamePlace) {
  TestXList list(0, 0);
  Make(list, 400);
  list.AddColumn("Name", 25, 0);
  list.AddColumn("Vorname", 75, 1);  // right-aligned
  list.AddString("Meier\tAnna");
  ASSERT_GT(list.m_nHeaderHeight, 0);
  CRect client;
  list.GetClientRect(&client);
  ASSERT_EQ(client.Width(), 400);

  Recorder row;
  DrawRow(list, row, 0, 400);
  // The first column takes 25 per cent of 400, pixels 0 to 100, and the second the rest up to 400.
  // Each text is set in by 2 on both sides, giving 2 to 98 and 102 to 398.
  const std::vector<DrawRecord> texts = row.Of(DrawRecord::Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Meier");
  EXPECT_EQ(texts[0].rect.left, 2);
  EXPECT_EQ(texts[0].rect.right, 98);
  EXPECT_EQ(texts[1].text, "Anna");  // left-aligned whatever the format
  EXPECT_EQ(texts[1].rect.left, 102);
  EXPECT_EQ(texts[1].rect.right, 398);
  // Two columns give one separator, at the last pixel of the first column (100 - 1 = 99), and one
  // line along the bottom of the row at 15. The last column has no separator of its own.
  const std::vector<DrawRecord> rowLines = row.Of(DrawRecord::Kind::Polyline);
  ASSERT_EQ(rowLines.size(), 2u);
  EXPECT_EQ(rowLines[0].points.front().x, 99);
  EXPECT_EQ(rowLines[0].pen.color, GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(rowLines[1].points.front().y, kRow - 1);

  Recorder header;
  list.PaintHeader(header.dc);
  const std::vector<DrawRecord> fills = header.Of(DrawRecord::Kind::FillRect);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills[0].brush.color, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(fills[0].rect.top, 0);
  EXPECT_EQ(fills[0].rect.bottom, list.m_nHeaderHeight);
  EXPECT_EQ(fills[0].rect.right, 400);
  EXPECT_EQ(Texts(header), (std::vector<std::string>{"Name", "Vorname"}));
  const std::vector<DrawRecord> headerLines = header.Of(DrawRecord::Kind::Polyline);
  ASSERT_EQ(headerLines.size(), 2u);
  // Rows and header work out their separators separately, so they are compared with each other as
  // well as with the number above.
  EXPECT_EQ(headerLines[0].points.front().x, rowLines[0].points.front().x);
  EXPECT_EQ(headerLines[1].points.front().y, list.m_nHeaderHeight - 1);
}

TEST_F(XListBoxTest, TitlesChangeOnlyWhileTheColumnSetIsUnlocked) {
  TestXList list(0, 0);
  Make(list, 400);
  list.AddColumn("A", 50, 0);
  list.AddColumn("B", 50, 0);
  list.LockColumnSet();
  // The locked set refuses a new column, so index 2 does not exist and the title for it is
  // dropped. The title of an existing column still changes under the lock, as "Neu" shows.
  list.AddColumn("C", 20, 0);
  list.UpdateColumnTitleAt(2, "X");
  list.UpdateColumnTitleAt(1, "Neu");
  Recorder header;
  list.PaintHeader(header.dc);
  EXPECT_EQ(Texts(header), (std::vector<std::string>{"A", "Neu"}));
  // Half of 400 is 200, and the separator is one pixel to the left of it. A third column would
  // have added a title and a line.
  EXPECT_EQ(header.Of(DrawRecord::Kind::Polyline).front().points.front().x, 199);

  list.UnLockColumnSet();
  // Takes away the whole set, not just the last column: afterwards "Nur" is the only title.
  list.RemoveColumn();
  list.AddColumn("Nur", 100, 0);
  Recorder again;
  list.PaintHeader(again.dc);
  EXPECT_EQ(Texts(again), (std::vector<std::string>{"Nur"}));
  EXPECT_EQ(again.Of(DrawRecord::Kind::Polyline).size(), 1u);  // the line under the header alone
}

TEST_F(XListBoxTest, SelectionRulesLeaveTheDummyOut) {
  TestXList list(0, 1);
  Make(list, 300);
  list.AddColumn("A", 100, 0);
  // With no items there is nothing to fall back on, so the result is -1 and nothing is selected.
  EXPECT_EQ(list.SetCurSel(3), -1);
  EXPECT_EQ(list.CListBox::GetCurSel(), LB_ERR);
  EXPECT_EQ(list.IsCurSelInside(), 0);
  list.AddString("a");
  list.AddString("b");
  EXPECT_EQ(list.AddDummyItem(), 1);
  // A list holds one dummy at most; a second request is refused with 0.
  EXPECT_EQ(list.AddDummyItem(), 0);
  // The class's own GetCount leaves the dummy out, while the base class counts it. Code that walks
  // the real rows needs the first, code that addresses list box items the second.
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.CListBox::GetCount(), 3);

  struct Case {
    int index;
    int result;
  } cases[] = {{1, 1}, {5, 0}, {2, 0}, {-1, 0}};  // 2 is the dummy
  // The result is also the index selected afterwards. A real row is taken as asked; an index past
  // the end, the dummy or a negative one falls back to row 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Starts each case from row 1, so that a fallback to 0 shows as a change.
    list.CListBox::SetCurSel(1);
    EXPECT_EQ(list.SetCurSel(c.index), c.result);
    EXPECT_EQ(list.CListBox::GetCurSel(), c.result);
  }
  EXPECT_EQ(list.IsCurSelValid(), 1);
  EXPECT_EQ(list.IsCurSelDummyItem(), 0);
  // The class's own SetCurSel refuses the dummy, so it is selected through the base class. It then
  // counts as inside the list but not as a valid selection.
  list.CListBox::SetCurSel(2);
  EXPECT_EQ(list.IsCurSelDummyItem(), 1);
  EXPECT_EQ(list.IsCurSelValid(), 0);
  EXPECT_EQ(list.IsCurSelInside(), 1);

  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  // ResetContent takes the dummy with it and forgets it, otherwise this request would be refused
  // as a second one.
  EXPECT_EQ(list.AddDummyItem(), 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(XListBoxTest, ItemsTakeTheHeightOfTheDialogsFont) {
  CListBox plain;
  // The window is made through a plain CListBox so that it exists, with its item height set,
  // before CXListBox takes it over.
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 200, 150), &host, 42));
  TEXTMETRIC metrics{};
  {
    CClientDC dc(&host);
    CFont* old = dc.SelectObject(&host.font);
    dc.GetTextMetrics(&metrics);
    // The old font goes back in before the context is released, so that the host's font is not
    // left selected in it.
    dc.SelectObject(old);
  }
  ASSERT_GT(metrics.tmHeight, kRow);
  // Detach parts the object from the window without destroying it. Two objects cannot be attached
  // to one window at the same time.
  plain.Detach();  // the list box below takes the window over
  CXListBox list(0, 0);
  EXPECT_FALSE(list.SubclassDlgItem(77, &host));
  ASSERT_TRUE(list.SubclassDlgItem(42, &host));
  list.AddString("a");
  // A list with items of fixed height is measured once, when its window is made. Here that was
  // before the subclassing, so taking the window over has to set the height itself.
  EXPECT_EQ(list.GetItemHeight(0), metrics.tmHeight);
  list.DestroyWindow();
}

TEST_F(XListBoxTest, WideRowsAndHeaderScrollTogetherAndTheHeaderStaysOnTop) {
  TestXList list(0, 0);
  Make(list, 300, WS_HSCROLL | WS_VSCROLL);
  list.AddColumn("Links", 25, 0);
  list.AddColumn("Rechts", 75, 0);
  // The first 12 rows hold only empty texts, which leaves the column line free to be found in the
  // picture. The later rows have text, so scrolling down to them visibly changes the picture.
  for (int i = 0; i < 30; ++i) list.AddString(i < 12 ? "\t" : "XXXXXXXX\tXXXXXXXX");
  CRect client;
  list.GetClientRect(&client);
  EXPECT_EQ(list.SetHScrollWidth(0.0f), 0);
  // The argument is a multiple of the client width: 2.0 makes rows twice as wide as the window,
  // and 0 is refused.
  EXPECT_EQ(list.SetHScrollWidth(2.0f), 1);
  EXPECT_EQ(list.GetHorizontalExtent(), 2 * client.Width());
  uitest::PumpMessages();

  const int header = list.m_nHeaderHeight;
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // The header's separator lies one pixel left of a quarter of the wide row, less the scrolling. The rows'
  // line is looked for low in the first row, below its (empty) texts; the toolkit's view draws its rows
  // inside a frame of its own, one pixel wide, so it is searched for beside the separator.
  const int rowY = header + kRow - 2;
  int rowLine = -1;
  for (int scrolled : {0, 40}) {
    SCOPED_TRACE(scrolled);
    list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scrolled));
    EXPECT_EQ(list.GetScrollPos(SB_HORZ), scrolled);
    uitest::PumpMessages();
    const uitest::WindowPicture picture = uitest::GrabWindow(host.m_hWnd);
    ASSERT_GT(picture.width, 0);
    // A quarter of twice the client width is half of it. With a client 280 pixels wide the
    // separator would lie at 139, and at 99 after scrolling by 40.
    const int separator = client.Width() / 2 - 1 - scrolled;
    EXPECT_EQ(picture.At(separator, 2), frame);
    EXPECT_NE(picture.At(separator + 3, 2), frame);
    std::vector<int> lines;
    for (int x = separator - 2; x <= separator + 2; ++x)
      if (picture.At(x, rowY) == frame) lines.push_back(x);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(std::abs(lines[0] - separator), 1);
    // Skipped on the first pass, which has nothing to compare with. On the second, the line must
    // have moved by exactly the 40 pixels scrolled.
    if (rowLine >= 0) {
      EXPECT_EQ(lines[0], rowLine - scrolled) << "the rows scrolled with the header";
    }
    rowLine = lines[0];
  }

  const uitest::WindowPicture before = uitest::GrabWindow(host.m_hWnd);
  // Row 12 is the first one with text, so the top row changes from an empty to a filled one.
  list.SetTopIndex(12);
  uitest::PumpMessages();
  const uitest::WindowPicture after = uitest::GrabWindow(host.m_hWnd);
  ASSERT_EQ(before.width, after.width);
  bool rowsMoved = false;
  for (int x = 0; x < client.Width(); ++x) {
    // The header must stay the same pixel for pixel, while one differing pixel in the top row is
    // enough to show that the rows moved.
    for (int y = 0; y < header; ++y) ASSERT_EQ(before.At(x, y), after.At(x, y)) << x << "," << y;
    for (int y = header; y < header + kRow; ++y) rowsMoved = rowsMoved || before.At(x, y) != after.At(x, y);
  }
  EXPECT_TRUE(rowsMoved);
}

// Rows from the staff table: Berg Anna, Adler Carl, Zeh Dora in that order.
class XListBoxBound : public cattest::EngineTest {
 protected:
  XListBoxBound() : EngineTest("qm_xlist") {}
  void SetUp() override {
    EngineTest::SetUp();
    // Without a usable engine no tables or host window are made, so every test asks Ready() again
    // before it starts.
    if (!Ready()) return;
    CreateTables();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    // The host has no window if SetUp returned early.
    if (host.GetSafeHwnd()) host.DestroyWindow();
    uitest::PumpMessages();
    EngineTest::TearDown();
  }
  void AddStaff() {
    // The identifiers run S1 to S3 and A1 to A3 in the order of the names given, which is not
    // alphabetical. Sorting by StaffId therefore gives an order that sorting by name would not.
    int n = 0;
    for (const char* name : {"Berg\tAnna", "Adler\tCarl", "Zeh\tDora"}) {
      const CString text = name;
      const int tab = text.Find('\t');
      m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName) VALUES (?, ?, ?, ?)", 0,
                   {Ado::Value(CString("S") + char('1' + n)), Ado::Value(CString("A") + char('1' + n)),
                    Ado::Value(text.Left(tab)), Ado::Value(text.Mid(tab + 1))});
      ++n;
    }
  }
  void Make(CXListBox& list) {
    // LBS_HASSTRINGS is left out here: the items keep no text of their own, and what a row shows
    // is read from the record set when it is drawn.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, CRect(0, 0, 400, 200), &host, 40));
    list.AddColumn("Name", 50, 0);
    list.AddColumn("Vorname", 50, 0);
  }
  CWnd host;
};

TEST_P(XListBoxBound, EmptySetShowsOnlyTheDummy) {
  if (!Ready()) return;
  CInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet("SELECT * FROM StaffInfo", nullptr), 1);
  TestXList list(1, 1);
  Make(list);
  // Loading an empty set succeeds. The one item in the box is then the dummy, which GetCount does
  // not report.
  EXPECT_EQ(list.Load(&set, "LastName:20,FirstName:20"), 1);
  EXPECT_EQ(list.CListBox::GetCount(), 1);
  EXPECT_EQ(list.GetCount(), 0);
  list.CListBox::SetCurSel(0);
  EXPECT_EQ(list.IsCurSelDummyItem(), 1);

  Recorder dummy;
  DrawRow(list, dummy, 0, 400, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(Texts(dummy), (std::vector<std::string>{ArchivistLoadString(23230).GetString()}));
  EXPECT_EQ(Texts(dummy).front(), "Hier doppelklicken f\xFCr neuen Eintrag");
  bool band = false;
  // Looks for any fill in the button colour across the full width, since other fills may come
  // before or after it.
  for (const DrawRecord& fill : dummy.Of(DrawRecord::Kind::FillRect))
    band = band || (fill.brush.color == GetSysColor(COLOR_BTNFACE) && fill.rect.left == 0 && fill.rect.right == 400);
  EXPECT_TRUE(band);
  EXPECT_EQ(dummy.Of(DrawRecord::Kind::Polyline).size(), 1u) << "no column line across the dummy";
}

TEST_P(XListBoxBound, RowsShowTheFieldsOfTheColumnList) {
  if (!Ready()) return;
  AddStaff();
  CInfoSet set(&m_db);
  set.SetSort("StaffId");
  ASSERT_EQ(set.OpenSet("SELECT * FROM StaffInfo", nullptr), 1);
  // Moves the set to its third record before loading, so that the selection after Load shows
  // whether the position was taken over.
  ASSERT_EQ(set.DbSetCurSel(2, 0), 1);
  TestXList list(1, 1);
  Make(list);
  // The number after a field limits its characters: "LastName:3" turns Berg into "Ber". "Junk" has
  // no number and is skipped without using up a column, so FirstName fills the second one.
  ASSERT_EQ(list.Load(&set, "LastName:3,Junk,FirstName:20"), 1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.CListBox::GetCount(), 4);
  EXPECT_EQ(list.CListBox::GetCurSel(), 2) << "the set's current record is selected";
  EXPECT_EQ(set.GetCurSel(0), 2);

  struct Case {
    int item;
    std::vector<std::string> texts;
  } cases[] = {{0, {"Ber", "Anna"}}, {1, {"Adl", "Carl"}}, {2, {"Zeh", "Dora"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Recorder row;
    DrawRow(list, row, c.item, 400);
    EXPECT_EQ(Texts(row), c.texts);
    // Drawing a row has to move the set to that row's record. It must go back afterwards, because
    // the set's position is also the list's selection.
    EXPECT_EQ(set.GetCurSel(0), 2) << "the set is back on its record";
  }

  // A record that is gone by the time its item is drawn is drawn empty.
  m_db.Execute("DELETE FROM StaffInfo WHERE DbObjId = 'S3'");
  // The set now has two records, but the list was not refreshed and still has an item for the
  // third.
  set.RequerySet(nullptr);
  Recorder gone;
  DrawRow(list, gone, 2, 400);
  EXPECT_TRUE(Texts(gone).empty());
  EXPECT_FALSE(gone.Of(DrawRecord::Kind::Polyline).empty()) << "the row itself is drawn";
}

TEST_P(XListBoxBound, ASetThatIsNotOpenIsRefused) {
  if (!Ready()) return;
  uitest::TakeMessageBoxes();
  CInfoSet closed(&m_db);
  TestXList list(1, 1);
  Make(list);
  CString expected;
  expected.Format(ArchivistLoadString(23092), "Zugriff", "der/die");
  // A closed set and a null pointer are refused in the same way: one error box, result 0, and not
  // even the dummy is added.
  for (CInfoSet* set : {&closed, static_cast<CInfoSet*>(nullptr)}) {
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(list.Load(set, "LastName:20"), 0);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  }
  EXPECT_EQ(list.CListBox::GetCount(), 0);

  // A set closed after loading: Refresh reports the failed precondition and keeps only the dummy.
  AddStaff();
  CInfoSet set(&m_db);
  ASSERT_EQ(set.OpenSet("SELECT * FROM StaffInfo", nullptr), 1);
  ASSERT_EQ(list.Load(&set, "LastName:20"), 1);
  // Three staff rows and the dummy.
  EXPECT_EQ(list.CListBox::GetCount(), 4);
  set.Close();
  const int before = m_reports.Reports();
  // Refresh still returns 1 here. The failure shows only in the report and in the rows being gone,
  // so a caller cannot tell it from the result.
  EXPECT_EQ(list.Refresh(), 1);
  EXPECT_EQ(m_reports.Reports(), before + 1);
  EXPECT_EQ(list.CListBox::GetCount(), 1);
  EXPECT_EQ(list.GetCount(), 0);
  Recorder nothing;
  DrawRow(list, nothing, 0, 400);
  EXPECT_TRUE(nothing.backend->Records().empty()) << "a closed set draws nothing";

  // Bound without any set: as with a closed one.
  TestXList unloaded(1, 1);
  Make(unloaded);
  // A bound list without a set refuses the dummy when asked directly, but Refresh below leaves one
  // item in the box, as it does for the closed set.
  EXPECT_EQ(unloaded.AddDummyItem(), 0);
  EXPECT_EQ(unloaded.Refresh(), 1);
  // One report for each of the two Refresh calls; the refused dummy adds none.
  EXPECT_EQ(m_reports.Reports(), before + 2);
  EXPECT_EQ(unloaded.CListBox::GetCount(), 1);

  // A list that is not bound takes no set at all: Load accepts null without a message box, and
  // Refresh has nothing to do and returns 0. Neither call needs a window, as none is made here.
  TestXList unbound(0, 0);
  EXPECT_EQ(unbound.Load(nullptr, "LastName:20"), 1);
  EXPECT_EQ(unbound.Refresh(), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, XListBoxBound, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
