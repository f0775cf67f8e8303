/*
 * Exercises a recording montage obtained from a physical montage: which channels it accepts, what
 * it derives from them, how edits and copies behave, and how it takes in reformatted montages. A
 * test starts with named electrodes and an empty montage, and must set a base frequency before its
 * first channel can be added. The methods answer 1 for success and 0 for refusal. The inherited
 * report count separates silent refusals from those that are also reported, so several tests check
 * it at the points where it should change.
 */
#include "wavestore/model/recmtg.h"

#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/reformmtg.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

class RecordingMontage : public ReportCounting {
 protected:
  // Channels name electrodes of the physical montage, so these are filled in before a test adds
  // any. Electrodes added later count too, as the label test shows.
  void SetUp() override {
    FillPhysicalMontage(physical_);
    montage_ = physical_.CreateRecordingMontage();
  }
  // The fixed arguments are type 1, unit 1, colour 0xFF, undersampling method 0 and no
  // preprocessing. Later checks rely on that colour.
  int Add(const char* e1, const char* e2, UINT frequency = 256) {
    return montage_->AddChannel(e1, e2, 1, 1, frequency, 0xFF, 0, "");
  }
  CPhysicalMontage physical_;
  CRecordingMontage* montage_ = nullptr;
};

TEST_F(RecordingMontage, NewMontageRefusesChannelsUntilItHasABaseFrequency) {
  EXPECT_EQ(montage_->GetSamplesRecord(), 64u);
  EXPECT_EQ(montage_->GetBaseFrequency(), 0u);
  // Even a rate of 1 is refused, because the base frequency is still 0.
  EXPECT_EQ(Add("C3", "A1", 1), 0);
  // A montage without a physical montage accepts a base frequency, but has no electrodes to look
  // up and refuses a name as well.
  CRecordingMontage loose;
  ASSERT_EQ(loose.SetBaseFrequency(256), 1);
  EXPECT_EQ(loose.AddChannel("C3", "A1", 1, 1, 256, 0, 0, ""), 0);
  EXPECT_EQ(loose.SetMontageName("X"), 0);
}

TEST_F(RecordingMontage, InsertChannelRefusals) {
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  // The rows run in order on one montage, so the duplicate rows depend on the accepted rows before
  // them.
  struct Case {
    const char *e1, *e2;
    UINT frequency;
    int result;
  } cases[] = {
      {"C3", "A1", 128, 1},   // 256 / 128 = 2
      {"C3", "A1", 256, 0},   // the pair exists
      {"c3", "a1", 256, 0},   // ignoring case
      {"C4", "A1", 3, 0},     // 85 parts, above 64
      {"C4", "A1", 100, 0},   // 256 is no multiple of 100
      {"C4", "A1", 512, 0},   // above the base frequency
      {"C4", "A1", 0, 0},     // no rate at all
      {"C5", "A1", 256, 0},   // no such electrode
      {"C4", "A3", 256, 0},
      {"g2", "A1", 256, 1},   // a contact of the group [G]
      {"[G]", "", 256, 0},    // the group entry stands for its contacts
      {"Fp1", "", 256, 1},
      {"FP1", "f3", 256, 1},
      {"Fp1", "F3", 256, 0},  // (FP1, f3) exists
  };
  for (const Case& c : cases)
    EXPECT_EQ(Add(c.e1, c.e2, c.frequency), c.result) << c.e1 << "-" << c.e2 << " at " << c.frequency;
  // Four rows of the table expect 1, and the refused ones left nothing behind.
  EXPECT_EQ(montage_->GetNumChannels(), 4u);
  EXPECT_EQ(Reports(), 0);
  // Position 128 is refused whatever the count.
  EXPECT_EQ(montage_->InsertChannel(128, "C4", "A2", 1, 1, 256, 0, 0, ""), 0);
  EXPECT_EQ(Reports(), 1);
  // Position 0 is a valid place in a filled montage; the new channel comes before the existing
  // ones.
  EXPECT_EQ(montage_->InsertChannel(0, "C4", "A2", 1, 1, 256, 0, 0, ""), 1);
  EXPECT_STREQ(montage_->GetElectrodeName1(0), "C4");
}

TEST_F(RecordingMontage, LabelsFormulasAndSamples) {
  // Both names have nine characters, one more than a label takes from each electrode.
  ASSERT_EQ(physical_.AddElectrode("Abcdefghi", CPolar3D()), 1);
  ASSERT_EQ(physical_.AddElectrode("Jklmnopqr", CPolar3D()), 1);
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  ASSERT_EQ(Add("C3", "A1"), 1);
  ASSERT_EQ(Add("C3", "", 128), 1);
  ASSERT_EQ(Add("Abcdefghi", "Jklmnopqr"), 1);
  EXPECT_STREQ(montage_->GetLabel(0), "C3-A1");
  EXPECT_STREQ(montage_->GetLabel(1), "C3");
  // Each name is cut to eight characters: 8 + 1 + 8 = 17 with the hyphen. The formula below keeps
  // all nine characters of the first electrode.
  EXPECT_STREQ(montage_->GetLabel(2), "Abcdefgh-Jklmnopq");
  EXPECT_STREQ(montage_->GetFormula(2), "Abcdefghi");
  EXPECT_EQ(montage_->GetSamplesChannel(0), 64u);
  // A channel gets its share of the 64 samples in a record: 64 * 128 / 256 = 32.
  EXPECT_EQ(montage_->GetSamplesChannel(1), 32u);
  EXPECT_EQ(montage_->GetRecordingMontage(), montage_);
  // C3 is the first electrode of two channels. The count respects case and leaves out second
  // electrodes, hence 0 for A1.
  EXPECT_EQ(montage_->CheckUsageElectrode("C3"), 2u);
  EXPECT_EQ(montage_->CheckUsageElectrode("c3"), 0u);
  EXPECT_EQ(montage_->CheckUsageElectrode("A1"), 0u);
  EXPECT_EQ(physical_.CheckElectrode("A1"), 1);
  EXPECT_EQ(physical_.CheckElectrode("a1"), 0);
  EXPECT_EQ(Reports(), 0);
  // With three channels, 3 is the first index past the end; it raises the exception and is also
  // reported.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { montage_->GetLabel(3); }));
  EXPECT_EQ(Reports(), 1);
}

TEST_F(RecordingMontage, BaseFrequencyMustSuitEveryChannel) {
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  ASSERT_EQ(Add("C3", "A1", 128), 1);
  EXPECT_EQ(montage_->SetBaseFrequency(300), 0);   // 128 does not divide it
  EXPECT_EQ(montage_->SetBaseFrequency(64), 0);    // below the channel
  EXPECT_EQ(montage_->SetBaseFrequency(16384), 0); // 128 parts, above 64
  // The three refused values have left the old base frequency in force.
  EXPECT_EQ(montage_->GetBaseFrequency(), 256u);
  EXPECT_EQ(montage_->SetBaseFrequency(512), 1);
  EXPECT_EQ(montage_->GetBaseFrequency(), 512u);
}

TEST_F(RecordingMontage, EditsSwapDepthAndNames) {
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  ASSERT_EQ(Add("C3", "A1"), 1);
  // This channel differs from the first in every attribute, so a swap that left one of the checked
  // fields behind would show.
  ASSERT_EQ(montage_->AddChannel("Ecg", "", 8, 2, 128, 0x00FF00, 3, "HP"), 1);
  EXPECT_EQ(montage_->IsDepthChannel(0), 0);
  EXPECT_EQ(montage_->IsDepthChannel(1), 1);
  EXPECT_EQ(montage_->HasDepthChannel(), 1);

  // Index 2 is one past the last channel, which is refused and reported.
  EXPECT_EQ(montage_->SwapChannel(0, 2), 0);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(montage_->SwapChannel(0, 1), 1);
  EXPECT_STREQ(montage_->GetElectrodeName1(0), "Ecg");
  EXPECT_EQ(montage_->GetFrequency(0), 128u);
  EXPECT_EQ(montage_->GetType(0), 8u);
  EXPECT_EQ(montage_->GetUnderSamplingMethod(0), 3u);
  EXPECT_STREQ(montage_->GetPreprocessing(0), "HP");
  EXPECT_EQ(montage_->GetColor(1), 0xFFu);

  // An empty first name keeps the electrode that is there, while the second name and the rate are
  // replaced.
  EXPECT_EQ(montage_->ReplaceChannelConfirmed(0, "", "A2", 1, 1, 64, 1, 0, ""), 1);
  EXPECT_STREQ(montage_->GetElectrodeName1(0), "Ecg");
  EXPECT_STREQ(montage_->GetElectrodeName2(0), "A2");
  EXPECT_EQ(montage_->GetFrequency(0), 64u);
  EXPECT_EQ(montage_->DeleteChannelConfirmed(0), 1);
  EXPECT_EQ(montage_->GetNumChannels(), 1u);
  EXPECT_STREQ(montage_->GetLabel(0), "C3-A1");

  EXPECT_EQ(montage_->SetMontageName("EEG"), 1);
  CRecordingMontage* second = physical_.CreateRecordingMontage();
  // Names clash regardless of case, but the lookup by name below needs the exact spelling.
  EXPECT_EQ(second->SetMontageName("eeg"), 0);
  EXPECT_EQ(second->SetMontageName("EEG 2"), 1);
  EXPECT_EQ(physical_.GetRecordingMontage("EEG 2"), second);
  EXPECT_EQ(physical_.GetRecordingMontage("eeg 2"), nullptr);
}

TEST_F(RecordingMontage, EqualityIgnoresColoursAndAssignmentKeepsThePhysicalMontage) {
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  ASSERT_EQ(Add("C3", "A1"), 1);
  CRecordingMontage* other = physical_.CreateRecordingMontage();
  ASSERT_EQ(other->SetBaseFrequency(256), 1);
  ASSERT_EQ(other->AddChannel("C3", "A1", 1, 1, 256, 0x123456, 0, ""), 1);
  EXPECT_TRUE(*montage_ == *other);
  // The preprocessing text is now the difference that counts; the colour changes too, but is not
  // compared.
  other->ReplaceChannelConfirmed(0, "C3", "A1", 1, 1, 256, 0, 0, "x");
  EXPECT_TRUE(*montage_ != *other);

  CPhysicalMontage elsewhere;
  CRecordingMontage copy(&elsewhere);
  // Assignment copies the channels, with their colours, but the copy stays bound to the physical
  // montage given to its constructor.
  copy = *montage_;
  EXPECT_TRUE(copy == *montage_);
  EXPECT_EQ(copy.GetPhysicalMontage(), &elsewhere);
  EXPECT_EQ(copy.GetColor(0), 0xFFu);
}

TEST_F(RecordingMontage, ReformattedMontagesAreTriedBeforeTheyAreTaken) {
  ASSERT_EQ(montage_->SetBaseFrequency(256), 1);
  ASSERT_EQ(Add("C3", "A2"), 1);
  ASSERT_EQ(Add("C4", "A2"), 1);
  ASSERT_EQ(Add("F3", "A1", 128), 1);

  CReformatedMontage* made = montage_->CreateReformatedMontage();
  made->SetMontageName("Avg");
  ASSERT_EQ(made->AddChannel("C3-C4", "C3-C4", 1), 1);
  EXPECT_EQ(made->GetRecordingMontage(), montage_);
  EXPECT_EQ(montage_->GetReformatedMontage("Avg"), made);
  EXPECT_EQ(montage_->GetReformatedMontage("avg"), nullptr);

  // Compiled against the recording montage: C3 and F3 differ in reference and rate.
  CReformatedMontage* broken = new CReformatedMontage(montage_);
  broken->SetMontageName("Broken");
  ASSERT_EQ(broken->AddChannel("ok", "C4", 1), 1);
  // The confirmed replacement stores the formula without refusing it, which leaves a montage that
  // cannot compile for the next call to reject.
  broken->ReplaceFormulaConfirmed(0, "C3+F3");
  // After a refusal the montage still belongs to the caller, which repairs it and offers it again
  // below.
  EXPECT_EQ(montage_->AddReformatedMontage(broken), 0);
  EXPECT_EQ(montage_->GetNumReformatedMontages(), 1u);
  CReformatedMontage sameName;  // unbound: no other montage to clash with yet
  ASSERT_EQ(sameName.SetMontageName("Avg"), 1);
  EXPECT_EQ(montage_->AddReformatedMontage(&sameName), 0);  // the name exists
  EXPECT_EQ(sameName.GetRecordingMontage(), nullptr);
  broken->ReplaceFormulaConfirmed(0, "C3+C4");
  // It is not in the list yet, but is bound to montage_, so its name is already checked against
  // "Avg" there, ignoring case.
  ASSERT_EQ(broken->SetMontageName("avg"), 0);
  ASSERT_EQ(broken->SetMontageName("Sum"), 1);
  ASSERT_EQ(montage_->InsertReformatedMontageAt(0, broken), 1);
  EXPECT_EQ(montage_->GetReformatedMontageAt(0), broken);
  // The search ignores case and finds "ok" in the montage just inserted. "C3-A2" is the label of a
  // recorded channel, which this search does not count.
  EXPECT_EQ(montage_->IsRecChLabelFoundElseInRecMtg("OK"), 1);
  EXPECT_EQ(montage_->IsRecChLabelFoundElseInRecMtg("C3-A2"), 0);

  // Imported channels take what they compile to here; a formula that does not compile stops the import.
  CPhysicalMontage otherPhysical;
  FillPhysicalMontage(otherPhysical);
  CRecordingMontage* target = otherPhysical.CreateRecordingMontage();
  ASSERT_EQ(target->SetBaseFrequency(512), 1);
  ASSERT_EQ(target->AddChannel("C3", "A2", 1, 2, 512, 0, 0, ""), 1);
  ASSERT_EQ(target->AddChannel("C4", "A2", 1, 2, 512, 0, 0, ""), 1);
  // A null name keeps the name of the source, "Avg".
  ASSERT_EQ(target->ImportReformatedMontage(made, nullptr), 1);
  const CReformatedMontage* imported = target->GetReformatedMontage("Avg");
  ASSERT_NE(imported, nullptr);
  // Rate and unit come from the target's channels; in the source they were 256 and 1.
  EXPECT_EQ(imported->GetFrequency(0), 512u);
  EXPECT_EQ(imported->GetUnit(0), 2u);
  EXPECT_EQ(target->ImportReformatedMontage(made, nullptr), 0);  // the name exists
  made->AddChannel("F3", "F3", 1);
  // The new name rules out a clash, so the formula alone stops the import, and no half-filled
  // montage remains.
  EXPECT_EQ(target->ImportReformatedMontage(made, "Other"), 0);  // F3 is not recorded there
  EXPECT_EQ(target->GetNumReformatedMontages(), 1u);

  // Position 0 holds "Sum", which was inserted before "Avg"; the second one is removed by its
  // pointer.
  EXPECT_EQ(montage_->DeleteReformatedMontageAt(0), 1);
  montage_->DeleteReformatedMontage(made);
  EXPECT_EQ(montage_->GetNumReformatedMontages(), 0u);
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
