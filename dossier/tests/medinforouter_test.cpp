// The router against a registry configuration in a test's own machine hive and plug-in modules copied into
// a test folder: the stand-in, a plug-in of another class and a module that does not name its class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "dossier/medinforouter.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

// The configured repositories are subkeys of this key, while the selection is a value of the key
// itself.
const char kSettingsKey[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Medical Info Repositories Settings";

// One subkey to be written by Configure; className must equal what a plug-in answers for that
// plug-in to be used.
struct Repository {
  const char* subkey;
  const char* name;
  const char* className;
  bool complete;  // false: "Class Path" is missing
};

// Gives each test its own machine hive, user folder, plug-in folder and patient file below one
// temporary folder. A test first calls Configure, and Select if a choice is to exist already, and
// only then lets a router read the settings.
class RouterTest : public ::testing::Test {
 protected:
  // Scripts and recorded dialogs left over from an earlier test are dropped first, so that
  // TearDown judges this test alone. The environment variables must point into the temporary
  // folder before the first registry call, or the test would work on another hive.
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    setenv("QUILMARA_MACHINE_DIR", (folder_ / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ / "user").c_str(), 1);
    plugins_ = folder_ / "plugins";
    ASSERT_TRUE(CreateDirectory(plugins_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectory((folder_ / "exports").c_str(), nullptr));
    for (const char* plugin : {"MIRSecond.so", "MIRNameless.so"}) {
      ASSERT_TRUE(CopyFile(testsupport::BuildPath(std::string("testplugins/") + plugin).c_str(),
                           (plugins_ + "/" + plugin).c_str(), FALSE));
    }
    ASSERT_TRUE(
        CopyFile(testsupport::BuildPath("mir/MIRStandIn.so").c_str(), (plugins_ + "/MIRStandIn.so").c_str(), FALSE));
    patients_ = folder_ / "patients.ini";
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // plug-in reads it. The section name 4711 is the patient id that the tests import, and
    // ExportFolder is where exported reports are expected.
    std::ofstream(patients_) << "[Repository]\r\nExportFolder=" << (folder_ / "exports")
                             << "\r\n[4711]\r\nLastName=M\xFCller\r\nFirstName=Anna\r\nBirthDate=1961-02-03\r\n"
                                "Sex=2\r\nHeight=1.68\r\nWeight=61.5\r\n";
  }
  void TearDown() override {
    // A dialog that no script answered fails the test here, which also covers the calls that are
    // expected to run without one.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    unsetenv("QUILMARA_MACHINE_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }

  // Writes one subkey for each repository and no selection. All of them share the same patient
  // file and plug-in folder, so only the class name decides which module serves them. A failed
  // ASSERT in here leaves this helper but not the calling test.
  void Configure(std::initializer_list<Repository> repositories) {
    HKEY settings = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                             nullptr),
              ERROR_SUCCESS);
    for (const Repository& r : repositories) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyEx(settings, r.subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      SetString(key, "Repository Name", r.name);
      SetString(key, "Location String", patients_.c_str());
      SetString(key, "Class Name", r.className);
      // The value is left out altogether, not written empty, so that reading it fails.
      if (r.complete) SetString(key, "Class Path", plugins_.c_str());
      RegCloseKey(key);
    }
    RegCloseKey(settings);
  }

  static void SetString(HKEY key, const char* name, const char* value) {
    // The size counts the terminator, as REG_SZ data should: "Second" is stored with 7 bytes.
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
  }

  // Stores the choice as a user's earlier OK would have left it: by repository name, not by subkey
  // or index. RegCreateKeyEx opens the key when Configure has already made it.
  void Select(const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetString(key, "Selected Repository Identifier", name);
    RegCloseKey(key);
  }

  // The stored selection; "<missing>" when there is none.
  static std::string Selected() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char value[300] = {};
    // One byte less than the zeroed buffer, so a terminator remains even when the stored data has
    // none; strnlen then drops the one that is normally counted in the size.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueEx(key, "Selected Repository Identifier", nullptr, &type,
                                        reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    // An empty stored value gives "", which the tests can tell apart from a value that does not
    // exist.
    return result == ERROR_SUCCESS ? std::string(value, strnlen(value, size)) : "<missing>";
  }

  // 201 is the list's control id in dialog 101. LB_GETTEXT is given no buffer size, so an entry
  // must stay below 300 characters.
  static std::string ListItem(HWND dialog, int index) {
    char text[300] = {};
    ::SendDlgItemMessage(dialog, 201, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }

  // Declared first and therefore destroyed last, after the paths that were built from it.
  testsupport::TempFolder folder_{"qm-router"};
  std::string plugins_;
  std::string patients_;
};

TEST_F(RouterTest, ChoosingARepositoryStoresItAndImportsThroughItsPlugIn) {
  // The literal is split after \xFC because the following d is a hexadecimal digit and would be
  // taken into the escape.
  Configure({{"A", "Klinik Nord", "Second", true}, {"B", "Klinik S\xFC" "d", "MIRStandIn", true}});
  std::unique_ptr<CMedicalInfoRouter> router(DossrCreateMedicalInfoRouter());
  ASSERT_EQ(router->Init(), MIR_OK);
  EXPECT_EQ(router->GetSelectedRepository(), nullptr);

  CString caption;
  int count = 0, initial = -1;
  std::string entries[3];
  // The script has to be registered before ImportPatient, which opens the dialog and returns only
  // after it is closed. What the script sees is kept in the locals above and compared afterwards.
  uitest::OnDialog(101, [&](uitest::DialogDriver& d) {
    caption = d.Caption();
    count = static_cast<int>(::SendDlgItemMessage(d.Handle(), 201, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < 3; ++i) entries[i] = ListItem(d.Handle(), i);
    initial = d.Selection(201);
    // Entry 2 is the repository with index 1, since entry 0 is "KEINE".
    d.Select(201, 2);
    EXPECT_TRUE(d.SaveImage((folder_ / "select_repository.png").c_str()));
    d.Click(IDOK);
  });
  CLightWeightPatientInfo patient;
  EXPECT_EQ(router->ImportPatient(&patient, "4711"), 0u);
  EXPECT_EQ(caption, "Netzdatenbank ausw\xE4hlen");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(entries[0], "KEINE");
  EXPECT_EQ(entries[1], "Klinik Nord");
  EXPECT_EQ(entries[2], "Klinik S\xFC" "d");
  EXPECT_EQ(initial, 0);
  EXPECT_EQ(Selected(), "Klinik S\xFC" "d");
  // The stand-in filled the record: it was created from the second repository's settings record.
  EXPECT_STREQ(patient.GetLastName(), "M\xFCller");
  EXPECT_STREQ(patient.GetBirthDate(), "1961-02-03");
  EXPECT_EQ(patient.GetSex(), 2u);
  EXPECT_DOUBLE_EQ(patient.GetHeight(), 1.68);
  ASSERT_NE(router->GetSelectedRepository(), nullptr);
  char name[256] = {};
  router->GetSelectedRepository()->GetName(name);
  EXPECT_STREQ(name, "Klinik S\xFC" "d");

  // The same repository again is kept, not made anew.
  CMedInfoRepository* before = router->GetSelectedRepository();
  // Index 1 does not count the "KEINE" entry, so these are the settings of the repository just
  // chosen. Comparing the pointers shows that the object itself was kept.
  EXPECT_EQ(router->CreateMedInfoRepository(router->GetRepositorySettings(1)), MIR_OK);
  EXPECT_EQ(router->GetSelectedRepository(), before);

  // Without a dialog now: the selection is stored.
  EXPECT_EQ(router->ImportPatient(&patient, "unknown"), 1u);
  EXPECT_EQ(router->ExecuteFunction(1, 0), 1u);  // the stand-in's patient count
}

TEST_F(RouterTest, CancelStoresNoSelectionAndAnEmptyConfigurationShowsNoDialog) {
  Configure({{"A", "Klinik Nord", "Second", true}, {"B", "Klinik Ost", "MIRStandIn", true}});
  {
    std::unique_ptr<CMedicalInfoRouter> router(DossrCreateMedicalInfoRouter());
    router->Init();
    uitest::OnDialog(101, [&](uitest::DialogDriver& d) {
      // An entry is marked before the cancel to show that marking alone chooses nothing.
      d.Select(201, 1);
      d.Click(IDCANCEL);
    });
    CLightWeightPatientInfo patient;
    EXPECT_EQ(router->ImportPatient(&patient, "4711"), MIR_NONE_CHOSEN);
    // The value exists but is empty; without it Selected would answer "<missing>".
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(router->GetSelectedRepository(), nullptr);
  }
  // No configuration at all: a machine hive of its own.
  setenv("QUILMARA_MACHINE_DIR", (folder_ / "empty-machine").c_str(), 1);
  std::unique_ptr<CMedicalInfoRouter> router(DossrCreateMedicalInfoRouter());
  router->Init();
  EXPECT_FALSE(router->IsRepositorySelected());
  EXPECT_EQ(router->UserSelection(), MIR_NO_REPOSITORY);
  CLightWeightFileReport report;
  EXPECT_EQ(router->ExportReport(&report, nullptr, ""), MIR_NO_REPOSITORY);
}

TEST_F(RouterTest, AnIncompleteRepositoryEndsTheListWithWhatWasRead) {
  // B lacks its class path. C is complete but comes after B, so the list ends up with A alone,
  // while GetNbRepositories still counts all three subkeys.
  Configure({{"A", "Klinik Nord", "Second", true}, {"B", "Klinik Ost", "MIRStandIn", false},
             {"C", "Klinik West", "MIRStandIn", true}});
  CMedicalInfoRouter router;
  EXPECT_EQ(router.CreateRepositorySettingsList(), MIR_INCOMPLETE_CONFIGURATION);
  ASSERT_EQ(router.GetNbMedInfoRepositories(), 1);
  EXPECT_STREQ(router.GetRepositorySettings(0)->m_szRepositoryName, "Klinik Nord");
  EXPECT_EQ(router.GetNbRepositories(), 3);
}

TEST_F(RouterTest, ValuesOfTheirFullLengthAreRead) {
  // 255 characters and the terminator: the 256 bytes a value may hold.
  const std::string longest(255, 'x');
  // The second repository shows that a name filling its whole buffer does not disturb the entry
  // read after it.
  Configure({{"A", longest.c_str(), "MIRStandIn", true}, {"B", "Klinik Ost", "MIRStandIn", true}});
  Select(longest.c_str());
  CMedicalInfoRouter router;
  EXPECT_EQ(router.CreateRepositorySettingsList(), MIR_OK);
  ASSERT_EQ(router.GetNbMedInfoRepositories(), 2);
  EXPECT_EQ(router.GetRepositorySettings(0)->m_szRepositoryName, longest);
  EXPECT_STREQ(router.GetRepositorySettings(1)->m_szRepositoryName, "Klinik Ost");
  EXPECT_TRUE(router.IsRepositorySelected());
  char name[256] = {};
  router.GetCurrentRepositoryName(name);
  // The bounded length keeps the comparison inside the 256 bytes even if the terminator were lost,
  // so a mistake shows as a wrong text and not as a read past the array.
  EXPECT_EQ(std::string(name, strnlen(name, sizeof name)), longest);
  EXPECT_TRUE(router.CreateSelectedRepository());
}

TEST_F(RouterTest, AClassNoModuleAnswersMakesEveryExchangeFailAndLeavesTheModulesLoaded) {
  // The modules in the folder answer "Second" or "MIRStandIn" or give no class name, so "Nobody"
  // matches none of them.
  Configure({{"A", "Klinik Nord", "Nobody", true}});
  Select("Klinik Nord");
  std::unique_ptr<CMedicalInfoRouter> router(DossrCreateMedicalInfoRouter());
  router->Init();
  CLightWeightPatientInfo patient;
  CLightWeightFileReport report;
  EXPECT_EQ(router->ExportReport(&report, &patient, ""), MIR_NOT_CREATED);
  EXPECT_EQ(router->ImportPatient(&patient, "4711"), MIR_NOT_CREATED);
  EXPECT_EQ(router->RefreshPatientInfo("4711", &patient, ""), MIR_NOT_CREATED);
  // QueryExistFunction returns int where the other exchanges return UINT, hence the cast of the
  // code.
  EXPECT_EQ(router->QueryExistFunction(1), static_cast<int>(MIR_NOT_CREATED));
  EXPECT_EQ(router->ExecuteFunction(1, 0), MIR_NOT_CREATED);
  // Every module of the folder was asked and stays loaded; the one without a class name was passed over.
  for (const char* plugin : {"MIRSecond.so", "MIRNameless.so", "MIRStandIn.so"}) {
    // GetModuleHandle finds a module only if it is already loaded and does not load it, so the
    // check cannot bring about what it tests.
    EXPECT_NE(GetModuleHandle((plugins_ + "/" + plugin).c_str()), nullptr) << plugin;
  }
}

TEST_F(RouterTest, ExportedReportsLandInTheStandInsFolderAndCannotLeaveIt) {
  Configure({{"A", "Klinik Nord", "MIRStandIn", true}});
  Select("Klinik Nord");
  const std::string contents = folder_ / "report.tmp";
  // The temporary stream closes here, so the text is on disk before the export copies it.
  std::ofstream(contents) << "Befundtext";
  CMedicalInfoRouter router;
  router.Init();
  ASSERT_NE(router.GetSelectedRepository(), nullptr);

  CLightWeightPatientInfo patient;
  patient.SetPatientId1("4711");
  CLightWeightFileReport report;
  report.SetReportName("Befund");
  // The type carries its own dot: "Befund" and ".txt" give Befund.txt in the export folder.
  report.SetReportType(".txt");
  report.SetContentAsFile(contents.c_str());
  EXPECT_EQ(router.ExportReport(&report, &patient, ""), 0u);
  std::ifstream exported(folder_ / "exports/Befund.txt");
  std::string text;
  std::getline(exported, text);
  EXPECT_EQ(text, "Befundtext");

  // Joined to the export folder, this name would lead to Befund.txt one level up, in the test's
  // own folder. The plug-in must answer 1, and the attribute query below confirms that nothing was
  // written there.
  report.SetReportName("../Befund");
  EXPECT_EQ(router.ExportReport(&report, &patient, ""), 1u);
  EXPECT_EQ(GetFileAttributes((folder_ / "Befund.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
