/*
 * Prepares recordings for the standard graph wizard's tests and runs the wizard modally under a
 * script. Manager writes a small recording for a pair of flags, opens it and keeps the manager in
 * a map, so a second request in the same test gets the same one. Run puts the sheet into the
 * fixture, registers the script under the caption of the opening step and then blocks in DoModal,
 * during which the script reads pages and panels through Wizard. The sheet outlives DoModal for
 * its getters, and TearDown releases it before the managers its settings point to.
 */
#include "stdwizardtest.h"

#include <ostream>

#include "modulekit.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/window.h"
#include "wavestore/model/stsgroup.h"

namespace stdwizardtest {

namespace {

constexpr LONG kSeconds = 120;
// Samples in one staging epoch; the 30 matches the "EpochLength" property and the step of
// beginSeconds in Manager, so the three must change together.
constexpr LONG kEpochSamples = 30 * modulekit::kSamplesRecord;

nativerecording::GroupSpec Group(const char* id, const char* name, UINT type, std::vector<CString> events,
                                 std::vector<std::pair<CString, CString>> properties = {}) {
  nativerecording::GroupSpec group{id, name, type, 0, 7, 1, std::move(properties)};
  group.defaultEvents = std::move(events);
  return group;
}

}  // namespace

// A disabled unchecked button gives '_', because '-' has no lower-case form. Any check state other
// than BST_CHECKED, the indeterminate one included, counts as unchecked.
char State(uitest::DialogDriver& d, int id) {
  const char c = d.CheckState(id) == BST_CHECKED ? 'C' : '-';
  return d.IsEnabled(id) ? c : static_cast<char>(c == 'C' ? 'c' : '_');
}

std::string States(uitest::DialogDriver& d, std::initializer_list<int> ids) {
  std::string states;
  for (int id : ids) states += State(d, id);
  return states;
}

std::string Enabled(uitest::DialogDriver& d, std::initializer_list<int> ids) {
  std::string states;
  for (int id : ids) states += d.IsEnabled(id) ? 'E' : 'e';
  return states;
}

// Looks only at the direct children of the page and returns the first match, so a panel nested
// inside another one is not found.
HWND PanelOf(HWND page, UINT templateId) {
  for (HWND child = ::GetWindow(page, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (uitest::DialogDriver(child).TemplateId() == templateId) return child;
  }
  return nullptr;
}

std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "{back " << b.back << ", next " << b.next << ", finish " << b.finish << "}";
}

void StdWizardTest::SetUp() {
  SettingsDialogTest::SetUp();
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
}

// Unexpected dialogs are collected before the scripts are cleared. The start modes are static in
// the application, so they are put back here too and a test that changed them does not affect the
// next.
void StdWizardTest::TearDown() {
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  uitest::ClearScripts();
  sheet.reset();
  manager = nullptr;
  managers.clear();
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  SettingsDialogTest::TearDown();
}

CSigFileManager& StdWizardTest::Manager(const Source& source) {
  // The map creates an empty pointer for a new key, and the reference to that slot stays valid
  // until it is filled below.
  std::unique_ptr<CSigFileManager>& made = managers[{source.staged, source.groups}];
  if (made) return *(manager = made.get());
  std::vector<nativerecording::GroupSpec> groups;
  std::vector<nativerecording::ItemSpec> items;
  if (source.groups) {
    groups.push_back(Group("0b0c2f52-1d4e-4a3b-9a51-0c0d6e1f2a01", "Atmung", 3, {"Apnoe", "Hypopnoe", "Arousal"}));
    groups.push_back(Group("0b0c2f52-1d4e-4a3b-9a51-0c0d6e1f2a02", "Leer", 3, {}));
    groups.push_back(Group("0b0c2f52-1d4e-4a3b-9a51-0c0d6e1f2a03", "Marken", 3, {"A", "B"}));
    // The property keys of a group are those its events carry (the kit's two groups come first).
    nativerecording::ItemSpec breath{2, 10 * 256, 20 * 256, "Apnoe"};
    breath.properties = {{"Dauer", "10"}, {"Tiefe", "3"}};
    nativerecording::ItemSpec empty{3, 30 * 256, 31 * 256, "X"};
    empty.properties = {{"Wert", "1"}};
    // "Marken" gets no item, which is why it offers no property keys although it has events.
    items = {breath, empty};
  }
  if (source.staged) {
    groups.push_back(Group(StsGroupId::kSleepStages, "Stad.", 4, {}, {{"EpochLength", "30"}}));
    // The kit's two groups take indices 0 and 1, so the group just added sits at size + 1: with
    // the three event groups size is 4 and the index 5, without them size is 1 and the index 2.
    const int group = static_cast<int>(groups.size()) + 1;
    for (LONG e = 0; e < kSeconds / 30; ++e) {
      // The end sample is inclusive, hence the -1: neighbouring epochs touch without sharing a
      // sample. The 120 seconds give four epochs.
      nativerecording::ItemSpec item{group, e * kEpochSamples, (e + 1) * kEpochSamples - 1, "W"};
      item.beginSeconds = static_cast<double>(e * 30);
      items.push_back(item);
    }
  }
  const modulekit::SignalShape shape = [](nativerecording::SignalSpec& signal) {
    signal.montages = {{"Bipolar", {{"C3-C4", "C3-C4"}}}, {"Quer", {{"C4-C3", "C4-C3"}, {"EKG-C3", "EKG-C3"}}}};
  };
  // Each kind has its own file name, such as "wizardSG.sig" or "wizardG.sig", so two managers in
  // one test do not write over each other's recording.
  const std::string name = std::string("wizard") + (source.staged ? "S" : "") + (source.groups ? "G" : "") + ".sig";
  modulekit::KitRecording written(folder / name, {{kSeconds, 0}}, modulekit::PerSecond({}), -1, groups, items, shape);
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void; after a
  // failure the test goes on with the manager.
  EXPECT_TRUE(written.IsWritten());
  made = std::make_unique<CSigFileManager>();
  EXPECT_EQ(made->Open(FALSE, written.GetPath().c_str(), TRUE), 1);
  return *(manager = made.get());
}

tagSTDMODSHEETARGS StdWizardTest::NewGraph(CSigFileManager& m, const char* name) {
  tagSTDMODSHEETARGS args;
  args.pManager = &m;
  args.strName = name;
  return args;
}

// The active page is looked up at each call, so a driver taken before a step change still refers
// to the earlier page.
uitest::DialogDriver Wizard::Page() const { return uitest::DialogDriver(sheet.GetActivePage()->m_hWnd); }

uitest::DialogDriver Wizard::Panel(UINT templateId) const {
  return uitest::DialogDriver(PanelOf(sheet.GetActivePage()->m_hWnd, templateId));
}

Buttons Wizard::ButtonsShown() const {
  return {d.IsEnabled(ID_WIZBACK), d.IsVisible(ID_WIZNEXT) && d.IsEnabled(ID_WIZNEXT),
          d.IsVisible(ID_WIZFINISH) && d.IsEnabled(ID_WIZFINISH)};
}

INT_PTR StdWizardTest::Run(const tagSTDMODSHEETARGS& args, const std::function<void(Wizard&)>& script, CWnd* owner,
                           int step) {
  return Run(lpdialogs::MakeStdModSheet(owner, args), script, step);
}

INT_PTR StdWizardTest::Run(std::unique_ptr<CDlgStdModPropSheet> made, const std::function<void(Wizard&)>& script,
                           int step) {
  sheet = std::move(made);
  sheet->SetWizardMode();
  // Steps count from 1 and pages from 0. The step must be 1 to 3, as it also indexes the captions
  // below.
  sheet->SetActivePage(step - 1);
  const char* captions[] = {kStep1, kStep2, kStep3};
  // Registered before DoModal, which does not return until the sheet closes. The script is
  // captured by value and the sheet reached through the fixture.
  uitest::OnDialogCaption(captions[step - 1], [this, script](uitest::DialogDriver& d) {
    Wizard w{*sheet, d};
    script(w);
  });
  return sheet->DoModal();
}

std::vector<std::string> StdWizardTest::Shown() {
  std::vector<std::string> texts;
  for (const dialogtest::Box& box : TakeShown()) texts.push_back(box.text);
  return texts;
}

}  // namespace stdwizardtest
