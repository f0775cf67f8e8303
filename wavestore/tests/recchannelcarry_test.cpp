// Checked, guarded and carried changes of recorded channels and how they reach the reformatted montages.
#include <string>
#include <vector>

#include "montagefixture.h"
#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

// Recorded channels 0 Fp1-A2, 1 F3-A2, 2 FP12-A2 (256 Hz, unit 1) and 3 F3-A1 (formulas find F3-A2
// first). The reformatted montage "R" has the global MID = (FP1+F3)/2 and the channels FP1-F3, half
// (fp1 / 2), twelve (FP12) and FP1-MID; "Only" has the one channel F3*2.
class RecordedChannelChange : public ReportCounting {
 protected:
  void SetUp() override {
    FillPhysicalMontage(physical_);
    physical_.AddElectrode("FP12", CPolar3D(1, 90, 90));
    BuildRecording();
  }
  void BuildRecording() {
    rec_ = physical_.CreateRecordingMontage();
    rec_->SetBaseFrequency(256);
    for (const char* e1 : {"Fp1", "F3", "FP12"}) ASSERT_EQ(rec_->AddChannel(e1, "A2", 1, 1, 256, 7, 0, ""), 1);
    ASSERT_EQ(rec_->AddChannel("F3", "A1", 1, 1, 256, 7, 0, ""), 1);
    ref_ = rec_->CreateReformatedMontage();
    ref_->SetMontageName("R");
    ASSERT_EQ(ref_->AddGlobal("MID", "(FP1+F3)/2"), 1);
    ASSERT_EQ(ref_->AddChannel("FP1-F3", "FP1-F3", 0), 1);
    ASSERT_EQ(ref_->AddChannel("half", "fp1 / 2", 0), 1);
    ASSERT_EQ(ref_->AddChannel("twelve", "FP12", 0), 1);
    ASSERT_EQ(ref_->AddChannel("FP1-MID", "FP1-MID", 0), 1);
    CReformatedMontage* only = rec_->CreateReformatedMontage();
    only->SetMontageName("Only");
    ASSERT_EQ(only->AddChannel("F3*2", "F3*2", 0), 1);
  }
  CPhysicalMontage physical_;
  CRecordingMontage* rec_ = nullptr;
  CReformatedMontage* ref_ = nullptr;
};

TEST_F(RecordedChannelChange, DeletingAUsedChannelIsRefusedOrCarried) {
  EXPECT_EQ(rec_->CheckChannelInUse(1), 1);  // F3: FP1-F3, MID and F3*2
  EXPECT_EQ(rec_->CheckChannelInUse(2), 1);  // FP12: twelve
  EXPECT_EQ(rec_->CheckChannelInUse(3), 0);  // F3 is found as F3-A2
  EXPECT_EQ(rec_->DeleteChannel(1), 0);
  EXPECT_EQ(rec_->GetNumChannels(), 4u);
  EXPECT_EQ(rec_->DeleteChannel(3), 1);
  EXPECT_EQ(rec_->GetNumChannels(), 3u);

  int removedChannels = 5, removedGlobals = 7;
  EXPECT_EQ(rec_->CarryDeleteRecordingChannel(1, &removedChannels, &removedGlobals), 1);
  // FP1-F3, and FP1-MID with the global MID; F3*2 with its montage.
  EXPECT_EQ(removedChannels, 8);
  EXPECT_EQ(removedGlobals, 8);
  EXPECT_EQ(Formulas(ref_), (Texts{"fp1 / 2", "FP12"}));
  EXPECT_EQ(ref_->GetNumGlobals(), 0u);
  ASSERT_EQ(rec_->GetNumReformatedMontages(), 1u);
  EXPECT_STREQ(rec_->GetElectrodeName1(1), "FP12");
  EXPECT_EQ(Reports(), 0);

  EXPECT_EQ(rec_->CheckChannelInUse(9), 0);
  EXPECT_EQ(rec_->CarryDeleteRecordingChannel(9, &removedChannels, &removedGlobals), 0);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { rec_->DeleteChannel(9); }));
  EXPECT_EQ(Reports(), 3);
  EXPECT_EQ(rec_->GetNumChannels(), 2u);
}

TEST_F(RecordedChannelChange, ANewElectrode1IsCarriedIntoTheFormulas) {
  int rewritten = 1, rewrittenGlobals = 2, removed = 3, removedGlobals = 4;
  EXPECT_EQ(rec_->CarryChangeRecordingChannel(0, &rewritten, &rewrittenGlobals, &removed, &removedGlobals, "FPZ",
                                              "A2", 1, 1, 256, 9, 0, "", 1),
            1);
  EXPECT_STREQ(rec_->GetElectrodeName1(0), "FPZ");
  EXPECT_EQ(rec_->GetColor(0), 9u);
  EXPECT_EQ(Formulas(ref_), (Texts{"FPZ-F3", "FPZ / 2", "FP12", "FPZ-MID"}));
  // Labels equal to the former formula follow it.
  EXPECT_EQ(Labels(ref_), (Texts{"FPZ-F3", "half", "twelve", "FPZ-MID"}));
  EXPECT_STREQ(ref_->GetGlobalFormula(0u), "(FPZ+F3)/2");
  EXPECT_EQ(rewritten, 4);
  EXPECT_EQ(rewrittenGlobals, 3);
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(removedGlobals, 4);
  EXPECT_EQ(rec_->GetNumReformatedMontages(), 2u);
}

TEST_F(RecordedChannelChange, AReplacementThatChangesOnlyTheColourCompilesNothing) {
  // A montage that compiles no more shows whether a replacement tries it.
  ASSERT_EQ(ref_->ReplaceFormulaConfirmed(2, "NOPE"), 1);
  EXPECT_EQ(rec_->ReplaceChannel(1, "F3", "A2", 1, 2, 256, 0x123, 4, "HP"), 0);
  EXPECT_EQ(rec_->GetUnit(1), 1u);
  EXPECT_EQ(rec_->ReplaceChannel(1, "f3", "a2", 1, 1, 256, 0x123, 4, "HP"), 1);
  EXPECT_EQ(rec_->GetColor(1), 0x123u);
  EXPECT_EQ(rec_->GetUnderSamplingMethod(1), 4u);
  EXPECT_STREQ(rec_->GetPreprocessing(1), "HP");

  // With "R" whole again, a change that every formula survives is made; one that mixes units is refused.
  ASSERT_EQ(ref_->ReplaceFormulaConfirmed(2, "FP12"), 1);
  EXPECT_EQ(rec_->ReplaceChannel(2, "FP12", "A2", 1, 2, 256, 0, 0, ""), 1);
  EXPECT_EQ(rec_->GetUnit(2), 2u);
  EXPECT_EQ(rec_->ReplaceChannel(1, "F3", "A2", 1, 2, 256, 0, 0, ""), 0);
  EXPECT_EQ(rec_->CheckChannelPropertyInConflict(1, "F3", "A2", 1, 2, 256, 0, 0, ""), 1);
}

TEST_F(RecordedChannelChange, AChangedFrequencyOrUnitRemovesWhatMixesAndPassesToTheRest) {
  struct Case {
    const char* electrode1;
    UINT frequency, unit;
  } cases[] = {
      {"F3", 128, 1},  // a new frequency
      {"", 256, 2},    // a new unit, electrode 1 staying
  };
  for (const Case& c : cases) {
    physical_.DeleteRecordingMontageAt(0);
    BuildRecording();
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(rec_->CheckChannelPropertyInConflict(1, c.electrode1, "A2", 1, c.unit, c.frequency, 0, 0, ""), 1);
    int rewritten = 0, rewrittenGlobals = 0, removed = 0, removedGlobals = 0;
    EXPECT_EQ(rec_->CarryChangeRecordingChannel(1, &rewritten, &rewrittenGlobals, &removed, &removedGlobals,
                                                c.electrode1, "A2", 1, c.unit, c.frequency, 0, 0, "", 1),
              1);
    EXPECT_STREQ(rec_->GetElectrodeName1(1), "F3");
    EXPECT_EQ(rec_->GetFrequency(1), c.frequency);
    EXPECT_EQ(rec_->GetUnit(1), c.unit);
    // FP1-F3 and, with MID, FP1-MID mix the channel with Fp1; F3*2 stays and takes the new properties.
    EXPECT_EQ(Formulas(ref_), (Texts{"fp1 / 2", "FP12"}));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(removedGlobals, 1);
    EXPECT_EQ(rewritten + rewrittenGlobals, 0);
    const CReformatedMontage* only = rec_->GetReformatedMontage("Only");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetFrequency(0), c.frequency);
    EXPECT_EQ(only->GetUnit(0), c.unit);
    EXPECT_EQ(ref_->GetUnit(0), 1u);  // fp1 / 2 does not use the channel
  }
}

TEST_F(RecordedChannelChange, TheElectrodesOfAnotherChannelAreRefusedByEveryTier) {
  int counter = 0;
  // Fp1-A2 as F3-A2; and F3-A2 as F3-A1 through an empty electrode 1, which keeps F3.
  struct Case {
    UINT channel;
    const char *electrode1, *electrode2;
  } cases[] = {{0, "f3", "A2"}, {1, "", "a1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(rec_->CheckChannelPropertyInConflict(c.channel, c.electrode1, c.electrode2, 1, 1, 256, 0, 0, ""), 1);
    EXPECT_EQ(rec_->ReplaceChannel(c.channel, c.electrode1, c.electrode2, 1, 1, 256, 0, 0, ""), 0);
    EXPECT_EQ(rec_->CarryChangeRecordingChannel(c.channel, &counter, &counter, &counter, &counter, c.electrode1,
                                                c.electrode2, 1, 1, 256, 0, 0, "", 1),
              0);
  }
  EXPECT_STREQ(rec_->GetLabel(0), "Fp1-A2");
  EXPECT_STREQ(rec_->GetLabel(1), "F3-A2");
  EXPECT_EQ(Formulas(ref_), (Texts{"FP1-F3", "fp1 / 2", "FP12", "FP1-MID"}));
  EXPECT_EQ(counter, 0);
  // Electrode 1 alone is not looked at by the question.
  EXPECT_EQ(rec_->CheckChannelPropertyInConflict(0, "C4", "A2", 1, 1, 256, 0, 0, ""), 0);
}

}  // namespace
