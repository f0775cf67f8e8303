// The stand-in signal-file server's scripted mode, for tests: reached by asking its locator for
// ISigServerScript. The script lives as long as the server library stays loaded; Reset puts it back.
#pragma once

#include "wavestore/files/comsigserver.h"

struct ISigServerScript : IUnknown {
  // The flags the locator hands back with a server (0 until set).
  STDMETHOD(SetLocatorFlags)(LONG flags) PURE;
  // With `scripted` the locator answers `answer` for every path (S_OK with a server, anything else
  // without); otherwise it serves ".SIG" paths for creation and files that begin with "SSTARSIG".
  STDMETHOD(SetLocatorAnswer)(BOOL scripted, HRESULT answer) PURE;
  // Every later call of the named operation (as named in comsigserver.h, "FindSignalFileServer",
  // "ImportSignalInfo", ...) returns `result` without acting; S_OK lifts it.
  STDMETHOD(FailCall)(BSTR operation, HRESULT result) PURE;
  // How often the named operation was called since the last Reset.
  STDMETHOD(GetCallCount)(BSTR operation, LONG* count) PURE;
  // The mode given to the last Create or Open of a server file.
  STDMETHOD(GetLastMode)(LONG* mode) PURE;
  STDMETHOD(Reset)() PURE;
};
QM_DEFINE_IID(ISigServerScript, "{5E0C7A40-40B2-4E8D-9C1F-2B6A7D3E8F01}");
