// CColorMapBox: the legend of a colour map, a static control painted as a row (horizontal, the first colour
// at the left) or a column (the first colour at the bottom) of equal bands, one per colour. Band i of n
// spans floor(i * length / n) to floor((i + 1) * length / n), so that neighbours share their edge and the
// bands differ by one pixel at most. No colours (a count of 0) paint nothing.
//
// The colours are not copied: the caller keeps the array alive while the box can paint, and invalidates
// the box when it wants the new setting shown. Main thread only.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CColorMapBox : public CStatic {
 public:
  CColorMapBox() = default;

  void SetColors(const COLORREF* colors) { m_pColors = colors; }
  void SetColorCount(UINT count) { m_nCount = count; }
  void SetHorizontal(BOOL horizontal) { m_bHorizontal = horizontal; }
  const COLORREF* GetColors() const { return m_pColors; }
  UINT GetColorCount() const { return m_nCount; }
  BOOL IsHorizontal() const { return m_bHorizontal; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  const COLORREF* m_pColors = nullptr;
  UINT m_nCount = 0;
  BOOL m_bHorizontal = TRUE;
};
