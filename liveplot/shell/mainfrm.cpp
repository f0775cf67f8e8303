#include "liveplot/shell/mainfrm.h"

namespace {

BOOL g_icuView = FALSE;

}  // namespace

BOOL CMainFrame::IsICUView() { return g_icuView; }

void CMainFrame::SetICUViewForTesting(BOOL shown) { g_icuView = shown; }
