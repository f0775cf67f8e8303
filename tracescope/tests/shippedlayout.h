// The default bar layout the build writes ("RevDockState.cfg" of the build's DEFTEMPLATE folder), put into
// the user folder of the test process: a main frame of the full edition without a saved layout starts only
// with it, as a first start of the program does.
#pragma once

#include <filesystem>

#include "commons/commonsutil.h"
#include "nativepath.h"
#include "testsupport/buildtree.h"

namespace shelltest {

inline std::string ShippedBarLayout() { return testsupport::BuildPath("lib/DEFTEMPLATE/RevDockState.cfg"); }

inline void PutShippedBarLayout() {
  std::filesystem::copy_file(ShippedBarLayout(), Native(CString(KvtGetUserPath()) + "RevDockState.cfg"),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace shelltest
