// Fuzz target of the texts that other processes and files hand a document program: the shell's DDE
// commands, the command line's arguments and binary profile values. The input is copied to a buffer of
// its exact length, so that a read past its end shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/shellcommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  const std::string_view text(bytes.data(), bytes.size());

  std::vector<platform::ui::ShellDdeCommand> commands;
  if (platform::ui::ParseShellDdeCommands(text, &commands)) {
    for (const platform::ui::ShellDdeCommand& c : commands) {
      if (c.name.IsEmpty() || c.args.size() > 8) __builtin_trap();
    }
  }

  std::vector<BYTE> binary;
  if (platform::ui::DecodeProfileBinary(text, &binary) && binary.size() * 2 != text.size()) __builtin_trap();

  // The text split at zero bytes as a command line.
  std::vector<std::string> args{"program"};
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  CCommandLineInfo info;
  AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
  return 0;
}
