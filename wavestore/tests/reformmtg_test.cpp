/*
 * Exercises a reformatted montage, whose channels are labels with formulas that are compiled
 * against the recorded channels of its recording montage. Formulas may also use globals, named
 * formulas kept in the same montage, so a change to a global has to be checked against the
 * channels that use it or carried through to them. The fixture builds the recording montage first,
 * since without one no formula compiles. The stored form is tested separately, with bytes put
 * together by hand and read into an unbound montage.
 */
#include "wavestore/model/reformmtg.h"

#include <string>
#include <vector>

#include "archivebytes.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/recmtg.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

// Recorded channels C3 and C4 against A2 at 256 Hz in microvolts (unit 1), Fp1 against A1 at 128 Hz in
// millivolts (unit 2, type 7).
class ReformattedMontage : public ReportCounting {
 protected:
  void SetUp() override {
    FillPhysicalMontage(physical_);
    recording_ = physical_.CreateRecordingMontage();
    // The base frequency comes before the channels, which are refused without it. C3 and C4 share
    // reference and rate and can be combined; Fp1 differs in both and serves as the partner that
    // must not be mixed in.
    recording_->SetBaseFrequency(256);
    recording_->AddChannel("C3", "A2", 1, 1, 256, 0, 0, "");
    recording_->AddChannel("C4", "A2", 1, 1, 256, 0, 0, "");
    recording_->AddChannel("Fp1", "A1", 7, 2, 128, 0, 0, "");
    montage_ = recording_->CreateReformatedMontage();
  }
  // Together with Formulas, this lets a test compare the whole channel list, order included, in
  // one check.
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (UINT c = 0; c < montage_->GetNumChannels(); ++c) out.push_back(montage_->GetLabel(c));
    return out;
  }
  std::vector<std::string> Formulas() const {
    std::vector<std::string> out;
    for (UINT c = 0; c < montage_->GetNumChannels(); ++c) out.push_back(montage_->GetFormula(c));
    return out;
  }
  CPhysicalMontage physical_;
  CRecordingMontage* recording_ = nullptr;
  CReformatedMontage* montage_ = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(ReformattedMontage, InsertChannelTakesFrequencyTypeAndUnitFromTheCompiler) {
  ASSERT_EQ(montage_->AddChannel("Fp1x2", "2*fp1", 0xFF), 1);
  EXPECT_EQ(montage_->GetFrequency(0), 128u);
  EXPECT_EQ(montage_->GetType(0), 7u);
  EXPECT_EQ(montage_->GetUnit(0), 2u);
  // The rate of Fp1 gives 64 * 128 / 256 = 32 samples per record.
  EXPECT_EQ(montage_->GetSamplesChannel(0), 32u);
  EXPECT_EQ(montage_->GetSpikeOptions(0), 0u);
  // A constant uses no recorded channel, so there is nothing to take over: the rate becomes 0, and
  // type and unit become 0xFFFF.
  ASSERT_EQ(montage_->InsertChannel(0, "Five", "5", 0), 1);
  EXPECT_EQ(montage_->GetFrequency(0), 0u);
  EXPECT_EQ(montage_->GetType(0), 0xFFFFu);
  EXPECT_EQ(montage_->GetUnit(0), 0xFFFFu);

  EXPECT_EQ(montage_->AddChannel("Mixed", "C3-Fp1", 0), 0);  // other reference and rate
  EXPECT_EQ(montage_->AddChannel("Bad", "C3 +", 0), 0);
  EXPECT_EQ(montage_->InsertChannel(128, "C3", "C3", 0), 0);
  // With two channels, positions 0 to 2 are open to insertion.
  EXPECT_EQ(montage_->InsertChannel(3, "C3", "C3", 0), 0);  // past the end
  EXPECT_EQ(montage_->GetNumChannels(), 2u);

  // Without a recording montage there is nothing to compile against. The sample count of a missing
  // channel is then 0 rather than an exception.
  CReformatedMontage unbound;
  EXPECT_EQ(unbound.AddChannel("C3", "C3", 0), 0);
  EXPECT_EQ(unbound.GetSamplesChannel(0), 0u);
}

TEST_F(ReformattedMontage, ReplaceDeleteSwapAndMove) {
  for (const char* f : {"C3", "C4", "C3-C4"}) ASSERT_EQ(montage_->AddChannel(f, f, 0), 1);
  // A replacement is compiled again, so the rate follows the new formula from 256 to 128.
  EXPECT_EQ(montage_->ReplaceChannel(1, "Fp1", "Fp1", 5), 1);
  EXPECT_EQ(Formulas(), (Texts{"C3", "Fp1", "C3-C4"}));
  EXPECT_EQ(montage_->GetFrequency(1), 128u);
  EXPECT_EQ(montage_->ReplaceChannel(1, "Bad", "Nope", 5), 0);
  EXPECT_EQ(montage_->ReplaceChannel(3, "C3", "C3", 5), 0);
  EXPECT_EQ(montage_->GetNumChannels(), 3u);

  CWordArray order;
  // Entry n names the old position of the channel that moves to n: {2, 0, 1} puts the third
  // channel first, then the first and the second.
  for (WORD w : {2, 0, 1}) order.Add(w);
  EXPECT_EQ(montage_->MoveChannel(order), 1);
  EXPECT_EQ(Labels(), (Texts{"C3-C4", "C3", "Fp1"}));
  // Rate and colour travel with their channel.
  EXPECT_EQ(montage_->GetFrequency(2), 128u);
  EXPECT_EQ(montage_->GetColor(2), 5u);

  // A repeated position would duplicate a channel: refused.
  order.SetAt(1, 2);
  // The order is now {2, 2, 1}. Nothing has moved after the refusal.
  EXPECT_EQ(montage_->MoveChannel(order), 0);
  EXPECT_EQ(Labels(), (Texts{"C3-C4", "C3", "Fp1"}));
  // Position 3 does not exist among three channels. Unlike a repeated position, this raises an
  // exception.
  order.SetAt(1, 3);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { montage_->MoveChannel(order); }));
  // Two entries cannot order three channels; a wrong length raises as well, and is reported.
  order.RemoveAt(2);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { montage_->MoveChannel(order); }));
  EXPECT_EQ(Reports(), 2);  // the replacement past the end and the short order

  EXPECT_EQ(montage_->SwapChannel(0, 3), 0);
  EXPECT_EQ(montage_->SwapChannel(0, 2), 1);
  EXPECT_EQ(Labels(), (Texts{"Fp1", "C3", "C3-C4"}));
  EXPECT_EQ(montage_->DeleteChannel(3), 0);
  EXPECT_EQ(montage_->DeleteChannel(0), 1);
  EXPECT_EQ(Labels(), (Texts{"C3", "C3-C4"}));
  EXPECT_EQ(montage_->IsLabelUsed("C3"), 1);
}

TEST_F(ReformattedMontage, GlobalsInsertReplaceAndDelete) {
  ASSERT_EQ(montage_->AddGlobal("Avg", "(C3+C4)/2"), 1);
  EXPECT_EQ(montage_->AddGlobal("AVG", "C3"), 0);     // exists ignoring case
  EXPECT_EQ(montage_->AddGlobal("A_1", "C3"), 0);     // not a global name
  EXPECT_EQ(montage_->AddGlobal("Both", "Avg"), 0);   // globals see no globals
  EXPECT_EQ(montage_->InsertGlobal(2, "Far", "C3"), 0);
  // The insertion at 0 moves Avg to index 1, which the calls below use.
  ASSERT_EQ(montage_->InsertGlobal(0, "Front", "Fp1"), 1);
  EXPECT_STREQ(montage_->GetGlobalName(1), "Avg");
  EXPECT_STREQ(montage_->GetGlobalFormula("avg"), "(C3+C4)/2");
  // An unknown name gives a null pointer, whereas an index past the end raises an exception.
  EXPECT_EQ(montage_->GetGlobalFormula("Nope"), nullptr);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { montage_->GetGlobalFormula(2u); }));

  // The channel uses Avg through a different case and so depends on it for the replacements that
  // follow.
  ASSERT_EQ(montage_->AddChannel("C3-Avg", "C3-AVG", 0), 1);
  EXPECT_EQ(montage_->ReplaceGlobal(1, "Front", "C3"), 0);    // another global's name
  // As Fp1, the global would turn the channel into C3-Fp1, with two references and two rates.
  EXPECT_EQ(montage_->ReplaceGlobal(1, "Avg", "Fp1"), 0);     // the channel would mix references
  EXPECT_EQ(montage_->ReplaceGlobal(1, "Mean", "C4"), 0);     // the channel uses Avg
  // A change of case keeps the channel's reference intact, and C3-C4 still compiles.
  EXPECT_EQ(montage_->ReplaceGlobal(1, "AVG", "C4"), 1);
  EXPECT_STREQ(montage_->GetGlobalName(1), "AVG");
  // A global in use cannot be deleted; Front, used by no channel, can.
  EXPECT_EQ(montage_->DeleteGlobal(1), 0);
  EXPECT_EQ(montage_->DeleteGlobal(0), 1);
  EXPECT_EQ(montage_->GetNumGlobals(), 1u);
  EXPECT_EQ(Reports(), 0);

  // Globals survive Empty.
  montage_->Empty();
  EXPECT_EQ(montage_->GetNumChannels(), 0u);
  EXPECT_EQ(montage_->GetNumGlobals(), 1u);
}

TEST_F(ReformattedMontage, CarryChangeGlobalRewritesTheChannelsThatUseIt) {
  // The names G and GG show that whole names are replaced: a plain text search for G would also
  // damage the channel that uses GG.
  ASSERT_EQ(montage_->AddGlobal("G", "C3*2"), 1);
  ASSERT_EQ(montage_->AddGlobal("GG", "C4"), 1);
  ASSERT_EQ(montage_->AddChannel("sum", "2*G+C4", 0), 1);
  ASSERT_EQ(montage_->AddChannel("double", "2 * g", 0), 1);
  ASSERT_EQ(montage_->AddChannel("other", "GG", 0), 1);
  // This label equals the global's name, so it is the one that can follow a renaming.
  ASSERT_EQ(montage_->AddChannel("G", "G", 0), 1);

  // The count starts at 5 to show that the call adds to it, and that a refused call leaves it
  // alone.
  int rewritten = 5;
  EXPECT_EQ(montage_->CarryChangeGlobal(0, &rewritten, "GG", "C3", 1), 0);  // another global's name
  EXPECT_EQ(montage_->CarryChangeGlobal(0, &rewritten, "H", "Fp1+C3", 1), 0);  // does not compile
  EXPECT_EQ(rewritten, 5);
  EXPECT_EQ(montage_->CarryChangeGlobal(0, &rewritten, "H", "C3*3", 1), 1);
  // The channels sum, double and G use the global: 5 + 3 = 8.
  EXPECT_EQ(rewritten, 8);
  // The name is matched without regard to case, and the spacing of each formula stays as it was.
  EXPECT_EQ(Formulas(), (Texts{"2*H+C4", "2 * H", "GG", "H"}));
  EXPECT_EQ(Labels(), (Texts{"sum", "double", "other", "H"}));
  EXPECT_STREQ(montage_->GetGlobalName(0), "H");
  // The suffix picks the overload by index; a plain 0 could also be taken as a null name.
  EXPECT_STREQ(montage_->GetGlobalFormula(0u), "C3*3");

  // Without labels the label stays; the same name rewrites nothing.
  EXPECT_EQ(montage_->CarryChangeGlobal(0, &rewritten, "K", "C3", 0), 1);
  EXPECT_EQ(Labels().back(), "H");
  EXPECT_EQ(Formulas().back(), "K");
  // Three more formulas changed from H to K: 8 + 3 = 11.
  EXPECT_EQ(rewritten, 11);
  EXPECT_EQ(montage_->CarryChangeGlobal(0, &rewritten, "K", "C4", 0), 1);
  EXPECT_EQ(rewritten, 11);
  // Two globals exist, so index 2 is past the end; this is the one refusal here that is reported.
  EXPECT_EQ(montage_->CarryChangeGlobal(2, &rewritten, "Z", "C4", 0), 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(ReformattedMontage, CarryDeleteGlobalRemovesTheChannelsThatUseIt) {
  ASSERT_EQ(montage_->AddGlobal("Avg", "(C3+C4)/2"), 1);
  for (const char* f : {"C3", "C3-AVG", "C4", "avg*2", "C3-C4"}) ASSERT_EQ(montage_->AddChannel(f, f, 0), 1);
  int removed = 1;
  EXPECT_EQ(montage_->CarryDeleteGlobal(0, &removed), 1);
  // C3-AVG and avg*2 go, and the count is added to the initial 1.
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(Labels(), (Texts{"C3", "C4", "C3-C4"}));
  EXPECT_EQ(montage_->GetNumGlobals(), 0u);
}

// The stored form of an unbound montage: the logical part, a null reference, then the four text lists.
Bytes StoredMontage(const std::vector<std::string>& labels, const std::vector<std::string>& formulas) {
  Bytes b;
  // The leading word is the version of the stored form; the reading test raises it to 8 to get a
  // refusal.
  Put16(b, 7);
  PutText(b, "R");
  Put16(b, static_cast<unsigned>(labels.size()));
  // Each list carries its own count, which must agree with the number of labels. Five lists of
  // 16-bit values come first, then one of 32-bit values.
  for (int list = 0; list < 5; ++list) {
    Put16(b, static_cast<unsigned>(labels.size()));
    for (size_t i = 0; i < labels.size(); ++i) Put16(b, 0);
  }
  Put16(b, static_cast<unsigned>(labels.size()));
  for (size_t i = 0; i < labels.size(); ++i) Put32(b, 0);
  Put16(b, 0);  // no recording montage
  for (const auto* list : {&labels, &formulas}) {
    Put16(b, static_cast<unsigned>(list->size()));
    for (const std::string& t : *list) PutText(b, t.c_str());
  }
  Put16(b, 0);
  Put16(b, 0);
  return b;
}

TEST_F(ReformattedMontage, ReadingRepairsEmptyAndOverlongLabels) {
  CReformatedMontage read;
  // Empty labels are numbered in channel order, skipping names in use: SEP1 is taken, so the
  // blanks become SEP2 and SEP3.
  LoadData(read, StoredMontage({"", "SEP1", ""}, {"C3", "C4", "C3-C4"}));
  EXPECT_STREQ(read.GetLabel(0), "SEP2");
  EXPECT_STREQ(read.GetLabel(1), "SEP1");
  EXPECT_STREQ(read.GetLabel(2), "SEP3");

  const std::string twenty = "C3 - C4 + C3 - C4 +1";  // 20 characters
  const std::string seventeen = "C3 - C4 + C3 - C4";
  // An overlong label that repeats its formula loses its blanks, here from 20 to 13 characters.
  // Seventeen characters still fit and stay. The third label is too long as well, but differs from
  // its formula and is kept.
  LoadData(read, StoredMontage({twenty, seventeen, "x y z w v u t s r q"}, {twenty, seventeen, "C3"}));
  EXPECT_STREQ(read.GetLabel(0), "C3-C4+C3-C4+1");
  EXPECT_STREQ(read.GetLabel(1), seventeen.c_str());
  EXPECT_STREQ(read.GetLabel(2), "x y z w v u t s r q");  // not its formula

  Bytes newer = StoredMontage({"A"}, {"C3"});
  newer[0] = 8;
  EXPECT_EQ(LoadFailure(read, newer), CArchiveException::badSchema);
}

TEST_F(ReformattedMontage, NamesLabelsEqualityAndAssignment) {
  ASSERT_EQ(montage_->SetMontageName("One"), 1);
  ASSERT_EQ(montage_->AddGlobal("Avg", "(C3+C4)/2"), 1);
  ASSERT_EQ(montage_->AddChannel("C3-Avg", "C3-AVG", 0x11), 1);
  CReformatedMontage* second = recording_->CreateReformatedMontage();
  EXPECT_EQ(second->SetMontageName("ONE"), 0);
  EXPECT_EQ(second->SetMontageName("Two"), 1);
  // The search covers the other reformatted montages and the labels of the recorded channels,
  // ignoring case. Fp1 alone is an electrode, not a whole label.
  EXPECT_EQ(second->IsRefChLabelFoundElseInRecMtg("c3-avg"), 1);
  EXPECT_EQ(second->IsRefChLabelFoundElseInRecMtg("fp1-a1"), 1);
  EXPECT_EQ(second->IsRefChLabelFoundElseInRecMtg("Fp1"), 0);
  EXPECT_EQ(montage_->IsRefChLabelFoundElseInRecMtg("C3-Avg"), 0);  // its own channels do not count

  CReformatedMontage copy;
  copy = *montage_;
  // Assignment copies channels and globals but does not bind the copy to the source's recording
  // montage.
  EXPECT_EQ(copy.GetRecordingMontage(), nullptr);
  EXPECT_TRUE(copy == *montage_);
  EXPECT_EQ(copy.GetColor(0), 0x11u);
  copy.SetColor(0, 0);
  EXPECT_TRUE(copy == *montage_);  // colours are not compared
  // The new label differs in case alone, which is enough to make the montages unequal.
  copy.ReplaceLabelConfirmed(0, "c3-avg");
  EXPECT_TRUE(copy != *montage_);
  // Assigning again restores equality, so the next difference comes from the global's formula
  // alone.
  copy = *montage_;
  copy.ReplaceGlobalConfirmed(0, "Avg", "C3");
  EXPECT_TRUE(copy != *montage_);
}

}  // namespace
