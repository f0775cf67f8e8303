#include "bedrock/assertion.h"
#include "mathkit/biquad.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCIirOp, CCUsrOp)

namespace {
// Samples of warm-up before the range, per unit of order.
const int kWarmUpPerOrder = 128;
}  // namespace

CCIirOp::CCIirOp() : CCFilterOp("rfmtiir") {}
CCIirOp::~CCIirOp() = default;

BOOL CCIirOp::SetLength(int length) {
  m_order = length;
  return m_order >= 1 && m_order <= 10;
}

void CCIirOp::Plan(int frequency, int samplesRec, int first, int last) {
  KVT_ASSERT(m_type >= 1 && m_type <= 4, "rfmtiir");
  KVT_ASSERT(m_order >= 1 && m_order <= 10, "rfmtiir");
  // The stored values cover the warm-up too: [first - 128 n, last].
  const int from = first - kWarmUpPerOrder * m_order;
  InitRange(samplesRec, from, last, "rfmtiir");
  m_filter = std::make_unique<CBiquad>(m_type, m_order, static_cast<float>(frequency), m_cut1, m_cut2);
  if (m_operand) m_operand->Plan(frequency, samplesRec, from, last);
}

float* CCIirOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  if (full) m_filter->Init(0.0f);
  // A continuation filters only the operand's newest record, going on from the state the previous call
  // left.
  const int from = BeginEval(full);
  float* v = Values();
  if (m_last >= from) m_filter->FilterBlock(x + from, v + from, static_cast<size_t>(m_last - from + 1));
  return v;
}
