// CBiquad::FilterBlock: the cascade over blocks of samples with the processor's vector units.
//
// A section is a recursion and cannot be computed for several samples at once as it stands; over a block of
// B samples, though, it is linear in the block's inputs and in the two states it starts from:
//   w[t] = sum over j <= t of g[t - j] x[j] + p1[t] w[-1] + p2[t] w[-2]
//   y[t] = sum over j <= t of h[t - j] x[j] + q1[t] w[-1] + q2[t] w[-2]
// with g and h the impulse responses of the section's denominator and of the whole section, and p, q the
// responses to the states. Each is a vector of B lanes: a block costs 2 (B + 2) vector multiply-adds per
// section, and the only dependence from block to block is the two states, w[B - 1] and w[B - 2]. The
// results equal the sample-by-sample Filter's up to rounding.
//
// Sections whose states are inside Filter's rest bound at the start of a block take that block sample by
// sample with Filter's own arithmetic, so that a cascade at rest passes its input on exactly as Filter does
// and never drifts into denormal values. The samples after the last whole block go the same way.
//
// The vector width follows the processor: 8 lanes with AVX2 and FMA (with AVX-512 the same lanes in its larger
// register file), else 4 lanes with SSE2 (every x86-64 has it).
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "mathkit/biquad.h"
#include "mathkit/simd.h"

namespace {

const float kRestBound = 1e-15f;

bool AtRest(float w1, float w2) {
  return -kRestBound < w1 && w1 < kRestBound && -kRestBound < w2 && w2 < kRestBound;
}

// The coefficients of one section for blocks of B samples: a head of the section's own b1, b2, a1 and a2
// (which a chain of filters reads from here, beside the rest, instead of from each filter's arrays) filled
// up to a whole vector of eight, then for the internal values w and for the outputs y, B columns (the
// response to an impulse at sample j) and the responses to w[-1] and to w[-2]. Layout of the columns: w
// columns 0 .. B-1, w from w[-1], w from w[-2], then the same for y; B floats each.
const int kSectionHead = 8;
int SectionFloats(int lanes) { return kSectionHead + 2 * (lanes + 2) * lanes; }

void PrepareSection(float b1, float b2, float a1, float a2, int lanes, float* section) {
  section[0] = b1;
  section[1] = b2;
  section[2] = a1;
  section[3] = a2;
  float* out = section + kSectionHead;
  // Runs the section in double precision from a given start: an impulse at sample j, or a unit state.
  auto run = [&](int impulse, double w1, double w2, float* wOut, float* yOut) {
    for (int t = 0; t < lanes; ++t) {
      const double x = t == impulse ? 1.0 : 0.0;
      const double w0 = x - a1 * w1 - a2 * w2;
      yOut[t] = static_cast<float>(w0 + b1 * w1 + b2 * w2);
      wOut[t] = static_cast<float>(w0);
      w2 = w1;
      w1 = w0;
    }
  };
  float* w = out;
  float* y = out + (lanes + 2) * lanes;
  for (int j = 0; j < lanes; ++j) run(j, 0.0, 0.0, w + j * lanes, y + j * lanes);
  run(-1, 1.0, 0.0, w + lanes * lanes, y + lanes * lanes);
  run(-1, 0.0, 1.0, w + (lanes + 1) * lanes, y + (lanes + 1) * lanes);
}

struct Sections {
  int sections;
  const float* b1;
  const float* b2;
  const float* a1;
  const float* a2;
  float* s1;
  float* s2;
  float scale;
  const float* blockCoefs;
};

// Section k over count samples in place, exactly as CBiquad::Filter computes it. Kept out of line so that it
// is compiled like Filter, without fused multiply-adds.
__attribute__((noinline)) void ExactSection(const Sections& c, int k, float* v, int count) {
  float w1 = c.s1[k];
  float w2 = c.s2[k];
  for (int t = 0; t < count; ++t) {
    float x = v[t];
    float w0 = x;
    if (!AtRest(w1, w2)) {
      w0 = x - c.a1[k] * w1 - c.a2[k] * w2;
      x = w0 + c.b1[k] * w1 + c.b2[k] * w2;
    }
    w2 = w1;
    w1 = w0;
    v[t] = x;
  }
  c.s1[k] = w1;
  c.s2[k] = w2;
}

// The samples after the last whole block: every section, then the scale.
__attribute__((noinline)) void ExactTail(const Sections& c, const float* x, float* y, int count) {
  float v[16];
  while (count > 0) {
    const int m = count < 16 ? count : 16;
    std::memcpy(v, x, static_cast<size_t>(m) * sizeof(float));
    for (int k = 0; k < c.sections; ++k) ExactSection(c, k, v, m);
    for (int t = 0; t < m; ++t) y[t] = v[t] * c.scale;
    x += m;
    y += m;
    count -= m;
  }
}

// Lane J of v in every lane of out. With eight lanes the index is kept in a register, so that the broadcast
// takes one permutation by it, where the compiler would otherwise take two shuffles (across and within the
// halves) on the port that the block's other shuffles wait for.
template <int J, class Vec, size_t... I>
__attribute__((always_inline)) inline void BroadcastLane(const Vec& v, Vec& out, std::index_sequence<I...>) {
#ifndef __clang__
  if constexpr (sizeof(Vec) == 32) {
    typedef int Index __attribute__((vector_size(32)));
    Index lane = {(static_cast<void>(I), J)...};
    asm("" : "+x"(lane));
    out = __builtin_shuffle(v, lane);
    return;
  }
#endif
  out = __builtin_shufflevector(v, v, (static_cast<void>(I), J)...);
}

// Input lane J's part of a block's sums (see SectionBlock).
template <int B, int J, class Vec>
__attribute__((always_inline)) inline void AddLane(const float* coefs, const Vec& v, Vec* w, Vec* yv) {
  const auto* col = reinterpret_cast<const typename mathkit_simd::Lanes<B>::Loose*>(coefs);
  Vec x;
  BroadcastLane<J>(v, x, std::make_index_sequence<B>());
  if constexpr (J < 4) {
    w[J] = col[J] * x;
    yv[J] = col[B + 2 + J] * x;
  } else {
    w[J % 4] += col[J] * x;
    yv[J % 4] += col[B + 2 + J] * x;
  }
}

template <int B, class Vec, size_t... J>
__attribute__((always_inline)) inline void AddLanes(const float* coefs, const Vec& v, Vec* w, Vec* yv,
                                                    std::index_sequence<J...>) {
  (AddLane<B, static_cast<int>(J)>(coefs, v, w, yv), ...);
}

// Section k on one block: in to out. The section takes its input's lanes from a register: read one by one
// from memory right after the section before stored the block there whole, they would wait for that
// store (a wide store is not forwarded to narrower loads at every offset), and that wait lies on the path
// from section to section.
template <int B>
__attribute__((always_inline)) inline void SectionBlock(const Sections& c, int k, const float* coefs,
                                                        const typename mathkit_simd::Lanes<B>::Type& in,
                                                        typename mathkit_simd::Lanes<B>::Type& out) {
  typedef typename mathkit_simd::Lanes<B>::Type Vec;
  typedef typename mathkit_simd::Lanes<B>::Loose Loose;
  if (AtRest(c.s1[k], c.s2[k])) {
    alignas(64) float v[B];
    std::memcpy(v, &in, sizeof v);
    ExactSection(c, k, v, B);
    std::memcpy(&out, v, sizeof out);
    return;
  }
  const Loose* col = reinterpret_cast<const Loose*>(coefs);
  Vec v = in;
#ifndef __clang__
  // Keeps the block in a register: gcc would otherwise take each lane from the stored block again.
  asm("" : "+x"(v));
#endif
  // The inputs' part in four independent sums, lane by lane, so that the multiply-adds do not wait for
  // each other; the states' part last, since only it depends on the previous block.
  Vec w[4], yv[4];
  AddLanes<B>(coefs, v, w, yv, std::make_index_sequence<B>());
  const float w1 = c.s1[k];
  const float w2 = c.s2[k];
  const Vec wAll = ((w[0] + w[1]) + (w[2] + w[3])) + col[B] * w1 + col[B + 1] * w2;
  const Vec yAll = ((yv[0] + yv[1]) + (yv[2] + yv[3])) + col[2 * B + 2] * w1 + col[2 * B + 3] * w2;
  c.s1[k] = wAll[B - 1];
  c.s2[k] = wAll[B - 2];
  out = yAll;
}

// Sections are taken in groups of up to this many, each group over all blocks.
const int kGroup = 16;

// A group of sections over the blocks of x, the sections of one filter or of several filters one after the
// other: `count` sections (at most kGroup), section k with the coefficients coefs[k]; after a section that
// ends filter f (ends[k] = f, else -1) its block is multiplied by scales[f], stored to y[f] (unless that is
// null: an output nobody wants) and passed on so scaled, as the filter's own call would store it and the next
// filter's call read it. The sections work as a
// pipeline: at step s section k takes block s - k, so that the sections of one step do not wait for each
// other and their latencies overlap.
struct Chain {
  int count;
  const float* coefs[kGroup];
  int ends[kGroup];
  float scales[kGroup];
  float* y[kGroup];
};

template <int B>
__attribute__((always_inline)) inline void ChainBlocks(const Sections& c, const Chain& chain, const float* x,
                                                       size_t blocks) {
  typedef typename mathkit_simd::Lanes<B>::Type Vec;
  if (blocks == 0) return;
  const int count = chain.count;
  Vec stage[kGroup + 1];
  const size_t steps = blocks + static_cast<size_t>(count) - 1;
  for (size_t s = 0; s < steps; ++s) {
    const int high = s < static_cast<size_t>(count) - 1 ? static_cast<int>(s) : count - 1;
    const int low = s >= blocks ? static_cast<int>(s - blocks + 1) : 0;
    // From the last section down: each takes its input before the section below overwrites it.
    for (int k = high; k >= low; --k) {
      if (k == 0) std::memcpy(&stage[0], x + s * B, sizeof stage[0]);
      Vec out;
      SectionBlock<B>(c, k, chain.coefs[k], stage[k], out);
      if (const int f = chain.ends[k]; f >= 0) {
        out *= chain.scales[f];
        if (chain.y[f] != nullptr) std::memcpy(chain.y[f] + (s - static_cast<size_t>(k)) * B, &out, sizeof out);
      }
      stage[k + 1] = out;
    }
  }
}

// One filter's sections, in groups of up to kGroup, each group over all blocks; the scale after the last.
template <int B>
__attribute__((always_inline)) inline void Blocks(const Sections& c, const float* x, float* y, size_t blocks) {
  if (blocks == 0) return;
  for (int first = 0; first < c.sections; first += kGroup) {
    const int count = c.sections - first < kGroup ? c.sections - first : kGroup;
    const bool last = first + count == c.sections;
    const Sections part = {count, c.b1 + first, c.b2 + first, c.a1 + first, c.a2 + first, c.s1 + first, c.s2 + first,
                           c.scale, nullptr};
    Chain chain;
    chain.count = count;
    for (int k = 0; k < count; ++k) {
      chain.coefs[k] = c.blockCoefs + (first + k) * SectionFloats(B) + kSectionHead;
      chain.ends[k] = k == count - 1 ? 0 : -1;
    }
    chain.scales[0] = last ? c.scale : 1.0f;
    chain.y[0] = y;
    ChainBlocks<B>(part, chain, first == 0 ? x : y, blocks);
  }
}

__attribute__((target("avx2,fma"))) void ChainAvx2(const Sections& c, const Chain& chain, const float* x,
                                                    size_t blocks) {
  ChainBlocks<8>(c, chain, x, blocks);
}

void ChainSse2(const Sections& c, const Chain& chain, const float* x, size_t blocks) {
  ChainBlocks<4>(c, chain, x, blocks);
}

__attribute__((target("avx2,fma"))) void BlocksAvx2(const Sections& c, const float* x, float* y, size_t blocks) {
  Blocks<8>(c, x, y, blocks);
}

void BlocksSse2(const Sections& c, const float* x, float* y, size_t blocks) { Blocks<4>(c, x, y, blocks); }

// The AVX2 kernels' instructions with AVX-512's thirty-two registers, which hold what the AVX2 kernels reload
// from the stack (the broadcasts' indices among them): the same operations on the same eight lanes, so the
// same values bit for bit.
__attribute__((target("avx512f,avx512vl,avx2,fma"))) void ChainAvx512(const Sections& c, const Chain& chain,
                                                                       const float* x, size_t blocks) {
  ChainBlocks<8>(c, chain, x, blocks);
}

__attribute__((target("avx512f,avx512vl,avx2,fma"))) void BlocksAvx512(const Sections& c, const float* x, float* y,
                                                                        size_t blocks) {
  Blocks<8>(c, x, y, blocks);
}

// FilterBlockChains' kernels: the chains of up to eight signals (sixteen with AVX-512) with the same sections,
// the signals as the lanes of the vectors. For each block of eight samples the signals' blocks are
// transposed, so that vector t holds sample t of every signal, and each section computes lane by lane exactly
// the sums SectionBlock<8> computes for each signal on its own, in the same statements (so that the compiler
// fuses the same multiplications and additions): with c_j the column of input sample j, the sums c_j x_j, j
// and j + 4 together, the four sums in pairs, then the states' parts; the outputs y for every sample, the
// internal values w only for the last two, which are the states the next block starts from. (Taken as a
// pipeline, as ChainBlocks takes its sections, the kernel was no faster: its time is in its multiply-adds.)
// A signal whose section is at rest takes that block with ExactSection, as SectionBlock does.
const int kMostKernelLanes = 16;
struct LaneChain {
  int count;  // sections of one signal's chain (at most kGroup)
  int lanes;  // signals (at most the kernel's lanes)
  const float* coefs[kGroup];
  int ends[kGroup];
  float scales[kGroup];
  alignas(64) float s1[kGroup][kMostKernelLanes];
  alignas(64) float s2[kGroup][kMostKernelLanes];
  const float* x[kMostKernelLanes];  // the kernel's lanes beyond `lanes` take signal 0's
  float* y[kGroup][kMostKernelLanes];  // per filter, per signal
  bool stored[kGroup];                 // per filter: whether its outputs are wanted (else y holds nulls)
};

// The lanes kernel's columns of section k of a filter of `sections` sections in its block coefficients
// (for blocks of eight): a copy of the section whose column values are 0 + c, which is c but for -0, taken
// as +0. The head stays as it is, for ExactSection.
const float* LaneCoefficients(const float* blockCoefs, int sections, int k) {
  return blockCoefs + (sections + k) * SectionFloats(8) + kSectionHead;
}

typedef float V8 __attribute__((vector_size(32)));
typedef float V16 __attribute__((vector_size(64)));

// The lanes (bits of atRest) whose section is at rest take the block sample by sample, from their states
// before it (before1, before2), with the section's own coefficients (head): in to out (sample t of lane l at
// t * stride + l), the states after the block into s1 and s2.
__attribute__((noinline)) void RestLanes(const float* head, int atRest, int lanes, int stride, const float* in,
                                         float* out, const float* before1, const float* before2, float* s1,
                                         float* s2) {
  for (int l = 0; l < lanes; ++l) {
    if ((atRest & (1 << l)) == 0) continue;
    float w1l = before1[l], w2l = before2[l];
    const Sections one = {1, head, head + 1, head + 2, head + 3, &w1l, &w2l, 1.0f, nullptr};
    float values[8];
    for (int t = 0; t < 8; ++t) values[t] = in[t * stride + l];
    ExactSection(one, 0, values, 8);
    for (int t = 0; t < 8; ++t) out[t * stride + l] = values[t];
    s1[l] = w1l;
    s2[l] = w2l;
  }
}

// What the lanes kernel does with vectors of each width. A block comes in as rows of four samples, row i
// holding in its quarter q (of 128 bits) samples 0 to 3 (or 4 to 7) of signal i + 4q, read straight from
// the signals; a transpose within the quarters then gives the vectors of samples 0 to 3 (4 to 7) of every
// signal, signal 4q + i in lane i of quarter q, which is lane 4q + i. The outputs go back the same way.
template <class V>
struct LaneOps;

template <>
struct LaneOps<V8> {
  static constexpr int kLanes = 8;
  // AtRest lane by lane, as bits.
  __attribute__((target("avx2,fma"))) static inline int AtRest(const V8& w1, const V8& w2) {
    const __m256 bound = _mm256_set1_ps(kRestBound), negative = _mm256_set1_ps(-kRestBound);
    const __m256 rest1 = _mm256_and_ps(_mm256_cmp_ps(negative, w1, _CMP_LT_OQ), _mm256_cmp_ps(w1, bound, _CMP_LT_OQ));
    const __m256 rest2 = _mm256_and_ps(_mm256_cmp_ps(negative, w2, _CMP_LT_OQ), _mm256_cmp_ps(w2, bound, _CMP_LT_OQ));
    return _mm256_movemask_ps(_mm256_and_ps(rest1, rest2));
  }
  // r0 to r3 transposed within each half.
  __attribute__((target("avx2,fma"))) static inline void Transpose4(V8& r0, V8& r1, V8& r2, V8& r3) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = V8(_mm256_shuffle_ps(t0, t2, 0x44));
    r1 = V8(_mm256_shuffle_ps(t0, t2, 0xEE));
    r2 = V8(_mm256_shuffle_ps(t1, t3, 0x44));
    r3 = V8(_mm256_shuffle_ps(t1, t3, 0xEE));
  }
  // Samples at to at + 3 of signals i and i + 4.
  __attribute__((target("avx2,fma"))) static inline void Row(const float* const* x, int i, size_t at, V8& r) {
    r = V8(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(x[i] + at)), _mm_loadu_ps(x[i + 4] + at), 1));
  }
  // Signal i's and signal i + 4's outputs (from sample at) from the halves of r (samples 0 to 3) and r4 (4 to 7).
  __attribute__((target("avx2,fma"))) static inline void Store(const LaneChain& lc, int f, size_t at, int i,
                                                              const V8& r, const V8& r4) {
    if (i < lc.lanes) {
      _mm_storeu_ps(lc.y[f][i] + at, _mm256_castps256_ps128(r));
      _mm_storeu_ps(lc.y[f][i] + at + 4, _mm256_castps256_ps128(r4));
    }
    if (i + 4 < lc.lanes) {
      _mm_storeu_ps(lc.y[f][i + 4] + at, _mm256_extractf128_ps(r, 1));
      _mm_storeu_ps(lc.y[f][i + 4] + at + 4, _mm256_extractf128_ps(r4, 1));
    }
  }
};

// (GCC 12 takes the undefined vectors inside some of AVX-512's operations for uninitialised values.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define MATHKIT_AVX512 target("avx512f,avx512vl,avx2,fma")

template <>
struct LaneOps<V16> {
  static constexpr int kLanes = 16;
  __attribute__((MATHKIT_AVX512)) static inline int AtRest(const V16& w1, const V16& w2) {
    const __m512 bound = _mm512_set1_ps(kRestBound), negative = _mm512_set1_ps(-kRestBound);
    const __mmask16 rest1 = _mm512_cmp_ps_mask(negative, w1, _CMP_LT_OQ) & _mm512_cmp_ps_mask(w1, bound, _CMP_LT_OQ);
    const __mmask16 rest2 = _mm512_cmp_ps_mask(negative, w2, _CMP_LT_OQ) & _mm512_cmp_ps_mask(w2, bound, _CMP_LT_OQ);
    return static_cast<int>(rest1 & rest2);
  }
  __attribute__((MATHKIT_AVX512)) static inline void Transpose4(V16& r0, V16& r1, V16& r2, V16& r3) {
    const __m512 t0 = _mm512_unpacklo_ps(r0, r1), t1 = _mm512_unpackhi_ps(r0, r1);
    const __m512 t2 = _mm512_unpacklo_ps(r2, r3), t3 = _mm512_unpackhi_ps(r2, r3);
    r0 = V16(_mm512_shuffle_ps(t0, t2, 0x44));
    r1 = V16(_mm512_shuffle_ps(t0, t2, 0xEE));
    r2 = V16(_mm512_shuffle_ps(t1, t3, 0x44));
    r3 = V16(_mm512_shuffle_ps(t1, t3, 0xEE));
  }
  // Samples at to at + 3 of signals i, i + 4, i + 8 and i + 12.
  __attribute__((MATHKIT_AVX512)) static inline void Row(const float* const* x, int i, size_t at, V16& out) {
    __m512 r = _mm512_zextps128_ps512(_mm_loadu_ps(x[i] + at));
    r = _mm512_insertf32x4(r, _mm_loadu_ps(x[i + 4] + at), 1);
    r = _mm512_insertf32x4(r, _mm_loadu_ps(x[i + 8] + at), 2);
    out = V16(_mm512_insertf32x4(r, _mm_loadu_ps(x[i + 12] + at), 3));
  }
  // Signal 4q + i's outputs from quarter q of r (samples 0 to 3) and r4 (4 to 7).
  template <int Q>
  __attribute__((MATHKIT_AVX512)) static inline void Quarter(const LaneChain& lc, int f, size_t at, int i,
                                                             const V16& r, const V16& r4) {
    const int l = 4 * Q + i;
    if (l >= lc.lanes) return;
    _mm_storeu_ps(lc.y[f][l] + at, _mm512_extractf32x4_ps(r, Q));
    _mm_storeu_ps(lc.y[f][l] + at + 4, _mm512_extractf32x4_ps(r4, Q));
  }
  // Signals i, i + 4, i + 8 and i + 12's outputs from the quarters of r (samples 0 to 3) and r4 (4 to 7).
  __attribute__((MATHKIT_AVX512)) static inline void Store(const LaneChain& lc, int f, size_t at, int i,
                                                           const V16& r, const V16& r4) {
    Quarter<0>(lc, f, at, i, r, r4);
    Quarter<1>(lc, f, at, i, r, r4);
    Quarter<2>(lc, f, at, i, r, r4);
    Quarter<3>(lc, f, at, i, r, r4);
  }
};

template <class V>
__attribute__((always_inline)) inline const V& Load(const float* p) {
  return *reinterpret_cast<const V*>(p);
}
template <class V>
__attribute__((always_inline)) inline void Keep(float* p, const V& v) {
  *reinterpret_cast<V*>(p) = v;
}

// One sum of a block (see above) for output sample t: column base (0 for w, 10 for y) of the coefficients,
// each loaded into every lane from the lanes' copy of the columns (see LaneCoefficients), which holds it as
// the kernel has always multiplied by it (0 + c). Written as SectionBlock writes its sums, statement by
// statement, so that the compiler fuses the same products into the same additions.
template <class V>
__attribute__((always_inline)) inline void LaneSum(const float* coefs, int base, int t, const V* x, const V& w1,
                                                   const V& w2, V& sum) {
  const float* c = coefs + base * 8 + t;
  V a[4];
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    if (j < 4)
      a[j] = c[8 * j] * x[j];
    else
      a[j % 4] += c[8 * j] * x[j];
  }
  sum = ((a[0] + a[1]) + (a[2] + a[3])) + c[64] * w1 + c[72] * w2;
}

// Block b of every signal: v[t] holds sample t of each.
template <class V>
inline void LaneIn(const LaneChain& lc, size_t b, V* v) {
  typedef LaneOps<V> Ops;
  const size_t at = b * 8;
  Ops::Row(lc.x, 0, at, v[0]);
  Ops::Row(lc.x, 1, at, v[1]);
  Ops::Row(lc.x, 2, at, v[2]);
  Ops::Row(lc.x, 3, at, v[3]);
  Ops::Row(lc.x, 0, at + 4, v[4]);
  Ops::Row(lc.x, 1, at + 4, v[5]);
  Ops::Row(lc.x, 2, at + 4, v[6]);
  Ops::Row(lc.x, 3, at + 4, v[7]);
  Ops::Transpose4(v[0], v[1], v[2], v[3]);
  Ops::Transpose4(v[4], v[5], v[6], v[7]);
}

// y[t] (sample t of each signal) to the signals' outputs of filter f at block b.
template <class V>
inline void LaneOut(const LaneChain& lc, int f, size_t b, const V* y) {
  typedef LaneOps<V> Ops;
  V r0 = y[0], r1 = y[1], r2 = y[2], r3 = y[3], r4 = y[4], r5 = y[5], r6 = y[6], r7 = y[7];
  Ops::Transpose4(r0, r1, r2, r3);
  Ops::Transpose4(r4, r5, r6, r7);
  const size_t at = b * 8;
  Ops::Store(lc, f, at, 0, r0, r4);
  Ops::Store(lc, f, at, 1, r1, r5);
  Ops::Store(lc, f, at, 2, r2, r6);
  Ops::Store(lc, f, at, 3, r3, r7);
}

template <class V>
__attribute__((always_inline)) inline void LaneBlocks(LaneChain& lc, size_t blocks) {
  typedef LaneOps<V> Ops;
  constexpr int kLanes = Ops::kLanes;
  if (blocks == 0) return;
  const int count = lc.count;
  const int active = (1 << lc.lanes) - 1;
  for (size_t b = 0; b < blocks; ++b) {
    V v[8];
    LaneIn<V>(lc, b, v);
    for (int k = 0; k < count; ++k) {
      const float* coefs = lc.coefs[k];
      const V w1 = Load<V>(lc.s1[k]);
      const V w2 = Load<V>(lc.s2[k]);
      V y[8], next1, next2;
#pragma GCC unroll 8
      for (int t = 0; t < 8; ++t) LaneSum<V>(coefs, 10, t, v, w1, w2, y[t]);
      LaneSum<V>(coefs, 0, 7, v, w1, w2, next1);
      LaneSum<V>(coefs, 0, 6, v, w1, w2, next2);
      Keep<V>(lc.s1[k], next1);
      Keep<V>(lc.s2[k], next2);
      if (const int atRest = Ops::AtRest(w1, w2) & active) {
        // Copies of the vectors go to memory, not the vectors themselves: a vector whose address were taken
        // would live in memory throughout, and each section would wait for the one before through it.
        alignas(64) float in[8][kLanes], out[8][kLanes], before1[kLanes], before2[kLanes];
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) {
          Keep<V>(in[t], v[t]);
          Keep<V>(out[t], y[t]);
        }
        Keep<V>(before1, w1);
        Keep<V>(before2, w2);
        RestLanes(coefs - kSectionHead, atRest, lc.lanes, kLanes, in[0], out[0], before1, before2, lc.s1[k],
                  lc.s2[k]);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) y[t] = Load<V>(out[t]);
      }
      if (const int f = lc.ends[k]; f >= 0) {
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) y[t] *= lc.scales[f];
        if (lc.stored[f]) LaneOut<V>(lc, f, b, y);
      }
#pragma GCC unroll 8
      for (int t = 0; t < 8; ++t) v[t] = y[t];
    }
  }
}

// Flattened, so that LaneOps' functions for the kernel's target are inlined into it.
__attribute__((flatten, target("avx2,fma"))) void LanesAvx2(LaneChain& lc, size_t blocks) {
  LaneBlocks<V8>(lc, blocks);
}

__attribute__((flatten, MATHKIT_AVX512)) void LanesAvx512(LaneChain& lc, size_t blocks) { LaneBlocks<V8>(lc, blocks); }

__attribute__((flatten, MATHKIT_AVX512)) void Lanes16Avx512(LaneChain& lc, size_t blocks) {
  LaneBlocks<V16>(lc, blocks);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct Kernel {
  int lanes;
  void (*run)(const Sections&, const float*, float*, size_t);
  void (*chain)(const Sections&, const Chain&, const float*, size_t);
};

Kernel ChosenKernel() {
  if (mathkit_simd::UseAvx512()) return Kernel{8, BlocksAvx512, ChainAvx512};
  return mathkit_simd::UseAvx2() ? Kernel{8, BlocksAvx2, ChainAvx2} : Kernel{4, BlocksSse2, ChainSse2};
}

}  // namespace

void CBiquad::PrepareBlocks(int lanes) {
  if (m_blockLanes == lanes) return;
  // The block coefficients of the same sections are made once and shared while a filter holds them: the
  // channels of a display filter alike, and so read one set of coefficients from the nearest cache instead of
  // a set each (hundreds of kilobytes for a page of channels) from farther away.
  static std::mutex guard;
  static std::map<std::vector<uint32_t>, std::weak_ptr<const std::vector<float>>> made;
  // The sections by the bits of their coefficients, so that each set of values has a key of its own.
  std::vector<uint32_t> key{static_cast<uint32_t>(lanes)};
  for (int k = 0; k < m_sections; ++k)
    for (float c : {m_b1[k], m_b2[k], m_a1[k], m_a2[k]}) key.push_back(std::bit_cast<uint32_t>(c));
  std::lock_guard<std::mutex> lock(guard);
  std::weak_ptr<const std::vector<float>>& slot = made[key];
  m_blockCoefs = slot.lock();
  if (!m_blockCoefs) {
    const int perSection = SectionFloats(lanes);
    const size_t floats = static_cast<size_t>(perSection) * m_sections;
    // The sections, then the lanes' copy of them (see LaneCoefficients).
    auto coefs = std::make_shared<std::vector<float>>(2 * floats, 0.0f);
    for (int k = 0; k < m_sections; ++k)
      PrepareSection(m_b1[k], m_b2[k], m_a1[k], m_a2[k], lanes, coefs->data() + k * perSection);
    float* lane = coefs->data() + floats;
    for (size_t i = 0; i < floats; ++i) {
      const float c = (*coefs)[i];
      lane[i] = i % static_cast<size_t>(perSection) < static_cast<size_t>(kSectionHead) ? c : 0.0f + c;
    }
    m_blockCoefs = coefs;
    slot = coefs;
    // Sets no filter holds any more are forgotten.
    std::erase_if(made, [](const auto& entry) { return entry.second.expired(); });
  }
  m_blockLanes = lanes;
}

void CBiquad::FilterBlock(const float* x, float* y, size_t n) {
  if (n == 0) return;
  if (m_sections == 0) {
    std::memset(y, 0, n * sizeof(float));
    return;
  }
  const Kernel kernel = ChosenKernel();
  PrepareBlocks(kernel.lanes);
  // The states change with every block: they are kept on this thread's stack meanwhile, so that filters
  // of other channels running on other threads never share a cache line with them.
  const int kLocalSections = 64;
  float s1[kLocalSections], s2[kLocalSections];
  const bool local = m_sections <= kLocalSections;
  if (local) {
    std::memcpy(s1, m_state1.data(), m_sections * sizeof(float));
    std::memcpy(s2, m_state2.data(), m_sections * sizeof(float));
  }
  const Sections c = {m_sections,  m_b1.data(), m_b2.data(), m_a1.data(), m_a2.data(), local ? s1 : m_state1.data(),
                      local ? s2 : m_state2.data(), m_scale, m_blockCoefs->data()};
  const size_t blocks = n / static_cast<size_t>(kernel.lanes);
  kernel.run(c, x, y, blocks);
  const size_t done = blocks * static_cast<size_t>(kernel.lanes);
  ExactTail(c, x + done, y + done, static_cast<int>(n - done));
  if (local) {
    std::memcpy(m_state1.data(), s1, m_sections * sizeof(float));
    std::memcpy(m_state2.data(), s2, m_sections * sizeof(float));
  }
}

void CBiquad::FilterBlockChain(CBiquad* const* filters, int count, const float* x, float* const* y, size_t n) {
  if (n == 0 || count <= 0) return;
  // One pipeline holds at most kGroup sections; a filter without sections gives zeros of its own.
  int total = 0;
  bool plain = count == 1;
  for (int f = 0; f < count && !plain; ++f) {
    plain = filters[f]->m_sections == 0;
    total += filters[f]->m_sections;
  }
  if (plain || total > kGroup) {
    // Filter by filter, each reading the one before: an output nobody wants goes through a buffer of its own.
    std::vector<float> unwanted;
    const float* in = x;
    for (int f = 0; f < count; ++f) {
      float* to = y[f];
      if (to == nullptr) {
        unwanted.resize(2 * n);  // made at the first such output; the later ones keep its memory
        to = unwanted.data() + (f % 2) * n;
      }
      filters[f]->FilterBlock(in, to, n);
      in = to;
    }
    return;
  }
  const Kernel kernel = ChosenKernel();
  const int lanes = kernel.lanes;
  // The sections of all filters in order, their states on this thread's stack as in FilterBlock.
  float b1[kGroup], b2[kGroup], a1[kGroup], a2[kGroup], s1[kGroup], s2[kGroup];
  Chain chain;
  chain.count = total;
  for (int f = 0, k = 0; f < count; ++f) {
    CBiquad& filter = *filters[f];
    filter.PrepareBlocks(lanes);
    const float* sections = filter.m_blockCoefs->data();
    const float* state1 = filter.m_state1.data();
    const float* state2 = filter.m_state2.data();
    for (int j = 0; j < filter.m_sections; ++j, ++k) {
      const float* section = sections + j * SectionFloats(lanes);
      b1[k] = section[0];
      b2[k] = section[1];
      a1[k] = section[2];
      a2[k] = section[3];
      s1[k] = state1[j];
      s2[k] = state2[j];
      chain.coefs[k] = section + kSectionHead;
      chain.ends[k] = j + 1 == filter.m_sections ? f : -1;
    }
    chain.scales[f] = filter.m_scale;
    chain.y[f] = y[f];
  }
  const Sections all = {total, b1, b2, a1, a2, s1, s2, 1.0f, nullptr};
  const size_t blocks = n / static_cast<size_t>(lanes);
  kernel.chain(all, chain, x, blocks);
  // The samples after the last whole block, filter by filter as FilterBlock takes them (those of an output
  // nobody wants through a buffer of their own); then the states.
  const size_t done = blocks * static_cast<size_t>(lanes);
  const int tail = static_cast<int>(n - done);
  float unwanted[2][8];
  const float* in = x + done;
  for (int f = 0, k = 0; f < count; ++f) {
    CBiquad& filter = *filters[f];
    const Sections own = {filter.m_sections, b1 + k, b2 + k, a1 + k, a2 + k, s1 + k, s2 + k, filter.m_scale, nullptr};
    float* out = y[f] != nullptr ? y[f] + done : unwanted[f % 2];
    ExactTail(own, in, out, tail);
    in = out;
    std::memcpy(filter.m_state1.data(), s1 + k, filter.m_sections * sizeof(float));
    std::memcpy(filter.m_state2.data(), s2 + k, filter.m_sections * sizeof(float));
    k += filter.m_sections;
  }
}

void CBiquad::FilterBlockChains(CBiquad* const* filters, int count, int lanes, const float* const* x, float* const* y,
                                size_t n) {
  if (n == 0 || count <= 0 || lanes <= 0) return;
  const auto oneByOne = [&] {
    for (int l = 0; l < lanes; ++l) FilterBlockChain(filters + l * count, count, x[l], y + l * count, n);
  };
  const Kernel kernel = ChosenKernel();
  if (lanes < 2 || lanes > kMostLanes || kernel.lanes != 8 || count == 1) return oneByOne();
  // The kernels' lanes: up to sixteen with AVX-512, else eight; more signals go in groups of as many.
  const int most = mathkit_simd::UseAvx512() ? 16 : 8;
  if (lanes > most) {
    for (int first = 0; first < lanes; first += most)
      FilterBlockChains(filters + first * count, count, std::min(most, lanes - first), x + first, y + first * count,
                        n);
    return;
  }
  const int kernelLanes = lanes > 8 ? 16 : 8;
  // Every signal's filter f the same sections as signal 0's (so the same shared block coefficients) and the
  // same scale; one pipeline's worth of sections, none of the filters without. The states are gathered on
  // the way, filter by filter, each filter's from its own arrays in one run.
  LaneChain lc;
  lc.lanes = lanes;
  int total = 0;
  for (int f = 0; f < count; ++f) {
    CBiquad& first = *filters[f];
    if (first.m_sections == 0) return oneByOne();
    if (first.m_blockLanes != 8) first.PrepareBlocks(8);
    total += first.m_sections;
  }
  if (total > kGroup) return oneByOne();
  lc.count = total;
  for (int l = 0; l < lanes; ++l) {
    for (int f = 0, k = 0; f < count; ++f) {
      CBiquad& first = *filters[f];
      CBiquad& own = *filters[l * count + f];
      if (l > 0) {
        if (own.m_blockLanes != 8) own.PrepareBlocks(8);
        if (own.m_blockCoefs != first.m_blockCoefs || own.m_sections != first.m_sections ||
            std::bit_cast<uint32_t>(own.m_scale) != std::bit_cast<uint32_t>(first.m_scale) ||
            (y[l * count + f] == nullptr) != (y[f] == nullptr))
          return oneByOne();
      }
      const float* state1 = own.m_state1.data();
      const float* state2 = own.m_state2.data();
      for (int j = 0; j < first.m_sections; ++j, ++k) {
        lc.s1[k][l] = state1[j];
        lc.s2[k][l] = state2[j];
      }
      lc.y[f][l] = y[l * count + f];
    }
    lc.x[l] = x[l];
  }
  // The kernel's lanes beyond the signals repeat signal 0.
  for (int l = lanes; l < kernelLanes; ++l) {
    for (int k = 0; k < total; ++k) {
      lc.s1[k][l] = lc.s1[k][0];
      lc.s2[k][l] = lc.s2[k][0];
    }
    lc.x[l] = x[0];
  }
  for (int f = 0, k = 0; f < count; ++f) {
    const CBiquad& first = *filters[f];
    for (int j = 0; j < first.m_sections; ++j, ++k) {
      lc.coefs[k] = LaneCoefficients(first.m_blockCoefs->data(), first.m_sections, j);
      lc.ends[k] = j + 1 == first.m_sections ? f : -1;
    }
    lc.scales[f] = first.m_scale;
    lc.stored[f] = y[f] != nullptr;
  }
  const size_t blocks = n / 8;
  if (kernelLanes == 16)
    Lanes16Avx512(lc, blocks);
  else if (mathkit_simd::UseAvx512())
    LanesAvx512(lc, blocks);
  else
    LanesAvx2(lc, blocks);
  for (int l = 0; l < lanes; ++l) {
    for (int f = 0, k = 0; f < count; ++f) {
      CBiquad& own = *filters[l * count + f];
      float* state1 = own.m_state1.data();
      float* state2 = own.m_state2.data();
      for (int j = 0; j < own.m_sections; ++j, ++k) {
        state1[j] = lc.s1[k][l];
        state2[j] = lc.s2[k][l];
      }
    }
  }
  // The samples after the last whole block, signal by signal as FilterBlockChain takes them.
  const size_t done = blocks * 8;
  if (done == n) return;
  float* tails[kGroup];  // count is at most total
  for (int l = 0; l < lanes; ++l) {
    for (int f = 0; f < count; ++f) tails[f] = y[l * count + f] != nullptr ? y[l * count + f] + done : nullptr;
    FilterBlockChain(filters + l * count, count, x[l] + done, tails, n - done);
  }
}
