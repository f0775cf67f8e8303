// The channel bar beside the traces: its labels, rows, layout, time field, selection, dragging, time menu,
// highlight, picture and step bar, and the channel list box. The bar sits in a test frame that stands for
// the review program's pane: the frame records every notification with what the getters answer then, and
// may fill the bar again or delete it while it handles one.
#include "workbench/reviewbars/chnnlbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commons/datetime.h"
#include "drawrecorder.h"
#include "frameworktest.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "commons/wndarray.h"
#include "testsupport/buildtree.h"
#include "testsupport/raises.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/reviewbars/chnscaledlg.h"

namespace {

using platform::ui::DrawRecord;

// The bar gets this as the base of its notification ids: notification k arrives at the owner as
// command kBase + k. OwnerFrame::OnCommand subtracts it again, so command 61396 is recorded as 24,
// a changed selection.
constexpr UINT kBase = 61372;

// The bar with its pointer state and geometry in reach of the tests.
class TestBar : public CChannelBar {
 public:
  // Collects the set from the flags of the channels and not from the bar's own counter, so a test
  // can hold this result against NumMarked() and notice when the two drift apart.
  std::set<UINT> Marked() const {
    std::set<UINT> marked;
    for (UINT i = 0; i < GetNumChannels(); ++i) {
      if (m_channels[i].bMarked) marked.insert(i);
    }
    return marked;
  }
  UINT NumMarked() const { return m_nNumMarked; }
  int Clicked() const { return m_nClicked; }
  int Anchor() const { return m_nAnchor; }
  // Sets the flag directly that a closed context menu leaves behind, so the step bar test reaches
  // the layout that follows a menu without opening one.
  void SetMenuShown() { m_bMenuShown = 1; }
  int RowFontHeight() const { return m_nRowFontHeight; }
  int HighlightFontHeight() const { return m_nHighlightFontHeight; }
  HFONT TimeFont() const { return static_cast<HFONT>(m_fontTime.GetSafeHandle()); }
  CRect TimeArea() const { return m_rcTime; }
  CString TimeText() const { return m_strTime; }
  int LayoutHeight() const { return m_rcLayout.Height(); }
  // Reads the main menu without opening it, because opening it recomputes the grey states from the
  // marked channels. GetMenuState answers -1 for an unknown id, which has the MF_GRAYED bits set;
  // a check for grey therefore needs the opposite check beside it to prove that the item exists.
  UINT MenuState(UINT id) const { return m_menuMain.GetMenuState(id, MF_BYCOMMAND); }
  int MenuShown() const { return m_bMenuShown; }
  CICULeftPopupMenu* LeftPopup() const { return m_pLeftPopupMenu; }
};

// One notification as the owner saw it.
struct Notification {
  // The notification number with kBase already taken off, from 0 to 26.
  UINT k;
  // GetChannelIndex() during the notification: the channel concerned, -1 when all channels are to
  // be shown, or -2 when the command speaks for the marked channels and not for one channel.
  int channel;
  std::vector<UINT> order;  // GetOrgSelChanIndex for every channel
  int flag = 0;
  float value = 0.0F;
  unsigned long color = 0;
  CString filter = {};
  std::vector<CString> texts = {};  // GetSelStringName
  std::vector<CString> texts1 = {};  // GetSelStringName1
  std::vector<UINT> notches = {};
};

// Stands for the review program's pane: the owner and parent of the bar.
class OwnerFrame : public CFrameWnd {
 public:
  // Counts the layouts before handing on to the frame. The time field test sets the counter to 0
  // and then sees whether a new time caused a layout.
  void RecalcLayout(BOOL notify = TRUE) override {
    ++layouts;
    CFrameWnd::RecalcLayout(notify);
  }
  // Takes a snapshot of the getters while the notification is being handled. The bar puts several
  // of them back afterwards, the channel index to -2 and the value to 0 for example, so a test
  // that asked the bar after the command would see too little.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // Ids outside kBase to kBase + 26 belong to the frame itself. The test for a null bar matters
    // after a callback has deleted the bar: without it the getters below would be called through a
    // dead pointer.
    if (id < kBase || id > kBase + 26 || !bar) return CFrameWnd::OnCommand(wParam, lParam);
    Notification seen{id - kBase, bar->GetChannelIndex(), {}};
    seen.flag = bar->GetFlagOn();
    seen.value = bar->GetValue();
    seen.color = bar->GetColor();
    seen.filter = bar->GetFilterName();
    for (UINT i = 0; i < bar->GetNumChannels(); ++i) {
      seen.order.push_back(bar->GetOrgSelChanIndex(i));
      seen.texts.push_back(bar->GetSelStringName(i));
      seen.texts1.push_back(bar->GetSelStringName1(i));
      seen.notches.push_back(bar->GetSelNotchFilter(i));
    }
    // The record is stored before the callback runs, because the callback may refill or delete the
    // bar. After it neither this method nor the record touches the bar again, and the number
    // passed on comes from the local copy.
    notifications.push_back(seen);
    if (onNotify) onNotify(seen.k);
    return TRUE;
  }
  std::vector<UINT> Kinds() const {
    std::vector<UINT> kinds;
    for (const Notification& n : notifications) kinds.push_back(n.k);
    return kinds;
  }
  // Not owned. A callback that deletes the bar has to set this to null first, since OnCommand
  // relies on it to know whether the bar still exists.
  TestBar* bar = nullptr;
  int layouts = 0;
  std::vector<Notification> notifications;
  // Optional reaction of the owner, run inside the bar's own handler. Tests use it to refill the
  // bar, to delete it, or to read getters that the snapshot does not hold.
  std::function<void(UINT)> onNotify;
};

// The smallest view that can be created: OnDraw has to be overridden, and the tests need only a
// window that can take the focus or become the active view.
class TraceView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

// Fills the bar with channels labelled "C1", "C2", ...; hidden channels by index, wide ones, auto-scale.
void Fill(CChannelBar& bar, UINT count, const std::set<UINT>& hidden = {}, const std::set<UINT>& wide = {},
          const std::set<UINT>& autoScale = {}) {
  // Emptying first makes a second call replace the channels. AddChannel appends, so without this
  // the drag tests, whose owner fills again during the notification, would end with 16 channels in
  // place of 8.
  bar.Empty();
  for (UINT i = 0; i < count; ++i) {
    const CString label = ("C" + std::to_string(i + 1)).c_str();
    // The arguments go by position: label, rate, sensitivity, a constant 1, type, baseline, wide,
    // grid, shown, read-out, auto-scale, colour, per-channel filters, low filter, high filter,
    // notch. FillSpecs passes the same list from named fields and is the easier place to look one
    // up. Note that "shown" is the reverse of the hidden set.
    bar.AddChannel(label, 256, 7.0F, 1, 1, 0.0F, wide.count(i) ? 1 : 0, 0, hidden.count(i) ? 0 : 1, 0,
                   autoScale.count(i) ? 1 : 0, 0, 0, "<NONE>", "<NONE>", 0);
  }
}

// The common base of the window tests. A test calls Make, then Fill, then Layout; In() needs the
// rows of a finished layout to turn a channel index into a point for the mouse. A test that
// destroys the frame itself has to set m_frame to null, as TearDown would otherwise destroy it
// again.
class ChannelBar : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    workbenchtest::TestUserRoot::Get();
    // The fonts are capped by three quarters of the menu height, or twice that with the big font.
    // A height of 100 gives a cap of 75, far above the 620 / 24 = 25 of the tallest bar here, so
    // the cap has no effect in tests that do not lower it.
    platform::ui::SetSystemMetric(SM_CYMENU, 100);
    // The pop-up menus that earlier cases of the process showed and did not look at are theirs.
    uitest::TakePopupMenus();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    // The bar goes before the frame, its parent and owner. It may be gone already when a test let
    // the owner delete it, hence the check.
    if (m_bar) m_bar->DestroyWindow();
    m_bar.reset();
    if (m_frame) m_frame->DestroyWindow();
    // The menu height is set for the whole process, so it is put back here before the next test
    // sees it.
    platform::ui::ResetSystemMetrics();
    FrameworkUiTest::TearDown();
  }
  // A frame of the client height with a bar of the style and margins, laid out.
  void Make(int height, UINT style, int top, int bottom, int menuAllowed = 1) {
    // A plain pointer: the fixture ends the frame with DestroyWindow alone and deletes nothing
    // itself.
    m_frame = new OwnerFrame;
    ASSERT_TRUE(m_frame->Create(nullptr, "Befundung", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, height)));
    CRect client;
    m_frame->GetClientRect(&client);
    // The tests count in client pixels, but the size passed to Create includes the caption and the
    // borders. The missing part is added once more: if 400 outside gave 372 inside, the new outer
    // height is 2 * 400 - 372 = 428, and the client area becomes 400.
    m_frame->SetWindowPos(nullptr, 0, 0, 500, 2 * height - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
    m_frame->GetClientRect(&client);
    ASSERT_EQ(client.Height(), height);
    m_bar = std::make_unique<TestBar>();
    ASSERT_EQ(m_bar->Create(m_frame, kBase, menuAllowed), 1);
    // Set only after Create has succeeded. Until then OnCommand treats the bar's ids like those of
    // any other command.
    m_frame->bar = m_bar.get();
    m_bar->SetStyle(style);
    m_bar->SetMargins(top, bottom);
  }
  // The pump after the layout handles the waiting messages, so that a test starts its clicks and
  // pictures from a settled window. The call itself raises OwnerFrame::layouts by one.
  void Layout() {
    m_frame->RecalcLayout();
    uitest::PumpMessages();
  }
  // Goes through m_bar and therefore must not be called once an owner callback has deleted the
  // bar. Tests that do this take the handle beforehand.
  HWND Bar() const { return m_bar->m_hWnd; }
  // A point inside channel i's row, dy pixels below its top (negative: above its bottom).
  CPoint In(UINT i, int dy = 0) const {
    int top = 0;
    int bottom = 0;
    int middle = 0;
    // A hidden channel has no row: GetChannelVert then answers 0 and leaves the three values at 0.
    // The check reports this at once, where a click at y = 0 would only fail later and less
    // clearly.
    EXPECT_TRUE(m_bar->GetChannelVert(i, top, bottom, middle));
    if (dy == 0) return CPoint(10, middle);
    // With a height of 400, margins 10 and 17 and eight plain rows, the room is 373 and channel 6
    // runs from 10 + 373 * 12 / 16 = 289 to 336. In(6, 2) is then y = 291 and In(6, -2) is y =
    // 334.
    return CPoint(10, dy > 0 ? top + dy : bottom + dy);
  }

  OwnerFrame* m_frame = nullptr;
  std::unique_ptr<TestBar> m_bar;
};

// --------------------------------------------------------------------------------------------------------
// Labels

TEST(ChannelBarLabel, PartsFollowTheStyleBits) {
  // The bar is never created as a window; building a label needs only the style and the number of
  // channels.
  TestBar bar;
  // Ten channels are the most for which the number is one character wide, so the cases can expect
  // "1" without a leading blank.
  Fill(bar, 10);
  struct Case {
    UINT style;
    float sensitivity;
    const char* expected;
  };
  // Each bit adds one part, in the fixed order number, label, type, rate, sensitivity, with one
  // blank between parts: 0x21 is 0x20 and 0x01 and gives "1 Fp1-F3". 0x10 belongs to the time
  // field and adds nothing. The sign of the sensitivity moves to the end, where a positive value
  // or zero gives "-" and a negative one "+".
  const Case cases[] = {
      {0x3F, 7.0F, "1 Fp1-F3 EEG 256Hz 7.0uV/mm-"},
      {0x3F, -7.0F, "1 Fp1-F3 EEG 256Hz 7.0uV/mm+"},
      {0x3F, 0.0F, "1 Fp1-F3 EEG 256Hz 0.0uV/mm-"},
      {0x01, 7.0F, "Fp1-F3"},
      {0x20, 7.0F, "1"},
      {0x08, 7.0F, "EEG"},
      {0x02, 7.0F, "256Hz"},
      {0x04, 7.5F, "7.5uV/mm-"},
      {0x21, 7.0F, "1 Fp1-F3"},
      {0x0C, 7.0F, "EEG 7.0uV/mm-"},
      {0x10, 7.0F, ""},
      {0x00, 7.0F, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    bar.SetStyle(c.style);
    EXPECT_EQ(bar.GetFormatedLabel(0, "Fp1-F3", 256, c.sensitivity, 1, 1), CString(c.expected));
  }
}

TEST(ChannelBarLabel, TheNumberIsAsWideAsTheLargestChannelNumber) {
  TestBar bar;
  bar.SetStyle(0x20);
  struct Case {
    UINT channels;
    UINT hidden;  // hidden channels count too
    UINT index;
    const char* expected;
  };
  // The width is that of the channel count less one: 10 channels give one place, 11 give two, 100
  // still give two and 101 give three. A number that needs more is not cut, so the tenth of ten
  // channels reads "10" while the first reads "1".
  const Case cases[] = {{10, 0, 0, "1"},     {10, 5, 9, "10"},    {11, 0, 0, " 1"},   {11, 10, 10, "11"},
                        {100, 0, 8, " 9"},   {101, 0, 8, "  9"},  {101, 100, 99, "100"}, {128, 0, 127, "128"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    std::set<UINT> hidden;
    for (UINT i = 0; i < c.hidden; ++i) hidden.insert(i);
    Fill(bar, c.channels, hidden);
    EXPECT_EQ(bar.GetFormatedLabel(c.index, "x", 1, 1.0F, 1, 1), CString(c.expected));
  }
}

// --------------------------------------------------------------------------------------------------------
// Rows

TEST_F(ChannelBar, RowsSplitTheRoomBetweenTheMarginsByWeight) {
  // The margins leave 620 - 20 - 17 = 583 pixels for the rows, the number that the sums below
  // divide up.
  Make(620, 0x01, 20, 17);
  Fill(*m_bar, 31, {30}, {4});
  Layout();
  EXPECT_EQ(m_bar->LayoutHeight(), 620);
  // T = 31 (30 shown, one of them wide); A = 583; every edge is rounded down on its own.
  int top = 0;
  int bottom = 0;
  int middle = 0;
  // Edge i is 20 + 583 * 2i / 62 in whole numbers: 18.8, 37.6 and 56.4 lose their fractions and
  // give 38, 57 and 76. Rounding each edge from the full product keeps the error below one pixel,
  // where adding up a rounded row height would let it grow from row to row.
  const int tops[] = {20, 38, 57, 76};
  for (UINT i = 0; i < 4; ++i) {
    ASSERT_EQ(m_bar->GetChannelVert(i, top, bottom, middle), 1);
    EXPECT_EQ(top, tops[i]) << i;
    if (i < 3) {
      // Neighbours share their edge because both sides come from the same formula, so rounding
      // leaves neither a gap nor an overlap between rows.
      EXPECT_EQ(bottom, tops[i + 1]) << i;
    }
  }
  ASSERT_EQ(m_bar->GetChannelVert(0, top, bottom, middle), 1);
  EXPECT_EQ(middle, 20 + 583 / 62);
  // The wide row: 2P = 8, twice the height.
  ASSERT_EQ(m_bar->GetChannelVert(4, top, bottom, middle), 1);
  // Four plain rows lie above, so P = 4 and the row runs from 8 to 12 sixty-seconds of the room:
  // 20 + 75 = 95 to 20 + 112 = 132, with the middle at 20 + 94 = 114.
  EXPECT_EQ(top, 20 + 583 * 8 / 62);
  EXPECT_EQ(bottom, 20 + 583 * 12 / 62);
  EXPECT_EQ(middle, 20 + 583 * 10 / 62);
  EXPECT_EQ(m_bar->GetBaseLine(4), middle);
  ASSERT_EQ(m_bar->GetChannelVert(5, top, bottom, middle), 1);
  EXPECT_EQ(top, 20 + 583 * 12 / 62);
  ASSERT_EQ(m_bar->GetChannelVert(29, top, bottom, middle), 1);
  // The lower edge of the last shown row is 62 / 62 of the room, so the rounding errors do not add
  // up and the rows end exactly at the bottom margin, at 603.
  EXPECT_EQ(bottom, 620 - 17);
  // A hidden channel has no row and leaves the outputs alone.
  EXPECT_EQ(m_bar->GetBaseLine(30), -1);
  // A value that no row edge can have here, so that any write to the outputs would show.
  top = bottom = middle = 12345;
  EXPECT_EQ(m_bar->GetChannelVert(30, top, bottom, middle), 0);
  EXPECT_EQ(top + bottom + middle, 3 * 12345);

  // Hits: a boundary belongs to the upper row; above the rows -2, below them -1.
  struct Hit {
    int y;
    int index;
  };
  // Row 0 runs from 20 to 38 and row 1 from 38 to 57. So 38 still hits row 0 and 39 is the first
  // hit of row 1; likewise 603, the very end of the rows, hits channel 29 and 604 lies below. 100
  // falls into the wide row from 95 to 132.
  for (const Hit& h : {Hit{20, 0}, Hit{37, 0}, Hit{38, 0}, Hit{39, 1}, Hit{57, 1}, Hit{58, 2}, Hit{100, 4},
                       Hit{603, 29}, Hit{19, -2}, Hit{0, -2}, Hit{604, -1}, Hit{619, -1}}) {
    EXPECT_EQ(m_bar->ObtainChanIndex(CPoint(5, h.y), top, bottom, middle), h.index) << h.y;
  }
  Fill(*m_bar, 3, {0, 1, 2});
  // With no row shown the answer is -1 even though y = 10 lies above the top margin; -2 needs a
  // first row to be above of.
  EXPECT_EQ(m_bar->ObtainChanIndex(CPoint(5, 10), top, bottom, middle), -1);
  Fill(*m_bar, 0);
  EXPECT_EQ(m_bar->ObtainChanIndex(CPoint(5, 10), top, bottom, middle), -1);
}

// Walks the channels with its own count of the shown ones. With 0, 3, 4 and 9 hidden, channels 1,
// 2, 5, 6, 7, 8, 10 and 11 must map to 0 to 7 and back again.
TEST(ChannelBarRows, ShownAndTotalIndexesInvertEachOther) {
  TestBar bar;
  const std::set<UINT> hidden = {0, 3, 4, 9};
  Fill(bar, 12, hidden);
  UINT shown = 0;
  for (UINT i = 0; i < 12; ++i) {
    if (hidden.count(i)) continue;
    EXPECT_EQ(bar.GetChanIncludedIndexFromTotal(i), shown) << i;
    EXPECT_EQ(bar.GetChanTotalIndexFromIncluded(shown), i) << i;
    ++shown;
  }
  EXPECT_EQ(shown, 8U);
}

// --------------------------------------------------------------------------------------------------------
// Layout

TEST_F(ChannelBar, AStyleOfZeroCollapsesTheBarToALineInsideASplitterOfSeveralColumns) {
  Make(300, 0, 10, 10);
  Fill(*m_bar, 4);
  EXPECT_EQ(m_bar->CalcFixedLayout(FALSE, FALSE), CSize(0, 32767));
  // A bar directly in the frame and one in a splitter with a single column take no width at all;
  // from two columns on one pixel remains.
  for (int columns : {1, 2}) {
    SCOPED_TRACE(columns);
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(m_frame, 1, columns));
    CWnd pane;
    // The bar's parent has to be a real pane of the splitter, so the window takes the id that the
    // splitter gives to row 0, column 0.
    ASSERT_TRUE(pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &splitter,
                            static_cast<UINT>(splitter.IdFromRowCol(0, 0))));
    TestBar inner;
    ASSERT_EQ(inner.Create(&pane, kBase, 1), 1);
    EXPECT_EQ(inner.CalcFixedLayout(FALSE, FALSE).cx, columns > 1 ? 1 : 0);
    // The windows are destroyed from the inside out, child before parent, and while the objects on
    // the stack still exist.
    inner.DestroyWindow();
    pane.DestroyWindow();
    splitter.DestroyWindow();
  }
}

// The widest text among the labels and the sample, measured as the bar's own context measures it.
int ExpectedWidth(TestBar& bar, int fontHeight, const char* timeSample, int timeHeight) {
  CClientDC dc(&bar);
  int width = 0;
  CFont font;
  if (timeSample) {
    // The font has to match the bar's own in face, weight 600 and quality, or the two widths would
    // differ by a few pixels. The negative height asks for the height of the characters without
    // the leading.
    font.CreateFont(-timeHeight, 0, 0, 0, 600, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                    PROOF_QUALITY, 6, "Arial");
    CFont* old = dc.SelectObject(&font);
    width = dc.GetTextExtent(timeSample).cx;
    // The old font goes back into the context first, because a font must not be deleted while it
    // is selected. The CFont has to be empty again before the next CreateFont.
    dc.SelectObject(old);
    font.DeleteObject();
  }
  font.CreateFont(-fontHeight, 0, 0, 0, 600, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                  PROOF_QUALITY, 6, "Arial");
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  for (UINT i = 0; i < bar.GetNumChannels(); ++i) {
    // A base line of -1 marks a hidden channel. Its label takes no part in the width.
    if (bar.GetBaseLine(i) < 0) continue;
    // Rebuilds the label from the values that Fill uses: "C" and the number, 256 Hz, 7.0. The
    // function is therefore right only for bars filled by Fill.
    width = std::max(width, static_cast<int>(dc.GetTextExtent(bar.GetFormatedLabel(i, ("C" + std::to_string(i + 1)).c_str(),
                                                                                    256, 7.0F, 1, 1)).cx));
  }
  dc.SelectObject(old);
  // The added room comes from the label font, even when the time sample is the widest text.
  return width + 2 * tm.tmAveCharWidth;
}

TEST_F(ChannelBar, TheWidthIsTheWidestLabelOrTimeSamplePlusTwoCharacters) {
  Make(620, 0x3F, 20, 17);
  Fill(*m_bar, 30, {3});
  Layout();
  // H = 620, S = 29: row font 620 / 29, highlight font 620 / 24.
  ASSERT_EQ(m_bar->RowFontHeight(), 21);
  ASSERT_EQ(m_bar->HighlightFontHeight(), 25);
  CRect window;
  m_bar->GetWindowRect(&window);
  // The style has the time field too, but a label with all its parts is longer than the time, so
  // the sample is left out of the expected value.
  EXPECT_EQ(window.Width(), ExpectedWidth(*m_bar, 21, nullptr, 0));
  EXPECT_EQ(window.Height(), 620);
  // Without labels the time sample decides: "22:59:59", or "E22:59:59" in elapsed mode.
  m_bar->SetStyle(0x10);
  // 17 is the bottom margin set above, in which the time field stands and from which its font
  // takes its height. The labels are empty under this style and add no width.
  EXPECT_EQ(m_bar->CalcFixedLayout(FALSE, FALSE), CSize(ExpectedWidth(*m_bar, 21, "22:59:59", 17), 32767));
  m_bar->SetElapsedTime(CSTimeSpan(0.0));
  EXPECT_EQ(m_bar->CalcFixedLayout(FALSE, FALSE).cx, ExpectedWidth(*m_bar, 21, "E22:59:59", 17));
  // A highlighted channel measures the labels with the highlight font.
  m_bar->SetStyle(0x01);
  m_bar->SetHighlightIndex(2);
  EXPECT_EQ(m_bar->CalcFixedLayout(FALSE, FALSE).cx, ExpectedWidth(*m_bar, 25, nullptr, 0));
}

// The expected row font is the least of the height per shown row, 1/24 of the bar's height, and
// 3/4 of the menu height; the highlight font leaves out the first. The big font doubles the last
// two. For 30 rows, menu height 27 and big font: 620 / 30 = 20, 620 / 12 = 51 and a cap of 40 give
// 20 for the rows and 40 for the highlight.
TEST_F(ChannelBar, FontHeightsFollowTheHeightAndTheRowsUnderTheMenuBarCap) {
  Make(620, 0x01, 0, 0);
  struct Case {
    UINT shown;
    int menuHeight;
    int bigFont;
    int row;
    int highlight;
  };
  const Case cases[] = {
      {30, 100, 0, 620 / 30, 620 / 24}, {10, 100, 0, 620 / 24, 620 / 24}, {30, 100, 1, 620 / 30, 620 / 12},
      {10, 100, 1, 620 / 12, 620 / 12}, {10, 19, 0, 14, 14},             {10, 19, 1, 28, 28},
      {30, 27, 0, 20, 20},             {30, 27, 1, 20, 40},
  };
  for (const Case& c : cases) {
    // Packs the case into one number for the failure message: 30271 means 30 rows, menu height 27
    // and the big font.
    SCOPED_TRACE(c.shown * 1000 + c.menuHeight * 10 + c.bigFont);
    // The metric has to be in place before Layout, because the fonts are made anew there and not
    // when the metric changes.
    platform::ui::SetSystemMetric(SM_CYMENU, c.menuHeight);
    Fill(*m_bar, c.shown);
    m_bar->SetBigFontFlag(c.bigFont);
    Layout();
    EXPECT_EQ(m_bar->RowFontHeight(), c.row);
    EXPECT_EQ(m_bar->HighlightFontHeight(), c.highlight);
  }
}

// Three ways to have or not have the font: no time bit in the style despite a margin of 17, the
// bit with a margin of 7, and the bit with a margin of 8, the smallest that is enough.
TEST_F(ChannelBar, TheTimeFontIsMadeOnlyForTheTimeFieldWithRoomForIt) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 4);
  Layout();
  EXPECT_EQ(m_bar->TimeFont(), nullptr);
  m_bar->SetStyle(0x11);
  m_bar->SetMargins(10, 7);
  Layout();
  EXPECT_EQ(m_bar->TimeFont(), nullptr);
  m_bar->SetMargins(10, 8);
  Layout();
  ASSERT_NE(m_bar->TimeFont(), nullptr);
  LOGFONT font{};
  CFont::FromHandle(m_bar->TimeFont())->GetLogFont(&font);
  // The font is as high as the bottom margin. The minus sign is how LOGFONT says that the
  // character height is meant.
  EXPECT_EQ(font.lfHeight, -8);
  EXPECT_EQ(font.lfWeight, 600);
  EXPECT_STREQ(font.lfFaceName, "Arial");
}

// --------------------------------------------------------------------------------------------------------
// Time field

TEST_F(ChannelBar, TheTimeFieldShowsClockOrElapsedTimeAndChangingLaysOutOnce) {
  Make(400, 0x11, 10, 17);
  Fill(*m_bar, 4);
  Layout();
  struct Step {
    bool real;
    double value;  // seconds of the day, or of the span
    const char* text;
    int layouts;
  };
  // A layout is due only when the mode changes, since the leading "E" changes the width the bar
  // needs; the bar starts in clock mode, so the first step causes none. 3723 seconds are 1 h, 2
  // min and 3 s, and 23 * 3600 + 59 seconds show that the empty minutes are written as "00".
  const Step steps[] = {{true, 9 * 3600 + 5 * 60 + 7, "09:05:07", 0},
                        {false, 3723, "E01:02:03", 1},
                        {false, 23 * 3600 + 59, "E23:00:59", 0},
                        {true, 23 * 3600 + 59 * 60 + 59, "23:59:59", 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    uitest::PumpMessages();
    // Clears what earlier steps left to paint, so that the update rectangle read below comes from
    // this one change of time.
    m_bar->ValidateRect(nullptr);
    m_frame->layouts = 0;
    if (s.real) {
      CSDateTime time(2026, 12, 16, 0, 0, 0, 0);
      time += CSTimeSpan(s.value);
      m_bar->SetRealTime(time);
    } else {
      m_bar->SetElapsedTime(CSTimeSpan(s.value));
    }
    EXPECT_EQ(m_bar->TimeText(), CString(s.text));
    EXPECT_EQ(m_frame->layouts, s.layouts);
    CRect update;
    m_bar->GetUpdateRect(&update);
    // The time area as far as it lies in the client area (the bar has a border).
    CRect client;
    m_bar->GetClientRect(&client);
    const CRect area = m_bar->TimeArea();
    CRect time;
    time.IntersectRect(&area, &client);
    if (s.layouts == 0) {
      // Without a layout just the time field is repainted and the labels are left alone. After a
      // layout more may be invalid, so the check below asks only that the time field is part of
      // it.
      EXPECT_EQ(update, time);
    }
    CRect meets;
    EXPECT_TRUE(meets.IntersectRect(&update, &time));
  }
}

// --------------------------------------------------------------------------------------------------------
// Selection

TEST_F(ChannelBar, ClicksMarkChannelsAsTheKeysSay) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 8);
  Layout();
  using Set = std::set<UINT>;
  // Fetched once for the comparison; the cursor is set to the arrow before the click, so the hand
  // can only come from the bar.
  const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);

  // A plain click on an unmarked channel: that channel alone, the anchor, the hand cursor, notification 24.
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  uitest::Click(Bar(), In(1));
  EXPECT_EQ(m_bar->Marked(), Set({1}));
  EXPECT_EQ(m_bar->Anchor(), 1);
  EXPECT_EQ(m_bar->Clicked(), 1);
  EXPECT_EQ(::GetCursor(), hand);
  // Kinds() keeps growing over the first five clicks and is compared as a whole below, which also
  // proves that no click sent two notifications.
  EXPECT_EQ(m_frame->Kinds(), std::vector<UINT>({24}));
  EXPECT_EQ(m_frame->notifications[0].channel, -2);

  // Ctrl toggles; marking makes the anchor, unmarking leaves it.
  uitest::Click(Bar(), In(3), MK_LBUTTON, MK_CONTROL);
  EXPECT_EQ(m_bar->Marked(), Set({1, 3}));
  EXPECT_EQ(m_bar->Anchor(), 3);
  uitest::Click(Bar(), In(1), MK_LBUTTON, MK_CONTROL);
  EXPECT_EQ(m_bar->Marked(), Set({3}));
  EXPECT_EQ(m_bar->Anchor(), 3);
  EXPECT_EQ(m_bar->NumMarked(), 1U);

  // Shift marks from the anchor to the clicked channel, either way, and the anchor stays.
  uitest::Click(Bar(), In(5), MK_LBUTTON, MK_SHIFT);
  EXPECT_EQ(m_bar->Marked(), Set({3, 4, 5}));
  uitest::Click(Bar(), In(1), MK_LBUTTON, MK_SHIFT);
  // A Shift click replaces the selection and does not add to it: from anchor 3 back to 1 the marks
  // are 1 to 3, and channels 4 and 5 from the click before are gone.
  EXPECT_EQ(m_bar->Marked(), Set({1, 2, 3}));
  EXPECT_EQ(m_bar->Anchor(), 3);
  EXPECT_EQ(m_bar->NumMarked(), 3U);
  EXPECT_EQ(m_frame->Kinds(), std::vector<UINT>({24, 24, 24, 24, 24}));

  // Pressing one of several marked channels keeps them and sends nothing; the button coming up without a
  // move leaves that channel alone marked.
  m_frame->notifications.clear();
  // A bar set to a recording montage allows no dragging. With the flag off, pressing a marked
  // channel may be the start of a drag, which is why the selection is decided only when the button
  // comes up.
  m_bar->SetRecMontage(0);
  uitest::MouseDown(Bar(), In(2));
  EXPECT_EQ(m_bar->Marked(), Set({1, 2, 3}));
  EXPECT_TRUE(m_frame->notifications.empty());
  uitest::MouseUp(Bar(), In(2));
  EXPECT_EQ(m_bar->Marked(), Set({2}));
  EXPECT_EQ(m_bar->Anchor(), 2);
  EXPECT_TRUE(m_frame->notifications.empty());

  // Right after clearing, Shift marks from channel 0.
  m_bar->ClearSelectedChan(TRUE);
  EXPECT_TRUE(m_bar->Marked().empty());
  uitest::Click(Bar(), In(2), MK_LBUTTON, MK_SHIFT);
  EXPECT_EQ(m_bar->Marked(), Set({0, 1, 2}));

  // A click outside every row changes nothing.
  m_frame->notifications.clear();
  // The rows reach from 10 to 383, so y = 3 lies in the top margin and y = 395 in the bottom
  // margin.
  uitest::Click(Bar(), CPoint(10, 3));
  uitest::Click(Bar(), CPoint(10, 395));
  EXPECT_EQ(m_bar->Marked(), Set({0, 1, 2}));
  EXPECT_TRUE(m_frame->notifications.empty());

  // In real-time view the click is not reported, unless in browse view too.
  m_bar->SetRealtimeView(1);
  uitest::Click(Bar(), In(6));
  EXPECT_EQ(m_bar->Marked(), Set({6}));
  EXPECT_TRUE(m_frame->notifications.empty());
  m_bar->SetBrowseView(1);
  uitest::Click(Bar(), In(7));
  EXPECT_EQ(m_frame->Kinds(), std::vector<UINT>({24}));

  // In ICU mode a left click marks the channel alone and sends nothing; a right click does nothing.
  m_frame->notifications.clear();
  m_bar->SetDisabled(1);
  // Ctrl is held on purpose: outside ICU mode this click would add channel 4 to the marked channel
  // 7.
  uitest::Click(Bar(), In(4), MK_LBUTTON, MK_CONTROL);
  EXPECT_EQ(m_bar->Marked(), Set({4}));
  EXPECT_EQ(m_bar->Clicked(), 4);
  uitest::Click(Bar(), In(5), MK_RBUTTON);
  uitest::Click(Bar(), CPoint(10, 395), MK_RBUTTON);
  EXPECT_EQ(m_bar->Marked(), Set({4}));
  EXPECT_TRUE(m_frame->notifications.empty());
  EXPECT_TRUE(uitest::TakePopupMenus().empty());
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(ChannelBar, AnOwnerThatDeletesTheBarWhileHandlingAClickEndsTheHandler) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 4);
  Layout();
  // Deletes the bar while its own mouse handler is still on the stack. The handler must not touch
  // a member once the notification returns; the test passes only if the click comes back at all
  // and has sent a single notification.
  m_frame->onNotify = [this](UINT) {
    m_frame->bar = nullptr;
    m_bar.reset();
  };
  uitest::Click(m_bar->m_hWnd, In(1));
  EXPECT_EQ(m_bar, nullptr);
  EXPECT_EQ(m_frame->Kinds(), std::vector<UINT>({24}));
}

// --------------------------------------------------------------------------------------------------------
// Dragging

class ChannelBarDrag : public ChannelBar {
 protected:
  // Leaves channels 2 and 3 marked, 3 as the anchor, and an empty list of notifications, so that
  // what a test finds there comes from its drag.
  void SetUp() override {
    ChannelBar::SetUp();
    Make(400, 0x01, 10, 17);
    Fill(*m_bar, 8);
    Layout();
    EXPECT_EQ(m_bar->GetStyle(), 0x01U);
    m_bar->SetRecMontage(0);
    uitest::Click(Bar(), In(2));
    uitest::Click(Bar(), In(3), MK_LBUTTON, MK_CONTROL);
    ASSERT_EQ(m_bar->Marked(), std::set<UINT>({2, 3}));
    m_frame->notifications.clear();
  }
  // Presses on channel 2, moves over the points and lets go at the last.
  void Drag(const std::vector<CPoint>& path) {
    // Channel 2 is marked already, so the press keeps both marks and both channels travel
    // together.
    uitest::MouseDown(Bar(), In(2));
    for (const CPoint& p : path) uitest::MouseMove(Bar(), p, MK_LBUTTON);
    uitest::MouseUp(Bar(), path.back());
  }
};

// The refill inside the notification is the point of this test: Empty drops the marks, and the bar
// has to set them again on the channels' new places after the owner is done.
TEST_F(ChannelBarDrag, DroppingMovesTheMarkedChannelsAndKeepsThemMarked) {
  // The owner fills the bar again while it handles the move, as the trace view does.
  m_frame->onNotify = [this](UINT) { Fill(*m_bar, 8); };
  // The line lies on the top edge of channel 6.
  Drag({In(5), In(6, 2)});
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({13}));
  // For a move the order gives, at each new place, the old index of the channel. The drop at y =
  // 291 is in the upper part of row 6, so 2 and 3 go before 6: of the others 0, 1, 4 and 5 stay in
  // front, which puts the moved channels at places 4 and 5.
  EXPECT_EQ(m_frame->notifications[0].order, std::vector<UINT>({0, 1, 4, 5, 2, 3, 6, 7}));
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({4, 5}));
}

TEST_F(ChannelBarDrag, DroppingBelowTheLastRowAppends) {
  Drag({In(6), In(7, -2)});
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({13}));
  // The drop at y = 381 is in the lower part of the last row, so the line lies behind channel 7
  // and the two marked channels go to the end.
  EXPECT_EQ(m_frame->notifications[0].order, std::vector<UINT>({0, 1, 4, 5, 6, 7, 2, 3}));
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({6, 7}));
}

TEST_F(ChannelBarDrag, DroppingJustAboveOrBelowTheFirstMarkedChannelMovesNothing) {
  // The bottom edge of channel 1 is the top of channel 2; the top edge of channel 3 its bottom.
  Drag({In(1, -2)});
  // Here the line falls between the two marked channels themselves. Taking them out and putting
  // them back gives the order there was, so neither drag may bother the owner.
  Drag({In(3, 2)});
  EXPECT_TRUE(m_frame->notifications.empty());
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({2, 3}));
}

TEST_F(ChannelBarDrag, ReleasingOutsideTheRowsOrLeavingTheBarCancelsAndLeavesNoLine) {
  uitest::MouseDown(Bar(), In(2));
  // Taken after the press and not before it, so that the comparison sees the line alone and not
  // something the press itself draws.
  const uitest::WindowPicture before = uitest::GrabWindow(Bar());
  uitest::MouseMove(Bar(), In(6, 2), MK_LBUTTON);
  const uitest::WindowPicture dragging = uitest::GrabWindow(Bar());
  // Without this check the later comparisons would also pass if no line had ever been drawn.
  EXPECT_NE(dragging.pixels, before.pixels);
  uitest::MouseUp(Bar(), CPoint(10, 395));
  EXPECT_TRUE(m_frame->notifications.empty());
  EXPECT_EQ(uitest::GrabWindow(Bar()).pixels, before.pixels);

  // Leaving: a move onto the frame beside the bar.
  uitest::MouseDown(Bar(), In(2));
  uitest::MouseMove(Bar(), In(6, 2), MK_LBUTTON);
  CRect bar;
  // The rectangle comes in screen coordinates, but the mouse move goes to the frame and needs the
  // frame's client coordinates. 20 pixels beyond the right edge is certainly outside the bar.
  m_bar->GetWindowRect(&bar);
  m_frame->ScreenToClient(&bar);
  uitest::MouseMove(m_frame->m_hWnd, CPoint(bar.right + 20, 100), MK_LBUTTON);
  uitest::PumpMessages();
  EXPECT_EQ(uitest::GrabWindow(Bar()).pixels, before.pixels);
  // The drag is over: letting go on a row moves nothing.
  uitest::MouseUp(Bar(), In(6, 2));
  EXPECT_TRUE(m_frame->notifications.empty());
  // Both marks are still there: a release after a cancelled drag is not taken for the end of a
  // plain click, which would leave channel 2 alone marked.
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({2, 3}));
}

TEST_F(ChannelBarDrag, NothingIsDraggedInIcuModeOrForARecordingMontage) {
  // Each pass has exactly one reason against dragging: first the recording montage outside ICU
  // mode, then ICU mode without the recording montage. If both were on together, one broken check
  // would hide behind the other.
  for (int icu : {0, 1}) {
    SCOPED_TRACE(icu);
    m_bar->SetDisabled(icu);
    m_bar->SetRecMontage(!icu);
    uitest::MouseDown(Bar(), In(2));
    // In ICU mode the press marks channel 2 alone and so changes the picture; the comparison has
    // to start after that.
    const uitest::WindowPicture before = uitest::GrabWindow(Bar());
    uitest::MouseMove(Bar(), In(5), MK_LBUTTON);
    uitest::MouseMove(Bar(), In(6, 2), MK_LBUTTON);
    EXPECT_EQ(uitest::GrabWindow(Bar()).pixels, before.pixels);
    uitest::MouseUp(Bar(), In(6, 2));
    EXPECT_TRUE(m_frame->notifications.empty());
  }
}

TEST_F(ChannelBarDrag, AnOwnerThatDeletesTheBarWhileHandlingAMoveEndsTheHandler) {
  m_frame->onNotify = [this](UINT) {
    m_frame->bar = nullptr;
    m_bar.reset();
  };
  // Kept apart, because Bar() and In() go through m_bar. The last point is worked out before the
  // release is sent, while the bar still exists.
  const HWND bar = Bar();
  uitest::MouseDown(bar, In(2));
  uitest::MouseMove(bar, In(6, 2), MK_LBUTTON);
  uitest::MouseUp(bar, In(6, 2));
  EXPECT_EQ(m_bar, nullptr);
  EXPECT_EQ(m_frame->Kinds(), std::vector<UINT>({13}));
}

// --------------------------------------------------------------------------------------------------------
// Right click

TEST_F(ChannelBar, ARightClickBelowTheRowsOpensTheTimeMenu) {
  // The flag passed to Create makes no difference for the time menu; both passes expect the same.
  for (int menuAllowed : {1, 0}) {
    SCOPED_TRACE(menuAllowed);
    Make(400, 0x11, 10, 17, menuAllowed);
    Fill(*m_bar, 4);
    Layout();
    struct Case {
      bool elapsed;
      UINT choose;
      UINT checked;
      std::vector<UINT> sent;
    };
    // The check mark shows the mode before the choice. Choosing the mode that is already on still
    // sends its notification, and 0 stands for closing the menu without a choice, after which
    // nothing is sent.
    const Case cases[] = {{false, IDM_CHANBAR_REALTIME, IDM_CHANBAR_REALTIME, {22}},
                          {false, IDM_CHANBAR_ELAPSED, IDM_CHANBAR_REALTIME, {23}},
                          {true, IDM_CHANBAR_REALTIME, IDM_CHANBAR_ELAPSED, {22}},
                          {true, 0, IDM_CHANBAR_ELAPSED, {}}};
    for (const Case& c : cases) {
      m_frame->notifications.clear();
      if (c.elapsed) {
        m_bar->SetElapsedTime(CSTimeSpan(5.0));
      } else {
        m_bar->SetRealTime(CSDateTime(2026, 12, 16, 9, 0, 0, 0));
      }
      // Has to come before the click, because the menu runs inside the handling of the click and
      // needs its answer ready.
      uitest::ChooseFromPopupMenu(c.choose);
      uitest::Click(Bar(), CPoint(10, 390), MK_RBUTTON);
      const auto menus = uitest::TakePopupMenus();
      ASSERT_EQ(menus.size(), 1U);
      ASSERT_EQ(menus[0].size(), 3U);
      EXPECT_EQ(menus[0][0].id, static_cast<UINT>(IDM_CHANBAR_REALTIME));
      EXPECT_EQ(menus[0][0].text, CString("Zeit"));
      EXPECT_TRUE(menus[0][1].state & MF_SEPARATOR);
      EXPECT_EQ(menus[0][2].id, static_cast<UINT>(IDM_CHANBAR_ELAPSED));
      EXPECT_EQ(menus[0][2].text, CString("Verstrichene Zeit"));
      EXPECT_EQ((menus[0][0].state & MF_CHECKED) != 0, c.checked == IDM_CHANBAR_REALTIME);
      EXPECT_EQ((menus[0][2].state & MF_CHECKED) != 0, c.checked == IDM_CHANBAR_ELAPSED);
      EXPECT_EQ(m_frame->Kinds(), c.sent);
    }
    // Above the first row nothing opens.
    uitest::Click(Bar(), CPoint(10, 4), MK_RBUTTON);
    EXPECT_TRUE(uitest::TakePopupMenus().empty());
    const auto unexpected = uitest::TakeUnexpectedDialogs();
    EXPECT_TRUE(unexpected.empty()) << (unexpected.empty() ? "" : unexpected[0].GetString());
    // Each pass builds its own frame and bar, so both are taken down here in the order that
    // TearDown uses. The null pointer tells TearDown that there is no frame left.
    m_bar->DestroyWindow();
    m_bar.reset();
    m_frame->DestroyWindow();
    m_frame = nullptr;
  }
}

// Starts with two marked channels, so the right click on a third has something to replace. The
// second half then right-clicks one of two marked channels, where only the clicked channel
// changes.
TEST_F(ChannelBar, ARightClickOnAnUnmarkedChannelMakesItTheOnlyMarkedOne) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 6);
  Layout();
  uitest::Click(Bar(), In(1));
  uitest::Click(Bar(), In(2), MK_LBUTTON, MK_CONTROL);
  uitest::Click(Bar(), In(4), MK_RBUTTON);
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({4}));
  EXPECT_EQ(m_bar->Clicked(), 4);
  EXPECT_EQ(m_bar->Anchor(), 4);
  // On a marked channel the selection stays.
  uitest::Click(Bar(), In(5), MK_LBUTTON, MK_CONTROL);
  uitest::Click(Bar(), In(4), MK_RBUTTON);
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({4, 5}));
  EXPECT_EQ(m_bar->Clicked(), 4);
}

// --------------------------------------------------------------------------------------------------------
// Highlight and activation

TEST_F(ChannelBar, TheHighlightInvalidatesTheOldAndTheNewBand) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 8);
  Layout();
  CRect client;
  m_bar->GetClientRect(&client);
  const int h = m_bar->HighlightFontHeight();
  // A band is the full width of the bar and reaches one highlight font height above and below the
  // base line, since the larger label may stick out of its row.
  auto band = [&](UINT i) { return CRect(0, m_bar->GetBaseLine(i) - h, client.right, m_bar->GetBaseLine(i) + h); };
  // The waiting messages and the old invalid region go first, so the rectangle returned is the
  // work of this one call. An unchanged index must leave it empty.
  auto updateAfter = [&](int index) {
    uitest::PumpMessages();
    m_bar->ValidateRect(nullptr);
    m_bar->SetHighlightIndex(index);
    CRect update;
    m_bar->GetUpdateRect(&update);
    return update;
  };
  EXPECT_EQ(updateAfter(2), client);  // there was none
  EXPECT_TRUE(updateAfter(2).IsRectEmpty());
  CRect both;
  const CRect old = band(2);
  const CRect now = band(5);
  both.UnionRect(&old, &now);
  // GetUpdateRect gives the bounding box of what is invalid, hence the union of the two bands,
  // including the rows between them.
  EXPECT_EQ(updateAfter(5), both);
  EXPECT_EQ(updateAfter(-1), client);
}

TEST_F(ChannelBar, ClickingTheBarMakesThePanesTraceViewTheActiveView) {
  Make(400, 0x01, 10, 17);
  auto* view = new TraceView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), m_frame, AFX_IDW_PANE_FIRST));
  Fill(*m_bar, 4);
  Layout();
  // With no active view beforehand, the view found after the click can only have been set by the
  // click.
  m_frame->SetActiveView(nullptr);
  uitest::Click(Bar(), In(1));
  EXPECT_EQ(m_frame->GetActiveView(), view);
}

// --------------------------------------------------------------------------------------------------------
// Picture

TEST_F(ChannelBar, PictureOfEightChannels) {
  // The menu height, the bar's size and the time are fixed, as the picture is compared with a
  // stored one. It brings together what the bar can show: two marked channels, an italic
  // auto-scale label, a highlighted channel and the clock. A change to one of these values needs a
  // new picture.
  platform::ui::SetSystemMetric(SM_CYMENU, 19);
  Make(240, 0x3F, 12, 17);
  Fill(*m_bar, 8, {}, {}, {5});
  m_bar->SetCurrentSel(2);
  m_bar->SetCurrentSel(3);
  m_bar->SetHighlightIndex(6);
  m_bar->Activate(1);
  m_bar->SetRealTime(CSDateTime(2026, 12, 16, 14, 3, 27, 0));
  Layout();
  m_bar->Invalidate();
  const uitest::PictureComparison compared =
      uitest::ComparePicture(uitest::GrabWindow(Bar()), testsupport::SourcePath("workbench/tests/pictures/channel_bar.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

TEST_F(ChannelBar, AutoScaleLabelsAreItalicUnlessTheFontIsBig) {
  Make(400, 0x01, 10, 17);
  Fill(*m_bar, 4, {}, {}, {1});
  Layout();
  for (int big : {0, 1}) {
    SCOPED_TRACE(big);
    m_bar->SetBigFontFlag(big);
    Layout();
    // Created after the layout and just before the forced repaint, so that it records one complete
    // drawing of the labels and none of the earlier ones.
    uitest::DrawingRecorder recorder(Bar());
    m_bar->Invalidate();
    // Paints at once and does not wait for the message loop, so the records are complete on the
    // next line.
    m_bar->UpdateWindow();
    std::vector<std::pair<std::string, bool>> labels;
    for (const DrawRecord& r : recorder.Records()) {
      // The time field (empty here: a blank) lies below the rows.
      if (r.kind == DrawRecord::Kind::Text && r.text != " ") labels.emplace_back(r.text, r.font.italic);
    }
    EXPECT_EQ(labels, (std::vector<std::pair<std::string, bool>>{{"C1", false}, {"C2", !big}, {"C3", false},
                                                                  {"C4", false}}));
  }
}

// --------------------------------------------------------------------------------------------------------
// The step bar

TEST_F(ChannelBar, TheStepBarStandsBesideTheAnchorRowWithinTheMargins) {
  Make(400, 0x01, 30, 17);
  Fill(*m_bar, 8);
  Layout();
  // Created without a bar and tied to this one by SetSensiUpDownDlg. It is hidden first, so that
  // its appearance below is owed to the click.
  CSensiUpDownDlg step(nullptr);
  ASSERT_EQ(step.Create(m_frame, nullptr), 1);
  m_bar->SetSensiUpDownDlg(&step);
  step.ShowWindow(SW_HIDE);
  CRect size;
  step.GetWindowRect(&size);
  const int h = size.Height();
  // Converts to the frame's client coordinates, the ones in which the base lines and margins are
  // counted here.
  auto placed = [&] {
    CRect r;
    step.GetWindowRect(&r);
    m_frame->ScreenToClient(&r);
    return r;
  };
  uitest::Click(Bar(), In(4));
  EXPECT_TRUE(step.IsWindowVisible());
  // The step bar keeps its height; its width follows the sensitivity text it is given.
  EXPECT_EQ(placed().TopLeft(), CPoint(0, m_bar->GetBaseLine(4) - h / 2));
  EXPECT_EQ(placed().Height(), h);
  CString shown;
  step.GetDlgItemText(IDC_SENSI_VALUE, shown);
  EXPECT_EQ(shown, CString("7.00 uV/mm-"));
  // Near the top it stays below the top margin, near the bottom above the bottom margin.
  uitest::Click(Bar(), In(0));
  // The room is 400 - 30 - 17 = 353 and the first base line is at 30 + 22 = 52. A step bar more
  // than 45 pixels high would rise above the margin when centred there, so it is held at 30.
  EXPECT_EQ(placed().top, std::max(30, m_bar->GetBaseLine(0) - h / 2));
  uitest::Click(Bar(), In(7));
  // The lowest place for the top edge is 400 - 17 - h, which puts the lower edge on the margin at
  // 383. The last base line is at 30 + 330 = 360, so this limit decides for a step bar higher than
  // about 46 pixels.
  EXPECT_EQ(placed().top, std::min(m_bar->GetBaseLine(7) - h / 2, 400 - 17 - h));
  m_bar->ClearSelectedChan(TRUE);
  EXPECT_FALSE(step.IsWindowVisible());

  // With the menu shown, a layout unmarks a single marked channel; with several it hides the step bar.
  uitest::Click(Bar(), In(3));
  m_bar->SetMenuShown();
  Layout();
  EXPECT_TRUE(m_bar->Marked().empty());
  EXPECT_FALSE(step.IsWindowVisible());
  uitest::Click(Bar(), In(3));
  uitest::Click(Bar(), In(5), MK_LBUTTON, MK_CONTROL);
  EXPECT_TRUE(step.IsWindowVisible());
  m_bar->SetMenuShown();
  Layout();
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({3, 5}));
  EXPECT_FALSE(step.IsWindowVisible());
  step.DestroyWindow();
}

// --------------------------------------------------------------------------------------------------------
// Preconditions

TEST_F(ChannelBar, PreconditionsAreReportedAndTheOperationGoesOn) {
  // Collects the reports so that they can be counted at the end of the test and do not fail it.
  workbenchtest::ReportedAssertions reported;
  TestBar orphan;
  EXPECT_EQ(orphan.Create(nullptr, kBase, 1), 0);
  Fill(orphan, 128);
  // The bar holds 128 channels at most; the 129th is reported and dropped, and the count stays as
  // it was.
  orphan.AddChannel("extra", 1, 1.0F, 1, 1, 0.0F, 0, 0, 1, 0, 0, 0, 0, "", "", 0);
  EXPECT_EQ(orphan.GetNumChannels(), 128U);
  Fill(orphan, 4, {1});
  // Channel 1 is hidden and has no shown index. The answer is the number of shown channels before
  // it, here just channel 0.
  EXPECT_EQ(orphan.GetChanIncludedIndexFromTotal(1), 1U);
  // Channels 0, 2 and 3 are shown, so shown index 3 is one too many and the answer is the number
  // of channels, 4.
  EXPECT_EQ(orphan.GetChanTotalIndexFromIncluded(3), 4U);
  EXPECT_EQ(orphan.GetOrgSelChanIndex(4), 0U);
  // 200 is beyond the 128 places, while the calls with 4 are beyond the four channels filled in
  // but within the places. Both are reported and give an empty or zero result.
  EXPECT_EQ(orphan.GetSelStringName(200), CString());
  EXPECT_EQ(orphan.GetSelStringName1(4), CString());
  EXPECT_EQ(orphan.GetSelNotchFilter(4), 0U);
  // One report for each of the eight calls above: Create without an owner, the 129th channel, and
  // the six getters with an index they cannot serve.
  EXPECT_EQ(reported.Sources(), std::vector<std::string>(8, "chnnlbar"));
}

// --------------------------------------------------------------------------------------------------------
// The channel list box

class ChannelListbox : public workbenchtest::FrameworkUiTest {};

class GridListbox : public CChannelListbox {
 public:
  // Sets the protected style directly; the value 2 turns the grid on and 0 turns it off.
  void SetGrid(int grid) { m_nStyle = grid ? 2 : 0; }
};

TEST_F(ChannelListbox, RowsDrawTextCellsAColourSwatchAndTheGrid) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  GridListbox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 200, 100), &host, 1));
  // The widths are percentages: of the 200 pixels of a row, 30, 30 and 40 give columns from 0 to
  // 60, 60 to 120 and 120 to 200. The texts are inset by two pixels on each side, hence 2 to 58
  // and 62 to 118.
  list.AddColumn("Kanal", 30, 0);
  list.AddColumn("Typ", 30, 0);
  list.AddColumn("Farbe", 40, 0);
  // One string holds the whole row with tabs between the cells. The last cell is a colour as a
  // decimal number: 255 is pure red in a COLORREF and is drawn as a swatch, so only two texts are
  // expected.
  list.AddString("Fp1-F3\tEEG\t255");
  struct Case {
    UINT state;
    bool grid;
  };
  for (const Case& c : {Case{0, false}, Case{ODS_SELECTED, true}, Case{ODS_SELECTED | ODS_FOCUS, false}}) {
    SCOPED_TRACE(c.state * 10 + c.grid);
    list.SetGrid(c.grid);
    // DrawItem is called directly with a recording context, so the test does not depend on when
    // the list box decides to paint.
    wbtest::RecordingDC rec;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = 0;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = rec.dc.GetSafeHdc();
    item.rcItem = CRect(0, 0, 200, 16);
    list.DrawItem(&item);
    const bool selected = (c.state & ODS_SELECTED) != 0;
    const auto fills = rec.Of(DrawRecord::Kind::FillRect);
    ASSERT_GE(fills.size(), 2U);
    EXPECT_EQ(CRect(fills[0].rect), CRect(0, 0, 200, 16));
    EXPECT_EQ(fills[0].brush.color, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The swatch: the last column (120 to 200) inset by 8 and 4.
    EXPECT_EQ(CRect(fills[1].rect), CRect(128, 4, 192, 12));
    EXPECT_EQ(fills[1].brush.color, static_cast<COLORREF>(255));
    const auto texts = rec.Of(DrawRecord::Kind::Text);
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0].text, "Fp1-F3");
    EXPECT_EQ(CRect(texts[0].rect), CRect(2, 0, 58, 16));
    EXPECT_EQ(texts[1].text, "EEG");
    EXPECT_EQ(CRect(texts[1].rect), CRect(62, 0, 118, 16));
    EXPECT_EQ(texts[0].state.textColor, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    std::vector<std::vector<POINT>> lines;
    bool focus = false;
    for (const DrawRecord& r : rec.Records()) {
      // Only the grid is drawn with LineTo, so these records are the grid lines and must be
      // missing when it is off.
      if (r.kind == DrawRecord::Kind::Polyline && r.op == "LineTo") {
        lines.push_back(r.points);
        EXPECT_EQ(r.pen.color, ::GetSysColor(COLOR_WINDOWFRAME));
      }
      if (r.op == "DrawFocusRect") focus = true;
    }
    if (c.grid) {
      // The lines lie on the last pixel inside: 60 - 1 and 120 - 1 for the first two columns and
      // 16 - 1 for the row. The last column gets no line at its right.
      ASSERT_EQ(lines.size(), 3U);
      EXPECT_EQ(lines[0][0].x, 59);
      EXPECT_EQ(lines[1][0].x, 119);
      EXPECT_EQ(lines[2][0].y, 15);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(focus, c.state == ODS_SELECTED);
  }
  list.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace

// --------------------------------------------------------------------------------------------------------
// The context menu and its commands

namespace {

constexpr UINT kEEG = 1;
constexpr UINT kEMG = 3;

// The fields stand in an order that suits the tests and not in the order of AddChannel. Tests fill
// them by position and stop early, so a new field belongs at the end; inserted in the middle it
// would silently shift the values of many tests.
struct ChannelSpec {
  const char* label;
  UINT type = 1;
  float sensitivity = 7.0F;
  int shown = 1;
  int wide = 0;
  int grid = 0;
  int readOut = 0;
  int autoScale = 0;
  unsigned long color = 0;
  // 1 lets the channel use its own low, high and notch filters, 0 those set for its type. Fill
  // passes 0 here, so the two helpers do not give equal channels.
  int perChannel = 1;
  const char* low = "<NONE>";
  const char* high = "<NONE>";
  int notch = 0;
  float baseline = 0.0F;
};

// Turns the fields into AddChannel's order, in which the baseline follows the type and "shown"
// stands between grid and read-out.
void FillSpecs(CChannelBar& bar, const std::vector<ChannelSpec>& specs) {
  bar.Empty();
  for (const ChannelSpec& c : specs) {
    bar.AddChannel(c.label, 256, c.sensitivity, 1, c.type, c.baseline, c.wide, c.grid, c.shown, c.readOut,
                   c.autoScale, c.color, c.perChannel, c.low, c.high, c.notch);
  }
}

// The texts of a menu listing, separators as "-".
std::vector<std::string> Texts(const std::vector<uitest::ShownMenuItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.emplace_back(item.state & MF_SEPARATOR ? "-" : item.text.GetString());
  return texts;
}

// Searches depth first through the submenus. An entry that opens a submenu is not compared itself,
// as its id is not that of a command. The pointer goes into the given list, so the list has to
// outlive it.
const uitest::ShownMenuItem* Find(const std::vector<uitest::ShownMenuItem>& items, UINT id) {
  for (const auto& item : items) {
    if (!(item.state & MF_POPUP) && item.id == id) return &item;
    if (const uitest::ShownMenuItem* inner = Find(item.submenu, id)) return inner;
  }
  return nullptr;
}

// Compares the beginning of the text only, because the text may go on with the current filter, as
// in "LF: HP 0.5", or with dots. Looks at the top level alone. As with Find, the pointer is good
// only as long as the list.
const uitest::ShownMenuItem* FindPopup(const std::vector<uitest::ShownMenuItem>& items, const std::string& prefix) {
  for (const auto& item : items) {
    if ((item.state & MF_POPUP) && std::string(item.text.GetString()).rfind(prefix, 0) == 0) return &item;
  }
  return nullptr;
}

class ChannelBarMenu : public ChannelBar {
 protected:
  void SetUp() override {
    ChannelBar::SetUp();
    Make(400, 0x01, 10, 10);
    uitest::TakePopupMenus();
    uitest::TakeUnexpectedDialogs();
  }
  // Marks the channels (the first one clicked last, so that it is the clicked channel), right-clicks it and
  // chooses the command (0: none); the listing of the menu as it opened.
  std::vector<uitest::ShownMenuItem> Open(const std::set<UINT>& marked, UINT command = 0) {
    // Starts each menu from the given marks alone, whatever an earlier Open or its command left
    // marked.
    m_bar->ClearSelectedChan(FALSE);
    for (UINT i : marked) m_bar->SetCurrentSel(i);
    m_frame->notifications.clear();
    // The answer is laid down before the click, since the menu runs inside it. Clearing the
    // notifications just before means that a test finds those of this command only.
    uitest::ChooseFromPopupMenu(command);
    // Clicks the lowest marked channel, so the set must not be empty. That channel is marked
    // already, and the right click therefore leaves the others marked.
    uitest::MouseDown(Bar(), In(*marked.begin()), MK_RBUTTON);
    uitest::PumpMessages();
    const auto menus = uitest::TakePopupMenus();
    return menus.empty() ? std::vector<uitest::ShownMenuItem>() : menus.back();
  }
  void Prepare(const std::vector<ChannelSpec>& specs, UINT mode = 0) {
    FillSpecs(*m_bar, specs);
    m_bar->SetMode(mode);
    // Comes after the mode, because the mode decides which items are put into the menu. The layout
    // follows last and gives Open its rows.
    ASSERT_EQ(m_bar->CreateChanBarMenu(), 1);
    Layout();
  }
};

}  // namespace

namespace {

TEST_F(ChannelBarMenu, TheMenuHoldsTheItemsOfTheApplicationMode) {
  const std::vector<std::string> full = {"Ausblenden", "Einblenden...", "AutoSkala setzen", "Neu-Referenzierung...", "-",
                                         "Sensibilit\xE4t bearbeiten..", "-", "Doppleter Zeilenabstand", "Grid",
                                         "NEGATIV OBEN", "Digitales Leseger\xE4t", "Grundlinie...", "Farbe",
                                         "Kanaleigenschaften anzeigen...", "-", "Impedanz...", "Kalibration...",
                                         "Kanaleigenschaften bearbeiten...", "Kanaleinstellungen", "-",
                                         "Filter pro Typ", "LF: <Keine>", "HF: <Keine>", "Notch"};
  for (UINT mode : {0U, 1U, 2U, 3U}) {
    SCOPED_TRACE(mode);
    Prepare({{"C1"}, {"C2"}, {"C3"}}, mode);
    // Modes 0 and 3 show the full list, modes 1 and 2 do without three of its items. The
    // separators are compared as well, so an item that leaves a doubled one behind would be
    // noticed.
    std::vector<std::string> expected = full;
    if (mode == 1 || mode == 2) {
      for (const char* gone : {"AutoSkala setzen", "Neu-Referenzierung...", "Grid"}) {
        // Erasing needs a valid position, so the names here have to be spelled as in the full
        // list; a name that is not found would give end(), which must not be erased.
        expected.erase(std::find(expected.begin(), expected.end(), gone));
      }
    }
    const auto menu = Open({1});
    EXPECT_EQ(Texts(menu), expected);
    const uitest::ShownMenuItem* display = FindPopup(menu, "Kanaleinstellungen");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Texts(display->submenu), (std::vector<std::string>{"Beschriftung anzeigen", "Typ anzeigen",
                                                                 "Kanalabtastraten zeigen",
                                                                 "Empfindlichkeit anzeigen"}));
  }
}

TEST_F(ChannelBarMenu, TheUpdateFollowsTheMarkedChannelsAndTheFlags) {
  // C1 wide, C2 grid and positive up, C3 read-out and auto-scale, C4 plain.
  Prepare({{"C1", 1, 7.0F, 1, 1}, {"C2", 1, -7.0F, 1, 0, 1}, {"C3", 1, -7.0F, 1, 0, 0, 1, 1}, {"C4", 1, -7.0F}});
  // A missing item counts as unchecked, and likewise as not greyed below.
  auto checked = [](const std::vector<uitest::ShownMenuItem>& menu, UINT id) {
    const uitest::ShownMenuItem* item = Find(menu, id);
    return item && (item->state & MF_CHECKED) != 0;
  };
  auto greyed = [](const std::vector<uitest::ShownMenuItem>& menu, UINT id) {
    const uitest::ShownMenuItem* item = Find(menu, id);
    return item && (item->state & MF_GRAYED) != 0;
  };
  struct Case {
    std::set<UINT> marked;
    bool wide, negativeUp, grid, readOut, autoScale;
  } cases[] = {
      {{0}, true, true, false, false, false},
      {{1}, false, false, true, false, false},
      {{2}, false, false, false, true, true},
      {{3}, false, false, false, false, false},
      {{0, 1, 2}, true, true, true, true, true},
  };
  // With several channels marked an item is checked as soon as one of them has the property: of
  // C1, C2 and C3 only C1 is wide, yet the width is checked. Negative up is read from the sign of
  // the sensitivity, where a positive value means yes.
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.marked.begin());
    const auto menu = Open(c.marked);
    EXPECT_EQ(checked(menu, IDM_CHANBAR_WIDTH), c.wide);
    EXPECT_EQ(checked(menu, IDM_CHANBAR_NEGATIVE_UP), c.negativeUp);
    EXPECT_EQ(checked(menu, IDM_CHANBAR_GRID), c.grid);
    EXPECT_EQ(checked(menu, IDM_CHANBAR_DIGITAL_READOUT), c.readOut);
    EXPECT_EQ(checked(menu, IDM_CHANBAR_AUTOSCALE), c.autoScale);
    const bool several = c.marked.size() > 1;
    // These three work on one channel and are greyed as soon as more are marked.
    for (UINT id : {IDM_CHANBAR_CALIBRATION, IDM_CHANBAR_IMPEDANCE, IDM_CHANBAR_VIEW_PROPERTIES}) {
      EXPECT_EQ(greyed(menu, id), several) << id;
    }
    EXPECT_FALSE(greyed(menu, IDM_CHANBAR_HIDE));
    // The recording-montage flag is set after construction.
    EXPECT_TRUE(greyed(menu, IDM_CHANBAR_COLOR));
  }
  // Every shown channel marked: nothing left to hide.
  EXPECT_TRUE(greyed(Open({0, 1, 2, 3}), IDM_CHANBAR_HIDE));
  // Real-time view: calibration and impedance greyed for one channel, properties not.
  m_bar->SetRealtimeView(1);
  // The flag that greyed the colour in the cases above; taken back here, so the colour must now be
  // available.
  m_bar->SetRecMontage(0);
  auto menu = Open({0});
  EXPECT_TRUE(greyed(menu, IDM_CHANBAR_CALIBRATION));
  EXPECT_TRUE(greyed(menu, IDM_CHANBAR_IMPEDANCE));
  EXPECT_FALSE(greyed(menu, IDM_CHANBAR_VIEW_PROPERTIES));
  EXPECT_FALSE(greyed(menu, IDM_CHANBAR_COLOR));
  // The display sub-menu follows the style bits.
  m_bar->SetStyle(CHANBAR_LABEL | CHANBAR_SENSITIVITY);
  menu = Open({0});
  EXPECT_TRUE(checked(menu, IDM_CHANBAR_SHOW_LABEL));
  EXPECT_FALSE(checked(menu, IDM_CHANBAR_SHOW_TYPE));
  EXPECT_FALSE(checked(menu, IDM_CHANBAR_SHOW_RATE));
  EXPECT_TRUE(checked(menu, IDM_CHANBAR_SHOW_SENSITIVITY));
  // The menu closed: the menu-shown flag is set.
  EXPECT_EQ(m_bar->MenuShown(), 1);
}

TEST_F(ChannelBarMenu, NotificationsMapToTheItemsTheyGrey) {
  Prepare({{"C1"}, {"C2"}});
  // The first number is the notification, the second the id of the menu item that sends it. They
  // agree only here and there, as 2 does, while 5 greys item 3.
  const std::pair<int, UINT> map[] = {{2, 2}, {4, 4}, {5, 3}, {6, 5}, {7, 7}, {8, 6}, {9, 265}, {10, 266}, {11, 267}, {12, 268}};
  // Each item greyed alone on a fresh menu, read back without the upkeep.
  for (const auto& [notification, id] : map) {
    // A fresh menu for each pair, so that no item still carries the state of the pair before it.
    ASSERT_EQ(m_bar->CreateChanBarMenu(), 1);
    // 0 greys the item and 1 makes it available again. Testing both also proves that the item
    // exists, since a missing one reads as grey in either case.
    m_bar->DisableMenuChanBarMenu(notification, 0);
    EXPECT_EQ(m_bar->MenuState(id) & MF_GRAYED, UINT(MF_GRAYED)) << notification;
    m_bar->DisableMenuChanBarMenu(notification, 1);
    EXPECT_EQ(m_bar->MenuState(id) & MF_GRAYED, 0U) << notification;
  }
  // Other numbers touch nothing.
  ASSERT_EQ(m_bar->CreateChanBarMenu(), 1);
  for (int other : {0, 1, 3, 13, 26}) m_bar->DisableMenuChanBarMenu(other, 0);
  for (const auto& entry : map) EXPECT_EQ(m_bar->MenuState(entry.second) & MF_GRAYED, 0U) << entry.second;
}

}  // namespace

namespace {

TEST_F(ChannelBarMenu, CommandsSendTheirNotificationWithTheResults) {
  // C1 marked wide; C2 marked with grid; C3 unmarked with every flag.
  const std::vector<ChannelSpec> specs = {{"C1", 1, 7.0F, 1, 1, 0, 0, 0, 0, 1, "HP1", "LP1", 1},
                                          {"C2", 1, -7.0F, 1, 0, 1, 0, 0, 0, 1, "HP2", "LP2", 0},
                                          {"C3", 1, 7.0F, 1, 1, 1, 1, 1, 0, 0, "HP3", "LP3", 1}};
  struct Case {
    UINT command;
    UINT k;
    int channel;  // during the notification
    int flag;
  } cases[] = {
      {IDM_CHANBAR_NEGATIVE_UP, 1, -2, 1}, {IDM_CHANBAR_WIDTH, 5, -2, 1},     {IDM_CHANBAR_GRID, 6, -2, 1},
      {IDM_CHANBAR_DIGITAL_READOUT, 7, -2, 0}, {IDM_CHANBAR_AUTOSCALE, 25, -2, 0},
      {IDM_CHANBAR_FILTERS_PER_TYPE, 18, -2, 1}, {IDM_CHANBAR_NOTCH, 21, -2, 1},
      {IDM_CHANBAR_EDIT_PROPERTIES, 8, 0, 0}, {IDM_CHANBAR_CALIBRATION, 9, 0, 0}, {IDM_CHANBAR_IMPEDANCE, 10, 0, 0},
      {IDM_CHANBAR_VIEW_PROPERTIES, 11, 0, 0}, {IDM_CHANBAR_SHOW_LABEL, 14, -2, 0}, {IDM_CHANBAR_SHOW_TYPE, 15, -2, 0},
      {IDM_CHANBAR_SHOW_RATE, 16, -2, 0}, {IDM_CHANBAR_SHOW_SENSITIVITY, 17, -2, 0}, {IDM_CHANBAR_HIDE, 4, -2, 0},
  };
  TraceView* view = new TraceView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 300), m_frame, 1234));
  // The flag is 1 if at least one marked channel has the property: C1 gives it for the width, C2
  // for the grid, and neither for the read-out. The commands for one channel send the clicked
  // channel, 0, where the others send -2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Filled again for each command, so that a case does not start from what the one before
    // changed.
    Prepare(specs);
    m_bar->SetCurrentSel(1);
    Open({0, 1}, c.command);
    ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({c.k}));
    const Notification& n = m_frame->notifications[0];
    EXPECT_EQ(n.channel, c.channel);
    EXPECT_EQ(n.flag, c.flag);
    // For these notifications the order holds 1 for a marked channel and 0 for the others, unlike
    // the move, where it holds old places. The commands for one channel and for the label parts do
    // not speak of the marks and are left out.
    if (c.k != 8 && c.k != 9 && c.k != 10 && c.k != 11 && (c.k < 14 || c.k > 17)) {
      EXPECT_EQ(n.order, std::vector<UINT>({1, 1, 0}));
    }
    if (c.k == 21) {
      // The filter names are sent for all channels, marked or not: the low filters as the first
      // texts and the high filters as the second.
      EXPECT_EQ(n.texts, (std::vector<CString>{"HP1", "HP2", "HP3"}));
      EXPECT_EQ(n.texts1, (std::vector<CString>{"LP1", "LP2", "LP3"}));
    }
    // The channel is given only while the owner handles the notification. Afterwards it is back at
    // -2, so a later notification cannot carry it along.
    EXPECT_EQ(m_bar->GetChannelIndex(), -2);
    if (c.command != IDM_CHANBAR_NEGATIVE_UP) {
      EXPECT_EQ(m_bar->GetFlagOn(), 0);
    }
    if (c.k == 25) {
      EXPECT_EQ(CWnd::GetFocus(), view);
    }
    if (c.k == 4) {
      EXPECT_TRUE(m_bar->Marked().empty());
    }
  }
  view->DestroyWindow();
}

TEST_F(ChannelBarMenu, AnOwnerThatDestroysTheBarDuringPropertiesEndsTheHandler) {
  for (UINT command : {IDM_CHANBAR_EDIT_PROPERTIES, IDM_CHANBAR_VIEW_PROPERTIES}) {
    SCOPED_TRACE(command);
    // The first pass uses the bar from SetUp. The second has to build a new one, since the
    // callback deleted the first and the loop destroyed its frame.
    if (!m_bar) Make(400, 0x01, 10, 10);
    Prepare({{"C1"}, {"C2"}});
    m_frame->onNotify = [this](UINT) {
      m_frame->bar = nullptr;
      m_bar.reset();
    };
    Open({0}, command);
    EXPECT_EQ(m_bar, nullptr);
    ASSERT_EQ(m_frame->Kinds().size(), 1u);
    // The callback goes before the frame does, so nothing can run it while the window is being
    // destroyed.
    m_frame->onNotify = nullptr;
    m_frame->DestroyWindow();
    m_frame = nullptr;
  }
}

TEST_F(ChannelBarMenu, ShowingAndHiding) {
  // No hidden channel: only "Alle einblenden", which shows all.
  Prepare({{"C1"}, {"C2"}, {"C3"}});
  // With no hidden channel the first id of the range belongs to the item that shows all; the owner
  // gets this as channel -1.
  auto menu = Open({0}, IDM_CHANBAR_SHOW_FIRST);
  const uitest::ShownMenuItem* show = FindPopup(menu, "Einblenden");
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->submenu.size(), 1u);
  EXPECT_EQ(show->submenu[0].id, UINT(IDM_CHANBAR_SHOW_FIRST));
  EXPECT_STREQ(show->submenu[0].text, "Alle einblenden");
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({3}));
  EXPECT_EQ(m_frame->notifications[0].channel, -1);
  // Two hidden channels of one label: the first hidden one is shown.
  Prepare({{"C1"}, {"X", 1, 7.0F, 0}, {"C3"}, {"X", 1, 7.0F, 0}});
  menu = Open({0}, IDM_CHANBAR_SHOW_FIRST + 1);
  show = FindPopup(menu, "Einblenden");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(Texts(show->submenu), (std::vector<std::string>{"X", "X", "-", "Alle einblenden"}));
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({3}));
  EXPECT_EQ(m_frame->notifications[0].channel, 1);
  EXPECT_EQ(m_bar->GetChannelIndex(), -2);
  // With one shown channel "Ausblenden" does nothing.
  Prepare({{"C1"}, {"C2", 1, 7.0F, 0}});
  // The last shown channel cannot be hidden, or the bar would be left without a row to click on.
  Open({0}, IDM_CHANBAR_HIDE);
  EXPECT_TRUE(m_frame->notifications.empty());
}

}  // namespace

namespace {

constexpr int kEditValue = 21681;

// Answers the next text-entry dialog with the text (nullptr: Cancel); records caption and initial text.
struct Entry {
  CString caption;
  CString initial;
};
// Sets up the answer and returns; the dialog appears later, inside Open, so this has to be called
// first. The record is captured by reference and must live until the dialog has closed. The
// initial text is read before the new one overwrites it.
void Answer(Entry& seen, const char* text) {
  uitest::OnDialog(16386, [&seen, text](uitest::DialogDriver& d) {
    seen.caption = d.Caption();
    seen.initial = d.Text(kEditValue);
    if (!text) {
      d.Click(IDCANCEL);
      return;
    }
    d.SetText(kEditValue, text);
    d.Click(IDOK);
  });
}

TEST_F(ChannelBarMenu, TheSensitivityDialogLimitsByTypeCumulatively) {
  // A type that ends below EEG (EMG, or the first such type of the defaults) shows the cumulative limit.
  CSensitivitySettings& levels = *CSensitivitySettings::GetInstance();
  const float eegMax = levels.GetLimitMax(kEEG);
  UINT lower = kEMG;
  // Starts with EMG and goes on through types 2 to 32 until one has a lower limit than EEG. If EMG
  // has that already, the loop ends before its first pass. The assertion below stops the test if
  // no type is lower, as it could then prove nothing.
  for (UINT type = 2; type <= 32 && levels.GetLimitMax(lower) >= eegMax; ++type) lower = type;
  const float emgMax = levels.GetLimitMax(lower);
  ASSERT_GT(eegMax, emgMax);
  CArrayNewWindows windows;
  m_bar->SetArrayNewWindows(&windows);
  Prepare({{"C1", kEEG, 7.0F}, {"C2", lower, -7.0F}, {"C3", kEEG, 7.0F}});
  CString eegText, emgText;
  eegText.Format("%.2f", static_cast<double>(eegMax));
  emgText.Format("%.2f", static_cast<double>(emgMax));
  Entry seen;
  Answer(seen, "2000000");
  Open({0, 1}, IDM_CHANBAR_SENSITIVITY);
  EXPECT_EQ(seen.caption, CString("Kanalempfindlichkeit bearbeiten"));
  EXPECT_EQ(seen.initial, CString("Mixed"));  // +7 and -7
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({0}));
  // 2000000 is above both limits, and the value is cut from channel to channel: C1 takes the EEG
  // limit, C2 cuts this to its own lower one, and C3 keeps the lower value although it is EEG.
  // Being unmarked does not spare C3 from getting a text; the order tells the owner which channels
  // are meant.
  EXPECT_EQ(m_frame->notifications[0].texts, (std::vector<CString>{eegText, emgText, emgText}));
  EXPECT_EQ(m_frame->notifications[0].order, std::vector<UINT>({1, 1, 0}));
  EXPECT_EQ(windows.GetNumWindows(), 0);

  struct Case {
    const char* text;  // nullptr: Cancel
    const char* sent;  // nullptr: nothing sent
    const char* message;
  } cases[] = {{"12.37", "12.30", nullptr},
               {"-5", nullptr, "Bitte geben Sie einen positiven Zahlenwert ein."},
               {nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "cancel");
    uitest::TakeMessageBoxTexts();
    Answer(seen, c.text);
    uitest::AnswerMessageBox(IDOK);
    Open({2}, IDM_CHANBAR_SENSITIVITY);
    EXPECT_EQ(seen.initial, CString("7.00"));
    // "12.37" is sent as "12.30": the second decimal is dropped and not rounded, which would have
    // given 12.40. The text still has two decimals.
    if (c.sent) {
      ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({0}));
      EXPECT_EQ(m_frame->notifications[0].texts[2], CString(c.sent));
    } else {
      EXPECT_TRUE(m_frame->notifications.empty());
    }
    const auto boxes = uitest::TakeMessageBoxTexts();
    EXPECT_EQ(boxes, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    if (!c.text) {
      EXPECT_TRUE(m_bar->Marked().empty());  // Cancel with one marked channel
    }
    if (c.message) {
      EXPECT_EQ(m_bar->GetChannelIndex(), 2);
    }
    EXPECT_EQ(windows.GetNumWindows(), 0);
  }
  // Closed from outside: the command ends, and the dialog left the list.
  uitest::OnDialog(16386, [&windows](uitest::DialogDriver& d) {
    // While the dialog is open it is in the list of windows, which is how it can be closed from
    // outside. After each way of ending it has to be gone from the list.
    EXPECT_EQ(windows.GetNumWindows(), 1);
    ::SendMessage(d.Handle(), WM_USER + 197, 0, 0);
  });
  Open({2}, IDM_CHANBAR_SENSITIVITY);
  EXPECT_TRUE(m_frame->notifications.empty());
  EXPECT_EQ(windows.GetNumWindows(), 0);
}

TEST_F(ChannelBarMenu, TheBaselineDialogTakesSignedNumbersWithinLimits) {
  // The 2.5 at the end is the baseline and comes back in the dialog with three decimals, as
  // "2.500".
  Prepare({{"Fp1", kEEG, 7.0F, 1, 0, 0, 0, 0, 0, 1, "<NONE>", "<NONE>", 0, 2.5F}, {"C2"}});
  struct Case {
    const char* text;
    bool sent;
    float value;
  } cases[] = {{"-5", true, -5.0F}, {"10000000", true, 999999.0F}, {"1e7", false, 0.0F}};
  // 10000000 is a number but too large, so it is cut to 999999 and sent. "1e7" means the same
  // value but is refused with a message, because the notation with an exponent is not accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uitest::TakeMessageBoxTexts();
    Entry seen;
    Answer(seen, c.text);
    uitest::AnswerMessageBox(IDOK);
    Open({0}, IDM_CHANBAR_BASELINE);
    EXPECT_EQ(seen.caption, CString("Grundlinie Kanal Fp1 bearbeiten"));
    EXPECT_EQ(seen.initial, CString("2.500"));
    if (c.sent) {
      ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({2}));
      EXPECT_EQ(m_frame->notifications[0].value, c.value);
      EXPECT_EQ(m_bar->GetValue(), 0.0F);
    } else {
      EXPECT_TRUE(m_frame->notifications.empty());
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Bitte geben Sie eine Zahl ein."});
    }
  }
}

TEST_F(ChannelBarMenu, TheStepBarStepsTheMarkedChannelsThroughTheLevels) {
  CSensitivitySettings& levels = *CSensitivitySettings::GetInstance();
  // The ends of the EEG levels. Half the smallest and twice the largest lie outside the levels and
  // show what a step makes of such values.
  const float smallest = levels.GetLimitMin(kEEG);
  const float largest = levels.GetLimitMax(kEEG);
  Prepare({{"C1", kEEG, 7.5F}, {"C2", kEEG, 7.5F}, {"C3", kEEG, -7.5F}, {"C4", 0, 3.0F}, {"C5", kEEG, smallest / 2},
         {"C6", kEEG, -largest * 2}});
  CSensiUpDownDlg step(nullptr);
  ASSERT_EQ(step.Create(m_frame, m_bar.get()), 1);
  auto shown = [&step] {
    CString text;
    step.GetDlgItemText(IDC_SENSI_VALUE, text);
    return text;
  };
  auto format = [](float value) {
    CString text;
    text.Format("%.2f", static_cast<double>(value));
    return text;
  };
  m_bar->ClearSelectedChan(FALSE);
  m_bar->SetCurrentSel(0);
  m_bar->SetCurrentSel(1);
  // The owner takes the new values, as the trace view does, and fills the bar again.
  m_frame->onNotify = [this](UINT) {
    // Takes the texts back as numbers and refills the bar with two channels only, while the bar is
    // still inside its step. The step bar must then show the value of the refilled channels.
    std::vector<ChannelSpec> specs = {{"C1", kEEG, std::stof(m_bar->GetSelStringName(0).GetString())},
                                      {"C2", kEEG, std::stof(m_bar->GetSelStringName(1).GetString())}};
    FillSpecs(*m_bar, specs);
  };
  // Sends what a click on the plus button would send, so the way from the button through the step
  // bar to the channel bar is tested too.
  step.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SENSI_PLUS, BN_CLICKED), 0);
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({0}));
  const CString next = format(levels.Increase(kEEG, 7.5F));
  EXPECT_EQ(m_frame->notifications[0].texts[0], next);
  EXPECT_EQ(m_frame->notifications[0].texts[1], next);
  EXPECT_EQ(shown(), next + " uV/mm-");
  m_frame->onNotify = nullptr;

  // One step of each channel: the sign kept, the ends held, a channel of type 0 unchanged.
  Prepare({{"C1", kEEG, 7.5F}, {"C2", kEEG, 7.5F}, {"C3", kEEG, -7.5F}, {"C4", 0, 3.0F}, {"C5", kEEG, smallest / 2},
         {"C6", kEEG, -largest * 2}});
  m_bar->ClearSelectedChan(FALSE);
  // Marks all six channels, so that one step shows each kind of value at once: ordinary, negative,
  // without a type, too small and too large.
  for (UINT i = 0; i < 6; ++i) m_bar->SetCurrentSel(i);
  m_frame->notifications.clear();
  m_bar->IncreaseSensitivity();
  ASSERT_EQ(m_frame->notifications.size(), 1u);
  std::vector<CString> texts = m_frame->notifications[0].texts;
  // The levels are positive; the step is taken on the amount and the sign put back, so -7.5
  // becomes the next level above 7.5 with a minus.
  EXPECT_EQ(texts[2], format(-levels.Increase(kEEG, 7.5F)));
  EXPECT_EQ(texts[3], CString("3.00"));
  EXPECT_EQ(texts[4], format(smallest));
  EXPECT_EQ(texts[5], format(-largest));
  m_bar->DecreaseSensitivity();
  texts = m_frame->notifications[1].texts;
  // Starts again from 7.5 and not from the increased value: no owner has refilled the bar since,
  // and the bar does not change its channels itself.
  EXPECT_EQ(texts[2], format(-levels.Decrease(kEEG, 7.5F)));
  EXPECT_EQ(texts[3], CString("3.00"));
  EXPECT_EQ(texts[4], format(levels.Decrease(kEEG, smallest / 2)));
  // C6 ends at the largest level in both directions, since its amount of twice the largest is
  // brought back to the end of the levels.
  EXPECT_EQ(texts[5], format(-largest));
  EXPECT_EQ(shown(), CString("Mixed"));
  step.DestroyWindow();
}

}  // namespace

namespace {

TEST_F(ChannelBarMenu, TheColourDialogStartsFromTheCommonColourAndLeavesTheList) {
  CArrayNewWindows windows;
  m_bar->SetArrayNewWindows(&windows);
  m_bar->SetRecMontage(0);
  Prepare({{"C1", 1, 7.0F, 1, 0, 0, 0, 0, RGB(1, 2, 3)}, {"C2", 1, 7.0F, 1, 0, 0, 0, 0, RGB(1, 2, 3)},
         {"C3", 1, 7.0F, 1, 0, 0, 0, 0, RGB(9, 9, 9)}});
  // Channels of one colour give it to the dialog as its start; channels that differ, as C1 and C3
  // do, give 0, which is black.
  struct Case {
    std::set<UINT> marked;
    int ending;  // IDOK, IDCANCEL or the private close message
    COLORREF initial;
  } cases[] = {{{0, 1}, IDOK, RGB(1, 2, 3)}, {{0, 2}, IDCANCEL, 0}, {{0}, WM_USER + 197, RGB(1, 2, 3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    // Not a colour that RGB can make, so if the dialog never opened, the comparison after Open
    // would fail.
    COLORREF initial = 0xFFFFFFFF;
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
      initial = d.Asked().color;
      EXPECT_EQ(windows.GetNumWindows(), 1);
      if (c.ending == IDOK) {
        d.AnswerColor(RGB(200, 100, 50));
      } else if (c.ending == IDCANCEL) {
        d.Click(IDCANCEL);
      } else {
        EXPECT_EQ(::SendMessage(d.Handle(), WM_USER + 197, 0, 0), 0);
      }
    });
    Open(c.marked, IDM_CHANBAR_COLOR);
    EXPECT_EQ(initial, c.initial);
    if (c.ending == IDOK) {
      ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({12}));
      EXPECT_EQ(m_frame->notifications[0].color, RGB(200, 100, 50));
      // Unlike the commands that answer -2, the colour names the clicked channel as well.
      EXPECT_EQ(m_frame->notifications[0].channel, 0);
    } else {
      EXPECT_TRUE(m_frame->notifications.empty());
    }
    EXPECT_EQ(windows.GetNumWindows(), 0);
    const auto unexpected = uitest::TakeUnexpectedDialogs();
    EXPECT_TRUE(unexpected.empty()) << (unexpected.empty() ? "" : unexpected[0].GetString());
  }
}

// Adds filters to the process's set for one test and removes them afterwards.
class FilterSetScope {
 public:
  // Remembers how many filters there were. The destructor takes away from the end down to that
  // number, so earlier filters keep their places even if the test stops half way.
  FilterSetScope() : m_before(CFilterSet::GetInstance()->GetNumFilters()) {}
  ~FilterSetScope() {
    CFilterSet& set = *CFilterSet::GetInstance();
    while (set.GetNumFilters() > m_before) set.DeleteAt(set.GetNumFilters() - 1);
  }
  // Type 2 is used for the high-pass filters, which the menu lists under LF, and type 1 for the
  // low-pass filters, listed under HF. The set keeps the new filter; the pointer serves only to
  // fill it in.
  void Add(const char* name, WORD type) {
    CFilter* filter = CFilterSet::GetInstance()->AddNew();
    filter->SetName(name);
    filter->SetFilterType(type);
  }

 private:
  UINT m_before;
};

TEST_F(ChannelBarMenu, FilterSubMenusListTheSetAndSendTheChoice) {
  FilterSetScope scope;
  const UINT before = CFilterSet::GetInstance()->GetNumFilters();
  // The ids and the length of the submenus depend on what the set holds, so the test needs it
  // empty at the start.
  ASSERT_EQ(before, 0u);
  scope.Add("HP 0.5", 2);
  scope.Add("LP 70", 1);
  scope.Add("HP 1", 2);
  Prepare({{"C1", 1, 7.0F, 1, 0, 0, 0, 0, 0, 1, "HP 0.5", "<NONE>", 1},
         {"C2", 1, 7.0F, 1, 0, 0, 0, 0, 0, 1, "HP 1", "LP 70", 0},
         {"C3", 22, 7.0F, 1, 0, 0, 0, 0, 0, 1, "<NONE>", "LP 70", 1}});
  auto menu = Open({0}, IDM_CHANBAR_LF_NONE + 2);
  const uitest::ShownMenuItem* low = FindPopup(menu, "LF");
  const uitest::ShownMenuItem* high = FindPopup(menu, "HF");
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  EXPECT_STREQ(low->text, "LF: HP 0.5");
  EXPECT_STREQ(high->text, "HF: <Keine>");
  // Each submenu lists its own type only, and the ids count the listed entries: "LP 70" stands
  // between the two others in the set but takes no LF id, so "HP 1" is the second one, 278.
  EXPECT_EQ(Texts(low->submenu), (std::vector<std::string>{"<Keine>", "HP 0.5", "HP 1"}));
  EXPECT_EQ(low->submenu[2].id, 278u);
  EXPECT_EQ(Texts(high->submenu), (std::vector<std::string>{"<Keine>", "LP 70"}));
  EXPECT_EQ(high->submenu[1].id, 378u);
  EXPECT_TRUE(Find(menu, IDM_CHANBAR_NOTCH)->state & MF_CHECKED);
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({19}));
  const Notification& n = m_frame->notifications[0];
  EXPECT_EQ(n.filter, CString("HP 1"));
  EXPECT_EQ(n.order, std::vector<UINT>({1, 0, 0}));
  // The chosen low filter comes through GetFilterName. The texts carry the other filters along as
  // they stand, here the high ones, and the notches as well, so the owner can set a channel's
  // filters together.
  EXPECT_EQ(n.texts, (std::vector<CString>{"<NONE>", "LP 70", "LP 70"}));
  EXPECT_EQ(n.notches, std::vector<UINT>({1, 0, 1}));
  EXPECT_EQ(m_bar->GetFilterName(), CString());

  // Two marked channels that differ: "Mixed"; a POS channel greys every filter item.
  menu = Open({0, 1});
  EXPECT_STREQ(FindPopup(menu, "LF")->text, "LF: Mixed");
  menu = Open({2});
  for (UINT id : std::vector<UINT>{IDM_CHANBAR_FILTERS_PER_TYPE, IDM_CHANBAR_NOTCH, IDM_CHANBAR_LF_NONE, 277, 278,
                                   IDM_CHANBAR_HF_NONE, 378}) {
    EXPECT_TRUE(Find(menu, id)->state & MF_GRAYED) << id;
  }
  // Per-type mode reads the filters of the types.
  CString lows[CHANBAR_TRACE_TYPES], highs[CHANBAR_TRACE_TYPES];
  int notches[CHANBAR_TRACE_TYPES] = {};
  // The arrays are indexed by channel type, and C1 is of type 1. Its own "HP 0.5" is not shown,
  // because it is filled with 0 for per-channel filters.
  lows[1] = "HP 1";
  Prepare({{"C1", 1, 7.0F, 1, 0, 0, 0, 0, 0, 0, "HP 0.5"}, {"C2"}});
  m_bar->SetSelectionsPerType(lows, highs, notches);
  menu = Open({0});
  EXPECT_STREQ(FindPopup(menu, "LF")->text, "LF: HP 1");
  EXPECT_TRUE(Find(menu, IDM_CHANBAR_FILTERS_PER_TYPE)->state & MF_CHECKED);

  // 101 high-pass filters: the sub-menu lists 100.
  for (int i = 0; i < 100; ++i) scope.Add(("HP x" + std::to_string(i)).c_str(), 2);
  menu = Open({0});
  // 100 filters and the entry for none make 101. The limit keeps the LF ids, 277 to 376, from
  // running into those of the HF submenu.
  EXPECT_EQ(FindPopup(menu, "LF")->submenu.size(), 101u);
  EXPECT_EQ(FindPopup(menu, "LF")->submenu.back().id, UINT(IDM_CHANBAR_LF_LAST));
}

TEST_F(ChannelBarMenu, TheIcuPopUpStandsBesideTheClickedChannel) {
  Prepare({{"C1"}, {"C2"}, {"C3"}});
  m_bar->SetDisabled(1);
  CICULeftPopupMenu* popup = m_bar->LeftPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->IsWindowVisible());
  // Two of the three buttons send: one hides the marked channel, one shows all, with channel -1.
  // The third and Escape only close the pop-up. In each case it disappears and the mark goes with
  // it.
  struct Case {
    int button;  // 0: Escape
    std::vector<UINT> kinds;
    int channel;
  } cases[] = {{23893, {4}, -2}, {23895, {3}, -1}, {23894, {}, 0}, {0, {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    m_frame->notifications.clear();
    uitest::Click(Bar(), In(1));
    EXPECT_TRUE(popup->IsWindowVisible());
    CRect placed;
    popup->GetWindowRect(&placed);
    CRect bar;
    m_bar->GetWindowRect(&bar);
    // The bar's width less 5, in the bar's client coordinates.
    CPoint origin(0, 0);
    m_bar->ClientToScreen(&origin);
    EXPECT_EQ(placed.left, origin.x + bar.Width() - 5);
    EXPECT_EQ(m_bar->Marked(), std::set<UINT>({1}));
    // Each button: the blue background with white text.
    const uitest::WindowPicture picture = uitest::GrabWindow(popup->m_hWnd);
    // The three buttons stand one above the other, so the picture is cut into thirds. Two pixels
    // are left out at each edge to keep borders out of the count.
    for (int b = 0; b < 3; ++b) {
      int back = 0;
      int white = 0;
      for (int y = b * picture.height / 3 + 2; y < (b + 1) * picture.height / 3 - 2; ++y) {
        for (int x = 2; x < picture.width - 2; ++x) {
          // A COLORREF holds blue in the highest of its three bytes, so 0xF58A14 is red 0x14,
          // green 0x8A, blue 0xF5. More of it than of white, and some white, means a background
          // with text on it, whatever the font.
          back += picture.At(x, y) == COLORREF(0xF58A14);
          white += picture.At(x, y) == RGB(255, 255, 255);
        }
      }
      EXPECT_GT(back, white) << b;
      EXPECT_GT(white, 0) << b;
    }
    uitest::DialogDriver driver(popup->m_hWnd);
    if (c.button) {
      driver.Click(c.button);
    } else {
      driver.PressKey(VK_ESCAPE);
    }
    EXPECT_EQ(m_frame->Kinds(), c.kinds);
    if (!c.kinds.empty()) {
      EXPECT_EQ(m_frame->notifications[0].channel, c.channel);
    }
    EXPECT_FALSE(popup->IsWindowVisible());
    EXPECT_TRUE(m_bar->Marked().empty());
  }
}

}  // namespace

namespace {

// A montage recorded against A1 (and O1 against A2), with a display montage over it.
struct RefMontage {
  CPhysicalMontage physical;
  CRecordingMontage* recording = nullptr;
  CReformatedMontage* display = nullptr;
  // Built from the bottom up: electrodes, then the recorded pairs, then the formulas, since each
  // step names things from the one before. A formula such as "Fp1-F3" works because both are
  // recorded against A1, which drops out: (Fp1 - A1) - (F3 - A1).
  RefMontage(const std::vector<std::pair<const char*, const char*>>& channels) {
    for (const char* name : {"Fp1", "C3", "F3", "O1", "A1", "A2", "Sat"}) physical.AddElectrode(name, CPolar3D(1, 45, 0));
    recording = physical.CreateRecordingMontage();
    recording->SetMontageName("Referenz");
    recording->SetBaseFrequency(256);
    struct Rec {
      const char* first;
      const char* second;
      UINT type;
    };
    for (const Rec& r : {Rec{"Fp1", "A1", 1}, Rec{"C3", "A1", 1}, Rec{"F3", "A1", 1}, Rec{"O1", "A2", 1},
                         Rec{"Sat", "A1", 5}}) {
      EXPECT_EQ(recording->AddChannel(r.first, r.second, r.type, 1, 256, 0, 0, ""), 1) << r.first;
    }
    display = recording->CreateReformatedMontage();
    display->SetMontageName("Anzeige");
    for (const auto& [label, formula] : channels) EXPECT_EQ(display->AddChannel(label, formula, 0), 1) << label;
  }
};

TEST_F(ChannelBarMenu, ReReferencingDerivesFormulaAndLabel) {
  m_bar->SetRecMontage(0);
  // The formulas name recorded electrodes (each recorded against its reference).
  RefMontage montage({{"Fp1", "Fp1"}, {"Fp1 left", "Fp1-F3"}, {"fp1 LEFT_1", "C3-F3"},
                      {"Sechzehn_Zeichen", "F3-Fp1"}, {"O1", "O1"}});
  m_bar->SetCurrentMontage(montage.display);
  ASSERT_NE(m_bar->GetReformatMtg(), nullptr);
  // The bar works on a copy of its own, so a new derivation does not change the montage that was
  // handed in.
  EXPECT_NE(m_bar->GetReformatMtg(), montage.display);
  struct Case {
    UINT channel;
    const char* electrode;
    int ok;
    const char* formula;
    const char* label;
  } cases[] = {
      {0, "C3", 1, "Fp1-C3", "Fp1-C3"},
      {0, "c3", 1, "Fp1-c3", "Fp1-c3"},       // the candidate compares without case
      {0, "Fp1", 1, "Fp1-Fp1", "Fp1-Fp1"},    // the active electrode is a candidate too
      {1, "C3", 1, "Fp1-C3", "Fp1 left_2"},   // "fp1 LEFT_1" is taken
      {3, "C3", 1, "F3-C3", "Sechzehn_Zeiche_1"},
      {0, "O1", 0, "", ""},                   // recorded against A2
      {0, "Sat", 0, "", ""},                  // not a reference type
      {4, "C3", 0, "", ""},
  };
  // A channel labelled with its formula gets the new formula as its label. Another label gets the
  // first free number, where case does not count: "fp1 LEFT_1" takes the 1, so "Fp1 left" becomes
  // "Fp1 left_2". A label of 16 characters gives up its last one for the suffix. When no
  // derivation is possible both strings come back empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + c.electrode);
    CString formula;
    CString label;
    EXPECT_EQ(m_bar->GetRefChan(c.electrode, c.channel, formula, label), c.ok);
    EXPECT_EQ(formula, CString(c.formula));
    EXPECT_EQ(label, CString(c.label));
  }
  EXPECT_EQ(m_bar->CheckChanType(0), 1);

  // The sub-menu offers the candidates of the first marked channel once each.
  Prepare({{"Fp1"}, {"Fp1 left"}, {"fp1 LEFT_1"}, {"Sechzehn_Zeichen"}, {"O1"}});
  m_bar->SetCurrentMontage(montage.display);
  auto menu = Open({0});
  const uitest::ShownMenuItem* reference = FindPopup(menu, "Neu-Referenzierung");
  ASSERT_NE(reference, nullptr);
  EXPECT_FALSE(reference->state & MF_GRAYED);
  // O1 is missing because it is recorded against A2, so its reference would not drop out, and Sat
  // because of its type. What remains keeps the order of the recording, which gives the ids.
  EXPECT_EQ(Texts(reference->submenu), (std::vector<std::string>{"Fp1", "C3", "F3"}));
  EXPECT_EQ(reference->submenu[0].id, UINT(IDM_CHANBAR_REF_FIRST));
  // Greyed for two marked channels and for a read-only file.
  EXPECT_TRUE(FindPopup(Open({0, 1}), "Neu-Referenzierung")->state & MF_GRAYED);
  m_bar->SetFileReadOnly(1);
  EXPECT_TRUE(FindPopup(Open({0}), "Neu-Referenzierung")->state & MF_GRAYED);
}

TEST_F(ChannelBarMenu, ANewDerivationIsInsertedAtTheClickedChannel) {
  m_bar->SetRecMontage(0);
  RefMontage montage({{"O1", "O1"}, {"C3", "C3"}, {"Fp1", "Fp1"}, {"F3", "F3"}, {"X", "O1"}});
  Prepare({{"O1"}, {"C3", 1, 7.0F, 0}, {"Fp1"}, {"F3"}, {"X", 1, 7.0F, 0}});
  m_bar->SetCurrentMontage(montage.display);
  std::vector<UINT> map;
  std::vector<int> included;
  UINT current = 0;
  // The map to the old channels is read inside the notification, the time at which the owner would
  // rebuild its own list from it.
  m_frame->onNotify = [&](UINT) {
    map.clear();
    included.clear();
    for (UINT i = 0; i < 6; ++i) {
      map.push_back(m_bar->GetRefChanIndex(i));
      included.push_back(m_bar->IsChanIncludedRef(i));
    }
    current = m_bar->GetCurrentSel();
  };
  // Fp1-A1 (channel 2) re-referenced to C3.
  Open({2}, IDM_CHANBAR_REF_FIRST + 1);
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({26}));
  // At each new place stands the old index: the new derivation takes place 2 and the clicked
  // channel moves to 3, so both come from the old channel 2. The channels behind move up by one.
  EXPECT_EQ(map, std::vector<UINT>({0, 1, 2, 2, 3, 4}));
  // The new channel is shown and the clicked one, now at place 3, is hidden in its stead. C3 and X
  // were hidden before and stay so.
  EXPECT_EQ(included, std::vector<int>({1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(current, 2u);
  EXPECT_EQ(m_bar->GetNumChannels(), 6u);
  EXPECT_STREQ(m_bar->GetReformatMtg()->GetFormula(2), "Fp1-C3");
  EXPECT_STREQ(m_bar->GetReformatMtg()->GetFormula(3), "Fp1");
  EXPECT_EQ(m_bar->GetChannelIndex(), 2);
}

TEST_F(ChannelBarMenu, AnExistingDerivationFurtherDownIsMovedToTheClickedChannel) {
  m_bar->SetRecMontage(0);
  RefMontage montage({{"O1", "O1"}, {"C3", "C3"}, {"Fp1", "Fp1"}, {"F3", "F3"}, {"Alt", "Fp1-C3"}});
  // An unusual colour marks the channel, so the test can tell that the old channel was moved with
  // its properties and not made anew.
  montage.display->SetColor(4, 0x123456);
  Prepare({{"O1"}, {"C3"}, {"Fp1"}, {"F3", 1, 7.0F, 0}, {"Alt"}});
  m_bar->SetCurrentMontage(montage.display);
  std::vector<UINT> map;
  std::vector<int> included;
  UINT current = 0;
  m_frame->onNotify = [&](UINT) {
    for (UINT i = 0; i < 5; ++i) {
      map.push_back(m_bar->GetRefChanIndex(i));
      included.push_back(m_bar->IsChanIncludedRef(i));
    }
    current = m_bar->GetCurrentSel();
    EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_bar->GetRefChanIndex(5); }));  // beyond the map
  };
  // Fp1 (channel 2) re-referenced to C3: "Fp1-C3" exists as channel 4 and takes channel 2's place.
  Open({2}, IDM_CHANBAR_REF_FIRST + 1);
  ASSERT_EQ(m_frame->Kinds(), std::vector<UINT>({26}));
  const CReformatedMontage* work = m_bar->GetReformatMtg();
  ASSERT_EQ(work->GetNumChannels(), 5u);
  EXPECT_STREQ(work->GetFormula(2), "Fp1-C3");
  EXPECT_STREQ(work->GetLabel(2), "Alt");
  EXPECT_EQ(work->GetColor(2), 0x123456u);
  EXPECT_STREQ(work->GetFormula(3), "Fp1");
  EXPECT_STREQ(work->GetFormula(4), "F3");
  // Nothing is added, so the map is a plain reordering: the old channel 4 comes to place 2, and
  // the old 2 and 3 move back by one.
  EXPECT_EQ(map, std::vector<UINT>({0, 1, 4, 2, 3}));
  // The clicked channel, now behind the moved one, is hidden; the hidden F3 stays hidden.
  EXPECT_EQ(included, std::vector<int>({1, 1, 1, 0, 0}));
  EXPECT_EQ(current, 2u);
  EXPECT_EQ(m_bar->GetNumChannels(), 5u);
  EXPECT_EQ(m_bar->GetChannelIndex(), 2);
  EXPECT_EQ(m_bar->Marked(), std::set<UINT>({2}));
}

TEST_F(ChannelBarMenu, ADerivationThatDoesNotCompileEndsWithTheSelectionCleared) {
  m_bar->SetRecMontage(0);
  // "X*" is recorded against A1 like Fp1, so it is offered, but "Fp1-X*" is no formula.
  CPhysicalMontage physical;
  for (const char* name : {"Fp1", "X*", "A1"}) physical.AddElectrode(name, CPolar3D(1, 45, 0));
  CRecordingMontage* recording = physical.CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  ASSERT_EQ(recording->AddChannel("Fp1", "A1", 1, 1, 256, 0, 0, ""), 1);
  ASSERT_EQ(recording->AddChannel("X*", "A1", 1, 1, 256, 0, 0, ""), 1);
  CReformatedMontage* display = recording->CreateReformatedMontage();
  ASSERT_EQ(display->AddChannel("Fp1", "Fp1", 0), 1);
  Prepare({{"Fp1"}});
  m_bar->SetCurrentMontage(display);
  const auto menu = Open({0}, IDM_CHANBAR_REF_FIRST + 1);
  const uitest::ShownMenuItem* reference = FindPopup(menu, "Neu-Referenzierung");
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(Texts(reference->submenu), (std::vector<std::string>{"Fp1", "X*"}));
  // The command fails before the owner hears of it: the bar's montage still has its one channel,
  // and marks and channel index are reset as after a finished command.
  EXPECT_TRUE(m_frame->notifications.empty());
  EXPECT_TRUE(m_bar->Marked().empty());
  EXPECT_EQ(m_bar->GetChannelIndex(), -2);
  EXPECT_EQ(m_bar->GetReformatMtg()->GetNumChannels(), 1u);
}

TEST_F(ChannelBarMenu, ReReferenceCandidatesFillColumnsOf32AndAFullBarGreysTheSubMenu) {
  m_bar->SetRecMontage(0);
  CPhysicalMontage physical;
  physical.AddElectrode("A1", CPolar3D(1, 45, 0));
  std::vector<std::string> names;
  // The hundred names are recorded against the same A1 and with the same type, so each of them is
  // a candidate, E1 itself included.
  for (int i = 1; i <= 100; ++i) names.push_back("E" + std::to_string(i));
  for (const std::string& name : names) physical.AddElectrode(name.c_str(), CPolar3D(1, 45, 0));
  CRecordingMontage* recording = physical.CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  for (const std::string& name : names) ASSERT_EQ(recording->AddChannel(name.c_str(), "A1", 1, 1, 256, 0, 0, ""), 1);
  CReformatedMontage* display = recording->CreateReformatedMontage();
  ASSERT_EQ(display->AddChannel("E1", "E1", 0), 1);
  Prepare({{"E1"}});
  m_bar->SetCurrentMontage(display);
  const uitest::ShownMenuItem* reference = nullptr;
  auto menu = Open({0});
  reference = FindPopup(menu, "Neu-Referenzierung");
  ASSERT_NE(reference, nullptr);
  EXPECT_FALSE(reference->state & MF_GRAYED);
  ASSERT_EQ(reference->submenu.size(), names.size());
  for (size_t n = 0; n < names.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(std::string(reference->submenu[n].text.GetString()), names[n]);
    EXPECT_EQ(reference->submenu[n].id, UINT(IDM_CHANBAR_REF_FIRST + n));
    // The flag starts a new column, so the breaks are due at the entries 32, 64 and 96, counted
    // from 0; the last column holds the remaining four.
    EXPECT_EQ((reference->submenu[n].state & MF_MENUBARBREAK) != 0, n == 32 || n == 64 || n == 96);
  }
  // With 128 channels in the bar no derivation can be added.
  std::vector<ChannelSpec> full(128, ChannelSpec{"E1"});
  Prepare(full);
  m_bar->SetCurrentMontage(display);
  menu = Open({0});
  reference = FindPopup(menu, "Neu-Referenzierung");
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(reference->state & MF_GRAYED);
}

}  // namespace
