/*
 * Checks a status bar that keeps child controls placed over its panes. Each test builds a bar of
 * three panes in a fresh frame window, binds controls to panes by id, and then changes the bar to
 * see whether position, visibility, enabled state and ownership follow. Failed preconditions are
 * collected through an assertion hook, so a test can state how many it expects. The bars are local
 * to the tests and are gone before TearDown destroys the frame.
 */
#include "commons/extstatuscontrolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/frame.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"

namespace {

// The hook is a plain function without a context argument, so its records go into a global, which
// SetUp empties before each test.
std::vector<std::string> g_statusBarAsserts;
int RecordAssert(const char* file, LONG, BOOL) {
  g_statusBarAsserts.emplace_back(file);
  return 0;
}

// The bar with its protected records reachable.
class Bar : public CExtStatusControlBar {
 public:
  using CExtStatusControlBar::GetPanePtr;
  using CExtStatusControlBar::m_arrPaneControls;
};

class ExtStatusBarTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    g_statusBarAsserts.clear();
    // The previous hook is kept and set again in TearDown, because the hook outlasts the fixture
    // object.
    old = KvtSetAssertHook(RecordAssert);
    // There is no matching delete: a CFrameWnd deletes itself once its window is destroyed, which
    // TearDown brings about.
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Rahmen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 610, 310)));
  }
  void TearDown() override {
    frame->DestroyWindow();
    uitest::PumpMessages();
    KvtSetAssertHook(old);
  }
  // A bar of panes 501, 502, 503 with widths 40, 60, 80; the last one's style is given.
  void Make(Bar& bar, DWORD ctrlStyle, UINT lastStyle) {
    ASSERT_TRUE(bar.CreateEx(frame, ctrlStyle));
    // SetIndicators creates the three panes; only then can SetPaneInfo give them ids and widths by
    // index.
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    bar.SetPaneInfo(0, 501, SBPS_NOBORDERS, 40);
    bar.SetPaneInfo(1, 502, SBPS_POPOUT, 60);
    bar.SetPaneInfo(2, 503, lastStyle, 80);
    // The layout gives the bar its place and size in the frame, on which the pane rectangles
    // depend.
    frame->RecalcLayout();
  }
  // Converts the control's screen rectangle to the bar's client coordinates, the ones GetItemRect
  // uses, so that both can be compared directly.
  static CRect Placed(const CWnd& control, const CWnd& bar) {
    CRect rect;
    control.GetWindowRect(&rect);
    bar.ScreenToClient(&rect);
    return rect;
  }
  CFrameWnd* frame = nullptr;
  KvtAssertHook old = nullptr;
};

TEST_F(ExtStatusBarTest, ControlsFitInsideTheirPanes) {
  const int e = GetSystemMetrics(SM_CXEDGE);
  struct Case {
    DWORD ctrlStyle;
    UINT lastStyle;
  } cases[] = {{SBARS_SIZEGRIP, SBPS_STRETCH}, {0, SBPS_STRETCH}, {SBARS_SIZEGRIP, SBPS_NORMAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ctrlStyle) + " " + std::to_string(c.lastStyle));
    Bar bar;
    Make(bar, c.ctrlStyle, c.lastStyle);
    CWnd first, last;
    ASSERT_TRUE(first.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 1));
    ASSERT_TRUE(last.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 2));
    // The controls were created without WS_VISIBLE and 5 by 5 in size; binding them has to place
    // and show them.
    EXPECT_TRUE(bar.AddPaneControl(&first, 501, FALSE));
    EXPECT_TRUE(bar.AddPaneControl(&last, 503, FALSE));
    // No pane has the id 999, so the control is refused and no record is added. Unlike a bad
    // AddPane, this raises no assertion, as the empty list at the end of the test confirms.
    EXPECT_FALSE(bar.AddPaneControl(&last, 999, FALSE));
    EXPECT_EQ(bar.m_arrPaneControls.size(), 2u);
    CRect client, pane0, pane2;
    bar.GetClientRect(&client);
    bar.GetItemRect(0, &pane0);
    bar.GetItemRect(2, &pane2);
    // A pane without borders: e in at the sides, 1 at the top and bottom; shown.
    EXPECT_EQ(Placed(first, bar), CRect(pane0.left + e, pane0.top + 1, pane0.right - e, pane0.bottom - 1));
    EXPECT_TRUE(first.IsWindowVisible());
    // A pane of fixed width ends at its left edge plus the text width and three edges. With e = 2
    // and a left edge of 100 that is 186, and the control ends one edge earlier, at 184.
    int right = pane2.left + 80 + 3 * e;
    if (c.lastStyle & SBPS_STRETCH) {
      // A stretched pane reaches to the end of the bar, less the space for the size grip if there
      // is one.
      right = client.right - ((c.ctrlStyle & SBARS_SIZEGRIP) ? GetSystemMetrics(SM_CXSMICON) + e : 0);
    }
    EXPECT_EQ(Placed(last, bar), CRect(pane2.left + e, pane2.top + e, right - e, pane2.bottom - e));
    // A new size of the bar moves the controls along.
    frame->SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    // The client rectangle is read again, since the narrower frame has changed the bar's width.
    bar.GetClientRect(&client);
    if (c.lastStyle & SBPS_STRETCH) {
      EXPECT_EQ(Placed(last, bar).right,
                client.right - ((c.ctrlStyle & SBARS_SIZEGRIP) ? GetSystemMetrics(SM_CXSMICON) + e : 0) - e);
    } else {
      // The last pane's width moves its control's right edge by as much.
      const int before = Placed(last, bar).right;
      bar.SetPaneWidth(2, 110);
      // The width went from 80 to 110, hence 30.
      EXPECT_EQ(Placed(last, bar).right, before + 30);
    }
    // Back to the starting width, because the next case uses the same frame.
    frame->SetWindowPos(nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
  }
  EXPECT_TRUE(g_statusBarAsserts.empty());
}

TEST_F(ExtStatusBarTest, DisabledPanesDisableTheirControls) {
  Bar bar;
  Make(bar, 0, SBPS_NORMAL);
  CWnd a, b;
  ASSERT_TRUE(a.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 1));
  ASSERT_TRUE(b.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 2));
  bar.AddPaneControl(&a, 502, FALSE);
  bar.AddPaneControl(&b, 502, FALSE);
  // One pane may carry several controls, and its style has to reach both of them.
  bar.SetPaneStyle(1, SBPS_DISABLED);
  EXPECT_FALSE(a.IsWindowEnabled());
  EXPECT_FALSE(b.IsWindowEnabled());
  bar.SetPaneStyle(1, SBPS_NORMAL);
  EXPECT_TRUE(a.IsWindowEnabled());
  bar.SetPaneInfo(1, 502, SBPS_DISABLED, 60);
  EXPECT_FALSE(a.IsWindowEnabled());
  // The base class's operation changes the style only.
  static_cast<CStatusBar&>(bar).SetPaneStyle(1, SBPS_NORMAL);
  // Code that goes through a CStatusBar reference therefore leaves controls and pane style out of
  // step until DisableControl or the derived SetPaneStyle is called.
  EXPECT_FALSE(a.IsWindowEnabled());
  EXPECT_EQ(bar.GetPaneStyle(1), UINT(SBPS_NORMAL));
  // The second argument is the enabled state, so TRUE switches the controls on.
  bar.DisableControl(1, TRUE);
  EXPECT_TRUE(b.IsWindowEnabled());
}

TEST_F(ExtStatusBarTest, PanesAddedAndRemovedKeepTheOthersSettings) {
  Bar bar;
  Make(bar, 0, SBPS_NORMAL);
  bar.SetPaneText(0, "Bereit");
  bar.SetPaneText(1, "Seite 3");
  bar.SetPaneText(2, "NUM");
  CWnd control;
  ASSERT_TRUE(control.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 1));
  bar.AddPaneControl(&control, 503, FALSE);
  // Inserting at index 0 moves every existing pane up by one. The new pane starts with width 0,
  // normal style and no text.
  ASSERT_TRUE(bar.AddPane(500, 0));
  ASSERT_EQ(bar.GetPanesCount(), 4);
  struct Expected {
    UINT id;
    int width;
    UINT style;
    const char* text;
  } expected[] = {{500, 0, SBPS_NORMAL, ""},
                  {501, 40, SBPS_NOBORDERS, "Bereit"},
                  {502, 60, SBPS_POPOUT, "Seite 3"},
                  {503, 80, SBPS_NORMAL, "NUM"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const AFX_STATUSPANE* pane = bar.GetPanePtr(i);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->nID, expected[i].id);
    EXPECT_EQ(pane->cxText, expected[i].width);
    EXPECT_EQ(pane->nStyle, expected[i].style);
    EXPECT_EQ(pane->strText, CString(expected[i].text));
  }
  // The control went along with its pane, now the fourth.
  CRect pane3;
  bar.GetItemRect(3, &pane3);
  // The binding goes by pane id, not index, so 503 keeps its control although its index changed
  // from 2 to 3.
  EXPECT_EQ(Placed(control, bar).left, pane3.left + GetSystemMetrics(SM_CXEDGE));
  // Refused: an index beyond the end, an id already there; each a failed precondition.
  EXPECT_FALSE(bar.AddPane(600, 5));
  EXPECT_FALSE(bar.AddPane(501, 0));
  EXPECT_EQ(bar.GetPanesCount(), 4);
  EXPECT_EQ(bar.GetPanePtr(4), nullptr);
  // One record for each of the two refused panes and one for the lookup of index 4, since four
  // panes end at index 3.
  EXPECT_EQ(g_statusBarAsserts, (std::vector<std::string>{"ExtStatusControlBar", "ExtStatusControlBar", "ExtStatusControlBar"}));
  // Appending at the end is allowed.
  EXPECT_TRUE(bar.AddPane(504, 4));
  EXPECT_EQ(bar.GetItemID(4), 504u);
}

TEST_F(ExtStatusBarTest, RemovingAPaneReleasesItsFirstControlOnly) {
  Bar bar;
  Make(bar, 0, SBPS_NORMAL);
  bar.SetPaneText(2, "NUM");
  CWnd* owned = new CWnd;  // destroyed by the bar; the object is the test's
  CWnd kept, other;
  ASSERT_TRUE(owned->Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 1));
  ASSERT_TRUE(kept.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 2));
  ASSERT_TRUE(other.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), &bar, 3));
  bar.AddPaneControl(owned, 502, TRUE);
  bar.AddPaneControl(&kept, 502, FALSE);
  bar.AddPaneControl(&other, 503, FALSE);
  // The handle is copied beforehand, because the CWnd object no longer holds it once its window is
  // destroyed.
  const HWND ownedWindow = owned->m_hWnd;
  ASSERT_TRUE(bar.RemovePane(502));
  EXPECT_FALSE(::IsWindow(ownedWindow));
  delete owned;
  EXPECT_TRUE(kept.IsWindowVisible());  // still bound, to a pane that is gone
  // The records of kept and other remain; only the control bound first to 502 was released.
  ASSERT_EQ(bar.m_arrPaneControls.size(), 2u);
  EXPECT_EQ(bar.GetPanesCount(), 2);
  EXPECT_EQ(bar.GetItemID(1), 503u);
  EXPECT_EQ(bar.GetPaneText(1), CString("NUM"));
  CRect pane1;
  bar.GetItemRect(1, &pane1);
  // Pane 503 moved from index 2 to 1, and its control has to move left with it.
  EXPECT_EQ(Placed(other, bar).left, pane1.left + GetSystemMetrics(SM_CXEDGE));
  EXPECT_TRUE(g_statusBarAsserts.empty());
  // Refused: an id no pane has, and the only pane.
  EXPECT_FALSE(bar.RemovePane(502));
  // This leaves 503 as the only pane, which sets up the refusal on the next line.
  ASSERT_TRUE(bar.RemovePane(501));
  EXPECT_FALSE(bar.RemovePane(503));
  EXPECT_EQ(bar.GetPanesCount(), 1);
  EXPECT_EQ(g_statusBarAsserts.size(), 2u);
}

TEST_F(ExtStatusBarTest, TheBarHidesItsControlsAndDestroysItsOwnWhenItGoes) {
  CWnd kept;
  CWnd* owned = new CWnd;  // its window is the bar's to destroy
  HWND ownedWindow = nullptr;
  {
    Bar bar;
    Make(bar, 0, SBPS_NORMAL);
    // Both controls are children of the frame, not of the bar. Windows destroys child windows
    // along with their parent, which would hide the effect of the ownership flag.
    ASSERT_TRUE(owned->Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), frame, 1));
    ASSERT_TRUE(kept.Create(nullptr, "", WS_CHILD, CRect(0, 0, 5, 5), frame, 2));
    ownedWindow = owned->m_hWnd;
    bar.AddPaneControl(owned->m_hWnd, 501, TRUE);
    bar.AddPaneControl(kept.m_hWnd, 502, FALSE);
    EXPECT_TRUE(kept.IsWindowVisible());
  }
  // Leaving the block destroyed the bar: the control added with TRUE lost its window, while the
  // one added with FALSE is merely hidden.
  EXPECT_FALSE(::IsWindow(ownedWindow));
  delete owned;
  EXPECT_TRUE(::IsWindow(kept.m_hWnd));
  EXPECT_FALSE(kept.IsWindowVisible());
}

}  // namespace
