// Mathkit's own real transform (realfft.h). Compiled without contraction of a multiply and an add into a fused
// multiply-add (see CMakeLists.txt), so that every kernel rounds each product and each sum on its own.
//
// The complex transform of m = n / 2 values is Stockham's: a radix-2 pass s takes the pairs a = z[i],
// b = z[i + m / 2] for i = q + s p (q < s) and writes a + b to y[q + 2 s p] and (a - b) w^p to
// y[q + 2 s p + s], w = e^(-2 pi i s / m), and the next pass is 2 s; a radix-4 pass s (WidePass4) takes four
// values a quarter of m apart and leads to pass 4 s; after the last pass the values stand in natural order.
// Where s is narrower than a vector, the two results are interleaved in runs of s; the first pass reads the
// samples themselves, taking the even ones apart from the odd ones. The last pass (the separation) gives, with
// Z[m] = Z[0],
//   X[k] = (Z[k] + conj Z[m - k]) / 2 - i e^(-2 pi i k / n) (Z[k] - conj Z[m - k]) / 2.
#include "mathkit/realfft.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "mathkit/simd.h"

namespace mathkit_realfft {
namespace {

const double kRealFftPi = 3.14159265358979323846;

// The padding after each array of the work space: the separation reads Z[m] (a copy of Z[0]) in a vector
// that ends there.
constexpr size_t kPad = 16;

// The factors of one length n (m = n / 2), real and imaginary parts in arrays of their own: base[j] =
// e^(-2 pi i j / m) for j < 3 m / 4 (the radix-4 passes take the powers 1 to 3 of their factor from it);
// for s = 2, 4 and 8, run[s][i] = base[(i / s) s] (i < m / 2), the factors of pass s one per pair, for
// vectors wider than s; split[k] = e^(-2 pi i k / n) for k < m.
struct Tables {
  unsigned int m = 0;
  std::unique_ptr<float[]> storage;
  const float* baseRe = nullptr;
  const float* baseIm = nullptr;
  const float* runRe[4] = {};  // by log2 s, 1 to 3; [0] is the base
  const float* runIm[4] = {};
  const float* splitRe = nullptr;
  const float* splitIm = nullptr;
};

// A zero's sign is dropped, so that a factor read from a table and one spread over a vector are the same.
float Factor(double v) { return static_cast<float>(v) + 0.0f; }

std::unique_ptr<Tables> MakeTables(unsigned int n) {
  auto t = std::make_unique<Tables>();
  const size_t m = n / 2;
  const size_t half = m / 2;
  const size_t base = 3 * m / 4;
  t->m = static_cast<unsigned int>(m);
  t->storage.reset(new (std::nothrow) float[2 * base + 6 * half + 2 * m]);
  if (!t->storage) return nullptr;
  float* p = t->storage.get();
  float* re[4];
  float* im[4];
  re[0] = p;
  im[0] = p + base;
  p += 2 * base;
  for (int r = 1; r < 4; ++r) {
    re[r] = p;
    im[r] = p + half;
    p += 2 * half;
  }
  for (size_t j = 0; j < base; ++j) {
    const double angle = -2.0 * kRealFftPi * static_cast<double>(j) / static_cast<double>(m);
    re[0][j] = Factor(std::cos(angle));
    im[0][j] = Factor(std::sin(angle));
  }
  for (int r = 1; r < 4; ++r) {
    const size_t s = size_t{1} << r;
    for (size_t i = 0; i < half; ++i) {
      re[r][i] = re[0][(i / s) * s];
      im[r][i] = im[0][(i / s) * s];
    }
  }
  float* splitRe = p;
  float* splitIm = p + m;
  for (size_t k = 0; k < m; ++k) {
    const double angle = -2.0 * kRealFftPi * static_cast<double>(k) / n;
    splitRe[k] = Factor(std::cos(angle));
    splitIm[k] = Factor(std::sin(angle));
  }
  t->baseRe = re[0];
  t->baseIm = im[0];
  for (int r = 0; r < 4; ++r) {
    t->runRe[r] = re[r];
    t->runIm[r] = im[r];
  }
  t->splitRe = splitRe;
  t->splitIm = splitIm;
  return t;
}

// The tables of n, made on first use and kept; found without the lock once made.
const Tables* TablesFor(unsigned int n) {
  constexpr int kSlots = std::countr_zero(kLongest) + 1;
  static std::mutex guard;
  static std::unique_ptr<const Tables> owned[kSlots];
  static std::atomic<const Tables*> made[kSlots];
  const int log2 = std::countr_zero(n);
  if (const Tables* t = made[log2].load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> lock(guard);
  if (!owned[log2]) {
    owned[log2] = MakeTables(n);
    made[log2].store(owned[log2].get(), std::memory_order_release);
  }
  return owned[log2].get();
}

template <int W>
using Vec = typename mathkit_simd::Lanes<W>::Type;

// The helpers below take and give vectors by value; every one is inlined into the kernel of its width, so
// no vector crosses a call, and the compilers' note on the calling convention of wide vectors does not
// apply (GCC gives it at the end of the file, so it stays off to there).
#pragma GCC diagnostic ignored "-Wpsabi"

template <int W>
__attribute__((always_inline)) inline Vec<W> Load(const float* p) {
  return *reinterpret_cast<const typename mathkit_simd::Lanes<W>::Loose*>(p);
}
template <int W>
__attribute__((always_inline)) inline void Store(float* p, Vec<W> v) {
  *reinterpret_cast<typename mathkit_simd::Lanes<W>::Loose*>(p) = v;
}
template <int W>
__attribute__((always_inline)) inline Vec<W> Spread(float f) {
  Vec<W> v;
  for (int k = 0; k < W; ++k) v[k] = f;
  return v;
}

// Lane j of the first (High false) or second vector of e and o interleaved in runs of S: runs of e at the
// even places, runs of o at the odd ones.
template <int W, int S, bool High>
constexpr int InterleavedLane(int j) {
  const int at = j + (High ? W : 0);
  const int run = at / S;
  return (run % 2 == 1 ? W : 0) + (run / 2) * S + at % S;
}
template <int W, int S, bool High, int... J>
__attribute__((always_inline)) inline Vec<W> Interleave(Vec<W> e, Vec<W> o, std::integer_sequence<int, J...>) {
  return __builtin_shufflevector(e, o, InterleavedLane<W, S, High>(J)...);
}
// The even (Odd false) or odd lanes of a and b, a's first.
template <int W, bool Odd, int... J>
__attribute__((always_inline)) inline Vec<W> Alternate(Vec<W> a, Vec<W> b, std::integer_sequence<int, J...>) {
  return __builtin_shufflevector(a, b, (2 * J + (Odd ? 1 : 0))...);
}
template <int W, int... J>
__attribute__((always_inline)) inline Vec<W> Reverse(Vec<W> a, std::integer_sequence<int, J...>) {
  return __builtin_shufflevector(a, a, (W - 1 - J)...);
}

// The two results of a pair, (a - b) times the factor w.
template <int W>
struct Butterfly {
  Vec<W> sumRe, sumIm, productRe, productIm;
  __attribute__((always_inline)) Butterfly(Vec<W> ar, Vec<W> ai, Vec<W> br, Vec<W> bi, Vec<W> wr, Vec<W> wi) {
    sumRe = ar + br;
    sumIm = ai + bi;
    const Vec<W> dr = ar - br;
    const Vec<W> di = ai - bi;
    productRe = dr * wr - di * wi;
    productIm = dr * wi + di * wr;
  }
};

template <int W, int S>
__attribute__((always_inline)) inline void StoreInterleaved(float* y, Vec<W> e, Vec<W> o) {
  const auto lanes = std::make_integer_sequence<int, W>();
  Store<W>(y, Interleave<W, S, false>(e, o, lanes));
  Store<W>(y + W, Interleave<W, S, true>(e, o, lanes));
}

// The first pass, s = 1, from the samples (Tapered: each times its weight): z[i] = x[2i] + i x[2i + 1].
template <int W, bool Tapered>
__attribute__((always_inline)) inline void FirstPass(const float* x, const float* w, float* yr, float* yi,
                                                     const Tables& t) {
  const unsigned int half = t.m / 2;
  const auto lanes = std::make_integer_sequence<int, W>();
  for (unsigned int i = 0; i < half; i += W) {
    Vec<W> a0 = Load<W>(x + 2 * i), a1 = Load<W>(x + 2 * i + W);
    Vec<W> b0 = Load<W>(x + 2 * (i + half)), b1 = Load<W>(x + 2 * (i + half) + W);
    if (Tapered) {
      a0 *= Load<W>(w + 2 * i);
      a1 *= Load<W>(w + 2 * i + W);
      b0 *= Load<W>(w + 2 * (i + half));
      b1 *= Load<W>(w + 2 * (i + half) + W);
    }
    const Butterfly<W> f(Alternate<W, false>(a0, a1, lanes), Alternate<W, true>(a0, a1, lanes),
                         Alternate<W, false>(b0, b1, lanes), Alternate<W, true>(b0, b1, lanes),
                         Load<W>(t.baseRe + i), Load<W>(t.baseIm + i));
    StoreInterleaved<W, 1>(yr + 2 * i, f.sumRe, f.productRe);
    StoreInterleaved<W, 1>(yi + 2 * i, f.sumIm, f.productIm);
  }
}

// A pass with s narrower than a vector: one factor per pair from the run table.
template <int W, int S>
__attribute__((always_inline)) inline void NarrowPass(const float* xr, const float* xi, float* yr, float* yi,
                                                      const Tables& t) {
  constexpr int kLog2 = std::countr_zero(static_cast<unsigned int>(S));
  const unsigned int half = t.m / 2;
  const float* wr = t.runRe[kLog2];
  const float* wi = t.runIm[kLog2];
  for (unsigned int i = 0; i < half; i += W) {
    const Butterfly<W> f(Load<W>(xr + i), Load<W>(xi + i), Load<W>(xr + i + half), Load<W>(xi + i + half),
                         Load<W>(wr + i), Load<W>(wi + i));
    StoreInterleaved<W, S>(yr + 2 * i, f.sumRe, f.productRe);
    StoreInterleaved<W, S>(yi + 2 * i, f.sumIm, f.productIm);
  }
}

// A pass with s at least a vector wide: one factor for each run of s pairs.
template <int W>
__attribute__((always_inline)) inline void WidePass(const float* xr, const float* xi, float* yr, float* yi,
                                                    unsigned int s, const Tables& t) {
  const unsigned int half = t.m / 2;
  for (unsigned int p = 0; p < half / s; ++p) {
    const Vec<W> wr = Spread<W>(t.baseRe[p * s]);
    const Vec<W> wi = Spread<W>(t.baseIm[p * s]);
    const unsigned int from = s * p;
    const unsigned int to = 2 * s * p;
    for (unsigned int q = 0; q < s; q += W) {
      const unsigned int i = from + q;
      const Butterfly<W> f(Load<W>(xr + i), Load<W>(xi + i), Load<W>(xr + i + half), Load<W>(xi + i + half), wr, wi);
      Store<W>(yr + to + q, f.sumRe);
      Store<W>(yi + to + q, f.sumIm);
      Store<W>(yr + to + q + s, f.productRe);
      Store<W>(yi + to + q + s, f.productIm);
    }
  }
}

// A radix-4 pass with s at least a vector wide: the four values a, b, c, d = z[i + l m / 4] (l = 0 .. 3,
// i = q + s p) give y[q + 4 s p + r s] = w^(r p) times (a + c) + (b + d), (a - c) - i (b - d),
// (a + c) - (b + d) and (a - c) + i (b - d) for r = 0 .. 3, w = e^(-2 pi i s / m).
template <int W>
__attribute__((always_inline)) inline void WidePass4(const float* xr, const float* xi, float* yr, float* yi,
                                                     unsigned int s, const Tables& t) {
  const unsigned int quarter = t.m / 4;
  for (unsigned int p = 0; p < quarter / s; ++p) {
    const unsigned int j = p * s;
    const Vec<W> w1r = Spread<W>(t.baseRe[j]), w1i = Spread<W>(t.baseIm[j]);
    const Vec<W> w2r = Spread<W>(t.baseRe[2 * j]), w2i = Spread<W>(t.baseIm[2 * j]);
    const Vec<W> w3r = Spread<W>(t.baseRe[3 * j]), w3i = Spread<W>(t.baseIm[3 * j]);
    const unsigned int from = s * p;
    float* const toRe = yr + 4 * s * p;
    float* const toIm = yi + 4 * s * p;
    for (unsigned int q = 0; q < s; q += W) {
      const unsigned int i = from + q;
      const Vec<W> ar = Load<W>(xr + i), ai = Load<W>(xi + i);
      const Vec<W> br = Load<W>(xr + i + quarter), bi = Load<W>(xi + i + quarter);
      const Vec<W> cr = Load<W>(xr + i + 2 * quarter), ci = Load<W>(xi + i + 2 * quarter);
      const Vec<W> dr = Load<W>(xr + i + 3 * quarter), di = Load<W>(xi + i + 3 * quarter);
      const Vec<W> sacr = ar + cr, saci = ai + ci, dacr = ar - cr, daci = ai - ci;
      const Vec<W> sbdr = br + dr, sbdi = bi + di, dbdr = br - dr, dbdi = bi - di;
      Store<W>(toRe + q, sacr + sbdr);
      Store<W>(toIm + q, saci + sbdi);
      const Vec<W> u1r = dacr + dbdi, u1i = daci - dbdr;
      Store<W>(toRe + q + s, u1r * w1r - u1i * w1i);
      Store<W>(toIm + q + s, u1r * w1i + u1i * w1r);
      const Vec<W> u2r = sacr - sbdr, u2i = saci - sbdi;
      Store<W>(toRe + q + 2 * s, u2r * w2r - u2i * w2i);
      Store<W>(toIm + q + 2 * s, u2r * w2i + u2i * w2r);
      const Vec<W> u3r = dacr - dbdi, u3i = daci + dbdr;
      Store<W>(toRe + q + 3 * s, u3r * w3r - u3i * w3i);
      Store<W>(toIm + q + 3 * s, u3r * w3i + u3i * w3r);
    }
  }
}

// The separation of Z (zr, zi, with room for Z[m] after each) into the spectrum of the real sequence.
template <int W>
__attribute__((always_inline)) inline void Separate(float* zr, float* zi, float* out, Layout layout,
                                                    const Tables& t) {
  const unsigned int m = t.m;
  const auto lanes = std::make_integer_sequence<int, W>();
  const float dc = zr[0] + zi[0];
  const float nyquist = zr[0] - zi[0];
  zr[m] = zr[0];
  zi[m] = zi[0];
  const Vec<W> half = Spread<W>(0.5f);
  const bool conjugate = layout == kPackedConjugate;
  for (unsigned int k = 0; k < m; k += W) {
    const Vec<W> ar = Load<W>(zr + k), ai = Load<W>(zi + k);
    // Z[m - k] for the vector's k.
    const Vec<W> br = Reverse<W>(Load<W>(zr + m - k - W + 1), lanes);
    const Vec<W> bi = Reverse<W>(Load<W>(zi + m - k - W + 1), lanes);
    const Vec<W> evenRe = half * (ar + br);
    const Vec<W> evenIm = half * (ai - bi);
    const Vec<W> oddRe = half * (ai + bi);
    const Vec<W> oddIm = half * (br - ar);
    const Vec<W> wr = Load<W>(t.splitRe + k), wi = Load<W>(t.splitIm + k);
    const Vec<W> re = evenRe + (wr * oddRe - wi * oddIm);
    Vec<W> im = evenIm + (wr * oddIm + wi * oddRe);
    if (conjugate) im = -im;
    StoreInterleaved<W, 1>(out + 2 * k, re, im);
  }
  out[0] = dc;
  if (conjugate) {
    out[1] = nyquist;
  } else {
    out[1] = 0.0f;
    out[2 * m] = nyquist;
    out[2 * m + 1] = 0.0f;
  }
}

template <int W>
__attribute__((always_inline)) inline void Transform(const float* x, const float* taper, float* out, Layout layout,
                                                     float* work, const Tables& t) {
  const unsigned int m = t.m;
  const size_t stride = m + kPad;
  float* buffers[2][2] = {{work, work + stride}, {work + 2 * stride, work + 3 * stride}};
  if (taper)
    FirstPass<W, true>(x, taper, buffers[0][0], buffers[0][1], t);
  else
    FirstPass<W, false>(x, nullptr, buffers[0][0], buffers[0][1], t);
  // Radix 2 up to s = 8, then radix 4 while four values remain to a group, and a last radix-2 pass where
  // two do: the same passes at every vector width.
  int from = 0;
  for (unsigned int s = 2; s < m;) {
    float* const* in = buffers[from];
    float* const* to = buffers[1 - from];
    from = 1 - from;
    if (s >= 16 && 4 * s <= m) {
      WidePass4<W>(in[0], in[1], to[0], to[1], s, t);
      s *= 4;
      continue;
    }
    if (s >= static_cast<unsigned int>(W))
      WidePass<W>(in[0], in[1], to[0], to[1], s, t);
    else if (s == 2)
      NarrowPass<W, 2>(in[0], in[1], to[0], to[1], t);
    else if (s == 4)
      NarrowPass<W, (W > 4 ? 4 : 2)>(in[0], in[1], to[0], to[1], t);
    else
      NarrowPass<W, (W > 8 ? 8 : 2)>(in[0], in[1], to[0], to[1], t);
    s *= 2;
  }
  Separate<W>(buffers[from][0], buffers[from][1], out, layout, t);
}

__attribute__((target("avx512f"))) void TransformAvx512(const float* x, const float* taper, float* out,
                                                        Layout layout, float* work, const Tables& t) {
  Transform<16>(x, taper, out, layout, work, t);
}
__attribute__((target("avx2"))) void TransformAvx2(const float* x, const float* taper, float* out, Layout layout,
                                                   float* work, const Tables& t) {
  Transform<8>(x, taper, out, layout, work, t);
}
void TransformSse2(const float* x, const float* taper, float* out, Layout layout, float* work, const Tables& t) {
  Transform<4>(x, taper, out, layout, work, t);
}

}  // namespace

bool Forward(const float* x, const float* taper, unsigned int n, float* out, Layout layout, float* work) {
  if (!Takes(n)) return false;
  const Tables* t = TablesFor(n);
  if (!t) return false;
  if (mathkit_simd::UseAvx512())
    TransformAvx512(x, taper, out, layout, work, *t);
  else if (mathkit_simd::UseAvx2())
    TransformAvx2(x, taper, out, layout, work, *t);
  else
    TransformSse2(x, taper, out, layout, work, *t);
  return true;
}

}  // namespace mathkit_realfft
