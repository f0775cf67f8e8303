// Reads a float setting that is missing from a recording configuration (at the path given), for the tests: prints the
// box the program ends with (caption and text) on standard output and answers it with OK.
#include <cstdio>

#include "auxio/recconfig.h"
#include "platform/ui/testdriver.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  uitest::StartToolkit();
  uitest::OnDialogCaption("Capturon32 - Interner Fehler", [](uitest::DialogDriver& box) {
    std::printf("text=%s\n", box.MessageText().GetString());
    std::fflush(stdout);
    box.End(IDOK);
  });
  CRecordConfiguration configuration;
  if (!configuration.Open(argv[1], FALSE)) return 65;
  configuration.SetContents("[System Information]\r\nLow Loading=10\r\n");
  std::printf("value=%.1f\n", configuration.GetFloat("System Information", "Low Loading"));
  std::fflush(stdout);
  configuration.GetFloat("System Information", "High Loading");
  return 0;  // not reached: the missing setting ends the program
}
