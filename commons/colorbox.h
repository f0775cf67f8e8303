// A static control that shows one colour over its whole area (the colour swatch of the colour choices).
#pragma once

#include "platform/ui/control.h"

class CColorBox : public CStatic {
  DECLARE_DYNAMIC(CColorBox)
 public:
  CColorBox() = default;
  ~CColorBox() override;
  COLORREF GetColor() const { return m_colour; }
  // Repaints the box, also when the colour is the one shown.
  void SetColor(COLORREF colour);

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_colour = 0;
};
