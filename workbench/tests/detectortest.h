// The detector-defaults stand-in registered in a private hive for one test: COM started, the server
// library loaded and its classes registered; FailQueries(1) makes the components refuse their queries.
// Made with kSurroundings, it registers its classes in the hive of the test process's surroundings instead,
// which the programs the test starts read too.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/base/com.h"
#include "platform/base/module.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace wbtest {

class DetectorStandIn {
 public:
  enum Hive { kOwn, kSurroundings };

  explicit DetectorStandIn(Hive hive = kOwn) {
    if (hive == kOwn) {
      m_machine.emplace("QUILMARA_MACHINE_DIR", m_folder / "machine");
      m_config.emplace("XDG_CONFIG_HOME", m_folder / "config");
    }
    EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));  // S_FALSE where the thread had started COM before
    m_library = LoadLibrary(testsupport::BuildLibrary("detectordefaults").c_str());
    EXPECT_NE(m_library, nullptr);
    if (!m_library) return;
    m_register = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, "DllRegisterServer"));
    m_failQueries = reinterpret_cast<void (*)(int)>(GetProcAddress(m_library, "DetectorDefaultsFailQueries"));
    EXPECT_NE(m_register, nullptr);
    EXPECT_NE(m_failQueries, nullptr);
    EXPECT_EQ(Register(), S_OK);
  }
  ~DetectorStandIn() {
    if (m_failQueries) m_failQueries(0);
    if (m_library) FreeLibrary(m_library);
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  DetectorStandIn(const DetectorStandIn&) = delete;
  DetectorStandIn& operator=(const DetectorStandIn&) = delete;

  // Registers the five classes again (after a test left one out of the hive).
  HRESULT Register() const { return m_register ? m_register() : E_FAIL; }
  void FailQueries(int fail) const {
    if (m_failQueries) m_failQueries(fail);
  }
  const testsupport::TempFolder& Folder() const { return m_folder; }

 private:
  testsupport::TempFolder m_folder{"detectordefaults"};
  std::optional<testsupport::ScopedVariable> m_machine;
  std::optional<testsupport::ScopedVariable> m_config;
  HMODULE m_library = nullptr;
  HRESULT (*m_register)() = nullptr;
  void (*m_failQueries)(int) = nullptr;
};

}  // namespace wbtest
