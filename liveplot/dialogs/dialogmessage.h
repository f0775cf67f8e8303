// The messages of the trend program's dialogs: the suite's message box over the dialog with the program's
// caption ("LivePlot Message Box").
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CWnd;

namespace lpdialogs {

// Shows the text (or the string of the id) with the platform's MB_* style; the pressed button (KVID_*).
int ShowMessage(CWnd* owner, const CString& text, UINT style);
int ShowMessage(CWnd* owner, UINT textId, UINT style);

}  // namespace lpdialogs
