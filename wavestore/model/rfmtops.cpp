/*
 * Takes the arguments the two filter operators share, one index per call; a type outside 1 to 4,
 * or a length the derived operator refuses, returns FALSE.
 */
#include "wavestore/model/rfmtops.h"

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CCFilterOp, CCUsrOp)

BOOL CCFilterOp::SetArgValue(int index, void* value) {
  switch (index) {
    case 0:
      SetOperand(value, m_unit);
      return TRUE;
    case 1:
      m_type = ToInt(value);
      return m_type >= 1 && m_type <= 4;
    case 2:
      return SetLength(ToInt(value));
    case 3:
      m_cut1 = ToFloat(value);
      return TRUE;
    case 4:
      m_cut2 = ToFloat(value);
      return TRUE;
    default:
      KVT_ASSERT(false, m_unit);
      return FALSE;
  }
}
