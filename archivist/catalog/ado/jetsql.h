// The rewriting steps of the suite's Jet-style SQL that the connection and the record sets share.
#pragma once

#include "platform/base/cstring.h"

namespace jetsql {

// Apostrophes inside literals doubled: one that stands after "=", " ", "(" or ",", or before " ", ")" or
// ",", opens or closes a literal and stays; the scan ends at an apostrophe at the first or last index.
CString DoubleApostrophes(const CString& text);
// From the first " LIKE " (in any case, not at index 0) on, inside quoted literals: "*" becomes "%", "?" "_"
// and "[!" "[^"; a "?" outside them is a placeholder and stays. When the tail holds no wildcard and no
// placeholder at all, an upper-case " LIKE " becomes " = ".
CString RewriteLike(const CString& text);

}  // namespace jetsql
