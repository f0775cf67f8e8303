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
  if (!full) {
    if (float* chained = EvalChain()) return chained;
  }
  const float* x = m_operand->Eval(full);
  if (full) m_filter->Init(0.0f);
  // A continuation filters only the operand's newest record, going on from the state the previous call
  // left.
  const int from = BeginEval(full);
  float* v = Values();
  if (m_last >= from) m_filter->FilterBlock(x + from, v + from, static_cast<size_t>(m_last - from + 1));
  return v;
}

bool CCIirOp::ContinuesAlike(const CCIirOp& other) const {
  // BeginEval(0) slides and leaves the newest record's indices when the record fits the values.
  const size_t s = m_samplesRec > 0 ? static_cast<size_t>(m_samplesRec) : 0;
  return m_filter != nullptr && m_operand != nullptr && s <= m_values.GetLength() && m_samplesRec == other.m_samplesRec &&
         m_last == other.m_last;
}

float* CCIirOp::EvalChain() {
  // The display's filters nest three deep (low, high and notch): the operators down the chain, this first.
  constexpr int kMost = 8;
  CCIirOp* ops[kMost];
  int count = 0;
  for (CCIirOp* op = this; op != nullptr && count < kMost && op->ContinuesAlike(*this);
       op = dynamic_cast<CCIirOp*>(op->m_operand.get()))
    ops[count++] = op;
  if (count < 2) return nullptr;
  const float* x = ops[count - 1]->m_operand->Eval(0);
  CBiquad* filters[kMost];
  float* outputs[kMost];
  int from = m_last + 1;
  for (int i = 0; i < count; ++i) {
    CCIirOp* op = ops[count - 1 - i];  // the innermost filters first
    from = op->BeginEval(0);
    filters[i] = op->m_filter.get();
    outputs[i] = op->Values() + from;
  }
  if (m_last >= from) CBiquad::FilterBlockChain(filters, count, x + from, outputs, static_cast<size_t>(m_last - from + 1));
  return Values();
}
