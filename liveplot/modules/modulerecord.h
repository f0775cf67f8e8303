// Reading and writing the parts that the trend modules' settings records share: counted lists of event
// indexes with their names or of property indexes with their keys, and the refusals of a record that
// cannot be loaded.
//
// A settings record is read from a workspace or graph-list file made outside the process. Every count is
// checked against the bytes left in the archive before anything is allocated for it; a record whose first
// value selects no layout the kind knows, and a stored value the kind's calculation cannot work with (a
// length of 0 that a loop or a division rests on, a size it would allocate from), raise the object stream's
// archive error, which the workspace reader reports as an unreadable file. Each kind names its own values.
// After loading any layout a module's type code is its kind's own code: the class name decides the kind.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CArchive;

// A list of (index, name) entries: the selected events of a group with their indexes among its default
// event names, or properties with their indexes among its keys.
struct tagINDEXEDNAMES {
  std::vector<int> indexes;
  std::vector<CString> names;

  int GetCount() const { return static_cast<int>(indexes.size()); }
  void Clear() {
    indexes.clear();
    names.clear();
  }
  bool operator==(const tagINDEXEDNAMES&) const = default;
};

namespace modulerecord {

// The longest window or step a kind's calculation takes, in seconds: a day, the longest recording followed.
constexpr int kLongestWindowSeconds = 86400;

// The least bytes a stored (int, text) entry takes: the int and a text's one-byte length.
constexpr UINT kIndexedNameBytes = 4 + 1;

// Raises the archive error of a layout the kind does not know (its first value, a format marker or a
// version, selects none).
[[noreturn]] void RefuseLayout();
// Raises the archive error of a stored value the kind's calculation cannot work with.
[[noreturn]] void RefuseValue();
// Refuses the value unless the condition holds.
inline void Require(bool usable) {
  if (!usable) RefuseValue();
}

// Checks that `count` entries of at least `leastBytes` each can still be read; raises the end-of-file
// archive error when they cannot. A count below 1 needs nothing.
void CheckCount(CArchive& ar, LONG count, UINT leastBytes);

// Reads `count` (index, name) pairs after checking them against the bytes left: a count below 1 leaves the
// list empty. The list is replaced only when every entry was read.
void ReadIndexedNames(CArchive& ar, LONG count, tagINDEXEDNAMES& list);
// Writes the list's pairs (the count is the caller's to write, where its layout puts it).
void WriteIndexedNames(CArchive& ar, const tagINDEXEDNAMES& list);

}  // namespace modulerecord
