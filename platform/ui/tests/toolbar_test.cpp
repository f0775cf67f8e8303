/*
 * Checks tool bars and dialog bars placed in a visible frame window: loading, layout, images,
 * button states, and the way commands reach the window that handles them. The fixture points
 * resource lookup at this module and creates the frame before a test builds its bar. Simulated
 * clicks travel from the bar to its owner, whose handlers write words to a shared log or ids to a
 * local list, and the tests compare those. Button states take the other direction: an idle pass
 * asks the frame's update handlers and the bar keeps the answers in its button styles.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/toolbar.h"
#include "resources/pictures.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

// Written by the frame's command handlers and emptied in SetUp, so a test sees only the commands
// it caused itself.
std::vector<std::string> g_log;

class Frame : public CWnd {
 public:
  // Read by OnUpdateSave, so a change reaches the button only with the next idle pass.
  bool saveEnabled = false;
  afx_msg void OnOpen() { g_log.push_back("open"); }
  afx_msg void OnClose() { g_log.push_back("close"); }
  afx_msg void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
  DECLARE_MESSAGE_MAP()
};
// IDOK stands here as a button notification because the dialog bar's OK button reports to the
// frame, not to a dialog class of its own.
BEGIN_MESSAGE_MAP(Frame, CWnd)
  ON_COMMAND(ID_FILE_OPEN, OnOpen)
  ON_BN_CLICKED(IDOK, OnClose)
  ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

class ControlBarTest : public UiTest {
 protected:
  void SetUp() override {
    g_log.clear();
    // Kept so that TearDown can restore it; the handle is process-wide state and would otherwise
    // carry over into later tests.
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(QmThisModule());
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    AfxSetResourceHandle(saved);
    UiTest::TearDown();
  }
  HINSTANCE saved = nullptr;
  Frame frame;
};

TEST_F(ControlBarTest, ToolBarButtonsComeFromTheResourceAndFollowTheUpdateHandlers) {
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  // A failed load must leave the bar usable, since the same object loads the real resource next.
  EXPECT_FALSE(bar.LoadToolBar(999));
  ASSERT_TRUE(bar.LoadToolBar(IDR_SAMPLE_TOOLBAR));
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), UINT(ID_FILE_OPEN));
  EXPECT_EQ(bar.GetItemID(1), UINT(ID_SEPARATOR));
  EXPECT_EQ(bar.GetButtonStyle(1), UINT(TBBS_SEPARATOR));
  // Separators count as entries: open is 0, the separator 1, save 2. An id the bar does not hold
  // gives -1.
  EXPECT_EQ(bar.CommandToIndex(ID_FILE_SAVE), 2);
  EXPECT_EQ(bar.CommandToIndex(ID_VIEW_ZOOM), -1);

  // The idle update asks the frame's handlers; saving is disabled, opening shown checked.
  CWinApp app("bars");
  app.m_pMainWnd = &frame;
  // Update handlers are asked in the idle pass with count 0, hence the same argument again after
  // the flag changes.
  app.OnIdle(0);
  EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_DISABLED);
  EXPECT_TRUE(bar.GetButtonStyle(0) & TBBS_CHECKED);
  frame.saveEnabled = true;
  app.OnIdle(0);
  EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_DISABLED);
  app.m_pMainWnd = nullptr;

  CRect open;
  bar.GetItemRect(0, &open);
  uitest::Click(bar.m_hWnd, open.CenterPoint());
  EXPECT_EQ(g_log, std::vector<std::string>{"open"});
}

TEST_F(ControlBarTest, DialogBarIsAChildDialogWhoseControlsReportToTheOwner) {
  CDialogBar bar;
  EXPECT_FALSE(bar.Create(&frame, 999, CBRS_TOP, AFX_IDW_DIALOGBAR));
  ASSERT_TRUE(bar.Create(&frame, IDD_SMALL, CBRS_TOP, AFX_IDW_DIALOGBAR));
  EXPECT_TRUE(frame.IsChild(&bar));
  EXPECT_TRUE(bar.GetStyle() & WS_CHILD);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so this demands that neither is left on the
  // bar.
  EXPECT_FALSE(bar.GetStyle() & WS_CAPTION);
  EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_DIALOGBAR);
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  uitest::DialogDriver(bar.m_hWnd).Click(IDOK);
  EXPECT_EQ(g_log, std::vector<std::string>{"close"});
}

// ---------------------------------------------------------------------------------------------------------
// The tool bar's own layout

TEST_F(ControlBarTest, ThreeLineHypnogramLayoutHasThreeRowsOfFiveAndAWindowOverTheWideSeparator) {
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_FIXED, 32977));
  const UINT f = 32960;
  // An id of 0 makes a separator. Entries 0-4, 7-11 and 13-17 are commands; 5, 6 and 12 are the
  // separators restyled below. f + 13 and f + 14 close the first two rows, so ids do not rise with
  // the index.
  const UINT ids[18] = {f + 0, f + 1, f + 2, f + 3, f + 13, 0, 0, f + 4, f + 5, f + 6, f + 7, f + 14, 0,
                        f + 8, f + 9, f + 10, f + 11, f + 12};
  ASSERT_TRUE(bar.SetButtons(ids, 18));
  // Button size first, then image size; a tool bar button needs at least 7 pixels more in width
  // and 6 more in height than its image: 19 + 7 = 26, and 18 + 6 = 24 fits in 25.
  bar.SetSizes(CSize(26, 25), CSize(19, 18));
  CRect first;
  bar.GetItemRect(0, &first);
  const int button = first.Width();
  EXPECT_EQ(button, 26);
  // For a separator the last argument is its width, not an image index: 19 * 26 = 494 pixels. The
  // entries marked TBBS_WRAPPED end their row, so 7 and 13 begin the next ones.
  bar.SetButtonInfo(5, 0, TBBS_SEPARATOR, 19 * button);
  bar.SetButtonInfo(6, 0, TBBS_SEPARATOR | TBBS_WRAPPED, 7);
  bar.SetButtonInfo(12, 0, TBBS_SEPARATOR | TBBS_WRAPPED, 7);
  const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
  bar.MoveWindow(0, 0, size.cx, size.cy);

  // Three rows of five buttons, one button height apart.
  const int rows[3][5] = {{0, 1, 2, 3, 4}, {7, 8, 9, 10, 11}, {13, 14, 15, 16, 17}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 5; ++k) {
      CRect item;
      bar.GetItemRect(rows[r][k], &item);
      EXPECT_EQ(item.top, first.top + r * first.Height()) << rows[r][k];
      EXPECT_EQ(item.left, first.left + k * button) << rows[r][k];
    }
  }
  EXPECT_EQ(size.cy, 3 * first.Height() + 2 * first.top);
  CRect wide;
  bar.GetItemRect(5, &wide);
  EXPECT_EQ(wide.Width(), 19 * button);
  EXPECT_EQ(wide.left, first.left + 5 * button);

  // The hypnogram window over entry 5, three rows high, lies inside the bar.
  CRect place = wide;
  place.left += 5;
  place.bottom = place.top + 3 * first.Height() + 7;
  CWnd window;
  ASSERT_TRUE(window.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, place, &bar, 0));
  CRect shown;
  window.GetWindowRect(&shown);
  // GetWindowRect answers in screen coordinates, while place is in the bar's client coordinates.
  bar.ScreenToClient(&shown);
  EXPECT_TRUE(wide.PtInRect(shown.TopLeft()));
  EXPECT_EQ(shown, place);

  // CommandToIndex and the layout agree: a click in the middle of each command's item sends that command.
  std::vector<UINT> sent;
  // Takes the commands in place of the frame and returns TRUE to mark them handled; it records any
  // id, so a click landing on the wrong item shows up as a wrong number.
  class Owner : public CWnd {
   public:
    std::vector<UINT>* sent = nullptr;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
      sent->push_back(LOWORD(wParam));
      return TRUE;
    }
  } owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  owner.sent = &sent;
  bar.SetOwner(&owner);
  for (UINT id : ids) {
    if (id == 0) continue;
    const int index = bar.CommandToIndex(id);
    ASSERT_GE(index, 0);
    CRect item;
    bar.GetItemRect(index, &item);
    uitest::Click(bar.m_hWnd, item.CenterPoint());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), id);
  }
  EXPECT_EQ(bar.CommandToIndex(f + 13), 4);
  EXPECT_EQ(bar.CommandToIndex(f + 14), 11);
  owner.DestroyWindow();
}

TEST_F(ControlBarTest, InsertingASeparatorAndRestoringTheImagesKeepsEachButtonsImage) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  const UINT ids[] = {ID_FILE_OPEN, 0, ID_FILE_SAVE, ID_VIEW_ZOOM};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  bar.SetSizes(CSize(23, 22), CSize(16, 16));
  ASSERT_TRUE(bar.LoadBitmap(IDB_ARROWS));
  bar.MoveWindow(0, 0, 300, 30);
  uitest::PumpMessages();
  // Finds the button by id, so it still works after the indexes shift. Three pixels are cut from
  // each side to leave the button's edge out of the comparison.
  auto face = [&](UINT id) {
    CRect item;
    bar.GetItemRect(bar.CommandToIndex(id), &item);
    const uitest::WindowPicture picture = uitest::GrabWindow(bar.m_hWnd);
    std::vector<COLORREF> pixels;
    for (int y = item.top + 3; y < item.bottom - 3; ++y)
      for (int x = item.left + 3; x < item.right - 3; ++x) pixels.push_back(picture.At(x, y));
    return pixels;
  };
  const auto open = face(ID_FILE_OPEN), save = face(ID_FILE_SAVE), zoom = face(ID_VIEW_ZOOM);
  // Without different pictures to begin with, the comparisons at the end would pass even if images
  // had been swapped.
  EXPECT_NE(open, save);
  EXPECT_NE(save, zoom);

  // As the combo bar does: read every button, insert a separator at index 2, set the list again and give
  // the buttons before it their own, those after it the ones they had one place earlier.
  struct Info {
    UINT id, style;
    int image;
  };
  std::vector<Info> infos(4);
  for (int i = 0; i < 4; ++i) bar.GetButtonInfo(i, infos[i].id, infos[i].style, infos[i].image);
  EXPECT_EQ(infos[1].image, 6);  // a separator's width
  // Separators use up no image: zoom is entry 3 but has image 2.
  EXPECT_EQ(infos[3].image, 2);
  const UINT inserted[] = {ID_FILE_OPEN, 0, 0, ID_FILE_SAVE, ID_VIEW_ZOOM};
  ASSERT_TRUE(bar.SetButtons(inserted, 5));
  for (int i = 0; i < 5; ++i) {
    if (i == 2) continue;
    // Entries behind the new separator come from one place earlier: i = 3 takes infos[2], save,
    // and i = 4 takes infos[3], zoom.
    const Info& info = infos[i < 2 ? i : i - 1];
    bar.SetButtonInfo(i, info.id, info.style, info.image);
  }
  UINT id = 0, style = 0;
  int width = 0;
  bar.GetButtonInfo(2, id, style, width);
  // A new separator is 6 wide, so this gives 64 + 6 = 70.
  bar.SetButtonInfo(2, 0, TBBS_SEPARATOR, 64 + width);
  CRect separator;
  bar.GetItemRect(2, &separator);
  EXPECT_EQ(separator.Width(), 70);
  for (int i = 0; i < 5; ++i) {
    UINT nID = 0, nStyle = 0;
    int image = 0;
    bar.GetButtonInfo(i, nID, nStyle, image);
    // Entry 2 is left out because its image value is the separator's width.
    if (i != 2) {
      EXPECT_EQ(image, infos[i < 2 ? i : i - 1].image) << i;
    }
  }
  uitest::PumpMessages();
  EXPECT_EQ(face(ID_FILE_OPEN), open);
  EXPECT_EQ(face(ID_FILE_SAVE), save);
  EXPECT_EQ(face(ID_VIEW_ZOOM), zoom);
}

TEST_F(ControlBarTest, CheckButtonsAndGroupsFollowClicksAndDisabledButtonsSendNothing) {
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {100, 101, 102, 103, 104};
  ASSERT_TRUE(bar.SetButtons(ids, 5));
  bar.SetButtonStyle(0, TBBS_CHECKBOX);
  // Neighbouring TBBS_CHECKGROUP buttons form one group, here 1 to 3 with 2 checked at first;
  // checking one clears the others.
  bar.SetButtonStyle(1, TBBS_CHECKGROUP);
  bar.SetButtonStyle(2, TBBS_CHECKGROUP | TBBS_CHECKED);
  bar.SetButtonStyle(3, TBBS_CHECKGROUP);
  bar.SetButtonStyle(4, TBBS_DISABLED);
  auto click = [&](int index) {
    CRect item;
    bar.GetItemRect(index, &item);
    uitest::Click(bar.m_hWnd, item.CenterPoint());
  };
  click(0);
  EXPECT_TRUE(bar.GetButtonStyle(0) & TBBS_CHECKED);
  click(0);
  EXPECT_FALSE(bar.GetButtonStyle(0) & TBBS_CHECKED);
  click(3);
  EXPECT_EQ(bar.GetButtonStyle(1) & TBBS_CHECKED, 0u);
  EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, 0u);
  EXPECT_NE(bar.GetButtonStyle(3) & TBBS_CHECKED, 0u);
  // Pressed while the button is down, not after.
  CRect item;
  bar.GetItemRect(1, &item);
  uitest::MouseDown(bar.m_hWnd, item.CenterPoint());
  EXPECT_TRUE(bar.GetButtonStyle(1) & TBBS_PRESSED);
  uitest::MouseUp(bar.m_hWnd, item.CenterPoint());
  EXPECT_FALSE(bar.GetButtonStyle(1) & TBBS_PRESSED);
  EXPECT_TRUE(bar.GetButtonStyle(1) & TBBS_CHECKED);
  const UINT before = bar.GetButtonStyle(4);
  click(4);
  EXPECT_EQ(bar.GetButtonStyle(4), before);
  // Upright (docked on a side) the items stand in one column.
  const CSize upright = bar.CalcFixedLayout(FALSE, FALSE);
  EXPECT_GT(upright.cy, upright.cx);
  CRect last;
  // The bar is not moved in between: CalcFixedLayout itself places the items, so the fifth one now
  // starts at the left margin of 2 instead of four buttons further right.
  bar.GetItemRect(4, &last);
  EXPECT_EQ(last.left, 2);
}

TEST_F(ControlBarTest, HeightAndAutoDeleteOfABar) {
  // SetHeight makes a horizontal bar higher and centres the buttons in it.
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {100, 101};
  ASSERT_TRUE(bar.SetButtons(ids, 2));
  bar.SetHeight(40);
  const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
  EXPECT_EQ(size.cy, 40);
  CRect item;
  bar.GetItemRect(0, &item);
  // Of the height 40, the button takes 22 and the two margins 2 each; half of the remaining 14
  // goes above, so top is 2 + 7 = 9.
  EXPECT_EQ(item.top, 2 + (40 - 22 - 4) / 2);

  // A bar made with new and left to its window goes with the window.
  static bool deleted = false;
  // Reports its destruction through a static flag, as a local class cannot use the test's
  // automatic variables and the object itself can no longer be asked.
  struct Doomed : CToolBar {
    ~Doomed() override { deleted = true; }
  };
  auto* doomed = new Doomed;
  doomed->m_bAutoDelete = TRUE;
  ASSERT_TRUE(doomed->Create(&frame));
  // This also deletes the object, so the pointer must not be used or deleted afterwards.
  doomed->DestroyWindow();
  EXPECT_TRUE(deleted);
}

}  // namespace
