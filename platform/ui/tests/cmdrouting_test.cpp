#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/window.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_log;

const UINT ID_PARENT_CMD = 0x8001, ID_APP_CMD = 0x8002, ID_RANGE_FIRST = 0x8010, ID_RANGE_LAST = 0x8014;
const UINT ID_LOCAL = 0x0100, ID_UNHANDLED = 0x8020, ID_BUTTON = 300, ID_PLAIN_BUTTON = 301;
// A command whose handler, while it runs, gives the application's command to the window in the member.
const UINT ID_NESTING_CMD = 0x8030;
// Controls of a bar without command handlers, and one the parent's own update handler enables.
const UINT ID_BAR_PUSH = 400, ID_BAR_CHECK = 401, ID_BAR_LIST = 402, ID_BAR_OWN = 403;

class RoutingApp : public CWinApp {
 public:
  RoutingApp() : CWinApp("routing") {}
  afx_msg void OnAppCmd() { g_log.push_back("app cmd"); }
  afx_msg void OnParentCmdInApp() { g_log.push_back("app parent-cmd"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RoutingApp, CWinApp)
  ON_COMMAND(ID_APP_CMD, OnAppCmd)
  ON_COMMAND(ID_PARENT_CMD, OnParentCmdInApp)
END_MESSAGE_MAP()

class ParentWnd : public CWnd {
 public:
  afx_msg void OnParentCmd() { g_log.push_back("parent cmd"); }
  afx_msg void OnLocal() { g_log.push_back("parent local"); }
  afx_msg void OnRange(UINT nID) { g_log.push_back("parent range " + std::to_string(nID - ID_RANGE_FIRST)); }
  afx_msg void OnUpdateParentCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(1);
    pCmdUI->SetText("Aus");
  }
  afx_msg void OnUpdateRange(CCmdUI* pCmdUI) { pCmdUI->SetRadio(pCmdUI->m_nID == ID_RANGE_FIRST + 2); }
  afx_msg void OnButtonClicked() { g_log.push_back("parent clicked " + std::to_string(GetCurrentMessage()->lParam != 0)); }
  afx_msg void OnPlainClicked() { g_log.push_back("parent plain clicked"); }
  afx_msg void OnNestingCmd() {
    g_log.push_back("nesting cmd");
    if (nested) nested->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_CMD, 0), 0);
  }
  afx_msg void OnUpdateBarOwn(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  CWnd* nested = nullptr;
  afx_msg void OnNotifyClick(NMHDR* hdr, LRESULT* result) {
    g_log.push_back("parent notify " + std::to_string(hdr->idFrom));
    *result = 4;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ParentWnd, CWnd)
  ON_COMMAND(ID_PARENT_CMD, OnParentCmd)
  ON_COMMAND(ID_LOCAL, OnLocal)
  ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
  ON_UPDATE_COMMAND_UI(ID_PARENT_CMD, OnUpdateParentCmd)
  ON_UPDATE_COMMAND_UI_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnUpdateRange)
  ON_BN_CLICKED(ID_BUTTON, OnButtonClicked)
  ON_BN_CLICKED(ID_PLAIN_BUTTON, OnPlainClicked)
  ON_COMMAND(ID_NESTING_CMD, OnNestingCmd)
  ON_UPDATE_COMMAND_UI(ID_BAR_OWN, OnUpdateBarOwn)
  ON_NOTIFY(NM_CLICK, ID_BUTTON, OnNotifyClick)
  ON_NOTIFY(NM_CLICK, ID_PLAIN_BUTTON, OnNotifyClick)
END_MESSAGE_MAP()

// A control that handles its own click and NM_CLICK through reflection.
class ReflectingControl : public CWnd {
 public:
  afx_msg void OnReflectedClick() { g_log.push_back("control reflected click"); }
  afx_msg void OnReflectedNotify(NMHDR*, LRESULT* result) {
    g_log.push_back("control reflected notify");
    *result = 9;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectingControl, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
  ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedNotify)
END_MESSAGE_MAP()

// Records what an update handler set, in place of a menu item.
class RecordingCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    enabled = on;
  }
  void SetCheck(int check) override { this->check = check; }
  void SetText(LPCSTR text) override { this->text = text; }
  int enabled = -1, check = -1;
  std::string text;
};

class CommandRoutingTest : public UiTest {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(middle.Create(nullptr, "middle", WS_CHILD, CRect(0, 0, 50, 50), &parent, 1));
    ASSERT_TRUE(leaf.Create(nullptr, "leaf", WS_CHILD, CRect(0, 0, 10, 10), &middle, 2));
    ASSERT_TRUE(reflecting.Create("BUTTON", "r", WS_CHILD, CRect(0, 0, 10, 10), &parent, ID_BUTTON));
    ASSERT_TRUE(plain.Create("BUTTON", "p", WS_CHILD, CRect(0, 0, 10, 10), &parent, ID_PLAIN_BUTTON));
  }
  RoutingApp app;
  ParentWnd parent;
  CWnd middle, leaf, plain;
  ReflectingControl reflecting;
};

TEST_F(CommandRoutingTest, CommandsClimbFromTheWindowThroughItsParentsToTheApplication) {
  struct Case {
    UINT id;
    BOOL handled;
    const char* logged;
  } cases[] = {
      {ID_PARENT_CMD, TRUE, "parent cmd"},  // the nearest handler wins over the application's
      {ID_APP_CMD, TRUE, "app cmd"},
      {ID_RANGE_FIRST + 3, TRUE, "parent range 3"},
      {ID_RANGE_LAST + 1, FALSE, nullptr},
      {ID_LOCAL, FALSE, nullptr},  // control ids below 0x8000 are not routed
      {ID_UNHANDLED, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    g_log.clear();
    EXPECT_EQ(leaf.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
    EXPECT_EQ(g_log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}) << c.id;
  }
  // Sent as WM_COMMAND from a menu or an accelerator (code 1) to the leaf, the same routing applies; a
  // command that its update handler disables does not run.
  g_log.clear();
  leaf.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_CMD, 0), 0);
  leaf.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APP_CMD, 1), 0);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(ID_LOCAL, 0), 0);
  EXPECT_EQ(leaf.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PARENT_CMD, 0), 0), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"app cmd", "app cmd", "parent local"}));
}

TEST_F(CommandRoutingTest, UpdateHandlersSetTheItemsState) {
  RecordingCmdUI withHandler;
  withHandler.m_nID = ID_PARENT_CMD;
  EXPECT_TRUE(withHandler.DoUpdate(&leaf, TRUE));
  EXPECT_EQ(withHandler.enabled, FALSE);
  EXPECT_EQ(withHandler.check, 1);
  EXPECT_EQ(withHandler.text, "Aus");

  RecordingCmdUI radio[3];
  for (UINT i = 0; i < 3; ++i) {
    radio[i].m_nID = ID_RANGE_FIRST + 1 + i;
    radio[i].DoUpdate(&parent, TRUE);
  }
  EXPECT_EQ(radio[0].check, 0);
  EXPECT_EQ(radio[1].check, 1);
  EXPECT_EQ(radio[2].check, 0);
  // An update handler that only checks leaves the enabling to the command handler: a bar's button that
  // was disabled before a handler came is enabled again.
  for (const RecordingCmdUI& r : radio) EXPECT_EQ(r.enabled, TRUE);

  // No update handler: enabled when a command handler exists, disabled when none does.
  RecordingCmdUI commandOnly, nothing;
  commandOnly.m_nID = ID_APP_CMD;
  nothing.m_nID = ID_UNHANDLED;
  EXPECT_FALSE(commandOnly.DoUpdate(&parent, TRUE));
  EXPECT_FALSE(nothing.DoUpdate(&parent, TRUE));
  EXPECT_EQ(commandOnly.enabled, TRUE);
  EXPECT_EQ(nothing.enabled, FALSE);
  // Asked without disabling, nothing is enabled either.
  RecordingCmdUI asked;
  asked.m_nID = ID_APP_CMD;
  asked.DoUpdate(&parent, FALSE);
  EXPECT_EQ(asked.enabled, -1);
  EXPECT_TRUE(g_log.empty());  // asking never runs a command
}

TEST_F(CommandRoutingTest, UpdateDialogControlsAppliesToChildControls) {
  CWnd item;
  ASSERT_TRUE(item.Create(nullptr, "Ein", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, ID_PARENT_CMD));
  parent.UpdateDialogControls(&parent, FALSE);
  EXPECT_FALSE(item.IsWindowEnabled());
  CString text;
  item.GetWindowText(text);
  EXPECT_STREQ(text, "Aus");
}

// A handler found by a climb runs outside it: a command it gives meanwhile (as from a modal dialog it
// opens) climbs anew from the window it goes to.
TEST_F(CommandRoutingTest, ACommandGivenWhileAHandlerRunsIsRoutedAnew) {
  parent.nested = &leaf;
  leaf.SendMessage(WM_COMMAND, MAKEWPARAM(ID_NESTING_CMD, 0), 0);
  parent.nested = nullptr;
  EXPECT_EQ(g_log, (std::vector<std::string>{"nesting cmd", "app cmd"}));
  // The climb that found the handler is over afterwards: the next command climbs as before.
  g_log.clear();
  EXPECT_TRUE(leaf.OnCmdMsg(ID_APP_CMD, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(g_log, std::vector<std::string>{"app cmd"});
}

// Without a handler anywhere only the controls that stand for commands (push buttons, and check boxes and
// radio buttons that do not toggle themselves) are disabled; the window's own update handler decides for
// its controls.
TEST_F(CommandRoutingTest, UpdateDialogControlsDisablesOnlyCommandButtonsForLackOfAHandler) {
  CWnd push, check, list, own;
  ASSERT_TRUE(push.Create("BUTTON", "Weiter", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 10, 10), &parent, ID_BAR_PUSH));
  ASSERT_TRUE(check.Create("BUTTON", "Alle", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 10, 10), &parent,
                           ID_BAR_CHECK));
  ASSERT_TRUE(list.Create("LISTBOX", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, ID_BAR_LIST));
  ASSERT_TRUE(own.Create("BUTTON", "Eigen", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 10, 10), &parent, ID_BAR_OWN));
  own.EnableWindow(FALSE);
  parent.UpdateDialogControls(&middle, TRUE);
  EXPECT_FALSE(push.IsWindowEnabled());
  EXPECT_TRUE(check.IsWindowEnabled());
  EXPECT_TRUE(list.IsWindowEnabled());
  EXPECT_TRUE(own.IsWindowEnabled());
}

TEST_F(CommandRoutingTest, NotificationsAreReflectedToTheControlFirst) {
  struct Case {
    CWnd* control;
    UINT id;
    const char* logged;
  } cases[] = {
      {&reflecting, ID_BUTTON, "control reflected click"},
      {&plain, ID_PLAIN_BUTTON, "parent plain clicked"},
  };
  for (const Case& c : cases) {
    g_log.clear();
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(c.control->m_hWnd));
    EXPECT_EQ(g_log, std::vector<std::string>{c.logged});
  }

  struct NotifyCase {
    CWnd* control;
    UINT id;
    LRESULT result;
    const char* logged;
  } notifies[] = {
      {&reflecting, ID_BUTTON, 9, "control reflected notify"},
      {&plain, ID_PLAIN_BUTTON, 4, "parent notify 301"},
  };
  for (const NotifyCase& c : notifies) {
    g_log.clear();
    NMHDR hdr{c.control->m_hWnd, c.id, NM_CLICK};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&hdr)), c.result);
    EXPECT_EQ(g_log, std::vector<std::string>{c.logged});
  }
}

}  // namespace

namespace {

std::vector<std::string> g_exLog;

class ExBase : public CWnd {
 public:
  afx_msg void OnBase() { g_exLog.push_back("base"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ExBase, CWnd)
  ON_COMMAND(0x0200, OnBase)
  ON_COMMAND(0x0201, OnBase)
END_MESSAGE_MAP()

// Extended handlers pass a command on by answering FALSE: to the next entry, then to the base class.
class ExDerived : public ExBase {
 public:
  afx_msg BOOL OnFirst(UINT nID) {
    g_exLog.push_back("first " + std::to_string(nID - 0x0200));
    return nID == 0x0202;
  }
  afx_msg BOOL OnSecond(UINT nID) {
    g_exLog.push_back("second " + std::to_string(nID - 0x0200));
    return nID == 0x0200;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ExDerived, ExBase)
  ON_COMMAND_EX_RANGE(0x0200, 0x0202, OnFirst)
  ON_COMMAND_EX(0x0200, OnSecond)
  ON_COMMAND_EX(0x0201, OnSecond)
END_MESSAGE_MAP()

TEST_F(UiTest, CommandExHandlersPassCommandsOnWhenTheyAnswerFalse) {
  ExDerived wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "ex", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  struct Case {
    UINT id;
    std::vector<std::string> log;
    BOOL handled;
  } cases[] = {
      {0x0200, {"first 0", "second 0"}, TRUE},
      {0x0201, {"first 1", "second 1", "base"}, TRUE},
      {0x0202, {"first 2"}, TRUE},
      {0x0203, {}, FALSE},
  };
  for (const Case& c : cases) {
    g_exLog.clear();
    EXPECT_EQ(wnd.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
    EXPECT_EQ(g_exLog, c.log) << c.id;
  }
  wnd.DestroyWindow();
}

}  // namespace
