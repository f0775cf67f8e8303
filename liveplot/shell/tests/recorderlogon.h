// What the tests of the recorder's log-on share: the recorder's computer, on which anna runs the program and
// bernd logs on with the password "pw", and the catalogue's rights as the rights cache keeps them for a
// catalogue that cannot be reached (security on, no group masks).
#pragma once

#include "frametest.h"

namespace shelltest {

struct RecorderAccounts : frametest::LogonAccounts {
  RecorderAccounts() : LogonAccounts("bernd", "pw") {}
};

using frametest::PutRightsCache;

}  // namespace shelltest
