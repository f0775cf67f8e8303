// The surroundings of tests that reach the report manager: the report tests' catalogue, COM on the test's
// thread, the stand-in server registered, its template folders (shared and local) and call log in the
// test's folder, and the viewer and printer helper that marks a document it was given.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/testsupport/reporttest.h"
#include "platform/base/com.h"
#include "platform/base/module.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "standins/reportmanager/rptsettings.h"
#include "testsupport/buildtree.h"

namespace rptmgrtest {

// The dialog scripts of one test: none left over from before, and every dialog or box that no script
// answered is a failure.
inline void StartScripts() {
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  uitest::TakeMessageBoxes();
}
inline void FinishScripts() {
  for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
  uitest::ClearScripts();
}

class ReportManagerTest : public reporttest::ReportTest {
 protected:
  explicit ReportManagerTest(const char* database) : ReportTest(database) {}
  void SetUp() override {
    ReportTest::SetUp();
    if (!Ready()) return;
    // The toolkit may have initialised COM on this thread already.
    ASSERT_GE(CoInitialize(nullptr), 0);
    m_com = true;
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    std::filesystem::create_directories(m_temp / "shared");
    std::filesystem::create_directories(m_temp / "local");
    Setting(rptmgr::kSharedTemplates, m_temp / "shared");
    Setting(rptmgr::kLocalTemplates, m_temp / "local");
    Setting(rptmgr::kCallLog, m_temp / "calls.log");
    Setting(rptmgr::kViewer, testsupport::BuildProgram("reportviewer_helper"));
    Setting(rptmgr::kPrinter, testsupport::BuildProgram("reportviewer_helper"));
  }
  void TearDown() override {
    if (m_com) {
      CoFreeUnusedLibraries();
      CoUninitialize();
    }
    ReportTest::TearDown();
  }

  static HRESULT CallExport(const char* name) {
    HMODULE library = LoadLibrary(testsupport::BuildLibrary("reportmanager").c_str());
    if (!library) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, name));
    HRESULT hr = entry ? entry() : E_FAIL;
    FreeLibrary(library);
    return hr;
  }
  static void Setting(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, rptmgr::kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  // A template document in the folder ("shared" or "local") with its flags.
  void AddTemplate(const char* folder, const std::string& file, const std::string& bytes, DWORD flags) {
    testsupport::WriteBytes(m_temp / (std::string(folder) + "/" + file), bytes);
    const std::string name = file.substr(0, file.rfind('.'));
    WritePrivateProfileString(name.c_str(), "Flags", std::to_string(flags).c_str(),
                              (m_temp / (std::string(folder) + "/" + rptmgr::kTemplatesIni)).c_str());
  }
  // The call log's lines.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::ifstream in(m_temp / "calls.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines of the log that begin with the text.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Calls())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  void ClearCalls() const { std::filesystem::remove(m_temp / "calls.log"); }

  // The text of the BSTR, freed.
  static std::string Take(BSTR text) {
    const std::string result(static_cast<LPCSTR>(CString(text ? text : u"")));
    SysFreeString(text);
    return result;
  }

 private:
  bool m_com = false;
};

}  // namespace rptmgrtest
