// Fuzz target of the readers of the head model's files: vertex program text and BMP pictures. The first
// byte chooses the reader; the rest is copied to a buffer of its exact length, so that a read past the end
// shows up under the address sanitizer. A program that assembles is decoded and run on one vertex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/d3ddevice.h"
#include "platform/ui/d3dvertexprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  using namespace platform::ui::d3d;
  if (data[0] & 1) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (ReadBmpFile(rest.data(), rest.size(), width, height, pixels) &&
        pixels.size() != static_cast<size_t>(width) * height)
      __builtin_trap();
    return 0;
  }
  std::string error;
  const std::vector<uint32_t> tokens =
      AssembleVertexProgram(reinterpret_cast<const char*>(rest.data()), rest.size(), error);
  if (tokens.empty()) return 0;
  auto program = VertexProgram::Decode(tokens.data(), tokens.size(), error);
  if (!program) __builtin_trap();  // whatever assembles must decode
  Vec4 inputs[kInputRegisters] = {};
  Vec4 constants[kConstantRegisters] = {};
  ProgramOutputs out;
  program->Run(inputs, constants, out);
  return 0;
}
