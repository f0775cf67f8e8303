// CComplex: Commons' single-precision complex number (see bedrock/complex/complex_decl.inc).
#pragma once

#define QM_COMPLEX CComplex
#include "bedrock/complex/complex_decl.inc"
#undef QM_COMPLEX
