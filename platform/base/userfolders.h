// The user's own folders, and whether this user may read or write a path.
//
// Folders are local paths with a trailing '/'; they are created (mode 0700) when missing.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace platform {

// Whether this user may open the file or folder for reading, or for reading and writing, as the system
// answers it for the process's effective user and groups (a file system mounted read-only refuses writing
// whatever the rights). A folder counts as writable when files can be created in it. Nothing is created to
// find out. false with the last error set.
bool CanAccess(LPCSTR path, bool forWriting);

// Where the user's application data lives: $XDG_DATA_HOME, else ~/.local/share.
bool UserDataFolder(std::string* folder);

// A folder for the user's temporary files that no other user can name in advance: $XDG_RUNTIME_DIR, else
// $XDG_CACHE_HOME or ~/.cache. Refused (false, last error 5) when it is not a real folder owned by this
// user, or when others may write to it.
bool UserTemporaryFolder(std::string* folder);

// The folders of the suite's settings, with a trailing '/', not created: the user's beside the registry's
// user hive ($XDG_CONFIG_HOME/quilmara/, else ~/.config/quilmara/) and the computer's beside its machine hive
// ($QUILMARA_MACHINE_DIR/, else /etc/quilmara/). Read from the environment at every call. Suite paths
// (Windows-1252).
std::string UserSettingsFolder();
std::string MachineSettingsFolder();

// Whether a file holding secrets may be used: it must be a regular file of this user that no one else may
// read or write. A missing file is kMissing; a file of another user or one open to others is kExposed.
enum class FilePrivacy { kMissing, kPrivate, kExposed };
FilePrivacy CheckPrivateFile(LPCSTR path);
// Whether a file that its owner alone writes may be trusted: a regular file of this user that no one else may
// write (others may read it). kMissing, kPrivate or kExposed as above.
FilePrivacy CheckOwnFile(LPCSTR path);
// Whether a file holding a secret that the computer's users share may be used: a regular file of root or of
// this user that only its owner may write and that others outside its group may not read (its group may).
// kMissing, kPrivate or kExposed as above.
FilePrivacy CheckSharedSecretFile(LPCSTR path);

}  // namespace platform
