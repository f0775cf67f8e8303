#include <cstring>

#include "mathkit/biquad.h"
#include "wavestore/model/rfmtops.h"
#include "wavestore/model/wavestoreassert.h"

IMPLEMENT_DYNCREATE(CCIirOp, CCUsrOp)

namespace {
// Samples of warm-up before the range, per unit of order.
const int kWarmUpPerOrder = 128;
}  // namespace

CCIirOp::CCIirOp() = default;
CCIirOp::~CCIirOp() = default;

int CCIirOp::GetArgType(int index) const { return ArgTypeOf(index, "rfmtiir"); }

BOOL CCIirOp::SetArgValue(int index, void* value) {
  switch (index) {
    case 0:
      SetOperand(value, "rfmtiir");
      return TRUE;
    case 1:
      m_type = ToInt(value);
      return m_type >= 1 && m_type <= 4;
    case 2:
      m_order = ToInt(value);
      return m_order >= 1 && m_order <= 10;
    case 3:
      m_cut1 = ToFloat(value);
      return TRUE;
    case 4:
      m_cut2 = ToFloat(value);
      return TRUE;
    default:
      WAVESTORE_ASSERT(false, "rfmtiir");
      return FALSE;
  }
}

void CCIirOp::Init(int frequency, int samplesRec, int first, int last) {
  WAVESTORE_ASSERT(m_type >= 1 && m_type <= 4, "rfmtiir");
  WAVESTORE_ASSERT(m_order >= 1 && m_order <= 10, "rfmtiir");
  m_samplesRec = samplesRec;
  // The stored values cover the warm-up too: [first - 128 n, last].
  const int from = first - kWarmUpPerOrder * m_order;
  InitRange(from, last, "rfmtiir");
  m_filter = std::make_unique<CBiquad>(m_type, m_order, static_cast<float>(frequency), m_cut1, m_cut2);
  if (m_operand) m_operand->Init(frequency, samplesRec, from, last);
}

float* CCIirOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  float* v = Values();
  const int last = m_last;
  int from = m_first;
  if (full) {
    m_filter->Init(0.0f);
  } else {
    const size_t s = static_cast<size_t>(m_samplesRec);
    const size_t length = m_buffer.size();
    std::memmove(m_buffer.data(), m_buffer.data() + s, sizeof(float) * (length - s));
    from = last - m_samplesRec + 1;
  }
  CBiquad& filter = *m_filter;
  for (int i = from; i <= last; ++i) v[i] = filter.Filter(x[i]);
  return v;
}
