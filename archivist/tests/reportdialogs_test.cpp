// The report dialogs: the templates the creation dialog offers and the choices it keeps; the properties
// dialog's display, its edit lock, renaming, and locking and unlocking under the rights model, by staff
// choice and by Windows log-on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/reportmanager.h"
#include "archivist/catalog/records/addreportdlg.h"
#include "archivist/catalog/records/editreportdlg.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/staff/selectstaffdlg.h"
#include "archivist/testsupport/rptmgrtest.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/identity.h"
#include "platform/ui/shellinfo.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace {

// Both dialogs run modally against a catalogue filled by the test, with scripts acting as the
// user. A script or a message-box answer has to be queued before the call that opens its dialog or
// box; it copies what it saw into locals, which are checked after the dialog has closed. The
// creation tests feed templates to the report manager and read the choices back from the user's
// INI file. The properties tests set accounts, groups and permits first, then run the dialog and
// compare the stored report and the audit log.
constexpr UINT kWinLogonDialog = 145;

// ---- The creation dialog ----------------------------------------------------------------------------

class AddReportDialog : public rptmgrtest::ReportManagerTest {
 protected:
  AddReportDialog() : ReportManagerTest("qm_addreport") {}
  void SetUp() override {
    ReportManagerTest::SetUp();
    // A run without its engine stops here, so TearDown repeats the check and cleans up only what
    // was started.
    if (!Ready()) return;
    rptmgrtest::StartScripts();
    // Choices remembered by an earlier run would preselect a template or an author.
    DeleteFile(Profile());
  }
  void TearDown() override {
    if (Ready()) {
      rptmgrtest::FinishScripts();
      DeleteFile(Profile());
    }
    ReportManagerTest::TearDown();
  }
  // The folder and the file name are joined with no separator added here.
  static CString Profile() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }
  static CString ProfileText(LPCSTR key) {
    // A missing key and an empty one both give "", and a longer text is cut to 255 characters.
    char text[256] = "";
    GetPrivateProfileString("AddReportDialog", key, "", text, sizeof text, Profile());
    return text;
  }
  CComPtr<IReportManager> Manager() {
    CComPtr<IReportManager> manager;
    EXPECT_EQ(manager.CoCreateInstance(CLSID_ReportManager, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    return manager;
  }
  // The template names the dialog offers under the filter.
  std::vector<std::string> Offered(DWORD filter) {
    // Declared before the dialog, so the manager outlives the dialog that uses it.
    CComPtr<IReportManager> manager = Manager();
    std::vector<std::string> names;
    uitest::OnDialog(IDD_ADDREPORT, [&](uitest::DialogDriver& dialog) {
      for (const CString& item : dialog.Items(IDC_ADDREPORT_TEMPLATE)) names.push_back(item.GetString());
      // Leaving by Cancel keeps this helper free of choices that a later dialog would remember.
      dialog.End(IDCANCEL);
    });
    CAddReportDlg dialog(manager, filter, 1);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    return names;
  }
};

TEST_P(AddReportDialog, OffersTheTemplatesTheOwnerAdmits) {
  if (!Ready()) return;
  // Bit 1 bars a template whatever else it carries: D has 0x401 and is missing under 0x500,
  // although it shares 0x400 with the filter. Bit 2 in a template bars nothing, so G with 0x102 is
  // offered there through 0x100.
  const struct {
    const char* file;
    DWORD flags;
  } templates[] = {
      {"A SIG.doc", 0x400}, {"B Alle.doc", 0x100}, {"C SPC.doc", 0x800}, {"D Gesperrt.doc", 0x401},
      {"E Mappe.doc", 0x8}, {"F Extern.doc", 0x2}, {"G Extern alle.doc", 0x102},
  };
  for (const auto& t : templates) AddTemplate("shared", t.file, "x", t.flags);
  // A filter without bit 2 admits a template that shares a bit with it. A filter with bit 2 also
  // demands that bit of the template: under 0x102, B with 0x100 drops out, while F with 0x2 and G
  // with 0x102 stay.
  struct Case {
    DWORD filter;
    std::vector<std::string> offered;
  } cases[] = {
      {0x400 | 0x100, {"A SIG", "B Alle", "G Extern alle"}},
      {0x800 | 0x100, {"B Alle", "C SPC", "G Extern alle"}},
      {0x8, {"E Mappe"}},
      {0x102, {"F Extern", "G Extern alle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(Offered(c.filter), c.offered);
  }
  // The filter is 0x502. The template 0x400 shares a bit with it but lacks 2 and is refused; 0x402
  // has both.
  EXPECT_EQ(CAddReportDlg::IsTemplateAdmitted(0x402 | 0x100, 0x400), 0) << "a REC file needs templates carrying 2";
  EXPECT_EQ(CAddReportDlg::IsTemplateAdmitted(0x402 | 0x100, 0x402), 1);
}

TEST_P(AddReportDialog, WithoutTemplatesOnlyCancelIsOffered) {
  if (!Ready()) return;
  // The only template carries the barring bit 1, so the list stays empty even though 0x400 matches
  // the filter.
  AddTemplate("shared", "Gesperrt.doc", "x", 0x401);
  CComPtr<IReportManager> manager = Manager();
  // Both flags start at the opposite of what is expected, so a script that never ran fails the
  // test.
  bool okEnabled = true;
  bool cancelFocused = false;
  uitest::OnDialog(IDD_ADDREPORT, [&](uitest::DialogDriver& dialog) {
    okEnabled = dialog.IsEnabled(IDOK);
    // The focus can be asked for only while the dialog exists, hence inside the script.
    cancelFocused = ::GetFocus() == ::GetDlgItem(dialog.Handle(), IDCANCEL);
    dialog.End(IDCANCEL);
  });
  CAddReportDlg dialog(manager, 0x500, 1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(cancelFocused);
  EXPECT_EQ(dialog.GetSelectedTemplateIdx(), -1);
}

TEST_P(AddReportDialog, KeepsTheLastChoicesAndNeedsItsCatalogue) {
  if (!Ready()) return;
  // Three templates of which the middle one is barred, so that positions in the offered list and
  // in the manager's list differ.
  AddTemplate("shared", "A Befund.doc", "x", 0x100);
  AddTemplate("shared", "B Gesperrt.doc", "x", 0x1);
  AddTemplate("shared", "C Brief.doc", "x", 0x100);
  m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES "
               "('S1', 'A1', 'Berg', 'Anna', 'Active'), ('S2', 'B2', 'Adler', 'Carl', 'Active')");
  CComPtr<IReportManager> manager = Manager();
  uitest::OnDialog(IDD_ADDREPORT, [](uitest::DialogDriver& dialog) {
    // Position 1 among the offered A and C is C Brief, which is number 2 in the manager's list of
    // A, B and C.
    dialog.Select(IDC_ADDREPORT_TEMPLATE, 1);
    dialog.Select(IDC_ADDREPORT_AUTHOR, 1);
    dialog.Click(IDOK);
  });
  CAddReportDlg first(manager, 0x500, 0);
  ASSERT_EQ(first.DoModal(), IDOK);
  // The index among all the manager's templates, not among those offered.
  EXPECT_EQ(first.GetSelectedTemplateIdx(), 2);
  const CString author = first.GetAuthorDbObjectId();
  // Either member is accepted, so the test does not depend on how the author list is sorted.
  EXPECT_TRUE(author == "S1" || author == "S2") << author.GetString();
  // The template is remembered by its name and not by its index, so adding templates later does
  // not shift the choice.
  EXPECT_EQ(ProfileText("LastTemplate"), "C Brief");
  const CString authorText = ProfileText("LastAuthor");
  EXPECT_FALSE(authorText.IsEmpty());

  int template_ = -1;
  CString shownAuthor;
  uitest::OnDialog(IDD_ADDREPORT, [&](uitest::DialogDriver& dialog) {
    // Read before the script touches anything: this is what the dialog restored by itself.
    template_ = dialog.Selection(IDC_ADDREPORT_TEMPLATE);
    shownAuthor = dialog.Text(IDC_ADDREPORT_AUTHOR);
    dialog.End(IDCANCEL);
  });
  CAddReportDlg second(manager, 0x500, 0);
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  // 1 is the place of C Brief in the offered list, not its manager index 2.
  EXPECT_EQ(template_, 1);
  EXPECT_EQ(shownAuthor, authorText);

  // A catalogue that does not open: nothing is shown but the message.
  CKorvantaDatabase::m_bNoDatabaseMode = 1;
  uitest::AnswerMessageBox(IDOK);
  CAddReportDlg third(manager, 0x500, 0);
  // No script is queued, because the dialog must end with -1 before it is shown.
  EXPECT_EQ(third.DoModal(), -1);
  // The flag is static. It is cleared before the ASSERT below, whose early return would otherwise
  // leave the following tests without a database.
  CKorvantaDatabase::m_bNoDatabaseMode = 0;
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Datenbank nicht verf\xFCgbar.");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

CATTEST_ENGINES(AddReportDialog);

// ---- The properties dialog --------------------------------------------------------------------------

// The computer PC7: anna (1001) runs the program and manages files; bernd (1002, "pw") administers; aberg
// (1003, "apw", full name "Anna Berg") and ckoch (1004, "cpw", no full name) manage files; dweiss (1005,
// "dpw") reviews.
class ReportAccounts : public cattest::LoneUser {
 public:
  ReportAccounts() {
    // The group numbers link the three tables: bernd, for example, is only in 5006, the
    // administrators, and so does not hold the file managers' permits through a group.
    users = {{1001, "anna"}, {1002, "bernd"}, {1003, "aberg"}, {1004, "ckoch"}, {1005, "dweiss"}};
    groups = {{5003, "quilmara-reviewers"}, {5004, "quilmara-file-managers"}, {5006, "quilmara-administrators"}};
    groupsOfUser = {{1001, {5004}}, {1002, {5006}}, {1003, {5004}}, {1004, {5004}}, {1005, {5003}}};
  }
  // anna has no entry, so a log-on as her fails with any password; she acts only as the account
  // that runs the process.
  std::map<std::string, std::string> passwords = {{"bernd", "pw"}, {"aberg", "apw"}, {"ckoch", "cpw"}, {"dweiss", "dpw"}};

  // An empty full name is what makes the signature fall back to computer and account.
  std::string FullName(uint32_t uid) override { return uid == 1003 ? "Anna Berg" : ""; }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    auto it = passwords.find(user);
    // An unknown user and a wrong password give the same error code.
    return it != passwords.end() && it->second == password ? 0 : ERROR_LOGON_FAILURE;
  }
};

class EditReportDialog : public reporttest::ReportTest {
 protected:
  EditReportDialog() : ReportTest("qm_editreport") {}
  void SetUp() override {
    ReportTest::SetUp();
    if (!Ready()) return;
    rptmgrtest::StartScripts();
    // Registers a pointer to a member of the fixture, so it must be withdrawn before the fixture
    // is destroyed.
    platform::SetIdentityProvider(&m_accounts);
    // Knows .doc only. For any other name it returns false, and the dialog has to form the type
    // text itself.
    platform::ui::SetFileTypeNameLookup([](const CString& name, CString* type) {
      if (name.Right(4) != ".doc") return false;
      *type = "Word-Dokument";
      return true;
    });
    // The inactive S3 is there to be left out of the list of locking persons.
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES "
                 "('S1', 'A1', 'Berg', 'Anna', 'Active'), ('S2', 'B2', 'Adler', 'Carl', 'Active'), "
                 "('S3', 'C3', 'Zeh', 'Dora', 'Inactive')");
    m_file = AddFile("EEG Berg");
    // The dialog proposes the last locking person again, so a remembered one must not leak in from
    // another test.
    DeleteFile(CString(KvtGetUserPath()) + KvtGetAppIniFileName());
    // Besides setting the permits this opens m_cat, which the tests need; everyone in the file
    // managers' group, anna included, may edit, lock and unlock at first.
    Rights("F", "F", "F");
  }
  void TearDown() override {
    if (Ready()) {
      rptmgrtest::FinishScripts();
      platform::ui::SetFileTypeNameLookup(nullptr);
      DeleteFile(CPermissions::RightsCachePath());
      DeleteFile(CPermissions::GroupCachePath());
    }
    // The catalogue object is released before the base class tears down. The identity provider is
    // withdrawn last, so the accounts stay available during the whole clean-up.
    m_cat.reset();
    ReportTest::TearDown();
    platform::SetIdentityProvider(nullptr);
  }

  // Rights by groups with the permits ("F" file managers, "W" reviewers, "" nobody) of editing, locking and
  // unlocking reports; m_cat is made anew with them.
  void Rights(const char* edit, const char* lock, const char* unlock) {
    // Both tables are emptied first, so a second call within a test replaces the rights and does
    // not add to them.
    m_db.Execute("DELETE FROM DatabaseInfo");
    m_db.Execute("DELETE FROM ActionPermit");
    m_db.Execute("INSERT INTO DatabaseInfo (DbObjId, SecurityMode, DomainName) VALUES ('DB1', '1', '')");
    const char* const permits[][3] = {{"P1", "Edit Report", edit}, {"P2", "Lock Report", lock},
                                      {"P3", "Unlock Report", unlock}};
    for (const auto& permit : permits)
      m_db.Execute("INSERT INTO ActionPermit (DbObjId, DbAction, Permission) VALUES (?, ?, ?)", 0,
                   {Ado::Value(permit[0]), Ado::Value(permit[1]), Ado::Value(permit[2])});
    // Destroys the old database object: a pointer taken from m_cat before this call is invalid
    // afterwards. The new object is made only after the rows above are written, so it can read
    // nothing but the new permits.
    m_cat.reset();
    Fresh();
    m_cat = std::make_unique<CKorvantaDatabase>();
    ASSERT_TRUE(m_cat->GetPermissionObj());
    ASSERT_EQ(OpenEngineCatalogue(*m_cat), 1);
  }
  std::string Report(const char* name, const char* type, int status = CFileReport::kStatusNew,
                     const char* signature = "", const char* author = "") {
    CFileReport report;
    report.SetDbFileId(m_file.c_str());
    report.SetReportName(name);
    report.SetReportType(type);
    report.SetDbAuthorId(author);
    report.SetAttributes(static_cast<DWORD>(status));
    report.SetSignature(signature);
    // A fixed time with one-digit parts, so the display test also sees the padding: 8, 5 and 9
    // appear as 08:05:09.
    report.SetDateTimeCreated(CSDateTime(2024, 3, 1, 8, 5, 9, 0));
    return Add(report);
  }
  // Runs the dialog on the report with the script; its result.
  INT_PTR Run(const std::string& id, int readOnly, uitest::DialogScript script, int lockByLogon = 0,
              int unlockAllowed = 0, int action = CEditReportDialog::kActionNone) {
    uitest::OnDialog(IDD_EDITREPORT, std::move(script));
    CEditReportDialog dialog(m_cat.get(), id.c_str(), readOnly, lockByLogon, unlockAllowed);
    // Open gives only yes or no, mapped here to IDOK and IDCANCEL. A dialog that could not start,
    // which DoModal reports as -1, therefore looks like a cancelled one when an action is passed.
    if (action != CEditReportDialog::kActionNone) return dialog.Open(action) ? IDOK : IDCANCEL;
    return dialog.DoModal();
  }
  // The audit entries of locking and unlocking.
  std::vector<std::string> LockLog() {
    std::vector<std::string> entries;
    // Other audited actions are skipped and the order of the log is kept, so tests can compare
    // whole sequences.
    for (const std::string& action : LogActions())
      if (action.rfind("Bericht sperren: ", 0) == 0 || action.rfind("Bericht entsperren: ", 0) == 0)
        entries.push_back(action);
    return entries;
  }
  static std::vector<std::string> Texts(const std::vector<uitest::ShownMessageBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text.GetString());
    return texts;
  }

  // Tests change processUser in here to run the program as another account.
  ReportAccounts m_accounts;
  std::string m_file;
};

TEST_P(EditReportDialog, ShowsTheReportAndTakesTheEditLockOnlyForEditing) {
  RefusedLocksAtOnce();
  if (!Ready()) return;
  // The three types take different ways to their text: .xyz is unknown to the lookup and becomes
  // "XYZ Datei", .doc gets the name the lookup supplies, and "Text" has no dot and is shown as it
  // stands.
  const std::string unknown = Report("Befund", ".xyz");
  const std::string word = Report("Brief", ".doc", CFileReport::kStatusNew, "", "S1");
  const std::string plain = Report("Notiz", "Text");

  std::map<int, CString> shown;
  CString caption;
  INT_PTR nested = 0;
  // A second connection plays the other user; a lock held by m_cat has to be visible there.
  auto other = std::make_unique<CKorvantaDatabase>();
  ASSERT_EQ(OpenEngineCatalogue(*other), 1);
  EXPECT_EQ(Run(unknown, 1,
                [&](uitest::DialogDriver& dialog) {
                  // The values are copied out here because the controls are gone once DoModal
                  // returns.
                  caption = dialog.Caption();
                  for (int id : {IDC_EDITREPORT_NAME, IDC_EDITREPORT_TYPE, IDC_EDITREPORT_DATE, IDC_EDITREPORT_TIME,
                                 IDC_EDITREPORT_AUTHOR})
                    shown[id] = dialog.Text(id);
                  EXPECT_FALSE(dialog.IsEnabled(IDC_EDITREPORT_LOCKED));
                  EXPECT_FALSE(dialog.IsEnabled(IDC_EDITREPORT_AUTHORINFO));
                  // A read-only dialog holds no lock: another connection may edit meanwhile.
                  uitest::OnDialog(IDD_EDITREPORT, [](uitest::DialogDriver& inner) { inner.End(IDCANCEL); });
                  // IDCANCEL from the inner dialog proves that it opened and ran its script; a
                  // refusal would give -1.
                  nested = CEditReportDialog(other.get(), unknown.c_str(), 0, 0, 0).DoModal();
                  dialog.End(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(caption, "Berichteigenschaften (Schreibgesch\xFCtzt)");
  EXPECT_EQ(nested, IDCANCEL);
  EXPECT_EQ(shown[IDC_EDITREPORT_NAME], "Befund");
  EXPECT_EQ(shown[IDC_EDITREPORT_TYPE], "XYZ Datei");
  EXPECT_EQ(shown[IDC_EDITREPORT_DATE], "2024-03-01");
  EXPECT_EQ(shown[IDC_EDITREPORT_TIME], "08:05:09");
  EXPECT_EQ(shown[IDC_EDITREPORT_AUTHOR], "<KEINE>");

  // An editing dialog holds it: a second editor on another connection is refused.
  EXPECT_EQ(Run(word, 0,
                [&](uitest::DialogDriver& dialog) {
                  shown[IDC_EDITREPORT_TYPE] = dialog.Text(IDC_EDITREPORT_TYPE);
                  shown[IDC_EDITREPORT_AUTHOR] = dialog.Text(IDC_EDITREPORT_AUTHOR);
                  // Nothing has been changed yet, so there is nothing for OK to store.
                  EXPECT_FALSE(dialog.IsEnabled(IDOK));
                  // No inner script this time: the edit lock must stop the second dialog before it
                  // appears.
                  nested = CEditReportDialog(other.get(), word.c_str(), 0, 0, 0).DoModal();
                  dialog.End(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(nested, -1);
  EXPECT_EQ(shown[IDC_EDITREPORT_TYPE], "Word-Dokument");
  EXPECT_EQ(shown[IDC_EDITREPORT_AUTHOR], "Berg, Anna");
  // Cancel gave the row back.
  uitest::OnDialog(IDD_EDITREPORT, [](uitest::DialogDriver& inner) { inner.End(IDCANCEL); });
  // The same call that gave -1 above now opens, which shows that the lock went with the first
  // dialog.
  EXPECT_EQ(CEditReportDialog(other.get(), word.c_str(), 0, 0, 0).DoModal(), IDCANCEL);

  EXPECT_EQ(Run(plain, 1,
                [&](uitest::DialogDriver& dialog) {
                  shown[IDC_EDITREPORT_TYPE] = dialog.Text(IDC_EDITREPORT_TYPE);
                  dialog.End(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(shown[IDC_EDITREPORT_TYPE], "Text");
  // An unknown report ends in the same -1 as a locked one.
  EXPECT_EQ(CEditReportDialog(m_cat.get(), "NOSUCHREPORT", 0, 0, 0).DoModal(), -1);
}

TEST_P(EditReportDialog, ANameOfAnotherReportOfTheRecordingIsRefused) {
  if (!Ready()) return;
  const std::string report = Report("Befund", ".doc");
  Report("Arztbrief", ".doc");
  // The refusal keeps the dialog open for another name.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  dialog.SetText(IDC_EDITREPORT_NAME, "Arztbrief");
                  // The click returns with the dialog still open, so the same script can go on
                  // with another name.
                  dialog.Click(IDOK);
                  dialog.SetText(IDC_EDITREPORT_NAME, "Befund 2");
                  dialog.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()),
            (std::vector<std::string>{"Der Bericht konnte nicht umbenannt werden.\nDer gew\xE4hlte Name ist bereits in "
                                      "Benutzung."}));
  EXPECT_STREQ(Read(report)->GetReportName(), "Befund 2");
  // Its own name is no conflict.
  EXPECT_EQ(Run(report, 0,
                [](uitest::DialogDriver& dialog) {
                  // Going through "Befund" changes the field before it returns to the stored name,
                  // so OK is clicked on the report's own name after real edits.
                  dialog.SetText(IDC_EDITREPORT_NAME, "Befund");
                  dialog.SetText(IDC_EDITREPORT_NAME, "Befund 2");
                  dialog.Click(IDOK);
                }),
            IDOK);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(EditReportDialog, TheAuthorIsChosenFromTheStaffOnlyWithTheRightToEdit) {
  if (!Ready()) return;
  const std::string report = Report("Befund", ".doc", CFileReport::kStatusNew, "", "S1");
  CString author;
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  // Has to be queued before the click below, which opens the staff dialog modally
                  // and returns only when that has closed.
                  uitest::OnDialog(IDD_SELECTSTAFF, [](uitest::DialogDriver& staff) {
                    // The list is ordered by last name, so entry 0 is Adler, S2, although S1 was
                    // inserted first.
                    staff.Select(IDC_SELECTSTAFF_LIST, 0);
                    staff.Click(IDOK);
                  });
                  dialog.Click(IDC_EDITREPORT_AUTHORINFO);
                  author = dialog.Text(IDC_EDITREPORT_AUTHOR);
                  dialog.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(author, "Adler, Carl");
  EXPECT_STREQ(Read(report)->GetDbAuthorId(), "S2");

  // Without the right the author is only shown, and the name cannot be edited.
  Rights("", "F", "F");
  // Starts as true, with the read-only flag as false, so neither check can pass unless its script
  // ran.
  bool listEnabled = true;
  bool nameReadOnly = false;
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  // The edit field is asked for its style bit, as it is made read-only and not
                  // tested as disabled.
                  nameReadOnly = ::GetWindowLong(::GetDlgItem(dialog.Handle(), IDC_EDITREPORT_NAME), GWL_STYLE) &
                                 ES_READONLY;
                  uitest::OnDialog(IDD_SELECTSTAFF, [&](uitest::DialogDriver& staff) {
                    listEnabled = staff.IsEnabled(IDC_SELECTSTAFF_LIST);
                    // Even OK in the staff dialog must leave the author alone when the list is
                    // disabled.
                    staff.Click(IDOK);
                  });
                  dialog.Click(IDC_EDITREPORT_AUTHORINFO);
                  author = dialog.Text(IDC_EDITREPORT_AUTHOR);
                  dialog.End(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_FALSE(listEnabled);
  EXPECT_TRUE(nameReadOnly);
  EXPECT_EQ(author, "Adler, Carl");
}

TEST_P(EditReportDialog, LockingSignsTheReportAndIsAudited) {
  if (!Ready()) return;
  const std::string report = Report("Befund", ".doc");
  // The audit text names the report and its recording, each with its id in brackets.
  const std::string subject = "Befund [" + report + "] -- EEG Berg [" + m_file + "].";

  // Locked and unlocked again within one dialog: nothing changes. OK waits for the locking person.
  bool okBeforeChoice = true;
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  dialog.Click(IDC_EDITREPORT_LOCKED);
                  // Locked is chosen but no person yet, and nobody is proposed as no earlier
                  // choice exists, so OK must be off.
                  okBeforeChoice = dialog.IsEnabled(IDOK);
                  dialog.Select(IDC_EDITREPORT_CLOSEDBY, 0);
                  dialog.Click(IDC_EDITREPORT_UNLOCKED);
                  dialog.Click(IDOK);
                }),
            IDOK);
  // The status stays New and does not become Unlocked: only the difference between opening and OK
  // is stored.
  EXPECT_EQ(Read(report)->GetReportStatus(), CFileReport::kStatusNew);
  EXPECT_TRUE(LockLog().empty());

  EXPECT_FALSE(okBeforeChoice);

  // Locked by a chosen member: the list holds the active staff by last name, the last one chosen first.
  std::vector<CString> lockers;
  CString proposed;
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  dialog.Click(IDC_EDITREPORT_LOCKED);
                  lockers = dialog.Items(IDC_EDITREPORT_CLOSEDBY);
                  // Entry 0 was picked in the dialog before, and Carl Adler is proposed now
                  // although that dialog stored no lock: the choice is remembered, not the result.
                  proposed = dialog.Text(IDC_EDITREPORT_CLOSEDBY);
                  EXPECT_FALSE(dialog.IsEnabled(IDC_EDITREPORT_AUTHORINFO));
                  dialog.Select(IDC_EDITREPORT_CLOSEDBY, 1);
                  dialog.Click(IDOK);
                }),
            IDOK);
  // Sorted by last name, Adler before Berg, but shown with the first name in front; the inactive
  // Dora Zeh is missing.
  EXPECT_EQ(lockers, (std::vector<CString>{"Carl Adler", "Anna Berg"}));
  EXPECT_EQ(proposed, "Carl Adler");
  auto locked = Read(report);
  EXPECT_EQ(locked->GetReportStatus(), CFileReport::kStatusLocked);
  EXPECT_STREQ(locked->GetSignature(), "Anna Berg");
  EXPECT_EQ(LockLog(), (std::vector<std::string>{"Bericht sperren: " + subject}));

  // Unlocked where unlocking is allowed (anna is no administrator).
  EXPECT_EQ(Run(report, 0, [](uitest::DialogDriver& dialog) { dialog.Click(IDOK); }, 0, 1,
                CEditReportDialog::kActionUnlock),
            IDOK);
  auto unlocked = Read(report);
  // A report once locked goes to Unlocked, not back to New, and loses its signature.
  EXPECT_EQ(unlocked->GetReportStatus(), CFileReport::kStatusUnlocked);
  EXPECT_STREQ(unlocked->GetSignature(), "");
  EXPECT_EQ(LockLog(), (std::vector<std::string>{"Bericht sperren: " + subject, "Bericht entsperren: " + subject}));
}

TEST_P(EditReportDialog, ALockTheCatalogueRefusesIsNotAudited) {
  if (!Ready()) return;
  const std::string report = Report("Befund", ".doc");
  // The refusal comes from the engine while the row is stored, after the dialog has accepted every
  // input. This checks that the audit entry waits for a successful update.
  if (!OnPostgreSQL()) {
    m_db.Execute("CREATE TRIGGER RefuseReports BEFORE UPDATE ON FileReport BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase,
                                    "CREATE FUNCTION refuse_reports() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                                    "RAISE EXCEPTION 'refused'; END$$; CREATE TRIGGER refuse BEFORE UPDATE ON "
                                    "filereport FOR EACH ROW EXECUTE FUNCTION refuse_reports()"));
  }
  // Drops earlier boxes, so those found below belong to the refused update.
  uitest::TakeMessageBoxes();
  // The result is ignored on purpose: what counts is the stored row, the error shown and the log.
  Run(report, 0, [](uitest::DialogDriver& dialog) {
    dialog.Click(IDC_EDITREPORT_LOCKED);
    dialog.Select(IDC_EDITREPORT_CLOSEDBY, 0);
    dialog.Click(IDOK);
  });
  EXPECT_EQ(Read(report)->GetReportStatus(), CFileReport::kStatusNew);
  // The refusal is shown in error boxes, which no script answers.
  EXPECT_FALSE(uitest::TakeMessageBoxes().empty());
  for (const CString& caption : uitest::TakeUnexpectedDialogs()) EXPECT_EQ(caption, "Error");
  EXPECT_TRUE(LockLog().empty()) << "the audit log names no lock that was not stored";
}

// On the server, the refusals wait out the catalogue's lock time-out of 2 s each: real time that PostgreSQL's
// lock_timeout keeps (the embedded catalogue passes it at once).
TEST_P(EditReportDialog, RightsDecideWhoLocksAndUnlocks) {
  RefusedLocksAtOnce();
  if (!Ready()) return;
  const std::string open = Report("Offen", ".doc");
  const std::string closed = Report("Gesperrt", ".doc", CFileReport::kStatusLocked, "Carl Adler");
  struct Case {
    const char* lock;
    const char* unlock;
    // A reference to one of the two ids above, which must outlive the table.
    const std::string& report;
    int unlockAllowed;
    int clicked;
    const char* message;  // null: none
    bool unlockEnabled;
    int checkedAfter;  // the radio button checked after the click
  } cases[] = {
      {"W", "F", open, 0, IDC_EDITREPORT_LOCKED, "Sie haben keine Berechtigungen, den Bericht zu sperren.", true,
       IDC_EDITREPORT_UNLOCKED},
      // Someone else's lock: not without permission to unlock it, and then only with the right.
      {"F", "F", closed, 0, IDC_EDITREPORT_UNLOCKED, nullptr, false, IDC_EDITREPORT_LOCKED},
      {"F", "W", closed, 1, IDC_EDITREPORT_UNLOCKED, "Sie haben keine Berechtigungen, den Bericht zu entsperren.",
       true, IDC_EDITREPORT_LOCKED},
      {"F", "F", closed, 1, IDC_EDITREPORT_UNLOCKED, nullptr, true, IDC_EDITREPORT_UNLOCKED},
  };
  // The cases in turn: a file manager lacks the reviewers' lock permit, is told so, and the button
  // springs back; without unlockAllowed the unlock button is disabled and the click has no effect;
  // with it but without the permit a message follows and Locked stays checked; with both, the
  // choice moves to Unlocked.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + c.unlock + c.report + std::to_string(c.unlockAllowed));
    Rights("F", c.lock, c.unlock);
    // Queued only where a box is due, so no unused answer is left for the next case.
    if (c.message) uitest::AnswerMessageBox(IDOK);
    bool unlockEnabled = false;
    int locked = -1, unlocked = -1;
    Run(c.report, 0,
        [&](uitest::DialogDriver& dialog) {
          unlockEnabled = dialog.IsEnabled(IDC_EDITREPORT_UNLOCKED);
          dialog.Click(c.clicked);
          // Read after the click has been handled, message included, so it shows whether the
          // dialog took the choice back.
          locked = dialog.CheckState(IDC_EDITREPORT_LOCKED);
          unlocked = dialog.CheckState(IDC_EDITREPORT_UNLOCKED);
          // Cancelling keeps both reports in their first state for the cases that follow.
          dialog.End(IDCANCEL);
        },
        0, c.unlockAllowed);
    EXPECT_EQ(unlockEnabled, c.unlockEnabled);
    EXPECT_EQ(locked, c.checkedAfter == IDC_EDITREPORT_LOCKED ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(unlocked, c.checkedAfter == IDC_EDITREPORT_UNLOCKED ? BST_CHECKED : BST_UNCHECKED);
    const auto boxes = Texts(uitest::TakeMessageBoxes());
    EXPECT_EQ(boxes, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
  // An administrator unlocks without permission to unlock someone else's lock.
  m_accounts.processUser = 1002;
  Rights("F", "F", "F");
  // bernd is in no group that holds the permits, and unlockAllowed is 0, so the administrators'
  // group alone lets this through.
  EXPECT_EQ(Run(closed, 0, [](uitest::DialogDriver& dialog) { dialog.Click(IDOK); }, 0, 0,
                CEditReportDialog::kActionUnlock),
            IDOK);
  EXPECT_EQ(Read(closed)->GetReportStatus(), CFileReport::kStatusUnlocked);
}

TEST_P(EditReportDialog, LockingByLogOnSignsWithTheAccountThatLoggedOn) {
  if (!Ready()) return;
  // Two accounts with the same rights, one with a full name and one without, to reach both forms
  // of signature.
  struct Case {
    const char* user;
    const char* password;
    const char* signature;
  } cases[] = {{"aberg", "apw", "Anna Berg"}, {"ckoch", "cpw", "PC7\\ckoch"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    const std::string report = Report("Befund", ".doc");
    int logons = 0;
    // A wrong password first: the log-on's status is shown and the log-on dialog again.
    uitest::OnDialog(kWinLogonDialog, [&](uitest::DialogDriver& logon) {
      ++logons;
      // Control 1057 takes the user name and 1058 the password.
      logon.SetText(1057, c.user);
      logon.SetText(1058, "falsch");
      logon.Click(IDOK);
    });
    uitest::AnswerMessageBox(IDOK);
    // The scripts are used in the order they were queued: this one serves the log-on dialog that
    // returns after the first failure.
    uitest::OnDialog(kWinLogonDialog, [&](uitest::DialogDriver& logon) {
      ++logons;
      logon.SetText(1057, c.user);
      logon.SetText(1058, c.password);
      logon.Click(IDOK);
    });
    EXPECT_EQ(Run(report, 0, [](uitest::DialogDriver& dialog) { dialog.Click(IDOK); }, 1, 0,
                  CEditReportDialog::kActionLock),
              IDOK);
    // One failed and one successful attempt; a third log-on would mean the right password was not
    // accepted.
    EXPECT_EQ(logons, 2);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the fixed 42 characters at the start are compared; the text of the log-on status
    // follows them.
    EXPECT_EQ(boxes[0].text.Left(42), "Benutzerauthentifizierung fehlgeschlagen. ");
    auto stored = Read(report);
    EXPECT_EQ(stored->GetReportStatus(), CFileReport::kStatusLocked);
    // aberg signs with the full name "Anna Berg"; ckoch has none and signs with computer and
    // account, PC7\ckoch.
    EXPECT_STREQ(stored->GetSignature(), c.signature);
    // The identity taken on for the log-on must be given up again, or later rights checks would
    // run as that user.
    EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  }
  // A user without the right to lock: refused after the log-on, the report stays as it was.
  const std::string report = Report("Befund", ".doc");
  // The password is right, so the log-on itself succeeds; the refusal comes from the permit, as
  // dweiss is a reviewer and locking is given to file managers.
  uitest::OnDialog(kWinLogonDialog, [](uitest::DialogDriver& logon) {
    logon.SetText(1057, "dweiss");
    logon.SetText(1058, "dpw");
    logon.Click(IDOK);
  });
  uitest::AnswerMessageBox(IDOK);
  int checked = -1;
  EXPECT_EQ(Run(report, 0,
                [&](uitest::DialogDriver& dialog) {
                  // The refused lock has already been taken back when the script runs, and the
                  // dialog stays open until it is cancelled.
                  checked = dialog.CheckState(IDC_EDITREPORT_UNLOCKED);
                  dialog.End(IDCANCEL);
                },
                1, 0, CEditReportDialog::kActionLock),
            IDCANCEL);
  EXPECT_EQ(checked, BST_CHECKED);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()),
            (std::vector<std::string>{"Sie haben keine Berechtigungen, den Bericht zu sperren."}));
  EXPECT_EQ(Read(report)->GetReportStatus(), CFileReport::kStatusNew);
  EXPECT_EQ(CPermissions::IsImpersonated(), 0);
}

CATTEST_ENGINES(EditReportDialog);

// ---- Context help -----------------------------------------------------------------------------------

ULONG_PTR g_reportHelpContext = 0;
// Counted besides the context, so that a button or key that does nothing is noticed even if the
// last context happens to fit.
int g_reportHelpRequests = 0;
BOOL RecordReportHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_reportHelpContext = context;
  ++g_reportHelpRequests;
  return TRUE;
}

TEST_P(EditReportDialog, HelpButtonAndF1OpenTheDialogsTopic) {
  if (!Ready()) return;
  // The help map lies beside the test program, where another test process may write it too, so the
  // lock is held until the test ends.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  // Keeps the program's path up to and including the last slash and puts the map's name behind it.
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The temporary stream closes at the end of the statement, so the map is complete on disk before
  // a dialog looks up its topic.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\n"
                        "x HS_ARCHIVIST_IDD_ADDREPORT 41\n"
                        "x HS_ARCHIVIST_IDD_EDITREPORT 42\n";
  g_reportHelpRequests = 0;
  g_reportHelpContext = 0;
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordReportHelp);
  const std::string report = Report("Befund", ".doc");
  // Shared by both dialogs: the button and F1 ask for help once each, hence two requests per
  // dialog.
  auto press = [](uitest::DialogDriver& dialog) {
    dialog.Click(22035);
    uitest::TypeKey(dialog.Handle(), VK_F1);
    dialog.End(IDCANCEL);
  };
  Run(report, 1, press);
  EXPECT_EQ(g_reportHelpRequests, 2);
  EXPECT_EQ(g_reportHelpContext, 42u);
  // Only the count is reset; the old context 42 cannot be mistaken for the 41 expected next.
  g_reportHelpRequests = 0;
  uitest::OnDialog(IDD_ADDREPORT, press);
  // Without a manager the dialog still opens and serves help, but raises the one report checked
  // below.
  CAddReportDlg(nullptr, 0x8, 1).DoModal();
  EXPECT_EQ(g_reportHelpRequests, 2);
  EXPECT_EQ(g_reportHelpContext, 41u);
  EXPECT_EQ(m_reports.Reports(), 1) << "the creation dialog needs its manager";
  // Put back before the test returns, since the handler stays installed for the whole process.
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
}

}  // namespace
