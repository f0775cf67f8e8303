#include "wavestore/model/rfmt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mathkit/biquad.h"
#include "mathkit/kernels.h"
#include "platform/base/cnumber.h"
#include "platform/base/encoding.h"
#include "wavestore/files/wavestoremodule.h"
#include "wavestore/model/rfmtops.h"
#include "wavestore/model/sigrec.h"
#include "bedrock/assertion.h"
#include "platform/base/workpool.h"

IMPLEMENT_DYNAMIC(CCReformater, CObject)

namespace {

// Ids of Wavestore's string table for the compiler's diagnostics.
enum : UINT {
  IDS_UNKNOWN_IDENTIFIER = 23442,
  IDS_EXPECTED = 23443,
  IDS_UNKNOWN_CHARACTER = 23444,
  IDS_REFERENCE_DIFFERS = 23446,
  IDS_SAMPLES_DIFFER = 23447,
  IDS_FREQUENCY_DIFFERS = 23448,
  IDS_UNIT_DIFFERS = 23450,
  IDS_INVALID_ARGUMENT = 23451,
  IDS_OPERAND_MISSING = 23452,
  IDS_INTERNAL_ERROR = 23453,
  IDS_CANNOT_COMPILE = 23455,
  IDS_INVALID_MACRO_NAME = 23456,
  IDS_INCOMPLETE_EXPRESSION = 23457,
};

bool IsLetter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 128;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The most tokens one formula may have. The parser, and the tree's Plan, buffer walks, Eval and destruction, recurse as
// deep as the formula nests or chains operators, which the token count bounds; montage formulas, filter
// calls included, stay far below it.
const int kMaxTokens = 4096;

// The most samples the buffers of one compile's plan may hold together (floats; a record time counts as
// two): 128 MiB. Within the token limit nested operators can ask for many gigabytes; a montage of 128
// channels with three filters each needs well under a million.
const long long kMaxPlanSamples = 32LL * 1024 * 1024;

}  // namespace

// The parse state of one formula: a recursive-descent parser over a one-token look-ahead that builds the
// function's tree. The first error composes the diagnostic and sets the error flag; the parse then runs to
// its end without composing another, and the tree is discarded.
class CCCompiler : public CObject {
 public:
  // globals is null while compiling a global: globals see no globals.
  CCCompiler(CCFunction& function, const CMapStringToPtr& usrOps, const CTypedPtrArray<CObArray, CCInputVar*>& inputs,
             const CTypedPtrArray<CObArray, CCGlobalVar*>* globals, CString& diagnostic, UINT& diagnosticId)
      : m_function(function),
        m_usrOps(usrOps),
        m_inputs(inputs),
        m_globals(globals),
        m_text(function.m_formula),
        m_diagnostic(diagnostic),
        m_diagnosticId(diagnosticId) {}

  // Parses the whole formula into the function's root; FALSE after an error (no root then).
  BOOL Parse() {
    NextToken();
    std::unique_ptr<CCNode> root(Expression());
    if (m_token != End) Error(IDS_INCOMPLETE_EXPRESSION);
    if (m_error) return FALSE;
    m_function.m_root = std::move(root);
    return TRUE;
  }

 private:
  enum Token { End, Number, Variable, Operator, Plus, Minus, Times, Slash, Open, Close, Comma };

  void Error(UINT id, LPCSTR argument = nullptr, char character = 0) {
    if (m_error) return;
    m_error = true;
    m_diagnosticId = id;
    m_diagnostic.Format(WavestoreLoadString(IDS_CANNOT_COMPILE), static_cast<LPCSTR>(m_function.m_name));
    CString message;
    if (id == IDS_UNKNOWN_CHARACTER)
      message.Format(WavestoreLoadString(id), character);
    else if (argument != nullptr)
      message.Format(WavestoreLoadString(id), argument);
    else
      message = WavestoreLoadString(id);
    m_diagnostic += message;
  }

  void NextToken() {
    const char* text = m_text;
    while (text[m_pos] == ' ') ++m_pos;
    const char c = text[m_pos];
    if (c == '\0') {
      m_token = End;
      return;
    }
    if (++m_tokens > kMaxTokens) {
      Error(IDS_INTERNAL_ERROR);
      m_token = End;
      return;
    }
    if (IsLetter(c) || c == '$') {
      const int start = m_pos;
      while (IsLetter(text[m_pos]) || IsDigit(text[m_pos]) || text[m_pos] == '~' || text[m_pos] == '_' ||
             text[m_pos] == '$')
        ++m_pos;
      m_name = CString(text + start, m_pos - start);
      m_name.MakeUpper();
      LookUpName();
      return;
    }
    if (IsDigit(c)) {
      const int start = m_pos;
      while (IsDigit(text[m_pos])) ++m_pos;
      if (text[m_pos] == '.') {
        ++m_pos;
        while (IsDigit(text[m_pos])) ++m_pos;
      }
      if (text[m_pos] == 'E' || text[m_pos] == 'e') {
        ++m_pos;
        if (text[m_pos] == '+' || text[m_pos] == '-') ++m_pos;
        while (IsDigit(text[m_pos])) ++m_pos;
      }
      // The conversion reads the longest number it can; "1." and "1E" are 1. It works in the "C" locale
      // whatever the user's, and a number beyond the range of a double becomes an infinity or 0.
      const std::string number(text + start, static_cast<size_t>(m_pos - start));
      m_value = static_cast<float>(platform::StrToDoubleC(number.c_str()));
      m_token = Number;
      return;
    }
    ++m_pos;
    switch (c) {
      case '+': m_token = Plus; return;
      case '-': m_token = Minus; return;
      case '*': m_token = Times; return;
      case '/': m_token = Slash; return;
      case '(': m_token = Open; return;
      case ')': m_token = Close; return;
      case ',': m_token = Comma; return;
      default:
        Error(IDS_UNKNOWN_CHARACTER, nullptr, c);
        m_token = End;
        return;
    }
  }

  // Inputs first, then globals (outputs only), then operators: an input shadows both, and an input named
  // twice always means its first occurrence.
  void LookUpName() {
    for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) {
      if (m_name == m_inputs.GetAt(i)->GetName()) {
        m_token = Variable;
        m_var = m_inputs.GetAt(i);
        return;
      }
    }
    if (m_globals != nullptr) {
      for (INT_PTR i = 0; i < m_globals->GetSize(); ++i) {
        if (m_name == m_globals->GetAt(i)->GetName()) {
          m_token = Variable;
          m_var = m_globals->GetAt(i);
          return;
        }
      }
    }
    void* runtimeClass = nullptr;
    if (m_usrOps.Lookup(m_name, runtimeClass)) {
      m_token = Operator;
      m_opClass = static_cast<CRuntimeClass*>(runtimeClass);
      return;
    }
    Error(IDS_UNKNOWN_IDENTIFIER, m_name);
    m_token = End;
  }

  CCNode* Expression() {
    std::unique_ptr<CCNode> left(Term());
    while (m_token == Plus || m_token == Minus) {
      const int op = m_token == Plus ? CCInfixOp::Add : CCInfixOp::Subtract;
      NextToken();
      left = Combine(op, std::move(left), Term());
    }
    return left.release();
  }

  CCNode* Term() {
    std::unique_ptr<CCNode> left(Factor());
    while (m_token == Times || m_token == Slash) {
      const int op = m_token == Times ? CCInfixOp::Multiply : CCInfixOp::Divide;
      NextToken();
      left = Combine(op, std::move(left), Factor());
    }
    return left.release();
  }

  // After an error a side may be missing; the result is then missing too.
  static std::unique_ptr<CCNode> Combine(int op, std::unique_ptr<CCNode> left, CCNode* rightNode) {
    std::unique_ptr<CCNode> right(rightNode);
    if (!left || !right) return nullptr;
    return std::make_unique<CCInfixOp>(op, left.release(), right.release());
  }

  CCNode* Factor() {
    switch (m_token) {
      case Plus:
      case Minus: {
        const int op = m_token == Plus ? CCPrefixOp::Plus : CCPrefixOp::Minus;
        NextToken();
        CCNode* operand = Factor();
        return operand ? new CCPrefixOp(op, operand) : nullptr;
      }
      case Open: {
        NextToken();
        std::unique_ptr<CCNode> inner(Expression());
        if (m_token != Close) {
          Error(IDS_EXPECTED, ")");
          return nullptr;
        }
        NextToken();
        return inner.release();
      }
      case Number: {
        const float value = m_value;
        NextToken();
        return new CCConstant(value);
      }
      case Variable: {
        CCVar* var = m_var;
        const bool accepted = CheckOperand(*var);
        NextToken();
        return accepted ? new CCVarRef(var) : nullptr;
      }
      case Operator:
        return Call();
      default:
        Error(IDS_OPERAND_MISSING);
        return nullptr;
    }
  }

  // An operand must match the function's reference, samples per record, frequency and unit; each property
  // the function does not know yet is adopted from the operand (its own "not known" values included).
  bool CheckOperand(const CCVar& var) {
    CCFunction& f = m_function;
    if (f.m_reference.IsEmpty()) {
      f.m_reference = var.GetReference();
      f.m_reference.MakeUpper();
    } else if (f.m_reference.CompareNoCase(var.GetReference()) != 0) {
      Error(IDS_REFERENCE_DIFFERS);
      return false;
    }
    if (var.GetSamplesRec() != f.m_samplesRec) {
      if (f.m_samplesRec != 0) {
        Error(IDS_SAMPLES_DIFFER);
        return false;
      }
      f.m_samplesRec = var.GetSamplesRec();
    }
    if (var.GetFrequency() != f.m_frequency) {
      if (f.m_frequency != 0) {
        Error(IDS_FREQUENCY_DIFFERS);
        return false;
      }
      f.m_frequency = var.GetFrequency();
    }
    if (f.m_type == 0xFFFF) f.m_type = static_cast<WORD>(var.GetType());
    if (var.GetUnit() != f.m_unit) {
      if (f.m_unit != 0xFFFF) {
        Error(IDS_UNIT_DIFFERS);
        return false;
      }
      f.m_unit = static_cast<WORD>(var.GetUnit());
    }
    return true;
  }

  CCNode* Call() {
    const CString name = m_name;
    CObject* object = m_opClass->CreateObject();
    const bool isOperator = object != nullptr && object->IsKindOf(RUNTIME_CLASS(CCUsrOp));
    KVT_ASSERT(isOperator, "RFMT");
    if (!isOperator) {
      delete object;
      Error(IDS_INTERNAL_ERROR);
      m_token = End;
      return nullptr;
    }
    std::unique_ptr<CCUsrOp> op(static_cast<CCUsrOp*>(object));
    NextToken();
    if (m_token != Open) Error(IDS_EXPECTED, "(");
    NextToken();
    const int count = op->GetNumArgs();
    for (int i = 0; i < count; ++i) {
      const int kind = op->GetArgType(i);
      if (kind == CCUsrOp::ArgExpression) {
        CCNode* argument = Expression();
        if (argument) op->SetArgValue(i, argument);
      } else if (kind == CCUsrOp::ArgConstant) {
        if (m_token == Number) {
          float value = m_value;
          if (!op->SetArgValue(i, &value)) Error(IDS_INVALID_ARGUMENT, name);
          NextToken();
        } else {
          Error(IDS_INVALID_ARGUMENT, name);
        }
      } else {
        Error(IDS_INTERNAL_ERROR);
      }
      if (m_token == Comma) NextToken();
    }
    if (m_token != Close) {
      Error(IDS_EXPECTED, ")");
      return nullptr;
    }
    NextToken();
    return m_error ? nullptr : op.release();
  }

  CCFunction& m_function;
  const CMapStringToPtr& m_usrOps;
  const CTypedPtrArray<CObArray, CCInputVar*>& m_inputs;
  const CTypedPtrArray<CObArray, CCGlobalVar*>* m_globals;
  LPCSTR m_text;
  int m_pos = 0;
  int m_tokens = 0;
  Token m_token = End;
  CString m_name;
  float m_value = 0;
  CCVar* m_var = nullptr;
  CRuntimeClass* m_opClass = nullptr;
  bool m_error = false;
  CString& m_diagnostic;
  UINT& m_diagnosticId;
};

CCReformater::CCReformater() : m_usrOps(10) {}

CCReformater::~CCReformater() { Destroy(); }

BOOL CCReformater::AddInput(LPCSTR name, LPCSTR reference, UINT samplesRec, UINT frequency, WORD type, WORD unit) {
  const int channel = static_cast<int>(m_inputs.GetSize());
  m_inputs.Add(new CCInputVar(channel, name, reference, samplesRec, frequency, type, unit));
  return TRUE;
}

BOOL CCReformater::AddUsrOp(LPCSTR name, CRuntimeClass* runtimeClass) {
  // The scanner looks names up upper-cased, so the table holds them so too.
  CString key(name);
  key.MakeUpper();
  m_usrOps.SetAt(key, runtimeClass);
  return TRUE;
}

BOOL CCReformater::AddGlobal(LPCSTR name, LPCSTR formula) {
  m_globals.Add(new CCGlobalVar(name, formula));
  return TRUE;
}

BOOL CCReformater::AddOutput(LPCSTR label, LPCSTR formula) {
  m_outputs.Add(new CCFunction(label, formula));
  return TRUE;
}

void CCReformater::AddStandardUsrOps() {
  AddUsrOp(CCFirOp::GetName(), RUNTIME_CLASS(CCFirOp));
  AddUsrOp(CCIirOp::GetName(), RUNTIME_CLASS(CCIirOp));
  AddUsrOp(CCAbsOp::GetName(), RUNTIME_CLASS(CCAbsOp));
  AddUsrOp(CCSumOp::GetName(), RUNTIME_CLASS(CCSumOp));
  AddUsrOp(CCCmpOp::GetName(), RUNTIME_CLASS(CCCmpOp));
}

void CCReformater::Destroy() {
  for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) delete m_inputs.GetAt(i);
  for (INT_PTR i = 0; i < m_globals.GetSize(); ++i) delete m_globals.GetAt(i);
  for (INT_PTR i = 0; i < m_outputs.GetSize(); ++i) delete m_outputs.GetAt(i);
  m_inputs.RemoveAll();
  m_globals.RemoveAll();
  m_outputs.RemoveAll();
  m_usedInputs.clear();
  m_cursors.clear();
  m_usedGlobals.clear();
  m_globalInParts.clear();
  m_globalParts.clear();
  m_outputRoots.clear();
  m_outputIirs.clear();
  m_outputBase = 0;
  m_part = false;
}

BOOL CCReformater::Fail() {
  Destroy();
  return FALSE;
}

BOOL CCReformater::FailInternal(LPCSTR name) {
  m_diagnosticId = IDS_INTERNAL_ERROR;
  m_diagnostic.Format(WavestoreLoadString(IDS_CANNOT_COMPILE), name);
  m_diagnostic += WavestoreLoadString(IDS_INTERNAL_ERROR);
  return Fail();
}

BOOL CCReformater::Compile() {
  m_diagnostic.Empty();
  m_diagnosticId = 0;
  AddStandardUsrOps();

  // A compile starts from the formulas alone, whatever an earlier compile left.
  m_outputBase = 0;
  m_part = false;
  m_usedInputs.clear();
  m_cursors.clear();
  m_usedGlobals.clear();
  m_globalInParts.clear();
  m_globalParts.clear();
  m_outputRoots.clear();
  m_outputIirs.clear();
  for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) {
    CCInputVar* input = m_inputs.GetAt(i);
    input->ResetRange();
    input->DropBuffer();
    // The record window is counted in whole records of every input, so an input needs samples.
    if (input->GetSamplesRec() == 0) {
      KVT_ASSERT(false, "RFMT");
      return FailInternal(input->GetName());
    }
  }
  for (INT_PTR i = 0; i < m_outputs.GetSize(); ++i) m_outputs.GetAt(i)->Reset();

  for (INT_PTR i = 0; i < m_globals.GetSize(); ++i) {
    CCGlobalVar* global = m_globals.GetAt(i);
    global->ResetRange();
    CCFunction& function = global->GetFunction();
    function.Reset();
    if (!ValidateGlobalName(function.m_name)) {
      m_diagnosticId = IDS_INVALID_MACRO_NAME;
      m_diagnostic.Format(WavestoreLoadString(IDS_INVALID_MACRO_NAME), static_cast<LPCSTR>(function.m_name));
      return Fail();
    }
    CCCompiler compiler(function, m_usrOps, m_inputs, nullptr, m_diagnostic, m_diagnosticId);
    if (!compiler.Parse()) return Fail();
  }
  for (INT_PTR i = 0; i < m_outputs.GetSize(); ++i) {
    CCCompiler compiler(*m_outputs.GetAt(i), m_usrOps, m_inputs, &m_globals, m_diagnostic, m_diagnosticId);
    if (!compiler.Parse()) return Fail();
  }

  // Outputs deliver exactly the samples of the output record; then the globals deliver what the outputs
  // asked of them (globals see no globals, so every range is final when it is passed on). Planning makes
  // no buffer: what the plan needs is added up first, and a plan above the budget is refused before any
  // buffer is made.
  long long planned = 0;
  LPCSTR overBudget = nullptr;
  auto count = [&](long long samples, LPCSTR name) {
    planned += samples;
    if (overBudget == nullptr && planned > kMaxPlanSamples) overBudget = name;
  };
  for (INT_PTR i = 0; i < m_outputs.GetSize(); ++i) {
    CCFunction* output = m_outputs.GetAt(i);
    if (output->m_samplesRec == 0) output->m_samplesRec = 1;
    const int s = static_cast<int>(output->m_samplesRec);
    output->m_root->Plan(static_cast<int>(output->m_frequency), s, 0, s - 1);
    count(output->m_root->CountSamples(), output->m_name);
  }
  for (INT_PTR i = 0; i < m_globals.GetSize(); ++i) {
    CCGlobalVar* global = m_globals.GetAt(i);
    if (!global->IsUsed()) continue;
    CCFunction& function = global->GetFunction();
    function.m_root->Plan(static_cast<int>(function.m_frequency), static_cast<int>(function.m_samplesRec),
                          global->GetFirst(), global->GetLast());
    count(function.m_root->CountSamples(), function.m_name);
  }

  // The record window: the records holding the earliest and the latest index any input is asked for.
  m_firstRecOfs = 0;
  m_lastRecOfs = -1;
  for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) {
    const CCInputVar* input = m_inputs.GetAt(i);
    const int s = static_cast<int>(input->GetSamplesRec());
    m_firstRecOfs = std::min(m_firstRecOfs, (input->GetFirst() - s + 1) / s);
    m_lastRecOfs = std::max(m_lastRecOfs, input->IsUsed() ? input->GetLast() / s : 0);
  }
  for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) {
    CCInputVar* input = m_inputs.GetAt(i);
    if (!input->IsUsed()) continue;
    input->PlanBuffer(m_lastRecOfs);
    count(input->GetBufferSamples(), input->GetName());
  }
  count(2LL * (m_lastRecOfs + 1), overBudget);
  if (overBudget != nullptr) return FailInternal(overBudget);

  for (INT_PTR i = 0; i < m_outputs.GetSize(); ++i) {
    CCFunction* output = m_outputs.GetAt(i);
    output->m_root->MakeBuffers();
    m_outputRoots.push_back(output->m_root.get());
    m_outputIirs.push_back(dynamic_cast<CCIirOp*>(output->m_root.get()));
  }
  for (INT_PTR i = 0; i < m_globals.GetSize(); ++i) {
    CCGlobalVar* global = m_globals.GetAt(i);
    if (!global->IsUsed()) continue;
    global->GetFunction().m_root->MakeBuffers();
    m_usedGlobals.push_back(global);
    m_globalInParts.push_back(global->EvaluatesInParts() ? 1 : 0);
  }
  // A global in parts has at most a part per thread of the pool.
  size_t parts = 0;
  for (char inParts : m_globalInParts) parts += inParts ? platform::WorkPool::Shared().GetThreads() : 1;
  m_globalParts.reserve(parts);
  // The inputs' buffers put the first index a continuation computes of the first global evaluated in parts
  // at the start of a cache line, and so its parts (see EvalGlobals) read whole lines of the inputs.
  int alignedIndex = 0;
  for (size_t g = 0; g < m_usedGlobals.size(); ++g) {
    if (!m_globalInParts[g]) continue;
    CCFunction& function = m_usedGlobals[g]->GetFunction();
    alignedIndex = function.m_root->GetLast() - static_cast<int>(function.m_samplesRec) + 1;
    break;
  }
  for (INT_PTR i = 0; i < m_inputs.GetSize(); ++i) {
    CCInputVar* input = m_inputs.GetAt(i);
    if (!input->IsUsed()) continue;
    const CSlidingCursor* cursor = nullptr;
    for (const auto& c : m_cursors) {
      if (static_cast<long long>(c->GetLength()) == input->GetRangeLength() && c->GetStep() == input->GetSamplesRec())
        cursor = c.get();
    }
    if (cursor == nullptr) {
      m_cursors.push_back(std::make_unique<Cursor>(input->GetRangeLength(), input->GetSamplesRec()));
      cursor = m_cursors.back().get();
    }
    input->MakeBuffer(cursor, alignedIndex);
    m_usedInputs.push_back(input);
  }
  m_newestPlaces.assign(m_usedInputs.size(), nullptr);
  m_recTimes.SetSize(m_lastRecOfs + 1);
  return TRUE;
}

UINT CCReformater::GetSamplesRec(int i) const { return m_outputs.GetAt(i)->m_samplesRec; }

UINT CCReformater::GetFrequency(int i) const {
  KVT_ASSERT(i >= 0 && i < GetNumChannels(), "RFMT");
  return m_outputs.GetAt(i)->m_frequency;
}

UINT CCReformater::GetType(int i) const {
  KVT_ASSERT(i >= 0 && i < GetNumChannels(), "RFMT");
  return m_outputs.GetAt(i)->m_type;
}

UINT CCReformater::GetUnit(int i) const {
  KVT_ASSERT(i >= 0 && i < GetNumChannels(), "RFMT");
  return m_outputs.GetAt(i)->m_unit;
}

CFmtSigRec* CCReformater::CreateCompatibleFmtCapturon() const {
  const int channels = GetNumChannels();
  std::vector<WORD> counts(static_cast<size_t>(channels));
  for (int i = 0; i < channels; ++i) counts[static_cast<size_t>(i)] = static_cast<WORD>(GetSamplesRec(i));
  return new CFmtSigRec(static_cast<UINT>(channels), counts.data());
}

void CCReformater::GetNewestInputs(std::vector<UINT>& channels, std::vector<UINT>& counts) const {
  channels.clear();
  counts.clear();
  for (const CCInputVar* input : m_usedInputs) {
    channels.push_back(static_cast<UINT>(input->GetChannel()));
    counts.push_back(input->GetSamplesRec());
  }
}

float* const* CCReformater::SlideInputs() {
  for (const auto& cursor : m_cursors) cursor->Slide();
  for (size_t i = 0; i < m_usedInputs.size(); ++i) {
    m_newestPlaces[i] = m_usedInputs[i]->MakeRoom();
    PrefetchLines(m_newestPlaces[i], sizeof(float) * m_usedInputs[i]->GetSamplesRec(), true);
  }
  return m_newestPlaces.data();
}

void CCReformater::Eval(CFmtSigRec** records, CFmtSigRec* output, int full) {
  // Each input fills its own buffer; globals see no globals and outputs only read the inputs and globals,
  // so each input and each tree can be evaluated on a thread of its own.
  platform::WorkPool& pool = platform::WorkPool::Shared();
  const size_t inputs = m_usedInputs.size();
  if (full) {
    // Record times: entry k is the time of the record at offset k.
    double* times = m_recTimes.GetData();
    for (int k = 0; k < m_lastRecOfs; ++k) times[k] = records[k - m_firstRecOfs]->GetTime().GetValue();
    for (const auto& cursor : m_cursors) cursor->Rewind();
    pool.For(inputs, [&](size_t i) { m_usedInputs[i]->Load(records, m_firstRecOfs); }, m_threads);
  } else {
    for (const auto& cursor : m_cursors) cursor->Slide();
    // A few inputs at a time, all their memory asked for before the first copy: the lines of the buffers
    // were last read on other processors, and waiting for each in turn would take most of the time.
    constexpr size_t kGroup = 4;
    const CFmtSigRec* newest = records[0];
    pool.For(
        (inputs + kGroup - 1) / kGroup,
        [&](size_t group) {
          const size_t begin = group * kGroup;
          const size_t count = std::min(kGroup, inputs - begin);
          float* to[kGroup];
          const float* from[kGroup];
          size_t bytes[kGroup];
          for (size_t k = 0; k < count; ++k) {
            CCInputVar* input = m_usedInputs[begin + k];
            bytes[k] = sizeof(float) * input->GetSamplesRec();
            to[k] = input->MakeRoom();
            from[k] = newest->GetAt(static_cast<UINT>(input->GetChannel()));
            PrefetchLines(to[k], bytes[k], true);
            PrefetchLines(from[k], bytes[k]);
          }
          for (size_t k = 0; k < count; ++k) std::memcpy(to[k], from[k], bytes[k]);
        },
        m_threads);
  }
  const double newest = m_lastRecOfs >= 0 ? records[full ? m_lastRecOfs - m_firstRecOfs : 0]->GetTime().GetValue() : 0.0;
  EvalAfterInputs(newest, output, full);
}

void CCReformater::EvalAfterInputs(double newest, CFmtSigRec* output, int full) {
  // Record times: entry k is the time of the record at offset k; a continuation shifts them by one.
  const int lastRecOfs = m_lastRecOfs;
  double* times = m_recTimes.GetData();
  if (lastRecOfs >= 0) {
    if (!full)
      for (int k = 0; k < lastRecOfs; ++k) times[k] = times[k + 1];
    times[lastRecOfs] = newest;
  }
  // Without inputs there is no record in the window and so no time to give; a part of a montage leaves it
  // to the part with the first channel.
  if (lastRecOfs >= 0 && m_outputBase == 0) {
    CSDateTime time;
    time.SetValue(times[0]);
    output->SetTime(time);
  }
  platform::WorkPool& pool = platform::WorkPool::Shared();
  EvalGlobals(full);

  const UINT outputs = static_cast<UINT>(m_outputRoots.size());
  const UINT base = m_outputBase;
  KVT_ASSERT(m_part ? output->GetNumChannels() >= base + outputs : output->GetNumChannels() == outputs, "RFMT");
  const auto store = [&](UINT i, const float* values) {
    if (base + i >= output->GetNumChannels()) return;
    const UINT samples = m_outputs.GetAt(i)->m_samplesRec;
    const UINT have = output->GetNumSamples(base + i);
    KVT_ASSERT(have == samples, "RFMT");
    std::memcpy(output->GetAt(base + i), values, sizeof(float) * std::min(have, samples));
  };
  // A continuation filters the outputs in groups (see CCIirOp::EvalChains) where there are groups enough
  // for the threads, two a thread: of as many outputs as the filters take together, else of half as many.
  const unsigned threads = m_threads == 0 ? pool.GetThreads() : std::min<unsigned>(m_threads, pool.GetThreads());
  constexpr UINT kGroup = CBiquad::kMostLanes;
  const UINT group = threads <= 1 || outputs >= 2 * kGroup * threads ? kGroup : kGroup / 2;
  if (!full && (threads <= 1 || outputs >= 2 * group * threads)) {
    pool.For(
        (outputs + group - 1) / group,
        [&](size_t g) {
          const UINT begin = static_cast<UINT>(g) * group;
          const int count = static_cast<int>(std::min(group, outputs - begin));
          // The outputs' places in the record, where the filters write them straight (null: through store).
          float* values[kGroup];
          float* into[kGroup] = {};
          for (int k = 0; k < count; ++k) {
            const UINT i = begin + static_cast<UINT>(k);
            into[k] = base + i < output->GetNumChannels() &&
                              output->GetNumSamples(base + i) == m_outputs.GetAt(static_cast<INT_PTR>(i))->m_samplesRec
                          ? output->GetAt(base + i)
                          : nullptr;
          }
          CCIirOp::EvalChains(m_outputRoots.data() + begin, m_outputIirs.data() + begin, count, values, into);
          for (int k = 0; k < count; ++k)
            if (values[k] != nullptr) store(begin + static_cast<UINT>(k), values[k]);
        },
        m_threads);
    return;
  }
  pool.For(
      outputs, [&](size_t index) { store(static_cast<UINT>(index), m_outputRoots[index]->Eval(full)); }, m_threads);
}

void CCReformater::EvalGlobals(int full) {
  platform::WorkPool& pool = platform::WorkPool::Shared();
  const unsigned threads = m_threads == 0 ? pool.GetThreads() : std::min<unsigned>(m_threads, pool.GetThreads());
  // Parts of whole cache lines (kValuesPerLine) of values from the first index on, as even as may be: each part
  // reads its indices of every operand, from lines written by all threads, and the inputs' buffers put
  // the first index of a continuation at the start of a line. Two threads may write to the line where
  // their parts meet in the global's own values.
  m_globalParts.clear();
  for (size_t g = 0; g < m_usedGlobals.size(); ++g) {
    CCGlobalVar* global = m_usedGlobals[g];
    if (!m_globalInParts[g] || threads < 2) {
      m_globalParts.push_back({global, 0, -1});
      continue;
    }
    const int first = global->BeginParts(full);
    const int last = global->GetFunction().m_root->GetLast();
    if (last < first) continue;
    const int lines = (last - first + kValuesPerLine) / kValuesPerLine;
    const int parts = std::min<int>(static_cast<int>(threads), lines);
    int from = first;
    for (int p = 1; p <= parts; ++p) {
      const int to = std::min(last, first + lines * p / parts * kValuesPerLine - 1);
      m_globalParts.push_back({global, from, to});
      from = to + 1;
    }
  }
  pool.For(
      m_globalParts.size(),
      [&](size_t i) {
        const GlobalPart& part = m_globalParts[i];
        if (part.from > part.to) {
          part.global->Evaluate(full);
        } else {
          part.global->EvaluatePart(part.from, part.to);
        }
      },
      m_threads);
}

BOOL CCReformater::ValidateGlobalName(LPCSTR name) {
  if (name == nullptr || !IsLetter(name[0])) return FALSE;
  for (const char* c = name + 1; *c != '\0'; ++c) {
    if (!IsLetter(*c) && !IsDigit(*c)) return FALSE;
  }
  return TRUE;
}

BOOL CCReformater::ValidateElectrodeName(LPCSTR name) {
  return name != nullptr && std::strlen(name) <= 8 && ValidateGlobalName(name);
}

void ReplaceNameInFormula(CString& formula, LPCSTR oldName, LPCSTR newName) {
  std::string text(static_cast<LPCSTR>(formula));
  const std::string_view oldText(oldName);
  const size_t newLength = std::strlen(newName);
  auto isSeparator = [](char c) { return std::strchr(" ()*+,-/", c) != nullptr; };
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
    size_t end = pos;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    if (end == pos) break;
    if (platform::CompareNoCase1252(std::string_view(text).substr(pos, end - pos), oldText) == 0) {
      text.replace(pos, end - pos, newName);
      pos += newLength;
    } else {
      pos = end;
    }
  }
  formula = text.c_str();
}
