// CMergeRecordingDlg ("Aufnahmen zusammenführen"): when a patient was entered twice, moves everything of the
// second entry (named by its ID1) to the current patient: its folders (joined by name with the current
// patient's), their recordings, reports and statistics, and its physical montages, then deletes the second
// entry. All of it happens in one catalogue transaction: a step that fails rolls everything back and the
// dialog stays open for another attempt. Exported for programs beside the suite; the right to merge is the
// caller's to check.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "platform/base/coll_ob.h"

class CKorvantaDatabase;

#define IDD_MERGERECORDING 4008

namespace mergedlg {
constexpr int kCurrentId1 = 4037;
constexpr int kCurrentLastName = 4038;
constexpr int kCurrentFirstName = 4039;
constexpr int kMergedId1 = 4035;
// The longest ID1 the edit takes.
constexpr int kId1Limit = 31;
}  // namespace mergedlg

// A folder of the merged patient and the current patient's folder that takes its place.
class CFolderDbObjIDs : public CObject {
 public:
  CFolderDbObjIDs(LPCSTR oldId, LPCSTR newId) : m_strOldId(oldId), m_strNewId(newId) {}
  CString m_strOldId;
  CString m_strNewId;
};

class CMergeRecordingDlg : public CArchivistDialog {
 public:
  // database and patientId (the current patient's "DbObjId") must not be null; prefix, trimmed, is what
  // every entered ID1 must begin with (null or empty: anything).
  CMergeRecordingDlg(CKorvantaDatabase* database, const char* patientId, const char* prefix, CWnd* parent = nullptr);
  ~CMergeRecordingDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The merge, asked for by the default button.
  void OnOK() override;

 private:
  // The steps of the merge, inside the transaction; false when the step failed.
  bool MergeFolders();
  bool MoveRecordingsToFolders();
  bool MoveRecordingsToPatient();
  bool MoveFolderItems(LPCSTR table, LPCSTR nameColumn);
  bool MoveReports();
  bool MoveStatistics();
  bool MoveMontages();
  bool DeleteMergedFolders();
  bool DeleteMergedPatient();
  void ClearFolderPairs();

  CKorvantaDatabase* m_pDatabase;
  CString m_strPatientId;
  CString m_strId1;
  CString m_strLastName;
  CString m_strFirstName;
  CString m_strMergedId1;
  CString m_strMergedPatientId;
  CString m_strPrefix;
  // CFolderDbObjIDs, owned; gathered anew by each merge.
  CObArray m_folderPairs;
};
