// The compiled form of channel formulas: expression nodes, the operands they name, and the functions that
// own them.
//
// Samples are addressed by a signed index relative to the output record being computed: 0 is its first
// sample, negative indices lie in earlier records, indices from the samples per record on in later ones.
// Every node produces its values over one contiguous range [first, last] fixed by Plan; Eval returns an
// address v with v[i] the value at index i for i in that range. Ranges only ever grow outwards from the
// output record, so first <= 0 <= last for every node in use and v points into the node's own buffer.
//
// Plan fixes the ranges of a whole tree without making any buffer, so that the compiler can add up what
// the buffers need (CountSamples) before MakeBuffers makes them; Init does both for one tree. All buffers
// are made at compile time; Eval allocates nothing. Arithmetic is single precision
// without range checks: a division by zero gives an infinity or a NaN, which propagates.
//
// A continuation (the record after the one evaluated before) moves every index range one record later. A
// node's values then are its previous values moved one record towards the start, followed by the newest
// record's: each node slides its window one record along its buffer and computes only the newest
// samples-per-record indices, which gives the same values as computing the whole range again (the IIR
// operator keeps its filter state across the move, as it does anyway). Buffers hold room beyond the range
// so that sliding moves no values but once every so many records (see CSlidingValues).
//
// Failed preconditions are reported under the unit RFMT (operators under their own units). One thread at a
// time, but for the parts of an evaluation of a pointwise tree (EvalRange).
#pragma once

#include <memory>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CFmtSigRec;
class CSlidingCursor;

// The values (floats) in a cache line: the inputs' buffers are aligned to it, and a global computed in
// parts on several threads is split at whole lines of it, so that each part reads whole lines.
constexpr int kValuesPerLine = 16;

// The window of a buffer over an index range of fixed length that moves one step (a record) later at a
// time. The buffer holds the range and room behind it (CSlidingValues::Capacity samples): a slide only
// moves the window's start, and once the room is used up the kept values are moved back to the buffer's
// start in one copy. The room is the range's length, at least one record and at most 64 Ki samples, so a
// continuation copies at most about one record's values on average. Several buffers of one length and step
// can slide on one cursor (the inputs of a montage): moving the window then writes nothing of their owners.
class CSlidingCursor {
 public:
  CSlidingCursor() = default;
  CSlidingCursor(long long length, long long step);
  size_t GetLength() const { return m_length; }
  size_t GetStep() const { return m_step; }
  size_t GetOffset() const { return m_offset; }
  // Moves the window one step later: its first length - step values are to be the last ones it held
  // before, which each buffer on the cursor then moves (MoveKept).
  void Slide();
  // Moves a buffer's kept values when the last Slide put the window back at the buffer's start.
  void MoveKept(float* buffer) const;
  // Puts the window back at the buffer's start (a full evaluation writes every value anew).
  void Rewind() {
    m_offset = 0;
    m_moveFrom = kNone;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t m_length = 0;
  size_t m_step = 0;
  size_t m_capacity = 0;
  size_t m_offset = 0;
  size_t m_moveFrom = kNone;  // where the kept values start after a slide back to the start
};

// A buffer of its own sliding on a cursor of its own.
class CSlidingValues {
 public:
  // The samples a range of this length with this step takes (the budget of a compile adds these up).
  static long long Capacity(long long length, long long step);
  // Makes the buffer for the range, every value fill, the window at the buffer's start.
  void Make(long long length, long long step, float fill);
  void Drop();
  // The first value of the window.
  float* Window() { return m_data.data() + m_cursor.GetOffset(); }
  size_t GetLength() const { return m_cursor.GetLength(); }
  void Slide() {
    m_cursor.Slide();
    m_cursor.MoveKept(m_data.data());
  }
  void Rewind() { m_cursor.Rewind(); }

 private:
  std::vector<float> m_data;
  CSlidingCursor m_cursor;
};

// A node of an expression tree; it owns its operand nodes.
class CCNode : public CObject {
  DECLARE_DYNAMIC(CCNode)
 public:
  ~CCNode() override = default;

  // Fixes the node's range and plans the operands with the ranges they must deliver; makes no value
  // buffer. frequency and samplesRec are those of the function the node belongs to.
  virtual void Plan(int frequency, int samplesRec, int first, int last) = 0;
  // Plan, then MakeBuffers.
  void Init(int frequency, int samplesRec, int first, int last);
  // The samples of the value buffers of this node and its operands, as planned.
  long long CountSamples() const;
  // Makes the value buffers of this node and its operands, as planned.
  void MakeBuffers();
  // Computes the values over the range; full = 0 continues from the previous call for the record after it
  // (only inputs and the IIR operator tell the two apart).
  virtual float* Eval(int full) = 0;
  // A pointwise tree (operators, numbers and variables alone) computes each index from the same index of
  // its operands, so the indices of one evaluation can be computed in parts, on several threads at once:
  // BeginRange once (the buffers slide as Eval slides them; it returns the first index to compute), then
  // EvalRange for parts of [first, GetLast()] that do not overlap and together cover it. The values are
  // then those Eval gives, bit for bit. EvalRange returns the address Eval returns. Other nodes report a
  // call under the unit RFMT.
  virtual bool IsPointwise() const { return false; }
  virtual int BeginRange(int full);
  virtual float* EvalRange(int from, int to);
  // The address Eval returns, for a node that computes values of its own (an operator), from BeginRange on.
  float* GetOwnValues() { return Values(); }
  // For a number or a variable whose buffer the compile made: the address Eval returns is base plus the
  // cursor's offset (base alone without a cursor) as long as the buffers stay. False: ask Eval.
  virtual bool GetValueSource(const float*& base, const CSlidingCursor*& cursor) { return false; }

  int GetFirst() const { return m_first; }
  int GetLast() const { return m_last; }

 protected:
  CCNode() = default;
  // Stores the range and the record length and sizes the buffer; reports a second call under the unit.
  void InitRange(int samplesRec, int first, int last, const char* unit);
  // The first index Eval must compute: first for a full evaluation; for a continuation the values slide one
  // record towards the start and only the newest record's indices are left to compute.
  int BeginEval(int full);
  // The address v with v[first] the value at index first (valid until the next BeginEval).
  float* Values() { return m_values.Window() - m_first; }
  // Reports an Eval before Init under the given unit; TRUE when the node is initialised.
  BOOL CheckInitialised(const char* unit) const;
  // The operand nodes this node owns (index 0 to GetNumOperands() - 1; null where one is missing).
  virtual int GetNumOperands() const { return 0; }
  virtual CCNode* GetOperand(int index) const { return nullptr; }
  // The samples of this node's range (0: the node keeps no values), and making its buffer (zeros unless
  // the node knows its values).
  virtual long long GetBufferSamples() const { return m_last - m_first + 1LL; }
  virtual void MakeBuffer();

  int m_first = 0;
  int m_last = -1;
  int m_samplesRec = 0;
  CSlidingValues m_values;
  bool m_initialised = false;
};

// v[i] = left[i] op right[i].
class CCInfixOp : public CCNode {
  DECLARE_DYNAMIC(CCInfixOp)
 public:
  enum { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };
  // Takes ownership of both operands.
  CCInfixOp(int op, CCNode* left, CCNode* right);
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  bool IsPointwise() const override;
  int BeginRange(int full) override;
  float* EvalRange(int from, int to) override;

 protected:
  int GetNumOperands() const override { return 2; }
  CCNode* GetOperand(int index) const override { return index == 0 ? m_left.get() : m_right.get(); }
  void MakeBuffer() override;

 private:
  // Computes the values over [first, last] into v, with the operands' values from operand(node) (their
  // Eval or EvalRange). A left operand that is an infix operator itself is computed into v first and its
  // own buffer stays unused, so that a chain such as E1+E2+...+EN (the sum of an average over many inputs)
  // goes through one buffer; every value sees the same operations in the same order as one node at a time.
  template <class Operand>
  void CombineInto(float* v, int first, int last, const Operand& operand);
  // BeginRange of the operands of this node and of the chain below it.
  void BeginOperands(int full);

  int m_op;
  std::unique_ptr<CCNode> m_left;
  std::unique_ptr<CCNode> m_right;
  CCInfixOp* m_chained = nullptr;  // the left operand when it is an infix operator (same range; set by Plan)
  bool m_chainLink = false;        // the chained operand of another infix operator (set by its Plan)
  // The top of a chain whose operands are all numbers and variables (made by MakeBuffer; empty otherwise):
  // the steps' right operands and operators from the bottom up and the bottom's left operand, and their
  // addresses as BeginRange takes them, so that each part of an evaluation in parts only computes.
  std::vector<CCNode*> m_leafNodes;
  std::vector<char> m_leafOps;
  std::vector<const float*> m_leafOperands;
  CCNode* m_leafBottom = nullptr;
  const float* m_leafFirst = nullptr;
  // Where the leaves' values lie (GetValueSource; the bottom's last), asked at the first BeginRange after
  // MakeBuffer, when every buffer is made; empty when a leaf cannot tell.
  struct LeafSource {
    const float* base;
    const CSlidingCursor* cursor;
  };
  std::vector<LeafSource> m_leafSources;
  bool m_leafSourcesAsked = false;
};

// v[i] = operand[i] (op 0) or -operand[i] (op 1).
class CCPrefixOp : public CCNode {
  DECLARE_DYNAMIC(CCPrefixOp)
 public:
  enum { Plus = 0, Minus = 1 };
  CCPrefixOp(int op, CCNode* operand);
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  bool IsPointwise() const override { return m_operand->IsPointwise(); }
  int BeginRange(int full) override;
  float* EvalRange(int from, int to) override;

 protected:
  int GetNumOperands() const override { return 1; }
  CCNode* GetOperand(int) const override { return m_operand.get(); }

 private:
  // Writes the operand's values x over [first, last], negated or not, and returns the address.
  float* Negate(const float* x, int first, int last);
  int m_op;
  std::unique_ptr<CCNode> m_operand;
};

// A number of the formula; its buffer is filled once when it is made.
class CCConstant : public CCNode {
  DECLARE_DYNAMIC(CCConstant)
 public:
  explicit CCConstant(float value) : m_value(value) {}
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  bool IsPointwise() const override { return true; }
  int BeginRange(int) override { return m_last + 1; }
  float* EvalRange(int, int) override { return Eval(0); }
  bool GetValueSource(const float*& base, const CSlidingCursor*& cursor) override;

 protected:
  void MakeBuffer() override;

 private:
  float m_value;
};

class CCVar;

// A reference to an input or a global; the variable is not owned. Plan widens the variable's range to
// cover the node's; Eval hands out the variable's values without copying them (the node has no buffer).
class CCVarRef : public CCNode {
  DECLARE_DYNAMIC(CCVarRef)
 public:
  explicit CCVarRef(CCVar* var) : m_var(var) {}
  void Plan(int frequency, int samplesRec, int first, int last) override;
  float* Eval(int full) override;
  bool IsPointwise() const override { return true; }
  int BeginRange(int) override { return m_last + 1; }
  float* EvalRange(int, int) override { return Eval(0); }
  bool GetValueSource(const float*& base, const CSlidingCursor*& cursor) override;

 protected:
  long long GetBufferSamples() const override { return 0; }
  void MakeBuffer() override {}

 private:
  CCVar* m_var;
};

// An operator function of the formula language: its first argument an expression, the others numeric
// constants. The compiler asks GetNumArgs, then for each argument GetArgType and hands the value to
// SetArgValue. Operator classes are made by their run-time class, one object per call in a formula.
class CCUsrOp : public CCNode {
  DECLARE_DYNAMIC(CCUsrOp)
 public:
  enum { ArgConstant = 0, ArgExpression = 1 };
  virtual int GetNumArgs() const = 0;
  virtual int GetArgType(int index) const = 0;
  // value: a CCNode* (ownership passes to the operator) for an expression argument, a float* for a
  // constant. FALSE when the value is not acceptable; the value is kept either way.
  virtual BOOL SetArgValue(int index, void* value) = 0;

 protected:
  CCUsrOp() = default;
  // Takes an expression argument; a value that is not a node is reported under the unit.
  void SetOperand(void* value, const char* unit);
  // The common argument layout: argument 0 an expression, the others constants; an index beyond the
  // arguments is reported under the unit and gives -1.
  int ArgTypeOf(int index, const char* unit) const;
  // Whole number of a constant: the float truncated towards zero; a constant outside the range of int (or
  // a NaN) gives INT_MIN, which no operator accepts.
  static int ToInt(void* value);
  static float ToFloat(void* value) { return *static_cast<const float*>(value); }
  int GetNumOperands() const override { return 1; }
  CCNode* GetOperand(int) const override { return m_operand.get(); }

  std::unique_ptr<CCNode> m_operand;
};

// A named operand of formulas. first and last are the union of all ranges asked of it; last = -1 means that
// no formula uses it.
class CCVar : public CObject {
  DECLARE_DYNAMIC(CCVar)
 public:
  virtual LPCSTR GetName() const = 0;
  virtual LPCSTR GetReference() const = 0;
  virtual UINT GetSamplesRec() const = 0;
  virtual UINT GetFrequency() const = 0;
  virtual UINT GetType() const = 0;
  virtual UINT GetUnit() const = 0;
  // v with v[i] the value at index i, for i in [first, last].
  virtual float* GetValues() = 0;
  // As CCNode::GetValueSource.
  virtual bool GetValueSource(const float*&, const CSlidingCursor*&) { return false; }

  int GetFirst() const { return m_first; }
  int GetLast() const { return m_last; }
  BOOL IsUsed() const { return m_last != -1; }
  void Widen(int first, int last);
  void ResetRange() {
    m_first = 0;
    m_last = -1;
  }

 protected:
  CCVar() = default;
  int m_first = 0;
  int m_last = -1;
};

// One formula: an output channel or the body of a global. Name and reference are kept upper-cased; the
// properties start as "not known" and are adopted from the first operand that carries them.
class CCFunction : public CObject {
  DECLARE_DYNAMIC(CCFunction)
 public:
  CCFunction(LPCSTR name, LPCSTR formula);
  // Back to "not compiled": no tree, every property not known.
  void Reset();

  CString m_name;
  CString m_formula;
  UINT m_samplesRec = 0;     // 0: not known
  UINT m_frequency = 0;      // 0: not known
  WORD m_type = 0xFFFF;      // 0xFFFF: not known
  WORD m_unit = 0xFFFF;      // 0xFFFF: not known
  CString m_reference;       // empty: not known
  std::unique_ptr<CCNode> m_root;
};

// One recorded channel: channel index = its position in the input records. Its buffer holds the indices
// [first, last] and is made by the compiler only when some formula uses the input.
class CCInputVar : public CCVar {
  DECLARE_DYNAMIC(CCInputVar)
 public:
  CCInputVar(int channel, LPCSTR name, LPCSTR reference, UINT samplesRec, UINT frequency, WORD type, WORD unit);

  LPCSTR GetName() const override { return m_name; }
  LPCSTR GetReference() const override { return m_reference; }
  UINT GetSamplesRec() const override { return m_samplesRec; }
  UINT GetFrequency() const override { return m_frequency; }
  UINT GetType() const override { return m_type; }
  UINT GetUnit() const override { return m_unit; }
  float* GetValues() override { return Buffer() + m_cursor->GetOffset() - m_first; }
  bool GetValueSource(const float*& base, const CSlidingCursor*& cursor) override;

  int GetChannel() const { return m_channel; }
  // Extends the range to the end of the record at the last record offset; makes no buffer.
  void PlanBuffer(int lastRecOfs);
  // The length of the range, and the samples the buffer takes (with room to align it to a cache line).
  long long GetRangeLength() const { return m_last - m_first + 1LL; }
  long long GetBufferSamples() const { return CSlidingValues::Capacity(GetRangeLength(), m_samplesRec) + kValuesPerLine - 1; }
  // Makes the buffer, zero-filled, to slide with the cursor (made for GetRangeLength() and the samples per
  // record; it outlives the buffer), with the value at alignedIndex at the start of a cache line while the
  // window is at the buffer's start.
  void MakeBuffer(const CSlidingCursor* cursor, int alignedIndex);
  void DropBuffer();
  // Fills the buffer from a whole window (records[k] = the record at offset firstRecOfs + k), with the
  // cursor rewound.
  void Load(CFmtSigRec** records, int firstRecOfs);
  // After the cursor slid: moves the kept values when the window went back to the start, and returns where
  // the GetSamplesRec() samples of the input's channel of the record newly entering the window go (the
  // caller copies them there).
  float* MakeRoom();

 private:
  int m_channel;
  CString m_name;
  CString m_reference;
  UINT m_samplesRec;
  UINT m_frequency;
  WORD m_type;
  WORD m_unit;
  float* Buffer() { return m_data.data() + m_start; }
  std::vector<float> m_data;
  size_t m_start = 0;  // where the buffer starts in m_data
  const CSlidingCursor* m_cursor = nullptr;
};

// One global formula (macro); its properties are those of its function.
class CCGlobalVar : public CCVar {
  DECLARE_DYNAMIC(CCGlobalVar)
 public:
  CCGlobalVar(LPCSTR name, LPCSTR formula) : m_function(name, formula) {}

  LPCSTR GetName() const override { return m_function.m_name; }
  LPCSTR GetReference() const override { return m_function.m_reference; }
  UINT GetSamplesRec() const override { return m_function.m_samplesRec; }
  UINT GetFrequency() const override { return m_function.m_frequency; }
  UINT GetType() const override { return m_function.m_type; }
  UINT GetUnit() const override { return m_function.m_unit; }
  // The values of the latest evaluation; asking a global that no formula uses is reported.
  float* GetValues() override;

  CCFunction& GetFunction() { return m_function; }
  // Evaluates the body once for this record; every reference then reads the kept values.
  void Evaluate(int full) { m_values = m_function.m_root->Eval(full); }
  // The same in parts, when the body is pointwise and computes values of its own (an operator at the
  // top): BeginParts, then EvaluatePart for parts of [first, GetFunction().m_root->GetLast()] that do not
  // overlap and together cover it (on any threads at once); the kept values are then those Evaluate gives.
  bool EvaluatesInParts() const;
  // Returns the first index to compute.
  int BeginParts(int full);
  void EvaluatePart(int from, int to) { m_function.m_root->EvalRange(from, to); }

 private:
  float* m_values = nullptr;
  CCFunction m_function;
};
