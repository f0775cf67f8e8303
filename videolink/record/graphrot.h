// Registration of a filter graph in the running object table, as "FilterGraph %08x pid %08x", so that a
// graph viewer could attach to it. The platform offers no such table: the registration fails with the
// table's own answer and leaves the cookie 0.
#pragma once

#include "platform/media/dshow.h"

HRESULT AddGraphToRot(IUnknown* graph, DWORD* registration);
// Does nothing for the cookie 0.
void RemoveGraphFromRot(DWORD registration);
