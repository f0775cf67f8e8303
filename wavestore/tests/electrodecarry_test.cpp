// Electrode deletions, renames and group replacements carried into the recording and reformatted montages.
#include <memory>
#include <string>
#include <vector>

#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

using namespace wstest;

namespace {

// A recording montage that refuses every carried channel deletion.
class RefusingMontage : public CRecordingMontage {
 public:
  using CRecordingMontage::CRecordingMontage;
  // Leaves both counters untouched. A 0 from here makes CarryDeleteElectrode and
  // ReplaceElecGroupAt return 0 and keep the electrode entry.
  int CarryDeleteRecordingChannel(UINT, int*, int*) override { return 0; }
};

// The montage of FillPhysicalMontage: C3 0, C4 1, Fp1 2, F3 3, A1 4, A2 5, Ecg 6, [G] 7 (contacts G1, G2).
class ElectrodeCarry : public ReportCounting {
 protected:
  void SetUp() override { FillPhysicalMontage(physical_); }
  // Channels go in after the base frequency is set. The returned pointer refers to a montage held
  // by physical_ and is not to be deleted by the test.
  CRecordingMontage* AddMontage(const char* name, std::vector<std::pair<const char*, const char*>> pairs) {
    CRecordingMontage* m = physical_.CreateRecordingMontage();
    m->SetMontageName(name);
    m->SetBaseFrequency(256);
    // EXPECT is used because an ASSERT returns without a value, which a function returning a
    // pointer cannot do.
    for (const auto& [e1, e2] : pairs) EXPECT_EQ(m->AddChannel(e1, e2, 1, 1, 256, 0, 0, ""), 1) << e1;
    return m;
  }
  CPhysicalMontage physical_;
};

TEST_F(ElectrodeCarry, DeleteElectrodeRefusesWhatAChannelUses) {
  AddMontage("EEG", {{"Fp1", "A1"}, {"C4", "G2"}});
  // Single electrodes are protected in either place of a channel: A1 is in use only as the second
  // electrode of Fp1-A1.
  EXPECT_EQ(physical_.DeleteElectrode(4), 0);  // A1, a second electrode
  EXPECT_EQ(physical_.DeleteElectrode(2), 0);  // Fp1
  // Only first electrodes count for a group's contacts.
  EXPECT_EQ(physical_.DeleteElectrode(7), 1);
  EXPECT_EQ(physical_.GetElecGroup("[G]"), nullptr);
  // Index 6 is still Ecg because the group removed before it stood behind it, at 7. The two
  // deletions take the eight entries to six.
  EXPECT_EQ(physical_.DeleteElectrode(6), 1);  // Ecg, unused
  EXPECT_EQ(physical_.GetNumElectrodes(), 6u);

  CElecGroup::Flags flags = {};
  flags[0][0] = 1;
  ASSERT_EQ(physical_.AddElectrode(new CElecGroup("[K]", CElecGroup::kStrip, 1, 1, &flags, 2.0, 1.0, 0, 1, 1)), 1);
  // The new strip is appended at index 6 and has the contact K1. Used as a first electrode, k1
  // protects the group, and the lower case does not matter.
  physical_.GetRecordingMontageAt(0)->AddChannel("k1", "", 1, 1, 256, 0, 0, "");
  EXPECT_EQ(physical_.DeleteElectrode(6), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ElectrodeCarry, CarryChangeElectrodeRenamesChannelsAndRewritesWhatNoLongerCompiles) {
  CRecordingMontage* eeg = AddMontage("EEG", {{"c3", "A2"}, {"C4", "A2"}, {"F3", "c3"}, {"Fp1", "A2"}});
  CReformatedMontage* ref = eeg->CreateReformatedMontage();
  ASSERT_EQ(ref->AddGlobal("M", "(C3+C4)/2"), 1);
  ASSERT_EQ(ref->AddGlobal("N", "C4*2"), 1);
  // The first label equals its formula apart from case, so it follows a rename; "Left" does not.
  // "M" reaches C3 only through the global M, so its own text needs no rewrite.
  for (auto [label, formula] : {std::pair{"C3-C4", "c3-C4"}, {"Left", "C3 * 2"}, {"FP1", "Fp1"}, {"M", "C4-M"}})
    ASSERT_EQ(ref->AddChannel(label, formula, 0), 1) << formula;

  // Starting values other than 0 show that the calls add to the counters rather than set them.
  int recChanged = 10, refChanged = 20, globChanged = 30;
  EXPECT_EQ(physical_.CarryChangeElectrode(0, &recChanged, &refChanged, &globChanged, "C3x", 1, nullptr), 1);
  EXPECT_STREQ(physical_.GetElectrodeName(0), "C3x");
  EXPECT_EQ(Labels(eeg), (Texts{"C3x-A2", "C4-A2", "F3-C3x", "Fp1-A2"}));
  EXPECT_EQ(Formulas(ref), (Texts{"C3x-C4", "C3x * 2", "Fp1", "C4-M"}));
  EXPECT_EQ(Labels(ref), (Texts{"C3x-C4", "Left", "FP1", "M"}));
  EXPECT_STREQ(ref->GetGlobalFormula(0u), "(C3x+C4)/2");
  EXPECT_STREQ(ref->GetGlobalFormula(1u), "C4*2");
  // Two channels use C3 (c3-A2 and F3-c3), two formulas name it directly and one global does: 10 +
  // 2, 20 + 2 and 30 + 1.
  EXPECT_EQ(recChanged, 12);
  EXPECT_EQ(refChanged, 22);
  EXPECT_EQ(globChanged, 31);

  // Without labels the label stays.
  EXPECT_EQ(physical_.CarryChangeElectrode(1, &recChanged, &refChanged, &globChanged, "C4y", 0, nullptr), 1);
  EXPECT_EQ(Formulas(ref), (Texts{"C3x-C4y", "C3x * 2", "Fp1", "C4y-M"}));
  EXPECT_EQ(Labels(ref).front(), "C3x-C4");

  // A name that another entry bears changes nothing.
  EXPECT_EQ(physical_.CarryChangeElectrode(0, &recChanged, &refChanged, &globChanged, "fp1", 1, nullptr), 0);
  EXPECT_STREQ(physical_.GetElectrodeName(0), "C3x");
  EXPECT_STREQ(eeg->GetElectrodeName1(0), "C3x");
  // The 13 is 12 plus C4-A2 from the rename to C4y; the refused rename added nothing. That refusal
  // is silent, whereas index 8, one past the last entry, is reported.
  EXPECT_EQ(recChanged, 13);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(physical_.CarryChangeElectrode(8, &recChanged, &refChanged, &globChanged, "Z", 1, nullptr), 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ElectrodeCarry, CarryDeleteElectrodeDeletesChannelsAndTheMontagesItEmpties) {
  AddMontage("Only", {{"C3", "A2"}});
  // C3 is the first electrode of one channel here and the second of another; both must go, leaving
  // C4-A2.
  CRecordingMontage* eeg = AddMontage("EEG", {{"C4", "A2"}, {"C3", "A2"}, {"Fp1", "C3"}});
  CReformatedMontage* ref = eeg->CreateReformatedMontage();
  for (const char* formula : {"C3-C4", "C4"}) ASSERT_EQ(ref->AddChannel(formula, formula, 0), 1);
  physical_.CreateRecordingMontage()->SetMontageName("New");

  int recDeleted = 1, refDeleted = 2, globDeleted = 3;
  EXPECT_EQ(physical_.CarryDeleteElectrode(0, &recDeleted, &refDeleted, &globDeleted, nullptr), 1);
  // "Only" goes: visited last to first, "EEG" is still reached at its old index. "New" had no channel.
  ASSERT_EQ(physical_.GetNumRecordingMontages(), 2u);
  EXPECT_EQ(physical_.GetRecordingMontageAt(0), eeg);
  EXPECT_STREQ(physical_.GetRecordingMontageAt(1)->GetMontageName(), "New");
  EXPECT_EQ(Labels(eeg), (Texts{"C4-A2"}));
  EXPECT_EQ(Formulas(ref), (Texts{"C4"}));
  // One channel from "Only" and two from "EEG" make 1 + 3. One reformatted channel, C3-C4, makes 2
  // + 1, and no global was deleted.
  EXPECT_EQ(recDeleted, 4);
  EXPECT_EQ(refDeleted, 3);
  EXPECT_EQ(globDeleted, 3);
  EXPECT_STREQ(physical_.GetElectrodeName(0), "C4");

  // A refused channel deletion keeps the entry; the other channels still go.
  auto* refusing = new RefusingMontage(&physical_);
  refusing->SetMontageName("Refuse");
  refusing->SetBaseFrequency(256);
  ASSERT_EQ(refusing->AddChannel("Fp1", "A2", 1, 1, 256, 0, 0, ""), 1);
  ASSERT_EQ(physical_.AddRecordingMontage(refusing), 1);
  eeg->AddChannel("Fp1", "", 1, 1, 256, 0, 0, "");
  // Entries have moved up after C3 went, so Fp1 is now at index 1. Only the channel that really
  // went is counted, which takes recDeleted from 4 to 5.
  EXPECT_EQ(physical_.CarryDeleteElectrode(1, &recDeleted, &refDeleted, &globDeleted, nullptr), 0);
  EXPECT_STREQ(physical_.GetElectrodeName(1), "Fp1");
  EXPECT_EQ(Labels(eeg), (Texts{"C4-A2"}));
  EXPECT_EQ(recDeleted, 5);
  EXPECT_EQ(physical_.CarryDeleteElectrode(99, &recDeleted, &refDeleted, &globDeleted, nullptr), 0);
  EXPECT_EQ(Reports(), 1);
}

class GroupReplacement : public ElectrodeCarry {
 protected:
  static std::unique_ptr<CElecGroup> Group(const char* name, int rows) {
    CElecGroup::Flags flags = {};
    // Each row fills both columns, so row-wise numbering gives row r (from 1) the contacts 2r - 1
    // and 2r; six rows end at 12.
    for (int r = 0; r < rows; ++r) flags[r][0] = flags[r][1] = 1;
    return std::make_unique<CElecGroup>(name, CElecGroup::kGrid, rows, 2, &flags, 2.0, 1.0, 0xFF, 1, 1);
  }
  void SetUp() override {
    // The base step must come first: it creates the electrodes that the channels below name.
    ElectrodeCarry::SetUp();
    eeg_ = AddMontage("EEG", {{"G1", "A2"}, {"g2", "A2"}, {"C3", "A2"}});
    CReformatedMontage* ref = eeg_->CreateReformatedMontage();
    ASSERT_EQ(ref->AddChannel("G1-G2", "G1-G2", 0), 1);
  }
  CRecordingMontage* eeg_ = nullptr;
};

TEST_F(GroupReplacement, ANewNameWithTheSameLayoutMovesTheChannels) {
  std::unique_ptr<CElecGroup> h = Group("[H]", 1);
  EXPECT_EQ(physical_.ReplaceElecGroupAt(7, h.get()), 1);
  // Ownership passes to the physical montage only when the call returns 1. Until then the
  // unique_ptr keeps it, so a refused group is freed by the test.
  CElecGroup* taken = h.release();
  EXPECT_EQ(Labels(eeg_), (Texts{"H1-A2", "H2-A2", "C3-A2"}));
  EXPECT_EQ(Formulas(eeg_->GetReformatedMontageAt(0)), (Texts{"H1-H2"}));
  EXPECT_EQ(Labels(eeg_->GetReformatedMontageAt(0)), (Texts{"H1-H2"}));
  EXPECT_STREQ(physical_.GetElectrodeName(7), "[H]");
  EXPECT_EQ(physical_.GetElecGroupAt(7), taken);
  EXPECT_EQ(physical_.GetElecGroup("[G]"), nullptr);
  CPolar3D at = physical_.GetElectrodePosition(7);
  // A replaced group has its position reset: radius -1 and both angles 0.
  EXPECT_EQ(at.radius, -1);
  EXPECT_EQ(at.theta, 0);
  EXPECT_EQ(at.phi, 0);

  // The same name and layout: the group object is replaced, the channels stay.
  std::unique_ptr<CElecGroup> same = Group("[h]", 1);
  EXPECT_EQ(physical_.ReplaceElecGroupAt(7, same.get()), 1);
  EXPECT_EQ(physical_.GetElecGroupAt(7), same.release());
  EXPECT_EQ(Labels(eeg_), (Texts{"H1-A2", "H2-A2", "C3-A2"}));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GroupReplacement, ANewNameWhoseContactsBearOldContactNamesMovesEachChannelOnce) {
  // [L] has the contacts L1 ... L12; as [L1] they become L11 ... L112, so new L11 is also old L11 and new L12
  // old L12. Each channel must land on its own contact's new name, not be carried on by a later contact.
  ASSERT_EQ(physical_.AddElectrode(Group("[L]", 6).release()), 1);
  CRecordingMontage* depth = AddMontage("Depth", {{"L1", ""}, {"L2", ""}, {"L11", ""}, {"L12", "A2"}});
  CReformatedMontage* ref = depth->CreateReformatedMontage();
  ASSERT_EQ(ref->AddChannel("L1-L2", "L1-L2", 0), 1);
  std::unique_ptr<CElecGroup> renamed = Group("[L1]", 6);
  EXPECT_EQ(physical_.ReplaceElecGroupAt(8, renamed.get()), 1);
  renamed.release();
  // Renaming contact by contact would turn L1 into L11 and later, at the eleventh contact, into
  // L111. The right result takes each channel's name from before the replacement: L11 becomes L111
  // and L12 becomes L112.
  EXPECT_EQ(Labels(depth), (Texts{"L11", "L12", "L111", "L112-A2"}));
  EXPECT_EQ(Formulas(depth->GetReformatedMontageAt(0)), (Texts{"L11-L12"}));
  EXPECT_STREQ(physical_.GetElectrodeName(8), "[L1]");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GroupReplacement, AChangedLayoutDeletesTheChannelsAndReinsertsTheGroup) {
  std::unique_ptr<CElecGroup> bigger = Group("[G]", 2);
  EXPECT_EQ(physical_.ReplaceElecGroupAt(7, bigger.get()), 1);
  CElecGroup* taken = bigger.release();
  // G1 and G2 exist in the larger group too, but a changed layout still deletes their channels.
  EXPECT_EQ(Labels(eeg_), (Texts{"C3-A2"}));
  // The reformatted montage had G1-G2 as its sole channel, so it goes with it.
  EXPECT_EQ(eeg_->GetNumReformatedMontages(), 0u);
  EXPECT_EQ(physical_.GetNumElectrodes(), 8u);
  EXPECT_STREQ(physical_.GetElectrodeName(7), "[G]");
  EXPECT_EQ(physical_.GetElecGroupAt(7), taken);
  EXPECT_EQ(physical_.GetElectrodePosition(7).radius, -1);
}

TEST_F(GroupReplacement, ARefusalKeepsTheOldEntry) {
  const CElecGroup* old = physical_.GetElecGroupAt(7);
  // Another entry's name.
  ASSERT_EQ(physical_.AddElectrode(Group("[K]", 1).release()), 1);
  std::unique_ptr<CElecGroup> named = Group("[k]", 1);
  // A name clash is found before any channel is touched, so the labels below are unchanged.
  EXPECT_EQ(physical_.ReplaceElecGroupAt(7, named.get()), 0);
  EXPECT_EQ(Labels(eeg_), (Texts{"G1-A2", "g2-A2", "C3-A2"}));

  auto* refusing = new RefusingMontage(&physical_);
  refusing->SetMontageName("Refuse");
  refusing->SetBaseFrequency(256);
  // G2 is a first electrode here, so deleting the old group has to ask this montage, which
  // refuses.
  ASSERT_EQ(refusing->AddChannel("G2", "", 1, 1, 256, 0, 0, ""), 1);
  ASSERT_EQ(physical_.AddRecordingMontage(refusing), 1);
  // A second row changes the layout, which forces the path that deletes channels; a one-row [H]
  // would merely rename them.
  std::unique_ptr<CElecGroup> bigger = Group("[H]", 2);
  EXPECT_EQ(physical_.ReplaceElecGroupAt(7, bigger.get()), 0);
  EXPECT_STREQ(physical_.GetElectrodeName(7), "[G]");
  EXPECT_EQ(physical_.GetElecGroupAt(7), old);
  EXPECT_EQ(physical_.GetElecGroup("[H]"), nullptr);
  // The channels that the deletion step removed stay removed.
  EXPECT_EQ(Labels(eeg_), (Texts{"C3-A2"}));
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
