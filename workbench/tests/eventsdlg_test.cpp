// The events bar and its settings: the bar a host creates, the groups and records the settings keep, the
// rows, stepping and going to events, deleting, the column menu and widths, the layout docked and floating,
// the sizes the frame asks for, the width dragged at the left edge, closing and help, and its picture. The
// bar sits in a test frame that stands for the review program's main frame; the host answers the
// callbacks, counts them, and hands out a real display-montage bar.
#include "workbench/reviewbars/eventsdlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "frameworktest.h"
#include "platform/base/exceptions.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/icon.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/winhelp.h"
#include "testsupport/buildtree.h"
#include "testsupport/filelock.h"
#include "testsupport/raises.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/displaymtgdlg.h"
#include "workbench/reviewbars/displaymtgdlginfo.h"
#include "workbench/reviewbars/eventsdlginfo.h"

namespace {

using testsupport::Raises;

// The display-montage side of the same document: it hands out the events bar.
class MontageHost : public CDisplayMtgDlgInfo {
 public:
  void ShowMontage(const CPhysicalMontage*, const char*) override {}
  CControlBar* GetEventsDialog() override { return events; }
  CControlBar* events = nullptr;
};

// The review program's side: it lists the records of the checked groups, goes to events, deletes them
// (and, when asked, the record collected after one as a dependent event), and counts what it was asked.
class RecordingHost : public CEventsDlgInfo {
 public:
  ~RecordingHost() override {
    if (GetEventsDlg() && ::IsWindow(GetEventsDlg()->m_hWnd)) GetEventsDlg()->DestroyWindow();
  }
  SEVENTDATA* Add(const char* name, const char* type, int second, int deletable = 1, LONG key = -2) {
    auto* record = new SEVENTDATA;
    record->m_strName = name;
    record->m_strType = type;
    record->m_time = CSDateTime(2024, 3, 4, 22, static_cast<UINT>(second / 60), static_cast<UINT>(second % 60), 0);
    record->m_duration = 0.0;
    record->m_nKey = key == -2 ? 256 * (second + 1) : key;
    record->m_bDeletable = deletable;
    m_arrEventData.Add(record);
    return record;
  }
  SEVENTDATA* Record(INT_PTR i) const { return m_arrEventData[i]; }
  INT_PTR Records() const { return m_arrEventData.GetSize(); }
  const SGROUPDATA* Group(INT_PTR i) const { return m_arrGroupData[i]; }

  void UpdateGroups() override {}
  void UpdateEvents() override {
    ++updates;
    CEventsDlg* bar = GetEventsDlg();
    if (!bar) return;
    bar->DeleteAllEvents();
    for (INT_PTR i = 0; i < m_arrEventData.GetSize(); ++i) {
      SEVENTDATA* record = m_arrEventData[i];
      bool listed = true;
      for (INT_PTR g = 0; g < m_arrGroupData.GetSize(); ++g) {
        if (m_arrGroupData[g]->m_strName == record->m_strType) listed = m_arrGroupData[g]->m_bChecked != 0;
      }
      if (listed) bar->AddEvent(0xFFFFFFFF, record, 0);
    }
    bar->UpdateEventCount();
    bar->RefreshSortEvents();
  }
  void GoToEvent(LONG key, LONG row) override { goneTo.emplace_back(key, row); }
  int DeleteEventItem(const SEVENTDATA* record) override {
    deleted.emplace_back(record->m_strName.GetString());
    const SEVENTDATA* dependent = alsoDeletes ? alsoDeletes(record) : nullptr;
    DeleteEvent(record, 1);
    if (dependent) DeleteEvent(dependent, 1);
    return 1;
  }
  void SetFocusToView() override { ++focusToView; }
  CControlBar* GetDisplayMtgDialog() override { return montage; }

  int updates = 0;
  int focusToView = 0;
  std::vector<std::pair<LONG, LONG>> goneTo;
  std::vector<std::string> deleted;
  std::function<const SEVENTDATA*(const SEVENTDATA*)> alsoDeletes;
  CControlBar* montage = nullptr;
};

CRect ClientRectIn(const CWnd& parent, const CWnd* control) {
  CRect rect;
  control->GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

CSize ClientSize(const CWnd& wnd) {
  CRect rect;
  wnd.GetClientRect(&rect);
  return rect.Size();
}

HICON WorkbenchIcon(UINT id) { return LoadIcon(WorkbenchGetLibInstance(), MAKEINTRESOURCE(id)); }

HICON HideGroupsIcon(CWnd& bar) {
  return reinterpret_cast<HICON>(bar.GetDlgItem(CEventsDlg::kHideGroupsButton)->SendMessage(BM_GETIMAGE, IMAGE_ICON));
}

class EventsBar : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    workbenchtest::TestUserRoot::Get();
    uitest::TakeMessageBoxes();
    uitest::TakePopupMenus();
    uitest::TakeUnexpectedDialogs();
    frame = NewFrame(800);
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    for (CFrameWnd* made : frames) {
      if (::IsWindow(made->m_hWnd)) made->DestroyWindow();
    }
    uitest::PumpMessages();
    platform::ui::ResetSystemMetrics();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    FrameworkUiTest::TearDown();
  }
  // A frame with a client area 900 wide and `height` high (its window has no frame of its own).
  CFrameWnd* NewFrame(int height) {
    auto* made = new CFrameWnd;
    if (!made->Create(nullptr, "Review", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, height))) return nullptr;
    made->EnableDocking(CBRS_ALIGN_ANY);
    frames.push_back(made);
    return made;
  }
  // The host's bar, docked at the right and shown.
  CEventsDlg* DockedBar(RecordingHost& owner, CFrameWnd* in = nullptr) {
    in = in ? in : frame;
    if (owner.CreateEventsDialog(in) != 1) return nullptr;
    CEventsDlg* bar = owner.GetEventsDlg();
    in->DockControlBar(bar, AFX_IDW_DOCKBAR_RIGHT);
    in->ShowControlBar(bar, TRUE, FALSE);
    uitest::PumpMessages();
    return bar;
  }
  // Ten events of three groups, at seconds 0 to 9.
  static void TenEvents(RecordingHost& owner) {
    const char* types[] = {"Arousal", "Apnoe", "Marker"};
    for (int i = 0; i < 10; ++i) {
      const std::string name = "E" + std::to_string(i);
      owner.Add(name.c_str(), types[i % 3], i);
    }
  }
  // The display-montage bar of the same document, docked at the right as a square of the size.
  CDisplayMtgDlg* DockedMontage(int size) {
    montageHost.events = host.GetEventsDlg();
    if (montageHost.CreateDisplayMtgDialog(frame) != 1) return nullptr;
    CDisplayMtgDlg* montage = montageHost.GetDisplayMtgDlg();
    montage->m_nDockedSize = size;
    frame->DockControlBar(montage, AFX_IDW_DOCKBAR_RIGHT);
    frame->ShowControlBar(montage, TRUE, FALSE);
    host.montage = montage;
    uitest::PumpMessages();
    return montage;
  }
  static void Command(CWnd& bar, UINT id) {
    CWnd* control = bar.GetDlgItem(static_cast<int>(id));
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control ? control->m_hWnd : nullptr));
  }
  static CCheckListBox* Groups(CEventsDlg& bar) {
    return static_cast<CCheckListBox*>(bar.GetDlgItem(CEventsDlg::kGroupList));
  }
  static std::vector<int> Checks(CEventsDlg& bar) {
    std::vector<int> checks;
    for (int i = 0; i < Groups(bar)->GetCount(); ++i) checks.push_back(Groups(bar)->GetCheck(i));
    return checks;
  }
  static std::vector<int> SelectedRows(CEventsDlg& bar) {
    std::vector<int> rows;
    for (int row = bar.GetEventListCtrl()->GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = bar.GetEventListCtrl()->GetNextItem(row, LVNI_SELECTED))
      rows.push_back(row);
    return rows;
  }
  // The reference size w x h: "&Vorherige" as the template and the dialog font make it.
  static CSize Reference(CEventsDlg& bar) {
    CRect rect;
    bar.GetDlgItem(CEventsDlg::kPreviousButton)->GetWindowRect(&rect);
    return rect.Size();
  }

  workbenchtest::ReportedAssertions reports;
  std::vector<CFrameWnd*> frames;
  CFrameWnd* frame = nullptr;
  MontageHost montageHost;
  RecordingHost host;
};

TEST_F(EventsBar, AHostMakesAHiddenBarDockingRightWithItsGroupsAndRowsOnce) {
  host.AddGroup("Arousal", 1);
  host.AddGroup("Apnoe", 0);
  host.AddGroup("Marker", 1);
  TenEvents(host);
  ASSERT_EQ(host.CreateEventsDialog(frame), 1);
  CEventsDlg* bar = host.GetEventsDlg();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_TRUE(bar->IsKindOf(CEventsDlg::GetThisClass()));
  EXPECT_EQ(static_cast<UINT>(bar->GetDlgCtrlID()), CEventsDlg::kTemplateId);
  EXPECT_EQ(bar->m_dwDockStyle & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  CCheckListBox* groups = Groups(*bar);
  ASSERT_EQ(groups->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    CString name;
    groups->GetText(i, name);
    EXPECT_EQ(name, host.GetGroupNameAt(i));
    EXPECT_EQ(groups->GetItemDataPtr(i), host.Group(i));
  }
  EXPECT_EQ(Checks(*bar), (std::vector<int>{1, 0, 1}));
  // The filter was applied once, at the dialog's initialisation, before the bar had its groups.
  EXPECT_EQ(host.updates, 1);
  EXPECT_EQ(bar->GetEventCount(), 7);  // not E1, E4, E7 of "Apnoe"
  EXPECT_TRUE(reports.Sources().empty());

  // Marking and unmarking change the checks only; the filter takes them into the records and the rows.
  Command(*bar, CEventsDlg::kMarkAllButton);
  EXPECT_EQ(Checks(*bar), (std::vector<int>{1, 1, 1}));
  Command(*bar, CEventsDlg::kUnmarkAllButton);
  EXPECT_EQ(Checks(*bar), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(host.updates, 1);
  EXPECT_EQ(host.GetGroupCheckedAt(0), 1);
  groups->SetCheck(2, 1);
  Command(*bar, CEventsDlg::kApplyFilterButton);
  EXPECT_EQ(host.updates, 2);
  EXPECT_EQ(host.Group(0)->m_bChecked, 0);
  EXPECT_EQ(host.Group(2)->m_bChecked, 1);
  EXPECT_EQ(bar->GetEventCount(), 3);  // E2, E5, E8

  // A group item without record is reported, and the filter goes on.
  groups->AddString("Fremd");
  Command(*bar, CEventsDlg::kApplyFilterButton);
  EXPECT_EQ(reports.Sources(), std::vector<std::string>{"evntsdlg"});
  EXPECT_EQ(host.updates, 3);
  groups->DeleteString(3);

  // A second bar for the same settings is reported and made all the same.
  ASSERT_EQ(host.CreateEventsDialog(frame), 1);
  EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"evntsdlg", "EvntsdlgInfo"}));
  EXPECT_NE(host.GetEventsDlg(), bar);
  // The first bar's window going does not take the second from the settings.
  bar->DestroyWindow();
  EXPECT_NE(host.GetEventsDlg(), nullptr);
}

TEST_F(EventsBar, SettingsKeepGroupsFlagsAndWidths) {
  // Constructed: groups hidden, no group hidden, the default widths and floating place.
  EXPECT_EQ(host.GetHideGroups(), 1);
  EXPECT_EQ(host.GetHiddenGroups(), 0);
  EXPECT_EQ(host.GetFloatingX(), 500);
  EXPECT_EQ(host.GetFloatingY(), 200);
  EXPECT_EQ(host.GetEventsDlg(), nullptr);
  const UINT widths[] = {host.GetHdrAstWidth(), host.GetHdrNameWidth(), host.GetHdrTypeWidth(),
                         host.GetHdrTimeWidth(), host.GetHdrDurationWidth()};
  EXPECT_EQ(std::vector<UINT>(std::begin(widths), std::end(widths)), (std::vector<UINT>{15, 40, 40, 40, 60}));
  host.SetHdrAstWidth(22);
  EXPECT_EQ(host.GetHdrAstWidth(), 22u);
  EXPECT_EQ(host.GetHdrNameWidth(), 40u);

  // Adding an unchecked group sets the hidden-groups flag; adding a checked one never clears it.
  host.AddGroup("Arousal", 1);
  EXPECT_EQ(host.GetHiddenGroups(), 0);
  host.AddGroup("Apnoe", 0);
  EXPECT_EQ(host.GetHiddenGroups(), 1);
  host.AddGroup("Marker", 1);
  EXPECT_EQ(host.GetHiddenGroups(), 1);
  EXPECT_EQ(host.GetGroupsNum(), 3u);
  // Checking: 0 sets the flag; 1 clears it only when no group stays unchecked.
  struct Step {
    int index, checked, hidden;
  } steps[] = {{1, 1, 0}, {0, 0, 1}, {2, 1, 1}, {0, 1, 0}, {2, 0, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.index * 10 + step.checked);
    host.SetGroupCheckedAt(step.index, step.checked);
    EXPECT_EQ(host.GetGroupCheckedAt(step.index), step.checked);
    EXPECT_EQ(host.GetHiddenGroups(), step.hidden);
  }
  // An index outside the groups raises the invalid-argument exception.
  EXPECT_TRUE(Raises<CInvalidArgException>([&] { host.SetGroupCheckedAt(3, 1); }));
  EXPECT_TRUE(Raises<CInvalidArgException>([&] { host.GetGroupCheckedAt(-1); }));
  EXPECT_TRUE(Raises<CInvalidArgException>([&] { host.GetGroupNameAt(3); }));

  // Groups are deleted by their exact name; the flag stays.
  host.DeleteGroup("marker");
  EXPECT_EQ(host.GetGroupsNum(), 3u);
  host.DeleteGroup("Marker");
  EXPECT_EQ(host.GetGroupsNum(), 2u);
  EXPECT_EQ(host.GetGroupNameAt(1), CString("Apnoe"));
  EXPECT_EQ(host.GetHiddenGroups(), 1);
  host.RemoveAllGroups();
  EXPECT_EQ(host.GetGroupsNum(), 0u);
  EXPECT_EQ(host.GetHiddenGroups(), 1);

  // Records are deleted by name, type and key, exactly, or by type and key.
  host.Add("Weckreaktion", "Arousal", 1, 1, 100);
  host.Add("Weckreaktion", "Arousal", 2, 1, 200);
  host.Add("Zentral", "Apnoe", 3, 1, 100);
  struct Deletion {
    const char* name;
    const char* type;
    LONG key;
    int ignoreName;
    INT_PTR left;
  } deletions[] = {{"weckreaktion", "Arousal", 100, 0, 3}, {"Weckreaktion", "arousal", 100, 1, 3},
                   {"Weckreaktion", "Arousal", 300, 0, 3}, {"Anders", "Arousal", 200, 1, 2},
                   {"Zentral", "Apnoe", 100, 0, 1}};
  for (const Deletion& d : deletions) {
    SCOPED_TRACE(d.name);
    host.DeleteEvent(d.name, d.type, d.key, d.ignoreName);
    EXPECT_EQ(host.Records(), d.left);
  }
  EXPECT_EQ(host.Record(0)->m_nKey, 100);
  // A record that is not one of the settings' is left alone.
  SEVENTDATA stranger;
  host.DeleteEvent(&stranger, 1);
  EXPECT_EQ(host.Records(), 1);
  EXPECT_TRUE(reports.Sources().empty());
}

TEST_F(EventsBar, ReplacingAGroupRenamesOrDropsItsEventsFromTheBar) {
  host.AddGroup("Arousal", 1);
  host.AddGroup("Apnoe", 1);
  TenEvents(host);  // Apnoe: E1, E4, E7; Marker is no group and listed
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetEventCount(), 10);
  // The bar's checks are taken into the records first.
  Groups(*bar)->SetCheck(0, 0);
  host.ReplaceGroup("Apnoe", "Hypopnoe", 1);
  EXPECT_EQ(host.GetGroupCheckedAt(0), 0);
  EXPECT_EQ(host.GetGroupNameAt(1), CString("Hypopnoe"));
  CString shown;
  Groups(*bar)->GetText(1, shown);
  EXPECT_EQ(shown, CString("Hypopnoe"));
  EXPECT_EQ(bar->GetEventCount(), 10);
  const SEVENTDATA* found = nullptr;
  EXPECT_EQ(bar->FindEvent("E4", "Hypopnoe", host.Record(4)->m_nKey, 0, &found), 4);
  EXPECT_EQ(found, host.Record(4));
  EXPECT_EQ(bar->FindEvent("E4", "Apnoe", host.Record(4)->m_nKey, 0, &found), -1);
  EXPECT_EQ(found, nullptr);

  // Without keep the group and the records stay in the settings; the bar no longer shows them.
  host.ReplaceGroup("Hypopnoe", "Weg", 0);
  EXPECT_EQ(host.GetGroupsNum(), 2u);
  EXPECT_EQ(host.GetGroupNameAt(1), CString("Hypopnoe"));
  EXPECT_EQ(Groups(*bar)->GetCount(), 1);
  EXPECT_EQ(bar->GetEventCount(), 7);
  EXPECT_EQ(host.Records(), 10);
  EXPECT_EQ(host.Record(4)->m_strType, CString("Weg"));
}

TEST_F(EventsBar, RowOperations) {
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  CEvtCtrlList* list = bar->GetEventListCtrl();
  ASSERT_EQ(bar->GetEventCount(), 10);
  SEVENTDATA* extra = host.Add("Extra", "Marker", 20);
  // Beyond the count appends; within inserts.
  bar->AddEvent(50, extra, 1);
  EXPECT_EQ(list->GetEvent(10), extra);
  EXPECT_EQ(list->GetItemCount(), 11);
  EXPECT_EQ(bar->DeleteEvent(extra), 10);
  EXPECT_EQ(bar->DeleteEvent(extra), -1);
  bar->AddEvent(2, extra, 1);
  EXPECT_EQ(list->GetEvent(2), extra);
  // Replacing beyond the count does nothing.
  bar->UpdateEvent(11, host.Record(0));
  bar->UpdateEvent(2, host.Record(9));
  EXPECT_EQ(list->GetEvent(2), host.Record(9));
  EXPECT_EQ(bar->GetEventCount(), 11);
  // A type's rows go from the last to the first; an empty type removes nothing.
  bar->DeleteGroupEvents("");
  bar->DeleteGroupEvents(nullptr);
  bar->DeleteGroupEvents("apnoe");
  EXPECT_EQ(bar->GetEventCount(), 11);
  bar->DeleteGroupEvents("Apnoe");
  EXPECT_EQ(bar->GetEventCount(), 8);
  for (int row = 0; row < bar->GetEventCount(); ++row) EXPECT_NE(list->GetEvent(row)->m_strType, CString("Apnoe"));

  // Searching skips records without the mark and compares texts exactly.
  bar->DeleteAllEvents();
  EXPECT_EQ(list->GetItemCount(), 0);
  for (INT_PTR i = 0; i < 10; ++i) bar->AddEvent(0xFFFFFFFF, host.Record(i), 0);
  bar->UpdateEventCount();
  SEVENTDATA* third = host.Record(3);
  EXPECT_EQ(bar->FindEvent("E3", "Arousal", third->m_nKey, 0, nullptr), 3);
  EXPECT_EQ(bar->FindEvent("x", "Arousal", third->m_nKey, 1, nullptr), 3);
  EXPECT_EQ(bar->FindEvent("e3", "Arousal", third->m_nKey, 0, nullptr), -1);
  third->m_nMark = 0;
  EXPECT_EQ(bar->FindEvent("E3", "Arousal", third->m_nKey, 0, nullptr), -1);
  third->m_nMark = SEVENTDATA::kValidMark;

  // The selected event's record is copied but for its mark; a key of -1 is refused.
  ASSERT_EQ(bar->SetCurSel(4), 1);
  SEVENTDATA copy;
  copy.m_nMark = 7;
  ASSERT_EQ(bar->GetSelEventData(&copy), 1);
  EXPECT_EQ(copy.m_nMark, 7);
  EXPECT_EQ(copy.m_strName, CString("E4"));
  EXPECT_EQ(copy.m_strType, CString("Apnoe"));
  EXPECT_EQ(copy.m_nKey, host.Record(4)->m_nKey);
  EXPECT_EQ(copy.m_bDeletable, 1);
  EXPECT_EQ(bar->GetSelEventData(nullptr), 0);
  host.Record(4)->m_nKey = -1;
  EXPECT_EQ(bar->GetSelEventData(&copy), 0);

  // Rows below -1 or at or beyond the count are refused; -1 clears the selection.
  for (int row : {-2, 10, 11}) EXPECT_EQ(bar->SetCurSel(row), 0) << row;
  EXPECT_EQ(SelectedRows(*bar), std::vector<int>{4});
  EXPECT_EQ(bar->SetCurSel(-1), 1);
  EXPECT_TRUE(SelectedRows(*bar).empty());
  // A row of a key of -1 cannot be gone to.
  host.goneTo.clear();
  ASSERT_EQ(bar->SetCurSel(4), 1);
  EXPECT_TRUE(host.goneTo.empty());
}

TEST_F(EventsBar, PreviousAndNextStepThroughTheRows) {
  for (int i = 0; i < 200; ++i) host.Add(("E" + std::to_string(i)).c_str(), "Marker", i);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  CEvtCtrlList* list = bar->GetEventListCtrl();
  // Without a selected row the user is asked to choose one.
  uitest::AnswerMessageBox(IDOK);
  uitest::AnswerMessageBox(IDOK);
  Command(*bar, CEventsDlg::kNextButton);
  Command(*bar, CEventsDlg::kPreviousButton);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>(2, "Bitte w\xE4hlen sie ein Ereignis aus, bevor sie diesen Knopf ben\xFCtzen."));
  EXPECT_TRUE(host.goneTo.empty());

  // On the first row "Vorherige", on the last "Nächste" only focus the list.
  ASSERT_EQ(bar->SetCurSel(0), 1);
  host.goneTo.clear();
  frame->SetFocus();
  Command(*bar, CEventsDlg::kPreviousButton);
  EXPECT_EQ(CWnd::GetFocus(), list);
  EXPECT_TRUE(host.goneTo.empty());
  ASSERT_EQ(bar->SetCurSel(199), 1);
  host.goneTo.clear();
  frame->SetFocus();
  Command(*bar, CEventsDlg::kNextButton);
  EXPECT_EQ(CWnd::GetFocus(), list);
  EXPECT_TRUE(host.goneTo.empty());
  EXPECT_EQ(SelectedRows(*bar), std::vector<int>{199});

  // Elsewhere the neighbour row is chosen, gone to, and the list scrolls by 16 pixels.
  CRect row;
  ASSERT_TRUE(list->GetItemRect(0, &row, LVIR_BOUNDS));
  const int rowsPerStep = 16 / row.Height();
  ASSERT_EQ(bar->SetCurSel(20), 1);
  list->EnsureVisible(0, FALSE);
  host.goneTo.clear();
  int top = list->GetTopIndex();
  Command(*bar, CEventsDlg::kNextButton);
  EXPECT_EQ(SelectedRows(*bar), std::vector<int>{21});
  EXPECT_EQ(list->GetItemState(21, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
  ASSERT_FALSE(host.goneTo.empty());
  EXPECT_EQ(host.goneTo.back(), std::make_pair(host.Record(21)->m_nKey, LONG{21}));
  EXPECT_EQ(list->GetTopIndex(), top + rowsPerStep);
  top = list->GetTopIndex();
  Command(*bar, CEventsDlg::kPreviousButton);
  Command(*bar, CEventsDlg::kPreviousButton);
  EXPECT_EQ(SelectedRows(*bar), std::vector<int>{19});
  EXPECT_EQ(host.goneTo.back(), std::make_pair(host.Record(19)->m_nKey, LONG{19}));
  EXPECT_EQ(list->GetTopIndex(), std::max(0, top - 2 * rowsPerStep));

  // A click on the row already chosen goes to its event again.
  host.goneTo.clear();
  CRect chosen;
  ASSERT_TRUE(list->GetItemRect(19, &chosen, LVIR_BOUNDS));
  uitest::Click(list->m_hWnd, chosen.CenterPoint());
  ASSERT_FALSE(host.goneTo.empty());
  EXPECT_EQ(host.goneTo.back(), std::make_pair(host.Record(19)->m_nKey, LONG{19}));
}

TEST_F(EventsBar, EachBarRemembersItsOwnLastReportedRow) {
  RecordingHost second;
  TenEvents(host);
  TenEvents(second);
  CFrameWnd* otherFrame = NewFrame(800);
  ASSERT_NE(otherFrame, nullptr);
  CEventsDlg* first = DockedBar(host);
  CEventsDlg* other = DockedBar(second, otherFrame);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(first->SetCurSel(5), 1);
  EXPECT_EQ(host.goneTo.back(), std::make_pair(host.Record(5)->m_nKey, LONG{5}));
  ASSERT_EQ(other->SetCurSel(5), 1);
  ASSERT_FALSE(second.goneTo.empty());
  EXPECT_EQ(second.goneTo.back(), std::make_pair(second.Record(5)->m_nKey, LONG{5}));
}

TEST_F(EventsBar, DeletingAsksForTheDeletableOnes) {
  struct Case {
    const char* what;
    std::vector<int> deletable;  // of the rows 2, 3 and 4
    int answer;
    std::string text;  // the message or question shown
    UINT type;
    std::vector<std::string> deleted;
  } cases[] = {
      {"one of three", {0, 1, 0}, IDYES,
       "Es k\xF6nnen nur 1 der 3 Ereignisse gel\xF6scht werden.\nSollen die Ereignisse gel\xF6scht werden?",
       MB_YESNO | MB_ICONWARNING, {"E3"}},
      {"none", {0, 0, 0}, IDOK, "Keines der gew\xE4hlten Ereignisse kann gel\xF6scht werden.", MB_OK | MB_ICONEXCLAMATION, {}},
      {"all", {1, 1, 1}, IDYES, "Sollen die Ereignisse gel\xF6scht werden?", MB_YESNO | MB_ICONWARNING,
       {"E2", "E3", "E4"}},
      {"all, answered No", {1, 1, 1}, IDNO, "Sollen die Ereignisse gel\xF6scht werden?", MB_YESNO | MB_ICONWARNING, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost owner;
    TenEvents(owner);
    for (int i = 0; i < 3; ++i) owner.Record(2 + i)->m_bDeletable = c.deletable[static_cast<size_t>(i)];
    CEventsDlg* bar = DockedBar(owner);
    ASSERT_NE(bar, nullptr);
    for (int row : {2, 3, 4}) bar->GetEventListCtrl()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    uitest::AnswerMessageBox(c.answer);
    Command(*bar, CEventsDlg::kDeleteButton);
    const auto shown = uitest::TakeMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string(shown[0].text.GetString()), c.text);
    EXPECT_EQ(shown[0].type & (MB_TYPEMASK | MB_ICONMASK), c.type);
    EXPECT_EQ(owner.deleted, c.deleted);
    EXPECT_EQ(owner.Records(), static_cast<INT_PTR>(10 - c.deleted.size()));
    EXPECT_EQ(bar->GetEventCount(), static_cast<int>(10 - c.deleted.size()));
    if (c.answer == IDYES) {
      EXPECT_TRUE(SelectedRows(*bar).empty());
    } else {
      EXPECT_EQ(SelectedRows(*bar).size(), 3u);
    }
    bar->DestroyWindow();
  }
}

TEST_F(EventsBar, ARecordTheHostDeletedWithAnotherEndsTheDeleting) {
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  // Deleting E2 takes E3 with it, as a dependent event; E3 is not read after it is gone.
  host.alsoDeletes = [&](const SEVENTDATA* record) {
    return record->m_strName == "E2" ? host.Record(3) : nullptr;
  };
  for (int row : {2, 3, 4}) bar->GetEventListCtrl()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  uitest::AnswerMessageBox(IDYES);
  Command(*bar, CEventsDlg::kDeleteButton);
  uitest::TakeMessageBoxes();
  EXPECT_EQ(host.deleted, std::vector<std::string>{"E2"});
  EXPECT_EQ(host.Records(), 8);
  EXPECT_EQ(bar->GetEventCount(), 8);
  // A damaged record ends it too.
  host.alsoDeletes = nullptr;
  host.Record(2)->m_nMark = 0;  // E4 now
  for (int row : {1, 2}) bar->GetEventListCtrl()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  uitest::AnswerMessageBox(IDYES);
  Command(*bar, CEventsDlg::kDeleteButton);
  uitest::TakeMessageBoxes();
  EXPECT_EQ(host.deleted, (std::vector<std::string>{"E2", "E1"}));
}

TEST_F(EventsBar, TheDeleteKeyActsWhileTheDeleteButtonShows) {
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  CEvtCtrlList* list = bar->GetEventListCtrl();
  ASSERT_EQ(bar->SetCurSel(1), 1);
  uitest::AnswerMessageBox(IDNO);
  uitest::KeyDown(list->m_hWnd, VK_DELETE);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Sollen die Ereignisse gel\xF6scht werden?"});
  uitest::AnswerMessageBox(IDNO);
  bar->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Sollen die Ereignisse gel\xF6scht werden?"});
  bar->HideDeleteButton();
  EXPECT_FALSE(bar->GetDlgItem(CEventsDlg::kDeleteButton)->IsWindowVisible());
  uitest::KeyDown(list->m_hWnd, VK_DELETE);
  bar->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  uitest::ClearScripts();
  EXPECT_EQ(host.Records(), 10);
}

TEST_F(EventsBar, TheColumnMenuShowsAndHidesColumns) {
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  CEvtCtrlList* list = bar->GetEventListCtrl();
  CHeaderCtrl* header = list->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  auto rightClick = [&](HWND where, CPoint point, UINT choice) {
    uitest::ChooseFromPopupMenu(choice);
    uitest::MouseDown(where, point, MK_RBUTTON);
    uitest::MouseUp(where, point, MK_RBUTTON);
    uitest::PumpMessages();
    const auto menus = uitest::TakePopupMenus();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    return menus;
  };
  auto overHeader = [&](int column) {
    CRect item;
    header->GetItemRect(column, &item);
    return CPoint(item.left + 3, item.CenterPoint().y);
  };
  // The comment mark, the name, the type and the time open the menu, with the columns checked by width.
  for (int column = 0; column < 4; ++column) {
    SCOPED_TRACE(column);
    const auto menus = rightClick(header->m_hWnd, overHeader(column), 0);
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].size(), 1u);
    EXPECT_EQ(menus[0][0].text, CString("Spalten anzeigen/verbergen"));
    EXPECT_NE(menus[0][0].state & MF_POPUP, 0u);
    const auto& items = menus[0][0].submenu;
    ASSERT_EQ(items.size(), 3u);
    const std::pair<UINT, const char*> expected[] = {{5390, "Typ"}, {5391, "Zeit"}, {5392, "Dauer"}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].id, expected[i].first);
      EXPECT_EQ(items[i].text, CString(expected[i].second));
      EXPECT_NE(items[i].state & MF_CHECKED, 0u);
    }
  }
  // The duration's header and the rows below the headers open nothing.
  EXPECT_TRUE(rightClick(header->m_hWnd, overHeader(4), 0).empty());
  CRect row;
  ASSERT_TRUE(list->GetItemRect(1, &row, LVIR_BOUNDS));
  EXPECT_TRUE(rightClick(list->m_hWnd, row.CenterPoint(), 0).empty());

  // Hiding the type sets its width to 0; showing it again 2; the five widths come back from the list.
  EXPECT_FALSE(rightClick(header->m_hWnd, overHeader(1), CEventsDlg::kShowTypeItem).empty());
  EXPECT_EQ(host.GetHdrTypeWidth(), 0u);
  EXPECT_EQ(list->GetColumnWidth(2), 0);
  const auto menus = rightClick(header->m_hWnd, overHeader(1), CEventsDlg::kShowTypeItem);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0][0].submenu[0].state & MF_CHECKED, 0u);
  EXPECT_EQ(host.GetHdrTypeWidth(), 2u);
  EXPECT_EQ(list->GetColumnWidth(2), 2);
  EXPECT_EQ(host.GetHdrNameWidth(), 40u);
  EXPECT_EQ(host.GetHdrDurationWidth(), 60u);
  EXPECT_TRUE(reports.Sources().empty());

  // Widths adding up to 0 but for the comment mark are reported, and applied.
  host.SetHdrNameWidth(0);
  host.SetHdrTimeWidth(0);
  host.SetHdrDurationWidth(0);
  rightClick(header->m_hWnd, overHeader(0), CEventsDlg::kShowTypeItem);
  EXPECT_EQ(reports.Sources(), std::vector<std::string>{"evntsdlg"});
  EXPECT_EQ(list->GetColumnWidth(1), 0);
  EXPECT_EQ(host.GetHdrTypeWidth(), 0u);
}

TEST_F(EventsBar, DraggedOrFittedDividersStoreTheWidths) {
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  CEvtCtrlList* list = bar->GetEventListCtrl();
  uitest::DragColumnDivider(list->m_hWnd, 1, 30);
  EXPECT_EQ(host.GetHdrNameWidth(), 70u);
  EXPECT_EQ(host.GetHdrTypeWidth(), 40u);
  uitest::DoubleClickColumnDivider(list->m_hWnd, 3);
  uitest::PumpMessages();
  EXPECT_NE(list->GetColumnWidth(3), 40);
  EXPECT_EQ(host.GetHdrTimeWidth(), static_cast<UINT>(list->GetColumnWidth(3)));
  EXPECT_EQ(host.GetHdrNameWidth(), 70u);
}

TEST_F(EventsBar, ControlsArePlacedFromTheReferenceButton) {
  host.AddGroup("Arousal", 1);
  host.AddGroup("Apnoe", 1);
  TenEvents(host);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  const CSize ref = Reference(*bar);
  const int w = ref.cx, h = ref.cy;
  ASSERT_GT(w, 0);
  const CSize client = ClientSize(*bar);
  EXPECT_EQ(client, CSize(200, 800));
  auto at = [&](UINT id) { return ClientRectIn(*bar, bar->GetDlgItem(static_cast<int>(id))); };
  auto shown = [&](UINT id) { return (bar->GetDlgItem(static_cast<int>(id))->GetStyle() & WS_VISIBLE) != 0; };
  const int R = client.cx, X = 2, Y = h / 2 + 2;

  // Docked, groups hidden: the list below the close button, the buttons below the list.
  {
    SCOPED_TRACE("docked, groups hidden");
    const int B = 800, H = B - h - 8 - Y;
    EXPECT_EQ(at(CEventsDlg::kEventList), CRect(X + 4, Y + 4, X + 4 + R - 8, Y + 4 + H));
    EXPECT_EQ(at(CEventsDlg::kCloseButton), CRect(R - 4 - w / 2, 4, R - 4 - w / 2 + w / 2, 4 + h / 2));
    const int y = Y + H + 4;
    EXPECT_EQ(at(CEventsDlg::kPreviousButton), CRect(X + 4, y, X + 4 + w, y + h));
    EXPECT_EQ(at(CEventsDlg::kNextButton), CRect(X + w + 4, y, X + 2 * w + 4, y + h));
    EXPECT_EQ(at(CEventsDlg::kDeleteButton), CRect(X + 2 * w + 4, y, X + 3 * w + 4, y + h));
    EXPECT_EQ(at(CEventsDlg::kHelpButton), CRect(R - 4 - w, y, R - 4, y + h));
    EXPECT_EQ(at(CEventsDlg::kHideGroupsButton), CRect(R - 4 - 2 * w, y, R - 4 - w, y + h));
    for (UINT id : {CEventsDlg::kApplyFilterButton, CEventsDlg::kMarkAllButton, CEventsDlg::kUnmarkAllButton,
                    CEventsDlg::kGroupList, CEventsDlg::kHiddenTypesNotice})
      EXPECT_FALSE(shown(id)) << id;
    EXPECT_EQ(HideGroupsIcon(*bar), WorkbenchIcon(16590));
  }
  // "Gruppen verbergen" shows the groups below the list.
  Command(*bar, CEventsDlg::kHideGroupsButton);
  EXPECT_EQ(host.GetHideGroups(), 0);
  EXPECT_EQ(HideGroupsIcon(*bar), WorkbenchIcon(16589));
  {
    SCOPED_TRACE("docked, groups shown");
    const int y = 800 - 120;
    EXPECT_EQ(at(CEventsDlg::kApplyFilterButton), CRect(X + 4, y, X + 4 + w, y + h));
    EXPECT_EQ(at(CEventsDlg::kMarkAllButton), CRect(X + w + 4, y, X + 2 * w + 4, y + h));
    EXPECT_EQ(at(CEventsDlg::kUnmarkAllButton), CRect(X + 2 * w + 4, y, X + 3 * w + 4, y + h));
    EXPECT_EQ(at(CEventsDlg::kGroupList), CRect(X + 4, y + h, X + 4 + R - 8, y + h + 116 - h));
    for (UINT id : {CEventsDlg::kApplyFilterButton, CEventsDlg::kMarkAllButton, CEventsDlg::kUnmarkAllButton,
                    CEventsDlg::kGroupList})
      EXPECT_TRUE(shown(id)) << id;
    const int H = (800 - 120) - h - 8 - Y;
    EXPECT_EQ(at(CEventsDlg::kEventList), CRect(X + 4, Y + 4, X + 4 + R - 8, Y + 4 + H));
    EXPECT_EQ(at(CEventsDlg::kPreviousButton).top, Y + H + 4);
  }
  // Hidden again with a group unchecked: the notice stands at the top right.
  host.SetGroupCheckedAt(1, 0);
  Command(*bar, CEventsDlg::kHideGroupsButton);
  EXPECT_EQ(HideGroupsIcon(*bar), WorkbenchIcon(16590));
  {
    SCOPED_TRACE("docked, groups hidden, one unchecked");
    ASSERT_TRUE(shown(CEventsDlg::kHiddenTypesNotice));
    const CRect notice = at(CEventsDlg::kHiddenTypesNotice);
    EXPECT_EQ(notice.right, R - 16);
    EXPECT_EQ(notice.top, 2);
    CString text;
    bar->GetDlgItemText(CEventsDlg::kHiddenTypesNotice, text);
    EXPECT_EQ(text, CString("Einige Typen sind ausg."));
  }
  // Floating: no left margin; room at the top for the notice only.
  host.SetHideGroups(0);
  frame->FloatControlBar(bar, CPoint(300, 100));
  uitest::PumpMessages();
  ASSERT_TRUE(bar->IsFloating());
  {
    SCOPED_TRACE("floating, groups shown");
    const CSize size = ClientSize(*bar);
    ASSERT_EQ(size, CSize(bar->m_nFloatingWidth, bar->m_nFloatingHeight));
    const int B = bar->m_nFloatingHeight, y = B - 120, H = (B - 120) - h - 8;
    EXPECT_EQ(at(CEventsDlg::kApplyFilterButton), CRect(4, y, 4 + w, y + h));
    EXPECT_EQ(at(CEventsDlg::kEventList), CRect(4, 4, 4 + size.cx - 8, 4 + H));
    EXPECT_FALSE(shown(CEventsDlg::kCloseButton));
    EXPECT_FALSE(shown(CEventsDlg::kHiddenTypesNotice));
  }
  host.SetHideGroups(1);
  {
    SCOPED_TRACE("floating, groups hidden, one unchecked");
    const int Yf = h / 2 + 2, H = bar->m_nFloatingHeight - h - 8 - Yf;
    EXPECT_EQ(at(CEventsDlg::kEventList), CRect(4, Yf + 4, 4 + ClientSize(*bar).cx - 8, Yf + 4 + H));
    EXPECT_TRUE(shown(CEventsDlg::kHiddenTypesNotice));
  }
}

TEST_F(EventsBar, ADockedBarTooShortForTheGroupsHidesThem) {
  host.AddGroup("Arousal", 1);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  const int w = Reference(*bar).cx;
  host.SetHideGroups(0);
  ASSERT_TRUE(bar->GetDlgItem(CEventsDlg::kGroupList)->IsWindowVisible());
  // One pixel higher than 2w + 128 keeps them; 2w + 128 hides them.
  frame->SetWindowPos(nullptr, 0, 0, 900, 2 * w + 129, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  uitest::PumpMessages();
  EXPECT_EQ(bar->m_nDockedHeight, 2 * w + 129);
  EXPECT_EQ(host.GetHideGroups(), 0);
  frame->SetWindowPos(nullptr, 0, 0, 900, 2 * w + 128, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  uitest::PumpMessages();
  EXPECT_EQ(host.GetHideGroups(), 1);
  EXPECT_FALSE(bar->GetDlgItem(CEventsDlg::kGroupList)->IsWindowVisible());
  EXPECT_EQ(HideGroupsIcon(*bar), WorkbenchIcon(16590));
}

TEST_F(EventsBar, TheFrameGetsTheSizesTheBarAsksFor) {
  platform::ui::SetScreen(1280, 1024, 96);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  const int h = Reference(*bar).cy;
  // Without a display-montage bar the docked bar takes the frame's client height.
  EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_VERTDOCK), CSize(200, 800));
  EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_VERTDOCK | LM_STRETCH), CSize(200, 32767));
  EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_HORZDOCK | LM_HORZ | LM_STRETCH), CSize(32767, 800));
  // Below a docked, visible display-montage bar: its width and the height it leaves.
  CDisplayMtgDlg* montage = DockedMontage(250);
  ASSERT_NE(montage, nullptr);
  EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_VERTDOCK), CSize(250, 548));
  frame->RecalcLayout();
  uitest::PumpMessages();
  EXPECT_EQ(ClientSize(*bar), CSize(250, 548));
  // A floating one leaves the whole height.
  frame->FloatControlBar(montage, CPoint(100, 100));
  uitest::PumpMessages();
  EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_VERTDOCK), CSize(250, 800));
  frame->ShowControlBar(montage, FALSE, FALSE);
  uitest::PumpMessages();

  // Floating sizes.
  struct Case {
    int length;
    DWORD mode;
    CSize size;
  } cases[] = {
      {0, LM_MRUWIDTH, {200, 400}},
      {250, LM_LENGTHY | LM_COMMIT, {200, 250}},
      {100, LM_LENGTHY | LM_COMMIT, {200, 250}},
      {251, LM_LENGTHY | LM_COMMIT, {200, 251}},
      {2000, LM_LENGTHY | LM_COMMIT, {200, 1024 - 50}},
      {6 * h + 16, LM_HORZ | LM_COMMIT, {6 * h + 16, 974}},
      {10, LM_HORZ | LM_COMMIT, {6 * h + 16, 974}},
      {300, LM_HORZ | LM_COMMIT, {300, 974}},
      {2000, LM_HORZ | LM_COMMIT, {640 - 50, 974}},
      {0, LM_MRUWIDTH, {590, 974}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.mode);
    EXPECT_EQ(bar->CalcDynamicLayout(c.length, c.mode), c.size);
  }
  // The close button shows only while docked.
  CWnd* close = bar->GetDlgItem(CEventsDlg::kCloseButton);
  EXPECT_TRUE(close->IsWindowVisible());
  bar->m_nFloatingWidth = 200;
  bar->m_nFloatingHeight = 400;
  frame->FloatControlBar(bar, CPoint(200, 200));
  uitest::PumpMessages();
  EXPECT_FALSE(close->IsWindowVisible());
  EXPECT_EQ(ClientSize(*bar), CSize(200, 400));
}

TEST_F(EventsBar, DraggingTheLeftEdgeSizesTheDockedWidth) {
  platform::ui::SetScreen(1280, 1024, 96);
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  // The cursor: the west-east arrow in the strip, the arrow elsewhere.
  uitest::MouseMove(bar->m_hWnd, CPoint(3, 300));
  EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  uitest::MouseMove(bar->m_hWnd, CPoint(100, 3));
  EXPECT_EQ(::GetCursor(), LoadCursor(nullptr, IDC_ARROW));

  struct Drag {
    const char* what;
    int from, to;
    int width;
  } drags[] = {
      {"one pixel does nothing", 3, 2, 200},
      {"400 to the left: at most half the screen less 50", 3, -397, 590},
      {"to the right", 3, 103, 490},
      {"narrower than 200", 5, 400, 200},
  };
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.what);
    uitest::MouseDown(bar->m_hWnd, CPoint(drag.from, 300));
    EXPECT_EQ(CWnd::GetCapture(), bar);
    uitest::MouseUp(bar->m_hWnd, CPoint(drag.to, 300));
    uitest::PumpMessages();
    EXPECT_EQ(bar->m_nDockedWidth, drag.width);
    EXPECT_EQ(ClientSize(*bar).cx, drag.width);
    EXPECT_NE(CWnd::GetCapture(), bar);
  }
  // A docked display-montage bar takes the same width and is docked again, above this bar.
  CDisplayMtgDlg* montage = DockedMontage(250);
  ASSERT_NE(montage, nullptr);
  frame->RecalcLayout();
  uitest::PumpMessages();
  uitest::MouseDown(bar->m_hWnd, CPoint(3, 100));
  uitest::MouseUp(bar->m_hWnd, CPoint(-97, 100));
  uitest::PumpMessages();
  EXPECT_EQ(bar->m_nDockedWidth, 350);
  EXPECT_EQ(montage->m_nDockedSize, 350);
  EXPECT_FALSE(montage->IsFloating());
  EXPECT_EQ(ClientSize(*montage), CSize(350, 350));
  frame->RecalcLayout();
  uitest::PumpMessages();
  EXPECT_EQ(ClientSize(*bar), CSize(350, 800 - 350 - 2));
}

struct HelpRequest {
  std::string file;
  ULONG_PTR context = 0;
  int count = 0;
};
HelpRequest g_help;
BOOL RecordHelp(HWND, LPCSTR file, UINT, ULONG_PTR context) {
  g_help = {file, context, g_help.count + 1};
  return TRUE;
}

TEST_F(EventsBar, ClosingHelpAndTheBarsEnd) {
  CEventsDlg* bar = DockedBar(host);
  ASSERT_NE(bar, nullptr);
  // Help, by the button and by F1: the running program's page of "IDD_EVENTS".
  {
    const testsupport::ExclusiveFileLock lock = testsupport::LockHelpMap();
    const std::string program = bedrock::ModuleFile(nullptr);
    const std::string folder = program.substr(0, program.find_last_of('/') + 1);
    const std::string map = folder + "QUILMARA.HH";
    std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 1\nx HS_WORKBENCH_IDD_EVENTS 7\nx HS_workbench_tests_IDD_EVENTS 4712\n";
    platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
    g_help = HelpRequest();
    Command(*bar, CEventsDlg::kHelpButton);
    EXPECT_EQ(g_help.count, 1);
    EXPECT_EQ(g_help.context, 4712u);
    bar->GetEventListCtrl()->SetFocus();
    uitest::KeyDown(bar->GetEventListCtrl()->m_hWnd, VK_F1);
    platform::ui::SetHelpHandler(previous);
    std::remove(map.c_str());
    EXPECT_EQ(g_help.count, 2);
    EXPECT_EQ(g_help.context, 4712u);
    EXPECT_EQ(g_help.file, folder + "QUILMARA.HLP");
  }
  // "Schließen" hides the bar, and a floating bar's frame, and gives the focus back to the view.
  Command(*bar, CEventsDlg::kCloseButton);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(host.focusToView, 1);
  frame->ShowControlBar(bar, TRUE, FALSE);
  frame->FloatControlBar(bar, CPoint(300, 300));
  uitest::PumpMessages();
  CFrameWnd* floating = bar->GetDockingFrame();
  ASSERT_NE(floating, frame);
  ASSERT_TRUE(floating->IsWindowVisible());
  Command(*bar, CEventsDlg::kCloseButton);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_FALSE(floating->IsWindowVisible());
  EXPECT_EQ(host.focusToView, 2);

  // When its window goes the bar is forgotten; the settings go on without it.
  bar->DestroyWindow();
  EXPECT_EQ(host.GetEventsDlg(), nullptr);
  host.AddGroup("Arousal", 0);
  host.SetHideGroups(0);
  host.DeleteGroup("Arousal");
  host.AddGroup("Apnoe", 1);
  host.RemoveAllGroups();
  EXPECT_EQ(host.GetGroupsNum(), 0u);
  host.AddGroup("Marker", 1);
  EXPECT_EQ(host.GetGroupsNum(), 1u);
  EXPECT_TRUE(reports.Sources().empty());
}

TEST_F(EventsBar, ADockedBarWithTenEventsLooksAsItsReference) {
  CFrameWnd* small = NewFrame(400);
  ASSERT_NE(small, nullptr);
  host.AddGroup("Arousal", 1);
  host.AddGroup("Apnoe", 1);
  host.AddGroup("Marker", 1);
  host.AddGroup("Schlaf", 0);
  TenEvents(host);
  host.Record(3)->m_strComment = "*";
  host.Record(4)->m_duration = 12.0;
  host.Record(5)->m_duration = -1.0;
  CEventsDlg* bar = DockedBar(host, small);
  ASSERT_NE(bar, nullptr);
  host.SetHideGroups(0);
  ASSERT_EQ(bar->GetEventCount(), 10);
  ASSERT_EQ(ClientSize(*bar), CSize(200, 400));
  bar->Invalidate();
  uitest::PumpMessages();
  const uitest::PictureComparison compared = uitest::ComparePicture(
      uitest::GrabWindow(bar->m_hWnd), testsupport::SourcePath("workbench/tests/pictures/eventsbar_docked.png"));
  EXPECT_TRUE(compared.equal) << compared.message;
}

// The notice "Einige Typen sind ausg." tells whether the list leaves types out: the filter the user applies
// decides it, as the checks the host restores do.
TEST_F(EventsBar, TheFilterAppliedDecidesTheHiddenTypesNotice) {
  struct Case {
    const char* what;
    int apnoeCheckedAtStart;
    UINT clicked;  // the button that sets the checks before the filter is applied
    int hidden;
  } cases[] = {{"a group unchecked by the user", 1, CEventsDlg::kUnmarkAllButton, 1},
               {"every group checked by the user", 0, CEventsDlg::kMarkAllButton, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHost owner;
    owner.AddGroup("Arousal", 1);
    owner.AddGroup("Apnoe", c.apnoeCheckedAtStart);
    TenEvents(owner);
    CEventsDlg* bar = DockedBar(owner);
    ASSERT_NE(bar, nullptr);
    owner.SetHideGroups(0);
    Command(*bar, c.clicked);
    Command(*bar, CEventsDlg::kApplyFilterButton);
    EXPECT_EQ(owner.GetGroupCheckedAt(1), c.clicked == CEventsDlg::kMarkAllButton ? 1 : 0);
    EXPECT_EQ(owner.GetHiddenGroups(), c.hidden);
    Command(*bar, CEventsDlg::kHideGroupsButton);
    EXPECT_EQ(owner.GetHideGroups(), 1);
    EXPECT_EQ((bar->GetDlgItem(CEventsDlg::kHiddenTypesNotice)->GetStyle() & WS_VISIBLE) != 0, c.hidden != 0);
  }
}

}  // namespace
