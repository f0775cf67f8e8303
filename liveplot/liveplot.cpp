// The trend program LivePlot, and built as Skimview its browse edition.
#include "liveplot/dialogs/lpcommondialogs.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/app.h"

namespace {
CLivePlotApp theApp;
}

int main(int argc, char** argv) {
  // The workspace code runs the program's own colour, file and print dialogs.
  const lpdialogs::CommonDialogEntries dialogs;
  return AfxWinMain(argc, argv);
}
