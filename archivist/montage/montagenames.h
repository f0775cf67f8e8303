// Names of montages and macros as the montage editors give them.
#pragma once

#include "platform/base/cstring.h"

namespace montagenames {

// Characters a montage or macro name may not hold (names become file names and formula operands).
inline constexpr char kRefusedChars[] = "<>:\"/?|\\.;*&";

// "<n><rest>" cut to maxLength characters, for the lowest n from 1 whose name `isTaken` refuses not; the
// caller compares without case. The last name tried when every number is taken.
template <class Taken>
CString FreeName(const CString& rest, int maxLength, Taken isTaken) {
  CString name;
  for (int n = 1; n > 0; ++n) {
    name.Format("%d%s", n, rest.GetString());
    name = name.Left(maxLength);
    if (!isTaken(name)) break;
  }
  return name;
}

}  // namespace montagenames
