// The failed-precondition report of Commons: the stack dump and the assertion dialog, naming the source
// unit as the failure reports of the suite name it (file name without extension).
#pragma once

#include "bedrock/assertion.h"

#define COMMONS_ASSERT(condition, unit)      \
  do {                                       \
    if (!(condition)) {                      \
      KvtDumpStack();                        \
      KvtAssert(nullptr, unit, __LINE__);    \
    }                                        \
  } while (0)
