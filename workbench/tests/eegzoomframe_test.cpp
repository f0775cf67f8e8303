// The zoom frame over a test view that records every message the frame sends it and draws a known
// pattern into the memory contexts it is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/bitmaplimit.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/windowplace.h"
#include "testsupport/buildtree.h"
#include "workbench/reviewbars/eegzoombar.h"
#include "workbench/reviewbars/eegzoomframe.h"
#include "workbench/reviewbars/eegzoomwnd.h"

namespace {

// Sizes and rectangles as plain values, for comparisons and messages.
std::pair<int, int> Dim(const CSize& size) { return {size.cx, size.cy}; }
std::vector<int> Edges(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// One message the view received, with what its parameters pointed at when it arrived.
struct ViewMessage {
  // The parameters are kept as they came, but the pointers in them belong to the sender and may be
  // stale once the handler has returned. Tests read the copies below instead of following them.
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  CSize bitmap;             // DRAWPAGE, DRAWCHANNELS: the size of the bitmap in the context
  CSize size;               // RESIZED: the size pointed at
  EEGZOOMCHANNELS channels; // DRAWCHANNELS: the record pointed at
};

// The trace view's stand-in. EEG zoom: the bitmap gets a grid of 10-pixel squares whose colour tells
// their place; channel zoom: one coloured band per channel across the bitmap.
class ZoomView : public CWnd {
 public:
  // In order of arrival. Tests clear the list just before the step they examine, which also drops
  // what the creation of the frame sent.
  std::vector<ViewMessage> messages;
  std::vector<UINT> Kinds() const {
    std::vector<UINT> kinds;
    for (const ViewMessage& m : messages) kinds.push_back(m.message);
    return kinds;
  }
  int Count(UINT message) const {
    int n = 0;
    for (const ViewMessage& m : messages) n += m.message == message ? 1 : 0;
    return n;
  }
  // Searches from the newest message back and gives null if there is none. The result points into
  // the vector, so it must not be used after another message has been recorded or the list
  // cleared.
  const ViewMessage* Last(UINT message) const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }

 protected:
  LRESULT Record(UINT message, WPARAM wParam, LPARAM lParam) {
    ViewMessage m{message, wParam, lParam, CSize(0, 0), CSize(0, 0), {}};
    // Both drawing messages carry the memory context in wParam, and the bitmap selected into it
    // tells how large an area the frame wants drawn.
    if (message == WM_ZOOM_DRAWPAGE || message == WM_ZOOM_DRAWCHANNELS) {
      auto* dc = reinterpret_cast<CDC*>(wParam);
      // Zeroed first, so that a context without a bitmap is recorded as 0 x 0 and not with random
      // sizes.
      BITMAP bitmap{};
      if (CBitmap* current = dc->GetCurrentBitmap()) current->GetBitmap(&bitmap);
      m.bitmap = CSize(bitmap.bmWidth, bitmap.bmHeight);
      if (message == WM_ZOOM_DRAWCHANNELS) {
        std::memcpy(&m.channels, reinterpret_cast<const void*>(lParam), sizeof(m.channels));
        // Both ends of the range count: channels 2 to 7 are 6 channels.
        const int channels = static_cast<int>(m.channels.nLastChannel - m.channels.nFirstChannel + 1);
        // Only the middle third of each band is painted. With 6 channels in a height of 120, a
        // band is 20 high and its colour fills the 6 rows from 6 on. The colour formula stays
        // within 0 to 255 for up to 7 channels.
        const int band = bitmap.bmHeight / channels;
        for (int i = 0; i < channels; ++i)
          dc->FillSolidRect(0, i * band + band / 3, bitmap.bmWidth, band / 3, RGB(40 * i, 100, 200 - 30 * i));
      } else {
        // Red is the column and green the row of the square, so a single pixel of a copy tells
        // where it came from: bitmap position (245, 145) has the colour (24, 14, 77).
        for (int y = 0; y < bitmap.bmHeight; y += 10)
          for (int x = 0; x < bitmap.bmWidth; x += 10)
            dc->FillSolidRect(x, y, 10, 10, RGB((x / 10) % 256, (y / 10) % 256, 77));
      }
    }
    if (message == WM_ZOOM_RESIZED) m.size = *reinterpret_cast<const CSize*>(wParam);
    messages.push_back(m);
    return 0;
  }
  afx_msg LRESULT OnDrawPage(WPARAM w, LPARAM l) { return Record(WM_ZOOM_DRAWPAGE, w, l); }
  afx_msg LRESULT OnClosing(WPARAM w, LPARAM l) { return Record(WM_ZOOM_CLOSING, w, l); }
  afx_msg LRESULT OnResized(WPARAM w, LPARAM l) { return Record(WM_ZOOM_RESIZED, w, l); }
  afx_msg LRESULT OnClosed(WPARAM w, LPARAM l) { return Record(WM_ZOOM_CLOSED, w, l); }
  afx_msg LRESULT OnDrawChannels(WPARAM w, LPARAM l) { return Record(WM_ZOOM_DRAWCHANNELS, w, l); }
  afx_msg LRESULT OnRefresh(WPARAM w, LPARAM l) { return Record(WM_ZOOM_REFRESH, w, l); }
  DECLARE_MESSAGE_MAP()
};

// A message without an entry here would go to the default handling and never reach the record, so
// a new message from the frame needs both a handler and an entry.
BEGIN_MESSAGE_MAP(ZoomView, CWnd)
  ON_MESSAGE(WM_ZOOM_DRAWPAGE, OnDrawPage)
  ON_MESSAGE(WM_ZOOM_CLOSING, OnClosing)
  ON_MESSAGE(WM_ZOOM_RESIZED, OnResized)
  ON_MESSAGE(WM_ZOOM_CLOSED, OnClosed)
  ON_MESSAGE(WM_ZOOM_DRAWCHANNELS, OnDrawChannels)
  ON_MESSAGE(WM_ZOOM_REFRESH, OnRefresh)
END_MESSAGE_MAP()

class EEGZoomFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // A fixed screen keeps the frame's sizes and positions independent of the machine the tests
    // run on.
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(view.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
    labels.Add("Fp1-F3");
    labels.Add("F3-C3");
    labels.Add("C3-P3");
    labels.Add("P3-O1");
    labels.Add("Fp2-F4");
    labels.Add("F4-C4");
    // One flag per label; the two arrays are handed to the frame together.
    flags.SetSize(labels.GetSize());
  }
  void TearDown() override {
    // The frame deletes itself when its window is destroyed, so there is no delete here, and a
    // test that destroys it has to set the pointer to null. It goes before the view, because
    // closing still sends messages to the view.
    if (frame && ::IsWindow(frameWnd)) frame->DestroyWindow();
    view.DestroyWindow();
    uitest::PumpMessages();
    // Both settings outlive the frame and would carry over into the next test.
    platform::ui::SetBitmapPixelLimit(0);
    platform::ui::ResetSystemMetrics();
  }
  void MakeEEGZoom(UINT factor, int showBar = 1, CRect rcFrame = CRect(20, 20, 260, 220)) {
    CRect cursor(50, 40, 110, 90);
    frame = new CEEGZoomFrame(&view, rcFrame, cursor, traceArea, labels, flags, factor, showBar);
    // Kept apart from the frame, so that a test can ask whether the window still exists after the
    // frame object has deleted itself.
    frameWnd = frame->m_hWnd;
    uitest::PumpMessages();
  }
  // The default range has six channels, one for each label. The default rectangle is wider than
  // the 780 pixels of the trace area.
  void MakeChannelZoom(UINT factor, int showBar = 1, UINT first = 2, UINT last = 7,
                       CRect rcFrame = CRect(-6, 100, 806, 260)) {
    frame = new CEEGZoomFrame(&view, first, last, 5000, rcFrame, traceArea, labels, flags, factor, showBar);
    frameWnd = frame->m_hWnd;
    uitest::PumpMessages();
  }
  // The zoom window: the frame's child of that class.
  CEEGZoomWnd* ZoomWnd() const {
    for (HWND child = ::GetWindow(frameWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (auto* wnd = DYNAMIC_DOWNCAST(CEEGZoomWnd, CWnd::FromHandle(child))) return wnd;
    return nullptr;
  }
  CControlBar* Bar() const { return frame->GetControlBar(CEEGZoomBar::kTemplateId); }
  // Runs the framework's update of the bar and tells whether the button is enabled then.
  bool ButtonEnabled(UINT id) const {
    // The framework normally sends this when the application is idle, so the test sends it to have
    // the state of the buttons worked out now. TRUE also disables buttons that have no handler.
    Bar()->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    return ::IsWindowEnabled(::GetDlgItem(Bar()->m_hWnd, static_cast<int>(id))) != FALSE;
  }
  CRect Placement() const {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be set before the call.
    placement.length = sizeof(placement);
    ::GetWindowPlacement(frameWnd, &placement);
    return CRect(placement.rcNormalPosition);
  }
  CRect ZoomArea() const {
    CRect area;
    frame->GetClientRect(&area);
    // The bar lies at the top of the client area. While it is hidden its height is 0, and the zoom
    // window has the whole client area.
    area.top += static_cast<int>(frame->GetBarHeight());
    return area;
  }
  CString Title() const {
    CString title;
    frame->GetWindowText(title);
    return title;
  }

  ZoomView view;
  // The constructor is given the current value, so a test that needs another trace area has to set
  // it before it makes the frame.
  CRect traceArea{0, 0, 780, 560};
  CStringArray labels;
  CWordArray flags;
  CEEGZoomFrame* frame = nullptr;
  HWND frameWnd = nullptr;
};

TEST_F(EEGZoomFrameTest, EEGZoomDrawsTheAreaOnceAndCopiesItOnCursorMoves) {
  traceArea = CRect(0, 0, 300, 200);
  MakeEEGZoom(4);
  ASSERT_NE(frame->IsCreated(), 0);
  EXPECT_EQ(frame->GetIsChannelZoom(), 0);
  EXPECT_EQ(Title(), "EEG Zoom 4X");
  view.messages.clear();
  // Only marks the bitmap as out of date; the drawing message comes with OnUpdateWindow. The two
  // calls therefore give one message, with a bitmap of 300 x 4 by 200 x 4 pixels.
  frame->UpdateBitmap(traceArea);
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  ASSERT_EQ(view.Count(WM_ZOOM_DRAWPAGE), 1);
  const ViewMessage& draw = *view.Last(WM_ZOOM_DRAWPAGE);
  EXPECT_EQ(Dim(draw.bitmap), Dim(CSize(1200, 800)));
  EXPECT_EQ(draw.lParam, 4);

  CEEGZoomWnd* wnd = ZoomWnd();
  ASSERT_NE(wnd, nullptr);
  uitest::DrawingRecorder recorder(wnd->m_hWnd);
  // The cursor's corner (60, 35) times 4 gives (240, 140), the corner the source rectangle of the
  // copy must have. Its size has to be that of the visible zoom area.
  CRect cursor(60, 35, 120, 85);
  frame->UpdateCursor(cursor, labels, flags);
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  EXPECT_EQ(view.Count(WM_ZOOM_DRAWPAGE), 1) << "a cursor move draws nothing new";
  bool copied = false;
  for (const platform::ui::DrawRecord& r : recorder.Records())
    if (r.kind == platform::ui::DrawRecord::Kind::Blt && r.sourceRect.left == 240 && r.sourceRect.top == 140) {
      copied = true;
      EXPECT_EQ(r.sourceRect.right - r.sourceRect.left, ZoomArea().Width());
      EXPECT_EQ(r.sourceRect.bottom - r.sourceRect.top, ZoomArea().Height());
    }
  EXPECT_TRUE(copied) << "the window copies the bitmap from (cursor left x 4, cursor top x 4)";
  // What shows is the view's pattern at that place: the square of column 24, row 14.
  const uitest::WindowPicture picture = uitest::GrabWindow(wnd->m_hWnd);
  ASSERT_GT(picture.width, 20);
  // Window position (5, 5) shows bitmap position (245, 145), and in squares of 10 pixels that is
  // column 24, row 14.
  EXPECT_EQ(picture.At(5, 5), RGB(24, 14, 77));

  frame->UpdateBitmap(traceArea);
  // The old bitmap no longer counts as ready as soon as the trace area is reported as new, before
  // anything is drawn.
  EXPECT_EQ(ZoomWnd()->IsBitmapReady(), 0);
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  EXPECT_EQ(view.Count(WM_ZOOM_DRAWPAGE), 2) << "a new trace area is drawn again";
}

TEST_F(EEGZoomFrameTest, ResizingAndClosingTellTheView) {
  MakeEEGZoom(2);
  view.messages.clear();
  frame->MoveWindow(30, 30, 300, 250);
  // The index size() - 2 below would wrap round with fewer than two messages, so the test has to
  // stop here in that case.
  ASSERT_GE(view.messages.size(), 2u);
  const std::vector<UINT> kinds = view.Kinds();
  // Moving the window may send more than these messages. What is fixed is that the last two are a
  // refresh and then the new size with the factor.
  EXPECT_EQ(kinds[kinds.size() - 2], static_cast<UINT>(WM_ZOOM_REFRESH));
  EXPECT_EQ(kinds.back(), static_cast<UINT>(WM_ZOOM_RESIZED));
  EXPECT_EQ(Dim(view.messages.back().size), Dim(ZoomArea().Size()));
  EXPECT_EQ(view.messages.back().lParam, 2);

  frame->MoveWindow(30, 30, 300, 40);
  EXPECT_EQ(Placement().Height(), 100) << "a frame is never lower than 100 pixels";
  EXPECT_EQ(view.messages.back().message, static_cast<UINT>(WM_ZOOM_RESIZED));

  view.messages.clear();
  frame->DestroyWindow();  // the frame deletes itself (the sanitizer build sees a leak otherwise)
  // Without this TearDown would go on holding a pointer to a deleted object.
  frame = nullptr;
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_EQ(view.messages[0].message, static_cast<UINT>(WM_ZOOM_CLOSING));
  EXPECT_EQ(view.messages[0].wParam, 1u);
  EXPECT_EQ(view.messages[1].message, static_cast<UINT>(WM_ZOOM_CLOSED));
  EXPECT_FALSE(::IsWindow(frameWnd));
}

// Zoom steps from the bar's buttons, the system menu and the zoom window's pop-up menu.
struct ZoomStep {
  // "call", "sysmenu" or "popup"; anything else means a click on the bar's button.
  const char* how;
  int channelZoom;
  UINT start;
  // A menu command, except for steps through the bar, where it is the id of the button to click.
  UINT command;
  // Equal to start where the step would pass a limit.
  UINT expected;
  UINT message;  // what the view hears, 0 for nothing
};

class EEGZoomStepTest : public EEGZoomFrameTest, public testing::WithParamInterface<ZoomStep> {};

TEST_P(EEGZoomStepTest, StepsWithinTheLimits) {
  const ZoomStep& step = GetParam();
  if (step.channelZoom)
    MakeChannelZoom(step.start);
  else
    MakeEEGZoom(step.start);
  view.messages.clear();
  const std::string how = step.how;
  if (how == "call") {
    step.command == CEEGZoomFrame::kZoomIn ? frame->ZoomIn() : frame->ZoomOut();
  } else if (how == "sysmenu") {
    frame->SendMessage(WM_SYSCOMMAND, step.command, 0);
  } else if (how == "popup") {
    // The choice has to be set up before the right click, because the menu opens and is answered
    // while the click is handled.
    uitest::ChooseFromPopupMenu(step.command);
    uitest::Click(ZoomWnd()->m_hWnd, POINT{30, 30}, MK_RBUTTON);
    const auto menus = uitest::TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].size(), 3u);
    EXPECT_EQ(menus[0][0].id, CEEGZoomFrame::kZoomIn);
    EXPECT_EQ(menus[0][0].text, step.channelZoom ? "Kanalsensibilit\xe4t erh\xf6hen" : "Zoomfaktor erh\xf6hen");
    EXPECT_EQ(menus[0][2].id, CEEGZoomFrame::kDisplayBar);
    EXPECT_NE(menus[0][2].state & MF_CHECKED, 0u) << "checked while the bar shows";
  } else {  // the bar's button
    CWnd* button = Bar()->GetDlgItem(static_cast<int>(step.command));
    ASSERT_NE(button, nullptr);
    uitest::Click(button->m_hWnd, POINT{3, 3});
  }
  EXPECT_EQ(frame->GetZoomFactor(), step.expected);
  // At a limit the view must hear nothing at all, not even a refresh that would make it draw the
  // same picture again.
  if (step.message == 0) {
    EXPECT_TRUE(view.messages.empty());
  } else {
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages.back().message, step.message);
  }
  // A new factor in EEG zoom changes how much of the traces the window covers, so the view is told
  // the window's size and the factor. Channel zoom is expected to end with a refresh instead.
  if (step.message == WM_ZOOM_RESIZED) {
    EXPECT_EQ(view.messages.back().lParam, static_cast<LPARAM>(step.expected));
    EXPECT_EQ(Dim(view.messages.back().size), Dim(ZoomArea().Size()));
  }
  if (step.channelZoom && step.message != 0) {
    CString title;
    title.Format("Kanal Zoom %dX", step.expected);
    EXPECT_EQ(Title(), title);
  }
}

constexpr UINT kIn = CEEGZoomFrame::kZoomIn;
constexpr UINT kOut = CEEGZoomFrame::kZoomOut;
// EEG zoom goes through 2, 4, 6, 8 and channel zoom doubles from 1 to 64. Both ends of each range
// are tried in the direction that must have no effect.
INSTANTIATE_TEST_SUITE_P(
    Steps, EEGZoomStepTest,
    testing::Values(ZoomStep{"call", 0, 2, kIn, 4, WM_ZOOM_RESIZED}, ZoomStep{"call", 0, 4, kIn, 6, WM_ZOOM_RESIZED},
                    ZoomStep{"call", 0, 6, kIn, 8, WM_ZOOM_RESIZED}, ZoomStep{"call", 0, 8, kIn, 8, 0},
                    ZoomStep{"call", 0, 8, kOut, 6, WM_ZOOM_RESIZED}, ZoomStep{"call", 0, 2, kOut, 2, 0},
                    ZoomStep{"call", 1, 1, kOut, 1, 0}, ZoomStep{"call", 1, 1, kIn, 2, WM_ZOOM_REFRESH},
                    ZoomStep{"call", 1, 2, kIn, 4, WM_ZOOM_REFRESH}, ZoomStep{"call", 1, 4, kIn, 8, WM_ZOOM_REFRESH},
                    ZoomStep{"call", 1, 8, kIn, 16, WM_ZOOM_REFRESH}, ZoomStep{"call", 1, 16, kIn, 32, WM_ZOOM_REFRESH},
                    ZoomStep{"call", 1, 32, kIn, 64, WM_ZOOM_REFRESH}, ZoomStep{"call", 1, 64, kIn, 64, 0},
                    ZoomStep{"call", 1, 64, kOut, 32, WM_ZOOM_REFRESH},
                    ZoomStep{"sysmenu", 0, 2, kIn, 4, WM_ZOOM_RESIZED}, ZoomStep{"sysmenu", 1, 8, kOut, 4, WM_ZOOM_REFRESH},
                    ZoomStep{"popup", 0, 6, kOut, 4, WM_ZOOM_RESIZED}, ZoomStep{"popup", 1, 2, kIn, 4, WM_ZOOM_REFRESH},
                    ZoomStep{"bar", 0, 4, CEEGZoomBar::kZoomInButton, 6, WM_ZOOM_RESIZED},
                    ZoomStep{"bar", 1, 4, CEEGZoomBar::kZoomOutButton, 2, WM_ZOOM_REFRESH}),
    [](const testing::TestParamInfo<ZoomStep>& info) {
      // The names have to be unique and may hold only letters, digits and underscores; the first
      // step becomes call_EEG2_In. The bar's buttons have ids of their own, so both ids for
      // zooming in are compared.
      const ZoomStep& s = info.param;
      const bool in = s.command == kIn || s.command == CEEGZoomBar::kZoomInButton;
      return std::string(s.how) + (s.channelZoom ? "_Channel" : "_EEG") + std::to_string(s.start) + (in ? "_In" : "_Out");
    });

TEST_F(EEGZoomFrameTest, BarButtonsFollowTheFactorLimits) {
  struct Case {
    int channelZoom;
    UINT factor;
    bool zoomIn;
    bool zoomOut;
  } cases[] = {{0, 2, true, false}, {0, 6, true, true}, {0, 8, false, true},
               {1, 1, true, false}, {1, 16, true, true}, {1, 64, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.channelZoom ? "channel zoom " : "EEG zoom ") << c.factor);
    // Each case has a frame of its own, which is destroyed at the end of the round before the next
    // one replaces the pointer.
    c.channelZoom ? MakeChannelZoom(c.factor) : MakeEEGZoom(c.factor);
    EXPECT_EQ(ButtonEnabled(CEEGZoomBar::kZoomInButton), c.zoomIn);
    EXPECT_EQ(ButtonEnabled(CEEGZoomBar::kZoomOutButton), c.zoomOut);
    frame->DestroyWindow();
    frame = nullptr;
  }
}

TEST_F(EEGZoomFrameTest, BarToggleMovesTheBottomAndTheMenuCheck) {
  MakeEEGZoom(2, 1, CRect(20, 20, 320, 320));
  const UINT barHeight = frame->GetBarHeight();
  // With a height of 0 the later comparisons could not tell a shown bar from a hidden one.
  ASSERT_GT(barHeight, 0u);
  HMENU menu = ::GetSystemMenu(frameWnd, FALSE);
  EXPECT_NE(::GetMenuState(menu, CEEGZoomFrame::kDisplayBar, MF_BYCOMMAND) & MF_CHECKED, 0u);
  const int bottom = Placement().bottom;
  view.messages.clear();
  // Hidden through the system menu here and shown again by a direct call further down, so both
  // ways to the toggle are used.
  frame->SendMessage(WM_SYSCOMMAND, CEEGZoomFrame::kDisplayBar, 0);
  EXPECT_EQ(frame->GetBarHeight(), 0u);
  EXPECT_FALSE(Bar()->IsWindowVisible());
  EXPECT_EQ(::GetMenuState(menu, CEEGZoomFrame::kDisplayBar, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(view.messages.back().message, static_cast<UINT>(WM_ZOOM_REFRESH));
  EXPECT_EQ(ZoomArea().top, 0);
  frame->DisplayBar();
  EXPECT_EQ(frame->GetBarHeight(), barHeight);
  EXPECT_NE(::GetMenuState(menu, CEEGZoomFrame::kDisplayBar, MF_BYCOMMAND) & MF_CHECKED, 0u);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // The bottom was read before the bar was hidden, so this checks the sum of both moves and not a
  // return to the old place. With a caption of 20 and a bar of 30 the frame would end 2 * 20 - 30
  // = 10 pixels lower.
  EXPECT_EQ(Placement().bottom, bottom + 2 * caption - static_cast<int>(barHeight));
  // The zoom window fills the frame below the bar.
  CRect wnd;
  ZoomWnd()->GetWindowRect(&wnd);
  frame->ScreenToClient(&wnd);
  EXPECT_EQ(wnd.top, static_cast<int>(barHeight));
}

TEST_F(EEGZoomFrameTest, FrameWithoutBarStartsHidden) {
  MakeEEGZoom(2, 0);
  EXPECT_EQ(frame->GetBarHeight(), 0u);
  // The bar must exist even when the frame starts without it, since it is only hidden and the
  // toggle can show it later.
  EXPECT_FALSE(Bar()->IsWindowVisible());
  EXPECT_EQ(::GetMenuState(::GetSystemMenu(frameWnd, FALSE), CEEGZoomFrame::kDisplayBar, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(EEGZoomFrameTest, ChannelZoomSendsTheChannelRecord) {
  MakeChannelZoom(4);
  ASSERT_NE(frame->IsCreated(), 0);
  EXPECT_EQ(Title(), "Kanal Zoom 4X");
  view.messages.clear();
  frame->UpdateBitmap(traceArea);
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  const ViewMessage* draw = view.Last(WM_ZOOM_DRAWCHANNELS);
  ASSERT_NE(draw, nullptr);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(draw->channels.nZoom, 4u);
  EXPECT_EQ(draw->channels.nFirstChannel, 2u);
  EXPECT_EQ(draw->channels.nLastChannel, 7u);
  EXPECT_EQ(draw->channels.nHeight, ZoomArea().Height());
  // 5000 is the position given to the constructor; the centre lies half a client width to its
  // right.
  EXPECT_EQ(draw->channels.nCenter, 5000 + client.Width() / 2);
  // Unlike in EEG zoom the factor does not enlarge the bitmap: it is as wide as the trace area and
  // as high as the visible zoom area. The factor reaches the view in nZoom.
  EXPECT_EQ(Dim(draw->bitmap), Dim(CSize(traceArea.Width(), ZoomArea().Height())));

  // No channel: nothing new is drawn, and the window still answers that it is up to date.
  frame->UpdateChannelCursor(CEEGZoomWnd::kNoChannel, CEEGZoomWnd::kNoChannel, 0, labels, flags);
  // Also ends the use of draw, which points into this list.
  view.messages.clear();
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  EXPECT_EQ(view.Count(WM_ZOOM_DRAWCHANNELS), 0);
  // A new channel range needs a new drawing, whereas a cursor move in EEG zoom only copies another
  // part of the bitmap.
  frame->UpdateChannelCursor(3, 5, 100, labels, flags);
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  EXPECT_EQ(view.Last(WM_ZOOM_DRAWCHANNELS)->channels.nFirstChannel, 3u);
}

// The frame spans the trace area's width of 780 with 6 pixels more on each side, from -6 to 786,
// wherever it is dragged. Vertically it has to stay within 0 to 560: a frame 160 high that is
// dropped at 500 would end at 660 and is put back to 400.
TEST_F(EEGZoomFrameTest, ChannelZoomFrameStaysOnTheTraceArea) {
  MakeChannelZoom(2);
  const int height = Placement().Height();
  struct Drag {
    const char* what;
    int x, y;
    CRect expected;
  } drags[] = {{"to the left", -80, 150, CRect(-6, 150, 786, 150 + height)},
               {"above the top", 0, -40, CRect(-6, 0, 786, height)},
               {"below the bottom", -6, 500, CRect(-6, 560 - height, 786, 560)}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.what);
    // Read again for each drag, since the one before has moved the frame.
    const CRect now = Placement();
    frame->MoveWindow(d.x, d.y, now.Width(), now.Height());
    EXPECT_EQ(Edges(Placement()), Edges(d.expected));
  }
}

// In the last case the first label is flagged and stands at 4, less one pixel: 3. The second would
// be centred at 4 + 2 - 7 = -1 and is pushed a row down to 3, where the first one is, so it goes
// on to 7. The third, flagged, would stand at 12 and follows to 16.
TEST(EEGZoomLabels, RowsOfTheLabels) {
  struct Case {
    const char* what;
    std::vector<WORD> flags;
    int height, textHeight;
    std::vector<int> rows;
  } cases[] = {
      // Row 40, centred: 40/2 - 16/2 = 12; the first label stands one pixel higher.
      {"centred", {0, 0, 0}, 120, 16, {11, 52, 92}},
      // A flagged label stands at the bottom of its row and pushes the next one a row down.
      {"flagged", {0, 1, 0}, 120, 16, {11, 80, 132}},
      // Rows of 4 with a text of 14: the second label lands where the first did; it and the third move
      // down by a row.
      {"kept apart", {1, 0, 1}, 12, 14, {3, 7, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWordArray flags;
    for (WORD f : c.flags) flags.Add(f);
    EXPECT_EQ(CEEGZoomWnd::LabelRows(static_cast<int>(flags.GetSize()), flags, c.height, c.textHeight), c.rows);
  }
}

TEST_F(EEGZoomFrameTest, LabelFontIsSizedForTwelveRowsAndCapped) {
  struct Case {
    int menuButton;
    // 0 stands for the uncapped size, a twelfth of the client height, which is known only once the
    // frame exists.
    int expected;  // character height
  } cases[] = {{40, 0}, {16, 12}};
  for (const Case& c : cases) {
    // Set before the frame is made, so that the frame is built and drawn with the same metric.
    platform::ui::SetSystemMetric(SM_CYMENUSIZE, c.menuButton);
    MakeChannelZoom(2, 1, 2, 7, CRect(-6, 100, 806, 400));
    CRect client;
    frame->GetClientRect(&client);
    const int expected = c.expected ? c.expected : client.Height() / 12;
    // Makes sure the case lies on the intended side of the cap of three quarters of the menu
    // button. For 40 the cap is 30, and a twelfth of a frame 300 high stays below it; for 16 the
    // cap is 12, the size expected.
    ASSERT_LT(expected, static_cast<int>(0.75 * c.menuButton) + (c.expected ? 1 : 0));
    frame->UpdateChannelCursor(2, 7, 0, labels, flags);
    uitest::DrawingRecorder recorder(ZoomWnd()->m_hWnd);
    frame->OnUpdateWindow();
    std::vector<std::string> texts;
    for (const platform::ui::DrawRecord& r : recorder.Records()) {
      if (r.kind != platform::ui::DrawRecord::Kind::Text) continue;
      texts.push_back(r.text);
      EXPECT_EQ(r.font.emPixels, expected);
      EXPECT_EQ(r.font.faceName, "Arial");
      EXPECT_EQ(r.font.weight, FW_SEMIBOLD);
      EXPECT_EQ(r.state.textColor, GetSysColor(COLOR_ACTIVECAPTION));
    }
    // One text for each channel from the top down, and nothing else written as text.
    EXPECT_EQ(texts, (std::vector<std::string>{"Fp1-F3", "F3-C3", "C3-P3", "P3-O1", "Fp2-F4", "F4-C4"}));
    frame->DestroyWindow();
    frame = nullptr;
  }
}

TEST_F(EEGZoomFrameTest, BitmapTooLargeShowsWhyAndFails) {
  traceArea = CRect(0, 0, 100, 80);
  MakeEEGZoom(8);
  // At factor 8 the bitmap needs 100 * 80 * 64 = 512000 pixels, and the limit is one pixel less.
  // It is set after the frame has been made, so only the update below meets it.
  platform::ui::SetBitmapPixelLimit(static_cast<size_t>(traceArea.Width()) * traceArea.Height() * 64 - 1);
  frame->UpdateBitmap(traceArea);
  uitest::DrawingRecorder recorder(ZoomWnd()->m_hWnd);
  view.messages.clear();
  EXPECT_EQ(frame->OnUpdateWindow(), 0);
  // The view must not be asked to draw when there is no bitmap to draw into.
  EXPECT_EQ(view.Count(WM_ZOOM_DRAWPAGE), 0);
  std::vector<const platform::ui::DrawRecord*> texts;
  for (const platform::ui::DrawRecord& r : recorder.Records())
    if (r.kind == platform::ui::DrawRecord::Kind::Text) texts.push_back(&r);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text, "Kein Speicher f\xfcr Zoom 8X");
  EXPECT_EQ(texts[1]->text, "(Ansicht verkleinern, ");
  EXPECT_EQ(texts[2]->text, "um diesen Zoomfaktor zu verwenden)");
  // Three lines one text height apart, all starting where the first one is centred.
  const POINT first = texts[0]->points[0], second = texts[1]->points[0], third = texts[2]->points[0];
  EXPECT_EQ(first.x, second.x);
  EXPECT_EQ(first.x, third.x);
  EXPECT_GT(second.y - first.y, 0);
  EXPECT_EQ(third.y - second.y, second.y - first.y);
  // The third line starts at half the height, so the block of three stands above the middle and
  // not around it.
  EXPECT_EQ(third.y, ZoomArea().Height() / 2);
  EXPECT_EQ(Title(), "EEG Zoom 8X");
  // With the memory back, the next update draws.
  platform::ui::SetBitmapPixelLimit(0);
  // No UpdateBitmap comes in between: a failed update has to leave the bitmap marked as missing,
  // so that the next one tries again by itself.
  EXPECT_EQ(frame->OnUpdateWindow(), 1);
  EXPECT_EQ(view.Count(WM_ZOOM_DRAWPAGE), 1);
}

TEST_F(EEGZoomFrameTest, Pictures) {
  struct Case {
    const char* picture;
    bool noMemory;
  } cases[] = {{"channelzoom_6.png", false}, {"eegzoom_nomemory.png", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    if (c.noMemory) {
      traceArea = CRect(0, 0, 200, 100);
      MakeEEGZoom(4, 1, CRect(10, 10, 330, 170));
      // Factor 4 needs 200 * 100 * 16 = 320000 pixels, far more than this limit, so the window
      // shows its message instead of traces.
      platform::ui::SetBitmapPixelLimit(1000);
      frame->UpdateBitmap(traceArea);
    } else {
      traceArea = CRect(0, 0, 300, 400);
      MakeChannelZoom(2, 1, 1, 6, CRect(-6, 20, 306, 250));
      frame->UpdateBitmap(traceArea);
      frame->UpdateChannelCursor(1, 6, 0, labels, flags);
    }
    frame->OnUpdateWindow();
    // Lifted before the window is grabbed, so that the limit bears on the frame's own update
    // alone.
    platform::ui::SetBitmapPixelLimit(0);
    const std::string reference = testsupport::SourcePath(std::string("workbench/tests/pictures/") + c.picture);
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(ZoomWnd()->m_hWnd), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    frame->DestroyWindow();
    frame = nullptr;
  }
}

}  // namespace
