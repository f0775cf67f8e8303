#include "mathkit/biquad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bedrock/assertion.h"
#include "mathkit/kvcomplex.h"
#include "platform/base/crtfile.h"

namespace {

// Failed preconditions are reported under this module's name.
const char kBiquadSource[] = "biquad";

const double kPi = 3.14159265358979323846;
// Edge frequencies become angular frequencies with 2 pi rounded to float.
const float kTwoPiFloat = static_cast<float>(2.0 * kPi);
// Roots with a part beyond this magnitude stand for roots at infinity.
const float kInfinityBound = 1e15f;
// While both states of a section are inside this bound, the section passes its input unchanged; this keeps
// denormal values out of a cascade that has come to rest.
const float kRestBound = 1e-15f;

void StoreRoot(float* re, float* im, int k, const CKvComplex& root) {
  re[k] = -std::fabs(root.Real());
  im[k] = std::fabs(root.Imag());
}

}  // namespace

CBiquad::CBiquad(int kind, int order, float fs, float f1, float f2)
    : m_kind(static_cast<WORD>(kind)), m_fs(fs), m_f1(f1), m_f2(f2) {
  if (kind < LowPass || kind > BandStop || order < 1) {
    KvtDumpStack();
    KvtAssert(nullptr, kBiquadSource, __LINE__);
    return;
  }
  const int n = order;
  m_order = static_cast<WORD>(n);
  m_sections = static_cast<WORD>((n + 1) / 2);
  m_firstOrder = (kind == LowPass || kind == HighPass) ? static_cast<WORD>(n % 2) : 0;
  m_numFreqs = static_cast<WORD>(fs * 0.5f);
  m_response.assign(m_numFreqs, 0.0f);
  // Zero-filled: the entry at index m_sections is not a root of a low-pass or high-pass design.
  for (std::vector<float>* roots : {&m_poleRe, &m_poleIm, &m_zeroRe, &m_zeroIm}) roots->assign(n + 1, 0.0f);
  for (std::vector<float>* coefs : {&m_b1, &m_b2, &m_a1, &m_a2, &m_state1, &m_state2}) coefs->assign(n, 0.0f);

  float scale = 1.0f;
  float omega0 = 0.0f;
  switch (kind) {
    case LowPass:
      m_f1 = 0.0f;
      scale = PreWarp(kTwoPiFloat * f2, fs);
      break;
    case HighPass:
      m_f2 = fs / 2;
      scale = 1.0f / PreWarp(kTwoPiFloat * f1, fs);
      break;
    default: {
      const float omega1 = PreWarp(kTwoPiFloat * f1, fs);
      const float omega2 = PreWarp(kTwoPiFloat * f2, fs);
      omega0 = static_cast<float>(std::sqrt(static_cast<double>(omega1) * omega2));
      const float bandwidth =
          static_cast<float>((static_cast<double>(omega2) * omega2 - static_cast<double>(omega0) * omega0) / omega2);
      scale = kind == BandPass ? bandwidth : 1.0f / bandwidth;
      break;
    }
  }

  Roots1(scale);
  if (kind != LowPass) {
    const int count = m_sections;
    FreqTransform(omega0, kind, count, m_poleRe.data(), m_poleIm.data());
    FreqTransform(omega0, kind, count, m_zeroRe.data(), m_zeroIm.data());
    if (kind == BandPass || kind == BandStop) {
      m_sections = static_cast<WORD>(n);
      m_order = static_cast<WORD>(2 * n);
      m_firstOrder = 0;
    }
  }
  BilinearTransform(m_sections, fs, m_poleRe.data(), m_poleIm.data());
  BilinearTransform(m_sections, fs, m_zeroRe.data(), m_zeroIm.data());
  Cascade();
  FreqResp(omega0);
}

CBiquad::~CBiquad() = default;

float CBiquad::PreWarp(float omega, float fs) const {
  return static_cast<float>(2.0 * fs * std::tan(omega / (2.0 * fs)));
}

// Butterworth prototype of cut-off `scale`: the left-half-plane poles on a circle, one entry per conjugate
// pair (entry 0 is the real pole for odd N), and all zeros at infinity.
void CBiquad::Roots1(float scale) {
  const int n = m_order;
  const int e = (n % 2 == 0) ? 1 : 0;
  for (int k = 0; k < m_sections; ++k) {
    const double theta = (2 * k + e) * (kPi / 2) / n;
    m_poleRe[k] = static_cast<float>(scale * -std::cos(theta));
    m_poleIm[k] = static_cast<float>(scale * std::sin(theta));
    m_zeroRe[k] = 0.0f;
    m_zeroIm[k] = 1e25f;
  }
}

// Moves the low-pass prototype roots (entries 0 to count - 1) to a high-pass, band-pass or band-stop. A
// band design doubles the roots: each entry k gives entries k and 2 count - 1 - k.
void CBiquad::FreqTransform(float omega0, int kind, int count, float* re, float* im) {
  const float fourOmega0Squared = 4.0f * omega0 * omega0;
  for (int k = 0; k < count; ++k) {
    CKvComplex z(re[k], im[k]);
    const bool finite = im[k] <= kInfinityBound;
    const int mirror = 2 * count - 1 - k;
    if (kind == HighPass) {
      StoreRoot(re, im, k, finite ? 1.0f / z : CKvComplex(0.0f, 0.0f));
      continue;
    }
    if (!finite) {
      if (kind == BandPass) {
        // Half the zeros stay at infinity, half go to the origin.
        StoreRoot(re, im, k, CKvComplex(0.0f, 1e17f));
        StoreRoot(re, im, mirror, CKvComplex(0.0f, 0.0f));
      } else {
        // Band-stop zeros sit on the imaginary axis at the centre frequency.
        StoreRoot(re, im, k, CKvComplex(0.0f, omega0));
        StoreRoot(re, im, mirror, CKvComplex(0.0f, omega0));
      }
      continue;
    }
    if (kind == BandStop) z = 1.0f / z;
    const CKvComplex q = (z * z - fourOmega0Squared).Sqrt();
    StoreRoot(re, im, k, (z - q) / 2.0f);
    StoreRoot(re, im, mirror, (z + q) / 2.0f);
  }
}

// s -> z = (T + s) / (T - s), T = 2 fs, for entries 0 to count inclusive; roots at infinity go to z = -1.
void CBiquad::BilinearTransform(int count, float fs, float* re, float* im) {
  const double t = 2.0 * fs;
  for (int k = 0; k <= count; ++k) {
    if (std::fabs(re[k]) > kInfinityBound || std::fabs(im[k]) > kInfinityBound) {
      re[k] = -1.0f;
      im[k] = 0.0f;
      continue;
    }
    const double r = re[k];
    const double i = im[k];
    const double d = (t - r) * (t - r) + i * i;
    re[k] = static_cast<float>((t * t - r * r - i * i) / d);
    im[k] = static_cast<float>(2.0 * t * i / d);
  }
}

void CBiquad::Cascade() {
  int first = 0;
  if (m_firstOrder) {
    m_b1[0] = m_kind == HighPass ? -1.0f : 1.0f;
    m_b2[0] = 0.0f;
    m_a1[0] = -m_poleRe[0];
    m_a2[0] = 0.0f;
    first = 1;
  }
  for (int k = first; k < m_sections; ++k) {
    if (k == 0 && m_kind == BandPass && m_sections % 2 == 1) {
      // The odd band-pass has one zero at z = 1 and one at z = -1 left over; they share section 0.
      m_b1[k] = 0.0f;
      m_b2[k] = -1.0f;
    } else {
      m_b1[k] = -2.0f * m_zeroRe[k];
      m_b2[k] = m_zeroRe[k] * m_zeroRe[k] + m_zeroIm[k] * m_zeroIm[k];
    }
    m_a1[k] = -2.0f * m_poleRe[k];
    m_a2[k] = m_poleRe[k] * m_poleRe[k] + m_poleIm[k] * m_poleIm[k];
    if (m_poleIm[k] == 0.0f) {
      // An odd band design whose prototype real pole became two real poles (entries 0 and `sections`):
      // section 0 takes both.
      const float p0 = m_poleRe[0];
      const float ps = m_poleRe[m_sections];
      m_a1[0] = -(p0 + ps);
      m_a2[0] = p0 * ps;
    }
  }
}

void CBiquad::FreqResp(float omega0) {
  // The raw magnitude at the digital angular frequency w.
  const auto rawAt = [this](double w) {
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    double numRe = 1, numIm = 0, denRe = 1, denIm = 0;
    int first = 0;
    if (m_firstOrder) {
      numRe = c1 + m_b1[0];
      numIm = s1;
      denRe = c1 + m_a1[0];
      denIm = s1;
      first = 1;
    }
    for (int k = first; k < m_sections; ++k) {
      const double nr = c2 + m_b1[k] * c1 + m_b2[k], ni = s2 + m_b1[k] * s1;
      const double dr = c2 + m_a1[k] * c1 + m_a2[k], di = s2 + m_a1[k] * s1;
      const double pr = numRe * nr - numIm * ni;
      numIm = numRe * ni + numIm * nr;
      numRe = pr;
      const double qr = denRe * dr - denIm * di;
      denIm = denRe * di + denIm * dr;
      denRe = qr;
    }
    const double num2 = numRe * numRe + numIm * numIm;
    const double den2 = denRe * denRe + denIm * denIm;
    return den2 == 0 ? 0.0 : std::sqrt(num2 / den2);
  };
  std::vector<double> raw(m_numFreqs);
  double peak = 1.0;
  for (unsigned int i = 0; i < m_numFreqs; ++i) {
    raw[i] = rawAt(i * (kPi / m_numFreqs));
    peak = std::max(peak, raw[i]);
  }
  // The response peaks where the grid may have no point: a band-pass at its centre (a band narrower than
  // the grid's 1 Hz has its edges on the grid and its peak between them), a high-pass at half the sampling
  // rate, which the grid leaves out. Scaled by the grid alone, such a filter would amplify its band.
  if (m_kind == BandPass) peak = std::max(peak, rawAt(2.0 * std::atan(omega0 / (2.0 * m_fs))));
  if (m_kind == HighPass) peak = std::max(peak, rawAt(kPi));
  m_peakGain = static_cast<float>(peak);
  m_scale = 1.0f / m_peakGain;
  for (unsigned int i = 0; i < m_numFreqs; ++i) m_response[i] = static_cast<float>(raw[i]) * m_scale;
}

void CBiquad::Init(float x0) {
  float v = x0;
  for (int k = 0; k < m_sections; ++k) {
    const float w = v / (1.0f + m_a1[k] + m_a2[k]);
    m_state1[k] = w;
    m_state2[k] = w;
    v = w * (1.0f + m_b1[k] + m_b2[k]);
  }
}

float CBiquad::Filter(float x) {
  const int sections = m_sections;
  if (sections == 0) return 0.0f;
  const float* b1 = m_b1.data();
  const float* b2 = m_b2.data();
  const float* a1 = m_a1.data();
  const float* a2 = m_a2.data();
  float* s1 = m_state1.data();
  float* s2 = m_state2.data();
  for (int k = 0; k < sections; ++k) {
    const float w1 = s1[k];
    const float w2 = s2[k];
    float w0 = x;
    if (!(-kRestBound < w1 && w1 < kRestBound && -kRestBound < w2 && w2 < kRestBound)) {
      w0 = x - a1[k] * w1 - a2[k] * w2;
      x = w0 + b1[k] * w1 + b2[k] * w2;
    }
    s2[k] = w1;
    s1[k] = w0;
  }
  return x * m_scale;
}

float CBiquad::FilterEverySection(float x) {
  const int sections = m_sections;
  if (sections == 0) return 0.0f;
  for (int k = 0; k < sections; ++k) {
    const float w1 = m_state1[k];
    const float w2 = m_state2[k];
    const float w0 = x - m_a1[k] * w1 - m_a2[k] * w2;
    x = w0 + m_b1[k] * w1 + m_b2[k] * w2;
    m_state2[k] = w1;
    m_state1[k] = w0;
  }
  return x * m_scale;
}

void CBiquad::ViewZplane() const {
  std::printf("***********\n");
  std::printf("* Z-plane *\n");
  std::printf("***********\n");
  std::printf("         Zeros (Real, Imag)          Poles (Real,Imag)\n");
  for (size_t k = 0; k <= m_sections && k < m_poleRe.size(); ++k)
    std::printf("%13.6f %13.6f  %13.6f %13.6f\n", m_zeroRe[k], m_zeroIm[k], m_poleRe[k], m_poleIm[k]);
}

void CBiquad::ViewCascade() const {
  std::printf(
      "\n********************* Cascaded Gain   = %e\n* %2d Cascade stages * Cascaded Scale  = %e\n"
      "********************* Scale per stage = %e\n\n     F(z) = (z*z + b1*z + b2) / (z*z + a1*z + a2)\n\n",
      m_peakGain, m_sections, m_scale, m_sections / m_peakGain);
  for (int k = 0; k < m_sections; ++k)
    std::printf("%13.6f %13.6f  %13.6f %13.6f\n", m_b1[k], m_b2[k], m_a1[k], m_a2[k]);
}

void CBiquad::WriteCascade() const {
  FILE* file = platform::OpenCrtFile("CASCADE.DAT", "w");
  if (!file) return;
  std::fprintf(file, "%d %f\n", m_sections, m_peakGain);
  for (int k = 0; k < m_sections; ++k)
    std::fprintf(file, "%15.8f %15.8f %15.8f %15.8f %15.8f\n", -m_a1[k], -m_a2[k], m_b1[k], m_b2[k],
                 m_sections / m_peakGain);
  std::fclose(file);
}

void CBiquad::WriteFreqResp() const {
  FILE* file = platform::OpenCrtFile("H(F).TXT", "w");
  if (!file) return;
  for (unsigned int i = 0; i < m_numFreqs; ++i)
    std::fprintf(file, "%15.8f, %15.8e\n", i * (0.5f / m_numFreqs) * m_fs, m_response[i]);
  std::fclose(file);
}

// 1000 samples of 100 up to and including lastHighSample, 0 after, through the filter from rest.
void CBiquad::WriteResponseToInput(const char* fileName, int lastHighSample, bool everySection) {
  FILE* file = platform::OpenCrtFile(fileName, "w");
  if (!file) return;
  Init(0.0f);
  for (int i = 0; i < 1000; ++i) {
    const float x = i <= lastHighSample ? 100.0f : 0.0f;
    const float y = everySection ? FilterEverySection(x) : Filter(x);
    std::fprintf(file, "%d, %f, %f\n", i, x, y);
  }
  std::fclose(file);
}

void CBiquad::WriteImpulseResp() { WriteResponseToInput("DIRAC(T).TXT", 0, false); }

void CBiquad::WriteStepResp() { WriteResponseToInput("STEP(T).TXT", 499, false); }

void CKvBiquad::Create(int kind, int order, float fs, float f1, float f2) {
  m_design.reset();
  m_design.emplace(kind, order, fs, f1, f2);
}

void CKvBiquad::Init(float x0) {
  if (m_design) m_design->Init(x0);
}

float CKvBiquad::Filter(float x) { return m_design ? m_design->FilterEverySection(x) : 0.0f; }

void CKvBiquad::ViewZplane() const {
  if (m_design) m_design->ViewZplane();
}

void CKvBiquad::ViewCascade() const {
  if (m_design) m_design->ViewCascade();
}

void CKvBiquad::WriteCascade() const {
  if (m_design) m_design->WriteCascade();
}

void CKvBiquad::WriteFreqResp() const {
  if (m_design) m_design->WriteFreqResp();
}

void CKvBiquad::WriteImpulseResp() {
  if (m_design) m_design->WriteResponseToInput("DIRAC(T).TXT", 0, true);
}

void CKvBiquad::WriteStepResp() {
  if (m_design) m_design->WriteResponseToInput("STEP(T).TXT", 499, true);
}
