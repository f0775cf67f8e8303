/*
 * Carries the DatabaseInfo row between a record object and the record set. For reading, the set
 * checks its current row and passes itself to the record, which converts each column from text.
 * For writing, the set prepares the update, lets the record fill the columns and only then sends
 * the row. Numbers and flags travel as decimal texts in both directions, so a new column needs a
 * matching line in Retrieve, in Store and in the assignment operator.
 */
#include "archivist/catalog/records/databaseinfo.h"

#include <cstdlib>
#include <cstring>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CDatabaseInfoSet, CInfoSet)

namespace {

// A decimal text as the C conversion reads it: what is no number reads as 0.
long Decimal(const CString& text) { return std::strtol(text, nullptr, 10); }

// The counterpart of Decimal: 7 is stored as "7" and read back as 7.
CString DecimalText(UINT value) {
  CString text;
  text.Format("%u", value);
  return text;
}


}  // namespace

// The base class part is left out on purpose of the copy, unlike in the defaulted copy
// constructor, which takes it along. Members are listed by hand, so one that is not named here
// keeps its old value on assignment.
CDatabaseInfo& CDatabaseInfo::operator=(const CDatabaseInfo& other) {
  m_nVersion = other.m_nVersion;
  m_strInstitute = other.m_strInstitute;
  m_nAttribute = other.m_nAttribute;
  m_dtReplicated = other.m_dtReplicated;
  m_nSecurityMode = other.m_nSecurityMode;
  m_strDomainName = other.m_strDomainName;
  m_bClosingRptReqPw = other.m_bClosingRptReqPw;
  m_bCanOpenClosedRpt = other.m_bCanOpenClosedRpt;
  m_strSignature = other.m_strSignature;
  return *this;
}

void CDatabaseInfo::SetInstitute(const char* text) {
  // The null test must come first, as strlen may not be given null. A text of 48 bytes passes, one
  // of 49 does not.
  if (!text || std::strlen(text) > static_cast<size_t>(kMaxInstituteLength)) {
    KvtDumpStack();
    KvtAssert(nullptr, "DbInfo", __LINE__);
  }
  m_strInstitute = text ? text : "";
}

void CDatabaseInfo::SetAttribute(UINT value) {
  if (value != 1 && value != 2) {
    KvtDumpStack();
    KvtAssert(nullptr, "DbInfo", __LINE__);
  }
  m_nAttribute = value;
}

int CDatabaseInfo::Retrieve(CDatabaseInfoSet* set) {
  // An unusable set leaves the record as it was, and the result is still 1, so the return value
  // does not tell whether anything was read.
  if (!CInfoSet::IsUsableForRecord(set, "DbInfo")) return 1;
  // The id and the creation time stamp the modification time; the stored stamp goes back last.
  set->RetrieveDbObject(*this);
  m_nVersion = static_cast<UINT>(Decimal(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameVersion())));
  m_strInstitute = set->GetFieldAt(CDatabaseInfoSet::GetFieldNameInstitute());
  m_dtReplicated.FromString(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameDbReplicated()));
  m_nAttribute = static_cast<UINT>(Decimal(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameAttribute())));
  m_nSecurityMode = static_cast<UINT>(Decimal(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameSecurityMode())));
  m_strDomainName = set->GetFieldAt(CDatabaseInfoSet::GetFieldNameDomainName());
  // Any number but 0 counts as set: "1" and "-1" both give 1, while an empty text gives 0 and so
  // replaces the record's initial 1.
  m_bClosingRptReqPw = Decimal(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameClosingRptReqPw())) != 0 ? 1 : 0;
  m_bCanOpenClosedRpt = Decimal(set->GetFieldAt(CDatabaseInfoSet::GetFieldNameCanOpenClosedRpt())) != 0 ? 1 : 0;
  m_strSignature = set->GetFieldAt(CDatabaseInfoSet::GetFieldNameSignature());
  return 1;
}

int CDatabaseInfo::Store(CDatabaseInfoSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, "DbInfo")) return 1;
  set->StoreDbObject(*this);
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameVersion(), DecimalText(m_nVersion));
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameInstitute(), m_strInstitute);
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameAttribute(), DecimalText(m_nAttribute));
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameDbReplicated(), m_dtReplicated.AsString(18));
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameSecurityMode(), DecimalText(m_nSecurityMode));
  // The setters take any int, so the flag is reduced to "1" or "0" here; a value of 5 is stored as
  // "1".
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameClosingRptReqPw(), m_bClosingRptReqPw ? "1" : "0");
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameCanOpenClosedRpt(), m_bCanOpenClosedRpt ? "1" : "0");
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameDomainName(), m_strDomainName);
  set->SetFieldAt(CDatabaseInfoSet::GetFieldNameSignature(), m_strSignature);
  return 1;
}

CString CDatabaseInfoSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameDatabaseInfo(); }

int CDatabaseInfoSet::Retrieve(CDatabaseInfo* info) {
  CheckCurrentRow();
  if (info) info->Retrieve(this);
  return 1;
}

int CDatabaseInfoSet::Update(CDatabaseInfo* info) {
  if (!info) return 0;
  // BeginUpdate gets the record before Store copies it into the columns, so what it changes in the
  // record still reaches the row. UpdateCurrent has to come last, because Store only fills the
  // columns.
  BeginUpdate(*info);
  info->Store(this);
  return UpdateCurrent(ArchivistLoadString(23589));
}
