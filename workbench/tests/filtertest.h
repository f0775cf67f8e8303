// What the filter choice tests share: the two dialogs with their lists reachable, and the process's filter
// set made of named filters of given types for the time of a test.
#pragma once

#include <utility>
#include <vector>

#include "wavestore/model/filter.h"
#include "workbench/display/filterperchan.h"
#include "workbench/display/filterpertype.h"

namespace filtertest {

class TestPerChanDlg : public CFilterPerChanDlg {
 public:
  using CFilterPerChanDlg::CFilterPerChanDlg;
  CFilterPerChanList& List() { return m_list; }
};

class TestPerTypeDlg : public CFilterPerTypeDlg {
 public:
  using CFilterPerTypeDlg::CFilterPerTypeDlg;
  CFilterPerTypeList& List() { return m_list; }
};

// Replaces the filter set's filters by {name, type} in order; the set as it was comes back at the end.
class FilterSetScope {
 public:
  FilterSetScope() { m_saved = *CFilterSet::GetInstance(); }
  ~FilterSetScope() { *CFilterSet::GetInstance() = m_saved; }
  FilterSetScope(const FilterSetScope&) = delete;
  FilterSetScope& operator=(const FilterSetScope&) = delete;

  static void Set(const std::vector<std::pair<const char*, WORD>>& filters) {
    CFilterSet* set = CFilterSet::GetInstance();
    set->DeleteAll();
    for (const auto& [name, type] : filters) {
      CFilter* filter = set->AddNew();
      filter->SetName(name);
      filter->SetFilterType(type);
    }
  }

 private:
  CFilterSet m_saved;
};

}  // namespace filtertest
