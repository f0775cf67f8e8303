// Commons' former name of the suite's failed-precondition report, KVT_ASSERT (bedrock/assertion.h), left
// for the sources that still spell it so; new code uses KVT_ASSERT.
#pragma once

#include "bedrock/assertion.h"

#define COMMONS_ASSERT(condition, unit) KVT_ASSERT(condition, unit)
