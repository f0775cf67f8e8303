// A dialog's buttons and fields as a person sees them, in one character each, for the tests of the graph
// settings dialogs to compare whole rows of them at once.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"

namespace dialogstates {

// A button: 'C' checked, '-' unchecked, lower case ('c', '_') when disabled.
inline char State(uitest::DialogDriver& d, int id) {
  const char c = d.CheckState(id) == BST_CHECKED ? 'C' : '-';
  return d.IsEnabled(id) ? c : static_cast<char>(c == 'C' ? 'c' : '_');
}

// Controls: 'E' enabled, 'e' disabled.
inline std::string Enabled(uitest::DialogDriver& d, std::initializer_list<int> ids) {
  std::string states;
  for (int id : ids) states += d.IsEnabled(id) ? 'E' : 'e';
  return states;
}

}  // namespace dialogstates
