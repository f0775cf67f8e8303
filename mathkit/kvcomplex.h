// CKvComplex: Mathkit's single-precision complex number, the same design as Commons' CComplex
// (see bedrock/complex/complex_decl.inc); Mathkit does not link against Commons.
#pragma once

#define QM_COMPLEX CKvComplex
#include "bedrock/complex/complex_decl.inc"
#undef QM_COMPLEX
