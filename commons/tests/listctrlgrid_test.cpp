#include "commons/listctrlgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "testsupport/raises.h"

namespace {

int g_asserts = 0;
int CountAssert(const char*, LONG, BOOL) {
  ++g_asserts;
  return 0;
}

// Refuses the value "F" (a box being cleared) and "nein"; records what it validated and what changed.
class Grid : public CListCtrlGrid {
 public:
  BOOL OnValueValidate(int row, int column, const char* value) override {
    validated.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + value);
    return std::string(value) != "F" && std::string(value) != "nein";
  }
  void OnValueChange(int row, int column, const char* value) override {
    changed.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + value);
  }
  using CListCtrlGrid::GetCheckboxRect;
  using CListCtrlGrid::GetNextEditableCell;
  using CListCtrlGrid::ReformatCellText;
  using CListCtrlGrid::GetPrevEditableCell;
  std::vector<std::string> validated, changed;
};

enum { kText, kEdit, kCheck, kColor, kCombo };

class GridTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    g_asserts = 0;
    old = KvtSetAssertHook(CountAssert);
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 480, 280), &host, 7));
    grid.AddTextColumn("Kanal", 80, 0);
    grid.AddEditColumn("Wert", 60, 1);
    grid.AddCheckboxColumn("An", 50, FALSE);
    grid.AddColorColumn("Farbe", 50, FALSE);
    choices.Add("rot");
    choices.Add("blau");
    grid.AddComboColumn("Art", 70, &choices);
    ASSERT_TRUE(grid.Initialize());
    for (int i = 0; i < 4; ++i) ASSERT_EQ(grid.AddRow(), i);
  }
  void TearDown() override {
    grid.DestroyWindow();
    host.DestroyWindow();
    KvtSetAssertHook(old);
  }
  // An editor's end, as the editors send it to the grid's parent.
  void EndEdit(int row, int column, const char* text) {
    NMLVDISPINFO info{};
    info.hdr = NMHDR{grid.m_hWnd, 7, LVN_ENDLABELEDIT};
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = const_cast<char*>(text);
    host.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&info));
  }
  CWnd host;
  Grid grid;
  CStringArray choices;
  KvtAssertHook old = nullptr;
};

TEST_F(GridTest, ColumnsAndCellValues) {
  EXPECT_EQ(grid.GetExtendedStyle() & 0x221u, 0x221u);
  LVCOLUMN column{};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  ASSERT_TRUE(grid.GetColumn(kEdit, &column));
  EXPECT_EQ(column.fmt, LVCFMT_CENTER);
  EXPECT_EQ(column.cx, 60);
  ASSERT_TRUE(grid.GetColumn(kColor, &column));
  EXPECT_EQ(column.fmt, LVCFMT_CENTER);

  // Check boxes: the state letter, and the label kept or replaced.
  grid.SetItemText(0, kCheck, "FLabel");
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
  EXPECT_EQ(grid.GetItemText(0, kColor), CString("197121"));
  EXPECT_EQ(grid.GetCellColorValue(0, kColor), RGB(1, 2, 3));
  grid.SetItemText(1, kColor, "x255");
  EXPECT_EQ(grid.GetCellColorValue(1, kColor), RGB(0, 0, 0));

  grid.SetCellTextValue(2, kCombo, "blau");
  EXPECT_EQ(grid.GetCellTextValue(2, kCombo), CString("blau"));
  EXPECT_EQ(g_asserts, 0);

  // Wrong kinds and ranges are failed preconditions; a cell beyond the rows raises instead of reading.
  grid.GetCellTextValue(0, kColor);
  EXPECT_EQ(g_asserts, 1);
  grid.AddTextColumn("Spaet", 10, 0);
  EXPECT_EQ(g_asserts, 2);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { grid.SetCellReadOnly(9, kEdit, TRUE); }));
  EXPECT_EQ(g_asserts, 3);
}

TEST_F(GridTest, EditableCellsFollowColumnsAndLockedCells) {
  // A read-only column's cells cannot be unlocked; an edit column's cell can be locked.
  grid.SetCellReadOnly(0, kText, FALSE);
  grid.SetCellReadOnly(1, kEdit, TRUE);
  grid.SetCellReadOnly(1, kCheck, TRUE);
  grid.SetCellReadOnly(1, kColor, TRUE);
  grid.SetCellReadOnly(1, kCombo, TRUE);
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
  EXPECT_EQ(grid.GetActiveCell(column), 2);
  EXPECT_EQ(column, kEdit);
  // Deleting a row above the active row keeps the index, which names the following row now.
  grid.SetActiveCell(1, kEdit);
  grid.DeleteRow(0);
  EXPECT_EQ(grid.GetActiveRow(), 1);
  EXPECT_EQ(grid.GetCellTextValue(1, kEdit), CString("drei"));
  ASSERT_EQ(grid.GetNumRows(), 2);
  // The remaining rows keep their cell records.
  grid.SetCellReadOnly(1, kEdit, TRUE);
  int row = -1;
  ASSERT_TRUE(grid.GetNextEditableCell(1, kText, row, column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, kCheck);
  grid.DeleteAllItems();
  EXPECT_EQ(grid.GetNumRows(), 0);
  EXPECT_EQ(grid.AddRow(), 0);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(GridTest, EditedValuesPassValidationBeforeTheyAreStored) {
  EndEdit(0, kEdit, "12,5");
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString("12,5"));
  EndEdit(0, kEdit, "nein");
  EXPECT_EQ(grid.GetCellTextValue(0, kEdit), CString("12,5"));
  EndEdit(0, kEdit, nullptr);  // cancelled
  EndEdit(1, kCheck, "CLabel");
  EndEdit(1, kCheck, "FLabel");
  EXPECT_EQ(grid.GetItemText(1, kCheck), CString("CLabel"));
  EXPECT_EQ(grid.validated, (std::vector<std::string>{"0,1=12,5", "0,1=nein", "1,2=C", "1,2=F"}));
  EXPECT_EQ(grid.changed, (std::vector<std::string>{"0,1=12,5", "1,2=C"}));
}

TEST_F(GridTest, TextsAreFittedToTheirWidth) {
  const std::string text = "Fp1-F3 Referenz";
  const int full = grid.GetStringWidth(text.c_str());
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
  EXPECT_GT(grid.GetStringWidth((text.substr(0, lead.size() + 1) + "...").c_str()), full - 1);
  // Too narrow for any dots: the first character alone; the buffer's size cuts first.
  EXPECT_EQ(fit(text, 64, 1), "F");
  EXPECT_EQ(fit(text, 4, 1000), "Fp1");
  const int dots = grid.GetStringWidth("F..");
  EXPECT_EQ(fit(text, 64, dots), "F..");
}

TEST_F(GridTest, CheckBoxesHaveAnOddBottomAndSitBesideTheirLabel) {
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
  dc.AttachBackend(recorder, caps);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTVIEW;
  draw.itemID = 0;
  draw.hDC = dc.GetSafeHdc();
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
        if (mark.empty() || mark.back().x != p.x || mark.back().y != p.y) mark.push_back(p);
      }
    }
    if (record.kind == platform::ui::DrawRecord::Kind::FillRect && record.brush.color == RGB(0, 0, 255)) {
      EXPECT_EQ(CRect(record.rect), CRect(194, 2, 236, 18));
      swatch = true;
    }
    if (record.kind == platform::ui::DrawRecord::Kind::Text && record.text == "Fp1") text = true;
  }
  ASSERT_EQ(mark.size(), 3u);
  EXPECT_EQ(CPoint(mark[0]), CPoint(146, 11));
  EXPECT_EQ(CPoint(mark[1]), CPoint(151, 16));
  EXPECT_EQ(CPoint(mark[2]), CPoint(159, 3));
  EXPECT_TRUE(swatch);
  EXPECT_TRUE(text);
}

}  // namespace
