// The montages of a BMSI recording: electrodes from the protocol's labels, the recording montage against
// "ref", and reformatted montages from montage structures with their average and Laplacian globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmsifixture.h"
#include "stsfixture.h"
#include "wavestore/formats/bmsi/bmsimontage.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

// The version selects the byte layout as well as nVersion, so the two agree unless a test changes
// nVersion afterwards. Labels are cut to 4 characters, and the channel count stored in the bytes
// is the number of labels.
bmsi::SStructInfo Protocol(const std::vector<std::string>& labels, const std::string& name = "Proto", int version = 7) {
  bmsi::SStructInfo info;
  info.nVersion = version;
  info.bytes = ProtocolStruct(version, "PR", name, labels);
  return info;
}

// The detection flag lives only in the info, not in the structure's bytes, so two montages with
// equal bytes can still differ in it.
bmsi::SMontageInfo Montage(const std::string& name, const std::vector<int>& average, const std::vector<Trace>& traces,
                           int version = 7, bool detection = false) {
  bmsi::SMontageInfo info;
  info.nVersion = version;
  info.bytes = MontageStruct(version, name, average, traces);
  info.bDetection = detection;
  return info;
}

// The tests run InitMontages on one status file object, often several times in a test. The
// accessors walk down from sts_ on each call and so show the result of the latest Build; they
// check no pointer, so a Build must have left the montage they ask for.
class BmsiMontage : public ::testing::Test {
 protected:
  // The channel count comes from the protocol itself, so input and labels cannot disagree here.
  // error_ is not cleared between calls and is meaningful only after a Build that returned false.
  bool Build(const bmsi::SStructInfo& protocol, const bmsi::CStructInfoArray& montages = {}, bool isDefault = false) {
    input_.nChannels = static_cast<int>(bmsi::CProtocolStruct(protocol).GetChannelCount());
    return bmsi::InitMontages(sts_, input_, protocol, isDefault, montages, error_);
  }
  const CPhysicalMontage& Physical() const { return *sts_.GetPhysicalMontage(); }
  const CRecordingMontage& Recording() const { return *Physical().GetRecordingMontageAt(0); }
  const CReformatedMontage& Reformatted(int i) const { return *Recording().GetReformatedMontageAt(i); }
  std::vector<std::string> Labels(const CReformatedMontage& montage) const {
    std::vector<std::string> labels;
    for (UINT c = 0; c < montage.GetNumChannels(); ++c) labels.push_back(montage.GetLabel(c));
    return labels;
  }

  wstest::CTestStsFile sts_{"/nonexistent/TEST.STS"};
  // Build fills in the channel count; the 200 comes back as the base frequency and as the
  // frequency of the channels.
  bmsi::SMontageInput input_{0, 200};
  CString error_;
};

// Channels 0 to 6 and the electrodes of the Laplacian reference of C3.
const std::vector<std::string> kLabels = {"F3", "P3", "T3", "CZ", "C3", "ECG", "X1"};

TEST_F(BmsiMontage, ElectrodesFromLabels) {
  std::vector<std::string> labels = {"FP1", "fp1", "1", "FP1", "Fp1"};
  // Indexes 5 to 11, channels 6 to 12 counted from 1, become empty labels.
  labels.resize(12);  // channel 12 (from 1) without label
  labels.push_back("LONGLABL");
  ASSERT_TRUE(Build(Protocol(labels, "Routine"))) << static_cast<LPCSTR>(error_);
  const CPhysicalMontage& physical = Physical();
  EXPECT_STREQ(physical.GetMontageName(), "Routine-Phy");
  // 13 channels plus "ref", which takes index 0, so the channel with index k has electrode k + 1.
  ASSERT_EQ(physical.GetNumElectrodes(), 14u);
  EXPECT_STREQ(physical.GetElectrodeName(0), "ref");
  EXPECT_STREQ(physical.GetElectrodeName(1), "FP1");
  // Labels are compared without regard to case. A repeat keeps its first letter and gets a running
  // number from 2, which counts occurrences and not channels: the label of channel 4 becomes
  // "F~3".
  EXPECT_STREQ(physical.GetElectrodeName(2), "F~2");
  EXPECT_STREQ(physical.GetElectrodeName(3), "C1");
  EXPECT_STREQ(physical.GetElectrodeName(4), "F~3");
  EXPECT_STREQ(physical.GetElectrodeName(5), "F~4");
  EXPECT_STREQ(physical.GetElectrodeName(12), "C012");
  EXPECT_STREQ(physical.GetElectrodeName(13), "LONG");  // 4 characters per label in the structure
  EXPECT_EQ(physical.GetMapType(), 1u);
  const CPolar3D fp1 = physical.GetElectrodePosition(1);
  EXPECT_DOUBLE_EQ(fp1.radius, 1);
  EXPECT_DOUBLE_EQ(fp1.theta, 90);
  EXPECT_DOUBLE_EQ(fp1.phi, 108);
  // Only the first FP1 gets the standard position; a renamed repeat is marked as unplaced by
  // radius -1.
  EXPECT_DOUBLE_EQ(physical.GetElectrodePosition(2).radius, -1);

  const CRecordingMontage& recording = Recording();
  EXPECT_STREQ(recording.GetMontageName(), "Routine-Rec");
  EXPECT_EQ(recording.GetBaseFrequency(), 200u);
  ASSERT_EQ(recording.GetNumChannels(), 13u);
  EXPECT_STREQ(recording.GetElectrodeName1(1), "F~2");
  EXPECT_STREQ(recording.GetElectrodeName2(1), "ref");
  EXPECT_EQ(recording.GetFrequency(1), 200u);
}

TEST_F(BmsiMontage, MapTypeZeroWithoutStandardElectrodesOrForTheDefaultProtocol) {
  ASSERT_TRUE(Build(Protocol({"X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8"})));
  EXPECT_EQ(Physical().GetMapType(), 0u);
  // One standard label among four is enough for map type 1.
  ASSERT_TRUE(Build(Protocol({"X1", "X2", "X3", "FP1"})));
  EXPECT_EQ(Physical().GetMapType(), 1u);

  const bmsi::SStructInfo defaults = bmsi::MakeDefaultProtocol(3);
  // The default flag has to be passed along, because a label such as C3 cannot show by itself that
  // it was made from a channel number.
  ASSERT_TRUE(Build(defaults, {}, true));
  EXPECT_STREQ(Physical().GetMontageName(), "<Default>-Phy");
  EXPECT_STREQ(Physical().GetElectrodeName(3), "C3");
  EXPECT_EQ(Physical().GetMapType(), 0u);  // C3 is a standard electrode, but the labels are made up
}

TEST_F(BmsiMontage, NamesAreCutAndUnsupportedProtocolsRefused) {
  ASSERT_TRUE(Build(Protocol({"C3"}, "")));
  EXPECT_STREQ(Physical().GetMontageName(), "<NoName>-Phy");
  // This name has 16 characters already, so neither "-Phy" nor "-Rec" finds room and both montages
  // end up with the same name.
  ASSERT_TRUE(Build(Protocol({"C3"}, "Nachtschlaf lang")));
  EXPECT_STREQ(Physical().GetMontageName(), "Nachtschlaf lang");
  EXPECT_STREQ(Recording().GetMontageName(), "Nachtschlaf lang");

  bmsi::SStructInfo other = Protocol({"C3"});
  // Only the version field changes, the bytes keep the version 7 layout. Build still asks
  // CProtocolStruct for a channel count before InitMontages refuses the structure.
  other.nVersion = 5;
  EXPECT_FALSE(Build(other));
  EXPECT_EQ(error_, "Unsupported BMSI protocol structure version");
}

TEST_F(BmsiMontage, TracesBecomeChannelsWithGlobals) {
  // Trace electrodes are channel indexes from 0; as second electrode, -1 stands for "ref", -2 for
  // the average and -3 for the Laplacian reference of the first.
  const std::vector<Trace> traces = {
      {0, 1, 2},    // F3-P3, palette 2
      {5, -1, 20},  // ECG-ref, colour index outside the palette
      {2, -2, 15},  // T3-avg
      {4, -3, 1},   // C3 against its Laplacian reference
      {5, -3},      // ECG has an empty Laplacian formula
      {6, -3},      // X1 has none: left out
      {7, 0},       // first electrode outside the channels: empty
      {0, 7},       // second electrode outside the channels: empty
      {0, -4},      // second electrode below -3: empty
      {4, -3, 3},   // C3 again: the same global
  };
  ASSERT_TRUE(Build(Protocol(kLabels), {Montage("Bipolar", {0, 1, 3}, traces)})) << static_cast<LPCSTR>(error_);
  const CReformatedMontage& montage = Reformatted(0);
  EXPECT_STREQ(montage.GetMontageName(), "Bipolar-Ref");
  // Six of the ten traces remain and close up without gaps, so channel and trace indexes part
  // ways: the last trace, index 9, is channel 5.
  EXPECT_EQ(Labels(montage),
            (std::vector<std::string>{"F3-P3", "ECG-ref", "T3-avg", "C3-lapC3", "ECG-ref", "C3-lapC3"}));
  // ECG-ref twice: labels may repeat, the formulas are what the compiler checks.
  EXPECT_STREQ(montage.GetFormula(1), "ECG");
  EXPECT_STREQ(montage.GetFormula(3), "C3-lapC3");
  // The average and one Laplacian global serve three traces; the ECG trace with the empty formula
  // adds none.
  ASSERT_EQ(montage.GetNumGlobals(), 2u);
  EXPECT_STREQ(montage.GetGlobalName(0), "avg");
  // Mask channels 0, 1 and 3 are F3, P3 and CZ, and the divisor is their number.
  EXPECT_STREQ(montage.GetGlobalFormula(0u), "(F3+P3+CZ)/3");
  EXPECT_STREQ(montage.GetGlobalName(1), "lapC3");
  EXPECT_STREQ(montage.GetGlobalFormula(1u), "(F3+P3+T3+CZ)/4");
  EXPECT_EQ(montage.GetColor(0), 0x00FF00u);
  EXPECT_EQ(montage.GetColor(1), 0u);
  EXPECT_EQ(montage.GetColor(2), 0xFFFFFFu);
  EXPECT_EQ(montage.GetColor(3), 0xFF0000u);
  // Colour 3 of trace 9, which shows that colours move together with their traces when others are
  // left out.
  EXPECT_EQ(montage.GetColor(5), 0xFFFF00u);
}

// The F3-P3 trace in between shows that the global is found again even when the two Laplacian
// traces are not neighbours.
TEST_F(BmsiMontage, SecondLaplacianTraceOfOneElectrodeSharesItsGlobal) {
  ASSERT_TRUE(Build(Protocol(kLabels), {Montage("Lap", {}, {{4, -3}, {0, 1}, {4, -3, 5}})}));
  const CReformatedMontage& montage = Reformatted(0);
  EXPECT_EQ(montage.GetNumGlobals(), 1u);
  EXPECT_EQ(Labels(montage), (std::vector<std::string>{"C3-lapC3", "F3-P3", "C3-lapC3"}));
}

TEST_F(BmsiMontage, Version7TraceShowsChannelFiveAgainstItsLaplacianGlobal) {
  // Version 7 stores each electrode in one byte, so -3 is written as 0xFD and must be read back as
  // a signed value.
  ASSERT_TRUE(Build(Protocol(kLabels), {Montage("Lap", {}, {{4, -3}})}));
  ASSERT_EQ(Reformatted(0).GetNumChannels(), 1u);
  EXPECT_STREQ(Reformatted(0).GetLabel(0), "C3-lapC3");
  EXPECT_STREQ(Recording().GetElectrodeName1(4), "C3");
}

TEST_F(BmsiMontage, AverageTracesWithoutAverageAreLeftOut) {
  // With an empty mask there is no "avg" to refer to, so the trace is dropped although its first
  // electrode is valid, and the build still succeeds.
  ASSERT_TRUE(Build(Protocol(kLabels), {Montage("NoAvg", {}, {{0, -2}, {0, 1}})})) << static_cast<LPCSTR>(error_);
  EXPECT_EQ(Reformatted(0).GetNumGlobals(), 0u);
  EXPECT_EQ(Labels(Reformatted(0)), (std::vector<std::string>{"F3-P3"}));
}

TEST_F(BmsiMontage, VersionsFiveAndSixReadSixteenByteTraces) {
  // Both versions hold 16-bit electrodes and colours, but their names, masks and traces start 64
  // bytes apart, so a mixed-up offset would show in the labels. An average over one channel keeps
  // its divisor, as "(T3)/1".
  ASSERT_TRUE(Build(Protocol(kLabels), {Montage("Fuenf", {2}, {{1, -2, 4}}, 5), Montage("Sechs", {}, {{3, 4}}, 6)}));
  ASSERT_EQ(Recording().GetNumReformatedMontages(), 2u);
  EXPECT_EQ(Labels(Reformatted(0)), (std::vector<std::string>{"P3-avg"}));
  EXPECT_STREQ(Reformatted(0).GetGlobalFormula(0u), "(T3)/1");
  EXPECT_EQ(Reformatted(0).GetColor(0), 0x0000FFu);
  EXPECT_EQ(Labels(Reformatted(1)), (std::vector<std::string>{"CZ-C3"}));
}

TEST_F(BmsiMontage, RepeatedNamesAreNumbered) {
  const bmsi::SMontageInfo eeg = Montage("EEG", {}, {{0, 1}});
  // Numbers go only to names that occur more than once, and the first occurrence gets ":1" too.
  // The detection montage becomes "EEG-SD-Ref", a different name, so it neither gets a number nor
  // uses one up, and the last montage is ":3".
  ASSERT_TRUE(Build(Protocol(kLabels), {eeg, eeg, Montage("", {}, {}), Montage("EEG", {}, {{1, 2}}, 7, true), eeg}));
  std::vector<std::string> names;
  for (UINT r = 0; r < Recording().GetNumReformatedMontages(); ++r)
    names.push_back(Reformatted(static_cast<int>(r)).GetMontageName());
  EXPECT_EQ(names, (std::vector<std::string>{"EEG-Ref:1", "EEG-Ref:2", "<NoName>-Ref", "EEG-SD-Ref", "EEG-Ref:3"}));
}

TEST_F(BmsiMontage, FailuresLeaveWhatWasBuilt) {
  bmsi::SMontageInfo other = Montage("M", {}, {});
  other.nVersion = 4;
  // Montages are built in order, so the valid one before the refused version stays in place.
  ASSERT_FALSE(Build(Protocol(kLabels), {Montage("Gut", {}, {{0, 1}}), other}));
  EXPECT_EQ(error_, "Unsupported BMSI montage structure version");
  EXPECT_EQ(Recording().GetNumReformatedMontages(), 1u);

  // The Laplacian reference of F3 names FP1, F7 and FZ, which this recording lacks.
  ASSERT_FALSE(Build(Protocol(kLabels), {Montage("Lap", {}, {{0, -3}})}));
  // An electrode without a Laplacian formula only loses its trace, as X1 does above, but a formula
  // that names electrodes the recording lacks fails the whole build.
  EXPECT_EQ(error_, "Failure adding Laplacian reference global formula");

  // A read-only status file must still receive its montages, and the flag must be set again
  // afterwards.
  sts_.SetReadOnly();
  ASSERT_TRUE(Build(Protocol(kLabels)));
  EXPECT_TRUE(sts_.IsReadOnly());
  EXPECT_EQ(Recording().GetNumChannels(), kLabels.size());
}

}  // namespace
