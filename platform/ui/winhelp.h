// Context help. Help files of the Windows help format cannot be shown here: WinHelp hands its request to
// a replaceable handler (tests record it). Without one, it starts the viewer program named by the value
// "Viewer" of HKEY_CURRENT_USER\Software\Quilmara\Help with three arguments: the help file, the command
// and its data (decimal); HELP_QUIT starts nothing. Without a viewer nothing is shown and FALSE returned.
#pragma once

#include "platform/ui/windowdefs.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_FINDER 0x000B

// FALSE when no handler takes the request.
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

namespace platform::ui {

typedef BOOL (*HelpHandler)(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data);
// Installs the handler (null: none); returns the previous one.
HelpHandler SetHelpHandler(HelpHandler handler);

}  // namespace platform::ui
