// The staff editor and the staff selection dialog, driven as the user would: what may be confirmed when,
// unique staff ids, referred members, reactivation of an inactive namesake, read-only showing, the edit
// lock of another workstation, choosing and adding members, and the keyboard layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "archivist/staff/editstaffdlg.h"
#include "archivist/staff/selectstaffdlg.h"
#include "commons/windowhelpers.h"
#include "stafftest.h"

namespace {

using stafftest::kAdler;
using stafftest::kBerg;
using stafftest::kZeh;
using stafftest::Strings;
using namespace staffdlg;

// The order is shared with the arrays of shown texts. ExpectFields compares entry i of both, so a
// field moved here has to move in kBergShown and in quoteShown as well.
constexpr int kFieldIds[] = {kStaffId, kLastName, kFirstName, kProfession, kInstitute,
                             kPhone1,  kPhone2,   kFax,       kNetworkId,  kComment};
// What the ten fields of Anna Berg show.
const char* const kBergShown[] = {"A1",     "Berg",   "Anna",   "Neurologin", "Klinik Nord",
                                  "0711 1", "0711 2", "0711 3", "aberg",      "Leitung EEG"};

// Compared byte for byte with the text of the box, so the umlaut is written as its single byte. A
// hex escape takes in all hex digits that follow; the 't' ends it here, but an umlaut before a
// letter from a to f would need the literal split.
constexpr char kDuplicateText[] =
    "Diese Personal-ID existiert bereits in der Datenbank !\nJeder Mitarbeiter ben\xF6tigt eine eindeutige ID.";
constexpr char kReactivateText[] =
    "In inaktiver Mitarbeiter mit dem gleichen Namen besteht bereits in der Datenbank.\n\nWollen Sie den "
    "Mitarbeiter aktivieren, anstatt einen neuen Eintrag zu erstellen?";
constexpr char kNotFoundText[] = "Der gew\xE4hlte Mitarbeiter ist nicht in der Datenbank eingetragen !";


// A null `shown` stands for a dialog without a member: each field must then be empty. The checks
// do not stop the loop, and the control id in the message tells which field differed.
void ExpectFields(uitest::DialogDriver& d, const char* const* shown) {
  for (size_t i = 0; i < kFieldCount; ++i) EXPECT_STREQ(d.Text(kFieldIds[i]), shown ? shown[i] : "") << kFieldIds[i];
}

// The dialog sits with its top at `top` and the keyboard (the dialog's own) centred at the bottom of the
// 1280 x 1024 screen; background, buttons and labels in the keyboard layout's colours.
void ExpectKeyboardLayout(uitest::DialogDriver& d, HWND keyboard, int top, const std::vector<int>& buttons,
                          const std::vector<int>& labels) {
  CWnd* dialog = CWnd::FromHandle(d.Handle());
  CRect place;
  dialog->GetWindowRect(&place);
  EXPECT_EQ(place.top, top);
  // An ASSERT in a helper leaves just this helper. The calling script goes on and still clicks its
  // button, so the modal dialog ends even when the keyboard is missing.
  ASSERT_TRUE(keyboard);
  CRect keys;
  CWnd::FromHandle(keyboard)->GetWindowRect(&keys);
  EXPECT_TRUE(CWnd::FromHandle(keyboard)->IsWindowVisible());
  EXPECT_EQ(keys.bottom, 1024);
  // For a centred window left + right equals the screen width. An odd width cannot be centred
  // exactly: 1001 pixels from 139 to 1140 add up to 1279, hence the tolerance of 1.
  EXPECT_LE(std::abs(keys.left + keys.right - 1280), 1) << keys.left << " " << keys.right;

  // Painting is driven by messages, so the pending ones have to run before the picture is taken.
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
  ASSERT_GT(picture.width, 0);
  EXPECT_EQ(picture.At(1, 1), RGB(137, 199, 255));
  // Counts the pixels of exactly this colour inside the control's rectangle, which is read in the
  // coordinates of the grabbed picture.
  auto count = [&](int id, COLORREF colour) {
    const CRect rect = commons::PlaceOf(*dialog, *dialog->GetDlgItem(id));
    int found = 0;
    // Clipped to the picture, so a control that reaches beyond the window does not read outside
    // it. The LONG is spelled out because 0 is an int and the rectangle's sides are LONG, from
    // which std::max could not deduce one type.
    for (int y = std::max<LONG>(0, rect.top); y < std::min<LONG>(rect.bottom, picture.height); ++y)
      for (int x = std::max<LONG>(0, rect.left); x < std::min<LONG>(rect.right, picture.width); ++x)
        found += picture.At(x, y) == colour;
    return found;
  };
  // The shaded face is 0.9 of the button colour RGB(20, 138, 245) inside its rounded band.
  for (int id : buttons) {
    // 0.9 * 138 = 124.2 and 0.9 * 245 = 220.5, both cut to whole numbers. The match is exact, so a
    // change from cutting to rounding would already give 221 and a count of 0.
    EXPECT_GT(count(id, RGB(18, 124, 220)), 0) << id;
    EXPECT_GT(count(id, RGB(255, 255, 255)), 0) << id;
  }
  // One pixel in the pure text colour is enough, which keeps the check independent of the shapes
  // of the letters.
  for (int id : labels) EXPECT_GT(count(id, RGB(0, 82, 155)), 0) << id;
}

// Adds nothing to the fixture. A parameterised suite goes by its class, so the editor's tests need
// a type of their own to be instantiated at the end of the file.
class StaffEditor : public stafftest::StaffTest {};

// The script is registered first because AddNew runs the dialog modally: the checks in the lambda
// happen inside AddNew, those behind it see what was stored.
TEST_P(StaffEditor, NewMemberNeedsStaffIdAndLastName) {
  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Personaldaten");
    // Each step: the staff id or last name typed; whether the other fields and OK are enabled then.
    const struct {
      int id;
      const char* text;
      bool fields, ok;
    } steps[] = {{kStaffId, "", false, false},   {kStaffId, "   ", false, false}, {kStaffId, " A7", true, false},
                 {kLastName, "Meier", true, true}, {kStaffId, "", false, false},    {kStaffId, "A7", true, true},
                 {kLastName, "", true, false},     {kLastName, "Meier", true, true}};
    // The steps build on one another, as a text stays in its field until it is replaced. "Meier"
    // survives the emptied staff id, so typing "A7" again enables OK at once. Blanks alone count
    // as no id.
    for (const auto& step : steps) {
      SCOPED_TRACE(testing::Message() << step.id << " '" << step.text << "'");
      d.SetText(step.id, step.text);
      // The staff id stays open at each step; were it disabled together with the others, an
      // emptied id could not be typed again.
      EXPECT_TRUE(d.IsEnabled(kStaffId));
      for (int id : kFieldIds) {
        if (id != kStaffId) {
          EXPECT_EQ(d.IsEnabled(id), step.fields) << id;
        }
      }
      EXPECT_EQ(d.IsEnabled(IDOK), step.ok);
    }
    d.SetText(kFirstName, "Udo");
    d.SetText(kComment, "Leitung Schlaflabor");
    d.Click(IDOK);
  });
  CDlgEditStaff editor(&m_db);
  EXPECT_EQ(editor.AddNew(), 1);
  const CString id = editor.GetEditStaff()->GetDbObjId();
  ASSERT_FALSE(id.IsEmpty());
  EXPECT_STREQ(IdOfStaffId("A7"), id);
  EXPECT_STREQ(Stored("StaffInfo", "Status", id), "Active");
  EXPECT_STREQ(Stored("StaffInfo", "LastName", id), "Meier");
  EXPECT_STREQ(Stored("StaffInfo", "FirstName", id), "Udo");
  EXPECT_STREQ(Stored("StaffInfo", "Comment", id), "Leitung Schlaflabor");
  // Three members come from SetUp, the inactive one included, and one from this dialog.
  EXPECT_EQ(Rows("StaffInfo"), 4);

  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    d.SetText(kStaffId, "A8");
    d.SetText(kLastName, "Kurz");
    d.Click(IDCANCEL);
  });
  CDlgEditStaff cancelled(&m_db);
  EXPECT_EQ(cancelled.AddNew(), 0);
  // Still four: A7 from the first dialog is there, the cancelled A8 is not.
  EXPECT_EQ(Rows("StaffInfo"), 4);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(StaffEditor, StaffIdMustBeUnique) {
  // Adding: a taken id is refused and the dialog stays open; blanks around it do not hide it.
  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    d.SetText(kStaffId, " A1 ");
    d.SetText(kLastName, "Neu");
    // The answer has to be waiting before the click, since the click returns only after the box
    // has been closed.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    // Taking the texts also empties the record, so the check for no boxes after the next edit does
    // not see this one.
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kDuplicateText});
    // The same dialog goes on with the last name still in place, so a free id is enough for OK to
    // succeed.
    d.SetText(kStaffId, "N1");
    d.Click(IDOK);
  });
  CDlgEditStaff adding(&m_db);
  EXPECT_EQ(adding.AddNew(), 1);
  EXPECT_STREQ(IdOfStaffId("N1"), adding.GetEditStaff()->GetDbObjId());

  // Editing: a kept id is not looked up (the member itself would be found); another member's id is refused.
  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    ExpectFields(d, kBergShown);
    d.SetText(kLastName, "Berg-Ost");
    d.Click(IDOK);
  });
  CDlgEditStaff keeping(&m_db);
  EXPECT_EQ(keeping.Edit(kBerg.id), 1);
  EXPECT_STREQ(Stored("StaffInfo", "LastName", kBerg.id), "Berg-Ost");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    d.SetText(kStaffId, kAdler.staffId);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kDuplicateText});
    d.Click(IDCANCEL);
  });
  CDlgEditStaff taking(&m_db);
  EXPECT_EQ(taking.Edit(kBerg.id), 0);
  EXPECT_STREQ(Stored("StaffInfo", "StaffId", kBerg.id), "A1");
}

TEST_P(StaffEditor, ReferredMemberKeepsItsStaffId) {
  // Each statement has one placeholder, filled with Anna Berg's object id; the new row's own id is
  // a literal.
  const struct {
    const char* what;
    const char* reference;
  } cases[] = {
      {"nobody refers to it", nullptr},
      {"a patient's doctor", "INSERT INTO PatientInfo (DbObjId, PatientId1, DbDoctor1Id) VALUES ('P1', 'X1', ?)"},
      {"a recording's physician", "INSERT INTO FileInfo (DbObjId, DbPhysicianId) VALUES ('F1', ?)"},
      {"a recording's technician", "INSERT INTO FileInfo (DbObjId, DbTechnicianId) VALUES ('F2', ?)"},
      {"a report's author", "INSERT INTO FileReport (DbObjId, DbAuthorId) VALUES ('R1', ?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows of the case before must go. The doctor reference of the second case would otherwise
    // keep the staff id disabled in the later cases, and these would pass without testing their
    // own column.
    for (const char* table : {"PatientInfo", "FileInfo", "FileReport"})
      m_db.Execute((CString("DELETE FROM ") + table).GetString());
    // A reference to another member does not count.
    m_db.Execute("INSERT INTO FileReport (DbObjId, DbAuthorId) VALUES ('R0', ?)", 0, {Ado::Value(kAdler.id)});
    // The first case inserts nothing, which leaves Carl Adler's report R0 as the sole reference,
    // and the id has to stay editable.
    if (c.reference) m_db.Execute(c.reference, 0, {Ado::Value(kBerg.id)});
    uitest::OnDialog(IDD_EDITSTAFF, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.IsEnabled(kStaffId), c.reference == nullptr);
      EXPECT_TRUE(d.IsEnabled(kLastName));
      EXPECT_TRUE(d.IsEnabled(IDOK));
      // The case's name is a value that differs from round to round, so finding it in the table
      // proves that this very edit was saved, also with the staff id disabled.
      d.SetText(kProfession, c.what);
      d.Click(IDOK);
    });
    CDlgEditStaff editor(&m_db);
    EXPECT_EQ(editor.Edit(kBerg.id), 1);
    EXPECT_STREQ(Stored("StaffInfo", "Profession", kBerg.id), c.what);
  }
}

TEST_P(StaffEditor, InactiveNamesakeMayBeReactivated) {
  const struct {
    const char* what;
    const char* firstName;
    int answer;  // 0: no question
    bool reactivated;
  } cases[] = {{"reactivate", "Dora", IDYES, true},
               {"new member beside the inactive one", "Dora", IDNO, false},
               {"another first name", "Doris", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the table back to the three members of SetUp. This relies on a reactivated member
    // keeping its own staff id C3: if Dora Zeh took over the typed Z9, the delete would remove her
    // and the second case would find no namesake.
    m_db.Execute("DELETE FROM StaffInfo WHERE StaffId = 'Z9'");
    m_db.Execute("UPDATE StaffInfo SET Status = 'Inactive' WHERE DbObjId = 'S3'");
    uitest::OnDialog(IDD_EDITSTAFF, [&](uitest::DialogDriver& d) {
      d.SetText(kStaffId, "Z9");
      d.SetText(kLastName, "Zeh");
      d.SetText(kFirstName, c.firstName);
      d.Click(IDOK);
    });
    // Queued just where a question is expected, and before AddNew, in which both the dialog and
    // the question run.
    if (c.answer) uitest::AnswerMessageBox(c.answer);
    CDlgEditStaff editor(&m_db);
    EXPECT_EQ(editor.AddNew(), 1);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.answer ? std::vector<std::string>{kReactivateText} : std::vector<std::string>{});
    // Reactivating reuses the existing row, so the count stays at three; a new member makes it
    // four, with Dora Zeh still inactive beside it.
    EXPECT_EQ(Rows("StaffInfo"), c.reactivated ? 3 : 4);
    EXPECT_STREQ(Stored("StaffInfo", "Status", kZeh.id), c.reactivated ? "Active" : "Inactive");
    // After a reactivation the editor hands out the old member's object id, not one of a new row.
    // The CString around kZeh.id gives both branches of the conditional the same type.
    EXPECT_STREQ(editor.GetEditStaff()->GetDbObjId(), c.reactivated ? CString(kZeh.id) : IdOfStaffId("Z9"));
  }
}

TEST_P(StaffEditor, ShowIsReadOnly) {
  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Personaldaten (Schreibgesch\xFCtzt)");
    ExpectFields(d, kBergShown);
    for (int id : kFieldIds) EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.Click(IDCANCEL);
  });
  CDlgEditStaff shown(&m_db);
  shown.Show(kBerg.id);
  // A member that is not there is not shown.
  CDlgEditStaff missing(&m_db);
  // No script is registered for this call. A dialog that opened all the same would be found by the
  // check for unexpected dialogs in TearDown.
  missing.Show("S9");
}

TEST_P(StaffEditor, MemberLockedElsewhereIsNotEdited) {
  RefusedLocksAtOnce();
  // Another workstation edits Anna Berg.
  CKorvantaDatabase other;
  // A second database object has a connection of its own, so its lock meets the editor as that of
  // a different user would.
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CStaffSet held(&other);
  // The filter narrows the set to one row, which makes Anna Berg the current row that LockEdit
  // works on.
  held.SetFilter("[DbObjId] = ?", {Ado::Value(kBerg.id)});
  ASSERT_EQ(held.OpenSet(), 1);
  ASSERT_EQ(held.LockEdit(0), 1);
  uitest::AnswerMessageBox(IDOK);
  CDlgEditStaff editor(&m_db);
  // There is no dialog script here either: the edit has to end with the message box, before the
  // editor opens.
  EXPECT_EQ(editor.Edit(kBerg.id), 0);
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  // rfind with position 0 matches at the very beginning or not at all. What follows these words is
  // left open and printed on failure.
  EXPECT_EQ(texts[0].rfind("Fehler bei der Bearbeitunssperre", 0), 0u) << texts[0];

  // Released, it can be edited, and the edit gives its lock back.
  held.UnlockEdit();
  uitest::OnDialog(IDD_EDITSTAFF, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  CDlgEditStaff again(&m_db);
  EXPECT_EQ(again.Edit(kBerg.id), 1);
  // Locking again from the other connection succeeds only if Edit released its own lock on the way
  // out.
  EXPECT_EQ(held.LockEdit(0), 1);
  held.UnlockEdit();
  held.Close();
}

// Derives from the dialog merely to reach its keyboard member; the constructors are taken over
// unchanged.
class KeyboardEditor : public CDlgEditStaff {
 public:
  using CDlgEditStaff::CDlgEditStaff;
  // GetSafeHwnd gives null for a window that was not created, which ExpectKeyboardLayout then
  // reports.
  HWND Keyboard() const { return m_keyboard.GetSafeHwnd(); }
};

TEST_P(StaffEditor, KeyboardLayout) {
  // Has to come before the dialog is laid out, as the expected places are computed for this
  // screen. TearDown resets the metrics for the tests that follow.
  platform::ui::SetScreen(1280, 1024, 96);
  KeyboardEditor editor(&m_db, nullptr, 1);
  uitest::OnDialog(IDD_EDITSTAFF_KEYBOARD, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Personaldaten");
    // The keyboard's handle is asked for inside the script, while the dialog is open and its
    // windows exist.
    ExpectKeyboardLayout(d, editor.Keyboard(), 10, {IDCANCEL, kHelp}, {4015, 4016, 4024});
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(editor.AddNew(), 0);
}

class StaffSelection : public stafftest::StaffTest {};

TEST_P(StaffSelection, ShowLooksAtOneMember) {
  // The double quote in the object id shows that the lookup copes with a character that could end
  // a quoted text in a filter.
  AddMember({"S\"5", "Q5", "Quote", "Qu", "Active"});
  const char* const quoteShown[] = {"Q5", "Quote", "Qu", "", "", "", "", "", "", ""};
  const struct {
    const char* id;
    int button;
    // 1 takes both a member that was found and OK. Cancel gives 0, and so does OK on an unknown or
    // empty id, for which the dialog opens with empty fields.
    int result;
    const char* const* shown;
  } cases[] = {{kBerg.id, IDOK, 1, kBergShown},
               {kBerg.id, IDCANCEL, 0, kBergShown},
               {"S\"5", IDOK, 1, quoteShown},
               {"S9", IDOK, 0, nullptr},
               {"", IDOK, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.button);
    uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& d) {
      EXPECT_STREQ(d.Caption(), "Mitarbeiter ausw\xE4hlen");
      EXPECT_FALSE(d.IsEnabled(IDC_SELECTSTAFF_LIST));
      EXPECT_TRUE(d.Items(IDC_SELECTSTAFF_LIST).empty());
      EXPECT_FALSE(d.IsEnabled(IDC_SELECTSTAFF_ADD));
      ExpectFields(d, c.shown);
      d.Click(c.button);
    });
    CDlgSelectStaff dialog;
    EXPECT_EQ(dialog.Show(c.id, &m_db), c.result);
  }
  // Unknown ids pass without a message here, unlike a listed member that has vanished in
  // ChoosingAMember.
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(StaffSelection, ChoosingAMember) {
  // No member given: nothing selected, nothing shown; OK hands the empty id back as no change.
  uitest::OnDialog(IDD_SELECTSTAFF, [](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.IsEnabled(IDC_SELECTSTAFF_LIST));
    EXPECT_FALSE(d.IsEnabled(IDC_SELECTSTAFF_ADD)) << "no right to create staff";
    EXPECT_EQ(Strings(d.Items(IDC_SELECTSTAFF_LIST)), (std::vector<std::string>{"Carl Adler", "Anna Berg"}));
    EXPECT_EQ(d.Selection(IDC_SELECTSTAFF_LIST), -1);
    ExpectFields(d, nullptr);
    d.Click(IDOK);
  });
  CString id;
  CDlgSelectStaff first;
  EXPECT_EQ(first.ShowAndSelect(id, &m_db), 0);
  EXPECT_STREQ(id, "");

  // Each case: the button that ends the dialog after Carl Adler was picked instead of Anna Berg.
  for (int button : {IDOK, IDCANCEL}) {
    uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Selection(IDC_SELECTSTAFF_LIST), 1);
      ExpectFields(d, kBergShown);
      d.Select(IDC_SELECTSTAFF_LIST, 0);
      EXPECT_STREQ(d.Text(kStaffId), kAdler.staffId);
      EXPECT_STREQ(d.Text(kLastName), kAdler.lastName);
      d.Click(button);
    });
    id = kBerg.id;
    CDlgSelectStaff dialog;
    EXPECT_EQ(dialog.ShowAndSelect(id, &m_db), button == IDOK ? 1 : 0);
    // The id is both input and output, and it is written on OK alone; after Cancel the caller
    // still holds the member it passed in.
    EXPECT_STREQ(id, button == IDOK ? kAdler.id : kBerg.id);
  }

  // A member that went from the catalogue after the list was read: 23179, empty fields, still a change.
  uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& d) {
    // Deleted from within the script, when the list is already filled: the line can still be
    // picked although its row is gone.
    m_db.Execute("DELETE FROM StaffInfo WHERE DbObjId = ?", 0, {Ado::Value(kAdler.id)});
    uitest::AnswerMessageBox(IDOK);
    d.Select(IDC_SELECTSTAFF_LIST, 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kNotFoundText});
    ExpectFields(d, nullptr);
    d.Click(IDOK);
  });
  id = kBerg.id;
  CDlgSelectStaff gone;
  // The result says that the id differs from the one passed in, not that the member exists.
  EXPECT_EQ(gone.ShowAndSelect(id, &m_db), 1);
  EXPECT_STREQ(id, kAdler.id);
}

TEST_P(StaffSelection, AddingSelectsTheNewMember) {
  CKorvantaDatabase& rights = WithRights(0);
  // WithRights returns a reference, so a failure recorded inside it would not end this test by
  // itself.
  ASSERT_FALSE(HasFailure());
  const struct {
    const char* what;
    const char* staffId;
    const char* firstName;
    const char* lastName;
    int answer;
    const char* listed;
  } cases[] = {{"a new member", "N7", "Nina", "Neu", 0, "Nina Neu"},
               {"a reactivated member", "Z9", "Dora", "Zeh", IDYES, "Dora Zeh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& d) {
      EXPECT_TRUE(d.IsEnabled(IDC_SELECTSTAFF_ADD));
      // Opens the editor on top of this dialog and returns when that is closed. The editor's
      // script is therefore registered before ShowAndSelect, although it stands further down.
      d.Click(IDC_SELECTSTAFF_ADD);
      const int selected = d.Selection(IDC_SELECTSTAFF_LIST);
      const std::vector<CString> items = d.Items(IDC_SELECTSTAFF_LIST);
      // Without a selection the index would be -1 and the access to the items below out of bounds.
      ASSERT_GE(selected, 0);
      EXPECT_STREQ(items[selected], c.listed);
      EXPECT_STREQ(d.Text(kLastName), c.lastName);
      d.Click(IDOK);
    });
    uitest::OnDialog(IDD_EDITSTAFF, [&](uitest::DialogDriver& d) {
      d.SetText(kStaffId, c.staffId);
      d.SetText(kLastName, c.lastName);
      d.SetText(kFirstName, c.firstName);
      d.Click(IDOK);
    });
    if (c.answer) uitest::AnswerMessageBox(c.answer);
    // Starting from another member makes the result 1 stand for a change brought about by the
    // adding alone.
    CString id = kAdler.id;
    CDlgSelectStaff dialog;
    EXPECT_EQ(dialog.ShowAndSelect(id, &rights), 1);
    EXPECT_STREQ(id, c.answer ? CString(kZeh.id) : IdOfStaffId("N7"));
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.answer ? std::vector<std::string>{kReactivateText} : std::vector<std::string>{});
  }
}

TEST_P(StaffSelection, AddingNeedsTheRightToCreateStaff) {
  // The counterpart to the test above, where WithRights(0) leaves the add button enabled. Choosing
  // from the list needs no such right.
  CKorvantaDatabase& rights = WithRights(1);
  ASSERT_FALSE(HasFailure());
  uitest::OnDialog(IDD_SELECTSTAFF, [](uitest::DialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_SELECTSTAFF_ADD));
    EXPECT_TRUE(d.IsEnabled(IDC_SELECTSTAFF_LIST));
    d.Click(IDCANCEL);
  });
  CString id = kAdler.id;
  CDlgSelectStaff dialog;
  EXPECT_EQ(dialog.ShowAndSelect(id, &rights), 0);
}

class KeyboardSelection : public CDlgSelectStaff {
 public:
  using CDlgSelectStaff::CDlgSelectStaff;
  HWND Keyboard() const { return m_keyboard.GetSafeHwnd(); }
};

TEST_P(StaffSelection, KeyboardLayout) {
  platform::ui::SetScreen(1280, 1024, 96);
  // The choice of the keyboard layout comes first here and the parent second, the other way round
  // than in the editor's constructor.
  KeyboardSelection dialog(1, nullptr);
  uitest::OnDialog(IDD_SELECTSTAFF_KEYBOARD, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Mitarbeiter ausw\xE4hlen");
    ExpectFields(d, kBergShown);
    ExpectKeyboardLayout(d, dialog.Keyboard(), 100, {IDCANCEL, kHelp}, {4015, 4016, 4025});
    d.Click(IDOK);
  });
  CString id = kBerg.id;
  // OK without another pick is no change, so the result is 0 as after Cancel.
  EXPECT_EQ(dialog.ShowAndSelect(id, &m_db), 0);
  EXPECT_STREQ(id, kBerg.id);
}

// TEST_P only registers patterns; a suite has to be instantiated for its tests to run on the
// engines.
CATTEST_ENGINES(StaffEditor);
CATTEST_ENGINES(StaffSelection);

}  // namespace
