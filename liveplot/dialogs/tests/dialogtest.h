// What the tests of the trend program's dialogs share: the toolkit, a clean open-dialog record and start
// mode for every case, and the program's message boxes answered and kept with their buttons and icon.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "liveplot/dialogs/workspacenames.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace dialogtest {

constexpr char kCaption[] = "LivePlot Message Box";
// The workspace name messages.
constexpr char kOverwrite[] =
    "Arbeitsbereichsname existiert bereits. Wollen Sie den vorhandenen Arbeitsbereich \374berschreiben?";
constexpr char kTaken[] = "Arbeitsbereichsname existiert bereits.\nBitte geben Sie einen anderen Namen ein.";
constexpr char kSeparators[] = "Der Name darf die Zeichen \\ und / nicht enthalten.";

// A message box of the program as the person saw it.
struct Box {
  std::string text;
  bool yesNo = false;   // Yes and No instead of OK
  char icon = '-';      // 'S' stop, '!' exclamation, '-' none or another
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);
// The box a message of that MB_* style shows.
Box BoxOf(const CString& text, UINT style);
// Asks as the name tests do: keeps each question, answers from the list in order (KVID_OK when it runs out).
lpnames::Ask Asker(std::vector<Box>& asked, std::vector<int> answers);

// Answers the next message box of the program with the button (KVID_OK, KVID_YES, KVID_NO ...), keeping it
// in `boxes` as the person saw it.
void AnswerBox(std::vector<Box>& boxes, int button);

// An empty file at the suite path, its folders made; read-only when asked.
void PutFile(const CString& path, bool readOnly = false);
// The user folder's folder of that relative path (ending with a backslash), removed with what is in it.
CString FreshUserFolder(const char* relative);

// While it lives: the help map beside the test program gives the dialog topics ("IDD_...") of the program
// these context numbers, and the platform's help handler keeps the numbers asked for.
class HelpRecorder {
 public:
  explicit HelpRecorder(const std::vector<std::pair<std::string, ULONG_PTR>>& topics);
  ~HelpRecorder();
  HelpRecorder(const HelpRecorder&) = delete;
  HelpRecorder& operator=(const HelpRecorder&) = delete;
  static std::vector<ULONG_PTR> asked;

 private:
  testsupport::ExclusiveFileLock m_lock;
  std::string m_map;
  platform::ui::HelpHandler m_previous;
};

class DialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override;
  void TearDown() override;

  // Answers the next message box of the program with the button (KVID_OK, KVID_YES, KVID_NO ...), keeping it
  // in `boxes`.
  void Answer(int button);
  // The boxes shown and taken since the last call.
  std::vector<Box> TakeBoxes();

  std::vector<Box> boxes;
};

// The ways a person ends a dialog without a refusal: OK, Cancel and the close box, and the result each gives.
struct Ending {
  const char* how;
  void (*end)(uitest::DialogDriver&);
  INT_PTR result;
};
extern const Ending kEndings[3];

// With the user folder's Independent and Reviewer workspace folders and its graph-list folder made empty,
// and "Demo.lpw" in the Independent folder.
class WorkspaceFolderTest : public DialogTest {
 protected:
  void SetUp() override;
  CString independent;
  CString lists;
};

}  // namespace dialogtest
