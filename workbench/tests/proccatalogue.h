// A processor over a catalogue of the test's own (Archivist's catalogue fixtures), for the tests of the
// processor set-up dialog and of the processor list: the additional parameter files of the catalogue lie on
// a storage volume mounted for the test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/volumetest.h"
#include "commons/commonsutil.h"
#include "platform/base/identity.h"
#include "platform/ui/testdriver.h"
#include "proctest.h"
#include "testroot.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/procmgr.h"

namespace proctest {

struct CatalogueFileCloser {
  void operator()(CSigFile* file) const {
    if (file) file->Close();
  }
};

// The workstation's catalogue is an embedded catalogue of the test's own, with two patients and the volume
// "Archiv 3", mounted on E:. The processor uses additional parameter files only.
// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct PrivateRoot {
  PrivateRoot() { wbtest::Templates(); }
};

class ProcessorCatalogue : private PrivateRoot, public volumetest::VolumeTest {
 protected:
  ProcessorCatalogue() : VolumeTest("qm_sesset") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    // Test processes run side by side: the workstation's catalogue must be named in this process's own root.
    ASSERT_EQ(std::string(KvDBaseIniPath()).rfind(wbtest::UserRoot(), 0), 0u) << KvDBaseIniPath();
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    UseWorkstationCatalogue("(local)$Catalog", "PC7");
    platform::SetIdentityProvider(&m_user);
    m_anna = PatientWithDefaultFolder("1001").first;
    m_bernd = PatientWithDefaultFolder("1002").first;
    m_archiv3 = Register("Archiv 3");
    m_e = MapDevice("E");
    WriteVolumeFile(m_e, m_archiv3, "Archiv 3");
    SetDevices({"E"});

    ASSERT_TRUE(m_library.Ready());
    m_script.name = "Proz";
    m_script.specs.SetRunsDuringRecording(1);
    m_script.specs.SetUsesAdditionalParameterFile(1);
    ASSERT_TRUE(proctest::List("Proz", CLSID_ScriptedProcessors[0]));
    m_recording.reset(proctest::MakeRecording(m_temp / "a.eeg"));
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    m_recording.reset();
    Fresh();
    platform::SetIdentityProvider(nullptr);
    VolumeTest::TearDown();
  }
  // A file of the patient in the catalogue, on "Archiv 3" in its "ZoroVoz" folder, and there with its text
  // from byte 62 unless it is a file the volume lacks; its full path.
  std::string AddFile(const std::string& owner, const std::string& name, const char* description,
                      const char* type = "SXT", bool present = true) {
    CFileInfo file;
    file.SetFileInstance(description);
    file.SetFileDescription(description);
    file.SetFileType(type);
    file.SetDbOwnerId(owner.c_str());
    file.SetDbVolumeId(m_archiv3.c_str());
    file.SetPath(("\\ZoroVoz\\" + name).c_str());
    InsertFile(file);
    const std::string text = std::string("Datei ") + description + "\r\nElektroden: 19";
    if (present)
      testsupport::WriteBytes(m_e + "/ZoroVoz/" + name,
                              proctest::SettingsFile(static_cast<DWORD>(62 + text.size() + 1), text + '\0' + "Rest"));
    return "E:\\ZoroVoz\\" + name;
  }
  void Load(CProcessorManager& manager, const std::string& patient) {
    CString error;
    ASSERT_EQ(manager.LoadDLLs(1, error), 1);
    ASSERT_EQ(manager.InitSettings(proctest::MontageOf(m_recording.get()), patient.c_str(), nullptr, error), 1);
  }
  // The additional parameter files of the processor lists' tests: Anna's and Bernd's "SXT" files, one of
  // Anna's that the processor refuses and a recording. For every patient's files, then for Anna's alone
  // (per-patient files), `check` runs on a manager loaded for Anna with her file chosen, through an adapter.
  struct ListedFiles {
    bool perPatient;
    std::vector<CString> listed;  // descriptions
    std::vector<std::string> paths;
  };
  void ForListedFiles(
      const std::function<void(const ListedFiles&, CProcessorManager&, CProcessorManagerKeyFilteringAdapter&)>& check) {
    const std::string a = AddFile(m_anna, "a.sxt", "Schlaf Anna");
    const std::string b = AddFile(m_bernd, "b.sxt", "Schlaf Bernd");
    const std::string refused = AddFile(m_anna, "r.sxt", "Abgelehnt");
    AddFile(m_anna, "s.sig", "Aufnahme", "SIG");
    m_script.parameterFileResult[refused] = {1, 3};
    const ListedFiles cases[] = {{false, {"Schlaf Anna", "Schlaf Bernd"}, {a, b}}, {true, {"Schlaf Anna"}, {a}}};
    for (const ListedFiles& c : cases) {
      SCOPED_TRACE(c.perPatient);
      m_script.specs.SetParameterFilesPerPatient(c.perPatient ? 1 : 0);
      CProcessorManager manager;
      Load(manager, m_anna);
      manager.SetParamAt(0, "", "", c.paths.front().c_str(), 0, nullptr);
      CProcessorManagerKeyFilteringAdapter adapter(nullptr, &manager);
      check(c, manager, adapter);
    }
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  }
  // A processor list in a dialog of the test's own, opened for each case of ForListedFiles: `make` builds the
  // dialog (template `dialogId`, its list the member `list` and the control `listId`) over the adapter. Row 0
  // selected, the list's additional parameters selector (its child `selectorId`) offers the case's files, the
  // stored one selected, and `paths` gives their full paths; choosing the last stores its full path, and
  // the row then reads `rowStart` followed by that file's description.
  template <class Make, class Paths>
  void CheckListOffersCatalogueFiles(UINT dialogId, int listId, int selectorId, const char* rowStart, Make make,
                                     Paths paths) {
    uitest::StartToolkit();
    ForListedFiles([&](const ListedFiles& c, CProcessorManager& manager, CProcessorManagerKeyFilteringAdapter& adapter) {
      const auto dialog = make(adapter);
      bool ran = false;
      uitest::OnDialog(dialogId, [&](uitest::DialogDriver& d) {
        ran = true;
        uitest::PumpMessages();
        uitest::DialogDriver list(dialog->list.m_hWnd);
        d.Select(listId, 0);
        CheckListedFiles(list, selectorId, paths(*dialog), c, manager);
        EXPECT_EQ(dialog->list.GetTextAt(0), rowStart + c.listed.back());
        d.Click(IDCANCEL);
      });
      dialog->DoModal();
      EXPECT_TRUE(ran);
    });
  }

 private:
  static void CheckListedFiles(uitest::DialogDriver& list, int id, const CStringArray& paths, const ListedFiles& c,
                               CProcessorManager& manager) {
    EXPECT_EQ(list.Items(id), c.listed);
    EXPECT_EQ(list.Selection(id), 0) << "the stored file";
    std::vector<std::string> shown;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) shown.emplace_back(paths[i]);
    EXPECT_EQ(shown, c.paths);
    list.Select(id, static_cast<int>(c.listed.size()) - 1);
    CString additional;
    manager.GetParamAt(0, nullptr, nullptr, &additional, nullptr, nullptr);
    EXPECT_EQ(std::string(additional), c.paths.back());
  }

 protected:

  // The montage index and general settings path the processor's own set-up was called with, one line per
  // call.
  std::vector<std::string> EditorCalls() const {
    std::vector<std::string> calls;
    const std::string call = "Proz EditGeneralSettings " + std::string(KvtGetProcSettingsPath()) + " ";
    for (const std::string& line : m_library.Log())
      if (line.rfind(call, 0) == 0) calls.push_back(line.substr(call.size()));
    return calls;
  }
  // The paths the processor was asked to check, in order.
  std::vector<std::string> Checked() const {
    std::vector<std::string> paths;
    const std::string call = "Proz CheckParameterFile ";
    for (const std::string& line : m_library.Log())
      if (line.rfind(call, 0) == 0) paths.push_back(line.substr(call.size()));
    return paths;
  }

  cattest::LoneUser m_user;
  proctest::ProcessorLibrary m_library;
  ProcessorScript& m_script = m_library.Script(0);
  std::unique_ptr<CSigFile, CatalogueFileCloser> m_recording;
  std::string m_anna, m_bernd, m_archiv3, m_e;
};

}  // namespace proctest
