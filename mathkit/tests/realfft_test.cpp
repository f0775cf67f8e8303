// The real transforms that Mathkit computes itself, through the toolbox's operations: at each length it
// takes (64 to 32,768) and at the one below, with every vector kernel, the spectrum is the DFT's, and every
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

// X[k] = sum x[j] e^(-2 pi i jk / n) for the bins asked for, in double precision.
std::vector<std::complex<double>> Dft(const std::vector<float>& x, const std::vector<size_t>& bins) {
  const size_t n = x.size();
  std::vector<std::complex<double>> roots(n);
  for (size_t j = 0; j < n; ++j) roots[j] = std::polar(1.0, -2 * kRealFftTestPi * static_cast<double>(j) / n);
  std::vector<std::complex<double>> result(bins.size());
  for (size_t b = 0; b < bins.size(); ++b) {
    // The root of j k, with j k taken modulo n step by step (k <= n / 2).
    size_t at = 0;
    for (size_t j = 0; j < n; ++j) {
      result[b] += static_cast<double>(x[j]) * roots[at];
      at += bins[b];
      if (at >= n) at -= n;
    }
  }
  return result;
}

// Every bin of the shorter lengths; of the longer ones the first and last few and some between at random.
std::vector<size_t> BinsToCheck(size_t n, std::mt19937& random) {
  std::vector<size_t> bins;
  if (n <= 1024) {
    for (size_t k = 0; k <= n / 2; ++k) bins.push_back(k);
    return bins;
  }
  bins = {0, 1, 2, 3, n / 4, n / 2 - 2, n / 2 - 1, n / 2};
  std::uniform_int_distribution<size_t> any(0, n / 2);
  for (int i = 0; i < 24; ++i) bins.push_back(any(random));
  return bins;
}

// The kernels by number: 0 SSE2, 1 AVX2, 2 AVX-512 (where the processor lacks one, the next narrower runs).
void UseKernel(int kernel) {
  mathkit_simd::AllowAvx2(kernel > 0);
  mathkit_simd::AllowAvx512(kernel > 1);
}

TEST(OwnRealFftTest, EveryLengthAndKernelGivesTheDft) {
  for (unsigned int n = 32; n <= 32768; n *= 2) {
    std::mt19937 random(n);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> samples(n);
    for (float& v : samples) v = uniform(random);
    const std::vector<size_t> bins = BinsToCheck(n, random);
    const std::vector<std::complex<double>> expected = Dft(samples, bins);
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
      for (size_t b = 0; b < bins.size(); ++b) {
        const size_t k = bins[b];
        if (k == 0 || k == n / 2) {
          ASSERT_NEAR(a[k == 0 ? 0 : 1], expected[b].real(), tolerance) << "bin " << k;
          continue;
        }
        ASSERT_NEAR(a[2 * k], expected[b].real(), tolerance) << "bin " << k;
        ASSERT_NEAR(a[2 * k + 1], -expected[b].imag(), tolerance) << "bin " << k;
      }
      // The scaled form of the negative exponent, on an array at each offset from a vector's start.
      const unsigned int offset = static_cast<unsigned int>(kernel) + 2;
      std::vector<float> data(offset, 0.0f);
      data.insert(data.end(), samples.begin(), samples.end());
      const float scale = 0.5f;
      CFftToolbox::Fft(data.data() + offset, n, scale);
      const float* x = data.data() + offset;
      ASSERT_EQ(x[1], 0.0f);
      for (size_t b = 0; b < bins.size(); ++b) {
        const size_t k = bins[b];
        if (k == n / 2) continue;  // not in this form
        ASSERT_NEAR(x[2 * k], scale * expected[b].real(), tolerance) << "bin " << k;
        if (k > 0) {
          ASSERT_NEAR(x[2 * k + 1], scale * expected[b].imag(), tolerance) << "bin " << k;
        }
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
