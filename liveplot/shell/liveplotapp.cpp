#include "liveplot/shell/liveplotapp.h"

namespace {

BOOL g_observerMode = FALSE;
BOOL g_reviewerMode = FALSE;

}  // namespace

BOOL CLivePlotApp::IsObserverMode() { return g_observerMode; }

BOOL CLivePlotApp::IsReviewerMode() { return g_reviewerMode; }

void CLivePlotApp::SetStartModesForTesting(BOOL observer, BOOL reviewer) {
  g_observerMode = observer;
  g_reviewerMode = reviewer;
}
