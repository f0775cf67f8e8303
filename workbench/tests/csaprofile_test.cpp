// The spectral set-up in its profile section: what is written and in which order, when a stored set-up is
// taken for the current montages, how far a stored panel is believed, and the epoch rules of OK.
#include "workbench/csa/csaprofile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commons/profile.h"
#include "csatest.h"

namespace {

// Stores a set-up in an in-memory profile section and reads it back, with the montages built in
// code and no dialog involved. Most tests write a good set-up first, then overwrite single keys
// and ask whether the section is still accepted or how much of the panel survives. Two questions
// are kept apart: the check compares the stored montages with the current ones, while the panel
// reading restores what it can from the selected montage. The epoch arithmetic is tested
// separately and needs no fixture.
constexpr const char* kSection = "SPC";

class CsaProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fourth channel has a rate of its own, so a frequency stored under the wrong channel
    // number would show.
    m_montage = spectraltest::MakeMontage(256, {256, 256, 256, 128});
    CReformatedMontage* bipolar = m_montage.recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bipolar");
    ASSERT_EQ(1, bipolar->AddChannel("A", "E0-E1", 0));
    ASSERT_EQ(1, bipolar->AddChannel("B", "E1-E2", 0));
    ASSERT_EQ(1, bipolar->AddChannel("C", "E2-E0", 0));
  }

  const CRecordingMontage& Recording() const { return *m_montage.recording; }
  // Index 0 is the recording montage itself; the reformatted montages follow, so "Bipolar" is 1
  // and 2 is already past the end.
  const CLogicalMontage& Bipolar() const { return *csasetup::MontageAt(Recording(), 1); }

  // A profile holding the set-up of channels C and A of "Bipolar".
  void Store(CProfile& profile, csasetup::StoredValues values = Values()) {
    // The channels are given as indexes into "Bipolar", here C before A, and the stored order is
    // expected to stay that way. The assertion leaves this helper only; the calling test goes on
    // after a failure.
    ASSERT_EQ(1, csasetup::StoreProfile(profile, kSection, Recording(), Bipolar(), {2, 0}, values));
  }

  static csasetup::StoredValues Values() {
    csasetup::StoredValues values;
    values.advanceOption = 1;
    values.minFftEpoch = 0.25;
    values.maxFftEpoch = 8;
    values.fftEpoch = 4;
    values.csaEpoch = 12;
    values.restartInterval = 4;
    values.overlap = 2;
    values.preprocessing = 2;
    values.tapering = 3;
    return values;
  }

  // The keys of the section in the profile's order.
  static std::vector<std::string> Keys(const CProfile& profile) {
    std::vector<std::string> keys;
    std::istringstream lines(profile.GetContents());
    std::string line;
    while (std::getline(lines, line))
      if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
    return keys;
  }

  spectraltest::Montage m_montage;
};

TEST_F(CsaProfile, WritesTheKeysInOrderAndTakesThemBack) {
  CProfile profile(1 << 16);
  // The old key is missing from the expected list below, so storing must empty the section before
  // it writes.
  profile.SetContents("[SPC]\nOld=1\n");
  Store(profile);
  const std::vector<std::string> expected = {
      "RecordingMontage", "NumRecordingChannels", "Channel1", "Channel2", "Channel3", "Channel4",
      "Frequency1", "Frequency2", "Frequency3", "Frequency4", "NumReformatedMontage", "ReformatedMontage1",
      "NumReformatedMontage1Channels", "ReformatedMontage1Channel1", "ReformatedMontage1Channel2",
      "ReformatedMontage1Channel3", "ReformatedMontage1Frequency1", "ReformatedMontage1Frequency2",
      "ReformatedMontage1Frequency3", "CsaMontage", "NumCsaChannels", "CsaChannel1", "CsaChannel2",
      "CsaFrequency1", "CsaFrequency2", "AdvanceOption", "FftMinEpochLength", "FftMaxEpochLength",
      "FftEpochLength", "CsaEpochLength", "CsaRestartInterval", "FftOverlapOpt", "CsaPreProcessOpt",
      "CsaEdgeTaperOpt"};
  EXPECT_EQ(expected, Keys(profile));
  CString text;
  profile.Read(kSection, "Frequency4", text);
  EXPECT_EQ("128", text);
  profile.Read(kSection, "FftMinEpochLength", text);
  EXPECT_EQ("0.2500", text);

  // The same section is good for one montage name and refused for the other: the check also
  // compares the stored CSA montage with the name it is given.
  EXPECT_EQ(1, csasetup::CheckProfile(profile, kSection, Recording(), "Bipolar"));
  EXPECT_EQ(0, csasetup::CheckProfile(profile, kSection, Recording(), "Rec"));
  csasetup::StoredPanel panel;
  ASSERT_EQ(1, csasetup::ReadPanel(profile, kSection, Recording(), panel));
  EXPECT_EQ(1, panel.montage);
  EXPECT_EQ((std::vector<CString>{"C", "A"}), panel.chosen);
  EXPECT_EQ(1, panel.advanceOption);
  EXPECT_FLOAT_EQ(4.0f, panel.fftEpoch);
  EXPECT_EQ("12.0000", panel.csaEpoch);
  EXPECT_EQ("4.0000", panel.restartInterval);
  EXPECT_EQ(2u, panel.overlap);
  EXPECT_EQ(2u, panel.preprocessing);
  EXPECT_EQ(3u, panel.tapering);
  EXPECT_FLOAT_EQ(0.25f, panel.minFftEpoch);
  EXPECT_FLOAT_EQ(8.0f, panel.maxFftEpoch);
}

TEST_F(CsaProfile, FixedRestartLeavesOutTheCheckBoxAndRangesAreKept) {
  CProfile profile(1 << 16);
  csasetup::StoredValues values = Values();
  // A value of -1 means that there is no check box state to store, so the key is left out. The
  // three options lie just outside their ranges, and storing resets them to 0 in the caller's
  // structure as well as in the profile, which is why the test reads them from its own copy
  // afterwards.
  values.advanceOption = -1;
  values.overlap = 101;
  values.preprocessing = 3;
  values.tapering = 5;
  ASSERT_EQ(1, csasetup::StoreProfile(profile, kSection, Recording(), Recording(), {3}, values));
  CString text;
  EXPECT_EQ(0, profile.Read(kSection, "AdvanceOption", text));
  EXPECT_EQ(0u, values.overlap);
  EXPECT_EQ(0u, values.preprocessing);
  EXPECT_EQ(0u, values.tapering);
  profile.Read(kSection, "FftOverlapOpt", text);
  EXPECT_EQ("0", text);
  EXPECT_EQ(1, csasetup::CheckProfile(profile, kSection, Recording(), "Rec"));
}

// Every difference between the stored montages and the current ones refuses the stored set-up.
TEST_F(CsaProfile, RefusesASetUpOfOtherMontages) {
  // Each row spoils one key of a set-up that is otherwise good, so a refusal can be traced to that
  // key. The label "b" against "B" shows that case counts, and 255 against 256 that rates must be
  // equal.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"Channel3", "E9"},
      {"Frequency2", "512"},
      {"NumRecordingChannels", "5"},
      {"RecordingMontage", "Andere"},
      {"CsaMontage", "Andere"},
      {"NumReformatedMontage", "0"},
      {"ReformatedMontage1", "Andere"},
      {"NumReformatedMontage1Channels", "2"},
      {"ReformatedMontage1Channel2", "b"},
      {"ReformatedMontage1Frequency3", "255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CProfile profile(1 << 16);
    Store(profile);
    ASSERT_EQ(1, profile.Write(kSection, c.key, c.value));
    EXPECT_EQ(0, csasetup::CheckProfile(profile, kSection, Recording(), "Bipolar"));
  }
  CProfile empty(64);
  EXPECT_EQ(0, csasetup::CheckProfile(empty, kSection, Recording(), "Rec"));
}

// A damaged count or labels of other channels give only the montage's channels the profile names.
TEST_F(CsaProfile, RestoresOnlyTheMontagesChannels) {
  // The first row has a count far beyond the stored keys, so the reading must not depend on it. In
  // the fourth, C and A come a second time and are dropped, which leaves C, A, B; Z and D are no
  // labels of "Bipolar". A count of -1 still gives a panel, but one without channels.
  const struct {
    const char* count;
    std::vector<std::pair<const char*, const char*>> labels;
    std::vector<CString> chosen;
  } cases[] = {
      {"2000000000", {}, {"C", "A"}},
      {"3", {{"CsaChannel2", "Z"}}, {"C"}},
      {"4", {{"CsaChannel3", "B"}, {"CsaChannel4", "D"}}, {"C", "A", "B"}},
      {"5", {{"CsaChannel3", "C"}, {"CsaChannel4", "B"}, {"CsaChannel5", "A"}}, {"C", "A", "B"}},
      {"-1", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    CProfile profile(1 << 16);
    Store(profile);
    ASSERT_EQ(1, profile.Write(kSection, "NumCsaChannels", c.count));
    for (const auto& [key, label] : c.labels) ASSERT_EQ(1, profile.Write(kSection, key, label));
    csasetup::StoredPanel panel;
    ASSERT_EQ(1, csasetup::ReadPanel(profile, kSection, Recording(), panel));
    EXPECT_EQ(c.chosen, panel.chosen);
  }
  CProfile profile(1 << 16);
  Store(profile);
  // An unknown montage name makes the whole panel unreadable, unlike an unknown channel label, and
  // leaves the structure without montage or channels.
  ASSERT_EQ(1, profile.Write(kSection, "CsaMontage", "Andere"));
  csasetup::StoredPanel panel;
  EXPECT_EQ(0, csasetup::ReadPanel(profile, kSection, Recording(), panel));
  EXPECT_EQ(-1, panel.montage);
  EXPECT_TRUE(panel.chosen.empty());
}

TEST_F(CsaProfile, SelectsTheGivenMontage) {
  EXPECT_EQ(0, csasetup::FindSelectedMontage(Recording(), "Rec"));
  EXPECT_EQ(1, csasetup::FindSelectedMontage(Recording(), "Bipolar"));
  EXPECT_EQ(0, csasetup::FindSelectedMontage(Recording(), "Andere"));
  EXPECT_EQ(nullptr, csasetup::MontageAt(Recording(), 2));
}

TEST(CsaEpochRules, CaseAndLength) {
  // The CSA epoch is the largest whole number of FFT lengths that fits into the restart: 10 / 4
  // holds two, so 8. A ratio of 3.9998 still counts as 4 and gives 8, while 3.995 falls to 3 and
  // gives 6.
  EXPECT_DOUBLE_EQ(8.0, csasetup::CsaEpochFromRestart(10.0, 4.0));
  EXPECT_DOUBLE_EQ(8.0, csasetup::CsaEpochFromRestart(7.9996, 2.0));
  EXPECT_DOUBLE_EQ(6.0, csasetup::CsaEpochFromRestart(7.99, 2.0));
  // Odd cases have a CSA epoch that is a multiple of the FFT length, even cases do not. Within
  // each pair, 1 and 2 mean a restart equal to the CSA epoch, 3 and 4 a shorter one, 5 and 6 a
  // longer one. So 4, 10, 12 gives 6. A restart of 7.9996 against 8 counts as shorter, although
  // 8.0004 still passes as a multiple of 0.25.
  const struct {
    double fft, csa, restart;
    UINT epochCase;
  } cases[] = {
      {4, 8, 10, 5}, {4, 12, 4, 3}, {4, 12, 12, 1}, {2, 8, 7.9996, 3},
      {4, 10, 10, 2}, {4, 10, 4, 4}, {4, 10, 12, 6}, {4, 2, 2, 2}, {0.25, 8.0004, 8.0004, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fft << " " << c.csa << " " << c.restart);
    EXPECT_EQ(c.epochCase, csasetup::DetermineCsaEpochCase(c.fft, c.csa, c.restart));
  }
  // A length of zero has no multiples; the answer is no instead of a division by zero.
  EXPECT_EQ(0, csasetup::IsAMultiple(8, 0));
}

}  // namespace
