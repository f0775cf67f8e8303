// The recorder stand-in's template editor command:
//   recorder [--root <program folder>] template edit <name> [--mode <n>] [--no-database]
// opens the recording template editor on "<name>.TEM" of the template folder, as the recorder does: with the
// electrode sets and study types of the workstation's catalogue, the names of the template folder's
// templates and the layout of the application mode (of mode n when given). With --no-database the editor
// works without the catalogue on the template's ".MTG" file. Prints "saved: <file>" when the editor saved
// the template, "cancelled: <file>" when it was left without saving.
#pragma once

#include <string>
#include <vector>

#include "platform/base/cstring.h"

namespace recorderstandin {

// "<template folder><name>.TEM".
CString TemplatePath(const std::string& name);

// The command's arguments after "template edit"; the exit code (0 shown and ended, 1 the template or the
// catalogue could not be read, 2 the arguments were not understood). The toolkit must be running.
int EditTemplate(const std::vector<std::string>& args);

}  // namespace recorderstandin
