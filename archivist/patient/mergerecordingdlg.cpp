/*
 * Merges another patient of the catalogue into the current one and then deletes the other. The
 * constructor reads the current patient, and OnOK looks up the other by the typed ID1, asks for
 * confirmation and runs a fixed list of steps inside one database transaction, so a failing step
 * undoes the whole merge. MergeFolders comes first, because it fills m_folderPairs, the table from
 * old to new folder ids that the steps for recordings, reports and statistics translate with. The
 * two deleting steps come last, when recordings, reports, statistics and montages have their new
 * owners.
 */
#include "archivist/patient/mergerecordingdlg.h"

#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

using namespace mergedlg;

namespace {

constexpr char kMergeRecordingDlgSource[] = "mergerecordingdlg";

// String resource ids of the messages. Some stand for more than one failure: kFoldersFailed is
// also shown when the transaction cannot be started, and kPatientDeleteFailed when it cannot be
// committed.
constexpr UINT kFoldersFailed = 22450;
constexpr UINT kRecordingsFailed = 22452;
constexpr UINT kReportsFailed = 22453;
constexpr UINT kStatisticsFailed = 22454;
constexpr UINT kMontagesFailed = 22455;
constexpr UINT kFolderDeleteFailed = 22456;
constexpr UINT kPatientDeleteFailed = 22457;
constexpr UINT kMerged = 22458;
constexpr UINT kWrongPrefix = 22459;
constexpr UINT kOwnId1 = 23107;
constexpr UINT kAskMerge = 23129;
constexpr UINT kPatientNotFound = 23327;

// The same column name serves two kinds of owner: in recordings and montages it holds a patient
// id, in reports and statistics a folder id.
constexpr char kOwner[] = "DbOwnerId";
// The longest montage name that a counter in front may make.
constexpr int kMontageNameLimit = 16;

// Opens the rows of the table whose column equals the value (a parameter of the statement).
bool OpenWhere(CAdoRecordSet& set, LPCSTR table, LPCSTR column, LPCSTR value) {
  // Only the value is bound; table and column become part of the statement text, so callers pass
  // fixed names, never typed text. A null value searches for an empty string. A true result says
  // only that the set is open: whether a row matched is told by IsEOF.
  set.SetFilter(CString("[") + column + "] = ?", {Ado::Value(value ? value : "")});
  return set.OpenSet(CString("SELECT * FROM ") + table, nullptr) != 0;
}

// The values of the column in the rows of the table whose owner is ownerId; false when they cannot be read.
bool ColumnOfOwned(CKorvantaDatabase* database, LPCSTR table, LPCSTR ownerColumn, LPCSTR ownerId, LPCSTR column,
                   std::vector<CString>& values) {
  // Values are appended, so the caller starts with an empty vector. True with nothing appended
  // means that the owner has no rows, which DeleteMergedPatient must be able to tell from a failed
  // read.
  CAdoRecordSet set(database);
  if (!OpenWhere(set, table, ownerColumn, ownerId)) return false;
  for (; !set.IsEOF(); set.MoveNext()) values.push_back(set.GetFieldAt(column));
  set.Close();
  return true;
}

// Ignores case, so "Report" and "REPORT" count as the same name when a free one is sought.
bool Holds(const std::vector<CString>& names, const CString& name) {
  for (const CString& held : names) {
    if (held.CompareNoCase(name) == 0) return true;
  }
  return false;
}

// The current row, changed by the change under its edit lock and stored; false when the lock is refused or
// the row cannot be stored.
template <typename Change>
bool StoreLocked(CAdoRecordSet& set, Change change) {
  // The change runs between Edit and Update, and when it returns false Update is skipped. The lock
  // is given back after a refused change or update too, so the caller only has to stop its loop
  // and report the failure.
  if (!set.LockEdit(0)) return false;
  const bool stored = set.Edit() && change() && set.Update();
  set.UnlockEdit();
  return stored;
}

void Message(UINT id, UINT type) { AfxMessageBox(ArchivistLoadString(id), type); }

}  // namespace

CMergeRecordingDlg::CMergeRecordingDlg(CKorvantaDatabase* database, const char* patientId, const char* prefix,
                                       CWnd* parent)
    : CArchivistDialog(IDD_MERGERECORDING, parent), m_pDatabase(database), m_strPrefix(prefix ? prefix : "") {
  // With a null database or patient id the patient's fields stay empty and nothing is read. A null
  // prefix, or one of blanks only, counts as no prefix, and OnOK then accepts any beginning of the
  // ID1.
  KVT_ASSERT(database && patientId, kMergeRecordingDlgSource);
  m_strPrefix.Trim();
  if (!database || !patientId) return;
  m_strPatientId = patientId;
  CAdoRecordSet set(database);
  if (OpenWhere(set, CPatientSet::GetTableNamePatientInfo(), CInfoSet::GetFieldNameDbObjId(), patientId) &&
      !set.IsEOF()) {
    m_strId1 = set.GetFieldAt("PatientId1");
    m_strLastName = set.GetFieldAt("LastName");
    m_strFirstName = set.GetFieldAt("FirstName");
  }
  set.Close();
}

CMergeRecordingDlg::~CMergeRecordingDlg() { ClearFolderPairs(); }

BOOL CMergeRecordingDlg::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  SendDlgItemMessage(kMergedId1, EM_LIMITTEXT, kId1Limit);
  return TRUE;
}

void CMergeRecordingDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  // Emptied on the way to the controls, so the user starts with a blank ID1 edit.
  if (!pDX->m_bSaveAndValidate) m_strMergedId1.Empty();
  DDX_Text(pDX, kCurrentId1, m_strId1);
  DDX_Text(pDX, kCurrentLastName, m_strLastName);
  DDX_Text(pDX, kCurrentFirstName, m_strFirstName);
  DDX_Text(pDX, kMergedId1, m_strMergedId1);
}

// The array holds bare pointers to the pairs that MergeFolders allocates, so RemoveAll alone would
// leak them.
void CMergeRecordingDlg::ClearFolderPairs() {
  for (INT_PTR i = 0; i < m_folderPairs.GetSize(); ++i) delete m_folderPairs[i];
  m_folderPairs.RemoveAll();
}

void CMergeRecordingDlg::OnOK() {
  GetDlgItemText(kMergedId1, m_strMergedId1);
  // The edit takes no more; a longer text set by a program is not compared beyond it either.
  m_strMergedId1 = m_strMergedId1.Left(kId1Limit);
  // Merging a patient into itself must be stopped here: the steps would go on to delete the
  // folders of the very patient who is to keep the data.
  if (m_strMergedId1.CompareNoCase(m_strId1) == 0) {
    Message(kOwnId1, MB_OK | MB_ICONERROR);
    return;
  }
  // Find gives the position of the prefix, and only 0 passes. With the prefix "AB", "AB12" is
  // accepted, while "XAB1" (position 1) and "12" (-1) are refused. Unlike the comparison above,
  // this one respects case.
  if (!m_strPrefix.IsEmpty() && m_strMergedId1.Find(m_strPrefix) != 0) {
    Message(kWrongPrefix, MB_OK | MB_ICONERROR);
    return;
  }
  CString lastName, firstName;
  {
    CAdoRecordSet set(m_pDatabase);
    const bool found = OpenWhere(set, CPatientSet::GetTableNamePatientInfo(), "PatientId1", m_strMergedId1) &&
                       !set.IsEOF();
    if (found) {
      // The steps select rows by this catalogue id, not by the typed ID1, so it must be set before
      // any of them runs.
      m_strMergedPatientId = set.GetFieldAt(CInfoSet::GetFieldNameDbObjId());
      lastName = set.GetFieldAt("LastName");
      firstName = set.GetFieldAt("FirstName");
    }
    set.Close();
    if (!found) {
      Message(kPatientNotFound, MB_OK);
      return;
    }
  }
  CString question;
  // The resource text has to take six strings in this order: first and last name of the patient to
  // be merged, those of the current patient, then the first pair again.
  question.Format(ArchivistLoadString(kAskMerge), firstName.GetString(), lastName.GetString(),
                  m_strFirstName.GetString(), m_strLastName.GetString(), firstName.GetString(), lastName.GetString());
  // "No" is the default button, so pressing Enter by habit does not start the merge.
  if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;

  // The pairs of a rolled-back attempt name folders that no longer exist.
  ClearFolderPairs();
  // When the transaction cannot be started there is nothing to roll back, so this failure returns
  // at once and leaves the dialog open.
  try {
    m_pDatabase->BeginTrans();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    Message(kFoldersFailed, MB_OK | MB_ICONERROR);
    return;
  }
  // Each step with the message of its failure; a step that raises fails as one that refuses.
  const struct {
    bool (CMergeRecordingDlg::*run)();
    UINT message;
  } steps[] = {{&CMergeRecordingDlg::MergeFolders, kFoldersFailed},
               {&CMergeRecordingDlg::MoveRecordingsToFolders, kRecordingsFailed},
               {&CMergeRecordingDlg::MoveRecordingsToPatient, kRecordingsFailed},
               {&CMergeRecordingDlg::MoveReports, kReportsFailed},
               {&CMergeRecordingDlg::MoveStatistics, kStatisticsFailed},
               {&CMergeRecordingDlg::MoveMontages, kMontagesFailed},
               {&CMergeRecordingDlg::DeleteMergedFolders, kFolderDeleteFailed},
               {&CMergeRecordingDlg::DeleteMergedPatient, kPatientDeleteFailed}};
  UINT failed = 0;
  // The order matters. MoveRecordingsToFolders finds the recordings by their old owner, so it must
  // run before MoveRecordingsToPatient replaces that owner. DeleteMergedPatient refuses while
  // recordings or montages remain, so it must follow the steps that move them. The first failure
  // ends the loop.
  for (const auto& step : steps) {
    try {
      if (!(this->*step.run)()) failed = step.message;
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
      failed = step.message;
    }
    if (failed) break;
  }
  if (!failed) {
    try {
      // A failed commit is treated like a failed step and takes the rollback path below.
      m_pDatabase->CommitTrans(0);
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
      failed = kPatientDeleteFailed;
    }
  }
  if (failed) {
    try {
      // Rolled back before the message appears, so the transaction does not stay open while the
      // box waits for the user. The dialog stays open for another attempt.
      m_pDatabase->Rollback();
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
    }
    ClearFolderPairs();
    Message(failed, MB_OK | MB_ICONERROR);
    return;
  }
  Message(kMerged, MB_OK);
  EndDialog(IDOK);
}

// Gives every folder of the merged patient a target among the current patient's folders: one of
// the same name, ignoring case, or else a new one. If the current patient has "Default" and the
// other has "default", "Sleep" and "SLEEP", the first maps to "Default", "Sleep" is created, and
// "SLEEP" joins it.
bool CMergeRecordingDlg::MergeFolders() {
  std::vector<CString> currentIds, currentNames;
  CAdoRecordSet current(m_pDatabase);
  if (!OpenWhere(current, CFolderInfoSet::GetTableNameFolderInfo(), "DbPatientId", m_strPatientId)) return false;
  for (; !current.IsEOF(); current.MoveNext()) {
    currentIds.push_back(current.GetFieldAt(CInfoSet::GetFieldNameDbObjId()));
    currentNames.push_back(current.GetFieldAt("FolderName"));
  }
  current.Close();

  CAdoRecordSet merged(m_pDatabase);
  if (!OpenWhere(merged, CFolderInfoSet::GetTableNameFolderInfo(), "DbPatientId", m_strMergedPatientId)) return false;
  std::vector<std::pair<CString, CString>> folders;  // id and name
  for (; !merged.IsEOF(); merged.MoveNext())
    folders.emplace_back(merged.GetFieldAt(CInfoSet::GetFieldNameDbObjId()), merged.GetFieldAt("FolderName"));
  merged.Close();

  for (const auto& [id, name] : folders) {
    CString target;
    for (size_t i = 0; i < currentNames.size(); ++i) {
      if (currentNames[i].CompareNoCase(name) == 0) {
        target = currentIds[i];
        break;
      }
    }
    if (target.IsEmpty()) {
      CFolderInfoSet set(m_pDatabase);
      set.SetFilter("[DbObjId] = ?", {Ado::Value("")});
      CFolderInfo folder;
      folder.SetFolderName(name);
      folder.SetFolderOwner(m_strPatientId);
      KVT_ASSERT(!name.IsEmpty() && !m_strPatientId.IsEmpty(), kMergeRecordingDlgSource);
      const bool stored = set.OpenSet() && set.AddNew() && set.Update(&folder);
      set.Close();
      if (!stored) return false;
      target = folder.GetDbObjId();
      // A later folder of the same name joins this one.
      currentIds.push_back(target);
      currentNames.push_back(name);
    }
    // A pair is recorded for matched and new folders alike, since the later steps know only the
    // pairs. Two old folders may share one new id.
    m_folderPairs.Add(new CFolderDbObjIDs(id, target));
  }
  return true;
}

// Changes only the folder of each recording; the owner follows in the next step. A recording whose
// folder id is in no pair keeps it and does not count as a failure.
bool CMergeRecordingDlg::MoveRecordingsToFolders() {
  CAdoRecordSet set(m_pDatabase);
  if (!OpenWhere(set, CFileInfoSet::GetTableNameFileInfo(), kOwner, m_strMergedPatientId)) return false;
  bool moved = true;
  for (; moved && !set.IsEOF(); set.MoveNext()) {
    const CString folder = set.GetFieldAt("DbFolderId");
    for (INT_PTR i = 0; i < m_folderPairs.GetSize(); ++i) {
      const auto* pair = static_cast<CFolderDbObjIDs*>(m_folderPairs[i]);
      if (folder != pair->m_strOldId) continue;
      moved = StoreLocked(set, [&] { return set.SetFieldAt("DbFolderId", pair->m_strNewId) != 0; });
      break;
    }
  }
  set.Close();
  return moved;
}

bool CMergeRecordingDlg::MoveRecordingsToPatient() {
  // An empty id here would be written as the owner of every moved recording, which would then
  // belong to no patient.
  KVT_ASSERT(!m_strPatientId.IsEmpty(), kMergeRecordingDlgSource);
  CAdoRecordSet set(m_pDatabase);
  if (!OpenWhere(set, CFileInfoSet::GetTableNameFileInfo(), kOwner, m_strMergedPatientId)) return false;
  bool moved = true;
  for (; moved && !set.IsEOF(); set.MoveNext())
    moved = StoreLocked(set, [&] { return set.SetFieldAt(kOwner, m_strPatientId) != 0; });
  set.Close();
  return moved;
}

// Moves the rows owned by each old folder to its new folder, renaming those whose name is taken
// there. Reports and statistics differ only in table and name column.
bool CMergeRecordingDlg::MoveFolderItems(LPCSTR table, LPCSTR nameColumn) {
  for (INT_PTR i = 0; i < m_folderPairs.GetSize(); ++i) {
    const auto* pair = static_cast<CFolderDbObjIDs*>(m_folderPairs[i]);
    std::vector<CString> names;
    // Read afresh for each pair, because two old folders can share a target and the earlier pair
    // may already have put items there.
    if (!ColumnOfOwned(m_pDatabase, table, kOwner, pair->m_strNewId, nameColumn, names)) return false;
    CAdoRecordSet set(m_pDatabase);
    if (!OpenWhere(set, table, kOwner, pair->m_strOldId)) return false;
    bool moved = true;
    for (; moved && !set.IsEOF(); set.MoveNext()) {
      const CString name = set.GetFieldAt(nameColumn);
      CString candidate = name;
      // The counter is put behind the original name, not the last candidate: if "Night" and
      // "Night_1" are taken, the result is "Night_2", not "Night_1_2".
      for (int counter = 1; Holds(names, candidate); ++counter) candidate.Format("%s_%d", name.GetString(), counter);
      moved = StoreLocked(set, [&] {
        // Name and owner go into one update, so the row does not appear in the new folder under a
        // name already taken.
        return set.SetFieldAt(nameColumn, candidate) && set.SetFieldAt(kOwner, pair->m_strNewId);
      });
      // Remembered so that the next row of this folder cannot get the same name.
      names.push_back(candidate);
    }
    set.Close();
    if (!moved) return false;
  }
  return true;
}

bool CMergeRecordingDlg::MoveReports() { return MoveFolderItems(CFileReportSet::GetTableNameFileReport(), "ReportName"); }

bool CMergeRecordingDlg::MoveStatistics() {
  return MoveFolderItems(CFileStatisticSet::GetTableNameFileStatistic(), "KeyWord");
}

// Montages belong to the patient directly, so no folder pairs are needed.
bool CMergeRecordingDlg::MoveMontages() {
  std::vector<CString> names;
  if (!ColumnOfOwned(m_pDatabase, CMontageSet::GetTableNamePhyMontage(), kOwner, m_strPatientId, "MontageName",
                     names))
    return false;
  CAdoRecordSet set(m_pDatabase);
  if (!OpenWhere(set, CMontageSet::GetTableNamePhyMontage(), kOwner, m_strMergedPatientId)) return false;
  bool moved = true;
  for (; moved && !set.IsEOF(); set.MoveNext()) {
    const CString name = set.GetFieldAt("MontageName");
    CString candidate = name;
    // When the current patient has no montages there is nothing to clash with, and the moved ones
    // keep their names.
    if (!names.empty()) {
      for (int counter = 1; Holds(names, candidate); ++counter) {
        // The counter stands in front so that the cut to 16 characters cannot remove it: a taken
        // "ABCDEFGHIJKLMNOP" becomes "1_ABCDEFGHIJKLMN", and if that is taken too,
        // "2_ABCDEFGHIJKLMN". A name without a clash is not cut.
        candidate.Format("%d_%s", counter, name.GetString());
        candidate = candidate.Left(kMontageNameLimit);
      }
    }
    moved = StoreLocked(set, [&] {
      return set.SetFieldAt("MontageName", candidate) && set.SetFieldAt(kOwner, m_strPatientId);
    });
    if (!names.empty()) names.push_back(candidate);
  }
  set.Close();
  return moved;
}

// Runs after the recordings, reports and statistics have been pointed to the target folders, so
// the rows moved by those steps no longer refer to what is deleted here.
bool CMergeRecordingDlg::DeleteMergedFolders() {
  CAdoRecordSet set(m_pDatabase);
  if (!OpenWhere(set, CFolderInfoSet::GetTableNameFolderInfo(), "DbPatientId", m_strMergedPatientId)) return false;
  for (; !set.IsEOF(); set.MoveNext()) set.DeleteSet();
  set.Close();
  return true;
}

bool CMergeRecordingDlg::DeleteMergedPatient() {
  CAdoRecordSet set(m_pDatabase);
  if (!OpenWhere(set, CPatientSet::GetTableNamePatientInfo(), "PatientId1", m_strMergedId1)) return false;
  bool deleted = true;
  // A patient row that is already gone counts as deleted.
  if (!set.IsEOF()) {
    std::vector<CString> recordings, montages;
    const bool read =
        ColumnOfOwned(m_pDatabase, CFileInfoSet::GetTableNameFileInfo(), kOwner, m_strMergedPatientId,
                      CInfoSet::GetFieldNameDbObjId(), recordings) &&
        ColumnOfOwned(m_pDatabase, CMontageSet::GetTableNamePhyMontage(), kOwner, m_strMergedPatientId,
                      CInfoSet::GetFieldNameDbObjId(), montages);
    // A last check before the patient goes: if a recording or montage still names this patient as
    // owner, or the lists cannot be read, the step fails and OnOK rolls everything back.
    deleted = read && recordings.empty() && montages.empty() && set.DeleteSet();
  }
  set.Close();
  return deleted;
}
