// A person adding the trends of long EEG monitoring: LivePlot started on an X server of the test's own over a
// recording of the recording tool (EEG channels at 256 Hz) with the standard workspace; in the graph list
// editor a colour density spectral array and a cerebral function monitor are added through their settings
// dialogs; chosen for the workspace's trend column and with the time scale fitted to the window, both trends
// are drawn and the graph menu lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "liveplot/modules/cdsacolortable.h"
#include "persontest.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testsupport/programperson.h"
#include "prompter/kvmsgbox.h"

namespace trenddialogsperson {

using persontest::Window;

constexpr UINT kAddRemove = 32782;
constexpr UINT kEditorTemplate = 145, kCdsaTemplate = 206, kCfmTemplate = 205;
constexpr UINT kAdd = 1034, kGraphList = 1051;
constexpr UINT kSettingsName = 1016, kFftLengths = 1023, kWindow10 = 1283;
constexpr UINT kFirstGraphCommand = 1001;
constexpr UINT kFitToWindow = 32948;
constexpr UINT kSelect = 32810, kSelectTemplate = 162, kAvailableTrends = 1155, kChosenTrends = 1156, kAddTrend = 1159;

bool InColourScale(COLORREF pixel) {
  return std::find(std::begin(kCdsaColorTable), std::end(kCdsaColorTable), pixel) != std::end(kCdsaColorTable);
}

bool Coloured(COLORREF pixel) {
  const int r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

class TrendDialogsPerson : public persontest::LivePlotPerson {
 protected:
  // The visible graph window of that name, once its trend is drawn (pixels of which `drawn` says so) over
  // most columns of its right tenth, in more than that share of each such column's pixels.
  static bool Drawn(uitest::ProgramPerson& person, const std::string& name, bool (*drawn)(COLORREF), double rows) {
    return AwaitGraphPicture(person, name, [&](const uitest::WindowPicture& picture) {
      const int first = picture.width * 9 / 10;
      int coloured = 0;
      for (int x = first; x < picture.width; ++x) {
        int inColour = 0;
        for (int y = 0; y < picture.height; ++y) inColour += drawn(picture.At(x, y));
        coloured += inColour > rows * picture.height;
      }
      return picture.width > 100 && coloured > (picture.width - first) * 8 / 10;
    });
  }
};

// About 2 s: the program computes two minutes of a recording on the X server, and the person works through
// the graph list editor and two settings dialogs.
TEST_F(TrendDialogsPerson, AddsAColourDensitySpectralArrayAndACerebralFunctionMonitor) {
  const std::string recording = MakeRecording(120);
  GrantFreeAccess();
  Start("LivePlot", {"/D:\"" + recording + "\""});
  uitest::ProgramPerson person(child->Pid());
  Window main;
  ASSERT_TRUE(AwaitMain("Standard-Arbeitsbereich", &main)) << person.Screen();

  ASSERT_TRUE(person.driver.Command(main.handle, kAddRemove));
  Window editor;
  ASSERT_TRUE(person.AwaitDialog(kEditorTemplate, &editor)) << person.Screen();

  // The colour density spectral array: named after the first channel, on the module's FFT length of 256
  // samples.
  ASSERT_TRUE(ChooseGraphType(person, editor, "CDSA")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(editor.handle, kAdd).handle));
  Window cdsa;
  ASSERT_TRUE(person.AwaitDialog(kCdsaTemplate, &cdsa)) << person.Screen();
  EXPECT_EQ(cdsa.text, "Zugeh\366riges Diagramm-Setup: CDSA");
  EXPECT_EQ(person.Find(cdsa.handle, kSettingsName).text, "CDSA Fp1");
  EXPECT_EQ(person.Find(cdsa.handle, kFftLengths).text, " 1.000");
  ASSERT_TRUE(person.Close(cdsa, IDOK)) << person.Screen();

  // The cerebral function monitor with a window of 10 seconds.
  ASSERT_TRUE(ChooseGraphType(person, editor, "CFM")) << person.Screen();
  ASSERT_TRUE(person.driver.Press(person.Find(editor.handle, kAdd).handle));
  Window cfm;
  ASSERT_TRUE(person.AwaitDialog(kCfmTemplate, &cfm)) << person.Screen();
  EXPECT_EQ(cfm.text, "Zugeh\366riges Diagrammsetup: CFM");
  EXPECT_EQ(person.Find(cfm.handle, kSettingsName).text, "CFM Fp1");
  ASSERT_TRUE(person.driver.Press(person.Find(cfm.handle, kWindow10).handle));
  ASSERT_TRUE(person.Close(cfm, IDOK)) << person.Screen();
  EXPECT_EQ(person.driver.Items(person.Find(editor.handle, kGraphList).handle).size(), 2u);

  // "Schließen", then both new graphs chosen for the workspace's trend column (an added graph takes no
  // place of its own): both trends are drawn, and the graph menu lists both.
  ASSERT_TRUE(person.Close(editor, IDOK)) << person.Screen();
  ASSERT_TRUE(person.driver.Command(main.handle, kSelect));
  Window select;
  ASSERT_TRUE(person.AwaitDialog(kSelectTemplate, &select)) << person.Screen();
  const Window available = person.Find(select.handle, kAvailableTrends);
  EXPECT_EQ(person.driver.Items(available.handle), (std::vector<std::string>{"CDSA Fp1", "CFM Fp1"}));
  for (int i = 0; i < 2; ++i) {
    const CRect first = person.driver.ItemRect(available.handle, 0);
    ASSERT_TRUE(person.driver.Click(available.handle, first.CenterPoint()));
    ASSERT_TRUE(person.driver.Press(person.Find(select.handle, kAddTrend).handle));
  }
  EXPECT_EQ(person.driver.Items(person.Find(select.handle, kChosenTrends).handle),
            (std::vector<std::string>{"CDSA Fp1", "CFM Fp1"}));
  ASSERT_TRUE(person.Close(select, IDOK)) << person.Screen();
  // The time scale fitted to the window: the two minutes fill it.
  ASSERT_TRUE(person.driver.Command(main.handle, kFitToWindow));
  // The spectra fill the colour map's height in the colours of its scale; the monitor's band, in its colour
  // (the window's frame, scale, texts and hatching are grey), is a few pixels high.
  EXPECT_TRUE(Drawn(person, "CDSA Fp1", &InColourScale, 0.5)) << person.Screen();
  EXPECT_TRUE(Drawn(person, "CFM Fp1", &Coloured, 0)) << person.Screen();
  std::vector<std::string> listed;
  for (const uitest::ProgramDriver::MenuItem& item : person.driver.MenuItems(main.handle, {"Dia&gramm"}))
    if (item.id >= kFirstGraphCommand && item.id < kFirstGraphCommand + 30) listed.push_back(item.text);
  EXPECT_EQ(listed, (std::vector<std::string>{"CDSA Fp1", "CFM Fp1"}));

  // The close box asks to save the changed workspace; the person declines.
  HWND frame = ::FindWindow(nullptr, main.text.c_str());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  Window box;
  ASSERT_TRUE(person.driver.Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; },
                                  &box));
  ASSERT_TRUE(person.driver.Press(person.Find(box.handle, KVID_NO).handle));
  AwaitEnd();
}

}  // namespace trenddialogsperson
