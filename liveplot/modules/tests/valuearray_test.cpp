// The modules' value arrays: how they grow, what they keep, and how a window's loan follows them.
#include "liveplot/modules/valuearray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

template <class T>
void ExpectGrowthKeepsThePrefix(T first, T second, T fill) {
  CStepArray<T> array;
  ASSERT_TRUE(array.Grow(3, 0, fill));
  EXPECT_EQ(array.GetCapacity(), kGrowthSteps);
  EXPECT_EQ(array.GetSize(), kGrowthSteps + 1);
  array.Set(0, first);
  array.Set(1, second);
  array.Set(2, second);
  // Two elements filled: the third is not copied.
  ASSERT_TRUE(array.Grow(kGrowthSteps + 1, 2, fill));
  EXPECT_EQ(array.GetSize(), 2 * kGrowthSteps + 1);
  EXPECT_EQ(array.Get(0), first);
  EXPECT_EQ(array.Get(1), second);
  EXPECT_EQ(array.Get(2), fill);
  EXPECT_EQ(array.Get(2 * kGrowthSteps), fill);
}

}  // namespace

TEST(ModuleValueArray, CapacityGrowsByFourHoursOrAtOnceToWhatIsNeeded) {
  struct Case {
    UINT capacity, needed, grown;
  } cases[] = {
      {0, 0, 0},
      {0, 1, 14400},
      {0, 14400, 14400},
      {0, 14401, 14401},
      {14400, 14400, 14400},
      {14400, 14401, 28800},
      {14400, 30000, 30000},
      {28800, 28801, 43200},
      // The capacity never wraps.
      {~0u - 100, ~0u - 50, ~0u},
  };
  for (const Case& c : cases) EXPECT_EQ(GrownCapacity(c.capacity, c.needed), c.grown) << c.capacity << " " << c.needed;
}

TEST(ModuleValueArray, EveryElementTypeKeepsItsFilledPrefix) {
  ExpectGrowthKeepsThePrefix<double>(1.5, -2.25, 0.0);
  ExpectGrowthKeepsThePrefix<tagMAXMIN>({7, -1}, {3, 2}, {0, 0});
  ExpectGrowthKeepsThePrefix<float>(1.5f, 2.5f, 1e-7f);
  ExpectGrowthKeepsThePrefix<int16_t>(3, -4, 0);
  ExpectGrowthKeepsThePrefix<int32_t>(-1, 4, -1);
}

TEST(ModuleValueArray, AKindThatSizesItsArraysGivesItsOwnSize) {
  CStepArray<float> spectra;
  ASSERT_TRUE(spectra.Reallocate(2 * 65, 0, 0.0f));
  spectra.SetCapacity(60);
  EXPECT_EQ(spectra.GetSize(), 130u);
  EXPECT_EQ(spectra.GetCapacity(), 60u);
  EXPECT_TRUE(spectra.Set(129, 4.0f));
  // An index beyond the storage writes nothing and reads the zero value.
  EXPECT_FALSE(spectra.Set(130, 5.0f));
  EXPECT_EQ(spectra.Get(130), 0.0f);
  // Keeping more than the new size keeps what fits.
  ASSERT_TRUE(spectra.Reallocate(65, 1000, 0.0f));
  EXPECT_EQ(spectra.GetSize(), 65u);
}

TEST(ModuleValueArray, AWindowGetsTheNewStorageBeforeTheOldIsRetired) {
  CStepArray<double> values;
  CLentArray<double> window;
  EXPECT_EQ(window.Get(), nullptr);
  values.Lend(window);
  EXPECT_EQ(window.Get(), nullptr);  // nothing to lend before the first growth
  ASSERT_TRUE(values.Grow(10, 0, 0.0));
  const CStepBlock<double>* first = window.Get();
  ASSERT_EQ(first, values.GetBlock());
  values.Set(4, 2.5);
  EXPECT_EQ(window.GetAt(4), 2.5);

  ASSERT_TRUE(values.Grow(20000, 5, 0.0));
  // The window paints from the new storage at once, and the old one stays readable until the main
  // thread's next operation frees it.
  EXPECT_EQ(window.Get(), values.GetBlock());
  EXPECT_NE(window.Get(), first);
  EXPECT_EQ(window.GetAt(4), 2.5);
  EXPECT_EQ(values.GetRetiredCount(), 1u);
  EXPECT_EQ(first->Get(4), 2.5);
  values.FreeRetired();
  EXPECT_EQ(values.GetRetiredCount(), 0u);

  // A restart keeps the lent storage until the next growth replaces it with zeros.
  values.ResetCapacity();
  EXPECT_EQ(window.GetAt(4), 2.5);
  ASSERT_TRUE(values.Grow(1, 0, 0.0));
  EXPECT_EQ(window.GetAt(4), 0.0);
  EXPECT_EQ(values.GetCapacity(), kGrowthSteps);
}

TEST(ModuleValueArray, LoansEndWithTheWindowOrTheArray) {
  auto values = std::make_unique<CStepArray<double>>();
  ASSERT_TRUE(values->Grow(1, 0, 1.0));
  {
    CLentArray<double> closed;
    values->Lend(closed);
    EXPECT_TRUE(values->IsLentTo(closed));
  }
  // The window that went is no longer handed storage.
  ASSERT_TRUE(values->Grow(kGrowthSteps + 1, 0, 1.0));

  CLentArray<double> window;
  values->Lend(window);
  values->Lend(window);  // lent twice, held once
  CStepArray<double> other;
  ASSERT_TRUE(other.Grow(1, 0, 3.0));
  other.Lend(window);
  EXPECT_FALSE(values->IsLentTo(window));
  EXPECT_EQ(window.GetAt(0), 3.0);
  values->Lend(window);
  values.reset();
  EXPECT_EQ(window.Get(), nullptr);
  EXPECT_EQ(window.GetAt(0), 0.0);
}
