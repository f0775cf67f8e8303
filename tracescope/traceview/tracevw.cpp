// The trace view's core: construction and destruction, and what it owns.
#include "tracescope/traceview/tracevw.h"

#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspfile.h"

IMPLEMENT_DYNCREATE(CTraceView, CView)

CTraceView::CTraceView() : m_clrBackground(GetSysColor(COLOR_WINDOW)) {}

CTraceView::~CTraceView() {
  CDspFile::Destroy(m_DrawInfo.m_pDspFile);
  m_DrawInfo.m_pDspFile = nullptr;
}

// The page is drawn by the page painting; a view without it draws nothing.
void CTraceView::OnDraw(CDC*) {}
