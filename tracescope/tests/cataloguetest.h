// The workstation's catalogue for the review program's tests: the drive X: is a folder of the test carrying the
// volume file of the catalogue's volume "Archiv 1", patient P-1 has its "<Default>" folder, and access is free
// (the program's own dialogs and documents open the catalogue themselves). And a window that counts the
// catalogue's change announcements.
#pragma once

#include <string>
#include <tuple>

#include "archivist/testsupport/volumetest.h"
#include "platform/ui/window.h"
#include "shelltest.h"

namespace tscatalogue {

class CatalogueTest : public volumetest::VolumeTest {
 protected:
  explicit CatalogueTest(const char* database) : VolumeTest(database) {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    UseMessagesAndObjectIds();
    shelltest::TestUserRoot::Get();
    const std::string volume = Register("Archiv 1");
    m_x = MapDevice("X");
    WriteVolumeFile(m_x, volume, "Archiv 1");
    SetDevices({"X"});
    std::tie(m_patient, m_folder) = PatientWithDefaultFolder("P-1");
    WithRights(0);
  }

  // P-1's row and its "<Default>" folder; the local folder of X:.
  std::string m_patient, m_folder, m_x;
};

// A top-level window of this process that counts "DB_FORCEREAD".
class ForceReadListener : public CWnd {
 public:
  ~ForceReadListener() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  bool Start() {
    m_message = RegisterWindowMessage("DB_FORCEREAD");
    return CreateEx(0, nullptr, "Katalogleser", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 80), nullptr, 0) != FALSE;
  }
  int received = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (m_message != 0 && message == m_message) {
      ++received;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  UINT m_message = 0;
};

}  // namespace tscatalogue
