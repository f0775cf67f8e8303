// The catalogue's settings file "KvDBase.Ini" in the user's template folder.
#pragma once

#include "platform/base/cstring.h"

CString KvDBaseIniPath();
// A value of the file, opened read-only; empty when the file or the key is missing.
CString ReadKvDBaseIni(LPCSTR section, LPCSTR key);
