// Whether a spectral file of a name is registered in the catalogue.
#pragma once

#include <vector>

#include "platform/data/adovalue.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace csasetup {

// The filter on the catalogue's files for spectral files of the path's logical name: a text with two "?"
// and their values (the type name "SPC" and the logical name, taken as they are).
struct FileNameFilter {
  CString text;
  std::vector<Ado::Value> values;
};
FileNameFilter SpectralFileFilter(LPCSTR path);

// 1 when the catalogue holds a spectral file whose description is the path's logical name (the name without
// folder and extension); 0 when not, or when the catalogue or its files cannot be opened.
int CheckFileNameRegisteredInDB(LPCSTR path);

}  // namespace csasetup
