/*
 * Paints the colour map as adjoining bands, reading the caller's array at each paint.
 */
#include "liveplot/dialogs/colormapbox.h"

#include <cmath>

#include "platform/ui/windowdc.h"

BEGIN_MESSAGE_MAP(CColorMapBox, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CColorMapBox::OnPaint() {
  // Created before the early return, since it validates the update region; otherwise WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  if (m_nCount == 0 || m_pColors == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const double length = m_bHorizontal ? client.Width() : client.Height();
  const double step = length / m_nCount;
  for (UINT i = 0; i < m_nCount; ++i) {
    // Three colours on 10 pixels give 0 to 3, 3 to 6 and 6 to 10.
    const int from = static_cast<int>(std::floor(i * step));
    const int to = static_cast<int>(std::floor((i + 1) * step));
    CRect band = client;
    if (m_bHorizontal) {
      band.left = client.left + from;
      band.right = client.left + to;
    } else {
      // Counted from the top, so that the first colour lies at the bottom.
      band.top = client.top + from;
      band.bottom = client.top + to;
    }
    CBrush brush(m_pColors[m_bHorizontal ? i : m_nCount - 1 - i]);
    dc.FillRect(&band, &brush);
  }
}
