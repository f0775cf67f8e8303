// The creation of a recording's spectral file, an operation of the trace view that the Analysis menu runs.
// Until the spectral file set-up and computation are built it creates nothing.
#include "tracescope/traceview/tracevw.h"

BOOL CTraceView::CreateSpectralFile(CString&, BOOL&) { return FALSE; }
