// The default event names a group lists, kept aside while the group gives one name to all its events: a
// group of that kind holds no default events (the model empties them when its name type becomes 0), and
// the group dialogs give them back when the user chooses the list again.
#pragma once

#include <utility>
#include <vector>

#include "platform/base/cstring.h"
#include "wavestore/model/stsgroup.h"

class CListedEventNames {
 public:
  // Makes the group give one name to all its events (name type 0), keeping the names and colours it
  // listed until then; a group already of that kind keeps what was kept before.
  void ChooseOneName(CStatusGroup& group);
  // Makes the group list its names (name type 1): the kept names first, in their order, then `name` with
  // `color` unless it is empty, listed already (ignoring case) or the list is full.
  void ChooseList(CStatusGroup& group, const CString& name, COLORREF color);

 private:
  std::vector<std::pair<CString, COLORREF>> m_names;
};
