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

// a = a op b (a by reference: a vector returned by value changes the calling convention with the target).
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

// Four vectors of B values through every step, then the next four; the whole vectors left one at a time
// and the rest one value at a time. The operands of the next four are asked for while these are computed:
// a chain reads as many streams as it has steps, more than the processor follows by itself. The values
// stay in registers: one switch per step, outside the vectors' operations.
template <int B>
__attribute__((always_inline)) inline void Chain(float* v, const float* first, const char* ops,
                                                 const float* const* operands, size_t n, ptrdiff_t index,
                                                 size_t count) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  v += index;
  first += index;
#define CHAIN_LOAD(P) (*reinterpret_cast<const Loose*>(P))
#define CHAIN_STEP(OP)                                                                                        \
  a0 = a0 OP CHAIN_LOAD(r);                                                                                   \
  a1 = a1 OP CHAIN_LOAD(r + B);                                                                               \
  a2 = a2 OP CHAIN_LOAD(r + 2 * B);                                                                           \
  a3 = a3 OP CHAIN_LOAD(r + 3 * B);
  size_t i = 0;
  for (; i + 4 * B <= count; i += 4 * B) {
    Vec a0 = CHAIN_LOAD(first + i), a1 = CHAIN_LOAD(first + i + B);
    Vec a2 = CHAIN_LOAD(first + i + 2 * B), a3 = CHAIN_LOAD(first + i + 3 * B);
    const bool more = i + 8 * B <= count;
    for (size_t s = 0; s < n; ++s) {
      const float* r = operands[s] + index + i;
      if (more) __builtin_prefetch(r + 4 * B);
      switch (ops[s]) {
        case '+':
          CHAIN_STEP(+)
          break;
        case '-':
          CHAIN_STEP(-)
          break;
        case '*':
          CHAIN_STEP(*)
          break;
        default:
          CHAIN_STEP(/)
          break;
      }
    }
    *reinterpret_cast<Loose*>(v + i) = a0;
    *reinterpret_cast<Loose*>(v + i + B) = a1;
    *reinterpret_cast<Loose*>(v + i + 2 * B) = a2;
    *reinterpret_cast<Loose*>(v + i + 3 * B) = a3;
  }
#undef CHAIN_STEP
  for (; i + B <= count; i += B) {
    Vec a = CHAIN_LOAD(first + i);
    for (size_t s = 0; s < n; ++s) {
      const Vec b = CHAIN_LOAD(operands[s] + index + i);
      Step(ops[s], a, b);
    }
    *reinterpret_cast<Loose*>(v + i) = a;
  }
#undef CHAIN_LOAD
  for (; i < count; ++i) {
    float a = first[i];
    for (size_t s = 0; s < n; ++s) {
      const float b = operands[s][index + static_cast<ptrdiff_t>(i)];
      Step(ops[s], a, b);
    }
    v[i] = a;
  }
}

__attribute__((target("avx512f"))) void ChainAvx512(float* v, const float* first, const char* ops,
                                                  const float* const* operands, size_t n, ptrdiff_t index, size_t count) {
  Chain<16>(v, first, ops, operands, n, index, count);
}

__attribute__((target("avx2"))) void ChainAvx2(float* v, const float* first, const char* ops,
                                               const float* const* operands, size_t n, ptrdiff_t index, size_t count) {
  Chain<8>(v, first, ops, operands, n, index, count);
}

void ChainSse2(float* v, const float* first, const char* ops, const float* const* operands, size_t n,
               ptrdiff_t index, size_t count) {
  Chain<4>(v, first, ops, operands, n, index, count);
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
