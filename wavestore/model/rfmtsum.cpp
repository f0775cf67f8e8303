#include "bedrock/assertion.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCSumOp, CCUsrOp)

namespace {
// The farthest a moving sum reaches either way. A formula nests only so many sums (its tokens are limited),
// so with this reach every index range stays well inside an int.
const float kMaxReach = 1000000.0f;

bool IsReach(void* value) {
  const float reach = *static_cast<const float*>(value);
  return reach >= 0.0f && reach <= kMaxReach;
}
}  // namespace

int CCSumOp::GetArgType(int index) const { return ArgTypeOf(index, "RFMTSUM"); }

BOOL CCSumOp::SetArgValue(int index, void* value) {
  switch (index) {
    case 0:
      SetOperand(value, "RFMTSUM");
      return TRUE;
    case 1:
      if (!IsReach(value)) return FALSE;
      m_before = ToInt(value);
      return TRUE;
    case 2:
      // The look-ahead is compared with the look-behind as written: SUM(X,3,1) is refused.
      if (!IsReach(value)) return FALSE;
      m_after = ToInt(value);
      return m_after >= m_before;
    default:
      KVT_ASSERT(false, "RFMTSUM");
      return FALSE;
  }
}

void CCSumOp::Init(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMTSUM");
  if (m_operand) m_operand->Init(frequency, samplesRec, first - m_before, last + m_after);
}

float* CCSumOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  const int last = m_last;
  float* v = Values();
  for (int i = first; i <= last; ++i) v[i] = 0.0f;
  // Term by term over the range: each value still sums its terms from 0 in increasing index order,
  // and the inner loop is a plain vector loop.
  for (int k = -m_before; k <= m_after; ++k) {
    for (int i = first; i <= last; ++i) v[i] += x[i + k];
  }
  return v;
}
