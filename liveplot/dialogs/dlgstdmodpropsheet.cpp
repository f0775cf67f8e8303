/*
 * Carries a standard graph's settings through the wizard and back out again. MakeStdModSheet
 * unpacks the settings structure into the constructor's long argument list, the constructor hands
 * each group of values to the page that edits it, and StdModSheetAnswers collects the pages'
 * getters into one structure. The sheet owns its pages, so answers have to be collected while it
 * still exists. From OnInitDialog to OnDestroy it is also entered as the open dialog of a parent
 * that keeps such a record.
 */
#include "liveplot/dialogs/dlgstdmodpropsheet.h"

#include "liveplot/dialogs/dlgstdmodpageanal.h"
#include "liveplot/dialogs/dlgstdmodpagedisp.h"
#include "liveplot/dialogs/dlgstdmodpageiden.h"
#include "platform/ui/window.h"

BEGIN_MESSAGE_MAP(CDlgStdModPropSheet, CPropertySheet)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgStdModPropSheet::CDlgStdModPropSheet(
    CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, const CString& description,
    int dataType, int montageIndex, int channelIndex, int eventGroupIndex, int eventCount, const int* events,
    int propertyGroupIndex, int propertyEventCount, const int* propertyEvents, int propertyIndex, int analysisType,
    int countMode, int countUnit, int countUnitSeconds, int countWindowLength, int countRefreshRate, int durationMode,
    int durationWindowLength, int durationRefreshRate, int durationStatistic, int windowDurationStatistic,
    int valueMode, int valueWindowLength, int valueStepLength, int windowValueStatistic, int epochValueStatistic,
    int displayType, const CString& yUnit, double barYMin, double barYMax, int barYIncrement, double lineYMin,
    double lineYMax, int lineYIncrement, int decimals, int digitalFlash, COLORREF color, double alarmMax,
    double alarmMin, int alarmT1, int alarmT2)
    : CPropertySheet(kCaption, pParent),
      m_pIden(new CDlgStdModPageIden(manager, graphIndex, name, description, dataType, montageIndex, channelIndex,
                                     eventGroupIndex, eventCount, events, propertyGroupIndex, propertyEventCount,
                                     propertyEvents, propertyIndex)),
      m_pAnal(new CDlgStdModPageAnal(manager, analysisType, countMode, countUnit, countUnitSeconds, countWindowLength,
                                     countRefreshRate, durationMode, durationWindowLength, durationRefreshRate,
                                     durationStatistic, windowDurationStatistic, valueMode, valueWindowLength,
                                     valueStepLength, windowValueStatistic, epochValueStatistic)),
      m_pDisp(new CDlgStdModPageDisp(displayType, yUnit, barYMin, barYMax, barYIncrement, lineYMin, lineYMax,
                                     lineYIncrement, decimals, digitalFlash, color, alarmMax, alarmMin, alarmT1,
                                     alarmT2)),
      m_nDataType(dataType),
      m_nAnalysisType(analysisType),
      m_nDurationMode(durationMode),
      m_nValueMode(valueMode) {
  // The order of these calls is the order of the wizard's steps. Until a setter changes them, the
  // four choices kept by the sheet are the values the module passed in.
  AddPage(m_pIden);
  AddPage(m_pAnal);
  AddPage(m_pDisp);
}

CDlgStdModPropSheet::~CDlgStdModPropSheet() {
  // The sheet lets go of its pages before they go.
  RemovePage(m_pDisp);
  RemovePage(m_pAnal);
  RemovePage(m_pIden);
  // The pages were made with new in the constructor and have no other owner here. References
  // obtained from GetPageIden, GetPageAnal or GetPageDisp end with the sheet.
  delete m_pDisp;
  delete m_pAnal;
  delete m_pIden;
}

BOOL CDlgStdModPropSheet::OnInitDialog() {
  // The base call comes first, while the window and its parent already exist. A parent that is
  // missing or keeps no such record makes the cast null, and the later calls are then skipped.
  const BOOL result = CPropertySheet::OnInitDialog();
  // The graph list editor closes the sheet when it is closed itself.
  m_pOwnerRecord = dynamic_cast<IOpenDialogRecord*>(GetParent());
  if (m_pOwnerRecord != nullptr) m_pOwnerRecord->SetOpenDialog(m_hWnd);
  return result;
}

void CDlgStdModPropSheet::OnClose() {
  // SendMessage returns only after the inner dialog has handled its WM_CLOSE, so the sheet does
  // not start its own cancel before that. IsWindow guards against a handle whose window has
  // already gone.
  if (m_hOpenDialog != nullptr && ::IsWindow(m_hOpenDialog)) ::SendMessage(m_hOpenDialog, WM_CLOSE, 0, 0);
  if (m_pOwnerRecord != nullptr) m_pOwnerRecord->SetOpenDialog(nullptr);
  OnCancel();
}

void CDlgStdModPropSheet::OnDestroy() {
  // However the sheet ends (Finish, Cancel, a close request), the owner no longer holds it.
  if (m_pOwnerRecord != nullptr) m_pOwnerRecord->SetOpenDialog(nullptr);
  // The pointer is cleared once the owner has been told, so nothing in the sheet can reach the
  // owner after its window is gone.
  m_pOwnerRecord = nullptr;
  m_hOpenDialog = nullptr;
  CPropertySheet::OnDestroy();
}

namespace lpdialogs {

// The arguments are passed by position and long runs of them are plain int, so two swapped values
// would still compile. A new setting has to be added at the same place here, in the constructor
// and in the page it belongs to. The event counts are taken from the vectors themselves, which
// keeps count and pointer in step; for an empty vector the count is 0 and the pointer is not to be
// read.
std::unique_ptr<CDlgStdModPropSheet> MakeStdModSheet(CWnd* owner, const tagSTDMODSHEETARGS& a) {
  const tagSTDANALYSIS& n = a.analysis;
  const tagDLGYSCALES& y = a.scales;
  auto sheet = std::make_unique<CDlgStdModPropSheet>(
      owner, a.nGraphIndex, a.pManager, a.strName, a.strDescription, a.nDataType, a.nMontageIndex, a.nChannelIndex,
      a.nEventGroupIndex, static_cast<int>(a.events.size()), a.events.data(), a.nPropertyGroupIndex,
      static_cast<int>(a.propertyEvents.size()), a.propertyEvents.data(), a.nPropertyIndex, n.nAnalysisType,
      n.nCountMode, n.nCountUnit, n.nCountUnitSeconds, n.nCountWindowLength, n.nCountRefreshRate, n.nDurationMode,
      n.nDurationWindowLength, n.nDurationRefreshRate, n.nDurationStatistic, n.nWindowDurationStatistic, n.nValueMode,
      n.nValueWindowLength, n.nValueStepLength, n.nWindowValueStatistic, n.nEpochValueStatistic, a.nDisplayStyle,
      a.strYUnit, y.dBarYMin, y.dBarYMax, y.nBarYIncrement, y.dLineYMin, y.dLineYMax, y.nLineYIncrement, a.nDecimals,
      a.bFlash, a.crColor, a.alarm.dAmax, a.alarm.dAmin, a.alarm.nT1, a.alarm.nT2);
  // Wizard mode has to be set before the sheet is run, which is left to the caller.
  sheet->SetWizardMode();
  return sheet;
}

tagSTDMODSHEETANSWERS StdModSheetAnswers(const CDlgStdModPropSheet& sheet) {
  tagSTDMODSHEETANSWERS answers;
  const CDlgStdModPageIden& page = sheet.GetPageIden();
  tagSTDMODIDEN& iden = answers.iden;
  iden.bCompleted = page.IsCompleted();
  iden.strGraphName = page.GetGraphName();
  iden.strDescription = page.GetDescription();
  iden.nDataType = page.GetDataType();
  iden.nMontageIndex = page.GetMontageIndex();
  iden.nChannelIndex = page.GetChannelIndex();
  iden.nEventGroupIndex = page.GetEventGroupIndex();
  for (int p = 0; p < page.GetEventCount(); ++p) iden.events.push_back(page.GetEvent(p));
  iden.nPropertyGroupIndex = page.GetPropertyGroupIndex();
  // A data type without property events has a count of -1, so the loop does not run and the list
  // stays empty. With a count of 3, positions 0, 1 and 2 are copied in their stored order.
  for (int p = 0; p < page.GetPropertyEventCount(); ++p) iden.propertyEvents.push_back(page.GetPropertyEvent(p));
  iden.nPropertyIndex = page.GetPropertyIndex();
  answers.anal = sheet.GetPageAnal();
  answers.disp = sheet.GetPageDisp();
  return answers;
}

}  // namespace lpdialogs
