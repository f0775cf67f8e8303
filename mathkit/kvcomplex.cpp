#include "mathkit/kvcomplex.h"

#define QM_COMPLEX CKvComplex
#include "commons/complex/complex_impl.inc"
#undef QM_COMPLEX
