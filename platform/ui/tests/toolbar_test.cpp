#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/toolbar.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_log;

class Frame : public CWnd {
 public:
  bool saveEnabled = false;
  afx_msg void OnOpen() { g_log.push_back("open"); }
  afx_msg void OnClose() { g_log.push_back("close"); }
  afx_msg void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
  DECLARE_MESSAGE_MAP()
};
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
  EXPECT_FALSE(bar.LoadToolBar(999));
  ASSERT_TRUE(bar.LoadToolBar(IDR_SAMPLE_TOOLBAR));
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), UINT(ID_FILE_OPEN));
  EXPECT_EQ(bar.GetItemID(1), UINT(ID_SEPARATOR));
  EXPECT_EQ(bar.GetButtonStyle(1), UINT(TBBS_SEPARATOR));
  EXPECT_EQ(bar.CommandToIndex(ID_FILE_SAVE), 2);
  EXPECT_EQ(bar.CommandToIndex(ID_VIEW_ZOOM), -1);

  // The idle update asks the frame's handlers; saving is disabled, opening shown checked.
  CWinApp app("bars");
  app.m_pMainWnd = &frame;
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
  EXPECT_FALSE(bar.GetStyle() & WS_CAPTION);
  EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_DIALOGBAR);
  EXPECT_GT(bar.m_sizeDefault.cx, 0);
  uitest::DialogDriver(bar.m_hWnd).Click(IDOK);
  EXPECT_EQ(g_log, std::vector<std::string>{"close"});
}

}  // namespace
