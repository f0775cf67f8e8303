// The trend program LivePlot, and built as Skimview its browse edition.
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/app.h"

namespace {
CLivePlotApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
