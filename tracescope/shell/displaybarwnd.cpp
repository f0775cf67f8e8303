/*
 * Paints a list of text lines in equal horizontal bands on a filled background. SetLines only
 * stores a copy and OnPaint draws from it, so new lines appear with the next paint.
 */
#include "tracescope/shell/displaybarwnd.h"

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowdefs.h"

namespace {
const COLORREF kFill = RGB(255, 255, 200);
}  // namespace

BEGIN_MESSAGE_MAP(CDisplayBarWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CDisplayBarWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd) {
  // The class has no background brush, so OnPaint must fill the whole client area itself.
  // CS_SAVEBITS lets Windows restore what the box covered when it is hidden.
  LPCSTR windowClass = AfxRegisterWndClass(CS_SAVEBITS, nullptr, nullptr, nullptr);
  return CWnd::Create(windowClass, nullptr, dwStyle, rect, pParentWnd, 0);
}

void CDisplayBarWnd::SetLines(const CStringArray& lines) { m_lines.Copy(lines); }

void CDisplayBarWnd::OnPaint() {
  CPaintDC dc(this);
  CFont font;
  font.CreateFont(15, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
  CFont* oldFont = dc.SelectObject(&font);
  CRect client;
  GetClientRect(&client);
  // The fill also makes its colour the background of the text.
  dc.FillSolidRect(&client, kFill);
  const int count = static_cast<int>(m_lines.GetSize());
  if (count > 0) {
    // The test above keeps an empty list from dividing by zero. The division rounds down: a height
    // of 47 with three lines gives bands of 15 and leaves 2 pixels at the bottom.
    const int band = client.Height() / count;
    for (int i = 0; i < count; ++i) {
      CRect line(client.left, client.top + i * band, client.right, client.top + (i + 1) * band);
      dc.DrawText(m_lines[i], &line, DT_LEFT | DT_TOP);
    }
  }
  // The font is declared after the device context and so destroyed before it; it must be
  // deselected first.
  dc.SelectObject(oldFont);
}
