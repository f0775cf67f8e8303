// The debugger output: OutputDebugString hands a text to the process's debug sink.
//
// There is no debugger to receive it here. By default the text goes to standard error when the environment
// variable QUILMARA_DEBUG_OUTPUT is set (to anything) and is dropped otherwise, so diagnostics cost nothing
// in normal use and can be switched on for one run. Tests install a sink of their own and read the texts.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

// Any thread; a null text is ignored. The text is handed on unchanged (no line break is added).
void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA

namespace platform {

// Receives each text; called on the thread that wrote it, one call at a time (calls are serialised).
using DebugOutputSink = std::function<void(const std::string& text)>;

// Replaces the sink for the whole process and returns the one before (empty for the default); an empty
// sink restores the default described above.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace platform
