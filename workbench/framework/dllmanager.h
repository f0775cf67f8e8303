// Plug-ins of the suite: in-process COM components listed in the registry, one category per kind of plug-in,
// under HKEY_LOCAL_MACHINE\SOFTWARE\Korvanta Systems\Korvanta Quilmara\<category>:
//   <category>\<any entry name, at most 127 characters>\CLSID   default value: the class identifier as text
//                                                             in registry form, at most 255 characters
// The categories in use: "Reviewer Add-ons" (the review add-ons, addonmgr.h), "General Settings" and
// "Sequential Processors".
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CDllManager : public CObject {
 public:
  CDllManager() = default;
  ~CDllManager() override = default;

  // Empties `result` and fills it with one interface pointer `iid` (one reference each, which the caller
  // owns and releases) per plug-in of the category that could be created, in the registry's order of the
  // entries. Needs COM on the calling thread. Problems are silent: a missing category gives no plug-in; an
  // entry without "CLSID", with a value that is no class identifier, or whose class cannot be created is
  // skipped; an entry name of 128 characters or more ends the enumeration there.
  static void LoadDLLs(CString category, const GUID& iid, CPtrArray* result);
};
