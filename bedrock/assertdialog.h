// The two assertion dialogs of Bedrock (program error 16565, database error 16566).
#pragma once

#include <string>

namespace bedrock {

enum class AssertChoice {
  Continue,    // "Anwendung beenden" pressed with Shift and Ctrl held
  EndProgram,  // "Anwendung beenden" pressed
  Failed,      // the dialog could not be shown
};

// Shows the dialog modally, owned by the active window; on EndProgram the description holds what the user
// typed (at most 1,023 characters).
AssertChoice ShowAssertDialog(bool database, const std::string& program, const std::string& sourceFile,
                              const std::string& lineText, std::string* description);

}  // namespace bedrock
