// A profile's text written to a file whole: the bytes that CFileProfile writes (each line feed as CR LF),
// through the platform's safe replacement, so that the file holds either its old text or the whole new one,
// never a part (a full disk or a failed write leaves the old file as it was).
#pragma once

#include <string>

#include "platform/base/types.h"

class CProfile;

// The text as a profile file holds it on disk.
std::string ProfileDiskText(LPCSTR text);
// TRUE once the profile's text is the file's; FALSE with the last error set and the old file untouched.
BOOL ReplaceFileWithProfile(LPCSTR path, const CProfile& profile);
