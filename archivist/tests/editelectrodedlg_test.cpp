// The electrode definition editor: the checks of names, sizes and positions, what OK does to the montage and
// what it asks first, the contact grid (clicks and drawing) and the user's last choices in ElectrodesDef.Ini.
#include "archivist/montage/editelectrodedlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/montage.h"
#include "archivist/montage/electrodesdef.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/cnumber.h"
#include "platform/base/filesystem.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "testsupport/raises.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

using platform::ui::DrawRecord;
using TextList = std::vector<std::string>;
using Script = std::function<void(uitest::DialogDriver&)>;

// Raised by CountAssert through the hook that SetUp installs. SetUp also sets it back to 0, and
// TearDown expects 0, so an assertion reported anywhere in a dialog test fails that test, even one
// whose own checks hold.
int g_electrodeAsserts = 0;
// Only counts and returns, so the test runs on and the failure shows in TearDown. It has to be a
// plain function for the hook, which is why the count is a global and not a member of the fixture.
int CountAssert(const char*, LONG, BOOL) {
  ++g_electrodeAsserts;
  return 0;
}

// Expected message boxes are compared with the string resource of the given id, so the tests pin
// down which message appears without repeating its wording.
std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }

// A montage whose renames the model refuses.
class RefusingMontage : public CMontage {
 public:
  // Returns 0 whatever the name and leaves the output pointers untouched. The tests use it to
  // reach the branch after a rename was answered with Yes, where the dialog must report 22267 and
  // stay open.
  int CarryChangeElectrode(UINT, int*, int*, int*, const char*, int, const char*) override { return 0; }
};

// The numeric locale of a German desktop while alive (the toolkit keeps the process on "C"); nothing when the
// system lacks it.
struct GermanNumbers {
  // Switches only the number format. While it lasts, locale-dependent conversions expect a decimal
  // comma, so tests holding this object show that the dialog and its file keep to the decimal
  // point. The destructor goes back to "C", not to whatever was set before, so these objects must
  // not be nested.
  GermanNumbers() { std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); }
  ~GermanNumbers() { std::setlocale(LC_NUMERIC, "C"); }
};

// A contact as drawn: the centre and size of its ellipse, and its fill and pen.
struct DrawnContact {
  // Filled in two steps by Draw: centre, size and fill come from the filled shape, and pen and
  // penWidth stay 0 until the outline record that follows it.
  CPoint centre;
  CSize size;
  COLORREF fill;
  COLORREF pen;
  int penWidth;
};

struct Drawing {
  std::vector<DrawnContact> contacts;
  // The numbers' texts in reading order (top row first, left to right) with their origins.
  std::vector<std::pair<std::string, CPoint>> numbers;
  int lines = 0;
};

// What the dialog paints, on a recording context.
std::vector<DrawRecord> Painted(CEditElectrodeDialog& dialog) {
  // Calls Paint directly on a context that records instead of drawing, so the result doesn't
  // depend on when the window gets repainted. Each call paints afresh, which is why the tests call
  // Draw again after a click or a selection.
  CDC dc;
  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  platform::ui::DeviceCaps caps;
  caps.width = 800;
  caps.height = 600;
  dc.AttachBackend(recorder, caps);
  dialog.Paint(dc);
  return recorder->Records();
}

// Turns the flat list of paint records into contacts, numbers and a count of lines. An ellipse
// arrives as two records, first the filled polygon and then the outline as a polyline. The outline
// is credited to the contact added last, so the fill has to come before its own outline.
Drawing Draw(CEditElectrodeDialog& dialog) {
  Drawing drawing;
  for (const DrawRecord& r : Painted(dialog)) {
    if (r.op == "Ellipse" && r.kind == DrawRecord::Kind::FillPolygon) {
      // The box starts at the first point and not at an empty rectangle, which would pull the
      // corner 0,0 into it. The edges become the extreme points themselves, so Size() is the
      // distance between them: points from x 10 to x 20 give a width of 10.
      CRect box(r.points[0].x, r.points[0].y, r.points[0].x, r.points[0].y);
      for (const POINT& p : r.points) {
        box.left = std::min<int>(box.left, p.x);
        box.right = std::max<int>(box.right, p.x);
        box.top = std::min<int>(box.top, p.y);
        box.bottom = std::max<int>(box.bottom, p.y);
      }
      drawing.contacts.push_back({box.CenterPoint(), box.Size(), r.brush.color, 0, 0});
    } else if (r.op == "Ellipse" && r.kind == DrawRecord::Kind::Polyline && !drawing.contacts.empty()) {
      drawing.contacts.back().pen = r.pen.color;
      drawing.contacts.back().penWidth = r.pen.width;
    } else if (r.kind == DrawRecord::Kind::Text) {
      drawing.numbers.emplace_back(r.text, CPoint(r.points[0]));
    } else if (r.op == "LineTo") {
      ++drawing.lines;
    }
  }
  // The numbers are checked by their place, so the painting order must not matter. Numbers of one
  // row need the same y for this to work; the four corner numbers of a grid then come out as top
  // left, top right, bottom left, bottom right.
  std::sort(drawing.numbers.begin(), drawing.numbers.end(), [](const auto& a, const auto& b) {
    return a.second.y != b.second.y ? a.second.y < b.second.y : a.second.x < b.second.x;
  });
  return drawing;
}

// The contact drawing area in the dialog's client coordinates.
CRect DrawingArea(uitest::DialogDriver& d) {
  // GetWindowRect yields screen coordinates, while clicks and drawing use those of the dialog's
  // client area, hence the conversion through the dialog window. This also works while the control
  // is hidden, which the epidural test relies on.
  CRect area;
  CWnd::FromHandle(::GetDlgItem(d.Handle(), IDC_ELEC_CONTACTS))->GetWindowRect(&area);
  CWnd::FromHandle(d.Handle())->ScreenToClient(&area);
  return area;
}

// Shared ground for the dialog tests: a toolkit without leftover scripts, dialogs or message
// boxes, no settings file, and an assertion counter in place of the previous hook. Run drives one
// dialog to its end and collects what came of it; the other helpers are used inside its script or
// to look at the montage and the file afterwards.
class EditElectrode : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    // Taking the lists empties them, so dialogs or boxes left by an earlier test cannot be counted
    // against this one.
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    CreateDirectory(KvtGetUserPath(), nullptr);
    // The dialog starts a new entry from the choices in this file. Without the deletion a test
    // would begin with the mode, type and sizes that the previous one confirmed.
    DeleteFile(electrodesdef::ProfilePath());
    g_electrodeAsserts = 0;
    m_previousHook = KvtSetAssertHook(CountAssert);
  }
  void TearDown() override {
    uitest::ClearScripts();
    // Run already collects the dialogs left open by its own scripts, so what is found here was
    // opened outside a Run call.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // The hook goes back before the count is checked, so the next user of the process finds the
    // handler that was there before SetUp.
    KvtSetAssertHook(m_previousHook);
    EXPECT_EQ(g_electrodeAsserts, 0);
    DeleteFile(electrodesdef::ProfilePath());
  }

  struct Outcome {
    int result = 0;
    bool open = false;  // the script left the dialog open (the driver cancelled it)
    TextList boxes;
  };
  // Runs the dialog on entry `index` with the script; refusals are answered with OK.
  static Outcome Run(CEditElectrodeDialog& dialog, CMontage& montage, UINT index, int isNew, const Script& script) {
    // The script is registered before Edit, because Edit returns only when the dialog has ended
    // and the script runs in between. Clearing the scripts afterwards keeps a later Run from
    // meeting this one, whose captured variables may be gone by then.
    uitest::OnDialog(IDD_EDITELECTRODE, script);
    Outcome outcome;
    outcome.result = dialog.Edit(&montage, index, isNew);
    uitest::ClearScripts();
    // Must be read here and not left for TearDown, which treats a remaining entry as a failure. A
    // refused OK is therefore a normal outcome: open is true and result is 0.
    outcome.open = !uitest::TakeUnexpectedDialogs().empty();
    for (const auto& box : uitest::TakeMessageBoxes()) outcome.boxes.push_back(box.text.GetString());
    return outcome;
  }
  // Clicks OK and answers what comes with these buttons.
  static void Ok(uitest::DialogDriver& d, std::initializer_list<int> answers = {IDOK}) {
    // The answers are queued before the click, since the message box appears while the click is
    // still being handled. With an accepted entry the default IDOK simply goes unused. Two answers
    // serve a question and the message after it, in that order.
    for (int answer : answers) uitest::AnswerMessageBox(answer);
    d.Click(IDOK);
  }
  // A new group, in group mode: its name, type, rows and columns.
  static void NewGroup(uitest::DialogDriver& d, LPCSTR name, int type, int rows, int columns) {
    // The type is chosen before the rows because the list of rows depends on it: a strip offers 12
    // entries. Lists count from 0, so 5 rows is entry 4. The column list is disabled for strips,
    // so columns are selected for grids only and the argument is ignored otherwise.
    if (d.CheckState(IDC_ELEC_MODE_GROUP) != BST_CHECKED) d.Click(IDC_ELEC_MODE_GROUP);
    d.SetText(IDC_ELEC_GROUP_NAME, name);
    d.Select(IDC_ELEC_TYPE, type);
    d.Select(IDC_ELEC_ROWS, rows - 1);
    if (type == CElecGroup::kGrid) d.Select(IDC_ELEC_COLUMNS, columns - 1);
  }
  static CString ProfileText() {
    CFileProfile profile;
    // A file that cannot be opened reads as empty text, so a missing settings file makes the
    // searches in it fail instead of stopping the test.
    if (!profile.Open(electrodesdef::ProfilePath(), 1)) return "";
    CString text = profile.GetContents();
    profile.Close();
    return text;
  }
  static std::vector<std::string> Contacts(const CElecGroup* group) {
    std::vector<std::string> names;
    // A null group gives an empty list. An entry that is missing or is a single electrode
    // therefore fails the comparison of names instead of crashing the test.
    for (int e = 0; group && e < group->GetElectrodeCount(); ++e) names.push_back(group->GetElectrodeAt(e)->GetName());
    return names;
  }
  // Adds a group entry "[name]" with a full grid of rows x columns.
  static void AddGrid(CMontage& montage, LPCSTR name, int type, int rows, int columns) {
    // The flags say which places of the grid hold a contact. They are set to 1 throughout, so
    // "[G]" with 2 x 2 owns the names G1 to G4. The ASSERT leaves only this helper; the calling
    // test continues.
    CElecGroup::Flags all;
    for (auto& row : all)
      for (int& cell : row) cell = 1;
    ASSERT_EQ(montage.AddElectrode(new CElecGroup(name, type, rows, columns, &all, 4.0, 2.0, RGB(0, 0, 255), 1, 1)), 1);
  }

  KvtAssertHook m_previousHook = nullptr;
};

// The cases share one montage, so their order counts: the four refused names must leave it alone,
// and only the last one adds an entry. A 2 x 2 grid G would need G1 to G4 and meets the electrode
// G3, while a strip of two needs G1 and G2 and fits beside it.
TEST_F(EditElectrode, GroupNamesAreChecked) {
  CMontage montage;
  montage.AddElectrode("G3", CPolar3D(-1, 0, 0));
  AddGrid(montage, "[H]", CElecGroup::kStrip, 2, 1);
  struct Case {
    const char* name;
    int type, rows, columns;
    TextList boxes;
  } cases[] = {
      {"G", CElecGroup::kGrid, 2, 2, {Text(60052)}},   // its G3 is taken
      {"h", CElecGroup::kGrid, 2, 2, {Text(60021)}},   // [H] exists, whatever the case
      {"1G", CElecGroup::kGrid, 2, 2, {Text(22266)}},  //
      {"G$", CElecGroup::kGrid, 2, 2, {Text(22266)}},  //
      {"G", CElecGroup::kStrip, 2, 1, {}},             // G1 and G2 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEditElectrodeDialog dialog(0);
    // The index equal to the number of entries puts the new group at the end. The count is still 2
    // here for every case, as nothing before the last one is accepted.
    const Outcome outcome = Run(dialog, montage, montage.GetNumElectrodes(), 1, [&](uitest::DialogDriver& d) {
      NewGroup(d, c.name, c.type, c.rows, c.columns);
      Ok(d);
    });
    EXPECT_EQ(outcome.boxes, c.boxes);
    EXPECT_EQ(outcome.open, !c.boxes.empty());
    EXPECT_EQ(outcome.result, c.boxes.empty() ? 1 : 0);
  }
  ASSERT_EQ(montage.GetNumElectrodes(), 3u);
  EXPECT_STREQ(montage.GetElectrodeName(2), "[G]");
  EXPECT_EQ(Contacts(montage.GetElecGroupAt(2)), (TextList{"G1", "G2"}));
}

// The accepted and refused pairs mark the limits: a distance of 20 passes and 21 doesn't, a size
// of 10 passes and 10.5 or 0.5 doesn't, and the distance must exceed the size, so 5 / 5 is
// refused. Blanks around a number are allowed. The comma in "2,5" is refused although the German
// locale is set.
TEST_F(EditElectrode, SizesAreChecked) {
  const GermanNumbers german;
  struct Case {
    int type;
    const char* distance;
    const char* size;
    UINT message;  // 0: accepted
  } cases[] = {
      {CElecGroup::kGrid, "20", "10", 0},       {CElecGroup::kGrid, "20", "10.5", 60053},
      {CElecGroup::kGrid, "5", "5", 60055},     {CElecGroup::kGrid, "-2", "1", 60046},
      {CElecGroup::kGrid, "2,5", "1", 60046},   {CElecGroup::kGrid, "", "1", 60046},
      {CElecGroup::kGrid, "2.5", "", 60088},    {CElecGroup::kGrid, "2", "0.5", 60053},
      {CElecGroup::kGrid, "21", "2", 60054},    {CElecGroup::kStrip, " 3 ", " 2 ", 0},
      {CElecGroup::kEpidural, "x", "2", 0},     {CElecGroup::kEpidural, "x", "11", 60053},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.distance) + " / " + c.size);
    CMontage montage;
    CEditElectrodeDialog dialog(0);
    CString shownDistance;
    bool distanceEnabled = true;
    const Outcome outcome = Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
      NewGroup(d, "S", c.type, 2, 1);
      // Read after the type is chosen and before the field is overwritten, to see what the dialog
      // itself put there. An epidural group shows "0.0" in a disabled field.
      shownDistance = d.Text(IDC_ELEC_DISTANCE);
      distanceEnabled = d.IsEnabled(IDC_ELEC_DISTANCE);
      // For the epidural type this puts "x" into the disabled field. It must be neither checked
      // nor stored: the group ends up with a distance of 0, and only its size can still be
      // refused.
      d.SetText(IDC_ELEC_DISTANCE, c.distance);
      d.SetText(IDC_ELEC_SIZE, c.size);
      Ok(d);
    });
    EXPECT_EQ(outcome.boxes, c.message ? TextList{Text(c.message)} : TextList{});
    EXPECT_EQ(outcome.result, c.message ? 0 : 1);
    EXPECT_EQ(distanceEnabled, c.type != CElecGroup::kEpidural);
    if (c.type == CElecGroup::kEpidural) {
      EXPECT_STREQ(shownDistance, "0.0");
    }
    if (c.message) continue;
    const CElecGroup* group = montage.GetElecGroupAt(0);
    ASSERT_NE(group, nullptr);
    // Exact comparison of doubles is sound here because the expected value is converted from the
    // very same text, and the group should hold that value unchanged.
    EXPECT_EQ(group->GetContactSize(), platform::StrToDoubleC(c.size));
    EXPECT_EQ(group->GetInterDistance(), c.type == CElecGroup::kEpidural ? 0.0 : platform::StrToDoubleC(c.distance));
  }
}

// Theta runs to 120 and phi to 360, both limits included, and an empty field counts as 0. After
// "-5" and "x" the field in question must read "0"; where resetField is null the test makes no
// statement about the fields.
TEST_F(EditElectrode, PolarPositionsAreChecked) {
  struct Case {
    const char* theta;
    const char* phi;
    UINT message;
    const char* resetField;  // the field set to "0" after the message
    CPolar3D position;
  } cases[] = {
      {"120", "360", 0, nullptr, CPolar3D(1, 120, 360)},
      {"", "", 0, nullptr, CPolar3D(1, 0, 0)},
      {"12.5", "7", 0, nullptr, CPolar3D(1, 12.5, 7)},
      {"121", "0", 22257, nullptr, {}},
      {"0", "361", 22258, nullptr, {}},
      {"-5", "0", 22257, "theta", {}},
      {"0", "x", 22258, "phi", {}},
      {"45", "90", 23364, nullptr, {}},  // Cz's place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.theta) + " / " + c.phi);
    CMontage montage;
    // Placed at 45 / 90, which only the last case types in, so the check for a shared position is
    // reached there and nowhere else.
    montage.AddElectrode("Cz", CPolar3D(1, 45, 90));
    CEditElectrodeDialog dialog(1);
    CString theta, phi;
    const Outcome outcome = Run(dialog, montage, 1, 1, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.CheckState(IDC_ELEC_EXCLUDE), BST_CHECKED);
      EXPECT_FALSE(d.IsEnabled(IDC_ELEC_THETA));
      EXPECT_STREQ(d.Text(IDC_ELEC_THETA_LABEL), "Theta(Grad):");
      // A new entry starts excluded with its position fields disabled. Including it first makes
      // the typed angles count as a position, stored with radius 1.
      d.Click(IDC_ELEC_INCLUDE);
      EXPECT_STREQ(d.Text(IDC_ELEC_THETA), "0");
      d.SetText(IDC_ELEC_NAME, "E1");
      d.SetText(IDC_ELEC_THETA, c.theta);
      d.SetText(IDC_ELEC_PHI, c.phi);
      Ok(d);
      theta = d.Text(IDC_ELEC_THETA);
      phi = d.Text(IDC_ELEC_PHI);
    });
    std::string expected = c.message ? Text(c.message) : "";
    // This message names the electrode already at that place, so the finished text is written out
    // instead of loaded by id. \xE4 is the single byte for a-umlaut; the escape ends there because
    // n is not a hexadecimal digit.
    if (c.message == 23364) expected = "Dieselben Koordinaten sind bereits der Elektrode Cz zugewiesen.\n Bitte \xE4ndern sie eine oder beide Koordinaten.";
    EXPECT_EQ(outcome.boxes, c.message ? TextList{expected} : TextList{});
    EXPECT_EQ(outcome.result, c.message ? 0 : 1);
    if (c.resetField) {
      EXPECT_STREQ(std::string(c.resetField) == "theta" ? theta : phi, "0");
    }
    if (c.message) {
      EXPECT_EQ(montage.GetNumElectrodes(), 1u);
      continue;
    }
    ASSERT_EQ(montage.GetNumElectrodes(), 2u);
    const CPolar3D p = montage.GetElectrodePosition(1);
    EXPECT_EQ(p.radius, c.position.radius);
    EXPECT_EQ(p.theta, c.position.theta);
    EXPECT_EQ(p.phi, c.position.phi);
  }
}

// In this mode theta holds x and phi holds y, both whole numbers from 1 to 1000, and the radius
// tells whether the entry is placed: 1 for yes, -1 for no. An entry that is not placed keeps its
// typed numbers without a range check, as 1001 / 3 shows.
TEST_F(EditElectrode, MapPlacesAreChecked) {
  struct Case {
    const char* x;
    const char* y;
    bool active;
    UINT message;
    CPolar3D position;
  } cases[] = {
      {"12", "1000", true, 0, CPolar3D(1, 12, 1000)},
      {"12a", "3", true, 22255, {}},
      {"3", "1 ", true, 0, CPolar3D(1, 3, 1)},
      {"3", "1b", true, 22256, {}},
      {"1001", "3", true, 23363, {}},
      {"0", "3", true, 23363, {}},
      {"1001", "3", false, 0, CPolar3D(-1, 1001, 3)},  // not placed: not range-checked
      {"7", "8", true, 23364, {}},                     // B's place
      {"0", "0", false, 0, CPolar3D(-1, 0, 0)},        // the placeholder's own element is not another entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " / " + c.y);
    CMontage montage;
    montage.AddElectrode("A", CPolar3D(1, 5, 5));
    montage.AddElectrode("B", CPolar3D(1, 7, 8));
    // The caller's arrays with the new entry's element inserted before B.
    CArray<UINT, UINT> x, y;
    CArray<int, int> placed;
    // The arrays are one element longer than the montage while the new entry is being edited. B is
    // element 2 here but still entry 1 in the montage, and the message for 7 / 8 has to name it
    // all the same.
    for (UINT v : {5u, 0u, 7u}) x.Add(v);
    for (UINT v : {5u, 0u, 8u}) y.Add(v);
    for (int v : {1, 0, 1}) placed.Add(v);
    CEditElectrodeDialog dialog(2, x, y, placed, 1);
    const Outcome outcome = Run(dialog, montage, 1, 1, [&](uitest::DialogDriver& d) {
      EXPECT_STREQ(d.Text(IDC_ELEC_THETA_LABEL), "X(Zahl):");
      EXPECT_STREQ(d.Text(IDC_ELEC_PHI_LABEL), "Y(Zahl):");
      d.SetText(IDC_ELEC_NAME, "N");
      d.Click(c.active ? IDC_ELEC_INCLUDE : IDC_ELEC_EXCLUDE);
      d.SetText(IDC_ELEC_THETA, c.x);
      d.SetText(IDC_ELEC_PHI, c.y);
      Ok(d);
    });
    std::string expected = c.message ? Text(c.message) : "";
    if (c.message == 23364) expected = "Dieselben Koordinaten sind bereits der Elektrode B zugewiesen.\n Bitte \xE4ndern sie eine oder beide Koordinaten.";
    EXPECT_EQ(outcome.boxes, c.message ? TextList{expected} : TextList{});
    EXPECT_EQ(outcome.result, c.message ? 0 : 1);
    if (c.message) continue;
    // The new entry went in at index 1, between A and B, which matches its element in the arrays
    // and moves B to index 2.
    ASSERT_EQ(montage.GetNumElectrodes(), 3u);
    EXPECT_STREQ(montage.GetElectrodeName(1), "N");
    const CPolar3D p = montage.GetElectrodePosition(1);
    EXPECT_EQ(p.radius, c.position.radius);
    EXPECT_EQ(p.theta, c.position.theta);
    EXPECT_EQ(p.phi, c.position.phi);
  }

  // The place of an existing entry comes from the caller's arrays at its index; outside them is refused.
  CArray<UINT, UINT> x, y;
  CArray<int, int> placed;
  // With a single element only index 0 is valid, so 1 and -1 must both raise in the constructor,
  // before there is a dialog to show.
  x.Add(40);
  y.Add(50);
  placed.Add(1);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { CEditElectrodeDialog(2, x, y, placed, 1); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { CEditElectrodeDialog(2, x, y, placed, -1); }));
  CMontage montage;
  // The montage says "not placed" while the arrays say placed at 40 / 50. The values shown can
  // therefore only come from the arrays, and OK without a change carries them into the montage.
  montage.AddElectrode("A", CPolar3D(-1, 0, 0));
  CEditElectrodeDialog dialog(2, x, y, placed, 0);
  CString shown;
  const Outcome outcome = Run(dialog, montage, 0, 0, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.CheckState(IDC_ELEC_INCLUDE), BST_CHECKED);
    shown = d.Text(IDC_ELEC_THETA) + "/" + d.Text(IDC_ELEC_PHI);
    Ok(d);
  });
  EXPECT_EQ(outcome.result, 1);
  EXPECT_STREQ(shown, "40/50");
  const CPolar3D p = montage.GetElectrodePosition(0);
  EXPECT_EQ(p.radius, 1);
  EXPECT_EQ(p.theta, 40);
  EXPECT_EQ(p.phi, 50);
}

// A name must be free among single electrodes, contacts of groups and computed channels, whatever
// its case. "g4" meets the last contact of the 2 x 2 grid, whereas "G5" lies just beyond it and
// passes. Only the two accepted names enlarge the shared montage, becoming entries 4 and 5 after
// F3, C3, A1 and [G].
TEST_F(EditElectrode, ElectrodeNamesAreChecked) {
  CMontage montage;
  for (const char* name : {"F3", "C3", "A1"}) montage.AddElectrode(name, CPolar3D(-1, 0, 0));
  AddGrid(montage, "[G]", CElecGroup::kGrid, 2, 2);
  CRecordingMontage* recording = montage.CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  ASSERT_EQ(recording->AddChannel("F3", "A1", 1, 1, 256, 0, 0, ""), 1);
  ASSERT_EQ(recording->AddChannel("C3", "A1", 1, 1, 256, 0, 0, ""), 1);
  // The formula uses F3 and C3, so both are added as channels beforehand. "Avg" is not an
  // electrode of the montage; it exists only in the reformatted montage, and the dialog must find
  // the clash with "aVG" there.
  ASSERT_EQ(recording->CreateReformatedMontage()->AddGlobal("Avg", "(C3+F3)/2"), 1);
  struct Case {
    const char* typed;
    UINT message;
  } cases[] = {
      {"aVG", 22350}, {"f3", 22268}, {"g4", 60051}, {"9x", 22266}, {"", 22266}, {"G5", 0}, {"  Cz ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CEditElectrodeDialog dialog(0);
    CString shown;
    const Outcome outcome = Run(dialog, montage, montage.GetNumElectrodes(), 1, [&](uitest::DialogDriver& d) {
      // A dialog of kind 0 deals with names only and offers no position, in contrast to kinds 1
      // and 2 in the tests above.
      EXPECT_FALSE(d.IsEnabled(IDC_ELEC_INCLUDE));
      EXPECT_FALSE(d.IsEnabled(IDC_ELEC_THETA));
      d.SetText(IDC_ELEC_NAME, c.typed);
      Ok(d);
      shown = d.Text(IDC_ELEC_NAME);
    });
    EXPECT_EQ(outcome.boxes, c.message ? TextList{Text(c.message)} : TextList{});
    EXPECT_EQ(outcome.result, c.message ? 0 : 1);
    // The field is expected to show the name without its surrounding blanks. Only "  Cz " has any;
    // the other texts must come back unchanged, also after a refusal.
    EXPECT_STREQ(shown, CString(c.typed).Trim(' '));
  }
  ASSERT_EQ(montage.GetNumElectrodes(), 6u);
  EXPECT_STREQ(montage.GetElectrodeName(4), "G5");
  EXPECT_STREQ(montage.GetElectrodeName(5), "Cz");
}

// A new name alone brings question 60022, a change of layout brings 60056, and both together bring
// only 60056, so the user is asked once. A name that differs only in case asks nothing. No leaves
// the dialog open with the montage untouched; Yes lets it close.
TEST_F(EditElectrode, ChangesOfAnExistingGroupAreAskedFor) {
  struct Case {
    const char* what;
    Script change;
    UINT question;  // 0: none
  } cases[] = {
      {"nothing", [](uitest::DialogDriver&) {}, 0},
      {"the name", [](uitest::DialogDriver& d) { d.SetText(IDC_ELEC_GROUP_NAME, "K"); }, 60022},
      {"the name's case", [](uitest::DialogDriver& d) { d.SetText(IDC_ELEC_GROUP_NAME, "g"); }, 0},
      {"the origin", [](uitest::DialogDriver& d) { d.Click(IDC_ELEC_BOTTOMRIGHT); }, 60056},
      {"the sequence", [](uitest::DialogDriver& d) { d.Click(IDC_ELEC_COLUMNWISE); }, 60056},
      {"the rows", [](uitest::DialogDriver& d) { d.Select(IDC_ELEC_ROWS, 2); }, 60056},
      {"the columns", [](uitest::DialogDriver& d) { d.Select(IDC_ELEC_COLUMNS, 3); }, 60056},
      {"the type", [](uitest::DialogDriver& d) { d.Select(IDC_ELEC_TYPE, CElecGroup::kStrip); }, 60056},
      {"the name and a contact",
       [](uitest::DialogDriver& d) {
         d.SetText(IDC_ELEC_GROUP_NAME, "K");
         const CRect area = DrawingArea(d);
         // The centre of the top left contact, 16 to the right and 17 below the corner of the
         // drawing area, the same place ContactDrawing expects. The click removes that contact
         // from the group.
         uitest::Click(d.Handle(), CPoint(area.left + 16, area.top + 17));
       },
       60056},
  };
  for (const Case& c : cases) {
    for (int answer : {IDNO, IDYES}) {
      // A case without a question has nothing to answer with No, so it runs once, under the Yes
      // pass, where the dialog is expected to close.
      if (!c.question && answer == IDNO) continue;
      SCOPED_TRACE(std::string(c.what) + (answer == IDYES ? ", Yes" : ", No"));
      CMontage montage;
      montage.AddElectrode("Fp1", CPolar3D(-1, 0, 0));
      AddGrid(montage, "[G]", CElecGroup::kGrid, 2, 2);
      CMontage before;
      // A full copy, compared with == after No, catches a change in an entry other than the edited
      // one too.
      before = montage;
      CEditElectrodeDialog dialog(1);
      CString name;
      const Outcome outcome = Run(dialog, montage, 1, 0, [&](uitest::DialogDriver& d) {
        EXPECT_FALSE(d.IsEnabled(IDC_ELEC_MODE_ELECTRODE));
        name = d.Text(IDC_ELEC_GROUP_NAME);
        c.change(d);
        if (c.question)
          Ok(d, {answer});
        else
          Ok(d, {});
      });
      // The entry is called "[G]" in the montage; the dialog shows the name without its brackets.
      EXPECT_STREQ(name, "G");
      EXPECT_EQ(outcome.boxes, c.question ? TextList{Text(c.question)} : TextList{});
      EXPECT_EQ(outcome.open, answer == IDNO);
      EXPECT_EQ(dialog.IsElectrode(), 0);
      if (answer == IDNO) {
        EXPECT_TRUE(montage == before);
      } else {
        EXPECT_NE(montage.GetElecGroupAt(1), nullptr);
      }
    }
  }

  // A new name that the model cannot carry keeps the dialog open with the old group.
  RefusingMontage refusing;
  refusing.AddElectrode("Fp1", CPolar3D(-1, 0, 0));
  AddGrid(refusing, "[G]", CElecGroup::kGrid, 2, 2);
  CEditElectrodeDialog dialog(1);
  const Outcome outcome = Run(dialog, refusing, 1, 0, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_ELEC_GROUP_NAME, "K");
    // Yes to the rename, then OK for the message that the model refused it. The order must match
    // the order of the boxes checked below.
    Ok(d, {IDYES, IDOK});
  });
  EXPECT_EQ(outcome.boxes, (TextList{Text(60022), Text(22267)}));
  EXPECT_TRUE(outcome.open);
  EXPECT_STREQ(refusing.GetElectrodeName(1), "[G]");
  EXPECT_EQ(Contacts(refusing.GetElecGroupAt(1)), (TextList{"G1", "G2", "G3", "G4"}));
}

// The first three blocks edit the same entry one after the other, so each starts from what the one
// before left: first 90 / 108, then theta 80, then the new name. The refusal at the end needs a
// montage of its own.
TEST_F(EditElectrode, ChangesOfAnExistingElectrode) {
  // Opened and confirmed unchanged: the angles as shown, in whole degrees; nothing asked.
  CMontage montage;
  // The fractions show the rounding: 90.4 appears as 90 and 107.6 as 108. OK stores what the
  // fields show, so merely confirming the dialog replaces the finer angles.
  montage.AddElectrode("Fp1", CPolar3D(1, 90.4, 107.6));
  montage.AddElectrode("Cz", CPolar3D(1, 0, 0));
  {
    CEditElectrodeDialog dialog(1);
    const Outcome outcome = Run(dialog, montage, 0, 0, [&](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsEnabled(IDC_ELEC_MODE_GROUP));
      EXPECT_STREQ(d.Text(IDC_ELEC_NAME), "Fp1");
      EXPECT_EQ(d.CheckState(IDC_ELEC_INCLUDE), BST_CHECKED);
      Ok(d, {});
    });
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(montage.GetElectrodePosition(0).theta, 90);
    EXPECT_EQ(montage.GetElectrodePosition(0).phi, 108);
  }
  // A new name answered with No: the old name stays, the position is taken and the dialog closes.
  {
    CEditElectrodeDialog dialog(1);
    const Outcome outcome = Run(dialog, montage, 0, 0, [&](uitest::DialogDriver& d) {
      d.SetText(IDC_ELEC_NAME, "Fp9");
      d.SetText(IDC_ELEC_THETA, "80");
      // No works differently here than for a group: it gives up only the new name, and the rest of
      // the entry is still stored.
      Ok(d, {IDNO});
    });
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.boxes, TextList{Text(22330)});
    EXPECT_STREQ(montage.GetElectrodeName(0), "Fp1");
    EXPECT_EQ(montage.GetElectrodePosition(0).theta, 80);
  }
  // Yes renames it.
  {
    CEditElectrodeDialog dialog(1);
    const Outcome outcome = Run(dialog, montage, 0, 0, [&](uitest::DialogDriver& d) {
      // Differs from the old name only in case. The entry must not be taken for a duplicate of
      // itself, and the new spelling must really be stored.
      d.SetText(IDC_ELEC_NAME, "fp1");
      Ok(d, {IDYES});
    });
    EXPECT_EQ(outcome.result, 1);
    EXPECT_STREQ(montage.GetElectrodeName(0), "fp1");
  }
  // A rename the model refuses keeps the dialog open and the montage as it was.
  RefusingMontage refusing;
  refusing.AddElectrode("Fp1", CPolar3D(1, 90, 108));
  CEditElectrodeDialog dialog(1);
  const Outcome outcome = Run(dialog, refusing, 0, 0, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_ELEC_NAME, "Fp9");
    d.SetText(IDC_ELEC_THETA, "80");
    Ok(d, {IDYES, IDOK});
  });
  EXPECT_EQ(outcome.boxes, (TextList{Text(22330), Text(22267)}));
  EXPECT_TRUE(outcome.open);
  EXPECT_STREQ(refusing.GetElectrodeName(0), "Fp1");
  // Theta was typed as 80 in the same dialog. It must remain 90, since a refused rename may not
  // leave the entry half changed.
  EXPECT_EQ(refusing.GetElectrodePosition(0).theta, 90);
}

TEST_F(EditElectrode, ContactClicks) {
  // Clicked away contacts come back when the rows change; a grid without contacts cannot be confirmed.
  CMontage montage;
  CEditElectrodeDialog dialog(0);
  const Outcome outcome = Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
    NewGroup(d, "G", CElecGroup::kGrid, 8, 8);
    std::vector<DrawnContact> contacts = Draw(dialog).contacts;
    // An ASSERT in a script leaves only the script. The dialog is then still open, gets cancelled
    // by the driver and is reported through Outcome.
    ASSERT_EQ(contacts.size(), 64u);
    uitest::Click(d.Handle(), contacts[0].centre);
    uitest::Click(d.Handle(), contacts[9].centre);
    contacts = Draw(dialog).contacts;
    // Light grey marks a place whose contact was clicked away, black one that is present. Removed
    // contacts are still drawn, so the count stays at 64 and the places can be clicked again.
    EXPECT_EQ(contacts[0].fill, RGB(192, 192, 192));
    EXPECT_EQ(contacts[9].fill, RGB(192, 192, 192));
    EXPECT_EQ(contacts[1].fill, RGB(0, 0, 0));
    // Entry 3 means 4 rows, which with 8 columns gives 32 contacts. They are black again, so a new
    // number of rows discards the earlier clicks.
    d.Select(IDC_ELEC_ROWS, 3);
    contacts = Draw(dialog).contacts;
    ASSERT_EQ(contacts.size(), 32u);
    for (const DrawnContact& c : contacts) EXPECT_EQ(c.fill, RGB(0, 0, 0));
    // A 1 x 1 grid whose contact is clicked away.
    d.Select(IDC_ELEC_ROWS, 0);
    d.Select(IDC_ELEC_COLUMNS, 0);
    contacts = Draw(dialog).contacts;
    ASSERT_EQ(contacts.size(), 1u);
    uitest::Click(d.Handle(), contacts[0].centre);
    // A group needs at least one contact. With the only one gone OK is disabled, and the second
    // click on the same place brings both back.
    EXPECT_FALSE(d.IsEnabled(IDOK));
    uitest::Click(d.Handle(), contacts[0].centre);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    // Clicks between the contacts change nothing.
    uitest::Click(d.Handle(), contacts[0].centre + CSize(8, 0));
    // A 2 x 2 grid without its top left contact: three contacts, numbered as placed.
    d.Select(IDC_ELEC_ROWS, 1);
    d.Select(IDC_ELEC_COLUMNS, 1);
    uitest::Click(d.Handle(), Draw(dialog).contacts[0].centre);
    Ok(d, {});
  });
  EXPECT_EQ(outcome.result, 1);
  // The numbers belong to the places and not to the contacts that are left: without G1 the others
  // remain G2 to G4 and don't move up.
  EXPECT_EQ(Contacts(montage.GetElecGroupAt(0)), (TextList{"G2", "G3", "G4"}));

  // Epidural lines draw nothing and take no clicks: all their contacts are kept.
  CMontage epidural;
  CEditElectrodeDialog second(0);
  const Outcome kept = Run(second, epidural, 0, 1, [&](uitest::DialogDriver& d) {
    NewGroup(d, "E", CElecGroup::kEpidural, 3, 1);
    EXPECT_FALSE(d.IsVisible(IDC_ELEC_CONTACTS));
    EXPECT_TRUE(Draw(second).contacts.empty());
    const CRect area = DrawingArea(d);
    // Sweeps the middle of the area in steps of 3 pixels, close enough that a contact drawn there
    // could hardly be missed. OK staying enabled and the three names below show that no click
    // removed one.
    for (int y = area.top + 2; y < area.bottom; y += 3) uitest::Click(d.Handle(), CPoint(area.CenterPoint().x, y));
    EXPECT_TRUE(d.IsEnabled(IDOK));
    Ok(d, {});
  });
  EXPECT_EQ(kept.result, 1);
  EXPECT_EQ(Contacts(epidural.GetElecGroupAt(0)), (TextList{"E1", "E2", "E3"}));
}

TEST_F(EditElectrode, ContactDrawing) {
  CMontage montage;
  CEditElectrodeDialog dialog(0);
  Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
    // The expected places are computed from the measured size of the area, so they hold for
    // whatever size the dialog gives it.
    const CRect area = DrawingArea(d);
    const int W = area.Width(), H = area.Height();
    // Layouts: contact centres.
    struct Layout {
      // The spacing is that of the largest layout, not of the chosen one: 8 places across or down
      // for grids, 12 for strips, 18 for lines, hence the divisors 7, 11 and 17. With a width of
      // 200 the step is (200 - 31) / 7 = 24, and five columns stand at 16, 40, 64, 88 and 112. A
      // single row or column is centred in the other direction.
      int type, rows, columns;
      std::vector<CPoint> centres;
    } layouts[] = {
        {CElecGroup::kGrid, 1, 1, {area.TopLeft() + CSize(W / 2, H / 2)}},
        {CElecGroup::kGrid,
         1,
         5,
         {CPoint(area.left + 16, area.top + H / 2), CPoint(area.left + 16 + (W - 31) / 7, area.top + H / 2),
          CPoint(area.left + 16 + 2 * ((W - 31) / 7), area.top + H / 2),
          CPoint(area.left + 16 + 3 * ((W - 31) / 7), area.top + H / 2),
          CPoint(area.left + 16 + 4 * ((W - 31) / 7), area.top + H / 2)}},
        {CElecGroup::kGrid,
         5,
         1,
         {CPoint(area.left + W / 2, area.top + 17), CPoint(area.left + W / 2, area.top + 17 + (H - 31) / 7),
          CPoint(area.left + W / 2, area.top + 17 + 2 * ((H - 31) / 7)),
          CPoint(area.left + W / 2, area.top + 17 + 3 * ((H - 31) / 7)),
          CPoint(area.left + W / 2, area.top + 17 + 4 * ((H - 31) / 7))}},
        {CElecGroup::kStrip,
         2,
         1,
         {CPoint(area.left + W / 2, area.top + 7), CPoint(area.left + W / 2, area.top + 7 + (H - 13) / 11)}},
        {CElecGroup::kLine,
         2,
         1,
         {CPoint(area.left + W / 2, area.top + 9), CPoint(area.left + W / 2, area.top + 9 + (H - 13) / 17)}},
    };
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::to_string(l.type) + ": " + std::to_string(l.rows) + " x " + std::to_string(l.columns));
      NewGroup(d, "G", l.type, l.rows, l.columns);
      const Drawing drawing = Draw(dialog);
      ASSERT_EQ(drawing.contacts.size(), l.centres.size());
      for (size_t i = 0; i < l.centres.size(); ++i) {
        // One pixel of tolerance, because the centre is taken from the bounding box of the
        // recorded polygon and halving it can round either way.
        EXPECT_LE(std::abs(drawing.contacts[i].centre.x - l.centres[i].x), 1) << i;
        EXPECT_LE(std::abs(drawing.contacts[i].centre.y - l.centres[i].y), 1) << i;
        EXPECT_EQ(drawing.contacts[i].fill, RGB(0, 0, 0));
        EXPECT_EQ(drawing.contacts[i].pen, RGB(0, 0, 0));
        EXPECT_EQ(drawing.contacts[i].penWidth, 3);
        // Depth contacts are flat.
        EXPECT_LE(drawing.contacts[i].size.cy, l.type == CElecGroup::kLine ? 5 : 11);
        EXPECT_GE(drawing.contacts[i].size.cy, l.type == CElecGroup::kLine ? 3 : 9);
      }
      // Strips, depth electrodes and single rows or columns show only the first number.
      ASSERT_EQ(drawing.numbers.size(), 1u);
      EXPECT_EQ(drawing.numbers[0].first, "( 1 )");
      // The origin of the text relative to the first contact: beside it, 25 to the left, for
      // strips and lines, and above it to the left for grids.
      if (l.type != CElecGroup::kGrid)
        EXPECT_EQ(drawing.numbers[0].second, l.centres[0] - CSize(25, 5));
      else
        EXPECT_EQ(drawing.numbers[0].second, l.centres[0] - CSize(15, 17));
    }

    // The corner numbers of a 4 x 8 grid by origin and sequence.
    struct Corners {
      // Worked out for 4 rows of 8. Counting row-wise from the top left, the top right is 8, the
      // bottom left 3 * 8 + 1 = 25 and the bottom right 32. Column-wise the bottom left is 4 and
      // the top right 7 * 4 + 1 = 29. The other origins mirror these numbers.
      int origin, sequence;
      TextList numbers;  // top left, top right, bottom left, bottom right
    } corners[] = {
        {1, 1, {"( 1 )", "( 8 )", "( 25 )", "( 32 )"}}, {1, 2, {"( 1 )", "( 29 )", "( 4 )", "( 32 )"}},
        {2, 1, {"( 8 )", "( 1 )", "( 32 )", "( 25 )"}}, {2, 2, {"( 29 )", "( 1 )", "( 32 )", "( 4 )"}},
        {3, 1, {"( 25 )", "( 32 )", "( 1 )", "( 8 )"}}, {3, 2, {"( 4 )", "( 32 )", "( 1 )", "( 29 )"}},
        {4, 1, {"( 32 )", "( 25 )", "( 8 )", "( 1 )"}}, {4, 2, {"( 32 )", "( 4 )", "( 29 )", "( 1 )"}},
    };
    NewGroup(d, "G", CElecGroup::kGrid, 4, 8);
    // Ordered so that origin 1 to 4 picks its button at origin - 1; the order has to stay that of
    // the origin values.
    const int origins[] = {IDC_ELEC_TOPLEFT, IDC_ELEC_TOPRIGHT, IDC_ELEC_BOTTOMLEFT, IDC_ELEC_BOTTOMRIGHT};
    for (const Corners& c : corners) {
      SCOPED_TRACE(std::to_string(c.origin) + "/" + std::to_string(c.sequence));
      d.Click(origins[c.origin - 1]);
      d.Click(c.sequence == 1 ? IDC_ELEC_ROWWISE : IDC_ELEC_COLUMNWISE);
      const Drawing drawing = Draw(dialog);
      TextList shown;
      for (const auto& n : drawing.numbers) shown.push_back(n.first);
      EXPECT_EQ(shown, c.numbers);
      ASSERT_EQ(drawing.numbers.size(), 4u);
      // One line along each row and each column.
      EXPECT_EQ(drawing.lines, 4 + 8);
      // The corners lie 7 columns and 3 rows from the first contact. The texts are placed outwards
      // from the grid, 17 above the top row and 5 below the bottom row, at the same offsets
      // whatever number they show.
      const int dx = (W - 31) / 7, dy = (H - 31) / 7;
      const CPoint first(area.left + 16, area.top + 17);
      EXPECT_EQ(drawing.numbers[0].second, first + CSize(-15, -17));
      EXPECT_EQ(drawing.numbers[1].second, first + CSize(7 * dx - 4, -17));
      EXPECT_EQ(drawing.numbers[2].second, first + CSize(-15, 3 * dy + 5));
      EXPECT_EQ(drawing.numbers[3].second, first + CSize(7 * dx - 4, 3 * dy + 5));
    }
    // Other types offer no sequence and no corner, and show top left and row-wise.
    d.Select(IDC_ELEC_TYPE, CElecGroup::kStrip);
    EXPECT_FALSE(d.IsEnabled(IDC_ELEC_COLUMNWISE));
    EXPECT_FALSE(d.IsEnabled(IDC_ELEC_COLUMNS));
    EXPECT_EQ(d.CheckState(IDC_ELEC_TOPLEFT), BST_CHECKED);
    // The last corner case left bottom right and column-wise selected, so these checks prove that
    // changing to a strip really resets both.
    EXPECT_EQ(d.CheckState(IDC_ELEC_BOTTOMRIGHT), BST_UNCHECKED);
    EXPECT_EQ(d.CheckState(IDC_ELEC_ROWWISE), BST_CHECKED);
    EXPECT_STREQ(d.Text(IDC_ELEC_ROWS_LABEL), "Elektroden:");
    EXPECT_EQ(d.Items(IDC_ELEC_ROWS).size(), 12u);
    d.Select(IDC_ELEC_TYPE, CElecGroup::kGrid);
    EXPECT_STREQ(d.Text(IDC_ELEC_ROWS_LABEL), "Reihen:");

    // Single-electrode mode shows the position picture in the picture frame; group controls hide.
    d.Click(IDC_ELEC_MODE_ELECTRODE);
    EXPECT_FALSE(d.IsVisible(IDC_ELEC_GROUP_NAME));
    EXPECT_TRUE(d.IsVisible(IDC_ELEC_NAME));
    // Ends the dialog from within the script. Otherwise it would count as left open.
    d.End(IDCANCEL);
  });
}

TEST_F(EditElectrode, PositionPictures) {
  for (UINT kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    CMontage montage;
    CArray<UINT, UINT> x, y;
    CArray<int, int> placed;
    x.Add(0);
    y.Add(0);
    placed.Add(0);
    // Kind 2 takes its places from arrays and needs the longer constructor, so the dialog is made
    // through a pointer. One element and index 0 are the smallest arrays it accepts.
    std::unique_ptr<CEditElectrodeDialog> dialog =
        kind == 2 ? std::make_unique<CEditElectrodeDialog>(kind, x, y, placed, 0) : std::make_unique<CEditElectrodeDialog>(kind);
    Run(*dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
      CRect frame;
      CWnd::FromHandle(::GetDlgItem(d.Handle(), IDC_ELEC_PICTURE))->GetWindowRect(&frame);
      CWnd::FromHandle(d.Handle())->ScreenToClient(&frame);
      std::vector<DrawRecord> blits;
      for (const DrawRecord& r : Painted(*dialog))
        if (r.kind == DrawRecord::Kind::Blt) blits.push_back(r);
      if (kind == 0) {
        EXPECT_TRUE(blits.empty());
      } else {
        ASSERT_EQ(blits.size(), 1u);
        // The picture starts at the top left of the frame and fills its width, but its height is
        // fixed by kind, 199 or 196, and doesn't follow the frame.
        EXPECT_EQ(CRect(blits[0].rect), CRect(frame.left, frame.top, frame.right, frame.top + (kind == 1 ? 199 : 196)));
      }
      d.End(IDCANCEL);
    });
  }
}

TEST_F(EditElectrode, LastChoicesAreKept) {
  const GermanNumbers german;
  // Without the file: a single electrode first; the group defaults.
  CMontage montage;
  {
    CEditElectrodeDialog dialog(0);
    Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.CheckState(IDC_ELEC_MODE_ELECTRODE), BST_CHECKED);
      EXPECT_TRUE(d.IsVisible(IDC_ELEC_NAME));
      EXPECT_FALSE(d.IsVisible(IDC_ELEC_GROUP_NAME));
      d.Click(IDC_ELEC_MODE_GROUP);
      EXPECT_EQ(d.Selection(IDC_ELEC_TYPE), 0);
      // Entry 7 is 8 rows, and likewise for the columns, so the defaults make the full 8 x 8 grid
      // with the 64 contacts counted below.
      EXPECT_EQ(d.Selection(IDC_ELEC_ROWS), 7);
      EXPECT_EQ(d.Selection(IDC_ELEC_COLUMNS), 7);
      EXPECT_STREQ(d.Text(IDC_ELEC_DISTANCE), "2.0");
      EXPECT_STREQ(d.Text(IDC_ELEC_SIZE), "1.0");
      EXPECT_EQ(d.CheckState(IDC_ELEC_TOPLEFT), BST_CHECKED);
      EXPECT_EQ(d.CheckState(IDC_ELEC_ROWWISE), BST_CHECKED);
      EXPECT_EQ(Draw(dialog).contacts.size(), 64u);
      // The group is made with the swatch's colour: red.
      d.SetText(IDC_ELEC_GROUP_NAME, "R");
      d.Select(IDC_ELEC_ROWS, 0);
      d.Select(IDC_ELEC_COLUMNS, 0);
      Ok(d, {});
    });
    ASSERT_NE(montage.GetElecGroupAt(0), nullptr);
    EXPECT_EQ(montage.GetElecGroupAt(0)->GetColor(), RGB(255, 0, 0));
  }
  // A group's OK keeps all of its settings, in the "C" notation; the next new entry starts from them.
  {
    CEditElectrodeDialog dialog(0);
    // Registered ahead, because the colour dialog opens inside the click on the colour button. It
    // must start from black with its custom colours unfolded.
    uitest::OnDialog(COLORDLGORD, [](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Asked().color, 0u);
      EXPECT_TRUE(d.Asked().flags & CC_FULLOPEN);
      d.AnswerColor(RGB(1, 2, 3));
    });
    const Outcome outcome = Run(dialog, montage, 1, 1, [&](uitest::DialogDriver& d) {
      NewGroup(d, "S", CElecGroup::kStrip, 5, 1);
      d.Click(IDC_ELEC_SET_COLOUR);
      d.SetText(IDC_ELEC_DISTANCE, "2.5");
      d.SetText(IDC_ELEC_SIZE, "1.5");
      Ok(d, {});
    });
    EXPECT_EQ(outcome.result, 1);
  }
  const CString text = ProfileText();
  // Red holds the whole colour and not just its red part: RGB(1, 2, 3) is 1 + 2 * 256 + 3 * 65536
  // = 197121. The line breaks belong to the search, so that "NumRow=5" cannot match a longer
  // number such as 50.
  const char* const kGroupLines[] = {"MeshType=1\n",       "NumRow=5\n",          "NumColumn=1\n",
                                     "InterContactDis=2.5\n", "ContactSize=1.5\n", "Red=197121\n",
                                     "NameSequence=1\n",   "OriginalPoint=1\n"};
  EXPECT_NE(text.Find("Major=1\n"), -1);
  EXPECT_NE(text.Find("Electrode=0\n"), -1);
  for (const char* line : kGroupLines) EXPECT_NE(text.Find(line), -1) << line << " in\n" << text.GetString();
  {
    CEditElectrodeDialog dialog(0);
    Run(dialog, montage, 2, 1, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.CheckState(IDC_ELEC_MODE_GROUP), BST_CHECKED);
      EXPECT_TRUE(d.IsVisible(IDC_ELEC_GROUP_NAME));
      EXPECT_EQ(d.Selection(IDC_ELEC_TYPE), CElecGroup::kStrip);
      EXPECT_EQ(d.Selection(IDC_ELEC_ROWS), 4);
      EXPECT_STREQ(d.Text(IDC_ELEC_DISTANCE), "2.5");
      EXPECT_STREQ(d.Text(IDC_ELEC_SIZE), "1.5");
      // The name is the one thing not carried over; the type, rows and sizes are those of the
      // strip confirmed before.
      EXPECT_STREQ(d.Text(IDC_ELEC_GROUP_NAME), "");
      // A single electrode's OK writes only that it was one.
      d.Click(IDC_ELEC_MODE_ELECTRODE);
      d.SetText(IDC_ELEC_NAME, "E");
      Ok(d, {});
    });
    const CString after = ProfileText();
    EXPECT_NE(after.Find("Electrode=1\n"), -1);
    // The old value must be replaced, not joined by a second line. The group's lines are then
    // looked for again, to show that they survive a single electrode's OK.
    EXPECT_EQ(after.Find("Electrode=0\n"), -1);
    for (const char* line : kGroupLines) EXPECT_NE(after.Find(line), -1) << line;
  }
  // A file of another major version is replaced by one of version 1.0.
  {
    CFileProfile profile;
    ASSERT_TRUE(profile.Open(electrodesdef::ProfilePath(), 0));
    profile.Write("Version", "Major", 2);
    // Chosen to differ from the default. If the dialog read this file in spite of its version, it
    // would open in group mode.
    profile.Write("General", "Electrode", 0);
    ASSERT_TRUE(profile.Close());
    CEditElectrodeDialog dialog(0);
    Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.CheckState(IDC_ELEC_MODE_ELECTRODE), BST_CHECKED);
      d.End(IDCANCEL);
    });
    const CString replaced = ProfileText();
    EXPECT_NE(replaced.Find("Major=1\n"), -1);
    // Also covers the section name "[GroupElectrode]", so nothing of the old content is left. The
    // dialog was cancelled, so the file is replaced when the dialog opens and not by OK.
    EXPECT_EQ(replaced.Find("Electrode"), -1);
  }
}

// Works on a profile in memory, so it needs neither the fixture nor the user's file. The limits
// depend on the type: 18 rows are valid for type 2, but 13 are too many for type 1 and fall back
// to 8. Types 1 and 2 have one column whatever the text says. 16777215 is the largest colour, and
// one more counts as absent, as do nan and inf.
TEST(ElectrodesDef, ValuesOutsideTheirRangesCountAsAbsent) {
  struct Case {
    const char* text;
    electrodesdef::GroupSettings expected;
  } cases[] = {
      {"", {}},
      {"[GroupElectrode]\nMeshType=2\nNumRow=18\nNumColumn=8\nInterContactDis=20\nContactSize=10\nRed=16777215\n"
       "NameSequence=2\nOriginalPoint=4\n",
       {2, 18, 1, 20.0, 10.0, 0xFFFFFF, 2, 4}},
      {"[GroupElectrode]\nMeshType=4\nNumRow=9\nNumColumn=0\nInterContactDis=0.5\nContactSize=11\nRed=16777216\n"
       "NameSequence=3\nOriginalPoint=0\n",
       {}},
      {"[GroupElectrode]\nMeshType=-1\nNumRow=-3\nNumColumn=9\nInterContactDis=nan\nContactSize=inf\n", {}},
      {"[GroupElectrode]\nMeshType=1\nNumRow=13\n", {1, 8, 1, 2.0, 1.0, 255, 1, 1}},
      {"[GroupElectrode]\nMeshType=2\n", {2, 8, 1, 2.0, 1.0, 255, 1, 1}},
      {"[GroupElectrode]\nMeshType=0\nNumRow=3\nNumColumn=5\nInterContactDis=2,5\n", {0, 3, 5, 2.0, 1.0, 255, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CProfile profile(4096);
    profile.SetContents(c.text);
    // Starts with the defaults; reading replaces only what it finds valid, so the empty text must
    // leave them as they are.
    electrodesdef::GroupSettings read;
    electrodesdef::ReadGroupSettings(profile, read);
    EXPECT_EQ(read.type, c.expected.type);
    EXPECT_EQ(read.rows, c.expected.rows);
    EXPECT_EQ(read.columns, c.expected.columns);
    EXPECT_EQ(read.distance, c.expected.distance);
    EXPECT_EQ(read.size, c.expected.size);
    EXPECT_EQ(read.colour, c.expected.colour);
    EXPECT_EQ(read.sequence, c.expected.sequence);
    EXPECT_EQ(read.origin, c.expected.origin);
  }
}

ULONG_PTR g_helpContext = 0;
int g_helpRequests = 0;
// Stands in for the help viewer and notes the context it was asked for. The count is needed beside
// it, because a request that never came would leave the previous context in place and look right.
BOOL RecordHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_helpContext = context;
  ++g_helpRequests;
  return TRUE;
}

TEST_F(EditElectrode, HelpFollowsTheMode) {
  // The map lies beside the program under a fixed name, so other tests could use the same file.
  // The lock is held until the end of the test, past the removal of the file.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  // Keeps the path up to and including the last slash. Without a slash find_last_of returns npos,
  // adding 1 wraps to 0, and the name alone remains, relative to the current directory.
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The stream is a temporary, closed at the end of this statement, so the map is complete on disk
  // before the dialog looks for it.
  std::ofstream(map) << "x HS_ARCHIVIST_IDD_EDITELECTRODE 41\n"
                        "x HS_ARCHIVIST_IDD_EDITELECTRODE_GROUP 42\n";
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  CMontage montage;
  CEditElectrodeDialog dialog(0);
  std::vector<ULONG_PTR> contexts;
  Run(dialog, montage, 0, 1, [&](uitest::DialogDriver& d) {
    for (int group : {0, 1}) {
      d.Click(group ? IDC_ELEC_MODE_GROUP : IDC_ELEC_MODE_ELECTRODE);
      g_helpRequests = 0;
      d.Click(IDC_ELEC_HELP);
      contexts.push_back(g_helpContext);
      uitest::TypeKey(d.Handle(), VK_F1);
      contexts.push_back(g_helpContext);
      // One request from the button and one from F1. Together with the reset above it shows that
      // both really arrived in this mode, and the four contexts are then compared at the end.
      EXPECT_EQ(g_helpRequests, 2);
    }
    d.End(IDCANCEL);
  });
  // The handler and the file are put back before the result is compared, so a wrong context leaves
  // nothing behind for other tests.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{41, 41, 42, 42}));
}

}  // namespace
