// Status bars, rebars, and the tips and prompts of bars in a frame.
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/controlextra.h"
#include "platform/ui/frame.h"
#include "platform/ui/frameids.h"
#include "platform/ui/rebar.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windownumber.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

const UINT kCursorTool = 32898;  // a string with prompt and tip
const UINT kClockPane = 40010;
const UINT kNumPane = 40011;
const UINT kPlainButton = 40001;  // no string: its tip is asked of the frame
const UINT kEventControl = 40020;
const char kCursorPrompt[] = "Select this tool to see the time and measure the amplitude of a signal";

// A frame whose clock pane follows an update handler, and which answers the tips of commands without a
// string in the wide form only.
class StatusFrame : public CFrameWnd {
 public:
  afx_msg void OnUpdateClock(CCmdUI* pCmdUI) {
    pCmdUI->SetText(clock.GetString());
    pCmdUI->Enable(clockOn);
  }
  afx_msg BOOL OnWideTip(UINT, NMHDR* hdr, LRESULT* result) {
    asked.push_back(hdr->idFrom);
    if (hdr->idFrom != kPlainButton) return FALSE;
    std::u16string(u"Ohne Text \u00FC").copy(reinterpret_cast<NMTTDISPINFOW*>(hdr)->szText, 12);
    *result = 0;
    return TRUE;
  }
  CString clock = "10:15:03";
  BOOL clockOn = TRUE;
  std::vector<UINT_PTR> asked;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(StatusFrame, CFrameWnd)
  ON_UPDATE_COMMAND_UI(kClockPane, OnUpdateClock)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnWideTip)
END_MESSAGE_MAP()

// The bar's own pane records, as a bar built on the status bar reaches them.
class RecordBar : public CStatusBar {
 public:
  using CStatusBar::_GetPanePtr;
};

class BarTest : public ClockedUiTest {
 protected:
  void SetUp() override {
    ClockedUiTest::SetUp();
    frame = new StatusFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Befundung", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 660, 420)));
    uitest::PumpMessages();
  }
  void TearDown() override {
    if (::IsWindow(frameHandle())) frame->DestroyWindow();
    ClockedUiTest::TearDown();
  }
  HWND frameHandle() const { return frame ? frame->m_hWnd : nullptr; }
  void Advance(int ms) {
    clock.Advance(ms);
    uitest::PumpMessages();
  }
  void Idle() {
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  }
  StatusFrame* frame = nullptr;
};

TEST_F(BarTest, StatusPanesKeepTheirRecordsPlacesAndTexts) {
  for (const bool grip : {true, false}) {
    SCOPED_TRACE(grip ? "size grip" : "no grip");
    RecordBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, grip ? SBARS_SIZEGRIP : 0));
    const UINT panes[] = {ID_SEPARATOR, kClockPane};
    ASSERT_TRUE(bar.SetIndicators(panes, 2));
    frame->RecalcLayout();
    EXPECT_EQ(bar.GetPaneStyle(0), UINT(SBPS_STRETCH | SBPS_NOBORDERS));
    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, kClockPane);
    EXPECT_EQ(style, UINT(SBPS_NORMAL));
    ASSERT_GT(width, 0);
    EXPECT_EQ(bar.GetPaneText(1), CString("00:00:00"));
    // Pane 1 widened to twice its width; the stretching pane 0 gives up the room.
    bar.SetPaneInfo(1, kClockPane, SBPS_NORMAL, 2 * width);
    CRect client, first, second;
    bar.GetClientRect(&client);
    bar.GetItemRect(0, &first);
    bar.GetItemRect(1, &second);
    EXPECT_EQ(second.Width(), 2 * width + 6);
    EXPECT_EQ(second.right, client.right - (grip ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right + 2, second.left);
    // The records lie side by side in the order id, width, style, flags, text.
    AFX_STATUSPANE* record = bar._GetPanePtr(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(bar._GetPanePtr(1), record + 1);
    EXPECT_EQ(record[1].nID, kClockPane);
    EXPECT_EQ(record[1].cxText, 2 * width);
    EXPECT_EQ(record[1].nStyle, UINT(SBPS_NORMAL));
    EXPECT_EQ(record[1].strText, CString("00:00:00"));
    EXPECT_EQ(bar._GetPanePtr(2), nullptr);
    EXPECT_EQ(bar.CommandToIndex(kClockPane), 1);
    EXPECT_EQ(bar.CommandToIndex(kNumPane), -1);

    // The bar lies along the frame's bottom, as high as its layout asks.
    CRect frameClient, placed;
    frame->GetClientRect(&frameClient);
    bar.GetWindowRect(&placed);
    frame->ScreenToClient(&placed);
    EXPECT_EQ(placed.bottom, frameClient.bottom);
    EXPECT_EQ(placed.Height(), bar.CalcFixedLayout(TRUE, TRUE).cy);
    EXPECT_EQ(placed.Width(), frameClient.Width());

    // A text with update is painted before the call returns; a style change waits for the next paint.
    uitest::PumpMessages();
    ASSERT_TRUE(bar.SetPaneText(1, "10:15:03.250"));
    EXPECT_FALSE(::GetUpdateRect(bar.m_hWnd, nullptr, FALSE));
    EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd), (std::vector<CString>{"", "10:15:03.250"}));
    bar.SetPaneStyle(1, SBPS_DISABLED);
    EXPECT_TRUE(::GetUpdateRect(bar.m_hWnd, nullptr, FALSE));
    EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd)[1], CString());
    EXPECT_EQ(bar.GetPaneText(1), CString("10:15:03.250"));  // kept for when it is enabled again
    // Without update the control hears of the text at the next idle time.
    bar.SetPaneStyle(1, SBPS_NORMAL);
    ASSERT_TRUE(bar.SetPaneText(0, "Laden", FALSE));
    EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd)[0], CString());
    EXPECT_FALSE(bar.SetPaneText(2, "x"));
    bar.DestroyWindow();
  }
}

TEST_F(BarTest, IndicatorPanesFollowTheirUpdateHandlersAtIdleTime) {
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(frame));
  const UINT panes[] = {ID_SEPARATOR, kClockPane, kNumPane};
  ASSERT_TRUE(bar.SetIndicators(panes, 3));
  frame->RecalcLayout();
  Idle();
  // The clock pane takes the handler's text; the NUM pane has no handler and stays as it is.
  EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd), (std::vector<CString>{"", "10:15:03", "NUM"}));
  frame->clockOn = FALSE;
  frame->clock = "10:15:04";
  Idle();
  EXPECT_TRUE(bar.GetPaneStyle(1) & SBPS_DISABLED);
  EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd)[1], CString());
  frame->clockOn = TRUE;
  Idle();
  EXPECT_FALSE(bar.GetPaneStyle(1) & SBPS_DISABLED);
  EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd)[1], CString("10:15:04"));

  // The message bar is the first separator pane: texts, prompts of string ids and the idle prompt.
  frame->SetMessageText("Laden...");
  EXPECT_EQ(uitest::MessageBarText(frame->m_hWnd), CString("Laden..."));
  EXPECT_EQ(uitest::StatusPaneTexts(bar.m_hWnd)[0], CString("Laden..."));
  frame->SetMessageText(kCursorTool);
  EXPECT_EQ(bar.GetPaneText(0), CString(kCursorPrompt));
  frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(bar.GetPaneText(0), CString("Bereit"));
  // A highlighted menu item shows its prompt until the menu closes.
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(kCursorTool, MF_HILITE), 1);
  EXPECT_EQ(bar.GetPaneText(0), CString(kCursorPrompt));
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(bar.GetPaneText(0), CString("Bereit"));

  // Bad indicator lists are refused: a negative count, no array, an id without a string.
  const UINT unknown[] = {ID_SEPARATOR, 40999};
  EXPECT_FALSE(bar.SetIndicators(panes, -1));
  EXPECT_FALSE(bar.SetIndicators(nullptr, 2));
  EXPECT_FALSE(bar.SetIndicators(unknown, 2));
  bar.DestroyWindow();
}

TEST_F(BarTest, ButtonsShowTipsAndFlyByPromptsWhileThePointerRests) {
  CStatusBar status;
  ASSERT_TRUE(status.Create(frame));
  const UINT panes[] = {ID_SEPARATOR, kClockPane};
  ASSERT_TRUE(status.SetIndicators(panes, 2));
  frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  CToolBar tools;
  ASSERT_TRUE(tools.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
  const UINT buttons[] = {kCursorTool, ID_SEPARATOR, kPlainButton, ID_SEPARATOR, ID_SEPARATOR};
  ASSERT_TRUE(tools.SetButtons(buttons, 5));
  tools.SetButtonInfo(4, kEventControl, TBBS_SEPARATOR, 120);
  frame->RecalcLayout();
  // A control on the bar (as a combo box on a tool bar) in the wide separator's place.
  CRect place;
  tools.GetItemRect(4, &place);
  CWnd control;
  ASSERT_TRUE(control.Create(nullptr, "", WS_CHILD | WS_VISIBLE, place, &tools, kEventControl));
  uitest::PumpMessages();

  // The tool's prompt shows at once, its tip after the tip's delay.
  uitest::HoverToolBarButton(tools.m_hWnd, 0);
  EXPECT_EQ(uitest::MessageBarText(frame->m_hWnd), CString(kCursorPrompt));
  EXPECT_EQ(uitest::StatusPaneTexts(status.m_hWnd)[0], CString(kCursorPrompt));
  EXPECT_EQ(uitest::ShownToolTip(), CString());
  Advance(500);
  EXPECT_EQ(uitest::ShownToolTip(), CString("Amplitude-Time Cursor"));

  // A button without a string: no prompt, and the tip the frame gives in the wide form.
  frame->asked.clear();
  uitest::HoverToolBarButton(tools.m_hWnd, 2);
  EXPECT_EQ(uitest::MessageBarText(frame->m_hWnd), CString());
  Advance(100);
  EXPECT_EQ(uitest::ShownToolTip(), CString("Ohne Text \xFC"));
  EXPECT_EQ(frame->asked, std::vector<UINT_PTR>{kPlainButton});

  // The control's tip is the second part of the string of its id.
  uitest::MouseMove(control.m_hWnd, POINT{5, 5});
  Advance(500);
  EXPECT_EQ(uitest::ShownToolTip(), CString("Ereignistyp"));

  // Leaving the bar brings back the idle prompt and takes the tip down.
  uitest::HoverToolBarButton(tools.m_hWnd, 0);
  Advance(100);
  EXPECT_EQ(uitest::ShownToolTip(), CString("Amplitude-Time Cursor"));
  uitest::MouseMove(frame->m_hWnd, POINT{300, 200});
  uitest::PumpMessages();
  EXPECT_EQ(uitest::MessageBarText(frame->m_hWnd), CString("Bereit"));
  EXPECT_EQ(uitest::ShownToolTip(), CString());

  // Without CBRS_TOOLTIPS and CBRS_FLYBY neither tips nor prompts.
  tools.SetBarStyle(tools.GetBarStyle() & ~(CBRS_TOOLTIPS | CBRS_FLYBY));
  uitest::HoverToolBarButton(tools.m_hWnd, 0);
  Advance(1000);
  EXPECT_EQ(uitest::ShownToolTip(), CString());
  EXPECT_EQ(uitest::MessageBarText(frame->m_hWnd), CString("Bereit"));
  tools.DestroyWindow();
  status.DestroyWindow();
}

// The band records a program stores: style, size, id, ideal size and header size.
const UINT kStoredMask = RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_HEADERSIZE;

struct BandWindows {
  CWnd windows[4];
  void Create(CWnd* parent) {
    const SIZE sizes[] = {{80, 20}, {100, 22}, {60, 20}, {120, 24}};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(windows[i].Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), sizes[i]), parent,
                                    static_cast<UINT>(100 + i)));
    }
  }
};

std::vector<std::vector<BYTE>> StoredBands(CReBarCtrl& ctrl) {
  std::vector<std::vector<BYTE>> stored;
  for (UINT i = 0; i < ctrl.GetBandCount(); ++i) {
    REBARBANDINFO info{};
    info.cbSize = 80;
    info.fMask = kStoredMask;
    EXPECT_TRUE(ctrl.GetBandInfo(i, &info));
    std::vector<BYTE> bytes(80);
    std::memcpy(bytes.data(), &info, 80);
    stored.push_back(bytes);
  }
  return stored;
}

std::vector<std::pair<UINT, UINT>> IdsAndWidths(CReBarCtrl& ctrl) {
  std::vector<std::pair<UINT, UINT>> bands;
  for (UINT i = 0; i < ctrl.GetBandCount(); ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID | RBBIM_SIZE;
    ctrl.GetBandInfo(i, &info);
    bands.emplace_back(info.wID, info.cx);
  }
  return bands;
}

TEST_F(BarTest, DraggedBandsComeBackFromTheirStoredRecords) {
  CReBar rebar;
  ASSERT_TRUE(rebar.Create(frame, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM));
  EXPECT_EQ(rebar.GetDlgCtrlID(), AFX_IDW_REBAR);
  BandWindows windows;
  windows.Create(frame);
  const char* titles[] = {"Playback:", "Geschwindigkeit:", "Frame:", "Zoom:"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(rebar.AddBar(&windows.windows[i], titles[i], nullptr, 0xA0));
  CReBarCtrl& ctrl = rebar.GetReBarCtrl();
  ASSERT_EQ(ctrl.GetBandCount(), 4u);
  for (UINT i = 0; i < 4; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID;
    info.wID = i;
    ASSERT_TRUE(ctrl.SetBandInfo(i, &info));
  }
  frame->RecalcLayout();
  // The rebar lies along the frame's bottom, as high as its rows; the bands' windows are its children.
  CRect frameClient, placed;
  frame->GetClientRect(&frameClient);
  rebar.GetWindowRect(&placed);
  frame->ScreenToClient(&placed);
  EXPECT_EQ(placed.bottom, frameClient.bottom);
  EXPECT_EQ(placed.Height(), static_cast<int>(ctrl.GetBarHeight()));
  EXPECT_GE(placed.Height(), 24 + 4);
  EXPECT_EQ(windows.windows[3].GetParent(), &rebar);

  // Band 0 dropped on band 2 takes its place; band 1's gripper dragged 30 pixels right widens the band
  // before it, and band 1, as narrow as its window already, moves whole.
  CRect third;
  ASSERT_TRUE(ctrl.GetRect(2, &third));
  uitest::DragReBarBand(rebar.m_hWnd, 0, third.CenterPoint());
  std::vector<std::pair<UINT, UINT>> moved = IdsAndWidths(ctrl);
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ((std::vector<UINT>{moved[0].first, moved[1].first, moved[2].first, moved[3].first}),
            (std::vector<UINT>{1, 2, 0, 3}));
  CRect second;
  ASSERT_TRUE(ctrl.GetRect(1, &second));
  uitest::DragReBarBand(rebar.m_hWnd, 1, CPoint(second.left + 4 + 30, second.CenterPoint().y));
  const std::vector<std::pair<UINT, UINT>> dragged = IdsAndWidths(ctrl);
  EXPECT_EQ(dragged[0].second, moved[0].second + 30);
  EXPECT_EQ(dragged[1].second, moved[1].second);
  CRect secondMoved;
  ASSERT_TRUE(ctrl.GetRect(1, &secondMoved));
  EXPECT_EQ(secondMoved.left, second.left + 30);

  // The records, stored as bytes and given to a new rebar for the bands of their ids, give the same order
  // and widths; a stored child window or a record of another size is not taken.
  const std::vector<std::vector<BYTE>> stored = StoredBands(ctrl);
  CReBar again;
  ASSERT_TRUE(again.Create(frame, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_REBAR + 1));
  BandWindows others;
  others.Create(frame);
  for (size_t i = 0; i < stored.size(); ++i) {
    REBARBANDINFO info{};
    std::memcpy(&info, stored[i].data(), 80);
    ASSERT_LT(info.wID, 4u);
    ASSERT_TRUE(again.AddBar(&others.windows[info.wID], titles[info.wID], nullptr, 0xA0));
    info.fMask |= RBBIM_CHILD;
    info.hwndChild = HandleToULong(windows.windows[0].m_hWnd);
    ASSERT_TRUE(again.GetReBarCtrl().SetBandInfo(static_cast<UINT>(i), &info));
  }
  EXPECT_EQ(IdsAndWidths(again.GetReBarCtrl()), dragged);
  REBARBANDINFO child{};
  child.cbSize = sizeof child;
  child.fMask = RBBIM_CHILD;
  ASSERT_TRUE(again.GetReBarCtrl().GetBandInfo(0, &child));
  EXPECT_EQ(ULongToHwnd(child.hwndChild), others.windows[1].m_hWnd);
  REBARBANDINFO shorter{};
  std::memcpy(&shorter, stored[0].data(), 80);
  shorter.cbSize = 76;
  EXPECT_FALSE(again.GetReBarCtrl().SetBandInfo(0, &shorter));
  EXPECT_FALSE(again.GetReBarCtrl().GetBandInfo(0, &shorter));
  EXPECT_FALSE(again.GetReBarCtrl().SetBandInfo(4, &child));

  // Deleting a band keeps the others in order.
  ASSERT_TRUE(again.GetReBarCtrl().DeleteBand(0));
  EXPECT_EQ(again.GetReBarCtrl().GetBandCount(), 3u);
  EXPECT_EQ(again.GetReBarCtrl().IDToIndex(0), 1);
  EXPECT_FALSE(again.GetReBarCtrl().DeleteBand(3));
  again.DestroyWindow();
  rebar.DestroyWindow();
}

TEST_F(BarTest, ABarShownOrHiddenInARebarTakesItsBandAlong) {
  CReBar rebar;
  ASSERT_TRUE(rebar.Create(frame, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM));
  CToolBar tools;
  ASSERT_TRUE(tools.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP));
  BandWindows windows;
  windows.Create(frame);
  ASSERT_TRUE(rebar.AddBar(&windows.windows[0], "Playback:", nullptr, 0xA0));
  ASSERT_TRUE(rebar.AddBar(&tools, "Zoom:", nullptr, 0xA0));
  CReBarCtrl& ctrl = rebar.GetReBarCtrl();
  auto hidden = [&ctrl](UINT band) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE;
    EXPECT_TRUE(ctrl.GetBandInfo(band, &info));
    return (info.fStyle & RBBS_HIDDEN) != 0;
  };
  frame->ShowControlBar(&tools, FALSE, FALSE);
  EXPECT_FALSE(tools.IsWindowVisible());
  EXPECT_TRUE(hidden(1));
  EXPECT_FALSE(hidden(0));
  CRect band;
  ASSERT_TRUE(ctrl.GetRect(1, &band));
  EXPECT_TRUE(band.IsRectEmpty());
  frame->ShowControlBar(&tools, TRUE, FALSE);
  EXPECT_TRUE(tools.IsWindowVisible());
  EXPECT_FALSE(hidden(1));
  ASSERT_TRUE(ctrl.GetRect(1, &band));
  EXPECT_FALSE(band.IsRectEmpty());
  tools.DestroyWindow();
  rebar.DestroyWindow();
}

TEST_F(BarTest, FrameWithStatusBarAndRebarSavesAPicture) {
  CStatusBar status;
  ASSERT_TRUE(status.CreateEx(frame, SBARS_SIZEGRIP));
  const UINT panes[] = {ID_SEPARATOR, kClockPane, kNumPane};
  ASSERT_TRUE(status.SetIndicators(panes, 3));
  status.SetPaneText(0, "Bereit");
  CReBar rebar;
  ASSERT_TRUE(rebar.Create(frame, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM));
  BandWindows windows;
  windows.Create(frame);
  ASSERT_TRUE(rebar.AddBar(&windows.windows[0], "Playback:", nullptr, 0xA0));
  ASSERT_TRUE(rebar.AddBar(&windows.windows[1], "Zoom:", nullptr, 0xA0));
  frame->RecalcLayout();
  uitest::PumpMessages();
  testsupport::TempFolder folder;
  const std::string path = folder / "bars.png";
  EXPECT_TRUE(uitest::SaveWindowImage(frame->m_hWnd, path.c_str()));
  // The status bar lies below the rebar, which lies below nothing else.
  CRect statusRect, rebarRect;
  status.GetWindowRect(&statusRect);
  rebar.GetWindowRect(&rebarRect);
  EXPECT_EQ(rebarRect.bottom, statusRect.top);
}

}  // namespace
