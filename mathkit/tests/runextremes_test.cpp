#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace runextremes_test {

// The one-by-one loop's extremes of a run, the one found first written first.
void LoopPair(const float* x, size_t n, float* out) {
  float low = x[0], high = x[0];
  size_t lowAt = 0, highAt = 0;
  for (size_t i = 1; i < n; ++i) {
    if (x[i] < low) low = x[i], lowAt = i;
    if (x[i] > high) high = x[i], highAt = i;
  }
  out[0] = lowAt < highAt ? low : high;
  out[1] = lowAt < highAt ? high : low;
}

enum class Kind { Repeats, SignedZeros, Flat, NanInside, NanFirst, ExtremesAtEnds, Ramp };

// The samples of a run of n of the kind.
void Fill(Kind kind, std::mt19937& random, float* x, size_t n) {
  std::uniform_int_distribution<int> small(-3, 3);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(small(random));
  switch (kind) {
    case Kind::Repeats: break;
    case Kind::SignedZeros:
      for (size_t i = 0; i < n; ++i) x[i] = x[i] > 0 ? 0.0f : (x[i] < 0 ? -0.0f : x[i]);
      break;
    case Kind::Flat:
      for (size_t i = 0; i < n; ++i) x[i] = 2.5f;
      break;
    case Kind::NanInside: x[n / 2] = std::nanf(""); break;
    case Kind::NanFirst: x[0] = std::nanf(""); break;
    case Kind::ExtremesAtEnds:
      // The lowest last, the highest first, or the other way round; the run's middle holds them too.
      x[0] = small(random) > 0 ? 9.0f : -9.0f;
      x[n - 1] = -x[0];
      if (n > 2) x[n / 2] = x[n - 1];
      break;
    case Kind::Ramp: {
      const bool up = small(random) > 0;
      for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(up ? i : n - i);
      break;
    }
  }
}

// Runs of every length from 1 to beyond two masks' 64 samples, each alone and among runs of random lengths
// (runs of one among them), with every kernel (SSE2, AVX2, AVX-512 where the processor has them), against the loop run by run, bit for bit. The samples after
// the last run are lower and higher than any in it, so a read beyond a run shows.
TEST(ExtremesOfRuns, FindsTheLoopsExtremesOfEveryRun) {
  const Kind kinds[] = {Kind::Repeats, Kind::SignedZeros, Kind::Flat,  Kind::NanInside,
                        Kind::NanFirst, Kind::ExtremesAtEnds, Kind::Ramp};
  std::mt19937 random(23);
  std::uniform_int_distribution<int> lengths(1, 30);
  const char* const names[] = {"SSE2", "AVX2", "AVX-512"};
  for (int kernel = 0; kernel < 3; ++kernel) {
    mathkit_simd::AllowAvx2(kernel > 0);
    mathkit_simd::AllowAvx512(kernel > 1);
    for (Kind kind : kinds) {
      for (size_t n = 1; n <= 140; ++n) {
        SCOPED_TRACE(testing::Message() << names[kernel] << " kind " << static_cast<int>(kind) << " n " << n);
        // The run of n between runs of random lengths, at an offset of its own in the samples.
        std::vector<unsigned> bounds{static_cast<unsigned>(n % 5)};
        for (int r = 0; r < 3; ++r) bounds.push_back(bounds.back() + static_cast<unsigned>(lengths(random)));
        bounds.push_back(bounds.back() + static_cast<unsigned>(n));
        bounds.push_back(bounds.back() + 1);
        bounds.push_back(bounds.back() + static_cast<unsigned>(lengths(random)));
        const size_t runs = bounds.size() - 1;
        std::vector<float> x(bounds.back() + 16, 0.0f);
        for (size_t r = 0; r < runs; ++r) Fill(kind, random, x.data() + bounds[r], bounds[r + 1] - bounds[r]);
        for (size_t i = bounds.back(); i < x.size(); ++i) x[i] = i % 2 ? -1000.0f : 1000.0f;
        std::vector<float> out(2 * runs + 1, 77.0f), expected(2 * runs);
        for (size_t r = 0; r < runs; ++r) LoopPair(x.data() + bounds[r], bounds[r + 1] - bounds[r], expected.data() + 2 * r);
        ExtremesOfRuns(x.data(), bounds.data(), runs, out.data());
        for (size_t i = 0; i < expected.size(); ++i)
          ASSERT_EQ(std::bit_cast<unsigned>(out[i]), std::bit_cast<unsigned>(expected[i])) << "output " << i;
        EXPECT_EQ(out[2 * runs], 77.0f);
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

}  // namespace runextremes_test
