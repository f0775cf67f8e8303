// Where a dialog that another dialog opens records itself while it is open, so that the opener can close it
// when a remote window command closes the opener: the graph list editor implements it for the graph-list
// chooser it opens.
#pragma once

#include "platform/base/types.h"

class IOpenDialogRecord {
 public:
  // The dialog now open over the owner (0 when it closes).
  virtual void SetOpenDialog(HWND dialog) = 0;

 protected:
  ~IOpenDialogRecord() = default;
};
