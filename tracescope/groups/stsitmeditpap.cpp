#include "tracescope/groups/stsitmeditpap.h"

int CStsItmEditPap::Edit(CStatusItem*, int, CView*, CArrayNewWindows*) { return 0; }
