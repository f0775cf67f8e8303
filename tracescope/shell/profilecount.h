// Counts stored in the shell's profiles, bounded by what the profile holds: a count read from a file is
// used only up to the entries the section really has, so a damaged file cannot make a reader build a list
// without end.
#pragma once

#include <initializer_list>

#include "platform/base/cstring.h"

class CProfile;

// The number of distinct n for which the section holds a key "<prefix>n" (n in decimal) of one of the
// prefixes: the entries a stored count may claim. Sections and keys compare without regard to letter
// case, as the profile's own reads do.
int IndexedKeyBound(const CProfile& profile, const char* section, std::initializer_list<const char*> prefixes);

// The number of distinct n for which the profile holds a section "<prefix>n".
int IndexedSectionBound(const CProfile& profile, const char* prefix);

// The stored count bounded as above; a negative count reads as 0.
inline int BoundedCount(int stored, int bound) { return stored < 0 ? 0 : (stored < bound ? stored : bound); }

// The key of entry n of an indexed family ("LabelPerCh%d", "GroupName#%d").
CString IndexedKey(const char* pattern, int n);
