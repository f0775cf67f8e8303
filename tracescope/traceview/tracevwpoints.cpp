// Page points, view toggles and the services the trace view offers its tools and the display file.
#include "tracescope/traceview/tracevw.h"

#include "tracescope/document/dspfile.h"

int CTraceView::GetPointOffset() const { return m_nPointOffset; }

void CTraceView::SetPointOffset(UINT value) {
  const CDspFile* file = GetDspFile();
  const UINT points = file ? static_cast<UINT>(file->GetPointsPerRecord()) : 0;
  m_nPointOffset = static_cast<int>(points == 0 || value < points ? value : points - 1);
}
