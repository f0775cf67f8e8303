// C run-time stream files with the Windows run-time's modes.
//
// The suite writes several logs and dumps through the C run-time's streams ("at+", "wt", "a+t"), whose text
// mode turns every "\n" into CR LF on disk and CR LF back into "\n" on reading. OpenCrtFile gives a FILE*
// that behaves so, usable with fprintf, fscanf, fgets and the rest:
// - mode letters r, w, a, + and x (with w: the file must not exist yet) as the C standard has them; "t" (the
//   default) is text mode, "b" binary;
// - the path is a suite path (see paths.h);
// - in text mode a lone CR is read as it is; positions (ftell, fseek) count bytes of the file. A position
//   taken while read-ahead text holds CR LF pairs not yet handed out is off by their number, so take
//   positions where nothing is read ahead: at the start, at the end, or after writing.
// Returns null with errno and the last error set when the file cannot be opened.
#pragma once

#include <cstdio>

#include "platform/base/types.h"

namespace platform {

// Who may read a file the call creates: everybody the user's umask allows, or its owner alone (for files
// that hold patient data). An existing file keeps its permissions.
enum class CrtAccess { Shared, OwnerOnly };

FILE* OpenCrtFile(LPCSTR path, LPCSTR mode, CrtAccess access = CrtAccess::Shared);

}  // namespace platform
