/*
 * Rectifies one operand sample by sample; planning passes the operand the same range, so index i
 * means the same sample in both buffers.
 */
#include <cmath>

#include "bedrock/assertion.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCAbsOp, CCUsrOp)

int CCAbsOp::GetArgType(int index) const { return ArgTypeOf(index, "RFMTABS"); }

BOOL CCAbsOp::SetArgValue(int index, void* value) {
  KVT_ASSERT(index == 0, "RFMTABS");
  if (index == 0) SetOperand(value, "RFMTABS");
  return TRUE;
}

void CCAbsOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMTABS");
  if (m_operand) m_operand->Plan(frequency, samplesRec, first, last);
}

float* CCAbsOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  float* v = Values();
  // m_last is inclusive; an operand sample of -3.5 gives 3.5, and a NaN stays NaN.
  for (int i = first; i <= m_last; ++i) v[i] = std::fabs(x[i]);
  return v;
}
