#include "commons/lstboxex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "uihost.h"

using platform::ui::DrawRecord;

namespace {

int g_listBoxAsserts = 0;
int CountListBoxAssert(const char*, LONG, BOOL) {
  ++g_listBoxAsserts;
  return 0;
}

// Rows of a fixed height, as the dialogs' fonts give them.
class TestList : public CListBoxEx {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 16; }
  using CListBoxEx::m_nHeaderHeight;
};

// What DrawItem drew for one item over a width, on a recording context.
std::vector<DrawRecord> Drawn(TestList& list, int item, int width, UINT state = 0) {
  CDC dc;
  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  platform::ui::DeviceCaps caps;
  caps.width = 640;
  caps.height = 480;
  dc.AttachBackend(recorder, caps);
  // The list box's own font, as the box's drawing context holds it.
  CFont font;
  font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  CFont* old = dc.SelectObject(&font);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.itemID = static_cast<UINT>(item);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = state;
  draw.hwndItem = list.m_hWnd;
  draw.hDC = dc.m_hDC;
  draw.rcItem = RECT{0, 0, width, 16};
  draw.itemData = list.GetItemData(item);
  list.DrawItem(&draw);
  dc.SelectObject(old);
  return recorder->Records();
}

std::vector<DrawRecord> OfKind(const std::vector<DrawRecord>& records, DrawRecord::Kind kind) {
  std::vector<DrawRecord> out;
  for (const DrawRecord& r : records) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

class ListBoxExTest : public commonstest::UiHostTest {
 protected:
  void SetUp() override {
    g_listBoxAsserts = 0;
    oldHook = KvtSetAssertHook(CountListBoxAssert);
    commonstest::UiHostTest::SetUp();
  }
  void TearDown() override {
    commonstest::UiHostTest::TearDown();
    KvtSetAssertHook(oldHook);
  }
  void Make(TestList& list, int width = 200) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                            CRect(0, 0, width, 150), &host, 40));
  }
  KvtAssertHook oldHook = nullptr;
};

TEST_F(ListBoxExTest, ColumnsEndAtTheirCumulativeShareOfTheWidth) {
  TestList list;
  Make(list);
  list.AddColumn("Kanal", 88, 9);
  list.AddColumn("An", 12, 9);
  list.AddString("Fp1\tx");
  const std::vector<DrawRecord> drawn = Drawn(list, 0, 200);

  // Texts in their cells less 2 pixels each side: the columns end at 176 and 200.
  const std::vector<DrawRecord> texts = OfKind(drawn, DrawRecord::Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Fp1");
  EXPECT_EQ(texts[0].rect.left, 2);
  EXPECT_EQ(texts[0].rect.right, 174);
  EXPECT_EQ(texts[1].text, "x");
  EXPECT_EQ(texts[1].rect.left, 178);
  EXPECT_EQ(texts[1].rect.right, 198);
  // Grid: one line down the first column's last pixel, none after the last column, one under the item.
  const std::vector<DrawRecord> lines = OfKind(drawn, DrawRecord::Kind::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].points.front().x, 175);
  EXPECT_EQ(lines[0].points.back().x, 175);
  EXPECT_EQ(lines[1].points.front().y, 15);
  EXPECT_EQ(lines[1].points.back().x, 199);
}

TEST_F(ListBoxExTest, BoldItemsDrawTextsAndLabelsBoldAndTheRestUnchanged) {
  TestList list;
  Make(list);
  for (UINT width : {30u, 30u, 40u}) list.AddColumn("", width, 9);
  list.AddString("Fp1\t\x01" "255\t\x02Tan");
  EXPECT_FALSE(list.BoldItem(1, 1));
  const std::vector<DrawRecord> plain = Drawn(list, 0, 200);
  ASSERT_TRUE(list.BoldItem(0, 1));
  EXPECT_EQ(list.GetItemData(0), 1u);
  const std::vector<DrawRecord> bold = Drawn(list, 0, 200);

  ASSERT_EQ(bold.size(), plain.size());
  int texts = 0;
  for (size_t i = 0; i < bold.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(bold[i].kind, plain[i].kind);
    EXPECT_EQ(bold[i].op, plain[i].op);
    EXPECT_EQ(bold[i].rect.left, plain[i].rect.left);
    EXPECT_EQ(bold[i].brush.color, plain[i].brush.color);
    EXPECT_EQ(bold[i].pen.width, plain[i].pen.width);
    if (bold[i].kind == DrawRecord::Kind::Text) {
      ++texts;
      EXPECT_EQ(plain[i].font.weight, FW_NORMAL);
      EXPECT_EQ(bold[i].font.weight, FW_BOLD);
    }
  }
  EXPECT_EQ(texts, 2);

  // The swatch fills its cell less 5 pixels each side in the field's colour; the box is 12 pixels wide with
  // the label 19 pixels right of the cell, and the checked box has its tick.
  bool swatch = false;
  for (const DrawRecord& r : OfKind(bold, DrawRecord::Kind::FillRect)) {
    if (r.brush.color == RGB(255, 0, 0)) {
      swatch = true;
      EXPECT_EQ(r.rect.left, 65);
      EXPECT_EQ(r.rect.right, 115);
      EXPECT_EQ(r.rect.top, 3);
      EXPECT_EQ(r.rect.bottom, 13);
    }
  }
  EXPECT_TRUE(swatch);
  const std::vector<DrawRecord> texts2 = OfKind(bold, DrawRecord::Kind::Text);
  ASSERT_EQ(texts2.size(), 2u);
  EXPECT_EQ(texts2[1].text, "an");
  EXPECT_EQ(texts2[1].rect.left, 120 + 2 + 19);
  int ticks = 0;
  for (const DrawRecord& r : OfKind(bold, DrawRecord::Kind::Polyline)) ticks += r.pen.width == 2;
  EXPECT_GT(ticks, 0);
}

TEST_F(ListBoxExTest, FieldAccessorsReadTheItemsFields) {
  TestList list;
  Make(list);
  for (int i = 0; i < 3; ++i) list.AddColumn("", 30, 9);
  list.AddString("\x02Tlabel");               // 0
  list.AddString("\x01" "255\tText");         // 1
  list.AddString("A\tB");                     // 2
  list.AddString("plain\t\x02" "Faus\t\x01" "0");  // 3
  const struct {
    int item, column;
    BOOL check;
    const char* field;
    UINT type;
  } cases[] = {
      {0, 0, TRUE, "Tlabel", 2},  {1, 0, FALSE, "255", 1}, {1, 1, FALSE, "Text", 0},
      {2, 2, FALSE, "B", 0},      // the walk repeats the last field; counted by tabs it is missing
      {3, 1, FALSE, "Faus", 2},   {3, 2, FALSE, "0", 1},   {3, 3, FALSE, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << "/" << c.column);
    EXPECT_EQ(list.GetCheckBoxVal(c.item, c.column), c.check);
    EXPECT_EQ(std::string(list.GetFieldString(c.item, c.column)), c.field);
    EXPECT_EQ(list.GetFieldType(c.item, c.column), c.type);
  }
  EXPECT_EQ(std::string(list.GetCheckBoxText(0, 0)), "Tlabel");
  EXPECT_EQ(std::string(list.GetCheckBoxText(3, 1)), "Faus");
  EXPECT_EQ(g_listBoxAsserts, 0);
  EXPECT_EQ(std::string(list.GetCheckBoxText(3, 0)), "");
  EXPECT_EQ(g_listBoxAsserts, 1);

  // Two fields in three columns: the second shows again in the third.
  std::vector<std::string> shown;
  for (const DrawRecord& r : OfKind(Drawn(list, 2, 300), DrawRecord::Kind::Text)) shown.push_back(r.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "B"}));

  // Setting keeps the item data; other fields are left alone.
  list.SetItemData(3, 5);
  list.SetCheckBoxVal(3, 1, TRUE);
  list.SetCheckBoxVal(3, 0, TRUE);
  list.SetCheckBoxVal(0, 0, FALSE);
  CString text;
  list.GetText(3, text);
  EXPECT_EQ(std::string(text), "plain\t\x02Taus\t\x01" "0");
  EXPECT_EQ(list.GetItemData(3), 5u);
  EXPECT_FALSE(list.GetCheckBoxVal(0, 0));
}

TEST_F(ListBoxExTest, RemovingTheColumnsLetsANewSetTakeTheirPlace) {
  TestList list;
  Make(list);
  for (int i = 0; i < 3; ++i) list.AddColumn("alt", 33, 9);
  list.AddString("a\tb\tc");
  list.RemoveColumn();
  list.AddColumn("Neu", 100, 2);
  const std::vector<DrawRecord> drawn = Drawn(list, 0, 200);
  const std::vector<DrawRecord> texts = OfKind(drawn, DrawRecord::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "a");
  EXPECT_EQ(texts[0].rect.right, 198);
  EXPECT_EQ(OfKind(drawn, DrawRecord::Kind::Polyline).size(), 1u);  // the line under the item only
  EXPECT_EQ(std::string(list.GetFieldString(0, 1)), "");
}

TEST_F(ListBoxExTest, ClicksToggleABoxOnlyNearItsLeftEdge) {
  TestList list;
  Make(list);
  // The columns end at 100 and 180: a click beyond belongs to no column.
  list.AddColumn("An", 50, 9);
  list.AddColumn("Kanal", 40, 9);
  list.AddString("\x02" "Faus\t\x02" "Fan");
  list.AddString("Fp2\t");
  list.SetItemData(0, 7);
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(210, 0, 290, 20), &host, 41));
  const int y0 = 8, y1 = 24;

  other.SetFocus();
  uitest::Click(list.m_hWnd, POINT{100, 16 * 2 + 8});  // below the last item
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  EXPECT_EQ(::GetFocus(), other.m_hWnd);

  // Each click is followed by one on the other row, so that no two clicks make a double click.
  const struct {
    int x;
    BOOL first, second;
  } clicks[] = {{100 + 15, FALSE, FALSE}, {100 + 14, FALSE, TRUE}, {100 + 3, FALSE, FALSE}, {190, FALSE, FALSE}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    uitest::Click(list.m_hWnd, POINT{20, y1});
    EXPECT_EQ(list.GetCurSel(), 1);
    uitest::Click(list.m_hWnd, POINT{c.x, y0});
    EXPECT_EQ(list.GetCheckBoxVal(0, 0), c.first);
    EXPECT_EQ(list.GetCheckBoxVal(0, 1), c.second);
    EXPECT_EQ(list.GetItemData(0), 7u);
    EXPECT_EQ(list.GetCurSel(), 0);
  }
}

TEST_F(ListBoxExTest, HeaderIsTheFontsHeightAndShowsTheTitles) {
  // As in a dialog: the list box has its font before the class takes it over.
  CFont font;
  ASSERT_TRUE(font.CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif"));
  TEXTMETRIC metrics{};
  {
    CClientDC dc(&host);
    CFont* old = dc.SelectObject(&font);
    dc.GetTextMetrics(&metrics);
    dc.SelectObject(old);
  }
  CListBox plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 200, 150), &host, 42));
  plain.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  TestList list;
  ASSERT_TRUE(list.SubclassWindow(plain.Detach()));
  list.AddColumn("Kanal", 50, 9);
  list.AddColumn("An", 50, 9);
  EXPECT_EQ(list.m_nHeaderHeight, metrics.tmHeight);
  CRect client;
  list.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 150 - metrics.tmHeight);

  // The band in the button face colour, with the separator down the first column's last pixel.
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(host.m_hWnd);
  ASSERT_GT(picture.width, 0);
  EXPECT_EQ(picture.At(190, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(picture.At(99, 1), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(picture.At(190, metrics.tmHeight - 1), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_NE(picture.At(190, metrics.tmHeight + 1), GetSysColor(COLOR_BTNFACE));
  list.DestroyWindow();
}

}  // namespace
