#include <cmath>
#include <limits>

#include "wavestore/model/rfmtops.h"
#include "wavestore/model/wavestoreassert.h"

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
      WAVESTORE_ASSERT(false, "RFMTSUM");
      return FALSE;
  }
}

void CCSumOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMTSUM");
  if (m_operand) m_operand->Plan(frequency, samplesRec, first - m_before, last + m_after);
}

namespace {
// The sum of a window of values as a float sum gives it, kept as a running sum: the finite values add up in
// double precision, the infinities and NaNs are counted, so a value leaving the window takes its
// contribution with it.
class WindowSum {
 public:
  void Add(float x) { Count(x, 1); }
  void Remove(float x) { Count(x, -1); }
  float Value() const {
    if (m_nans > 0 || (m_positive > 0 && m_negative > 0)) return std::numeric_limits<float>::quiet_NaN();
    if (m_positive > 0) return std::numeric_limits<float>::infinity();
    if (m_negative > 0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(m_sum);
  }

 private:
  void Count(float x, int sign) {
    if (std::isfinite(x))
      m_sum += sign * static_cast<double>(x);
    else if (std::isnan(x))
      m_nans += sign;
    else if (x > 0)
      m_positive += sign;
    else
      m_negative += sign;
  }

  double m_sum = 0.0;
  int m_nans = 0;
  int m_positive = 0;
  int m_negative = 0;
};
}  // namespace

float* CCSumOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  const int last = m_last;
  float* v = Values();
  // The window of the first index is summed whole, each further index moves it by one: the cost per
  // sample does not grow with the reach.
  WindowSum sum;
  for (int k = first - m_before; k <= first + m_after; ++k) sum.Add(x[k]);
  v[first] = sum.Value();
  for (int i = first + 1; i <= last; ++i) {
    sum.Add(x[i + m_after]);
    sum.Remove(x[i - 1 - m_before]);
    v[i] = sum.Value();
  }
  return v;
}
