// The colour check list: its column width, its shortened texts and how it draws a row (colours of text and
// background, the colour square), on the raster back end.
#include "tracescope/shell/listcolor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowdefs.h"

namespace {

using platform::ui::DrawRecord;

constexpr int kRowHeight = 16;
constexpr DWORD kStyle =
    WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT;

class ColourList : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Farben", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 400), nullptr, 0));
  }
  void TearDown() override {
    if (IsWindow(list.GetSafeHwnd())) list.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  // The list, without border, of the client size, with rows of 16 pixels and `rows` numbered items.
  void Make(int width, int height, int rows) {
    ASSERT_TRUE(list.Create(kStyle, CRect(0, 0, width, height), &host, 100));
    list.SetItemHeight(0, kRowHeight);
    for (int i = 0; i < rows; ++i) list.AddString(("Gruppe " + std::to_string(i)).c_str());
  }
  // The left edge of the column of the row: the column width times its column.
  int ColumnLeft(int row) {
    CRect rect;
    list.GetItemRect(row, &rect);
    return rect.left;
  }

  CWnd host;
  CListColor list;
};

TEST_F(ColourList, TheColumnsShareTheWidthOfTheList) {
  // 40 rows, 12 to a column of 200 pixels: 3 whole columns, a quarter of the width each.
  Make(600, 200, 40);
  EXPECT_EQ(ColumnLeft(12), 150);
  // Resizing recomputes it, down to 120 pixels.
  list.MoveWindow(0, 0, 800, 200);
  EXPECT_EQ(ColumnLeft(12), 200);
  list.MoveWindow(0, 0, 400, 200);
  EXPECT_EQ(ColumnLeft(12), 120);
  list.MoveWindow(0, 0, 600, 200);
  // Rows deleted and inserted count: 35 rows fill 2 whole columns, a third of the width each; 36 fill 3.
  for (int i = 0; i < 5; ++i) list.DeleteString(0);
  EXPECT_EQ(ColumnLeft(12), 200);
  list.InsertString(0, "Neu");
  EXPECT_EQ(ColumnLeft(12), 150);
  // A list lower than one row counts one row a column.
  list.MoveWindow(0, 0, 600, 10);
  EXPECT_EQ(ColumnLeft(1), 120);
}

TEST_F(ColourList, ATextWiderThanItsColumnIsShortened) {
  Make(600, 200, 1);
  CClientDC dc(&list);
  CFont* old = dc.SelectObject(list.GetFont());
  // The last character is wider than the ellipsis, so that taking it away makes room for "...".
  const CString text = "Kanal MMWW";
  const int width = dc.GetTextExtent(text, text.GetLength()).cx;
  const CString cut = "Kanal MMW...";
  ASSERT_LE(dc.GetTextExtent(cut, cut.GetLength()).cx, width - 1);
  const struct {
    int width;
    const char* shown;
  } cases[] = {{width, "Kanal MMWW"}, {width - 1, "Kanal MMW..."}, {0, "Kanal MMWW"}, {1, "..."}};
  for (const auto& c : cases) {
    CString shown = text;
    CListColor::ShortenText(&dc, shown, c.width);
    EXPECT_EQ(shown, c.shown) << c.width;
  }
  dc.SelectObject(old);
}

// Drawing one row into a memory context: what the recorder saw.
class ColourListDrawing : public ColourList {
 protected:
  void SetUp() override {
    ColourList::SetUp();
    Make(600, 200, 3);
    list.SetItemColor(0, RGB(0, 128, 0));
    list.SetItemColor(1, RGB(0, 0, 255));
    CClientDC screen(&list);
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 300, 40));
    old = dc.SelectObject(&bitmap);
  }
  void TearDown() override {
    dc.SelectObject(old);
    ColourList::TearDown();
  }
  std::vector<DrawRecord> Draw(int row, UINT state, UINT action = ODA_DRAWENTIRE) {
    uitest::DrawingRecorder recorder(&dc);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = static_cast<UINT>(row);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = list.GetSafeHwnd();
    item.hDC = dc.GetSafeHdc();
    item.rcItem = kRect;
    list.DrawItem(&item);
    return recorder.Records();
  }
  // The colour square: the last rectangle filled after the text.
  static const DrawRecord* Square(const std::vector<DrawRecord>& records) {
    const DrawRecord* square = nullptr;
    bool text = false;
    for (const DrawRecord& record : records) {
      text = text || record.kind == DrawRecord::Kind::Text;
      if (text && record.kind == DrawRecord::Kind::FillRect) square = &record;
    }
    return square;
  }
  static const DrawRecord* Find(const std::vector<DrawRecord>& records, DrawRecord::Kind kind, int index = 0) {
    for (const DrawRecord& record : records)
      if (record.kind == kind && index-- == 0) return &record;
    return nullptr;
  }

  const RECT kRect{20, 4, 170, 20};
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
};

TEST_F(ColourListDrawing, TextAndBackgroundFollowTheState) {
  const COLORREF grey = RGB(128, 128, 128);
  const struct {
    const char* what;
    BOOL enabled;
    UINT state;
    COLORREF text;
    COLORREF back;
  } cases[] = {
      {"plain", TRUE, 0, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)},
      {"selected", TRUE, ODS_SELECTED, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)},
      {"disabled", FALSE, 0, grey, GetSysColor(COLOR_WINDOW)},
      {"disabled and selected", FALSE, ODS_SELECTED, grey, GetSysColor(COLOR_WINDOW)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.EnableWindow(c.enabled);
    const std::vector<DrawRecord> records = Draw(0, c.state);
    const DrawRecord* background = Find(records, DrawRecord::Kind::FillRect);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->brush.color, c.back);
    EXPECT_EQ(CRect(background->rect), CRect(kRect));
    const DrawRecord* text = Find(records, DrawRecord::Kind::Text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->state.textColor, c.text);
    EXPECT_EQ(text->text, "Gruppe 0");
    // The colours the context had are back.
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  }
  list.EnableWindow(TRUE);
  // A single disabled row is grey as well.
  list.Enable(0, FALSE);
  const std::vector<DrawRecord> disabledRow = Draw(0, 0);
  const DrawRecord* text = Find(disabledRow, DrawRecord::Kind::Text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->state.textColor, grey);
}

TEST_F(ColourListDrawing, TheSquareShowsThePositionsColour) {
  const std::vector<DrawRecord> second = Draw(1, 0);
  const DrawRecord* square = Square(second);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->brush.color, RGB(0, 0, 255));
  EXPECT_EQ(CRect(square->rect), CRect(kRect.left + 2, kRect.top + 2, kRect.left + 10, kRect.bottom - 2));
  // A position without a colour is drawn without a square.
  const std::vector<DrawRecord> plain = Draw(2, 0);
  EXPECT_NE(Find(plain, DrawRecord::Kind::Text), nullptr);
  EXPECT_EQ(Square(plain), nullptr);
  // Colours stay with the positions: after the first row is deleted the former second is drawn green.
  list.DeleteString(0);
  const std::vector<DrawRecord> moved = Draw(0, 0);
  ASSERT_NE(Square(moved), nullptr);
  EXPECT_EQ(Square(moved)->brush.color, RGB(0, 128, 0));
  // The focus frame of an empty list has no row to draw and no colour.
  list.ResetContent();
  const std::vector<DrawRecord> focus = Draw(-1, ODS_FOCUS, ODA_FOCUS);
  EXPECT_EQ(Find(focus, DrawRecord::Kind::Text), nullptr);
  EXPECT_EQ(Find(focus, DrawRecord::Kind::FillRect), nullptr);
}

TEST_F(ColourListDrawing, ARowLowerThanItsCheckBoxIsReported) {
  static std::vector<std::string> reported;
  reported.clear();
  KvtSetAssertHook([](const char* unit, LONG, BOOL) {
    reported.emplace_back(unit ? unit : "");
    return 0;
  });
  Draw(0, 0);
  EXPECT_TRUE(reported.empty());
  list.SetItemHeight(0, CCheckListBox::GetMinItemHeight() - 1);
  Draw(0, 0);
  KvtSetAssertHook(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"ListColor"});
}

}  // namespace
