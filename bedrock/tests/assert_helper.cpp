// A program for the assertion and help tests: raises an assertion (or none) and answers the dialog as told,
// or asks for help (the tests start a copy named as the browse edition), or writes two lines of the
// workstation tools' log at 03/05/26 07:08:09 (the tests start a copy in a folder of their own).
//   assert_helper <log folder> end|continue|db|clean|help|toollog
#include <cstdlib>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/winhelp.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdefs.h"

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  bedrock::SetLogFolder(argv[1]);
  std::string mode = argv[2];
  uitest::StartToolkit();
  if (mode == "clean") return 0;
  if (mode == "help") {
    static int helpRequests = 0;
    platform::ui::SetHelpHandler([](HWND, LPCSTR, UINT, ULONG_PTR) -> BOOL { return ++helpRequests > 0; });
    uitest::AnswerMessageBox(IDOK);
    HelpFunction(nullptr, "IDD_FILTER_DLG");
    std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    bool told = boxes.size() == 1 && boxes[0].caption == "Hilfe" &&
                boxes[0].text.Find("ist keine Online-Hilfe verf") > 0 && boxes[0].type == MB_ICONERROR;
    return told && helpRequests == 0 ? 20 : 21;
  }

  if (mode == "toollog") {
    // The clock outlives the program's static objects: the success line read it while the libraries end.
    static platform::TestClock* const clock = new platform::TestClock(SYSTEMTIME{2026, 3, 4, 5, 7, 8, 9, 0});
    platform::SetClock(clock);
    uitest::AnswerMessageBox(IDOK);
    uitest::AnswerMessageBox(IDOK);
    int first = WriteToolLog("Anmeldung gepr\xFC" "ft", 1);
    int second = WriteToolLog("zweite Zeile", 0);
    std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    if (first && second && boxes.empty()) return 30;
    bool told = boxes.size() == 2 && boxes[0].caption == "Workstation Tool" &&
                boxes[0].text == "Cannot create/write log file!" && boxes[0].type == MB_ICONERROR;
    return !first && !second && told ? 31 : 32;
  }

  UINT dialog = mode == "db" ? 16566 : 16565;
  uitest::OnDialog(dialog, [mode](uitest::DialogDriver& box) {
    if (mode == "continue") {
      uitest::KeyDown(box.Handle(), VK_SHIFT, nullptr, MK_SHIFT);
      uitest::KeyDown(box.Handle(), VK_CONTROL, nullptr, MK_SHIFT | MK_CONTROL);
    } else if (mode == "end") {
      box.SetText(50049, "Kanal 3 gew\xE4hlt, dann Montage gewechselt");
    }
    box.Click(1000);
  });
  KvtDumpStack();
  int result = mode == "db" ? KvtDbAssert(nullptr, "archivist/catalog/database.cpp", 812)
                            : KvtAssert(nullptr, "wavestore/files/sigfile.cpp", 1234);
  return result == 0 ? 10 : 11;  // only reached when the user continued
}
