// CStaffInfo: the descriptive texts of a staff member (technician, physician, report author, referring
// doctor), and CStaff, the row of "StaffInfo" that carries them with the row's id and times; CStaffSet is
// the set of the table, which may be a clone.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "platform/base/object.h"

class CStaffSet;

class CStaffInfo : public CObject {
  DECLARE_DYNAMIC(CStaffInfo)
 public:
  static constexpr size_t kMaxStaffIdLength = 16;
  static constexpr size_t kMaxNameLength = 24;
  static constexpr size_t kMaxProfessionLength = 48;
  static constexpr size_t kMaxInstituteLength = 48;
  static constexpr size_t kMaxPhoneLength = 32;
  static constexpr size_t kMaxCommentLength = 64000;
  static constexpr size_t kMaxNetworkIdLength = 16;
  static constexpr size_t kMaxStatusLength = 64;

  CStaffInfo() = default;
  CStaffInfo(const CStaffInfo& other) = default;
  ~CStaffInfo() override = default;
  // Copies the eleven texts.
  CStaffInfo& operator=(const CStaffInfo& other) = default;

  LPCSTR GetStaffId() const { return m_strStaffId; }
  LPCSTR GetLastName() const { return m_strLastName; }
  LPCSTR GetFirstName() const { return m_strFirstName; }
  LPCSTR GetProfession() const { return m_strProfession; }
  LPCSTR GetInstitute() const { return m_strInstitute; }
  LPCSTR GetPhoneNumber1() const { return m_strPhoneNumber1; }
  LPCSTR GetPhoneNumber2() const { return m_strPhoneNumber2; }
  LPCSTR GetFaxNumber() const { return m_strFaxNumber; }
  LPCSTR GetComment() const { return m_strComment; }
  LPCSTR GetNetworkId() const { return m_strNetworkId; }
  LPCSTR GetStatus() const { return m_strStatus; }

  // A text over its field's limit is a failed precondition ("stafinfo"); it is kept whole all the same
  // (null as empty).
  void SetStaffId(const char* text);
  void SetLastName(const char* text);
  void SetFirstName(const char* text);
  void SetProfession(const char* text);
  void SetInstitute(const char* text);
  void SetPhoneNumber1(const char* text);
  void SetPhoneNumber2(const char* text);
  void SetFaxNumber(const char* text);
  void SetComment(const char* text);
  void SetNetworkId(const char* text);
  void SetStatus(const char* text);

 private:
  CString m_strStaffId;
  CString m_strLastName;
  CString m_strFirstName;
  CString m_strProfession;
  CString m_strInstitute;
  CString m_strPhoneNumber1;
  CString m_strPhoneNumber2;
  CString m_strFaxNumber;
  CString m_strComment;
  CString m_strNetworkId;
  CString m_strStatus;
};

class CStaff : public CStaffInfo, public CDbObject {
 public:
  CStaff() = default;
  CStaff(const CStaff& other) = default;
  ~CStaff() override = default;
  // The eleven texts, then the object id and both times.
  CStaff& operator=(const CStaff& other) = default;

 protected:
  friend class CStaffSet;
  // The set's current row into the record, each text through its setter (so the limits are checked on
  // what the catalogue holds). bSkipDbCheck lets a set be read while the catalogue itself is closed. 1.
  int Retrieve(CStaffSet* set, int bSkipDbCheck);
  // The record into the current row (a new id first when it has none), without writing the row. 1.
  int Store(CStaffSet* set);
  using CDbObject::ResetDbObjId;
};

class CStaffSet : public CInfoSet {
  DECLARE_DYNAMIC(CStaffSet)
 public:
  explicit CStaffSet(CKorvantaDatabase* database, CStaffSet* parent = nullptr) : CInfoSet(database, parent) {}

  static LPCSTR GetTableNameStaffInfo() { return "StaffInfo"; }
  static LPCSTR GetFieldNameStaffId() { return "StaffId"; }
  static LPCSTR GetFieldNameLastName() { return "LastName"; }
  static LPCSTR GetFieldNameFirstName() { return "FirstName"; }
  static LPCSTR GetFieldNameProfession() { return "Profession"; }
  static LPCSTR GetFieldNameInstitute() { return "Institute"; }
  static LPCSTR GetFieldNamePhoneNumber1() { return "PhoneNumber1"; }
  static LPCSTR GetFieldNamePhoneNumber2() { return "PhoneNumber2"; }
  static LPCSTR GetFieldNameFaxNumber() { return "FaxNumber"; }
  static LPCSTR GetFieldNameComment() { return "Comment"; }
  static LPCSTR GetFieldNameNetworkId() { return "NetworkId"; }
  static LPCSTR GetFieldNameStatus() { return "Status"; }

  CString GetDefaultSQL() override;
  // The current row into the record; bSkipDbCheck goes to the cursor test and the record (a staff list
  // held in a set of its own is read while the catalogue is closed). A set without a current row is a
  // failed precondition. 1.
  int Retrieve(CStaff* staff, int bSkipDbCheck);
  // As CFileStatisticSet::Update; 0 for a clone.
  int Update(CStaff* staff);
  using CInfoSet::Update;
  // 0 for a clone, and after the database error message when the server refuses the deletion.
  int Delete();
};
