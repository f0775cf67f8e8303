// The vertex program assembler and interpreter of the software device.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/ui/d3dvertexprogram.h"

namespace {

using platform::ui::d3d::AssembleVertexProgram;
using platform::ui::d3d::ProgramOutputs;
using platform::ui::d3d::Vec4;
using platform::ui::d3d::VertexProgram;

// Assembles the text, decodes the tokens and runs the result once, returning the outputs for the
// caller to check. Failures are recorded with EXPECT because gtest's ASSERT macros need a void
// function, so each failed stage returns default outputs explicitly instead of going on to use an
// empty stream or a null program.
ProgramOutputs RunProgram(const std::string& text, const Vec4* inputs = nullptr) {
  std::string error;
  std::vector<uint32_t> tokens = AssembleVertexProgram(text.data(), text.size(), error);
  EXPECT_FALSE(tokens.empty()) << error << "\n" << text;
  ProgramOutputs out;
  if (tokens.empty()) return out;
  auto program = VertexProgram::Decode(tokens.data(), tokens.size(), error);
  EXPECT_NE(program, nullptr) << error;
  if (!program) return out;
  // Registers c40 to c43 serve as matrix rows: the first three scale x, y and z by 1, 2 and 3, and
  // the last sums the components. With r1 = (1, 2, 3, 4), m4x4 gives (1, 4, 9, 10), while m3x4
  // leaves out w and ends in 6.
  Vec4 constants[platform::ui::d3d::kConstantRegisters] = {};
  constants[40] = {1, 0, 0, 0}, constants[41] = {0, 2, 0, 0}, constants[42] = {0, 0, 3, 0}, constants[43] = {1, 1, 1, 1};
  Vec4 none[platform::ui::d3d::kInputRegisters] = {};
  // Without caller inputs every input register reads zero. A caller that passes inputs supplies a
  // full array of kInputRegisters entries.
  program->Run(inputs ? inputs : none, constants, out);
  return out;
}

TEST(VertexProgram, EveryInstructionSwizzleMaskAndNegation) {
  // r1 = (1, 2, 3, 4) and r2 = (0.5, -1, 4, 2) are set first; each case writes r0, copied to oPos.
  struct Case {
    const char* line;
    // All four components are compared, including those a write mask skips. These are expected to
    // be 0, so r0 must start zeroed: "mov r0.xz, r1" yields (1, 0, 3, 0).
    Vec4 expected;
  } cases[] = {
      {"mov r0, r1", {1, 2, 3, 4}},
      {"mov r0, r1.wzyx", {4, 3, 2, 1}},
      {"mov r0, r1.y", {2, 2, 2, 2}},
      {"mov r0, r1.xy", {1, 2, 2, 2}},
      {"mov r0, -r1.zxwy", {-3, -1, -4, -2}},
      {"mov r0.xz, r1", {1, 0, 3, 0}},
      {"mov r0.yw, -r2", {0, 1, 0, -2}},
      {"add r0, r1, r2", {1.5f, 1, 7, 6}},
      {"sub r0, r1, r2", {0.5f, 3, -1, 2}},
      {"mul r0, r1, r2", {0.5f, -2, 12, 8}},
      {"mad r0, r1, r2, r1", {1.5f, 0, 15, 12}},
      {"dp3 r0, r1, r2", {10.5f, 10.5f, 10.5f, 10.5f}},
      {"dp4 r0, r1, r2", {18.5f, 18.5f, 18.5f, 18.5f}},
      {"min r0, r1, r2", {0.5f, -1, 3, 2}},
      {"max r0, r1, r2", {1, 2, 4, 4}},
      {"slt r0, r1, r2", {0, 0, 1, 0}},
      {"sge r0, r1, r2", {1, 1, 0, 1}},
      {"rcp r0, r1.w", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp r0, r1", {0.25f, 0.25f, 0.25f, 0.25f}},  // no swizzle: w
      {"rsq r0, r1.w", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq r0, -r2.z", {0.5f, 0.5f, 0.5f, 0.5f}},  // of the absolute value
      {"expp r0, c44.x", {4, 0.5f, std::exp2(2.5f), 1}},
      {"logp r0, r2.z", {2, 1, 2, 1}},
      {"logp r0, c44.y", {2, 1.5f, std::log2(6.0f), 1}},
      {"lit r0, c45", {1, 0.5f, 0.0625f, 1}},
      {"lit r0, -c45", {1, 0, 0, 1}},
      {"dst r0, r1, r2", {1, -2, 3, 2}},
      {"m4x4 r0, r1, c40", {1, 4, 9, 10}},
      {"m4x3 r0.xyz, r1, c40", {1, 4, 9, 0}},
      {"m3x3 r0.xyz, r1, c40", {1, 4, 9, 0}},
      {"m3x4 r0, r1, c40", {1, 4, 9, 6}},
  };
  for (const Case& c : cases) {
    // The def constants stay clear of c40 to c43, which the matrix cases need. RunProgram passes
    // zeros for c44 to c47, so the expected values appear only if def overrides the caller's
    // array. For example, lit on c45 gives 0.25 squared = 0.0625 in z.
    const std::string text = std::string("vs.1.1\n def c44, 2.5, -6, 0, 0\n def c45, 0.5, 0.25, 0, 2\n") +
                             " def c46, 1, 2, 3, 4\n def c47, 0.5, -1, 4, 2\n mov r1, c46\n mov r2, c47\n " + c.line +
                             "\n mov oPos, r0\n";
    const ProgramOutputs out = RunProgram(text);
    // EXPECT_FLOAT_EQ allows a few units of rounding, which results such as exp2(2.5) and log2(6)
    // may need.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out.position[i], c.expected[i]) << c.line << " component " << i;
  }
}

TEST(VertexProgram, InputsAndOutputsReachTheirRegisters) {
  Vec4 inputs[platform::ui::d3d::kInputRegisters] = {};
  // Component z is above 1 and w below 0, so the color outputs show clamping at both ends; negated
  // for oD1, the same register gives (0, 0, 0, 1).
  inputs[3] = {0.25f, 0.5f, 2, -1};
  inputs[5] = {7, 8, 9, 1};
  const ProgramOutputs out = RunProgram(
      "vs_1_1 // header\n"
      "dcl_position v5\n"
      "dcl_color v3 ; comment\n"
      "mov oPos, v5\n"
      "mov oD0, v3\n"
      "mov oD1, -v3\n"
      "mov oPts.x, c[43].x\n",
      inputs);
  // Position passes through unclamped, unlike the colors.
  EXPECT_EQ(out.position, (Vec4{7, 8, 9, 1}));
  EXPECT_EQ(out.diffuse, (Vec4{0.25f, 0.5f, 1, 0}));  // saturated
  EXPECT_EQ(out.specular, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(out.pointSize, 1);
}

TEST(VertexProgram, AnythingElseFailsWithItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 0: the program must start with vs.1.1"},
      {"vs.2.0\nmov oPos, v0", "line 1: the program must start with vs.1.1"},
      {"vs.1.1\n\nfrc r0, v0", "line 3: unknown instruction 'frc'"},
      {"vs.1.1\nmov r12, v0", "line 2: register 'r12' out of range"},
      {"vs.1.1\nmov r0, c96", "line 2: register 'c96' out of range"},
      {"vs.1.1\nmov v0, r0", "line 2: cannot write 'v0'"},
      {"vs.1.1\nmov r0, oPos", "line 2: cannot read 'oPos'"},
      {"vs.1.1\nmov r0.yx, v0", "line 2: bad write mask 'yx'"},
      {"vs.1.1\nmov r0, v0.q", "line 2: bad swizzle 'q'"},
      {"vs.1.1\nmov -r0, v0", "line 2: a destination cannot be negated"},
      {"vs.1.1\nadd r0, v0", "line 2: add takes 3 operands"},
      {"vs.1.1\nm4x4 r0, v0, r1", "line 2: the matrix of m4x4 must be constant registers"},
      {"vs.1.1\nm4x4 r0, v0, c93", "line 2: the matrix of m4x4 must be constant registers"},
      {"vs.1.1\ndcl_texcoord v0", "line 2: unknown declaration 'dcl_texcoord'"},
      {"vs.1.1\ndef c0, 1, 2, x, 4", "line 2: bad number 'x'"},
      {"vs.1.1\ndef r0, 1, 2, 3, 4", "line 2: def takes a constant register and four numbers"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(AssembleVertexProgram(c.text, std::strlen(c.text), error).empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Token streams are checked too: no end token within the bound, an unknown opcode, a bad register.
  const uint32_t noEnd[] = {0xFFFE0101, 1, 0x000F0000, 0x00E40100};
  const uint32_t unknown[] = {0xFFFE0101, 99, 0x0000FFFF};
  const uint32_t badRegister[] = {0xFFFE0101, 1, 0x000F0000, 0x00E40160, 0x0000FFFF};  // v96
  // The pair turns arrays of different lengths into one pointer type, so each length has to travel
  // beside its pointer.
  for (const auto& [tokens, count] : {std::pair{noEnd, std::size(noEnd)}, std::pair{unknown, std::size(unknown)},
                                      std::pair{badRegister, std::size(badRegister)}}) {
    // A fresh string per stream keeps an earlier message from satisfying the check that this
    // failure set one.
    std::string error;
    EXPECT_EQ(VertexProgram::Decode(tokens, count, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
