// What the tests of the standard graph wizard share: the program started on a recording with display
// montages and event groups, recordings of their own for the pages' managers (with or without sleep
// staging and event groups), the wizard run over a module's settings with a script, and the pages and
// sub-panels read as a person sees them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/dialogs/dlgstdmodpageanal.h"
#include "liveplot/dialogs/dlgstdmodpagedisp.h"
#include "liveplot/dialogs/dlgstdmodpageiden.h"
#include "liveplot/dialogs/dlgstdmodpropsheet.h"
#include "settingsdialogtest.h"

namespace stdwizardtest {

constexpr char kStep1[] = "Standard Diagrammsetup: Identifizierung (Schritt 1 von 3)";
constexpr char kStep2[] = "Standard Diagrammsetup: Analyse (Schritt 2 von 3)";
constexpr char kStep3[] = "Standard Diagrammsetup: Anzeige (Schritt 3 von 3)";

// What a wizard's recording offers: two display montages beside the recording montage, and unless told
// otherwise the groups "Atmung" (events "Apnoe", "Hypopnoe", "Arousal"; property keys "Dauer", "Tiefe"),
// "Leer" (no events; key "Wert") and "Marken" (events "A", "B"; no keys).
struct Source {
  bool staged = false;
  bool groups = true;
};

// A button's state: 'C' checked, '-' unchecked, lower case when disabled.
char State(uitest::DialogDriver& d, int id);
// The states of the buttons in order.
std::string States(uitest::DialogDriver& d, std::initializer_list<int> ids);
// 'E' enabled or 'e' disabled, for each control.
std::string Enabled(uitest::DialogDriver& d, std::initializer_list<int> ids);
// The child dialog of the page made from that template (null when none is).
HWND PanelOf(HWND page, UINT templateId);

// The wizard's buttons: Back enabled, Next shown, Finish shown.
struct Buttons {
  bool back, next, finish;
  bool operator==(const Buttons&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Buttons& b);

// While the wizard runs: the sheet, its active page and that page's panels.
struct Wizard {
  CDlgStdModPropSheet& sheet;
  uitest::DialogDriver& d;  // the sheet
  uitest::DialogDriver Page() const;
  uitest::DialogDriver Panel(UINT templateId) const;
  Buttons ButtonsShown() const;
  int Step() const { return sheet.GetActiveIndex() + 1; }
};

class StdWizardTest : public settingsdialogtest::SettingsDialogTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A manager of its own on such a recording, made once per test for each kind of recording (valid until
  // the test ends).
  CSigFileManager& Manager(const Source& source = {});
  // The settings a new graph of a module hands its sheet: on the manager, with a name.
  tagSTDMODSHEETARGS NewGraph(CSigFileManager& manager, const char* name = "Neu");

  using Wizard = stdwizardtest::Wizard;
  // Runs the wizard over the settings with the script; the sheet is kept in `sheet` for its getters. The
  // wizard opens on step 1 unless told another (the later steps then find the shared choices the sheet
  // was made with).
  INT_PTR Run(const tagSTDMODSHEETARGS& args, const std::function<void(Wizard&)>& script, CWnd* owner = nullptr,
              int step = 1);
  // The same with a sheet made by the test (put into wizard mode here).
  INT_PTR Run(std::unique_ptr<CDlgStdModPropSheet> made, const std::function<void(Wizard&)>& script, int step = 1);
  // The texts of the boxes shown since the last call.
  std::vector<std::string> Shown();

  std::unique_ptr<CDlgStdModPropSheet> sheet;
  CSigFileManager* manager = nullptr;  // the one given last
  std::map<std::pair<bool, bool>, std::unique_ptr<CSigFileManager>> managers;
};

}  // namespace stdwizardtest
