// The FFT library is FFTW 3 (single precision). This is the only file that knows it.
#include "mathkit/fftengine.h"

#include "mathkit/realfft.h"
#include "mathkit/simd.h"

#include <fftw3.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace mathkit_fft {
namespace {

enum Kind { kComplexPlus, kComplexMinus, kRealForward, kRealInverse, kKinds };

// Lengths up to 2^30: FFTW counts in int, and the complex transform's array holds twice the length.
constexpr unsigned int kMaxLog2 = 30;

// Plans are chosen by timing trial runs: at 16,384 points and above FFTW's estimate picks plans up to 1.7
// times slower. The first use of a length and kind pays for the trials (milliseconds, up to about a second
// at the largest lengths on a loaded machine). Within a process a length always runs the same plan;
// another process may pick another, whose results differ in the last bits.
constexpr unsigned int kRigour = FFTW_MEASURE;

// A slot holds no plan until the length is first asked for; then the plan, or `refused` when FFTW made none.
struct Slot {
  std::atomic<fftwf_plan> plan{nullptr};
  std::atomic<bool> refused{false};
};

Slot g_slots[kKinds][kMaxLog2 + 1];
// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex g_planner;

fftwf_plan MakePlan(Kind kind, int n) {
  fftwf_plan plan = nullptr;
  if (kind == kComplexPlus || kind == kComplexMinus) {
    fftwf_complex* buffer = fftwf_alloc_complex(static_cast<size_t>(n));
    if (!buffer) return nullptr;
    plan = fftwf_plan_dft_1d(n, buffer, buffer, kind == kComplexPlus ? FFTW_BACKWARD : FFTW_FORWARD, kRigour);
    fftwf_free(buffer);
    return plan;
  }
  float* real = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(n) / 2 + 1);
  if (real && spectrum) {
    // The real transforms always run out of place on data the caller overwrites afterwards.
    plan = kind == kRealForward ? fftwf_plan_dft_r2c_1d(n, real, spectrum, kRigour | FFTW_DESTROY_INPUT)
                                : fftwf_plan_dft_c2r_1d(n, spectrum, real, kRigour | FFTW_DESTROY_INPUT);
  }
  fftwf_free(real);
  fftwf_free(spectrum);
  return plan;
}

// The plan of a kind for n, made on first use; nullptr when n is not a power of two or FFTW cannot plan it.
fftwf_plan PlanFor(Kind kind, unsigned int n) {
  if (n == 0 || !std::has_single_bit(n)) return nullptr;
  const unsigned int log2 = static_cast<unsigned int>(std::countr_zero(n));
  if (log2 > kMaxLog2) return nullptr;
  Slot& slot = g_slots[kind][log2];
  fftwf_plan plan = slot.plan.load(std::memory_order_acquire);
  if (plan || slot.refused.load(std::memory_order_acquire)) return plan;
  std::lock_guard<std::mutex> lock(g_planner);
  plan = slot.plan.load(std::memory_order_acquire);
  if (plan || slot.refused.load(std::memory_order_acquire)) return plan;
  plan = MakePlan(kind, static_cast<int>(n));
  if (plan)
    slot.plan.store(plan, std::memory_order_release);
  else
    slot.refused.store(true, std::memory_order_release);
  return plan;
}

// Aligned buffers per thread, grown on demand and freed when the thread ends: 0 the input, 1 the spectrum,
// 2 the work space of the own transform (realfft.h).
struct Scratch {
  float* buffer[3] = {nullptr, nullptr, nullptr};
  size_t size[3] = {0, 0, 0};
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    for (float* p : buffer) fftwf_free(p);
  }
  // nullptr when the memory cannot be had.
  float* Get(int which, size_t floats) {
    if (size[which] < floats) {
      fftwf_free(buffer[which]);
      buffer[which] = fftwf_alloc_real(floats);
      size[which] = buffer[which] ? floats : 0;
    }
    return buffer[which];
  }
};

thread_local Scratch t_scratch;

// A plan made on fftwf_malloc'd arrays may be executed on other arrays of the same alignment only.
bool Aligned(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)) == 0; }

fftwf_complex* AsComplex(float* p) { return reinterpret_cast<fftwf_complex*>(p); }

// The own transform of x[0 .. n-1] (tapered where taper is not nullptr) into out in the layout given;
// false where it does not take n or there is no memory.
bool OwnForward(const float* x, const float* taper, unsigned int n, float* out, mathkit_realfft::Layout layout) {
  if (!mathkit_realfft::Takes(n)) return false;
  float* work = t_scratch.Get(2, mathkit_realfft::WorkFloats(n));
  return work && mathkit_realfft::Forward(x, taper, n, out, layout, work);
}

// The own transform of x (tapered where taper is not nullptr) into the thread's spectrum buffer (n + 2
// floats); nullptr where the own transform does not take n or there is no memory.
const float* OwnSpectrum(const float* x, const float* taper, unsigned int n) {
  if (!mathkit_realfft::Takes(n)) return nullptr;
  float* out = t_scratch.Get(1, static_cast<size_t>(n) + 2);
  return out && OwnForward(x, taper, n, out, mathkit_realfft::kInterleaved) ? out : nullptr;
}

// The negative-exponent transform of the real in[0 .. n-1] into the thread's spectrum buffer (n + 2
// floats); nullptr when there is no plan or no memory. in may be overwritten.
const float* Spectrum(float* in, unsigned int n) {
  if (n < 2) return nullptr;
  if (const float* own = OwnSpectrum(in, nullptr, n)) return own;
  fftwf_plan plan = PlanFor(kRealForward, n);
  if (!plan) return nullptr;
  float* out = t_scratch.Get(1, static_cast<size_t>(n) + 2);
  if (!out) return nullptr;
  if (!Aligned(in)) {
    float* copy = t_scratch.Get(0, n);
    if (!copy) return nullptr;
    std::memcpy(copy, in, static_cast<size_t>(n) * sizeof(float));
    in = copy;
  }
  fftwf_execute_dft_r2c(plan, in, AsComplex(out));
  return out;
}

// a[i] = s[i] and a[i + 1] = -s[i + 1] for the even i from 2 to n - 2 (n a power of two), B values at a
// time: the sign bits of the odd ones flipped. The pairs before the first whole group of B one by one.
template <int B>
struct BitLanes;
template <>
struct BitLanes<4> {
  typedef unsigned int Loose __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct BitLanes<8> {
  typedef unsigned int Loose __attribute__((vector_size(32), aligned(4), may_alias));
};
template <>
struct BitLanes<16> {
  typedef unsigned int Loose __attribute__((vector_size(64), aligned(4), may_alias));
};

template <int B>
__attribute__((always_inline)) inline void Conjugate(float* a, const float* s, unsigned int n) {
  typedef typename BitLanes<B>::Loose Bits;
  unsigned int i = 2;
  for (; i < n && i < static_cast<unsigned int>(B); i += 2) {
    a[i] = s[i];
    a[i + 1] = -s[i + 1];
  }
  Bits sign;
  for (int k = 0; k < B; ++k) sign[k] = k % 2 == 1 ? 0x80000000u : 0u;
  for (; i < n; i += B) *reinterpret_cast<Bits*>(a + i) = *reinterpret_cast<const Bits*>(s + i) ^ sign;
}

__attribute__((target("avx512f"))) void ConjugateAvx512(float* a, const float* s, unsigned int n) {
  Conjugate<16>(a, s, n);
}
__attribute__((target("avx2"))) void ConjugateAvx2(float* a, const float* s, unsigned int n) { Conjugate<8>(a, s, n); }
void ConjugateSse2(float* a, const float* s, unsigned int n) { Conjugate<4>(a, s, n); }

// s[i] = 0.5 a[i] and s[i + 1] = -0.5 a[i + 1] for the even i from 2 to n - 2 (n a power of two), B values
// at a time: each product rounded as the one-by-one loop rounds it. The pairs before the first whole
// group of B one by one.
template <int B>
struct FloatLanes;
template <>
struct FloatLanes<4> {
  typedef float Loose __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct FloatLanes<8> {
  typedef float Loose __attribute__((vector_size(32), aligned(4), may_alias));
};
template <>
struct FloatLanes<16> {
  typedef float Loose __attribute__((vector_size(64), aligned(4), may_alias));
};

template <int B>
__attribute__((always_inline)) inline void HalveConjugate(float* s, const float* a, unsigned int n) {
  typedef typename FloatLanes<B>::Loose Floats;
  unsigned int i = 2;
  for (; i < n && i < static_cast<unsigned int>(B); i += 2) {
    s[i] = 0.5f * a[i];
    s[i + 1] = -0.5f * a[i + 1];
  }
  Floats half;
  for (int k = 0; k < B; ++k) half[k] = k % 2 == 1 ? -0.5f : 0.5f;
  for (; i < n; i += B) *reinterpret_cast<Floats*>(s + i) = half * *reinterpret_cast<const Floats*>(a + i);
}

__attribute__((target("avx512f"))) void HalveConjugateAvx512(float* s, const float* a, unsigned int n) {
  HalveConjugate<16>(s, a, n);
}
__attribute__((target("avx2"))) void HalveConjugateAvx2(float* s, const float* a, unsigned int n) {
  HalveConjugate<8>(s, a, n);
}
void HalveConjugateSse2(float* s, const float* a, unsigned int n) { HalveConjugate<4>(s, a, n); }

}  // namespace

bool Complex(float* a, unsigned int nn, int isign) {
  if (isign != 1 && isign != -1) return false;
  fftwf_plan plan = PlanFor(isign == 1 ? kComplexPlus : kComplexMinus, nn);
  if (!plan) return false;
  if (Aligned(a)) {
    fftwf_execute_dft(plan, AsComplex(a), AsComplex(a));
    return true;
  }
  const size_t floats = 2 * static_cast<size_t>(nn);
  float* copy = t_scratch.Get(0, floats);
  if (!copy) return false;
  std::memcpy(copy, a, floats * sizeof(float));
  fftwf_execute_dft(plan, AsComplex(copy), AsComplex(copy));
  std::memcpy(a, copy, floats * sizeof(float));
  return true;
}

bool RealPacked(float* a, unsigned int n) {
  if (OwnForward(a, nullptr, n, a, mathkit_realfft::kPackedConjugate)) return true;
  const float* s = Spectrum(a, n);
  if (!s) return false;
  a[0] = s[0];
  a[1] = s[n];
  // FFTW's exponent is negative: the positive one conjugates.
  if (mathkit_simd::UseAvx512())
    ConjugateAvx512(a, s, n);
  else if (mathkit_simd::UseAvx2())
    ConjugateAvx2(a, s, n);
  else
    ConjugateSse2(a, s, n);
  return true;
}

bool RealPackedInverse(float* a, unsigned int n) {
  if (n < 2) return false;
  fftwf_plan plan = PlanFor(kRealInverse, n);
  if (!plan) return false;
  float* s = t_scratch.Get(1, static_cast<size_t>(n) + 2);
  float* out = Aligned(a) ? a : t_scratch.Get(0, n);
  if (!s || !out) return false;
  // FFTW's inverse gives the signal times n; halving the spectrum first (exact) gives the n / 2 wanted.
  s[0] = 0.5f * a[0];
  s[1] = 0.0f;
  s[n] = 0.5f * a[1];
  s[n + 1] = 0.0f;
  if (mathkit_simd::UseAvx512())
    HalveConjugateAvx512(s, a, n);
  else if (mathkit_simd::UseAvx2())
    HalveConjugateAvx2(s, a, n);
  else
    HalveConjugateSse2(s, a, n);
  fftwf_execute_dft_c2r(plan, AsComplex(s), out);
  if (out != a) std::memcpy(a, out, static_cast<size_t>(n) * sizeof(float));
  return true;
}

bool RealScaled(float* x, unsigned int n, float scale) {
  const float* s = Spectrum(x, n);
  if (!s) return false;
  x[0] = scale * s[0];
  x[1] = 0.0f;
  for (unsigned int i = 2; i < n; ++i) x[i] = scale * s[i];
  return true;
}

const float* RealSpectrum(float* in, unsigned int n) { return Spectrum(in, n); }

const float* TaperedSpectrum(const float* x, const float* taper, unsigned int n) { return OwnSpectrum(x, taper, n); }

float* InputBuffer(unsigned int n) { return t_scratch.Get(0, n); }

}  // namespace mathkit_fft
