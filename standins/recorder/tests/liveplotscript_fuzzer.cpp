// Arbitrary bytes as the script of the recorder stand-in beside the trend program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "standins/recorder/liveplotscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  recorderstandin::LivePlotScript script;
  std::string error;
  const bool read = recorderstandin::ReadLivePlotScript(std::string(reinterpret_cast<const char*>(data), size), &script, &error);
  // A script that does not read says why; one that reads says nothing.
  if (read != error.empty()) __builtin_trap();
  for (const recorderstandin::ScriptLine& line : script.lines) {
    if (line.kind == recorderstandin::ScriptLine::kWait && line.milliseconds > recorderstandin::kLongestWait) __builtin_trap();
    if (line.kind == recorderstandin::ScriptLine::kSend && (line.text.empty() || line.text[0] != '<')) __builtin_trap();
  }
  if (script.withPassword && (script.password.empty() || script.password.find(' ') != std::string::npos)) __builtin_trap();
  return 0;
}
