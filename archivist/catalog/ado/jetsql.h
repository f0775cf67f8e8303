// The rewriting steps of the suite's Jet-style SQL that the connection and the record sets share.
#pragma once

#include "platform/base/cstring.h"

namespace jetsql {

// Jet's double-quoted literals as the server's: "O'Hara" becomes 'O''Hara' (a doubled quote inside stands for
// one). Literals in apostrophes and names in brackets stay as written, quotes inside them included. Values
// from outside never stand in the text (they travel as parameters); this is for the statements' own
// constants.
CString ApostropheLiterals(const CString& text);
// From the first " LIKE " (in any case, not at index 0) on, inside quoted literals: "*" becomes "%", "?" "_"
// and "[!" "[^"; a "?" outside them is a placeholder and stays. When the tail holds no wildcard and no
// placeholder at all, an upper-case " LIKE " becomes " = ".
CString RewriteLike(const CString& text);

}  // namespace jetsql
