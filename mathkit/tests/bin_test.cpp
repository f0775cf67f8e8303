/*
 * Checks a bin's range test, its limits and its counter. The fixture swaps in an assertion hook
 * that records line numbers and puts the previous hook back after each test. The list is global
 * because the hook takes no context argument, so it has to be emptied before each count.
 */
#include "mathkit/bin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/assertion.h"

namespace {

std::vector<LONG> g_assertLines;
int RecordAssertion(const char*, LONG line, BOOL) {
  g_assertLines.push_back(line);
  return 0;
}

class BinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_assertLines.clear();
    m_previous = KvtSetAssertHook(RecordAssertion);
  }
  void TearDown() override { KvtSetAssertHook(m_previous); }

 private:
  KvtAssertHook m_previous = nullptr;
};

TEST_F(BinTest, LimitsAreClosedAndCheckedOnlyBySetLimits) {
  struct Case {
    float low, high;
    bool viaSetLimits;
    std::vector<float> inside, outside;
    bool asserts;
  };
  // Reversed or NaN limits are stored as given but contain nothing. SetLimits reports them once,
  // while the constructor takes 5..1 silently.
  const std::vector<Case> cases = {
      {0, 1, false, {0.0f, 0.5f, 1.0f}, {1.0001f, -0.0001f, NAN}, false},
      {2, 2, true, {2.0f}, {1.9999f, 2.0001f}, false},
      {3, 1, true, {}, {1.0f, 2.0f, 3.0f}, true},
      {5, 1, false, {}, {1.0f, 3.0f, 5.0f}, false},
      {0, NAN, true, {}, {0.0f, 1.0f}, true},
  };
  for (const Case& c : cases) {
    g_assertLines.clear();
    CBin bin;
    // The 0..1 row falls through both branches, so it tests the default-constructed bin.
    if (c.viaSetLimits)
      bin.SetLimits(c.low, c.high);
    else if (c.low != 0 || c.high != 1)
      bin = CBin(c.low, c.high);
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    for (float v : c.inside) EXPECT_EQ(bin.Inside(v), 1) << v;
    for (float v : c.outside) EXPECT_EQ(bin.Inside(v), 0) << v;
    EXPECT_EQ(g_assertLines.size(), c.asserts ? 1u : 0u);
    EXPECT_EQ(bin.GetInterval().GetLower().x, c.low);
    // The upper point's y is 1 once limits were given: 2..2 expects 1, the default 0..1 expects 0.
    EXPECT_EQ(bin.GetInterval().GetUpper().y, c.viaSetLimits || c.low != 0 || c.high != 1 ? 1.0f : 0.0f);
  }
}

TEST_F(BinTest, AdjacentBinsShareTheirLimit) {
  CBin left(0, 1), right(1, 2);
  CDigi_Pt<float, float> p;
  p.x = 1.0f;
  EXPECT_EQ(left.Inside(p), 1);
  EXPECT_EQ(right.Inside(p), 1);
}

TEST_F(BinTest, CountIsUnsignedAndNeverNegative) {
  CBin bin;
  bin.SetCount(-5);
  EXPECT_EQ(bin.GetCount(), 0);
  bin.SetCount(7);
  ++bin;
  // Postfix returns the bin itself, not a copy of the old value: 7 becomes 8, then 9.
  CBin& same = bin++;
  EXPECT_EQ(&same, &bin);
  EXPECT_EQ(bin.GetCount(), 9);
  CBin copy(bin);
  EXPECT_EQ(copy.GetCount(), 9);
  bin.Reset();
  EXPECT_EQ(bin.GetCount(), 0);
  copy = bin;
  EXPECT_EQ(copy.GetCount(), 0);

  // The count is an unsigned 32-bit counter: it goes on past the largest int.
  bin.SetCount(0x7FFFFFFF);
  // 0x7FFFFFFF plus 3 is 0x80000002, negative as a signed 32-bit value, hence the cast below.
  for (int i = 0; i < 3; ++i) ++bin;
  EXPECT_EQ(static_cast<DWORD>(bin.GetCount()), 0x80000002u);
}

}  // namespace
