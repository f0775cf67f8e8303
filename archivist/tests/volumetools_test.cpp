// Where volumes are mounted and where recordings are saved (CTools), on both catalogue engines.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/tools.h"
#include "archivist/testsupport/volumetest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"

namespace {

// The text is "outside {inside}", and the four functions are two pairs over the same split. The
// drive of a drive-volume text and the volume of a volume-drive text are both the part before the
// brace; the other two functions give the part within. So each row checks one expected value
// against two functions.
TEST(DriveAndVolumeTexts, SplitAtTheLastBrace) {
  // The last opening brace decides: "E: {Archiv {alt}}" splits into "E: {Archiv" and "alt}", and
  // only the final closing brace is dropped. Without a closing brace, as in "E: {offen", the part
  // before is still returned but the inside is empty.
  struct Case {
    const char* text;
    const char* before;
    const char* inside;
  } cases[] = {
      {"E: {Archiv 12}", "E:", "Archiv 12"},
      {"E:", "E:", ""},
      {"\\\\srv\\vol1 {Daten}", "\\\\srv\\vol1", "Daten"},
      {"E: {Archiv {alt}}", "E: {Archiv", "alt}"},
      {"E: {offen", "E:", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CTools::GetDriveFromDrvVolStr(c.text), c.before) << c.text;
    EXPECT_STREQ(CTools::GetVolumeFromVolDrvStr(c.text), c.before) << c.text;
    EXPECT_STREQ(CTools::GetVolumeFromDrvVolStr(c.text), c.inside) << c.text;
    EXPECT_STREQ(CTools::GetDriveFromVolDrvStr(c.text), c.inside) << c.text;
  }
}

class VolumeTools : public volumetest::VolumeTest {
 protected:
  VolumeTools() : VolumeTest("qm_volumetools") {}
  // A dialog left unanswered is the fault of the case that showed it, not of the next.
  void TearDown() override {
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
    VolumeTest::TearDown();
  }

  // The media list as if saved by a scan: rows of identifier, name and location.
  static void SaveMediaList(const std::vector<std::array<std::string, 3>>& rows) {
    const CString path = UserFile("VolList.Ini");
    WritePrivateProfileString("Version", "Major", "1", path);
    WritePrivateProfileString("Version", "Minor", "1", path);
    WritePrivateProfileString("Media List", "Option", "1", path);
    // The count is written apart from the rows. Keys of an earlier, longer list stay in the file,
    // because writing a profile string replaces single keys only.
    WritePrivateProfileString("Media List", "Total Number", std::to_string(rows.size()).c_str(), path);
    for (size_t k = 0; k < rows.size(); ++k) {
      // Keys count from 1 while the vector counts from 0, so rows[0] is stored under "Media ID
      // #1".
      const std::string n = std::to_string(k + 1);
      WritePrivateProfileString("Media List", ("Media ID #" + n).c_str(), rows[k][0].c_str(), path);
      WritePrivateProfileString("Media List", ("Media Name #" + n).c_str(), rows[k][1].c_str(), path);
      WritePrivateProfileString("Media List", ("Location Drive #" + n).c_str(), rows[k][2].c_str(), path);
    }
  }
  // Folds the return value and the buffer into one string: "(0)" means the call returned 0, and
  // "unchanged" would show a success that wrote nothing. The size is only what the callee is told;
  // the buffer itself has MAX_PATH characters, so a caller may pass less but not more.
  static std::string SaveFolder(CKorvantaDatabase* catalogue, const char* drive, int size = MAX_PATH) {
    char buffer[MAX_PATH] = "unchanged";
    return CTools::GetDriveVolDirToSave(catalogue, drive, buffer, size) ? buffer : "(0)";
  }
};

TEST_P(VolumeTools, LocationsComeFromTheMediaListAndAreVerified) {
  const std::string id = Register("Archiv 12");
  const std::string e = MapDevice("E");
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, id, "Archiv 12");
  SetDevices({"E", "F"});
  // Listed on both devices: the later row wins, and only while its volume file carries the identifier.
  SaveMediaList({{id, "Archiv 12", "E:"}, {id, "Archiv 12", "F:"}});
  CString location;
  EXPECT_EQ(CTools::GetVolumeLocation(id.c_str(), location), 1);
  EXPECT_STREQ(location, "F:");
  // The list still names F:, but the volume file there now carries another identifier, and E: has
  // no volume file yet. Neither row can be confirmed, so the result is 0.
  WriteVolumeFile(f, "other", "Archiv 12");
  EXPECT_EQ(CTools::GetVolumeLocation(id.c_str(), location), 0);

  // Moved to E: since the list was saved: the saved list fails, one scan finds it.
  WriteVolumeFile(e, id, "Archiv 12");
  // Emptied so that the "E:" expected below can only come from the scan.
  location.Empty();
  EXPECT_EQ(CTools::ScanVolumeLocation(id.c_str(), location, 0), 1);
  EXPECT_STREQ(location, "E:");
  EXPECT_STREQ(MediaKey("Media List", "Location Drive #1"), "E:");
  // An identifier found on no device gives 0 with the last argument at 1 as well.
  EXPECT_EQ(CTools::ScanVolumeLocation("unknown", location, 1), 0);
}

TEST_P(VolumeTools, VolumeListOfACombinationBox) {
  const std::string a = Register("Archiv 12");
  const std::string b = Register("Archiv 3");
  WriteVolumeFile(MapDevice("F"), b, "Archiv 3");
  WriteVolumeFile(MapDevice("E"), a, "Archiv 12");
  WriteVolumeFile(MapDevice("G"), "foreign-volume", "Fremd");
  // The devices are deliberately out of order, and G: carries a volume that was never registered.
  // The expected list is in order E:, F: and leaves G: out.
  SetDevices({"F", "E", "G"});
  // The combination box of the new volume dialog's template, on a window of its own.
  CArchivistDialog host(IDD_NEWVOLUME);
  // Create makes the dialog's controls without entering a modal loop, so the combination box can
  // be subclassed and read while the test goes on.
  ASSERT_TRUE(host.Create(IDD_NEWVOLUME));
  CComboBox combo;
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_NEWVOLUME_DEVICES, &host));
  // An entry from before the load; the comparison below fails if LoadVolumeList does not clear the
  // box first.
  combo.AddString("stale");
  CTools::LoadVolumeList(&m_db, combo, 1);
  std::vector<std::string> items;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString item;
    combo.GetLBText(i, item);
    items.push_back(static_cast<LPCSTR>(item));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"E: {Archiv 12}", "F: {Archiv 3}"}));
  EXPECT_EQ(combo.GetCurSel(), 0);
  // The combo object lets go of the control before the host destroys it, so the window's last
  // messages do not pass through this local object.
  combo.UnsubclassWindow();
  host.DestroyWindow();
}

TEST_P(VolumeTools, FullPathsOfFilesOnMountedVolumes) {
  const std::string a = Register("Archiv A");
  const std::string b = Register("Archiv B");
  const std::string gone = Register("Weg");
  WriteVolumeFile(MapDevice("E"), a, "Archiv A");
  WriteVolumeFile(MapDevice("srv\\vol1"), b, "Archiv B");
  SetDevices({"E", "srv\\vol1"});
  CStringArray files, ids, fullPaths, locations, names;
  // The three lists run in parallel: files[k] lies on the volume ids[k]. The middle file belongs
  // to a volume that is registered but on no device.
  for (const auto& [file, id] : {std::pair<const char*, std::string>{"\\ZoroVoz\\a.sig", a},
                                 {"\\ZoroVoz\\gone.sig", gone},
                                 {"\\ZoroVoz\\b.sig", b}}) {
    files.Add(file);
    ids.Add(id.c_str());
  }
  // Two entries for three files, so the call has to lengthen the list itself. The entry of the
  // missing volume keeps its old text, which is why it holds a recognisable one.
  fullPaths.Add("");
  fullPaths.Add("as it was");
  CTools::GetFullPathFileNames(files, ids, fullPaths, locations, names);
  ASSERT_EQ(fullPaths.GetSize(), 3);
  EXPECT_STREQ(fullPaths[0], "E:\\ZoroVoz\\a.sig");
  EXPECT_STREQ(fullPaths[1], "as it was");
  // A device that is a letter gets a colon, "E" becoming "E:"; a share gets two leading
  // backslashes instead. The file's own path starts with a backslash, so nothing is put between
  // the two parts.
  EXPECT_STREQ(fullPaths[2], "\\\\srv\\vol1\\ZoroVoz\\b.sig");
  EXPECT_STREQ(names[2], "Archiv B");
  EXPECT_STREQ(locations[1], "");

  // Unequal lists are a failed precondition and change nothing.
  ids.RemoveAt(2);
  CTools::GetFullPathFileNames(files, ids, fullPaths, locations, names);
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_STREQ(fullPaths[0], "E:\\ZoroVoz\\a.sig");
}

TEST_P(VolumeTools, ValidationOfADriveAndItsVolume) {
  // The name is registered with square brackets, but the text that validates spells them as round
  // ones: "E: {Archiv (7)}" is accepted and "E: {Archiv [7]}" is not. The check therefore compares
  // against the converted name.
  const std::string id = Register("Archiv [7]");
  const std::string e = MapDevice("E");
  WriteVolumeFile(e, id, "Archiv [7]");
  // F: has a volume file whose name matches its text, so the path itself passes; only the
  // identifier is unknown to the catalogue. That separates the second message from the first,
  // which G: gets for having no device at all.
  WriteVolumeFile(MapDevice("F"), "not-catalogued", "Fremd");
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"E: {Archiv (7)}", ""},
      {"E: {Archiv [7]}", "Datentr\xE4ger-Pfad existiert nicht oder enth\xE4lt ung\xFCltige Informationen."},
      {"G: {Archiv (7)}", "Datentr\xE4ger-Pfad existiert nicht oder enth\xE4lt ung\xFCltige Informationen."},
      {"F: {Fremd}", "Datentr\xE4ger ist nicht in Datenbank."},
  };
  for (const Case& c : cases) {
    // Starts with old text so that a successful validation has to clear it.
    CString error = "stale";
    // The expected result is derived from the message: an empty one means 1, any other 0.
    EXPECT_EQ(CTools::ValidateVolumePath(c.text, error, &m_db), *c.error ? 0 : 1) << c.text;
    EXPECT_STREQ(error, c.error) << c.text;
  }
  // No catalogue given, and the workstation's does not open.
  WriteProfile("");
  CString error;
  EXPECT_EQ(CTools::ValidateVolumePath("E: {Archiv (7)}", error, nullptr), 0);
  EXPECT_STREQ(error, "Fehler beim \xF6" "ffnen der aktuellen Datenbank.");
  uitest::TakeMessageBoxes();
}

TEST_P(VolumeTools, NotFoundMessageNamesTheVolume) {
  const std::string id = Register("Archiv 12");
  struct Case {
    const char* volumeId;
    const char* named;
  } cases[] = {{"Inaccessible", "Inaccessible"}, {id.c_str(), "Archiv 12"}, {"no-such-volume", "no-such-volume"}};
  uitest::TakeMessageBoxes();
  // A registered identifier is replaced by the volume's name. "Inaccessible" and an identifier the
  // catalogue does not know are shown as they stand, so the message always has something to name
  // in these cases.
  for (const Case& c : cases) {
    CFileInfo file;
    file.SetDbVolumeId(c.volumeId);
    // The answer is set before the call because the message box is shown and closed inside it.
    uitest::AnswerMessageBox(IDOK);
    CTools::ShowMessageOfVolumeLocationNotFound(&m_db, file);
    const auto shown = uitest::TakeMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 can match only at the very start, so this is a test for the beginning
    // of the text; what follows the name is left open.
    EXPECT_EQ(std::string(shown[0].text).rfind(std::string("WARNUNG\n\nDatentr\xE4ger \"") + c.named +
                                                   "\" auf keinem der derzeit",
                                               0),
              0u)
        << shown[0].text;
  }
}

TEST_P(VolumeTools, FolderBrowserGivesTheChosenFolder) {
  const std::string chosen = m_temp / "chosen";
  std::filesystem::create_directories(chosen);
  for (const bool cancel : {false, true}) {
    // Filled inside the handler and checked after the dialog has closed, when the driver can no
    // longer be asked.
    uitest::DialogDriver::Request asked;
    uitest::OnDialog(FOLDERDLGORD, [&](uitest::DialogDriver& dialog) {
      asked = dialog.Asked();
      if (cancel) return dialog.Click(IDCANCEL);
      dialog.AnswerPath(chosen.c_str());
    });
    CString path = "as it was";
    // The last argument selects the new dialog style: 1 must arrive as BIF_NEWDIALOGSTYLE, 0 as no
    // flags. The cancelled run passes 0 and must leave the path as it was.
    EXPECT_EQ(CTools::BrowseFolderDlg(nullptr, "Ordner w\xE4hlen", path, cancel ? 0 : 1), cancel ? 0 : 1);
    EXPECT_STREQ(path, cancel ? "as it was" : chosen.c_str());
    EXPECT_STREQ(asked.title, "Ordner w\xE4hlen");
    EXPECT_EQ(asked.flags, cancel ? 0u : static_cast<DWORD>(BIF_NEWDIALOGSTYLE));
  }
}

TEST_P(VolumeTools, SaveFoldersOfDrives) {
  const std::string known = Register("Archiv 12");
  const std::string e = MapDevice("E");
  std::filesystem::create_directories(e + "/ZoroVoz");  // without volume file
  const std::string f = MapDevice("F");
  std::filesystem::create_directories(f + "/zorovoz" + known);  // written in lower case
  const std::string g = MapDevice("G");
  std::filesystem::create_directories(g + "/ZoroVozuncatalogued");
  SetDevices({"E", "F", "G"});
  EXPECT_EQ(SaveFolder(&m_db, "E:"), "E:\\ZoroVoz\\");
  EXPECT_EQ(SaveFolder(&m_db, "E:\\"), "E:\\ZoroVoz\\");
  // A folder with a registered identifier behind its name is accepted whatever its letter case,
  // and comes back as it is written on the disk.
  EXPECT_EQ(SaveFolder(&m_db, "F:"), "F:\\zorovoz" + known + "\\");
  // The identifier behind this folder's name is not in the catalogue, so the drive offers no
  // folder.
  EXPECT_EQ(SaveFolder(&m_db, "G:"), "(0)");
  EXPECT_EQ(SaveFolder(&m_db, ""), "(0)");
  // Exactly room for the result and its terminator.
  EXPECT_EQ(SaveFolder(&m_db, "E:", 12), "E:\\ZoroVoz\\");
  // The result has 11 characters, so 12 with the terminator is the smallest size that works, and
  // 11 already fails.
  EXPECT_EQ(SaveFolder(&m_db, "E:", 11), "(0)");
  // Without a catalogue the media list tells which volumes are known.
  SaveMediaList({{known, "Archiv 12", "F:"}});
  EXPECT_EQ(SaveFolder(nullptr, "F:"), "F:\\zorovoz" + known + "\\");
}

TEST_P(VolumeTools, DevicesWithSeveralVolumesAreJukeboxes) {
  const std::string first = Register("Erstes");
  const std::string second = Register("Zweites");
  const std::string e = MapDevice("E");
  WriteVolumeFile(e, first, "Erstes");
  // The folder carrying the second identifier gives E: two volumes, the one from its volume file
  // and this one. F: has just one.
  std::filesystem::create_directories(e + "/ZoroVoz" + second);
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, second, "Zweites");
  SetDevices({"E", "F"});
  {
    // The scan fills the stored device list that the calls below read and change.
    CStorageDeviceQuery scan(1, 0, &m_db);
    ASSERT_EQ(scan.GetNumDevices(), 2u);
  }
  // Without a catalogue the stored flag is the answer.
  EXPECT_EQ(CTools::IsJukeBoxOrRAID(nullptr, "E:"), 0);
  // The first device of the list is recognised like any other.
  EXPECT_EQ(CTools::IsJukeBoxOrRAID(&m_db, "E:\\"), 1);
  {
    CStorageDevices devices;
    EXPECT_EQ(devices.GetStorageDeviceIsJukeboxAt(0), 1);
    EXPECT_EQ(devices.GetStorageDeviceIsJukeboxAt(1), 0);
  }
  // Once E: is recognised as a jukebox its row leaves the media list, and F: moves up to the first
  // place.
  EXPECT_STREQ(MediaKey("Media List", "Total Number"), "1");
  EXPECT_STREQ(MediaKey("Media List", "Location Drive #1"), "F:");
  EXPECT_EQ(CTools::IsJukeBoxOrRAID(nullptr, "e:"), 1);
  EXPECT_EQ(CTools::IsJukeBoxOrRAID(&m_db, "F:"), 0);
  EXPECT_EQ(SaveFolder(&m_db, "E:"), "(0)");
}

TEST_P(VolumeTools, DefaultFolderOfAPatient) {
  const auto [patient, folder] = PatientWithDefaultFolder("4711");
  CString id = "stale";
  EXPECT_EQ(CTools::GetDefaultFolderDbObjId(id, patient.c_str(), &m_db), 1);
  EXPECT_STREQ(id, folder.c_str());
  // An identifier with a quote in it is simply not found. The output is emptied, so the folder of
  // the previous call cannot be taken for this one's.
  EXPECT_EQ(CTools::GetDefaultFolderDbObjId(id, "no\"such", &m_db), 0);
  EXPECT_STREQ(id, "");
  // No catalogue given and none configured.
  WriteProfile("");
  EXPECT_EQ(CTools::GetDefaultFolderDbObjId(id, patient.c_str(), nullptr), 0);
}

// The servers of the shares answer while a share folder of them is mapped; the fake share service mounts a
// share when the log-on connects it.
class VolumeShares : public cattest::LoneUser {
 public:
  // The share is mounted before success is returned, so its server answers by the time the caller
  // looks again. A return of 0 stands for a connection made.
  DWORD ConnectShare(const std::string& remote, const std::string&, const std::string&) override {
    if (mount) mount(remote);
    return 0;
  }
  std::function<void(const std::string&)> mount;
};

TEST_P(VolumeTools, LogOnOnlyForSharesWhoseServerIsSilent) {
  MapDevice("srv\\vol1");
  VolumeShares shares;
  shares.mount = [this](const std::string&) { MapDevice("silent\\daten"); };
  // The provider is a global setting that points to a local object, so it has to be reset before
  // this test returns.
  platform::SetIdentityProvider(&shares);
  CStringArray paths;
  paths.Add("\\\\srv\\vol1");
  paths.Add("E:");
  char chosen[MAX_PATH] = "";
  // The server of the only network path answers, so there is nobody to log on to: no dialog
  // appears and the result is 0. The list is pruned in place all the same.
  EXPECT_EQ(CTools::ConnectToWithLogin(paths, chosen, 1), 0);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  ASSERT_EQ(paths.GetSize(), 1);  // "E:" is no network path

  paths.Add("\\\\silent\\daten");
  paths.Add("kein Netzpfad");
  std::vector<CString> offered;
  // Cancelling has to come first. The log-on mounts the silent share, after which its server
  // answers and no dialog would be shown.
  for (const bool logOn : {false, true}) {
    uitest::OnDialogCaption(ArchivistLoadString(61246), [&](uitest::DialogDriver& dialog) {
      offered = dialog.Items(4010);
      if (!logOn) return dialog.End(IDCANCEL);
      dialog.SetText(4003, "anna");
      dialog.SetText(4004, "geheim");
      dialog.Click(IDOK);
    });
    EXPECT_EQ(CTools::ConnectToWithLogin(paths, chosen, 1), logOn ? 1 : 0);
    // The handler holds references to this loop's variables, so it must not outlive the pass.
    uitest::ClearScripts();
    EXPECT_EQ(offered, std::vector<CString>{"\\\\silent\\daten"});
  }
  EXPECT_STREQ(chosen, "\\\\silent\\daten");
  // Only the silent share was offered, but the answering one stays in the list too; just the entry
  // that is no network path has gone.
  ASSERT_EQ(paths.GetSize(), 2);
  EXPECT_STREQ(paths[1], "\\\\silent\\daten");
  platform::SetIdentityProvider(nullptr);
}

CATTEST_ENGINES(VolumeTools);

}  // namespace
