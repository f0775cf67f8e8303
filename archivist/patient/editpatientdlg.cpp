/*
 * Runs one patient form for a new patient, a stored one or several at once. The two AddNew
 * methods, Edit and EditSeveral set the mode flags, fill m_patient and the user field rows, and
 * call DoModal. The data exchange runs LoadData on opening and SaveData on OK, after OnOK has
 * checked the input and SaveUsrFlds has taken the user fields. The method that opened the form
 * then stores the result in the database or, without one, in the caller's patient. While
 * m_bFilling is set, the change handlers take a new text as the program's own and not as typing.
 */
#include "archivist/patient/editpatientdlg.h"

#include <cmath>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/userfields.h"
#include "archivist/staff/selectstaffdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "platform/base/file.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/files/wavestoremodule.h"

IMPLEMENT_DYNAMIC(CEditPatientDialog, CArchivistDialog)

using namespace patientdlg;

namespace {

constexpr char kEditPatientDlgSource[] = "editpatientdlg";
constexpr char kEditPatientDlgHelpTopic[] = "IDD_EDITPATIENT";
constexpr char kDefaultFolder[] = "<Default>";
constexpr int kUserFieldLimit = 255;
// What the height and weight edits refuse (with a beep): every letter and these characters.
constexpr char kRefusedInNumbers[] =
    "\"#$%()<>[]\\|!^&*-_=}{;'?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr UINT kEditPatientDlgReadOnlyText = 23371;
constexpr UINT kNamesChangedDbLess = 61249;
constexpr UINT kNamesChanged = 61250;
constexpr UINT kTextsCut = 61251;
constexpr UINT kAskReplace = 61252;
constexpr UINT kLoadExisting = 61253;
constexpr UINT kIdTaken = 61254;
constexpr UINT kIdMissing = 61255;
constexpr UINT kBirthDateEmpty = 61256;
constexpr UINT kBirthDateInvalid = 61257;
constexpr UINT kBirthYearOutOfRange = 61258;
constexpr UINT kBirthDateInFuture = 61259;
constexpr UINT kHeightAndWeightInvalid = 61260;
constexpr UINT kHeightInvalid = 61261;
constexpr UINT kWeightInvalid = 61262;
constexpr UINT kMasterOnly = 61264;
constexpr UINT kMixedData = 61265;
constexpr COLORREF kMixedColor = RGB(0, 0, 192);
// The columns of the user fields 1 to 5.
const char* const kUserFieldColumns[kUserFields] = {"UserFieldP1", "UserFieldP2", "UserFieldP3", "UserFieldP4",
                                                     "UserFieldP5"};
constexpr char kCommentColumn[] = "Comment";
constexpr char kDoctorColumn[] = "DbDoctor1Id";
// Units of Wavestore's texts.
constexpr UINT kMetreUnit = 5;
constexpr UINT kFootUnit = 6;
constexpr UINT kKilogramUnit = 8;
constexpr UINT kPoundUnit = 9;

// One text of the patient with its edit and its limit in characters.
struct TextField {
  int id;
  int limit;
  // Pointers to members let LoadData and SaveData walk one table: a row added here is shown,
  // limited, cut and stored without further code there. EnableAll and the message map name their
  // edits separately.
  const CString& (CPatientInfo::*get)() const;
  void (CPatientInfo::*set)(LPCSTR, int);
};
// The names come first: saving compares them with the stored ones before anything is stored.
const TextField kTextFields[] = {
    {kLastName, 24, &CPatientInfo::GetLastName, &CPatientInfo::SetLastName},
    {kFirstName, 24, &CPatientInfo::GetFirstName, &CPatientInfo::SetFirstName},
    {kId1, 25, &CPatientInfo::GetPatientId1, &CPatientInfo::SetPatientId1},
    {kId2, 25, &CPatientInfo::GetPatientId2, &CPatientInfo::SetPatientId2},
    {kAddress, 32, &CPatientInfo::GetAddress, &CPatientInfo::SetAddress},
    {kCity, 16, &CPatientInfo::GetCity, &CPatientInfo::SetCity},
    {kState, 16, &CPatientInfo::GetState, &CPatientInfo::SetState},
    {kCountry, 24, &CPatientInfo::GetCountry, &CPatientInfo::SetCountry},
    {kZip, 16, &CPatientInfo::GetZip, &CPatientInfo::SetZip},
    {kPhoneHome, 32, &CPatientInfo::GetPhoneHome, &CPatientInfo::SetPhoneHome},
    {kPhoneWork, 32, &CPatientInfo::GetPhoneWork, &CPatientInfo::SetPhoneWork},
    {kComment, 64000, &CPatientInfo::GetComment, &CPatientInfo::SetComment},
};

// "[<column>] = ?" with the value as the placeholder's.
void FilterPatientsOn(CAdoRecordSet& set, LPCSTR column, LPCSTR value) {
  // Serves any record set, not just patients. The column becomes part of the filter's text, so it
  // has to be a column name from the code; the value travels as a parameter and may hold quotes or
  // brackets. A null value is looked up as an empty text.
  set.SetFilter(CString("[") + column + "] = ?", {Ado::Value(value ? value : "")});
}

// A text as the catalogue keeps it (SetFieldAt trims both ends).
CString Stored(CString text) {
  text.Trim();
  return text;
}

void PatientMessage(UINT id, UINT type = MB_OK) { AfxMessageBox(ArchivistLoadString(id), type); }

// Sets the flag for the lifetime of the object.
class FillingGuard {
 public:
  // The former value is kept and restored, rather than 0, so that a guard inside another one does
  // not end the outer one early.
  explicit FillingGuard(int& flag) : m_flag(flag), m_previous(flag) { flag = 1; }
  ~FillingGuard() { m_flag = m_previous; }
  FillingGuard(const FillingGuard&) = delete;
  FillingGuard& operator=(const FillingGuard&) = delete;

 private:
  int& m_flag;
  int m_previous;
};

// A value shown as a whole number and a rounded number of parts (feet and inches, pounds and ounces); both
// empty for 0.
void SplitForDisplay(double value, int parts, CString& whole, CString& rest) {
  whole.Empty();
  rest.Empty();
  if (value == 0) return;
  // For 5.75 feet and 12 parts the whole number is 5, and 0.75 * 12 + 0.5 = 9.5 is floored to 9,
  // which gives "5" and "9".
  const int integer = static_cast<int>(value);
  whole.Format("%d", integer);
  rest.Format("%d", static_cast<int>(std::floor((value - integer) * parts + 0.5)));
}

CString MetricForDisplay(double value) {
  CString text;
  // Rounds to two decimals: 1.756 is shown as "1.76". SaveData therefore does not read an
  // untouched edit back.
  if (value != 0) text.Format("%0.2f", value);
  return text;
}

}  // namespace

int patientdlg::ReadUserFieldTitles(LPCSTR path, CString* titles, int count) {
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText)) return 0;
  // The lines are gathered here first, so that a file that fails to open or to read leaves the
  // caller's titles as they were. A count of 0 or less reads nothing.
  std::vector<CString> read(static_cast<size_t>(count > 0 ? count : 0));
  try {
    CString line;
    for (CString& title : read) {
      if (!file.ReadString(line)) break;
      title = line;
    }
  } catch (CException* error) {
    error->Delete();
    return 0;
  }
  // A file with too few lines still counts as read: with three lines for five titles, the last two
  // become empty, whatever they held before.
  for (int i = 0; i < count; ++i) titles[i] = read[static_cast<size_t>(i)];
  return 1;
}

// The comment and the user fields answer EN_UPDATE, which arrives before the altered text is
// drawn; EN_CHANGE arrives after it. The user field edits have consecutive ids from
// kUserFieldValue on, and the handlers count on that.
BEGIN_MESSAGE_MAP(CEditPatientDialog, CArchivistDialog)
  ON_EN_CHANGE(kId1, OnPatientId1Change)
  ON_EN_KILLFOCUS(kId1, OnKillFocusPatientId1)
  ON_EN_CHANGE(kHeightM, OnHeightChange)
  ON_EN_CHANGE(kHeightFt, OnHeightChange)
  ON_EN_CHANGE(kHeightIn, OnHeightChange)
  ON_EN_CHANGE(kWeightKg, OnWeightChange)
  ON_EN_CHANGE(kWeightLb, OnWeightChange)
  ON_EN_CHANGE(kWeightOz, OnWeightChange)
  ON_EN_CHANGE(kAddress, OnEnableOK)
  ON_EN_CHANGE(kCity, OnEnableOK)
  ON_EN_CHANGE(kState, OnEnableOK)
  ON_EN_CHANGE(kCountry, OnEnableOK)
  ON_EN_CHANGE(kPhoneHome, OnEnableOK)
  ON_EN_CHANGE(kPhoneWork, OnEnableOK)
  ON_EN_CHANGE(kDay, OnEnableOK)
  ON_EN_CHANGE(kMonth, OnEnableOK)
  ON_EN_CHANGE(kYear, OnEnableOK)
  ON_EN_CHANGE(kId2, OnEnableOK)
  ON_EN_CHANGE(kLastName, OnEnableOK)
  ON_EN_CHANGE(kFirstName, OnEnableOK)
  ON_BN_CLICKED(kMale, OnEnableOK)
  ON_BN_CLICKED(kFemale, OnEnableOK)
  ON_EN_UPDATE(kComment, OnCommentChange)
  ON_EN_UPDATE(kUserFieldValue, OnUsrFld1Change)
  ON_EN_UPDATE(kUserFieldValue + 1, OnUsrFld2Change)
  ON_EN_UPDATE(kUserFieldValue + 2, OnUsrFld3Change)
  ON_EN_UPDATE(kUserFieldValue + 3, OnUsrFld4Change)
  ON_EN_UPDATE(kUserFieldValue + 4, OnUsrFld5Change)
  ON_BN_CLICKED(kDoctorButton, OnDoctorInfo)
  ON_BN_CLICKED(kHelp, OnHelpbuttoneditpat)
  ON_WM_HELPINFO()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CEditPatientDialog::CEditPatientDialog(CKorvantaDatabase* database, int dbLess, CWnd* parent)
    : CArchivistDialog(IDD_EDITPATIENT, parent),
      m_pDatabase(database),
      m_bDbLess(dbLess),
      m_bMetric(KvtIsLocaleMetric()) {
  if (database) {
    CUserFieldsSet fields(database);
    fields.Retrieve();
    m_strUsrFldTitle[0] = fields.GetUserFieldNameP1();
    m_strUsrFldTitle[1] = fields.GetUserFieldNameP2();
    m_strUsrFldTitle[2] = fields.GetUserFieldNameP3();
    m_strUsrFldTitle[3] = fields.GetUserFieldNameP4();
    m_strUsrFldTitle[4] = fields.GetUserFieldNameP5();
  }
  // With a database and dbLess both given, the titles of the file replace those just read from the
  // database; if the file cannot be read, the database's titles stay.
  if (!database || dbLess)
    ReadUserFieldTitles(CString(KvtGetUserPath()) + kDbLessUserFieldsFile, m_strUsrFldTitle, kUserFields);
  // A field without a title gets no row in the form: FillUsrFldArrays and EditSeveral pass over
  // it.
  for (int n = 0; n < kUserFields; ++n) m_bFieldHasTitle[n] = !m_strUsrFldTitle[n].IsEmpty();
}

BOOL CEditPatientDialog::OnInitDialog() {
  // Comes first because the edits below get their windows in the data exchange it sets off.
  // LoadData has then run already; the limit of 6 characters set afterwards binds typing and does
  // not shorten a loaded text.
  CArchivistDialog::OnInitDialog();
  for (CEditFileName* edit :
       {&m_editHeightM, &m_editHeightFt, &m_editHeightIn, &m_editWeightKg, &m_editWeightLb, &m_editWeightOz}) {
    edit->SetLimitText(6);
    edit->SetInvalidChars(kRefusedInNumbers, 0);
  }
  return TRUE;
}

void CEditPatientDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kHeightM, m_editHeightM);
  DDX_Control(pDX, kHeightFt, m_editHeightFt);
  DDX_Control(pDX, kHeightIn, m_editHeightIn);
  DDX_Control(pDX, kWeightKg, m_editWeightKg);
  DDX_Control(pDX, kWeightLb, m_editWeightLb);
  DDX_Control(pDX, kWeightOz, m_editWeightOz);
  if (pDX->m_bSaveAndValidate)
    SaveData(pDX);
  else
    LoadData(pDX);
  // LoadData ends in OnEnableOK, which turns OK on for several patients unless the form is
  // read-only. Here it goes off again, so that it waits for a first change, whose handler calls
  // OnEnableOK once more.
  if (m_bSeveralPatients) GetDlgItem(IDOK)->EnableWindow(FALSE);
}

void CEditPatientDialog::LoadData(CDataExchange*) {
  {
    // Setting a text sends change notifications; without the flag they would mark height and
    // weight as changed. The block has to end before OnEnableOK at the bottom, which returns at
    // once while the flag is set.
    FillingGuard filling(m_bFilling);
    if (m_bReadOnly) {
      CString caption;
      GetWindowText(caption);
      SetWindowText(caption + " " + ArchivistLoadString(kEditPatientDlgReadOnlyText));
    }
    for (const TextField& field : kTextFields) {
      SetItemText(field.id, (m_patient.*field.get)());
      // Binds typing only. A stored text that is already longer is shown whole, and SaveData cuts
      // it.
      SendDlgItemMessage(field.id, EM_LIMITTEXT, static_cast<WPARAM>(field.limit));
    }

    // Both sets of edits exist in the template, and the set of the other system is hidden. The
    // argument of GetHeight and GetWeight chooses the unit: 1 for metres and kilograms, 2 for feet
    // and pounds.
    const int hiddenMetric[] = {kHeightM, kHeightMUnit, kWeightKg, kWeightKgUnit};
    const int hiddenImperial[] = {kHeightFt, kHeightFtUnit, kHeightIn, kHeightInUnit,
                                  kWeightLb, kWeightLbUnit, kWeightOz, kWeightOzUnit};
    if (m_bMetric) {
      SetItemText(kHeightM, MetricForDisplay(m_patient.GetHeight(1)));
      SetItemText(kWeightKg, MetricForDisplay(m_patient.GetWeight(1)));
      for (int id : hiddenImperial) GetDlgItem(id)->ShowWindow(SW_HIDE);
    } else {
      CString whole, rest;
      SplitForDisplay(m_patient.GetHeight(2), 12, whole, rest);
      SetItemText(kHeightFt, whole);
      SetItemText(kHeightIn, rest);
      SplitForDisplay(m_patient.GetWeight(2), 16, whole, rest);
      SetItemText(kWeightLb, whole);
      SetItemText(kWeightOz, rest);
      for (int id : hiddenMetric) GetDlgItem(id)->ShowWindow(SW_HIDE);
    }

    // 1 is male, 2 female, and another value leaves both buttons unchecked. A new patient starts
    // as male, whatever m_patient holds.
    const UINT sex = m_bAdding ? 1 : m_patient.GetSex();
    CheckDlgButton(kMale, sex == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kFemale, sex == 2 ? BST_CHECKED : BST_UNCHECKED);

    CString year, month, day;
    // A new patient's date edits stay empty although AddNew has put the current date into
    // m_patient; SaveData replaces that date on OK.
    if (!m_bAdding) {
      const CString birth = m_patient.GetBirthDate().AsString(0x10);
      // The pieces are cut at fixed places: "1984-03-27" gives "1984" from 0, "03" from 5 and "27"
      // from 8. A shorter text would give broken pieces and is not shown.
      if (birth != cszNoneBirthDate && birth.GetLength() >= 10) {
        year = birth.Left(4);
        month = birth.Mid(5, 2);
        day = birth.Mid(8, 2);
      }
    }
    SetItemText(kYear, year);
    SetItemText(kMonth, month);
    SetItemText(kDay, day);

    // With several patients, EditSeveral has already set m_strDoctorId from the records;
    // m_patient's doctor must not overwrite it. SetupUsrFlds shows the name in that case.
    if (!m_bSeveralPatients) {
      m_strDoctorId = m_patient.GetDbDoctor1Id();
      UpdateDoctorName();
    }
  }
  CString id1 = m_patient.GetPatientId1();
  id1.TrimLeft();
  SetupUsrFlds(id1);
  EnableAll();
  OnEnableOK();
}

void CEditPatientDialog::SaveData(CDataExchange*) {
  constexpr size_t kTexts = sizeof kTextFields / sizeof kTextFields[0];
  CString texts[kTexts];
  bool cut = false;
  // The edits are read and cut before m_patient is touched, so the name comparison below still
  // sees the old names. Texts over the limit are possible because the limit of an edit does not
  // bind texts set by the program.
  for (size_t i = 0; i < kTexts; ++i) {
    texts[i] = ItemText(kTextFields[i].id);
    if (texts[i].GetLength() > kTextFields[i].limit) {
      texts[i] = texts[i].Left(kTextFields[i].limit);
      cut = true;
    }
  }
  // kTextFields begins with the last and the first name.
  if (!m_bAdding && (texts[0] != m_patient.GetLastName() || texts[1] != m_patient.GetFirstName()))
    PatientMessage(m_bDbLess ? kNamesChangedDbLess : kNamesChanged);
  for (size_t i = 0; i < kTexts; ++i) (m_patient.*kTextFields[i].set)(texts[i], kTextFields[i].limit);

  // Read only after typing, because the edits show rounded values: a height of 1.756 m stands
  // there as "1.76", and reading that back on every OK would change the stored height.
  if (m_bHeightChanged) {
    if (m_bMetric)
      m_patient.SetHeight(platform::StrToDoubleC(ItemText(kHeightM)), 1);
    else
      m_patient.SetHeight(TypedHeight(), 2);
    m_bHeightChanged = 0;
  }
  if (m_bWeightChanged) {
    if (m_bMetric)
      m_patient.SetWeight(platform::StrToDoubleC(ItemText(kWeightKg)), 1);
    else
      m_patient.SetWeight(TypedWeight(), 2);
    m_bWeightChanged = 0;
  }

  // Neither button checked is kept as 0.
  m_patient.SetSex(IsDlgButtonChecked(kMale) ? 1 : IsDlgButtonChecked(kFemale) ? 2 : 0);

  CSDateTime birth;
  // Empty date edits pass CheckBirthDate, and without a database OnOK checks nothing, so a text
  // that is no date can get here; it is kept as the "none" date.
  if (!birth.FromString(ItemText(kYear) + "-" + ItemText(kMonth) + "-" + ItemText(kDay)))
    birth.FromString(cszNoneBirthDate);
  m_patient.SetBirthDate(birth);

  // m_strDoctorId is written only after OnDoctorInfo has picked another doctor.
  if (m_bDoctorChanged) m_patient.SetDbDoctor1Id(m_strDoctorId);
  if (cut) PatientMessage(kTextsCut);
}

void CEditPatientDialog::OnOK() {
  // A form for several patients leaves id, birth date and measures disabled, and without a
  // database there is nothing to look an id up in, so the checks are left out. The first check
  // that fails keeps the dialog open.
  if (!m_bSeveralPatients && m_pDatabase) {
    if (!CheckPatientId() || !CheckBirthDate() || !CheckHeightAndWeight()) return;
  }
  // Reads the edits, so it has to come before the base method, which closes the dialog. The
  // remaining fields follow through SaveData.
  SaveUsrFlds();
  CArchivistDialog::OnOK();
}

bool CEditPatientDialog::CheckPatientId() {
  // Compared and looked up as the catalogue will keep it, so that blanks around a taken id do not slip past.
  const CString id = Stored(ItemText(kId1));
  // An unchanged id would be found in the database as this very patient's, so it passes without a
  // lookup. The AddNew that takes a patient sets m_bCheckIdAlways, because there m_patient carries
  // the id before any record of it has been stored.
  if (id == m_patient.GetPatientId1() && !m_bCheckIdAlways) return true;
  if (id.IsEmpty()) {
    PatientMessage(kIdMissing);
    return false;
  }
  if (IsPatientInDatabase(id, m_pDatabase)) {
    PatientMessage(kIdTaken);
    return false;
  }
  return true;
}

bool CEditPatientDialog::CheckBirthDate() {
  const CString year = ItemText(kYear), month = ItemText(kMonth), day = ItemText(kDay);
  CSDateTime birth;
  // Three empty edits bring a message but are accepted as "no birth date". As soon as one of them
  // holds something, a text that does not make a date is refused.
  if (!birth.FromString(year + "-" + month + "-" + day)) {
    if (!year.IsEmpty() || !month.IsEmpty() || !day.IsEmpty()) {
      PatientMessage(kBirthDateInvalid);
      return false;
    }
    PatientMessage(kBirthDateEmpty, MB_OK | MB_ICONEXCLAMATION);
    return true;
  }
  // The years 1900 and 2999 themselves are accepted; the comparison with the current time below
  // refuses later dates within that range.
  if (birth.GetYear() < 1900 || birth.GetYear() > 2999) {
    PatientMessage(kBirthYearOutOfRange);
    return false;
  }
  if (birth > CSDateTime::GetTickCount()) {
    PatientMessage(kBirthDateInFuture);
    return false;
  }
  return true;
}

bool CEditPatientDialog::CheckHeightAndWeight() {
  // The limits are inclusive and go with the unit shown: 10 m and 1000 kg, or 30 ft and 2000 lb.
  // They apply to the typed value before SaveData stores it.
  const int heightLimit = m_bMetric ? 10 : 30;
  const int weightLimit = m_bMetric ? 1000 : 2000;
  const CString heightUnit = WavestoreLoadString(m_bMetric ? kMetreUnit : kFootUnit);
  const CString weightUnit = WavestoreLoadString(m_bMetric ? kKilogramUnit : kPoundUnit);
  const double height = TypedHeight(), weight = TypedWeight();
  const bool heightValid = height >= 0 && height <= heightLimit;
  const bool weightValid = weight >= 0 && weight <= weightLimit;
  if (heightValid && weightValid) return true;
  // The loaded texts serve as format strings: the limits are passed as integers and the units as
  // character pointers, so a text must ask for %d and then %s, twice in the one for both errors.
  CString text;
  if (!heightValid && !weightValid)
    text.Format(ArchivistLoadString(kHeightAndWeightInvalid), heightLimit, heightUnit.GetString(), weightLimit,
                weightUnit.GetString());
  else if (!heightValid)
    text.Format(ArchivistLoadString(kHeightInvalid), heightLimit, heightUnit.GetString());
  else
    text.Format(ArchivistLoadString(kWeightInvalid), weightLimit, weightUnit.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
  return false;
}

double CEditPatientDialog::TypedHeight() {
  if (m_bMetric) return platform::StrToDoubleC(ItemText(kHeightM));
  // 5 ft 9 in gives 5 + 9 / 12 = 5.75 feet, the unit SetHeight takes with 2. The inches may be
  // more than 11.
  return platform::StrToDoubleC(ItemText(kHeightFt)) + platform::StrToDoubleC(ItemText(kHeightIn)) / 12;
}

double CEditPatientDialog::TypedWeight() {
  if (m_bMetric) return platform::StrToDoubleC(ItemText(kWeightKg));
  // 150 lb 8 oz gives 150 + 8 / 16 = 150.5 pounds.
  return platform::StrToDoubleC(ItemText(kWeightLb)) + platform::StrToDoubleC(ItemText(kWeightOz)) / 16;
}

void CEditPatientDialog::OnKillFocusPatientId1() {
  // Only a new patient is offered the stored record: elsewhere the id belongs to a patient already
  // in the form, and CheckPatientId deals with a taken id on OK.
  if (m_bFilling || !m_pDatabase || !m_bAdding) return;
  // Only a move to another field of the dialog asks: not OK or Cancel, and not the dialog closing.
  CWnd* focus = GetFocus();
  if (!focus || !IsChild(focus)) return;
  const int focusId = focus->GetDlgCtrlID();
  if (focusId == IDOK || focusId == IDCANCEL) return;
  const CString id = Stored(ItemText(kId1));
  if (id.IsEmpty() || !IsPatientInDatabase(id, m_pDatabase)) return;
  if (AfxMessageBox(ArchivistLoadString(kLoadExisting), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!GetPatientInfo(m_pDatabase, id, &m_patient)) return;
  // Hands over to AddNew: the form closes as cancelled, so nothing is stored, and the cleared
  // m_bAdding tells AddNew to open the record now in m_patient with Edit. The flag therefore
  // changes only after the record has been read.
  m_bAdding = 0;
  OnCancel();
}

void CEditPatientDialog::OnPatientId1Change() {
  if (m_bFilling) return;
  OnEnableOK();
  // Most of the form depends on whether an id is typed, so the first character typed opens the
  // other fields and deleting the last one closes them.
  EnableAll();
  SetupUsrFlds(TypedId1());
}

void CEditPatientDialog::OnHeightChange() {
  if (m_bFilling) return;
  m_bHeightChanged = 1;
  OnEnableOK();
}

void CEditPatientDialog::OnWeightChange() {
  if (m_bFilling) return;
  m_bWeightChanged = 1;
  OnEnableOK();
}

void CEditPatientDialog::OnEnableOK() {
  if (m_bFilling) return;
  BOOL ok;
  // Several patients need no id or last name, since their form shows neither.
  if (m_pIds && m_bSeveralPatients)
    ok = !m_bReadOnly;
  else
    ok = !m_bReadOnly && !TypedId1().IsEmpty() && !ItemText(kLastName).IsEmpty();
  // Overrides the rules above: without a database the id and name edits are disabled and could not
  // be filled, so OK must not wait for them.
  if (!m_pDatabase) ok = TRUE;
  GetDlgItem(IDOK)->EnableWindow(ok);
}

void CEditPatientDialog::OnCommentChange() {
  // Comes before the test of m_bFilling, because OnMixableChange makes that test itself and still
  // repaints the edit.
  if (m_bSeveralPatients) {
    OnMixableChange(kComment, m_bCommentMixed, m_bCommentAccepted, m_bCommentPlaceholder);
    return;
  }
  if (m_bFilling) return;
  OnEnableOK();
  GetDlgItem(kComment)->Invalidate();
}

void CEditPatientDialog::OnUsrFld1Change() { OnUsrFldChange(1, GetDlgItem(kUserFieldValue)); }
void CEditPatientDialog::OnUsrFld2Change() { OnUsrFldChange(2, GetDlgItem(kUserFieldValue + 1)); }
void CEditPatientDialog::OnUsrFld3Change() { OnUsrFldChange(3, GetDlgItem(kUserFieldValue + 2)); }
void CEditPatientDialog::OnUsrFld4Change() { OnUsrFldChange(4, GetDlgItem(kUserFieldValue + 3)); }
void CEditPatientDialog::OnUsrFld5Change() { OnUsrFldChange(5, GetDlgItem(kUserFieldValue + 4)); }

// `row` counts the rows shown from 1 and is not the field's number. If only fields 2 and 4 have
// titles, row 2 is m_usrFlds[1] with number 4, so its edit is kUserFieldValue + 1 but its flags
// stand at index 3.
void CEditPatientDialog::OnUsrFldChange(int row, CWnd* edit) {
  if (row < 1 || row > static_cast<int>(m_usrFlds.size())) return;
  if (m_bSeveralPatients) {
    const int number = m_usrFlds[static_cast<size_t>(row - 1)].number;
    if (number < 1 || number > kUserFields) {
      KVT_ASSERT(false, kEditPatientDlgSource);
      return;
    }
    // A user field's mixed flag also tells that its placeholder is shown.
    int& mixed = m_bUsrFldMixed[number - 1];
    // The flag goes in twice, by value as the state to test and by reference as the placeholder's.
    // Removing the placeholder clears it, and later changes of this field no longer ask.
    OnMixableChange(kUserFieldValue + row - 1, mixed, m_bUsrFldAccepted[number - 1], mixed);
    return;
  }
  if (m_bFilling) return;
  OnEnableOK();
  if (edit) edit->Invalidate();
}

int CEditPatientDialog::AskReplace() {
  CWinApp* app = AfxGetApp();
  // The second button is the default, so that a careless Enter does not replace the differing
  // values of several patients.
  const int answer = KvMsgBox(GetSafeHwnd(), ArchivistLoadString(kAskReplace),
                              app && app->m_pszAppName ? app->m_pszAppName : "",
                              MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION | KVMB_ASKAGAIN);
  // The answer joins the button with the KVID_ASKAGAIN flag. The flag counts whichever button was
  // chosen: from then on, changes of mixed items go through without a question. An answer of 0 or
  // less is no button and is returned as it is.
  if (answer > 0 && (answer & KVID_ASKAGAIN) == KVID_ASKAGAIN) m_bDontAsk = 1;
  return answer > 0 ? (answer & KVID_BUTTONMASK) : answer;
}

// Handles a change in an edit that may stand for differing values. The first change of a mixed
// item asks: yes accepts it and empties the edit, any other answer undoes the change. Once
// accepted, or once m_bDontAsk is set, changes go straight through. Changes made under the flag
// m_bFilling just repaint.
void CEditPatientDialog::OnMixableChange(int id, int mixed, int& accepted, int& placeholderShown) {
  CWnd* edit = GetDlgItem(id);
  if (!edit) return;
  auto removePlaceholder = [&] {
    if (!placeholderShown) return;
    // SetWindowText reports a change again and leads back into this method; the flag keeps that
    // inner call from asking or enabling OK.
    FillingGuard filling(m_bFilling);
    placeholderShown = 0;
    edit->SetWindowText("");
  };
  if (mixed && !accepted && !m_bDontAsk && !m_bFilling) {
    if (AskReplace() == KVID_YES) {
      accepted = 1;
      edit->Invalidate();
      OnEnableOK();
      removePlaceholder();
    } else {
      // The placeholder comes back.
      FillingGuard filling(m_bFilling);
      if (edit->SendMessage(EM_CANUNDO)) edit->SendMessage(EM_UNDO);
      edit->Invalidate();
    }
    return;
  }
  if (!m_bFilling) {
    OnEnableOK();
    // Still needed when no question was asked: with m_bDontAsk set, the first change finds the
    // placeholder in the edit.
    removePlaceholder();
  }
  edit->Invalidate();
}

HBRUSH CEditPatientDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  const HBRUSH brush = CArchivistDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (!m_bSeveralPatients || !pWnd || !pDC) return brush;
  const int id = pWnd->GetDlgCtrlID();
  bool mixed = false;
  if (id == kComment) {
    mixed = m_bCommentMixed != 0;
  } else if (id == kDoctorName) {
    mixed = m_bDoctorMixed != 0;
  } else if (id >= kUserFieldValue && id < kUserFieldValue + kUserFields) {
    const size_t row = static_cast<size_t>(id - kUserFieldValue);
    if (row < m_usrFlds.size()) {
      const int number = m_usrFlds[row].number;
      if (number < 1 || number > kUserFields)
        KVT_ASSERT(false, kEditPatientDlgSource);
      else
        mixed = m_bUsrFldMixed[number - 1] != 0;
    }
  }
  // The flag alone does not decide: those of the comment and the doctor stay set after the
  // placeholder has been replaced. The special colour therefore also needs the placeholder text
  // itself to be in the control.
  if (!mixed) return brush;
  CString text;
  pWnd->GetWindowText(text);
  if (text.CompareNoCase(ArchivistLoadString(kMixedData)) != 0) return brush;
  pDC->SetTextColor(kMixedColor);
  pDC->SetBkMode(TRANSPARENT);
  // A stock brush belongs to the system and must not be deleted. Transparent mode lets it show
  // behind the letters.
  return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
}

void CEditPatientDialog::EnableAll() {
  const bool id1 = !TypedId1().IsEmpty();
  const BOOL database = m_pDatabase != nullptr;
  // One writable patient with an id typed. With a database, names and personal data wait for this;
  // without one, the names stay disabled and the personal data are open at once.
  const BOOL base = !m_bReadOnly && !m_bSeveralPatients && id1;
  // Must not depend on the typed id like the others, or an empty id could never be filled in.
  GetDlgItem(kId1)->EnableWindow(database && !m_bReadOnly && !m_bSeveralPatients);
  for (int id : {kId2, kLastName, kFirstName}) GetDlgItem(id)->EnableWindow(database && base);
  const int personal[] = {kMale,  kFemale, kYear,    kMonth,     kDay,      kAddress,
                          kCity,  kZip,    kState,   kCountry,   kPhoneHome, kPhoneWork};
  for (int id : personal) GetDlgItem(id)->EnableWindow(!database || base);
  const int metricEdits[] = {kHeightM, kWeightKg};
  const int imperialEdits[] = {kHeightFt, kHeightIn, kWeightLb, kWeightOz};
  if (m_bMetric) {
    for (int id : metricEdits) GetDlgItem(id)->EnableWindow(!database || base);
  } else {
    for (int id : imperialEdits) GetDlgItem(id)->EnableWindow(!database || base);
  }
  // The comment, the doctor and the user fields are what several patients can be given together,
  // so that mode opens them without an id.
  const BOOL anyone = !m_bReadOnly && (m_bSeveralPatients || id1);
  GetDlgItem(kComment)->EnableWindow(!database || anyone);
  GetDlgItem(kDoctorName)->EnableWindow(anyone);
  GetDlgItem(kDoctorButton)->EnableWindow(database);
}

void CEditPatientDialog::OnDoctorInfo() {
  if (!m_pDatabase) return;
  if (m_bSeveralPatients && m_bDoctorMixed && !m_bDoctorAccepted && !m_bDontAsk) {
    if (AskReplace() != KVID_YES) return;
    m_bDoctorAccepted = 1;
  }
  CDlgSelectStaff select(this);
  // While the doctors differ, m_strDoctorId may hold the placeholder text, which is no id, so the
  // selection starts empty.
  CString id = m_bSeveralPatients && m_bDoctorMixed ? CString() : m_strDoctorId;
  // Cancelling, or picking the doctor already set, leaves m_bDoctorChanged alone, so nothing is
  // written for the doctor.
  if (!select.ShowAndSelect(id, m_pDatabase) || id.CompareNoCase(m_strDoctorId) == 0) return;
  m_bDoctorChanged = 1;
  m_strDoctorId = id;
  UpdateDoctorName();
  OnEnableOK();
}

void CEditPatientDialog::UpdateDoctorName() {
  if (!m_pDatabase) return;
  CString name;
  // An empty id, or one for which no staff record is found, clears the name in the form.
  if (!m_strDoctorId.IsEmpty()) {
    CStaffSet set(m_pDatabase);
    FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), m_strDoctorId);
    if (set.OpenSet() && set.IsCurSelValid(0))
      name = set.GetFieldAt(CStaffSet::GetFieldNameFirstName()) + " " + set.GetFieldAt(CStaffSet::GetFieldNameLastName());
    set.Close();
  }
  SetItemText(kDoctorName, name);
}

// Packs the titled fields into consecutive rows and notes each one's number: titles on fields 1
// and 3 give rows 0 and 1 with the numbers 1 and 3. It takes the current values, so it has to run
// after m_strUsrFldValue is filled and before DoModal.
void CEditPatientDialog::FillUsrFldArrays() {
  m_usrFlds.clear();
  for (int n = 0; n < kUserFields; ++n) {
    if (m_bFieldHasTitle[n])
      m_usrFlds.push_back(UserFieldRow{m_strUsrFldTitle[n], static_cast<BYTE>(n + 1), kUserFieldLimit, m_strUsrFldValue[n]});
  }
}

void CEditPatientDialog::SetupUsrFlds(LPCSTR patientId) {
  FillingGuard filling(m_bFilling);
  // LoadData has filled the comment from m_patient, which does not stand for several patients; the
  // text gathered by EditSeveral replaces it here.
  if (m_bSeveralPatients) {
    SetItemText(kComment, m_strComment);
    const CString placeholder = ArchivistLoadString(kMixedData);
    // Holds until a doctor has been picked; after that m_strDoctorId is a real id and its name is
    // looked up.
    if (m_bDoctorMixed && m_strDoctorId.CompareNoCase(placeholder) == 0)
      SetItemText(kDoctorName, placeholder);
    else
      UpdateDoctorName();
  }
  // Without a database the rows are always open. Otherwise a single patient needs an id, as in
  // EnableAll.
  const BOOL enabled = !m_pDatabase || (!m_bReadOnly && (m_bSeveralPatients || (patientId && *patientId)));
  for (size_t i = 0; i < m_usrFlds.size(); ++i) {
    const UserFieldRow& row = m_usrFlds[i];
    const int offset = static_cast<int>(i);
    SetItemText(kUserFieldTitle + offset, row.title);
    SendDlgItemMessage(kUserFieldValue + offset, EM_LIMITTEXT, static_cast<WPARAM>(row.limit));
    SetItemText(kUserFieldValue + offset, row.value);
    GetDlgItem(kUserFieldValue + offset)->EnableWindow(enabled);
  }
}

void CEditPatientDialog::SaveUsrFlds() {
  if (m_bSeveralPatients) {
    const CString comment = ItemText(kComment);
    // An untouched placeholder equals m_strComment, so it is not marked as changed and
    // WriteSeveral does not store it as a comment. A single patient's comment goes through
    // kTextFields instead.
    if (comment.CompareNoCase(m_strComment) != 0) {
      m_strComment = comment;
      m_bCommentChanged = 1;
    }
  }
  for (size_t i = 0; i < m_usrFlds.size(); ++i) {
    UserFieldRow& row = m_usrFlds[i];
    if (row.number < 1 || row.number > kUserFields) {
      KVT_ASSERT(false, kEditPatientDlgSource);
      continue;
    }
    const CString text = ItemText(kUserFieldValue + static_cast<int>(i));
    CString& value = m_strUsrFldValue[row.number - 1];
    // A change of letter case alone is not taken.
    if (text.CompareNoCase(value) == 0) continue;
    // The value is kept twice: m_strUsrFldValue is what gets stored, and the row is what
    // SetupUsrFlds shows again. The changed flag matters to WriteSeveral, which writes marked
    // fields only.
    value = text;
    row.value = text;
    m_bUsrFldChanged[row.number - 1] = 1;
  }
}

// Copies all five values, those without a title included. Edit has read these from the patient
// too, so a field the form does not show goes back with its own value.
void CEditPatientDialog::PutUsrFldValues() {
  m_patient.SetUserFieldP1(m_strUsrFldValue[0]);
  m_patient.SetUserFieldP2(m_strUsrFldValue[1]);
  m_patient.SetUserFieldP3(m_strUsrFldValue[2]);
  m_patient.SetUserFieldP4(m_strUsrFldValue[3]);
  m_patient.SetUserFieldP5(m_strUsrFldValue[4]);
}

int CEditPatientDialog::GetPatientInfo(CKorvantaDatabase* database, LPCSTR id1, CPatient* patient) {
  CPatientSet set(database);
  FilterPatientsOn(set, CPatientSet::GetFieldNamePatientId1(), id1);
  int found = 0;
  // `patient` is filled only when a current record exists; OnKillFocusPatientId1 relies on the
  // result before it switches from adding to editing.
  if (set.OpenSet() && set.IsCurSelValid(0)) {
    set.Retrieve(patient);
    found = 1;
  }
  set.Close();
  return found;
}

// Expects the id as Stored leaves it, without blanks at the ends, since the filter compares it
// with the ids as they are kept.
int CEditPatientDialog::IsPatientInDatabase(LPCSTR id1, CKorvantaDatabase* database) {
  CPatientSet set(database);
  FilterPatientsOn(set, CPatientSet::GetFieldNamePatientId1(), id1);
  const int found = set.OpenSet() && !set.IsEmpty(0) ? 1 : 0;
  set.Close();
  return found;
}

int CEditPatientDialog::AddNew() {
  m_bAdding = 1;
  m_bCheckIdAlways = 0;
  m_bReadOnly = 0;
  // Assigning through the base class resets the patient's data and leaves untouched what CPatient
  // adds to them.
  static_cast<CPatientInfo&>(m_patient) = CPatientInfo();
  m_patient.SetBirthDate(CSDateTime::GetTickCount());
  m_patient.SetHeight(0, 1);
  m_patient.SetWeight(0, 1);
  for (CString& value : m_strUsrFldValue) value.Empty();
  PutUsrFldValues();

  // An empty selection of the table: the row is added to it.
  CPatientSet set(m_pDatabase);
  FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), "");
  if (!m_pDatabase || !set.OpenSet()) return 0;
  FillUsrFldArrays();
  int result = 0;
  if (DoModal() == IDOK) {
    // SaveUsrFlds has changed m_strUsrFldValue only; the values must reach m_patient before the
    // record is written.
    PutUsrFldValues();
    result = StoreNewPatient(set, nullptr);
  }
  set.Close();
  // Cleared by OnKillFocusPatientId1 when the user chose to load the patient who already has the
  // typed id. m_patient then holds that record, and its object id is enough for Edit to open it.
  if (!m_bAdding) {
    CStringArray ids;
    ids.Add(m_patient.GetDbObjId());
    return Edit(ids, 0);
  }
  return result;
}

// Shows data that the caller brings along. m_bAdding stays 0 so that LoadData displays sex and
// birth date instead of a new patient's defaults, and the id is checked even if nobody changes it.
int CEditPatientDialog::AddNew(CPatient* patient, LPCSTR folderName, int readOnly) {
  if (!patient) return 0;
  m_bAdding = 0;
  m_bCheckIdAlways = 1;
  m_bReadOnly = readOnly;
  // In this case the caller's birth date and user fields are not taken over: the date edits open
  // empty, and the user fields start from what m_patient holds.
  const bool fromCatalogue = m_pDatabase && !m_bDbLess;

  // Copied item by item. The object id and the doctor are not among the items, as the record to be
  // stored is a new one.
  m_patient.SetPatientId1(patient->GetPatientId1());
  m_patient.SetPatientId2(patient->GetPatientId2());
  m_patient.SetLastName(patient->GetLastName());
  m_patient.SetFirstName(patient->GetFirstName());
  m_patient.SetSex(patient->GetSex());
  m_patient.SetHeight(patient->GetHeight(1), 1);
  m_patient.SetWeight(patient->GetWeight(1), 1);
  m_patient.SetAddress(patient->GetAddress());
  m_patient.SetCity(patient->GetCity());
  m_patient.SetState(patient->GetState());
  m_patient.SetZip(patient->GetZip());
  m_patient.SetCountry(patient->GetCountry());
  m_patient.SetPhoneHome(patient->GetPhoneHome());
  m_patient.SetPhoneWork(patient->GetPhoneWork());
  m_patient.SetComment(patient->GetComment());
  CSDateTime birth = patient->GetBirthDate();
  if (fromCatalogue) birth.FromString(cszNoneBirthDate);
  m_patient.SetBirthDate(birth);

  const CPatient& values = fromCatalogue ? m_patient : *patient;
  const CString given[kUserFields] = {values.GetUserFieldP1(), values.GetUserFieldP2(), values.GetUserFieldP3(),
                                      values.GetUserFieldP4(), values.GetUserFieldP5()};
  for (int n = 0; n < kUserFields; ++n) m_strUsrFldValue[n] = given[n];
  PutUsrFldValues();
  FillUsrFldArrays();
  if (DoModal() != IDOK) return 0;
  PutUsrFldValues();

  // Without a database the caller's object is the only place for the result. Ids and names are not
  // copied back, because EnableAll keeps their edits disabled in this mode.
  if (!m_pDatabase) {
    patient->SetBirthDate(m_patient.GetBirthDate());
    patient->SetSex(m_patient.GetSex());
    patient->SetHeightText(m_patient.GetHeightText());
    patient->SetWeightText(m_patient.GetWeightText());
    patient->SetAddress(m_patient.GetAddress());
    patient->SetCity(m_patient.GetCity());
    patient->SetState(m_patient.GetState());
    patient->SetZip(m_patient.GetZip());
    patient->SetCountry(m_patient.GetCountry());
    patient->SetPhoneHome(m_patient.GetPhoneHome());
    patient->SetPhoneWork(m_patient.GetPhoneWork());
    patient->SetComment(m_patient.GetComment());
    patient->SetUserFieldP1(m_patient.GetUserFieldP1());
    patient->SetUserFieldP2(m_patient.GetUserFieldP2());
    patient->SetUserFieldP3(m_patient.GetUserFieldP3());
    patient->SetUserFieldP4(m_patient.GetUserFieldP4());
    patient->SetUserFieldP5(m_patient.GetUserFieldP5());
    return 1;
  }

  CPatientSet set(m_pDatabase);
  FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), "");
  if (!set.OpenSet()) return 0;
  const int result = StoreNewPatient(set, folderName);
  set.Close();
  return result;
}

// Writes the patient and the patient's folders in one transaction, so that a patient without a
// default folder cannot remain. `patients` must be open already. Returns 1 only after the commit
// has succeeded.
int CEditPatientDialog::StoreNewPatient(CPatientSet& patients, LPCSTR folderName) {
  try {
    m_pDatabase->BeginTrans();
  } catch (const _com_error& error) {
    // No transaction has begun, so there is nothing to roll back.
    KvtDbDeleteException(error);
    return 0;
  }
  int stored = 0;
  try {
    // The patient goes first: the folders below take the object id of m_patient as their owner.
    stored = patients.AddNew() && patients.Update(&m_patient);
    if (stored) {
      CFolderInfoSet folders(m_pDatabase);
      FilterPatientsOn(folders, CInfoSet::GetFieldNameDbObjId(), "");
      auto add = [&](LPCSTR name) {
        CFolderInfo folder;
        folder.SetFolderName(name);
        folder.SetFolderOwner(m_patient.GetDbObjId());
        return folders.AddNew() && folders.Update(&folder);
      };
      // The chain stops at the first failure, and a single failed folder undoes the patient too. A
      // null or empty folder name adds nothing beyond the default folder.
      stored = folders.OpenSet() && add(kDefaultFolder) && (!folderName || !*folderName || add(folderName));
      folders.Close();
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    stored = 0;
  }
  try {
    if (stored)
      m_pDatabase->CommitTrans(0);
    else
      m_pDatabase->Rollback();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    // If `stored` is set, the commit failed and the rollback is still to be tried; otherwise the
    // error came from the rollback itself, which is not repeated.
    if (stored) {
      stored = 0;
      try {
        m_pDatabase->Rollback();
      } catch (const _com_error& again) {
        KvtDbDeleteException(again);
      }
    }
  }
  return stored;
}

int CEditPatientDialog::Edit(CStringArray& ids, int readOnly) {
  if (ids.GetSize() > 1) return EditSeveral(ids, readOnly);
  if (ids.GetSize() != 1) return 0;
  m_bAdding = 0;
  m_bCheckIdAlways = 0;
  m_bSeveralPatients = 0;
  m_bReadOnly = readOnly;
  // AddNew can lead here after the user has typed a height or weight in its form. Flags left over
  // from that would make SaveData read the rounded texts of the loaded patient.
  m_bHeightChanged = m_bWeightChanged = m_bDoctorChanged = 0;
  // Points to the caller's array, so it is valid only during this call and is cleared at the end.
  m_pIds = &ids;

  int result = 0;
  CPatientSet set(m_pDatabase);
  FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), ids[0]);
  if (m_pDatabase && set.OpenSet() && !set.IsEmpty(0)) {
    if (!set.CanEdit()) {
      PatientMessage(kMasterOnly);
    } else {
      set.Retrieve(&m_patient);
      // A read-only form needs no lock. Otherwise the lock is held as long as the form is open,
      // which makes WriteSeveral pass over this patient, and it is released after OK and Cancel
      // alike. If the lock is refused, no form opens and the result is 0.
      if (m_bReadOnly || set.LockEdit(1)) {
        const CString values[kUserFields] = {m_patient.GetUserFieldP1(), m_patient.GetUserFieldP2(),
                                             m_patient.GetUserFieldP3(), m_patient.GetUserFieldP4(),
                                             m_patient.GetUserFieldP5()};
        for (int n = 0; n < kUserFields; ++n) m_strUsrFldValue[n] = values[n];
        FillUsrFldArrays();
        if (DoModal() == IDOK) {
          PutUsrFldValues();
          set.Edit();
          result = set.Update(&m_patient);
        }
        if (!m_bReadOnly) set.UnlockEdit();
      }
    }
  }
  set.Close();
  m_pIds = nullptr;
  return result;
}

int CEditPatientDialog::EditSeveral(CStringArray& ids, int readOnly) {
  m_bSeveralPatients = 1;
  m_bAdding = 0;
  m_bCheckIdAlways = 0;
  m_bReadOnly = readOnly;
  m_bDoctorChanged = 0;
  m_pIds = &ids;

  // The reference values are the first readable patient's; a later one that differs, case ignored, makes
  // the item mixed.
  CString userFields[kUserFields], comment, doctor;
  // Cleared by the first record that could be read, not by the first id: if the record of ids[0]
  // cannot be opened, the one of ids[1] supplies the reference values.
  bool first = true;
  for (INT_PTR i = 0; m_pDatabase && i < ids.GetSize(); ++i) {
    CAdoRecordSet set(m_pDatabase);
    FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), ids[i]);
    const CString sql = CString("SELECT * FROM ") + CPatientSet::GetTableNamePatientInfo();
    if (!set.OpenSet(sql, nullptr) || set.IsEOF()) {
      set.Close();
      continue;
    }
    auto compare = [&](LPCSTR column, CString& reference, int& mixed) {
      // One difference settles the matter. The comments "Left", "left" and "Right" stay equal at
      // the second patient and become mixed at the third.
      if (mixed) return;
      const CString value = set.GetFieldAt(column);
      if (first)
        reference = value;
      else if (value.CompareNoCase(reference) != 0)
        mixed = 1;
    };
    for (int n = 0; n < kUserFields; ++n) {
      if (m_bFieldHasTitle[n]) compare(kUserFieldColumns[n], userFields[n], m_bUsrFldMixed[n]);
    }
    compare(kCommentColumn, comment, m_bCommentMixed);
    compare(kDoctorColumn, doctor, m_bDoctorMixed);
    first = false;
    set.Close();
  }
  const CString placeholder = ArchivistLoadString(kMixedData);
  for (int n = 0; n < kUserFields; ++n) {
    if (m_bFieldHasTitle[n]) m_strUsrFldValue[n] = m_bUsrFldMixed[n] ? placeholder : userFields[n];
  }
  // The comment has a placeholder flag of its own, since m_bCommentMixed stays set after the
  // placeholder is gone.
  m_bCommentPlaceholder = m_bCommentMixed;
  m_strComment = m_bCommentMixed ? placeholder : comment;
  // The placeholder stands in for an id here. It does not reach the records, because WriteSeveral
  // writes the doctor only after OnDoctorInfo has put in a picked id.
  m_strDoctorId = m_bDoctorMixed ? placeholder : doctor;

  FillUsrFldArrays();
  const int result = DoModal() == IDOK ? 1 : 0;
  if (result) WriteSeveral();
  m_pIds = nullptr;
  return result;
}

void CEditPatientDialog::WriteSeveral() {
  bool any = m_bCommentChanged || m_bDoctorChanged;
  for (int changed : m_bUsrFldChanged) any = any || changed;
  // Without a change, no record is opened or locked.
  if (!any || !m_pDatabase || !m_pIds) return;
  for (INT_PTR i = 0; i < m_pIds->GetSize(); ++i) {
    CAdoRecordSet set(m_pDatabase);
    FilterPatientsOn(set, CInfoSet::GetFieldNameDbObjId(), (*m_pIds)[i]);
    const CString sql = CString("SELECT * FROM ") + CPatientSet::GetTableNamePatientInfo();
    // A patient being edited elsewhere keeps its values: its editor would write them back over these.
    if (set.OpenSet(sql, nullptr) && !set.IsEOF() && set.LockEdit(1)) {
      try {
        set.Edit();
        for (int n = 0; n < kUserFields; ++n) {
          // Only changed columns are written, so that values in which the patients differ survive
          // if the user left them alone.
          if (m_bUsrFldChanged[n]) set.SetFieldAt(kUserFieldColumns[n], m_strUsrFldValue[n]);
        }
        if (m_bCommentChanged) set.SetFieldAt(kCommentColumn, m_strComment);
        if (m_bDoctorChanged) set.SetFieldAt(kDoctorColumn, m_strDoctorId);
        set.Update();
      } catch (const _com_error& error) {
        // An error with one patient does not stop the loop. The unlocking stands after the
        // handler, so it is reached in both cases.
        KvtDbDeleteException(error);
      }
      set.UnlockEdit();
    }
    set.Close();
  }
}

void CEditPatientDialog::OnHelpbuttoneditpat() { HelpFunction(nullptr, kEditPatientDlgHelpTopic); }

BOOL CEditPatientDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttoneditpat();
  return TRUE;
}

CString CEditPatientDialog::ItemText(int id) {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

// The typed id without leading blanks, so that an id made of blanks alone counts as empty when OK
// and the other fields are enabled.
CString CEditPatientDialog::TypedId1() {
  CString id = ItemText(kId1);
  id.TrimLeft();
  return id;
}

void CEditPatientDialog::SetItemText(int id, LPCSTR text) { SetDlgItemText(id, text); }
