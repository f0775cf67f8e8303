// The DDE side of the stand-ins for the outside analysis programs: a program that serves its service on the
// topic "system", takes execute commands, ends on "[end]" or after its lifetime, and reports itself ready to
// its starter once it serves.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/types.h"

namespace standin {

// The execute handler: the command's bytes as received (terminating zero included); true acknowledges it.
using ExecuteHandler = std::function<bool(const char* data, size_t size)>;

// Serves until "[end]" or the lifetime (ms) has passed; log receives "ready" once the service is registered
// and "end" at the end. The program's exit code.
int ServeSystemTopic(const char* service, const ExecuteHandler& execute, const std::function<void(const std::string&)>& log,
                     DWORD lifetime);

// A line appended to the log file that the environment variable names, when it is set.
void AppendLogLine(const char* variable, const std::string& line);

}  // namespace standin
