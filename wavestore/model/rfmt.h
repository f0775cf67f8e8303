// CCReformater: compiles channel formulas over recorded channels and evaluates them record by record.
//
// Formula language (bytes; a letter is A-Z, a-z or any byte from 128 on; the only blank is the space):
//   formula    = expression end
//   expression = term { ("+" | "-") term }          left-grouping
//   term       = factor { ("*" | "/") factor }       left-grouping
//   factor     = "+" factor | "-" factor | "(" expression ")" | number | variable | call
//   call       = operator "(" argument { [","] argument } ")"
//   name       = (letter | "$") { letter | digit | "~" | "_" | "$" }, upper-cased
//   number     = digit { digit } [ "." { digit } ] [ ("E" | "e") [ "+" | "-" ] { digit } ]
// A formula has at most 4096 tokens, and the buffers of one compile at most 32 Mi samples together (more
// is refused as an internal compiler error before any buffer is made).
// A name means, first match winning: an input, a global (only inside output formulas; globals see no
// globals), an operator of the table. One formula combines only operands of the same reference, samples per
// record, frequency and unit; the function adopts each property from the first operand that carries it.
//
// Use: AddInput for every recorded channel (position = channel index in the input records), AddGlobal,
// AddOutput, then Compile. A failed Compile empties the reformatter (the operator table stays) and keeps
// one diagnostic text, GetCompileError. After a successful Compile, evaluate a window of formatted records
// per output record:
//   - n = GetLastRecOfs() - GetFirstRecOfs() + 1 input records, one channel per input;
//   - full evaluation (full = 1): records[k] is record r + GetFirstRecOfs() + k, zero-filled beyond the
//     recording; needed for the first record and whenever r does not follow the record evaluated before;
//   - continuation (full = 0) for record r after r - 1: records[0] is record r + GetLastRecOfs() alone.
// Every buffer is made by Compile; Eval allocates nothing. Eval computes the globals, and then the outputs,
// on the process's shared work pool (see SetThreads): each output on one thread (a continuation takes the
// outputs whose filter chains are alike eight at a time, where there are groups enough for the threads), a global made of
// operators, numbers and variables alone (an average reference) in parts of its samples on all of them;
// the results do not depend on how many threads there are. Otherwise one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "commons/numarray.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "wavestore/model/rfmtnode.h"

class CCIirOp;
class CFilter;
class CFmtSigRec;
class CLogicalMontage;

class CCReformater : public CObject {
  DECLARE_DYNAMIC(CCReformater)
 public:
  CCReformater();
  ~CCReformater() override;
  CCReformater(const CCReformater&) = delete;
  CCReformater& operator=(const CCReformater&) = delete;

  // The Add operations always succeed (TRUE); names are stored upper-cased.
  BOOL AddInput(LPCSTR name, LPCSTR reference, UINT samplesRec, UINT frequency, WORD type, WORD unit);
  // Enters or replaces an operator under its name upper-cased (as formulas name it in any case);
  // runtimeClass must create a CCUsrOp.
  BOOL AddUsrOp(LPCSTR name, CRuntimeClass* runtimeClass);
  BOOL AddGlobal(LPCSTR name, LPCSTR formula);
  BOOL AddOutput(LPCSTR label, LPCSTR formula);
  // Enters the five operator functions FIR, IIR, ABS, SUM, CMP (replacing entries of the same names); the
  // plain Compile does it first, and so must anything that fills and compiles the reformatter otherwise.
  void AddStandardUsrOps();

  // Compiles everything added. FALSE: the first failing formula's diagnostic is kept (GetCompileError) and
  // everything added is deleted; the formulas after the failing one are not looked at.
  BOOL Compile();
  // Fills inputs, globals and outputs from a recording or reformatted montage, each output formula wrapped
  // in the given filters (f1 innermost; null for none), then compiles. FALSE also when a recording montage
  // needs no computing (no filter with items). Defined beside the montage classes, on top of the Add
  // operations, AddStandardUsrOps and the plain Compile.
  BOOL Compile(const CLogicalMontage* montage, const CFilter* f1, const CFilter* f2, const CFilter* f3);
  // As above, with the montage's channels firstChannel up to (not including) endChannel alone as outputs: a
  // part of the montage. Its Eval writes them into the output record's channels from firstChannel on, and
  // leaves the record's time to the part that starts at channel 0. The parts of a montage evaluated on the
  // same windows, each on a thread of its own, give the record the whole montage gives.
  BOOL CompilePart(const CLogicalMontage* montage, const CFilter* f1, const CFilter* f2, const CFilter* f3,
                   UINT firstChannel, UINT endChannel);
  // Deletes every input, global and output; the operator table and the last diagnostic stay.
  void Destroy();

  // The diagnostic of the last failed Compile ("Kompilieren nicht möglich [NAME]:" and the message, or the
  // invalid macro name message), empty after a successful one; and its string id, 0 when none.
  LPCSTR GetCompileError() const { return m_diagnostic; }
  UINT GetCompileErrorId() const { return m_diagnosticId; }

  int GetNumChannels() const { return static_cast<int>(m_outputs.GetSize()); }
  // Output i as compiled; an index beyond the outputs raises the invalid-argument exception (the last three
  // report a failed precondition first).
  UINT GetSamplesRec(int i) const;
  UINT GetFrequency(int i) const;
  UINT GetType(int i) const;
  UINT GetUnit(int i) const;
  // The window that Eval needs around the output record: first 0 or negative, last 0 or positive (-1 when
  // nothing was compiled from inputs).
  int GetFirstRecOfs() const { return m_firstRecOfs; }
  int GetLastRecOfs() const { return m_lastRecOfs; }

  // A new record owned by the caller: one channel per output with GetSamplesRec(i) samples.
  CFmtSigRec* CreateCompatibleFmtCapturon() const;
  CFmtSigRec* CreateCompatibleFmtSigRec() const { return CreateCompatibleFmtCapturon(); }

  // Computes one output record from the window (see above). The output must have one channel per output
  // with GetSamplesRec(i) samples each: a mismatch is reported, and only the channels and samples both
  // sides have are written. Its time becomes that of record r.
  void Eval(CFmtSigRec** records, CFmtSigRec* output, int full);
  // The inputs a continuation reads from the newest record: the channel of each used input and its samples
  // per record, in the order EvalContinued hands out their places.
  void GetNewestInputs(std::vector<UINT>& channels, std::vector<UINT>& counts) const;
  // A continuation (as Eval with full = 0) whose newest record the caller writes straight into the inputs'
  // buffers: fill(to, time) writes the samples of input k (as GetNewestInputs lists them) to to[k] and
  // gives the record's time, or returns false, when nothing is computed and the next record must be
  // evaluated in full. The same values as Eval with that record.
  template <class Fill>
  bool EvalContinued(Fill&& fill, CFmtSigRec* output) {
    float* const* to = SlideInputs();
    CSDateTime time;
    if (!fill(to, time)) return false;
    EvalAfterInputs(time.GetValue(), output, 0);
    return true;
  }
  // The threads Eval may use: 0 (the default) a thread per processor, 1 the caller's thread alone.
  void SetThreads(UINT threads) { m_threads = threads; }

  // TRUE for a letter followed by letters and digits only.
  static BOOL ValidateGlobalName(LPCSTR name);
  // TRUE for a valid global name of at most 8 characters.
  static BOOL ValidateElectrodeName(LPCSTR name);

 private:
  BOOL Fail();
  // Computes the globals of a record on the work pool.
  void EvalGlobals(int full);
  // Slides the windows by one record; the places of the used inputs' newest samples.
  float* const* SlideInputs();
  // The record times (newest: the time of the record entering the window), the globals and the outputs.
  void EvalAfterInputs(double newest, CFmtSigRec* output, int full);
  // Fails with the internal compiler error (23453) under the given name.
  BOOL FailInternal(LPCSTR name);

  int m_firstRecOfs = 0;
  int m_lastRecOfs = -1;
  CMapStringToPtr m_usrOps;  // name -> CRuntimeClass*
  CTypedPtrArray<CObArray, CCGlobalVar*> m_globals;
  CTypedPtrArray<CObArray, CCInputVar*> m_inputs;
  CTypedPtrArray<CObArray, CCFunction*> m_outputs;
  CDoubleArray m_recTimes;  // times of the records at offsets 0 to the last record offset

  // The evaluation plan made by Compile: what Eval visits, in order, without searching.
  std::vector<CCInputVar*> m_usedInputs;
  std::vector<float*> m_newestPlaces;  // per used input: where SlideInputs put its newest samples
  // The windows of the used inputs' buffers, one per range length and record length.
  // Each on a cache line of its own: the caller moves it, every thread reads it.
  struct alignas(64) Cursor : CSlidingCursor {
    using CSlidingCursor::CSlidingCursor;
  };
  std::vector<std::unique_ptr<Cursor>> m_cursors;
  std::vector<CCGlobalVar*> m_usedGlobals;
  std::vector<char> m_globalInParts;  // per used global: evaluated in parts on several threads
  std::vector<CCNode*> m_outputRoots;
  std::vector<CCIirOp*> m_outputIirs;  // per output: its root when that is an IIR operator, else null
  // What one thread computes of the globals: a whole global (from > to), or a part of one evaluated in
  // parts. Made anew by every Eval within the room Compile reserved.
  struct GlobalPart {
    CCGlobalVar* global;
    int from;
    int to;
  };
  std::vector<GlobalPart> m_globalParts;

  CString m_diagnostic;
  UINT m_diagnosticId = 0;
  UINT m_threads = 0;
  UINT m_outputBase = 0;  // the output record's channel of output 0 (a part of a montage)
  bool m_part = false;    // compiled from a part of a montage: the output record may hold more channels
};

// Replaces every whole token of the formula equal to oldName (ignoring case) by newName. Tokens are runs of
// characters other than the blank and ( ) * + , - / . An empty newName removes the tokens.
void ReplaceNameInFormula(CString& formula, LPCSTR oldName, LPCSTR newName);
