// What the colour scale's tests share: a scale of given colours and the colours of a scale.
#pragma once

#include <vector>

#include "workbench/reviewbars/colrscal.h"

namespace colorscaletest {

inline CColorScale ScaleOf(const std::vector<COLORREF>& colors) {
  CColorScale scale;
  scale.Clear();
  for (COLORREF c : colors) scale.AppendColor(c);
  return scale;
}

inline std::vector<COLORREF> Colors(const CColorScale& scale) {
  std::vector<COLORREF> colors;
  for (UINT i = 0; i < scale.GetNumColors(); ++i) colors.push_back(scale.GetColorAt(i));
  return colors;
}

}  // namespace colorscaletest
