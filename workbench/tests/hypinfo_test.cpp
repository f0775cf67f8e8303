/*
 * Checks the per-epoch scoring store by writing values by epoch index or by time and reading them
 * back. The fixture gives a test a store of 30-second epochs and sends failed preconditions to a
 * counter, which separates a call that is silently ignored from one that is reported. Fixed fields
 * and declared properties share the same series, so a declaration can replace earlier values.
 * Order matters: first-scoring epochs must be staged forward, and REM flags appear only after
 * their calculation. The last test follows a change from the store to a linked bar window.
 */
#include "workbench/hypno/hypinfo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "workbench/hypno/hypbarwnd.h"
#include "plotwindowtest.h"

namespace {

using plottest::g_asserts;

const CSDateTime kHypInfoStart(2026, 3, 4, 22, 0, 0, 0);
const CSDateTime kReference(2026, 3, 4, 21, 59, 0, 0);

// A store of 30-second epochs; failed preconditions of the store are counted.
class HypInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    plottest::g_unit = "HypInfo";
    g_asserts = 0;
    // The hook found here is kept and put back in TearDown, so tests outside this fixture do not
    // go on counting into g_asserts.
    m_previousHook = KvtSetAssertHook(&plottest::CountAssert);
  }
  void TearDown() override { KvtSetAssertHook(m_previousHook); }

  CSDateTime At(double seconds) const { return kHypInfoStart + CSTimeSpan(seconds); }

  // Built before SetUp runs, so nothing reported during this construction is counted.
  CHypInfo info{kReference, kHypInfoStart, 30.0F, 256.0F, 2};

 private:
  KvtAssertHook m_previousHook = nullptr;
};

TEST_F(HypInfoTest, TheDayIsCutIntoEpochsAndTimesMapToTheNearestEpochStart) {
  // A day of 86400 seconds holds 2880 epochs of 30 seconds, and the epoch starting exactly at its
  // end counts too: 2881. With 20 seconds it is 4320 + 1.
  EXPECT_EQ(info.GetNumEpochs(), 2881u);
  EXPECT_EQ(CHypInfo(kReference, kHypInfoStart, 20.0F, 256.0F, 1).GetNumEpochs(), 4321u);
  // Half an epoch is the limit: 14.999 s stays with epoch 0, 15.0 s goes to epoch 1. A time before
  // the start is clamped to epoch 0.
  EXPECT_EQ(info.GetEpochIndex(At(14.999)), 0u);
  EXPECT_EQ(info.GetEpochIndex(At(15.0)), 1u);
  EXPECT_EQ(info.GetEpochIndex(At(-100)), 0u);
  EXPECT_EQ(info.GetEpochIndex(At(86400)), 2880u);
  EXPECT_EQ(info.GetEpochRealTime(2), At(60));

  // The time forms set the epoch of the time, and its real time when asked to.
  info.SetHypStgAt(At(44.0), 2, 1);
  // 44 s is nearest to 30 s, so epoch 1 takes the stage. The last argument 1 makes it keep 44 s in
  // place of its nominal start.
  EXPECT_EQ(info.GetHypStgAt(1u), 2);
  EXPECT_EQ(info.GetEpochRealTime(1), At(44.0));
  info.SetHypStg1At(At(60.0), 3, 0);
  EXPECT_EQ(info.GetHypStg1At(2u), 3);
  EXPECT_EQ(info.GetEpochRealTime(2), At(60));

  // A time more than a day after the start lies beyond the store: nothing changes, nothing is reported.
  const CSDateTime late = At(25 * 3600.0);
  // 25 hours are 90000 s, which would be epoch 3000, past the last index 2880.
  info.SetHypStgAt(late, 2, 1);
  info.SetHypStg1At(late, 2, 1);
  info.SetSao2At(late, 90, 95);
  info.SetSao2SecAt(late, "x");
  info.SetBodyPosAt(late, 3);
  info.SetPapAt(late, 8);
  info.SetPapAt(late, 8, 12);
  float a = 0, b = 0;
  info.GetSao2At(late, a, b);
  EXPECT_EQ(a, FLT_MAX);
  EXPECT_EQ(info.GetHypStgAt(late), -1);
  EXPECT_EQ(info.GetRealEpochIx(late), -1);
  EXPECT_STREQ(info.GetSao2SecAt(late), "");
  // Epoch 1 is the highest one staged, hence 2 valid epochs, but just one was really staged. Epoch
  // 2 has only a second scoring and counts in neither.
  EXPECT_EQ(info.GetNumValidEpochs(), 2u);
  EXPECT_EQ(info.GetNumRealEpochs(), 1u);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypInfoTest, EpochsAreStagedForTheFirstTimeInIncreasingOrder) {
  EXPECT_EQ(info.GetNumValidEpochs(), 0u);
  EXPECT_EQ(info.HasOneEpoch(), 0);
  for (UINT epoch = 0; epoch < info.GetNumEpochs(); ++epoch) ASSERT_EQ(info.GetRealEpochIx(epoch), -1) << epoch;

  info.SetHypStgAt(10u, 2);
  info.SetHypStgAt(5u, 3);
  // Epoch 5 lies before epoch 10 and had no stage yet, so its staging was dropped without a
  // report. Staging epoch 10 again is allowed and keeps its real index 0.
  EXPECT_EQ(info.GetHypStgAt(5u), -1);
  EXPECT_EQ(info.GetRealEpochIx(5u), -1);
  info.SetHypStgAt(10u, 4);
  EXPECT_EQ(info.GetHypStgAt(10u), 4);
  EXPECT_EQ(info.GetRealEpochIx(10u), 0);
  info.SetHypStgAt(11u, 0);
  EXPECT_EQ(info.GetRealEpochIx(11u), 1);
  EXPECT_EQ(info.GetNumValidEpochs(), 12u);
  EXPECT_EQ(info.GetNumRealEpochs(), 2u);
  EXPECT_EQ(info.HasOneEpoch(), 1);
  // The second scoring keeps no such book.
  info.SetHypStg1At(3u, 1);
  EXPECT_EQ(info.GetHypStg1At(3u), 1);
  EXPECT_EQ(info.GetHypStgAt(3u), -1);
  EXPECT_EQ(info.GetNumValidEpochs(), 12u);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypInfoTest, PapPairsAreStoredHigherFirstAndTheSingleValueNeedsPapType0) {
  float a = 0, b = 0;
  info.GetPapAt(4u, a, b);
  EXPECT_EQ(a, FLT_MAX);
  info.SetPapAt(4u, 8.0F, 12.0F);
  info.GetPapAt(4u, a, b);
  EXPECT_EQ(a, 12.0F);
  EXPECT_EQ(b, 8.0F);
  // The single value takes the first place of the pair and sets the second to 0, so the old 8 does
  // not survive beside it.
  info.SetPapAt(4u, 9.0F);
  EXPECT_EQ(info.GetPapAt(4u), 9.0F);
  info.GetPapAt(4u, a, b);
  EXPECT_EQ(b, 0.0F);
  EXPECT_EQ(g_asserts, 0);

  info.SetPapType(1);
  plottest::ExpectReported({{"set single", [&] { info.SetPapAt(4u, 7.0F); }},
                            {"get single", [&] { info.GetPapAt(4u); }}});
  info.GetPapAt(4u, a, b);
  EXPECT_EQ(a, 9.0F);
}

TEST_F(HypInfoTest, RemPeriodsEndAfterAPeriodOfOtherEpochs) {
  struct Case {
    const char* what;
    int minutes;
    std::vector<int> stages;  // from epoch 0; -1 after them
    std::vector<int> flags;   // of the same epochs
  };
  // Thirty epochs of 30 seconds make 15 minutes, so 29 others are one short of ending a REM period
  // and 30 just end it.
  const std::vector<int> n29(29, 2), n30(30, 2);
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"29 others between REM epochs", 15, join({{5}, n29, {5}}), std::vector<int>(31, 1)},
      {"30 others after a REM epoch", 15, join({{5}, n30}), join({{1}, std::vector<int>(30, 0)})},
      // The epochs without stage after the last one count as other epochs.
      {"a one-minute period is two epochs", 1, {2, 5, 2, 5, 2, 2, 5, 9}, {0, 1, 1, 1, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    CHypInfo store(kReference, kHypInfoStart, 30.0F, 256.0F, 2);
    if (c.minutes != 15) store.SetRempPeriod(c.minutes);
    EXPECT_EQ(store.GetRempPeriod(), c.minutes);
    for (size_t i = 0; i < c.stages.size(); ++i) {
      store.SetHypStgAt(static_cast<UINT>(i), c.stages[i]);
      // The second scoring has REM where the first has none and the reverse, so a calculation on
      // the wrong scoring would show in the flags.
      store.SetHypStg1At(static_cast<UINT>(i), c.stages[i] == 5 ? 2 : 5);
    }
    store.CalculateRemp();
    // In the one-minute case epoch 2 is a single other epoch and stays flagged, while 4 and 5 are
    // two and end the period. That case has one flag more than stages, to read the unstaged epoch
    // 8.
    for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(store.GetRempAt(static_cast<UINT>(i)), c.flags[i]) << c.what << " " << i;
    // The second scoring has its flags of its own.
    EXPECT_EQ(store.GetRemp1At(0u), 0) << c.what;
    store.CalculateRemp1();
    EXPECT_EQ(store.GetRemp1At(0u), c.stages[0] == 5 ? 0 : 1) << c.what;
  }
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(HypInfoTest, ElapsedTimesRoundToTheSecondAndPropertiesShareTheBuiltInSeries) {
  info.SetEpochRealTime(3, kReference + CSTimeSpan(59.5));
  EXPECT_EQ(static_cast<double>(info.GetEpochElapsedTime(3)), 60.0);
  info.SetEpochRealTime(3, kReference + CSTimeSpan(59.499));
  EXPECT_EQ(static_cast<double>(info.GetEpochElapsedTime(3)), 59.0);

  // The two values take series 0 and 1, the ones SetSao2At writes, so what one way stores the
  // other reads.
  EXPECT_EQ(info.AddProperty(7, "SaO2", 2, 3, 50, 100), 0u);
  EXPECT_EQ(info.GetNumProperties(), 1u);
  EXPECT_EQ(info.GetGraphTypeAt(0), 7u);
  EXPECT_EQ(info.GetPropertyNameAt(0), "SaO2");
  EXPECT_EQ(info.GetNumValuesAt(0), 2u);
  EXPECT_EQ(info.GetNumLevelsAt(0), 3u);
  double lo = 0, hi = 0;
  info.GetDefYMinMaxAt(0, lo, hi);
  EXPECT_EQ(lo, 50);
  EXPECT_EQ(hi, 100);
  info.SetLevelNameAt(0, 2, "hoch");
  EXPECT_EQ(info.GetLevelNameAt(0, 2), "hoch");
  EXPECT_EQ(info.GetLevelNameAt(0, 1), "");
  info.SetSao2At(6u, 88, 97);
  EXPECT_EQ(info.GetValueAt(0, 0, 6u), 88.0F);
  info.SetValueAt(0, 1, 6u, 99);
  float min = 0, max = 0;
  info.GetSao2At(6u, min, max);
  EXPECT_EQ(max, 99.0F);

  // A declaration reaching series 5 gets fresh series: the body position and PAP pair it covers are lost.
  info.SetBodyPosAt(6u, 3);
  EXPECT_EQ(info.AddProperty(0, "Druck", 4, 0, 0, 1), 1u);
  EXPECT_EQ(info.GetBodyPosAt(6u), INT_MAX);
  info.SetValueAt(1, 3, 6u, 4.5F);
  EXPECT_EQ(info.GetValueAt(1, 3, 6u), 4.5F);
  EXPECT_EQ(info.GetValueAt(1, 0, 6u), FLT_MAX);
  EXPECT_EQ(info.GetValueAt(0, 0, 6u), 88.0F);
  EXPECT_EQ(g_asserts, 0);

  // Beyond 30 series a declaration fills nothing.
  g_asserts = 0;
  // The two properties use 2 + 4 = 6 series, and 25 more would make 31. The refused call still
  // returns 2, the unchanged property count.
  EXPECT_EQ(info.AddProperty(0, "zu viel", 25, 0, 0, 1), 2u);
  EXPECT_EQ(g_asserts, 1);
  EXPECT_EQ(info.GetNumProperties(), 2u);
  // These fill the limit exactly, 6 + 24 = 30 series in 26 properties, so even a single further
  // series is refused.
  for (UINT i = 0; i < 24; ++i) info.AddProperty(0, "eine", 1, 0, 0, 1);
  g_asserts = 0;
  EXPECT_EQ(info.AddProperty(0, "eine zu viel", 1, 0, 0, 1), 26u);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(HypInfoTest, AnIndexBeyondItsCountIsReportedAndReadsAsAFreshStore) {
  const UINT beyond = info.GetNumEpochs();
  info.AddProperty(0, "SaO2", 2, 1, 0, 1);
  float a = 0, b = 0;
  double lo = 0, hi = 0;
  // Each entry uses the first index outside its range: epoch 2881, value 2 of two, property 1 of
  // one, level 1 of one. The real time alone still follows the epoch length, 2881 * 30 = 86430 s
  // after the start.
  plottest::ExpectReported({
      {"stage", [&] { info.SetHypStgAt(beyond, 2); }},
      {"second stage", [&] { info.SetHypStg1At(beyond, 2); }},
      {"SpO2", [&] { info.SetSao2At(beyond, 1, 2); }},
      {"SpO2 text", [&] { info.SetSao2SecAt(beyond, "x"); }},
      {"position", [&] { info.SetBodyPosAt(beyond, 1); }},
      {"PAP", [&] { info.SetPapAt(beyond, 1); }},
      {"PAP pair", [&] { info.SetPapAt(beyond, 1, 2); }},
      {"value", [&] { info.SetValueAt(0, 0, beyond, 1); }},
      {"real time", [&] { info.SetEpochRealTime(beyond, kHypInfoStart); }},
      {"read stage", [&] { EXPECT_EQ(info.GetHypStgAt(beyond), -1); }},
      {"read REM flag", [&] { EXPECT_EQ(info.GetRempAt(beyond), 0); }},
      {"read real index", [&] { EXPECT_EQ(info.GetRealEpochIx(beyond), -1); }},
      {"read SpO2", [&] { info.GetSao2At(beyond, a, b); EXPECT_EQ(a, FLT_MAX); }},
      {"read text", [&] { EXPECT_STREQ(info.GetSao2SecAt(beyond), ""); }},
      {"read real time", [&] { EXPECT_EQ(info.GetEpochRealTime(beyond), At(beyond * 30.0)); }},
      {"value number", [&] { EXPECT_EQ(info.GetValueAt(0, 2, 3u), FLT_MAX); }},
      {"property", [&] { EXPECT_EQ(info.GetNumValuesAt(1), 0u); }},
      {"property range", [&] { info.GetDefYMinMaxAt(4, lo, hi); }},
      {"level", [&] { info.SetLevelNameAt(0, 1, "x"); }},
      {"read level", [&] { EXPECT_EQ(info.GetLevelNameAt(0, 1), ""); }},
      {"REM period", [&] { info.SetRempPeriod(0); }},
  });
  EXPECT_EQ(info.GetRempPeriod(), 15);
  EXPECT_EQ(info.GetNumValidEpochs(), 0u);
  EXPECT_EQ(info.GetHypStg1At(beyond - 1), -1);
}

TEST_F(HypInfoTest, AStoreTellsABarWindowThatDoesNotShowIt) {
  // The bar window is never created: activating only links it; the store's refresh of it does nothing.
  CHypBarWnd bar(nullptr);
  bar.ActivateHypInfo(&info);
  EXPECT_EQ(info.GetHypBarWnd(), &bar);
  info.SetHypStgAt(7u, 2);
  double min = 0, max = 0, step = 0;
  bar.GetXDataRange(min, max, step);
  EXPECT_EQ(max, 8);
  // Once the bar shows another store, staging here leaves the bar alone.
  CHypInfo other(kReference, kHypInfoStart, 30.0F, 256.0F, 2);
  bar.ActivateHypInfo(&other);
  info.SetHypStgAt(20u, 2);
  // The range now comes from the empty second store and stays at 0, although the first store keeps
  // its pointer to the bar.
  bar.GetXDataRange(min, max, step);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(info.GetHypBarWnd(), &bar);
  info.SetWaitForPaint(TRUE);
  EXPECT_EQ(info.GetWaitForPaint(), TRUE);
  EXPECT_EQ(g_asserts, 0);
}

}  // namespace
