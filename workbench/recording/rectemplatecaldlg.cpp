/*
 * Lists, records, edits and deletes the calibration files a recording template can name, and runs
 * the dialog page that writes the user's choice into the template. The page's handlers leave
 * folder and device work to the free functions, then update the template themselves, since none of
 * those functions is given it. List selection, calibration name in the template and enabled state
 * of the buttons have to be kept in step by each handler. The list must be filled before the file
 * choice is applied, because that choice is read from the list's selection.
 */
#include "workbench/recording/rectemplatecaldlg.h"

#include <memory>

#include "auxio/recaqcdev.h"
#include "bedrock/versiontext.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/ui/msgmap.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace {

constexpr UINT kSelectSetFirst = 23399;
constexpr UINT kCalUnopened = 23343;
constexpr UINT kDeleteQuestion = 23345;
constexpr UINT kFileInUse = 23347;
// The row length of 20 just fits "Tempcalibrationfile", 19 characters and the terminating null; a
// longer name needs wider rows.
constexpr char kWorkingFiles[][20] = {"Tempautofile", "Tempcalibrationfile"};
constexpr char kDefaultFactorsFile[] = "Default Calibration Factors";

CString TemplateCalNameOf(const CString& path) {
  char buffer[MAX_PATH];
  // The result may point into the local buffer, so it is copied into a CString before the function
  // returns. A null result becomes an empty name, which callers treat as no name.
  const LPCSTR name = ExtractFName(path, buffer, sizeof buffer);
  return name ? CString(name) : CString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The shared file operations

int templatecal::FillCalibrationList(CComboBox& list, const CString& calibrationName) {
  list.ResetContent();
  const CString folder = CCalibrationDlg::CalibrationFolder();
  int files = 0;
  CFileFind find;
  // The pattern is appended directly, so the folder must come with its trailing separator; the
  // other paths built here rely on that too.
  BOOL more = find.FindFile(folder + "*.SIG");
  while (more) {
    // FindNextFile loads the entry and tells whether another follows. The last match is therefore
    // handled while `more` is already false, and the entry's name may be read only after this
    // call.
    more = find.FindNextFile();
    ++files;
    const CString name = TemplateCalNameOf(find.GetFileName());
    // Recordings are stored under upper-case names here, so the names are compared without regard to case.
    bool working = false;
    for (const char* w : kWorkingFiles) working = working || name.CompareNoCase(w) == 0;
    if (working) {
      // A working file another process holds open stays where it is, unlisted.
      CSigFile::Delete(folder + name + ".SIG");
      continue;
    }
    if (name.CompareNoCase(kDefaultFactorsFile) == 0) continue;
    list.AddString(name);
  }
  find.Close();
  // The template's own file, whatever the case of its name; one whose name only begins like it (NIGHT2 for
  // a NIGHT that is gone) is another calibration.
  const CString chosen = TemplateCalNameOf(calibrationName);
  // FindStringExact gives -1 when the file is gone, and SetCurSel(-1) then leaves the list without
  // a selection.
  if (!chosen.IsEmpty()) list.SetCurSel(list.FindStringExact(-1, chosen));
  return files;
}

templatecal::CalibrationRun templatecal::RunOnlineCalibration(CWnd* parent, CWnd* deviceWindow, CSigFile* file,
                                                              CPhysicalMontage* set, bool showDeviceError) {
  CalibrationRun run;
  std::unique_ptr<CFileHeader> header;
  // Only a new recording needs a header. It is declared ahead of the dialog, which gets the bare
  // pointer, so it is destroyed after the dialog.
  if (!file) header = std::make_unique<CFileHeader>("Calibration File", "", 1, CSDateTime::GetTickCount());
  CCalibrationDlg dialog(parent, file, file ? nullptr : set, header.get(), 0, 0, nullptr, 1, 1, -1);
  CRecAqcDev device;
  // An opened file is checked with its own montage, and `set` is then ignored.
  CPhysicalMontage* checked = file ? const_cast<CPhysicalMontage*>(file->GetPhysicalMontage()) : set;
  if (!device.VerifyAdcDevice(deviceWindow ? deviceWindow->GetSafeHwnd() : nullptr, checked)) {
    if (showDeviceError) device.GetShowLastError(1, nullptr);
    device.Close();
    run.refused = true;
    return run;
  }
  // Closed before the dialog starts, so this check does not keep the device open while the dialog
  // runs.
  device.Close();
  run.result = dialog.DoModal();
  // The name stays empty for any other result, so callers must test `result` before they use it.
  if (run.result == IDOK) run.fileName = dialog.GetCalFileName();
  return run;
}

// With a single entry NIGHT2, the name "NIGHT.SIG" selects it when `prefix` is set and selects
// nothing otherwise. An empty name clears the selection without a search.
void templatecal::SelectCalibrationFile(CComboBox& list, const CString& fileName, bool prefix) {
  const CString name = TemplateCalNameOf(fileName);
  list.SetCurSel(name.IsEmpty() ? -1 : prefix ? list.FindString(-1, name) : list.FindStringExact(-1, name));
}

CSigFile* templatecal::OpenCalibrationFile(const CString& fileName) {
  return CSigFile::Open(CCalibrationDlg::CalibrationFolder() + fileName, 0, nullptr, 0);
}

// False covers three cases: nothing selected, the question not answered with Yes, and a failed
// deletion. In each of them the list and its selection stay as they were, so the caller need not
// update anything.
bool templatecal::DeleteSelectedCalibration(CWnd* parent, CComboBox& list) {
  const int selected = list.GetCurSel();
  if (selected < 0) return false;
  CString name;
  list.GetLBText(selected, name);
  // List entries carry neither folder nor extension, so both are put back: NIGHT becomes the
  // folder followed by "NIGHT.SIG".
  const CString path = CCalibrationDlg::CalibrationFolder() + name + ".SIG";
  CString text;
  text.Format(KvtLoadString(kDeleteQuestion), path.GetString());
  if (parent->MessageBox(text, nullptr, MB_YESNO) != IDYES) return false;
  if (!CSigFile::Delete(path)) {
    text.Format(KvtLoadString(kFileInUse), TemplateCalNameOf(path).GetString());
    AfxMessageBox(text, MB_OK);
    return false;
  }
  FillCalibrationList(list, "");
  list.SetCurSel(-1);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// The page

BEGIN_MESSAGE_MAP(CRecTemplateCalibrationDialog, CDialog)
  ON_BN_CLICKED(IDC_RTC_DEFAULT, OnCalibrationDefault)
  ON_BN_CLICKED(IDC_RTC_ONLINE, OnCalibrationOnLine)
  ON_BN_CLICKED(IDC_RTC_FILE, OnCalibrationFile)
  ON_CBN_SELCHANGE(IDC_RTC_LIST, OnSelchangeCalibrationCombo)
  ON_BN_CLICKED(IDC_RTC_NEW, OnCalibrationNew)
  ON_BN_CLICKED(IDC_RTC_EDIT, OnCalibrationEdit)
  ON_BN_CLICKED(IDC_RTC_DELETE, OnCalibrationDelete)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CRecTemplateCalibrationDialog::CRecTemplateCalibrationDialog(CWnd* pParent, CRecTemplateEditDialog* editor,
                                                             CRecordingTemplate* recTemplate, CPatient* patient)
    : CDialog(IDD_RECTEMPLATE_CALIBRATION, pParent), m_pEditor(editor), m_pTemplate(recTemplate), m_pPatient(patient) {}

void CRecTemplateCalibrationDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RTC_LIST, m_list);
}

BOOL CRecTemplateCalibrationDialog::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_list to its control; the list cannot be
  // used before it.
  CDialog::OnInitDialog();
  // Taken before the radio handlers below run, since each of them overwrites the name in the
  // template.
  m_calibrationAtStart = m_pTemplate->GetCalibrationFileName();
  FillCalibrationComboBox();
  const CString calibration = m_pTemplate->GetCalibrationFileName();
  // The two fixed choices are compared first; any other text, an empty one included, counts as a
  // file name. With "NIGHT.SIG" in the folder, the fill selects NIGHT and OnCalibrationFile writes
  // "NIGHT.SIG" back. If that file is gone, nothing is selected and the template's name becomes
  // empty.
  if (calibration == CRecordingTemplate::kCalibrateEveryRecording)
    OnCalibrationOnLine();
  else if (calibration != CRecordingTemplate::kDefaultCalibrationFactors)
    OnCalibrationFile();
  else
    OnCalibrationDefault();
  return TRUE;
}

// This only ever disables the buttons. Enabling them again is left to the caller, once the
// selection is settled.
void CRecTemplateCalibrationDialog::FillCalibrationComboBox() {
  if (!templatecal::FillCalibrationList(m_list, m_pTemplate->GetCalibrationFileName()) && m_list.GetCount() == 0)
    EnableFileButtons(FALSE);
}

void CRecTemplateCalibrationDialog::Choose(int radio) {
  for (int id : {IDC_RTC_DEFAULT, IDC_RTC_ONLINE, IDC_RTC_FILE})
    CheckDlgButton(id, id == radio ? BST_CHECKED : BST_UNCHECKED);
}

void CRecTemplateCalibrationDialog::EnableFileControls(BOOL enable) {
  for (int id : {IDC_RTC_LIST, IDC_RTC_NEW})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
  EnableFileButtons(enable);
}

// Edit and delete act on the selected entry, so they are switched apart from the list and the new
// button, which are usable without one.
void CRecTemplateCalibrationDialog::EnableFileButtons(BOOL enable) {
  for (int id : {IDC_RTC_EDIT, IDC_RTC_DELETE})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CRecTemplateCalibrationDialog::OnCalibrationOnLine() {
  m_pTemplate->SetCalibrationFileName(CRecordingTemplate::kCalibrateEveryRecording);
  Choose(IDC_RTC_ONLINE);
  EnableFileControls(FALSE);
}

void CRecTemplateCalibrationDialog::OnCalibrationDefault() {
  m_pTemplate->SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
  Choose(IDC_RTC_DEFAULT);
  EnableFileControls(FALSE);
}

void CRecTemplateCalibrationDialog::OnCalibrationFile() {
  Choose(IDC_RTC_FILE);
  EnableFileControls(TRUE);
  EnableFileButtons(m_list.GetCurSel() >= 0);
  // Cleared first, because OnSelchangeCalibrationCombo returns without writing when nothing is
  // selected. Otherwise the template would keep the fixed choice it had before while the file
  // button is checked.
  m_pTemplate->SetCalibrationFileName("");
  OnSelchangeCalibrationCombo();
}

void CRecTemplateCalibrationDialog::OnSelchangeCalibrationCombo() {
  const int selected = m_list.GetCurSel();
  if (selected < 0) {
    EnableFileButtons(FALSE);
    return;
  }
  CString text;
  m_list.GetLBText(selected, text);
  m_pTemplate->SetCalibrationFileName(text + ".SIG");
  EnableFileButtons(TRUE);
}

void CRecTemplateCalibrationDialog::OnCalibrationNew() {
  // A new file is recorded with the template's electrode set, so there must be one before the
  // device can be checked against it.
  if (!m_pTemplate->GetMontage()) {
    AfxMessageBox(KvtLoadString(kSelectSetFirst), MB_OK);
    return;
  }
  const templatecal::CalibrationRun run = templatecal::RunOnlineCalibration(
      this, m_pEditor, nullptr, const_cast<CPhysicalMontage*>(m_pTemplate->GetMontage()), true);
  // A refused or cancelled run leaves list and template untouched.
  if (run.refused || run.result != IDOK) return;
  FillCalibrationComboBox();
  templatecal::SelectCalibrationFile(m_list, run.fileName, true);
  // Selecting an entry from code sends no CBN_SELCHANGE, so the template has to be given the name
  // here.
  m_pTemplate->SetCalibrationFileName(run.fileName);
  EnableFileButtons(m_list.GetCount() > 0);
}

void CRecTemplateCalibrationDialog::OnCalibrationEdit() {
  if (m_list.GetCurSel() < 0) return;
  // The stored name already ends in ".SIG", so it is passed on as it is.
  CSigFile* file = templatecal::OpenCalibrationFile(m_pTemplate->GetCalibrationFileName());
  if (!file) {
    AfxMessageBox(KvtLoadString(kCalUnopened), MB_OK);
    return;
  }
  const templatecal::CalibrationRun run = templatecal::RunOnlineCalibration(this, m_pEditor, file, nullptr, true);
  // A refusal by the device ends here too, because `result` then still holds its initial IDCANCEL.
  if (run.result != IDOK) return;
  templatecal::SelectCalibrationFile(m_list, run.fileName, false);
  m_pTemplate->SetCalibrationFileName(run.fileName);
}

void CRecTemplateCalibrationDialog::OnCalibrationDelete() {
  if (!templatecal::DeleteSelectedCalibration(this, m_list)) return;
  // The deleted file must not stay named in the template. An empty name means that no file is
  // chosen, and ValidateParameters refuses it until the user picks another.
  m_pTemplate->SetCalibrationFileName("");
  EnableFileButtons(FALSE);
}

BOOL CRecTemplateCalibrationDialog::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, CRecTemplateEditDialog::kHelpTopic);
  return TRUE;
}

void CRecTemplateCalibrationDialog::OnOK() { CDialog::OnOK(); }

// Only the page's own choice is taken back: a reload of the template from its file would also drop what
// the editor changed before (its electrode set and montage among them), while the editor's lists and its
// .MTG file still show those changes, so that OK stored a template naming a set the file beside it does not
// hold. "DEFAULT.TEM" keeps the choice, as it keeps every change.
void CRecTemplateCalibrationDialog::OnCancel() {
  if (m_pTemplate->GetTemplateFileName() != CRecTemplateEditDialog::kDefaultName)
    m_pTemplate->SetCalibrationFileName(m_calibrationAtStart);
  CDialog::OnCancel();
}
