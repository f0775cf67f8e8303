// What the tests reach inside the standard module (tests only): its settings and arrays, windows
// planted without being created, and its settings record as Serialize writes and reads it. The module is
// CStdModule in every other respect: its run-time class, and so its stored object record, are CStdModule's.
#pragma once

#include <vector>

#include "liveplot/modules/stdmodule.h"

class CTestStdModule : public CStdModule {
 public:
  CTestStdModule() = default;

  using CStdModule::Pairs;
  using CStdModule::Settings;
  using CStdModule::Values;

  // Hands the module windows of each graph type, not created (it deletes them); any may be null.
  void PlantWindows(CLivePlotWnd* trend, CLPPresenceWnd* presence, CLPMaxMinWnd* maxMin, CDigitalBaseWnd* digital);

  // The settings record as Serialize writes and reads it, without the object stream's class record.
  std::vector<BYTE> StoreSettings();
  // Loads the settings from the bytes; the archive errors pass to the caller.
  void LoadSettings(const std::vector<BYTE>& record);
};
