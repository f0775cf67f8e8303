// The event group editors of recording templates, driven as the user would: the creation tests of the
// standard editors, the group list with its new group and properties dialogs, the general definition
// dialog and the editors of the detection groups, over a template whose montage has a channel of every
// kind they look for and the detector-defaults stand-in registered in a private hive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/registry.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/eventgrpeditdlg.h"
#include "workbench/processing/evtgrparouseditdlg.h"
#include "workbench/processing/evtgrpdesateditdlg.h"
#include "workbench/processing/evtgrpecgarreditdlg.h"
#include "workbench/processing/evtgrpecgpremeditdlg.h"
#include "workbench/processing/evtgrplmplmeditdlg.h"
#include "workbench/processing/evtgrprespeditdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/evtgrpsnoreditdlg.h"
#include "workbench/processing/evtgrpstd.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/editpropertydlg.h"
#include "workbench/recording/rectemplate.h"
#include "detectortest.h"
#include "grouptest.h"

namespace {

using GroupEditorsTexts = std::vector<std::string>;
namespace id = kvtgroupid;

// Type numbers given to the channels below. The editors choose the channels they offer by these
// types, so a changed number changes which lists a channel appears in.
constexpr UINT kEeg = 1, kEog = 2, kEmg = 3, kSpo2 = 5, kEkg = 8, kFlow = 23, kMic = 29;

// Sources of the assertions raised since SetUp. It is a global because the hook is a plain
// function pointer and its lambda cannot capture the fixture. TearDown expects it empty, so a test
// that provokes an assertion on purpose has to check and clear it.
std::vector<std::string> g_groupEditorsAsserts;

// A physical montage with one recording montage "Rec" of the channels given (label = electrode, type), and
// its reformatted montages, each a list of (label, formula).
struct Channel {
  // Used both for the electrode and for the recording channel that reads it.
  const char* label;
  UINT type;
};
// Builds from the bottom up: electrodes first, then the recording channels that name them, then
// the reformatted channels whose formulas name recording channels, as in C3-C4. The caller owns
// the result and has to keep it while it uses montage pointers taken from it.
std::unique_ptr<CPhysicalMontage> MakeMontage(
    const std::vector<Channel>& channels,
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& reformatted) {
  auto montage = std::make_unique<CPhysicalMontage>("Schlaf", 0);
  // All electrodes share the position Cz, since these tests tell channels apart by label and type.
  for (const Channel& c : channels) montage->AddElectrode(c.label, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(256);
  // AddChannel answers 1 on success. A channel that could not be added is reported here instead of
  // showing up later as a puzzling gap in an editor's list.
  for (const Channel& c : channels) EXPECT_EQ(recording->AddChannel(c.label, "", c.type, 1, 256, 0, 1, ""), 1);
  for (const auto& [name, list] : reformatted) {
    CReformatedMontage* r = recording->CreateReformatedMontage();
    r->SetMontageName(name.c_str());
    for (const auto& [label, formula] : list) EXPECT_EQ(r->AddChannel(label.c_str(), formula.c_str(), 0), 1);
  }
  return montage;
}

// Turns the rows into standard strings, so that a whole list can be compared at once and is
// printed readably on a mismatch.
GroupEditorsTexts Of(const std::vector<CString>& items) {
  GroupEditorsTexts texts;
  for (const CString& item : items) texts.emplace_back(item.GetString());
  return texts;
}

// The row text of a list with colour swatches: the name, a tab, the character 1 and the colour as
// a decimal number. Swatch("Husten", 0x00FF00) therefore ends in 65280.
std::string Swatch(const char* name, COLORREF color) { return std::string(name) + "\t\x01" + std::to_string(color); }

// The bold flags of a list's rows (CListBoxEx keeps them as item data).
std::vector<int> Bold(uitest::DialogDriver& d, int listId) {
  std::vector<int> flags;
  HWND list = ::GetDlgItem(d.Handle(), listId);
  const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
  // Any item data other than 0 counts as bold and becomes 1, so the result can be compared with a
  // list of zeros and ones.
  for (int i = 0; i < count; ++i) flags.push_back(static_cast<int>(::SendMessage(list, LB_GETITEMDATA, i, 0)) != 0);
  return flags;
}

// As the user: a double click on the row of a list.
void GroupEditorsDoubleClickRow(uitest::DialogDriver& d, int listId, int row) {
  // The row is selected before its rectangle is asked for, and the click lands 5 pixels in from
  // its left edge at half its height.
  d.Select(listId, row);
  HWND list = ::GetDlgItem(d.Handle(), listId);
  RECT rect{};
  ::SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  uitest::DoubleClick(list, POINT{rect.left + 5, (rect.top + rect.bottom) / 2});
}

// Answers the default-event dialog with the name and colour.
void AnswerDefEvent(const std::string& name, COLORREF color) {
  // The script runs after this function has returned, so name and colour are captured by copy. The
  // colour script is registered inside it, just before the Change click that opens the colour
  // dialog. The caller makes the click that opens the event dialog.
  uitest::OnDialog(IDD_DEFEVENT_DLG, [=](uitest::DialogDriver& e) {
    e.SetText(IDC_DEFEVENT_NAME, name.c_str());
    uitest::OnDialog(COLORDLGORD, [=](uitest::DialogDriver& c) { c.AnswerColor(color); });
    e.Click(IDC_DEFEVENT_CHANGE);
    e.Click(IDOK);
  });
}

// Has to be called before the click or double click that opens the colour dialog, because that
// click does not return until the dialog is answered.
void GroupEditorsAnswerColor(COLORREF color) {
  uitest::OnDialog(COLORDLGORD, [=](uitest::DialogDriver& c) { c.AnswerColor(color); });
}

class GroupEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    // Scripts, dialogs and message boxes left from an earlier test are dropped here, so they
    // cannot be counted against this one.
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    g_groupEditorsAsserts.clear();
    // Collects the source of each assertion and returns 0. The previous hook is kept so that
    // TearDown can put it back.
    m_previous = KvtSetAssertHook([](const char* source, LONG, BOOL) {
      g_groupEditorsAsserts.emplace_back(source);
      return 0;
    });
    // EOG and EMG before the EEG channels; an EMG only in the second reformatted montage is made below.
    auto montage = MakeMontage({{"E1", kEog}, {"Chin", kEmg}, {"C3", kEeg}, {"C4", kEeg}, {"Flow", kFlow},
                                {"Flow2", kFlow}, {"SpO2", kSpo2}, {"EKG", kEkg}, {"Mic", kMic}},
                               {{"Bipolar", {{"C3C4", "C3-C4"}}}, {"Zweite", {{"Nur", "Chin*2"}, {"EKG2", "EKG*2"}}}});
    m_template.SetMontage(montage.get(), -1);
    // Tests pick kinds in the new group dialog by row number. The rows for mode 3 are listed in
    // NewGroupDialogOffersTheKindsOfTheMode; there row 4 is PLMS.
    m_template.SetQuilmaraMode(3);
  }
  // A dialog that opened without a script is reported here as a failure. The array holds plain
  // pointers, so its groups are deleted explicitly, after the checks.
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    KvtSetAssertHook(m_previous);
    EXPECT_EQ(g_groupEditorsAsserts, GroupEditorsTexts{});
    grouptest::DeleteGroups(m_groups);
  }

  // Takes the texts out of the record, so each call returns the boxes shown since the one before.
  // That is why a test can expect exactly one text after each refused click.
  static GroupEditorsTexts Boxes() { return uitest::TakeMessageBoxTexts(); }
  CStatusGroup* Group(int i) const { return static_cast<CStatusGroup*>(m_groups.GetAt(i)); }
  // A general group of the array.
  CStatusGroup* AddGroup(const char* name, UINT channelType = static_cast<UINT>(-1), const char* channel = "",
                         UINT access = 7, const char* groupId = id::kGeneral) {
    // After the description come type 3, flags 0, extent 1, channel type, channel and colour, then
    // access, visible 1 and name type 0. Channel type -1 stands for all channels, -2 for any
    // channel and 0 for the one named.
    auto* group = new CStatusGroup(groupId, name, "Beschreibung", 3, 0, 1, channelType, channel, 0x00FF00, access, 1, 0);
    // The array keeps the pointer and TearDown deletes the group, so a test must not delete it as
    // well.
    m_groups.Add(group);
    return group;
  }
  // Runs an editor with the group list as its parent.
  template <class Dialog>
  INT_PTR RunEditor(int index, UINT templateId, const std::function<void(uitest::DialogDriver&)>& script) {
    // Index -1 starts a new group, and -2 starts a PAP group in the respiratory editor. An index
    // of 0 or more edits that element of the array.
    Dialog dialog(&m_groups, index, &m_list);
    bool ran = false;
    uitest::OnDialog(templateId, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    const INT_PTR result = dialog.DoModal();
    // Without this check a dialog that never opened would skip the script with all its
    // expectations, and the test would pass.
    EXPECT_TRUE(ran);
    return result;
  }
  INT_PTR RunList(const std::function<void(uitest::DialogDriver&)>& script) {
    // Opens a list of its own over the shared array and template, so the changes a script makes
    // can be checked in m_groups afterwards.
    CEventGroupsEditDlg list(&m_groups, &m_template, nullptr);
    bool ran = false;
    uitest::OnDialog(IDD_EVENT_GROUPS_DLG, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    const INT_PTR result = list.DoModal();
    EXPECT_TRUE(ran);
    return result;
  }
  // Saves the dialog's picture for a look, into the folder named by WORKBENCH_PICTURES when it is set.
  void Picture(uitest::DialogDriver& d, const char* name) {
    const std::string path = m_standIn.Folder() / name;
    EXPECT_TRUE(d.SaveImage(path.c_str()));
    // The picture is not compared with a stored one; it only has to be written and not be empty.
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    if (const char* keep = std::getenv("WORKBENCH_PICTURES"))
      std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // Declared first, so it is set up before the template and the editors and outlives them when the
  // fixture is destroyed.
  wbtest::DetectorStandIn m_standIn;
  KvtAssertHook m_previous = nullptr;
  CRecordingTemplate m_template{"Schlaf"};
  CObArray m_groups;
  // Takes the addresses of the array and the template, so it has to be declared after both.
  CEventGroupsEditDlg m_list{&m_groups, &m_template, nullptr};
};

// ---- Creation tests ----

TEST_F(GroupEditors, CreationTestsFollowTheDetectorsAndTheMontage) {
  // The recording montage has an EEG channel only. The EMG type is set afterwards on the single
  // channel of the second reformatted montage, so a search that stops at the recording montage or
  // at the first reformatted one misses it.
  auto emgInSecond = MakeMontage({{"C3", kEeg}}, {{"Erste", {{"C3a", "C3"}}}, {"Zweite", {{"Bein", "C3*1"}}}});
  CRecordingMontage* second = emgInSecond->GetRecordingMontageAt(0);
  second->GetReformatedMontageAt(1)->SetType(0, kEmg);
  auto eegOnly = MakeMontage({{"C3", kEeg}}, {});
  auto noSignals = MakeMontage({{"X", 0}}, {});
  // The text is compared byte for byte, and \xF6 is the single-byte o umlaut. The same message is
  // expected for a missing detector and for one that refuses queries.
  const std::string plmMissing =
      "PLMS Gruppe kann nicht erstellt oder bearbeitet werden!\n Die PLM Analyse ist m\xF6glicherweise nicht korrekt "
      "auf Ihrem System installiert.";
  CEvtGrpEditStd general;
  CEvtGrpEditLmPlm plm;
  CEvtGrpEditSnor snoring;
  CEvtGrpEditArous arousal;
  CEvtGrpEditEcgPrem premature;
  CEvtGrpEditEcgArr arrhythmia;
  CEvtGrpEditResp respiratory;
  CEvtGrpEditDesat desaturation;
  // One row per question: the editor, the group id and montage to ask about, whether detector
  // queries fail and whether the PLM server key is removed, then the expected answer and reason.
  const struct {
    const char* what;
    CStsGrpEdit* editor;
    const char* groupId;
    CObject* montage;
    bool failQueries;
    bool removePlm;
    int allowed;
    std::string reason;
  } cases[] = {
      {"general", &general, id::kGeneral, noSignals->GetRecordingMontageAt(0), false, false, 1, ""},
      {"plm missing", &plm, id::kPlm, emgInSecond->GetRecordingMontageAt(0), false, true, 0, plmMissing},
      {"plm refusing", &plm, id::kPlm, emgInSecond->GetRecordingMontageAt(0), true, false, 0, plmMissing},
      {"snoring emg", &snoring, id::kSnoring, second, false, false, 1, ""},
      {"snoring none", &snoring, id::kSnoring, eegOnly->GetRecordingMontageAt(0), false, false, 0,
       "Gruppe SCHNARCHEN kann nicht erstellt/bearbeitet werden!\nKanal des Typs EMG, MIC ist nicht in Signaldatei."},
      {"arousal", &arousal, id::kArousal, eegOnly->GetRecordingMontageAt(0), true, false, 1, ""},
      {"premature", &premature, id::kPrematureBeats, eegOnly->GetRecordingMontageAt(0), true, false, 0,
       "Extrasystole Gruppe kann nicht erstellt oder bearbeitet werden!\n Die EKG Analyse ist m\xF6glicherweise "
       "nicht korrekt auf Ihrem System installiert."},
      {"arrhythmia", &arrhythmia, id::kArrhythmia, eegOnly->GetRecordingMontageAt(0), true, false, 0,
       "Arrhythmie Gruppe kann nicht erstellt oder bearbeitet werden!\n Die EKG Analyse ist m\xF6glicherweise "
       "nicht korrekt auf Ihrem System installiert."},
      {"respiratory flow", &respiratory, id::kRespiratoryPap, eegOnly->GetRecordingMontageAt(0), false, false, 0,
       "Gruppe Respirat. Erkennung PAP kann nicht erstellt/bearbeitet werden!\nKanal des Typs FLOW ist nicht in "
       "Signaldatei."},
      {"desaturation", &desaturation, id::kDesaturation, eegOnly->GetRecordingMontageAt(0), true, false, 0,
       "Gruppe Ents\xE4ttigung kann nicht erstellt oder bearbeitet werden!\nEnts\xE4ttigungserkennung nicht korrekt "
       "auf System installiert"},
  };
  // The arousal row is allowed although queries fail, so that editor does not depend on a detector
  // answering. The general row is allowed even though its montage has nothing but a channel of
  // type 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.removePlm) {
      // Without its InprocServer32 key COM finds no server for the class, which is how a detector
      // that is not installed looks to the editor.
      ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{FE8C77E6-02ED-4353-BE68-3327FA59E5AC}\\InprocServer32"),
                ERROR_SUCCESS);
    }
    m_standIn.FailQueries(c.failQueries);
    CString reason;
    EXPECT_EQ(c.editor->CanCreate(c.groupId, c.montage, reason), c.allowed);
    // Where creation is allowed, the reason has to stay empty.
    EXPECT_EQ(std::string(reason), c.reason);
    m_standIn.FailQueries(0);
  }
  // A foreign id is reported under the editors' unit.
  CString reason;
  arousal.CanCreate(id::kPlm, eegOnly->GetRecordingMontageAt(0), reason);
  EXPECT_EQ(g_groupEditorsAsserts, GroupEditorsTexts{"EvtGrpStd"});
  // The assertion was expected. Left in the list it would make TearDown fail.
  g_groupEditorsAsserts.clear();
}

// ---- Group list ----

TEST_F(GroupEditors, GroupListShowsTheGroupsAndDeletesWhatMayBeDeleted) {
  // Access 7 and the 3 of the next group differ only in the bit of value 4. The first may be
  // deleted and the second may not, as the Delete button shows below.
  AddGroup("Husten", 0, "C3", 7);
  // Channel type -2 appears as any channel, and extent 0 as a group without duration.
  AddGroup("Fest", static_cast<UINT>(-2), "", 3)->SetGroupTypeAndExtent(3, 0);
  // Its two default events have different colours, green and red, so the colour column reads Mixed
  // instead of showing a swatch.
  CStatusGroup* mixed = AddGroup("Liste");
  mixed->SetGroupEventNameType(1);
  mixed->AddDefaultEvent("A", 0x00FF00);
  mixed->AddDefaultEvent("B", 0x0000FF);
  // Its single event has the group's own colour, so a swatch is shown. Its visibility of 0 gives
  // the No in the last column.
  CStatusGroup* alike = AddGroup("Gleich", static_cast<UINT>(-1), "", 4);
  alike->SetGroupEventNameType(1);
  alike->AddDefaultEvent("A", 0x00FF00);
  alike->SetGroupVisibility(0);
  EXPECT_EQ(RunList([&](uitest::DialogDriver& d) {
              EXPECT_EQ(std::string(d.Caption()), "Ereignisgruppen f\xFCr manuelle Markierung");
              for (int hidden : {IDC_EVTGRPS_FILENAME, IDC_EVTGRPS_MERGE, IDC_EVTGRPS_SEARCH, IDC_EVTGRPS_ALWAYSLOAD,
                                 IDC_EVTGRPS_SAVEAS})
                EXPECT_FALSE(d.IsVisible(hidden)) << hidden;
              WINDOWPLACEMENT placement{};
              placement.length = sizeof placement;
              ASSERT_TRUE(::GetWindowPlacement(d.Handle(), &placement));
              CDialog probe(IDD_EVENT_GROUPS_DLG);
              // The literals are split after \x01 because a hex escape takes every hex digit that
              // follows, and would otherwise swallow the 65280.
              EXPECT_EQ(Of(d.Items(IDC_EVTGRPS_LIST)),
                        (GroupEditorsTexts{"Husten\tMit Dauer\tC3\t\x01" "65280\tJa",
                                           "Fest\tOhne Dauer\t<Belieb. Kan\xE4le>\t\x01" "65280\tJa",
                                           "Liste\tMit Dauer\t<Alle Kan\xE4le>\tMixed\tJa",
                                           "Gleich\tMit Dauer\t<Alle Kan\xE4le>\t\x01" "65280\tNo"}));
              d.Select(IDC_EVTGRPS_LIST, 1);
              EXPECT_FALSE(d.IsEnabled(IDC_EVTGRPS_DELETE));
              d.Select(IDC_EVTGRPS_LIST, 0);
              EXPECT_TRUE(d.IsEnabled(IDC_EVTGRPS_DELETE));
              d.Click(IDC_EVTGRPS_DELETE);
              // Three rows remain, numbered 0 to 2, and the selection goes to the last of them,
              // not to the row that moved into the deleted place.
              EXPECT_EQ(d.Selection(IDC_EVTGRPS_LIST), 2);
              EXPECT_EQ(d.Items(IDC_EVTGRPS_LIST).size(), 3u);
              Picture(d, "grouplist.png");
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_TRUE(Boxes().empty());
  // The deletion has reached the array itself, and the former second group is now the first.
  ASSERT_EQ(m_groups.GetSize(), 3);
  EXPECT_STREQ(Group(0)->GetGroupName(), "Fest");
}

TEST_F(GroupEditors, GroupListWindowEndsHigherThanItsTemplate) {
  LONG listHeight = 0, templateHeight = 0;
  RunList([&](uitest::DialogDriver& d) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(::GetWindowPlacement(d.Handle(), &placement));
    // Measured inside the script, while the window still exists. The values are compared after
    // both dialogs have closed.
    listHeight = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    d.Click(IDOK);
  });
  // The same template in a plain dialog keeps its height.
  CDialog plain(IDD_EVENT_GROUPS_DLG);
  // A script is found by template id, so the plain dialog can be answered under the same id as the
  // group list.
  uitest::OnDialog(IDD_EVENT_GROUPS_DLG, [&](uitest::DialogDriver& d) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(::GetWindowPlacement(d.Handle(), &placement));
    templateHeight = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
    d.End(IDCANCEL);
  });
  plain.DoModal();
  // The plain dialog is 62 pixels taller, so the group list has reduced its own height by that
  // amount.
  EXPECT_EQ(templateHeight - listHeight, 62);
}

TEST_F(GroupEditors, GroupListCreatesEditsAndRefusesKinds) {
  AddGroup("Husten", 0, "C3", 7);
  RunList([&](uitest::DialogDriver& d) {
    // A refused creation shows its reason with the error icon and opens nothing.
    m_standIn.FailQueries(1);
    // Each script is queued before the click that needs it, because the click on New returns only
    // after the whole chain of dialogs has closed.
    uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [](uitest::DialogDriver& n) {
      n.Select(IDC_NEWGRP_LIST, 4);  // PLMS
      n.Click(IDOK);
    });
    // The refusal opens a message box, whose answer has to be waiting as well.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_EVTGRPS_NEW);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::string(boxes[0].text).find("PLMS Gruppe kann nicht"), std::string::npos);
    // The mask removes the button bits, so only the icon is compared.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    m_standIn.FailQueries(0);
    // The PAP kind reaches the respiratory editor as -2: its default group is the PAP one.
    uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [](uitest::DialogDriver& n) {
      // Row 2 is the PAP kind and row 1, used further down, the plain respiratory one. Both open
      // the same editor template, and the group name tells which of them arrived.
      n.Select(IDC_NEWGRP_LIST, 2);
      n.Click(IDOK);
    });
    uitest::OnDialog(IDD_RESP_GROUP_EDIT_DLG, [](uitest::DialogDriver& r) {
      EXPECT_EQ(std::string(r.Text(IDC_GRPEDIT_NAME)), "Respirat. Erkennung PAP");
      r.Click(IDOK);
    });
    d.Click(IDC_EVTGRPS_NEW);
    EXPECT_EQ(d.Items(IDC_EVTGRPS_LIST).size(), 2u);
    // The new group is appended as row 1 and selected.
    EXPECT_EQ(d.Selection(IDC_EVTGRPS_LIST), 1);
    uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [](uitest::DialogDriver& n) {
      n.Select(IDC_NEWGRP_LIST, 1);
      n.Click(IDOK);
    });
    uitest::OnDialog(IDD_RESP_GROUP_EDIT_DLG, [](uitest::DialogDriver& r) {
      EXPECT_EQ(std::string(r.Text(IDC_GRPEDIT_NAME)), "Respirat. Erkennung");
      r.Click(IDOK);
    });
    d.Click(IDC_EVTGRPS_NEW);
    // An edit replaces its row and selects it.
    uitest::OnDialog(IDD_EVENT_GRP_EDIT_DLG, [](uitest::DialogDriver& e) {
      e.SetText(IDC_GRPEDIT_NAME, "Husten2");
      e.Click(IDOK);
    });
    // Row 0 is a general group, so the double click opens the general definition dialog and not
    // the respiratory editor.
    GroupEditorsDoubleClickRow(d, IDC_EVTGRPS_LIST, 0);
    EXPECT_EQ(Of(d.Items(IDC_EVTGRPS_LIST))[0], "Husten2\tMit Dauer\tC3\t\x01" "65280\tJa");
    EXPECT_EQ(d.Selection(IDC_EVTGRPS_LIST), 0);
    d.Click(IDOK);
  });
  // The order is that of creation: the edited group kept its place, followed by the PAP group and
  // then the plain respiratory one.
  ASSERT_EQ(m_groups.GetSize(), 3);
  EXPECT_STREQ(Group(1)->GetGroupID(), id::kRespiratoryPap);
  EXPECT_STREQ(Group(2)->GetGroupID(), id::kRespiratory);
  EXPECT_STREQ(Group(0)->GetGroupName(), "Husten2");
}

TEST_F(GroupEditors, NewGroupDialogOffersTheKindsOfTheMode) {
  const GroupEditorsTexts sleep = {"Allgemein", "Respirat. Erkennung", "Respirat. Erkennung PAP", "Arousal",
                                   "PLMS",      "SCHNARCHEN"};
  const GroupEditorsTexts ecg = {"Ents\xE4ttigung", "Extrasystole", "Arrhythmie"};
  // Takes its first list by value and appends to that copy, so the shared lists stay unchanged
  // from case to case.
  const auto join = [](GroupEditorsTexts a, const GroupEditorsTexts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Mode 1 offers the general kind alone, mode 2 adds the ECG kinds and mode 3 also has the sleep
  // kinds. With mode 0 and nothing left out, the PAP and body position kinds appear between the
  // sleep and the ECG kinds.
  const struct {
    UINT mode;
    int leaveOut;
    GroupEditorsTexts rows;
  } cases[] = {
      {1, 1, {"Allgemein"}},
      {2, 1, join({"Allgemein"}, ecg)},
      {3, 1, join(sleep, ecg)},
      {0, 0, join(join(sleep, {GetDefaultGroupName(id::kPap).GetString(), GetDefaultGroupName(id::kBodyPosition).GetString()}), ecg)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CNewStsGroupDlg dialog(c.mode, c.leaveOut, nullptr);
    uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Of(d.Items(IDC_NEWGRP_LIST)), c.rows);
      EXPECT_EQ(d.Selection(IDC_NEWGRP_LIST), 0);
      // A double click on a row both chooses it and closes the dialog with IDOK. The last row is
      // used because the dialog starts on row 0; in mode 3 that is row 8 of 9.
      GroupEditorsDoubleClickRow(d, IDC_NEWGRP_LIST, static_cast<int>(c.rows.size()) - 1);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(GetDefaultGroupName(dialog.GetSelectedGrpId())), c.mode == 1 ? GetDefaultGroupName(id::kGeneral).GetString() : c.rows.back());
  }
}

TEST_F(GroupEditors, PropertiesDialogListsAndShowsProperties) {
  CStatusGroup* group = grouptest::NewCoughGroup();
  // Handing the group to the array lets TearDown delete it. The dialog only gets a pointer to it.
  m_groups.Add(group);
  CViewGrpPropsDlg dialog(group, nullptr);
  uitest::OnDialog(IDD_VIEW_GRP_PROPS_DLG, [&](uitest::DialogDriver& d) {
    // The expected rows are built from the group itself: key and description for the event
    // properties, and key, value and description for the group's own.
    GroupEditorsTexts events, properties;
    for (int i = 0; i < group->GetNumProperties(); ++i)
      events.push_back(std::string(group->GetPropertyKeyAt(i)) + "\t" + group->GetPropertyDescriptionAt(i).GetString());
    for (int i = 0; i < group->GetGroupNumProperties(); ++i)
      properties.push_back(std::string(group->GetGroupPropertyKeyAt(i)) + "\t" +
                           group->GetGroupPropertyValueAt(i).GetString() + "\t" +
                           group->GetGroupPropertyDescriptionAt(i).GetString());
    // Row 0 is opened and properties[0] is read below, so an empty list has to end the script
    // here.
    ASSERT_FALSE(properties.empty());
    EXPECT_EQ(Of(d.Items(IDC_GRPPROPS_EVENTS)), events);
    EXPECT_EQ(Of(d.Items(IDC_GRPPROPS_GROUP)), properties);
    std::string key, value;
    // Key and value are copied into outer variables, as the property dialog is gone by the time
    // they are compared.
    uitest::OnDialog(IDD_EDIT_PROPERTY_DLG, [&](uitest::DialogDriver& p) {
      key = p.Text(IDC_PROPERTY_KEY);
      value = p.Text(IDC_PROPERTY_VALUE);
      p.Click(IDOK);
    });
    GroupEditorsDoubleClickRow(d, IDC_GRPPROPS_GROUP, 0);
    EXPECT_EQ(key, std::string(group->GetGroupPropertyKeyAt(0)));
    // The value field holds all that follows the first tab of the row. For a row of key, value and
    // description that is the value, a tab and the description.
    EXPECT_EQ(value, properties[0].substr(properties[0].find('\t') + 1));
    d.Click(IDOK);
  });
  dialog.DoModal();
  // Constructing the dialog without a group is enough to raise the assertion; it is never opened.
  CViewGrpPropsDlg none(nullptr, nullptr);
  EXPECT_EQ(g_groupEditorsAsserts, GroupEditorsTexts{"ViewGrpProps"});
  g_groupEditorsAsserts.clear();
}

// ---- Definition dialog ----

TEST_F(GroupEditors, DefinitionDialogStartsANewGroupAndTakesItsNameIntoTheList) {
  EXPECT_EQ(RunEditor<CEventGrpEditDlg>(-1, IDD_EVENT_GRP_EDIT_DLG,
                                        [&](uitest::DialogDriver& d) {
                                          // A new group starts with all channels and one common
                                          // event name, and has no properties button.
                                          EXPECT_EQ(d.CheckState(IDC_GRPEDIT_ALLCHANNELS), BST_CHECKED);
                                          EXPECT_EQ(d.CheckState(IDC_GRPEDIT_SAMENAME), BST_CHECKED);
                                          EXPECT_FALSE(d.IsVisible(IDC_GRPEDIT_PROPERTIES));
                                          d.SetText(IDC_GRPEDIT_NAME, "Husten");
                                          // While the common name is chosen, the event name
                                          // follows the group name as it is typed.
                                          EXPECT_EQ(std::string(d.Text(IDC_GRPEDIT_EVENTNAME)), "Husten");
                                          d.Click(IDC_GRPEDIT_NAMELIST);
                                          // Switching to the list turns the common name into its
                                          // first entry, below the fixed row for free text, and
                                          // clears the event name field.
                                          EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_EVENTS)),
                                                    (GroupEditorsTexts{Swatch("<Freier Text>", 0x00FF00),
                                                                       Swatch("Husten", 0x00FF00)}));
                                          EXPECT_EQ(std::string(d.Text(IDC_GRPEDIT_EVENTNAME)), "");
                                          EXPECT_EQ(d.CheckState(IDC_GRPEDIT_SAMENAME), BST_UNCHECKED);
                                          Picture(d, "definition.png");
                                          d.Click(IDOK);
                                        }),
            IDOK);
  ASSERT_EQ(m_groups.GetSize(), 1);
  const CStatusGroup* g = Group(0);
  EXPECT_STREQ(g->GetGroupID(), id::kGeneral);
  EXPECT_EQ(g->GetGroupColor(), 0x00FF00u);
  EXPECT_EQ(g->GetGroupType(), 3u);
  EXPECT_EQ(g->GetGroupAccess(), 7u);
  // Name type 1 means a list of names. A group with one common name has 0, as AddGroup creates it.
  EXPECT_EQ(g->GetGroupEventNameType(), 1u);
  EXPECT_EQ(g->GetGroupChannelType(), static_cast<UINT>(-1));
}

TEST_F(GroupEditors, DefinitionDialogFindsTheGroupsChannel) {
  // Nur exists in the second reformatted montage only, while Fehlt exists in none. The first group
  // has to be found and the second has to open without a selection.
  AddGroup("Zweite", 0, "Nur");
  AddGroup("Fremd", 0, "Fehlt");
  RunEditor<CEventGrpEditDlg>(0, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_MONTAGES)), (GroupEditorsTexts{"Rec", "Bipolar", "Zweite"}));
    // The bold row marks the montage that holds the group's channel, not merely the selected one.
    EXPECT_EQ(Bold(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), 2);
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNELS)), (GroupEditorsTexts{"Nur", "EKG2"}));
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
    d.Click(IDCANCEL);
  });
  const std::string before = grouptest::Describe(m_groups);
  RunEditor<CEventGrpEditDlg>(1, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), -1);
    EXPECT_TRUE(d.Items(IDC_GRPEDIT_CHANNELS).empty());
    d.Select(IDC_GRPEDIT_MONTAGES, 1);
    // Choosing a montage also chooses its first channel, and the bold mark moves to that montage.
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
    EXPECT_EQ(Bold(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{0, 1, 0}));
    d.Click(IDCANCEL);
  });
  // Although a montage and a channel were chosen, Cancel leaves the array as it was, because the
  // dialog works on a copy.
  EXPECT_EQ(grouptest::Describe(m_groups), before);
  // OK puts the copy in place of the element; the channel chosen is the group's.
  RunEditor<CEventGrpEditDlg>(1, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    d.Select(IDC_GRPEDIT_MONTAGES, 1);
    d.Click(IDOK);
  });
  // C3C4 is the only channel of the montage chosen. The channel type becomes 0 because the group
  // now names one channel.
  EXPECT_STREQ(Group(1)->GetGroupChannel(), "C3C4");
  EXPECT_EQ(Group(1)->GetGroupChannelType(), 0u);
}

TEST_F(GroupEditors, DefinitionDialogChecksNamesAndTheEventLimit) {
  AddGroup("Husten");
  CStatusGroup* full = AddGroup("Voll");
  full->SetGroupEventNameType(1);
  // 36 is the most default events a group may hold, so the next attempt to add one has to be
  // refused.
  for (int i = 0; i < 36; ++i) full->AddDefaultEvent(("N" + std::to_string(i)).c_str(), 1);
  CStatusGroup* type2 = AddGroup("Zwei");
  type2->SetGroupTypeAndExtent(2, 1);
  // A description of all groups serves as the snapshot for showing that refused input followed by
  // Cancel changed none of them.
  const std::string before = grouptest::Describe(m_groups);
  RunEditor<CEventGrpEditDlg>(1, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_GRPEDIT_ADDEVENT);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Nur 36 Standardereignisnamen k\xF6nnen hinzugef. werden!"});
    d.SetText(IDC_GRPEDIT_NAME, "");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Bitte geben sie einen Namen f\xFCr diese Gruppe ein."});
    // The name differs from the first group's in letter case only and still counts as taken.
    d.SetText(IDC_GRPEDIT_NAME, "hUSTEN");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Eine Gruppe mit diesem Namen existiert bereits."});
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(grouptest::Describe(m_groups), before);
  RunEditor<CEventGrpEditDlg>(2, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // For group type 2 the choice of a common name becomes the choice of no name, and the event
    // name stays empty.
    EXPECT_EQ(std::string(d.Text(IDC_GRPEDIT_SAMENAME)), "Keinen Namen verwenden:");
    EXPECT_EQ(std::string(d.Text(IDC_GRPEDIT_EVENTNAME)), "");
    d.Click(IDCANCEL);
  });
  // A channel radio without a channel chosen keeps the label the radio gave.
  RunEditor<CEventGrpEditDlg>(0, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    d.Click(IDC_GRPEDIT_ONECHANNEL);
    // The radio button alone selects the first montage, and OK then stores that montage's first
    // channel, E1, with channel type 0.
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), 0);
    d.Click(IDOK);
  });
  EXPECT_STREQ(Group(0)->GetGroupChannel(), "E1");
  EXPECT_EQ(Group(0)->GetGroupChannelType(), 0u);
}

// Choosing one name for all events and then the list again gives back the names the list held, and the
// common name joins them only when the list does not hold it yet.
TEST_F(GroupEditors, DefinitionDialogKeepsTheListAcrossTheNameChoice) {
  CStatusGroup* listed = AddGroup("Liste");
  listed->SetGroupEventNameType(1);
  listed->AddDefaultEvent("Apnoe", 0x0000FF);
  listed->AddDefaultEvent("Hypopnoe", 0x00FF00);
  RunEditor<CEventGrpEditDlg>(0, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    d.Click(IDC_GRPEDIT_SAMENAME);
    // Choosing the common name empties the visible list. The names have to be remembered elsewhere
    // for the next switch to bring them back.
    EXPECT_TRUE(d.Items(IDC_GRPEDIT_EVENTS).empty());
    d.Click(IDC_GRPEDIT_NAMELIST);
    // The two old names return in their order with their colours. The group name Liste, which was
    // the common name, is added last in the group's colour.
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_EVENTS)),
              (GroupEditorsTexts{Swatch("<Freier Text>", 0x00FF00), Swatch("Apnoe", 0x0000FF),
                                 Swatch("Hypopnoe", 0x00FF00), Swatch("Liste", 0x00FF00)}));
    d.Click(IDOK);
  });
  // The free text row is part of the display and is not stored as a default event, so three names
  // are written for four rows.
  EXPECT_EQ(grouptest::Describe(*Group(0)),
            "id=AAAAAAAA-1796-405F-8D4A-BAFC8E385163 name=Liste description=Beschreibung type=3 flags=0 extent=1 "
            "channelType=-1 channel= color=65280 access=7 visible=1 nameType=1\n"
            "  default Apnoe 255\n  default Hypopnoe 65280\n  default Liste 65280\n");
  RunEditor<CEventGrpEditDlg>(-1, IDD_EVENT_GRP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_GRPEDIT_NAME, "Husten");
    d.Click(IDC_GRPEDIT_NAMELIST);
    d.Click(IDC_GRPEDIT_SAMENAME);
    d.Click(IDC_GRPEDIT_NAMELIST);
    // Husten entered the list on the first switch, so the second switch must not add it again.
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_EVENTS)),
              (GroupEditorsTexts{Swatch("<Freier Text>", 0x00FF00), Swatch("Husten", 0x00FF00)}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(m_groups.GetSize(), 1);
}

// ---- Specialised editors ----

TEST_F(GroupEditors, PlmEditorStartsOnAnyChannelAndRenamesItsProperties) {
  EXPECT_EQ(RunEditor<CLmPlmGroupEditDlg>(
                -1, IDD_LMPLM_GROUP_EDIT_DLG,
                [&](uitest::DialogDriver& d) {
                  // Chin is the EMG channel of the recording montage. Nur is computed from it as
                  // Chin*2 and is offered as well, below the row for all channels.
                  EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNEL)), (GroupEditorsTexts{"<Alle>", "Chin", "Nur"}));
                  EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNEL), 0);
                  Picture(d, "plm.png");
                  d.Click(IDOK);
                }),
            IDOK);
  ASSERT_EQ(m_groups.GetSize(), 1);
  // The row for all channels is stored as channel type -2 with an empty channel name, and the
  // detector's DetChan property is empty too.
  EXPECT_EQ(Group(0)->GetGroupChannelType(), static_cast<UINT>(-2));
  EXPECT_STREQ(Group(0)->GetGroupChannel(), "");
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("DetChan"), "");
  const COLORREF before = Group(0)->GetGroupColor();
  RunEditor<CLmPlmGroupEditDlg>(0, IDD_LMPLM_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // Row 0 is the free text row, so row 2 shows default event 1.
    d.Select(IDC_GRPEDIT_EVENTS, 2);
    AnswerDefEvent("Arousal-PLM", 0x123456);
    d.Click(IDC_GRPEDIT_EDITEVENT);
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_EVENTS), 2);
    d.Click(IDOK);
  });
  EXPECT_STREQ(Group(0)->GetDefaultEventNameAt(1), "Arousal-PLM");
  EXPECT_EQ(Group(0)->GetDefaultEventColorAt(1), 0x123456u);
  // The detector property repeats the event's name, so renaming the event has to change both, or
  // the two would no longer agree.
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("PLMA"), "Arousal-PLM");
  const std::string events = grouptest::Describe(*Group(0));
  RunEditor<CLmPlmGroupEditDlg>(0, IDD_LMPLM_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    GroupEditorsAnswerColor(0x0000AA);
    // The free text row carries the colour of the group, so changing it changes the group colour
    // and none of the events.
    GroupEditorsDoubleClickRow(d, IDC_GRPEDIT_EVENTS, 0);
    d.Click(IDOK);
  });
  // Rules out that the new colour was the old one already, in which case the next check would
  // prove nothing.
  EXPECT_NE(before, 0x0000AAu);
  EXPECT_EQ(Group(0)->GetGroupColor(), 0x0000AAu);
  // With the old colour put back the description has to match again, which shows that nothing but
  // the colour was changed.
  Group(0)->SetGroupColor(before);
  EXPECT_EQ(grouptest::Describe(*Group(0)), events);
}

TEST_F(GroupEditors, EcgEditorsWriteTheirChannelAndShowFourEvents) {
  RunEditor<CEcgPremGroupEditDlg>(-1, IDD_ECGPREM_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // EKG2 is a reformatted channel, computed as EKG*2.
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNEL)), (GroupEditorsTexts{"<Alle>", "EKG", "EKG2"}));
    d.Select(IDC_GRPEDIT_CHANNEL, 1);
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  EXPECT_STREQ(Group(0)->GetGroupChannel(), "EKG");
  EXPECT_EQ(Group(0)->GetGroupChannelType(), 0u);
  // The chosen channel is written twice, as the group's channel and as the detector's DetChan
  // property, and both have to agree.
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("DetChan"), "EKG");
  // Puts more events into the group than the editor displays, so that the limit of four shows.
  for (const char* name : {"E5", "E6"}) Group(0)->AddDefaultEvent(name, 7);
  const std::string before = grouptest::Describe(m_groups);
  RunEditor<CEcgPremGroupEditDlg>(0, IDD_ECGPREM_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    const GroupEditorsTexts rows = Of(d.Items(IDC_GRPEDIT_EVENTS));
    // The free text row and four events make five rows; E5 and E6 are left out. Row 4 is therefore
    // event 3.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], Swatch("<Freier Text>", Group(0)->GetGroupColor()));
    EXPECT_EQ(rows[4], Swatch("PJC", Group(0)->GetDefaultEventColorAt(3)));
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNEL), 1);
    d.SetText(IDC_GRPEDIT_NAME, "Anders");
    d.Select(IDC_GRPEDIT_CHANNEL, 0);
    d.Click(IDCANCEL);
  });
  // The name and channel changed before Cancel are dropped, and the two events that were not
  // displayed are still there.
  EXPECT_EQ(grouptest::Describe(m_groups), before);
  RunEditor<CEcgArrGroupEditDlg>(-1, IDD_ECGARR_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) { d.Click(IDOK); });
  EXPECT_STREQ(Group(1)->GetGroupName(), "Arrhythmie");
}

TEST_F(GroupEditors, DesaturationEditorStoresItsChannelAndExistingGroupsAreChecked) {
  RunEditor<CDesatGroupEditDlg>(-1, IDD_DESAT_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // There is no row for all channels here, since this editor needs one SpO2 channel.
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNEL)), (GroupEditorsTexts{"SpO2"}));
    EXPECT_FALSE(d.IsEnabled(IDC_GRPEDIT_VISIBLE_YES));
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  // This group keeps its channel in a property named Channel, where the PLM, ECG and snoring
  // groups use DetChan.
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("Channel"), "SpO2");
  EXPECT_EQ(Group(0)->GetGroupChannelType(), 0u);
  // An existing desaturation group without a duration fails its requirements.
  Group(0)->SetGroupTypeAndExtent(3, 0);
  RunEditor<CDesatGroupEditDlg>(0, IDD_DESAT_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(g_groupEditorsAsserts, GroupEditorsTexts{"EvtGrpDesatEditDlg"});
  g_groupEditorsAsserts.clear();
}

TEST_F(GroupEditors, ArousalEditorChoosesAnEegChannel) {
  RunEditor<CArousGroupEditDlg>(-1, IDD_AROUS_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // The EEG channels C3 and C4 are in the recording montage, so row 0 is marked and selected
    // from the start.
    EXPECT_EQ(Bold(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_MONTAGES), 0);
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNELS)), (GroupEditorsTexts{"C3", "C4"}));
    EXPECT_EQ(d.Selection(IDC_GRPEDIT_CHANNELS), 0);
    // The second reformatted montage holds no EEG channel: OK is refused, the group keeps its channel.
    d.Select(IDC_GRPEDIT_MONTAGES, 2);
    EXPECT_TRUE(d.Items(IDC_GRPEDIT_CHANNELS).empty());
    uitest::AnswerMessageBox(IDOK);
    // The refused OK leaves the dialog open, so the script can go on to choose a valid montage.
    d.Click(IDOK);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Die gew\xE4hlte Montage enth\xE4lt keinen EEG-Kanal."});
    d.Select(IDC_GRPEDIT_MONTAGES, 0);
    // Row 1 of the channels is C4. Choosing it instead of the default C3 shows that the stored
    // channel comes from the selection.
    d.Select(IDC_GRPEDIT_CHANNELS, 1);
    EXPECT_EQ(Bold(d, IDC_GRPEDIT_MONTAGES), (std::vector<int>{1, 0, 0}));
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  const CStatusGroup* g = Group(0);
  EXPECT_EQ(g->GetGroupColor(), 0x000286FDu);
  EXPECT_EQ(g->GetGroupType(), 3u);
  // A new arousal group gets extent 0, type 3 and a list with the single name Arousal.
  EXPECT_EQ(g->GetGroupExtent(), 0u);
  EXPECT_EQ(g->GetGroupEventNameType(), 1u);
  ASSERT_EQ(g->GetNumDefaultEventNames(), 1);
  EXPECT_STREQ(g->GetDefaultEventNameAt(0), "Arousal");
  EXPECT_STREQ(g->GetGroupChannel(), "C4");
  // One event exists already, so 35 more bring the group to the limit of 36.
  for (int i = 1; i < 36; ++i) Group(0)->AddDefaultEvent(("A" + std::to_string(i)).c_str(), 1);
  RunEditor<CArousGroupEditDlg>(0, IDD_AROUS_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_GRPEDIT_ADDEVENT);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Nur 36 Standardereignisnamen k\xF6nnen hinzugef. werden!"});
    d.Click(IDCANCEL);
  });
}

TEST_F(GroupEditors, SnoringEditorShowsTheNameAndTakesTheColourOnOk) {
  RunEditor<CSnorGroupEditDlg>(-1, IDD_SNOR_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // Both EMG and microphone channels qualify, and the reformatted channel Nur is offered after
    // those of the recording montage.
    EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNEL)), (GroupEditorsTexts{"Chin", "Mic", "Nur"}));
    d.SetText(IDC_GRPEDIT_NAME, "Schnarchen");
    EXPECT_EQ(std::string(d.Text(IDC_GRPEDIT_EVENTNAME)), "Schnarchen");
    GroupEditorsAnswerColor(0x00ABCDEF);
    d.Click(IDC_GRPEDIT_CHANGECOLOR);
    d.Select(IDC_GRPEDIT_CHANNEL, 1);
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  EXPECT_EQ(Group(0)->GetGroupColor(), 0x00ABCDEFu);
  // Row 1 of the list was chosen, which is Mic.
  EXPECT_STREQ(Group(0)->GetGroupPropertyValueAt("DetChan"), "Mic");
  const COLORREF kept = Group(0)->GetGroupColor();
  RunEditor<CSnorGroupEditDlg>(0, IDD_SNOR_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    GroupEditorsAnswerColor(0x111111);
    d.Click(IDC_GRPEDIT_CHANGECOLOR);
    d.Click(IDCANCEL);
  });
  // The colour picked in the second run was held by the dialog and is dropped by Cancel.
  EXPECT_EQ(Group(0)->GetGroupColor(), kept);
}

// ---- Respiratory editor ----

TEST_F(GroupEditors, RespiratoryEditorStartsGreenOnTheFirstFlowChannel) {
  // -1 creates the plain respiratory group and -2 the PAP group. Both must start from the same
  // channel, names and colour.
  for (int index : {-1, -2}) {
    RunEditor<CRespGroupEditDlg>(index, IDD_RESP_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(Of(d.Items(IDC_GRPEDIT_CHANNEL)), (GroupEditorsTexts{"Flow", "Flow2"}));
      EXPECT_EQ(Of(d.Items(IDC_RESPGRP_AVAILABLE)), (GroupEditorsTexts{"RERA", "Periodische Atmung", "Cheyne-Stokes"}));
      // One picture is enough, as both runs use the same template.
      if (index == -1) Picture(d, "respiratory.png");
      d.Click(IDOK);
    });
  }
  ASSERT_EQ(m_groups.GetSize(), 2);
  EXPECT_STREQ(Group(0)->GetGroupID(), id::kRespiratory);
  EXPECT_STREQ(Group(1)->GetGroupID(), id::kRespiratoryPap);
  for (int i : {0, 1}) {
    EXPECT_STREQ(Group(i)->GetGroupChannel(), "Flow");
    EXPECT_EQ(Group(i)->GetGroupChannelType(), 0u);
    EXPECT_EQ(Group(i)->GetGroupColor(), 0x0000FF00u);
  }
  // The group is set to red from outside while its first fixed event stays green. A plain OK then
  // turns the group green again, since its colour is taken from that event.
  Group(0)->SetGroupColor(0x0000FF);
  RunEditor<CRespGroupEditDlg>(0, IDD_RESP_GROUP_EDIT_DLG, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  EXPECT_EQ(Group(0)->GetGroupColor(), 0x0000FF00u);
  // The first fixed name's colour is the group's; the second's is not.
  RunEditor<CRespGroupEditDlg>(0, IDD_RESP_GROUP_EDIT_DLG, [](uitest::DialogDriver& d) {
    d.Select(IDC_RESPGRP_FIXED, 1);
    GroupEditorsAnswerColor(0x000011);
    d.Click(IDC_RESPGRP_FIXEDCOLOR);
    d.Click(IDOK);
  });
  EXPECT_EQ(Group(0)->GetGroupColor(), 0x0000FF00u);
  EXPECT_EQ(Group(0)->GetDefaultEventColorAt(1), 0x000011u);
  RunEditor<CRespGroupEditDlg>(0, IDD_RESP_GROUP_EDIT_DLG, [](uitest::DialogDriver& d) {
    GroupEditorsAnswerColor(0x000022);
    // Here the first fixed name is changed, by a double click, and the group colour follows it.
    GroupEditorsDoubleClickRow(d, IDC_RESPGRP_FIXED, 0);
    EXPECT_EQ(d.Selection(IDC_RESPGRP_FIXED), 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(Group(0)->GetGroupColor(), 0x000022u);
}

TEST_F(GroupEditors, RespiratoryEditorMovesNamesBetweenItsLists) {
  RunEditor<CRespGroupEditDlg>(-1, IDD_RESP_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // Three user-defined names, then the second taken back: the third moves down a key.
    for (const char* name : {"Eigen1", "Eigen2", "Eigen3"}) {
      // Each answer serves one opening of the dialog, so it is queued again before every click.
      AnswerDefEvent(name, 0x000001);
      d.Click(IDC_RESPGRP_ADDNAME);
    }
    d.Select(IDC_RESPGRP_CHOSEN, 1);
    d.Click(IDC_RESPGRP_REMOVEONE);
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_CHOSEN)), (GroupEditorsTexts{Swatch("Eigen1", 1), Swatch("Eigen3", 1)}));
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  // Reads the user-defined names from the group properties RespCustom0, RespCustom1 and so on.
  const auto custom = [&](int i) { return std::string(Group(0)->GetGroupPropertyValueAt(("RespCustom" + std::to_string(i)).c_str())); };
  EXPECT_EQ(custom(0), "Eigen1");
  EXPECT_EQ(custom(1), "Eigen3");
  // The key that became free is emptied; otherwise Eigen3 would be stored under both 1 and 2.
  EXPECT_EQ(custom(2), "");
  RunEditor<CRespGroupEditDlg>(0, IDD_RESP_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    // A known name typed in other letter case moves with its known colour.
    AnswerDefEvent("rera", 0x000099);
    d.Click(IDC_RESPGRP_ADDNAME);
    // The typed text rera and the colour 0x000099 are both replaced by the known spelling and
    // colour.
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_CHOSEN)).back(), Swatch("RERA", 0x00FFFF));
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_AVAILABLE)), (GroupEditorsTexts{"Periodische Atmung", "Cheyne-Stokes"}));
    // "<" on a known name puts it at the end of the available names.
    d.Select(IDC_RESPGRP_CHOSEN, 2);
    d.Click(IDC_RESPGRP_REMOVEONE);
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_AVAILABLE)), (GroupEditorsTexts{"Periodische Atmung", "Cheyne-Stokes", "RERA"}));
    // A double click on the chosen list changes a colour and removes nothing.
    GroupEditorsAnswerColor(0x000033);
    GroupEditorsDoubleClickRow(d, IDC_RESPGRP_CHOSEN, 0);
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_CHOSEN)), (GroupEditorsTexts{Swatch("Eigen1", 0x33), Swatch("Eigen3", 1)}));
    // ">>" then "<<" restores the component's order and empties every key.
    d.Click(IDC_RESPGRP_ADDALL);
    EXPECT_TRUE(d.Items(IDC_RESPGRP_AVAILABLE).empty());
    d.Click(IDC_RESPGRP_REMOVEALL);
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_AVAILABLE)), (GroupEditorsTexts{"RERA", "Periodische Atmung", "Cheyne-Stokes"}));
    // The user-defined names do not move to the available list when they are taken back; they are
    // gone.
    EXPECT_TRUE(d.Items(IDC_RESPGRP_CHOSEN).empty());
    d.Click(IDOK);
  });
  // The four fixed names cannot be removed this way, so they are what remains once the chosen list
  // is empty.
  EXPECT_EQ(Group(0)->GetNumDefaultEventNames(), 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(custom(i), "") << i;
}

TEST_F(GroupEditors, RespiratoryEditorKeepsItsLimits) {
  RunEditor<CRespGroupEditDlg>(-1, IDD_RESP_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    for (int i = 0; i < 5; ++i) {
      AnswerDefEvent("Eigen" + std::to_string(i), 1);
      d.Click(IDC_RESPGRP_ADDNAME);
    }
    // With five names present the click brings up the message box instead of the name dialog, so
    // only the box needs an answer.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RESPGRP_ADDNAME);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Es d\xFCrfen maximal 5 benutzerdefinierte Namen hinzugef\xFCgt werden."});
    // A known name does not count towards the five user-defined ones and can still be added.
    d.Select(IDC_RESPGRP_AVAILABLE, 0);
    d.Click(IDC_RESPGRP_ADDONE);
    EXPECT_EQ(Of(d.Items(IDC_RESPGRP_CHOSEN)).back(), Swatch("RERA", 0x00FFFF));
    // The selection stays on row 0, now the next available name, so repeated clicks move one name
    // after another.
    EXPECT_EQ(d.Selection(IDC_RESPGRP_AVAILABLE), 0);
    d.Click(IDOK);
  });
  ASSERT_EQ(m_groups.GetSize(), 1);
  // At 36 events ">" shows the limit message and moves nothing.
  for (int i = Group(0)->GetNumDefaultEventNames(); i < 36; ++i)
    Group(0)->AddDefaultEvent(("F" + std::to_string(i)).c_str(), 1);
  // The group held 4 fixed names, 5 user-defined ones and RERA, so the loop above added 26 events
  // to reach 36.
  const std::string before = grouptest::Describe(m_groups);
  RunEditor<CRespGroupEditDlg>(0, IDD_RESP_GROUP_EDIT_DLG, [&](uitest::DialogDriver& d) {
    d.Select(IDC_RESPGRP_AVAILABLE, 0);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_RESPGRP_ADDONE);
    EXPECT_EQ(Boxes(), GroupEditorsTexts{"Nur 36 Standardereignisnamen k\xF6nnen hinzugef. werden!"});
    // RERA was moved in the first run, which left two available names. The refused click must not
    // take a third one away.
    EXPECT_EQ(d.Items(IDC_RESPGRP_AVAILABLE).size(), 2u);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(grouptest::Describe(m_groups), before);
}

}  // namespace

