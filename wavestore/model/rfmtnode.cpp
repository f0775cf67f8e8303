/*
 * Evaluates the trees of compiled formulas over fixed index ranges, keeping computed values in
 * buffers that slide from record to record. Plan runs down a tree first, fixing ranges and
 * widening those of the variables it reaches; the buffers are then sized from these ranges, which
 * must not change afterwards. During evaluation inputs supply copied samples, globals the address
 * of their latest result, and infix and prefix operators combine values of equal index. A chain of
 * infix operators linked through their left operands is computed into its top node's buffer,
 * either whole by Eval or in parts by BeginRange and EvalRange.
 */
#include "wavestore/model/rfmtnode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bedrock/assertion.h"
#include "mathkit/kernels.h"
#include "wavestore/model/sigrec.h"

IMPLEMENT_DYNAMIC(CCNode, CObject)
IMPLEMENT_DYNAMIC(CCInfixOp, CCNode)
IMPLEMENT_DYNAMIC(CCPrefixOp, CCNode)
IMPLEMENT_DYNAMIC(CCConstant, CCNode)
IMPLEMENT_DYNAMIC(CCVarRef, CCNode)
IMPLEMENT_DYNAMIC(CCUsrOp, CCNode)
IMPLEMENT_DYNAMIC(CCVar, CObject)
IMPLEMENT_DYNAMIC(CCFunction, CObject)
IMPLEMENT_DYNAMIC(CCInputVar, CCVar)
IMPLEMENT_DYNAMIC(CCGlobalVar, CCVar)

namespace {
// The most room a sliding buffer keeps behind its range, in samples.
const long long kMaxRoom = 65536;

}  // namespace

// Only the numbers are stored here; CountSamples and MakeBuffer derive the buffer's size from them
// later, so this must come first.
void CCNode::InitRange(int samplesRec, int first, int last, const char* unit) {
  KVT_ASSERT(!m_initialised, unit);
  m_initialised = true;
  m_samplesRec = samplesRec;
  m_first = first;
  m_last = last;
}

void CCNode::Init(int frequency, int samplesRec, int first, int last) {
  Plan(frequency, samplesRec, first, last);
  MakeBuffers();
}

// The room is never less than one step, so at least one slide fits before values must be copied.
// Length 200 with step 256 gives 200 + 256 = 456; length 100000 with step 256 gives 100000 + 65536
// = 165536. An empty range takes nothing.
long long CSlidingValues::Capacity(long long length, long long step) {
  if (length <= 0) return 0;
  const long long room = std::max(std::min(length, kMaxRoom), step);
  return length + room;
}

// Cursor and storage get their size from the same Capacity call, which is what keeps a slid window
// inside m_data.
void CSlidingValues::Make(long long length, long long step, float fill) {
  m_cursor = CSlidingCursor(length, step);
  m_data.assign(static_cast<size_t>(Capacity(length, step)), fill);
}

// Swapping with an empty vector gives the memory back; clear() would keep the allocation.
void CSlidingValues::Drop() {
  std::vector<float>().swap(m_data);
  m_cursor = CSlidingCursor();
}

CSlidingCursor::CSlidingCursor(long long length, long long step)
    : m_length(static_cast<size_t>(std::max(length, 0LL))),
      m_step(static_cast<size_t>(std::max(step, 0LL))),
      m_capacity(static_cast<size_t>(CSlidingValues::Capacity(length, step))) {}

// With length 300 and step 100 the capacity is 600: the offset goes 100, 200, 300, and the fourth
// slide would end at 700, so the window returns to 0 and the 200 kept values are to be fetched
// from 400.
void CSlidingCursor::Slide() {
  m_moveFrom = kNone;
  // A step as long as the window leaves no old value in it, so the window can stay where it is and
  // be overwritten.
  if (m_step >= m_length) return;
  if (m_offset + m_step + m_length <= m_capacity) {
    m_offset += m_step;
    return;
  }
  m_moveFrom = m_offset + m_step;
  m_offset = 0;
}

// Must run after each Slide and before new samples are written, or these would overwrite values
// still to be moved. Source and target can overlap when the range is longer than the room, hence
// memmove.
void CSlidingCursor::MoveKept(float* buffer) const {
  if (m_moveFrom != kNone) std::memmove(buffer, buffer + m_moveFrom, sizeof(float) * (m_length - m_step));
}

// A variable reference counts as 0 here, so the buffers of inputs are not part of this sum.
long long CCNode::CountSamples() const {
  long long samples = CSlidingValues::Capacity(GetBufferSamples(), m_samplesRec);
  for (int i = 0; i < GetNumOperands(); ++i) {
    if (const CCNode* operand = GetOperand(i)) samples += operand->CountSamples();
  }
  return samples;
}

void CCNode::MakeBuffers() {
  MakeBuffer();
  for (int i = 0; i < GetNumOperands(); ++i) {
    if (CCNode* operand = GetOperand(i)) operand->MakeBuffers();
  }
}

void CCNode::MakeBuffer() { m_values.Make(GetBufferSamples(), m_samplesRec, 0.0f); }

// For the range [-50, 99] and 100 samples per record, a full evaluation starts at -50 and a
// continuation at 99 - 100 + 1 = 0. A record longer than the range leaves nothing to keep, so the
// whole range is computed again. Each call may slide the window, so call it once per evaluation
// and take Values() afterwards.
int CCNode::BeginEval(int full) {
  const size_t s = m_samplesRec > 0 ? static_cast<size_t>(m_samplesRec) : 0;
  if (full || s > m_values.GetLength()) {
    m_values.Rewind();
    return m_first;
  }
  m_values.Slide();
  return m_last - static_cast<int>(s) + 1;
}

int CCNode::BeginRange(int) {
  KVT_ASSERT(false, "RFMT");
  // An empty range, so that a caller going on regardless has no index to compute.
  return m_last + 1;
}

float* CCNode::EvalRange(int, int) {
  KVT_ASSERT(false, "RFMT");
  return Values();
}

BOOL CCNode::CheckInitialised(const char* unit) const {
  KVT_ASSERT(m_initialised, unit);
  return m_initialised;
}

CCInfixOp::CCInfixOp(int op, CCNode* left, CCNode* right) : m_op(op), m_left(left), m_right(right) {}

void CCInfixOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMT");
  m_left->Plan(frequency, samplesRec, first, last);
  m_right->Plan(frequency, samplesRec, first, last);
  // Both operands were planned with this node's range, which is what lets the left one be computed
  // in this node's buffer. The link flag has to be set before MakeBuffers, where the lower node
  // reads it.
  m_chained = dynamic_cast<CCInfixOp*>(m_left.get());
  if (m_chained) m_chained->m_chainLink = true;
}

float* CCInfixOp::Eval(int full) {
  CheckInitialised("RFMT");
  const int first = BeginEval(full);
  float* v = Values();
  CombineInto(v, first, m_last, [full](CCNode& node) { return node.Eval(full); });
  return v;
}

bool CCInfixOp::IsPointwise() const { return m_left->IsPointwise() && m_right->IsPointwise(); }

namespace {
bool IsLeaf(const CCNode& node) { return dynamic_cast<const CCVarRef*>(&node) || dynamic_cast<const CCConstant*>(&node); }
// The kernels' symbol of an infix operator (any other divides).
char Symbol(int op) {
  static const char kSymbols[] = {'+', '-', '*', '/'};
  return kSymbols[op >= CCInfixOp::Add && op <= CCInfixOp::Divide ? op : CCInfixOp::Divide];
}
}  // namespace

// A non-null m_leafBottom is the sign for BeginRange and EvalRange to take the short way over
// leaves. It is set only once the whole chain has passed the test, so each early return leaves the
// general way in force.
void CCInfixOp::MakeBuffer() {
  CCNode::MakeBuffer();
  m_leafNodes.clear();
  m_leafOps.clear();
  m_leafOperands.clear();
  m_leafBottom = nullptr;
  m_leafSources.clear();
  m_leafSourcesAsked = false;
  if (m_chainLink) return;
  // The top of a chain of numbers and variables alone: its steps from the bottom up.
  std::vector<CCNode*> nodes;
  std::vector<char> ops;
  // For E1+E2-E3 the walk collects E3, E2 with '-', '+' and ends at the bottom E1; reversed below,
  // the steps read +E2, -E3, in the order they are computed.
  for (CCInfixOp* node = this;; node = node->m_chained) {
    if (!IsLeaf(*node->m_right)) return;
    nodes.push_back(node->m_right.get());
    ops.push_back(Symbol(node->m_op));
    if (node->m_chained == nullptr) {
      if (!IsLeaf(*node->m_left)) return;
      m_leafBottom = node->m_left.get();
      break;
    }
  }
  m_leafNodes.assign(nodes.rbegin(), nodes.rend());
  m_leafOps.assign(ops.rbegin(), ops.rend());
  m_leafOperands.resize(m_leafNodes.size());
}

int CCInfixOp::BeginRange(int full) {
  CheckInitialised("RFMT");
  if (m_leafBottom != nullptr) {
    // Numbers and variables give their values without computing: their addresses once per evaluation,
    // instead of once per part.
    if (!m_leafSourcesAsked) {
      m_leafSourcesAsked = true;
      m_leafSources.resize(m_leafNodes.size() + 1);
      for (size_t k = 0; k <= m_leafNodes.size(); ++k) {
        CCNode& leaf = k < m_leafNodes.size() ? *m_leafNodes[k] : *m_leafBottom;
        // One leaf without a source drops them all, and since the question is not repeated, later
        // evaluations ask every leaf through EvalRange instead.
        if (!leaf.GetValueSource(m_leafSources[k].base, m_leafSources[k].cursor)) {
          m_leafSources.clear();
          break;
        }
      }
    }
    // Through the sources the inputs' objects are not read: their lines stay where they are.
    const size_t n = m_leafNodes.size();
    // Index n, one past the right operands, stands for the bottom's left operand, as in
    // m_leafSources.
    for (size_t k = 0; k <= n; ++k) {
      const float* values;
      if (m_leafSources.empty()) {
        // Numbers and variables ignore the bounds and just return their address, so the empty
        // range 0 to -1 serves.
        values = (k < n ? m_leafNodes[k] : m_leafBottom)->EvalRange(0, -1);
      } else {
        const LeafSource& source = m_leafSources[k];
        // The offset is read anew in each evaluation because a slide changes it, while the base
        // stays.
        values = source.cursor ? source.base + source.cursor->GetOffset() : source.base;
      }
      (k < n ? m_leafOperands[k] : m_leafFirst) = values;
    }
  } else {
    BeginOperands(full);
  }
  return BeginEval(full);
}

// Links of the chain do not get a BeginEval of their own: their results go into the top node's
// buffer, so their windows never need to move.
void CCInfixOp::BeginOperands(int full) {
  if (m_chained) {
    m_chained->BeginOperands(full);
  } else {
    m_left->BeginRange(full);
  }
  m_right->BeginRange(full);
}

// Writes only the indices from..to and changes no member, which lets parts run at once. BeginRange
// must have run for this evaluation, as it slides the window and takes the leaves' addresses.
float* CCInfixOp::EvalRange(int from, int to) {
  float* v = Values();
  if (m_leafBottom != nullptr) {
    // For an empty part the count would turn into a huge unsigned number.
    if (to >= from)
      CombineChain(v, m_leafFirst, m_leafOps.data(), m_leafOperands.data(), m_leafOps.size(), from,
                   static_cast<size_t>(to - from + 1));
    return v;
  }
  CombineInto(v, from, to, [from, to](CCNode& node) { return node.EvalRange(from, to); });
  return v;
}

template <class Operand>
void CCInfixOp::CombineInto(float* v, int first, int last, const Operand& operand) {
  // The chain from this node down, kSegment nodes at a time: the right operands of this segment, the
  // segment below it (computed into v), then this segment's steps in one pass over the values.
  constexpr size_t kSegment = 64;
  // Fixed arrays on the stack keep the evaluation free of allocations. A chain of 70 operators
  // takes two segments: the upper 64 are collected here, and the recursion computes the lower 6
  // first.
  char ops[kSegment];
  const float* operands[kSegment];
  const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;
  size_t n = 0;
  CCInfixOp* node = this;
  for (;;) {
    // Collected from the top down; the steps run from the bottom up.
    operands[kSegment - 1 - n] = operand(*node->m_right);
    ops[kSegment - 1 - n] = Symbol(node->m_op);
    ++n;
    if (node->m_chained == nullptr || n == kSegment) break;
    node = node->m_chained;
  }
  // The chained operand has this node's range and so the same indices to compute.
  const float* l = v;
  // After a full segment the lower part's result lies in v and is combined in place; at the
  // chain's bottom, l becomes the left operand's own address.
  if (node->m_chained) {
    node->m_chained->CombineInto(v, first, last, operand);
  } else {
    l = operand(*node->m_left);
  }
  // Tested only after the operands were asked, so that they evaluate and slide even when nothing
  // is combined here.
  if (count == 0) return;
  // Each value rounded once per step, as one operation at a time gives it, with the processor's widest
  // vectors; a single step (most channels' formulas) with the plain kernel, which costs less to start.
  if (n == 1) {
    CombineBlocks(ops[kSegment - 1], v + first, l + first, operands[kSegment - 1] + first, count);
  } else {
    // The arrays were filled from their end, so with n = 3 the steps occupy the entries 61 to 63.
    CombineChain(v, l, ops + (kSegment - n), operands + (kSegment - n), n, first, count);
  }
}

CCPrefixOp::CCPrefixOp(int op, CCNode* operand) : m_op(op), m_operand(operand) {}

void CCPrefixOp::Plan(int frequency, int samplesRec, int first, int last) {
  InitRange(samplesRec, first, last, "RFMT");
  m_operand->Plan(frequency, samplesRec, first, last);
}

float* CCPrefixOp::Eval(int full) {
  CheckInitialised("RFMT");
  const float* x = m_operand->Eval(full);
  const int first = BeginEval(full);
  return Negate(x, first, m_last);
}

int CCPrefixOp::BeginRange(int full) {
  CheckInitialised("RFMT");
  m_operand->BeginRange(full);
  return BeginEval(full);
}

float* CCPrefixOp::EvalRange(int from, int to) { return Negate(m_operand->EvalRange(from, to), from, to); }

// Unary plus copies rather than passing the operand's address on, because GetOwnValues promises
// values in this node's own buffer.
float* CCPrefixOp::Negate(const float* x, int first, int last) {
  float* v = Values();
  if (m_op == Minus) {
    for (int i = first; i <= last; ++i) v[i] = -x[i];
  } else {
    for (int i = first; i <= last; ++i) v[i] = x[i];
  }
  return v;
}

void CCConstant::Plan(int, int samplesRec, int first, int last) { InitRange(samplesRec, first, last, "RFMT"); }

// The number fills the room as well as the range, and the window never slides, so full and
// continued evaluations read the same address.
void CCConstant::MakeBuffer() { m_values.Make(GetBufferSamples(), m_samplesRec, m_value); }

float* CCConstant::Eval(int) {
  CheckInitialised("RFMT");
  return Values();
}

bool CCConstant::GetValueSource(const float*& base, const CSlidingCursor*& cursor) {
  if (!m_initialised) return false;
  base = Values();
  cursor = nullptr;
  return true;
}

// Only the variable's range grows; the reference's own stays at [0, -1]. All references must be
// planned before the variable's buffer is made.
void CCVarRef::Plan(int, int, int first, int last) { m_var->Widen(first, last); }

float* CCVarRef::Eval(int) { return m_var->GetValues(); }

bool CCVarRef::GetValueSource(const float*& base, const CSlidingCursor*& cursor) {
  return m_var->GetValueSource(base, cursor);
}

// The value arrives as void* and is read back as a CObject*, which is right only while the CObject
// part lies at the start of the node. An accepted node replaces and deletes an earlier operand; a
// rejected value leaves it in place.
void CCUsrOp::SetOperand(void* value, const char* unit) {
  CObject* object = static_cast<CObject*>(value);
  const bool isNode = object != nullptr && object->IsKindOf(RUNTIME_CLASS(CCNode));
  KVT_ASSERT(isNode, unit);
  if (isNode) m_operand.reset(static_cast<CCNode*>(object));
}

// 3.9 gives 3 and -3.9 gives -3. The lower bound rounds to -2^31 in a float, so -2^31 itself fails
// the test, yet INT_MIN is its value anyway.
int CCUsrOp::ToInt(void* value) {
  const float f = *static_cast<const float*>(value);
  // 2^31 is exact in a float; the comparisons are false for a NaN.
  if (!(f > -2147483649.0f && f < 2147483648.0f)) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

int CCUsrOp::ArgTypeOf(int index, const char* unit) const {
  const bool valid = index >= 0 && index < GetNumArgs();
  KVT_ASSERT(valid, unit);
  if (!valid) return -1;
  return index == 0 ? ArgExpression : ArgConstant;
}

// From the reset range [0, -1], asking for [-63, 255] and then [-10, 300] gives [-63, 300].
void CCVar::Widen(int first, int last) {
  m_first = std::min(m_first, first);
  m_last = std::max(m_last, last);
}

CCFunction::CCFunction(LPCSTR name, LPCSTR formula) : m_name(name), m_formula(formula) { m_name.MakeUpper(); }

// Name and formula stay, so the function can be compiled again.
void CCFunction::Reset() {
  m_samplesRec = 0;
  m_frequency = 0;
  m_type = 0xFFFF;
  m_unit = 0xFFFF;
  m_reference.Empty();
  m_root.reset();
}

CCInputVar::CCInputVar(int channel, LPCSTR name, LPCSTR reference, UINT samplesRec, UINT frequency, WORD type,
                       WORD unit)
    : m_channel(channel),
      m_name(name),
      m_reference(reference),
      m_samplesRec(samplesRec),
      m_frequency(frequency),
      m_type(type),
      m_unit(unit) {
  m_name.MakeUpper();
}

// Offset 1 with 256 samples per record gives 511. The end is set, not widened, so the offset must
// cover every index asked for; Load depends on the range ending with a whole record.
void CCInputVar::PlanBuffer(int lastRecOfs) { m_last = (lastRecOfs + 1) * static_cast<int>(m_samplesRec) - 1; }

void CCInputVar::MakeBuffer(const CSlidingCursor* cursor, int alignedIndex) {
  m_cursor = cursor;
  // The buffer starts where the index alignedIndex begins a cache line: as long as the window moves by
  // whole lines, each line then holds the same indices of every input so aligned.
  m_data.assign(static_cast<size_t>(GetBufferSamples()), 0.0f);
  // The address, counted in floats, that alignedIndex would have without a shift. If it is 5 past
  // a line start, m_start becomes 11; the second modulo keeps the result in 0 to 15, which the 15
  // extra samples of GetBufferSamples cover.
  const long long at = static_cast<long long>(reinterpret_cast<uintptr_t>(m_data.data()) / sizeof(float)) - m_first + alignedIndex;
  m_start = static_cast<size_t>(((-at) % kValuesPerLine + kValuesPerLine) % kValuesPerLine);
}

bool CCInputVar::GetValueSource(const float*& base, const CSlidingCursor*& cursor) {
  if (m_cursor == nullptr) return false;
  base = Buffer() - m_first;
  cursor = m_cursor;
  return true;
}

void CCInputVar::DropBuffer() {
  std::vector<float>().swap(m_data);
  m_start = 0;
  m_cursor = nullptr;
}

void CCInputVar::Load(CFmtSigRec** records, int firstRecOfs) {
  const int s = static_cast<int>(m_samplesRec);
  float* const window = Buffer() + m_cursor->GetOffset();
  float* out = window;
  // The record holding index first (floor division for first <= 0) and how many of its samples lie at or
  // after first.
  int ofs = (m_first - s + 1) / s;
  // With s = 256, first = -10 gives record -1 and its last 10 samples, from 246 on; first = -256
  // gives record -1 with partial 0, so the loop below copies it whole.
  const int partial = (-m_first) % s;
  if (partial != 0) {
    const float* channel = records[ofs - firstRecOfs]->GetAt(m_channel);
    std::memcpy(out, channel + (s - partial), sizeof(float) * static_cast<size_t>(partial));
    out += partial;
    ++ofs;
  }
  const float* end = window + m_cursor->GetLength();
  for (; out < end; ++ofs, out += s) {
    std::memcpy(out, records[ofs - firstRecOfs]->GetAt(m_channel), sizeof(float) * static_cast<size_t>(s));
  }
}

// The caller slides the shared cursor once, then calls this for each input on it. The range must
// hold at least one record, or the subtraction would wrap.
float* CCInputVar::MakeRoom() {
  m_cursor->MoveKept(Buffer());
  return Buffer() + m_cursor->GetOffset() + (m_cursor->GetLength() - m_samplesRec);
}

// A lone number or variable is pointwise too but is left out, since BeginParts takes the root's
// own values and a variable reference has none.
bool CCGlobalVar::EvaluatesInParts() const {
  const CCNode* root = m_function.m_root.get();
  return root != nullptr && (dynamic_cast<const CCInfixOp*>(root) || dynamic_cast<const CCPrefixOp*>(root)) &&
         root->IsPointwise();
}

int CCGlobalVar::BeginParts(int full) {
  CCNode& root = *m_function.m_root;
  const int first = root.BeginRange(full);
  // Taken after BeginRange, because sliding changes the address.
  m_values = root.GetOwnValues();
  return first;
}

// The address dates from the last Evaluate or BeginParts, so a global has to be evaluated before
// the formulas that read it.
float* CCGlobalVar::GetValues() {
  KVT_ASSERT(IsUsed(), "RFMT");
  return m_values;
}
