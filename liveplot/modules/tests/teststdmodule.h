// The standard module as the tests, the fuzz targets and the benchmarks use it until it is complete
// (tests only): CStdModule with the operations it does not have yet failing loudly, so that nothing here
// can rest on them. The alarm check only frees the array storage a pass retired (the kit's workspace calls
// it after every pass); the value analyses keep a copy of the records they were handed.
#pragma once

#include <vector>

#include "liveplot/modules/stdmodule.h"

class CTestStdModule : public CStdModule {
 public:
  CTestStdModule() = default;

  using CStdModule::GetRecords;
  using CStdModule::Pairs;
  using CStdModule::Settings;
  using CStdModule::Values;

  // The records of the last run of the value analyses.
  const std::vector<tagSTDRECORD>& GetAnalysedRecords() const { return m_analysed; }
  // Hands the module windows of each graph type, not created (it deletes them); any may be null.
  void PlantWindows(CLivePlotWnd* trend, CLPPresenceWnd* presence, CLPMaxMinWnd* maxMin, CDigitalBaseWnd* digital);

  // The settings record as Serialize writes and reads it, without the object stream's class record.
  std::vector<BYTE> StoreSettings();
  // Loads the settings from the bytes; the archive errors pass to the caller.
  void LoadSettings(const std::vector<BYTE>& record);

  void CheckAlarm() override { FreeRetiredArrays(); }

  int EditSettings(int, int) override { NotBuilt("EditSettings"); }
  void GetDescription(CString&) override { NotBuilt("GetDescription"); }
  void GetValueText(CString&, UINT, int) override { NotBuilt("GetValueText"); }
  int CreateGraphWindow(RECT, int, CWnd*, int, int) override { NotBuilt("CreateGraphWindow"); }
  void DestroyGraphWindow() override { NotBuilt("DestroyGraphWindow"); }
  void DisplayCursor(double, double) override { NotBuilt("DisplayCursor"); }
  int IsCursorVisible() override { NotBuilt("IsCursorVisible"); }
  void MarkSection(double, double, int) override { NotBuilt("MarkSection"); }
  void HideSection() override { NotBuilt("HideSection"); }
  void GetRectSection(double*, double*) override { NotBuilt("GetRectSection"); }
  int IsSectionMarked() override { NotBuilt("IsSectionMarked"); }
  void SendKeyDown(int) override { NotBuilt("SendKeyDown"); }
  double GetCursor() override { NotBuilt("GetCursor"); }
  void GetXRange(double*, double*) override { NotBuilt("GetXRange"); }
  void SetXRange(double, double) override { NotBuilt("SetXRange"); }
  void GetXDataRange(double*, double*, double*) override { NotBuilt("GetXDataRange"); }
  int GetXAxisPlacement() override { NotBuilt("GetXAxisPlacement"); }
  void MoveGraph(int, int, int, int) override { NotBuilt("MoveGraph"); }
  void SetNumXTicks(int) override { NotBuilt("SetNumXTicks"); }
  UINT PrGetXAxisPlacement(CDC*) override { NotBuilt("PrGetXAxisPlacement"); }
  CFont* GetPrBaseFont(CDC*) override { NotBuilt("GetPrBaseFont"); }
  void OnBeginPrinting(CDC*, CPrintInfo*, RECT, UINT) override { NotBuilt("OnBeginPrinting"); }
  void OnPrint(CDC*, CPrintInfo*) override { NotBuilt("OnPrint"); }
  int GetValueTextWidth() override { NotBuilt("GetValueTextWidth"); }
  void SetYAxisPlacement(UINT) override { NotBuilt("SetYAxisPlacement"); }
  void SetLargeFont(int) override { NotBuilt("SetLargeFont"); }
  void SetCurrentTool(int) override { NotBuilt("SetCurrentTool"); }
  void SetTimeScale(float) override { NotBuilt("SetTimeScale"); }
  void SetTimeMode(int) override { NotBuilt("SetTimeMode"); }

 protected:
  void AnalyseValues() override { m_analysed = GetRecords(); }

 private:
  [[noreturn]] static void NotBuilt(const char* operation);
  std::vector<tagSTDRECORD> m_analysed;
};
