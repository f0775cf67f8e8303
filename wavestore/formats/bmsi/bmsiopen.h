// The common frame of opening a BMSI status or signal file.
#pragma once

#include <new>

#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "platform/base/types.h"

namespace bmsi {

// make() gives a new handle and init(handle) opens it. On success *error is 0 and the handle is returned.
// Otherwise the handle is deleted and null returned, with the last error and *error set to the cause: 87 for
// an empty path, 8 when memory ran out, a file exception's system code, or the last error init left (-1 when
// it left none).
template <class Make, class Init>
auto OpenHandle(LPCSTR path, LONG* error, Make make, Init init) -> decltype(make()) {
  SetLastError(0);
  LONG code = 0;
  decltype(make()) file = nullptr;
  try {
    if (!path || !*path) {
      code = ERROR_INVALID_PARAMETER;  // "Failure due to invalid argument(s)"
    } else {
      file = make();
      if (init(*file)) {
        if (error) *error = 0;
        return file;
      }
      code = static_cast<LONG>(GetLastError());
      if (code == 0) code = -1;
    }
  } catch (CMemoryException* e) {
    e->Delete();
    code = ERROR_NOT_ENOUGH_MEMORY;
  } catch (std::bad_alloc&) {
    code = ERROR_NOT_ENOUGH_MEMORY;
  } catch (CFileException* e) {
    code = e->m_lOsError > 0 ? e->m_lOsError : -1;
    e->Delete();
  }
  delete file;
  SetLastError(static_cast<DWORD>(code));
  if (error) *error = code;
  return nullptr;
}

}  // namespace bmsi
