// CDlgStdModPropSheet ("Standarddiagramm Eigenschaftsblatt"): the standard graph's three-step settings
// wizard, a property sheet in wizard mode with the identification page (step 1, CDlgStdModPageIden), the
// analysis page (step 2, CDlgStdModPageAnal) and the display page (step 3, CDlgStdModPageDisp). The module's
// settings go to the pages, which keep their own copies; the sheet holds only the choices a later page learns
// from an earlier one (data type, analysis type, duration mode, value mode), written when a page is left
// with Next. The caller reads IsCompleted of the identification page after the modal run: TRUE only after
// Finish, and then every getter of the three pages holds the stored choices.
//
// While it runs the sheet is the open dialog of its owner (the graph list editor, IOpenDialogRecord), and
// the alarm-limit dialog that the display page opens records itself here: a close request to the sheet
// closes that dialog first, then the sheet as with Cancel. Main thread only.
#pragma once

#include <memory>

#include "liveplot/dialogs/opendialogrecord.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/propsheet.h"

class CDlgStdModPageAnal;
class CDlgStdModPageDisp;
class CDlgStdModPageIden;
class CSigFileManager;

class CDlgStdModPropSheet : public CPropertySheet, public IOpenDialogRecord {
 public:
  enum { kCaption = 41358 };

  // The owner (null: the active window), the graph's index in the workspace's list (-1 for a new graph),
  // the recording manager and the module's settings; the event lists hold as many entries as their counts
  // say when those are above 0.
  CDlgStdModPropSheet(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name,
                      const CString& description, int dataType, int montageIndex, int channelIndex,
                      int eventGroupIndex, int eventCount, const int* events, int propertyGroupIndex,
                      int propertyEventCount, const int* propertyEvents, int propertyIndex, int analysisType,
                      int countMode, int countUnit, int countUnitSeconds, int countWindowLength, int countRefreshRate,
                      int durationMode, int durationWindowLength, int durationRefreshRate, int durationStatistic,
                      int windowDurationStatistic, int valueMode, int valueWindowLength, int valueStepLength,
                      int windowValueStatistic, int epochValueStatistic, int displayType, const CString& yUnit,
                      double barYMin, double barYMax, int barYIncrement, double lineYMin, double lineYMax,
                      int lineYIncrement, int decimals, int digitalFlash, COLORREF color, double alarmMax,
                      double alarmMin, int alarmT1, int alarmT2);
  ~CDlgStdModPropSheet() override;

  CDlgStdModPageIden& GetPageIden() const { return *m_pIden; }
  CDlgStdModPageAnal& GetPageAnal() const { return *m_pAnal; }
  CDlgStdModPageDisp& GetPageDisp() const { return *m_pDisp; }

  // The choices the pages pass on.
  void SetDataType(int dataType) { m_nDataType = dataType; }
  int GetDataType() const { return m_nDataType; }
  void SetAnalysisType(int analysisType) { m_nAnalysisType = analysisType; }
  int GetAnalysisType() const { return m_nAnalysisType; }
  void SetDurationMode(int durationMode) { m_nDurationMode = durationMode; }
  int GetDurationMode() const { return m_nDurationMode; }
  void SetValueMode(int valueMode) { m_nValueMode = valueMode; }
  int GetValueMode() const { return m_nValueMode; }

  // The alarm-limit dialog now open over the sheet (0 when it closes).
  void SetOpenDialog(HWND dialog) override { m_hOpenDialog = dialog; }
  HWND GetOpenDialog() const { return m_hOpenDialog; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CDlgStdModPageIden* m_pIden;
  CDlgStdModPageAnal* m_pAnal;
  CDlgStdModPageDisp* m_pDisp;
  int m_nDataType;
  int m_nAnalysisType;
  int m_nDurationMode;
  int m_nValueMode;
  HWND m_hOpenDialog = nullptr;
  IOpenDialogRecord* m_pOwnerRecord = nullptr;
};

namespace lpdialogs {

// The wizard over the settings a standard module hands its sheet, in wizard mode, owned by `owner`.
std::unique_ptr<CDlgStdModPropSheet> MakeStdModSheet(CWnd* owner, const tagSTDMODSHEETARGS& args);
// What the three pages' getters answer.
tagSTDMODSHEETANSWERS StdModSheetAnswers(const CDlgStdModPropSheet& sheet);

}  // namespace lpdialogs
