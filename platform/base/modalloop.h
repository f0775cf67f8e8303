// Whether the calling thread is inside a modal loop: a dialog's loop of the window layer, or the wait of
// a synchronous DDE transaction. Handlers of commands that arrive from other processes (DDE executes,
// broadcast messages) ask it to defer work that would take objects away from under an open dialog.
#pragma once

#include "platform/base/types.h"

namespace platform {

// Counts the modal loops running on the calling thread (they nest). Every modal loop of the platform
// holds one for as long as it runs.
class ModalLoopScope {
 public:
  ModalLoopScope();
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// TRUE while at least one modal loop runs on the calling thread.
BOOL IsModalLoopActive();

}  // namespace platform
