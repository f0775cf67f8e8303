#include "platform/ui/d3dvertexprogram.h"

namespace platform::ui::d3d {

std::shared_ptr<const VertexProgram> VertexProgram::Decode(const uint32_t*, size_t, std::string& error) {
  error = "vertex programs are not built yet";
  return nullptr;
}

void VertexProgram::Run(const Vec4*, const Vec4*, ProgramOutputs&) const {}

}  // namespace platform::ui::d3d
