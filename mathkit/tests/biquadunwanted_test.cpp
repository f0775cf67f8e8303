// Chains whose inner outputs nobody wants (null): the outputs that are stored, and the states the next call
// goes on from, bit for bit as when every output is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "mathkit/biquad.h"
#include "mathkit/simd.h"
#include "biquaddesign.h"

namespace biquadunwanted {

using biquadtest::Design;

// The display's three filters (one pipeline), and two of 20 sections together (more than one pipeline
// holds, so filter by filter); each chain over one signal and over several at once (up to sixteen, the most
// the kernels take), calls of odd lengths leaving tails after the last whole block, on every kernel.
TEST(BiquadUnwantedTest, NullOutputsLeaveTheStoredOnesAndTheStatesAsTheyWere) {
  const std::vector<Design> display = biquadtest::DisplayChain();
  const std::vector<Design> twenty = {{CBiquad::BandPass, 10, 1024, 8, 12}, {CBiquad::BandPass, 10, 1024, 6, 14}};
  struct Case {
    const std::vector<Design>* designs;
    int lanes;
    std::vector<bool> wanted;  // per filter
  };
  const Case cases[] = {
      {&display, 1, {false, false, true}}, {&display, 8, {false, false, true}}, {&display, 5, {true, false, false}},
      {&display, 16, {false, false, true}}, {&display, 13, {true, false, true}},
      {&twenty, 1, {false, true}},          {&twenty, 3, {false, true}},
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-100, 100);
  const size_t length = 1500;
  std::vector<std::vector<float>> x(CBiquad::kMostLanes, std::vector<float>(length));
  for (std::vector<float>& signal : x)
    for (float& v : signal) v = 20 + uniform(random);
  const size_t pieces[] = {64, 3, 333, 8, 13, 64, 1};
  for (const auto& [avx2, avx512] : biquadtest::kKernels) {
    mathkit_simd::AllowAvx2(avx2);
    mathkit_simd::AllowAvx512(avx512);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.designs->size()) + " filters, " + std::to_string(c.lanes) + " signals" +
                   (avx512 ? " AVX-512" : avx2 ? " AVX2" : " SSE2"));
      const size_t count = c.designs->size();
      std::vector<CBiquad> all, some;
      for (int l = 0; l < c.lanes; ++l)
        for (const Design& d : *c.designs) all.emplace_back(d.kind, d.order, d.fs, d.f1, d.f2);
      for (CBiquad& filter : all) filter.Init(10);
      some = all;
      const size_t outputs = static_cast<size_t>(c.lanes) * count;
      std::vector<std::vector<float>> expected(outputs, std::vector<float>(length));
      std::vector<std::vector<float>> actual(outputs, std::vector<float>(length, -1.0f));
      for (size_t at = 0, p = 0; at < length; ++p) {
        const size_t n = std::min(pieces[p % std::size(pieces)], length - at);
        std::vector<CBiquad*> allFilters, someFilters;
        std::vector<float*> allOutputs, someOutputs;
        std::vector<const float*> inputs;
        for (size_t k = 0; k < outputs; ++k) {
          allFilters.push_back(&all[k]);
          someFilters.push_back(&some[k]);
          allOutputs.push_back(expected[k].data() + at);
          someOutputs.push_back(c.wanted[k % count] ? actual[k].data() + at : nullptr);
        }
        for (int l = 0; l < c.lanes; ++l) inputs.push_back(x[static_cast<size_t>(l)].data() + at);
        if (c.lanes == 1) {
          CBiquad::FilterBlockChain(allFilters.data(), static_cast<int>(count), inputs[0], allOutputs.data(), n);
          CBiquad::FilterBlockChain(someFilters.data(), static_cast<int>(count), inputs[0], someOutputs.data(), n);
        } else {
          CBiquad::FilterBlockChains(allFilters.data(), static_cast<int>(count), c.lanes, inputs.data(),
                                     allOutputs.data(), n);
          CBiquad::FilterBlockChains(someFilters.data(), static_cast<int>(count), c.lanes, inputs.data(),
                                     someOutputs.data(), n);
        }
        at += n;
      }
      for (size_t k = 0; k < outputs; ++k) {
        const bool wanted = c.wanted[k % count];
        for (size_t i = 0; i < length; ++i)
          ASSERT_EQ(std::bit_cast<unsigned>(actual[k][i]), std::bit_cast<unsigned>(wanted ? expected[k][i] : -1.0f))
              << "signal " << k / count << ", filter " << k % count << ", sample " << i;
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

}  // namespace biquadunwanted
