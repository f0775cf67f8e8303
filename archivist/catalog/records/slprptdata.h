// CSlpRptDataSet: the record set of "SlpRptData", one row per sleep report of a file, found by report
// type, period type, hypnogram and file id. The report values live in columns that the programs writing
// sleep reports add to the table when they first need them (AddField). Used on the thread that made it.
#pragma once

#include "archivist/catalog/ado/adorecordset.h"

class CKorvantaDatabase;

class CSlpRptDataSet : public CAdoRecordSet {
 public:
  // The longest column name AddField accepts.
  static constexpr int kMaxColumnNameLength = 128;

  // database: not owned. The set is never a clone; the record number is -1 until a row is found.
  CSlpRptDataSet(CKorvantaDatabase* database, const char* fileId, const char* reportType, const char* periodType,
                 const char* hypnogram);
  ~CSlpRptDataSet() override = default;

  static LPCSTR GetTableNameSlpRptData() { return "SlpRptData"; }
  static LPCSTR GetFieldNameRecNo() { return "RecNo"; }
  static LPCSTR GetFieldNameFileDbObjId() { return "FileDbID"; }
  static LPCSTR GetFieldNamePatDbObjId() { return "PatientDbID"; }
  static LPCSTR GetFieldNameReportType() { return "ReportType"; }
  static LPCSTR GetFieldNamePeriodType() { return "PeriodType"; }
  static LPCSTR GetFieldNameHypnogram() { return "Hypnogram"; }

  // Opens the rows of the report's four values (passed to the server as parameters) and takes the first
  // row's "RecNo" as the record number (an integer of up to 32 bits; NULL or another type leaves it). 1 when
  // the query ran, also without a matching row; 0 without catalogue, when a value is empty (nothing is
  // asked), or when the query fails.
  int OpenSet();
  // 1 when the record number is above 0.
  int IsSleepRptExisting() const { return m_nRecNo > 0 ? 1 : 0; }
  int GetRecNo() const { return m_nRecNo; }
  // The column's data type in the open set (the data layer's DataTypeEnum); -1 without record set or on a
  // database error.
  int GetFieldType(const char* column);
  // The column's value in the current row as text, and its data type in *type (may be null). On a
  // database error an empty text and -1. The text is one object per thread that the next call overwrites.
  const char* GetFieldValue(const char* column, int* type);
  // Writes the text into the current row (an empty text stores NULL; a null value sets NULL); the caller
  // completes the row with Update. Writing "RecNo" (any case) is a failed precondition; the write goes on.
  // The result of the write (0 on a database error).
  int SetFieldValue(const char* column, const char* value);
  // Adds a nullable column of the data type (DataTypeEnum) and size to the table. The name must be a plain
  // identifier (a letter, then letters, digits or underscores, at most 128 characters); any other is
  // refused with 0, nothing asked. "RecNo" (any case) is a failed precondition. 1 when added; 0 when the
  // catalogue refuses it (nothing shown) or has no connection. The open set is not requeried.
  int AddField(const char* column, int type, int size);

  using CAdoRecordSet::GetFieldType;
  using CAdoRecordSet::GetFieldValue;
  using CAdoRecordSet::SetFieldValue;

 private:
  CKorvantaDatabase* m_pDatabase;
  int m_nRecNo;
  CString m_strReportType;
  CString m_strPeriodType;
  CString m_strHypnogram;
  CString m_strFileId;
};
