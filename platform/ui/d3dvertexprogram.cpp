/*
 * Turns vertex shader 1.1 assembly into a token stream, decodes such a stream into checked
 * instructions, and executes them for one vertex at a time. AssembleVertexProgram and
 * VertexProgram::Decode meet in the token format: both go through the same opcode table and
 * operand packing, so a change to either must suit both. Decode repeats the register checks made
 * on the text, because its input is a bare array of tokens. Run then indexes its register arrays
 * without bounds checks and relies on what Decode let through. Failures are reported through a
 * message string, with an empty vector or a null pointer as the result.
 */
#include "platform/ui/d3dvertexprogram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/base/cnumber.h"

namespace platform::ui::d3d {
namespace {

// First token of a stream. The assembler writes it for the version line, and Decode refuses a
// stream that starts with anything else.
constexpr uint32_t kVersion = 0xFFFE0101;
constexpr uint32_t kEnd = 0x0000FFFF;

// kDcl and kDef have no entry in kOps: they carry their own payload instead of a destination and
// sources, so both the assembler and Decode handle them before looking in the table.
enum Opcode : uint32_t {
  kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9, kMin = 10, kMax = 11,
  kSlt = 12, kSge = 13, kLit = 16, kDst = 17, kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kDcl = 31,
  kExpp = 78, kLogp = 79, kDef = 81,
};

// The order matters: files from kOutPos upwards count as outputs in tests written as file >=
// kOutPos. The values are also stored in operand tokens, in a field of four bits.
enum RegisterFile : uint8_t { kTemp = 0, kInput = 1, kConst = 2, kOutPos = 3, kOutColour = 4, kOutPointSize = 5 };

// The sources count leaves out the destination, so an instruction is written with sources + 1
// operands; mad has 3 sources and takes 4.
struct OpInfo {
  const char* name;
  uint32_t opcode;
  int sources;
};
constexpr OpInfo kOps[] = {
    {"mov", kMov, 1},   {"add", kAdd, 2},   {"sub", kSub, 2},   {"mad", kMad, 3},   {"mul", kMul, 2},
    {"rcp", kRcp, 1},   {"rsq", kRsq, 1},   {"dp3", kDp3, 2},   {"dp4", kDp4, 2},   {"min", kMin, 2},
    {"max", kMax, 2},   {"slt", kSlt, 2},   {"sge", kSge, 2},   {"lit", kLit, 1},   {"dst", kDst, 2},
    {"m4x4", kM4x4, 2}, {"m4x3", kM4x3, 2}, {"m3x4", kM3x4, 2}, {"m3x3", kM3x3, 2}, {"expp", kExpp, 1},
    {"logp", kLogp, 1},
};
const OpInfo* FindOp(uint32_t opcode) {
  for (const OpInfo& op : kOps)
    if (op.opcode == opcode) return &op;
  return nullptr;
}

// How many consecutive constant registers a matrix instruction reads from its second source.
int MatrixRows(uint32_t opcode) {
  // In the names the first digit is the width of the dot product and the second the number of
  // rows: m4x3 does three four-component products, m3x4 four three-component ones.
  switch (opcode) {
    case kM4x4: case kM3x4: return 4;
    case kM4x3: case kM3x3: return 3;
    default: return 1;
  }
}

// An unknown file number has 0 registers, so the test index >= RegisterCount(file) rejects it
// whatever the index.
int RegisterCount(uint8_t file) {
  switch (file) {
    case kTemp: return kTempRegisters;
    case kInput: return kInputRegisters;
    case kConst: return kConstantRegisters;
    case kOutColour: return 2;
    case kOutPos: case kOutPointSize: return 1;
    default: return 0;
  }
}

// Bits 0-7 hold the index, 8-11 the file, 16 upwards the write mask or swizzle, and 24 the sign.
// For example -c4 with the plain swizzle 0xE4 packs to 4 | 2 << 8 | 0xE4 << 16 | 1 << 24 =
// 0x01E40204.
uint32_t EncodeOperand(const VertexProgram::Operand& o, bool dest) {
  return o.index | uint32_t{o.file} << 8 | uint32_t{dest ? o.mask : o.swizzle} << 16 | uint32_t{o.negate} << 24;
}
VertexProgram::Operand DecodeOperand(uint32_t token, bool dest) {
  // The token does not say whether it holds a mask or a swizzle, so the caller must know which
  // operand it is reading. The field that is not read keeps its default.
  VertexProgram::Operand o;
  o.index = token & 0xFF;
  o.file = (token >> 8) & 0xF;
  if (dest)
    o.mask = (token >> 16) & 0xF;
  else
    o.swizzle = (token >> 16) & 0xFF;
  o.negate = (token >> 24) & 1;
  return o;
}

// ---- Assembler ------------------------------------------------------------------------------------------

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Removing the carriage return lets text with CRLF line ends pass, since lines are split at the
// newline alone.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Both letter sets give the same numbers and may be mixed. The -1 for any other letter fails the
// callers' order and sign tests, so they need no separate check.
int ComponentOf(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// One operand: [-]name[index][.components]. False with the reason in error.
bool ParseOperand(const std::string& text, bool dest, VertexProgram::Operand& out, std::string& error) {
  // Matching is done on a lower-case copy, while most messages quote the operand as it was
  // written.
  std::string t = Lower(Trim(text));
  out = VertexProgram::Operand{};
  if (!t.empty() && t[0] == '-') {
    // The comma expression stores the message and then yields false; the same form is used for the
    // other errors here and, with nullptr, in Decode.
    if (dest) return error = "a destination cannot be negated", false;
    out.negate = true;
    t = Trim(t.substr(1));
  }
  std::string components;
  // What precedes the dot is not trimmed again, so "r0 .x" is refused. A dot with nothing after it
  // counts as no components.
  if (size_t dot = t.find('.'); dot != std::string::npos) {
    components = t.substr(dot + 1);
    t = t.substr(0, dot);
  }
  std::string digits;
  if (t == "opos") {
    out.file = kOutPos;
  } else if (t == "opts") {
    out.file = kOutPointSize;
  } else if (t.rfind("od", 0) == 0) {
    out.file = kOutColour;
    digits = t.substr(2);
  } else if (!t.empty() && (t[0] == 'r' || t[0] == 'v' || t[0] == 'c')) {
    out.file = t[0] == 'r' ? kTemp : t[0] == 'v' ? kInput : kConst;
    digits = t.substr(1);
    // Constants may also be written with brackets: c[12] is the same register as c12.
    if (out.file == kConst && digits.size() >= 2 && digits.front() == '[' && digits.back() == ']')
      digits = digits.substr(1, digits.size() - 2);
  } else {
    return error = "unknown register '" + text + "'", false;
  }
  if (out.file != kOutPos && out.file != kOutPointSize) {
    // Limiting the text to one to three decimal digits means std::stoi can neither throw nor
    // overflow.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return error = "unknown register '" + text + "'", false;
    const int index = std::stoi(digits);
    // This has to come before the narrowing cast. The index has eight bits here and in the token,
    // so no register file may grow beyond 256 entries.
    if (index >= RegisterCount(out.file)) return error = "register '" + text + "' out of range", false;
    out.index = static_cast<uint8_t>(index);
  }
  // Temporaries can be read and written, outputs only written, inputs and constants only read.
  const bool output = out.file >= kOutPos;
  if (dest && !(output || out.file == kTemp)) return error = "cannot write '" + text + "'", false;
  if (!dest && output) return error = "cannot read '" + text + "'", false;
  if (components.empty()) return true;
  if (components.size() > 4) return error = "bad components '" + components + "'", false;
  if (dest) {
    out.mask = 0;
    int last = -1;
    for (char c : components) {
      const int k = ComponentOf(c);
      // Components of a mask must rise strictly, which rules out repeats, wrong order and unknown
      // letters (-1) in one test. ".xz" gives 1 | 4 = 5; ".zx" fails because 0 <= 2.
      if (k <= last) return error = "bad write mask '" + components + "'", false;
      out.mask |= static_cast<uint8_t>(1 << k);
      last = k;
    }
  } else {
    int k[4];
    for (size_t i = 0; i < 4; ++i) {
      // A short swizzle repeats its last component: ".xy" becomes x, y, y, y, packed as 0 | 1 << 2
      // | 1 << 4 | 1 << 6 = 0x54. The text is not empty at this point, so k[i - 1] is not reached
      // with i = 0.
      k[i] = i < components.size() ? ComponentOf(components[i]) : k[i - 1];
      if (k[i] < 0) return error = "bad swizzle '" + components + "'", false;
    }
    out.swizzle = static_cast<uint8_t>(k[0] | k[1] << 2 | k[2] << 4 | k[3] << 6);
  }
  return true;
}

std::vector<std::string> SplitOperands(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs one step past the end to close the last part. Empty text therefore gives one
  // empty part, not none, and a trailing comma adds an empty part; both are refused later as
  // operands.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == ',') {
      parts.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  return parts;
}

}  // namespace

// The text is bounded by length and needs no terminator. On failure the result is empty and error
// names the line; on success error is cleared.
std::vector<uint32_t> AssembleVertexProgram(const char* text, size_t length, std::string& error) {
  std::vector<uint32_t> tokens;
  bool headerSeen = false;
  size_t lineStart = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::vector<uint32_t>{};
  };
  while (lineStart < length) {
    size_t lineEnd = lineStart;
    while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
    ++lineNumber;
    std::string line(text + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    for (const char* comment : {"//", ";"})
      if (size_t at = line.find(comment); at != std::string::npos) line.resize(at);
    line = Trim(line);
    if (line.empty()) continue;
    size_t space = line.find_first_of(" \t");
    const std::string name = Lower(line.substr(0, space));
    const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    // Blank and comment lines are skipped before this test, so they may precede the version line.
    if (!headerSeen) {
      if (name != "vs.1.1" && name != "vs_1_1") return fail("the program must start with vs.1.1");
      if (!rest.empty()) return fail("unexpected text after the version");
      headerSeen = true;
      tokens.push_back(kVersion);
      continue;
    }
    const std::vector<std::string> operands = SplitOperands(rest);
    std::string why;
    if (name.rfind("dcl_", 0) == 0) {
      const std::string usage = name.substr(4);
      // Decode compares against these same usage numbers, so the two lists must change together.
      uint32_t code;
      if (usage == "position" || usage == "position0")
        code = 0;
      else if (usage == "normal" || usage == "normal0")
        code = 3;
      else if (usage == "color" || usage == "color0")
        code = 10;
      else
        return fail("unknown declaration '" + name + "'");
      // Parsed as a source because ParseOperand refuses an input register as a destination. The
      // 0xE4 test then rejects any swizzle other than the plain one.
      VertexProgram::Operand reg;
      if (operands.size() != 1 || !ParseOperand(operands[0], false, reg, why) || reg.file != kInput || reg.negate ||
          reg.swizzle != 0xE4)
        return fail(why.empty() ? "a declaration names one input register" : why);
      tokens.insert(tokens.end(), {kDcl, code, EncodeOperand(reg, false)});
      continue;
    }
    if (name == "def") {
      // Constants are likewise not writable, so the register is parsed as a source here too.
      VertexProgram::Operand reg;
      if (operands.size() != 5 || !ParseOperand(operands[0], false, reg, why) || reg.file != kConst || reg.negate ||
          reg.swizzle != 0xE4)
        return fail(why.empty() ? "def takes a constant register and four numbers" : why);
      tokens.insert(tokens.end(), {kDef, EncodeOperand(reg, false)});
      for (int i = 1; i <= 4; ++i) {
        char* end = nullptr;
        const float value = static_cast<float>(platform::StrToDoubleC(operands[i].c_str(), &end));
        // The number must use up the whole operand, so trailing characters are an error and not
        // ignored.
        if (operands[i].empty() || end != operands[i].c_str() + operands[i].size())
          return fail("bad number '" + operands[i] + "'");
        // The float travels as its raw bits, and Decode copies them back, so the value survives
        // unchanged.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        tokens.push_back(bits);
      }
      continue;
    }
    const OpInfo* op = nullptr;
    for (const OpInfo& candidate : kOps)
      if (name == candidate.name) op = &candidate;
    if (!op) return fail("unknown instruction '" + name + "'");
    if (static_cast<int>(operands.size()) != op->sources + 1)
      return fail(name + " takes " + std::to_string(op->sources + 1) + " operands");
    VertexProgram::Operand dest;
    if (!ParseOperand(operands[0], true, dest, why)) return fail(why);
    tokens.push_back(op->opcode);
    tokens.push_back(EncodeOperand(dest, true));
    for (int i = 1; i <= op->sources; ++i) {
      VertexProgram::Operand src;
      if (!ParseOperand(operands[i], false, src, why)) return fail(why);
      // A matrix at constant n takes up n to n + rows - 1, so m4x4 at n also reads n + 3. Testing
      // it here gives a message with a line number.
      if (i == 2 && MatrixRows(op->opcode) > 1 &&
          (src.file != kConst || src.index + MatrixRows(op->opcode) > kConstantRegisters))
        return fail("the matrix of " + name + " must be constant registers");
      tokens.push_back(EncodeOperand(src, false));
    }
  }
  // Reached without a header when the text is empty or holds nothing but comments.
  if (!headerSeen) return fail("the program must start with vs.1.1");
  tokens.push_back(kEnd);
  error.clear();
  return tokens;
}

// Returns null with the reason in error when the stream is malformed; on success error is left as
// it was. No more than maxTokens tokens are read.
std::shared_ptr<const VertexProgram> VertexProgram::Decode(const uint32_t* tokens, size_t maxTokens,
                                                           std::string& error) {
  auto program = std::make_shared<VertexProgram>();
  if (maxTokens == 0 || tokens[0] != kVersion) return error = "not a version 1.1 vertex program", nullptr;
  size_t at = 1;
  auto take = [&](uint32_t& token) {
    if (at >= maxTokens) return false;
    token = tokens[at++];
    return true;
  };
  // An empty write mask is refused as well, and so is a negated destination, neither of which the
  // assembler produces.
  auto valid = [](const Operand& o, bool dest) {
    if (o.index >= RegisterCount(o.file)) return false;
    const bool output = o.file >= kOutPos;
    return dest ? (output || o.file == kTemp) && o.mask != 0 && !o.negate : !output;
  };
  for (;;) {
    uint32_t opcode;
    if (!take(opcode)) return error = "the program has no end", nullptr;
    if (opcode == kEnd) break;
    uint32_t token;
    if (opcode == kDcl) {
      uint32_t usage;
      if (!take(usage) || !take(token)) return error = "the program has no end", nullptr;
      Operand reg = DecodeOperand(token, false);
      if (reg.file != kInput || reg.index >= kInputRegisters) return error = "bad declaration", nullptr;
      // A later declaration of the same usage replaces the earlier one.
      if (usage == 0)
        program->m_inputs.position = reg.index;
      else if (usage == 3)
        program->m_inputs.normal = reg.index;
      else if (usage == 10)
        program->m_inputs.colour = reg.index;
      else
        return error = "bad declaration", nullptr;
      continue;
    }
    if (opcode == kDef) {
      if (!take(token)) return error = "the program has no end", nullptr;
      Operand reg = DecodeOperand(token, false);
      if (reg.file != kConst || reg.index >= kConstantRegisters) return error = "bad def", nullptr;
      Vec4 value;
      for (float& v : value) {
        uint32_t bits;
        if (!take(bits)) return error = "the program has no end", nullptr;
        std::memcpy(&v, &bits, 4);
      }
      // Kept in stream order, so when a register is defined twice Run applies the later value last
      // and that one holds. A def covers the whole program, even instructions that come before it.
      program->m_defs.emplace_back(reg.index, value);
      continue;
    }
    const OpInfo* op = FindOp(opcode);
    if (!op) return error = "unknown instruction " + std::to_string(opcode), nullptr;
    Instruction instruction;
    instruction.opcode = opcode;
    instruction.sources = op->sources;
    if (!take(token)) return error = "the program has no end", nullptr;
    instruction.dest = DecodeOperand(token, true);
    if (!valid(instruction.dest, true)) return error = "bad destination", nullptr;
    for (int i = 0; i < op->sources; ++i) {
      if (!take(token)) return error = "the program has no end", nullptr;
      instruction.src[i] = DecodeOperand(token, false);
      if (!valid(instruction.src[i], false)) return error = "bad source", nullptr;
    }
    // Run adds the row number to this register index, so the last row must still lie inside the
    // constant table.
    if (MatrixRows(opcode) > 1 &&
        (instruction.src[1].file != kConst || instruction.src[1].index + MatrixRows(opcode) > kConstantRegisters))
      return error = "bad matrix", nullptr;
    program->m_code.push_back(instruction);
  }
  return program;
}

// The constants array must hold kConstantRegisters entries, and inputs is indexed by input
// register number.
void VertexProgram::Run(const Vec4* inputs, const Vec4* constants, ProgramOutputs& out) const {
  // Temporaries start at zero for each vertex, so nothing carries over from the vertex before.
  Vec4 temps[kTempRegisters] = {};
  // Components the program does not write keep these values: an opaque white first colour, a black
  // second one and point size 1.
  Vec4 outputs[4] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}};  // oPos, oD0, oD1, oPts
  // The program's own def values take the place of the device's registers they name.
  Vec4 merged[kConstantRegisters];
  // Without defs the caller's table is read directly, which avoids copying all the constants for a
  // vertex.
  const Vec4* table = constants;
  if (!m_defs.empty()) {
    std::copy(constants, constants + kConstantRegisters, merged);
    for (const auto& [reg, value] : m_defs) merged[reg] = value;
    table = merged;
  }
  // The offset selects a matrix row and applies to constants alone. The swizzle is taken first and
  // the sign applied to the result.
  auto read = [&](const Operand& o, int offset = 0) {
    const Vec4& raw = o.file == kTemp ? temps[o.index] : o.file == kInput ? inputs[o.index] : table[o.index + offset];
    Vec4 r;
    for (int i = 0; i < 4; ++i) {
      r[i] = raw[(o.swizzle >> (2 * i)) & 3];
      if (o.negate) r[i] = -r[i];
    }
    return r;
  };
  auto dp3 = [](const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto dp4 = [](const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; };
  for (const Instruction& in : m_code) {
    // Sources are copied before anything is written, so an instruction may use its destination as
    // a source, as in mov r0, r0.yxzw.
    const Vec4 a = read(in.src[0]);
    const Vec4 b = in.sources > 1 ? read(in.src[1]) : Vec4{};
    Vec4 r{};
    switch (in.opcode) {
      case kMov: r = a; break;
      case kAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
      case kSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
      case kMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
      case kMad: {
        const Vec4 c = read(in.src[2]);
        for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i];
        break;
      }
      case kMin: for (int i = 0; i < 4; ++i) r[i] = std::min(a[i], b[i]); break;
      case kMax: for (int i = 0; i < 4; ++i) r[i] = std::max(a[i], b[i]); break;
      case kSlt: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? 1.0f : 0.0f; break;
      case kSge: for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? 1.0f : 0.0f; break;
      case kDp3: r.fill(dp3(a, b)); break;
      case kDp4: r.fill(dp4(a, b)); break;
      // Scalar instructions read the last component of the swizzled source (a replicate swizzle picks it).
      case kRcp: r.fill(a[3] == 1.0f ? 1.0f : 1.0f / a[3]); break;
      // The sign is dropped before the root, so -4 gives 0.5.
      case kRsq: r.fill(std::fabs(a[3]) == 1.0f ? 1.0f : 1.0f / std::sqrt(std::fabs(a[3]))); break;
      // For 2.5 the result is 2^2 = 4, the fraction 0.5, the full 2^2.5 (about 5.657) and 1.
      case kExpp: {
        const float whole = std::floor(a[3]);
        r = {std::exp2(whole), a[3] - whole, std::exp2(a[3]), 1.0f};
        break;
      }
      case kLogp: {
        const float v = std::fabs(a[3]);
        // Zero has no finite logarithm, so the lowest finite float takes its place and the
        // mantissa is set to 1.
        if (v == 0) {
          r = {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
        } else {
          // Splits the magnitude into exponent and mantissa: 10 gives exponent 3, mantissa 10 / 8
          // = 1.25 and the full logarithm of about 3.32.
          const float exponent = std::floor(std::log2(v));
          r = {exponent, v / std::exp2(exponent), std::log2(v), 1.0f};
        }
        break;
      }
      case kLit: {
        // x: N.L, y: N.H, w: the specular power, limited to -128 to 128.
        const float power = std::clamp(a[3], -128.0f, 128.0f);
        // The highlight needs both products to be positive, so a surface facing away from the
        // light gets none and pow does not see a negative base. With x = 0.5, y = 0.5 and power 2
        // the result is (1, 0.5, 0.25, 1).
        r = {1.0f, std::max(a[0], 0.0f), a[0] > 0 && a[1] > 0 ? std::pow(a[1], power) : 0.0f, 1.0f};
        break;
      }
      // Given (_, d*d, d*d, _) and (_, 1/d, _, 1/d) this yields (1, d, d*d, 1/d), the terms of
      // distance attenuation.
      case kDst: r = {1.0f, a[1] * b[1], a[2], b[3]}; break;
      case kM4x4: case kM4x3: case kM3x4: case kM3x3: {
        const bool four = in.opcode == kM4x4 || in.opcode == kM4x3;
        // With three rows r[3] stays 0, so a write mask that includes w stores 0 there.
        for (int row = 0; row < MatrixRows(in.opcode); ++row) {
          const Vec4 m = read(in.src[1], row);
          r[row] = four ? dp4(a, m) : dp3(a, m);
        }
        break;
      }
      // Decode admits only opcodes from kOps, and each of those has a case above.
      default: break;
    }
    // The colour index is 0 or 1, which picks slot 1 or 2 of outputs; the remaining file is the
    // point size in slot 3.
    Vec4* target = in.dest.file == kTemp        ? &temps[in.dest.index]
                   : in.dest.file == kOutPos    ? &outputs[0]
                   : in.dest.file == kOutColour ? &outputs[1 + in.dest.index]
                                                : &outputs[3];
    for (int i = 0; i < 4; ++i)
      if (in.dest.mask & (1 << i)) (*target)[i] = r[i];
  }
  // The position is passed on unclamped, since clipping happens later in homogeneous space.
  out.position = outputs[0];
  for (int i = 0; i < 4; ++i) {
    // A component that is not a number passes through std::clamp unchanged, because both
    // comparisons are false; the rasteriser's ToByte turns it into 0.
    out.diffuse[i] = std::clamp(outputs[1][i], 0.0f, 1.0f);
    out.specular[i] = std::clamp(outputs[2][i], 0.0f, 1.0f);
  }
  out.pointSize = outputs[3][0];
}

}  // namespace platform::ui::d3d
