// The trace tools' drag loop and read-out, driven as the reader drives them: presses, moves, keys and
// releases on the trace view's window, queued before the view takes the press so that the drag loop takes
// them. A tool of the tests records what the base hands it at every Show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "traceviewtest.h"
#include "tracescope/shell/displaybarwnd.h"

static void PrintTo(const CRect& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

namespace {

using traceviewtest::ProbeView;

// What the drag looked like at one Show.
struct DragSeen {
  BOOL show;
  CPoint current;
  int row;
  bool readOut;
  bool readOutVisible;
  int statusLevels;
};

struct DragLog {
  std::vector<DragSeen> shows;
  std::vector<BOOL> ends;
  std::vector<CPoint> doubleClicks;
  int pageChanges = 0;
};

class DragTool : public CTraceTool {
 public:
  explicit DragTool(DragLog& log, CMainFrame* main) : m_log(log), m_main(main) {}
  void Show(BOOL bShow) override {
    m_log.shows.push_back({bShow, m_ptCurrent, m_nRow, m_pReadOut != nullptr,
                           m_pReadOut && m_pReadOut->IsWindowVisible(),
                           m_main ? m_main->GetStatusLevelCount() : 0});
    if (stealCaptureAt > 0 && static_cast<int>(m_log.shows.size()) == stealCaptureAt) m_main->SetCapture();
    CTraceTool::Show(bShow);
  }
  void OnEndDrag(BOOL bCompleted) override { m_log.ends.push_back(bCompleted); }
  BOOL OnDoubleClick(int x, int y) override {
    m_log.doubleClicks.emplace_back(x, y);
    return CTraceTool::OnDoubleClick(x, y);
  }
  void OnPageChanged() override {
    ++m_log.pageChanges;
    CTraceTool::OnPageChanged();
  }
  using CTraceTool::m_bReadOutPlaced;
  using CTraceTool::m_nClicks;
  using CTraceTool::m_ptCurrent;
  using CTraceTool::m_rcReadOut;
  int stealCaptureAt = 0;

 private:
  DragLog& m_log;
  CMainFrame* m_main;
};

class TraceToolDrag : public traceviewtest::TraceViewTest {
 protected:
  // A recording of `records` records shown at 10 seconds per page on a page of 400 pixels.
  ProbeView* OpenPaged(LONG records) {
    MakeProgram();
    ProbeView* view = Open(records);
    if (!view) return nullptr;
    view->SetFocus();
    SecondsPerPage(view, 10, 400);
    Repaint(view);
    return view;
  }
  DragTool* Give(ProbeView* view, UINT command = 32898) {
    auto* tool = new DragTool(log, main);
    tool->Attach(view, command);
    view->SetToolRaw(tool);
    view->SetToolId(command);
    return tool;
  }
  HWND Wnd(ProbeView* view) const { return view->GetSafeHwnd(); }
  // The input goes into the queue first; the press then runs the drag loop, which takes the rest.
  void Drag(ProbeView* view, POINT from, const std::function<void()>& during, POINT to) {
    {
      uitest::QueuedInput queued;
      uitest::MouseMove(Wnd(view), from);
      uitest::MouseDown(Wnd(view), from);
      during();
      uitest::MouseUp(Wnd(view), to);
    }
    uitest::PumpMessages();
  }
  DragLog log;
};

TEST_F(TraceToolDrag, APressDragsUntilTheReleaseWithAStatusLevelAndAHiddenReadOut) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  DragTool* tool = Give(view);
  CRect page;
  view->GetPageRect(&page);
  const int levels = main->GetStatusLevelCount();
  Drag(
      view, POINT{50, 20},
      [&] {
        uitest::MouseMove(Wnd(view), POINT{page.right + 40, 30}, MK_LBUTTON);
        uitest::MouseDown(Wnd(view), POINT{60, 30}, MK_RBUTTON);
        uitest::MouseMove(Wnd(view), POINT{70, 25}, MK_LBUTTON);
      },
      POINT{70, 25});
  // Press, two moves (the right button dropped), release.
  ASSERT_EQ(log.shows.size(), 4u);
  EXPECT_EQ(log.shows[0].current, CPoint(50, 20));
  EXPECT_TRUE(log.shows[0].readOut);
  EXPECT_FALSE(log.shows[0].readOutVisible);  // shown by the base Show, after the tool's record
  EXPECT_EQ(log.shows[0].statusLevels, levels + 1);
  EXPECT_EQ(log.shows[1].current, CPoint(page.right - 1, 30));
  EXPECT_EQ(log.shows[2].current, CPoint(70, 25));
  EXPECT_TRUE(log.shows[2].readOutVisible);
  EXPECT_EQ(log.ends, std::vector<BOOL>{TRUE});
  // Any tool but the four that erase gets its marks shown once more at the release.
  EXPECT_TRUE(log.shows[3].show);
  EXPECT_EQ(tool->m_nClicks, 1);
  EXPECT_FALSE(tool->IsDragging());
  EXPECT_EQ(main->GetStatusLevelCount(), levels);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(view->GetWindow(GW_CHILD), nullptr);
}

TEST_F(TraceToolDrag, EscAndALostCaptureEndTheDragWithoutOnEndDrag) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  for (int lost = 0; lost < 2; ++lost) {
    SCOPED_TRACE(lost);
    log = DragLog();
    DragTool* tool = Give(view);
    if (lost) tool->stealCaptureAt = 2;
    const int levels = main->GetStatusLevelCount();
    Drag(
        view, POINT{50, 20},
        [&] {
          uitest::MouseMove(Wnd(view), POINT{80, 20}, MK_LBUTTON);
          if (!lost) uitest::KeyDown(Wnd(view), VK_ESCAPE);
          uitest::MouseMove(Wnd(view), POINT{90, 20}, MK_LBUTTON);
        },
        POINT{90, 20});
    if (lost && CWnd::GetCapture()) ReleaseCapture();
    // The press and the first move drew in the drag; what follows reaches the view.
    ASSERT_GE(log.shows.size(), 2u);
    EXPECT_TRUE(log.shows[1].readOut);
    for (size_t i = 2; i < log.shows.size(); ++i) EXPECT_FALSE(log.shows[i].readOut);
    EXPECT_TRUE(log.ends.empty());
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(main->GetStatusLevelCount(), levels);
    EXPECT_EQ(view->GetWindow(GW_CHILD), nullptr);
    view->SetTool(nullptr);
  }
}

TEST_F(TraceToolDrag, PageKeysScrollTheViewAndTheDragGoesOn) {
  ProbeView* view = OpenPaged(60);
  ASSERT_NE(view, nullptr);
  const int lastFirst = [&] {
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    uitest::PumpMessages();
    return view->GetFirstRecord();
  }();
  ASSERT_GT(lastFirst, 20);
  // From a page in the middle each key does what its scroll code does outside a drag.
  auto toMiddle = [&] {
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    uitest::PumpMessages();
    return view->GetFirstRecord();
  };
  const struct {
    UINT key;
    int code;
  } cases[] = {{VK_PRIOR, SB_PAGELEFT}, {VK_NEXT, SB_PAGERIGHT}, {VK_HOME, SB_LEFT},       {VK_END, SB_RIGHT},
               {VK_LEFT, SB_LINELEFT},  {VK_RIGHT, SB_LINERIGHT}, {'A', -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int middle = toMiddle();
    ASSERT_GT(middle, 0);
    if (c.code >= 0) view->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, 0), 0);
    uitest::PumpMessages();
    const int expected = view->GetFirstRecord();
    const double expectedPosition = SamplePosition(view);
    EXPECT_EQ(toMiddle(), middle);
    log = DragLog();
    Give(view);
    Drag(
        view, POINT{50, 20},
        [&] {
          uitest::KeyDown(Wnd(view), c.key);
          uitest::MouseMove(Wnd(view), POINT{60, 20}, MK_LBUTTON);
        },
        POINT{60, 20});
    EXPECT_EQ(view->GetFirstRecord(), expected);
    EXPECT_EQ(SamplePosition(view), expectedPosition);
    EXPECT_EQ(log.ends, std::vector<BOOL>{TRUE});  // the drag went on to the release
    view->SetTool(nullptr);
  }
  EXPECT_LT(lastFirst, 60);
  {
    toMiddle();
    const int before = view->GetFirstRecord();
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), 0);
    EXPECT_EQ(view->GetFirstRecord(), before - static_cast<int>(view->GetRecordsPerPage()));  // one page left
  }
}

TEST_F(TraceToolDrag, RefusedPresses) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  DragTool* tool = Give(view);
  // Another window holds the capture.
  main->SetCapture();
  EXPECT_FALSE(tool->OnLButtonDown(50, 20, FALSE));
  ReleaseCapture();
  EXPECT_TRUE(log.shows.empty());
  // A double click: the first press drags to its release, the second goes to OnDoubleClick only.
  uitest::DoubleClick(Wnd(view), POINT{41, 20});
  uitest::PumpMessages();
  EXPECT_EQ(log.doubleClicks, std::vector<CPoint>{CPoint(41, 20)});
  EXPECT_EQ(tool->m_nClicks, 0);
  EXPECT_FALSE(tool->IsDragging());
}

TEST_F(TraceToolDrag, PostToolCommandTurnsTheToolOff) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  DragTool* tool = Give(view, 32940);
  tool->PostToolCommand();
  EXPECT_EQ(view->GetTool(), tool);  // posted, not sent
  uitest::PumpMessages();
  EXPECT_EQ(view->GetTool(), nullptr);
  EXPECT_EQ(view->GetToolId(), 0u);

  static std::vector<std::pair<std::string, LONG>> reports;
  reports.clear();
  KvtAssertHook old = KvtSetAssertHook([](const char* file, LONG line, BOOL) {
    reports.emplace_back(file, line);
    return 0;
  });
  DragTool loose(log, nullptr);
  loose.PostToolCommand();
  KvtSetAssertHook(old);
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, LONG>>{{"vtools", 682}}));
}

// The read-out's place on a page of 800 x 600 for a sequence of pointer positions (each row starts from
// where the row before left the box).
TEST_F(TraceToolDrag, TheReadOutFollowsThePointerAndStaysInsideThePage) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  view->Info().m_rcPage = CRect(0, 0, 800, 600);
  DragTool* tool = Give(view);
  const char* text = "Amplitude 35 uV\nTime 10:15:03.250\n";
  CSize first;
  int width = 0;
  {
    CClientDC dc(view);
    first = dc.GetTextExtent(" Amplitude 35 uV");
    width = std::max<int>(first.cx, dc.GetTextExtent(" Time 10:15:03.250").cx);
  }
  const int w = width;
  const int h = first.cy * 2;  // the final line feed adds no line
  const struct {
    CPoint pointer;
    CRect box;
  } steps[] = {
      {{100, 300}, {120, 280 - h, 120 + w, 280}},  // right of and above the pointer
      {{95, 300}, {120, 280 - h, 120 + w, 280}},   // 25 px from the near edges: kept
      {{100, 10}, {120, 5, 120 + w, 5 + h}},       // above the page: 5 px inside its top
      {{100, 650}, {120, 595 - h, 120 + w, 595}},  // below the page: 5 px inside its bottom
      {{115, 300}, {135, 595 - h, 135 + w, 595}},  // 5 px from the near edge: beside the pointer again
      {{799 - w, 300}, {779 - 2 * w, 595 - h, 779 - w, 595}},  // no room right of the pointer: left of it
      {{790 - w, 300}, {795 - w, 280 - h, 795, 280}},          // right of it, 5 px inside the page's right
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.pointer.x << "," << s.pointer.y);
    tool->m_ptCurrent = s.pointer;
    tool->SetReadOut(text);
    EXPECT_TRUE(tool->m_bReadOutPlaced);
    EXPECT_EQ(tool->m_rcReadOut, s.box);
  }
}

TEST_F(TraceToolDrag, TheReadOutWindowPaintsItsLinesInBands) {
  ProbeView* view = OpenPaged(30);
  ASSERT_NE(view, nullptr);
  const struct {
    std::vector<const char*> lines;
    int height;
  } cases[] = {{{" one", " two", " three"}, 40}, {{}, 40}, {{" a line much longer than the box is wide"}, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.size());
    CDisplayBarWnd bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, CRect(0, 0, 0, 0), view));
    EXPECT_FALSE(bar.IsWindowVisible());
    CStringArray lines;
    for (const char* line : c.lines) lines.Add(line);
    bar.SetLines(lines);
    bar.SetWindowPos(nullptr, 10, 10, 100, c.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    CRect client;
    bar.GetClientRect(&client);
    // The client area (inside the border) is as high as the case says.
    bar.SetWindowPos(nullptr, 10, 10, 100, 2 * c.height - client.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    bar.GetClientRect(&client);
    ASSERT_EQ(client.Height(), c.height);
    bar.ShowWindow(SW_SHOW);
    uitest::DrawingRecorder drawing(bar.GetSafeHwnd());
    bar.Invalidate(TRUE);
    bar.UpdateWindow();
    std::vector<CRect> clips;
    std::vector<std::string> texts;
    std::vector<CRect> fills;
    for (const auto& r : drawing.Records()) {
      if (r.kind == platform::ui::DrawRecord::Kind::Text && !r.text.empty()) {
        texts.push_back(r.text);
        clips.push_back(r.rect);
      } else if (r.kind == platform::ui::DrawRecord::Kind::FillRect) {
        fills.push_back(r.rect);
      }
    }
    ASSERT_FALSE(fills.empty());
    // The border comes first; then the client is filled whole, its last pixel row too.
    EXPECT_NE(std::find(fills.begin(), fills.end(), client), fills.end());
    ASSERT_EQ(texts.size(), c.lines.size());
    const int band = c.lines.empty() ? 0 : client.Height() / static_cast<int>(c.lines.size());
    if (c.lines.size() == 3) {
      EXPECT_EQ(band, 13);  // 40 / 3: the last pixel row keeps only the fill
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i], c.lines[i]);
      EXPECT_EQ(clips[i], CRect(client.left, client.top + static_cast<int>(i) * band, client.right,
                                client.top + static_cast<int>(i + 1) * band));
    }
    bar.DestroyWindow();
  }
}

}  // namespace
