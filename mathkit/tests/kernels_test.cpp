#include "mathkit/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mathkit/simd.h"

namespace {

// The one-by-one loop the kernel replaces.
std::vector<float> Reference(const std::vector<float>& h, int n, const float* x, size_t count) {
  std::vector<float> y(count);
  for (size_t t = 0; t < count; ++t) {
    const ptrdiff_t i = static_cast<ptrdiff_t>(t);
    float sum = h[0] * x[i];
    for (int j = 1; j <= n; ++j) sum += h[static_cast<size_t>(j)] * (x[i - j] + x[i + j]);
    y[t] = sum;
  }
  return y;
}

}  // namespace

// Every length of filter and block, with the block's edges at odd places of the input: the SSE2 kernel
// gives the loop's values bit for bit, the AVX2 kernel (fused multiply-adds) within rounding. Values
// outside the block's reach are poisoned, so a read beyond x[-n] .. x[count - 1 + n] shows.
TEST(SymmetricFir, EqualsTheOneByOneLoop) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-100, 100);
  for (bool avx2 : {false, true}) {
    mathkit_simd::AllowAvx2(avx2);
    for (int n : {0, 1, 2, 7, 31, 63}) {
      std::vector<float> h(static_cast<size_t>(n) + 1);
      for (float& value : h) value = uniform(random) / 100.0f;
      for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{8}, size_t{31}, size_t{32}, size_t{33},
                           size_t{100}, size_t{1027}}) {
        SCOPED_TRACE(testing::Message() << (avx2 ? "AVX2" : "SSE2") << " n " << n << " count " << count);
        const size_t guard = 64;
        std::vector<float> input(guard + count + 2 * static_cast<size_t>(n) + guard, std::nanf(""));
        for (size_t i = guard; i < guard + count + 2 * static_cast<size_t>(n); ++i) input[i] = uniform(random);
        const float* x = input.data() + guard + n;
        const std::vector<float> expected = Reference(h, n, x, count);
        std::vector<float> y(count + 1, -7.0f);
        SymmetricFir(h.data(), n, x, y.data(), count);
        EXPECT_EQ(y[count], -7.0f) << "wrote past the block";
        for (size_t t = 0; t < count; ++t) {
          if (avx2)
            ASSERT_NEAR(y[t], expected[t], 1e-4f * (1.0f + std::fabs(expected[t]))) << "t " << t;
          else
            ASSERT_EQ(y[t], expected[t]) << "t " << t;
        }
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
}

// Every 16-bit value, with gains and offsets of real calibrations and of extreme ones, and block lengths
// that leave every tail length: every kernel (SSE2, AVX2 and, where the processor has it, AVX-512) gives
// the scalar expression's values bit for bit.
TEST(ScaleSamples, EqualsTheScalarExpression) {
  std::vector<short> in;
  for (int v = -32768; v <= 32767; ++v) in.push_back(static_cast<short>(v));
  struct Case {
    double offset, gain, base;
  };
  // The fourth gives one sample (9002) whose value a fused multiply-add would round to the neighbouring float.
  const Case cases[] = {{-32768, 0.1 / 65535.0, -0.05},
                        {0, 1.0, 0.0},
                        {-2048, 3.3e-7, 1e-3},
                        {-32768, -0.00034881480514318685, 0.014818152743755586},
                        {100, -1e30, 7.5}};
  const char* kernels[] = {"SSE2", "AVX2", "AVX-512"};
  for (int kernel = 0; kernel < 3; ++kernel) {
    mathkit_simd::AllowAvx2(kernel > 0);
    mathkit_simd::AllowAvx512(kernel > 1);
    for (const Case& c : cases) {
      for (size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{9}, size_t{17}, size_t{31}, in.size()}) {
        SCOPED_TRACE(testing::Message() << kernels[kernel] << " gain " << c.gain << " count " << count);
        std::vector<float> out(count + 1, -1.0f);
        ScaleSamples(in.data() + 3, out.data(), std::min(count, in.size() - 3), c.offset, c.gain, c.base);
        for (size_t i = 0; i < std::min(count, in.size() - 3); ++i) {
          const float expected = static_cast<float>((static_cast<double>(in[i + 3]) - c.offset) * c.gain + c.base);
          ASSERT_EQ(out[i], expected) << "sample " << in[i + 3];
        }
        EXPECT_EQ(out[std::min(count, in.size() - 3)], -1.0f) << "wrote past the block";
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

// The 16-bit values from the smallest on, as many as a record holds (65,535 samples in all), cut into runs of lengths that
// leave every tail (empty runs too), each run with its own gain and base (real calibrations' and extreme
// ones), for offsets at both ends of the range: every kernel gives the scalar expression's values bit for
// bit, and writes nothing before the first run or after the last.
TEST(ScaleSampleRuns, EqualsTheScalarExpressionPerRun) {
  std::vector<short> in(5, 0);
  for (int v = -32768; in.size() < 65535; ++v) in.push_back(static_cast<short>(v));
  const size_t lengths[] = {64, 0, 1, 15, 16, 17, 250, 31, 33, 7, 1000};
  std::vector<unsigned short> start = {5};
  while (start.back() < in.size()) {
    const size_t length = lengths[(start.size() - 1) % std::size(lengths)];
    start.push_back(static_cast<unsigned short>(std::min(in.size(), start.back() + length)));
  }
  const size_t runs = start.size() - 1;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> gains(runs), bases(runs);
  for (size_t c = 0; c < runs; ++c) {
    switch (c % 4) {
      case 0:  // a calibration of 0.1 V over the counts, as the recordings have it
        gains[c] = static_cast<float>(0.1 / 65535.0);
        bases[c] = -0.05f;
        break;
      case 1:
        gains[c] = uniform(random) * 1e-3f;
        bases[c] = uniform(random) * 0.05f;
        break;
      case 2:
        gains[c] = uniform(random) * 1e30f;
        bases[c] = uniform(random) * 1e-30f;
        break;
      default:
        gains[c] = uniform(random);
        bases[c] = uniform(random) * 1e4f;
        break;
    }
  }
  const char* kernels[] = {"SSE2", "AVX2", "AVX-512"};
  for (int kernel = 0; kernel < 3; ++kernel) {
    mathkit_simd::AllowAvx2(kernel > 0);
    mathkit_simd::AllowAvx512(kernel > 1);
    for (short offset : {short{-32768}, short{0}, short{-2048}, short{32767}}) {
      SCOPED_TRACE(testing::Message() << kernels[kernel] << " offset " << offset);
      std::vector<float> out(in.size() + 1, -1.0f);
      ScaleSampleRuns(in.data(), out.data(), start.data(), runs, offset, gains.data(), bases.data());
      for (size_t c = 0; c < runs; ++c) {
        for (size_t i = start[c]; i < start[c + 1]; ++i) {
          const float expected = static_cast<float>((static_cast<double>(in[i]) - offset) * gains[c] + bases[c]);
          ASSERT_EQ(out[i], expected) << "run " << c << " sample " << in[i];
        }
      }
      EXPECT_EQ(out[start[0] - 1], -1.0f) << "wrote before the first run";
      EXPECT_EQ(out[in.size()], -1.0f) << "wrote past the last run";
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

// Each operator on both kernels, out of place and in place (v = l), over lengths that leave every tail:
// the values of the one-by-one loop bit for bit, infinities and NaNs of divisions by zero included, and
// nothing written past the block.
TEST(CombineBlocks, EqualsTheOneByOneLoop) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  const size_t longest = 61;
  std::vector<float> l(longest), r(longest);
  for (size_t i = 0; i < longest; ++i) {
    l[i] = noise(random);
    r[i] = i % 11 == 3 ? 0.0f : noise(random);
  }
  const char ops[] = {'+', '-', '*', '/'};
  for (bool avx2 : {false, true}) {
    mathkit_simd::AllowAvx2(avx2);
    for (char op : ops) {
      for (bool inPlace : {false, true}) {
        for (size_t count : {size_t{0}, size_t{3}, size_t{8}, size_t{13}, longest}) {
          SCOPED_TRACE(testing::Message() << (avx2 ? "AVX2" : "SSE2") << " op " << op << " in place " << inPlace
                                          << " count " << count);
          std::vector<float> v = inPlace ? l : std::vector<float>(longest, -1.0f);
          v.push_back(-2.0f);
          CombineBlocks(op, v.data(), inPlace ? v.data() : l.data(), r.data(), count);
          for (size_t i = 0; i < count; ++i) {
            float expected = op == '+' ? l[i] + r[i] : op == '-' ? l[i] - r[i] : op == '*' ? l[i] * r[i] : l[i] / r[i];
            ASSERT_EQ(0, std::memcmp(&v[i], &expected, sizeof(float))) << "value " << i;
          }
          for (size_t i = count; i < longest; ++i) ASSERT_EQ(v[i], inPlace ? l[i] : -1.0f) << "value " << i;
          EXPECT_EQ(v[longest], -2.0f);
        }
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
}

// A chain of steps on every kernel (SSE2, AVX2, AVX-512), in place and out of place, over lengths that
// leave every kind of tail: step by step with CombineBlocks bit for bit, divisions by zero included, and
// nothing written past the block; no step copies the first operand.
TEST(CombineChain, EqualsCombineBlocksStepByStep) {
  std::mt19937 random(11);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  const size_t longest = 203;
  const size_t steps = 9;
  std::vector<std::vector<float>> operands(steps, std::vector<float>(longest));
  for (size_t s = 0; s < steps; ++s)
    for (size_t i = 0; i < longest; ++i) operands[s][i] = (i + s) % 13 == 5 ? 0.0f : noise(random);
  std::vector<float> first(longest);
  for (float& x : first) x = noise(random);
  const char ops[steps] = {'+', '/', '-', '*', '+', '/', '*', '-', '+'};
  std::vector<const float*> pointers;
  for (const auto& operand : operands) pointers.push_back(operand.data());
  const std::pair<bool, bool> kernels[] = {{false, false}, {true, false}, {true, true}};
  for (auto [avx2, avx512] : kernels) {
    for (size_t n : {size_t{0}, size_t{1}, steps}) {
      for (bool inPlace : {false, true}) {
        for (size_t count : {size_t{0}, size_t{5}, size_t{16}, size_t{64}, size_t{77}, longest}) {
          SCOPED_TRACE(testing::Message() << "AVX2 " << avx2 << " AVX-512 " << avx512 << " steps " << n
                                          << " in place " << inPlace << " count " << count);
          mathkit_simd::AllowAvx2(true);
          std::vector<float> expected = first;
          for (size_t s = 0; s < n; ++s)
            CombineBlocks(ops[s], expected.data(), expected.data(), operands[s].data(), longest);
          mathkit_simd::AllowAvx2(avx2);
          mathkit_simd::AllowAvx512(avx512);
          std::vector<float> v = inPlace ? first : std::vector<float>(longest, -1.0f);
          v.push_back(-2.0f);
          // From index 2 on, addressed through the arrays' starts.
          const size_t at = std::min<size_t>(2, count);
          CombineChain(v.data(), inPlace ? v.data() : first.data(), ops, pointers.data(), n,
                       static_cast<ptrdiff_t>(at), count - at);
          ASSERT_EQ(0, std::memcmp(v.data() + at, expected.data() + at, (count - at) * sizeof(float)));
          for (size_t i = 0; i < at; ++i) ASSERT_EQ(v[i], inPlace ? first[i] : -1.0f) << "value " << i;
          for (size_t i = count; i < longest; ++i) ASSERT_EQ(v[i], inPlace ? first[i] : -1.0f) << "value " << i;
          EXPECT_EQ(v[longest], -2.0f);
        }
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

// The extremes of runs of every length up to five vectors, as the one-by-one loop finds them, with both
// kernels: runs whose extremes repeat, hold 0 and -0, pass NaNs, or start with a NaN. Samples after the run
// are lower and higher still, so a read beyond it shows.
TEST(LowestAndHighest, FindsTheOneByOneLoopsExtremes) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> small(-3, 3);
  const float nan = std::nanf("");
  for (bool avx2 : {false, true}) {
    mathkit_simd::AllowAvx2(avx2);
    for (int kind = 0; kind < 4; ++kind) {
      for (size_t n = 1; n <= 40; ++n) {
        SCOPED_TRACE(testing::Message() << (avx2 ? "AVX2" : "SSE2") << " kind " << kind << " n " << n);
        std::vector<float> x(n + 1);
        for (float& v : x) v = static_cast<float>(small(random));
        if (kind == 1)
          for (float& v : x) v = v == 0 ? (small(random) > 0 ? -0.0f : 0.0f) : v;
        if (kind == 2) x[n / 2] = nan;
        if (kind == 3) x[0] = nan;
        x[n] = small(random) > 0 ? -100.0f : 100.0f;
        float low = x[0], high = x[0];
        size_t lowAt = 0, highAt = 0;
        for (size_t i = 1; i < n; ++i) {
          if (x[i] < low) low = x[i], lowAt = i;
          if (x[i] > high) high = x[i], highAt = i;
        }
        float l = 7.0f, h = 7.0f;
        size_t la = 99, ha = 99;
        LowestAndHighest(x.data(), n, l, la, h, ha);
        EXPECT_EQ(la, lowAt);
        EXPECT_EQ(ha, highAt);
        EXPECT_EQ(std::bit_cast<unsigned>(l), std::bit_cast<unsigned>(low));
        EXPECT_EQ(std::bit_cast<unsigned>(h), std::bit_cast<unsigned>(high));
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
}
