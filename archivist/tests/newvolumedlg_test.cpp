// The new volume dialog under the UI test driver, on both catalogue engines.
#include "archivist/storage/newvolumedlg.h"

#include <functional>
#include <set>
#include <string>

#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/volumetest.h"
#include "testsupport/filesizelimit.h"

namespace {

// Servers answer while a share folder of them is mapped; a log-on mounts the share.
class NewVolumeShares : public cattest::LoneUser {
 public:
  // The hook runs first, so the share is readable by the time 0 goes back to the caller. User and
  // password are ignored: what the hook mounts decides the outcome. Calling an empty std::function
  // would throw, hence the check.
  DWORD ConnectShare(const std::string& remote, const std::string&, const std::string&) override {
    if (mount) mount(remote);
    return 0;
  }
  std::function<void(const std::string&)> mount;
};

// The dialog is modal, so the calls that open it block until it has ended. A test therefore
// registers its script first, makes the call, and checks afterwards what the script left in
// captured locals.
class NewVolume : public volumetest::VolumeTest {
 protected:
  NewVolume() : VolumeTest("qm_newvolume") {}
  void SetUp() override {
    VolumeTest::SetUp();
    // A skip or fatal failure inside the base SetUp leaves only that function, so this one has to
    // ask before it goes on.
    if (!Ready()) return;
    platform::SetIdentityProvider(&m_shares);
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    // The global pointer refers to a member of this fixture and has to be withdrawn before the
    // fixture dies.
    platform::SetIdentityProvider(nullptr);
    const std::vector<CString> unexpected = uitest::TakeUnexpectedDialogs();
    for (const CString& dialog : unexpected) ADD_FAILURE() << "unexpected dialog: " << dialog;
    VolumeTest::TearDown();
  }

  // Runs the script in the dialog, then cancels it when it is still open.
  void OnNewVolume(std::function<void(uitest::DialogDriver&)> script) {
    // The script is copied into the handler because the dialog opens only after this helper has
    // returned. Whatever the script captured by reference must still be alive then.
    uitest::OnDialog(IDD_NEWVOLUME, [script](uitest::DialogDriver& dialog) {
      script(dialog);
      // A successful OK has already ended the modal loop, and a second End could replace its
      // result with IDCANCEL. A refused OK leaves the loop running, and without the cancel the
      // test would wait for ever.
      if (CWnd::FromHandle(dialog.Handle())->ContinueModal()) dialog.End(IDCANCEL);
    });
  }
  static int IndexOf(uitest::DialogDriver& dialog, const CString& item) {
    const std::vector<CString> items = dialog.Items(IDC_NEWVOLUME_DEVICES);
    // The whole entry is compared, suffix included: "G:" finds a free drive, while "F:" does not
    // find an F listed with a remark in braces. A miss is a non-fatal failure, and the caller goes
    // on with -1.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return static_cast<int>(i);
    ADD_FAILURE() << "not offered: " << item;
    return -1;
  }
  static std::string Text(UINT id) { return static_cast<LPCSTR>(ArchivistLoadString(id)); }
  // The volume file's text with plain line feeds.
  static std::string VolumeFile(const std::string& folder) {
    std::string text = testsupport::ReadBytes(folder + "/ZoroVoz/Volume.Inf");
    std::erase(text, '\r');
    return text;
  }

  NewVolumeShares m_shares;
};

// Five devices go in and four entries come out. E bears an identifier registered in this catalogue
// and is left out; F bears an unknown one and gets a remark; G and srv\vol1 are mapped without a
// volume file and appear plain; silent\daten is never mapped and is marked as unknown.
TEST_P(NewVolume, ScanOffersFreeDevicesAndCreatesTheVolume) {
  const std::string ours = Register("Archiv 12");
  WriteVolumeFile(MapDevice("E"), ours, "Archiv 12");
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, "foreign-volume", "Fremd");
  const std::string g = MapDevice("G");
  MapDevice("srv\\vol1");
  SetDevices({"E", "F", "G", "srv\\vol1", "silent\\daten"});

  std::set<CString> offered;
  // Starts as the opposite of what is expected, so a script that never runs fails the test. The
  // script reads the button before it has chosen a device or typed a name.
  bool okBeforeName = true;
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    const std::vector<CString> items = dialog.Items(IDC_NEWVOLUME_DEVICES);
    offered.insert(items.begin(), items.end());
    okBeforeName = dialog.IsEnabled(IDC_NEWVOLUME_OK);
    dialog.Select(IDC_NEWVOLUME_DEVICES, IndexOf(dialog, "G:"));
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    dialog.SetText(IDC_NEWVOLUME_DESCRIPTION, "Schlaflabor");
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  CNewVolumeDialog dialog;
  CString id, device;
  EXPECT_EQ(dialog.Create(&m_db, id, device, nullptr), 1);
  EXPECT_EQ(offered, (std::set<CString>{"F: {Datentr\xE4ger von anderer Datenbank}", "G:", "\\\\srv\\vol1",
                                        "\\\\silent\\daten {Unbekannt}"}));
  EXPECT_FALSE(okBeforeName);
  EXPECT_STREQ(device, "G:");
  EXPECT_STREQ(Stored("VolumeInfo", "VolumeName", id), "Neu");
  EXPECT_STREQ(Stored("VolumeInfo", "Comment", id), "Schlaflabor");
  // The device had no volume folder: it was made.
  EXPECT_EQ(VolumeFile(g), "[Volume Info]\nVolume ID=" + std::string(id) + "\nVolume Name=Neu\n");
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(NewVolume, AVolumeOfAnotherCatalogueIsReplacedOnlyOnYes) {
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, "foreign-volume", "Fremd");
  SetDevices({"F"});
  const LONG before = Rows("VolumeInfo");
  // No has to come first: it leaves the foreign file as it was, so the second pass meets the same
  // question. After Yes the file bears an identifier of this catalogue.
  for (const int answer : {IDNO, IDYES}) {
    OnNewVolume([&](uitest::DialogDriver& dialog) {
      dialog.Select(IDC_NEWVOLUME_DEVICES, 0);
      dialog.SetText(IDC_NEWVOLUME_NAME, "Ersatz");
      // The box opens inside the click and blocks it, so the answer must be waiting beforehand.
      uitest::AnswerMessageBox(answer);
      dialog.Click(IDC_NEWVOLUME_OK);
    });
    CNewVolumeDialog dialog;
    CString id, device;
    EXPECT_EQ(dialog.Create(&m_db, id, device, "F:"), answer == IDYES ? 1 : 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23115)});
    if (answer == IDNO) {
      EXPECT_EQ(VolumeFile(f), "[Volume Info]\nVolume ID=foreign-volume\nVolume Name=Fremd\n");
      EXPECT_EQ(Rows("VolumeInfo"), before);
    } else {
      EXPECT_EQ(VolumeFile(f), "[Volume Info]\nVolume ID=" + std::string(id) + "\nVolume Name=Ersatz\n");
    }
  }
}

TEST_P(NewVolume, ASilentShareAsksForALogOnAndIsRefusedWhenItIsOurs) {
  const std::string ours = Register("Archiv 12");
  SetDevices({"silent\\daten"});
  // The share gets its volume file only during the log-on, and with an identifier registered here.
  // The scan cannot know this, so the dialog must look at the volume again once the share is
  // connected.
  m_shares.mount = [&](const std::string&) { WriteVolumeFile(MapDevice("silent\\daten"), ours, "Archiv 12"); };
  bool loggedOn = false;
  uitest::OnDialogCaption(ArchivistLoadString(61246), [&](uitest::DialogDriver& login) {
    loggedOn = true;
    login.SetText(4003, "anna");
    login.SetText(4004, "geheim");
    login.Click(IDOK);
  });
  int selection = 0;
  bool okEnabled = true;
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    // The name is filled in first, so that a disabled OK button at the end can only come from the
    // selection that was taken back.
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    uitest::AnswerMessageBox(IDOK);
    dialog.Select(IDC_NEWVOLUME_DEVICES, IndexOf(dialog, "\\\\silent\\daten {Unbekannt}"));
    selection = dialog.Selection(IDC_NEWVOLUME_DEVICES);
    okEnabled = dialog.IsEnabled(IDC_NEWVOLUME_OK);
  });
  CNewVolumeDialog dialog;
  CString id, device;
  EXPECT_EQ(dialog.Create(&m_db, id, device, nullptr), 0);
  EXPECT_TRUE(loggedOn);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(61241)});
  EXPECT_EQ(selection, -1);
  EXPECT_FALSE(okEnabled);
}

TEST_P(NewVolume, NamesInUseOrWithBracketsKeepTheDialogOpen) {
  Register("Archiv 12");
  MapDevice("G");
  SetDevices({"G"});
  const LONG before = Rows("VolumeInfo");
  std::vector<bool> open;
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    dialog.Select(IDC_NEWVOLUME_DEVICES, 0);
    for (const char* name : {"Archiv 12", "Archiv [7]"}) {
      dialog.SetText(IDC_NEWVOLUME_NAME, name);
      uitest::AnswerMessageBox(IDOK);
      dialog.Click(IDC_NEWVOLUME_OK);
      open.push_back(CWnd::FromHandle(dialog.Handle())->ContinueModal() != FALSE);
    }
  });
  CNewVolumeDialog dialog;
  CString id, device;
  EXPECT_EQ(dialog.Create(&m_db, id, device, nullptr), 0);
  EXPECT_EQ(open, (std::vector<bool>{true, true}));
  // The texts come in the order of the names: 23168 for the name already registered, 23576 for the
  // one with brackets.
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{Text(23168), Text(23576)}));
  EXPECT_EQ(Rows("VolumeInfo"), before);
}

TEST_P(NewVolume, FixedPathsAndRecoveredVolumeFiles) {
  // An empty fixed path: the message, and only Cancel.
  bool okEnabled = true, scanEnabled = true;
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    okEnabled = dialog.IsEnabled(IDC_NEWVOLUME_OK);
    scanEnabled = dialog.IsEnabled(IDC_NEWVOLUME_SCAN);
  });
  uitest::AnswerMessageBox(IDOK);
  {
    CNewVolumeDialog dialog;
    CString id;
    EXPECT_EQ(dialog.CreateEx(&m_db, "", id), 0);
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23135)});
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(scanEnabled);

  // A fixed path of its own.
  const std::string h = MapDevice("H");
  // With no device on offer and none selected by the script, the volume can land on H only through
  // the path given to CreateEx.
  SetDevices({});
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    dialog.SetText(IDC_NEWVOLUME_NAME, "Fest");
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  {
    CNewVolumeDialog dialog;
    CString id;
    EXPECT_EQ(dialog.CreateEx(&m_db, "H:", id), 1);
    EXPECT_EQ(VolumeFile(h), "[Volume Info]\nVolume ID=" + std::string(id) + "\nVolume Name=Fest\n");
  }

  // Recovering: nothing without an identifier; with one, the catalogue's name on the chosen device.
  {
    CNewVolumeDialog dialog;
    EXPECT_EQ(dialog.RecoverOnDisk(&m_db, ""), 0);
  }
  const std::string lost = Register("Verloren");
  const std::string g = MapDevice("G");
  SetDevices({"G"});
  // Counted after Register, so an equal count at the end shows that recovery wrote the file and
  // added no second row for the same volume.
  const LONG before = Rows("VolumeInfo");
  CString shownName;
  bool nameEnabled = true;
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    shownName = dialog.Text(IDC_NEWVOLUME_NAME);
    nameEnabled = dialog.IsEnabled(IDC_NEWVOLUME_NAME);
    dialog.Select(IDC_NEWVOLUME_DEVICES, 0);
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  {
    CNewVolumeDialog dialog;
    EXPECT_EQ(dialog.RecoverOnDisk(&m_db, lost.c_str()), 1);
  }
  EXPECT_STREQ(shownName, "Verloren");
  EXPECT_FALSE(nameEnabled);
  EXPECT_EQ(VolumeFile(g), "[Volume Info]\nVolume ID=" + lost + "\nVolume Name=Verloren\n");
  EXPECT_EQ(Rows("VolumeInfo"), before);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(NewVolume, AVolumeFileThatCannotBeWrittenLeavesTheCatalogueAsItWas) {
  const std::string g = MapDevice("G");
  std::filesystem::create_directories(g + "/ZoroVoz/Volume.Inf");  // a folder in its place
  SetDevices({"G"});
  const LONG before = Rows("VolumeInfo");
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    dialog.Select(IDC_NEWVOLUME_DEVICES, 0);
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    uitest::AnswerMessageBox(IDOK);
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  {
    CNewVolumeDialog dialog;
    CString id, device;
    EXPECT_EQ(dialog.Create(&m_db, id, device, nullptr), 0);
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23116)});
  EXPECT_EQ(Rows("VolumeInfo"), before);

  // Registered on the server, then the volume file cannot be written (the disk is full): the row goes again.
  // The embedded catalogue writes files of this process itself, so only the server shows this.
  if (!OnPostgreSQL()) return;
  std::filesystem::remove_all(g + "/ZoroVoz");
  OnNewVolume([&](uitest::DialogDriver& dialog) {
    dialog.Select(IDC_NEWVOLUME_DEVICES, 0);
    dialog.SetText(IDC_NEWVOLUME_NAME, "Voll");
    uitest::AnswerMessageBox(IDOK);
    // The limit covers little more than the click, and its object dies with the script, before the
    // catalogue is asked for its rows. A failed assertion leaves only the script; the helper then
    // still cancels the dialog.
    testsupport::FileSizeLimit full(0);
    ASSERT_TRUE(full.Active());
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  {
    CNewVolumeDialog dialog;
    CString id, device;
    EXPECT_EQ(dialog.Create(&m_db, id, device, nullptr), 0);
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23116)});
  EXPECT_EQ(Rows("VolumeInfo"), before);
}

TEST_P(NewVolume, VolumeFilesOfDevices) {
  const std::string ours = Register("Archiv 12");
  MapDevice("E");
  WriteVolumeFile(MapDevice("F"), ours, "");
  WriteVolumeFile(MapDevice("G"), "foreign-volume", "Fremd");
  WriteVolumeFile(MapDevice("H"), ours, "Archiv 12");
  std::filesystem::create_directories(MapDevice("I") + "/ZoroVoz/Volume.Inf");
  CNewVolumeDialog dialog;
  uitest::OnDialog(IDD_NEWVOLUME, [&](uitest::DialogDriver& driver) {
    // Expected results: 1 for a device with no volume file (E) and also for one with our
    // identifier but an empty name (F), 2 for an identifier unknown here (G), 3 for a registered
    // volume with its name (H), 0 where a folder takes the file's place (I).
    struct Case {
      const char* device;
      int result;
    } cases[] = {{"E:", 1}, {"F:", 1}, {"G:", 2}, {"H:", 3}, {"I:", 0}};
    for (const Case& c : cases) EXPECT_EQ(dialog.ReadVolInfFile(c.device), c.result) << c.device;
    driver.End(IDCANCEL);
  });
  SetDevices({});
  CString id;
  EXPECT_EQ(dialog.CreateEx(&m_db, "E:", id), 0);
}

CATTEST_ENGINES(NewVolume);

}  // namespace
