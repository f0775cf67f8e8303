// The clipboard: text and registered formats, exchanged through the toolkit's clipboard so that other
// programs see the text.
//
// Data is handed over in global memory blocks (platform/base/globalmem.h). SetClipboardData takes the
// block: the clipboard frees it when it is emptied. GetClipboardData gives a block the clipboard owns,
// valid until the clipboard is emptied; callers lock it and must not free it. CF_TEXT is Windows-1252
// text ending with a NUL. Registered formats carry their bytes under a MIME type of their own, so
// programs of the suite exchange them. The clipboard is used from the GUI thread, opened by one caller
// at a time.
#pragma once

#include "platform/base/globalmem.h"
#include "platform/ui/gdi.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Empties the clipboard and makes the opener its owner; needs the clipboard open.
BOOL EmptyClipboard();
// Null on failure (clipboard not open, no data, delayed rendering, unknown format).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The same name (case-insensitive) gives the same number, from 0xC000 on; 0 for an empty name.
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR name, int size);
int CountClipboardFormats();
