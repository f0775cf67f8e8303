// A person at the trend program's workspace commands: LivePlot started on an X server of the test's own over
// a recording of the recording tool and a workspace of the workspace tool, the workspace saved under a new
// name, its time scale changed and saved, its graphs exported and printed, renamed, and the program closed,
// each step checked on what it leaves: the files, the menus, the window title and the printed pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/ui/menu.h"
#include "platform/ui/testsupport/programperson.h"
#include "persontest.h"
#include "testsupport/pdfpages.h"

namespace {

using persontest::Window;
using persontest::Windows;

constexpr UINT kSaveAs = 32961;
constexpr UINT kSave = 32823;
constexpr UINT kFourHours = 32797;
constexpr UINT kExport = 32949;
constexpr UINT kPrint = 57607;
constexpr UINT kRename = 32957;
constexpr UINT kSaveAsDialog = 197;
constexpr UINT kRenameDialog = 198;
constexpr UINT kNameEdit = 1238;
constexpr UINT kFileDialog = 1536;
constexpr UINT kFileNameEdit = 0x480;
constexpr UINT kPrintDialog = 1538;
constexpr UINT kBoxText = 101;
const std::vector<std::string> kWorkspaceMenu = {"&Arbeitsbereich"};
const std::vector<std::string> kTimeScales = {"An&sicht", "Zeitskala"};

class WorkspacePerson : public persontest::LivePlotPerson {
 protected:
  static std::string Independent() { return User() + "LivePlot/Workspace/Independent/"; }
  // The time scale of the named workspace as the workspace reader reads its file; -1 when it cannot be read
  // (not there, or not written whole yet).
  static float StoredTimeScale(const std::string& name) {
    if (!std::filesystem::exists(Independent() + name + ".lpw")) return -1;
    CLivePlotDoc document;
    document.m_bAutoDelete = FALSE;
    try {
      const std::unique_ptr<CLPWorkspace> workspace = persontest::ReadWorkspace(document, name);
      return workspace ? workspace->GetTimeScale() : -1;
    } catch (CException* e) {
      e->Delete();
      return -1;
    }
  }
  // The program's message box (the suite's box, a dialog with the program's caption): its text, and the
  // button with the text pressed.
  std::string Answer(uitest::ProgramPerson& person, const std::string& button) {
    Window box;
    if (!person.driver.Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; },
                             &box))
      return "(no message box)";
    const std::string text = person.Find(box.handle, kBoxText).text;
    const Window pressed = person.FindText(box.handle, "BUTTON", button);
    EXPECT_NE(pressed.handle, 0u) << person.Screen();
    EXPECT_TRUE(person.driver.Press(pressed.handle));
    EXPECT_TRUE(person.AwaitGone(box.handle));
    return text;
  }
  // The MF_* state of the item with the text in the pop-up of the main window's menu that the path leads to,
  // as the person sees it on opening the menu; -1 when there is none.
  static int MenuState(uitest::ProgramPerson& person, const Window& main, const std::vector<std::string>& path,
                       const std::string& text) {
    for (const uitest::ProgramDriver::MenuItem& item : person.driver.MenuItems(main.handle, path))
      if (item.text == text) return static_cast<int>(item.state & (MF_GRAYED | MF_CHECKED));
    return -1;
  }
  // The main window once its title ends with the workspace's name.
  bool AwaitTitle(uitest::ProgramPerson& person, const std::string& workspace, Window* main) {
    return person.driver.Await(
        [&](const Window& w) {
          return !w.parent && w.visible && w.text.size() > workspace.size() + 2 &&
                 w.text.compare(w.text.size() - workspace.size() - 2, std::string::npos, "  " + workspace) == 0;
        },
        main);
  }
  // The name dialog of the template: the name typed over what it shows, and OK.
  void Name(uitest::ProgramPerson& person, UINT templateId, const char* caption, const std::string& name) {
    Window dialog;
    ASSERT_TRUE(person.AwaitDialog(templateId, &dialog)) << person.Screen();
    EXPECT_EQ(dialog.text, caption);
    ASSERT_TRUE(person.TypeOver(person.Find(dialog.handle, kNameEdit), name)) << person.Screen();
    ASSERT_TRUE(person.Close(dialog, IDOK)) << person.Screen();
  }
};

// About 5 s: the program computes ten minutes of a recording on the X server, then the person works through
// the workspace menu's commands, exports and prints.
TEST_F(WorkspacePerson, SavesAsChangesTheScaleExportsPrintsRenamesAndEnds) {
  constexpr int kSeconds = 600;
  const std::string recording = MakeRecording(kSeconds);
  Run("lpworkspace", {"create", "Nacht", "--cdsa", "C3", "--cfm", "C3", "--last-open"});
  // A job without a file of its own goes to the user's documents folder: the test's.
  const std::string home = folder / "home";
  std::filesystem::create_directories(home + "/Documents");
  Start("LivePlot", {"/D:\"" + recording + "\""}, {"HOME=" + home});
  uitest::ProgramPerson person(child->Pid());
  Window main;
  ASSERT_TRUE(AwaitTitle(person, "Nacht", &main)) << person.Screen();
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return w.visible && w.text == "CFM C3"; }, nullptr));
  // The workspace shows its trends fitted to the window.
  EXPECT_EQ(MenuState(person, main, kTimeScales, "In Fenster einpassen"), MF_CHECKED);
  EXPECT_EQ(MenuState(person, main, kTimeScales, "4 Stunden"), 0);

  // Save as "Abend": a file of its own beside the old workspace's, and the title names it.
  ASSERT_TRUE(person.driver.Command(main.handle, kSaveAs));
  ASSERT_NO_FATAL_FAILURE(Name(person, kSaveAsDialog, "Speichern unter", "Abend"));
  ASSERT_TRUE(AwaitTitle(person, "Abend", &main)) << person.Screen();
  EXPECT_TRUE(std::filesystem::exists(Independent() + "Abend.lpw"));
  EXPECT_TRUE(std::filesystem::exists(Independent() + "Nacht.lpw"));
  EXPECT_EQ(StoredTimeScale("Abend"), 0.0f);
  // A workspace of a name of its own is active: the default one is not checked, and it can be renamed.
  EXPECT_EQ(MenuState(person, main, kWorkspaceMenu, "Standard-Arbeitsbereich"), 0);
  EXPECT_EQ(MenuState(person, main, kWorkspaceMenu, "Umbenennen"), 0);

  // Four hours, saved: the file holds the scale.
  ASSERT_TRUE(person.driver.Command(main.handle, kFourHours));
  ASSERT_TRUE(person.driver.Command(main.handle, kSave));
  EXPECT_TRUE(person.driver.AwaitWindows([](const Windows&) { return StoredTimeScale("Abend") == 4.0f; }))
      << StoredTimeScale("Abend");
  EXPECT_EQ(StoredTimeScale("Nacht"), 0.0f);
  EXPECT_EQ(MenuState(person, main, kTimeScales, "4 Stunden"), MF_CHECKED);
  EXPECT_EQ(MenuState(person, main, kTimeScales, "In Fenster einpassen"), 0);

  // The graphs exported as text, all data: a header, then a row for each whole second the program reads
  // from the recording, the first at the time its sections begin.
  const SecondsRead read = ReadSeconds(recording);
  ASSERT_TRUE(read.seconds == kSeconds || read.seconds == kSeconds - 1) << read.seconds;
  ASSERT_TRUE(person.driver.Command(main.handle, kExport));
  EXPECT_EQ(Answer(person, "OK"), "Es ist kein Bereich markiert. Wollen Sie alle Daten exportieren?");
  Window files;
  ASSERT_TRUE(person.AwaitDialog(kFileDialog, &files)) << person.Screen();
  const std::string exported = folder / "Export.txt";
  ASSERT_TRUE(person.TypeOver(person.Find(files.handle, kFileNameEdit), exported)) << person.Screen();
  ASSERT_TRUE(person.Close(files, IDOK)) << person.Screen();
  // The data rows written so far (the program may still be writing: a line counts once it ended): each its
  // number (from 1), its time of day and the graph's value, a second after the row before.
  int numbered = 0;
  bool stepped = true;
  int firstClock = -1;
  const auto readRows = [&] {
    numbered = 0;
    stepped = true;
    firstClock = -1;
    std::ifstream in(exported, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int previous = -1;
    for (size_t at = 0, end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
      int number = -1, h = 0, m = 0, s = 0;
      if (std::sscanf(text.substr(at, end - at).c_str(), "%d\t%2d:%2d:%2d\t", &number, &h, &m, &s) != 4) continue;
      const int clock = h * 3600 + m * 60 + s;
      stepped = stepped && number == numbered + 1 && (previous < 0 || clock == (previous + 1) % 86400);
      if (previous < 0) firstClock = clock;
      previous = clock;
      ++numbered;
    }
    return numbered >= read.seconds;
  };
  EXPECT_TRUE(person.driver.AwaitWindows([&](const Windows&) { return readRows(); })) << numbered;
  EXPECT_TRUE(stepped);
  EXPECT_EQ(numbered, read.seconds);
  EXPECT_EQ(firstClock, read.startClock);

  // Printed, all data, through the print dialog on the PDF printer (the print system offers none here): the
  // four hours shown hold the whole recording, one landscape page with the trends on it.
  ASSERT_TRUE(person.driver.Command(main.handle, kPrint));
  EXPECT_EQ(Answer(person, "OK"), "Es wurde kein Abschnitt markiert. Wollen Sie alle Daten drucken?");
  Window print;
  ASSERT_TRUE(person.AwaitDialog(kPrintDialog, &print)) << person.Screen();
  ASSERT_TRUE(person.Close(print, IDOK)) << person.Screen();
  std::string pdf;
  EXPECT_TRUE(person.driver.AwaitWindows([&](const Windows&) {
    for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents"))
      if (entry.path().extension() == ".pdf" && pdfpages::PagesOf(entry.path()).count > 0)
        pdf = entry.path();
    return !pdf.empty();
  }));
  const pdfpages::PdfPages pages = pdfpages::PagesOf(pdf);
  EXPECT_EQ(pages.count, 1);
  EXPECT_TRUE(pages.landscape);
  EXPECT_TRUE(pdfpages::HasInk(pdf, 1, folder.path()));

  // Renamed to "Morgen": the file renamed, and the title follows.
  ASSERT_TRUE(person.driver.Command(main.handle, kRename));
  ASSERT_NO_FATAL_FAILURE(Name(person, kRenameDialog, "Umbenennen", "Morgen"));
  ASSERT_TRUE(AwaitTitle(person, "Morgen", &main)) << person.Screen();
  EXPECT_TRUE(std::filesystem::exists(Independent() + "Morgen.lpw"));
  EXPECT_FALSE(std::filesystem::exists(Independent() + "Abend.lpw"));
  EXPECT_EQ(StoredTimeScale("Morgen"), 4.0f);
  EXPECT_EQ(MenuState(person, main, kTimeScales, "4 Stunden"), MF_CHECKED);

  // Closed: nothing is left to ask, the program ends well and names the workspace for the next start.
  Exit(main.handle);
  EXPECT_EQ(LastOpen(), "Morgen");
}

}  // namespace
