#include <algorithm>
#include <vector>

#include "bedrock/assertion.h"
#include "mathkit/biquad.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCIirOp, CCUsrOp)

namespace {
// Samples of warm-up before the range, per unit of order.
const int kWarmUpPerOrder = 128;
// IIR operators continued in one chain at most.
const size_t kMostChained = 8;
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
  // The chain holds the operators' filters and ranges, which a plan makes anew.
  m_chainFound = false;
  m_chain.clear();
  m_chainFilters.clear();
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
  return m_filter != nullptr && m_operand != nullptr && s <= m_values.GetLength() &&
         m_samplesRec == other.m_samplesRec && m_last == other.m_last;
}

void CCIirOp::FindChain() {
  if (m_chainFound) return;
  // The display's filters nest three deep (low, high and notch): the operators down the chain.
  m_chainFound = true;
  // At most as many as one call takes; an operator beyond goes on with a chain of its own.
  for (CCIirOp* op = this; op != nullptr && m_chain.size() < kMostChained && op->ContinuesAlike(*this);
       op = dynamic_cast<CCIirOp*>(op->m_operand.get()))
    m_chain.push_back(op);
  std::reverse(m_chain.begin(), m_chain.end());
  if (m_chain.size() < 2) m_chain.clear();
  for (CCIirOp* op : m_chain) m_chainFilters.push_back(op->m_filter.get());
}

int CCIirOp::ContinuedFrom() const { return m_last - m_samplesRec + 1; }

float* CCIirOp::EvalChain() {
  FindChain();
  if (m_chain.empty()) return nullptr;
  const float* x = m_chain.front()->m_operand->Eval(0);
  float* outputs[kMostChained];
  const size_t count = m_chain.size();
  // The links below this operator hand their values on to the next link alone, which reads only the newest
  // record of them and continues from its state: their values are neither stored nor slid.
  for (size_t i = 0; i + 1 < count; ++i) outputs[i] = nullptr;
  const int from = BeginEval(0);
  outputs[count - 1] = Values() + from;
  if (m_last >= from)
    CBiquad::FilterBlockChain(m_chainFilters.data(), static_cast<int>(count), x + from, outputs,
                              static_cast<size_t>(m_last - from + 1));
  return Values();
}

void CCIirOp::EvalChains(CCNode* const* roots, CCIirOp* const* iirs, int count, float** values,
                         float* const* into) {
  constexpr int kLanes = CBiquad::kMostLanes;
  // The chains filtered together: those alike the first one that is still waiting.
  CCIirOp* lanes[kLanes];
  int indices[kLanes];
  int lanesCount = 0;
  const auto flush = [&] {
    if (lanesCount == 0) return;
    const CCIirOp& first = *lanes[0];
    const size_t length = first.m_chain.size();
    const float* x[kLanes];
    CBiquad* filters[kLanes * kMostChained];
    float* y[kLanes * kMostChained];
    // Every link continues over the same indices (see ContinuesAlike). The links below a root are stored
    // nowhere (see EvalChain); a root given a place in `into` is filtered straight there, and its own values
    // are then neither stored nor slid: nothing else reads a tree's root.
    const int from = first.ContinuedFrom();
    for (int l = 0; l < lanesCount; ++l) {
      CCIirOp& op = *lanes[l];
      const float* operand = op.m_chain.front()->m_operand->Eval(0);
      for (size_t i = 0; i < length; ++i) {
        filters[static_cast<size_t>(l) * length + i] = op.m_chain[i]->m_filter.get();
        y[static_cast<size_t>(l) * length + i] = nullptr;
      }
      float* const place = into != nullptr && from >= 0 ? into[indices[l]] : nullptr;
      if (place != nullptr) {
        y[static_cast<size_t>(l) * length + length - 1] = place + from;
        values[indices[l]] = nullptr;
      } else {
        op.BeginEval(0);
        y[static_cast<size_t>(l) * length + length - 1] = op.Values() + from;
        values[indices[l]] = op.Values();
      }
      x[l] = operand + from;
    }
    if (first.m_last >= from)
      CBiquad::FilterBlockChains(filters, static_cast<int>(length), lanesCount, x, y,
                                 static_cast<size_t>(first.m_last - from + 1));
    lanesCount = 0;
  };
  for (int k = 0; k < count; ++k) {
    CCIirOp* op = iirs[k];
    if (op != nullptr) op->FindChain();
    if (op == nullptr || op->m_chain.empty()) {
      values[k] = roots[k]->Eval(0);
      continue;
    }
    // Alike: as many links over the same indices (every link of a chain continues alike its root).
    if (lanesCount > 0 && (op->m_chain.size() != lanes[0]->m_chain.size() || !op->ContinuesAlike(*lanes[0]))) flush();
    lanes[lanesCount] = op;
    indices[lanesCount++] = k;
    if (lanesCount == kLanes) flush();
  }
  flush();
}
