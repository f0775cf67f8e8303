#include "bedrock/assertion.h"
#include <cmath>
#include <limits>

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

void CCSumOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMTSUM");
  if (m_operand) m_operand->Plan(frequency, samplesRec, first - m_before, last + m_after);
}

namespace {

void Count(CCSumOp::Window& w, float x, int sign) {
  if (std::isfinite(x))
    w.sum += sign * static_cast<double>(x);
  else if (std::isnan(x))
    w.nans += sign;
  else if (x > 0)
    w.positive += sign;
  else
    w.negative += sign;
}

// The float sum of the window as IEEE arithmetic gives it, within rounding.
float Value(const CCSumOp::Window& w) {
  if (w.nans > 0 || (w.positive > 0 && w.negative > 0)) return std::numeric_limits<float>::quiet_NaN();
  if (w.positive > 0) return std::numeric_limits<float>::infinity();
  if (w.negative > 0) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(w.sum);
}

// The window of x[from] to x[to] afresh: four partial sums, then the careful count only when they are not
// finite.
CCSumOp::Window Sum(const float* x, int from, int to) {
  double partial[4] = {0.0, 0.0, 0.0, 0.0};
  int k = from;
  for (; k + 3 <= to; k += 4) {
    partial[0] += x[k];
    partial[1] += x[k + 1];
    partial[2] += x[k + 2];
    partial[3] += x[k + 3];
  }
  for (; k <= to; ++k) partial[0] += x[k];
  CCSumOp::Window w;
  w.sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
  if (std::isfinite(w.sum)) return w;
  w = CCSumOp::Window();
  for (k = from; k <= to; ++k) Count(w, x[k], 1);
  return w;
}

}  // namespace

float* CCSumOp::Eval(int full) {
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  const int last = m_last;
  float* v = Values();
  // Each index moves the window of the one before by one: the cost per sample does not grow with the
  // reach. A continuation goes on from the window of the last index evaluated, now first - 1.
  int i = first;
  if (full || !m_haveWindow) {
    m_window = Sum(x, first - m_before, first + m_after);
    v[i++] = Value(m_window);
  } else if (i <= last) {
    // The value leaving the window at the first index lies just before the operand's range: it was kept
    // from the previous call.
    Count(m_window, x[i + m_after], 1);
    Count(m_window, m_leaving, -1);
    v[i] = Value(m_window);
    ++i;
  }
  for (; i <= last; ++i) {
    Count(m_window, x[i + m_after], 1);
    Count(m_window, x[i - 1 - m_before], -1);
    v[i] = Value(m_window);
  }
  // A continuation moves the indices one record on: this value is then the one before the operand's range.
  m_leaving = x[last - m_before];
  m_haveWindow = true;
  return v;
}
