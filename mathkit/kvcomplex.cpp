/*
 * Builds the shared complex-number implementation under the name CKvComplex.
 */
#include "mathkit/kvcomplex.h"

#define QM_COMPLEX CKvComplex
#include "bedrock/complex/complex_impl.inc"
#undef QM_COMPLEX
