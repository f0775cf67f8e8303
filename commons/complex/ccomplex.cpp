/*
 * Compiles the shared complex-number code with CComplex as its class name.
 */
#include "commons/complex/ccomplex.h"

#define QM_COMPLEX CComplex
#include "bedrock/complex/complex_impl.inc"
#undef QM_COMPLEX
