// The commands the spectral program takes from the review program over DDE: [open("<spectral file>")], which
// names the ".SPC" file of a spectral file pair to show. Everything else is refused.
#pragma once

#include <cstddef>
#include <string>

namespace csaviewer {

// Limits of a command: the execute's bytes (terminating zero included) and the path's characters.
constexpr size_t kMaxExecute = 4095;
constexpr size_t kMaxPath = 260;

// The path of an open command: the execute holds [open("<path>")], optionally followed by zero bytes only,
// within the limits, the path not empty and without a quotation mark or zero byte. Empty otherwise.
std::string ParseOpenCommand(const char* data, size_t size);

}  // namespace csaviewer
