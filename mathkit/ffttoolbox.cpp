#include "mathkit/ffttoolbox.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "mathkit/fftengine.h"
#include "mathkit/simd.h"

namespace {

// Failed preconditions are reported under this module's name.
const char kFftToolboxSource[] = "ffttoolbox";

const double kFftToolboxPi = 3.14159265358979323846;

// The radix-2 transform on a[0 .. 2nn-1] (the array addressed from 0). The twiddle factors advance by the
// recurrence w += w * (wp - 1), which costs two sine evaluations per pass.
void ComplexTransform(float* a, unsigned int nn, int isign) {
  const unsigned int n = nn << 1;
  unsigned int j = 0;
  for (unsigned int i = 0; i < n; i += 2) {
    if (j > i) {
      std::swap(a[j], a[i]);
      std::swap(a[j + 1], a[i + 1]);
    }
    unsigned int m = nn;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  for (unsigned int mmax = 2; n > mmax; mmax <<= 1) {
    const unsigned int istep = mmax << 1;
    const double theta = isign * (2.0 * kFftToolboxPi / mmax);
    const double half = std::sin(0.5 * theta);
    const double wpr = -2.0 * half * half;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (unsigned int m = 0; m < mmax; m += 2) {
      const float fr = static_cast<float>(wr);
      const float fi = static_cast<float>(wi);
      for (unsigned int i = m; i < n; i += istep) {
        const unsigned int k = i + mmax;
        const float tempr = fr * a[k] - fi * a[k + 1];
        const float tempi = fr * a[k + 1] + fi * a[k];
        a[k] = a[i] - tempr;
        a[k + 1] = a[i + 1] - tempi;
        a[i] += tempr;
        a[i + 1] += tempi;
      }
      const double old = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + old * wpi + wi;
    }
  }
}

// The real transform on a[0 .. n-1]: the n values are transformed as n/2 complex pairs and then separated
// into the spectrum of the real sequence (isign +1), or the reverse (isign -1).
void RealTransform(float* a, unsigned int n, int isign) {
  const float c1 = 0.5f;
  float c2;
  double theta = kFftToolboxPi / (n >> 1);
  if (isign == 1) {
    c2 = -0.5f;
    ComplexTransform(a, n >> 1, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double half = std::sin(0.5 * theta);
  const double wpr = -2.0 * half * half;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  for (unsigned int i = 2; i <= (n >> 2); ++i) {
    // Positions i1 .. i4 of the one-based formulation, less one.
    const unsigned int i1 = 2 * i - 2;
    const unsigned int i2 = i1 + 1;
    const unsigned int i3 = n + 2 - 2 * i;
    const unsigned int i4 = i3 + 1;
    const float h1r = c1 * (a[i1] + a[i3]);
    const float h1i = c1 * (a[i2] - a[i4]);
    const float h2r = -c2 * (a[i2] + a[i4]);
    const float h2i = c2 * (a[i1] - a[i3]);
    a[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    a[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    a[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    a[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    const double old = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + old * wpi + wi;
  }
  const float first = a[0];
  if (isign == 1) {
    a[0] = first + a[1];
    a[1] = first - a[1];
  } else {
    a[0] = c1 * (first + a[1]);
    a[1] = c1 * (first - a[1]);
    ComplexTransform(a, n >> 1, -1);
  }
}

float ScaleOf(const float* w, unsigned int n) {
  double sum = 0.0;
  for (unsigned int i = 0; i < n; ++i) sum += w[i];
  return static_cast<float>(1.0 / sum);
}

// The taper of a kind for n weights and its scale, as Psd prepares it: kind 0 is rectangular with scale
// 1 / n, kinds 1 to 5 the tapers, any other kind weights of 1 with a scale of 1.
float PrepareWindow(int taper, float* w, unsigned int n) {
  switch (taper) {
    case CFftToolbox::Rectangular:
      std::fill(w, w + n, 1.0f);
      return 1.0f / n;
    case CFftToolbox::Cosine:
      return CFftToolbox::CosineTaper(w, n);
    case CFftToolbox::Hanning:
      return CFftToolbox::HanningTaper(w, n);
    case CFftToolbox::Hamming:
      return CFftToolbox::HammingTaper(w, n);
    case CFftToolbox::Blackman:
      return CFftToolbox::BlackmanTaper(w, n);
    case CFftToolbox::Kaiser:
      return CFftToolbox::KaiserTaper(w, n, CFftToolbox::kKaiserBeta);
    default:
      std::fill(w, w + n, 1.0f);
      return 1.0f;
  }
}

// Psd's taper for a full segment, made once per kind and FFT length and kept for the process.
struct SegmentWindow {
  std::vector<float> weights;
  float scale;
};

// Taper kinds 0 to 5 have their own slot; every other kind shares the last (weights 1, scale 1).
const int kWindowKinds = CFftToolbox::Kaiser + 2;
// Psd's FFT lengths are 2 to 32768.
const int kWindowLengths = 16;

const SegmentWindow& WindowFor(int taper, unsigned int fftLength) {
  static std::mutex guard;
  static std::unique_ptr<const SegmentWindow> windows[kWindowKinds][kWindowLengths];
  // A made window is found without the lock: spectra of short segments come many thousand times a second.
  static std::atomic<const SegmentWindow*> made[kWindowKinds][kWindowLengths];
  const int kind = taper >= CFftToolbox::Rectangular && taper <= CFftToolbox::Kaiser ? taper : kWindowKinds - 1;
  const int log2 = std::countr_zero(fftLength);
  if (const SegmentWindow* window = made[kind][log2].load(std::memory_order_acquire)) return *window;
  std::lock_guard<std::mutex> lock(guard);
  std::unique_ptr<const SegmentWindow>& slot = windows[kind][log2];
  if (!slot) {
    auto window = std::make_unique<SegmentWindow>();
    window->weights.resize(fftLength);
    window->scale = PrepareWindow(taper, window->weights.data(), fftLength);
    slot = std::move(window);
    made[kind][log2].store(slot.get(), std::memory_order_release);
  }
  return *slot;
}

// The segment buffer of Psd where the transform's own cannot be had, aligned for the vector units.
struct AlignedDelete {
  void operator()(float* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using AlignedBuffer = std::unique_ptr<float[], AlignedDelete>;
AlignedBuffer MakeAlignedBuffer(size_t n) {
  return AlignedBuffer(new (std::align_val_t(64)) float[n]);
}

// The n / 2 + 1 values of the negative-exponent transform of buffer[0 .. n-1] as interleaved real and
// imaginary parts: the library's result, or the own transform's when the library has none for n.
// buffer is overwritten.
const float* SegmentSpectrum(float* buffer, unsigned int n, std::vector<float>& own) {
  if (const float* s = mathkit_fft::RealSpectrum(buffer, n)) return s;
  RealTransform(buffer, n, 1);
  own.assign(n + 2, 0.0f);
  own[0] = buffer[0];
  own[n] = buffer[1];
  // The own transform's exponent is positive; the powers taken from the result do not depend on the sign.
  std::copy(buffer + 2, buffer + n, own.begin() + 2);
  return own.data();
}

}  // namespace

void CFftToolbox::RemoveMean(float* x, unsigned int n) {
  float sum = 0.0f;
  for (unsigned int i = 0; i < n; ++i) sum += x[i];
  const float mean = sum / n;
  for (unsigned int i = 0; i < n; ++i) x[i] -= mean;
}

void CFftToolbox::RemoveTrend(float* x, unsigned int n) {
  float st = 0.0f, sx = 0.0f, stt = 0.0f, stx = 0.0f;
  for (unsigned int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i);
    st += t;
    sx += x[i];
    stt += t * t;
    stx += t * x[i];
  }
  const float count = static_cast<float>(n);
  const float slope = (stx - st * sx / count) / (stt - st * st / count);
  const float intercept = sx / count - slope * st / count;
  for (unsigned int i = 0; i < n; ++i) x[i] -= slope * static_cast<float>(i) + intercept;
}

float CFftToolbox::RectangularTaper(float* w, unsigned int n) {
  std::fill(w, w + n, 1.0f);
  return static_cast<float>(1.0 / n);
}

float CFftToolbox::CosineTaper(float* w, unsigned int n) {
  const unsigned int m = n * 20 / 100;
  for (unsigned int i = 0; i < n; ++i) {
    if (i < m)
      w[i] = static_cast<float>(0.5 * (1.0 + std::cos(kFftToolboxPi - (i + 1) * kFftToolboxPi / m)));
    else if (i >= n - m)
      w[i] = w[n - 1 - i];
    else
      w[i] = 1.0f;
  }
  return ScaleOf(w, n);
}

float CFftToolbox::HanningTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * kFftToolboxPi * i / (n - 1))));
  return ScaleOf(w, n);
}

float CFftToolbox::HammingTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) w[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * kFftToolboxPi * i / (n - 1)));
  return ScaleOf(w, n);
}

float CFftToolbox::BlackmanTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) {
    const double phase = kFftToolboxPi * i / (n - 1);
    w[i] = static_cast<float>(0.42 - 0.5 * std::cos(2.0 * phase) + 0.08 * std::cos(4.0 * phase));
  }
  return ScaleOf(w, n);
}

float CFftToolbox::KaiserTaper(float* w, unsigned int n, float beta) {
  const double denominator = Bessel_FirstKindModified(beta);
  for (unsigned int i = 0; i < n; ++i) {
    const double r = 1.0 - 2.0 * i / (n - 1);
    const float argument = static_cast<float>(beta * std::sqrt(1.0 - r * r));
    w[i] = static_cast<float>(Bessel_FirstKindModified(argument) / denominator);
  }
  return ScaleOf(w, n);
}

int CFftToolbox::CReWnd(float* w, unsigned int n, float* scale) {
  *scale = CosineTaper(w, n);
  return 1;
}

int CFftToolbox::TriWin(float* w, int n) {
  const float p = static_cast<float>(n) * static_cast<float>(n);
  for (int i = 1; i <= n; ++i) w[n - i] = static_cast<float>(i) / p;
  return 1;
}

void CFftToolbox::ComplexFft(float* data, unsigned int nn, int isign) {
  if (!mathkit_fft::Complex(data + 1, nn, isign)) ComplexTransform(data + 1, nn, isign);
}

void CFftToolbox::ComplexFftReorder(float* data, unsigned int n) {
  for (unsigned int k = 1; 2 * k < n; ++k) {
    std::swap(data[2 * k], data[2 * (n - k)]);
    std::swap(data[2 * k + 1], data[2 * (n - k) + 1]);
  }
}

void CFftToolbox::RealFft(float* data, unsigned int n, int isign) {
  // Every sign other than +1 is the inverse, as in the own transform.
  const bool done =
      isign == 1 ? mathkit_fft::RealPacked(data + 1, n) : mathkit_fft::RealPackedInverse(data + 1, n);
  if (!done) RealTransform(data + 1, n, isign);
}

void CFftToolbox::Fft(float* x, unsigned int n, float scale) {
  if (mathkit_fft::RealScaled(x, n, scale)) return;
  RealTransform(x, n, 1);
  x[0] *= scale;
  x[1] = 0.0f;
  for (unsigned int k = 1; k < n / 2; ++k) {
    x[2 * k] *= scale;
    x[2 * k + 1] *= -scale;
  }
}

PSDout CFftToolbox::Psd(const float* x, float* psd, unsigned int n, unsigned int segLength, ULONG overlapPercent,
                        int taper) {
  const PSDout refused = {0, 0, 0};
  const unsigned int overlap = static_cast<unsigned int>(
      std::floor(static_cast<float>(segLength) * (static_cast<float>(overlapPercent) / 100.0f)));
  if (n < 4 || overlapPercent > 99) return refused;

  const unsigned int wanted = std::min(segLength, n);
  int k = 1;
  while (k <= 14 && (1u << k) < wanted) ++k;
  while ((1u << k) > n && k >= 2) --k;
  const unsigned int fftLength = 1u << k;
  if (overlap >= fftLength) {
    // The segment step would not be positive.
    KvtDumpStack();
    KvtAssert(nullptr, kFftToolboxSource, __LINE__);
    return refused;
  }

  const unsigned int bins = fftLength / 2 + 1;
  std::fill(psd, psd + bins, 0.0f);
  const SegmentWindow& full = WindowFor(taper, fftLength);
  const float* window = full.weights.data();
  float scale = full.scale;
  std::vector<float> partialWindow;
  std::vector<float> own;
  // The transform reads its input in place from the thread's buffer of the library.
  AlignedBuffer spare;
  float* buffer = mathkit_fft::InputBuffer(fftLength);
  if (buffer == nullptr) {
    spare = MakeAlignedBuffer(fftLength);
    buffer = spare.get();
  }

  const unsigned int step = fftLength - overlap;
  unsigned int segments = (n - overlap) / step;
  // A leftover of more than 90 % of a segment is used as a last, zero-padded segment.
  if (static_cast<double>((n - overlap) % step) / fftLength > 1.0 - 0.1f) ++segments;

  for (unsigned int s = 0; s < segments; ++s) {
    const unsigned int start = s * step;
    const unsigned int m = std::min(fftLength, n - start);
    if (m < fftLength && taper >= Rectangular && taper <= Kaiser) {
      // The last, partial segment is tapered over the samples it has.
      partialWindow.resize(m);
      scale = PrepareWindow(taper, partialWindow.data(), m);
      window = partialWindow.data();
    }
    // A whole segment of a length Mathkit transforms itself is tapered as the transform reads it.
    const float* spectrum = m == fftLength ? mathkit_fft::TaperedSpectrum(x + start, window, fftLength) : nullptr;
    if (!spectrum) {
      mathkit_simd::TaperSegment(x + start, window, buffer, m);
      std::fill(buffer + m, buffer + fftLength, 0.0f);
      spectrum = SegmentSpectrum(buffer, fftLength, own);
    }

    // Powers in double precision, added to the spectrum in single precision.
    const double s2 = static_cast<double>(scale) * scale;
    const double dc = spectrum[0];
    psd[0] += static_cast<float>(s2 * dc * dc);
    mathkit_simd::AddPowers(spectrum + 2, psd + 1, fftLength / 2 - 1, 2.0 * s2);
    const double nyquist = spectrum[fftLength];
    psd[fftLength / 2] += static_cast<float>(s2 * nyquist * nyquist);
  }
  mathkit_simd::DivideAll(psd, bins, static_cast<float>(segments));
  return {bins, fftLength, segments};
}

float Bessel_FirstKindModified(float x) {
  const double ax = std::fabs(static_cast<double>(x));
  if (ax < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return static_cast<float>(
        1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
  }
  const double u = 3.75 / ax;
  return static_cast<float>(
      (std::exp(ax) / std::sqrt(ax)) *
      (0.39894228 +
       u * (0.01328592 +
            u * (0.00225319 +
                 u * (-0.00157565 +
                      u * (0.00916281 + u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))))));
}
