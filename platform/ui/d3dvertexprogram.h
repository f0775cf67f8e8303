// Version 1.1 vertex programs of the software device (d3d9.h): the assembler that turns the program text into
// tokens, and the interpreter that runs the tokens on one vertex. Internal to platform/ui.
//
// Tokens: the version token 0xFFFE0101, then per instruction an opcode token, a destination token and up to
// three source tokens (dcl_ and def carry their usage or four float bit patterns instead), and the end token
// 0x0000FFFF. The device walks them once when the shader is created and refuses anything it does not know.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui::d3d {

using Vec4 = std::array<float, 4>;

constexpr int kInputRegisters = 16;
constexpr int kTempRegisters = 12;
constexpr int kConstantRegisters = 96;

// Vertex inputs a program declares: which v register takes the position, the normal and the colour.
struct ProgramInputs {
  int position = -1;
  int normal = -1;
  int colour = -1;
};

struct ProgramOutputs {
  Vec4 position{0, 0, 0, 1};
  Vec4 diffuse{1, 1, 1, 1};  // oD0, saturated to 0 to 1
  Vec4 specular{0, 0, 0, 0};
  float pointSize = 1;
};

class VertexProgram {
 public:
  // Reads a token stream, at most maxTokens long (the stream carries no length of its own); null with the
  // reason in error when a token is unknown, a register is out of range or the end token is missing.
  static std::shared_ptr<const VertexProgram> Decode(const uint32_t* tokens, size_t maxTokens, std::string& error);

  const ProgramInputs& Inputs() const { return m_inputs; }
  // Runs the program on one vertex. `constants` are the device's kConstantRegisters registers; the program's
  // own def values take precedence over them.
  void Run(const Vec4* inputs, const Vec4* constants, ProgramOutputs& out) const;

  struct Operand {
    uint8_t file = 0;    // register file (RegisterFile)
    uint8_t index = 0;
    uint8_t mask = 0xF;  // destination write mask
    uint8_t swizzle = 0xE4;  // source: two bits per component, x y z w in the low bits first
    bool negate = false;
  };
  struct Instruction {
    uint32_t opcode = 0;
    int sources = 0;
    Operand dest;
    Operand src[3];
  };

 private:
  ProgramInputs m_inputs;
  std::vector<Instruction> m_code;
  std::vector<std::pair<int, Vec4>> m_defs;
};

// The assembler: program text as read from a file. The tokens, or an empty vector with error naming the line
// ("line 3: unknown instruction 'frc'").
std::vector<uint32_t> AssembleVertexProgram(const char* text, size_t length, std::string& error);

}  // namespace platform::ui::d3d
