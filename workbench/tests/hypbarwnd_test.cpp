/*
 * Drives the hypnogram bar window with stores of staged epochs and checks its repaints, cursor,
 * view, ticks, title block and painting. A test makes the window first, then builds a store and
 * activates it in the bar; from then on changes to the store reach the bar, and the test reads
 * them back as an update rectangle, recorded drawing or a getter's value. Epoch numbers count from
 * 0 and last 30 seconds, so 120 of them make an hour. Failed preconditions add to a shared
 * counter, which tests compare with the number of reports they expect.
 */
#include "workbench/hypno/hypbarwnd.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "plotwindowtest.h"
#include "testsupport/buildtree.h"
#include "workbench/hypno/hypinfo.h"

namespace {

using platform::ui::DrawRecord;
using plottest::g_asserts;

constexpr COLORREF kHypBarWndRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The bar window as the tool bar makes it, without a tool bar.
class TestHypBar : public CHypBarWnd {
 public:
  TestHypBar() : CHypBarWnd(nullptr) {}
};

// A night's pattern of stages for the epochs of eight hours: wake, then cycles falling through the stages
// to stage 4 and back up to REM, with a movement epoch now and then and a few unscored ones.
int NightStage(UINT epoch) {
  // Also keeps the unsigned subtraction below from wrapping, since smaller epochs return here.
  if (epoch < 20) return 0;
  if (epoch % 97 == 0) return 6;
  if (epoch % 211 == 5) return 9;
  // Each entry lasts 18 epochs, or 9 minutes, and the ten entries 90 minutes. Epoch 50 gives (50 -
  // 20) / 18 = 1, the second entry, stage 2.
  static const int kCycle[] = {1, 2, 2, 3, 4, 4, 3, 2, 5, 5};
  return kCycle[(epoch - 20) / 18 % 10];
}

// The base class supplies the host window, the bar and the painting helpers; the tests add a
// store. The bar is given a plain pointer, so the store stays the test's own.
class HypBar : public plottest::WindowTest<TestHypBar> {
 protected:
  HypBar() : WindowTest("hypbrwnd") {}

  // The bar window of the tool bar's size, 450 x 90 pixels.
  void Make(int width = 450, int height = 90) {
    // Painting straight away clears what creation left to draw, so a later update rectangle comes
    // from the test's own change.
    ASSERT_TRUE(bar.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 0));
    Paint();
  }
  // A store of 30-second epochs from `start` with the epochs before `staged` staged by the night's pattern.
  std::unique_ptr<CHypInfo> Store(UINT staged, CSDateTime start = CSDateTime(2026, 3, 4, 22, 0, 0, 0)) {
    // One time serves as the reference for elapsed times and as the start of epoch 0, so both
    // modes count from the same moment unless a test builds its store itself.
    auto info = std::make_unique<CHypInfo>(start, start, 30.0F, 256.0F, 2);
    for (UINT epoch = 0; epoch < staged; ++epoch) info->SetHypStgAt(epoch, NightStage(epoch));
    return info;
  }

  TestHypBar& bar = window;
};

// ---------------------------------------------------------------------------------------------------------
// The store's changes

TEST_F(HypBar, EveryChangeOfTheActiveStoreRepaintsItsEpochOnly) {
  // RefreshEpoch gives the rectangle of one epoch, and each setter that affects the drawing has to
  // invalidate exactly that rectangle, neither more nor less.
  Make();
  std::unique_ptr<CHypInfo> info = Store(100);
  bar.ActivateHypInfo(info.get());
  double min = 0, max = 0, step = 0;
  bar.GetXDataRange(min, max, step);
  // Activation sets the range to the last epoch's index: 100 epochs end at 99.
  EXPECT_EQ(max, 99);
  // Puts the cursor far from epoch 50. The suffix picks the overload for epoch numbers, since
  // there is another for times.
  bar.SetCursorPos(0u);
  Paint();
  bar.RefreshEpoch(50);
  const CRect item = Update();
  ASSERT_FALSE(item.IsRectEmpty());
  // The window shows 960 epochs in at most 450 pixels, less than half a pixel for one, so the
  // rectangle is little more than its margins.
  EXPECT_LT(item.Width(), 6);
  info->SetPapType(0);
  // Kept as a list because the same changes are made again later, when the bar shows another
  // store.
  const std::vector<std::pair<const char*, std::function<void(CHypInfo&)>>> setters = {
      {"stage", [](CHypInfo& s) { s.SetHypStgAt(50u, 3); }},
      {"second stage", [](CHypInfo& s) { s.SetHypStg1At(50u, 3); }},
      {"SpO2", [](CHypInfo& s) { s.SetSao2At(50u, 90, 95); }},
      {"body position", [](CHypInfo& s) { s.SetBodyPosAt(50u, 4); }},
      {"PAP", [](CHypInfo& s) { s.SetPapAt(50u, 7.5F); }},
      {"PAP pair", [](CHypInfo& s) { s.SetPapAt(50u, 7.5F, 9.0F); }},
  };
  for (const auto& setter : setters) {
    // Clears the previous setter's rectangle; without it a setter that invalidates nothing would
    // still pass.
    Paint();
    setter.second(*info);
    EXPECT_EQ(Update(), item) << setter.first;
  }
  // What the bar does not draw leaves it alone.
  Paint();
  // The SpO2 text, the extra value and the epoch's real time are stored without invalidating
  // anything.
  info->SetSao2SecAt(50u, "Abfall");
  info->SetValueAt(0, 0, 50u, 1);
  info->SetEpochRealTime(50, info->GetStartTime());
  EXPECT_TRUE(Update().IsRectEmpty());

  // A new epoch widens the data range.
  info->SetHypStgAt(140u, 2);
  // A range widened by a setter ends one past the new epoch, 141 for epoch 140, unlike the range
  // that activation sets.
  bar.GetXDataRange(min, max, step);
  EXPECT_EQ(max, 141);
  EXPECT_EQ(step, 1);

  // A store the bar no longer shows does not repaint it.
  std::unique_ptr<CHypInfo> other = Store(10);
  // Activating the second store has to end the bar's link with the first: its setters no longer
  // invalidate, and its epoch 200 does not widen the range, which stays at 9 for ten epochs.
  bar.ActivateHypInfo(other.get());
  for (const auto& setter : setters) {
    Paint();
    setter.second(*info);
    EXPECT_TRUE(Update().IsRectEmpty()) << setter.first;
  }
  info->SetHypStgAt(200u, 2);
  bar.GetXDataRange(min, max, step);
  EXPECT_EQ(max, 9);
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The cursor and the window lengths

TEST_F(HypBar, TheViewPagesWithTheCursor) {
  // The cases run in order on one bar, each starting from the view the last one left. The store
  // has no staged epoch, so the cursor stays where it is put instead of settling on a neighbour.
  Make();
  std::unique_ptr<CHypInfo> info = Store(0);
  bar.ActivateHypInfo(info.get());
  struct Case {
    int index;
    UINT epoch;
    double from, to;
    UINT cursor;
  };
  // Length indexes 0, 3 and 5 show 120, 960 and 1920 epochs. Epoch 960 still counts as inside 0 to
  // 960; 961 turns the page. For epoch 2000 the 1920-epoch view starts at 960, so that it ends at
  // 2880, a full day. Epoch 2881 is brought back to 2880.
  const Case cases[] = {
      {3, 960, 0, 960, 960},     {3, 961, 960, 1920, 961},   {3, 2000, 1920, 2880, 2000},
      {5, 2000, 960, 2880, 2000}, {3, 2881, 1920, 2880, 2880}, {0, 5, 0, 120, 5},
  };
  for (const Case& c : cases) {
    bar.SetWndLenIx(c.index);
    bar.SetCursorPos(c.epoch);
    double from = 0, to = 0;
    bar.GetDisplayRange(from, to);
    EXPECT_EQ(from, c.from) << c.index << " " << c.epoch;
    EXPECT_EQ(to, c.to) << c.index << " " << c.epoch;
    EXPECT_EQ(bar.GetCursorEpoch(), c.cursor) << c.index << " " << c.epoch;
    EXPECT_TRUE(bar.IsCursorVisible());
  }
  EXPECT_EQ(g_asserts, 0);
  g_asserts = 0;
  // One past the tolerated 2881: this position is reported and the cursor stays at 5.
  bar.SetCursorPos(2882u);
  EXPECT_EQ(g_asserts, 1);
  EXPECT_EQ(bar.GetCursorEpoch(), 5u);

  // A time in the year 1000 stands for no cursor and hides it; a real time shows it again.
  bar.SetCursorPos(CSDateTime(1000, 1, 1, 0, 0, 0, 0));
  EXPECT_FALSE(bar.IsCursorVisible());
  // Five minutes after the start are 300 seconds, which is epoch 10.
  bar.SetCursorPos(CSDateTime(2026, 3, 4, 22, 5, 0, 0));
  EXPECT_TRUE(bar.IsCursorVisible());
  EXPECT_EQ(bar.GetCursorEpoch(), 10u);
}

// Only epochs 10, 20 and 40 are staged, with real indexes 0, 1 and 2. Setting the cursor or
// releasing the mouse moves it to the nearest of them within the view; with none in view it stays
// put.
TEST_F(HypBar, TheCursorSettlesOnTheNearestStagedEpochInView) {
  Make();
  auto info = std::make_unique<CHypInfo>(CSDateTime(2026, 3, 4, 22, 0, 0, 0), CSDateTime(2026, 3, 4, 22, 0, 0, 0),
                                         30.0F, 256.0F, 2);
  info->SetHypStgAt(10u, 2);
  info->SetHypStgAt(20u, 5);
  info->SetHypStgAt(40u, 2);
  bar.ActivateHypInfo(info.get());
  // The cursor epoch unstaged: no real index.
  EXPECT_EQ(bar.GetCursorRPos(), 0xFFFFFFFFu);
  // A tie goes to the later epoch: 15 lies midway between 10 and 20 and settles on 20, and 30
  // settles on 40. Positions before the first or after the last staged epoch take that one.
  const std::pair<UINT, UINT> settled[] = {{15, 20}, {14, 10}, {16, 20}, {3, 10}, {700, 40}, {30, 40}, {20, 20}};
  for (const auto& s : settled) {
    bar.SetCursorPos(s.first);
    EXPECT_EQ(bar.GetCursorEpoch(), s.second) << s.first;
  }
  // The last pair left the cursor on epoch 20, the second staged one, 20 times 30 seconds after
  // 22:00.
  EXPECT_EQ(bar.GetCursorRPos(), 1u);
  EXPECT_EQ(bar.GetCursorRTime(), CSDateTime(2026, 3, 4, 22, 10, 0, 0));
  bar.SetCursorRPos(0);
  EXPECT_EQ(bar.GetCursorEpoch(), 10u);

  // A release settles the dragged cursor too.
  const int y = 50;
  // Searching for the pixel keeps the test independent of the plot's margins. The first one at or
  // past 27 is still short of 30, where the nearest staged epoch would change from 20 to 40.
  int px = 0;
  while (bar.ClientToXValue(px) < 27) ++px;
  // While the button is down the bar holds the mouse capture and the cursor follows the pointer
  // unsettled.
  uitest::MouseDown(bar.m_hWnd, CPoint(px, y));
  EXPECT_EQ(CWnd::GetCapture(), &bar);
  EXPECT_GE(bar.GetCursor(), 27);
  uitest::MouseUp(bar.m_hWnd, CPoint(px, y));
  EXPECT_EQ(bar.GetCursorEpoch(), 20u);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // Without a staged epoch in view the cursor stays where it is asked, or where the drag put it.
  bar.SetXRange(1920, 2880);
  bar.SetCursorPos(2000u);
  EXPECT_EQ(bar.GetCursorEpoch(), 2000u);
  double from = 0, to = 0;
  bar.GetDisplayRange(from, to);
  EXPECT_EQ(from, 1920);
  px = 0;
  while (bar.ClientToXValue(px) < 2300) ++px;
  // The data range ends at epoch 40: one reaching beyond lets the mouse reach the view.
  bar.SetXDataRange(0, 2880, 1);
  uitest::MouseDown(bar.m_hWnd, CPoint(px, y));
  // The move by one pixel makes it a drag; the cursor must end at the value of the new pixel.
  uitest::MouseMove(bar.m_hWnd, CPoint(px + 1, y), MK_LBUTTON);
  uitest::MouseUp(bar.m_hWnd, CPoint(px + 1, y));
  EXPECT_EQ(bar.GetCursor(), bar.ClientToXValue(px + 1));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(g_asserts, 0);
}

// There are seven lengths, indexes 0 to 6, and stepping past either end goes round to the other.
// Without a store the index stays at its initial 3.
TEST_F(HypBar, WindowLengthsStepRoundAndFollowADisplayRange) {
  Make();
  // Without a store nothing changes.
  bar.SetWndLenIx(5);
  EXPECT_EQ(bar.GetWndLenIx(), 3);
  std::unique_ptr<CHypInfo> info = Store(50);
  bar.ActivateHypInfo(info.get());
  bar.SetWndLenIx(6);
  bar.MoveNextWndLen();
  EXPECT_EQ(bar.GetWndLenIx(), 0);
  bar.MovePrevWndLen();
  EXPECT_EQ(bar.GetWndLenIx(), 6);
  // 480 epochs are four hours, the length with index 2, so the index follows the range.
  bar.SetDisplayRange(0, 480);
  EXPECT_EQ(bar.GetWndLenIx(), 2);
  double from = 0, to = 0;
  bar.GetDisplayRange(from, to);
  EXPECT_EQ(to - from, 480);
  // 600 epochs match no length; the index falls back to 0, although index 0 itself means 120
  // epochs.
  bar.SetDisplayRange(0, 600);
  EXPECT_EQ(bar.GetWndLenIx(), 0);
  EXPECT_EQ(g_asserts, 0);
  // Indexes outside 0 to 6 are reported and change nothing.
  plottest::ExpectReported({{"index 7", [&] { bar.SetWndLenIx(7); }}, {"index -1", [&] { bar.SetWndLenIx(-1); }}});
  EXPECT_EQ(bar.GetWndLenIx(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Ticks and labels

TEST_F(HypBar, TicksStandAtClockTimesOrCountFromTheViewsStart) {
  Make();
  // Epoch 0 starts at 22:59:55, within a quarter epoch of 23:00.
  const CSDateTime start(2026, 3, 4, 22, 59, 55, 0);
  std::unique_ptr<CHypInfo> info = Store(200, start);
  bar.ActivateHypInfo(info.get());
  bar.SetWndLenIx(0);
  std::vector<double> ticks;
  double x = 0;
  // The tick position goes in and comes out through x, and each call continues from it. In the
  // one-hour view ticks are 30 epochs, a quarter of an hour, apart.
  for (BOOL more = bar.GetNextXTick(0, 120, x); more; more = bar.GetNextXTick(0, 120, x)) {
    ticks.push_back(x);
    x += 1;  // the caller's x step
  }
  // The caller's advance of one x step is taken back.
  EXPECT_EQ(ticks, (std::vector<double>{0, 30, 60, 90}));
  // The label is rounded like the tick: the epoch starts at 22:59:55 and reads 23:00.
  EXPECT_STREQ(bar.FormatXValue(0), "23:00");
  EXPECT_STREQ(bar.FormatXValue(30), "23:15");
  // The labels are drawn under the ticks.
  std::vector<std::string> labels;
  // Held in a variable because Texts returns pointers into these records.
  const std::vector<DrawRecord> painted = Painted();
  for (const DrawRecord* t : plottest::Texts(painted)) labels.push_back(t->text);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "23:00"), labels.end());

  // Epochs 15 or 45 seconds past a minute: no epoch qualifies, one tick at the left edge.
  std::unique_ptr<CHypInfo> off = Store(200, CSDateTime(2026, 3, 4, 22, 0, 15, 0));
  bar.ActivateHypInfo(off.get());
  x = 10;
  EXPECT_TRUE(bar.GetNextXTick(10, 130, x));
  EXPECT_EQ(x, 10);
  x += 1;
  EXPECT_FALSE(bar.GetNextXTick(10, 130, x));

  // Elapsed mode: from the view's first epoch, times from the reference; a day's hours wrap.
  CHypInfo elapsed(start - CSTimeSpan(24 * 3600.0), start, 30.0F, 256.0F, 2);
  for (UINT epoch = 0; epoch < 200; ++epoch) elapsed.SetHypStgAt(epoch, 2);
  bar.ActivateHypInfo(&elapsed);
  bar.SetRealTimeOn(FALSE);
  // The view starts at 7, which belongs to no round time, so ticks at 7 and 37 show that counting
  // starts at the view's edge.
  x = 7;
  EXPECT_TRUE(bar.GetNextXTick(7, 127, x));
  EXPECT_EQ(x, 7);
  x += 1;
  EXPECT_TRUE(bar.GetNextXTick(7, 127, x));
  EXPECT_EQ(x, 37);
  EXPECT_STREQ(bar.FormatXValue(120), "1:00");
  EXPECT_EQ(g_asserts, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The title block

class HypBarTitle : public HypBar {
 protected:
  struct Field {
    std::string text;
    int x;
    COLORREF color;
    bool operator==(const Field& o) const { return text == o.text && x == o.x && color == o.color; }
    // Lets a failed comparison print readable fields instead of raw bytes.
    friend void PrintTo(const Field& f, std::ostream* os) { *os << "\"" << f.text << "\" at " << f.x << " in " << f.color; }
  };
  // The title font: "Arial", 15 pixels.
  void SetUp() override {
    HypBar::SetUp();
    LOGFONT description{};
    description.lfHeight = 15;
    std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", "Arial");
    font.CreateFontIndirect(&description);
  }
  int TitleWidth(const CString& text) {
    CClientDC dc(&bar);
    CFont* previous = dc.SelectObject(&font);
    const int width = dc.GetTextExtent(text).cx;
    // The device context must not be left holding the font when it goes out of scope.
    dc.SelectObject(previous);
    return width;
  }
  std::string Fill(CString text, const CString& word) {
    // Adds at least one space, even when the text is already as wide as the word, and goes on
    // until the widths match.
    do {
      text += ' ';
    } while (TitleWidth(text) < TitleWidth(word));
    return std::string(text);
  }
  // The title block of the cursor epoch, and what it is drawn with.
  std::vector<Field> Title(platform::ui::FontSpec* font = nullptr) {
    // The title is drawn directly, not through a paint message, so the recorder catches this
    // drawing alone.
    uitest::DrawingRecorder recorder(bar.m_hWnd);
    bar.DisplayWindowTitle(FALSE);
    std::vector<Field> fields;
    for (const DrawRecord* r : plottest::Texts(recorder.Records())) {
      fields.push_back({r->text, r->points[0].x, r->state.textColor});
      // Overwritten for each text, so the caller gets the font of the last one.
      if (font) *font = r->font;
    }
    return fields;
  }
  // The fields expected for the values (time, epoch numbers, stage, position, SpO2, PAP, hypnogram).
  std::vector<Field> Expected(const char* mode, const char* time, const char* numbers, const char* stage,
                              const char* position, const char* sao2, const char* pap, const char* hyp) {
    // A field's place does not depend on the values shown. The third column collects the widest
    // texts, and a field starts where the template so far ends: the time begins after " E" even
    // when the mode reads " R". The PAP text is filled up to "999,999.9" but reserves just
    // "999,999".
    const char* words[][3] = {
        // text, filled up to, the template grows by
        {mode, nullptr, " E"},
        {time, "22:59:59", "22:59:59"},
        {" Epoche", nullptr, " Epoche"},
        {numbers, "9999:9999", "9999:9999"},
        {stage, " Unklass.", " Unklass."},
        {" Pos:", nullptr, " Pos:"},
        {position, "Unbekannt", "Unbekannt"},
        {"SpO2:", nullptr, "SpO2:"},
        {sao2, "000-100", "000-100"},
        {"PAP:", nullptr, "PAP:"},
        {pap, "999,999.9", "999,999"},
        {"H:", nullptr, "H:"},
        {hyp, nullptr, ""},
    };
    std::vector<Field> fields;
    CString line;
    for (size_t i = 0; i < std::size(words); ++i) {
      const std::string text = words[i][1] ? Fill(words[i][0], words[i][1]) : std::string(words[i][0]);
      // Labels red, values blue.
      const bool label = i == 0 || i == 2 || i == 5 || i == 7 || i == 9 || i == 11;
      // Measured before the template grows, so the first field stands at 0.
      fields.push_back({text, TitleWidth(line), label ? kHypBarWndRed : kBlue});
      line += words[i][2];
    }
    return fields;
  }

  CFont font;
};

TEST_F(HypBarTitle, TheReadOutOfTheCursorEpoch) {
  Make();
  const CSDateTime start(2026, 3, 4, 22, 0, 0, 0);
  // Four epochs, all awake by the pattern, so epoch 3 is the last staged one.
  std::unique_ptr<CHypInfo> info = Store(4, start);
  info->SetPapType(1);
  info->SetHypNum(2);
  info->SetSao2At(3u, 88, 97);
  info->SetBodyPosAt(3u, 1);
  info->SetPapAt(3u, 12.0F, 8.0F);
  bar.ActivateHypInfo(info.get());
  bar.SetCursorPos(3u);
  platform::ui::FontSpec titleFont;
  // Epoch 3 starts 90 seconds after 22:00 and is shown as number 4, counting from 1. The literal
  // with the umlaut is split because the c that follows would be read as part of the hexadecimal
  // escape.
  EXPECT_EQ(Title(&titleFont), Expected(" R", "22:01:30", "4:4", " Wach", "R\xFC" "cken.", " 88 - 97", "12.0\\8.0", "2"));
  EXPECT_EQ(titleFont.faceName, "Arial");
  platform::ui::FontSpec asked;
  {
    // A positive font height asks for the cell height, not the em size, so the em size to compare
    // with comes from drawing one letter in the same font.
    uitest::DrawingRecorder recorder(bar.m_hWnd);
    CClientDC dc(&bar);
    CFont* previous = dc.SelectObject(&font);
    dc.TextOut(0, 0, "x");
    dc.SelectObject(previous);
    asked = recorder.Records().back().font;
  }
  EXPECT_EQ(titleFont.emPixels, asked.emPixels);

  // An unstaged cursor epoch; the cursor put there directly.
  bar.DisplayCursor(4, 0);
  EXPECT_EQ(Title(), Expected(" R", "22:02:00", "5:4", " Unterbrechung", "", "N/A", "", "2"));

  // Elapsed mode: the time from the reference.
  bar.SetRealTimeOn(FALSE);
  // The reference equals the start here, so epoch 3 reads one and a half minutes.
  bar.DisplayCursor(3, 0);
  EXPECT_EQ(Title()[0].text, " E");
  EXPECT_EQ(Title()[1].text, Fill("00:01:30", "22:59:59"));
  bar.SetRealTimeOn(TRUE);

  // The SpO2 and PAP texts.
  struct Case {
    float min, max;
    UINT papType;
    float a, b;
    const char* sao2;
    const char* pap;
  };
  // Special floats mark values without a reading: -FLT_MAX an artefact, -FLT_MIN not available,
  // FLT_MAX nothing to show. One such value in a pair replaces the whole text. PAP type 0 shows a
  // single value, type 1 a pair.
  const Case cases[] = {
      {-FLT_MAX, 97, 1, 12, 8, "Artefakt", "12.0\\8.0"},
      {88, -FLT_MAX, 0, 12, 0, "Artefakt", "12.0"},
      {-FLT_MIN, 97, 0, -FLT_MAX, 0, "N/A", "Artefakt"},
      {88, -FLT_MIN, 1, 8, -FLT_MAX, "N/A", "Artefakt"},
      {FLT_MAX, FLT_MAX, 1, FLT_MAX, FLT_MAX, "", ""},
  };
  for (const Case& c : cases) {
    info->SetSao2At(3u, c.min, c.max);
    info->SetPapType(c.papType);
    if (c.papType == 0)
      info->SetPapAt(3u, c.a);
    else
      info->SetPapAt(3u, c.a, c.b);
    const std::vector<Field> fields = Title();
    // Stops before the fixed indexes below would reach past a shorter list; 8 is the SpO2 value
    // and 10 the PAP value.
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[8].text, Fill(c.sao2, "000-100")) << c.sao2;
    EXPECT_EQ(fields[10].text, Fill(c.pap, "999,999.9")) << c.pap;
  }
  EXPECT_EQ(g_asserts, 0);
  info->SetPapAt(3u, 5.0F, 4.0F);
  // Types other than 0 and 1 are reported when the title is drawn; the values are valid, so the
  // type alone causes it.
  info->SetPapType(2);
  plottest::ExpectReported({{"PAP type 2", [&] { Title(); }}});
}

// The second argument selects the names: 2 the standard stages, 1 those for neonates, where codes
// 0 to 5 and 9 read differently. Without an active store both functions return null.
TEST_F(HypBarTitle, StageAndPositionTexts) {
  Make();
  EXPECT_EQ(bar.FormatStage(2, 2), nullptr);
  EXPECT_EQ(bar.FormatBP(1), nullptr);
  std::unique_ptr<CHypInfo> info = Store(1);
  bar.ActivateHypInfo(info.get());
  const std::vector<std::string> standard = {"Wach", "Stufe1", "Stufe2", "Stufe3", "Stufe4", "REM", "Stad.M",
                                             "Unterbrechung", "Unterbrechung", "Stad.U"};
  const std::vector<std::string> neonate = {"StgAW", "StgQW", "StgQS", "StgIS", "Unterbrechung", "StgAS",
                                            "Stad.M", "Unterbrechung", "Unterbrechung", "StgU"};
  for (int code = 0; code < 10; ++code) {
    // Compared as text right after the call, since the result lies in a buffer that the next call
    // may overwrite.
    EXPECT_EQ(bar.FormatStage(code, 2), standard[code]) << code;
    EXPECT_EQ(bar.FormatStage(code, 1), neonate[code]) << code;
  }
  // Has to come before the next line: it leaves "Unterbrechung" in the buffer, which the unknown
  // scoring 7 then returns untouched.
  EXPECT_STREQ(bar.FormatStage(-1, 2), "Unterbrechung");
  EXPECT_STREQ(bar.FormatStage(3, 7), "Unterbrechung");  // the buffer unchanged
  const std::string back = std::string("R\xFC") + "cken.";
  // Points into the string above, which must live as long as the table. Codes 2 and 7 have no
  // text.
  const char* positions[] = {"Unbekannt", back.c_str(), "", "Rechts", "Links", "Bauchl.", "Aufr.", ""};
  for (int code = 0; code < 8; ++code) EXPECT_STREQ(bar.FormatBP(code), positions[code]) << code;
}

// ---------------------------------------------------------------------------------------------------------
// Painting and set-up

TEST_F(HypBar, APaintDrawsTheHypnogramOnlyWithAStagedEpochAndEndsTheWaitForPaint) {
  Make();
  // Without a store.
  EXPECT_EQ(bar.EvalHyp(0), -1);
  EXPECT_EQ(bar.GetCursorRTime(), CSDateTime(2000, 1, 1, 1, 1, 0, 0));
  // Without a store this is 0; the all-ones value belongs to a store whose cursor epoch is
  // unstaged.
  EXPECT_EQ(bar.GetCursorRPos(), 0u);
  EXPECT_STREQ(bar.FormatXValue(3), "");
  // Both start at 1, so a sum of 0 shows that the call wrote to them.
  float a = 1, b = 1;
  bar.EvalSao2(3, a, b);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(bar.EvalBodyPos(3), 0);
  EXPECT_EQ(bar.EvalRealIndex(3), -1);

  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  std::unique_ptr<CHypInfo> info = Store(0);
  bar.ActivateHypInfo(info.get());
  info->SetWaitForPaint(TRUE);
  std::vector<DrawRecord> painted = Painted();
  ASSERT_FALSE(painted.empty());
  CRect client;
  bar.GetClientRect(&client);
  // Whatever is drawn without a staged epoch fills the whole client area in the button face
  // colour.
  for (const DrawRecord& r : painted) {
    EXPECT_EQ(r.brush.color, face);
    EXPECT_EQ(CRect(r.rect), client);
  }
  EXPECT_TRUE(plottest::Texts(painted).empty());
  // The empty paint does not count as the awaited one, so the flag stays set.
  EXPECT_EQ(info->GetWaitForPaint(), TRUE);

  info->SetHypStgAt(0u, 2);
  painted = Painted();
  EXPECT_EQ(info->GetWaitForPaint(), FALSE);
  EXPECT_FALSE(plottest::Texts(painted).empty());
  EXPECT_FALSE(plottest::Lines(painted).empty());
  EXPECT_EQ(g_asserts, 0);
}

// Counts layout requests and passes them on, so the frame still behaves as usual.
class CountingFrame : public CFrameWnd {
 public:
  void RecalcLayout(BOOL notify) override {
    ++layouts;
    CFrameWnd::RecalcLayout(notify);
  }
  int layouts = 0;
};

TEST_F(HypBar, CreationSetsTheToolbarLookAndRecolouringLaysOutTheFrame) {
  // Made with new and not deleted here, because a CFrameWnd frees itself when its window is
  // destroyed.
  auto* frame = new CountingFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Befundung", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 200)));
  TestHypBar framed;
  ASSERT_TRUE(framed.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 450, 90), frame, 0));
  EXPECT_EQ(framed.GetStyle(), 0x1Fu);
  EXPECT_FALSE(framed.IsAutoModeOn());
  EXPECT_FALSE(framed.IsHScrollOn());
  EXPECT_EQ(framed.GetCurrentTool(), 1);
  EXPECT_FALSE(framed.IsShowRempOn());
  EXPECT_TRUE(framed.IsToolbarModeOn());
  EXPECT_EQ(framed.GetXTicksMode(), 1);
  EXPECT_EQ(framed.GetColorMode(), 1);
  EXPECT_EQ(framed.GetActiveInfo(), nullptr);
  EXPECT_EQ(framed.GetSecondHypo(), 0);
  EXPECT_EQ(framed.GetAmpCursorColor(), RGB(0, 255, 255));

  std::unique_ptr<CHypInfo> info = Store(100);
  framed.ActivateHypInfo(info.get());
  // Finishes pending painting and layout, so that what is counted and invalidated below comes from
  // the recolouring.
  framed.UpdateWindow();
  uitest::PumpMessages();
  framed.SetColorMode(0);
  // Cleared after SetColorMode, which leaves the single layout to ColorHypBarWnd.
  frame->layouts = 0;
  framed.ColorHypBarWnd();
  EXPECT_EQ(frame->layouts, 1);
  CRect update, client;
  framed.GetUpdateRect(&update);
  framed.GetClientRect(&client);
  EXPECT_EQ(update, client);
  // The bar is a local object inside the frame, so its window goes first, before the frame takes
  // its children down.
  framed.DestroyWindow();
  frame->DestroyWindow();
  EXPECT_EQ(g_asserts, 0);
}

// A night of 900 epochs in the 8-hour window, colour mode 1; the title band's text is the font's.
TEST_F(HypBar, PictureOfANight) {
  // The plot is compared with a stored picture, without the title band, whose look depends on the
  // installed font. 900 epochs fill seven and a half of the eight hours, so the empty end of the
  // view is covered too.
  Make();
  std::unique_ptr<CHypInfo> info = Store(900);
  bar.ActivateHypInfo(info.get());
  bar.SetWndLenIx(3);
  Painted();
  const uitest::WindowPicture whole = uitest::GrabWindow(bar.m_hWnd);
  const int top = static_cast<int>(bar.GetTitlePlacement());
  uitest::WindowPicture plot;
  plot.width = whole.width;
  plot.height = whole.height - top;
  // Pixels lie row by row, so leaving out the top rows means skipping top times width of them; the
  // height shrinks by the same rows.
  plot.pixels.assign(whole.pixels.begin() + static_cast<long>(top) * whole.width, whole.pixels.end());
  const uitest::PictureComparison compared =
      uitest::ComparePicture(plot, testsupport::SourcePath("workbench/tests/pictures/hypnogram_bar.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
