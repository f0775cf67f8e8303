/*
 * Gives access by column name to the report row selected by report type, period type, hypnogram
 * and file id. The constructor only stores these keys; OpenSet runs the query and remembers the
 * record number of the row found. After that, fields are read and written as text through the open
 * set. AddField works differently: it changes the table itself through the database connection and
 * needs no open set.
 */
#include "archivist/catalog/records/slprptdata.h"

#include <cctype>
#include <cstring>

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"
#include "platform/data/catalog.h"

namespace {

// "RecNo" is the set's own: writing or adding it is a failed precondition.
void CheckNotRecNo(const char* column) {
  // A null column counts as an empty name and so passes this check.
  if (CString(column ? column : "").CompareNoCase(CSlpRptDataSet::GetFieldNameRecNo()) != 0) return;
  KvtDumpStack();
  KvtAssert(nullptr, "KvDBSet", __LINE__);
}

// A letter, then letters, digits or underscores (ASCII), at most the set's limit.
bool IsPlainIdentifier(const char* name) {
  // The cast matters because passing a negative char to the character functions is undefined. An
  // empty name fails here too, as its first character is the terminator.
  if (!name || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  size_t length = 0;
  for (; name[length]; ++length) {
    const unsigned char c = static_cast<unsigned char>(name[length]);
    // The classification depends on the locale, so bytes from 0x80 up are excluded explicitly.
    // "Stage_1" passes, while "Stage-1" fails at the hyphen.
    if (c >= 0x80 || !(std::isalnum(c) || c == '_')) return false;
  }
  return length <= static_cast<size_t>(CSlpRptDataSet::kMaxColumnNameLength);
}

}  // namespace

// A record number of -1 means that no row has been read yet. Null keys become empty texts, which
// OpenSet refuses. The database pointer is used again by later calls, so the database must outlive
// the set.
CSlpRptDataSet::CSlpRptDataSet(CKorvantaDatabase* database, const char* fileId, const char* reportType,
                               const char* periodType, const char* hypnogram)
    : CAdoRecordSet(database),
      m_pDatabase(database),
      m_nRecNo(-1),
      m_strReportType(reportType ? reportType : ""),
      m_strPeriodType(periodType ? periodType : ""),
      m_strHypnogram(hypnogram ? hypnogram : ""),
      m_strFileId(fileId ? fileId : "") {}

int CSlpRptDataSet::OpenSet() {
  if (!m_pDatabase || m_strReportType.IsEmpty() || m_strPeriodType.IsEmpty() || m_strHypnogram.IsEmpty() ||
      m_strFileId.IsEmpty())
    return 0;
  CString sql;
  // The values are bound to the question marks by position, so the list passed to OpenSet must
  // keep the order of these four columns.
  sql.Format("SELECT * FROM %s WHERE [%s] = ? AND [%s] = ? AND [%s] = ? AND [%s] = ?", GetTableNameSlpRptData(),
             GetFieldNameReportType(), GetFieldNamePeriodType(), GetFieldNameHypnogram(), GetFieldNameFileDbObjId());
  if (!CAdoRecordSet::OpenSet(sql, nullptr,
                              {Ado::Value(m_strReportType), Ado::Value(m_strPeriodType), Ado::Value(m_strHypnogram),
                               Ado::Value(m_strFileId)}))
    return 0;
  try {
    // Finding no row still counts as success: the set is open and there is just no record number
    // to take.
    if (IsBOF() || IsEOF()) return 1;
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 1;
  }
  // Qualified because this class's own GetFieldValue hides the base method and returns text
  // instead of a variant.
  const COleVariant recNo = CAdoRecordSet::GetFieldValue(GetFieldNameRecNo());
  switch (recNo.vt) {
    case VT_I4: m_nRecNo = static_cast<int>(recNo.lVal); break;
    case VT_INT: m_nRecNo = recNo.intVal; break;
    case VT_UINT: m_nRecNo = static_cast<int>(recNo.uintVal); break;
    case VT_I2: m_nRecNo = recNo.iVal; break;
    case VT_I1: m_nRecNo = recNo.cVal; break;
    default: break;  // NULL or another type: the record number stays
  }
  return 1;
}

// -1 stands for a closed set, a null name or a column the set does not have.
int CSlpRptDataSet::GetFieldType(const char* column) {
  if (!RecordSet() || !column) return -1;
  try {
    return RecordSet()->GetField(column).GetType();
  } catch (const Ado::ComError&) {
    return -1;
  }
}

const char* CSlpRptDataSet::GetFieldValue(const char* column, int* type) {
  thread_local CString text;
  text.Empty();
  if (!RecordSet()) return text;
  const int found = GetFieldType(column);
  if (type) *type = found;
  // An unknown column gives an empty text, just as an empty field may; the type tells them apart,
  // being -1 for the unknown column. Without an open set, type is not written.
  if (found != -1) text = GetFieldAt(column);
  return text;
}

int CSlpRptDataSet::SetFieldValue(const char* column, const char* value) {
  CheckNotRecNo(column);
  // A null value takes the path below and stores a database NULL instead of a text.
  if (value) return SetFieldAt(column, value);
  try {
    return SUCCEEDED(SetFieldValueNull(COleVariant(column ? column : ""))) ? 1 : 0;
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 0;
  }
}

int CSlpRptDataSet::AddField(const char* column, int type, int size) {
  CheckNotRecNo(column);
  if (!IsPlainIdentifier(column) || !m_pDatabase || !m_pDatabase->IsOpen()) return 0;
  Ado::ColumnInfo info;
  info.name = column;
  info.type = type;
  info.definedSize = size;
  // Rows already in the table have no value for the new column, so it must accept NULL.
  info.nullable = true;
  try {
    Ado::Catalog(m_pDatabase->GetDbConnection()).AddColumn(GetTableNameSlpRptData(), info);
    return 1;
  } catch (const Ado::ComError&) {
    return 0;
  }
}
