// Raises the fatal error box of the library for the tests: prints the box's caption and text on standard
// output, answers it with OK and lets SetErrorCondition end the process.
//   error_helper <file> <line> [message]
#include <cstdio>
#include <cstdlib>

#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/files/wavestoremodule.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  uitest::StartToolkit();
  uitest::OnDialogCaption("Capturon32 - Interner Fehler", [](uitest::DialogDriver& box) {
    std::printf("caption=%s\ntext=%s\ntype=%u\n", box.Caption().GetString(), box.MessageText().GetString(),
                box.MessageType());
    std::fflush(stdout);
    box.End(IDOK);
  });
  SetErrorCondition(argv[1], std::atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
}
