// CPatient: the catalogue record of a patient (a row of "PatientInfo"): the recording model's patient
// record with the catalogue's object id and stamps and the ids of two physicians. It has no run-time class
// of its own, so written to an object stream it is a CPatientInfo (without ids). CPatientSet is the record
// set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "wavestore/model/ptntinfo.h"

class CPatientSet;

// The birth date text that stands for "no birth date given".
inline constexpr char cszNoneBirthDate[] = "0001-01-01";

class CPatient : public CPatientInfo, public CDbObject {
 public:
  static constexpr int kMaxDoctorIdLength = 32;

  CPatient() = default;
  ~CPatient() override = default;
  // Copies the doctor ids only; the patient data and the id stay the target's.
  CPatient& operator=(const CPatient& other);

  // The patient part from an exchange record, texts cut to their limits; 0 when one had to be cut.
  int Init(CLightWeightPatientInfo* info) { return info ? CPatientInfo::Init(*info) : 0; }
  void CopyLightWeightInfo(CLightWeightPatientInfo* info) {
    if (info) CPatientInfo::CopyLightWeightInfo(*info);
  }

  LPCSTR GetDbDoctor1Id() const { return m_strDoctor1Id; }
  LPCSTR GetDbDoctor2Id() const { return m_strDoctor2Id; }
  // Longer than kMaxDoctorIdLength is a failed precondition (source "Patient"); the id is kept all the same.
  void SetDbDoctor1Id(LPCSTR id);
  void SetDbDoctor2Id(LPCSTR id);

 protected:
  friend class CPatientSet;
  // The set's current row into the record; a set past its rows is a failed precondition. 1.
  int Retrieve(CPatientSet* set);
  // The record into the set's current row (a new id first when it has none), without writing the row. 1.
  int Store(CPatientSet* set);
  void ResetDbObjId() { CDbObject::ResetDbObjId(); }

 private:
  CString m_strDoctor1Id;
  CString m_strDoctor2Id;
};

class CPatientSet : public CInfoSet {
  DECLARE_DYNAMIC(CPatientSet)
 public:
  // parent makes a clone, which only reads.
  explicit CPatientSet(CKorvantaDatabase* database, CPatientSet* parent = nullptr) : CInfoSet(database, parent) {}

  static LPCSTR GetTableNamePatientInfo() { return "PatientInfo"; }
  // "Patientenliste", in a buffer of the calling thread that the next call overwrites.
  static LPCSTR GetTableNamePatientInfoAlias();
  static LPCSTR GetFieldNamePatientId1() { return "PatientId1"; }
  static LPCSTR GetFieldNamePatientId2() { return "PatientId2"; }
  static LPCSTR GetFieldNameLastName() { return "LastName"; }
  static LPCSTR GetFieldNameFirstName() { return "FirstName"; }
  static LPCSTR GetFieldNameBirthDate() { return "BirthDate"; }
  static LPCSTR GetFieldNameSex() { return "Sex"; }
  static LPCSTR GetFieldNameWeight() { return "Weight"; }
  static LPCSTR GetFieldNameHeight() { return "Height"; }
  static LPCSTR GetFieldNameAddress() { return "Address"; }
  static LPCSTR GetFieldNameCity() { return "City"; }
  static LPCSTR GetFieldNameState() { return "State"; }
  static LPCSTR GetFieldNameZip() { return "Zip"; }
  static LPCSTR GetFieldNameCountry() { return "Country"; }
  static LPCSTR GetFieldNamePhoneHome() { return "PhoneHome"; }
  static LPCSTR GetFieldNamePhoneWork() { return "PhoneWork"; }
  static LPCSTR GetFieldNameComment() { return "Comment"; }
  static LPCSTR GetFieldNameDbDoctor1Id() { return "DbDoctor1Id"; }
  static LPCSTR GetFieldNameDbDoctor2Id() { return "DbDoctor2Id"; }
  static LPCSTR GetFieldNameUserFieldP1() { return "UserFieldP1"; }
  static LPCSTR GetFieldNameUserFieldP2() { return "UserFieldP2"; }
  static LPCSTR GetFieldNameUserFieldP3() { return "UserFieldP3"; }
  static LPCSTR GetFieldNameUserFieldP4() { return "UserFieldP4"; }
  static LPCSTR GetFieldNameUserFieldP5() { return "UserFieldP5"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CPatient* patient);
  // The record into the current row and the row written: a row added with AddNew gets a new id, an edited
  // row keeps its modification stamp. 0 for a clone, and, after the database error message, when the
  // server refuses the row.
  int Update(CPatient* patient);
  using CInfoSet::Update;
  // Deletes the current row; 0 for a clone, and, after the database error message, when the server refuses.
  int Delete() { return DeleteCurrent(ObjectWord()); }

 private:
  static CString ObjectWord();
};
