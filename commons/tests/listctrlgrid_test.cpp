/*
 * Drives a list control grid with editable cells through simulated mouse, keyboard and
 * notification messages, and checks what it stores, draws and reports. Each test starts from a
 * host window holding a grid of five columns, one per cell kind, and four empty rows; two tests
 * hide that grid and put a differently configured one in its place. An edited value first passes
 * the validation hook, then is stored and reported as a change, and the test grid logs both hooks
 * so that refused, cancelled and committed edits can be told apart. Failed preconditions are
 * counted by an assertion hook instead of stopping the run.
 */
#include "commons/listctrlgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "testsupport/raises.h"

namespace {

// The hook is a plain function without a context argument, so its count lives at file level and
// SetUp has to reset it for each test.
int g_gridAsserts = 0;
int CountGridAssert(const char*, LONG, BOOL) {
  ++g_gridAsserts;
  return 0;
}

// Refuses the value "F" (a box being cleared) and "nein"; records what it validated and what changed.
class Grid : public CListCtrlGrid {
 public:
  // Logs before it decides, so a refused value appears in validated but not in changed. Clearing a
  // box is refused here to show that a check box also keeps its old state after a refusal.
  BOOL OnValueValidate(int row, int column, const char* value) override {
    validated.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + value);
    return std::string(value) != "F" && std::string(value) != "nein";
  }
  // Reached only for values that validation let through; a missing entry here beside one in
  // validated means a refusal.
  void OnValueChange(int row, int column, const char* value) override {
    changed.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + value);
  }
  using CListCtrlGrid::GetCellRect;
  using CListCtrlGrid::GetCheckboxRect;
  using CListCtrlGrid::HitTestEx;
  using CListCtrlGrid::ShowInPlaceList;
  using CListCtrlGrid::GetNextEditableCell;
  using CListCtrlGrid::ReformatCellText;
  using CListCtrlGrid::GetPrevEditableCell;
  // Entries read "row,column=value" in the order of the calls, for example "0,1=12,5" for the text
  // "12,5" in row 0, column 1.
  std::vector<std::string> validated, changed;
};

// Column indexes from 0 to 4, which hold only as long as SetUp adds the columns in this same
// order.
enum { kText, kEdit, kCheck, kColor, kCombo };

class GridTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // The counting hook goes in before the windows are created, so that preconditions failing during
  // the setup are counted too.
  void SetUp() override {
    g_gridAsserts = 0;
    old = KvtSetAssertHook(CountGridAssert);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 480, 280), &host, 7));
    grid.AddTextColumn("Kanal", 80, 0);
    grid.AddEditColumn("Wert", 60, 1);
    grid.AddCheckboxColumn("An", 50, FALSE);
    grid.AddColorColumn("Farbe", 50, FALSE);
    choices.Add("rot");
    choices.Add("blau");
    // The choices are handed over by address; the array is a fixture member, so the address stays
    // valid through the whole test.
    grid.AddComboColumn("Art", 70, &choices);
    // Ends the adding of columns: a column added after this call fails a precondition, as
    // ColumnsAndCellValues shows. Rows follow only afterwards.
    ASSERT_TRUE(grid.Initialize());
    for (int i = 0; i < 4; ++i) ASSERT_EQ(grid.AddRow(), i);
  }
  // The child goes before its parent, and the previous hook comes back last, so that asserts
  // raised while the windows are destroyed still reach the counting one.
  void TearDown() override {
    grid.DestroyWindow();
    host.DestroyWindow();
    KvtSetAssertHook(old);
  }
  // An editor's end, as the editors send it to the grid's parent.
  void EndEdit(int row, int column, const char* text) {
    // Names the grid as the sender, with the control ID 7 it was created with, but goes to the
    // host: the value is stored only if the notification finds its way back to the grid. A null
    // text stands for a cancelled edit.
    NMLVDISPINFO info{};
    info.hdr = NMHDR{grid.m_hWnd, 7, LVN_ENDLABELEDIT};
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = const_cast<char*>(text);
    host.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&info));
  }
  // The middle of a visible cell (of its check box in a check-box column).
  CPoint Middle(int row, int column, bool box = false) {
    // GetCheckboxRect takes the cell's rectangle in the same variable and replaces it by that of
    // the box, so GetCellRect has to run first. The result is in the grid's client coordinates,
    // which the simulated clicks expect.
    CRect rect;
    EXPECT_TRUE(grid.GetCellRect(row, column, rect));
    if (box) grid.GetCheckboxRect(row, column, rect);
    return rect.CenterPoint();
  }
  void ClickCell(int row, int column, bool box = false) { uitest::Click(grid.m_hWnd, Middle(row, column, box)); }
  // Another grid's window in the host, in place of the fixture's grid, which is hidden.
  bool CreateInstead(Grid& other, UINT id) {
    // Both grids cover the same area of the host, so the fixture's grid is hidden first. The
    // caller destroys the other window itself before its local object ends.
    grid.ShowWindow(SW_HIDE);
    return other.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 480, 280), &host, id);
  }
  // The open editor: the grid's child with the focus; null when none is open.
  CWnd* Editor() {
    // When the grid itself has the focus, its parent is the host, so the result is null as well.
    CWnd* focus = CWnd::GetFocus();
    return focus && ::GetParent(focus->m_hWnd) == grid.m_hWnd ? focus : nullptr;
  }
  // Returns a pair of two ints; the tests cast the column constant to int so that make_pair yields
  // the same type for the comparison.
  std::pair<int, int> Active() {
    int column = -1;
    const int row = grid.GetActiveCell(column);
    return {row, column};
  }
  CWnd host;
  Grid grid;
  CStringArray choices;
  KvtAssertHook old = nullptr;
};

TEST_F(GridTest, ColumnsAndCellValues) {
  // Masking first checks that all three bits are set and leaves other style bits free.
  EXPECT_EQ(grid.GetExtendedStyle() & 0x221u, 0x221u);
  LVCOLUMN column{};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  ASSERT_TRUE(grid.GetColumn(kEdit, &column));
  EXPECT_EQ(column.fmt, LVCFMT_CENTER);
  EXPECT_EQ(column.cx, 60);
  // No alignment was passed for the colour column, yet it comes out centred like the edit column,
  // which asked for it with 1.
  ASSERT_TRUE(grid.GetColumn(kColor, &column));
  EXPECT_EQ(column.fmt, LVCFMT_CENTER);

  // Check boxes: the state letter, and the label kept or replaced.
  grid.SetItemText(0, kCheck, "FLabel");
  // A null label changes only the first character: "FLabel" becomes "CLabel". A given label
  // replaces everything behind that character, and an empty cell ends up with the letter alone.
  grid.SetCellCheckValue(0, kCheck, TRUE, nullptr);
  EXPECT_EQ(grid.GetItemText(0, kCheck), CString("CLabel"));
  EXPECT_TRUE(grid.GetCellCheckValue(0, kCheck));
  grid.SetCellCheckValue(0, kCheck, TRUE, "Neu");
  EXPECT_EQ(grid.GetItemText(0, kCheck), CString("CNeu"));
  grid.SetCellCheckValue(0, kCheck, FALSE, nullptr);
  EXPECT_EQ(grid.GetItemText(0, kCheck), CString("FNeu"));
  EXPECT_FALSE(grid.GetCellCheckValue(0, kCheck));
  grid.SetCellCheckValue(1, kCheck, TRUE, nullptr);
  EXPECT_EQ(grid.GetItemText(1, kCheck), CString("C"));
  EXPECT_FALSE(grid.GetCellCheckValue(2, kCheck));  // an empty cell is unchecked

  // Colours as decimal text; a text starting with a letter reads black.
  grid.SetCellColorValue(0, kColor, RGB(1, 2, 3));
  // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
  EXPECT_EQ(grid.GetItemText(0, kColor), CString("197121"));
  EXPECT_EQ(grid.GetCellColorValue(0, kColor), RGB(1, 2, 3));
  grid.SetItemText(1, kColor, "x255");
  EXPECT_EQ(grid.GetCellColorValue(1, kColor), RGB(0, 0, 0));

  grid.SetCellTextValue(2, kCombo, "blau");
  EXPECT_EQ(grid.GetCellTextValue(2, kCombo), CString("blau"));
  // Nothing so far may have failed a precondition; the exact counts below build on this zero.
  EXPECT_EQ(g_gridAsserts, 0);

  // Wrong kinds and ranges are failed preconditions; a cell beyond the rows raises instead of reading.
  grid.GetCellTextValue(0, kColor);
  // The text accessor served the combo column above but refuses a colour column.
  EXPECT_EQ(g_gridAsserts, 1);
  grid.AddTextColumn("Spaet", 10, 0);
  EXPECT_EQ(g_gridAsserts, 2);
  // Row 9 of four both fails the precondition, which raises the count to 3, and throws, since the
  // hook lets execution go on after the assert.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { grid.SetCellReadOnly(9, kEdit, TRUE); }));
  EXPECT_EQ(g_gridAsserts, 3);
}

TEST_F(GridTest, EditableCellsFollowColumnsAndLockedCells) {
  // A read-only column's cells cannot be unlocked; an edit column's cell can be locked.
  grid.SetCellReadOnly(0, kText, FALSE);
  // Together with the read-only text column these four locks leave row 1 without an editable cell,
  // so that a search has to cross the whole row.
  grid.SetCellReadOnly(1, kEdit, TRUE);
  grid.SetCellReadOnly(1, kCheck, TRUE);
  grid.SetCellReadOnly(1, kColor, TRUE);
  grid.SetCellReadOnly(1, kCombo, TRUE);
  // The search excludes the starting cell. From (0, kCombo) forwards it passes the text cell of
  // row 2 after all of row 1 and stops at (2, kEdit); (-1, -1) lies before the first cell and
  // leads to (0, kEdit). Neither direction wraps: forwards from (3, kCombo) and backwards from (0,
  // kEdit) nothing is found.
  struct Case {
    int row, column;
    bool next;
    int foundRow, foundColumn;  // -1: none
  } cases[] = {
      {0, kText, true, 0, kEdit},    {0, kCombo, true, 2, kEdit},  {-1, -1, true, 0, kEdit},
      {3, kCombo, true, -1, -1},     {2, kEdit, false, 0, kCombo}, {0, kEdit, false, -1, -1},
      {2, kText, false, 0, kCombo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + (c.next ? " next" : " previous"));
    int row = -1, column = -1;
    const BOOL found = c.next ? grid.GetNextEditableCell(c.row, c.column, row, column)
                              : grid.GetPrevEditableCell(c.row, c.column, row, column);
    EXPECT_EQ(found != FALSE, c.foundRow >= 0);
    // The output arguments are compared only after a hit; nothing is assumed about them otherwise.
    if (found) {
      EXPECT_EQ(row, c.foundRow);
      EXPECT_EQ(column, c.foundColumn);
    }
  }
}

TEST_F(GridTest, RowsGoWithTheirItemsAndMoveTheActiveRow) {
  grid.SetCellTextValue(1, kEdit, "eins");
  grid.SetCellTextValue(2, kEdit, "zwei");
  grid.SetCellTextValue(3, kEdit, "drei");
  // With the last row active, deleting any row moves the active row up.
  grid.SetActiveCell(3, kEdit);
  grid.DeleteRow(0);
  int column = -1;
  // Four rows have become three, so the old index 3 would lie past the end; index 2 is the same
  // row "drei" as before.
  EXPECT_EQ(grid.GetActiveCell(column), 2);
  EXPECT_EQ(column, kEdit);
  // Deleting a row above the active row keeps the index, which names the following row now.
  grid.SetActiveCell(1, kEdit);
  grid.DeleteRow(0);
  EXPECT_EQ(grid.GetActiveRow(), 1);
  // The two deletions removed the original rows 0 and 1, so the original row 3 with "drei" now
  // sits at index 1.
  EXPECT_EQ(grid.GetCellTextValue(1, kEdit), CString("drei"));
  ASSERT_EQ(grid.GetNumRows(), 2);
  // The remaining rows keep their cell records.
  grid.SetCellReadOnly(1, kEdit, TRUE);
  int row = -1;
  // The lock set at the new index 1 is honoured: the search from the text cell skips the edit cell
  // and stops at the check box.
  ASSERT_TRUE(grid.GetNextEditableCell(1, kText, row, column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, kCheck);
  grid.DeleteAllItems();
  EXPECT_EQ(grid.GetNumRows(), 0);
  // The cell records must be emptied along with the items, since the next row starts at index 0
  // again without failing a precondition.
  EXPECT_EQ(grid.AddRow(), 0);
  EXPECT_EQ(g_gridAsserts, 0);
}

TEST_F(GridTest, EditedValuesPassValidationBeforeTheyAreStored) {
  EndEdit(0, kEdit, "12,5");
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString("12,5"));
  // Refused by the hook, so the cell keeps "12,5".
  EndEdit(0, kEdit, "nein");
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString("12,5"));
  EndEdit(0, kEdit, nullptr);  // cancelled
  // The editor hands over state letter and label together. The whole text is stored, but both
  // hooks get only the letter, as the logs below show.
  EndEdit(1, kCheck, "CLabel");
  EndEdit(1, kCheck, "FLabel");
  EXPECT_EQ(grid.GetItemText(1, kCheck), CString("CLabel"));
  // Four entries for five ended edits: the cancelled one never reaches validation.
  EXPECT_EQ(grid.validated, (std::vector<std::string>{"0,1=12,5", "0,1=nein", "1,2=C", "1,2=F"}));
  EXPECT_EQ(grid.changed, (std::vector<std::string>{"0,1=12,5", "1,2=C"}));
}

TEST_F(GridTest, TextsAreFittedToTheirWidth) {
  const std::string text = "Fp1-F3 Referenz";
  // Pixel widths depend on the font, so the limits below are derived from measured widths instead
  // of fixed numbers.
  const int full = grid.GetStringWidth(text.c_str());
  // The size argument may be smaller than the real buffer of 64, to test how the claimed size
  // cuts. The copy leaves the last byte of the zeroed buffer alone, which keeps the text
  // terminated.
  auto fit = [&](const std::string& from, int size, int width) {
    char buffer[64] = "";
    from.copy(buffer, sizeof buffer - 1);
    grid.ReformatCellText(buffer, size, width);
    return std::string(buffer);
  };
  // A text that fits stays; nothing happens for no room or no width.
  EXPECT_EQ(fit(text, 64, full), text);
  EXPECT_EQ(fit(text, 64, 0), text);
  EXPECT_EQ(fit(text, 0, 5), text);
  // One pixel too wide: as many leading characters as fit, then "...".
  const std::string cut = fit(text, 64, full - 1);
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  const std::string lead = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(text.compare(0, lead.size(), lead), 0);
  EXPECT_LE(grid.GetStringWidth(cut.c_str()), full - 1);
  // One more leading character before the dots would be too wide, which proves that the cut is no
  // shorter than necessary.
  EXPECT_GT(grid.GetStringWidth((text.substr(0, lead.size() + 1) + "...").c_str()), full - 1);
  // Too narrow for any dots: the first character alone; the buffer's size cuts first.
  EXPECT_EQ(fit(text, 64, 1), "F");
  // A size of 4 leaves room for three characters and the terminator, and the ample width adds no
  // dots.
  EXPECT_EQ(fit(text, 4, 1000), "Fp1");
  // With room for only two dots behind the first character, two are used instead of three.
  const int dots = grid.GetStringWidth("F..");
  EXPECT_EQ(fit(text, 64, dots), "F..");
}

TEST_F(GridTest, CheckBoxesHaveAnOddBottomAndSitBesideTheirLabel) {
  // With a label the box starts 4 pixels inside the cell; without one it is centred. In the first
  // two cells it spans 21 to 39, thus 18 pixels, and centred in a width of 50 it starts at 10 +
  // (50 - 18) / 2 = 26. In the cell of height 19 one pixel of margin would give the bottom 18,
  // which is even, so it becomes 17 and the box 16 pixels wide, starting at (31 - 16) / 2 = 7.
  struct Case {
    CRect cell;
    const char* text;
    CRect box;
  } cases[] = {
      {CRect(10, 20, 60, 40), "CLabel", CRect(14, 21, 32, 39)},
      {CRect(10, 20, 60, 40), "C", CRect(26, 21, 44, 39)},
      {CRect(0, 0, 31, 19), "F", CRect(7, 1, 23, 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    grid.SetItemText(0, kCheck, c.text);
    // GetCheckboxRect overwrites its argument, so it works on a copy of the case's cell.
    CRect rect = c.cell;
    grid.GetCheckboxRect(0, kCheck, rect);
    EXPECT_EQ(rect, c.box);
  }
}

TEST_F(GridTest, RowsAreDrawnCellByCell) {
  grid.SetCellTextValue(0, kText, "Fp1");
  grid.SetCellCheckValue(0, kCheck, TRUE, "An");
  grid.SetCellColorValue(0, kColor, RGB(0, 0, 255));
  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  platform::ui::DeviceCaps caps;
  caps.width = 800;
  caps.height = 600;
  CDC dc;
  // The row is drawn into a recording device context, so the drawing calls can be inspected one by
  // one without a screen.
  dc.AttachBackend(recorder, caps);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTVIEW;
  draw.itemID = 0;
  draw.hDC = dc.GetSafeHdc();
  // The width is the sum of the five columns: 80 + 60 + 50 + 50 + 70 = 310.
  draw.rcItem = RECT{0, 0, 310, 20};
  grid.DrawItem(&draw);
  // The check mark: three points of the box shrunk by 2, with a 2-pixel black pen. The box of the cell
  // (140, 0, 190, 20) beside its label is (144, 1, 162, 19).
  std::vector<POINT> mark;
  bool swatch = false;
  bool text = false;
  for (const auto& record : recorder->Records()) {
    if (record.kind == platform::ui::DrawRecord::Kind::Polyline && record.pen.width == 2) {
      for (const POINT& p : record.points) {
        // Drops a point equal to the one before it, so that a mark drawn as two joined strokes
        // counts three points just like a single polyline.
        if (mark.empty() || mark.back().x != p.x || mark.back().y != p.y) mark.push_back(p);
      }
    }
    if (record.kind == platform::ui::DrawRecord::Kind::FillRect && record.brush.color == RGB(0, 0, 255)) {
      // The colour cell starts at 80 + 60 + 50 = 190 and ends at 240; the swatch keeps 4 pixels
      // off its sides and 2 off its top and bottom.
      EXPECT_EQ(CRect(record.rect), CRect(194, 2, 236, 18));
      swatch = true;
    }
    if (record.kind == platform::ui::DrawRecord::Kind::Text && record.text == "Fp1") text = true;
  }
  ASSERT_EQ(mark.size(), 3u);
  // The shrunk box is (146, 3, 160, 17). Its right and bottom edges are exclusive, so the mark
  // reaches at most x 159 and y 16.
  EXPECT_EQ(CPoint(mark[0]), CPoint(146, 11));
  EXPECT_EQ(CPoint(mark[1]), CPoint(151, 16));
  EXPECT_EQ(CPoint(mark[2]), CPoint(159, 3));
  EXPECT_TRUE(swatch);
  EXPECT_TRUE(text);
}

TEST_F(GridTest, FirstClickActivatesSecondOpensTheEditBoxAndEnterCommits) {
  grid.SetCellTextValue(1, kEdit, "12");
  ClickCell(1, kEdit);
  EXPECT_EQ(Active(), std::make_pair(1, int(kEdit)));
  EXPECT_EQ(Editor(), nullptr);
  ClickCell(1, kEdit);
  CWnd* edit = Editor();
  ASSERT_NE(edit, nullptr);
  // The handle is kept because the editor is gone after the commit; IsWindow can still be asked
  // about a handle, while the object behind the pointer may no longer exist.
  const HWND box = edit->m_hWnd;
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, CString("12"));
  // The box lies over the cell: from the cell's left edge, as wide as the column.
  CRect cell, placed;
  grid.GetCellRect(1, kEdit, cell);
  edit->GetWindowRect(&placed);
  // GetWindowRect returns screen coordinates; the cell's rectangle is in the grid's client
  // coordinates.
  grid.ScreenToClient(&placed);
  EXPECT_EQ(placed.left, cell.left);
  EXPECT_EQ(placed.Width(), cell.Width());
  EXPECT_EQ(placed.top, cell.top - 2);
  uitest::TypeKey(box, '3', "3");  // replaces the selected text
  uitest::TypeKey(box, VK_RETURN, "\r");
  // Lets messages still waiting in the queue run before the test checks that the box is gone.
  uitest::PumpMessages();
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_EQ(CWnd::GetFocus(), &grid);
  EXPECT_EQ(grid.GetCellTextValue(1, kEdit), CString("3"));
  EXPECT_EQ(grid.validated, std::vector<std::string>{"1,1=3"});
  EXPECT_EQ(grid.changed, std::vector<std::string>{"1,1=3"});

  // A double click opens the editor at once; a click into another cell commits before it becomes active.
  uitest::DoubleClick(grid.m_hWnd, Middle(2, kEdit));
  ASSERT_NE(Editor(), nullptr);
  uitest::TypeKey(Editor()->m_hWnd, '7', "7");
  // This click ends the open edit and activates the new cell, but counts as a first click there
  // and therefore opens no editor.
  ClickCell(3, kEdit);
  uitest::PumpMessages();
  EXPECT_EQ(grid.GetCellTextValue(2, kEdit), CString("7"));
  EXPECT_EQ(Active(), std::make_pair(3, int(kEdit)));
  EXPECT_EQ(Editor(), nullptr);

  // Esc stores nothing and calls no hook; Tab inside the box moves nowhere.
  grid.validated.clear();
  uitest::DoubleClick(grid.m_hWnd, Middle(0, kEdit));
  ASSERT_NE(Editor(), nullptr);
  const HWND second = Editor()->m_hWnd;
  uitest::TypeKey(second, '9', "9");
  uitest::TypeKey(second, VK_TAB, "\t");
  EXPECT_EQ(CWnd::GetFocus()->m_hWnd, second);
  EXPECT_EQ(Active(), std::make_pair(0, int(kEdit)));
  uitest::TypeKey(second, VK_ESCAPE, "\x1b");
  uitest::PumpMessages();
  EXPECT_FALSE(::IsWindow(second));
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString(""));
  // The typed "9" was discarded before validation, not refused by it.
  EXPECT_TRUE(grid.validated.empty());
}

TEST_F(GridTest, TypingPastTheRightEdgeWidensTheBoxUpToTheGrid) {
  grid.SetActiveCell(0, kEdit);
  uitest::DoubleClick(grid.m_hWnd, Middle(0, kEdit));
  ASSERT_NE(Editor(), nullptr);
  const HWND box = Editor()->m_hWnd;
  CRect client, rect;
  grid.GetClientRect(&client);
  CWnd::FromHandle(box)->GetWindowRect(&rect);
  const int narrow = rect.Width();
  CRect cell;
  grid.GetCellRect(0, kEdit, cell);
  EXPECT_EQ(narrow, cell.Width());
  for (int i = 0; i < 66; ++i) uitest::TypeKey(box, 'W', "W");
  CWnd::FromHandle(box)->GetWindowRect(&rect);
  grid.ScreenToClient(&rect);
  EXPECT_GT(rect.Width(), narrow);
  // The box grows to the right only as far as the grid's client area; further characters scroll
  // inside it, and the commit still stores all 66.
  EXPECT_EQ(rect.right, client.right);
  uitest::TypeKey(box, VK_RETURN, "\r");
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString(std::string(66, 'W').c_str()));
}

TEST_F(GridTest, LockedCellsBeepAndReadOnlyColumnsStaySilent) {
  Grid quiet;
  ASSERT_TRUE(CreateInstead(quiet, 8));
  quiet.AddTextColumn("Kanal", 80, 0);
  quiet.AddEditColumn("Wert", 60, 0);
  // TRUE makes the whole column read-only, in contrast to the fixture's grid, which passes FALSE.
  quiet.AddCheckboxColumn("An", 50, TRUE);
  quiet.AddColorColumn("Farbe", 50, TRUE);
  ASSERT_TRUE(quiet.Initialize());
  ASSERT_EQ(quiet.AddRow(), 0);
  quiet.SetCellCheckValue(0, 2, FALSE, nullptr);
  quiet.SetCellReadOnly(0, 1, TRUE);
  quiet.SetCellReadOnly(0, 2, FALSE);  // a read-only column keeps its cells locked
  quiet.SetCellReadOnly(0, 3, FALSE);
  int row = -1, column = -1;
  // No cell is left to edit: the text, check box and colour columns are read-only as a whole, and
  // the only edit cell is locked. The unlocking calls above had no effect.
  EXPECT_FALSE(quiet.GetNextEditableCell(0, 0, row, column));
  // Taking the tones empties the list, so that each round below sees only its own.
  uitest::TakeTones();
  // Only a locked cell in an otherwise editable column beeps; a column that is read-only as a
  // whole gives no sound.
  struct Case {
    int column;
    bool beeps;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    CRect rect;
    ASSERT_TRUE(quiet.GetCellRect(0, c.column, rect));
    if (c.column == 2) quiet.GetCheckboxRect(0, 2, rect);
    uitest::Click(quiet.m_hWnd, rect.CenterPoint());
    // The first click may only activate the cell; the second is the attempt to edit. The two
    // together yield a single tone.
    uitest::Click(quiet.m_hWnd, rect.CenterPoint());
    const std::vector<uitest::Tone> beep{{200, 100}};
    EXPECT_EQ(uitest::TakeTones(), c.beeps ? beep : std::vector<uitest::Tone>());
    EXPECT_EQ(CWnd::GetFocus(), &quiet);  // no editor
  }
  EXPECT_TRUE(quiet.validated.empty());
  EXPECT_EQ(quiet.GetItemText(0, 2), CString("F"));
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  quiet.DestroyWindow();
}

TEST_F(GridTest, CheckBoxesToggleOnlyOnTheBoxOfTheActiveCell) {
  grid.SetCellCheckValue(0, kCheck, FALSE, "Label");
  CRect cell;
  ASSERT_TRUE(grid.GetCellRect(0, kCheck, cell));
  // The label puts the box at the left of the cell, so a point 3 pixels from the right edge lies
  // in the cell but off the box.
  const CPoint beside(cell.right - 3, cell.CenterPoint().y);
  uitest::Click(grid.m_hWnd, beside);
  uitest::Click(grid.m_hWnd, beside);
  EXPECT_EQ(Active(), std::make_pair(0, int(kCheck)));
  EXPECT_TRUE(grid.validated.empty());
  // The cell is already active from the clicks beside the box, so a single click on the box
  // toggles it.
  ClickCell(0, kCheck, true);
  EXPECT_EQ(grid.GetItemText(0, kCheck), CString("CLabel"));
  ClickCell(0, kCheck, true);  // "F" is refused
  EXPECT_EQ(grid.GetItemText(0, kCheck), CString("CLabel"));
  EXPECT_EQ(grid.validated, (std::vector<std::string>{"0,2=C", "0,2=F"}));
  EXPECT_EQ(grid.changed, std::vector<std::string>{"0,2=C"});
  // A locked box beeps on the box and is silent beside it.
  grid.SetCellReadOnly(0, kCheck, TRUE);
  uitest::TakeTones();
  uitest::Click(grid.m_hWnd, beside);
  EXPECT_TRUE(uitest::TakeTones().empty());
  ClickCell(0, kCheck, true);
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{200, 100}}));
}

TEST_F(GridTest, DropDownListsOfferTheCellsOrTheColumnsChoices) {
  CStringArray own;
  own.Add("hell");
  own.Add("dunkel");
  // The cell's own items take precedence over the column's in row 1 only; row 0 still offers "rot"
  // and "blau".
  grid.SetCellComboItems(1, kCombo, &own);
  grid.SetCellTextValue(1, kCombo, "dunkel");
  grid.SetCellTextValue(0, kCombo, "gruen");
  // "gruen" is not among the column's choices, so the list opens without a selection, -1; "dunkel"
  // is entry 1 of the cell's own items.
  struct Case {
    int row;
    std::vector<CString> items;
    int selection;
  } cases[] = {{0, {"rot", "blau"}, -1}, {1, {"hell", "dunkel"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    uitest::DoubleClick(grid.m_hWnd, Middle(c.row, kCombo));
    auto* list = dynamic_cast<CComboBox*>(Editor());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetDroppedState());
    std::vector<CString> items;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString item;
      list->GetLBText(i, item);
      items.push_back(item);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list->GetCurSel(), c.selection);
    // Tab stays in the list; Esc ends it without a value.
    uitest::TypeKey(list->m_hWnd, VK_TAB, "\t");
    EXPECT_EQ(Editor(), list);
    uitest::TypeKey(list->m_hWnd, VK_ESCAPE, "\x1b");
    uitest::PumpMessages();
    EXPECT_EQ(Editor(), nullptr);
  }
  EXPECT_TRUE(grid.validated.empty());

  // A choice made with the mouse is committed at once.
  uitest::DoubleClick(grid.m_hWnd, Middle(0, kCombo));
  ASSERT_NE(Editor(), nullptr);
  uitest::ClickDroppedItem(Editor()->m_hWnd, 1);
  uitest::PumpMessages();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(grid.GetCellTextValue(0, kCombo), CString("blau"));
  EXPECT_EQ(grid.changed, std::vector<std::string>{"0,4=blau"});

  // The list's selection field is the row's height less 2, its extent the column's width.
  CRect cell;
  ASSERT_TRUE(grid.GetCellRect(2, kCombo, cell));
  CComboBox* list = grid.ShowInPlaceList(2, kCombo, &choices, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemHeight(-1), cell.Height());
  EXPECT_EQ(list->GetHorizontalExtent(), 70u);
  EXPECT_GE(list->GetDroppedWidth(), 70);
  // Moving the focus to the grid ends the list as a commit, in contrast to Esc: the preselected
  // entry 0, "rot", is stored without a choice by the user.
  grid.SetFocus();
  uitest::PumpMessages();
  EXPECT_EQ(grid.GetCellTextValue(2, kCombo), CString("rot"));
}

TEST_F(GridTest, ColourDialogOpensOnTheCellsColourAndStoresTheChosenOne) {
  grid.SetCellColorValue(0, kColor, RGB(1, 2, 3));
  std::vector<CString> shown;
  // The script has to be registered before the double click, because the dialog is modal and must
  // be answered while that click is still being handled.
  uitest::OnDialogCaption("Farbe", [&](uitest::DialogDriver& dialog) {
    shown = {dialog.Text(COLOR_RED), dialog.Text(COLOR_GREEN), dialog.Text(COLOR_BLUE)};
    dialog.AnswerColor(RGB(10, 20, 30));
  });
  uitest::DoubleClick(grid.m_hWnd, Middle(0, kColor));
  EXPECT_EQ(shown, (std::vector<CString>{"1", "2", "3"}));
  // 10 + 20 * 256 + 30 * 65536 = 1971210, the text that is both stored and passed to the hooks.
  EXPECT_EQ(grid.GetItemText(0, kColor), CString("1971210"));
  EXPECT_EQ(grid.changed, std::vector<std::string>{"0,3=1971210"});
  uitest::OnDialogCaption("Farbe", [](uitest::DialogDriver& dialog) { dialog.End(IDCANCEL); });
  // The cell is still active, so one click opens the dialog. Cancelling keeps the colour and calls
  // no hook, hence still a single validation.
  uitest::Click(grid.m_hWnd, Middle(0, kColor));
  EXPECT_EQ(grid.GetCellColorValue(0, kColor), RGB(10, 20, 30));
  EXPECT_EQ(grid.validated.size(), 1u);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(GridTest, KeysMoveTheActiveCell) {
  for (int i = 4; i < 40; ++i) grid.AddRow();
  const int last = 39;
  grid.SetFocus();
  // Left and Right cross into the neighbouring row at its ends but stop at the first and last cell
  // of the grid. Home and End stay in the row unless Ctrl is held, Up and Down keep the column,
  // and a letter does nothing.
  struct Case {
    int row, column;
    UINT key, keys;
    int toRow, toColumn;
  } cases[] = {
      {2, kEdit, VK_LEFT, 0, 2, kText},   {2, kText, VK_LEFT, 0, 1, kCombo},   {0, kText, VK_LEFT, 0, 0, kText},
      {2, kCombo, VK_RIGHT, 0, 3, kText}, {last, kCombo, VK_RIGHT, 0, last, kCombo},
      {2, kColor, VK_HOME, 0, 2, kText},  {2, kColor, VK_HOME, MK_CONTROL, 0, kText},
      {2, kEdit, VK_END, 0, 2, kCombo},   {2, kEdit, VK_END, MK_CONTROL, last, kCombo},
      {0, kEdit, VK_UP, 0, 0, kEdit},     {3, kEdit, VK_UP, 0, 2, kEdit},
      {last, kEdit, VK_DOWN, 0, last, kEdit}, {3, kEdit, VK_DOWN, 0, 4, kEdit},
      {3, kText, 'A', 0, 3, kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column) + " key " + std::to_string(c.key));
    grid.SetActiveCell(c.row, c.column);
    uitest::TypeKey(grid.m_hWnd, c.key, nullptr, c.keys);
    EXPECT_EQ(Active(), std::make_pair(c.toRow, c.toColumn));
  }
  // Page Down and Page Up move by the page and keep the active row's place in it.
  grid.EnsureVisible(0, FALSE);
  grid.SetActiveCell(1, kEdit);
  const int page = grid.GetCountPerPage();
  ASSERT_GT(page, 2);
  // A second full page must exist, or the list could not scroll far enough for the top row to
  // become exactly page.
  ASSERT_LT(2 * page, last);
  uitest::TypeKey(grid.m_hWnd, VK_NEXT);
  EXPECT_EQ(grid.GetTopIndex(), page);
  // The active row was one below the top row before the key and is so again after it.
  EXPECT_EQ(grid.GetActiveRow(), page + 1);
  uitest::TypeKey(grid.m_hWnd, VK_PRIOR);
  EXPECT_EQ(grid.GetTopIndex(), 0);
  EXPECT_EQ(grid.GetActiveRow(), 1);
  uitest::TypeKey(grid.m_hWnd, VK_PRIOR);  // at the top already
  EXPECT_EQ(grid.GetActiveRow(), 1);
  // Space opens the active cell's editor.
  grid.SetActiveCell(1, kEdit);
  uitest::TypeKey(grid.m_hWnd, VK_SPACE, " ");
  EXPECT_NE(Editor(), nullptr);
}

TEST_F(GridTest, TabMovesToEditableCellsAndKeepsTheFocus) {
  grid.SetCellReadOnly(0, kCheck, TRUE);
  grid.SetFocus();
  grid.SetActiveCell(0, kEdit);
  uitest::TypeKey(grid.m_hWnd, VK_TAB, "\t");
  // The check box between the two cells is locked, so Tab skips it in both directions.
  EXPECT_EQ(Active(), std::make_pair(0, int(kColor)));
  uitest::TypeKey(grid.m_hWnd, VK_TAB, "\t", MK_SHIFT);
  EXPECT_EQ(Active(), std::make_pair(0, int(kEdit)));
  grid.SetActiveCell(3, kCombo);
  uitest::TypeKey(grid.m_hWnd, VK_TAB, "\t");
  // No editable cell follows the last one; the active cell stays, and the focus does not leave for
  // another control.
  EXPECT_EQ(Active(), std::make_pair(3, int(kCombo)));
  EXPECT_EQ(CWnd::GetFocus(), &grid);
}

TEST_F(GridTest, TheHandShowsOverCellsThatCanBeEdited) {
  grid.SetCellCheckValue(0, kCheck, TRUE, "Label");
  CRect cell;
  ASSERT_TRUE(grid.GetCellRect(0, kCheck, cell));
  const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND), arrow = ::LoadCursor(nullptr, IDC_ARROW);
  // The cell need not be active for the hand to show. Over a check box cell only the box counts,
  // not the label, and the last point lies to the right of all columns, which end at 310.
  struct Case {
    CPoint point;
    HCURSOR cursor;
  } cases[] = {{Middle(0, kEdit), hand},   {Middle(0, kText), arrow},
               {Middle(0, kCheck, true), hand}, {CPoint(cell.right - 3, cell.CenterPoint().y), arrow},
               {Middle(1, kColor), hand},  {CPoint(470, 270), arrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    uitest::MouseMove(grid.m_hWnd, c.point);
    EXPECT_EQ(::GetCursor(), c.cursor);
  }
}

TEST_F(GridTest, TextColumnsOnlyMakeARowGrid) {
  Grid rows;
  ASSERT_TRUE(CreateInstead(rows, 9));
  rows.AddTextColumn("Name", 100, 0);
  rows.AddTextColumn("Wert", 100, 2);
  ASSERT_TRUE(rows.Initialize());
  for (int i = 0; i < 40; ++i) rows.AddRow();
  CRect cell;
  ASSERT_TRUE(rows.GetCellRect(2, 1, cell));
  EXPECT_EQ(cell.Width(), 200);  // the whole row
  // This point lies over the second column, but a grid without any editable column works in whole
  // rows and reports column 0 for it.
  CPoint second(150, cell.CenterPoint().y);
  int column = -1;
  EXPECT_EQ(rows.HitTestEx(second, column), 2);
  EXPECT_EQ(column, 0);
  uitest::Click(rows.m_hWnd, second);
  EXPECT_EQ(rows.GetActiveRow(), 2);
  const int page = rows.GetCountPerPage();
  struct Case {
    UINT key, keys;
    int to;
  } cases[] = {{VK_LEFT, 0, 2},   {VK_RIGHT, 0, 2},        {VK_HOME, 0, 2},  {VK_END, 0, 2},
               {VK_SPACE, 0, 2},  {VK_F2, 0, 2},           {VK_TAB, 0, 2},   {VK_UP, 0, 1},
               {VK_DOWN, 0, 3},   {VK_END, MK_CONTROL, 39}, {VK_HOME, MK_CONTROL, 0}, {VK_NEXT, 0, page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    rows.EnsureVisible(0, FALSE);
    // Page Down starts from row 0 so that it lands exactly on row page; the other keys start from
    // row 2, where a wrong move in either direction would show.
    rows.SetActiveCell(c.key == VK_NEXT ? 0 : 2, 0);
    rows.SetFocus();
    uitest::TypeKey(rows.m_hWnd, c.key, c.key == VK_SPACE ? " " : c.key == VK_TAB ? "\t" : nullptr, c.keys);
    EXPECT_EQ(rows.GetActiveRow(), c.to);
    EXPECT_EQ(CWnd::GetFocus(), &rows);
  }
  EXPECT_TRUE(uitest::TakeTones().empty());
  rows.DestroyWindow();
}

TEST_F(GridTest, ScrollingTakesTheFocusFromAnOpenEditor) {
  uitest::DoubleClick(grid.m_hWnd, Middle(0, kEdit));
  ASSERT_NE(Editor(), nullptr);
  uitest::TypeKey(Editor()->m_hWnd, '5', "5");
  // Scrolling would leave the box behind its cell, so the edit ends, and as a commit: the typed
  // "5" is stored.
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  uitest::PumpMessages();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString("5"));
}

}  // namespace
