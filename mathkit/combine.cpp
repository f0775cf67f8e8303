// The kernels of the infix operators (CombineBlocks, CombineChain). This file is compiled without
// contraction of a multiply and an add into a fused multiply-add (see CMakeLists.txt): every step of a
// chain must be rounded on its own, as one operation at a time gives it, and the AVX-512 target includes
// fused multiply-adds that the compiler could otherwise use where a product meets a sum.
#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

// B values at a time, the rest one by one. One loop per operator, each a plain vector loop.
template <int B>
__attribute__((always_inline)) inline void Combine(char op, float* v, const float* l, const float* r, size_t count) {
  typedef typename Lanes<B>::Loose Loose;
#define COMBINE_LOOP(OP)                                                                                      \
  {                                                                                                           \
    size_t i = 0;                                                                                             \
    for (; i + B <= count; i += B)                                                                            \
      *reinterpret_cast<Loose*>(v + i) = *reinterpret_cast<const Loose*>(l + i) OP *reinterpret_cast<const Loose*>(r + i); \
    for (; i < count; ++i) v[i] = l[i] OP r[i];                                                               \
  }
  switch (op) {
    case '+':
      COMBINE_LOOP(+)
      break;
    case '-':
      COMBINE_LOOP(-)
      break;
    case '*':
      COMBINE_LOOP(*)
      break;
    default:
      COMBINE_LOOP(/)
      break;
  }
#undef COMBINE_LOOP
}

__attribute__((target("avx2"))) void CombineAvx2(char op, float* v, const float* l, const float* r, size_t count) {
  Combine<8>(op, v, l, r, count);
}

void CombineSse2(char op, float* v, const float* l, const float* r, size_t count) { Combine<4>(op, v, l, r, count); }

// a = a op b (by reference: a vector passed by value changes the calling convention with the target; b
// must be a vector of its own, read from the values with Loose before).
template <class T>
__attribute__((always_inline)) inline void Step(char op, T& a, const T& b) {
  switch (op) {
    case '+':
      a = a + b;
      break;
    case '-':
      a = a - b;
      break;
    case '*':
      a = a * b;
      break;
    default:
      a = a / b;
      break;
  }
}

// K vectors of B values through every step, then the next K; the whole vectors left one at a time and the
// rest one value at a time. The operands of the next group are asked for while this one is computed: a
// chain reads as many streams as it has steps, more than the processor follows by itself.
template <int B, int K>
__attribute__((always_inline)) inline void Chain(float* v, const float* first, const char* ops,
                                                 const float* const* operands, size_t n, ptrdiff_t index,
                                                 size_t count) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  v += index;
  first += index;
  size_t i = 0;
  for (; i + B * K <= count; i += B * K) {
    Vec acc[K];
    for (int k = 0; k < K; ++k) acc[k] = *reinterpret_cast<const Loose*>(first + i + B * k);
    const bool more = i + 2 * B * K <= count;
    for (size_t s = 0; s < n; ++s) {
      const float* r = operands[s] + index + i;
      if (more) __builtin_prefetch(r + B * K);
      const char op = ops[s];
      for (int k = 0; k < K; ++k) {
        const Vec b = *reinterpret_cast<const Loose*>(r + B * k);
        Step(op, acc[k], b);
      }
    }
    for (int k = 0; k < K; ++k) *reinterpret_cast<Loose*>(v + i + B * k) = acc[k];
  }
  for (; i + B <= count; i += B) {
    Vec acc = *reinterpret_cast<const Loose*>(first + i);
    for (size_t s = 0; s < n; ++s) {
      const Vec b = *reinterpret_cast<const Loose*>(operands[s] + index + i);
      Step(ops[s], acc, b);
    }
    *reinterpret_cast<Loose*>(v + i) = acc;
  }
  for (; i < count; ++i) {
    float acc = first[i];
    for (size_t s = 0; s < n; ++s) Step(ops[s], acc, operands[s][index + static_cast<ptrdiff_t>(i)]);
    v[i] = acc;
  }
}

__attribute__((target("avx512f"))) void ChainAvx512(float* v, const float* first, const char* ops,
                                                  const float* const* operands, size_t n, ptrdiff_t index, size_t count) {
  Chain<16, 4>(v, first, ops, operands, n, index, count);
}

__attribute__((target("avx2"))) void ChainAvx2(float* v, const float* first, const char* ops,
                                               const float* const* operands, size_t n, ptrdiff_t index, size_t count) {
  Chain<8, 4>(v, first, ops, operands, n, index, count);
}

void ChainSse2(float* v, const float* first, const char* ops, const float* const* operands, size_t n,
               ptrdiff_t index, size_t count) {
  Chain<4, 4>(v, first, ops, operands, n, index, count);
}

}  // namespace
}  // namespace mathkit_simd

void CombineBlocks(char op, float* v, const float* l, const float* r, size_t count) {
  if (mathkit_simd::UseAvx2())
    mathkit_simd::CombineAvx2(op, v, l, r, count);
  else
    mathkit_simd::CombineSse2(op, v, l, r, count);
}

void CombineChain(float* v, const float* first, const char* ops, const float* const* operands, size_t n,
                  ptrdiff_t index, size_t count) {
  if (mathkit_simd::UseAvx512())
    mathkit_simd::ChainAvx512(v, first, ops, operands, n, index, count);
  else if (mathkit_simd::UseAvx2())
    mathkit_simd::ChainAvx2(v, first, ops, operands, n, index, count);
  else
    mathkit_simd::ChainSse2(v, first, ops, operands, n, index, count);
}
