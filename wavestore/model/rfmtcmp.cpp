/*
 * Turns each operand sample into one of two constants, depending on whether it lies within a band
 * whose bounds both count as inside.
 */
#include "bedrock/assertion.h"
#include "wavestore/model/rfmtops.h"

IMPLEMENT_DYNCREATE(CCCmpOp, CCUsrOp)

int CCCmpOp::GetArgType(int index) const { return ArgTypeOf(index, "RFMTCMP"); }

BOOL CCCmpOp::SetArgValue(int index, void* value) {
  switch (index) {
    case 0:
      SetOperand(value, "RFMTCMP");
      return TRUE;
    case 1:
      m_low = ToFloat(value);
      return TRUE;
    case 2:
      m_high = ToFloat(value);
      // Compares with m_low, so argument 1 must be set before argument 2: low 5 with high 3 is
      // refused, equal bounds pass.
      return m_high >= m_low;
    case 3:
      m_inside = ToFloat(value);
      return TRUE;
    case 4:
      m_outside = ToFloat(value);
      return TRUE;
    default:
      KVT_ASSERT(false, "RFMTCMP");
      return FALSE;
  }
}

void CCCmpOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMTCMP");
  if (m_operand) m_operand->Plan(frequency, samplesRec, first, last);
}

float* CCCmpOp::Eval(int full) {
  // The operand must be evaluated first, because the loop reads its samples at the same indices.
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  float* v = Values();
  // Written as a test for inside, so that a NaN (which compares false) lands outside.
  for (int i = first; i <= m_last; ++i) v[i] = (m_low <= x[i] && x[i] <= m_high) ? m_inside : m_outside;
  return v;
}
