/*
 * Checks that a filtered array numbers its accepted elements without gaps while their absolute
 * positions can still be found, and that it shows everything once the filter is switched off or
 * removed.
 */
#include "bedrock/filteredptrarray.h"

#include <gtest/gtest.h>
#include <set>

namespace {

class SetFilter : public CBooleanFilter {
 public:
  std::set<void*> accepted;
  int calls = 0;
  bool operator()(void* element) override {
    ++calls;
    return accepted.count(element) > 0;
  }
};

TEST(FilteredPtrArrayTest, VisibleIndexesMapToAbsoluteOnes) {
  int items[4];
  SetFilter filter;
  filter.accepted = {&items[1], &items[3]};
  CFilteredPtrArray array(&filter);
  for (int& item : items) array.Add(&item);
  EXPECT_TRUE(array.DoesFiltering());
  EXPECT_EQ(array.GetSize(), 2u);
  EXPECT_EQ(array.GetAbsoluteSize(), 4u);
  EXPECT_EQ(array.GetAbsoluteIndex(1), 3);
  EXPECT_EQ(array.GetAbsoluteIndex(2), -1);
  EXPECT_EQ(array.GetAbsoluteIndex(-1), -1);
  // Only two elements are visible, so index 5 is past the end and yields the last visible one.
  EXPECT_EQ(array[5], &items[3]);
  EXPECT_EQ(array[0], &items[1]);

  // The filter's answer is asked afresh every time.
  filter.accepted.insert(&items[0]);
  EXPECT_EQ(array.GetSize(), 3u);

  array.ApplyFilter(false);
  filter.calls = 0;
  EXPECT_EQ(array.GetSize(), 4u);
  EXPECT_EQ(array[2], &items[2]);
  // With filtering switched off, neither the size nor an access consults the filter.
  EXPECT_EQ(filter.calls, 0);

  array.ApplyFilter(true);
  array.SetFilter(nullptr);  // the switch stays on, but nothing filters
  EXPECT_FALSE(array.DoesFiltering());
  EXPECT_EQ(array.GetSize(), 4u);
  CFilteredPtrArray copy(array);
  EXPECT_EQ(copy.GetAbsoluteSize(), 4u);
  // An empty array has no last element to fall back on and yields null.
  EXPECT_EQ(CFilteredPtrArray()[0], nullptr);
}

}  // namespace
