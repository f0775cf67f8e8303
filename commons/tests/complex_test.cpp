/*
 * Checks the complex number type on float parts: phases, roots and powers, arithmetic with complex
 * and real operands, and the coherence and cross phase of two values. Results subject to rounding
 * are compared within a tolerance, products of small whole numbers exactly.
 */
#include "commons/complex/ccomplex.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(const CComplex& c, float re, float im, float tolerance = 1e-6f) {
  EXPECT_NEAR(c.Real(), re, tolerance);
  EXPECT_NEAR(c.Imag(), im, tolerance);
}

TEST(ComplexTest, Phases) {
  struct Case {
    // The negative real axis gives +180, not -180, and zero has phase 0 by convention.
    float re, im, degrees;
  } cases[] = {{1, 0, 0}, {-1, 0, 180}, {0, 2, 90}, {0, -2, -90}, {0, 0, 0}, {1, 1, 45}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CComplex(c.re, c.im).PhaseDeg(), c.degrees) << c.re << "," << c.im;
  EXPECT_FLOAT_EQ(CComplex(-1, 0).PhaseRad(), 3.1415927f);
}

TEST(ComplexTest, SquareRootAndPower) {
  ExpectNear(CComplex(-4, 0).Sqrt(), 0, 2);
  // The root with the non-negative real part is taken, so a value just below the negative real
  // axis gets a negative imaginary part, while -4 itself gives +2i.
  ExpectNear(CComplex(-4, -1).Sqrt(), 0.2480984f, -2.0153295f, 1e-5f);
  ExpectNear(CComplex(3, 4).Sqrt(), 2, 1);
  ExpectNear(CComplex(0, 0).Sqrt(), 0, 0);
  ExpectNear(CComplex(4, 0).Pow(0.5f), 2, 0);
  EXPECT_TRUE(CComplex(0, 0).Pow(0) == CComplex(1, 0));
  EXPECT_TRUE(CComplex(7, -3).Pow(0) == CComplex(1, 0));
  ExpectNear(CComplex(0, 1).Pow(2), -1, 0);
}

TEST(ComplexTest, Arithmetic) {
  CComplex a(1, 2), b(3, 4);
  EXPECT_TRUE(a * b == CComplex(-5, 10));
  CComplex c = a;
  c *= b;
  EXPECT_TRUE(c == CComplex(-5, 10));
  EXPECT_EQ(CComplex(1, 2) != CComplex(1, 3), 1);
  EXPECT_EQ(CComplex(1, 2) == CComplex(1, 3), 0);
  ExpectNear(CComplex(1, 1) / CComplex(0, 2), 0.5f, -0.5f);  // the second division case
  ExpectNear(CComplex(-5, 10) / b, 1, 2);                     // the first
  ExpectNear(2.0f / CComplex(0, 2), 0, -1);
  ExpectNear(2.0f / CComplex(2, 0), 1, 0);
  ExpectNear(3.0f - CComplex(1, 2), 2, -2);
  ExpectNear(CComplex(1, 2) + 1.0f, 2, 2);
  EXPECT_EQ(CComplex(2, 0) == 2.0f, 1);
  EXPECT_EQ(CComplex(2, 1) == 2.0f, 0);
  EXPECT_FLOAT_EQ(CComplex(3, 4).Abs(), 5);
  EXPECT_FLOAT_EQ(CComplex(3, 4).Power(), 25);
}

TEST(ComplexTest, CoherenceAndCrossPhase) {
  // Two single nonzero values are fully coherent, hence the 1 below. A zero operand would lead to
  // 0 / 0 and gives 0 instead.
  EXPECT_EQ(Coherence(CComplex(0, 0), CComplex(1, 1)), 0.0f);
  EXPECT_NEAR(Coherence(CComplex(1, 1), CComplex(2, -3)), 1.0f, 1e-6f);
  float coherence = -1, phase = -1;
  // The phase is the second operand's minus the first's: 90 - 0 = 90. The swapped operands at the
  // end give -90.
  CoherenceAndPhaseDeg(CComplex(1, 0), CComplex(0, 1), &coherence, &phase);
  EXPECT_FLOAT_EQ(coherence, 1);
  EXPECT_FLOAT_EQ(phase, 90);
  CoherenceAndPhaseRad(CComplex(1, 0), CComplex(0, 0), &coherence, &phase);
  EXPECT_EQ(coherence, 0);
  EXPECT_EQ(phase, 0);
  EXPECT_FLOAT_EQ(CrossPhaseDeg(CComplex(0, 1), CComplex(1, 0)), -90);
}

}  // namespace
