/*
 * Runs the dialog that edits one recording template: electrode set and recording montage,
 * calibration, automatic start and stop, video, and processors with their event groups. The
 * constructor and OnInitDialog fill the controls from the template. Some handlers then write to
 * the template at once, while the rest of the controls are read in one go by GetValues. OK runs a
 * chain of checks, writes the .MTG and .GRF companion files and then the template itself; Cancel
 * reloads a named template from disk. The montage calls, the processor list and the event groups
 * depend on each other, so a change of montage goes to the template first, then to the processors.
 * Without a database the dialog works on its own electrode set, read from the .MTG file.
 */
#include "workbench/recording/rectemplateeditdlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/editphysmtgdlg.h"
#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "auxio/auxiomodule.h"
#include "auxio/recaqcdev.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/profile.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/app.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "workbench/processing/grptemplate.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/procmgr.h"
#include "workbench/recording/annotationdlg.h"
#include "workbench/recording/biocaldlg.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplatecaldlg.h"
#include "workbench/recording/savetemp.h"
#include "workbench/recording/stimprodg.h"
#include "workbench/recording/viewtemp.h"

namespace {

// Passed to KVT_ASSERT so that a failed check can be traced to this dialog.
constexpr char kTemplateEditSource[] = "RecTemplateEditDlg";
constexpr char kNoElectrodeSet[] = "There is no electrode set defined\nin database. Could not edit a template.";
constexpr char kElectrodeSetTitle[] = "Electrode Set";

constexpr UINT kPatientLabel = 23633;
constexpr UINT kTemplateEditCaption = 23582;
constexpr UINT kReadOnly = 23371;  // Archivist's
constexpr UINT kTemplateEditNone = 60120;
constexpr UINT kTemplateEditErrorCaption = 22065;
constexpr UINT kStartDateBad = 23390;
constexpr UINT kStartTimeMissing = 23557;
constexpr UINT kStartTimeBad = 23555;
constexpr UINT kStartTooLate = 23392;
constexpr UINT kStopDateBad = 23394;
constexpr UINT kStopTimeMissing = 23558;
constexpr UINT kStopTimeBad = 23556;
constexpr UINT kTemplateEditStopTooLate = 23396;
constexpr UINT kStopPast = 23397;
constexpr UINT kNoProcessors = 23398;
constexpr UINT kTemplateEditNoMontage = 23348;
constexpr UINT kValuesUnread = 23349;
constexpr UINT kIcuPatientSet = 23079;
constexpr UINT kReadyInactive = 23318;
constexpr UINT kAnalysesCaption = 23379;
constexpr UINT kIcuRate = 23077;
constexpr UINT kNoDriver = 23320;
constexpr UINT kDeviceSetup = 60141;
// Shown when a channel comes back from the device with all four of its standard factors at zero.
constexpr UINT kNoDefaultFactors = 60045;
constexpr UINT kSaveFailed = 23787;
constexpr UINT kGrfFailed = 60098;
constexpr UINT kNoMtgFile = 60066;
// Used as a format string with one string argument, the group's name, so a changed or translated
// text has to keep exactly one string placeholder.
constexpr UINT kDropGroup = 60100;

// Sample count handed to the device's Init in CheckICUDefaultCalibration, which opens the device
// just to look at its channel factors.
constexpr WORD kDeviceSamples = 64;

// The controls that read-only mode disables.
constexpr int kReadOnlyControls[] = {1,     3,     20140, 20109, 20136, 20137, 20138, 20108, 20122, 23592, 20121, 20101,
                                     20105, 20124, 20120, 20125, 20126, 20127, 20128, 23391, 23393, 23395, 29051, 29052,
                                     20132, 20133, 20134, 20135, 22002, 22004, 22005, 20141};

// Strips a trailing ".TEM" in any letter case, so "Night.tem" and "Night" both give "Night" and
// lead to the same companion files. The length test keeps Right(4) from being compared on shorter
// names.
CString BaseName(const CString& templateFileName) {
  CString base = templateFileName;
  if (base.GetLength() >= 4 && base.Right(4).CompareNoCase(".TEM") == 0) base = base.Left(base.GetLength() - 4);
  return base;
}

}  // namespace

// IDOK and IDCANCEL are mapped here, so the buttons reach the handlers of this class before those
// of CDialog. OK therefore cannot close the dialog by itself: it ends through SaveAndEnd once the
// checks have passed.
BEGIN_MESSAGE_MAP(CRecTemplateEditDialog, CDialog)
  ON_BN_CLICKED(IDC_RTE_START_ON, CheckStartTime)
  ON_BN_CLICKED(IDC_RTE_STOP_ON, CheckStopTime)
  ON_BN_CLICKED(IDC_RTE_RESTART_ON, CheckRestartSession)
  ON_BN_CLICKED(IDC_RTE_DV_PUSHBUTTON, CheckPushButtonsDV)
  ON_BN_CLICKED(IDC_RTE_TIMECODE, OnSelectTimeCode)
  ON_BN_CLICKED(IDC_RTE_PHOTIC, OnSelectPhotic)
  ON_BN_CLICKED(IDC_RTE_BIOCAL, OnSelectBioCal)
  ON_BN_CLICKED(IDC_RTE_ANNOTATIONS, OnSetupAnnotations)
  ON_BN_CLICKED(IDC_RTE_PHOTIC_SETUP, OnEditProtocols)
  ON_BN_CLICKED(IDC_RTE_BIOCAL_SETUP, OnEditBioCalibration)
  ON_BN_CLICKED(IDC_RTE_CALIBRATION, OnCalibration)
  ON_BN_CLICKED(IDC_RTE_EVENTS, OnSetupEvent)
  ON_BN_CLICKED(IDC_RTE_ICU, OnICUCheck)
  ON_BN_CLICKED(IDC_RTE_TRACE_LOCAL, TraceAsAcquiredLocalConnection)
  ON_BN_CLICKED(IDC_RTE_TRACE_ALL, TraceAsAcquiredAllConnection)
  ON_BN_CLICKED(IDC_RTE_HELP, OnHelpbuttonsession)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_RTE_VIEW, OnViewTemplate)
  ON_BN_CLICKED(IDOK, OnOKandSaveTemplate)
  ON_BN_CLICKED(IDCANCEL, OnCancelButton)
  ON_LBN_SELCHANGE(IDC_RTE_PROCESSORS, OnSelChangeProcList)
  ON_LBN_DBLCLK(IDC_RTE_PROCESSORS, OnDblclkProcList)
  ON_CONTROL(CLBN_CHKCHANGE, IDC_RTE_PROCESSORS, OnCheckChangeProcList)
  ON_BN_CLICKED(IDC_RTE_PROC_SETUP, OnProcessorSetup)
  ON_BN_CLICKED(IDC_RTE_PROC_CLEAR, OnProcessorClear)
  ON_BN_CLICKED(IDC_RTE_DV_ENABLE, OnCheckEnableDV)
  ON_BN_CLICKED(IDC_RTE_DV_CONTINUOUS, OnCheckContinuousDV)
  ON_BN_CLICKED(IDC_RTE_CAL_ONLINE, OnCalibrationOnLine)
  ON_BN_CLICKED(IDC_RTE_CAL_FILE, OnCalibrationFile)
  ON_BN_CLICKED(IDC_RTE_CAL_DEFAULT, OnCalibrationDefault)
  ON_CBN_SELCHANGE(IDC_RTE_CAL_LIST, OnSelchangeCalibrationCombo)
  ON_BN_CLICKED(IDC_RTE_CAL_NEW, OnCalibrationNew)
  ON_BN_CLICKED(IDC_RTE_CAL_EDIT, OnCalibrationEdit)
  ON_BN_CLICKED(IDC_RTE_CAL_DELETE, OnCalibrationDelete)
  ON_LBN_SELCHANGE(IDC_RTE_DB_SETS, OnSelchangeDbPhyMtgList)
  ON_LBN_SELCHANGE(IDC_RTE_PT_SETS, OnSelchangePtPhyMtgList)
  ON_LBN_SELCHANGE(IDC_RTE_REC_MONTAGES, OnSelchangeRecMtgList)
  ON_BN_CLICKED(IDC_RTE_SET_EDIT, OnEditPhyMontage)
  ON_BN_CLICKED(IDC_RTE_REC_EDIT, OnEditRecMontage)
  ON_BN_CLICKED(IDC_RTE_REC_CREATE, OnCreateRecMontage)
END_MESSAGE_MAP()

CRecTemplateEditDialog::CRecTemplateEditDialog(CWnd* pParent, CRecordingTemplate* recTemplate, CPatient* patient,
                                               IProcessingServices* services, CObArray* dbMontages,
                                               CObArray* patientMontages, const CStringArray& templateNames,
                                               const CStringArray& studyTypes, UINT resourceId, int dbLess,
                                               int readOnly, CString mtgBaseName)
    : CDialog(resourceId, pParent),
      m_pParentWnd(pParent),
      m_pTemplate(recTemplate),
      m_pPatient(patient),
      m_pPatientMontages(patientMontages),
      m_pDbMontages(dbMontages),
      m_bReadOnly(readOnly),
      m_bSleepLayout(recTemplate && recTemplate->GetQuilmaraMode() == 3 ? 1 : 0),
      m_uiResourceID(resourceId),
      m_pServices(services),
      m_bDbLess(dbLess),
      m_strMtgBaseName(mtgBaseName) {
  // CStringArray has no copy by assignment, so both lists are copied with Copy; the caller's
  // arrays need not outlive the constructor for them.
  m_templateNames.Copy(templateNames);
  m_studyTypes.Copy(studyTypes);
  // Has to happen before the set is swapped further down: OnCancel puts this copy back into the
  // template, and it must be the set the template arrived with.
  if (recTemplate && recTemplate->GetMontage())
    m_pMontageAtStart.reset(calfiles::CopyMontage(*recTemplate->GetMontage()));
  // From here on the case without a database: the caller's montage arrays are ignored, and
  // m_dbLessMontages, with at most the one set from the file, stands in for the database list.
  if (!m_bDbLess) return;
  m_pPatientMontages = nullptr;
  m_pDbMontages = &m_dbLessMontages;
  // An empty base name falls back to the template's own file name, so a template finds the .MTG
  // file that WriteMtgAndGroups stored beside it.
  const CString base = mtgBaseName.IsEmpty() && recTemplate ? recTemplate->GetTemplateFileName() : mtgBaseName;
  m_pElectrodeSet.reset(ReadElectrodeSet(MtgPath(base)));
  // A missing or unreadable file is reported but does not stop the dialog. m_pElectrodeSet stays
  // null, the list stays empty, and OnEditPhyMontage later starts a new set.
  if (!m_pElectrodeSet) {
    AfxMessageBox(KvtLoadString(kNoMtgFile), MB_OK);
    return;
  }
  // The array holds a plain pointer; m_pElectrodeSet remains the owner. Whoever replaces the set
  // must refill the array, as the edit and create handlers do.
  m_dbLessMontages.Add(m_pElectrodeSet.get());
  if (!recTemplate) return;
  // The template knows its recording montage by name, so the name is looked up in the set. An
  // unknown name falls back to the first montage.
  int chosen = 0;
  for (UINT i = 0; i < m_pElectrodeSet->GetNumRecordingMontages(); ++i)
    if (recTemplate->GetRecordingMontage() == m_pElectrodeSet->GetRecordingMontageAt(static_cast<int>(i))->GetMontageName()) {
      chosen = static_cast<int>(i);
      break;
    }
  m_nSelectedRecMontage = chosen;
  // An index of -1 stands for no recording montage and is passed when the set has none.
  recTemplate->SetMontage(m_pElectrodeSet.get(), m_pElectrodeSet->GetNumRecordingMontages() ? chosen : -1);
}

// The adapter is told to drop its processor manager before it is destroyed itself. The event
// groups are owned by this dialog through plain pointers, and the array does not free its
// elements, so they are deleted one by one.
CRecTemplateEditDialog::~CRecTemplateEditDialog() {
  if (m_pAdapter) m_pAdapter->DeleteProcessorManager();
  m_pAdapter.reset();
  for (INT_PTR i = 0; i < m_eventGroups.GetSize(); ++i) delete m_eventGroups[i];
  m_eventGroups.RemoveAll();
}

// Picks the layout for the mode the program is in now, not for the mode stored in a template.
UINT CRecTemplateEditDialog::GetResourceID() { return GetResourceID(CQuilmaraModes::GetMode()); }

// Maps a mode to its dialog layout; modes other than 0 to 3 share one. The layouts do not hold the
// same controls, which is why the code looks a control up before using it.
UINT CRecTemplateEditDialog::GetResourceID(UINT mode) {
  switch (mode) {
    case 0: return IDD_RECTEMPLATE_FULL;
    case 1: return IDD_RECTEMPLATE_EEG;
    case 2: return IDD_RECTEMPLATE_LTM;
    case 3: return IDD_RECTEMPLATE_SLEEP;
    default: return IDD_RECTEMPLATE_OTHER;
  }
}

// Tells whether the layout this dialog was built with is still the one for the current mode; 1
// means it matches.
int CRecTemplateEditDialog::ValidateResourceID() const { return m_uiResourceID == GetResourceID() ? 1 : 0; }

// Loads an electrode set from a file and hands ownership to the caller. A file that cannot be
// opened, an archive that throws while reading and an object of another class all give null, so
// callers need a single test.
CPhysicalMontage* CRecTemplateEditDialog::ReadElectrodeSet(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return nullptr;
  std::unique_ptr<CObject> read;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    // A null class argument accepts any serialisable class, so the type has to be checked before
    // the cast at the end.
    read.reset(ar.ReadObject(nullptr));
    ar.Close();
  } catch (CException* e) {
    // MFC exceptions caught by pointer must be released with Delete, or they leak.
    e->Delete();
    read.reset();
  }
  file.Close();
  // The file names whatever class it holds: anything but an electrode set counts as no file.
  if (!read || !read->IsKindOf(RUNTIME_CLASS(CPhysicalMontage))) return nullptr;
  // Release passes the object on; until then the unique_ptr frees an object of the wrong class on
  // the early return.
  return static_cast<CPhysicalMontage*>(read.release());
}

// Turns "Night.TEM" into the user path plus "Night.MTG". Nothing is put between path and name, so
// the user path has to end with its own separator.
CString CRecTemplateEditDialog::MtgPath(const CString& templateFileName) {
  return CString(KvtGetUserPath()) + BaseName(templateFileName) + ".MTG";
}

// Same rule as MtgPath, for the file of event groups. Both depend on the template's current name,
// so the name has to be settled before either file is written.
CString CRecTemplateEditDialog::GrfPath(const CString& templateFileName) {
  return CString(KvtGetUserPath()) + BaseName(templateFileName) + ".GRF";
}

// ---------------------------------------------------------------------------------------------------------
// Start

void CRecTemplateEditDialog::DoDataExchange(CDataExchange* pDX) {
  // Runs for the first time inside CDialog::OnInitDialog, before OnInitDialog has tested the
  // template, and again whenever UpdateData is called.
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RTE_STUDYTYPE, m_studyTypeCombo);
  // Controls absent from the chosen layout are left unbound; later code recognises this by a null
  // window handle. The list is bound once only, so a repeated data exchange does not attach it
  // twice.
  if (GetDlgItem(IDC_RTE_PROCESSORS) && !m_procList.GetSafeHwnd()) DDX_Control(pDX, IDC_RTE_PROCESSORS, m_procList);
  if (GetDlgItem(IDC_RTE_ICU)) DDX_Control(pDX, IDC_RTE_ICU, m_icuCheck);
  if (GetDlgItem(IDC_RTE_DB_SETS)) DDX_Control(pDX, IDC_RTE_DB_SETS, m_dbList);
  if (GetDlgItem(IDC_RTE_PT_SETS)) DDX_Control(pDX, IDC_RTE_PT_SETS, m_ptList);
  if (GetDlgItem(IDC_RTE_REC_MONTAGES)) DDX_Control(pDX, IDC_RTE_REC_MONTAGES, m_recList);
  if (GetDlgItem(IDC_RTE_CAL_LIST)) DDX_Control(pDX, IDC_RTE_CAL_LIST, m_calList);
  // Only the direction towards the controls applies the rule. OnICUCheck relies on this and calls
  // UpdateData(FALSE) to get here.
  if (!pDX->m_bSaveAndValidate) ApplyICURule();
}

// Brings the start, stop and push-button controls in line with the ICU box. It applies to
// templates of mode 0 in a layout that has the box. The template test matters because the first
// data exchange can come with no template at all.
void CRecTemplateEditDialog::ApplyICURule() {
  if (!m_pTemplate || m_pTemplate->GetQuilmaraMode() != 0 || !m_icuCheck.GetSafeHwnd()) return;
  const bool editable = !m_bReadOnly;
  if (m_icuCheck.GetCheck() == BST_CHECKED) {
    for (int id : {IDC_RTE_START_ON, IDC_RTE_START_DATE, IDC_RTE_START_TIME, IDC_RTE_STOP_ON, IDC_RTE_STOP_DATE,
                   IDC_RTE_STOP_TIME, IDC_RTE_DV_PUSHBUTTON, IDC_RTE_PB_BEFORE, IDC_RTE_PB_AFTER})
      EnableIfPresent(id, FALSE);
    // An ICU template has no automatic start or stop, so the boxes are cleared as well as
    // disabled, and the template's flags with them. Otherwise a disabled but ticked box would
    // still be read by GetValues.
    CheckIfPresent(IDC_RTE_START_ON, 0);
    CheckIfPresent(IDC_RTE_STOP_ON, 0);
    m_pTemplate->SetStartTimeOn(0);
    m_pTemplate->SetStopTimeOn(0);
    return;
  }
  // Without ICU a date or time field is open only while its own box is ticked.
  EnableIfPresent(IDC_RTE_START_DATE, editable && Checked(IDC_RTE_START_ON));
  EnableIfPresent(IDC_RTE_START_TIME, editable && Checked(IDC_RTE_START_ON));
  EnableIfPresent(IDC_RTE_STOP_DATE, editable && Checked(IDC_RTE_STOP_ON));
  EnableIfPresent(IDC_RTE_STOP_TIME, editable && Checked(IDC_RTE_STOP_ON));
  for (int id : {IDC_RTE_START_ON, IDC_RTE_STOP_ON, IDC_RTE_DV_PUSHBUTTON, IDC_RTE_PB_BEFORE, IDC_RTE_PB_AFTER})
    EnableIfPresent(id, TRUE);
}

// Sets the width from the right edge of the OK button plus 10 and centres the dialog on the
// screen, keeping its height. Controls further right than that margin would be cut off.
void CRecTemplateEditDialog::AdjustSizeForQuilmaraMode() {
  CWnd* ok = GetDlgItem(IDOK);
  if (!ok) return;
  WINDOWPLACEMENT dialog{};
  dialog.length = sizeof dialog;
  GetWindowPlacement(&dialog);
  CRect button;
  ok->GetWindowRect(&button);
  ScreenToClient(&button);
  const int w = button.right + 10;
  const int h = dialog.rcNormalPosition.bottom - dialog.rcNormalPosition.top;
  const int cx = GetSystemMetrics(SM_CXFULLSCREEN);
  const int cy = GetSystemMetrics(SM_CYFULLSCREEN);
  // Worked example: an OK button ending at 600 gives w = 610; on a screen 1920 wide the dialog
  // runs from 960 - 305 = 655 to 960 + 305 = 1265.
  dialog.rcNormalPosition = {cx / 2 - w / 2, cy / 2 - h / 2, cx / 2 + w / 2, cy / 2 + h / 2};
  SetWindowPlacement(&dialog);
}

// Fills the controls in an order that matters: montages first, since calibration and processors
// build on them, then the boxes, then the enabling rules that read the boxes, then the processors
// and last the event groups.
BOOL CRecTemplateEditDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  AdjustSizeForQuilmaraMode();
  if (!m_pTemplate) {
    KVT_ASSERT(false, kTemplateEditSource);
    return TRUE;
  }
  // Done before the lists are filled, so the hidden and resized controls are in place by the time
  // they get their contents.
  if (m_bDbLess) LayOutNoDatabase();
  // The list contains 1, which is IDOK, but not 2, which is IDCANCEL: a read-only template can be
  // looked at and closed, not saved. A later step that enables one of these controls must test
  // m_bReadOnly again, or it undoes this loop.
  if (m_bReadOnly)
    for (int id : kReadOnlyControls) EnableIfPresent(id, FALSE);
  CString label = KvtLoadString(kPatientLabel);
  if (m_pPatient) label += m_pPatient->GetFirstName() + " " + m_pPatient->GetLastName();
  SetDlgItemText(IDC_RTE_PATIENT, label);
  CString caption = CString(KvtLoadString(kTemplateEditCaption)) + " " + m_pTemplate->GetTemplateFileName();
  if (m_bReadOnly) caption += CString(" ") + ArchivistLoadString(kReadOnly);
  SetWindowText(caption);
  // Caps typing at three characters for the restart count and two for the hours.
  SendDlgItemMessage(IDC_RTE_RESTART_COUNT, EM_LIMITTEXT, 3, 0);
  SendDlgItemMessage(IDC_RTE_RESTART_HOURS, EM_LIMITTEXT, 2, 0);

  // Without an electrode set there is nothing to build on, so the dialog opens with the remaining
  // controls unfilled. The reason has been reported or asserted in FillMontageLists.
  if (!FillMontageLists()) return TRUE;

  FillCalibrationComboBox();
  // The calibration file name doubles as the choice of method: two reserved names mean calibrating
  // at each recording and default factors, and anything else is taken as a file.
  const CString calibration = m_pTemplate->GetCalibrationFileName();
  if (calibration == CRecordingTemplate::kCalibrateEveryRecording)
    OnCalibrationOnLine();
  else if (calibration == CRecordingTemplate::kDefaultCalibrationFactors)
    OnCalibrationDefault();
  else
    OnCalibrationFile();

  CheckIfPresent(IDC_RTE_START_ON, m_pTemplate->GetStartTimeOn());
  SetDlgItemText(IDC_RTE_START_DATE, m_pTemplate->GetStartDateString());
  SetDlgItemText(IDC_RTE_START_TIME, m_pTemplate->GetStartTimeString());
  CheckIfPresent(IDC_RTE_STOP_ON, m_pTemplate->GetStopTimeOn());
  SetDlgItemText(IDC_RTE_STOP_DATE, m_pTemplate->GetStopDateString());
  SetDlgItemText(IDC_RTE_STOP_TIME, m_pTemplate->GetStopTimeString());
  CheckIfPresent(IDC_RTE_RESTART_ON, m_pTemplate->GetReStartTimeOn());
  SetDlgItemText(IDC_RTE_RESTART_HOURS, m_pTemplate->GetReStartTime());
  SetDlgItemText(IDC_RTE_RESTART_COUNT, m_pTemplate->GetReStartCount());
  SetDlgItemText(IDC_RTE_MANUAL_BEFORE, m_pTemplate->GetDelayBeforeManual());
  CheckIfPresent(IDC_RTE_DV_PUSHBUTTON, m_pTemplate->GetDVPushButton());
  if (m_pTemplate->GetQuilmaraMode() == 0) CheckIfPresent(IDC_RTE_ICU, m_pTemplate->GetICUTemplate());
  CheckIfPresent(IDC_RTE_ALARMS, m_pTemplate->GetUseAlarms());

  // Video is read once because two more controls hang on it: the continuous box and the push
  // button are open only when video is enabled.
  const int video = m_pTemplate->GetDVEnabled();
  EnableIfPresent(IDC_RTE_DV_ENABLE, !m_bReadOnly);
  CheckIfPresent(IDC_RTE_DV_ENABLE, video);
  EnableIfPresent(IDC_RTE_DV_CONTINUOUS, !m_bReadOnly && video);
  CheckIfPresent(IDC_RTE_DV_CONTINUOUS, m_pTemplate->GetDVContinuous());
  EnableIfPresent(IDC_RTE_DV_PUSHBUTTON, video);
  SetDlgItemText(IDC_RTE_PB_BEFORE, m_pTemplate->GetDelayBeforePB());
  SetDlgItemText(IDC_RTE_PB_AFTER, m_pTemplate->GetDelayAfterPB());

  // The entry for no study type is added first, and chosen starts at 0 to stand for it. A stored
  // type that is no longer in the list therefore shows as none.
  m_studyTypeCombo.AddString(KvtLoadString(kTemplateEditNone));
  int chosen = 0;
  for (INT_PTR i = 0; i < m_studyTypes.GetSize(); ++i) {
    const int row = m_studyTypeCombo.AddString(m_studyTypes[i]);
    // AddString returns the row where the text was placed, and that row is kept, not the array
    // index. The test for 0 stops at the first match; letter case is ignored.
    if (chosen == 0 && m_studyTypes[i].CompareNoCase(m_pTemplate->GetStudyType()) == 0) chosen = row;
  }
  m_studyTypeCombo.SetCurSel(chosen);

  CheckIfPresent(IDC_RTE_TIMECODE, m_pTemplate->GetTimeCodeOn());
  CheckIfPresent(IDC_RTE_PHOTIC, m_pTemplate->GetPhoticOn());
  EnableIfPresent(IDC_RTE_PHOTIC_SETUP, !m_bReadOnly && m_pTemplate->GetPhoticOn());
  CheckIfPresent(IDC_RTE_BIOCAL, m_pTemplate->GetBioCalibrationOn());
  EnableIfPresent(IDC_RTE_BIOCAL_SETUP, !m_bReadOnly && m_pTemplate->GetBioCalibrationOn());

  // Works from the check boxes, so it has to follow the lines that set them.
  SetupChecks();
  // The data exchange at the start ran before the ICU box was ticked, so the rule is applied again
  // now that the box shows the template's value.
  if (m_pTemplate->GetQuilmaraMode() == 0 && Checked(IDC_RTE_ICU)) ApplyICURule();

  if (m_procList.GetSafeHwnd()) {
    m_procList.RemoveAll();
    m_procList.SetStateColumn(11);
    m_procList.SetNameColumn(40);
    if (!m_bSleepLayout) m_procList.SetDVColumn(4);
    m_procList.SetMontageColumn(15);
    m_procList.SetGeneralSettingsColumn(26);
    m_procList.SetAdditionalSettingsColumn(25);
    // Reads the video box, which has already been set from the template above.
    m_procList.SetDigitalVideo(Checked(IDC_RTE_DV_ENABLE));
  }
  InitProcessorKeyFilter();
  // Mode 1 sets up the processor manager directly; the other modes go through the list set-up.
  const int ready = m_pTemplate->GetQuilmaraMode() == 1 ? InitProcessorManager() : ProcessorListSetup();
  if (!ready) return TRUE;

  EnableIfPresent(IDC_RTE_PROC_SETUP, FALSE);
  EnableIfPresent(IDC_RTE_PROC_CLEAR, FALSE);
  // The groups must be loaded before the check that follows, and the check needs the recording
  // montage that FillMontageLists gave the template. Groups whose channel no longer exists are
  // offered for removal right at opening.
  LoadfromGRFfile();
  return IsGroupChanCompatible();
}

// Recomputes which controls are open from the boxes as they stand, not from the template, so it
// can be called after each click. In read-only mode everything it touches ends up disabled.
void CRecTemplateEditDialog::SetupChecks() {
  const bool editable = !m_bReadOnly;
  EnableIfPresent(IDC_RTE_START_DATE, editable && Checked(IDC_RTE_START_ON));
  EnableIfPresent(IDC_RTE_START_TIME, editable && Checked(IDC_RTE_START_ON));
  EnableIfPresent(IDC_RTE_STOP_DATE, editable && Checked(IDC_RTE_STOP_ON));
  EnableIfPresent(IDC_RTE_STOP_TIME, editable && Checked(IDC_RTE_STOP_ON));
  // Checked gives 0 for a control the layout lacks, so layouts without an ICU box take the
  // ordinary branch.
  const bool icu = Checked(IDC_RTE_ICU) != 0;
  EnableIfPresent(IDC_RTE_PB_BEFORE, !icu && editable);
  EnableIfPresent(IDC_RTE_PB_AFTER, !icu && editable);
  // The push button is unticked as well as disabled under ICU, because GetValues reads the tick
  // whether or not the control is enabled.
  if (icu) {
    EnableIfPresent(IDC_RTE_DV_PUSHBUTTON, FALSE);
    CheckIfPresent(IDC_RTE_DV_PUSHBUTTON, 0);
  } else {
    EnableIfPresent(IDC_RTE_DV_PUSHBUTTON, editable && Checked(IDC_RTE_DV_ENABLE));
  }
  EnableIfPresent(IDC_RTE_PHOTIC_SETUP, editable && Checked(IDC_RTE_PHOTIC));
  EnableIfPresent(IDC_RTE_BIOCAL_SETUP, editable && Checked(IDC_RTE_BIOCAL));
  EnableIfPresent(IDC_RTE_RESTART_HOURS, editable && Checked(IDC_RTE_RESTART_ON));
  EnableIfPresent(IDC_RTE_RESTART_COUNT, editable && Checked(IDC_RTE_RESTART_ON));
}

// Shared by the start, stop and restart boxes. It only updates the screen and the modified mark;
// the boxes reach the template when GetValues runs.
void CRecTemplateEditDialog::CheckPushButtons() {
  SetupChecks();
  m_bModified = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Simple commands

void CRecTemplateEditDialog::CheckStartTime() { CheckPushButtons(); }
void CRecTemplateEditDialog::CheckStopTime() { CheckPushButtons(); }
void CRecTemplateEditDialog::CheckRestartSession() { CheckPushButtons(); }
// Stores the box in the template at once, unlike the start and stop boxes, which wait for
// GetValues.
void CRecTemplateEditDialog::CheckPushButtonsDV() { m_pTemplate->SetDVPushButton(Checked(IDC_RTE_DV_PUSHBUTTON)); }
void CRecTemplateEditDialog::OnSelectTimeCode() { m_pTemplate->SetTimeCodeOn(Checked(IDC_RTE_TIMECODE)); }

// The template is updated first, since the set-up button is enabled from the template's value.
// OnSelectBioCal works the same way.
void CRecTemplateEditDialog::OnSelectPhotic() {
  m_pTemplate->SetPhoticOn(Checked(IDC_RTE_PHOTIC));
  EnableIfPresent(IDC_RTE_PHOTIC_SETUP, !m_bReadOnly && m_pTemplate->GetPhoticOn());
}

void CRecTemplateEditDialog::OnSelectBioCal() {
  m_pTemplate->SetBioCalibrationOn(Checked(IDC_RTE_BIOCAL));
  EnableIfPresent(IDC_RTE_BIOCAL_SETUP, !m_bReadOnly && m_pTemplate->GetBioCalibrationOn());
}

void CRecTemplateEditDialog::OnSetupAnnotations() {
  const UINT mode = m_pTemplate->GetQuilmaraMode();
  // The last argument is 1 for modes 0 and 3 and 0 for the others.
  CAnnotationDialog dialog(this, m_pTemplate, mode == 0 || mode == 3 ? 1 : 0);
  if (dialog.DoModal() == IDOK) m_bModified = 1;
}

// Edits a working copy. The copy is fetched afresh from the template each time, so protocols left
// over from a cancelled round cannot come back, and the template changes only after OK.
void CRecTemplateEditDialog::OnEditProtocols() {
  m_pTemplate->GetStimuliProtocols(m_protocols);
  CStimuliProtocolDlg dialog(m_protocols, this);
  if (dialog.DoModal() != IDOK) return;
  dialog.GetStimuliProtocols(m_protocols);
  m_pTemplate->SetStimuliProtocols(m_protocols);
  m_bModified = 1;
}

void CRecTemplateEditDialog::OnEditBioCalibration() {
  CBioCalibrationDialog dialog(this, m_pTemplate);
  if (dialog.DoModal() == IDOK) m_bModified = 1;
}

void CRecTemplateEditDialog::OnCalibration() {
  CRecTemplateCalibrationDialog page(nullptr, this, m_pTemplate, m_pPatient);
  page.DoModal();
}

// The groups are edited in memory; they reach the .GRF file when the template is saved, in
// WriteMtgAndGroups.
void CRecTemplateEditDialog::OnSetupEvent() {
  CEventGroupsEditDlg dialog(&m_eventGroups, m_pTemplate, this);
  if (dialog.DoModal() == IDOK) m_bModified = 1;
}

// Goes through DoDataExchange to ApplyICURule. The exchange only binds controls and copies no
// text, so nothing the user has typed is overwritten.
void CRecTemplateEditDialog::OnICUCheck() { UpdateData(FALSE); }

void CRecTemplateEditDialog::TraceAsAcquiredLocalConnection() { TraceAsAcquired(1); }
void CRecTemplateEditDialog::TraceAsAcquiredAllConnection() { TraceAsAcquired(0); }

// Keeps the two boxes exclusive: ticking one clears the other, and the template stores the choice
// as a single flag.
void CRecTemplateEditDialog::TraceAsAcquired(int local) {
  CheckIfPresent(IDC_RTE_TRACE_LOCAL, local);
  CheckIfPresent(IDC_RTE_TRACE_ALL, !local);
  m_pTemplate->SetTraceAsAcquiredLocal(local);
  const bool online = m_pTemplate->GetCalibrationFileName() == CRecordingTemplate::kCalibrateEveryRecording;
  CheckIfPresent(IDC_RTE_CAL_ONLINE, online);
  CheckIfPresent(IDC_RTE_CAL_FILE, !online);
}

void CRecTemplateEditDialog::OnHelpbuttonsession() { HelpFunction(nullptr, kHelpTopic); }

BOOL CRecTemplateEditDialog::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kHelpTopic);
  return TRUE;
}

// A named template is reloaded from its file. The file holds the names of the electrode set and the
// recording montage, not the set itself: the set chosen in the editor would stay in the template under the
// names of the former one, so the set the template was handed in with is put back.
void CRecTemplateEditDialog::OnCancel() {
  // A template still under the default name is not reloaded. Reloading comes first, because the
  // names read next must be those from the file.
  if (m_pTemplate && m_pTemplate->GetTemplateFileName() != kDefaultName && m_pTemplate->LoadFromDisk()) {
    const CString set = m_pTemplate->GetPhysicalMontage();
    const CString recording = m_pTemplate->GetRecordingMontage();
    const CPhysicalMontage* start = m_pMontageAtStart.get();
    // SetMontage comes between reading the two names and writing them back, so the template ends
    // with the names from its file whatever SetMontage does to them. The index is -1 when the
    // starting set is absent or has no recording montage.
    m_pTemplate->SetMontage(start, start && start->GetNumRecordingMontages() ? 0 : -1);
    m_pTemplate->SetPhysicalMontage(set);
    m_pTemplate->SetRecordingMontage(recording);
  }
  CDialog::OnCancel();
}

void CRecTemplateEditDialog::OnCancelButton() { OnCancel(); }

// ---------------------------------------------------------------------------------------------------------
// Values and saving

UINT CRecTemplateEditDialog::GetValues() {
  // One row each for automatic start and automatic stop, so both go through the same checks with
  // their own controls and messages. The stop flag picks the setters and adds the check against a
  // moment already past.
  struct Automatic {
    int check, date, time;
    UINT badDate, missingTime, badTime, tooLate;
    bool stop;
  };
  const Automatic automatic[] = {
      {IDC_RTE_START_ON, IDC_RTE_START_DATE, IDC_RTE_START_TIME, kStartDateBad, kStartTimeMissing, kStartTimeBad,
       kStartTooLate, false},
      {IDC_RTE_STOP_ON, IDC_RTE_STOP_DATE, IDC_RTE_STOP_TIME, kStopDateBad, kStopTimeMissing, kStopTimeBad,
       kTemplateEditStopTooLate, true}};
  // Values go into the template as they are read. A failed check shows its message and returns 0,
  // which tells the caller to go no further.
  for (const Automatic& a : automatic) {
    const int on = Checked(a.check);
    if (a.stop)
      m_pTemplate->SetStopTimeOn(on);
    else
      m_pTemplate->SetStartTimeOn(on);
    const CString date = ControlText(a.date, 99);
    const CString time = ControlText(a.time, 99);
    // Date and time are checked only when the box is ticked. With the box clear the text is stored
    // as it stands, so it is shown again at the next opening.
    if (on) {
      CSDateTime day;
      day.FromString(date);
      // The date alone is judged by its year: 1800 and 3000 pass, 1799 and 3001 are refused. This
      // comes before the time checks, so a bad date gets its own message.
      if (day.GetYear() < 1800 || day.GetYear() > 3000) {
        Message(a.badDate, MB_OK, true);
        return 0;
      }
      // A time made up of blanks counts as missing, not as malformed. Only this copy is trimmed;
      // the text as typed is parsed and stored.
      CString trimmed = time;
      trimmed.TrimRight();
      if (trimmed.IsEmpty()) {
        Message(a.missingTime);
        return 0;
      }
      CSDateTime moment;
      if (!moment.FromString(date + " " + time)) {
        Message(a.badTime);
        return 0;
      }
      const CSDateTime now = CSDateTime::GetTickCount();
      // Limits how far ahead of now a start or stop may lie; the allowance is the span added here.
      if (moment > now + CSTimeSpan(1, 0, 0, 0, 0)) {
        Message(a.tooLate, MB_OK, true);
        return 0;
      }
      // Only the stop time is refused for lying in the past; a start time before now passes.
      if (a.stop && moment < now) {
        Message(kStopPast, MB_OK, true);
        return 0;
      }
    }
    if (a.stop) {
      m_pTemplate->SetStopDateString(date);
      m_pTemplate->SetStopTimeString(time);
    } else {
      m_pTemplate->SetStartDateString(date);
      m_pTemplate->SetStartTimeString(time);
    }
  }
  m_pTemplate->SetAnnotationOn(1);
  m_pTemplate->SetManualSamplesOn(1);
  m_pTemplate->SetDelayBeforeManual(ControlText(IDC_RTE_MANUAL_BEFORE, 99));
  m_pTemplate->SetDVContinuous(Checked(IDC_RTE_DV_CONTINUOUS));
  m_pTemplate->SetDelayBeforePB(ControlText(IDC_RTE_PB_BEFORE, 199));
  m_pTemplate->SetDelayAfterPB(ControlText(IDC_RTE_PB_AFTER, 99));
  m_pTemplate->SetDVPushButton(Checked(IDC_RTE_DV_PUSHBUTTON));
  const int study = m_studyTypeCombo.GetCurSel();
  // The text for no study type is the default, so a combo box without a selection stores the same
  // thing as its first entry.
  CString studyType = KvtLoadString(kTemplateEditNone);
  if (study >= 0) m_studyTypeCombo.GetLBText(study, studyType);
  m_pTemplate->SetStudyType(studyType);
  // The ICU flag belongs to mode 0; in other modes it is written as 0 whatever the template held.
  m_pTemplate->SetICUTemplate(m_pTemplate->GetQuilmaraMode() == 0 ? Checked(IDC_RTE_ICU) : 0);
  m_pTemplate->SetUseAlarms(Checked(IDC_RTE_ALARMS));
  m_pTemplate->SetTraceAsAcquiredLocal(0);
  m_pTemplate->SetTimeCodeOn(Checked(IDC_RTE_TIMECODE));
  m_pTemplate->SetPhoticOn(Checked(IDC_RTE_PHOTIC));
  m_pTemplate->SetBioCalibrationOn(Checked(IDC_RTE_BIOCAL));
  m_pTemplate->SetReStartTimeOn(Checked(IDC_RTE_RESTART_ON));
  m_pTemplate->SetReStartTime(ControlText(IDC_RTE_RESTART_HOURS, 99));
  m_pTemplate->SetReStartCount(ControlText(IDC_RTE_RESTART_COUNT, 99));
  // Tested before ClearProcessors, so that a missing adapter leaves the template's processors as
  // they were.
  if (!m_pAdapter) {
    Message(kNoProcessors, MB_OK, true);
    return 0;
  }
  // The list is rebuilt from the adapter, not merged: without clearing first, each call would add
  // every processor again. GetValues runs for viewing as well as for saving, so repeated calls are
  // normal.
  m_pTemplate->ClearProcessors();
  for (UINT i = 0; i < m_pAdapter->GetNumProcessors(); ++i) {
    CString id[4];
    // The adapter fills four identifiers and four settings strings; the template takes the first
    // identifier, three of the settings and the video flag.
    m_pAdapter->GetIDAt(i, &id[0], &id[1], &id[2], &id[3]);
    CString montage, general, additional, fourth;
    int video = 0;
    m_pAdapter->GetParamAt(i, &montage, &general, &additional, &fourth, &video);
    m_pTemplate->AddProcessor(id[0], m_pAdapter->GetActiveAt(i), montage, general, additional, video);
  }
  return 1;
}

// The viewer shows the template, not the controls, so the controls are read into it first. If a
// value is refused, GetValues has already said why.
void CRecTemplateEditDialog::OnViewTemplate() {
  if (!GetValues()) return;
  CViewTemplateDialog viewer(m_pTemplate, m_pAdapter.get(), this, m_pTemplate->GetTemplateFileName(), 1);
  viewer.DoModal();
}

// Opens the recording device with the template's channels and checks that each has standard
// factors. It is used only for ICU templates set to default factors; false stops the save.
bool CRecTemplateEditDialog::CheckICUDefaultCalibration() {
  CString driver;
  if (!CRecAqcDev::DriverFromHwSetup(driver)) return false;
  CRecAqcDev device;
  if (!device.Open(driver)) {
    Message(kNoDriver);
    return false;
  }
  // Not tested for null here: the caller has already refused a sampling rate below 200, and a
  // missing recording montage counts there as 0. A new caller has to make the same check.
  const CRecordingMontage* recording = TemplateRecordingMontage();
  // Every channel has its record: a montage the device cannot take (more than 128 channels) is refused by
  // its Init.
  const UINT count = recording->GetNumChannels();
  std::vector<_KVTADD_Channel_Properties> channels = CRecAqcDev::ChannelProperties(recording, count);
  CString answer;
  if (!device.Init(m_hWnd, kDeviceSamples, calfiles::DeviceWord(recording->GetBaseFrequency()),
                   calfiles::DeviceChannels(count), channels.data(), &answer, 0, 0)) {
    device.Close();
    Message(kDeviceSetup);
    return false;
  }
  // The device is released and closed before the factors are judged, so the returns below cannot
  // leave it open.
  device.Release();
  device.Close();
  for (UINT c = 0; c < count; ++c) {
    const _KVTADD_Channel_Properties& p = channels[c];
    // A channel fails only when all four factors are exactly zero: 0, 0, 0, 0 is refused, while 0,
    // 0, 1.5, 0 passes. One such channel is enough to stop.
    if (p.fStdCal1 == 0.0f && p.fStdCal2 == 0.0f && p.fStdCal3 == 0.0f && p.fStdCal4 == 0.0f) {
      Message(kNoDefaultFactors);
      return false;
    }
  }
  return true;
}

// Proposes a name for a template that has none yet. The template must have an electrode set, which
// OnOKandSaveTemplate checks first.
CString CRecTemplateEditDialog::MakeTemplateName() const {
  const CPhysicalMontage* set = m_pTemplate->GetMontage();
  const CRecordingMontage* recording = TemplateRecordingMontage();
  const CString date = CSDateTime::GetTickCount().AsString(16);
  CString name;
  // With set "Cap" and recording montage "Base" a database set gives "Cap-Base_" plus the date; a
  // patient's own set puts the last name before the date. CString values go in through GetString
  // because Format takes variable arguments.
  if (m_pTemplate->IsGlobalPhysicalMontage())
    name.Format("%s-%s_%s", set->GetMontageName(), recording ? recording->GetMontageName() : "", date.GetString());
  else
    name.Format("%s-%s_%s_%s", set->GetMontageName(), recording ? recording->GetMontageName() : "",
                m_pPatient ? m_pPatient->GetLastName().GetString() : "", date.GetString());
  return name;
}

// A failed save shows its message and then takes the cancel path, so the dialog closes and a named
// template goes back to what its file holds. The modified mark is cleared only on success.
void CRecTemplateEditDialog::SaveAndEnd() {
  if (m_pTemplate->SaveToDisk()) {
    m_bModified = 0;
    EndDialog(IDOK);
    return;
  }
  Message(kSaveFailed);
  OnCancel();
}

// Writes the companion files under the template's current name, so the name must be set before the
// call.
void CRecTemplateEditDialog::WriteMtgAndGroups() {
  const CString name = m_pTemplate->GetTemplateFileName();
  // Without the catalogue this file is the template's only copy of its electrode set: a write that fails
  // leaves the previous file whole. It fails without a message, as a file that cannot be created does.
  if (m_pElectrodeSet) {
    platform::ReplaceFileContents(MtgPath(name), [&](CFile& file) {
      CArchive ar(&file, CArchive::store, 4096);
      ar.WriteObject(m_pElectrodeSet.get());
      // Flushes the archive's buffer into the file before the lambda reports success.
      ar.Close();
      return TRUE;
    });
  }
  // With no groups left the file is removed. Otherwise LoadfromGRFfile would bring the deleted
  // groups back the next time the template is opened.
  if (m_eventGroups.GetSize() == 0) {
    DeleteFile(GrfPath(name));
  } else if (!SavetoGRFfile()) {
    Message(kGrfFailed);
  }
}

// The checks run from the cheap ones to those that need the user or the device, and nothing is
// written to disk until they have passed. Each refusal leaves the dialog open for correction.
void CRecTemplateEditDialog::OnOKandSaveTemplate() {
  if (!m_pTemplate->GetMontage()) {
    Message(kTemplateEditNoMontage);
    return;
  }
  // GetValues must precede the checks below, which read the template and not the controls.
  if (!GetValues()) {
    Message(kValuesUnread);
    return;
  }
  // An ICU template is not tied to one patient, so it may not use an electrode set from the
  // patient's own list.
  if (m_pTemplate->GetICUTemplate() && !m_pTemplate->IsGlobalPhysicalMontage()) {
    Message(kIcuPatientSet);
    return;
  }
  CString error;
  if (!m_pTemplate->ValidateParameters(m_pPatient, m_pServices, error, m_bDbLess)) {
    AfxMessageBox(error, MB_OK);
    return;
  }
  // Warns about a processor that is set up but switched off. The question is asked once, at the
  // first such processor; the break skips the rest after a Yes.
  for (UINT i = 0; m_pAdapter && i < m_pAdapter->GetNumProcessors(); ++i) {
    if (m_pAdapter->GetActiveAt(i) || !m_pAdapter->GetReadyStateAt(i)) continue;
    if (MessageBox(KvtLoadString(kReadyInactive), KvtLoadString(kAnalysesCaption), MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
    break;
  }
  if (m_pTemplate->GetICUTemplate()) {
    const CRecordingMontage* recording = TemplateRecordingMontage();
    // A missing recording montage counts as rate 0 and so fails the range test. Rates of 200 and
    // 500 pass; 199 and 501 do not.
    const UINT rate = recording ? recording->GetBaseFrequency() : 0;
    if (rate < 200 || rate > 500) {
      Message(kIcuRate);
      return;
    }
    // Asked last among the ICU checks because it has to open the device.
    if (m_pTemplate->GetCalibrationFileName() == CRecordingTemplate::kDefaultCalibrationFactors &&
        !CheckICUDefaultCalibration())
      return;
  }
  // A template that already has a name is saved under it without asking; only the default name
  // leads to the naming dialog.
  if (m_pTemplate->GetTemplateFileName() != kDefaultName) {
    if (m_eventGroups.GetSize() && !IsGroupChanCompatible()) return;
    WriteMtgAndGroups();
    SaveAndEnd();
    return;
  }
  const CString name = MakeTemplateName();
  m_pTemplate->SetTemplateFileName(name);
  m_pTemplate->SetTemplateFullPath(CString(KvtGetUserPath()) + name + ".TEM");
  if (m_eventGroups.GetSize() && !IsGroupChanCompatible()) {
    // The default name has to come back. With the proposed name left in place, the next OK would
    // take the branch above and save without asking for a name.
    m_pTemplate->SetTemplateFileName(kDefaultName);
    return;
  }
  CTemplateSaveLoadDialog save(this, m_pPatient, m_pTemplate, m_templateNames, 1);
  const bool named = save.DoModal() == IDOK;
  // Puts the default name back for the same reason as above. The editor stays open in this case,
  // since SaveAndEnd is not reached.
  if (!named) m_pTemplate->SetTemplateFileName(kDefaultName);
  WriteMtgAndGroups();
  if (named) SaveAndEnd();
}

// ---------------------------------------------------------------------------------------------------------
// Montages and event groups

void CRecTemplateEditDialog::LayOutNoDatabase() {
  for (int id : {IDC_RTE_PT_GROUP, IDC_RTE_DB_SETS, IDC_RTE_PT_SETS})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  for (int id : {IDC_RTE_SET_LABEL, IDC_RTE_SET_NAME, IDC_RTE_SET_EDIT, IDC_RTE_REC_EDIT, IDC_RTE_REC_CREATE})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_SHOW);
  const UINT mode = m_pTemplate->GetQuilmaraMode();
  CWnd* group = GetDlgItem(IDC_RTE_DB_GROUP);
  if (group && mode != 1 && mode != 3) {
    CRect r;
    group->GetWindowRect(&r);
    ScreenToClient(&r);
    group->MoveWindow(r.left, r.top, r.Width(), static_cast<int>(r.bottom - 1.5 * r.top));
  }
  if (CWnd* list = GetDlgItem(IDC_RTE_REC_MONTAGES)) {
    CRect r;
    list->GetWindowRect(&r);
    ScreenToClient(&r);
    list->MoveWindow(r.left, r.top, r.Width(), (r.bottom - r.top) / 2);
  }
  if (m_pTemplate->GetMontage()) SetDlgItemText(IDC_RTE_SET_NAME, m_pTemplate->GetMontage()->GetMontageName());
  if (group) group->SetWindowText(kElectrodeSetTitle);
}

// Replaces the dialog's own copy of the electrode set. Copying the set onto itself would free the
// object that the template and m_dbLessMontages may still point to, so that case is skipped; null
// keeps the present copy.
void CRecTemplateEditDialog::CopyElectrodeSet(const CPhysicalMontage* set) {
  if (!set || set == m_pElectrodeSet.get()) return;
  m_pElectrodeSet.reset(calfiles::CopyMontage(*set));
}

// Fills the three lists and gives the template a matching electrode set and recording montage.
// False means that a list is missing from the layout or that no set exists; the caller then stops
// filling the dialog.
bool CRecTemplateEditDialog::FillMontageLists() {
  CListBox* db = Bound(m_dbList);
  CListBox* pt = Bound(m_ptList);
  CListBox* rec = Bound(m_recList);
  if (!db || !pt || !rec) {
    KVT_ASSERT(false, kTemplateEditSource);
    return false;
  }
  db->ResetContent();
  pt->ResetContent();
  const CPhysicalMontage* chosen = nullptr;
  // Rows found to match the template, with -1 for none. If several sets match, the last one wins.
  int dbCandidate = -1, ptCandidate = -1;
  // A row number later serves as an index into the same array, here and in ChooseElectrodeSet. The
  // list boxes must therefore keep the order of insertion.
  for (INT_PTR i = 0; m_pDbMontages && i < m_pDbMontages->GetSize(); ++i) {
    const auto* set = static_cast<const CPhysicalMontage*>(m_pDbMontages->GetAt(i));
    if (!set) {
      KVT_ASSERT(false, kTemplateEditSource);
      continue;
    }
    db->AddString(set->GetMontageName());
    if (m_pTemplate->IsMontageCompatible(*set) && m_pTemplate->IsGlobalPhysicalMontage())
      dbCandidate = static_cast<int>(i);
  }
  if (dbCandidate >= 0) db->SetCurSel(dbCandidate);
  // Without a database the dialog's own set is the only choice, and it must not be replaced by a
  // copy of itself.
  if (m_bDbLess) {
    chosen = m_pElectrodeSet.get();
  } else {
    for (INT_PTR i = 0; m_pPatientMontages && i < m_pPatientMontages->GetSize(); ++i) {
      const auto* set = static_cast<const CPhysicalMontage*>(m_pPatientMontages->GetAt(i));
      if (!set) {
        KVT_ASSERT(false, kTemplateEditSource);
        continue;
      }
      pt->AddString(set->GetMontageName());
      if (m_pTemplate->IsMontageCompatible(*set) && !m_pTemplate->IsGlobalPhysicalMontage())
        ptCandidate = static_cast<int>(i);
    }
    if (ptCandidate >= 0) pt->SetCurSel(ptCandidate);
    // Holds because the two searches require opposite values of the same flag, so a match can turn
    // up in one list only.
    KVT_ASSERT(dbCandidate < 0 || ptCandidate < 0, kTemplateEditSource);
    // The matching set comes first, then the first database set, then the patient's first. A
    // fallback also sets the global flag, so that the flag and the list with the selection agree.
    if (dbCandidate >= 0) {
      chosen = static_cast<const CPhysicalMontage*>(m_pDbMontages->GetAt(dbCandidate));
    } else if (ptCandidate >= 0) {
      chosen = static_cast<const CPhysicalMontage*>(m_pPatientMontages->GetAt(ptCandidate));
    } else if (m_pDbMontages && m_pDbMontages->GetSize() && m_pDbMontages->GetAt(0)) {
      chosen = static_cast<const CPhysicalMontage*>(m_pDbMontages->GetAt(0));
      m_pTemplate->SetGlobalPhysicalMontage(1);
      db->SetCurSel(0);
    } else if (m_pPatientMontages && m_pPatientMontages->GetSize() && m_pPatientMontages->GetAt(0)) {
      chosen = static_cast<const CPhysicalMontage*>(m_pPatientMontages->GetAt(0));
      m_pTemplate->SetGlobalPhysicalMontage(0);
      pt->SetCurSel(0);
    } else {
      AfxMessageBox(kNoElectrodeSet, MB_OK);
      return false;
    }
    CopyElectrodeSet(chosen);
  }
  rec->ResetContent();
  // A recording montage name that is not in the set falls back to the first row.
  int selected = 0;
  for (UINT i = 0; chosen && i < chosen->GetNumRecordingMontages(); ++i) {
    const char* name = chosen->GetRecordingMontageAt(static_cast<int>(i))->GetMontageName();
    rec->AddString(name);
    if (m_pTemplate->GetRecordingMontage() == name) selected = static_cast<int>(i);
  }
  if (chosen && chosen->GetNumRecordingMontages()) {
    rec->SetCurSel(selected);
    m_pTemplate->SetMontage(chosen, selected);
    if (m_bDbLess) m_nSelectedRecMontage = selected;
  }
  // Remembers the row to return to if the user rejects a later change of recording montage; no
  // selection counts as row 0.
  m_nLastRecMontage = rec->GetCurSel() < 0 ? 0 : rec->GetCurSel();
  if (m_bDbLess) EnableIfPresent(IDC_RTE_REC_EDIT, chosen && chosen->GetNumRecordingMontages());
  return true;
}

// Handles a click in either set list; global is 1 for the database list and 0 for the patient's.
// The set goes to the template before the processors are set up again, because they work from the
// template's montage.
void CRecTemplateEditDialog::ChooseElectrodeSet(int global) {
  if (m_bDbLess) return;
  CListBox* own = Bound(global ? m_dbList : m_ptList);
  CListBox* other = Bound(global ? m_ptList : m_dbList);
  CListBox* rec = Bound(m_recList);
  CObArray* sets = global ? m_pDbMontages : m_pPatientMontages;
  const int i = own ? own->GetCurSel() : -1;
  if (i < 0 || !sets || i >= sets->GetSize() || !rec) return;
  const auto* set = static_cast<const CPhysicalMontage*>(sets->GetAt(i));
  if (!set) return;
  rec->ResetContent();
  for (UINT r = 0; r < set->GetNumRecordingMontages(); ++r)
    rec->AddString(set->GetRecordingMontageAt(static_cast<int>(r))->GetMontageName());
  rec->SetCurSel(0);
  m_nLastRecMontage = 0;
  // Only one of the two lists may show a selection. Clearing it from code sends no selection
  // message, so the other handler does not run.
  if (other) other->SetCurSel(-1);
  m_pTemplate->SetGlobalPhysicalMontage(global);
  // A set without recording montages is passed as null, since there is nothing to record with.
  m_pTemplate->SetMontage(set->GetNumRecordingMontages() ? set : nullptr, 0);
  SetUpProcessorsAgain();
  CopyElectrodeSet(set);
  m_bModified = 1;
}

void CRecTemplateEditDialog::OnSelchangeDbPhyMtgList() { ChooseElectrodeSet(1); }
void CRecTemplateEditDialog::OnSelchangePtPhyMtgList() { ChooseElectrodeSet(0); }

// Takes over the clicked recording montage, then lets the user back out if event groups would lose
// their channels.
void CRecTemplateEditDialog::OnSelchangeRecMtgList() {
  CListBox* rec = Bound(m_recList);
  const CPhysicalMontage* set = nullptr;
  if (m_bDbLess) {
    set = m_pElectrodeSet.get();
  } else {
    // The global flag tells which list holds the current set, the same rule by which
    // FillMontageLists and ChooseElectrodeSet keep flag and selection together.
    const bool global = m_pTemplate->IsGlobalPhysicalMontage() != 0;
    CListBox* list = Bound(global ? m_dbList : m_ptList);
    CObArray* sets = global ? m_pDbMontages : m_pPatientMontages;
    const int i = list ? list->GetCurSel() : -1;
    if (i >= 0 && sets && i < sets->GetSize()) set = static_cast<const CPhysicalMontage*>(sets->GetAt(i));
  }
  const int r = rec ? rec->GetCurSel() : -1;
  if (!set || r < 0) {
    KVT_ASSERT(false, kTemplateEditSource);
    return;
  }
  // Keeps index, template and processors in step; it is used for the change and for taking it
  // back. The index is tracked only without a database, where the edit and create handlers use it.
  const auto take = [&](int index) {
    if (m_bDbLess) m_nSelectedRecMontage = index;
    m_pTemplate->SetMontage(set, index);
    SetUpProcessorsAgain();
  };
  // The montage has to be in the template before the check, which reads it from there. Example:
  // row 0 is in use, row 2 is clicked and the user answers No; list, template and processors all
  // return to row 0.
  take(r);
  if (!IsGroupChanCompatible()) {
    rec->SetCurSel(m_nLastRecMontage);
    take(m_nLastRecMontage);
  }
  // Updated only after a possible return, so it names the montage really in use.
  m_nLastRecMontage = rec->GetCurSel();
  m_bModified = 1;
}

// Rebuilds the list from the dialog's own set and selects the template's montage by name. Without
// a match nothing is selected, unlike FillMontageLists, which falls back to the first row.
void CRecTemplateEditDialog::RefillCopyMontages() {
  CListBox* rec = Bound(m_recList);
  if (!rec || !m_pElectrodeSet) return;
  rec->ResetContent();
  int selected = -1;
  for (UINT i = 0; i < m_pElectrodeSet->GetNumRecordingMontages(); ++i) {
    const char* name = m_pElectrodeSet->GetRecordingMontageAt(static_cast<int>(i))->GetMontageName();
    rec->AddString(name);
    if (m_pTemplate->GetRecordingMontage() == name) selected = static_cast<int>(i);
  }
  rec->SetCurSel(selected);
}

// Edits the dialog's own set in place, starting an empty one if no file was read. The editor's
// answer is not looked at, so template, lists and processors are brought up to date in any case.
void CRecTemplateEditDialog::OnEditPhyMontage() {
  if (!m_pElectrodeSet) m_pElectrodeSet = std::make_unique<CPhysicalMontage>();
  CEditPhysicalMontageDialog editor(nullptr);
  editor.Edit(m_pElectrodeSet.get());
  const int count = static_cast<int>(m_pElectrodeSet->GetNumRecordingMontages());
  // An empty set gives -1, meaning no recording montage.
  m_pTemplate->SetMontage(m_pElectrodeSet.get(), count - 1);
  // The template now works on the set's last recording montage: editing, creating and a refused montage
  // change go on from that one.
  m_nSelectedRecMontage = count > 0 ? count - 1 : 0;
  m_nLastRecMontage = m_nSelectedRecMontage;
  m_dbLessMontages.RemoveAll();
  m_dbLessMontages.Add(m_pElectrodeSet.get());
  if (m_pTemplate->GetMontage()) SetDlgItemText(IDC_RTE_SET_NAME, m_pTemplate->GetMontage()->GetMontageName());
  if (count) SetUpProcessorsAgain();
  m_bModified = 1;
  if (CListBox* db = Bound(m_dbList)) {
    db->ResetContent();
    db->AddString(m_pElectrodeSet->GetMontageName());
  }
  RefillCopyMontages();
  EnableIfPresent(IDC_RTE_REC_EDIT, count > 0);
}

// Edits the montage inside the dialog's set, then passes the set to the template again so that the
// processors are rebuilt on the changed montage.
void CRecTemplateEditDialog::OnEditRecMontage() {
  if (!m_pElectrodeSet) return;
  CRecordingMontage* recording = m_pElectrodeSet->GetRecordingMontageAt(m_nSelectedRecMontage);
  if (!recording) return;
  CEditRecordingMontageDialog editor(nullptr);
  editor.Edit(recording, 1);
  m_pTemplate->SetMontage(m_pElectrodeSet.get(), m_nSelectedRecMontage);
  SetUpProcessorsAgain();
  m_bModified = 1;
  // The name may have been changed in the editor, so the list is rebuilt.
  RefillCopyMontages();
  EnableIfPresent(IDC_RTE_REC_EDIT, m_pElectrodeSet->GetNumRecordingMontages() > 0);
}

void CRecTemplateEditDialog::OnCreateRecMontage() {
  if (!m_pElectrodeSet) return;
  // The new montage is made and edited on a scratch copy of the set; an accepted one is taken over.
  std::unique_ptr<CPhysicalMontage> scratch(calfiles::CopyMontage(*m_pElectrodeSet));
  CRecordingMontage* created = scratch->CreateRecordingMontage();
  CEditRecordingMontageDialog editor(nullptr);
  // The order of the conditions matters: the set is touched only after the editor was closed with
  // OK. The scratch set, and the montage made in it, is freed on return.
  if (created && editor.Edit(created, 1) == IDOK && m_pElectrodeSet->ImportRecordingMontage(created, nullptr, 0)) {
    RefillCopyMontages();
    // RefillCopyMontages selects by the template's name, which is still the former one, so the new
    // last row is selected explicitly.
    if (CListBox* rec = Bound(m_recList)) rec->SetCurSel(rec->GetCount() - 1);
    m_dbLessMontages.RemoveAll();
    m_dbLessMontages.Add(m_pElectrodeSet.get());
    m_nSelectedRecMontage = static_cast<int>(m_pElectrodeSet->GetNumRecordingMontages()) - 1;
  }
  // Also runs after a cancelled edit; the index is then unchanged and the template keeps its
  // montage.
  m_pTemplate->SetMontage(m_pElectrodeSet.get(),
                          m_pElectrodeSet->GetNumRecordingMontages() ? m_nSelectedRecMontage : -1);
  SetUpProcessorsAgain();
  m_bModified = 1;
  EnableIfPresent(IDC_RTE_REC_EDIT, m_pElectrodeSet->GetNumRecordingMontages() > 0);
}

// Reads the groups stored under the template's current name into m_eventGroups, which this dialog
// owns and frees.
int CRecTemplateEditDialog::LoadfromGRFfile() {
  CGroupTemplate groups(GrfPath(m_pTemplate->GetTemplateFileName()));
  return groups.LoadGroups(&m_eventGroups);
}

int CRecTemplateEditDialog::SavetoGRFfile() {
  CGroupTemplate groups(GrfPath(m_pTemplate->GetTemplateFileName()));
  return groups.SaveGroups(&m_eventGroups);
}

// Checks that each event group tied to a channel still finds it in the recording montage, and
// offers to drop those that do not. Returns 0 only when the user answers No, and then the caller
// takes its change back or stops the save.
int CRecTemplateEditDialog::IsGroupChanCompatible() {
  const CRecordingMontage* recording = TemplateRecordingMontage();
  // With no montage to compare against, the groups are left alone.
  if (!m_pTemplate->GetMontage() || !recording) return 1;
  const auto has = [](const CLogicalMontage* montage, const CString& label) {
    for (UINT c = 0; c < montage->GetNumChannels(); ++c)
      if (label == montage->GetLabel(c)) return true;
    return false;
  };
  CStringArray dropped;
  for (INT_PTR g = 0; g < m_eventGroups.GetSize(); ++g) {
    auto* group = static_cast<CStatusGroup*>(m_eventGroups[g]);
    // Only type 0 is tied to a channel by label; other groups cannot lose theirs.
    if (group->GetGroupChannelType() != 0) continue;
    const CString label = group->GetGroupChannel();
    // A channel counts as present if its exact label is in the recording montage or in one of the
    // montages reformatted from it.
    bool found = has(recording, label);
    for (UINT j = 0; !found && j < recording->GetNumReformatedMontages(); ++j)
      found = has(recording->GetReformatedMontageAt(static_cast<int>(j)), label);
    if (found) continue;
    CString question;
    question.Format(KvtLoadString(kDropGroup), group->GetGroupName().GetString());
    // Names are collected first and nothing is deleted yet. With Yes for one group and No for the
    // next, both stay.
    if (AfxMessageBox(question, MB_YESNO) != IDYES) return 0;
    dropped.Add(group->GetGroupName());
  }
  // Runs backwards because RemoveAt moves the later elements down; going forwards would skip the
  // one after each removal. The array does not own its elements, so the group is deleted before
  // its slot is removed.
  for (INT_PTR g = m_eventGroups.GetSize() - 1; g >= 0; --g) {
    auto* group = static_cast<CStatusGroup*>(m_eventGroups[g]);
    for (INT_PTR d = 0; d < dropped.GetSize(); ++d)
      if (dropped[d] == group->GetGroupName()) {
        delete group;
        m_eventGroups.RemoveAt(g);
        break;
      }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

int CRecTemplateEditDialog::Checked(int id) const {
  return GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
}

// Gives an empty string for a missing control and cuts longer text to the limit: with 99, a text
// of 120 characters keeps its first 99.
CString CRecTemplateEditDialog::ControlText(int id, int limit) const {
  CString text;
  if (CWnd* w = GetDlgItem(id)) w->GetWindowText(text);
  return text.GetLength() > limit ? text.Left(limit) : text;
}

// Does nothing when the layout lacks the control, which lets the same code serve all layouts.
void CRecTemplateEditDialog::EnableIfPresent(int id, BOOL enable) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

// Any non-zero state ticks the box, so flags from the template can be passed as they are.
void CRecTemplateEditDialog::CheckIfPresent(int id, int state) {
  if (GetDlgItem(id)) CheckDlgButton(id, state ? BST_CHECKED : BST_UNCHECKED);
}

// With errorCaption set, the box belongs to this dialog and carries the editor's error title;
// otherwise AfxMessageBox shows it under the application's title.
void CRecTemplateEditDialog::Message(UINT id, UINT type, bool errorCaption) {
  if (errorCaption)
    MessageBox(KvtLoadString(id), KvtLoadString(kTemplateEditErrorCaption), type);
  else
    AfxMessageBox(KvtLoadString(id), type);
}
