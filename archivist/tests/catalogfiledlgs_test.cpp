// The catalogue's open and save dialogs under the UI test driver, on both catalogue engines, with the
// workstation's catalogue configured and drives mapped to folders of the test.
#include "archivist/storage/catalogfiledlgs.h"

#include <functional>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/volumetest.h"
#include "dialoghelp.h"

namespace {

// The list box's columns, read through member pointers of the class that holds them.
struct ColumnsOf : CListBoxEx {
  // The member is named through the derived class, which also works if it is protected. The
  // pointer's type refers to the class that declares the member, so it can be applied to a
  // CListBoxEx that is not a ColumnsOf, without a cast.
  static std::vector<std::string> Titles(CListBoxEx& list) {
    const CStringArray& titles = list.*(&ColumnsOf::m_arrColumnTitles);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < titles.GetSize(); ++i) out.push_back(static_cast<LPCSTR>(titles[i]));
    return out;
  }
  static std::vector<UINT> Widths(CListBoxEx& list) {
    const CUIntArray& widths = list.*(&ColumnsOf::m_arrColumnWidths);
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < widths.GetSize(); ++i) out.push_back(widths[i]);
    return out;
  }
};

// Tests write their patients, files and volumes through m_db, while the dialogs open the catalogue
// on their own from the workstation's settings. Both must therefore mean the same catalogue, which
// SetUp arranges for each engine.
class CatalogFiles : public volumetest::VolumeTest {
 protected:
  CatalogFiles() : VolumeTest("qm_catfiles") {}
  void SetUp() override {
    VolumeTest::SetUp();
    // The steps below use m_db, so they are left out when the base is not ready.
    if (!Ready()) return;
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    if (OnPostgreSQL()) {
      // The dialogs open the workstation's catalogue with the catalogue's own login.
      MakeCatalogueLogin(m_engineDatabase, "catalogue");
      UseWorkstationCatalogue(("EEGSRV$" + m_engineDatabase).c_str(), "EEGSRV");
      MapDevice("EEGSRV\\" + m_engineDatabase + "Share");  // the server's share, which opening checks
    } else {
      // The connect text is the server and the catalogue joined by a dollar sign, here (local) and
      // Catalog.
      UseWorkstationCatalogue("(local)$Catalog", "PC7");
    }
    platform::SetIdentityProvider(&m_user);
    // Scripts, dialogs and boxes belong to the test driver and outlive a test, so leftovers would
    // be counted in this one.
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog for which no handler was set does not fail the test by itself; it is turned into a
    // failure here.
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    Fresh();
    // The provider is a member of this fixture, so it is withdrawn before the fixture is
    // destroyed.
    platform::SetIdentityProvider(nullptr);
    VolumeTest::TearDown();
  }

  // A patient; its object id.
  std::string AddPatient(LPCSTR id1, LPCSTR first, LPCSTR last) {
    CPatient patient;
    patient.SetPatientId1(id1);
    patient.SetFirstName(first);
    patient.SetLastName(last);
    CPatientSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&patient), 1);
    // Read after Update has stored the patient. The files added later carry this id as their
    // owner, which is how a recording belongs to a patient.
    return patient.GetDbObjId();
  }
  struct File {
    const char* description;
    const char* type;
    UINT status;
    std::string volume;
    const char* path;
    // The default lets a test name a size only when it matters, as for a recording of size 0.
    __int64 size = 1000;
  };
  void AddFile(const std::string& owner, const File& f) {
    CFileInfo file;
    // The description serves as the instance too, so one name identifies the recording in both
    // columns.
    file.SetFileInstance(f.description);
    file.SetFileDescription(f.description);
    file.SetFileType(f.type);
    file.SetStorageStatus(f.status);
    file.SetDbOwnerId(owner.c_str());
    file.SetDbVolumeId(f.volume.c_str());
    file.SetPath(f.path);
    file.SetFileSize(f.size);
    CSDateTime created;
    // Each file gets this same moment, which Row repeats as 2005-03-01 and 14:05:09. Change both
    // together.
    created.Set(2005, 3, 1, 14, 5, 9, 0);
    file.SetDateTimeCreated(created);
    CFileInfoSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&file), 1);
  }
  // A volume of the catalogue mounted on the drive (mapped now); its id and the drive's folder.
  std::pair<std::string, std::string> Mounted(const char* name, const std::string& drive) {
    const std::string id = Register(name);
    const std::string folder = MapDevice(drive);
    // The file written to the folder carries the volume's id, which ties the drive to the
    // catalogue's entry. A drive whose file has an unregistered id counts as foreign.
    WriteVolumeFile(folder, id, name);
    return {id, folder};
  }
  static void Touch(const std::string& path) {
    // The folders come first, since writing a file does not create them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::WriteBytes(path, "x");
  }
  static std::vector<std::string> Strings(const std::vector<CString>& items) {
    std::vector<std::string> out;
    for (const CString& item : items) out.push_back(static_cast<LPCSTR>(item));
    return out;
  }
  static std::string Text(UINT id) { return static_cast<LPCSTR>(ArchivistLoadString(id)); }
  static CListBoxEx& ListOf(uitest::DialogDriver& dialog, int id) {
    // The cast's result is dereferenced unchecked, so the id must belong to a CListBoxEx of a
    // dialog that is still up.
    return *dynamic_cast<CListBoxEx*>(CWnd::FromHandle(GetDlgItem(dialog.Handle(), id)));
  }
  // ContinueModal turns false once the dialog has asked to end its modal loop. This tells within a
  // handler whether a click was accepted, while the window still exists.
  static bool IsOpen(uitest::DialogDriver& dialog) { return CWnd::FromHandle(dialog.Handle())->ContinueModal() != FALSE; }
  static std::string Row(const char* description, const char* type, const char* volume, const char* path) {
    // A list row is its six columns joined by tabs, in the order of the column titles.
    return std::string(description) + "\t" + type + "\t2005-03-01\t14:05:09\t" + volume + "\t" + path;
  }
};

TEST_P(CatalogFiles, OpenListsTheMasterAndArchiveRecordingsOfThePatient) {
  const std::string volume = Mounted("Archiv 12", "E").first;
  SetDevices({"E"});
  // The double quote in the id checks that the patient is still found when the id holds a quoting
  // character.
  const std::string anna = AddPatient("12\"34", "Anna", "Berg");
  const std::string other = AddPatient("99", "Carl", "Adler");
  // The files are added out of name order and with different states. Status 1 and 3 are to be
  // listed, 2 and 5 left out, so of Anna's five files Alpha, Mitte and Zeta remain, sorted by
  // description. Fremd has status 1 but another owner.
  AddFile(anna, {"Zeta", "SIG", 1, volume, "\\ZoroVoz\\Zeta.SIG\\Zeta.SIG"});
  AddFile(anna, {"Alpha", "SPC", 3, volume, "\\ZoroVoz\\Alpha.SPC"});
  AddFile(anna, {"Beta", "SIG", 2, volume, "\\ZoroVoz\\Beta.SIG"});
  AddFile(anna, {"Gamma", "SIG", 5, volume, "\\ZoroVoz\\Gamma.SIG"});
  AddFile(anna, {"Mitte", "SIG", 3, volume, "\\ZoroVoz\\Mitte.SIG"});
  AddFile(other, {"Fremd", "SIG", 1, volume, "\\ZoroVoz\\Fremd.SIG"});

  // Type 0 lists recordings of any type, type 1 only SIG, which drops Alpha with its type SPC.
  struct Case {
    UINT type;
    std::vector<std::string> rows;
  } cases[] = {
      {0,
       {Row("Alpha", "SPC", "Archiv 12", "\\ZoroVoz\\Alpha.SPC"), Row("Mitte", "SIG", "Archiv 12", "\\ZoroVoz\\Mitte.SIG"),
        Row("Zeta", "SIG", "Archiv 12", "\\ZoroVoz\\Zeta.SIG\\Zeta.SIG")}},
      {1,
       {Row("Mitte", "SIG", "Archiv 12", "\\ZoroVoz\\Mitte.SIG"),
        Row("Zeta", "SIG", "Archiv 12", "\\ZoroVoz\\Zeta.SIG\\Zeta.SIG")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> rows, titles;
    std::vector<UINT> widths;
    CString patient;
    // The handler is set before DoModal, which runs it while the dialog is up. It only collects
    // values and closes the dialog; the checks follow after DoModal has returned. Without the
    // click on Cancel the modal loop would not end.
    uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& dialog) {
      rows = Strings(dialog.Items(IDC_OPENFILE_LIST));
      titles = ColumnsOf::Titles(ListOf(dialog, IDC_OPENFILE_LIST));
      widths = ColumnsOf::Widths(ListOf(dialog, IDC_OPENFILE_LIST));
      patient = dialog.Text(IDC_OPENFILE_PATIENT);
      dialog.Click(IDCANCEL);
    });
    CDbOpenPatientFileDlg dialog("12\"34", c.type);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(titles, (std::vector<std::string>{"Dateiidentifikation", "Typ", "Datum", "Zeit", "Medium", "Pfad"}));
    EXPECT_EQ(widths, (std::vector<UINT>{25, 5, 10, 8, 11, 40}));
    EXPECT_STREQ(patient, "Anna Berg");
    // A cancelled dialog leaves no path behind.
    EXPECT_STREQ(dialog.GetFullPath(), "");
    EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  }
}

TEST_P(CatalogFiles, OpenAcceptsOnlyARecordingThatCanBeOpenedNow) {
  const auto [here, e] = Mounted("Archiv 12", "E");
  // Registered but not mounted, so the catalogue knows the volume while no drive holds it.
  const std::string away = Register("Archiv 7");
  // F is already listed as a device although nothing is mapped to it until the handler does so.
  SetDevices({"E", "F"});
  const std::string anna = AddPatient("1234", "Anna", "Berg");
  // The list is sorted by description, so the rows used below are 0 for Da, 1 for Fern, 2 for Leer
  // and 3 for Weg.
  AddFile(anna, {"Da", "SIG", 1, here, "\\ZoroVoz\\Da.SIG"});
  AddFile(anna, {"Fern", "SIG", 3, away, "\\ZoroVoz\\Fern.SIG"});
  AddFile(anna, {"Leer", "SIG", 1, here, "\\ZoroVoz\\Leer.SIG", 0});
  AddFile(anna, {"Weg", "SIG", 1, here, "\\ZoroVoz\\Weg.SIG"});
  Touch(e + "/ZoroVoz/Da.SIG");
  // Leer exists on the drive, so only its catalogued size of 0 can be the reason for refusing it.
  Touch(e + "/ZoroVoz/Leer.SIG");

  std::vector<bool> open;
  std::vector<std::vector<std::string>> messages;
  uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& dialog) {
    auto accept = [&](int item) {
      dialog.Select(IDC_OPENFILE_LIST, item);
      // The answer has to be queued before the click, because the box opens inside it. Two of the
      // four tries are expected to show no box.
      uitest::AnswerMessageBox(IDOK);
      dialog.Click(IDOK);
      open.push_back(IsOpen(dialog));
      messages.push_back(uitest::TakeMessageBoxTexts());
    };
    accept(2);  // size 0
    accept(3);  // the file is missing
    accept(1);  // its volume is off line
    // The missing volume is mounted while the dialog is open. The same row is then accepted, which
    // shows that the drives are examined again on OK and not only when the dialog opens.
    const std::string f = MapDevice("F");
    WriteVolumeFile(f, away, "Archiv 7");
    Touch(f + "/ZoroVoz/Fern.SIG");
    accept(1);
  });
  CDbOpenPatientFileDlg dialog("1234", 0);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, false}));
  ASSERT_EQ(messages.size(), 4u);
  // An empty recording is refused without a message; the dialog just stays open.
  EXPECT_TRUE(messages[0].empty());
  EXPECT_EQ(messages[1], std::vector<std::string>{Text(23325)});
  ASSERT_EQ(messages[2].size(), 1u);
  // The message must name the volume, so that the user knows which one to insert.
  EXPECT_NE(messages[2][0].find("\"Archiv 7\""), std::string::npos) << messages[2][0];
  EXPECT_TRUE(messages[3].empty());
  // The drive comes from where the volume was found and the rest from the catalogue: F: and
  // \ZoroVoz\Fern.SIG.
  EXPECT_STREQ(dialog.GetFullPath(), "F:\\ZoroVoz\\Fern.SIG");

  // A double click on a valid recording.
  uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& d) {
    const HWND list = GetDlgItem(d.Handle(), IDC_OPENFILE_LIST);
    RECT row{};
    // The list reports where row 0 lies, so the click hits it whatever the row height. A failed
    // ASSERT here leaves only the handler, not the test.
    ASSERT_NE(SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
    uitest::DoubleClick(list, POINT{row.left + 5, (row.top + row.bottom) / 2});
  });
  CDbOpenPatientFileDlg again("1234", 1);
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_STREQ(again.GetFullPath(), "E:\\ZoroVoz\\Da.SIG");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(CatalogFiles, UnknownPatientsAndUnreachableCataloguesLeaveAnEmptyDialog) {
  Mounted("Archiv 12", "E");
  SetDevices({"E"});
  AddPatient("1234", "Anna", "Berg");
  // The first round asks a working catalogue for an unknown patient, the second asks for a server
  // that does not exist.
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable);
    if (!reachable) UseWorkstationCatalogue("NOSRV$Verloren", "NOSRV");
    // These start values differ from the expected ones, so the checks also fail if the handler did
    // not run.
    size_t columns = 1;
    std::vector<CString> rows{"x"};
    bool open = false;
    uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& dialog) {
      columns = ColumnsOf::Titles(ListOf(dialog, IDC_OPENFILE_LIST)).size();
      rows = dialog.Items(IDC_OPENFILE_LIST);
      // OK with nothing to select must leave the dialog open, so Cancel is needed to end it.
      dialog.Click(IDOK);
      open = IsOpen(dialog);
      dialog.Click(IDCANCEL);
    });
    // The connection's own messages and the dialog's.
    for (int i = 0; i < (reachable ? 1 : 2); ++i) uitest::AnswerMessageBox(IDOK);
    CDbOpenPatientFileDlg dialog("4711", 0);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(columns, 0u);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(open);
    std::vector<std::string> messages = uitest::TakeMessageBoxTexts();
    ASSERT_FALSE(messages.empty());
    // Only the last message is compared, because the connection's own text comes before it.
    EXPECT_EQ(messages.back(), Text(reachable ? 23327 : 23324));
    // An unreachable catalogue also shows the connection's own message first; the save dialog shows it too,
    // with 23331 in place of 23324.

    if (reachable) continue;
    bool saveOpen = false;
    std::vector<CString> devices{"x"};
    uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
      devices = d.Items(IDC_FILESAVE_DEVICE);
      uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      saveOpen = IsOpen(d);
      d.Click(IDCANCEL);
    });
    // One answer for each box the open dialog showed. The click on OK brings one more, which the
    // handler answers itself.
    for (size_t i = 0; i < messages.size(); ++i) uitest::AnswerMessageBox(IDOK);
    CDbFileSaveDlg save("Test", 1, "", "");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_TRUE(saveOpen);
    EXPECT_TRUE(devices.empty());
    // Taken from the open dialog's run, so the connection's wording need not be repeated here.
    std::vector<std::string> expected = messages;
    expected.push_back(Text(23331));
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), expected);
  }
}

TEST_P(CatalogFiles, SaveOffersCataloguedVolumesAndListsTheirRecordings) {
  const auto [archiv12, e] = Mounted("Archiv 12", "E");
  // F holds a volume that the catalogue does not know, so it must be missing from the devices
  // offered.
  WriteVolumeFile(MapDevice("F"), "foreign-volume", "Fremd");
  const std::string archiv13 = Mounted("Archiv 13", "G").first;
  SetDevices({"E", "F", "G"});
  const std::string anna = AddPatient("1234", "Anna", "Berg");
  // B is added before A to check the sorting. A has status 2, which the open dialog leaves out but
  // this list shows. C has another type and X lies on another volume, so neither appears for E.
  AddFile(anna, {"B-Datei", "SIG", 1, archiv12, "\\ZoroVoz\\B.SIG"});
  AddFile(anna, {"A-Datei", "SIG", 2, archiv12, "\\ZoroVoz\\A.SIG"});
  AddFile(anna, {"C-Spektrum", "SPC", 1, archiv12, "\\ZoroVoz\\C.SPC"});
  AddFile(anna, {"X-Datei", "SIG", 1, archiv13, "\\ZoroVoz\\X.SIG"});

  std::vector<std::string> devices, onE, onG, titles;
  std::vector<UINT> widths;
  CString space, name;
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& dialog) {
    devices = Strings(dialog.Items(IDC_FILESAVE_DEVICE));
    onE = Strings(dialog.Items(IDC_FILESAVE_LIST));
    titles = ColumnsOf::Titles(ListOf(dialog, IDC_FILESAVE_LIST));
    widths = ColumnsOf::Widths(ListOf(dialog, IDC_FILESAVE_LIST));
    name = dialog.Text(IDC_FILESAVE_NAME);
    // The marker text must be gone after the change of device, which shows that the space is
    // worked out again.
    dialog.SetText(IDC_FILESAVE_SPACE, "alt");
    // Index 1 is G, as F is not offered.
    dialog.Select(IDC_FILESAVE_DEVICE, 1);
    onG = Strings(dialog.Items(IDC_FILESAVE_LIST));
    space = dialog.Text(IDC_FILESAVE_SPACE);
    dialog.Click(IDOK);
  });
  CDbFileSaveDlg dialog("Test", 1, "ignored.ini", "Section");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(devices, (std::vector<std::string>{"E:", "G:"}));
  EXPECT_EQ(onE, (std::vector<std::string>{Row("A-Datei", "SIG", "Archiv 12", "\\ZoroVoz\\A.SIG"),
                                           Row("B-Datei", "SIG", "Archiv 12", "\\ZoroVoz\\B.SIG")}));
  EXPECT_EQ(onG, (std::vector<std::string>{Row("X-Datei", "SIG", "Archiv 13", "\\ZoroVoz\\X.SIG")}));
  EXPECT_EQ(titles, (std::vector<std::string>{"Dateiidentifikation", "Typ", "Datum", "Zeit", "Medium", "Pfad"}));
  EXPECT_EQ(widths, (std::vector<UINT>{25, 6, 11, 9, 11, 40}));
  EXPECT_STREQ(name, "Test");
  EXPECT_STRNE(space, "alt");
  // The free space differs between machines, so no figure is compared. It only must not be the
  // German word for unknown.
  EXPECT_STRNE(space, "Unbekannt");
  EXPECT_FALSE(space.IsEmpty());
  EXPECT_STREQ(dialog.GetFullPath(), "G:\\ZoroVoz\\Test.SIG\\Test.SIG");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Any type lists every recording of the volume.
  std::vector<std::string> all;
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
    all = Strings(d.Items(IDC_FILESAVE_LIST));
    d.Click(IDCANCEL);
  });
  CDbFileSaveDlg any("", 0, nullptr, nullptr);
  EXPECT_EQ(any.DoModal(), IDCANCEL);
  // A, B and C on drive E, which is selected at the start; X on drive G is not counted.
  EXPECT_EQ(all.size(), 3u);
  EXPECT_STREQ(any.GetFullPath(), "");
}

TEST_P(CatalogFiles, SaveGivesTheFolderBasedPathWithTheTypesExtension) {
  const std::string e = Mounted("Archiv 12", "E").second;
  SetDevices({"E"});
  // A recording gets a folder of its own name, with the type's extension added unless the name
  // already ends in it. The comparison minds case, so test.sig becomes test.sig.SIG, and an
  // extension in the middle does not count, so A.SIG.Kopie gets another. Type 4 has neither an
  // extension nor a folder of its own.
  struct Case {
    UINT type;
    const char* name;
    const char* path;
  } cases[] = {
      {1, "Test", "E:\\ZoroVoz\\Test.SIG\\Test.SIG"},
      {1, "Test.SIG", "E:\\ZoroVoz\\Test.SIG\\Test.SIG"},
      {1, "test.sig", "E:\\ZoroVoz\\test.sig.SIG\\test.sig.SIG"},
      {1, "A.SIG.Kopie", "E:\\ZoroVoz\\A.SIG.Kopie.SIG\\A.SIG.Kopie.SIG"},
      {1, "A.SIG.SIG", "E:\\ZoroVoz\\A.SIG.SIG\\A.SIG.SIG"},
      {5, "Muskel", "E:\\ZoroVoz\\Muskel.EMG\\Muskel.EMG"},
      {4, "Test", "E:\\ZoroVoz\\Test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
      // The typed name replaces the suggested one, so Vorschlag must not show up in a path.
      d.SetText(IDC_FILESAVE_NAME, c.name);
      d.Click(IDOK);
    });
    CDbFileSaveDlg dialog("Vorschlag", c.type, "", "");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(dialog.GetFullPath(), c.path);
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());

  // Over an existing file: No keeps the dialog with its choices, Yes ends it.
  Touch(e + "/ZoroVoz/Da.SIG/Da.SIG");
  std::vector<bool> open;
  std::vector<CString> names;
  std::vector<int> devices;
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_FILESAVE_NAME, "Da");
    // Both answers go to the same dialog. The name is typed once, so the second click also shows
    // that No has kept it.
    for (const int answer : {IDNO, IDYES}) {
      uitest::AnswerMessageBox(answer);
      d.Click(IDOK);
      open.push_back(IsOpen(d));
      names.push_back(d.Text(IDC_FILESAVE_NAME));
      devices.push_back(d.Selection(IDC_FILESAVE_DEVICE));
    }
  });
  CDbFileSaveDlg dialog("", 1, "", "");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(open, (std::vector<bool>{true, false}));
  // Only the state after No is compared, since after Yes the dialog is already ending.
  EXPECT_EQ(names[0], "Da");
  EXPECT_EQ(devices[0], 0);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{Text(22172), Text(22172)}));
  EXPECT_STREQ(dialog.GetFullPath(), "E:\\ZoroVoz\\Da.SIG\\Da.SIG");
}

TEST_P(CatalogFiles, SaveRefusesLongNamesJukeboxesAndMissingDevices) {
  const std::string jukebox = Mounted("Archiv 14", "H").second;
  // The folder name is ZoroVoz followed directly by the id of another registered volume. This
  // second volume on H makes the drive count as a jukebox, which saving refuses.
  std::filesystem::create_directories(jukebox + "/ZoroVoz" + Register("Archiv 15"));
  SetDevices({"H"});
  CString typed;
  bool open = false;
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
    d.SetText(IDC_FILESAVE_NAME, "");
    const HWND edit = GetDlgItem(d.Handle(), IDC_FILESAVE_NAME);
    SetFocus(edit);
    // The keys are sent one at a time because an edit control limits typed text but not text set
    // by a program. Of 65 characters 64 are kept.
    for (int i = 0; i < 65; ++i) uitest::TypeKey(edit, 'A', "a");
    typed = d.Text(IDC_FILESAVE_NAME);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    open = IsOpen(d);
    d.Click(IDCANCEL);
  });
  CDbFileSaveDlg dialog("", 1, "", "");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(typed, CString(std::string(64, 'a').c_str()));
  EXPECT_TRUE(open);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  CString expected;
  // The text is a format that takes the drive, so the expected message is built with H: in it.
  expected.Format(ArchivistLoadString(23094), "H:");
  EXPECT_STREQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));

  // No device carries a volume of the catalogue.
  WriteVolumeFile(MapDevice("F"), "foreign-volume", "Fremd");
  SetDevices({"F"});
  uitest::OnDialog(IDD_FILESAVE, [&](uitest::DialogDriver& d) {
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    open = IsOpen(d);
    d.Click(IDCANCEL);
  });
  // This answers the box shown on opening, 23330. The one queued in the handler answers the box
  // after OK, 23331.
  uitest::AnswerMessageBox(IDOK);
  CDbFileSaveDlg none("Test", 1, "", "");
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  EXPECT_TRUE(open);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{Text(23330), Text(23331)}));
}

TEST_P(CatalogFiles, HelpButtonAndF1OpenTheDialogsTopics) {
  // The text assigns the numbers 51 and 52 to the two dialogs' topics. Each dialog is asked for
  // help twice, by button and by F1, so each number is expected twice. The catalogue holds no
  // patient and no device is set, so each dialog also shows one message on opening.
  const std::vector<ULONG_PTR> contexts = dialoghelp::Contexts(
      "x HS_ARCHIVIST_IDD_OPENPATIENTFILE 51\nx HS_ARCHIVIST_IDD_FILESAVE 52\n", {IDD_OPENPATIENTFILE, IDD_FILESAVE}, [] {
        uitest::AnswerMessageBox(IDOK);  // no such patient
        CDbOpenPatientFileDlg("1234", 0).DoModal();
        uitest::AnswerMessageBox(IDOK);  // no device
        CDbFileSaveDlg("", 0, "", "").DoModal();
      });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{51, 51, 52, 52}));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{Text(23327), Text(23330)}));
}

CATTEST_ENGINES(CatalogFiles);

}  // namespace
