/*
 * Fills a static control with one stored colour; SetColor changes it and requests the repaint that
 * OnPaint carries out.
 */
#include "commons/colorbox.h"

#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CColorBox, CStatic)

BEGIN_MESSAGE_MAP(CColorBox, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CColorBox::~CColorBox() = default;

void CColorBox::SetColor(COLORREF colour) {
  m_colour = colour;
  // Without a window there is nothing to repaint; the first paint uses the stored colour.
  if (m_hWnd) Invalidate(TRUE);
}

void CColorBox::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush brush(m_colour);
  dc.FillRect(&client, &brush);
}
