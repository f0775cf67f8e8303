#include "tracescope/groups/stsitmdrawstd.h"

void CStsItmDrawStd::Draw(const CStatusItem*, CDC*, CView*, LONG, LONG, LONG, LONG) {}
