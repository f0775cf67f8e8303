#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "mathkit/kernels.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCFirOp, CCUsrOp)

namespace {

// The design works with this value of pi in single precision, as the filters always have.
const float kPi = 3.14159f;

// The tapered windowed-sinc low-pass prototype of cut-off c over 2N + 1 points; all zeros for c = 0. The
// taper falls from 1 at i = 0 to 0.5 at i = N. Evaluation uses p[0] to p[N] only, as a symmetric filter,
// so the prototype is normalised over exactly those taps, p[0] + 2 (p[1] + ... + p[N]) = 1: the low-pass
// passes DC at 1 and the high-pass built from it removes DC, whatever the cut-off.
void Prototype(float c, float frequency, int n, std::vector<float>& p) {
  p.assign(static_cast<size_t>(2 * n + 1), 0.0f);
  if (c == 0.0f) return;
  const float w = (c / (frequency / 2.0f)) * kPi;
  p[0] = w / kPi;
  for (int i = 1; i <= 2 * n; ++i) {
    const float fi = static_cast<float>(i);
    const float taper = 0.5f + 0.5f * std::cos(kPi * fi / static_cast<float>(2 * n));
    p[static_cast<size_t>(i)] = std::sin(fi * w) / (fi * kPi) * taper;
  }
  float tail = 0.0f;
  for (int i = 1; i <= n; ++i) tail += p[static_cast<size_t>(i)];
  const float sum = p[0] + 2.0f * tail;
  for (float& value : p) value /= sum;
}

}  // namespace

BOOL CCFirOp::SetLength(int length) {
  m_halfLength = length;
  return m_halfLength >= 1 && m_halfLength <= 63 && m_halfLength % 2 == 1;
}

void CCFirOp::Plan(int frequency, int samplesRec, int first, int last) {
  KVT_ASSERT(samplesRec >= 1, "RFMTFIR");
  KVT_ASSERT(first < last, "RFMTFIR");
  KVT_ASSERT(m_halfLength >= 1, "RFMTFIR");
  KVT_ASSERT(m_type >= 1 && m_type <= 4, "RFMTFIR");
  KVT_ASSERT(m_operand != nullptr, "RFMTFIR");
  InitRange(samplesRec, first, last, "RFMTFIR");

  const int n = std::max(m_halfLength, 0);
  const float f = static_cast<float>(frequency);
  std::vector<float> p1;
  std::vector<float> p2;
  Prototype(m_cut1, f, n, p1);
  Prototype(m_cut2, f, n, p2);
  m_h.assign(p1.size(), 0.0f);
  for (size_t i = 0; i < m_h.size(); ++i) {
    switch (m_type) {
      case 1:  // low-pass: the filter items carry its cut-off in cut2
        m_h[i] = p2[i];
        break;
      case 2:  // high-pass at cut1
        m_h[i] = (i == 0 ? 1.0f : 0.0f) - p1[i];
        break;
      case 3:  // band-pass cut1 to cut2
        m_h[i] = p2[i] - p1[i];
        break;
      case 4:  // band-stop cut1 to cut2
        m_h[i] = i == 0 ? p1[0] + (1.0f - p2[0]) : p1[i] - p2[i];
        break;
      default:
        break;
    }
  }
  if (m_operand) m_operand->Plan(frequency, samplesRec, first - n, last + n);
}

float* CCFirOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  const int last = m_last;
  float* v = Values();
  // Each value adds its taps j = 1 to N in order.
  if (last >= first && !m_h.empty())
    SymmetricFir(m_h.data(), m_halfLength, x + first, v + first, static_cast<size_t>(last - first + 1));
  return v;
}
