// The event editors of the trace view's registry: the standard editor with its event dialog (times as the
// display shows them, durations, names from default events and their colours, body positions, comments,
// properties, read-only events, help) and the PAP editor's choice of pressure popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helptest.h"
#include "traceviewtest.h"
#include "tracescope/groups/edititemdlg.h"
#include "tracescope/groups/stsitmeditpap.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/editpropertydlg.h"
#include "workbench/processing/papdlgs.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;
using traceviewtest::ProbeView;
using ItemTexts = std::vector<std::string>;


// The colour is read through the control's own class. A control that is missing or of another
// class gives CLR_INVALID (0xFFFFFFFF), which equals none of the expected colours, so the
// comparison fails and the test does not crash.
COLORREF ItemSwatch(uitest::DialogDriver& d) {
  auto* box = dynamic_cast<CColorBox*>(CWnd::FromHandle(::GetDlgItem(d.Handle(), CEditItemDlg::kColor)));
  return box ? box->GetColor() : CLR_INVALID;
}

ItemTexts ItemRows(uitest::DialogDriver& d, int id) {
  ItemTexts rows;
  for (const CString& row : d.Items(id)) rows.emplace_back(row.GetString());
  return rows;
}

// As the reader: the name field emptied and the text typed into it.
void TypeName(uitest::DialogDriver& d, const char* text) {
  const HWND box = ::GetDlgItem(d.Handle(), CEditItemDlg::kName);
  ::SetFocus(box);
  d.SetText(CEditItemDlg::kName, "");
  for (const char* c = text; *c; ++c) {
    // A key press needs both a virtual key and the text it yields: 'e' goes out as key 'E' (0x45)
    // with the text "e", which is how "beta" and "Beta" stay apart. The cast to unsigned char
    // keeps toupper defined for characters above 0x7F.
    const char key[2] = {*c, 0};
    uitest::TypeKey(box, static_cast<UINT>(::toupper(static_cast<unsigned char>(*c))), key);
  }
}

// As the reader: a double click on a row of a list.
void DoubleClickItemRow(uitest::DialogDriver& d, int id, int row) {
  d.Select(id, row);
  const HWND list = ::GetDlgItem(d.Handle(), id);
  RECT rect{};
  ::SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  uitest::DoubleClick(list, POINT{rect.left + 5, (rect.top + rect.bottom) / 2});
}

// "Frei" names its events from "Alpha" and "Beta", "Fest" gives all its events its name, "Lage" is the
// body-position group; the events of "Frei" carry the properties "Druck" and "Ort".
class ItemEditors : public traceviewtest::TraceViewTest {
 protected:
  // Dialogs that no script answered become failures here, before the base class takes the program
  // down. One test also calls this by hand between its passes and then runs SetUp again.
  void TearDown() override {
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "not scripted: " << caption.GetString();
    traceviewtest::TraceViewTest::TearDown();
  }
  // The program comes first, then the recording with its groups and events, and last the default
  // names and colours, which are set on the groups of the open document. Null when the view did
  // not open; tests assert on that before they go on.
  ProbeView* OpenEvents() {
    MakeProgram();
    const std::vector<GroupSpec> groups = {{StsGroupId::kUserDefined, "Frei", 3, 0, 7, 1},
                                           {StsGroupId::kUserDefined, "Fest", 3, 0, 7, 1},
                                           {StsGroupId::kBodyPosition, "Lage", 3, 0, 7, 0},
                                           {StsGroupId::kPap, "Pap", 3, 0, 7, 0, {{"CPAP", "Cpap"}, {"BILEVEL", "Bilevel"}}}};
    // The first number is the index into groups, the next two are the first and last sample. 256
    // samples are one second, so the event of "Frei" runs from second 1 to second 2, while the
    // others begin and end at 256 and have no length.
    std::vector<ItemSpec> items = {{0, 256, 512, "Alpha"}, {1, 256, 256, "Fest"}, {2, 256, 256, "rechts"},
                                   {3, 256, 256, "", -1, "", {{"Name", "Bilevel"}}}};
    // The value of "Druck" holds a tab itself, the character that also parts key and value in a
    // list row, so only a split at the first tab gives the value back whole.
    items[0].properties = {{"Druck", "5\t6"}, {"Ort", "Mitte"}};
    ProbeView* view = Open(40, groups, items);
    if (!view) return nullptr;
    Group("Frei")->SetGroupEventNameType(1);
    // Order counts: "Alpha" becomes row 0 and "Beta" row 1 of the name list. COLORREF keeps red in
    // the lowest byte, so 0x0000FF is red, 0xFF0000 blue and 0x00FFFF yellow.
    Group("Frei")->AddDefaultEvent("Alpha", 0x0000FF);
    Group("Frei")->AddDefaultEvent("Beta", 0xFF0000);
    Group("Frei")->SetGroupColor(0x00FFFF);
    CStatusGroup* lage = Group("Lage");
    lage->SetGroupEventNameType(1);
    // The literal is in two parts because a hex escape takes in every hex digit that follows:
    // written in one piece, \xFC would swallow the "c" as well.
    for (const char* name : {"Links", "Rechts", "R\xFC" "cken"}) lage->AddDefaultEvent(name, 0x808080);
    return view;
  }
  CVSigFile* Set() const { return doc->GetVSigFile(); }
  // The group returned belongs to the document, so default names and colours set through the
  // pointer show up in the dialog. An unknown name records a failure and gives null.
  CStatusGroup* Group(const char* name) const {
    for (UINT g = 0; g < Set()->GetNumGroups(); ++g)
      if (Set()->GetGroupAt(g)->GetGroupName() == name) return const_cast<CStatusGroup*>(Set()->GetGroupAt(g));
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  // Finds the first event of the group; the fixture gives each group one. It is the document's own
  // event, and tests copy it before editing, so later lookups still find it unchanged.
  CStatusItem* Item(const char* group) const {
    for (int i = 0; i < Set()->GetNumStatusItems(); ++i)
      if (Set()->GetStatusItemAt(i)->GetGroup()->GetGroupName() == group) return Set()->GetStatusItemAt(i);
    ADD_FAILURE() << "no event of " << group;
    return nullptr;
  }
  // The registry's editor run on a copy of the group's event, with the script for the dialog it opens.
  int Edit(ProbeView* view, CStatusItem& copy, int readOnly, UINT templateId,
           const std::function<void(uitest::DialogDriver&)>& script) {
    // Expectations inside a script that never ran would pass unnoticed; this flag turns a dialog
    // that did not open into a failure.
    bool ran = false;
    // The script must be in place before Edit, which comes back only when the dialog has closed.
    // That is also why capturing local variables by reference works here.
    uitest::OnDialog(templateId, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    const int result = view->GetStsItmManager().Edit(&copy, readOnly, view, nullptr);
    EXPECT_TRUE(ran) << "no dialog " << templateId;
    uitest::ClearScripts();
    return result;
  }
};

TEST_F(ItemEditors, TheDialogShowsTheEventAsTheDisplayShowsItsTimes) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  // The event begins one second and ends two seconds into a recording that starts at 10:00:00.
  // Clock time gives 10:00:01.000 for the start, elapsed time 00:00:01.000; the duration is 01.000
  // sec either way.
  for (const int elapsed : {0, 1}) {
    SCOPED_TRACE(elapsed);
    app.GetAppCfg().SetElapsedTime(elapsed);
    CStatusItem copy(*Item("Frei"));
    EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                   [&](uitest::DialogDriver& d) {
                     EXPECT_EQ(d.Caption(), "Ereigniseigenschaften");
                     EXPECT_EQ(d.Text(CEditItemDlg::kGroupName), "Frei");
                     EXPECT_EQ(d.Text(CEditItemDlg::kStart), elapsed ? "00:00:01.000" : "10:00:01.000");
                     EXPECT_EQ(d.Text(CEditItemDlg::kStop), elapsed ? "00:00:02.000" : "10:00:02.000");
                     EXPECT_EQ(d.Text(CEditItemDlg::kDuration), "01.000 sec");
                     EXPECT_EQ(d.Text(CEditItemDlg::kName), "Alpha");
                     EXPECT_TRUE(d.IsEnabled(CEditItemDlg::kName));
                     EXPECT_TRUE(d.IsVisible(CEditItemDlg::kName));
                     EXPECT_FALSE(d.IsVisible(CEditItemDlg::kPositionName));
                     EXPECT_EQ(ItemRows(d, CEditItemDlg::kName), (ItemTexts{"Alpha", "Beta"}));
                     // The swatch shows the green the event carries, not the red that the default
                     // event "Alpha" has in the group.
                     EXPECT_EQ(ItemSwatch(d), 0x00FF00u);
                     EXPECT_EQ(ItemRows(d, CEditItemDlg::kProperties), (ItemTexts{"Druck\t5\t6", "Ort\tMitte"}));
                     EXPECT_TRUE(d.IsEnabled(IDOK));
                     EXPECT_TRUE(d.IsEnabled(CEditItemDlg::kComments));
                     d.Click(IDCANCEL);
                   }),
              0);
  }
}

TEST_F(ItemEditors, DurationsAreShownInSecondsMinutesOrHours) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  // The unit changes at 60 seconds and again at 30 minutes: 59.5 stays in seconds, 60 becomes
  // 01:00.000 min, 1799.5 is 29 min 59.5 s and still in minutes, 1800 is written with hours. No
  // length gives an empty text.
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {{0, ""}, {59.5, "59.500 sec"}, {60, "01:00.000 min"}, {1799.5, "29:59.500 min"}, {1800, "00:30:00.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The times are the event's own: the samples stay where the recording has them. Backwards, the span is
    // the same.
    const CSDateTime begin = Item("Frei")->GetBeginTime();
    for (const bool backwards : {false, true}) {
      CStatusItem copy(*Item("Frei"));
      const CSDateTime end = begin + CSTimeSpan(c.seconds);
      copy.SetTimeRange(backwards ? end : begin, backwards ? begin : end);
      Edit(view, copy, 0, CEditItemDlg::IDD, [&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Text(CEditItemDlg::kDuration), c.shown) << backwards;
        d.Click(IDCANCEL);
      });
    }
  }
}

TEST_F(ItemEditors, OkWritesNameColourCommentsAndPropertiesAndCancelNothing) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Frei"));
  EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   // An exact match with a default event brings that event's colour at once,
                   // before OK. "beta" differs only in case and is no match.
                   TypeName(d, "Beta");
                   EXPECT_EQ(ItemSwatch(d), 0xFF0000u);
                   TypeName(d, "beta");
                   EXPECT_EQ(ItemSwatch(d), 0x00FFFFu) << "the group colour for any other text";
                   d.Select(CEditItemDlg::kName, 0);
                   EXPECT_EQ(ItemSwatch(d), 0x0000FFu);
                   // This text matches no default event, so OK stores the group's yellow along
                   // with it.
                   TypeName(d, "Eigener Name");
                   d.SetText(CEditItemDlg::kComments, "Bemerkt");
                   d.Click(IDOK);
                 }),
            1);
  EXPECT_EQ(copy.GetName(), "Eigener Name");
  EXPECT_EQ(copy.GetColor(), 0x00FFFFu);
  EXPECT_EQ(copy.GetComments(), "Bemerkt");
  EXPECT_STREQ(copy.GetPropertyValueAt("Druck"), "5\t6");
  EXPECT_STREQ(copy.GetPropertyValueAt("Ort"), "Mitte");

  CStatusItem untouched(*Item("Frei"));
  EXPECT_EQ(Edit(view, untouched, 0, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   TypeName(d, "Beta");
                   d.SetText(CEditItemDlg::kComments, "Verworfen");
                   d.Click(IDCANCEL);
                 }),
            0);
  EXPECT_EQ(untouched.GetName(), "Alpha");
  EXPECT_EQ(untouched.GetColor(), 0x00FF00u);
  EXPECT_EQ(untouched.GetComments(), "");
}

TEST_F(ItemEditors, AOneNameGroupsEventKeepsItsNameButTakesColourAndComments) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Fest"));
  EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   EXPECT_FALSE(d.IsEnabled(CEditItemDlg::kName));
                   EXPECT_EQ(d.Text(CEditItemDlg::kName), "Fest");
                   EXPECT_EQ(d.Text(CEditItemDlg::kDuration), "");
                   // SetText reaches the field although it is disabled, so this shows that OK
                   // leaves the name alone even when the field holds other text.
                   d.SetText(CEditItemDlg::kName, "Anders");
                   d.SetText(CEditItemDlg::kComments, "Notiz");
                   d.Click(IDOK);
                 }),
            1);
  EXPECT_EQ(copy.GetName(), "Fest");
  EXPECT_EQ(copy.GetComments(), "Notiz");
  EXPECT_EQ(copy.GetColor(), 0x00FF00u);
}

TEST_F(ItemEditors, ABodyPositionEventChoosesItsNameFromTheListInTheNameFieldsPlace) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Lage"));
  EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   EXPECT_FALSE(d.IsVisible(CEditItemDlg::kName));
                   EXPECT_TRUE(d.IsVisible(CEditItemDlg::kPositionName));
                   // Window rectangles are in screen coordinates and exist for hidden windows too,
                   // so the two can be compared although the name field is not visible. Only the
                   // top left corner is checked; the sizes may differ.
                   RECT name{}, list{};
                   ::GetWindowRect(::GetDlgItem(d.Handle(), CEditItemDlg::kName), &name);
                   ::GetWindowRect(::GetDlgItem(d.Handle(), CEditItemDlg::kPositionName), &list);
                   EXPECT_EQ(CRect(list).TopLeft(), CRect(name).TopLeft());
                   EXPECT_EQ(ItemRows(d, CEditItemDlg::kPositionName), (ItemTexts{"Links", "Rechts", "R\xFC" "cken"}));
                   // The event is named "rechts" and row 1 reads "Rechts": this lookup ignores
                   // case, unlike the one that finds a colour for typed text.
                   EXPECT_EQ(d.Selection(CEditItemDlg::kPositionName), 1);
                   d.Select(CEditItemDlg::kPositionName, 2);
                   d.Click(IDOK);
                 }),
            1);
  EXPECT_EQ(copy.GetName(), "R\xFC" "cken");
}

// A body-position event whose name the list does not offer shows no entry chosen; OK keeps its name.
TEST_F(ItemEditors, ABodyPositionEventOfANameNotListedKeepsItsName) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Lage"));
  copy.SetName("Sitzend");
  EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   // -1 means that no row is chosen. OK then has no row text to take and must
                   // leave the name alone, yet it still writes the comments.
                   EXPECT_EQ(d.Selection(CEditItemDlg::kPositionName), -1);
                   d.SetText(CEditItemDlg::kComments, "Notiz");
                   d.Click(IDOK);
                 }),
            1);
  EXPECT_EQ(copy.GetName(), "Sitzend");
  EXPECT_EQ(copy.GetComments(), "Notiz");
}

TEST_F(ItemEditors, APropertyIsShownWithItsWholeValueAndRewrittenOnlyInAWritableRecording) {
  for (const BOOL readOnly : {FALSE, TRUE}) {
    SCOPED_TRACE(readOnly);
    // The read-only request comes before the recording opens, so each pass takes the fixture down
    // and sets it up anew. The first pass does so too, and the framework's own TearDown ends the
    // last one.
    TearDown();
    SetUp();
    app.RequestReadOnly(readOnly);
    ProbeView* view = OpenEvents();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Set()->IsReadOnly() != 0, readOnly != FALSE);
    CStatusItem copy(*Item("Frei"));
    Edit(view, copy, readOnly, CEditItemDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.IsEnabled(IDOK), !readOnly);
      EXPECT_EQ(d.IsEnabled(CEditItemDlg::kComments), !readOnly);
      bool shown = false;
      // The property dialog opens on top of the event dialog, during the double click below, so
      // its script has to be registered from inside the outer one.
      uitest::OnDialog(IDD_EDIT_PROPERTY_DLG, [&](uitest::DialogDriver& p) {
        shown = true;
        EXPECT_EQ(p.Text(IDC_PROPERTY_KEY), "Druck");
        EXPECT_EQ(p.Text(IDC_PROPERTY_VALUE), "5\t6");
        // Typed and confirmed in both passes. In the read-only one the row and the event must
        // still hold the old value afterwards.
        p.SetText(IDC_PROPERTY_VALUE, "7");
        p.Click(IDOK);
      });
      DoubleClickItemRow(d, CEditItemDlg::kProperties, 0);
      EXPECT_TRUE(shown);
      EXPECT_EQ(ItemRows(d, CEditItemDlg::kProperties),
                (ItemTexts{readOnly ? "Druck\t5\t6" : "Druck\t7", "Ort\tMitte"}));
      // OK is disabled for a read-only recording, so that pass ends with Cancel. In the other pass
      // the row shows 7 before OK, and after OK the event holds it too.
      d.Click(readOnly ? IDCANCEL : IDOK);
    });
    EXPECT_STREQ(copy.GetPropertyValueAt("Druck"), readOnly ? "5\t6" : "7");
  }
}

// A read-only event of a writable recording (its group lacks access value 2).
TEST_F(ItemEditors, AReadOnlyEventCanOnlyBeLookedAt) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Frei"));
  EXPECT_EQ(Edit(view, copy, 1, CEditItemDlg::IDD,
                 [&](uitest::DialogDriver& d) {
                   EXPECT_FALSE(d.IsEnabled(IDOK));
                   EXPECT_FALSE(d.IsEnabled(CEditItemDlg::kComments));
                   d.SetText(CEditItemDlg::kComments, "Nein");
                   // Return stands for the default button. With OK disabled it must not confirm
                   // the dialog: that would give 1 instead of 0 and write "Nein" into the
                   // comments.
                   d.PressKey(VK_RETURN);
                   d.Click(IDCANCEL);
                 }),
            0);
  EXPECT_EQ(copy.GetComments(), "");
}

TEST_F(ItemEditors, HelpNamesTheDialogsTopic) {
  // One topic line ties the dialog's help name, which contains the program's name, to the number
  // 4711. The recorder lives until the end of the test and counts both requests, the button's and
  // the one from F1.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDITITEM 4711\n");
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  CStatusItem copy(*Item("Frei"));
  Edit(view, copy, 0, CEditItemDlg::IDD, [](uitest::DialogDriver& d) {
    d.Click(CEditItemDlg::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4711u);
}

// ---- The registry's choice of editor ----

// Events of kinds without an editor of their own reach the standard editor, PAP events the PAP editor.
TEST_F(ItemEditors, TheViewsRegistryChoosesTheEditorByTheGroupsKind) {
  ProbeView* view = OpenEvents();
  ASSERT_NE(view, nullptr);
  for (const char* group : {"Frei", "Lage"}) {
    SCOPED_TRACE(group);
    CStatusItem copy(*Item(group));
    // OK with nothing changed still returns 1, so the result tells how the dialog was closed, not
    // whether the event differs.
    EXPECT_EQ(Edit(view, copy, 0, CEditItemDlg::IDD,
                   [&](uitest::DialogDriver& d) {
                     EXPECT_EQ(d.Text(CEditItemDlg::kGroupName), group);
                     d.Click(IDOK);
                   }),
              1);
  }
  // This event's "Name" is "Bilevel", which equals the group's "BILEVEL" value, hence the bilevel
  // popup.
  CStatusItem pap(*Item("Pap"));
  EXPECT_EQ(Edit(view, pap, 0, IDD_BILEVEL_DLG, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }), 0);
}

// The PAP editor compares the event's "Name" with the group's "CPAP" and "BILEVEL" as they are written.
TEST_F(ItemEditors, ThePapEditorOpensThePopupOfTheEventsPressureKind) {
  // "Cpap" and "Bilevel" each open their own popup; "cpap" fails on its case and "Auto" equals
  // neither value, so nothing opens. With no group values and no name at all, the CPAP popup
  // opens.
  const struct {
    const char* cpap;     // null: the group has no such property
    const char* bilevel;
    const char* name;     // null: the event has no "Name" property
    UINT popup;           // 0: none
  } cases[] = {{"Cpap", "Bilevel", "Cpap", IDD_CPAP_DLG},
               {"Cpap", "Bilevel", "Bilevel", IDD_BILEVEL_DLG},
               {"Cpap", "Bilevel", "cpap", 0},
               {"Cpap", "Bilevel", "Auto", 0},
               {nullptr, nullptr, nullptr, IDD_CPAP_DLG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(none)"));
    CStatusGroup group(StsGroupId::kPap, "Pap", "", 3, 0, 0, static_cast<UINT>(-1), "", 0, 7, 1, 0);
    if (c.cpap) group.AddGroupProperty("CPAP", "", c.cpap);
    if (c.bilevel) group.AddGroupProperty("BILEVEL", "", c.bilevel);
    if (c.name) group.AddProperty("Name", "");
    CStatusItem item(&group, 10, CSDateTime(), 10, CSDateTime(), "", "P", "", 0, 1);
    if (c.name) item.SetPropertyValueAt("Name", c.name);
    UINT opened = 0;
    // Both popups are scripted, so a wrong one shows up as a wrong id in opened. The id is
    // captured by value because the loop variable is gone when the script runs; opened outlives
    // the call and can be captured by reference.
    for (UINT popup : {static_cast<UINT>(IDD_CPAP_DLG), static_cast<UINT>(IDD_BILEVEL_DLG)}) {
      uitest::OnDialog(popup, [&opened, popup](uitest::DialogDriver& d) {
        opened = popup;
        d.Click(IDCANCEL);
      });
    }
    CStsItmEditPap editor;
    // 0 covers two outcomes, a cancelled popup and no popup; opened tells them apart.
    EXPECT_EQ(editor.Edit(&item, 0, nullptr, nullptr), 0);
    EXPECT_EQ(opened, c.popup);
    // A script whose popup did not come is still waiting, and it refers to this pass's opened.
    uitest::ClearScripts();
  }
  // A pressure typed and confirmed: the event changed.
  CStatusGroup group(StsGroupId::kPap, "Pap", "", 3, 0, 0, static_cast<UINT>(-1), "", 0, 7, 1, 0);
  group.AddGroupProperty("CPAP", "", "Cpap");
  for (const char* key : {"Name", "Low Value", "HighValue"}) group.AddProperty(key, "");
  CStatusItem item(&group, 10, CSDateTime(), 10, CSDateTime(), "", "P", "", 0, 1);
  item.SetPropertyValueAt("Name", "Cpap");
  uitest::OnDialog(IDD_CPAP_DLG, [](uitest::DialogDriver& d) {
    d.SetText(IDC_CPAP_VALUE, "10");
    d.Click(IDOK);
  });
  CStsItmEditPap editor;
  EXPECT_EQ(editor.Edit(&item, 0, nullptr, nullptr), 1);
  EXPECT_STREQ(item.GetPropertyValueAt("Low Value"), "10");
}

}  // namespace
