/*
 * Moves a group between name types 0 and 1, with m_names as the only holder of its list in
 * between.
 */
#include "workbench/processing/listednames.h"

void CListedEventNames::ChooseOneName(CStatusGroup& group) {
  if (group.GetGroupEventNameType() == 1) {
    m_names.clear();
    for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
      m_names.emplace_back(group.GetDefaultEventNameAt(i), group.GetDefaultEventColorAt(i));
  }
  // Has to follow the copy, because switching to type 0 empties the group's own list.
  group.SetGroupEventNameType(0);
}

void CListedEventNames::ChooseList(CStatusGroup& group, const CString& name, COLORREF color) {
  // A group that already lists its names keeps them as they are; the kept ones are dropped unused.
  if (group.GetGroupEventNameType() != 1) {
    group.SetGroupEventNameType(1);
    for (const auto& [listed, listedColor] : m_names) group.AddDefaultEvent(listed, listedColor);
  }
  m_names.clear();
  // A group's default event names differ without regard to case.
  bool listed = false;
  for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
    listed = listed || group.GetDefaultEventNameAt(i).CompareNoCase(name) == 0;
  if (!name.IsEmpty() && !listed && group.GetNumDefaultEventNames() < CStatusGroup::kMaxDefaultEvents)
    group.AddDefaultEvent(name, color);
}
