// The operator functions of the formula language. Each takes its first argument as an expression and the
// others as numeric constants (whole numbers are the constant truncated towards zero), asks its operand for
// the range it needs and computes its values over its own range in single precision.
//
//   ABS(x)                         |x[i]|
//   CMP(x, low, high, in, out)     in when low <= x[i] <= high, else out (also for a NaN); needs high >= low
//   SUM(x, b, a)                   x[i - b] + ... + x[i + a] (a running sum in double precision, so equal
//                                  to the float sum within rounding); needs a >= b, both at most 1000000
//   FIR(x, type, N, cut1, cut2)    zero-phase windowed-sinc filter of half-length N (odd, 1 to 63), type 1
//                                  low-pass at cut2, 2 high-pass at cut1, 3 band-pass and 4 band-stop
//                                  between cut1 and cut2 (Hz); needs N samples on either side
//   IIR(x, type, n, cut1, cut2)    Butterworth filter of order n (1 to 10) as a cascade of second-order
//                                  sections, types as FIR; causal, with 128 n samples of warm-up before
//                                  the range
//
// Failed preconditions are reported under RFMTABS, RFMTCMP, RFMTSUM, RFMTFIR and rfmtiir.
#pragma once

#include <memory>
#include <vector>

#include "wavestore/model/rfmtnode.h"

class CBiquad;

class CCAbsOp : public CCUsrOp {
  DECLARE_DYNCREATE(CCAbsOp)
 public:
  static LPCSTR GetName() { return "ABS"; }
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  int GetNumArgs() const override { return 1; }
  int GetArgType(int index) const override;
  BOOL SetArgValue(int index, void* value) override;
};

class CCCmpOp : public CCUsrOp {
  DECLARE_DYNCREATE(CCCmpOp)
 public:
  static LPCSTR GetName() { return "CMP"; }
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  int GetNumArgs() const override { return 5; }
  int GetArgType(int index) const override;
  BOOL SetArgValue(int index, void* value) override;

 private:
  float m_low = 0;
  float m_high = 0;
  float m_inside = 0;
  float m_outside = 0;
};

class CCSumOp : public CCUsrOp {
  DECLARE_DYNCREATE(CCSumOp)
 public:
  static LPCSTR GetName() { return "SUM"; }
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  int GetNumArgs() const override { return 3; }
  int GetArgType(int index) const override;
  BOOL SetArgValue(int index, void* value) override;

  // The running sum of a window: the finite values added up in double precision, the infinities and NaNs
  // counted, so that a value leaving the window takes its contribution with it.
  struct Window {
    double sum = 0.0;
    int nans = 0;
    int positive = 0;
    int negative = 0;
  };

 private:
  int m_before = 0;
  int m_after = 0;
  // The window of the last index evaluated; a continuation goes on from it, so that the cost of a record
  // does not grow with the reach. A full evaluation sums the first window afresh.
  Window m_window;
  bool m_haveWindow = false;
  // The operand's value at the last index's look-behind, the first to leave the window at a continuation.
  float m_leaving = 0;
};

// The arguments FIR and IIR share: x, type (1 to 4), a length that each checks its own way, cut1 and cut2
// (Hz).
class CCFilterOp : public CCUsrOp {
  DECLARE_DYNAMIC(CCFilterOp)
 public:
  int GetNumArgs() const override { return 5; }
  int GetArgType(int index) const override { return ArgTypeOf(index, m_unit); }
  BOOL SetArgValue(int index, void* value) override;

 protected:
  explicit CCFilterOp(const char* unit) : m_unit(unit) {}
  // Keeps the third argument; FALSE when the operator does not accept it.
  virtual BOOL SetLength(int length) = 0;

  const char* m_unit;  // source unit named in precondition reports
  int m_type = 0;
  float m_cut1 = 0;
  float m_cut2 = 0;
};

class CCFirOp : public CCFilterOp {
  DECLARE_DYNCREATE(CCFirOp)
 public:
  CCFirOp() : CCFilterOp("RFMTFIR") {}
  static LPCSTR GetName() { return "FIR"; }
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;

  // Coefficient j (0 to N) as designed by Init.
  float GetCoefficient(int j) const { return m_h[static_cast<size_t>(j)]; }

 private:
  BOOL SetLength(int length) override;

  int m_halfLength = 0;
  std::vector<float> m_h;  // 2N + 1 coefficients; h[0] to h[N] are used
};

class CCIirOp : public CCFilterOp {
  DECLARE_DYNCREATE(CCIirOp)
 public:
  CCIirOp();
  ~CCIirOp() override;
  static LPCSTR GetName() { return "IIR"; }
  void Plan(int frequency, int samplesRec, int first, int last) override;
  // Full: the filter starts from rest 128 n samples before first. Continuation: the stored values move one
  // record back and only the operand's newest record is filtered, continuing the state.
  float* Eval(int full) override;
  // The continuation (Eval(0)) of several trees at once, values[k] what roots[k]->Eval(0) returns; iirs[k] is
  // roots[k] when it is an IIR operator, else null. The roots whose chains (see EvalChain) have the same
  // length and indices are filtered together, up to CBiquad::kMostLanes at a time, bit for bit as each
  // alone; the others are evaluated on their own. Where into (may be null) gives a place for root k (room
  // for the indices 0 to its last), a root filtered together writes its values there and values[k] is null.
  static void EvalChains(CCNode* const* roots, CCIirOp* const* iirs, int count, float** values,
                         float* const* into = nullptr);

 private:
  BOOL SetLength(int length) override;
  // Finds the chain EvalChain continues through, once.
  void FindChain();
  // A continuation through this operator and the IIR operators it applies to one after the other, in one
  // pipeline; null when the operand is no IIR operator that continues over the same indices.
  float* EvalChain();
  // Whether a continuation computes the same indices here as in `other`.
  bool ContinuesAlike(const CCIirOp& other) const;
  // The first index a continuation computes (what BeginEval(0) returns where the record fits the values).
  int ContinuedFrom() const;

  int m_order = 0;
  std::unique_ptr<CBiquad> m_filter;
  // EvalChain's operators, innermost first, and their filters; found at the first continuation (the tree
  // and its ranges stay as planned), empty when there is no chain.
  bool m_chainFound = false;
  std::vector<CCIirOp*> m_chain;
  std::vector<CBiquad*> m_chainFilters;
};
