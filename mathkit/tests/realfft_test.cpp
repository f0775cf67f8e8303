// The short real transforms that Mathkit computes itself, through the toolbox's operations: at each length
// it takes and at the lengths on either side, with every vector kernel, the spectrum is the DFT's, and every
// kernel gives the same floats.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "mathkit/ffttoolbox.h"
#include "mathkit/simd.h"

namespace {

const double kRealFftTestPi = 3.14159265358979323846;

// X[k] = sum x[j] e^(-2 pi i jk / n) for k = 0 .. n / 2, in double precision.
std::vector<std::complex<double>> Dft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> roots(n);
  for (size_t j = 0; j < n; ++j) roots[j] = std::polar(1.0, -2 * kRealFftTestPi * static_cast<double>(j) / n);
  std::vector<std::complex<double>> result(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k)
    for (size_t j = 0; j < n; ++j) result[k] += static_cast<double>(x[j]) * roots[(j * k) % n];
  return result;
}

// The kernels by number: 0 SSE2, 1 AVX2, 2 AVX-512 (where the processor lacks one, the next narrower runs).
void UseKernel(int kernel) {
  mathkit_simd::AllowAvx2(kernel > 0);
  mathkit_simd::AllowAvx512(kernel > 1);
}

TEST(ShortRealFftTest, EveryLengthAndKernelGivesTheDft) {
  for (unsigned int n = 32; n <= 8192; n *= 2) {
    std::mt19937 random(n);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> samples(n);
    for (float& v : samples) v = uniform(random);
    const std::vector<std::complex<double>> expected = Dft(samples);
    const double tolerance = 2e-6 * std::sqrt(static_cast<double>(n)) * (1 + std::log2(static_cast<double>(n)));

    std::vector<float> packed[3], scaled[3];
    for (int kernel = 0; kernel < 3; ++kernel) {
      SCOPED_TRACE(testing::Message() << "length " << n << " kernel " << kernel);
      UseKernel(kernel);
      // The packed form of the positive exponent, on an array addressed from 1.
      packed[kernel].assign(1, 0.0f);
      packed[kernel].insert(packed[kernel].end(), samples.begin(), samples.end());
      CFftToolbox::RealFft(packed[kernel].data(), n, 1);
      const float* a = packed[kernel].data() + 1;
      ASSERT_NEAR(a[0], expected[0].real(), tolerance);
      ASSERT_NEAR(a[1], expected[n / 2].real(), tolerance);
      for (unsigned int k = 1; k < n / 2; ++k) {
        ASSERT_NEAR(a[2 * k], expected[k].real(), tolerance) << "bin " << k;
        ASSERT_NEAR(a[2 * k + 1], -expected[k].imag(), tolerance) << "bin " << k;
      }
      // The scaled form of the negative exponent, on an array at each offset from a vector's start.
      const unsigned int offset = static_cast<unsigned int>(kernel) + 2;
      std::vector<float> data(offset, 0.0f);
      data.insert(data.end(), samples.begin(), samples.end());
      const float scale = 0.5f;
      CFftToolbox::Fft(data.data() + offset, n, scale);
      const float* x = data.data() + offset;
      ASSERT_NEAR(x[0], scale * expected[0].real(), tolerance);
      ASSERT_EQ(x[1], 0.0f);
      for (unsigned int k = 1; k < n / 2; ++k) {
        ASSERT_NEAR(x[2 * k], scale * expected[k].real(), tolerance) << "bin " << k;
        ASSERT_NEAR(x[2 * k + 1], scale * expected[k].imag(), tolerance) << "bin " << k;
      }
      scaled[kernel].assign(x, x + n);
    }
    UseKernel(2);
    for (int kernel = 1; kernel < 3; ++kernel) {
      EXPECT_EQ(0, std::memcmp(packed[0].data(), packed[kernel].data(), sizeof(float) * (n + 1)))
          << "length " << n << " kernel " << kernel;
      EXPECT_EQ(0, std::memcmp(scaled[0].data(), scaled[kernel].data(), sizeof(float) * n))
          << "length " << n << " kernel " << kernel;
    }
  }
}

}  // namespace
