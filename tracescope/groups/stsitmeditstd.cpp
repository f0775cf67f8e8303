#include "tracescope/groups/stsitmeditstd.h"

int CStsItmEditStd::Edit(CStatusItem*, int, CView*, CArrayNewWindows*) { return 0; }
