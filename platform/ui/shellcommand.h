// The shell's DDE commands to a document program: "[open("path")]", "[print("path")]",
// "[printto("path","printer","driver","port")]", one or more in a row.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/cstring.h"

namespace platform::ui {

struct ShellDdeCommand {
  CString name;               // as written; the caller compares without regard to case
  std::vector<CString> args;  // quotes removed
};

// Parses the commands of a DDE execute text (another process's bytes): each is "[", a name of letters,
// optionally "(" arguments ")", then "]"; arguments are separated by commas and either quoted (a quote
// inside is not possible) or plain up to the next comma or ")"; blanks between the parts are skipped.
// Texts of more than 4096 bytes, more than 16 commands or more than 8 arguments are refused. False, with
// nothing kept, for a text that does not follow this form.
bool ParseShellDdeCommands(std::string_view text, std::vector<ShellDdeCommand>* commands);

}  // namespace platform::ui
