// CComplex: Commons' single-precision complex number (see complex_decl.inc).
#pragma once

#define QM_COMPLEX CComplex
#include "commons/complex/complex_decl.inc"
#undef QM_COMPLEX
