#include "mathkit/kvcomplex.h"

#include <gtest/gtest.h>

namespace {

// The type is Commons' design under Mathkit's name; one check that the shared implementation is compiled in.
TEST(KvComplexTest, SharesTheComplexDesign) {
  CKvComplex a(1, 2), b(3, 4);
  CKvComplex p = a * b;
  EXPECT_FLOAT_EQ(p.Real(), -5);
  EXPECT_FLOAT_EQ(p.Imag(), 10);
  CKvComplex q = CKvComplex(1, 1) / CKvComplex(0, 2);
  EXPECT_FLOAT_EQ(q.Real(), 0.5f);
  EXPECT_FLOAT_EQ(q.Imag(), -0.5f);
  EXPECT_FLOAT_EQ(Coherence(CKvComplex(1, 0), CKvComplex(0, 1)), 1.0f);
}

}  // namespace
