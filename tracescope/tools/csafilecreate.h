// The answer of the recording's spectral file creation (CTraceView::CreateSpectralFile) while its set-up and
// computation are not yet part of the program: it then makes no file and gives what was last set here, FALSE
// when nothing was. The program itself never sets it; its callers' tests do, to follow their later steps.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

void SetSpectralFileAnswer(BOOL created, const CString& path, BOOL registered);
