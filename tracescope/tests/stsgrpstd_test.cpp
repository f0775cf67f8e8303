// The review program's group editor plug-ins as the event group list registers them: the creation checks
// of every kind over the recording's montages and detector components, and each editor opening its kind's
// dialog, with the detector-defaults stand-in registered in a hive of the test's own.
#include "tracescope/groups/stsgrpstd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "detectortest.h"
#include "groupdialogtest.h"
#include "platform/base/inprocserver.h"
#include "tracescope/groups/edarousgrpdg.h"
#include "tracescope/groups/edbodyposgrpdg.h"
#include "tracescope/groups/eddesatgrpdg.h"
#include "tracescope/groups/edecgarrgrpdg.h"
#include "tracescope/groups/edecgpremgrpdg.h"
#include "tracescope/groups/edgrpdg.h"
#include "tracescope/groups/edlmplmgrpdg.h"
#include "tracescope/groups/edpapgrpdg.h"
#include "tracescope/groups/edrespgrpdg.h"
#include "tracescope/groups/edsnorgrpdg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/grpeditdlg.h"

namespace stsgrpstdtest {

using groupdialogtest::FailedPreconditions;
using groupdialogtest::GroupDialogTest;
using Units = std::vector<std::string>;
namespace id = kvtgroupid;

constexpr UINT kEeg = 1, kEmg = 3, kSpo2 = 5, kEkg = 8, kFlow = 23, kMic = 29;

const char* const kUntouched = "unber\xFChrt";

class GroupEditorPlugIns : public GroupDialogTest {
 protected:
  GroupEditorPlugIns() { RegisterGroupEditors(manager); }

  // Opens a recording of the channels (label, trace type) with one reformatted montage of the (label,
  // formula) channels; `retyped` gives that montage's first channel another trace type (0: none), so that a
  // type stands in the reformatted montage only.
  void OpenWith(const std::vector<std::pair<const char*, UINT>>& channels,
                const std::vector<std::pair<CString, CString>>& reformatted = {}, UINT retyped = 0) {
    signal.channels.clear();
    for (const auto& [label, type] : channels) signal.channels.push_back({label, type, 256});
    signal.montages.clear();
    if (!reformatted.empty()) signal.montages = {{"Umgerechnet", reformatted}};
    ASSERT_NE(Open({}, {}), nullptr);
    if (retyped == 0) return;
    auto* recording = const_cast<CRecordingMontage*>(set->GetPhysicalMontage()->GetRecordingMontageAt(0));
    recording->GetReformatedMontageAt(0)->SetType(0, retyped);
  }
  void CloseRecording() {
    set->Close();
    set = nullptr;
  }

  wbtest::DetectorStandIn standIn;
  CStsGrpManager manager;
};

// ---- Creation checks ----

TEST_F(GroupEditorPlugIns, TheCreationChecksAskForTheDetectorAndTheChannelTypeInEveryMontage) {
  const std::string noEeg = "Gruppe Arousal kann nicht erstellt/bearbeitet werden!\nKanal des Typs EEG ist nicht in "
                            "Signaldatei.";
  const std::string noSnoring = "Gruppe SCHNARCHEN kann nicht erstellt/bearbeitet werden!\nKanal des Typs EMG, MIC ist "
                                "nicht in Signaldatei.";
  const std::string ecgMissing = " Gruppe kann nicht erstellt oder bearbeitet werden!\n Die EKG Analyse ist "
                                 "m\xF6glicherweise nicht korrekt auf Ihrem System installiert.";
  const std::string respMissing = " Gruppe kann nicht erstellt oder bearbeitet werden!\nRespiratorische Erkennung ist "
                                  "nicht korrekt installiert.";
  const struct {
    const char* label;
    std::vector<std::pair<const char*, UINT>> channels;
    std::vector<std::pair<CString, CString>> reformatted;
    UINT retyped;
    const CLSID* unregistered;  // a component left out of the hive
    const char* kind;
    int allowed;
    std::string reason;  // kUntouched: the reason stays as the caller had it
  } cases[] = {
      {"flow only reformatted", {{"Fp1", kEeg}, {"Nase", kEeg}}, {{"Fluss", "Nase"}}, kFlow, nullptr, id::kRespiratory,
       1, kUntouched},
      {"flow only reformatted, PAP", {{"Fp1", kEeg}, {"Nase", kEeg}}, {{"Fluss", "Nase"}}, kFlow, nullptr,
       id::kRespiratoryPap, 1, kUntouched},
      {"EMG without MIC", {{"Fp1", kEeg}, {"Kinn", kEmg}}, {}, 0, nullptr, id::kSnoring, 1, kUntouched},
      {"EMG only reformatted", {{"Fp1", kEeg}}, {{"Kinn", "Fp1"}}, kEmg, nullptr, id::kSnoring, 1, kUntouched},
      {"MIC", {{"Mikro", kMic}}, {}, 0, nullptr, id::kSnoring, 1, kUntouched},
      {"no snoring channel", {{"Fp1", kEeg}, {"Fluss", kFlow}}, {}, 0, nullptr, id::kSnoring, 0, noSnoring},
      {"no EEG", {{"Kinn", kEmg}, {"Fluss", kFlow}}, {}, 0, nullptr, id::kArousal, 0, noEeg},
      {"EEG only reformatted", {{"Kinn", kEmg}}, {{"C3", "Kinn"}}, kEeg, nullptr, id::kArousal, 1, kUntouched},
      {"no SpO2", {{"Fp1", kEeg}}, {}, 0, nullptr, id::kDesaturation, 0,
       "Gruppe Ents\xE4ttigung kann nicht erstellt/bearbeitet werden!\nKanal des Typs SpO2 ist nicht in Signaldatei."},
      {"SpO2", {{"Sat", kSpo2}}, {}, 0, nullptr, id::kDesaturation, 1, kUntouched},
      {"PLM without EMG", {{"Fp1", kEeg}}, {}, 0, nullptr, id::kPlm, 0,
       "Gruppe PLMS kann nicht erstellt/bearbeitet werden!\nKanal des Typs EMG ist nicht in Signaldatei."},
      // The component is asked before the channels: the recording has an ECG channel.
      {"ECG component missing", {{"EKG", kEkg}}, {}, 0, &CLSID_KvtEcgDefaults, id::kPrematureBeats, 0,
       "Extrasystole" + ecgMissing},
      {"ECG component missing, arrhythmia", {{"EKG", kEkg}}, {}, 0, &CLSID_KvtEcgDefaults, id::kArrhythmia, 0,
       "Arrhythmie" + ecgMissing},
      {"ECG", {{"EKG", kEkg}}, {}, 0, nullptr, id::kArrhythmia, 1, kUntouched},
      // One respiratory editor answers for both kinds, naming the kind asked for.
      {"respiratory component missing", {{"Fluss", kFlow}}, {}, 0, &CLSID_KvtRespiratoryDefaults, id::kRespiratory, 0,
       "Respirat. Erkennung" + respMissing},
      {"respiratory component missing, PAP", {{"Fluss", kFlow}}, {}, 0, &CLSID_KvtRespiratoryDefaults,
       id::kRespiratoryPap, 0, "Respirat. Erkennung PAP" + respMissing},
      // The kinds without a detector or a channel always pass, the default editor's too.
      {"general", {{"X", 0}}, {}, 0, nullptr, id::kGeneral, 1, kUntouched},
      {"PAP", {{"X", 0}}, {}, 0, nullptr, id::kPap, 1, kUntouched},
      {"body position", {{"X", 0}}, {}, 0, nullptr, id::kBodyPosition, 1, kUntouched},
      {"bookmarks", {{"X", 0}}, {}, 0, nullptr, StsGroupId::kBookmark, 1, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OpenWith(c.channels, c.reformatted, c.retyped);
    if (c.unregistered) {
      ASSERT_EQ(platform::UnregisterInprocServer(*c.unregistered), S_OK);
    }
    CString reason = kUntouched;
    EXPECT_EQ(manager.CanCreate(c.kind, set, reason), c.allowed);
    EXPECT_EQ(std::string(reason), c.reason);
    ASSERT_EQ(standIn.Register(), S_OK);
    CloseRecording();
  }
}

// The review program's preconditions come first; Workbench's check then reports the id as well, and the
// reason names the kind of the id given.
TEST_F(GroupEditorPlugIns, AForeignKindOrNoRecordingIsReportedAndTheCheckGoesOn) {
  OpenWith({{"Sat", kSpo2}});
  CStsGrpEditDesat desaturation;
  CString reason;
  EXPECT_EQ(desaturation.CanCreate(id::kArousal, set, reason), 0);
  EXPECT_EQ(std::string(reason), "Gruppe Arousal kann nicht erstellt oder bearbeitet werden!\nEnts\xE4ttigungserkennung "
                                 "nicht korrekt auf System installiert");
  EXPECT_EQ(FailedPreconditions(), (Units{"StsGrpStd", "EvtGrpStd"}));
  FailedPreconditions().clear();

  CStsGrpEditArous arousal;
  EXPECT_EQ(arousal.CanCreate(id::kArousal, nullptr, reason), 0);
  EXPECT_EQ(std::string(reason), "Gruppe Arousal kann nicht erstellt/bearbeitet werden!\nKanal des Typs EEG ist nicht "
                                 "in Signaldatei.");
  EXPECT_EQ(FailedPreconditions(), (Units{"StsGrpStd", "EvtGrpStd"}));
  FailedPreconditions().clear();
  // Nothing to open a dialog on.
  EXPECT_EQ(arousal.Edit(nullptr, -1, 0, nullptr), 0);
  EXPECT_EQ(FailedPreconditions(), Units{"StsGrpStd"});
  FailedPreconditions().clear();
}

// ---- Edit ----

// Every kind's editor opens its kind's dialog on the recording, at the position given, and answers 1 when
// it ended with OK.
TEST_F(GroupEditorPlugIns, EachEditorOpensItsKindsDialogAndAnswersWhetherItEndedWithOk) {
  OpenWith({{"Fp1", kEeg}, {"Fluss", kFlow}, {"Sat", kSpo2}, {"EKG", kEkg}, {"Kinn", kEmg}, {"Mikro", kMic}});
  const struct {
    const char* kind;
    int position;
    UINT templateId;
  } cases[] = {
      {id::kGeneral, -1, CEditGroupDlg::IDD},
      {StsGroupId::kBookmark, -1, CEditGroupDlg::IDD},
      {id::kRespiratory, -1, CEditRespGroupDlg::IDD},
      {id::kRespiratoryPap, -2, CEditRespGroupDlg::IDD},
      {id::kPap, -1, CEditPapGroupDlg::IDD},
      {id::kBodyPosition, -1, CEditBodyposGroupDlg::IDD},
      {id::kArousal, -1, CEditArousGroupDlg::IDD},
      {id::kSnoring, -1, CEditSnorGroupDlg::IDD},
      {id::kDesaturation, -1, CEditDesatGroupDlg::IDD},
      {id::kPrematureBeats, -1, CEditEcgPremGroupDlg::IDD},
      {id::kArrhythmia, -1, CEditEcgArrGroupDlg::IDD},
      {id::kPlm, -1, CEditLmPlmGroupDlg::IDD},
  };
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "Liste", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const int groups = set->GetNumOrderedGroups();
  for (const auto& c : cases) {
    for (const int end : {IDOK, IDCANCEL}) {
      SCOPED_TRACE(testing::Message() << c.kind << " " << end);
      bool shown = false;
      uitest::OnDialog(c.templateId, [&](uitest::DialogDriver& d) {
        shown = true;
        d.End(end);
      });
      EXPECT_EQ(manager.Edit(c.kind, set, c.position, 0, &owner), end == IDOK ? 1 : 0);
      EXPECT_TRUE(shown);
    }
  }
  // Ended without their OK, no dialog wrote a group.
  EXPECT_EQ(set->GetNumOrderedGroups(), groups);
  owner.DestroyWindow();
}

}  // namespace stsgrpstdtest
