// CColorBoxLP: the colour swatch beside a colour button of the trend program's settings dialogs, a static
// control painted all over in one colour (black until one is set). Setting a colour repaints the whole box.
#pragma once

#include "commons/colorbox.h"

class CColorBoxLP : public CColorBox {
 public:
  CColorBoxLP() = default;
};
