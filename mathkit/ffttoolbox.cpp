#include "mathkit/ffttoolbox.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"

namespace {

// Failed preconditions are reported under this module's name.
const char kSource[] = "ffttoolbox";

const double kPi = 3.14159265358979323846;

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
    const double theta = isign * (2.0 * kPi / mmax);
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
  double theta = kPi / (n >> 1);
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
      w[i] = static_cast<float>(0.5 * (1.0 + std::cos(kPi - (i + 1) * kPi / m)));
    else if (i >= n - m)
      w[i] = w[n - 1 - i];
    else
      w[i] = 1.0f;
  }
  return ScaleOf(w, n);
}

float CFftToolbox::HanningTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) w[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * kPi * i / (n - 1))));
  return ScaleOf(w, n);
}

float CFftToolbox::HammingTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) w[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * kPi * i / (n - 1)));
  return ScaleOf(w, n);
}

float CFftToolbox::BlackmanTaper(float* w, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) {
    const double phase = kPi * i / (n - 1);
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

void CFftToolbox::ComplexFft(float* data, unsigned int nn, int isign) { ComplexTransform(data + 1, nn, isign); }

void CFftToolbox::ComplexFftReorder(float* data, unsigned int n) {
  for (unsigned int k = 1; 2 * k < n; ++k) {
    std::swap(data[2 * k], data[2 * (n - k)]);
    std::swap(data[2 * k + 1], data[2 * (n - k) + 1]);
  }
}

void CFftToolbox::RealFft(float* data, unsigned int n, int isign) { RealTransform(data + 1, n, isign); }

void CFftToolbox::Fft(float* x, unsigned int n, float scale) {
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
    KvtAssert(nullptr, kSource, __LINE__);
    return refused;
  }

  const unsigned int bins = fftLength / 2 + 1;
  std::fill(psd, psd + bins, 0.0f);
  std::vector<float> window(fftLength);
  std::vector<float> buffer(fftLength);
  std::vector<double> power(bins);
  float scale = PrepareWindow(taper, window.data(), fftLength);

  const unsigned int step = fftLength - overlap;
  unsigned int segments = (n - overlap) / step;
  // A leftover of more than 90 % of a segment is used as a last, zero-padded segment.
  if (static_cast<double>((n - overlap) % step) / fftLength > 1.0 - 0.1f) ++segments;

  for (unsigned int s = 0; s < segments; ++s) {
    const unsigned int start = s * step;
    const unsigned int m = std::min(fftLength, n - start);
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    if (m < fftLength) {
      // The last, partial segment is tapered over the samples it has.
      if (taper >= Rectangular && taper <= Kaiser) scale = PrepareWindow(taper, window.data(), m);
    }
    for (unsigned int i = 0; i < m; ++i) buffer[i] = x[start + i] * window[i];
    RealTransform(buffer.data(), fftLength, 1);

    const double s2 = static_cast<double>(scale) * scale;
    power[0] = s2 * buffer[0] * buffer[0];
    for (unsigned int b = 1; b < fftLength / 2; ++b) {
      const double re = buffer[2 * b];
      const double im = buffer[2 * b + 1];
      power[b] = 2.0 * s2 * (re * re + im * im);
    }
    power[fftLength / 2] = s2 * buffer[1] * buffer[1];
    for (unsigned int b = 0; b < bins; ++b) psd[b] += static_cast<float>(power[b]);
  }
  for (unsigned int b = 0; b < bins; ++b) psd[b] /= static_cast<float>(segments);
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
