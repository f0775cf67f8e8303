// Surroundings of the tests of the processor views (key filters and the filtering adapter, the processor
// list, the template viewer): the processing stand-in loaded and registered in a private machine hive, a
// small recording whose montages the manager offers, and a manager over the scripted processors listed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "proctest.h"
#include "testroot.h"
#include "workbench/processing/procmgr.h"

namespace procview {

struct FileCloser {
  void operator()(CSigFile* file) const {
    if (file) file->Close();
  }
};

class Surroundings {
 public:
  explicit Surroundings(const std::vector<proctest::Reformatted>& reformatted = {{"Extra", {{"Doppelt", "C3*2"}}}}) {
    wbtest::Templates();
    CProcessorManager::SetExporterFolderForTesting(folder.path().c_str());
    file.reset(proctest::MakeRecording(folder / "aufnahme.eeg", reformatted));
  }
  ~Surroundings() { CProcessorManager::SetExporterFolderForTesting(nullptr); }
  Surroundings(const Surroundings&) = delete;
  Surroundings& operator=(const Surroundings&) = delete;

  bool Ready() const { return library.Ready() && file != nullptr; }
  ProcessorScript& Script(int i) { return library.Script(i); }
  // Lists scripted class i under the name, with its first identification string "ID-<name>".
  ProcessorScript& Scripted(int i, const char* name, UINT categories = 1) {
    ProcessorScript& script = library.Script(i);
    script.name = name;
    script.ids[0] = std::string("ID-") + name;
    script.categories = categories;
    script.specs.SetRunsDuringRecording(1);
    EXPECT_TRUE(proctest::List(std::string("Eintrag ") + std::to_string(i), CLSID_ScriptedProcessors[i]));
    return script;
  }
  // Scripted class i as above, with what it uses and its own settings folder (named after the test's folder).
  ProcessorScript& ScriptedWithFiles(int i, const char* name, bool montage, bool general, bool additional,
                                     bool video = false) {
    ProcessorScript& script = Scripted(i, name);
    script.specs.SetUsesMontage(montage);
    script.specs.SetUsesGeneralSettingsFile(general);
    script.specs.SetUsesAdditionalParameterFile(additional);
    script.specs.SetSupportsDigitalVideo(video);
    kvtrecord::SetText(script.specs.szSettingsFolder, FolderName().c_str());
    return script;
  }
  std::string FolderName() const { return std::filesystem::path(folder.path()).filename().string(); }
  // The processors' settings folder, in the suite's form with a trailing backslash.
  std::string SettingsFolder() const { return std::string(KvtGetProcSettingsPath()) + FolderName() + "\\"; }
  // An empty file of that name in the settings folder (made when missing).
  void Touch(const std::string& name) const {
    CreateDirectory(SettingsFolder().c_str(), nullptr);
    CFile file((SettingsFolder() + name).c_str(), CFile::modeCreate | CFile::modeWrite);
  }
  // The manager loaded in the mode and set up over the recording for the patient.
  void Load(CProcessorManager& manager, int mode = 1, const char* patient = "P-1") {
    CString error;
    ASSERT_EQ(manager.LoadDLLs(mode, error), 1);
    ASSERT_EQ(manager.InitSettings(proctest::MontageOf(file.get()), patient, nullptr, error), 1) << error;
  }
  const CRecordingMontage* Montage() const { return proctest::MontageOf(file.get()); }

  testsupport::TempFolder folder{"procview"};
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder / "machine"};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder / "config"};
  wbtest::AssertCounter reports;
  proctest::ProcessorLibrary library;
  std::unique_ptr<CSigFile, FileCloser> file;
};

}  // namespace procview
