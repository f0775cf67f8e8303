// Inside platform/base only: how the platform opens a local file by name, so that the same rules hold for
// CFile (file.cpp), the run-time streams (crtfile.cpp), private profiles (privateprofile.cpp), copies
// (filesystem.cpp) and the Win32 file handles (winfile.cpp):
//
// - A file opened with O_CREAT but without O_EXCL in a folder that users other than this one may change
//   (IsSharedFolder) is never reached through a final symbolic link: another user could have put one there
//   under the name, pointing at a file of this user's, which the open would then truncate or write. A
//   caller that creates or changes a file through an open without O_CREAT (a private profile) asks for
//   O_NOFOLLOW itself where IsSharedFolder says so. A link refused so fails with EACCES.
// - On a thread inside a RegularFilesOnly scope (file.h), every file is opened without following a final
//   link and without waiting (a named pipe without writer, a device), and anything but a regular file is
//   refused (EACCES).
#pragma once

#include <string>

namespace platform {

// Whether users other than this one may create, remove or rename names in the local folder (a sticky
// folder counts: there nobody removes another's file, but anyone may put a new name down): it belongs to
// someone other than root and this user, is writable by others, is sticky, or is writable by a group other
// than the user's own private group (named as the user, with no other member). A folder with an
// access-control list that grants writing to others shows it in its group bits (the list's mask), so it
// counts too. A folder that cannot be looked at counts as shared.
bool IsSharedFolder(const std::string& nativeFolder);

// The folder of a local path (".", "/" or the part before the last '/').
std::string LocalFolderOf(const std::string& native);

// open(2) with the rules above; -1 with errno set. The descriptor is the caller's (flags as given, with
// O_NONBLOCK taken off again where this function added it).
int OpenLocalFile(const std::string& native, int flags, int mode = 0666);

}  // namespace platform
