// CEditPatientDialog ("Patientendaten"): creates, edits or shows a patient of the catalogue (two ids, names,
// sex, birth date, address, phones, height, weight, comment, doctor and five site-defined fields) through the
// patient record set, or, without a catalogue, edits the patient data of a recording. One object serves one
// call of AddNew, AddNew with a patient, or Edit. Exported for programs beside the suite.
//
// Height and weight are shown in metres and kilograms, or, where the locale does not measure in metric
// units, in feet and inches and pounds and ounces; they are read in the "C" notation (a comma is not a
// decimal point) and written back only when the user changed them. Change notifications that arrive while
// the dialog fills its own controls are ignored.
#pragma once

#include <vector>

#include "archivist/catalog/records/patient.h"
#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

#define IDD_EDITPATIENT 210

namespace patientdlg {

// The controls of the template.
constexpr int kId1 = 1242;
constexpr int kId2 = 1243;
constexpr int kLastName = 21815;
constexpr int kFirstName = 21816;
constexpr int kMale = 1059;
constexpr int kFemale = 1060;
constexpr int kYear = 1099;
constexpr int kMonth = 1098;
constexpr int kDay = 1097;
constexpr int kAddress = 1051;
constexpr int kCity = 1052;
constexpr int kState = 1053;
constexpr int kCountry = 1054;
constexpr int kZip = 1055;
constexpr int kPhoneHome = 1056;
constexpr int kPhoneWork = 1057;
constexpr int kHeightM = 1398;
constexpr int kHeightMUnit = 1399;
constexpr int kHeightFt = 1401;
constexpr int kHeightFtUnit = 1406;
constexpr int kHeightIn = 1403;
constexpr int kHeightInUnit = 1407;
constexpr int kWeightKg = 1397;
constexpr int kWeightKgUnit = 1400;
constexpr int kWeightLb = 1402;
constexpr int kWeightLbUnit = 1408;
constexpr int kWeightOz = 1404;
constexpr int kWeightOzUnit = 1410;
constexpr int kComment = 21798;
constexpr int kDoctorName = 1213;
constexpr int kDoctorButton = 1214;
constexpr int kHelp = 1282;
// Row i (0 to 4) of the user fields: its title label and its value edit.
constexpr int kUserFieldTitle = 1442;
constexpr int kUserFieldValue = 1449;
constexpr int kUserFields = 5;

// The file of user-field titles for work without a catalogue, in the user's folder.
constexpr char kDbLessUserFieldsFile[] = "DbLess_UserFields.txt";
// Reads the first lines of the text file at path, without their line ends, into titles 0 to count - 1; a
// missing line leaves an empty title, further lines are ignored. 0, with the titles untouched, when the file
// cannot be opened or read.
int ReadUserFieldTitles(LPCSTR path, CString* titles, int count);

}  // namespace patientdlg

class CEditPatientDialog : public CArchivistDialog {
  DECLARE_DYNAMIC(CEditPatientDialog)
 public:
  // database: not owned, may be null (the data of a recording are edited). A non-zero dbLess takes the
  // user-field titles from "DbLess_UserFields.txt", shows the log-report text when names change, and makes
  // AddNew with a patient take over that patient's birth date and user fields.
  CEditPatientDialog(CKorvantaDatabase* database, int dbLess, CWnd* parent = nullptr);
  ~CEditPatientDialog() override = default;

  // A new patient typed in from scratch, stored with a folder "<Default>". 1 when stored; when the user chose
  // to load an existing patient instead, the result of editing that one.
  int AddNew();
  // Registers the given patient (a recording's) after the user completed it, with a folder "<Default>" and,
  // when folderName is neither null nor empty, a folder of that name. Patient and folders are stored in one
  // catalogue transaction: when one cannot be stored, nothing is. Without a catalogue the edited values go
  // back into the given patient (ids and names cannot be edited then). 1 when stored or copied back.
  int AddNew(CPatient* patient, LPCSTR folderName, int readOnly);
  // Edits, or with readOnly only shows, the patient of a one-element list of catalogue ids under its edit
  // lock: 1 when stored; 0 at once for an empty list. With several ids the comment, the doctor and the user
  // fields are offered for all the patients together: a field whose patients differ shows "<Gemischte Daten>"
  // until the user agrees to replace their values; on OK each changed field is written into every patient
  // whose edit lock can be had (the others are left as they were) and the result is 1, 0 after Cancel.
  int Edit(CStringArray& ids, int readOnly);
  // The edited patient, valid as long as the dialog object; after an AddNew it carries the new catalogue id.
  CPatient* GetEditPatient() { return &m_patient; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnPatientId1Change();
  afx_msg void OnKillFocusPatientId1();
  afx_msg void OnHeightChange();
  afx_msg void OnWeightChange();
  afx_msg void OnEnableOK();
  afx_msg void OnCommentChange();
  afx_msg void OnUsrFld1Change();
  afx_msg void OnUsrFld2Change();
  afx_msg void OnUsrFld3Change();
  afx_msg void OnUsrFld4Change();
  afx_msg void OnUsrFld5Change();
  afx_msg void OnDoctorInfo();
  afx_msg void OnHelpbuttoneditpat();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  // The update notification of a user-field edit; row 1 to 5.
  void OnUsrFldChange(int row, CWnd* edit);

 private:
  // One shown user field: its title, its number (1 to 5), its text limit and its value.
  struct UserFieldRow {
    CString title;
    BYTE number;
    int limit;
    CString value;
  };

  void LoadData(CDataExchange* pDX);
  void SaveData(CDataExchange* pDX);
  void EnableAll();
  void UpdateDoctorName();
  // The rows of the titled fields, in the order 1 to 5, with their current values.
  void FillUsrFldArrays();
  void SetupUsrFlds(LPCSTR patientId);
  void SaveUsrFlds();
  // The five values into the edited patient.
  void PutUsrFldValues();
  int GetPatientInfo(CKorvantaDatabase* database, LPCSTR id1, CPatient* patient);
  int IsPatientInDatabase(LPCSTR id1, CKorvantaDatabase* database);
  // The OK checks; false when the dialog is to stay open.
  bool CheckPatientId();
  bool CheckBirthDate();
  bool CheckHeightAndWeight();
  // Height in metres or feet, weight in kilograms or pounds, read from all their edits.
  double TypedHeight();
  double TypedWeight();
  // The edited patient as a new row of the open set with its folders, in one transaction; 1 when all was
  // stored, else nothing is.
  int StoreNewPatient(CPatientSet& patients, LPCSTR folderName);
  CString ItemText(int id);
  // The ID1 text without leading blanks.
  CString TypedId1();
  void SetItemText(int id, LPCSTR text);
  // Edit with several ids.
  int EditSeveral(CStringArray& ids, int readOnly);
  // The changed items into every patient of the list.
  void WriteSeveral();
  // The replace question; the answer's button (KVID_YES, KVID_NO, ...). A ticked box ends further questions.
  int AskReplace();
  // The change notification of an edit whose item may be mixed: the question, then the placeholder emptied
  // (placeholderShown is cleared) or the change undone.
  void OnMixableChange(int id, int mixed, int& accepted, int& placeholderShown);

 protected:
  CPatient m_patient;
  CKorvantaDatabase* m_pDatabase;
  int m_bDbLess;
  CString m_strDoctorId;
  CString m_strUsrFldTitle[patientdlg::kUserFields];
  CString m_strUsrFldValue[patientdlg::kUserFields];
  int m_bUsrFldChanged[patientdlg::kUserFields] = {};
  int m_bFieldHasTitle[patientdlg::kUserFields] = {};
  std::vector<UserFieldRow> m_usrFlds;
  // The list given to Edit (the caller's, alive during the call); null before.
  CStringArray* m_pIds = nullptr;

  int m_bAdding = 0;
  int m_bReadOnly = 0;
  int m_bSeveralPatients = 0;
  int m_bCheckIdAlways = 0;
  int m_bMetric = 0;
  int m_bHeightChanged = 0;
  int m_bWeightChanged = 0;
  int m_bDoctorChanged = 0;
  // Set while the dialog itself puts texts into its controls: their notifications do nothing then.
  int m_bFilling = 0;

  // Several patients: the comment shown for all, and per item whether the patients differ, whether the user
  // agreed to replace their values and (comment) whether the placeholder is still shown. For a user field
  // its mixed flag also tells that the placeholder is shown.
  CString m_strComment;
  int m_bCommentMixed = 0;
  int m_bCommentPlaceholder = 0;
  int m_bCommentAccepted = 0;
  int m_bCommentChanged = 0;
  int m_bUsrFldMixed[patientdlg::kUserFields] = {};
  int m_bUsrFldAccepted[patientdlg::kUserFields] = {};
  int m_bDoctorMixed = 0;
  int m_bDoctorAccepted = 0;
  // The user ticked the question's box: it is not asked again.
  int m_bDontAsk = 0;

  CEditFileName m_editHeightM;
  CEditFileName m_editHeightFt;
  CEditFileName m_editHeightIn;
  CEditFileName m_editWeightKg;
  CEditFileName m_editWeightLb;
  CEditFileName m_editWeightOz;
};
