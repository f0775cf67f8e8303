// The tests of workspace and graph-list names that the name dialogs run on OK, over the files of the user
// folder: refusals with their messages, the overwrite questions and their answers, exact comparison.
#include "liveplot/dialogs/workspacenames.h"

#include "commons/commonsutil.h"
#include "dialogtest.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "prompter/kvmsgbox.h"

namespace {

using dialogtest::Box;
using dialogtest::kOverwrite;
using dialogtest::kSeparators;
using dialogtest::kTaken;

constexpr char kNoName[] = "Kein Arbeitsbereichsname vorhanden";

// A box is its text, whether it asks yes or no, and its icon: 'S' for stop, '!' for exclamation.
const Box kNoNameBox{kNoName, false, 'S'};
const Box kSeparatorBox{kSeparators, false, 'S'};

// One name with the answers handed out in turn. The boxes in asked are the complete expected list
// in order, so an empty list demands silence.
struct NameCase {
  const char* name;
  std::vector<int> answers;
  bool accepted;
  std::vector<Box> asked;
};

class WorkspaceNames : public dialogtest::WorkspaceFolderTest {
 protected:
  // Accept is called with the name and an asker that records into a list made anew for each case,
  // so boxes never carry over from one case to the next.
  template <class Accept>
  void Run(const std::vector<NameCase>& cases, Accept accept) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<Box> asked;
      EXPECT_EQ(accept(c.name, dialogtest::Asker(asked, c.answers)), c.accepted);
      EXPECT_EQ(asked, c.asked);
    }
  }
};

// Reserved names and the overwrite question share one text and differ only in the buttons.
// Comparison is by exact case: "Demo" raises the question while "demo" passes unasked, and
// "standard-arbeitsbereich" is not reserved.
TEST_F(WorkspaceNames, SaveAsRefusesEmptyReservedAndSeparatedNamesAndAsksBeforeReplacing) {
  const Box reserved{kOverwrite, false, 'S'};
  const Box question{kOverwrite, true, 'S'};
  Run({{"", {}, false, {kNoNameBox}},
       {"Standard-Arbeitsbereich", {}, false, {reserved}},
       {"onlinetemp", {}, false, {reserved}},
       {"standard-arbeitsbereich", {}, true, {}},
       {"Neu", {}, true, {}},
       {"Demo", {KVID_YES}, true, {question}},
       {"Demo", {KVID_NO}, false, {question}},
       {"demo", {}, true, {}},
       {"a\\b", {}, false, {kSeparatorBox}},
       {"a/b", {}, false, {kSeparatorBox}},
       {"..\\Demo", {}, false, {kSeparatorBox}}},
      [](const char* name, const lpnames::Ask& ask) {
        return lpnames::AcceptSaveAsName(name, lpnames::WorkspaceFile(nullptr, name), ask);
      });
}

// The case "Demo" has a yes ready, yet the name is refused with the one box: renaming offers no
// way to replace a file. Reserved names get the same text as existing ones.
TEST_F(WorkspaceNames, RenameRefusesAnExistingNameWithoutAQuestion) {
  const Box taken{kTaken, false, 'S'};
  Run({{"", {}, false, {kNoNameBox}},
       {"Standard-Arbeitsbereich", {}, false, {taken}},
       {"onlinetemp", {}, false, {taken}},
       {"standard-arbeitsbereich", {}, true, {}},
       {"Demo", {KVID_YES}, false, {taken}},
       {"Neu", {}, true, {}},
       {"a/b", {}, false, {kSeparatorBox}}},
      [](const char* name, const lpnames::Ask& ask) {
        return lpnames::AcceptRenameName(name, lpnames::WorkspaceFile(nullptr, name), ask);
      });
}

TEST_F(WorkspaceNames, TheFileTestedIsTheOneTheDocumentWritesInItsMode) {
  CLivePlotDoc document;
  // The document lives on the stack, so the framework must not delete it.
  document.m_bAutoDelete = FALSE;
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  const Box question{kOverwrite, true, 'S'};
  // Only in the Independent folder: the reviewer's save does not replace it, and is not asked about.
  std::vector<Box> asked;
  // The answer waiting is no, so acceptance already shows that nothing was asked; the empty list
  // below confirms it.
  EXPECT_TRUE(lpnames::AcceptSaveAsName("Demo", lpnames::WorkspaceFile(&document, "Demo"),
                                        dialogtest::Asker(asked, {KVID_NO})));
  EXPECT_TRUE(asked.empty());
  // With a file of that name in the Reviewer folder, the very same call now asks and takes the no.
  dialogtest::PutFile(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\Demo.lpw");
  EXPECT_FALSE(lpnames::AcceptSaveAsName("Demo", lpnames::WorkspaceFile(&document, "Demo"),
                                         dialogtest::Asker(asked, {KVID_NO})));
  EXPECT_EQ(asked, std::vector<Box>{question});
  // Back in the normal mode the document's path must equal the one built without a document. This
  // also leaves the static modes as the other tests expect them.
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  EXPECT_EQ(lpnames::WorkspaceFile(&document, "Demo"), lpnames::WorkspaceFile(nullptr, "Demo"));
}

TEST_F(WorkspaceNames, GraphListNamesAreTestedAgainstTheListsOfTheFolder) {
  const CString folder = lists;
  // "a.b.glf" exists on disk, yet the name "a.b" gets only the message about the dot, which shows
  // that this test comes before the file test.
  for (const char* file : {"Liste1.glf", "korvanta-Schlaf.glf", "a.b.glf"}) dialogtest::PutFile(folder + file);
  dialogtest::PutFile(folder + "Liste2.glf", true);
  // Two blanks are expected: the loaded text begins with one, and AcceptGraphListName puts another
  // after the name.
  const auto replace = [](const char* name) { return Box{std::string(name) + "  besteht bereits. Ersetzen?", true, '!'}; };
  // The umlauts are single bytes written in octal. An octal escape ends after three digits,
  // whereas a hexadecimal one would swallow the "be" that follows in "\374berschrieben".
  const Box prefix{"Kurvenliste mit Pr\344fix \"korvanta-\" darf nicht \374berschrieben werden.", false, 'S'};
  const Box readOnly{"Kurvenliste kann nicht \374berschrieben werden. Sie ist schreibgesch\374tzt.", false, 'S'};
  // The prefix and the read-only flag matter only after a yes to replacing an existing list, so
  // those cases expect two boxes. "korvanta-Neu" has no file and is accepted without a box.
  Run({{"a.b", {}, false, {{"Kurvenlsitenname darf nicht \".\" enthalten.", false, 'S'}}},
       {"Neu", {}, true, {}},
       {"liste1", {}, true, {}},
       {"Liste1", {KVID_YES}, true, {replace("Liste1")}},
       {"Liste1", {KVID_NO}, false, {replace("Liste1")}},
       {"korvanta-Schlaf", {KVID_YES}, false, {replace("korvanta-Schlaf"), prefix}},
       {"korvanta-Schlaf", {KVID_NO}, false, {replace("korvanta-Schlaf")}},
       {"korvanta-Neu", {}, true, {}},
       {"Liste2", {KVID_YES}, false, {replace("Liste2"), readOnly}},
       {"a/b", {}, false, {kSeparatorBox}},
       {"..\\Liste1", {}, false, {kSeparatorBox}}},
      [&folder](const char* name, const lpnames::Ask& ask) { return lpnames::AcceptGraphListName(name, folder, ask); });
}

}  // namespace
