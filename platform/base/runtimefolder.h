// The user's runtime folder: where the platform keeps what processes of the suite share while they run
// (lock files of named mutexes, shared-memory blocks); and the computer's, shared by all its users, for the
// machine-wide named mutexes (names beginning "Global\\") and the state kept beside them.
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

// The folder shared by the computer's users of the suite: $QUILMARA_GLOBAL_DIR when set, else
// /var/lib/quilmara/global, which the dependency script and the installation make root's and the suite's
// group's ("quilmara"), setgid and closed to others (mode 2770): only the suite's users can make, hold or
// change what lies there (a lock file anyone could open, anyone could hold for ever). It is not created here.
// Refused (false, last error 5) when it is not a real folder, when others than its owner and group may write
// it, or when it belongs to someone other than root or this user; false with last error 3 (path not found)
// when missing.
bool MachineRuntimeFolder(std::string* folder);

// Opens a file of that folder for reading and writing, creating it readable and writable by its owner and
// the folder's group (mode 0660, whatever the umask; the setgid folder gives it its group) when missing.
// Symbolic links and anything but a regular file are refused (last error 5), so nobody can point the file
// elsewhere. Returns the descriptor (close-on-exec), or -1 with the last error set. For the platform's own
// services; the suite's code uses MachineRuntimeFile.
int OpenMachineRuntimeFile(const std::string& fileName);

// The same for the suite's code: makes sure the file of that name (encoded as RuntimeObjectFileName("file",
// name)) exists with those rights and gives its suite path (Windows-1252), to be opened with CFile without
// modeCreate. false with the last error set.
bool MachineRuntimeFile(const char* name, std::string* path);

}  // namespace platform
