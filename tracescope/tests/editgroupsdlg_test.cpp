// The review program's event group list, driven as the reader would through the UI test driver, with the
// detector-defaults stand-in registered in a hive of the test's own: the rows and columns, creating groups
// of every kind through the kinds' checks and dialogs, editing and deleting groups, group templates merged
// and saved, the group file setting kept at Close, and help.
#include "tracescope/groups/editgroupsdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "detectortest.h"
#include "groupdialogtest.h"
#include "helptest.h"
#include "nativepath.h"
#include "platform/base/inprocserver.h"
#include "tracescope/groups/edgrpdg.h"
#include "tracescope/shell/appcfg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/eventgrpeditdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grpeditdlg.h"
#include "workbench/processing/grptemplate.h"

namespace editgroupsdlgtest {

using groupdialogtest::Boxes;
using groupdialogtest::Columns;
using groupdialogtest::Control;
using groupdialogtest::GroupDialogTest;
using groupdialogtest::GroupSpec;
using groupdialogtest::ItemTexts;
using groupdialogtest::Texts;
using Titled = std::vector<std::pair<std::string, UINT>>;

const char* const kDeleteQuestion =
    "Warning!\n\nDeleting a group also deletes\nall events belonging to that group.\n\nDelete this group?";
const char* const kFilter = "Group Template Files (*.GRF)|*.GRF";

GroupSpec UserGroup(const char* name, UINT access = 7, UINT extent = 0) {
  return {StsGroupId::kUserDefined, name, 3, 0, access, extent};
}

// The row of the list at the group's place, as the test expects it: the five fields joined by tabs.
std::string Fields(const char* name, const char* extent, const char* channel, const std::string& colour,
                   const char* visible) {
  return std::string(name) + "\t" + extent + "\t" + channel + "\t" + colour + "\t" + visible;
}
std::string Swatch(COLORREF color) { return "\x01" + std::to_string(color); }

// As the user: a double click on a row of a list.
void DoubleClickRow(uitest::DialogDriver& d, int id, int row) {
  d.Select(id, row);
  RECT rect{};
  ::SendMessage(Control(d, id), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  uitest::DoubleClick(Control(d, id), POINT{rect.left + 5, (rect.top + rect.bottom) / 2});
}

// The row of the new-group dialog's list that shows the text.
int KindRow(uitest::DialogDriver& chooser, const char* text) {
  const Texts kinds = ItemTexts(chooser, IDC_NEWGRP_LIST);
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == text) return static_cast<int>(i);
  ADD_FAILURE() << "no kind " << text;
  return -1;
}

class EventGroupList : public GroupDialogTest {
 protected:
  // An EEG, a FLOW and an SpO2 channel.
  EventGroupList() {
    signal.channels = {{"Fp1", 1, 256}, {"Fluss", 23, 256}, {"Sat", 5, 256}};
    signal.montages = {};
    cfg().SetUseGroupFile(0);
    cfg().SetGroupFileName("");
  }

  static CAppCfg& cfg() { return GetRunningAppCfg(); }

  INT_PTR Run(const std::function<void(uitest::DialogDriver&)>& script, int mode = 0) {
    bool ran = false;
    uitest::OnDialog(CEditGroupsDlg::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    CEditGroupsDlg dialog(mode, set, nullptr);
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(ran);
    return result;
  }
  // The rows the list should show: one per group in the recording's order.
  Texts Rows() const {
    Texts rows;
    for (int p = 0; p < set->GetNumOrderedGroups(); ++p) rows.emplace_back(KvtEventGroupRow(*set->GetOrderedGroupAt(p)));
    return rows;
  }
  // Chooses the kind in the new-group dialog that "&Neu" opens.
  static void ChooseKind(const char* kind) {
    uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [kind = std::string(kind)](uitest::DialogDriver& chooser) {
      chooser.Select(IDC_NEWGRP_LIST, KindRow(chooser, kind.c_str()));
      chooser.Click(IDOK);
    });
  }
  // A file in the user's folder, where the template dialogs start.
  static std::string UserFile(const char* name) { return std::string(folderOfTemplates()) + name; }
  static std::string folderOfTemplates() {
    const std::string folder = shelltest::Native(KvtGetUserPath());
    std::filesystem::create_directories(folder);
    return folder.back() == '/' ? folder : folder + "/";
  }

  wbtest::DetectorStandIn standIn;
};

// ---- Rows ----

TEST_F(EventGroupList, EveryGroupHasARowUnderTheFiveColumns) {
  ASSERT_NE(Open({UserGroup("Husten", 7, 1), UserGroup("Kanal"), UserGroup("Irgendwo"), UserGroup("Gemischt")}, {}),
            nullptr);
  Group("Husten")->SetGroupColor(0x123456);
  Group("Kanal")->SetGroupChannelAndType("Fp1", 0);
  Group("Irgendwo")->SetGroupChannelAndType("", static_cast<UINT>(-2));
  Group("Irgendwo")->SetGroupVisibility(0);
  GiveDefaultEvents("Gemischt", {{"Eins", Group("Gemischt")->GetGroupColor()}, {"Zwei", 0x0000FF}});
  const std::string green = Swatch(Group("Kanal")->GetGroupColor());
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              EXPECT_EQ(d.Caption(), "Ereignisgruppen");
              EXPECT_EQ(Columns(d, CEditGroupsDlg::kGroupList),
                        (Titled{{"Name:", 44}, {"Erweitern", 20}, {"Kanal", 20}, {"Farbe", 8}, {"Sichtbar", 8}}));
              const Texts rows = ItemTexts(d, CEditGroupsDlg::kGroupList);
              ASSERT_EQ(rows, Rows());
              EXPECT_EQ(rows[Position("Husten")], Fields("Husten", "Mit Dauer", "<Alle Kan\xE4le>", Swatch(0x123456), "Ja"));
              EXPECT_EQ(rows[Position("Kanal")], Fields("Kanal", "Ohne Dauer", "Fp1", green, "Ja"));
              EXPECT_EQ(rows[Position("Irgendwo")], Fields("Irgendwo", "Ohne Dauer", "<Belieb. Kan\xE4le>", green, "No"));
              EXPECT_EQ(rows[Position("Gemischt")], Fields("Gemischt", "Ohne Dauer", "<Alle Kan\xE4le>", "Mixed", "Ja"));
              // The review program's controls show.
              for (int id : {IDC_EVTGRPS_FILENAME, IDC_EVTGRPS_MERGE, IDC_EVTGRPS_SEARCH, IDC_EVTGRPS_ALWAYSLOAD,
                             IDC_EVTGRPS_SAVEAS})
                EXPECT_TRUE(d.IsVisible(id)) << id;
              // Switched to one name for all its events, the mixed group shows its swatch again.
              uitest::OnDialog(CEditGroupDlg::IDD, [](uitest::DialogDriver& group) {
                uitest::AnswerMessageBox(IDYES);
                group.Click(IDC_GRPEDIT_SAMENAME);
                group.Click(IDOK);
              });
              d.Select(CEditGroupsDlg::kGroupList, Position("Gemischt"));
              d.Click(IDC_EVTGRPS_EDIT);
              EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList)[Position("Gemischt")],
                        Fields("Gemischt", "Ohne Dauer", "<Alle Kan\xE4le>", green, "Ja"));
              EXPECT_EQ(d.Selection(CEditGroupsDlg::kGroupList), Position("Gemischt"));
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);
}

// ---- New groups ----

// A recording may hold 48 groups that the user creates (access value 1, the sample section's too); at 48,
// "&Neu" refuses before the new-group dialog opens.
TEST_F(EventGroupList, NewIsRefusedAtFortyEightCreatableGroups) {
  const char* const refusal = "The file already contains 48 creatable event groups. \nYou cannot create a new one "
                              "unless you delete some existent creatable group(s).";
  for (const int creatable : {47, 48}) {
    SCOPED_TRACE(creatable);
    std::vector<GroupSpec> groups{UserGroup("Fest", 6)};
    for (int i = 1; i < creatable; ++i) groups.push_back(UserGroup(("Gruppe " + std::to_string(i)).c_str(), 1));
    ASSERT_NE(Open(groups, {}), nullptr);
    int counted = 0;
    for (UINT g = 0; g < set->GetNumGroups(); ++g) counted += (set->GetGroupAt(g)->GetGroupAccess() & 1) != 0;
    ASSERT_EQ(counted, creatable);
    bool chooserShown = false;
    if (creatable == 47)
      uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [&](uitest::DialogDriver& chooser) {
        chooserShown = true;
        chooser.Click(IDCANCEL);
      });
    Run([&](uitest::DialogDriver& d) {
      EXPECT_EQ(Boxes(d, IDC_EVTGRPS_NEW), creatable == 47 ? Texts{} : Texts{refusal});
      d.Click(IDOK);
    });
    EXPECT_EQ(chooserShown, creatable == 47);
    set->Close();
    set = nullptr;
  }
}

// "&Neu" offers the kinds of the mode and opens the chosen kind's dialog: the respiratory kind with PAP at
// position -2 (its dialog then makes a group of that kind), every other at -1. OK there adds the row.
TEST_F(EventGroupList, NewOpensTheChosenKindsDialogAndAddsItsRow) {
  const struct {
    const char* kind;  // as the new-group dialog lists it
    UINT templateId;
    const char* id;    // of the group made
  } cases[] = {
      {"Allgemein", CEditGroupDlg::IDD, StsGroupId::kUserDefined},
      {"Respirat. Erkennung", 16611, kvtgroupid::kRespiratory},
      {"Respirat. Erkennung PAP", 16611, kvtgroupid::kRespiratoryPap},
      {"Arousal", 16612, kvtgroupid::kArousal},
      {"Ents\xE4ttigung", 29063, kvtgroupid::kDesaturation},
      {"Pap", 16614, kvtgroupid::kPap},
      {"K\xF6rperposition", 16615, kvtgroupid::kBodyPosition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NE(Open({}, {}), nullptr);
    const int groups = set->GetNumOrderedGroups();
    Run([&](uitest::DialogDriver& d) {
      ChooseKind(c.kind);
      uitest::OnDialog(c.templateId, [](uitest::DialogDriver& kind) {
        if (kind.Text(IDC_GRPEDIT_NAME).IsEmpty()) kind.SetText(IDC_GRPEDIT_NAME, "Neue Gruppe");
        kind.Click(IDOK);
      });
      d.Click(IDC_EVTGRPS_NEW);
      EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), Rows());
      d.Click(IDOK);
    });
    ASSERT_EQ(set->GetNumOrderedGroups(), groups + 1);
    int made = 0;
    for (int p = 0; p < set->GetNumOrderedGroups(); ++p) made += set->GetOrderedGroupAt(p)->GetGroupID() == c.id;
    EXPECT_EQ(made, 1);
    set->Close();
    set = nullptr;
  }
  // Cancel in the kind's dialog adds nothing.
  ASSERT_NE(Open({}, {}), nullptr);
  const Texts before = Rows();
  Run([&](uitest::DialogDriver& d) {
    ChooseKind("Arousal");
    uitest::OnDialog(16612, [](uitest::DialogDriver& kind) { kind.Click(IDCANCEL); });
    d.Click(IDC_EVTGRPS_NEW);
    EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), before);
    d.Click(IDOK);
  });
}

// The mode decides the kinds offered; a refused check shows its reason and opens no dialog.
TEST_F(EventGroupList, TheModeOffersTheKindsAndARefusedCheckOpensNothing) {
  signal.channels = {{"Fp1", 1, 256}};
  ASSERT_NE(Open({}, {}), nullptr);
  const Texts before = Rows();
  Texts offered;
  uitest::OnDialog(IDD_NEW_STS_GROUP_DLG, [&](uitest::DialogDriver& chooser) {
    offered = ItemTexts(chooser, IDC_NEWGRP_LIST);
    chooser.Click(IDCANCEL);
  });
  Run([](uitest::DialogDriver& d) {
    d.Click(IDC_EVTGRPS_NEW);
    ChooseKind("Ents\xE4ttigung");
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_NEW),
              Texts{"Gruppe Ents\xE4ttigung kann nicht erstellt/bearbeitet werden!\nKanal des Typs SpO2 ist nicht in "
                    "Signaldatei."});
    d.Click(IDOK);
  }, 2);
  EXPECT_EQ(offered, (Texts{"Allgemein", "Ents\xE4ttigung", "Extrasystole", "Arrhythmie"}));
  EXPECT_EQ(Rows(), before);
}

// ---- Editing ----

// A group of a kind without an editor of its own opens in the generic dialog, on a double click too; an
// existing detector group whose component is missing shows the reason and opens nothing.
TEST_F(EventGroupList, EditOpensTheGroupsDialogAfterItsKindsCheck) {
  ASSERT_NE(Open({{StsGroupId::kBookmark, "Lesezeichen", 3, 0, 7, 0}, {kvtgroupid::kDesaturation, "Ents\xE4ttigung", 3, 0, 7, 1}},
                 {}),
            nullptr);
  Group("Ents\xE4ttigung")->SetGroupChannelAndType("Sat", 0);
  Run([&](uitest::DialogDriver& d) {
    for (const bool doubleClick : {false, true}) {
      uitest::OnDialog(CEditGroupDlg::IDD, [doubleClick](uitest::DialogDriver& group) {
        group.SetText(IDC_GRPEDIT_NAME, doubleClick ? "Marken" : "Merker");
        group.Click(IDOK);
      });
      const int row = Position(doubleClick ? "Merker" : "Lesezeichen");
      if (doubleClick) {
        DoubleClickRow(d, CEditGroupsDlg::kGroupList, row);
      } else {
        d.Select(CEditGroupsDlg::kGroupList, row);
        d.Click(IDC_EVTGRPS_EDIT);
      }
      EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), Rows());
    }
    EXPECT_EQ(set->GetOrderedGroupAt(Position("Marken"))->GetGroupID(), StsGroupId::kBookmark);

    ASSERT_EQ(platform::UnregisterInprocServer(CLSID_KvtDesaturationDefaults), S_OK);
    d.Select(CEditGroupsDlg::kGroupList, Position("Ents\xE4ttigung"));
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_EDIT),
              Texts{"Gruppe Ents\xE4ttigung kann nicht erstellt oder bearbeitet werden!\nEnts\xE4ttigungserkennung "
                    "nicht korrekt auf System installiert"});
    d.Click(IDOK);
  });
}

// ---- Deleting ----

TEST_F(EventGroupList, DeleteIsEnabledForDeletableGroupsAndTakesTheGroupWithItsEventsAfterYes) {
  ASSERT_NE(Open({UserGroup("Fest", 3), UserGroup("Weg", 4), UserGroup("Bleibt")},
                 {{1, 100, 200, "Weg"}, {1, 300, 400, "Weg"}, {2, 100, 200, "Bleibt"}}),
            nullptr);
  const int groups = set->GetNumOrderedGroups();
  Run([&](uitest::DialogDriver& d) {
    d.Select(CEditGroupsDlg::kGroupList, Position("Fest"));
    EXPECT_FALSE(d.IsEnabled(IDC_EVTGRPS_DELETE));
    d.Select(CEditGroupsDlg::kGroupList, Position("Weg"));
    EXPECT_TRUE(d.IsEnabled(IDC_EVTGRPS_DELETE));
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_DELETE, IDNO), Texts{kDeleteQuestion});
    EXPECT_EQ(set->GetNumOrderedGroups(), groups);
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_DELETE, IDYES), Texts{kDeleteQuestion});
    EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), Rows());
    d.Click(IDOK);
  });
  ASSERT_EQ(set->GetNumOrderedGroups(), groups - 1);
  for (int p = 0; p < set->GetNumOrderedGroups(); ++p) EXPECT_NE(set->GetOrderedGroupAt(p)->GetGroupName(), "Weg");
  EXPECT_EQ(FileEvents("Weg"), 0);
  EXPECT_EQ(FileEvents("Bleibt"), 1);
}

// ---- Group templates ----

// Both template dialogs start in the user's folder with the template filter. A template saved from the
// recording brings its groups back when merged; a missing file is reported and the list refilled, as is a
// save that cannot write.
TEST_F(EventGroupList, TemplatesAreSavedAndMergedAndTheirFailuresReported) {
  ASSERT_NE(Open({UserGroup("Notiz", 5)}, {}), nullptr);
  const std::string saved = UserFile("Nacht.grf");
  std::vector<uitest::DialogDriver::Request> asked;
  const auto answer = [&](const std::string& path) {
    uitest::OnDialog(FILEOPENORD, [&asked, path](uitest::DialogDriver& file) {
      asked.push_back(file.Asked());
      file.AnswerPath(path.c_str());
    });
  };
  Run([&](uitest::DialogDriver& d) {
    answer(saved);
    d.Click(IDC_EVTGRPS_SAVEAS);
    EXPECT_TRUE(std::filesystem::exists(UserFile("Nacht.GRF")));
    d.Select(CEditGroupsDlg::kGroupList, Position("Notiz"));
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_EVTGRPS_DELETE);
    uitest::TakeMessageBoxes();
    const Texts without = Rows();
    answer(UserFile("Nacht.GRF"));
    d.Click(IDC_EVTGRPS_MERGE);
    EXPECT_GE(Position("Notiz"), 0);
    EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), Rows());
    EXPECT_EQ(Rows().size(), without.size() + 1);

    answer(UserFile("fehlt.grf"));
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_MERGE), Texts{"Can't load template!"});
    EXPECT_EQ(ItemTexts(d, CEditGroupsDlg::kGroupList), Rows());
    answer(folderOfTemplates() + "kein/Ordner.grf");
    EXPECT_EQ(Boxes(d, IDC_EVTGRPS_SAVEAS), Texts{"Can't save template!"});
    d.Click(IDOK);
  });
  ASSERT_EQ(asked.size(), 4u);
  const std::string folder = folderOfTemplates();
  for (const uitest::DialogDriver::Request& request : asked) {
    EXPECT_EQ(std::string(request.folder) + "/", folder);
    EXPECT_EQ(request.filter, kFilter);
    EXPECT_EQ(request.defaultExtension, ".GRF");
    EXPECT_TRUE(request.flags & OFN_HIDEREADONLY);
  }
  EXPECT_FALSE(asked[0].open);
  EXPECT_TRUE(asked[0].flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(asked[1].open);
}

// ---- The group file setting ----

TEST_F(EventGroupList, CloseStoresTheGroupFileSettingAndEscapeLeavesIt) {
  const std::string existing = UserFile("Immer.GRF");
  {
    CGroupTemplate empty(existing.c_str());
    CObArray none;
    ASSERT_EQ(empty.SaveGroups(&none), 1);
  }
  const struct {
    const char* label;
    int use;                 // the setting before
    std::string name;
    std::function<void(uitest::DialogDriver&)> act;
    int close;               // IDOK or IDCANCEL
    int usedAfter;
    std::string nameAfter;
  } cases[] = {
      {"unchecked", 1, existing,
       [&](uitest::DialogDriver& d) {
         EXPECT_EQ(d.CheckState(IDC_EVTGRPS_ALWAYSLOAD), BST_CHECKED);
         EXPECT_EQ(std::string(d.Text(IDC_EVTGRPS_FILENAME)), existing);
         EXPECT_TRUE(d.IsEnabled(IDC_EVTGRPS_FILENAME));
         EXPECT_TRUE(d.IsEnabled(IDC_EVTGRPS_SEARCH));
         d.Click(IDC_EVTGRPS_ALWAYSLOAD);
         EXPECT_EQ(d.Text(IDC_EVTGRPS_FILENAME), "");
         EXPECT_FALSE(d.IsEnabled(IDC_EVTGRPS_FILENAME));
         EXPECT_FALSE(d.IsEnabled(IDC_EVTGRPS_SEARCH));
       },
       IDOK, 0, ""},
      {"checked without a name", 0, "Alt.grf",
       [](uitest::DialogDriver& d) {
         // Off, the name is not shown.
         EXPECT_EQ(d.Text(IDC_EVTGRPS_FILENAME), "");
         EXPECT_FALSE(d.IsEnabled(IDC_EVTGRPS_FILENAME));
         d.Click(IDC_EVTGRPS_ALWAYSLOAD);
         EXPECT_TRUE(d.IsEnabled(IDC_EVTGRPS_FILENAME));
       },
       IDOK, 1, ""},
      {"checked with a missing file", 0, "",
       [&](uitest::DialogDriver& d) {
         d.Click(IDC_EVTGRPS_ALWAYSLOAD);
         d.SetText(IDC_EVTGRPS_FILENAME, UserFile("fehlt.GRF").c_str());
       },
       IDOK, 0, ""},
      {"checked with a file", 0, "",
       [&](uitest::DialogDriver& d) {
         d.Click(IDC_EVTGRPS_ALWAYSLOAD);
         d.SetText(IDC_EVTGRPS_FILENAME, existing.c_str());
       },
       IDOK, 1, existing},
      {"escape after a deletion", 1, existing,
       [&](uitest::DialogDriver& d) {
         d.Click(IDC_EVTGRPS_ALWAYSLOAD);
         d.Select(CEditGroupsDlg::kGroupList, Position("Weg"));
         uitest::AnswerMessageBox(IDYES);
         d.Click(IDC_EVTGRPS_DELETE);
       },
       IDCANCEL, 1, existing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(Open({UserGroup("Weg")}, {}), nullptr);
    const int groups = set->GetNumOrderedGroups();
    cfg().SetUseGroupFile(c.use);
    cfg().SetGroupFileName(c.name.c_str());
    EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
                c.act(d);
                if (c.close == IDOK)
                  d.Click(IDOK);
                else
                  d.PressKey(VK_ESCAPE);
              }),
              c.close);
    EXPECT_EQ(cfg().GetUseGroupFile(), c.usedAfter);
    EXPECT_EQ(std::string(cfg().GetGroupFileName()), c.nameAfter);
    uitest::TakeMessageBoxes();
    // The deletion stays.
    EXPECT_EQ(set->GetNumOrderedGroups(), c.close == IDCANCEL ? groups - 1 : groups);
    set->Close();
    set = nullptr;
  }
}

// "&Suchen" starts in the user's folder while no name is given, else from the name; OK puts the full path
// into the edit, which takes every character of a path.
TEST_F(EventGroupList, SearchPutsTheChosenPathIntoTheEdit) {
  ASSERT_NE(Open({}, {}), nullptr);
  cfg().SetUseGroupFile(1);
  std::vector<uitest::DialogDriver::Request> asked;
  const std::string chosen = UserFile("Gruppen [1].GRF");
  Run([&](uitest::DialogDriver& d) {
    for (int i = 0; i < 2; ++i) {
      uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& file) {
        asked.push_back(file.Asked());
        file.AnswerPath(chosen.c_str());
      });
      d.Click(IDC_EVTGRPS_SEARCH);
      EXPECT_EQ(std::string(d.Text(IDC_EVTGRPS_FILENAME)), chosen);
    }
    // The template's edit is read-only; here it takes every character typed.
    d.SetText(IDC_EVTGRPS_FILENAME, "");
    ::SetFocus(Control(d, IDC_EVTGRPS_FILENAME));
    for (const char c : std::string("C:\\N*?.grf")) {
      const char text[2] = {c, 0};
      uitest::TypeKey(Control(d, IDC_EVTGRPS_FILENAME), 'X', text);
    }
    EXPECT_EQ(d.Text(IDC_EVTGRPS_FILENAME), "C:\\N*?.grf");
    EXPECT_EQ(uitest::TakeMessageBoxes().size(), 0u);
    d.PressKey(VK_ESCAPE);
  });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(std::string(asked[0].folder) + "/", folderOfTemplates());
  EXPECT_EQ(asked[0].fileName, "");
  EXPECT_EQ(std::string(asked[1].fileName), chosen);
  EXPECT_EQ(asked[1].filter, kFilter);
  EXPECT_TRUE(asked[1].open);
}

TEST_F(EventGroupList, HelpNamesTheListsTopic) {
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_EDITGROUPS 4715\n");
  ASSERT_NE(Open({}, {}), nullptr);
  Run([](uitest::DialogDriver& d) {
    d.Click(IDC_EVTGRPS_HELP);
    d.PressKey(VK_F1);
    d.Click(IDOK);
  });
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4715u);
}

}  // namespace editgroupsdlgtest
