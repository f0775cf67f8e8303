// The edit control's selection deletion, character positions, caret hiding and vertical scroll bar.
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_editNotes;

class EditHost : public CWnd {
 public:
  afx_msg void OnUpdate() { g_editNotes.push_back("update"); }
  afx_msg void OnChange() { g_editNotes.push_back("change"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditHost, CWnd)
  ON_EN_UPDATE(30, OnUpdate)
  ON_EN_CHANGE(30, OnChange)
END_MESSAGE_MAP()

const DWORD kSingleLine = ES_AUTOHSCROLL;
const DWORD kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL;

class EditTest : public UiTest {
 protected:
  void SetUp() override {
    g_editNotes.clear();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    UiTest::TearDown();
  }
  EditHost host;
};

TEST_F(EditTest, ClearDeletesTheSelectionOnlyAndCanBeUndone) {
  for (DWORD style : {kSingleLine, kMultiLine}) {
    SCOPED_TRACE(style);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 60), &host, 30));
    edit.SetWindowText("F3+C3");
    edit.SetFocus();
    CString text;

    // Without a selection nothing goes, not even the character after the caret.
    edit.SetSel(1, 1);
    g_editNotes.clear();
    edit.Clear();
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "F3+C3");
    EXPECT_TRUE(g_editNotes.empty());

    edit.SetSel(1, 3);
    edit.Clear();
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "FC3");
    EXPECT_EQ(g_editNotes, (std::vector<std::string>{"update", "change"}));
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);
    EXPECT_TRUE(edit.Undo());
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "F3+C3");

    // A read-only edit keeps its text.
    edit.SetReadOnly(TRUE);
    edit.SetSel(0, -1);
    edit.Clear();
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "F3+C3");
    edit.DestroyWindow();
  }
}

TEST_F(EditTest, PosFromCharGivesCharacterPositionsInClientCoordinates) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
  CEdit single;
  ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | kSingleLine, CRect(0, 0, 200, 24), &host, 31));
  single.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  single.SetWindowText("Kanal");
  single.SetSel(4, 2);  // the anchor after the caret: it must stay so
  // Asked before the edit was ever painted, and again after: the same answer.
  const CPoint k = single.PosFromChar(0), a = single.PosFromChar(1), l = single.PosFromChar(4);
  uitest::PumpMessages();
  EXPECT_EQ(single.PosFromChar(0), k);
  EXPECT_GT(k.y, 0);  // the single line stands in the middle of the 24 pixels
  CClientDC dc(&single);
  CFont* old = dc.SelectObject(&font);
  EXPECT_EQ(a.x - k.x, dc.GetTextExtent("K").cx);
  EXPECT_EQ(l.x - k.x, dc.GetTextExtent("Kana").cx);
  dc.SelectObject(old);
  EXPECT_EQ(a.y, k.y);
  EXPECT_GE(k.x, 0);
  EXPECT_GE(k.y, 0);
  EXPECT_EQ(single.PosFromChar(5), CPoint(-1, -1));  // past the last character
  int start = -1, end = -1;
  single.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
  single.ReplaceSel("X");  // the caret stood at 2, the anchor at 4
  CString text;
  single.GetWindowText(text);
  EXPECT_STREQ(text, "KaXl");

  CEdit multi;
  ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | kMultiLine, CRect(0, 30, 200, 90), &host, 32));
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "Kanal " + std::to_string(i) + "\r\n";
  lines += "Ende";
  multi.SetWindowText(lines.c_str());
  multi.SetSel(0, 0);
  const CPoint first = multi.PosFromChar(0), second = multi.PosFromChar(9), third = multi.PosFromChar(18);
  EXPECT_EQ(second.x, first.x);
  EXPECT_GT(second.y, first.y);
  EXPECT_EQ(third.y - second.y, second.y - first.y);  // one line height
  // The line end stands just beyond its line's last character.
  EXPECT_EQ(multi.PosFromChar(7).y, first.y);
  EXPECT_GT(multi.PosFromChar(7).x, multi.PosFromChar(6).x);
  // The last line is scrolled out of view, below the client rectangle.
  CRect client;
  multi.GetClientRect(&client);
  EXPECT_GT(multi.PosFromChar(static_cast<UINT>(lines.size() - 1)).y, client.bottom);
  EXPECT_EQ(multi.PosFromChar(static_cast<UINT>(lines.size())), CPoint(-1, -1));
  single.DestroyWindow();
  multi.DestroyWindow();
}

// A dialog asks its hidden edit where the text ends before the dialog shows (to choose its scroll bar):
// the lines are then wrapped to the edit's width already, as they will be shown.
TEST_F(EditTest, PosFromCharOfAHiddenEditWrapsTheLinesAsShown) {
  std::string paragraph;
  for (int i = 0; i < 200; ++i) paragraph += "Wort ";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"words", paragraph}, {"one word", std::string(1000, 'x')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | kMultiLine | WS_VSCROLL, CRect(0, 0, 200, 60), &host, 35));
    edit.SetWindowText(c.text.c_str());
    const UINT last = static_cast<UINT>(c.text.size() - 1);
    const CPoint hidden = edit.PosFromChar(last);
    CRect client;
    edit.GetClientRect(&client);
    EXPECT_LT(hidden.x, client.right);
    EXPECT_GT(hidden.y, client.bottom);
    edit.ShowWindow(SW_SHOW);
    uitest::PumpMessages();
    EXPECT_EQ(edit.PosFromChar(last), hidden);
    edit.DestroyWindow();
  }
}

// Dark pixels in the three columns around x, from y on over `height` rows: the caret, where no glyph is.
int DarkPixelsAround(HWND edit, int x, int y, int height) {
  const uitest::WindowPicture picture = uitest::GrabWindow(edit);
  int dark = 0;
  for (int column = x - 1; column <= x + 1; ++column) {
    for (int row = y; row < y + height; ++row) {
      if (column < 0 || row < 0 || column >= picture.width || row >= picture.height) continue;
      const COLORREF c = picture.At(column, row);
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
  }
  return dark;
}

TEST_F(EditTest, HiddenCaretShowsNoCaretUntilShownAsOftenAsHidden) {
  // The caret does not blink here, so that a picture always finds it where it stands.
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  for (DWORD style : {kSingleLine, kMultiLine}) {
    SCOPED_TRACE(style);
    CEdit edit, other;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 40), &host, 33));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | kSingleLine, CRect(0, 50, 200, 74), &host, 34));
    edit.SetWindowText("a        b");
    // Hiding needs the focus (of an active window, where the caret shows).
    EXPECT_FALSE(::HideCaret(edit.m_hWnd));
    ::SetForegroundWindow(host.m_hWnd);
    uitest::PumpMessages();
    edit.SetFocus();
    edit.SetSel(4, 4);
    // Between the blanks, where no glyph is: dark pixels there are the caret's.
    const CPoint at = edit.PosFromChar(4);
    auto caret = [&] {
      uitest::PumpMessages();
      return DarkPixelsAround(edit.m_hWnd, at.x, at.y + 2, 8);
    };
    ASSERT_GT(caret(), 4);

    EXPECT_FALSE(::ShowCaret(edit.m_hWnd));  // not hidden
    EXPECT_TRUE(::HideCaret(edit.m_hWnd));
    EXPECT_EQ(caret(), 0);
    EXPECT_TRUE(::HideCaret(edit.m_hWnd));
    EXPECT_TRUE(::ShowCaret(edit.m_hWnd));
    EXPECT_EQ(caret(), 0);  // hidden twice, shown once
    EXPECT_TRUE(::ShowCaret(edit.m_hWnd));
    EXPECT_GT(caret(), 4);

    // Losing the focus ends the hiding.
    edit.HideCaret();
    other.SetFocus();
    edit.SetFocus();
    edit.SetSel(4, 4);
    EXPECT_GT(caret(), 4);
    EXPECT_FALSE(::HideCaret(host.m_hWnd));  // not an edit
    edit.DestroyWindow();
    other.DestroyWindow();
  }
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
}

bool VerticalBarShows(HWND edit) {
  auto* area = qobject_cast<QPlainTextEdit*>(platform::ui::Record(edit)->widget);
  return area && area->verticalScrollBar()->isVisible();
}

TEST_F(EditTest, MultiLineEditShowsAndHidesItsVerticalScrollBar) {
  CEdit plain, barred, single;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | kMultiLine, CRect(0, 0, 140, 60), &host, 35));
  ASSERT_TRUE(barred.Create(WS_CHILD | WS_VISIBLE | kMultiLine | WS_VSCROLL, CRect(150, 0, 290, 60), &host, 36));
  ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | kSingleLine, CRect(0, 70, 140, 94), &host, 37));
  uitest::PumpMessages();
  // The style decides, however little text there is.
  EXPECT_FALSE(VerticalBarShows(plain.m_hWnd));
  EXPECT_TRUE(VerticalBarShows(barred.m_hWnd));

  EXPECT_TRUE(::ShowScrollBar(plain.m_hWnd, SB_VERT, TRUE));
  uitest::PumpMessages();
  EXPECT_TRUE(VerticalBarShows(plain.m_hWnd));
  EXPECT_TRUE(plain.GetStyle() & WS_VSCROLL);
  plain.ShowScrollBar(SB_VERT, FALSE);
  uitest::PumpMessages();
  EXPECT_FALSE(VerticalBarShows(plain.m_hWnd));
  EXPECT_FALSE(plain.GetStyle() & WS_VSCROLL);
  EXPECT_TRUE(::ShowScrollBar(barred.m_hWnd, SB_VERT, FALSE));
  uitest::PumpMessages();
  EXPECT_FALSE(VerticalBarShows(barred.m_hWnd));

  // A single-line edit has no such bar.
  EXPECT_FALSE(::ShowScrollBar(single.m_hWnd, SB_VERT, TRUE));
  plain.DestroyWindow();
  barred.DestroyWindow();
  single.DestroyWindow();
}

}  // namespace
