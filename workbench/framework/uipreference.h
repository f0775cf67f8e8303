// The process's fixed user-interface colours: the background of the trace area, the colour of breaks and
// the colour of annotations. One constant object serves the whole process.
#pragma once

#include "platform/base/object.h"
#include "platform/base/types.h"

class CUIPreference : public CObject {
  DECLARE_DYNAMIC(CUIPreference)
 public:
  // The same object on every call; made on the first and destroyed when the process ends.
  static const CUIPreference* GetUIPreference();

  COLORREF GetTraceBkColor() const { return RGB(255, 255, 255); }
  COLORREF GetBreakColor() const { return RGB(0, 0, 0); }
  COLORREF GetAnnotationColor() const { return RGB(255, 255, 0); }

 protected:
  CUIPreference() = default;
};
