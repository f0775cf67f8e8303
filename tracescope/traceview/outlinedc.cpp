/*
 * Maps page points to client pixels with an anisotropic scale and draws closed outlines in that
 * context.
 */
#include "tracescope/traceview/outlinedc.h"

#include "platform/ui/window.h"

COutlineDC::COutlineDC(CWnd* view, CSize windowExtent) : m_dc(view), m_pen(PS_SOLID, 0, RGB(255, 255, 0)) {
  CRect client;
  view->GetClientRect(&client);
  m_nSaved = m_dc.SaveDC();
  m_dc.SetMapMode(MM_ANISOTROPIC);
  m_dc.SetWindowExt(windowExtent);
  m_dc.SetViewportExt(client.Size());
  m_pOldPen = m_dc.SelectObject(&m_pen);
  m_dc.SetROP2(R2_XORPEN);
}

COutlineDC::~COutlineDC() {
  // m_pen is declared after m_dc and so destroyed before it; the pen must be deselected by then.
  m_dc.SelectObject(m_pOldPen);
  m_dc.RestoreDC(m_nSaved);
}

void DrawOutline(CDC* dc, const CRect& r) {
  const POINT points[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  dc->Polyline(points, 5);
}
