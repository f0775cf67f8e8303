// Context help. There is no help viewer on this platform: WinHelp hands its request to a replaceable
// handler (tests record it), and without one nothing is shown.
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
