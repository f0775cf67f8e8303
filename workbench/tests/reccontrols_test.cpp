// The in-place check box and combo box of the template dialogs' lists: Tab goes to their owner, other keys
// stay theirs, and the combo box draws its items in its own font and colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "drawrecorder.h"
#include "platform/ui/dialog.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "workbench/recording/reccheck.h"
#include "workbench/recording/reccombobox.h"

namespace {

constexpr UINT kHostDialog = 30100;
constexpr UINT kCheckId = 30110;
constexpr UINT kComboId = 30111;

// The owner of the in-place controls: a list of the dialog that keeps Tab for itself, as the lists that
// edit in place do, and notes the key-downs that reach it.
class OwnerList : public CWnd {
 public:
  // The wParam and lParam of each key-down in order of arrival, so a test can compare key, repeat
  // count and flags at once.
  std::vector<std::pair<WPARAM, LPARAM>> keys;

 protected:
  // Claims Tab and the arrows, which the dialog's keyboard navigation would otherwise use to move
  // the focus. Key-downs are noted first and then handled as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE) return DLGC_WANTTAB | DLGC_WANTARROWS;
    if (message == WM_KEYDOWN) keys.emplace_back(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The stored metrics the combo box builds its font from: a cell 20 pixels high, bold, with an
// average width of 8. The drawing tests compare the drawn font with these values.
TEXTMETRIC Metrics() {
  TEXTMETRIC tm{};
  tm.tmHeight = 20;
  tm.tmAveCharWidth = 8;
  tm.tmWeight = FW_BOLD;
  tm.tmCharSet = DEFAULT_CHARSET;
  tm.tmPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
  return tm;
}

class RecControls : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(kHostDialog, nullptr));
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_CHILD | WS_VISIBLE, CRect(5, 100, 200, 140), &dialog, 30112));
    ASSERT_TRUE(check.Create("Aktiv", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(5, 5, 100, 25),
                             &dialog, kCheckId));
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                 CBS_HASSTRINGS,
                             CRect(5, 30, 150, 150), &dialog, kComboId));
    combo.AddString("EEG");
    combo.AddString("Schlaf");
    // With the first of two items selected, a single Down key has somewhere to go.
    combo.SetCurSel(0);
    dialog.ShowWindow(SW_SHOW);
    uitest::PumpMessages();
  }
  void TearDown() override {
    // Destroying the dialog takes its child windows with it while the C++ objects of the controls
    // and their owner still exist.
    dialog.DestroyWindow();
    uitest::PumpMessages();
  }
  CDialog dialog;
  OwnerList owner;
  CRecCheck check{&owner};
  CRecComboBox combo{&owner, Metrics()};
};

TEST_F(RecControls, BothAskTheDialogForTabAlone) {
  for (CWnd* control : {static_cast<CWnd*>(&check), static_cast<CWnd*>(&combo)}) {
    MSG tab{control->m_hWnd, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    // The answer is compared whole, not tested for one bit, so a control that also claimed arrows
    // or all keys would fail.
    EXPECT_EQ(control->SendMessage(WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)), DLGC_WANTTAB);
  }
}

TEST_F(RecControls, TabAlsoWithShiftReachesTheOwnerAndTheFocusStays) {
  for (CWnd* control : {static_cast<CWnd*>(&check), static_cast<CWnd*>(&combo)}) {
    // Tab with and without Shift must reach the owner as the same key-down, and the focus must
    // stay on the control, leaving it to the owner where editing goes next.
    for (const UINT keys : {0u, UINT(MK_SHIFT)}) {
      SCOPED_TRACE(testing::Message() << control->GetDlgCtrlID() << " keys " << keys);
      control->SetFocus();
      owner.keys.clear();
      uitest::TypeKey(control->m_hWnd, VK_TAB, nullptr, keys);
      uitest::PumpMessages();
      // A typed key: repeat count 1, no flags.
      EXPECT_EQ(owner.keys, (std::vector<std::pair<WPARAM, LPARAM>>{{VK_TAB, 1}}));
      EXPECT_EQ(CWnd::GetFocus(), control);
    }
    // The repeat count goes to lParam's low word, the flags to its high word.
    owner.keys.clear();
    // A repeat count of 3 has to arrive as one message with lParam unchanged, not as three
    // messages with a count of 1.
    control->SendMessage(WM_KEYDOWN, VK_TAB, static_cast<LPARAM>(0x400F0003));
    uitest::PumpMessages();
    EXPECT_EQ(owner.keys, (std::vector<std::pair<WPARAM, LPARAM>>{{VK_TAB, static_cast<LPARAM>(0x400F0003)}}));
  }
}

TEST_F(RecControls, OtherKeysKeepTheControlsOwnHandling) {
  check.SetFocus();
  uitest::TypeKey(check.m_hWnd, VK_SPACE, " ");
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  combo.SetFocus();
  uitest::TypeKey(combo.m_hWnd, VK_DOWN);
  EXPECT_EQ(combo.GetCurSel(), 1);
  // Space and Down were used up by the controls themselves; nothing of them may reach the owner's
  // list.
  EXPECT_TRUE(owner.keys.empty());
  EXPECT_EQ(CWnd::GetFocus(), &combo);
}

TEST(RecControlsOwner, ANullOwnerIsReported) {
  // The counter is in place before the controls are constructed, because the constructors
  // themselves report the null owner, once each and in this order.
  wbtest::AssertCounter reports;
  CRecCheck check(nullptr);
  CRecComboBox combo(nullptr, Metrics());
  EXPECT_EQ(reports.Units(), (std::vector<std::string>{"RecCheck", "RecComboBox"}));
}

// What DrawItem draws for one item of the box on the recording back end.
struct RecControlsDrawn {
  std::vector<platform::ui::DrawRecord> fills;
  std::vector<platform::ui::DrawRecord> texts;
};

class RecComboDrawing : public RecControls {
 protected:
  RecControlsDrawn Draw(int item, UINT state) {
    wbtest::RecordingDC recording;
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = kComboId;
    // An item of -1 becomes the largest unsigned value, the mark for a combo box field without a
    // selection.
    d.itemID = static_cast<UINT>(item);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = combo.m_hWnd;
    d.hDC = recording.dc.m_hDC;
    d.rcItem = kItem;
    combo.DrawItem(&d);
    // The records go into the returned struct's own vectors, so they outlive the recording
    // context, which ends with this call.
    return {recording.Of(platform::ui::DrawRecord::Kind::FillRect), recording.Of(platform::ui::DrawRecord::Kind::Text)};
  }
  // Placed away from the origin, so that drawing which ignored the item's left or top edge would
  // show up in the recorded positions.
  static constexpr RECT kItem{4, 40, 124, 66};
};

TEST_F(RecComboDrawing, SelectedItemsInTheHighlightColoursOthersInTheWindows) {
  const struct {
    UINT state;
    COLORREF fill, text;
  } cases[] = {
      {ODS_SELECTED, ::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT)},
      {0, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Item 1 is drawn although item 0 is the box's current selection, so the colours must come
    // from the item state handed in, not from the selection.
    const RecControlsDrawn drawn = Draw(1, c.state);
    ASSERT_EQ(drawn.fills.size(), 1u);
    EXPECT_EQ(CRect(drawn.fills[0].rect), CRect(kItem));
    EXPECT_EQ(drawn.fills[0].brush.color, c.fill);
    ASSERT_EQ(drawn.texts.size(), 1u);
    EXPECT_EQ(drawn.texts[0].text, "Schlaf");
    EXPECT_EQ(drawn.texts[0].state.textColor, c.text);
    EXPECT_EQ(drawn.texts[0].state.bkMode, TRANSPARENT);
  }
}

// One line, centred vertically in the item, in a font of the stored metrics' height, width and weight.
TEST_F(RecComboDrawing, TheTextIsOneCentredLineInTheStoredMetricsFont) {
  // The character height a font of the stored cell height has.
  wbtest::RecordingDC measure;
  CFont font;
  // A positive height asks for a cell height, which includes the internal leading. The em size
  // expected below is therefore the measured height less that leading.
  font.CreateFont(Metrics().tmHeight, Metrics().tmAveCharWidth, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                  OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "");
  measure.dc.SelectObject(&font);
  TEXTMETRIC tm{};
  measure.dc.GetTextMetrics(&tm);

  const RecControlsDrawn drawn = Draw(0, 0);
  ASSERT_EQ(drawn.texts.size(), 1u);
  const platform::ui::DrawRecord& text = drawn.texts[0];
  EXPECT_EQ(text.text, "EEG");
  EXPECT_EQ(text.font.emPixels, tm.tmHeight - tm.tmInternalLeading);
  EXPECT_EQ(text.font.widthPixels, Metrics().tmAveCharWidth);
  EXPECT_EQ(text.font.weight, FW_BOLD);
  ASSERT_EQ(text.points.size(), 1u);
  EXPECT_EQ(text.points[0].x, kItem.left);
  // Half of the height left over goes above the text: in this item of 26 pixels, a font 20 high
  // starts 3 pixels below the top, at 43.
  EXPECT_EQ(text.points[0].y, kItem.top + (kItem.bottom - kItem.top - tm.tmHeight) / 2);
}

// Without an item there is no string to fetch, but the field must still be filled, or its earlier
// content would stay visible.
TEST_F(RecComboDrawing, TheEmptyFieldIsFilledWithoutText) {
  const RecControlsDrawn drawn = Draw(-1, ODS_COMBOBOXEDIT);
  ASSERT_EQ(drawn.fills.size(), 1u);
  EXPECT_EQ(drawn.fills[0].brush.color, ::GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(drawn.texts.empty());
}

TEST_F(RecComboDrawing, ADisabledBoxDrawsEveryItemOnLightGrey) {
  // The state passed to Draw never carries a disabled flag, so the grey has to come from the
  // window's own enabled state, and it takes precedence over the highlight of a selected item.
  combo.EnableWindow(FALSE);
  for (const int item : {0, 1}) {
    for (const UINT state : {0u, UINT(ODS_SELECTED)}) {
      SCOPED_TRACE(testing::Message() << item << " " << state);
      const RecControlsDrawn drawn = Draw(item, state);
      ASSERT_EQ(drawn.fills.size(), 1u);
      EXPECT_EQ(drawn.fills[0].brush.color, RGB(192, 192, 192));
      EXPECT_EQ(drawn.texts.size(), 1u);
    }
  }
}

}  // namespace
