// The scripts of the program's "DvControl" folder that prepare the video decoders and the MPEG-4 encoder
// ("MPEG2LoadRevDec.bat", "MPEG4LoadDec.bat", "MPEG4LoadEnc.bat"): each is started hidden by its full path,
// with the folder as the child's working folder (the process's own current folder never changes), and waited
// for until it has ended.
#pragma once

#include "platform/base/types.h"

namespace videolink {

// Starts the script of that name in the folder and waits for its end (10 s at a time, until it no longer
// runs). A missing folder shows "Failed to do _chdir!" and the script is still tried. FALSE when it cannot
// be started, also when it, or a folder on its path, may be changed by another user (the loader's check of
// libraries, platform::CheckCodeFile): then with ERROR_ACCESS_DENIED and a report naming the reason.
BOOL RunDvControlScript(const char* script);

// Tests only: the folder holding the scripts (with a trailing separator) instead of the program's "DvControl"
// folder; null gives that folder back.
void SetDecoderScriptFolderForTesting(const char* folder);

}  // namespace videolink
