// The test driver for a program in another process: the driven program's windows, input and pictures.
#include "platform/ui/programdriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/ui/menu.h"
#include "uifixture.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"

namespace {

using Window = uitest::ProgramDriver::Window;

class ProgramDriverTest : public UiTest {
 protected:
  void SetUp() override {
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    ASSERT_TRUE(program.StartProgram({testsupport::BuildProgram("platform_ui_driven_helper")}, environment));
    driver = std::make_unique<uitest::ProgramDriver>(program.Pid());
    ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.text == "driven" && w.visible; }, &main))
        << "the program did not show its window";
  }
  // The control of the window with the id, as listed now.
  Window Control(uint64_t parent, UINT id) {
    for (const Window& w : driver->Windows())
      if (w.parent == parent && w.id == id) return w;
    return Window{};
  }
  bool TitleBecomes(const std::string& title) {
    return driver->Await([&](const Window& w) { return w.handle == main.handle && w.text == title; }, nullptr);
  }

  testsupport::ChildProcess program;
  std::unique_ptr<uitest::ProgramDriver> driver;
  Window main;
};

// The person's input reaches the program's controls; a modal message box the click opens is driven like any
// window, and the program goes on after it.
TEST_F(ProgramDriverTest, DrivesTheControlsAndTheModalBoxOfAnotherProgram) {
  const Window edit = Control(main.handle, 101);
  const Window press = Control(main.handle, 100);
  ASSERT_EQ(edit.className, "EDIT");
  ASSERT_EQ(press.text, "Press");
  EXPECT_TRUE(press.visible && press.enabled);
  EXPECT_EQ(press.rect.Width(), 100);
  EXPECT_GE(press.rect.left, main.rect.left);

  ASSERT_TRUE(driver->ClickCenter(edit));
  ASSERT_TRUE(driver->TypeKey(edit.handle, 'A', "a"));
  ASSERT_TRUE(driver->TypeKey(edit.handle, 'B', "b"));
  EXPECT_TRUE(driver->Await([&](const Window& w) { return w.handle == edit.handle && w.text == "ab"; }, nullptr));

  // The box holds the program in its modal loop; the driver still answers there.
  ASSERT_TRUE(driver->ClickCenter(press));
  Window box;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.message == "Pressed" && w.visible; }, &box));
  EXPECT_EQ(box.text, "driven");
  const Window cancel = Control(box.handle, IDCANCEL);
  ASSERT_TRUE(cancel.visible);
  ASSERT_TRUE(driver->Press(cancel.handle));
  EXPECT_TRUE(TitleBecomes("answered " + std::to_string(IDCANCEL)));
  EXPECT_TRUE(driver->AwaitWindows([&](const std::vector<Window>& windows) {
    for (const Window& w : windows)
      if (w.handle == box.handle) return false;
    return true;
  })) << "the box stayed";

  // A menu command; the picture of a control as the person sees it.
  ASSERT_TRUE(driver->Command(main.handle, 200));
  EXPECT_TRUE(TitleBecomes("command 200"));
  const uitest::WindowPicture picture = driver->Grab(press.handle);
  EXPECT_EQ(picture.width, press.rect.Width());
  EXPECT_EQ(picture.height, press.rect.Height());
  ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height);
  bool twoColours = false;
  for (COLORREF c : picture.pixels) twoColours = twoColours || c != picture.pixels[0];
  EXPECT_TRUE(twoColours) << "the button shows its frame and text";

  // A list box's rows as the person reads them, and a click into a row's rectangle chooses it.
  const Window list = Control(main.handle, 102);
  EXPECT_EQ(driver->Items(list.handle), (std::vector<std::string>{"eins", "zwei", "drei"}));
  EXPECT_TRUE(driver->Items(press.handle).empty());
  const CRect first = driver->ItemRect(list.handle, 0);
  const CRect second = driver->ItemRect(list.handle, 1);
  ASSERT_FALSE(second.IsRectEmpty());
  EXPECT_EQ(second.top, first.bottom);
  EXPECT_TRUE(driver->ItemRect(list.handle, 3).IsRectEmpty());
  ASSERT_TRUE(driver->Click(list.handle, second.CenterPoint()));
  EXPECT_TRUE(TitleBecomes("chose 1"));

  // A drag reaches a window that follows it in a loop of its own: the press, the move and the release.
  ASSERT_TRUE(driver->Drag(main.handle, POINT{150, 120}, POINT{250, 130}));
  EXPECT_TRUE(TitleBecomes("dragged 150,120 to 250,130 after 1 moves"));

  // Requests for windows the program does not have are refused; no bars, no status texts.
  EXPECT_FALSE(driver->Click(0x1234, POINT{1, 1}));
  EXPECT_FALSE(driver->MouseMove(0x1234, POINT{1, 1}));
  EXPECT_FALSE(driver->Drag(0x1234, POINT{1, 1}, POINT{2, 2}));
  EXPECT_FALSE(driver->Command(0, 200));
  EXPECT_TRUE(driver->Grab(0x1234).pixels.empty());
  EXPECT_TRUE(driver->Items(0x1234).empty());
  EXPECT_TRUE(driver->BarLayout(main.handle).empty());

  // What the program starts is not driven: the agent is not handed on.
  ASSERT_TRUE(driver->Command(main.handle, 202));
  EXPECT_TRUE(TitleBecomes("preload none"));

  ASSERT_TRUE(driver->Command(main.handle, 201));
  const testsupport::ChildEnd end = program.Wait(std::chrono::milliseconds(20000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  EXPECT_TRUE(driver->Windows().empty()) << "an ended program answers nothing";
}

// A menu as the person sees it on opening it: the window updates each pop-up on the way first, and a path
// that leads nowhere gives nothing.
TEST_F(ProgramDriverTest, ReadsAMenuAsTheWindowUpdatesItOnOpening) {
  const auto described = [&](const std::vector<std::string>& path) {
    std::string text;
    for (const uitest::ProgramDriver::MenuItem& item : driver->MenuItems(main.handle, path))
      text += item.text + (item.state & MF_POPUP ? " (popup)" : " " + std::to_string(item.id)) +
              (item.state & MF_GRAYED ? " grayed" : "") + (item.state & MF_CHECKED ? " checked" : "") + ";";
    return text;
  };
  EXPECT_EQ(described({"Datei"}), "Titel 200;Mehr (popup);");
  EXPECT_EQ(described({"Datei", "Mehr"}), "Ende 201 grayed;");
  ASSERT_TRUE(driver->Command(main.handle, 200));
  ASSERT_TRUE(TitleBecomes("command 200"));
  EXPECT_EQ(described({"Datei"}), "Titel 200 checked;Mehr (popup);");
  EXPECT_EQ(described({"Datei", "Mehr"}), "Ende 201;");
  EXPECT_EQ(described({"Ansicht"}), "");
  EXPECT_EQ(described({"Datei", "Titel"}), "");
}

}  // namespace
