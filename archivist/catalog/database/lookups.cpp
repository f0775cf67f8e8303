// The catalogue object's single-row look-ups and registrations: each builds one table set on this catalogue,
// filters it with the given value as a parameter, opens it, reads or writes one row and closes it.
#include <memory>
#include <new>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/montage.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "platform/base/coll_ob.h"

namespace {

// "[<column>] = ?" with the value as the placeholder's.
void LookupFilterOn(CInfoSet& set, LPCSTR column, LPCSTR value) {
  // Only the column name becomes part of the filter text, so it has to be a real column name. The
  // value is bound to the placeholder and needs no quoting, whatever characters it contains. A
  // null value is bound as an empty text.
  set.SetFilter(CString("[") + column + "] = ?", {Ado::Value(value ? value : "")});
}

// Opens the set on the row of the id and, when it is there, gives a new record read from it.
template <class Record, class Set, class Read>
int LookUp(CKorvantaDatabase* database, const char* id, Record*& output, Read read) {
  // The result is 0 both when the set cannot be opened and when no row has the id. In either case
  // output keeps what the caller put there, so a caller that tests the pointer instead of the
  // result must set it to null first.
  Set set(database);
  LookupFilterOn(set, CInfoSet::GetFieldNameDbObjId(), id);
  if (!set.OpenSet()) return 0;
  // A set without rows stands at its beginning or end, and there is no current row to read.
  if (set.IsBOF() || set.IsEOF()) {
    set.Close();
    return 0;
  }
  // Handed to the caller, who deletes it.
  Record* record = new Record;
  // The record is filled while the set is still open on its row. Closing first would leave nothing
  // to read from.
  read(set, record);
  set.Close();
  output = record;
  return 1;
}

}  // namespace

int CKorvantaDatabase::GetPatientInfo(const char* patientId, CPatient*& patient) {
  return LookUp<CPatient, CPatientSet>(this, patientId, patient,
                                       [](CPatientSet& set, CPatient* record) { set.Retrieve(record); });
}

int CKorvantaDatabase::GetFileInfo(const char* fileId, CFileInfo*& fileInfo) {
  return LookUp<CFileInfo, CFileInfoSet>(this, fileId, fileInfo,
                                         [](CFileInfoSet& set, CFileInfo* record) { set.Retrieve(record); });
}

int CKorvantaDatabase::GetFolderInfo(const char* folderId, CFolderInfo*& folderInfo) {
  return LookUp<CFolderInfo, CFolderInfoSet>(this, folderId, folderInfo,
                                             [](CFolderInfoSet& set, CFolderInfo* record) { set.Retrieve(record); });
}

int CKorvantaDatabase::GetVolumeInfo(const char* volumeId, CVolumeInfo*& volumeInfo) {
  return LookUp<CVolumeInfo, CVolumeInfoSet>(this, volumeId, volumeInfo,
                                             [](CVolumeInfoSet& set, CVolumeInfo* record) { set.Retrieve(record); });
}

// The staff set's Retrieve takes a second argument, unlike those of the other sets here. This is
// why LookUp is given a reader function instead of calling Retrieve itself.
int CKorvantaDatabase::GetStaffInfo(const char* staffId, CStaff*& staff) {
  return LookUp<CStaff, CStaffSet>(this, staffId, staff,
                                   [](CStaffSet& set, CStaff* record) { set.Retrieve(record, 0); });
}

// Unlike the look-ups built on LookUp, this one clears the pointer first, so after a result of 0
// it is null. On 1 the caller owns the record; RemoveReport puts it into a unique_ptr.
int CKorvantaDatabase::GetReportInfo(const char* reportId, CFileReport*& report) {
  report = nullptr;
  if (!reportId || !*reportId) return 0;
  CFileReportSet set(this);
  LookupFilterOn(set, CInfoSet::GetFieldNameDbObjId(), reportId);
  if (!set.OpenSet()) return 0;
  int found = 0;
  if (set.IsCurSelValid(0)) {
    // The non-throwing new turns lack of memory into a result of 0, and the set is still closed
    // below.
    CFileReport* record = new (std::nothrow) CFileReport;
    if (record) {
      set.Retrieve(record);
      report = record;
      found = 1;
    }
  }
  set.Close();
  return found;
}

// Translates the patient's PatientId1 into the object id that GetPatientInfo expects. On 0 the
// output text is unchanged. If several rows match, the first one the set delivers is used, as no
// order is asked for.
int CKorvantaDatabase::GetPatientDbObjId(const char* patientId1, CString& patientId) {
  CPatientSet set(this);
  LookupFilterOn(set, CPatientSet::GetFieldNamePatientId1(), patientId1);
  if (!set.OpenSet()) return 0;
  int found = 0;
  if (set.IsCurSelValid(0)) {
    patientId = set.GetFieldAt(CInfoSet::GetFieldNameDbObjId());
    found = 1;
  }
  set.Close();
  return found;
}

// Only a null ownerId selects the montages of the catalogue itself. An empty text is not null and
// is used as the owner id as it stands.
int CKorvantaDatabase::GetPhysicalMontageList(const char* ownerId, CObArray*& montages) {
  CString owner = ownerId ? ownerId : "";
  if (!ownerId) {
    // The montages of the whole catalogue belong to its DatabaseInfo row.
    CDatabaseInfoSet info(this);
    if (info.OpenSet() && info.IsCurSelValid(0)) {
      CDatabaseInfo row;
      info.Retrieve(&row);
      owner = row.GetDbObjId();
    }
    info.Close();
  }
  CMontageSet set(this);
  LookupFilterOn(set, CMontageSet::GetFieldNameDbOwnerId(), owner);
  if (!set.OpenSet()) return 0;
  // The array is created only once the set is open, so a result of 0 leaves the caller's pointer
  // unchanged. After 1 the caller owns both the array and the montages in it, because a CObArray
  // does not delete its elements. An owner without montages gives an empty array, not null.
  montages = new CObArray;
  // Starts empty and grows by one element at a time.
  montages->SetSize(0, 1);
  try {
    while (!set.IsBOF() && !set.IsEOF()) {
      // The unique_ptr frees the montage if Retrieve throws; after release the array holds the
      // only pointer to it.
      auto montage = std::make_unique<CMontage>();
      set.Retrieve(montage.get());
      montages->Add(montage.release());
      set.MoveNext();
    }
  } catch (const _com_error& error) {
    // An error ends the loop but keeps what was read. If the third row fails, the array holds two
    // montages and the result is still 1, which tells that the set opened, not that every row was
    // read.
    KvtDbDeleteException(error);
  } catch (CException* error) {
    // MFC exceptions caught by pointer are freed with their own Delete, not with the delete
    // operator.
    error->Delete();
  }
  set.Close();
  return 1;
}

// Fills a record from the arguments, then adds it as a new row. No search for an existing patient
// with the same patientId1 takes place here, so a caller that cares can ask GetPatientDbObjId
// first.
int CKorvantaDatabase::RegisterPatient(const char* patientId1, const char* patientId2, const char* lastName,
                                       const char* firstName, CSDateTime birthDate, unsigned int sex,
                                       const char* address, const char* city, const char* state, const char* country,
                                       const char* zip, const char* phoneHome, const char* phoneWork,
                                       const char* comment, const char* doctor1Id) {
  CPatient patient;
  patient.SetPatientId1(patientId1);
  patient.SetPatientId2(patientId2);
  patient.SetLastName(lastName);
  patient.SetFirstName(firstName);
  patient.SetBirthDate(birthDate);
  patient.SetSex(sex);
  patient.SetAddress(address);
  patient.SetCity(city);
  patient.SetState(state);
  patient.SetCountry(country);
  patient.SetZip(zip);
  patient.SetPhoneHome(phoneHome);
  patient.SetPhoneWork(phoneWork);
  patient.SetComment(comment);
  patient.SetDbDoctor1Id(doctor1Id);
  patient.SetDbDoctor2Id("");
  CPatientSet set(this);
  if (!set.OpenSet()) return 0;
  // AddNew starts the new row and Update writes the record into it, so the two calls must stay in
  // this order. The other registrations below follow the same pattern.
  set.AddNew();
  const int result = set.Update(&patient);
  set.Close();
  return result;
}

CString CKorvantaDatabase::RegisterVolume(const char* volumeName, const char* comment, CSDateTime created) {
  CVolumeInfo volume;
  volume.SetVolumeName(volumeName);
  volume.SetComment(comment);
  volume.SetDateTimeCreated(created);
  CVolumeInfoSet set(this);
  if (!set.OpenSet()) return CString();
  set.AddNew();
  const int result = set.Update(&volume);
  set.Close();
  // The id is taken from the record only after Update has succeeded. An empty text is the sign of
  // failure, for the open as well as for the write.
  return result ? CString(volume.GetDbObjId()) : CString();
}

// Each call adds a row; an earlier value stored for the same file and keyWord is not looked up or
// replaced here.
int CKorvantaDatabase::RegisterFileStatistic(const char* fileId, const char* keyWord, const char* value) {
  CFileStatisticSet set(this);
  if (!set.OpenSet()) return 0;
  CFileStatistic statistic;
  statistic.SetDbFileId(fileId);
  statistic.SetKeyWord(keyWord);
  statistic.SetValue(value);
  set.AddNew();
  const int result = set.Update(&statistic);
  set.Close();
  return result;
}

int CKorvantaDatabase::RegisterFileReport(CFileReport* report) {
  if (!report) return 0;
  CFileReportSet set(this);
  // The sort clause travels in the filter text behind the condition, while the file id is still
  // bound to the placeholder.
  set.SetFilter(CString("[") + CFileReportSet::GetFieldNameDbFileId() + "] = ? ORDER BY [" +
                    CFileReportSet::GetFieldNameReportName() + "]",
                {Ado::Value(report->GetDbFileId())});
  if (!set.OpenSet()) return 0;
  set.AddNew();
  const int result = set.Update(report);
  set.Close();
  return result;
}

int CKorvantaDatabase::CopyFileReports(const char* fromFileId, const char* toFileId) {
  CFileReportSet from(this);
  LookupFilterOn(from, CFileReportSet::GetFieldNameDbFileId(), fromFileId);
  if (!from.OpenSet()) return 1;
  // Reading and writing use separate sets, so that adding a row does not move the position from
  // which the source rows are read.
  CFileReportSet to(this);
  LookupFilterOn(to, CFileReportSet::GetFieldNameDbFileId(), fromFileId);
  if (to.OpenSet()) {
    try {
      while (!from.IsBOF() && !from.IsEOF()) {
        CFileReport source;
        from.Retrieve(&source);
        CFileReport copy;
        // The copy starts as the source record and is then given the other file id before it is
        // written, so the new row belongs to toFileId and the source row stays as it was.
        copy = source;
        copy.SetDbFileId(toFileId);
        to.AddNew();
        to.Update(&copy);
        from.MoveNext();
      }
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
    }
  }
  to.Close();
  from.Close();
  return 1;
}
