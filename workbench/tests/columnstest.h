// The columns a multi-column list box (CListBoxEx) was given, for Workbench's dialog tests.
#pragma once

#include <vector>

#include "commons/lstboxex.h"
#include "texttest.h"

namespace wbtest {

struct ColumnsOf : CListBoxEx {
  static Texts Titles(CListBoxEx& list) { return Of(list.*(&ColumnsOf::m_arrColumnTitles)); }
  static std::vector<UINT> Widths(CListBoxEx& list) { return Values(list.*(&ColumnsOf::m_arrColumnWidths)); }
  static std::vector<UINT> Formats(CListBoxEx& list) { return Values(list.*(&ColumnsOf::m_arrColumnFormats)); }
  static std::vector<UINT> Values(const CUIntArray& values) {
    return std::vector<UINT>(values.GetData(), values.GetData() + values.GetSize());
  }
};

}  // namespace wbtest
