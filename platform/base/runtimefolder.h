// The user's runtime folder: where the platform keeps what processes of the suite share while they run
// (lock files of named mutexes, shared-memory blocks).
#pragma once

#include <string>

namespace platform {

// "$XDG_RUNTIME_DIR/quilmara-run" when that variable names an existing folder, else
// "/tmp/quilmara-run-<uid>". The name differs from the suite's own folders under the runtime folder by more
// than case, since suite paths resolve without regard to case.
// The folder is created with mode 0700 when missing. A folder that is not a real folder owned by this
// user with no access for others (someone else's, or a symbolic link put in /tmp) is refused: returns
// false with the last error set (5, access denied).
bool UserRuntimeFolder(std::string* folder);

// The file name under which a named object of the given kind lives in the runtime folder. Object names
// are case-sensitive and may hold any byte: bytes other than letters, digits, '.', '_' and '-' are
// written as %XX, and a name too long for the file system is shortened and given a hash of the whole.
std::string RuntimeObjectFileName(const char* kind, const char* name);

}  // namespace platform
