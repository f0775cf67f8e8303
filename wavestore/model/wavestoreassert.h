// The failed-precondition report of Wavestore: the stack dump and the assertion dialog, naming the source
// unit (file name without extension) as the suite's failure reports do. The caller goes on afterwards.
#pragma once

#include "bedrock/assertion.h"

#define WAVESTORE_ASSERT(condition, unit) \
  do {                                    \
    if (!(condition)) {                   \
      KvtDumpStack();                     \
      KvtAssert(nullptr, unit, __LINE__); \
    }                                     \
  } while (0)
