// CDatabaseInfo: the record of the catalogue's one DatabaseInfo row (schema version, institute, security
// mode and domain, replication time, report options, signature), and CDatabaseInfoSet, the set of its table.
#pragma once

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CDatabaseInfoSet;

class CDatabaseInfo : public CDbObject {
 public:
  // The longest institute the column holds.
  static constexpr int kMaxInstituteLength = 48;

  CDatabaseInfo() = default;
  CDatabaseInfo(const CDatabaseInfo& other) = default;
  // Copies the catalogue's values; the target keeps its own id and times.
  CDatabaseInfo& operator=(const CDatabaseInfo& other);

  UINT GetVersion() const { return m_nVersion; }
  UINT GetAttribute() const { return m_nAttribute; }
  UINT GetSecurityMode() const { return m_nSecurityMode; }
  LPCSTR GetInstitute() const { return m_strInstitute; }
  LPCSTR GetDomainName() const { return m_strDomainName; }
  LPCSTR GetSignature() const { return m_strSignature; }
  CSDateTime GetDbReplicated() const { return m_dtReplicated; }
  int GetClosingRptReqPw() const { return m_bClosingRptReqPw; }
  int GetCanOpenClosedRpt() const { return m_bCanOpenClosedRpt; }

  void SetVersion(UINT version) { m_nVersion = version; }
  void SetSecurityMode(UINT mode) { m_nSecurityMode = mode; }
  void SetDbReplicated(CSDateTime time) { m_dtReplicated = time; }
  void SetClosingRptReqPw(int flag) { m_bClosingRptReqPw = flag; }
  void SetCanOpenClosedRpt(int flag) { m_bCanOpenClosedRpt = flag; }
  // A null text or one longer than kMaxInstituteLength is a failed precondition; the text is kept all the
  // same (null as empty).
  void SetInstitute(const char* text);
  // Anything but 1 or 2 is a failed precondition; the value is kept all the same.
  void SetAttribute(UINT value);
  // Null gives an empty text.
  void SetDomainName(const char* text) { m_strDomainName = text ? text : ""; }
  void SetSignature(const char* text) { m_strSignature = text ? text : ""; }

 protected:
  friend class CDatabaseInfoSet;
  // The set's current row into the record; the values are taken as the row has them. 1.
  int Retrieve(CDatabaseInfoSet* set);
  // The record into the set's current row (a new id first when it has none), without writing the row. 1.
  int Store(CDatabaseInfoSet* set);

 private:
  UINT m_nVersion = 0;
  CString m_strInstitute;
  UINT m_nAttribute = 0;
  CSDateTime m_dtReplicated;
  UINT m_nSecurityMode = 0;
  CString m_strDomainName;
  int m_bClosingRptReqPw = 1;
  int m_bCanOpenClosedRpt = 0;
  CString m_strSignature;
};

class CDatabaseInfoSet : public CInfoSet {
  DECLARE_DYNAMIC(CDatabaseInfoSet)
 public:
  explicit CDatabaseInfoSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameDatabaseInfo() { return "DatabaseInfo"; }
  static LPCSTR GetFieldNameVersion() { return "Version"; }
  static LPCSTR GetFieldNameInstitute() { return "Institute"; }
  static LPCSTR GetFieldNameAttribute() { return "Attribute"; }
  static LPCSTR GetFieldNameDbReplicated() { return "DbReplicated"; }
  static LPCSTR GetFieldNameSecurityMode() { return "SecurityMode"; }
  static LPCSTR GetFieldNameDomainName() { return "DomainName"; }
  static LPCSTR GetFieldNameClosingRptReqPw() { return "ClosingRptReqPw"; }
  static LPCSTR GetFieldNameCanOpenClosedRpt() { return "CanOpenClosedRpt"; }
  static LPCSTR GetFieldNameSignature() { return "Signature"; }

  CString GetDefaultSQL() override;
  // The current row into the record; a set without a current row is a failed precondition. 1.
  int Retrieve(CDatabaseInfo* info);
  // The record into the current row: a row added with AddNew gets a new id, an edited row keeps its
  // modification stamp. 0, after the database error message, when the server refuses the row.
  int Update(CDatabaseInfo* info);
  using CInfoSet::Update;
};
