// A program that opens "Zeitskalen", presses "&Hilfe" and prints the help context it was asked for
// ("context=N"); the time scale tests run copies of it under the names of the suite's programs.
#include <cstdio>

#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "workbench/display/timescaledlg.h"

namespace {
BOOL PrintHelp(HWND, LPCSTR, UINT command, ULONG_PTR context) {
  std::printf("context=%lu\n", command == HELP_CONTEXT ? static_cast<unsigned long>(context) : 0UL);
  return TRUE;
}
}  // namespace

int main() {
  uitest::StartToolkit();
  platform::ui::SetHelpHandler(PrintHelp);
  CWordArray mmSeconds, secondsPage;
  CTimeScaleDlg dlg(100, 256, 1000, 1, mmSeconds, secondsPage, 30, 10, 12, 100);
  uitest::OnDialog(CTimeScaleDlg::IDD, [](uitest::DialogDriver& d) {
    d.Click(IDC_TIMESCALE_HELP);
    d.Click(IDCANCEL);
  });
  return dlg.DoModal() == IDCANCEL ? 0 : 1;
}
