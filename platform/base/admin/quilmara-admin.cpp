// quilmara-admin: the privileged program through which the platform changes the two settings of the system
// that the registry keys Run and Winlogon stand for (administration.h). It runs as root, started by pkexec
// when the polkit action org.quilmara.administration allows the asking user, and accepts exactly:
//   quilmara-admin run-set <value name> <command line>    writes the autostart entry of a Run value
//   quilmara-admin run-delete <value name>                removes it
//   quilmara-admin autologon 0|1 [<user>]                 switches the display manager's automatic log-on
// Anything else is refused. Every text is checked before it reaches a file: names and command lines must be
// plain printable text. A member of the group runs this without a password, so what it may set is narrow
// (administration.h): an autostart entry only starts a program that the installation offers for a log-on, at
// its fixed place in the installation's program folder (lib/quilmara/bin beside this program's
// libexec/quilmara), through folders and links of root's alone, and the entry names the resolved file; the
// automatic log-on only names the asking user's own account (pkexec names him in PKEXEC_UID) or a recording
// workstation's account, never root, a system account or an administrator, whether it is switched on or off.
// The exit code is the Win32 code of the result (0 done; 87 refused arguments; 5 not permitted; 2 no such
// entry; 50 no known display manager).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/administration.h"
#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"

namespace {

int Result(DWORD code) { return code <= 255 ? static_cast<int>(code) : ERROR_GEN_FAILURE; }

// The user who asked: pkexec's caller, or whoever started the program himself.
uint32_t Caller() {
  const char* text = std::getenv("PKEXEC_UID");
  char* end = nullptr;
  const unsigned long uid = text != nullptr && *text != '\0' ? std::strtoul(text, &end, 10) : 0;
  return text != nullptr && *text != '\0' && *end == '\0' && uid < 0xFFFFFFFFul ? static_cast<uint32_t>(uid)
                                                                                   : static_cast<uint32_t>(::getuid());
}

// The installation's program folder: <prefix>/lib/quilmara/bin for this program's <prefix>/libexec/quilmara.
// The kernel's own path of the running file: nothing the caller sets moves it.
std::string ProgramFolder() {
  const std::filesystem::path self = platform::ExecutablePath();
  return (self.parent_path() / "../../lib/quilmara/bin").lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return ERROR_INVALID_PARAMETER;
  // The system's files, whatever the environment says: pkexec hands over a clean one anyway.
  platform::FileAdministration system("/");
  const std::string command = argv[1];
  auto text = [&](int i) { return platform::Utf8ToCp1252(argv[i]); };
  if (command == "run-set" && argc == 4) {
    std::string program;
    if (!platform::IsValidStartupName(text(2)) || !platform::IsValidCommandLine(text(3)) ||
        !platform::ResolveLogOnProgram(text(3), ProgramFolder(), &program))
      return ERROR_INVALID_PARAMETER;
    return Result(system.SetStartupEntry(text(2), text(3), program));
  }
  if (command == "run-delete" && argc == 3) {
    if (!platform::IsValidStartupName(text(2))) return ERROR_INVALID_PARAMETER;
    return Result(system.DeleteStartupEntry(text(2)));
  }
  if (command == "autologon" && (argc == 3 || argc == 4) && (std::strcmp(argv[2], "0") == 0 || std::strcmp(argv[2], "1") == 0)) {
    const bool enabled = argv[2][0] == '1';
    const std::string user = argc == 4 ? argv[3] : "";
    // Every name written is checked, also one kept while the log-on is switched off.
    if (!user.empty() && !platform::MayLogOnAutomatically(user, Caller())) return ERROR_INVALID_PARAMETER;
    if (enabled && user.empty()) return ERROR_INVALID_PARAMETER;
    return Result(system.WriteAutoLogon(enabled, user));
  }
  return ERROR_INVALID_PARAMETER;
}
