// KvtCopyFile: the copy of one file with progress, used by every copy operation of the suite.
#pragma once

#include "platform/base/types.h"

class CProgressInfo;

// Copies source to destination (replaced when it exists) in blocks of 16 KiB, reporting to the reporter
// (may be null): SetTitle("Kopiere <name>..."), SetRange(0, size), Started, then SetPos(bytes written) after
// every block, polling IsCanceled before the first and after every block. TRUE when the whole file was
// copied and the destination closed; the destination then has the source's access and modification times.
// FALSE when the source cannot be opened, the destination cannot be created, a read or write fails or the
// reporter cancels; a partly written destination stays. With reportDiskFull, a full disk is also told to
// the user in a message box.
BOOL KvtCopyFile(LPCSTR source, LPCSTR destination, CProgressInfo* progress, BOOL reportDiskFull);
