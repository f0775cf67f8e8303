#include "workbench/display/fircloseform.h"

#include <cmath>
#include <cstdio>

#include "bedrock/assertion.h"
#include "platform/base/crtfile.h"

namespace {

// Pi as the float the design has always used; every product with it is a float product.
constexpr float kPi = 3.1415927f;
constexpr const char* kUnit = "FirCloseForm";

// The failed preconditions keep the line numbers the assert log has always shown for this design.
enum : LONG { kLineType = 34, kLineOrder = 35, kLineEdges = 36, kLineCoeffType = 138, kLinePeak = 177, kLineIndex = 219 };

void Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kUnit, line);
}

float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

// trunc(fs * 0.5) as the 16-bit count of response points; a rate that gives no count in that range (negative,
// NaN, beyond 131,071 Hz) gives none or the largest count rather than an undefined conversion.
WORD NumFreqs(float fs) {
  const float half = fs * 0.5f;
  if (!(half >= 1.0f)) return 0;
  if (half >= 65535.0f) return 65535;
  return static_cast<WORD>(half);
}

}  // namespace

CFirCloseForm::CFirCloseForm(int type, int order, float fs, float f1, float f2)
    : m_order(order), m_type(type), m_numFreqs(NumFreqs(fs)), m_fs(fs), m_f1(f1), m_f2(f2) {
  if (type < 1 || type > 4) Report(kLineType);
  if (order <= 0 || order > 63) Report(kLineOrder);
  if (!(f1 >= 0.0f && f2 > 0.0f && f1 < f2 && f2 <= fs * 0.5f)) Report(kLineEdges);
  // A low pass has its edge in f2 and uses it for both prototypes.
  if (m_type == LowPass) m_f1 = m_f2;
  m_numCoeff = SideTaps() + 1;
  m_response.assign(m_numFreqs, 0.0f);
  m_coeff.assign(static_cast<size_t>(m_numCoeff), 0.0f);
  Coeff();
  FreqResp();
}

CFirCloseForm::~CFirCloseForm() = default;

void CFirCloseForm::Prototype(float f, std::vector<float>& p) const {
  const int taps = SideTaps();
  p.assign(static_cast<size_t>(taps) + 1, 0.0f);
  if (f == 0.0f) return;
  const float wc = (f / (m_fs / 2.0f)) * kPi;
  p[0] = wc / kPi;
  const float twoM = static_cast<float>(taps);
  for (int i = 1; i <= taps; ++i) {
    const float x = static_cast<float>(i);
    const float s = Sin(x * wc);
    const float ideal = static_cast<float>(static_cast<double>(s) / (static_cast<double>(x) * kPi));
    // The Hann window over 4M + 1 taps: 0 at i = 2M.
    const float window = 0.5f * Cos(x * kPi / twoM) + 0.5f;
    p[i] = ideal * window;
  }
  float sum = p[0];
  for (int i = 1; i <= taps; ++i) sum += 2.0f * p[i];
  for (float& tap : p) tap /= sum;
}

void CFirCloseForm::Coeff() {
  std::vector<float> p1;
  std::vector<float> p2;
  Prototype(m_f1, p1);
  Prototype(m_f2, p2);
  const int taps = SideTaps();
  switch (m_type) {
    case LowPass:
      m_coeff[0] = p1[0];
      for (int i = 1; i <= taps; ++i) m_coeff[i] = p1[i];
      break;
    case HighPass:
      m_coeff[0] = 1.0f - p1[0];
      for (int i = 1; i <= taps; ++i) m_coeff[i] = -p1[i];
      break;
    case BandPass:
      m_coeff[0] = p2[0] - p1[0];
      for (int i = 1; i <= taps; ++i) m_coeff[i] = p2[i] - p1[i];
      break;
    case BandStop:
      m_coeff[0] = p1[0] + (1.0f - p2[0]);
      for (int i = 1; i <= taps; ++i) m_coeff[i] = p1[i] - p2[i];
      break;
    default:
      Report(kLineCoeffType);
      break;
  }
}

void CFirCloseForm::FreqResp() {
  const int taps = SideTaps();
  m_peak = 1.0f;
  m_scale = 1.0f;
  const float dw = kPi / static_cast<float>(m_numFreqs);
  for (unsigned i = 0; i < m_numFreqs; ++i) {
    const float w = static_cast<float>(i) * dw;
    float r = 0.0f;
    for (int j = 1; j <= taps; ++j) r += m_coeff[j] * 2.0f * Cos(static_cast<float>(j) * w);
    r += m_coeff[0] * Cos(0.0f * w);
    m_response[i] = r;
    if (r > m_peak) m_peak = r;
  }
  if (!(m_peak > 0.0f)) Report(kLinePeak);
  m_scale = 1.0f / m_peak;
  for (float& value : m_response) value *= m_scale;
}

float CFirCloseForm::GetFreqResponseAt(unsigned index) const {
  if (index >= m_numFreqs) {
    Report(kLineIndex);
    return 0.0f;
  }
  return m_response[index];
}

void CFirCloseForm::WriteFreqResp() const {
  FILE* file = platform::OpenCrtFile("H(F1).TXT", "wt");
  if (!file) return;
  const float factor = 0.5f / static_cast<float>(m_numFreqs);
  for (unsigned i = 0; i < m_numFreqs; ++i)
    std::fprintf(file, "%15.8f, %15.8e\n", static_cast<double>(static_cast<float>(i) * factor * m_fs),
                 static_cast<double>(m_response[i]));
  std::fclose(file);
}
