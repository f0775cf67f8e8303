/*
 * Checks that the list gives back the times it was fed in their order, and when it counts as
 * exhausted or idle. Every test makes its own list, and the tests that add times start both the
 * writer and the reader beforehand. Where reports matter, an AssertCounter is set up ahead of the
 * list and its count is compared afterwards.
 */
#include "videolink/record/dvrecsectlist.h"

#include <gtest/gtest.h>

#include "mpxfixture.h"

namespace {

using vltest::At;

TEST(SectionList, AnEmptyListGivesNothingAndLeavesTheArgument) {
  vltest::AssertCounter asserts;
  CDvRecordingSectionList list;
  CSDateTime time = At(42);
  EXPECT_FALSE(list.GetSectionBegin(&time));
  EXPECT_FALSE(list.GetSectionEnd(&time));
  EXPECT_TRUE(time == At(42));
  EXPECT_TRUE(list.VerifyIdle());
  EXPECT_EQ(asserts.count(), 0);
}

// The list does not tell begins from ends: either get operation takes the oldest time.
TEST(SectionList, TimesComeOutInTheirOrderThroughEitherGet) {
  for (int getter = 0; getter < 3; ++getter) {
    CDvRecordingSectionList list;
    list.StartWriting();
    list.StartReading();
    list.AddSectionBegin(At(1));
    list.AddSectionEnd(At(2));
    list.AddSectionBegin(At(3));
    for (double expected : {1.0, 2.0, 3.0}) {
      CSDateTime time;
      // Getter 0 takes every time as a begin, 1 every time as an end, and 2 asks for begin, end,
      // begin, the kinds in which 1, 2 and 3 were added.
      const bool begin = getter == 0 || (getter == 2 && expected != 2.0);
      ASSERT_TRUE(begin ? list.GetSectionBegin(&time) : list.GetSectionEnd(&time));
      EXPECT_TRUE(time == At(expected)) << getter << " " << expected;
    }
    CSDateTime none;
    EXPECT_FALSE(list.GetSectionBegin(&none));
  }
}

TEST(SectionList, ExhaustedOnlyOnceTheWriterStoppedAndTheTimesAreTaken) {
  CDvRecordingSectionList list;
  list.StartWriting();
  list.StartReading();
  EXPECT_FALSE(list.IsExhausted());  // empty, but the writer may still add
  list.AddSectionBegin(At(1));
  list.AddSectionEnd(At(2));
  list.StopWriting();
  CSDateTime time;
  ASSERT_TRUE(list.GetSectionBegin(&time));
  EXPECT_FALSE(list.IsExhausted());  // a time remains
  ASSERT_TRUE(list.GetSectionEnd(&time));
  EXPECT_TRUE(list.IsExhausted());
  EXPECT_TRUE(list.IsExhausted());
  list.StopReading();
  EXPECT_TRUE(list.Reset());
  EXPECT_TRUE(list.VerifyIdle());
}

TEST(SectionList, ASecondStartIsReportedAndTheWriterStaysActive) {
  vltest::AssertCounter asserts;
  CDvRecordingSectionList list;
  EXPECT_TRUE(list.StartWriting());
  // The second start still returns true; only the count of 1 shows that it was noticed.
  EXPECT_TRUE(list.StartWriting());
  EXPECT_EQ(asserts.count(), 1);
  EXPECT_FALSE(list.IsExhausted());
  // VerifyIdle names each thing that is not idle.
  list.StartReading();
  list.AddSectionBegin(At(1));
  // The result is true although the writer and reader are started and one time is left; only the
  // count tells, going from 1 to 4.
  EXPECT_TRUE(list.VerifyIdle());
  EXPECT_EQ(asserts.count(), 4);
}

}  // namespace
