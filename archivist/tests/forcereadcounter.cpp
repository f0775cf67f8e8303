/*
 * Counts arrivals of a registered window message. Start has to run first, since it obtains the
 * message number the map compares with and then makes the window; OnForceRead raises the counter
 * once for each arrival.
 */
#include "forcereadcounter.h"

namespace cattest {

namespace {
UINT g_forceReadCounted = 0;
}  // namespace

BEGIN_MESSAGE_MAP(ForceReadCounterWnd, CWnd)
ON_REGISTERED_MESSAGE(g_forceReadCounted, OnForceRead)
END_MESSAGE_MAP()

bool ForceReadCounterWnd::Start() {
  g_forceReadCounted = RegisterWindowMessage("DB_FORCEREAD");
  return CreateEx(0, nullptr, "Catalogue Change Counter", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0) != FALSE;
}

ForceReadCounterWnd::~ForceReadCounterWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

LRESULT ForceReadCounterWnd::OnForceRead(WPARAM, LPARAM) {
  ++received;
  return 0;
}

}  // namespace cattest
