// The combo bar: its lists filled by the update handlers of a test view, the commands its choices and its
// button face send to the main window, and the placing of its combo boxes among the buttons.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/windowdc.h"
#include "shelltest.h"
#include "testsupport/raises.h"
#include "tracescope/shell/combobar.h"
#include "tracescope/shell/sigapp.h"

namespace {

constexpr UINT kFirst = 32706, kLast = 32753;
constexpr UINT kFirstBookmark = 32754, kLastBookmark = 32756;

// Handles the update requests of its commands from `first` on: entry n of `names` for command first + n,
// checked when listed in `checked`; the commands after the names take no handler. Keeps the commands it
// is sent.
class EventView : public CView {
 public:
  void OnDraw(CDC*) override {}
  afx_msg void OnEvent(UINT id) { commands.push_back(id); }
  afx_msg void OnUpdateEvent(CCmdUI* ui) {
    const UINT n = ui->m_nID - first;
    if (ui->m_nID < first || n >= names.size()) {
      ui->ContinueRouting();
      return;
    }
    ui->SetText(names[n]);
    ui->Enable(TRUE);
    ui->SetCheck(std::count(checked.begin(), checked.end(), ui->m_nID) > 0);
  }
  std::vector<UINT> Take() { return std::exchange(commands, {}); }

  UINT first = kFirst;
  std::vector<CString> names;
  std::vector<UINT> checked;
  std::vector<UINT> commands;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EventView, CView)
  ON_COMMAND_RANGE(32705, 32756, OnEvent)
  ON_UPDATE_COMMAND_UI_RANGE(32706, 32756, OnUpdateEvent)
END_MESSAGE_MAP()

class ComboBarTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    ASSERT_TRUE(frame->Create(nullptr, "Combo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 60, 900, 400), frame, 1, nullptr));
    frame->SetActiveView(&view);
    app.m_pMainWnd = frame;
    ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32930));
    ASSERT_TRUE(bar.LoadToolBar(129));
  }
  void TearDown() override {
    if (IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }
  // The event bar's form: "<Events>" in front of button 0, drawn as a button.
  void AddEventBox() { ASSERT_TRUE(bar.AddComboBox(kFirst, kLast, "<Events>", 0, 150, 200, TRUE)); }
  // The idle update as the frame runs it.
  void Update() { bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE); }
  CBtnComboBox& Box(int i = 0) { return *bar.GetComboBox(i); }
  std::vector<std::string> Items(int i = 0) {
    std::vector<std::string> items;
    for (int n = 0; n < Box(i).GetCount(); ++n) {
      CString text;
      Box(i).GetLBText(n, text);
      items.emplace_back(text.GetString());
    }
    return items;
  }
  static std::vector<UINT> Buttons(const CToolBar& b) {
    std::vector<UINT> ids;
    for (int i = 0; i < b.GetCount(); ++i) ids.push_back(b.GetItemID(i));
    return ids;
  }
  // As the user: opens the list and clicks entry `index`.
  void Choose(int index, int box = 0) {
    Box(box).ShowDropDown(TRUE);
    uitest::PumpMessages();
    uitest::ClickDroppedItem(Box(box).GetSafeHwnd(), index);
    uitest::PumpMessages();
  }

  CSigApp app;
  CFrameWnd* frame = new CFrameWnd;
  EventView& view = *new EventView;  // goes with its window
  CComboBar bar;
};

TEST_F(ComboBarTest, TheHandlersFillTheList) {
  AddEventBox();
  EXPECT_EQ(Buttons(bar), (std::vector<UINT>{0, 32702, 32703, 32704, 33202}));
  EXPECT_EQ(Box().GetDlgCtrlID(), 100);
  CRect box, item;
  Box().GetWindowRect(&box);
  bar.ScreenToClient(&box);
  bar.GetItemRect(0, &item);
  EXPECT_EQ(box.left, item.left);
  EXPECT_EQ(box.Width(), 150);

  const CString wide = "A group name far too wide to be shown whole in the dropped list of the bar";
  const struct {
    const char* what;
    std::vector<CString> names;
    std::vector<UINT> checked;
    BOOL enableCombos;
    std::vector<std::string> items;
    bool enabled;
    int selection;
  } cases[] = {
      {"four groups, the third checked", {"Arousal", "Apnoe", "Spike", "Artefakt"}, {kFirst + 2}, TRUE,
       {"<Events>", "Arousal", "Apnoe", "Spike", "Artefakt"}, true, 3},
      {"the second command takes no handler: the third and later entries go", {"Arousal"}, {}, TRUE,
       {"<Events>", "Arousal"}, true, 0},
      {"no handler for the first command", {}, {}, TRUE, {"<Events>"}, false, 0},
      {"combos disabled", {"Arousal", "Apnoe"}, {kFirst}, FALSE, {"<Events>", "Arousal", "Apnoe"}, false, 1},
  };
  for (const auto& c : cases) {
    view.names = c.names;
    view.checked = c.checked;
    bar.EnableCombos(c.enableCombos);
    Update();
    EXPECT_EQ(Items(), c.items) << c.what;
    EXPECT_EQ(Box().IsWindowEnabled() != FALSE, c.enabled) << c.what;
    EXPECT_EQ(Box().GetCurSel(), c.selection) << c.what;
  }

  // A name wider than the list is cut with "...", and the entry stays as it is while the name does.
  bar.EnableCombos(TRUE);
  view.names = {"Arousal", wide};
  view.checked = {};
  Update();
  const std::string shown = Items()[2];
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(wide.Left(static_cast<int>(shown.size()) - 3).GetString(), shown.substr(0, shown.size() - 3));
  {
    CWindowDC dc(&Box());
    CFont* previous = dc.SelectObject(Box().GetFont());
    EXPECT_LE(dc.GetTextExtent(CString(shown.c_str())).cx, Box().GetDroppedWidth());
    dc.SelectObject(previous);
  }
  Box().SetItemData(2, 4711);
  Update();
  EXPECT_EQ(Items()[2], shown);
  EXPECT_EQ(Box().GetItemData(2), 4711u) << "an unchanged entry is not made again";
  view.names = {"Arousal", "Apnoe"};
  Update();
  EXPECT_EQ(Items()[2], "Apnoe");
  EXPECT_NE(Box().GetItemData(2), 4711u);

  // Two entries checked in one pass: reported, the later one wins.
  view.checked = {kFirst, kFirst + 1};
  shelltest::ReportedAssertions reports;
  Update();
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"combobar"}));
  EXPECT_EQ(reports.Lines(), (std::vector<LONG>{54}));
  EXPECT_EQ(Box().GetCurSel(), 2);
}

TEST_F(ComboBarTest, ChoicesAndTheButtonFaceSendTheirCommandsToTheMainWindow) {
  AddEventBox();
  view.names = {"Arousal", "Apnoe", "Spike"};
  Update();
  ASSERT_TRUE(Box().IsWindowEnabled());

  Choose(2);
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kFirst + 1}));
  EXPECT_EQ(bar.GetSelection(), 2);
  // The third group showing when the list opens: choosing "<Events>" repeats its command.
  Box().SetCurSel(3);
  Choose(0);
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kFirst + 2}));
  // "<Events>" showing when the list opens: choosing it sends nothing.
  Box().SetCurSel(0);
  Box().ShowDropDown(TRUE);
  uitest::PumpMessages();
  // The list reports the (unchanged) choice as a change.
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Box().GetSafeHwnd()));
  Box().ShowDropDown(FALSE);
  EXPECT_TRUE(view.Take().empty());

  // A press on the face with the second group selected repeats its command and marks the click.
  Box().SetCurSel(2);
  bar.SetButtonClicked(FALSE);
  uitest::Click(Box().GetSafeHwnd(), CPoint(10, 5));
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kFirst + 1}));
  EXPECT_TRUE(bar.IsButtonClicked());
  EXPECT_FALSE(Box().GetDroppedState());
  // With "<Events>" selected the face sends first - 1, which no handler of the frame takes.
  Box().SetCurSel(0);
  uitest::Click(Box().GetSafeHwnd(), CPoint(10, 5));
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kFirst - 1}));
  // The arrow part opens the list.
  CRect client;
  Box().GetClientRect(&client);
  uitest::Click(Box().GetSafeHwnd(), CPoint(client.right - 8, 5));
  EXPECT_TRUE(Box().GetDroppedState());
  EXPECT_TRUE(view.Take().empty());
  // An open list is left alone by the update pass.
  view.names = {"Arousal"};
  Update();
  EXPECT_EQ(Items().size(), 4u);
  Box().ShowDropDown(FALSE);
  uitest::PumpMessages();
  Update();
  EXPECT_EQ(Items().size(), 2u);

  bar.SetButtonsActivated(TRUE);
  EXPECT_TRUE(bar.GetButtonActivated(0));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { bar.GetButtonActivated(1); }));
}

TEST_F(ComboBarTest, TheBookmarkFormSendsFirstPlusSelection) {
  AddEventBox();
  ASSERT_TRUE(bar.AddComboBox(kFirstBookmark, kLastBookmark, nullptr, 4, 120, 200, FALSE));
  EXPECT_EQ(Buttons(bar), (std::vector<UINT>{0, 32702, 32703, 32704, 0, 33202}));
  EXPECT_EQ(Box(0).GetDlgCtrlID(), 100);
  EXPECT_EQ(Box(1).GetDlgCtrlID(), 101);
  EXPECT_FALSE(Box(1).GetButtonOnTop());
  // The images follow their buttons.
  UINT id = 0, style = 0;
  int image = -1;
  bar.GetButtonInfo(5, id, style, image);
  EXPECT_EQ(id, 33202u);
  EXPECT_EQ(image, 3);

  view.first = kFirstBookmark;
  view.names = {"<Any>", "Bookmark 1", "Bookmark 2"};
  view.checked = {kFirstBookmark + 1};
  Update();
  EXPECT_EQ(Items(1), (std::vector<std::string>{"<Any>", "Bookmark 1", "Bookmark 2"}));
  EXPECT_EQ(Box(1).GetCurSel(), 1);
  Choose(2, 1);
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kLastBookmark}));
  Choose(0, 1);
  EXPECT_EQ(view.Take(), (std::vector<UINT>{kFirstBookmark}));
}

TEST_F(ComboBarTest, ABarTheListCannotJoinStaysAsItWas) {
  std::vector<UINT> many(65, 32702);
  CComboBar crowded;
  ASSERT_TRUE(crowded.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 32931));
  ASSERT_TRUE(crowded.SetButtons(many.data(), static_cast<int>(many.size())));
  shelltest::ReportedAssertions reports;
  EXPECT_FALSE(crowded.AddComboBox(kFirst, kLast, "<Events>", 0, 150, 200, TRUE));
  EXPECT_EQ(crowded.GetCount(), 65);
  EXPECT_EQ(crowded.GetComboCount(), 0);

  EXPECT_FALSE(bar.AddComboBox(kFirst, kLast, "<Events>", 5, 150, 200, TRUE));
  EXPECT_EQ(Buttons(bar), (std::vector<UINT>{32702, 32703, 32704, 33202}));
  EXPECT_EQ(bar.GetComboCount(), 0);
  EXPECT_EQ(reports.Lines(), (std::vector<LONG>{149, 160}));
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"combobar", "combobar"}));
}

}  // namespace
