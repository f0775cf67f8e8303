// Taking back the first steps of a failed operation without losing why it failed.
#pragma once

#include "platform/base/lasterror.h"

namespace platform {

// Runs undo, the steps that take back what a failed operation had done, and leaves the thread's last error
// as the failure set it, whatever the steps set: the error then names why the operation failed.
template <class Undo>
void UndoKeepingLastError(Undo&& undo) {
  const DWORD error = ::GetLastError();
  undo();
  ::SetLastError(error);
}

}  // namespace platform
