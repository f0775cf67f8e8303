// The trace view's right button, driven as the reader drives it: the menu of an event on the page (its
// items by group, access and recording, and what each choice does to the event and to the most recent
// names) and the traces menu (its items by mode and time-line setting, the reference electrodes in
// columns, the automatic scaling, the colours and the time lines), and the channels selector tool that
// takes the button for itself.
//
// The recordings are shown with "Show All Data" on a page wider than them, so that a pixel column is a
// sample; an event is put on the page as its drawer does it, as an annotation tip over its samples.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commons/profile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/testdrivermenu.h"
#include "tooltest.h"
#include "traceviewtest.h"
#include "tracescope/tools/channelsselectortool.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr const char* kMenuMarks = "5D1C7A22-3B4E-4F60-9A8B-7C6D5E4F3A2B";
constexpr const char* kSleep = "0C4B8E11-2D3F-4A5B-8C7D-9E0F1A2B3C4D";
// The pressure-therapy group, in another case than the view names it.
constexpr const char* kPressure = "96ae9b24-8b8c-40FF-8a8b-74a704459ae8";

// The menu as the reader sees it: "id text" per item, "-" for a separator, "[text]" for a pop-up.
std::string Layout(const std::vector<uitest::ShownMenuItem>& menu) {
  std::string text;
  for (const uitest::ShownMenuItem& item : menu) {
    if (!text.empty()) text += "|";
    // A pop-up's state holds its item count in the high byte.
    if (item.state & MF_POPUP)
      text += "[" + std::string(item.text) + "]";
    else if (item.state & MF_SEPARATOR)
      text += "-";
    else
      text += std::to_string(item.id) + " " + std::string(item.text);
  }
  return text;
}

const uitest::ShownMenuItem* Find(const std::vector<uitest::ShownMenuItem>& menu, UINT id) {
  for (const uitest::ShownMenuItem& item : menu)
    if (!(item.state & MF_POPUP) && item.id == id) return &item;
  return nullptr;
}
const uitest::ShownMenuItem* FindPopup(const std::vector<uitest::ShownMenuItem>& menu, const char* text) {
  for (const uitest::ShownMenuItem& item : menu)
    if ((item.state & MF_POPUP) && item.text == text) return &item;
  return nullptr;
}

using tooltest::EditorLog;
using tooltest::NoPainter;
using tooltest::TestEditor;
EditorLog& MenuLog() { return tooltest::Editing(); }

class MenuSelectorTool : public CChannelsSelectorTool {
 public:
  void OnRButtonDown(int x, int y) override { presses.emplace_back(x, y); }
  void OnMouseMove(int, int) override {}
  std::vector<CPoint> presses;
};

class TraceViewMenus : public traceviewtest::TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    MenuLog() = EditorLog();
    uitest::TakePopupMenus();
    uitest::TakeTones();
    uitest::TakeUnexpectedDialogs();
  }
  // The groups: marks (access as given, extent 1), pressure therapy, a shown section group.
  ProbeView* OpenEvents(UINT access = 7, const SignalSpec& signal = SignalSpec()) {
    app.GetAppCfg().SetShowAllTimeScale(1);
    app.GetAppCfg().SetDisplayEventsOn(1);
    MakeProgram();
    std::vector<GroupSpec> groups = {{kMenuMarks, "Marken", 3, 0, access, 1},
                                     {kPressure, "CPAP", 3, 0, 7, 1},
                                     {kSleep, "Schlaf", 1, 0, 7, 1}};
    m_view = Open(8, std::move(groups),
                  {{0, 100, 199, "Eins"}, {1, 220, 259, "Druck"}, {2, 300, 399, "Tief"}, {2, 420, 459, ""}}, signal);
    if (!m_view) return nullptr;
    // The events' tips are placed by hand (PutOnPage).
    m_view->SilenceItemPainters();
    m_view->SetFocus();
    Repaint(m_view);
    if (!Group(kSleep)) return nullptr;
    for (const char* id : {kMenuMarks, kPressure}) {
      CStatusGroup* group = Group(id);
      if (!group) return nullptr;
      // Names from the list of default names (a section group has none).
      group->SetGroupEventNameType(1);
      group->AddDefaultEvent("Alpha", RGB(1, 2, 3));
      group->AddDefaultEvent("Beta", RGB(4, 5, 6));
      group->AddDefaultEvent("Gamma", RGB(7, 8, 9));
    }
    m_view->GetStsItmManager().AddHandler(kMenuMarks, new TestEditor, new NoPainter, 0);
    return m_view;
  }
  void TearDown() override {
    // No assertion dialog, menu or other dialog that the test did not answer.
    for (const CString& unexpected : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << unexpected.GetString();
    TraceViewTest::TearDown();
  }
  CVSigFile* set() const { return doc->GetVSigFile(); }
  CStatusGroup* Group(const char* id) const {
    for (UINT g = 0; g < set()->GetNumGroups(); ++g)
      if (set()->GetGroupAt(g)->GetGroupID().CompareNoCase(id) == 0) return const_cast<CStatusGroup*>(set()->GetGroupAt(g));
    return nullptr;
  }
  // The first event of the group named so.
  CStatusItem* Event(const char* name) const {
    for (int i = 0; i < set()->GetNumStatusItems(); ++i) {
      CStatusItem* item = set()->GetStatusItemAt(i);
      if (item->GetName() == name) return item;
    }
    return nullptr;
  }
  // The event's annotation on the page, as its drawer leaves it (one pixel a sample), rows 100 to 120.
  CPoint PutOnPage(const CStatusItem* item) const {
    const auto x = [this](LONG sample) {
      return static_cast<int>(m_view->PointToX(m_view->GetDspFile()->SampleToDisplayPoint(sample)));
    };
    const CRect rc(x(item->GetBeginSample()), 100, x(item->GetEndSample()), 120);
    m_view->GetAnnTipList().Add(1, rc, CRect(), item->GetName(), "", "", item->GetBeginSample(), item);
    return CPoint((rc.left + rc.right) / 2, 110);
  }
  // A right click there with the choice for the menu that opens; the menus shown.
  std::vector<std::vector<uitest::ShownMenuItem>> RightClick(CPoint at, UINT choice) {
    uitest::ChooseFromPopupMenu(choice);
    uitest::MouseDown(m_view->GetSafeHwnd(), at, MK_RBUTTON);
    uitest::MouseUp(m_view->GetSafeHwnd(), at, MK_RBUTTON);
    uitest::PumpMessages();
    return uitest::TakePopupMenus();
  }
  // The event's menu, with the choice.
  std::vector<uitest::ShownMenuItem> EventMenu(const CStatusItem* item, UINT choice = 0) {
    auto menus = RightClick(PutOnPage(item), choice);
    EXPECT_EQ(menus.size(), 1u);
    return menus.empty() ? std::vector<uitest::ShownMenuItem>() : menus[0];
  }
  // A point in the middle of the traces band.
  CPoint InTraces() const {
    UINT top = 0, bottom = 0;
    m_view->GetLayout()->GetTracesBand(top, bottom);
    return CPoint(40, static_cast<int>(top + bottom) / 2);
  }
  std::vector<uitest::ShownMenuItem> TracesMenu(UINT choice = 0) {
    auto menus = RightClick(InTraces(), choice);
    EXPECT_EQ(menus.size(), 1u);
    return menus.empty() ? std::vector<uitest::ShownMenuItem>() : menus[0];
  }
  ProbeView* m_view = nullptr;
};

// ---- The event menu --------------------------------------------------------------------------------------

TEST_F(TraceViewMenus, TheEventMenuOffersNamesRecentNamePropertiesAndDeleteByGroupAndAccess) {
  ASSERT_NE(OpenEvents(), nullptr);
  struct Case {
    const char* name;
    const char* event;
    std::function<void()> prepare;
    const char* layout;
  } cases[] = {
      {"no recent name kept", "Eins", [] {}, "1 Alpha|2 Beta|3 Gamma|-|100 Properties...|-|200 Delete"},
      {"a recent name", "Eins", [this] { set()->SetMruEventName("Marken", "Beta", 1); },
       "150 Beta|-|1 Alpha|2 Beta|3 Gamma|-|100 Properties...|-|200 Delete"},
      {"one default name: no recent name", "Eins",
       [this] {
         Group(kMenuMarks)->DeleteDefaultEventAt(2);
         Group(kMenuMarks)->DeleteDefaultEventAt(1);
       },
       "1 Alpha|-|100 Properties...|-|200 Delete"},
      {"no names bit: the recent name stays", "Eins",
       [this] {
         Group(kMenuMarks)->AddDefaultEvent("Beta", RGB(4, 5, 6));
         Group(kMenuMarks)->SetGroupAccess(0x1);
       },
       "150 Beta|-|100 Properties..."},
      {"pressure therapy: no names", "Druck", [this] { set()->SetMruEventName("CPAP", "Beta", 1); },
       "100 Properties...|-|200 Delete"},
      {"a section: its name", "Tief", [] {}, "100 Properties of 'Tief'...|-|200 Delete 'Tief'"},
      {"a nameless section: the group's name", "", [] {},
       "100 Properties of 'Schlaf'...|-|200 Delete 'Schlaf'"},
      {"a section of a hidden section group: no delete", "Tief",
       [this] { set()->ShowSectionGroup(set()->GetSectionGroupNumber(Group(kSleep)), FALSE); },
       "100 Properties of 'Tief'..."},
  };
  set()->SetMruEventName("Marken", "<#Empty>", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    CStatusItem* item = Event(c.event);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Layout(EventMenu(item)), c.layout);
    // Nothing chosen: the event stays as it was and is no longer the one under the pointer.
    EXPECT_EQ(Event(c.event), item);
    EXPECT_EQ(m_view->GetDragItem(), nullptr);
    EXPECT_FALSE(m_view->InContextMenu());
    EXPECT_EQ(set()->GetNumSelectedItems(), 0);
  }
}

TEST_F(TraceViewMenus, ADefaultNameGivesItsColourAndBecomesTheRecentNameOnlyAmongSeveral) {
  ASSERT_NE(OpenEvents(), nullptr);
  set()->SetMruEventName("Marken", "<#Empty>", 0);
  EventMenu(Event("Eins"), 2);
  CStatusItem* renamed = Event("Beta");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(Event("Eins"), nullptr);
  EXPECT_EQ(renamed->GetColor(), RGB(4, 5, 6));
  EXPECT_EQ(renamed->GetBeginSample(), 100);
  EXPECT_EQ(renamed->GetEndSample(), 199);
  EXPECT_EQ(set()->GetMruEventName("Marken"), "Beta");

  // The recent name with a colour of its own among the defaults, then one that is not among them.
  set()->SetMruEventName("Marken", "Gamma", 1);
  EventMenu(renamed, 150);
  CStatusItem* recent = Event("Gamma");
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->GetColor(), RGB(7, 8, 9));
  Group(kMenuMarks)->SetGroupColor(RGB(90, 91, 92));
  set()->SetMruEventName("Marken", "Delta", 1);
  EventMenu(recent, 150);
  ASSERT_NE(Event("Delta"), nullptr);
  EXPECT_EQ(Event("Delta")->GetColor(), RGB(90, 91, 92));

  // One default name: chosen, it leaves the recent names alone.
  Group(kMenuMarks)->DeleteDefaultEventAt(2);
  Group(kMenuMarks)->DeleteDefaultEventAt(1);
  EventMenu(Event("Delta"), 1);
  ASSERT_NE(Event("Alpha"), nullptr);
  EXPECT_EQ(set()->GetMruEventName("Marken"), "Delta");
}

TEST_F(TraceViewMenus, PropertiesReplaceTheEventOnlyWhenChangedAndDeleteRemovesIt) {
  ASSERT_NE(OpenEvents(), nullptr);
  CStatusItem* item = Event("Eins");
  // Cancelled: the same event stays.
  EventMenu(item, 100);
  EXPECT_EQ(Event("Eins"), item);
  EXPECT_EQ(m_view->GetDragItem(), nullptr);
  // Changed, without "Apply MRU event": replaced, the recent name unchanged.
  set()->SetMruEventName("Marken", "Alpha", 0);
  MenuLog().newName = "Zwei";
  EventMenu(item, 100);
  ASSERT_NE(Event("Zwei"), nullptr);
  EXPECT_EQ(Event("Eins"), nullptr);
  EXPECT_EQ(set()->GetMruEventName("Marken"), "Alpha");
  // With "Apply MRU event" "Yes" the new name becomes the recent name.
  {
    CFileProfile ini;
    ASSERT_TRUE(ini.Open(CAppCfg::ProgramIniPath(), 0));
    ini.Write("Trace-View", "Apply MRU event", "Yes");
    ini.Close();
  }
  MenuLog().newName = "Drei";
  EventMenu(Event("Zwei"), 100);
  ASSERT_NE(Event("Drei"), nullptr);
  EXPECT_EQ(set()->GetMruEventName("Marken"), "Drei");
  // The editor was writable each time: the group has the names bit and the recording is writable.
  EXPECT_EQ(MenuLog().readOnly, (std::vector<int>{0, 0, 0}));
  // Without the names bit the properties open read-only.
  Group(kMenuMarks)->SetGroupAccess(0x5);
  MenuLog().newName = nullptr;
  EventMenu(Event("Drei"), 100);
  EXPECT_EQ(MenuLog().readOnly.back(), 1);

  const int before = set()->GetNumStatusItems();
  EventMenu(Event("Drei"), 200);
  EXPECT_EQ(Event("Drei"), nullptr);
  EXPECT_EQ(set()->GetNumStatusItems(), before - 1);
}

TEST_F(TraceViewMenus, TheEventIsSelectedWhileItsMenuIsOpenAndAVanishedEventBeeps) {
  ASSERT_NE(OpenEvents(), nullptr);
  CStatusItem* item = Event("Eins");
  BOOL selectedWhileOpen = FALSE;
  BOOL busyWhileOpen = FALSE;
  uitest::WhilePopupMenuOpen([&] {
    selectedWhileOpen = set()->IsItemSelected(item);
    busyWhileOpen = m_view->InContextMenu();
  });
  EventMenu(item, 0);
  EXPECT_TRUE(selectedWhileOpen);
  EXPECT_TRUE(busyWhileOpen);
  EXPECT_FALSE(set()->IsItemSelected(item));
  EXPECT_TRUE(uitest::TakeTones().empty());

  // The event is deleted elsewhere while its menu is open: a beep, and the choice does nothing.
  const int before = set()->GetNumStatusItems();
  uitest::WhilePopupMenuOpen([&] { m_view->GetDspFile()->DeleteStatusItem(item, 0); });
  EventMenu(item, 2);
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 100}}));
  EXPECT_EQ(set()->GetNumStatusItems(), before - 1);
  EXPECT_EQ(Event("Beta"), nullptr);
  EXPECT_EQ(set()->GetNumSelectedItems(), 0);
  EXPECT_FALSE(m_view->InContextMenu());
}

TEST_F(TraceViewMenus, OnAReadOnlyRecordingTheEventMenuOffersOnlyReadOnlyProperties) {
  app.RequestReadOnly(TRUE);
  ASSERT_NE(OpenEvents(), nullptr);
  ASSERT_TRUE(set()->IsReadOnly());
  set()->SetMruEventName("Marken", "Beta", 1);
  MenuLog().newName = nullptr;
  EXPECT_EQ(Layout(EventMenu(Event("Eins"), 100)), "100 Properties...");
  EXPECT_EQ(MenuLog().readOnly, (std::vector<int>{1}));
  EXPECT_EQ(Layout(EventMenu(Event("Tief"))), "100 Properties of 'Tief'...");
}

// ---- The traces menu -------------------------------------------------------------------------------------

TEST_F(TraceViewMenus, TheTracesMenuFollowsTheModeAndTheTimeLineSetting) {
  ASSERT_NE(OpenEvents(), nullptr);
  // No channel selected: both automatic-scaling items greyed.
  struct Case {
    int mode;
    BOOL inSeconds;
    const char* layout;
  } cases[] = {
      {0, TRUE,
       "[Referenzelektrode setzen]|-|250 AutoSkala (F12)|300 AutoSkala l\xF6schen|-|100 Set Time line Color...|150 Set "
       "Background Color...|175 Grid Farbe setzen...|200 Set Stage Watermark Color...|350 Display Color Trace|-|"
       "[Timeline Interval (s)...]"},
      {0, FALSE,
       "[Referenzelektrode setzen]|-|250 AutoSkala (F12)|300 AutoSkala l\xF6schen|-|100 Set Time line Color...|150 Set "
       "Background Color...|175 Grid Farbe setzen...|200 Set Stage Watermark Color...|350 Display Color Trace|-|"
       "[Maximum Number of Timelines...]"},
      {1, TRUE,
       "[Referenzelektrode setzen]|-|100 Set Time line Color...|150 Set Background Color...|350 Display Color Trace|-|"
       "[Timeline Interval (s)...]"},
      {2, FALSE, "[Referenzelektrode setzen]|-|100 Set Time line Color...|150 Set Background Color...|350 Display Color Trace|-"},
      {3, FALSE,
       "250 AutoSkala (F12)|300 AutoSkala l\xF6schen|-|100 Set Time line Color...|150 Set Background Color...|175 Grid "
       "Farbe setzen...|200 Set Stage Watermark Color...|350 Display Color Trace|-|[Maximum Number of Timelines...]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    app.Choose(FALSE, c.mode);
    app.GetAppCfg().SetTimelinesInSeconds(c.inSeconds);
    const auto menu = TracesMenu();
    EXPECT_EQ(Layout(menu), c.layout);
    if (const uitest::ShownMenuItem* autoScale = Find(menu, 250)) {
      EXPECT_TRUE(autoScale->state & MF_GRAYED);
      EXPECT_TRUE(Find(menu, 300)->state & MF_GRAYED);
    }
  }
  // A right click above the traces band, on no event, opens nothing.
  app.Choose(FALSE, 0);
  m_view->GetLayout()->SetSectionsOn(1);
  Repaint(m_view);
  UINT top = 0, bottom = 0;
  m_view->GetLayout()->GetTracesBand(top, bottom);
  ASSERT_GT(top, 0u);
  EXPECT_TRUE(RightClick(CPoint(5, static_cast<int>(top) - 1), 0).empty());
  uitest::ClearScripts();
}

TEST_F(TraceViewMenus, TheReferenceElectrodesComeInColumnsOf32AndMakeAReferredMontage) {
  SignalSpec signal;
  signal.channels.clear();
  for (int i = 0; i < 70; ++i) {
    // Every listed type takes part; a repeated first electrode and a channel of another type do not count.
    static const UINT types[] = {1, 2, 3, 4, 7, 8, 30};
    signal.channels.push_back({CString("E") + std::to_string(i).c_str(), types[i % 7], 256});
    if (i == 3) signal.channels.push_back({"E3", 1, 256, "E4"});
    if (i == 5) signal.channels.push_back({"X5", 5, 256});
  }
  ASSERT_NE(OpenEvents(7, signal), nullptr);
  app.Choose(FALSE, 0);
  const auto menu = TracesMenu();
  const uitest::ShownMenuItem* reference = FindPopup(menu, "Referenzelektrode setzen");
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->submenu.size(), 70u);
  for (UINT k = 0; k < 70; ++k) {
    const uitest::ShownMenuItem& item = reference->submenu[k];
    EXPECT_EQ(item.id, 490 + k);
    EXPECT_EQ(item.text, CString("E") + std::to_string(k).c_str());
    EXPECT_EQ((item.state & MF_MENUBARBREAK) != 0, k == 32 || k == 64) << k;
  }
  // Choosing one makes and shows a montage referred to it.
  TracesMenu(490 + 41);
  const CString shown = m_view->GetDspFile()->GetMontage()->GetMontageName();
  EXPECT_EQ(shown.Right(3), "E41");
  EXPECT_NE(shown, "Test");
}

TEST_F(TraceViewMenus, AutomaticScalingAppliesToTheShownSelectedChannelsAndClearingDeselectsAll) {
  SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}};
  signal.value = [](UINT channel, LONG sample) { return static_cast<float>(0.002 * (channel + 1) * ((sample % 20) - 10)); };
  ASSERT_NE(OpenEvents(7, signal), nullptr);
  app.Choose(FALSE, 0);
  CDspFile* file = m_view->GetDspFile();
  for (int c = 0; c < 3; ++c) file->SetSensitivity(c, c == 1 ? -1000.0f : 1000.0f);
  file->SelectChannel(1, 1);
  file->SelectChannel(2, 1);
  file->ShowChannel(2, 0);
  const auto menu = TracesMenu(250);
  EXPECT_FALSE(Find(menu, 250)->state & MF_GRAYED);
  EXPECT_FALSE(Find(menu, 300)->state & MF_GRAYED);
  // The selected shown channel is scaled, with its sign; the hidden and the unselected ones are not.
  EXPECT_FLOAT_EQ(file->GetSensitivity(0), 1000.0f);
  EXPECT_LT(file->GetSensitivity(1), 0.0f);
  EXPECT_NE(file->GetSensitivity(1), -1000.0f);
  EXPECT_FLOAT_EQ(file->GetSensitivity(2), 1000.0f);

  TracesMenu(300);
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(file->IsChannelSelected(c)) << c;
  const auto after = TracesMenu();
  EXPECT_TRUE(Find(after, 250)->state & MF_GRAYED);
}

TEST_F(TraceViewMenus, TheTimeLineChoicesGoToTheConfigurationAndTheDisplayFileAndAreCheckedNextTime) {
  ASSERT_NE(OpenEvents(), nullptr);
  app.Choose(FALSE, 0);
  CAppCfg& cfg = app.GetAppCfg();
  CDspFile* file = m_view->GetDspFile();
  const auto checked = [](const uitest::ShownMenuItem* popup) {
    std::vector<UINT> ids;
    for (const uitest::ShownMenuItem& item : popup->submenu)
      if (item.state & MF_CHECKED) ids.push_back(item.id);
    return ids;
  };
  // The count of time lines.
  cfg.SetTimelinesInSeconds(0);
  TracesMenu(1);
  EXPECT_EQ(cfg.GetMaximumTimelines(), 0u);
  EXPECT_EQ(file->GetMaximumTimelines(), 0);
  auto menu = TracesMenu(7);
  const uitest::ShownMenuItem* count = FindPopup(menu, "Maximum Number of Timelines...");
  ASSERT_NE(count, nullptr);
  ASSERT_EQ(count->submenu.size(), 30u);
  EXPECT_EQ(count->submenu[0].text, "<None>");
  EXPECT_EQ(checked(count), (std::vector<UINT>{1}));
  EXPECT_EQ(cfg.GetMaximumTimelines(), 7u);
  EXPECT_EQ(file->GetMaximumTimelines(), 7);
  EXPECT_EQ(checked(FindPopup(TracesMenu(), "Maximum Number of Timelines...")), (std::vector<UINT>{7}));

  // The interval in seconds.
  cfg.SetTimelinesInSeconds(1);
  struct Case {
    UINT id;
    double seconds;
  } cases[] = {{34, 0.2}, {70, 60}, {1, 0}, {45, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TracesMenu(c.id);
    EXPECT_DOUBLE_EQ(cfg.GetTimeLineInterval(), c.seconds);
    EXPECT_DOUBLE_EQ(file->GetTimeLineInterval(), c.seconds);
    const auto next = TracesMenu();
    const uitest::ShownMenuItem* interval = FindPopup(next, "Timeline Interval (s)...");
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(checked(interval), (std::vector<UINT>{c.id}));
  }
  EXPECT_EQ(Layout(FindPopup(TracesMenu(), "Timeline Interval (s)...")->submenu),
            "1 <None>|34 0.2|35 1|40 2|45 3|50 5|55 10|60 20|65 30|70 60");
}

TEST_F(TraceViewMenus, ColoursAreChosenInTheColourDialogAndCancellingStillWritesColoursAndInterval) {
  ASSERT_NE(OpenEvents(), nullptr);
  app.Choose(FALSE, 0);
  CAppCfg& cfg = app.GetAppCfg();
  struct Case {
    UINT id;
    COLORREF (CAppCfg::*get)() const;
  } cases[] = {{100, &CAppCfg::GetTimelineColor},
               {150, &CAppCfg::GetBackgroundColor},
               {175, &CAppCfg::GetGridColor},
               {200, &CAppCfg::GetStageWatermarkColor}};
  COLORREF next = RGB(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const COLORREF before = (cfg.*c.get)();
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& d) {
      asked = d.Asked();
      d.AnswerColor(next);
    });
    TracesMenu(c.id);
    EXPECT_EQ(asked.color, before);
    EXPECT_TRUE(asked.flags & CC_FULLOPEN);
    EXPECT_EQ((cfg.*c.get)(), next);
    next += RGB(1, 1, 1);
  }
  // Colour traces toggled, and checked by what the configuration holds.
  const int colourTraces = cfg.GetColorTraces();
  TracesMenu(350);
  EXPECT_EQ(cfg.GetColorTraces() != 0, colourTraces == 0);
  EXPECT_EQ((Find(TracesMenu(), 350)->state & MF_CHECKED) != 0, cfg.GetColorTraces() != 0);

  // Cancelled: the view's colours and the display file's interval go to the configuration, the count of
  // time lines does not, and the page is drawn again.
  cfg.SetBackgroundColor(RGB(0, 0, 1));
  cfg.SetGridColor(RGB(0, 0, 2));
  cfg.SetTimeLineInterval(9.0);
  cfg.SetMaximumTimelines(13);
  m_view->GetDspFile()->SetTimeLineInterval(5.0);
  const int draws = m_view->draws;
  TracesMenu(0);
  EXPECT_EQ(cfg.GetBackgroundColor(), RGB(11, 21, 31));
  EXPECT_EQ(cfg.GetGridColor(), RGB(12, 22, 32));
  EXPECT_DOUBLE_EQ(cfg.GetTimeLineInterval(), 5.0);
  EXPECT_EQ(cfg.GetMaximumTimelines(), 13u);
  EXPECT_GT(m_view->draws, draws);
}

TEST_F(TraceViewMenus, TheChannelsSelectorStartedByOrvelleTakesTheRightButton) {
  ASSERT_NE(OpenEvents(), nullptr);
  auto* tool = new MenuSelectorTool;
  m_view->SetToolRaw(tool);
  m_view->SetChannelsSelectorMode(0);
  const CPoint at = InTraces();
  EXPECT_TRUE(RightClick(at, 0).empty());
  ASSERT_EQ(tool->presses.size(), 1u);
  EXPECT_EQ(tool->presses[0], at);
  EXPECT_FALSE(m_view->InContextMenu());
  // Started as the channel enhancer, it leaves the button to the menus.
  m_view->SetChannelsSelectorMode(1);
  EXPECT_EQ(RightClick(at, 0).size(), 1u);
  EXPECT_EQ(tool->presses.size(), 1u);
  m_view->SetTool(nullptr);
}

}  // namespace
