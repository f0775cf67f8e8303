// The page geometry of the trace view: records per page and the page's extent in display points.
#include "tracescope/traceview/tracevw.h"

UINT CTraceView::GetRecordsPerPage() const { return m_nRecordsPerPage; }
